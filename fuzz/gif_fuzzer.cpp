// Any bytes to TGIFGraphic: a picture or a DecodeError. Anything else escaping,
// a sanitizer report, a hang or a big allocation is a finding.

#include "fuzz_limits.h"

#include "formats/common/decode_error.h"
#include "formats/decoders/gif/gif_graphic.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace vistrel::formats;
    TGIFGraphic decoder;
    decoder.setPixelLimit(fuzzing::FuzzPixelLimit);
    int reports = 0;
    decoder.setProgressHandler([&reports](ProgressStage, int, const QString&) { ++reports; });
    try {
        const QImage image = decoder.decode(data, qint64(size));
        if (image.isNull() || image.format() != QImage::Format_ARGB32)
            __builtin_trap(); // a picture is promised whenever no error is thrown
        // Read the last row so a picture with wrong geometry shows up here.
        volatile uint32_t last =
            reinterpret_cast<const uint32_t*>(image.constScanLine(image.height() - 1))[image.width() - 1];
        (void)last;
    } catch (const DecodeError&) {
    }
    return 0;
}
