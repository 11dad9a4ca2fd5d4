/*
 * Builds SDL events by hand and puts them in SDL's queue, where they wait until pumpEvents or the
 * program's own loop processes them. A test can therefore queue several inputs and have them
 * handled in that order.
 */
#include "tests/support/KeyPress.h"

#include <SDL.h>

#include "platform/Events.h"
#include "platform/Keys.h"

namespace testsupport {
namespace {

void pushKey(Uint32 type, int vk, bool alt)
{
    platform::initEvents();
    // Zeroed, so fields not set below, such as the window id and the mouse position, are 0.
    SDL_Event e{};
    e.type = type;
    e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.key.repeat = 0;
    SDL_Scancode sc = static_cast<SDL_Scancode>(platform::scancodeFromVk(vk));
    e.key.keysym.scancode = sc;
    // The key symbol follows SDL's current key map, while the scancode comes from the virtual key
    // alone.
    e.key.keysym.sym = SDL_GetKeyFromScancode(sc);
    // NumLock on, as on most desktops: the keypad gives its digits.
    e.key.keysym.mod = Uint16(KMOD_NUM | (alt ? KMOD_LALT : KMOD_NONE));
    SDL_PushEvent(&e);
}

}  // namespace

void pushKeyDown(int vk, bool alt) { pushKey(SDL_KEYDOWN, vk, alt); }
void pushKeyUp(int vk) { pushKey(SDL_KEYUP, vk, false); }

void pushMouseButton(int button, bool down)
{
    platform::initEvents();
    SDL_Event e{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.button = static_cast<Uint8>(button);
    e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.button.clicks = 1;
    SDL_PushEvent(&e);
}

void pushFocus(bool gained)
{
    platform::initEvents();
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = gained ? SDL_WINDOWEVENT_FOCUS_GAINED : SDL_WINDOWEVENT_FOCUS_LOST;
    SDL_PushEvent(&e);
}

void pushCloseRequest()
{
    platform::initEvents();
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = SDL_WINDOWEVENT_CLOSE;
    SDL_PushEvent(&e);
}

void pumpEvents() { platform::processEvents(); }

// Press and release are pumped separately, so even with frames at 0 the key goes down and up
// again.
void holdKey(int vk, int frames, const std::function<void()>& frame)
{
    pushKeyDown(vk);
    pumpEvents();
    for (int i = 0; i < frames; ++i) frame();
    pushKeyUp(vk);
    pumpEvents();
}

}  // namespace testsupport
