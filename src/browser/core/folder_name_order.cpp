#include "browser/core/folder_name_order.h"

#include <QLocale>
#include <algorithm>
#include <numeric>
#include <vector>

namespace vistrel {

namespace {

// The C locale compares code points and ignores the numeric mode, so it
// borrows the root order of English.
QLocale collationLocale() {
    const QLocale system;
    if (system.language() == QLocale::C)
        return QLocale(QLocale::English, QLocale::UnitedStates);
    return system;
}

} // namespace

QCollator NameCollator() {
    QCollator collator(collationLocale());
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    collator.setNumericMode(true);
    return collator;
}

FolderNameOrder::FolderNameOrder() : collator_(NameCollator()) {}

FolderNameOrder::FolderNameOrder(QCollator collator) : collator_(std::move(collator)) {}

bool FolderNameOrder::less(const QString& a, const QString& b) const {
    const int c = collator_.compare(a, b);
    if (c != 0)
        return c < 0;
    return a < b;
}

// Sort keys turn each of the n log n comparisons into a byte compare.
void FolderNameOrder::sort(QStringList& names) const {
    if (names.size() < 64) {
        std::sort(names.begin(), names.end(), *this);
        return;
    }
    std::vector<QCollatorSortKey> keys;
    keys.reserve(static_cast<size_t>(names.size()));
    for (const QString& name : std::as_const(names))
        keys.push_back(collator_.sortKey(name));
    std::vector<qsizetype> order(static_cast<size_t>(names.size()));
    std::iota(order.begin(), order.end(), qsizetype{0});
    std::sort(order.begin(), order.end(), [&](qsizetype a, qsizetype b) {
        const int c = keys[static_cast<size_t>(a)].compare(keys[static_cast<size_t>(b)]);
        if (c != 0)
            return c < 0;
        return names[a] < names[b];
    });
    QStringList sorted;
    sorted.reserve(names.size());
    for (qsizetype i : order)
        sorted.append(names[i]);
    names = std::move(sorted);
}

} // namespace vistrel
