/*
 * Decides what a drop does and which files it concerns. OnSameFileSystem() supplies the flag that
 * DropEffectFor() uses when no modifier is held, and LocalPathsOfUriList() turns the dropped
 * addresses into paths.
 */
#include "browser/core/drop_rules.h"

#include <QFile>
#include <QUrl>

#include <sys/stat.h>

namespace vistrel {

QString DropEffectText(quint32 effect) {
    // Takes the raw number because effects can be combined: 3, copy and move together, matches no
    // case and gives an empty text.
    switch (effect) {
    case quint32(DropEffect::None):
        return QStringLiteral("none");
    case quint32(DropEffect::Move):
        return QStringLiteral("move");
    case quint32(DropEffect::Copy):
        return QStringLiteral("copy");
    case quint32(DropEffect::Link):
        return QStringLiteral("link");
    case quint32(DropEffect::Scroll):
        return QStringLiteral("scroll");
    default:
        return QString();
    }
}

DropEffect DropEffectFor(Qt::KeyboardModifiers modifiers, bool sameFileSystem) {
    const bool control = modifiers.testFlag(Qt::ControlModifier);
    const bool shift = modifiers.testFlag(Qt::ShiftModifier);
    // Tested first, since either single-key test below would also accept the pair.
    if (control && shift)
        return DropEffect::Link;
    if (control)
        return DropEffect::Copy;
    if (shift)
        return DropEffect::Move;
    return sameFileSystem ? DropEffect::Move : DropEffect::Copy;
}

namespace {

bool DeviceOf(const QString& path, dev_t& device) {
    struct stat info {};
    // A link is moved as a link: its own file system counts.
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return false;
    device = info.st_dev;
    return true;
}

} // namespace

bool OnSameFileSystem(const QStringList& sources, const QString& targetFolder) {
    dev_t target = 0;
    // An unreadable target gives false, which leads to a copy rather than a move.
    if (!DeviceOf(targetFolder, target))
        return false;
    for (const QString& source : sources) {
        dev_t device = 0;
        if (!DeviceOf(source, device) || device != target)
            return false;
    }
    // An empty source list also ends here, provided the target could be read.
    return true;
}

QStringList LocalPathsOfUriList(const QByteArray& uriList) {
    QStringList paths;
    for (const QByteArray& rawLine : uriList.split('\n')) {
        // Removes the carriage return left by CRLF line ends. Lines starting with "#" are comments
        // in this format.
        const QByteArray line = rawLine.trimmed();
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        // Strict parsing makes a malformed address invalid instead of repairing it, so it is
        // skipped below.
        const QUrl url = QUrl::fromEncoded(line, QUrl::StrictMode);
        if (url.isValid() && url.isLocalFile() && !url.toLocalFile().isEmpty())
            paths << url.toLocalFile();
    }
    return paths;
}

} // namespace vistrel
