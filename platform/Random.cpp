/*
 * Advances one shared 32-bit state per draw and scales it to the range.
 */
#include "platform/Random.h"

namespace {
uint32_t state = 0;

uint32_t next()
{
    state = state * 134775813u + 1u;
    return state;
}
}  // namespace

namespace platform {
void seedRandom(uint32_t seed) { state = seed; }
uint32_t randomSeed() { return state; }
}  // namespace platform

int Random(int n)
{
    if (n <= 0) {
        // The state moves on here too, so each call uses one draw.
        next();
        return 0;
    }
    // Takes the product's high half: 0x80000000 times 6 gives 3.
    return static_cast<int>((static_cast<uint64_t>(next()) * static_cast<uint32_t>(n)) >> 32);
}

double RandomFloat() { return next() / 4294967296.0; }
