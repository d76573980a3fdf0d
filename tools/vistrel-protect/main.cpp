// vistrel-protect: protects a folder for Vistrel by writing its password file
// "_info_.tv", or removes that file. The password is read twice without echo
// from a terminal, or once from the first line of piped input.
//
// Exit status: 0 done, 1 failed (nothing written), 2 wrong usage.

#include "settings/core/folder_password_key.h"
#include "settings/core/settings_location.h"
#include "browser/core/folder_password.h"
#include "browser/core/scrambler.h"
#include "password_input.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QString>
#include <QStringDecoder>
#include <cstdio>
#include <optional>
#include <string>

namespace {

using namespace vistrel;

constexpr int ExitDone = 0;
constexpr int ExitFailed = 1;
constexpr int ExitUsage = 2;

const char* const UsageText =
    "Usage: vistrel-protect [--key N] FOLDER\n"
    "       vistrel-protect --remove FOLDER\n"
    "\n"
    "Protects FOLDER for Vistrel: Vistrel then asks for the password before it\n"
    "shows the folder's pictures. This is a privacy screen, not encryption: the\n"
    "picture files are not changed and stay readable by anyone with access to the\n"
    "disk.\n"
    "\n"
    "The password (3 to 100 characters) is asked twice without echo; when input\n"
    "is not a terminal, it is the first line of input. An existing password file\n"
    "is replaced.\n"
    "\n"
    "Options:\n"
    "  --remove    delete the folder's password file (_info_.tv)\n"
    "  --key N     scrambler key, 0 to 65535 (decimal or 0x hex); Vistrel must use\n"
    "              the same key. Default: Vistrel's FolderPasswordKey setting,\n"
    "              or 31293 where it has none\n"
    "  -h, --help  show this text\n"
    "\n"
    "Exit status: 0 done, 1 failed, 2 wrong usage.\n";

struct Options {
    bool remove = false;
    std::optional<quint16> key;
    QString folder;
};

void say(const QString& text) {
    std::fprintf(stderr, "vistrel-protect: %s\n", text.toLocal8Bit().constData());
}

int usageError(const QString& text) {
    say(text);
    std::fputs("Try 'vistrel-protect --help'.\n", stderr);
    return ExitUsage;
}

std::optional<quint16> parseKey(const QString& text) {
    bool ok = false;
    const uint value = text.toUInt(&ok, 0);
    if (!ok || value > 0xFFFF)
        return std::nullopt;
    return static_cast<quint16>(value);
}

// Gives the exit status when parsing ends the run (help or a usage error).
std::optional<int> parseArguments(int argc, char** argv, Options& options) {
    bool optionsDone = false;
    bool haveFolder = false;
    for (int i = 1; i < argc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        if (!optionsDone && (arg == QLatin1StringView("-h") || arg == QLatin1StringView("--help"))) {
            std::fputs(UsageText, stdout);
            return ExitDone;
        }
        if (!optionsDone && arg == QLatin1StringView("--")) {
            optionsDone = true;
        } else if (!optionsDone && arg == QLatin1StringView("--remove")) {
            options.remove = true;
        } else if (!optionsDone &&
                   (arg == QLatin1StringView("--key") || arg.startsWith(QLatin1StringView("--key=")))) {
            QString value;
            if (arg.size() > 5) {
                value = arg.mid(6);
            } else if (i + 1 < argc) {
                value = QString::fromLocal8Bit(argv[++i]);
            } else {
                return usageError(QStringLiteral("--key needs a number"));
            }
            const std::optional<quint16> key = parseKey(value);
            if (!key)
                return usageError(
                    QStringLiteral("--key takes a number from 0 to 65535, not '%1'").arg(value));
            options.key = key;
        } else if (!optionsDone && arg.startsWith(u'-') && arg.size() > 1) {
            return usageError(QStringLiteral("unknown option '%1'").arg(arg));
        } else if (haveFolder) {
            return usageError(QStringLiteral("give exactly one folder"));
        } else {
            options.folder = arg;
            haveFolder = true;
        }
    }
    if (!haveFolder || options.folder.isEmpty())
        return usageError(QStringLiteral("no folder given"));
    return std::nullopt;
}

QString problemText(NewFolderPasswordProblem problem) {
    switch (problem) {
    case NewFolderPasswordProblem::None:
        break;
    case NewFolderPasswordProblem::Empty:
        return QStringLiteral("the password is empty; nothing written.");
    case NewFolderPasswordProblem::TooShort:
        return QStringLiteral("the password must have at least %1 characters; nothing written.")
            .arg(FolderPasswordMinLength);
    case NewFolderPasswordProblem::TooLong:
        return QStringLiteral("the password has more than %1 characters, more than Vistrel's password "
                              "box takes; nothing written.")
            .arg(FolderPasswordMaxLength);
    case NewFolderPasswordProblem::ControlCharacter:
        return QStringLiteral("the password holds a control character, which cannot be typed into "
                              "Vistrel's password box; nothing written.");
    case NewFolderPasswordProblem::ScrambledZeroByte:
        return QStringLiteral("this password cannot be stored: its scrambled form holds a zero byte, "
                              "which would cut it short. Please choose another password; nothing written.");
    }
    return QString();
}

// The password as text, or nothing after telling why not.
std::optional<QString> readPassword() {
    std::optional<std::string> first;
    if (protect::StdinIsTerminal()) {
        first = protect::ReadHiddenLine("Password: ");
        std::optional<std::string> second =
            first ? protect::ReadHiddenLine("Repeat password: ") : std::nullopt;
        const bool same = first && second && *first == *second;
        if (second)
            protect::Wipe(*second);
        if (first && !same) {
            protect::Wipe(*first);
            say(QStringLiteral("the passwords do not match; nothing written."));
            return std::nullopt;
        }
    } else {
        first = protect::ReadLine();
    }
    if (!first)
        first = std::string();

    QStringDecoder utf8(QStringDecoder::Utf8);
    QString password = utf8.decode(QByteArrayView(first->data(), qsizetype(first->size())));
    protect::Wipe(*first);
    if (utf8.hasError()) {
        say(QStringLiteral("the password is not valid UTF-8 text; nothing written."));
        return std::nullopt;
    }
    return password;
}

int protectFolder(const Options& options, const QString& passwordPath) {
    std::optional<QString> password = readPassword();
    if (!password)
        return ExitFailed;
    const quint16 key = options.key ? *options.key
                                    : ReadFolderPasswordKey(SettingsFilePath(), DefaultFolderPasswordKey);
    const NewFolderPasswordProblem problem = CheckNewFolderPassword(*password, key);
    if (problem != NewFolderPasswordProblem::None) {
        password->fill(u'\0');
        say(problemText(problem));
        return ExitFailed;
    }
    QByteArray bytes = FolderPasswordFileBytes(*password, key);
    password->fill(u'\0');

    const bool replacing = QFileInfo::exists(passwordPath);
    QSaveFile file(passwordPath);
    const bool written =
        file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
    bytes.fill('\0');
    if (!written) {
        say(QStringLiteral("cannot write %1: %2").arg(passwordPath, file.errorString()));
        return ExitFailed;
    }
    std::printf("%s %s: Vistrel now asks for its password before showing its pictures.\n",
                replacing ? "Changed the password of" : "Protected",
                QDir::toNativeSeparators(options.folder).toLocal8Bit().constData());
    return ExitDone;
}

int removeProtection(const Options& options, const QString& passwordPath) {
    if (!QFileInfo::exists(passwordPath)) {
        std::printf("%s has no password file; nothing to remove.\n",
                    options.folder.toLocal8Bit().constData());
        return ExitDone;
    }
    QFile file(passwordPath);
    if (!file.remove()) {
        say(QStringLiteral("cannot remove %1: %2").arg(passwordPath, file.errorString()));
        return ExitFailed;
    }
    std::printf("Removed the password of %s.\n", options.folder.toLocal8Bit().constData());
    return ExitDone;
}

} // namespace

int main(int argc, char** argv) {
    Options options;
    if (const std::optional<int> status = parseArguments(argc, argv, options))
        return *status;

    const QFileInfo folder(options.folder);
    if (!folder.isDir()) {
        say(QStringLiteral("%1 is not a folder.").arg(options.folder));
        return ExitFailed;
    }
    const QString passwordPath = QDir(folder.absoluteFilePath()).filePath(FolderPasswordFileName);
    return options.remove ? removeProtection(options, passwordPath) : protectFolder(options, passwordPath);
}
