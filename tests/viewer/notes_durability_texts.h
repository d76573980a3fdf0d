#pragma once

// Shared by the notes durability tests and the helper they kill.

#include <QString>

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

} // namespace vistrel::test
