#pragma once

// The engine's file-level pieces: copying one file's bytes in chunks, and
// making a symbolic link under a temporary name.

#include <QByteArray>
#include <QString>

#include <atomic>
#include <functional>
#include <vector>

#include <sys/stat.h>

namespace vistrel::transfer {

// Called after each chunk with the bytes it moved; false stops the copy.
using ChunkDone = std::function<bool(qint64 bytes)>;

// Copies `in` to `out` from their current offsets to the end of `in`, in
// chunks: copy_file_range where the file systems allow, else reads and
// writes through `buffer`. 0, ECANCELED when chunkDone said stop, or the
// errno.
int CopyFileData(int in, int out, std::vector<char>& buffer, const ChunkDone& chunkDone);

// The contents of the symbolic link at `path`; errno in *error on failure.
QByteArray ReadLink(const QByteArray& path, qsizetype sizeHint, int* error);

// Makes a symbolic link to `contents` under an unused hidden name in
// `folder`; the name, or empty with the errno in *error.
QByteArray MakeTempLink(const QByteArray& contents, const QByteArray& folder, int* error);

// The temporary name pattern for mkostemp in `folder`.
QByteArray TempFilePattern(const QByteArray& folder);

// fsync of the file or folder at `path`: 0 or the errno.
int FsyncPath(const QByteArray& path, bool folder);

} // namespace vistrel::transfer
