// The shop, name-entry and debug scenes in the running player: the main
// loop runs each by its scene id, leaving returns to the field, and the
// game reset resets every scene but the debug scene.
#include <gtest/gtest.h>

#include "app/GameDataUnit.h"
#include "platform/Keys.h"
#include "scenes/QS_Debug.h"
#include "scenes/QS_Name.h"
#include "scenes/QS_Shop.h"
#include "state/QGD_System.h"
#include "tests/support/GameHarness.h"
#include "tests/support/MinimalGame.h"
#include "tests/support/TempFolder.h"
#include "tests/support/VirtualTime.h"

namespace {

using testsupport::GameSession;

class ScenesInThePlayer : public ::testing::Test {
protected:
    ScenesInThePlayer()
    {
        folder.write("Velmor.ini", "[Velmor]\r\nGameTitle=Test\r\nFullPackageFlag=1\r\n");
        testsupport::writeMinimalGameData(folder.path());
        platform::releaseAllKeys();
        testsupport::pumpEvents();
        testsupport::seedRandom();
    }
    testsupport::VirtualClockScope time;
    testsupport::TempFolder folder;
};

TEST_F(ScenesInThePlayer, EachSceneRunsByItsIdAndOnlyTheDebugSceneOutlivesTheReset)
{
    GameSession game(folder.path(), {"PLOWSKAR", "ShowTitle", "Window"});
    ASSERT_NE(ShopScene, nullptr);
    ASSERT_NE(NameScene, nullptr);
    ASSERT_NE(DebugScene, nullptr);
    EXPECT_EQ(SceneOfId(3), ShopScene);
    EXPECT_EQ(SceneOfId(4), NameScene);
    EXPECT_EQ(SceneOfId(8), DebugScene);
    game.runFrames(1);

    // A buy-only shop with nothing to sell: open, then cancel back out.
    ShopScene->ShopKind = 1;
    ShopScene->Goods.clear();
    QelgSystem->SceneId = 3;
    game.runFrames(2);
    EXPECT_TRUE(ShopScene->Opened);
    EXPECT_EQ(game.board()->Brightness, 100) << "faded in";
    game.holdKey(VK_ESCAPE, 2);
    EXPECT_EQ(QelgSystem->SceneId, 0);
    EXPECT_FALSE(ShopScene->Opened);
    EXPECT_EQ(game.board()->Brightness, 0) << "faded out";

    // The debug scene and the shop both open, then the game restarts.
    DebugSwitchPage = 3;
    QelgSystem->SceneId = 8;
    game.runFrames(2);
    ASSERT_TRUE(DebugScene->Opened);
    EXPECT_EQ(DebugScene->RangeWindow.Cursor, 3);
    ShopScene->Opened = true;
    testsupport::pushKeyDown(VK_F12);
    testsupport::pushKeyUp(VK_F12);
    game.runFrames(1);
    ASSERT_EQ(game.resets(), 1);
    EXPECT_FALSE(ShopScene->Opened) << "reset with the game";
    EXPECT_TRUE(DebugScene->Opened) << "the debug scene is left as it was";
    EXPECT_EQ(DebugSwitchPage, 3);
    DebugSwitchPage = 0;
    DebugScene->Reset();
}

}  // namespace
