#pragma once

#include "formats/common/decode_error.h"

#include <QByteArray>
#include <QString>

#include <cstdint>

namespace vistrel::formats {

// A bounded reader over a file's bytes. It never invents bytes: running out
// throws a Truncated DecodeError with the format's stream-read message.
class ByteReader {
public:
    ByteReader(const uint8_t* data, qint64 size, QString format)
        : m_data(data), m_size(size), m_format(std::move(format)) {}

    qint64 size() const { return m_size; }
    qint64 position() const { return m_pos; }
    qint64 remaining() const { return m_size - m_pos; }
    bool atEnd() const { return m_pos >= m_size; }

    void seek(qint64 offset);
    void skip(qint64 count);
    uint8_t u8();
    uint16_t u16le();
    uint16_t u16be();
    uint32_t u32le();
    uint32_t u32be();
    // A view of the next `count` bytes; throws when fewer remain.
    const uint8_t* take(qint64 count);

    [[noreturn]] void fail() const;

private:
    void need(qint64 count) const;

    const uint8_t* m_data;
    qint64 m_size;
    qint64 m_pos = 0;
    QString m_format;
};

} // namespace vistrel::formats
