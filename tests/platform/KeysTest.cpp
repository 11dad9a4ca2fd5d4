#include "platform/Keys.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <initializer_list>

#include "platform/Events.h"
#include "tests/support/KeyPress.h"

namespace {

class KeysTest : public ::testing::Test {
protected:
    KeysTest()
    {
        testsupport::pumpEvents();
        platform::releaseAllKeys();
    }
    ~KeysTest() override { platform::releaseAllKeys(); }
};

TEST_F(KeysTest, PushedKeyEventsUpdateTheTable)
{
    for (int vk : std::initializer_list<int>{VK_F12, VK_F9, VK_RETURN, VK_SPACE, VK_ESCAPE, VK_UP, 'A', 'Z', '0', '9', VK_NUMPAD0 + 5,
                   VK_ADD, VK_DECIMAL, VK_INSERT}) {
        EXPECT_FALSE(platform::keyDown(vk)) << vk;
        testsupport::pushKeyDown(vk);
        testsupport::pumpEvents();
        EXPECT_TRUE(platform::keyDown(vk)) << vk;
        testsupport::pushKeyUp(vk);
        testsupport::pumpEvents();
        EXPECT_FALSE(platform::keyDown(vk)) << vk;
    }
}

TEST_F(KeysTest, ShiftControlAndAltAnswerForEitherKey)
{
    struct {
        int generic, left, right;
    } groups[] = {{VK_SHIFT, VK_LSHIFT, VK_RSHIFT}, {VK_CONTROL, VK_LCONTROL, VK_RCONTROL}, {VK_MENU, VK_LMENU, VK_RMENU}};
    for (auto g : groups) {
        for (int side : {g.left, g.right}) {
            testsupport::pushKeyDown(side);
            testsupport::pumpEvents();
            EXPECT_TRUE(platform::keyDown(g.generic)) << side;
            testsupport::pushKeyUp(side);
            testsupport::pumpEvents();
            EXPECT_FALSE(platform::keyDown(g.generic)) << side;
        }
    }
}

TEST_F(KeysTest, ScancodesAndVirtualKeysRoundTrip)
{
    for (int vk : std::initializer_list<int>{VK_BACK, VK_TAB, VK_RETURN, VK_ESCAPE, VK_SPACE, VK_LEFT, VK_DOWN, VK_DELETE, VK_F1, VK_F12,
                   VK_NUMPAD0, VK_NUMPAD0 + 9, VK_MULTIPLY, VK_DIVIDE, VK_SUBTRACT, VK_LSHIFT, VK_RMENU, 'A', 'M',
                   'Z', '0', '5'})
        EXPECT_EQ(platform::vkFromScancode(platform::scancodeFromVk(vk)), vk) << vk;
    EXPECT_EQ(platform::vkFromScancode(SDL_SCANCODE_KP_ENTER), VK_RETURN);
    EXPECT_EQ(platform::scancodeFromVk(VK_SHIFT), SDL_SCANCODE_LSHIFT);
    EXPECT_EQ(platform::vkFromScancode(SDL_SCANCODE_UNKNOWN), 0);
}

TEST_F(KeysTest, MouseButtonsAndFocusLoss)
{
    testsupport::pushMouseButton(SDL_BUTTON_LEFT, true);
    testsupport::pushMouseButton(SDL_BUTTON_RIGHT, true);
    testsupport::pushKeyDown(VK_F12);
    testsupport::pumpEvents();
    EXPECT_TRUE(platform::keyDown(VK_LBUTTON));
    EXPECT_TRUE(platform::keyDown(VK_RBUTTON));
    // Releases made while another window has the focus never reach us, so
    // losing the focus forgets every key.
    testsupport::pushFocus(false);
    testsupport::pumpEvents();
    EXPECT_FALSE(platform::keyDown(VK_LBUTTON));
    EXPECT_FALSE(platform::keyDown(VK_RBUTTON));
    EXPECT_FALSE(platform::keyDown(VK_F12));
    testsupport::pushFocus(true);
    testsupport::pumpEvents();
    EXPECT_TRUE(platform::isActive());
}

TEST_F(KeysTest, VirtualJoystickStandsInForJoystickZero)
{
    platform::setVirtualJoystick(platform::JoystickPos{100, 65535, 0x5});
    EXPECT_EQ(platform::joystickCount(), 1);
    platform::JoystickCaps caps;
    ASSERT_TRUE(platform::joystickCaps(0, caps));
    EXPECT_EQ(caps.xMin, 0u);
    EXPECT_EQ(caps.xMax, 65535u);
    platform::JoystickPos pos;
    ASSERT_TRUE(platform::joystickPosition(0, pos));
    EXPECT_EQ(pos.x, 100u);
    EXPECT_EQ(pos.y, 65535u);
    EXPECT_EQ(pos.buttons, 0x5u);
    EXPECT_FALSE(platform::joystickPosition(1, pos));
    platform::setVirtualJoystick(std::nullopt);
}

}  // namespace
