/*
 * Holds the living heroes of a running game: each one starts from its database record, takes its
 * curves and skills from that record or from a job class, and layers saved overrides, bonuses and
 * equipment on top. Getters work values out on demand, so a change of level, class or item shows
 * at once, and BeforeSave and AfterLoad turn the lists into byte blocks and back. In battle,
 * SetupBattle places the party, UpdateBattle advances each sprite's pose, walk and flashes, and
 * DrawBattleSprite paints the result from sheets loaded by PrepareBattle. The heroes lean on the
 * global tables and on the party, troop and screen objects, many of which may be absent.
 */
#include "state/QGD_Player.h"

#include <algorithm>
#include <cmath>

#include "database/QD_Animation.h"
#include "database/QD_Database.h"
#include "database/QD_Item.h"
#include "database/QD_MonGroup.h"
#include "database/QD_Monster.h"
#include "database/QD_Player.h"
#include "database/QD_System.h"
#include "graphics/PictureLookup.h"
#include "platform/IntMath.h"
#include "platform/Random.h"
#include "scenes/QS_Battle.h"
#include "scenes/GameWindows.h"
#include "state/QGD_Monster.h"
#include "state/QGD_PartyInfo.h"
#include "state/QGD_Screen.h"
#include "state/QGD_System.h"

TQelgPlayer* QelgPlayer = nullptr;

// Stored in NameOverride and TitleOverride to say "use the database text". A marker is needed
// because an empty string is itself a possible override: GetName returns an empty override as it
// is.
const std::string TQelgPlayerItem::DatabaseNameMarker = "\x01";

namespace {

constexpr int kSceneBattle = 2;
// What ExpForLevel answers for a level whose cost passes MaxExp. It has to stay above MaxExp,
// because MaxReachableLevel recognises an unreachable level by that comparison.
constexpr int32_t kExpCap = 10000000;
constexpr int kMaxLevel = 99;
constexpr const char* kHeroMissing = "Event script referenced a hero that does not exist.";

// Chunks that are always written: no value equals this default.
constexpr int32_t kAlways = INT32_MIN;

// Without a system object the scene counts as 0, so the armour code below treats the game as
// outside battle.
int SceneId() { return QelgSystem ? QelgSystem->SceneId : 0; }

// Saturates instead of wrapping: 3000000000 becomes 2147483647. Sums are made in 64 bits and pass
// through here on their way back to a 32-bit field.
int Narrow(int64_t v) { return static_cast<int>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

TQelStatusItem& Status(int id) { return ConditionRecordById(id); }
TQelSkillItem& Skill(int id) { return SkillRecordById(id); }

bool EquipByJob() { return QelSystem && QelSystem->EquipByJob != 0; }

// Lines are dropped when there is no message pool, so callers need not ask for it.
void AddMessageLine(const std::string& line)
{
    if (MessagePoolInstance) MessagePoolInstance->Add(line);
}


// The type an equipment slot takes: slot 1 of a two-weapon hero takes
// weapons.
int SlotType(int slot, bool twoWeapons)
{
    if (slot == 1 && twoWeapons) return TQelItemItem::itWeapon;
    // Slot 0 takes weapons and each later slot the next item type, which relies on the type
    // constants being numbered in slot order.
    return slot + TQelItemItem::itWeapon;
}

}  // namespace

// =================================================================== hero

TQelgPlayerItem::TQelgPlayerItem(int id) : TQelgUnitItem(id) { Reset(); }

TQelgPlayerItem::~TQelgPlayerItem() = default;

TQelPlayerItem& TQelgPlayerItem::Record() const
{
    if (!QelPlayer) throw Exception(kHeroMissing);
    return *QelPlayer->HeroById(Id);
}

// A null result means the hero has no class and that its own tables apply. Callers pick between
// the two sources by this test, so a class id below 1 must never reach the job table.
TQelJobItem* TQelgPlayerItem::Job()
{
    if (ClassId < 1) return nullptr;
    if (!QelJob) throw Exception("Event script referenced a job class that does not exist.");
    return QelJob->JobById(ClassId);
}

// An id of 0 is an empty slot and gives null; any other id goes through the raising lookup.
// Callers that pass a slot's content therefore test for null before using the result.
TQelItemItem* TQelgPlayerItem::ItemRecord(int itemId) { return itemId == 0 ? nullptr : &ItemRecordById(itemId); }

// Builds the hero anew from its database record. The order matters: level before curves and
// skills, the two-weapon flag before equipment, since CanEquip asks it for slot 1.
void TQelgPlayerItem::Reset()
{
    TQelgUnitItem::Reset();
    NameOverride = TitleOverride = DatabaseNameMarker;
    CharSetName.clear();
    FaceName.clear();
    CharSetIndex = CharSetTransparency = FaceIndex = 0;
    MaxHpBonus = MaxSpBonus = AttackBonus = DefenseBonus = SpiritBonus = AgilityBonus = 0;
    Skills.clear();
    SavedSkills.clear();
    BattlerAnimationOverride = 0;
    OwnCommands = false;
    Commands.ResetSlots(TQelCommandSlots::kSlots);
    Gauge = 0;
    ClassChanged = false;
    AttackingHand = 0;
    BattleItems.clear();
    BattleAutoFlag = false;
    FrameIndex = StrikesDone = StrikesStarted = StrikesTotal = 0;
    StrikeDuration = 20;
    StrikeMultiplier = 1;
    MovementType = AfterimageFlag = RepeatCount = ProjectileArc = ProjectileMode = ProjectileSpeed = 0;
    Ranged = Prepared = false;
    PoseAnimationId = PoseAnimationCounter = 0;
    // No pose set in this code has the number 18, so the first SetPoseAnimation sees a change of
    // pose and starts its animation afresh.
    LastPose = 18;
    Equipment.fill(0);
    // A hero that a save names but the database no longer has: the hero
    // list drops it after reading.
    TQelPlayerItem* record = QelPlayer ? QelPlayer->FindById(Id) : nullptr;
    if (!record) {
        Level = 1;
        Exp = 0;
        TwoWeapons = LockEquipment = AutoBattle = StrongDefense = false;
        return;
    }
    TQelPlayerItem& hero = *record;

    Level = Clamp(hero.InitialLevel, 1, kMaxLevel);
    // Experience starts exactly at the level's threshold, so that level and experience agree from
    // the beginning; GainExp and LoseExp both compare the two.
    Exp = ExpForLevel(Level);
    // The bonuses were cleared above, so the bare curve value is the hero's full HP, and likewise
    // SP on the next line.
    Hp = Curve(0, Level);
    Sp = Curve(1, Level);

    TwoWeapons = hero.TwoWeapons;
    LockEquipment = hero.EquipmentLocked;
    AutoBattle = hero.AutoBattle;
    StrongDefense = hero.StrongDefense;

    for (auto [level, skill] : LearningList())
        if (level <= Level) LearnSkill(skill);

    // Runs on the database record itself, since hero is a reference into the table, and before the
    // loop below reads the initial equipment from it.
    if (hero.InitialEquipmentAt(0) != 0 && hero.InitialEquipmentAt(1) != 0) hero.DropOffHandForTwoHanded();
    for (int slot = 0; slot < SlotCount; ++slot) {
        const int itemId = hero.InitialEquipmentAt(slot);
        // A refused starting item leaves the slot at 0. Nothing is taken from or returned to the
        // party's inventory here, unlike in Equip.
        if (itemId == 0 || !CanEquip(slot, itemId)) continue;
        Equipment[size_t(slot)] = itemId;
        const TQelItemItem& item = *ItemRecord(itemId);
        // Outside battle just the conditions that persist are imposed; the rest follow when
        // LoadBattleGraphics calls ApplyEquipmentConditions.
        if (item.IsArmor() && item.ArmorConditionMode == 1) ImposeArmorConditions(item, SceneId() != kSceneBattle);
    }
}

// Ties chunk numbers to fields; a number not listed is ignored here. Skills, equipment and
// conditions pass through byte blocks, which hold current data only after BeforeSave and reach the
// working lists only through AfterLoad. Changing a number or a type breaks existing saves.
void TQelgPlayerItem::DescribeField(int id, TCatalogVarData& d, bool reading)
{
    switch (id) {
    case 1: d.SetString(NameOverride, false); break;
    case 2: d.SetString(TitleOverride, false); break;
    case 11: d.SetString(CharSetName, true); break;
    case 12: d.SetInteger(CharSetIndex, 0); break;
    case 13: d.SetInteger(CharSetTransparency, 0); break;
    case 21: d.SetString(FaceName, true); break;
    case 22: d.SetInteger(FaceIndex, 0); break;
    case 31: d.SetInteger(Level, kAlways); break;
    case 32: d.SetInteger(Exp, kAlways); break;
    case 33: d.SetInteger(MaxHpBonus, kAlways); break;
    case 34: d.SetInteger(MaxSpBonus, kAlways); break;
    case 41: d.SetInteger(AttackBonus, 0); break;
    case 42: d.SetInteger(DefenseBonus, 0); break;
    case 43: d.SetInteger(SpiritBonus, 0); break;
    case 44: d.SetInteger(AgilityBonus, 0); break;
    case 51: d.SetInteger(SavedSkillCount, kAlways); break;
    case 52: d.SetSizedBlock(SkillBytes); break;
    case 61: d.SetBlock(EquipmentBytes); break;
    case 71: d.SetInteger(Hp, kAlways); break;
    case 72: d.SetInteger(Sp, kAlways); break;
    case 80: d.SetBlock(Commands.Bytes); break;
    case 81: d.SetInteger(SavedConditionCount, 0); break;
    case 82: d.SetSizedBlock(ConditionBytes); break;
    case 83: d.SetBoolean(OwnCommands, false); break;
    case 90: d.SetInteger(ClassId, -1); break;
    case 91: d.SetInteger(Row, 0); break;
    case 92: d.SetBoolean(TwoWeapons, false); break;
    case 93: d.SetBoolean(LockEquipment, false); break;
    case 94: d.SetBoolean(AutoBattle, false); break;
    case 95: d.SetBoolean(StrongDefense, false); break;
    case 96: d.SetInteger(BattlerAnimationOverride, 0); break;
    }
    (void)reading;
}

// Packs the lists as 16-bit numbers, low byte first, and records the skill and condition counts
// beside them. It must run before the chunks are written, or the save holds the blocks of an
// earlier moment.
void TQelgPlayerItem::BeforeSave()
{
    SavedSkillCount = SkillCount();
    SkillBytes.clear();
    for (int32_t id : Skills) AppendUInt16(SkillBytes, id);
    std::vector<uint8_t> equipment;
    for (int32_t id : Equipment) AppendUInt16(equipment, id);
    // The target has a fixed size and the copy does not check it, so EquipmentBytes needs at least
    // two bytes for each equipment slot.
    std::copy(equipment.begin(), equipment.end(), EquipmentBytes.begin());
    SavedConditionCount = static_cast<int32_t>(Conditions.size());
    ConditionBytes.clear();
    for (uint16_t counter : Conditions) AppendUInt16(ConditionBytes, counter);
}

// Undoes BeforeSave and brings the loaded numbers back into range, because a save can come from a
// database with more skills, items or conditions than the present one.
void TQelgPlayerItem::AfterLoad()
{
    // The arrays are as long as both their count and their chunk allow.
    // Skills and items the database does not have are dropped.
    const int skillCount = QelSkill ? QelSkill->Count() : 0;
    const int itemCount = QelItem ? QelItem->Count() : 0;
    // Refilling through LearnSkill also sorts the ids and drops duplicates, which HasSkill's
    // binary search needs whatever order the block had.
    Skills.clear();
    for (int32_t id : ReadUInt16Block(SkillBytes, SavedSkillCount))
        if (id > 0 && id <= skillCount) LearnSkill(id);
    const std::vector<int32_t> equipment =
        ReadUInt16Block(std::vector<uint8_t>(EquipmentBytes.begin(), EquipmentBytes.end()), SlotCount);
    for (int slot = 0; slot < SlotCount; ++slot) {
        const int32_t id = equipment[size_t(slot)];
        // The ids were read as unsigned 16-bit numbers and cannot be negative, so the upper limit
        // is the one test needed. An unknown item leaves the slot empty.
        Equipment[size_t(slot)] = id <= itemCount ? id : 0;
    }
    Conditions.clear();
    const int tableCount = QelStatus ? QelStatus->Count() : 0;
    for (int32_t counter : ReadUInt16Block(ConditionBytes, SavedConditionCount)) {
        // Entry i belongs to condition i + 1, so cutting the list at the table's size drops
        // exactly the conditions that no longer exist. A shorter list stays short.
        if (static_cast<int>(Conditions.size()) >= tableCount) break;
        Conditions.push_back(static_cast<uint16_t>(counter));
    }
    Level = Clamp(Level, 1, kMaxLevel);
    Exp = Clamp(Exp, 0, MaxExp);
    // The field knows two values, 0 for opaque and 3 for transparent, the same pair that
    // GetCharSetTransparency and SetCharSet use; any other loaded number becomes 0.
    CharSetTransparency = CharSetTransparency == 3 ? 3 : 0;
}

// ------------------------------------------------------------ overrides

std::string TQelgPlayerItem::GetName() { return NameOverride == DatabaseNameMarker ? Record().Name : NameOverride; }

// Setting the name the database already has removes the override, so the hero then follows the
// database text again, even if that text differs in a later database.
void TQelgPlayerItem::SetName(const std::string& name)
{
    NameOverride = name == Record().Name ? DatabaseNameMarker : name;
}

std::string TQelgPlayerItem::GetTitle() { return TitleOverride == DatabaseNameMarker ? Record().Title : TitleOverride; }

void TQelgPlayerItem::SetTitle(const std::string& title)
{
    TitleOverride = title == Record().Title ? DatabaseNameMarker : title;
}

// An empty name means "no override". The index and the transparency below test the name too, so
// that all three values come from the same source.
std::string TQelgPlayerItem::GetCharSetName() { return CharSetName.empty() ? Record().CharSetName : CharSetName; }

int TQelgPlayerItem::GetCharSetIndex() { return CharSetName.empty() ? Record().CharSetIndex : CharSetIndex; }

int TQelgPlayerItem::GetCharSetTransparency()
{
    if (!CharSetName.empty()) return CharSetTransparency;
    return Record().CharSetTransparent ? 3 : 0;
}

// Choosing the hero's own graphic clears the override instead of storing a copy. All three values
// must match: the same file with another index is still an override.
void TQelgPlayerItem::SetCharSet(const std::string& name, int index, bool transparent)
{
    const TQelPlayerItem& hero = Record();
    if (name == hero.CharSetName && index == hero.CharSetIndex && transparent == hero.CharSetTransparent) {
        CharSetName.clear();
        CharSetIndex = CharSetTransparency = 0;
        return;
    }
    CharSetName = name;
    CharSetIndex = index;
    CharSetTransparency = transparent ? 3 : 0;
}

// Same scheme as the walking graphic: an empty name sends both the name and the index back to the
// database record.
std::string TQelgPlayerItem::GetFaceName() { return FaceName.empty() ? Record().FaceName : FaceName; }

int TQelgPlayerItem::GetFaceIndex() { return FaceName.empty() ? Record().FaceIndex : FaceIndex; }

void TQelgPlayerItem::SetFace(const std::string& name, int index)
{
    const TQelPlayerItem& hero = Record();
    if (name == hero.FaceName && index == hero.FaceIndex) {
        FaceName.clear();
        FaceIndex = 0;
        return;
    }
    FaceName = name;
    FaceIndex = index;
}

// An override of 0 means none. ChangeClass writes the class's or the hero's animation into the
// override, so after a class change a nonzero one is used from there.
int TQelgPlayerItem::BattlerAnimationId()
{
    return BattlerAnimationOverride != 0 ? BattlerAnimationOverride : Record().BattlerAnimation;
}

// ---------------------------------------------------------------- levels

int TQelgPlayerItem::ExpForLevel(int level)
{
    // The experience needed to stand on a level; level 1 and below cost nothing.
    if (level < 2) return 0;
    // Levels past 100 are never reached; the walk stays short.
    level = std::min(level, kMaxLevel + 1);
    // Curve numbers come from the class if there is one, otherwise from the hero, so the same
    // experience can mean another level after a class change.
    int64_t inflation, correction;
    double base;
    if (TQelJobItem* job = Job()) {
        base = job->ExpBase;
        inflation = job->ExpIncrease;
        correction = job->ExpCorrection;
    } else {
        const TQelPlayerItem& hero = Record();
        base = hero.ExpBase;
        inflation = hero.ExpIncrease;
        correction = hero.ExpCorrection;
    }
    double sum = 0;
    double r = 0;
    // The increase is weighted by 1, 2, 3 and so on, while base and correction count once for each
    // level gained. With base 30, increase 30 and correction 0, level 2 costs 30 + 30 = 60 and
    // level 3 costs 60 + (30 + 60) = 150.
    for (int k = 2; k <= level; ++k) {
        sum += static_cast<double>(inflation * (k - 1));
        r = std::trunc((level - 1) * base + sum + static_cast<double>(correction * (level - 1)));
        // Tested at each step, so a steep curve ends the walk as soon as the running total passes
        // MaxExp.
        if (r > MaxExp) return kExpCap;
    }
    // The upper end is already bounded by the test in the loop; the lower limit keeps the
    // conversion to int defined when a negative correction drives the total far down.
    return static_cast<int>(std::max(r, double(INT32_MIN)));
}

// Searches downward for the highest level whose cost fits within MaxExp. The limit comes from the
// hero's record even when a class supplies the curve. Level 1 is the answer when nothing higher
// fits.
int TQelgPlayerItem::MaxReachableLevel()
{
    for (int level = std::min(Record().MaxLevel, kMaxLevel); level >= 1; --level)
        if (ExpForLevel(level) <= MaxExp) return level;
    return 1;
}

// Gives level and skill pairs in table order, from the class or else from the hero. The list is
// built anew on each call, so it follows ClassId at once.
std::vector<std::pair<int, int>> TQelgPlayerItem::LearningList()
{
    std::vector<std::pair<int, int>> list;
    if (TQelJobItem* job = Job())
        for (TQelJobLearningItem& e : job->Learning) list.emplace_back(e.Level, e.SkillId);
    else
        for (TQelPlayerLearningItem& e : Record().Learning) list.emplace_back(e.Level, e.SkillId);
    return list;
}

// Adds experience, raises the level as far as it allows and learns the skills passed on the way.
// The level never falls here, even if n is negative; LoseExp does that.
void TQelgPlayerItem::GainExp(int n, bool showMessages)
{
    // The sum is made in 64 bits, so a huge n ends at MaxExp instead of overflowing.
    Exp = Narrow(std::clamp<int64_t>(int64_t(Exp) + n, 0, MaxExp));
    const int old = Level;
    // Worked out once, since the climb below changes neither the class nor the hero's record, on
    // which this limit depends.
    const int reachable = MaxReachableLevel();
    while (ExpForLevel(Level + 1) <= Exp && reachable > Level) Level += 1;
    // The second condition matters inside ChangeClass, where a hero who stays at level 1 must
    // still receive the new class's first skills.
    if (Level > old || ClassChanged) {
        if (showMessages && QelVocabulary)
            AddMessageLine(GetName() + "  " + QelVocabulary->LevelWord + "\x01" + std::to_string(Level) + "\x01" +
                           QelVocabulary->LevelUp);
        // An ordinary rise from level 1 does not teach the level 1 skills again, so one forgotten
        // since stays forgotten. A hero fresh in a class has not had them yet.
        const bool levelOneToo = ClassId >= 1 && ClassChanged;
        for (auto [level, skill] : LearningList()) {
            // Takes the levels above the old one up to the new one: rising from 3 to 5 teaches the
            // entries of levels 4 and 5.
            if (!((old < level && level <= Level) || (levelOneToo && level == 1))) continue;
            LearnSkill(skill);
            if (showMessages && QelVocabulary) AddMessageLine(Skill(skill).Name + QelVocabulary->SkillLearned);
        }
        // An empty line closes the group of messages of this hero.
        if (showMessages) AddMessageLine("");
    }
    // Limits HP and SP to the current maximum. A higher maximum does not fill them up.
    ClampHpSp();
}

// Lowers the level until its threshold fits the remaining experience, stopping at 1. Skills
// learned at the lost levels stay; the clamp then brings HP and SP under the smaller maximum.
void TQelgPlayerItem::LoseExp(int n)
{
    Exp = Narrow(std::clamp<int64_t>(int64_t(Exp) - n, 0, MaxExp));
    while (Level > 1 && ExpForLevel(Level) > Exp) Level -= 1;
    ClampHpSp();
}

// Turned into an experience gain that ends at the target level's threshold. With thresholds 0, 60
// and 150, a level 1 hero with 20 experience who gains 2 levels receives 130. A target beyond the
// reachable level is held back inside GainExp.
void TQelgPlayerItem::GainLevels(int n, bool showMessages)
{
    const int target = Narrow(std::clamp<int64_t>(int64_t(Level) + n, 1, kMaxLevel));
    GainExp(Narrow(int64_t(ExpForLevel(target)) - Exp), showMessages);
}

// The mirror of GainLevels: experience falls to the threshold of the lower level, so progress
// within the old level is lost too. The target never goes under level 1.
void TQelgPlayerItem::LoseLevels(int n)
{
    const int target = Narrow(std::clamp<int64_t>(int64_t(Level) - n, 1, kMaxLevel));
    LoseExp(Narrow(int64_t(Exp) - ExpForLevel(target)));
}

void TQelgPlayerItem::ClampHpSp()
{
    Hp = std::min(Hp, GetMaxHp());
    Sp = std::min(Sp, GetMaxSp());
}

// ------------------------------------------------------------ parameters

int TQelgPlayerItem::Curve(int kind, int level)
{
    // Kinds 0 to 5 are maximum HP, maximum SP, attack, defense, spirit and agility, the same order
    // that AddStatBonus and ChangeClass use.
    if (TQelJobItem* job = Job()) return job->CurveValue(kind, level);
    return Record().CurveValue(kind, level);
}

// Maximum HP is at least 1, while maximum SP below may be 0; code that divides by maximum SP has
// to test it first.
int TQelgPlayerItem::GetMaxHp() { return Narrow(ClampLowWins<int64_t>(int64_t(Curve(0, Level)) + MaxHpBonus, 1, 9999)); }

int TQelgPlayerItem::GetMaxSp() { return Narrow(ClampLowWins<int64_t>(int64_t(Curve(1, Level)) + MaxSpBonus, 0, 999)); }

namespace {

// The bonus of an item to parameter kind 2..5.
int ItemBonus(const TQelItemItem& item, int kind)
{
    switch (kind) {
    case 2: return item.AttackBonus;
    case 3: return item.DefenseBonus;
    case 4: return item.SpiritBonus;
    default: return item.AgilityBonus;
    }
}

// Clamp(curve + bonus + the items' bonuses, 1, 999). With hand 0 or 1 the
// hand slots count only for armour (a shield) and for the weapon of that
// hand; with hand -1 every item counts.
int ParameterWithItems(TQelgPlayerItem& hero, int kind, int bonus, int hand)
{
    // The bonuses are added in 64 bits before the limit is applied, so several large or negative
    // bonuses cannot overflow on the way.
    int64_t v = int64_t(hero.Curve(kind, hero.Level)) + bonus;
    for (int slot = 0; slot < TQelgPlayerItem::SlotCount; ++slot) {
        const int id = hero.EquipmentAt(slot);
        if (id == 0) continue;
        const TQelItemItem& item = ItemRecordById(id);
        // For hand 0, a weapon in slot 1 is left out but a shield there counts. That keeps the two
        // weapons of a two-weapon hero from adding up in a single strike.
        const bool counts = hand < 0 || slot >= 2 || item.IsArmor() || (slot == hand && item.IsWeapon());
        if (counts) v += ItemBonus(item, kind);
    }
    return Narrow(ClampLowWins<int64_t>(v, 1, 999));
}

}  // namespace

// Hand -1 adds up all equipment, both weapons included. Strikes use HandAttack instead, which
// counts the weapon of the attacking hand alone.
int TQelgPlayerItem::GetBaseAttack() { return ParameterWithItems(*this, 2, AttackBonus, -1); }
int TQelgPlayerItem::GetBaseDefense() { return ParameterWithItems(*this, 3, DefenseBonus, -1); }
int TQelgPlayerItem::GetBaseSpirit() { return ParameterWithItems(*this, 4, SpiritBonus, -1); }
int TQelgPlayerItem::GetBaseAgility() { return ParameterWithItems(*this, 5, AgilityBonus, -1); }

int TQelgPlayerItem::GetAttributeRank(int attributeId)
{
    // The cast gives both choices the common base type, so the reference binds to the class or
    // hero record itself without a copy.
    const TQelRankSets& ranks = Job() ? static_cast<const TQelRankSets&>(*Job()) : Record();
    int rank = ranks.AttributeRank(attributeId);
    for (int32_t id : Equipment) {
        TQelItemItem* item = ItemRecord(id);
        // Weapons are skipped, since their attributes belong to attacks. The first matching piece
        // raises the rank by one and ends the search, so two such pieces turn rank 2 into 3, not
        // 4.
        if (item && !item->IsWeapon() && item->AttributeFlag(attributeId)) {
            rank += 1;
            break;
        }
    }
    return Clamp(rank, 0, 4);
}

int TQelgPlayerItem::ConditionRankCount()
{
    if (TQelJobItem* job = Job()) return job->ConditionRankCount;
    return Record().ConditionRankCount;
}

int TQelgPlayerItem::GetConditionRank(int conditionId)
{
    // Conditions outside the rank table get the middle rank 2, which also keeps the lookup below
    // within its range.
    if (conditionId < 1 || conditionId > ConditionRankCount()) return 2;
    if (TQelJobItem* job = Job()) return job->ConditionRank(conditionId);
    return Record().ConditionRank(conditionId);
}

// Adds to the stored bonus, not to the final value, and limits it on both sides: 9999 for HP, 999
// for the others. An unknown kind changes no bonus.
void TQelgPlayerItem::AddStatBonus(int kind, int n)
{
    auto add = [n](int32_t& bonus, int limit) { bonus = Narrow(ClampLowWins<int64_t>(int64_t(bonus) + n, -limit, limit)); };
    switch (kind) {
    case 0: add(MaxHpBonus, 9999); break;
    case 1: add(MaxSpBonus, 999); break;
    case 2: add(AttackBonus, 999); break;
    case 3: add(DefenseBonus, 999); break;
    case 4: add(SpiritBonus, 999); break;
    case 5: add(AgilityBonus, 999); break;
    default: break;
    }
    // A lowered maximum must pull the current HP and SP down with it.
    ClampHpSp();
}

int TQelgPlayerItem::StatTotal() { return GetAttack() + GetDefense() + GetSpirit() + GetAgility(); }

// ---------------------------------------------------------------- skills

int TQelgPlayerItem::SkillAt(int index) const
{
    // Outside the list the answer is 0, which is no skill.
    return index >= 0 && index < SkillCount() ? Skills[size_t(index)] : 0;
}

// Keeps the list sorted and free of duplicates. HasSkill's binary search fails if anything inserts
// out of order.
void TQelgPlayerItem::LearnSkill(int skillId)
{
    auto at = std::lower_bound(Skills.begin(), Skills.end(), skillId);
    if (at != Skills.end() && *at == skillId) return;
    Skills.insert(at, skillId);
}

// Erasing one entry leaves the others in order; a skill the hero does not have is ignored.
void TQelgPlayerItem::ForgetSkill(int skillId)
{
    auto at = std::find(Skills.begin(), Skills.end(), skillId);
    if (at != Skills.end()) Skills.erase(at);
}

bool TQelgPlayerItem::HasSkill(int skillId) const { return std::binary_search(Skills.begin(), Skills.end(), skillId); }

// ----------------------------------------------------------------- class

void TQelgPlayerItem::ChangeClass(int classId, int levelMode, int skillMode, int statMode, bool showMessages)
{
    // A job that does not exist raises before anything changes.
    if (classId >= 1) {
        if (!QelJob) throw Exception("Event script referenced a job class that does not exist.");
        // Called for its error alone: the result is not used, but an unknown class has to raise
        // before ClassId is written.
        QelJob->JobById(classId);
    }
    // 1. What the hero was.
    const int oldClass = ClassId;
    const int oldLevel = Level;
    // The old skills are set aside because both the new class and the climb back up change the
    // list; step 7 decides what returns.
    SavedSkills = Skills;
    const int oldHp = Hp, oldSp = Sp;
    // Measured with the old class, level and equipment still in place, since step 8 aims at these
    // totals.
    const std::array<int, 6> before = {GetMaxHp(), GetMaxSp(), GetAttack(), GetDefense(), GetSpirit(), GetAgility()};

    // 2, 3. The new class and its flags, animation and commands. A class
    // below 1 is the hero's own tables.
    ClassId = classId;
    // While this is set, GainExp also reports and teaches when the level has not risen. It must be
    // cleared before leaving.
    ClassChanged = oldClass != classId;
    if (TQelJobItem* job = Job()) {
        TwoWeapons = job->TwoWeapons;
        LockEquipment = job->EquipmentLocked;
        AutoBattle = job->AutoBattle;
        StrongDefense = job->StrongDefense;
        BattlerAnimationOverride = job->BattlerAnimation;
        // Copies the slots, so later command changes touch this hero and not the class record.
        Commands = job->CommandSlots;
    } else {
        const TQelPlayerItem& hero = Record();
        TwoWeapons = hero.TwoWeapons;
        LockEquipment = hero.EquipmentLocked;
        AutoBattle = hero.AutoBattle;
        StrongDefense = hero.StrongDefense;
        BattlerAnimationOverride = hero.BattlerAnimation;
        Commands = hero.CommandSlots;
    }
    OwnCommands = true;

    // 4. A new class starts bare.
    if (ClassChanged) {
        // Taken off after the two-weapon flag of the new class is in force and before the new
        // parameters are measured in step 8.
        for (int slot = 0; slot < SlotCount; ++slot) Unequip(slot);
        Skills.clear();
    }

    // 5, 6. Back to level 1, then up again or not.
    LoseLevels(kMaxLevel - 1);
    if (levelMode == 0) {
        // Climbs along the new class's own curve, so the experience fits the new class. Skills are
        // learned on the way whatever the mode; messages appear only if those skills are to be
        // kept.
        GainLevels(oldLevel - 1, showMessages && skillMode > 0 && ClassChanged);
    } else if (skillMode > 0 && ClassChanged) {
        // The hero stays at level 1, so GainExp is not called and its first skills are taught
        // here.
        for (auto [level, skill] : LearningList()) {
            if (level != 1) continue;
            LearnSkill(skill);
            if (showMessages && QelVocabulary) AddMessageLine(Skill(skill).Name + QelVocabulary->SkillLearned);
        }
    }

    // 7. Skills.
    if (skillMode == 0) Skills = SavedSkills;
    else if (skillMode == 2)
        for (int32_t id : SavedSkills) LearnSkill(id);

    // 8. Parameters.
    int32_t* bonuses[6] = {&MaxHpBonus, &MaxSpBonus, &AttackBonus, &DefenseBonus, &SpiritBonus, &AgilityBonus};
    // Modes 0 and 1 keep or halve the old totals by shifting the bonuses. If attack was 80 and is
    // now 50, mode 0 adds 30 to the bonus; mode 1 aims at 40 and subtracts 10.
    if (statMode == 0 || statMode == 1) {
        const std::array<int, 6> now = {GetMaxHp(), GetMaxSp(), GetAttack(), GetDefense(), GetSpirit(), GetAgility()};
        for (size_t k = 0; k < 6; ++k) {
            const int64_t target = statMode == 0 ? before[k] : before[k] / 2;
            *bonuses[k] = Narrow(int64_t(*bonuses[k]) + target - now[k]);
        }
    } else if (statMode == 2 || statMode == 3) {
        // Modes 2 and 3 drop all earlier bonuses, so in mode 3 the class's curve stands alone.
        for (int32_t* b : bonuses) *b = 0;
        // Makes the hero as strong as at level 1 while keeping the level: with a curve value of 20
        // at level 1 and 120 now, the bonus becomes -100.
        if (statMode == 2)
            for (int k = 0; k < 6; ++k)
                *bonuses[k] = Narrow(int64_t(*bonuses[k]) + Curve(k, 1) - Curve(k, Level));
    }

    // 9.
    Hp = Clamp(oldHp, 1, GetMaxHp());
    // The SP from before the change is restored as far as the new maximum allows, since the
    // passage through level 1 may have cut it.
    Sp = Clamp(oldSp, 0, GetMaxSp());
    // Left set, the next GainExp would announce a level and teach the level 1 skills again.
    ClassChanged = false;
}

// -------------------------------------------------------------- commands

int TQelgPlayerItem::BattleCommandAt(int position)
{
    // Outside the six places the answer is -1.
    if (position < 0 || position >= 6) return -1;
    return OwnCommands ? Commands.BattleCommandAt(position) : Record().BattleCommandAt(position);
}

void TQelgPlayerItem::SetBattleCommand(int position, int commandId)
{
    if (position >= 0 && position < 6) Commands.SetAt(position, commandId);
}

// Adds or removes one battle command. The six places are kept filled from the front, and a value
// below 1 marks a place that can take a new command.
void TQelgPlayerItem::ChangeBattleCommand(int commandId, bool add)
{
    const int available = QelBattle ? QelBattle->BattleCommands.Count() : 0;
    if (commandId > available) return;
    if (!OwnCommands) {
        // The first change copies the database's commands, so it alters what the hero shows now
        // and leaves the record alone. From then on the hero keeps its own list.
        Commands = Record().CommandSlots;
        OwnCommands = true;
    }
    if (add) {
        for (int p = 0; p < 6; ++p) {
            const int v = Commands.RawAt(p);
            // A command already present is not added twice.
            if (v == commandId) return;
            // The new command takes the first free place and 0 goes behind it. Adding 4 to 1, 3,
            // 0, -1, -1, -1 gives 1, 3, 4, 0, -1, -1.
            if (v < 1) {
                Commands.SetAt(p, commandId);
                Commands.SetAt(p + 1, 0);
                return;
            }
        }
        // All six places are taken, so the list stays as it is.
        return;
    }
    // Removing command 0 clears the whole list: 0 in the first place and -1 in the others.
    if (commandId == 0) {
        for (int p = 0; p < 6; ++p) Commands.SetAt(p, -1);
        Commands.SetAt(0, 0);
        return;
    }
    for (int p = 0; p < 6; ++p) {
        if (Commands.RawAt(p) != commandId) continue;
        // Closes the gap by moving the later places forward. Removing 2 from 1, 2, 3, 0, -1, -1
        // gives 1, 3, 0, -1, -1, -1.
        for (int q = p; q < 5; ++q) Commands.SetAt(q, Commands.RawAt(q + 1));
        Commands.SetAt(5, -1);
        return;
    }
}

// ------------------------------------------------------------- equipment

int TQelgPlayerItem::EquipmentAt(int slot) const
{
    return slot >= 0 && slot < SlotCount ? Equipment[size_t(slot)] : 0;
}

bool TQelgPlayerItem::IsEquipped(int itemId) const
{
    // Item 0 is refused first, since empty slots hold 0 and would otherwise count as a match.
    return itemId != 0 && std::find(Equipment.begin(), Equipment.end(), itemId) != Equipment.end();
}

bool TQelgPlayerItem::Permits(const TQelItemItem& item)
{
    // The system settings decide whether the item's job list or its hero list counts. The job list
    // is asked with the class id shifted by one.
    return EquipByJob() ? item.UsableByJob(GetClassId() + 1) : item.UsableByHero(Id);
}

// Emptying a slot is allowed whatever the slot. Otherwise the item must exist, be permitted to
// this hero and have the slot's type, so slot 1 of a two-weapon hero takes a weapon and refuses a
// shield.
bool TQelgPlayerItem::CanEquip(int slot, int itemId)
{
    if (itemId == 0) return true;
    if (itemId < 0 || !QelItem || itemId > QelItem->Count()) return false;
    const TQelItemItem& item = *ItemRecord(itemId);
    if (!Permits(item)) return false;
    return item.ItemType == SlotType(slot, TwoWeapons);
}

void TQelgPlayerItem::ImposeArmorConditions(const TQelItemItem& item, bool persistentOnly)
{
    for (int id = 1; id <= item.ConditionCount; ++id) {
        if (!item.ConditionFlag(id)) continue;
        // Outside battle, conditions with another persistence are passed over.
        if (persistentOnly && Status(id).Persistence != 1) continue;
        AddCondition(id);
    }
}

// Exchanges one slot with the inventory and moves the armour's conditions along. A forbidden or
// unchanged item skips the exchange, yet the two-handed check at the end still runs.
void TQelgPlayerItem::Equip(int slot, int itemId)
{
    if (slot < 0 || slot >= SlotCount) return;
    const int old = Equipment[size_t(slot)];
    if (CanEquip(slot, itemId) && itemId != old) {
        // Slots 0 and 1 are each other's other hand; -1 stands for armour slots, which have none.
        const int otherHand = slot == 0 ? 1 : slot == 1 ? 0 : -1;
        bool refused = false;
        if (otherHand >= 0)
            if (TQelItemItem* other = ItemRecord(Equipment[size_t(otherHand)]))
                refused = other->IsTwoHanded() && other->Cursed;
        // A cursed two-handed item in the other hand blocks the exchange, because it would
        // otherwise be pushed out by what is put in here.
        if (!refused) {
            // The old item goes back into the inventory and the new one is taken out, one of each,
            // so the total of items stays the same.
            if (QelgPartyInfo) QelgPartyInfo->AddItems(old, 1);
            Equipment[size_t(slot)] = itemId;
            if (QelgPartyInfo) QelgPartyInfo->RemoveItems(itemId, 1);
            // The conditions of the removed armour go before those of the new armour come, so that
            // a condition both of them impose is present afterwards.
            if (TQelItemItem* was = ItemRecord(old); was && was->IsArmor() && was->ArmorConditionMode == 1)
                for (int id = 1; id <= was->ConditionCount; ++id)
                    if (was->ConditionFlag(id)) RemoveCondition(id);
            if (TQelItemItem* now = ItemRecord(itemId); now && now->IsArmor() && now->ArmorConditionMode == 1)
                ImposeArmorConditions(*now, SceneId() != kSceneBattle);
        }
    }
    // Armour slots, or a hand that is empty, cannot clash with a two-handed item.
    if (slot > 1 || Equipment[0] == 0 || Equipment[1] == 0) return;
    const TQelItemItem* first = ItemRecord(Equipment[0]);
    const TQelItemItem* second = ItemRecord(Equipment[1]);
    // Emptying the other hand goes through Equip again, so that an item put away returns to the
    // inventory and its conditions are lifted.
    if (first->IsTwoHanded() || second->IsTwoHanded()) Equip(slot == 0 ? 1 : 0, 0);
}

// Writes the slot without asking permission, touching the inventory or changing conditions; the
// one rule kept is that a two-handed item empties the other hand. Callers have to account for the
// replaced item themselves.
void TQelgPlayerItem::SetEquipmentRaw(int slot, int itemId)
{
    if (slot < 0 || slot >= SlotCount) return;
    Equipment[size_t(slot)] = itemId;
    if (slot > 1 || Equipment[0] == 0 || Equipment[1] == 0) return;
    const TQelItemItem* first = ItemRecord(Equipment[0]);
    const TQelItemItem* second = ItemRecord(Equipment[1]);
    if (first->IsTwoHanded() || second->IsTwoHanded()) Equipment[slot == 0 ? 1 : 0] = 0;
}

int TQelgPlayerItem::EquipCandidateCount(int slot)
{
    // Starts at 1 for the choice of wearing nothing. With two fitting items the count is 3, and
    // EquipCandidateAt gives the items for 0 and 1 and item 0 for 2.
    int n = 1;
    if (!QelgPartyInfo) return n;
    const int type = SlotType(slot, TwoWeapons);
    for (const auto& entry : QelgPartyInfo->Inventory) {
        const TQelItemItem& item = *ItemRecord(entry.Id);
        if (Permits(item) && item.ItemType == type) ++n;
    }
    return n;
}

// Walks the inventory with the same two tests as EquipCandidateCount. The tests have to stay
// alike, or the positions no longer match the count.
int TQelgPlayerItem::EquipCandidateAt(int slot, int n)
{
    if (!QelgPartyInfo) return 0;
    const int type = SlotType(slot, TwoWeapons);
    int counter = -1;
    for (const auto& entry : QelgPartyInfo->Inventory) {
        const TQelItemItem& item = *ItemRecord(entry.Id);
        if (!Permits(item) || item.ItemType != type) continue;
        if (++counter == n) return entry.Id;
    }
    return 0;
}

// Imposes all conditions of worn armour, including those that do not persist, and then renews the
// pose, since a new condition may change it.
void TQelgPlayerItem::ApplyEquipmentConditions()
{
    for (int32_t id : Equipment)
        if (TQelItemItem* item = ItemRecord(id); item && item->IsArmor() && item->ArmorConditionMode == 1)
            ImposeArmorConditions(*item, false);
    RefreshPose();
}

bool TQelgPlayerItem::ArmorImposesCondition(int conditionId)
{
    for (int32_t id : Equipment)
        if (TQelItemItem* item = ItemRecord(id);
            item && item->IsArmor() && item->ArmorConditionMode == 1 && item->ConditionFlag(conditionId))
            return true;
    return false;
}

// ------------------------------------------------------------ battle items

void TQelgPlayerItem::AddBattleItem(int itemId, int count)
{
    if (itemId == 0 || count <= 0) return;
    // The list is sorted by id, so the binary search finds either the entry or the place to insert
    // it.
    auto at = std::lower_bound(BattleItems.begin(), BattleItems.end(), itemId,
                               [](const TBattleItem& e, int v) { return e.Id < v; });
    if (at != BattleItems.end() && at->Id == itemId) {
        // An item's number stops at 99: 95 and 10 more give 99. The sum is made in 64 bits, so a
        // large count cannot overflow.
        at->Count = Narrow(std::min<int64_t>(99, int64_t(count) + at->Count));
        return;
    }
    BattleItems.insert(at, TBattleItem{itemId, std::min(99, count)});
}

// A snapshot of the inventory plus the worn items that can be used as a skill, each adding one:
// two in the bag and one worn show as 3. It does not follow later changes and has to be built
// again.
void TQelgPlayerItem::BuildBattleItemList()
{
    BattleItems.clear();
    if (QelgPartyInfo)
        for (const auto& entry : QelgPartyInfo->Inventory) AddBattleItem(entry.Id, entry.Count);
    for (int32_t id : Equipment)
        if (TQelItemItem* item = ItemRecord(id); item && item->UsableAsSkill) AddBattleItem(id, 1);
}

int TQelgPlayerItem::BattleItemId(int index) const
{
    return index >= 0 && index < BattleItemCount() ? BattleItems[size_t(index)].Id : 0;
}

int TQelgPlayerItem::BattleItemCount(int index) const
{
    return index >= 0 && index < BattleItemCount() ? BattleItems[size_t(index)].Count : 0;
}

// ------------------------------------------------------------ hand rules

TQelItemItem* TQelgPlayerItem::HandWeapon()
{
    // Hand 1 is the second slot; any other value means the first. A shield, or nothing, in that
    // slot gives null, which the hand rules below treat as unarmed.
    const int slot = AttackingHand == 1 ? 1 : 0;
    TQelItemItem* item = ItemRecord(Equipment[size_t(slot)]);
    return item && item->IsWeapon() ? item : nullptr;
}

int TQelgPlayerItem::HandAttack() { return ParameterWithItems(*this, 2, AttackBonus, AttackingHand == 1 ? 1 : 0); }

int TQelgPlayerItem::GetHandAgility(int hand) { return ParameterWithItems(*this, 5, AgilityBonus, hand == 1 ? 1 : 0); }

bool TQelgPlayerItem::HasWeaponAttribute(int attributeId)
{
    // Asks both hands, unlike HandHasWeaponAttribute, which looks at the striking hand alone.
    for (int slot = 0; slot < 2; ++slot)
        if (TQelItemItem* item = ItemRecord(Equipment[size_t(slot)]);
            item && item->IsWeapon() && item->AttributeFlag(attributeId))
            return true;
    return false;
}

bool TQelgPlayerItem::HandHasWeaponAttribute(int attributeId)
{
    TQelItemItem* weapon = HandWeapon();
    return weapon && weapon->AttributeFlag(attributeId);
}

int TQelgPlayerItem::GetWeaponConditionChance(int conditionId)
{
    // The better of the two weapons counts; their chances are not added.
    int best = 0;
    for (int slot = 0; slot < 2; ++slot)
        if (TQelItemItem* item = ItemRecord(Equipment[size_t(slot)]);
            item && item->IsWeapon() && item->ConditionFlag(conditionId))
            best = std::max(best, item->ConditionPercent);
    return best;
}

int TQelgPlayerItem::HandWeaponConditionChance(int conditionId)
{
    TQelItemItem* weapon = HandWeapon();
    return weapon && weapon->ConditionFlag(conditionId) ? weapon->ConditionPercent : 0;
}

// Armour in mode 0 protects from its conditions, while mode 1 imposes them. The strongest
// protection worn counts, not the sum.
int TQelgPlayerItem::GetArmorConditionResist(int conditionId)
{
    int best = 0;
    for (int32_t id : Equipment)
        if (TQelItemItem* item = ItemRecord(id);
            item && item->IsArmor() && item->ArmorConditionMode == 0 && item->ConditionFlag(conditionId))
            best = std::max(best, item->ConditionPercent);
    return best;
}

double TQelgPlayerItem::GetCriticalRate()
{
    const TQelPlayerItem& hero = Record();
    // A rate of 0 gives no criticals of the hero's own.
    double rate = hero.CriticalHits && hero.CriticalChance != 0 ? 100.0 / hero.CriticalChance : 0.0;
    // The hero's chance is "one in N": 30 gives about 3.33 percent, and a weapon bonus of 5 raises
    // it to about 8.33. The bonus counts even for a hero with no criticals of its own.
    if (TQelItemItem* weapon = HandWeapon()) rate += weapon->CriticalBonus;
    return rate;
}

int TQelgPlayerItem::GetHitRate()
{
    TQelItemItem* weapon = HandWeapon();
    // Without a weapon in the striking hand the hit rate is 90.
    return weapon ? weapon->EffectiveHitRate() : 90;
}

namespace {

// Asks the equipped items in slot order and stops at the first that fits. The armour rules below
// test IsArmor and the weapon rules IsWeapon, so a flag set on the wrong kind of item has no
// effect.
template <class P>
bool AnyEquipped(const TQelgPlayerItem& hero, P pred)
{
    for (int slot = 0; slot < TQelgPlayerItem::SlotCount; ++slot) {
        const int id = hero.EquipmentAt(slot);
        if (id == 0) continue;
        if (pred(ItemRecordById(id))) return true;
    }
    return false;
}

}  // namespace

bool TQelgPlayerItem::StartsWithFullGauge()
{
    return AnyEquipped(*this, [](const TQelItemItem& i) { return i.IsWeapon() && i.FullGaugeStart; });
}

bool TQelgPlayerItem::AttacksTwice()
{
    // Belongs to the striking hand, so a two-weapon hero may strike twice with one hand and once
    // with the other. AttacksAll below accepts the flag from either hand.
    TQelItemItem* weapon = HandWeapon();
    return weapon && weapon->DoubleAttack;
}

bool TQelgPlayerItem::AttacksAll()
{
    return AnyEquipped(*this, [](const TQelItemItem& i) { return i.IsWeapon() && i.AttackAll; });
}

bool TQelgPlayerItem::IgnoresEvasion()
{
    TQelItemItem* weapon = HandWeapon();
    return weapon && weapon->IgnoreEvasion;
}

bool TQelgPlayerItem::PreventsCriticals()
{
    return AnyEquipped(*this, [](const TQelItemItem& i) { return i.IsArmor() && i.PreventCritical; });
}

bool TQelgPlayerItem::RaisesEvasion()
{
    return AnyEquipped(*this, [](const TQelItemItem& i) { return i.IsArmor() && i.RaiseEvasion; });
}

bool TQelgPlayerItem::HalvesSpCost()
{
    return AnyEquipped(*this, [](const TQelItemItem& i) { return i.IsArmor() && i.HalfSpCost; });
}

bool TQelgPlayerItem::ProtectsFromTerrain()
{
    return AnyEquipped(*this, [](const TQelItemItem& i) { return i.IsArmor() && i.NoTerrainDamage; });
}

int TQelgPlayerItem::AttackSpCost()
{
    TQelItemItem* weapon = HandWeapon();
    return weapon ? weapon->AttackSpCost : 0;
}

int TQelgPlayerItem::HandAttackDamage(TQelgUnitItem& target)
{
    // Passes the attribute test along as a function, so the damage counts the attributes of the
    // striking hand's weapon and not those of the other.
    return NormalAttackDamage(HandAttack(), target, [this](int id) { return HandHasWeaponAttribute(id); });
}

int TQelgPlayerItem::AttackAnimationId()
{
    // The first hand's item decides; the second is asked for a two-weapon hero whose first hand is
    // empty. With neither, the hero's unarmed animation plays.
    if (TQelItemItem* first = ItemRecord(Equipment[0])) return first->AnimationId;
    if (TwoWeapons)
        if (TQelItemItem* second = ItemRecord(Equipment[1])) return second->AnimationId;
    return Record().UnarmedAnimation;
}

int TQelgPlayerItem::SecondAttackAnimationId()
{
    // A second animation needs a two-weapon hero with both hands filled; 0 means there is none.
    if (!TwoWeapons || Equipment[0] == 0 || Equipment[1] == 0) return 0;
    return ItemRecord(Equipment[1])->AnimationId;
}

// Called for the party's step count. Each condition the hero has may drain or restore HP and SP at
// its own interval, and a drain also flashes the screen.
void TQelgPlayerItem::ApplyStepConditionEffects()
{
    const int steps = QelgPartyInfo ? QelgPartyInfo->Steps : 0;
    auto flash = [] {
        if (QelgScreen) QelgScreen->StartFlash(31, 10, 10, 20, 6, 0);
    };
    for (size_t i = 0; i < Conditions.size(); ++i) {
        if (Conditions[i] == 0) continue;
        const TQelStatusItem& st = Status(static_cast<int>(i) + 1);
        // An interval of 3 acts on steps 3, 6, 9 and so on. The test for a positive interval comes
        // first, because a remainder by 0 is undefined.
        if (st.HpMapSteps > 0 && steps % st.HpMapSteps == 0) {
            if (st.HpEffectKind == 0) {
                DamageHp(st.HpMapAmount, false);
                flash();
            } else if (st.HpEffectKind == 1) {
                HealHp(st.HpMapAmount);
            }
        }
        if (st.SpMapSteps > 0 && steps % st.SpMapSteps == 0) {
            if (st.SpEffectKind == 0) {
                LoseSp(st.SpMapAmount);
                flash();
            } else if (st.SpEffectKind == 1) {
                GainSp(st.SpMapAmount);
            }
        }
    }
}

// ---------------------------------------------------------------- battler

bool TQelgPlayerItem::CanUseItem(int itemId)
{
    if (itemId == 0) return false;
    const TQelItemItem& item = *ItemRecord(itemId);
    // Medicine is exempt from the equipment permission; for other items the hero must be on the
    // item's list before the party's own test is asked.
    if (item.ItemType != TQelItemItem::itMedicine && !Permits(item)) return false;
    return QelgPartyInfo && QelgPartyInfo->CanUseItem(itemId);
}

// ------------------------------------------------------ automatic actions

namespace {

// A missing troop or party counts as empty, so the loops below do not run and nothing is looked up
// in it.
int TroopCount() { return QelgMonster ? QelgMonster->Count() : 0; }
TQelgMonsterItem* TroopAt(int index) { return QelgMonster ? QelgMonster->ItemAt(index) : nullptr; }
int PartyCount() { return QelgPartyInfo ? QelgPartyInfo->MemberCount() : 0; }

// The first living troop member in troop order, or nullptr.
const TQelgUnitItem* FirstLivingMonster()
{
    for (int i = 0; i < TroopCount(); ++i)
        if (TroopAt(i)->IsAlive()) return TroopAt(i);
    return nullptr;
}

// The index of the highest score over `count` members, the first among
// equals, from a best of 0 at index 0.
template <class F>
int BestIndex(int count, F score)
{
    // Scores must be above 0 to win, so index 0 is also the answer when nobody scores or the group
    // is empty.
    double best = 0;
    int index = 0;
    for (int i = 0; i < count; ++i) {
        const double s = score(i);
        if (s > best) best = s, index = i;
    }
    return index;
}

}  // namespace

int TQelgPlayerItem::PartyIndex() const
{
    // A hero who is not in the party also gets 0.
    if (!QelgPartyInfo) return 0;
    for (int i = 0; i < QelgPartyInfo->MemberCount(); ++i)
        if (QelgPartyInfo->Members[size_t(i)] == Id) return i;
    return 0;
}

// Rates one skill on one target with no random part, so the same situation gives the same answer.
// ChooseAutoAction relies on this when it looks for the target again.
double TQelgPlayerItem::ScoreSkillOn(int skillId, TQelgUnitItem& target)
{
    const TQelSkillItem& skill = Skill(skillId);
    const int maxSp = GetMaxSp();
    // The share of the hero's whole SP that the skill costs; with no SP at all the cost does not
    // count.
    const double costShare = maxSp > 0 ? double(skill.SpCostFor(maxSp)) / maxSp : 0;
    if (skill.Scope == TQelSkillItem::scOneEnemy || skill.Scope == TQelSkillItem::scAllEnemies) {
        if (!target.IsAlive() || !skill.AffectsHp) return 0;
        // Damage beyond the target's HP is not counted, so a strong skill gains nothing from
        // overkill.
        const int a = std::min(SkillAmount(skillId, target), target.Hp);
        double r = double(a) / target.Hp;
        // A blow that would finish the target is worth half as much again. The comparison is exact
        // because a number divided by itself gives 1.
        if (r == 1) r = 1.5;
        if (maxSp > 0) r = std::max(r - 0.25 * costShare, 0.0);
        // Favours the first living monster, which draws the heroes onto one target. 50 damage
        // against 100 HP at a fifth of the SP gives 0.5 - 0.05 = 0.45, and on that monster 1.5 *
        // 0.45 + 0.5 = 1.175.
        if (&target == FirstLivingMonster()) r = 1.5 * r + 0.5;
        return r;
    }
    // Condition 1 is death. On a fallen ally, a skill that handles it scores above 1, for example
    // 1.5 with a base effect of 500, so reviving outranks healing, which stays at 1 or below.
    if (target.Hp == 0) return skill.ConditionFlag(1) ? skill.BaseEffect / 1000.0 + 1 : 0;
    if (!skill.AffectsHp) return 0;
    const int maxHp = target.GetMaxHp();
    if (maxHp <= 0) return 0;
    // Healing counts up to the HP that is missing: 80 points on an ally with 150 of 200 give 50 /
    // 200 = 0.25, and an unhurt ally gives 0. The cost weighs half as much as for attacks.
    const int a = std::min(SkillAmount(skillId, target), maxHp - target.Hp);
    double r = double(a) / maxHp;
    if (maxSp > 0) r = std::max(r - 0.125 * costShare, 0.0);
    return r;
}

double TQelgPlayerItem::ScoreSkill(int skillId)
{
    if (!CanUseSkill(skillId) || !Skill(skillId).IsNormalKind()) return 0;
    double score = 0;
    // Skills on one target take the best target's score, skills on a group the sum, so a group
    // skill gains with each target it helps or hurts.
    switch (Skill(skillId).Scope) {
    case TQelSkillItem::scOneEnemy:
        for (int i = 0; i < TroopCount(); ++i) score = std::max(score, ScoreSkillOn(skillId, *TroopAt(i)));
        break;
    case TQelSkillItem::scAllEnemies:
        for (int i = 0; i < TroopCount(); ++i) score += ScoreSkillOn(skillId, *TroopAt(i));
        break;
    case TQelSkillItem::scSelf:
        score = ScoreSkillOn(skillId, *this);
        break;
    case TQelSkillItem::scOneAlly:
        for (int i = 0; i < PartyCount(); ++i)
            score = std::max(score, ScoreSkillOn(skillId, *QelgPartyInfo->MemberAt(i)));
        break;
    case TQelSkillItem::scParty:
        for (int i = 0; i < PartyCount(); ++i) score += ScoreSkillOn(skillId, *QelgPartyInfo->MemberAt(i));
        break;
    default:
        break;
    }
    // The random part varies the choice between skills of similar worth. It is held back at 0, so
    // a useless skill cannot be picked by luck.
    if (score > 0) score += Random(100) / 100.0;
    return score;
}

double TQelgPlayerItem::ScoreAttackOn(TQelgUnitItem& monster)
{
    if (!monster.IsAlive()) return 0;
    const int a = std::min(AttackDamage(monster), monster.Hp);
    double r = double(a) / monster.Hp;
    if (r == 1) r = 1.5;
    if (&monster == FirstLivingMonster()) r = 1.5 * r + 0.5;
    // The final factor of 1.5 puts plain attacks ahead of skills of equal effect. A finishing blow
    // on the first living monster gives 1.5 * (1.5 * 1.5 + 0.5) = 4.125 plus the random part.
    return r > 0 ? Random(100) / 100.0 + 1.5 * r : 0;
}

double TQelgPlayerItem::ScoreAttack()
{
    double best = 0;
    for (int i = 0; i < TroopCount(); ++i) best = std::max(best, ScoreAttackOn(*TroopAt(i)));
    return best;
}

// Fills Action for a hero who acts alone. Conditions that force an attack come first; otherwise
// the best skill is weighed against the plain attack.
void TQelgPlayerItem::ChooseAutoAction()
{
    TQelgUnitActItem& a = *Action;
    a.Reset();
    // A hero who cannot act keeps the freshly reset action.
    if (!CanAct()) return;
    if (HasRandomEnemyAttack()) {
        // The forced attack on enemies is tested before the one on allies, so with both conditions
        // the hero attacks the troop.
        a.Kind = TQelgUnitActItem::akBasic;
        a.BasicKind = 0;
        a.TargetKind = TQelgUnitActItem::tkOneMonster;
        a.TargetIndex = Random(TroopCount());
        return;
    }
    if (HasRandomAllyAttack()) {
        a.Kind = TQelgUnitActItem::akBasic;
        a.BasicKind = 0;
        a.TargetKind = TQelgUnitActItem::tkOneHero;
        a.TargetIndex = Random(PartyCount());
        return;
    }

    // The scores are kept because ScoreSkill has a random part: scoring again would give other
    // numbers, and the search for the best value below would not find it.
    std::vector<double> scores;
    scores.reserve(Skills.size());
    double best = 0;
    for (int32_t id : Skills) {
        scores.push_back(ScoreSkill(id));
        best = std::max(best, scores.back());
    }
    // The skill has to be strictly better, so a tie goes to the plain attack. As attack scores are
    // never negative, the best score here is positive and stands in the list, and the search below
    // must end.
    if (ScoreAttack() < best) {
        size_t k = 0;
        while (scores[k] != best) ++k;
        const int skillId = Skills[k];
        a.Kind = TQelgUnitActItem::akSkill;
        a.SkillId = skillId;
        switch (Skill(skillId).Scope) {
        case TQelSkillItem::scOneEnemy:
            a.TargetKind = TQelgUnitActItem::tkOneMonster;
            // Scored again without the random part, so this finds the target that gave the skill
            // its value.
            a.TargetIndex = BestIndex(TroopCount(), [&](int i) { return ScoreSkillOn(skillId, *TroopAt(i)); });
            break;
        case TQelSkillItem::scAllEnemies:
            a.TargetKind = TQelgUnitActItem::tkAllMonsters;
            break;
        case TQelSkillItem::scSelf:
            a.TargetKind = TQelgUnitActItem::tkOneHero;
            a.TargetIndex = PartyIndex();
            break;
        case TQelSkillItem::scOneAlly:
            a.TargetKind = TQelgUnitActItem::tkOneHero;
            a.TargetIndex =
                BestIndex(PartyCount(), [&](int i) { return ScoreSkillOn(skillId, *QelgPartyInfo->MemberAt(i)); });
            break;
        // Party skills end here, the one scope left that can have a positive score.
        default:
            a.TargetKind = TQelgUnitActItem::tkAllHeroes;
            break;
        }
        return;
    }
    a.Kind = TQelgUnitActItem::akBasic;
    a.BasicKind = 0;
    if (AttacksAll()) {
        a.TargetKind = TQelgUnitActItem::tkAllMonsters;
    } else {
        a.TargetKind = TQelgUnitActItem::tkOneMonster;
        // Each attack score draws a new random number, so the target need not be the one that won
        // in ScoreAttack; similar targets vary.
        a.TargetIndex = BestIndex(TroopCount(), [&](int i) { return ScoreAttackOn(*TroopAt(i)); });
    }
}

// ------------------------------------------------------- battle sprite

namespace {

constexpr int kDeath = 1;

int BattleConditionNow() { return TQelgMonster::CurrentCondition(); }

// The per-hero settings of an item or skill for a hero; the reset values
// when the item has none for it.
const TQelCBADataItem& MotionsFor(const TQelCBAData& motions, int heroId)
{
    // One shared entry with the reset values, created on first use and handed out by reference, so
    // callers need no test for null.
    static const TQelCBADataItem defaults(0);
    const TQelCBADataItem* entry = motions.FindById(heroId);
    return entry ? *entry : defaults;
}

}  // namespace

// The lines before the test run on each call; the rest runs once until Prepared is cleared. This
// lets a hero who joins in mid-battle be prepared without loading everyone's pictures again.
void TQelgPlayerItem::PrepareBattle()
{
    ActionStep = 0;
    LastPose = 18;
    PopupTimer = 0;
    if (Prepared) return;
    BattleAutoFlag = (BattleScene && BattleScene->AutoBattle) || AutoBattle;
    // Both rows start equal; a difference between them is what makes UpdateBattleSprite slide the
    // hero.
    PendingRow = Row;
    FlashStrength = 0;
    FlashFrames = 0;
    LoadBattleGraphics();
    Prepared = true;
}

namespace {

// A strip of three frames of `frameWidth` from row `row` of a picture.
void LoadStrip(std::unique_ptr<TNimbraSheet>& sheet, const std::string& name, const std::string& folder, int row,
               int frameWidth, int frameHeight)
{
    if (!sheet) sheet = std::make_unique<TNimbraSheet>();
    // Three frames side by side: 144 by 48 pixels for a frame width of 48. Row 2 of the picture
    // then starts at height 96.
    sheet->SetSize(3 * frameWidth, frameHeight);
    sheet->Transparent = true;
    LoadPictureFile(*sheet, name, folder, TPoint{0, row * frameHeight});
}

// `mirror` := `source` with each frame mirrored in place, so a frame keeps
// its position in the strip and only faces the other way.
void MirrorFrames(std::unique_ptr<TNimbraSheet>& mirror, const TNimbraSheet& source, int frameWidth)
{
    if (!mirror) mirror = std::make_unique<TNimbraSheet>();
    mirror->SetSize(source.Width, source.Height);
    mirror->Transparent = source.Transparent;
    mirror->Pixels = source.Pixels;
    mirror->Palette = source.Palette;
    // Reverses each frame on its own. Mirroring the whole line would also swap the first and third
    // frame and play the strip backward.
    for (int y = 0; y < mirror->Height; ++y)
        for (int x = 0; x + frameWidth <= mirror->Width; x += frameWidth)
            std::reverse(mirror->GetScanLine(y) + x, mirror->GetScanLine(y) + x + frameWidth);
    mirror->UpdateColorTable();
}

// The set's weapon entry `index` (64-pixel rows of "BattleWeapon") into a
// sheet and its mirror.
void LoadWeaponStrip(std::unique_ptr<TNimbraSheet>& sheet, std::unique_ptr<TNimbraSheet>& mirror,
                     const TQelAnimation2Item& set, int index)
{
    const TQelCBAWeaponItem& entry = *set.Weapons.WeaponAt(index);
    LoadStrip(sheet, entry.SheetName, "BattleWeapon", entry.Row, 64, 64);
    MirrorFrames(mirror, *sheet, 64);
}

}  // namespace

// Gives null for a missing set, so drawing can fall back, where LoadBattleGraphics raises an error
// for a missing table.
TQelAnimation2Item* TQelgPlayerItem::BattlerSet()
{
    return QelAnimation2 ? QelAnimation2->FindById(BattlerAnimationId()) : nullptr;
}

void TQelgPlayerItem::LoadBattleGraphics()
{
    ApplyEquipmentConditions();
    if (!QelAnimation2) throw Exception("Event script referenced a battle animation that does not exist.");
    const TQelAnimation2Item& set = *QelAnimation2->Animation2ById(BattlerAnimationId());
    // Poses lie at 0 to 31 and their mirror images 32 places further on, which is how
    // DrawBattleSprite picks the sheet by facing.
    for (int p = 0; p < TQelAnimation2Item::kPoseCount; ++p) {
        const TQelBattleMyCharacterItem& pose = *set.Poses.PoseAt(p);
        LoadStrip(PoseSheets[size_t(p)], pose.SheetName, "BattleCharSet", pose.Row, 48, 48);
        MirrorFrames(PoseSheets[size_t(p + 32)], *PoseSheets[size_t(p)], 48);
    }
    // Four sheets for each hand: the weapon, its mirror image, the projectile and its mirror
    // image. The second hand therefore starts at index 4.
    for (int hand = 0; hand < 2; ++hand) {
        for (int k = 0; k < 4; ++k) {
            // The old pixels go first, because a hand without a drawable weapon leaves the loop
            // below and would otherwise keep the weapon of an earlier load.
            if (auto& sheet = WeaponSheets[size_t(hand * 4 + k)]) sheet->FreePixels();
        }
        TQelItemItem* item = ItemRecord(Equipment[size_t(hand)]);
        if (!item || !item->IsWeapon()) continue;
        const TQelCBADataItem& settings = MotionsFor(item->HeroMotions, Id);
        // A negative index means the weapon has no picture for this hero; the projectile is then
        // not loaded either.
        if (settings.WeaponIndex < 0) continue;
        LoadWeaponStrip(WeaponSheets[size_t(hand * 4)], WeaponSheets[size_t(hand * 4 + 1)], set,
                        settings.WeaponIndex);
        if (settings.Ranged)
            LoadWeaponStrip(WeaponSheets[size_t(hand * 4 + 2)], WeaponSheets[size_t(hand * 4 + 3)], set,
                            settings.ProjectileIndex);
    }
}

void TQelgPlayerItem::PlaceHome(int condition, int index, int count)
{
    // The front row, row 0, stands 24 pixels nearer to the enemy's usual side.
    const int offset = Row == 0 ? 24 : 0;
    if (QelBattle && QelBattle->AutoPlacement != 0) {
        const int layout = BattleScene ? BattleScene->Formation : 0;
        const int terrain = BattleScene ? BattleScene->TerrainId : 0;
        HomeX = QelBattle->HeroPlaceX(condition, layout, offset, index, count, terrain);
        HomeY = QelBattle->HeroPlaceY(condition, layout, index, count, terrain) - 24;
        return;
    }
    // Fixed places come from the hero's record. With a BattleX of 220, the front row stands at
    // 196; in a back attack, condition 2, it stands at 320 - 244 = 76.
    const TQelPlayerItem& hero = Record();
    // In a back attack the party's side is mirrored; the front-row offset
    // keeps its direction, as in the automatic placement and the row slide.
    HomeX = condition == 2 ? 320 - (hero.BattleX + offset) : hero.BattleX - offset;
    HomeY = hero.BattleY;
}

// In condition 3 neighbours face opposite ways from the start. In the others all begin with facing
// 0, and FacingFor corrects this once the troop's places count.
int TQelgPlayerItem::InitialFacing(int condition, int index) { return condition == 3 ? index % 2 : 0; }

// Chooses the facing from where the present monsters stand relative to the hero, with facing 1
// using the mirrored sheets. In conditions 3 and 4 the party index decides instead, so neighbours
// look opposite ways.
int TQelgPlayerItem::FacingFor(int condition, int index)
{
    auto anyMonster = [](auto pred) {
        for (int i = 0; i < TroopCount(); ++i)
            if (TroopAt(i)->Present && pred(TroopAt(i)->ScreenX)) return true;
        return false;
    };
    switch (condition) {
    case 2: return anyMonster([this](int x) { return x >= ScreenX; }) ? 1 : 0;
    case 3:
    case 4: return index % 2;
    default: return anyMonster([this](int x) { return x <= ScreenX; }) ? 0 : 1;
    }
}

// A condition overrides whatever pose was planned: 7 for death, 9 for any other. Without one, the
// poses 1, 2 and 13 are resumed, and 15 lets UpdateBattleSprite pick the resting pose.
void TQelgPlayerItem::RefreshPose()
{
    if (const int worst = WorstCondition(); worst != 0) {
        Pose = worst == kDeath ? 7 : 9;
        return;
    }
    Pose = (PendingPose == 1 || PendingPose == 2 || PendingPose == 13) ? PendingPose : 15;
}

// Sets up one hand for striking and copies its weapon's motion settings. The answer is about the
// hands as a whole, not the hand passed in: false means that the first hand has no weapon while
// the second holds something, so the second should strike.
bool TQelgPlayerItem::SelectAttackHand(int hand)
{
    AttackingHand = hand;
    // Cleared first, so that a hand without a weapon does not inherit the repeats or the
    // projectile of the previous one.
    RepeatCount = ProjectileArc = ProjectileMode = 0;
    Ranged = false;
    TQelItemItem* item = ItemRecord(Equipment[size_t(hand == 1 ? 1 : 0)]);
    if (item && item->IsWeapon()) {
        const TQelCBADataItem& settings = MotionsFor(item->HeroMotions, Id);
        // A weapon that hits all widens a single monster to the whole troop. Other targets, such
        // as an ally, stay as chosen.
        if (item->AttackAll && Action->TargetKind == TQelgUnitActItem::tkOneMonster)
            Action->TargetKind = TQelgUnitActItem::tkAllMonsters;
        Ranged = settings.Ranged;
        ProjectileSpeed = settings.ProjectileSpeed;
        RepeatCount = settings.RepeatCount;
        ProjectileArc = item->ProjectileArc;
        ProjectileMode = item->ProjectileMode;
        if (Ranged && !item->AttackAll && (ProjectileMode == 1 || ProjectileMode == 2)) ProjectileMode = 0;
    }
    // Speeds 0, 1 and 2 give 40, 80 and 120; a setting outside that range is treated as the
    // nearest of them.
    StrikeDuration = 40 * (Clamp(ProjectileSpeed, 0, 2) + 1);
    TQelItemItem* first = ItemRecord(Equipment[0]);
    if (first && first->IsWeapon()) return true;
    return Equipment[1] == 0;
}

bool TQelgPlayerItem::PoseDone()
{
    bool done;
    // An animation lasts two counts a frame and is done as its last frame begins: 5 frames end at
    // count 8. Without one, the motion timer decides, which takes 30 updates from 0 to pass 59.
    if (PoseAnimationId > 0 && PoseAnimation.Animation)
        done = PoseAnimationCounter >= 2 * (PoseAnimation.Animation->FrameCount() - 1);
    else
        done = MotionTimer > 59;
    // Asking has an effect: a finished pose restarts the timer for the one that follows, so this
    // should be called once in an update.
    if (done) MotionTimer = 0;
    return done;
}

namespace {

// The rise of a jump at timer t (0 for other motions).
double JumpArc(int movementType, int t)
{
    // Half of the byte's circle covers 25 timer units, with a peak of about 16 pixels near 12.
    // Between 25 and 50 the sine turns negative, which is why MoveToTarget subtracts the arc and
    // MoveHome adds it.
    return movementType == 2 ? SinByte(static_cast<uint8_t>(t * 128 / 25)) * 16 : 0;
}

}  // namespace

// Walks in a straight line from the home place to the action place while the timer runs to 25.
// From 200 to 100, the hero is at 160 when the timer is 10. Returns true once, on arrival.
bool TQelgPlayerItem::MoveToTarget()
{
    const int t = MotionTimer;
    const double arc = JumpArc(MovementType, t);
    if (t < 25) {
        ScreenX = HomeX + (ActionX - HomeX) * t / 25;
        ScreenY = HomeY + (ActionY - HomeY) * t / 25 - static_cast<int>(arc);
    }
    if (t <= 25) return false;
    ScreenX = ActionX;
    ScreenY = ActionY;
    // Both counters restart, so the strike that follows begins with its first frame.
    MotionTimer = PoseAnimationCounter = 0;
    return true;
}

// Waits at the target until the timer passes 25, then walks back by 50. With home 200 and target
// 100, a timer of 40 gives 10 * (100 - 200) / 25 + 200 = 160. The end snaps to the exact home
// place.
bool TQelgPlayerItem::MoveHome()
{
    const int t = MotionTimer;
    const double arc = JumpArc(MovementType, t);
    if (t > 25) {
        ScreenX = (50 - t) * (ActionX - HomeX) / 25 + HomeX;
        ScreenY = static_cast<int>(arc) + HomeY + (50 - t) * (ActionY - HomeY) / 25;
    }
    if (t <= 50) return false;
    ScreenX = HomeX;
    ScreenY = HomeY;
    MotionTimer = PoseAnimationCounter = 0;
    return true;
}

// Sends the animation to the side that is the target: an index for one member, -1 for all of them.
// The default, -2, plays on the hero side without touching any single hero.
void TQelgPlayerItem::PlayActionAnimation(int animationId)
{
    if (animationId <= 0) return;
    const bool mirror = Facing != 0;
    switch (Action->TargetKind) {
    case TQelgUnitActItem::tkOneHero: QelgPlayer->PlayAnimation(animationId, mirror, Action->TargetIndex); break;
    case TQelgUnitActItem::tkAllHeroes: QelgPlayer->PlayAnimation(animationId, mirror, -1); break;
    case TQelgUnitActItem::tkOneMonster:
        if (QelgMonster) QelgMonster->PlayAnimation(animationId, mirror, Action->TargetIndex);
        break;
    case TQelgUnitActItem::tkAllMonsters:
        if (QelgMonster) QelgMonster->PlayAnimation(animationId, mirror, -1);
        break;
    default: QelgPlayer->PlayAnimation(animationId, mirror, -2); break;
    }
}

// Begins the action once the hero has arrived. A skill-like action, kind 1, takes pose 5; an
// attack takes pose 1 or 2 after the hand that strikes first.
void TQelgPlayerItem::StartStrikes()
{
    MotionTimer = PoseAnimationCounter = 0;
    StrikesDone = StrikesStarted = 0;
    if (ActingKind == 1) {
        Pose = 5;
        return;
    }
    if (SelectAttackHand(0)) {
        Pose = 1;
    } else {
        // The first call has set the values of hand 0, so they must be replaced by those of the
        // hand that really strikes.
        SelectAttackHand(1);
        Pose = 2;
    }
    // For a ranged weapon the animation is not started here, since the projectile has yet to fly.
    if (!Ranged) PlayActionAnimation(AttackAnimationId());
}

int TQelgPlayerItem::PoseEntry()
{
    switch (Pose) {
    // In a mirrored sheet the right hand becomes the left, so a hero facing the other way uses the
    // opposite attack picture to keep the weapon in the same hand.
    case 1: return Facing == 1 ? 2 : 1;
    case 2: return Facing == 1 ? 1 : 2;
    case 3: return 1;
    case 4: return 8;
    case 5: {
        if (Action->Kind == TQelgUnitActItem::akSkill && QelSkill)
            if (const TQelSkillItem* skill = QelSkill->FindById(Action->SkillId))
                return MotionsFor(skill->HeroMotions, Id).Pose;
        return 3;
    }
    case 6: return 11;
    case 7: return 4;
    case 8: return 5;
    case 9: {
        // The worst condition brings its own picture. Entry 6 serves when the condition has ended
        // but the pose has not been renewed yet.
        const int worst = WorstCondition();
        return worst != 0 ? Status(worst).BattlePose : 6;
    }
    case 10: return 7;
    case 12: return 8;
    case 13: return 9;
    case 14: return 10;
    case 16: return 9;
    // Poses without a picture of their own, such as the passing 15, show the resting one.
    default: return 0;
    }
}

// One battle update for one hero: timers, then the change of pose, then the walk, then the frame
// to show. The frame is chosen last so that it fits the pose just set.
void TQelgPlayerItem::UpdateBattleSprite()
{
    UpdateEffects();
    if (PopupTimer > 0) PopupTimer -= 4;
    MotionTimer += 2;
    const bool victory = BattleScene && BattleScene->EndState == 2;
    if (victory) {
        // A fallen hero does not join the victory pose.
        if (WorstCondition() != kDeath) Pose = 14;
    } else {
        // A row change slides the sprite by 24 pixels at once.
        if (PendingRow != Row) {
            int dx = PendingRow == 0 ? -24 : 24;
            const int condition = BattleConditionNow();
            // A mirrored hero slides the other way, except in conditions 2 and 4.
            if (Facing == 1 && condition != 2 && condition != 4) dx = -dx;
            ScreenX += dx;
            // The slide moves the home place as well, or the next walk home would undo it. Row
            // follows at once, so the slide happens a single time.
            HomeX = ScreenX;
            Row = PendingRow;
        }
        switch (Pose) {
        case 6:
            if (PoseDone()) Pose = 15;
            break;
        case 11: Pose = 15; break;
        case 8:
            // After being hit, the hero returns to an interrupted attack, skill or pose 13; any
            // other pending pose gives way to 15.
            if (PoseDone())
                Pose = (PendingPose == 1 || PendingPose == 2 || PendingPose == 5 || PendingPose == 13) ? PendingPose
                                                                                                      : 15;
            break;
        case 9:
        case 10:
            if (ActionStep == 2) ActionStep = 0;
            break;
        case 15:
        case 17:
            // Poses 15 and 17 are passing states that turn into a lasting one within the same
            // update: a condition first, then pose 10 for basic action 2, otherwise rest.
            ActionStep = 0;
            if (WorstCondition() != 0) Pose = 9;
            else Pose = Action->BasicKind == 2 ? 10 : 0;
            break;
        case 16:
            // A fleeing step away from the enemy: 6 pixels an update, to the right with facing 0
            // and to the left when mirrored.
            if (BattleScene && BattleScene->Phase == 4) ScreenX += Facing == 0 ? 6 : -6;
            break;
        default: break;
        }
        // The walk toward the target and back.
        if (Pose == 12 && (MovementType == 0 || MoveToTarget())) {
            // Without a movement the strikes start at once; otherwise MoveToTarget runs on each
            // update and lets them start on arrival.
            StartStrikes();
        } else if (MovementType > 0 && (Pose == 4 || Pose == 13)) {
            if (MoveHome()) Pose = 15;
        }
    }
    // A strip has three frames, and the middle one serves twice to make an even swing. The timer
    // grows by 2, so each step lasts 10 updates.
    static constexpr int kCycle[4] = {0, 1, 2, 1};
    // Pose 8 stays on its last frame for two steps instead of swinging back.
    static constexpr int kDamaged[4] = {0, 1, 2, 2};
    const int step = MotionTimer / 20;
    switch (Pose) {
    case 1:
    case 2: {
        const TQelAnimation2Item* set = BattlerSet();
        // Without an animation set the three frames are shown once, 20 timer units each, and the
        // last one is held.
        FrameIndex = set ? set->PoseFrameStep(MotionTimer) : std::min(MotionTimer / 20, 2);
        break;
    }
    case 8: FrameIndex = kDamaged[step % 4]; break;
    case 10: FrameIndex = std::min(step, 2); break;
    default: FrameIndex = kCycle[step % 4]; break;
    }
    AdvancePoseAnimation();
}

// Called again on each draw, so it must leave a running animation alone and restart only for a new
// pose or another animation.
void TQelgPlayerItem::SetPoseAnimation(int animationId, bool mirror)
{
    if (Pose != LastPose) {
        LastPose = Pose;
        // -1 equals no animation id, so the same animation starts over when a different pose uses
        // it.
        PoseAnimationId = -1;
    }
    PoseAnimation.Mirrored = mirror ? 1 : 0;
    if (animationId == PoseAnimationId) return;
    PoseAnimationId = animationId;
    PoseAnimationCounter = 0;
    // Id 0 means no animation: the old one is cleared, which the callers notice by the null
    // Animation.
    if (animationId == 0) {
        PoseAnimation.Clear();
        PoseAnimation.Animation = nullptr;
        return;
    }
    if (!QelAnimation) throw Exception("Event script referenced a battle animation that does not exist.");
    PoseAnimation.SetAnimation(QelAnimation->AnimationById(animationId), mirror ? 1 : 0, false);
}

void TQelgPlayerItem::AdvancePoseAnimation()
{
    if (PoseAnimationId <= 0 || !PoseAnimation.Animation) return;
    const int frames = PoseAnimation.Animation->FrameCount();
    PoseAnimationCounter += 1;
    if (PoseAnimationCounter >= 2 * frames) {
        // Attack, skill, fallen and defending poses hold their last frame, the others loop. With 5
        // frames, count 10 becomes 9, which shows frame 4, or goes back to 0.
        const bool holds = Pose == 1 || Pose == 2 || Pose == 5 || Pose == 7 || Pose == 10;
        PoseAnimationCounter = holds ? std::max(2 * frames - 1, 0) : 0;
    }
    if (PoseAnimationCounter % 2 == 1) PoseAnimation.PlayTimingSounds(PoseAnimationCounter / 2);
}

namespace {

// A sprite sheet of a battler: the first colour control takes the battler's
// flash, the second the screen's tint and flash.
void TakeBattleColors(TNimbraSheet& sheet, const TQelgUnitItem& unit)
{
    sheet.ColorControl1.SetBlend(unit.FlashRed, unit.FlashGreen, unit.FlashBlue,
                                 static_cast<int>(Round(unit.FlashStrength)), false);
    if (const TQelgScreen* screen = QelgScreen) {
        sheet.ColorControl2.SetAll(screen->GetTintRed(), screen->GetTintGreen(), screen->GetTintBlue(),
                                   screen->GetTintSaturation(), screen->FlashRed, screen->FlashGreen,
                                   screen->FlashBlue, screen->GetFlashStrength(), false);
    } else {
        // Without a screen the second control is cleared, or the sheet would keep the tint of an
        // earlier draw.
        sheet.ColorControl2.Reset(false);
    }
    // The colours are stored per sheet and must be turned into its table after both controls are
    // set, right before the sheet is drawn.
    sheet.UpdateColorTable();
}

}  // namespace

// Draws one of three forms: a weapon animation that replaces the whole sprite, a pose animation,
// or the body sheet with the weapon before or behind it. It also moves the afterimage positions
// on, so it should run once a frame.
void TQelgPlayerItem::DrawBattleSprite(TNimbraBoard& board)
{
    const int shakeX = QelgScreen ? QelgScreen->ShakeOffsetX : 0;
    const int shakeY = QelgScreen ? QelgScreen->ShakeOffsetY : 0;
    const int x = shakeX + ScreenX + ShakeOffset, y = shakeY + ScreenY;
    const bool attacking = Pose == 1 || Pose == 2;
    const int hand = AttackingHand == 1 ? 1 : 0;
    const TQelItemItem* weapon = attacking ? HandWeapon() : nullptr;
    const TQelCBADataItem* settings = weapon ? &MotionsFor(weapon->HeroMotions, Id) : nullptr;
    // Setting 1 shows the animation whatever the weapon picture; another nonzero setting does so
    // only if the weapon has one.
    if (settings && settings->ShowAsAnimation != 0 && (settings->ShowAsAnimation == 1 || settings->WeaponIndex >= 0)) {
        // The swing is a battle animation of its own.
        SetPoseAnimation(settings->AnimationId, Facing == 1);
        if (PoseAnimation.Animation)
            PoseAnimation.DrawFrame(board, x, y, PoseAnimation.Animation->LargeCells, PoseAnimationCounter / 2);
        return;
    }
    TNimbraSheet* blade = nullptr;
    if (settings && settings->WeaponIndex >= 0) blade = WeaponSheets[size_t(hand * 4 + (Facing == 1 ? 1 : 0))].get();
    // An emptied sheet has width 0 and counts as no weapon picture.
    if (blade && blade->Width == 0) blade = nullptr;
    // Decides whether the weapon covers the body or the body the weapon. Mirroring swaps the near
    // and the far hand, so the two attack poses trade places with the facing.
    const bool bladeInFront = (Pose == 2 && Facing == 0) || (Pose == 1 && Facing == 1);
    const TRect bladeFrame{FrameIndex * 64, 0, FrameIndex * 64 + 64, 64};
    if (blade) TakeBattleColors(*blade, *this);

    // The entry can come from database settings and is about to be used as an index, so it is held
    // within the 32 poses.
    const int entry = Clamp(PoseEntry(), 0, 31);
    const TQelAnimation2Item* set = BattlerSet();
    const TQelBattleMyCharacterItem* poseEntry = set ? set->Poses.ItemAt(entry) : nullptr;
    if (poseEntry && poseEntry->ShowAsAnimation != 0) {
        // The pose is a battle animation: in an attack with the weapon's
        // sprite in its order, otherwise in the hero's flash.
        SetPoseAnimation(poseEntry->AnimationId, Facing == 1);
        if (!PoseAnimation.Animation) return;
        const bool large = PoseAnimation.Animation->LargeCells;
        const int animFrame = PoseAnimationCounter / 2;
        if (attacking) {
            // The weapon frame is 64 pixels wide and the body 48, so offsets of 32 and 24 put both
            // centres on the same point.
            if (blade && !bladeInFront) board.DrawSheet(x - 32, y - 32, *blade, bladeFrame);
            PoseAnimation.DrawFrame(board, x, y, large, animFrame);
            if (blade && bladeInFront) board.DrawSheet(x - 32, y - 32, *blade, bladeFrame);
        } else {
            PoseAnimation.DrawFrameTinted(board, x, y, large, animFrame, FlashRed, FlashGreen, FlashBlue,
                                          FlashStrength);
        }
        return;
    }

    TNimbraSheet* body = PoseSheets[size_t((Facing == 1 ? 32 : 0) + entry)].get();
    if (!body || body->Width == 0) return;
    const TRect frame{FrameIndex * 48, 0, FrameIndex * 48 + 48, 48};
    TakeBattleColors(*body, *this);

    // Afterimages of a moving sprite, oldest first, each where it differs in
    // both coordinates from the next newer position.
    if (MovementType > 0 && AfterimageFlag == 1) {
        const int xs[4] = {AfterimageX1, AfterimageX2, AfterimageX3, ScreenX};
        const int ys[4] = {AfterimageY1, AfterimageY2, AfterimageY3, ScreenY};
        for (int k = 0; k < 3; ++k) {
            if (xs[k] == xs[k + 1] || ys[k] == ys[k + 1]) continue;
            // Opacities of 64, 128 and 192, so the images fade with age.
            body->Opacity = 64 * (k + 1);
            board.DrawSheet(shakeX + xs[k] - 24, shakeY + ys[k] - 24, *body, frame);
        }
        // The same sheet draws the hero itself next and needs its full opacity back.
        body->Opacity = 255;
        // Each position moves one place older. The order matters: copying the newest first would
        // overwrite the others before they are passed on.
        AfterimageX1 = AfterimageX2, AfterimageY1 = AfterimageY2;
        AfterimageX2 = AfterimageX3, AfterimageY2 = AfterimageY3;
        AfterimageX3 = ScreenX, AfterimageY3 = ScreenY;
    }

    if (blade && !bladeInFront) board.DrawSheet(x - 32, y - 32, *blade, bladeFrame);
    board.DrawSheet(x - 24, y - 24, *body, frame);
    if (blade && bladeInFront) board.DrawSheet(x - 32, y - 32, *blade, bladeFrame);
}

void TQelgPlayerItem::DrawAnimation(TNimbraBoard& board, TQelAnimationGraphic& player, int animationId, int frame)
{
    if (!QelAnimation) throw Exception("Event script referenced a battle animation that does not exist.");
    const TQelAnimationItem& anim = *QelAnimation->AnimationById(animationId);
    // The sprite is 48 pixels high and ScreenY is its centre, so its top and bottom edges lie 24
    // pixels away.
    int y = ScreenY;
    if (anim.Anchor == TQelAnimationItem::anTop) y = ScreenY - 24;
    else if (anim.Anchor == TQelAnimationItem::anBottom) y = ScreenY + 24;
    player.DrawFrame(board, ScreenX, y, anim.LargeCells, frame);
}

// Puts the whole party in place at the start of a battle. Rows are settled first, because
// PrepareBattle copies them and PlaceHome uses them for the position.
void TQelgPlayer::SetupBattle()
{
    if (!QelgPartyInfo) return;
    const int n = QelgPartyInfo->MemberCount();
    bool frontStands = false;
    for (int i = 0; i < n; ++i) {
        TQelgPlayerItem& h = *QelgPartyInfo->MemberAt(i);
        if (h.Row == 0 && !h.IsIncapacitated()) frontStands = true;
    }
    // If nobody able to fight stands in front, everybody moves to the front row, so a party cannot
    // hide behind its fallen.
    if (!frontStands)
        for (int i = 0; i < n; ++i) QelgPartyInfo->MemberAt(i)->Row = 0;
    const int condition = BattleConditionNow();
    const bool firstStrike = BattleScene && BattleScene->FirstStrike;
    for (int i = 0; i < n; ++i) {
        TQelgPlayerItem& h = *QelgPartyInfo->MemberAt(i);
        // Cleared so that the graphics are loaded anew, even for a hero prepared in an earlier
        // battle.
        h.Prepared = false;
        h.PrepareBattle();
        h.PlaceHome(condition, i, n);
        // Keeps the centre at least 24 pixels, half a sprite, from the left edge.
        h.HomeX = std::max(h.HomeX, 24);
        h.ScreenX = h.HomeX;
        h.ScreenY = h.HomeY;
        h.Facing = TQelgPlayerItem::InitialFacing(condition, i);
        // A hero unable to act keeps the gauge it has.
        if (h.IsIncapacitated()) continue;
        // Conditions 1 and 3 favour the party with a full gauge, 2 and 4 start it empty. In
        // condition 0 a first strike or a suitable weapon fills it, and otherwise it is half full.
        if (condition == 1 || condition == 3) h.Gauge = UnitGaugeFull;
        else if (condition == 2 || condition == 4) h.Gauge = 0;
        else if (condition == 0 && (firstStrike || h.StartsWithFullGauge())) h.Gauge = UnitGaugeFull;
        else h.Gauge = UnitGaugeFull / 2;
    }
}

void TQelgPlayer::UpdateFacing()
{
    if (!QelgPartyInfo) return;
    const int condition = BattleConditionNow();
    for (int i = 0; i < QelgPartyInfo->MemberCount(); ++i) {
        TQelgPlayerItem& h = *QelgPartyInfo->MemberAt(i);
        // Reads the current screen positions, so it has to be called after heroes or monsters have
        // moved.
        h.Facing = h.FacingFor(condition, i);
    }
}

// Places the party again after its size has changed. A new hero stands last, so the last member
// alone is prepared; for one already prepared this skips the loading. Gauges are left as they are.
void TQelgPlayer::RelayoutBattle()
{
    if (!QelgPartyInfo || QelgPartyInfo->MemberCount() == 0) return;
    const int n = QelgPartyInfo->MemberCount();
    QelgPartyInfo->MemberAt(n - 1)->PrepareBattle();
    const int condition = BattleConditionNow();
    for (int i = 0; i < n; ++i) {
        TQelgPlayerItem& h = *QelgPartyInfo->MemberAt(i);
        h.PlaceHome(condition, i, n);
        h.ScreenX = h.HomeX;
        h.ScreenY = h.HomeY;
        h.Facing = h.FacingFor(condition, i);
    }
}

// There is one animation for the whole party, so a new one replaces any still running. The target
// is a party index, -1 for all, or -2 for none in particular.
void TQelgPlayer::PlayAnimation(int animationId, bool mirror, int target)
{
    AnimationPlayer.SetAnimationById(animationId, mirror ? 1 : 0, target == -2);
    AnimationId = animationId;
    AnimationTarget = target;
    AnimationCounter = 0;
    Playing = true;
}

void TQelgPlayer::UpdateBattle()
{
    const int n = QelgPartyInfo ? QelgPartyInfo->MemberCount() : 0;
    // The sprites advance even when no animation is playing.
    for (int i = 0; i < n; ++i)
        if (TQelgPlayerItem* h = QelgPartyInfo->MemberAt(i); h->Present) h->UpdateBattleSprite();
    if (!Playing) return;
    AnimationCounter += 1;
    // Unlike the troop's, an animation of id 0 takes no time on the heroes.
    if (AnimationId == 0 || !AnimationPlayer.Animation) {
        Playing = false;
        return;
    }
    // Counts run two to a frame, so 10 frames end at count 20. An animation with no particular
    // target ends at its last timing entry, since no picture is left to wait for.
    const int end = AnimationTarget == -2 ? 2 * AnimationPlayer.LastTimingFrame()
                                          : 2 * AnimationPlayer.Animation->FrameCount();
    if (AnimationCounter >= end) {
        Playing = false;
        return;
    }
    const int f = AnimationFrameAfter(AnimationCounter);
    const TQelFlash screen = AnimationPlayer.ScreenFlashAt(f);
    if (QelgScreen) QelgScreen->StartFlash(screen.Red, screen.Green, screen.Blue, screen.Strength, 0, 0);
    const TQelFlash target = AnimationPlayer.TargetFlashAt(f);
    const int shake = AnimationPlayer.ShakeAt(f);
    for (int i = 0; i < n; ++i) {
        // With target -2 no index matches, so just the screen flash, the screen shake and the
        // sounds have an effect.
        if (AnimationTarget != -1 && AnimationTarget != i) continue;
        TQelgPlayerItem& h = *QelgPartyInfo->MemberAt(i);
        h.StartFlash(target.Red, target.Green, target.Blue, target.Strength, 0);
        if (shake == 1) h.StartShake(3, 4, 30);
    }
    // Shake 1 moves the targets, shake 2 the whole screen.
    if (shake == 2 && QelgScreen) QelgScreen->StartShake(3, 4, 30, 0);
    // Each frame spans two counts; taking the odd one plays its sounds once.
    if (AnimationCounter % 2 == 1) AnimationPlayer.PlayTimingSounds(f);
}

void TQelgPlayer::StopAnimation()
{
    Playing = false;
    AnimationPlayer.Clear();
    AnimationPlayer.Animation = nullptr;
    AnimationId = 0;
}

void TQelgPlayer::ResetTurns()
{
    for (TQelgPlayerItem& h : *this) h.Turns = 0;
}

// ============================================================== lookups

TQelItemItem& ItemRecordById(int itemId)
{
    if (!QelItem) throw Exception("Event script referenced an item that does not exist.");
    return *QelItem->ItemById(itemId);
}

TQelSkillItem& SkillRecordById(int skillId)
{
    if (!QelSkill) throw Exception("Event script referenced a skill that does not exist.");
    return *QelSkill->SkillById(skillId);
}

TQelStatusItem& ConditionRecordById(int conditionId)
{
    if (!QelStatus) throw Exception("Event script referenced a condition that does not exist.");
    return *QelStatus->StatusById(conditionId);
}

std::vector<int32_t> ReadUInt16Block(const std::vector<uint8_t>& bytes, int32_t count)
{
    std::vector<int32_t> values;
    // Takes the smaller of the stated count and what the bytes can hold, so a wrong count cannot
    // read past the end. A negative count gives an empty list, and an odd last byte is ignored.
    const size_t n = std::min<size_t>(count > 0 ? size_t(count) : 0, bytes.size() / 2);
    values.reserve(n);
    // Low byte first: the bytes 0x34 and 0x12 give 0x1234, which is 4660.
    for (size_t i = 0; i < n; ++i) values.push_back(bytes[2 * i] | bytes[2 * i + 1] << 8);
    return values;
}

// Keeps the low 16 bits, so values must lie in 0 to 65535 to come back unchanged: 70000 would
// return as 4464.
void AppendUInt16(std::vector<uint8_t>& bytes, int32_t value)
{
    bytes.push_back(static_cast<uint8_t>(value & 0xFF));
    bytes.push_back(static_cast<uint8_t>((value >> 8) & 0xFF));
}

// ================================================================= heroes

TQelgPlayer::TQelgPlayer() { Reset(); }

void TQelgPlayer::Reset()
{
    const int n = QelPlayer ? QelPlayer->Count() : 0;
    // Existing heroes are reset in place and not replaced, so pointers to them stay valid.
    for (int id = 1; id <= n; ++id) GetOrCreate(id)->Reset();
    AnimationId = AnimationTarget = AnimationCounter = 0;
}

// Fills gaps for heroes added to the database since the save was made; those already there keep
// their state.
void TQelgPlayer::CreateMissing()
{
    const int n = QelPlayer ? QelPlayer->Count() : 0;
    for (int id = 1; id <= n; ++id) GetOrCreate(id);
}

void TQelgPlayer::LoadFromStream(TReadStream& s)
{
    try {
        TCatalog::LoadFromStream(s);
    } catch (...) {
        // Even after a failed read there is a hero for each database id; the error still goes to
        // the caller.
        CreateMissing();
        throw;
    }
    // Heroes the database does not have are dropped.
    const int n = QelPlayer ? QelPlayer->Count() : 0;
    // Done before the gaps are filled, so the list ends with ids from 1 to the database's count.
    std::erase_if(Items, [n](const std::unique_ptr<TCatalogItem>& item) { return item->Id < 1 || item->Id > n; });
    CreateMissing();
}

// By position in the list, while HeroById below goes by database id. Both raise the hero error
// instead of returning null.
TQelgPlayerItem* TQelgPlayer::HeroAt(int index) const { return RequireItem(ItemAt(index), kHeroMissing); }

TQelgPlayerItem* TQelgPlayer::HeroById(int id) const { return RequireItem(FindById(id), kHeroMissing); }
