#include "browser/core/media_kinds.h"

namespace vistrel {

void FillMediaKindTable(MediaKindRows& table) {
    static const char* const extensions[MediaKindTableSize] = {
        ".bmp", ".ico", ".wmf", ".emf", ".jfif", ".jpg", ".jpe", ".jpeg", ".rle", ".dib", //
        ".win", ".vst", ".vda", ".tga", ".icb", ".tiff", ".tif", ".fax", ".eps", ".pcx", //
        ".pcc", ".scr", ".rpf", ".rla", ".sgi", ".rgba", ".rgb", ".bw", ".psd", ".pdd",  //
        ".ppm", ".pgm", ".pbm", ".cel", ".pic", ".pcd", ".gif", ".cut", ".psp", ".png",
    };
    for (int i = 0; i < MediaKindTableSize; ++i)
        table[i] = MediaKindRow{QString::fromLatin1(extensions[i]), MediaKindImage};
}

} // namespace vistrel
