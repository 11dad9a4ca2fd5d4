/*
 * Checks how TMultiInput turns keyboard, mouse and joystick state into button words. Tests queue
 * synthetic events, pumpEvents delivers them to the platform layer, and the next Update works out
 * Held, Pressed, Repeated and Direction from what has arrived. The joystick bypasses the queue: a
 * test sets its position directly and Update picks it up. Each Update stands for one frame, so the
 * number of calls matters as much as the order of events. Key, focus and joystick state outlives a
 * single test, so the fixture resets it before and after.
 */
#include "media/MultiInput.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/Events.h"
#include "platform/Keys.h"
#include "tests/support/KeyPress.h"

namespace {

using testsupport::pumpEvents;
using testsupport::pushKeyDown;
using testsupport::pushKeyUp;

class MultiInputTest : public ::testing::Test {
protected:
    MultiInputTest()
    {
        platform::setActive(true);
        platform::setVirtualJoystick(std::nullopt);
        // Drain leftover events before releasing the keys; in the other order a key press still in
        // the queue would be delivered after the release and leak into this test.
        pumpEvents();
        platform::releaseAllKeys();
        input = std::make_unique<TMultiInput>();
    }
    ~MultiInputTest() override
    {
        // The input goes first, while the platform state is still as the test left it; the resets
        // below then run with no input object alive.
        input.reset();
        platform::setVirtualJoystick(std::nullopt);
        platform::setActive(true);
        platform::releaseAllKeys();
    }

    // Delivers the key but does not call Update, so a test can gather several changes into one
    // frame or look at the state in between.
    void down(int vk)
    {
        pushKeyDown(vk);
        pumpEvents();
    }
    void up(int vk)
    {
        pushKeyUp(vk);
        pumpEvents();
    }

    std::unique_ptr<TMultiInput> input;
};

TEST_F(MultiInputTest, KeysMapToTheirLogicalButtons)
{
    // A key may set two bits: numpad 2 gives IB_DOWN plus the digit bit, IB_DIGIT0 shifted left by
    // 2. Several keys share a button, and Q stands for the unmapped ones with 0.
    struct {
        int vk;
        uint32_t buttons;
    } cases[] = {
        {VK_DOWN, IB_DOWN},          {VK_NUMPAD0 + 2, IB_DOWN | (IB_DIGIT0 << 2)},
        {'J', IB_DOWN},              {'H', IB_LEFT},
        {'L', IB_RIGHT},             {'K', IB_UP},
        {VK_SPACE, IB_DECISION},     {VK_RETURN, IB_DECISION},
        {'Z', IB_DECISION},          {VK_ESCAPE, IB_CANCEL},
        {VK_INSERT, IB_CANCEL},      {'X', IB_CANCEL},
        {'N', IB_CANCEL},            {VK_NUMPAD0, IB_CANCEL | IB_DIGIT0},
        {'7', IB_DIGIT0 << 7},       {VK_ADD, IB_PLUS},
        {VK_SUBTRACT, IB_MINUS},     {VK_MULTIPLY, IB_TIMES},
        {VK_DIVIDE, IB_DIVIDE},      {VK_DECIMAL, IB_DECIMAL},
        {VK_LSHIFT, IB_SHIFT},       {VK_RCONTROL, IB_CTRL},
        {'Q', 0},
    };
    for (auto c : cases) {
        down(c.vk);
        input->Update();
        EXPECT_EQ(input->Held, c.buttons) << std::hex << c.vk;
        EXPECT_EQ(input->Pressed, c.buttons) << std::hex << c.vk;
        up(c.vk);
        // This Update has to bring Held back to 0, otherwise the next key in the table would not
        // start from a clean state and its Pressed check would mean nothing.
        input->Update();
        EXPECT_EQ(input->Held, 0u);
    }
}

// Keys as a German or French keyboard, or one with NumLock off, sends them.
TEST_F(MultiInputTest, ButtonsFollowTheLayoutsLabelsAndNumLock)
{
    // Builds the event by hand because scancode, keycode and modifier state must vary
    // independently here, as when the Z label sits on the scancode of a US Y.
    auto key = [](bool down, SDL_Scancode sc, SDL_Keycode sym, Uint16 mod) {
        SDL_Event e{};
        e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
        e.key.keysym.scancode = sc;
        e.key.keysym.sym = sym;
        e.key.keysym.mod = mod;
        SDL_PushEvent(&e);
        pumpEvents();
    };
    // Letters follow the keycode, not the position. On the keypad NumLock decides just the digit
    // and decimal bits: keypad 2 loses its digit bit without it but stays IB_DOWN, while keypad 5
    // has no direction to fall back on and gives 0.
    struct {
        const char* what;
        SDL_Scancode sc;
        SDL_Keycode sym;
        Uint16 mod;
        uint32_t buttons;
    } cases[] = {
        {"QWERTZ Z", SDL_SCANCODE_Y, SDLK_z, KMOD_NUM, IB_DECISION},
        {"QWERTZ Y where US keyboards have Z", SDL_SCANCODE_Z, SDLK_y, KMOD_NUM, 0},
        {"AZERTY Z", SDL_SCANCODE_W, SDLK_z, KMOD_NONE, IB_DECISION},
        {"AZERTY W where US keyboards have Z", SDL_SCANCODE_Z, SDLK_w, KMOD_NONE, 0},
        {"AZERTY comma where US keyboards have M", SDL_SCANCODE_M, SDLK_COMMA, KMOD_NONE, 0},
        {"keypad 2, NumLock on", SDL_SCANCODE_KP_2, SDLK_KP_2, KMOD_NUM, IB_DOWN | (IB_DIGIT0 << 2)},
        {"keypad 2, NumLock off", SDL_SCANCODE_KP_2, SDLK_KP_2, KMOD_NONE, IB_DOWN},
        {"keypad 8, NumLock off", SDL_SCANCODE_KP_8, SDLK_KP_8, KMOD_NONE, IB_UP},
        {"keypad 0, NumLock on", SDL_SCANCODE_KP_0, SDLK_KP_0, KMOD_NUM, IB_CANCEL | IB_DIGIT0},
        {"keypad 0, NumLock off", SDL_SCANCODE_KP_0, SDLK_KP_0, KMOD_NONE, IB_CANCEL},
        {"keypad 5, NumLock on", SDL_SCANCODE_KP_5, SDLK_KP_5, KMOD_NUM, IB_DIGIT0 << 5},
        {"keypad 5, NumLock off", SDL_SCANCODE_KP_5, SDLK_KP_5, KMOD_NONE, 0},
        {"keypad decimal, NumLock on", SDL_SCANCODE_KP_PERIOD, SDLK_KP_PERIOD, KMOD_NUM, IB_DECIMAL},
        {"keypad decimal, NumLock off", SDL_SCANCODE_KP_PERIOD, SDLK_KP_PERIOD, KMOD_NONE, 0},
    };
    for (auto c : cases) {
        SCOPED_TRACE(c.what);
        key(true, c.sc, c.sym, c.mod);
        input->Update();
        EXPECT_EQ(input->Held, c.buttons);
        key(false, c.sc, c.sym, c.mod);
        input->Update();
        EXPECT_EQ(input->Held, 0u);
    }
}

TEST_F(MultiInputTest, MouseButtonsCount)
{
    // SDL numbers the left button 1 and the right button 3; 2 is the middle one.
    testsupport::pushMouseButton(1, true);
    testsupport::pushMouseButton(3, true);
    pumpEvents();
    input->Update();
    EXPECT_EQ(input->Held, IB_MOUSE_LEFT | IB_MOUSE_RIGHT);
    testsupport::pushMouseButton(1, false);
    testsupport::pushMouseButton(3, false);
    pumpEvents();
    input->Update();
    EXPECT_EQ(input->Held, 0u);
}

TEST_F(MultiInputTest, ATapBetweenTwoUpdatesIsPressedButNotRepeated)
{
    input->Update();
    // Both events arrive in one pump, so the key is already up when Update runs. Pressed must
    // still report the tap, exactly once, though Held never shows it.
    pushKeyDown('Z');
    pushKeyUp('Z');
    pumpEvents();
    input->Update();
    EXPECT_EQ(input->Pressed, IB_DECISION);
    EXPECT_EQ(input->Held, 0u);
    EXPECT_EQ(input->Repeated, 0u);
    input->Update();
    EXPECT_EQ(input->Pressed, 0u);
}

TEST_F(MultiInputTest, APressIsAnEdgeOfTheButtonNotOfAKey)
{
    down(VK_SPACE);
    input->Update();
    EXPECT_EQ(input->Pressed, IB_DECISION);
    down(VK_RETURN);  // the same button, already held
    input->Update();
    EXPECT_EQ(input->Pressed, 0u);
    // Return still holds the shared button, so letting Space go neither clears Held nor creates a
    // new edge.
    up(VK_SPACE);
    input->Update();
    EXPECT_EQ(input->Held, IB_DECISION);
    EXPECT_EQ(input->Pressed, 0u);
    up(VK_RETURN);
}

TEST_F(MultiInputTest, RepeatFiresOnThePressFrameThenEveryFourFrom24)
{
    down('Z');
    std::vector<int> fired;
    for (int frame = 1; frame <= 40; ++frame) {
        input->Update();
        if (input->Repeated == IB_DECISION) fired.push_back(frame);
        else EXPECT_EQ(input->Repeated, 0u);
    }
    // The first repeat comes on frame 24 and then every 4 frames: 24, 28, 32, 36, 40.
    EXPECT_EQ(fired, (std::vector<int>{1, 24, 28, 32, 36, 40}));

    // Pressing cancel while holding decision moves the repeat to cancel.
    down('X');
    fired.clear();
    std::vector<uint32_t> bits;
    for (int frame = 1; frame <= 28; ++frame) {
        input->Update();
        if (input->Repeated) {
            fired.push_back(frame);
            bits.push_back(input->Repeated);
        }
    }
    EXPECT_EQ(fired, (std::vector<int>{1, 24, 28}));
    EXPECT_EQ(bits, (std::vector<uint32_t>(3, IB_CANCEL)));

    // Releasing cancel stops the repeat; decision does not take it back.
    up('X');
    // Thirty frames outlast the 24-frame delay, so a repeat restarted for decision would show up
    // here.
    for (int frame = 0; frame < 30; ++frame) {
        input->Update();
        EXPECT_EQ(input->Repeated, 0u);
    }
    up('Z');
}

TEST_F(MultiInputTest, OnlyTheHighestBitOfASimultaneousPressRepeats)
{
    // Both keys go into one pump so that a single Update sees them as simultaneous; calling down()
    // twice would work too, as it does not update.
    pushKeyDown(VK_UP);
    pushKeyDown(VK_SPACE);
    pumpEvents();
    input->Update();
    EXPECT_EQ(input->Pressed, IB_UP | IB_DECISION);
    EXPECT_EQ(input->Repeated, IB_DECISION);
    EXPECT_EQ(input->RepeatButton, 4);
    up(VK_UP);
    up(VK_SPACE);
}

TEST_F(MultiInputTest, TheNewerAxisWinsAndReleasingItReturnsToTheOlder)
{
    down(VK_UP);
    input->Update();
    // Direction follows the numeric keypad: 8 up, 6 right, 4 left, 2 down, 0 none.
    EXPECT_EQ(input->Direction, 8);
    down(VK_RIGHT);
    input->Update();
    EXPECT_EQ(input->Direction, 6);
    up(VK_RIGHT);
    input->Update();
    EXPECT_EQ(input->Direction, 8);
    up(VK_UP);

    down(VK_LEFT);
    input->Update();
    EXPECT_EQ(input->Direction, 4);
    down(VK_DOWN);
    input->Update();
    EXPECT_EQ(input->Direction, 2);
    down(VK_RIGHT);  // left and right cancel out
    input->Update();
    EXPECT_EQ(input->Direction, 2);
    // With down gone, left and right are both still held and cancel out, which leaves 0 rather
    // than the older 4.
    up(VK_DOWN);
    input->Update();
    EXPECT_EQ(input->Direction, 0);
    up(VK_LEFT);
    up(VK_RIGHT);
    input->Update();
    EXPECT_EQ(input->Direction, 0);
}

TEST_F(MultiInputTest, UpAndRightTogetherRightAfterStartGiveRight)
{
    // The fresh input has no earlier direction to compare with, so neither axis is newer when both
    // arrive in the first Update; the horizontal one wins.
    pushKeyDown(VK_UP);
    pushKeyDown(VK_RIGHT);
    pumpEvents();
    input->Update();
    EXPECT_EQ(input->Direction, 6);
    up(VK_UP);
    up(VK_RIGHT);
}

TEST_F(MultiInputTest, AltDisablesOnlyTheKeyTable)
{
    down(VK_LMENU);
    down('Z');
    down(VK_LSHIFT);
    down(VK_LCONTROL);
    testsupport::pushMouseButton(1, true);
    pumpEvents();
    input->Update();
    EXPECT_EQ(input->Held, IB_SHIFT | IB_CTRL | IB_MOUSE_LEFT);
    up(VK_LMENU);
    input->Update();
    EXPECT_EQ(input->Held, IB_DECISION | IB_SHIFT | IB_CTRL | IB_MOUSE_LEFT);
    // Letting Alt go makes the held key a new press.
    EXPECT_EQ(input->Pressed, IB_DECISION);
    // Merely queued here; the pump inside up('Z') delivers it.
    testsupport::pushMouseButton(1, false);
    up('Z');
    up(VK_LSHIFT);
    up(VK_LCONTROL);
}

TEST_F(MultiInputTest, InactiveZeroesEveryWord)
{
    down('Z');
    input->Update();
    ASSERT_EQ(input->Held, IB_DECISION);
    platform::setActive(false);
    // Read before any Update: dropping the active flag alone must already empty the words. The
    // Update below then checks that they stay empty although Z was never released.
    EXPECT_EQ(input->Held, 0u);
    EXPECT_EQ(input->Pressed, 0u);
    EXPECT_EQ(input->Repeated, 0u);
    input->Update();
    EXPECT_EQ(input->Held, 0u);
    EXPECT_EQ(input->Live, 0u);
    EXPECT_EQ(input->Pending, 0u);
    // Losing the focus through the window releases the keys as well.
    platform::setActive(true);
    testsupport::pushFocus(false);
    pumpEvents();
    EXPECT_FALSE(platform::keyDown('Z'));
    testsupport::pushFocus(true);
    pumpEvents();
    // Z got no key-up event, yet it must not come back with the focus; it needs a new press.
    input->Update();
    EXPECT_EQ(input->Held, 0u);
}

TEST_F(MultiInputTest, FlushDropsGatheredPresses)
{
    pushKeyDown('X');
    pumpEvents();
    // No Update has run since the key went down. Flush discards the press edge but leaves Held
    // showing the key that is physically down.
    input->Flush();
    EXPECT_EQ(input->Pressed, 0u);
    EXPECT_EQ(input->Held, IB_CANCEL);
    up('X');
}

TEST_F(MultiInputTest, JoystickWithADeadZoneOf25Percent)
{
    platform::JoystickPos centre;
    platform::setVirtualJoystick(centre);
    // The fixture built its input with no joystick set, so a new one is made now that the stick
    // exists. The limits lie 8191 either side of the centre 32767, a quarter of it rounded down:
    // 24576 and 40958.
    input = std::make_unique<TMultiInput>();
    ASSERT_FALSE(input->JoystickAbsent);
    EXPECT_EQ(input->JoyXLow, 24576u);
    EXPECT_EQ(input->JoyXHigh, 40958u);
    EXPECT_EQ(input->JoyYLow, 24576u);
    EXPECT_EQ(input->JoyYHigh, 40958u);
    // The limits themselves count as centred: x 24576 gives nothing and 24575 gives left, y 40958
    // gives nothing and 40959 would be past the edge. Several stick buttons share one logical
    // button, and 0x40 maps to none.
    struct {
        uint32_t x, y, buttons, held;
    } cases[] = {
        {32767, 32767, 0, 0},
        {24576, 40958, 0, 0},  // on the edges: still centred
        {24575, 32767, 0, IB_LEFT},
        {40959, 32767, 0, IB_RIGHT},
        {32767, 0, 0, IB_UP},
        {32767, 65535, 0, IB_DOWN},
        {0, 0, 0, IB_LEFT | IB_UP},
        {32767, 32767, 0x1, IB_DECISION},
        {32767, 32767, 0x4, IB_DECISION},
        {32767, 32767, 0x2, IB_CANCEL},
        {32767, 32767, 0x8, IB_SHIFT},
        {32767, 32767, 0x20, IB_SHIFT},
        {32767, 32767, 0x40, 0},
    };
    for (auto c : cases) {
        // The position is replaced as a whole, so a direction or button from the previous case
        // must vanish from Held without any release event.
        platform::setVirtualJoystick(platform::JoystickPos{c.x, c.y, c.buttons});
        input->Update();
        EXPECT_EQ(input->Held, c.held) << c.x << "," << c.y << " " << c.buttons;
    }
    // Alt leaves the joystick alone.
    down(VK_LMENU);
    platform::setVirtualJoystick(platform::JoystickPos{0, 32767, 0});
    input->Update();
    EXPECT_EQ(input->Held, IB_LEFT);
    up(VK_LMENU);
}

TEST_F(MultiInputTest, NoJoystickMeansAbsent)
{
    // The fixture cleared the virtual joystick before building the input. Update must still run
    // and report no buttons.
    EXPECT_TRUE(input->JoystickAbsent);
    input->Update();
    EXPECT_EQ(input->Held, 0u);
}

}  // namespace
