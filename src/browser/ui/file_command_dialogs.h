/*
 * Declares the prompts that show the commands' questions as dialogs over one parent window.
 */
#pragma once

#include "browser/core/file_command_prompts.h"

class QWidget;

namespace vistrel {

// The folder and file commands' questions as dialogs.
class DialogFileCommandPrompts : public FileCommandPrompts {
public:
    explicit DialogFileCommandPrompts(QWidget* parent = nullptr) : m_parent(parent) {}
    bool confirm(const QString& question) override;
    QString chooseFolder(const QString& caption, const QString& startFolder) override;
    QStringList chooseFiles(const QString& title, const QStringList& nameFilters,
                            const QString& startFolder) override;
    void report(const QString& message) override;
    ClashAnswer askReplace(const QString& existingTarget) override;

private:
    // Not owned: each dialog opens on it, so it has to outlive the calls. Null gives dialogs
    // without a parent.
    QWidget* m_parent;
};

} // namespace vistrel
