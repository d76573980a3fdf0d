#include "formats/jpeg/jpeg_reader.h"

#include "formats/common/decode_error.h"
#include "formats/common/large_buffer.h"
#include "formats/common/pixel_limits.h"
#include "formats/common/spare_threads.h"
#include "formats/jpeg/band_split.h"
#include "formats/jpeg/exif_orientation.h"

#include <QLoggingCategory>
#include <QtEndian>

#include <atomic>
#include <csetjmp>
#include <cstdio>
#include <optional>
#include <thread>

#include <jerror.h>
#include <jpeglib.h>

Q_LOGGING_CATEGORY(lcJpeg, "vistrel.formats.jpeg", QtWarningMsg)

namespace vistrel::formats {

namespace {

std::atomic<bool> g_fastSettings{false};

// A file with more scans than this is refused: each scan is a full pass over
// the coefficients, and a crafted file can hold thousands.
constexpr int kMaxScans = 1000;

const QString kFormat = QStringLiteral("JPEG");

// libjpeg hands errors to error_exit, which must not return: ours records the
// text and jumps back to the setjmp in ReadHeader or ReadPixels.
struct ErrorManager {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
    bool endOfFile;   // the data ran out before the end-of-image marker
    bool dataMissing; // the entropy decoder needed bits that were not there
    bool tooManyScans;
};

void OnErrorExit(j_common_ptr cinfo) {
    auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, err->message);
    std::longjmp(err->jump, 1);
}

// Warnings are ignored, except the two that tell a file cut short.
void OnEmitMessage(j_common_ptr cinfo, int level) {
    if (level >= 0)
        return;
    auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
    if (cinfo->err->msg_code == JWRN_JPEG_EOF)
        err->endOfFile = true;
    else if (cinfo->err->msg_code == JWRN_HIT_MARKER)
        err->dataMissing = true;
}

void OnOutputMessage(j_common_ptr) {}

void OnProgress(j_common_ptr cinfo) {
    auto* d = reinterpret_cast<j_decompress_ptr>(cinfo);
    if (d->input_scan_number > kMaxScans) {
        auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
        err->tooManyScans = true;
        std::longjmp(err->jump, 1);
    }
}

// Owns the libjpeg state from the C++ side, so that every way out, a jump
// included, ends with the state destroyed.
struct Session {
    jpeg_decompress_struct cinfo{};
    ErrorManager err{};
    jpeg_progress_mgr progress{};
    bool created = false;

    Session() {
        cinfo.err = jpeg_std_error(&err.pub);
        err.pub.error_exit = &OnErrorExit;
        err.pub.emit_message = &OnEmitMessage;
        err.pub.output_message = &OnOutputMessage;
        progress.progress_monitor = &OnProgress;
    }
    ~Session() {
        if (created)
            jpeg_destroy_decompress(&cinfo);
    }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;
};

#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
constexpr J_COLOR_SPACE kArgb32Space = JCS_EXT_BGRA;
#else
constexpr J_COLOR_SPACE kArgb32Space = JCS_EXT_ARGB;
#endif

// libjpeg may jump back into this frame: no object with a destructor lives
// here, and nothing read after the jump is a local changed before it.
bool ReadHeader(Session& s, const uchar* data, unsigned long size, bool fast, int reduction) {
    if (setjmp(s.err.jump))
        return false;
    s.created = true;
    jpeg_create_decompress(&s.cinfo);
    s.cinfo.mem->max_memory_to_use = long(MaxPictureBytes);
    s.cinfo.progress = &s.progress;
    jpeg_mem_src(&s.cinfo, data, size);
    jpeg_read_header(&s.cinfo, TRUE);
    // CMYK and YCCK come out as CMYK and are turned into RGB row by row;
    // everything else goes straight into the picture's byte order.
    if (s.cinfo.jpeg_color_space == JCS_CMYK || s.cinfo.jpeg_color_space == JCS_YCCK)
        s.cinfo.out_color_space = JCS_CMYK;
    else
        s.cinfo.out_color_space = kArgb32Space;
    s.cinfo.buffered_image = FALSE;
    if (fast) {
        s.cinfo.dct_method = JDCT_IFAST;
        s.cinfo.do_fancy_upsampling = FALSE;
        s.cinfo.do_block_smoothing = FALSE;
    }
    s.cinfo.scale_num = 1;
    s.cinfo.scale_denom = unsigned(reduction);
    jpeg_calc_output_dimensions(&s.cinfo);
    return true;
}

// Adobe writes CMYK inverted (0 is full ink); other writers do not.
void CmykRowsToArgb(uchar* row, qsizetype stride, int width, int rows, bool inverted) {
    for (int y = 0; y < rows; ++y, row += stride) {
        auto* out = reinterpret_cast<QRgb*>(row);
        const uchar* in = row;
        for (int x = 0; x < width; ++x, in += 4) {
            int c = in[0], m = in[1], yy = in[2], k = in[3];
            if (!inverted) {
                c = 255 - c;
                m = 255 - m;
                yy = 255 - yy;
                k = 255 - k;
            }
            out[x] = qRgb(c * k / 255, m * k / 255, yy * k / 255);
        }
    }
}

// The output rows from the current one up to `to` into bits (row 0 at
// bits), `from` being the first row the progress counts. Stops early,
// successfully, once `stop` is set. Called only inside a frame that set the
// jump target: nothing here has a destructor.
bool ReadScanlines(Session& s, uchar* bits, qsizetype stride, JDIMENSION from, JDIMENSION to,
                   RowProgress* rowProgress, const std::atomic<bool>* stop) {
    const bool cmyk = s.cinfo.out_color_space == JCS_CMYK;
    const bool inverted = s.cinfo.saw_Adobe_marker;
    const int width = int(s.cinfo.output_width);
    JSAMPROW rows[16];
    while (s.cinfo.output_scanline < to) {
        if (stop && stop->load(std::memory_order_relaxed))
            return true;
        const JDIMENSION first = s.cinfo.output_scanline;
        const JDIMENSION wanted = qMin<JDIMENSION>(16, to - first);
        for (JDIMENSION i = 0; i < wanted; ++i)
            rows[i] = bits + qsizetype(first + i) * stride;
        const JDIMENSION got = jpeg_read_scanlines(&s.cinfo, rows, wanted);
        if (got == 0)
            return false; // cannot happen with data in memory; never loop forever
        if (cmyk)
            CmykRowsToArgb(rows[0], stride, width, int(got), inverted);
        if (rowProgress)
            rowProgress->rowsDone(qint64(first + got - from));
    }
    return true;
}

// The whole picture into bits. Same rule as ReadHeader: libjpeg may jump
// back here.
bool ReadPixels(Session& s, uchar* bits, qsizetype stride, RowProgress* rowProgress) {
    if (setjmp(s.err.jump))
        return false;
    jpeg_start_decompress(&s.cinfo);
    return ReadScanlines(s, bits, stride, 0, s.cinfo.output_height, rowProgress, nullptr);
}

// Below this a second thread costs more than it saves.
constexpr qint64 kTwoBandPixels = 1'000'000;

// Where a large single-scan picture is cut for decoding on two cores when
// both run undisturbed: the calling thread decodes the rows above the cut; a
// second one reads the compressed data of those rows without decoding them,
// then decodes the rest. Skipping a row costs about 40 % of decoding it here,
// so a cut at five eighths finishes both bands at about the same time
// (0.70–0.85 of one thread's wall-clock time, 24 MP or 1920x1080). The cut
// really used is set while the bands run (BandSplit). On a whole row of
// blocks, so that no block row is shared. 0 when the picture is decoded in
// one piece.
JDIMENSION TwoBandCut(jpeg_decompress_struct& cinfo, int reduction) {
    if (reduction != 1 || cinfo.progressive_mode || jpeg_has_multiple_scans(&cinfo) ||
        qint64(cinfo.output_width) * cinfo.output_height < kTwoBandPixels || std::thread::hardware_concurrency() < 2)
        return 0;
    const JDIMENSION blockRows = JDIMENSION(cinfo.max_v_samp_factor) * DCTSIZE;
    const JDIMENSION cut = JDIMENSION(qint64(cinfo.output_height) * 5 / 8) / blockRows * blockRows;
    return cut > 0 && cut < cinfo.output_height ? cut : 0;
}

// A progressive picture is whole when every coefficient of every component
// has had its last refinement (point transform 0).
bool ProgressiveComplete(const jpeg_decompress_struct& cinfo) {
    if (!cinfo.progressive_mode || !cinfo.coef_bits)
        return true;
    for (int c = 0; c < cinfo.num_components; ++c) {
        for (int k = 0; k < DCTSIZE2; ++k) {
            if (cinfo.coef_bits[c][k] != 0)
                return false;
        }
    }
    return true;
}

[[noreturn]] void ThrowLibraryError(const Session& s, bool inHeader) {
    qCDebug(lcJpeg) << "libjpeg:" << s.err.message;
    if (s.err.tooManyScans)
        throw DecodeError(DecodeCause::BadData, InvalidFormatMessage(kFormat));
    switch (s.err.pub.msg_code) {
    case JERR_OUT_OF_MEMORY:
    case JERR_NO_BACKING_STORE:
    case JERR_IMAGE_TOO_BIG:
    case JERR_WIDTH_OVERFLOW:
        throw DecodeError(DecodeCause::TooLarge, InvalidFormatMessage(kFormat));
    case JERR_SOF_UNSUPPORTED:
    case JERR_NOT_COMPILED:
    case JERR_NOTIMPL:
    case JERR_CONVERSION_NOTIMPL:
    case JERR_BAD_PRECISION:
        throw DecodeError(DecodeCause::Unsupported, InvalidFormatMessage(kFormat));
    default:
        break;
    }
    if (s.err.endOfFile)
        throw DecodeError(DecodeCause::Truncated, StreamReadErrorMessage(kFormat));
    if (inHeader)
        throw DecodeError(DecodeCause::BadHeader, InvalidFormatMessage(kFormat));
    throw DecodeError(DecodeCause::BadData, CompressionErrorMessage(kFormat));
}

} // namespace

void JpegFastSettings::setEnabled(bool enabled) {
    g_fastSettings.store(enabled, std::memory_order_relaxed);
}

bool JpegFastSettings::enabled() {
    return g_fastSettings.load(std::memory_order_relaxed);
}

namespace {

// The top band: rows from the first, taken a block row at a time until the
// cut. Same rule as ReadHeader: libjpeg may jump back here.
bool ReadTopBand(Session& s, uchar* bits, qsizetype stride, BandSplit& split, RowProgress* rowProgress) {
    if (setjmp(s.err.jump))
        return false;
    jpeg_start_decompress(&s.cinfo);
    split.topStarted();
    for (JDIMENSION to = split.claimTopRows(); to > 0; to = split.claimTopRows()) {
        if (!ReadScanlines(s, bits, stride, 0, to, rowProgress, nullptr))
            return false;
    }
    return true;
}

// The second band: skips to the middle, sets the cut, skips to it and
// decodes the rest, unless the cut is the height. Same rule as ReadHeader.
bool ReadBottomBand(Session& s, uchar* bits, qsizetype stride, BandSplit& split, const std::atomic<bool>* stop) {
    if (setjmp(s.err.jump))
        return false;
    jpeg_start_decompress(&s.cinfo);
    const BandSplit::Clock::time_point skipStart = BandSplit::Clock::now();
    const JDIMENSION middle = split.middle();
    if (middle > 0 && jpeg_skip_scanlines(&s.cinfo, middle) != middle)
        return false;
    if (stop->load(std::memory_order_relaxed))
        return true;
    const JDIMENSION cut = split.setCut(skipStart);
    const JDIMENSION height = s.cinfo.output_height;
    if (cut >= height)
        return true;
    if (cut > middle && jpeg_skip_scanlines(&s.cinfo, cut - middle) != cut - middle)
        return false;
    return ReadScanlines(s, bits, stride, cut, height, nullptr, stop);
}

// The rows above the cut on this thread (its progress is the decode's,
// counted against the cut expected, `expectedCut`), the rest on a second
// thread with a session of its own. Throws as Decode.
void DecodeInTwoBands(Session& top, const uchar* data, unsigned long size, bool fast, QImage& image,
                      JDIMENSION expectedCut, const ProgressHandler& progress) {
    uchar* bits = image.bits();
    const qsizetype stride = image.bytesPerLine();
    const JDIMENSION height = top.cinfo.output_height;
    BandSplit split(height, JDIMENSION(top.cinfo.max_v_samp_factor) * DCTSIZE);
    Session bottom;
    bool bottomRead = false;
    std::atomic<bool> stop{false};
    SpareThread second([&] {
        bottomRead = ReadHeader(bottom, data, size, fast, 1) && ReadBottomBand(bottom, bits, stride, split, &stop);
    });
    // Whatever way this frame is left (the progress handler may throw to
    // cancel), the second thread is stopped and waited for first.
    struct Join {
        SpareThread& thread;
        std::atomic<bool>& stop;
        ~Join() {
            if (thread.joinable()) {
                stop = true;
                thread.join();
            }
        }
    } join{second, stop};
    bool topRead = false;
    {
        RowProgress rows(progress, QStringLiteral("Loading data..."), expectedCut);
        topRead = ReadTopBand(top, bits, stride, split, &rows);
        second.join();
        if (topRead && bottomRead) {
            rows.rowsDone(expectedCut);
            rows.finish();
        }
    }
    // The earlier fault in the file first.
    if (!topRead)
        ThrowLibraryError(top, false);
    if (!bottomRead)
        ThrowLibraryError(bottom, false);
    if ((top.err.endOfFile && top.err.dataMissing) || (bottom.err.endOfFile && bottom.err.dataMissing))
        throw DecodeError(DecodeCause::Truncated, StreamReadErrorMessage(kFormat));
}

// Zigzag index to the coefficient's place in its 8x8 block (row * 8 + column).
constexpr int kNaturalOrder[DCTSIZE2] = {
    0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,  12, 19, 26, 33, 40, 48,
    41, 34, 27, 20, 13, 6,  7,  14, 21, 28, 35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23,
    30, 37, 44, 51, 58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};

// Whether the scans read so far give every component some of each
// coefficient the reduced decode uses: the top-left square of the size its
// inverse DCT makes, which for subsampled colour is larger than the
// luminance's (libjpeg scales it up by the inverse DCT, not afterwards).
bool ScansCoverReduction(const jpeg_decompress_struct& cinfo) {
    if (!cinfo.coef_bits || !cinfo.comp_info)
        return false;
    for (int c = 0; c < cinfo.num_components; ++c) {
        const int used = qBound(1, cinfo.comp_info[c].DCT_scaled_size, DCTSIZE);
        for (int k = 0; k < DCTSIZE2; ++k) {
            const int place = kNaturalOrder[k];
            if (place / DCTSIZE < used && place % DCTSIZE < used && cinfo.coef_bits[c][k] < 0)
                return false;
        }
    }
    return true;
}

// A progressive picture from its first scans only: read until they hold
// what the reduced size shows, then one output pass. Same rule as
// ReadHeader: libjpeg may jump back here.
bool ReadFirstScans(Session& s, uchar* bits, qsizetype stride) {
    if (setjmp(s.err.jump))
        return false;
    jpeg_start_decompress(&s.cinfo);
    for (;;) {
        const int status = jpeg_consume_input(&s.cinfo);
        if (status == JPEG_SUSPENDED || status == JPEG_REACHED_EOI)
            break;
        if (status == JPEG_SCAN_COMPLETED && ScansCoverReduction(s.cinfo))
            break;
    }
    jpeg_start_output(&s.cinfo, s.cinfo.input_scan_number);
    if (!ReadScanlines(s, bits, stride, 0, s.cinfo.output_height, nullptr, nullptr))
        return false;
    jpeg_finish_output(&s.cinfo);
    return true;
}

enum class Pass { Whole, FirstScans };

QImage Decode(const uchar* data, qint64 size, const ProgressHandler& progress, JpegSpeed speed,
              int reduction, Pass pass = Pass::Whole) {
    if (!data || size <= 0)
        throw DecodeError(DecodeCause::Truncated, StreamReadErrorMessage(kFormat));
    const bool fast =
        speed == JpegSpeed::Fast || (speed == JpegSpeed::FollowSwitch && JpegFastSettings::enabled());

    Session s;
    if (!ReadHeader(s, data, static_cast<unsigned long>(size), fast, reduction))
        ThrowLibraryError(s, true);
    if (s.err.endOfFile) // the data ended inside the header
        throw DecodeError(DecodeCause::Truncated, StreamReadErrorMessage(kFormat));

    CheckPictureSize(kFormat, s.cinfo.image_width, s.cinfo.image_height);
    const qint64 width = s.cinfo.output_width;
    const qint64 height = s.cinfo.output_height;
    // Fresh 4 KiB pages would cost more to fault in than the decode itself.
    QImage image = AllocateLargeImage(int(width), int(height), QImage::Format_ARGB32);
    if (image.isNull())
        throw DecodeError(DecodeCause::TooLarge, TooLargeMessage(kFormat, width, height));

    if (pass == Pass::FirstScans && s.cinfo.progressive_mode) {
        s.cinfo.buffered_image = TRUE;
        s.cinfo.do_block_smoothing = FALSE;
        if (!ReadFirstScans(s, image.bits(), image.bytesPerLine()))
            ThrowLibraryError(s, false);
        return image;
    }
    const JDIMENSION expectedCut = TwoBandCut(s.cinfo, reduction);
    if (expectedCut > 0) {
        DecodeInTwoBands(s, data, static_cast<unsigned long>(size), fast, image, expectedCut, progress);
        return image;
    }
    {
        RowProgress rows(progress, QStringLiteral("Loading data..."), height);
        if (!ReadPixels(s, image.bits(), image.bytesPerLine(), &rows))
            ThrowLibraryError(s, false);
        rows.finish();
    }
    // libjpeg fills what is missing and only warns; a picture that needed
    // more data than the file holds is an error here.
    if (s.err.endOfFile && (s.err.dataMissing || !ProgressiveComplete(s.cinfo)))
        throw DecodeError(DecodeCause::Truncated, StreamReadErrorMessage(kFormat));
    return image;
}

} // namespace

QImage DecodeJpeg(const uchar* data, qint64 size, const ProgressHandler& progress, JpegSpeed speed) {
    return Decode(data, size, progress, speed, 1);
}

namespace {

int SupportedReduction(int reduction) {
    return reduction == 2 || reduction == 4 || reduction == 8 ? reduction : 1;
}

} // namespace

QImage DecodeJpegReduced(const uchar* data, qint64 size, int reduction, JpegSpeed speed) {
    return Decode(data, size, {}, speed, SupportedReduction(reduction));
}

QImage DecodeJpegFirstLook(const uchar* data, qint64 size, int reduction) {
    return Decode(data, size, {}, JpegSpeed::FollowSwitch, SupportedReduction(reduction), Pass::FirstScans);
}

std::optional<JpegLayout> ReadJpegLayout(const uchar* data, qint64 size) {
    if (!data || size <= 0)
        return std::nullopt;
    Session s;
    if (!ReadHeader(s, data, static_cast<unsigned long>(size), false, 1) || s.err.endOfFile)
        return std::nullopt;
    return JpegLayout{QSize(int(s.cinfo.image_width), int(s.cinfo.image_height)), TwoBandCut(s.cinfo, 1) > 0};
}

int JpegReductionFor(int width, int height, double scale) {
    for (int reduction = 8; reduction > 1; reduction /= 2) {
        // libjpeg rounds the reduced sides up
        const double reducedWidth = (width + reduction - 1) / reduction;
        const double reducedHeight = (height + reduction - 1) / reduction;
        if (reducedWidth >= width * scale && reducedHeight >= height * scale)
            return reduction;
    }
    return 1;
}

QImage JpegReader::decode(const uchar* data, qint64 size) {
    const Orientation orientation = ReadJpegOrientation(data, size);
    setAppliedOrientation(Orientation::TopLeft);
    const QImage stored = DecodeJpeg(data, size, progress());
    if (orientation == Orientation::TopLeft)
        return stored;
    QImage upright = ApplyOrientation(stored, orientation);
    if (upright.isNull())
        throw DecodeError(DecodeCause::TooLarge, TooLargeMessage(kFormat, stored.width(), stored.height()));
    setAppliedOrientation(orientation);
    return upright;
}

QImage LoadJpegFile(const QString& path, const ProgressHandler& progress, Orientation* applied) {
    JpegReader reader;
    reader.setProgressHandler(progress);
    QImage image = reader.loadFromFile(path);
    if (applied)
        *applied = reader.appliedOrientation();
    return image;
}

} // namespace vistrel::formats
