// The command line: which path opens what, and the options that only print.
#include "app/core/command_line.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>

namespace vistrel {
namespace {

// An empty path or folder means that the result must be empty too, because below() passes an empty
// string on as an empty QString. The Missing and NotPicture rows leave folder empty: nothing is
// selected when nothing can be opened.
struct PathCase {
    const char* name;
    const char* given;   // as typed; "@" stands for the temporary folder
    const char* current; // the current folder, below the temporary folder
    StartPathKind kind;
    const char* path;   // the resolved path, below the temporary folder
    const char* folder; // the folder to select, below the temporary folder
};

// GoogleTest finds this overload through the argument's namespace, so it has to stay beside the
// type. Without it a failing case would be printed as raw bytes.
void PrintTo(const PathCase& c, std::ostream* os) {
    *os << c.name;
}

const PathCase PathCases[] = {
    {"Picture", "@/pics/cat.png", "", StartPathKind::Picture, "pics/cat.png", "pics"},
    {"UpperCaseExtension", "@/pics/DOG.JPG", "", StartPathKind::Picture, "pics/DOG.JPG", "pics"},
    {"Folder", "@/pics", "", StartPathKind::Folder, "pics", "pics"},
    {"FolderWithTrailingSlash", "@/pics/", "", StartPathKind::Folder, "pics", "pics"},
    {"Missing", "@/pics/gone.png", "", StartPathKind::Missing, "pics/gone.png", ""},
    {"NotAPicture", "@/pics/readme.txt", "", StartPathKind::NotPicture, "pics/readme.txt", ""},
    {"SpacesAndAccents", "@/Été à Zürich/ñandú 1.jpeg", "", StartPathKind::Picture,
     "Été à Zürich/ñandú 1.jpeg", "Été à Zürich"},
    {"RelativePicture", "cat.png", "pics", StartPathKind::Picture, "pics/cat.png", "pics"},
    {"RelativeUpAndDown", "../Été à Zürich/./ñandú 1.jpeg", "pics", StartPathKind::Picture,
     "Été à Zürich/ñandú 1.jpeg", "Été à Zürich"},
    {"CurrentFolder", ".", "pics", StartPathKind::Folder, "pics", "pics"},
    {"FileAddress", "file://@/%C3%89t%C3%A9%20%C3%A0%20Z%C3%BCrich/%C3%B1and%C3%BA%201.jpeg", "",
     StartPathKind::Picture, "Été à Zürich/ñandú 1.jpeg", "Été à Zürich"},
    {"RelativeNameBeginningWithFile", "file:cat.png", "pics", StartPathKind::Missing, "pics/file:cat.png",
     ""},
};

class CommandLinePathTest : public ::testing::TestWithParam<PathCase> {
protected:
    // Builds a fresh tree for each case. The files are left empty, so the Picture rows can't
    // depend on readable image data. A failed ASSERT here keeps GoogleTest from running the test
    // body.
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        for (const char* file :
             {"pics/cat.png", "pics/DOG.JPG", "pics/readme.txt", "Été à Zürich/ñandú 1.jpeg"}) {
            const QString path = dir.filePath(QString::fromUtf8(file));
            // QFile doesn't create folders, so the parent has to exist before open. mkpath also
            // succeeds when it is already there, as for the second and third file in pics.
            QDir().mkpath(QFileInfo(path).path());
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        }
    }
    // Empty stays empty: filePath with an empty name would give the temporary folder itself, and a
    // row that expects no folder would then compare with a real one.
    QString below(const char* relative) const {
        const QString r = QString::fromUtf8(relative);
        return r.isEmpty() ? QString() : QDir::cleanPath(dir.filePath(r));
    }
    // Replaces each "@", so no case can use that character literally. Text without one, such as
    // "cat.png", stays relative and is resolved against the current folder.
    QString typed(const char* given) const {
        QString text = QString::fromUtf8(given);
        return text.replace(QLatin1Char('@'), dir.path());
    }
    QTemporaryDir dir;
};

TEST_P(CommandLinePathTest, Resolves) {
    const PathCase& c = GetParam();
    // Rows without a current folder use the root, so an absolute path has to resolve without help
    // from the temporary folder.
    const QString current = QString::fromUtf8(c.current).isEmpty() ? QStringLiteral("/") : below(c.current);
    const StartPath start = ResolveStartPath(typed(c.given), current);
    EXPECT_EQ(start.kind, c.kind);
    EXPECT_EQ(start.path, below(c.path));
    EXPECT_EQ(start.folder, below(c.folder));
    // The message has to name the full path for these two kinds and must not for the others. Each
    // row needs a non-empty path, as contains() is true for an empty string whatever the message
    // says.
    const bool reported = c.kind == StartPathKind::Missing || c.kind == StartPathKind::NotPicture;
    EXPECT_EQ(start.message().contains(below(c.path)), reported) << start.message().toStdString();
}

INSTANTIATE_TEST_SUITE_P(Paths, CommandLinePathTest, ::testing::ValuesIn(PathCases),
                         [](const ::testing::TestParamInfo<PathCase>& p) {
                             // GoogleTest builds the test's name from this, so case names must be
                             // unique and made of letters, digits and underscores.
                             return std::string(p.param.name);
                         });

// A valid current folder is passed along, yet it must not be opened in place of the missing
// argument.
TEST(CommandLinePath, NothingGivenIsNothingToOpen) {
    const StartPath start = ResolveStartPath(QString(), QStringLiteral("/tmp"));
    EXPECT_EQ(start.kind, StartPathKind::None);
    EXPECT_TRUE(start.message().isEmpty());
}

struct ArgumentCase {
    const char* name;
    QStringList arguments; // after the program's name
    CommandLineAction action;
    StartPathKind kind;
};

void PrintTo(const ArgumentCase& c, std::ostream* os) {
    *os << c.name;
}

class CommandLineArgumentsTest : public ::testing::TestWithParam<ArgumentCase> {};

TEST_P(CommandLineArgumentsTest, Parses) {
    const ArgumentCase& c = GetParam();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The name begins with a dash so that it looks like an option. The folder that holds it is
    // passed as the current folder, where both "." and "-dash.png" are resolved.
    QFile picture(dir.filePath(QStringLiteral("-dash.png")));
    ASSERT_TRUE(picture.open(QIODevice::WriteOnly));
    const CommandLine line =
        ParseCommandLine(QStringList{QStringLiteral("vistrel")} + c.arguments, dir.path());
    EXPECT_EQ(line.action, c.action);
    EXPECT_EQ(line.start.kind, c.kind);
    // An error text is present exactly when the action is Fail.
    EXPECT_EQ(line.error.isEmpty(), c.action != CommandLineAction::Fail);
}

// HelpWinsOverAPath expects None although "." alone gives Folder, so the path is dropped once help
// is asked for. In TwoPaths both arguments are good by themselves; their number makes it fail.
const ArgumentCase ArgumentCases[] = {
    {"Nothing", {}, CommandLineAction::Start, StartPathKind::None},
    {"Help", {"--help"}, CommandLineAction::PrintHelp, StartPathKind::None},
    {"ShortHelp", {"-h"}, CommandLineAction::PrintHelp, StartPathKind::None},
    {"HelpWinsOverAPath", {".", "--help"}, CommandLineAction::PrintHelp, StartPathKind::None},
    {"Version", {"--version"}, CommandLineAction::PrintVersion, StartPathKind::None},
    {"ShortVersion", {"-v"}, CommandLineAction::PrintVersion, StartPathKind::None},
    {"Folder", {"."}, CommandLineAction::Start, StartPathKind::Folder},
    {"PictureAfterTheEndOfOptions", {"--", "-dash.png"}, CommandLineAction::Start, StartPathKind::Picture},
    {"UnknownOption", {"--bogus"}, CommandLineAction::Fail, StartPathKind::None},
    {"TwoPaths", {".", "--", "-dash.png"}, CommandLineAction::Fail, StartPathKind::None},
};

INSTANTIATE_TEST_SUITE_P(Arguments, CommandLineArgumentsTest, ::testing::ValuesIn(ArgumentCases),
                         [](const ::testing::TestParamInfo<ArgumentCase>& p) {
                             return std::string(p.param.name);
                         });

TEST(CommandLineTexts, HelpNamesTheOptionsAndTheManualWhenThereIsOne) {
    const QString withManual = CommandLineHelpText(QStringLiteral("/usr/share/vistrel/Vistrel.chm"));
    EXPECT_TRUE(withManual.startsWith(QStringLiteral("Usage: vistrel [options] [path]\n")));
    for (const char* option : {"--help", "--version"})
        EXPECT_TRUE(withManual.contains(QString::fromLatin1(option))) << option;
    EXPECT_TRUE(withManual.contains(QStringLiteral("The manual: /usr/share/vistrel/Vistrel.chm")));
    // Without a help file the whole manual line is left out, not printed with an empty path.
    EXPECT_FALSE(CommandLineHelpText(QString()).contains(QStringLiteral("The manual")));
}

TEST(CommandLineTexts, VersionIsTheProjectVersion) {
    // The three literals are joined at compile time, so VISTREL_VERSION must be defined as a
    // quoted string.
    EXPECT_EQ(CommandLineVersionText(), QStringLiteral("Vistrel " VISTREL_VERSION "\n"));
}

} // namespace
} // namespace vistrel
