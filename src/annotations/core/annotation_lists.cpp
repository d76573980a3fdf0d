#include "annotations/core/annotation_lists.h"

#include <QSize>

namespace vistrel {

namespace {

bool inRows(int row, int rows) {
    return row >= 0 && row < rows;
}

// Views ask about the root index too; that is no fault and earns no warning.
bool isCell(const QAbstractItemModel& model, const QModelIndex& index) {
    using Check = QAbstractItemModel::CheckIndexOption;
    return index.isValid() && model.checkIndex(index, Check::IndexIsValid | Check::ParentIsInvalid);
}

} // namespace

// A view must see the row count it was last told about until the next signal,
// so each model keeps its own copy (rows_) of the count it announced.
HotShotListModel::HotShotListModel(AnnotationModel& annotations, QObject* parent)
    : QAbstractTableModel(parent), annotations_(annotations), rows_(annotations.HotShotRows()) {}

int HotShotListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : rows_;
}

int HotShotListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : 1;
}

QVariant HotShotListModel::data(const QModelIndex& index, int role) const {
    if (!isCell(*this, index) || (role != Qt::DisplayRole && role != Qt::EditRole))
        return {};
    return annotations_.HotShotText(index.row());
}

Qt::ItemFlags HotShotListModel::flags(const QModelIndex& index) const {
    if (!isCell(*this, index))
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

bool HotShotListModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!isCell(*this, index) || role != Qt::EditRole)
        return false;
    return renameRow(index.row(), value.toString());
}

bool HotShotListModel::renameRow(int row, const QString& text) {
    if (!inRows(row, rows_) || !annotations_.RenameHotShot(row, text))
        return false;
    const QModelIndex cell = index(row, 0);
    emit dataChanged(cell, cell, {Qt::DisplayRole, Qt::EditRole});
    return true;
}

bool HotShotListModel::markRow(int row, HotShotMark mark) {
    // The list does not show marks: nothing to signal.
    return inRows(row, rows_) && annotations_.MarkHotShot(row, mark);
}

bool HotShotListModel::moveUp(int row) {
    if (!inRows(row, rows_) || row < 1 || row >= annotations_.HotShotRows())
        return false;
    beginMoveRows(QModelIndex(), row, row, QModelIndex(), row - 1);
    annotations_.SwapHotShots(row - 1, row);
    endMoveRows();
    return true;
}

bool HotShotListModel::moveDown(int row) {
    // row + 1 < rows, not row < rows - 1: no unsigned wrap can let an empty list through.
    if (!inRows(row, rows_) || !inRows(row + 1, rows_) || row + 1 >= annotations_.HotShotRows())
        return false;
    beginMoveRows(QModelIndex(), row, row, QModelIndex(), row + 2);
    annotations_.SwapHotShots(row, row + 1);
    endMoveRows();
    return true;
}

bool HotShotListModel::deleteRow(int row) {
    if (!inRows(row, rows_) || row >= annotations_.HotShotRows())
        return false;
    if (annotations_.HotShotRows() != rows_) {
        // The count was changed behind the view's back: start afresh.
        annotations_.DeleteHotShot(row);
        resetRows();
        return true;
    }
    beginRemoveRows(QModelIndex(), row, row);
    annotations_.DeleteHotShot(row);
    rows_ = annotations_.HotShotRows();
    endRemoveRows();
    return true;
}

void HotShotListModel::resetRows() {
    beginResetModel();
    rows_ = annotations_.HotShotRows();
    endResetModel();
}

void HotShotListModel::showRows(int rows) {
    beginResetModel();
    rows_ = qMax(0, rows);
    endResetModel();
}

HotSpotListModel::HotSpotListModel(AnnotationModel& annotations, QObject* parent)
    : QAbstractTableModel(parent), annotations_(annotations), rows_(annotations.HotSpotRows()) {}

int HotSpotListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : rows_;
}

int HotSpotListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(HotSpotColumnCaptions.size());
}

QVariant HotSpotListModel::data(const QModelIndex& index, int role) const {
    if (!isCell(*this, index))
        return {};
    if (role == Qt::DisplayRole)
        return annotations_.HotSpotCellText(index.row(), index.column());
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(Qt::Alignment(Qt::AlignRight | Qt::AlignVCenter));
    return {};
}

QVariant HotSpotListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= int(HotSpotColumnCaptions.size()))
        return QAbstractTableModel::headerData(section, orientation, role);
    switch (role) {
    case Qt::DisplayRole:
        return QString::fromLatin1(HotSpotColumnCaptions[std::size_t(section)]);
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(Qt::Alignment(Qt::AlignRight | Qt::AlignVCenter));
    case Qt::SizeHintRole:
        return QSize(HotSpotColumnWidths[std::size_t(section)], HotSpotHeaderHeight);
    default:
        return {};
    }
}

Qt::ItemFlags HotSpotListModel::flags(const QModelIndex& index) const {
    if (!isCell(*this, index))
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

void HotSpotListModel::clearAll() {
    beginResetModel();
    annotations_.ClearHotSpots();
    rows_ = annotations_.HotSpotRows();
    endResetModel();
}

void HotSpotListModel::resetRows() {
    beginResetModel();
    rows_ = annotations_.HotSpotRows();
    endResetModel();
}

void HotSpotListModel::showRows(int rows) {
    beginResetModel();
    rows_ = qMax(0, rows);
    endResetModel();
}

MovieCaptionListModel::MovieCaptionListModel(AnnotationModel& annotations, QObject* parent)
    : QAbstractTableModel(parent), annotations_(annotations), rows_(annotations.MovieCaptionRows()) {}

int MovieCaptionListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : rows_;
}

int MovieCaptionListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : 1;
}

QVariant MovieCaptionListModel::data(const QModelIndex& index, int role) const {
    if (!isCell(*this, index) || (role != Qt::DisplayRole && role != Qt::EditRole))
        return {};
    return annotations_.MovieCaptionText(index.row());
}

Qt::ItemFlags MovieCaptionListModel::flags(const QModelIndex& index) const {
    if (!isCell(*this, index))
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemNeverHasChildren;
}

bool MovieCaptionListModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!isCell(*this, index) || role != Qt::EditRole)
        return false;
    return renameRow(index.row(), value.toString());
}

bool MovieCaptionListModel::addCaption() {
    if (annotations_.MovieCaptionRows() != rows_)
        resetRows();
    const int row = rows_;
    if (annotations_.fields().MovieCaptionCount >= MovieCaptionAddLimit)
        return false;
    beginInsertRows(QModelIndex(), row, row);
    annotations_.AddMovieCaption();
    rows_ = annotations_.MovieCaptionRows();
    endInsertRows();
    return true;
}

bool MovieCaptionListModel::renameRow(int row, const QString& text) {
    if (!inRows(row, rows_) || !annotations_.RenameMovieCaption(row, text))
        return false;
    const QModelIndex cell = index(row, 0);
    emit dataChanged(cell, cell, {Qt::DisplayRole, Qt::EditRole});
    return true;
}

void MovieCaptionListModel::clearAll() {
    beginResetModel();
    annotations_.ClearMovieCaptions();
    rows_ = annotations_.MovieCaptionRows();
    endResetModel();
}

void MovieCaptionListModel::resetRows() {
    beginResetModel();
    rows_ = annotations_.MovieCaptionRows();
    endResetModel();
}

void MovieCaptionListModel::showRows(int rows) {
    beginResetModel();
    rows_ = qMax(0, rows);
    endResetModel();
}

} // namespace vistrel
