#pragma once

#include <optional>
#include <string>

namespace vistrel::protect {

// True when standard input is a terminal.
bool StdinIsTerminal();

// Shows the prompt on standard error and reads one line from the terminal
// with echo turned off; echo comes back on every path, Ctrl+C included.
// Nothing when input ends before a line.
std::optional<std::string> ReadHiddenLine(const char* prompt);

// One line from standard input without its line end; nothing at end of input.
std::optional<std::string> ReadLine();

// Overwrites the text before it is released.
void Wipe(std::string& text);

} // namespace vistrel::protect
