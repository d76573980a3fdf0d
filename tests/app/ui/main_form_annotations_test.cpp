// The movie annotation lists of the main window: hot shots, hot spots and
// movie captions, their commands, and the hot spot under the pointer. No file
// sets movie mode yet, so the tests set it, and show the panel, themselves.
#include "annotations/core/annotation_texts.h"
#include "app/ui/header_bar.h"
#include "main_form_fixture.h"
#include "scripted_prompts.h"

#include <QAction>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QTreeView>

namespace vistrel::testing {
namespace {

class MainFormAnnotationsTest : public MainFormTest {
protected:
    void TearDown() override {
        MediaPosition = 0;
        NewCaptionMarkOut = 0;
        MainFormTest::TearDown();
    }

    std::unique_ptr<TMainForm> start() {
        MainFormEnvironment env = environment();
        env.fileCommandPrompts = prompts;
        auto form = std::make_unique<TMainForm>(env);
        form->resize(900, 700);
        form->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        QCoreApplication::processEvents();
        return form;
    }

    // What a movie would bring: movie mode and the movie panel on show.
    static void enterMovieMode(TMainForm& form) {
        form.state().MovieMode = true;
        form.parts().picture.PanelLarge->hide();
        form.parts().movie.PanelMovie->show();
        QCoreApplication::processEvents();
    }

    static void press(TMainForm& form, const char* item) {
        QAction* a = form.item(QString::fromLatin1(item));
        ASSERT_NE(a, nullptr) << item;
        a->trigger();
        QCoreApplication::processEvents();
    }

    static void fillHotShots(TMainForm& form, int count) {
        for (int i = 0; i < HotShotCapacity; ++i)
            form.annotations().HotShots[std::size_t(i)] =
                HotShot{QStringLiteral("shot %1").arg(i), i, i + 100};
        form.state().HotShotCount = count;
    }

    static QStringList hotShotNames(const TMainForm& form, int rows) {
        QStringList names;
        for (int i = 0; i < rows; ++i)
            names << form.annotations().HotShots[std::size_t(i)].Name;
        return names;
    }

    static QStringList shownTexts(QTreeView* list, int column = 0) {
        QStringList texts;
        for (int row = 0; row < list->model()->rowCount(); ++row)
            texts << list->model()->index(row, column).data().toString();
        return texts;
    }

    static void setCurrentRow(QTreeView* list, int row) {
        list->selectionModel()->setCurrentIndex(
            list->model()->index(row, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }

    static QList<int> selectedRows(QTreeView* list) {
        QList<int> rows;
        for (const QModelIndex& index : list->selectionModel()->selectedRows())
            rows << index.row();
        return rows;
    }

    // In-place editors open as children of the list's viewport.
    static QList<QWidget*> editors(QTreeView* list) {
        return list->viewport()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    }

    std::shared_ptr<ScriptedPrompts> prompts = std::make_shared<ScriptedPrompts>();
};

TEST_F(MainFormAnnotationsTest, TheListsStartWithTheirDesignRowsAndHiddenCommands) {
    auto form = start();
    const MoviePanelControls& ui = form->parts().movie;

    // Rows past the counts are empty and carry no picture.
    EXPECT_EQ(ui.vstclips->model()->rowCount(), 50);
    EXPECT_EQ(shownTexts(ui.vstclips).join(QString()), QString());
    EXPECT_FALSE(ui.vstclips->model()->index(0, 0).data(Qt::DecorationRole).isValid());
    EXPECT_TRUE(ui.vstclips->isHeaderHidden());
    EXPECT_EQ(ui.vsthotspots->model()->rowCount(), 999);
    EXPECT_EQ(shownTexts(ui.vsthotspots, 1).join(QString()), QString());
    EXPECT_EQ(ui.vstmoviecaps->model()->rowCount(), 0);

    QHeaderView* header = ui.vsthotspots->header();
    EXPECT_FALSE(ui.vsthotspots->isHeaderHidden());
    EXPECT_EQ(header->height(), 16);
    EXPECT_TRUE(header->sectionsMovable());
    const QStringList captions = {QStringLiteral("No"), QStringLiteral("From"), QStringLiteral("To"),
                                  QStringLiteral("P.From"), QStringLiteral("P.To")};
    const QList<int> widths = {25, 42, 42, 42, 10};
    for (int column = 0; column < 5; ++column) {
        EXPECT_EQ(ui.vsthotspots->model()->headerData(column, Qt::Horizontal).toString(), captions[column]);
        EXPECT_EQ(header->sectionSize(column), widths[column]) << column;
    }
    EXPECT_EQ(ui.vsthotspots->model()->index(3, 0).data(Qt::BackgroundRole).value<QColor>(),
              QColor(228, 228, 228));
    EXPECT_FALSE(ui.vsthotspots->model()->index(3, 1).data(Qt::BackgroundRole).isValid());

    // First show took the hot shot list's menu and its editing away.
    EXPECT_EQ(ui.vstclips->contextMenuPolicy(), Qt::NoContextMenu);
    EXPECT_EQ(ui.vstclips->editTriggers(), QAbstractItemView::NoEditTriggers);
    EXPECT_EQ(ui.vsthotspots->contextMenuPolicy(), Qt::CustomContextMenu);
    EXPECT_EQ(ui.vstmoviecaps->contextMenuPolicy(), Qt::CustomContextMenu);

    for (const char* hidden : {"PanelMovie", "PanelClipList", "PanelHotSpots", "TBToolbar8"})
        EXPECT_FALSE(form->control(QString::fromLatin1(hidden))->isVisible()) << hidden;
    for (const char* name : {"TBItem144", "TBItem159", "TBItem164", "TBItem171", "TBItem157", "TBItem182"})
        EXPECT_FALSE(form->item(QString::fromLatin1(name))->isVisible()) << name;
    EXPECT_FALSE(form->item(QStringLiteral("TBItem144"))->isChecked());
    for (const char* name : {"TBItem159", "TBItem164", "TBItem171"})
        EXPECT_TRUE(form->item(QString::fromLatin1(name))->isChecked()) << name;
    EXPECT_FALSE(form->item(QStringLiteral("TBItem136"))->isEnabled());
    EXPECT_EQ(form->state().HotSpotUnderMouse, -1);
}

TEST_F(MainFormAnnotationsTest, ThePopUpMenusListTheirCommandsInOrder) {
    auto form = start();
    auto captionsOf = [&](const char* menu) {
        QStringList texts;
        for (QAction* a : form->menu(QString::fromLatin1(menu))->actions())
            texts << (a->isSeparator() ? QStringLiteral("-") : a->text());
        return texts.join(QLatin1Char('|'));
    };
    EXPECT_EQ(captionsOf("TBPopupMenu6"),
              QStringLiteral("Play hot shot|Go to start of hot shot|-|Add a new hot shot|Rename hot shot|-|"
                             "Set mark In point|Set mark Out point|-|Move up|Move down|-|Delete hot shot|-|"
                             "Save script"));
    EXPECT_EQ(
        captionsOf("TBPopupMenu7"),
        QStringLiteral("Add a new hot spot|Edit hot spot properties|-|Set Start keyframe|Set End keyframe|"
                       "Go to start keyframe|Go to end keyframe|-|Set media start play point|"
                       "Set media end play point|Go to start play point|Go to end play point|-|"
                       "Clear all hot spots|Delete hot spot|-|Save script"));
    EXPECT_EQ(captionsOf("TBPopupMenu8"),
              QStringLiteral("Add a caption|Rename caption|Change font color|-|Set mark in|Set mark out|"
                             "Go to mark in point|Go to mark out point|-|Save script|-|Delete caption|"
                             "Clear all captions"));
}

TEST_F(MainFormAnnotationsTest, OutsideMovieModeNoCommandChangesAnything) {
    auto form = start();
    const MoviePanelControls& ui = form->parts().movie;
    fillHotShots(*form, 5);
    form->state().HotSpotCount = 3;
    form->annotations().HotSpots[0] = HotSpot{0, 10, 0, 0, HotSpotArea{0, 0, 2000, 2000}};
    form->state().MovieCaptionCount = 2;
    for (QTreeView* list : {ui.vstclips, ui.vsthotspots})
        setCurrentRow(list, 2);
    const auto shots = form->annotations().HotShots;
    const QString header = ui.RzPanel18->caption();
    const QString title = ui.Label4->text();

    for (const char* name : {"TBItem142", "TBItem138", "TBItem139", "TBItem148", "TBItem149", "TBItem140",
                             "TBItem144", "TBItem136", "TBItem153", "TBItem189", "TBItem188", "TBItem187",
                             "TBItem186", "TBItem170", "TBItem159", "TBItem163", "TBItem154", "TBItem171",
                             "TBItem165", "TBItem168", "TBItem164", "TBItem182"})
        press(*form, name);
    form->FormMouseMove(5, 5);

    EXPECT_TRUE(prompts->questions.isEmpty());
    EXPECT_EQ(form->annotations().HotShots, shots);
    EXPECT_EQ(form->state().HotShotCount, 5);
    EXPECT_EQ(form->state().HotSpotCount, 3);
    EXPECT_EQ(form->state().MovieCaptionCount, 2);
    EXPECT_FALSE(form->state().AnnotationsModified);
    EXPECT_EQ(form->state().HotSpotUnderMouse, -1);
    EXPECT_EQ(ui.RzPanel18->caption(), header);
    EXPECT_EQ(ui.Label4->text(), title);
    EXPECT_FALSE(form->item(QStringLiteral("TBItem144"))->isChecked());
    for (const char* name : {"TBItem159", "TBItem164", "TBItem171"})
        EXPECT_TRUE(form->item(QString::fromLatin1(name))->isChecked()) << name;
    EXPECT_TRUE(editors(ui.vstclips).isEmpty());
}

TEST_F(MainFormAnnotationsTest, MovingAHotShotSwapsItWithItsNeighbourAndTheSelectionFollows) {
    auto form = start();
    enterMovieMode(*form);
    QTreeView* list = form->parts().movie.vstclips;
    fillHotShots(*form, 5);

    setCurrentRow(list, 3);
    press(*form, "TBItem148");
    EXPECT_EQ(hotShotNames(*form, 5),
              QStringList({QStringLiteral("shot 0"), QStringLiteral("shot 1"), QStringLiteral("shot 3"),
                           QStringLiteral("shot 2"), QStringLiteral("shot 4")}));
    EXPECT_EQ(list->currentIndex().row(), 2);
    EXPECT_EQ(selectedRows(list), QList<int>{2});
    EXPECT_EQ(list->model()->index(2, 0).data().toString(), QStringLiteral("shot 3"));

    press(*form, "TBItem149");
    EXPECT_EQ(hotShotNames(*form, 5).join(QLatin1Char(',')),
              QStringLiteral("shot 0,shot 1,shot 2,shot 3,shot 4"));
    EXPECT_EQ(list->currentIndex().row(), 3);
    EXPECT_EQ(selectedRows(list), QList<int>{3});
    EXPECT_EQ(list->model()->rowCount(), 50);

    // At both ends, past the entries, and with no current row: nothing.
    const auto unchanged = form->annotations().HotShots;
    for (const auto& [row, item] : std::vector<std::pair<int, const char*>>{
             {0, "TBItem148"}, {4, "TBItem149"}, {7, "TBItem148"}, {7, "TBItem149"}, {5, "TBItem148"}}) {
        setCurrentRow(list, row);
        press(*form, item);
        EXPECT_EQ(form->annotations().HotShots, unchanged) << row << item;
        EXPECT_EQ(list->currentIndex().row(), row) << row << item;
    }
    list->selectionModel()->clearCurrentIndex();
    press(*form, "TBItem148");
    press(*form, "TBItem149");
    EXPECT_EQ(form->annotations().HotShots, unchanged);

    // One hot shot cannot move down; a count of 0 lets nothing run past the entries.
    for (qint32 count : {1, 0, -1}) {
        form->state().HotShotCount = count;
        setCurrentRow(list, 0);
        press(*form, "TBItem149");
        EXPECT_EQ(form->annotations().HotShots, unchanged) << count;
    }
}

TEST_F(MainFormAnnotationsTest, DeletingAHotShotAsksFirstAndRebuildsTheRows) {
    auto form = start();
    enterMovieMode(*form);
    QTreeView* list = form->parts().movie.vstclips;
    fillHotShots(*form, 3);

    setCurrentRow(list, 0);
    prompts->confirmations = {false};
    press(*form, "TBItem140");
    EXPECT_EQ(prompts->questions,
              QStringList{QStringLiteral("Are you really sure you want to delete the hot shot?")});
    EXPECT_EQ(form->state().HotShotCount, 3);
    EXPECT_EQ(list->model()->rowCount(), 50);

    press(*form, "TBItem140");
    EXPECT_EQ(form->state().HotShotCount, 2);
    EXPECT_EQ(shownTexts(list), QStringList({QStringLiteral("shot 1"), QStringLiteral("shot 2")}));
    EXPECT_FALSE(list->currentIndex().isValid());
    EXPECT_TRUE(selectedRows(list).isEmpty());
    EXPECT_TRUE(form->state().AnnotationsModified);
    // The rows now hold a picture each.
    EXPECT_TRUE(list->model()->index(1, 0).data(Qt::DecorationRole).isValid());

    // Past the entries, or with no current row, nothing is asked.
    prompts->questions.clear();
    press(*form, "TBItem140");
    EXPECT_TRUE(prompts->questions.isEmpty());
    EXPECT_EQ(form->state().HotShotCount, 2);
}

TEST_F(MainFormAnnotationsTest, HotShotsAreRenamedOnlyByANewTextForAnEntry) {
    auto form = start();
    enterMovieMode(*form);
    QTreeView* list = form->parts().movie.vstclips;
    fillHotShots(*form, 2);

    // The rename command opens no editor: the entries are not editable.
    setCurrentRow(list, 1);
    press(*form, "TBItem142");
    EXPECT_TRUE(editors(list).isEmpty());
    EXPECT_EQ(form->annotations().HotShots[1].Name, QStringLiteral("shot 1"));

    // A new text arriving for a row renames, without asking about movie mode.
    form->state().MovieMode = false;
    QAbstractItemModel* rows = list->model();
    EXPECT_TRUE(rows->setData(rows->index(1, 0), QStringLiteral("Goal")));
    EXPECT_EQ(form->annotations().HotShots[1].Name, QStringLiteral("Goal"));
    EXPECT_FALSE(rows->setData(rows->index(0, 0), QString()));
    EXPECT_FALSE(rows->setData(rows->index(2, 0), QStringLiteral("past the entries")));
    EXPECT_EQ(shownTexts(list).mid(0, 3),
              QStringList({QStringLiteral("shot 0"), QStringLiteral("Goal"), QString()}));
}

TEST_F(MainFormAnnotationsTest, MarksTakeTheMediaPositionInHundredths) {
    auto form = start();
    enterMovieMode(*form);
    QTreeView* list = form->parts().movie.vstclips;
    fillHotShots(*form, 2);
    MediaPosition = 123'450'000; // 12.345 s
    setCurrentRow(list, 1);
    press(*form, "TBItem138");
    MediaPosition = 200'000'000;
    press(*form, "TBItem139");
    EXPECT_EQ(form->annotations().HotShots[1].MarkIn, 1234);
    EXPECT_EQ(form->annotations().HotShots[1].MarkOut, 2000);
    EXPECT_EQ(form->annotations().HotShots[0], (HotShot{QStringLiteral("shot 0"), 0, 100}));
}

TEST_F(MainFormAnnotationsTest, ShowingAndHidingThePanelsWorksInNormalViewOnly) {
    auto form = start();
    enterMovieMode(*form);
    const MoviePanelControls& ui = form->parts().movie;
    QAction* hotShots = form->item(QStringLiteral("TBItem144"));
    QAction* hotSpots = form->item(QStringLiteral("TBItem159"));
    QAction* captions = form->item(QStringLiteral("TBItem164"));

    press(*form, "TBItem144");
    EXPECT_TRUE(hotShots->isChecked());
    EXPECT_TRUE(ui.PanelClipList->isVisible());
    press(*form, "TBItem153"); // the list's own close button
    EXPECT_FALSE(hotShots->isChecked());
    EXPECT_FALSE(ui.PanelClipList->isVisible());

    // The hot spot mark starts on while the panel is hidden: the first press hides it again.
    press(*form, "TBItem163");
    EXPECT_FALSE(hotSpots->isChecked());
    EXPECT_FALSE(ui.PanelHotSpots->isVisible());
    press(*form, "TBItem154");
    EXPECT_TRUE(hotSpots->isChecked());
    EXPECT_TRUE(ui.PanelHotSpots->isVisible());
    EXPECT_TRUE(ui.vstmoviecaps->isVisible());

    press(*form, "TBItem182");
    EXPECT_FALSE(captions->isChecked());
    EXPECT_TRUE(ui.vstmoviecaps->isVisible());
    press(*form, "TBItem171");
    EXPECT_FALSE(form->item(QStringLiteral("TBItem171"))->isChecked());

    // Small and full-screen view: no mark and no panel changes; the on-screen mark still flips.
    for (qint32 mode : {0, 2}) {
        form->state().ViewMode = mode;
        for (const char* name : {"TBItem144", "TBItem136", "TBItem153", "TBItem159", "TBItem163", "TBItem154",
                                 "TBItem164", "TBItem182"})
            press(*form, name);
        EXPECT_FALSE(hotShots->isChecked()) << mode;
        EXPECT_FALSE(ui.PanelClipList->isVisible()) << mode;
        EXPECT_TRUE(hotSpots->isChecked()) << mode;
        EXPECT_TRUE(ui.PanelHotSpots->isVisible()) << mode;
        EXPECT_FALSE(captions->isChecked()) << mode;
    }
    press(*form, "TBItem171");
    EXPECT_TRUE(form->item(QStringLiteral("TBItem171"))->isChecked());
}

TEST_F(MainFormAnnotationsTest, TheHotShotListTakesTheSideItIsSentTo) {
    auto form = start();
    enterMovieMode(*form);
    const MoviePanelControls& ui = form->parts().movie;
    press(*form, "TBItem144");
    auto geometryIn = [&](QWidget* w) { return QRect(w->mapTo(ui.PanelMovie, QPoint(0, 0)), w->size()); };
    auto settle = [] {
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    };

    press(*form, "TBItem189");
    settle();
    QRect clips = geometryIn(ui.PanelClipList);
    QRect picture = geometryIn(ui.RzPanel2);
    EXPECT_EQ(clips.width(), 190);
    EXPECT_LE(clips.right(), picture.left());
    EXPECT_EQ(clips.top(), picture.top());

    press(*form, "TBItem188");
    settle();
    clips = geometryIn(ui.PanelClipList);
    picture = geometryIn(ui.RzPanel2);
    EXPECT_EQ(clips.width(), 190);
    EXPECT_GE(clips.left(), picture.right());

    press(*form, "TBItem187");
    settle();
    clips = geometryIn(ui.PanelClipList);
    picture = geometryIn(ui.RzPanel2);
    EXPECT_EQ(clips.height(), 126);
    EXPECT_EQ(clips.width(), ui.RzPanel5->width());
    EXPECT_LE(clips.bottom(), picture.top());

    press(*form, "TBItem186");
    settle();
    clips = geometryIn(ui.PanelClipList);
    picture = geometryIn(ui.RzPanel2);
    EXPECT_EQ(clips.height(), 126);
    EXPECT_GE(clips.top(), picture.bottom());
    EXPECT_LE(clips.bottom(), geometryIn(ui.RzPanel5).top());

    // In small view the commands do nothing.
    form->state().ViewMode = 0;
    press(*form, "TBItem189");
    settle();
    EXPECT_EQ(geometryIn(ui.PanelClipList).height(), 126);
    EXPECT_GE(geometryIn(ui.PanelClipList).top(), geometryIn(ui.RzPanel2).bottom());
}

TEST_F(MainFormAnnotationsTest, AMouseMoveReportsTheLastLiveHotSpotUnderThePointer) {
    auto form = start();
    enterMovieMode(*form);
    const MoviePanelControls& ui = form->parts().movie;
    form->state().MediaFileCaption = QStringLiteral("clip.mp4");

    form->FormMouseMove(120, 48);
    EXPECT_EQ(ui.RzPanel18->caption(), QStringLiteral("120,48"));
    EXPECT_EQ(ui.Label4->text(), QStringLiteral("clip.mp4"));
    EXPECT_EQ(form->statusPanel(1)->text(), QString());
    EXPECT_EQ(form->state().HotSpotUnderMouse, -1);

    AnnotationModel& model = form->annotations();
    model.HotSpots[0] = HotSpot{0, 50'000'000, 0, 0, HotSpotArea{100, 40, 140, 60}};
    model.HotSpots[1] = HotSpot{60'000'000, 90'000'000, 0, 0, HotSpotArea{100, 40, 140, 60}}; // not live yet
    model.HotSpots[2] = HotSpot{10'000'000, 50'000'000, 0, 0, HotSpotArea{110, 45, 130, 55}};
    form->state().HotSpotCount = 3;
    MediaPosition = 50'000'000; // ToTime is still live

    const struct {
        int x, y;
        qint32 spot;
    } cases[] = {{120, 48, 2}, {130, 55, 2}, {140, 60, 0}, {101, 41, 0}, {141, 60, -1}, {99, 50, -1}};
    for (const auto& c : cases) {
        form->FormMouseMove(c.x, c.y);
        EXPECT_EQ(form->state().HotSpotUnderMouse, c.spot) << c.x << ',' << c.y;
        EXPECT_EQ(ui.RzPanel18->caption(), QStringLiteral("%1,%2").arg(c.x).arg(c.y));
        if (c.spot >= 0) {
            EXPECT_EQ(ui.Label4->text(), QStringLiteral("clip.mp4 Spot:%1").arg(c.spot));
            EXPECT_EQ(form->statusPanel(1)->text(), QStringLiteral("Hot Spot: %1").arg(c.spot));
        } else {
            EXPECT_EQ(ui.Label4->text(), QStringLiteral("clip.mp4"));
            EXPECT_EQ(form->statusPanel(1)->text(), QString());
        }
    }
}

TEST_F(MainFormAnnotationsTest, ClearingHotSpotsAsksFirst) {
    auto form = start();
    enterMovieMode(*form);
    QTreeView* list = form->parts().movie.vsthotspots;
    form->annotations().HotSpots[0] = HotSpot{10'000'000, 20'000'000, 0, 0, {}};
    form->state().HotSpotCount = 1;

    prompts->confirmations = {false};
    press(*form, "TBItem170");
    EXPECT_EQ(prompts->questions,
              QStringList{QStringLiteral("Are you really sure you want to delete ALL the hot spots?")});
    EXPECT_EQ(form->state().HotSpotCount, 1);
    EXPECT_EQ(list->model()->rowCount(), 999);
    EXPECT_EQ(list->model()->index(0, 1).data().toString(), QStringLiteral("00:01"));

    press(*form, "TBItem170");
    EXPECT_EQ(form->state().HotSpotCount, 0);
    EXPECT_EQ(list->model()->rowCount(), 0);
}

TEST_F(MainFormAnnotationsTest, CaptionsAreAddedNamedAfterTheirPlaceAndClearedAfterAQuestion) {
    auto form = start();
    enterMovieMode(*form);
    QTreeView* list = form->parts().movie.vstmoviecaps;
    MediaPosition = 30'000'000;
    NewCaptionMarkOut = 70'000'000;

    press(*form, "TBItem165");
    press(*form, "TBItem165");
    EXPECT_EQ(shownTexts(list), QStringList({QStringLiteral("CAPTION 0"), QStringLiteral("CAPTION 1")}));
    EXPECT_EQ(form->annotations().MovieCaptions[1],
              (MovieCaption{QStringLiteral("CAPTION 1"), 30'000'000, 70'000'000}));
    EXPECT_FALSE(list->currentIndex().isValid());

    // Edited in place: an empty text is ignored, a long one is cut.
    QAbstractItemModel* rows = list->model();
    EXPECT_TRUE(rows->flags(rows->index(0, 0)).testFlag(Qt::ItemIsEditable));
    EXPECT_FALSE(rows->setData(rows->index(0, 0), QString()));
    EXPECT_TRUE(rows->setData(rows->index(0, 0), QString(300, QLatin1Char('x'))));
    EXPECT_EQ(rows->index(0, 0).data().toString(), QString(255, QLatin1Char('x')));

    prompts->confirmations = {false};
    press(*form, "TBItem168");
    EXPECT_EQ(prompts->questions,
              QStringList{QStringLiteral("Are you really sure you want to delete all the captions?")});
    EXPECT_EQ(list->model()->rowCount(), 2);
    press(*form, "TBItem168");
    EXPECT_EQ(list->model()->rowCount(), 0);
    press(*form, "TBItem165");
    EXPECT_EQ(shownTexts(list), QStringList{QStringLiteral("CAPTION 0")});
}

TEST_F(MainFormAnnotationsTest, AFullCaptionListIgnoresAdd) {
    auto form = start();
    enterMovieMode(*form);
    form->state().MovieCaptionCount = 1000;
    form->state().AnnotationsModified = false;
    press(*form, "TBItem165");
    EXPECT_EQ(form->state().MovieCaptionCount, 1000);
    EXPECT_FALSE(form->state().AnnotationsModified);
    EXPECT_EQ(form->parts().movie.vstmoviecaps->model()->rowCount(), 0);
}

} // namespace
} // namespace vistrel::testing
