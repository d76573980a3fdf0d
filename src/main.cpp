// Composition root: the command line, the splash, the application, the main
// window, the loop.
#include "app/core/command_line.h"
#include "app/core/help/help_address.h"
#include "app/core/tick_clock.h"
#include "app/ui/main_form.h"
#include "app/ui/screen_metrics.h"
#include "app/ui/splash_form.h"
#include "app/ui/vistrel_application.h"
#include "formats/registry/format_registry.h"
#include "settings/core/settings_location.h"

#include <QDir>
#include <QFileInfo>

#include <cstdio>
#include <memory>

namespace {

QStringList argumentsOf(int argc, char** argv) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    return arguments;
}

// The text of --help or --version; the application object gives the program folder.
void printAnswer(vistrel::CommandLineAction action) {
    QString text = vistrel::CommandLineVersionText();
    if (action == vistrel::CommandLineAction::PrintHelp) {
        const QString folder =
            vistrel::HelpFolder(QCoreApplication::applicationDirPath() + u'/',
                                [](const QString& file) { return QFileInfo(file).isFile(); });
        const QString manual = vistrel::HelpFilePath(folder);
        text = vistrel::CommandLineHelpText(QFileInfo(manual).isFile() ? manual : QString());
    }
    std::fputs(text.toLocal8Bit().constData(), stdout);
}

bool onlyPrints(vistrel::CommandLineAction action) {
    return action == vistrel::CommandLineAction::PrintHelp ||
           action == vistrel::CommandLineAction::PrintVersion;
}

} // namespace

int main(int argc, char** argv) {
    vistrel::CommandLine line = vistrel::ParseCommandLine(argumentsOf(argc, argv), QDir::currentPath());
    if (onlyPrints(line.action)) {
        // Answered in a terminal without a display.
        QCoreApplication core(argc, argv);
        printAnswer(line.action);
        return 0;
    }

    // Everything is painted with QPainter, movie frames included. Qt
    // Multimedia would otherwise hand frames through OpenGL, which stops a
    // movie after its first frame on software GL (Xvfb, remote X, many
    // virtual machines); a user's own choice of integration stays.
    if (qEnvironmentVariableIsEmpty("QT_XCB_GL_INTEGRATION"))
        qputenv("QT_XCB_GL_INTEGRATION", "none");

    // The picture formats are known before anything else is built.
    vistrel::formats::InitializeFormatRegistry();
    vistrel::VistrelApplication app(argc, argv);
    // Read again without the options Qt took for itself (-platform, -style).
    line = vistrel::ParseCommandLine(QCoreApplication::arguments(), QDir::currentPath());
    if (line.action != vistrel::CommandLineAction::Start) {
        if (onlyPrints(line.action))
            printAnswer(line.action);
        else
            std::fprintf(stderr, "vistrel: %s\nTry 'vistrel --help'.\n", qPrintable(line.error));
        vistrel::formats::FinalizeFormatRegistry();
        return onlyPrints(line.action) ? 0 : 2;
    }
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
    environment.startPath = line.start;
    // Made here and ended before the formats go: the window's picture loads
    // stop when it ends, and until then they use the formats.
    auto mainForm = std::make_unique<vistrel::TMainForm>(environment);
    QObject::connect(&screens, &vistrel::ScreenMetrics::workAreaChanged, mainForm.get(),
                     &vistrel::TMainForm::ReadWorkArea);

    splash->closeAfterMinimumTime();
    delete splash;

    if (!mainForm->startsHidden())
        mainForm->show();
    // The tray icon may be all there is, so closing the last window is not
    // the end; the main window ends the program when it closes.
    QApplication::setQuitOnLastWindowClosed(false);
    const int result = app.exec();
    mainForm.reset();
    vistrel::formats::FinalizeFormatRegistry();
    return result;
}
