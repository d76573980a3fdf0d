#pragma once

#include <QCollator>
#include <QString>
#include <QStringList>

namespace vistrel {

// The collator of the order below: the user's locale (English where it is
// C, whose code-point order ignores the numeric mode), case ignored, digits
// as numbers. The file list sorts its names by it too.
QCollator NameCollator();

// The folder tree's order: the user's locale, letter case ignored, digits as
// numbers ("Day 2" before "Day 10"). Names that the collator finds equal
// ("photos", "Photos") fall back to their code points, so the order is total
// and two listings of one folder always agree. Not thread-safe: one per thread.
class FolderNameOrder {
public:
    FolderNameOrder();
    // With a collator from NameCollator() made elsewhere: a thread that may
    // still run at exit must not read the locale itself.
    explicit FolderNameOrder(QCollator collator);

    bool less(const QString& a, const QString& b) const;
    bool operator()(const QString& a, const QString& b) const { return less(a, b); }
    void sort(QStringList& names) const;

private:
    QCollator collator_;
};

} // namespace vistrel
