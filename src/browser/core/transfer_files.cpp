/*
 * Copies one file's bytes between open descriptors and supplies the temporary links, name patterns
 * and flushes around it. Errors travel as errno values, either returned or put in *error beside an
 * empty result. A copy that stops early leaves what it has written in the output, for the caller
 * to deal with.
 */
#include "browser/core/transfer_files_p.h"

#include <QRandomGenerator>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace vistrel::transfer {

namespace {

// Small enough that Cancel answers within a few milliseconds, big enough
// that the calls cost nothing beside the copying.
constexpr size_t ChunkBytes = size_t(1) << 20;

// One write() may take fewer bytes than asked, so this advances and repeats until all are out.
int writeAll(int fd, const char* data, ssize_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size_t(size));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        data += n;
        size -= n;
    }
    return 0;
}

} // namespace

int CopyFileData(int in, int out, std::vector<char>& buffer, const ChunkDone& chunkDone) {
    bool inKernel = true;
    for (;;) {
        ssize_t n = 0;
        if (inKernel) {
            // With null offsets the call advances both descriptors' own positions, so when a later
            // chunk has to fall back, read() and write() go on exactly where the kernel copy
            // ended.
            n = ::copy_file_range(in, nullptr, out, nullptr, ChunkBytes, 0);
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                if (errno != EXDEV && errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP &&
                    errno != EBADF)
                    return errno;
                inKernel = false; // file systems or kernels without it: plain reads
                continue;
            }
        } else {
            if (buffer.size() < ChunkBytes)
                buffer.resize(ChunkBytes);
            n = ::read(in, buffer.data(), buffer.size());
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                return errno;
            }
            if (const int error = writeAll(out, buffer.data(), n); error != 0)
                return error;
        }
        if (n == 0)
            return 0;
        if (!chunkDone(n))
            return ECANCELED;
    }
}

// readlink() cuts a long result without an error, so a completely filled buffer counts as too
// short. With a hint of 100 the buffer has 101 bytes: a 100-byte link fits at once, a longer one
// doubles it to 202.
QByteArray ReadLink(const QByteArray& path, qsizetype sizeHint, int* error) {
    QByteArray contents(qMax<qsizetype>(sizeHint, 63) + 1, '\0');
    for (;;) {
        const ssize_t n = ::readlink(path.constData(), contents.data(), size_t(contents.size()));
        if (n < 0) {
            *error = errno;
            return QByteArray();
        }
        if (n < contents.size()) {
            contents.truncate(n);
            return contents;
        }
        contents.resize(contents.size() * 2); // grew since it was looked at
    }
}

QByteArray MakeTempLink(const QByteArray& contents, const QByteArray& folder, int* error) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QByteArray name =
            folder + "/.vistrel-link-" + QByteArray::number(QRandomGenerator::global()->generate64(), 36);
        if (::symlink(contents.constData(), name.constData()) == 0)
            return name;
        // symlink() never replaces a name, so a taken one just costs another random try; other
        // errors would only repeat.
        if (errno != EEXIST) {
            *error = errno;
            return QByteArray();
        }
    }
    *error = EEXIST;
    return QByteArray();
}

QByteArray TempFilePattern(const QByteArray& folder) {
    return folder + "/.vistrel-copy-XXXXXX";
}

int FsyncPath(const QByteArray& path, bool folder) {
    // O_NOFOLLOW makes a link fail here instead of flushing the file behind it.
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | (folder ? O_DIRECTORY : O_NOFOLLOW));
    if (fd < 0)
        return errno;
    // errno is taken before close(), which may overwrite it.
    const int error = ::fsync(fd) == 0 ? 0 : errno;
    ::close(fd);
    return error;
}

} // namespace vistrel::transfer
