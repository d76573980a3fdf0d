#pragma once

#include <QApplication>

#include <functional>

namespace vistrel {

// The application object. It keeps the application-wide tooltip switch and
// catches any exception that leaves an event handler: the cursor is restored
// and the message is shown in an error box, as the program's one error path.
class VistrelApplication : public QApplication {
    Q_OBJECT
public:
    VistrelApplication(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;

    // The application's ShowHint: tooltips on or off everywhere.
    static bool showHint();
    static void setShowHint(bool value);

    // Shows an error message; tests replace it to capture the text.
    using ErrorPresenter = std::function<void(const QString& message)>;
    static void setErrorPresenter(ErrorPresenter presenter);
    static void presentError(const QString& message);

    static VistrelApplication* instance();
};

// The caption of every message box of the program.
QString ApplicationTitle();

// Restores every override cursor (the hourglass) still set.
void RestoreDefaultCursor();

} // namespace vistrel
