#include "tests/support/VirtualTime.h"

#include "platform/Random.h"

namespace testsupport {

VirtualClockScope::VirtualClockScope(uint64_t startUs) : previous_(&platform::clock())
{
    clock_.setUs(startUs);
    platform::setClock(&clock_);
}

VirtualClockScope::~VirtualClockScope()
{
    // The real clock answers to nullptr; any other clock goes back as it was.
    platform::setClock(previous_->isVirtual() ? previous_ : nullptr);
}

void seedRandom(uint32_t seed) { platform::seedRandom(seed); }

}  // namespace testsupport
