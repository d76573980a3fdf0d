#pragma once

#include "browser/core/notes_follow.h"

#include <QString>
#include <QStringList>

namespace vistrel {

enum class ClashAnswer { Replace, Skip, ReplaceAll, Cancel };

// Asked when a file of the same name is in the target folder already.
class ClashPrompt {
public:
    virtual ~ClashPrompt() = default;
    virtual ClashAnswer askReplace(const QString& existingTarget) = 0;
};

struct CopyReport {
    int copied = 0;       // chosen files now in the target folder
    int skipped = 0;      // chosen files left out: the answer Skip, or the target itself
    int tried = 0;        // files this copy tried: the chosen ones reached and their notes
    QStringList failures; // "name: reason"
    bool cancelled = false;
    // "3 of 10 files could not be copied:\n<name>: <reason>\n..."; empty when
    // nothing failed.
    QString summary() const;
};

// Copies the chosen files into a folder ("Add a file"), each picture's note
// along (NoteToCopyWith). Nothing is replaced without asking: a clash asks
// Replace, Skip, Replace all or Cancel, which stops the copy and keeps what
// was copied. A file chosen from the target folder itself is skipped. Each
// file is written under a temporary name in the target folder, flushed to
// disk and renamed into place, so a failed copy leaves no torn file and an
// old file it was to replace stays intact. Failures (a missing, unreadable or
// special file, a full disk) are collected, never shown one by one.
CopyReport CopyFilesInto(const QStringList& sources, const QString& targetFolder, ClashPrompt& prompt,
                         const IsPicture& isPicture);

} // namespace vistrel
