// The troop of the current battle and its monsters.
#include "state/QGD_Monster.h"

#include <algorithm>
#include <cmath>

#include "database/QD_Animation.h"
#include "database/QD_BattleSet.h"
#include "database/QD_Database.h"
#include "database/QD_Item.h"
#include "database/QD_MonGroup.h"
#include "database/QD_Monster.h"
#include "graphics/PictureLookup.h"
#include "platform/IntMath.h"
#include "platform/Random.h"
#include "platform/SysUtils.h"
#include "scenes/QS_Battle.h"
#include "state/QGD_PartyInfo.h"
#include "state/QGD_Player.h"
#include "state/QGD_Screen.h"
#include "state/QGD_System.h"

TQelgMonster* QelgMonster = nullptr;

void CreateMonsterTroop()
{
    // Calling this again keeps the existing troop, so its monsters are not lost.
    if (!QelgMonster) QelgMonster = new TQelgMonster();
}

void FreeMonsterTroop()
{
    // Deleting a null pointer does nothing, so this may run without a troop; clearing the pointer
    // lets CreateMonsterTroop build a new one.
    delete QelgMonster;
    QelgMonster = nullptr;
}

namespace {

// The party's battlers (present or not) and counters.
int PartySize() { return QelgPartyInfo ? QelgPartyInfo->MemberCount() : 0; }
TQelgUnitItem* PartyMember(int index) { return QelgPartyInfo ? QelgPartyInfo->MemberAt(index) : nullptr; }

constexpr const char* kNoMonster = "Event script referenced a monster that does not exist.";

// Turns a missing monster database into the script error instead of a null dereference in Record
// and Transform.
TQelMonster& Monsters()
{
    if (!QelMonster) throw Exception(kNoMonster);
    return *QelMonster;
}

// own * 100 div max; a monster without a maximum counts as 0 percent.
int Percent(int value, int max)
{
    if (max <= 0) return 0;
    // The product is widened to 64 bits before the division so that large values cannot overflow.
    // The result is truncated: 299 of 300 gives 99, and 1 of 300 gives 0.
    return static_cast<int>(int64_t(value) * 100 / max);
}

}  // namespace

// ------------------------------------------------------------ the monster

TQelgMonsterItem::TQelgMonsterItem(int id)
    : TQelgUnitItem(id), Sheet(std::make_unique<TNimbraSheet>()), MirroredSheet(std::make_unique<TNimbraSheet>())
{
    for (TNimbraSheet* s : {Sheet.get(), MirroredSheet.get()}) {
        s->Transparent = true;
        s->AutoSize = true;
    }
    // Runs after both sheets exist and are configured. Within a constructor the call reaches this
    // class's version, whatever a derived class overrides.
    TQelgMonsterItem::Reset();
}

TQelgMonsterItem::~TQelgMonsterItem() = default;

// Leaves Troop alone on purpose of order: SetupTroop links the troop first and then calls
// SetMonster, which resets the monster, so clearing the link here would cut the monster off from
// its troop.
void TQelgMonsterItem::Reset()
{
    TQelgUnitItem::Reset();
    MonsterId = 0;
    Hp = Sp = 0;
    if (Sheet) Sheet->FreePixels();
    if (MirroredSheet) MirroredSheet->FreePixels();
    FlashRed = FlashGreen = FlashBlue = 100;
    FlashStrength = 0;
    FlashFrames = 0;
    BlinkTimer = DeathFadeTimer = EscapeTimer = 0;
    ClassId = 0;
    Gauge = 0;
    // Draw derives the floating motion from this timer, so differing start values keep floating
    // monsters from bobbing in step.
    MotionTimer = Random(64);
}

// The record is looked up by MonsterId on every call and no statistics are copied into the
// battler. Changing MonsterId therefore switches name, statistics, ranks and rewards at once.
TQelMonsterItem& TQelgMonsterItem::Record() const { return *Monsters().MonsterById(MonsterId); }

// Loads the same picture twice and mirrors one copy, so that Draw can pick a side by Facing
// without flipping pixels per frame. It depends on MonsterId being set already.
void TQelgMonsterItem::LoadSheets()
{
    const TQelMonsterItem& m = Record();
    const std::string file = FindImageFile(m.GraphicName, "Monster");
    for (TNimbraSheet* s : {Sheet.get(), MirroredSheet.get()}) {
        s->LoadFromFile(file, true);
        s->RotateHue(m.Hue);
    }
    MirroredSheet->Mirror();
}

// The order matters: Reset zeroes the id, HP and SP, and the maxima are read through the record,
// so the id must be stored between the two.
void TQelgMonsterItem::SetMonster(int monsterId)
{
    Reset();
    MonsterId = monsterId;
    Hp = GetMaxHp();
    Sp = GetMaxSp();
    LoadSheets();
}

// Unlike SetMonster this does not reset the battler, so its position, gauge and troop link carry
// over to the new form.
void TQelgMonsterItem::Transform(int monsterId)
{
    Monsters().MonsterById(monsterId);  // an unknown id changes nothing
    MonsterId = monsterId;
    // Current HP carries over but is capped by the new form: 500 HP becomes 300 under a maximum of
    // 300, while 200 HP stays 200.
    Hp = std::min(Hp, GetMaxHp());
    // The new form starts with its SP pool filled; never above its maximum.
    Sp = GetMaxSp();
    LoadSheets();
    StartFlash(31, 31, 31, 31, 20);
}

std::string TQelgMonsterItem::GetName() { return Record().Name; }
int TQelgMonsterItem::GetMaxHp() { return Record().MaxHp; }
int TQelgMonsterItem::GetMaxSp() { return Record().MaxSp; }
int TQelgMonsterItem::GetBaseAttack() { return Record().Attack; }
int TQelgMonsterItem::GetBaseDefense() { return Record().Defense; }
int TQelgMonsterItem::GetBaseSpirit() { return Record().Spirit; }
int TQelgMonsterItem::GetBaseAgility() { return Record().Agility; }
// The hand makes no difference for a monster; both give the base agility.
int TQelgMonsterItem::GetHandAgility(int) { return GetBaseAgility(); }
int TQelgMonsterItem::GetAttributeRank(int attributeId) { return Record().AttributeRank(attributeId); }
int TQelgMonsterItem::GetConditionRank(int conditionId) { return Record().ConditionRank(conditionId); }

double TQelgMonsterItem::GetCriticalRate()
{
    const TQelMonsterItem& m = Record();
    // A rate of one in 0 (or fewer) means no criticals.
    if (!m.CriticalHits || m.CriticalChance <= 0) return 0;
    // Converts a chance of one in N to percent: one in 30 gives about 3.33.
    return 100.0 / m.CriticalChance;
}

int TQelgMonsterItem::GetHitRate() { return Record().MissesOften ? 70 : 90; }

int TQelgMonsterItem::GetExpReward() { return Record().Experience; }
int TQelgMonsterItem::GetGoldReward() { return Record().Gold; }
int TQelgMonsterItem::GetDropItem() { return Record().DropItemId; }
int TQelgMonsterItem::GetDropChance() { return Record().DropChance; }

// ScreenY is the middle of the sprite, so half the height added gives its bottom edge: height 48
// at ScreenY 100 gives 124. An escaping monster gets 1000 more, which puts it past ordinary screen
// positions.
int TQelgMonsterItem::DrawOrderKey() const { return Sheet->Height / 2 + ScreenY + (EscapeTimer > 0 ? 1000 : 0); }

int TQelgMonsterItem::TroopSize() const { return Troop ? Troop->Count() : 1; }

// Matches TroopSize, which reports 1 without a troop: index 0 is then the monster itself and other
// indexes give null. The cast is needed because this const method hands out a pointer that can be
// modified.
TQelgUnitItem* TQelgMonsterItem::TroopMember(int index) const
{
    if (Troop) return Troop->ItemAt(index);
    return index == 0 ? const_cast<TQelgMonsterItem*>(this) : nullptr;
}

// Searches by identity, not by id. A result of 0 can mean the first place or no match.
int TQelgMonsterItem::TroopIndex() const
{
    if (!Troop) return 0;
    for (int i = 0; i < Troop->Count(); ++i)
        if (Troop->ItemAt(i) == this) return i;
    return 0;
}

// First checks that somebody lives, then redraws until a living member comes up, which gives the
// living members equal chances. An empty party also leaves at the first check, before Random is
// called with 0.
int TQelgMonsterItem::RandomLivingHero() const
{
    const int n = PartySize();
    bool anyAlive = false;
    for (int i = 0; i < n && !anyAlive; ++i) {
        TQelgUnitItem* h = PartyMember(i);
        anyAlive = h && h->IsAlive();
    }
    // Drawing until a living member comes up would never end without one.
    if (!anyAlive) return 0;
    for (;;) {
        const int i = Random(n);
        TQelgUnitItem* h = PartyMember(i);
        if (h && h->IsAlive()) return i;
    }
}

// Decides whether an action pattern may be used now. Ranges include both ends, and percentages are
// truncated first: with a range of 0 to 50, 151 of 300 HP counts as 50 and still passes. An
// unknown kind of condition fails.
bool TQelgMonsterItem::ConditionHolds(const TQelMonsterActItem& act)
{
    const int a = act.ConditionA, b = act.ConditionB;
    auto within = [a, b](int v) { return a <= v && v <= b; };
    switch (act.ConditionKind) {
    case TQelMonsterActItem::ckAlways: return true;
    case TQelMonsterActItem::ckSwitch: return QelgSystem && QelgSystem->GetSwitch(act.ConditionSwitchId);
    case TQelMonsterActItem::ckTurn: return ::TurnMatches((QelgPartyInfo ? QelgPartyInfo->Turns : 0), a, b);
    // Counts living troop members, this monster included.
    case TQelMonsterActItem::ckMonsterCount: {
        int alive = 0;
        for (int i = 0; i < TroopSize(); ++i)
            if (TQelgUnitItem* m = TroopMember(i); m && m->IsAlive()) ++alive;
        return within(alive);
    }
    case TQelMonsterActItem::ckHpPercent: return within(Percent(Hp, GetMaxHp()));
    case TQelMonsterActItem::ckSpPercent: return within(Percent(Sp, GetMaxSp()));
    case TQelMonsterActItem::ckPartyLevel: return within((QelgPartyInfo ? QelgPartyInfo->AverageLevel() : 1));
    case TQelMonsterActItem::ckFatigue: return within((QelgPartyInfo ? QelgPartyInfo->GetFatigue() : 0));
    default: return false;
    }
}

// Only skills of the normal kind aimed at the monster's own side are tested; others pass. For the
// whole-party scope one affected member is enough.
bool TQelgMonsterItem::SkillHasTarget(int skillId)
{
    const TQelSkillItem& skill = *QelSkill->SkillById(skillId);
    if (!skill.IsNormalKind()) return true;
    switch (skill.Scope) {
    case TQelSkillItem::scSelf: return SkillAffects(skillId);
    case TQelSkillItem::scOneAlly:
    case TQelSkillItem::scParty:
        for (int i = 0; i < TroopSize(); ++i)
            if (TQelgUnitItem* m = TroopMember(i); m && m->SkillAffects(skillId)) return true;
        return false;
    default: return true;
    }
}

// Works in two passes: the first finds the best rating among usable entries, the second turns
// ratings into weights relative to it. The result has one weight per entry, in list order, so
// ChooseAutoAction can use a weight's position as the entry's index.
std::vector<int> TQelgMonsterItem::ActionWeights()
{
    const TQelMonsterAct& list = Record().Actions;
    std::vector<int> w(size_t(list.Count()), 0);
    int best = 0;
    for (int i = 0; i < list.Count(); ++i) {
        const TQelMonsterActItem& act = *list.ActionAt(i);
        if (!ConditionHolds(act)) continue;
        if (act.ActionKind == TQelMonsterActItem::akSkill && !CanUseSkill(act.SkillId)) continue;
        w[size_t(i)] = std::max(act.Rating, 0);
        best = std::max(best, w[size_t(i)]);
    }
    // Nothing usable has a positive rating; the zeros tell ChooseAutoAction to pick no entry.
    if (best == 0) return std::vector<int>(w.size(), 0);
    for (int i = 0; i < list.Count(); ++i) {
        int& r = w[size_t(i)];
        // Entries rated 10 or more below the best drop out, and the closer ones keep a share:
        // ratings 50, 45 and 40 become weights 10, 5 and 0.
        if (r > 0) r = std::max(r + 10 - best, 0);
        const TQelMonsterActItem& act = *list.ActionAt(i);
        // The target test comes after the best rating is fixed, so a skill dropped here still
        // counts as the best: ratings 50 and 45, the first without a target, leave weights 0 and
        // 5.
        if (r > 0 && act.ActionKind == TQelMonsterActItem::akSkill && !SkillHasTarget(act.SkillId)) r = 0;
    }
    return w;
}

// Fills Action for the coming turn. Inability to act comes first, then forced attacks, then a
// weighted draw from the database patterns. Wherever it returns without a choice, the action stays
// as Reset left it.
void TQelgMonsterItem::ChooseAutoAction()
{
    TQelgUnitActItem& a = *Action;
    a.Reset();
    if (!CanAct()) return;
    // A charged monster must follow up with its attack, so it skips the pattern list just as one
    // forced to attack the enemy does.
    if (HasRandomEnemyAttack() || Charged) {
        a.Kind = TQelgUnitActItem::akBasic;
        a.BasicKind = 0;
        a.TargetKind = TQelgUnitActItem::tkOneHero;
        a.TargetIndex = RandomLivingHero();
        return;
    }
    if (HasRandomAllyAttack()) {
        a.Kind = TQelgUnitActItem::akBasic;
        a.BasicKind = 0;
        a.TargetKind = TQelgUnitActItem::tkOneMonster;
        // The draw covers the whole troop, so the monster may pick itself.
        a.TargetIndex = Random(TroopSize());
        return;
    }

    const std::vector<int> w = ActionWeights();
    int sum = 0;
    for (int x : w) sum += x;
    // Also covers an empty pattern list, which would otherwise be indexed below.
    if (sum <= 0) return;
    // Weighted draw: each weight passed is subtracted until the rest falls inside one. With
    // weights 10, 5 and 0 the sum is 15, so 0 to 9 picks the first entry and 10 to 14 the second;
    // a weight of 0 cannot be picked.
    int r = Random(sum);
    size_t chosen = 0;
    while (chosen + 1 < w.size() && r >= w[chosen]) r -= w[chosen++];
    const TQelMonsterActItem& act = *Record().Actions.ActionAt(int(chosen));

    // The kind is copied without conversion, so the kind values of the pattern and of the unit
    // action must agree.
    a.Kind = act.ActionKind;
    switch (act.ActionKind) {
    case TQelMonsterActItem::akBasic:
        a.BasicKind = act.BasicAction;
        // Basic actions other than the two attacks and self-destruction keep the target that Reset
        // left.
        if (act.BasicAction == TQelMonsterActItem::baAttack || act.BasicAction == TQelMonsterActItem::baDoubleAttack) {
            a.TargetKind = TQelgUnitActItem::tkOneHero;
            a.TargetIndex = RandomLivingHero();
        } else if (act.BasicAction == TQelMonsterActItem::baSelfDestruct) {
            a.TargetKind = TQelgUnitActItem::tkAllHeroes;
        }
        break;
    case TQelMonsterActItem::akSkill: {
        a.SkillId = act.SkillId;
        const TQelSkillItem& skill = *QelSkill->SkillById(act.SkillId);
        // Skills of other kinds carry just their id and get no target here.
        if (!skill.IsNormalKind()) break;
        switch (skill.Scope) {
        case TQelSkillItem::scOneEnemy:
            a.TargetKind = TQelgUnitActItem::tkOneHero;
            a.TargetIndex = RandomLivingHero();
            break;
        case TQelSkillItem::scAllEnemies: a.TargetKind = TQelgUnitActItem::tkAllHeroes; break;
        case TQelSkillItem::scSelf:
            a.TargetKind = TQelgUnitActItem::tkOneMonster;
            a.TargetIndex = TroopIndex();
            break;
        case TQelSkillItem::scOneAlly:
            a.TargetKind = TQelgUnitActItem::tkOneMonster;
            a.TargetIndex = 0;
            // ActionWeights has already found at least one member the skill affects, so a random
            // hit is likely. The limit guarantees an end: with one suitable member among eight,
            // 100 misses happen less than twice in a million, and index 0 then stands.
            for (int tries = 0; tries < 100; ++tries) {
                const int i = Random(TroopSize());
                if (TQelgUnitItem* m = TroopMember(i); m && m->SkillAffects(act.SkillId)) {
                    a.TargetIndex = i;
                    break;
                }
            }
            break;
        case TQelSkillItem::scParty: a.TargetKind = TQelgUnitActItem::tkAllMonsters; break;
        default: break;
        }
        break;
    }
    case TQelMonsterActItem::akTransform: a.TransformId = act.TransformTo; break;
    default: break;
    }
    // The switches are noted in the action, not set here. Forced attacks return earlier and so
    // carry none.
    if (act.SwitchOnAfter) a.SwitchOnId = act.SwitchOnId;
    if (act.SwitchOffAfter) a.SwitchOffId = act.SwitchOffId;
}

// Returns 1 for the mirrored sheet and 0 for the plain one, as Draw reads Facing. Conditions 3 and
// 4 ignore the heroes' positions and alternate by k: 1, 0, 1 and so on. Otherwise the present
// heroes' positions decide; with none present, condition 2 gives 0 and the remaining conditions
// give 1.
int TQelgMonsterItem::FacingFor(int condition, int k)
{
    const int n = PartySize();
    auto anyHero = [n](auto pred) {
        for (int i = 0; i < n; ++i)
            if (TQelgUnitItem* h = PartyMember(i); h && h->Present && pred(h->ScreenX)) return true;
        return false;
    };
    switch (condition) {
    case 2: return anyHero([this](int x) { return x <= ScreenX; }) ? 1 : 0;
    case 3:
    case 4: return k % 2 == 0 ? 1 : 0;
    default: return anyHero([this](int x) { return x >= ScreenX; }) ? 0 : 1;
    }
}

void TQelgMonsterItem::UpdateBattle()
{
    UpdateEffects();
    if (BlinkTimer > 0) BlinkTimer -= 1;
    if (DeathFadeTimer > 0) DeathFadeTimer -= 1;
    if (EscapeTimer > 0) EscapeTimer -= 1;
    // Falls by 4 per frame, and the floor stops a value that is no multiple of 4 from going
    // negative: 6, 2, 0.
    if (PopupTimer > 0) PopupTimer = std::max(PopupTimer - 4, 0);
    // Runs on without a limit; Draw uses its low byte, so the motion repeats every 256 frames.
    MotionTimer += 1;
}

void TQelgMonsterItem::Draw(TNimbraBoard& board)
{
    // Hidden, escaped and dead monsters are not drawn, nor a blinking one
    // in the dark half of its blink.
    if (!IsVisible() || (Hp == 0 && DeathFadeTimer == 0)) return;
    // Within each ten frames, timer values ending in 9 to 5 hide the monster and those ending in 4
    // to 0 show it. A finished blink, at 0, therefore leaves it visible.
    if (BlinkTimer % 10 >= 5) return;

    int opacity = 255;
    // Both fades follow their timers: death starts at 7 * 36 = 252 and escape at 12 * 20 = 240,
    // falling towards 0. Death wins when both run.
    if (DeathFadeTimer > 0) opacity = 7 * DeathFadeTimer;
    else if (EscapeTimer > 0) opacity = 12 * EscapeTimer;
    opacity = std::clamp(opacity, 0, 255);
    const TQelMonsterItem& m = Record();
    // Applied after the fade, so a translucent monster fades as well: 255 becomes 160, and 252
    // becomes 158.
    if (m.Transparent) opacity = opacity * 160 / 255;

    const int blend = static_cast<int>(Round(FlashStrength));
    // Both sheets get the same colours, though one is drawn, so a change of facing shows no
    // outdated tint. The first control carries the monster's own flash, the second the screen's
    // tint and flash; the colour table is updated once both are set.
    for (TNimbraSheet* s : {Sheet.get(), MirroredSheet.get()}) {
        s->Opacity = opacity;
        s->ColorControl1.SetBlend(FlashRed, FlashGreen, FlashBlue, blend, false);
        if (QelgScreen)
            s->ColorControl2.SetAll(QelgScreen->GetTintRed(), QelgScreen->GetTintGreen(), QelgScreen->GetTintBlue(),
                                    QelgScreen->GetTintSaturation(), QelgScreen->FlashRed, QelgScreen->FlashGreen,
                                    QelgScreen->FlashBlue, QelgScreen->GetFlashStrength(), false);
        else
            s->ColorControl2.Reset(false);
        s->UpdateColorTable();
    }

    // An escaping monster grows as it fades: the factor is 1.0 at timer 20, 1.5 at 10 and 1.95 at
    // 1.
    const double zoom = EscapeTimer > 0 ? (20 - EscapeTimer) / 20.0 + 1.0 : 1.0;
    const int lift = m.Floats ? static_cast<int>(std::trunc(SinByte(uint8_t(MotionTimer & 255)) * 4)) : 0;
    const int shakeX = QelgScreen ? QelgScreen->ShakeOffsetX : 0;
    const int shakeY = QelgScreen ? QelgScreen->ShakeOffsetY : 0;
    TNimbraSheet& s = Facing == 1 ? *MirroredSheet : *Sheet;
    // The half sizes make ScreenX and ScreenY the middle of the sprite, as in DrawOrderKey. Screen
    // shake and the monster's own shake add up horizontally.
    board.DrawSheetZoomed(shakeX + ScreenX + ShakeOffset, shakeY + ScreenY + lift, s, s.GetBoundsRect(), s.Width / 2,
                          s.Height / 2, zoom);
}

// Anchors the animation to the sprite's edges or middle: at ScreenY 100 and height 80, the top is
// 60 and the bottom 140. Shake and floating are not added here, so it follows the resting
// position.
void TQelgMonsterItem::DrawAnimation(TNimbraBoard& board, TQelAnimationGraphic& player, int animationId, int frame)
{
    if (!QelAnimation) return;
    const TQelAnimationItem& anim = *QelAnimation->AnimationById(animationId);
    int y = ScreenY;
    if (anim.Anchor == TQelAnimationItem::anTop) y = ScreenY - Sheet->Height / 2;
    else if (anim.Anchor == TQelAnimationItem::anBottom) y = ScreenY + Sheet->Height / 2;
    player.DrawFrame(board, ScreenX, y, anim.LargeCells, frame);
}

// -------------------------------------------------------------- the troop

TQelgMonster::TQelgMonster() { Reset(); }

void TQelgMonster::Reset()
{
    Clear();
    AnimationPlayer.Clear();
    AnimationPlayer.Animation = nullptr;
    AnimationId = 0;
    AnimationTarget = 0;
    AnimationCounter = 0;
    Playing = false;
    GroupId = 0;
}

TQelgMonsterItem* TQelgMonster::MonsterAt(int index) const { return RequireItem(ItemAt(index), kNoMonster); }

// A negative condition in the scene also reads as 0.
int TQelgMonster::CurrentCondition() { return BattleScene ? std::max(BattleScene->Condition, 0) : 0; }

// Needs two passes: the first creates the monsters and decides who appears, the second places
// them, because both the condition and the spacing depend on the final number present.
int TQelgMonster::SetupTroop(int groupId)
{
    Clear();
    GroupId = groupId;
    if (!QelMonGroup) throw Exception("Event script referenced a monster group that does not exist.");
    const TQelMonGroupItem& group = *QelMonGroup->MonGroupById(groupId);

    int present = 0;
    for (int i = 0; i < group.Members.Count(); ++i) {
        const TQelMonGroupMonsterItem& member = *group.Members.MemberAt(i);
        TQelgMonsterItem* m = Add();
        // Linked before SetMonster, whose reset keeps the link.
        m->Troop = this;
        m->SetMonster(member.MonsterId);
        m->Present = !member.Hidden;
        // With random appearance, the first monster that is not hidden stays; later ones appear
        // with a chance of 9 in 15, or 60 percent. A group with a visible member thus cannot come
        // up empty.
        if (present > 0 && m->Present && group.RandomAppearance) m->Present = Random(15) < 9;
        if (m->Present) ++present;
    }

    int condition = CurrentCondition();
    const bool autoPlace = QelBattle && QelBattle->AutoPlacement != 0;
    // Condition 3 needs automatic placement and at least two party members, and condition 4 at
    // least two present monsters; otherwise they fall back to 1 and 2.
    if (condition == 3 && (!autoPlace || PartySize() < 2)) condition = 1;
    if (condition == 4 && (!autoPlace || present < 2)) condition = 2;
    // Stored back so that UpdateFacing later works with the adjusted condition.
    if (BattleScene) BattleScene->Condition = condition;

    const int layout = BattleScene ? BattleScene->Formation : 0;
    const int terrain = BattleScene ? BattleScene->TerrainId : 0;
    const bool firstStrike = BattleScene && BattleScene->FirstStrike;
    int k = 0;
    for (int i = 0; i < Count(); ++i) {
        TQelgMonsterItem& m = *ItemAt(i);
        const TQelMonGroupMonsterItem& member = *group.Members.MemberAt(i);
        const int h = m.Sheet->Height / 2;
        if ((group.AutoPlace != 0 || condition >= 3) && QelBattle) {
            // Present monsters share the space among themselves. A hidden one is placed as if the
            // whole troop were there and does not advance k, so it leaves no gap in the line.
            const int n = m.Present ? present : Count();
            m.ScreenX = QelBattle->MonsterPlaceX(condition, layout, m.Sheet->Width / 2, k, n, terrain);
            // The place is taken as the sprite's bottom edge, hence half the height is subtracted
            // to get its middle.
            m.ScreenY = QelBattle->MonsterPlaceY(condition, layout, k, n, terrain) - h;
        } else {
            // Condition 2 mirrors the group's layout across the 320 pixel screen: X 80 becomes
            // 240.
            m.ScreenX = condition == 2 ? 320 - member.X : member.X;
            m.ScreenY = member.Y;
        }
        // Keeps the sprite between rows 0 and 230: with a half height of 40, ScreenY stays within
        // 40 to 190.
        m.ScreenY = ClampLowWins(m.ScreenY, h, 230 - h);
        m.Facing = QelBattle ? QelBattle->MonsterFacing(condition, k) : 0;
        // Starting gauge: empty for hidden monsters and under conditions 1 and 3, full under 2 and
        // 4, and otherwise half, or empty when the first strike flag is set.
        if (!m.Present) m.Gauge = 0;
        else if (condition == 1 || condition == 3) m.Gauge = 0;
        else if (condition == 2 || condition == 4) m.Gauge = UnitGaugeFull;
        else m.Gauge = firstStrike ? 0 : UnitGaugeFull / 2;
        if (m.Present) ++k;
    }
    return condition;
}

// Counts k over the monsters present now, so one appearing or leaving shifts the alternation of
// those after it under conditions 3 and 4.
void TQelgMonster::UpdateFacing()
{
    const int condition = CurrentCondition();
    int k = 0;
    for (TQelgMonsterItem& m : *this) {
        m.Facing = m.FacingFor(condition, k);
        if (m.Present) ++k;
    }
}

// The average covers the whole troop, dead and hidden members included, and drops the fraction: 10
// and 15 give 12. Zero is replaced by 1, so a caller may divide by it.
int TQelgMonster::AverageAgility()
{
    if (Count() == 0) return 1;
    int64_t sum = 0;
    for (TQelgMonsterItem& m : *this) sum += m.GetAgility();
    const int avg = static_cast<int>(sum / Count());
    return avg == 0 ? 1 : avg;
}

int TQelgMonster::AliveCount()
{
    int n = 0;
    for (TQelgMonsterItem& m : *this)
        if (m.IsAlive()) ++n;
    return n;
}

void TQelgMonster::ResetTurns()
{
    for (TQelgMonsterItem& m : *this) m.Turns = 0;
}

// Replaces an animation still running. The counter starts at 0 and UpdateBattle raises it first,
// so the first frame handled is number 1.
void TQelgMonster::PlayAnimation(int animationId, bool mirror, int target)
{
    AnimationPlayer.SetAnimationById(animationId, mirror ? 1 : 0, target == -2);
    AnimationId = animationId;
    AnimationTarget = target;
    AnimationCounter = 0;
    Playing = true;
}

// Advances the monsters' timers even when no animation plays, then moves the animation one step
// and applies that step's flashes, shakes and sounds.
void TQelgMonster::UpdateBattle()
{
    for (TQelgMonsterItem& m : *this) m.UpdateBattle();
    if (!Playing) return;
    AnimationCounter += 1;
    // Without an animation the enemy attack sound stands in, and Playing stays set until the 20th
    // update, so the action still takes time.
    if (AnimationId == 0 || !AnimationPlayer.Animation) {
        if (AnimationCounter == 1 && QelgSystem) QelgSystem->PlaySound(QelgSystem->GetEnemyAttackSound());
        if (AnimationCounter >= 20) Playing = false;
        return;
    }
    const int f = AnimationFrameAfter(AnimationCounter);
    // An animation frame lasts two battle frames: 15 frames end at counter 30. One played on the
    // screen ends by its last timing frame instead of its frame count.
    const int end = AnimationTarget == -2 ? 2 * AnimationPlayer.LastTimingFrame()
                                          : 2 * AnimationPlayer.Animation->FrameCount();
    if (AnimationCounter >= end) {
        Playing = false;
        return;
    }
    const TQelFlash screenFlash = AnimationPlayer.ScreenFlashAt(f);
    if (QelgScreen) QelgScreen->StartFlash(screenFlash.Red, screenFlash.Green, screenFlash.Blue, screenFlash.Strength, 0, 0);
    const TQelFlash targetFlash = AnimationPlayer.TargetFlashAt(f);
    const int shake = AnimationPlayer.ShakeAt(f);
    auto hit = [&](TQelgMonsterItem& m) {
        m.StartFlash(targetFlash.Red, targetFlash.Green, targetFlash.Blue, targetFlash.Strength, 0);
        if (shake == 1) m.StartShake(3, 4, 30);
    };
    // A target of -2 matches neither branch, so a screen animation flashes no monster.
    if (AnimationTarget == -1) {
        for (TQelgMonsterItem& m : *this) hit(m);
    } else if (AnimationTarget >= 0) {
        // An index without a monster is skipped instead of raising an error as MonsterAt would.
        if (TQelgMonsterItem* m = ItemAt(AnimationTarget)) hit(*m);
    }
    if (shake == 2 && QelgScreen) QelgScreen->StartShake(3, 4, 30, 0);
    // Since an animation frame spans two battle frames, sounds start on odd counts, which keeps
    // them from being started twice.
    if (AnimationCounter % 2 == 1) AnimationPlayer.PlayTimingSounds(f);
}
