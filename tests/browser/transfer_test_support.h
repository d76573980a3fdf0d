#pragma once

// Shared by the transfer engine's and runner's tests: scripted clash answers,
// trees of files built from a table and read back for comparison.

#include "browser/core/transfer_engine.h"
#include "browser/file_commands_test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <deque>
#include <map>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vistrel::testing {

inline IsPicture knownPictures() {
    MediaKindRows table;
    FillMediaKindTable(table);
    return PicturesOf(table);
}

// Answers from a script, in order; running out of answers is a fault.
class ScriptedPrompt final : public ClashPrompt {
public:
    explicit ScriptedPrompt(std::deque<ClashAnswer> answers = {}) : answers_(std::move(answers)) {}
    ClashAnswer askReplace(const QString& existingTarget) override {
        asked << QFileInfo(existingTarget).fileName();
        if (answers_.empty()) {
            ADD_FAILURE() << "unexpected question about " << existingTarget.toStdString();
            return ClashAnswer::Cancel;
        }
        const ClashAnswer answer = answers_.front();
        answers_.pop_front();
        return answer;
    }
    QStringList asked;

private:
    std::deque<ClashAnswer> answers_;
};

// Builds entries under `root`: "a/b.jpg" a file holding "bytes of a/b.jpg",
// "a/" a folder, "a/l -> x" a symbolic link to x.
inline void makeTree(const QString& root, const QStringList& entries) {
    for (const QString& entry : entries) {
        if (entry.endsWith(QLatin1Char('/'))) {
            ASSERT_TRUE(QDir().mkpath(root + QLatin1Char('/') + entry));
            continue;
        }
        const qsizetype arrow = entry.indexOf(QStringLiteral(" -> "));
        const QString path = root + QLatin1Char('/') + (arrow < 0 ? entry : entry.left(arrow));
        ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
        if (arrow < 0)
            ASSERT_TRUE(writeFile(path, "bytes of " + entry.toUtf8()));
        else
            ASSERT_EQ(::symlink(QFile::encodeName(entry.mid(arrow + 4)).constData(),
                                QFile::encodeName(path).constData()),
                      0);
    }
}

// What is under `root`, hidden entries included: path -> "dir", "link:<to>"
// or "file:<bytes>" (other kinds by name).
inline std::map<QString, QString> snapshot(const QString& root, const QString& prefix = QString()) {
    std::map<QString, QString> result;
    DIR* dir = ::opendir(QFile::encodeName(root).constData());
    if (!dir)
        return result;
    QStringList names;
    while (const dirent* e = ::readdir(dir))
        if (qstrcmp(e->d_name, ".") != 0 && qstrcmp(e->d_name, "..") != 0)
            names << QFile::decodeName(e->d_name);
    ::closedir(dir);
    for (const QString& name : names) {
        const QString path = root + QLatin1Char('/') + name;
        const QString key = prefix + name;
        struct stat st {};
        ::lstat(QFile::encodeName(path).constData(), &st);
        if (S_ISDIR(st.st_mode)) {
            result[key] = QStringLiteral("dir");
            result.merge(snapshot(path, key + QLatin1Char('/')));
        } else if (S_ISLNK(st.st_mode)) {
            char buffer[4096];
            const ssize_t n = ::readlink(QFile::encodeName(path).constData(), buffer, sizeof buffer);
            result[key] = QStringLiteral("link:") + QString::fromUtf8(buffer, n < 0 ? 0 : n);
        } else if (S_ISREG(st.st_mode)) {
            result[key] = QStringLiteral("file:") + QString::fromLatin1(readFile(path).value_or("?"));
        } else {
            result[key] = QStringLiteral("special");
        }
    }
    return result;
}

inline QStringList namesOf(const std::map<QString, QString>& tree) {
    QStringList names;
    for (const auto& [name, what] : tree)
        names << name;
    return names;
}

} // namespace vistrel::testing

// Readable QStrings in failure messages.
inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.left(60).toStdString() << '"';
}
inline std::ostream& operator<<(std::ostream& os, const QString& text) {
    return os << text.toStdString();
}
