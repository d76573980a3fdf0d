// vistrel-decode, run as a user would run it.
#include "formats/writers/jpeg_writer.h"
#include "registry_test_support.h"

#include <QImageReader>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace vistrel::formats {
namespace {

using test::ReadAll;
using test::TestPattern;
using test::WriteAll;

struct ToolRun {
    int exitCode;
    QString out;
    QString err;
};

ToolRun Tool(const QStringList& arguments) {
    QProcess process;
    process.start(QString::fromUtf8(VISTREL_BIN_DIR) + QStringLiteral("/vistrel-decode"), arguments);
    if (!process.waitForFinished(60000))
        return {-1, {}, QStringLiteral("did not finish")};
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2,
            QString::fromLocal8Bit(process.readAllStandardOutput()).trimmed(),
            QString::fromLocal8Bit(process.readAllStandardError()).trimmed()};
}

struct FilterRun {
    QStringList arguments;
    const char* expected;
};

class ToolFilter : public ::testing::TestWithParam<FilterRun> {};

TEST_P(ToolFilter, PrintsTheFilterText) {
    const ToolRun run = Tool(QStringList{QStringLiteral("--filter")} + GetParam().arguments);
    EXPECT_EQ(run.exitCode, 0) << qPrintable(run.err);
    EXPECT_EQ(run.out.toStdString(), std::string(GetParam().expected));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ToolFilter,
    ::testing::Values(FilterRun{{"16", "1", "1"}, "Paintshop Pro images|*.psp|Windows metafiles|*.emf; *.wmf"},
                      FilterRun{{"0", "0", "0", "TSGIGraphic"},
                                "SGI true color images|*.sgi|SGI true color images with alpha|*.rgba|SGI true color "
                                "images|*.rgb|SGI black/white images|*.bw"}));

class ToolTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString Path(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }
};

TEST_F(ToolTest, ProbesByContent) {
    ASSERT_TRUE(TestPattern(4, 4).save(Path("a.png"), "PNG"));
    ASSERT_TRUE(WriteAll(Path("a.tga"), ReadAll(Path("a.png"))));
    ASSERT_TRUE(WriteAll(Path("b.jpg"), EncodeJpeg(TestPattern(4, 4), 90, false)));
    EXPECT_EQ(Tool({QStringLiteral("--probe"), Path("a.tga")}).out, QStringLiteral("TPNGGraphic"));
    EXPECT_EQ(Tool({QStringLiteral("--probe"), Path("b.jpg")}).out, QStringLiteral("none"));
}

TEST_F(ToolTest, DecodesToAnRgbaPng) {
    const QImage source = TestPattern(21, 13, true);
    ASSERT_TRUE(source.save(Path("in.bmp"), "BMP"));
    const ToolRun run = Tool({Path("in.bmp"), Path("out.png")});
    ASSERT_EQ(run.exitCode, 0) << qPrintable(run.err);
    EXPECT_EQ(run.out, QStringLiteral("21x13"));
    const QImage written = QImageReader(Path("out.png")).read().convertToFormat(QImage::Format_ARGB32);
    EXPECT_EQ(written, QImageReader(Path("in.bmp")).read().convertToFormat(QImage::Format_ARGB32));
}

TEST_F(ToolTest, AFailureGoesToStandardErrorWithExitCodeOne) {
    ASSERT_TRUE(WriteAll(Path("bad.jpg"), QByteArray("\xFF\xD8\xFF\xE0 and then nothing")));
    const ToolRun run = Tool({Path("bad.jpg"), Path("out.png")});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err, QStringLiteral("Stream read error in JPEG file."));
    EXPECT_TRUE(run.out.isEmpty());
    EXPECT_FALSE(QFile::exists(Path("out.png")));
}

TEST_F(ToolTest, BenchReportsTheMedian) {
    ASSERT_TRUE(WriteAll(Path("c.jpg"), EncodeJpeg(TestPattern(50, 40), 90, false)));
    const ToolRun run = Tool({QStringLiteral("--bench"), QStringLiteral("3"), Path("c.jpg")});
    EXPECT_EQ(run.exitCode, 0) << qPrintable(run.err);
    EXPECT_TRUE(run.out.startsWith(QStringLiteral("50x40 median "))) << qPrintable(run.out);
    EXPECT_TRUE(run.out.contains(QStringLiteral("megapixels/s over 3 runs"))) << qPrintable(run.out);
}

TEST_F(ToolTest, WrongArgumentsShowTheUsage) {
    EXPECT_EQ(Tool({}).exitCode, 2);
    EXPECT_EQ(Tool({QStringLiteral("--bench"), QStringLiteral("x"), Path("c.jpg")}).exitCode, 2);
}

} // namespace
} // namespace vistrel::formats
