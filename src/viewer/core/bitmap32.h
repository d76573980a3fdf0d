#pragma once

#include <QImage>
#include <QRgb>

namespace vistrel {

// A 32-bit ARGB picture (QImage::Format_ARGB32, not premultiplied: the byte
// order of a 32-bit Windows bitmap). Copies share their pixels until one of
// them is written; every reading accessor is const and never copies. Large
// bitmaps live in huge-page buffers (see huge_page_buffer.h).
//
// Empty means a width or a height of 0; the pixels are then a null QImage.
class Bitmap32 {
public:
    Bitmap32() = default;
    // Pixels unspecified (zero for large bitmaps).
    Bitmap32(int width, int height);
    explicit Bitmap32(const QImage& image) { Assign(image); }

    int Width() const { return width_; }
    int Height() const { return height_; }
    bool isEmpty() const { return width_ == 0 || height_ == 0; }

    // 0 x 0.
    void MakeEmpty();
    // Every pixel := color; nothing when empty.
    void Clear(QRgb color);
    // A new size (negative counts as 0). The pixels are unspecified afterwards:
    // nothing is kept, and other copies keep theirs. The same size changes
    // nothing.
    void SetSize(int width, int height);
    void SetWidth(int width) { SetSize(width, height_); }
    void SetHeight(int height) { SetSize(width_, height); }

    // Size and pixels of the other bitmap, shared until written.
    void Assign(const Bitmap32& other) { *this = other; }
    // Size and pixels of a picture converted to ARGB32 (shared when it
    // already is ARGB32).
    void Assign(const QImage& image);

    // Reading never detaches.
    const QImage& image() const { return image_; }
    const QRgb* constScanLine(int y) const {
        return reinterpret_cast<const QRgb*>(image_.constScanLine(y));
    }
    QRgb pixel(int x, int y) const { return constScanLine(y)[x]; }
    const uchar* constBits() const { return image_.constBits(); }

    // Writing: the first write to shared pixels copies them.
    QRgb* scanLine(int y);
    void setPixel(int x, int y, QRgb color) { scanLine(y)[x] = color; }

    bool sharesPixelsWith(const Bitmap32& other) const {
        return !isEmpty() && image_.constBits() == other.image_.constBits();
    }
    // Changes whenever the pixels may have changed (QImage::cacheKey).
    qint64 cacheKey() const { return image_.cacheKey(); }

    // Same size and the same pixel values.
    friend bool operator==(const Bitmap32& a, const Bitmap32& b);

private:
    void detach();

    QImage image_;
    int width_ = 0;
    int height_ = 0;
};

} // namespace vistrel
