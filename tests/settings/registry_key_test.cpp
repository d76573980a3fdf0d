/*
 * Pins down, byte for byte, how one section of a REGEDIT4 text file is read, changed and written
 * back. A typical test places bytes at a path in a temporary folder, opens a RegistryKey with
 * openExisting() or openOrCreate(), reads or writes values, closes it and compares the file.
 * Changes are expected in the file once close() has returned true, so that result is checked
 * before the file is read. The tables cover the written and the readable forms of values; other
 * tests cover unrelated content, failed opens and damaged files, which are renamed and kept.
 */
#include "settings/core/registry_key.h"

#include "settings/settings_test_files.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <limits>

namespace vistrel {
namespace {

using test::DamagedCopies;
using test::KeyFile;
using test::ReadBytes;
using test::WriteBytes;
using Status = RegistryKey::OpenStatus;

// Each test gets its own fixture object and so its own temporary folder, which is deleted with the
// fixture. No file exists at path until a test writes one.
class RegistryKeyTest : public testing::Test {
protected:
    QTemporaryDir dir;
    // Built from dir, so dir has to stay declared above it. The sub folder does not exist at
    // first, which makes a successful write also prove that missing folders are created.
    QString path = dir.path() + QStringLiteral("/sub/Vistrel.reg");

    // Writes one value into a fresh file and returns the file's text.
    template <typename Write> QByteArray fileAfter(Write&& write) {
        // Created, not Opened, is the expected status because path must still be free; calling
        // this twice in one test would fail here. The checks are EXPECT because ASSERT can only be
        // used in functions that return void.
        RegistryKey key(path);
        EXPECT_EQ(key.openOrCreate(), Status::Created);
        write(key);
        EXPECT_TRUE(key.close());
        return ReadBytes(path);
    }
};

// --- the lines written for each value ---

struct IntegerLine {
    qint32 value;
    const char* line;
};

class RegistryKeyIntegerLine : public RegistryKeyTest, public testing::WithParamInterface<IntegerLine> {};

// Compares the exact text first and then reads it through a second RegistryKey, so the number must
// come from the file and not from the object that wrote it.
TEST_P(RegistryKeyIntegerLine, IsEightLowercaseHexDigitsAndReadsBack) {
    const QByteArray text =
        fileAfter([&](RegistryKey& key) { key.writeInteger(QStringLiteral("V"), GetParam().value); });
    EXPECT_EQ(text, KeyFile(GetParam().line));
    RegistryKey key(path);
    ASSERT_EQ(key.openExisting(), Status::Opened);
    EXPECT_EQ(key.readInteger(QStringLiteral("V")), GetParam().value);
}

// Negative numbers are stored as their 32-bit two's complement: 213 is 0xd5, so -213 becomes
// ffffff2b. The smallest and largest qint32 show that no bit is lost in either direction.
INSTANTIATE_TEST_SUITE_P(
    Values, RegistryKeyIntegerLine,
    testing::Values(IntegerLine{10, "\"V\"=dword:0000000a"}, IntegerLine{0, "\"V\"=dword:00000000"},
                    IntegerLine{-1, "\"V\"=dword:ffffffff"}, IntegerLine{-213, "\"V\"=dword:ffffff2b"},
                    IntegerLine{std::numeric_limits<qint32>::min(), "\"V\"=dword:80000000"},
                    IntegerLine{std::numeric_limits<qint32>::max(), "\"V\"=dword:7fffffff"}));

struct TextLine {
    const char* label;
    QString text;
    const char* lines;
};

class RegistryKeyTextLine : public RegistryKeyTest, public testing::WithParamInterface<TextLine> {};

// The text must survive a full round trip, whichever of the quoted and hex forms was chosen for
// it.
TEST_P(RegistryKeyTextLine, IsEscapedAndReadsBack) {
    const QByteArray text =
        fileAfter([&](RegistryKey& key) { key.writeText(QStringLiteral("V"), GetParam().text); });
    EXPECT_EQ(text, KeyFile(GetParam().lines));
    RegistryKey key(path);
    ASSERT_EQ(key.openExisting(), Status::Opened);
    EXPECT_EQ(key.readText(QStringLiteral("V")), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Values, RegistryKeyTextLine,
    testing::Values(TextLine{"plain", QStringLiteral("/home/ann"), "\"V\"=\"/home/ann\""},
                    TextLine{"empty", QString(), "\"V\"=\"\""},
                    TextLine{"quotes", QStringLiteral("say \"hi\""), "\"V\"=\"say \\\"hi\\\"\""},
                    TextLine{"backslashes", QStringLiteral("C:\\dir\\"), "\"V\"=\"C:\\\\dir\\\\\""},
                    TextLine{"non_ascii", QStringLiteral(u"/été/日本"),
                             "\"V\"=\"/\xC3\xA9t\xC3\xA9/\xE6\x97\xA5\xE6\x9C\xAC\""},
                    TextLine{"newline_as_hex", QStringLiteral("a\nb"), "\"V\"=hex(1):61,0a,62,00"},
                    TextLine{"tab_as_hex", QStringLiteral("\t"), "\"V\"=hex(1):09,00"},
                    TextLine{
                        "long_hex_wraps", QStringLiteral("/a\n") + QString(30, u'b'),
                        "\"V\"=hex(1):2f,61,0a,62,62,62,62,62,62,62,62,62,62,62,62,62,62,62,62,62,62,62,\\\n"
                        "  62,62,62,62,62,62,62,62,62,62,62,00"}),
    [](const testing::TestParamInfo<TextLine>& p) { return p.param.label; });

// Two values written in one session also show that new values are stored in the order of the
// calls.
TEST_F(RegistryKeyTest, BooleansAreWrittenAsZeroOrOne) {
    const QByteArray text = fileAfter([](RegistryKey& key) {
        key.writeBool(QStringLiteral("T"), true);
        key.writeBool(QStringLiteral("F"), false);
    });
    EXPECT_EQ(text, KeyFile("\"T\"=dword:00000001\n\"F\"=dword:00000000"));
}

// --- reading the forms a file may hold ---

struct StoredForm {
    // Becomes the test name, so it must be unique within the table and hold only letters, digits
    // and underscores.
    const char* label;
    const char* lines;
    // Selects the branch of the test's switch, and with it which of the two fields below is
    // compared.
    RegistryValueType type;
    QString text;   // for text types
    qint32 integer; // for DWORD
};

class RegistryKeyStoredForm : public RegistryKeyTest, public testing::WithParamInterface<StoredForm> {};

TEST_P(RegistryKeyStoredForm, ReadsAsItsType) {
    ASSERT_TRUE(WriteBytes(path, KeyFile(GetParam().lines)));
    RegistryKey key(path);
    ASSERT_EQ(key.openExisting(), Status::Opened);
    const QString name = QStringLiteral("V");
    // Asserted, because the checks below are picked by the expected type and would mislead if the
    // stored type were another.
    ASSERT_EQ(key.valueType(name), GetParam().type);
    switch (GetParam().type) {
    case RegistryValueType::DWord:
        EXPECT_EQ(key.readInteger(name), GetParam().integer);
        // Reading with the wrong type throws instead of converting, so a caller can tell a
        // mistyped value from a real one.
        EXPECT_THROW(key.readText(name), WrongValueType);
        break;
    case RegistryValueType::String:
    case RegistryValueType::ExpandString:
        EXPECT_EQ(key.readText(name), GetParam().text);
        EXPECT_THROW(key.readInteger(name), WrongValueType);
        EXPECT_THROW(key.readBool(name), WrongValueType);
        break;
    // A form without a reader is still a valid value: the file opens, the type is reported as
    // Other, and only the attempt to read it throws.
    case RegistryValueType::Other:
        EXPECT_THROW(key.readText(name), WrongValueType);
        EXPECT_THROW(key.readInteger(name), WrongValueType);
        break;
    }
}

// The bytes of hex(4) are little-endian, so fe,ff,ff,ff is 0xfffffffe, which is -2; with two bytes
// instead of four the value counts as Other. Text in hex form ends at the first zero byte, so
// 61,00,62,00 reads as "a", but the zero may also be absent. Expandable text is returned as
// stored, with $HOME left in place.
INSTANTIATE_TEST_SUITE_P(
    Forms, RegistryKeyStoredForm,
    testing::Values(
        StoredForm{"dword_upper_case", "\"V\"=DWORD:0000FFFF", RegistryValueType::DWord, {}, 0xffff},
        StoredForm{"dword_short", "\"V\"=dword:7", RegistryValueType::DWord, {}, 7},
        StoredForm{"dword_as_hex4", "\"V\"=hex(4):fe,ff,ff,ff", RegistryValueType::DWord, {}, -2},
        StoredForm{"spaces_around_equals", "\"V\" = \"x\"", RegistryValueType::String, QStringLiteral("x"),
                   0},
        StoredForm{"expand_not_expanded", "\"V\"=hex(2):24,48,4f,4d,45,2f,78,00",
                   RegistryValueType::ExpandString, QStringLiteral("$HOME/x"), 0},
        StoredForm{"expand_continued", "\"V\"=hex(2):2f,61,\\\n  2f,62,\\\n  00",
                   RegistryValueType::ExpandString, QStringLiteral("/a/b"), 0},
        StoredForm{"hex1_utf8", "\"V\"=hex(1):c3,a9,0a,00", RegistryValueType::String, QStringLiteral(u"é\n"),
                   0},
        StoredForm{"hex1_ends_at_zero", "\"V\"=hex(1):61,00,62,00", RegistryValueType::String,
                   QStringLiteral("a"), 0},
        StoredForm{"hex1_without_zero", "\"V\"=hex(1):61,62", RegistryValueType::String, QStringLiteral("ab"),
                   0},
        StoredForm{"empty_expand", "\"V\"=hex(2):", RegistryValueType::ExpandString, QString(), 0},
        StoredForm{"binary", "\"V\"=hex:01,02", RegistryValueType::Other, {}, 0},
        StoredForm{"qword", "\"V\"=hex(b):01,00,00,00,00,00,00,00", RegistryValueType::Other, {}, 0},
        StoredForm{"hex4_wrong_size", "\"V\"=hex(4):01,00", RegistryValueType::Other, {}, 0},
        StoredForm{"multi_string", "\"V\"=hex(7):61,00,00", RegistryValueType::Other, {}, 0}),
    [](const testing::TestParamInfo<StoredForm>& p) { return p.param.label; });

// A missing value has its own exception type, apart from WrongValueType, and valueExists() answers
// the question without throwing.
TEST_F(RegistryKeyTest, MissingValueThrowsNotFound) {
    ASSERT_TRUE(WriteBytes(path, KeyFile("\"V\"=dword:00000001")));
    RegistryKey key(path);
    ASSERT_EQ(key.openExisting(), Status::Opened);
    EXPECT_FALSE(key.valueExists(QStringLiteral("W")));
    EXPECT_THROW(key.readInteger(QStringLiteral("W")), ValueNotFound);
    EXPECT_THROW(key.readText(QStringLiteral("W")), ValueNotFound);
}

TEST_F(RegistryKeyTest, ValueNamesIgnoreCaseAndKeepTheirSpelling) {
    ASSERT_TRUE(WriteBytes(path, KeyFile("\"maximized\"=dword:00000005")));
    RegistryKey key(path);
    ASSERT_EQ(key.openExisting(), Status::Opened);
    // 5 reads as true, so a stored boolean need not be exactly 1.
    EXPECT_TRUE(key.readBool(QStringLiteral("Maximized")));
    // The write finds the existing line despite the different case and replaces only its data, so
    // the file keeps the lower-case name and gains no second line.
    key.writeBool(QStringLiteral("MAXIMIZED"), false);
    ASSERT_TRUE(key.close());
    EXPECT_EQ(ReadBytes(path), KeyFile("\"maximized\"=dword:00000000"));
}

TEST_F(RegistryKeyTest, SectionNameIgnoresCase) {
    // The section name differs from the usual spelling only in its upper and lower case, and must
    // still be found.
    ASSERT_TRUE(WriteBytes(path, "REGEDIT4\n\n[hkey_current_user\\SOFTWARE\\torvenna vistrel V1.00\\main]\n"
                                 "\"V\"=dword:00000003\n"));
    RegistryKey key(path);
    ASSERT_EQ(key.openExisting(), Status::Opened);
    EXPECT_EQ(key.readInteger(QStringLiteral("V")), 3);
}

TEST_F(RegistryKeyTest, LaterDuplicateLineWins) {
    ASSERT_TRUE(WriteBytes(path, KeyFile("\"V\"=dword:00000001\n\"W\"=\"w\"\n\"V\"=dword:00000002")));
    RegistryKey key(path);
    ASSERT_EQ(key.openExisting(), Status::Opened);
    EXPECT_EQ(key.readInteger(QStringLiteral("V")), 2);
    // The repeated name is listed once, at the place of its later line, hence W before V.
    EXPECT_EQ(key.valueNames(), QStringList({"W", "V"}));
}

// --- keeping what the file holds ---

TEST_F(RegistryKeyTest, RewriteKeepsOtherSectionsCommentsAndUnknownValues) {
    const QByteArray before =
        QByteArray("REGEDIT4\n\n; kept\n[HKEY_CURRENT_USER\\Software\\Other]\n"
                   "\"Keep\"=hex:01,\\\n    02\n\n[") +
        SettingsKeyName +
        "]\n\"A\"=dword:00000001\n\"Q\"=hex(b):01,00,00,00,00,00,00,00\n"
        "\"B\"=\"b\"\n@=\"default\"\n\n[HKEY_CURRENT_USER\\Software\\After]\n\"Z\"=dword:1\n";
    ASSERT_TRUE(WriteBytes(path, before));
    RegistryKey key(path);
    ASSERT_EQ(key.openExisting(), Status::Opened);
    // The empty name stands for the line that starts with @.
    EXPECT_EQ(key.readText(QString()), QStringLiteral("default"));
    // A changes from a number to text and must stay on its own line, ahead of Q.
    key.writeText(QStringLiteral("A"), QStringLiteral("now text"));
    // A new name goes after the section's last value and before the blank line that separates the
    // next section.
    key.writeInteger(QStringLiteral("New"), 3);
    ASSERT_TRUE(key.close());
    const QByteArray after = QByteArray("REGEDIT4\n\n; kept\n[HKEY_CURRENT_USER\\Software\\Other]\n"
                                        "\"Keep\"=hex:01,\\\n    02\n\n[") +
                             SettingsKeyName +
                             "]\n\"A\"=\"now text\"\n\"Q\"=hex(b):01,00,00,00,00,00,00,00\n"
                             "\"B\"=\"b\"\n@=\"default\"\n\"New\"=dword:00000003\n\n"
                             "[HKEY_CURRENT_USER\\Software\\After]\n\"Z\"=dword:1\n";
    EXPECT_EQ(ReadBytes(path), after);
}

TEST_F(RegistryKeyTest, CreatingTheKeyInAFileWithoutItAppendsItsSection) {
    const QByteArray other = "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Other]\n\"X\"=\"x\"\n";
    ASSERT_TRUE(WriteBytes(path, other));
    {
        RegistryKey key(path);
        // The file itself is valid and only the section is absent, so openExisting() fails while
        // the file keeps its name and content.
        EXPECT_EQ(key.openExisting(), Status::CannotOpen);
        // There is no open key to close, so the result is false.
        EXPECT_FALSE(key.close());
    }
    EXPECT_EQ(ReadBytes(path), other);
    RegistryKey key(path);
    ASSERT_EQ(key.openOrCreate(), Status::Created);
    key.writeInteger(QStringLiteral("V"), 1);
    ASSERT_TRUE(key.close());
    // The new section is set off by a blank line in front and followed by another one; the earlier
    // content stays unchanged.
    EXPECT_EQ(ReadBytes(path), other + "\n[" + SettingsKeyName + "]\n\"V\"=dword:00000001\n\n");
}

TEST_F(RegistryKeyTest, CloseWithoutChangesLeavesTheFileAlone) {
    // Uses CRLF line ends, so a rewrite that changed them would show up in the comparison even
    // though the values were equal.
    const QByteArray crlf =
        "REGEDIT4\r\n\r\n[" + QByteArray(SettingsKeyName) + "]\r\n\"V\"=dword:00000002\r\n";
    ASSERT_TRUE(WriteBytes(path, crlf));
    RegistryKey key(path);
    ASSERT_EQ(key.openExisting(), Status::Opened);
    EXPECT_EQ(key.readInteger(QStringLiteral("V")), 2);
    // Nothing had to be saved, which counts as success.
    EXPECT_TRUE(key.close());
    EXPECT_EQ(ReadBytes(path), crlf);
}

TEST_F(RegistryKeyTest, OpenExistingDoesNotCreateAMissingFile) {
    RegistryKey key(path);
    EXPECT_EQ(key.openExisting(), Status::CannotOpen);
    // Writing after a failed open does not throw; the failure is reported by close(), and the
    // value never reaches the disk.
    key.writeInteger(QStringLiteral("V"), 1);
    EXPECT_FALSE(key.close());
    EXPECT_FALSE(QFileInfo::exists(path));
    // Not even the parent folder may appear as a side effect.
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(path).absolutePath()));
}

// --- failures ---

TEST_F(RegistryKeyTest, CloseFailsWhenTheFolderCannotBeMade) {
    // A plain file occupies the place where the folder would have to be, so the folder cannot be
    // created.
    ASSERT_TRUE(WriteBytes(dir.path() + QStringLiteral("/plain"), "not a folder"));
    RegistryKey key(dir.path() + QStringLiteral("/plain/Vistrel.reg"));
    // Opening still reports Created, because nothing has been written yet. The failure only shows
    // in the result of close(), so callers have to check it.
    ASSERT_EQ(key.openOrCreate(), Status::Created);
    key.writeInteger(QStringLiteral("V"), 1);
    EXPECT_FALSE(key.close());
    EXPECT_EQ(ReadBytes(dir.path() + QStringLiteral("/plain")), QByteArray("not a folder"));
}

TEST_F(RegistryKeyTest, AFolderInPlaceOfTheFileCannotBeOpened) {
    // Puts a folder at the exact path of the settings file. It must not be treated as a damaged
    // file, so it keeps its name and no copy appears.
    ASSERT_TRUE(QDir().mkpath(path));
    RegistryKey key(path);
    EXPECT_EQ(key.openOrCreate(), Status::CannotOpen);
    EXPECT_FALSE(key.close());
    EXPECT_TRUE(QFileInfo(path).isDir());
    EXPECT_TRUE(DamagedCopies(path).isEmpty());
}

TEST_F(RegistryKeyTest, ControlCharacterInAValueNameIsRefused) {
    RegistryKey key(path);
    ASSERT_EQ(key.openOrCreate(), Status::Created);
    // Value text can fall back to hex, but a name has only the quoted form, so a line break in it
    // is refused at the write and not at close().
    EXPECT_THROW(key.writeInteger(QStringLiteral("a\nb"), 1), std::invalid_argument);
}

// --- damaged files ---

struct DamagedCase {
    const char* label;
    QByteArray bytes;
};

class RegistryKeyDamaged : public RegistryKeyTest, public testing::WithParamInterface<DamagedCase> {};

TEST_P(RegistryKeyDamaged, IsSetAsideAndCountsAsMissing) {
    ASSERT_TRUE(WriteBytes(path, GetParam().bytes));
    {
        RegistryKey key(path);
        // A damaged file gives the same status as a missing one; setAsidePath() tells where the
        // content went.
        EXPECT_EQ(key.openExisting(), Status::CannotOpen);
        const QStringList copies = DamagedCopies(path);
        ASSERT_EQ(copies.size(), 1);
        EXPECT_EQ(QFileInfo(key.setAsidePath()).fileName(), copies.first());
        // The copy must hold the damaged bytes unchanged, so that nothing of the user's file is
        // lost.
        EXPECT_EQ(ReadBytes(key.setAsidePath()), GetParam().bytes);
        EXPECT_FALSE(QFileInfo::exists(path));
    }
    // The same damage a second time, now through openOrCreate(), which sets the file aside and
    // starts an empty key.
    ASSERT_TRUE(WriteBytes(path, GetParam().bytes));
    RegistryKey key(path);
    ASSERT_EQ(key.openOrCreate(), Status::Created);
    key.writeInteger(QStringLiteral("V"), 1);
    ASSERT_TRUE(key.close());
    // Only the new value is present: nothing from the damaged file is carried over.
    EXPECT_EQ(ReadBytes(path), KeyFile("\"V\"=dword:00000001"));
    const QStringList copies = DamagedCopies(path);
    ASSERT_EQ(copies.size(), 2); // the second never replaced the first
    // DamagedCopies() returns bare file names, so the folder is put in front again.
    for (const QString& copy : copies)
        EXPECT_EQ(ReadBytes(QFileInfo(path).absolutePath() + u'/' + copy), GetParam().bytes);
}

// Valid content made too long by comments, so its size is the only reason to reject it. Each
// comment adds 1003 bytes, and the loop ends once the size is above the limit, not equal to it.
QByteArray oversized() {
    QByteArray bytes = KeyFile("\"V\"=dword:00000001");
    const QByteArray comment = "; " + QByteArray(1000, 'x') + "\n";
    while (bytes.size() <= RegistryKey::MaxFileSize)
        bytes += comment;
    return bytes;
}

// The two entries with zero bytes pass an explicit length, 16 and 9, because a plain C string
// would end at the first zero. Several rows sit just beyond an accepted form: a dword may have
// fewer than eight digits but not nine, and a hex byte needs both digits.
INSTANTIATE_TEST_SUITE_P(
    Cases, RegistryKeyDamaged,
    testing::Values(DamagedCase{"empty", QByteArray()},
                    DamagedCase{"garbage", "this is not a registry file\n"},
                    DamagedCase{"binary", QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16)},
                    DamagedCase{"bad_header", "REGEDIT5\n\n[HKEY_CURRENT_USER\\X]\n"},
                    DamagedCase{"zero_byte_in_text", KeyFile(QByteArray("\"V\"=\"a\0b\"", 9))},
                    DamagedCase{"invalid_utf8", KeyFile("\"V\"=\"\xff\xfe\"")},
                    DamagedCase{"value_outside_section", "REGEDIT4\n\"V\"=dword:00000001\n"},
                    DamagedCase{"unterminated_string", KeyFile("\"V\"=\"abc")},
                    DamagedCase{"unknown_escape", KeyFile("\"V\"=\"a\\nb\"")},
                    DamagedCase{"text_after_string", KeyFile("\"V\"=\"a\" b")},
                    DamagedCase{"dword_too_long", KeyFile("\"V\"=dword:000000001")},
                    DamagedCase{"dword_not_hex", KeyFile("\"V\"=dword:0000000g")},
                    DamagedCase{"hex_bad_byte", KeyFile("\"V\"=hex(2):4,00")},
                    DamagedCase{"continuation_at_end", KeyFile("\"V\"=hex(2):41,\\")},
                    DamagedCase{"no_equals", KeyFile("\"V\" dword:00000001")},
                    DamagedCase{"unclosed_section", "REGEDIT4\n\n[HKEY_CURRENT_USER\n"},
                    DamagedCase{"oversized", oversized()}),
    [](const testing::TestParamInfo<DamagedCase>& p) { return p.param.label; });

TEST_F(RegistryKeyTest, FileAtTheSizeCapIsRead) {
    QByteArray bytes = KeyFile("\"V\"=dword:00000001");
    // The 3 covers "; " and the line end, so the padding brings the size to exactly MaxFileSize.
    // Together with the oversized case this fixes the limit as inclusive.
    bytes += "; " + QByteArray(RegistryKey::MaxFileSize - bytes.size() - 3, 'x') + "\n";
    ASSERT_EQ(bytes.size(), RegistryKey::MaxFileSize);
    ASSERT_TRUE(WriteBytes(path, bytes));
    RegistryKey key(path);
    EXPECT_EQ(key.openExisting(), Status::Opened);
}

TEST_F(RegistryKeyTest, SetAsideNamesCountUpAndNeverReplace) {
    const QDateTime when(QDate(2026, 12, 15), QTime(5, 12, 34));
    // Month, day and time parts have two digits each, so hour 5 appears as 05.
    const QString base = path + QStringLiteral(".damaged-20261215-051234");
    ASSERT_TRUE(WriteBytes(base, "first"));
    // The first copy has no number and the next one gets -2, so with both names taken the third
    // must become -3.
    ASSERT_TRUE(WriteBytes(base + QStringLiteral("-2"), "second"));
    ASSERT_TRUE(WriteBytes(path, "third"));
    EXPECT_EQ(SetAsideDamagedFile(path, when), base + QStringLiteral("-3"));
    EXPECT_EQ(ReadBytes(base), QByteArray("first"));
    EXPECT_EQ(ReadBytes(base + QStringLiteral("-2")), QByteArray("second"));
    EXPECT_EQ(ReadBytes(base + QStringLiteral("-3")), QByteArray("third"));
    // The damaged file is moved, not copied, which leaves its path free for a new file.
    EXPECT_FALSE(QFileInfo::exists(path));
}

TEST_F(RegistryKeyTest, SetAsideOfAMissingFileFails) {
    // An empty string is the sign of failure, so callers must test for it before using the path.
    EXPECT_TRUE(SetAsideDamagedFile(path, QDateTime::currentDateTime()).isEmpty());
}

} // namespace
} // namespace vistrel
