/*
 * Defines the two shared movie positions, 0 until InitialiseMainWindowState() runs.
 */
#include "app/core/main_window_state.h"

namespace vistrel {

qint64 MediaPosition = 0;
qint64 NewCaptionMarkOut = 0;

} // namespace vistrel
