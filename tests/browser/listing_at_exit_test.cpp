// A process that ends while its file list or folder tree is still reading a
// folder ends cleanly: the listing threads outlive their models, but not the
// data they use.
#include "browser/core/folder_tree_model.h"
#include "browser/ui/folder_files_model.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

namespace {

QString g_program;

// Runs the child that starts listings of folder and quits, a dozen times.
void expectCleanEnds(const QString& mode, const QString& folder) {
    for (int run = 0; run < 12; ++run) {
        QProcess child;
        child.start(g_program, {mode, folder});
        ASSERT_TRUE(child.waitForFinished(60000)) << run;
        EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << "run " << run << ": "
                                                            << child.readAllStandardError().toStdString();
        EXPECT_EQ(child.exitCode(), 0) << run;
    }
}

TEST(FileListAtExit, AProcessEndsCleanlyWhileAFolderIsStillBeingRead) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (int i = 0; i < 300; ++i) {
        QFile file(dir.filePath(QStringLiteral("photo %1.jpg").arg(i, 5, 10, QLatin1Char('0'))));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    expectCleanEnds(QStringLiteral("--list-and-quit"), dir.path());
}

TEST(FolderTreeAtExit, AProcessEndsCleanlyWhileSubfoldersAreStillBeingRead) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (int i = 0; i < 300; ++i)
        ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("Day %1").arg(i)));
    expectCleanEnds(QStringLiteral("--tree-and-quit"), dir.path());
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
    if (argc == 3 && std::strcmp(argv[1], "--tree-and-quit") == 0) {
        QCoreApplication app(argc, argv);
        std::vector<std::unique_ptr<vistrel::FolderTreeModel>> models;
        for (int i = 0; i < 40; ++i) {
            auto& model = models.emplace_back(std::make_unique<vistrel::FolderTreeModel>());
            model->setCustomRoot(QString::fromLocal8Bit(argv[2]));
            model->fetchMore(model->index(0, 0));
        }
        return 0; // while the subfolders are still being read and sorted
    }
    QCoreApplication app(argc, argv);
    g_program = QCoreApplication::applicationFilePath();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
