/*
 * Lays an entry icon and one shaded column over a source model's data and passes the other roles
 * and columns through unchanged.
 */
#include "annotations/ui/annotation_list_look.h"

namespace vistrel {

AnnotationListLook::AnnotationListLook(std::function<int()> entryCount, QObject* parent)
    : QIdentityProxyModel(parent), m_entryCount(std::move(entryCount)) {}

void AnnotationListLook::setColumnBackground(int column, const QColor& colour) {
    m_shadedColumn = column;
    m_shade = colour;
}

QVariant AnnotationListLook::data(const QModelIndex& index, int role) const {
    if (index.isValid()) {
        // With no icon, or past the entries, the answer is empty even if the source has a
        // decoration.
        if (role == Qt::DecorationRole && index.column() == 0)
            return (!m_icon.isNull() && index.row() < m_entryCount()) ? QVariant(m_icon) : QVariant();
        if (role == Qt::BackgroundRole && index.column() == m_shadedColumn)
            return m_shade;
    }
    return QIdentityProxyModel::data(index, role);
}

} // namespace vistrel
