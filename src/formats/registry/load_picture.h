#pragma once

#include "formats/common/orientation.h"
#include "formats/common/progress.h"

#include <QImage>
#include <QString>

namespace vistrel::formats {

// Loads a picture file as the viewer does: the registry's content probe first;
// a class found that can be created decodes the file, reporting progress to
// the handler; otherwise the loader by extension reads it (no progress on that
// path). Returns Format_ARGB32, as the viewer shows it: JPEG and TIFF
// pictures turned upright as their Exif or TIFF orientation says (`applied`
// receives that orientation; TopLeft for the other formats). Throws
// DecodeError: Io when the file cannot be opened (a missing file included:
// callers that ignore missing files check first) or is not a regular file,
// the reader's error otherwise. `opaque` receives whether every pixel is
// known to be opaque without looking (the reader's format has no
// transparency, as JPEG); false says nothing.
QImage LoadPicture(const QString& path, const ProgressHandler& progress = {}, Orientation* applied = nullptr,
                   bool* opaque = nullptr);

} // namespace vistrel::formats
