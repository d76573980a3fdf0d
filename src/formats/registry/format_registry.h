#pragma once

#include "formats/registry/format_list.h"

namespace vistrel::formats {

// The process-wide registry, entering its extensions in GlobalPictureLoader().
TFormatList& FormatRegistry();

// Registers the program's 40 formats, in order, into a list.
void RegisterStandardFormats(TFormatList& list);

// Called once at program start, before the main window: fills FormatRegistry()
// when it is empty.
void InitializeFormatRegistry();
// Called at program end: withdraws every class from the loader and empties
// the registry.
void FinalizeFormatRegistry();

} // namespace vistrel::formats
