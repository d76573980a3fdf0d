// Runs the built vistrel-protect with piped input and checks its work through
// CheckFolderPassword, as Vistrel will read it.
#include "browser/core/folder_password.h"
#include "browser/core/scrambler.h"
#include "folder_password_test_support.h"

#include <QFile>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace vistrel {
namespace {

using testing_support::ScriptedPrompt;
using testing_support::writeFile;

// An exitCode of -1 means that the tool did not start or did not end normally. The tests expect 0,
// 1 or 2, so such a run fails them.
struct RunResult {
    int exitCode = -1;
    QString out;
    QString err;
};

// Runs the tool with its settings in `configHome` (never the user's own).
RunResult runTool(const QStringList& arguments, const QByteArray& input,
                  const QString& configHome = QDir::tempPath() + QStringLiteral("/vistrel-protect-test-none")) {
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), configHome);
    process.setProcessEnvironment(environment);
    // VISTREL_BIN_DIR is a string literal set at build time and joined to the name by the
    // compiler, so the tool must have been built there before the tests run.
    process.start(QStringLiteral(VISTREL_BIN_DIR "/vistrel-protect"), arguments);
    RunResult result;
    if (!process.waitForStarted())
        return result;
    process.write(input);
    // Gives the tool the end of its input. Without it, a tool waiting for more would not return,
    // and the wait below has no time limit. The "NoInput" case relies on this too.
    process.closeWriteChannel();
    if (!process.waitForFinished(-1) || process.exitStatus() != QProcess::NormalExit)
        return result;
    result.exitCode = process.exitCode();
    result.out = QString::fromLocal8Bit(process.readAllStandardOutput());
    result.err = QString::fromLocal8Bit(process.readAllStandardError());
    return result;
}

// Each test protects its own temporary folder. The one-byte photo.png is there because
// CheckFolderPassword is given the path of a file in the folder, not the folder itself.
class ProtectToolTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        media = dir.filePath(QStringLiteral("photo.png"));
        ASSERT_TRUE(writeFile(media, "x"));
    }
    QString passwordFile() const { return dir.filePath(QStringLiteral("_info_.tv")); }
    // Starts with an empty last password and a new prompt on each call, so a password accepted
    // earlier cannot open the folder in a later check. The prompt has a single answer to give.
    bool opensWith(const QString& typed, quint16 key = DefaultFolderPasswordKey) {
        QString last;
        ScriptedPrompt prompt;
        prompt.answers.push_back(typed);
        return CheckFolderPassword(media, last, key, prompt);
    }

    QTemporaryDir dir;
    QString media;
};

TEST_F(ProtectToolTest, ProtectsAFolderThatVistrelThenOpensWithThePassword) {
    // Makes sure that the password suits the default key, so that a failure further down points to
    // the tool and not to the choice of password.
    ASSERT_EQ(CheckNewFolderPassword(QStringLiteral("Sesame Opens"), DefaultFolderPasswordKey),
              NewFolderPasswordProblem::None);
    const RunResult run = runTool({dir.path()}, "Sesame Opens\n");
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    ASSERT_TRUE(QFile::exists(passwordFile()));
    EXPECT_TRUE(opensWith(QStringLiteral("Sesame Opens")));
    EXPECT_FALSE(opensWith(QStringLiteral("sesame opens")));
    // The password must not be echoed; looking for its first word alone also catches a part of it.
    EXPECT_FALSE(run.out.contains(QStringLiteral("Sesame")));
    EXPECT_FALSE(run.err.contains(QStringLiteral("Sesame")));
}

TEST_F(ProtectToolTest, ReadsOnlyTheFirstLineAndDropsItsLineEnd) {
    // Both the \r and the \n have to go: with the \r kept, the typed "first" would not match.
    ASSERT_EQ(runTool({dir.path()}, "first\r\nsecond\n").exitCode, 0);
    EXPECT_TRUE(opensWith(QStringLiteral("first")));
}

TEST_F(ProtectToolTest, WritesUtf8) {
    // Five characters but seven bytes in UTF-8, as the two letters outside ASCII take two bytes
    // each.
    const QString password = QStringLiteral("K\u00E4se\u00DF");
    ASSERT_EQ(runTool({dir.path()}, password.toUtf8() + '\n').exitCode, 0);
    EXPECT_TRUE(opensWith(password));
}

TEST_F(ProtectToolTest, KeyOptionIsUsed) {
    ASSERT_EQ(
        runTool({QStringLiteral("--key"), QStringLiteral("0x1234"), dir.path()}, "pass-word\n").exitCode, 0);
    EXPECT_TRUE(opensWith(QStringLiteral("pass-word"), 0x1234));
    // The default key must fail here; otherwise the test would pass even if the option were
    // ignored.
    EXPECT_FALSE(opensWith(QStringLiteral("pass-word")));
}

TEST_F(ProtectToolTest, ReplacesAnExistingPassword) {
    ASSERT_EQ(runTool({dir.path()}, "old-one\n").exitCode, 0);
    const RunResult run = runTool({dir.path()}, "new-one\n");
    ASSERT_EQ(run.exitCode, 0);
    EXPECT_TRUE(run.out.contains(QStringLiteral("Changed")));
    EXPECT_TRUE(opensWith(QStringLiteral("new-one")));
    EXPECT_FALSE(opensWith(QStringLiteral("old-one")));
}

TEST_F(ProtectToolTest, RemoveDeletesThePasswordFile) {
    ASSERT_EQ(runTool({dir.path()}, "secret\n").exitCode, 0);
    ASSERT_EQ(runTool({QStringLiteral("--remove"), dir.path()}, QByteArray()).exitCode, 0);
    EXPECT_FALSE(QFile::exists(passwordFile()));
    // With the password file gone, any typed text is accepted, since there is nothing to check it
    // against.
    EXPECT_TRUE(opensWith(QStringLiteral("anything")));
    // Removing again is not an error.
    EXPECT_EQ(runTool({QStringLiteral("--remove"), dir.path()}, QByteArray()).exitCode, 0);
}

// Input that the tool must turn down; name becomes the last part of the test's name.
struct RefusedCase {
    const char* name;
    QByteArray input;
};

class ProtectToolRefusalTest : public ProtectToolTest, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(ProtectToolRefusalTest, RefusesAndWritesNothing) {
    const RunResult run = runTool({dir.path()}, GetParam().input);
    // 1 stands for a refused password or folder, as opposed to 2 for a wrong command line.
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_FALSE(run.err.isEmpty());
    EXPECT_FALSE(QFile::exists(passwordFile()));
}

// In "NotUtf8" the byte E9 opens a three-byte UTF-8 sequence, but "!" cannot continue it, so the
// input is invalid. "NoInput" ends before any line, while "EmptyLine" has a line with nothing in
// it.
INSTANTIATE_TEST_SUITE_P(Passwords, ProtectToolRefusalTest,
                         ::testing::Values(RefusedCase{"NoInput", QByteArray()},
                                           RefusedCase{"EmptyLine", "\n"}, RefusedCase{"TooShort", "ab\n"},
                                           RefusedCase{"TooLong", QByteArray(101, 'w') + '\n'},
                                           // 'z' is 0x7A, the default key's high byte: the first file byte
                                           // would be zero; "Open Sesame" meets a zero at a later byte.
                                           RefusedCase{"ScrambledZero", "zebra\n"},
                                           RefusedCase{"ScrambledZeroLater", "Open Sesame\n"},
                                           RefusedCase{"NotUtf8", "caf\xE9!\n"}),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

// The first path exists but is a file, the second does not exist; both get the same exit code.
TEST_F(ProtectToolTest, RefusesWhatIsNotAFolder) {
    EXPECT_EQ(runTool({media}, "secret\n").exitCode, 1);
    EXPECT_EQ(runTool({dir.filePath(QStringLiteral("none"))}, "secret\n").exitCode, 1);
}

TEST_F(ProtectToolTest, KeepsAnExistingPasswordWhenRefusing) {
    ASSERT_EQ(runTool({dir.path()}, "keep-me\n").exitCode, 0);
    // "x" is too short. The old password must still open the folder afterwards, so the refusal may
    // not come after the file has been emptied or removed.
    EXPECT_EQ(runTool({dir.path()}, "x\n").exitCode, 1);
    EXPECT_TRUE(opensWith(QStringLiteral("keep-me")));
}

struct UsageCase {
    const char* name;
    QStringList arguments;
};

// Does without the folder fixture, because a wrong command line has to be rejected before any
// folder matters.
class ProtectToolUsageTest : public ::testing::TestWithParam<UsageCase> {};

TEST_P(ProtectToolUsageTest, WrongUsageExitsWithTwo) {
    const RunResult run = runTool(GetParam().arguments, "secret\n");
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_TRUE(run.err.contains(QStringLiteral("--help")));
}

// 65536 is one more than a 16-bit key can hold. The key cases with a value also name /tmp, so the
// key is the only thing wrong with them.
INSTANTIATE_TEST_SUITE_P(
    Arguments, ProtectToolUsageTest,
    ::testing::Values(UsageCase{"NoFolder", {}},
                      UsageCase{"TwoFolders", {QStringLiteral("/a"), QStringLiteral("/b")}},
                      UsageCase{"UnknownOption", {QStringLiteral("--frobnicate"), QStringLiteral("/tmp")}},
                      UsageCase{"KeyTooBig",
                                {QStringLiteral("--key"), QStringLiteral("65536"), QStringLiteral("/tmp")}},
                      UsageCase{"KeyNotANumber", {QStringLiteral("--key=abc"), QStringLiteral("/tmp")}},
                      UsageCase{"KeyMissing", {QStringLiteral("--key")}}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

// Help that was asked for goes to standard output with exit code 0 and needs no folder, whereas
// the usage errors above go to standard error.
TEST(ProtectToolHelpTest, HelpExplainsAndSucceeds) {
    const RunResult run = runTool({QStringLiteral("--help")}, QByteArray());
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_TRUE(run.out.contains(QStringLiteral("--remove")));
    EXPECT_TRUE(run.out.contains(QStringLiteral("not encryption")));
}

} // namespace
} // namespace vistrel

namespace vistrel {
namespace {

// The key comes from Vistrel's own settings when the command line gives none.
TEST(ProtectToolKeySetting, UsesTheFolderPasswordKeySetting) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString config = dir.filePath(QStringLiteral("config"));
    // Opening a file for writing does not create its folders, so they have to be there first.
    QDir().mkpath(config + QStringLiteral("/Torvenna"));
    QFile settings(config + QStringLiteral("/Torvenna/Vistrel.reg"));
    ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
    // A dword in this format is written in hexadecimal, so 00001234 is the same key as the 0x1234
    // checked below.
    settings.write("REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\Torvenna Vistrel v1.00\\Main]\r\n"
                   "\"FolderPasswordKey\"=dword:00001234\r\n");
    // Closing writes out the buffered text; the tool is another process and would otherwise find
    // the file empty.
    settings.close();
    const QString folder = dir.filePath(QStringLiteral("album"));
    QDir().mkpath(folder);
    const QString media = folder + QStringLiteral("/photo.png");
    ASSERT_TRUE(testing_support::writeFile(media, "x"));

    ASSERT_EQ(runTool({folder}, "swordfish\n", config).exitCode, 0);
    // Tries the password with a given key, starting from an empty last password each time so that
    // one check cannot help the next.
    auto opens = [&](quint16 key) {
        QString last;
        testing_support::ScriptedPrompt prompt;
        prompt.answers.push_back(QStringLiteral("swordfish"));
        return CheckFolderPassword(media, last, key, prompt);
    };
    EXPECT_TRUE(opens(0x1234));
    EXPECT_FALSE(opens(DefaultFolderPasswordKey));
    // An explicit key wins over the setting.
    ASSERT_EQ(runTool({QStringLiteral("--key"), QStringLiteral("77"), folder}, "swordfish\n", config).exitCode, 0);
    // 77 is read as decimal and differs from the 0x1234 in the settings, so the folder opens with
    // it only if the option took precedence.
    EXPECT_TRUE(opens(77));
}

} // namespace
} // namespace vistrel
