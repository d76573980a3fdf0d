#pragma once

#include <QString>

#include <stdexcept>

namespace vistrel::formats {

// Why a picture could not be read; tests tell the causes apart, the user sees
// only the message.
enum class DecodeCause {
    Truncated,   // the data ends before the picture does
    BadHeader,   // a header field is impossible
    Unsupported, // a variant this reader does not handle
    TooLarge,    // above the pixel limit
    BadData,     // compressed or pixel data is damaged
    Crc,         // a checksum does not match
    Io,          // the file cannot be opened or read
};

class DecodeError : public std::runtime_error {
public:
    DecodeError(DecodeCause cause, const QString& message)
        : std::runtime_error(message.toStdString()), m_cause(cause), m_message(message) {}
    DecodeCause cause() const { return m_cause; }
    QString message() const { return m_message; }

private:
    DecodeCause m_cause;
    QString m_message;
};

// The messages the user sees; %1 is the format's name (for example "PNG").
QString InvalidFormatMessage(const QString& format);     // "Cannot load image. Invalid or unexpected %s image format."
QString StreamReadErrorMessage(const QString& format);   // "Stream read error in %s file."
QString CrcErrorMessage(const QString& format);          // "Cannot load image. CRC error found in %s file."
QString CompressionErrorMessage(const QString& format);  // "Cannot load image. Compression error found in %s file."
QString TooLargeMessage(const QString& format, qint64 width, qint64 height);

} // namespace vistrel::formats
