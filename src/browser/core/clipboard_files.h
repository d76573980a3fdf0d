#pragma once

#include <QByteArray>
#include <QStringList>

namespace vistrel {

// Files put on the clipboard by Cut or Copy, in the form file managers
// exchange: "text/uri-list", plus "x-special/gnome-copied-files" (GNOME, Xfce
// and others) and "application/x-kde-cutselection" (KDE) for a cut.
struct ClipboardFiles {
    QStringList paths;
    bool cut = false;
};

QByteArray UriListOf(const QStringList& paths);
QByteArray GnomeCopiedFilesOf(const ClipboardFiles& files);

// What a paste offers: the GNOME form when present (it says cut or copy),
// else the uri list with KDE's cut mark ("1" for a cut). Nothing when no
// local file is offered.
ClipboardFiles ReadClipboardFiles(const QByteArray& gnomeCopiedFiles, const QByteArray& uriList,
                                  const QByteArray& kdeCutSelection);

} // namespace vistrel
