/*
 * Checks integer rounding and clamping, the seeded random numbers, and timers run on a clock that
 * moves only when the test advances it.
 */
#include <gtest/gtest.h>

#include "platform/Clock.h"
#include "platform/IntMath.h"
#include "platform/Random.h"
#include "platform/Timers.h"

namespace {

// Installs the virtual clock for one scope. The destructor passes null to setClock, so no pointer
// to the dead clock stays behind.
struct ClockGuard {
    platform::VirtualClock vc;
    ClockGuard() { platform::setClock(&vc); }
    ~ClockGuard() { platform::setClock(nullptr); }
};

TEST(IntMath, RoundTiesToEvenAndClampRules)
{
    EXPECT_EQ(Round(0.5), 0);
    EXPECT_EQ(Round(1.5), 2);
    EXPECT_EQ(Round(2.5), 2);
    EXPECT_EQ(Round(-0.5), 0);
    EXPECT_EQ(Round(-1.5), -2);
    EXPECT_EQ(Clamp(5, 0, 3), 3);
    EXPECT_EQ(Clamp(-1, 0, 3), 0);
    EXPECT_EQ(Clamp(5, 10, 3), 10);        // low tested first
    EXPECT_EQ(ClampLowWins(5, 10, 3), 10);  // lowered to 3, raised to 10
    EXPECT_EQ(ClampLowWins(1, 10, 3), 10);
    EXPECT_EQ(MulDiv(10, 3, 4), 8);  // 7.5 rounds away from zero
    EXPECT_EQ(MulDiv(-10, 3, 4), -8);
    // A zero divisor gives -1 instead of a division fault.
    EXPECT_EQ(MulDiv(1, 1, 0), -1);
}

TEST(Random, SeededSequenceRepeatsAndStaysInRange)
{
    platform::seedRandom(1234);
    std::vector<int> a;
    for (int i = 0; i < 100; ++i) a.push_back(Random(7));
    platform::seedRandom(1234);
    for (int i = 0; i < 100; ++i) {
        int v = Random(7);
        EXPECT_EQ(v, a[i]);
        EXPECT_GE(v, 0);
        EXPECT_LT(v, 7);
    }
    // A range of zero or less yields 0.
    EXPECT_EQ(Random(0), 0);
    EXPECT_EQ(Random(-3), 0);
}

TEST(Timers, FireOncePerPassOnTheVirtualClock)
{
    ClockGuard g;
    int fired = 0;
    auto id = platform::startTimer(50, [&] { ++fired; });
    platform::runDueTimers();
    EXPECT_EQ(fired, 0);
    g.vc.advanceMs(49);
    EXPECT_EQ(platform::msUntilNextTimer(), 1u);
    platform::runDueTimers();
    EXPECT_EQ(fired, 0);
    // The clock now stands at 549 ms, ten whole periods of 50 after the start, yet one pass calls
    // the handler once.
    g.vc.advanceMs(500);  // ticks do not pile up
    platform::runDueTimers();
    EXPECT_EQ(fired, 1);
    platform::stopTimer(id);
    g.vc.advanceMs(500);
    platform::runDueTimers();
    EXPECT_EQ(fired, 1);
}

}  // namespace
