#include "formats/common/picture_file.h"

#include "formats/common/decode_error.h"

#include <QFile>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vistrel::formats {

namespace {

[[noreturn]] void ThrowCannotOpen(const QString& path) {
    throw DecodeError(DecodeCause::Io, QStringLiteral("Cannot open file ") + path);
}

} // namespace

int OpenPictureFile(const QString& path) {
    // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a writer.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        ThrowCannotOpen(path);
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        ::close(fd);
        ThrowCannotOpen(path);
    }
    if (!S_ISREG(info.st_mode)) {
        ::close(fd);
        throw DecodeError(DecodeCause::Io,
                          QStringLiteral("Cannot open file %1. It is not a regular file.").arg(path));
    }
    // Reads wait for the data again, as readers expect.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        ::close(fd);
        ThrowCannotOpen(path);
    }
    return fd;
}

void OpenPictureFile(QFile& file) {
    const QString path = file.fileName();
    const int fd = OpenPictureFile(path);
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        ThrowCannotOpen(path);
    }
}

PictureFileBytes::PictureFileBytes(const QString& path, const QString& format) {
    const int fd = OpenPictureFile(path);
    struct stat info {};
    if (::fstat(fd, &info) == 0 && info.st_size > 0) {
        void* mapped =
            ::mmap(nullptr, std::size_t(info.st_size), PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
        if (mapped != MAP_FAILED) {
            ::close(fd); // the mapping outlives the descriptor
            m_data = static_cast<const uchar*>(mapped);
            m_size = info.st_size;
            m_mapped = true;
            return;
        }
    }
    // Empty, or on a file system that cannot map it: read it.
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        ThrowCannotOpen(path);
    }
    m_read = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw DecodeError(DecodeCause::Io, StreamReadErrorMessage(format));
    m_data = reinterpret_cast<const uchar*>(m_read.constData());
    m_size = m_read.size();
}

PictureFileBytes::~PictureFileBytes() {
    if (m_mapped)
        ::munmap(const_cast<uchar*>(m_data), std::size_t(m_size));
}

} // namespace vistrel::formats
