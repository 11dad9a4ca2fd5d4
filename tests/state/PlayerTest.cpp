// The run-time heroes: overrides, the experience curve and levels with their
// message lines, parameters, skills, class changes, battle commands, the
// save chunks; equipment with its inventory exchange, two-handed and cursed
// weapons, imposed conditions, the battle item list, the hand rules and the
// step effects of conditions.
#include "state/QGD_Player.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "database/QD_BattleSet.h"
#include "database/QD_Item.h"
#include "database/QD_MonGroup.h"
#include "scenes/GameWindows.h"
#include "state/QGD_PartyInfo.h"
#include "state/QGD_Screen.h"
#include "tests/state/HeroWorld.h"

namespace {

using testsupport::HeroWorld;

// Hands over the collected message lines and empties the pool, so each call returns just the lines
// added since the last one.
std::vector<std::string> TakeLines()
{
    std::vector<std::string> lines(MessagePoolInstance->Lines.begin(), MessagePoolInstance->Lines.end());
    MessagePoolInstance->Clear();
    return lines;
}

// The level stands between two \x01 characters. In both literals the escape ends at once, at the
// closing quote or at the space; a hex digit directly after it would be read as part of the
// escape.
std::string LevelLine(const std::string& name, int level) { return name + "  Lv\x01" + std::to_string(level) + "\x01 up!"; }

class Hero : public ::testing::Test {
protected:
    HeroWorld world;

    static void Learns(TQelLearningItem& e, int level, int skill)
    {
        e.Level = level;
        e.SkillId = skill;
    }
    // Replaces the learning list in the database record, not the skills of the run-time hero. A
    // test that wants the hero to start with these skills has to call ResetState afterwards.
    static void HeroLearns(int heroId, std::vector<std::pair<int, int>> list)
    {
        TQelPlayerLearning& l = QelPlayer->HeroById(heroId)->Learning;
        l.Clear();
        for (auto [level, skill] : list) Learns(*l.Add(), level, skill);
    }
    // The same for a job. ChangeClass reads this list when it runs, so no reset is needed.
    static void JobLearns(int jobId, std::vector<std::pair<int, int>> list)
    {
        TQelJobLearning& l = QelJob->JobById(jobId)->Learning;
        l.Clear();
        for (auto [level, skill] : list) Learns(*l.Add(), level, skill);
    }
};

TEST_F(Hero, ExperienceCurve)
{
    TQelgPlayerItem& h = HeroWorld::Hero(1);
    struct Case {
        int base, inflation, correction, level, exp;
    };
    // The sum is base x (level - 1) + inflation x (1 + 2 + ... + (level - 1)) + correction x
    // (level - 1). Level 3 with 300 and 300 gives 600 + 900 = 1500; level 4 with 100, 0 and 5
    // gives 300 + 15 = 315. Levels 0 and 1 need nothing.
    for (Case c : {Case{300, 300, 0, 1, 0}, Case{300, 300, 0, 2, 600}, Case{300, 300, 0, 3, 1500},
                   Case{300, 300, 0, 0, 0}, Case{100, 0, 5, 4, 315}, Case{10, 20, 0, 10, 10 * 9 + 20 * 45},
                   Case{5000000, 0, 0, 3, 10000000}, Case{1000000, 0, 0, 11, 10000000},
                   Case{1000000, 0, 0, 10, 9000000}}) {
        TQelPlayerItem& r = *QelPlayer->HeroById(1);
        r.ExpBase = c.base;
        r.ExpIncrease = c.inflation;
        r.ExpCorrection = c.correction;
        EXPECT_EQ(h.ExpForLevel(c.level), c.exp) << c.base << " " << c.inflation << " " << c.level;
    }
    // The cap stops the reachable level below the level that passes it.
    EXPECT_EQ(h.MaxReachableLevel(), 10);
    // The hero's own maximum applies when it is lower than the level the experience cap allows.
    // With base 1000000, level 11 would need 10000000, more than the 9999999 a hero can hold.
    QelPlayer->HeroById(1)->MaxLevel = 7;
    EXPECT_EQ(h.MaxReachableLevel(), 7);
    h.GainExp(9999999, false);
    EXPECT_EQ(h.Level, 7);
    // Experience is not cut back to what level 7 needs; it goes up to its cap while the level
    // stays put.
    EXPECT_EQ(h.Exp, 9999999);
}

TEST_F(Hero, ResetFromTheDatabase)
{
    TQelPlayerItem& r = *QelPlayer->HeroById(2);
    r.AutoBattle = true;
    HeroLearns(2, {{1, 4}, {5, 2}, {6, 3}});
    // The database is changed first and the state rebuilt after it, because the hero takes its
    // start level, skills and flags from the record at reset.
    HeroWorld::ResetState();
    TQelgPlayerItem& h = HeroWorld::Hero(2);
    EXPECT_EQ(h.Level, 5);
    EXPECT_EQ(h.Exp, h.ExpForLevel(5));
    EXPECT_EQ(h.Hp, 150);
    EXPECT_EQ(h.Sp, 30);
    EXPECT_TRUE(h.AutoBattle);
    // The hero starts at level 5, so the entries of levels 1 and 5 are learned and the one of
    // level 6 is not. Skills are kept sorted by id, not in the order they were learned.
    EXPECT_EQ(h.Skills, (std::vector<int32_t>{2, 4}));
    EXPECT_EQ(h.GetName(), "Bron");
    EXPECT_EQ(h.BattleCommandAt(0), -1);
    // -1 marks a hero that has no class, so the tables of the hero itself are used.
    EXPECT_EQ(h.ClassId, -1);
}

TEST_F(Hero, LevelUpLines)
{
    // The entry for level 2 lies below the start level 5 and is learned by the reset, so it brings
    // no line later on.
    HeroLearns(2, {{6, 3}, {7, 4}, {7, 1}, {8, 5}, {2, 6}});
    HeroWorld::ResetState();
    TQelgPlayerItem& h = HeroWorld::Hero(2);
    h.LearnSkill(1);  // known already: still a line
    MessagePoolInstance->Clear();

    // The difference brings the hero exactly to the first experience point of level 7, two levels
    // up in a single call.
    h.GainExp(h.ExpForLevel(7) - h.Exp, true);
    EXPECT_EQ(h.Level, 7);
    // Two levels passed give one heading with the final level. The skills follow by level and,
    // within a level, in list order, so Skill4 stands before Skill1; an empty line closes the
    // block.
    EXPECT_EQ(TakeLines(), (std::vector<std::string>{LevelLine("Bron", 7), "Skill3 learned.", "Skill4 learned.",
                                                     "Skill1 learned.", ""}));
    EXPECT_EQ(h.Skills, (std::vector<int32_t>{1, 3, 4, 6}));

    // Experience short of a level: no lines.
    h.GainExp(1, true);
    EXPECT_TRUE(TakeLines().empty());
    // Without messages the skills come all the same.
    h.GainLevels(1, false);
    EXPECT_TRUE(TakeLines().empty());
    // Level 8 was reached by GainLevels, which teaches skills just as experience does.
    EXPECT_TRUE(h.HasSkill(5));
}

TEST_F(Hero, LosingExperienceKeepsSkills)
{
    HeroLearns(1, {{3, 7}});
    TQelgPlayerItem& h = HeroWorld::Hero(1);
    // From level 1 to 5, passing level 3, where skill 7 is learned.
    h.GainLevels(4, false);
    EXPECT_EQ(h.Level, 5);
    EXPECT_EQ(h.Hp, 110);  // HP is not raised by a level
    h.Hp = h.GetMaxHp();
    // Leaves one point less than level 2 needs, so the level falls from 5 to 1 in one step.
    h.LoseExp(h.Exp - h.ExpForLevel(2) + 1);
    EXPECT_EQ(h.Level, 1);
    EXPECT_TRUE(h.HasSkill(7));
    EXPECT_EQ(h.Hp, 110);  // lowered to the new maximum
    // More than the hero has: experience stops at 0 and does not go negative.
    h.LoseExp(1 << 30);
    EXPECT_EQ(h.Exp, 0);
    EXPECT_EQ(h.Level, 1);
}

TEST_F(Hero, LevelChangesAreClampedBeforeTheCurveIsWalked)
{
    TQelgPlayerItem& h = HeroWorld::Hero(1);
    // Adding this to the current level would overflow an int, and walking the curve that far would
    // take very long, so the change has to be limited first.
    h.GainLevels(2147483647, false);
    EXPECT_EQ(h.Level, 99);
    h.LoseLevels(2147483647);
    EXPECT_EQ(h.Level, 1);
    // A negative gain must not take the level below 1. The number is one above the lowest int, so
    // it can still be negated without overflow.
    h.GainLevels(-2147483647, false);
    EXPECT_EQ(h.Level, 1);
    h.GainExp(2147483647, false);
    EXPECT_EQ(h.Exp, 9999999);
    h.GainExp(-2147483647, false);
    EXPECT_EQ(h.Exp, 0);
}

TEST_F(Hero, OverridesFallBackToTheDatabase)
{
    TQelgPlayerItem& h = HeroWorld::Hero(1);
    h.SetName("Zed");
    EXPECT_EQ(h.GetName(), "Zed");
    h.SetName("Ayla");
    // A name equal to the database name is stored as a marker and not as text. The rename below
    // therefore reaches the hero, which it would not if "Ayla" had been copied.
    EXPECT_EQ(h.NameOverride, "\x01");
    QelPlayer->HeroById(1)->Name = "Aylin";
    EXPECT_EQ(h.GetName(), "Aylin");
    h.SetTitle("Title1");
    EXPECT_EQ(h.TitleOverride, "\x01");

    TQelPlayerItem& r = *QelPlayer->HeroById(1);
    r.CharSetName = "Walk";
    r.CharSetIndex = 2;
    r.CharSetTransparent = true;
    r.FaceName = "Faces";
    r.FaceIndex = 3;
    EXPECT_EQ(h.GetCharSetName(), "Walk");
    EXPECT_EQ(h.GetCharSetIndex(), 2);
    // The flag in the database reads back as 3 and an opaque sprite as 0; the value is a
    // transparency degree, not a yes or no.
    EXPECT_EQ(h.GetCharSetTransparency(), 3);
    h.SetCharSet("Other", 5, false);
    EXPECT_EQ(h.GetCharSetName(), "Other");
    EXPECT_EQ(h.GetCharSetIndex(), 5);
    EXPECT_EQ(h.GetCharSetTransparency(), 0);
    h.SetCharSet("Walk", 2, true);
    // Name, index and transparency all equal the record again, so the override is dropped and the
    // hero follows the database once more.
    EXPECT_EQ(h.CharSetName, "");
    h.SetFace("Faces", 4);
    // The same file with another index still counts as an override; going back to index 3 removes
    // it.
    EXPECT_EQ(h.GetFaceIndex(), 4);
    h.SetFace("Faces", 3);
    EXPECT_EQ(h.FaceName, "");
    EXPECT_EQ(h.GetFaceIndex(), 3);
    r.BattlerAnimation = 6;
    EXPECT_EQ(h.BattlerAnimationId(), 6);
    h.SetBattlerAnimationId(2);
    EXPECT_EQ(h.BattlerAnimationId(), 2);
}

TEST_F(Hero, ParametersWithBonusesAndEquipment)
{
    TQelgPlayerItem& h = HeroWorld::Hero(1);
    struct Case {
        int kind, n;
        int maxHp, maxSp, attack;
    };
    // Level 1: HP 110, SP 22, attack 11.
    for (Case c : {Case{0, 50, 160, 22, 11}, Case{0, 20000, 9999, 22, 11}, Case{0, -30000, 1, 22, 11},
                   Case{1, 5000, 1, 999, 11}, Case{2, -500, 1, 999, 1}, Case{2, 2000, 1, 999, 999},
                   Case{9, 5, 1, 999, 999}}) {
        // The cases build on each other, since the bonuses add up on one hero. Kind 0 is maximum
        // HP, 1 maximum SP and 2 attack; kind 9 changes nothing.
        h.AddStatBonus(c.kind, c.n);
        EXPECT_EQ(h.GetMaxHp(), c.maxHp) << c.kind << " " << c.n;
        EXPECT_EQ(h.GetMaxSp(), c.maxSp);
        EXPECT_EQ(h.GetBaseAttack(), c.attack);
    }
    // The bonus itself is limited, not just the resulting value. Otherwise the sum of 50, 20000
    // and -30000 would leave a deep hidden debt that later bonuses had to work off first.
    EXPECT_EQ(h.MaxHpBonus, -9999);
    EXPECT_EQ(h.AttackBonus, 999);
    EXPECT_EQ(h.Hp, 1);  // lowered with the maximum
    // Takes the attack bonus back from 999 to 0, so attack is 11 again and the sword's 7 makes 18.
    h.SubtractStatBonus(2, 999);
    TQelItemItem& sword = HeroWorld::Item(1);
    sword.ItemType = TQelItemItem::itWeapon;
    sword.AttackBonus = 7;
    sword.AgilityBonus = 2;
    h.SetEquipmentRaw(0, 1);
    EXPECT_EQ(h.GetBaseAttack(), 18);
    EXPECT_EQ(h.GetBaseAgility(), 13);
    // Attack and agility include the sword's 7 and 2; the two values of 11 are untouched by it.
    EXPECT_EQ(h.StatTotal(), 18 + 11 + 11 + 13);
}

TEST_F(Hero, RanksOfClassOrHeroWithArmour)
{
    TQelgPlayerItem& h = HeroWorld::Hero(1);
    TQelPlayerItem& r = *QelPlayer->HeroById(1);
    r.SetAttributeRank(1, 4);
    r.SetAttributeRank(2, 0);
    r.SetConditionRank(2, 4);
    QelJob->JobById(1)->SetConditionRank(2, 1);
    TQelItemItem& shield = HeroWorld::Item(2);
    shield.ItemType = TQelItemItem::itShield;
    shield.SetAttributeFlag(1, true);
    shield.SetAttributeFlag(2, true);
    TQelItemItem& sword = HeroWorld::Item(1);
    sword.ItemType = TQelItemItem::itWeapon;
    sword.SetAttributeFlag(3, true);
    EXPECT_EQ(h.GetAttributeRank(1), 4);
    EXPECT_EQ(h.GetAttributeRank(3), 2);
    h.SetEquipmentRaw(1, 2);
    h.SetEquipmentRaw(0, 1);
    EXPECT_EQ(h.GetAttributeRank(1), 4);  // clamped
    // Worn armour that carries the attribute raises the rank by one, here from 0 to 1. Attribute 1
    // already stands at 4, the top, and cannot rise.
    EXPECT_EQ(h.GetAttributeRank(2), 1);
    EXPECT_EQ(h.GetAttributeRank(3), 2);  // weapons do not protect
    EXPECT_EQ(h.GetConditionRank(2), 4);
    EXPECT_EQ(h.GetConditionRank(0), 2);
    EXPECT_EQ(h.GetConditionRank(3), 2);
    // Set directly, without ChangeClass, so the equipment stays on and just the source of the
    // ranks changes.
    h.ClassId = 1;
    EXPECT_EQ(h.GetConditionRank(2), 1);
    // The job's rank for attribute 1 is 2 and the shield adds one. The hero's own rank 4 no longer
    // counts.
    EXPECT_EQ(h.GetAttributeRank(1), 3);
}

TEST_F(Hero, ClassChangeToTheSameClassKeepsEverythingButSpareExperience)
{
    HeroLearns(2, {{1, 1}, {3, 2}});
    HeroWorld::ResetState();
    TQelgPlayerItem& h = HeroWorld::Hero(2);
    TQelItemItem& sword = HeroWorld::Item(1);
    sword.ItemType = TQelItemItem::itWeapon;
    h.SetEquipmentRaw(0, 1);
    h.ChangeClass(-1, 0, 0, 0, true);  // -1 to 0 would be a change; -1 to -1 is not
    // Fifty points are too few for level 6. They are the spare experience the next call takes
    // away, setting the total back to what level 5 needs.
    h.GainExp(50, false);
    const std::vector<int32_t> skills = h.Skills;
    h.ChangeClass(-1, 0, 0, 0, true);
    EXPECT_EQ(h.Level, 5);
    EXPECT_EQ(h.Exp, h.ExpForLevel(5));
    EXPECT_EQ(h.Skills, skills);
    EXPECT_EQ(h.EquipmentAt(0), 1);
    EXPECT_EQ(h.GetMaxHp(), 150);
    EXPECT_FALSE(h.ClassChanged);
    // Messages were asked for, yet a change to the same class prints none.
    EXPECT_TRUE(TakeLines().empty());
}

TEST_F(Hero, ClassChangeModes)
{
    HeroLearns(2, {{1, 1}, {3, 2}});
    // At level 5 the entries of levels 1 and 2 apply and the one of level 9 does not.
    JobLearns(1, {{1, 5}, {2, 6}, {9, 7}});
    TQelJobItem& job = *QelJob->JobById(1);
    // The job's attack is 22 at level 1 and 30 at level 5, against 15 for the hero at level 5. The
    // expected bonuses are the wanted value minus the job's value at the new level.
    for (int level = 1; level <= 99; ++level) job.Curves.SetValueAt(2, level, 20 + 2 * level);  // attack
    job.TwoWeapons = true;
    job.CommandSlots.SetAt(0, 3);

    struct Case {
        int levelMode, skillMode, statMode;
        int level;
        std::vector<int32_t> skills;
        int attackBonus;
        std::vector<std::string> lines;
    };
    const std::vector<Case> cases = {
        // Level kept, new skills only with their lines, stats kept (15 = 30 - 15).
        {0, 1, 0, 5, {5, 6}, -15, {LevelLine("Bron", 5), "Skill5 learned.", "Skill6 learned.", ""}},
        // Skills kept, attack halved: 15 / 2 - 30.
        {0, 0, 1, 5, {1, 2}, 7 - 30, {}},
        // Old and new skills, stats of level 1: 22 - 30.
        {0, 2, 2, 5, {1, 2, 5, 6}, 22 - 30, {LevelLine("Bron", 5), "Skill5 learned.", "Skill6 learned.", ""}},
        // Level 1 with the job's level-1 skills, bonuses cleared.
        {1, 1, 3, 1, {5}, 0, {"Skill5 learned."}},
    };
    for (const Case& c : cases) {
        // Each case starts from an unchanged hero of level 5; a class kept from the case before
        // would turn the next change into one to the same class.
        HeroWorld::ResetState();
        MessagePoolInstance->Clear();
        TQelgPlayerItem& h = HeroWorld::Hero(2);
        TQelItemItem& sword = HeroWorld::Item(1);
        sword.ItemType = TQelItemItem::itWeapon;
        QelgPartyInfo->AddItems(1, 1);
        // Wearing the sword takes the single one out of the inventory, so the count of 1 after the
        // class change proves it was sent back.
        h.Equip(0, 1);
        ASSERT_EQ(h.EquipmentAt(0), 1);
        const int hp = h.Hp = 77;
        h.ChangeClass(1, c.levelMode, c.skillMode, c.statMode, true);
        EXPECT_EQ(h.Level, c.level) << c.levelMode << c.skillMode << c.statMode;
        EXPECT_EQ(h.Skills, c.skills) << c.levelMode << c.skillMode << c.statMode;
        EXPECT_EQ(h.AttackBonus, c.attackBonus) << c.levelMode << c.skillMode << c.statMode;
        EXPECT_EQ(TakeLines(), c.lines) << c.levelMode << c.skillMode << c.statMode;
        EXPECT_EQ(h.EquipmentAt(0), 0);  // back in the inventory
        EXPECT_EQ(QelgPartyInfo->ItemCount(1), 1);
        EXPECT_TRUE(h.TwoWeapons);
        EXPECT_EQ(h.BattleCommandAt(0), 3);
        // Current HP are kept at 77 unless the new maximum is lower; a class change neither heals
        // nor refills.
        EXPECT_EQ(h.Hp, std::min(hp, h.GetMaxHp()));
        EXPECT_EQ(h.ClassId, 1);
        EXPECT_FALSE(h.ClassChanged);
        // Removing more than is held empties the entry, so the next case again adds the one and
        // only sword.
        QelgPartyInfo->RemoveItems(1, 99);
    }
}

TEST_F(Hero, ClassChangeToNoClassUsesTheHerosOwnTables)
{
    HeroLearns(2, {{1, 1}, {3, 2}, {9, 3}});
    HeroWorld::ResetState();
    TQelgPlayerItem& h = HeroWorld::Hero(2);
    // Skill mode 1 replaces the skills, so what is tested afterwards cannot be left over from the
    // hero's first list.
    h.ChangeClass(1, 0, 1, 0, false);
    ASSERT_EQ(h.ClassId, 1);
    // Back to the hero's own tables with the stats of its level 1.
    EXPECT_NO_THROW(h.ChangeClass(0, 1, 1, 2, true));
    EXPECT_EQ(h.Level, 1);
    EXPECT_EQ(h.Skills, (std::vector<int32_t>{1}));
    EXPECT_EQ(TakeLines(), (std::vector<std::string>{"Skill1 learned."}));
    // The level is 1 and the kept stats are those of level 1, so there is no difference left to
    // store as a bonus.
    EXPECT_EQ(h.AttackBonus, 0);
    // Level kept: the own list without its level-1 entries.
    h.ChangeClass(1, 0, 1, 0, false);
    // The class change before it kept the level at 1, so four more levels give 5.
    h.GainLevels(4, false);
    EXPECT_NO_THROW(h.ChangeClass(0, 0, 1, 2, true));
    EXPECT_EQ(h.Level, 5);
    // Skill 1 is left out as a level-1 entry, and skill 3 needs level 9.
    EXPECT_EQ(h.Skills, (std::vector<int32_t>{2}));
    // The hero's attack is 11 at level 1 and 15 at level 5; the bonus of -4 holds it at 11.
    EXPECT_EQ(h.AttackBonus, 11 - 15);
    // A job that does not exist raises.
    EXPECT_THROW(h.ChangeClass(7, 0, 0, 0, false), Exception);
}

TEST_F(Hero, BattleCommands)
{
    // Six commands exist in the battle settings, so 1 to 6 are valid ids. Id 9 is refused without
    // a trace: the hero does not even get a list of its own.
    QelBattle->BattleCommands.SetCount(6);
    TQelPlayerItem& r = *QelPlayer->HeroById(1);
    r.CommandSlots.ResetSlots(7);
    r.CommandSlots.SetAt(0, 1);
    r.CommandSlots.SetAt(1, 2);
    // Command 0 sits behind the numbered ones, and later additions are put in front of it. The
    // other slots stay at -1, which means empty.
    r.CommandSlots.SetAt(2, 0);
    TQelgPlayerItem& h = HeroWorld::Hero(1);
    // RawAt reads the hero's stored slots, while BattleCommandAt falls back to the database as
    // long as the hero has no list of its own.
    auto list = [&h] {
        std::vector<int> v;
        for (int p = 0; p < 7; ++p) v.push_back(h.Commands.RawAt(p));
        return v;
    };
    EXPECT_EQ(h.BattleCommandAt(1), 2);
    EXPECT_EQ(h.BattleCommandAt(6), -1);
    h.ChangeBattleCommand(9, true);  // beyond the battle settings
    EXPECT_FALSE(h.OwnCommands);
    h.ChangeBattleCommand(4, true);
    // The first accepted change copies the database list to the hero, and from then on the hero's
    // list counts.
    EXPECT_TRUE(h.OwnCommands);
    EXPECT_EQ(list(), (std::vector<int>{1, 2, 4, 0, -1, -1, -1}));
    h.ChangeBattleCommand(2, true);  // already there
    EXPECT_EQ(list(), (std::vector<int>{1, 2, 4, 0, -1, -1, -1}));
    // Removing a command closes the gap, so the entries behind it move up by one slot.
    h.ChangeBattleCommand(1, false);
    EXPECT_EQ(list(), (std::vector<int>{2, 4, 0, -1, -1, -1, -1}));
    // 1, 3, 5 and 6 go in one after another before the 0, which fills all seven slots.
    for (int id : {1, 3, 5, 6}) h.ChangeBattleCommand(id, true);
    EXPECT_EQ(list(), (std::vector<int>{2, 4, 1, 3, 5, 6, 0}));
    h.ChangeBattleCommand(0, true);  // a full list takes nothing
    EXPECT_EQ(list(), (std::vector<int>{2, 4, 1, 3, 5, 6, 0}));
    // Id 0 is not an ordinary removal: it drops all numbered commands and leaves 0 in the first
    // and the last slot.
    h.ChangeBattleCommand(0, false);
    EXPECT_EQ(list(), (std::vector<int>{0, -1, -1, -1, -1, -1, 0}));
    h.SetBattleCommand(6, 9);
    EXPECT_EQ(h.Commands.RawAt(6), 0);
}

TEST_F(Hero, CanUseItemByHeroOrClass)
{
    QelgSystem->SceneId = 1;
    TQelItemItem& potion = HeroWorld::Item(1);
    potion.ItemType = TQelItemItem::itMedicine;
    potion.SetUsableByHero(1, false);
    TQelItemItem& book = HeroWorld::Item(2);
    book.ItemType = TQelItemItem::itBook;
    book.SetUsableByHero(1, false);
    TQelgPlayerItem& h = HeroWorld::Hero(1);
    EXPECT_TRUE(h.CanUseItem(1));  // medicine ignores the hero set
    EXPECT_FALSE(h.CanUseItem(2));
    EXPECT_FALSE(h.CanUseItem(0));
    QelSystem->EquipByJob = 1;
    // Entry 1 of the job set belongs to a hero without a class. A hero of class 1 reads another
    // entry, which is why the book becomes usable below.
    book.SetUsableByJob(1, false);  // no class
    EXPECT_FALSE(h.CanUseItem(2));
    h.ClassId = 1;
    EXPECT_TRUE(h.CanUseItem(2));
}

TEST_F(Hero, SaveReadsBackByteForByte)
{
    HeroLearns(1, {{1, 3}, {1, 9}});
    HeroWorld::ResetState();
    TQelgPlayerItem& h = HeroWorld::Hero(1);
    h.SetName("Zed");
    h.SetFace("Faces", 2);
    h.GainLevels(3, false);
    h.AddStatBonus(3, 7);
    h.SetEquipmentRaw(4, 12);
    // Clears the command list, which also gives the hero a list of its own, so that the save has
    // one to store.
    h.ChangeBattleCommand(0, false);
    h.Row = 1;
    h.SetCondition(4, 3);
    const std::vector<uint8_t> bytes = QelgPlayer->SaveToBytes();

    TQelgPlayer copy;
    copy.LoadFromBytes(bytes);
    // Comparing the bytes of a second save covers all stored fields, including those not looked at
    // one by one below.
    EXPECT_EQ(copy.SaveToBytes(), bytes);
    TQelgPlayerItem& c = *copy.HeroById(1);
    EXPECT_EQ(c.GetName(), "Zed");
    EXPECT_EQ(c.Level, 4);
    EXPECT_EQ(c.DefenseBonus, 7);
    EXPECT_EQ(c.Skills, (std::vector<int32_t>{3, 9}));
    EXPECT_EQ(c.EquipmentAt(4), 12);
    EXPECT_EQ(c.GetCondition(4), 3);
    EXPECT_EQ(c.BattleCommandAt(0), 0);
    EXPECT_EQ(c.Row, 1);
}

TEST_F(Hero, SaveArraysAreBoundedByTheirChunks)
{
    // Hero 1: 9 skills claimed, 3 stored (one unknown, one repeated);
    // level 300; equipment of an unknown item; a hero 8 the database lacks.
    const std::vector<uint8_t> bytes = {
        2,                                            // two heroes
        1, 31, 2, 0x82, 0x2C, 51, 1, 9, 52, 6, 4, 0, 44, 0, 4, 0,  //
        61, 10, 1, 0, 0, 0, 0, 0, 0, 0, 30, 0,        //
        81, 1, 50, 82, 4, 1, 0, 2, 0, 0,              //
        8, 31, 1, 3, 0,
    };
    TQelgPlayer list;
    list.LoadFromBytes(bytes);
    // The list keeps the five heroes of the database whatever number the save claims; the record
    // of hero 8 is read past.
    EXPECT_EQ(list.Count(), 5);
    EXPECT_EQ(list.FindById(8), nullptr);
    TQelgPlayerItem& h = *list.HeroById(1);
    EXPECT_EQ(h.Level, 99);
    // The claimed nine skills are bounded by the chunk's own length. Of the three stored, the
    // unknown one and the repeated one are dropped, which leaves skill 4.
    EXPECT_EQ(h.Skills, (std::vector<int32_t>{4}));
    EXPECT_EQ(h.EquipmentAt(0), 1);
    // An item id the database lacks becomes an empty slot, so later lookups of worn items find a
    // record.
    EXPECT_EQ(h.EquipmentAt(4), 0);
    EXPECT_EQ(h.GetCondition(1), 1);
    EXPECT_EQ(h.GetCondition(2), 2);
    // The size follows the two stored values, not the number of conditions in the database.
    EXPECT_EQ(h.Conditions.size(), 2u);
    // Valid ids are 1 to 5 and valid positions 0 to 4. Unlike FindById, which returns null, these
    // two raise.
    EXPECT_THROW(list.HeroById(6), Exception);
    EXPECT_THROW(list.HeroAt(5), Exception);
}

// ------------------------------------------------------------ equipment

class Equipment : public ::testing::Test {
protected:
    HeroWorld world;
    enum { kSword = 1, kAxe, kShield, kMail, kHelm, kRing, kCursedAxe, kVeil, kCharm };
    // Bound when the fixture is built, so these references have to come after the world member
    // that sets up the state they refer to.
    TQelgPlayerItem& hero = HeroWorld::Hero(1);
    TQelgPartyInfo& party = *QelgPartyInfo;

    void SetUp() override
    {
        // Returns the record by reference, so a call can go on to set another field, as the axe
        // does with its two-handed flag.
        auto item = [](int id, int type) -> TQelItemItem& {
            TQelItemItem& i = HeroWorld::Item(id);
            i.ItemType = static_cast<uint8_t>(type);
            return i;
        };
        item(kSword, TQelItemItem::itWeapon);
        item(kAxe, TQelItemItem::itWeapon).TwoHanded = 1;
        item(kShield, TQelItemItem::itShield);
        item(kMail, TQelItemItem::itArmor);
        item(kHelm, TQelItemItem::itHelmet);
        item(kRing, TQelItemItem::itAccessory);
        TQelItemItem& cursed = item(kCursedAxe, TQelItemItem::itWeapon);
        cursed.TwoHanded = 1;
        cursed.Cursed = true;
        // The veil imposes condition 3 (lasting) and 4 (battle only).
        TQelItemItem& veil = item(kVeil, TQelItemItem::itHelmet);
        // Mode 1 makes the flagged conditions be imposed on the wearer. Other armour in these
        // tests uses the same flags for resistance.
        veil.ArmorConditionMode = 1;
        veil.SetConditionFlag(3, true);
        veil.SetConditionFlag(4, true);
        TQelItemItem& charm = item(kCharm, TQelItemItem::itAccessory);
        charm.ArmorConditionMode = 1;
        charm.SetConditionFlag(3, true);
        QelStatus->StatusById(3)->Persistence = 1;
        QelStatus->StatusById(4)->Persistence = 0;
        // Two of each are held, so a worn item leaves 1 and a returned one restores 2. The loop
        // relies on the enum ids being consecutive.
        for (int id = kSword; id <= kCharm; ++id) party.AddItems(id, 2);
    }
    std::vector<int> Slots() const
    {
        std::vector<int> v;
        for (int s = 0; s < 5; ++s) v.push_back(hero.EquipmentAt(s));
        return v;
    }
};

TEST_F(Equipment, SlotsTakeTheirKinds)
{
    struct Case {
        int slot, item;
        bool fits, fitsTwoWeapons;
    };
    // Slot 1 changes its kind with TwoWeapons: it takes either the shield or a weapon, not both.
    // Item 0 fits because it empties the slot, while ids 21 and -1 name no item and fit nowhere.
    for (Case c : {Case{0, kSword, true, true}, Case{0, kShield, false, false}, Case{1, kShield, true, false},
                   Case{1, kSword, false, true}, Case{2, kMail, true, true}, Case{2, kHelm, false, false},
                   Case{3, kHelm, true, true}, Case{4, kRing, true, true}, Case{4, kMail, false, false},
                   Case{0, 0, true, true}, Case{0, 21, false, false}, Case{0, -1, false, false}}) {
        hero.TwoWeapons = false;
        EXPECT_EQ(hero.CanEquip(c.slot, c.item), c.fits) << c.slot << " " << c.item;
        hero.TwoWeapons = true;
        EXPECT_EQ(hero.CanEquip(c.slot, c.item), c.fitsTwoWeapons) << c.slot << " " << c.item;
    }
    hero.TwoWeapons = false;
    HeroWorld::Item(kSword).SetUsableByHero(1, false);
    EXPECT_FALSE(hero.CanEquip(0, kSword));
    // With this setting the hero's own set is ignored altogether, so the ban on hero 1 no longer
    // matters.
    QelSystem->EquipByJob = 1;  // then the class set decides
    EXPECT_TRUE(hero.CanEquip(0, kSword));
    HeroWorld::Item(kSword).SetUsableByJob(1, false);
    EXPECT_FALSE(hero.CanEquip(0, kSword));
}

TEST_F(Equipment, EquipExchangesWithTheInventory)
{
    hero.Equip(0, kSword);
    EXPECT_EQ(party.ItemCount(kSword), 1);
    hero.Equip(0, kSword);  // the same: nothing
    // Without the early exit the exchange would run for nothing; a count of 0 or 2 here would show
    // that one side of it was skipped.
    EXPECT_EQ(party.ItemCount(kSword), 1);
    hero.Equip(1, kShield);
    hero.Equip(0, kShield);  // does not fit
    EXPECT_EQ(Slots(), (std::vector<int>{kSword, kShield, 0, 0, 0}));
    // A two-handed weapon sends the shield back.
    hero.Equip(0, kAxe);
    EXPECT_EQ(Slots(), (std::vector<int>{kAxe, 0, 0, 0, 0}));
    // The exchange returns both the replaced weapon and the shield, 1 + 1 = 2 for each, and takes
    // a single axe.
    EXPECT_EQ(party.ItemCount(kSword), 2);
    EXPECT_EQ(party.ItemCount(kShield), 2);
    EXPECT_EQ(party.ItemCount(kAxe), 1);
    // And a shield sends the two-handed weapon back.
    hero.Equip(1, kShield);
    EXPECT_EQ(Slots(), (std::vector<int>{0, kShield, 0, 0, 0}));
    EXPECT_EQ(party.ItemCount(kAxe), 2);
    hero.Unequip(1);
    EXPECT_EQ(party.ItemCount(kShield), 2);
    hero.Equip(7, kSword);  // no such slot
    EXPECT_EQ(Slots(), (std::vector<int>{0, 0, 0, 0, 0}));
    // An item not held is still worn (events may dress a hero).
    party.RemoveItems(kMail, 99);
    // The inventory count stops at 0 and does not go negative. Taking the mail off later still
    // adds one, so the party ends up with an item it did not hold.
    hero.Equip(2, kMail);
    EXPECT_EQ(hero.EquipmentAt(2), kMail);
    EXPECT_EQ(party.ItemCount(kMail), 0);
    hero.Unequip(2);
    EXPECT_EQ(party.ItemCount(kMail), 1);
}

TEST_F(Equipment, CursedTwoHandedWeaponHoldsTheOtherHand)
{
    hero.Equip(0, kCursedAxe);
    hero.Equip(1, kShield);
    // The curse reverses the usual outcome: the shield is refused and stays in the inventory,
    // where an ordinary two-handed axe would have given way.
    EXPECT_EQ(Slots(), (std::vector<int>{kCursedAxe, 0, 0, 0, 0}));
    EXPECT_EQ(party.ItemCount(kShield), 2);
    hero.TwoWeapons = true;
    // Unequip takes the weapon off although it is cursed; the curse shows when another item is put
    // into either hand. The rule holds as well with the weapon in slot 1.
    hero.Unequip(0);
    hero.Equip(1, kCursedAxe);
    hero.Equip(0, kSword);
    EXPECT_EQ(Slots(), (std::vector<int>{0, kCursedAxe, 0, 0, 0}));
    EXPECT_EQ(party.ItemCount(kSword), 2);
    // A cursed weapon for one hand leaves the other hand free.
    hero.SetEquipmentRaw(1, 0);
    HeroWorld::Item(kCursedAxe).TwoHanded = 0;
    hero.Equip(0, kCursedAxe);
    hero.Equip(1, kSword);
    EXPECT_EQ(Slots(), (std::vector<int>{kCursedAxe, kSword, 0, 0, 0}));
}

TEST_F(Equipment, RawSettingKeepsTheTwoHandedRule)
{
    hero.SetEquipmentRaw(1, kShield);
    hero.SetEquipmentRaw(0, kAxe);
    // The item set last wins: the axe clears the shield, and the shield set again clears the axe.
    EXPECT_EQ(Slots(), (std::vector<int>{kAxe, 0, 0, 0, 0}));
    hero.SetEquipmentRaw(1, kShield);
    EXPECT_EQ(Slots(), (std::vector<int>{0, kShield, 0, 0, 0}));
    hero.SetEquipmentRaw(3, kHelm);
    EXPECT_EQ(party.ItemCount(kShield), 2);  // no exchange
}

TEST_F(Equipment, ImposedConditionsComeAndGoWithTheArmour)
{
    hero.Equip(3, kVeil);
    EXPECT_EQ(hero.GetCondition(3), 1);
    EXPECT_EQ(hero.GetCondition(4), 0);  // not lasting, not in battle
    // The charm imposes condition 3 too, so removing the veil must first look at the other worn
    // items before it lifts the condition.
    hero.Equip(4, kCharm);
    hero.Unequip(3);
    EXPECT_EQ(hero.GetCondition(3), 1);  // the charm still imposes it
    hero.Unequip(4);
    EXPECT_EQ(hero.GetCondition(3), 0);

    // Scene 2 counts as the battle here, and so the veil now imposes the battle-only condition 4
    // as well.
    QelgSystem->SceneId = 2;
    hero.Equip(3, kVeil);
    EXPECT_EQ(hero.GetCondition(4), 1);
    QelgSystem->SceneId = 0;
    hero.SetCondition(3, 0);
    hero.SetCondition(4, 0);
    // This call imposes both conditions although the scene is no longer the battle; the test for
    // lasting conditions applies on equipping, not here.
    hero.ApplyEquipmentConditions();
    EXPECT_EQ(hero.GetCondition(3), 1);
    EXPECT_EQ(hero.GetCondition(4), 1);
}

TEST_F(Equipment, ResetWearsTheInitialEquipment)
{
    TQelPlayerItem& r = *QelPlayer->HeroById(1);
    r.SetInitialEquipmentAt(0, kAxe);
    r.SetInitialEquipmentAt(1, kShield);
    r.SetInitialEquipmentAt(2, kRing);  // does not fit
    r.SetInitialEquipmentAt(3, kVeil);
    hero.Reset();
    // The axe needs both hands, so the initial shield is left out, and the ring does not belong in
    // slot 2.
    EXPECT_EQ(Slots(), (std::vector<int>{kAxe, 0, 0, kVeil, 0}));
    // Reset writes this correction into the database record itself, so it changes shared data and
    // not just this hero.
    EXPECT_EQ(r.InitialEquipmentAt(1), 0);  // for later resets too
    EXPECT_EQ(hero.GetCondition(3), 1);
    EXPECT_EQ(hero.GetCondition(4), 0);
    EXPECT_EQ(party.ItemCount(kAxe), 2);  // the inventory is not touched
}

TEST_F(Equipment, CandidatesOfASlot)
{
    HeroWorld::Item(kAxe).SetUsableByHero(1, false);
    auto candidates = [this](int slot) {
        std::vector<int> ids;
        // The count includes one entry more than there are fitting items: the last one is item 0,
        // which stands for taking the slot's item off. Hence the loop stops one earlier.
        for (int n = 0; n < hero.EquipCandidateCount(slot) - 1; ++n) ids.push_back(hero.EquipCandidateAt(slot, n));
        return ids;
    };
    EXPECT_EQ(candidates(0), (std::vector<int>{kSword, kCursedAxe}));
    EXPECT_EQ(candidates(1), (std::vector<int>{kShield}));
    EXPECT_EQ(candidates(3), (std::vector<int>{kHelm, kVeil}));
    EXPECT_EQ(hero.EquipCandidateAt(3, 2), 0);
    hero.TwoWeapons = true;
    // With two weapons slot 1 offers weapons in place of shields. The axe is still missing because
    // this hero may not use it.
    EXPECT_EQ(candidates(1), (std::vector<int>{kSword, kCursedAxe}));
}

TEST_F(Equipment, BattleItemListAddsSkillEquipment)
{
    TQelItemItem& potion = HeroWorld::Item(10);
    potion.ItemType = TQelItemItem::itMedicine;
    party.AddItems(10, 98);
    HeroWorld::Item(kRing).UsableAsSkill = true;
    HeroWorld::Item(kSword).UsableAsSkill = true;
    // The potion is turned into an accessory after it was stocked, so the same item is held 98
    // times and can also be worn.
    HeroWorld::Item(10).ItemType = TQelItemItem::itAccessory;
    HeroWorld::Item(10).UsableAsSkill = true;
    hero.SetEquipmentRaw(4, 10);
    hero.SetEquipmentRaw(0, kSword);
    hero.BuildBattleItemList();
    // Nine kinds from the fixture and item 10. Called without an argument it counts the entries;
    // with an index it gives the quantity of one entry.
    EXPECT_EQ(hero.BattleItemCount(), 10);
    EXPECT_EQ(hero.BattleItemId(0), kSword);
    // Two in the inventory and one worn, because raw setting takes nothing from the stock. The
    // ring has the same flag but is not worn, so it adds nothing.
    EXPECT_EQ(hero.BattleItemCount(0), 3);
    EXPECT_EQ(hero.BattleItemId(9), 10);
    EXPECT_EQ(hero.BattleItemCount(9), 99);
    party.AddItems(10, 1);
    hero.BuildBattleItemList();
    // 99 held and one worn would make 100; the quantity stays at the limit of 99.
    EXPECT_EQ(hero.BattleItemCount(9), 99);
    EXPECT_EQ(hero.BattleItemId(10), 0);
    hero.AddBattleItem(0, 5);
    hero.AddBattleItem(15, 0);
    hero.AddBattleItem(12, 300);
    // An id of 0 and a quantity of 0 add no entry. The third call adds item 12, with 300 cut to
    // 99.
    EXPECT_EQ(hero.BattleItemCount(), 11);
    EXPECT_EQ(hero.BattleItemId(10), 12);
    EXPECT_EQ(hero.BattleItemCount(10), 99);
}

TEST_F(Equipment, HandRulesAndWeaponAnswers)
{
    TQelItemItem& sword = HeroWorld::Item(kSword);
    sword.AttackBonus = 20;
    sword.AgilityBonus = 4;
    sword.CriticalBonus = 5;
    sword.HitRate = 70;
    sword.AnimationId = 11;
    sword.DoubleAttack = true;
    sword.AttackSpCost = 3;
    sword.SetAttributeFlag(1, true);
    sword.SetConditionFlag(2, true);
    sword.ConditionPercent = 30;
    TQelItemItem& axe = HeroWorld::Item(kAxe);
    // The axe must be one-handed here, or it would push the sword out of the first hand.
    axe.TwoHanded = 0;
    axe.AttackBonus = 40;
    // A negative hit rate means the weapon has none of its own, and the unarmed rate of 90
    // applies.
    axe.HitRate = -1;
    axe.AnimationId = 12;
    axe.AttackAll = true;
    axe.SetAttributeFlag(2, true);
    axe.SetConditionFlag(2, true);
    axe.ConditionPercent = 45;
    TQelItemItem& shield = HeroWorld::Item(kShield);
    shield.AttackBonus = 3;
    shield.PreventCritical = true;
    TQelItemItem& mail = HeroWorld::Item(kMail);
    mail.AttackBonus = 1;
    mail.SetConditionFlag(2, true);
    mail.ConditionPercent = 60;
    TQelPlayerItem& r = *QelPlayer->HeroById(1);
    r.CriticalHits = true;
    // One critical in 30 attacks, so the rate in percent is 100 / 30, about 3.33.
    r.CriticalChance = 30;
    r.UnarmedAnimation = 9;

    // Unarmed.
    EXPECT_EQ(hero.GetHitRate(), 90);
    EXPECT_EQ(hero.AttackAnimationId(), 9);
    EXPECT_EQ(hero.SecondAttackAnimationId(), 0);
    EXPECT_NEAR(hero.GetCriticalRate(), 100.0 / 30, 1e-9);
    EXPECT_EQ(hero.AttackSpCost(), 0);

    hero.TwoWeapons = true;
    hero.SetEquipmentRaw(0, kSword);
    hero.SetEquipmentRaw(1, kAxe);
    hero.SetEquipmentRaw(2, kMail);
    struct Case {
        int hand;
        int attack, agility, hit;
        double critical;
        bool twice, attribute1, attribute2;
        int chance, sp;
    };
    // Each hand counts the base, the mail and its own weapon, but not the other weapon: 11 + 1 +
    // 20 = 32 with the sword, 11 + 1 + 40 = 52 with the axe. The sword's critical bonus, double
    // attack and SP cost likewise stay with its hand.
    for (Case c : {Case{0, 11 + 1 + 20, 11 + 4, 70, 100.0 / 30 + 5, true, true, false, 30, 3},
                   Case{1, 11 + 1 + 40, 11, 90, 100.0 / 30, false, false, true, 45, 0}}) {
        hero.AttackingHand = c.hand;
        EXPECT_EQ(hero.HandAttack(), c.attack) << c.hand;
        EXPECT_EQ(hero.GetHandAgility(c.hand), c.agility) << c.hand;
        EXPECT_EQ(hero.GetHitRate(), c.hit) << c.hand;
        EXPECT_NEAR(hero.GetCriticalRate(), c.critical, 1e-9) << c.hand;
        EXPECT_EQ(hero.AttacksTwice(), c.twice) << c.hand;
        EXPECT_EQ(hero.HandHasWeaponAttribute(1), c.attribute1) << c.hand;
        EXPECT_EQ(hero.HandHasWeaponAttribute(2), c.attribute2) << c.hand;
        EXPECT_EQ(hero.HandWeaponConditionChance(2), c.chance) << c.hand;
        EXPECT_EQ(hero.AttackSpCost(), c.sp) << c.hand;
    }
    EXPECT_TRUE(hero.HasWeaponAttribute(1));
    EXPECT_TRUE(hero.HasWeaponAttribute(2));
    EXPECT_FALSE(hero.HasWeaponAttribute(3));
    // The higher of the two weapons' chances, 30 and 45, not their sum.
    EXPECT_EQ(hero.GetWeaponConditionChance(2), 45);
    EXPECT_EQ(hero.GetArmorConditionResist(2), 60);
    EXPECT_EQ(hero.GetArmorConditionResist(3), 0);
    EXPECT_TRUE(hero.AttacksAll());
    EXPECT_FALSE(hero.PreventsCriticals());
    // These two are tied to the slots, so they give the sword's 11 and the axe's 12 although
    // AttackingHand is still 1.
    EXPECT_EQ(hero.AttackAnimationId(), 11);
    EXPECT_EQ(hero.SecondAttackAnimationId(), 12);
    // The plain attack value adds up all worn items, both weapons included, which is why it
    // differs from the value of a single hand.
    EXPECT_EQ(hero.GetBaseAttack(), 11 + 20 + 40 + 1);

    // A shield in the second hand counts for both hands.
    hero.TwoWeapons = false;
    hero.SetEquipmentRaw(1, kShield);
    hero.AttackingHand = 0;
    EXPECT_EQ(hero.HandAttack(), 11 + 1 + 20 + 3);
    EXPECT_TRUE(hero.PreventsCriticals());
    EXPECT_EQ(hero.SecondAttackAnimationId(), 0);
    // Criticals off, or a rate of 0, give only the weapon's bonus.
    r.CriticalChance = 0;
    // A chance of 0 must be caught before the division 100 / chance.
    EXPECT_NEAR(hero.GetCriticalRate(), 5, 1e-9);
    r.CriticalChance = 30;
    r.CriticalHits = false;
    EXPECT_NEAR(hero.GetCriticalRate(), 5, 1e-9);
}

TEST_F(Equipment, StepEffectsOfConditions)
{
    // The step effects flash the screen through the global record, so it has to exist before the
    // first call; it is freed again at the end of the test.
    CreateScreenRecord();
    TQelStatusItem& poison = *QelStatus->StatusById(2);
    // Kind 0 takes away and kind 1 gives back. Poison costs 10 HP on each fourth step, and the
    // other condition restores 2 SP on each third.
    poison.HpEffectKind = 0;
    poison.HpMapSteps = 4;
    poison.HpMapAmount = 10;
    TQelStatusItem& calm = *QelStatus->StatusById(5);
    calm.SpEffectKind = 1;
    calm.SpMapSteps = 3;
    calm.SpMapAmount = 2;
    hero.SetCondition(2, 1);
    hero.SetCondition(5, 1);
    hero.Hp = 50;
    hero.Sp = 5;
    struct Case {
        int steps, hp, sp;
        bool flash;
    };
    // 7 is a multiple of neither interval. 8 costs HP, 50 to 40; 9 restores SP, 5 to 7; 12 is a
    // multiple of 3 and 4 and does both. The flash goes with the poison, not with the SP gain.
    for (Case c : {Case{7, 50, 5, false}, Case{8, 40, 5, true}, Case{9, 40, 7, false}, Case{12, 30, 9, true}}) {
        // Clears the flash of the case before, which would otherwise still be counted in this one.
        QelgScreen->Reset();
        party.Steps = c.steps;
        hero.ApplyStepConditionEffects();
        EXPECT_EQ(hero.Hp, c.hp) << c.steps;
        EXPECT_EQ(hero.Sp, c.sp) << c.steps;
        EXPECT_EQ(QelgScreen->GetFlashStrength() > 0, c.flash) << c.steps;
    }
    // Modes other than 0 and 1 do nothing.
    poison.HpEffectKind = 2;
    calm.SpEffectKind = 2;
    party.Steps = 12;
    hero.ApplyStepConditionEffects();
    EXPECT_EQ(hero.Hp, 30);
    EXPECT_EQ(hero.Sp, 9);
    poison.HpEffectKind = 0;
    hero.Hp = 5;
    party.Steps = 16;
    hero.ApplyStepConditionEffects();
    // 5 - 10 would be negative, but walking does not kill: the loss stops at 1 HP.
    EXPECT_EQ(hero.Hp, 1);
    // A dead hero neither loses nor gains, but the screen still flashes.
    hero.Hp = 0;
    // The steps are still 16, a multiple of poison's 4, so the effect is due again and only the HP
    // change is held back.
    QelgScreen->Reset();
    hero.ApplyStepConditionEffects();
    EXPECT_EQ(hero.Hp, 0);
    EXPECT_GT(QelgScreen->GetFlashStrength(), 0);
    FreeScreenRecord();
}

TEST_F(Equipment, HandDamageUsesOnlyTheAttackingHand)
{
    TQelItemItem& sword = HeroWorld::Item(kSword);
    sword.AttackBonus = 89;  // hand attack 100
    sword.SetAttributeFlag(1, true);
    TQelItemItem& axe = HeroWorld::Item(kAxe);
    axe.TwoHanded = 0;
    axe.SetAttributeFlag(2, true);
    // Both attributes get the same kind, so the hands differ by the attribute their weapon carries
    // and not by how attributes combine.
    QelAttrib->AttribById(1)->AttribKind = 0;
    QelAttrib->AttribById(2)->AttribKind = 0;
    hero.TwoWeapons = true;
    hero.SetEquipmentRaw(0, kSword);
    hero.SetEquipmentRaw(1, kAxe);
    TQelgPlayerItem& target = HeroWorld::Hero(2);  // defence 15, a hero target
    target.Row = 0;
    hero.Row = 1;
    hero.AttackingHand = 0;
    // 100 / 2 - 15 / 4 = 47; attribute 1 at rank C: 100%.
    const int plain = hero.HandAttackDamage(target);
    // Integer division: 100 / 2 = 50 and 15 / 4 = 3, hence 47. The rate is looked up by the
    // target's rank instead of being written as 100, so the check follows the database values.
    EXPECT_EQ(plain, 47 * QelAttrib->AttribById(1)->Rate(target.GetEffectiveAttributeRank(1)) / 100);
    TQelPlayerItem& t = *QelPlayer->HeroById(2);
    t.SetAttributeRank(2, 0);  // weak to the other hand only
    // The axe's attribute 2 is now at another rank for the target, but the sword is attacking, so
    // the damage must not change.
    EXPECT_EQ(hero.HandAttackDamage(target), plain);
    hero.AttackingHand = 1;
    // The right side is the damage before any attribute. With the axe attacking, the changed rank
    // of attribute 2 has to show as a difference from it.
    EXPECT_NE(hero.HandAttackDamage(target), hero.HandAttack() / 2 - 15 / 4);
}

}  // namespace
