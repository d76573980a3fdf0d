#pragma once

#include <QImage>

#include <cstddef>

namespace vistrel::formats {

// Memory for large pictures. Freshly mapped memory is slow to touch the first
// time with 4 KiB pages (about 240 ms for 96 MB here); asking the kernel for
// transparent huge pages makes the first touch of a big picture several
// times cheaper. Even then the kernel must clear every new page, so the most
// recently freed mapping is kept for the next picture of about its size:
// a viewer frees one picture just before it loads the next. Small requests
// take the ordinary allocator.
class LargeBuffer {
public:
    // Requests at least this large get a huge-page-advised mapping.
    static constexpr std::size_t HugePageThreshold = std::size_t(4) << 20;
    // Freed mappings up to this size are kept for reuse (one at a time).
    static constexpr std::size_t MaxKeptMapping = std::size_t(512) << 20;

    LargeBuffer() = default;
    explicit LargeBuffer(std::size_t size); // throws std::bad_alloc
    ~LargeBuffer();
    LargeBuffer(LargeBuffer&& other) noexcept;
    LargeBuffer& operator=(LargeBuffer&& other) noexcept;
    LargeBuffer(const LargeBuffer&) = delete;
    LargeBuffer& operator=(const LargeBuffer&) = delete;

    unsigned char* data() const { return m_data; }
    std::size_t size() const { return m_size; }
    // What was really obtained: at least size(), whole huge pages when mapped.
    std::size_t capacity() const { return m_capacity; }
    bool isMapped() const { return m_capacity >= HugePageThreshold; }

    // Gives up ownership; the memory must then be returned with
    // Release(data, capacity()). The contents of new memory are undefined.
    unsigned char* release();
    static void Release(unsigned char* data, std::size_t capacity);

    // Unmaps the mapping kept for reuse, if any (for tests, and for callers
    // that want the memory back at once).
    static void ReleaseKeptMapping();

private:
    void reset();

    unsigned char* m_data = nullptr;
    std::size_t m_size = 0;
    std::size_t m_capacity = 0;
};

// A QImage of the given size and format whose pixels live in a LargeBuffer;
// the image frees the memory when its last copy goes. The contents are
// undefined: a reader must write every pixel. A null image when the memory
// cannot be had or the size is impossible.
QImage AllocateLargeImage(int width, int height, QImage::Format format = QImage::Format_ARGB32);

} // namespace vistrel::formats
