#pragma once

#include <QString>
#include <QStringList>
#include <Qt>

#include <functional>

class QDropEvent;
class QMimeData;

namespace vistrel {

// Files dragged over one of the views, as the window's handlers see them.
struct DropOffer {
    QStringList sources;   // local paths, in the drag's order
    QString targetFolder;  // where a drop would go; empty over no folder
    bool overItem = false; // the pointer is over a row of the view
    Qt::KeyboardModifiers modifiers;
    Qt::DropActions possibleActions;
};

// The views only report; what a drag may do and what a drop does is the
// window's business. A view never lets its model take a drop.
struct DropHandlers {
    std::function<Qt::DropAction(const DropOffer&)> dragOver; // IgnoreAction refuses
    std::function<void()> dragLeft;
    std::function<void(const DropOffer&, Qt::DropAction)> dropped;
};

QStringList LocalPathsOf(const QMimeData* data);
// What a drag of files hands to other programs: their addresses as
// "text/uri-list", nothing else.
QMimeData* FilesMimeData(const QStringList& paths);
DropOffer OfferOf(const QDropEvent* event, const QString& targetFolder, bool overItem);

// Accepts the event with the action, or refuses it (IgnoreAction, or an
// action the source does not offer).
void AnswerDrop(QDropEvent* event, Qt::DropAction action);

} // namespace vistrel
