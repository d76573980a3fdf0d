#include "formats/registry/picture_loader.h"

#include "formats/common/decode_error.h"
#include "formats/decoders/decoder_graphic.h"
#include "formats/jpeg/jpeg_reader.h"
#include "formats/metafile/metafile_player.h"
#include "formats/registry/picture_classes.h"
#include "formats/registry/qt_readers.h"

#include <QFileInfo>

#include <algorithm>

namespace vistrel::formats {

void PictureLoader::registerFileFormat(const QString& extension, const QString& description,
                                       const PictureClass& pictureClass) {
    for (Entry& entry : m_entries) {
        if (entry.extension.compare(extension, Qt::CaseInsensitive) == 0) {
            entry = Entry{extension, description, &pictureClass};
            return;
        }
    }
    m_entries.push_back(Entry{extension, description, &pictureClass});
}

void PictureLoader::unregisterClass(const PictureClass& pictureClass) {
    std::erase_if(m_entries, [&](const Entry& entry) { return entry.pictureClass == &pictureClass; });
}

const PictureLoader::Entry* PictureLoader::find(const QString& extension) const {
    if (extension.isEmpty())
        return nullptr;
    const auto it = std::find_if(m_entries.begin(), m_entries.end(), [&](const Entry& entry) {
        return entry.extension.compare(extension, Qt::CaseInsensitive) == 0;
    });
    return it == m_entries.end() ? nullptr : &*it;
}

QImage PictureLoader::loadByExtension(const QString& path, Orientation* applied, bool* opaque) const {
    const QString extension = QFileInfo(path).suffix();
    const Entry* entry = find(extension);
    if (!entry)
        throw DecodeError(DecodeCause::Unsupported, UnknownExtensionMessage(extension));
    if (opaque)
        *opaque = entry->pictureClass == &TJPEGImageClass;
    return ReadWithClass(*entry->pictureClass, path, applied);
}

PictureLoader& GlobalPictureLoader() {
    static PictureLoader loader;
    return loader;
}

QString UnknownExtensionMessage(const QString& extension) {
    return QStringLiteral("Unknown picture file extension (.%1)").arg(extension);
}

QImage ReadWithClass(const PictureClass& pictureClass, const QString& path, Orientation* applied) {
    if (applied)
        *applied = Orientation::TopLeft;
    if (&pictureClass == &TBitmapClass)
        return ReadBitmapFile(path);
    if (&pictureClass == &TIconClass)
        return ReadIconFile(path);
    if (&pictureClass == &TJPEGImageClass)
        return LoadJpegFile(path, {}, applied);
    if (&pictureClass == &TMetafileClass)
        return LoadMetafileFile(path);
    if (!pictureClass.create) {
        RequireReadableFile(path);
        throw DecodeError(DecodeCause::Unsupported, InvalidFormatMessage(FormatNameOfClass(pictureClass)));
    }
    std::unique_ptr<TDecoderGraphic> decoder = pictureClass.create();
    QImage image = decoder->loadFromFile(path);
    if (applied)
        *applied = decoder->appliedOrientation();
    if (image.format() != QImage::Format_ARGB32)
        image = ToArgb32(std::move(image));
    return image;
}

} // namespace vistrel::formats
