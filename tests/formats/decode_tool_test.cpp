// vistrel-decode, run as a user would run it: with no display and no Qt
// platform chosen. This test process is itself a GUI application on the
// offscreen platform, as the viewer is, so it renders metafile text.
#include "formats/registry/format_registry.h"
#include "formats/registry/load_picture.h"
#include "formats/writers/jpeg_writer.h"
#include "registry_test_support.h"

#include <QFileInfo>
#include <QImageReader>
#include <QProcess>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace vistrel::formats {
namespace {

using test::ReadAll;
using test::TestPattern;
using test::WriteAll;

int DifferentPixels(const QImage& a, const QImage& b);

struct ToolRun {
    int exitCode;
    QString out;
    QString err;
};

// The platform plugin is left to the tool unless `platform` is given.
ToolRun Tool(const QStringList& arguments, const QString& platform = {}) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(QString::fromLatin1(name));
    if (!platform.isEmpty())
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), platform);
    QProcess process;
    process.setProcessEnvironment(environment);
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
    ::testing::Values(
        FilterRun{{"16", "1", "1"}, "Paintshop Pro images|*.psp|Windows metafiles|*.emf; *.wmf"},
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
    EXPECT_EQ(run.out, QStringLiteral("21x13 orientation 1"));
    const QImage written = QImageReader(Path("out.png")).read().convertToFormat(QImage::Format_ARGB32);
    EXPECT_EQ(written, QImageReader(Path("in.bmp")).read().convertToFormat(QImage::Format_ARGB32));
}

// The tool writes what the viewer shows: the fax page stored 88 x 590 and
// tagged 6 comes out turned, with its orientation named.
TEST_F(ToolTest, WritesThePictureUprightAndNamesItsOrientation) {
    const QString sample = test::SamplePath(QStringLiteral("tiff/ccitt/g4_orientation_6.tif"));
    VISTREL_REQUIRE_SAMPLE(sample);
    InitializeFormatRegistry();
    const ToolRun run = Tool({sample, Path("out.png")});
    ASSERT_EQ(run.exitCode, 0) << qPrintable(run.err);
    EXPECT_EQ(run.out, QStringLiteral("590x88 orientation 6"));
    const QImage written = QImageReader(Path("out.png")).read().convertToFormat(QImage::Format_ARGB32);
    EXPECT_EQ(DifferentPixels(written, LoadPicture(sample)), 0);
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

TEST_F(ToolTest, APlatformChosenByTheCallerIsKept) {
    // Qt gives up on a platform plugin it cannot find: proof that the tool did
    // not put its own choice over the caller's.
    const ToolRun run =
        Tool({QStringLiteral("--probe"), Path("none.png")}, QStringLiteral("no-such-platform"));
    EXPECT_NE(run.exitCode, 0);
    EXPECT_TRUE(run.err.contains(QStringLiteral("platform plugin"))) << qPrintable(run.err);
}

// The file with every character of its text records made a space: the same
// records, the same extents, no glyphs.
QByteArray WithBlankText(QByteArray file) {
    const auto u16 = [&](qsizetype at) {
        return at + 2 <= file.size() ? qFromLittleEndian<quint16>(file.constData() + at) : 0;
    };
    const auto u32 = [&](qsizetype at) {
        return at + 4 <= file.size() ? qFromLittleEndian<quint32>(file.constData() + at) : 0;
    };
    const auto blank = [&](qsizetype at, qsizetype count, int width) {
        for (qsizetype i = 0; i < count && at + (i + 1) * width <= file.size(); ++i)
            file[at + i * width] = ' ';
    };
    if (u32(0) == 1) { // EMF: EMR_EXTTEXTOUTA and W; the EMRTEXT starts at 36
        for (qsizetype at = 0; at + 8 <= file.size() && u32(at + 4) >= 8; at += u32(at + 4)) {
            const quint32 type = u32(at);
            if (type == 83 || type == 84)
                blank(at + u32(at + 48), u32(at + 44), type == 84 ? 2 : 1);
        }
        return file;
    }
    // WMF: past the placeable header and META_HEADER; META_TEXTOUT and META_EXTTEXTOUT.
    qsizetype at = u32(0) == 0x9AC6CDD7u ? 22 : 0;
    for (at += 2 * u16(at + 2); at + 6 <= file.size() && u32(at) >= 3; at += 2 * qsizetype(u32(at))) {
        const quint16 function = u16(at + 4);
        if (function == 0x0521)
            blank(at + 8, u16(at + 6), 1);
        if (function == 0x0A32) {
            const quint16 options = u16(at + 12);
            blank(at + 14 + ((options & 0x0006) ? 8 : 0), u16(at + 10), 1);
        }
    }
    return file;
}

int DifferentPixels(const QImage& a, const QImage& b) {
    if (a.size() != b.size())
        return -1;
    int count = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            count += a.pixel(x, y) != b.pixel(x, y);
    return count;
}

class ToolMetafileText : public ToolTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(ToolMetafileText, IsDrawnAsTheViewerDrawsIt) {
    const QString sample = test::SamplePath(QString::fromLatin1(GetParam()));
    VISTREL_REQUIRE_SAMPLE(sample);
    InitializeFormatRegistry();
    const QString suffix = QStringLiteral(".") + QFileInfo(sample).suffix();
    const QString blank = Path("blank") + suffix;
    ASSERT_TRUE(WriteAll(blank, WithBlankText(ReadAll(sample))));
    const QImage viewer = LoadPicture(sample);
    // Guards the comparison below: this sample's text shows.
    ASSERT_GT(DifferentPixels(viewer, LoadPicture(blank)), 20) << "no visible text in " << GetParam();

    const ToolRun run = Tool({sample, Path("out.png")});
    ASSERT_EQ(run.exitCode, 0) << qPrintable(run.err);
    const QImage written = QImageReader(Path("out.png")).read().convertToFormat(QImage::Format_ARGB32);
    EXPECT_EQ(DifferentPixels(written, viewer), 0);
}

INSTANTIATE_TEST_SUITE_P(Samples, ToolMetafileText,
                         ::testing::Values("wmf/text.wmf", "wmf/formula1.wmf", "emf/test-022.emf",
                                           "emf/EA-test-file-001.emf"),
                         [](const auto& p) {
                             std::string name = p.param;
                             for (char& c : name)
                                 if (c == '/' || c == '.' || c == '-')
                                     c = '_';
                             return name;
                         });

// A FIFO or a device named like a picture is refused, not waited on: the
// tool ends with the loader's message. The device is /dev/null, which a
// reader that reads to the end would not spin on for ever.
TEST_F(ToolTest, RefusesAFifoOrADeviceNamedLikeAPicture) {
    const QString fifo = Path("pipe.jpg"), device = Path("device.jpg");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/null"), device));
    for (const QString& path : {fifo, device}) {
        for (const QStringList& arguments :
             {QStringList{QStringLiteral("--probe"), path}, QStringList{path, Path("out.png")}}) {
            SCOPED_TRACE(qPrintable(arguments.join(QLatin1Char(' '))));
            const ToolRun run = Tool(arguments);
            EXPECT_EQ(run.exitCode, 1);
            EXPECT_EQ(run.err, QStringLiteral("Cannot open file %1. It is not a regular file.").arg(path));
            EXPECT_TRUE(run.out.isEmpty());
        }
    }
    EXPECT_FALSE(QFile::exists(Path("out.png")));
}

} // namespace
} // namespace vistrel::formats
