// The rules of a drop, the clipboard's file lists and the Properties lines.
#include "browser/core/clipboard_files.h"
#include "browser/core/drop_rules.h"
#include "browser/core/item_properties.h"

#include <QDir>
#include <QFile>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace vistrel {
namespace {

// Only the exact values have a word: 3 is copy and move together and gives an empty text, as does
// 0x80000001, which adds copy to the scroll bit.
TEST(DropRules, EffectNamesAreTheStatusBarsWords) {
    const struct {
        quint32 effect;
        const char* text;
    } cases[] = {{0, "none"}, {1, "copy"}, {2, "move"},      {4, "link"}, {0x80000000u, "scroll"},
                 {3, ""},     {5, ""},     {0x80000001u, ""}};
    for (const auto& c : cases)
        EXPECT_EQ(DropEffectText(c.effect), QString::fromLatin1(c.text)) << c.effect;
}

TEST(DropRules, KeysChooseTheEffectAndNoKeyMovesOnlyWithinOneFileSystem) {
    const struct {
        Qt::KeyboardModifiers keys;
        // Whether the dragged items and the target folder share a file system; it matters only
        // when neither Ctrl nor Shift is held.
        bool same;
        DropEffect effect;
    } cases[] = {
        {Qt::NoModifier, true, DropEffect::Move},
        {Qt::NoModifier, false, DropEffect::Copy},
        {Qt::ControlModifier, true, DropEffect::Copy},
        {Qt::ControlModifier, false, DropEffect::Copy},
        {Qt::ShiftModifier, true, DropEffect::Move},
        {Qt::ShiftModifier, false, DropEffect::Move},
        {Qt::ControlModifier | Qt::ShiftModifier, true, DropEffect::Link},
        {Qt::ControlModifier | Qt::ShiftModifier, false, DropEffect::Link},
        // Alt alone changes nothing.
        {Qt::AltModifier, true, DropEffect::Move},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DropEffectFor(c.keys, c.same), c.effect) << int(c.keys) << " " << c.same;
}

TEST(DropRules, SameFileSystemByDevice) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("a.png"));
    // Only creates an empty file, which the temporary QFile closes at the end of the statement. It
    // has to exist, because the file system of a missing item cannot be found out.
    QFile(file).open(QIODevice::WriteOnly);
    QDir().mkpath(dir.filePath(QStringLiteral("target")));
    EXPECT_TRUE(OnSameFileSystem({file}, dir.filePath(QStringLiteral("target"))));
    // Something that cannot be read is copied, never moved.
    EXPECT_FALSE(OnSameFileSystem({file, dir.filePath(QStringLiteral("gone.png"))}, dir.path()));
    // A missing target also counts as a different file system, so a drop without keys would copy.
    EXPECT_FALSE(OnSameFileSystem({file}, dir.filePath(QStringLiteral("no-such-folder"))));
    // /dev/shm is usually a memory file system of its own. Where it is absent, or the temporary
    // folder lies on it too, this check is left out.
    if (QStorageInfo(QStringLiteral("/dev/shm")).isValid() &&
        QStorageInfo(QStringLiteral("/dev/shm")) != QStorageInfo(dir.path())) {
        EXPECT_FALSE(OnSameFileSystem({file}, QStringLiteral("/dev/shm")));
    }
}

TEST(DropRules, UriListsGiveLocalPathsOnly) {
    // Mixes what a list may hold: a comment, a web address and an empty line, all to be dropped,
    // and a last line ending in a bare line feed. %C3%A9 is the UTF-8 form of one letter, so
    // decoding must join both bytes.
    const QByteArray list = "# a comment\r\n"
                            "file:///home/ann/My%20Pictures/caf%C3%A9.png\r\n"
                            "https://example.org/a.png\r\n"
                            "\r\n"
                            "file:///tmp/b.png\n";
    EXPECT_EQ(LocalPathsOfUriList(list), QStringList({QStringLiteral("/home/ann/My Pictures/caf\u00e9.png"),
                                                      QStringLiteral("/tmp/b.png")}));
    EXPECT_TRUE(LocalPathsOfUriList("not a uri\n%%%\n").isEmpty());
}

TEST(ClipboardFiles, CutAndCopyRoundTripThroughTheFileManagersForms) {
    const QStringList paths{QStringLiteral("/p/a b.png"), QStringLiteral("/p/\u00e9.jpg")};
    for (bool cut : {false, true}) {
        // Both forms are offered together, as file managers do, and the paths must still come out
        // once and not twice. Only the GNOME form carries the cut flag here.
        const ClipboardFiles read =
            ReadClipboardFiles(GnomeCopiedFilesOf({paths, cut}), UriListOf(paths), {});
        EXPECT_EQ(read.paths, paths);
        EXPECT_EQ(read.cut, cut);
    }
    // KDE marks a cut beside a plain list.
    ClipboardFiles kde = ReadClipboardFiles({}, UriListOf(paths), "1");
    EXPECT_TRUE(kde.cut);
    EXPECT_EQ(kde.paths, paths);
    // A plain list is a copy.
    EXPECT_FALSE(ReadClipboardFiles({}, UriListOf(paths), {}).cut);
    // Text that is no file list offers nothing, and a damaged GNOME form
    // falls back to the plain list.
    EXPECT_TRUE(ReadClipboardFiles("hello", "hello", "1").paths.isEmpty());
    // The cut mark alone is not enough: without any paths there is nothing to cut.
    EXPECT_FALSE(ReadClipboardFiles("hello", "hello", "1").cut);
    // "move" is not one of the form's two words, cut and copy, so its path /x is ignored and the
    // plain list is used.
    EXPECT_EQ(ReadClipboardFiles("move\nfile:///x", UriListOf(paths), {}).paths, paths);
}

TEST(ItemProperties, FilesFoldersAndLinksAreDescribed) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("cat.png"));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(2048, 'x'));
    // Closing writes out buffered bytes; until then the size on disk could still be less than
    // 2048.
    f.close();
    // Set explicitly so that the umask has no say: read and write for the owner, read for the
    // group and nothing for others gives "rw-r-----".
    QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup);
    ASSERT_TRUE(QFile::link(file, dir.filePath(QStringLiteral("link.png"))));

    // Finds a line by its label. The "<missing>" text keeps an absent line apart from one whose
    // value is empty, which the Size check for the link relies on.
    auto value = [](const PropertyLines& lines, const char* label) {
        for (const auto& [name, text] : lines) {
            if (name == QLatin1String(label))
                return text;
        }
        return QStringLiteral("<missing>");
    };
    const PropertyLines ofFile = ItemProperties(file);
    EXPECT_EQ(value(ofFile, "Name"), QStringLiteral("cat.png"));
    EXPECT_EQ(value(ofFile, "Location"), dir.path());
    EXPECT_EQ(value(ofFile, "Type"), QStringLiteral("PNG file"));
    // One kb is 1024 bytes here: 2048 / 1024 = 2.
    EXPECT_EQ(value(ofFile, "Size"), QStringLiteral("2 kb (2048 bytes)"));
    EXPECT_EQ(value(ofFile, "Permissions"), QStringLiteral("rw-r-----"));

    // A link is described as itself and not as its target, so it has no Size line although the
    // file behind it has one.
    const PropertyLines ofLink = ItemProperties(dir.filePath(QStringLiteral("link.png")));
    EXPECT_EQ(value(ofLink, "Type"), QStringLiteral("Link to %1").arg(file));
    EXPECT_EQ(value(ofLink, "Size"), QStringLiteral("<missing>"));

    EXPECT_EQ(value(ItemProperties(dir.path()), "Type"), QStringLiteral("Folder"));
    EXPECT_TRUE(ItemProperties(dir.filePath(QStringLiteral("gone"))).isEmpty());
    // Each octal digit gives three letters: 7 is rwx and 5 is r-x.
    EXPECT_EQ(PermissionText(0755), QStringLiteral("rwxr-xr-x"));
    EXPECT_EQ(PermissionText(0), QStringLiteral("---------"));
}

} // namespace
} // namespace vistrel
