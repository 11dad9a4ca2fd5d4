/*
 * Turns queued SDL events into effects in a fixed order: the key table is updated, the input
 * listeners are told, and then the sink gets its call. processEvents drains the queue and runs the
 * due timers, while the two waits only pause and leave what arrives in the queue, so a caller
 * alternates waiting with processEvents. The sink, the listeners and the flags are plain variables
 * without a lock.
 */
#include "platform/Events.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <thread>
#include <utility>
#include <vector>

#include "platform/Clock.h"
#include "platform/Keys.h"
#include "platform/Timers.h"

namespace platform {
namespace {

EventSink* sink = nullptr;
std::vector<std::pair<int, std::function<void()>>> inputListeners;
int nextListenerId = 1;
bool active = true;
bool ending = false;
std::string title = "Velmor";

// The copy also fixes who is called in this round: a listener removed by an earlier one is still
// called once more, and one added now waits for the next round.
void notifyInput()
{
    // Copy: a listener may remove itself.
    auto listeners = inputListeners;
    for (auto& [id, fn] : listeners) fn();
}

void dispatch(const SDL_Event& e)
{
    if (keysHandleEvent(e)) notifyInput();
    switch (e.type) {
    case SDL_QUIT:
        if (sink) sink->onCloseRequest();
        break;
    case SDL_KEYDOWN:
        if (!e.key.repeat && sink) {
            int vk = vkOfKeyEvent(e);
            if (vk != 0) sink->onKeyDown(vk, (e.key.keysym.mod & KMOD_ALT) != 0 || keyDown(VK_MENU));
        }
        break;
    case SDL_MOUSEMOTION:
        if (sink) sink->onMouseMove();
        break;
    case SDL_WINDOWEVENT:
        switch (e.window.event) {
        case SDL_WINDOWEVENT_FOCUS_GAINED:
        case SDL_WINDOWEVENT_FOCUS_LOST: {
            bool now = e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED;
            // Keys let go while another window has the focus are not reported here, so all are
            // released first; the listeners that setActive calls then sample the table after the
            // release.
            if (!now) releaseAllKeys();
            setActive(now);
            break;
        }
        case SDL_WINDOWEVENT_EXPOSED:
            if (sink) sink->onExpose();
            break;
        case SDL_WINDOWEVENT_CLOSE:
            // SDL also queues SDL_QUIT when the last window closes, so one click can reach
            // onCloseRequest twice.
            if (sink) sink->onCloseRequest();
            break;
        default:
            break;
        }
        break;
    default:
        break;
    }
}

bool virtualClock() { return clock().isVirtual(); }

void advanceVirtual(uint64_t us)
{
    if (auto* v = dynamic_cast<VirtualClock*>(&clock())) v->advanceUs(us);
}

}  // namespace

void setEventSink(EventSink* s) { sink = s; }
EventSink* eventSink() { return sink; }

int addInputListener(std::function<void()> fn)
{
    int id = nextListenerId++;
    inputListeners.emplace_back(id, std::move(fn));
    return id;
}

void removeInputListener(int id)
{
    std::erase_if(inputListeners, [id](const auto& p) { return p.first == id; });
}

bool initEvents()
{
    if (SDL_WasInit(SDL_INIT_EVENTS)) return true;
    if (SDL_InitSubSystem(SDL_INIT_EVENTS) != 0) {
        std::fprintf(stderr, "Velmor: the event system cannot start (%s)\n", SDL_GetError());
        return false;
    }
    // The joystick is optional: without it the game is played on the keyboard.
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "0");
    if (SDL_InitSubSystem(SDL_INIT_JOYSTICK) != 0)
        std::fprintf(stderr, "Velmor: no joystick support (%s)\n", SDL_GetError());
    return true;
}

void processEvents()
{
    if (initEvents()) {
        SDL_Event e;
        while (SDL_PollEvent(&e)) dispatch(e);
    }
    runDueTimers();
}

void waitUntil(uint64_t dueUs)
{
    uint64_t now = clock().nowUs();
    if (now >= dueUs) return;
    uint64_t wait = dueUs - now;
    uint32_t timerMs = msUntilNextTimer();
    if (timerMs != UINT32_MAX) wait = std::min<uint64_t>(wait, uint64_t(timerMs) * 1000);
    if (virtualClock()) {
        // At least 1 microsecond, since a timer wait of 0 ms would otherwise leave the time
        // unchanged and a loop around this call standing still.
        advanceVirtual(std::max<uint64_t>(wait, 1));
        return;
    }
    if (wait == 0) return;
    // With 5000 microseconds to go the event wait gets (5000 - 500) / 1000 = 4 ms; above 1500 it
    // is at least 1 ms.
    if (wait > 1500 && initEvents()) {
        // Leave the last half millisecond or so to the fine sleep below, so
        // the wait ends close to the due time whatever the event wait's
        // granularity.
        int ms = static_cast<int>((wait - 500) / 1000);
        if (SDL_WaitEventTimeout(nullptr, ms)) return;  // an event is there
        now = clock().nowUs();
        if (now >= dueUs) return;
        wait = dueUs - now;
        if (SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) return;
    }
    // Sleeps at most 2 ms at a time, so the function can return before dueUs and the caller has to
    // loop.
    std::this_thread::sleep_for(std::chrono::microseconds(std::min<uint64_t>(wait, 2000)));
}

void waitForEvent()
{
    if (virtualClock()) {
        advanceVirtual(10000);
        return;
    }
    uint32_t timerMs = msUntilNextTimer();
    // A timer 30 ms away gives 30, no timer gives 100, and 0 is raised to 1 by the max below.
    int ms = timerMs == UINT32_MAX ? 100 : static_cast<int>(std::min<uint32_t>(timerMs, 100));
    // Timed, so that the main-thread timers keep running while the game is
    // paused; the callers loop until they are let go.
    if (initEvents()) SDL_WaitEventTimeout(nullptr, std::max(ms, 1));
    else std::this_thread::sleep_for(std::chrono::milliseconds(std::max(ms, 1)));
}

bool isActive() { return active; }

void setActive(bool a)
{
    if (active == a) return;
    // Changed before the calls, so that a handler asking isActive() sees the new value.
    active = a;
    notifyInput();
    if (sink) sink->onActivate(a);
}

void terminate() { ending = true; }
bool terminated() { return ending; }
void clearTerminated() { ending = false; }

const std::string& applicationTitle() { return title; }
void setApplicationTitle(std::string t) { title = std::move(t); }

int desktopBitDepth()
{
    if (!SDL_WasInit(SDL_INIT_VIDEO)) return 32;
    SDL_DisplayMode mode;
    if (SDL_GetDesktopDisplayMode(0, &mode) != 0) return 32;
    // Counts colour bits only: SDL_PIXELFORMAT_RGB888 gives 24 although a pixel takes four bytes.
    int bits = SDL_BITSPERPIXEL(mode.format);
    return bits > 0 ? bits : 32;
}

}  // namespace platform
