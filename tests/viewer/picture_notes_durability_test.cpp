// A note on disk is always the old text or the new one: a file system that
// fills up, and calls that fail.
#include "notes_durability_texts.h"
#include "viewer/core/picture_notes.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cerrno>
#include <cstring>
#include <ostream>
#include <sys/mount.h>

namespace vistrel {
namespace {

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
