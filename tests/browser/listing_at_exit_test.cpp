// A process that ends while its file list is still reading a folder ends
// cleanly: the listing thread outlives the list, but not the data it uses.
#include "browser/ui/folder_files_model.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstring>

namespace {

QString g_program;

TEST(FileListAtExit, AProcessEndsCleanlyWhileAFolderIsStillBeingRead) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (int i = 0; i < 300; ++i) {
        QFile file(dir.filePath(QStringLiteral("photo %1.jpg").arg(i, 5, 10, QLatin1Char('0'))));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    for (int run = 0; run < 12; ++run) {
        QProcess child;
        child.start(g_program, {QStringLiteral("--list-and-quit"), dir.path()});
        ASSERT_TRUE(child.waitForFinished(60000)) << run;
        EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << "run " << run << ": "
                                                            << child.readAllStandardError().toStdString();
        EXPECT_EQ(child.exitCode(), 0) << run;
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--list-and-quit") == 0) {
        QApplication app(argc, argv);
        vistrel::FolderFilesModel model;
        // Many listings starting as the process ends: one of them is bound
        // to be setting out while the exit takes Qt's data away.
        for (int i = 0; i < 40; ++i)
            model.setFolder(QString::fromLocal8Bit(argv[2]));
        return 0; // while the folder is still being read
    }
    QCoreApplication app(argc, argv);
    g_program = QCoreApplication::applicationFilePath();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
