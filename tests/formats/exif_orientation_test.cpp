// Pictures shown upright: the Exif orientation of JPEG files (the parser on
// good, damaged and cut blocks) and the TIFF Orientation tag, through
// LoadPicture as the viewer loads them.
#include "jpeg_exif_fixtures.h"
#include "orientation_reference.h"
#include "registry_test_support.h"
#include "tiff_fixtures.h"

#include "formats/jpeg/exif_orientation.h"
#include "formats/registry/format_registry.h"
#include "formats/registry/load_picture.h"

#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>
#include <tiffio.h>
#include <turbojpeg.h>

#include <memory>

namespace vistrel::formats {
namespace {

using namespace testing;
using test::WriteAll;

// On a heap block of exactly the file's size, so that the sanitizers catch a
// read past the end.
std::optional<JpegOrientationField> FindExact(const QByteArray& bytes) {
    const auto copy = std::make_unique<uchar[]>(std::size_t(std::max<qsizetype>(bytes.size(), 1)));
    std::memcpy(copy.get(), bytes.constData(), std::size_t(bytes.size()));
    return FindJpegOrientationField(copy.get(), bytes.size());
}

Orientation ReadExact(const QByteArray& bytes) {
    const std::optional<JpegOrientationField> field = FindExact(bytes);
    return field ? OrientationFromTag(field->value) : Orientation::TopLeft;
}

class LoadPictureOrientation : public ::testing::Test {
protected:
    QTemporaryDir dir;
    void SetUp() override {
        InitializeFormatRegistry();
        ASSERT_TRUE(dir.isValid());
    }
    // Loaded as the viewer loads it; `applied` receives what was applied.
    QImage Load(const QByteArray& bytes, const char* name, Orientation* applied = nullptr) {
        const QString path = dir.filePath(QString::fromLatin1(name));
        EXPECT_TRUE(WriteAll(path, bytes));
        return LoadPicture(path, {}, applied);
    }
};

struct Tagged {
    int orientation;
    bool bigEndian;
};

std::string TaggedName(const Tagged& t) {
    return "Orientation" + std::to_string(t.orientation) + (t.bigEndian ? "BigEndian" : "LittleEndian");
}

std::vector<Tagged> AllTagged() {
    std::vector<Tagged> all;
    for (int o = 1; o <= 8; ++o)
        for (bool big : {false, true})
            all.push_back({o, big});
    return all;
}

class JpegOrientationTable : public LoadPictureOrientation, public ::testing::WithParamInterface<Tagged> {};

TEST_P(JpegOrientationTable, ShowsUpright) {
    const Orientation o = Orientation(quint8(GetParam().orientation));
    const QByteArray jpeg = WithApp1(EncodeWithTurbo(Quadrants(64, 48), TJSAMP_420),
                                     ExifPayload(GetParam().bigEndian, GetParam().orientation));
    EXPECT_EQ(ReadExact(jpeg), o);
    Orientation applied = Orientation::TopLeft;
    const QImage shown = Load(jpeg, "photo.jpg", &applied);
    EXPECT_EQ(applied, o);
    EXPECT_EQ(shown.size(), SwapsAxes(o) ? QSize(48, 64) : QSize(64, 48));
    EXPECT_EQ(CornerQuadrants(shown), ExpectedCorners(o));
    EXPECT_EQ(shown, ApplyOrientation(DecodeStored(jpeg), o));
}

INSTANTIATE_TEST_SUITE_P(Tags, JpegOrientationTable, ::testing::ValuesIn(AllTagged()),
                         [](const auto& p) { return TaggedName(p.param); });

// The Exif block damaged in one way each (the tag would say 6): the picture
// loads and shows as stored.
struct Damage {
    const char* name;
    QByteArray (*make)(bool bigEndian);
};

// Offsets inside ExifPayload: "Exif\0\0" (6), header (8), IFD0 at 8: count,
// then entries of 12 bytes (Make, Orientation, XResolution), next-IFD link.
constexpr int Tiff = 6;
constexpr int Ifd0 = Tiff + 8;
constexpr int OrientationEntry = Ifd0 + 2 + 12;

void Set16(QByteArray& b, int at, bool big, quint16 v) {
    if (big)
        qToBigEndian(v, b.data() + at);
    else
        qToLittleEndian(v, b.data() + at);
}
void Set32(QByteArray& b, int at, bool big, quint32 v) {
    if (big)
        qToBigEndian(v, b.data() + at);
    else
        qToLittleEndian(v, b.data() + at);
}

const Damage Damages[] = {
    {"IfdOffsetPastTheEnd",
     [](bool big) {
         QByteArray p = ExifPayload(big, 6);
         Set32(p, Tiff + 4, big, 0xFFFFFFF0u);
         return p;
     }},
    {"IfdOffsetInsideTheHeader",
     [](bool big) {
         QByteArray p = ExifPayload(big, 6);
         Set32(p, Tiff + 4, big, 2);
         return p;
     }},
    {"IfdOffsetJustPastTheSegment",
     [](bool big) {
         QByteArray p = ExifPayload(big, 6);
         Set32(p, Tiff + 4, big, quint32(p.size() - Tiff - 1));
         return p;
     }},
    {"EntryCountHuge",
     [](bool big) {
         QByteArray p = ExifPayload(big, 6);
         Set16(p, Ifd0, big, 0xFFFF);
         return p;
     }},
    {"TagCountHuge",
     [](bool big) {
         QByteArray p = ExifPayload(big, 6);
         Set32(p, OrientationEntry + 4, big, 0xFFFFFFFFu);
         return p;
     }},
    {"TagTypeLong",
     [](bool big) {
         QByteArray p = ExifPayload(big, 6);
         Set16(p, OrientationEntry + 2, big, 4);
         return p;
     }},
    {"TagValueOutOfRange",
     [](bool big) {
         QByteArray p = ExifPayload(big, 6);
         Set16(p, OrientationEntry + 8, big, 9);
         return p;
     }},
    {"BadMagic",
     [](bool big) {
         QByteArray p = ExifPayload(big, 6);
         Set16(p, Tiff + 2, big, 43);
         return p;
     }},
    {"MixedByteOrderMarks",
     [](bool big) {
         QByteArray p = ExifPayload(big, 6);
         p[Tiff + 1] = big ? 'I' : 'M';
         return p;
     }},
    // IFD0 without the tag links to an IFD1 that has it (a thumbnail's) and
    // links back to IFD0: IFD1 is not the picture's, and the loop is not walked.
    {"TagOnlyInALoopingIfd1",
     [](bool big) {
         QByteArray p = ExifPayload(big, 0);
         const int ifd0Count = 2;
         const int link = Ifd0 + 2 + ifd0Count * 12;
         const quint32 ifd1 = quint32(p.size() - Tiff);
         Set32(p, link, big, ifd1);
         p.append(QByteArray(2 + 12 + 4, '\0'));
         Set16(p, Tiff + int(ifd1), big, 1);
         Set16(p, Tiff + int(ifd1) + 2, big, 0x0112);
         Set16(p, Tiff + int(ifd1) + 4, big, 3);
         Set32(p, Tiff + int(ifd1) + 6, big, 1);
         Set16(p, Tiff + int(ifd1) + 10, big, 6);
         Set32(p, Tiff + int(ifd1) + 14, big, 8); // back to IFD0
         return p;
     }},
    {"SegmentCutInsideTheIfd", [](bool big) { return ExifPayload(big, 6).left(OrientationEntry + 6); }},
    {"SegmentCutInsideTheValue", [](bool big) { return ExifPayload(big, 6).left(OrientationEntry + 9); }},
    {"NotExifButXmp",
     [](bool big) {
         QByteArray p = ExifPayload(big, 6);
         p.replace(0, 6, QByteArray("Exif\0X", 6));
         return p;
     }},
};

struct DamageCase {
    Damage damage;
    bool bigEndian;
};

void PrintTo(const DamageCase& d, std::ostream* os) {
    *os << d.damage.name << (d.bigEndian ? " MM" : " II");
}

std::vector<DamageCase> AllDamages() {
    std::vector<DamageCase> all;
    for (const Damage& d : Damages)
        for (bool big : {false, true})
            all.push_back({d, big});
    return all;
}

class DamagedExif : public LoadPictureOrientation, public ::testing::WithParamInterface<DamageCase> {};

TEST_P(DamagedExif, LoadsAndShowsAsStored) {
    const QByteArray plain = EncodeWithTurbo(Quadrants(64, 48), TJSAMP_420);
    const QByteArray jpeg = WithApp1(plain, GetParam().damage.make(GetParam().bigEndian));
    EXPECT_EQ(ReadExact(jpeg), Orientation::TopLeft);
    Orientation applied = Orientation::RightTop;
    const QImage shown = Load(jpeg, "photo.jpg", &applied);
    EXPECT_EQ(applied, Orientation::TopLeft);
    EXPECT_EQ(shown, DecodeStored(plain));
}

INSTANTIATE_TEST_SUITE_P(Table, DamagedExif, ::testing::ValuesIn(AllDamages()), [](const auto& p) {
    return std::string(p.param.damage.name) + (p.param.bigEndian ? "BigEndian" : "LittleEndian");
});

// The parser alone on every prefix of a file and on every byte of its Exif
// block changed: never a read outside the data (the sanitizer builds watch),
// always an answer.
TEST(JpegExifParser, EveryPrefixAndEveryChangedByteIsReadSafely) {
    for (bool big : {false, true}) {
        const QByteArray jpeg = WithApp1(EncodeWithTurbo(Quadrants(16, 16), TJSAMP_444), ExifPayload(big, 6));
        const int exifEnd = 2 + 4 + int(ExifPayload(big, 6).size());
        for (int length = 0; length < jpeg.size(); ++length) {
            const std::optional<JpegOrientationField> field = FindExact(jpeg.left(length));
            // The tag is found only once the whole segment is there.
            EXPECT_EQ(field.has_value(), length >= exifEnd) << length;
        }
        for (int at = 0; at < exifEnd; ++at) {
            for (uchar value : {uchar(0x00), uchar(0x01), uchar(0x7F), uchar(0xFF)}) {
                QByteArray changed = jpeg;
                changed[at] = char(value);
                const std::optional<JpegOrientationField> field = FindExact(changed);
                if (field) {
                    ASSERT_GE(field->offset, 0);
                    ASSERT_LE(field->offset + 2, changed.size());
                }
            }
        }
    }
}

TEST(JpegExifParser, FindsTheTagAfterOtherSegmentsAndFillBytes) {
    QByteArray jpeg = EncodeWithTurbo(Quadrants(16, 16), TJSAMP_444);
    jpeg = WithApp1(jpeg, ExifPayload(true, 8));
    jpeg = WithSegment(jpeg, 0xFE, QByteArray("a comment"));
    jpeg = WithSegment(jpeg, 0xE2, QByteArray("ICC_PROFILE\0", 12) + QByteArray(300, 'x'));
    jpeg.insert(2, QByteArray(3, '\xFF')); // fill bytes before the first marker
    const std::optional<JpegOrientationField> field = FindExact(jpeg);
    ASSERT_TRUE(field.has_value());
    EXPECT_EQ(field->value, 8);
    EXPECT_TRUE(field->bigEndian);
    EXPECT_EQ(quint8(jpeg[field->offset]), 0);
    EXPECT_EQ(quint8(jpeg[field->offset + 1]), 8);
}

// An Exif block after the start of scan is image data, never read.
TEST(JpegExifParser, NothingAfterTheStartOfScanIsRead) {
    const QByteArray plain = EncodeWithTurbo(Quadrants(16, 16), TJSAMP_444);
    const qsizetype sos = plain.indexOf(QByteArray("\xFF\xDA", 2));
    ASSERT_GT(sos, 0);
    QByteArray segment("\xFF\xE1", 2);
    segment.append(char(0));
    segment.append(char(ExifPayload(false, 6).size() + 2));
    segment += ExifPayload(false, 6);
    QByteArray late = plain;
    late.insert(sos + 2, segment);
    EXPECT_FALSE(FindExact(late).has_value());
    EXPECT_FALSE(FindExact(QByteArray("\xFF\xD8\xFF", 3)).has_value());
    EXPECT_FALSE(FindExact(QByteArray("GIF89a")).has_value());
}

// TIFF: every orientation through LoadPicture, against the pixels written
// (an orientation-1 file with the same samples) turned by the definitions.
class TiffOrientationTable : public LoadPictureOrientation, public ::testing::WithParamInterface<int> {};

TEST_P(TiffOrientationTable, ShowsUpright) {
    const Orientation o = Orientation(quint8(GetParam()));
    for (int rowsPerStrip : {4, 0}) { // strips and tiles
        for (TiffKind kind : {TiffKind::Rgb, TiffKind::Palette}) {
            TiffRecipe recipe{kind, 8, COMPRESSION_LZW, rowsPerStrip};
            recipe.width = 37;
            recipe.height = 23;
            const TiffFixture stored = MakeTiff(recipe);
            ASSERT_FALSE(stored.expected.isNull());
            recipe.orientation = GetParam();
            const TiffFixture tagged = MakeTiff(recipe);
            Orientation applied = Orientation::TopLeft;
            const QImage shown = Load(tagged.bytes, "picture.tif", &applied);
            EXPECT_EQ(applied, o);
            EXPECT_EQ(shown, UprightByDefinition(stored.expected, o)) << TiffRecipeName(recipe);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Tags, TiffOrientationTable, ::testing::Range(1, 9),
                         [](const auto& p) { return "Orientation" + std::to_string(p.param); });

TEST_F(LoadPictureOrientation, TheFaxSampleTaggedSixShowsWide) {
    const QString sample = test::SamplePath(QStringLiteral("tiff/ccitt/g4_orientation_6.tif"));
    VISTREL_REQUIRE_SAMPLE(sample);
    Orientation applied = Orientation::TopLeft;
    const QImage shown = LoadPicture(sample, {}, &applied);
    EXPECT_EQ(applied, Orientation::RightTop);
    EXPECT_EQ(shown.size(), QSize(590, 88));
}

} // namespace
} // namespace vistrel::formats
