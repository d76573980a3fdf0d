#pragma once

#include "app/ui/main_form.h"
#include "app/ui/screen_metrics.h"
#include "app/ui/vistrel_application.h"
#include "browser/ui/folder_tree_view.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

namespace vistrel::testing {

class FakeScreens final : public ScreenMetrics {
public:
    Rect work{0, 0, 1024, 738};
    Rect virt{0, 0, 1024, 768};
    Rect second{}; // a screen beside the primary one, when not empty
    Rect workArea() const override { return work; }
    Rect virtualScreen() const override { return virt; }
    Rect workAreaAt(QPoint p) const override {
        const bool onSecond = p.x() >= second.Left && p.x() < second.Right && p.y() >= second.Top &&
                              p.y() < second.Bottom;
        return onSecond ? second : work;
    }
    void changeWorkArea(const Rect& r) {
        work = r;
        emit workAreaChanged();
    }
};

// A main window over a settings file in a fresh temporary folder.
class MainFormTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        programFolder = dir.filePath(QStringLiteral("bin")) + QStringLiteral("/");
        QDir().mkpath(programFolder);
        settingsFile = dir.filePath(QStringLiteral("config/Torvenna/Vistrel.reg"));
        VistrelApplication::setShowHint(true);
        // Error boxes are recorded, never shown: a modal box would stop the test.
        VistrelApplication::setErrorPresenter([this](const QString& message) { errors.append(message); });
    }

    void TearDown() override { VistrelApplication::setErrorPresenter({}); }

    // What every test window gets; tests add their own prompts and sources.
    MainFormEnvironment environment(bool trayAvailable = false) {
        MainFormEnvironment env;
        env.screens = &screens;
        env.programFolder = programFolder;
        env.settingsFile = settingsFile;
        env.trayAvailable = [trayAvailable] { return trayAvailable; };
        return env;
    }

    std::unique_ptr<TMainForm> makeForm(bool trayAvailable = false) {
        return std::make_unique<TMainForm>(environment(trayAvailable));
    }

    // A 900 x 700 window shown once its tree has gone to the remembered folder.
    std::unique_ptr<TMainForm> showBrowsed(const MainFormEnvironment& env) {
        auto form = std::make_unique<TMainForm>(env);
        QSignalSpy browsed(form->folderTree(), &FolderTreeView::browsedTo);
        form->resize(900, 700);
        form->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        if (browsed.isEmpty()) {
            EXPECT_TRUE(browsed.wait(5000));
        }
        return form;
    }

    QString settingsText() const {
        QFile f(settingsFile);
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(f.readAll());
    }

    void writeSettings(const QString& values) {
        QDir().mkpath(QFileInfo(settingsFile).path());
        QFile f(settingsFile);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(
            QStringLiteral("REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\Torvenna Vistrel v1.00\\Main]\r\n")
                .toUtf8());
        f.write(values.toUtf8());
    }

    QTemporaryDir dir;
    QStringList errors; // messages the error handler showed
    QString programFolder;
    QString settingsFile;
    FakeScreens screens;
};

} // namespace vistrel::testing
