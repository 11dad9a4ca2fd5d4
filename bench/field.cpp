// One field frame on the sample game's busiest map, the town: both tile
// layers, twenty events walking at random, a message window typing, strong
// rain and two pictures (one turning). The field's update and its drawing
// are measured apart and together, beside a plain copy of a 320x240 board,
// and the ratios are printed (aim: a whole frame under 0.25 ms on one core).
//
// The sample game is the one the build writes beside this program
// (<build>/game); a virtual clock keeps the game's own frame waits (the
// fades of the title and of the first field frame) from sleeping.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include "app/GameDataUnit.h"
#include "database/QD_Event.h"
#include "database/QD_Resource.h"
#include "interpreter/QGD_SaveData.h"
#include "platform/Clock.h"
#include "platform/Events.h"
#include "platform/Random.h"
#include "platform/Registry.h"
#include "platform/Window.h"
#include "scenes/GameWindows.h"
#include "scenes/QS_Field.h"
#include "scenes/QS_Scene.h"
#include "state/QGD_Event.h"
#include "state/QGD_Map.h"
#include "state/QGD_Party.h"
#include "state/QGD_Picture.h"
#include "state/QGD_Screen.h"
#include "state/QGD_System.h"

namespace {

constexpr int kTown = 2;
constexpr int kWalkers = 20;

std::string SampleGameFolder()
{
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe");
    return (exe.parent_path().parent_path() / "game").string() + "/";
}

// The game started as the program starts it, then put on the town with the
// load the benchmark asks for.
class Game {
public:
    Game()
    {
        platform::setClock(&clock);
        settings = std::filesystem::temp_directory_path() / "velmor-bench-field";
        std::filesystem::create_directories(settings);
        ProductRegistry.setPath((settings / "Tessary.ini").string());
        ProductRegistry.create();
        platform::clearTerminated();
        GameFolder = SampleGameFolder();
        CommandLineArguments = {"PLOWSKAR", "ShowTitle", "Window"};
        CreateMainForm();
        NimbraDrawInstance->InIdle = true;
        FormQelGameMain->ResetGame();
        QelgSaveData->StartNewGame();
        QelgSystem->SceneId = 0;
        FieldScene->QueueTeleport(kTown, 20, 12, 0);
        FieldScene->PerformTeleport();
        FieldScene->Update();  // opens the field (its fade-in)

        // Twenty of the town's events walk at random, often.
        int walkers = 0;
        for (TQelgEventItem& e : QelgMap->Events) {
            if (walkers == kWalkers || !e.Page) continue;
            e.Page->MoveType = 1;
            e.Page->MoveFrequency = 8;
            e.Page->Trigger = 5;  // they start nothing
            if (e.Page->GraphicName.empty()) {
                e.Page->GraphicName = "Townsfolk";
                e.Page->GraphicIndex = walkers % 8;
            }
            e.RefreshPage();
            ++walkers;
        }
        QelgScreen->SetWeather(TQelgScreen::wtRain, 2);
        QelgPicture->PictureById(1)->Show("Letter", 160, 100, false, 100, 0, 0, true, 100, 100, 100, 100, 0, 0);
        QelgPicture->PictureById(2)->Show("Crystal", 80, 160, false, 50, 30, 30, true, 100, 100, 100, 100, 1, 8);
        KeepTyping();
        for (int i = 0; i < 60; ++i) Frame(true, true);
        int onScreen = 0;
        for (TQelgEventItem& e : QelgMap->Events) onScreen += e.Page && e.Page->MoveType == 1 && e.IsOnScreen();
        std::printf("town: %d walkers (%d on screen), message %s, weather %d, pictures %d and %d %s\n", walkers, onScreen,
                    MessageWindowInstance->IsVisible() ? "typing" : "closed", QelgScreen->Weather,
                    QelgPicture->PictureById(1)->IsShown() ? 1 : 0, QelgPicture->PictureById(2)->IsShown() ? 1 : 0,
                    "shown");
    }
    ~Game()
    {
        NimbraDrawInstance->InIdle = false;
        DestroyMainForm();
        ProductRegistry.setPath("");
        platform::setClock(nullptr);
        std::filesystem::remove_all(settings);
    }

    // Four lines typed one piece a frame; a new page when they are all out.
    static void KeepTyping()
    {
        TQelMessageWindow& w = *MessageWindowInstance;
        if (w.IsVisible() && w.CurrentLine < w.LineCount()) return;
        w.Close();
        w.Open();
        for (int i = 0; i < 4; ++i) w.AddLine("The rain drums on the roofs of Brookhaven, line " + std::to_string(i));
    }
    void Frame(bool update, bool draw)
    {
        clock.advanceUs(16667);
        QelgSystem->FrameCount += 1;
        if (update) {
            FieldScene->Update();
            KeepTyping();
        }
        if (draw) FieldScene->Draw();
    }

    platform::VirtualClock clock;
    std::filesystem::path settings;
};

Game* gGame = nullptr;

void BM_BoardCopy(benchmark::State& state)
{
    TNimbraBoard a, b;
    a.SetSize(320, 240);
    b.SetSize(320, 240);
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 320; ++x) a.SetPixel(x, y, uint16_t(x * 31 + y * 7));
    for (auto _ : state) {
        CopyBoardPixels(b, a);
        benchmark::DoNotOptimize(b.GetTopRow());
        benchmark::ClobberMemory();
    }
}

void BM_FieldUpdate(benchmark::State& state)
{
    for (auto _ : state) gGame->Frame(true, false);
}

void BM_FieldDraw(benchmark::State& state)
{
    for (auto _ : state) {
        gGame->Frame(false, true);
        benchmark::DoNotOptimize(NimbraDrawInstance->Board()->GetTopRow());
    }
}

void BM_FieldFrame(benchmark::State& state)
{
    for (auto _ : state) {
        gGame->Frame(true, true);
        benchmark::DoNotOptimize(NimbraDrawInstance->Board()->GetTopRow());
    }
}

BENCHMARK(BM_BoardCopy);
BENCHMARK(BM_FieldUpdate);
BENCHMARK(BM_FieldDraw);
BENCHMARK(BM_FieldFrame);

// Prints each run's time beside the board copy's.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs)
            times[r.benchmark_name()] = r.GetAdjustedRealTime() * 1e3 / benchmark::GetTimeUnitMultiplier(r.time_unit);
    }
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        const auto copy = times.find("BM_BoardCopy");
        if (copy == times.end() || copy->second <= 0) return;
        std::printf("\nTime relative to the 320x240 board copy, and per frame:\n");
        for (const auto& [name, ms] : times)
            if (name != "BM_BoardCopy")
                std::printf("  %-16s %7.1fx  %.4f ms\n", name.c_str(), ms / copy->second, ms);
        std::printf("(aim: BM_FieldFrame under 0.25 ms)\n");
    }
    std::map<std::string, double> times;  // milliseconds per iteration
};

}  // namespace

int main(int argc, char** argv)
{
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    {
        Game game;
        gGame = &game;
        RatioReporter reporter;
        benchmark::RunSpecifiedBenchmarks(&reporter);
        gGame = nullptr;
    }
    platform::shutdownVideo();
    benchmark::Shutdown();
    return 0;
}
