#include "platform/Keys.h"

#include <SDL.h>

#include <array>
#include <utility>

namespace platform {
namespace {

// Mouse buttons down, by virtual key.
std::array<bool, 256> buttonDown{};
// The virtual key each held key set when it went down (0: up), by
// scancode, and how many held keys give each virtual key (Enter and the
// keypad's Enter both give VK_RETURN). A key is let go under the virtual
// key it was pressed as, whatever NumLock or the layout did meanwhile.
std::array<uint8_t, SDL_NUM_SCANCODES> heldAs{};
std::array<uint8_t, 256> holders{};

SDL_Joystick* joystick = nullptr;
std::optional<JoystickPos> virtualJoystick;

struct KeyPair {
    SDL_Scancode scancode;
    int vk;
};

// Scancodes (the key's place on the keyboard, so the layout does not move
// the game's keys) and the virtual keys they stand for. Letters go by their
// label and the keypad by NumLock (vkOfKey).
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
    {SDL_SCANCODE_KP_MULTIPLY, VK_MULTIPLY},
    {SDL_SCANCODE_KP_PLUS, VK_ADD},
    {SDL_SCANCODE_KP_MINUS, VK_SUBTRACT},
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

// The keypad's digit keys and its decimal key: the digit with NumLock on,
// the key printed below it with NumLock off.
struct KeypadKey {
    SDL_Scancode scancode;
    int numLockOn, numLockOff;
};
constexpr KeypadKey keypadKeys[] = {
    {SDL_SCANCODE_KP_0, VK_NUMPAD0 + 0, VK_INSERT}, {SDL_SCANCODE_KP_1, VK_NUMPAD0 + 1, VK_END},
    {SDL_SCANCODE_KP_2, VK_NUMPAD0 + 2, VK_DOWN},   {SDL_SCANCODE_KP_3, VK_NUMPAD0 + 3, VK_NEXT},
    {SDL_SCANCODE_KP_4, VK_NUMPAD0 + 4, VK_LEFT},   {SDL_SCANCODE_KP_5, VK_NUMPAD0 + 5, VK_CLEAR},
    {SDL_SCANCODE_KP_6, VK_NUMPAD0 + 6, VK_RIGHT},  {SDL_SCANCODE_KP_7, VK_NUMPAD0 + 7, VK_HOME},
    {SDL_SCANCODE_KP_8, VK_NUMPAD0 + 8, VK_UP},     {SDL_SCANCODE_KP_9, VK_NUMPAD0 + 9, VK_PRIOR},
    {SDL_SCANCODE_KP_PERIOD, VK_DECIMAL, VK_DELETE},
};

bool isLetterPlace(int scancode) { return scancode >= SDL_SCANCODE_A && scancode <= SDL_SCANCODE_Z; }

size_t scancodeSlot(const SDL_Event& e)
{
    int sc = e.key.keysym.scancode;
    return sc > 0 && sc < SDL_NUM_SCANCODES ? size_t(sc) : 0;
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

int vkOfKey(int scancode, int keycode, bool numLock)
{
    // Letters by the label the user's layout gives the key (the key
    // labelled Z decides on every layout, wherever it sits).
    if (keycode >= SDLK_a && keycode <= SDLK_z) return 'A' + (keycode - SDLK_a);
    if (isLetterPlace(scancode)) {
        // A layout whose letters are of another script (its keys name no
        // Latin letter): the key's place decides. A key that the layout
        // labels with a sign instead (the comma of a French keyboard where
        // others have M) is no letter.
        bool otherScript = keycode >= 0x80 && (keycode & SDLK_SCANCODE_MASK) == 0;
        return keycode == SDLK_UNKNOWN || otherScript ? 'A' + (scancode - SDL_SCANCODE_A) : 0;
    }
    for (const KeypadKey& k : keypadKeys)
        if (k.scancode == scancode) return numLock ? k.numLockOn : k.numLockOff;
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
    for (const KeypadKey& k : keypadKeys)
        if (k.numLockOn == vk) return k.scancode;
    return SDL_SCANCODE_UNKNOWN;
}

bool keyDown(int vk)
{
    auto held = [](int v) { return holders[size_t(v)] > 0 || buttonDown[size_t(v)]; };
    switch (vk) {
    case VK_SHIFT: return held(VK_LSHIFT) || held(VK_RSHIFT);
    case VK_CONTROL: return held(VK_LCONTROL) || held(VK_RCONTROL);
    case VK_MENU: return held(VK_LMENU) || held(VK_RMENU);
    default: return vk > 0 && vk < 256 && held(vk);
    }
}

void releaseAllKeys()
{
    buttonDown.fill(false);
    heldAs.fill(0);
    holders.fill(0);
}

int vkOfKeyEvent(const SDL_Event& e)
{
    return vkOfKey(e.key.keysym.scancode, e.key.keysym.sym, (e.key.keysym.mod & KMOD_NUM) != 0);
}

bool keysHandleEvent(const SDL_Event& e)
{
    switch (e.type) {
    case SDL_KEYDOWN: {
        size_t slot = scancodeSlot(e);
        if (heldAs[slot] != 0) return false;  // held already (an auto-repeat)
        int vk = vkOfKeyEvent(e);
        if (vk <= 0 || vk >= 256) return false;
        heldAs[slot] = uint8_t(vk);
        return ++holders[size_t(vk)] == 1;
    }
    case SDL_KEYUP: {
        size_t slot = scancodeSlot(e);
        int vk = heldAs[slot];
        if (vk == 0) return false;
        heldAs[slot] = 0;
        return --holders[size_t(vk)] == 0;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        int vk = e.button.button == SDL_BUTTON_LEFT    ? VK_LBUTTON
                 : e.button.button == SDL_BUTTON_RIGHT ? VK_RBUTTON
                 : e.button.button == SDL_BUTTON_MIDDLE ? VK_MBUTTON
                                                        : 0;
        if (vk == 0) return false;
        buttonDown[size_t(vk)] = e.type == SDL_MOUSEBUTTONDOWN;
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
