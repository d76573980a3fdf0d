// Stand-ins for the PNG, TIFF and GIF class descriptors while their decoders
// are not in the tree yet, so that the registry links and probes. The build
// compiles a stand-in only for a descriptor no decoder source defines; each is
// weak as well, so a real definition always wins.
#include "formats/registry/content_probes.h"
#include "formats/registry/picture_classes.h"

namespace vistrel::formats {

#ifdef VISTREL_PENDING_PNG_CLASS
__attribute__((weak)) extern const PictureClass TPNGGraphicClass{"TPNGGraphic", &AcceptsPNGStream, nullptr};
#endif
#ifdef VISTREL_PENDING_TIFF_CLASS
__attribute__((weak)) extern const PictureClass TTIFFGraphicClass{"TTIFFGraphic", &AcceptsTIFFStream, nullptr};
#endif
#ifdef VISTREL_PENDING_GIF_CLASS
__attribute__((weak)) extern const PictureClass TGIFGraphicClass{"TGIFGraphic", &AcceptsGIFStream, nullptr};
#endif

} // namespace vistrel::formats
