// CPU time of an idle main loop: 60 frames per second of present and frame
// wait on the real clock (run it with SDL_VIDEODRIVER=dummy, or on a real
// display). The "cpu_percent" counter is the share of one core used; an idle
// game should stay well under 10.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include "media/NimbraDraw.h"
#include "platform/Events.h"

namespace {

double cpuSeconds()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

void IdleMainLoop(benchmark::State& state)
{
    platform::clearTerminated();
    TForm form;
    TNimbraDraw draw(&form);
    draw.SetFrameRate(60);
    draw.SetMaxLag(20);
    draw.SetScreenZoom(true);
    draw.SetScreenMode(smWindow);
    draw.Start();
    const int frames = static_cast<int>(state.range(0));
    for (auto _ : state) {
        double cpu0 = cpuSeconds();
        auto wall0 = draw.GetTime();
        draw.ResetTiming();
        for (int i = 0; i < frames; ++i) {
            if (draw.Lag() < draw.MaxLag() / 2) draw.Present();
            draw.WaitFrame();
        }
        double wall = (draw.GetTime() - wall0) / 1000.0;
        double cpu = cpuSeconds() - cpu0;
        state.counters["cpu_percent"] = wall > 0 ? 100.0 * cpu / wall : 0;
        state.counters["fps"] = wall > 0 ? frames / wall : 0;
    }
}
BENCHMARK(IdleMainLoop)->Arg(180)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
