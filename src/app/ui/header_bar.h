#pragma once

#include <QFrame>

class QLabel;
class QToolBar;
class QHBoxLayout;

namespace vistrel {

// A caption bar: a text at the left and an optional toolbar at the right, as
// the folder, file and picture panels carry at their top.
class HeaderBar : public QFrame {
    Q_OBJECT
public:
    HeaderBar(const QString& objectName, const QString& caption, int height, QWidget* parent = nullptr);

    QString caption() const;
    void setCaption(const QString& text);

    // The toolbar at the right, created on first use.
    QToolBar* toolBar(const QString& objectName);
    QHBoxLayout* barLayout() const { return m_layout; }
    QLabel* captionLabel() const { return m_caption; }

private:
    QLabel* m_caption = nullptr;
    QHBoxLayout* m_layout = nullptr;
    QToolBar* m_toolBar = nullptr;
};

} // namespace vistrel
