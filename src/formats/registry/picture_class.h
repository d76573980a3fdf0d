#pragma once

#include <QString>

#include <memory>

class QIODevice;

namespace vistrel::formats {

class TDecoderGraphic;

// A picture class as the registry refers to it: the class library's readers
// (TBitmap, TIcon, TMetafile, TJPEGImage) and the program's own decoders.
// Each class is one static descriptor; the registry compares addresses.
struct PictureClass {
    const char* name; // "TPNGGraphic"
    // Only decoders take part in the content probe. The test reads from the
    // device's current position and always puts the position back.
    bool (*acceptsStream)(QIODevice& device) = nullptr;
    // Only decoders can be created from the class the probe returns.
    std::unique_ptr<TDecoderGraphic> (*create)() = nullptr;

    bool isDecoder() const { return acceptsStream != nullptr; }
};

} // namespace vistrel::formats
