#pragma once
// Message boxes. The text always goes to standard error as well, so a
// message is never lost where no dialog can be shown (no display, the dummy
// video driver of the tests).
#include <string>

namespace platform {

enum class MessageKind { Information, Warning, Error };

// Text and caption may be UTF-8 or CP932 (text that is not valid UTF-8 is
// taken as CP932). A carriage return in the text starts a new line.
// Blocks until the box is closed.
void showMessageBox(const std::string& text, const std::string& caption, MessageKind kind = MessageKind::Error);

// The same text as UTF-8, with every "\r\n" or "\r" made "\n".
std::string messageText(const std::string& text);

}  // namespace platform
