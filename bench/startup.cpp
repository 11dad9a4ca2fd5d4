// Start-up time: from the start of a new process to the first frame the
// player presents, on the sample game with the dummy video and audio
// drivers. The aim is under 150 ms; the soundfont may go on loading while
// the first frames show. Two moments are taken: the first present (the
// window shows, still black) and the first picture (the first present of a
// board that is not all black: the start logo); the time of a run is the
// latter. Between the two the player waits the frames its start-up rules
// ask for (20 frames after the reset, 10 before the logo: half a second at
// 60 frames a second), and the soundfont loads within them. The CPU time the
// player used up to its first picture, on all its threads, is counted too.
//
// Each run starts this program again as the player: the new process runs
// the player's own main routine on the game folder, writes the times to a
// pipe and ends at once at its first picture. The game folder is
// the build tree's sample game (the sample_game target writes it), or the
// folder named by VELMOR_GAME.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "app/GameDataUnit.h"
#include "media/NimbraDraw.h"
#include "platform/Window.h"

extern char** environ;

namespace {

int64_t monotonicNs()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return int64_t(t.tv_sec) * 1000000000 + t.tv_nsec;
}

std::string gameFolder()
{
    if (const char* g = std::getenv("VELMOR_GAME")) return g;
    std::error_code ec;
    std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return (exe.parent_path().parent_path() / "game").string();
}

bool boardShowsSomething()
{
    const TNimbraBoard* board = NimbraDrawInstance ? NimbraDrawInstance->Board() : nullptr;
    if (!board) return false;
    for (int y = 0; y < board->Height(); ++y)
        for (int x = 0; x < board->Width(); ++x)
            if (board->Pixel(x, y) != 0) return true;
    return false;
}

// The player, in the new process: ends at its first picture.
int runPlayer(const std::string& game, int fd)
{
    alarm(30);  // a player that never shows anything does not hang the run
    platform::Window::setPresentObserver([fd, first = true]() mutable {
        int64_t times[2] = {monotonicNs(), 0};
        if (first) {
            first = false;
            if (write(fd, &times[0], sizeof times[0]) != sizeof times[0]) _exit(3);
        }
        if (!boardShowsSomething()) return;
        times[1] = monotonicNs();
        if (write(fd, &times[1], sizeof times[1]) != sizeof times[1]) _exit(3);
        _exit(0);
    });
    std::string exe = (std::filesystem::path(game) / "Velmor").string();
    std::vector<std::string> args = {exe, "Normal", "ShowTitle", "Window"};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    ProgramMain(int(args.size()), argv.data());
    return 2;  // ended without presenting anything
}

struct Start {
    int64_t firstPresentNs = -1, firstPictureNs = -1;  // from the spawn
    double cpuMs = 0;                                  // the player's, all threads
};

// One start; false with the reason when the player showed no picture.
bool startOnce(const std::string& game, Start& start, std::string& error)
{
    int fds[2];
    if (pipe(fds) != 0) {
        error = "no pipe";
        return false;
    }
    std::string fd = std::to_string(fds[1]);
    std::vector<std::string> args = {"bench_startup", "--player", game, fd};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    int64_t t0 = monotonicNs();
    int rc = posix_spawn(&pid, "/proc/self/exe", nullptr, nullptr, argv.data(), environ);
    close(fds[1]);
    if (rc != 0) {
        close(fds[0]);
        error = "cannot start the player";
        return false;
    }
    int64_t times[2] = {0, 0};
    size_t got = 0;
    while (got < sizeof times) {
        ssize_t n = read(fds[0], reinterpret_cast<char*>(times) + got, sizeof times - got);
        if (n <= 0) break;
        got += size_t(n);
    }
    close(fds[0]);
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    start.cpuMs = (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
                  (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
    if (got != sizeof times) {
        error = got == 0 ? "the player ended without presenting a frame" : "the player ended without showing a picture";
        return false;
    }
    start.firstPresentNs = times[0] - t0;
    start.firstPictureNs = times[1] - t0;
    return true;
}

void StartupToFirstFrame(benchmark::State& state)
{
    std::string game = gameFolder();
    if (!std::filesystem::exists(std::filesystem::path(game) / "Velmor.qdb")) {
        state.SkipWithError(("no game at " + game + ": build the sample_game target or set VELMOR_GAME").c_str());
        return;
    }
    // Headless, silent, and no settings written into the user's home.
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    std::filesystem::path config = std::filesystem::temp_directory_path() / ("velmor-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(config);
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    std::vector<double> present, picture, cpu;
    for (auto _ : state) {
        std::string error;
        Start start;
        if (!startOnce(game, start, error)) {
            state.SkipWithError(error.c_str());
            break;
        }
        state.SetIterationTime(double(start.firstPictureNs) / 1e9);
        present.push_back(double(start.firstPresentNs) / 1e6);
        picture.push_back(double(start.firstPictureNs) / 1e6);
        cpu.push_back(start.cpuMs);
    }
    std::error_code ec;
    std::filesystem::remove_all(config, ec);
    auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    if (!picture.empty()) {
        state.counters["first_present_ms"] = median(present);
        state.counters["first_picture_ms"] = median(picture);
        state.counters["worst_picture_ms"] = *std::max_element(picture.begin(), picture.end());
        state.counters["player_cpu_ms"] = median(cpu);
    }
}
BENCHMARK(StartupToFirstFrame)->Iterations(15)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 4 && std::string(argv[1]) == "--player") return runPlayer(argv[2], std::atoi(argv[3]));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
