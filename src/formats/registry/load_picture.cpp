/*
 * Loads a picture by content first and by extension otherwise, then brings the result to one pixel
 * format for the viewer.
 */
#include "formats/registry/load_picture.h"

#include "formats/decoders/decoder_graphic.h"
#include "formats/registry/format_registry.h"
#include "formats/registry/picture_loader.h"
#include "formats/registry/qt_readers.h"

namespace vistrel::formats {

QImage LoadPicture(const QString& path, const ProgressHandler& progress, Orientation* applied, bool* opaque) {
    const PictureClass* found = FormatRegistry().ProbeContent(path);
    QImage image;
    bool knownOpaque = false;
    // A recognised class without a creator also goes to the loader by extension.
    if (found && found->create) {
        std::unique_ptr<TDecoderGraphic> decoder = found->create();
        decoder->setProgressHandler(progress);
        image = decoder->loadFromFile(path);
        if (applied)
            *applied = decoder->appliedOrientation();
        knownOpaque = decoder->makesOpaquePictures();
    } else {
        image = GlobalPictureLoader().loadByExtension(path, applied, &knownOpaque);
    }
    // A null image is never reported as opaque, whatever the reader claims.
    if (opaque)
        *opaque = !image.isNull() && knownOpaque;
    if (image.format() != QImage::Format_ARGB32)
        image = ToArgb32(std::move(image));
    return image;
}

} // namespace vistrel::formats
