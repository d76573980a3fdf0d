/*
 * Stands in for the user when tests run file commands, and reads and writes the files they act on.
 * Tests fill the answer fields first, run a command, then check the recorded questions, clashes
 * and reports.
 */
#pragma once

#include "browser/core/file_command_prompts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QStringList>
#include <gtest/gtest.h>

namespace vistrel::testing {

// Answers the file commands' questions from a script and keeps what was asked.
class ScriptedPrompts final : public FileCommandPrompts {
public:
    QList<bool> confirmations; // empty: Yes
    QStringList questions;
    QString folderToChoose;
    QStringList filesToChoose;
    QString chooseFilesTitle;
    QStringList reports;
    QList<ClashAnswer> clashAnswers; // empty: Skip
    QStringList clashes;

    bool confirm(const QString& question) override {
        questions << question;
        // Each answer is used once, in order: with {false}, the first question gets No and later
        // ones Yes.
        return confirmations.isEmpty() ? true : confirmations.takeFirst();
    }
    QString chooseFolder(const QString&, const QString&) override { return folderToChoose; }
    QStringList chooseFiles(const QString& title, const QStringList&, const QString&) override {
        chooseFilesTitle = title;
        return filesToChoose;
    }
    void report(const QString& message) override { reports << message; }
    ClashAnswer askReplace(const QString& existingTarget) override {
        clashes << existingTarget;
        return clashAnswers.isEmpty() ? ClashAnswer::Skip : clashAnswers.takeFirst();
    }
};

inline void Write(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    // ASSERT_TRUE returns from this function only, so the calling test runs on after a failed
    // open.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

inline QByteArray Read(const QString& path) {
    QFile f(path);
    // The marker tells a file that can't be opened from an empty one.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<none>");
}

} // namespace vistrel::testing
