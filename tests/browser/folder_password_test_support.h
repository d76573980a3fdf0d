#pragma once

#include "browser/core/folder_password.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>
#include <deque>
#include <optional>

namespace vistrel::testing_support {

// A prompt that answers from a script: each entry is the text typed, or
// nothing for Cancel. Records what was asked.
class ScriptedPrompt : public FolderPasswordPrompt {
public:
    std::deque<std::optional<QString>> answers;
    int asked = 0;
    int wrongShown = 0;

    bool askPassword(QString& typed) override {
        ++asked;
        if (answers.empty())
            return false;
        const std::optional<QString> answer = answers.front();
        answers.pop_front();
        if (!answer)
            return false;
        typed = *answer;
        return true;
    }
    void showWrongPassword() override { ++wrongShown; }
};

inline bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace vistrel::testing_support
