/*
 * Puts folder password questions to the user: askPassword fills the caller's string through
 * InputValue, and showWrongPassword blocks until its warning is closed.
 */
#include "browser/ui/folder_password_dialog.h"

#include "browser/ui/input_form.h"

#include <QApplication>
#include <QMessageBox>

namespace vistrel {

bool DialogFolderPasswordPrompt::askPassword(QString& typed) {
    // Whatever the caller's string held before is dropped before the dialog gets it.
    typed.clear();
    return InputValue(typed, QStringLiteral("Torvenna Vistrel"), nullptr, true);
}

void DialogFolderPasswordPrompt::showWrongPassword() {
    QMessageBox box(
        QMessageBox::Warning, QStringLiteral("Torvenna Vistrel"),
        QStringLiteral("The password you have entered is incorrect. Select the media file to try again."),
        QMessageBox::Ok, QApplication::activeWindow());
    box.setObjectName(QStringLiteral("WrongPasswordBox"));
    box.exec();
}

} // namespace vistrel
