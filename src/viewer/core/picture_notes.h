#pragma once

#include <QString>

#include <stdexcept>
#include <sys/types.h>

namespace vistrel {

// A picture's note lives beside it in a text file: the picture's path with
// its extension replaced by ".nfo" (appended when the name has none), so
// cat.jpg and cat.png share cat.nfo.
QString NotesFilePath(const QString& picturePath);

// The note as the memo shows it: lines joined by "\n". Files end their lines
// with CR, LF or CR LF; the text is UTF-8, or Windows-1252 where the bytes are
// not valid UTF-8 (notes written by older programs). A final line end does not
// make an extra empty line.
QString NotesTextFromBytes(const QByteArray& bytes);

// The bytes written for a memo text: every line, the last included, ends with
// CR LF; UTF-8.
QByteArray NotesFileBytes(const QString& memoText);

// Reads a notes file; empty when there is none or it cannot be read.
QString ReadNotesFile(const QString& notesPath);

class NotesFileError : public std::runtime_error {
public:
    explicit NotesFileError(const QString& message);
    QString message() const { return m_message; }

private:
    QString m_message;
};

// The calls of a save where a full or failing disk shows, once its new file
// is open; tests pass their own to make them fail. These are the system's.
class NotesFileCalls {
public:
    virtual ~NotesFileCalls() = default;
    virtual ssize_t write(int fd, const void* data, size_t size);
    virtual int fsync(int fd);
    virtual int close(int fd);
    virtual int rename(const char* from, const char* to);
};

NotesFileCalls& SystemNotesFileCalls();

// Replaces the notes file with the memo text: written to a new file in the
// same folder, flushed to disk, renamed over the old one and the folder
// flushed, so a crash or a full disk leaves the old note or the new one,
// never a torn or empty file. An existing file keeps its permissions. Throws
// NotesFileError ("Cannot create file "<path>". <reason>") and leaves the old
// file untouched on failure. The new file of a save that was killed stays
// until the next save of the same note removes it.
void WriteNotesFile(const QString& notesPath, const QString& memoText,
                    NotesFileCalls& calls = SystemNotesFileCalls());

} // namespace vistrel
