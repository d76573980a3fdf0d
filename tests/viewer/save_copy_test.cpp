// Saving a copy: where it goes, which format, and that a failed or pointless
// copy never harms a file.
#include "formats/jpeg/jpeg_reader.h"
#include "formats/writers/jpeg_writer.h"
#include "formats/writers/write_error.h"
#include "viewer/core/save_copy.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <unistd.h> // link()

namespace vistrel {
namespace {

// Answers the dialog from a script and records what it was shown.
class ScriptedSavePrompt final : public SaveFilePrompt {
public:
    std::optional<SaveDialogAnswer> answer;
    bool replace = false;
    int dialogs = 0;
    QStringList replaceAsked;
    SaveDialogRequest shown;

    std::optional<SaveDialogAnswer> askSaveFileName(const SaveDialogRequest& request) override {
        ++dialogs;
        shown = request;
        return answer;
    }
    bool confirmReplace(const QString& fileName) override {
        replaceAsked << fileName;
        return replace;
    }
};

QByteArray ReadAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<none>");
}

void WriteAll(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

QImage Gradient(int width, int height) {
    QImage image(width, height, QImage::Format_ARGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgb(x * 255 / width, y * 255 / height, 128));
    return image;
}

TEST(WithExtension, ReplacesTheNamesExtensionOrAddsOne) {
    const struct {
        const char* name;
        const char* expected;
    } cases[] = {
        {"/p/holiday.png", "/p/holiday.jpg"},
        {"/p/holiday", "/p/holiday.jpg"},
        {"/p/my.pics/holiday", "/p/my.pics/holiday.jpg"},
        {"/p/archive.tar.gz", "/p/archive.tar.jpg"},
        {"/p/.hidden", "/p/.hidden.jpg"},
        {"/p/holiday.", "/p/holiday.jpg"},
        {"holiday.JPG", "holiday.jpg"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WithExtension(QString::fromUtf8(c.name), QStringLiteral(".jpg")),
                  QString::fromUtf8(c.expected))
            << c.name;
}

TEST(UsableJpegQuality, ClampsStoredValues) {
    EXPECT_EQ(UsableJpegQuality(-5), 1);
    EXPECT_EQ(UsableJpegQuality(0), 1);
    EXPECT_EQ(UsableJpegQuality(85), 85);
    EXPECT_EQ(UsableJpegQuality(100), 100);
    EXPECT_EQ(UsableJpegQuality(250), 100);
}

TEST(ComposedOverBlack, ShowsTransparencyAsTheViewDoes) {
    QImage picture(3, 1, QImage::Format_ARGB32);
    picture.setPixel(0, 0, qRgba(200, 100, 50, 255));
    picture.setPixel(1, 0, qRgba(200, 100, 50, 0));
    picture.setPixel(2, 0, qRgba(200, 100, 50, 128));
    const QImage opaque = ComposedOverBlack(picture);
    EXPECT_EQ(opaque.pixel(0, 0), qRgb(200, 100, 50));
    EXPECT_EQ(opaque.pixel(1, 0), qRgb(0, 0, 0));
    EXPECT_EQ(qRed(opaque.pixel(2, 0)), 100);
    EXPECT_EQ(qAlpha(opaque.pixel(2, 0)), 255);
}

class SaveCopyTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        source = dir.filePath(QStringLiteral("photo.jpg"));
        formats::WriteJpegFile(Gradient(64, 48), source, 90, false);
        out = dir.filePath(QStringLiteral("out"));
        QDir().mkpath(out);
        request.currentFile = source;
        request.shown = formats::LoadJpegFile(source);
        request.initialDir = out;
        request.pictureFilter = QStringLiteral("All images|*.jpg; *.tif|JPG images (*.jpg)|*.jpg");
    }

    QString at(const QString& name) const { return out + QLatin1Char('/') + name; }

    QTemporaryDir dir;
    QString source;
    QString out;
    SaveCopyRequest request;
    ScriptedSavePrompt prompt;
};

TEST_F(SaveCopyTest, NothingOnShowAsksNothing) {
    request.currentFile.clear();
    EXPECT_FALSE(ChooseSaveCopyTarget(request, prompt));
    EXPECT_EQ(prompt.dialogs, 0);
}

TEST_F(SaveCopyTest, UnchangedPictureOffersEveryFormatAndKeepsTheTypedName) {
    prompt.answer = SaveDialogAnswer{at(QStringLiteral("copy.png")), 1};
    const auto target = ChooseSaveCopyTarget(request, prompt);
    ASSERT_TRUE(target);
    EXPECT_EQ(prompt.shown.title, QStringLiteral("Save a copy of image to"));
    EXPECT_EQ(prompt.shown.nameFilters, QStringList({QStringLiteral("All images (*.jpg *.JPG *.tif *.TIF)"),
                                                     QStringLiteral("JPG images (*.jpg) (*.jpg *.JPG)")}));
    EXPECT_TRUE(prompt.shown.defaultSuffix.isEmpty());
    EXPECT_EQ(prompt.shown.proposedName, QStringLiteral("photo.jpg"));
    EXPECT_EQ(prompt.shown.folder, out);
    EXPECT_EQ(target->fileName, at(QStringLiteral("copy.png")));
    EXPECT_EQ(target->format, SaveCopyFormat::ByteCopy);
}

TEST_F(SaveCopyTest, TransformedPictureForcesTheExtensionOfTheChosenFilter) {
    request.transformed = true;
    prompt.answer = SaveDialogAnswer{at(QStringLiteral("holiday.png")), 1};
    auto target = ChooseSaveCopyTarget(request, prompt);
    ASSERT_TRUE(target);
    EXPECT_EQ(prompt.shown.nameFilters.size(), 2);
    EXPECT_EQ(prompt.shown.defaultSuffix, QStringLiteral("bmp"));
    EXPECT_EQ(prompt.shown.proposedName, QStringLiteral("photo.bmp"));
    EXPECT_EQ(target->fileName, at(QStringLiteral("holiday.jpg")));
    EXPECT_EQ(target->format, SaveCopyFormat::Jpeg);

    prompt.answer = SaveDialogAnswer{at(QStringLiteral("holiday")), 0};
    target = ChooseSaveCopyTarget(request, prompt);
    ASSERT_TRUE(target);
    EXPECT_EQ(target->fileName, at(QStringLiteral("holiday.bmp")));
    EXPECT_EQ(target->format, SaveCopyFormat::Bitmap);
    EXPECT_TRUE(prompt.replaceAsked.isEmpty());
}

TEST_F(SaveCopyTest, AnExistingFileTheDialogNeverNamedIsAskedAboutAgain) {
    request.transformed = true;
    WriteAll(at(QStringLiteral("holiday.jpg")), "keep me");
    prompt.answer = SaveDialogAnswer{at(QStringLiteral("holiday.png")), 1};
    prompt.replace = false;
    EXPECT_FALSE(ChooseSaveCopyTarget(request, prompt));
    EXPECT_EQ(prompt.replaceAsked, QStringList{at(QStringLiteral("holiday.jpg"))});
    EXPECT_EQ(ReadAll(at(QStringLiteral("holiday.jpg"))), QByteArray("keep me"));

    prompt.replace = true;
    EXPECT_TRUE(ChooseSaveCopyTarget(request, prompt));
    // The dialog confirmed this very name itself: no second question.
    prompt.replaceAsked.clear();
    prompt.answer = SaveDialogAnswer{at(QStringLiteral("holiday.jpg")), 1};
    EXPECT_TRUE(ChooseSaveCopyTarget(request, prompt));
    EXPECT_TRUE(prompt.replaceAsked.isEmpty());
}

TEST_F(SaveCopyTest, CancelledDialogGivesNoTarget) {
    prompt.answer.reset();
    EXPECT_FALSE(ChooseSaveCopyTarget(request, prompt));
}

TEST_F(SaveCopyTest, UnchangedTiffIsCopiedByteForByteWhateverTheExtension) {
    const QString tiff = QStringLiteral(VISTREL_SAMPLES_DIR "/tiff/libtiffpic/jello.tif");
    ASSERT_TRUE(QFileInfo::exists(tiff));
    request.currentFile = tiff;
    const SaveCopyTarget target{at(QStringLiteral("copy.jpg")), SaveCopyFormat::ByteCopy};
    EXPECT_EQ(WriteSaveCopy(request, target), SaveCopyWritten::Bytes);
    EXPECT_EQ(ReadAll(target.fileName), ReadAll(tiff));
    // Over an existing file too.
    WriteAll(at(QStringLiteral("old.tif")), "old");
    EXPECT_EQ(WriteSaveCopy(request, {at(QStringLiteral("old.tif")), SaveCopyFormat::ByteCopy}),
              SaveCopyWritten::Bytes);
    EXPECT_EQ(ReadAll(at(QStringLiteral("old.tif"))), ReadAll(tiff));
}

TEST_F(SaveCopyTest, CopyOntoTheSourceItselfLeavesItIntact) {
    const QByteArray before = ReadAll(source);
    const QString hardLink = dir.filePath(QStringLiteral("link.jpg"));
    ASSERT_EQ(::link(QFile::encodeName(source).constData(), QFile::encodeName(hardLink).constData()), 0);
    const QString symLink = dir.filePath(QStringLiteral("sym.jpg"));
    ASSERT_TRUE(QFile::link(source, symLink));
    for (const QString& same :
         {source, dir.filePath(QStringLiteral("out/../photo.jpg")), hardLink, symLink}) {
        EXPECT_EQ(WriteSaveCopy(request, {same, SaveCopyFormat::ByteCopy}), SaveCopyWritten::Nothing)
            << same.toStdString();
        EXPECT_EQ(ReadAll(source), before);
    }
}

TEST_F(SaveCopyTest, UnwritableTargetsThrowAndLeaveNothingBehind) {
    // /proc takes no new files, not even from root; a missing folder neither.
    const QString targets[] = {QStringLiteral("/proc/vistrel-copy.jpg"),
                               at(QStringLiteral("missing/copy.jpg"))};
    for (const QString& target : targets) {
        for (SaveCopyFormat format :
             {SaveCopyFormat::ByteCopy, SaveCopyFormat::Bitmap, SaveCopyFormat::Jpeg}) {
            request.transformed = format != SaveCopyFormat::ByteCopy;
            EXPECT_THROW(WriteSaveCopy(request, {target, format}), formats::WriteError)
                << target.toStdString();
            EXPECT_FALSE(QFileInfo::exists(target));
        }
    }
}

TEST_F(SaveCopyTest, VanishedSourceFailsWithoutTouchingTheTarget) {
    WriteAll(at(QStringLiteral("copy.jpg")), "previous copy");
    request.currentFile = dir.filePath(QStringLiteral("gone.jpg"));
    EXPECT_THROW(WriteSaveCopy(request, {at(QStringLiteral("copy.jpg")), SaveCopyFormat::ByteCopy}),
                 formats::WriteError);
    EXPECT_EQ(ReadAll(at(QStringLiteral("copy.jpg"))), QByteArray("previous copy"));
    EXPECT_EQ(QDir(out).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("copy.jpg")});
}

TEST_F(SaveCopyTest, TransformedPixelsAreWrittenAsBitmapOrJpeg) {
    request.transformed = true;
    request.jpegQuality = 400; // stored out of range: clamped, not refused
    request.jpegProgressive = true;
    EXPECT_EQ(WriteSaveCopy(request, {at(QStringLiteral("a.bmp")), SaveCopyFormat::Bitmap}),
              SaveCopyWritten::Bitmap);
    const QImage bitmap(at(QStringLiteral("a.bmp")));
    EXPECT_EQ(bitmap.size(), QSize(64, 48));
    EXPECT_EQ(bitmap.pixel(10, 10), request.shown.pixel(10, 10));

    // The picture is no JPEG file: its pixels are encoded.
    request.currentFile = at(QStringLiteral("a.bmp"));
    EXPECT_EQ(WriteSaveCopy(request, {at(QStringLiteral("b.jpg")), SaveCopyFormat::Jpeg}),
              SaveCopyWritten::Jpeg);
    const QByteArray jpeg = ReadAll(at(QStringLiteral("b.jpg")));
    EXPECT_TRUE(jpeg.contains(QByteArray("\xFF\xC2", 2))) << "progressive";
    EXPECT_EQ(formats::LoadJpegFile(at(QStringLiteral("b.jpg"))).size(), QSize(64, 48));
}

TEST_F(SaveCopyTest, TurnedJpegIsCopiedWithoutNewCompressionWhenItsBlocksAllow) {
    request.transformed = true;
    request.turn = formats::QuarterTurnCounterClockwise;
    request.shown = request.shown.transformed(QTransform().rotate(-90));
    EXPECT_EQ(WriteSaveCopy(request, {at(QStringLiteral("turned.jpg")), SaveCopyFormat::Jpeg}),
              SaveCopyWritten::LosslessJpeg);
    EXPECT_EQ(formats::LoadJpegFile(at(QStringLiteral("turned.jpg"))).size(), QSize(48, 64));

    // 33 x 17 has partial blocks: encoded from the pixels instead.
    formats::WriteJpegFile(Gradient(33, 17), source, 90, false);
    request.shown = formats::LoadJpegFile(source).transformed(QTransform().rotate(-90));
    EXPECT_EQ(WriteSaveCopy(request, {at(QStringLiteral("odd.jpg")), SaveCopyFormat::Jpeg}),
              SaveCopyWritten::Jpeg);
    EXPECT_EQ(formats::LoadJpegFile(at(QStringLiteral("odd.jpg"))).size(), QSize(17, 33));
}

} // namespace
} // namespace vistrel
