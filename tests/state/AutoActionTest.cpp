// A hero's automatic choice of action in battle: the scores of skills and
// normal attacks on each target, the skill or attack chosen and its target,
// and the forced attacks of conditions.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "database/QD_BattleSet.h"
#include "database/QD_Database.h"
#include "database/QD_Item.h"
#include "database/QD_MonGroup.h"
#include "database/QD_Monster.h"
#include "database/QD_Player.h"
#include "database/QD_Resource.h"
#include "platform/Random.h"
#include "scenes/QS_Battle.h"
#include "state/QGD_Monster.h"
#include "state/QGD_PartyInfo.h"
#include "state/QGD_Player.h"
#include "state/QGD_System.h"
#include "tests/support/TempFolder.h"

namespace {

using Act = TQelgUnitActItem;

// Three monsters of 40 HP and no defence; heroes of 100 HP whose attack is
// 32 (a normal attack takes 32/2 = 16, 20 from the front row); skills 1..6
// whose amount is exactly their base effect.
class AutoAction : public ::testing::Test {
protected:
    void SetUp() override
    {
        GameFolder = game.path();
        root = std::make_unique<TQelDatabaseRoot>();
        TQelDatabaseRoot::ResetList(*QelMonster, 1);
        TQelDatabaseRoot::ResetList(*QelMonGroup, 1);
        TQelDatabaseRoot::ResetList(*QelSkill, 6);
        TQelDatabaseRoot::ResetList(*QelStatus, 4);
        TQelDatabaseRoot::ResetList(*QelPlayer, 3);
        TQelMonsterItem& m = *QelMonster->MonsterById(1);
        m.MaxHp = 40, m.Defense = 0, m.Spirit = 0;
        m.Actions.Clear();
        for (int i = 0; i < 3; ++i) {
            TQelMonGroupMonsterItem& member = *QelMonGroup->MonGroupById(1)->Members.Add();
            member.MonsterId = 1;
            member.X = 60 + 60 * i;
            member.Y = 100;
        }
        for (TQelPlayerItem& h : *QelPlayer)
            for (int level = 1; level <= 99; ++level) {
                h.Curves.SetValueAt(0, level, 100);
                h.Curves.SetValueAt(1, level, 0);
                h.Curves.SetValueAt(2, level, 32);
            }
        for (TQelSkillItem& s : *QelSkill) {
            s.AttackInfluence = s.SpiritInfluence = s.Variance = 0;
            s.AffectsHp = true;
            s.SpCost = 0;
        }
        QelSystem->PartyCount = 0;
        CreateSystemRecord();
        CreateMonsterTroop();
        QelgPlayer = new TQelgPlayer();
        QelgPartyInfo = new TQelgPartyInfo();
        BattleScene = &battle;
        QelgSystem->SceneId = 2;
        for (int id = 1; id <= 3; ++id) QelgPartyInfo->AddMember(id);
        for (int id = 1; id <= 3; ++id) Hero(id).Hp = 100;
        QelgMonster->SetupTroop(1);
        platform::seedRandom(2024);
    }
    void TearDown() override
    {
        BattleScene = nullptr;
        delete QelgPartyInfo;
        QelgPartyInfo = nullptr;
        delete QelgPlayer;
        QelgPlayer = nullptr;
        FreeMonsterTroop();
        FreeSystemRecord();
        root.reset();
        GameFolder.clear();
    }

    static TQelSkillItem& Skill(int id) { return *QelSkill->SkillById(id); }
    static TQelgPlayerItem& Hero(int id) { return *QelgPlayer->HeroById(id); }
    static TQelgMonsterItem& Monster(int index) { return *QelgMonster->MonsterAt(index); }
    static TQelStatusItem& Condition(int id) { return *QelStatus->StatusById(id); }
    static void SetSkill(int id, int scope, int amount, int cost = 0)
    {
        Skill(id).Scope = static_cast<uint8_t>(scope);
        Skill(id).BaseEffect = amount;
        Skill(id).SpCost = cost;
    }
    static void SetAttack(int heroId, int attack)
    {
        for (int level = 1; level <= 99; ++level) QelPlayer->HeroById(heroId)->Curves.SetValueAt(2, level, attack);
    }
    static void GiveSp(TQelgPlayerItem& h, int maxSp)
    {
        for (int level = 1; level <= 99; ++level) QelPlayer->HeroById(h.Id)->Curves.SetValueAt(1, level, maxSp);
        h.Sp = maxSp;
    }
    // The random term the next draw of the generator will give.
    static double NextRandomTerm(uint32_t seed)
    {
        platform::seedRandom(seed);
        const double t = Random(100) / 100.0;
        platform::seedRandom(seed);
        return t;
    }

    testsupport::TempFolder game;
    std::unique_ptr<TQelDatabaseRoot> root;
    TQelBattleScene battle;
};

TEST_F(AutoAction, EnemySkillScoresTheShareOfHpTakenWithBonusesForAKillAndTheFirstLivingMonster)
{
    struct Case {
        int amount, cost, maxSp, targetHp, target;
        bool firstDead;
        double expected;
    };
    const Case cases[] = {
        {40, 0, 0, 40, 0, false, 2.75},  // a kill on the first living monster
        {99, 0, 0, 40, 1, false, 1.5},   // a kill elsewhere
        {10, 0, 0, 40, 1, false, 0.25},
        {10, 0, 0, 40, 0, false, 0.875},
        {10, 0, 0, 40, 1, true, 0.875},       // the first monster is dead: the second is first living
        {10, 10, 20, 40, 1, false, 0.125},    // 0.25 - 0.25 * 10/20
        {10, 10, 20, 40, 0, false, 0.6875},   // first living after the cost share
        {40, 20, 20, 40, 1, false, 1.25},     // the kill's 1.5 less the cost share
        {1, 40, 40, 40, 1, false, 0.0},       // never below 0
        {1, 40, 40, 40, 0, false, 0.5},       // ... then the first-living bonus
        {0, 0, 0, 40, 1, false, 0.0},
        {30, 0, 0, 30, 2, false, 1.5},        // r compares the HP now, not the maximum
        {99, 0, 0, 100, 1, false, 0.99},      // nearly a kill is no kill
    };
    for (const Case& c : cases) {
        SetSkill(1, TQelSkillItem::scOneEnemy, c.amount, c.cost);
        GiveSp(Hero(1), c.maxSp);
        Monster(0).Hp = c.firstDead ? 0 : 40;
        Monster(1).Hp = Monster(2).Hp = 40;
        Monster(c.target).Hp = c.targetHp;
        EXPECT_DOUBLE_EQ(Hero(1).ScoreSkillOn(1, Monster(c.target)), c.expected)
            << c.amount << " cost " << c.cost << "/" << c.maxSp << " on " << c.target;
    }
}

TEST_F(AutoAction, TheCostShareTakesTheFullCostEvenWhenArmourHalvesIt)
{
    TQelDatabaseRoot::ResetList(*QelItem, 1);
    TQelItemItem& armour = *QelItem->ItemById(1);
    armour.ItemType = TQelItemItem::itArmor;
    armour.HalfSpCost = true;
    Hero(1).SetEquipmentRaw(2, 1);
    ASSERT_TRUE(Hero(1).HalvesSpCost());
    GiveSp(Hero(1), 20);
    SetSkill(1, TQelSkillItem::scOneEnemy, 10, 10);
    EXPECT_DOUBLE_EQ(Hero(1).ScoreSkillOn(1, Monster(1)), 0.125);
    Skill(1).SpCostByPercent = 1;
    Skill(1).SpCostPercent = 50;  // 10 of 20
    EXPECT_DOUBLE_EQ(Hero(1).ScoreSkillOn(1, Monster(1)), 0.125);
}

TEST_F(AutoAction, EnemySkillScoresZeroOnDeadOrHiddenMonstersAndWithoutAnHpEffect)
{
    SetSkill(1, TQelSkillItem::scAllEnemies, 20);
    Monster(1).Hp = 0;
    EXPECT_EQ(Hero(1).ScoreSkillOn(1, Monster(1)), 0);
    Monster(2).Present = false;
    EXPECT_EQ(Hero(1).ScoreSkillOn(1, Monster(2)), 0);
    EXPECT_DOUBLE_EQ(Hero(1).ScoreSkillOn(1, Monster(0)), 1.5 * 0.5 + 0.5);
    Skill(1).AffectsHp = false;
    EXPECT_EQ(Hero(1).ScoreSkillOn(1, Monster(0)), 0);
}

TEST_F(AutoAction, AllySkillScoresTheShareOfMaxHpRestoredOrARevive)
{
    struct Case {
        int amount, cost, maxSp, targetHp;
        bool revives, affectsHp;
        double expected;
    };
    const Case cases[] = {
        {50, 0, 0, 100, false, true, 0.0},    // full HP: nothing to restore
        {50, 0, 0, 70, false, true, 0.3},     // only the missing 30 count
        {20, 0, 0, 50, false, true, 0.2},
        {20, 10, 20, 50, false, true, 0.2 - 0.125 * 0.5},
        {1, 20, 20, 50, false, true, 0.0},
        {20, 0, 0, 50, false, false, 0.0},
        {0, 0, 0, 0, true, true, 1.0},        // revive with base effect 0
        {500, 5, 10, 0, true, true, 1.5},     // no cost share for a revive
        {50, 0, 0, 0, false, true, 0.0},      // a dead ally without a revive
        {250, 0, 0, 0, true, false, 1.25},
    };
    for (const Case& c : cases) {
        SetSkill(2, TQelSkillItem::scOneAlly, c.amount, c.cost);
        Skill(2).AffectsHp = c.affectsHp;
        Skill(2).ClearFlagSets();
        if (c.revives) Skill(2).SetConditionFlag(1, true);
        GiveSp(Hero(1), c.maxSp);
        Hero(2).Hp = c.targetHp;
        EXPECT_DOUBLE_EQ(Hero(1).ScoreSkillOn(2, Hero(2)), c.expected) << c.amount << " on " << c.targetHp;
    }
}

TEST_F(AutoAction, SkillScoreCombinesTargetsByScopeAndAddsTheRandomTerm)
{
    // Amount 30 on monsters of 40, 20 and 40 HP: 1.625 (first living), 1.5
    // (a kill), 0.75; on heroes lacking 10, 40 and 0 HP: 0.1, 0.3, 0.
    Monster(1).Hp = 20;
    Hero(1).Hp = 90;
    Hero(2).Hp = 60;
    struct Case {
        int scope;
        double base;  // the score before the random term
    };
    const Case cases[] = {
        {TQelSkillItem::scOneEnemy, 1.625},
        {TQelSkillItem::scAllEnemies, 1.625 + 1.5 + 0.75},
        {TQelSkillItem::scSelf, 0.1},
        {TQelSkillItem::scOneAlly, 0.3},
        {TQelSkillItem::scParty, 0.1 + 0.3},
    };
    for (const Case& c : cases) {
        SetSkill(3, c.scope, 30);
        const double r = NextRandomTerm(77);
        EXPECT_DOUBLE_EQ(Hero(1).ScoreSkill(3), c.base + r) << "scope " << c.scope;
    }
}

TEST_F(AutoAction, SkillScoresZeroWhenItCannotBeUsedOrIsNotANormalKind)
{
    SetSkill(4, TQelSkillItem::scOneEnemy, 10, 5);
    Hero(1).Sp = 4;  // too little SP
    EXPECT_EQ(Hero(1).ScoreSkill(4), 0);
    Hero(1).Sp = 5;
    EXPECT_GT(Hero(1).ScoreSkill(4), 0);
    Skill(4).SkillKind = TQelSkillItem::skSwitch;
    Skill(4).SwitchInBattle = true;  // usable in battle, but never chosen
    EXPECT_TRUE(Hero(1).CanUseSkill(4));
    EXPECT_EQ(Hero(1).ScoreSkill(4), 0);
    // A zero score draws no random term.
    Skill(4).SkillKind = TQelSkillItem::skNormal;
    Skill(4).AffectsHp = false;
    platform::seedRandom(5);
    EXPECT_EQ(Hero(1).ScoreSkill(4), 0);
    const int next = Random(1000);
    platform::seedRandom(5);
    EXPECT_EQ(Random(1000), next);
}

TEST_F(AutoAction, AttackScoreTakesTheAllWeaponDamageShareWithTheSameBonuses)
{
    struct Case {
        int row, hp, target;
        double base;
    };
    const Case cases[] = {
        {0, 40, 1, 1.5 * 0.5},        // 20 of 40 from the front row
        {1, 40, 1, 1.5 * 0.4},        // 16 of 40 from the back
        {0, 40, 0, 1.5 * 1.25},       // first living: 1.5 * 0.5 + 0.5
        {0, 20, 1, 1.5 * 1.5},        // a kill
        {0, 20, 0, 1.5 * 2.75},
        {0, 0, 1, -1},                // dead: 0 and no random term
    };
    for (const Case& c : cases) {
        Hero(1).Row = c.row;
        Monster(1).Hp = 40;
        Monster(c.target).Hp = c.hp;
        const double r = NextRandomTerm(9);
        const double expected = c.base < 0 ? 0 : r + c.base;
        EXPECT_DOUBLE_EQ(Hero(1).ScoreAttackOn(Monster(c.target)), expected) << c.row << " " << c.hp;
    }
    Monster(0).Hp = 0;
    Monster(1).Hp = 0;
    Monster(2).Hp = 0;
    EXPECT_EQ(Hero(1).ScoreAttack(), 0);
}

TEST_F(AutoAction, ConditionsDecideBeforeAnyScore)
{
    Condition(1).Restriction = 1;  // cannot act
    Condition(2).Restriction = 2;  // attacks enemies at random
    Condition(3).Restriction = 3;  // attacks allies at random
    Hero(1).Action->Kind = Act::akSkill;
    Hero(1).Action->SkillId = 3;
    Hero(1).SetCondition(1, 1);
    Hero(1).ChooseAutoAction();
    EXPECT_EQ(Hero(1).Action->Kind, Act::akNone);
    EXPECT_EQ(Hero(1).Action->SkillId, 0);
    Hero(1).SetCondition(1, 0);

    Monster(0).Hp = 0;  // dead members can still be named
    Monster(1).Present = false;
    Hero(1).SetCondition(2, 1);
    std::vector<int> seen(3);
    for (int i = 0; i < 300; ++i) {
        Hero(1).ChooseAutoAction();
        ASSERT_EQ(Hero(1).Action->Kind, Act::akBasic);
        ASSERT_EQ(Hero(1).Action->TargetKind, Act::tkOneMonster);
        ASSERT_GE(Hero(1).Action->TargetIndex, 0);
        ASSERT_LT(Hero(1).Action->TargetIndex, 3);
        seen[size_t(Hero(1).Action->TargetIndex)] += 1;
    }
    for (int n : seen) EXPECT_GT(n, 60);
    Hero(1).SetCondition(2, 0);

    QelgPartyInfo->RemoveMember(3);
    Hero(1).SetCondition(3, 1);
    std::vector<int> heroes(3);
    for (int i = 0; i < 200; ++i) {
        Hero(1).ChooseAutoAction();
        ASSERT_EQ(Hero(1).Action->Kind, Act::akBasic);
        ASSERT_EQ(Hero(1).Action->TargetKind, Act::tkOneHero);
        heroes[size_t(Hero(1).Action->TargetIndex)] += 1;
    }
    EXPECT_GT(heroes[0], 60);
    EXPECT_GT(heroes[1], 60);
    EXPECT_EQ(heroes[2], 0);
}

TEST_F(AutoAction, ChoosesTheSkillThatBeatsTheAttackWithItsTarget)
{
    // Hero 2 (party slot 1) does no damage with a normal attack, which then
    // scores 0.75 plus the random term on the first living monster and 0
    // when every monster is down.
    SetAttack(2, 0);
    Hero(1).Hp = 100;
    Hero(2).Hp = 60;  // the user lacks 40
    Hero(3).Hp = 20;  // lacks 80
    struct Case {
        int scope;
        bool monstersDown;
        uint8_t targetKind;
        int targetIndex;
    };
    const Case cases[] = {
        // The first monster is dead: a kill on the second scores 2.75, on
        // the third 1.5.
        {TQelSkillItem::scOneEnemy, false, Act::tkOneMonster, 1},
        {TQelSkillItem::scAllEnemies, false, Act::tkAllMonsters, 0},
        {TQelSkillItem::scSelf, true, Act::tkOneHero, 1},
        {TQelSkillItem::scOneAlly, true, Act::tkOneHero, 2},
        {TQelSkillItem::scParty, true, Act::tkAllHeroes, 0},
    };
    SetSkill(5, 0, 60);  // heals 0.4 on the user, 0.6 on hero 3
    Hero(2).Skills = {5};
    for (const Case& c : cases) {
        Skill(5).Scope = static_cast<uint8_t>(c.scope);
        Monster(0).Hp = 0;
        Monster(1).Hp = c.monstersDown ? 0 : 40;
        Monster(2).Hp = c.monstersDown ? 0 : 20;
        for (uint32_t seed = 1; seed <= 10; ++seed) {
            platform::seedRandom(seed);
            Hero(2).ChooseAutoAction();
            ASSERT_EQ(Hero(2).Action->Kind, Act::akSkill) << "scope " << c.scope;
            EXPECT_EQ(Hero(2).Action->SkillId, 5);
            EXPECT_EQ(Hero(2).Action->TargetKind, c.targetKind) << "scope " << c.scope;
            EXPECT_EQ(Hero(2).Action->TargetIndex, c.targetIndex) << "scope " << c.scope;
        }
    }
    // No one lacks HP: the healing scores 0, which ties the attack's 0, and
    // ties go to the attack.
    for (int id = 1; id <= 3; ++id) Hero(id).Hp = 100;
    Skill(5).Scope = TQelSkillItem::scOneAlly;
    Hero(2).ChooseAutoAction();
    EXPECT_EQ(Hero(2).Action->Kind, Act::akBasic);
}

TEST_F(AutoAction, PicksTheBestTargetOfAOneEnemySkillTheFirstAmongEquals)
{
    SetAttack(1, 0);
    SetSkill(5, TQelSkillItem::scOneEnemy, 30);
    Hero(1).Skills = {5};
    struct Case {
        int hp0, hp1, hp2, expected;
    };
    const Case cases[] = {
        {0, 40, 30, 1},   // 0.75 * 1.5 + 0.5 = 1.625 on the first living one, a kill (1.5) on the third
        {0, 90, 30, 2},   // 1/3 * 1.5 + 0.5 = 1.0 against the kill
        {90, 30, 30, 1},  // two equal kills: the first of them
        {0, 0, 30, 2},
    };
    for (const Case& c : cases) {
        Monster(0).Hp = c.hp0, Monster(1).Hp = c.hp1, Monster(2).Hp = c.hp2;
        Hero(1).ChooseAutoAction();
        ASSERT_EQ(Hero(1).Action->Kind, Act::akSkill);
        EXPECT_EQ(Hero(1).Action->TargetIndex, c.expected) << c.hp0 << " " << c.hp1 << " " << c.hp2;
    }
}

TEST_F(AutoAction, AttacksWithoutAUsefulSkillAndOnTiesAndAimsAtTheBestMonster)
{
    // No skills at all.
    Hero(1).Skills.clear();
    Hero(1).ChooseAutoAction();
    EXPECT_EQ(Hero(1).Action->Kind, Act::akBasic);
    EXPECT_EQ(Hero(1).Action->BasicKind, 0);
    EXPECT_EQ(Hero(1).Action->TargetKind, Act::tkOneMonster);
    EXPECT_EQ(Hero(1).Action->TargetIndex, 0);  // the first living monster scores highest

    // A skill that does nothing scores 0: the attack.
    SetSkill(5, TQelSkillItem::scOneEnemy, 0);
    Hero(1).Skills = {5};
    Monster(0).Hp = 0;
    Monster(1).Hp = 1000;  // 20 of 1000 on the first living one: 0.795
    Monster(2).Hp = 20;    // a kill on the third: 2.25
    for (int seed = 1; seed <= 20; ++seed) {
        platform::seedRandom(uint32_t(seed));
        Hero(1).ChooseAutoAction();
        EXPECT_EQ(Hero(1).Action->Kind, Act::akBasic);
        EXPECT_EQ(Hero(1).Action->TargetIndex, 2);
    }

    // Every monster dead: index 0 from a best of 0.
    Monster(1).Hp = Monster(2).Hp = 0;
    Hero(1).ChooseAutoAction();
    EXPECT_EQ(Hero(1).Action->Kind, Act::akBasic);
    EXPECT_EQ(Hero(1).Action->TargetIndex, 0);
}

TEST_F(AutoAction, AWeaponThatAttacksAllTargetsTheWholeTroop)
{
    TQelDatabaseRoot::ResetList(*QelItem, 1);
    TQelItemItem& w = *QelItem->ItemById(1);
    w.ItemType = TQelItemItem::itWeapon;
    w.AttackAll = true;
    Hero(1).SetEquipmentRaw(0, 1);
    Hero(1).ChooseAutoAction();
    EXPECT_EQ(Hero(1).Action->Kind, Act::akBasic);
    EXPECT_EQ(Hero(1).Action->TargetKind, Act::tkAllMonsters);
}

TEST_F(AutoAction, TheSeededChoiceDrawsSkillTermsFirstThenTheAttackThenTheTargetAfresh)
{
    // Two skills equal but for the random term, each taking 20 of the first
    // monster's 40 HP (1.25); the attack from the back row takes 16 (1.65).
    SetSkill(5, TQelSkillItem::scOneEnemy, 20);
    SetSkill(6, TQelSkillItem::scOneEnemy, 20);
    Hero(1).Skills = {5, 6};
    Hero(1).Row = 1;
    Monster(1).Hp = Monster(2).Hp = 0;
    int attacks = 0, fives = 0, sixes = 0;
    for (uint32_t seed = 1; seed <= 200; ++seed) {
        platform::seedRandom(seed);
        const double s5 = 1.25 + Random(100) / 100.0;
        const double s6 = 1.25 + Random(100) / 100.0;
        const double attack = Random(100) / 100.0 + 1.5 * 1.1;
        const double best = std::max(s5, s6);
        platform::seedRandom(seed);
        Hero(1).ChooseAutoAction();
        if (attack >= best) {
            ++attacks;
            EXPECT_EQ(Hero(1).Action->Kind, Act::akBasic) << seed;
        } else {
            EXPECT_EQ(Hero(1).Action->Kind, Act::akSkill) << seed;
            const int expected = s5 >= s6 ? 5 : 6;
            EXPECT_EQ(Hero(1).Action->SkillId, expected) << seed;
            (expected == 5 ? fives : sixes) += 1;
        }
    }
    EXPECT_GT(attacks, 0);
    EXPECT_GT(fives, 0);
    EXPECT_GT(sixes, 0);
}

}  // namespace
