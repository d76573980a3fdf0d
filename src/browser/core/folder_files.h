#pragma once

#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace vistrel {

// One regular file of a folder, as the file list shows it.
struct FolderFile {
    QString name;
    qint64 size = 0;
    qint64 modifiedMs = 0; // since the epoch, UTC

    bool operator==(const FolderFile& other) const = default;
};

// Every regular file of a folder, symbolic links followed (never a folder,
// FIFO, socket or device: opening one named like a picture would wait for
// ever), in the order the folder gives them. One stat per entry. `firstRows`
// is called once, with the files read so far, as soon as `firstCount` are
// read, so that a big folder shows its first rows at once. Nothing when the
// folder cannot be read.
std::optional<std::vector<FolderFile>>
ListFolderFiles(const QString& folder, int firstCount = 0,
                const std::function<void(const std::vector<FolderFile>&)>& firstRows = {});

// What changed between two listings of one folder, by name.
struct FolderFilesChange {
    std::vector<QString> removed;   // names gone
    std::vector<FolderFile> added;  // files new
    std::vector<FolderFile> changed; // same name, another size or time
    bool isEmpty() const { return removed.empty() && added.empty() && changed.empty(); }
};

FolderFilesChange CompareFolderFiles(const std::vector<FolderFile>& before, const std::vector<FolderFile>& after);

} // namespace vistrel
