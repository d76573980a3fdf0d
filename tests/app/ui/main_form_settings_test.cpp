// The settings dialog as a user drives it.
#include "main_form_fixture.h"
#include "settings/ui/settings_form.h"

#include <QAction>
#include <QCheckBox>
#include <QFocusEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <functional>

namespace vistrel::testing {
namespace {

// Opens the dialog through an item and lets drive work on it while it runs
// modally; drive must close it, and the dialog is closed anyway if it fails.
void runSettings(TMainForm& form, const char* item, const std::function<void(TSettings&)>& drive) {
    bool found = false;
    // Queued before the trigger, because the trigger does not return until the dialog closes; the
    // zero timer then fires inside the dialog's own event loop. The lambda can use the locals by
    // reference, as this function is still running then.
    QTimer::singleShot(0, &form, [&] {
        auto* dialog = form.findChild<TSettings*>();
        if (!dialog)
            return;
        found = true;
        drive(*dialog);
        // A drive that stops early, for example at a failed check, would leave the modal loop
        // running and the trigger would never return.
        if (dialog->isVisible())
            dialog->reject();
    });
    form.item(QString::fromLatin1(item))->trigger();
    EXPECT_TRUE(found) << item << " opened no settings dialog";
    EXPECT_EQ(form.findChild<TSettings*>(), nullptr) << "the dialog outlived its opening";
}

// Searches through all levels below parent, and T must fit the control: QWidget matches any kind,
// QLineEdit only edits. A wrong name is reported and still returned as null, since a fatal check
// cannot be used in a function that returns a value.
template <typename T> T* find(QWidget& parent, const char* name) {
    T* w = parent.findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
}

// Sends real key events, so limits that act on typing are run as they are for a user. Selecting
// all and deleting first makes the keys replace the old text, and empty keys leave the edit empty.
void typeInto(QLineEdit* edit, const QString& keys) {
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClicks(edit, keys);
}

// Hands the edit a focus-out event directly, so its handling on leaving runs before this returns,
// without needing an active window or another control to take the focus.
void leave(QLineEdit* edit) {
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QCoreApplication::sendEvent(edit, &out);
}

const char* const AllBoxes[] = {"CheckBox1", "CheckBox2", "CheckBox3", "CheckBox4", "CheckBox5",
                                "CheckBox6", "CheckBox7", "CheckBox8", "CheckBox9", "CheckBox11"};

// Every control changed from what the window holds.
void changeAllTwelve(TSettings& dialog) {
    // A click flips the box, so the outcome depends on what the window held: each box ends as the
    // opposite.
    for (const char* name : AllBoxes)
        find<QCheckBox>(dialog, name)->click();
    // Both numbers lie inside the limits, 1 to 50 and 1 to 100, so they are not clamped and can be
    // looked for later as 33 and 77.
    typeInto(find<QLineEdit>(dialog, "RzMultiEdit1"), QStringLiteral("33"));
    typeInto(find<QLineEdit>(dialog, "RzMultiEdit3"), QStringLiteral("77"));
}

// What the dialog can change on the window, one readable line each.
QStringList windowSettings(TMainForm& form) {
    // Taken before and after a dialog, two of these lists can be compared as a whole, and a
    // mismatch names the setting. The order matters to the expected list in the Save test.
    QStringList lines;
    for (const char* name : {"TBItem10", "TBItem30", "TBItem7", "TBItem9", "TBItem45", "TBItem44"})
        lines << QStringLiteral("%1 mark %2")
                     .arg(QLatin1String(name))
                     .arg(form.item(QLatin1String(name))->isChecked());
    // isHidden reads the control's own flag. isVisible would also be false while the window around
    // it is not shown.
    for (const char* name :
         {"PanelFolders", "Splitter1", "PanelNotes", "Splitter4", "PanelMainToolbar", "sb"})
        lines << QStringLiteral("%1 shown %2")
                     .arg(QLatin1String(name))
                     .arg(!form.control(QLatin1String(name))->isHidden());
    const MainWindowState& s = form.state();
    lines << QStringLiteral("hints %1 %2").arg(form.showHint()).arg(form.windowShowHint())
          << QStringLiteral("snap %1 %2").arg(s.FSnapToDesk).arg(s.FThreshold)
          << QStringLiteral("last image %1").arg(s.LoadLastImage)
          << QStringLiteral("tray %1 %2").arg(form.startMinimized()).arg(form.minimizeToTray())
          << QStringLiteral("jpeg %1 %2").arg(s.DefSaveJpegProgressive).arg(s.DefSaveJpegQuality);
    return lines;
}

class SettingsDialogTest : public MainFormTest {
protected:
    std::unique_ptr<TMainForm> shownForm(bool trayAvailable = true) {
        auto form = makeForm(trayAvailable);
        form->resize(900, 700);
        form->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        return form;
    }
};

struct CloseCase {
    const char* name;
    const char* item;
    std::function<void(TSettings&)> close;
};

// GoogleTest finds this by the argument's namespace and prints the name in failures, instead of
// the bytes of the struct.
void PrintTo(const CloseCase& c, std::ostream* os) {
    *os << c.name;
}

class SettingsDialogClosing : public SettingsDialogTest, public ::testing::WithParamInterface<CloseCase> {};

TEST_P(SettingsDialogClosing, ChangesNothing) {
    auto form = shownForm();
    const QStringList before = windowSettings(*form);
    runSettings(*form, GetParam().item, [](TSettings& dialog) {
        changeAllTwelve(dialog);
        GetParam().close(dialog);
        // Has to be checked in here: the dialog no longer exists once runSettings returns.
        EXPECT_FALSE(dialog.isVisible());
        EXPECT_EQ(dialog.result(), QDialog::Rejected);
    });
    EXPECT_EQ(windowSettings(*form), before);
}

INSTANTIATE_TEST_SUITE_P(
    Ways, SettingsDialogClosing,
    ::testing::Values(CloseCase{"CancelFromTheMenu", "TBItem6",
                                [](TSettings& d) {
                                    QTest::mouseClick(find<QPushButton>(d, "Button2"), Qt::LeftButton);
                                }},
                      CloseCase{"CloseBoxFromTheToolbar", "TBItem18", [](TSettings& d) { d.close(); }},
                      CloseCase{"EscapeIsNotBoundThenCloseBox", "TBItem6",
                                [](TSettings& d) {
                                    // A QDialog normally closes on Escape, so this dialog has to
                                    // hold the key back. The close call after it ends the modal
                                    // loop.
                                    QTest::keyClick(&d, Qt::Key_Escape);
                                    EXPECT_TRUE(d.isVisible()) << "Escape closed the dialog";
                                    d.close();
                                }}),
    [](const ::testing::TestParamInfo<CloseCase>& param) { return std::string(param.param.name); });

TEST_F(SettingsDialogTest, SaveAppliesEveryControlToTheWindowAndTheStoreKeepsIt) {
    auto form = shownForm();
    runSettings(*form, "TBItem6", [](TSettings& dialog) {
        changeAllTwelve(dialog);
        QTest::mouseClick(find<QPushButton>(dialog, "Button1"), Qt::LeftButton);
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
    });
    // Fixed text in the order of windowSettings. Each flag is the opposite of a fresh window's:
    // the notes panel starts hidden and ends shown, the folders start shown and end hidden. The
    // two numbers are the typed ones.
    const QStringList expected{"TBItem10 mark 0",
                               "TBItem30 mark 1",
                               "TBItem7 mark 0",
                               "TBItem9 mark 0",
                               "TBItem45 mark 0",
                               "TBItem44 mark 0",
                               "PanelFolders shown 0",
                               "Splitter1 shown 0",
                               "PanelNotes shown 1",
                               "Splitter4 shown 1",
                               "PanelMainToolbar shown 0",
                               "sb shown 0",
                               "hints 0 0",
                               "snap 0 33",
                               "last image 0",
                               "tray 1 0",
                               "jpeg 1 77"};
    EXPECT_EQ(windowSettings(*form), expected);
    // The store writes them at close, not the dialog.
    EXPECT_FALSE(settingsText().contains(QStringLiteral("dword:00000021")));
    form->close();
    const QString stored = settingsText();
    // The store holds eight lower-case hex digits: 33 is 00000021, and 77 is 4 times 16 plus 13,
    // so 0000004d.
    for (const char* line :
         {"\"FThreshold\"=dword:00000021", "\"FSnapToDesk\"=dword:00000000",
          "\"DefSaveJpegQuality\"=dword:0000004d", "\"TrayIcon.StartMinimized\"=dword:00000001",
          "\"Application.ShowHint\"=dword:00000000"})
        EXPECT_TRUE(stored.contains(QLatin1String(line))) << line;
}

TEST_F(SettingsDialogTest, SmallModeIgnoresTheNotesBox) {
    auto form = shownForm();
    form->state().ViewMode = 0;
    const bool mark = form->item(QStringLiteral("TBItem30"))->isChecked();
    runSettings(*form, "TBItem6", [](TSettings& dialog) {
        QCheckBox* notes = find<QCheckBox>(dialog, "CheckBox2");
        EXPECT_FALSE(notes->isChecked());
        // Asks for the notes to be shown. In this mode Save must drop the request, so neither the
        // panel nor the mark of TBItem30 moves.
        notes->click();
        dialog.Button1Click();
    });
    EXPECT_TRUE(form->control(QStringLiteral("PanelNotes"))->isHidden());
    EXPECT_EQ(form->item(QStringLiteral("TBItem30"))->isChecked(), mark);
}

TEST_F(SettingsDialogTest, ToolbarClearedBySaveStaysClearedForTheToggle) {
    auto form = shownForm();
    runSettings(*form, "TBItem18", [](TSettings& dialog) {
        find<QCheckBox>(dialog, "CheckBox3")->click();
        dialog.Button1Click();
    });
    // The toggle sees the mark the dialog cleared, so one click shows it again.
    form->item(QStringLiteral("TBItem7"))->trigger();
    EXPECT_FALSE(form->control(QStringLiteral("PanelMainToolbar"))->isHidden());
    EXPECT_TRUE(form->item(QStringLiteral("TBItem7"))->isChecked());
}

// One row of the clamping test: the same keys are typed in two separate openings, once to leave
// the edit and cancel, once to save.
struct EditCase {
    const char* name;
    const char* edit;
    const char* keys;
    const char* afterKeys;  // shown while typing
    const char* afterLeave; // shown once the edit loses the focus
    qint32 saved;           // on the window after typing and Save at once
};

void PrintTo(const EditCase& c, std::ostream* os) {
    *os << c.name;
}

class SettingsDialogEdits : public SettingsDialogTest, public ::testing::WithParamInterface<EditCase> {};

TEST_P(SettingsDialogEdits, ClampWhenLeftAndOnSave) {
    const EditCase& c = GetParam();
    auto form = shownForm();
    runSettings(*form, "TBItem6", [&c](TSettings& dialog) {
        QLineEdit* edit = find<QLineEdit>(dialog, c.edit);
        typeInto(edit, QString::fromLatin1(c.keys));
        // The upper limit acts while typing, the lower one only later: 99 has already become 50
        // here, but 0 stays 0 until the edit is left, and the field may be empty in between.
        EXPECT_EQ(edit->text(), QLatin1String(c.afterKeys));
        leave(edit);
        EXPECT_EQ(edit->text(), QLatin1String(c.afterLeave));
        dialog.Button2Click();
    });
    runSettings(*form, "TBItem6", [&c](TSettings& dialog) {
        QLineEdit* edit = find<QLineEdit>(dialog, c.edit);
        typeInto(edit, QString::fromLatin1(c.keys));
        QTest::mouseClick(find<QPushButton>(dialog, "Button1"), Qt::LeftButton);
        EXPECT_EQ(edit->text(), QString::number(c.saved));
    });
    const bool threshold = QLatin1String(c.edit) == QLatin1String("RzMultiEdit1");
    EXPECT_EQ(threshold ? form->state().FThreshold : form->state().DefSaveJpegQuality, c.saved);
}

// The limits seen here are 1 to 50 for the threshold and 1 to 100 for the quality. 150 passes
// through 1 and 15 and is cut to 100 at the last key; an empty edit falls back to the lower limit,
// 1.
INSTANTIATE_TEST_SUITE_P(
    Cases, SettingsDialogEdits,
    ::testing::Values(EditCase{"ThresholdZero", "RzMultiEdit1", "0", "0", "1", 1},
                      EditCase{"ThresholdTooLarge", "RzMultiEdit1", "99", "50", "50", 50},
                      EditCase{"ThresholdRetyped", "RzMultiEdit1", "7", "7", "7", 7},
                      EditCase{"ThresholdEmpty", "RzMultiEdit1", "", "", "1", 1},
                      EditCase{"QualityTooLarge", "RzMultiEdit3", "150", "100", "100", 100},
                      EditCase{"QualityRetyped", "RzMultiEdit3", "5", "5", "5", 5},
                      EditCase{"QualityEmpty", "RzMultiEdit3", "", "", "1", 1}),
    [](const ::testing::TestParamInfo<EditCase>& param) { return std::string(param.param.name); });

// dword holds eight hex digits as the store writes them, and shown is the corrected value as
// decimal text, which is also what Save must bring to the window.
struct StoredCase {
    const char* name;
    const char* valueName;
    const char* dword;
    const char* edit;
    const char* shown;
};

void PrintTo(const StoredCase& c, std::ostream* os) {
    *os << c.name;
}

class SettingsDialogStored : public SettingsDialogTest, public ::testing::WithParamInterface<StoredCase> {};

// A hand-edited value shows corrected, stays as written unless saved, and
// never overflows on its way.
TEST_P(SettingsDialogStored, ShowsCorrectedAndIsKeptUntilSaved) {
    const StoredCase& c = GetParam();
    // The same text is written and later searched for, so it must match the store's own format
    // exactly, with lower-case digits.
    const QString line =
        QStringLiteral("\"%1\"=dword:%2").arg(QLatin1String(c.valueName), QLatin1String(c.dword));
    writeSettings(line + QStringLiteral("\r\n"));
    {
        // The inner block ends this form before the second one is built, so the second has to take
        // the value from the store.
        auto form = shownForm();
        runSettings(*form, "TBItem6", [&c](TSettings& dialog) {
            EXPECT_EQ(find<QLineEdit>(dialog, c.edit)->text(), QLatin1String(c.shown));
            dialog.Button2Click();
        });
        form->close();
    }
    EXPECT_TRUE(settingsText().contains(line)) << "the stored value was changed without Save";
    auto form = shownForm();
    // Saves without touching a control: the corrected number the edit shows is now the one the
    // window gets.
    runSettings(*form, "TBItem6", [](TSettings& dialog) { dialog.Button1Click(); });
    const bool threshold = QLatin1String(c.edit) == QLatin1String("RzMultiEdit1");
    EXPECT_EQ(threshold ? form->state().FThreshold : form->state().DefSaveJpegQuality,
              QString::fromLatin1(c.shown).toInt());
}

// The words are read as signed 32-bit numbers: 000000c8 is 200 and is cut to 50, 7fffffff is
// 2147483647, 80000000 is -2147483648 and ffffffff is -1, so the last two rise to the lower limit
// 1. Read as unsigned they would end at the upper limit.
INSTANTIATE_TEST_SUITE_P(
    Values, SettingsDialogStored,
    ::testing::Values(StoredCase{"Threshold200", "FThreshold", "000000c8", "RzMultiEdit1", "50"},
                      StoredCase{"ThresholdZero", "FThreshold", "00000000", "RzMultiEdit1", "1"},
                      StoredCase{"ThresholdLargest", "FThreshold", "7fffffff", "RzMultiEdit1", "50"},
                      StoredCase{"ThresholdSmallest", "FThreshold", "80000000", "RzMultiEdit1", "1"},
                      StoredCase{"QualityMinusOne", "DefSaveJpegQuality", "ffffffff", "RzMultiEdit3", "1"},
                      StoredCase{"QualityLargest", "DefSaveJpegQuality", "7fffffff", "RzMultiEdit3", "100"}),
    [](const ::testing::TestParamInfo<StoredCase>& param) { return std::string(param.param.name); });

TEST_F(SettingsDialogTest, WithoutANotificationAreaTheTrayBoxesKeepTheirValuesDisabled) {
    writeSettings(QStringLiteral("\"TrayIcon.StartMinimized\"=dword:00000001\r\n"
                                 "\"TrayIcon.MinimizeToTray\"=dword:00000001\r\n"));
    for (const bool tray : {true, false}) {
        SCOPED_TRACE(tray ? "with a notification area" : "without one");
        auto form = makeForm(tray);
        runSettings(*form, "TBItem6", [tray](TSettings& dialog) {
            for (const char* name : {"CheckBox7", "CheckBox8"}) {
                QCheckBox* box = find<QCheckBox>(dialog, name);
                // A disabled box still shows the stored value, and Save must pass it on. If it
                // dropped to unchecked, one Save on a desktop without a tray would clear both
                // flags.
                EXPECT_TRUE(box->isChecked()) << name;
                EXPECT_EQ(box->isEnabled(), tray) << name;
                EXPECT_EQ(box->toolTip().contains(QLatin1String("notification area")), !tray) << name;
            }
            dialog.Button1Click();
        });
        EXPECT_TRUE(form->startMinimized());
        EXPECT_TRUE(form->minimizeToTray());
    }
}

// A target that only counts what reaches it.
class CountingTarget final : public SettingsDialogTarget {
public:
    int calls = 0;
    // Answers 1 and not 0, the mode in which Save ignores the notes box. Being asked for the mode
    // is no change, so it is not counted.
    qint32 viewMode() const override { return 1; }
    void setFoldersShown(bool) override { ++calls; }
    void setNotesShown(bool) override { ++calls; }
    void setMainToolbarShown(bool) override { ++calls; }
    void setStatusBarShown(bool) override { ++calls; }
    void setHintsShown(bool) override { ++calls; }
    void setSnapping(bool, qint32) override { ++calls; }
    void setLoadLastImage(bool) override { ++calls; }
    void setTrayFlags(bool, bool) override { ++calls; }
    void setMoviesAndSoundsShown(bool) override { ++calls; }
    void setJpegDefaults(bool, qint32) override { ++calls; }
};

TEST(SettingsForm, OnWaylandSnappingIsOffAndSaysWhy) {
    SettingsDialogValues present;
    present.snapToDesk = true;
    for (const bool known : {true, false}) {
        CountingTarget target;
        // Built without a parent and never shown, since only the state of its controls is read.
        // The second option is the one that varies; the empty last one is the help callback.
        TSettings dialog(present, target, SettingsFormOptions{true, known, {}});
        for (const char* name : {"CheckBox9", "RzMultiEdit1"}) {
            QWidget* w = find<QWidget>(dialog, name);
            EXPECT_EQ(w->isEnabled(), known) << name;
            EXPECT_EQ(w->toolTip().contains(QLatin1String("Wayland")), !known) << name;
        }
        // Holds in both rounds: greying out the box must not turn the user's setting into off.
        EXPECT_TRUE(dialog.values().snapToDesk);
    }
}

TEST(SettingsForm, CaptionControlsAndButtonsAreAsDesigned) {
    CountingTarget target;
    int helps = 0;
    TSettings dialog(SettingsDialogValues{}, target, SettingsFormOptions{true, true, [&helps] { ++helps; }});
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Torvenna Vistrel Settings"));
    EXPECT_EQ(dialog.minimumSize(), dialog.maximumSize());
    // Lower bounds only, so the dialog may come out larger than this but not smaller.
    EXPECT_GE(dialog.width(), 427);
    EXPECT_GE(dialog.height(), 318);
    const std::pair<const char*, const char*> names[] = {{"CheckBox1", "Show folders"},
                                                         {"CheckBox2", "Show image notes"},
                                                         {"CheckBox3", "Show main toolbar"},
                                                         {"CheckBox4", "Show status bar"},
                                                         {"CheckBox5", "Show mouse tooltips"},
                                                         {"CheckBox6", "Load last image"},
                                                         {"CheckBox7", "Start in minimized state"},
                                                         {"CheckBox8", "Minimize to System Tray"},
                                                         {"CheckBox9", "Snap to edges of desktop"},
                                                         {"RzMultiEdit1", "Snap threshhold"},
                                                         {"CheckBox11", "Progressive"},
                                                         {"RzMultiEdit3", "Quality percentage"},
                                                         {"Button3", "Help"},
                                                         {"Button1", "Save"},
                                                         {"Button2", "Cancel"}};
    for (const auto& [name, caption] : names)
        EXPECT_EQ(find<QWidget>(dialog, name)->accessibleName(), QLatin1String(caption)) << name;
    EXPECT_TRUE(find<QPushButton>(dialog, "Button1")->isDefault());
    EXPECT_EQ(find<QLineEdit>(dialog, "RzMultiEdit1")->alignment() & Qt::AlignHorizontal_Mask,
              Qt::AlignRight);

    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    QTest::mouseClick(find<QPushButton>(dialog, "Button3"), Qt::LeftButton);
    EXPECT_EQ(helps, 1);
    EXPECT_TRUE(dialog.isVisible());
    // Building, showing and asking for help must leave the target untouched; its setters are for
    // Save.
    EXPECT_EQ(target.calls, 0);
}

} // namespace
} // namespace vistrel::testing
