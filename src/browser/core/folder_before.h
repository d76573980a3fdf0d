#pragma once

#include "browser/core/folder_lister.h"
#include "browser/core/folder_name_order.h"

#include <QString>

namespace vistrel {

// The folder just before `folder` in the folder tree's order, for the
// selection after `folder` is deleted: the deepest last sub-folder of its
// previous sibling's branch (descending through last sub-folders, never into
// a symbolic link, at most 64 levels; a folder that cannot be read ends the
// descent there), the previous sibling itself when it has none, the parent
// when `folder` is the first of its level. `folder` itself need not exist
// any more. Empty when `folder` is the top node or not below it. Siblings
// are what the tree lists (the lister: hidden folders and links to folders
// included) in the tree's order. Blocking file-system reads: call it off the
// UI thread, with an order made on that thread.
QString FolderBefore(const QString& folder, const QString& topFolder, const FolderNameOrder& order,
                     const FolderLister& lister = *diskFolderLister());

} // namespace vistrel
