// The battle interpreter: the troop's event pages with their conditions, the
// battle pass, and the commands meant for battles (monster HP, SP and
// conditions, revealing a monster, the backdrop, battle animations and the
// battle conditional branch). Declared with the other interpreters in
// QGD_Scripter.h.
#include <algorithm>

#include "database/QD_Animation.h"
#include "database/QD_Database.h"
#include "database/QD_MonGroup.h"
#include "interpreter/QGD_Scripter.h"
#include "platform/SysUtils.h"
#include "scenes/GameWindows.h"
#include "scenes/QS_Battle.h"
#include "state/QGD_Monster.h"
#include "state/QGD_PartyInfo.h"
#include "state/QGD_Player.h"
#include "state/QGD_System.h"

using S = TQelgBaseScripter;

namespace {

constexpr const char* kNoMonster = "Event script referenced a monster that does not exist.";
constexpr const char* kNoHero = "Event script referenced a hero that does not exist.";

// Hands back a reference, so the missing troop has to be an exception here; the commands and
// conditions below rely on that and make no null check of their own.
TQelgMonsterItem& TroopMember(int index)
{
    if (!QelgMonster) throw Exception(kNoMonster);
    return *QelgMonster->MonsterAt(index);
}

TQelgPlayerItem& HeroOf(int id)
{
    if (!QelgPlayer) throw Exception(kNoHero);
    return *QelgPlayer->HeroById(id);
}

// Whole percent with the fraction dropped: 1 of 300 HP gives 0, so a range starting at 1 no longer
// matches although the unit still has HP. The product is taken in 64 bits so that Hp * 100 cannot
// overflow, and a maximum of 0 gives 0 instead of a division by zero.
int HpPercent(TQelgUnitItem& u)
{
    const int maxHp = u.GetMaxHp();
    return maxHp > 0 ? int(int64_t(u.Hp) * 100 / maxHp) : 0;
}

// Both ends count as inside.
bool Within(int v, int low, int high) { return v >= low && v <= high; }

// Whether one condition bit of a troop page holds for the acting unit.
bool TriggerHolds(const TQelBattleEventTrigger& t, int bit, TQelgUnitItem* unit)
{
    using T = TQelBattleEventTrigger;
    // A missing system or party object makes a condition false, whereas a condition that gets as
    // far as TroopMember or HeroOf throws when their object is missing.
    switch (bit) {
    case T::tfSwitchA: return QelgSystem && QelgSystem->GetSwitch(t.SwitchAId);
    case T::tfSwitchB: return QelgSystem && QelgSystem->GetSwitch(t.SwitchBId);
    case T::tfVariable: return QelgSystem && QelgSystem->GetVariable(t.VariableId) >= t.VariableValue;
    case T::tfTurn: return QelgPartyInfo && QelgPartyInfo->IsTurn(t.TurnA, t.TurnB);
    case T::tfFatigue: return QelgPartyInfo && Within(QelgPartyInfo->GetFatigue(), t.FatigueMin, t.FatigueMax);
    case T::tfMonsterHp:
        // HP conditions need some unit to be acting but do not compare it with the monster, so
        // another unit's action can satisfy them as well.
        if (!unit) return false;
        return Within(HpPercent(TroopMember(t.MonsterIndex)), t.MonsterHpMin, t.MonsterHpMax);
    case T::tfHeroHp: {
        if (!unit) return false;
        TQelgPlayerItem& hero = HeroOf(t.HeroId);
        // A hero outside the party never satisfies the condition, whatever the HP.
        return QelgPartyInfo && QelgPartyInfo->HasMember(t.HeroId) &&
               Within(HpPercent(hero), t.HeroHpMin, t.HeroHpMax);
    }
    case T::tfMonsterTurn: {
        TQelgMonsterItem& m = TroopMember(t.MonsterTurnIndex);
        // Without an acting unit the turn count alone decides. With one, it must be this very
        // monster, which is compared by address.
        if (unit && unit != &m) return false;
        return m.TurnMatches(t.MonsterTurnA, t.MonsterTurnB);
    }
    case T::tfHeroTurn: {
        TQelgPlayerItem& hero = HeroOf(t.HeroTurnId);
        if (unit && unit != &hero) return false;
        return hero.TurnMatches(t.HeroTurnA, t.HeroTurnB);
    }
    case T::tfCommand: {
        if (!unit) return false;
        TQelgPlayerItem& hero = HeroOf(t.CommandHeroId);
        return unit == &hero && hero.SelectedCommand == t.CommandId;
    }
    default: return false;
    }
}

}  // namespace

// ============================================================ troop pages

void TQelgBattleScripter::ClearPageFlags() { PageRun.fill(false); }

// Walks the pages from 1 upwards and pushes the script of the first one that has not run and whose
// set conditions all hold. At most one page starts per call, so a caller that wants the next one
// has to call again; PageRun keeps a started page from starting twice until ClearPageFlags.
bool TQelgBattleScripter::StartTroopPage(int troopId, int moment, TQelgUnitItem* unit)
{
    using T = TQelBattleEventTrigger;
    if (!QelMonGroup) throw Exception("Event script referenced a monster group that does not exist.");
    const TQelMonGroupItem& troop = *QelMonGroup->MonGroupById(troopId);
    static constexpr int kTurnBits = T::tfTurn | T::tfMonsterTurn | T::tfHeroTurn | T::tfCommand;
    static constexpr int kStateBits =
        T::tfSwitchA | T::tfSwitchB | T::tfVariable | T::tfFatigue | T::tfMonsterHp | T::tfHeroHp;
    static constexpr int kTurnOrder[] = {T::tfTurn,    T::tfMonsterTurn, T::tfHeroTurn, T::tfCommand,
                                         T::tfSwitchA, T::tfSwitchB,     T::tfVariable, T::tfFatigue,
                                         T::tfMonsterHp, T::tfHeroHp};
    static constexpr int kStateOrder[] = {T::tfSwitchA,  T::tfSwitchB, T::tfVariable,    T::tfFatigue,
                                          T::tfMonsterHp, T::tfHeroHp, T::tfTurn,        T::tfMonsterTurn,
                                          T::tfHeroTurn, T::tfCommand};
    // PageRun has a fixed size, and pages past its end are not considered.
    const int pages = std::min<int>(troop.BattlePages.Count(), int(PageRun.size()));
    for (int id = 1; id <= pages; ++id) {
        const TQelBattleEventPageItem* page = troop.BattlePages.PageById(id);
        if (!page || PageRun[size_t(id - 1)]) continue;
        const TQelBattleEventTrigger& t = page->Trigger;
        const int flags = t.Flags();
        // A page with no condition set never starts; without this line it would pass the test
        // below with nothing to check.
        if (flags == 0) continue;
        // Moment 1 wants at least one turn condition and moment 2 at least one state condition;
        // other moments filter nothing. A page with only tfSwitchA is passed over at moment 1,
        // while one with tfSwitchA and tfTurn is tested at both.
        if (moment == 1 && (flags & kTurnBits) == 0) continue;
        if (moment == 2 && (flags & kStateBits) == 0) continue;
        // Both tables hold the same ten bits, so the order does not change which pages qualify. It
        // decides which condition is looked at first, and a false one stops the loop before a
        // later lookup can throw.
        const int* order = moment == 2 ? kStateOrder : kTurnOrder;
        bool holds = true;
        // The 10 is the length of both tables. A new condition bit needs a place in each of them
        // and in one of the two masks, or it is ignored here.
        for (int k = 0; k < 10 && holds; ++k)
            if ((flags & order[k]) != 0) holds = TriggerHolds(t, order[k], unit);
        if (!holds) continue;
        PushScript(page->Script, 0, false);
        PageRun[size_t(id - 1)] = true;
        return true;
    }
    return false;
}

// ============================================================ battle pass

void TQelgBattleScripter::Update()
{
    GuardedPass([this] { BattlePass(); });
}

// Each round checks the wait counter, then pooled messages, then an open message, and only then
// runs a command, so text is shown before the script moves on. Every return ends the pass until
// the next Update, and the budget stops a looping script from holding this call forever.
void TQelgBattleScripter::BattlePass()
{
    TQelMessageWindow* w = MessageWindowInstance;
    for (int budget = CommandBudget; budget > 0; --budget) {
        if (!IsRunning()) return;
        // One is taken off per pass: a WaitCount of 10 blocks ten passes and the eleventh goes on.
        if (WaitCount > 0) {
            --WaitCount;
            return;
        }
        // Pooled battle messages go to the window one line at a time.
        if (MessagePoolInstance && MessagePoolInstance->Count() > 0 && w) {
            // A visible window keeps the pool waiting, except at CloseStep 1, when it is opened
            // again for the next line.
            if (w->IsVisible() && w->CloseStep != 1) return;
            if (QelgSystem) QelgSystem->MessageFromEvent = false;
            w->OpenForBattle();
            // Empty lines are taken from the pool and dropped. The loop stops as soon as the
            // window holds a line, which leaves the rest of the pool for later openings.
            while (MessagePoolInstance->Count() > 0 && w->LineCount() == 0) {
                const std::string line = MessagePoolInstance->TakeFirst();
                if (!line.empty()) w->AddLine(line);
            }
            // MessageWait holds back the commands until the window is no longer visible. If the
            // pool held nothing but empty lines there is nothing to wait for, and the window
            // closes again.
            if (w->LineCount() > 0) MessageWait = true;
            else w->StartClosing();
            return;
        }
        if (MessageWait) {
            if (w && w->IsVisible()) return;
            MessageWait = false;
        }
        if (KeyTimed) ++ElapsedFrames;
        // ExecuteCommand is reached only while a monster is alive; when it returns false, the
        // scene is told to stop running events.
        if (QelgMonster && QelgMonster->AliveCount() > 0 && !ExecuteCommand()) {
            if (BattleScene) BattleScene->RunEvents = false;
            return;
        }
    }
}

// ============================================================ battle commands

void S::ChangeMonsterHp(TQelgScriptData&, const TQelEventScriptLine& l)
{
    TQelgMonsterItem& m = TroopMember(l.Param(0));
    int32_t amount = 0;
    switch (l.Param(2)) {
    case 0: amount = l.Param(3); break;
    case 1: amount = Var(l.Param(3)); break;
    // The percentage is of the current HP, not the maximum, and is raised to at least 1: 10
    // percent of 55 is 5, and 10 percent of 5 comes to 0 and becomes 1.
    case 2: amount = std::max<int32_t>(1, int32_t(int64_t(l.Param(3)) * m.Hp / 100)); break;
    default: break;
    }
    // Kept so that the death sound and fade start only on the step from living to 0 HP, not when a
    // monster already at 0 is hit again.
    const int before = m.Hp;
    if (l.Param(1) == 0) m.HealHp(amount);
    else if (l.Param(1) == 1) m.ReduceHp(amount, l.Param(4) != 0);
    if (before >= 1 && m.Hp == 0) {
        if (QelgSystem) QelgSystem->PlaySound(QelgSystem->GetEnemyDeathSound());
        m.StartDeathFade();
    }
}

void S::ChangeMonsterSp(TQelgScriptData&, const TQelEventScriptLine& l)
{
    TQelgMonsterItem& m = TroopMember(l.Param(0));
    const int32_t amount = ValueOf(l.Param(2), l.Param(3));
    // 0 adds and 1 takes away, as in the HP and condition commands; another value leaves the
    // monster as it is.
    if (l.Param(1) == 0) m.GainSp(amount);
    else if (l.Param(1) == 1) m.LoseSp(amount);
}

void S::ChangeMonsterCondition(TQelgScriptData&, const TQelEventScriptLine& l)
{
    TQelgMonsterItem& m = TroopMember(l.Param(0));
    if (l.Param(1) == 0) m.AddCondition(l.Param(2));
    else if (l.Param(1) == 1) m.RemoveCondition(l.Param(2));
}

void S::RevealMonster(TQelgScriptData&, const TQelEventScriptLine& l) { TroopMember(l.Param(0)).Present = true; }

void S::ChangeBattleBackground(TQelgScriptData& f, const TQelEventScriptLine& l)
{
    if (!BattleScene) return;
    BattleScene->BackdropName = l.Text;
    BattleScene->TerrainId = 0;
    // The scene loads the new backdrop; until the battle scene draws, say so.
    NotAvailable(f, l);
}

void S::ShowBattleAnimation(TQelgScriptData&, const TQelEventScriptLine& l)
{
    const int32_t id = l.Param(0);
    int32_t target = l.Param(1);
    // A line with fewer than five parameters is aimed at the monsters, whatever Param(3) holds.
    const bool onHeroes = l.ParamCount() >= 5 && l.Param(3) != 0;
    if (onHeroes) {
        if (target >= 0) {
            // A hero who is not in the party ends the command here, so the script does not wait
            // either.
            if (!QelgPartyInfo || !QelgPartyInfo->HasMember(target)) return;
            const auto& members = QelgPartyInfo->Members;
            // The hero id becomes a position in the party: with members 3, 7, 2 a target of 7
            // turns into 1. A negative target skips this and is passed on unchanged.
            target = int32_t(std::find(members.begin(), members.end(), target) - members.begin());
        }
        if (QelgPlayer) QelgPlayer->PlayAnimation(id, false, target);
    } else if (QelgMonster) {
        QelgMonster->PlayAnimation(id, false, target);
    }
    if (l.Param(2) != 0 && QelAnimation)
        WaitCount = QelAnimation->AnimationById(id)->FrameCount() * 2;
}

bool S::BattleConditionHolds(const TQelEventScriptLine& l)
{
    switch (l.Param(0)) {
    // Param(2) of 0 asks for the switch to be on, any other value for it to be off. Without a
    // system object the switch reads as off.
    case 0: return (QelgSystem && QelgSystem->GetSwitch(l.Param(1))) == (l.Param(2) == 0);
    case 1: return VariableCompareHolds(l);
    case 2: return HeroOf(l.Param(1)).ActsNormally();
    case 3: return TroopMember(l.Param(1)).ActsNormally();
    case 4:
        // An action on all monsters counts too, but the stored target index must still match.
        return BattleScene &&
               (BattleScene->LastTargetKind == TQelgUnitActItem::tkOneMonster ||
                BattleScene->LastTargetKind == TQelgUnitActItem::tkAllMonsters) &&
               BattleScene->LastTargetIndex == l.Param(1);
    case 5:
        // The actor is compared first, so the hero is looked up only when he was the last to act.
        return BattleScene && BattleScene->LastActorId == l.Param(1) &&
               HeroOf(l.Param(1)).SelectedCommand == l.Param(2);
    default: return false;
    }
}

void S::BattleConditionalBranch(TQelgScriptData& f, const TQelEventScriptLine& l)
{
    BranchOn(f, l, BattleConditionHolds(l));
}
