/*
 * Feeds made-up SDL events into the platform layer and checks what comes out at the event sink,
 * the input listeners and the timers. The fixture installs a recording sink and a virtual clock,
 * so a test pushes events, calls processEvents and then reads the record. Key state, activation
 * and the sink outlive a test, which is why the fixture resets them before and after. One test
 * uses the real clock to measure how late a wait ends.
 */
#include "platform/Events.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>

#include <vector>

#include "platform/Keys.h"
#include "platform/Timers.h"
#include "tests/support/KeyPress.h"
#include "tests/support/VirtualTime.h"

namespace {

struct RecordingSink : platform::EventSink {
    std::vector<std::pair<int, bool>> keys;
    int closes = 0;
    std::vector<bool> activations;
    bool throwOnKey = false;
    void onKeyDown(int vk, bool alt) override
    {
        // Recorded before the throw, so a key whose handler fails still shows up in the list.
        keys.emplace_back(vk, alt);
        if (throwOnKey) throw std::runtime_error("from a handler");
    }
    void onCloseRequest() override { ++closes; }
    void onActivate(bool a) override { activations.push_back(a); }
};

class EventsTest : public ::testing::Test {
protected:
    EventsTest()
    {
        testsupport::pumpEvents();
        platform::releaseAllKeys();
        platform::setActive(true);
        // Attached last: whatever the three calls above set off does not reach the sink, and the
        // test starts with an empty record.
        platform::setEventSink(&sink);
    }
    ~EventsTest() override
    {
        // Detached first, because the sink is a member of the fixture and the cleanup below may
        // still produce events.
        platform::setEventSink(nullptr);
        testsupport::pumpEvents();
        platform::releaseAllKeys();
        platform::setActive(true);
    }
    testsupport::VirtualClockScope time;
    RecordingSink sink;
};

TEST_F(EventsTest, KeyDownsReachTheSinkWithoutAutoRepeats)
{
    testsupport::pushKeyDown(VK_F4);
    testsupport::pushKeyDown(VK_RETURN, true);
    SDL_Event repeat{};
    repeat.type = SDL_KEYDOWN;
    // SDL marks auto-repeats with a nonzero repeat field. F5 must be dropped, leaving two recorded
    // keys.
    repeat.key.repeat = 1;
    repeat.key.keysym.scancode = SDL_SCANCODE_F5;
    SDL_PushEvent(&repeat);
    testsupport::pushKeyUp(VK_F4);
    platform::processEvents();
    ASSERT_EQ(sink.keys.size(), 2u);
    EXPECT_EQ(sink.keys[0], std::make_pair(VK_F4, false));
    EXPECT_EQ(sink.keys[1], std::make_pair(VK_RETURN, true));
    testsupport::pushKeyUp(VK_RETURN);
    platform::processEvents();
}

TEST_F(EventsTest, AltHeldInTheTableCountsAsAlt)
{
    testsupport::pushKeyDown(VK_LMENU);
    testsupport::pushKeyDown(VK_RETURN);
    platform::processEvents();
    ASSERT_EQ(sink.keys.size(), 2u);
    // Entry 0 is the Alt key itself. Return was pushed without the alt flag, so the true here
    // comes from Alt being held.
    EXPECT_TRUE(sink.keys[1].second);
    testsupport::pushKeyUp(VK_RETURN);
    testsupport::pushKeyUp(VK_LMENU);
    platform::processEvents();
}

TEST_F(EventsTest, FocusAndCloseRequests)
{
    testsupport::pushFocus(false);
    // The second loss of focus changes nothing and must not be reported, hence two activations
    // from three events.
    testsupport::pushFocus(false);
    testsupport::pushFocus(true);
    testsupport::pushCloseRequest();
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    platform::processEvents();
    EXPECT_EQ(sink.activations, (std::vector<bool>{false, true}));
    // The window's close request and SDL_QUIT each count as one.
    EXPECT_EQ(sink.closes, 2);
}

TEST_F(EventsTest, AFailingHandlerLeavesTheLaterEventsQueued)
{
    sink.throwOnKey = true;
    testsupport::pushKeyDown(VK_F1);
    testsupport::pushKeyDown(VK_F2);
    // F1 is taken off the queue and its handler throws out of processEvents. F2 stays queued, and
    // the next pass delivers it without repeating F1.
    EXPECT_THROW(platform::processEvents(), std::runtime_error);
    EXPECT_EQ(sink.keys.size(), 1u);
    sink.throwOnKey = false;
    platform::processEvents();
    ASSERT_EQ(sink.keys.size(), 2u);
    EXPECT_EQ(sink.keys[1].first, VK_F2);
    testsupport::pushKeyUp(VK_F1);
    testsupport::pushKeyUp(VK_F2);
    platform::processEvents();
}

TEST_F(EventsTest, InputListenersHearKeyChangesAndActivation)
{
    int heard = 0;
    int id = platform::addInputListener([&] { ++heard; });
    testsupport::pushKeyDown('Z');
    testsupport::pushKeyUp('Z');
    testsupport::pushKeyUp('Z');  // no change
    platform::processEvents();
    // One call for the press and one for the first release.
    EXPECT_EQ(heard, 2);
    platform::setActive(false);
    EXPECT_EQ(heard, 3);
    platform::removeInputListener(id);
    platform::setActive(true);
    EXPECT_EQ(heard, 3);
}

TEST_F(EventsTest, TimersRunOnEveryPass)
{
    int ticks = 0;
    platform::TimerId id = platform::startTimer(50, [&] { ++ticks; });
    platform::processEvents();
    EXPECT_EQ(ticks, 0);
    // Exactly 50 ms is already due, and no event has to be pushed for the timer to run.
    time.advanceMs(50);
    platform::processEvents();
    EXPECT_EQ(ticks, 1);
    platform::stopTimer(id);
}

TEST_F(EventsTest, WaitsMoveAVirtualClockInsteadOfBlocking)
{
    uint64_t start = time.nowUs();
    platform::waitUntil(start + 16667);
    EXPECT_EQ(time.nowUs(), start + 16667);
    platform::waitUntil(start);  // already past: no time passes
    EXPECT_EQ(time.nowUs(), start + 16667);

    // A timer due earlier ends the wait first.
    platform::TimerId id = platform::startTimer(5, [] {});
    uint64_t t = time.nowUs();
    platform::waitUntil(t + 100000);
    // The timer is due 5 ms after t, so the wait stops there instead of going on to 100 ms.
    EXPECT_EQ(time.nowUs(), t + 5000);
    platform::stopTimer(id);

    t = time.nowUs();
    platform::waitForEvent();
    // With the timer stopped the clock must still move, or a loop waiting for time to pass would
    // never end on a virtual clock.
    EXPECT_GT(time.nowUs(), t);
}

TEST(EventsRealClock, WaitUntilEndsCloseToTheDueTime)
{
    // The real clock: the wait sleeps (no spinning) and ends within about a
    // millisecond after the due time.
    platform::Clock& c = platform::clock();
    // The timing below means something only if no virtual clock is left installed from another
    // test.
    ASSERT_FALSE(c.isVirtual());
    testsupport::pumpEvents();
    // A loaded machine (a parallel test run) may wake any one wait late, so
    // the best of several waits is held to the millisecond and none may be
    // far off.
    uint64_t best = UINT64_MAX;
    for (int i = 0; i < 10; ++i) {
        uint64_t due = c.nowUs() + 8000;
        while (c.nowUs() < due) platform::waitUntil(due);
        uint64_t late = c.nowUs() - due;
        best = std::min(best, late);
        // In microseconds: no wait may be 100 ms late, and the best of the ten must be within 1.5
        // ms.
        EXPECT_LT(late, 100000u);
    }
    EXPECT_LT(best, 1500u);
}

TEST(ApplicationState, TerminateAndTitle)
{
    // The flag belongs to the whole process, so it is cleared before the check and again
    // afterwards.
    platform::clearTerminated();
    EXPECT_FALSE(platform::terminated());
    platform::terminate();
    EXPECT_TRUE(platform::terminated());
    platform::clearTerminated();
    std::string old = platform::applicationTitle();
    platform::setApplicationTitle("Game");
    EXPECT_EQ(platform::applicationTitle(), "Game");
    platform::setApplicationTitle(old);
}

}  // namespace
