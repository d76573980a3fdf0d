#pragma once

#include "app/ui/main_form.h"
#include "app/ui/screen_metrics.h"
#include "formats_bench_fixtures.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QWindow>

#include <memory>

namespace vistrel::bench {

// A full-HD desktop for the benchmarks' main windows.
class DesktopScreens final : public ScreenMetrics {
public:
    Rect workArea() const override { return {0, 0, 1920, 1050}; }
    Rect virtualScreen() const override { return {0, 0, 1920, 1080}; }
};

// Writes the benchmark window's settings file with these values.
inline void WriteBenchSettings(const QString& values) {
    QDir().mkpath(formats::bench::FixturePath(QStringLiteral("config")));
    QFile settings(formats::bench::FixturePath(QStringLiteral("config/Vistrel.reg")));
    settings.open(QIODevice::WriteOnly);
    settings.write(
        (QStringLiteral("REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\Torvenna Vistrel v1.00\\Main]\r\n") +
         values)
            .toUtf8());
}

// A main window over the fixture folder's settings file
// (config/Vistrel.reg), shown and exposed.
inline std::unique_ptr<TMainForm> ShowBenchWindow(MainFormEnvironment env) {
    static DesktopScreens screens;
    env.screens = &screens;
    env.programFolder = formats::bench::FixtureDir().path() + QLatin1Char('/');
    env.settingsFile = formats::bench::FixturePath(QStringLiteral("config/Vistrel.reg"));
    env.trayAvailable = [] { return false; };
    auto form = std::make_unique<TMainForm>(env);
    form->show();
    for (int i = 0; i < 100 && !form->windowHandle()->isExposed(); ++i)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    return form;
}

} // namespace vistrel::bench
