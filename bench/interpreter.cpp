// The main interpreter's pass over a script of variable operations that
// never waits: each frame runs its whole budget of 10,000 commands. Prints
// the commands per second at the end (the aim is above 20 million).
#include <benchmark/benchmark.h>

#include <cstdio>

#include "interpreter/QGD_Scripter.h"
#include "state/QGD_System.h"

namespace {

// loop { var[1..8] += / -= / *= / mod= ... } over 100 variable operations.
TQelEventScriptList VariableLoop()
{
    TQelEventScriptList script;
    script.Add(12210, 0);
    for (int i = 0; i < 100; ++i) {
        const int target = 1 + i % 8;
        switch (i % 4) {
        case 0: script.Add(10220, 1, {}, {0, target, 0, 1, 0, 7}); break;          // add a constant
        case 1: script.Add(10220, 1, {}, {0, target, 0, 2, 1, 1 + (i + 1) % 8}); break;  // subtract a variable
        case 2: script.Add(10220, 1, {}, {0, target, 0, 3, 0, 3}); break;          // multiply
        default: script.Add(10220, 1, {}, {0, target, 0, 5, 0, 1000}); break;     // remainder
        }
    }
    script.Add(22210, 0);
    script.Add(0, 0);
    return script;
}

double commandsPerSecond = 0;

void BM_VariableOperationsPerFrame(benchmark::State& state)
{
    CreateSystemRecord();
    TQelgScripter scripter;
    scripter.Start(0, VariableLoop());
    for (auto _ : state) {
        scripter.Update();
        benchmark::DoNotOptimize(QelgSystem->Variables.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * TQelgBaseScripter::CommandBudget);
    state.counters["commands_per_second"] =
        benchmark::Counter(double(TQelgBaseScripter::CommandBudget), benchmark::Counter::kIsIterationInvariantRate);
    FreeSystemRecord();
}
BENCHMARK(BM_VariableOperationsPerFrame)->Unit(benchmark::kMicrosecond);

class Reporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            auto it = run.counters.find("commands_per_second");
            if (it != run.counters.end()) commandsPerSecond = it->second;
        }
    }
};

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    Reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    std::printf("Commands per second: %.1f million (aim: over 20 million)\n", commandsPerSecond / 1e6);
    return 0;
}
