#pragma once
// Integer helpers with the system's own rounding and clamping rules.
#include <cmath>
#include <cstdint>

// Nearest integer, ties to even (banker's rounding).
inline int64_t Round(double v)
{
    return static_cast<int64_t>(std::nearbyint(v));  // default FE_TONEAREST
}

// Lowers v to hi, then raises it to lo: lo wins when lo > hi.
template <class T>
constexpr T ClampLowWins(T v, T lo, T hi)
{
    if (v > hi) v = hi;
    if (v < lo) v = lo;
    return v;
}

// low when value < low, else high when value > high, else value
// (so hi wins when lo > hi).
constexpr int Clamp(int value, int low, int high)
{
    if (value < low) return low;
    if (value > high) return high;
    return value;
}

// a * b / c with a 64-bit intermediate, rounded half away from zero;
// -1 when c is 0.
constexpr int MulDiv(int a, int b, int c)
{
    if (c == 0) return -1;
    int64_t p = static_cast<int64_t>(a) * b;
    bool neg = (p < 0) != (c < 0);
    uint64_t ap = p < 0 ? static_cast<uint64_t>(-p) : static_cast<uint64_t>(p);
    uint64_t ac = c < 0 ? static_cast<uint64_t>(-static_cast<int64_t>(c)) : static_cast<uint64_t>(c);
    uint64_t q = (ap + ac / 2) / ac;
    int64_t r = static_cast<int64_t>(q);
    return static_cast<int>(neg ? -r : r);
}
