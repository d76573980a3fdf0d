#pragma once

#include <QString>

namespace vistrel {

// A byte count as " bytes", " kb", " MB" or " GB" by whole divisions by 1024;
// empty for a negative count.
QString FormatSizeText(qint64 bytes);

// The same for the drive figures, where exactly one byte reads "1 byte".
QString FormatDriveSizeText(qint64 bytes);

// What the status bar knows of the file system holding a folder.
struct DriveSpace {
    QString driveText;  // its mount point, or the device name of a network file system
    bool network = false;
    qint64 freeBytes = -1;  // -1 when the system cannot tell
    qint64 totalBytes = -1;
};

// Second panel: "No drive selected", a network drive's name alone, or
// "<free> of <total> available on <drive>".
QString DriveSpaceText(const DriveSpace& drive);

// First panel from the listed files (n, their size s) and the selected ones
// (m, their size sm).
QString FileSummaryText(qint64 n, qint64 s, qint64 m, qint64 sm);

// The long part of a hint: the text after "|", or the whole hint.
QString LongHint(const QString& hint);

// Third panel: " " + the long hint, or the selected folder's path when there is none.
QString HintPanelText(const QString& hint, const QString& selectedPath);

} // namespace vistrel
