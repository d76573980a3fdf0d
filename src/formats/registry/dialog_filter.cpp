/*
 * Builds the filter text for a file dialog as description and pattern pairs separated by '|'.
 * Entries are first gathered from the registered classes or extensions, then optionally sorted and
 * stripped of repeated descriptions, and finally joined. The extensions are also collected
 * separately along the way, so the "All images" entry does not depend on which entries survive.
 * The format list itself is only read.
 */
#include "formats/registry/format_list.h"

#include <QStringList>

#include <algorithm>

namespace vistrel::formats {

namespace {

// One description with its extensions: a single one when entries are made per extension, possibly
// several when made per class.
struct FilterEntry {
    QString description;
    QStringList extensions;
};

bool LessIgnoringCase(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; }

// Turns jpg and jpe into "*.jpg; *.jpe". An empty list gives an empty string.
QString Pattern(const QStringList& extensions) {
    QStringList patterns;
    patterns.reserve(extensions.size());
    for (const QString& extension : extensions)
        patterns.append(QStringLiteral("*.") + extension);
    return patterns.join(QStringLiteral("; "));
}

} // namespace

QString TFormatList::BuildDialogFilter(FormatKinds kinds, int sortMode, unsigned options,
                                       const PictureClass* pictureClass) const {
    // A zero mask would share no bit with any entry and so filter everything out.
    if (kinds == 0)
        kinds = FormatKind::All;
    // Modes 1 and 3 sort extensions, modes 1 and 2 sort descriptions. Any other value keeps
    // registration order.
    const bool sortExtensions = sortMode == int(FilterSort::DescriptionsAndExtensions) ||
                                sortMode == int(FilterSort::Extensions);
    const bool sortDescriptions = sortMode == int(FilterSort::DescriptionsAndExtensions) ||
                                  sortMode == int(FilterSort::Descriptions);
    auto wanted = [&](const TExtensionEntry& e) {
        // One shared bit is enough: an entry of kinds 12 matches a request for 8 or 4, but not for
        // 16.
        return (e.FormatKinds & kinds) != 0 && (!pictureClass || e.Owner->PictureClass == pictureClass);
    };

    std::vector<FilterEntry> entries;
    QStringList collected;
    if (options & FilterOption::OnePerClass) {
        for (const auto& classEntry : m_classes) {
            if (pictureClass && classEntry->PictureClass != pictureClass)
                continue;
            QStringList extensions;
            for (const auto& e : m_extensions) {
                if (e->Owner == classEntry.get() && wanted(*e))
                    extensions.append(e->ExtensionText);
            }
            // A class whose extensions were all filtered out by kind gets no entry, rather than
            // one with an empty pattern.
            if (extensions.isEmpty())
                continue;
            if (sortExtensions)
                std::stable_sort(extensions.begin(), extensions.end(), LessIgnoringCase);
            collected += extensions;
            entries.push_back(FilterEntry{classEntry->CommonText, extensions});
        }
    } else {
        for (const auto& e : m_extensions) {
            if (!wanted(*e))
                continue;
            collected.append(e->ExtensionText);
            // An extension without its own text borrows that of its class, so several entries can
            // carry the same description.
            const QString text = e->IndividualText.isEmpty() ? e->Owner->CommonText : e->IndividualText;
            entries.push_back(FilterEntry{text, QStringList{e->ExtensionText}});
        }
    }

    // Sorted entries behave as a sorted list that ignores duplicates: the
    // first entry with a description keeps it.
    if (sortDescriptions) {
        // Stability matters: equal descriptions stay in registration order, which decides the one
        // kept below.
        std::stable_sort(entries.begin(), entries.end(), [](const FilterEntry& a, const FilterEntry& b) {
            return LessIgnoringCase(a.description, b.description);
        });
        auto same = [](const FilterEntry& a, const FilterEntry& b) {
            return a.description.compare(b.description, Qt::CaseInsensitive) == 0;
        };
        // unique() only drops neighbours, so it depends on the sort above. If win and tga share
        // "Truevision images", only the entry registered first, "*.win", remains.
        entries.erase(std::unique(entries.begin(), entries.end(), same), entries.end());
    }

    QString result;
    if ((options & FilterOption::AllImages) && !collected.isEmpty()) {
        QStringList all;
        for (const QString& extension : collected) {
            if (!all.contains(extension, Qt::CaseInsensitive))
                all.append(extension);
        }
        // Sorting inside each class is not enough here, since the collected list still follows
        // class order.
        if (sortExtensions)
            std::stable_sort(all.begin(), all.end(), LessIgnoringCase);
        result += QStringLiteral("All images|") + Pattern(all) + QLatin1Char('|');
    }
    for (const FilterEntry& entry : entries) {
        const QString pattern = Pattern(entry.extensions);
        result += entry.description;
        if (options & FilterOption::PatternsInText)
            result += QStringLiteral(" (") + pattern + QLatin1Char(')');
        // The pattern is written again after the separator even when the description already shows
        // it, as in "SGI images (*.sgi)|*.sgi|".
        result += QLatin1Char('|') + pattern + QLatin1Char('|');
    }
    // Every piece ends with a separator, so the last one is surplus. An empty result has none to
    // remove.
    if (result.endsWith(QLatin1Char('|')))
        result.chop(1);
    return result;
}

} // namespace vistrel::formats
