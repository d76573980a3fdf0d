#include "formats/decoders/decoder_graphic.h"

#include "formats/common/decode_error.h"

#include <QFile>

namespace vistrel::formats {

QImage TDecoderGraphic::loadFromFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw DecodeError(DecodeCause::Io, QStringLiteral("Cannot open file ") + path);
    const qint64 size = file.size();
    // Mapping spares a copy of the whole file; the mapping ends with the file.
    if (size > 0) {
        if (const uchar* mapped = file.map(0, size))
            return decode(mapped, size);
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw DecodeError(DecodeCause::Io, StreamReadErrorMessage(formatName()));
    return decode(reinterpret_cast<const uchar*>(bytes.constData()), bytes.size());
}

} // namespace vistrel::formats
