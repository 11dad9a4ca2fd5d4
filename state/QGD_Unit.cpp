/*
 * Keeps the fighting state of one unit, hero or monster, and works out from it what the unit can
 * do, how hard it hits and what is drawn over it. Active conditions drive much of this: they
 * change the four parameters, forbid acting, seal skills and steer the action, and the damage
 * formulas read the resulting values. AddCondition and RemoveCondition also adjust HP, action and
 * pose, whereas SetCondition writes the bare counter. Damage and healing set the pop-up number
 * together with its timer, which DrawPopup reads.
 */
#include "state/QGD_Unit.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "database/QD_Database.h"
#include "database/QD_Item.h"
#include "database/QD_MonGroup.h"
#include "database/QD_Player.h"
#include "database/QD_System.h"
#include "graphics/GR_System.h"
#include "platform/IntMath.h"
#include "platform/Random.h"
#include "scenes/QS_Battle.h"
#include "state/QGD_Party.h"
#include "state/QGD_Screen.h"
#include "state/QGD_System.h"
#include "state/QGD_Teleport.h"

namespace {

constexpr int kSceneMenu = 1;
constexpr int kSceneBattle = 2;
constexpr int kDeath = 1;

// Without a system record the scene counts as 0, so the menu and battle branches below are
// skipped.
int SceneId() { return QelgSystem ? QelgSystem->SceneId : 0; }

// The battle scene's condition (0 normal, 1 first strike, 2 back attack,
// 3 surrounding, 4 surrounded); -1 without a battle scene.
int BattleCondition() { return BattleScene ? BattleScene->Condition : -1; }

// A 64-bit intermediate brought back into the 32-bit range.
int Narrow(int64_t v)
{
    return static_cast<int>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

TQelStatusItem& Status(int id)
{
    if (!QelStatus) throw Exception("Event script referenced a condition that does not exist.");
    return *QelStatus->StatusById(id);
}

TQelSkillItem& Skill(int id)
{
    if (!QelSkill) throw Exception("Event script referenced a skill that does not exist.");
    return *QelSkill->SkillById(id);
}

int ConditionTableCount() { return QelStatus ? QelStatus->Count() : 0; }
int AttributeTableCount() { return QelAttrib ? QelAttrib->Count() : 0; }

// Condition parameter marks: which condition flag a parameter reads.
enum { pmAttack, pmDefense, pmSpirit, pmAgility };

bool Flags(const TQelStatusItem& s, int which)
{
    switch (which) {
    case pmAttack: return s.AffectsAttack;
    case pmDefense: return s.AffectsDefense;
    case pmSpirit: return s.AffectsSpirit;
    default: return s.AffectsAgility;
    }
}

// The floor matters for a value of 1, where 1 / 2 would give 0.
int Halved(int s) { return std::max(1, s / 2); }

}  // namespace

void TQelgUnitActItem::Reset()
{
    Kind = akNone;
    BasicKind = 0;
    SkillId = TransformId = ItemId = Reserved = SwitchOnId = SwitchOffId = 0;
    TargetKind = tkNone;
    TargetIndex = 0;
}

TQelgUnitItem::TQelgUnitItem(int id)
    : TCatalogItem(id), Action(std::make_unique<TQelgUnitActItem>()), PopupSheet(std::make_unique<TNimbraSheet>())
{
    PopupSheet->SetSize(64, 16);
    PopupSheet->Transparent = true;
    TakeSystemPalette();
}

TQelgUnitItem::~TQelgUnitItem() = default;

// The shared part of a unit has no chunks of its own.
void TQelgUnitItem::DescribeField(int, TCatalogVarData&, bool) {}

void TQelgUnitItem::Reset()
{
    TCatalogItem::Reset();
    Present = true;
    Action->Reset();
    Hp = Sp = 0;
    AttackBuff = DefenseBuff = SpiritBuff = AgilityBuff = 0;
    AttributeShifts.clear();
    Conditions.clear();
    Charged = false;
    PendingRow = Row = PopupTimer = 0;
    ActingKind = 0;
    ActionStep = 0;
    ClassId = -1;
}

int TQelgUnitItem::GetClassId()
{
    // -1 means that no class has been set, so the class comes from the hero's database record.
    if (ClassId != -1) return ClassId;
    if (!QelPlayer) throw Exception("Event script referenced a hero that does not exist.");
    return QelPlayer->HeroById(Id)->InitialClass;
}

// ------------------------------------------------------------ parameters

std::vector<int> TQelgUnitItem::ActiveConditions() const
{
    // Byte position i belongs to condition i + 1: counters 0, 3, 0, 1 give the ids 2 and 4, in
    // ascending order. The result is a copy, so callers can remove conditions while they loop over
    // it.
    std::vector<int> ids;
    for (size_t i = 0; i < Conditions.size(); ++i)
        if (Conditions[i] != 0) ids.push_back(static_cast<int>(i) + 1);
    return ids;
}

template <class P>
bool TQelgUnitItem::AnyActive(P pred)
{
    for (int id : ActiveConditions())
        if (pred(Status(id))) return true;
    return false;
}

int TQelgUnitItem::EffectiveAllMarks(int base, int buff, int which)
{
    // The sum is made in 64 bits and bounded to 1..9999 before any halving or doubling, so a
    // doubled parameter can reach 19998.
    const int s = Narrow(ClampLowWins<int64_t>(int64_t(base) + buff, 1, 9999));
    bool halve = false, twice = false;
    for (int id : ActiveConditions()) {
        const TQelStatusItem& st = Status(id);
        if (!Flags(st, which)) continue;
        if (st.ParameterEffect == 0) halve = true;
        else if (st.ParameterEffect == 1) twice = true;
    }
    // Every active condition is looked at, and a halving and a doubling one cancel out. Base 100
    // with buff 50 gives 150, then 75 when halved, 300 when doubled and 150 with both.
    if (halve && !twice) return Halved(s);
    if (twice && !halve) return 2 * s;
    return s;
}

int TQelgUnitItem::EffectiveFirstMark(int base, int buff, int which)
{
    const int s = Narrow(ClampLowWins<int64_t>(int64_t(base) + buff, 1, 9999));
    for (int id : ActiveConditions()) {
        const TQelStatusItem& st = Status(id);
        if (!Flags(st, which)) continue;
        // The first marked condition in id order decides alone. With condition 3 halving and
        // condition 5 doubling, 150 becomes 75, where EffectiveAllMarks would leave 150. A marked
        // condition with any other effect also ends the search.
        if (st.ParameterEffect == 0) return Halved(s);
        if (st.ParameterEffect == 1) return 2 * s;
        return s;
    }
    return s;
}

int TQelgUnitItem::GetAttack() { return EffectiveAllMarks(GetBaseAttack(), AttackBuff, pmAttack); }
int TQelgUnitItem::GetDefense() { return EffectiveAllMarks(GetBaseDefense(), DefenseBuff, pmDefense); }
int TQelgUnitItem::GetSpirit() { return EffectiveFirstMark(GetBaseSpirit(), SpiritBuff, pmSpirit); }
int TQelgUnitItem::GetAgility() { return EffectiveFirstMark(GetBaseAgility(), AgilityBuff, pmAgility); }

int TQelgUnitItem::GetEffectiveAttributeRank(int attributeId)
{
    return GetAttributeRank(attributeId) + GetAttributeShift(attributeId);
}

// ------------------------------------------------------------ HP and SP

int TQelgUnitItem::HealHp(int n)
{
    // A unit at 0 HP is not healed; it has to lose the death condition first, which brings it back
    // to at least 1 HP.
    if (Hp == 0) return 0;
    const int next = Narrow(ClampLowWins<int64_t>(int64_t(Hp) + n, 1, GetMaxHp()));
    // DrawPopup shows nothing while the timer is above 127, so 131 holds the number back briefly.
    // The number is the full n, not the gain: 30 healed at 90 of 100 HP shows 30 and returns 10.
    PopupTimer = 131;
    DrawPopupNumber(n, 9);
    const int gain = next - Hp;
    Hp = next;
    return gain;
}

bool TQelgUnitItem::DropHp(int n, bool mayDie)
{
    // The result tells whether the blow reached 0 HP, even if the unit is then kept at 1. With 5
    // HP and n = 8, a non-lethal call leaves 1 HP and still returns true.
    Hp = Narrow(ClampLowWins<int64_t>(int64_t(Hp) - n, 0, GetMaxHp()));
    if (Hp != 0) return false;
    if (mayDie) AddCondition(kDeath);
    else Hp = 1;
    return true;
}

int TQelgUnitItem::DamageHp(int n, bool mayDie)
{
    if (Hp == 0) return 0;
    const int old = Hp;
    // A blow that reaches 0 HP shows its number at once, any other after the short delay. The
    // return value is the HP really lost, so 8 damage to a unit with 5 HP counts as 5, or as 4
    // when it may not die.
    PopupTimer = DropHp(n, mayDie) ? 127 : 131;
    DrawPopupNumber(n, 0);
    return old - Hp;
}

int TQelgUnitItem::ReduceHp(int n, bool mayDie)
{
    if (Hp == 0) return 0;
    const int old = Hp;
    DropHp(n, mayDie);
    const int loss = old - Hp;
    // Unlike DamageHp, this shows nothing when no HP was lost, as for a unit at 1 HP that may not
    // die. A non-lethal loss shows what was really taken, a lethal one the full n.
    if (loss > 0) {
        PopupTimer = 127;
        DrawPopupNumber(mayDie ? n : loss, 0);
    }
    return loss;
}

int TQelgUnitItem::DamageHpNonLethal(int n) { return ReduceHp(n, false); }

int TQelgUnitItem::GainSp(int n)
{
    const int old = Sp;
    // Bounded to 0..maximum, and the return value is the change that took place, not n; LoseSp
    // mirrors this.
    Sp = Narrow(ClampLowWins<int64_t>(int64_t(Sp) + n, 0, GetMaxSp()));
    return Sp - old;
}

int TQelgUnitItem::LoseSp(int n)
{
    const int old = Sp;
    Sp = Narrow(ClampLowWins<int64_t>(int64_t(Sp) - n, 0, GetMaxSp()));
    return old - Sp;
}

// ------------------------------------------------------------ buffs

int32_t& TQelgUnitItem::BuffOf(int kind)
{
    switch (kind) {
    case 2: return AttackBuff;
    case 3: return DefenseBuff;
    case 4: return SpiritBuff;
    default: return AgilityBuff;
    }
}

int TQelgUnitItem::BaseOf(int kind)
{
    switch (kind) {
    case 2: return GetBaseAttack();
    case 3: return GetBaseDefense();
    case 4: return GetBaseSpirit();
    default: return GetBaseAgility();
    }
}

int TQelgUnitItem::ChangeBuff(int kind, int delta)
{
    // Kinds 2 to 5 are attack, defense, spirit and agility. BuffOf and BaseOf treat any other kind
    // as agility, so it has to be turned away here.
    if (kind < 2 || kind > 5) return 0;
    const int b = BaseOf(kind);
    int32_t& buff = BuffOf(kind);
    const int old = buff;
    // The buff stays between minus half the base and the whole base, which keeps base plus buff
    // between half and double. With base 100 and buff 80, a delta of 50 stops at 100 and returns
    // 20.
    buff = Narrow(ClampLowWins<int64_t>(int64_t(buff) + delta, -(b / 2), b));
    return Narrow(int64_t(buff) - old);
}

// Lowering is a raise by -n, with the result turned back to a positive amount. Both negations are
// done in 64 bits because the lowest 32-bit value has no positive counterpart.
int TQelgUnitItem::LowerBuff(int kind, int n) { return Narrow(-int64_t(ChangeBuff(kind, Narrow(-int64_t(n))))); }

// ------------------------------------------------------------ attribute shifts

int TQelgUnitItem::GetAttributeShift(int attributeId) const
{
    if (attributeId < 1 || attributeId > static_cast<int>(AttributeShifts.size())) return 0;
    // Shifts are stored one higher, so -1, 0 and 1 fit an unsigned entry as 0, 1 and 2. An id
    // outside the array has no shift.
    return int(AttributeShifts[size_t(attributeId - 1)]) - 1;
}

void TQelgUnitItem::SetAttributeShift(int attributeId, int shift)
{
    const int count = AttributeTableCount();
    if (attributeId < 1 || attributeId > count) return;
    // The array grows to the table's size on the first write; the fill value 1 means a shift of 0.
    if (static_cast<int>(AttributeShifts.size()) < count) AttributeShifts.resize(size_t(count), 1);
    AttributeShifts[size_t(attributeId - 1)] = static_cast<uint16_t>(shift + 1);
}

bool TQelgUnitItem::WeakenAttributeDefense(int attributeId)
{
    const int shift = GetAttributeShift(attributeId);
    // A step down needs a rank above 0 and a shift not yet at -1, so the effective rank cannot be
    // pushed below 0 here.
    if (GetAttributeRank(attributeId) > 0 && shift > -1) {
        SetAttributeShift(attributeId, shift - 1);
        // Read back because SetAttributeShift ignores ids outside the attribute table; such a call
        // then reports no change.
        return GetAttributeShift(attributeId) != shift;
    }
    return false;
}

bool TQelgUnitItem::StrengthenAttributeDefense(int attributeId)
{
    const int shift = GetAttributeShift(attributeId);
    // The mirror case: a rank below 4 and a shift below 1, so the effective rank stops at 4.
    if (GetAttributeRank(attributeId) < 4 && shift < 1) {
        SetAttributeShift(attributeId, shift + 1);
        return GetAttributeShift(attributeId) != shift;
    }
    return false;
}

// ------------------------------------------------------------ conditions

int TQelgUnitItem::GetCondition(int conditionId) const
{
    if (conditionId < 1 || conditionId > static_cast<int>(Conditions.size())) return 0;
    return Conditions[size_t(conditionId - 1)];
}

void TQelgUnitItem::SetCondition(int conditionId, int counter)
{
    const int count = ConditionTableCount();
    if (conditionId < 1 || conditionId > count) return;
    // Sized on the first write, so an empty array means that no condition was ever set or that
    // Reset cleared it.
    if (static_cast<int>(Conditions.size()) < count) Conditions.resize(size_t(count), 0);
    Conditions[size_t(conditionId - 1)] = static_cast<uint16_t>(counter);
}

void TQelgUnitItem::AddCondition(int conditionId)
{
    Status(conditionId);  // an unknown condition raises before anything changes
    // Adding a condition that is already active starts its counter again at 1.
    SetCondition(conditionId, 1);
    if (conditionId == kDeath) Hp = 0;

    int top = 0;
    for (int id : ActiveConditions()) top = std::max(top, int(Status(id).Priority));
    // A condition whose priority lies 10 or more below the highest active one is dropped: with a
    // top of 50, 40 goes and 41 stays. The newly added condition can itself be the one that goes.
    for (int id : ActiveConditions())
        if (Status(id).Priority <= int64_t(top) - 10) RemoveCondition(id);

    if (SceneId() != kSceneBattle) return;
    Pose = 9;
    // A condition that forces random attacks throws away the charge, and a monster picks an
    // automatic action at once. A unit already on an automatic action is left alone.
    if ((HasRandomEnemyAttack() || HasRandomAllyAttack()) && Action->Kind != TQelgUnitActItem::akAuto) {
        Charged = false;
        if (IsMonster()) ChooseAutoAction();
    }
    // Checked after the automatic choice above, so a unit that cannot act loses that action as
    // well.
    if (!CanAct()) {
        Charged = false;
        Action->Kind = TQelgUnitActItem::akNone;
    }
    // The new condition may have sealed the skill that was already chosen.
    if (Action->Kind == TQelgUnitActItem::akSkill && !CanUseSkill(Action->SkillId)) {
        Charged = false;
        Action->Kind = TQelgUnitActItem::akNone;
    }
    // Tests the HP rather than the condition id, and comes last so that the fallen pose replaces
    // pose 9 set above.
    if (Hp == 0) {
        Pose = 7;
        AttackBuff = DefenseBuff = SpiritBuff = AgilityBuff = 0;
        AttributeShifts.clear();
        Charged = false;
        Gauge = 0;
    }
}

bool TQelgUnitItem::RemoveCondition(int conditionId)
{
    const TQelStatusItem& st = Status(conditionId);
    // Armor that imposes a condition on a hero keeps it in place: in battle for every condition,
    // elsewhere for those with persistence 1. The caller learns of this from the false result.
    if (IsHero() && ArmorImposesCondition(conditionId) && (st.Persistence == 1 || SceneId() == kSceneBattle))
        return false;
    // The state before removal is needed to tell whether the last condition of that restriction
    // has gone. If another one with the same restriction remains, the forced action stays.
    const bool enemyBefore = HasRandomEnemyAttack();
    const bool allyBefore = HasRandomAllyAttack();
    SetCondition(conditionId, 0);
    // Losing death revives the unit with at least 1 HP, as 0 HP without the condition would leave
    // it fallen.
    if (conditionId == kDeath) Hp = std::max(Hp, 1);
    if (SceneId() == kSceneBattle &&
        ((enemyBefore && !HasRandomEnemyAttack()) || (allyBefore && !HasRandomAllyAttack()))) {
        Action->Kind = TQelgUnitActItem::akNone;
        if (IsHero()) RefreshPose();
    }
    return true;
}

int TQelgUnitItem::WorstCondition()
{
    int worst = 0, best = INT_MIN;
    for (int id : ActiveConditions()) {
        const int p = Status(id).Priority;
        if (p >= best) {  // ascending ids: an equal priority goes to the later id
            best = p;
            worst = id;
        }
    }
    // 0 means no active condition, and the name and color getters then fall back to the normal
    // ones.
    return worst;
}

std::string TQelgUnitItem::GetConditionName()
{
    const int id = WorstCondition();
    if (id != 0) return Status(id).Name;
    return QelVocabulary ? QelVocabulary->NormalCondition : std::string();
}

int TQelgUnitItem::GetConditionColor()
{
    const int id = WorstCondition();
    return id != 0 ? Status(id).Color : 0;
}

void TQelgUnitItem::CollectShownConditions()
{
    std::vector<int> left = ActiveConditions();
    for (int k = 0; k < 5; ++k) {
        int pick = 0, best = INT_MIN;
        size_t at = 0;
        for (size_t i = 0; i < left.size(); ++i) {
            const int p = Status(left[i]).Priority;
            if (p >= best) {
                best = p;
                pick = left[i];
                at = i;
            }
        }
        // Each pass takes the highest remaining priority, the later id on a tie, and unused places
        // become 0. Conditions 1, 2 and 3 with priorities 50, 80 and 80 give 3, 2, 1, 0, 0.
        ShownConditions[k] = pick;
        if (pick != 0) left.erase(left.begin() + ptrdiff_t(at));
    }
}

void TQelgUnitItem::RecoverAll()
{
    // Written directly instead of through RemoveCondition, so conditions imposed by armor are
    // cleared too.
    std::fill(Conditions.begin(), Conditions.end(), uint16_t(0));
    Hp = GetMaxHp();
    Sp = GetMaxSp();
    AfterRecoverAll();
}

void TQelgUnitItem::ResetForBattle()
{
    Action->Reset();
    AttackBuff = DefenseBuff = SpiritBuff = AgilityBuff = 0;
    for (int id : ActiveConditions()) {
        const TQelStatusItem& st = Status(id);
        // Conditions that persist and have no recovery chance are kept. The others go through
        // RemoveCondition, so armor can still hold some of them on a hero.
        if (st.Persistence == 0 || st.RecoveryChance > 0) RemoveCondition(id);
    }
    AttributeShifts.clear();
    Charged = false;
    ActionStep = 0;
}

int TQelgUnitItem::ConditionHitRate()
{
    // The lowest rate among the active conditions counts, capped at 100; rates do not multiply.
    int rate = 100;
    for (int id : ActiveConditions()) rate = std::min(rate, int(Status(id).HitRate));
    return rate;
}

bool TQelgUnitItem::EvadesAttacks() { return AnyActive([](const TQelStatusItem& s) { return s.Evasion; }); }
bool TQelgUnitItem::ReflectsSkills() { return AnyActive([](const TQelStatusItem& s) { return s.Reflection; }); }
bool TQelgUnitItem::IsEquipmentLocked() { return AnyActive([](const TQelStatusItem& s) { return s.EquipmentLock; }); }
bool TQelgUnitItem::CanAct() { return !AnyActive([](const TQelStatusItem& s) { return s.Restriction == 1; }); }
bool TQelgUnitItem::HasRandomEnemyAttack()
{
    return AnyActive([](const TQelStatusItem& s) { return s.Restriction == 2; });
}
bool TQelgUnitItem::HasRandomAllyAttack()
{
    return AnyActive([](const TQelStatusItem& s) { return s.Restriction == 3; });
}
bool TQelgUnitItem::ActsNormally() { return CanAct() && !HasRandomEnemyAttack() && !HasRandomAllyAttack(); }
bool TQelgUnitItem::IsIncapacitated()
{
    // Narrower than a failed CanAct: a condition that stops the unit but has a recovery chance
    // does not count.
    return AnyActive([](const TQelStatusItem& s) { return s.Restriction == 1 && s.RecoveryChance == 0; });
}

// ------------------------------------------------------------ formulas

int TQelgUnitItem::ApplyAttributeRates(int value, TQelgUnitItem& target, const std::function<bool(int)>& carries)
{
    if (!QelAttrib) return value;
    bool anyP = false, anyM = false;
    int p = -9999, m = -9999;
    for (TQelAttribItem& a : *QelAttrib) {
        if (!carries(a.Id)) continue;
        // Within each of the two attribute kinds only the highest rate is kept, so several carried
        // attributes of one kind do not add up. The rank includes the target's temporary shift.
        const int rate = a.Rate(target.GetEffectiveAttributeRank(a.Id));
        if (a.AttribKind == 0) {
            anyP = true;
            p = std::max(p, rate);
        } else {
            anyM = true;
            m = std::max(m, rate);
        }
    }
    const int64_t v = value;
    if (anyP && anyM) {
        // Two non-negative rates multiply: 100 at 150 and 50 percent becomes 150, then 75. If
        // either is negative, the lower one is used alone, because two negative rates would
        // otherwise multiply to a positive result.
        if (p >= 0 && m >= 0) return Narrow(Narrow(v * p / 100) * int64_t(m) / 100);
        return Narrow(v * std::min(p, m) / 100);
    }
    if (anyP) return Narrow(v * p / 100);
    if (anyM) return Narrow(v * m / 100);
    return value;
}

int TQelgUnitItem::AttackDamage(TQelgUnitItem& target)
{
    return NormalAttackDamage(GetAttack(), target, [this](int id) { return HasWeaponAttribute(id); });
}

int TQelgUnitItem::NormalAttackDamage(int attack, TQelgUnitItem& target, const std::function<bool(int)>& carries)
{
    // Attack 120 against defense 80 gives 60 - 20 = 40; a strong defense cannot take it below 0.
    int d = std::max(0, attack / 2 - target.GetDefense() / 4);
    const int condition = BattleCondition();
    // A hero attacker deals 125 percent from row 0, so 40 becomes 50. A back attack swaps the
    // rows, surrounding the enemy gives the bonus in both, and being surrounded or having no
    // battle scene gives none.
    if (IsHero() &&
        (((condition == 0 || condition == 1) && Row == 0) || (condition == 2 && Row == 1) || condition == 3))
        d = Narrow(int64_t(d) * 125 / 100);
    // For a normal attack, attributes count only when the attacker is a hero.
    d = ApplyAttributeRates(d, target, [this, &carries](int id) { return IsHero() && carries(id); });
    // The defensive side of the same rule: a hero target in row 1 takes 75 percent, so 40 becomes
    // 30, again with rows swapped in a back attack.
    if (target.IsHero() &&
        (((condition == 0 || condition == 1) && target.Row == 1) || (condition == 2 && target.Row == 0) ||
         condition == 3))
        d = Narrow(int64_t(d) * 75 / 100);
    return d;
}

int TQelgUnitItem::SkillAmount(int skillId, TQelgUnitItem& target)
{
    const TQelSkillItem& skill = Skill(skillId);
    // Each term is divided and cut on its own. Base effect 20, attack 100 at influence 5 and
    // spirit 80 at influence 4 give 20 + 25 + 8 = 53.
    int64_t a = int64_t(skill.BaseEffect) + int64_t(GetAttack()) * skill.AttackInfluence / 20 +
                int64_t(GetSpirit()) * skill.SpiritInfluence / 40;
    if ((skill.Scope == TQelSkillItem::scOneEnemy || skill.Scope == TQelSkillItem::scAllEnemies) &&
        !skill.IgnoresDefense) {
        // Defenses weigh half as much as the user's own parameters: defense 80 and spirit 80 take
        // 10 and 4 from those 53, leaving 39. Skills aimed at the own side skip this.
        a -= int64_t(target.GetDefense()) * skill.AttackInfluence / 40;
        a -= int64_t(target.GetSpirit()) * skill.SpiritInfluence / 80;
    }
    int amount = Narrow(std::max<int64_t>(a, 0));
    amount = ApplyAttributeRates(amount, target, [&skill](int id) { return skill.AttributeFlag(id); });
    // Attribute rates can turn the amount to 0 or below, and such an amount gets no spread.
    if (amount > 0 && skill.Variance > 0) {
        // h is the width of the spread, and taking off h / 2 centers it: variance 4 on an amount
        // of 100 gives a width of 40 and an offset of 20. The test for the largest value keeps h +
        // 1 from overflowing.
        const int h = Narrow(std::max<int64_t>(1, int64_t(skill.Variance) * amount / 10));
        amount = Narrow(int64_t(amount) + Random(h == INT32_MAX ? h : h + 1) - h / 2);
    }
    return amount;
}

int TQelgUnitItem::SkillSpCost(const TQelSkillItem& skill)
{
    if (skill.SpCostByPercent == 0) {
        const int c = skill.SpCost;
        // A halved fixed cost is rounded up, so 5 costs 3 and 1 still costs 1. The percentage cost
        // below is rounded down: 15 percent of 90 SP is 13, halved to 6.
        return HalvesSpCost() ? Narrow((int64_t(c) + 1) / 2) : c;
    }
    const int c = Narrow(int64_t(GetMaxSp()) * skill.SpCostPercent / 100);
    return HalvesSpCost() ? c / 2 : c;
}

bool TQelgUnitItem::CanUseSkill(int skillId)
{
    if (skillId == 0) return false;
    const TQelSkillItem& skill = Skill(skillId);
    if (SkillSpCost(skill) > Sp) return false;

    // The lowest limit among the active seals decides, and a skill is refused at or above it: a
    // limit of 3 blocks influence 3 but not 2. The starting value of 11 applies without a seal.
    int ps = 11, ms = 11;
    for (int id : ActiveConditions()) {
        const TQelStatusItem& st = Status(id);
        if (st.AttackSeal) ps = std::min(ps, int(st.AttackSealLimit));
        if (st.SpiritSeal) ms = std::min(ms, int(st.SpiritSealLimit));
    }
    if (skill.AttackInfluence >= ps || skill.SpiritInfluence >= ms) return false;

    // A hero's weapons must carry every kind 0 attribute the skill has, unless the skill changes
    // resistance.
    if (IsHero() && !skill.ChangesResistance && QelAttrib) {
        for (TQelAttribItem& a : *QelAttrib)
            if (a.AttribKind == 0 && skill.AttributeFlag(a.Id) && !HasWeaponAttribute(a.Id)) return false;
    }

    const int scene = SceneId();
    const bool normal = skill.IsNormalKind();
    if (scene == kSceneMenu) {
        const bool walking = !(QelgParty && QelgParty->InVehicle);
        switch (skill.SkillKind) {
        case TQelSkillItem::skTeleport:
            // The escape point is always one entry of the list, so a real destination needs a
            // count above 1.
            return QelgSystem && QelgSystem->TeleportAllowed && QelgTeleport && QelgTeleport->Count() > 1 &&
                   walking;
        case TQelSkillItem::skEscape:
            // The escape point always exists, so its map id tells whether it has been set.
            return QelgSystem && QelgSystem->EscapeAllowed && QelgTeleport &&
                   QelgTeleport->GetEscapePoint().MapId > 0 && walking;
        case TQelSkillItem::skSwitch: return skill.SwitchOnMap;
        default: break;
        }
        // From the menu a normal skill must be aimed at the own side and touch HP, SP or a
        // condition that persists after battle; other effects would have no use there.
        if (!normal || skill.Scope < TQelSkillItem::scSelf || skill.Scope > TQelSkillItem::scParty) return false;
        if (skill.AffectsHp || skill.AffectsSp) return true;
        if (QelStatus)
            for (TQelStatusItem& st : *QelStatus)
                if (skill.ConditionFlag(st.Id) && st.Persistence == 1) return true;
        return false;
    }
    if (scene == kSceneBattle) {
        if (normal) return true;
        return skill.SkillKind == TQelSkillItem::skSwitch && skill.SwitchInBattle;
    }
    // In any scene besides menu and battle no skill can be used.
    return false;
}

bool TQelgUnitItem::SkillAffects(int skillId)
{
    const TQelSkillItem& skill = Skill(skillId);
    if (skill.SkillKind == TQelSkillItem::skSwitch) return true;
    if (!skill.IsNormalKind()) return false;
    // Asked of the target, not of the user. An enemy skill needs a living target, and its separate
    // effects are not looked at.
    if (skill.Scope == TQelSkillItem::scOneEnemy || skill.Scope == TQelSkillItem::scAllEnemies) return IsAlive();
    // A fallen unit is affected only by a skill that handles the death condition, whatever else
    // the skill restores.
    if (Hp <= 0) return skill.ConditionFlag(kDeath);
    if (skill.AffectsHp || skill.AffectsSp || skill.AffectsAttack || skill.AffectsDefense || skill.AffectsSpirit ||
        skill.AffectsAgility)
        return true;
    // A condition flag counts only if the unit has that condition now. HP and SP skills counted
    // above even at full values.
    for (int id : ActiveConditions())
        if (skill.ConditionFlag(id)) return true;
    if (skill.ChangesResistance && QelAttrib)
        for (TQelAttribItem& a : *QelAttrib)
            if (skill.AttributeFlag(a.Id)) return true;
    return false;
}

// The :: selects the free function; without it the name would find this two-parameter method and
// not compile.
bool TQelgUnitItem::TurnMatches(int a, int b) const { return ::TurnMatches(Turns, a, b); }

// ------------------------------------------------------------ display

int TQelgUnitItem::HpTextColor()
{
    if (Hp == 0) return 5;
    // The quarter is a whole-number division: with a maximum of 100, 25 HP is marked low and 26 is
    // not.
    return Hp <= GetMaxHp() / 4 ? 4 : 0;
}

int TQelgUnitItem::SpTextColor()
{
    const int maxSp = GetMaxSp();
    // A unit with no SP at all would otherwise be marked low, since 0 <= 0.
    return maxSp > 0 && Sp <= maxSp / 4 ? 4 : 0;
}

void TQelgUnitItem::TakeSystemPalette()
{
    if (!QelgSystem) return;
    // The system sheet's own colour table follows the board it was last
    // drawn on (dimmed during a fade), so the pop-up builds its table from
    // the palette alone.
    const auto& palette = QelgSystem->SystemGraphic.SystemSheet.Palette;
    // Called before every pop-up, so the color table is rebuilt only when the palette has changed.
    if (PopupSheet->Palette == palette) return;
    PopupSheet->Palette = palette;
    PopupSheet->UpdateColorTable();
}

void TQelgUnitItem::ClearPopupSheet()
{
    // The text is written in the system graphic's colour indices, so the
    // sheet takes its palette again when another system graphic was loaded.
    TakeSystemPalette();
    PopupSheet->FillRect(PopupSheet->GetBoundsRect(), 0);
}

void TQelgUnitItem::DrawPopupNumber(int n, int color)
{
    ClearPopupSheet();
    if (QelgSystem) QelgSystem->SystemGraphic.DrawText(*PopupSheet, 0, 0, std::to_string(n), color);
}

void TQelgUnitItem::ShowPopupText(const std::string& text)
{
    ClearPopupSheet();
    // Text starts far above 127, so it stays hidden much longer than a damage number before
    // DrawPopup shows it.
    PopupTimer = 223;
    if (QelgSystem) QelgSystem->SystemGraphic.DrawText(*PopupSheet, 0, 0, text, 0);
}

void TQelgUnitItem::DrawPopup(TNimbraBoard& board, int x, int y)
{
    if (PopupTimer < 1 || PopupTimer > 127) return;
    // The rise is the sine of the timer scaled by 8 and cut to whole pixels; subtracting it moves
    // the pop-up upward.
    const int rise = static_cast<int>(std::trunc(SinByte(static_cast<uint8_t>(PopupTimer)) * 8));
    // The sheet is 64 wide but 48 are shown, so anything drawn further right is cut off.
    board.DrawSheet(x + ScreenX - 18, y + ScreenY - rise, *PopupSheet, Rect(0, 0, 48, 16));
}

void TQelgUnitItem::StartFlash(int red, int green, int blue, double strength, int frames)
{
    FlashRed = red;
    FlashGreen = green;
    FlashBlue = blue;
    FlashStrength = strength;
    FlashFrames = frames;
}

void TQelgUnitItem::StartShake(int strength, int speed, int frames)
{
    ShakeStrength = strength;
    ShakeSpeed = speed;
    ShakeFrames = frames;
}

void TQelgUnitItem::UpdateEffects()
{
    // Counting down first makes the fade even and brings it to exactly 0. Strength 10 over 4
    // frames goes to 7.5, 5, 2.5 and, with 0 frames left, 0.
    if (FlashFrames > 0) FlashFrames -= 1;
    // A flash started with a negative frame count ends at once instead of
    // dividing by zero.
    if (FlashFrames >= 0) FlashStrength -= FlashStrength / (FlashFrames + 1);
    else FlashStrength = 0;

    if (ShakeFrames > 0) {
        // The offset is worked out from the frame count before it drops, and the call after the
        // last frame puts the unit back to 0.
        ShakeOffset = Narrow(NextShakeOffset(ShakeOffset, ShakeFrames, ShakeStrength, ShakeSpeed));
        ShakeFrames -= 1;
    } else {
        ShakeOffset = 0;
    }
}

int TQelgUnitItem::AnimationMirror(bool flag)
{
    if (!QelSystem || !QelSystem->MirrorAnimations) return 0;
    // The flag chooses between following the unit's facing and its opposite: facing 1 gives 1 with
    // the flag and 0 without.
    return flag ? Facing : 1 - Facing;
}
