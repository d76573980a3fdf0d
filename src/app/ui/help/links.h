#pragma once

#include "app/core/help/maker_links.h"

#include <QUrl>
#include <functional>

namespace vistrel {

// How the program hands a web or mail address to the desktop. The default is
// QDesktopServices::openUrl; tests put in their own to see what would open.
using UrlOpener = std::function<void(const QUrl&)>;

// Replaces the opener and gives back the previous one; an empty opener
// restores the desktop's.
UrlOpener SetUrlOpener(UrlOpener opener);

// Opens the address with the desktop; a failure (no browser, no mail program)
// is ignored.
void OpenUrl(const QUrl& url);

// The "Visit Torvenna web site" commands and the about box's link line.
void OpenWebSite(const QString& address = DefaultWebSiteAddress);
// The "Send an email to Torvenna" commands: a new mail to the maker.
void SendMailToMaker(const QString& mailAddress = DefaultMakerMailAddress);

} // namespace vistrel
