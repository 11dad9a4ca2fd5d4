// The sample game's database: every table filled, in English. The records
// are the player's own classes; this file only chooses their values.
#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "database/QD_Animation.h"
#include "database/QD_BattleSet.h"
#include "database/QD_ChipSet.h"
#include "database/QD_Database.h"
#include "database/QD_Event.h"
#include "database/QD_Item.h"
#include "database/QD_MonGroup.h"
#include "database/QD_Monster.h"
#include "database/QD_Player.h"
#include "database/QD_System.h"
#include "tools/sample/Art.h"
#include "tools/sample/SampleGame.h"

namespace tools {

namespace {

// A string_view does not convert to std::string implicitly, so names held as views are copied
// through this helper before they are stored in record fields.
std::string str(std::string_view s) { return std::string(s); }

void setMusic(TQelMusic& m, std::string_view name, int volume = 100)
{
    m.Reset();
    m.FileName = str(name);
    m.Volume = volume;
}

// Works like setMusic, with a lower default volume of 90. Callers pass 60 to 80 where a sound
// repeats often, such as the cursor or a footstep.
void setSound(TQelSound& s, std::string_view name, int volume = 90)
{
    s.Reset();
    s.FileName = str(name);
    s.Volume = volume;
}

// ------------------------------------------------------------ attributes
enum Attribute : int { kAttrSword = 1, kAttrBlunt, kAttrFire, kAttrIce, kAttrThunder, kAttrHoly, kAttrCount = 6 };
// Ids start at 1 while ItemAt counts from 0, so condition n sits in slot n - 1. fillConditions
// uses the literal slots 0 to 5, which have to keep this order. The count is written by hand and
// must grow with the list.
enum Condition : int { kCondDeath = 1, kCondPoison, kCondSleep, kCondBlind, kCondSilence, kCondConfusion, kCondCount = 6 };
// These ids are stored in items, monster actions and learning tables, so inserting a name in the
// middle renumbers every skill after it. New skills belong at the end, with kSkillCount raised to
// match.
enum Skill : int {
    kSkillHeal = 1,
    kSkillFire,
    kSkillBlizzard,
    kSkillThunder,
    kSkillCure,
    kSkillSleep,
    kSkillEscape,
    kSkillReturn,
    kSkillLight,
    kSkillPowerSlash,
    kSkillWhirlwind,
    kSkillHealAll,
    kSkillBurst,
    kSkillRaise,
    kSkillPoisonFang,
    kSkillFlame,
    kSkillFocus,
    kSkillCount = 17,
};
// The rows of the list in fillAnimations stand in this order, because row i becomes animation id i
// + 1.
enum Animation : int { kAnimSlash = 1, kAnimFire, kAnimIce, kAnimHeal, kAnimThunder, kAnimBurst, kAnimCount = 6 };
// The order matches the command table in fillBattle. Classes and heroes store these ids in their
// command slots.
enum BattleCommand : int { kCmdAttack = 1, kCmdMagic, kCmdTechnique, kCmdDefend, kCmdItem, kCmdFlee, kCmdCount = 6 };
// Heroes store one of these in InitialClass; 0 there means no class, as for Borin and Mira.
enum Job : int { kJobWarrior = 1, kJobMage = 2 };
// The stats rows in fillMonsters and the names in kMonsterNames are both read by position, so all
// three lists must keep the same order.
enum Monster : int { kMonSlime = 1, kMonBat, kMonWolf, kMonGoblin, kMonMushroom, kMonSkeleton, kMonGolem, kMonDragon };

// Row i of the list fills slot i, which is attribute id i + 1, so the rows must follow the
// Attribute enum.
void fillAttributes()
{
    struct A {
        const char* name;
        uint8_t kind;
        // Five rates in falling order. The attribute ranks given to classes, heroes and monsters
        // below run from 0 to 4, which is also five values.
        std::array<int32_t, 5> rates;
    };
    const A list[] = {
        {"Sword", 0, {200, 150, 100, 50, 0}},   {"Blunt", 0, {200, 150, 100, 50, 0}},
        {"Fire", 1, {300, 200, 100, 50, 0}},    {"Ice", 1, {300, 200, 100, 50, 0}},
        {"Thunder", 1, {300, 200, 100, 50, 0}}, {"Holy", 1, {300, 200, 100, 25, 0}},
    };
    // The slots have to exist before ItemAt can hand them out, so each fill function sizes its
    // table first.
    QelAttrib->SetCount(kAttrCount);
    for (int i = 0; i < kAttrCount; ++i) {
        TQelAttribItem* a = QelAttrib->ItemAt(i);
        a->Name = list[i].name;
        a->AttribKind = list[i].kind;
        a->Rates = list[i].rates;
    }
}

// Each condition sets only the fields that matter to it; a field left out keeps what the record
// already holds. The six priorities all differ, from 30 for Blind to 100 for Dead, so no two
// conditions tie.
void fillConditions()
{
    QelStatus->SetCount(kCondCount);
    TQelStatusItem* death = QelStatus->ItemAt(0);
    death->Name = "Dead";
    death->Persistence = 1;
    death->Color = 5;
    death->Priority = 100;
    death->Restriction = 1;
    // The texts are predicates without a subject, since a battler's name has to stand before them.
    // For all six conditions the fourth slot is empty and the fifth holds the text for recovery.
    death->Messages = {"has fallen!", "is slain!", "", "", "revives!"};

    TQelStatusItem* poison = QelStatus->ItemAt(1);
    poison->Name = "Poison";
    poison->Persistence = 1;
    poison->Color = 3;
    poison->Priority = 40;
    poison->HpTurnPercent = 5;
    poison->HpTurnFixed = 2;
    poison->HpMapSteps = 4;
    poison->HpMapAmount = 1;
    poison->HpEffectKind = 0;
    poison->Messages = {"is poisoned!", "is poisoned!", "feels the poison", "", "is no longer poisoned."};

    TQelStatusItem* sleep = QelStatus->ItemAt(2);
    sleep->Name = "Sleep";
    sleep->Color = 4;
    sleep->Priority = 60;
    // Sleep shares restriction 1 with Dead, while Confusion uses 3. The two differ in how they
    // end: Dead is persistent and sets no recovery chance, Sleep sets 40.
    sleep->Restriction = 1;
    sleep->MinTurns = 1;
    sleep->RecoveryChance = 40;
    // Sleep sets the full 100 here, Confusion only 50, so damage is a surer way to end Sleep.
    sleep->DamageReleaseChance = 100;
    sleep->BattlePose = 6;
    sleep->Messages = {"falls asleep!", "falls asleep!", "is asleep", "", "wakes up."};

    TQelStatusItem* blind = QelStatus->ItemAt(3);
    blind->Name = "Blind";
    blind->Color = 8;
    blind->Priority = 30;
    blind->HitRate = 40;
    blind->RecoveryChance = 20;
    blind->Messages = {"is blinded!", "is blinded!", "", "", "can see again."};

    TQelStatusItem* silence = QelStatus->ItemAt(4);
    silence->Name = "Silence";
    silence->Color = 9;
    silence->Priority = 35;
    // Silence is the only condition here that sets the spirit seal, together with its limit of 1.
    silence->SpiritSeal = true;
    silence->SpiritSealLimit = 1;
    silence->RecoveryChance = 25;
    silence->Messages = {"is silenced!", "is silenced!", "", "", "can speak again."};

    TQelStatusItem* confusion = QelStatus->ItemAt(5);
    confusion->Name = "Confusion";
    confusion->Color = 10;
    confusion->Priority = 70;
    confusion->Restriction = 3;
    confusion->RecoveryChance = 30;
    confusion->DamageReleaseChance = 50;
    confusion->ParameterEffect = 0;
    confusion->AffectsSpirit = true;
    confusion->Messages = {"is confused!", "is confused!", "is confused", "", "comes to their senses."};
}

// ------------------------------------------------------------ animations
void fillAnimations()
{
    // The rows are filled by position, so a new field in the middle of the struct shifts every
    // value after it in all six rows.
    struct Anim {
        const char* name;
        const char* sheet;
        int cells;
        bool large;
        const char* sound;
        int flashRed, flashGreen, flashBlue;
        uint8_t flashScope;
        int shake;
        uint8_t scope;
    };
    const Anim list[] = {
        {"Slash", "Slash", kBattleAnimationCells[0], false, "Slash", 31, 31, 31, 1, 1, 0},
        {"Fire", "Fire", kBattleAnimationCells[1], false, "Fire", 31, 12, 4, 1, 0, 0},
        {"Ice", "Ice", kBattleAnimationCells[2], false, "Ice", 12, 20, 31, 1, 0, 0},
        {"Heal", "Heal", kBattleAnimationCells[3], false, "Heal", 16, 31, 16, 1, 0, 0},
        {"Thunder", "Thunder", kBattleAnimationCells[4], false, "Thunder", 31, 31, 16, 2, 2, 0},
        {"Burst", "Burst", kLargeAnimationCells, true, "Thunder", 31, 20, 8, 2, 2, 1},
    };
    QelAnimation->SetCount(kAnimCount);
    for (int i = 0; i < kAnimCount; ++i) {
        const Anim& a = list[i];
        TQelAnimationItem* anim = QelAnimation->ItemAt(i);
        anim->Name = a.name;
        // A large animation takes its sheet from kLargeAnimationName and ignores the row's own
        // sheet text. Burst is the only such row.
        anim->SheetName = a.large ? str(kLargeAnimationName) : a.sheet;
        anim->LargeCells = a.large;
        anim->Scope = a.scope;
        // i counts from 0 and the enum from 1, hence the - 1. Slash alone is anchored at the
        // middle; the other five stand on the bottom of the target.
        anim->Anchor = i == kAnimSlash - 1 ? TQelAnimationItem::anMiddle : TQelAnimationItem::anBottom;
        // One cell per frame, the sheet's cells in order, growing a little
        // and fading out over the last frames.
        const int frames = a.cells + 2;
        // There are two frames more than cells, and these extra frames carry the fade. A sheet of
        // 5 cells gives 7 frames, f = 0 to 6.
        anim->Frames.SetCount(frames);
        for (int f = 0; f < frames; ++f) {
            TQelAnimationPatternItem* frame = anim->Frames.ItemAt(f);
            frame->Cells.SetCount(1);
            TQelAnimationCellItem* cell = frame->Cells.ItemAt(0);
            // The index stops at the last cell, so the two extra frames repeat it instead of
            // reading past the sheet. With 5 cells the patterns run 0, 1, 2, 3, 4, 4, 4.
            cell->Pattern = std::min(f, a.cells - 1);
            cell->X = 0;
            // Only Heal moves: it starts at -8 and its Y grows by 1 per frame. All other
            // animations stay at 0.
            cell->Y = i == kAnimHeal - 1 ? -8 + f : 0;
            // Zoom grows by 4 per frame from 90, so frame f = 0 shows 90 and f = 6 shows 114.
            cell->Zoom = 90 + 4 * f;
            // Cells of the sheet are drawn at transparency 0 and the two extra frames at 30 and
            // 60. With 5 cells, f = 5 gives 30 * 1 and f = 6 gives 30 * 2.
            cell->Transparency = f >= a.cells ? 30 * (f - a.cells + 1) : 0;
        }
        // Timings: a sound and a flash at the start, a second flash (and the
        // shake) at the strongest frame.
        anim->Timings.SetCount(2);
        TQelAnimationTimingItem* first = anim->Timings.ItemAt(0);
        // Timings number frames from 1, unlike the loop above, which counts from 0.
        first->Frame = 1;
        setSound(first->Sound, a.sound);
        first->FlashScope = a.flashScope;
        first->FlashRed = a.flashRed;
        first->FlashGreen = a.flashGreen;
        first->FlashBlue = a.flashBlue;
        first->FlashStrength = 16;
        TQelAnimationTimingItem* peak = anim->Timings.ItemAt(1);
        // Integer division picks the middle cell, and + 1 turns it into a frame number counted
        // from 1. For 5 cells this is 5 / 2 + 1 = 3.
        peak->Frame = a.cells / 2 + 1;
        peak->Sound.Reset();  // "(OFF)": no second sound
        peak->FlashScope = a.flashScope;
        peak->FlashRed = a.flashRed;
        peak->FlashGreen = a.flashGreen;
        peak->FlashBlue = a.flashBlue;
        peak->FlashStrength = 28;
        // Only the peak timing gets the row's shake value, which is 0 for Fire, Ice and Heal. The
        // peak reuses the first flash's color at strength 28 instead of 16.
        peak->Shake = a.shake;
    }
}

// ------------------------------------------------------------ motions
// One motion entry per hero for a skill or an item.
void setMotions(TQelCBAData& motions, int pose, int weaponIndex = 0, int animationId = 1, bool ranged = false)
{
    // Slot h belongs to hero h + 1. Every field set below is written on each call, so a second
    // call on the same list replaces the first one; fillSkills relies on this.
    motions.SetCount(kSampleHeroCount);
    for (int h = 0; h < kSampleHeroCount; ++h) {
        TQelCBADataItem* m = motions.ItemAt(h);
        m->Pose = pose;
        m->WeaponIndex = weaponIndex;
        m->AnimationId = animationId;
        m->MoveKind = 0;
        m->Ranged = ranged;
        // The projectile fields are written in both cases, so a melee call also clears what an
        // earlier ranged call left. Only the Hunting Bow passes ranged as true.
        m->ProjectileIndex = ranged ? kWeaponArrow : 0;
        m->ProjectileSpeed = ranged ? 1 : 0;
    }
}

// ------------------------------------------------------------ skills
void fillSkills()
{
    QelSkill->SetCount(kSkillCount);
    // Turns a skill id into its record. Ids count from 1 and slots from 0, so kSkillHeal is slot
    // 0.
    auto skill = [](int id) { return QelSkill->ItemAt(id - 1); };
    // Fills a skill whose strength comes from spirit, and serves healing as well as harm: the
    // scope decides whom it reaches. It returns the record so that a caller can change single
    // fields afterwards, as Poison Fang does.
    auto damage = [&](int id, const char* name, const char* desc, int sp, uint8_t scope, int base, int attrib,
                      int anim) {
        TQelSkillItem* s = skill(id);
        s->Name = name;
        s->Description = desc;
        s->SpCost = sp;
        s->Scope = scope;
        s->BaseEffect = base;
        // These influences suit a spell: attack counts for nothing and spirit for 4. A physical
        // skill built with this helper has to overwrite both.
        s->AttackInfluence = 0;
        s->SpiritInfluence = 4;
        s->Variance = 3;
        s->AffectsHp = true;
        // Attribute ids start at 1, so 0 is free to mean no attribute. Heal, Heal All and Poison
        // Fang pass 0.
        if (attrib) s->SetAttributeFlag(attrib, true);
        s->AnimationId = anim;
        return s;
    };
    damage(kSkillHeal, "Heal", "Restores the HP of one ally.", 4, TQelSkillItem::scOneAlly, 40, 0, kAnimHeal);
    damage(kSkillFire, "Fire", "Burns one enemy.", 5, TQelSkillItem::scOneEnemy, 30, kAttrFire, kAnimFire);
    damage(kSkillBlizzard, "Blizzard", "Freezes every enemy.", 10, TQelSkillItem::scAllEnemies, 28, kAttrIce,
           kAnimIce);
    damage(kSkillThunder, "Thunder", "Strikes one enemy with lightning.", 8, TQelSkillItem::scOneEnemy, 50,
           kAttrThunder, kAnimThunder);

    // Cure, Sleep and the field skills are filled directly instead of through damage, because that
    // helper would also mark them as affecting HP.
    TQelSkillItem* cure = skill(kSkillCure);
    cure->Name = "Cure";
    cure->Description = "Cures poison and blindness.";
    cure->SpCost = 3;
    cure->Scope = TQelSkillItem::scOneAlly;
    cure->ConditionEffect = 0;
    // The same flag call marks Poison for healing here and for infliction in Poison Fang. This
    // skill targets an ally and the fang an enemy, so changing the scope changes what the flags
    // mean.
    cure->SetConditionFlag(kCondPoison, true);
    cure->SetConditionFlag(kCondBlind, true);
    cure->AnimationId = kAnimHeal;

    TQelSkillItem* sleep = skill(kSkillSleep);
    sleep->Name = "Sleep";
    sleep->Description = "Puts one enemy to sleep.";
    sleep->SpCost = 4;
    sleep->Scope = TQelSkillItem::scOneEnemy;
    // Sleep is the only skill here with its own success rate; the others keep the one their record
    // already holds.
    sleep->SuccessRate = 80;
    sleep->SetConditionFlag(kCondSleep, true);
    sleep->AnimationId = kAnimIce;

    TQelSkillItem* escape = skill(kSkillEscape);
    escape->Name = "Escape";
    escape->Description = "Leaves a battle or a dungeon at once.";
    // Escape, Return and Light have special kinds. They set a sound of their own and no scope or
    // animation.
    escape->SkillKind = TQelSkillItem::skEscape;
    escape->SpCost = 6;
    setSound(escape->Sound, "Escape");

    TQelSkillItem* ret = skill(kSkillReturn);
    ret->Name = "Return";
    ret->Description = "Teleports the party to a town it has seen.";
    ret->SkillKind = TQelSkillItem::skTeleport;
    ret->SpCost = 8;
    setSound(ret->Sound, "Save");

    TQelSkillItem* light = skill(kSkillLight);
    light->Name = "Light";
    light->Description = "Lights the way in dark places.";
    light->SkillKind = TQelSkillItem::skSwitch;
    light->SpCost = 2;
    // The Old Lantern item turns on the same switch, so the spell and the item are interchangeable
    // to anything that tests it. Both are limited to the map.
    light->SwitchId = kSwLanternLit;
    light->SwitchOnMap = true;
    light->SwitchInBattle = false;
    setSound(light->Sound, "Heal");

    TQelSkillItem* slash = skill(kSkillPowerSlash);
    slash->Name = "Power Slash";
    slash->Description = "A mighty blow against one enemy.";
    // The subset kind is what the Technique battle command asks for through ckSkillSubset in
    // fillBattle. It also selects the attack pose in the loop at the end of this function.
    slash->SkillKind = TQelSkillItem::skSubset;
    slash->SpCost = 3;
    slash->Scope = TQelSkillItem::scOneEnemy;
    slash->BaseEffect = 20;
    // Power Slash draws on attack alone, so spirit is set to 0. Whirlwind does the same with
    // weaker values, 15 and 6 against 20 and 8, because it hits all enemies.
    slash->AttackInfluence = 8;
    slash->SpiritInfluence = 0;
    slash->AffectsHp = true;
    slash->SetAttributeFlag(kAttrSword, true);
    slash->AnimationId = kAnimSlash;

    TQelSkillItem* whirl = skill(kSkillWhirlwind);
    whirl->Name = "Whirlwind";
    whirl->Description = "A spinning strike that hits every enemy.";
    whirl->SkillKind = TQelSkillItem::skSubset;
    whirl->SpCost = 8;
    whirl->Scope = TQelSkillItem::scAllEnemies;
    whirl->BaseEffect = 15;
    whirl->AttackInfluence = 6;
    whirl->SpiritInfluence = 0;
    whirl->AffectsHp = true;
    whirl->AnimationId = kAnimSlash;

    damage(kSkillHealAll, "Heal All", "Restores the HP of the whole party.", 12, TQelSkillItem::scParty, 35, 0,
           kAnimHeal);
    damage(kSkillBurst, "Burst", "A blast of light against every enemy.", 20, TQelSkillItem::scAllEnemies, 70,
           kAttrHoly, kAnimBurst);

    TQelSkillItem* raise = skill(kSkillRaise);
    raise->Name = "Raise";
    raise->Description = "Brings a fallen ally back to life.";
    raise->SpCost = 15;
    raise->Scope = TQelSkillItem::scOneAlly;
    raise->BaseEffect = 20;
    raise->AffectsHp = true;
    // Raise carries the flag of the Dead condition and also affects HP with a base of 20. The
    // Phoenix Feather item uses the same flag.
    raise->SetConditionFlag(kCondDeath, true);
    raise->AnimationId = kAnimHeal;

    // Monster skills.
    TQelSkillItem* fang = damage(kSkillPoisonFang, "Poison Fang", "A venomous bite.", 0, TQelSkillItem::scOneEnemy,
                                 10, 0, kAnimSlash);
    // These lines must follow the damage call, which has just set the influences to 0 for attack
    // and 4 for spirit.
    fang->AttackInfluence = 5;
    fang->SpiritInfluence = 0;
    fang->SetConditionFlag(kCondPoison, true);
    // Scopes are seen from the user's side, so for a monster all enemies means the whole party.
    // The cost is 0, and the dragon can use it even with no SP left.
    damage(kSkillFlame, "Flame Breath", "Fire that sweeps the party.", 0, TQelSkillItem::scAllEnemies, 45, kAttrFire,
           kAnimFire);

    TQelSkillItem* focus = skill(kSkillFocus);
    focus->Name = "Focus";
    focus->Description = "Gathers strength: raises one's own attack.";
    focus->SpCost = 4;
    focus->Scope = TQelSkillItem::scSelf;
    focus->BaseEffect = 10;
    focus->SpiritInfluence = 0;
    // Focus raises attack and leaves HP alone. It stands after the monster skills, but it is Borin
    // who learns it, at level 3.
    focus->AffectsAttack = true;
    focus->AnimationId = kAnimHeal;

    // This loop has to stay last, because it reads the names, kinds and animations set above. The
    // message starts with a space since the user's name comes before it: Fire gives " uses Fire!".
    for (TQelSkillItem& s : *QelSkill) {
        s.UseLine1 = " uses " + s.Name + "!";
        setMotions(s.HeroMotions, kBattlerSkill, 0, s.AnimationId);
        // For a technique this second call replaces all motions written by the line above,
        // changing the skill pose to the attack pose.
        if (s.SkillKind == TQelSkillItem::skSubset) setMotions(s.HeroMotions, kBattlerAttackRight, 0, s.AnimationId);
    }
}

// ------------------------------------------------------------ items
void usableBy(TQelItemItem& item, std::initializer_list<int> heroes)
{
    // Every hero is written, listed or not, so an older permission cannot survive. For the list
    // {1, 3} and four heroes the flags become true, false, true, false.
    for (int h = 1; h <= kSampleHeroCount; ++h)
        item.SetUsableByHero(h, std::find(heroes.begin(), heroes.end(), h) != heroes.end());
}

void fillItems()
{
    QelItem->SetCount(kSampleItemCount);
    // Fills the fields all items share and returns the record for the special ones. The lines
    // after each call belong to the item it returned, so a line moved past the next call would
    // change another item.
    auto item = [](int id, const char* name, const char* desc, uint8_t type, int price) {
        TQelItemItem* it = QelItem->ItemAt(id - 1);
        it->Name = name;
        it->Description = desc;
        it->ItemType = type;
        it->Price = price;
        return it;
    };
    using I = TQelItemItem;
    TQelItemItem* it = item(kItemPotion, "Potion", "Restores 50 HP.", I::itMedicine, 30);
    it->HpRecoveryFixed = 50;
    it = item(kItemEther, "Ether", "Restores 20 SP.", I::itMedicine, 120);
    it->SpRecoveryFixed = 20;
    it = item(kItemAntidote, "Antidote", "Cures poison.", I::itMedicine, 20);
    it->SetConditionFlag(kCondPoison, true);
    it = item(kItemFeather, "Phoenix Feather", "Revives a fallen ally.", I::itMedicine, 300);
    // DeadOnly limits the feather to fallen allies. The condition flag names what is cured, and
    // the recovery of 25 percent gives the ally some HP to return with.
    it->DeadOnly = true;
    it->HpRecoveryPercent = 25;
    it->SetConditionFlag(kCondDeath, true);
    it = item(kItemElixir, "Elixir", "Fully restores the whole party.", I::itMedicine, 0);
    // Scope 1 makes the Elixir work on the whole party, as its description says; the other
    // medicines leave the field alone.
    it->MedicineScope = 1;
    it->HpRecoveryPercent = 100;
    it->SpRecoveryPercent = 100;

    it = item(kItemShortSword, "Short Sword", "A light, trusty blade.", I::itWeapon, 120);
    it->AttackBonus = 10;
    it->HitRate = 95;
    it->AnimationId = kAnimSlash;
    it->SetAttributeFlag(kAttrSword, true);
    usableBy(*it, {kHeroIdAren, kHeroIdBorin});
    // Weapons set their motions here, because each one shows its own weapon graphic. The loop at
    // the end of the function skips them for that reason.
    setMotions(it->HeroMotions, kBattlerAttackRight, kWeaponSword, kAnimSlash);
    it = item(kItemOakStaff, "Oak Staff", "A staff that helps spells along.", I::itWeapon, 80);
    it->AttackBonus = 4;
    it->SpiritBonus = 4;
    it->AnimationId = kAnimSlash;
    it->SetAttributeFlag(kAttrBlunt, true);
    usableBy(*it, {kHeroIdLysa, kHeroIdMira});
    setMotions(it->HeroMotions, kBattlerAttackRight, kWeaponStaff, kAnimSlash);
    it = item(kItemGreatAxe, "Great Axe", "Heavy: needs both hands.", I::itWeapon, 450);
    it->AttackBonus = 24;
    // The flag marks a weapon that takes both hands. This matters for Borin, who is given a shield
    // as well in fillHeroes.
    it->TwoHanded = 1;
    it->HitRate = 80;
    it->CriticalBonus = 10;
    it->AnimationId = kAnimSlash;
    usableBy(*it, {kHeroIdBorin});
    setMotions(it->HeroMotions, kBattlerAttackRight, kWeaponAxe, kAnimSlash);
    it = item(kItemLeatherShield, "Leather Shield", "A small round shield.", I::itShield, 60);
    it->DefenseBonus = 4;
    usableBy(*it, {kHeroIdAren, kHeroIdBorin});
    it = item(kItemLeatherArmor, "Leather Armor", "Hardened leather.", I::itArmor, 100);
    it->DefenseBonus = 7;
    usableBy(*it, {kHeroIdAren, kHeroIdBorin, kHeroIdMira});
    it = item(kItemRobe, "Robe", "A robe woven with charms.", I::itArmor, 90);
    it->DefenseBonus = 3;
    it->SpiritBonus = 3;
    it->HalfSpCost = false;
    usableBy(*it, {kHeroIdLysa, kHeroIdMira});
    it = item(kItemIronHelm, "Iron Helm", "A sturdy helmet.", I::itHelmet, 110);
    it->DefenseBonus = 4;
    it->PreventCritical = true;
    usableBy(*it, {kHeroIdAren, kHeroIdBorin});
    it = item(kItemFeatherCap, "Feather Cap", "Light and quick.", I::itHelmet, 70);
    it->DefenseBonus = 2;
    it->AgilityBonus = 2;
    usableBy(*it, {kHeroIdLysa, kHeroIdMira});
    it = item(kItemSpeedRing, "Ring of Speed", "Its wearer moves swiftly.", I::itAccessory, 400);
    it->AgilityBonus = 6;
    it->RaiseEvasion = true;
    it = item(kItemAmulet, "Amulet", "Wards off poison.", I::itAccessory, 250);
    // On an accessory the flags mean protection, where on the Antidote the same call means a cure.
    // The amulet also carries the Fire attribute, which its description does not mention.
    it->SetConditionFlag(kCondPoison, true);
    it->ConditionPercent = 100;
    it->SetAttributeFlag(kAttrFire, true);
    it = item(kItemFireBook, "Book of Fire", "Teaches the Fire spell.", I::itBook, 200);
    it->SkillId = kSkillFire;
    it = item(kItemStrengthSeed, "Seed of Strength", "Raises attack for good.", I::itSeed, 500);
    // The six bonuses follow the order HP, SP, attack, defense, spirit, agility, the same as the
    // curves in fillCurves. The 2 in the third place therefore raises attack.
    it->SeedBonus = {0, 0, 2, 0, 0, 0};
    it = item(kItemThunderOrb, "Thunder Orb", "Calls down lightning.", I::itSkill, 150);
    // The Book of Fire, the Thunder Orb and the Bronze Mace all point to a skill through SkillId.
    // The item type, or UsableAsSkill on the mace, decides what is done with it.
    it->SkillId = kSkillThunder;
    it->UseSkillMessage = 1;
    it->Uses = 3;
    it = item(kItemLantern, "Old Lantern", "Lights dark places.", I::itSwitch, 40);
    it->SwitchId = kSwLanternLit;
    it->SwitchOnMap = true;
    it->SwitchInBattle = false;
    // The lantern and the Old Key store 0 uses, in contrast to the orb's 3.
    it->Uses = 0;
    it = item(kItemOldKey, "Old Key", "A rusty key from the cave.", I::itCommon, 0);
    it->Uses = 0;
    it = item(kItemMace, "Bronze Mace", "A blessed mace.", I::itWeapon, 150);
    it->AttackBonus = 8;
    it->SpiritBonus = 2;
    it->AnimationId = kAnimSlash;
    it->SetAttributeFlag(kAttrBlunt, true);
    it->SetAttributeFlag(kAttrHoly, true);
    // This lets the mace cast Heal on top of being a weapon, with SkillId naming the spell.
    it->UsableAsSkill = true;
    it->SkillId = kSkillHeal;
    usableBy(*it, {kHeroIdMira, kHeroIdBorin});
    setMotions(it->HeroMotions, kBattlerAttackRight, kWeaponMace, kAnimSlash);
    it = item(kItemBow, "Hunting Bow", "Shoots from afar.", I::itWeapon, 180);
    it->AttackBonus = 9;
    it->HitRate = 100;
    it->FullGaugeStart = true;
    it->AnimationId = kAnimSlash;
    it->ProjectileArc = 20;
    it->ProjectileMode = 0;
    usableBy(*it, {kHeroIdMira, kHeroIdLysa});
    // The last argument marks the attack as ranged, which makes setMotions add the arrow as
    // projectile.
    setMotions(it->HeroMotions, kBattlerAttackRight, kWeaponBow, kAnimSlash, true);

    // Everything except weapons gets the item pose. Without the test this loop would overwrite the
    // attack motions given to the five weapons above.
    for (TQelItemItem& i : *QelItem)
        if (!i.IsWeapon()) setMotions(i.HeroMotions, kBattlerItem, 0, i.AnimationId);
}

// ------------------------------------------------------------ heroes
struct Growth {
    // Pairs of a level 1 value and the gain per level. Rows fill them by position, so {60, 14, 0,
    // 2, ...} means 60 HP growing by 14 and 0 SP growing by 2.
    int hp0, hpGain, sp0, spGain, atk0, atkGain, def0, defGain, spi0, spiGain, agi0, agiGain;
};

// Writes all six curves for levels 1 to 99, although heroes stop at level 50, so raising MaxLevel
// needs no new values here.
void fillCurves(TQelCurves& curves, const Growth& g)
{
    // The pairs are split into two arrays in curve order: HP, SP, attack, defense, spirit,
    // agility. The index kind means the same in base, gain, cap and SetValueAt, so the arrays can
    // only be reordered together.
    const std::array<int, 6> base{g.hp0, g.sp0, g.atk0, g.def0, g.spi0, g.agi0};
    const std::array<int, 6> gain{g.hpGain, g.spGain, g.atkGain, g.defGain, g.spiGain, g.agiGain};
    const std::array<int, 6> cap{9999, 999, 999, 999, 999, 999};
    for (int kind = 0; kind < 6; ++kind)
        for (int level = 1; level <= 99; ++level) {
            // A little faster growth in the later levels.
            int v = base[kind] + gain[kind] * (level - 1) + gain[kind] * (level - 1) * (level - 1) / 120;
            // With a base of 60 and a gain of 14, level 1 gives 60 and level 50 gives 60 + 686 +
            // 280 = 1026. The formula multiplies before it divides, since gain / 120 alone would
            // round to 0. The growths used here stay below the caps: the highest, Borin's HP,
            // reaches 2918 at level 99.
            curves.SetValueAt(kind, level, std::min(v, cap[kind]));
        }
}

void setCommands(TQelCommandSlots& slots, std::initializer_list<int> commands)
{
    // There are six slots, filled from the front; those past the end of the list keep what
    // ResetSlots left in them. A list must not hold more than six commands, and the longest here,
    // Borin's, has five.
    slots.ResetSlots(6);
    int i = 0;
    for (int c : commands) slots.SetAt(i++, c);
}

void fillJobs()
{
    // Two classes, in the order of the Job enum, which the literal slots 0 and 1 below depend on.
    QelJob->SetCount(2);
    TQelJobItem* warrior = QelJob->ItemAt(0);
    warrior->Name = "Warrior";
    warrior->StrongDefense = true;
    fillCurves(warrior->Curves, {60, 14, 0, 2, 14, 3, 12, 3, 6, 1, 10, 2});
    warrior->ExpBase = 25;
    warrior->ExpIncrease = 20;
    // fillBattlerSets makes one battler set per hero under the same number, so a hero id also
    // serves as the id of a battler set. Warriors look like Aren and mages like Lysa.
    warrior->BattlerAnimation = kHeroIdAren;
    // A learning list is sized first and then filled with pairs of level and skill. Level 1 means
    // the skill is there from the start.
    warrior->Learning.SetCount(2);
    warrior->Learning.ItemAt(0)->Level = 1;
    warrior->Learning.ItemAt(0)->SkillId = kSkillPowerSlash;
    warrior->Learning.ItemAt(1)->Level = 6;
    warrior->Learning.ItemAt(1)->SkillId = kSkillWhirlwind;
    warrior->SetAttributeRank(kAttrSword, 3);
    warrior->SetConditionRank(kCondConfusion, 3);
    setCommands(warrior->CommandSlots, {kCmdAttack, kCmdTechnique, kCmdDefend, kCmdItem});

    TQelJobItem* mage = QelJob->ItemAt(1);
    mage->Name = "Mage";
    fillCurves(mage->Curves, {38, 8, 14, 4, 7, 1, 6, 1, 15, 3, 11, 2});
    mage->ExpBase = 25;
    mage->ExpIncrease = 22;
    mage->BattlerAnimation = kHeroIdLysa;
    mage->Learning.SetCount(4);
    // Each row is a level and the skill learned at it. The loop bound, the array size and the
    // SetCount above all have to be 4.
    const int mageSkills[4][2] = {{1, kSkillFire}, {4, kSkillSleep}, {6, kSkillBlizzard}, {10, kSkillThunder}};
    for (int i = 0; i < 4; ++i) {
        mage->Learning.ItemAt(i)->Level = mageSkills[i][0];
        mage->Learning.ItemAt(i)->SkillId = mageSkills[i][1];
    }
    mage->SetAttributeRank(kAttrFire, 3);
    mage->SetAttributeRank(kAttrIce, 3);
    mage->SetConditionRank(kCondSilence, 1);
    setCommands(mage->CommandSlots, {kCmdAttack, kCmdMagic, kCmdDefend, kCmdItem});
}

void fillHeroes()
{
    // The commands field only refers to an array that lives as long as the local list, so it may
    // be read inside this function but not kept. setCommands copies the ids out one by one.
    struct H {
        const char* name;
        const char* title;
        int sheetIndex;
        int job;
        Growth growth;
        // The slots are weapon, shield, armor, helmet and accessory, and 0 leaves a slot empty.
        std::array<int, 5> equipment;
        std::initializer_list<int> commands;
        int battleY;
    };
    // The row number sets the hero id: row 0 is hero 1. Later code addresses Borin as slot 2, Mira
    // as slot 3 and Lysa as slot 1, so the rows cannot be reordered on their own.
    const H list[kSampleHeroCount] = {
        {"Aren", "Swordsman", kHeroAren, kJobWarrior, {58, 13, 0, 2, 13, 3, 11, 3, 6, 1, 10, 2},
         {kItemShortSword, kItemLeatherShield, kItemLeatherArmor, 0, 0}, {kCmdAttack, kCmdTechnique, kCmdDefend, kCmdItem}, 96},
        {"Lysa", "Mage", kHeroLysa, kJobMage, {36, 8, 14, 4, 7, 1, 6, 1, 15, 3, 11, 2},
         {kItemOakStaff, 0, kItemRobe, kItemFeatherCap, 0}, {kCmdAttack, kCmdMagic, kCmdDefend, kCmdItem}, 120},
        {"Borin", "Axeman", kHeroBorin, 0, {70, 16, 0, 1, 15, 4, 13, 3, 4, 1, 7, 1},
         // The two-handed axe leaves no hand for the shield: a new game drops it.
         {kItemGreatAxe, kItemLeatherShield, kItemLeatherArmor, kItemIronHelm, 0},
         {kCmdAttack, kCmdTechnique, kCmdDefend, kCmdItem, kCmdFlee}, 144},
        {"Mira", "Healer", kHeroMira, 0, {44, 9, 12, 3, 8, 2, 8, 2, 13, 3, 12, 2},
         {kItemMace, 0, kItemRobe, 0, kItemAmulet}, {kCmdAttack, kCmdMagic, kCmdDefend, kCmdItem}, 168},
    };
    QelPlayer->SetCount(kSampleHeroCount);
    for (int i = 0; i < kSampleHeroCount; ++i) {
        const H& h = list[i];
        TQelPlayerItem* p = QelPlayer->ItemAt(i);
        p->Name = h.name;
        p->Title = h.title;
        p->CharSetName = str(kCharSetHeroes);
        p->CharSetIndex = h.sheetIndex;
        p->FaceName = str(kFaceSetHeroes);
        p->FaceIndex = i;
        // Aren and Lysa, who form the starting party in fillSystem, begin at level 1. Borin and
        // Mira begin at level 2.
        p->InitialLevel = i < 2 ? 1 : 2;
        p->MaxLevel = 50;
        // Borin, at index 2, is the exception with 15; the others have 30.
        p->CriticalChance = i == 2 ? 15 : 30;
        fillCurves(p->Curves, h.growth);
        p->ExpBase = 25;
        p->ExpIncrease = 20;
        p->ExpCorrection = i;
        // The slot numbers follow the order of the equipment array. An unsigned index is needed by
        // std::array, hence the cast.
        for (int slot = 0; slot < 5; ++slot) p->SetInitialEquipmentAt(slot, h.equipment[static_cast<size_t>(slot)]);
        p->UnarmedAnimation = kAnimSlash;
        p->InitialClass = h.job;
        // Each hero stands 8 further right than the one before, and BattleY grows by 24 per row,
        // so the party forms a slanted line from (240, 96) to (264, 168).
        p->BattleX = 240 + 8 * i;
        p->BattleY = h.battleY;
        // This is the hero's own battler set, which fillBattlerSets creates in slot i, id i + 1.
        p->BattlerAnimation = i + 1;
        p->StrongDefense = i == 2;
        setCommands(p->CommandSlots, h.commands);
    }
    // Borin and Mira have no class and learn by their own tables.
    TQelPlayerItem* borin = QelPlayer->ItemAt(2);
    borin->Learning.SetCount(3);
    // Borin starts at level 2, so his first skill already falls on his starting level.
    borin->Learning.ItemAt(0)->Level = 2;
    borin->Learning.ItemAt(0)->SkillId = kSkillPowerSlash;
    borin->Learning.ItemAt(1)->Level = 3;
    borin->Learning.ItemAt(1)->SkillId = kSkillFocus;
    borin->Learning.ItemAt(2)->Level = 5;
    borin->Learning.ItemAt(2)->SkillId = kSkillWhirlwind;
    borin->SetConditionRank(kCondPoison, 3);
    borin->SetAttributeRank(kAttrThunder, 1);
    TQelPlayerItem* mira = QelPlayer->ItemAt(3);
    // Heal at 1 and Cure at 2 are both within Mira's starting level of 2; the remaining three come
    // later.
    const int miraSkills[5][2] = {{1, kSkillHeal}, {2, kSkillCure}, {5, kSkillHealAll}, {8, kSkillLight}, {12, kSkillRaise}};
    mira->Learning.SetCount(5);
    for (int i = 0; i < 5; ++i) {
        mira->Learning.ItemAt(i)->Level = miraSkills[i][0];
        mira->Learning.ItemAt(i)->SkillId = miraSkills[i][1];
    }
    mira->SetAttributeRank(kAttrHoly, 4);
    mira->SetConditionRank(kCondDeath, 3);
    // Lysa also knows the field skills.
    TQelPlayerItem* lysa = QelPlayer->ItemAt(1);
    // Lysa's class already teaches skills at levels 1, 4, 6 and 10. Her own entries at 3 and 7
    // fall between those, so she never gains two skills at one level.
    lysa->Learning.SetCount(2);
    lysa->Learning.ItemAt(0)->Level = 3;
    lysa->Learning.ItemAt(0)->SkillId = kSkillEscape;
    lysa->Learning.ItemAt(1)->Level = 7;
    lysa->Learning.ItemAt(1)->SkillId = kSkillReturn;
}

void fillBattlerSets()
{
    QelAnimation2->SetCount(kSampleHeroCount);
    // The names follow the rows of the weapon sheet, because row w is stored next to name w below.
    // A new row on the sheet needs a name at the same place.
    static const char* const weaponNames[kWeaponRows] = {"Sword", "Staff", "Axe", "Mace", "Bow", "Arrow", "Dagger"};
    for (int h = 0; h < kSampleHeroCount; ++h) {
        TQelAnimation2Item* set = QelAnimation2->ItemAt(h);
        // The first six characters of the battler's file name are cut off to get the display name.
        // substr throws if the file name is shorter than six characters, so a new name has to keep
        // a prefix of that length.
        set->Name = std::string(kBattlerNames[static_cast<size_t>(h)]).substr(6);
        set->FrameTime = 12;
        for (int p = 0; p < TQelAnimation2Item::kPoseCount; ++p) {
            TQelBattleMyCharacterItem* pose = set->Poses.ItemAt(p);
            pose->SheetName = str(kBattlerNames[static_cast<size_t>(h)]);
            // A set has its own number of poses, which need not equal the number of rows drawn. A
            // pose without a row of its own shows the standing row instead of pointing past the
            // sheet.
            pose->Row = p < kBattlerRows ? p : kBattlerStand;
            pose->ShowAsAnimation = 0;
            pose->AnimationId = 1;
        }
        for (int w = 0; w < kWeaponRows; ++w) {
            TQelCBAWeaponItem* weapon = set->Weapons.ItemAt(w);
            weapon->Name = weaponNames[w];
            weapon->SheetName = str(kBattleWeapons);
            weapon->Row = w;
        }
    }
}

// ------------------------------------------------------------ monsters
void addAction(TQelMonsterItem& m, uint8_t kind, uint8_t basic, int skill, int rating, uint8_t condition = 0,
               int a = 0, int b = 0)
{
    // Actions are added at the end of the list, so it has to be emptied beforehand, as
    // fillMonsters does for every monster.
    TQelMonsterActItem* act = m.Actions.Add();
    act->ActionKind = kind;
    act->BasicAction = basic;
    // Basic actions pass 0 as the skill. Since skill ids start at 1, they store 1 instead, and
    // ActionKind tells that the skill does not matter.
    act->SkillId = skill > 0 ? skill : 1;
    act->Rating = rating;
    act->ConditionKind = condition;
    act->ConditionA = a;
    act->ConditionB = b;
}

void fillMonsters()
{
    struct M {
        int hp, sp, atk, def, spi, agi, exp, gold, drop, chance;
        bool floats;
    };
    // The rows follow the Monster enum and are read by position. A drop of 0 means no item, as for
    // the bat.
    const M stats[kMonsterCount] = {
        {22, 0, 9, 6, 4, 6, 4, 6, kItemPotion, 20, false},
        {18, 0, 8, 4, 4, 16, 5, 5, 0, 100, true},
        {40, 0, 15, 8, 5, 14, 9, 10, kItemPotion, 15, false},
        {48, 10, 16, 10, 6, 10, 12, 18, kItemAntidote, 25, false},
        {36, 20, 10, 9, 12, 5, 10, 9, kItemAntidote, 30, false},
        {70, 0, 22, 16, 8, 9, 20, 24, kItemFeather, 10, false},
        {220, 0, 30, 30, 10, 6, 60, 80, kItemStrengthSeed, 50, false},
        {400, 80, 36, 24, 30, 18, 150, 300, kItemElixir, 100, true},
    };
    QelMonster->SetCount(kMonsterCount);
    for (int i = 0; i < kMonsterCount; ++i) {
        const M& s = stats[i];
        TQelMonsterItem* m = QelMonster->ItemAt(i);
        m->Name = str(kMonsterNames[static_cast<size_t>(i)]);
        // The name doubles as the name of the graphic, so changing what is shown to the player
        // also changes which picture is asked for.
        m->GraphicName = m->Name;
        m->MaxHp = s.hp;
        m->MaxSp = s.sp;
        m->Attack = s.atk;
        m->Defense = s.def;
        m->Spirit = s.spi;
        m->Agility = s.agi;
        m->Experience = s.exp;
        m->Gold = s.gold;
        m->DropItemId = s.drop;
        m->DropChance = s.chance;
        m->Floats = s.floats;
        // Index 5 is the skeleton, so the skeleton, golem and dragon can land critical hits and
        // the five weaker monsters cannot.
        m->CriticalHits = i >= 5;
        // The list is emptied so that the actions added below are the only ones. This has to
        // happen before the first addAction.
        m->Actions.Clear();
    }
    using A = TQelMonsterActItem;
    // Returns a reference to the record for a monster id, taking off 1 for the slot. It can be
    // used only after SetCount above.
    auto mon = [](int id) -> TQelMonsterItem& { return *QelMonster->ItemAt(id - 1); };
    addAction(mon(kMonSlime), A::akBasic, A::baAttack, 0, 50);
    addAction(mon(kMonSlime), A::akBasic, A::baDefend, 0, 20);
    mon(kMonSlime).SetAttributeRank(kAttrFire, 1);
    mon(kMonSlime).Hue = 0;
    addAction(mon(kMonBat), A::akBasic, A::baAttack, 0, 50);
    // The two numbers are the lowest and highest percentage of HP. The bat considers fleeing at 30
    // percent or less, which for its 18 HP means 5 or fewer.
    addAction(mon(kMonBat), A::akBasic, A::baEscape, 0, 40, A::ckHpPercent, 0, 30);
    mon(kMonBat).MissesOften = true;
    addAction(mon(kMonWolf), A::akBasic, A::baAttack, 0, 50);
    // Poison Fang costs nothing, and it has to, because the wolf has 0 SP.
    addAction(mon(kMonWolf), A::akSkill, 0, kSkillPoisonFang, 30, A::ckTurn, 2, 1);
    addAction(mon(kMonGoblin), A::akBasic, A::baAttack, 0, 50);
    addAction(mon(kMonGoblin), A::akBasic, A::baDoubleAttack, 0, 25, A::ckTurn, 3, 0);
    addAction(mon(kMonGoblin), A::akBasic, A::baObserve, 0, 10);
    addAction(mon(kMonMushroom), A::akBasic, A::baAttack, 0, 40);
    // The mushroom has 20 SP and Sleep costs 4, which is enough for five casts.
    addAction(mon(kMonMushroom), A::akSkill, 0, kSkillSleep, 30);
    mon(kMonMushroom).SetConditionRank(kCondPoison, 4);
    mon(kMonMushroom).SetAttributeRank(kAttrFire, 0);
    addAction(mon(kMonSkeleton), A::akBasic, A::baAttack, 0, 50);
    addAction(mon(kMonSkeleton), A::akBasic, A::baChargeUp, 0, 20);
    mon(kMonSkeleton).SetAttributeRank(kAttrHoly, 0);
    mon(kMonSkeleton).SetAttributeRank(kAttrBlunt, 1);
    mon(kMonSkeleton).SetConditionRank(kCondPoison, 4);
    mon(kMonSkeleton).SetConditionRank(kCondSleep, 4);
    addAction(mon(kMonGolem), A::akBasic, A::baAttack, 0, 50);
    addAction(mon(kMonGolem), A::akBasic, A::baChargeUp, 0, 30, A::ckTurn, 2, 0);
    // At 10 percent or less of its 220 HP, that is 22 HP, the golem may blow itself up. The rating
    // of 60 puts this above its attack at 50 and charging up at 30.
    addAction(mon(kMonGolem), A::akBasic, A::baSelfDestruct, 0, 60, A::ckHpPercent, 0, 10);
    mon(kMonGolem).SetAttributeRank(kAttrSword, 3);
    mon(kMonGolem).SetAttributeRank(kAttrThunder, 0);
    addAction(mon(kMonDragon), A::akBasic, A::baAttack, 0, 50);
    addAction(mon(kMonDragon), A::akSkill, 0, kSkillFlame, 40, A::ckTurn, 3, 2);
    // Fire is considered only from 20 percent of SP upward. That is 16 of the dragon's 80, well
    // above the spell's cost of 5.
    addAction(mon(kMonDragon), A::akSkill, 0, kSkillFire, 20, A::ckSpPercent, 20, 100);
    // This action is built by hand, because addAction has no parameters for switches.
    TQelMonsterActItem* roar = mon(kMonDragon).Actions.Add();
    roar->ActionKind = A::akBasic;
    roar->BasicAction = A::baNothing;
    roar->Rating = 10;
    roar->ConditionKind = A::ckSwitch;
    roar->ConditionSwitchId = kSwGolemBeaten;
    // The action depends on the golem switch and turns the same switch off afterwards, so it does
    // not repeat until the switch is set again. Anything else that tests that switch sees the
    // change too.
    roar->SwitchOffAfter = true;
    roar->SwitchOffId = kSwGolemBeaten;
    mon(kMonDragon).SetAttributeRank(kAttrIce, 0);
    mon(kMonDragon).SetAttributeRank(kAttrFire, 4);
    mon(kMonDragon).Hue = 0;
}

void fillTroops()
{
    struct Member {
        int monster, x, y;
        bool hidden;
    };
    struct T {
        const char* name;
        std::vector<Member> members;
        std::vector<int> terrains;  // where the group is met
        bool random;
    };
    // The position decides the group id, and Dragon's lair is the fifth, so kTroopDragon has to be
    // 5 for the battle pages below to reach the right group.
    const std::vector<T> list = {
        {"Slime x2", {{kMonSlime, 120, 120, false}, {kMonSlime, 180, 128, false}},
         {kTerrainGrass, kTerrainSand}, false},
        {"Bats", {{kMonBat, 90, 90, false}, {kMonBat, 150, 110, false}, {kMonBat, 210, 90, false}},
         {kTerrainGrass, kTerrainForest, kTerrainCave}, true},
        {"Wolf pack", {{kMonWolf, 100, 120, false}, {kMonWolf, 160, 130, false}, {kMonGoblin, 220, 110, false}},
         {kTerrainForest, kTerrainSwamp}, false},
        {"Cave dwellers", {{kMonSkeleton, 110, 120, false}, {kMonMushroom, 170, 130, false}, {kMonBat, 220, 90, false}},
         {kTerrainCave}, false},
        {"Dragon's lair", {{kMonDragon, 130, 110, false}, {kMonGolem, 220, 130, true}}, {kTerrainCave}, false},
    };
    QelMonGroup->SetCount(static_cast<int>(list.size()));
    for (size_t i = 0; i < list.size(); ++i) {
        const T& t = list[i];
        TQelMonGroupItem* g = QelMonGroup->ItemAt(static_cast<int>(i));
        g->Name = t.name;
        g->Members.SetCount(static_cast<int>(t.members.size()));
        for (size_t k = 0; k < t.members.size(); ++k) {
            TQelMonGroupMonsterItem* m = g->Members.ItemAt(static_cast<int>(k));
            m->MonsterId = t.members[k].monster;
            m->X = t.members[k].x;
            m->Y = t.members[k].y;
            // Only the golem in Dragon's lair starts hidden. The second battle page of that group
            // exists for its entrance.
            m->Hidden = t.members[k].hidden;
        }
        g->AutoPlace = 0;
        g->RandomAppearance = t.random;
        // Every terrain is written as allowed or not, so nothing an earlier fill had allowed
        // remains. Terrain ids count from 1 and are compared with the list of the group directly.
        for (int terrain = 1; terrain <= kSampleTerrainCount; ++terrain)
            g->SetAllowedOnTerrain(
                terrain, std::find(t.terrains.begin(), t.terrains.end(), terrain) != t.terrains.end());
    }
    // Battle pages: one page per group at the least (the reset gives one).
    using Tr = TQelBattleEventTrigger;
    // Pages get their own loop, which works with ids from 1, because writeTroopPageScript and
    // kTroopDragon use ids and not slots.
    for (int id = 1; id <= QelMonGroup->Count(); ++id) {
        TQelMonGroupItem* g = QelMonGroup->ItemAt(id - 1);
        int pages = id == kTroopDragon ? 3 : 1;
        g->BattlePages.SetCount(pages);
        for (int p = 1; p <= pages; ++p) {
            TQelBattleEventPageItem* page = g->BattlePages.ItemAt(p - 1);
            // The script is chosen by group and page number, and the trigger below by the same
            // numbers. Changing the order of the pages means changing both.
            writeTroopPageScript(id, p, page->Script);
            Tr& trig = page->Trigger;
            // Reset comes before the flags, so that each page is started only by the one condition
            // chosen for it.
            trig.Reset();
            if (id == kTroopDragon && p == 2) {
                // The dragon is hurt: the golem steps out.
                trig.SetFlags(Tr::tfMonsterHp);
                // Members are counted from 0 here, unlike ids, and the dragon is the first member
                // of its group. The bounds are percentages, so the page waits for half its HP or
                // less.
                trig.MonsterIndex = 0;
                trig.MonsterHpMin = 0;
                trig.MonsterHpMax = 50;
            } else if (id == kTroopDragon && p == 3) {
                // A hero is badly hurt.
                trig.SetFlags(Tr::tfHeroHp);
                trig.HeroId = kHeroIdAren;
                trig.HeroHpMin = 0;
                trig.HeroHpMax = 25;
            } else {
                // The first party command of the battle.
                trig.SetFlags(Tr::tfTurn);
                trig.TurnA = 0;
                trig.TurnB = 0;
            }
        }
    }
}

void fillTerrains()
{
    // step is the name of a step sound, with an empty text for none, and special is copied to
    // SpecialConditions as it stands.
    struct G {
        const char* name;
        int encounter;
        const char* backdrop;
        bool boat, ship, air, land;
        uint8_t bush;
        int damage;
        const char* step;
        int special;
    };
    // The rows follow the terrain ids, with row 0 as terrain 1. chipTerrain and blockInfo return
    // these ids, so a moved row would change the ground under every tile that uses it.
    const G list[kSampleTerrainCount] = {
        {"Grass", 100, "Grassland", false, false, true, true, 0, 0, "", 0},
        {"Forest", 150, "Grassland", false, false, true, false, 1, 0, "", 15},
        {"Town", 0, "Town", false, false, true, true, 0, 0, "", 0},
        {"Sand", 80, "Grassland", false, false, true, true, 0, 0, "", 1},
        {"Shallows", 60, "Grassland", true, true, true, false, 2, 0, "Splash", 0},
        {"Sea", 40, "Grassland", false, true, true, false, 0, 0, "", 0},
        {"Mountain", 100, "Cave", false, false, true, false, 0, 0, "", 0},
        {"Cave", 120, "Cave", false, false, false, false, 0, 0, "", 12},
        {"Swamp", 120, "Grassland", false, false, true, false, 1, 1, "Poison", 3},
        {"Snow", 100, "Grassland", false, false, true, true, 0, 0, "", 0},
    };
    QelGround->SetCount(kSampleTerrainCount);
    for (int i = 0; i < kSampleTerrainCount; ++i) {
        const G& g = list[i];
        TQelGroundItem* t = QelGround->ItemAt(i);
        t->Name = g.name;
        t->EncounterRate = g.encounter;
        t->Backdrop = g.backdrop;
        t->BoatPassable = g.boat;
        t->ShipPassable = g.ship;
        t->AirshipPassable = g.air;
        t->AirshipLanding = g.land;
        t->BushDepth = g.bush;
        t->StepDamage = g.damage;
        // The test looks at the first character, which is the end mark in an empty text. Only
        // Shallows and Swamp have a step sound, at a volume of 60.
        if (*g.step) setSound(t->StepSound, g.step, 60);
        // Swamp is the only terrain with step damage, so its sound is tied to that damage, while
        // the splash in Shallows is not.
        t->SoundOnDamageOnly = g.damage != 0;
        t->SpecialConditions = g.special;
        if (g.special) t->ConditionChances = {10, 8, 6, 4};
        // i is a slot and kTerrainCave an id, hence the - 1. Mountain shows the same backdrop but
        // keeps the grid values its record came with.
        if (i == kTerrainCave - 1) {
            t->GridBaseY = 128;
            t->GridAngle = 300;
            t->GridWidth = 18000;
        }
    }
}

// ------------------------------------------------------------ tileset
// Water, animated tiles and autotiles by chip index 0..17: terrain and
// whether one walks on it.
struct BlockInfo {
    int terrain;
    bool passable;
};

// Chip indexes 0 to 5 are settled by the first switch. Those from 6 to 17 fall through to the
// second, which covers the twelve autotiles; an unknown index counts as walkable grass.
BlockInfo blockInfo(int chipIndex)
{
    switch (chipIndex) {
    case 0: return {kTerrainShallows, false};  // pond
    case 1: return {kTerrainShallows, false};  // beach water
    case 2: return {kTerrainSea, false};       // deep sea
    case 3: return {kTerrainMountain, false};  // waterfall
    case 4: return {kTerrainTown, false};      // camp fire
    case 5: return {kTerrainGrass, true};      // flowers
    }
    // Autotile numbers start at 0 with chip index 6, so chip 6 is autotile 0 and chip 17 is
    // autotile 11.
    switch (chipIndex - 6) {
    case kAutoDirt: return {kTerrainGrass, true};
    case kAutoTallGrass: return {kTerrainForest, true};
    case kAutoSand: return {kTerrainSand, true};
    case kAutoCobble: return {kTerrainTown, true};
    case kAutoCaveFloor: return {kTerrainCave, true};
    case kAutoRock: return {kTerrainMountain, false};
    case kAutoHedge: return {kTerrainGrass, false};
    case kAutoWoodFloor: return {kTerrainTown, true};
    case kAutoCarpet: return {kTerrainTown, true};
    case kAutoStoneWall: return {kTerrainTown, false};
    case kAutoSnow: return {kTerrainSnow, true};
    case kAutoSwamp: return {kTerrainSwamp, true};
    }
    return {kTerrainGrass, true};
}

// Single tiles are looked up first, then the run of building tiles, and whatever is left is grass.
// It settles only the terrain; fillChipSet takes passability from the chip table.
int chipTerrain(int tile)
{
    switch (tile) {
    case kChipSand: return kTerrainSand;
    case kChipPaving: case kChipCobble: case kChipWoodFloor: case kChipStoneFloor: case kChipDoorMat:
    case kChipCounter: return kTerrainTown;
    case kChipCaveFloor: case kChipCavePebbles: case kChipStairsDown: case kChipStairsUp: return kTerrainCave;
    case kChipRockFace: case kChipRockFaceBase: case kChipCaveEntrance: return kTerrainMountain;
    // A bridge counts as grass, so whoever crosses it gets the encounters of a meadow and not
    // those of the water under it.
    case kChipBridgeH: case kChipBridgeV: return kTerrainGrass;
    }
    // This relies on the roof, wall and interior tiles having consecutive numbers. A tile added
    // inside that run becomes Town without further work, one added outside it becomes grass.
    if (tile >= kChipRedRoofRidgeLeft && tile <= kChipInteriorWallBase) return kTerrainTown;
    if (tile == kChipTownWallFace) return kTerrainTown;
    return kTerrainGrass;
}

void fillChipSet()
{
    QelChipSet->SetCount(1);
    TQelChipSetItem* cs = QelChipSet->ItemAt(0);
    cs->Name = "World";
    cs->SheetName = str(kChipSetWorld);
    cs->WaterAnimationOrder = 0;
    cs->WaterAnimationSpeed = 0;
    // The first 18 chip indexes are the water, animated and autotile blocks that blockInfo
    // describes. Passability is stored as 15 for open and 0 for blocked.
    for (int i = 0; i < 18; ++i) {
        BlockInfo b = blockInfo(i);
        cs->SetTerrainIdAt(i, b.terrain);
        cs->LowerPassability[static_cast<size_t>(i)] = b.passable ? 15 : 0;
    }
    // Lower chips 18..161 (tile 5000 + k); the ones past the drawn set are
    // plain grass.
    for (int k = 0; k < TQelChipSetItem::kLowerChips - 18; ++k) {
        int tile = 5000 + k;
        // These defaults stand for tiles that the table does not list: open ground drawn below the
        // hero.
        bool passable = true;
        bool above = false;
        // This kLowerChips is the table of drawn chips, whereas TQelChipSetItem::kLowerChips in
        // the loop head is the number of chip slots. The search runs to the end, so if a tile were
        // listed twice the later entry would win.
        for (const ChipInfo& c : kLowerChips)
            if (c.tile == tile) {
                passable = c.passable;
                above = c.above;
            }
        cs->SetTerrainIdAt(18 + k, k < kLowerChipsDrawn ? chipTerrain(tile) : kTerrainGrass);
        // The two properties are combined into one byte: open ground gives 15, an open tile drawn
        // above the hero 31, and a blocked tile drawn above 16.
        cs->LowerPassability[static_cast<size_t>(18 + k)] =
            static_cast<uint8_t>((passable ? 15 : 0) | (above ? 16 : 0));
    }
    // Upper chips: passable decorations let the lower tile decide (16), the
    // others block; the counter mark is invisible and lets one talk across.
    for (int u = 0; u < TQelChipSetItem::kUpperChips; ++u) {
        // Upper tiles missing from the table start as 31, which is 15 and 16 together, so they do
        // not get in the way.
        uint8_t pass = 31;
        for (const ChipInfo& c : kUpperChips)
            if (c.tile == 10000 + u) pass = static_cast<uint8_t>((c.passable ? 15 : 0) | (c.above || c.passable ? 16 : 0));
        // This comes after the search, so the counter mark gets exactly 64 whatever its table
        // entry says.
        if (10000 + u == kUpperCounterMark) pass = 64;
        cs->UpperPassability[static_cast<size_t>(u)] = pass;
    }
    // The first upper tile is set after the loop and so stays open even if the table lists it as
    // blocked.
    cs->UpperPassability[0] = 31;
}

// ------------------------------------------------------------ battle
void fillBattle()
{
    // The battle settings are a single record and not a table, so Reset clears them where the
    // tables use SetCount.
    QelBattle->Reset();
    QelBattle->AutoPlacement = 1;
    QelBattle->BattleLayout = 0;
    QelBattle->DefeatContinues = 0;
    // After a defeat the game is sent to this common event and to the town at (10, 12). The event
    // is the fourth row in fillCommonEvents, so kCommonDefeat has to be 4.
    QelBattle->DefeatCommonEvent = kCommonDefeat;
    QelBattle->DefeatTeleport = true;
    QelBattle->DefeatMap = kMapTown;
    QelBattle->DefeatX = 10;
    QelBattle->DefeatY = 12;
    QelBattle->DefeatFacing = 2;
    QelBattle->TranslucentWindows = false;
    struct C {
        const char* name;
        int kind;
    };
    // The rows follow the BattleCommand enum, because classes and heroes store these positions
    // plus 1. Magic and Technique differ in kind: the first opens ordinary skills, the second the
    // subset.
    const C commands[kCmdCount] = {{"Attack", TQelBattleCMDItem::ckAttack}, {"Magic", TQelBattleCMDItem::ckSkill},
                                   {"Technique", TQelBattleCMDItem::ckSkillSubset},
                                   {"Defend", TQelBattleCMDItem::ckDefend}, {"Item", TQelBattleCMDItem::ckItem},
                                   {"Flee", TQelBattleCMDItem::ckEscape}};
    QelBattle->BattleCommands.SetCount(kCmdCount);
    for (int i = 0; i < kCmdCount; ++i) {
        TQelBattleCMDItem* c = QelBattle->BattleCommands.ItemAt(i);
        c->Name = commands[i].name;
        c->CommandKind = commands[i].kind;
    }
}

// ------------------------------------------------------------ system
void fillSystem()
{
    TQelSystem& s = *QelSystem;
    // Reset must come first, as it would wipe everything assigned below.
    s.Reset();
    // All three vehicles share one character sheet and differ only by their index on it.
    s.BoatGraphic = s.ShipGraphic = s.AirshipGraphic = str(kCharSetVehicles);
    s.BoatIndex = kVehicleBoat;
    s.ShipIndex = kVehicleShip;
    s.AirshipIndex = kVehicleAirship;
    s.TitleGraphic = str(kTitleScreen);
    s.GameOverGraphic = str(kGameOverScreen);
    s.SystemGraphic = str(kSystemGraphic);
    s.System2Graphic = str(kSystem2Graphic);
    const std::vector<int> party = {kHeroIdAren, kHeroIdLysa};
    s.PartyCount = static_cast<int>(party.size());
    s.Party.clear();
    for (int h : party) {
        // The party is stored as raw bytes, two for each hero with the low byte first. Hero 1
        // becomes 1, 0 and an id of 300 would become 44, 1. PartyCount counts heroes and not
        // bytes, so both have to change together.
        s.Party.push_back(static_cast<uint8_t>(h & 0xFF));
        s.Party.push_back(static_cast<uint8_t>(h >> 8));
    }
    const std::vector<int> menu = {1, 2, 3, 5, 6, 7, 8, 4};
    s.MenuCommandCount = static_cast<int>(menu.size());
    s.MenuCommands.clear();
    for (int m : menu) {
        s.MenuCommands.push_back(static_cast<uint8_t>(m));
        // The same two-byte form as the party. The high byte can be a fixed 0 because the command
        // ids are all below 256.
        s.MenuCommands.push_back(0);
    }
    setMusic(s.TitleMusic, kMusicTitle);
    setMusic(s.BattleMusic, kMusicBattle);
    setMusic(s.VictoryMusic, kMusicVictory);
    setMusic(s.InnMusic, kMusicInn);
    setMusic(s.BoatMusic, kMusicVoyage);
    setMusic(s.ShipMusic, kMusicVoyage);
    // Boat, ship and airship play the same piece, and only the tempo tells them apart. It is set
    // after setMusic, whose Reset would otherwise discard it.
    s.ShipMusic.Tempo = 90;
    setMusic(s.AirshipMusic, kMusicVoyage);
    s.AirshipMusic.Tempo = 115;
    setMusic(s.GameOverMusic, kMusicGameOver);
    setSound(s.CursorSound, "Cursor", 70);
    setSound(s.DecisionSound, "Decision", 80);
    setSound(s.CancelSound, "Cancel", 80);
    setSound(s.BuzzerSound, "Buzzer", 80);
    setSound(s.BattleStartSound, "BattleStart");
    setSound(s.EscapeSound, "Escape");
    setSound(s.EnemyAttackSound, "Attack");
    setSound(s.EnemyDamageSound, "Hit");
    setSound(s.HeroDamageSound, "HeroHit");
    setSound(s.EvasionSound, "Miss");
    setSound(s.EnemyDeathSound, "Defeat");
    setSound(s.ItemUseSound, "ItemUse");
    s.TeleportEraseTransition = 0;
    s.TeleportShowTransition = 0;
    s.BattleStartEraseTransition = 16;
    s.BattleStartShowTransition = 8;
    s.BattleEndEraseTransition = 0;
    s.BattleEndShowTransition = 0;
    s.WallpaperStyle = 0;
    s.FontKind = 0;
    s.TestBackdrop = str(kBackdropNames[0]);
    // The battle test: the four heroes at level 5 with their equipment.
    const int equipment[kSampleHeroCount][5] = {
        {kItemShortSword, kItemLeatherShield, kItemLeatherArmor, kItemIronHelm, 0},
        {kItemOakStaff, 0, kItemRobe, kItemFeatherCap, kItemSpeedRing},
        {kItemGreatAxe, 0, kItemLeatherArmor, kItemIronHelm, 0},
        {kItemMace, 0, kItemRobe, 0, kItemAmulet},
    };
    // The battle test has its own equipment, separate from what the heroes start the game with.
    // Borin goes without a shield here, as his axe needs both hands.
    s.TestParty.SetCount(kSampleHeroCount);
    for (int i = 0; i < kSampleHeroCount; ++i) {
        TQelTestPlayerItem* m = s.TestParty.ItemAt(i);
        // Test members name their hero by id, so slot 0 is hero 1, in the same order as the
        // equipment rows.
        m->HeroId = i + 1;
        m->Level = 5;
        for (int slot = 0; slot < 5; ++slot)
            m->Equipment[static_cast<size_t>(slot)] = static_cast<uint16_t>(equipment[i][slot]);
    }
    s.SaveCount = 0;
    s.EquipByJob = 0;
    s.ShowFrame = 0;
    s.FrameGraphic = str(kFrameGraphic);
    s.MirrorAnimations = false;
}

void fillVocabulary()
{
    TQelVocabulary& v = *QelVocabulary;
    v.Reset();
    v.FirstStrike = "You strike first!";
    v.EscapeFailure = "Could not get away!";
    v.Victory = "Victory!";
    v.Defeat = "The party has fallen...";
    // Texts that follow a number or a name begin with a space, because the pieces are joined as
    // they are. The gold text is split in two so the amount can stand between the halves.
    v.ExpReceived = " experience gained.";
    v.GoldFoundBefore = "Found ";
    v.GoldFoundAfter = ".";
    v.ItemFound = " was found!";
    v.LevelUp = " rose!";
    v.SkillLearned = " was learned!";
    v.BattleStart = "Monsters appear!";
    v.Miss = "Miss";
    // Three shop styles with eleven texts each. The column order has to match the numbering of
    // TextAt, which the loop below uses to find each field.
    const std::array<std::array<const char*, 11>, 3> shops = {{
        {"Welcome! What can I do for you?", "Anything else?", "Buy", "Sell", "Leave", "What would you like?",
         "How many?", "Thank you!", "What will you sell?", "How many?", "A pleasure doing business."},
        {"Fine steel, fair prices.", "Need more?", "Buy", "Sell", "Leave", "Take your pick.", "How many?",
         "Use it well!", "Show me what you have.", "How many?", "I'll take it."},
        {"Psst... rare goods here.", "Something else?", "Buy", "Sell", "Go", "Which one?", "How many?",
         "A wise choice.", "What have you got?", "How many?", "Done."},
    }};
    // TextAt gives a pointer to the field, so the assignment writes straight into the vocabulary.
    for (size_t s = 0; s < 3; ++s)
        for (int k = 0; k < 11; ++k) *v.Shops[s].TextAt(k) = shops[s][static_cast<size_t>(k)];
    // Two inn styles with five texts each; the first two enclose the price. The second style
    // leaves its third text empty.
    const std::array<std::array<const char*, 5>, 2> inns = {{
        {"A night's rest is ", " for the party.", "Will you stay?", "Stay", "Not now"},
        {"The bed costs ", ".", "", "Rest", "Leave"},
    }};
    for (size_t i = 0; i < 2; ++i)
        for (int k = 0; k < 5; ++k) *v.Inns[i].TextAt(k) = inns[i][static_cast<size_t>(k)];
    v.Possessed = "Held";
    v.Equipped = "Worn";
    v.Currency = "G";
    v.Fight = "Fight";
    v.Auto = "Auto";
    v.Escape = "Run";
    v.MenuItem = "Items";
    v.MenuSkill = "Skills";
    v.MenuEquip = "Equip";
    v.MenuSave = "Save";
    v.MenuEnd = "Quit";
    v.NewGame = "New Game";
    v.Continue = "Continue";
    v.Shutdown = "Shut Down";
    v.MenuStatus = "Status";
    v.MenuRow = "Row";
    v.MenuOrder = "Order";
    v.WaitOn = "Wait: On";
    v.WaitOff = "Wait: Off";
    v.LevelWord = "Level";
    v.HpWord = "Health";
    v.SpWord = "Spirit Points";
    v.NormalCondition = "Normal";
    v.ExpWord = "Experience";
    v.LevelShort = "Lv";
    v.HpShort = "HP";
    v.SpShort = "SP";
    v.SkillCost = "Cost";
    v.AttackWord = "Attack";
    v.DefenseWord = "Defense";
    v.SpiritWord = "Spirit";
    v.AgilityWord = "Agility";
    v.WeaponWord = "Weapon";
    v.ShieldWord = "Shield";
    v.ArmorWord = "Armor";
    v.HelmetWord = "Helmet";
    v.AccessoryWord = "Other";
    v.SavePrompt = "Save to which file?";
    v.LoadPrompt = "Load which file?";
    v.FileLabel = "File";
    v.EndQuestion = "Quit the game?";
    v.EndYes = "Yes";
    v.EndNo = "No";
}

void fillNames()
{
    QelSwitch->SetCount(kSampleSwitchCount);
    // Names are paired with ids, so the order of the rows does not matter. Each id has to lie
    // between 1 and the switch count, and a switch that is not listed keeps the name it has.
    const std::pair<int, std::string_view> switches[] = {
        {kSwIntroDone, "Intro done"},    {kSwChestTown, "Town chest opened"}, {kSwChestCave, "Cave chest opened"},
        {kSwRain, "Rain"},               {kSwLanternLit, "Lantern lit"},      {kSwMetElder, "Met the elder"},
        {kSwGolemBeaten, "Golem beaten"}, {kSwStoryStep, "Story step"},   {kSwChildTagged, "Child tagged"},
    };
    for (auto [id, name] : switches) QelSwitch->ItemAt(id - 1)->Name = std::string(name);
    QelVariable->SetCount(kSampleVariableCount);
    const std::pair<int, const char*> variables[] = {
        {kVarGuess, "Guess"}, {kVarSteps, "Steps"}, {kVarPartyX, "Party x"}, {kVarPartyY, "Party y"},
        {kVarRainTimer, "Rain timer"},
    };
    for (auto [id, name] : variables) QelVariable->ItemAt(id - 1)->Name = name;
}

void fillCommonEvents()
{
    QelCommonEvent->SetCount(4);
    struct C {
        const char* name;
        uint8_t trigger;
        bool switchCondition;
        int switchId;
    };
    // The row number plus 1 is the event id, and writeCommonEventScript picks the script by it.
    // Moving a row would join its trigger to another event's script.
    const C list[4] = {
        {"Opening", 3, true, kSwStoryStep},  // automatic, while the story step is on
        {"Rain", 4, true, kSwRain},          // parallel, while it rains
        {"Heal party", 5, false, 1},         // called
        {"After a defeat", 5, false, 1},     // called by the battle settings
    };
    for (int i = 0; i < 4; ++i) {
        TQelCommonEventItem* c = QelCommonEvent->ItemAt(i);
        c->Name = list[i].name;
        c->Trigger = list[i].trigger;
        c->SwitchCondition = list[i].switchCondition;
        // The called events have no switch condition, and the 1 stored for them is just a valid id
        // that nothing waits for.
        c->SwitchId = list[i].switchId;
        writeCommonEventScript(i + 1, c->Script);
    }
}

// Writes one section as its id, its size in bytes and then its content. Either a table or a single
// record is given and the other is null; if both are given the table is written, and both must not
// be null.
void writeEntry(TWriteStream& out, int id, TCatalog* table, TCatalogBaseItem* record)
{
    // The size stands before the content but is known only once the content is written, so the
    // content first goes to a stream of its own.
    TWriteStream payload;
    if (table) table->SaveToStream(payload);
    else record->SaveToStream(payload);
    WriteVarInt(out, id);
    WriteVarInt(out, static_cast<int32_t>(payload.Size()));
    out.WriteStream(payload);
}

}  // namespace

// Fills the tables of the current database root and throws if there is none. It writes over what
// that root holds, so calling it on a loaded database replaces that data.
void buildSampleDatabase()
{
    if (!QelPlayer) throw Exception("The sample database needs a database root.");
    // The condition and attribute tables first: items, skills, heroes, job
    // classes and monsters cut their sets to these tables' sizes.
    fillAttributes();
    fillConditions();
    fillAnimations();
    fillSkills();
    fillItems();
    fillJobs();
    fillHeroes();
    fillBattlerSets();
    fillMonsters();
    fillTerrains();
    fillTroops();
    fillChipSet();
    fillBattle();
    fillSystem();
    fillVocabulary();
    fillNames();
    fillCommonEvents();
}

// Builds the sample and returns it as the bytes of a database file. If a root already exists, it
// is used and keeps the sample data after the call; otherwise a temporary one is made just for
// this function.
std::vector<uint8_t> sampleDatabaseBytes()
{
    // The pointer is declared outside the if so that a temporary root lives until the function
    // returns. The Qel tables are still read by every writeEntry below.
    std::unique_ptr<TQelDatabaseRoot> own;
    if (!QelPlayer) own = std::make_unique<TQelDatabaseRoot>();
    buildSampleDatabase();
    TWriteStream out;
    // The header comes before the first section. Sections follow with rising ids, and the gaps at
    // 26 to 28 and at 31 are simply not written.
    WriteString(out, QelDatabaseHeader);
    writeEntry(out, 11, QelPlayer, nullptr);
    writeEntry(out, 12, QelSkill, nullptr);
    writeEntry(out, 13, QelItem, nullptr);
    writeEntry(out, 14, QelMonster, nullptr);
    writeEntry(out, 15, QelMonGroup, nullptr);
    writeEntry(out, 16, QelGround, nullptr);
    writeEntry(out, 17, QelAttrib, nullptr);
    writeEntry(out, 18, QelStatus, nullptr);
    writeEntry(out, 19, QelAnimation, nullptr);
    writeEntry(out, 20, QelChipSet, nullptr);
    // Vocabulary, system and battle settings are single records, so they go in as the last
    // argument with a null table.
    writeEntry(out, 21, nullptr, QelVocabulary);
    writeEntry(out, 22, nullptr, QelSystem);
    writeEntry(out, 23, QelSwitch, nullptr);
    writeEntry(out, 24, QelVariable, nullptr);
    writeEntry(out, 25, QelCommonEvent, nullptr);
    writeEntry(out, 29, nullptr, QelBattle);
    writeEntry(out, 30, QelJob, nullptr);
    writeEntry(out, 32, QelAnimation2, nullptr);
    return out.Release();
}

}  // namespace tools
