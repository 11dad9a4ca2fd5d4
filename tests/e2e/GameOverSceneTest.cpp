// The game-over scene of the sample game: the picture fades in over 100
// frames, presses during the fade are dropped, and a press afterwards fades
// out and resets the game to the title.
#include <gtest/gtest.h>

#include <string>

#include "app/GameDataUnit.h"
#include "database/QD_Database.h"
#include "database/QD_Resource.h"
#include "database/QD_System.h"
#include "platform/Events.h"
#include "platform/Keys.h"
#include "scenes/QS_GameOver.h"
#include "state/QGD_System.h"
#include "tests/support/GameHarness.h"
#include "tests/support/KeyPress.h"
#include "tests/support/TempFolder.h"
#include "tests/support/VirtualTime.h"

namespace {

const std::string kGame = std::string(VELMOR_BINARY_DIR) + "/game/";

class SampleGameOver : public ::testing::Test {
protected:
    SampleGameOver()
    {
        ProductRegistry.setPath(settings.path() + "Tessary.ini");
        ProductRegistry.create();
        platform::releaseAllKeys();
        testsupport::pumpEvents();
        testsupport::seedRandom();
    }
    ~SampleGameOver() override
    {
        ProductRegistry.setPath("");
        GameFolder.clear();
    }
    testsupport::VirtualClockScope time;
    testsupport::TempFolder settings;
};

TEST_F(SampleGameOver, FadesInThePictureAndAPressResetsToTheTitle)
{
    testsupport::GameSession game(kGame, {"PLOWSKAR", "ShowTitle", "Window"});
    game.runFrames(2);
    // A defeat leaves the screen erased before the scene id becomes 7.
    game.board()->Brightness = 0;
    QelgSystem->SceneId = 7;

    // A press while the picture fades in is dropped at the end of the fade.
    testsupport::pushKeyDown(VK_RETURN);
    uint64_t t0 = time.nowMs();
    game.runFrames(1);  // opens: the whole 100-frame fade runs in this pass
    testsupport::pushKeyUp(VK_RETURN);
    EXPECT_GE(time.nowMs() - t0, 100u * 1000 / 60);
    ASSERT_TRUE(GameOverScene->Opened);
    EXPECT_EQ(game.board()->Brightness, 100);
    game.runFrames(3);
    EXPECT_EQ(QelgSystem->SceneId, 7);
    EXPECT_EQ(game.resets(), 0);

    // The picture covers the screen.
    TNimbraBoard expected;
    expected.SetSize(320, 240);
    expected.DrawSheet(0, 0, GameOverScene->Picture, GameOverScene->Picture.GetBoundsRect());
    EXPECT_EQ(GameOverScene->Picture.Width, 320);
    EXPECT_EQ(game.board()->Pixel(160, 120), expected.Pixel(160, 120));

    // A press after the fade: out by 1 per frame, then the reset to the title.
    game.holdKey(VK_RETURN, 1);
    game.runFrames(2);
    EXPECT_EQ(game.resets(), 1);
    EXPECT_EQ(QelgSystem->SceneId, 6);
    EXPECT_FALSE(GameOverScene->Opened);
}

}  // namespace
