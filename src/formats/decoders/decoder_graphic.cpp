#include "formats/decoders/decoder_graphic.h"

#include "formats/common/picture_file.h"

namespace vistrel::formats {

QImage TDecoderGraphic::loadFromFile(const QString& path) {
    const PictureFileBytes bytes(path, formatName());
    return decode(bytes.data(), bytes.size());
}

} // namespace vistrel::formats
