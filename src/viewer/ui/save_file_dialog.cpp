#include "viewer/ui/save_file_dialog.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>

namespace vistrel {

// With the details hidden the dialog gives the filter as it shows it, without
// its last parentheses.
int FilterIndexOf(const QStringList& nameFilters, const QString& selected) {
    for (qsizetype i = 0; i < nameFilters.size(); ++i) {
        const QString& filter = nameFilters.at(i);
        if (filter == selected || filter.left(filter.lastIndexOf(QStringLiteral(" ("))) == selected)
            return int(i);
    }
    return 0;
}

std::optional<SaveDialogAnswer> DialogSaveFilePrompt::askSaveFileName(const SaveDialogRequest& request) {
    QFileDialog dialog(m_parent, request.title);
    dialog.setObjectName(QStringLiteral("sd"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // The descriptions are read as they stand; the patterns only filter.
    dialog.setOption(QFileDialog::HideNameFilterDetails, true);
    dialog.setNameFilters(request.nameFilters);
    if (!request.defaultSuffix.isEmpty())
        dialog.setDefaultSuffix(request.defaultSuffix);
    if (!request.folder.isEmpty() && QFileInfo(request.folder).isDir())
        dialog.setDirectory(request.folder);
    dialog.selectFile(request.proposedName);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    SaveDialogAnswer answer;
    answer.fileName = QDir::cleanPath(dialog.selectedFiles().constFirst());
    answer.filterIndex = FilterIndexOf(request.nameFilters, dialog.selectedNameFilter());
    return answer;
}

bool DialogSaveFilePrompt::confirmReplace(const QString& fileName) {
    return QMessageBox::question(m_parent, SaveCopyDialogTitle(),
                                 QStringLiteral("%1 already exists.\nDo you want to replace it?")
                                     .arg(QDir::toNativeSeparators(fileName))) == QMessageBox::Yes;
}

} // namespace vistrel
