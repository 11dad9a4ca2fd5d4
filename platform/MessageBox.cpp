/*
 * Brings text and caption to UTF-8 with plain line feeds, prints both to standard error, then
 * hands the same strings to SDL's dialog unless the dummy video driver is in use.
 */
#include "platform/MessageBox.h"

#include <SDL.h>

#include <cstdio>

#include "platform/Text.h"
#include "platform/Window.h"

namespace platform {
namespace {

bool validUtf8(const std::string& s)
{
    size_t i = 0;
    while (i < s.size()) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        // The lead byte gives how many bytes follow, with 4 marking an impossible lead: 0xE3 gives
        // 2, while a stray 0x80 or an overlong 0xC0 gives 4.
        size_t more = c < 0x80 ? 0 : (c >= 0xC2 && c <= 0xDF) ? 1 : (c >> 4) == 0xE ? 2 : (c >= 0xF0 && c <= 0xF4) ? 3 : 4;
        // A sequence cut off by the end fails before its bytes are read: i = 4, more = 2 and size
        // 6 would need byte 6.
        if (more == 4 || (more > 0 && i + more >= s.size())) return false;
        for (size_t k = 1; k <= more; ++k)
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
        i += more + 1;
    }
    return true;
}

std::string toUtf8(const std::string& s) { return validUtf8(s) ? s : cp932ToUtf8(s); }

}  // namespace

std::string messageText(const std::string& text)
{
    std::string in = toUtf8(text);
    std::string out;
    out.reserve(in.size());
    for (size_t i = 0; i < in.size(); ++i) {
        if (in[i] == '\r') {
            out += '\n';
            // Skips the second half of a pair, so "\r\n" gives one line break and "\r\r" two.
            if (i + 1 < in.size() && in[i + 1] == '\n') ++i;
        } else {
            out += in[i];
        }
    }
    return out;
}

void showMessageBox(const std::string& text, const std::string& caption, MessageKind kind)
{
    std::string body = messageText(text);
    std::string title = messageText(caption);
    std::fprintf(stderr, "%s: %s\n", title.c_str(), body.c_str());
    // Flushed first because the dialog below blocks.
    std::fflush(stderr);
    if (videoDriverName() == "dummy") return;
    Uint32 flags = kind == MessageKind::Error     ? SDL_MESSAGEBOX_ERROR
                   : kind == MessageKind::Warning ? SDL_MESSAGEBOX_WARNING
                                                  : SDL_MESSAGEBOX_INFORMATION;
    // Fails quietly where there is no display; the text is on standard error.
    SDL_ShowSimpleMessageBox(flags, title.c_str(), body.c_str(), nullptr);
}

}  // namespace platform
