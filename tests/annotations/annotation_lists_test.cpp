/*
 * Drives the three Qt list models over an annotation model and checks that each change reaches a
 * view through the right signal, with the right row numbers, and that refused changes stay silent.
 * The annotation model works on counts, a position and a modified flag held in a separate fields
 * object, so tests can alter a count behind a list's back and see how the list catches up.
 * Fixtures build in a fixed order: records first, then the list, then a model tester that aborts
 * the run on an inconsistent signal. They tear down in reverse.
 */
#include "annotation_test_support.h"
#include "annotations/core/annotation_lists.h"

#include <QAbstractItemModelTester>
#include <QItemSelectionModel>
#include <QSignalSpy>
#include <QSize>

#include <optional>

#include <gtest/gtest.h>

namespace vistrel {
namespace {

using Tester = QAbstractItemModelTester;

class HotShotListModelTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The five records exist before the list is built, so it starts at five rows without a
        // signal. Filling them later would change the rows unannounced.
        fillHotShots(annotations, window, 5);
        list.emplace(annotations);
        tester.emplace(&*list, Tester::FailureReportingMode::Fatal);
        selection.emplace(&*list);
    }
    void TearDown() override {
        // The selection and the tester both watch the list through a plain pointer, so they go
        // first. The list itself is destroyed later with the fixture.
        selection.reset();
        tester.reset();
    }
    QString text(int row) const { return list->data(list->index(row, 0)).toString(); }
    void select(int row) {
        selection->setCurrentIndex(list->index(row, 0),
                                   QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }

    // Declaration order matters: the annotation model is bound to these fields, and the list
    // refers to the annotation model, so each must outlive the one declared after it.
    AnnotationWindowFields window;
    AnnotationModel annotations{window.bind()};
    std::optional<HotShotListModel> list;
    std::optional<Tester> tester;
    std::optional<QItemSelectionModel> selection;
};

TEST_F(HotShotListModelTest, ShowsOneRowPerValidHotShot) {
    EXPECT_EQ(list->rowCount(), 5);
    EXPECT_EQ(list->columnCount(), 1);
    EXPECT_EQ(text(0), QStringLiteral("shot 0"));
    EXPECT_EQ(text(4), QStringLiteral("shot 4"));
    EXPECT_FALSE(list->flags(list->index(0, 0)).testFlag(Qt::ItemIsEditable));
}

// The selection is made before the move, because what is tested is that the selection model's
// persistent indexes travel with the record from row 3 to row 2.
TEST_F(HotShotListModelTest, MoveUpSignalsTheMoveAndTheSelectionFollows) {
    select(3);
    QSignalSpy moved(&*list, &QAbstractItemModel::rowsMoved);
    ASSERT_TRUE(list->moveUp(3));
    ASSERT_EQ(moved.count(), 1);
    // rowsMoved carries parent, first, last, destination parent and destination row, so argument 1
    // is the source row and argument 4 the destination.
    EXPECT_EQ(moved.at(0).at(1).toInt(), 3);
    EXPECT_EQ(moved.at(0).at(4).toInt(), 2);
    EXPECT_EQ(text(2), QStringLiteral("shot 3"));
    EXPECT_EQ(text(3), QStringLiteral("shot 2"));
    EXPECT_EQ(selection->currentIndex().row(), 2);
    EXPECT_TRUE(selection->isRowSelected(2));
    EXPECT_FALSE(selection->isRowSelected(3));
    EXPECT_TRUE(window.AnnotationsModified);
}

TEST_F(HotShotListModelTest, MoveDownSignalsTheMoveAndTheSelectionFollows) {
    select(1);
    QSignalSpy moved(&*list, &QAbstractItemModel::rowsMoved);
    ASSERT_TRUE(list->moveDown(1));
    ASSERT_EQ(moved.count(), 1);
    EXPECT_EQ(moved.at(0).at(1).toInt(), 1);
    // Qt names the row before which the moved row is inserted, counted before the move. Row 1 that
    // is to land on row 2 therefore reports destination 3, not 2.
    EXPECT_EQ(moved.at(0).at(4).toInt(), 3);
    EXPECT_EQ(text(1), QStringLiteral("shot 2"));
    EXPECT_EQ(text(2), QStringLiteral("shot 1"));
    EXPECT_EQ(selection->currentIndex().row(), 2);
}

struct MoveCase {
    const char* name;
    qint32 count;
    int row;
    bool up;
};

// Builds its own objects in the test body, since each case needs a different count, and a negative
// or oversized one too.
class HotShotNoMoveTest : public ::testing::TestWithParam<MoveCase> {};

TEST_P(HotShotNoMoveTest, NothingMovesAndNothingIsSignalled) {
    AnnotationWindowFields window;
    AnnotationModel annotations{window.bind()};
    fillHotShots(annotations, window, GetParam().count);
    HotShotListModel list(annotations);
    const auto before = annotations.HotShots;
    // Watches the signal sent before a move: a list that announced the move and then found it
    // impossible would already have disturbed its views.
    QSignalSpy moving(&list, &QAbstractItemModel::rowsAboutToBeMoved);
    EXPECT_FALSE(GetParam().up ? list.moveUp(GetParam().row) : list.moveDown(GetParam().row));
    EXPECT_EQ(moving.count(), 0);
    EXPECT_EQ(annotations.HotShots, before);
    EXPECT_FALSE(window.AnnotationsModified);
}

// A move needs both the row and its neighbour to be valid. UpPastTheRows has a valid neighbour,
// row 4, but no row 5. With a count of 300 the rows still stop at 256, so row 255 is the last and
// cannot go down.
INSTANTIATE_TEST_SUITE_P(
    Rows, HotShotNoMoveTest,
    ::testing::Values(MoveCase{"UpFirst", 5, 0, true}, MoveCase{"DownLast", 5, 4, false},
                      MoveCase{"DownOnlyOne", 1, 0, false}, MoveCase{"DownEmpty", 0, 0, false},
                      MoveCase{"DownNegativeCount", -1, 0, false}, MoveCase{"UpEmpty", 0, 1, true},
                      MoveCase{"UpPastTheRows", 5, 5, true}, MoveCase{"DownNoRow", 5, -1, false},
                      MoveCase{"UpNoRow", 5, -1, true}, MoveCase{"DownLastOfAFullList", 256, 255, false},
                      MoveCase{"DownLastOfACountAboveCapacity", 300, 255, false}),
    CaseName());

TEST_F(HotShotListModelTest, DeleteSignalsTheRemovedRow) {
    QSignalSpy removed(&*list, &QAbstractItemModel::rowsRemoved);
    ASSERT_TRUE(list->deleteRow(0));
    ASSERT_EQ(removed.count(), 1);
    // rowsRemoved carries parent, first and last; a single deleted row has first equal to last.
    EXPECT_EQ(removed.at(0).at(1).toInt(), 0);
    EXPECT_EQ(removed.at(0).at(2).toInt(), 0);
    EXPECT_EQ(list->rowCount(), 4);
    EXPECT_EQ(window.HotShotCount, 4);
    EXPECT_EQ(text(0), QStringLiteral("shot 1"));
    // Four rows remain, numbered 0 to 3, so row 4 is now refused and the signal count stays at
    // one.
    EXPECT_FALSE(list->deleteRow(4));
    EXPECT_EQ(removed.count(), 1);
}

TEST_F(HotShotListModelTest, DeleteAfterTheCountChangedElsewhereResets) {
    // Lowers the count without telling the list, which still presents five rows to its views.
    window.HotShotCount = 3;
    QSignalSpy reset(&*list, &QAbstractItemModel::modelReset);
    EXPECT_FALSE(list->deleteRow(3)) << "row 3 is no longer a hot shot";
    // The deletion takes the count from 3 to 2 while the views know of five rows. A one-row
    // removal signal could not describe that, so a reset is expected instead, once over both
    // calls.
    ASSERT_TRUE(list->deleteRow(0));
    EXPECT_EQ(reset.count(), 1);
    EXPECT_EQ(list->rowCount(), 2);
}

TEST_F(HotShotListModelTest, RenameSignalsTheChangedCell) {
    QSignalSpy changed(&*list, &QAbstractItemModel::dataChanged);
    ASSERT_TRUE(list->setData(list->index(2, 0), QStringLiteral("beach")));
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.at(0).at(0).toModelIndex().row(), 2);
    EXPECT_EQ(text(2), QStringLiteral("beach"));
    // Neither empty text nor a row past the end changes a cell, so the count below stays at the
    // one successful rename.
    EXPECT_FALSE(list->setData(list->index(2, 0), QString()));
    EXPECT_FALSE(list->renameRow(5, QStringLiteral("x")));
    EXPECT_EQ(changed.count(), 1);
}

TEST_F(HotShotListModelTest, MarkChangesTheRecordOnly) {
    // In units of 100 ns this is 1.23 s, which the mark stores as 123 hundredths.
    window.MediaPosition = 12'300'000;
    QSignalSpy changed(&*list, &QAbstractItemModel::dataChanged);
    ASSERT_TRUE(list->markRow(1, HotShotMark::In));
    EXPECT_EQ(annotations.HotShots[1].MarkIn, 123);
    EXPECT_FALSE(list->markRow(5, HotShotMark::In));
    // The list shows only the name, so a new mark alters no visible cell and needs no dataChanged.
    EXPECT_EQ(changed.count(), 0);
}

TEST_F(HotShotListModelTest, ResetRowsFollowsTheCount) {
    window.HotShotCount = 2;
    QSignalSpy reset(&*list, &QAbstractItemModel::modelReset);
    list->resetRows();
    EXPECT_EQ(reset.count(), 1);
    EXPECT_EQ(list->rowCount(), 2);
}

class HotSpotListModelTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The times are 1 s, 75.4 s, 0 and 6000 s, picked to show truncation to whole seconds and
        // minutes beyond 99.
        annotations.HotSpots[0] = HotSpot{10'000'000, 754'000'000, 0, 60'000'000'000, {}};
        // The second record keeps its defaults; it is there to give row 1 a number to show.
        window.HotSpotCount = 2;
        list.emplace(annotations);
        tester.emplace(&*list, Tester::FailureReportingMode::Fatal);
    }
    void TearDown() override { tester.reset(); }

    AnnotationWindowFields window;
    AnnotationModel annotations{window.bind()};
    std::optional<HotSpotListModel> list;
    std::optional<Tester> tester;
};

TEST_F(HotSpotListModelTest, HeaderCaptionsAndWidths) {
    const QStringList captions = {QStringLiteral("No"), QStringLiteral("From"), QStringLiteral("To"),
                                  QStringLiteral("P.From"), QStringLiteral("P.To")};
    const QList<int> widths = {25, 42, 42, 42, 10};
    ASSERT_EQ(list->columnCount(), 5);
    for (int c = 0; c < 5; ++c) {
        EXPECT_EQ(list->headerData(c, Qt::Horizontal).toString(), captions.at(c));
        // The column width travels in the size hint of the header, with a fixed height of 16.
        EXPECT_EQ(list->headerData(c, Qt::Horizontal, Qt::SizeHintRole).toSize(), QSize(widths.at(c), 16));
    }
}

TEST_F(HotSpotListModelTest, CellsAreRightAlignedTimes) {
    EXPECT_EQ(list->data(list->index(0, 0)).toString(), QStringLiteral("0"));
    EXPECT_EQ(list->data(list->index(0, 1)).toString(), QStringLiteral("00:01"));
    EXPECT_EQ(list->data(list->index(0, 2)).toString(), QStringLiteral("01:15"));
    EXPECT_EQ(list->data(list->index(0, 3)).toString(), QStringLiteral("00:00"));
    EXPECT_EQ(list->data(list->index(0, 4)).toString(), QStringLiteral("100:00"));
    EXPECT_EQ(list->data(list->index(1, 0)).toString(), QStringLiteral("1"));
    const auto alignment = list->data(list->index(0, 1), Qt::TextAlignmentRole).value<Qt::Alignment>();
    EXPECT_TRUE(alignment.testFlag(Qt::AlignRight));
    EXPECT_FALSE(list->flags(list->index(0, 0)).testFlag(Qt::ItemIsEditable));
}

// Clearing is reported as a reset rather than as a removal of rows.
TEST_F(HotSpotListModelTest, ClearAllResetsToNoRows) {
    QSignalSpy reset(&*list, &QAbstractItemModel::modelReset);
    list->clearAll();
    EXPECT_EQ(reset.count(), 1);
    EXPECT_EQ(list->rowCount(), 0);
    EXPECT_EQ(window.HotSpotCount, 0);
    EXPECT_TRUE(window.AnnotationsModified);
}

class MovieCaptionListModelTest : public ::testing::Test {
protected:
    void SetUp() override {
        list.emplace(annotations);
        tester.emplace(&*list, Tester::FailureReportingMode::Fatal);
    }
    void TearDown() override { tester.reset(); }
    QString text(int row) const { return list->data(list->index(row, 0)).toString(); }

    AnnotationWindowFields window;
    AnnotationModel annotations{window.bind()};
    std::optional<MovieCaptionListModel> list;
    std::optional<Tester> tester;
};

TEST_F(MovieCaptionListModelTest, AddSignalsTheInsertedRow) {
    QSignalSpy inserted(&*list, &QAbstractItemModel::rowsInserted);
    ASSERT_TRUE(list->addCaption());
    ASSERT_TRUE(list->addCaption());
    ASSERT_EQ(inserted.count(), 2);
    // This is the second signal: the new caption went to row 1, at the end, with first and last
    // equal.
    EXPECT_EQ(inserted.at(1).at(1).toInt(), 1);
    EXPECT_EQ(inserted.at(1).at(2).toInt(), 1);
    EXPECT_EQ(list->rowCount(), 2);
    EXPECT_EQ(text(1), QStringLiteral("CAPTION 1"));
}

TEST_F(MovieCaptionListModelTest, AddToAFullListSignalsNothing) {
    // The count is set directly, so resetRows must follow to bring the list into line before the
    // spy starts. Adding stops at 1000 captions.
    window.MovieCaptionCount = 1000;
    list->resetRows();
    QSignalSpy inserting(&*list, &QAbstractItemModel::rowsAboutToBeInserted);
    EXPECT_FALSE(list->addCaption());
    EXPECT_EQ(inserting.count(), 0);
    EXPECT_EQ(list->rowCount(), 1000);
    EXPECT_FALSE(window.AnnotationsModified);
}

TEST_F(MovieCaptionListModelTest, EditingRenamesAndRefusesEmptyText) {
    list->addCaption();
    EXPECT_TRUE(list->flags(list->index(0, 0)).testFlag(Qt::ItemIsEditable));
    QSignalSpy changed(&*list, &QAbstractItemModel::dataChanged);
    EXPECT_FALSE(list->setData(list->index(0, 0), QString()));
    EXPECT_EQ(text(0), QStringLiteral("CAPTION 0"));
    // 300 characters are accepted but stored as the first 255. The refused empty text before it
    // sent no signal, hence one change in total.
    ASSERT_TRUE(list->setData(list->index(0, 0), QString(300, QLatin1Char('t'))));
    EXPECT_EQ(text(0), QString(255, QLatin1Char('t')));
    EXPECT_EQ(changed.count(), 1);
}

TEST_F(MovieCaptionListModelTest, ClearAllResetsAndNumberingRestarts) {
    list->addCaption();
    list->addCaption();
    QSignalSpy reset(&*list, &QAbstractItemModel::modelReset);
    list->clearAll();
    EXPECT_EQ(reset.count(), 1);
    EXPECT_EQ(list->rowCount(), 0);
    ASSERT_TRUE(list->addCaption());
    // The number in the default text comes from the current count, which is 0 again after
    // clearing.
    EXPECT_EQ(text(0), QStringLiteral("CAPTION 0"));
}

} // namespace
} // namespace vistrel
