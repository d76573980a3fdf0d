/*
 * Lists the regular files of a folder with size and time, and works out the difference between two
 * such lists. The listing can hand over its first rows while it is still reading; the comparison
 * needs no disk access and matches files by name through a hash.
 */
#include "browser/core/folder_files.h"

#include <QFile>
#include <QHash>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

namespace vistrel {

std::optional<std::vector<FolderFile>>
ListFolderFiles(const QString& folder, int firstCount,
                const std::function<void(const std::vector<FolderFile>&)>& firstRows) {
    DIR* dir = opendir(QFile::encodeName(folder).constData());
    if (dir == nullptr)
        return std::nullopt;
    std::vector<FolderFile> files;
    // Without a callback or a positive count the early call counts as done, so an empty function
    // is never invoked. With firstCount 50 and 30 files the callback does not run either; the rows
    // come only as the result.
    bool firstSent = !firstRows || firstCount <= 0;
    while (const dirent* entry = readdir(dir)) {
        const char* name = entry->d_name;
        if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0')))
            continue;
        // The entry's type spares no stat: a link's target and the size are needed.
        if (entry->d_type != DT_REG && entry->d_type != DT_LNK && entry->d_type != DT_UNKNOWN)
            continue;
        struct stat info {};
        // Flag 0 follows links, so a link to a picture passes with the target's size and time,
        // while a broken link fails here and is left out.
        if (fstatat(dirfd(dir), name, &info, 0) != 0 || !S_ISREG(info.st_mode))
            continue;
        // Whole milliseconds, the rest cut off: 5 s and 250,999,999 ns give 5250.
        files.push_back(FolderFile{QFile::decodeName(name), qint64(info.st_size),
                                   qint64(info.st_mtim.tv_sec) * 1000 + info.st_mtim.tv_nsec / 1'000'000});
        if (!firstSent && int(files.size()) >= firstCount) {
            firstSent = true;
            firstRows(files);
        }
    }
    closedir(dir);
    return files;
}

FolderFilesChange CompareFolderFiles(const std::vector<FolderFile>& before, const std::vector<FolderFile>& after) {
    FolderFilesChange change;
    // The values point into `before`, which stays unchanged throughout the call.
    QHash<QString, const FolderFile*> old;
    old.reserve(qsizetype(before.size()));
    for (const FolderFile& file : before)
        old.insert(file.name, &file);
    for (const FolderFile& file : after) {
        const auto it = old.constFind(file.name);
        if (it == old.constEnd()) {
            change.added.push_back(file);
            continue;
        }
        if (!(**it == file))
            change.changed.push_back(file);
        // Matched names leave the hash, so what remains after this loop is what has gone.
        old.erase(it);
    }
    // Walks the list rather than the hash to report removed names in their listed order.
    for (const FolderFile& file : before) {
        if (old.contains(file.name))
            change.removed.push_back(file.name);
    }
    return change;
}

} // namespace vistrel
