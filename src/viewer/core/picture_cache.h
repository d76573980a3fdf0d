#pragma once

#include <QDateTime>
#include <QImage>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace vistrel {

class ReducedLevels;

// What tells a file's picture apart from the picture of the same file
// changed since: a picture decoded under another identity is stale.
struct FileIdentity {
    qint64 size = -1; // -1: not a file
    QDateTime modified;

    static FileIdentity Of(const QString& path);
    bool operator==(const FileIdentity& other) const = default;
};

// The decoded pictures kept for showing again or decoded ahead, within one
// memory cap for all of them. When room is short the pictures not wanted
// go first, the least recently used of them first, then the wanted ones from
// the least wanted; the last picture left stays even above the cap, so the
// largest picture alone may exceed it.
class PictureCache {
public:
    static constexpr qint64 DefaultCapBytes = qint64(512) << 20;

    explicit PictureCache(qint64 capBytes = DefaultCapBytes) : m_cap(capBytes) {}

    // 0 keeps nothing.
    void setCap(qint64 bytes);
    qint64 cap() const { return m_cap; }
    qint64 bytes() const { return m_bytes; }
    int count() const { return int(m_entries.size()); }

    // Most wanted first: the picture on show, then the neighbours to decode ahead.
    void setWanted(const QStringList& paths);
    bool isWanted(const QString& path) const { return m_wanted.contains(path); }

    bool contains(const QString& path) const;
    // The picture of the file as it is now; a picture of the file as it was
    // is dropped.
    std::optional<QImage> find(const QString& path, const FileIdentity& now);
    // Whether the picture is kept: it is not when the cap leaves room only for
    // more wanted ones. Reduced levels made with it are kept beside it and
    // count towards the cap.
    bool insert(const QString& path, const FileIdentity& identity, const QImage& picture,
                std::shared_ptr<ReducedLevels> levels = {});
    // The reduced levels kept with a picture (by its cacheKey), null when none.
    std::shared_ptr<ReducedLevels> levelsOf(qint64 pictureKey) const;

private:
    struct Entry {
        QString path;
        FileIdentity identity;
        QImage picture;
        std::shared_ptr<ReducedLevels> levels;
        qint64 bytes = 0;
        quint64 used = 0; // a clock: larger is more recent
    };

    // Which entry goes first when room is short.
    bool dropsBefore(const Entry& a, const Entry& b) const;
    void trim();

    std::vector<Entry> m_entries;
    QStringList m_wanted;
    qint64 m_cap;
    qint64 m_bytes = 0;
    quint64 m_clock = 0;
};

// The files to decode ahead once a picture is shown, most wanted first: the
// one Page Down goes to, then the one Page Up goes to (empty when none). Only
// pictures: movies and sounds play from their files.
QStringList NeighboursToDecodeAhead(const QString& current, const QString& next, const QString& previous,
                                    const std::function<bool(const QString& path)>& isPicture);

} // namespace vistrel
