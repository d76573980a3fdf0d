#pragma once

#include "formats/common/orientation.h"
#include "formats/registry/picture_class.h"

#include <QImage>
#include <QString>

#include <vector>

namespace vistrel::formats {

// The loader by extension: a table from file extension to the picture class
// that reads it, with the description it was registered under. The format
// registry fills it and withdraws from it; nothing else writes it.
class PictureLoader {
public:
    struct Entry {
        QString extension; // without the dot, as registered
        QString description;
        const PictureClass* pictureClass;
    };

    // A second registration of the same extension (any case) replaces the first.
    void registerFileFormat(const QString& extension, const QString& description,
                            const PictureClass& pictureClass);
    // Removes every extension of the class.
    void unregisterClass(const PictureClass& pictureClass);

    const Entry* find(const QString& extension) const; // case-insensitive
    const std::vector<Entry>& entries() const { return m_entries; }

    // Reads the file with the class registered for its extension and returns
    // it as Format_ARGB32, upright (`applied` receives the file's own
    // orientation that was applied). Throws DecodeError: Io when the file
    // cannot be opened, Unsupported for an unknown extension, the reader's
    // error (invalid-format message and the like) otherwise. `opaque`
    // receives whether the reader's pictures are opaque by construction
    // (JPEG has no transparency).
    QImage loadByExtension(const QString& path, Orientation* applied = nullptr, bool* opaque = nullptr) const;

private:
    std::vector<Entry> m_entries;
};

// The process-wide loader that FormatRegistry() fills.
PictureLoader& GlobalPictureLoader();

// "Unknown picture file extension (.%s)"
QString UnknownExtensionMessage(const QString& extension);

// Reads a file with one picture class regardless of its extension (the class
// library's readers for TBitmap, TIcon, TMetafile and TJPEGImage, a created
// decoder otherwise). Result in Format_ARGB32, upright; `applied` receives
// the file's own orientation that was applied.
QImage ReadWithClass(const PictureClass& pictureClass, const QString& path, Orientation* applied = nullptr);

} // namespace vistrel::formats
