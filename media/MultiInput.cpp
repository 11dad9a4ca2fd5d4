/*
 * Folds key, mouse and joystick state into one bit word and turns it into per-frame presses,
 * auto-repeat and a direction. Poll, run by the input listener and by Update, refreshes Live and
 * gathers new presses in Pending. Update then copies both to Held and Pressed, from which the
 * repeat and direction steps work. Table rows and joystick limits must be set before sampling, as
 * the constructor does.
 */
#include "media/MultiInput.h"

#include <cstdint>
#include <initializer_list>

#include "platform/Events.h"
#include "platform/Keys.h"

TMultiInput* MultiInputInstance = nullptr;

TMultiInput::TMultiInput()
{
    SetDefaultKeys();
    CalibrateJoystick();
    // Registered last, since Poll reads the key table and joystick limits; the callback captures
    // this, so the destructor has to remove it.
    ListenerId = platform::addInputListener([this] { Poll(); });
}

TMultiInput::~TMultiInput() { platform::removeInputListener(ListenerId); }

void TMultiInput::SetDefaultKeys()
{
    for (auto& row : KeyTable) row.fill(0);
    // Does no bounds check: a row has eight slots, and button 5 fills them all.
    auto set = [this](int button, std::initializer_list<uint32_t> keys) {
        size_t slot = 0;
        for (uint32_t k : keys) KeyTable[button][slot++] = k;
    };
    set(0, {VK_DOWN, VK_NUMPAD0 + 2, 'J'});
    set(1, {VK_LEFT, VK_NUMPAD0 + 4, 'H'});
    set(2, {VK_RIGHT, VK_NUMPAD0 + 6, 'L'});
    set(3, {VK_UP, VK_NUMPAD0 + 8, 'K'});
    set(4, {VK_SPACE, VK_RETURN, 'Z'});
    set(5, {VK_ESCAPE, VK_NUMPAD0, VK_INSERT, 'X', 'C', 'V', 'B', 'N'});
    // Numpad keys can drive two buttons at once: numpad 2 sets bit 0 (down) and bit 12 (digit 2).
    for (int d = 0; d < 10; ++d) set(10 + d, {uint32_t(VK_NUMPAD0 + d), uint32_t('0' + d)});
    set(20, {VK_ADD});
    set(21, {VK_SUBTRACT});
    set(22, {VK_MULTIPLY});
    set(23, {VK_DIVIDE});
    set(24, {VK_DECIMAL});
}

void TMultiInput::CalibrateJoystick()
{
    JoystickAbsent = true;
    platform::JoystickCaps caps;
    if (platform::joystickCount() < 1 || !platform::joystickCaps(JoystickId, caps)) return;
    auto bounds = [](uint32_t min, uint32_t max, uint32_t& low, uint32_t& high) {
        uint32_t half = (max - min) >> 1;
        // The dead zone is a quarter of the half range: for 0..65535, half is 32767 and dead 8191,
        // giving limits 24576 and 40958.
        uint32_t dead = half * 25 / 100;
        uint32_t centre = (max + min) >> 1;
        low = centre - dead;
        high = centre + dead;
    };
    bounds(caps.xMin, caps.xMax, JoyXLow, JoyXHigh);
    bounds(caps.yMin, caps.yMax, JoyYLow, JoyYHigh);
    platform::JoystickPos pos;
    if (platform::joystickCount() >= 1 && platform::joystickPosition(JoystickId, pos)) JoystickAbsent = false;
}

void TMultiInput::Poll()
{
    if (!platform::isActive()) {
        // Clearing Live too means a button still down on reactivation counts as a new press.
        Live = Pending = Held = Pressed = Repeated = 0;
        return;
    }
    uint32_t old = Live;
    uint32_t live = 0;
    platform::JoystickPos pos;
    if (!JoystickAbsent && platform::joystickPosition(JoystickId, pos)) {
        if (pos.x < JoyXLow) live |= IB_LEFT;
        if (pos.x > JoyXHigh) live |= IB_RIGHT;
        if (pos.y < JoyYLow) live |= IB_UP;
        if (pos.y > JoyYHigh) live |= IB_DOWN;
        if (pos.buttons & (0x1 | 0x4)) live |= IB_DECISION;  // buttons 1 and 3
        if (pos.buttons & 0x2) live |= IB_CANCEL;            // button 2
        if (pos.buttons & (0x8 | 0x10 | 0x20)) live |= IB_SHIFT;  // buttons 4, 5 and 6
    }
    // Holding Alt mutes the key table only; joystick, mouse, Shift and Ctrl still register.
    if (!platform::keyDown(VK_MENU)) {
        for (size_t button = 0; button < KeyTable.size(); ++button)
            for (uint32_t key : KeyTable[button])
                if (key != 0 && platform::keyDown(static_cast<int>(key))) live |= 1u << button;
    }
    if (platform::keyDown(VK_LBUTTON)) live |= IB_MOUSE_LEFT;
    if (platform::keyDown(VK_RBUTTON)) live |= IB_MOUSE_RIGHT;
    if (platform::keyDown(VK_SHIFT)) live |= IB_SHIFT;
    if (platform::keyDown(VK_CONTROL)) live |= IB_CTRL;
    Live = live;
    // OR keeps a press already released by a later sample until Update takes it.
    Pending |= live & ~old;
}

void TMultiInput::Update()
{
    Poll();
    Held = Live;
    Pressed = Pending;
    Pending = 0;
    UpdateRepeat();
    UpdateDirection();
}

void TMultiInput::Flush()
{
    Update();
    // The first Update publishes the gathered presses and the second replaces them; buttons still
    // down stay in Held.
    Update();
}

void TMultiInput::UpdateRepeat()
{
    if (Pressed != 0) {
        RepeatCounter = 1;
        // With several new presses, the highest bit takes over the repeat.
        for (int bit = 24; bit >= 0; --bit)
            if (Pressed & (1u << bit)) {
                RepeatButton = static_cast<uint8_t>(bit);
                break;
            }
    }
    Repeated = 0;
    uint32_t mask = 1u << RepeatButton;
    if (RepeatCounter <= 0 || (Held & mask) == 0) return;
    // At interval 4 this fires on counts 1, 24, 28, 32 and so on.
    if (RepeatCounter == 1 || (RepeatCounter >= 6 * RepeatInterval && RepeatInterval > 0 &&
                               RepeatCounter % RepeatInterval == 0))
        Repeated = mask;
    // Never wraps, however long the button is held.
    if (RepeatCounter == INT32_MAX) RepeatCounter = 6 * RepeatInterval;
    else ++RepeatCounter;
}

void TMultiInput::UpdateDirection()
{
    int dy = ((Held & IB_DOWN) ? 1 : 0) - ((Held & IB_UP) ? 1 : 0);
    int dx = ((Held & IB_RIGHT) ? 1 : 0) - ((Held & IB_LEFT) ? 1 : 0);
    if (dx != 0 && dy != 0) {
        // The axis that joined last wins: holding down, then adding right, gives 6.
        if (LastAxis == 0) dy = 0;
        else dx = 0;
    } else if (dx != 0) {
        LastAxis = 1;
    } else if (dy != 0) {
        LastAxis = 0;
    }
    Direction = dy > 0 ? 2 : dx < 0 ? 4 : dx > 0 ? 6 : dy < 0 ? 8 : 0;
}
