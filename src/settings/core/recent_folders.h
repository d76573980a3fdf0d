#pragma once

#include <QString>
#include <QStringList>

namespace vistrel {

// The recent home folders list, most recent first. Paths compare exactly:
// Linux file names are case-sensitive, so "Pics" and "pics" are two folders.
class RecentFolders {
public:
    static constexpr int MaxItems = 20;

    // Puts path at the top; an entry already present moves there instead of
    // being doubled, and entries beyond MaxItems drop off the end.
    void add(const QString& path);
    // Drops an entry (a folder that is gone).
    void remove(const QString& path) { items_.removeAll(path); }
    void clear() { items_.clear(); }

    int count() const { return int(items_.size()); }
    // 0 is the most recent.
    QString item(int index) const { return items_.at(index); }
    const QStringList& items() const { return items_; }

private:
    QStringList items_;
};

} // namespace vistrel
