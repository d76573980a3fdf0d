#include "formats/writers/jpeg_writer.h"

#include "formats/writers/bitmap32_writer.h"
#include "formats/writers/write_error.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>

#include <jpeglib.h>

namespace vistrel::formats {

namespace {

struct ErrorManager {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

void OnErrorExit(j_common_ptr cinfo) {
    auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, err->message);
    std::longjmp(err->jump, 1);
}

void OnOutputMessage(j_common_ptr) {}

struct Session {
    jpeg_compress_struct cinfo{};
    ErrorManager err{};
    unsigned char* buffer = nullptr; // libjpeg's growing output, freed with free()
    unsigned long size = 0;
    bool created = false;

    Session() {
        cinfo.err = jpeg_std_error(&err.pub);
        err.pub.error_exit = &OnErrorExit;
        err.pub.output_message = &OnOutputMessage;
    }
    ~Session() {
        if (created)
            jpeg_destroy_compress(&cinfo);
        std::free(buffer);
    }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;
};

#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
constexpr J_COLOR_SPACE kArgb32Space = JCS_EXT_BGRX;
#else
constexpr J_COLOR_SPACE kArgb32Space = JCS_EXT_XRGB;
#endif

// libjpeg may jump back into this frame: no object with a destructor lives here.
bool Compress(Session& s, const QImage& image, int quality, bool progressive) {
    if (setjmp(s.err.jump))
        return false;
    s.created = true;
    jpeg_create_compress(&s.cinfo);
    jpeg_mem_dest(&s.cinfo, &s.buffer, &s.size);
    s.cinfo.image_width = JDIMENSION(image.width());
    s.cinfo.image_height = JDIMENSION(image.height());
    s.cinfo.input_components = 4;
    s.cinfo.in_color_space = kArgb32Space;
    jpeg_set_defaults(&s.cinfo);
    jpeg_set_quality(&s.cinfo, quality, TRUE);
    if (progressive)
        jpeg_simple_progression(&s.cinfo);
    jpeg_start_compress(&s.cinfo, TRUE);
    while (s.cinfo.next_scanline < s.cinfo.image_height) {
        // libjpeg only reads the rows; its API takes them as writable.
        JSAMPROW row = const_cast<uchar*>(image.constScanLine(int(s.cinfo.next_scanline)));
        jpeg_write_scanlines(&s.cinfo, &row, 1);
    }
    jpeg_finish_compress(&s.cinfo);
    return true;
}

} // namespace

QByteArray EncodeJpeg(const QImage& source, int quality, bool progressive) {
    if (quality < 1 || quality > 100)
        throw WriteError(QStringLiteral("JPEG quality must be between 1 and 100, not %1.").arg(quality));
    if (source.isNull())
        throw WriteError(QStringLiteral("Cannot write an empty picture."));
    if (source.width() > JPEG_MAX_DIMENSION || source.height() > JPEG_MAX_DIMENSION)
        throw WriteError(QStringLiteral("The picture is too large for a JPEG file."));
    const QImage image = source.format() == QImage::Format_ARGB32 || source.format() == QImage::Format_RGB32
                             ? source
                             : source.convertToFormat(QImage::Format_ARGB32);
    Session s;
    if (!Compress(s, image, quality, progressive))
        throw WriteError(QStringLiteral("Cannot write the JPEG picture: %1").arg(QString::fromLocal8Bit(s.err.message)));
    return QByteArray(reinterpret_cast<const char*>(s.buffer), qsizetype(s.size));
}

void WriteJpegFile(const QImage& image, const QString& path, int quality, bool progressive) {
    SaveBytesAtomically(EncodeJpeg(image, quality, progressive), path);
}

} // namespace vistrel::formats
