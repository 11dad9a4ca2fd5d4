#pragma once
// The input poller: keyboard, the two main mouse buttons, Shift, Ctrl and
// the first joystick become one word of logical buttons. The devices are
// sampled on the main thread at every input event and at every Update, so a
// tap between two updates is never lost. Once per logic frame the loop calls
// Update, which publishes Held, Pressed (newly pressed), Repeated (the
// auto-repeat firing) and Direction (0, or 2 down, 4 left, 6 right, 8 up).
#include <array>
#include <cstdint>

// Logical buttons (bit masks of the button words).
inline constexpr uint32_t IB_DOWN = 0x1;
inline constexpr uint32_t IB_LEFT = 0x2;
inline constexpr uint32_t IB_RIGHT = 0x4;
inline constexpr uint32_t IB_UP = 0x8;
inline constexpr uint32_t IB_DECISION = 0x10;
inline constexpr uint32_t IB_CANCEL = 0x20;
inline constexpr uint32_t IB_MOUSE_LEFT = 0x40;
inline constexpr uint32_t IB_MOUSE_RIGHT = 0x80;
inline constexpr uint32_t IB_SHIFT = 0x100;
inline constexpr uint32_t IB_CTRL = 0x200;
inline constexpr uint32_t IB_DIGIT0 = 0x400;  // digit d: IB_DIGIT0 << d
inline constexpr uint32_t IB_PLUS = 0x100000;
inline constexpr uint32_t IB_MINUS = 0x200000;
inline constexpr uint32_t IB_TIMES = 0x400000;
inline constexpr uint32_t IB_DIVIDE = 0x800000;
inline constexpr uint32_t IB_DECIMAL = 0x1000000;

class TMultiInput {
public:
    TMultiInput();
    ~TMultiInput();
    TMultiInput(const TMultiInput&) = delete;
    TMultiInput& operator=(const TMultiInput&) = delete;

    uint32_t JoystickId = 0;
    int32_t RepeatInterval = 4;
    // Keys that drive logical buttons 0..24; 0 marks an empty slot.
    std::array<std::array<uint32_t, 8>, 25> KeyTable{};
    uint32_t Live = 0;     // held at the last sample
    uint32_t Pending = 0;  // went down since the last Update
    uint32_t Held = 0;
    uint32_t Pressed = 0;
    uint32_t Repeated = 0;
    uint32_t JoyXLow = 0, JoyXHigh = 0, JoyYLow = 0, JoyYHigh = 0;
    uint8_t RepeatButton = 0;
    int32_t RepeatCounter = 0;
    uint8_t LastAxis = 0;  // 1: the last lone axis was horizontal
    int32_t Direction = 0;
    bool JoystickAbsent = true;

    void SetDefaultKeys();
    void CalibrateJoystick();
    // One sample of the devices.
    void Poll();
    // Once per logic frame.
    void Update();
    // Two Updates: drops the presses gathered so far.
    void Flush();

private:
    int ListenerId = 0;

    void UpdateRepeat();
    void UpdateDirection();
};
// The one input poller of the program: created and freed by the main form.
extern TMultiInput* MultiInputInstance;

// The poller's buttons of this frame: newly pressed, auto-repeated, held
// (0 without a poller).
inline uint32_t PressedButtons() { return MultiInputInstance ? MultiInputInstance->Pressed : 0; }
inline uint32_t RepeatedButtons() { return MultiInputInstance ? MultiInputInstance->Repeated : 0; }
inline uint32_t HeldButtons() { return MultiInputInstance ? MultiInputInstance->Held : 0; }

