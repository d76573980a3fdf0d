/*
 * Reads a folder on a detached thread and turns the outcome into row changes on the model's own
 * thread. setFolder empties the table and calls startListing; the thread posts its results through
 * Shared to listed, which drops outdated ones and hands the rest to apply. Watching starts after a
 * complete read, and changes then reach relist through a short timer. For the current folder one
 * listing runs at a time, and a request made meanwhile waits in m_relistWanted. m_rowOfName
 * mirrors the positions in m_rows, so reindex must follow whatever moves rows.
 */
#include "browser/ui/folder_files_model.h"

#include "browser/core/folder_name_order.h"
#include "browser/core/running_listings.h"

#include <QAbstractFileIconProvider>
#include <QCollator>
#include <QDateTime>
#include <QFile>
#include <QFileSystemWatcher>
#include <QLocale>
#include <QMetaObject>
#include <QMimeDatabase>

#include <algorithm>
#include <functional>
#include <mutex>
#include <thread>

#include <sys/stat.h>

namespace vistrel {

// What a listing thread reaches the model through. A listing of a dead
// network mount may never end, so the model never waits for one: the thread
// owns what it uses and its outcome goes nowhere once the model is gone.
struct FolderFilesModel::Shared {
    // Held by post while it queues a call and by the model's destructor while it clears the
    // pointer, so the model can't go away in the middle of queuing.
    std::mutex mutex;
    FolderFilesModel* model = nullptr;

    // The call runs later on the model's thread. If the model is destroyed before then, Qt
    // discards the events still queued for it, so the plain pointer in the lambda is not used
    // after its end.
    void post(std::function<void(FolderFilesModel&)> call) {
        const std::lock_guard lock(mutex);
        if (model)
            QMetaObject::invokeMethod(
                model, [target = model, call = std::move(call)] { call(*target); }, Qt::QueuedConnection);
    }
};

namespace {

// The folder's modification time in nanoseconds: it changes whenever an entry
// comes, goes or is renamed. -1 when it cannot be read.
qint64 FolderTime(const QString& folder) {
    struct stat info {};
    if (stat(QFile::encodeName(folder).constData(), &info) != 0)
        return -1;
    // Widened before multiplying so the product is made in 64 bits: 12 s and 5 ns give
    // 12'000'000'005.
    return qint64(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec;
}

// The text after the last dot in lower case: "a.tar.GZ" gives "gz", ".profile" gives "profile",
// and both "README" and "name." give an empty string.
QString SuffixOf(const QString& name) {
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : name.mid(dot + 1).toLower();
}

} // namespace

FolderFilesModel::FolderFilesModel(QObject* parent)
    : QAbstractTableModel(parent), m_shared(std::make_shared<Shared>()), m_watcher(new QFileSystemWatcher(this)) {
    m_shared->model = this;
    m_relistTimer.setSingleShot(true);
    // Starting a running timer restarts it, so the wait counts from the latest change: changes at
    // 0, 10 and 20 ms lead to one reading at about 50 ms.
    m_relistTimer.setInterval(30);
    connect(&m_relistTimer, &QTimer::timeout, this, &FolderFilesModel::relist);
    connect(m_watcher, &QFileSystemWatcher::directoryChanged, this, [this] { m_relistTimer.start(); });
}

// Doesn't wait for listing threads. They hold Shared by shared_ptr, so it outlives the model for
// as long as one of them still runs.
FolderFilesModel::~FolderFilesModel() {
    const std::lock_guard lock(m_shared->mutex);
    m_shared->model = nullptr;
}

void FolderFilesModel::setFolder(const QString& path) {
    // Outdates whatever an earlier thread still posts. That is why m_listing can be cleared below
    // although such a thread may be running.
    ++m_generation;
    m_folder = path;
    m_loaded = false;
    m_listing = false;
    m_relistWanted = false;
    m_checkFolderTime = false;
    m_relistTimer.stop();
    // removePaths prints a warning when given an empty list.
    if (!m_watcher->directories().isEmpty())
        m_watcher->removePaths(m_watcher->directories());
    beginResetModel();
    m_rows.clear();
    m_rowOfName.clear();
    endResetModel();
    // With no folder nothing is read: isLoaded stays false and folderLoaded is not sent.
    if (path.isEmpty())
        return;
    startListing(true);
}

// Watching a folder of many files costs the kernel a millisecond or two, and
// slows the listing it runs beside: the watch starts once the folder is read,
// the first rows painted. A change before it shows in the folder's time,
// taken before reading.
void FolderFilesModel::watch() {
    // Called after each complete listing, but once the folder is watched the later calls end here.
    if (!m_watcher->directories().isEmpty() || m_folder.isEmpty())
        return;
    // The watch comes before the time is taken: a change between the two is signalled by the
    // watcher. The other way round it could be missed by both.
    m_watcher->addPath(m_folder);
    m_watchedFolderTime = FolderTime(m_folder);
    m_checkFolderTime = true;
}

void FolderFilesModel::relist() {
    if (m_folder.isEmpty())
        return;
    // However many requests come during a listing, listed starts a single new one for them.
    if (m_listing) {
        m_relistWanted = true;
        return;
    }
    startListing(false);
}

void FolderFilesModel::startListing(bool firstRowsAhead) {
    m_listing = true;
    // Made here, where the locale is read safely; the thread is its only user.
    QCollator names = NameCollator();
    // Counted in before the thread exists, so one that has not begun to run is already in the
    // count.
    listingStarted();
    // Captures copies and no `this`; the model is reached only through Shared.
    std::thread([shared = m_shared, generation = m_generation, folder = m_folder, firstRowsAhead,
                 names = std::move(names)]() mutable {
        // Counted out last, once the collator below is gone too.
        const ListingEndsHere ended;
        // Locals are destroyed in reverse order, so this one goes before `ended`. Left in the
        // capture, the collator would outlive it.
        const QCollator collator = std::move(names);
        // Taken before reading, so a change made during the read leaves a different time for
        // listed to find.
        const qint64 folderTime = FolderTime(folder);
        // The sort keys are computed here on the worker thread, so sorting by name on the model's
        // thread has them ready.
        const auto keyed = [&collator](const std::vector<FolderFile>& files) {
            std::vector<Row> rows;
            rows.reserve(files.size());
            for (const FolderFile& file : files)
                rows.push_back(Row{file, collator.sortKey(file.name)});
            return rows;
        };
        const auto firstRows = [&](const std::vector<FolderFile>& first) {
            shared->post([generation, rows = keyed(first), folderTime](FolderFilesModel& model) mutable {
                model.listed(generation, std::move(rows), false, folderTime);
            });
        };
        const std::optional<std::vector<FolderFile>> files =
            ListFolderFiles(folder, firstRowsAhead ? FirstRowCount : 0, firstRows);
        // A failed listing is posted as a complete one without rows, so the model still leaves its
        // listing state and reports the folder as loaded.
        shared->post([generation, rows = files ? keyed(*files) : std::vector<Row>(), folderTime](
                         FolderFilesModel& model) mutable { model.listed(generation, std::move(rows), true, folderTime); });
    }).detach();
}

void FolderFilesModel::listed(quint64 generation, std::vector<Row> rows, bool complete, qint64 folderTime) {
    // If folder A was set as generation 1 and B as 2, rows of A that arrive late carry 1 and are
    // dropped.
    if (generation != m_generation)
        return;
    if (!complete) {
        // The early rows are only a part of the folder, so they may fill an empty table but must
        // not be compared with a filled one: the rest would look removed.
        if (m_rows.empty())
            apply(std::move(rows));
        return;
    }
    m_listing = false;
    apply(std::move(rows));
    watch();
    // Changed between the start of the read and the watch: read again.
    if (m_checkFolderTime) {
        // Compared only once per watch; later changes come from the watcher. Two unreadable times
        // are both -1 and cause no further reading.
        m_checkFolderTime = false;
        if (folderTime != m_watchedFolderTime)
            m_relistWanted = true;
    }
    if (!m_loaded) {
        m_loaded = true;
        emit folderLoaded(m_folder);
    }
    if (m_relistWanted) {
        m_relistWanted = false;
        startListing(false);
    }
}

// Rows keep their place (and a view its selection) unless their file went.
void FolderFilesModel::apply(std::vector<Row> rows) {
    if (m_rows.empty()) {
        if (rows.empty())
            return;
        beginInsertRows({}, 0, int(rows.size()) - 1);
        // The rows and their index must be in place before endInsertRows, since views and proxies
        // read the model on that signal.
        m_rows = std::move(rows);
        reindex();
        endInsertRows();
        return;
    }
    std::vector<FolderFile> before, after;
    before.reserve(m_rows.size());
    after.reserve(rows.size());
    for (const Row& row : m_rows)
        before.push_back(row.file);
    for (const Row& row : rows)
        after.push_back(row.file);
    const FolderFilesChange change = CompareFolderFiles(before, after);
    if (change.isEmpty())
        return;

    std::vector<int> gone;
    for (const QString& name : change.removed)
        gone.push_back(rowOf(name));
    // From the highest row down, so each removal leaves the row numbers still to be handled valid.
    std::sort(gone.begin(), gone.end(), std::greater<>());
    for (std::size_t i = 0; i < gone.size();) {
        // One signal per run of neighbouring rows.
        std::size_t j = i;
        // Stretches j over a descending run: for 9, 5, 4, 3 the first pass removes row 9 alone,
        // the second rows 3 to 5 together.
        while (j + 1 < gone.size() && gone[j + 1] == gone[j] - 1)
            ++j;
        beginRemoveRows({}, gone[j], gone[i]);
        m_rows.erase(m_rows.begin() + gone[j], m_rows.begin() + gone[i] + 1);
        endRemoveRows();
        i = j + 1;
    }
    // The removals shifted the later rows, and the rowOf calls below need the new positions.
    reindex();

    for (const FolderFile& file : change.changed) {
        const int row = rowOf(file.name);
        // The sort key stays: the row was found by its name, so the name is the same.
        m_rows[std::size_t(row)].file = file;
        emit dataChanged(index(row, 0), index(row, ColumnCount - 1));
    }

    if (!change.added.empty()) {
        // The change holds only the files, while a row also needs its sort key, so new rows are
        // looked up by name in the fresh listing. The pointers hold because `rows` is not altered
        // meanwhile.
        QHash<QString, const Row*> fresh;
        for (const Row& row : rows)
            fresh.insert(row.file.name, &row);
        const int first = int(m_rows.size());
        // New rows go to the end, whatever their place in the listing: 10 rows and 3 new ones
        // insert rows 10 to 12.
        beginInsertRows({}, first, first + int(change.added.size()) - 1);
        for (const FolderFile& file : change.added)
            m_rows.push_back(*fresh.value(file.name));
        reindex();
        endInsertRows();
    }
}

void FolderFilesModel::reindex() {
    m_rowOfName.clear();
    m_rowOfName.reserve(qsizetype(m_rows.size()));
    for (int row = 0; row < int(m_rows.size()); ++row)
        m_rowOfName.insert(m_rows[std::size_t(row)].file.name, row);
}

// The row must exist, as fileAt checks no range. A folder that ends in a slash gets no second one:
// "/" and "a" give "/a".
QString FolderFilesModel::pathAt(int row) const {
    const QString& name = fileAt(row).name;
    if (m_folder.endsWith(QLatin1Char('/')))
        return m_folder + name;
    return m_folder + QLatin1Char('/') + name;
}

int FolderFilesModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_rows.size());
}

int FolderFilesModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

// Looked up once per suffix: the first name seen with a suffix settles the text for the later
// ones.
QString FolderFilesModel::typeOf(const QString& name) const {
    const QString suffix = SuffixOf(name);
    auto it = m_typeOfSuffix.find(suffix);
    if (it == m_typeOfSuffix.end()) {
        // By the name alone: no file is opened to draw the list.
        const QMimeType mime = QMimeDatabase().mimeTypeForFile(name, QMimeDatabase::MatchExtension);
        it = m_typeOfSuffix.insert(suffix, mime.comment());
    }
    return *it;
}

// Cached per suffix like typeOf. Tries the theme's icon for the type, then its generic one, then
// the platform's plain file icon.
QIcon FolderFilesModel::iconOf(const QString& name) const {
    const QString suffix = SuffixOf(name);
    auto it = m_iconOfSuffix.find(suffix);
    if (it == m_iconOfSuffix.end()) {
        const QMimeType mime = QMimeDatabase().mimeTypeForFile(name, QMimeDatabase::MatchExtension);
        QIcon icon = QIcon::fromTheme(mime.iconName(), QIcon::fromTheme(mime.genericIconName()));
        if (icon.isNull())
            icon = QAbstractFileIconProvider().icon(QAbstractFileIconProvider::File);
        it = m_iconOfSuffix.insert(suffix, icon);
    }
    return *it;
}

QVariant FolderFilesModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= int(m_rows.size()))
        return {};
    const FolderFile& file = fileAt(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        switch (index.column()) {
        case NameColumn:
            return file.name;
        case SizeColumn:
            return m_locale.formattedDataSize(file.size);
        case TypeColumn:
            return typeOf(file.name);
        case DateColumn:
            return m_locale.toString(QDateTime::fromMSecsSinceEpoch(file.modifiedMs), QLocale::ShortFormat);
        }
        return {};
    case Qt::DecorationRole:
        return index.column() == NameColumn ? QVariant(iconOf(file.name)) : QVariant();
    case Qt::TextAlignmentRole:
        return index.column() == SizeColumn ? QVariant(Qt::AlignTrailing | Qt::AlignVCenter) : QVariant();
    }
    return {};
}

Qt::ItemFlags FolderFilesModel::flags(const QModelIndex& index) const {
    // Rows are dragged as files (the view makes the data).
    return index.isValid() ? QAbstractTableModel::flags(index) | Qt::ItemIsDragEnabled : Qt::ItemFlags();
}

QVariant FolderFilesModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    switch (section) {
    case NameColumn:
        return QStringLiteral("Name");
    case SizeColumn:
        return QStringLiteral("Size");
    case TypeColumn:
        return QStringLiteral("Type");
    case DateColumn:
        return QStringLiteral("Date Modified");
    }
    return {};
}

} // namespace vistrel
