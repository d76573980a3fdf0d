#pragma once

#include <QString>
#include <functional>
#include <optional>

namespace vistrel {

// The compiled help file, kept in the program folder.
inline constexpr QLatin1StringView HelpFileName{"Vistrel.chm"};
// Shown when a help topic is empty.
inline constexpr QLatin1StringView WelcomeTopic{"Welcome.htm"};
// The page the folder and file header bars open; its backslash is part of the
// address and becomes "/" only inside the help file.
inline constexpr QLatin1StringView FoldersAndFilesTopic{"Using Vistrel\\Folder and files.htm"};

// programFolder ends with its separator, e.g. "/opt/vistrel/bin/".
// Gives programFolder + "Vistrel.chm::/" + topic, or the welcome page when the
// topic is empty.
QString HelpFileAddress(const QString& programFolder, const QString& topic);

// programFolder + "Vistrel.chm".
QString HelpFilePath(const QString& programFolder);

// The folder holding the help file, with its trailing "/": the program folder
// when the file is there (a build tree), else the installed data folder
// <prefix>/share/vistrel beside <prefix>/bin. Without either, the program
// folder, so that a missing file shows nothing as before.
QString HelpFolder(const QString& programFolder, const std::function<bool(const QString&)>& fileExists);

// A help address taken apart: the help file on disk and the absolute path of
// a page inside it, always with "/" separators ("/Using Vistrel/Folder and files.htm").
struct HelpAddress {
    QString ChmFile;
    QString PathInside;
    friend bool operator==(const HelpAddress&, const HelpAddress&) = default;
};

// Splits "file::/topic" at its first "::". Without "::" the whole text is the
// file and the page is the welcome page. Empty text gives nothing.
std::optional<HelpAddress> ParseHelpAddress(const QString& address);

// A path inside a help file as the file stores it: "\" becomes "/" and a
// leading "/" is added when missing. Empty gives "/".
QString NormalizeChmPath(const QString& pathInside);

} // namespace vistrel
