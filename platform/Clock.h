#pragma once
// The program's clock. Production uses a monotonic clock; tests install a
// virtual one whose time moves only when something sleeps or the test
// advances it, so every frame is drawn and nothing waits.
#include <cstdint>
#include <memory>

namespace platform {

class Clock {
public:
    virtual ~Clock() = default;
    // Milliseconds since an arbitrary origin, never going backwards.
    virtual uint64_t nowMs() = 0;
    // Microsecond resolution for pacing.
    virtual uint64_t nowUs() = 0;
    // Blocks the calling thread for ms milliseconds (virtual: just advances).
    virtual void sleepMs(uint32_t ms) = 0;
    virtual bool isVirtual() const { return false; }
};

class RealClock final : public Clock {
public:
    uint64_t nowMs() override;
    uint64_t nowUs() override;
    void sleepMs(uint32_t ms) override;
};

class VirtualClock final : public Clock {
public:
    uint64_t nowMs() override { return nowUs_ / 1000; }
    uint64_t nowUs() override { return nowUs_; }
    void sleepMs(uint32_t ms) override { nowUs_ += uint64_t(ms) * 1000; }
    bool isVirtual() const override { return true; }
    void advanceMs(uint64_t ms) { nowUs_ += ms * 1000; }
    void advanceUs(uint64_t us) { nowUs_ += us; }
    void setUs(uint64_t us) { nowUs_ = us; }

private:
    uint64_t nowUs_ = 1000000;
};

// The clock every part of the program asks; a RealClock until a test
// installs another. The caller keeps ownership of what it installs.
Clock& clock();
void setClock(Clock* c);  // nullptr restores the real clock

}  // namespace platform
