#pragma once

#include "formats/common/orientation.h"

#include <QImage>
#include <QString>
#include <QStringList>

#include <optional>

namespace vistrel {

// What the save dialog shows.
struct SaveDialogRequest {
    QString title;
    QStringList nameFilters; // Qt name filters, in order
    QString defaultSuffix;   // without the dot; empty: none
    QString folder;          // where the dialog opens
    QString proposedName;    // the file name it proposes
};

// What the user chose in it.
struct SaveDialogAnswer {
    QString fileName;    // absolute
    int filterIndex = 0; // into nameFilters
};

// The save dialog and the question asked when the name written is not the
// name typed; tests answer both.
class SaveFilePrompt {
public:
    virtual ~SaveFilePrompt() = default;
    // nullopt when the user cancels. The dialog asks itself before
    // overwriting the name typed.
    virtual std::optional<SaveDialogAnswer> askSaveFileName(const SaveDialogRequest& request) = 0;
    // `fileName` exists; true to replace it.
    virtual bool confirmReplace(const QString& fileName) = 0;
};

// The picture on show and the settings a copy of it depends on.
struct SaveCopyRequest {
    QString currentFile;      // the file on show; empty: nothing to save
    bool transformed = false; // the pixels on show differ from the file
    QImage shown;             // the pixels on show (ARGB32)
    // The flips and turns made since the file was loaded, on top of its own
    // orientation; what a lossless JPEG copy applies.
    formats::Orientation turn = formats::Orientation::TopLeft;
    int jpegQuality = 85; // as stored: clamped when used
    bool jpegProgressive = false;
    QString initialDir;    // where the dialog opens
    QString pictureFilter; // the program's filter for copies of unchanged files
};

enum class SaveCopyFormat { ByteCopy, Bitmap, Jpeg };

struct SaveCopyTarget {
    QString fileName; // with the extension the format forces
    SaveCopyFormat format = SaveCopyFormat::ByteCopy;
};

// What was written.
enum class SaveCopyWritten {
    Nothing,      // the target is the file itself
    Bytes,        // the file copied byte for byte
    Bitmap,       // a 32-bit Windows bitmap of the pixels
    Jpeg,         // the pixels encoded
    LosslessJpeg, // the file's JPEG data turned without re-encoding
};

// The dialog caption.
QString SaveCopyDialogTitle();

// Asks where to save: the bitmap and JPEG filters for a transformed picture,
// `pictureFilter` for an unchanged one. The forced extension can name another
// existing file than the one the dialog confirmed: that one is asked about
// again. nullopt when nothing is on show or the user cancels either question.
std::optional<SaveCopyTarget> ChooseSaveCopyTarget(const SaveCopyRequest& request, SaveFilePrompt& prompt);

// Writes the copy; the target is replaced only once the copy is complete.
// Throws formats::WriteError with the message for the user.
SaveCopyWritten WriteSaveCopy(const SaveCopyRequest& request, const SaveCopyTarget& target);

// `fileName` with its extension (from the last dot of the name part, not a
// leading one) replaced by `extension` (dot included); a name without one
// receives it.
QString WithExtension(const QString& fileName, const QString& extension);

// The two names reach the same file: the same path after links, or the same
// file through hard links. False when either does not exist.
bool IsSameFile(const QString& a, const QString& b);

// Copies `source` over `target` through a temporary file in the target's
// folder, renamed into place when complete. Returns false, doing nothing,
// when they are the same file. Throws formats::WriteError.
bool CopyFileSafely(const QString& source, const QString& target);

// The picture as the view shows it, over black: opaque, alpha composed.
QImage ComposedOverBlack(const QImage& picture);

// A stored JPEG quality as the writer takes it: 1..100.
int UsableJpegQuality(int stored);

} // namespace vistrel
