// Composition root: the splash, the application, the main window, the loop.
#include "app/core/tick_clock.h"
#include "formats/registry/format_registry.h"
#include "app/ui/main_form.h"
#include "app/ui/screen_metrics.h"
#include "app/ui/splash_form.h"
#include "app/ui/vistrel_application.h"
#include "settings/core/settings_location.h"

int main(int argc, char** argv) {
    // The picture formats are known before anything else is built.
    vistrel::formats::InitializeFormatRegistry();
    vistrel::VistrelApplication app(argc, argv);
    vistrel::SteadyTickClock clock;

    auto* splash = new vistrel::TSplashForm(clock);
    splash->show();
    splash->repaint();
    QCoreApplication::processEvents();

    QApplication::setApplicationName(vistrel::ApplicationTitle());
    QApplication::setApplicationDisplayName(vistrel::ApplicationTitle());
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/vistrel.png")));

    vistrel::QtScreenMetrics screens;
    vistrel::MainFormEnvironment environment;
    environment.screens = &screens;
    environment.programFolder = QCoreApplication::applicationDirPath() + QStringLiteral("/");
    environment.settingsFile = vistrel::SettingsFilePath();
    vistrel::TMainForm mainForm(environment);
    QObject::connect(&screens, &vistrel::ScreenMetrics::workAreaChanged, &mainForm,
                     &vistrel::TMainForm::ReadWorkArea);

    splash->closeAfterMinimumTime();
    delete splash;

    if (!mainForm.startsHidden())
        mainForm.show();
    // The tray icon may be all there is, so closing the last window is not
    // the end; the main window ends the program when it closes.
    QApplication::setQuitOnLastWindowClosed(false);
    const int result = app.exec();
    vistrel::formats::FinalizeFormatRegistry();
    return result;
}
