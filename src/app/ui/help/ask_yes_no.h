#pragma once

#include <QString>

namespace vistrel {

// The kinds of message box a question can carry; each has its own icon.
enum class MessageKind { Warning, Error, Information, Confirmation };

// How AskYesNo was answered, as the platform's message box codes.
inline constexpr int MessageResultYes = 6;
inline constexpr int MessageResultNo = 7;
inline constexpr int MessageResultCancel = 2; // closed with the frame's close box

// A modal box with the text, the kind's icon, the caption "Torvenna Vistrel"
// and the buttons Yes (default, Enter) and No (Escape). Callers act only on
// MessageResultYes.
int AskYesNo(MessageKind kind, const QString& text);

} // namespace vistrel
