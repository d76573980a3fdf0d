#pragma once

#include "annotations/core/annotation_model.h"

#include <QAbstractTableModel>

#include <array>

namespace vistrel {

// Item models of the three annotation lists. Each shows row i from entry i
// and changes the lists only through AnnotationModel, signalling the rows it
// inserts, removes or moves so that a view's selection can follow them.
// After a count is changed by other means, resetRows() brings the view back in step.
// showRows() gives a list its design rows, shown empty past the count until the next reset.

class HotShotListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit HotShotListModel(AnnotationModel& annotations, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // Hot shots are not editable in place, but a new text still renames.
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

    bool renameRow(int row, const QString& text);
    bool markRow(int row, HotShotMark mark);
    // The hot shot at row moves one place; the rest keep their rows.
    bool moveUp(int row);
    bool moveDown(int row);
    bool deleteRow(int row);
    void resetRows();
    void showRows(int rows);

private:
    AnnotationModel& annotations_;
    int rows_ = 0;
};

inline constexpr std::array<const char*, 5> HotSpotColumnCaptions = {"No", "From", "To", "P.From", "P.To"};
inline constexpr std::array<int, 5> HotSpotColumnWidths = {25, 42, 42, 42, 10};
inline constexpr int HotSpotHeaderHeight = 16;

class HotSpotListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit HotSpotListModel(AnnotationModel& annotations, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    void clearAll();
    void resetRows();
    void showRows(int rows);

private:
    AnnotationModel& annotations_;
    int rows_ = 0;
};

class MovieCaptionListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit MovieCaptionListModel(AnnotationModel& annotations, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

    bool addCaption();
    bool renameRow(int row, const QString& text);
    void clearAll();
    void resetRows();
    void showRows(int rows);

private:
    AnnotationModel& annotations_;
    int rows_ = 0;
};

} // namespace vistrel
