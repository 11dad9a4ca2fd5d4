#include "media/NimbraDraw.h"

#include <gtest/gtest.h>

#include <cmath>
#include <new>
#include <vector>

#include "platform/Events.h"
#include "platform/Keys.h"
#include "platform/Timers.h"
#include "tests/support/KeyPress.h"
#include "tests/support/VirtualTime.h"

namespace {

using testsupport::pushKeyDown;
using testsupport::pushKeyUp;

// A clean message loop and a display at 60 frames per second on a virtual
// clock, not started (no window) unless a test starts it.
class NimbraDrawTest : public ::testing::Test {
protected:
    NimbraDrawTest()
    {
        platform::clearTerminated();
        platform::setActive(true);
        platform::releaseAllKeys();
        testsupport::pumpEvents();
        draw.SetFrameRate(60);
        draw.SetMaxLag(20);
        draw.ResetTiming();
    }
    ~NimbraDrawTest() override
    {
        platform::clearTerminated();
        platform::setActive(true);
        platform::Window::refuseFullScreenCanvas(0, 0);
    }

    void startInWindow(bool zoom = true)
    {
        draw.SetScreenZoom(zoom);
        draw.SetScreenMode(smWindow);
        draw.Start();
    }

    testsupport::VirtualClockScope time;
    TForm form;
    TNimbraDraw draw{&form};
};

TEST_F(NimbraDrawTest, DefaultsAndPropertyRules)
{
    TForm other;
    TNimbraDraw fresh(&other);
    EXPECT_EQ(fresh.FrameRate(), 20);
    EXPECT_DOUBLE_EQ(fresh.FrameInterval, 50.0);
    EXPECT_EQ(fresh.MaxLag(), 4);
    EXPECT_EQ(fresh.ScreenMode(), smFullScreen);
    EXPECT_FALSE(fresh.ScreenZoom());
    EXPECT_TRUE(fresh.LowResolution());
    EXPECT_TRUE(fresh.UseMovie());
    ASSERT_NE(fresh.Board(), nullptr);
    EXPECT_EQ(fresh.Board()->Width(), 320);
    EXPECT_EQ(fresh.Board()->Height(), 240);

    // Rates of 0 or below leave rate and interval unchanged.
    for (int bad : {0, -5}) {
        fresh.SetFrameRate(bad);
        EXPECT_EQ(fresh.FrameRate(), 20);
        EXPECT_DOUBLE_EQ(fresh.FrameInterval, 50.0);
    }
    fresh.SetFrameRate(60);
    EXPECT_DOUBLE_EQ(fresh.FrameInterval, 1000.0 / 60);

    struct {
        int in, out;
    } lags[] = {{0, 1}, {1, 1}, {-3, 1}, {2, 2}, {20, 20}};
    for (auto c : lags) {
        fresh.SetMaxLag(c.in);
        EXPECT_EQ(fresh.MaxLag(), c.out) << c.in;
    }
}

TEST_F(NimbraDrawTest, FramesAreDueOnTheScheduleAndTheBaseMovesBy1000EverySecond)
{
    // Frame n after the base is due at base + n * 16.67 ms; a wait ends in
    // the first whole millisecond after that.
    std::vector<int64_t> ends;
    for (int i = 0; i < 62; ++i) {
        draw.WaitFrame();
        ends.push_back(draw.GetTime());
    }
    for (int n = 0; n < 60; ++n)
        EXPECT_EQ(ends[n], static_cast<int64_t>(std::floor(n * 1000.0 / 60)) + 1) << "frame " << n;
    EXPECT_EQ(ends[59], 984);  // frame 59 is due at +983.33 ms
    EXPECT_EQ(ends[60], 1001);
    EXPECT_EQ(ends[61], 1017);
    EXPECT_EQ(draw.FrameBase, 1000);
    EXPECT_EQ(draw.FrameCount, 2);
}

TEST_F(NimbraDrawTest, LagRoundsTiesToEven)
{
    draw.SetFrameRate(20);  // 50 ms frames
    draw.ResetTiming();
    struct {
        int elapsed, lag;
    } cases[] = {{0, 0}, {24, 0}, {25, 0}, {26, 1}, {75, 2}, {125, 2}, {175, 4}};
    int64_t at = 0;
    for (auto c : cases) {
        time.advanceMs(c.elapsed - at);
        at = c.elapsed;
        EXPECT_EQ(draw.Lag(), c.lag) << c.elapsed;
    }
}

TEST_F(NimbraDrawTest, BehindByMoreThanMaxLagRestartsTheScheduleInsteadOfCatchingUp)
{
    // 10 frames behind: the waits return at once and catch up.
    time.advanceMs(170);
    for (int i = 0; i < 10; ++i) draw.WaitFrame();
    EXPECT_EQ(draw.FrameBase, 0);
    EXPECT_LE(draw.Lag(), 1);

    // 24 frames behind (more than MaxLag 20): the schedule starts again
    // from now and the frame waits the full interval.
    draw.ResetTiming();
    int64_t start = draw.GetTime();
    time.advanceMs(400);
    draw.WaitFrame();
    EXPECT_EQ(draw.FrameBase, start + 401);
    EXPECT_EQ(draw.FrameCount, 1);
    EXPECT_EQ(draw.GetTime(), start + 402);
    draw.WaitFrame();
    EXPECT_EQ(draw.GetTime(), start + 401 + 17);
}

TEST_F(NimbraDrawTest, AWaitThatTakesOverTwoFramesRestartsTheSchedule)
{
    // A window drag: the message handling inside the wait takes 60 ms.
    bool dragged = false;
    platform::TimerId id = platform::startTimer(5, [&] {
        if (dragged) return;
        dragged = true;
        time.advanceMs(60);
    });
    draw.WaitFrame();  // frame 0: due at once
    draw.WaitFrame();  // the timer fires inside this wait
    platform::stopTimer(id);
    EXPECT_TRUE(dragged);
    EXPECT_EQ(draw.FrameCount, 0);
    EXPECT_EQ(draw.FrameBase, draw.GetTime());
}

TEST_F(NimbraDrawTest, InactiveApplicationPausesInTheFrameWait)
{
    platform::setActive(false);
    bool back = false;
    platform::TimerId id = platform::startTimer(500, [&] {
        back = true;
        platform::setActive(true);
    });
    int64_t before = draw.GetTime();
    draw.WaitFrame();
    platform::stopTimer(id);
    EXPECT_TRUE(back);
    EXPECT_GE(draw.GetTime() - before, 500);
    // The schedule restarted after the pause: no lag was built up.
    EXPECT_LE(draw.Lag(), 0);
    EXPECT_LE(draw.GetTime() - draw.FrameBase, 17);
}

TEST_F(NimbraDrawTest, FocusEventsDriveTheActiveFlag)
{
    EXPECT_TRUE(platform::isActive());
    testsupport::pushFocus(false);
    testsupport::pumpEvents();
    EXPECT_FALSE(platform::isActive());
    // Regaining the focus inside the paused wait lets it go.
    testsupport::pushFocus(true);
    draw.WaitFrame();
    EXPECT_TRUE(platform::isActive());
}

TEST_F(NimbraDrawTest, ProcessMessagesAbortsOnceTheApplicationEnds)
{
    EXPECT_NO_THROW(draw.ProcessMessages());
    platform::terminate();
    EXPECT_THROW(draw.ProcessMessages(), ENimbraDrawAbort);
    EXPECT_THROW(draw.WaitFrame(), ENimbraDrawAbort);
}

TEST_F(NimbraDrawTest, ResetUnwindsNestedLoopsAndOnlyTheIdleHandlerSwallowsIt)
{
    startInWindow();
    int mainCalls = 0, framesAfterF12 = 0;
    bool innerFinished = false;
    draw.OnMain = [&] {
        ++mainCalls;
        if (mainCalls > 1) return;
        // A main loop with a nested frame loop (a fade) in it.
        for (int outer = 0; outer < 100; ++outer) {
            for (int inner = 0; inner < 10; ++inner) {
                if (outer == 3 && inner == 4) {
                    pushKeyDown(VK_F12);
                    pushKeyUp(VK_F12);
                }
                draw.WaitFrame();
                if (outer == 3 && inner >= 4) ++framesAfterF12;
            }
        }
        innerFinished = true;
    };
    EXPECT_NO_THROW(draw.ApplicationIdle());
    EXPECT_FALSE(innerFinished);
    EXPECT_EQ(framesAfterF12, 0);
    EXPECT_FALSE(draw.InIdle);
    // The next idle call enters the main loop again.
    draw.ApplicationIdle();
    EXPECT_EQ(mainCalls, 2);

    // Other failures travel on, and the idle flag is cleared.
    draw.OnMain = [] { throw Exception("Boom"); };
    EXPECT_THROW(draw.ApplicationIdle(), Exception);
    EXPECT_FALSE(draw.InIdle);
    // A reset raised directly is the same exception the idle handler eats.
    EXPECT_THROW(draw.Reset(), ENimbraDrawReset);
}

TEST_F(NimbraDrawTest, IdleHandlerIsNotReentered)
{
    int calls = 0;
    draw.OnMain = [&] {
        ++calls;
        draw.ApplicationIdle();  // from a nested message loop
    };
    draw.ApplicationIdle();
    EXPECT_EQ(calls, 1);
}

TEST_F(NimbraDrawTest, DisplayKeysActOnlyInsideTheGameLoop)
{
    startInWindow(true);
    ASSERT_EQ(draw.ScreenMode(), smWindow);
    EXPECT_EQ(draw.DestRect, Rect(0, 0, 640, 480));
    EXPECT_EQ(form.Window.canvasWidth(), 640);

    // Outside the loop nothing happens.
    for (int vk : {VK_F4, VK_F5, VK_F12}) {
        pushKeyDown(vk);
        pushKeyUp(vk);
    }
    EXPECT_NO_THROW(draw.ProcessMessages());
    EXPECT_EQ(draw.ScreenMode(), smWindow);
    EXPECT_TRUE(draw.ScreenZoom());

    draw.InIdle = true;
    struct {
        int vk;
        bool alt;
        TScreenMode mode;
        bool zoom;
    } steps[] = {
        {VK_F5, false, smWindow, false},     // zoom off: 320x240 window
        {VK_F4, false, smFullScreen, false},  // F4: full screen
        {VK_RETURN, true, smWindow, false},  // Alt+Enter: back
        {VK_F4, true, smWindow, false},      // Alt+F4 does not toggle
        {VK_RETURN, false, smWindow, false},  // Enter alone does not either
        {VK_F5, false, smWindow, true},
    };
    for (auto s : steps) {
        pushKeyDown(s.vk, s.alt);
        pushKeyUp(s.vk);
        draw.ProcessMessages();
        EXPECT_EQ(draw.ScreenMode(), s.mode) << s.vk;
        EXPECT_EQ(draw.ScreenZoom(), s.zoom) << s.vk;
        EXPECT_EQ(form.Window.isFullScreen(), s.mode == smFullScreen);
    }
    EXPECT_EQ(form.Window.canvasWidth(), 640);

    pushKeyDown(VK_F12);
    pushKeyUp(VK_F12);
    EXPECT_THROW(draw.ProcessMessages(), ENimbraDrawReset);
    draw.InIdle = false;
}

TEST_F(NimbraDrawTest, ModeChangesPlaceTheBoardAndRestartTheSchedule)
{
    startInWindow(false);
    EXPECT_EQ(draw.DestRect, Rect(0, 0, 320, 240));
    EXPECT_EQ(form.Window.canvasWidth(), 320);
    int modeChanges = 0;
    draw.OnModeChange = [&] { ++modeChanges; };

    time.advanceMs(300);
    draw.SetScreenMode(smFullScreen);
    EXPECT_EQ(modeChanges, 1);
    EXPECT_EQ(draw.DestRect, Rect(0, 0, 320, 240));
    EXPECT_EQ(form.Window.canvasWidth(), 320);
    EXPECT_EQ(draw.Lag(), 0);
    EXPECT_EQ(draw.FrameBase, draw.GetTime());

    // Zoom in full screen at 320x240 changes nothing visible, and does not
    // apply the mode again.
    draw.SetScreenZoom(true);
    EXPECT_EQ(draw.DestRect, Rect(0, 0, 320, 240));
    EXPECT_EQ(modeChanges, 1);
    draw.SetScreenMode(smFullScreen);  // unchanged: nothing
    EXPECT_EQ(modeChanges, 1);
}

TEST_F(NimbraDrawTest, RefusedLowResolutionFallsBackTo640x480ForGood)
{
    platform::Window::refuseFullScreenCanvas(320, 240);
    startInWindow(false);
    draw.SetScreenMode(smFullScreen);
    EXPECT_FALSE(draw.LowResolution());
    EXPECT_EQ(form.Window.canvasWidth(), 640);
    EXPECT_EQ(draw.DestRect, Rect(160, 120, 480, 360));  // 1:1 in the middle
    draw.SetScreenZoom(true);
    EXPECT_EQ(draw.DestRect, Rect(0, 0, 640, 480));  // doubled
    // Later switches stay at 640x480.
    platform::Window::refuseFullScreenCanvas(0, 0);
    draw.SetScreenMode(smWindow);
    EXPECT_EQ(draw.DestRect, Rect(0, 0, 640, 480));
    draw.SetScreenMode(smFullScreen);
    EXPECT_FALSE(draw.LowResolution());
    EXPECT_EQ(form.Window.canvasWidth(), 640);
}

TEST_F(NimbraDrawTest, RefusedFullScreenIsADirectDrawError)
{
    platform::Window::refuseFullScreenCanvas(320, 240);
    startInWindow(false);
    platform::Window::refuseFullScreenCanvas(640, 480);
    draw.SetLowResolution(false);
    try {
        draw.SetScreenMode(smFullScreen);
        FAIL() << "no error";
    } catch (const EDirectDrawError& e) {
        EXPECT_EQ(e.Message.rfind("DirectDraw Error\r(", 0), 0u) << e.Message;
        EXPECT_EQ(e.Message.back(), ')');
    }
}

TEST_F(NimbraDrawTest, ModeSetBeforeStartIsOnlyRecorded)
{
    int modeChanges = 0;
    draw.OnModeChange = [&] { ++modeChanges; };
    draw.SetScreenMode(smWindow);
    EXPECT_EQ(modeChanges, 1);
    EXPECT_FALSE(form.Window.isOpen());
    draw.Start();
    EXPECT_TRUE(form.Window.isOpen());
    EXPECT_FALSE(form.Window.isFullScreen());
    EXPECT_EQ(modeChanges, 2);
}

TEST_F(NimbraDrawTest, PresentShowsTheBoardInTheDestinationRectangle)
{
    startInWindow(true);
    TNimbraBoard& b = *draw.Board();
    b.Clear();
    b.SetPixel(0, 0, 0xF800);    // red
    b.SetPixel(319, 239, 0x001F);  // blue
    draw.Present();
    std::vector<uint32_t> px;
    int w = 0, h = 0;
    ASSERT_TRUE(form.Window.readBack(px, w, h));
    ASSERT_EQ(w, 640);
    ASSERT_EQ(h, 480);
    auto at = [&](int x, int y) { return px[size_t(y) * w + x] & 0xFFFFFF; };
    // Doubled with sharp pixels.
    EXPECT_EQ(at(0, 0), 0xFF0000u);
    EXPECT_EQ(at(1, 1), 0xFF0000u);
    EXPECT_EQ(at(2, 2), 0x000000u);
    EXPECT_EQ(at(639, 479), 0x0000FFu);
    EXPECT_EQ(at(638, 478), 0x0000FFu);
    EXPECT_EQ(at(637, 477), 0x000000u);
}

TEST_F(NimbraDrawTest, CloseQueryRunsTheFormsHandlerFirstAndFreesTheBoard)
{
    TForm f;
    bool refuse = true;
    int asked = 0;
    f.OnCloseQuery = [&](bool& canClose) {
        ++asked;
        if (refuse) canClose = false;
    };
    TNimbraDraw d(&f);
    d.Start();
    // A refused close changes nothing.
    EXPECT_FALSE(f.Close());
    EXPECT_EQ(asked, 1);
    EXPECT_NE(d.Board(), nullptr);
    EXPECT_FALSE(platform::terminated());
    // An agreed close frees the board and ends the application.
    refuse = false;
    EXPECT_TRUE(f.Close());
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(d.Board(), nullptr);
    EXPECT_TRUE(platform::terminated());
    EXPECT_NO_THROW(d.Present());  // draws nothing
    bool again = true;
    d.FormCloseQuery(again);  // the form's own handler is not called again
    EXPECT_EQ(asked, 2);
}

TEST_F(NimbraDrawTest, RunEndsWithStatusZeroWhenTheWindowIsClosed)
{
    startInWindow();
    int frames = 0;
    draw.OnMain = [&] {
        for (;;) {
            if (++frames == 5) testsupport::pushCloseRequest();
            draw.WaitFrame();
        }
    };
    EXPECT_EQ(draw.Run(), 0);
    EXPECT_EQ(frames, 5);
    EXPECT_EQ(draw.Board(), nullptr);
}

TEST_F(NimbraDrawTest, FatalErrorGoesBackToAWindowShowsTheMessageAndEnds)
{
    startInWindow();
    draw.SetScreenMode(smFullScreen);
    platform::setApplicationTitle("Test Game");
    draw.OnMain = [] { throw Exception("Something broke"); };
    testing::internal::CaptureStderr();
    int status = draw.Run();
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(status, 1);
    EXPECT_EQ(draw.ScreenMode(), smWindow);
    EXPECT_FALSE(form.Window.isFullScreen());
    EXPECT_NE(err.find("Test Game: Something broke"), std::string::npos) << err;
    EXPECT_TRUE(platform::terminated());
}

TEST_F(NimbraDrawTest, ErrorMessagesOfTheHandlerByKind)
{
    platform::setApplicationTitle("T");
    struct Case {
        std::function<void()> raise;
        std::string shown;
    };
    std::vector<Case> cases = {
        {[] { throw std::bad_alloc(); }, "T: Insufficient memory.\n"},
        {[] { throw EOutOfMemory(); }, "T: Insufficient memory.\n"},
        {[] { throw EAbort("quiet"); }, ""},
        {[] { throw ENimbraDrawAbort(); }, ""},
        {[] { throw EDirectDrawError("no display"); }, "T: DirectDraw Error\n(no display)\n"},
    };
    for (auto& c : cases) {
        platform::clearTerminated();
        testing::internal::CaptureStderr();
        try {
            c.raise();
        } catch (const std::exception& e) {
            draw.ApplicationException(e);
        }
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.shown);
        EXPECT_TRUE(platform::terminated());
    }
    // A reset is raised again, not shown.
    EXPECT_THROW(draw.ApplicationException(ENimbraDrawReset()), ENimbraDrawReset);
}

TEST_F(NimbraDrawTest, FailureInsideAMessageHandlerIsShownAndEndsTheLoop)
{
    // F4 into a full screen that the display refuses altogether.
    platform::Window::refuseFullScreenCanvas(320, 240);
    startInWindow(false);
    platform::Window::refuseFullScreenCanvas(640, 480);
    draw.SetLowResolution(false);
    draw.InIdle = true;
    pushKeyDown(VK_F4);
    testing::internal::CaptureStderr();
    EXPECT_THROW(draw.ProcessMessages(), ENimbraDrawAbort);
    std::string err = testing::internal::GetCapturedStderr();
    draw.InIdle = false;
    EXPECT_NE(err.find("DirectDraw Error"), std::string::npos) << err;
    EXPECT_EQ(draw.ScreenMode(), smWindow);
}

}  // namespace
