// A path given on the command line: the tree goes to its folder and a picture
// is shown the way the remembered picture is at start-up.
#include "app/ui/main_form.h"

#include <QDir>
#include <QStatusBar>

namespace vistrel {

namespace {

// Long enough to be read; the status panels come back afterwards.
constexpr int StartMessageMs = 15000;

bool isSameOrBelow(const QString& path, const QString& folder) {
    const QString top = QDir::cleanPath(folder);
    return path == top || path.startsWith(top.endsWith(u'/') ? top : top + u'/');
}

} // namespace

bool TMainForm::applyStartPath() {
    const StartPath& start = m_env.startPath;
    switch (start.kind) {
    case StartPathKind::None:
        return m_state.LoadLastImage;
    case StartPathKind::Missing:
    case StartPathKind::NotPicture:
        m_ui.status.sb->showMessage(start.message(), StartMessageMs);
        return m_state.LoadLastImage;
    case StartPathKind::Folder:
    case StartPathKind::Picture:
        break;
    }
    // A home folder the path is not in cannot be browsed to it: the tree
    // shows the desktop, from which every folder is reached.
    if (!m_state.LastHomePath.isEmpty() && !isSameOrBelow(start.folder, m_state.LastHomePath))
        m_state.LastHomePath.clear();
    m_state.LastSelectedPath = start.folder;
    if (start.kind == StartPathKind::Folder) {
        // Nothing shows now; the remembered picture is kept for the next start.
        m_rememberedViewFile = m_state.CurrentViewFileName;
        return false;
    }
    m_state.CurrentViewFileName = start.path;
    return true;
}

} // namespace vistrel
