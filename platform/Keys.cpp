#include "platform/Keys.h"

#include <SDL.h>

#include <array>
#include <utility>

namespace platform {
namespace {

std::array<bool, 256> down{};

SDL_Joystick* joystick = nullptr;
std::optional<JoystickPos> virtualJoystick;

struct KeyPair {
    SDL_Scancode scancode;
    int vk;
};

// Scancodes (the key's place on the keyboard, so the layout does not move
// the game's keys) and the virtual keys they stand for.
constexpr KeyPair keyPairs[] = {
    {SDL_SCANCODE_BACKSPACE, VK_BACK},
    {SDL_SCANCODE_TAB, VK_TAB},
    {SDL_SCANCODE_RETURN, VK_RETURN},
    {SDL_SCANCODE_KP_ENTER, VK_RETURN},
    {SDL_SCANCODE_LSHIFT, VK_LSHIFT},
    {SDL_SCANCODE_RSHIFT, VK_RSHIFT},
    {SDL_SCANCODE_LCTRL, VK_LCONTROL},
    {SDL_SCANCODE_RCTRL, VK_RCONTROL},
    {SDL_SCANCODE_LALT, VK_LMENU},
    {SDL_SCANCODE_RALT, VK_RMENU},
    {SDL_SCANCODE_PAUSE, VK_PAUSE},
    {SDL_SCANCODE_CAPSLOCK, VK_CAPITAL},
    {SDL_SCANCODE_ESCAPE, VK_ESCAPE},
    {SDL_SCANCODE_SPACE, VK_SPACE},
    {SDL_SCANCODE_PAGEUP, VK_PRIOR},
    {SDL_SCANCODE_PAGEDOWN, VK_NEXT},
    {SDL_SCANCODE_END, VK_END},
    {SDL_SCANCODE_HOME, VK_HOME},
    {SDL_SCANCODE_LEFT, VK_LEFT},
    {SDL_SCANCODE_UP, VK_UP},
    {SDL_SCANCODE_RIGHT, VK_RIGHT},
    {SDL_SCANCODE_DOWN, VK_DOWN},
    {SDL_SCANCODE_INSERT, VK_INSERT},
    {SDL_SCANCODE_DELETE, VK_DELETE},
    {SDL_SCANCODE_0, '0'},
    {SDL_SCANCODE_1, '1'},
    {SDL_SCANCODE_2, '2'},
    {SDL_SCANCODE_3, '3'},
    {SDL_SCANCODE_4, '4'},
    {SDL_SCANCODE_5, '5'},
    {SDL_SCANCODE_6, '6'},
    {SDL_SCANCODE_7, '7'},
    {SDL_SCANCODE_8, '8'},
    {SDL_SCANCODE_9, '9'},
    {SDL_SCANCODE_KP_0, VK_NUMPAD0 + 0},
    {SDL_SCANCODE_KP_1, VK_NUMPAD0 + 1},
    {SDL_SCANCODE_KP_2, VK_NUMPAD0 + 2},
    {SDL_SCANCODE_KP_3, VK_NUMPAD0 + 3},
    {SDL_SCANCODE_KP_4, VK_NUMPAD0 + 4},
    {SDL_SCANCODE_KP_5, VK_NUMPAD0 + 5},
    {SDL_SCANCODE_KP_6, VK_NUMPAD0 + 6},
    {SDL_SCANCODE_KP_7, VK_NUMPAD0 + 7},
    {SDL_SCANCODE_KP_8, VK_NUMPAD0 + 8},
    {SDL_SCANCODE_KP_9, VK_NUMPAD0 + 9},
    {SDL_SCANCODE_KP_MULTIPLY, VK_MULTIPLY},
    {SDL_SCANCODE_KP_PLUS, VK_ADD},
    {SDL_SCANCODE_KP_MINUS, VK_SUBTRACT},
    {SDL_SCANCODE_KP_PERIOD, VK_DECIMAL},
    {SDL_SCANCODE_KP_DIVIDE, VK_DIVIDE},
    {SDL_SCANCODE_F1, VK_F1},
    {SDL_SCANCODE_F2, VK_F2},
    {SDL_SCANCODE_F3, VK_F3},
    {SDL_SCANCODE_F4, VK_F4},
    {SDL_SCANCODE_F5, VK_F5},
    {SDL_SCANCODE_F6, VK_F6},
    {SDL_SCANCODE_F7, VK_F7},
    {SDL_SCANCODE_F8, VK_F8},
    {SDL_SCANCODE_F9, VK_F9},
    {SDL_SCANCODE_F10, VK_F10},
    {SDL_SCANCODE_F11, VK_F11},
    {SDL_SCANCODE_F12, VK_F12},
    {SDL_SCANCODE_NUMLOCKCLEAR, VK_NUMLOCK},
    {SDL_SCANCODE_SCROLLLOCK, VK_SCROLL},
};

int vkFromKeycode(SDL_Keycode sym)
{
    if (sym >= SDLK_a && sym <= SDLK_z) return 'A' + (sym - SDLK_a);
    if (sym >= SDLK_0 && sym <= SDLK_9) return '0' + (sym - SDLK_0);
    return 0;
}

void closeJoystick()
{
    if (joystick) SDL_JoystickClose(joystick);
    joystick = nullptr;
}

void openJoystick()
{
    if (joystick || SDL_WasInit(SDL_INIT_JOYSTICK) == 0) return;
    if (SDL_NumJoysticks() > 0) joystick = SDL_JoystickOpen(0);
}

uint32_t axisValue(SDL_Joystick* j, int axis)
{
    return static_cast<uint32_t>(int(SDL_JoystickGetAxis(j, axis)) + 32768);
}

}  // namespace

int vkFromScancode(int scancode)
{
    if (scancode >= SDL_SCANCODE_A && scancode <= SDL_SCANCODE_Z) return 'A' + (scancode - SDL_SCANCODE_A);
    for (const KeyPair& p : keyPairs)
        if (p.scancode == scancode) return p.vk;
    return 0;
}

int scancodeFromVk(int vk)
{
    if (vk >= 'A' && vk <= 'Z') return SDL_SCANCODE_A + (vk - 'A');
    if (vk == VK_SHIFT) vk = VK_LSHIFT;
    if (vk == VK_CONTROL) vk = VK_LCONTROL;
    if (vk == VK_MENU) vk = VK_LMENU;
    for (const KeyPair& p : keyPairs)
        if (p.vk == vk) return p.scancode;
    return SDL_SCANCODE_UNKNOWN;
}

bool keyDown(int vk)
{
    switch (vk) {
    case VK_SHIFT: return down[VK_LSHIFT] || down[VK_RSHIFT];
    case VK_CONTROL: return down[VK_LCONTROL] || down[VK_RCONTROL];
    case VK_MENU: return down[VK_LMENU] || down[VK_RMENU];
    default: return vk > 0 && vk < 256 && down[vk];
    }
}

void releaseAllKeys() { down.fill(false); }

int vkOfKeyEvent(const SDL_Event& e)
{
    int vk = vkFromScancode(e.key.keysym.scancode);
    return vk != 0 ? vk : vkFromKeycode(e.key.keysym.sym);
}

bool keysHandleEvent(const SDL_Event& e)
{
    switch (e.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
        int vk = vkOfKeyEvent(e);
        if (vk == 0) return false;
        bool now = e.type == SDL_KEYDOWN;
        bool changed = down[vk] != now;
        down[vk] = now;
        return changed;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        int vk = e.button.button == SDL_BUTTON_LEFT    ? VK_LBUTTON
                 : e.button.button == SDL_BUTTON_RIGHT ? VK_RBUTTON
                 : e.button.button == SDL_BUTTON_MIDDLE ? VK_MBUTTON
                                                        : 0;
        if (vk == 0) return false;
        down[vk] = e.type == SDL_MOUSEBUTTONDOWN;
        return true;
    }
    case SDL_JOYDEVICEADDED:
        openJoystick();
        return true;
    case SDL_JOYDEVICEREMOVED:
        if (joystick && SDL_JoystickInstanceID(joystick) == e.jdevice.which) closeJoystick();
        return true;
    case SDL_JOYAXISMOTION:
    case SDL_JOYBUTTONDOWN:
    case SDL_JOYBUTTONUP:
    case SDL_JOYHATMOTION:
        return true;
    default:
        return false;
    }
}

int joystickCount()
{
    if (virtualJoystick) return 1;
    openJoystick();
    return joystick ? 1 : 0;
}

bool joystickCaps(uint32_t id, JoystickCaps& caps)
{
    if (id != 0 || joystickCount() == 0) return false;
    caps = JoystickCaps{};
    return true;
}

bool joystickPosition(uint32_t id, JoystickPos& pos)
{
    if (id != 0) return false;
    if (virtualJoystick) {
        pos = *virtualJoystick;
        return true;
    }
    openJoystick();
    if (!joystick || !SDL_JoystickGetAttached(joystick)) return false;
    pos = JoystickPos{};
    if (SDL_JoystickNumAxes(joystick) >= 2) {
        pos.x = axisValue(joystick, 0);
        pos.y = axisValue(joystick, 1);
    }
    int buttons = SDL_JoystickNumButtons(joystick);
    for (int b = 0; b < buttons && b < 32; ++b)
        if (SDL_JoystickGetButton(joystick, b)) pos.buttons |= 1u << b;
    return true;
}

void setVirtualJoystick(std::optional<JoystickPos> pos) { virtualJoystick = pos; }

}  // namespace platform
