/*
 * Checks the status bar's size, selection, drive and hint texts, and the mount table lookup behind
 * the drive text. The formatting tests compare pure functions with fixed strings, blanks included.
 * The mount tests go further down the chain: a table is parsed, the innermost mount of a path is
 * picked, and a DriveSpace is built from it and turned into text. Two of them ask the running
 * system through SystemDriveSpace, so their expectations are relative to what that machine has
 * mounted.
 */
#include "browser/core/drive_space.h"
#include "browser/core/status_texts.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace vistrel {
namespace {

// Sizes are cut down, not rounded: 1536 / 1024 gives 1 kb, and 1048575 stays at 1023 kb, one byte
// short of 1 MB. GB is the largest unit, so the greatest qint64 gives 8589934591 GB. A negative
// size stands for unknown and gives an empty text.
TEST(FormatSizeText, DividesByWholeKilobytes) {
    const std::pair<qint64, const char*> cases[] = {
        {-1, ""},          {0, "0 bytes"},          {1, "1 bytes"},        {1023, "1023 bytes"},
        {1024, "1 kb"},    {1536, "1 kb"},          {1048575, "1023 kb"}, {1048576, "1 MB"},
        {5000000, "4 MB"}, {1073741823, "1023 MB"}, {1073741824, "1 GB"}, {5368709120LL, "5 GB"},
        {std::numeric_limits<qint64>::max(), "8589934591 GB"}};
    for (const auto& [bytes, text] : cases)
        EXPECT_EQ(FormatSizeText(bytes), QString::fromLatin1(text)) << bytes;
    // The drive text has a singular "1 byte", where FormatSizeText keeps "1 bytes".
    EXPECT_EQ(FormatDriveSizeText(1), QStringLiteral("1 byte"));
    EXPECT_EQ(FormatDriveSizeText(2), QStringLiteral("2 bytes"));
    EXPECT_EQ(FormatDriveSizeText(-1), QString());
}

// The arguments are the listed count and size, then the selected count and size. Without a
// selection the size is shown for a single file only: 12 files of 5000 bytes give just "12 files".
// The leading blanks and the double blank before "1 file" belong to the expected text.
TEST(FileSummaryText, CountsListedAndSelectedFiles) {
    const struct {
        qint64 n, s, m, sm;
        const char* text;
    } cases[] = {
        {12, 4 * 1048576, 2, 350 * 1024, " Selected 2 files (350 kb) of 12 files (4 MB)"},
        {1, 20 * 1024, 1, 20 * 1024, " Selected 1 file (20 kb) of  1 file (20 kb)"},
        {1, 20 * 1024, 0, 0, "1 file (20 kb)"},
        {12, 5000, 0, 0, "12 files"},
        {0, 0, 0, 0, " No files"},
        {3, 3, 1, 1, " Selected 1 file (1 bytes) of 3 files (3 bytes)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FileSummaryText(c.n, c.s, c.m, c.sm), QString::fromLatin1(c.text)) << c.text;
}

TEST(DriveSpaceText, LocalNetworkNoneAndUnreadable) {
    EXPECT_EQ(DriveSpaceText(DriveSpace{}), QStringLiteral("No drive selected"));
    // The LL suffix matters: 12 << 30 would overflow an int before it was widened to the 64-bit
    // field.
    EXPECT_EQ(DriveSpaceText(DriveSpace{QStringLiteral("/home"), false, 12LL << 30, 74LL << 30}),
              QStringLiteral("12 GB of 74 GB available on /home"));
    EXPECT_EQ(DriveSpaceText(DriveSpace{QStringLiteral("//server/share"), true, -1, -1}),
              QStringLiteral("//server/share"));
    // A drive whose figures cannot be read: both sizes empty, the blanks stay.
    EXPECT_EQ(DriveSpaceText(DriveSpace{QStringLiteral("/media/cd"), false, -1, -1}),
              QStringLiteral(" of  available on /media/cd"));
    EXPECT_EQ(DriveSpaceText(DriveSpace{QStringLiteral("/tiny"), false, 1, 1}),
              QStringLiteral("1 byte of 1 byte available on /tiny"));
}

// The part after the bar is the long hint; a hint without a bar is used whole. Shown hints get a
// leading blank, and the folder, which stands in for an empty hint or an empty long part, gets
// none.
TEST(HintPanelText, EchoesTheLongHintOrTheFolder) {
    EXPECT_EQ(HintPanelText(QStringLiteral("Add a new folder"), QStringLiteral("/p")),
              QStringLiteral(" Add a new folder"));
    EXPECT_EQ(HintPanelText(QStringLiteral("Add folder|Add a new folder"), QStringLiteral("/p")),
              QStringLiteral(" Add a new folder"));
    EXPECT_EQ(HintPanelText(QString(), QStringLiteral("/home/ann")), QStringLiteral("/home/ann"));
    EXPECT_EQ(HintPanelText(QStringLiteral("short|"), QStringLiteral("/p")), QStringLiteral("/p"));
}

TEST(Mounts, ParsesEscapesAndFindsTheInnermostMount) {
    const QByteArray text = "sysfs /sys sysfs rw 0 0\n"
                            "/dev/vda1 / ext4 rw 0 0\n"
                            "server:/export /mnt/photos nfs4 rw 0 0\n"
                            "/dev/sdb1 /media/ann/My\\040Stick vfat rw 0 0\n"
                            "/dev/vdb1 /home ext4 rw 0 0\n";
    const QList<MountEntry> mounts = ParseMounts(text);
    ASSERT_EQ(mounts.size(), 5);
    // The mount table writes a blank as the octal escape \040, which has to be decoded before
    // paths can match.
    EXPECT_EQ(mounts[3].mountPoint, QStringLiteral("/media/ann/My Stick"));
    EXPECT_EQ(MountOf(mounts, QStringLiteral("/home/ann/Pictures"))->mountPoint, QStringLiteral("/home"));
    // A mount matches whole path parts only: /homework begins with the letters of /home but lies
    // on the root mount.
    EXPECT_EQ(MountOf(mounts, QStringLiteral("/homework"))->mountPoint, QStringLiteral("/"));
    EXPECT_EQ(MountOf(mounts, QStringLiteral("/media/ann/My Stick/DCIM"))->device, QStringLiteral("/dev/sdb1"));
    const MountEntry* nfs = MountOf(mounts, QStringLiteral("/mnt/photos/2024"));
    ASSERT_TRUE(nfs);

    // A network file system is never asked for its space.
    static bool asked = false;
    // The flag is static so that this lambda can set it without a capture.
    auto askFree = [](const QString&) -> qint64 {
        asked = true;
        return 1;
    };
    const DriveSpace network = DriveSpaceOf(nfs, askFree, askFree);
    EXPECT_FALSE(asked);
    EXPECT_TRUE(network.network);
    EXPECT_EQ(DriveSpaceText(network), QStringLiteral("server:/export"));

    const DriveSpace local = DriveSpaceOf(MountOf(mounts, QStringLiteral("/home/ann")),
                                          [](const QString&) -> qint64 { return 3LL << 30; },
                                          [](const QString&) -> qint64 { return 10LL << 30; });
    EXPECT_EQ(DriveSpaceText(local), QStringLiteral("3 GB of 10 GB available on /home"));
    // A path without a mount gives a null entry, which yields an empty drive text.
    EXPECT_EQ(DriveSpaceOf(nullptr, askFree, askFree).driveText, QString());
}

TEST(Mounts, SystemSourceReadsTheRootFileSystem) {
    const DriveSpace root = SystemDriveSpace().driveOf(QStringLiteral("/"));
    EXPECT_FALSE(root.driveText.isEmpty());
    EXPECT_EQ(SystemDriveSpace().driveOf(QString()).driveText, QString());
}

// A folder reached through a link lies on its target's drive. The links sit
// in a temporary folder and point at a folder on another mount.
TEST(Mounts, AFolderReachedThroughALinkIsOnTheDriveOfItsTarget) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const SystemDriveSpace drives;
    const QString here = drives.driveOf(dir.path()).driveText;
    QString target;
    // The first of these folders that exists and shows another drive than the temporary folder
    // becomes the target.
    for (const char* candidate : {"/dev/shm", "/run", "/proc", "/sys", "/dev"}) {
        const QString path = QString::fromLatin1(candidate);
        if (QFileInfo(path).isDir() && drives.driveOf(path).driveText != here) {
            target = path;
            break;
        }
    }
    if (target.isEmpty())
        GTEST_SKIP() << "no folder on another mount than " << qPrintable(dir.path());
    const QString link = dir.filePath(QStringLiteral("pictures"));
    const QString chain = dir.filePath(QStringLiteral("chain"));
    ASSERT_TRUE(QFile::link(target, link));
    ASSERT_TRUE(QFile::link(QStringLiteral("pictures"), chain)); // relative, and to a link
    for (const QString& path : {link, chain, QString(chain + QStringLiteral("/"))}) {
        const DriveSpace drive = drives.driveOf(path);
        EXPECT_EQ(drive.driveText, drives.driveOf(target).driveText) << qPrintable(path);
        // Only the total is compared, as free space may change between the two calls.
        EXPECT_EQ(drive.totalBytes, drives.driveOf(target).totalBytes) << qPrintable(path);
    }
}

// A link is followed on a local file system, but on a network one it is
// never asked about: a dead server would hang the call.
TEST(Mounts, LinksAreResolvedOnlyOnLocalFileSystems) {
    QTemporaryDir dir, target;
    ASSERT_TRUE(dir.isValid() && target.isValid());
    // The canonical path is needed because the temporary folder may itself be reached through a
    // link, and the mount line below must match the path as resolved.
    const QString folder = QFileInfo(dir.path()).canonicalFilePath();
    const QString link = folder + QStringLiteral("/pictures");
    ASSERT_TRUE(QFile::link(target.path(), link));
    // The folder 2024 does not exist in the target, so resolving has to cope with a missing last
    // part. On ext4 the link is replaced by its target; on nfs4 the path comes back unchanged.
    const std::pair<const char*, QString> cases[] = {
        {"ext4", QFileInfo(target.path()).canonicalFilePath() + QStringLiteral("/2024")},
        {"nfs4", link + QStringLiteral("/2024")}};
    for (const auto& [type, expected] : cases) {
        // The folder holding the link is a mount of that type.
        const QByteArray mounts =
            "/dev/vda1 / ext4 rw 0 0\n/dev/vdb1 " + QFile::encodeName(folder) + ' ' + type + " rw 0 0\n";
        EXPECT_EQ(ResolveLinks(ParseMounts(mounts), link + QStringLiteral("/2024")), expected) << type;
    }
}

} // namespace
} // namespace vistrel
