#pragma once
// Input for tests, through the same window events a player's keys make: the
// events are pushed into the event queue and count once the message loop
// (or pumpEvents) handles them.
#include <functional>

namespace testsupport {

// Pushes a key event for a virtual key ('A', VK_F12, VK_NUMPAD0 + 2, ...).
// alt: the event carries the Alt modifier (as a key pressed with Alt held).
// The keys are those of a US keyboard, NumLock on.
void pushKeyDown(int vk, bool alt = false);
void pushKeyUp(int vk);
// SDL mouse buttons: 1 left, 2 middle, 3 right.
void pushMouseButton(int button, bool down);
// Focus gained (the application becomes active) or lost.
void pushFocus(bool gained);
// The window's close box.
void pushCloseRequest();
// Handles every pending event now (key table, input poller, display keys).
void pumpEvents();
// Holds the key over `frames` calls of frame(), releasing it afterwards;
// the press is handled before the first frame, the release after the last.
void holdKey(int vk, int frames, const std::function<void()>& frame);

}  // namespace testsupport
