#include "viewer/core/bitmap32.h"

#include "viewer/core/huge_page_buffer.h"

#include <algorithm>
#include <cstring>

namespace vistrel {

Bitmap32::Bitmap32(int width, int height) { SetSize(width, height); }

void Bitmap32::MakeEmpty() {
    image_ = QImage();
    width_ = 0;
    height_ = 0;
}

void Bitmap32::Clear(QRgb color) {
    if (isEmpty())
        return;
    // Shared pixels are about to be overwritten: a fresh buffer, not a copy.
    if (!image_.isDetached())
        image_ = AllocateImage(width_, height_, QImage::Format_ARGB32);
    uchar* bits = image_.bits();
    for (int y = 0; y < height_; ++y)
        std::fill_n(reinterpret_cast<QRgb*>(bits + y * image_.bytesPerLine()), width_, color);
}

void Bitmap32::SetSize(int width, int height) {
    width = std::max(width, 0);
    height = std::max(height, 0);
    if (width == width_ && height == height_)
        return;
    width_ = width;
    height_ = height;
    image_ = isEmpty() ? QImage() : AllocateImage(width, height, QImage::Format_ARGB32);
    if (!isEmpty() && image_.isNull()) // out of memory
        MakeEmpty();
}

void Bitmap32::Assign(const QImage& image) {
    if (image.isNull()) {
        MakeEmpty();
        return;
    }
    image_ = ConvertToFormat(image, QImage::Format_ARGB32);
    width_ = image_.width();
    height_ = image_.height();
}

QRgb* Bitmap32::scanLine(int y) {
    detach();
    // QImage::scanLine would detach again only if shared; it is not now.
    return reinterpret_cast<QRgb*>(image_.scanLine(y));
}

void Bitmap32::detach() {
    if (image_.isNull() || image_.isDetached())
        return;
    // QImage::copy would place a large copy in small pages.
    QImage copy = AllocateImage(width_, height_, QImage::Format_ARGB32);
    if (copy.isNull())
        return; // out of memory: QImage's own detach gets its chance
    uchar* bits = copy.bits();
    const std::size_t rowBytes = std::size_t(width_) * sizeof(QRgb);
    for (int y = 0; y < height_; ++y)
        std::memcpy(bits + y * copy.bytesPerLine(), image_.constScanLine(y), rowBytes);
    image_ = copy;
}

bool operator==(const Bitmap32& a, const Bitmap32& b) {
    if (a.width_ != b.width_ || a.height_ != b.height_)
        return false;
    if (a.isEmpty() || a.sharesPixelsWith(b))
        return true;
    const std::size_t rowBytes = std::size_t(a.width_) * sizeof(QRgb);
    for (int y = 0; y < a.height_; ++y)
        if (std::memcmp(a.constScanLine(y), b.constScanLine(y), rowBytes) != 0)
            return false;
    return true;
}

} // namespace vistrel
