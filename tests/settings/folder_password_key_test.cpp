/*
 * Checks how a 16-bit key number is read from a settings file, by writing one small file per case
 * and passing a default that differs from the stored number.
 */
#include "settings/core/folder_password_key.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace vistrel {
namespace {

TEST(FolderPasswordKeySetting, ReadsTheLow16BitsOrFallsBackToTheDefault) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("Vistrel.reg"));
    EXPECT_EQ(ReadFolderPasswordKey(file, 31293), 31293); // no settings yet

    // 0x00051234 loses its upper half and gives 0x1234. The text "4660" is that same number in
    // decimal, so getting 31293 there shows that text is not converted.
    const struct {
        const char* line;
        quint16 expected;
    } cases[] = {{"\"FolderPasswordKey\"=dword:00001234", 0x1234},
                 {"\"FolderPasswordKey\"=dword:00051234", 0x1234},
                 {"\"FolderPasswordKey\"=\"4660\"", 31293}, // text, not a number
                 {"\"Other\"=dword:00000001", 31293}};
    for (const auto& c : cases) {
        QFile f(file);
        // Truncating drops the previous case's line.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\Torvenna Vistrel v1.00\\Main]\r\n");
        f.write(c.line);
        f.write("\r\n");
        f.close();
        EXPECT_EQ(ReadFolderPasswordKey(file, 31293), c.expected) << c.line;
    }
}

} // namespace
} // namespace vistrel
