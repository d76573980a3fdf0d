#pragma once

class QIODevice;

namespace vistrel::formats {

// The class-level content tests of the program's decoders. Each reads from the
// device's current position, answers no when too few bytes remain (it needs
// strictly more than the count noted), never raises for short data, and puts
// the position back whatever it answers. Multi-byte values are little-endian
// unless noted.

bool AcceptsTargaStream(QIODevice& device);    // > 18 bytes: image type, colour-map type, map entry size, depth
bool AcceptsTIFFStream(QIODevice& device);     // > 8 bytes: "II"/"MM", 42, first IFD inside the data
bool AcceptsEPSStream(QIODevice& device);      // > 30 bytes: C5 D0 D3 C6, preview offset and length
bool AcceptsPCXStream(QIODevice& device);      // > 128 bytes: manufacturer, version, encoding
bool AcceptsRLAStream(QIODevice& device);      // > 740 bytes: revision FFFE (BE), colour space "rgb"/"xyz"
bool AcceptsSGIStream(QIODevice& device);      // > 512 bytes: magic 474 (BE), bytes per channel, dimension
bool AcceptsPSDStream(QIODevice& device);      // > 26 bytes: "8BPS", version 1 (BE)
bool AcceptsPPMStream(QIODevice& device);      // > 10 bytes: "P1".."P6"
bool AcceptsAutodeskStream(QIODevice& device); // > 32 bytes: magic 9119, depth 8, compression 0
bool AcceptsPCDStream(QIODevice& device);      // > 6144 bytes: "PCD_OPA" at 0 or "PCD" at 2048
bool AcceptsGIFStream(QIODevice& device);      // > 22 bytes: "GIF"
bool AcceptsCUTStream(QIODevice& device);      // never: CUT files have no signature
bool AcceptsPSPStream(QIODevice& device);      // > 36 bytes: "Paint Shop Pro Image File", major version >= 3
bool AcceptsPNGStream(QIODevice& device);      // > 8 bytes: the PNG signature

} // namespace vistrel::formats
