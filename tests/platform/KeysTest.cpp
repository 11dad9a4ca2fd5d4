#include "platform/Keys.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

#include "platform/Events.h"
#include "tests/support/KeyPress.h"

namespace {

class KeysTest : public ::testing::Test {
protected:
    KeysTest()
    {
        // Pump first, then release: an event left in the queue by earlier code would otherwise
        // press its key after the table had been cleared.
        testsupport::pumpEvents();
        platform::releaseAllKeys();
    }
    ~KeysTest() override { platform::releaseAllKeys(); }
};

TEST_F(KeysTest, PushedKeyEventsUpdateTheTable)
{
    // The element type is spelled out because the list mixes char literals such as 'A' with int
    // values such as VK_NUMPAD0 + 5, from which a bare braced list could not deduce one type.
    for (int vk : std::initializer_list<int>{VK_F12, VK_F9, VK_RETURN, VK_SPACE, VK_ESCAPE, VK_UP, 'A', 'Z', '0', '9', VK_NUMPAD0 + 5,
                   VK_ADD, VK_DECIMAL, VK_INSERT}) {
        // Checked before the press, so that a key already held cannot make the check after it pass
        // by itself.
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
            // Only the left or right key was pushed; the generic code has to be answered from its
            // two sides.
            EXPECT_TRUE(platform::keyDown(g.generic)) << side;
            testsupport::pushKeyUp(side);
            testsupport::pumpEvents();
            EXPECT_FALSE(platform::keyDown(g.generic)) << side;
        }
    }
}

TEST_F(KeysTest, ScancodesAndVirtualKeysRoundTrip)
{
    // On a US keyboard with NumLock on, the key of every virtual key gives it back.
    for (int vk : std::initializer_list<int>{VK_BACK, VK_TAB, VK_RETURN, VK_ESCAPE, VK_SPACE, VK_LEFT, VK_DOWN, VK_DELETE, VK_F1, VK_F12,
                   VK_NUMPAD0, VK_NUMPAD0 + 9, VK_DECIMAL, VK_MULTIPLY, VK_DIVIDE, VK_SUBTRACT, VK_LSHIFT, VK_RMENU, 'A', 'M',
                   'Z', '0', '5'}) {
        int sc = platform::scancodeFromVk(vk);
        // The last argument is NumLock. It must be true here, since keypad 0 and the keypad period
        // would otherwise come back as VK_INSERT and VK_DELETE.
        EXPECT_EQ(platform::vkOfKey(sc, SDL_GetKeyFromScancode(SDL_Scancode(sc)), true), vk) << vk;
    }
    // Two scancodes share VK_RETURN, so going from scancode to virtual key and back need not
    // return to the same key.
    EXPECT_EQ(platform::vkOfKey(SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER, false), VK_RETURN);
    // A generic code has no key of its own and is given the left one.
    EXPECT_EQ(platform::scancodeFromVk(VK_SHIFT), SDL_SCANCODE_LSHIFT);
    EXPECT_EQ(platform::vkOfKey(SDL_SCANCODE_UNKNOWN, SDLK_UNKNOWN, true), 0);
}

// Takes scancode, keycode and modifiers separately, so a case can imitate a foreign layout or a
// NumLock state whatever the machine running the test has. It pumps before returning, so keyDown
// can be asked straight away.
void pushRawKey(bool down, SDL_Scancode sc, SDL_Keycode sym, Uint16 mod, bool repeat = false)
{
    platform::initEvents();
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.scancode = sc;
    e.key.keysym.sym = sym;
    e.key.keysym.mod = mod;
    e.key.repeat = repeat ? 1 : 0;
    // SDL copies the event into its queue, so a local variable is enough.
    SDL_PushEvent(&e);
    testsupport::pumpEvents();
}

// The virtual keys held, of those a case may give.
std::vector<int> heldOf(std::initializer_list<int> watched)
{
    // The result keeps the order of the watched list, and keys outside that list go unnoticed.
    std::vector<int> held;
    for (int vk : watched)
        if (platform::keyDown(vk)) held.push_back(vk);
    return held;
}

TEST_F(KeysTest, LettersFollowTheLayoutsLabelsAndOtherKeysTheirPlace)
{
    struct Case {
        const char* what;
        SDL_Scancode sc;
        SDL_Keycode sym;
        int vk;  // 0: none
    } cases[] = {
        {"QWERTZ: the key labelled Z, where US keyboards have Y", SDL_SCANCODE_Y, SDLK_z, 'Z'},
        {"QWERTZ: the key labelled Y, where US keyboards have Z", SDL_SCANCODE_Z, SDLK_y, 'Y'},
        {"AZERTY: Z where US keyboards have W", SDL_SCANCODE_W, SDLK_z, 'Z'},
        {"AZERTY: A where US keyboards have Q", SDL_SCANCODE_Q, SDLK_a, 'A'},
        {"AZERTY: X stays", SDL_SCANCODE_X, SDLK_x, 'X'},
        {"AZERTY: M beside L", SDL_SCANCODE_SEMICOLON, SDLK_m, 'M'},
        {"AZERTY: the comma where US keyboards have M", SDL_SCANCODE_M, SDLK_COMMA, 0},
        {"AZERTY: the digit row by its place", SDL_SCANCODE_1, SDLK_AMPERSAND, '1'},
        {"QWERTZ: the umlaut where US keyboards have ';'", SDL_SCANCODE_SEMICOLON, 0xF6, 0},
        {"Cyrillic: the letters of another script by their place", SDL_SCANCODE_Z, 0x44F, 'Z'},
        {"Dvorak: the space bar by its place", SDL_SCANCODE_SPACE, SDLK_SPACE, VK_SPACE},
        {"an arrow by its place", SDL_SCANCODE_UP, SDLK_UP, VK_UP},
    };
    // Holds the US-position letters as well as the expected ones: for the first case, a
    // translation by place would show up as 'Y' instead of 'Z'.
    const std::initializer_list<int> watched = {'Z', 'Y', 'W', 'A', 'Q', 'X', 'M', '1', VK_SPACE, VK_UP};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(platform::vkOfKey(c.sc, c.sym, true), c.vk);
        pushRawKey(true, c.sc, c.sym, KMOD_NUM);
        // With vk 0 nothing watched may be held. The AZERTY comma sits on the US M key, so an 'M'
        // here would mean its place was used instead of its label.
        EXPECT_EQ(heldOf(watched), c.vk ? std::vector<int>{c.vk} : std::vector<int>{});
        pushRawKey(false, c.sc, c.sym, KMOD_NUM);
        EXPECT_EQ(heldOf(watched), std::vector<int>{});
    }
}

TEST_F(KeysTest, TheKeypadGivesDigitsWithNumLockAndTheKeysBelowThemWithout)
{
    struct Case {
        SDL_Scancode sc;
        int on, off;
    } cases[] = {
        {SDL_SCANCODE_KP_0, VK_NUMPAD0, VK_INSERT}, {SDL_SCANCODE_KP_1, VK_NUMPAD0 + 1, VK_END},
        {SDL_SCANCODE_KP_2, VK_NUMPAD0 + 2, VK_DOWN}, {SDL_SCANCODE_KP_3, VK_NUMPAD0 + 3, VK_NEXT},
        {SDL_SCANCODE_KP_4, VK_NUMPAD0 + 4, VK_LEFT}, {SDL_SCANCODE_KP_5, VK_NUMPAD0 + 5, VK_CLEAR},
        {SDL_SCANCODE_KP_6, VK_NUMPAD0 + 6, VK_RIGHT}, {SDL_SCANCODE_KP_7, VK_NUMPAD0 + 7, VK_HOME},
        {SDL_SCANCODE_KP_8, VK_NUMPAD0 + 8, VK_UP}, {SDL_SCANCODE_KP_9, VK_NUMPAD0 + 9, VK_PRIOR},
        {SDL_SCANCODE_KP_PERIOD, VK_DECIMAL, VK_DELETE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(SDL_GetScancodeName(c.sc));
        // The keycode is the same for both NumLock states, so the modifier bits of the event are
        // all that tells them apart.
        SDL_Keycode sym = SDL_GetKeyFromScancode(c.sc);
        // Watching both meanings also catches a press that sets the wrong one or both.
        const std::initializer_list<int> watched = {c.on, c.off};
        for (bool numLock : {true, false}) {
            SCOPED_TRACE(numLock ? "NumLock on" : "NumLock off");
            Uint16 mod = numLock ? KMOD_NUM : KMOD_NONE;
            pushRawKey(true, c.sc, sym, mod);
            EXPECT_EQ(heldOf(watched), std::vector<int>{numLock ? c.on : c.off});
            pushRawKey(false, c.sc, sym, mod);
            EXPECT_EQ(heldOf(watched), std::vector<int>{});
        }
    }
    // The operator keys ignore NumLock.
    for (Uint16 mod : {Uint16(KMOD_NUM), Uint16(KMOD_NONE)}) {
        // mod != 0 turns the modifier into the NumLock flag: KMOD_NUM gives true, KMOD_NONE gives
        // false.
        EXPECT_EQ(platform::vkOfKey(SDL_SCANCODE_KP_PLUS, SDLK_KP_PLUS, mod != 0), VK_ADD);
        EXPECT_EQ(platform::vkOfKey(SDL_SCANCODE_KP_DIVIDE, SDLK_KP_DIVIDE, mod != 0), VK_DIVIDE);
    }
}

TEST_F(KeysTest, AKeyIsLetGoAsTheKeyItWasPressedAs)
{
    // NumLock switched off while keypad 8 is held: its release lets go of
    // the digit it pressed, not of the arrow.
    pushRawKey(true, SDL_SCANCODE_KP_8, SDLK_KP_8, KMOD_NUM);
    // Translated afresh, this release would mean VK_UP and leave VK_NUMPAD0 + 8 held for good. The
    // key pressed has to be remembered by scancode.
    pushRawKey(false, SDL_SCANCODE_KP_8, SDLK_KP_8, KMOD_NONE);
    EXPECT_EQ(heldOf({VK_NUMPAD0 + 8, VK_UP}), std::vector<int>{});
    // The layout switched from QWERTZ to US while the key labelled Z is held.
    pushRawKey(true, SDL_SCANCODE_Y, SDLK_z, KMOD_NONE);
    // The same scancode now carries the label Y; letting go of 'Y' would leave 'Z' down.
    pushRawKey(false, SDL_SCANCODE_Y, SDLK_y, KMOD_NONE);
    EXPECT_EQ(heldOf({'Z', 'Y'}), std::vector<int>{});
    // Two keys giving one virtual key: it stays down until both are up.
    pushRawKey(true, SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_NONE);
    pushRawKey(true, SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER, KMOD_NONE);
    pushRawKey(false, SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_NONE);
    // Two keys held, one released, one left. A plain on/off flag for each virtual key would
    // already read as up here.
    EXPECT_TRUE(platform::keyDown(VK_RETURN));
    pushRawKey(false, SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER, KMOD_NONE);
    EXPECT_FALSE(platform::keyDown(VK_RETURN));
    // A held key's auto-repeats do not hold it once more.
    pushRawKey(true, SDL_SCANCODE_X, SDLK_x, KMOD_NONE);
    // If repeats counted as presses, there would be four holds and the single release below would
    // leave three.
    for (int i = 0; i < 3; ++i) pushRawKey(true, SDL_SCANCODE_X, SDLK_x, KMOD_NONE, true);
    pushRawKey(false, SDL_SCANCODE_X, SDLK_x, KMOD_NONE);
    EXPECT_FALSE(platform::keyDown('X'));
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
    // Gives the focus back, so that the active state, which the fixture does not reset, is not
    // left off for later tests.
    testsupport::pushFocus(true);
    testsupport::pumpEvents();
    EXPECT_TRUE(platform::isActive());
}

TEST_F(KeysTest, VirtualJoystickStandsInForJoystickZero)
{
    // The values are x, y and the button bits; 0x5 sets bits 0 and 2. y is at the very top of the
    // range that the caps report, and has to come back unscaled.
    platform::setVirtualJoystick(platform::JoystickPos{100, 65535, 0x5});
    EXPECT_EQ(platform::joystickCount(), 1);
    platform::JoystickCaps caps;
    // ASSERT rather than EXPECT, because the fields read next mean nothing if the call failed.
    ASSERT_TRUE(platform::joystickCaps(0, caps));
    EXPECT_EQ(caps.xMin, 0u);
    EXPECT_EQ(caps.xMax, 65535u);
    platform::JoystickPos pos;
    ASSERT_TRUE(platform::joystickPosition(0, pos));
    EXPECT_EQ(pos.x, 100u);
    EXPECT_EQ(pos.y, 65535u);
    EXPECT_EQ(pos.buttons, 0x5u);
    EXPECT_FALSE(platform::joystickPosition(1, pos));
    // The fixture clears keys, not the joystick, so the test takes it away itself.
    platform::setVirtualJoystick(std::nullopt);
}

}  // namespace
