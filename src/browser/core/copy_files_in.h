#pragma once

#include "browser/core/notes_follow.h"
#include "browser/core/transfer_engine.h"

#include <QString>
#include <QStringList>

namespace vistrel {

// Copies the chosen files into a folder ("Add a file"): the transfer engine's
// copy, each picture's note along (NoteToCopyWith). Nothing is replaced
// without asking: a clash asks Replace, Skip, Replace all or Cancel, which
// stops the copy and keeps what was copied. A file chosen from the target
// folder itself is skipped. Failures (a missing, unreadable or special file,
// a full disk) are collected, never shown one by one.
CopyReport CopyFilesInto(const QStringList& sources, const QString& targetFolder, ClashPrompt& prompt,
                         const IsPicture& isPicture, TransferOptions options = {});

// The request and options CopyFilesInto runs, for running it elsewhere.
TransferRequest CopyFilesIntoRequest(const QStringList& sources, const QString& targetFolder);
TransferOptions CopyFilesIntoOptions(TransferOptions options = {});

} // namespace vistrel
