#pragma once

#include <QString>

namespace vistrel {

// Which folder and file commands a node of the folder tree allows.
struct FolderCommandState {
    bool canAddFolder = false;
    bool canRenameFolder = false;
    bool canDeleteFolder = false;
    bool canAddFile = false;
};

// Add (a folder or a file): the folder is an existing directory the user may
// write to. Rename and delete: besides, not a top node of the tree, not a
// mount point, neither the home folder nor a folder holding it, and the
// parent is writable; in a sticky parent (/tmp) the user must own the folder
// or the parent, or be root. The "Computer" node allows nothing. Blocking
// file-system reads.
FolderCommandState FolderCommandsFor(const QString& folderPath, bool isTopNode, bool isComputerNode);

} // namespace vistrel
