#pragma once

#include <QWidget>

class QAction;

namespace vistrel {

class HelpBrowser;

// The program's help viewer: one window per help file, with Back, Forward and
// Contents. It deletes itself when closed.
class HelpWindow : public QWidget {
    Q_OBJECT
public:
    explicit HelpWindow(QWidget* parent = nullptr);

    bool openFile(const QString& chmFile);
    QString chmFile() const;
    void showTopic(const QString& pathInside);

    HelpBrowser* browser() const { return browser_; }
    // Closed and waiting to be deleted: never to be shown again.
    bool isClosed() const { return closed_; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    bool closed_ = false;
    HelpBrowser* browser_ = nullptr;
    QAction* back_ = nullptr;
    QAction* forward_ = nullptr;
};

} // namespace vistrel
