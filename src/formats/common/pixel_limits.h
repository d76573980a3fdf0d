#pragma once

#include "formats/common/decode_error.h"

#include <QtGlobal>

namespace vistrel::formats {

// The largest picture any reader accepts: 1 GiB of 32-bit pixels.
constexpr qint64 MaxPictureBytes = qint64(1) << 30;
constexpr qint64 MaxPicturePixels = MaxPictureBytes / 4;

// Refuses, before anything is allocated, a size that is empty or above the
// limit. Throws DecodeError (BadHeader for an empty size, TooLarge above it).
void CheckPictureSize(const QString& format, qint64 width, qint64 height);

// Overflow-checked size arithmetic: false when the result does not fit.
inline bool CheckedMul(qint64 a, qint64 b, qint64& result) { return !__builtin_mul_overflow(a, b, &result); }
inline bool CheckedAdd(qint64 a, qint64 b, qint64& result) { return !__builtin_add_overflow(a, b, &result); }

} // namespace vistrel::formats
