#pragma once
// The message loop of the program and the application's state: active (the
// window has the focus), terminated (the program is ending) and its title.
//
// processEvents handles every pending window event (feeding the key table,
// telling the sink about keys, focus, exposure and close requests) and then
// runs the main-thread timers. The waits block in the window system's event
// wait so an idle game costs next to nothing; with a virtual clock they
// never block but move the clock on instead.
#include <cstdint>
#include <functional>
#include <string>

namespace platform {

// What the display component hears of the window events. Exceptions thrown
// by a handler leave processEvents; the events after it stay queued.
class EventSink {
public:
    virtual ~EventSink() = default;
    // A key went down (auto-repeats are not reported); alt: an Alt key is held.
    virtual void onKeyDown(int /*vk*/, bool /*alt*/) {}
    // The window's close box, the window manager or a quit signal.
    virtual void onCloseRequest() {}
    // The application became active or inactive (after the flag changed).
    virtual void onActivate(bool /*active*/) {}
    // The window needs its picture again.
    virtual void onExpose() {}
    virtual void onMouseMove() {}
};
void setEventSink(EventSink* sink);  // nullptr: none
EventSink* eventSink();

// Called after every event that changed a key, a mouse button, the joystick
// or the active flag (the input poller samples there). Returns an id for
// removeInputListener.
int addInputListener(std::function<void()> fn);
void removeInputListener(int id);

// Starts the event system (idempotent); false, with a note on standard
// error, when it cannot. processEvents starts it when needed.
bool initEvents();

// Handles all pending events, then runs the due timers.
void processEvents();

// Blocks until the program clock reaches dueUs (microseconds of
// platform::clock().nowUs()), an event arrives or a timer falls due,
// whichever comes first. A virtual clock is moved on to the earlier of the
// due time and the next timer instead.
void waitUntil(uint64_t dueUs);
// Blocks until an event arrives (a virtual clock: moves on 10 ms instead).
void waitForEvent();

// The active flag: true at start, then follows the window's focus.
bool isActive();
void setActive(bool active);

// Set when the program is ending; every loop leaves when it sees it.
void terminate();
bool terminated();
// Tests: start a new run.
void clearTerminated();

// Caption of message boxes (CP932, like every game text).
const std::string& applicationTitle();
void setApplicationTitle(std::string title);

// Bits per pixel of the desktop (32 when it cannot be told).
int desktopBitDepth();

}  // namespace platform
