/*
 * Checks the rules behind a settings dialog in two parts. The first covers number fields, whose
 * text is corrected gently while the user types and fully when the field is left. The second
 * passes a filled set of dialog values to ApplySettingsDialog() with a target that logs each call,
 * and compares the log with the expected sequence for each view mode. Neither part needs a real
 * window.
 */
#include "settings/core/settings_dialog_rules.h"

#include <QStringList>
#include <gtest/gtest.h>

#include <limits>

namespace vistrel {
namespace {

struct EditCase {
    const char* name;
    const char* text;
    EditRange range;
    // Only a number that is too large is changed here; anything else stays as typed, since the
    // user may not have finished.
    const char* afterKeystroke;
    // Always a number within the range, whatever was typed.
    const char* whenLeft;
};

// GoogleTest finds this through the parameter's namespace and prints the case name on failure
// instead of the raw bytes of the struct.
void PrintTo(const EditCase& c, std::ostream* os) {
    *os << c.name;
}

class EditRules : public ::testing::TestWithParam<EditCase> {};

TEST_P(EditRules, KeystrokeAndLeavingGiveTheExpectedText) {
    const EditCase& c = GetParam();
    const QString text = QString::fromUtf8(c.text);
    EXPECT_EQ(TextAfterKeystroke(text, c.range), QString::fromUtf8(c.afterKeystroke));
    EXPECT_EQ(ClampedEditText(text, c.range), QString::fromUtf8(c.whenLeft));
}

// An empty field stays empty during typing, so a user can delete the old number first, and becomes
// 1 on leaving; -7 and 12a follow the same path. 4294967297 is 2^32 + 1: cut down to 32 bits it
// would be 1 and pass as valid, so getting 50 shows that the full value is compared.
INSTANTIATE_TEST_SUITE_P(
    Cases, EditRules,
    ::testing::Values(EditCase{"ZeroThreshold", "0", SnapThresholdRange, "0", "1"},
                      EditCase{"ThresholdAboveRange", "99", SnapThresholdRange, "50", "50"},
                      EditCase{"ThresholdTop", "50", SnapThresholdRange, "50", "50"},
                      EditCase{"ThresholdJustAbove", "51", SnapThresholdRange, "50", "50"},
                      EditCase{"QualityAboveRange", "150", JpegQualityRange, "100", "100"},
                      EditCase{"QualityTop", "100", JpegQualityRange, "100", "100"},
                      EditCase{"EmptyWaits", "", SnapThresholdRange, "", "1"},
                      EditCase{"BackspacedToOneDigit", "1", SnapThresholdRange, "1", "1"},
                      EditCase{"Negative", "-7", JpegQualityRange, "-7", "1"},
                      EditCase{"NotANumber", "12a", JpegQualityRange, "12a", "1"},
                      EditCase{"TooLongForSixtyFourBits", "99999999999999999999999", JpegQualityRange, "100",
                               "100"},
                      EditCase{"AboveThirtyTwoBits", "4294967297", SnapThresholdRange, "50", "50"},
                      EditCase{"HugeNegative", "-99999999999999999999999", SnapThresholdRange,
                               "-99999999999999999999999", "1"}),
    [](const ::testing::TestParamInfo<EditCase>& param) { return std::string(param.param.name); });

// Text that is not a whole number gives 0, which lies below both ranges used here and so ends up
// as 1 when clamped. A number too long for 64 bits gives the largest qint64 instead of 0, which
// lets the clamp choose the top of the range.
TEST(EditValue, ReadsDecimalTextAndZeroForAnythingElse) {
    EXPECT_EQ(EditValue(QStringLiteral("42")), 42);
    EXPECT_EQ(EditValue(QStringLiteral("")), 0);
    EXPECT_EQ(EditValue(QStringLiteral("x")), 0);
    EXPECT_EQ(EditValue(QStringLiteral("-")), 0);
    EXPECT_EQ(EditValue(QStringLiteral("1.5")), 0);
    EXPECT_EQ(EditValue(QStringLiteral("123456789012345678901")), std::numeric_limits<qint64>::max());
}

// Both 32-bit and 64-bit extremes must be clamped without wrapping around; 37 shows that a value
// inside the range is left alone.
TEST(ClampToRange, StoredExtremesStayInRange) {
    EXPECT_EQ(ClampToRange(std::numeric_limits<qint32>::max(), SnapThresholdRange), 50);
    EXPECT_EQ(ClampToRange(std::numeric_limits<qint32>::min(), SnapThresholdRange), 1);
    EXPECT_EQ(ClampToRange(std::numeric_limits<qint64>::max(), JpegQualityRange), 100);
    EXPECT_EQ(ClampToRange(200, SnapThresholdRange), 50);
    EXPECT_EQ(ClampToRange(37, JpegQualityRange), 37);
}

// Records every call in order, as one line each.
class RecordingTarget final : public SettingsDialogTarget {
public:
    explicit RecordingTarget(qint32 mode) : m_mode(mode) {}
    QStringList calls;
    // Fixed at construction, so the mode cannot change halfway through an apply.
    qint32 viewMode() const override { return m_mode; }
    // A bool is formatted as a number, so true is logged as 1 and false as 0: "folders 0".
    void setFoldersShown(bool v) override { calls << QStringLiteral("folders %1").arg(v); }
    void setNotesShown(bool v) override { calls << QStringLiteral("notes %1").arg(v); }
    void setMainToolbarShown(bool v) override { calls << QStringLiteral("toolbar %1").arg(v); }
    void setStatusBarShown(bool v) override { calls << QStringLiteral("status %1").arg(v); }
    void setHintsShown(bool v) override { calls << QStringLiteral("hints %1").arg(v); }
    void setSnapping(bool snap, qint32 t) override { calls << QStringLiteral("snap %1 %2").arg(snap).arg(t); }
    void setLoadLastImage(bool v) override { calls << QStringLiteral("last %1").arg(v); }
    // Both flags arrive in one call with startMin first, and the log keeps that order.
    void setTrayFlags(bool startMin, bool toTray) override {
        calls << QStringLiteral("tray %1 %2").arg(startMin).arg(toTray);
    }
    void setJpegDefaults(bool p, qint32 q) override { calls << QStringLiteral("jpeg %1 %2").arg(p).arg(q); }
    void setMoviesAndSoundsShown(bool v) override { calls << QStringLiteral("movies %1").arg(v); }

private:
    qint32 m_mode;
};

// Values that travel together differ from each other, so swapped arguments show: the tray pair
// must log as "tray 1 0". 33 and 77 lie inside their ranges, so clamping would not alter them.
SettingsDialogValues everythingFlipped() {
    SettingsDialogValues v;
    v.showFolders = false;
    v.showNotes = true;
    v.showMainToolbar = false;
    v.showStatusBar = false;
    v.showHints = false;
    v.loadLastImage = false;
    v.startMinimized = true;
    v.minimizeToTray = false;
    v.snapToDesk = true;
    v.snapThreshold = 33;
    v.jpegProgressive = false;
    v.jpegQuality = 77;
    v.showMoviesAndSounds = true;
    return v;
}

struct ApplyCase {
    const char* name;
    qint32 viewMode;
    // Whether setNotesShown() is expected to be called at all, not the value passed to it.
    bool notesApplied;
};

void PrintTo(const ApplyCase& c, std::ostream* os) {
    *os << c.name;
}

class ApplyOrder : public ::testing::TestWithParam<ApplyCase> {};

// The whole log is compared, so a missing, extra or reordered call fails the test.
TEST_P(ApplyOrder, EveryValueGoesToTheWindowInOrder) {
    RecordingTarget target(GetParam().viewMode);
    ApplySettingsDialog(everythingFlipped(), target);
    QStringList expected{QStringLiteral("folders 0")};
    // In mode 0 the notes call must be absent altogether; a "notes 0" entry would be wrong too.
    if (GetParam().notesApplied)
        expected << QStringLiteral("notes 1");
    expected << QStringLiteral("toolbar 0") << QStringLiteral("status 0") << QStringLiteral("hints 0")
             << QStringLiteral("snap 1 33") << QStringLiteral("last 0") << QStringLiteral("tray 1 0")
             << QStringLiteral("jpeg 0 77") << QStringLiteral("movies 1");
    EXPECT_EQ(target.calls, expected);
}

// Mode 0 is the one that skips the notes panel; modes 1 and 2 both apply it.
INSTANTIATE_TEST_SUITE_P(Modes, ApplyOrder,
                         ::testing::Values(ApplyCase{"Small", 0, false}, ApplyCase{"Normal", 1, true},
                                           ApplyCase{"FullScreen", 2, true}),
                         [](const ::testing::TestParamInfo<ApplyCase>& param) {
                             return std::string(param.param.name);
                         });

} // namespace
} // namespace vistrel
