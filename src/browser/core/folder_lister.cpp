/*
 * Reads sub-folder names straight from the directory stream and offers one shared lister for the
 * disk. The lister has no fields and each call opens its own descriptor, so calls on several
 * threads do not meet.
 */
#include "browser/core/folder_lister.h"

#include <QFile>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vistrel {

namespace {

bool isDotOrDotDot(const char* name) {
    return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

} // namespace

// readdir's entry type spares a stat per entry; only links and file systems
// that leave the type unknown need one.
std::optional<QStringList> DiskFolderLister::listSubfolders(const QString& path) const {
    const QByteArray encoded = QFile::encodeName(path);
    // O_DIRECTORY makes the open fail for anything that is not a folder.
    const int fd = ::open(encoded.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    DIR* dir = ::fdopendir(fd);
    // Once fdopendir succeeds the stream owns the descriptor and closedir closes it; only after a
    // failure must it be closed here.
    if (!dir) {
        ::close(fd);
        return std::nullopt;
    }
    QStringList names;
    while (const dirent* entry = ::readdir(dir)) {
        if (isDotOrDotDot(entry->d_name))
            continue;
        bool folder = entry->d_type == DT_DIR;
        if (entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN) {
            struct stat st {};
            // Flag 0 follows the link, so a link to a folder counts; a broken one fails and does
            // not.
            folder = ::fstatat(fd, entry->d_name, &st, 0) == 0 && S_ISDIR(st.st_mode);
        }
        if (folder)
            names.append(QFile::decodeName(entry->d_name));
    }
    ::closedir(dir);
    return names;
}

std::shared_ptr<const FolderLister> diskFolderLister() {
    // The language runs this initialisation once, even when several threads make the first call
    // together.
    static const auto lister = std::make_shared<const DiskFolderLister>();
    return lister;
}

} // namespace vistrel
