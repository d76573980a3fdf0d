/*
 * Finds the tree neighbour above a folder by listing its parent once and picking the greatest
 * sibling that sorts before it. From there it walks down, listing one level per step and taking
 * the last child each time. The tree's model takes no part: names come from the lister and
 * comparisons from the order passed in.
 */
#include "browser/core/folder_before.h"

#include <QDir>
#include <QFile>

#include <sys/stat.h>

namespace vistrel {

namespace {

constexpr int MaxDepth = 64;

bool isLink(const QString& path) {
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISLNK(st.st_mode);
}

QString childPath(const QString& parent, const QString& name) {
    if (parent.endsWith(QLatin1Char('/')))
        return parent + name;
    return parent + QLatin1Char('/') + name;
}

} // namespace

QString FolderBefore(const QString& folder, const QString& topFolder, const FolderNameOrder& order,
                     const FolderLister& lister) {
    const QString path = QDir::cleanPath(folder);
    const QString top = QDir::cleanPath(topFolder);
    // The slash added to the top keeps "/a/bc" from counting as below "/a/b". For "/" none is
    // added, as no cleaned path below it starts with "//".
    if (path == top || !path.startsWith(top == QLatin1String("/") ? top : top + QLatin1Char('/')))
        return QString();
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    // For "/photos" the slash is at 0 and left(0) would be empty, so the root is named outright.
    const QString parent = slash == 0 ? QStringLiteral("/") : path.left(slash);
    const QString name = path.mid(slash + 1);

    // The greatest sibling before `name`, whether or not `name` is still there.
    const QStringList siblings = lister.listSubfolders(parent).value_or(QStringList());
    const QString* previous = nullptr;
    for (const QString& sibling : siblings)
        if (order.less(sibling, name) && (!previous || order.less(*previous, sibling)))
            previous = &sibling;
    if (!previous)
        return parent;

    QString current = childPath(parent, *previous);
    // A link is tested before it is listed, so it can be the result but is never entered; one that
    // points to its own ancestor would lead round in circles.
    for (int depth = 0; depth < MaxDepth && !isLink(current); ++depth) {
        const std::optional<QStringList> children = lister.listSubfolders(current);
        if (!children || children->isEmpty())
            break;
        const QString* last = &children->first();
        for (const QString& child : *children)
            if (order.less(*last, child))
                last = &child;
        current = childPath(current, *last);
    }
    return current;
}

} // namespace vistrel
