#pragma once

#include "browser/core/folder_password.h"

namespace vistrel {

// Asks for folder passwords with the password dialog and reports a wrong one
// in a message box.
class DialogFolderPasswordPrompt : public FolderPasswordPrompt {
public:
    bool askPassword(QString& typed) override;
    void showWrongPassword() override;
};

} // namespace vistrel
