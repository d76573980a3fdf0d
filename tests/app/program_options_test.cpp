// The built program answers --help and --version in a terminal and exits,
// without a window; a wrong command line is refused.
#include <QProcess>
#include <QProcessEnvironment>
#include <gtest/gtest.h>

namespace vistrel {
namespace {

struct ProgramRun {
    int exitCode = -1;
    QString out;
    QString err;
};

ProgramRun runProgram(const QStringList& arguments) {
    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    program.setProcessEnvironment(env);
    program.start(QStringLiteral(VISTREL_BIN_DIR "/vistrel"), arguments);
    ProgramRun run;
    if (!program.waitForFinished(60000) || program.exitStatus() != QProcess::NormalExit) {
        program.kill();
        program.waitForFinished();
        return run;
    }
    run.exitCode = program.exitCode();
    run.out = QString::fromUtf8(program.readAllStandardOutput());
    run.err = QString::fromUtf8(program.readAllStandardError());
    return run;
}

TEST(ProgramOptions, HelpListsTheOptionsAndTheManualBesideTheProgram) {
    for (const char* option : {"--help", "-h"}) {
        const ProgramRun run = runProgram({QString::fromLatin1(option)});
        EXPECT_EQ(run.exitCode, 0) << option;
        EXPECT_TRUE(run.out.startsWith(QStringLiteral("Usage: vistrel [options] [path]\n"))) << option;
        EXPECT_TRUE(run.out.contains(QStringLiteral("--version")));
        EXPECT_TRUE(run.out.contains(QStringLiteral("The manual: " VISTREL_BIN_DIR "/Vistrel.chm")))
            << run.out.toStdString();
    }
}

TEST(ProgramOptions, VersionPrintsTheVersion) {
    const ProgramRun run = runProgram({QStringLiteral("--version")});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out, QStringLiteral("Vistrel " VISTREL_VERSION "\n"));
}

TEST(ProgramOptions, AWrongCommandLineIsRefusedWithAHint) {
    for (const QStringList& arguments :
         {QStringList{QStringLiteral("--bogus")}, QStringList{QStringLiteral("/a"), QStringLiteral("/b")}}) {
        const ProgramRun run = runProgram(arguments);
        EXPECT_EQ(run.exitCode, 2) << arguments.join(u' ').toStdString();
        EXPECT_TRUE(run.out.isEmpty());
        EXPECT_TRUE(run.err.contains(QStringLiteral("Try 'vistrel --help'."))) << run.err.toStdString();
    }
}

} // namespace
} // namespace vistrel
