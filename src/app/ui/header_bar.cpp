/*
 * Lays out a framed strip of fixed height with a bold caption and, on demand, a small flat
 * toolbar. The constructor places the caption, and toolBar later adds to the same layout, so a bar
 * that needs no buttons never carries an empty toolbar.
 */
#include "app/ui/header_bar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolBar>

namespace vistrel {

HeaderBar::HeaderBar(const QString& objectName, const QString& caption, int height, QWidget* parent)
    : QFrame(parent) {
    setObjectName(objectName);
    setFrameShape(QFrame::StyledPanel);
    setFrameShadow(QFrame::Raised);
    setFixedHeight(height);
    m_layout = new QHBoxLayout(this);
    m_layout->setContentsMargins(2, 0, 2, 0);
    m_layout->setSpacing(2);
    m_caption = new QLabel(caption, this);
    m_caption->setObjectName(objectName + QStringLiteral("Caption"));
    QFont bold = m_caption->font();
    bold.setBold(true);
    m_caption->setFont(bold);
    // Stretch 1 against the toolbar's 0 gives the caption the spare width and keeps the toolbar at
    // the right edge.
    m_layout->addWidget(m_caption, 1);
    setAccessibleName(caption.trimmed());
}

QString HeaderBar::caption() const { return m_caption->text(); }

void HeaderBar::setCaption(const QString& text) {
    m_caption->setText(text);
    // Spaces that pad the shown caption are kept out of the accessible name.
    setAccessibleName(text.trimmed());
}

QToolBar* HeaderBar::toolBar(const QString& objectName) {
    // Only the first call uses objectName; later calls return the same toolbar under its first
    // name.
    if (!m_toolBar) {
        m_toolBar = new QToolBar(this);
        m_toolBar->setObjectName(objectName);
        m_toolBar->setIconSize(QSize(16, 16));
        m_toolBar->setMovable(false);
        m_toolBar->setFloatable(false);
        m_toolBar->setStyleSheet(QStringLiteral("QToolBar { border: 0px; padding: 0px; spacing: 1px; }"));
        m_layout->addWidget(m_toolBar, 0, Qt::AlignRight | Qt::AlignVCenter);
    }
    return m_toolBar;
}

} // namespace vistrel
