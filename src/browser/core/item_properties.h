#pragma once

#include <QList>
#include <QPair>
#include <QString>

namespace vistrel {

// The lines of a file's or folder's Properties box, label and value:
// Name, Location, Type, Size, Modified, Permissions, Owner. A link is
// described as itself and says where it points. Empty when the item is gone.
using PropertyLines = QList<QPair<QString, QString>>;
PropertyLines ItemProperties(const QString& path);

// "rwxr-x---" from the mode bits.
QString PermissionText(unsigned mode);

} // namespace vistrel
