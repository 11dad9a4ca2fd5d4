// The player started on the sample game the build writes, as ./play starts
// it: the data files load, the main loop runs at 60 frames per second and
// closing the window ends the program with status 0.
#include <gtest/gtest.h>

#include <string>

#include "app/GameDataUnit.h"
#include "database/QD_Database.h"
#include "database/QD_Map.h"
#include "database/QD_MapTree.h"
#include "database/QD_Monster.h"
#include "database/QD_Player.h"
#include "database/QD_Resource.h"
#include "database/QD_System.h"
#include "platform/Events.h"
#include "platform/Folders.h"
#include "platform/Registry.h"
#include "platform/Timers.h"
#include "state/QGD_System.h"
#include "tests/support/GameHarness.h"
#include "tests/support/KeyPress.h"
#include "tests/support/TempFolder.h"
#include "tests/support/VirtualTime.h"

namespace {

const std::string kGame = std::string(VELMOR_BINARY_DIR) + "/game/";

class SampleGameStartup : public ::testing::Test {
protected:
    SampleGameStartup()
    {
        // The product settings live in a folder of the test, never the user's.
        ProductRegistry.setPath(settings.path() + "Tessary.ini");
        ProductRegistry.create();
    }
    ~SampleGameStartup() override
    {
        ProductRegistry.setPath("");
        platform::setExecutablePath("");
        GameFolder.clear();
    }
    testsupport::TempFolder settings;
};

TEST_F(SampleGameStartup, LoadsTheDatabaseAndTheMapTree)
{
    testsupport::VirtualClockScope time;
    testsupport::GameSession game(kGame, {"Normal", "ShowTitle", "Window"});
    ASSERT_NE(QelDatabaseRoot, nullptr);
    ASSERT_NE(QelSystem, nullptr);
    EXPECT_EQ(QelPlayer->Count(), 4);
    EXPECT_EQ(QelMonster->Count(), 8);
    EXPECT_FALSE(QelSystem->TitleGraphic.empty());
    ASSERT_NE(QelMapTree, nullptr);
    EXPECT_GE(QelMapTree->Count(), 5);
    EXPECT_EQ(FormQelGameMain->Caption, "Velmor Sample Quest");
    EXPECT_TRUE(game.runFrames(60));
}

TEST_F(SampleGameStartup, ProgramMainRunsTheSampleGameAndClosesWithStatusZero)
{
    testsupport::VirtualClockScope time;
    std::string exe = kGame + "Velmor";
    std::string a1 = "Normal", a2 = "ShowTitle", a3 = "Window";
    char* argv[] = {exe.data(), a1.data(), a2.data(), a3.data(), nullptr};
    platform::clearTerminated();
    int closes = 0;
    int32_t framesAtClose = 0;
    uint64_t t0 = time.nowMs();
    platform::TimerId id = platform::startTimer(2000, [&] {
        ++closes;
        framesAtClose = QelgSystem ? QelgSystem->FrameCount : -1;
        testsupport::pushCloseRequest();
    });
    int status = ProgramMain(4, argv);
    platform::stopTimer(id);
    platform::clearTerminated();
    EXPECT_EQ(status, 0);
    EXPECT_EQ(closes, 1);
    EXPECT_EQ(GameFolder, kGame);
    // The main loop ran (the title's logo and fades run inside its first
    // pass) and the close ended the program at once.
    EXPECT_GE(framesAtClose, 1);
    EXPECT_LE(time.nowMs() - t0, 2100u);
    EXPECT_EQ(QelgSystem, nullptr);
    EXPECT_EQ(QelDatabaseRoot, nullptr);  // freed with the form
}

}  // namespace
