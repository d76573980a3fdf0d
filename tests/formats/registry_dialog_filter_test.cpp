// File-dialog filter texts built from the standard registrations.
#include "formats/registry/format_list.h"
#include "formats/registry/format_registry.h"
#include "formats/registry/picture_classes.h"
#include "formats/registry/picture_loader.h"

#include <gtest/gtest.h>

namespace vistrel::formats {
namespace {

// Checks the dialog filter text character for character, one table row at a time. Each row holds
// the arguments of BuildDialogFilter and the text they must give, and DialogFilter fills a fresh
// list with the standard formats before a row runs. A text is a chain of description|patterns
// pairs, again joined by |, with the patterns inside a pair parted by a semicolon and a space. Two
// further tests cover a list with nothing in it and a class the list does not know.
struct FilterCase {
    const char* name;
    // A mask, where 0 sets no limit. An extension counts when it shares a bit with the mask, so 16
    // finds psp, whose kinds are 24 = 16 + 8.
    int kinds;
    // 0 keeps registration order, 1 sorts descriptions and extensions, 2 sorts descriptions only,
    // 3 sorts extensions only.
    int sortMode;
    // Bits: 1 gives one entry per class instead of one per extension, 2 puts All images in front,
    // 4 adds the patterns to the description in brackets. So 5 is per class with brackets and no
    // All images.
    unsigned options;
    const PictureClass* pictureClass;
    const char* expected;
};

const FilterCase kCases[] = {
    {"SaveACopy", 0, 1, 7, nullptr,
     "All images|*.bmp; *.bw; *.cel; *.cut; *.dib; *.emf; *.eps; *.fax; *.gif; *.icb; *.ico; *.jfif; *.jpe; "
     "*.jpeg; *.jpg; *.pbm; *.pcc; *.pcd; *.pcx; *.pdd; *.pgm; *.pic; *.png; *.ppm; *.psd; *.psp; *.rgb; *.rgba; "
     "*.rla; *.rle; *.rpf; *.scr; *.sgi; *.tga; *.tif; *.tiff; *.vda; *.vst; *.win; *.wmf|Alias/Wavefront images "
     "(*.rla; *.rpf)|*.rla; *.rpf|Autodesk images (*.cel; *.pic)|*.cel; *.pic|CompuServe images (*.gif)|*.gif|Dr. "
     "Halo images (*.cut)|*.cut|Encapsulated Postscript images (*.eps)|*.eps|JPG images (*.jfif; *.jpe; *.jpeg; "
     "*.jpg)|*.jfif; *.jpe; *.jpeg; *.jpg|Kodak Photo-CD images (*.pcd)|*.pcd|Paintshop Pro images "
     "(*.psp)|*.psp|Photoshop images (*.pdd; *.psd)|*.pdd; *.psd|Portable map images (*.pbm; *.pgm; "
     "*.ppm)|*.pbm; *.pgm; *.ppm|Portable network graphic images (*.png)|*.png|SGI images (*.bw; *.rgb; *.rgba; "
     "*.sgi)|*.bw; *.rgb; *.rgba; *.sgi|Tagged image file format images (*.fax; *.tif; *.tiff)|*.fax; *.tif; "
     "*.tiff|Truevision images (*.icb; *.tga; *.vda; *.vst; *.win)|*.icb; *.tga; *.vda; *.vst; *.win|Windows "
     "bitmaps (*.bmp; *.dib; *.rle)|*.bmp; *.dib; *.rle|Windows icons (*.ico)|*.ico|Windows metafiles (*.emf; "
     "*.wmf)|*.emf; *.wmf|ZSoft Paintbrush images (*.pcc; *.pcx; *.scr)|*.pcc; *.pcx; *.scr"},
    {"VectorKindsPerClass", 16, 1, 1, nullptr, "Paintshop Pro images|*.psp|Windows metafiles|*.emf; *.wmf"},
    {"SgiUnsortedKeepsRepeatedDescriptions", 0, 0, 0, &TSGIGraphicClass,
     "SGI true color images|*.sgi|SGI true color images with alpha|*.rgba|SGI true color images|*.rgb|SGI "
     "black/white images|*.bw"},
    // Sorted descriptions drop the second entry of a description already present.
    {"SgiSortedDropsRepeatedDescriptions", 0, 2, 0, &TSGIGraphicClass,
     "SGI black/white images|*.bw|SGI true color images|*.sgi|SGI true color images with alpha|*.rgba"},
    // Unsorted: classes and extensions in registration order.
    {"LayeredUnsortedWithAllImages", 2, 0, 3, nullptr, "All images|*.psd; *.pdd|Photoshop images|*.psd; *.pdd"},
    {"LayeredExtensionsSortedOnly", 2, 3, 7, nullptr,
     "All images|*.pdd; *.psd|Photoshop images (*.pdd; *.psd)|*.pdd; *.psd"},
    {"AnimationPerExtension", 1, 1, 6, nullptr, "All images|*.gif|CompuServe images (*.gif)|*.gif"},
    {"MultiImageDescriptionsSorted", 4, 2, 0, nullptr,
     "CompuServe images|*.gif|GFI fax images|*.fax|Macintosh TIFF images|*.tiff|PC TIF images|*.tif"},
    {"JpegClassOnly", 0, 1, 5, &TJPEGImageClass, "JPG images (*.jfif; *.jpe; *.jpeg; *.jpg)|*.jfif; *.jpe; *.jpeg; *.jpg"},
    {"ClassWithoutMatchingKinds", 16, 1, 7, &TBitmapClass, ""},
};

class DialogFilter : public ::testing::TestWithParam<FilterCase> {
protected:
    // Declared before the list, because the list withdraws its classes from the loader when it is
    // destroyed, and members are destroyed in reverse order.
    PictureLoader loader;
    TFormatList list{loader};
    void SetUp() override { RegisterStandardFormats(list); }
};

TEST_P(DialogFilter, BuildsTheExactText) {
    const FilterCase& c = GetParam();
    EXPECT_EQ(list.BuildDialogFilter(FormatKinds(c.kinds), c.sortMode, c.options, c.pictureClass).toStdString(),
              std::string(c.expected));
}

INSTANTIATE_TEST_SUITE_P(Cases, DialogFilter, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<FilterCase>& p) { return std::string(p.param.name); });

TEST(DialogFilterEmpty, AnEmptyRegistryGivesAnEmptyText) {
    PictureLoader loader;
    TFormatList list(loader);
    // Options 7 asks for All images, yet with nothing to list even that entry is left out.
    EXPECT_EQ(list.BuildDialogFilter(0, 1, 7), QString());
}

TEST(DialogFilterEmpty, AnUnregisteredClassGivesAnEmptyText) {
    PictureLoader loader;
    TFormatList list(loader);
    RegisterStandardFormats(list);
    const PictureClass stranger{"TStranger", nullptr, nullptr};
    EXPECT_EQ(list.BuildDialogFilter(0, 1, 7, &stranger), QString());
}

} // namespace
} // namespace vistrel::formats
