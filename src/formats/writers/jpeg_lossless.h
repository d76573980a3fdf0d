#pragma once

#include "formats/common/orientation.h"

#include <QByteArray>

#include <optional>

namespace vistrel::formats {

// The JPEG file turned by `turn` — a turn of the picture as the viewer shows it,
// that is after the file's own Exif orientation — without decoding the pixels
// (TurboJPEG tjTransform with TJXOPT_PERFECT). Every marker is kept; the copy's
// Exif orientation is set to 1. nullopt when a perfect transform is impossible
// (the size is not a multiple of the block size for that turn) or the bytes are
// not a JPEG TurboJPEG can transform; the caller then encodes the pixels.
std::optional<QByteArray> LosslessJpegCopy(const QByteArray& file, Orientation turn);

} // namespace vistrel::formats
