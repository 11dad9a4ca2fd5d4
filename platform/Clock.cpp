/*
 * Serves time from a steady clock through a replaceable pointer, so clock() yields whatever
 * setClock installed last, or the real clock after a null.
 */
#include "platform/Clock.h"

#include <chrono>
#include <thread>

namespace platform {

// Truncates: 1999 microseconds read as 1 ms.
uint64_t RealClock::nowMs() { return nowUs() / 1000; }

uint64_t RealClock::nowUs()
{
    using namespace std::chrono;
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

void RealClock::sleepMs(uint32_t ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

namespace {
RealClock realClock;
Clock* current = &realClock;
}  // namespace

Clock& clock() { return *current; }
void setClock(Clock* c) { current = c ? c : &realClock; }

}  // namespace platform
