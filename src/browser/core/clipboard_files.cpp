/*
 * Writes file lists in the clipboard forms and reads them back. Both readings go through
 * LocalPathsOfUriList(), which drops entries that are not local files.
 */
#include "browser/core/clipboard_files.h"

#include "browser/core/drop_rules.h"

#include <QUrl>

namespace vistrel {

QByteArray UriListOf(const QStringList& paths) {
    QByteArray list;
    for (const QString& path : paths)
        list += QUrl::fromLocalFile(path).toEncoded() + "\r\n";
    return list;
}

QByteArray GnomeCopiedFilesOf(const ClipboardFiles& files) {
    QByteArray text = files.cut ? "cut" : "copy";
    // The break goes before each address, so the text has no trailing one. Breaks inside a file
    // name are percent-encoded and cannot split an entry.
    for (const QString& path : files.paths)
        text += '\n' + QUrl::fromLocalFile(path).toEncoded();
    return text;
}

ClipboardFiles ReadClipboardFiles(const QByteArray& gnomeCopiedFiles, const QByteArray& uriList,
                                  const QByteArray& kdeCutSelection) {
    ClipboardFiles files;
    if (!gnomeCopiedFiles.isEmpty()) {
        const qsizetype end = gnomeCopiedFiles.indexOf('\n');
        const QByteArray verb = gnomeCopiedFiles.left(end < 0 ? gnomeCopiedFiles.size() : end).trimmed();
        if (verb == "cut" || verb == "copy") {
            files.cut = verb == "cut";
            files.paths = LocalPathsOfUriList(end < 0 ? QByteArray() : gnomeCopiedFiles.mid(end + 1));
            if (!files.paths.isEmpty())
                return files;
        }
    }
    // Also reached when the GNOME form held no local path, so its cut mark is overwritten here.
    files.cut = kdeCutSelection.trimmed() == "1";
    files.paths = LocalPathsOfUriList(uriList);
    if (files.paths.isEmpty())
        files.cut = false;
    return files;
}

} // namespace vistrel
