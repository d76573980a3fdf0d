/*
 * Per-pixel loops that turn TIFF samples into straight ARGB32 values, built by shifts so the
 * result is the same on either byte order; premultiplied input is divided by its alpha on the way.
 */
#include "formats/decoders/tiff/tiff_rows.h"

namespace vistrel::formats::tiff_rows {

namespace {

inline uint32_t Pack(uint32_t a, uint32_t r, uint32_t g, uint32_t b) {
    return (a << 24) | (r << 16) | (g << 8) | b;
}

inline uint32_t FromPremultiplied(uint32_t a, uint32_t r, uint32_t g, uint32_t b) {
    if (a == 255)
        return Pack(a, r, g, b);
    // Alpha 0 would make Unpremultiply divide by zero; any colour stored there is dropped.
    if (a == 0)
        return 0;
    // Alpha 128 with a stored 64 gives (64 * 255 + 64) / 128 = 128.
    return Pack(a, Unpremultiply(r, a), Unpremultiply(g, a), Unpremultiply(b, a));
}

} // namespace

void AbgrPremultipliedToArgb(uint32_t* pixels, int count, bool hasAlpha) {
    if (!hasAlpha) {
        for (int i = 0; i < count; ++i) {
            const uint32_t v = pixels[i];
            // Alpha and green stay put while red and blue change places: 0xFF332211 becomes
            // 0xFF112233.
            pixels[i] = (v & 0xff00ff00u) | ((v >> 16) & 0xffu) | ((v & 0xffu) << 16);
        }
        return;
    }
    for (int i = 0; i < count; ++i) {
        const uint32_t v = pixels[i];
        pixels[i] = FromPremultiplied(v >> 24, v & 0xffu, (v >> 8) & 0xffu, (v >> 16) & 0xffu);
    }
}

void Rgb8ToArgb(const uint8_t* in, uint32_t* out, int count) {
    for (int i = 0; i < count; ++i, in += 3)
        out[i] = Pack(255, in[0], in[1], in[2]);
}

void Rgba8ToArgb(const uint8_t* in, uint32_t* out, int count) {
    for (int i = 0; i < count; ++i, in += 4)
        out[i] = Pack(in[3], in[0], in[1], in[2]);
}

void Rgba8PremultipliedToArgb(const uint8_t* in, uint32_t* out, int count) {
    for (int i = 0; i < count; ++i, in += 4)
        out[i] = FromPremultiplied(in[3], in[0], in[1], in[2]);
}

void Grey8ToArgb(const uint8_t* in, uint32_t* out, int count, bool whiteIsZero) {
    const uint32_t flip = whiteIsZero ? 0xffu : 0u;
    for (int i = 0; i < count; ++i) {
        const uint32_t g = in[i] ^ flip;
        // The product copies the grey into all three colours, 0x40 giving 0x404040; g fits a byte,
        // so nothing carries.
        out[i] = 0xff000000u | (g * 0x010101u);
    }
}

} // namespace vistrel::formats::tiff_rows
