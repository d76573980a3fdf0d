#include "app/ui/help/help_browser.h"

#include "app/core/help/help_address.h"
#include "app/ui/help/links.h"

#include <QTextDocument>

namespace vistrel {

HelpBrowser::HelpBrowser(QWidget* parent) : QTextBrowser(parent), chm_(std::make_unique<ChmFile>()) {
    setObjectName(QStringLiteral("HelpBrowser"));
    setAccessibleName(QStringLiteral("Help page"));
    // Links are followed here, so that other schemes never reach the loader.
    setOpenLinks(false);
    setOpenExternalLinks(false);
    connect(this, &QTextBrowser::anchorClicked, this, &HelpBrowser::followLink);
}

bool HelpBrowser::openFile(const QString& chmFile) {
    return chm_->open(chmFile);
}

QString HelpBrowser::chmFile() const {
    return chm_->fileName();
}

QUrl HelpBrowser::topicUrl(const QString& pathInside) {
    QUrl url;
    url.setScheme(Scheme);
    url.setPath(NormalizeChmPath(pathInside));
    return url;
}

void HelpBrowser::showTopic(const QString& pathInside) {
    setSource(topicUrl(pathInside));
}

void HelpBrowser::followLink(const QUrl& link) {
    const QUrl url = link.isRelative() ? source().resolved(link) : link;
    if (url.scheme() == Scheme)
        setSource(url);
    else
        OpenUrl(url);
}

QVariant HelpBrowser::loadResource(int type, const QUrl& name) {
    const QUrl url = name.isRelative() ? source().resolved(name) : name;
    if (url.scheme() != Scheme)
        return QVariant();
    const std::optional<QByteArray> bytes = chm_->read(url.path());
    if (!bytes) {
        // A page of its own, so that the address, history and Back stay true.
        if (type == QTextDocument::HtmlResource)
            return QStringLiteral("<p>This page is not in the help file: %1</p>")
                .arg(url.path().toHtmlEscaped());
        return QVariant();
    }
    if (type == QTextDocument::StyleSheetResource)
        return QString::fromUtf8(*bytes);
    // Pages are decoded by the browser from their own charset; pictures are bytes.
    return *bytes;
}

} // namespace vistrel
