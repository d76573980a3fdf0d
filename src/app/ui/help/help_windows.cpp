/*
 * Keeps the list of open help windows and reuses them by file. A topic becomes a full address,
 * DisplayHelpAddress splits it into file and page, and a window already on that file is preferred
 * to a new one. The windows own themselves; the list only watches them through QPointer.
 */
#include "app/ui/help/help_windows.h"

#include "app/core/help/help_address.h"
#include "app/ui/help/help_window.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPointer>

namespace vistrel {

namespace {

// Windows that were closed are deleted later; they drop out of the list at
// once so that no topic is shown in a window about to go.
QList<QPointer<HelpWindow>>& windows() {
    static QList<QPointer<HelpWindow>> list;
    // Pruning on each call lets callers use the listed pointers without a null check.
    list.removeIf([](const QPointer<HelpWindow>& window) { return window.isNull() || window->isClosed(); });
    return list;
}

QString samePathKey(const QString& path) {
    // Makes different spellings of a path compare equal: "/opt/help/../a.chm" and "/opt/a.chm"
    // give the same key. Links are not resolved and case still counts.
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

} // namespace

QString ProgramFolderForHelp() {
    return QCoreApplication::applicationDirPath() + u'/';
}

HelpWindow* DisplayHelpAddress(const QString& address) {
    const std::optional<HelpAddress> parsed = ParseHelpAddress(address);
    if (!parsed)
        return nullptr;
    const QString file = samePathKey(parsed->ChmFile);

    HelpWindow* window = nullptr;
    for (const QPointer<HelpWindow>& open : windows()) {
        if (samePathKey(open->chmFile()) == file) {
            window = open;
            break;
        }
    }
    if (window == nullptr) {
        // Checked before a window is built, so a missing file leaves nothing behind.
        if (!QFileInfo(file).isFile())
            return nullptr;
        auto* created = new HelpWindow;
        if (!created->openFile(file)) {
            // Never shown or listed, so it can be deleted directly instead of being closed.
            delete created;
            return nullptr;
        }
        windows().append(created);
        window = created;
    }
    // The page is set before the window is shown; raising and activating matter for a reused
    // window that lies behind others.
    window->showTopic(parsed->PathInside);
    window->show();
    window->raise();
    window->activateWindow();
    return window;
}

void ShowHelpTopic(const QString& topic) {
    const QString folder =
        HelpFolder(ProgramFolderForHelp(), [](const QString& file) { return QFileInfo(file).isFile(); });
    DisplayHelpAddress(HelpFileAddress(folder, topic));
}

void CloseHelpWindows(const QString& file) {
    Q_UNUSED(file);
    // Copied first: closing deletes windows and so edits the list.
    const QList<QPointer<HelpWindow>> open = windows();
    for (const QPointer<HelpWindow>& window : open) {
        // An entry of the copy turns null if its window is destroyed while the others close.
        if (window)
            window->close();
    }
}

QList<HelpWindow*> OpenHelpWindows() {
    QList<HelpWindow*> result;
    for (const QPointer<HelpWindow>& window : windows())
        result.append(window.data());
    return result;
}

} // namespace vistrel
