#pragma once

#include "browser/core/media_kinds.h"

#include <QSortFilterProxyModel>
#include <functional>

namespace vistrel {

class FolderFilesModel;

// The file list's rows: the regular files of one folder (links followed)
// whose extension the media kinds table knows and the media-kind filter
// admits; never a folder, FIFO or device. Sorts by real sizes and dates, not
// by their texts.
class FileListModel : public QSortFilterProxyModel {
    Q_OBJECT
public:
    explicit FileListModel(const MediaKindRows& table, QObject* parent = nullptr);

    FolderFilesModel* files() const { return m_files; }

    // Lists `path` (empty: nothing). Returns the view's root: the rows are
    // the model's top level.
    QModelIndex setFolder(const QString& path);
    QString folder() const { return m_folder; }
    QModelIndex rootIndex() const;

    void setFileKindFilter(qint32 filter);
    qint32 fileKindFilter() const { return m_filter; }

    // Reads the folder again and filters its rows anew.
    void refilter();

    QString pathOf(const QModelIndex& index) const;
    qint64 sizeOf(const QModelIndex& index) const;
    // The listed row of `path`, found by its exact name among the rows;
    // never adds a row, so it never signals back into its caller.
    QModelIndex indexOfPath(const QString& path) const;

    // True once the file system has been read for the listed folder.
    bool isFolderLoaded() const;

    // The sizes of the listed rows in their order, kept until the rows
    // change: the status bar recounts them on every pointer move.
    const QList<qint64>& rowSizes() const;

    QVariant data(const QModelIndex& index, int role) const override;

    // Names are edited in place; the handler renames the file (and says
    // why it cannot). Without a handler nothing is editable.
    using RenameHandler = std::function<bool(const QString& path, const QString& newName)>;
    void setRenameHandler(RenameHandler handler) { m_rename = std::move(handler); }
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

signals:
    // The listed folder has been read: every row it has is in.
    void folderLoaded(const QString& folder);

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;

private:
    const MediaKindRows& m_table;
    FolderFilesModel* m_files;
    QString m_folder;
    qint32 m_filter = 0;
    mutable QList<qint64> m_rowSizes;
    mutable bool m_rowSizesValid = false;
    RenameHandler m_rename;
};

// The three lines of a file's hint: name, size, creation date and time.
QString FileHintText(const QString& name, qint64 size, const QString& created);

} // namespace vistrel
