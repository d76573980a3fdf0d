/*
 * Checks how single values are interpreted: a type that does not fit, numbers read as booleans,
 * and texts and integers that must survive a round trip unchanged. The wrong-type tests save a
 * fully changed target, swap one line of the file and load it into a fresh target, so a skipped
 * value shows the fresh default among changed neighbours. The round-trip tests pass the same value
 * through several fields at once.
 */
#include "settings/settings_store_fixture.h"

#include <limits>

namespace vistrel {
namespace {

using namespace test;

// --- a value of the wrong type is skipped, the rest load ---

struct WrongType {
    const char* name;
    const char* stored;
    // This is the value of Fresh(), not the saved one: Top gives 50 although -20 was saved before
    // its line was replaced.
    const char* loaded; // its line of loadedValues() afterwards
};

class SettingsStoreWrongType : public SettingsStoreTest, public testing::WithParamInterface<WrongType> {};

TEST_P(SettingsStoreWrongType, IsSkipped) {
    FakeSettingsTarget saved = ChangedEverywhere();
    ASSERT_TRUE(SaveSettings(saved, path));
    replaceStoredLine(GetParam().name, GetParam().stored);
    QStringList expected = ExpectedAfterReload(saved);
    ReplaceLine(expected, QString::fromUtf8(GetParam().loaded));

    FakeSettingsTarget loaded = Fresh();
    loaded.existingFolders = saved.existingFolders;
    ASSERT_TRUE(LoadSettings(loaded, path));
    EXPECT_EQ(loaded.loadedValues(), expected);
}

// A type that does not fit is not converted, even if its text looks like a number. Recent folders
// are skipped one by one: without MRUHome0 the list still gets /b and /c from the numbers 1 and 2.
INSTANTIATE_TEST_SUITE_P(
    Values, SettingsStoreWrongType,
    testing::Values(WrongType{"Top", "\"12\"", "Top=50"}, WrongType{"Maximized", "\"1\"", "Maximized=false"},
                    WrongType{"Application.ShowHint", "hex(b):01,00,00,00,00,00,00,00", "ShowHint=true"},
                    WrongType{"FThreshold", "hex:0a,00,00,00", "FThreshold=10"},
                    WrongType{"DefSaveJpegProgressive", "\"1\"", "DefSaveJpegProgressive=false"},
                    WrongType{"LastHomePath", "dword:00000001", "LastHomePath="},
                    WrongType{"CurrentViewFileName", "hex(7):61,00,00", "CurrentViewFileName="},
                    WrongType{"MRUHome0", "dword:00000001", "Recent=/b|/c"},
                    WrongType{"fFileListViewSortCol", "\"3\"", "SortColumn=0"}));

// --- booleans: any nonzero DWORD is true ---

struct StoredBoolean {
    const char* dword;
    bool maximized;
};

class SettingsStoreMaximizedValue : public SettingsStoreTest,
                                    public testing::WithParamInterface<StoredBoolean> {};

// The window calls show the effect of the boolean. Hex 7b is 123, so a window that is not
// maximized gets top=123, while a maximized one gets only the maximize call.
TEST_P(SettingsStoreMaximizedValue, NonzeroMaximizesAndSkipsTheBounds) {
    ASSERT_TRUE(WriteBytes(
        path, KeyFile(QByteArray("\"Maximized\"=dword:") + GetParam().dword + "\n\"Top\"=dword:0000007b")));
    FakeSettingsTarget t = Fresh();
    ASSERT_TRUE(LoadSettings(t, path));
    EXPECT_EQ(t.maximized, GetParam().maximized);
    EXPECT_EQ(t.windowCalls, GetParam().maximized ? QStringList{"maximize"} : QStringList{"top=123"});
}

// 80000000 and ffffffff are negative as signed numbers, so a test for greater than zero would get
// them wrong.
INSTANTIATE_TEST_SUITE_P(Values, SettingsStoreMaximizedValue,
                         testing::Values(StoredBoolean{"00000000", false}, StoredBoolean{"00000001", true},
                                         StoredBoolean{"00000005", true}, StoredBoolean{"80000000", true},
                                         StoredBoolean{"ffffffff", true}));

// --- values that must come back exactly ---

class SettingsStoreTextRoundTrip : public SettingsStoreTest, public testing::WithParamInterface<QString> {};

// The text goes into two values of the file. A save writes opd.InitialDir right after
// CurrentViewFileName, so a text that is not closed properly would spoil openDir first.
TEST_P(SettingsStoreTextRoundTrip, ComesBackUnchanged) {
    FakeSettingsTarget saved = Fresh();
    saved.windowState.CurrentViewFileName = GetParam();
    saved.treeSelected = GetParam();
    saved.openDir = QStringLiteral("after");
    ASSERT_TRUE(SaveSettings(saved, path));
    FakeSettingsTarget loaded = Fresh();
    ASSERT_TRUE(LoadSettings(loaded, path));
    EXPECT_EQ(loaded.windowState.CurrentViewFileName, GetParam());
    EXPECT_EQ(loaded.windowState.LastSelectedPath, GetParam());
    EXPECT_EQ(loaded.openDir, QStringLiteral("after")); // nothing leaked into the next lines
    EXPECT_FALSE(loaded.maximized);
}

// Each text can break a simple writer. A final backslash would escape the closing quote, and a raw
// line break would end the line. The text with Maximized in it would become a line of its own if
// its quote and line break were written as they are, which the check of loaded.maximized would
// catch.
INSTANTIATE_TEST_SUITE_P(Texts, SettingsStoreTextRoundTrip,
                         testing::Values(QStringLiteral("say \"cheese\".jpg"),
                                         QStringLiteral("C:\\old\\path\\"), QStringLiteral("\\"),
                                         QStringLiteral("\""),
                                         QStringLiteral(u"/home/ann/Ünïcødé/日本語/🙂.png"),
                                         QStringLiteral("/tmp/two\nlines"), QStringLiteral("/tmp/cr\r\nlf"),
                                         QStringLiteral("tab\there"), QStringLiteral("  spaced  "),
                                         QStringLiteral("; like a comment"),
                                         QStringLiteral("[HKEY_CURRENT_USER\\Other]"),
                                         QStringLiteral("x\"\n\"Maximized\"=dword:00000001"),
                                         QStringLiteral("/long\n") + QString(200, u'y')));

class SettingsStoreIntegerRoundTrip : public SettingsStoreTest, public testing::WithParamInterface<qint32> {};

// No field is limited to a sensible range on the way: a JPEG quality or a sort column of -213
// comes back as it was.
TEST_P(SettingsStoreIntegerRoundTrip, ComesBackUnchanged) {
    const qint32 v = GetParam();
    FakeSettingsTarget saved = Fresh();
    saved.top = saved.left = saved.width = saved.height = v;
    saved.windowState.FThreshold = saved.windowState.DefSaveJpegQuality = v;
    saved.windowState.PrevWindowsRect_sm = Rect{v, v, v, v};
    saved.sortColumn = saved.foldersHeight = v;
    ASSERT_TRUE(SaveSettings(saved, path));
    FakeSettingsTarget loaded = Fresh();
    ASSERT_TRUE(LoadSettings(loaded, path));
    EXPECT_EQ(loaded.loadedValues(), ExpectedAfterReload(saved));
}

// Negative numbers are stored as their 32-bit pattern, so -1 becomes ffffffff and has to be read
// back as signed. The two limits show that the whole range fits.
INSTANTIATE_TEST_SUITE_P(Values, SettingsStoreIntegerRoundTrip,
                         testing::Values(std::numeric_limits<qint32>::min(), -213, -1, 0, 1,
                                         std::numeric_limits<qint32>::max()));

} // namespace
} // namespace vistrel
