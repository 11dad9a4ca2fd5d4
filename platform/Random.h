#pragma once
// The program's one pseudo-random generator. Seeded from the clock once at
// start-up; tests seed it themselves to make a run repeatable.
#include <cstdint>

namespace platform {
void seedRandom(uint32_t seed);
uint32_t randomSeed();
}  // namespace platform

// A uniform integer 0..n-1; 0 when n <= 0.
int Random(int n);
// A uniform double in [0, 1).
double RandomFloat();
