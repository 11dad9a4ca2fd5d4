#pragma once
// Game text is CP932 bytes; these convert at the edges (window title,
// message boxes, file names, glyph lookup). Unconvertible bytes become '?'.
#include <string>
#include <string_view>
#include <vector>

namespace platform {
std::string cp932ToUtf8(std::string_view s);
std::string utf8ToCp932(std::string_view s);
// True for a CP932 lead byte (0x81..0x9F, 0xE0..0xFC), whatever the locale.
constexpr bool isCp932LeadByte(unsigned char b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }
// True for a byte that may follow a lead byte (0x40..0x7E, 0x80..0xFC).
constexpr bool isCp932TrailByte(unsigned char b) { return (b >= 0x40 && b <= 0x7E) || (b >= 0x80 && b <= 0xFC); }
// True when a double-byte character starts at s[i].
constexpr bool isCp932PairAt(std::string_view s, size_t i)
{
    return i + 1 < s.size() && isCp932LeadByte(static_cast<unsigned char>(s[i])) &&
           isCp932TrailByte(static_cast<unsigned char>(s[i + 1]));
}

// The parts of a path written in CP932 (a name from game data): only '/' and
// a '\' that is not the trail byte of a double-byte character separate them
// (many characters, such as the katakana "so" 0x83 0x5C, end in 0x5C).
// Empty parts (a leading, doubled or trailing separator) are kept.
std::vector<std::string> splitCp932Path(std::string_view path);
// The text with its ASCII letters in lower case and every double-byte
// character left as it is (a trail byte may look like a letter).
std::string lowerCp932(std::string_view s);
}  // namespace platform
