// vistrel-decode: the viewer's picture loading from the command line.
//
//   vistrel-decode --probe FILE                      the class the content probe finds, or "none"
//   vistrel-decode FILE OUT.png                      load as the viewer does (upright), write RGBA PNG,
//                                                    print "WxH orientation N" (N: the file's own, 1..8)
//   vistrel-decode --filter KINDS SORT OPTIONS [CLASS]  the file-dialog filter text
//   vistrel-decode --bench N FILE                    decode N times; median ms and megapixels per second
//   add --fast before the command to decode JPEG with the fast settings
//
// Runs as a GUI application, on the offscreen platform unless QT_QPA_PLATFORM
// says otherwise: metafile text needs the font database, and no display is needed.
#include "formats/common/decode_error.h"
#include "formats/jpeg/jpeg_reader.h"
#include "formats/registry/format_registry.h"
#include "formats/registry/load_picture.h"
#include "formats/registry/picture_class.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QLoggingCategory>
#include <QStringList>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace vistrel::formats;

namespace {

int Usage() {
    std::fputs("usage: vistrel-decode [--fast] --probe FILE\n"
               "       vistrel-decode [--fast] FILE OUT.png\n"
               "       vistrel-decode --filter KINDS SORT OPTIONS [CLASSNAME]\n"
               "       vistrel-decode [--fast] --bench N FILE\n",
               stderr);
    return 2;
}

void Print(const QString& text) {
    std::printf("%s\n", text.toLocal8Bit().constData());
}

int Fail(const QString& message) {
    std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
    return 1;
}

bool ParseInt(const QString& text, int& value) {
    bool ok = false;
    value = text.toInt(&ok);
    return ok;
}

const PictureClass* ClassByName(const QString& name) {
    const TFormatList& registry = FormatRegistry();
    for (int i = 0; i < registry.ClassCount(); ++i) {
        const PictureClass* c = registry.ClassEntry(i).PictureClass;
        if (name.compare(QLatin1String(c->name), Qt::CaseInsensitive) == 0)
            return c;
    }
    return nullptr;
}

int Filter(const QStringList& args) {
    int kinds = 0, sort = 0, options = 0;
    if (args.size() < 3 || args.size() > 4 || !ParseInt(args[0], kinds) || !ParseInt(args[1], sort) ||
        !ParseInt(args[2], options) || kinds < 0 || kinds > 255)
        return Usage();
    const PictureClass* c = nullptr;
    if (args.size() == 4 && !(c = ClassByName(args[3])))
        return Fail(QStringLiteral("Unknown picture class ") + args[3]);
    Print(FormatRegistry().BuildDialogFilter(FormatKinds(kinds), sort, unsigned(options), c));
    return 0;
}

int Bench(const QStringList& args) {
    int runs = 0;
    if (args.size() != 2 || !ParseInt(args[0], runs) || runs < 1)
        return Usage();
    std::vector<double> times;
    QSize size;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        const QImage image = LoadPicture(args[1]);
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
        size = image.size();
    }
    std::sort(times.begin(), times.end());
    const double median = times.size() % 2 ? times[times.size() / 2]
                                           : (times[times.size() / 2 - 1] + times[times.size() / 2]) / 2;
    const double megapixels = double(size.width()) * size.height() / 1e6;
    std::printf("%dx%d median %.3f ms, %.1f megapixels/s over %d runs\n", size.width(), size.height(), median,
                median > 0 ? megapixels / (median / 1000.0) : 0.0, runs);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Qt's start-up notes (no XDG_RUNTIME_DIR and the like) would mix with the
    // tool's own messages; a start that fails still says why.
    QLoggingCategory::setFilterRules(QStringLiteral("default.warning=false"));
    QGuiApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QString());
    QStringList args = app.arguments().mid(1);
    if (!args.isEmpty() && args.first() == QLatin1String("--fast")) {
        JpegFastSettings::setEnabled(true);
        args.removeFirst();
    }
    if (args.isEmpty())
        return Usage();
    InitializeFormatRegistry();
    try {
        const QString command = args.first();
        if (command == QLatin1String("--probe")) {
            if (args.size() != 2)
                return Usage();
            const PictureClass* found = FormatRegistry().ProbeContent(args[1]);
            Print(found ? QString::fromLatin1(found->name) : QStringLiteral("none"));
            return 0;
        }
        if (command == QLatin1String("--filter"))
            return Filter(args.mid(1));
        if (command == QLatin1String("--bench"))
            return Bench(args.mid(1));
        if (args.size() != 2 || command.startsWith(QLatin1String("--")))
            return Usage();
        Orientation orientation = Orientation::TopLeft;
        const QImage image = LoadPicture(args[0], {}, &orientation);
        if (!image.convertToFormat(QImage::Format_RGBA8888).save(args[1], "PNG"))
            return Fail(QStringLiteral("Cannot write file ") + args[1]);
        Print(QStringLiteral("%1x%2 orientation %3")
                  .arg(image.width())
                  .arg(image.height())
                  .arg(int(orientation)));
        return 0;
    } catch (const DecodeError& e) {
        return Fail(e.message());
    }
}
