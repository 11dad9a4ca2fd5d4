/*
 * Keeps periodic timers in one map from id to interval, due time and callback, and fires them when
 * the message loop asks. runDueTimers collects the due ids and then calls them one by one;
 * msUntilNextTimer tells the loop how long it may wait until then.
 */
#include "platform/Timers.h"

#include <limits>
#include <map>
#include <vector>

#include "platform/Clock.h"

namespace platform {
namespace {

struct Timer {
    uint32_t interval;
    uint64_t due;
    std::function<void()> fn;
};

std::map<TimerId, Timer>& timers()
{
    static std::map<TimerId, Timer> t;
    return t;
}
TimerId nextId = 1;

}  // namespace

TimerId startTimer(uint32_t intervalMs, std::function<void()> fn)
{
    // With an interval of 0 the timer would be due at all times and msUntilNextTimer would keep
    // returning 0.
    if (intervalMs == 0) intervalMs = 1;
    TimerId id = nextId++;
    timers()[id] = Timer{intervalMs, clock().nowMs() + intervalMs, std::move(fn)};
    return id;
}

void stopTimer(TimerId id) { timers().erase(id); }

void runDueTimers()
{
    uint64_t now = clock().nowMs();
    // Collect first: a callback may start or stop timers.
    std::vector<TimerId> due;
    for (auto& [id, t] : timers())
        if (t.due <= now) due.push_back(id);
    for (TimerId id : due) {
        auto it = timers().find(id);
        // A callback earlier in this round may have stopped this timer.
        if (it == timers().end()) continue;
        // Counts from now, not from the old due time: with interval 10, due 100 and now 135, the
        // next tick is at 145 and the missed ones are dropped.
        it->second.due = now + it->second.interval;
        auto fn = it->second.fn;  // the callback may stop its own timer
        fn();
    }
}

uint32_t msUntilNextTimer()
{
    uint64_t now = clock().nowMs();
    // The start value is also the answer when there is no timer, and it keeps the result within 32
    // bits.
    uint64_t best = std::numeric_limits<uint32_t>::max();
    for (auto& [id, t] : timers()) {
        uint64_t d = t.due <= now ? 0 : t.due - now;
        if (d < best) best = d;
    }
    return static_cast<uint32_t>(best);
}

}  // namespace platform
