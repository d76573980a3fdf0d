/*
 * Builds and takes apart addresses of the form "file::/page" and finds the folder that holds the
 * help file. HelpFileAddress() keeps the topic's separators as given; ParseHelpAddress() is where
 * they become "/". Only text is handled here, and HelpFolder() learns about the disk through the
 * caller's fileExists.
 */
#include "app/core/help/help_address.h"

#include <QDir>

namespace vistrel {

namespace {
constexpr QLatin1StringView AddressSeparator{"::"};
} // namespace

QString HelpFilePath(const QString& programFolder) {
    return programFolder + HelpFileName;
}

QString HelpFolder(const QString& programFolder, const std::function<bool(const QString&)>& fileExists) {
    if (fileExists(HelpFilePath(programFolder)))
        return programFolder;
    // "/opt/vistrel/bin/" leads to "/opt/vistrel/share/vistrel"; the "/" is added back because
    // HelpFilePath() appends the file name directly.
    const QString installed = QDir::cleanPath(programFolder + QStringLiteral("../share/vistrel")) + u'/';
    if (fileExists(HelpFilePath(installed)))
        return installed;
    return programFolder;
}

QString HelpFileAddress(const QString& programFolder, const QString& topic) {
    const QString page = topic.isEmpty() ? QString(WelcomeTopic) : topic;
    return programFolder + HelpFileName + AddressSeparator + u'/' + page;
}

QString NormalizeChmPath(const QString& pathInside) {
    QString path = pathInside;
    path.replace(u'\\', u'/');
    if (!path.startsWith(u'/'))
        path.prepend(u'/');
    return path;
}

std::optional<HelpAddress> ParseHelpAddress(const QString& address) {
    if (address.isEmpty())
        return std::nullopt;
    const qsizetype at = address.indexOf(AddressSeparator);
    if (at < 0)
        return HelpAddress{address, NormalizeChmPath(WelcomeTopic)};
    QString inside = address.mid(at + AddressSeparator.size());
    // Both "file::" and "file::/" name no page; without this they would normalise to the bare root
    // "/".
    if (inside.isEmpty() || inside == QLatin1StringView("/"))
        inside = WelcomeTopic;
    return HelpAddress{address.left(at), NormalizeChmPath(inside)};
}

} // namespace vistrel
