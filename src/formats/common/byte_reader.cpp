/*
 * Reads integers and byte runs from memory it does not own, moving one position forward. Each read
 * goes through need first, so a failed read throws before the position changes.
 */
#include "formats/common/byte_reader.h"

namespace vistrel::formats {

void ByteReader::fail() const { throw DecodeError(DecodeCause::Truncated, StreamReadErrorMessage(m_format)); }

void ByteReader::need(qint64 count) const {
    // Compares with what remains instead of adding count to the position, which could overflow for
    // a huge count.
    if (count < 0 || count > m_size - m_pos)
        fail();
}

void ByteReader::seek(qint64 offset) {
    // An offset equal to the size is allowed and leaves the reader at the end.
    if (offset < 0 || offset > m_size)
        fail();
    m_pos = offset;
}

void ByteReader::skip(qint64 count) {
    need(count);
    m_pos += count;
}

uint8_t ByteReader::u8() {
    need(1);
    return m_data[m_pos++];
}

uint16_t ByteReader::u16le() {
    need(2);
    // Bytes 34 12 (hex) give 0x1234.
    const uint16_t v = uint16_t(m_data[m_pos] | (m_data[m_pos + 1] << 8));
    m_pos += 2;
    return v;
}

uint16_t ByteReader::u16be() {
    need(2);
    const uint16_t v = uint16_t((m_data[m_pos] << 8) | m_data[m_pos + 1]);
    m_pos += 2;
    return v;
}

uint32_t ByteReader::u32le() {
    need(4);
    const uint8_t* p = m_data + m_pos;
    m_pos += 4;
    // Each byte is widened first, since shifting a promoted int by 24 could reach its sign bit.
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

uint32_t ByteReader::u32be() {
    need(4);
    const uint8_t* p = m_data + m_pos;
    m_pos += 4;
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

const uint8_t* ByteReader::take(qint64 count) {
    need(count);
    // Points into the caller's data without copying, so it is valid only as long as that data.
    const uint8_t* p = m_data + m_pos;
    m_pos += count;
    return p;
}

} // namespace vistrel::formats
