#include "browser/ui/file_list_model.h"

#include "browser/core/status_texts.h"

#include <QCollator>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QLocale>

namespace vistrel {

QString FileHintText(const QString& name, qint64 size, const QString& created) {
    return name + QLatin1Char('\n') + FormatSizeText(size) + QLatin1Char('\n') + created;
}

FileListModel::FileListModel(const MediaKindRows& table, QObject* parent)
    : QSortFilterProxyModel(parent), m_table(table), m_fileSystem(new QFileSystemModel(this)) {
    m_fileSystem->setObjectName(QStringLiteral("FileListFileSystem"));
    m_fileSystem->setFilter(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    m_fileSystem->setReadOnly(false);
    // Icons come from the file's type alone: no file is opened to draw the list.
    m_fileSystem->setOption(QFileSystemModel::DontUseCustomDirectoryIcons);
    setSourceModel(m_fileSystem);
    setDynamicSortFilter(true);
    setSortCaseSensitivity(Qt::CaseInsensitive);
    const auto forgetSizes = [this] { m_rowSizesValid = false; };
    connect(this, &QAbstractItemModel::rowsInserted, this, forgetSizes);
    connect(this, &QAbstractItemModel::rowsRemoved, this, forgetSizes);
    connect(this, &QAbstractItemModel::rowsMoved, this, forgetSizes);
    connect(this, &QAbstractItemModel::modelReset, this, forgetSizes);
    connect(this, &QAbstractItemModel::layoutChanged, this, forgetSizes);
    connect(this, &QAbstractItemModel::dataChanged, this, forgetSizes);
    // The file system model's rows come in queued batches before it reports
    // the folder read, so the rows are all in when this arrives.
    connect(m_fileSystem, &QFileSystemModel::directoryLoaded, this, [this](const QString& loaded) {
        m_loadedFolders.insert(loaded);
        if (!m_folder.isEmpty() && m_sourceRoot.isValid() && loaded == m_fileSystem->filePath(m_sourceRoot))
            emit folderLoaded(m_folder);
    });
}

bool FileListModel::isFolderLoaded() const {
    return !m_folder.isEmpty() && m_sourceRoot.isValid() &&
           m_loadedFolders.contains(m_fileSystem->filePath(m_sourceRoot));
}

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
    m_folder = path;
    m_rowSizesValid = false;
    if (path.isEmpty()) {
        // Nothing listed: a folder that cannot hold entries.
        m_fileSystem->setRootPath(QString());
        m_sourceRoot = QPersistentModelIndex();
        invalidateFilter();
        return QModelIndex();
    }
    const QModelIndex sourceRoot = m_fileSystem->setRootPath(path);
    m_sourceRoot = sourceRoot;
    invalidateFilter();
    return mapFromSource(sourceRoot);
}

QModelIndex FileListModel::rootIndex() const {
    if (m_folder.isEmpty())
        return {};
    return mapFromSource(m_fileSystem->index(m_folder));
}

void FileListModel::setFileKindFilter(qint32 filter) {
    m_filter = filter;
}

void FileListModel::refilter() {
    m_rowSizesValid = false;
    invalidateFilter();
}

bool FileListModel::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const {
    const QModelIndex index = m_fileSystem->index(sourceRow, 0, sourceParent);
    // Rows above the listed folder are the way to it, not entries of it.
    if (m_folder.isEmpty() || sourceParent != m_sourceRoot)
        return !m_folder.isEmpty() && m_folder.startsWith(m_fileSystem->filePath(index));
    // Only regular files, links followed: opening a FIFO or a device named
    // like a picture would wait for ever or never reach an end.
    if (!m_fileSystem->fileInfo(index).isFile())
        return false;
    return FileListAdmits(false, MediaKindOf(m_table, m_fileSystem->fileName(index)), m_filter);
}

bool FileListModel::lessThan(const QModelIndex& left, const QModelIndex& right) const {
    switch (left.column()) {
    case 1:
        return m_fileSystem->size(left) < m_fileSystem->size(right);
    case 3:
        return m_fileSystem->lastModified(left) < m_fileSystem->lastModified(right);
    default: {
        static thread_local QCollator collator = [] {
            QCollator c;
            c.setNumericMode(true);
            c.setCaseSensitivity(Qt::CaseInsensitive);
            return c;
        }();
        const QString a = m_fileSystem->data(left, Qt::DisplayRole).toString();
        const QString b = m_fileSystem->data(right, Qt::DisplayRole).toString();
        return collator.compare(a, b) < 0;
    }
    }
}

QString FileListModel::pathOf(const QModelIndex& index) const {
    return index.isValid() ? m_fileSystem->filePath(mapToSource(index.siblingAtColumn(0))) : QString();
}

qint64 FileListModel::sizeOf(const QModelIndex& index) const {
    return index.isValid() ? m_fileSystem->size(mapToSource(index.siblingAtColumn(0))) : 0;
}

QModelIndex FileListModel::indexOfPath(const QString& path) const {
    if (m_folder.isEmpty() || path.isEmpty())
        return {};
    if (!m_sourceRoot.isValid())
        return {};
    // QFileSystemModel::index(path) would add the row at once and signal it
    // into a caller that may still be walking the rows.
    const QFileInfo file(path);
    if (QDir::cleanPath(file.path()) != QDir::cleanPath(m_fileSystem->filePath(m_sourceRoot)))
        return {};
    const QString name = file.fileName();
    const int rows = m_fileSystem->rowCount(m_sourceRoot);
    for (int row = 0; row < rows; ++row) {
        const QModelIndex source = m_fileSystem->index(row, 0, m_sourceRoot);
        if (m_fileSystem->fileName(source) == name)
            return mapFromSource(source);
    }
    return {};
}

QVariant FileListModel::data(const QModelIndex& index, int role) const {
    if (role == Qt::ToolTipRole) {
        // Only the name column has a hint.
        if (index.column() != 0)
            return QVariant();
        const QModelIndex source = mapToSource(index);
        const QFileInfo info = m_fileSystem->fileInfo(source);
        QDateTime created = info.birthTime();
        if (!created.isValid())
            created = info.metadataChangeTime();
        const QLocale locale;
        const QString when = locale.toString(created.date(), QLocale::ShortFormat) + QLatin1Char(' ') +
                             locale.toString(created.time(), QLocale::LongFormat);
        return FileHintText(info.fileName(), m_fileSystem->size(source), when);
    }
    return QSortFilterProxyModel::data(index, role);
}

Qt::ItemFlags FileListModel::flags(const QModelIndex& index) const {
    Qt::ItemFlags flags = QSortFilterProxyModel::flags(index);
    if (m_rename && index.isValid() && index.column() == 0)
        flags |= Qt::ItemIsEditable;
    return flags;
}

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
