#pragma once

#include <QList>
#include <QString>

namespace vistrel {

class HelpWindow;

// Opens the help viewer at a topic of Vistrel.chm in the program folder (or,
// installed, in <prefix>/share/vistrel), or at its welcome page when the topic is empty. A window already open on that
// file shows the topic and comes to the front. When the help file is missing
// nothing is shown.
void ShowHelpTopic(const QString& topic);

// Closes every help window the program opened. file names the help file
// (empty: the program's own); like the platform's close-all, every window
// closes whichever file it shows.
void CloseHelpWindows(const QString& file);

// Shows a full help address ("/path/Vistrel.chm::/Welcome.htm"); gives the
// window, or nullptr when the file cannot be opened.
HelpWindow* DisplayHelpAddress(const QString& address);

// The help windows open now, oldest first.
QList<HelpWindow*> OpenHelpWindows();

// The folder of the program file with its trailing "/", whatever the current
// folder is.
QString ProgramFolderForHelp();

} // namespace vistrel
