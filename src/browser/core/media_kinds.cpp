/*
 * Sorts files into pictures, movies and sounds by their extension alone, and decides from that
 * kind which files a list shows. The table is filled first; a lookup then cuts the extension off
 * the name, lowers it and scans the rows in order. The filter test and the caption work on the
 * resulting numbers. No file is opened and no state is kept, so an answer depends only on the
 * arguments.
 */
#include "browser/core/media_kinds.h"

namespace vistrel {

void FillMediaKindTable(MediaKindRows& table, bool moviesAndSounds) {
    static const char* const extensions[MediaKindTableSize] = {
        ".bmp", ".ico", ".wmf", ".emf", ".jfif", ".jpg", ".jpe", ".jpeg", ".rle", ".dib", //
        ".win", ".vst", ".vda", ".tga", ".icb", ".tiff", ".tif", ".fax", ".eps", ".pcx", //
        ".pcc", ".scr", ".rpf", ".rla", ".sgi", ".rgba", ".rgb", ".bw", ".psd", ".pdd",  //
        ".ppm", ".pgm", ".pbm", ".cel", ".pic", ".pcd", ".gif", ".cut", ".psp", ".png",
    };
    static const char* const movies[] = {".mp4", ".m4v", ".mkv", ".webm", ".ogv", ".avi", ".mov", ".mpg"};
    static const char* const sounds[] = {".mp3", ".ogg", ".oga", ".opus", ".flac", ".wav", ".m4a"};
    table.clear();
    for (const char* extension : extensions)
        table.push_back(MediaKindRow{QString::fromLatin1(extension), MediaKindImage});
    if (!moviesAndSounds)
        return;
    for (const char* extension : movies)
        table.push_back(MediaKindRow{QString::fromLatin1(extension), MediaKindMovie});
    for (const char* extension : sounds)
        table.push_back(MediaKindRow{QString::fromLatin1(extension), MediaKindSound});
}

QString ExtensionOf(const QString& fileName) {
    // The last dot wins: "trip.old.JPG" gives ".JPG". In "a.b/c" a slash follows the dot, so the
    // dot belongs to a folder and the result is empty.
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
    // Filter 0 still hides files whose extension is not in the table, as their kind is 0.
    if (fileKindFilter == 0)
        return kind > 0;
    // A filter outside 1 to 3 admits nothing.
    return fileKindFilter >= MediaKindImage && fileKindFilter <= MediaKindSound && kind == fileKindFilter;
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
