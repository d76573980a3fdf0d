/*
 * Puts the file commands' questions on screen as modal dialogs and turns the clicks into plain
 * values. Each call builds its own dialog, blocks until the user answers and keeps nothing for the
 * next call. Dismissing a question counts as the answer that does nothing further: No, an empty
 * path or list, or Cancel.
 */
#include "browser/ui/file_command_dialogs.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>

namespace vistrel {

namespace {

// Title of the message boxes; the two choosers get theirs from the caller.
const QString Caption = QStringLiteral("Torvenna Vistrel");

} // namespace

bool DialogFileCommandPrompts::confirm(const QString& question) {
    QMessageBox box(QMessageBox::Question, Caption, question, QMessageBox::Yes | QMessageBox::No, m_parent);
    box.setObjectName(QStringLiteral("ConfirmBox"));
    // Enter answers Yes, while Escape or closing the box answers No.
    box.setDefaultButton(QMessageBox::Yes);
    box.setEscapeButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

QString DialogFileCommandPrompts::chooseFolder(const QString& caption, const QString& startFolder) {
    const QString chosen =
        QFileDialog::getExistingDirectory(m_parent, caption, startFolder, QFileDialog::ShowDirsOnly);
    // cleanPath() drops doubled and trailing slashes, so "/a//b/" comes back as "/a/b".
    return chosen.isEmpty() ? QString() : QDir::cleanPath(chosen);
}

QStringList DialogFileCommandPrompts::chooseFiles(const QString& title, const QStringList& nameFilters,
                                                  const QString& startFolder) {
    QFileDialog dialog(m_parent, title);
    dialog.setObjectName(QStringLiteral("opd"));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFiles);
    dialog.setOption(QFileDialog::HideNameFilterDetails, true);
    dialog.setNameFilters(nameFilters);
    // A start folder that is gone, or is really a file, is ignored and the dialog picks its own.
    if (!startFolder.isEmpty() && QFileInfo(startFolder).isDir())
        dialog.setDirectory(startFolder);
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return dialog.selectedFiles();
}

void DialogFileCommandPrompts::report(const QString& message) {
    QMessageBox box(QMessageBox::Warning, Caption, message, QMessageBox::Ok, m_parent);
    box.setObjectName(QStringLiteral("ReportBox"));
    box.exec();
}

ClashAnswer DialogFileCommandPrompts::askReplace(const QString& existingTarget) {
    // The two-string arg() fills both places in one pass, so a file called "50%2.jpg" keeps its
    // "%2" instead of getting the folder put there.
    QMessageBox box(QMessageBox::Question, Caption,
                    QStringLiteral("\"%1\" already exists in %2.\nDo you want to replace it?")
                        .arg(QFileInfo(existingTarget).fileName(), QFileInfo(existingTarget).absolutePath()),
                    QMessageBox::NoButton, m_parent);
    box.setObjectName(QStringLiteral("ReplaceBox"));
    QPushButton* replace = box.addButton(QStringLiteral("&Replace"), QMessageBox::YesRole);
    QPushButton* skip = box.addButton(QStringLiteral("&Skip"), QMessageBox::NoRole);
    QPushButton* replaceAll = box.addButton(QStringLiteral("Replace &all"), QMessageBox::YesRole);
    QPushButton* cancel = box.addButton(QMessageBox::Cancel);
    // Enter skips, so a hasty key press does not replace a file.
    box.setDefaultButton(skip);
    box.setEscapeButton(cancel);
    box.exec();
    // The value of exec() does not identify buttons added by role, so the clicked button itself is
    // compared; whatever is left over counts as Cancel.
    if (box.clickedButton() == replace)
        return ClashAnswer::Replace;
    if (box.clickedButton() == replaceAll)
        return ClashAnswer::ReplaceAll;
    if (box.clickedButton() == skip)
        return ClashAnswer::Skip;
    return ClashAnswer::Cancel;
}

} // namespace vistrel
