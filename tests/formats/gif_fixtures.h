#pragma once

// GIF fixtures written with giflib in the test, and giflib's own decode of
// the first frame (DGifSlurp) drawn the way we document, as the reference.

#include <QByteArray>
#include <QImage>

#include <optional>
#include <ostream>
#include <string>

namespace vistrel::formats::testing {

struct GifRecipe {
    std::string name;
    int screenWidth = 20;
    int screenHeight = 15;
    int left = 0;
    int top = 0;
    int width = 20;
    int height = 15;
    bool interlaced = false;
    int transparent = -1;         // the transparent index, -1: none
    bool localColours = false;    // the frame brings its own colour table
    int colourBits = 8;           // 2^bits colours
    bool secondFrame = false;     // a further frame that must not show
    bool extensionsFirst = false; // a comment and an application block before the frame
};
void PrintTo(const GifRecipe& recipe, std::ostream* os);

struct GifFixture {
    QByteArray bytes;
    QImage expected;         // the screen as we draw it: ARGB32, transparent where the frame is not
    int endOfFirstFrame = 0; // bytes up to the end of the first frame's data
};
GifFixture MakeGif(const GifRecipe& recipe);

// giflib's DGifSlurp, first frame on a transparent screen, clipped to it;
// nothing when giflib refuses the file.
std::optional<QImage> GiflibReference(const QByteArray& bytes);

} // namespace vistrel::formats::testing
