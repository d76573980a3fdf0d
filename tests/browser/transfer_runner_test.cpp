// The transfer runner: a job on a worker thread, its progress dialog with
// Cancel, clash questions on the UI thread, one job at a time.
#include "browser/transfer_test_support.h"
#include "browser/ui/transfer_runner.h"

#include <QApplication>
#include <QProgressDialog>
#include <QPushButton>
#include <QThread>
#include <QTimer>

#include <future>

namespace vistrel {
namespace {

using testing::knownPictures;
using testing::makeTree;
using testing::readFile;
using testing::snapshot;
using testing::writeFile;
using Tree = std::map<QString, QString>;

QProgressDialog* progressDialog() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String("TransferProgress") && w->isVisible())
            return qobject_cast<QProgressDialog*>(w);
    return nullptr;
}

// Calls act with the progress dialog once it shows, polling the event loop.
void whenProgressShown(std::function<void(QProgressDialog*)> act, int turnsLeft = 1000000) {
    QTimer::singleShot(1, [act = std::move(act), turnsLeft]() mutable {
        if (QProgressDialog* dialog = progressDialog())
            act(dialog);
        else if (turnsLeft > 0)
            whenProgressShown(std::move(act), turnsLeft - 1);
        else
            ADD_FAILURE() << "the progress dialog never showed";
    });
}

class UiThreadPrompt final : public ClashPrompt {
public:
    ClashAnswer askReplace(const QString& existingTarget) override {
        asked << QFileInfo(existingTarget).fileName();
        onUiThread = QThread::currentThread() == qApp->thread();
        return ClashAnswer::Replace;
    }
    QStringList asked;
    bool onUiThread = false;
};

class TransferRunnerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        makeTree(dir_.path(), {"src/", "dst/"});
    }
    QString src(const QString& name = QString()) const {
        return dir_.path() + QStringLiteral("/src/") + name;
    }
    QString dst(const QString& name = QString()) const {
        return dir_.path() + QStringLiteral("/dst/") + name;
    }
    QTemporaryDir dir_;
};

// The worker is held at its first progress report until the dialog has
// shown and Cancel was pressed; a second job meanwhile is turned away.
TEST_F(TransferRunnerTest, AProgressDialogShowsForASlowJobAndCancelStopsIt) {
    QByteArray big(8 << 20, 'x');
    ASSERT_TRUE(writeFile(src(QStringLiteral("big.tif")), big));
    makeTree(src(), {"next.jpg"});
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    TransferOptions options;
    options.progress = [released](qint64, qint64, const QString&) { released.wait(); };
    options.rename = [](const QString&, const QString&, bool) { return EXDEV; }; // a move that copies
    QString title, accessibleName;
    CopyReport second;
    whenProgressShown([&](QProgressDialog* dialog) {
        title = dialog->windowTitle();
        accessibleName = dialog->accessibleName();
        testing::ScriptedPrompt none;
        second = RunTransfer(nullptr, {{src(QStringLiteral("next.jpg"))}, dst(), TransferKind::Copy}, none,
                             knownPictures());
        QPushButton* cancel = dialog->findChild<QPushButton*>();
        ASSERT_NE(cancel, nullptr);
        cancel->click();
        release.set_value();
    });
    testing::ScriptedPrompt prompt;

    const CopyReport report = RunTransfer(
        nullptr,
        {{src(QStringLiteral("big.tif")), src(QStringLiteral("next.jpg"))}, dst(), TransferKind::Move},
        prompt, knownPictures(), options);

    EXPECT_EQ(title, QStringLiteral("Moving files"));
    EXPECT_EQ(accessibleName, QStringLiteral("Moving files"));
    EXPECT_TRUE(second.busy);
    EXPECT_FALSE(second.summary().isEmpty());
    EXPECT_TRUE(report.cancelled);
    EXPECT_FALSE(TransferRunning());
    EXPECT_EQ(progressDialog(), nullptr);
    EXPECT_EQ(snapshot(dst()), Tree{});
    EXPECT_EQ(readFile(src(QStringLiteral("big.tif"))), big);
    EXPECT_TRUE(QFileInfo::exists(src(QStringLiteral("next.jpg"))));
}

TEST_F(TransferRunnerTest, ClashesAreAskedOnTheUiThread) {
    makeTree(src(), {"a.jpg", "b.jpg"});
    ASSERT_TRUE(writeFile(dst(QStringLiteral("a.jpg")), "old"));
    UiThreadPrompt prompt;

    const CopyReport report = RunTransfer(
        nullptr, {{src(QStringLiteral("a.jpg")), src(QStringLiteral("b.jpg"))}, dst(), TransferKind::Copy},
        prompt, knownPictures());

    EXPECT_EQ(prompt.asked, QStringList{"a.jpg"});
    EXPECT_TRUE(prompt.onUiThread);
    EXPECT_EQ(report.copied, 2);
    EXPECT_EQ(snapshot(dst()), (Tree{{"a.jpg", "file:bytes of a.jpg"}, {"b.jpg", "file:bytes of b.jpg"}}));
}

} // namespace
} // namespace vistrel
