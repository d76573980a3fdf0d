#pragma once

#include <QImage>
#include <cstddef>

namespace vistrel {

// Pixel buffers of a few megabytes and more come from here rather than from
// malloc: with 4 KiB pages the kernel takes one fault per page on first touch,
// which costs about a quarter of a second for a 24-megapixel picture on these
// machines; transparent huge pages (2 MiB) cut that to a few milliseconds.

// Below this many bytes a plain QImage allocation is as fast.
inline constexpr std::size_t HugePageThreshold = std::size_t{4} << 20;

// Anonymous memory aligned to 2 MiB and advised for huge pages; the pages read
// as zero. Null on failure or for size 0. Release with FreeHugePageBuffer.
void* AllocateHugePageBuffer(std::size_t bytes);
void FreeHugePageBuffer(void* data, std::size_t bytes);

// An image of the given size and format whose pixels live in such a buffer
// when it is large (HugePageThreshold), else an ordinary QImage. The pixels
// are unspecified (zero for the large ones). Null image for an empty size or
// when memory runs out. The buffer is freed with the last QImage sharing it.
QImage AllocateImage(int width, int height, QImage::Format format);

// source.convertToFormat(format), with a large result placed as AllocateImage
// places it (converted a band of rows at a time). The source itself when it
// already has that format.
QImage ConvertToFormat(const QImage& source, QImage::Format format);

// True when the image's pixels were allocated by AllocateImage's large path
// (tests and benchmarks use it to say which allocation they measured).
bool IsHugePageImage(const QImage& image);

} // namespace vistrel
