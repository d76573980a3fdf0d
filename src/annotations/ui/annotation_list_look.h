#pragma once

#include <QColor>
#include <QIcon>
#include <QIdentityProxyModel>

#include <functional>

namespace vistrel {

// What an annotation list shows beyond its texts: a picture beside each
// entry, a background for one column. Rows past the entries (a list's
// design rows) stay bare.
class AnnotationListLook : public QIdentityProxyModel {
    Q_OBJECT
public:
    explicit AnnotationListLook(std::function<int()> entryCount, QObject* parent = nullptr);

    void setEntryIcon(const QIcon& icon) { m_icon = icon; }
    void setColumnBackground(int column, const QColor& colour);

    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    std::function<int()> m_entryCount;
    QIcon m_icon;
    int m_shadedColumn = -1;
    QColor m_shade;
};

} // namespace vistrel
