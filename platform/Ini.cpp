/*
 * Reads and edits ini text by splitting it into classified lines, which lookup and editing share
 * so that both find the same section and key. iniLookup(), iniWithValue() and parseIniInteger()
 * work on text in memory; the IniFile methods wrap them with reading and writing the file. Nothing
 * is cached: each write reads the whole file, changes one line or adds what is missing, and
 * replaces the file. Lines that are not understood are kept as they are, apart from their line
 * ends.
 */
#include "platform/Ini.h"

#include <cstdint>
#include <cstdio>
#include <vector>

#include "platform/Files.h"
#include "platform/SysUtils.h"

namespace platform {
namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

std::string_view trim(std::string_view s)
{
    while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && isBlank(s.back())) s.remove_suffix(1);
    return s;
}

bool sameName(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        unsigned char x = a[i], y = b[i];
        // Only A to Z are folded, independent of the locale; other bytes, such as those of
        // Japanese names, must be equal.
        if (x >= 'A' && x <= 'Z') x += 32;
        if (y >= 'A' && y <= 'Z') y += 32;
        if (x != y) return false;
    }
    return true;
}

// One line of the file, classified.
struct Line {
    // This and the other views point into the text given to splitLines(), which must outlive the
    // lines.
    std::string_view raw;    // without the line end
    enum Kind { Other, Section, Key } kind = Other;
    std::string_view name;   // section or key name, trimmed
    std::string_view value;  // key value, trimmed
};

std::vector<Line> splitLines(std::string_view text)
{
    // A UTF-8 byte order mark would otherwise stand before the '[' of a header on the first line
    // and hide it.
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    std::vector<Line> lines;
    size_t pos = 0;
    // A line end at the very end of the text does not produce an extra empty line.
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        Line line;
        line.raw = text.substr(pos, end - pos);
        if (!line.raw.empty() && line.raw.back() == '\r') line.raw.remove_suffix(1);
        pos = end + 1;
        std::string_view t = trim(line.raw);
        if (!t.empty() && t.front() == '[') {
            size_t close = t.find(']');
            // Text after the ']' is ignored. Without a ']' the line stays Other and so does not
            // end the section it stands in.
            if (close != std::string_view::npos) {
                line.kind = Line::Section;
                line.name = trim(t.substr(1, close - 1));
            }
        } else if (!t.empty() && t.front() != ';') {
            size_t eq = t.find('=');
            // The first '=' splits the line, so "a=b=c" has the value "b=c". A line with nothing
            // before the '=' is no key.
            if (eq != std::string_view::npos && !trim(t.substr(0, eq)).empty()) {
                line.kind = Line::Key;
                line.name = trim(t.substr(0, eq));
                line.value = trim(t.substr(eq + 1));
            }
        }
        lines.push_back(line);
    }
    return lines;
}

std::string unquote(std::string_view v)
{
    // The size test keeps a lone quote character from being taken as its own partner. Just one
    // pair is removed.
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        v = v.substr(1, v.size() - 2);
    return std::string(v);
}

// Index of the first matching section header, or -1.
int findSection(const std::vector<Line>& lines, std::string_view section)
{
    for (size_t i = 0; i < lines.size(); ++i)
        if (lines[i].kind == Line::Section && sameName(lines[i].name, section)) return static_cast<int>(i);
    return -1;
}

std::string readText(const std::string& path)
{
    if (path.empty() || !fileExists(path)) return {};
    std::string text;
    Quietly([&] {
        std::vector<uint8_t> bytes = readFile(path);
        text.assign(bytes.begin(), bytes.end());
    });
    return text;
}

}  // namespace

// nullopt means the key is missing, while "key=" gives an empty string. Only the first matching
// section is searched, even if a later one of the same name has the key.
std::optional<std::string> iniLookup(std::string_view text, std::string_view section, std::string_view key)
{
    std::vector<Line> lines = splitLines(text);
    int s = findSection(lines, trim(section));
    if (s < 0) return std::nullopt;
    key = trim(key);
    for (size_t i = s + 1; i < lines.size() && lines[i].kind != Line::Section; ++i)
        if (lines[i].kind == Line::Key && sameName(lines[i].name, key)) return unquote(lines[i].value);
    return std::nullopt;
}

std::string iniWithValue(std::string_view text, std::string_view section, std::string_view key,
                         std::string_view value)
{
    // One CRLF anywhere makes the whole result use CRLF; otherwise, and for empty text, it is a
    // plain line feed.
    const std::string eol = text.find("\r\n") != std::string_view::npos ? "\r\n" : "\n";
    std::vector<Line> lines = splitLines(text);
    section = trim(section);
    key = trim(key);
    std::vector<std::string> out;
    out.reserve(lines.size() + 3);
    // Until something is inserted, out[i] and lines[i] are the same line; the code below depends
    // on these shared indexes.
    for (const Line& l : lines) out.emplace_back(l.raw);

    int s = findSection(lines, section);
    if (s < 0) {
        while (!out.empty() && trim(out.back()).empty()) out.pop_back();
        // A blank line sets the new section apart, unless the text was empty.
        if (!out.empty()) out.emplace_back();
        out.push_back("[" + std::string(section) + "]");
        out.push_back(std::string(key) + "=" + std::string(value));
    } else {
        // A new key goes below the last line with content, so blank lines before the next header
        // stay there. For "[A]", "x=1", "", "[B]" it is inserted at index 2. In an empty section
        // it lands right under the header.
        size_t lastContent = s;
        size_t i = s + 1;
        for (; i < lines.size() && lines[i].kind != Line::Section; ++i) {
            if (lines[i].kind == Line::Key && sameName(lines[i].name, key)) {
                // The file's own spelling of the key is kept, but blanks around the name and the
                // '=' are not.
                out[i] = std::string(lines[i].name) + "=" + std::string(value);
                break;
            }
            if (!trim(lines[i].raw).empty()) lastContent = i;
        }
        // True only when the loop ran out without finding the key; after a break, i stands on a
        // key line.
        if (i >= lines.size() || lines[i].kind == Line::Section)
            out.insert(out.begin() + lastContent + 1, std::string(key) + "=" + std::string(value));
    }
    std::string result;
    for (const std::string& l : out) result += l + eol;
    return result;
}

int parseIniInteger(std::string_view v, int def)
{
    v = trim(v);
    bool neg = false;
    if (!v.empty() && (v.front() == '+' || v.front() == '-')) {
        neg = v.front() == '-';
        v.remove_prefix(1);
    }
    int base = 10;
    // A bare "0x" is too short to count as hexadecimal and fails at the 'x' as a decimal, giving
    // def. A bare "$" leaves nothing and gives def as well.
    if (v.size() > 2 && v[0] == '0' && (v[1] == 'x' || v[1] == 'X')) {
        base = 16;
        v.remove_prefix(2);
    } else if (!v.empty() && v.front() == '$') {
        base = 16;
        v.remove_prefix(1);
    }
    if (v.empty()) return def;
    uint64_t n = 0;
    for (char c : v) {
        int d;
        if (c >= '0' && c <= '9') d = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f') d = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F') d = c - 'A' + 10;
        else return def;
        n = n * base + d;
        // Checked after each digit, so n is below 2^32 before the next step and the 64-bit
        // arithmetic cannot overflow, however long the text.
        if (n > 0xFFFFFFFFull) return def;
    }
    if (base == 10) {
        // The negative side reaches one further: -2147483648 is accepted, 2147483648 is not.
        if (neg ? n > 2147483648ull : n > 2147483647ull) return def;
        return neg ? static_cast<int>(-static_cast<int64_t>(n)) : static_cast<int>(n);
    }
    // Hexadecimal spells the 32-bit pattern: 0xFFFFFFFF is -1.
    int32_t bits = static_cast<int32_t>(static_cast<uint32_t>(n));
    // The sign applies to the value after the bits are read as signed: "-0x10" is -16 and
    // "-0xFFFFFFFF" is 1.
    return neg ? static_cast<int>(-static_cast<int64_t>(bits)) : bits;
}

std::string IniFile::readString(std::string_view section, std::string_view key, std::string_view def) const
{
    // The text read here lives until the end of this statement, which is enough because
    // iniLookup() returns a string of its own.
    std::optional<std::string> v = iniLookup(readText(path_), section, key);
    return v ? *v : std::string(def);
}

int IniFile::readInteger(std::string_view section, std::string_view key, int def) const
{
    std::optional<std::string> v = iniLookup(readText(path_), section, key);
    return v ? parseIniInteger(*v, def) : def;
}

bool IniFile::readBool(std::string_view section, std::string_view key, bool def) const
{
    // Words such as "true" or "yes" are not numbers and therefore give def; any number other than
    // 0 is true.
    return readInteger(section, key, def ? 1 : 0) != 0;
}

bool IniFile::hasValue(std::string_view section, std::string_view key) const
{
    return iniLookup(readText(path_), section, key).has_value();
}

bool IniFile::writeString(std::string_view section, std::string_view key, std::string_view value)
{
    // A line break would split the entry into two lines, and an '=' in the key would move the
    // point where it is split on reading. In the value an '=' does no harm.
    if (value.find_first_of("\r\n") != std::string_view::npos ||
        key.find_first_of("\r\n=") != std::string_view::npos) {
        std::fprintf(stderr, "The setting %s cannot be written: a line break or '=' is not allowed there.\n",
                     std::string(key).c_str());
        return false;
    }
    // Built from the file as it is now, so changes made elsewhere before this call are carried
    // over.
    std::string text = iniWithValue(readText(path_), section, key, value);
    try {
        writeFileAtomic(path_, text);
        return true;
    } catch (const Exception& e) {
        std::fprintf(stderr, "Could not write the setting %s in %s: %s\n", std::string(key).c_str(),
                     path_.c_str(), e.what());
        return false;
    }
}

}  // namespace platform
