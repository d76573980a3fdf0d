/*
 * Keeps paths unique by removing a path before it is prepended.
 */
#include "settings/core/recent_folders.h"

namespace vistrel {

void RecentFolders::add(const QString& path) {
    items_.removeAll(path);
    items_.prepend(path);
    while (items_.size() > MaxItems)
        items_.removeLast();
}

} // namespace vistrel
