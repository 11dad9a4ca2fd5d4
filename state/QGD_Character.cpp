/*
 * Runs one map character frame by frame and draws it on the map screen. Update lets a standing
 * character act through UpdateIdle, where a subclass can call RunRoute; a route command may start
 * a Step or Jump, which first asks CanMove. A started move puts X and Y on the target tile at
 * once, and MoveRemaining then falls from 256 to 0 through Advance while ScreenX and ScreenY draw
 * the character between tiles. StopCount ties the parts together: it is 0 during a move, counts
 * standing frames afterwards, paces route commands against WaitLimit and selects the animation
 * interval. The caller has to clear UpdatedThisFrame before each frame, or Update returns without
 * doing anything.
 */
#include "state/QGD_Character.h"

#include <algorithm>
#include <cstdlib>

#include "database/QD_ChipSet.h"
#include "database/QD_Database.h"
#include "database/QD_Map.h"
#include "database/QD_MonGroup.h"
#include "database/QD_System.h"
#include "graphics/GR_CharSet.h"
#include "graphics/GR_ChipSet.h"
#include "platform/IntMath.h"
#include "platform/Random.h"
#include "state/QGD_Map.h"
#include "state/QGD_Party.h"
#include "state/QGD_Screen.h"
#include "state/QGD_System.h"
#include "state/ScripterLink.h"

namespace {

// Each higher frequency halves the wait, down to 0 at frequency 8, where the next route command is
// due as soon as the character stands.
constexpr int kFrequencyWait[8] = {256, 128, 64, 32, 16, 8, 4, 0};
constexpr int kMovingInterval[6] = {12, 10, 8, 6, 5, 4};
constexpr int kStandingInterval[6] = {16, 12, 10, 8, 7, 6};
constexpr int kSpinInterval[6] = {24, 16, 12, 8, 6, 4};
// These all divide 256, so a walked tile ends exactly on 0: speed 3 takes 256 / 16 = 16 frames.
constexpr int kWalkSteps[6] = {4, 8, 16, 32, 64, 128};
// Not all of these divide 256. Speed 2 needs 22 frames, because 21 * 12 = 252 leaves 4 sub-steps,
// and Advance cuts off the overshoot.
constexpr int kJumpSteps[6] = {8, 12, 16, 24, 32, 64};

int BySpeed(const int (&table)[6], int speed) { return table[Clamp(speed, 1, 6) - 1]; }

// An integer chunk that is always written (no value equals the default).
void SetAlwaysWritten(TCatalogVarData& d, int32_t& field) { d.SetInteger(field, INT32_MIN); }

}  // namespace

// Any direction outside 0..7 gives no displacement; diagonals give a part here and a part in
// StepDY.
int StepDX(int direction)
{
    switch (direction) {
    case 1: case 4: case 5: return 1;
    case 3: case 6: case 7: return -1;
    default: return 0;
    }
}

int StepDY(int direction)
{
    switch (direction) {
    case 0: case 4: case 7: return -1;
    case 2: case 5: case 6: return 1;
    default: return 0;
    }
}

int TQelgCharacter::FrequencyWait(int frequency) { return kFrequencyWait[Clamp(frequency, 1, 8) - 1]; }
int TQelgCharacter::MovingInterval(int speed) { return BySpeed(kMovingInterval, speed); }
int TQelgCharacter::StandingInterval(int speed) { return BySpeed(kStandingInterval, speed); }
int TQelgCharacter::SpinInterval(int speed) { return BySpeed(kSpinInterval, speed); }
int TQelgCharacter::WalkSteps(int speed) { return BySpeed(kWalkSteps, speed); }
int TQelgCharacter::JumpSteps(int speed) { return BySpeed(kJumpSteps, speed); }

// Virtual calls do not reach a subclass from a base constructor, so this sets the base fields
// alone; a subclass has to set up its own.
TQelgCharacter::TQelgCharacter(int id) : TCatalogItem(id) { TQelgCharacter::Reset(); }

// These values have to agree with the defaults passed in DescribeField, where a value equal to its
// default need not be written.
void TQelgCharacter::Reset()
{
    Name.clear();
    Active = true;
    MapId = 0;
    X = Y = 0;
    Direction = Facing = 2;
    Pattern = 1;
    Transparency = 0;
    MoveRemaining = 0;
    Frequency = SavedFrequency = 2;
    Layer = 1;
    OverlapBlocks = false;
    AnimationType = 0;
    FacingLocked = false;
    Speed = 3;
    ForcedRoute.Reset();
    ForcedActive = RouteDone = Hidden = ThroughRequested = AnimationStopped = Through = false;
    ForcedIndex = 0;
    StopCount = AnimCounter = WaitLimit = 0;
    Jumping = false;
    JumpStartX = JumpStartY = 0;
    Locked = Airborne = false;
    SheetName.clear();
    SheetIndex = 0;
    UpdatedThisFrame = false;
    FlashRed = FlashGreen = FlashBlue = 100;
    FlashStrength = 0;
    FlashFrames = 0;
}

// The ids are the save format: changing one makes existing saves unreadable for that field.
// SavedFrequency has no id and is rebuilt in AfterLoad.
void TQelgCharacter::DescribeField(int id, TCatalogVarData& d, bool)
{
    switch (id) {
    case 1: d.SetBoolean(Active, true); break;
    case 11: SetAlwaysWritten(d, MapId); break;
    case 12: SetAlwaysWritten(d, X); break;
    case 13: SetAlwaysWritten(d, Y); break;
    case 21: d.SetBlock(Direction); break;
    case 22: d.SetBlock(Facing); break;
    case 23: d.SetInteger(Pattern, 1); break;
    case 24: d.SetInteger(Transparency, 0); break;
    case 31: d.SetInteger(MoveRemaining, 0); break;
    case 32: d.SetInteger(Frequency, 2); break;
    case 33: d.SetBlock(Layer); break;
    case 34: d.SetBoolean(OverlapBlocks, false); break;
    case 35: d.SetBlock(AnimationType); break;
    case 36: d.SetBoolean(FacingLocked, false); break;
    case 37: SetAlwaysWritten(d, Speed); break;
    case 41: d.SetRecord(ForcedRoute); break;
    case 42: d.SetBoolean(ForcedActive, false); break;
    case 43: d.SetInteger(ForcedIndex, 0); break;
    case 44: d.SetBoolean(RouteDone, false); break;
    case 46: d.SetBoolean(Hidden, false); break;
    case 47: d.SetBoolean(ThroughRequested, false); break;
    case 48: d.SetBoolean(AnimationStopped, false); break;
    case 51: d.SetBoolean(Through, false); break;
    case 52: d.SetInteger(StopCount, 0); break;
    case 53: d.SetInteger(AnimCounter, 0); break;
    case 54: d.SetInteger(WaitLimit, 0); break;
    case 61: d.SetBoolean(Jumping, false); break;
    case 62: d.SetInteger(JumpStartX, 0); break;
    case 63: d.SetInteger(JumpStartY, 0); break;
    case 71: d.SetBoolean(Locked, false); break;
    case 72: d.SetBoolean(Airborne, false); break;
    case 73: d.SetString(SheetName, true); break;
    case 74: d.SetInteger(SheetIndex, 0); break;
    case 75: d.SetBoolean(UpdatedThisFrame, false); break;
    case 81: d.SetInteger(FlashRed, 100); break;
    case 82: d.SetInteger(FlashGreen, 100); break;
    case 83: d.SetInteger(FlashBlue, 100); break;
    case 84: d.SetDouble(FlashStrength, 0); break;
    case 85: d.SetInteger(FlashFrames, 0); break;
    }
}

// Clamping comes first so that SavedFrequency also receives a value within 1..8.
void TQelgCharacter::AfterLoad()
{
    ClampFields();
    SavedFrequency = Frequency;
}

void TQelgCharacter::ClampFields()
{
    Direction = static_cast<uint8_t>(std::min<int>(Direction, 7));
    Facing = static_cast<uint8_t>(std::min<int>(Facing, 3));
    Pattern = Clamp(Pattern, 0, 3);
    Transparency = Clamp(Transparency, 0, 7);
    MoveRemaining = Clamp(MoveRemaining, 0, 256);
    Frequency = Clamp(Frequency, 1, 8);
    Layer = static_cast<uint8_t>(std::min<int>(Layer, 2));
    AnimationType = static_cast<uint8_t>(std::min<int>(AnimationType, 5));
    Speed = Clamp(Speed, 1, 6);
    // The valid range depends on the kind of graphic: an upper-layer tile number without a sheet
    // name, one of eight characters with one.
    SheetIndex = Clamp(SheetIndex, 0, SheetName.empty() ? TQelChipSetItem::kUpperChips - 1 : 7);
    // An index equal to the count is valid: it marks a route whose last command has been taken but
    // whose end has not been handled yet.
    if (ForcedIndex < 0 || ForcedIndex > ForcedRoute.Count()) ForcedIndex = 0;
    // Update divides by FlashFrames + 1, so a stored -1 would make the divisor zero.
    FlashFrames = std::max(FlashFrames, 0);
    if (!(FlashStrength >= 0 && FlashStrength <= 100)) FlashStrength = 0;  // NaN too
}

// ------------------------------------------------------------------ turning

void TQelgCharacter::TurnLeft()
{
    // Indexed by the current direction, so up (0) becomes left (3). The table has no diagonals;
    // they turn to down, as in the other two fixed turns.
    static constexpr uint8_t next[4] = {3, 0, 1, 2};
    Direction = Direction < 4 ? next[Direction] : 2;
}

void TQelgCharacter::TurnRight()
{
    static constexpr uint8_t next[4] = {1, 2, 3, 0};
    Direction = Direction < 4 ? next[Direction] : 2;
}

void TQelgCharacter::TurnAround()
{
    static constexpr uint8_t next[4] = {2, 3, 0, 1};
    Direction = Direction < 4 ? next[Direction] : 2;
}

void TQelgCharacter::TurnRandomSide()
{
    if (Random(2) != 0)
        TurnRight();
    else
        TurnLeft();
}

void TQelgCharacter::TurnRandom()
{
    // A permutation of the four straight directions, so the order changes which draw gives which
    // direction but each appears once.
    static constexpr uint8_t pick[4] = {0, 1, 3, 2};
    Direction = pick[Random(4)];
}

// Picks the straight direction along the longer distance to the target, taking the shorter way
// round on a looping map.
void TQelgCharacter::TurnToward(int x, int y)
{
    if (QelgMap) {
        const int64_t w = QelgMap->Width(), h = QelgMap->Height();
        int64_t tx = x, ty = y;
        // With a width of 20, a character at column 1 and a target at 19, the distance 18 shrinks
        // to 2 when the target is taken as column -1, so the character turns left across the seam.
        // The 64-bit values keep the sums from overflowing.
        if (QelgMap->LoopsHorizontally()) {
            if (std::llabs(tx + w - X) < std::llabs(tx - X)) tx += w;
            if (std::llabs(tx - w - X) < std::llabs(tx - X)) tx -= w;
        }
        if (QelgMap->LoopsVertically()) {
            if (std::llabs(ty + h - Y) < std::llabs(ty - Y)) ty += h;
            if (std::llabs(ty - h - Y) < std::llabs(ty - Y)) ty -= h;
        }
        x = static_cast<int>(tx);
        y = static_cast<int>(ty);
    }
    const int64_t dx = std::llabs(int64_t(X) - x), dy = std::llabs(int64_t(Y) - y);
    // A tie goes to the vertical axis, and a target on the character's own tile gives down.
    if (dy < dx)
        Direction = x < X ? 3 : 1;
    else
        Direction = y < Y ? 0 : 2;
}

void TQelgCharacter::TurnTowardHero()
{
    if (QelgParty) TurnToward(QelgParty->X, QelgParty->Y);
}

// Without a party the first call leaves Direction alone, so the character just reverses.
void TQelgCharacter::TurnAwayFromHero()
{
    TurnTowardHero();
    TurnAround();
}

// ----------------------------------------------------------------- movement

int TQelgCharacter::PassBitFor(int x1, int y1, int x2, int y2)
{
    int64_t dx = int64_t(x2) - x1, dy = int64_t(y2) - y1;
    if (QelgMap) {
        const int w = QelgMap->Width(), h = QelgMap->Height();
        // A difference beyond one tile means the move crossed a seam: from column 19 to 0 on a map
        // 20 wide, -19 becomes 1, a move to the right. It also evens out one wrapped and one
        // unwrapped coordinate, which CanMove passes in.
        if (dx < -1) dx += w;
        if (dx > 1) dx -= w;
        if (dy < -1) dy += h;
        if (dy > 1) dy -= h;
    }
    if (dx != 0 && dy != 0) return 4;
    if (dy > 0) return 0;
    if (dy < 0) return 3;
    if (dx > 0) return 2;
    if (dx < 0) return 1;
    return 4;
}

// Called on the mover with the other character as argument. OverlapBlocks counts when both ids are
// positive; otherwise characters block each other on the same layer. blockedTile comes from
// CanMove and adds a layer 1 character as an obstacle for a tile-graphic mover on layer 0.
bool TQelgCharacter::CollidesWith(TQelgCharacter& other, bool blockedTile)
{
    if (!Active || !other.Active || Airborne || other.Airborne || Through || other.Through) return false;
    if (Id > 0 && other.Id > 0 && (OverlapBlocks || other.OverlapBlocks)) return true;
    return Layer == other.Layer || (blockedTile && other.Layer == 1);
}

// Tests in order the map bounds, the edge left on the source tile, the characters on the target
// and the edge entered there. It can move other characters as a side effect, because it may run
// their Update.
bool TQelgCharacter::CanMove(int srcX, int srcY, int dstX, int dstY)
{
    TQelgMap* map = QelgMap;
    if (!map || !map->IsInside(dstX, dstY)) return false;
    // Passing through skips tiles and characters, but the bounds test above still applies.
    if (Through) return true;
    bool blockedTile = false;
    int sx = 0, sy = 0;
    const bool hasSource = srcX != NoSource;
    if (hasSource) {
        sx = map->WrapX(srcX);
        sy = map->WrapY(srcY);
        const int bit = PassBitFor(sx, sy, dstX, dstY);
        // A mover drawn as an upper tile below the party brings its own passability: if its tile
        // is closed on the side of the move, it collides with layer 1 characters too.
        if (Layer == 0 && SheetName.empty())
            blockedTile = (map->UpperPassabilityOf(10000 + SheetIndex) & (1 << bit)) == 0;
        if (!map->IsPassable(sx, sy, Id, bit)) return false;
    }
    const int dx = map->WrapX(dstX), dy = map->WrapY(dstY);
    const int count = map->CharacterCount();
    for (int i = 0; i < count; ++i) {
        TQelgCharacter* other = map->CharacterAt(i);
        if (!other || other == this || other->X != dx || other->Y != dy) continue;
        // The other character gets its turn for this frame first, since it may be about to leave
        // the tile; its position is therefore checked again below. Two characters heading for each
        // other do not recurse without end, because Update sets UpdatedThisFrame before it acts.
        other->Update();
        if (other->X == dx && other->Y == dy && CollidesWith(*other, blockedTile)) return false;
    }
    // The edge is seen from the target tile: a move to the right leaves through edge 2 and enters
    // through edge 1. A jump landing has no side and uses 4.
    const int entry = hasSource ? PassBitFor(dx, dy, sx, sy) : 4;
    return map->IsPassable(dx, dy, Id, entry);
}

// Refuses without any change while a move is in progress. Otherwise Direction and the facing are
// updated even if the way turns out to be blocked; callers that want the old ones back restore
// them.
bool TQelgCharacter::Step(int direction)
{
    if (MoveRemaining > 0) return false;
    Direction = static_cast<uint8_t>(Clamp(direction, 0, 7));
    UpdateFacing();
    const int ddx = StepDX(Direction), ddy = StepDY(Direction);
    bool ok;
    if (Direction < 4) {
        ok = CanMove(X, Y, X + ddx, Y + ddy);
    } else {
        // A diagonal needs one free way round the corner, vertical first or horizontal first, and
        // both halves of that way must be passable, including the tile in between.
        ok = (CanMove(X, Y, X, Y + ddy) && CanMove(X, Y + ddy, X + ddx, Y + ddy)) ||
             (CanMove(X, Y, X + ddx, Y) && CanMove(X + ddx, Y, X + ddx, Y + ddy));
    }
    if (!ok) return false;
    // The new tile is taken at once, so other characters find it occupied from the first frame of
    // the step. QelgMap is known to exist here because CanMove fails without a map.
    X = QelgMap->WrapX(X + ddx);
    Y = QelgMap->WrapY(Y + ddy);
    MoveRemaining = 256;
    return true;
}

// Facing has no diagonals, so a diagonal direction has to be reduced to one of its two parts.
void TQelgCharacter::UpdateFacing()
{
    if (FacingLocked) return;
    if (Direction < 4) {
        Facing = Direction;
        return;
    }
    // The diagonal's vertical and horizontal components.
    const int v = StepDY(Direction) < 0 ? 0 : 2;
    const int h = StepDX(Direction) > 0 ? 1 : 3;
    // A facing that already matches one part is kept. Otherwise the sprite reverses on its own
    // axis: moving up-right, a character facing down turns up and one facing left turns right.
    if (Facing == v || Facing == h) return;
    Facing = static_cast<uint8_t>(Facing == 0 || Facing == 2 ? v : h);
}

// Tests the landing tile but none of the tiles jumped over. A jump in place skips the test and
// leaves the facing alone.
bool TQelgCharacter::Jump(int x, int y)
{
    TurnToward(x, y);
    if (x != X || y != Y) {
        if (!FacingLocked) Facing = Direction;
        if (!CanMove(NoSource, 0, x, y)) return false;
    }
    const int wx = QelgMap ? QelgMap->WrapX(x) : x, wy = QelgMap ? QelgMap->WrapY(y) : y;
    // The start is shifted by the same whole map span as the target, so the jump is drawn straight
    // across a seam: from column 19 to 20 on a map 20 wide it lands on 0 and starts at -1. This
    // has to happen before X and Y are overwritten.
    JumpStartX = wx + X - x;
    JumpStartY = wy + Y - y;
    Jumping = true;
    MoveRemaining = 256;
    X = wx;
    Y = wy;
    return true;
}

void TQelgCharacter::Advance(int n)
{
    MoveRemaining -= n;
    if (MoveRemaining <= 0) {
        MoveRemaining = 0;
        Jumping = false;
        // A forced route ends when its last move has arrived, not when it starts. RouteDone stays
        // set for a repeating route; EndForcedRoute clears it for the others.
        if (ForcedActive && ForcedIndex >= ForcedRoute.Count()) {
            RouteDone = true;
            ForcedIndex = 0;
            if (!ForcedRoute.Repeat) EndForcedRoute();
        }
    }
    // Zero marks a moving frame for UpdateAnimation and restarts the wait before the next route
    // command.
    StopCount = 0;
}

void TQelgCharacter::UpdateAnimation()
{
    const int moving = MovingInterval(Speed), standing = StandingInterval(Speed);
    switch (AnimationType) {
    case 0:
    case 2:
        // Types 0 and 2 come to rest on pattern 1 or 3. At speed 3 the counter halts at 7, short
        // of the standing interval of 10; the first moving frame raises it to 8, the moving
        // interval, so the legs move at once.
        if (!Jumping && !(StopCount > 0 && (Pattern == 1 || Pattern == 3) && AnimCounter >= moving - 1))
            ++AnimCounter;
        break;
    case 1:
    case 3:
        if (!Jumping) ++AnimCounter;
        break;
    case 5: ++AnimCounter; break;
    default: break;
    }
    if (AnimationType <= 3) {
        if ((StopCount == 0 && AnimCounter >= moving) || (StopCount > 0 && AnimCounter >= standing)) {
            Pattern = (Pattern + 1) % 4;
            AnimCounter = 0;
        }
        // Overrides whatever was counted above, so a jump or a stopped animation holds pattern 1.
        if (Jumping || AnimationStopped) {
            Pattern = 1;
            AnimCounter = 0;
        }
    } else if (AnimationType == 5 && AnimCounter >= SpinInterval(Speed)) {
        Facing = static_cast<uint8_t>((Facing + 1) % 4);
        AnimCounter = 0;
    }
}

void TQelgCharacter::ChangeGraphic(const std::string& name, int index)
{
    // Loads the sheet at the change, before the first draw needs it; DrawAt loads it itself if it
    // is not in the cache.
    if (QelMap && QelMap->CharSetGraphic && !name.empty()) QelMap->CharSetGraphic->LoadSheet(name);
    SheetName = name;
    SheetIndex = index;
}

void TQelgCharacter::SetPosition(int map, int x, int y)
{
    MapId = map;
    X = x;
    Y = y;
    MoveRemaining = 0;
}

// Through is also set back to what route commands 36 and 37 last asked for, whichever value is
// passed.
void TQelgCharacter::SetHidden(bool value)
{
    Hidden = value;
    Through = ThroughRequested;
}

bool TQelgCharacter::MainIdleOrMoving() const
{
    return !MainScripterIsRunning() || (QelgSystem && QelgSystem->EventsMoveDuringMessage);
}

// The order matters: a step begun in UpdateIdle already advances in the same frame, and the
// animation then sees the StopCount of this frame.
void TQelgCharacter::Update()
{
    if (!Active || UpdatedThisFrame) return;
    UpdatedThisFrame = true;
    if (MoveRemaining == 0) UpdateIdle();
    if (FlashFrames > 0) --FlashFrames;
    // Gives a linear fade that ends at zero: strength 30 with 3 frames goes to 20, 10 and 0, since
    // the frames are counted down first.
    FlashStrength -= FlashStrength / (FlashFrames + 1);
    // When standing, StopCount may be held back by Locked or a running main script, but not for a
    // forced route. It also leaves 0 in any case, or UpdateAnimation would go on treating the
    // character as moving.
    if (MoveRemaining > 0)
        Advance(Jumping ? JumpSteps(Speed) : WalkSteps(Speed));
    else if (ForcedActive || (!Locked && MainIdleOrMoving()) || StopCount == 0)
        ++StopCount;
    UpdateAnimation();
}

// -------------------------------------------------------------- move routes

void TQelgCharacter::StartForcedRoute(const std::vector<TQelMoveRouteItem>& commands, int frequency, bool repeat,
                                      bool skip)
{
    // When one forced route replaces another, Frequency holds the first route's value, so the
    // character's own must not be overwritten.
    if (!ForcedActive) SavedFrequency = Frequency;
    Locked = false;
    ForcedIndex = 0;
    ForcedActive = true;
    RouteDone = false;
    // Larger than any wait in the table (at most 256), so the first command is due without delay.
    StopCount = 65535;
    Frequency = Clamp(frequency, 1, 8);
    if (Frequency != SavedFrequency) WaitLimit = FrequencyWait(Frequency);
    ForcedRoute.Repeat = repeat;
    ForcedRoute.SkipImpossible = skip;
    ForcedRoute.Commands = commands;
    ForcedRoute.EncodeCommands();
    // An empty route ends here at once, which also restores the frequency changed above.
    if (commands.empty()) EndForcedRoute();
}

void TQelgCharacter::EndForcedRoute()
{
    if (ForcedActive) {
        Frequency = SavedFrequency;
        WaitLimit = FrequencyWait(Frequency);
    }
    ForcedActive = false;
    RouteDone = false;
}

// A blocked move without SkipImpossible leaves the index in place, so the same command is tried
// again later. With it, the command counts as done and the turn it caused is undone.
void TQelgCharacter::MoveRule(const TQelMoveRoute& route, int32_t& index, int oldDirection, int oldFacing)
{
    const bool started = Step(Direction);
    if (started || route.SkipImpossible) ++index;
    if (!started && route.SkipImpossible) {
        Direction = static_cast<uint8_t>(oldDirection);
        Facing = static_cast<uint8_t>(oldFacing);
    }
    WaitLimit = FrequencyWait(Frequency);
}

// The turn of codes 12..22: Direction from the facing, turned, and the facing
// follows (also when locked).
void TQelgCharacter::TurnCommand(int code)
{
    // Starting from Facing avoids a diagonal Direction, which the turning methods would turn to
    // down.
    Direction = Facing;
    switch (code) {
    case 12: case 13: case 14: case 15: Direction = static_cast<uint8_t>(code - 12); break;
    case 16: TurnRight(); break;
    case 17: TurnLeft(); break;
    case 18: TurnAround(); break;
    case 19: TurnRandomSide(); break;
    case 20: TurnRandom(); break;
    case 21: TurnTowardHero(); break;
    case 22: TurnAwayFromHero(); break;
    default: break;
    }
    Facing = static_cast<uint8_t>(Direction & 3);
}

// Adds up the commands between 24 and 25 into one target tile and jumps there. The index is moved
// past the block before the jump is tried.
bool TQelgCharacter::JumpBlock(const TQelMoveRoute& route, int32_t& index, int beginIndex, int oldDirection,
                               int oldFacing)
{
    ++index;
    int tx = X, ty = Y;
    for (;;) {
        const TQelMoveRouteItem* cmd = route.CommandAt(index);
        if (!cmd) return false;  // no closing command: the jump is dropped
        const int code = cmd->Code;
        ++index;
        if (code == 25) break;
        if (code >= 0 && code <= 7)
            Direction = static_cast<uint8_t>(code);
        else if (code == 8)
            TurnRandom();
        else if (code == 9)
            TurnTowardHero();
        else if (code == 10)
            TurnAwayFromHero();
        else if (code >= 12 && code <= 22)
            TurnCommand(code);
        // Codes 0..11 each shift the target by one tile, with 11 using the current Direction;
        // 12..22 just turn. From (5, 5), right, right, up gives (7, 4). Other codes inside the
        // block have no effect.
        if (code >= 0 && code < 12) {
            tx += StepDX(Direction);
            ty += StepDY(Direction);
        }
    }
    WaitLimit = FrequencyWait(Frequency);
    if (!Jump(tx, ty)) {
        if (route.SkipImpossible) {
            Direction = static_cast<uint8_t>(oldDirection);
            Facing = static_cast<uint8_t>(oldFacing);
        } else {
            // Back to command 24, so the whole block is read again on the next try; random or
            // hero-related parts may then give another target.
            index = beginIndex;
        }
    }
    return true;
}

// May run several commands in one frame: those that neither move nor wait, such as speed changes,
// follow each other directly.
void TQelgCharacter::RunRoute(const TQelMoveRoute& route, int32_t& index, bool isForced)
{
    if ((isForced && !ForcedActive) || route.Count() == 0) return;
    if (index < 0 || index > route.Count()) index = 0;
    // Remembered so that a repeating route made up of such commands stops after one round instead
    // of looping forever within the frame.
    const int start = index;
    for (;;) {
        // Checked before each command, so a step or jump just started, or a wait just set, ends
        // this frame's run.
        if (MoveRemaining >= 1 || StopCount < WaitLimit) return;
        if (index >= route.Count()) {
            if (isForced) RouteDone = true;
            if (!route.Repeat) {
                if (isForced) EndForcedRoute();
                return;
            }
            index = 0;
            if (index == start) return;
        }
        const int oldDirection = Direction, oldFacing = Facing;
        const int c = index;
        const TQelMoveRouteItem& cmd = route.Commands[static_cast<size_t>(c)];
        const int freqWait = FrequencyWait(Frequency);
        switch (cmd.Code) {
        case 0: case 1: case 2: case 3: case 4: case 5: case 6: case 7:
            Direction = static_cast<uint8_t>(cmd.Code);
            MoveRule(route, index, oldDirection, oldFacing);
            break;
        case 8:
            TurnRandom();
            MoveRule(route, index, oldDirection, oldFacing);
            break;
        case 9:
            TurnTowardHero();
            MoveRule(route, index, oldDirection, oldFacing);
            break;
        case 10:
            TurnAwayFromHero();
            MoveRule(route, index, oldDirection, oldFacing);
            break;
        // A step forward keeps the sprite's facing whether it succeeds or not, although Step may
        // have changed it.
        case 11: {
            const bool started = Step(Direction);
            if (started || route.SkipImpossible) ++index;
            if (!started && route.SkipImpossible) Direction = static_cast<uint8_t>(oldDirection);
            Facing = static_cast<uint8_t>(oldFacing);
            WaitLimit = freqWait;
            break;
        }
        case 12: case 13: case 14: case 15: case 16: case 17: case 18: case 19: case 20: case 21: case 22:
            TurnCommand(cmd.Code);
            ++index;
            // Turns wait half as long as moves: 64 frames at frequency 2. At frequency 8 this is
            // 0, so the next command follows in the same frame.
            WaitLimit = freqWait / 2;
            StopCount = 0;
            break;
        case 23:
            ++index;
            // At frequency 2 this gives 128 / 2 + 20 = 84 frames; even frequency 8 still waits 20.
            WaitLimit = freqWait / 2 + 20;
            StopCount = 0;
            break;
        case 24:
            if (!JumpBlock(route, index, c, oldDirection, oldFacing)) return;
            break;
        case 26:
            FacingLocked = true;
            ++index;
            break;
        case 27:
            // Animation types 2 to 4 keep their locked facing; the command is passed over without
            // effect.
            if (AnimationType < 2 || AnimationType > 4) FacingLocked = false;
            ++index;
            break;
        case 28: if (Speed < 6) ++Speed; ++index; break;
        case 29: if (Speed > 1) --Speed; ++index; break;
        case 30: if (Frequency < 8) ++Frequency; ++index; break;
        case 31: if (Frequency > 1) --Frequency; ++index; break;
        case 32:
        case 33:
            ++index;
            if (QelgSystem) QelgSystem->SetSwitch(cmd.Value, cmd.Code == 32);
            if (QelgMap) QelgMap->Events.RefreshPages();
            break;
        case 34:
            ++index;
            ChangeGraphic(cmd.GraphicName, cmd.GraphicIndex);
            break;
        case 35: {
            ++index;
            TQelSound sound;
            sound.FileName = cmd.SoundName;
            sound.Volume = cmd.SoundVolume;
            sound.Tempo = cmd.SoundTempo;
            sound.Balance = cmd.SoundBalance;
            if (QelgSystem) QelgSystem->PlaySound(sound);
            break;
        }
        case 36: case 37:
            // Both are set so that a later SetHidden, which copies ThroughRequested, keeps the
            // choice.
            ThroughRequested = Through = cmd.Code == 36;
            ++index;
            break;
        case 38: case 39:
            AnimationStopped = cmd.Code == 38;
            ++index;
            break;
        case 40: if (Transparency < 7) ++Transparency; ++index; break;
        case 41: if (Transparency > 0) --Transparency; ++index; break;
        default: ++index; break;  // 25 outside a jump and unknown codes
        }
        // An unchanged index means the command was blocked and must wait for another frame;
        // reaching the start again means a full round was made.
        if (index == c || index == start) return;
    }
}

// ------------------------------------------------------------------ screen

namespace {

// One screen coordinate of a character: its tile at 16 pixels plus `base`,
// less the scroll, drawn between tiles while it moves (a step from the far
// side rounds up, from the near side down; a jump from its start tile), and
// brought into [low, span + high) by whole spans on a looping axis.
int ScreenCoordinate(int tile, int jumpStart, int scroll, int remaining, bool jumping, bool fromFarSide,
                     bool fromNearSide, int base, bool loops, int span, int low, int high)
{
    int v;
    if (remaining > 0 && jumping) {
        // Weighted mean of start and target. Halfway from column 3 to 5, with 128 remaining, (128
        // * 5 + 128 * 3) / 16 = 64 pixels, which is column 4. The 64-bit product avoids overflow.
        v = static_cast<int>(((256 - remaining) * int64_t(tile) + int64_t(remaining) * jumpStart) / 16) - scroll / 16 +
            base;
    } else {
        // The tile is already the target, so a walking character is drawn back toward where it
        // came from: with 240 sub-steps left, 15 pixels short of it.
        v = 16 * tile - scroll / 16 + base;
        if (remaining > 0 && fromFarSide) v -= (remaining + 15) / 16;
        if (remaining > 0 && fromNearSide) v += remaining / 16;
    }
    if (loops && span > 0) {
        while (v < low) v += span;
        while (v >= span + high) v -= span;
    }
    return v;
}

}  // namespace

// The base of 8 gives the middle of the tile, while ScreenY uses 16 for its bottom edge, so
// together they name the bottom centre.
int TQelgCharacter::ScreenX() const
{
    const int d = Direction;
    return ScreenCoordinate(X, JumpStartX, QelgMap ? QelgMap->ScrollX : 0, MoveRemaining, Jumping,
                            d == 1 || d == 4 || d == 5, d == 3 || d == 6 || d == 7, 8,
                            QelgMap && QelgMap->LoopsHorizontally(), QelgMap ? 16 * QelgMap->Width() : 0, -8, 8);
}

int TQelgCharacter::ScreenY() const
{
    const int d = Direction;
    return ScreenCoordinate(Y, JumpStartY, QelgMap ? QelgMap->ScrollY : 0, MoveRemaining, Jumping,
                            d == 2 || d == 5 || d == 6, d == 0 || d == 4 || d == 7, 16,
                            QelgMap && QelgMap->LoopsVertically(), QelgMap ? 16 * QelgMap->Height() : 0, 0, 0);
}

int TQelgCharacter::JumpHeight() const
{
    if (!Jumping) return 0;
    // An arc that is 0 at both ends and 16 pixels high in the middle: with 64 or 192 sub-steps
    // left, 64 * 64 / 1024 = 4 gives a height of 12.
    const int a = std::abs(MoveRemaining - 128);
    return 16 - a * a / 1024;
}

bool TQelgCharacter::IsOnScreen()
{
    const int x = ScreenX(), y = ScreenY();
    // The 320x240 screen with a margin of 32 pixels on each side.
    return x >= -32 && x <= 352 && y >= -32 && y <= 272;
}

void TQelgCharacter::StartFlash(int red, int green, int blue, int strength, int frames)
{
    FlashRed = red;
    FlashGreen = green;
    FlashBlue = blue;
    FlashStrength = strength;
    FlashFrames = frames;
}

int TQelgCharacter::TerrainId() const
{
    if (!QelgMap || !QelgMap->ChipSet) return 0;
    return QelgMap->ChipSet->TerrainOf(QelgMap->LowerTileAt(X, Y));
}

int TQelgCharacter::BushDepth() const
{
    // Jumping, airborne and non-party-layer characters do not sink into the ground, and an unknown
    // terrain gives 0.
    if (Jumping || Airborne || Layer != 1 || !QelGround) return 0;
    const TQelGroundItem* ground = QelGround->FindById(TerrainId());
    return ground ? ground->BushDepth : 0;
}

bool TQelgCharacter::IsOnSameTileAs(const TQelgCharacter& other) const
{
    // Both have to stand still, because a moving character's X and Y already name the tile it has
    // yet to reach.
    return X == other.X && Y == other.Y && MoveRemaining == 0 && other.MoveRemaining == 0;
}

void TQelgCharacter::DrawAt(TNimbraBoard& board, int x, int y, bool withFlash)
{
    if (!QelMap) return;
    if (SheetName.empty()) {
        TQelChipSetGraphic* tiles = ChipSetGraphicOf(*QelMap);
        if (!tiles) return;
        tiles->SetOpacityLevel(Transparency);
        // Tiles are placed by their top left corner, so the bottom centre is shifted by half a
        // tile left and one tile up.
        tiles->DrawTile(board, x - 8, y - 16, 16, 10000 + SheetIndex, QelgSystem ? QelgSystem->FrameCount : 0);
        // The tile graphic is shared, so the opacity is put back for whatever is drawn with it
        // next.
        tiles->SetOpacityLevel(0);
        return;
    }
    TQelCharSetGraphic* cache = CharSetGraphicOf(*QelMap);
    if (!cache) return;
    int index = cache->IndexOfSheet(SheetName);
    if (index < 0) index = cache->LoadSheet(SheetName);
    TNimbraSheet* sheet = cache->SheetAt(index);
    if (!sheet || sheet->Width == 0) return;
    // The blend belongs to the sheet, which other characters may use as well, so it is set on each
    // draw and cleared when no flash is wanted.
    if (withFlash)
        sheet->ColorControl1.SetBlend(FlashRed, FlashGreen, FlashBlue, static_cast<int>(Round(FlashStrength)), false);
    else
        sheet->ColorControl1.SetBlend(0, 0, 0, 0, false);
    if (QelgScreen)
        sheet->ColorControl2.SetTone(QelgScreen->GetTintRed(), QelgScreen->GetTintGreen(), QelgScreen->GetTintBlue(),
                                     QelgScreen->GetTintSaturation(), true);
    else
        sheet->ColorControl2.SetTone(100, 100, 100, 100, true);
    cache->Level = Transparency;
    cache->DrawCharacter(board, x, y, index, SheetIndex, Facing, Pattern, BushDepth());
    cache->Level = 0;
}

void TQelgCharacter::Draw(TNimbraBoard& board)
{
    if (!Active) return;
    const int sx = QelgScreen ? QelgScreen->ShakeOffsetX : 0, sy = QelgScreen ? QelgScreen->ShakeOffsetY : 0;
    // The jump height lifts the sprite alone; ScreenY, and what relies on it, stays on the ground
    // position.
    const int x = ScreenX() + sx, y = ScreenY() + sy - JumpHeight();
    DrawAt(board, x, y, true);
    if (!QelgMap) return;
    // A looping map barely larger than the 20 by 15 tile screen can show the same character at
    // both edges, so it is drawn again one map span further on.
    const bool copyRight = QelgMap->LoopsHorizontally() && QelgMap->Width() <= 21;
    const bool copyDown = QelgMap->LoopsVertically() && QelgMap->Height() <= 16;
    const int w = 16 * QelgMap->Width(), h = 16 * QelgMap->Height();
    if (copyRight) DrawAt(board, x + w, y, true);
    if (copyDown) DrawAt(board, x, y + h, true);
    if (copyRight && copyDown) DrawAt(board, x + w, y + h, true);
}
