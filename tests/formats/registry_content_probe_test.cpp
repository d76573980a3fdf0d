// The decoders' content tests, one by one and through the registry's probe.
#include "formats/common/decode_error.h"
#include "formats/registry/content_probes.h"
#include "formats/registry/format_list.h"
#include "formats/registry/format_registry.h"
#include "formats/registry/picture_classes.h"
#include "formats/registry/picture_loader.h"
#include "registry_test_support.h"

#include <QBuffer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

namespace vistrel::formats {
namespace {

using test::ReadAll;
using test::SamplePath;
using test::WriteAll;

QByteArray Zeros(int size) { return QByteArray(size, '\0'); }

void Put(QByteArray& b, int offset, std::initializer_list<int> bytes) {
    for (int v : bytes)
        b[offset++] = char(v);
}

void PutText(QByteArray& b, int offset, const char* text) {
    for (const char* p = text; *p; ++p)
        b[offset++] = *p;
}

struct ProbeCase {
    const char* name;
    bool (*accepts)(QIODevice&);
    int needs;                              // the test needs more than this many bytes
    std::function<QByteArray()> header;     // the smallest accepted data: needs + 1 bytes
    std::vector<std::pair<int, int>> breaks; // (offset, value) edits that each make it refused
};

std::vector<ProbeCase> Cases() {
    return {
        {"Targa", &AcceptsTargaStream, 18,
         [] {
             QByteArray b = Zeros(19);
             Put(b, 1, {1, 1});
             b[7] = 24;
             b[16] = 8;
             return b;
         },
         {{7, 0}, {7, 8}, {2, 4}, {2, 12}, {1, 2}, {16, 12}}},
        {"TargaTrueColourRle", &AcceptsTargaStream, 18,
         [] {
             QByteArray b = Zeros(19);
             b[2] = 10;
             b[7] = 32;
             b[16] = 32;
             return b;
         },
         {{7, 0}, {16, 0}}},
        {"TiffIntel", &AcceptsTIFFStream, 8,
         [] {
             QByteArray b = Zeros(9);
             PutText(b, 0, "II");
             Put(b, 2, {42, 0, 8, 0, 0, 0});
             return b;
         },
         {{0, 'M'}, {2, 43}, {4, 9}, {7, 1}}},
        {"TiffMotorola", &AcceptsTIFFStream, 8,
         [] {
             QByteArray b = Zeros(9);
             PutText(b, 0, "MM");
             Put(b, 2, {0, 42, 0, 0, 0, 8});
             return b;
         },
         {{1, 'I'}, {3, 43}, {7, 9}, {4, 1}}},
        {"Eps", &AcceptsEPSStream, 30,
         [] {
             QByteArray b = Zeros(31);
             Put(b, 0, {0xC5, 0xD0, 0xD3, 0xC6});
             Put(b, 20, {31, 0, 0, 0, 1, 0, 0, 0});
             return b;
         },
         {{0, 0xC4}, {20, 30}, {24, 0}}},
        {"Pcx", &AcceptsPCXStream, 128,
         [] {
             QByteArray b = Zeros(129);
             Put(b, 0, {10, 5, 1});
             return b;
         },
         {{0, 11}, {1, 1}, {1, 4}, {2, 2}}},
        {"Rla", &AcceptsRLAStream, 740,
         [] {
             QByteArray b = Zeros(741);
             Put(b, 26, {0xFF, 0xFE});
             PutText(b, 580, "RGB");
             return b;
         },
         {{27, 0xFF}, {583, 'x'}, {580, 'a'}}},
        {"RlaXyz", &AcceptsRLAStream, 740,
         [] {
             QByteArray b = Zeros(741);
             Put(b, 26, {0xFF, 0xFE});
             PutText(b, 580, "xyz");
             return b;
         },
         {{26, 0xFE}, {582, 'Z' + 1}}},
        {"Sgi", &AcceptsSGIStream, 512,
         [] {
             QByteArray b = Zeros(513);
             Put(b, 0, {0x01, 0xDA, 1, 2, 0, 3});
             return b;
         },
         {{1, 0xDB}, {3, 0}, {3, 3}, {5, 0}, {5, 4}}},
        {"Psd", &AcceptsPSDStream, 26,
         [] {
             QByteArray b = Zeros(27);
             PutText(b, 0, "8bps");
             Put(b, 4, {0, 1});
             return b;
         },
         {{5, 2}, {4, 1}, {0, '9'}}},
        {"Ppm", &AcceptsPPMStream, 10, [] { return QByteArray("P6\n1 1\n255\n"); },
         {{1, '7'}, {1, '0'}, {0, 'p'}}},
        {"Autodesk", &AcceptsAutodeskStream, 32,
         [] {
             QByteArray b = Zeros(33);
             Put(b, 0, {0x19, 0x91});
             b[10] = 8;
             return b;
         },
         {{0, 0x91}, {10, 16}, {11, 1}}},
        {"PcdOverview", &AcceptsPCDStream, 6144,
         [] {
             QByteArray b = Zeros(6145);
             PutText(b, 0, "PCD_OPA");
             return b;
         },
         {{6, 'B'}}},
        {"PcdImagePack", &AcceptsPCDStream, 6144,
         [] {
             QByteArray b = Zeros(6145);
             PutText(b, 2048, "PCD");
             return b;
         },
         {{2050, 'C'}}},
        {"Gif", &AcceptsGIFStream, 22,
         [] {
             QByteArray b = Zeros(23);
             PutText(b, 0, "gif89a");
             return b;
         },
         {{2, 'X'}}},
        {"Psp", &AcceptsPSPStream, 36,
         [] {
             QByteArray b = Zeros(37);
             PutText(b, 0, "PAINT SHOP PRO IMAGE FILE\n\x1a");
             Put(b, 32, {3, 0});
             return b;
         },
         {{32, 2}, {24, 'X'}}},
        {"Png", &AcceptsPNGStream, 8,
         [] {
             QByteArray b = Zeros(9);
             Put(b, 0, {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'});
             return b;
         },
         {{7, '\r'}, {1, 'p'}}},
    };
}

class ContentTest : public ::testing::TestWithParam<ProbeCase> {
protected:
    // Runs the test on data placed after `lead` bytes of padding, with the
    // device at the start of the data, and checks the position afterwards.
    static bool Run(const ProbeCase& c, const QByteArray& data, int lead = 0) {
        QByteArray all = QByteArray(lead, '\x55') + data;
        QBuffer buffer(&all);
        buffer.open(QIODevice::ReadOnly);
        buffer.seek(lead);
        const bool answer = c.accepts(buffer);
        EXPECT_EQ(buffer.pos(), lead) << c.name << " moved the position";
        return answer;
    }
};

TEST_P(ContentTest, AcceptsTheSmallestHeader) { EXPECT_TRUE(Run(GetParam(), GetParam().header())); }

TEST_P(ContentTest, RefusesWhenNoMoreThanTheNeededBytesRemain) {
    const QByteArray header = GetParam().header();
    ASSERT_EQ(header.size(), GetParam().needs + 1);
    EXPECT_FALSE(Run(GetParam(), header.left(GetParam().needs)));
    EXPECT_FALSE(Run(GetParam(), QByteArray()));
}

TEST_P(ContentTest, ReadsFromTheCurrentPositionAndPutsItBack) {
    QByteArray header = GetParam().header();
    if (GetParam().accepts == &AcceptsEPSStream)
        header[20] = char(200); // the preview offset must lie past the start position plus 30
    EXPECT_TRUE(Run(GetParam(), header, 37));
    EXPECT_FALSE(Run(GetParam(), header.left(GetParam().needs), 5000));
}

TEST_P(ContentTest, RefusesEachBrokenField) {
    for (const auto& [offset, value] : GetParam().breaks) {
        QByteArray header = GetParam().header();
        header[offset] = char(value);
        EXPECT_FALSE(Run(GetParam(), header)) << "offset " << offset << " value " << value;
    }
}

INSTANTIATE_TEST_SUITE_P(Classes, ContentTest, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<ProbeCase>& p) { return std::string(p.param.name); });

TEST(ContentTestCut, NeverAccepts) {
    QByteArray data = ReadAll(SamplePath(QStringLiteral("generated/cut/halo256.cut")));
    if (data.isEmpty())
        data = QByteArray(4096, '\x01');
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    EXPECT_FALSE(AcceptsCUTStream(buffer));
    EXPECT_EQ(buffer.pos(), 0);
}

TEST(ContentTestEps, ComparesThePreviewOffsetWithTheStartPosition) {
    QByteArray eps = Zeros(31);
    Put(eps, 0, {0xC5, 0xD0, 0xD3, 0xC6});
    Put(eps, 20, {40, 0, 0, 0, 1, 0, 0, 0});
    QByteArray all = Zeros(10) + eps;
    QBuffer buffer(&all);
    buffer.open(QIODevice::ReadOnly);
    buffer.seek(10);
    EXPECT_FALSE(AcceptsEPSStream(buffer)); // 40 is not above 10 + 30
    all[30] = 41;
    EXPECT_TRUE(AcceptsEPSStream(buffer));
}

// The registry's probe over the standard registrations.
class RegistryProbe : public ::testing::Test {
protected:
    PictureLoader loader;
    TFormatList list{loader};
    QTemporaryDir dir;
    void SetUp() override {
        RegisterStandardFormats(list);
        ASSERT_TRUE(dir.isValid());
    }
    const PictureClass* ProbeBytes(const QByteArray& bytes, const QString& name = QStringLiteral("data.bin")) {
        const QString path = dir.filePath(name);
        EXPECT_TRUE(WriteAll(path, bytes));
        return list.ProbeContent(path);
    }
};

TEST_F(RegistryProbe, EightBytesOrFewerAreAcceptedByNothing) {
    const QByteArray samples[] = {
        QByteArray("\x89PNG\r\n\x1a\n", 8), QByteArray("II*\0\x08\0\0\0", 8), QByteArray("P6 1 1 2"),
        QByteArray("GIF89a\1\0"),          QByteArray("8BPS\0\1\0\0", 8),    QByteArray(8, '\0')};
    for (const QByteArray& bytes : samples) {
        for (int length = 0; length <= 8; ++length)
            EXPECT_EQ(ProbeBytes(bytes.left(length)), nullptr) << bytes.toHex().constData() << " " << length;
    }
}

TEST_F(RegistryProbe, APortableMapNeedsMoreThanTenBytes) {
    EXPECT_EQ(ProbeBytes(QByteArray("P5\n2 1\n255")), nullptr);
    const PictureClass* found = ProbeBytes(QByteArray("P5\n2 1\n255\n"));
    ASSERT_NE(found, nullptr);
    EXPECT_STREQ(found->name, "TPPMGraphic");
}

TEST_F(RegistryProbe, ATargaWithoutColourMapEntrySizeIsLeftToTheExtension) {
    QByteArray targa = Zeros(18 + 4 * 4 + 26);
    targa[2] = 2;
    Put(targa, 12, {2, 0, 2, 0, 32, 8});
    EXPECT_EQ(ProbeBytes(targa, QStringLiteral("picture.tga")), nullptr);
    targa[7] = 24;
    EXPECT_EQ(ProbeBytes(targa, QStringLiteral("picture.tga")), &TTargaGraphicClass);
}

TEST_F(RegistryProbe, ThePositionIsRestoredWhenNothingAccepts) {
    QByteArray data = QByteArray(7000, '\x01');
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    buffer.seek(123);
    EXPECT_EQ(list.ProbeContent(buffer), nullptr);
    EXPECT_EQ(buffer.pos(), 123);
}

TEST_F(RegistryProbe, AFileThatCannotBeOpenedRaisesTheOpenError) {
    const QString missing = dir.filePath(QStringLiteral("missing.png"));
    try {
        list.ProbeContent(missing);
        FAIL() << "no error";
    } catch (const DecodeError& e) {
        EXPECT_EQ(e.cause(), DecodeCause::Io);
        EXPECT_EQ(e.message(), QStringLiteral("Cannot open file ") + missing);
    }
}

bool AcceptAll(QIODevice&) { return true; }

TEST(RegistryProbeOrder, TheFirstAcceptingClassInListOrderWinsAndOthersAreSkipped) {
    const PictureClass notADecoder{"TPlain", nullptr, nullptr};
    const PictureClass first{"TFirst", &AcceptAll, nullptr};
    const PictureClass second{"TSecond", &AcceptAll, nullptr};
    PictureLoader loader;
    TFormatList list(loader);
    list.AddFormat(QStringLiteral("a"), QStringLiteral("A"), QString(), 8, notADecoder);
    list.AddFormat(QStringLiteral("b"), QStringLiteral("B"), QString(), 8, first);
    list.AddFormat(QStringLiteral("c"), QStringLiteral("C"), QString(), 8, second);
    QByteArray data("anything");
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    EXPECT_EQ(list.ProbeContent(buffer), &first);
    list.RemoveFormat(QString(), first);
    EXPECT_EQ(list.ProbeContent(buffer), &second);
    list.RemoveFormat(QStringLiteral("c"), second);
    EXPECT_EQ(list.ProbeContent(buffer), nullptr);
}

// Real files: what the probe finds by content alone.
struct SampleProbe {
    const char* path;
    const char* className; // nullptr: found by nothing
};

const SampleProbe kSampleProbes[] = {
    {"bmp/bmpsuite/g/rgb24.bmp", nullptr},
    {"bmp/blauesglas_8.rle", nullptr},
    {"bmp/clipboard.dib", nullptr},
    {"ico/favicon.ico", nullptr},
    {"jpeg/exif-rgb-thumbnail-sony-d700.jpg", nullptr},
    {"jpeg/cmyk-sample.jpg", nullptr},
    {"wmf/sample.wmf", nullptr},
    {"generated/extension-aliases/truevision-UTC24.win", nullptr}, // no colour map: byte 7 is 0
    {"generated/extension-aliases/truevision-CBW8.icb", nullptr},  // greyscale: no colour map either
    {"generated/extension-aliases/truevision-UCM8.vda", "TTargaGraphic"},
    {"generated/extension-aliases/fax2d-tiff-g3.fax", "TTIFFGraphic"},
    {"generated/eps/epstool-tiff6-packbits-preview.eps", "TEPSGraphic"},
    {"generated/extension-aliases/devil-rgb8.pcc", "TPCXGraphic"},
    {"rla/ginsu_rgb_nc8.rla", "TRLAGraphic"},
    {"sgi/hopper.rgb", "TSGIGraphic"},
    {"generated/extension-aliases/pattern2-8-rgb.pdd", "TPSDGraphic"},
    {"generated/pnm/netpbm-odd-width-13x7.pbm", "TPPMGraphic"},
    {"generated/cel/animator-cel-37x23-offset17x9.cel", "TAutodeskGraphic"},
    {"generated/pcd/imagemagick-768x512.pcd", "TPCDGraphic"},
    {"generated/cut/halo256.cut", nullptr},
};

class SampleProbeTest : public ::testing::TestWithParam<SampleProbe> {};

TEST_P(SampleProbeTest, FindsTheExpectedClass) {
    const QString path = SamplePath(QString::fromLatin1(GetParam().path));
    VISTREL_REQUIRE_SAMPLE(path);
    PictureLoader loader;
    TFormatList list(loader);
    RegisterStandardFormats(list);
    const PictureClass* found = list.ProbeContent(path);
    if (GetParam().className)
        EXPECT_STREQ(found ? found->name : "none", GetParam().className);
    else
        EXPECT_EQ(found, nullptr) << found->name;
}

INSTANTIATE_TEST_SUITE_P(Samples, SampleProbeTest, ::testing::ValuesIn(kSampleProbes),
                         [](const ::testing::TestParamInfo<SampleProbe>& p) {
                             std::string name = p.param.path;
                             for (char& ch : name)
                                 if (!std::isalnum(static_cast<unsigned char>(ch)))
                                     ch = '_';
                             return name;
                         });

TEST_F(RegistryProbe, APngNamedTgaIsFoundAsPng) {
    const QString png = SamplePath(QStringLiteral("png/pngsuite/basn2c08.png"));
    QByteArray bytes = ReadAll(png);
    if (bytes.isEmpty()) {
        // Without the samples, a signature and one chunk header do.
        bytes = QByteArray("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16);
    }
    EXPECT_EQ(ProbeBytes(bytes, QStringLiteral("picture.tga")), &TPNGGraphicClass);
}

} // namespace
} // namespace vistrel::formats
