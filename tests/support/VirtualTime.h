#pragma once
// Deterministic time and chance for tests: a virtual clock installed for the
// life of the object (time moves only when something sleeps or waits, or the
// test moves it), and the program's random generator seeded.
#include <cstdint>

#include "platform/Clock.h"

namespace testsupport {

class VirtualClockScope {
public:
    explicit VirtualClockScope(uint64_t startUs = 1000000);
    ~VirtualClockScope();
    VirtualClockScope(const VirtualClockScope&) = delete;
    VirtualClockScope& operator=(const VirtualClockScope&) = delete;

    platform::VirtualClock& clock() { return clock_; }
    uint64_t nowMs() { return clock_.nowMs(); }
    uint64_t nowUs() { return clock_.nowUs(); }
    void advanceMs(uint64_t ms) { clock_.advanceMs(ms); }
    void advanceUs(uint64_t us) { clock_.advanceUs(us); }

private:
    platform::VirtualClock clock_;
    platform::Clock* previous_;
};

// Seeds the program's one random generator.
void seedRandom(uint32_t seed = 12345);

}  // namespace testsupport
