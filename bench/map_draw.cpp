// Drawing a full 20x15 screen of both map layers (water in every shape,
// deep-water pieces, autotiles, animated tiles, lower chips, upper chips
// mostly left clear) with the tileset graphic, beside a plain copy of a
// 320x240 board.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>

#include "graphics/GR_ChipSet.h"
#include "media/NimbraSheet.h"

namespace {

// A tileset drawn in memory: every pixel set, upper chip 0 clear and the
// other upper chips clear around a round figure, as trees and signs are.
void paintTileset(TQelChipSetGraphic& g)
{
    TNimbraSheet& s = g.Sheet;
    for (int i = 0; i < 256; ++i) s.SetPaletteEntry(i, uint8_t(i * 7), uint8_t(i * 13), uint8_t(i * 29));
    for (int y = 0; y < s.Height; ++y)
        for (int x = 0; x < s.Width; ++x) s.GetScanLine(y)[x] = uint8_t(1 + (x * 3 + y * 5) % 250);
    for (int u = 0; u < TQelChipSetGraphic::kUpperChips; ++u) {
        const uint16_t p = TQelChipSetGraphic::UpperChipPosition(u);
        const int x0 = ChipPositionX(p) * 8, y0 = ChipPositionY(p) * 8;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) {
                const int dx = x - 8, dy = y - 8;
                if (u == 0 || dx * dx + dy * dy > 36) s.GetScanLine(y0 + y)[x0 + x] = 0;
            }
    }
    s.UpdateColorTable();
    g.ScanSheet();
    g.SetTransparent(true);
}

struct Screen {
    std::array<int, 300> lower{};
    std::array<int, 300> upper{};
};

// A mix like a coastal map: a third water of all shapes (some with deep
// pieces), a third autotiles of all shapes, animated tiles and lower chips;
// one cell in six holds an upper chip.
Screen makeScreen()
{
    Screen s;
    for (int i = 0; i < 300; ++i) {
        const int v = (i * 17) % 50;
        switch (i % 9) {
        case 0: case 1: s.lower[size_t(i)] = v; break;
        case 2: s.lower[size_t(i)] = 1000 + v + 50 * ((i / 9) % 16); break;
        case 3: case 4: s.lower[size_t(i)] = 4000 + 50 * (i % 12) + v; break;
        case 5: s.lower[size_t(i)] = 4300 + v; break;
        case 6: s.lower[size_t(i)] = 3000 + 50 * (i % 3); break;
        default: s.lower[size_t(i)] = 5000 + (i * 7) % 144; break;
        }
        s.upper[size_t(i)] = i % 6 == 0 ? 10001 + (i * 5) % 143 : 10000;
    }
    return s;
}

void BM_MapScreenBothLayers(benchmark::State& state)
{
    TQelChipSetGraphic graphic;
    paintTileset(graphic);
    const Screen screen = makeScreen();
    TNimbraBoard board;
    board.SetSize(320, 240);
    int counter = 0;
    for (auto _ : state) {
        for (int y = 0; y < 15; ++y)
            for (int x = 0; x < 20; ++x)
                graphic.DrawTile(board, 16 * x, 16 * y, 16, screen.lower[size_t(y * 20 + x)], counter);
        for (int y = 0; y < 15; ++y)
            for (int x = 0; x < 20; ++x)
                graphic.DrawTile(board, 16 * x, 16 * y, 16, screen.upper[size_t(y * 20 + x)], counter);
        ++counter;
        benchmark::DoNotOptimize(board.GetTopRow());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_MapScreenBothLayers)->Unit(benchmark::kMicrosecond);

void BM_PlainBoardCopy(benchmark::State& state)
{
    TNimbraBoard source, board;
    source.SetSize(320, 240);
    board.SetSize(320, 240);
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 320; ++x) source.SetPixel(x, y, uint16_t(x * 31 + y));
    for (auto _ : state) {
        board.DrawBoard(0, 0, source, Bounds(0, 0, 320, 240));
        benchmark::DoNotOptimize(board.GetTopRow());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_PlainBoardCopy)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
