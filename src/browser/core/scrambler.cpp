/*
 * Converts folder passwords between their plain bytes and the bytes kept in a file. Both
 * directions start from the same key and must feed the file's byte, not the password's, into the
 * state, or they drift apart after the first byte.
 */
#include "browser/core/scrambler.h"

namespace vistrel {

namespace {

quint16 advance(quint16 state, quint8 fileByte) {
    // 32-bit arithmetic, then the low 16 bits: the product needs no more.
    return static_cast<quint16>((quint32(state) + fileByte) * ScramblerMultiplier + ScramblerAddend);
}

quint8 highByte(quint16 state) {
    return static_cast<quint8>(state >> 8);
}

} // namespace

QByteArray ScrambleText(const QByteArray& text, quint16 key) {
    QByteArray out(text.size(), Qt::Uninitialized);
    quint16 state = key;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const auto in = static_cast<quint8>(text[i]);
        out[i] = static_cast<char>(in ^ highByte(state));
        state = advance(state, in);
    }
    return out;
}

QByteArray ScrambleForFile(const QByteArray& password, quint16 key) {
    QByteArray out(password.size(), Qt::Uninitialized);
    quint16 state = key;
    for (qsizetype i = 0; i < password.size(); ++i) {
        // With key 0x7A3D, "A" (0x41) becomes 0x41 ^ 0x7A = 0x3B; feeding 0x3B in makes the state
        // 0x7511.
        const auto c = static_cast<quint8>(static_cast<quint8>(password[i]) ^ highByte(state));
        out[i] = static_cast<char>(c);
        state = advance(state, c);
    }
    return out;
}

} // namespace vistrel
