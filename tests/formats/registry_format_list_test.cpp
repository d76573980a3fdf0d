// The format list: registration, removal, look-ups and the loader table that
// follows it.
#include "formats/common/decode_error.h"
#include "formats/registry/format_list.h"
#include "formats/registry/format_registry.h"
#include "formats/registry/picture_classes.h"
#include "formats/registry/picture_loader.h"
#include "registry_test_support.h"

#include <gtest/gtest.h>

namespace vistrel::formats {
namespace {

// Pins down what the format list and the picture loader hold after each change to the list.
// RegisterStandardFormats fills the list in a fixed order, and a successful AddFormat also enters
// the extension in the loader, so the tests look at both sides. Extension entries point to a
// shared class entry, which counts its extensions and goes when the last of them is removed; only
// then does the loader lose them. The indexes expected here follow from the table's order, so a
// standard format added in the middle shifts them too.
struct Row {
    const char* extension;
    const char* commonText; // the class entry's text once all are registered
    // Empty when the extension has no text of its own; the loader then falls back on the class
    // text.
    const char* individualText;
    // A sum of bits, compared whole: gif has 13 = 8 + 4 + 1, so a dialog filter for any of these
    // three kinds finds it.
    int kinds;
    const char* className;
    // The individual text if there is one, otherwise the class text: emf gives "Windows enhanced
    // meta files", wmf gives "Windows metafiles".
    const char* loaderText;
};

// Rows stand in registration order, since the row number is used as the index into the list.
// Extensions of one class need not be neighbours: bmp is row 0, while rle and dib, also TBitmap,
// are rows 8 and 9.
const Row kTable[] = {
    {"bmp", "Windows bitmaps", "", 8, "TBitmap", "Windows bitmaps"},
    {"ico", "Windows icons", "", 8, "TIcon", "Windows icons"},
    {"wmf", "Windows metafiles", "", 16, "TMetafile", "Windows metafiles"},
    {"emf", "Windows metafiles", "Windows enhanced meta files", 16, "TMetafile", "Windows enhanced meta files"},
    {"jfif", "JPG images", "JFIF images", 8, "TJPEGImage", "JFIF images"},
    {"jpg", "JPG images", "JPG images", 8, "TJPEGImage", "JPG images"},
    {"jpe", "JPG images", "JPE images", 8, "TJPEGImage", "JPE images"},
    {"jpeg", "JPG images", "JPEG images", 8, "TJPEGImage", "JPEG images"},
    {"rle", "Windows bitmaps", "Run length encoded Windows bitmaps", 8, "TBitmap",
     "Run length encoded Windows bitmaps"},
    {"dib", "Windows bitmaps", "Device independant Windows bitmaps", 8, "TBitmap",
     "Device independant Windows bitmaps"},
    {"win", "Truevision images", "", 8, "TTargaGraphic", "Truevision images"},
    {"vst", "Truevision images", "", 8, "TTargaGraphic", "Truevision images"},
    {"vda", "Truevision images", "", 8, "TTargaGraphic", "Truevision images"},
    {"tga", "Truevision images", "", 8, "TTargaGraphic", "Truevision images"},
    {"icb", "Truevision images", "", 8, "TTargaGraphic", "Truevision images"},
    {"tiff", "Tagged image file format images", "Macintosh TIFF images", 12, "TTIFFGraphic",
     "Macintosh TIFF images"},
    {"tif", "Tagged image file format images", "PC TIF images", 12, "TTIFFGraphic", "PC TIF images"},
    {"fax", "Tagged image file format images", "GFI fax images", 12, "TTIFFGraphic", "GFI fax images"},
    {"eps", "Encapsulated Postscript images", "", 8, "TEPSGraphic", "Encapsulated Postscript images"},
    {"pcx", "ZSoft Paintbrush images", "", 8, "TPCXGraphic", "ZSoft Paintbrush images"},
    {"pcc", "ZSoft Paintbrush images", "", 8, "TPCXGraphic", "ZSoft Paintbrush images"},
    {"scr", "ZSoft Paintbrush images", "Word 5.x screen capture images", 8, "TPCXGraphic",
     "Word 5.x screen capture images"},
    {"rpf", "Alias/Wavefront images", "", 8, "TRLAGraphic", "Alias/Wavefront images"},
    {"rla", "Alias/Wavefront images", "", 8, "TRLAGraphic", "Alias/Wavefront images"},
    {"sgi", "SGI images", "SGI true color images", 8, "TSGIGraphic", "SGI true color images"},
    {"rgba", "SGI images", "SGI true color images with alpha", 8, "TSGIGraphic", "SGI true color images with alpha"},
    {"rgb", "SGI images", "SGI true color images", 8, "TSGIGraphic", "SGI true color images"},
    {"bw", "SGI images", "SGI black/white images", 8, "TSGIGraphic", "SGI black/white images"},
    {"psd", "Photoshop images", "", 10, "TPSDGraphic", "Photoshop images"},
    {"pdd", "Photoshop images", "", 10, "TPSDGraphic", "Photoshop images"},
    {"ppm", "Portable map images", "Portable pixel map images", 8, "TPPMGraphic", "Portable pixel map images"},
    {"pgm", "Portable map images", "Portable gray map images", 8, "TPPMGraphic", "Portable gray map images"},
    {"pbm", "Portable map images", "Portable bitmap images", 8, "TPPMGraphic", "Portable bitmap images"},
    {"cel", "Autodesk images", "", 8, "TAutodeskGraphic", "Autodesk images"},
    {"pic", "Autodesk images", "", 8, "TAutodeskGraphic", "Autodesk images"},
    {"pcd", "Kodak Photo-CD images", "", 8, "TPCDGraphic", "Kodak Photo-CD images"},
    {"gif", "CompuServe images", "", 13, "TGIFGraphic", "CompuServe images"},
    {"cut", "Dr. Halo images", "", 8, "TCUTGraphic", "Dr. Halo images"},
    {"psp", "Paintshop Pro images", "", 24, "TPSPGraphic", "Paintshop Pro images"},
    {"png", "Portable network graphic images", "", 8, "TPNGGraphic", "Portable network graphic images"},
};

class StandardRegistration : public ::testing::TestWithParam<int> {
protected:
    PictureLoader loader;
    TFormatList list{loader};
    void SetUp() override { RegisterStandardFormats(list); }
};

TEST_P(StandardRegistration, EntryMatchesTheTable) {
    const Row& row = kTable[GetParam()];
    // Stops the test before ExtensionEntry is called with an index that a shorter list would not
    // have.
    ASSERT_EQ(list.ExtensionCount(), 40);
    const TExtensionEntry& entry = list.ExtensionEntry(GetParam());
    EXPECT_EQ(entry.ExtensionText, QString::fromLatin1(row.extension));
    EXPECT_EQ(entry.IndividualText, QString::fromLatin1(row.individualText));
    EXPECT_EQ(entry.FormatKinds, row.kinds);
    // The table holds the class name as text, so the characters are compared here and not the
    // pointers.
    EXPECT_STREQ(entry.Owner->PictureClass->name, row.className);
    EXPECT_EQ(entry.Owner->CommonText, QString::fromLatin1(row.commonText));

    const PictureLoader::Entry* registered = loader.find(QString::fromLatin1(row.extension));
    ASSERT_NE(registered, nullptr);
    EXPECT_EQ(registered->description, QString::fromLatin1(row.loaderText));
    // Compares addresses: the loader and the list must refer to the same class object, not to two
    // with equal names.
    EXPECT_EQ(registered->pictureClass, entry.Owner->PictureClass);
}

INSTANTIATE_TEST_SUITE_P(Table, StandardRegistration, ::testing::Range(0, 40),
                         [](const ::testing::TestParamInfo<int>& p) {
                             // The number counts from 1 while the parameter counts from 0, so jpg,
                             // with parameter 5, is named 6_jpg.
                             return std::to_string(p.param + 1) + "_" + kTable[p.param].extension;
                         });

TEST(FormatList, ClassEntriesStandInRegistrationOrderWithTheirUseCounts) {
    PictureLoader loader;
    TFormatList list(loader);
    RegisterStandardFormats(list);
    // The counts add up to the 40 extensions. A class takes its place with its first extension and
    // later ones only raise the count, which is why TBitmap stays first with 3 although rle and
    // dib are registered after the JPEG extensions.
    const std::vector<std::pair<std::string, quint32>> expected = {
        {"TBitmap", 3},     {"TIcon", 1},       {"TMetafile", 2},        {"TJPEGImage", 4}, {"TTargaGraphic", 5},
        {"TTIFFGraphic", 3}, {"TEPSGraphic", 1}, {"TPCXGraphic", 3},      {"TRLAGraphic", 2}, {"TSGIGraphic", 4},
        {"TPSDGraphic", 2}, {"TPPMGraphic", 3}, {"TAutodeskGraphic", 2}, {"TPCDGraphic", 1}, {"TGIFGraphic", 1},
        {"TCUTGraphic", 1}, {"TPSPGraphic", 1}, {"TPNGGraphic", 1}};
    // Must hold before the loop, which uses the same index for the list and for the expected
    // values.
    ASSERT_EQ(list.ClassCount(), int(expected.size()));
    for (int i = 0; i < list.ClassCount(); ++i) {
        // The right-hand side is a std::string, so this compares the names as text.
        EXPECT_EQ(list.ClassEntry(i).PictureClass->name, expected[size_t(i)].first) << i;
        EXPECT_EQ(list.ClassEntry(i).UseCount, expected[size_t(i)].second) << i;
    }
    EXPECT_EQ(int(loader.entries().size()), 40);
}

class FormatListTest : public ::testing::Test {
protected:
    PictureLoader loader;
    TFormatList list{loader};
    void SetUp() override { RegisterStandardFormats(list); }

    // Gives -1 for a class that is not in the list, which keeps a withdrawn class apart from any
    // real count and avoids indexing with a negative number.
    int UseCount(const PictureClass& c) const {
        const int i = list.FindClassIndex(c);
        return i < 0 ? -1 : int(list.ClassEntry(i).UseCount);
    }
};

// The call is dropped as a whole: although a common text is passed, the class text must not
// change, and neither must the count.
TEST_F(FormatListTest, AnEmptyExtensionRegistersNothing) {
    list.AddFormat(QString(), QStringLiteral("Other"), QStringLiteral("Other"), 8, TPNGGraphicClass);
    EXPECT_EQ(list.ExtensionCount(), 40);
    EXPECT_EQ(UseCount(TPNGGraphicClass), 1);
    EXPECT_EQ(list.ClassEntry(list.FindClassIndex(TPNGGraphicClass)).CommonText,
              QStringLiteral("Portable network graphic images"));
    EXPECT_EQ(loader.entries().size(), 40u);
}

class RegisterTwice : public FormatListTest, public ::testing::WithParamInterface<const char*> {};

// The refusal has to come before any change to the class entry. Otherwise the failed call would
// leave TPNGGraphic with a count of 2 or with the new common text.
TEST_P(RegisterTwice, RaisesAndChangesNothing) {
    const QString extension = QString::fromLatin1(GetParam());
    try {
        list.AddFormat(extension, QStringLiteral("New text"), QStringLiteral("New individual"), 16,
                       TPNGGraphicClass);
        FAIL() << "no error";
    } catch (const DecodeError& e) {
        // The message repeats the extension as the caller wrote it, so BMP is reported as BMP
        // although the list holds bmp.
        EXPECT_EQ(e.message(), QStringLiteral("Attempt to register %1 twice.").arg(extension));
    }
    EXPECT_EQ(list.ExtensionCount(), 40);
    EXPECT_EQ(list.ClassCount(), 18);
    EXPECT_EQ(UseCount(TPNGGraphicClass), 1);
    EXPECT_EQ(list.ClassEntry(list.FindClassIndex(TPNGGraphicClass)).CommonText,
              QStringLiteral("Portable network graphic images"));
    const PictureLoader::Entry* entry = loader.find(extension);
    ASSERT_NE(entry, nullptr);
    // None of the extensions tried belongs to TPNGGraphic, so an overwritten loader entry would
    // show in its text and in its class.
    EXPECT_NE(entry->description, QStringLiteral("New individual"));
    EXPECT_NE(entry->pictureClass, &TPNGGraphicClass);
    EXPECT_EQ(loader.entries().size(), 40u);
}

// bmp and psp match exactly, while BMP and Jpeg match only if case is ignored when looking for an
// earlier registration.
INSTANTIATE_TEST_SUITE_P(Extensions, RegisterTwice, ::testing::Values("bmp", "BMP", "Jpeg", "psp"));

TEST_F(FormatListTest, ANonEmptyCommonTextReplacesTheClassText) {
    list.AddFormat(QStringLiteral("apng"), QStringLiteral("Animated network graphics"), QString(), 9,
                   TPNGGraphicClass);
    EXPECT_EQ(UseCount(TPNGGraphicClass), 2);
    EXPECT_EQ(list.ClassEntry(list.FindClassIndex(TPNGGraphicClass)).CommonText,
              QStringLiteral("Animated network graphics"));
    // The loader takes the class text as it stands at registration.
    EXPECT_EQ(loader.find(QStringLiteral("apng"))->description, QStringLiteral("Animated network graphics"));
    // The older entry keeps the text it was registered with, even though its class now has another
    // one.
    EXPECT_EQ(loader.find(QStringLiteral("png"))->description, QStringLiteral("Portable network graphic images"));
    // Index 40 is the new apng and 39 is png. Both point to one class entry, so the changed common
    // text holds for both in the list.
    EXPECT_EQ(list.ExtensionEntry(40).Owner, list.ExtensionEntry(39).Owner);
}

// Two steps are kept apart here: the extension leaves the list at once, while the loader goes on
// reading .jpg files as long as jfif, jpe and jpeg keep the class alive.
TEST_F(FormatListTest, RemovingOneExtensionLowersTheUseCountAndKeepsTheLoaderEntryWhileTheClassStays) {
    list.RemoveFormat(QStringLiteral("jpg"), TJPEGImageClass);
    EXPECT_EQ(list.FindExtensionIndex(QStringLiteral("jpg")), -1);
    EXPECT_EQ(list.ExtensionCount(), 39);
    EXPECT_EQ(UseCount(TJPEGImageClass), 3);
    // The loader only loses extensions when their whole class is withdrawn.
    EXPECT_NE(loader.find(QStringLiteral("jpg")), nullptr);
    // The entries behind a removed one move up, so jpe goes from index 6 to 5. An index fetched
    // before a removal must not be used after it.
    EXPECT_EQ(list.ExtensionEntry(5).ExtensionText, QStringLiteral("jpe"));
}

TEST_F(FormatListTest, RemovingTheLastExtensionOfAClassWithdrawsTheClass) {
    // JFIF in capitals also has to find its entry; if it did not, the count would stop at 1 and
    // the class would stay.
    for (const char* extension : {"JFIF", "jpg", "jpe", "jpeg"})
        list.RemoveFormat(QString::fromLatin1(extension), TJPEGImageClass);
    EXPECT_EQ(list.FindClassIndex(TJPEGImageClass), -1);
    EXPECT_EQ(list.ClassCount(), 17);
    EXPECT_EQ(list.ExtensionCount(), 36);
    // All four are gone together, including the three whose removal left the loader untouched at
    // first.
    for (const char* extension : {"jfif", "jpg", "jpe", "jpeg"})
        EXPECT_EQ(loader.find(QString::fromLatin1(extension)), nullptr) << extension;
    EXPECT_EQ(loader.entries().size(), 36u);
    // TJPEGImage was class 3 of 18, so the Targa class moves up from 4 to 3.
    EXPECT_EQ(list.ClassEntry(3).PictureClass, &TTargaGraphicClass);
}

// An empty extension means the whole class here, whereas AddFormat takes it as nothing to do.
TEST_F(FormatListTest, AnEmptyExtensionRemovesEveryExtensionOfTheClass) {
    list.RemoveFormat(QString(), TBitmapClass);
    EXPECT_EQ(list.FindClassIndex(TBitmapClass), -1);
    EXPECT_EQ(list.ExtensionCount(), 37);
    for (const char* extension : {"bmp", "rle", "dib"}) {
        EXPECT_EQ(list.FindExtensionIndex(QString::fromLatin1(extension)), -1) << extension;
        EXPECT_EQ(loader.find(QString::fromLatin1(extension)), nullptr) << extension;
    }
    // The others keep their order and owners.
    EXPECT_EQ(list.ExtensionEntry(0).ExtensionText, QStringLiteral("ico"));
    // win was at index 10; bmp, rle and dib stood before it at 0, 8 and 9, which leaves 7.
    EXPECT_EQ(list.ExtensionEntry(7).ExtensionText, QStringLiteral("win"));
    EXPECT_EQ(list.ClassEntry(0).PictureClass, &TIconClass);
    EXPECT_EQ(UseCount(TTargaGraphicClass), 5);
    EXPECT_EQ(loader.entries().size(), 37u);
}

// The class is known, but that alone removes nothing: its count stays at 3 unless the extension is
// found as well.
TEST_F(FormatListTest, AnUnknownExtensionRemovesNothing) {
    list.RemoveFormat(QStringLiteral("xyz"), TBitmapClass);
    EXPECT_EQ(list.ExtensionCount(), 40);
    EXPECT_EQ(UseCount(TBitmapClass), 3);
    EXPECT_EQ(loader.entries().size(), 40u);
}

// The whole extension has to match, without its dot. An empty string finds nothing, nor does jp,
// which is only the beginning of jpg.
TEST_F(FormatListTest, FindExtensionIndexIgnoresCase) {
    EXPECT_EQ(list.FindExtensionIndex(QStringLiteral("jpg")), 5);
    EXPECT_EQ(list.FindExtensionIndex(QStringLiteral("JPG")), 5);
    EXPECT_EQ(list.FindExtensionIndex(QStringLiteral("Png")), 39);
    EXPECT_EQ(list.FindExtensionIndex(QString()), -1);
    EXPECT_EQ(list.FindExtensionIndex(QStringLiteral(".jpg")), -1);
    EXPECT_EQ(list.FindExtensionIndex(QStringLiteral("jp")), -1);
}

// Classes are numbered by their first extension: bitmap, icon, metafile and JPEG take 0 to 3, so
// Targa is 4, and the last of 18 is 17.
TEST_F(FormatListTest, FindClassIndexFollowsRegistrationOrder) {
    EXPECT_EQ(list.FindClassIndex(TBitmapClass), 0);
    EXPECT_EQ(list.FindClassIndex(TTargaGraphicClass), 4);
    EXPECT_EQ(list.FindClassIndex(TPNGGraphicClass), 17);
    const PictureClass stranger{"TStranger", nullptr, nullptr};
    EXPECT_EQ(list.FindClassIndex(stranger), -1);
}

TEST_F(FormatListTest, ClearFormatsEmptiesBothListsAndWithdrawsOnlyItsClasses) {
    const PictureClass stranger{"TStranger", nullptr, nullptr};
    // Registered with the loader directly, behind the list's back, so the list has no entry for it
    // and must leave it alone.
    loader.registerFileFormat(QStringLiteral("xyz"), QStringLiteral("Strangers"), stranger);
    list.ClearFormats();
    EXPECT_EQ(list.ExtensionCount(), 0);
    EXPECT_EQ(list.ClassCount(), 0);
    ASSERT_EQ(loader.entries().size(), 1u);
    EXPECT_EQ(loader.entries()[0].extension, QStringLiteral("xyz"));
}

// The loader outlives the list here. The inner block ends the list's life, and no ClearFormats is
// called, so the withdrawal must come from its destructor.
TEST(FormatList, ReleasingTheListWithdrawsItsClassesFromTheLoader) {
    PictureLoader loader;
    {
        TFormatList list(loader);
        RegisterStandardFormats(list);
        EXPECT_EQ(loader.entries().size(), 40u);
    }
    EXPECT_TRUE(loader.entries().empty());
}

TEST(PictureLoader, AnUnknownExtensionGivesItsMessage) {
    PictureLoader loader;
    try {
        // Nothing is registered and no file is written, so the extension has to be refused before
        // anything is opened; otherwise the cause would be Io.
        loader.loadByExtension(QStringLiteral("/tmp/picture.xyz"));
        FAIL() << "no error";
    } catch (const DecodeError& e) {
        EXPECT_EQ(e.cause(), DecodeCause::Unsupported);
        EXPECT_EQ(e.message(), QStringLiteral("Unknown picture file extension (.xyz)"));
    }
}

} // namespace
} // namespace vistrel::formats
