// The battle-animation player: the mirrored sheet, cells with their place,
// pattern, zoom, tone, opacity and mirror, the flash and shake tables, the
// screen flash and tint of a drawn frame, the image cache and the sounds of
// a frame.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "database/QD_Animation.h"
#include "graphics/GR_Animation.h"
#include "media/AudioSonovar.h"
#include "media/Sonovar.h"
#include "platform/SysUtils.h"
#include "tests/graphics/TileTestSheets.h"
#include "tests/media/AudioFixtures.h"
#include "tests/support/TempFolder.h"
#include "tests/support/WorkingFolder.h"

namespace {

using tiletest::codedIndex;
using tiletest::kBackdrop;

// Every cell of the coded battle image names itself: pixel (0, 0) is its
// column plus 1, pixel (1, 0) its row plus 1; row 2 holds 100 + the pixel's
// column inside the cell (so a mirrored cell reads backwards); pixel (5, 5)
// is transparent; the rest is index 64.
uint8_t codedCellPixel(int x, int y, int cell)
{
    const int cx = x % cell, cy = y % cell;
    if (cx == 0 && cy == 0) return uint8_t(x / cell + 1);
    if (cx == 1 && cy == 0) return uint8_t(y / cell + 1);
    if (cy == 2) return uint8_t(100 + cx % 128);
    if (cx == 5 && cy == 5) return 0;
    return 64;
}

tools::IndexedImage codedBattleImage(int cell)
{
    tools::IndexedImage image = tiletest::blankImage(5 * cell, 5 * cell);
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) tiletest::pixelOf(image, x, y) = codedCellPixel(x, y, cell);
    return image;
}

// An image whose cells are all white (index 1).
tools::IndexedImage whiteBattleImage()
{
    tools::IndexedImage image = tiletest::blankImage(480, 480);
    std::fill(image.pixels.begin(), image.pixels.end(), uint8_t(1));
    image.palette[3] = image.palette[4] = image.palette[5] = 255;
    return image;
}

uint16_t rgb(int r, int g, int b) { return tiletest::rgb565(r, g, b); }
uint16_t mix(uint16_t s, uint16_t d, int opacity) { return tiletest::mixed(s, d, opacity); }

TQelAnimationTimingItem& addTiming(TQelAnimationItem& a, int frame)
{
    TQelAnimationTimingItem& t = *a.Timings.Add();
    t.Frame = frame;
    return t;
}

TQelAnimationCellItem& addCell(TQelAnimationItem& a, int frame, int pattern, int x = 0, int y = 0)
{
    TQelAnimationCellItem& c = *a.Frames.FrameAt(frame)->Cells.Add();
    c.Pattern = pattern;
    c.X = x;
    c.Y = y;
    return c;
}

class AnimationPlayer : public tiletest::GameFolderTest {
protected:
    TQelAnimationItem record{1};
    TQelAnimationGraphic player;
    TNimbraBoard board;

    void SetUp() override
    {
        GameFolderTest::SetUp();
        writeImage("Battle", "Coded", codedBattleImage(96));
        writeImage("Battle2", "Coded", codedBattleImage(128));
        writeImage("Battle", "White", whiteBattleImage());
        record.SheetName = "Coded";
        board.SetSize(320, 240);
        tiletest::fillBoard(board, kBackdrop);
    }
    std::pair<int, int> cellAt(int x, int y) const
    {
        return {codedIndex(board.Pixel(x, y)) - 1, codedIndex(board.Pixel(x + 1, y)) - 1};
    }
    bool boardUntouched() const { return tiletest::boardIsAll(board, kBackdrop); }
};

TEST_F(AnimationPlayer, TheMirroredSheetHoldsEveryCellMirroredInPlace)
{
    for (bool large : {false, true}) {
        record.LargeCells = large;
        player.SetAnimation(&record, 0, false);
        const int c = large ? 128 : 96;
        ASSERT_EQ(player.Sheet.Width, 5 * c);
        ASSERT_EQ(player.MirroredSheet.Width, 5 * c);
        ASSERT_EQ(player.MirroredSheet.Height, 5 * c);
        EXPECT_TRUE(player.Sheet.Transparent);
        EXPECT_TRUE(player.MirroredSheet.Transparent);
        for (int y = 0; y < 5 * c; y += 7)
            for (int x = 0; x < 5 * c; ++x)
                ASSERT_EQ(player.MirroredSheet.GetScanLine(y)[x], codedCellPixel((x / c) * c + c - 1 - x % c, y, c))
                    << "cell size " << c << " at " << x << "," << y;
        EXPECT_EQ(player.MirroredSheet.ColorTable, player.Sheet.ColorTable);
    }
}

TEST_F(AnimationPlayer, CellsArePlacedByTheirCentreAndPattern)
{
    addCell(record, 0, 0, 20, -10);
    addCell(record, 0, 7, -60, 40).Visible = true;
    addCell(record, 0, 24, 200, 0).Visible = false;
    player.SetAnimation(&record, 0, false);
    player.DrawFrame(board, 160, 120, false, 0);
    // Centre (180, 110): top-left (132, 62), cell (0, 0); pattern 7 is
    // column 2, row 1, centred at (100, 160).
    EXPECT_EQ(cellAt(132, 62), std::pair(0, 0));
    EXPECT_EQ(cellAt(52, 112), std::pair(2, 1));
    for (int i = 0; i < 96; ++i) ASSERT_EQ(codedIndex(board.Pixel(132 + i, 64)), 100 + i);
    EXPECT_EQ(board.Pixel(131, 80), kBackdrop);
    EXPECT_EQ(board.Pixel(137, 67), kBackdrop);  // transparent pixel (5, 5)
    // The invisible cell at x 360 would have reached x 312..319.
    EXPECT_EQ(board.Pixel(315, 100), kBackdrop);

    // Mirrored: x offsets negated and every cell read backwards.
    tiletest::fillBoard(board, kBackdrop);
    player.SetAnimation(&record, 1, false);
    player.DrawFrame(board, 160, 120, false, 0);
    EXPECT_EQ(codedIndex(board.Pixel(92 + 95, 62)), 1);  // the cell's first pixel is now its last
    for (int i = 0; i < 96; ++i) ASSERT_EQ(codedIndex(board.Pixel(92 + i, 64)), 100 + 95 - i);
    EXPECT_EQ(board.Pixel(91, 80), kBackdrop);
    EXPECT_EQ(board.Pixel(188, 80), kBackdrop);

    // Large cells are 128 pixels.
    tiletest::fillBoard(board, kBackdrop);
    record.LargeCells = true;
    player.SetAnimation(&record, 0, false);
    player.DrawFrame(board, 160, 120, true, 0);
    EXPECT_EQ(cellAt(180 - 64, 110 - 64), std::pair(0, 0));
    EXPECT_EQ(codedIndex(board.Pixel(180 - 64 + 127, 110 - 62)), 100 + 127);
    // Frames without cells, outside the list or without a record draw
    // nothing.
    tiletest::fillBoard(board, kBackdrop);
    player.DrawFrame(board, 160, 120, true, 1);
    player.DrawFrame(board, 160, 120, true, 20);
    player.DrawFrame(board, 160, 120, true, -1);
    player.SetAnimation(nullptr, 0, false);
    player.DrawFrame(board, 160, 120, true, 0);
    EXPECT_TRUE(boardUntouched());
}

TEST_F(AnimationPlayer, ZoomToneAndOpacityOfACell)
{
    record.SheetName = "White";
    TQelAnimationCellItem& c = addCell(record, 0, 0);
    player.SetAnimation(&record, 0, false);
    const uint16_t white = 0xFFFF;

    // Zoom 200 fills (160 - 96, 120 - 96) .. (160 + 96, 120 + 96); 50 a
    // quarter of that.
    const struct {
        int zoom, half;
    } zooms[] = {{200, 96}, {50, 24}, {100, 48}, {150, 72}};
    for (const auto& z : zooms) {
        c.Zoom = z.zoom;
        tiletest::fillBoard(board, kBackdrop);
        player.DrawFrame(board, 160, 120, false, 0);
        EXPECT_EQ(board.Pixel(160 - z.half, 120 - z.half), white) << z.zoom;
        EXPECT_EQ(board.Pixel(160 + z.half - 1, 120 + z.half - 1), white) << z.zoom;
        EXPECT_EQ(board.Pixel(160 - z.half - 1, 120), kBackdrop) << z.zoom;
        EXPECT_EQ(board.Pixel(160 + z.half, 120), kBackdrop) << z.zoom;
        EXPECT_EQ(board.Pixel(160, 120 - z.half - 1), kBackdrop) << z.zoom;
        EXPECT_EQ(board.Pixel(160, 120 + z.half), kBackdrop) << z.zoom;
    }
    c.Zoom = 100;

    // Tone per channel, and saturation.
    const struct {
        int r, g, b, s;
        uint16_t expected;
    } tones[] = {{100, 100, 100, 100, white}, {50, 100, 0, 100, rgb(15, 63, 0)}, {0, 0, 0, 100, 0},
                 {100, 100, 100, 0, rgb(31, 62, 31)}};
    for (const auto& t : tones) {
        c.ToneRed = t.r;
        c.ToneGreen = t.g;
        c.ToneBlue = t.b;
        c.ToneSaturation = t.s;
        player.DrawFrame(board, 160, 120, false, 0);
        EXPECT_EQ(board.Pixel(160, 120), t.expected) << t.r << " " << t.g << " " << t.b << " " << t.s;
    }
    c.ToneRed = c.ToneGreen = c.ToneBlue = c.ToneSaturation = 100;

    // Transparency 50: opacity 127 over the backdrop; 100 leaves the board.
    const struct {
        int transparency, opacity;
    } fades[] = {{50, 127}, {0, 255}, {25, 191}, {100, 0}, {150, 0}};
    for (const auto& f : fades) {
        c.Transparency = f.transparency;
        tiletest::fillBoard(board, kBackdrop);
        player.DrawFrame(board, 160, 120, false, 0);
        EXPECT_EQ(player.Sheet.Opacity, f.opacity);
        EXPECT_EQ(board.Pixel(160, 120), f.opacity == 255 ? white : mix(white, kBackdrop, f.opacity))
            << f.transparency;
    }
}

TEST_F(AnimationPlayer, FlashAndShakeTablesFromTheTimings)
{
    TQelAnimationTimingItem& t = addTiming(record, 1);
    t.FlashScope = TQelAnimationTimingItem::fsTarget;
    t.FlashStrength = 31;
    t.Shake = 2;
    player.SetAnimation(&record, 0, false);
    const int strong[] = {31, 31, 25, 20, 15, 10, 0};
    for (int j = 0; j < 7; ++j) {
        EXPECT_EQ(player.TargetFlashAt(j).Strength, strong[j]) << j;
        EXPECT_EQ(player.ScreenFlashAt(j).Strength, 0) << j;
        EXPECT_EQ(player.ShakeAt(j), j < 6 ? 2 : 0) << j;
    }
    EXPECT_EQ(player.TargetFlashAt(0), (TQelFlash{31, 31, 31, 31}));
    t.FlashStrength = 12;
    t.FlashScope = TQelAnimationTimingItem::fsScreen;
    player.BuildFlashTables(false);
    const int weak[] = {14, 12, 10, 8, 6, 4, 0};
    for (int j = 0; j < 7; ++j) {
        EXPECT_EQ(player.ScreenFlashAt(j).Strength, weak[j]) << j;
        EXPECT_EQ(player.TargetFlashAt(j).Strength, 0) << j;
    }
    // A timing at frame 30 of a 20-frame animation writes only index 29;
    // one at frame 0 (a timing without chunk 1) writes nothing; a later
    // timing overwrites an earlier one's frames.
    record.Timings.Clear();
    addTiming(record, 30).FlashScope = TQelAnimationTimingItem::fsTarget;
    TQelAnimationTimingItem& early = addTiming(record, 0);
    early.FlashScope = TQelAnimationTimingItem::fsTarget;
    early.Shake = 1;
    TQelAnimationTimingItem& a = addTiming(record, 3);
    a.FlashScope = TQelAnimationTimingItem::fsTarget;
    a.FlashRed = 5;
    TQelAnimationTimingItem& b = addTiming(record, 5);
    b.FlashScope = TQelAnimationTimingItem::fsTarget;
    b.FlashRed = 9;
    player.BuildFlashTables(false);
    EXPECT_EQ(player.TargetFlashAt(28).Strength, 0);
    EXPECT_EQ(player.TargetFlashAt(29).Strength, 31);
    EXPECT_EQ(player.TargetFlashAt(30), TQelFlash{});  // past the table
    EXPECT_EQ(player.TargetFlashAt(-1), TQelFlash{});
    EXPECT_EQ(player.ShakeAt(-1), 0);
    EXPECT_EQ(player.ShakeAt(1000), 0);
    // The timing at frame 0 still flashes and shakes indexes 0 and 1 (the
    // later timings overwrite the rest of its frames).
    EXPECT_EQ(player.ShakeAt(0), 1);
    EXPECT_EQ(player.TargetFlashAt(1).Strength, 25);
    EXPECT_EQ(player.ShakeAt(1), 1);
    EXPECT_EQ(player.TargetFlashAt(2).Red, 5);
    EXPECT_EQ(player.TargetFlashAt(3).Red, 5);
    EXPECT_EQ(player.TargetFlashAt(4).Red, 9);
    EXPECT_EQ(player.TargetFlashAt(9).Red, 9);
    // Timings ignored: all zero.
    player.SetAnimation(&record, 0, true);
    EXPECT_EQ(player.TargetFlashAt(29), TQelFlash{});
    EXPECT_EQ(player.TargetFlashAt(4), TQelFlash{});

    // The last timing's frame, at most 20.
    EXPECT_EQ(player.LastTimingFrame(), 5);
    addTiming(record, 35);
    EXPECT_EQ(player.LastTimingFrame(), 20);
    record.Timings.Clear();
    EXPECT_EQ(player.LastTimingFrame(), 0);
    player.SetAnimation(nullptr, 0, false);
    EXPECT_EQ(player.LastTimingFrame(), 0);
    EXPECT_EQ(player.ShakeAt(3), 0);
}

TEST_F(AnimationPlayer, ScreenFlashAndTintOfADrawnFrame)
{
    record.SheetName = "White";
    addCell(record, 0, 0);
    addCell(record, 1, 0);
    addCell(record, 9, 0);
    TQelAnimationTimingItem& t = addTiming(record, 1);
    t.FlashScope = TQelAnimationTimingItem::fsScreen;
    t.FlashRed = 31;
    t.FlashGreen = 0;
    t.FlashBlue = 0;
    t.FlashStrength = 31;
    player.SetAnimation(&record, 0, false);

    // Frame 0 flashes red at strength 31: white goes to (31, 1, 0).
    player.DrawFrame(board, 160, 120, false, 0);
    EXPECT_EQ(board.Pixel(160, 120), rgb(31, 1, 0));
    EXPECT_EQ(player.Sheet.ColorControl2.BlendStrength, 31);
    // Frame 9 is past the flash: white again.
    player.DrawFrame(board, 160, 120, false, 9);
    EXPECT_EQ(board.Pixel(160, 120), 0xFFFF);
    // A single cell drawn without the screen flash.
    player.DrawCell(board, 160, 120, false, false, 0, 0);
    EXPECT_EQ(board.Pixel(160, 120), 0xFFFF);
    player.ApplyScreenFlash(player.Sheet, 2);
    EXPECT_EQ(player.Sheet.ColorControl2.BlendStrength, 25);
    EXPECT_EQ(player.Sheet.ColorTable[1], rgb(31, 13, 6));  // rebuilt at once
    player.ApplyScreenFlash(player.Sheet, 500);  // outside the table: reset
    EXPECT_EQ(player.Sheet.ColorControl2.BlendStrength, 0);
    EXPECT_EQ(player.Sheet.ColorTable[1], 0xFFFF);

    // Tinted toward blue by 16.4 (rounded to 16): halfway, on top of the
    // frame's own settings.
    player.DrawFrameTinted(board, 160, 120, false, 9, 0, 0, 31, 16.4);
    EXPECT_EQ(player.Sheet.ColorControl1.BlendStrength, 16);
    EXPECT_EQ(board.Pixel(160, 120), rgb(15, 31, 31));
    // The next plain draw is not tinted any more.
    player.DrawFrame(board, 160, 120, false, 9);
    EXPECT_EQ(board.Pixel(160, 120), 0xFFFF);
    // Tint and screen flash together: the tint first (all blue), then the
    // flash (red at 31 of 32).
    player.DrawFrameTinted(board, 160, 120, false, 1, 0, 0, 31, 32);
    EXPECT_EQ(board.Pixel(160, 120), rgb(30, 0, 0));
}

TEST_F(AnimationPlayer, TheImageLoadsOnlyWhenItsNameOrFolderChanges)
{
    addCell(record, 0, 0);
    player.SetAnimation(&record, 0, false);
    ASSERT_EQ(player.Sheet.Width, 480);
    // Same name, other file contents: not read again.
    writeImage("Battle", "Coded", whiteBattleImage());
    TQelAnimationItem other{2};
    other.SheetName = "Coded";
    addCell(other, 0, 0);
    player.SetAnimation(&other, 0, false);
    EXPECT_EQ(player.Animation, &other);
    player.DrawFrame(board, 160, 120, false, 0);
    EXPECT_EQ(cellAt(112, 72), std::pair(0, 0));
    // The same name for large cells is another file.
    other.LargeCells = true;
    player.SetAnimation(&other, 0, false);
    EXPECT_EQ(player.Sheet.Width, 640);
    // A missing image raises and leaves nothing to draw; so does a name
    // that would leave the folder, though the file it points at is there.
    for (const char* name : {"Nowhere", "../Battle2/Coded"}) {
        other.SheetName = name;
        EXPECT_THROW(player.SetAnimation(&other, 0, false), Exception) << name;
        tiletest::fillBoard(board, kBackdrop);
        player.DrawFrame(board, 160, 120, true, 0);
        EXPECT_TRUE(boardUntouched()) << name;
    }
    // Clear forgets the name, so the next record loads again.
    player.Clear();
    EXPECT_EQ(player.SheetName, "");
    EXPECT_EQ(player.Mirrored, 0);
    player.SetAnimation(&record, 1, false);
    EXPECT_EQ(player.Sheet.Width, 480);
    EXPECT_EQ(player.Mirrored, 1);
}

TEST_F(AnimationPlayer, SoundsOfAFramePlayThroughTheAudioInterface)
{
    const std::string tone = audiotest::pcmWave(1, 8000, 8, std::string(800, char(0x90)));
    folder.write("Sound/Hit.wav", tone);
    // A CP932 name whose second byte is 0x5C ("so" 0x83 0x5C), stored raw.
    folder.write("Sound/\x83\x5C.wav", tone);
    TQelAnimationTimingItem& hit = addTiming(record, 3);
    hit.Sound.FileName = "hit";
    hit.Sound.Volume = 80;
    hit.Sound.Tempo = 120;
    hit.Sound.Balance = 30;
    addTiming(record, 3).Sound.FileName = "(OFF)";
    addTiming(record, 4).Sound.FileName = "Hit";
    addTiming(record, 3).Sound.FileName = "Missing";
    addTiming(record, 3).Sound.FileName = "\x83\x5C";
    player.SetAnimation(&record, 0, false);

    // Frame index 2 is the timings' frame 3.
    const std::vector<TQelAnimationSoundCall> calls = player.TimingSounds(2);
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0], (TQelAnimationSoundCall{"hit", folder.path() + "Sound/Hit.wav", 80, 120, 30}));
    EXPECT_EQ(calls[1].Name, "Missing");
    EXPECT_EQ(calls[1].Path, "");
    EXPECT_EQ(calls[2].Path, folder.path() + "Sound/\x83\x5C.wav");
    EXPECT_EQ(player.TimingSounds(3).size(), 1u);
    EXPECT_TRUE(player.TimingSounds(0).empty());
    EXPECT_TRUE(player.TimingSounds(-1).empty());

    // Played for real through the offline audio device, from a working
    // folder that holds a file named like the missing sound: that file is
    // not the sound and is not played.
    testsupport::TempFolder elsewhere;
    elsewhere.write("Missing", tone);
    testsupport::WorkingFolderScope cwd(elsewhere.path());
    platform::AudioDevice::instance().setOffline(true, 48000);
    ASSERT_TRUE(SonovarCreate());
    ASSERT_TRUE(SonovarOpenWave());
    const std::string full = ExpandFileName(folder.path() + "Sound/Hit.wav");
    const std::string so = ExpandFileName(folder.path() + "Sound/\x83\x5C.wav");
    EXPECT_LT(SonovarInstance->FindSoundSlot(full), 0);
    player.PlayTimingSounds(1);
    EXPECT_LT(SonovarInstance->FindSoundSlot(full), 0);
    testing::internal::CaptureStderr();
    player.PlayTimingSounds(2);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_GE(SonovarInstance->FindSoundSlot(full), 0);
    EXPECT_GE(SonovarInstance->FindSoundSlot(so), 0);
    EXPECT_LT(SonovarInstance->FindSoundSlot(ExpandFileName("Missing")), 0);
    EXPECT_LT(SonovarInstance->FindSoundSlot(elsewhere.path() + "Missing"), 0);
    EXPECT_NE(said.find("Sound file not found: Missing"), std::string::npos) << said;
    SonovarFree();
    platform::AudioDevice::instance().setOffline(false);
    // Without the audio interface nothing happens and nothing raises.
    player.PlayTimingSounds(2);
}

TEST(AnimationTiming, OwnersShowAFrameForTwoGameFrames)
{
    EXPECT_EQ(AnimationFrameAfter(0), 0);
    EXPECT_EQ(AnimationFrameAfter(1), 0);
    EXPECT_EQ(AnimationFrameAfter(2), 1);
    EXPECT_EQ(AnimationFrameAfter(39), 19);
}

}  // namespace
