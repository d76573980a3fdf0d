#pragma once

#include <cstdint>

namespace vistrel::formats::tiff_rows {

// Row converters into ARGB32 as a 32-bit value (A<<24 | R<<16 | G<<8 | B).
// Straight alpha out; each takes whole rows of `count` pixels.

// libtiff's RGBA raster (A<<24 | B<<16 | G<<8 | R, alpha premultiplied) in
// place; `hasAlpha` false leaves alpha alone.
void AbgrPremultipliedToArgb(uint32_t* pixels, int count, bool hasAlpha);

void Rgb8ToArgb(const uint8_t* in, uint32_t* out, int count);
void Rgba8ToArgb(const uint8_t* in, uint32_t* out, int count);
void Rgba8PremultipliedToArgb(const uint8_t* in, uint32_t* out, int count);
void Grey8ToArgb(const uint8_t* in, uint32_t* out, int count, bool whiteIsZero);

// The inverse of premultiplying with libtiff's rounding (a*v + 127) / 255:
// premultiplying the result again gives back `value` exactly.
inline uint32_t Unpremultiply(uint32_t value, uint32_t alpha) {
    const uint32_t v = (value * 255 + alpha / 2) / alpha;
    return v > 255 ? 255 : v;
}

} // namespace vistrel::formats::tiff_rows
