// Cost of finding a game's file by name in a folder of 2000 files, as a
// sound effect is looked up each time it plays: a name that matches no file
// (the game folder and the runtime package are both searched), a name in
// another case than on disk, the exact name, and a picture that exists only
// under its third extension. The folders' times are set an hour back, as for
// a game installed earlier, so their listings may be kept between lookups.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "database/QD_Resource.h"
#include "platform/Files.h"
#include "platform/Folders.h"

namespace {

namespace fs = std::filesystem;

constexpr int kFiles = 2000;

void settle(const fs::path& folder) { fs::last_write_time(folder, fs::last_write_time(folder) - std::chrono::hours(1)); }

// A game folder and a runtime package under a temporary folder, each with
// 2000 sounds and 2000 pictures; removed when the program ends.
class Fixture {
public:
    Fixture()
    {
        std::string templ = (fs::temp_directory_path() / "velmor-bench-XXXXXX").string();
        if (!::mkdtemp(templ.data())) std::abort();
        root_ = templ;
        for (const char* top : {"Game", "Package"}) {
            for (const char* kind : {"Sound", "Picture"}) {
                fs::path dir = root_ / top / kind;
                fs::create_directories(dir);
                const char* ext = std::string(kind) == "Sound" ? ".wav" : ".png";
                for (int i = 0; i < kFiles; ++i) std::ofstream(dir / ("Effect" + std::to_string(i) + ext)) << 'x';
                settle(dir);
            }
            settle(root_ / top);
        }
        std::ofstream(root_ / "Game/Picture/Last.xyz") << 'x';
        settle(root_ / "Game/Picture");
        GameFolder = (root_ / "Game").string() + "/";
        ProductRegistry.setPath((root_ / "cfg/Tessary.ini").string());
        SetRuntimePackagePath((root_ / "Package").string());
        platform::setExecutablePath(GameFolder + "Velmor");
    }
    ~Fixture()
    {
        std::error_code ec;
        fs::remove_all(root_, ec);
    }

private:
    fs::path root_;
};

Fixture& fixture()
{
    static Fixture f;
    return f;
}

void Lookup(benchmark::State& state, const std::string& name, const std::string& folder, TExtensionList extensions)
{
    fixture();
    const uint64_t reads = platform::folderListingReads();
    for (auto _ : state) benchmark::DoNotOptimize(FindResourceFile(name, folder, extensions));
    state.counters["listing reads"] = double(platform::folderListingReads() - reads);
}

void BM_SoundMiss(benchmark::State& state) { Lookup(state, "Nothing", "Sound", SoundExtensions); }
void BM_SoundHitOtherCase(benchmark::State& state) { Lookup(state, "EFFECT1234", "sound", SoundExtensions); }
void BM_SoundHitExact(benchmark::State& state) { Lookup(state, "Effect1234", "Sound", SoundExtensions); }
void BM_PictureMiss(benchmark::State& state) { Lookup(state, "Nothing", "Picture", ImageExtensions); }
void BM_PictureThirdExtension(benchmark::State& state) { Lookup(state, "last", "Picture", ImageExtensions); }

BENCHMARK(BM_SoundMiss)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SoundHitOtherCase)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SoundHitExact)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PictureMiss)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PictureThirdExtension)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
