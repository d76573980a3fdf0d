/*
 * Translates between Qt's drag events and mime data and the plain path lists and DropOffer that
 * the handlers work with.
 */
#include "browser/ui/drop_offer.h"

#include <QDropEvent>
#include <QMimeData>
#include <QUrl>

namespace vistrel {

QStringList LocalPathsOf(const QMimeData* data) {
    QStringList paths;
    if (!data || !data->hasUrls())
        return paths;
    for (const QUrl& url : data->urls()) {
        // Addresses that are not local files are left out, so a mixed drag yields a shorter list.
        if (url.isLocalFile() && !url.toLocalFile().isEmpty())
            paths << url.toLocalFile();
    }
    return paths;
}

QMimeData* FilesMimeData(const QStringList& paths) {
    QList<QUrl> urls;
    for (const QString& path : paths)
        urls << QUrl::fromLocalFile(path);
    // Created without a parent, so the caller owns it.
    auto* files = new QMimeData;
    files->setUrls(urls);
    return files;
}

DropOffer OfferOf(const QDropEvent* event, const QString& targetFolder, bool overItem) {
    DropOffer offer;
    offer.sources = LocalPathsOf(event->mimeData());
    offer.targetFolder = targetFolder;
    offer.overItem = overItem;
    offer.modifiers = event->modifiers();
    offer.possibleActions = event->possibleActions();
    return offer;
}

void AnswerDrop(QDropEvent* event, Qt::DropAction action) {
    if (action == Qt::IgnoreAction || !(event->possibleActions() & action)) {
        event->ignore();
        return;
    }
    // Followed by accept(), since acceptProposedAction() would put the source's proposal back in
    // place of this action.
    event->setDropAction(action);
    event->accept();
}

} // namespace vistrel
