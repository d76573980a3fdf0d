/*
 * Wraps one chmlib handle owned by the object: open() obtains it, moves pass it on and close()
 * gives it back. A null handle_ means nothing is open, and the lookups then return an empty result
 * at once. contains() and read() first bring the path into the form NormalizeChmPath() gives, then
 * have chmlib resolve it to a unit record, which read() uses to fetch the bytes.
 */
#include "app/core/help/chm_file.h"

#include "app/core/help/help_address.h"

#include <QFile>
#include <chm_lib.h>
#include <utility>

namespace vistrel {

namespace {

QByteArray encodedPathInside(const QString& pathInside) {
    return NormalizeChmPath(pathInside).toUtf8();
}

// Runs inside chmlib's frames: must never throw.
int collectFile(chmFile*, chmUnitInfo* info, void* context) noexcept {
    // Growing the list may throw when memory runs out; the exception is turned into a failure
    // code, which ends the enumeration.
    try {
        auto* names = static_cast<QStringList*>(context);
        const QString name = QString::fromUtf8(info->path);
        if (!name.isEmpty() && !name.endsWith(u'/'))
            names->append(name);
        return CHM_ENUMERATOR_CONTINUE;
    } catch (...) {
        return CHM_ENUMERATOR_FAILURE;
    }
}

} // namespace

ChmFile::ChmFile(const QString& fileName) {
    open(fileName);
}

ChmFile::~ChmFile() {
    close();
}

// The source is left with a null handle, so its destructor does not close the one taken over.
ChmFile::ChmFile(ChmFile&& other) noexcept
    : handle_(std::exchange(other.handle_, nullptr)), fileName_(std::move(other.fileName_)) {}

ChmFile& ChmFile::operator=(ChmFile&& other) noexcept {
    // Moving an object onto itself must do nothing: close() would release the very handle about to
    // be taken.
    if (this != &other) {
        close();
        handle_ = std::exchange(other.handle_, nullptr);
        fileName_ = std::move(other.fileName_);
    }
    return *this;
}

bool ChmFile::open(const QString& fileName) {
    close();
    if (fileName.isEmpty())
        return false;
    handle_ = chm_open(QFile::encodeName(fileName).constData());
    if (handle_ != nullptr)
        fileName_ = fileName;
    return handle_ != nullptr;
}

void ChmFile::close() {
    if (handle_ != nullptr)
        chm_close(handle_);
    handle_ = nullptr;
    fileName_.clear();
}

bool ChmFile::contains(const QString& pathInside) const {
    if (handle_ == nullptr)
        return false;
    chmUnitInfo info{};
    const QByteArray path = encodedPathInside(pathInside);
    return chm_resolve_object(handle_, path.constData(), &info) == CHM_RESOLVE_SUCCESS;
}

std::optional<QByteArray> ChmFile::read(const QString& pathInside, qint64 maxSize) const {
    if (handle_ == nullptr)
        return std::nullopt;
    chmUnitInfo info{};
    const QByteArray path = encodedPathInside(pathInside);
    if (chm_resolve_object(handle_, path.constData(), &info) != CHM_RESOLVE_SUCCESS)
        return std::nullopt;
    // The size is checked before any memory is allocated. A caller can lower the limit through
    // maxSize but not raise it above MaxObjectSize.
    if (info.length > LONGUINT64(qMin(maxSize, MaxObjectSize)))
        return std::nullopt;
    const auto length = static_cast<qsizetype>(info.length);
    QByteArray data(length, Qt::Uninitialized);
    qsizetype done = 0;
    // One call may deliver less than was asked for, so each pass continues at done. A count of 0
    // or less gives up, which rules out an endless loop and keeps a partly filled, uninitialised
    // buffer from being returned. An object of length 0 skips the loop and gives an empty array,
    // not nullopt.
    while (done < length) {
        const LONGINT64 got =
            chm_retrieve_object(handle_, &info, reinterpret_cast<unsigned char*>(data.data()) + done,
                                LONGUINT64(done), LONGINT64(length - done));
        if (got <= 0)
            return std::nullopt;
        done += static_cast<qsizetype>(got);
    }
    return data;
}

QStringList ChmFile::files() const {
    QStringList names;
    if (handle_ == nullptr)
        return names;
    chm_enumerate(handle_, CHM_ENUMERATE_NORMAL | CHM_ENUMERATE_FILES, collectFile, &names);
    names.sort();
    return names;
}

} // namespace vistrel
