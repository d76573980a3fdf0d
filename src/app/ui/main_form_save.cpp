// Save a copy of the picture on show: the file byte for byte while the
// pixels on show are the file's, the pixels as a bitmap or a JPEG otherwise.
#include "app/ui/hourglass.h"
#include "app/ui/main_form.h"
#include "app/ui/vistrel_application.h"
#include "formats/registry/format_list.h"
#include "formats/registry/format_registry.h"
#include "formats/writers/write_error.h"
#include "viewer/core/save_copy.h"

#include <QAction>
#include <QFileInfo>
#include <QLabel>

namespace vistrel {

void TMainForm::connectSaveHandlers() {
    const MainFormItems& it = m_ui.items;
    for (QAction* a : {it.TBItem5, it.TBItem69, it.TBItem84})
        connect(a, &QAction::triggered, this, &TMainForm::TBItem5Click);
}

// Every picture format the program reads, as the open and save dialogs list them.
QString TMainForm::pictureDialogFilter() const {
    return formats::FormatRegistry().BuildDialogFilter(
        formats::FormatKind::All, int(formats::FilterSort::DescriptionsAndExtensions),
        formats::FilterOption::OnePerClass | formats::FilterOption::AllImages |
            formats::FilterOption::PatternsInText);
}

void TMainForm::TBItem5Click() {
    if (m_state.CurrentViewFileName.isEmpty())
        return;
    SaveCopyRequest request;
    request.currentFile = m_state.CurrentViewFileName;
    // A picture still loading has nothing on show to differ from its file.
    request.transformed = m_state.ImageTransformed && m_pictureRequest == 0;
    request.shown = m_sourceBitmap.image();
    request.turn = m_shownTurn;
    request.jpegQuality = m_state.DefSaveJpegQuality;
    request.jpegProgressive = m_state.DefSaveJpegProgressive;
    request.initialDir = m_saveDialogInitialDir;
    request.pictureFilter = pictureDialogFilter();
    const std::optional<SaveCopyTarget> target = ChooseSaveCopyTarget(request, *m_env.saveFilePrompt);
    if (!target)
        return;
    // Written over the file on show, the copy becomes what the file holds.
    const bool overShownFile = IsSameFile(target->fileName, request.currentFile);
    SaveCopyWritten written = SaveCopyWritten::Nothing;
    try {
        const HourglassGuard hourglass;
        written = WriteSaveCopy(request, *target);
    } catch (const formats::WriteError& error) {
        VistrelApplication::presentError(error.message());
        return;
    }
    m_saveDialogInitialDir = QFileInfo(target->fileName).absolutePath();
    if (overShownFile && written != SaveCopyWritten::Nothing && written != SaveCopyWritten::Bytes) {
        m_state.ImageTransformed = false;
        m_shownTurn = formats::Orientation::TopLeft;
    }
    const QString name = QFileInfo(target->fileName).fileName();
    QString done;
    switch (written) {
    case SaveCopyWritten::Nothing:
        done = QStringLiteral("%1 is the file on show: nothing to copy").arg(name);
        break;
    case SaveCopyWritten::Bytes:
        done = QStringLiteral("Copied to %1").arg(name);
        break;
    case SaveCopyWritten::Bitmap:
        done = QStringLiteral("Saved as bitmap %1").arg(name);
        break;
    case SaveCopyWritten::Jpeg:
        done = QStringLiteral("Saved as JPEG %1").arg(name);
        break;
    case SaveCopyWritten::LosslessJpeg:
        done = QStringLiteral("Saved as JPEG %1, turned without loss").arg(name);
        break;
    }
    m_ui.status.sbPanel3->setText(done);
}

} // namespace vistrel
