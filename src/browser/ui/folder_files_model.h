#pragma once

#include "browser/core/folder_files.h"

#include <QAbstractTableModel>
#include <QCollatorSortKey>
#include <QHash>
#include <QIcon>
#include <QLocale>
#include <QTimer>

#include <memory>
#include <optional>
#include <vector>

class QFileSystemWatcher;

namespace vistrel {

// The regular files of one folder as a flat table (Name, Size, Type, Date
// Modified), read on a worker thread with one stat per file and kept up to
// date by a file system watcher. A big folder's first rows come at once, the
// rest when the folder is read. Rows are in the folder's own order; a proxy
// sorts them (sortKey makes name sorting cheap).
class FolderFilesModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { NameColumn, SizeColumn, TypeColumn, DateColumn, ColumnCount };
    // Rows sent ahead of the rest of a big folder.
    static constexpr int FirstRowCount = 64;

    explicit FolderFilesModel(QObject* parent = nullptr);
    ~FolderFilesModel() override;

    // Lists `path`; empty lists nothing.
    void setFolder(const QString& path);
    QString folder() const { return m_folder; }
    // True once the whole folder has been read.
    bool isLoaded() const { return m_loaded; }
    // Reads the folder again now (a watcher may miss changes on some file systems).
    void relist();

    const FolderFile& fileAt(int row) const { return m_rows[std::size_t(row)].file; }
    const QCollatorSortKey& sortKey(int row) const { return m_rows[std::size_t(row)].key; }
    QString pathAt(int row) const;
    int rowOf(const QString& name) const { return m_rowOfName.value(name, -1); }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

signals:
    // The whole folder has been read, the first time after setFolder.
    void folderLoaded(const QString& folder);

private:
    struct Row {
        FolderFile file;
        QCollatorSortKey key;
    };
    struct Shared;

    void startListing(bool firstRowsAhead);
    void listed(quint64 generation, std::vector<Row> rows, bool complete, qint64 folderTime);
    void watch();
    void apply(std::vector<Row> rows);
    void reindex();
    QString typeOf(const QString& name) const;
    QIcon iconOf(const QString& name) const;

    std::shared_ptr<Shared> m_shared; // reached by the worker threads
    QString m_folder;
    quint64 m_generation = 0;
    bool m_loaded = false;
    bool m_relistWanted = false;
    bool m_listing = false;
    std::vector<Row> m_rows;
    QHash<QString, int> m_rowOfName;
    QFileSystemWatcher* m_watcher;
    qint64 m_watchedFolderTime = -1; // the folder's time when the watch began
    bool m_checkFolderTime = false;   // against the listing that ran as it began
    QTimer m_relistTimer; // changes come in bursts: read once after them
    QLocale m_locale = QLocale::system();
    mutable QHash<QString, QString> m_typeOfSuffix;
    mutable QHash<QString, QIcon> m_iconOfSuffix;
};

} // namespace vistrel
