#include "formats/decoders/pcd/pcd_graphic.h"

#include "formats/common/byte_reader.h"
#include "formats/common/decode_error.h"
#include "formats/common/large_buffer.h"
#include "formats/common/orientation.h"
#include "formats/common/pixel_limits.h"
#include "formats/common/progress.h"
#include "formats/registry/content_probes.h"

#include <array>
#include <cstring>
#include <vector>

namespace vistrel::formats {

bool PcdImagePack::isValid() const {
    return std::memcmp(signature, "PCD_IPI", 7) == 0;
}

namespace {

// Fixed-point (16 fractional bits) tables of the transform, one entry per
// 8-bit value, so each pixel costs a few additions.
struct YccTables {
    std::array<int32_t, 256> luma{};
    std::array<int32_t, 256> c1Blue{};  // 2.2179 (c1 - 156)
    std::array<int32_t, 256> c1Green{}; // -0.194 * 2.2179 (c1 - 156)
    std::array<int32_t, 256> c2Red{};   // 1.8215 (c2 - 137)
    std::array<int32_t, 256> c2Green{}; // -0.509 * 1.8215 (c2 - 137)

    YccTables() {
        constexpr double One = 65536.0;
        for (int v = 0; v < 256; ++v) {
            const double c1 = 2.2179 * (v - 156);
            const double c2 = 1.8215 * (v - 137);
            luma[std::size_t(v)] = int32_t(1.3584 * v * One + 0.5 * One); // the rounding half
            c1Blue[std::size_t(v)] = int32_t(c1 * One);
            c1Green[std::size_t(v)] = int32_t(-0.194 * c1 * One);
            c2Red[std::size_t(v)] = int32_t(c2 * One);
            c2Green[std::size_t(v)] = int32_t(-0.509 * c2 * One);
        }
    }
};

const YccTables& Tables() {
    static const YccTables tables;
    return tables;
}

inline uint32_t Clip(int32_t fixed) {
    const int32_t v = fixed >> 16;
    return uint32_t(v < 0 ? 0 : (v > 255 ? 255 : v));
}

inline uint32_t Convert(const YccTables& t, uint8_t y, uint8_t c1, uint8_t c2) {
    const int32_t l = t.luma[y];
    return 0xFF000000u | (Clip(l + t.c2Red[c2]) << 16) | (Clip(l + t.c1Green[c1] + t.c2Green[c2]) << 8) |
           Clip(l + t.c1Blue[c1]);
}

} // namespace

uint32_t PhotoYccToRgb(uint8_t y, uint8_t c1, uint8_t c2) {
    return Convert(Tables(), y, c1, c2);
}

QImage TPCDGraphic::decode(const uchar* data, qint64 size) {
    const QString format = formatName();
    ByteReader in(data, size, format);
    if (size >= 7 && std::memcmp(data, "PCD_OPA", 7) == 0)
        throw DecodeError(DecodeCause::Unsupported, InvalidFormatMessage(format));
    PcdImagePack pack;
    in.seek(PcdImagePack::SignatureOffset);
    std::memcpy(pack.signature, in.take(7), 7);
    if (!pack.isValid())
        throw DecodeError(DecodeCause::BadHeader, InvalidFormatMessage(format));
    in.seek(PcdImagePack::OrientationOffset);
    pack.orientation = in.u8() & 3;

    const int width = PcdImagePack::BaseWidth;
    const int height = PcdImagePack::BaseHeight;
    if (qint64(width) * height > pixelLimit())
        throw DecodeError(DecodeCause::TooLarge, TooLargeMessage(format, width, height));
    in.seek(PcdImagePack::BaseOffset);
    const uint8_t* base = in.take(PcdImagePack::BaseSize);

    QImage image = AllocateLargeImage(width, height);
    if (image.isNull())
        throw DecodeError(DecodeCause::TooLarge, TooLargeMessage(format, width, height));
    const YccTables& tables = Tables();
    // Chroma samples sit on the even luma rows and columns; the others take
    // the mean of their neighbours (the last row and column repeat).
    constexpr int chromaWidth = PcdImagePack::BaseWidth / 2;
    constexpr int chromaRows = PcdImagePack::BaseHeight / 2;
    auto chromaRow = [base](int row) {
        return base + qsizetype(row) * PcdImagePack::GroupSize + 2 * PcdImagePack::BaseWidth;
    };
    std::vector<uint8_t> up1(static_cast<std::size_t>(width));
    std::vector<uint8_t> up2(static_cast<std::size_t>(width));
    auto upsample = [](const uint8_t* a, const uint8_t* b, uint8_t* out) {
        for (int i = 0; i < chromaWidth; ++i) {
            const int next = qMin(i + 1, chromaWidth - 1);
            const int here = (a[i] + b[i] + 1) / 2;
            const int there = (a[next] + b[next] + 1) / 2;
            out[2 * i] = uint8_t(here);
            out[2 * i + 1] = uint8_t((here + there + 1) / 2);
        }
    };
    RowProgress progress(this->progress(), QStringLiteral("Upsampling..."), height);
    for (int y = 0; y < height; ++y) {
        const int pair = y / 2;
        const uint8_t* luma = base + qsizetype(pair) * PcdImagePack::GroupSize + (y % 2) * width;
        const uint8_t* c1 = chromaRow(pair);
        const uint8_t* c1Below = (y % 2) ? chromaRow(qMin(pair + 1, chromaRows - 1)) : c1;
        upsample(c1, c1Below, up1.data());
        upsample(c1 + chromaWidth, c1Below + chromaWidth, up2.data());
        auto* out = reinterpret_cast<uint32_t*>(image.scanLine(y));
        for (int x = 0; x < width; ++x)
            out[x] = Convert(tables, luma[x], up1[std::size_t(x)], up2[std::size_t(x)]);
        progress.rowsDone(y + 1);
    }
    progress.finish();
    if (pack.orientation == 0)
        return image;
    // Quarter turns anticlockwise, as Exif orientations: the turn goes
    // through the same memory as every other picture's.
    static constexpr Orientation Turns[] = {Orientation::TopLeft, Orientation::LeftBottom,
                                            Orientation::BottomRight, Orientation::RightTop};
    QImage upright = ApplyOrientation(image, Turns[pack.orientation & 3]);
    if (upright.isNull())
        throw DecodeError(DecodeCause::TooLarge, TooLargeMessage(format, height, width));
    return upright;
}

std::unique_ptr<TDecoderGraphic> CreatePCDGraphic() {
    return std::make_unique<TPCDGraphic>();
}

const PictureClass TPCDGraphicClass{"TPCDGraphic", &AcceptsPCDStream, &CreatePCDGraphic};

} // namespace vistrel::formats
