// Full-screen sheet blits against a plain copy of the 320x240 board, which
// is the bound set by memory traffic. Prints the ratio of each blit to the
// copy at the end; run on one core.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>

#include "media/NimbraSheet.h"

namespace {

struct Scene {
    TNimbraBoard board;
    TNimbraBoard copy;
    TNimbraSheet sheet;
    Scene()
    {
        board.SetSize(320, 240);
        copy.SetSize(320, 240);
        sheet.SetSize(320, 240);
        uint32_t s = 12345;
        for (uint8_t& p : sheet.Pixels) {
            s = s * 1103515245u + 12345u;
            p = uint8_t((s >> 16) % 5 == 0 ? 0 : (s >> 8));
        }
        for (int i = 0; i < 256; ++i) sheet.SetPaletteEntry(i, uint8_t(i), uint8_t(i * 3), uint8_t(255 - i));
        sheet.UpdateColorTable();
        for (int y = 0; y < 240; ++y)
            for (int x = 0; x < 320; ++x) copy.SetPixel(x, y, uint16_t(x * 7 + y * 131));
    }
};

Scene& scene()
{
    static Scene s;
    return s;
}

std::map<std::string, double>& timings()
{
    static std::map<std::string, double> t;
    return t;
}

template <class F>
void run(benchmark::State& state, F&& f)
{
    Scene& s = scene();
    for (auto _ : state) {
        f(s);
        benchmark::DoNotOptimize(s.board.GetTopRow());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * 320 * 240);
}

// The whole sheet onto the board in one of the pixel modes.
void sheetBlit(benchmark::State& state, bool transparent, int opacity)
{
    run(state, [=](Scene& s) {
        s.sheet.Transparent = transparent;
        s.sheet.Opacity = opacity;
        s.board.DrawSheet(0, 0, s.sheet, s.sheet.GetBoundsRect());
    });
}

void BM_BoardCopy(benchmark::State& state)
{
    run(state, [](Scene& s) { s.board.DrawBoard(0, 0, s.copy, Rect(0, 0, 320, 240)); });
}

void BM_Opaque(benchmark::State& state) { sheetBlit(state, false, 255); }
void BM_Transparent(benchmark::State& state) { sheetBlit(state, true, 255); }
void BM_Mix(benchmark::State& state) { sheetBlit(state, false, 128); }

// Turned about its centre by 20/256 of a turn, so the box is the whole
// board while its corners lie outside the picture.
void BM_Rotated(benchmark::State& state)
{
    run(state, [](Scene& s) {
        s.sheet.Transparent = false;
        s.sheet.Opacity = 255;
        s.board.DrawSheetRotated(160, 120, s.sheet, s.sheet.GetBoundsRect(), 160, 120, 20, 1.0);
    });
}

BENCHMARK(BM_BoardCopy);
BENCHMARK(BM_Opaque);
BENCHMARK(BM_Transparent);
BENCHMARK(BM_Mix);
BENCHMARK(BM_Rotated);

// Collects each run's time per iteration and prints the ratios to the copy.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) timings()[r.benchmark_name()] = r.GetAdjustedRealTime();
    }
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        const auto& t = timings();
        const auto copy = t.find("BM_BoardCopy");
        if (copy == t.end() || copy->second <= 0) return;
        std::printf("\nTime relative to the 320x240 board copy:\n");
        for (const auto& [name, time] : t)
            if (name != "BM_BoardCopy") std::printf("  %-16s %6.2fx\n", name.c_str(), time / copy->second);
        std::printf("(aims: opaque within 5x, Mix and rotated within 10x)\n");
    }
};

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
