#pragma once

// Shared by the notes durability tests and the helper they kill.

#include <QString>

#include <cerrno>
#include <cstddef>
#include <unistd.h>

namespace vistrel::test {

// Two long notes that differ from their first byte on and in length, so that
// a torn or mixed file matches neither.
inline QString DurabilityText(int which) {
    return which ? QStringLiteral("new note: the quick brown fox jumps over the lazy dog\n").repeated(2200)
                 : QStringLiteral("old note, a little shorter: pack my box with five dozen jugs\n")
                       .repeated(1500);
}

inline QString DurabilityNotePath(const QString& folder, int note) {
    return folder + QStringLiteral("/picture%1.nfo").arg(note);
}

// Reads or writes all of `size` bytes over the pipe between the test and its
// helper, across interrupted calls.
inline bool TransferAll(bool reading, int fd, void* data, size_t size) {
    auto* p = static_cast<char*>(data);
    while (size > 0) {
        const ssize_t n = reading ? ::read(fd, p, size) : ::write(fd, p, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        p += n;
        size -= size_t(n);
    }
    return true;
}

} // namespace vistrel::test
