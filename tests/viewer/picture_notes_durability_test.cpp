// A note on disk is always the old text or the new one: saves killed at
// random points, a file system that fills up, and calls that fail.
#include "notes_durability_texts.h"
#include "viewer/core/picture_notes.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <map>
#include <ostream>
#include <random>
#include <signal.h>
#include <spawn.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace vistrel {
namespace {

using test::DurabilityNotePath;
using test::DurabilityText;

QByteArray Contents(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

QStringList Entries(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                  QDir::Name);
}

std::string Listing(const QString& folder) {
    return Entries(folder).join(QLatin1Char(' ')).toStdString();
}

// The notes_save_loop helper: it forks savers of the same notes on request.
class SaveHelper {
public:
    SaveHelper(const QString& folder, int notes) {
        int in[2], out[2];
        if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        const QByteArray program = QByteArray(VISTREL_BIN_DIR) + "/notes_save_loop";
        QByteArray folderArg = QFile::encodeName(folder), countArg = QByteArray::number(notes);
        char* argv[] = {const_cast<char*>(program.constData()), folderArg.data(), countArg.data(), nullptr};
        if (::posix_spawn(&m_pid, program.constData(), &actions, nullptr, argv, environ) != 0)
            m_pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(in[0]);
        ::close(out[1]);
        m_to = in[1];
        m_from = out[0];
    }
    ~SaveHelper() { finish(); }
    // Ends the helper (it ends when its input does); its wait status.
    int finish() {
        int status = -1;
        if (m_to >= 0)
            ::close(m_to);
        if (m_pid > 0)
            ::waitpid(m_pid, &status, 0);
        if (m_from >= 0)
            ::close(m_from);
        m_to = m_from = m_pid = -1;
        return status;
    }
    // Starts `count` savers, kills them after `delay`; their wait statuses,
    // empty when the helper failed.
    std::vector<int> killAfter(unsigned char count, const timespec& delay) {
        std::vector<pid_t> pids(count);
        std::vector<int> statuses(count);
        if (m_pid <= 0 || !test::TransferAll(false, m_to, &count, 1) ||
            !test::TransferAll(true, m_from, pids.data(), pids.size() * sizeof(pid_t)))
            return {};
        ::nanosleep(&delay, nullptr);
        for (const pid_t pid : pids)
            if (pid > 0)
                ::kill(pid, SIGKILL);
        if (!test::TransferAll(true, m_from, statuses.data(), statuses.size() * sizeof(int)))
            return {};
        return statuses;
    }

private:
    pid_t m_pid = -1;
    int m_to = -1, m_from = -1;
};

TEST(WriteNotesFile, SavesKilledAtRandomPointsLeaveTheOldOrTheNewNoteAndNoPileOfNewFiles) {
    // Two savers at once: each one's clean-up must spare the other's new files,
    // or the other's rename fails and it ends before it is killed.
    constexpr int Notes = 3, Savers = 2;
#ifdef __SANITIZE_ADDRESS__
    constexpr int Rounds = 40; // forking and ending a sanitized process costs several times more
#else
    constexpr int Rounds = 100;
#endif
    QTemporaryDir dir;
    const QByteArray texts[2] = {NotesFileBytes(DurabilityText(0)), NotesFileBytes(DurabilityText(1))};
    QStringList names;
    for (int note = 0; note < Notes; ++note) {
        WriteNotesFile(DurabilityNotePath(dir.path(), note), DurabilityText(1));
        names << QFileInfo(DurabilityNotePath(dir.path(), note)).fileName();
    }
    std::mt19937 random(20240611);
    // From a microsecond to 40 ms, evenly on a log scale: kills inside the
    // first steps of a save and, now and then, a few saves on.
    std::uniform_real_distribution<double> delayLog(std::log(1e3), std::log(40e6));
    int roundsWithANewFileLeft = 0;
    SaveHelper savers(dir.path(), Notes);
    for (int round = 0; round < Rounds && !HasFailure(); ++round) {
        SCOPED_TRACE(round);
        const std::vector<int> statuses =
            savers.killAfter(Savers, timespec{0, long(std::exp(delayLog(random)))});
        ASSERT_EQ(statuses.size(), size_t(Savers)) << "the helper failed";
        for (const int status : statuses)
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "status " << status;

        for (int note = 0; note < Notes; ++note) {
            const QByteArray bytes = Contents(DurabilityNotePath(dir.path(), note));
            EXPECT_TRUE(bytes == texts[0] || bytes == texts[1])
                << "note " << note << " is " << bytes.size() << " bytes: " << bytes.left(60).toStdString();
        }
        // Only the notes end in .nfo. A killed save's new file is hidden, and
        // the next save of its note removes it: at most one per saver and note.
        static const QRegularExpression newFile(QStringLiteral("^\\.(.+)\\.tmp\\d+-\\d+$"));
        std::map<QString, int> newFiles;
        QStringList strays;
        for (const QString& entry : Entries(dir.path())) {
            const QRegularExpressionMatch match = newFile.match(entry);
            if (match.hasMatch() && names.contains(match.captured(1)))
                ++newFiles[match.captured(1)];
            else if (!names.contains(entry))
                strays << entry;
        }
        EXPECT_TRUE(strays.isEmpty()) << Listing(dir.path());
        for (const auto& [name, count] : newFiles)
            EXPECT_LE(count, Savers) << Listing(dir.path());
        roundsWithANewFileLeft += !newFiles.empty();
    }
    EXPECT_EQ(savers.finish(), 0);
    // Guards the checks above: some kills fell inside a save.
    EXPECT_GT(roundsWithANewFileLeft, 0);
    for (int note = 0; note < Notes; ++note)
        WriteNotesFile(DurabilityNotePath(dir.path(), note), DurabilityText(0));
    EXPECT_EQ(Listing(dir.path()), names.join(QLatin1Char(' ')).toStdString());
}

// A tmpfs of four pages, mounted for the test and taken down after it.
class SmallFileSystem {
public:
    explicit SmallFileSystem(const QString& folder) : m_folder(QFile::encodeName(folder)) {
        m_mounted = ::mount("tmpfs", m_folder.constData(), "tmpfs", MS_NOSUID | MS_NODEV, "size=16k") == 0;
        m_error = errno;
    }
    ~SmallFileSystem() {
        if (m_mounted)
            ::umount2(m_folder.constData(), MNT_DETACH);
    }
    bool mounted() const { return m_mounted; }
    int error() const { return m_error; }

private:
    QByteArray m_folder;
    bool m_mounted = false;
    int m_error = 0;
};

QString CreateErrorText(const QString& path, int error) {
    return QStringLiteral("Cannot create file \"%1\". %2")
        .arg(path, QString::fromLocal8Bit(std::strerror(error)));
}

TEST(WriteNotesFile, AFullFileSystemKeepsTheOldNoteAndLeavesNoNewFile) {
    QTemporaryDir dir;
    SmallFileSystem small(dir.path());
    if (!small.mounted())
        GTEST_SKIP() << "cannot mount a small tmpfs (" << std::strerror(small.error())
                     << "); the failing calls below stand in for it";
    const QString path = dir.filePath(QStringLiteral("cat.nfo"));
    WriteNotesFile(path, QStringLiteral("kept"));
    // Fill the rest, then free one page: the new note is half written when the space runs out.
    const QString filler = dir.filePath(QStringLiteral("filler"));
    {
        QFile f(filler);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        const QByteArray page(4096, 'x');
        while (f.write(page) == page.size() && f.flush()) {
        }
        f.close();
        ASSERT_TRUE(f.resize(f.size() >= 4096 ? f.size() - 4096 : 0));
    }
    try {
        WriteNotesFile(path, QString(3 * 4096, QLatin1Char('y')));
        ADD_FAILURE() << "no error";
    } catch (const NotesFileError& e) {
        EXPECT_EQ(e.message(), CreateErrorText(path, ENOSPC));
    }
    EXPECT_EQ(Contents(path), QByteArray("kept\r\n"));
    EXPECT_EQ(Listing(dir.path()), "cat.nfo filler");
}

// The system's calls, with one of them failing once.
class FailingCalls : public NotesFileCalls {
public:
    enum Call { Write, Fsync, Close, Rename };
    FailingCalls(Call call, int error, bool shortWriteFirst)
        : m_call(call), m_error(error), m_short(shortWriteFirst) {}

    ssize_t write(int fd, const void* data, size_t size) override {
        if (m_call == Write && m_short) {
            m_short = false;
            return NotesFileCalls::write(fd, data, size / 2);
        }
        return failNow(Write) ? -1 : NotesFileCalls::write(fd, data, size);
    }
    int fsync(int fd) override { return failNow(Fsync) ? -1 : NotesFileCalls::fsync(fd); }
    int close(int fd) override {
        const int result = NotesFileCalls::close(fd); // the descriptor is gone either way
        return failNow(Close) ? -1 : result;
    }
    int rename(const char* from, const char* to) override {
        return failNow(Rename) ? -1 : NotesFileCalls::rename(from, to);
    }

private:
    bool failNow(Call call) {
        if (call != m_call || m_failed)
            return false;
        m_failed = true;
        errno = m_error;
        return true;
    }
    Call m_call;
    int m_error;
    bool m_short;
    bool m_failed = false;
};

struct FailureCase {
    const char* name;
    FailingCalls::Call call;
    int error;
    bool shortWriteFirst;
};

void PrintTo(const FailureCase& c, std::ostream* os) {
    *os << c.name;
}

class NotesFailingCallTest : public ::testing::TestWithParam<FailureCase> {};

TEST_P(NotesFailingCallTest, KeepsTheOldNoteReportsTheCauseAndLeavesNoNewFile) {
    const FailureCase& c = GetParam();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("cat.nfo"));
    WriteNotesFile(path, QStringLiteral("kept"));
    FailingCalls calls(c.call, c.error, c.shortWriteFirst);
    const QString text = DurabilityText(1);
    try {
        WriteNotesFile(path, text, calls);
        EXPECT_EQ(c.error, EINTR) << "no error";
    } catch (const NotesFileError& e) {
        EXPECT_NE(c.error, EINTR) << "an interrupted write is tried again";
        EXPECT_EQ(e.message(), CreateErrorText(path, c.error));
    }
    EXPECT_EQ(Contents(path), c.error == EINTR ? NotesFileBytes(text) : QByteArray("kept\r\n"));
    EXPECT_EQ(Listing(dir.path()), "cat.nfo");
}

INSTANTIATE_TEST_SUITE_P(
    Calls, NotesFailingCallTest,
    ::testing::Values(FailureCase{"WriteNoSpace", FailingCalls::Write, ENOSPC, false},
                      FailureCase{"ShortWriteThenNoSpace", FailingCalls::Write, ENOSPC, true},
                      FailureCase{"WriteOverQuota", FailingCalls::Write, EDQUOT, false},
                      FailureCase{"WriteInterruptedThenDone", FailingCalls::Write, EINTR, true},
                      FailureCase{"FsyncIo", FailingCalls::Fsync, EIO, false},
                      FailureCase{"CloseIo", FailingCalls::Close, EIO, false},
                      FailureCase{"RenameIo", FailingCalls::Rename, EIO, false}),
    [](const auto& p) { return std::string(p.param.name); });

} // namespace
} // namespace vistrel
