#include "formats/registry/qt_name_filters.h"

namespace vistrel::formats {

QStringList QtNameFilters(const QString& programFilter) {
    const QStringList parts = programFilter.split(QLatin1Char('|'));
    QStringList filters;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QStringList patterns;
        for (const QString& raw : parts.at(i + 1).split(QLatin1Char(';'))) {
            const QString pattern = raw.trimmed();
            if (pattern.isEmpty() || patterns.contains(pattern))
                continue;
            patterns << pattern;
            const QString upper = pattern.toUpper();
            if (upper != pattern)
                patterns << upper;
        }
        if (patterns.isEmpty())
            continue;
        // Qt reads the patterns from the last parentheses, so a description
        // that already names them keeps its own text intact.
        filters << parts.at(i) + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
    }
    return filters;
}

} // namespace vistrel::formats
