/*
 * Builds web and mail URLs in tolerant mode, which corrects common slips such as unescaped spaces.
 */
#include "app/core/help/maker_links.h"

namespace vistrel {

QUrl WebSiteUrl(const QString& address) {
    return QUrl(address, QUrl::TolerantMode);
}

QUrl MailToMakerUrl(const QString& mailAddress) {
    return QUrl(QLatin1StringView("mailto:") + mailAddress, QUrl::TolerantMode);
}

} // namespace vistrel
