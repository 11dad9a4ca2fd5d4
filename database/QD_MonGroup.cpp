/*
 * Sets the default values of the monster group, terrain, attribute and condition records and ties
 * their fields to numbered chunks. A constructor calls Reset, and DescribeField then handles one
 * chunk id per call, handing the field and its default to the TCatalogVarData; the same code
 * serves loading and saving, and an id without a case leaves the record untouched. The defaults
 * therefore stand in both methods and have to be changed together. The rest are small rules for
 * play, such as turn tests, terrain permission, condition rolls and rates by rank, and lookups by
 * id that insist on a record. The table sizes are read from the global tables on each call, so
 * they follow the current record count.
 */
#include "database/QD_MonGroup.h"

#include <algorithm>

#include "database/QD_Database.h"
#include "platform/Random.h"

// --- Id set sizes ----------------------------------------------------------

int ConditionTableSize()
{
    // Without a database there is no table to cut to.
    return QelStatus ? QelStatus->Count() : INT32_MAX;
}

int AttributeTableSize()
{
    // INT32_MAX stands for no limit, so cutting an id set to this size removes nothing while the
    // table is absent.
    return QelAttrib ? QelAttrib->Count() : INT32_MAX;
}

// With a = 3 and b = 5 the turns 5, 8, 11 and so on match; turn 2 has the same remainder but is
// refused because it comes before b. The case a = 0 has to be settled first, since the modulo
// would otherwise divide by zero. A negative a matches no turn.
bool TurnMatches(int count, int a, int b)
{
    if (a == 0) return count == b;
    if (a > 0) return count >= b && count % a == b % a;
    return false;
}

// --- Monster groups --------------------------------------------------------

void TQelMonGroupMonsterItem::Reset()
{
    Name.clear();
    MonsterId = 1;
    X = 0;
    Y = 0;
    Hidden = false;
}

// Name is cleared by Reset but has no chunk here, so a member's name is not part of the stored
// fields.
void TQelMonGroupMonsterItem::DescribeField(int id, TCatalogVarData& d, bool)
{
    switch (id) {
    case 1: d.SetInteger(MonsterId, 1); break;
    case 2: d.SetInteger(X, 0); break;
    case 3: d.SetInteger(Y, 0); break;
    case 4: d.SetBoolean(Hidden, false); break;
    }
}

// Splits the set into low byte and high byte, the order in which Flags() joins them again. For
// example tfSwitchA with tfHeroTurn is 0x101 and becomes {1, 1}. Bits above 15 are dropped.
void TQelBattleEventTrigger::SetFlags(int flags)
{
    TriggerFlags[0] = static_cast<uint8_t>(flags & 0xFF);
    TriggerFlags[1] = static_cast<uint8_t>((flags >> 8) & 0xFF);
}

// No flag is set afterwards, so Has() is false for every condition. The percent ranges open to
// their full 0 to 100, and database ids start at 1 while the monster indexes start at 0.
void TQelBattleEventTrigger::Reset()
{
    TriggerFlags = {0, 0};
    SwitchAId = 1;
    SwitchBId = 1;
    VariableId = 1;
    VariableValue = 0;
    TurnA = TurnB = 0;
    FatigueMin = 0;
    FatigueMax = 100;
    MonsterIndex = 0;
    MonsterHpMin = 0;
    MonsterHpMax = 100;
    HeroId = 1;
    HeroHpMin = 0;
    HeroHpMax = 100;
    MonsterTurnIndex = 0;
    MonsterTurnA = MonsterTurnB = 0;
    HeroTurnId = 1;
    HeroTurnA = HeroTurnB = 0;
    CommandHeroId = 1;
    CommandId = 1;
}

void TQelBattleEventTrigger::DescribeField(int id, TCatalogVarData& d, bool)
{
    switch (id) {
    // Both flag bytes travel as one raw block, so the array's size and byte order are the stored
    // format.
    case 1: d.SetBlock(TriggerFlags); break;
    case 2: d.SetInteger(SwitchAId, 1); break;
    case 3: d.SetInteger(SwitchBId, 1); break;
    case 4: d.SetInteger(VariableId, 1); break;
    case 5: d.SetInteger(VariableValue, 0); break;
    case 6: d.SetInteger(TurnA, 0); break;
    case 7: d.SetInteger(TurnB, 0); break;
    case 8: d.SetInteger(FatigueMin, 0); break;
    case 9: d.SetInteger(FatigueMax, 100); break;
    case 10: d.SetInteger(MonsterIndex, 0); break;
    case 11: d.SetInteger(MonsterHpMin, 0); break;
    case 12: d.SetInteger(MonsterHpMax, 100); break;
    case 13: d.SetInteger(HeroId, 1); break;
    case 14: d.SetInteger(HeroHpMin, 0); break;
    case 15: d.SetInteger(HeroHpMax, 100); break;
    case 16: d.SetInteger(MonsterTurnIndex, 0); break;
    case 17: d.SetInteger(MonsterTurnA, 0); break;
    case 18: d.SetInteger(MonsterTurnB, 0); break;
    case 19: d.SetInteger(HeroTurnId, 1); break;
    case 20: d.SetInteger(HeroTurnA, 0); break;
    case 21: d.SetInteger(HeroTurnB, 0); break;
    case 22: d.SetInteger(CommandHeroId, 1); break;
    case 23: d.SetInteger(CommandId, 1); break;
    }
}

void TQelBattleEventPageItem::Reset()
{
    // The base part is reset first, then what this class adds; without this call the inherited
    // page fields would keep their old contents.
    TQelBaseEventPageItem::Reset();
    Name.clear();
    Trigger.Reset();
}

void TQelBattleEventPageItem::DescribeField(int id, TCatalogVarData& d, bool reading)
{
    // The script chunks, numbered from 11, get the first chance at the id. A true result means the
    // id was taken, and only the ids left over reach the test for the trigger.
    if (DescribeScript(id, 11, d, reading)) return;
    if (id == 2) d.SetRecord(Trigger);
}

bool TQelMonGroupItem::AllowedOnTerrain(int terrainId) const
{
    // Both fallback values are 1, so only a stored byte of 0 bars a terrain. A freshly reset
    // group, with count 0 and an empty set, is allowed everywhere.
    return IdSetEntry(TerrainCount, TerrainSet, terrainId, 1, 1) != 0;
}

void TQelMonGroupItem::SetAllowedOnTerrain(int terrainId, bool allowed)
{
    // The last argument is the same 1 that AllowedOnTerrain and UpdateChunks pass for terrain
    // without a byte. The three have to agree, or a terrain nobody set could change its answer
    // after an edit or a save.
    IdSetPut(TerrainCount, TerrainSet, terrainId, allowed ? 1 : 0, 1);
}

void TQelMonGroupItem::Reset()
{
    Name.clear();
    Members.Clear();
    AutoPlace = 0;
    TerrainCount = 0;
    TerrainSet.clear();
    RandomAppearance = false;
    // A reset group has no members but does have one event page, not an empty page list.
    BattlePages.SetCount(1);
}

void TQelMonGroupItem::DescribeField(int id, TCatalogVarData& d, bool reading)
{
    switch (id) {
    case 1: d.SetString(Name, true); break;
    case 2: d.SetList(Members); break;
    case 3: d.SetInteger(AutoPlace, 0); break;
    case 4: d.SetInteger(TerrainCount, 0); break;
    // When writing, the block size is the count from chunk 4, which fits the bytes because
    // UpdateChunks has padded the set to that count. The clamp matters because a count of -1 cast
    // to unsigned would ask for 4294967295 bytes. When reading, 0 is passed in place of the count.
    case 5: d.SetSizedBlock(TerrainSet, reading ? 0 : static_cast<uint32_t>(std::max(TerrainCount, 0))); break;
    case 6: d.SetBoolean(RandomAppearance, false); break;
    case 11: d.SetList(BattlePages); break;
    }
}

void TQelMonGroupItem::UpdateChunks()
{
    // Terrain past the stored bytes counts as allowed: write it so.
    IdSetPad(TerrainCount, TerrainSet, 1);
}

TQelMonGroupItem* TQelMonGroup::MonGroupById(int id) const
{
    // FindById yields null for an unknown id and RequireItem turns that into the error with this
    // message, so callers need no null test of their own. The other lookups by id below work the
    // same way.
    return RequireItem(FindById(id), "Event script referenced a monster group that does not exist.");
}

// --- Terrain ---------------------------------------------------------------

int TQelGroundItem::RollBattleCondition() const
{
    for (int c = 0; c < 4; ++c) {
        // An earlier condition shadows the later ones. With bits 0 and 2 set and chances 15 and
        // 10, condition 1 comes up in 15 percent of battles and condition 3 in 10 percent of the
        // remaining 85, which is 8.5 percent. The bit is tested before the roll, so a cleared bit
        // uses up no random number; swapping the two would shift the random sequence.
        if ((SpecialConditions & (1 << c)) && Random(100) < ConditionChances[static_cast<size_t>(c)]) return c + 1;
    }
    return 0;
}

void TQelGroundItem::Reset()
{
    Name.clear();
    StepDamage = 0;
    EncounterRate = 100;
    Backdrop.clear();
    BoatPassable = false;
    ShipPassable = false;
    AirshipPassable = true;
    AirshipLanding = true;
    BushDepth = 0;
    StepSound.Reset();
    SoundOnDamageOnly = false;
    BackdropKind = 0;
    Frame1Name.clear();
    Frame1ScrollH = Frame1ScrollV = false;
    Frame1SpeedH = Frame1SpeedV = 0;
    Frame2On = false;
    Frame2Name.clear();
    Frame2ScrollH = Frame2ScrollV = false;
    Frame2SpeedH = Frame2SpeedV = 0;
    SpecialConditions = 0;
    ConditionChances = {15, 10, 10, 5};
    Unused45 = 0;
    // The angle and width are in thousandths: 392 is 0.392 radian, about 22.5 degrees, and 16000
    // is 16 pixels. GridBaseY is not scaled this way.
    GridBaseY = 120;
    GridAngle = 392;
    GridWidth = 16000;
}

void TQelGroundItem::DescribeField(int id, TCatalogVarData& d, bool)
{
    // Repeats the chances that Reset assigns; a change to one list has to be made in the other.
    static constexpr int32_t kChanceDefaults[4] = {15, 10, 10, 5};
    switch (id) {
    case 1: d.SetString(Name, true); break;
    case 2: d.SetInteger(StepDamage, 0); break;
    case 3: d.SetInteger(EncounterRate, 100); break;
    case 4: d.SetString(Backdrop, true); break;
    case 5: d.SetBoolean(BoatPassable, false); break;
    case 6: d.SetBoolean(ShipPassable, false); break;
    case 7: d.SetBoolean(AirshipPassable, true); break;
    case 9: d.SetBoolean(AirshipLanding, true); break;
    // BushDepth is a single byte and goes through SetBlock as raw data, not through SetInteger
    // like the 32-bit fields.
    case 11: d.SetBlock(BushDepth); break;
    case 15: d.SetRecord(StepSound); break;
    case 16: d.SetBoolean(SoundOnDamageOnly, false); break;
    case 17: d.SetInteger(BackdropKind, 0); break;
    case 21: d.SetString(Frame1Name, true); break;
    case 22: d.SetBoolean(Frame1ScrollH, false); break;
    case 23: d.SetBoolean(Frame1ScrollV, false); break;
    case 24: d.SetInteger(Frame1SpeedH, 0); break;
    case 25: d.SetInteger(Frame1SpeedV, 0); break;
    case 30: d.SetBoolean(Frame2On, false); break;
    case 31: d.SetString(Frame2Name, true); break;
    case 32: d.SetBoolean(Frame2ScrollH, false); break;
    case 33: d.SetBoolean(Frame2ScrollV, false); break;
    case 34: d.SetInteger(Frame2SpeedH, 0); break;
    case 35: d.SetInteger(Frame2SpeedV, 0); break;
    case 40: d.SetInteger(SpecialConditions, 0); break;
    // Chunk 41 + n holds the chance of condition n + 1: chunk 43 goes to index 2, which is
    // condition 3 with default 10.
    case 41: case 42: case 43: case 44:
        d.SetInteger(ConditionChances[static_cast<size_t>(id - 41)], kChanceDefaults[id - 41]);
        break;
    case 45: d.SetInteger(Unused45, 0); break;
    case 46: d.SetInteger(GridBaseY, 120); break;
    case 47: d.SetInteger(GridAngle, 392); break;
    case 48: d.SetInteger(GridWidth, 16000); break;
    }
}

TQelGroundItem* TQelGround::GroundById(int id) const
{
    return RequireItem(FindById(id), "Event script referenced terrain that does not exist.");
}

// --- Attributes ------------------------------------------------------------

namespace {
// Reset and DescribeField both read these two tables, so the defaults of the rates cannot drift
// apart.
constexpr int32_t kAttribRateDefaults[5] = {300, 200, 100, 50, 0};
constexpr int32_t kInflictRateDefaults[5] = {100, 80, 60, 30, 0};

// The range test comes before the cast, because a rank of -1 would turn into a huge index. With
// the default attribute rates rank 1 gives 200, while rank 5 gives 0, the same result as the
// default for rank 4.
int RankEntry(const std::array<int32_t, 5>& table, int rank)
{
    return rank >= 0 && rank < 5 ? table[static_cast<size_t>(rank)] : 0;
}
}  // namespace

int TQelAttribItem::Rate(int rank) const
{
    return RankEntry(Rates, rank);
}

void TQelAttribItem::Reset()
{
    Name.clear();
    AttribKind = 0;
    std::copy(std::begin(kAttribRateDefaults), std::end(kAttribRateDefaults), Rates.begin());
}

void TQelAttribItem::DescribeField(int id, TCatalogVarData& d, bool)
{
    switch (id) {
    case 1: d.SetString(Name, true); break;
    case 2: d.SetBlock(AttribKind); break;
    // The chunk number less 11 is the rank: chunk 13 holds rank 2, default 100.
    case 11: case 12: case 13: case 14: case 15:
        d.SetInteger(Rates[static_cast<size_t>(id - 11)], kAttribRateDefaults[id - 11]);
        break;
    }
}

TQelAttribItem* TQelAttrib::AttribById(int id) const
{
    return RequireItem(FindById(id), "Event script referenced an attribute that does not exist.");
}

// --- Conditions ------------------------------------------------------------

int TQelStatusItem::InflictRate(int rank) const
{
    return RankEntry(InflictRates, rank);
}

void TQelStatusItem::Reset()
{
    // Id is already set when the constructor calls Reset, because the base constructor receives it
    // first. The record's number alone decides which defaults it gets.
    const bool death = Id == 1;
    Name.clear();
    Persistence = death ? 1 : 0;
    Color = death ? 5 : 6;
    Priority = death ? 100 : 50;
    Restriction = death ? 1 : 0;
    std::copy(std::begin(kInflictRateDefaults), std::end(kInflictRateDefaults), InflictRates.begin());
    MinTurns = 0;
    RecoveryChance = 0;
    DamageReleaseChance = 0;
    ParameterEffect = 0;
    AffectsAttack = AffectsDefense = AffectsSpirit = AffectsAgility = false;
    HitRate = 100;
    Evasion = false;
    Reflection = false;
    EquipmentLock = false;
    BattlePose = 6;
    AttackSeal = false;
    AttackSealLimit = 0;
    SpiritSeal = false;
    SpiritSealLimit = 0;
    HpEffectKind = 0;
    SpEffectKind = 0;
    for (auto& m : Messages) m.clear();
    HpTurnPercent = HpTurnFixed = 0;
    HpMapSteps = HpMapAmount = 0;
    SpTurnPercent = SpTurnFixed = 0;
    SpMapSteps = SpMapAmount = 0;
}

void TQelStatusItem::DescribeField(int id, TCatalogVarData& d, bool)
{
    switch (id) {
    case 1: d.SetString(Name, true); break;
    case 2: d.SetBlock(Persistence); break;
    // The defaults passed for colour and priority are 6 and 50 for every record, condition 1
    // included, although Reset gives that one 5 and 100.
    case 3: d.SetInteger(Color, 6); break;
    case 4: d.SetInteger(Priority, 50); break;
    case 5: d.SetBlock(Restriction); break;
    case 11: case 12: case 13: case 14: case 15:
        d.SetInteger(InflictRates[static_cast<size_t>(id - 11)], kInflictRateDefaults[id - 11]);
        break;
    case 21: d.SetInteger(MinTurns, 0); break;
    case 22: d.SetInteger(RecoveryChance, 0); break;
    case 23: d.SetInteger(DamageReleaseChance, 0); break;
    case 30: d.SetInteger(ParameterEffect, 0); break;
    case 31: d.SetBoolean(AffectsAttack, false); break;
    case 32: d.SetBoolean(AffectsDefense, false); break;
    case 33: d.SetBoolean(AffectsSpirit, false); break;
    case 34: d.SetBoolean(AffectsAgility, false); break;
    case 35: d.SetInteger(HitRate, 100); break;
    case 36: d.SetBoolean(Evasion, false); break;
    case 37: d.SetBoolean(Reflection, false); break;
    case 38: d.SetBoolean(EquipmentLock, false); break;
    case 39: d.SetInteger(BattlePose, 6); break;
    case 41: d.SetBoolean(AttackSeal, false); break;
    case 42: d.SetInteger(AttackSealLimit, 0); break;
    case 43: d.SetBoolean(SpiritSeal, false); break;
    case 44: d.SetInteger(SpiritSealLimit, 0); break;
    case 45: d.SetInteger(HpEffectKind, 0); break;
    case 46: d.SetInteger(SpEffectKind, 0); break;
    // Chunk 53 goes to Messages[2] and chunk 55 to Messages[4], the last one.
    case 51: case 52: case 53: case 54: case 55:
        d.SetString(Messages[static_cast<size_t>(id - 51)], true);
        break;
    case 61: d.SetInteger(HpTurnPercent, 0); break;
    case 62: d.SetInteger(HpTurnFixed, 0); break;
    case 63: d.SetInteger(HpMapSteps, 0); break;
    case 64: d.SetInteger(HpMapAmount, 0); break;
    case 65: d.SetInteger(SpTurnPercent, 0); break;
    case 66: d.SetInteger(SpTurnFixed, 0); break;
    case 67: d.SetInteger(SpMapSteps, 0); break;
    case 68: d.SetInteger(SpMapAmount, 0); break;
    }
}

void TQelStatusItem::AfterLoad()
{
    // These are the texts of chunks 53 and 54. They are emptied after loading, so whatever the
    // file holds there for condition 1 has no effect; its other three messages stay as loaded.
    if (Id == 1) {
        Messages[2].clear();
        Messages[3].clear();
    }
}

TQelStatusItem* TQelStatus::StatusById(int id) const
{
    return RequireItem(FindById(id), "Event script referenced a condition that does not exist.");
}
