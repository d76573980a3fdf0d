#pragma once

#include <QString>
#include <QUrl>

namespace vistrel {

// The maker's addresses; the program keeps one of each as a setting, and these
// are the values it starts from.
inline constexpr QLatin1StringView DefaultWebSiteAddress{"https://torvenna.example/vistrel"};
inline constexpr QLatin1StringView DefaultMakerMailAddress{"vistrel@torvenna.example"};

// The web page to open for the "Visit Torvenna web site" commands.
QUrl WebSiteUrl(const QString& address = DefaultWebSiteAddress);
// "mailto:" + the mail address, for the "Send an email to Torvenna" commands.
QUrl MailToMakerUrl(const QString& mailAddress = DefaultMakerMailAddress);

} // namespace vistrel
