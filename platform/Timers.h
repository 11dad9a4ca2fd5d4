#pragma once
// Main-thread periodic timers, run from the message loop (the display's
// frame wait and every nested loop that handles window messages). A timer
// fires at most once per call of runDueTimers, like a window timer whose
// ticks never pile up.
#include <cstdint>
#include <functional>

namespace platform {

using TimerId = int;

// Starts a timer that calls fn every intervalMs milliseconds of the program
// clock. Returns an id > 0.
TimerId startTimer(uint32_t intervalMs, std::function<void()> fn);
void stopTimer(TimerId id);
// Calls every timer that is due. The message loop calls this; tests may too.
void runDueTimers();
// Milliseconds until the next timer is due (UINT32_MAX when none).
uint32_t msUntilNextTimer();

}  // namespace platform
