/*
 * Converts text between CP932 and UTF-8 through iconv, and splits or lower-cases CP932 strings
 * without cutting a double-byte character. Both directions share one conversion loop and differ
 * only in the encoding names and in how many bytes an unconvertible sequence costs. The path and
 * lower-case helpers walk the bytes and test for a pair before they look at a single byte.
 */
#include "platform/Text.h"

#include <iconv.h>

#include <cerrno>
#include <cstdio>

namespace platform {
namespace {

// Bytes to drop after an unconvertible sequence starting at `p`: one for
// CP932 (a bad trail byte may be a character of its own), a whole sequence
// for UTF-8 so one character gives one '?'.
size_t skipCp932(const unsigned char*, size_t) { return 1; }

size_t skipUtf8(const unsigned char* p, size_t left)
{
    // Counts the first byte and up to three continuation bytes (10xxxxxx) after it, without
    // passing `left`.
    size_t n = 1;
    while (n < left && n < 4 && (p[n] & 0xC0) == 0x80) ++n;
    return n;
}

std::string convert(std::string_view s, const char* to, const char* from,
                    size_t (*skip)(const unsigned char*, size_t))
{
    if (s.empty()) return {};
    iconv_t cd = ::iconv_open(to, from);
    // iconv_open reports failure as (iconv_t)-1. `told` is one flag for both directions, so a
    // single message is printed per run, and the caller gets its bytes back unconverted.
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        static bool told = false;
        if (!told) {
            std::fprintf(stderr, "Text conversion from %s to %s is not available; text is passed unchanged.\n",
                         from, to);
            told = true;
        }
        return std::string(s);
    }
    std::string out;
    out.reserve(s.size() * 2);
    char* in = const_cast<char*>(s.data());
    size_t inLeft = s.size();
    char buf[1024];
    // iconv moves `in` and `inLeft` itself. E2BIG therefore only means that the 1024-byte buffer
    // is full, and the next round goes on from there.
    while (inLeft > 0) {
        char* o = buf;
        size_t oLeft = sizeof buf;
        size_t r = ::iconv(cd, &in, &inLeft, &o, &oLeft);
        out.append(buf, o - buf);
        if (r == static_cast<size_t>(-1)) {
            if (errno == E2BIG) continue;
            // An invalid or incomplete sequence: replace it and go on.
            out += '?';
            // At least one byte is dropped, so the loop comes to an end even on pure garbage.
            size_t n = skip(reinterpret_cast<const unsigned char*>(in), inLeft);
            in += n;
            inLeft -= n;
            ::iconv(cd, nullptr, nullptr, nullptr, nullptr);
        }
    }
    char* o = buf;
    size_t oLeft = sizeof buf;
    ::iconv(cd, nullptr, nullptr, &o, &oLeft);
    out.append(buf, o - buf);
    ::iconv_close(cd);
    return out;
}

}  // namespace

std::vector<std::string> splitCp932Path(std::string_view path)
{
    // Starting with one empty part makes "" give one part and "a/b" two.
    std::vector<std::string> parts(1);
    for (size_t i = 0; i < path.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(path[i]);
        if (isCp932PairAt(path, i)) {
            parts.back() += path.substr(i, 2);
            ++i;
        } else if (c == '/' || c == '\\') {
            parts.emplace_back();
        } else {
            parts.back() += static_cast<char>(c);
        }
    }
    return parts;
}

std::string lowerCp932(std::string_view s)
{
    std::string out(s);
    for (size_t i = 0; i < out.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(out[i]);
        // Steps over both bytes: in 0x83 0x41 the trail byte equals 'A' and would otherwise turn
        // into another character.
        if (isCp932PairAt(out, i)) ++i;
        else if (c >= 'A' && c <= 'Z') out[i] = static_cast<char>(c + 32);
    }
    return out;
}

std::string cp932ToUtf8(std::string_view s) { return convert(s, "UTF-8", "CP932", skipCp932); }
std::string utf8ToCp932(std::string_view s) { return convert(s, "CP932", "UTF-8", skipUtf8); }

}  // namespace platform
