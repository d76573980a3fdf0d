#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>

struct chmFile;

namespace vistrel {

// Read-only access to a compiled HTML help file through chmlib. Every failure
// (missing file, not a help file, missing or oversized object) gives an empty
// result; nothing is thrown.
class ChmFile {
public:
    // Objects above this size are refused rather than read.
    static constexpr qint64 MaxObjectSize = qint64(64) * 1024 * 1024;

    ChmFile() = default;
    explicit ChmFile(const QString& fileName);
    ~ChmFile();
    ChmFile(const ChmFile&) = delete;
    ChmFile& operator=(const ChmFile&) = delete;
    ChmFile(ChmFile&& other) noexcept;
    ChmFile& operator=(ChmFile&& other) noexcept;

    // Closes any open file first; false when the file cannot be opened.
    bool open(const QString& fileName);
    void close();
    bool isOpen() const { return handle_ != nullptr; }
    QString fileName() const { return fileName_; }

    // Paths inside the file use "/" or "\" and may omit the leading "/";
    // chmlib compares them without regard to letter case.
    bool contains(const QString& pathInside) const;
    std::optional<QByteArray> read(const QString& pathInside, qint64 maxSize = MaxObjectSize) const;

    // The ordinary files stored in it (no directories, no internal "::" or
    // "#" objects), sorted, each with its leading "/".
    QStringList files() const;

private:
    chmFile* handle_ = nullptr;
    QString fileName_;
};

} // namespace vistrel
