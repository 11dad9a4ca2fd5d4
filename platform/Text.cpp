#include "platform/Text.h"

#include <iconv.h>

#include <cerrno>

namespace platform {
namespace {

std::string convert(std::string_view s, const char* to, const char* from)
{
    iconv_t cd = ::iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1)) return std::string(s);
    std::string out;
    out.reserve(s.size() * 2);
    char* in = const_cast<char*>(s.data());
    size_t inLeft = s.size();
    char buf[1024];
    while (inLeft > 0) {
        char* o = buf;
        size_t oLeft = sizeof buf;
        size_t r = ::iconv(cd, &in, &inLeft, &o, &oLeft);
        out.append(buf, o - buf);
        if (r == static_cast<size_t>(-1)) {
            if (errno == E2BIG) continue;
            // An invalid or incomplete sequence: replace one byte and go on.
            out += '?';
            ++in;
            --inLeft;
            ::iconv(cd, nullptr, nullptr, nullptr, nullptr);
        }
    }
    ::iconv_close(cd);
    return out;
}

}  // namespace

std::string cp932ToUtf8(std::string_view s) { return convert(s, "UTF-8", "CP932"); }
std::string utf8ToCp932(std::string_view s) { return convert(s, "CP932", "UTF-8"); }

}  // namespace platform
