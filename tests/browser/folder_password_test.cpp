/*
 * Checks when a folder counts as protected, how typed text is compared with the scrambled password
 * file, and what is remembered for the next media file. The main fixture puts a picture and, on
 * request, a password file into a temporary folder, then runs CheckFolderPassword with scripted
 * answers. lastPassword and the prompt's counters carry over from one call to the next, so the
 * order of the checks within a test matters. The rest covers a password file that cannot be opened
 * and the rules for choosing a new password.
 */
#include "browser/core/folder_password.h"

#include "browser/core/scrambler.h"
#include "folder_password_test_support.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <exception>
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

namespace vistrel {
namespace {

using testing_support::ScriptedPrompt;
using testing_support::writeFile;

// The tests scramble and check with this one key, except for the test that uses a different key on
// purpose.
constexpr quint16 Key = DefaultFolderPasswordKey;

// The media file is made for each test because the check refuses a path where no such file exists.
// The folder is open until a test calls one of the protect functions.
class FolderPasswordTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        media = dir.filePath(QStringLiteral("picture.jpg"));
        ASSERT_TRUE(writeFile(media, "not really a picture"));
    }
    QString passwordFile() const { return dir.filePath(QStringLiteral("_info_.tv")); }
    // Takes the bytes exactly as they are to stand in the file, for contents that no normal
    // password would give; protectWithPassword scrambles a real one first.
    void protectWith(const QByteArray& fileBytes) { ASSERT_TRUE(writeFile(passwordFile(), fileBytes)); }
    void protectWithPassword(const QString& password) {
        protectWith(ScrambleForFile(password.toUtf8(), Key));
    }
    // True means that the folder may be opened. Each call may use up a scripted answer and change
    // lastPassword, so two calls in a row can give different results.
    bool check() { return CheckFolderPassword(media, lastPassword, Key, prompt); }

    QTemporaryDir dir;
    QString media;
    QString lastPassword;
    ScriptedPrompt prompt;
};

TEST_F(FolderPasswordTest, PasswordFileIsBesideTheMediaFile) {
    EXPECT_EQ(FolderPasswordFilePath(QStringLiteral("/a/b/c.jpg")), QStringLiteral("/a/b/_info_.tv"));
    EXPECT_EQ(FolderPasswordFilePath(QStringLiteral("/c.jpg")), QStringLiteral("/_info_.tv"));
    // A path that ends in a slash names the folder itself, so the password file is looked for
    // inside it and not beside it.
    EXPECT_EQ(FolderPasswordFilePath(QStringLiteral("/a/b/")), QStringLiteral("/a/b/_info_.tv"));
}

TEST_F(FolderPasswordTest, NoPasswordFileMeansOpen) {
    EXPECT_TRUE(check());
    EXPECT_EQ(prompt.asked, 0);
}

TEST_F(FolderPasswordTest, MissingMediaFileIsRefusedBeforeThePasswordFileIsRead) {
    // The folder is protected and an answer is waiting; neither is used.
    protectWithPassword(QStringLiteral("secret"));
    prompt.answers.push_back(QStringLiteral("secret"));
    EXPECT_FALSE(CheckFolderPassword(dir.filePath(QStringLiteral("gone.jpg")), lastPassword, Key, prompt));
    EXPECT_EQ(prompt.asked, 0);
    // Not even an unreadable password file is looked at.
    ASSERT_TRUE(QFile::remove(passwordFile()));
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("_info_.tv")));
    EXPECT_FALSE(CheckFolderPassword(dir.filePath(QStringLiteral("gone.jpg")), lastPassword, Key, prompt));
}

// The path exists, but as a folder, and existing is not enough to pass.
TEST_F(FolderPasswordTest, AFolderIsNotAMediaFile) {
    EXPECT_FALSE(CheckFolderPassword(dir.path(), lastPassword, Key, prompt));
    EXPECT_EQ(prompt.asked, 0);
}

struct SizeCase {
    const char* name;
    int size;
    bool protects;
};

class PasswordFileSizeTest : public FolderPasswordTest, public ::testing::WithParamInterface<SizeCase> {};

// A size that does not protect gives true without a question, and the waiting cancel stays unused.
// A size that protects asks once, and the cancel makes the result false.
TEST_P(PasswordFileSizeTest, OnlyThreeToOneThousandBytesProtect) {
    // Non-zero file bytes, so that only the size decides.
    QByteArray fileBytes(GetParam().size, 'x');
    protectWith(fileBytes);
    prompt.answers.push_back(std::nullopt); // cancel if asked
    EXPECT_EQ(check(), !GetParam().protects);
    EXPECT_EQ(prompt.asked, GetParam().protects ? 1 : 0);
}

// The sizes lie on both sides of each limit: 2 and 3 at the lower end, 1000 and 1001 at the upper.
INSTANTIATE_TEST_SUITE_P(Sizes, PasswordFileSizeTest,
                         ::testing::Values(SizeCase{"Empty", 0, false}, SizeCase{"One", 1, false},
                                           SizeCase{"Two", 2, false}, SizeCase{"Three", 3, true},
                                           SizeCase{"Thousand", 1000, true},
                                           SizeCase{"ThousandAndOne", 1001, false}),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

// A password of n letters whose file bytes hold no zero: at each place the
// letter 'a' unless it would scramble to zero, then 'b'.
QByteArray passwordWithoutZeroFileBytes(int n) {
    QByteArray password;
    for (int i = 0; i < n; ++i) {
        password.append('a');
        // The whole text so far is scrambled again for each letter and its last byte examined, so
        // the choice is made for the letter's real place. A zero byte would end the stored
        // password early.
        if (ScrambleForFile(password, Key).endsWith('\0'))
            password.back() = 'b';
    }
    return password;
}

TEST_F(FolderPasswordTest, ThousandByteFileHoldsAThousandBytePassword) {
    const QByteArray password = passwordWithoutZeroFileBytes(1000);
    const QByteArray fileBytes = ScrambleForFile(password, Key);
    ASSERT_EQ(fileBytes.size(), 1000);
    // Makes sure that the helper kept its promise, as a zero would shorten the password and the
    // test would no longer be about its length.
    ASSERT_FALSE(fileBytes.contains('\0'));
    protectWith(fileBytes);
    // The first answer lacks just the last letter. Its refusal shows that the thousandth byte is
    // read and compared too.
    prompt.answers.push_back(QString::fromLatin1(password.left(999)));
    prompt.answers.push_back(QString::fromLatin1(password));
    EXPECT_FALSE(check());
    EXPECT_TRUE(check());
}

TEST_F(FolderPasswordTest, FirstByteZeroMeansOpen) {
    // The length is given because the text starts with a zero byte and would otherwise be taken as
    // empty. Seven bytes is a size that protects, so it is the leading zero that opens the folder.
    protectWith(QByteArray("\0secret", 7));
    EXPECT_TRUE(check());
    EXPECT_EQ(prompt.asked, 0);
}

TEST_F(FolderPasswordTest, ZeroByteCutsThePassword) {
    QByteArray fileBytes = ScrambleForFile("abcdef", Key);
    // The file keeps its six bytes; what follows the zero is ignored, so the full "abcdef" is
    // refused and "abc" accepted.
    fileBytes[3] = '\0'; // the password ends after "abc"
    protectWith(fileBytes);
    prompt.answers = {QStringLiteral("abcdef"), QStringLiteral("abc")};
    EXPECT_FALSE(check());
    EXPECT_TRUE(check());
    EXPECT_EQ(prompt.asked, 2);
}

TEST_F(FolderPasswordTest, RightPasswordIsStoredAndNotAskedAgain) {
    protectWithPassword(QStringLiteral("Secret"));
    prompt.answers.push_back(QStringLiteral("Secret"));
    EXPECT_TRUE(check());
    EXPECT_EQ(lastPassword, QStringLiteral("Secret"));
    // A second file of the same folder: no prompt.
    const QString second = dir.filePath(QStringLiteral("second.png"));
    ASSERT_TRUE(writeFile(second, "x"));
    // The remembered text is tried before the prompt, and as it fits, the count of questions stays
    // at 1.
    EXPECT_TRUE(CheckFolderPassword(second, lastPassword, Key, prompt));
    EXPECT_EQ(prompt.asked, 1);
    EXPECT_EQ(prompt.wrongShown, 0);
}

TEST_F(FolderPasswordTest, CompareIsCaseSensitive) {
    protectWithPassword(QStringLiteral("Secret"));
    // The remembered text and the typed one each differ from the stored one in case alone: the
    // first leads to a question, the second to the message about a wrong password.
    lastPassword = QStringLiteral("secret"); // differs only in case: still asks
    prompt.answers = {QStringLiteral("SECRET")};
    EXPECT_FALSE(check());
    EXPECT_EQ(prompt.asked, 1);
    EXPECT_EQ(prompt.wrongShown, 1);
}

TEST_F(FolderPasswordTest, WrongPasswordIsReportedAndRemembered) {
    protectWithPassword(QStringLiteral("right"));
    prompt.answers = {QStringLiteral("wrong")};
    EXPECT_FALSE(check());
    EXPECT_EQ(prompt.wrongShown, 1);
    // The typed text replaces lastPassword even when it is wrong. That does no more than cause
    // another question, since it does not fit the next time either.
    EXPECT_EQ(lastPassword, QStringLiteral("wrong"));
    // The next file asks again.
    prompt.answers = {QStringLiteral("right")};
    EXPECT_TRUE(check());
    // The counters run over both calls: two questions, one of them answered wrongly.
    EXPECT_EQ(prompt.asked, 2);
    EXPECT_EQ(prompt.wrongShown, 1);
}

TEST_F(FolderPasswordTest, CancelLeavesLastPasswordAlone) {
    protectWithPassword(QStringLiteral("right"));
    lastPassword = QStringLiteral("other folder's");
    // An empty optional stands for cancelling, which differs from typing a wrong password: nothing
    // is reported and nothing is remembered.
    prompt.answers = {std::nullopt};
    EXPECT_FALSE(check());
    EXPECT_EQ(lastPassword, QStringLiteral("other folder's"));
    EXPECT_EQ(prompt.wrongShown, 0);
}

TEST_F(FolderPasswordTest, OneLastPasswordServesEveryFolderWithThatPassword) {
    protectWithPassword(QStringLiteral("shared"));
    QTemporaryDir other;
    const QString otherMedia = other.filePath(QStringLiteral("b.gif"));
    ASSERT_TRUE(writeFile(otherMedia, "x"));
    ASSERT_TRUE(writeFile(other.filePath(QStringLiteral("_info_.tv")), ScrambleForFile("another", Key)));
    prompt.answers = {QStringLiteral("shared"), QStringLiteral("another")};
    EXPECT_TRUE(check());
    // "shared" is remembered from the first folder but does not fit here, so the prompt is used
    // and its answer takes the place of "shared".
    EXPECT_TRUE(CheckFolderPassword(otherMedia, lastPassword, Key, prompt));
    EXPECT_EQ(lastPassword, QStringLiteral("another"));
    // Back to the first folder: asked again.
    prompt.answers = {std::nullopt};
    // There is room for one password. It is now "another", so the first folder asks again, which
    // makes the third question.
    EXPECT_FALSE(check());
    EXPECT_EQ(prompt.asked, 3);
}

TEST_F(FolderPasswordTest, PasswordsAreUtf8) {
    // The text has 7 characters but 11 bytes in UTF-8, so a comparison that confused the two
    // lengths would fail.
    const QString password = QStringLiteral("Gr\u00FC\u00DFe \u263A");
    protectWithPassword(password);
    prompt.answers = {password};
    EXPECT_TRUE(check());
}

TEST_F(FolderPasswordTest, StoredTextThatIsNotUtf8NeverMatches) {
    // Latin-1 "\xFC\xFC\xFC" read as UTF-8 is three replacement characters.
    protectWith(ScrambleForFile("\xFC\xFC\xFC", Key));
    // If the stored bytes were decoded and compared as text, the first answer would match. The
    // second would match if they were read as Latin-1. Both have to be refused.
    prompt.answers = {QString(3, QChar(0xFFFD)), QStringLiteral("\u00FC\u00FC\u00FC")};
    EXPECT_FALSE(check());
    EXPECT_FALSE(check());
    EXPECT_EQ(prompt.wrongShown, 2);
}

TEST_F(FolderPasswordTest, OtherKeyDoesNotMatch) {
    protectWith(ScrambleForFile("secret", 0x1111));
    prompt.answers = {QStringLiteral("secret")};
    // The file was scrambled with another key, so the right word is refused with the default one.
    // It is still remembered, and the next line passes with it although no answer is left.
    EXPECT_FALSE(check());
    EXPECT_TRUE(CheckFolderPassword(media, lastPassword, 0x1111, prompt)); // typed text now remembered
}

TEST_F(FolderPasswordTest, PasswordFileThatIsAFolderMeansOpen) {
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("_info_.tv")));
    EXPECT_TRUE(check());
}

// Makes every new open() fail while it lives, whatever the user's rights: the
// soft limit on descriptors is set to the lowest free one.
class NoMoreFileDescriptors {
public:
    NoMoreFileDescriptors() {
        getrlimit(RLIMIT_NOFILE, &saved_);
        // dup() takes the lowest free number, which is free again after the close. If 0 to 6 are
        // in use it gives 7, and a limit of 7 allows just the numbers 0 to 6, so the next open()
        // finds none.
        const int lowestFree = dup(0);
        close(lowestFree);
        rlimit tight = saved_;
        tight.rlim_cur = rlim_t(lowestFree);
        // Fails if dup() found no number or the limit was not accepted; a test has to ask active()
        // before it relies on the shortage.
        active_ = lowestFree >= 0 && setrlimit(RLIMIT_NOFILE, &tight) == 0;
    }
    // Just the soft limit was lowered, so an ordinary process may raise it back to the saved
    // value.
    ~NoMoreFileDescriptors() { setrlimit(RLIMIT_NOFILE, &saved_); }
    // A copy would put the limit back when it is destroyed, while the first object still counts on
    // the shortage.
    NoMoreFileDescriptors(const NoMoreFileDescriptors&) = delete;
    NoMoreFileDescriptors& operator=(const NoMoreFileDescriptors&) = delete;
    bool active() const { return active_; }

private:
    rlimit saved_{};
    bool active_ = false;
};

TEST_F(FolderPasswordTest, UnopenablePasswordFileThrowsWithItsPath) {
    // Written before the limit is lowered, because writing the file needs a descriptor itself.
    protectWithPassword(QStringLiteral("secret"));
    // Keeps the exception alive beyond the block, so it can be examined once descriptors are
    // available again.
    std::exception_ptr thrown;
    {
        NoMoreFileDescriptors noFiles;
        // Without this the password file could be opened as usual and the test would fail for a
        // misleading reason.
        ASSERT_TRUE(noFiles.active());
        // Only kept here: looking into the error needs descriptors (the
        // sanitizers open pipes to check memory).
        try {
            check();
        } catch (const FolderPasswordFileError&) {
            thrown = std::current_exception();
        }
    }
    // Still empty if check() returned normally, so a missing exception is reported here.
    ASSERT_TRUE(thrown);
    try {
        std::rethrow_exception(thrown);
    } catch (const FolderPasswordFileError& error) {
        EXPECT_EQ(QString::fromStdString(error.what()), QStringLiteral("Cannot open file ") + passwordFile());
        EXPECT_EQ(error.path(), passwordFile());
    }
    // The error comes before any question: without the file's contents there is nothing to compare
    // an answer with.
    EXPECT_EQ(prompt.asked, 0);
}

TEST(FolderPasswordErrorTest, MessageNamesTheFile) {
    const FolderPasswordFileError error(QStringLiteral("/x/_info_.tv"));
    EXPECT_STREQ(error.what(), "Cannot open file /x/_info_.tv");
    // Read through the base class as well, so code that catches std::runtime_error gets the same
    // message.
    const std::runtime_error& base = error;
    EXPECT_STREQ(base.what(), "Cannot open file /x/_info_.tv");
}

struct NewPasswordCase {
    const char* name;
    QString password;
    NewFolderPasswordProblem problem;
};

class NewFolderPasswordTest : public ::testing::TestWithParam<NewPasswordCase> {};

// Expects a single problem for each password. The key is needed because one of the rules depends
// on the scrambled bytes.
TEST_P(NewFolderPasswordTest, Checks) {
    EXPECT_EQ(CheckNewFolderPassword(GetParam().password, Key), GetParam().problem);
}

// The lengths lie at the limits: 2 is too short and 3 is enough, 100 is accepted and 101 is too
// long. The hundred letters w also have to scramble without a zero byte at each of their places,
// or that case would report a different problem.
INSTANTIATE_TEST_SUITE_P(
    Cases, NewFolderPasswordTest,
    ::testing::Values(
        NewPasswordCase{"Empty", QString(), NewFolderPasswordProblem::Empty},
        NewPasswordCase{"TwoCharacters", QStringLiteral("ab"), NewFolderPasswordProblem::TooShort},
        NewPasswordCase{"ThreeCharacters", QStringLiteral("abc"), NewFolderPasswordProblem::None},
        NewPasswordCase{"Hundred", QString(100, u'w'), NewFolderPasswordProblem::None},
        NewPasswordCase{"HundredAndOne", QString(101, u'w'), NewFolderPasswordProblem::TooLong},
        NewPasswordCase{"Tab", QStringLiteral("ab\tcd"), NewFolderPasswordProblem::ControlCharacter},
        // 0x7A is the key's high byte: the first file byte would be zero.
        NewPasswordCase{"ScrambledZero", QStringLiteral("zebra"),
                        NewFolderPasswordProblem::ScrambledZeroByte}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

TEST(NewFolderPasswordFileTest, FileBytesAreTheScrambledUtf8) {
    // Four characters but five bytes in UTF-8, so scrambling the characters instead of the bytes
    // would show.
    const QString password = QStringLiteral("p\u00E4ss");
    EXPECT_EQ(FolderPasswordFileBytes(password, Key), ScrambleForFile(password.toUtf8(), Key));
    // Scrambling the file's bytes again with the same key gives the password back, so one function
    // serves both directions.
    EXPECT_EQ(ScrambleText(FolderPasswordFileBytes(password, Key), Key), password.toUtf8());
}

} // namespace
} // namespace vistrel
