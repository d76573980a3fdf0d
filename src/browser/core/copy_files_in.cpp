/*
 * Expresses "copy these files into a folder" as a request and options for the transfer engine, so
 * callers can run the pair themselves or let CopyFilesInto() do it.
 */
#include "browser/core/copy_files_in.h"

namespace vistrel {

TransferRequest CopyFilesIntoRequest(const QStringList& sources, const QString& targetFolder) {
    return {sources, targetFolder, TransferKind::Copy};
}

TransferOptions CopyFilesIntoOptions(TransferOptions options) {
    // Set whatever the caller passed; the other options stay as given.
    options.skipSourcesInTarget = true;
    return options;
}

CopyReport CopyFilesInto(const QStringList& sources, const QString& targetFolder, ClashPrompt& prompt,
                         const IsPicture& isPicture, TransferOptions options) {
    return TransferFiles(CopyFilesIntoRequest(sources, targetFolder), prompt, isPicture,
                         CopyFilesIntoOptions(std::move(options)));
}

} // namespace vistrel
