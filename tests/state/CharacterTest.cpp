// Map characters: step and jump timing, the drawn position while moving,
// passability and collisions, diagonal steps, looping maps, move routes with
// their waits, skips and jump blocks, the step animation, and the saved
// chunk list with its clamps.
#include "state/QGD_Character.h"

#include <gtest/gtest.h>

#include "tests/state/WorldFixture.h"

namespace {

using namespace worldtest;

// A character that stands still on its own (routes and steps drive it).
class Walker : public TQelgCharacter {
public:
    Walker() : TQelgCharacter(0) {}
    void UpdateIdle() override { RunRoute(ForcedRoute, ForcedIndex, true); }
};

TQelMoveRouteItem Cmd(int code, int value = 0)
{
    TQelMoveRouteItem c;
    c.Code = code;
    c.Value = value;
    return c;
}

class Characters : public World {
protected:
    Walker w;
    void Place(int x, int y)
    {
        w.MapId = 1;
        w.X = x;
        w.Y = y;
        w.MoveRemaining = 0;
        w.Jumping = false;
    }
    // Updates of the walker until its step ends (at most 1000).
    int FramesToArrive()
    {
        int n = 0;
        while (w.MoveRemaining > 0 && n < 1000) {
            w.UpdatedThisFrame = false;
            w.Update();
            ++n;
        }
        return n;
    }
    void Tick()
    {
        w.UpdatedThisFrame = false;
        w.Update();
    }
};

TEST_F(Characters, StepsAndJumpsTakeTheFramesOfTheirSpeed)
{
    Enter(0, 0);
    const int steps[] = {64, 32, 16, 8, 4, 2};
    const int jumps[] = {32, 22, 16, 11, 8, 4};
    for (int speed = 1; speed <= 6; ++speed) {
        SCOPED_TRACE(speed);
        Place(5, 5);
        w.Speed = speed;
        ASSERT_TRUE(w.Step(1));
        EXPECT_EQ(w.X, 6);
        EXPECT_EQ(FramesToArrive(), steps[speed - 1]);
        ASSERT_TRUE(w.Jump(8, 6));
        EXPECT_EQ(FramesToArrive(), jumps[speed - 1]);
        EXPECT_FALSE(w.Jumping);
    }
}

TEST_F(Characters, IsDrawnBetweenTilesWhileMoving)
{
    Enter(0, 0);
    struct Case {
        int direction, dx, dy;
    };
    // Speed 1, one frame into a step (252 sub-steps left).
    for (Case c : {Case{1, -16, 0}, Case{3, 15, 0}, Case{2, 0, -16}, Case{0, 0, 15}}) {
        SCOPED_TRACE(c.direction);
        Place(5, 5);
        w.Speed = 1;
        ASSERT_TRUE(w.Step(c.direction));
        Tick();
        ASSERT_EQ(w.MoveRemaining, 252);
        EXPECT_EQ(w.ScreenX(), 16 * w.X + 8 + c.dx);
        EXPECT_EQ(w.ScreenY(), 16 * w.Y + 16 + c.dy);
        FramesToArrive();
    }
    // A jump arcs 16 pixels high in its middle and lands at 0.
    Place(5, 5);
    w.Speed = 3;
    ASSERT_TRUE(w.Jump(7, 5));
    EXPECT_EQ(w.JumpHeight(), 0);
    for (int i = 0; i < 8; ++i) Tick();
    EXPECT_EQ(w.MoveRemaining, 128);
    EXPECT_EQ(w.JumpHeight(), 16);
    EXPECT_EQ(w.ScreenX(), 16 * 6 + 8);  // half way
    for (int i = 0; i < 4; ++i) Tick();
    EXPECT_EQ(w.MoveRemaining, 64);
    EXPECT_EQ(w.JumpHeight(), 12) << "16 - 64 * 64 / 1024";
}

TEST_F(Characters, WallsAndCharactersOnTheirLayerBlock)
{
    Lower(6, 5, kWall);
    AddEvent(1, 5, 4).Layer = 1;   // above: same layer as the walker
    AddEvent(2, 4, 5).Layer = 0;   // left: below the walker
    AddEvent(3, 5, 6).Layer = 1;   // below it, but passes through
    Enter(0, 0);
    Event(3).Through = true;
    Place(5, 5);
    EXPECT_FALSE(w.Step(1)) << "wall";
    EXPECT_EQ(w.Direction, 1) << "a refused step still turns";
    EXPECT_EQ(w.Facing, 1);
    EXPECT_FALSE(w.Step(0)) << "event on the same layer";
    EXPECT_TRUE(w.Step(3)) << "event below";
    FramesToArrive();
    Place(5, 5);
    EXPECT_TRUE(w.Step(2)) << "event that passes through";
    FramesToArrive();
    // Through passes the wall; the map's edge still stops it.
    Place(5, 5);
    w.Through = true;
    EXPECT_TRUE(w.Step(1));
    FramesToArrive();
    Place(19, 5);
    EXPECT_FALSE(w.Step(1)) << "outside the map";
}

TEST_F(Characters, OverlapFlagAndTileGraphicsBlockAcrossLayers)
{
    TQelEventPageItem& a = AddEvent(1, 5, 5);
    a.Layer = 0;
    a.NoOverlap = 1;
    AddEvent(2, 6, 5).Layer = 2;
    // Event 3 shows a tile closed on its right edge, below the party.
    TQelEventPageItem& c = AddEvent(3, 5, 8);
    c.Layer = 0;
    c.GraphicIndex = 1;  // upper chip 1
    AddEvent(4, 6, 8).Layer = 1;
    AddEvent(5, 6, 9).Layer = 2;
    Enter(0, 0);
    QelChipSet->ChipSetById(1)->UpperPassability[1] = 0x0B;  // no right edge
    EXPECT_FALSE(Event(1).Step(1)) << "either overlap flag blocks two events";
    EXPECT_FALSE(Event(2).Step(3)) << "also the other's";
    EXPECT_FALSE(Event(3).Step(1)) << "a closed tile graphic meets a party-layer event";
    Event(3).X = 5;
    Event(3).Y = 9;
    EXPECT_TRUE(Event(3).Step(1)) << "the same move toward another layer";
}

TEST_F(Characters, TheSourceTileIsLeftByItsExitEdgeAndTheTargetEnteredByItsEntryEdge)
{
    TQelChipSetItem& cs = *QelChipSet->ChipSetById(1);
    cs.LowerPassability[21] = 15 & ~2;  // 5003: closed on its left edge
    cs.LowerPassability[22] = 15 & ~4;  // 5004: closed on its right edge
    Lower(6, 5, 5003);
    Lower(6, 8, 5004);
    Enter(0, 0);
    Place(5, 5);
    EXPECT_FALSE(w.Step(1)) << "entered from the left";
    Place(7, 5);
    EXPECT_TRUE(w.Step(3)) << "entered from the right";
    FramesToArrive();
    Place(6, 8);
    EXPECT_FALSE(w.Step(1)) << "left by its closed right edge";
    Place(6, 8);
    EXPECT_TRUE(w.Step(3));
    FramesToArrive();
}

TEST_F(Characters, DiagonalStepsTryTheVerticalPathFirst)
{
    Lower(6, 5, kWall);
    Enter(0, 0);
    Place(5, 5);
    w.Facing = 3;
    ASSERT_TRUE(w.Step(4)) << "up, then right";
    EXPECT_EQ(w.X, 6);
    EXPECT_EQ(w.Y, 4);
    EXPECT_EQ(w.Facing, 1) << "a left facing turns right on an up-right step";
    FramesToArrive();
    // Both paths blocked.
    Place(5, 5);
    Lower(5, 4, kWall);
    Lower(6, 4, kFloor);
    Enter(0, 0);
    EXPECT_FALSE(w.Step(4));
    // Facings kept or turned by the diagonal, by the table of components.
    struct Case {
        int direction, facing, expected;
    };
    for (Case c : {Case{4, 0, 0}, Case{4, 2, 0}, Case{4, 3, 1}, Case{5, 0, 2}, Case{5, 3, 1}, Case{6, 0, 2},
                   Case{6, 1, 3}, Case{7, 1, 3}, Case{7, 2, 0}, Case{7, 3, 3}}) {
        w.Facing = uint8_t(c.facing);
        w.Direction = uint8_t(c.direction);
        w.UpdateFacing();
        EXPECT_EQ(w.Facing, c.expected) << c.direction << "/" << c.facing;
    }
}

TEST_F(Characters, LoopingMapsWrapStepsEdgesAndTurns)
{
    NewMap(20, 15, 3);
    Enter(0, 0);
    Place(19, 3);
    ASSERT_TRUE(w.Step(1));
    EXPECT_EQ(w.X, 0);
    // Drawn coming over the seam, not from the far side of the map.
    map->ScrollX = 0;
    EXPECT_EQ(w.ScreenX(), 16 * 0 + 8 - 16);
    map->ScrollX = 256 * 5;
    EXPECT_EQ(w.ScreenX(), 16 * 20 + 8 - 16 - 16 * 5) << "brought into the map's width";
    FramesToArrive();
    map->ScrollX = 0;
    Place(19, 3);
    w.Direction = 3;
    w.MoveRemaining = 256;  // just left column 20, that is column 0
    EXPECT_EQ(w.ScreenX(), 8) << "16 x width + 8 is past the range";
    w.MoveRemaining = 0;
    // Below -8 it comes round from the right; the bottom row at 240 from the top.
    Place(0, 14);
    map->ScrollX = 272;
    EXPECT_EQ(w.ScreenX(), -9 + 320);
    map->ScrollX = 256;
    EXPECT_EQ(w.ScreenX(), -8);
    map->ScrollY = 0;
    EXPECT_EQ(w.ScreenY(), 0);
    Place(0, 13);
    EXPECT_EQ(w.ScreenY(), 224);
    map->ScrollX = 0;
    FramesToArrive();
    EXPECT_EQ(TQelgCharacter::PassBitFor(19, 3, 0, 3), 2);
    EXPECT_EQ(TQelgCharacter::PassBitFor(0, 0, 0, 14), 3);
    EXPECT_EQ(TQelgCharacter::PassBitFor(0, 0, 1, 1), 4);
    EXPECT_EQ(TQelgCharacter::PassBitFor(3, 3, 3, 3), 4);
    // Toward a point across the seam: the short way round.
    Place(1, 7);
    w.TurnToward(18, 7);
    EXPECT_EQ(w.Direction, 3);
    Place(18, 7);
    w.TurnToward(1, 7);
    EXPECT_EQ(w.Direction, 1);
    Place(1, 7);
    w.TurnToward(5, 7);
    EXPECT_EQ(w.Direction, 1);
    w.TurnToward(6, 3);
    EXPECT_EQ(w.Direction, 1);
    w.TurnToward(5, 3);  // ties turn vertically
    EXPECT_EQ(w.Direction, 0);
    w.TurnToward(1, 12);
    EXPECT_EQ(w.Direction, 2);
}

TEST_F(Characters, FrequencySetsThePauseBetweenRouteMoves)
{
    Enter(0, 0);
    for (int frequency : {8, 1}) {
        SCOPED_TRACE(frequency);
        Place(2, 5);
        w.Speed = 6;
        w.StartForcedRoute({Cmd(1), Cmd(1), Cmd(1)}, frequency, false, false);
        std::vector<int> starts;
        for (int f = 0; f < 700 && w.ForcedActive; ++f) {
            const int x = w.X;
            Tick();
            if (w.X != x) starts.push_back(f);
        }
        ASSERT_EQ(starts.size(), 3u);
        // A step takes 2 frames at speed 6; the wait then counts from 0.
        const int gap = frequency == 8 ? 2 : 2 + 256;
        EXPECT_EQ(starts[1] - starts[0], gap);
        EXPECT_EQ(starts[2] - starts[1], gap);
        EXPECT_EQ(w.X, 5);
        EXPECT_EQ(w.Frequency, 2) << "the own frequency comes back";
    }
}

TEST_F(Characters, AWaitCommandPausesTwentyFramesMore)
{
    Enter(0, 0);
    Place(2, 5);
    w.Speed = 6;
    w.StartForcedRoute({Cmd(23), Cmd(1)}, 8, false, false);
    int frames = 0;
    while (w.X == 2 && frames < 100) {
        Tick();
        ++frames;
    }
    EXPECT_EQ(frames, 21);
    // A route started during a step waits its own frequency's pause after it.
    Place(2, 5);
    ASSERT_TRUE(w.Step(2));
    w.WaitLimit = 0;
    w.StartForcedRoute({Cmd(1)}, 5, false, false);
    frames = 0;
    while (w.X == 2 && frames < 100) {
        Tick();
        ++frames;
    }
    EXPECT_EQ(frames, 2 + 16 + 1) << "the step, then the wait of frequency 5";
}

TEST_F(Characters, StandingTimeDoesNotGrowForALockedCharacter)
{
    Enter(0, 0);
    Place(2, 5);
    w.Locked = true;
    for (int i = 0; i < 5; ++i) Tick();
    EXPECT_EQ(w.StopCount, 1) << "only from 0";
    w.Locked = false;
    for (int i = 0; i < 5; ++i) Tick();
    EXPECT_EQ(w.StopCount, 6);
    w.Locked = true;
    w.StartForcedRoute({Cmd(23)}, 8, true, false);
    EXPECT_FALSE(w.Locked) << "a forced route unlocks";
    Tick();
    EXPECT_EQ(w.StopCount, 1) << "the wait command started the count again";
    w.Locked = true;
    Tick();
    EXPECT_EQ(w.StopCount, 2) << "a forced route counts also when locked";
}

TEST_F(Characters, RepeatingTurnsRunOnceAroundPerCall)
{
    Enter(0, 0);
    Place(5, 5);
    w.StartForcedRoute({Cmd(16), Cmd(16), Cmd(16)}, 8, true, false);
    Tick();
    EXPECT_EQ(w.ForcedIndex, 0) << "the three turns in one frame, back at the start";
    EXPECT_EQ(w.Facing, 1) << "three right turns from down";
    EXPECT_TRUE(w.RouteDone);
    Tick();
    EXPECT_EQ(w.ForcedIndex, 0);
    EXPECT_EQ(w.Facing, 0);
    EXPECT_TRUE(w.ForcedActive);
    // From the middle of the route: once around back to that command.
    w.ForcedIndex = 1;
    Tick();
    EXPECT_EQ(w.ForcedIndex, 1);
    EXPECT_EQ(w.Facing, 3);
    // An index past the route starts it again instead of running on.
    w.ForcedIndex = 7;
    Tick();
    EXPECT_EQ(w.ForcedIndex, 0);
    EXPECT_EQ(w.Facing, 2);
}

TEST_F(Characters, BlockedMovesRetryOrSkip)
{
    Lower(6, 5, kWall);
    Enter(0, 0);
    for (bool skip : {false, true}) {
        SCOPED_TRACE(skip);
        Place(5, 5);
        w.Direction = w.Facing = 2;
        w.StartForcedRoute({Cmd(1), Cmd(0)}, 8, false, skip);
        for (int i = 0; i < 20; ++i) Tick();
        if (!skip) {
            EXPECT_EQ(w.ForcedIndex, 0) << "stays on the blocked move";
            EXPECT_EQ(w.Facing, 1) << "turned toward the wall";
            EXPECT_EQ(w.X, 5);
        } else {
            EXPECT_FALSE(w.ForcedActive) << "went on and finished";
            EXPECT_EQ(w.Y, 4) << "the next move was made";
        }
        w.EndForcedRoute();
    }
}

TEST_F(Characters, JumpBlocksAddUpTheirMovesAndRetryWhenBlocked)
{
    Enter(0, 0);
    Place(5, 5);
    w.StartForcedRoute({Cmd(24), Cmd(1), Cmd(1), Cmd(0), Cmd(25)}, 8, false, false);
    Tick();
    EXPECT_TRUE(w.Jumping);
    EXPECT_EQ(w.X, 7);
    EXPECT_EQ(w.Y, 4);
    EXPECT_EQ(w.JumpStartX, 5);
    EXPECT_EQ(w.JumpStartY, 5);
    FramesToArrive();
    // A blocked landing without skip goes back to the begin-jump command.
    Lower(7, 5, kWall);
    Enter(0, 0);
    Place(5, 5);
    w.StartForcedRoute({Cmd(23), Cmd(24), Cmd(1), Cmd(1), Cmd(25)}, 8, false, false);
    for (int i = 0; i < 30; ++i) Tick();
    EXPECT_EQ(w.ForcedIndex, 1);
    EXPECT_EQ(w.X, 5);
    EXPECT_FALSE(w.Jumping);
    // A block without its end drops the jump.
    w.EndForcedRoute();
    w.StartForcedRoute({Cmd(24), Cmd(1)}, 8, false, false);
    Tick();
    EXPECT_FALSE(w.Jumping);
    EXPECT_EQ(w.X, 5);
}

TEST_F(Characters, RouteCommandsChangeTheCharacter)
{
    Enter(0, 0);
    Place(5, 5);
    w.Speed = 3;
    w.StartForcedRoute({Cmd(28), Cmd(28), Cmd(28), Cmd(28), Cmd(26), Cmd(15), Cmd(36), Cmd(38), Cmd(40), Cmd(40),
                        Cmd(32, 7), Cmd(30)},
                       8, false, false);
    Tick();
    EXPECT_EQ(w.Speed, 6) << "capped at 6";
    EXPECT_TRUE(w.FacingLocked);
    EXPECT_EQ(w.Facing, 3) << "the face commands turn a locked facing";
    EXPECT_TRUE(w.Through);
    EXPECT_TRUE(w.ThroughRequested);
    EXPECT_TRUE(w.AnimationStopped);
    EXPECT_EQ(w.Transparency, 2);
    EXPECT_TRUE(QelgSystem->GetSwitch(7));
    EXPECT_FALSE(w.ForcedActive);
    EXPECT_EQ(w.Frequency, 2) << "the route's frequency changes end with it";
}

TEST_F(Characters, TheStepAnimationCyclesRestsAndSpins)
{
    Enter(0, 0);
    Place(2, 5);
    w.Speed = 4;  // moving pattern every 6 frames
    ASSERT_TRUE(w.Step(1));
    std::vector<int> patterns;
    for (int i = 0; i < 8; ++i) {
        Tick();
        patterns.push_back(w.Pattern);
    }
    EXPECT_EQ(patterns, (std::vector<int>{1, 1, 1, 1, 1, 2, 2, 2}));
    // Standing, the walk comes to rest on a standing pattern.
    for (int i = 0; i < 40; ++i) Tick();
    EXPECT_TRUE(w.Pattern == 1 || w.Pattern == 3);
    const int rest = w.Pattern;
    for (int i = 0; i < 40; ++i) Tick();
    EXPECT_EQ(w.Pattern, rest);
    // Spinning turns clockwise every spin interval (speed 4: 8 frames).
    w.AnimationType = 5;
    w.Facing = 0;
    w.AnimCounter = 0;
    for (int i = 0; i < 16; ++i) Tick();
    EXPECT_EQ(w.Facing, 2);
    // A stopped animation holds pattern 1.
    w.AnimationType = 1;
    w.AnimationStopped = true;
    for (int i = 0; i < 20; ++i) Tick();
    EXPECT_EQ(w.Pattern, 1);
}

TEST_F(Characters, TheChunkListRoundTripsAndDamagedValuesAreClamped)
{
    Enter(0, 0);
    Place(5, 6);
    w.Speed = 5;
    w.SheetName = "Hero";
    w.SheetIndex = 3;
    w.StartForcedRoute({Cmd(1), Cmd(2)}, 4, true, true);
    w.StartFlash(10, 20, 30, 40, 5);
    const std::vector<uint8_t> bytes = w.SaveToBytes();
    Walker back;
    back.LoadFromBytes(bytes);
    EXPECT_EQ(back.SaveToBytes(), bytes);
    EXPECT_EQ(back.ForcedRoute.Count(), 2);
    EXPECT_EQ(back.X, 5);
    // Position 0 and speed are always written.
    Walker zero;
    zero.X = 0;
    const std::vector<uint8_t> plain = zero.SaveToBytes();
    Walker z2;
    z2.X = 9;
    z2.LoadFromBytes(plain);
    EXPECT_EQ(z2.X, 0);

    // Values that index tables come back into their ranges.
    Walker bad;
    bad.Direction = 9;
    bad.Facing = 6;
    bad.Pattern = 12;
    bad.Transparency = -3;
    bad.Frequency = 0;
    bad.Speed = 40;
    bad.Layer = 7;
    bad.AnimationType = 9;
    bad.SheetIndex = 500;
    bad.ForcedRoute.Commands = {Cmd(1)};
    bad.ForcedRoute.EncodeCommands();
    bad.ForcedIndex = 5;
    bad.MoveRemaining = 9999;
    Walker fixed;
    fixed.LoadFromBytes(bad.SaveToBytes());
    EXPECT_EQ(fixed.Direction, 7);
    EXPECT_EQ(fixed.Facing, 3);
    EXPECT_EQ(fixed.Pattern, 3);
    EXPECT_EQ(fixed.Transparency, 0);
    EXPECT_EQ(fixed.Frequency, 1);
    EXPECT_EQ(fixed.Speed, 6);
    EXPECT_EQ(fixed.Layer, 2);
    EXPECT_EQ(fixed.AnimationType, 5);
    EXPECT_EQ(fixed.SheetIndex, 143);
    EXPECT_EQ(fixed.ForcedIndex, 0) << "an index past the route starts again";
    EXPECT_EQ(fixed.MoveRemaining, 256);
}

}  // namespace
