// Cost of drawing a window with four lines of text from scratch (skin,
// cursor, text into the window's sheet, the sheet onto the screen board),
// and of the message window typing a page, beside a plain copy of the
// 320x240 board.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

#include "database/QD_Database.h"
#include "database/QD_Resource.h"
#include "graphics/GR_System.h"
#include "media/NimbraDraw.h"
#include "scenes/GameWindows.h"
#include "state/QGD_System.h"
#include "platform/Text.h"
#include "tests/graphics/SystemGraphicTestSheets.h"

namespace {

struct Scene {
    TQelSystemGraphic g;
    TNimbraSheet window;
    TNimbraBoard screen;
    std::vector<std::string> lines;

    Scene()
    {
        systemtest::MakeArtwork(g.SystemSheet);
        window.SetSize(240, 80);
        window.Palette = g.SystemSheet.Palette;
        window.UpdateColorTable();
        screen.SetSize(320, 240);
        for (const char* line : {"Potion           x 12", "ハイポーション     x  3", "Elixir $A$B      x  1",
                                 "解毒剤、万能薬。   x 99"})
            lines.push_back(platform::utf8ToCp932(line));
    }
    void Frame()
    {
        g.DrawWindowSkin(window, 0, 0, window.Width, window.Height);
        g.DrawCursor(window, Rect(8, 24, 232, 40), 0);
        for (size_t k = 0; k < lines.size(); ++k) g.DrawText(window, 12, 6 + 16 * int(k), lines[k], int(k));
        screen.DrawSheet(40, 80, window, window.GetBoundsRect());
    }
};

void WindowWithFourLines(benchmark::State& state)
{
    Scene scene;
    scene.Frame();  // the glyphs are rendered once and cached from here on
    for (auto _ : state) {
        scene.Frame();
        benchmark::DoNotOptimize(scene.window.Pixels.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(WindowWithFourLines)->Unit(benchmark::kMicrosecond);

void TextOnly(benchmark::State& state)
{
    Scene scene;
    scene.Frame();
    for (auto _ : state) {
        for (size_t k = 0; k < scene.lines.size(); ++k)
            scene.g.DrawText(scene.window, 12, 6 + 16 * int(k), scene.lines[k], int(k));
        benchmark::DoNotOptimize(scene.window.Pixels.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(TextOnly)->Unit(benchmark::kMicrosecond);

void PlainBoardCopy(benchmark::State& state)
{
    TNimbraBoard from, to;
    from.SetSize(320, 240);
    to.SetSize(320, 240);
    for (auto _ : state) {
        to.DrawBoard(0, 0, from, Bounds(0, 0, 320, 240));
        benchmark::DoNotOptimize(to.GetTopRow());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(PlainBoardCopy)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();

// One frame of the message window while it types a page of four lines with
// codes (colours, a speed change, a gap, extra glyphs), drawn onto the
// screen board: the window's share of a field frame.
void MessageWindowTyping(benchmark::State& state)
{
    const std::string folder = "/tmp/velmor-bench-message/";
    std::filesystem::create_directories(folder);
    GameFolder = folder;
    TQelDatabaseRoot root;
    CreateSystemRecord();
    QelgSystem->SceneId = 1;  // outside the field: no party to avoid
    systemtest::MakeArtwork(QelgSystem->SystemGraphic.SystemSheet);
    QelgSystem->SystemGraphic.SystemSheet.UpdateColorTable();
    TForm form;
    TNimbraDraw draw(&form);
    draw.SetScreenMode(smWindow);
    draw.Start();
    NimbraDrawInstance = &draw;
    {
        TQelMessageWindow window;
        const std::vector<std::string> page = {
            "\\C[1]Elder\\C[0]:\\_Welcome to the village.",
            platform::utf8ToCp932("ようこそ、旅の方。 $A$B"),
            "\\S[2]The inn lies to the east,",
            "and the shop beside the well.",
        };
        int frame = 0;
        for (auto _ : state) {
            if (frame == 0) {
                window.Open();
                for (const std::string& line : page) window.AddLine(line);
            }
            window.Update();
            window.Draw();
            frame = window.CurrentLine < window.LineCount() || window.Wait > 0 ? frame + 1 : 0;
            benchmark::ClobberMemory();
        }
    }
    NimbraDrawInstance = nullptr;
    FreeSystemRecord();
    GameFolder.clear();
    std::filesystem::remove_all(folder);
}
BENCHMARK(MessageWindowTyping)->Unit(benchmark::kMicrosecond);
