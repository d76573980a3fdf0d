/*
 * Sends web and mail addresses through one replaceable opener. The site and mail commands build a
 * URL and pass it to OpenUrl, which drops invalid ones.
 */
#include "app/ui/help/links.h"

#include <QDesktopServices>
#include <utility>

namespace vistrel {

namespace {

UrlOpener& currentOpener() {
    static UrlOpener opener;
    return opener;
}

} // namespace

UrlOpener SetUrlOpener(UrlOpener opener) {
    // Handing back the previous opener lets a caller restore it afterwards.
    return std::exchange(currentOpener(), std::move(opener));
}

void OpenUrl(const QUrl& url) {
    if (!url.isValid())
        return;
    // An empty function tests false, which selects the desktop.
    if (const UrlOpener& opener = currentOpener())
        opener(url);
    else
        QDesktopServices::openUrl(url); // result deliberately ignored
}

void OpenWebSite(const QString& address) {
    OpenUrl(WebSiteUrl(address));
}

void SendMailToMaker(const QString& mailAddress) {
    OpenUrl(MailToMakerUrl(mailAddress));
}

} // namespace vistrel
