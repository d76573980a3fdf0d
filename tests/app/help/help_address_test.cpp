/*
 * Checks how help addresses are built, taken apart and located, using strings alone; no help file
 * is opened. An address is the help file's path, then "::", then the page inside. HelpFileAddress
 * keeps a topic's backslash as it is, while ParseHelpAddress brings the page to the form with
 * forward slashes and a leading slash, so a round trip gives the normalized topic and not always
 * the original text. The maker's web and mail links are checked at the end.
 */
#include "app/core/help/help_address.h"
#include "app/core/help/maker_links.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace vistrel {
namespace {

// The program folder is joined to the file name as it stands, so it has to end in a slash.
struct AddressCase {
    const char* name;
    QString programFolder;
    QString topic;
    QString address;
};

class HelpFileAddressTest : public ::testing::TestWithParam<AddressCase> {};

TEST_P(HelpFileAddressTest, BuildsFromTheProgramFolder) {
    EXPECT_EQ(HelpFileAddress(GetParam().programFolder, GetParam().topic), GetParam().address);
}

// "/home/a b/" and "Welcome.htm" give "/home/a b/Vistrel.chm::/Welcome.htm": spaces are not
// escaped, since this is no URL. An empty topic stands for the welcome page.
INSTANTIATE_TEST_SUITE_P(
    Topics, HelpFileAddressTest,
    ::testing::Values(
        AddressCase{"EmptyTopicIsWelcome", QStringLiteral("/opt/vistrel/bin/"), QString(),
                    QStringLiteral("/opt/vistrel/bin/Vistrel.chm::/Welcome.htm")},
        AddressCase{"FoldersAndFilesKeepsItsBackslash", QStringLiteral("/opt/vistrel/bin/"),
                    QStringLiteral("Using Vistrel\\Folder and files.htm"),
                    QStringLiteral("/opt/vistrel/bin/Vistrel.chm::/Using Vistrel\\Folder and files.htm")},
        AddressCase{"FolderWithSpaces", QStringLiteral("/home/a b/"), QStringLiteral("Welcome.htm"),
                    QStringLiteral("/home/a b/Vistrel.chm::/Welcome.htm")}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

TEST(HelpAddressTest, NamedTopicsAreTheProgramsOwn) {
    EXPECT_EQ(QString(WelcomeTopic), QStringLiteral("Welcome.htm"));
    EXPECT_EQ(QString(FoldersAndFilesTopic), QStringLiteral("Using Vistrel\\Folder and files.htm"));
    // Plain joining again: "/p/" plus the file name.
    EXPECT_EQ(HelpFilePath(QStringLiteral("/p/")), QStringLiteral("/p/Vistrel.chm"));
}

TEST(HelpAddressTest, CurrentFolderPlaysNoPart) {
    QTemporaryDir elsewhere;
    const QString before = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(elsewhere.path()));
    // Built while the other folder is current, so an address that depended on it would come out
    // different.
    const QString address = HelpFileAddress(QStringLiteral("/opt/vistrel/bin/"), QString());
    // Put back before the temporary folder is deleted, so that later tests don't run in a folder
    // that is gone.
    QDir::setCurrent(before);
    EXPECT_EQ(address, QStringLiteral("/opt/vistrel/bin/Vistrel.chm::/Welcome.htm"));
}

struct ParseCase {
    const char* name;
    QString address;
    QString chmFile;
    QString pathInside;
};

class ParseHelpAddressTest : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseHelpAddressTest, SplitsFileAndPage) {
    const std::optional<HelpAddress> parsed = ParseHelpAddress(GetParam().address);
    // Fatal, because the checks below dereference the result.
    ASSERT_TRUE(parsed.has_value());
    EXPECT_EQ(parsed->ChmFile, GetParam().chmFile);
    EXPECT_EQ(parsed->PathInside, GetParam().pathInside);
}

// In "/p/V.chm::a\b.htm" the part before "::" is the file, and the rest gains a leading slash and
// loses its backslash, giving "/a/b.htm". With no "::" at all, or nothing but a slash after it,
// the page falls back to the welcome page.
INSTANTIATE_TEST_SUITE_P(
    Addresses, ParseHelpAddressTest,
    ::testing::Values(ParseCase{"Welcome", QStringLiteral("/p/Vistrel.chm::/Welcome.htm"),
                                QStringLiteral("/p/Vistrel.chm"), QStringLiteral("/Welcome.htm")},
                      ParseCase{"BackslashBecomesSlash",
                                QStringLiteral("/p/Vistrel.chm::/Using Vistrel\\Folder and files.htm"),
                                QStringLiteral("/p/Vistrel.chm"),
                                QStringLiteral("/Using Vistrel/Folder and files.htm")},
                      ParseCase{"NoLeadingSlash", QStringLiteral("/p/V.chm::a\\b.htm"),
                                QStringLiteral("/p/V.chm"), QStringLiteral("/a/b.htm")},
                      ParseCase{"FileOnly", QStringLiteral("/p/Vistrel.chm"),
                                QStringLiteral("/p/Vistrel.chm"), QStringLiteral("/Welcome.htm")},
                      ParseCase{"EmptyPage", QStringLiteral("/p/Vistrel.chm::/"),
                                QStringLiteral("/p/Vistrel.chm"), QStringLiteral("/Welcome.htm")}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

// Only the page has a fallback. Without a file there is no address to give back.
TEST(HelpAddressTest, EmptyAddressParsesToNothing) {
    EXPECT_FALSE(ParseHelpAddress(QString()).has_value());
}

TEST(HelpAddressTest, BuiltAddressesParseBack) {
    const QString folder = QStringLiteral("/x/y/");
    for (const QString& topic : {QString(), QString(FoldersAndFilesTopic)}) {
        const std::optional<HelpAddress> parsed = ParseHelpAddress(HelpFileAddress(folder, topic));
        ASSERT_TRUE(parsed.has_value());
        EXPECT_EQ(parsed->ChmFile, QStringLiteral("/x/y/Vistrel.chm"));
        // An empty topic was replaced by the welcome page when the address was built, so the
        // expected value makes the same swap before normalizing.
        EXPECT_EQ(parsed->PathInside, NormalizeChmPath(topic.isEmpty() ? QString(WelcomeTopic) : topic));
    }
}

TEST(HelpAddressTest, NormalizeChmPath) {
    // Normalizing an empty path gives the bare root; the welcome page is put in by
    // ParseHelpAddress, not here.
    EXPECT_EQ(NormalizeChmPath(QString()), QStringLiteral("/"));
    EXPECT_EQ(NormalizeChmPath(QStringLiteral("a.htm")), QStringLiteral("/a.htm"));
    EXPECT_EQ(NormalizeChmPath(QStringLiteral("\\a\\b c.htm")), QStringLiteral("/a/b c.htm"));
    EXPECT_EQ(NormalizeChmPath(QStringLiteral("/a/b.htm")), QStringLiteral("/a/b.htm"));
}

// Where the help file is looked for: beside the program (a build tree), then
// in the installed data folder.
TEST(HelpAddressTest, HelpFolderPrefersTheProgramFolderThenTheInstalledDataFolder) {
    const QString program = QStringLiteral("/opt/v/bin/");
    const QString besideProgram = QStringLiteral("/opt/v/bin/Vistrel.chm");
    // The data folder is found relative to the program: up from bin, then down into share/vistrel.
    const QString installed = QStringLiteral("/opt/v/share/vistrel/Vistrel.chm");
    // With both files present the program folder wins. With neither, the program folder is still
    // returned, so callers get a folder but no promise that the file exists. The last row has the
    // file directly in share, a place that doesn't count.
    const struct {
        QStringList present;
        const char* folder;
    } cases[] = {
        {{besideProgram, installed}, "/opt/v/bin/"},
        {{installed}, "/opt/v/share/vistrel/"},
        {{}, "/opt/v/bin/"},
        {{QStringLiteral("/opt/v/share/Vistrel.chm")}, "/opt/v/bin/"},
    };
    for (const auto& c : cases) {
        QStringList asked;
        // Takes the place of the file system: it answers from the present list and notes each
        // question, so the order of the search can be checked.
        const QString folder = HelpFolder(program, [&](const QString& file) {
            asked.append(file);
            return c.present.contains(file);
        });
        EXPECT_EQ(folder, QString::fromLatin1(c.folder)) << c.present.join(u' ').toStdString();
        // The file beside the program must be asked about first in each case, even when it is
        // absent. first() needs a non-empty list, so HelpFolder has to ask at least once.
        EXPECT_EQ(asked.first(), besideProgram);
    }
}

TEST(MakerLinksTest, DefaultsAndMailto) {
    EXPECT_EQ(QString(DefaultWebSiteAddress), QStringLiteral("https://torvenna.example/vistrel"));
    EXPECT_EQ(QString(DefaultMakerMailAddress), QStringLiteral("vistrel@torvenna.example"));
    EXPECT_EQ(WebSiteUrl().toString(), QStringLiteral("https://torvenna.example/vistrel"));
    EXPECT_EQ(MailToMakerUrl().toString(), QStringLiteral("mailto:vistrel@torvenna.example"));
    EXPECT_EQ(MailToMakerUrl(QStringLiteral("me@here.example")).scheme(), QStringLiteral("mailto"));
    // In a mailto URL the address is the path; there is no host part.
    EXPECT_EQ(MailToMakerUrl(QStringLiteral("me@here.example")).path(), QStringLiteral("me@here.example"));
    EXPECT_EQ(WebSiteUrl(QStringLiteral("https://other.example/x")).host(), QStringLiteral("other.example"));
}

} // namespace
} // namespace vistrel
