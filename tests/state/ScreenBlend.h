#pragma once
// What the weather and picture tests compare drawn pixels with: the colour
// the board's own blit gives one pixel drawn at an opacity.
#include <cstdint>
#include <map>
#include <tuple>

#include "media/NimbraSheet.h"

namespace screentest {

// The colour of a pixel of colour `src` drawn at `opacity` over `dst`.
inline uint16_t Blended(uint16_t dst, uint16_t src, int opacity)
{
    static std::map<std::tuple<uint16_t, uint16_t, int>, uint16_t> known;
    const auto key = std::make_tuple(dst, src, opacity);
    if (auto it = known.find(key); it != known.end()) return it->second;
    TNimbraBoard b;
    b.SetSize(1, 1);
    b.SetPixel(0, 0, dst);
    TNimbraSheet dot;
    dot.SetSize(1, 1);
    dot.SetPaletteEntry(1, uint8_t((src >> 11) << 3), uint8_t(((src >> 5) & 63) << 2), uint8_t((src & 31) << 3));
    dot.UpdateColorTable();
    dot.GetScanLine(0)[0] = 1;
    dot.Opacity = opacity;
    b.DrawSheet(0, 0, dot, Bounds(0, 0, 1, 1));
    return known[key] = b.Pixel(0, 0);
}

// A dark blue-grey the board is filled with under what is drawn.
inline constexpr uint16_t kGround = 0x2945;

}  // namespace screentest
