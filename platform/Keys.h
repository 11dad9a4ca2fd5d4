#pragma once
// The key table: which keys, mouse buttons and joystick controls are down,
// kept from the window events on the main thread. Keys are named by their
// Windows virtual-key codes, which is what the game's input rules and its
// direct key-state questions (F9, F10, F12, ...) are written in.
#include <cstdint>
#include <optional>

union SDL_Event;

// Virtual-key codes.
inline constexpr int VK_LBUTTON = 0x01;
inline constexpr int VK_RBUTTON = 0x02;
inline constexpr int VK_MBUTTON = 0x04;
inline constexpr int VK_BACK = 0x08;
inline constexpr int VK_TAB = 0x09;
inline constexpr int VK_CLEAR = 0x0C;  // keypad 5 with NumLock off
inline constexpr int VK_RETURN = 0x0D;
inline constexpr int VK_SHIFT = 0x10;
inline constexpr int VK_CONTROL = 0x11;
inline constexpr int VK_MENU = 0x12;  // Alt
inline constexpr int VK_PAUSE = 0x13;
inline constexpr int VK_CAPITAL = 0x14;
inline constexpr int VK_ESCAPE = 0x1B;
inline constexpr int VK_SPACE = 0x20;
inline constexpr int VK_PRIOR = 0x21;
inline constexpr int VK_NEXT = 0x22;
inline constexpr int VK_END = 0x23;
inline constexpr int VK_HOME = 0x24;
inline constexpr int VK_LEFT = 0x25;
inline constexpr int VK_UP = 0x26;
inline constexpr int VK_RIGHT = 0x27;
inline constexpr int VK_DOWN = 0x28;
inline constexpr int VK_INSERT = 0x2D;
inline constexpr int VK_DELETE = 0x2E;
// '0'..'9' and 'A'..'Z' are their own codes.
inline constexpr int VK_NUMPAD0 = 0x60;  // .. VK_NUMPAD9 = 0x69
inline constexpr int VK_MULTIPLY = 0x6A;
inline constexpr int VK_ADD = 0x6B;
inline constexpr int VK_SUBTRACT = 0x6D;
inline constexpr int VK_DECIMAL = 0x6E;
inline constexpr int VK_DIVIDE = 0x6F;
inline constexpr int VK_F1 = 0x70;  // .. VK_F12 = 0x7B
inline constexpr int VK_F2 = 0x71;
inline constexpr int VK_F3 = 0x72;
inline constexpr int VK_F4 = 0x73;
inline constexpr int VK_F5 = 0x74;
inline constexpr int VK_F6 = 0x75;
inline constexpr int VK_F7 = 0x76;
inline constexpr int VK_F8 = 0x77;
inline constexpr int VK_F9 = 0x78;
inline constexpr int VK_F10 = 0x79;
inline constexpr int VK_F11 = 0x7A;
inline constexpr int VK_F12 = 0x7B;
inline constexpr int VK_NUMLOCK = 0x90;
inline constexpr int VK_SCROLL = 0x91;
inline constexpr int VK_LSHIFT = 0xA0;
inline constexpr int VK_RSHIFT = 0xA1;
inline constexpr int VK_LCONTROL = 0xA2;
inline constexpr int VK_RCONTROL = 0xA3;
inline constexpr int VK_LMENU = 0xA4;
inline constexpr int VK_RMENU = 0xA5;

namespace platform {

// True while the key (or mouse button) is down. VK_SHIFT, VK_CONTROL and
// VK_MENU answer for either of their two keys.
bool keyDown(int vk);
// Forgets every key and button (the window lost the focus: releases that
// happen elsewhere never reach us).
void releaseAllKeys();

// Feeds one window event into the table; true when it changed the state of
// a key, a mouse button or the joystick. Called by the message loop.
bool keysHandleEvent(const SDL_Event& event);
// The virtual key of a key event (0 when it has none).
int vkOfKeyEvent(const SDL_Event& event);

// The virtual key of a key (0 when it has none): letters by the label the
// layout gives the key (its SDL key code), so the key labelled Z is 'Z' on
// every layout (on a layout of another script, by its place); the keypad's
// digit and decimal keys give VK_NUMPAD0.. and VK_DECIMAL with NumLock on
// and the keys printed below them (arrows, Home, Insert, Delete ...) with
// NumLock off; every other key by its place (scancode).
int vkOfKey(int scancode, int keycode, bool numLock);
// The scancode of a virtual key's key on a US keyboard, the keypad with
// NumLock on (0 when no key gives it; for VK_SHIFT & co. the left-hand key).
int scancodeFromVk(int vk);

// The first joystick, read like the system's joystick calls: axes as
// unsigned 0..65535, buttons as a mask (bit 0 is button 1).
struct JoystickCaps {
    uint32_t xMin = 0, xMax = 65535, yMin = 0, yMax = 65535;
};
struct JoystickPos {
    uint32_t x = 32767, y = 32767;
    uint32_t buttons = 0;
};
// Joysticks present (opens joystick 0 when it is not open yet).
int joystickCount();
bool joystickCaps(uint32_t id, JoystickCaps& caps);
bool joystickPosition(uint32_t id, JoystickPos& pos);
// Tests: stands in for joystick 0 while set (count 1, these values).
void setVirtualJoystick(std::optional<JoystickPos> pos);

}  // namespace platform
