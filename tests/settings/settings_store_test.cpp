/*
 * Covers the main contract of the store: which values a save writes and in what order, and which
 * field each stored value reaches on load. Whole-file tests compare a full round trip and the
 * exact bytes of a first save. Parameterized tests then vary the window state, leave out the key,
 * or store one value at a time. The load tests compare the complete loadedValues() list, so a
 * value that lands in the wrong field fails as surely as one that is lost.
 */
#include "settings/settings_store_fixture.h"

namespace vistrel {
namespace {

using namespace test;

TEST_F(SettingsStoreTest, EveryValueSurvivesSaveAndLoad) {
    const FakeSettingsTarget saved = ChangedEverywhere();
    const QStringList defaults = Fresh().loadedValues();
    const QStringList expected = ExpectedAfterReload(saved);
    // Index 0 is Maximized, which ChangedEverywhere() leaves alone.
    for (qsizetype i = 1; i < defaults.size(); ++i) // all but "Maximized" differ, or the test proves nothing
        EXPECT_NE(expected[i], defaults[i]);

    FakeSettingsTarget source = saved;
    ASSERT_TRUE(SaveSettings(source, path));
    FakeSettingsTarget loaded = Fresh();
    // The set of existing folders is not stored in the file, so it has to be carried over by hand;
    // otherwise the recent folders would be dropped.
    loaded.existingFolders = saved.existingFolders;
    ASSERT_TRUE(LoadSettings(loaded, path));
    EXPECT_EQ(loaded.loadedValues(), expected);
}

// Pins names, order, number format and the closing blank line byte for byte, so any change to the
// file format shows up here. Numbers are eight lowercase hex digits: Width 640 is 00000280 and the
// small rectangle's Bottom 1080 is 00000438.
TEST_F(SettingsStoreTest, FirstSaveWritesEveryValueInOrder) {
    FakeSettingsTarget t = Fresh();
    // Set to a path other than windowState.LastSelectedPath, which is /opt/vistrel/. The file must
    // show /home/ann, because a save takes this value from the tree and not from the field that a
    // load fills.
    t.treeSelected = QStringLiteral("/home/ann");
    t.recent.add(QStringLiteral("/home/ann"));
    ASSERT_TRUE(SaveSettings(t, path));
    EXPECT_EQ(ReadBytes(path), QByteArray(R"(REGEDIT4

[HKEY_CURRENT_USER\Software\Torvenna Vistrel v1.00\Main]
"Top"=dword:00000032
"Left"=dword:00000064
"Width"=dword:00000280
"Height"=dword:000001e0
"PrevWindowsRect_sm.Top"=dword:00000000
"PrevWindowsRect_sm.Left"=dword:00000000
"PrevWindowsRect_sm.Right"=dword:000000d5
"PrevWindowsRect_sm.Bottom"=dword:00000438
"Maximized"=dword:00000000
"Application.ShowHint"=dword:00000001
"FThreshold"=dword:0000000a
"SlideShowDelay"=dword:00000000
"SlideShowLoop"=dword:00000000
"FSnapToDesk"=dword:00000001
"LoadLastImage"=dword:00000001
"TrayIcon.MinimizeToTray"=dword:00000001
"TrayIcon.StartMinimized"=dword:00000000
"LastHomePath"=""
"LastSelectedPath"="/home/ann"
"DefSaveJpegProgressive"=dword:00000000
"DefSaveJpegQuality"=dword:00000055
"RewindMediaWhenStopped"=dword:00000001
"LoopMediaStyle"=dword:00000000
"LoopMediaCount"=dword:00000002
"FDirectory"="/opt/vistrel/"
"PanelFolders.Height"=dword:00000051
"PanelNotes.Height"=dword:00000053
"PanelSide.Width"=dword:000000d5
"CurrentViewFileName"=""
"opd.InitialDir"=""
"sd.InitialDir"=""
"AlwaysFitToWindow"=dword:00000000
"ShowMovieFiles"=dword:00000000
"MRUHome0"="/home/ann"
"fFileListViewSortCol"=dword:00000000

)"));
}

// --- write order by window state ---

struct OrderCase {
    const char* label;
    bool maximized;
    qint32 viewMode;
    QStringList head; // the names before "Application.ShowHint"
};

// Runs on a path with no file yet, so a value that the state skips is absent from the file instead
// of left over from an earlier save.
class SettingsStoreOrder : public SettingsStoreTest, public testing::WithParamInterface<OrderCase> {};

TEST_P(SettingsStoreOrder, FirstSaveWritesTheValuesOfItsState) {
    FakeSettingsTarget t = Fresh();
    t.maximized = GetParam().maximized;
    t.windowState.ViewMode = GetParam().viewMode;
    // Two folders give two MRUHome names, which shows that they stand together before the sort
    // column.
    t.recent.add(QStringLiteral("/b"));
    t.recent.add(QStringLiteral("/a"));
    ASSERT_TRUE(SaveSettings(t, path));
    RegistryKey key(path);
    ASSERT_EQ(key.openExisting(), RegistryKey::OpenStatus::Opened);
    // These names follow in every window state; only the part before them depends on it.
    const QStringList tail = {"Application.ShowHint",
                              "FThreshold",
                              "SlideShowDelay",
                              "SlideShowLoop",
                              "FSnapToDesk",
                              "LoadLastImage",
                              "TrayIcon.MinimizeToTray",
                              "TrayIcon.StartMinimized",
                              "LastHomePath",
                              "LastSelectedPath",
                              "DefSaveJpegProgressive",
                              "DefSaveJpegQuality",
                              "RewindMediaWhenStopped",
                              "LoopMediaStyle",
                              "LoopMediaCount",
                              "FDirectory",
                              "PanelFolders.Height",
                              "PanelNotes.Height",
                              "PanelSide.Width",
                              "CurrentViewFileName",
                              "opd.InitialDir",
                              "sd.InitialDir",
                              "AlwaysFitToWindow",
                              "ShowMovieFiles",
                              "MRUHome0",
                              "MRUHome1",
                              "fFileListViewSortCol"};
    // Compares lists, so a wrong order fails just as a missing or an extra name does.
    EXPECT_EQ(key.valueNames(), GetParam().head + tail);
    EXPECT_EQ(key.readBool(QStringLiteral("Maximized")), GetParam().maximized);
}

const QStringList Bounds = {"Top", "Left", "Width", "Height"};
// The file order is Top, Left, Right, Bottom, while a Rect is filled as left, top, right, bottom.
const QStringList SmallRect = {"PrevWindowsRect_sm.Top", "PrevWindowsRect_sm.Left",
                               "PrevWindowsRect_sm.Right", "PrevWindowsRect_sm.Bottom"};

// View mode 1 writes both groups, and modes 0 and 2 only the small rectangle. Being maximized
// outweighs the mode: with mode 0 the small rectangle is left out too, and Maximized is the one
// value before the common tail.
INSTANTIATE_TEST_SUITE_P(
    States, SettingsStoreOrder,
    testing::Values(OrderCase{"normal", false, 1, Bounds + SmallRect + QStringList{"Maximized"}},
                    OrderCase{"small", false, 0, SmallRect + QStringList{"Maximized"}},
                    OrderCase{"full_screen", false, 2, SmallRect + QStringList{"Maximized"}},
                    OrderCase{"maximized", true, 1, {"Maximized"}},
                    OrderCase{"maximized_small", true, 0, {"Maximized"}}),
    [](const testing::TestParamInfo<OrderCase>& p) { return p.param.label; });

// --- a key that is not there ---

class SettingsStoreNoKey : public SettingsStoreTest, public testing::WithParamInterface<const char*> {};

// A missing key is not damage: the load returns false, but the target stays as it was, no window
// call is made and an existing file remains at its path.
TEST_P(SettingsStoreNoKey, ChangesNothing) {
    const char* content = GetParam();
    // A null parameter stands for no file at all.
    if (content) {
        ASSERT_TRUE(WriteBytes(path, content));
    }
    FakeSettingsTarget t = Fresh();
    // Makes /a loadable, so that the MRUHome0 of the other key could show up in the list if the
    // store read the wrong key.
    t.existingFolders.insert(QStringLiteral("/a"));
    const QStringList before = t.loadedValues();
    EXPECT_FALSE(LoadSettings(t, path));
    EXPECT_EQ(t.loadedValues(), before);
    EXPECT_TRUE(t.windowCalls.isEmpty());
    EXPECT_EQ(QFileInfo::exists(path), content != nullptr); // loading creates nothing
}

// The last content has familiar value names under a different key, which must not be taken for the
// store's own.
INSTANTIATE_TEST_SUITE_P(
    Cases, SettingsStoreNoKey,
    testing::Values(nullptr, "REGEDIT4\n",
                    "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Other]\n\"Top\"=dword:00000001\n"
                    "\"MRUHome0\"=\"/a\"\n"));

// --- one value at a time reaches its own target and nothing else ---

struct SingleValue {
    // A raw line of the file, placed under the store's key by KeyFile().
    const char* stored;
    const char* loaded; // the line of loadedValues() it changes
};

class SettingsStoreSingleValue : public SettingsStoreTest, public testing::WithParamInterface<SingleValue> {};

// Loads a file with a single value into a fresh target. The fields without a stored value must
// keep what Fresh() gave them, and the load still counts as a success.
TEST_P(SettingsStoreSingleValue, SetsOnlyItsTarget) {
    ASSERT_TRUE(WriteBytes(path, KeyFile(GetParam().stored)));
    FakeSettingsTarget t = Fresh();
    // Needed by the MRUHome7 case alone, whose folder would otherwise be skipped as missing.
    t.existingFolders.insert(QStringLiteral("/x/r"));
    QStringList expected = t.loadedValues();
    // The two names can differ: TrayIcon.MinimizeToTray in the file is MinimizeToTray in the list
    // of the fake target.
    ReplaceLine(expected, QString::fromUtf8(GetParam().loaded));
    ASSERT_TRUE(LoadSettings(t, path));
    EXPECT_EQ(t.loadedValues(), expected);
}

// Each stored value differs from the one in Fresh(), so a value that is not read cannot pass
// unnoticed. Numbers are signed: fffffff8 gives -8, and 00000bb8 gives 3000. A recent folder
// stored only at number 7 becomes the first entry. Text may also be stored as hex bytes: the
// hex(2) form comes back with $HOME unexpanded, and the hex(1) form goes on after a backslash at
// the line end and is read as UTF-8.
INSTANTIATE_TEST_SUITE_P(
    Values, SettingsStoreSingleValue,
    testing::Values(SingleValue{"\"Maximized\"=dword:00000001", "Maximized=true"},
                    SingleValue{"\"Top\"=dword:00000007", "Top=7"},
                    SingleValue{"\"Left\"=dword:fffffff8", "Left=-8"},
                    SingleValue{"\"Width\"=dword:00000384", "Width=900"},
                    SingleValue{"\"Height\"=dword:00000385", "Height=901"},
                    SingleValue{"\"Application.ShowHint\"=dword:00000000", "ShowHint=false"},
                    SingleValue{"\"SlideShowLoop\"=dword:00000001", "SlideShowLoop=true"},
                    SingleValue{"\"SlideShowDelay\"=dword:00000bb8", "SlideShowDelay=3000"},
                    SingleValue{"\"FThreshold\"=dword:00000021", "FThreshold=33"},
                    SingleValue{"\"FSnapToDesk\"=dword:00000000", "FSnapToDesk=false"},
                    SingleValue{"\"LoadLastImage\"=dword:00000000", "LoadLastImage=false"},
                    SingleValue{"\"TrayIcon.MinimizeToTray\"=dword:00000000", "MinimizeToTray=false"},
                    SingleValue{"\"TrayIcon.StartMinimized\"=dword:00000001", "StartMinimized=true"},
                    SingleValue{"\"PrevWindowsRect_sm.Top\"=dword:00000001", "Small.Top=1"},
                    SingleValue{"\"PrevWindowsRect_sm.Left\"=dword:00000002", "Small.Left=2"},
                    SingleValue{"\"PrevWindowsRect_sm.Right\"=dword:00000003", "Small.Right=3"},
                    SingleValue{"\"PrevWindowsRect_sm.Bottom\"=dword:00000004", "Small.Bottom=4"},
                    SingleValue{"\"PanelFolders.Height\"=dword:00000064", "PanelFolders=100"},
                    SingleValue{"\"PanelSide.Width\"=dword:00000065", "PanelSide=101"},
                    SingleValue{"\"PanelNotes.Height\"=dword:00000066", "PanelNotes=102"},
                    SingleValue{"\"LastHomePath\"=\"/x/home\"", "LastHomePath=/x/home"},
                    SingleValue{"\"LastSelectedPath\"=\"/x/sel\"", "LastSelectedPath=/x/sel"},
                    SingleValue{"\"FDirectory\"=\"/x/fdir\"", "FDirectory=/x/fdir"},
                    SingleValue{"\"opd.InitialDir\"=\"/x/opd\"", "OpenDir=/x/opd"},
                    SingleValue{"\"sd.InitialDir\"=\"/x/sd\"", "SaveDir=/x/sd"},
                    SingleValue{"\"CurrentViewFileName\"=\"/x/a.jpg\"", "CurrentViewFileName=/x/a.jpg"},
                    SingleValue{"\"RewindMediaWhenStopped\"=dword:00000000", "RewindMediaWhenStopped=false"},
                    SingleValue{"\"LoopMediaStyle\"=dword:00000003", "LoopMediaStyle=3"},
                    SingleValue{"\"LoopMediaCount\"=dword:00000009", "LoopMediaCount=9"},
                    SingleValue{"\"DefSaveJpegProgressive\"=dword:00000001", "DefSaveJpegProgressive=true"},
                    SingleValue{"\"DefSaveJpegQuality\"=dword:00000032", "DefSaveJpegQuality=50"},
                    SingleValue{"\"AlwaysFitToWindow\"=dword:00000001", "AlwaysFitToWindow=true"},
                    SingleValue{"\"ShowMovieFiles\"=dword:00000001", "ShowMovieFiles=true"},
                    SingleValue{"\"MRUHome7\"=\"/x/r\"", "Recent=/x/r"},
                    SingleValue{"\"fFileListViewSortCol\"=dword:00000004", "SortColumn=4"},
                    // Empty text is a value like any other, not an absent one.
                    SingleValue{"\"LastSelectedPath\"=\"\"", "LastSelectedPath="},
                    SingleValue{"\"LastSelectedPath\"=hex(2):24,48,4f,4d,45,2f,78,00",
                                "LastSelectedPath=$HOME/x"},
                    SingleValue{"\"FDirectory\"=hex(1):2f,\\\n  c3,a9,00", "FDirectory=/\xC3\xA9"}));

} // namespace
} // namespace vistrel
