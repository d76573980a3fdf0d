/*
 * Describes a file or folder as label and value lines for display. ItemProperties makes one lstat
 * call, which does not follow links, and the helpers turn its mode, owner and group into text. The
 * size line appears for regular files alone.
 */
#include "browser/core/item_properties.h"

#include "browser/core/status_texts.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QLocale>

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>

namespace vistrel {

QString PermissionText(unsigned mode) {
    static const char letters[] = "rwxrwxrwx";
    QString text(9, QLatin1Char('-'));
    // Walks from the owner's read bit down to the others' execute bit: 0640 gives "rw-r-----".
    for (int bit = 0; bit < 9; ++bit) {
        if (mode & (0400u >> bit))
            text[bit] = QLatin1Char(letters[bit]);
    }
    return text;
}

namespace {

QString UserName(uid_t uid) {
    // The result lies in storage that later calls may overwrite, so the name is copied at once. An
    // id without an account is shown as its number.
    const passwd* user = ::getpwuid(uid);
    return user ? QString::fromLocal8Bit(user->pw_name) : QString::number(uid);
}

QString GroupName(gid_t gid) {
    const group* g = ::getgrgid(gid);
    return g ? QString::fromLocal8Bit(g->gr_name) : QString::number(gid);
}

QString TypeOf(const struct stat& info, const QString& path) {
    if (S_ISLNK(info.st_mode))
        return QStringLiteral("Link to %1").arg(QFile::symLinkTarget(path));
    if (S_ISDIR(info.st_mode))
        return QStringLiteral("Folder");
    if (S_ISREG(info.st_mode)) {
        // The part after the last dot: "a.tar.gz" becomes "GZ file".
        const QString suffix = QFileInfo(path).suffix();
        return suffix.isEmpty() ? QStringLiteral("File") : QStringLiteral("%1 file").arg(suffix.toUpper());
    }
    return QStringLiteral("Special file");
}

} // namespace

PropertyLines ItemProperties(const QString& path) {
    struct stat info {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return {};
    const QFileInfo file(path);
    PropertyLines lines;
    lines.append({QStringLiteral("Name"), file.fileName()});
    lines.append({QStringLiteral("Location"), file.absolutePath()});
    lines.append({QStringLiteral("Type"), TypeOf(info, path)});
    if (S_ISREG(info.st_mode)) {
        lines.append(
            {QStringLiteral("Size"),
             QStringLiteral("%1 (%2 bytes)").arg(FormatSizeText(info.st_size)).arg(qint64(info.st_size))});
    }
    // Whole seconds, shown in local time; the C locale keeps the digits independent of the user's
    // settings.
    const QDateTime modified = QDateTime::fromSecsSinceEpoch(info.st_mtim.tv_sec);
    lines.append(
        {QStringLiteral("Modified"), QLocale::c().toString(modified, QStringLiteral("yyyy-MM-dd HH:mm:ss"))});
    // The mask leaves out the file type and the setuid, setgid and sticky bits, which are not
    // shown.
    lines.append({QStringLiteral("Permissions"), PermissionText(info.st_mode & 0777)});
    lines.append(
        {QStringLiteral("Owner"), UserName(info.st_uid) + QLatin1Char(':') + GroupName(info.st_gid)});
    return lines;
}

} // namespace vistrel
