#pragma once

#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

namespace vistrel {

// Reads the names of a folder's sub-folders. The folder tree calls it on
// worker threads, several at a time, so implementations must be thread-safe;
// tests inject fakes that fail or block.
class FolderLister {
public:
    virtual ~FolderLister() = default;
    // Every sub-folder, hidden ones and symbolic links to folders included,
    // in any order; nothing when the folder cannot be read.
    virtual std::optional<QStringList> listSubfolders(const QString& path) const = 0;
};

// The file system itself.
class DiskFolderLister final : public FolderLister {
public:
    std::optional<QStringList> listSubfolders(const QString& path) const override;
};

std::shared_ptr<const FolderLister> diskFolderLister();

} // namespace vistrel
