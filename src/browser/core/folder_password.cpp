#include "browser/core/folder_password.h"

#include "browser/core/scrambler.h"

#include <QFile>
#include <QFileInfo>
#include <array>
#include <cstring>

namespace vistrel {

namespace {

// The buffer is one larger than any file read into it (and then some), so the
// text always ends at a zero byte.
constexpr qsizetype PasswordBufferSize = 1025;

// A regular file (or a link to one). Folders do not count, and neither do
// pipes or devices, which could block the reader.
bool fileExists(const QString& path) {
    return QFileInfo(path).isFile();
}

// Reads the scrambled text: at most FolderPasswordMaxFileSize bytes, cut at the
// first zero byte. The cap holds even when the file grew after its size was taken.
QByteArray readScrambledText(QFile& file, qint64 size) {
    std::array<char, PasswordBufferSize> buffer{};
    const qint64 wanted = qMin(size, FolderPasswordMaxFileSize);
    qint64 done = 0;
    while (done < wanted) {
        const qint64 got = file.read(buffer.data() + done, wanted - done);
        if (got <= 0)
            break;
        done += got;
    }
    QByteArray text(buffer.data(), static_cast<qsizetype>(qstrnlen(buffer.data(), PasswordBufferSize)));
    // The stack copy held the scrambled password; do not leave it behind.
    std::memset(buffer.data(), 0, buffer.size());
    return text;
}

} // namespace

FolderPasswordFileError::FolderPasswordFileError(const QString& path)
    : std::runtime_error(QString(QLatin1StringView("Cannot open file ") + path).toStdString()), path_(path) {}

QString FolderPasswordFilePath(const QString& mediaPath) {
    const qsizetype slash = mediaPath.lastIndexOf(u'/');
    return mediaPath.left(slash + 1) + FolderPasswordFileName;
}

bool CheckFolderPassword(const QString& mediaPath, QString& lastPassword, quint16 key,
                         FolderPasswordPrompt& prompt) {
    if (!fileExists(mediaPath))
        return false;

    const QString passwordPath = FolderPasswordFilePath(mediaPath);
    if (!fileExists(passwordPath))
        return true;

    QByteArray stored;
    {
        QFile file(passwordPath);
        if (!file.open(QIODevice::ReadOnly))
            throw FolderPasswordFileError(passwordPath);
        const qint64 size = file.size();
        if (size < FolderPasswordMinFileSize || size > FolderPasswordMaxFileSize)
            return true;
        stored = ScrambleText(readScrambledText(file, size), key);
    }

    if (stored.isEmpty())
        return true;
    if (lastPassword.toUtf8() == stored)
        return true;

    QString typed;
    if (!prompt.askPassword(typed))
        return false;
    lastPassword = typed;
    if (typed.toUtf8() == stored)
        return true;
    prompt.showWrongPassword();
    return false;
}

NewFolderPasswordProblem CheckNewFolderPassword(const QString& password, quint16 key) {
    if (password.isEmpty())
        return NewFolderPasswordProblem::Empty;
    if (password.size() < FolderPasswordMinLength)
        return NewFolderPasswordProblem::TooShort;
    if (password.size() > FolderPasswordMaxLength)
        return NewFolderPasswordProblem::TooLong;
    for (const QChar ch : password) {
        if (ch.category() == QChar::Other_Control)
            return NewFolderPasswordProblem::ControlCharacter;
    }
    if (FolderPasswordFileBytes(password, key).contains('\0'))
        return NewFolderPasswordProblem::ScrambledZeroByte;
    return NewFolderPasswordProblem::None;
}

QByteArray FolderPasswordFileBytes(const QString& password, quint16 key) {
    return ScrambleForFile(password.toUtf8(), key);
}

} // namespace vistrel
