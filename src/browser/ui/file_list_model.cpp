/*
 * Presents one folder's files as a flat, filtered and sorted list on top of a FolderFilesModel it
 * owns. setFolder hands the path to that model, filterAcceptsRow and lessThan decide which rows
 * appear and where, and folderLoaded passes on the end of the listing. Indexes from the view are
 * proxy indexes and must be mapped before m_files is asked about a row. Sizes by row are cached
 * until the rows change, and renames go to the m_rename callback instead of the source model.
 */
#include "browser/ui/file_list_model.h"

#include "browser/core/status_texts.h"
#include "browser/ui/folder_files_model.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QLocale>

namespace vistrel {

QString FileHintText(const QString& name, qint64 size, const QString& created) {
    return name + QLatin1Char('\n') + FormatSizeText(size) + QLatin1Char('\n') + created;
}

FileListModel::FileListModel(const MediaKindRows& table, QObject* parent)
    : QSortFilterProxyModel(parent), m_table(table), m_files(new FolderFilesModel(this)) {
    m_files->setObjectName(QStringLiteral("FileListFiles"));
    setSourceModel(m_files);
    setDynamicSortFilter(true);
    setSortCaseSensitivity(Qt::CaseInsensitive);
    // Sizes are stored by proxy row, so a mere re-sort (layoutChanged) makes them as stale as an
    // insertion does.
    const auto forgetSizes = [this] { m_rowSizesValid = false; };
    connect(this, &QAbstractItemModel::rowsInserted, this, forgetSizes);
    connect(this, &QAbstractItemModel::rowsRemoved, this, forgetSizes);
    connect(this, &QAbstractItemModel::rowsMoved, this, forgetSizes);
    connect(this, &QAbstractItemModel::modelReset, this, forgetSizes);
    connect(this, &QAbstractItemModel::layoutChanged, this, forgetSizes);
    connect(this, &QAbstractItemModel::dataChanged, this, forgetSizes);
    // The rows are all in when this arrives.
    connect(m_files, &FolderFilesModel::folderLoaded, this, [this](const QString& loaded) {
        if (!m_folder.isEmpty() && loaded == m_folder)
            emit folderLoaded(m_folder);
    });
}

bool FileListModel::isFolderLoaded() const {
    return !m_folder.isEmpty() && m_files->isLoaded();
}

// Filled on the first call after a change. The reference is to the cache itself, so a caller that
// needs the old sizes after a change must copy them.
const QList<qint64>& FileListModel::rowSizes() const {
    if (!m_rowSizesValid) {
        const QModelIndex root = rootIndex();
        const int rows = rowCount(root);
        m_rowSizes.resize(rows);
        for (int row = 0; row < rows; ++row)
            m_rowSizes[row] = sizeOf(index(row, 0, root));
        m_rowSizesValid = true;
    }
    return m_rowSizes;
}

QModelIndex FileListModel::setFolder(const QString& path) {
    // Stored before the listing is asked for: the filter rejects every row while m_folder is
    // empty, and folderLoaded is passed on only when its path equals this one.
    m_folder = path;
    m_rowSizesValid = false;
    m_files->setFolder(path);
    invalidateFilter();
    return QModelIndex();
}

// The files are top-level rows, so their parent is the invalid index, which setFolder returns too.
QModelIndex FileListModel::rootIndex() const {
    return {};
}

// Stores the value without judging the present rows again; refilter() does that.
void FileListModel::setFileKindFilter(qint32 filter) {
    m_filter = filter;
}

void FileListModel::refilter() {
    m_rowSizesValid = false;
    invalidateFilter();
    m_files->relist();
}

// Only top-level rows can pass, and none do before a folder is set.
bool FileListModel::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const {
    if (m_folder.isEmpty() || sourceParent.isValid())
        return false;
    return FileListAdmits(false, MediaKindOf(m_table, m_files->fileAt(sourceRow).name), m_filter);
}

// The proxy calls this with source indexes, so their rows go to m_files unmapped, unlike in pathOf
// and sizeOf.
bool FileListModel::lessThan(const QModelIndex& left, const QModelIndex& right) const {
    const FolderFile& a = m_files->fileAt(left.row());
    const FolderFile& b = m_files->fileAt(right.row());
    switch (left.column()) {
    case FolderFilesModel::SizeColumn:
        return a.size < b.size;
    case FolderFilesModel::DateColumn:
        return a.modifiedMs < b.modifiedMs;
    // Left to the base class, which compares text without regard to case, as set in the
    // constructor.
    case FolderFilesModel::TypeColumn:
        return QSortFilterProxyModel::lessThan(left, right);
    default: {
        // The folder tree's order: "Photo 9" before "photo 10", ties by code point.
        const int order = m_files->sortKey(left.row()).compare(m_files->sortKey(right.row()));
        return order != 0 ? order < 0 : a.name < b.name;
    }
    }
}

QString FileListModel::pathOf(const QModelIndex& index) const {
    return index.isValid() ? m_files->pathAt(mapToSource(index).row()) : QString();
}

qint64 FileListModel::sizeOf(const QModelIndex& index) const {
    return index.isValid() ? m_files->fileAt(mapToSource(index).row()).size : 0;
}

// Invalid when the file is in another folder, not listed or filtered out. Folders are compared as
// cleaned text without resolving links: "/a/b/../c/x.jpg" is looked up when m_folder is "/a/c".
QModelIndex FileListModel::indexOfPath(const QString& path) const {
    if (m_folder.isEmpty() || path.isEmpty())
        return {};
    const QFileInfo file(path);
    if (QDir::cleanPath(file.path()) != QDir::cleanPath(m_folder))
        return {};
    const int row = m_files->rowOf(file.fileName());
    return row < 0 ? QModelIndex() : mapFromSource(m_files->index(row, 0));
}

QVariant FileListModel::data(const QModelIndex& index, int role) const {
    if (role == Qt::ToolTipRole) {
        // Only the name column has a hint.
        if (index.column() != 0)
            return QVariant();
        const QFileInfo info(pathOf(index));
        QDateTime created = info.birthTime();
        // Not every file system records a birth time, so the last metadata change stands in for
        // it.
        if (!created.isValid())
            created = info.metadataChangeTime();
        const QLocale locale;
        const QString when = locale.toString(created.date(), QLocale::ShortFormat) + QLatin1Char(' ') +
                             locale.toString(created.time(), QLocale::LongFormat);
        return FileHintText(info.fileName(), sizeOf(index), when);
    }
    return QSortFilterProxyModel::data(index, role);
}

Qt::ItemFlags FileListModel::flags(const QModelIndex& index) const {
    Qt::ItemFlags flags = QSortFilterProxyModel::flags(index);
    // Without a rename callback the names stay as the source model flags them.
    if (m_rename && index.isValid() && index.column() == 0)
        flags |= Qt::ItemIsEditable;
    return flags;
}

// An edit of the name column goes to m_rename as the full path and the new name, and its answer
// tells the view whether the edit was taken. Other roles and columns, or a missing callback, go to
// the base class.
bool FileListModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role != Qt::EditRole || index.column() != 0 || !m_rename)
        return QSortFilterProxyModel::setData(index, value, role);
    const QString path = pathOf(index);
    const QString newName = value.toString();
    // The same name is no change.
    if (path.isEmpty() || newName == index.data(Qt::DisplayRole).toString())
        return false;
    return m_rename(path, newName);
}

} // namespace vistrel
