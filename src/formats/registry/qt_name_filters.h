#pragma once

#include <QString>
#include <QStringList>

namespace vistrel::formats {

// The program's dialog filters, "description|patterns|description|patterns"
// with patterns separated by ";", as Qt name filters "description (patterns)".
// Show them with QFileDialog::HideNameFilterDetails so the user reads the
// descriptions as they stand. Linux names are case-sensitive, so each pattern
// also matches its upper-case spelling ("*.jpg" finds "IMG_1.JPG"). A pair
// without patterns is dropped; a trailing description without patterns too.
QStringList QtNameFilters(const QString& programFilter);

} // namespace vistrel::formats
