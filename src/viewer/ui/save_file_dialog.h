#pragma once

#include "viewer/core/save_copy.h"

class QWidget;

namespace vistrel {

// The save dialog as the user sees it: a resizable file dialog that asks
// before overwriting and only takes names in existing folders.
class DialogSaveFilePrompt : public SaveFilePrompt {
public:
    explicit DialogSaveFilePrompt(QWidget* parent = nullptr) : m_parent(parent) {}
    std::optional<SaveDialogAnswer> askSaveFileName(const SaveDialogRequest& request) override;
    bool confirmReplace(const QString& fileName) override;

private:
    QWidget* m_parent;
};

// The index of the filter the dialog reports as chosen, shown with or
// without its patterns; 0 when none matches.
int FilterIndexOf(const QStringList& nameFilters, const QString& selected);

} // namespace vistrel
