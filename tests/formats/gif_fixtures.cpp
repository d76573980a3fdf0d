/*
 * Builds GIF files in memory with giflib and works out, apart from any decoder, the picture each
 * should give. MakeGif writes the records in file order through a callback that appends to the
 * fixture's bytes, then draws the expected screen from the same Index and Colour formulas that fed
 * the encoder. GiflibReference goes the other way: it reads bytes through a memory callback and
 * draws giflib's first frame by the same clipping and transparency rules. Both produce ARGB32
 * images of the screen's size, so either can be compared with a decoder's result.
 */
#include "gif_fixtures.h"

#include <gif_lib.h>

#include <cstring>
#include <vector>

namespace vistrel::formats::testing {

namespace {

// UserData is the address handed to EGifOpen, here the fixture's own byte array, so the fixture
// must stay in place until the file is closed. Returning the full length tells giflib that nothing
// was lost.
int AppendToByteArray(GifFileType* gif, const GifByteType* data, int length) {
    static_cast<QByteArray*>(gif->UserData)->append(reinterpret_cast<const char*>(data), length);
    return length;
}

// Index 3 gives (111, 24, 162) in the global table and (212, 24, 7) in the local one, so drawing
// with the wrong table shows up. The factor 37 is odd, so no two of 256 indices share a red value.
GifColorType Colour(int index, bool local) {
    const int salt = local ? 101 : 0;
    return {GifByteType((index * 37 + salt) & 0xff), GifByteType((index * 91 + 7) & 0xff),
            GifByteType((index * 53 + 3 + salt) & 0xff)};
}

// The mask keeps the index inside the table: at x 2, y 3 the sum is 59, which stays 59 with 8 bits
// and becomes 11 with 4. The x * y term keeps the rows from being mere shifts of each other.
int Index(const GifRecipe& recipe, int x, int y) {
    return (x * 7 + y * 13 + x * y) & ((1 << recipe.colourBits) - 1);
}

// Rows in the order an interlaced frame stores them.
std::vector<int> RowOrder(int height, bool interlaced) {
    std::vector<int> order;
    if (!interlaced) {
        for (int y = 0; y < height; ++y)
            order.push_back(y);
        return order;
    }
    // For a height of 7 the passes give 0, then 4, then 2 and 6, then 1, 3 and 5: each row once.
    const int start[4] = {0, 4, 2, 1};
    const int step[4] = {8, 8, 4, 2};
    for (int pass = 0; pass < 4; ++pass) {
        for (int y = start[pass]; y < height; y += step[pass])
            order.push_back(y);
    }
    return order;
}

uint32_t Argb(const GifColorType& c) {
    return 0xff000000u | (uint32_t(c.Red) << 16) | (uint32_t(c.Green) << 8) | uint32_t(c.Blue);
}

} // namespace

void PrintTo(const GifRecipe& recipe, std::ostream* os) {
    *os << recipe.name;
}

// Once a giflib call fails, ok stays false and the later writes are skipped, but control still
// reaches the close and the frees. A failure is reported by empty bytes.
GifFixture MakeGif(const GifRecipe& recipe) {
    GifFixture fixture;
    int error = 0;
    GifFileType* gif = EGifOpen(&fixture.bytes, &AppendToByteArray, &error);
    if (!gif)
        return fixture;
    const int colours = 1 << recipe.colourBits;
    const auto tableSize = static_cast<std::size_t>(colours);
    std::vector<GifColorType> global(tableSize), local(tableSize);
    for (int i = 0; i < colours; ++i) {
        global[std::size_t(i)] = Colour(i, false);
        local[std::size_t(i)] = Colour(i, true);
    }
    ColorMapObject* globalMap = GifMakeMapObject(colours, global.data());
    ColorMapObject* localMap = GifMakeMapObject(colours, local.data());
    // Must come before the screen description, because that call writes the signature with the
    // version in it.
    EGifSetGifVersion(gif, true);
    bool ok =
        EGifPutScreenDesc(gif, recipe.screenWidth, recipe.screenHeight, recipe.colourBits, 1, globalMap) == GIF_OK;
    if (ok && recipe.extensionsFirst) {
        ok = EGifPutComment(gif, "written for a test") == GIF_OK;
        const GifByteType app[] = {'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0'};
        const GifByteType loop[] = {1, 0, 0};
        ok = ok && EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE) == GIF_OK &&
             EGifPutExtensionBlock(gif, sizeof app, app) == GIF_OK &&
             EGifPutExtensionBlock(gif, sizeof loop, loop) == GIF_OK &&
             EGifPutExtensionTrailer(gif) == GIF_OK;
    }
    // The control block applies to the image that follows, so it is written last before the image
    // descriptor. With -1 none is written.
    if (ok && recipe.transparent >= 0) {
        GraphicsControlBlock control{};
        control.DisposalMode = DISPOSAL_UNSPECIFIED;
        control.TransparentColor = recipe.transparent;
        GifByteType block[4];
        const size_t length = EGifGCBToExtension(&control, block);
        ok = EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, int(length), block) == GIF_OK;
    }
    ok = ok && EGifPutImageDesc(gif, recipe.left, recipe.top, recipe.width, recipe.height, recipe.interlaced,
                                recipe.localColours ? localMap : nullptr) == GIF_OK;
    std::vector<GifPixelType> row(static_cast<std::size_t>(recipe.width));
    // giflib stores lines in the order given and does not interlace them itself. y is the row in
    // the picture, so the pixels are right whatever the order.
    for (int y : RowOrder(recipe.height, recipe.interlaced)) {
        for (int x = 0; x < recipe.width; ++x)
            row[std::size_t(x)] = GifPixelType(Index(recipe, x, y));
        ok = ok && EGifPutLine(gif, row.data(), recipe.width) == GIF_OK;
    }
    // The search for the second frame starts here because the first frame's descriptor can begin
    // with the same five bytes, as it does when that frame sits at 0, 0.
    const int writtenSoFar = int(fixture.bytes.size());
    if (ok && recipe.secondFrame) {
        // A frame all of index 1 over the whole screen, which must not show.
        ok = EGifPutImageDesc(gif, 0, 0, recipe.screenWidth, recipe.screenHeight, false, nullptr) == GIF_OK;
        std::vector<GifPixelType> ones(static_cast<std::size_t>(recipe.screenWidth), 1);
        for (int y = 0; y < recipe.screenHeight && ok; ++y)
            ok = EGifPutLine(gif, ones.data(), recipe.screenWidth) == GIF_OK;
    }
    EGifCloseFile(gif, &error);
    // giflib flushes the end of the frame's data only when the next record
    // starts or the file closes; the frame ends where the second one starts.
    if (recipe.secondFrame) {
        // A separator followed by left 0 and top 0. The length is given because the text would
        // otherwise end at its first zero byte.
        const QByteArray marker("\x2c\x00\x00\x00\x00", 5);
        const int second = int(fixture.bytes.indexOf(marker, writtenSoFar));
        fixture.endOfFirstFrame = second > 0 ? second : int(fixture.bytes.size()) - 1;
    } else {
        fixture.endOfFirstFrame = int(fixture.bytes.size()) - 1; // all but the trailer
    }
    GifFreeMapObject(globalMap);
    GifFreeMapObject(localMap);
    if (!ok) {
        fixture.bytes.clear();
        return fixture;
    }

    // Starts fully transparent; whatever the frame does not cover stays so. Rows and columns past
    // the screen are dropped: with left 12 on 20 columns, x from 8 on is skipped.
    fixture.expected = QImage(recipe.screenWidth, recipe.screenHeight, QImage::Format_ARGB32);
    fixture.expected.fill(0);
    for (int y = 0; y < recipe.height; ++y) {
        const int sy = recipe.top + y;
        if (sy >= recipe.screenHeight)
            continue;
        auto* out = reinterpret_cast<uint32_t*>(fixture.expected.scanLine(sy));
        for (int x = 0; x < recipe.width; ++x) {
            const int sx = recipe.left + x;
            if (sx >= recipe.screenWidth)
                continue;
            const int index = Index(recipe, x, y);
            // An index is never negative, so a transparent value of -1 matches no pixel.
            out[sx] = index == recipe.transparent ? 0u : Argb(Colour(index, recipe.localColours));
        }
    }
    return fixture;
}

namespace {

// Borrows the bytes and remembers how far giflib has read; the array must outlive the open file.
struct Input {
    const QByteArray* bytes;
    qsizetype position;
};

// Hands out at most what is left, so a cut file gives a short count, and finally 0, instead of a
// read past the end.
int ReadMemory(GifFileType* gif, GifByteType* out, int length) {
    auto* input = static_cast<Input*>(gif->UserData);
    const int count = int(std::min<qsizetype>(length, input->bytes->size() - input->position));
    std::memcpy(out, input->bytes->constData() + input->position, std::size_t(count));
    input->position += count;
    return count;
}

} // namespace

std::optional<QImage> GiflibReference(const QByteArray& bytes) {
    Input input{&bytes, 0};
    int error = 0;
    GifFileType* gif = DGifOpen(&input, &ReadMemory, &error);
    if (!gif)
        return std::nullopt;
    std::optional<QImage> result;
    if (DGifSlurp(gif) == GIF_OK && gif->ImageCount > 0 && gif->SWidth > 0 && gif->SHeight > 0) {
        const SavedImage& frame = gif->SavedImages[0];
        // The frame's own table wins over the global one. With neither, no image is drawn and the
        // result stays empty.
        const ColorMapObject* map = frame.ImageDesc.ColorMap ? frame.ImageDesc.ColorMap : gif->SColorMap;
        GraphicsControlBlock control{};
        // A zero here would name index 0 as transparent. A frame without a control block is
        // normal, so the result of the next call is not checked.
        control.TransparentColor = NO_TRANSPARENT_COLOR;
        DGifSavedExtensionToGCB(gif, 0, &control);
        if (map) {
            QImage image(gif->SWidth, gif->SHeight, QImage::Format_ARGB32);
            image.fill(0);
            const GifImageDesc& d = frame.ImageDesc;
            for (int y = 0; y < d.Height; ++y) {
                if (d.Top + y >= gif->SHeight)
                    break;
                auto* out = reinterpret_cast<uint32_t*>(image.scanLine(d.Top + y));
                for (int x = 0; x < d.Width && d.Left + x < gif->SWidth; ++x) {
                    // DGifSlurp has already put interlaced rows in picture order, so plain row by
                    // column addressing works.
                    const int index = frame.RasterBits[y * d.Width + x];
                    // Transparency is tested first, so it holds even for an index beyond the
                    // table; any other such index is drawn opaque black.
                    out[d.Left + x] = index == control.TransparentColor ? 0u
                                      : index < map->ColorCount         ? Argb(map->Colors[index])
                                                                        : 0xff000000u;
                }
            }
            result = image;
        }
    }
    // Frees the frames and colour tables that frame and map point to. The image holds its own
    // pixels and outlives them.
    DGifCloseFile(gif, &error);
    return result;
}

} // namespace vistrel::formats::testing
