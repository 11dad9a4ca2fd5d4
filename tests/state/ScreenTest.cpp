// The screen effects: the tone glide, the flash (once, repeating, stopped,
// restored from a save), the shake, the map animation with its flashes and
// its target character, the weather particles and their drawing, the
// scrolling of the weather field and the saved chunk list.
#include "state/QGD_Screen.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "database/QD_Animation.h"
#include "database/QD_Database.h"
#include "database/QD_Resource.h"
#include "platform/Files.h"
#include "platform/Random.h"
#include "state/QGD_Map.h"
#include "state/QGD_Party.h"
#include "tests/state/ScreenBlend.h"
#include "tests/support/BoardImage.h"
#include "tests/support/TempFolder.h"
#include "tests/support/RecordChunks.h"
#include "tests/support/VirtualTime.h"
#include "tools/kit/ImageFiles.h"

namespace {

using screentest::Blended;
using screentest::kGround;

using testsupport::Chunk;
using testsupport::ChunksOf;

std::vector<int> IdsOf(const std::vector<uint8_t>& bytes)
{
    std::vector<int> ids;
    for (const auto& c : ChunksOf(bytes)) ids.push_back(c.first);
    return ids;
}

constexpr uint16_t kBlack = 0;

uint16_t Rgb565(int r, int g, int b) { return uint16_t(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3)); }

int LitPixels(const TNimbraBoard& board)
{
    int n = 0;
    for (int y = 0; y < board.Height(); ++y)
        for (int x = 0; x < board.Width(); ++x) n += board.Pixel(x, y) != kBlack;
    return n;
}

class ScreenTest : public ::testing::Test {
protected:
    testsupport::VirtualClockScope clock;
    TNimbraBoard board;
    void SetUp() override
    {
        testsupport::seedRandom(4711);
        board.SetSize(320, 240);
    }
    // Every particle dead, so a test decides which ones live.
    static void KillParticles(TQelgScreen& s)
    {
        for (auto& p : s.Particles) p = TQelgWeatherParticle{};
    }
};

TEST_F(ScreenTest, TheToneGlidesEvenlyToItsTargetAndZeroFramesJump)
{
    TQelgScreen s;
    s.StartTint(0, 50, 200, 100, 10);
    for (int i = 1; i <= 10; ++i) {
        s.Update();
        EXPECT_EQ(s.GetTintRed(), 100 - 10 * i) << "update " << i;
        EXPECT_EQ(s.GetTintGreen(), 100 - 5 * i);
        EXPECT_EQ(s.GetTintBlue(), 100 + 10 * i);
    }
    s.Update();
    EXPECT_EQ(s.GetTintRed(), 0);
    s.StartTint(30, 40, 50, 60, 0);
    EXPECT_EQ(s.GetTintRed(), 30);
    EXPECT_EQ(s.GetTintSaturation(), 60);
    // Halves round to even.
    s.CurrentRed = 2.5;
    s.CurrentGreen = 3.5;
    EXPECT_EQ(s.GetTintRed(), 2);
    EXPECT_EQ(s.GetTintGreen(), 4);
}

TEST_F(ScreenTest, FlashFadesOnceRepeatsStopsAndForgetsItsRepeatInASave)
{
    TQelgScreen s;
    s.StartFlash(31, 0, 0, 20, 5, 0);
    for (int expected : {16, 12, 8, 4, 0}) {
        s.Update();
        EXPECT_EQ(s.GetFlashStrength(), expected);
    }
    s.Update();
    EXPECT_EQ(s.GetFlashStrength(), 0);

    s.StartFlash(31, 31, 31, 20, 5, 1);
    for (int i = 0; i < 4; ++i) s.Update();
    EXPECT_EQ(s.GetFlashStrength(), 4);
    s.Update();
    EXPECT_EQ(s.GetFlashStrength(), 20);
    EXPECT_EQ(s.FlashFrames, 5);

    // A save taken mid-cycle: the loaded flash ends with its current cycle.
    s.Update();
    TQelgScreen loaded;
    loaded.LoadFromBytes(s.SaveToBytes());
    EXPECT_EQ(loaded.FlashMode, 1);
    EXPECT_EQ(loaded.GetFlashStrength(), 16);
    for (int i = 0; i < 4; ++i) loaded.Update();
    EXPECT_EQ(loaded.GetFlashStrength(), 0);
    for (int i = 0; i < 10; ++i) loaded.Update();
    EXPECT_EQ(loaded.GetFlashStrength(), 0);

    // Stopping drops the strength at the next update, repeat or not.
    s.StopFlash();
    EXPECT_EQ(s.FlashMode, 2);
    s.Update();
    EXPECT_EQ(s.GetFlashStrength(), 0);
    s.Update();
    EXPECT_EQ(s.GetFlashStrength(), 0);
}

TEST_F(ScreenTest, ShakeFollowsTheSineAtLimitedSpeedAndEnds)
{
    struct Case {
        int strength, speed;
    };
    for (Case c : {Case{0, 0}, Case{3, 4}, Case{9, 9}}) {
        TQelgScreen s;
        s.StartShake(c.strength, c.speed, 60, 0);
        const int g = c.strength * c.speed / 4 + 1;
        int previous = 0, largest = 0;
        for (int i = 0; i < 59; ++i) {
            s.Update();
            EXPECT_LE(std::abs(s.ShakeOffsetX - previous), g) << c.strength << "/" << c.speed << " update " << i;
            EXPECT_LE(std::abs(s.ShakeOffsetX), 2 * c.strength + 1);
            EXPECT_EQ(s.ShakeOffsetY, 0);
            largest = std::max(largest, std::abs(s.ShakeOffsetX));
            previous = s.ShakeOffsetX;
        }
        if (c.strength > 0) {
            EXPECT_GT(largest, 0);
        }
        s.Update();
        EXPECT_EQ(s.ShakeFrames, 0);
        EXPECT_EQ(s.ShakeOffsetX, 0);
    }
    TQelgScreen s;
    s.StartShake(5, 5, 65535, 1);
    for (int i = 0; i < 10; ++i) s.Update();
    s.StopShake();
    s.Update();
    EXPECT_EQ(s.ShakeOffsetX, 0);
}

// The party as the character the map animation is aimed at.
struct FakeCharacter : TQelgParty {
    int x = 100, y = 150;
    std::vector<int> flashStrengths;
    int ScreenX() const override { return x; }
    int ScreenY() const override { return y; }
    void StartFlash(int, int, int, int strength, int) override { flashStrengths.push_back(strength); }
};

class ScreenAnimationTest : public ScreenTest {
protected:
    testsupport::TempFolder game;
    TQelAnimation table;
    TQelAnimation* oldTable = nullptr;
    FakeCharacter character;
    TQelgMap map;

    void SetUp() override
    {
        ScreenTest::SetUp();
        oldTable = QelAnimation;
        QelAnimation = &table;
        GameFolder = game.path();
        QelgParty = &character;
        QelgMap = &map;
        // A 480x480 white battle image: every cell is a white square.
        tools::IndexedImage image;
        image.width = image.height = 480;
        image.pixels.assign(480 * 480, 1);
        image.palette = {0, 0, 0, 255, 255, 255};
        game.write("Battle/White.png", std::string(reinterpret_cast<const char*>(tools::encodePng8(image).data()),
                                                    tools::encodePng8(image).size()));
        TQelAnimationItem& a = *table.GetOrCreate(7);
        a.SheetName = "White";
        a.Frames.SetCount(10);
        for (int f = 0; f < 10; ++f) {
            TQelAnimationCellItem& cell = *a.Frames.FrameAt(f)->Cells.Add();
            cell.Pattern = 0;
        }
        // A screen flash on frame 3 (covering frame indexes 2..7), a target
        // flash on frame 8.
        TQelAnimationTimingItem& t = *a.Timings.Add();
        t.Frame = 3;
        t.FlashScope = TQelAnimationTimingItem::fsScreen;
        t.FlashStrength = 12;
        TQelAnimationTimingItem& u = *a.Timings.Add();
        u.Frame = 8;
        u.FlashScope = TQelAnimationTimingItem::fsTarget;
        u.FlashStrength = 30;
    }
    void TearDown() override
    {
        QelAnimation = oldTable;
        QelgMap = nullptr;
        QelgParty = nullptr;
        GameFolder.clear();
    }
};

TEST_F(ScreenAnimationTest, RunsAtHalfRateReplacesTheFlashAndFlashesItsTarget)
{
    TQelgScreen s;
    s.StartFlash(31, 31, 31, 25, 5, 1);  // a script's repeating flash
    s.PlayAnimation(7, false, kScreenTargetParty, false);
    std::vector<int> screenFlash;
    for (int update = 1; update <= 19; ++update) {
        s.Update();
        ASSERT_TRUE(s.AnimationRunning) << "update " << update;
        EXPECT_EQ(s.AnimationCounter, update);
        EXPECT_EQ(s.FlashMode, 0);
        screenFlash.push_back(s.GetFlashStrength());
    }
    s.Update();
    EXPECT_FALSE(s.AnimationRunning) << "a 10-frame animation ends at the 20th update";
    // Frame k = counter div 2 is shown on updates 2k and 2k + 1.
    const TQelFlash f2 = s.AnimationPlayer.ScreenFlashAt(2);
    EXPECT_GT(f2.Strength, 0);
    EXPECT_EQ(screenFlash[3], f2.Strength);  // update 4
    EXPECT_EQ(screenFlash[4], f2.Strength);  // update 5
    EXPECT_EQ(screenFlash[0], 0);            // update 1: frame 0 has none
    // The repeating flash of the script is gone for good.
    for (int i = 0; i < 12; ++i) s.Update();
    EXPECT_EQ(s.GetFlashStrength(), 0);
    // The target got one flash call per update that showed a frame.
    ASSERT_EQ(character.flashStrengths.size(), 19u);
    EXPECT_EQ(character.flashStrengths[0], 0);
    EXPECT_GT(character.flashStrengths[14], 0);  // update 15, frame 7
}

TEST_F(ScreenAnimationTest, IsDrawnOnTheTargetByItsAnchorOrOnTheScreen)
{
    TQelAnimationItem& a = *table.FindById(7);
    struct Case {
        int scope, anchor, shake, centreX, centreY;
    };
    for (Case c : {Case{0, 0, 0, 100, 126}, Case{0, 1, 0, 100, 138}, Case{0, 2, 0, 100, 150},
                   Case{1, 0, 0, 160, 120}, Case{1, 0, 7, 167, 120}, Case{0, 2, -5, 95, 150}}) {
        SCOPED_TRACE(testing::Message() << c.scope << "/" << c.anchor << "/" << c.shake);
        a.Scope = uint8_t(c.scope);
        a.Anchor = uint8_t(c.anchor);
        TQelgScreen s;
        s.PlayAnimation(7, false, kScreenTargetParty, false);
        s.Update();
        s.ShakeOffsetX = c.shake;
        board.Clear();
        s.DrawAnimation(board);
        // The 96x96 white cell is centred on the point, moved by the shake.
        EXPECT_NE(board.Pixel(c.centreX, c.centreY - 47), kBlack);
        EXPECT_EQ(board.Pixel(c.centreX, c.centreY - 49), kBlack);
        EXPECT_NE(board.Pixel(c.centreX, c.centreY + 47), kBlack);
        EXPECT_EQ(board.Pixel(c.centreX, c.centreY + 49), kBlack);
        EXPECT_NE(board.Pixel(c.centreX - 47, c.centreY), kBlack);
        EXPECT_EQ(board.Pixel(c.centreX - 49, c.centreY), kBlack);
        EXPECT_NE(board.Pixel(c.centreX + 47, c.centreY), kBlack);
        EXPECT_EQ(board.Pixel(c.centreX + 49, c.centreY), kBlack);
    }
    // Over the whole screen: the frame is tiled every 320x160 pixels from
    // the weather field's corner.
    {
        TQelgScreen s;
        s.PlayAnimation(7, false, kScreenTargetParty, true);
        s.Update();
        board.Clear();
        s.DrawAnimation(board);
        for (auto [x, y] : {std::pair{10, 10}, std::pair{10, 170}, std::pair{310, 10}, std::pair{310, 200}})
            EXPECT_NE(board.Pixel(x, y), kBlack) << x << "," << y;
        EXPECT_EQ(board.Pixel(160, 80), kBlack);
        EXPECT_EQ(board.Pixel(10, 80), kBlack);
    }
    // Without a live map there is no character: nothing is drawn.
    a.Scope = 0;
    QelgMap = nullptr;
    TQelgScreen s;
    s.PlayAnimation(7, false, kScreenTargetParty, false);
    s.Update();
    board.Clear();
    s.DrawAnimation(board);
    EXPECT_EQ(LitPixels(board), 0);
    // An unknown id raises the database's message.
    EXPECT_THROW(s.PlayAnimation(99, false, kScreenTargetParty, false), Exception);
}

TEST_F(ScreenAnimationTest, ASavedAnimationIsBoundAgainAfterTheLoad)
{
    TQelgScreen s;
    s.PlayAnimation(7, true, kScreenTargetParty, true);
    for (int i = 0; i < 5; ++i) s.Update();
    TQelgScreen loaded;
    loaded.LoadFromBytes(s.SaveToBytes());
    EXPECT_TRUE(loaded.AnimationRunning);
    EXPECT_TRUE(loaded.AnimationWholeScreen);
    EXPECT_EQ(loaded.AnimationCounter, 5);
    loaded.RebindAnimation();
    EXPECT_EQ(loaded.AnimationPlayer.Animation, table.FindById(7));
    EXPECT_EQ(loaded.AnimationPlayer.Mirrored, 0);
    for (int i = 0; i < 14; ++i) loaded.Update();
    EXPECT_TRUE(loaded.AnimationRunning);
    loaded.Update();
    EXPECT_FALSE(loaded.AnimationRunning);
    // A save naming an animation the database lacks stops it.
    loaded.LoadFromBytes(s.SaveToBytes());
    loaded.AnimationId = 55;
    loaded.RebindAnimation();
    EXPECT_FALSE(loaded.AnimationRunning);
}

TEST_F(ScreenAnimationTest, AnEventTargetMustExistThePartyAndVehiclesAlways)
{
    map.Events.GetOrCreate(5);
    TQelgScreen s;
    s.PlayAnimation(7, false, 5, false);
    EXPECT_TRUE(s.AnimationRunning);
    EXPECT_EQ(s.AnimationTarget, 5);
    s.Update();

    // A missing event raises the lookup's message and leaves the running
    // animation as it was, whole screen or not.
    for (bool wholeScreen : {false, true}) {
        try {
            s.PlayAnimation(7, false, 6, wholeScreen);
            ADD_FAILURE() << "no exception";
        } catch (const Exception& e) {
            EXPECT_STREQ(e.what(), "Event script referenced an event that does not exist.");
        }
        EXPECT_EQ(s.AnimationTarget, 5);
        EXPECT_EQ(s.AnimationCounter, 1);
    }
    // Without a live map no event exists; the party and the three vehicles
    // need none.
    QelgMap = nullptr;
    EXPECT_THROW(s.PlayAnimation(7, false, 5, false), Exception);
    for (int target : {kScreenTargetParty, kScreenTargetBoat, kScreenTargetShip, kScreenTargetAirship}) {
        s.PlayAnimation(7, false, target, false);
        EXPECT_EQ(s.AnimationTarget, target);
    }
}

// Saves can hold any 32-bit value; values far outside what scripts give
// are bounded as they are read, so the updates and draws work in range.
TEST_F(ScreenAnimationTest, ExtremeSavedValuesAreBoundedWhenRead)
{
    constexpr int kMax = 2147483647;
    struct Case {
        int weather, strength;
    };
    for (Case c : {Case{TQelgScreen::wtRain, kMax}, Case{TQelgScreen::wtSnow, -kMax}, Case{TQelgScreen::wtFog, kMax},
                   Case{TQelgScreen::wtSandstorm, 1 << 30}, Case{TQelgScreen::wtSandstorm, -(1 << 30)}}) {
        TQelgScreen odd;
        odd.Weather = c.weather;
        odd.WeatherStrength = c.strength;
        odd.StartShake(kMax, kMax, kMax, 1);
        odd.PlayAnimation(7, false, kScreenTargetParty, true);
        odd.AnimationCounter = kMax;
        TQelgScreen loaded;
        loaded.LoadFromBytes(odd.SaveToBytes());
        loaded.ApplyWeatherPalette();
        loaded.RebindAnimation();
        EXPECT_EQ(loaded.WeatherStrength, c.strength > 0 ? 2 : 0) << "strong or weak";
        const int framesBefore = loaded.ShakeFrames;
        for (int i = 0; i < 3; ++i) {
            const int before = loaded.ShakeOffsetX;
            loaded.Update();
            EXPECT_LE(std::abs(loaded.ShakeOffsetX - before), 65536);
            board.Clear();
            loaded.DrawWeather(board);
            loaded.DrawAnimation(board);
        }
        EXPECT_EQ(loaded.ShakeFrames, framesBefore - 3) << "the shake goes on";
        EXPECT_GT(loaded.ShakeFrames, 65535);
        EXPECT_FALSE(loaded.AnimationRunning) << "an animation past its end stops";
    }
    // A strong rain from such a save draws particles 1..100.
    TQelgScreen odd;
    odd.Weather = TQelgScreen::wtRain;
    odd.WeatherStrength = kMax;
    TQelgScreen loaded;
    loaded.LoadFromBytes(odd.SaveToBytes());
    KillParticles(loaded);
    loaded.Particles[100].Life = 12;
    loaded.Particles[100].X = 100;
    loaded.Particles[100].Y = 50;
    board.Clear();
    loaded.DrawWeather(board);
    EXPECT_EQ(LitPixels(board), 2 * 24);
}

TEST_F(ScreenTest, WeatherTypesAboveFourShowNoWeather)
{
    for (int type : {5, 6, 100, -1}) {
        TQelgScreen s;
        s.SetWeather(type, 2);
        const auto before = s.Particles;
        for (int i = 0; i < 30; ++i) s.Update();
        board.Clear();
        s.DrawWeather(board);
        EXPECT_EQ(LitPixels(board), 0) << "type " << type;
        for (int p = 1; p <= TQelgScreen::ParticleCount; ++p) {
            ASSERT_EQ(s.Particles[size_t(p)].Life, before[size_t(p)].Life) << "type " << type;
            ASSERT_EQ(s.Particles[size_t(p)].X, before[size_t(p)].X) << "type " << type;
        }
    }
}

TEST_F(ScreenTest, TheDropSheetHoldsTheStreakAndTheFlake)
{
    TQelgScreen s;
    ASSERT_EQ(s.DropSheet.Width, 6);
    ASSERT_EQ(s.DropSheet.Height, 26);
    EXPECT_TRUE(s.DropSheet.Transparent);
    for (int row = 0; row < 24; ++row)
        for (int col = 0; col < 6; ++col)
            EXPECT_EQ(s.DropSheet.GetScanLine(row)[col], col == 5 - row / 4 ? 1 : 0) << row << "," << col;
    EXPECT_EQ(s.DropSheet.GetScanLine(25)[1], 1);
    EXPECT_EQ(s.DropSheet.GetScanLine(25)[2], 0);
    for (int col = 0; col < 16; ++col) {
        EXPECT_GE(s.NoiseSheet.GetScanLine(7)[col], 1);
        EXPECT_LE(s.NoiseSheet.GetScanLine(7)[col], 3);
    }
    EXPECT_EQ(s.NoiseSheet.GetScanLine(17)[3], 7);
}

TEST_F(ScreenTest, RainAndSnowLiveTheirFramesAndOnlyTheStrengthsShareAreDrawn)
{
    for (int type : {TQelgScreen::wtRain, TQelgScreen::wtSnow}) {
        TQelgScreen s;
        s.SetWeather(type, 2);
        const int maxLife = type == TQelgScreen::wtRain ? 12 : 30;
        // The new-game particles live out their random lives (below 40)
        // first; every particle born since has its kind's life.
        for (int i = 0; i < 300; ++i) {
            s.Update();
            if (i < 40) continue;
            for (int p = 1; p <= 100; ++p) ASSERT_LE(s.Particles[size_t(p)].Life, maxLife);
        }
        int alive = 0;
        for (int p = 1; p <= 100; ++p) alive += s.Particles[size_t(p)].Life > 0;
        EXPECT_GT(alive, 20);
    }
    // Particle 21 lives: strength 0 draws particles 1..20 only.
    struct Case {
        int strength;
        bool drawn;
    };
    for (Case c : {Case{0, false}, Case{1, true}, Case{2, true}}) {
        TQelgScreen s;
        s.SetWeather(TQelgScreen::wtRain, c.strength);
        KillParticles(s);
        s.Particles[21].Life = 12;
        s.Particles[21].X = 100;
        s.Particles[21].Y = 50;
        board.Clear();
        s.DrawWeather(board);
        EXPECT_EQ(LitPixels(board) > 0, c.drawn) << "strength " << c.strength;
        if (c.drawn) {
            // One streak at (100, 50) and its copies 160 rows below.
            EXPECT_NE(board.Pixel(105, 50), kBlack);
            EXPECT_NE(board.Pixel(105, 210), kBlack);
            EXPECT_EQ(LitPixels(board), 2 * 24);
        }
    }
    // A particle older than its kind's life is not drawn.
    TQelgScreen s;
    s.SetWeather(TQelgScreen::wtRain, 2);
    KillParticles(s);
    s.Particles[3].Life = 13;
    board.Clear();
    s.DrawWeather(board);
    EXPECT_EQ(LitPixels(board), 0);
}

// One update of living particles moves them by their kind's step.
TEST_F(ScreenTest, LivingParticlesStepByTheirKindsRule)
{
    // Rain: one frame less, a pixel left and four down.
    {
        TQelgScreen s;
        s.SetWeather(TQelgScreen::wtRain, 0);
        KillParticles(s);
        for (int i = 1; i <= 100; ++i) s.Particles[size_t(i)] = TQelgWeatherParticle{5, 100 + i, 20 + i, 0};
        s.UpdateWeather();
        for (int i = 1; i <= 100; ++i) {
            const TQelgWeatherParticle& p = s.Particles[size_t(i)];
            ASSERT_EQ(p.Life, 4) << i;
            ASSERT_EQ(p.X, 99 + i) << i;
            ASSERT_EQ(p.Y, 24 + i) << i;
        }
    }
    // Snow: x - Random(2), then y + Random(2) + 2, particle by particle.
    {
        TQelgScreen s;
        s.SetWeather(TQelgScreen::wtSnow, 0);
        KillParticles(s);
        for (int i = 1; i <= 100; ++i) s.Particles[size_t(i)] = TQelgWeatherParticle{9, 100, 50, 0};
        testsupport::seedRandom(99);
        std::vector<int> draws;
        for (int i = 0; i < 200; ++i) draws.push_back(Random(2));
        testsupport::seedRandom(99);
        s.UpdateWeather();
        std::set<int> dxs, dys;
        for (int i = 1; i <= 100; ++i) {
            const TQelgWeatherParticle& p = s.Particles[size_t(i)];
            ASSERT_EQ(p.Life, 8) << i;
            ASSERT_EQ(p.X, 100 - draws[size_t(2 * (i - 1))]) << i;
            ASSERT_EQ(p.Y, 50 + draws[size_t(2 * (i - 1) + 1)] + 2) << i;
            dxs.insert(p.X - 100);
            dys.insert(p.Y - 50);
        }
        EXPECT_EQ(dxs, (std::set<int>{-1, 0}));
        EXPECT_EQ(dys, (std::set<int>{2, 3}));
    }
    // Sand: the speeds add up into fx, fy, whose whole parts move the grain;
    // it grows 2 more opaque a frame.
    {
        TQelgScreen s;
        s.SetWeather(TQelgScreen::wtSandstorm, 2);
        KillParticles(s);
        TQelgWeatherParticle& g = s.Particles[7];
        g = TQelgWeatherParticle{50, 10, 20, 180, 0.5, -0.25, 1.5, 0.75};
        struct Step {
            double fx, fy;
            int x, y, alpha;
        };
        for (Step want : {Step{2.0, 0.5, 12, 20, 182}, Step{3.5, 1.25, 15, 21, 184}, Step{5.0, 2.0, 20, 23, 186}}) {
            s.UpdateWeather();
            EXPECT_DOUBLE_EQ(g.Fx, want.fx);
            EXPECT_DOUBLE_EQ(g.Fy, want.fy);
            EXPECT_EQ(g.X, want.x);
            EXPECT_EQ(g.Y, want.y);
            EXPECT_EQ(g.Alpha, want.alpha);
        }
        EXPECT_EQ(g.Life, 47);
    }
}

// A dead particle is born with its kind's chance, life and place, drawn from
// the random generator in the order the rules give.
TEST_F(ScreenTest, DeadParticlesAreBornByTheirKindsRule)
{
    for (int type : {TQelgScreen::wtRain, TQelgScreen::wtSnow, TQelgScreen::wtSandstorm}) {
        for (uint32_t seed : {2024u, 7u, 99u, 1234u}) {
            SCOPED_TRACE(testing::Message() << type << " seed " << seed);
            TQelgScreen s;
            s.SetWeather(type, 2);
            // Every particle of the kind lives for long except number 42.
            const int first = type == TQelgScreen::wtSandstorm ? 3 : 1;
            const int last = type == TQelgScreen::wtSandstorm ? 255 : 100;
            for (int i = first; i <= last; ++i) s.Particles[size_t(i)] = TQelgWeatherParticle{1000000, 0, 0, 0};
            TQelgWeatherParticle& p = s.Particles[42];
            p = TQelgWeatherParticle{};
            testsupport::seedRandom(seed);
            // Living snowflakes draw two numbers each, so the draws of 42 come
            // after those of the flakes before it in each frame.
            const int before = type == TQelgScreen::wtSnow ? 2 * (42 - first) : 0;
            for (int k = 0; k < before; ++k) Random(2);
            int frames = 0;
            TQelgWeatherParticle want{};
            while (want.Life == 0) {
                ++frames;
                if (type == TQelgScreen::wtRain && Random(10) == 0) {
                    want.Life = 12;
                    want.X = Random(320);
                    want.Y = Random(160);
                } else if (type == TQelgScreen::wtSnow && Random(20) == 0) {
                    want.Life = 30;
                    want.X = Random(320);
                    want.Y = Random(160);
                } else if (type == TQelgScreen::wtSandstorm && Random(10) == 0) {
                    const double c = CosByte(uint8_t(Random(127) + 1));
                    const double sn = SinByte(uint8_t(Random(127) + 1));
                    const int r = Random(80) + 16;
                    want = TQelgWeatherParticle{80, int(std::trunc(r * c * 2)) + 160, int(std::trunc(r * sn)), 180,
                                                0, 0, c * 2, sn * 2};
                }
                // Not born: the other flakes' draws up to 42 in the next frame.
                if (type == TQelgScreen::wtSnow && want.Life == 0)
                    for (int k = 0; k < 2 * (last - first); ++k) Random(2);
            }
            testsupport::seedRandom(seed);
            for (int f = 0; f < frames; ++f) s.UpdateWeather();
            EXPECT_EQ(p.Life, want.Life);
            EXPECT_EQ(p.X, want.X);
            EXPECT_EQ(p.Y, want.Y);
            EXPECT_EQ(p.Alpha, want.Alpha);
            EXPECT_DOUBLE_EQ(p.Vx, want.Vx);
            EXPECT_DOUBLE_EQ(p.Vy, want.Vy);
            EXPECT_EQ(p.Fx, 0.0);
        }
    }
}



TEST_F(ScreenTest, RainAndSnowFadeWithTheirLifeByStrength)
{
    struct Case {
        int type, strength, life, opacity;
    };
    for (Case c : {Case{TQelgScreen::wtRain, 0, 12, 60}, Case{TQelgScreen::wtRain, 2, 7, 49},
                   Case{TQelgScreen::wtRain, 1, 1, 6}, Case{TQelgScreen::wtSnow, 1, 10, 80},
                   Case{TQelgScreen::wtSnow, 0, 3, 21}, Case{TQelgScreen::wtSnow, 2, 30, 255}}) {
        SCOPED_TRACE(testing::Message() << c.type << "/" << c.strength << "/" << c.life);
        TQelgScreen s;
        s.SetWeather(c.type, c.strength);
        KillParticles(s);
        s.Particles[1] = TQelgWeatherParticle{c.life, 100, 50, 0};
        for (int y = 0; y < 240; ++y)
            for (int x = 0; x < 320; ++x) board.SetPixel(x, y, kGround);
        s.DrawWeather(board);
        // The rain streak's top pixel is at column 5; the snowflake is 2x2.
        const int x = c.type == TQelgScreen::wtRain ? 105 : 100;
        const uint16_t want = Blended(kGround, 0xFFFF, c.opacity);
        EXPECT_NE(want, kGround);
        EXPECT_EQ(board.Pixel(x, 50), want);
        EXPECT_EQ(board.Pixel(x, 50 + 160), want) << "the tile below";
    }
}

// Fog: two layers of the 16x16 noise, the first at opacity 32, 64 or 96
// drifting right by (c1 div 4) mod 16, the second at 64, 80 or 160 drifting
// left by (c2 div 8) mod 16 and bobbing by Trunc(SinByte((c1 div 32) mod
// 256) x 8) - 4; both moved by the shake.
TEST_F(ScreenTest, FogLayersDriftAtTheirOpacitiesPixelByPixel)
{
    struct Case {
        int strength, op1, op2, shake;
    };
    for (Case c : {Case{0, 32, 64, 0}, Case{1, 64, 80, 3}, Case{2, 96, 160, -5}}) {
        SCOPED_TRACE(c.strength);
        TQelgScreen s;
        s.SetWeather(TQelgScreen::wtFog, c.strength);
        s.ShakeOffsetX = c.shake;
        // The counters are raised by one as the layers are drawn.
        s.Particles[1].X = 1315;
        s.Particles[2].X = 299;
        const int c1 = 1316, c2 = 300;
        const int drift1 = (c1 / 4) % 16, drift2 = (c2 / 8) % 16;
        const int bob = int(std::trunc(SinByte(uint8_t((c1 / 32) % 256)) * 8)) - 4;
        ASSERT_NE(drift1, (c1 / 8) % 16);
        ASSERT_NE(bob, -4);
        for (int y = 0; y < 240; ++y)
            for (int x = 0; x < 320; ++x) board.SetPixel(x, y, kGround);
        s.DrawWeather(board);
        auto noise = [&](int x, int y) {
            const int col = ((x % 16) + 16) % 16, row = ((y % 16) + 16) % 16;
            const int index = s.NoiseSheet.GetScanLine(row)[col];
            const uint8_t v = index == 1 ? 255 : index == 2 ? 240 : 230;
            return Rgb565(v, v, v);
        };
        int wrong = 0;
        for (int y = 0; y < 240; ++y)
            for (int x = 0; x < 320; ++x) {
                uint16_t want = Blended(kGround, noise(x - c.shake - drift1, y), c.op1);
                want = Blended(want, noise(x - c.shake + drift2, y - bob), c.op2);
                wrong += board.Pixel(x, y) != want;
            }
        EXPECT_EQ(wrong, 0);
        EXPECT_EQ(s.Particles[1].X, c1);
        EXPECT_EQ(s.Particles[2].X, c2);
    }
}

// After the layers, each sand grain is a 1x2 dot of colour 4 + (its number
// mod 4) at opacity Min(255, alpha), moved by the shake.
TEST_F(ScreenTest, SandGrainsAreDotsOfTheirColourAtTheirAlpha)
{
    struct Case {
        int grain, alpha, shake;
        uint16_t colour;  // the sandstorm's colours 4 to 7
    };
    for (Case c : {Case{4, 180, 0, Rgb565(255, 255, 240)}, Case{5, 100, 0, Rgb565(255, 255, 32)},
                   Case{6, 300, 4, Rgb565(255, 180, 32)}, Case{7, 255, 0, Rgb565(255, 32, 32)}}) {
        SCOPED_TRACE(c.grain);
        TQelgScreen s;
        s.SetWeather(TQelgScreen::wtSandstorm, 2);
        s.ShakeOffsetX = c.shake;
        KillParticles(s);
        TNimbraBoard without;
        without.SetSize(320, 240);
        for (TNimbraBoard* b : {&without, &board}) {
            for (int y = 0; y < 240; ++y)
                for (int x = 0; x < 320; ++x) b->SetPixel(x, y, kGround);
            s.Particles[1].X = s.Particles[2].X = 0;  // the same fog both times
            s.Particles[size_t(c.grain)] = TQelgWeatherParticle{10, b == &board ? 50 : -100, 60, c.alpha};
            s.DrawWeather(*b);
        }
        const int x = 50 + c.shake;
        for (int y : {60, 61})
            EXPECT_EQ(board.Pixel(x, y), Blended(without.Pixel(x, y), c.colour, std::min(c.alpha, 255))) << y;
        EXPECT_EQ(board.Pixel(x, 62), without.Pixel(x, 62));
        EXPECT_EQ(board.Pixel(x + 1, 60), without.Pixel(x + 1, 60));
    }
}

// The weather takes the screen's tone and flash: a full snowflake shows the
// white of the drop sheet toned and blended as the screen is.
TEST_F(ScreenTest, TheWeatherIsTonedAndFlashedWithTheScreen)
{
    struct Case {
        int red, green, blue, saturation, flashRed, flashStrength;
    };
    for (Case c : {Case{50, 100, 100, 100, 0, 0}, Case{100, 20, 100, 0, 0, 0}, Case{100, 100, 100, 100, 31, 16}}) {
        TQelgScreen s;
        s.SetWeather(TQelgScreen::wtSnow, 2);
        s.StartTint(c.red, c.green, c.blue, c.saturation, 0);
        s.StartFlash(c.flashRed, 0, 0, c.flashStrength, 10, 0);
        KillParticles(s);
        s.Particles[1] = TQelgWeatherParticle{30, 100, 50, 0};  // 30 x 9: opaque
        board.Clear();
        s.DrawWeather(board);
        TNimbraSheet white;
        white.SetSize(1, 1);
        white.SetPaletteEntry(1, 255, 255, 255);
        white.ColorControl1.SetAll(c.red, c.green, c.blue, c.saturation, c.flashRed, 0, 0, c.flashStrength, true);
        EXPECT_EQ(board.Pixel(100, 50), white.ColorTable[1]) << c.red << "/" << c.green << "/" << c.flashStrength;
        EXPECT_NE(white.ColorTable[1], 0xFFFF);
    }
}

TEST_F(ScreenTest, NoWeatherDrawsNothingAndTouchesNoParticle)
{
    TQelgScreen s;
    const auto before = s.Particles;
    for (int i = 0; i < 50; ++i) s.Update();
    s.DrawWeather(board);
    EXPECT_EQ(LitPixels(board), 0);
    for (int p = 1; p <= TQelgScreen::ParticleCount; ++p) {
        EXPECT_EQ(s.Particles[size_t(p)].Life, before[size_t(p)].Life);
        EXPECT_EQ(s.Particles[size_t(p)].X, before[size_t(p)].X);
    }
}

TEST_F(ScreenTest, SandGrainsAreBornOnAnEllipseAndSpeedUp)
{
    TQelgScreen s;
    s.SetWeather(TQelgScreen::wtSandstorm, 1);
    KillParticles(s);
    for (int i = 0; i < 20; ++i) s.Update();
    int born = 0;
    for (int p = 3; p <= 255; ++p) {
        const TQelgWeatherParticle& g = s.Particles[size_t(p)];
        if (g.Life != 80) continue;  // born in the last update
        ++born;
        EXPECT_EQ(g.Alpha, 180);
        EXPECT_GE(g.Y, 0);
        EXPECT_LE(std::abs(g.X - 160), 2 * 96);
        EXPECT_LE(std::abs(g.Vx), 2.0);
        EXPECT_GE(g.Vy, 0.0);
    }
    EXPECT_GT(born, 0);
    EXPECT_EQ(s.Particles[1].Life, 0) << "particles 1 and 2 carry the fog drift";
    EXPECT_EQ(s.FogOpacity1, 64);
    EXPECT_EQ(s.FogOpacity2, 80);
}

TEST_F(ScreenTest, TheSandstormStrengthDecidesHowManyGrainsAreDrawn)
{
    // Grain 150 is drawn from strength 1 (grains 3..191), grain 200 only at
    // strength 2 (3..255); strength 0 draws 3..127.
    auto drawnAt = [&](int strength, int grain) {
        TQelgScreen s;
        s.SetWeather(TQelgScreen::wtSandstorm, strength);
        KillParticles(s);
        TNimbraBoard with, without;
        for (TNimbraBoard* b : {&with, &without}) {
            b->SetSize(320, 240);
            s.Particles[1].X = s.Particles[2].X = 0;
            TQelgWeatherParticle& g = s.Particles[size_t(grain)];
            g.X = b == &with ? 50 : -100;
            g.Y = 50;
            g.Alpha = 300;
            s.DrawWeather(*b);
        }
        return with.Pixel(50, 50) != without.Pixel(50, 50);
    };
    EXPECT_TRUE(drawnAt(0, 127));
    EXPECT_FALSE(drawnAt(0, 128));
    EXPECT_TRUE(drawnAt(1, 150));
    EXPECT_FALSE(drawnAt(1, 200));
    EXPECT_TRUE(drawnAt(2, 200));
    EXPECT_TRUE(drawnAt(2, 255));
}

TEST_F(ScreenTest, TheWeatherFieldScrollsWithinItsRange)
{
    TQelgScreen s;
    struct Case {
        void (TQelgScreen::*scroll)(int);
        int n, x, y;
    };
    for (Case c : {Case{&TQelgScreen::ScrollDown, 16, 0, 2544}, Case{&TQelgScreen::ScrollUp, 32, 0, 32},
                   Case{&TQelgScreen::ScrollRight, 1, 5119, 0}, Case{&TQelgScreen::ScrollLeft, 5121, 1, 0},
                   Case{&TQelgScreen::ScrollDown, 100000, 0, 2560 - 100000 % 2560}}) {
        s.WeatherOffsetX = s.WeatherOffsetY = 0;
        (s.*c.scroll)(c.n);
        EXPECT_EQ(s.WeatherOffsetX, c.x) << c.n;
        EXPECT_EQ(s.WeatherOffsetY, c.y) << c.n;
    }
    // The rain field moves with it, a pixel per 16.
    s.SetWeather(TQelgScreen::wtRain, 0);
    KillParticles(s);
    s.Particles[1].Life = 5;
    s.Particles[1].X = 100;
    s.Particles[1].Y = 50;
    s.WeatherOffsetX = 0;
    s.WeatherOffsetY = 0;
    s.ScrollLeft(16 * 7);
    board.Clear();
    s.DrawWeather(board);
    EXPECT_NE(board.Pixel(112, 50), kBlack);
}

TEST_F(ScreenTest, SavedChunksRoundTripAndLeaveDefaultsOut)
{
    TQelgScreen s;
    EXPECT_EQ(IdsOf(s.SaveToBytes()), std::vector<int>{});
    s.StartTint(10, 20, 30, 40, 8);
    s.StartFlash(1, 2, 3, 12.5, 9, 1);
    s.StartShake(4, 5, 60, 1);
    s.SetWeather(TQelgScreen::wtSnow, 2);
    s.ScrollDown(40);
    s.ScrollRight(24);
    s.Update();
    const std::vector<uint8_t> bytes = s.SaveToBytes();
    EXPECT_EQ(IdsOf(bytes), (std::vector<int>{1, 2, 3, 4, 11, 12, 13, 14, 15, 20, 21, 22, 23, 24, 25, 30, 31, 32,
                                              33, 35, 41, 42, 48, 49}));
    TQelgScreen t;
    t.LoadFromBytes(bytes);
    EXPECT_EQ(t.SaveToBytes(), bytes);
    EXPECT_EQ(t.WeatherOffsetY, 2520);
    EXPECT_EQ(t.WeatherOffsetX, 5096);
    EXPECT_DOUBLE_EQ(t.CurrentRed, s.CurrentRed);
    EXPECT_EQ(t.Weather, TQelgScreen::wtSnow);
}

TEST_F(ScreenTest, DamagedChunksRaiseTheReadErrorAndOddValuesAreTamed)
{
    TQelgScreen s;
    s.StartTint(10, 20, 30, 40, 8);
    s.StartFlash(1, 2, 3, 12.5, 9, 1);
    const std::vector<uint8_t> bytes = s.SaveToBytes();
    for (size_t n = 0; n < bytes.size(); ++n) {
        TQelgScreen t;
        EXPECT_THROW(t.LoadFromBytes(std::vector<uint8_t>(bytes.begin(), bytes.begin() + long(n))), EReadError)
            << n;
    }
    TQelgScreen t;
    EXPECT_THROW(t.LoadFromBytes({11, 0x8F, 0xFF, 0xFF, 0xFF, 0x7F, 0}), EReadError);
    EXPECT_THROW(t.LoadFromBytes({11, 0x88, 0x80, 0x80, 0x80, 0x00, 1, 2, 3, 0}), EReadError);

    // Offsets outside their ranges and negative frame counts: the updates
    // and draws stay finite and in range.
    TQelgScreen odd;
    odd.WeatherOffsetX = -7;
    odd.WeatherOffsetY = 1 << 30;
    odd.TintFrames = -1;
    odd.FlashFrames = -3;
    odd.FlashStrength = 10;
    odd.Weather = TQelgScreen::wtSandstorm;
    odd.WeatherStrength = 9;
    TQelgScreen loaded;
    loaded.LoadFromBytes(odd.SaveToBytes());
    EXPECT_EQ(loaded.WeatherOffsetX, 5113);
    EXPECT_EQ(loaded.WeatherOffsetY, (1 << 30) % 2560);
    loaded.ApplyWeatherPalette();
    loaded.Update();
    EXPECT_TRUE(std::isfinite(loaded.CurrentRed));
    EXPECT_EQ(loaded.GetFlashStrength(), 0);
    loaded.DrawWeather(board);
}

// Looks at the weather: rain, snow, fog and sandstorm at strength 2 after
// some frames, under a tone and a flash, in a 2x2 sheet.
TEST_F(ScreenTest, WeatherFramesPicture)
{
    TNimbraBoard sheet;
    sheet.SetSize(640, 480);
    const int types[4] = {TQelgScreen::wtRain, TQelgScreen::wtSnow, TQelgScreen::wtFog, TQelgScreen::wtSandstorm};
    for (int i = 0; i < 4; ++i) {
        TQelgScreen s;
        s.SetWeather(types[i], 2);
        for (int f = 0; f < 90; ++f) s.Update();
        board.FillRect(Bounds(0, 0, 320, 240), 0x604020);
        board.FillRect(Bounds(100, 80, 120, 80), 0x206020);
        s.DrawWeather(board);
        EXPECT_GT(LitPixels(board), 0);
        sheet.DrawBoard((i % 2) * 320, (i / 2) * 240, board, Bounds(0, 0, 320, 240));
    }
    EXPECT_TRUE(testsupport::writeBoardPng(sheet, testsupport::testOutputFolder() + "screen-weather.png"));
}

}  // namespace
