#pragma once

#include <QImage>

#include <cstddef>

namespace vistrel::formats {

// Memory for large pictures. Freshly mapped memory is slow to touch the first
// time with 4 KiB pages (about 240 ms for 96 MB here); asking the kernel for
// transparent huge pages makes the first touch of a big picture several
// times cheaper. Small requests take the ordinary allocator.
class LargeBuffer {
public:
    // Requests at least this large get their own huge-page-advised mapping.
    static constexpr std::size_t HugePageThreshold = std::size_t(4) << 20;

    LargeBuffer() = default;
    explicit LargeBuffer(std::size_t size); // throws std::bad_alloc
    ~LargeBuffer();
    LargeBuffer(LargeBuffer&& other) noexcept;
    LargeBuffer& operator=(LargeBuffer&& other) noexcept;
    LargeBuffer(const LargeBuffer&) = delete;
    LargeBuffer& operator=(const LargeBuffer&) = delete;

    unsigned char* data() const { return m_data; }
    std::size_t size() const { return m_size; }
    bool isMapped() const { return m_mapped; }

    // Gives up ownership; the memory must then be returned with Release().
    unsigned char* release();
    static void Release(unsigned char* data, std::size_t size);

private:
    void reset();

    unsigned char* m_data = nullptr;
    std::size_t m_size = 0;
    bool m_mapped = false;
};

// A QImage of the given size and format whose pixels live in a LargeBuffer;
// the image frees the memory when its last copy goes. The contents are
// undefined (zero for mapped memory). A null image when the memory cannot be
// had or the size is impossible.
QImage AllocateLargeImage(int width, int height, QImage::Format format = QImage::Format_ARGB32);

} // namespace vistrel::formats
