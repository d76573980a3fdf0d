/*
 * Wraps a HelpBrowser in a top-level window with a navigation toolbar. The browser keeps the page
 * history and its signals enable or disable Back and Forward, so the window holds no history of
 * its own. A caller opens a help file first and then shows a topic from it.
 */
#include "app/ui/help/help_window.h"

#include "app/core/help/help_address.h"
#include "app/ui/help/help_browser.h"

#include <QAction>
#include <QCloseEvent>
#include <QKeySequence>
#include <QToolBar>
#include <QVBoxLayout>

namespace vistrel {

HelpWindow::HelpWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName(QStringLiteral("HelpWindow"));
    setWindowTitle(QStringLiteral("Vistrel Help"));
    setAccessibleName(QStringLiteral("Vistrel Help"));
    // Deletion happens later through the event loop, so a closed window still exists for a moment;
    // closed_ marks that time.
    setAttribute(Qt::WA_DeleteOnClose);
    resize(720, 540);

    auto* toolbar = new QToolBar(this);
    toolbar->setObjectName(QStringLiteral("HelpToolbar"));
    toolbar->setAccessibleName(QStringLiteral("Help navigation"));
    browser_ = new HelpBrowser(this);

    back_ = toolbar->addAction(QStringLiteral("Back"));
    back_->setObjectName(QStringLiteral("HelpBack"));
    back_->setShortcut(QKeySequence::Back);
    // There is no history yet; backwardAvailable switches the action on once there is a page to
    // return to.
    back_->setEnabled(false);
    forward_ = toolbar->addAction(QStringLiteral("Forward"));
    forward_->setObjectName(QStringLiteral("HelpForward"));
    forward_->setShortcut(QKeySequence::Forward);
    forward_->setEnabled(false);
    QAction* contents = toolbar->addAction(QStringLiteral("Contents"));
    contents->setObjectName(QStringLiteral("HelpContents"));

    connect(back_, &QAction::triggered, browser_, &HelpBrowser::backward);
    connect(forward_, &QAction::triggered, browser_, &HelpBrowser::forward);
    connect(browser_, &HelpBrowser::backwardAvailable, back_, &QAction::setEnabled);
    connect(browser_, &HelpBrowser::forwardAvailable, forward_, &QAction::setEnabled);
    // Contents is an ordinary topic change, so Back returns to the page that was left.
    connect(contents, &QAction::triggered, this, [this] { showTopic(WelcomeTopic); });

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(toolbar);
    layout->addWidget(browser_);
}

bool HelpWindow::openFile(const QString& chmFile) {
    return browser_->openFile(chmFile);
}

QString HelpWindow::chmFile() const {
    return browser_->chmFile();
}

void HelpWindow::closeEvent(QCloseEvent* event) {
    QWidget::closeEvent(event);
    // Read after the base class has handled the event, so that a refused close does not mark the
    // window as closed.
    closed_ = event->isAccepted();
}

void HelpWindow::showTopic(const QString& pathInside) {
    browser_->showTopic(pathInside);
}

} // namespace vistrel
