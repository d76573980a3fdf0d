/*
 * Runs the program's events through one place that suppresses tooltips while hints are off and
 * turns an escaping exception into an error message. The presenter and the hint switch are
 * process-wide state, so the static functions work without an application object.
 */
#include "app/ui/vistrel_application.h"

#include <QEvent>
#include <QMessageBox>

#include <exception>

namespace vistrel {

namespace {

void showErrorBox(const QString& message) {
    QMessageBox box(QMessageBox::Critical, ApplicationTitle(), message, QMessageBox::Ok);
    box.exec();
}

VistrelApplication::ErrorPresenter& errorPresenter() {
    // Built on first use and returned by reference, so setErrorPresenter() can assign to it.
    static VistrelApplication::ErrorPresenter presenter = showErrorBox;
    return presenter;
}

bool applicationShowHint = true;

} // namespace

bool VistrelApplication::showHint() { return applicationShowHint; }

void VistrelApplication::setShowHint(bool value) { applicationShowHint = value; }

QString ApplicationTitle() { return QStringLiteral("Torvenna Vistrel"); }

void RestoreDefaultCursor() {
    // Override cursors form a stack and one restore pops one entry, hence the loop.
    while (QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();
}

VistrelApplication::VistrelApplication(int& argc, char** argv) : QApplication(argc, argv) {}

// Null when qApp is null or is a different application class.
VistrelApplication* VistrelApplication::instance() { return qobject_cast<VistrelApplication*>(qApp); }

void VistrelApplication::setErrorPresenter(ErrorPresenter presenter) {
    // An empty function brings the standard box back, so the presenter is never empty when called.
    errorPresenter() = presenter ? std::move(presenter) : ErrorPresenter(showErrorBox);
}

void VistrelApplication::presentError(const QString& message) {
    // Done before presenting, or the box would appear under a busy cursor.
    RestoreDefaultCursor();
    errorPresenter()(message);
}

bool VistrelApplication::notify(QObject* receiver, QEvent* event) {
    // True marks the event as handled, so the receiver never sees it.
    if (!applicationShowHint && event->type() == QEvent::ToolTip)
        return true;
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& error) {
        presentError(QString::fromUtf8(error.what()));
    } catch (...) {
        presentError(QStringLiteral("An unexpected error occurred."));
    }
    return false;
}

} // namespace vistrel
