// Movies and sounds: listed beside the pictures once the setting is on,
// played in the movie panel, and annotated with the notes kept beside them.
#include "annotations/ui/movie_player.h"
#include "annotations/ui/video_frame_view.h"
#include "app/ui/header_bar.h"
#include "app/ui/mm_button.h"
#include "browser/ui/file_list_view.h"
#include "main_form_fixture.h"
#include "scripted_prompts.h"

#include <QAction>
#include <QLCDNumber>
#include <QLabel>
#include <QProcess>
#include <QSlider>
#include <QStandardPaths>
#include <QTabBar>
#include <QTimer>
#include <QToolBar>
#include <QTreeView>

namespace vistrel::testing {
namespace {

// Makes a clip with GStreamer's own test sources, as a user's camera would.
::testing::AssertionResult MakeClip(const QString& source, const QString& file) {
    // The program joins its arguments into one pipeline text: quote the name.
    const QStringList pipeline =
        source.split(QLatin1Char(' ')) + QStringList{QStringLiteral("!"), QStringLiteral("filesink"),
                                                     QStringLiteral("location=\"%1\"").arg(file)};
    // The pipeline goes to the process as separate arguments and no shell is involved, so the "!"
    // links need no escaping. Each space in source ends an argument.
    QProcess gst;
    gst.setProcessChannelMode(QProcess::MergedChannels);
    gst.start(QStringLiteral("gst-launch-1.0"), QStringList{QStringLiteral("-q")} + pipeline);
    // The conditions run in order: a program that never started or is still running after 60
    // seconds fails the first, a crash the second, a refused pipeline the third. The exit code
    // means something only after a normal exit.
    if (gst.waitForFinished(60000) && gst.exitStatus() == QProcess::NormalExit && gst.exitCode() == 0)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "gst-launch-1.0 " << pipeline.join(QLatin1Char(' ')).toStdString()
                                         << ": " << gst.readAll().toStdString();
}

// Each test gets a folder with four files: a clip, a sound, a picture and a file with only a
// movie's name. Tests open a window on it with start, then show files through ShowMediaFile or the
// list and watch the player, the panel and the side files.
class MainFormMoviesTest : public MainFormTest {
protected:
    void SetUp() override {
        MainFormTest::SetUp();
        // A fatal failure leaves SetUp at once and keeps the test body from running, so a machine
        // without the tool gives this one message instead of failures from missing clips. TearDown
        // still runs.
        if (QStandardPaths::findExecutable(QStringLiteral("gst-launch-1.0")).isEmpty())
            GTEST_FAIL() << "gst-launch-1.0 is missing: scripts/install-deps.sh installs it";
        folder = dir.filePath(QStringLiteral("media"));
        QDir().mkpath(folder);
        // Two seconds of colour bars at 10 frames a second, 160 x 120.
        ASSERT_TRUE(
            MakeClip(QStringLiteral("videotestsrc num-buffers=20 ! "
                                    "video/x-raw,width=160,height=120,framerate=10/1 ! vp8enc ! webmmux"),
                     path(QStringLiteral("clip.webm"))));
        ASSERT_TRUE(
            MakeClip(QStringLiteral("audiotestsrc num-buffers=20 ! audioconvert ! vorbisenc ! oggmux"),
                     path(QStringLiteral("tone.ogg"))));
        Write(path(QStringLiteral("photo.png")), QByteArray());
        QImage(40, 30, QImage::Format_RGB32).save(path(QStringLiteral("photo.png")));
        // A movie by its name only.
        Write(path(QStringLiteral("broken.mp4")), QByteArray(4096, 'x'));
    }

    void TearDown() override {
        // These two outlive the form, which the test body has already destroyed by now, so a
        // position left by one test would otherwise be there when the next one starts.
        MediaPosition = 0;
        NewCaptionMarkOut = 0;
        MainFormTest::TearDown();
    }

    QString path(const QString& name) const { return folder + QLatin1Char('/') + name; }

    std::unique_ptr<TMainForm> start(bool moviesAndSounds, int listedFiles) {
        writeSettings(QStringLiteral("\"LastHomePath\"=\"%1\"\r\n\"LastSelectedPath\"=\"%2\"\r\n"
                                     "\"ShowMovieFiles\"=dword:%3\r\n")
                          .arg(dir.path(), folder,
                               moviesAndSounds ? QStringLiteral("00000001") : QStringLiteral("00000000")));
        MainFormEnvironment env = environment();
        env.fileCommandPrompts = prompts;
        auto form = showBrowsed(env);
        // A non-fatal check, because the fatal kind may only be used in functions that return
        // void. After a miss the test still gets its form and goes on.
        EXPECT_TRUE(waitForRows(*form, listedFiles));
        return form;
    }

    static int rows(TMainForm& form) {
        FileListView* list = form.fileList();
        return list->model()->rowCount(list->rootIndex());
    }

    static bool waitForRows(TMainForm& form, int count) {
        return QTest::qWaitFor([&] { return rows(form) == count; }, 5000);
    }

    QStringList listed(TMainForm& form) const {
        QStringList names;
        FileListView* list = form.fileList();
        for (int row = 0; row < rows(form); ++row)
            names << list->model()->index(row, 0, list->rootIndex()).data().toString();
        names.sort();
        return names;
    }

    // Shows a file as focusing its row does, and waits for its first frame.
    static void showMovie(TMainForm& form, const QString& file, bool waitForFrame = true) {
        // The fatal checks below leave only this helper, not the calling test. Pass false for
        // waitForFrame when no frame will come, as with broken.mp4; the call then returns right
        // after ShowMediaFile.
        form.ShowMediaFile(file);
        if (waitForFrame) {
            ASSERT_TRUE(QTest::qWaitFor([&] { return !form.videoView()->frame().isNull(); }, 10000))
                << form.videoView()->message().toStdString();
            // The slider spans the movie once its length is known.
            ASSERT_TRUE(QTest::qWaitFor([&] { return form.moviePlayer()->duration() > 0; }, 5000));
        }
    }

    std::shared_ptr<ScriptedPrompts> prompts = std::make_shared<ScriptedPrompts>();
    QString folder;
};

TEST_F(MainFormMoviesTest, WithTheSettingOffOnlyPicturesAreListed) {
    auto form = start(false, 1);
    EXPECT_EQ(listed(*form), QStringList{QStringLiteral("photo.png")});
    EXPECT_EQ(form->state().MediaKindTable.size(), std::size_t(40));
    EXPECT_FALSE(form->parts().side.TabSet->isVisible());
    EXPECT_FALSE(form->item(QStringLiteral("TBSubmenuItem10"))->isVisible());
    EXPECT_FALSE(form->parts().top.TBToolbar8->isVisible());
    // A movie named directly still opens nothing.
    form->ShowMediaFile(path(QStringLiteral("clip.webm")));
    // Read without waiting: ShowMediaFile switches the mode before it returns, as the sound test
    // relies on too, so a wrongly opened movie would be seen here.
    EXPECT_FALSE(form->state().MovieMode);
    EXPECT_FALSE(form->parts().movie.PanelMovie->isVisible());
}

TEST_F(MainFormMoviesTest, WithTheSettingOnMoviesAndSoundsJoinTheListAndTheKindTabsFilterThem) {
    auto form = start(true, 4);
    EXPECT_EQ(listed(*form), QStringList({QStringLiteral("broken.mp4"), QStringLiteral("clip.webm"),
                                          QStringLiteral("photo.png"), QStringLiteral("tone.ogg")}));
    QTabBar* tabs = form->parts().side.TabSet;
    EXPECT_TRUE(tabs->isVisible());
    EXPECT_TRUE(form->parts().top.TBToolbar8->isVisible());
    form->fileList()->setFocus();
    form->folderTree()->setFocus();
    // Index 2 is the movie tab. The files are told apart by name, so broken.mp4 counts as a movie
    // here although it holds no video; the list goes from 4 rows to 2.
    tabs->setCurrentIndex(2);
    ASSERT_TRUE(waitForRows(*form, 2));
    EXPECT_EQ(listed(*form), QStringList({QStringLiteral("broken.mp4"), QStringLiteral("clip.webm")}));
    EXPECT_EQ(form->headerBar(QStringLiteral("RzPanel11"))->caption(), QStringLiteral(" Movies"));
    form->item(QStringLiteral("TBItem124"))->trigger(); // sounds
    ASSERT_TRUE(waitForRows(*form, 1));
    EXPECT_EQ(listed(*form), QStringList{QStringLiteral("tone.ogg")});
    form->item(QStringLiteral("TBItem104"))->trigger(); // all
    EXPECT_TRUE(waitForRows(*form, 4));
}

TEST_F(MainFormMoviesTest, AMoviePlaysPausesSeeksAndLoopsInTheMoviePanel) {
    auto form = start(true, 4);
    const MoviePanelControls& ui = form->parts().movie;
    // Focused in the list, as a click or the arrow keys do.
    const QModelIndex row = form->fileList()->indexOfPath(path(QStringLiteral("clip.webm")));
    ASSERT_TRUE(row.isValid());
    form->fileList()->selectOnly(row);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !form->videoView()->frame().isNull(); }, 10000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->moviePlayer()->duration() > 0; }, 5000));
    EXPECT_TRUE(form->state().MovieMode);
    EXPECT_TRUE(ui.PanelMovie->isVisible());
    EXPECT_FALSE(form->parts().picture.PanelLarge->isVisible());
    EXPECT_EQ(ui.Label4->text(), QStringLiteral("clip.webm"));
    EXPECT_EQ(form->videoView()->frame().size(), QSize(160, 120));
    EXPECT_TRUE(form->mediaTimer()->isActive());
    // 20 frames at 10 a second make 2 seconds, and durations are in milliseconds, hence 2000; the
    // 150 leaves room for one and a half frames.
    EXPECT_NEAR(double(form->moviePlayer()->duration()), 2000.0, 150.0);
    EXPECT_EQ(ui.RzLEDDisplay1->value(), 0); // "0:00:02" reads as no number
    EXPECT_NEAR(double(ui.VideoPositionSlider->maximum()), 2000.0, 150.0);

    QTest::mouseClick(ui.MMButtonPlay, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->moviePlayer()->position() >= 500; }, 10000));
    EXPECT_TRUE(ui.MMButtonPlay->isChecked());
    QTest::mouseClick(ui.MMButtonPause, Qt::LeftButton);
    // Pausing takes effect later than the click. The exact comparison below needs a position that
    // no longer moves.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !form->moviePlayer()->isPlaying(); }, 5000));
    form->Timer1Timer();
    // MediaPosition counts in steps of 100 nanoseconds, the player in milliseconds: 1 ms is 10000
    // steps, so 500 ms reads as 5000000.
    EXPECT_EQ(MediaPosition, form->moviePlayer()->position() * 10000);
    EXPECT_GT(MediaPosition, 0);

    // The slider seeks; the displays follow at the next tick.
    ui.VideoPositionSlider->setValue(1500);
    // The seek finishes later. One frame lasts 100 ms at 10 frames a second, so the position may
    // land a frame to either side of 1500.
    ASSERT_TRUE(QTest::qWaitFor([&] { return qAbs(form->moviePlayer()->position() - 1500) <= 100; }, 5000));
    form->Timer1Timer();
    EXPECT_NEAR(double(ui.VrNum1->intValue()), 1500.0, 100.0);

    // Looping: playing past the end starts again instead of stopping.
    QTest::mouseClick(ui.MMButtonLoop, Qt::LeftButton);
    QTest::mouseClick(ui.MMButtonPlay, Qt::LeftButton);
    bool wrapped = false;
    qint64 last = form->moviePlayer()->position();
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            const qint64 now = form->moviePlayer()->position();
            // A wrap is a jump back by more than 500 ms: from 1900 to 100, 600 < 1900 holds, while
            // a slip from 1900 to 1850 does not count. Once seen it stays set.
            wrapped = wrapped || now + 500 < last;
            last = now;
            return wrapped;
        },
        10000));
    // A player that stopped and rewound would also jump back, so it must still be running.
    EXPECT_TRUE(form->moviePlayer()->isPlaying());

    // Leaving the movie stops it and brings the picture panel back.
    form->ShowMediaFile(path(QStringLiteral("photo.png")));
    EXPECT_FALSE(form->state().MovieMode);
    EXPECT_FALSE(form->moviePlayer()->isOpen());
    EXPECT_FALSE(form->mediaTimer()->isActive());
    EXPECT_FALSE(ui.PanelMovie->isVisible());
    EXPECT_TRUE(form->parts().picture.PanelLarge->isVisible());
}

TEST_F(MainFormMoviesTest, AFileThatCannotBePlayedSaysSoInThePanel) {
    auto form = start(true, 4);
    showMovie(*form, path(QStringLiteral("broken.mp4")), false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !form->videoView()->message().isEmpty(); }, 10000));
    EXPECT_TRUE(form->state().MovieMode);
    EXPECT_TRUE(form->parts().movie.Label4->text().startsWith(QStringLiteral("broken.mp4: ")));
    QTest::mouseClick(form->parts().movie.MMButtonPlay, Qt::LeftButton);
    // Nothing announces that playback did not start, so the test gives a late start 200 ms to show
    // itself.
    QTest::qWait(200);
    EXPECT_FALSE(form->moviePlayer()->isPlaying());
    // The next file shows as usual.
    showMovie(*form, path(QStringLiteral("clip.webm")));
    EXPECT_TRUE(form->videoView()->message().isEmpty());
}

TEST_F(MainFormMoviesTest, AnnotationsAreKeptBesideTheMovieAndComeBackWithIt) {
    auto form = start(true, 4);
    showMovie(*form, path(QStringLiteral("clip.webm")));
    form->parts().movie.VideoPositionSlider->setValue(500);
    ASSERT_TRUE(QTest::qWaitFor([&] { return qAbs(form->moviePlayer()->position() - 500) <= 100; }, 5000));
    // The tick copies the sought position into MediaPosition before the captions are added, so
    // that their marks begin near 500 ms.
    form->Timer1Timer();
    // TBItem165 adds a caption at each trigger, so there will be two, and TBItem137 adds one hot
    // shot.
    form->item(QStringLiteral("TBItem165"))->trigger();
    form->item(QStringLiteral("TBItem165"))->trigger();
    form->item(QStringLiteral("TBItem137"))->trigger();
    QAbstractItemModel* captions = form->parts().movie.vstmoviecaps->model();
    // The arrow "-->" separates the times of a WebVTT cue and may not stand in its text. The
    // writer has to escape it and the reader restore it, which the comparison after reopening
    // checks.
    ASSERT_TRUE(captions->setData(captions->index(1, 0), QStringLiteral("Wir gehen --> los")));
    EXPECT_TRUE(form->state().AnnotationsModified);

    // Leaving writes them beside the movie.
    form->ShowMediaFile(path(QStringLiteral("photo.png")));
    QCoreApplication::processEvents(); // a report would come now
    EXPECT_TRUE(QFileInfo::exists(path(QStringLiteral("clip.vtt"))));
    EXPECT_TRUE(QFileInfo::exists(path(QStringLiteral("clip.chapters.vtt"))));
    EXPECT_TRUE(prompts->reports.isEmpty()) << prompts->reports.join(QLatin1Char('|')).toStdString();
    const QByteArray vtt = Read(path(QStringLiteral("clip.vtt")));
    EXPECT_TRUE(vtt.startsWith("WEBVTT")) << vtt.constData();
    EXPECT_TRUE(vtt.contains("CAPTION 0")) << vtt.constData();

    // Back to the movie: the lists hold them again.
    showMovie(*form, path(QStringLiteral("clip.webm")));
    EXPECT_EQ(form->state().MovieCaptionCount, 2);
    EXPECT_EQ(form->state().HotShotCount, 1);
    EXPECT_EQ(captions->index(1, 0).data().toString(), QStringLiteral("Wir gehen --> los"));
    EXPECT_EQ(form->annotations().HotShots[0].Name, QStringLiteral("HOT SHOT 0"));
    // 500 ms times 10000 is 5000000, and the allowance of 1000000 is the 100 ms granted to the
    // seek.
    EXPECT_NEAR(double(form->annotations().MovieCaptions[0].MarkIn), 5'000'000.0, 1'000'000.0);
    EXPECT_FALSE(form->state().AnnotationsModified);
}

TEST_F(MainFormMoviesTest, ASoundShowsItsNameAndClosingTheWindowKeepsItsCaptions) {
    auto form = start(true, 4);
    // Called directly and not through showMovie, because a sound has no frame to wait for.
    form->ShowMediaFile(path(QStringLiteral("tone.ogg")));
    EXPECT_TRUE(form->state().MovieMode);
    EXPECT_TRUE(form->videoView()->message().contains(QStringLiteral("tone.ogg")));
    // Where a sound device exists the sound plays; here it stays silent.
    form->item(QStringLiteral("TBItem165"))->trigger();
    // Closing is the second way out of a file, next to showing another one, and must save the
    // captions just the same.
    form->close();
    EXPECT_FALSE(form->moviePlayer()->isOpen());
    EXPECT_TRUE(Read(path(QStringLiteral("tone.vtt"))).contains("CAPTION 0"));
}

TEST_F(MainFormMoviesTest, ADamagedSideFileIsReportedAndNeverOverwritten) {
    // Lacks the WEBVTT header, and the bytes ff and fe never occur in UTF-8 text, so it cannot
    // pass as captions.
    const QByteArray damaged("not a caption file \xff\xfe");
    Write(path(QStringLiteral("clip.vtt")), damaged);
    auto form = start(true, 4);
    showMovie(*form, path(QStringLiteral("clip.webm")));
    ASSERT_EQ(prompts->reports.size(), 1);
    EXPECT_TRUE(prompts->reports[0].contains(QStringLiteral("clip.vtt")))
        << prompts->reports[0].toStdString();
    EXPECT_EQ(form->state().MovieCaptionCount, 0);
    // Adds a caption, so that leaving the movie has something to write beside it.
    form->item(QStringLiteral("TBItem165"))->trigger();
    form->ShowMediaFile(path(QStringLiteral("photo.png")));
    // The damaged file's bytes are still there, under its name or set aside.
    QStringList kept;
    // Looks for the content under any name. No match means the bytes were lost, two mean a
    // needless copy; exactly one passes.
    for (const QString& name : QDir(folder).entryList(QDir::Files))
        if (Read(path(name)) == damaged)
            kept << name;
    EXPECT_EQ(kept.size(), 1) << kept.join(QLatin1Char(',')).toStdString();
}

TEST_F(MainFormMoviesTest, ViewModesKeepTheMoviePlaying) {
    auto form = start(true, 4);
    showMovie(*form, path(QStringLiteral("clip.webm")));
    form->item(QStringLiteral("TBItem79"))->trigger();
    QCoreApplication::processEvents();
    EXPECT_TRUE(form->state().MovieMode);
    EXPECT_TRUE(form->moviePlayer()->isOpen());
    // The view mode moves the whole movie panel under PanelSmall. isAncestorOf also accepts other
    // widgets in between.
    EXPECT_TRUE(form->parts().side.PanelSmall->isAncestorOf(form->parts().movie.PanelMovie));
    form->item(QStringLiteral("TBItem80"))->trigger();
    QCoreApplication::processEvents();
    EXPECT_TRUE(form->state().MovieMode);
    EXPECT_TRUE(form->mediaTimer()->isActive());
}

} // namespace
} // namespace vistrel::testing
