// The loader by extension: Windows bitmaps and icons through Qt's readers,
// metafiles and decoders still to come, errors.
#include "formats/common/decode_error.h"
#include "formats/common/large_buffer.h"
#include "formats/registry/format_list.h"
#include "formats/registry/format_registry.h"
#include "formats/registry/picture_loader.h"
#include "formats/registry/qt_readers.h"
#include "registry_test_support.h"

#include <QBuffer>
#include <QImageReader>
#include <QImageWriter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace vistrel::formats {
namespace {

using test::ReadAll;
using test::SamplePath;
using test::WriteAll;

// Runs files through the loader and compares the pictures or the error messages with what is
// expected. The fixture registers the standard formats, so a path goes from its extension to the
// class and on to that class's reader; some tests call the bitmap readers directly. Expected
// pixels come from Qt's own reader through QtReference or are worked out by hand, and test files
// are samples or are built byte by byte in the fixture's temporary directory. Files that cannot be
// read must end in a DecodeError with a fixed text.
class LoaderTest : public ::testing::Test {
protected:
    PictureLoader loader;
    TFormatList list{loader};
    QTemporaryDir dir;
    void SetUp() override {
        RegisterStandardFormats(list);
        ASSERT_TRUE(dir.isValid());
    }
};

// Qt's reader with the pixels an RLE stream skips cleared to index 0 first,
// which Qt itself leaves as whatever the memory held.
QImage QtReference(const QString& path, const char* format) {
    // The format is passed by name because suffixes such as .rle and .dib do not name it.
    QImageReader reader(path, format);
    reader.setDecideFormatFromContent(false);
    // A bitmap stored from the top down has a negative height in its header, hence qAbs. Size and
    // format must be those of the file, because Qt then reads into this image and does not
    // allocate another, and the zeros stay where the file writes nothing.
    QImage image(reader.size().width(), qAbs(reader.size().height()), reader.imageFormat());
    image.fill(0);
    reader.read(&image);
    // The loader returns ARGB32, and QImage's comparison also looks at the format.
    return image.convertToFormat(QImage::Format_ARGB32);
}

// Writes each value with its lowest byte first, in the given number of bytes: {62, 4} becomes 3E
// 00 00 00 and {40, 2} becomes 28 00. The width must not exceed 4, since a 32-bit value cannot be
// shifted by 32.
QByteArray LittleEndian(std::initializer_list<std::pair<quint32, int>> fields) {
    QByteArray bytes;
    for (const auto& [value, width] : fields) {
        for (int i = 0; i < width; ++i)
            bytes.append(char((value >> (8 * i)) & 0xFF));
    }
    return bytes;
}

// The size is written down on its own, so a reader that got it wrong in the same way as the
// reference would still be noticed.
struct QtSample {
    const char* path;
    const char* qtFormat;
    int width;
    int height;
};

const QtSample kSamples[] = {
    {"bmp/bmpsuite/g/pal1.bmp", "bmp", 127, 64},
    {"bmp/bmpsuite/g/pal4rle.bmp", "bmp", 127, 64},
    {"bmp/bmpsuite/g/pal8rle.bmp", "bmp", 127, 64},
    {"bmp/bmpsuite/g/pal8topdown.bmp", "bmp", 127, 64},
    {"bmp/bmpsuite/g/pal8os2.bmp", "bmp", 127, 64},
    {"bmp/bmpsuite/g/pal8v5.bmp", "bmp", 127, 64},
    {"bmp/bmpsuite/g/rgb16-565.bmp", "bmp", 127, 64},
    {"bmp/bmpsuite/g/rgb24.bmp", "bmp", 127, 64},
    {"bmp/bmpsuite/g/rgb32bf.bmp", "bmp", 127, 64},
    {"bmp/bmpsuite/q/rgba32.bmp", "bmp", 127, 64},
    {"bmp/blauesglas_4.rle", "bmp", 301, 331},
    {"bmp/blauesglas_8.rle", "bmp", 301, 331},
    {"bmp/devil-rgb24os2.bmp", "bmp", 79, 79},
    {"bmp/money-2-os2.bmp", "bmp", 455, 341},
    {"generated/extension-aliases/pal8.dib", "bmp", 127, 64},
    {"generated/extension-aliases/devil-rgbrle8.rle", "bmp", 199, 199},
    {"ico/favicon.ico", "ico", 32, 32},
    {"ico/colors.ico", "ico", 48, 48},       // ten images: the first is read
    {"ico/hopper_draw.ico", "ico", 16, 16},  // a PNG inside
    {"ico/python.ico", "ico", 16, 16},       // 32-bit with alpha
    {"ico/hopper_256x256.ico", "ico", 256, 256},
};

class QtReadSample : public LoaderTest, public ::testing::WithParamInterface<QtSample> {};

TEST_P(QtReadSample, MatchesQtsReaderInArgb32) {
    const QString path = SamplePath(QString::fromLatin1(GetParam().path));
    VISTREL_REQUIRE_SAMPLE(path);
    const QImage image = loader.loadByExtension(path);
    EXPECT_EQ(image.format(), QImage::Format_ARGB32);
    // For an icon file with several images this also tells which one was taken: colors.ico must
    // give the 48 x 48 one.
    EXPECT_EQ(image.size(), QSize(GetParam().width, GetParam().height));
    EXPECT_EQ(image, QtReference(path, GetParam().qtFormat));
}

INSTANTIATE_TEST_SUITE_P(Samples, QtReadSample, ::testing::ValuesIn(kSamples),
                         [](const ::testing::TestParamInfo<QtSample>& p) {
                             // Test names may hold only letters, digits and underscores. The
                             // suffix is kept, so pal8.dib becomes pal8_dib.
                             std::string name = QFileInfo(QString::fromLatin1(p.param.path)).fileName().toStdString();
                             for (char& ch : name)
                                 if (!std::isalnum(static_cast<unsigned char>(ch)))
                                     ch = '_';
                             return name;
                         });

// A packed DIB, as the clipboard holds it, has no 14-byte file header.
class PackedDib : public LoaderTest, public ::testing::WithParamInterface<QImage::Format> {};

TEST_P(PackedDib, ReadsLikeTheFileItCameFrom) {
    // A width of 37 fills no row evenly: 8-bit rows are padded from 37 to 40 bytes, 1-bit rows
    // from 5 to 8. A wrong start of the pixels or a wrong row length would shift the picture.
    QImage source = test::TestPattern(37, 11).convertToFormat(GetParam());
    const QString bmp = dir.filePath(QStringLiteral("source.bmp"));
    ASSERT_TRUE(source.save(bmp, "BMP"));
    const QString dib = dir.filePath(QStringLiteral("packed.dib"));
    // The 14 bytes cut off also held the offset of the pixels, so the reader has to work it out
    // from the info header and the palette that follow.
    ASSERT_TRUE(WriteAll(dib, ReadAll(bmp).mid(14)));
    const QImage image = loader.loadByExtension(dib);
    // The reference reads the complete file, which still has its header.
    EXPECT_EQ(image, QtReference(bmp, "bmp"));
}

INSTANTIATE_TEST_SUITE_P(Depths, PackedDib,
                         ::testing::Values(QImage::Format_RGB32, QImage::Format_Indexed8, QImage::Format_Mono),
                         [](const ::testing::TestParamInfo<QImage::Format>& p) {
                             // Goes by position, so these names must stay in the order of the
                             // values above.
                             return std::string(p.index == 0 ? "Rgb32" : p.index == 1 ? "Indexed8" : "Mono");
                         });

TEST_F(LoaderTest, PixelsAnRleStreamSkipsTakeColourIndexZero) {
    // 4x2, 8 bits, RLE8: two pixels of index 1 on the bottom row, end of line,
    // end of bitmap. The rest is never written.
    QByteArray bmp = QByteArray("BM") + LittleEndian({{62 + 6, 4}, {0, 4}, {62, 4}});
    bmp += LittleEndian({{40, 4}, {4, 4}, {2, 4}, {1, 2}, {8, 2}, {1, 4}, {6, 4}, {2835, 4}, {2835, 4}, {2, 4}, {0, 4}});
    bmp += LittleEndian({{0x00FF0000, 4}, {0x000000FF, 4}}); // index 0 red, index 1 blue (B, G, R, 0)
    // The pairs are 02 01 for two pixels of index 1, 00 00 for the end of the line and 00 01 for
    // the end of the bitmap. The length is given because the text would otherwise end at its first
    // zero byte.
    bmp += QByteArray("\x02\x01\x00\x00\x00\x01", 6);
    const QString path = dir.filePath(QStringLiteral("skips.rle"));
    ASSERT_TRUE(WriteAll(path, bmp));
    // Whether the freed memory is used again is up to the allocator, so one clean picture would
    // prove little.
    for (int attempt = 0; attempt < 3; ++attempt) {
        // Leave freed memory of another colour about, where a new picture may land.
        { QImage dirty(4, 2, QImage::Format_Indexed8); dirty.fill(0x77); }
        const QImage image = loader.loadByExtension(path);
        ASSERT_EQ(image.size(), QSize(4, 2));
        // The height is positive, so rows are stored from the bottom up and the first line of the
        // stream is y = 1. Pixels 0 and 1 are written, 2 and 3 are skipped, and row 0 is never
        // reached.
        EXPECT_EQ(image.pixel(0, 1), qRgb(0, 0, 255));
        EXPECT_EQ(image.pixel(1, 1), qRgb(0, 0, 255));
        EXPECT_EQ(image.pixel(2, 1), qRgb(255, 0, 0));
        EXPECT_EQ(image.pixel(3, 1), qRgb(255, 0, 0));
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(image.pixel(x, 0), qRgb(255, 0, 0)) << x;
    }
}

// Big bitmaps are read into huge-page memory, which may be the mapping of the
// picture freed just before with its pixels still in it. Qt's own reading
// (gaps cleared to index 0) is the reference; the stale colour shows nowhere.
constexpr int kLargeWidth = 1100; // 4.4 MB as ARGB32: above the huge-page threshold
constexpr int kLargeHeight = 1000;

// Gives an empty array if saving fails; the size check on the reference then stops the test that
// uses it.
QByteArray SavedBitmap(const QImage& image) {
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    return image.save(&buffer, "BMP") ? buffer.data() : QByteArray();
}

// 8 bits, RLE8, a grey palette: row y is index y % 256, every third row
// ending at half its width (the rest is never written).
QByteArray LargeRle8Bitmap() {
    QByteArray pixels;
    for (int y = 0; y < kLargeHeight; ++y) {
        // A run holds at most 255 pixels, so a full row of 1100 takes four runs of 255 and one of
        // 80, and a short row of 550 takes two of 255 and one of 40. Each run is a count byte
        // followed by the index.
        for (int left = y % 3 == 0 ? kLargeWidth / 2 : kLargeWidth; left > 0; left -= 255)
            pixels += char(qMin(left, 255)), pixels += char(y % 256);
        pixels += QByteArray("\x00\x00", 2); // end of line
    }
    pixels += QByteArray("\x00\x01", 2); // end of bitmap
    // 1078 bytes: file header, info header and 256 palette entries of 4 bytes.
    const quint32 offset = 14 + 40 + 256 * 4;
    QByteArray bmp =
        QByteArray("BM") + LittleEndian({{offset + quint32(pixels.size()), 4}, {0, 4}, {offset, 4}});
    bmp += LittleEndian({{40, 4},
                         {kLargeWidth, 4},
                         {kLargeHeight, 4},
                         {1, 2},
                         {8, 2},
                         {1, 4},
                         {quint32(pixels.size()), 4},
                         {2835, 4},
                         {2835, 4},
                         {256, 4},
                         {0, 4}});
    // Puts the same value into blue, green and red, so index 5 is stored as 05 05 05 00. An index
    // left at 0 by a gap is therefore black.
    for (quint32 i = 0; i < 256; ++i)
        bmp += LittleEndian({{i | (i << 8) | (i << 16), 4}});
    return bmp + pixels;
}

struct LargeBitmap {
    const char* name;
    // A function and not the bytes themselves, so the megabytes are built only when the test runs
    // and not when the table is set up.
    QByteArray (*make)();
};

const LargeBitmap kLargeBitmaps[] = {
    {"Rgb24", [] { return SavedBitmap(test::TestPattern(kLargeWidth, kLargeHeight)); }},
    {"Indexed8",
     [] {
         return SavedBitmap(
             test::TestPattern(kLargeWidth, kLargeHeight).convertToFormat(QImage::Format_Indexed8));
     }},
    {"Rle8WithGaps", &LargeRle8Bitmap},
    {"Rgb24CutInHalf",
     [] {
         const QByteArray whole = SavedBitmap(test::TestPattern(kLargeWidth, kLargeHeight));
         // The headers survive the cut, so the picture keeps its full size while the later rows
         // have no data. Those rows must not show what the memory held before.
         return whole.left(whole.size() / 2);
     }},
};

class LargeBitmapTest : public LoaderTest, public ::testing::WithParamInterface<LargeBitmap> {};

TEST_P(LargeBitmapTest, LandsInTheReusedMappingWithEveryPixelWritten) {
    const QString path = dir.filePath(QStringLiteral("large.bmp"));
    ASSERT_TRUE(WriteAll(path, GetParam().make()));
    // Made before the stale picture, so that nothing else is allocated between freeing that one
    // and reading the file.
    const QImage reference = QtReference(path, "bmp");
    ASSERT_EQ(reference.size(), QSize(kLargeWidth, kLargeHeight));
    // Starts without a mapping left over from an earlier picture, so that the one kept next is the
    // one filled below.
    LargeBuffer::ReleaseKeptMapping();
    const uchar* staleBits = nullptr;
    {
        QImage stale = AllocateLargeImage(kLargeWidth, kLargeHeight);
        ASSERT_FALSE(stale.isNull());
        stale.fill(0x12345678u);
        // Kept only to compare addresses. The picture is freed at the end of the block, so the
        // pointer must not be read through afterwards.
        staleBits = stale.constBits();
    }
    const QImage image = ReadBitmapFile(path);
    // Shows that the test has its subject: only if the picture lies in the reused memory does the
    // comparison below say anything about stale pixels.
    EXPECT_EQ(image.constBits(), staleBits) << "not in the huge-page mapping";
    ASSERT_EQ(image.format(), QImage::Format_ARGB32);
    // Unwritten places must be equal too: a remaining 0x12345678 in a gap or past the cut would
    // differ from the reference.
    EXPECT_TRUE(image == reference);
    // Lets go of the memory, so later tests do not start with this picture's mapping.
    LargeBuffer::ReleaseKeptMapping();
}

INSTANTIATE_TEST_SUITE_P(Variants, LargeBitmapTest, ::testing::ValuesIn(kLargeBitmaps),
                         [](const ::testing::TestParamInfo<LargeBitmap>& p) {
                             return std::string(p.param.name);
                         });

// Checks size and format only; PackedDib compares the pixels of data without a file header.
TEST_F(LoaderTest, AClipboardDumpReads) {
    const QString path = SamplePath(QStringLiteral("bmp/clipboard.dib"));
    VISTREL_REQUIRE_SAMPLE(path);
    const QImage image = loader.loadByExtension(path);
    EXPECT_EQ(image.size(), QSize(296, 176));
    EXPECT_EQ(image.format(), QImage::Format_ARGB32);
}

// Damaged bitmaps and icons: the reader's message or a picture, never a crash.
struct Broken {
    const char* path;
    const char* message; // nullptr: Qt reads what it can
};

// Where the damage lies decides the outcome: a bad bit count or header size is refused, while an
// RLE stream or pixel data gone wrong can still leave a picture.
const Broken kBroken[] = {
    {"bmp/bmpsuite/b/badbitcount.bmp", "Cannot load image. Invalid or unexpected BMP image format."},
    {"bmp/bmpsuite/b/badheadersize.bmp", "Cannot load image. Invalid or unexpected BMP image format."},
    {"bmp/bmpsuite/b/badpalettesize.bmp", "Cannot load image. Invalid or unexpected BMP image format."},
    {"bmp/bmpsuite/b/badplanes.bmp", "Cannot load image. Invalid or unexpected BMP image format."},
    {"bmp/bmpsuite/b/badwidth.bmp", "Cannot load image. Invalid or unexpected BMP image format."},
    {"bmp/bmpsuite/b/reallybig.bmp", "Cannot load image. Invalid or unexpected BMP image format."},
    {"bmp/broken/corrupted-bmp.bmp", "Cannot load image. Invalid or unexpected BMP image format."},
    {"bmp/broken/oiio-bomb-65535.bmp", "Cannot load image. Invalid or unexpected BMP image format."},
    {"bmp/broken/oiio-crash-5158.bmp", "Cannot load image. Invalid or unexpected BMP image format."},
    {"bmp/broken/oiio-decodecolormap-corrupt.bmp", "Cannot load image. Invalid or unexpected BMP image format."},
    {"bmp/broken/oiio-huge-width.bmp", "Cannot load image. Invalid or unexpected BMP image format."},
    {"bmp/bmpsuite/b/badrle.bmp", nullptr},
    {"bmp/bmpsuite/b/shortfile.bmp", nullptr},
    {"bmp/bmpsuite/b/pal8badindex.bmp", nullptr},
    {"bmp/broken/oiio-bad-y.bmp", nullptr},
    {"ico/broken/bad1.ico", "Cannot load image. Invalid or unexpected ICO image format."},
    {"ico/broken/bomb-png-46340.ico", "Cannot load image. Invalid or unexpected ICO image format."},
    {"ico/broken/crash-002c.ico", "Cannot load image. Invalid or unexpected ICO image format."},
    {"generated/truncated/pillow-cut50000.ico", "Cannot load image. Invalid or unexpected ICO image format."},
    {"ico/broken/bad-palette.ico", nullptr},
};

class BrokenSample : public LoaderTest, public ::testing::WithParamInterface<Broken> {};

TEST_P(BrokenSample, GivesTheMessageOrAPicture) {
    const QString path = SamplePath(QString::fromLatin1(GetParam().path));
    VISTREL_REQUIRE_SAMPLE(path);
    if (!GetParam().message) {
        // Only a picture that is not null is asked for, as its content is not fixed. A DecodeError
        // is not caught in this branch and would fail the test.
        EXPECT_FALSE(loader.loadByExtension(path).isNull());
        return;
    }
    try {
        loader.loadByExtension(path);
        FAIL() << "read without an error";
    } catch (const DecodeError& e) {
        EXPECT_EQ(e.message(), QString::fromLatin1(GetParam().message));
    }
}

INSTANTIATE_TEST_SUITE_P(Samples, BrokenSample, ::testing::ValuesIn(kBroken),
                         [](const ::testing::TestParamInfo<Broken>& p) {
                             // Takes the name up to its first dot, without the suffix, so two
                             // samples that differ only in suffix would clash here.
                             std::string name = QFileInfo(QString::fromLatin1(p.param.path)).baseName().toStdString();
                             for (char& ch : name)
                                 if (!std::isalnum(static_cast<unsigned char>(ch)))
                                     ch = '_';
                             return name;
                         });

TEST_F(LoaderTest, EveryCutOfASmallBitmapIsAnErrorOrAPictureOfItsSize) {
    QImage source = test::TestPattern(9, 7).convertToFormat(QImage::Format_Indexed8);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(source.save(&buffer, "BMP"));
    const QByteArray bytes = buffer.data();
    int errors = 0;
    // Goes from an empty array to one byte short of the whole. Past the headers and the palette
    // either outcome is accepted, but a picture must have its full 9 x 7 size even if rows are
    // missing.
    for (qsizetype length = 0; length < bytes.size(); ++length) {
        try {
            const QImage image = ReadBitmapData(bytes.left(length));
            EXPECT_EQ(image.size(), QSize(9, 7)) << length;
        } catch (const DecodeError& e) {
            EXPECT_EQ(e.message(), QStringLiteral("Cannot load image. Invalid or unexpected BMP image format."));
            ++errors;
        }
    }
    // At least every cut inside the headers and the palette is refused.
    EXPECT_GE(errors, 54 + 4 * 2);
}

struct Refused {
    // Serves as the file name, whose suffix picks the reader, and, with other characters turned
    // into underscores, as the test name.
    const char* name;
    QByteArray content;
    const char* message;
};

class RefusedByExtension : public LoaderTest, public ::testing::WithParamInterface<Refused> {};

TEST_P(RefusedByExtension, GivesTheMessage) {
    const QString path = dir.filePath(QString::fromLatin1(GetParam().name));
    ASSERT_TRUE(WriteAll(path, GetParam().content));
    try {
        loader.loadByExtension(path);
        FAIL() << "read without an error";
    } catch (const DecodeError& e) {
        EXPECT_EQ(e.message(), QString::fromLatin1(GetParam().message));
    }
}

// The suffix alone decides. Both .xyz and the name without a suffix are turned down although their
// content starts like a bitmap, and the missing suffix leaves just the dot in the message.
// drawing.EMF shows that capitals still lead to the EMF message.
INSTANTIATE_TEST_SUITE_P(
    Cases, RefusedByExtension,
    ::testing::Values(
        Refused{"drawing.wmf", QByteArray("\xD7\xCD\xC6\x9A", 4) + QByteArray(40, '\0'),
                "Cannot load image. Invalid or unexpected WMF image format."},
        Refused{"drawing.EMF", QByteArray(88, '\1'), "Cannot load image. Invalid or unexpected EMF image format."},
        Refused{"picture.tga", QByteArray(40, '\0'), "Cannot load image. Invalid or unexpected Targa image format."},
        Refused{"picture.cut", QByteArray(40, '\0'), "Cannot load image. Invalid or unexpected CUT image format."},
        Refused{"picture.bmp", QByteArray("not a bitmap at all"),
                "Cannot load image. Invalid or unexpected BMP image format."},
        Refused{"picture.ico", QByteArray(3, '\0'), "Cannot load image. Invalid or unexpected ICO image format."},
        Refused{"picture.xyz", QByteArray("BM"), "Unknown picture file extension (.xyz)"},
        Refused{"noextension", QByteArray("BM"), "Unknown picture file extension (.)"}),
    [](const ::testing::TestParamInfo<Refused>& p) {
        std::string name = p.param.name;
        for (char& ch : name)
            if (!std::isalnum(static_cast<unsigned char>(ch)))
                ch = '_';
        return name;
    });

TEST_F(LoaderTest, AMissingFileCannotBeOpened) {
    // The names belong to different classes, and each of their readers has to report a file that
    // cannot be opened in the same way, before any complaint about the format.
    for (const char* name : {"missing.bmp", "missing.ico", "missing.jpg", "missing.wmf", "missing.tga"}) {
        const QString path = dir.filePath(QString::fromLatin1(name));
        try {
            loader.loadByExtension(path);
            // Unlike FAIL, this does not leave the test, so the remaining names are still tried.
            ADD_FAILURE() << name << " read";
        } catch (const DecodeError& e) {
            EXPECT_EQ(e.cause(), DecodeCause::Io) << name;
            EXPECT_EQ(e.message(), QStringLiteral("Cannot open file ") + path);
        }
    }
}

TEST_F(LoaderTest, ExtensionsAreMatchedWithoutRegardToCase) {
    QImage source = test::TestPattern(5, 4);
    const QString path = dir.filePath(QStringLiteral("upper.BMP"));
    // The format is named when saving, so the capital letters matter only to the loader's look-up.
    ASSERT_TRUE(source.save(path, "BMP"));
    EXPECT_EQ(loader.loadByExtension(path).size(), QSize(5, 4));
}

} // namespace
} // namespace vistrel::formats
