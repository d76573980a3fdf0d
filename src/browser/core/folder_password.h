#pragma once

#include <QByteArray>
#include <QString>
#include <stdexcept>

namespace vistrel {

// A folder holding this file asks for a password before its files are shown.
inline constexpr QLatin1StringView FolderPasswordFileName{"_info_.tv"};

// Password files of 0 to 2 bytes or above 1000 bytes leave the folder open.
inline constexpr qint64 FolderPasswordMinFileSize = 3;
inline constexpr qint64 FolderPasswordMaxFileSize = 1000;
// The password dialog takes at most this many characters.
inline constexpr int FolderPasswordMaxLength = 100;

// What CheckFolderPassword asks of the user. The UI answers with the password
// dialog; tests answer with a script.
class FolderPasswordPrompt {
public:
    virtual ~FolderPasswordPrompt() = default;
    // false when the user cancels; typed holds the text when confirmed.
    virtual bool askPassword(QString& typed) = 0;
    virtual void showWrongPassword() = 0;
};

// An existing password file that cannot be opened. The message names the file,
// never the password; the application's error handler shows it.
class FolderPasswordFileError : public std::runtime_error {
public:
    explicit FolderPasswordFileError(const QString& path);
    QString path() const { return path_; }

private:
    QString path_;
};

// The password file that guards mediaPath: its folder part (up to and
// including the last "/") followed by "_info_.tv".
QString FolderPasswordFilePath(const QString& mediaPath);

// Passwords are stored as the UTF-8 bytes of the typed text, scrambled. Typed
// text and stored password are compared as UTF-8 bytes, exactly and with case;
// a stored password that is not valid UTF-8 therefore never matches.
//
// True when the file at mediaPath may be shown. A missing media file gives
// false before anything else; an unprotected folder gives true; a protected
// one gives true when the stored password equals lastPassword or the user
// types it now. A confirmed prompt stores the typed text in lastPassword, right
// or wrong; a cancelled one leaves it. Throws FolderPasswordFileError when the
// password file exists but cannot be opened.
bool CheckFolderPassword(const QString& mediaPath, QString& lastPassword, quint16 key,
                         FolderPasswordPrompt& prompt);

// Why a new password cannot be written to a password file.
enum class NewFolderPasswordProblem {
    None,
    Empty,
    TooShort,          // under 3 characters: the file would be too small to count
    TooLong,           // over 100 characters: the dialog could never take it
    ControlCharacter,  // cannot be typed into the dialog
    ScrambledZeroByte, // a zero byte in the file would cut the password there
};

inline constexpr int FolderPasswordMinLength = 3;

// Checks a password for writing with the given key.
NewFolderPasswordProblem CheckNewFolderPassword(const QString& password, quint16 key);

// The bytes of a password file for password (which should pass
// CheckNewFolderPassword).
QByteArray FolderPasswordFileBytes(const QString& password, quint16 key);

} // namespace vistrel
