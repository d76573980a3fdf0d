/*
 * Holds the table of standard formats and the single process-wide list they are registered in.
 * InitializeFormatRegistry fills the list through RegisterStandardFormats, which feeds each row to
 * AddFormat, and FinalizeFormatRegistry empties it again. FormatRegistry only hands out the list,
 * so it is empty until it has been initialised.
 */
#include "formats/registry/format_registry.h"

#include "formats/registry/picture_classes.h"
#include "formats/registry/picture_loader.h"

namespace vistrel::formats {

namespace {

struct Registration {
    const char* extension;
    // Empty leaves the class description set by an earlier row of the same class untouched, as
    // "dib" does after "bmp".
    const char* commonText;
    // Empty makes the class description stand in for this extension, as for "tga".
    const char* individualText;
    // A sum of FormatKind bits: 12 is MultiImage plus Raster, 13 adds Animation to those, 10 is
    // Layered plus Raster, and 24 is Raster plus Vector.
    FormatKinds kinds;
    // Rows with the same pointer share one class entry. The class takes its place in the list at
    // its first row, so the late "rle" row does not move the bitmap class.
    const PictureClass* pictureClass;
};

// Registration order is significant: it orders the class list, and with it
// the content probe's order of trial.
const Registration kRegistrations[] = {
    {"bmp", "Windows bitmaps", "", 8, &TBitmapClass},
    {"ico", "Windows icons", "", 8, &TIconClass},
    {"wmf", "Windows metafiles", "", 16, &TMetafileClass},
    {"emf", "Windows metafiles", "Windows enhanced meta files", 16, &TMetafileClass},
    {"jfif", "JPG images", "JFIF images", 8, &TJPEGImageClass},
    {"jpg", "", "JPG images", 8, &TJPEGImageClass},
    {"jpe", "", "JPE images", 8, &TJPEGImageClass},
    {"jpeg", "", "JPEG images", 8, &TJPEGImageClass},
    {"rle", "Windows bitmaps", "Run length encoded Windows bitmaps", 8, &TBitmapClass},
    {"dib", "", "Device independant Windows bitmaps", 8, &TBitmapClass},
    {"win", "Truevision images", "", 8, &TTargaGraphicClass},
    {"vst", "", "", 8, &TTargaGraphicClass},
    {"vda", "", "", 8, &TTargaGraphicClass},
    {"tga", "", "", 8, &TTargaGraphicClass},
    {"icb", "", "", 8, &TTargaGraphicClass},
    {"tiff", "Tagged image file format images", "Macintosh TIFF images", 12, &TTIFFGraphicClass},
    {"tif", "", "PC TIF images", 12, &TTIFFGraphicClass},
    {"fax", "", "GFI fax images", 12, &TTIFFGraphicClass},
    {"eps", "Encapsulated Postscript images", "", 8, &TEPSGraphicClass},
    {"pcx", "ZSoft Paintbrush images", "", 8, &TPCXGraphicClass},
    {"pcc", "", "", 8, &TPCXGraphicClass},
    {"scr", "", "Word 5.x screen capture images", 8, &TPCXGraphicClass},
    {"rpf", "Alias/Wavefront images", "", 8, &TRLAGraphicClass},
    {"rla", "", "", 8, &TRLAGraphicClass},
    {"sgi", "SGI images", "SGI true color images", 8, &TSGIGraphicClass},
    {"rgba", "", "SGI true color images with alpha", 8, &TSGIGraphicClass},
    {"rgb", "", "SGI true color images", 8, &TSGIGraphicClass},
    {"bw", "", "SGI black/white images", 8, &TSGIGraphicClass},
    {"psd", "Photoshop images", "", 10, &TPSDGraphicClass},
    {"pdd", "", "", 10, &TPSDGraphicClass},
    {"ppm", "Portable map images", "Portable pixel map images", 8, &TPPMGraphicClass},
    {"pgm", "", "Portable gray map images", 8, &TPPMGraphicClass},
    {"pbm", "", "Portable bitmap images", 8, &TPPMGraphicClass},
    {"cel", "Autodesk images", "", 8, &TAutodeskGraphicClass},
    {"pic", "Autodesk images", "", 8, &TAutodeskGraphicClass},
    {"pcd", "Kodak Photo-CD images", "", 8, &TPCDGraphicClass},
    {"gif", "CompuServe images", "", 13, &TGIFGraphicClass},
    {"cut", "Dr. Halo images", "", 8, &TCUTGraphicClass},
    {"psp", "Paintshop Pro images", "", 24, &TPSPGraphicClass},
    {"png", "Portable network graphic images", "", 8, &TPNGGraphicClass},
};

} // namespace

// The list is created on the first call, and later calls return the same one.
TFormatList& FormatRegistry() {
    // The loader is created first so that it outlives the registry, which
    // withdraws its classes from it when the program ends.
    static TFormatList registry(GlobalPictureLoader());
    return registry;
}

void RegisterStandardFormats(TFormatList& list) {
    // The target must not yet hold any of these extensions: AddFormat throws on the first repeat,
    // and the rows before it stay registered.
    for (const Registration& r : kRegistrations) {
        list.AddFormat(QString::fromLatin1(r.extension), QString::fromLatin1(r.commonText),
                       QString::fromLatin1(r.individualText), r.kinds, *r.pictureClass);
    }
}

void InitializeFormatRegistry() {
    TFormatList& registry = FormatRegistry();
    // Makes a repeated call harmless, since registering "bmp" again would throw. A list that
    // already holds any extension is left as it is.
    if (registry.ExtensionCount() == 0)
        RegisterStandardFormats(registry);
}

// The list object itself remains, so it can be initialised again. Its destructor later finds it
// empty.
void FinalizeFormatRegistry() { FormatRegistry().ClearFormats(); }

} // namespace vistrel::formats
