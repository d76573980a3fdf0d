#pragma once

#include "browser/core/transfer_engine.h"

class QWidget;

namespace vistrel {

// Runs one transfer job (TransferFiles) on a worker thread and returns its
// report once it is done; meanwhile a local event loop keeps the window
// alive. The UI thread only polls the progress, so it never waits on the
// copying. After half a second a progress dialog with Cancel shows
// ("TransferProgress"; "Copying files", "Moving files" or "Linking files").
// Clash questions go to `prompt` on the UI thread while the worker waits.
// The report is not shown: the caller shows summary(), once.
//
// One job at a time: a call while a job runs (from a handler reached
// through the local event loop) does nothing and returns a report with
// `busy` set. `options` reaches the engine; its cancel flag is the
// runner's own, and its progress callback, if any, is called on the worker.
CopyReport RunTransfer(QWidget* parent, const TransferRequest& request, ClashPrompt& prompt,
                       const IsPicture& isPicture, TransferOptions options = {});

// Whether a job is running.
bool TransferRunning();

} // namespace vistrel
