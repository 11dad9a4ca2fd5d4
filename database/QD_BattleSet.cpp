/*
 * Holds the battle settings, battle commands, motion settings and job classes, and computes where
 * heroes and monsters stand. Curves and command slots stay in their raw byte layout and are
 * decoded on each access, so they load and save as plain blocks. Placement starts from a member's
 * index and group size, which select a table cell; the cell's ratio is scaled by a grid taken from
 * the terrain or the formation, and the battle condition then decides the side of the screen. A
 * job class hands its chunk ids to the shared rank sets first and handles the remaining ones
 * itself.
 */
#include "database/QD_BattleSet.h"

#include <algorithm>
#include <cmath>

#include "database/QD_Database.h"

// --- Shared blocks ---------------------------------------------------------

namespace {
bool CurveIndexOk(int kind, int level)
{
    return kind >= 0 && kind < TQelCurves::kKinds && level >= 1 && level <= TQelCurves::kLevels;
}
size_t CurveOffset(int kind, int level)
{
    // Curves lie one after another, two bytes per level, and levels start at 1. Kind 1 at level 1
    // is at byte 198; kind 5 at level 99 is at 1186, the last pair of the block.
    return static_cast<size_t>((kind * TQelCurves::kLevels + level - 1) * 2);
}
}  // namespace

int TQelCurves::ValueAt(int kind, int level) const
{
    if (!CurveIndexOk(kind, level)) return 0;
    size_t k = CurveOffset(kind, level);
    // Low byte first: bytes 44 and 1 give 44 + 256 = 300.
    return Bytes[k] | (Bytes[k + 1] << 8);
}

void TQelCurves::SetValueAt(int kind, int level, int value)
{
    if (!CurveIndexOk(kind, level)) return;
    size_t k = CurveOffset(kind, level);
    // Only the low 16 bits are kept, so 65537 is stored as 1 and -1 reads back as 65535. Callers
    // have to limit the value themselves.
    Bytes[k] = static_cast<uint8_t>(value & 0xFF);
    Bytes[k + 1] = static_cast<uint8_t>((value >> 8) & 0xFF);
}

void TQelCurves::ResetValues()
{
    for (int kind = 0; kind < kKinds; ++kind)
        for (int level = 1; level <= kLevels; ++level) SetValueAt(kind, level, kind == 1 ? 0 : 1);
}

int TQelCommandSlots::RawAt(int slot) const
{
    if (slot < 0 || slot >= kSlots) return 0;
    size_t k = static_cast<size_t>(slot) * 4;
    // Put together as unsigned so that the top byte can be shifted into bit 31; the final cast
    // turns four bytes of 255 back into -1.
    uint32_t v = static_cast<uint32_t>(Bytes[k]) | (static_cast<uint32_t>(Bytes[k + 1]) << 8) |
                 (static_cast<uint32_t>(Bytes[k + 2]) << 16) | (static_cast<uint32_t>(Bytes[k + 3]) << 24);
    return static_cast<int32_t>(v);
}

int TQelCommandSlots::BattleCommandAt(int slot) const
{
    // Slot 6 has stored bytes but holds no command, so it gives -1 here while RawAt still returns
    // its content.
    return slot >= 0 && slot <= 5 ? RawAt(slot) : -1;
}

void TQelCommandSlots::SetAt(int slot, int value)
{
    if (slot < 0 || slot >= kSlots) return;
    size_t k = static_cast<size_t>(slot) * 4;
    uint32_t v = static_cast<uint32_t>(value);
    for (size_t b = 0; b < 4; ++b) Bytes[k + b] = static_cast<uint8_t>(v >> (8 * b));
}

void TQelCommandSlots::ResetSlots(int count)
{
    for (int slot = 0; slot < kSlots; ++slot) SetAt(slot, slot < count ? -1 : 0);
}

int TQelRankSets::ConditionRank(int conditionId) const
{
    // The missing rank is a member rather than a constant because monsters use another value than
    // heroes and job classes; attribute ranks use 2 for all of them.
    return IdSetEntry(ConditionRankCount, ConditionRanks, conditionId, MissingConditionRank, MissingConditionRank);
}

int TQelRankSets::AttributeRank(int attributeId) const
{
    return IdSetEntry(AttributeRankCount, AttributeRanks, attributeId, 2, 2);
}

void TQelRankSets::SetConditionRank(int conditionId, int rank)
{
    IdSetPut(ConditionRankCount, ConditionRanks, conditionId, static_cast<uint8_t>(rank), MissingConditionRank);
}

void TQelRankSets::SetAttributeRank(int attributeId, int rank)
{
    IdSetPut(AttributeRankCount, AttributeRanks, attributeId, static_cast<uint8_t>(rank), 2);
}

void TQelRankSets::ClearRanks()
{
    ConditionRankCount = 0;
    ConditionRanks.clear();
    AttributeRankCount = 0;
    AttributeRanks.clear();
}

bool TQelRankSets::DescribeRanks(int id, int first, TCatalogVarData& d, bool reading)
{
    // When writing, the block length comes from the count, with a negative count taken as 0
    // instead of wrapping to a huge unsigned size. When reading, 0 is passed, so the count field
    // does not decide the length.
    auto bytes = [reading](int32_t count) { return reading ? 0u : static_cast<uint32_t>(std::max(count, 0)); };
    if (id == first) d.SetInteger(ConditionRankCount, 0);
    else if (id == first + 1) d.SetSizedBlock(ConditionRanks, bytes(ConditionRankCount));
    else if (id == first + 2) d.SetInteger(AttributeRankCount, 0);
    else if (id == first + 3) d.SetSizedBlock(AttributeRanks, bytes(AttributeRankCount));
    else return false;
    return true;
}

void TQelRankSets::TrimRanks()
{
    // The count and the bytes are cut together, since DescribeRanks uses the count as the length
    // of the block it writes.
    IdSetTrim(ConditionRankCount, ConditionRanks, MissingConditionRank, ConditionTableSize());
    IdSetTrim(AttributeRankCount, AttributeRanks, 2, AttributeTableSize());
}

void TQelLearningItem::Reset()
{
    Name.clear();
    Level = 1;
    SkillId = 1;
}

void TQelLearningItem::DescribeField(int id, TCatalogVarData& d, bool)
{
    switch (id) {
    case 1: d.SetInteger(Level, 1); break;
    case 2: d.SetInteger(SkillId, 1); break;
    }
}

// --- Motion settings -------------------------------------------------------

void TQelCBADataItem::Reset()
{
    Name.clear();
    Unused2 = 0;
    ShowAsAnimation = 0;
    WeaponIndex = 0;
    MoveKind = 0;
    Afterimage = 0;
    RepeatCount = 0;
    Ranged = false;
    ProjectileIndex = 0;
    ProjectileSpeed = 0;
    AnimationId = 1;
    Pose = 3;
}

void TQelCBADataItem::DescribeField(int id, TCatalogVarData& d, bool)
{
    switch (id) {
    case 2: d.SetInteger(Unused2, 0); break;
    case 3: d.SetInteger(ShowAsAnimation, 0); break;
    case 4: d.SetInteger(WeaponIndex, 0); break;
    case 5: d.SetInteger(MoveKind, 0); break;
    case 6: d.SetInteger(Afterimage, 0); break;
    case 7: d.SetInteger(RepeatCount, 0); break;
    case 8: d.SetBoolean(Ranged, false); break;
    case 9: d.SetInteger(ProjectileIndex, 0); break;
    case 12: d.SetInteger(ProjectileSpeed, 0); break;
    case 13: d.SetInteger(AnimationId, 1); break;
    case 14: d.SetInteger(Pose, 3); break;
    }
}

TQelCBADataItem* TQelCBAData::CBADataById(int heroId) const
{
    // The lookup is by hero id, not by position, so the list may cover only some heroes and in any
    // order.
    return RequireItem(FindById(heroId), "Event script referenced a battle animation that does not exist.");
}

// --- Battle settings -------------------------------------------------------

void TQelBattleCMDItem::Reset()
{
    Name.clear();
    CommandKind = 0;
}

void TQelBattleCMDItem::DescribeField(int id, TCatalogVarData& d, bool)
{
    switch (id) {
    case 1: d.SetString(Name, false); break;
    case 2: d.SetInteger(CommandKind, 0); break;
    }
}

TQelBattleCMDItem* TQelBattleCMD::CommandAt(int index) const
{
    return RequireItem(ItemAt(index), "Event script referenced a battle command that does not exist.");
}

TQelBattleCMDItem* TQelBattleCMD::CommandById(int id) const
{
    return RequireItem(FindById(id), "Event script referenced a battle command that does not exist.");
}

// Depth of a member within its group, from 0 to 1. Shorter rows are padded with zeros that
// PlaceCell keeps out of reach. Spread uses this table for monsters too.
const double PlaceRatios[8][8] = {
    {0.5},
    {0, 1},
    {0, 0.5, 1},
    {0, 0.33, 0.66, 1},
    {0, 0.25, 0.5, 0.75, 1},
    {0, 0, 0.5, 0.5, 1, 1},
    {0, 0.25, 0.33, 0.5, 0.66, 0.75, 1},
    {0, 0, 0.33, 0.33, 0.66, 0.66, 1, 1},
};

// Ordered to go with PlaceShiftX rather than from 0 to 1: of five monsters the first three stand
// at 0, 0.5 and 1 in one column, the other two at 0.25 and 0.75 in the second, between them.
const double PlaceRatiosMonsters[8][8] = {
    {0.5},
    {0, 1},
    {0, 1, 0.5},
    {0, 0.75, 0.25, 1},
    {0, 0.5, 1, 0.25, 0.75},
    {0, 0.4, 0.8, 0.2, 0.6, 1},
    {0, 0.33, 0.66, 1, 0.25, 0.5, 1},
    {0, 0.28, 0.56, 0.84, 0.14, 0.42, 0.7, 0.98},
};

// Used for the group that is split over both sides. In rows such as that for four, members 0 and 1
// share a ratio, so the pair stands at the same height on opposite sides.
const double PlaceRatiosAlt[8][8] = {
    {0.5},
    {0.5, 0.5},
    {0, 0.5, 1},
    {0, 0, 1, 1},
    {0, 0.33, 0.5, 0.66, 1},
    {0, 0, 0.5, 0.5, 1, 1},
    {0, 0.25, 0.33, 0.5, 0.66, 0.75, 1},
    {0, 0, 0.33, 0.33, 0.66, 0.66, 1, 1},
};

// Pixels added to a monster's x to form two columns: with five monsters the shifts 56 and 8 put
// the columns 48 pixels apart.
const int PlaceShiftX[8][8] = {
    {0},
    {24, 0},
    {48, 48, 0},
    {48, 48, 0, 0},
    {56, 56, 56, 8, 8},
    {56, 56, 56, 8, 8, 0},
    {64, 64, 64, 64, 16, 16, 16},
    {64, 64, 64, 64, 16, 16, 16, 16},
};

namespace {

// The table cell of member i of n: groups larger than 8 use the last row,
// indexes past the row's end its last column.
struct TPlaceCell {
    size_t Row;
    size_t Col;
};

TPlaceCell PlaceCell(int i, int n)
{
    // n is limited first because the range of i depends on it. An n of 0 becomes 1, which keeps n
    // - 1 from going below zero.
    n = std::clamp(n, 1, 8);
    i = std::clamp(i, 0, n - 1);
    return {static_cast<size_t>(n - 1), static_cast<size_t>(i)};
}

struct TPlaceGrid {
    int Width;  // thousandths of a pixel
    int Base;
    int Slope;  // thousandths of a radian
};

TPlaceGrid PlaceGrid(int f, int t)
{
    // A terrain that is found takes precedence over the formation. Id 0, an unloaded terrain table
    // or an unknown id falls through to the constants below.
    const TQelGroundItem* ground = t >= 1 && QelGround ? QelGround->FindById(t) : nullptr;
    if (ground) return {ground->GridWidth, ground->GridBaseY, ground->GridAngle};
    if (f == 2) return {24000, 132, 196};
    return {16000, 112, 392};
}

int Spread(int f, int i, int n, int t)
{
    TPlaceCell cell = PlaceCell(i, n);
    // Ratio 0 gets the full width and ratio 1 none, which slants the row. With width 16000, the
    // first of two members gets 16 and the second 0.
    double w = PlaceGrid(f, t).Width / 1000.0 * (1.0 - PlaceRatios[cell.Row][cell.Col]);
    return static_cast<int>(std::trunc(w));
}

int Height(int f, int t, double ratio)
{
    TPlaceGrid g = PlaceGrid(f, t);
    // Only the offset is truncated, toward zero. With base 112 and slope 392, ratio 1 gives 112 +
    // 45 = 157 and ratio 0.5 gives 112 + 22 = 134.
    return g.Base + static_cast<int>(std::trunc(std::sin(g.Slope / 1000.0) * 120.0 * ratio));
}

double RatioOf(const double (&table)[8][8], int i, int n)
{
    TPlaceCell cell = PlaceCell(i, n);
    return table[cell.Row][cell.Col];
}

// +1, -1, +1, ... by member index (heroes in condition 3, monsters in 4).
int SideSign(int i)
{
    return i % 2 == 0 ? 1 : -1;
}

}  // namespace

int TQelBattle::HeroPlaceX(int c, int f, int o, int i, int n, int t) const
{
    // The cases measure from the left edge or mirror the x on a width of 320. For the first of two
    // heroes w is 16 without terrain or alternative formation; with o = 24 the default case gives
    // 256 and condition 2 gives 40. Condition 3 sends even members right and odd ones left;
    // condition 4 puts all heroes on one x.
    int w = Spread(f, i, n, t);
    switch (c) {
    case 2: return w + 48 - o;
    case 3: return SideSign(i) == -1 ? w + 24 + o : 320 - (o + w + 24);
    case 4: return 172 - o;
    default: return 320 - (o + w + 24);
    }
}

int TQelBattle::HeroPlaceY(int c, int f, int i, int n, int t) const
{
    // Condition 3 splits the heroes as HeroPlaceX does, so the table has to change on the same
    // condition.
    return Height(f, t, RatioOf(c == 3 ? PlaceRatiosAlt : PlaceRatios, i, n));
}

int TQelBattle::MonsterPlaceX(int c, int f, int o, int i, int n, int t) const
{
    int w = Spread(f, i, n, t);
    TPlaceCell cell = PlaceCell(i, n);
    // The column shift counts only in condition 2 and the default case. Condition 3 puts even
    // members at 144 and odd ones at 176, and condition 4 uses the two sides instead of columns.
    int s = PlaceShiftX[cell.Row][cell.Col];
    switch (c) {
    case 2: return 320 - (w + s + o);
    case 3: return 160 + 16 * -SideSign(i);
    case 4: return SideSign(i) == -1 ? w + 16 + o : 320 - (w + 16 + o);
    default: return w + s + o;
    }
}

int TQelBattle::MonsterPlaceY(int c, int f, int i, int n, int t) const
{
    return Height(f, t, RatioOf(c == 4 ? PlaceRatiosAlt : PlaceRatiosMonsters, i, n));
}

int TQelBattle::MonsterFacing(int c, int i) const
{
    if (c >= 1 && c <= 3) return 1;
    // Even members give 1 and odd ones 0, matching the sides MonsterPlaceX assigns in condition 4.
    // The added 2 keeps the result at 0 or 1 for a negative index as well.
    if (c == 4) return ((i + 1) % 2 + 2) % 2;
    return 0;
}

void TQelBattle::Reset()
{
    AutoPlacement = 0;
    DefeatContinues = 0;
    Unused6 = 0;
    BattleLayout = 0;
    Unused9 = true;
    // The default is one command, not an empty list.
    BattleCommands.SetCount(1);
    DefeatCommonEvent = 1;
    SmallWindows = 0;
    TranslucentWindows = false;
    DefeatTeleport = false;
    DefeatMap = 1;
    DefeatX = DefeatY = 0;
    DefeatFacing = 0;
}

void TQelBattle::DescribeField(int id, TCatalogVarData& d, bool)
{
    switch (id) {
    case 2: d.SetInteger(AutoPlacement, 0); break;
    case 4: d.SetInteger(DefeatContinues, 0); break;
    case 6: d.SetInteger(Unused6, 0); break;
    case 7: d.SetInteger(BattleLayout, 0); break;
    case 9: d.SetBoolean(Unused9, true); break;
    case 10: d.SetList(BattleCommands); break;
    // Chunks 4 and 15 share one field, so if a file holds different values in them, the one read
    // later stays.
    case 15: d.SetInteger(DefeatContinues, 0); break;
    case 16: d.SetInteger(DefeatCommonEvent, 1); break;
    case 20: d.SetInteger(SmallWindows, 0); break;
    case 24: d.SetBoolean(TranslucentWindows, false); break;
    case 25: d.SetBoolean(DefeatTeleport, false); break;
    case 26: d.SetInteger(DefeatMap, 1); break;
    case 27: d.SetInteger(DefeatX, 0); break;
    case 28: d.SetInteger(DefeatY, 0); break;
    case 29: d.SetInteger(DefeatFacing, 0); break;
    }
}

// --- Job classes -----------------------------------------------------------

void TQelJobItem::Reset()
{
    Name.clear();
    Unused2.clear();
    TwoWeapons = false;
    EquipmentLocked = false;
    AutoBattle = false;
    StrongDefense = false;
    Curves.ResetValues();
    ExpBase = 300;
    ExpIncrease = 300;
    ExpCorrection = 0;
    BattlerAnimation = 1;
    Learning.Clear();
    ClearRanks();
    // Slots 0 to 5 become -1, meaning no command, and the unused seventh becomes 0.
    CommandSlots.ResetSlots(6);
}

void TQelJobItem::DescribeField(int id, TCatalogVarData& d, bool reading)
{
    // The rank sets claim chunks 71 to 74 before the switch is reached, so a new case must not use
    // an id in that range.
    if (DescribeRanks(id, 71, d, reading)) return;
    switch (id) {
    case 1: d.SetString(Name, true); break;
    case 2: d.SetString(Unused2, true); break;
    case 21: d.SetBoolean(TwoWeapons, false); break;
    case 22: d.SetBoolean(EquipmentLocked, false); break;
    case 23: d.SetBoolean(AutoBattle, false); break;
    case 24: d.SetBoolean(StrongDefense, false); break;
    case 31: d.SetBlock(Curves); break;
    case 41: d.SetInteger(ExpBase, 300); break;
    case 42: d.SetInteger(ExpIncrease, 300); break;
    case 43: d.SetInteger(ExpCorrection, 0); break;
    case 62: d.SetInteger(BattlerAnimation, 1); break;
    case 63: d.SetList(Learning); break;
    case 80: d.SetBlock(CommandSlots); break;
    }
}

TQelJobItem* TQelJob::JobById(int id) const
{
    return RequireItem(FindById(id), "Event script referenced a job class that does not exist.");
}
