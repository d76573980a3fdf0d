// The tray icon's rules and its watch over the notification area.
#include "main_form_fixture.h"

#include <QAction>
#include <QSystemTrayIcon>
#include <QTimer>

#include <memory>

namespace vistrel::testing {
namespace {

// The tray icon: "shown" is visible and not minimized.
enum class Where { Shown, MinimizedToTaskbar, HiddenInTray };

// One starting place for the window, with what a left click on the tray icon must lead to from
// there.
struct TrayCase {
    const char* name;
    Where where;
    bool shownAfterLeftClick;
};

// GoogleTest finds this function through the argument's namespace and names the case in its
// messages; otherwise it would print raw bytes.
void PrintTo(const TrayCase& c, std::ostream* os) {
    *os << c.name;
}

class TrayIconRules : public MainFormTest, public ::testing::WithParamInterface<TrayCase> {};

TEST_P(TrayIconRules, MenuAndLeftClickFollowWhereTheWindowIs) {
    const TrayCase& c = GetParam();
    auto form = makeForm(/*trayAvailable=*/true);
    // Decides where minimizing sends the window: into the tray when set, else to the taskbar.
    form->setMinimizeToTray(c.where == Where::HiddenInTray);
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    if (c.where != Where::Shown) {
        form->item(QStringLiteral("TBItem43"))->trigger();
        // Hiding follows the minimize with a delay, so it is waited for; on the taskbar the window
        // stays visible to Qt and is merely minimized.
        if (c.where == Where::HiddenInTray) {
            ASSERT_TRUE(QTest::qWaitFor([&] { return !form->isVisible(); }));
        }
        ASSERT_TRUE(form->windowState() & Qt::WindowMinimized);
    }
    const bool shown = c.where == Where::Shown;
    form->TBPopupMenu1Popup();
    EXPECT_EQ(form->item(QStringLiteral("TBItem90"))->isEnabled(), !shown);
    EXPECT_EQ(form->item(QStringLiteral("TBItem43"))->isEnabled(), shown);

    form->TrayIconMouseDown(QSystemTrayIcon::Trigger);
    EXPECT_EQ(form->isShownOnScreen(), c.shownAfterLeftClick);
    // Holds in all three cases: the shown window was set up to minimize to the taskbar, which does
    // not hide it.
    EXPECT_TRUE(form->isVisible());
}

INSTANTIATE_TEST_SUITE_P(
    Places, TrayIconRules,
    ::testing::Values(TrayCase{"ShownIsMinimized", Where::Shown, false},
                      TrayCase{"MinimizedToTheTaskbarIsRestored", Where::MinimizedToTaskbar, true},
                      TrayCase{"HiddenInTheTrayIsShown", Where::HiddenInTray, true}),
    [](const ::testing::TestParamInfo<TrayCase>& param) { return std::string(param.param.name); });

TEST_F(MainFormTest, ANotificationAreaThatComesLaterGetsTheIconAndItsLossBringsTheWindowBack) {
    // Shared with the lambda, so the test can change the answer after the form has been built.
    auto available = std::make_shared<bool>(false);
    MainFormEnvironment env = environment();
    env.trayAvailable = [available] { return *available; };
    auto form = std::make_unique<TMainForm>(env);
    ASSERT_NE(form->trayAreaTimer(), nullptr);
    EXPECT_TRUE(form->trayAreaTimer()->isActive());
    EXPECT_FALSE(form->trayIcon()->isVisible());
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));

    *available = true;
    // Called directly, so the test need not wait for the timer.
    form->TrayAreaCheck();
    EXPECT_TRUE(form->trayIcon()->isVisible());

    form->setMinimizeToTray(true);
    form->showMinimized();
    // The window is now reachable through the tray icon alone, which is why losing the area must
    // bring it back.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !form->isVisible(); }));

    *available = false;
    form->TrayAreaCheck();
    EXPECT_FALSE(form->trayIcon()->isVisible());
    EXPECT_TRUE(form->isShownOnScreen());

    // With no area, minimizing keeps the window on the taskbar.
    form->showMinimized();
    QCoreApplication::processEvents();
    EXPECT_TRUE(form->isVisible());
}

} // namespace
} // namespace vistrel::testing
