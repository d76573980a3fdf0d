#include "viewer/core/save_copy.h"

#include "formats/common/decode_error.h"
#include "formats/common/picture_file.h"
#include "formats/registry/qt_name_filters.h"
#include "formats/writers/bitmap32_writer.h"
#include "formats/writers/jpeg_lossless.h"
#include "formats/writers/jpeg_writer.h"
#include "formats/writers/write_error.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <sys/stat.h>

#include <algorithm>

namespace vistrel {

namespace {

const QString BitmapAndJpegFilter =
    QStringLiteral("Windows Bitmap Files(*.bmp)|*.bmp|Jpeg files (*.jpg)|*.jpg");

QString ReasonOf(const QFileDevice& file) {
    return file.errorString();
}

} // namespace

QString SaveCopyDialogTitle() {
    return QStringLiteral("Save a copy of image to");
}

QString WithExtension(const QString& fileName, const QString& extension) {
    const qsizetype slash = fileName.lastIndexOf(QLatin1Char('/'));
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    // A dot that starts the name (".hidden") begins no extension.
    if (dot > slash + 1)
        return fileName.left(dot) + extension;
    return fileName + extension;
}

bool IsSameFile(const QString& a, const QString& b) {
    struct stat first {};
    struct stat second {};
    if (::stat(QFile::encodeName(a).constData(), &first) != 0 ||
        ::stat(QFile::encodeName(b).constData(), &second) != 0)
        return false;
    return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

bool CopyFileSafely(const QString& source, const QString& target) {
    if (IsSameFile(source, target))
        return false;
    QFile in(source);
    try {
        formats::OpenPictureFile(in);
    } catch (const formats::DecodeError& error) {
        throw formats::WriteError(error.message());
    }
    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly))
        throw formats::WriteError(QStringLiteral("Cannot create file \"%1\". %2").arg(target, ReasonOf(out)));
    constexpr qint64 Chunk = qint64(1) << 20;
    QByteArray buffer(Chunk, Qt::Uninitialized);
    for (;;) {
        const qint64 read = in.read(buffer.data(), Chunk);
        if (read < 0)
            throw formats::WriteError(
                QStringLiteral("Cannot read file \"%1\". %2").arg(source, ReasonOf(in)));
        if (read == 0)
            break;
        if (out.write(buffer.constData(), read) != read)
            throw formats::WriteError(
                QStringLiteral("Cannot write file \"%1\". %2").arg(target, ReasonOf(out)));
    }
    if (!out.commit())
        throw formats::WriteError(QStringLiteral("Cannot write file \"%1\". %2").arg(target, ReasonOf(out)));
    return true;
}

QImage ComposedOverBlack(const QImage& picture) {
    QImage argb =
        picture.format() == QImage::Format_ARGB32 ? picture : picture.convertToFormat(QImage::Format_ARGB32);
    if (!argb.hasAlphaChannel())
        return argb;
    QImage opaque(argb.size(), QImage::Format_RGB32);
    if (opaque.isNull())
        throw formats::WriteError(QStringLiteral("Not enough memory to save the picture."));
    for (int y = 0; y < argb.height(); ++y) {
        const QRgb* from = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
        QRgb* to = reinterpret_cast<QRgb*>(opaque.scanLine(y));
        for (int x = 0; x < argb.width(); ++x)
            to[x] = qPremultiply(from[x]) | 0xff000000u;
    }
    return opaque;
}

int UsableJpegQuality(int stored) {
    return std::clamp(stored, 1, 100);
}

std::optional<SaveCopyTarget> ChooseSaveCopyTarget(const SaveCopyRequest& request, SaveFilePrompt& prompt) {
    if (request.currentFile.isEmpty())
        return std::nullopt;
    const QString name = QFileInfo(request.currentFile).fileName();
    SaveDialogRequest dialog;
    dialog.title = SaveCopyDialogTitle();
    dialog.folder = request.initialDir;
    if (request.transformed) {
        dialog.nameFilters = formats::QtNameFilters(BitmapAndJpegFilter);
        dialog.defaultSuffix = QStringLiteral("bmp");
        dialog.proposedName = WithExtension(name, QStringLiteral(".bmp"));
    } else {
        dialog.nameFilters = formats::QtNameFilters(request.pictureFilter);
        dialog.proposedName = name;
    }
    const std::optional<SaveDialogAnswer> answer = prompt.askSaveFileName(dialog);
    if (!answer || answer->fileName.isEmpty())
        return std::nullopt;
    SaveCopyTarget target;
    target.fileName = answer->fileName;
    if (request.transformed) {
        const bool jpeg = answer->filterIndex == 1;
        target.format = jpeg ? SaveCopyFormat::Jpeg : SaveCopyFormat::Bitmap;
        target.fileName =
            WithExtension(answer->fileName, jpeg ? QStringLiteral(".jpg") : QStringLiteral(".bmp"));
        // The dialog confirmed the name typed, not this one.
        if (target.fileName != answer->fileName && QFileInfo::exists(target.fileName) &&
            !prompt.confirmReplace(target.fileName))
            return std::nullopt;
    }
    return target;
}

SaveCopyWritten WriteSaveCopy(const SaveCopyRequest& request, const SaveCopyTarget& target) {
    switch (target.format) {
    case SaveCopyFormat::ByteCopy:
        return CopyFileSafely(request.currentFile, target.fileName) ? SaveCopyWritten::Bytes
                                                                    : SaveCopyWritten::Nothing;
    case SaveCopyFormat::Bitmap:
        formats::WriteBitmap32File(request.shown, target.fileName);
        return SaveCopyWritten::Bitmap;
    case SaveCopyFormat::Jpeg:
        break;
    }
    // Flips and turns of a JPEG file need no new compression.
    QFile file(request.currentFile);
    try {
        formats::OpenPictureFile(file);
        const std::optional<QByteArray> turned = formats::LosslessJpegCopy(file.readAll(), request.turn);
        if (turned) {
            formats::SaveBytesAtomically(*turned, target.fileName);
            return SaveCopyWritten::LosslessJpeg;
        }
    } catch (const formats::DecodeError&) {
        // The file is gone or unreadable: the pixels on show still are there.
    }
    formats::WriteJpegFile(ComposedOverBlack(request.shown), target.fileName,
                           UsableJpegQuality(request.jpegQuality), request.jpegProgressive);
    return SaveCopyWritten::Jpeg;
}

} // namespace vistrel
