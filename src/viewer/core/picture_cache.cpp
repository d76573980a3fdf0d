/*
 * Keeps decoded pictures in a list with one entry per path, each stamped with the file's size and
 * time and with a use clock. A lookup drops an entry whose stamp no longer matches the file; an
 * insert replaces the path's old entry and then trims to the cap. The wanted list only ranks
 * entries for trimming, so changing it frees nothing by itself. Nothing here locks, so calls must
 * not overlap between threads.
 */
#include "viewer/core/picture_cache.h"

#include "viewer/core/reduced_levels.h"

#include <QFileInfo>

#include <algorithm>

namespace vistrel {

FileIdentity FileIdentity::Of(const QString& path) {
    const QFileInfo info(path);
    if (!info.isFile())
        return {};
    return {info.size(), info.lastModified()};
}

void PictureCache::setCap(qint64 bytes) {
    m_cap = qMax<qint64>(0, bytes);
    // Trimming leaves one entry however small the cap, so a cap of zero has to empty the list
    // here.
    if (m_cap == 0) {
        m_entries.clear();
        m_bytes = 0;
    }
    trim();
}

void PictureCache::setWanted(const QStringList& paths) {
    m_wanted = paths;
}

bool PictureCache::contains(const QString& path) const {
    return std::any_of(m_entries.begin(), m_entries.end(), [&](const Entry& e) { return e.path == path; });
}

std::optional<QImage> PictureCache::find(const QString& path, const FileIdentity& now) {
    const auto it =
        std::find_if(m_entries.begin(), m_entries.end(), [&](const Entry& e) { return e.path == path; });
    if (it == m_entries.end())
        return std::nullopt;
    if (it->identity != now || now.size < 0) {
        m_bytes -= it->bytes;
        m_entries.erase(it);
        return std::nullopt;
    }
    // The clock rises with each hit and insert, so no two entries tie on last use.
    it->used = ++m_clock;
    return it->picture;
}

bool PictureCache::insert(const QString& path, const FileIdentity& identity, const QImage& picture,
                          std::shared_ptr<ReducedLevels> levels) {
    if (m_cap == 0 || picture.isNull() || identity.size < 0)
        return false;
    const auto old =
        std::find_if(m_entries.begin(), m_entries.end(), [&](const Entry& e) { return e.path == path; });
    if (old != m_entries.end()) {
        // The same picture again (shown from here) keeps the levels made with it.
        if (!levels && old->picture.cacheKey() == picture.cacheKey())
            levels = old->levels;
        m_bytes -= old->bytes;
        m_entries.erase(old);
    }
    // Levels must belong to the picture beside them, because levelsOf finds them by the picture's
    // key alone.
    if (levels && levels->sourceKey() != picture.cacheKey())
        levels.reset();
    const qint64 bytes = picture.sizeInBytes() + (levels ? levels->madeBytes() : 0);
    m_entries.push_back(Entry{path, identity, picture, std::move(levels), bytes, ++m_clock});
    m_bytes += m_entries.back().bytes;
    trim();
    // The new entry may itself have been trimmed. With a cap of 100 MB and a wanted picture of 80
    // MB, an unwanted one of 60 MB is dropped at once and the answer is false.
    return contains(path);
}

std::shared_ptr<ReducedLevels> PictureCache::levelsOf(qint64 pictureKey) const {
    for (const Entry& entry : m_entries) {
        if (entry.levels && entry.picture.cacheKey() == pictureKey)
            return entry.levels;
    }
    return nullptr;
}

// With A and B wanted in that order and C not, C goes first, then B, then A. Use decides only
// between two unwanted entries, as paths are unique.
bool PictureCache::dropsBefore(const Entry& a, const Entry& b) const {
    const qsizetype rankA = m_wanted.indexOf(a.path);
    const qsizetype rankB = m_wanted.indexOf(b.path);
    if ((rankA < 0) != (rankB < 0))
        return rankA < 0;
    if (rankA != rankB)
        return rankA > rankB;
    return a.used < b.used;
}

void PictureCache::trim() {
    // Levels made since a picture came in count from now on.
    m_bytes = 0;
    for (Entry& entry : m_entries) {
        entry.bytes = entry.picture.sizeInBytes() + (entry.levels ? entry.levels->madeBytes() : 0);
        m_bytes += entry.bytes;
    }
    while (m_bytes > m_cap && m_entries.size() > 1) {
        const auto victim =
            std::min_element(m_entries.begin(), m_entries.end(),
                             [this](const Entry& a, const Entry& b) { return dropsBefore(a, b); });
        m_bytes -= victim->bytes;
        m_entries.erase(victim);
    }
}

// In a folder of two files next and previous are the same, and it is listed once. The predicate
// runs last, so it is never asked about an empty path or the current one.
QStringList NeighboursToDecodeAhead(const QString& current, const QString& next, const QString& previous,
                                    const std::function<bool(const QString& path)>& isPicture) {
    QStringList paths;
    for (const QString& path : {next, previous}) {
        if (!path.isEmpty() && path != current && !paths.contains(path) && isPicture(path))
            paths.append(path);
    }
    return paths;
}

} // namespace vistrel
