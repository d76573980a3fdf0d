/*
 * Gives large images pixel memory that starts on a 2 MiB boundary and leaves small ones to QImage.
 * AllocateImage maps a buffer, records its address in a mutex-guarded set and hands QImage a
 * cleanup function that strikes the address out and unmaps the memory. IsHugePageImage looks an
 * image up in that set, and ConvertToFormat uses the answer to choose between converting in bands
 * and a plain QImage conversion.
 */
#include "viewer/core/huge_page_buffer.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <mutex>
#include <unordered_set>

namespace vistrel {

namespace {

constexpr std::size_t HugePageSize = std::size_t{2} << 20;

std::size_t RoundUp(std::size_t value, std::size_t step) { return (value + step - 1) / step * step; }

struct BufferInfo {
    void* data;
    std::size_t bytes;
};

// Buffers handed to QImage, so that IsHugePageImage can tell them apart.
std::mutex& RegistryMutex() {
    static std::mutex mutex;
    return mutex;
}
std::unordered_set<const void*>& Registry() {
    static std::unordered_set<const void*> buffers;
    return buffers;
}

// Runs when the last QImage sharing the pixels goes, on whichever thread that happens. The address
// must leave the set before the memory is unmapped: the other way round, another thread could be
// given the same address and lose its fresh entry to this erase.
void ReleaseImageBuffer(void* info) {
    auto* buffer = static_cast<BufferInfo*>(info);
    {
        std::lock_guard lock(RegistryMutex());
        Registry().erase(buffer->data);
    }
    FreeHugePageBuffer(buffer->data, buffer->bytes);
    delete buffer;
}

} // namespace

void* AllocateHugePageBuffer(std::size_t bytes) {
    // The margin of two huge pages keeps both the rounding up and the spare page added to the
    // mapping from overflowing.
    if (bytes == 0 || bytes > std::numeric_limits<std::size_t>::max() - 2 * HugePageSize)
        return nullptr;
    const std::size_t length = RoundUp(bytes, HugePageSize);
    // Over-allocate by one huge page and trim, so the start is 2 MiB aligned:
    // an unaligned start would leave the first and last pages small.
    void* raw = mmap(nullptr, length + HugePageSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED)
        return nullptr;
    const auto start = reinterpret_cast<std::uintptr_t>(raw);
    // For 5 MiB, length is 6 MiB and 8 MiB are mapped. If the mapping starts 1 MiB past a
    // boundary, 1 MiB is cut from each end; if it starts on one, the whole spare 2 MiB goes from
    // the tail.
    const std::uintptr_t aligned = RoundUp(start, HugePageSize);
    if (aligned > start)
        munmap(raw, aligned - start);
    const std::uintptr_t end = start + length + HugePageSize;
    if (end > aligned + length)
        munmap(reinterpret_cast<void*>(aligned + length), end - (aligned + length));
    void* data = reinterpret_cast<void*>(aligned);
    madvise(data, length, MADV_HUGEPAGE); // advice only: failure leaves small pages
    return data;
}

// The size must be the one asked for at allocation, since rounding it again is what gives the
// mapped length.
void FreeHugePageBuffer(void* data, std::size_t bytes) {
    if (data != nullptr)
        munmap(data, RoundUp(bytes, HugePageSize));
}

QImage AllocateImage(int width, int height, QImage::Format format) {
    if (width <= 0 || height <= 0)
        return {};
    const int depth = QImage::toPixelFormat(format).bitsPerPixel();
    // Rows padded to 4 bytes, as QImage lays them out.
    const std::size_t bytesPerLine = (std::size_t(width) * std::size_t(depth) + 31) / 32 * 4;
    // Dividing first tests the total size without forming a product that could overflow.
    if (bytesPerLine > std::size_t(std::numeric_limits<qsizetype>::max() / height))
        return {};
    const std::size_t bytes = bytesPerLine * std::size_t(height);
    if (bytes < HugePageThreshold || bytesPerLine > std::size_t(std::numeric_limits<int>::max()))
        return QImage(width, height, format);
    void* data = AllocateHugePageBuffer(bytes);
    if (data == nullptr)
        return QImage(width, height, format);
    auto* info = new BufferInfo{data, bytes};
    {
        std::lock_guard lock(RegistryMutex());
        Registry().insert(data);
    }
    return QImage(static_cast<uchar*>(data), width, height, qsizetype(bytesPerLine), format, ReleaseImageBuffer,
                  info);
}

QImage ConvertToFormat(const QImage& source, QImage::Format format) {
    if (source.isNull() || source.format() == format)
        return source;
    QImage target = AllocateImage(source.width(), source.height(), format);
    if (target.isNull() || !IsHugePageImage(target))
        return source.convertToFormat(format);
    // Bands small enough for the cache; QImage converts each into a scratch
    // image that malloc recycles, and the rows are copied into the target.
    constexpr int BandBytes = 1 << 20;
    // Rows of 24000 bytes give 43 to a band; a row longer than 1 MiB still gets a band to itself.
    const int bandRows = std::max(1, int(BandBytes / std::max<qsizetype>(1, target.bytesPerLine())));
    const QList<QRgb> colors = source.colorTable();
    const qsizetype rowBytes = std::min(target.bytesPerLine(), qsizetype(source.width()) * target.depth() / 8);
    uchar* bits = target.bits();
    for (int y0 = 0; y0 < source.height(); y0 += bandRows) {
        const int rows = std::min(bandRows, source.height() - y0);
        // Wraps the source's rows in place, using its stride, so the source must outlive the band.
        QImage band(source.constScanLine(y0), source.width(), rows, source.bytesPerLine(), source.format());
        if (!colors.isEmpty())
            band.setColorTable(colors);
        const QImage converted = band.convertToFormat(format);
        for (int y = 0; y < rows; ++y)
            std::memcpy(bits + (y0 + y) * target.bytesPerLine(), converted.constScanLine(y), std::size_t(rowBytes));
    }
    return target;
}

bool IsHugePageImage(const QImage& image) {
    if (image.isNull())
        return false;
    std::lock_guard lock(RegistryMutex());
    return Registry().count(image.constBits()) != 0;
}

} // namespace vistrel
