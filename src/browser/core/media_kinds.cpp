#include "browser/core/media_kinds.h"

namespace vistrel {

void FillMediaKindTable(MediaKindRows& table) {
    static const char* const extensions[MediaKindTableSize] = {
        ".bmp", ".ico", ".wmf", ".emf", ".jfif", ".jpg", ".jpe", ".jpeg", ".rle", ".dib", //
        ".win", ".vst", ".vda", ".tga", ".icb", ".tiff", ".tif", ".fax", ".eps", ".pcx", //
        ".pcc", ".scr", ".rpf", ".rla", ".sgi", ".rgba", ".rgb", ".bw", ".psd", ".pdd",  //
        ".ppm", ".pgm", ".pbm", ".cel", ".pic", ".pcd", ".gif", ".cut", ".psp", ".png",
    };
    for (int i = 0; i < MediaKindTableSize; ++i)
        table[i] = MediaKindRow{QString::fromLatin1(extensions[i]), MediaKindImage};
}

QString ExtensionOf(const QString& fileName) {
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    if (dot < 0 || fileName.indexOf(QLatin1Char('/'), dot) >= 0)
        return {};
    return fileName.mid(dot);
}

MediaKind MediaKindOf(const MediaKindRows& table, const QString& fileName) {
    QString extension = ExtensionOf(fileName);
    if (extension.isEmpty())
        return MediaKindNone;
    // Only A to Z are lowered, as the table's rows are plain ASCII.
    for (QChar& c : extension) {
        if (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
            c = QChar(c.unicode() + ('a' - 'A'));
    }
    for (const MediaKindRow& row : table) {
        if (row.Extension == extension)
            return row.Kind;
    }
    return MediaKindNone;
}

bool FileListAdmits(bool isFolder, MediaKind kind, qint32 fileKindFilter) {
    if (isFolder)
        return false;
    if (fileKindFilter == 0)
        return kind > 0;
    return fileKindFilter == 1 && kind == MediaKindImage;
}

QString FilterCaption(qint32 fileKindFilter) {
    switch (fileKindFilter) {
    case 1:
        return QStringLiteral(" Images");
    case 2:
        return QStringLiteral(" Movies");
    case 3:
        return QStringLiteral(" Sounds");
    default:
        return QStringLiteral(" Files");
    }
}

} // namespace vistrel
