#pragma once

#include <QByteArray>
#include <QString>

class QFile;

namespace vistrel::formats {

// Opens a picture file for reading. A FIFO, socket or device named like a
// picture would hold open() or read() for ever (or never reach an end), so
// the file is opened without waiting and refused unless it is a regular file,
// links followed. Returns a descriptor the caller closes (close-on-exec,
// ordinary blocking reads). Throws DecodeError(Io): "Cannot open file <path>"
// when it cannot be opened, "Cannot open file <path>. It is not a regular
// file." when it is something else.
int OpenPictureFile(const QString& path);

// The same for readers that stream: opens `file` (named by its file name)
// over that descriptor. QFile forgets the name once open; messages take it
// from the caller.
void OpenPictureFile(QFile& file);

// The whole content of a picture file, mapped where it can be, read
// otherwise. One mapping with its pages read in when it is made costs far
// less (about 2.5 ms against 35 ms for 36 MB here) than touching a fresh
// mapping page by page. Throws as OpenPictureFile, and
// DecodeError(Io, StreamReadErrorMessage(format)) when reading fails.
class PictureFileBytes {
public:
    PictureFileBytes(const QString& path, const QString& format);
    ~PictureFileBytes();
    PictureFileBytes(const PictureFileBytes&) = delete;
    PictureFileBytes& operator=(const PictureFileBytes&) = delete;

    const uchar* data() const { return m_data; }
    qint64 size() const { return m_size; }

private:
    const uchar* m_data = nullptr;
    qint64 m_size = 0;
    bool m_mapped = false;
    QByteArray m_read; // the content when it is not mapped
};

} // namespace vistrel::formats
