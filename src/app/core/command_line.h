#pragma once

#include <QString>
#include <QStringList>

namespace vistrel {

// What a path given on the command line turned out to be.
enum class StartPathKind {
    None,       // no path given
    Picture,    // a file with one of the program's picture extensions
    Folder,     // a folder
    Missing,    // nothing at that path
    NotPicture, // a file the program does not show
};

struct StartPath {
    StartPathKind kind = StartPathKind::None;
    QString path;   // absolute and clean
    QString folder; // the folder to select: the folder itself or the picture's
    // The status bar text for a path that cannot be opened; empty otherwise.
    QString message() const;
};

// A path as a user types it: relative to currentFolder, or a file:// address
// as file managers may pass it. Empty text gives None.
StartPath ResolveStartPath(const QString& given, const QString& currentFolder);

enum class CommandLineAction { Start, PrintHelp, PrintVersion, Fail };

struct CommandLine {
    CommandLineAction action = CommandLineAction::Start;
    QString error; // for Fail: what was wrong, in one line
    StartPath start;
};

// arguments[0] is the program's name, as in argv.
CommandLine ParseCommandLine(const QStringList& arguments, const QString& currentFolder);

// The text of --help; helpFile names the installed manual when found.
QString CommandLineHelpText(const QString& helpFile);
// The text of --version.
QString CommandLineVersionText();

} // namespace vistrel
