/*
 * Checks the program from its command line to its shut-down: argument parsing, the runtime-package
 * check, ProgramMain as a whole and the single passes of the main loop. The package tests call the
 * start-up functions themselves, while the loop tests build a GameSession on a temporary game
 * folder and step it with runFrames. Files and arguments must be in place before the session is
 * built, because start-up reads them. Where durations matter the clock is virtual, so frame waits
 * can be compared in milliseconds. Much of the state looked at is global (settings path, game
 * folder, main form, QelgSystem), which is why the fixtures set it up and put it back.
 */
#include "app/GameDataUnit.h"
#include "scenes/GameWindows.h"
#include "scenes/QS_Battle.h"
#include "scenes/QS_Field.h"
#include "scenes/QS_Title.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "database/QD_Resource.h"
#include "interpreter/QGD_SaveData.h"
#include "platform/Events.h"
#include "platform/Folders.h"
#include "platform/Keys.h"
#include "platform/Timers.h"
#include "state/QGD_System.h"
#include "tests/support/BoardImage.h"
#include "tests/support/GameHarness.h"
#include "tests/support/KeyPress.h"
#include "tests/support/MinimalGame.h"
#include "tests/support/TempFolder.h"
#include "tests/support/VirtualTime.h"

namespace {

using testsupport::GameSession;

// FullPackageFlag=1 lets start-up pass without a runtime package, and GameTitle is the caption
// that the main-loop tests expect.
const char* kFullPackageIni = "[Velmor]\r\nGameTitle=Test\r\nFullPackageFlag=1\r\n";

TEST(CommandLineTest, KeywordsAreComparedExactly)
{
    // Battle test implies test play, and test play turns the logo off but leaves the title alone:
    // {"BattleTest"} gives true, true, false, true. The title goes off through HideTitle as second
    // argument. Rows in another letter case must behave like plain starts.
    struct Case {
        std::vector<std::string> args;
        bool battleTest, testPlay, logo, title;
    } cases[] = {
        {{}, false, false, true, true},
        {{"Normal", "ShowTitle", "Window"}, false, false, true, true},
        {{"PLOWSKAR"}, false, true, false, true},
        {{"plowskar"}, false, false, true, true},
        {{"BattleTest"}, true, true, false, true},
        {{"battletest"}, false, false, true, true},
        {{"Normal", "HideTitle"}, false, false, true, false},
        {{"Normal", "hidetitle"}, false, false, true, true},
        {{"PLOWSKAR", "HideTitle", "Window"}, false, true, false, false},
    };
    // The flags are global and keep the values of the previous row, so parsing has to set them
    // both ways: "plowskar" expects test play off right after "PLOWSKAR" turned it on.
    for (auto& c : cases) {
        CommandLineArguments = c.args;
        ParseCommandLine();
        std::string what = c.args.empty() ? "(none)" : c.args[0];
        EXPECT_EQ(BattleTestMode, c.battleTest) << what;
        EXPECT_EQ(TestPlayMode, c.testPlay) << what;
        EXPECT_EQ(ShowStartLogo, c.logo) << what;
        EXPECT_EQ(ShowTitleScreen, c.title) << what;
    }
    // ParamStr counts from 1 while the list counts from 0, so "a" at index 0 is ParamStr(1). Index
    // 0 and an index past the end give an empty string.
    CommandLineArguments = {"a", "b"};
    EXPECT_EQ(ParamStr(1), "a");
    EXPECT_EQ(ParamStr(2), "b");
    EXPECT_EQ(ParamStr(3), "");
    EXPECT_EQ(ParamStr(0), "");
    // The list is global; without this a later test would start with "a" and "b".
    CommandLineArguments.clear();
}

// Points the product settings, the executable path and the game folder into a temporary folder, so
// that the package check sees what the test put there and not the settings of the machine. The
// destructor empties these globals again.
class RuntimePackageTest : public ::testing::Test {
protected:
    RuntimePackageTest()
    {
        // The path comes before create, so that the settings are created inside the temporary
        // folder. File names are appended directly because folder.path() ends with a separator.
        ProductRegistry.setPath(folder.path() + "config/Tessary.ini");
        ProductRegistry.create();
        platform::setExecutablePath(folder.path() + "Velmor");
        GameFolder = folder.path();
        testsupport::writeMinimalGameData(folder.path());
    }
    ~RuntimePackageTest() override
    {
        ProductRegistry.setPath("");
        platform::setExecutablePath("");
        GameFolder.clear();
    }
    // As a member it exists before the constructor body uses its path and is destroyed after the
    // destructor body has reset the globals that point into it.
    testsupport::TempFolder folder;
};

// With neither an ini file nor an RTP folder written, the check has nothing to accept. It reports
// the failure on stderr and through its result.
TEST_F(RuntimePackageTest, MissingPackageShowsTheHalvaneMessage)
{
    testing::internal::CaptureStderr();
    EXPECT_FALSE(CheckRuntimePackage());
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Halvane: The Halvane Runtime Package is not present or not registered.\n");
}

TEST_F(RuntimePackageTest, FullPackageNeedsNoRuntimePackage)
{
    // The flag alone must be enough: no RTP folder exists here and no package path is registered.
    folder.write("Velmor.ini", kFullPackageIni);
    testing::internal::CaptureStderr();
    EXPECT_TRUE(CheckRuntimePackage());
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST_F(RuntimePackageTest, AnRtpFolderBesideTheExecutableIsFoundAndRegistered)
{
    folder.makeFolder("RTP");
    // Empty beforehand, so a path found after the call was written by the check itself.
    EXPECT_EQ(ProductRegistry.readString("RuntimePackagePath"), "");
    EXPECT_TRUE(CheckRuntimePackage());
    std::string registered = ProductRegistry.readString("RuntimePackagePath");
    // Looks for the folder name alone, so the test does not depend on how the full path is
    // spelled.
    EXPECT_NE(registered.find("RTP"), std::string::npos) << registered;
}

TEST_F(RuntimePackageTest, ProgramMainStopsBeforeAnyWindowOpens)
{
    testsupport::VirtualClockScope time;
    // argv needs writable characters, so it points into strings that outlive the call; the null
    // pointer ends the list as it does for main.
    std::string exe = folder.path() + "Velmor";
    char* argv[] = {exe.data(), nullptr};
    testing::internal::CaptureStderr();
    int status = ProgramMain(1, argv);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(status, 1);
    EXPECT_NE(err.find("The Halvane Runtime Package is not present or not registered."), std::string::npos);
    // Both pointers still null show that neither the main form nor the drawing object is left
    // after the early return.
    EXPECT_EQ(FormQelGameMain, nullptr);
    EXPECT_EQ(NimbraDrawInstance, nullptr);
}

TEST_F(RuntimePackageTest, ProgramMainRunsAndEndsWithStatusZeroWhenClosed)
{
    testsupport::VirtualClockScope time;
    folder.write("Velmor.ini", kFullPackageIni);
    std::string exe = folder.path() + "Velmor";
    std::string a1 = "Normal", a2 = "ShowTitle", a3 = "Window";
    char* argv[] = {exe.data(), a1.data(), a2.data(), a3.data(), nullptr};
    // The terminated state is process-wide: it is cleared before the run so that an earlier quit
    // cannot end it at once, and again afterwards for the tests that follow.
    platform::clearTerminated();
    // Closed from the window's close box once the game has run a while.
    int frames = 0;
    // Sampled inside the timer callback, because QelgSystem is already freed when ProgramMain
    // returns. The value -1 would mean that the callback found no QelgSystem or never ran.
    int sceneAtClose = -1;
    int32_t framesAtClose = 0;
    // Fires from within ProgramMain after one second of virtual time. It captures locals by
    // reference, so it is stopped before they go out of scope.
    platform::TimerId id = platform::startTimer(1000, [&] {
        ++frames;
        sceneAtClose = QelgSystem ? QelgSystem->SceneId : -1;
        framesAtClose = QelgSystem ? QelgSystem->FrameCount : 0;
        testsupport::pushCloseRequest();
    });
    int status = ProgramMain(4, argv);
    platform::stopTimer(id);
    platform::clearTerminated();
    EXPECT_EQ(status, 0);
    // Counts timer calls, not frames: 1 means that the close request ended the program before a
    // second call at 2000 ms.
    EXPECT_EQ(frames, 1);
    // 6 is the scene id of the title.
    EXPECT_EQ(sceneAtClose, 6);
    EXPECT_EQ(GameFolder, folder.path());
    EXPECT_EQ(FormQelGameMain, nullptr);
    EXPECT_EQ(MultiInputInstance, nullptr);
    EXPECT_EQ(QelgSystem, nullptr);  // freed with the form
    // Every main-loop pass counted.
    EXPECT_GE(framesAtClose, 1);
}

// A damaged data file ends the start-up through the error box with the
// loader's message, never a crash.
TEST_F(RuntimePackageTest, DamagedDataFilesEndThroughTheErrorBox)
{
    // Each data file is tried twice: once with wrong leading text and once with the expected text
    // followed by damaged bytes, so that the loader fails at different depths.
    struct Case {
        const char* file;
        std::string bytes;
    };
    for (const Case& c : {Case{"Velmor.qdb", "QELDATABASX"}, Case{"Velmor.qdb", std::string("\x0bQELDATABASE\x0b\xff\xff", 15)},
                          Case{"Velmor.qmt", "\x0aQelMapTrex"}, Case{"Velmor.qmt", std::string("\x0aQelMapTree\x8f\xff\xff\xff\x7f", 16)}}) {
        testsupport::VirtualClockScope time;
        // Written afresh each round, so that the file damaged in the round before is good again
        // and the one written below is the one under test.
        testsupport::writeMinimalGameData(folder.path());
        folder.write("Velmor.ini", kFullPackageIni);
        folder.write(c.file, c.bytes);
        std::string exe = folder.path() + "Velmor";
        std::string a1 = "Normal", a2 = "ShowTitle", a3 = "Window";
        char* argv[] = {exe.data(), a1.data(), a2.data(), a3.data(), nullptr};
        testing::internal::CaptureStderr();
        int status = ProgramMain(4, argv);
        std::string err = testing::internal::GetCapturedStderr();
        platform::clearTerminated();
        EXPECT_EQ(status, 1) << c.file;
        // Leaves out the first letter so that both "Error" and "error" match.
        EXPECT_NE(err.find("rror"), std::string::npos) << c.file << ": " << err;
        EXPECT_EQ(FormQelGameMain, nullptr);
    }
}

// Prepares a startable game folder and a quiet keyboard; each test then builds its own
// GameSession. That session is a local of the test body, so it is gone before the clock and the
// folder are.
class MainLoopTest : public ::testing::Test {
protected:
    MainLoopTest()
    {
        folder.write("Velmor.ini", kFullPackageIni);
        testsupport::writeMinimalGameData(folder.path());
        // Key states and queued events are shared by the whole process. Releasing the keys and
        // then pumping the queue keeps a key press of an earlier test from reaching this one.
        platform::releaseAllKeys();
        testsupport::pumpEvents();
        // A fixed seed makes runs that draw random numbers repeatable.
        testsupport::seedRandom();
    }
    testsupport::VirtualClockScope time;
    testsupport::TempFolder folder;
};

TEST_F(MainLoopTest, StartUpSetsTheGlobalsTheTitleAndTheTitleScene)
{
    GameSession game(folder.path(), {"PLOWSKAR", "HideTitle", "Window"});
    EXPECT_TRUE(TestPlayMode);
    EXPECT_FALSE(ShowTitleScreen);
    EXPECT_EQ(FormQelGameMain->Caption, "Test");
    EXPECT_EQ(platform::applicationTitle(), "Test");
    // The path ends with a separator, so its own filename() would be empty; parent_path() takes
    // the separator off first, and "/tmp/abc/" gives "abc".
    std::string name = std::filesystem::path(folder.path()).parent_path().filename().string();
    EXPECT_EQ(GameFolderName, name);
    EXPECT_EQ(game.draw().ScreenMode(), smWindow);
    EXPECT_TRUE(game.draw().ScreenZoom());
    EXPECT_EQ(game.draw().FrameRate(), 60);
    // Half of this value is the lag limit for drawing that a later test checks.
    EXPECT_EQ(game.draw().MaxLag(), 20);
    // The 320x240 board doubled by the zoom.
    EXPECT_EQ(game.draw().DestRect, Rect(0, 0, 640, 480));
    EXPECT_NE(MultiInputInstance, nullptr);
    EXPECT_EQ(QelgSystem->SceneId, 6);
    // The reset blackened the screen.
    ASSERT_NE(game.board(), nullptr);
    EXPECT_EQ(game.board()->Brightness, 0);
}

TEST_F(MainLoopTest, ArgumentThreeMustBeExactlyWindow)
{
    {
        // Differs from the accepted keyword in one letter's case. The braces end this session
        // before the next one starts, since both use the same global form.
        GameSession game(folder.path(), {"Normal", "ShowTitle", "window"});
        EXPECT_EQ(game.draw().ScreenMode(), smFullScreen);
    }
    {
        GameSession game(folder.path(), {});
        EXPECT_EQ(game.draw().ScreenMode(), smFullScreen);
    }
}

TEST_F(MainLoopTest, TitleDefaultsToUntitled)
{
    // Replaces the fixture's ini with one that has no GameTitle but keeps the package flag.
    folder.write("Velmor.ini", "[Velmor]\r\nFullPackageFlag=1\r\n");
    GameSession game(folder.path(), {"Normal", "ShowTitle", "Window"});
    EXPECT_EQ(FormQelGameMain->Caption, "Untitled");
}

TEST_F(MainLoopTest, EveryPassCountsAFrameAndWaitsForIt)
{
    GameSession game(folder.path(), {"Normal", "ShowTitle", "Window"});
    // The first pass opens the title (logo and fades run frames of their own).
    ASSERT_TRUE(game.runFrames(1));
    // Passes are counted here, not frame waits: the opening pass runs several frames and still
    // adds 1.
    EXPECT_EQ(QelgSystem->FrameCount, 1);
    int32_t before = QelgSystem->FrameCount;
    // Taken after the opening pass, so its logo and fades do not count. 120 passes at 60 per
    // second make 2000 ms, and the bounds allow 10 ms either way.
    uint64_t t0 = time.nowMs();
    ASSERT_TRUE(game.runFrames(120));
    EXPECT_EQ(QelgSystem->FrameCount - before, 120);
    // Two seconds of game time at 60 frames per second.
    uint64_t elapsed = time.nowMs() - t0;
    EXPECT_GE(elapsed, 1990u);
    EXPECT_LE(elapsed, 2010u);
}

TEST_F(MainLoopTest, F12ResetsAfterItIsReleasedAndTwentyFrames)
{
    GameSession game(folder.path(), {"Normal", "ShowTitle", "Window"});
    // Leaves the title's id first, so that finding 6 again proves that the reset went back to the
    // title.
    QelgSystem->SceneId = 0;
    // F12 goes down now and comes up half a second later.
    testsupport::pushKeyDown(VK_F12);
    // The reset waits for the release inside a single pass, during which the test body cannot act;
    // the timer sends the key up from within that wait.
    platform::TimerId id = platform::startTimer(500, [] { testsupport::pushKeyUp(VK_F12); });
    uint64_t t0 = time.nowMs();
    ASSERT_TRUE(game.runFrames(1));
    platform::stopTimer(id);
    EXPECT_EQ(game.resets(), 1);
    EXPECT_EQ(QelgSystem->SceneId, 6);
    EXPECT_FALSE(platform::keyDown(VK_F12));
    // Held for 500 ms, then 20 more frames (333 ms).
    uint64_t elapsed = time.nowMs() - t0;
    // 500 ms held plus 20 frames of 16.7 ms make about 833 ms, inside the bounds of 820 and 860.
    EXPECT_GE(elapsed, 500u + 320u);
    EXPECT_LE(elapsed, 500u + 360u);
}

TEST_F(MainLoopTest, DisplayKeysWorkInsideTheMainLoop)
{
    GameSession game(folder.path(), {"Normal", "ShowTitle", "Window"});
    // F5 toggles the zoom, so the picture shrinks from 640x480 to the board's own size.
    game.holdKey(VK_F5, 2);
    game.runFrames(1);
    EXPECT_FALSE(game.draw().ScreenZoom());
    EXPECT_EQ(game.draw().DestRect, Rect(0, 0, 320, 240));
    game.holdKey(VK_F4, 2);
    game.runFrames(1);
    EXPECT_EQ(game.draw().ScreenMode(), smFullScreen);
    // Return also decides on the title: the cursor goes to "continue" first,
    // which without a saved game only sounds the buzzer.
    game.holdKey(VK_DOWN, 1);
    game.runFrames(1);
    testsupport::pushKeyDown(VK_RETURN, true);
    testsupport::pushKeyUp(VK_RETURN);
    game.runFrames(2);
    EXPECT_EQ(game.draw().ScreenMode(), smWindow);
}

TEST_F(MainLoopTest, ClosingTheWindowEndsTheLoop)
{
    GameSession game(folder.path(), {"Normal", "ShowTitle", "Window"});
    testsupport::pushCloseRequest();
    // runFrames gives false when the loop ends before the requested number of passes; the board is
    // gone by then.
    EXPECT_FALSE(game.runFrames(10));
    EXPECT_TRUE(game.ended());
    EXPECT_EQ(game.board(), nullptr);
}

TEST_F(MainLoopTest, BattleTestWithoutItsNumbersFailsWithTheMonsterGroupMessage)
{
    // Arguments 4 to 7 must be whole numbers. The rows fail for having none, for lacking the
    // seventh, for "x" and for the trailing space in "2 ". A sign is accepted: "-1" becomes the
    // condition and "+3" the terrain 3.
    struct {
        std::vector<std::string> args;
        bool ok;
    } cases[] = {
        {{"BattleTest"}, false},
        {{"BattleTest", "", "Window", "1", "0", "0"}, false},
        {{"BattleTest", "", "Window", "1", "x", "0", "1"}, false},
        {{"BattleTest", "", "Window", "1", "0", "0", "2 "}, false},
        {{"BattleTest", "", "Window", "12", "0", "-1", "+3"}, true},
    };
    for (auto& c : cases) {
        if (c.ok) {
            GameSession game(folder.path(), c.args);
            EXPECT_EQ(QelgSystem->SceneId, 2);
            EXPECT_EQ(BattleScene->MonsterGroupId, 12);
            EXPECT_EQ(BattleScene->Condition, -1);
            EXPECT_EQ(BattleScene->TerrainId, 3);
        } else {
            // The error leaves the constructor of the session, so ADD_FAILURE is reached only when
            // nothing was thrown.
            try {
                GameSession game(folder.path(), c.args);
                ADD_FAILURE() << "no error for " << c.args.size() << " arguments";
            } catch (const Exception& e) {
                EXPECT_EQ(e.Message, "Event script referenced a monster group that does not exist.");
            }
        }
    }
}

TEST_F(MainLoopTest, TheBoardIsPresentedEveryFrame)
{
    GameSession game(folder.path(), {"Normal", "ShowTitle", "Window"});
    TNimbraBoard& b = *game.board();
    // The reset left the brightness at 0, which would show a black picture.
    b.Brightness = 100;
    b.FillRect(Rect(0, 0, 320, 240), 0x00804020);
    b.FillRect(Rect(100, 80, 220, 160), 0x0000C0FF);
    game.runFrames(1);
    std::vector<uint32_t> px;
    int w = 0, h = 0;
    ASSERT_TRUE(FormQelGameMain->Window.readBack(px, w, h));
    ASSERT_EQ(w, 640);
    uint8_t r, g, bl;
    // The board holds 16-bit 565 pixels, which drop low colour bits. The expected colour is
    // therefore read from the board after the pass rather than taken from the fill constant.
    testsupport::rgb565ToRgb(b.Pixel(160, 120), r, g, bl);
    // The zoom doubles coordinates, so board pixel (160, 120) is window pixel (320, 240), at index
    // 240 * 640 + 320 = 153920. The mask drops the top byte, which carries no colour.
    uint32_t centre = px[size_t(240) * w + 320] & 0xFFFFFF;
    EXPECT_EQ(centre, (uint32_t(r) << 16) | (uint32_t(g) << 8) | bl);
    std::string out = testsupport::testOutputFolder() + "main_loop_board.png";
    EXPECT_TRUE(testsupport::writeBoardPng(b, out));
    EXPECT_NE(testsupport::frameHash(b), 0u);
}

// A pass whose update changes the scene goes on to the next pass at once:
// no draw, no present, no frame wait after the change (here the title's
// continue, which fades out before it sets the load screen); a pass on an id
// without a scene draws nothing, presents the board as it stands and waits.
TEST_F(MainLoopTest, ASceneChangeSkipsTheDrawAndTheWaitOfItsPass)
{
    testsupport::writeMinimalGameData(folder.path(), true);
    GameSession game(folder.path(), {"PLOWSKAR", "HideTitle", "Window"});
    // Saved before the first pass, because the title opens in that pass and must find the save to
    // enable continue.
    ASSERT_TRUE(QelgSaveData->SaveSlot(1));  // continue is offered
    ASSERT_TRUE(game.runFrames(2));
    ASSERT_TRUE(TitleScene->CommandWindow.IsOpen());
    ASSERT_TRUE(TitleScene->ContinueEnabled);
    TitleScene->CommandWindow.SetCursor(1);
    testsupport::pushKeyDown(VK_RETURN);  // handled in the next frame wait
    // This pass merely takes in the key press during its wait; the title acts on it in the next
    // pass, the one that is watched.
    ASSERT_TRUE(game.runFrames(1));
    testsupport::pushKeyUp(VK_RETURN);

    // Every frame wait of the pass, with the scene id it saw.
    std::vector<int> waits;
    bool waitedAfterChange = false;
    // A frame lasts about 16.7 ms, so a 1 ms timer fires within each wait. Waits are told apart by
    // the drawing object's frame count, and a call that sees an id other than 6 means that time
    // passed after the change.
    platform::TimerId id = platform::startTimer(1, [&] {
        if (waits.empty() || game.draw().FrameCount != waits.back()) waits.push_back(game.draw().FrameCount);
        if (QelgSystem->SceneId != 6) waitedAfterChange = true;
    });
    const int32_t frames = QelgSystem->FrameCount;
    ASSERT_TRUE(game.runFrames(1));
    platform::stopTimer(id);
    ASSERT_EQ(QelgSystem->SceneId, 5) << "the title opened the load screen";
    EXPECT_GT(waits.size(), 0u) << "the title's own fade waits";
    EXPECT_FALSE(waitedAfterChange) << "no frame wait after the scene changed";
    // The pass counts once although its fade waited for several frames.
    EXPECT_EQ(QelgSystem->FrameCount, frames + 1);

    // A pass on an id without a scene: nothing drawn, the board presented,
    // one wait.
    QelgSystem->SceneId = 9;
    TNimbraBoard& b = *game.board();
    b.Brightness = 100;
    b.FillRect(Rect(0, 0, 320, 240), 0x0000C0FF);
    const uint64_t t0 = time.nowMs();
    ASSERT_TRUE(game.runFrames(1));
    const uint64_t elapsed = time.nowMs() - t0;
    EXPECT_EQ(QelgSystem->FrameCount, frames + 2) << "one pass, one count";
    // One frame is about 16.7 ms: the lower bound rules out a pass without a wait, the upper one a
    // second wait.
    EXPECT_GE(elapsed, 15u);
    EXPECT_LE(elapsed, 18u);
    std::vector<uint32_t> px;
    int w = 0, h = 0;
    ASSERT_TRUE(FormQelGameMain->Window.readBack(px, w, h));
    uint8_t r, g, bl;
    testsupport::rgb565ToRgb(b.Pixel(0, 0), r, g, bl);
    EXPECT_EQ(px[0] & 0xFFFFFF, (uint32_t(r) << 16) | (uint32_t(g) << 8) | bl) << "presented as it stands";
}

// The scene is drawn and presented only while the loop lags by fewer than
// MaxLag div 2 = 10 frames; it waits for the next frame either way.
TEST_F(MainLoopTest, ThePassDrawsOnlyWhileFewerThanTenFramesBehind)
{
    GameSession game(folder.path(), {"PLOWSKAR", "HideTitle", "Window"});
    // Gets the opening of the title out of the way, so that the passes measured below are ordinary
    // ones with a single wait.
    ASSERT_TRUE(game.runFrames(2));
    ASSERT_TRUE(TitleScene->Opened);
    TNimbraDraw& draw = game.draw();
    TNimbraBoard& b = *game.board();
    // Reads the top left pixel of the window, which shows what was last presented, as opposed to
    // what is on the board.
    auto windowCorner = [] {
        std::vector<uint32_t> px;
        int w = 0, h = 0;
        EXPECT_TRUE(FormQelGameMain->Window.readBack(px, w, h));
        return px.empty() ? 0u : px[0] & 0xFFFFFF;
    };
    struct Case {
        int behind;
        bool drawn;
    };
    // 9 and 10 lie on the two sides of the limit; 20 equals MaxLag itself and must still give one
    // wait without a draw.
    for (Case c : {Case{0, true}, Case{9, true}, Case{10, false}, Case{15, false}, Case{20, false}}) {
        SCOPED_TRACE(c.behind);
        // A known picture presented, then a marker the title never draws.
        b.FillRect(Rect(0, 0, 320, 240), 0x00FF0000);
        draw.Present();
        const uint32_t presented = windowCorner();
        b.FillRect(Rect(0, 0, 320, 240), 0x00FF00FF);
        const uint16_t marker = b.Pixel(0, 0);
        // Restarts the timing so that the lag comes from the advance alone. 9 frames are 150000
        // microseconds; 10 are 166666 after truncation, and the assertion below makes sure that
        // this still counts as 10.
        draw.ResetTiming();
        time.advanceUs(uint64_t(c.behind) * 1000000 / 60);
        ASSERT_EQ(draw.Lag(), c.behind);
        const int32_t before = draw.FrameCount;
        ASSERT_TRUE(game.runFrames(1));
        // Draw and present are checked apart: when the pass skips them, the board keeps the marker
        // and the window keeps the picture presented before it.
        EXPECT_EQ(b.Pixel(0, 0) != marker, c.drawn) << "the title drew its black background";
        EXPECT_EQ(windowCorner() != presented, c.drawn) << "presented";
        EXPECT_EQ(draw.FrameCount, before + 1) << "one frame wait";
    }
}

// A scene that asks for it (the field while the message window closes) is
// drawn even when the loop is far behind.
TEST_F(MainLoopTest, AForcedDrawHappensEvenWhenFarBehind)
{
    testsupport::writeMinimalGameData(folder.path(), true);  // New Game needs a start map
    GameSession game(folder.path(), {"PLOWSKAR", "HideTitle", "Window"});
    ASSERT_TRUE(game.runFrames(2));
    game.holdKey(VK_RETURN, 1);  // New Game
    // New Game takes a number of passes to reach the field, scene 0, and open it. The limit of 200
    // makes a start that never gets there fail instead of hanging.
    for (int i = 0; i < 200 && !(QelgSystem->SceneId == 0 && FieldScene->Opened); ++i) ASSERT_TRUE(game.runFrames(1));
    ASSERT_TRUE(FieldScene->Opened);
    TNimbraDraw& draw = game.draw();
    for (bool forced : {false, true}) {
        SCOPED_TRACE(forced);
        // Set before the lag is made, so that the next pass finds both. The check below bears on
        // the forced round, where a flag still set would mean that the draw was skipped.
        FieldScene->ForceDraw = forced;
        draw.ResetTiming();
        // 15 frames are 250000 microseconds, beyond the limit of 10, so without the flag this pass
        // would not draw.
        time.advanceUs(uint64_t(15) * 1000000 / 60);
        ASSERT_EQ(draw.Lag(), 15);
        ASSERT_TRUE(game.runFrames(1));
        EXPECT_FALSE(FieldScene->ForceDraw && forced) << "the forced frame was drawn (its draw clears the flag)";
    }
}

// The game reset empties the message pool and closes the message window.
TEST_F(MainLoopTest, TheResetEmptiesTheMessagePoolAndClosesTheWindow)
{
    GameSession game(folder.path(), {"PLOWSKAR", "HideTitle", "Window"});
    ASSERT_TRUE(game.runFrames(1));
    // The second entry is an empty text, so the pool must also drop blank lines to reach a count
    // of 0.
    MessagePoolInstance->Add("left over");
    MessagePoolInstance->Add("");
    MessageWindowInstance->Setup(0, 160, 320, 80, false);
    ASSERT_TRUE(MessageWindowInstance->IsVisible());
    // Calls the reset directly, without the key release and the 20 frames that F12 waits for.
    FormQelGameMain->ResetGame();
    EXPECT_EQ(MessagePoolInstance->Count(), 0);
    EXPECT_FALSE(MessageWindowInstance->IsVisible());
}

}  // namespace
