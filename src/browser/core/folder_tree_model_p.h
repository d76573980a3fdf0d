#pragma once

// Internals shared by the two halves of FolderTreeModel.

#include "browser/core/folder_tree_model.h"

#include <QList>
#include <QMutex>
#include <QPair>
#include <vector>

namespace vistrel {

struct FolderTreeModel::Node {
    QString name;
    QString path;
    Node* parent = nullptr;
    std::vector<std::unique_ptr<Node>> children;
    int row = 0;
    quint64 id = 0;
    bool computer = false;
    bool listed = false;        // a listing has been applied
    bool listing = false;       // a listing is on a worker
    bool relistPending = false; // read it again when that listing is back
    bool watched = false;       // fetched: watched, and in watchedNodes_
    // Names added (true) or taken away (false) here while a listing was on a
    // worker: that listing predates them.
    QList<QPair<QString, bool>> localEdits;

    bool claimsChildren() const { return !listed || !children.empty(); }
};

// Workers post results through this; the model unhooks it when it goes, so a
// late worker finds no model instead of a dangling one.
struct FolderTreeModel::Channel {
    QMutex mutex;
    FolderTreeModel* model = nullptr;
};

namespace folder_tree {

QString childPath(const QString& parent, const QString& name);
// path is base or lies below it.
bool isUnder(const QString& path, const QString& base);
// Anything at all at path, a dangling link included.
bool pathExists(const QString& path);

} // namespace folder_tree

} // namespace vistrel
