/*
 * Turns the program's arguments into an action, an error text or a start path, and leaves printing
 * and exiting to the caller. ParseCommandLine() looks for a parse error, then help, then version,
 * then too many paths, and the first match decides. Only a single path reaches ResolveStartPath(),
 * which asks the disk what it is. A path that cannot be opened is no failure of parsing: the
 * action stays Start and StartPath::message() supplies the text.
 */
#include "app/core/command_line.h"

#include "browser/core/media_kinds.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>
#include <QUrl>

namespace vistrel {

namespace {

// Judges by the file name alone, so the content plays no part. The table is filled on the first
// call and reused afterwards.
bool isPictureName(const QString& fileName) {
    static const MediaKindRows table = [] {
        MediaKindRows rows;
        FillMediaKindTable(rows);
        return rows;
    }();
    return MediaKindOf(table, fileName) == MediaKindImage;
}

} // namespace

QString StartPath::message() const {
    switch (kind) {
    case StartPathKind::Missing:
        return QStringLiteral("Cannot open %1: there is no such file or folder").arg(path);
    case StartPathKind::NotPicture:
        return QStringLiteral("Cannot open %1: it is not a picture Vistrel reads").arg(path);
    default:
        return {};
    }
}

StartPath ResolveStartPath(const QString& given, const QString& currentFolder) {
    StartPath start;
    if (given.isEmpty())
        return start;
    QString local = given;
    // Only a real file:// address: a relative name may well begin with "file:".
    if (given.startsWith(QLatin1StringView("file://"), Qt::CaseInsensitive)) {
        const QUrl url(given);
        if (url.isLocalFile())
            local = url.toLocalFile();
    }
    // An absolute path passes through absoluteFilePath() unchanged, so currentFolder matters only
    // for relative ones. cleanPath() then folds the dots: "../b" from "/home/a" gives "/home/b".
    start.path = QDir::cleanPath(QDir(currentFolder).absoluteFilePath(local));
    const QFileInfo info(start.path);
    // Only Folder and Picture fill in start.folder; for Missing and NotPicture it stays empty
    // while start.path still holds the path for the message.
    if (info.isDir()) {
        start.kind = StartPathKind::Folder;
        start.folder = start.path;
    } else if (!info.exists()) {
        start.kind = StartPathKind::Missing;
    } else if (info.isFile() && isPictureName(info.fileName())) {
        start.kind = StartPathKind::Picture;
        start.folder = info.absolutePath();
    } else {
        start.kind = StartPathKind::NotPicture;
    }
    return start;
}

CommandLine ParseCommandLine(const QStringList& arguments, const QString& currentFolder) {
    QCommandLineParser parser;
    // Makes "-help" mean the same as "--help"; by default Qt would read it as the separate short
    // options h, e, l and p.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    // The descriptions are empty because CommandLineHelpText() holds the help text, written by
    // hand. A new option must be added there as well.
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")}, QString());
    const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")}, QString());
    parser.addOption(help);
    parser.addOption(version);
    parser.addPositionalArgument(QStringLiteral("path"), QString());

    CommandLine line;
    // parse() only reports a failure, whereas process() would show the error and end the program
    // itself.
    if (!parser.parse(arguments)) {
        line.action = CommandLineAction::Fail;
        line.error = parser.errorText();
        return line;
    }
    if (parser.isSet(help)) {
        line.action = CommandLineAction::PrintHelp;
        return line;
    }
    if (parser.isSet(version)) {
        line.action = CommandLineAction::PrintVersion;
        return line;
    }
    const QStringList paths = parser.positionalArguments();
    if (paths.size() > 1) {
        line.action = CommandLineAction::Fail;
        line.error = QStringLiteral("Give one picture or folder, not %1.").arg(paths.size());
        return line;
    }
    if (!paths.isEmpty())
        line.start = ResolveStartPath(paths.first(), currentFolder);
    return line;
}

QString CommandLineHelpText(const QString& helpFile) {
    QString text = QStringLiteral("Usage: vistrel [options] [path]\n"
                                  "Vistrel, a picture browser and viewer.\n"
                                  "\n"
                                  "A picture's path opens its folder and shows the picture; a folder's path\n"
                                  "opens that folder. Without a path Vistrel opens the folder and picture\n"
                                  "of last time. A relative path is taken from the current folder.\n"
                                  "\n"
                                  "Options:\n"
                                  "  -h, --help     Show this help and exit.\n"
                                  "  -v, --version  Show the version and exit.\n"
                                  "\n"
                                  "Arguments:\n"
                                  "  path           A picture or a folder.\n");
    if (!helpFile.isEmpty())
        text += QStringLiteral("\nThe manual: %1 (F1 in the program).\n").arg(helpFile);
    return text;
}

QString CommandLineVersionText() {
    // VISTREL_VERSION must expand to a string literal, since it is joined to its neighbours at
    // compile time.
    return QStringLiteral("Vistrel " VISTREL_VERSION "\n");
}

} // namespace vistrel
