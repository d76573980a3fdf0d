/*
 * Provides memory for big pictures from mappings aligned to huge pages, and uses malloc below a
 * size threshold. One freed mapping is kept for the next fitting request, which saves mapping and
 * faulting in the pages again. A block's capacity travels with its pointer everywhere, because
 * Release uses it to tell which way the block was obtained. AllocateLargeImage passes such a block
 * to a QImage, whose cleanup function brings it back to Release.
 */
#include "formats/common/large_buffer.h"

#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <new>
#include <utility>

namespace vistrel::formats {

namespace {

constexpr std::size_t HugePageSize = std::size_t(2) << 20;

std::size_t RoundToHugePages(std::size_t size) {
    // Works because the page size is a power of two: 5 MiB becomes 6 MiB, and 6 MiB stays as it
    // is.
    return (size + HugePageSize - 1) & ~(HugePageSize - 1);
}

// The one mapping kept after it was freed; pictures are freed and allocated
// from any thread.
std::mutex keptMutex;
// Both values are guarded by keptMutex and change together; null goes with capacity 0.
unsigned char* keptData = nullptr;
std::size_t keptCapacity = 0;

// A kept mapping serves a request that needs at least half of it.
unsigned char* TakeKept(std::size_t needed, std::size_t& capacity) {
    std::lock_guard lock(keptMutex);
    // With 64 MiB kept, requests from 32 to 64 MiB are served. One for 30 MiB is refused and the
    // mapping stays kept, so a small picture does not tie up a large block.
    if (!keptData || keptCapacity < needed || needed < keptCapacity / 2)
        return nullptr;
    // The caller gets the full kept capacity, not the size it asked for, so that a later munmap
    // covers the whole mapping.
    capacity = std::exchange(keptCapacity, 0);
    return std::exchange(keptData, nullptr);
}

// The mapping starts on a huge-page boundary so that every part of it can be
// backed by one.
unsigned char* MapHuge(std::size_t mappedSize) {
    // One extra huge page guarantees an aligned start inside the span. If the mapping begins at 3
    // MiB, the data starts at 4 MiB, and 1 MiB is unmapped at the head and 1 MiB at the tail.
    const std::size_t span = mappedSize + HugePageSize;
    void* raw = mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED)
        return nullptr;
    const auto start = reinterpret_cast<std::uintptr_t>(raw);
    const std::uintptr_t aligned = (start + HugePageSize - 1) & ~std::uintptr_t(HugePageSize - 1);
    const std::size_t head = aligned - start;
    if (head > 0)
        munmap(raw, head);
    const std::size_t tail = span - head - mappedSize;
    if (tail > 0)
        munmap(reinterpret_cast<void*>(aligned + mappedSize), tail);
    auto* data = reinterpret_cast<unsigned char*>(aligned);
    // Advice only: without huge pages the memory is still good.
    madvise(data, mappedSize, MADV_HUGEPAGE);
    return data;
}

// QImage's cleanup function receives a single pointer, so data and capacity are bundled here.
struct ImageMemory {
    unsigned char* data;
    std::size_t capacity;
};

void FreeImageMemory(void* info) {
    auto* memory = static_cast<ImageMemory*>(info);
    LargeBuffer::Release(memory->data, memory->capacity);
    delete memory;
}

} // namespace

LargeBuffer::LargeBuffer(std::size_t size) : m_size(size) {
    if (size >= HugePageThreshold) {
        const std::size_t mapped = RoundToHugePages(size);
        // A reused mapping still holds its old bytes, so the contents of a new buffer must not be
        // assumed to be zero.
        m_data = TakeKept(mapped, m_capacity);
        if (!m_data) {
            m_data = MapHuge(mapped);
            m_capacity = mapped;
        }
    } else {
        // malloc(0) may return null, which would look like a failure below, so an empty buffer
        // asks for one byte.
        m_capacity = size > 0 ? size : 1;
        m_data = static_cast<unsigned char*>(std::malloc(m_capacity));
    }
    if (!m_data)
        throw std::bad_alloc();
}

LargeBuffer::~LargeBuffer() {
    reset();
}

// The source is left null and empty, so its destructor frees nothing.
LargeBuffer::LargeBuffer(LargeBuffer&& other) noexcept
    : m_data(std::exchange(other.m_data, nullptr)), m_size(std::exchange(other.m_size, 0)),
      m_capacity(std::exchange(other.m_capacity, 0)) {}

LargeBuffer& LargeBuffer::operator=(LargeBuffer&& other) noexcept {
    if (this != &other) {
        reset();
        m_data = std::exchange(other.m_data, nullptr);
        m_size = std::exchange(other.m_size, 0);
        m_capacity = std::exchange(other.m_capacity, 0);
    }
    return *this;
}

// Gives up ownership without freeing. The capacity is cleared too, so the caller must read it
// beforehand to be able to call Release later.
unsigned char* LargeBuffer::release() {
    m_size = 0;
    m_capacity = 0;
    return std::exchange(m_data, nullptr);
}

void LargeBuffer::Release(unsigned char* data, std::size_t capacity) {
    if (!data)
        return;
    if (capacity < HugePageThreshold) {
        std::free(data);
        return;
    }
    if (capacity <= MaxKeptMapping) {
        std::unique_lock lock(keptMutex);
        // The freed mapping becomes the kept one and the previous one comes out in its place, to
        // be unmapped below after the lock is dropped. If none was kept, data is now null and
        // there is nothing to unmap.
        std::swap(data, keptData);
        std::swap(capacity, keptCapacity);
        lock.unlock();
        if (!data)
            return;
    }
    munmap(data, capacity); // the mapping kept before, or one too big to keep
}

void LargeBuffer::ReleaseKeptMapping() {
    std::unique_lock lock(keptMutex);
    unsigned char* data = std::exchange(keptData, nullptr);
    const std::size_t capacity = std::exchange(keptCapacity, 0);
    // Unlocking first keeps other threads from waiting on the system call.
    lock.unlock();
    if (data)
        munmap(data, capacity);
}

void LargeBuffer::reset() {
    Release(m_data, m_capacity);
    m_data = nullptr;
    m_size = 0;
    m_capacity = 0;
}

QImage AllocateLargeImage(int width, int height, QImage::Format format) {
    if (width <= 0 || height <= 0)
        return {};
    const int depth = QImage::toPixelFormat(format).bitsPerPixel();
    // Rows of whole 32-bit words, as QImage lays them out itself.
    qint64 bitsPerRow = 0;
    qint64 bytes = 0;
    if (__builtin_mul_overflow(qint64(width), qint64(depth), &bitsPerRow))
        return {};
    // Rounds up to whole words: 5 pixels of 24 bits are 120 bits, which need 4 words or 16 bytes.
    const qint64 bytesPerLine = ((bitsPerRow + 31) / 32) * 4;
    if (__builtin_mul_overflow(bytesPerLine, qint64(height), &bytes))
        return {};
    if (std::size_t(bytes) < LargeBuffer::HugePageThreshold)
        return QImage(width, height, format);
    try {
        LargeBuffer buffer{std::size_t(bytes)};
        // The buffer still owns the block while new runs, so a bad_alloc there frees it; release
        // comes only after the pointer is stored.
        auto* memory = new ImageMemory{buffer.data(), buffer.capacity()};
        buffer.release();
        QImage image(memory->data, width, height, bytesPerLine, format, &FreeImageMemory, memory);
        // A null image has not taken over the block, so it is freed here.
        if (image.isNull())
            FreeImageMemory(memory);
        return image;
    } catch (const std::bad_alloc&) {
        return {};
    }
}

} // namespace vistrel::formats
