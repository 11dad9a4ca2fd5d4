#pragma once
// Game text is CP932 bytes; these convert at the edges (window title,
// message boxes, file names, glyph lookup). Unconvertible bytes become '?'.
#include <string>
#include <string_view>

namespace platform {
std::string cp932ToUtf8(std::string_view s);
std::string utf8ToCp932(std::string_view s);
// True for a CP932 lead byte (0x81..0x9F, 0xE0..0xFC), whatever the locale.
constexpr bool isCp932LeadByte(unsigned char b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }
}  // namespace platform
