#pragma once

#include <QByteArray>
#include <QtGlobal>

namespace vistrel {

// The running-key scrambler of folder password files. A 16-bit state s starts
// at the key; each byte is XORed with the high byte of s, and s then advances
//     s := ((s + c) * ScramblerMultiplier + ScramblerAddend) mod 65536
// with c the byte as it stands in the file. Any fixed values would do; these
// must never change, or every password file already written stops matching.
inline constexpr quint16 DefaultFolderPasswordKey = 0x7A3D; // 31293
inline constexpr quint16 ScramblerMultiplier = 0x9EF5;      // 40693
inline constexpr quint16 ScramblerAddend = 0x3039;          // 12345

// File bytes to password bytes: the state advances with each input byte.
QByteArray ScrambleText(const QByteArray& text, quint16 key);

// Password bytes to file bytes, the inverse of ScrambleText: the state
// advances with each output byte, so ScrambleText(ScrambleForFile(p, k), k) == p.
QByteArray ScrambleForFile(const QByteArray& password, quint16 key);

} // namespace vistrel
