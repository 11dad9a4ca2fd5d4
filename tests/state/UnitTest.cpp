// The battler base: effective parameters under conditions, buffs, HP and SP
// changes with their pop-up numbers, adding and curing conditions, the
// attack and skill formulas, skill use and the sprite effects.
#include "state/QGD_Unit.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "database/QD_Database.h"
#include "database/QD_Item.h"
#include "database/QD_MonGroup.h"
#include "database/QD_Player.h"
#include "database/QD_Resource.h"
#include "database/QD_System.h"
#include "graphics/GR_System.h"
#include "platform/Random.h"
#include "scenes/QS_Battle.h"
#include "state/QGD_Party.h"
#include "state/QGD_System.h"
#include "state/QGD_Teleport.h"
#include "tests/support/BoardImage.h"
#include "tests/support/TempFolder.h"
#include "tests/support/VirtualTime.h"

namespace {

// A battler whose parameters, ranks and equipment answers a test sets.
class TestUnit : public TQelgUnitItem {
public:
    // Reset runs in the constructor body, after the member initialisers, so an override it reaches
    // already sees Hero and the default parameters. It also needs the fixture's system record,
    // since the pop-up sheet takes its palette from the system graphic.
    explicit TestUnit(bool hero, int id = 1) : TQelgUnitItem(id), Hero(hero) { Reset(); }

    bool Hero;
    int MaxHp = 100, MaxSp = 99;
    int Attack = 100, Defense = 100, Spirit = 100, Agility = 100;
    std::map<int, int> AttributeRanks;  // missing: rank 2 (C)
    std::set<int> WeaponAttributes;
    std::set<int> ImposedConditions;
    bool HalfCost = false;
    // Counts the calls of ChooseAutoAction. Without the count, a battler that already had a basic
    // action would look the same whether or not it chose again.
    int AutoChoices = 0;
    int PoseRefreshes = 0;

    std::string GetName() override { return "Unit"; }
    int GetMaxHp() override { return MaxHp; }
    int GetMaxSp() override { return MaxSp; }
    int GetBaseAttack() override { return Attack; }
    int GetBaseDefense() override { return Defense; }
    int GetBaseSpirit() override { return Spirit; }
    int GetBaseAgility() override { return Agility; }
    int GetHandAgility(int) override { return Agility; }
    // An attribute without an entry has rank 2, so a test that sets no ranks reads each
    // attribute's rate at index 2 of its Rates.
    int GetAttributeRank(int id) override
    {
        auto it = AttributeRanks.find(id);
        return it == AttributeRanks.end() ? 2 : it->second;
    }
    int GetConditionRank(int) override { return 2; }
    // Heroes alone report weapon attributes. A test may fill WeaponAttributes on a monster to show
    // that they then have no influence on its damage.
    bool HasWeaponAttribute(int id) override { return Hero && WeaponAttributes.count(id) != 0; }
    double GetCriticalRate() override { return 0; }
    int GetHitRate() override { return 90; }
    bool HalvesSpCost() override { return HalfCost; }
    bool IsSameSide(TQelgUnitItem& other) override { return other.IsHero() == Hero; }
    bool IsHero() override { return Hero; }
    bool IsMonster() override { return !Hero; }
    void ChooseAutoAction() override
    {
        ++AutoChoices;
        Action->Kind = TQelgUnitActItem::akBasic;
    }
    // Answers for monsters as well as heroes. The base class must therefore decide by itself not
    // to ask for a monster, and a test relies on that.
    bool ArmorImposesCondition(int id) override { return ImposedConditions.count(id) != 0; }
    void RefreshPose() override { ++PoseRefreshes; }
    // As a hero does: the armour's conditions come back at once.
    void AfterRecoverAll() override
    {
        // SetCondition writes the entry directly, without the cures and pose changes AddCondition
        // brings, so restoring the conditions has no side effects on the battler.
        for (int id : ImposedConditions) SetCondition(id, 1);
    }
};

// Digits as fixed pictures: digit d is a bar in column d mod 6, so that two
// different numbers give different pop-ups.
class BarGlyphs : public TQelGlyphSource {
public:
    // The picture depends on the first byte of the piece alone: "5" is byte 53, and 53 mod 6 puts
    // its bar in column 5. The returned reference is to the shared cell, so its content holds
    // until the next call.
    const platform::GlyphCell& Glyph(std::string_view piece, int) override
    {
        // The cell is reused between calls. Without clearing it, the bars of earlier digits would
        // stay and pile up in later ones.
        cell.fill(0);
        // An empty piece takes column 0 instead of reading a character that is not there. The cast
        // to unsigned keeps the remainder from going negative for bytes above 127.
        const int column = piece.empty() ? 0 : (static_cast<unsigned char>(piece[0]) % 6);
        for (int row = 1; row < 11; ++row) cell[size_t(row * platform::GlyphCellSize + column)] = 1;
        return cell;
    }
    platform::GlyphCell cell{};
};

// A database with eight conditions, four attributes (1, 2 physical; 3, 4
// magical) and eight skills, and the system record in the field scene.
class Battler : public ::testing::Test {
protected:
    // Builds the shared state from the bottom up: the database root first, then its lists, then
    // the system record whose graphic the battlers read when they are constructed. A battler made
    // before this has run would have no palette to copy.
    void SetUp() override
    {
        GameFolder = game.path();
        root = std::make_unique<TQelDatabaseRoot>();
        // The list sizes are the upper bounds the tests probe: condition 9, attribute 5 and skill
        // 40 lie outside. Raising a size here can turn such a probe into a valid id.
        TQelDatabaseRoot::ResetList(*QelStatus, 8);
        TQelDatabaseRoot::ResetList(*QelAttrib, 4);
        TQelDatabaseRoot::ResetList(*QelSkill, 8);
        TQelDatabaseRoot::ResetList(*QelPlayer, 2);
        // Attributes 1 and 2 keep the default kind and count as physical. The split matters
        // because damage takes the best rate of each kind separately and skills ask for weapons
        // with physical attributes alone.
        QelAttrib->AttribById(3)->AttribKind = 1;
        QelAttrib->AttribById(4)->AttribKind = 1;
        QelVocabulary->NormalCondition = "Fine";
        // QelgSystem is used from the next line on, so the record has to exist by now.
        CreateSystemRecord();
        TQelSystemGraphic& g = QelgSystem->SystemGraphic;
        g.SetGlyphSource(std::make_unique<BarGlyphs>());
        g.SystemSheet.SetSize(160, 80);
        // The whole sheet holds index 7, so wherever the pop-up text samples its ink from this
        // sheet it gets that index. One palette entry then decides the colour of the digits.
        g.SystemSheet.FillRect(g.SystemSheet.GetBoundsRect(), 7);
        g.SystemSheet.SetPaletteEntry(7, 255, 255, 255);
        // SetPaletteEntry changes the palette; this call carries the change into the colour table
        // used for drawing.
        g.SystemSheet.UpdateColorTable();
        // No battle condition applies unless a test sets one.
        battle.Condition = -1;
        // The global points at a member of the fixture, so a test can change battle.Condition and
        // the battlers see it at once. TearDown clears the pointer before the member goes away.
        BattleScene = &battle;
        // A fixed seed makes the random draws of a test the same on each run. SkillVariance seeds
        // with the same number again to replay its draws.
        platform::seedRandom(1234);
    }
    // Takes the globals down in the reverse order of SetUp: the scene pointer, the system record,
    // then the database. Battlers are locals of the test bodies and are gone by this time.
    void TearDown() override
    {
        BattleScene = nullptr;
        FreeSystemRecord();
        root.reset();
        GameFolder.clear();
    }

    // Ids count from 1. The reference leads into the shared database, so a change to it applies to
    // battlers that already have the condition, which ConditionQueries uses to alter a recovery
    // chance midway.
    static TQelStatusItem& Cond(int id) { return *QelStatus->StatusById(id); }
    static TQelSkillItem& Skill(int id) { return *QelSkill->SkillById(id); }
    // Switching the scene is enough for the battler code to apply its battle rules. A test that
    // calls neither this nor InMenu stays in the field scene.
    static void InBattle() { QelgSystem->SceneId = 2; }
    static void InMenu() { QelgSystem->SceneId = 1; }

    // A living battler at full HP and SP.
    static std::unique_ptr<TestUnit> Make(bool hero)
    {
        // HP and SP are copied from the maxima once. A test that changes MaxHp or MaxSp afterwards
        // leaves the current values where they were, possibly above the new maximum.
        auto u = std::make_unique<TestUnit>(hero);
        u->Hp = u->MaxHp;
        u->Sp = u->MaxSp;
        return u;
    }
    // The pop-up sheet a battler shows after drawing n in colour c.
    static std::vector<uint8_t> PopupOf(int n, int color)
    {
        // The expected pixels come from the same drawing routine on a second battler. Comparing
        // sheets thus checks which number and colour were chosen, not how digits are drawn.
        TestUnit reference(false);
        reference.DrawPopupNumber(n, color);
        return reference.PopupSheet->Pixels;
    }

    testsupport::VirtualClockScope time;
    testsupport::TempFolder game;
    std::unique_ptr<TQelDatabaseRoot> root;
    TQelBattleScene battle;
};

// ------------------------------------------------------------ parameters

TEST_F(Battler, ResetAndArraysAtTheirBounds)
{
    TestUnit u(true);
    EXPECT_TRUE(u.Present);
    EXPECT_EQ(u.Action->Kind, TQelgUnitActItem::akNone);
    EXPECT_EQ(u.ClassId, -1);
    EXPECT_EQ(u.PopupSheet->Width, 64);
    EXPECT_EQ(u.PopupSheet->Height, 16);
    EXPECT_TRUE(u.PopupSheet->Transparent);
    EXPECT_EQ(u.PopupSheet->Palette[7].Red, 255) << "palette copied from the system graphic";

    // Reads outside give 0, writes outside the table sizes are ignored.
    EXPECT_EQ(u.GetCondition(0), 0);
    EXPECT_EQ(u.GetCondition(9), 0);
    // An ignored write must also leave the array unallocated, which is why the check is on an
    // empty vector and not on the value read back.
    u.SetCondition(9, 1);
    u.SetCondition(-3, 1);
    EXPECT_TRUE(u.Conditions.empty());
    u.SetCondition(3, 4);
    EXPECT_EQ(u.Conditions.size(), 8u) << "grown to the condition table";
    EXPECT_EQ(u.GetCondition(3), 4);
    u.SetAttributeShift(5, 1);
    EXPECT_TRUE(u.AttributeShifts.empty());
    // Entries are stored one higher than the shift they mean: the untouched first entry holds 1
    // while GetAttributeShift(1) returns 0. Growing the array with zeros would therefore give new
    // attributes an unwanted shift.
    u.SetAttributeShift(2, -1);
    ASSERT_EQ(u.AttributeShifts.size(), 4u);
    EXPECT_EQ(u.AttributeShifts[0], 1) << "new entries mean no shift";
    EXPECT_EQ(u.GetAttributeShift(2), -1);
    EXPECT_EQ(u.GetAttributeShift(1), 0);

    // Class: the override, or the database hero's initial class.
    QelPlayer->HeroById(1)->InitialClass = 3;
    EXPECT_EQ(u.GetClassId(), 3);
    // Class 0 is a real override, which is why the unset state is -1. A test for zero in
    // GetClassId would wrongly fall back to the hero's initial class 3 here.
    u.ClassId = 0;
    EXPECT_EQ(u.GetClassId(), 0);
}

// The texts are compared, so the exceptions are caught by hand. FAIL returns from the test when
// nothing was thrown. Id 0 behaves differently from an id past the table: it gives a plain false
// and raises nothing.
TEST_F(Battler, UnknownConditionAndSkillRaiseTheDatabaseMessages)
{
    auto u = Make(false);
    try {
        u->AddCondition(20);
        FAIL() << "no exception";
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "Event script referenced a condition that does not exist.");
    }
    // The id is rejected before the condition array is grown, so a failed call leaves the battler
    // as it was.
    EXPECT_TRUE(u->Conditions.empty());
    try {
        u->CanUseSkill(40);
        FAIL() << "no exception";
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "Event script referenced a skill that does not exist.");
    }
    EXPECT_FALSE(u->CanUseSkill(0));
}

// Conditions 2 and 3 flag a parameter with the given effects (0 halves,
// 1 doubles, other values nothing); -1: the condition is not active.
struct ParamCase {
    const char* what;
    int param;  // 0 attack, 1 defence, 2 spirit, 3 agility
    int base, buff;
    // A value of -1 leaves the condition inactive, while a value above 1 makes it active and
    // flagged but without effect. Agility and spirit tell these two apart, because an active
    // flagged condition ends their search.
    int effect2, effect3;
    int expected;
};

// The buff is added and the sum held within 1 to 9999 before a condition applies, so 9999 doubled
// gives 19998 and (120 + 30) doubled gives 300. For attack and defence a halving and a doubling
// cancel out; for spirit and agility the flagged condition with the lower id decides alone.
// Halving rounds down, 301 to 150, but not below 1.
TEST_F(Battler, EffectiveParametersUnderConditions)
{
    const ParamCase cases[] = {
        {"attack 1 halved stays 1", 0, 1, 0, 0, -1, 1},
        {"attack 9999 doubled", 0, 9999, 0, 1, -1, 19998},
        {"attack halved and doubled is unchanged", 0, 300, 0, 0, 1, 300},
        {"attack halved", 0, 301, 0, 0, -1, 150},
        {"attack: other effects mark nothing", 0, 300, 0, 5, -1, 300},
        {"attack halved twice is halved once", 0, 300, 0, 0, 0, 150},
        {"base plus buff capped at 9999", 0, 9990, 500, -1, -1, 9999},
        {"base plus buff at least 1", 1, 10, -500, -1, -1, 1},
        {"defence doubled", 1, 120, 30, 1, -1, 300},
        {"defence halved and doubled", 1, 120, 0, 1, 0, 120},
        {"spirit: the lower id decides (doubles)", 2, 100, 0, 1, 0, 200},
        {"spirit: the lower id decides (halves)", 2, 100, 0, 0, 1, 50},
        {"agility: a flagged neutral effect decides alone", 3, 100, 0, 7, 0, 100},
        {"agility doubled", 3, 50, 0, -1, 1, 100},
        {"huge base with buff does not wrap", 0, INT_MAX, INT_MAX, -1, -1, 9999},
    };
    for (const ParamCase& c : cases) {
        SCOPED_TRACE(c.what);
        auto u = Make(false);
        // The pointer tables follow the numbering of ParamCase::param, as does the array of
        // results further down. A change to that numbering has to reach all three.
        int* bases[] = {&u->Attack, &u->Defense, &u->Spirit, &u->Agility};
        int32_t* buffs[] = {&u->AttackBuff, &u->DefenseBuff, &u->SpiritBuff, &u->AgilityBuff};
        *bases[c.param] = c.base;
        *buffs[c.param] = c.buff;
        const int effects[] = {c.effect2, c.effect3};
        for (int k = 0; k < 2; ++k) {
            TQelStatusItem& st = Cond(2 + k);
            // Both conditions get the same priority, so the order by id is the one thing that can
            // decide between them.
            st.Priority = 50;
            // The four flags are rewritten for each case because the condition records outlive the
            // battler; a flag left from an earlier case would affect a parameter it should not.
            st.AffectsAttack = c.param == 0;
            st.AffectsDefense = c.param == 1;
            st.AffectsSpirit = c.param == 2;
            st.AffectsAgility = c.param == 3;
            st.ParameterEffect = effects[k];
            if (effects[k] >= 0) u->SetCondition(2 + k, 1);
        }
        const int got[] = {u->GetAttack(), u->GetDefense(), u->GetSpirit(), u->GetAgility()};
        EXPECT_EQ(got[c.param], c.expected);
    }
}

// With a base of 100 a buff stays between -50 and 100. ChangeBuff returns the part that was
// applied: from 90, a change of INT_MAX stops at 100 and returns 10. Kinds 2 to 5 are attack,
// defence, spirit and agility; kinds 1 and 6 change nothing and return 0.
TEST_F(Battler, BuffsStayWithinHalfBelowAndOnceAboveTheBase)
{
    struct Case {
        int kind, start, delta, expectedBuff, expectedReturn;
    } cases[] = {
        {2, 0, 500, 100, 100},     {2, 0, -500, -50, -50},       {3, 20, 30, 50, 30},
        {4, 100, 1, 100, 0},       {5, -50, -1, -50, 0},         {1, 0, 10, 0, 0},
        {6, 0, 10, 0, 0},          {2, 90, INT_MAX, 100, 10},    {2, -40, INT_MIN, -50, -10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << " delta " << c.delta);
        auto u = Make(true);
        int32_t* buffs[] = {&u->AttackBuff, &u->DefenseBuff, &u->SpiritBuff, &u->AgilityBuff};
        // Kinds 1 and 6 have no buff of their own, and without this guard the index would leave
        // the array.
        if (c.kind >= 2 && c.kind <= 5) *buffs[c.kind - 2] = c.start;
        EXPECT_EQ(u->ChangeBuff(c.kind, c.delta), c.expectedReturn);
        if (c.kind >= 2 && c.kind <= 5) {
            EXPECT_EQ(*buffs[c.kind - 2], c.expectedBuff);
        }
    }
    auto u = Make(true);
    u->Defense = 101;
    // LowerBuff reports the loss as a positive number. The first call takes the full 30; the
    // second is asked for 100 but has just 20 left above the floor.
    EXPECT_EQ(u->LowerBuff(3, 30), 30);
    EXPECT_EQ(u->LowerBuff(3, 100), 20) << "down to -(101 div 2) = -50";
    EXPECT_EQ(u->DefenseBuff, -50);
}

// ------------------------------------------------------------ HP and SP

TEST_F(Battler, HpChangesReturnTheChangeAndDrawTheirNumber)
{
    // Heals return the gain and damage returns the loss, after clamping. With 30 HP and 50 damage,
    // a spared battler keeps 1 HP and the return is 29, while a killed one returns 30. DamageHp
    // draws the requested 50 in both cases; ReduceHp draws 29 when the battler is spared and 50
    // when it is killed.
    struct Case {
        const char* what;
        int op;  // 0 HealHp, 1 DamageHp, 2 ReduceHp, 3 DamageHpNonLethal
        int hp, n;
        bool mayDie;
        // The timer is 127 when the damage was large enough to kill, even if the battler was
        // spared, and 131 otherwise. DrawPopup shows nothing above 127, so a number started at 131
        // is not visible at first. A timer of 0 means no number was started.
        int expectedHp, expectedReturn, expectedTimer;
        int drawn, color;  // drawn -1: the pop-up is left alone
        bool dead;
    } cases[] = {
        {"heal more than missing", 0, 90, 500, false, 100, 10, 131, 500, 9, false},
        {"heal a dead battler", 0, 0, 50, false, 0, 0, 0, -1, 0, false},
        {"negative heal stops at 1", 0, 5, -50, false, 1, -4, 131, -50, 9, false},
        {"damage spared", 1, 30, 50, false, 1, 29, 127, 50, 0, false},
        {"damage kills", 1, 30, 50, true, 0, 30, 127, 50, 0, true},
        {"damage survived", 1, 80, 30, true, 50, 30, 131, 30, 0, false},
        {"damage a dead battler", 1, 0, 30, true, 0, 0, 0, -1, 0, false},
        {"damage of INT_MIN heals to max", 1, 50, INT_MIN, false, 100, -50, 131, INT_MIN, 0, false},
        {"reduce: kill draws n", 2, 30, 50, true, 0, 30, 127, 50, 0, true},
        {"reduce: spared draws the loss", 2, 30, 50, false, 1, 29, 127, 29, 0, false},
        {"reduce by 0 shows nothing", 2, 30, 0, false, 30, 0, 0, -1, 0, false},
        {"non-lethal leaves 1", 3, 30, 50, false, 1, 29, 127, 29, 0, false},
        {"non-lethal by a negative amount shows nothing", 3, 30, -10, false, 40, -10, 0, -1, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto u = Make(false);
        u->Hp = c.hp;
        int got = 0;
        switch (c.op) {
        case 0: got = u->HealHp(c.n); break;
        case 1: got = u->DamageHp(c.n, c.mayDie); break;
        case 2: got = u->ReduceHp(c.n, c.mayDie); break;
        default: got = u->DamageHpNonLethal(c.n); break;
        }
        EXPECT_EQ(got, c.expectedReturn);
        EXPECT_EQ(u->Hp, c.expectedHp);
        EXPECT_EQ(u->PopupTimer, c.expectedTimer);
        // Condition 1 is death. It must appear together with 0 HP, and the cases that start with 0
        // HP show that a call on a dead battler does not add it by itself.
        EXPECT_EQ(u->GetCondition(1) != 0, c.dead);
        // For -1 the expected sheet is blank, as a new battler's is. This catches a routine that
        // draws a number but leaves the timer at 0.
        const std::vector<uint8_t> expected =
            c.drawn == -1 ? std::vector<uint8_t>(64 * 16, 0) : PopupOf(c.drawn, c.color);
        EXPECT_EQ(u->PopupSheet->Pixels, expected);
    }
    // Guards the comparisons above: if the drawing produced blank sheets or the same picture for
    // both numbers, they would pass without proving anything.
    EXPECT_NE(PopupOf(50, 0), PopupOf(29, 0)) << "the pop-ups tell numbers apart";
    EXPECT_NE(PopupOf(50, 0), std::vector<uint8_t>(64 * 16, 0));
}

// Both calls return the change in their own direction, and the steps build on each other. From 90
// a gain of 50 stops at 99 and returns 9. INT_MIN has no positive counterpart in an int, so
// turning that loss into a gain needs more care than a plain negation.
TEST_F(Battler, SpChangesClampToZeroAndMax)
{
    auto u = Make(false);
    u->Sp = 90;
    EXPECT_EQ(u->GainSp(50), 9);
    EXPECT_EQ(u->Sp, 99);
    EXPECT_EQ(u->LoseSp(120), 99);
    EXPECT_EQ(u->Sp, 0);
    EXPECT_EQ(u->LoseSp(INT_MIN), -99) << "a negative loss is a gain, without wrapping";
    EXPECT_EQ(u->GainSp(INT_MAX), 0);
    // SP is still 99 here while the maximum is now 0. The clamp works against the current maximum,
    // so even a gain can return a negative change.
    u->MaxSp = 0;
    EXPECT_EQ(u->GainSp(10), -99) << "above a lowered maximum the value drops to it";
}

// The warning colour starts at a quarter of the maximum or less: 25 of 100 HP has it and 26 does
// not. For 99 SP the limit is 24, since 25 times 4 is already 100. Zero HP has a colour of its
// own.
TEST_F(Battler, TextColours)
{
    auto u = Make(true);
    u->Hp = 0;
    EXPECT_EQ(u->HpTextColor(), 5);
    u->Hp = 25;
    EXPECT_EQ(u->HpTextColor(), 4);
    u->Hp = 26;
    EXPECT_EQ(u->HpTextColor(), 0);
    u->Sp = 24;
    EXPECT_EQ(u->SpTextColor(), 4);
    u->Sp = 25;
    EXPECT_EQ(u->SpTextColor(), 0);
    // A battler without any SP has 0 of 0, which a plain quarter test would count as low. It must
    // keep the normal colour.
    u->MaxSp = 0;
    u->Sp = 0;
    EXPECT_EQ(u->SpTextColor(), 0);
}

// ------------------------------------------------------------ conditions

TEST_F(Battler, AddingAConditionCuresThoseTenBelowIt)
{
    Cond(2).Priority = 90;
    Cond(3).Priority = 91;
    Cond(4).Priority = 100;
    Cond(5).Priority = 30;
    auto u = Make(false);
    // Conditions 2 and 3 differ by one priority step and exist side by side. Condition 4 at 100
    // then cures those at 90 or lower, so 2 goes and 3 stays.
    u->AddCondition(2);
    u->AddCondition(3);
    EXPECT_EQ(u->GetCondition(2), 1);
    u->AddCondition(4);
    EXPECT_EQ(u->GetCondition(2), 0) << "priority 90 is cured";
    EXPECT_EQ(u->GetCondition(3), 1) << "priority 91 stays";
    EXPECT_EQ(u->GetCondition(4), 1);
    // The cure compares with the highest priority present, not with that of the newcomer. Priority
    // 30 is more than ten below 100, so condition 5 disappears within the call that added it.
    u->AddCondition(5);
    EXPECT_EQ(u->GetCondition(5), 0) << "the new one is cured when outranked";
    EXPECT_EQ(u->Pose, 0) << "outside battle the pose is left alone";

    // Death: HP 0; its cure brings HP 1.
    u->AddCondition(1);
    EXPECT_EQ(u->Hp, 0);
    EXPECT_TRUE(u->RemoveCondition(1));
    EXPECT_EQ(u->Hp, 1);
}

// Without a condition the name comes from the vocabulary and the colour is 0. Otherwise name and
// colour are those of the worst condition. The display list has five places, filled from the
// highest priority down.
TEST_F(Battler, WorstAndShownConditions)
{
    auto u = Make(false);
    EXPECT_EQ(u->WorstCondition(), 0);
    EXPECT_EQ(u->GetConditionName(), "Fine");
    EXPECT_EQ(u->GetConditionColor(), 0);
    // Indexed by condition id, so the first two entries are unused. In order of priority the ids
    // are 4 and 3 with 60, 6 with 50, 5 with 45 and 2 with 40; 8 and 7 no longer fit into five
    // places.
    const int priorities[] = {0, 100, 40, 60, 60, 45, 50, 10, 20};
    for (int id = 2; id <= 8; ++id) {
        Cond(id).Priority = priorities[id];
        Cond(id).Name = "C" + std::to_string(id);
        Cond(id).Color = id;
    }
    for (int id = 2; id <= 8; ++id) u->SetCondition(id, 1);
    EXPECT_EQ(u->WorstCondition(), 4) << "equal priorities: the higher id";
    EXPECT_EQ(u->GetConditionName(), "C4");
    EXPECT_EQ(u->GetConditionColor(), 4);
    u->CollectShownConditions();
    const int expected[] = {4, 3, 6, 5, 2};
    for (int k = 0; k < 5; ++k) EXPECT_EQ(u->ShownConditions[k], expected[k]) << k;
    // The display list still holds five ids from the first collection. Collecting again with one
    // condition must overwrite the other four places with 0.
    u->Conditions.assign(8, 0);
    u->SetCondition(8, 1);
    u->CollectShownConditions();
    const int few[] = {8, 0, 0, 0, 0};
    for (int k = 0; k < 5; ++k) EXPECT_EQ(u->ShownConditions[k], few[k]) << k;
}

// Hit rates do not multiply; the lowest one counts, so 70 and 40 together give 40. Restriction 1
// stops the battler, 2 makes it attack random enemies and 3 random allies. Under 2 or 3 it can act
// but does not act normally.
TEST_F(Battler, ConditionQueries)
{
    Cond(2).HitRate = 70;
    Cond(3).HitRate = 40;
    Cond(3).Evasion = true;
    Cond(4).Reflection = true;
    Cond(5).EquipmentLock = true;
    Cond(6).Restriction = 1;
    Cond(6).RecoveryChance = 10;
    Cond(7).Restriction = 2;
    Cond(8).Restriction = 3;
    auto u = Make(false);
    EXPECT_EQ(u->ConditionHitRate(), 100);
    EXPECT_TRUE(u->CanAct());
    EXPECT_TRUE(u->ActsNormally());
    EXPECT_FALSE(u->EvadesAttacks() || u->ReflectsSkills() || u->IsEquipmentLocked() || u->IsIncapacitated());
    u->SetCondition(2, 1);
    u->SetCondition(3, 1);
    EXPECT_EQ(u->ConditionHitRate(), 40);
    EXPECT_TRUE(u->EvadesAttacks());
    u->SetCondition(4, 1);
    u->SetCondition(5, 1);
    EXPECT_TRUE(u->ReflectsSkills());
    EXPECT_TRUE(u->IsEquipmentLocked());
    u->SetCondition(7, 1);
    EXPECT_TRUE(u->HasRandomEnemyAttack());
    EXPECT_FALSE(u->HasRandomAllyAttack());
    EXPECT_TRUE(u->CanAct());
    EXPECT_FALSE(u->ActsNormally());
    // The forced enemy attack is taken away first, so that the next checks rest on condition 8
    // alone.
    u->SetCondition(7, 0);
    u->SetCondition(8, 1);
    EXPECT_TRUE(u->HasRandomAllyAttack());
    EXPECT_FALSE(u->ActsNormally());
    u->SetCondition(6, 1);
    EXPECT_FALSE(u->CanAct());
    EXPECT_FALSE(u->IsIncapacitated()) << "it may recover each turn";
    // A battler that cannot act counts as incapacitated when the condition also has no chance to
    // pass by itself. Changing the record is enough, since the condition is already active.
    Cond(6).RecoveryChance = 0;
    EXPECT_TRUE(u->IsIncapacitated());
}

// Armour holds on to a condition that lasts beyond battle wherever the cure is tried, and in
// battle to a passing one too. RemoveCondition returns false and leaves the entry when the armour
// wins.
TEST_F(Battler, ArmourImposedConditionsResistTheCure)
{
    Cond(2).Persistence = 1;  // lasts after battle
    Cond(3).Persistence = 0;
    auto hero = Make(true);
    hero->ImposedConditions = {2, 3};
    hero->SetCondition(2, 1);
    hero->SetCondition(3, 1);
    EXPECT_FALSE(hero->RemoveCondition(2));
    EXPECT_EQ(hero->GetCondition(2), 1);
    EXPECT_TRUE(hero->RemoveCondition(3)) << "outside battle a passing one is cured";
    hero->SetCondition(3, 1);
    InBattle();
    EXPECT_FALSE(hero->RemoveCondition(3)) << "in battle every imposed one stays";
    // RecoverAll clears them all directly; the hero gets them back at once.
    hero->Hp = 5;
    hero->Sp = 1;
    // Condition 4 is not imposed by the armour. It shows that RecoverAll clears conditions,
    // whereas condition 2 comes back through AfterRecoverAll and would look as if it had never
    // gone.
    hero->SetCondition(4, 1);
    hero->RecoverAll();
    EXPECT_EQ(hero->Hp, 100);
    EXPECT_EQ(hero->Sp, 99);
    EXPECT_EQ(hero->GetCondition(4), 0);
    EXPECT_EQ(hero->GetCondition(2), 1);
    // A monster has no armour: the hook is not asked.
    auto monster = Make(false);
    monster->ImposedConditions = {2};
    monster->SetCondition(2, 1);
    EXPECT_TRUE(monster->RemoveCondition(2));
}

// In battle AddCondition also checks whether the chosen action can still stand. Each block uses a
// new battler, so that pose, charge and action come from a single condition. The same calls
// outside battle would leave the pose alone.
TEST_F(Battler, ConditionsInBattleChangeTheChosenAction)
{
    Cond(2).Restriction = 2;  // attacks random enemies
    Cond(3).Restriction = 1;  // cannot act
    Cond(3).Priority = 55;
    Cond(4).AttackSeal = true;
    // A seal works from its limit upwards. With a limit of 0, even a skill with influence 0 is
    // sealed, so condition 4 blocks skill 1 without further set-up.
    Cond(4).AttackSealLimit = 0;
    Skill(1).AttackInfluence = 0;
    Skill(1).SpiritInfluence = 0;
    InBattle();

    auto monster = Make(false);
    // The charge is set so that its loss can be seen: an action that is replaced or dropped must
    // not leave the battler charged.
    monster->Charged = true;
    monster->Action->Kind = TQelgUnitActItem::akSkill;
    monster->AddCondition(2);
    EXPECT_EQ(monster->Pose, 9);
    EXPECT_FALSE(monster->Charged);
    EXPECT_EQ(monster->AutoChoices, 1) << "a monster chooses again at once";
    EXPECT_EQ(monster->Action->Kind, TQelgUnitActItem::akBasic);

    auto hero = Make(true);
    hero->Action->Kind = TQelgUnitActItem::akItem;
    hero->AddCondition(2);
    EXPECT_EQ(hero->AutoChoices, 0);
    EXPECT_EQ(hero->Action->Kind, TQelgUnitActItem::akItem) << "a hero keeps its action";
    // Curing the forced attack drops the action and refreshes the pose.
    EXPECT_TRUE(hero->RemoveCondition(2));
    EXPECT_EQ(hero->Action->Kind, TQelgUnitActItem::akNone);
    EXPECT_EQ(hero->PoseRefreshes, 1);

    auto automatic = Make(false);
    automatic->Action->Kind = TQelgUnitActItem::akAuto;
    automatic->AddCondition(2);
    EXPECT_EQ(automatic->AutoChoices, 0) << "an automatic action is decided later anyway";

    auto stunned = Make(true);
    stunned->Charged = true;
    stunned->Action->Kind = TQelgUnitActItem::akBasic;
    stunned->AddCondition(3);
    EXPECT_EQ(stunned->Action->Kind, TQelgUnitActItem::akNone);
    EXPECT_FALSE(stunned->Charged);

    auto sealed = Make(true);
    sealed->Action->Kind = TQelgUnitActItem::akSkill;
    sealed->Action->SkillId = 1;
    sealed->Charged = true;
    sealed->AddCondition(4);
    EXPECT_EQ(sealed->Action->Kind, TQelgUnitActItem::akNone) << "the chosen skill is sealed now";
    EXPECT_FALSE(sealed->Charged);

    auto dying = Make(false);
    // Death wipes what was built up during the battle. Each value starts away from its resting
    // state, because a zero that was zero before would prove nothing.
    dying->AttackBuff = 10;
    dying->AgilityBuff = -5;
    dying->Gauge = 1000;
    dying->SetAttributeShift(1, 1);
    dying->AddCondition(1);
    EXPECT_EQ(dying->Pose, 7);
    EXPECT_EQ(dying->AttackBuff, 0);
    EXPECT_EQ(dying->AgilityBuff, 0);
    EXPECT_EQ(dying->Gauge, 0);
    EXPECT_TRUE(dying->AttributeShifts.empty());
}

// A condition outlives the reset when it persists and has no chance to recover by itself.
// Condition 2 fails the first test and condition 4 the second; condition 3 stays.
TEST_F(Battler, ResetForBattleCuresPassingConditions)
{
    Cond(2).Persistence = 0;
    Cond(3).Persistence = 1;
    Cond(3).RecoveryChance = 0;
    Cond(4).Persistence = 1;
    Cond(4).RecoveryChance = 5;
    auto u = Make(false);
    // The value 3 instead of 1 shows that a kept condition also keeps its stored number and is not
    // set anew.
    for (int id = 2; id <= 4; ++id) u->SetCondition(id, 3);
    u->Action->Kind = TQelgUnitActItem::akSkill;
    u->SpiritBuff = 7;
    u->Charged = true;
    u->ActionStep = 4;
    u->SetAttributeShift(2, -1);
    u->ResetForBattle();
    EXPECT_EQ(u->GetCondition(2), 0);
    EXPECT_EQ(u->GetCondition(3), 3);
    EXPECT_EQ(u->GetCondition(4), 0);
    EXPECT_EQ(u->Action->Kind, TQelgUnitActItem::akNone);
    EXPECT_EQ(u->SpiritBuff, 0);
    EXPECT_FALSE(u->Charged);
    EXPECT_EQ(u->ActionStep, 0);
    EXPECT_EQ(u->GetAttributeShift(2), 0);
}

// ------------------------------------------------------------ attributes

TEST_F(Battler, AttributeDefenceSteps)
{
    auto u = Make(false);
    // Rank 0 is the weakest defence and rank 4 the strongest. Weakening lowers the rank by one and
    // strengthening raises it, so the two ends can move in one direction alone. The shift belongs
    // to the battler; the rank itself stays as set.
    u->AttributeRanks = {{1, 0}, {2, 4}};
    EXPECT_FALSE(u->WeakenAttributeDefense(1)) << "rank A cannot weaken";
    EXPECT_TRUE(u->StrengthenAttributeDefense(1));
    EXPECT_FALSE(u->StrengthenAttributeDefense(1)) << "one step at most";
    EXPECT_EQ(u->GetEffectiveAttributeRank(1), 1);
    EXPECT_FALSE(u->StrengthenAttributeDefense(2)) << "rank E cannot strengthen";
    EXPECT_TRUE(u->WeakenAttributeDefense(2));
    EXPECT_FALSE(u->WeakenAttributeDefense(2));
    EXPECT_EQ(u->GetEffectiveAttributeRank(2), 3);
    // Attribute 9 would have rank 2 by default and room to move, so the refusal can come from the
    // size of the table alone.
    EXPECT_FALSE(u->WeakenAttributeDefense(9)) << "outside the table nothing changes";
}

// The best rate of the weapon's physical attributes and the best of its magical ones are found
// separately and then combined. Physical 150 and magical 50 turn 40 into 60 and then 30. With 200
// and -100 the negative rate applies alone, giving -40 rather than -80.
TEST_F(Battler, AttackDamageWithAttributeRates)
{
    // Target ranks: attribute 1 rank 0, 2 rank 1, 3 rank 3, 4 rank 4.
    QelAttrib->AttribById(1)->Rates = {200, 0, 0, 0, 0};
    QelAttrib->AttribById(2)->Rates = {0, 150, 0, 0, 0};
    QelAttrib->AttribById(3)->Rates = {0, 0, 0, 50, 0};
    QelAttrib->AttribById(4)->Rates = {0, 0, 0, 0, -100};
    struct Case {
        const char* what;
        std::set<int> weapon;
        int expected;  // base damage 100 div 2 - 40 div 4 = 40
    } cases[] = {
        {"no attribute", {}, 40},
        {"physical only", {1}, 80},
        {"best physical", {1, 2}, 80},
        {"magical only", {3}, 20},
        {"physical 200, magical 50", {1, 3}, 40 * 200 / 100 * 50 / 100},
        {"physical 200, magical -100", {1, 4}, 40 * -100 / 100},
        {"best magical of 50 and -100", {2, 3, 4}, 40 * 150 / 100 * 50 / 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto hero = Make(true);
        hero->Row = 1;
        hero->WeaponAttributes = c.weapon;
        auto target = Make(false);
        target->Defense = 40;
        // Each attribute gets its own rank, and each Rates table has a value at that rank and 0
        // elsewhere. Reading the wrong table or the wrong index would give a different result.
        target->AttributeRanks = {{1, 0}, {2, 1}, {3, 3}, {4, 4}};
        EXPECT_EQ(hero->AttackDamage(*target), c.expected);
    }
    // A shift moves the rank the rate is read at; a rank outside 0..4 rates 0.
    auto hero = Make(true);
    hero->WeaponAttributes = {1};
    auto target = Make(false);
    target->Defense = 40;
    // At rank 1 the table holds 0, so no damage gets through. Weakening moves the lookup to rank 0
    // and its 200 percent, which doubles the base of 40.
    target->AttributeRanks = {{1, 1}};
    EXPECT_EQ(hero->AttackDamage(*target), 0);
    ASSERT_TRUE(target->WeakenAttributeDefense(1));
    EXPECT_EQ(hero->AttackDamage(*target), 80);
    // Monsters carry no weapon attributes; damage never falls below 0.
    auto monster = Make(false);
    monster->WeaponAttributes = {1};
    EXPECT_EQ(monster->AttackDamage(*target), 40);
    // Half of 100 less a quarter of 9999 is far below zero. This floor concerns the base damage;
    // an attribute rate may still make the result negative.
    target->Defense = 9999;
    EXPECT_EQ(monster->AttackDamage(*target), 0);
    // Extreme rates do not wrap.
    QelAttrib->AttribById(1)->Rates = {INT_MAX, INT_MAX, INT_MAX, INT_MAX, INT_MAX};
    QelAttrib->AttribById(3)->Rates = {INT_MAX, INT_MAX, INT_MAX, INT_MAX, INT_MAX};
    // The base is 9999 div 2 - 1 div 4 = 4999. Two rates of INT_MAX on top of it exceed even 64
    // bits, so the result has to be limited between the steps as well as at the end.
    hero->Attack = 9999;
    hero->WeaponAttributes = {1, 3};
    target->Defense = 1;
    EXPECT_EQ(hero->AttackDamage(*target), INT_MAX);
}

// A favourable row gives a hero 125 percent as attacker, 40 to 50, and lets a hero as target take
// 75 percent, 40 to 30. Both together give 50 and then 37, rounded down. Conditions 0 and 1 favour
// the front row in attack, 2 and 3 the back row, and under 2 and 3 a front-row target is protected
// too. Rows of monsters do not count.
TEST_F(Battler, AttackDamageByRowAndBattleCondition)
{
    struct Case {
        int condition;  // -1: no battle
        bool attackerHero;
        int attackerRow;
        bool targetHero;
        int targetRow;
        int expected;  // base 40
    } cases[] = {
        {-1, true, 0, true, 1, 40},  {0, true, 0, false, 0, 50}, {1, true, 0, false, 0, 50},
        {0, true, 1, false, 0, 40},  {2, true, 1, false, 0, 50}, {2, true, 0, false, 0, 40},
        {3, true, 1, false, 0, 50},  {4, true, 0, false, 0, 40}, {0, false, 0, true, 1, 30},
        {0, false, 0, true, 0, 40},  {2, false, 0, true, 0, 30}, {3, false, 0, true, 0, 30},
        {0, true, 0, true, 1, 37},   {0, false, 0, false, 1, 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "condition " << c.condition << " rows " << c.attackerRow << "/"
                                        << c.targetRow);
        // The attack reads the condition through the BattleScene pointer, so changing the
        // fixture's member is enough.
        battle.Condition = c.condition;
        auto attacker = Make(c.attackerHero);
        attacker->Row = c.attackerRow;
        auto target = Make(c.targetHero);
        target->Row = c.targetRow;
        target->Defense = 40;
        EXPECT_EQ(attacker->AttackDamage(*target), c.expected);
    }
}

// ------------------------------------------------------------ skills

TEST_F(Battler, SkillAmountFormula)
{
    // The user adds attack times influence div 20 and spirit times influence div 40: 200 * 4 / 20
    // = 40 and 120 * 3 / 40 = 9. For enemy scopes the target takes off half those shares, 80 * 4 /
    // 40 = 8 and 160 * 3 / 80 = 6. The full case is therefore 10 + 49 - 14 = 45.
    struct Case {
        const char* what;
        int base, atkInf, spiInf;
        int scope;
        bool ignoresDefense;
        int expected;  // user attack 200, spirit 120; target defence 80, spirit 160
    } cases[] = {
        {"enemy: defence and spirit subtracted", 10, 4, 3, 0, false, 10 + 40 + 9 - 8 - 6},
        {"all enemies", 10, 4, 3, 1, false, 45},
        {"ignores defence", 10, 4, 3, 0, true, 59},
        {"ally scope adds no defence", 10, 4, 3, 3, false, 59},
        {"never below 0", -50, 0, 1, 0, false, 0},
        {"small enemy amount", 0, 0, 1, 0, false, 3 - 2},
        {"negative base clamps to 0", -100, 0, 0, 4, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The same skill record serves the whole table, so the fields that differ between cases
        // are written each time.
        TQelSkillItem& s = Skill(2);
        s.BaseEffect = c.base;
        s.AttackInfluence = c.atkInf;
        s.SpiritInfluence = c.spiInf;
        s.Scope = static_cast<uint8_t>(c.scope);
        s.IgnoresDefense = c.ignoresDefense;
        // No variance, so that the formula can be compared with exact numbers.
        s.Variance = 0;
        auto user = Make(false);
        user->Attack = 200;
        user->Spirit = 120;
        auto target = Make(true);
        target->Defense = 80;
        target->Spirit = 160;
        EXPECT_EQ(user->SkillAmount(2, *target), c.expected);
    }
    // The skill's own magical attribute applies.
    TQelSkillItem& s = Skill(3);
    s.BaseEffect = 100;
    s.SpiritInfluence = 0;
    s.Variance = 0;
    s.Scope = TQelSkillItem::scSelf;
    s.SetAttributeFlag(3, true);
    auto user = Make(false);
    auto target = Make(false);
    // The skill carries attribute 3 itself, so a monster without weapon attributes gets the rate
    // too. The test sets no Rates; 300 rests on the default of 300 percent at rank 0.
    target->AttributeRanks = {{3, 0}};
    EXPECT_EQ(user->SkillAmount(3, *target), 300);
}

// The spread h is the amount times Variance div 10, and the result is amount + random(0..h) - h
// div 2. An amount of 100 with Variance 3 thus has 31 possible values. The scope is the user
// itself, which keeps the target's defence out of the amount.
TEST_F(Battler, SkillVariance)
{
    TQelSkillItem& s = Skill(2);
    s.Scope = TQelSkillItem::scSelf;
    s.BaseEffect = 100;
    s.SpiritInfluence = 0;
    auto user = Make(false);
    auto target = Make(false);

    s.Variance = 0;
    for (int i = 0; i < 20; ++i) EXPECT_EQ(user->SkillAmount(2, *target), 100);

    s.Variance = 3;  // h = 30: 100 - 15 .. 100 + 15
    std::set<int> seen;
    std::vector<int> first;
    // 400 draws make it very unlikely that one of the 31 values is missing. The seed is fixed, so
    // the outcome does not change from run to run.
    for (int i = 0; i < 400; ++i) {
        const int a = user->SkillAmount(2, *target);
        EXPECT_GE(a, 85);
        EXPECT_LE(a, 115);
        seen.insert(a);
        first.push_back(a);
    }
    EXPECT_EQ(seen.size(), 31u) << "every value of the range occurs";
    // The seed equals the one from SetUp, which was set before the twenty calls with Variance 0.
    // The replay can match the first series because those calls take no random number.
    platform::seedRandom(1234);
    for (int i = 0; i < 400; ++i) ASSERT_EQ(user->SkillAmount(2, *target), first[size_t(i)]) << "seeded: repeatable";

    s.BaseEffect = 1;  // h = Max(1, 3 div 10) = 1: 1 + (0 or 1) - 0
    std::set<int> small;
    for (int i = 0; i < 100; ++i) small.insert(user->SkillAmount(2, *target));
    EXPECT_EQ(small, (std::set<int>{1, 2}));

    s.BaseEffect = 0;  // an amount of 0 gets no variance
    for (int i = 0; i < 50; ++i) EXPECT_EQ(user->SkillAmount(2, *target), 0);

    // INT_MAX times 10 and the sum of amount and spread both leave the range of an int. A wrapped
    // value would show up as a negative amount.
    s.BaseEffect = INT_MAX;  // huge amounts stay in range
    s.Variance = 10;
    for (int i = 0; i < 50; ++i) EXPECT_GE(user->SkillAmount(2, *target), 0);
}

// A percentage cost is a share of the maximum of 99 SP, rounded down: 10 percent is 9. Halving
// rounds down for a percentage cost, 9 to 4, but up for a fixed one, 5 to 3, so a fixed cost of 1
// or more does not become free. A cost of 0 stays 0.
TEST_F(Battler, SkillSpCosts)
{
    struct Case {
        int byPercent, percent, fixed;
        bool halves;
        int expected;
    } cases[] = {
        {1, 10, 0, false, 9}, {1, 10, 0, true, 4}, {0, 0, 5, false, 5},
        {0, 0, 5, true, 3},   {0, 0, 0, true, 0},  {1, 100, 0, true, 49},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.byPercent << " " << c.percent << " " << c.fixed << " " << c.halves);
        TQelSkillItem& s = Skill(2);
        s.SpCostByPercent = c.byPercent;
        s.SpCostPercent = c.percent;
        s.SpCost = c.fixed;
        auto u = Make(true);
        u->HalfCost = c.halves;
        EXPECT_EQ(u->SkillSpCost(s), c.expected);
        // In the field scene no skill can be used at all, so SP could not be the deciding reason
        // there.
        InBattle();
        u->Sp = c.expected;
        EXPECT_TRUE(u->CanUseSkill(2));
        // One SP below the cost must be refused. For the free skill this puts SP at -1, which is
        // below its cost of 0 as well, so the expected answer is false in each case.
        u->Sp = c.expected - 1;
        EXPECT_EQ(u->CanUseSkill(2), c.expected == 0 && u->Sp >= 0);
    }
}

// A seal stops skills whose influence is at or above its limit, for attack and spirit separately.
// With a limit of 4, influence 3 passes and 4 does not. SP stays full here, so it plays no part in
// the answers.
TEST_F(Battler, SkillSealsAndWeaponAttributes)
{
    InBattle();
    TQelSkillItem& s = Skill(2);
    s.AttackInfluence = 3;
    s.SpiritInfluence = 0;
    Cond(2).AttackSeal = true;
    Cond(2).AttackSealLimit = 4;
    Cond(3).SpiritSeal = true;
    Cond(3).SpiritSealLimit = 1;
    auto u = Make(false);
    EXPECT_TRUE(u->CanUseSkill(2));
    u->SetCondition(2, 1);
    EXPECT_TRUE(u->CanUseSkill(2));
    s.AttackInfluence = 4;
    EXPECT_FALSE(u->CanUseSkill(2)) << "influence at the seal level";
    // Takes the skill out of reach of the attack seal, which stays active. A refusal further down
    // can then come from the spirit seal alone.
    s.AttackInfluence = 0;
    u->SetCondition(3, 1);
    EXPECT_TRUE(u->CanUseSkill(2));
    s.SpiritInfluence = 1;
    EXPECT_FALSE(u->CanUseSkill(2));

    // A hero needs a weapon with each physical attribute of the skill.
    s.SpiritInfluence = 0;
    s.SetAttributeFlag(1, true);
    s.SetAttributeFlag(3, true);  // magical: no weapon needed
    auto hero = Make(true);
    EXPECT_FALSE(hero->CanUseSkill(2));
    hero->WeaponAttributes = {1};
    EXPECT_TRUE(hero->CanUseSkill(2));
    // Without weapon attributes the skill was refused a moment ago, so ChangesResistance is what
    // makes the difference now.
    hero->WeaponAttributes.clear();
    s.ChangesResistance = true;
    EXPECT_TRUE(hero->CanUseSkill(2)) << "a resistance skill needs no weapon";
    EXPECT_TRUE(u->CanUseSkill(2)) << "monsters need no weapon";
}

// The kind of the skill is looked at first, then the scene. Teleport and escape work outside
// battle, a switch skill has one permission for the map and one for battle, and a normal skill
// outside battle needs a friendly scope and something it can change there.
TEST_F(Battler, SkillUseByScene)
{
    TQelSkillItem& teleport = Skill(2);
    teleport.SkillKind = TQelSkillItem::skTeleport;
    TQelSkillItem& escape = Skill(3);
    escape.SkillKind = TQelSkillItem::skEscape;
    TQelSkillItem& sw = Skill(4);
    sw.SkillKind = TQelSkillItem::skSwitch;
    TQelSkillItem& heal = Skill(5);
    heal.Scope = TQelSkillItem::scOneAlly;
    heal.AffectsHp = true;
    TQelSkillItem& cure = Skill(6);
    cure.Scope = TQelSkillItem::scParty;
    cure.SetConditionFlag(2, true);
    TQelSkillItem& fire = Skill(7);
    fire.Scope = TQelSkillItem::scAllEnemies;
    fire.AffectsHp = true;
    TQelSkillItem& subset = Skill(8);
    // Kind 5 lies above the switch kind and must be treated as a normal skill, which the SP effect
    // on the user then makes usable in the menu.
    subset.SkillKind = 5;
    subset.Scope = TQelSkillItem::scSelf;
    subset.AffectsSp = true;
    Cond(2).Persistence = 0;

    auto u = Make(true);
    // Field scene: nothing.
    for (int id = 2; id <= 8; ++id) EXPECT_FALSE(u->CanUseSkill(id)) << id;

    InMenu();
    EXPECT_FALSE(u->CanUseSkill(2)) << "no teleport destination";
    TQelgTeleport teleports;
    TQelgParty walker;
    // The globals point at local objects, so they have to be cleared before the test ends. Leaving
    // the function early would skip those lines.
    QelgTeleport = &teleports;
    QelgParty = &walker;
    EXPECT_FALSE(u->CanUseSkill(2)) << "only the escape point";
    // Each obstacle is raised and removed again in turn: the missing destination, the switched-off
    // permission, the vehicle. A refusal then has a single cause.
    teleports.AddPoint(7, 1, 1, false, 0);
    EXPECT_TRUE(u->CanUseSkill(2));
    QelgSystem->TeleportAllowed = false;
    EXPECT_FALSE(u->CanUseSkill(2));
    QelgSystem->TeleportAllowed = true;
    walker.InVehicle = true;
    EXPECT_FALSE(u->CanUseSkill(2));
    EXPECT_FALSE(u->CanUseSkill(3));
    walker.InVehicle = false;
    EXPECT_FALSE(u->CanUseSkill(3)) << "no escape point";
    // An escape point counts as set once it has a map. The entry exists from the start, so its
    // mere presence does not enable the skill.
    teleports.GetEscapePoint().MapId = 4;
    EXPECT_TRUE(u->CanUseSkill(3));
    QelgSystem->EscapeAllowed = false;
    EXPECT_FALSE(u->CanUseSkill(3));
    EXPECT_TRUE(u->CanUseSkill(4));
    sw.SwitchOnMap = false;
    EXPECT_FALSE(u->CanUseSkill(4));
    EXPECT_TRUE(u->CanUseSkill(5));
    EXPECT_FALSE(u->CanUseSkill(6)) << "its condition passes with the battle";
    // Outside battle, curing makes sense for a condition that can still be present there.
    // Persistence 1 turns the same skill from refused to usable.
    Cond(2).Persistence = 1;
    EXPECT_TRUE(u->CanUseSkill(6));
    EXPECT_FALSE(u->CanUseSkill(7)) << "enemy scope";
    EXPECT_TRUE(u->CanUseSkill(8)) << "kinds above switch are normal";

    InBattle();
    EXPECT_FALSE(u->CanUseSkill(2));
    EXPECT_FALSE(u->CanUseSkill(3));
    EXPECT_FALSE(u->CanUseSkill(4));
    sw.SwitchInBattle = true;
    EXPECT_TRUE(u->CanUseSkill(4));
    for (int id = 5; id <= 8; ++id) EXPECT_TRUE(u->CanUseSkill(id)) << id;
    QelgTeleport = nullptr;
    QelgParty = nullptr;
}

// A target that is not present is out of reach, and a dead one takes no normal skill unless it
// cures condition 1. On a living ally the skill must have something to do: a condition that is
// active, a parameter, or an attribute to change. Switch skills pass without these checks, even on
// the dead.
TEST_F(Battler, SkillAffectsTarget)
{
    TQelSkillItem& attack = Skill(2);
    attack.Scope = TQelSkillItem::scOneEnemy;
    TQelSkillItem& raise = Skill(3);
    raise.Scope = TQelSkillItem::scOneAlly;
    raise.SetConditionFlag(1, true);
    TQelSkillItem& buff = Skill(4);
    buff.Scope = TQelSkillItem::scParty;
    buff.AffectsAgility = true;
    TQelSkillItem& cure = Skill(5);
    cure.Scope = TQelSkillItem::scOneAlly;
    cure.SetConditionFlag(4, true);
    TQelSkillItem& ward = Skill(6);
    ward.Scope = TQelSkillItem::scSelf;
    ward.ChangesResistance = true;
    TQelSkillItem& sw = Skill(7);
    sw.SkillKind = TQelSkillItem::skSwitch;
    TQelSkillItem& teleport = Skill(8);
    teleport.SkillKind = TQelSkillItem::skTeleport;

    auto alive = Make(false);
    auto dead = Make(false);
    // AddCondition also sets HP to 0, so the battler is dead by both signs and not just by its
    // condition entry.
    dead->AddCondition(1);
    auto hidden = Make(false);
    hidden->Present = false;

    EXPECT_TRUE(alive->SkillAffects(2));
    EXPECT_FALSE(dead->SkillAffects(2));
    EXPECT_FALSE(hidden->SkillAffects(2));
    EXPECT_TRUE(dead->SkillAffects(3));
    EXPECT_FALSE(dead->SkillAffects(4)) << "the dead take only a cure of death";
    EXPECT_TRUE(alive->SkillAffects(4));
    EXPECT_FALSE(alive->SkillAffects(3)) << "nothing to cure";
    EXPECT_FALSE(alive->SkillAffects(5));
    alive->SetCondition(4, 1);
    EXPECT_TRUE(alive->SkillAffects(5));
    EXPECT_FALSE(alive->SkillAffects(6)) << "no attribute to change";
    ward.SetAttributeFlag(2, true);
    EXPECT_TRUE(alive->SkillAffects(6));
    EXPECT_TRUE(dead->SkillAffects(7));
    EXPECT_FALSE(alive->SkillAffects(8));
}

// ------------------------------------------------------------ turns, mirror

TEST_F(Battler, TurnsAndMirror)
{
    // The first number is the step and the second the starting turn: 2 and 3 match turns 3, 5, 7
    // and 9. A step of 0 matches the starting turn alone, and a negative step matches nothing in
    // the ten turns tried.
    struct Case {
        int a, b;
        std::set<int> matching;  // turns 0..9
    } cases[] = {
        {0, 3, {3}}, {2, 3, {3, 5, 7, 9}}, {3, 0, {0, 3, 6, 9}}, {1, 4, {4, 5, 6, 7, 8, 9}}, {-2, 3, {}},
    };
    for (const Case& c : cases) {
        auto u = Make(false);
        std::set<int> got;
        for (int t = 0; t < 10; ++t) {
            // The test comes before CountTurn, so the loop begins with turn 0. In the other order
            // the set for 3 and 0 would lose its first entry.
            if (u->TurnMatches(c.a, c.b)) got.insert(t);
            u->CountTurn();
        }
        EXPECT_EQ(got, c.matching) << c.a << "," << c.b;
    }
    auto u = Make(false);
    u->Facing = 1;
    EXPECT_EQ(u->AnimationMirror(true), 0);
    // With the option off the facing has no effect. With it on, the same call changes its answer
    // from 0 to 1, so the option must be read at the time of the call.
    QelSystem->MirrorAnimations = true;
    EXPECT_EQ(u->AnimationMirror(true), 1);
    EXPECT_EQ(u->AnimationMirror(false), 0);
    u->Facing = 0;
    EXPECT_EQ(u->AnimationMirror(false), 1);
}

// ------------------------------------------------------------ display

TEST_F(Battler, PopupJumpsAndFallsWithinItsTimerWindow)
{
    auto u = Make(false);
    u->ScreenX = 100;
    u->ScreenY = 100;
    u->DrawPopupNumber(7, 0);
    TNimbraBoard board;
    board.SetSize(320, 240);
    // Bounding box of the drawn pixels at a timer value ({-1} when none).
    auto drawnTop = [&](int timer) {
        // The board is used for each timer value in turn; pixels of an earlier jump height would
        // otherwise be found first.
        board.Clear();
        // The timer is set by hand, so each height can be examined without running the frames in
        // between.
        u->PopupTimer = timer;
        u->DrawPopup(board, 10, 5);
        int top = -1, left = -1;
        for (int y = 0; y < 240 && top < 0; ++y)
            for (int x = 0; x < 320; ++x)
                if (board.Pixel(x, y) != 0) {
                    top = y;
                    break;
                }
        // A second scan by columns is needed, because the first pixel found from the top need not
        // be the leftmost one.
        for (int x = 0; x < 320 && left < 0; ++x)
            for (int y = 0; y < 240; ++y)
                if (board.Pixel(x, y) != 0) {
                    left = x;
                    break;
                }
        return std::pair<int, int>(left, top);
    };
    // The test glyph of "7" is a bar in column 55 mod 6 = 1, rows 1..10,
    // drawn with its box from row 2 of the sheet.
    const auto resting = drawnTop(128);
    EXPECT_EQ(resting.first, -1) << "not drawn above 127";
    EXPECT_EQ(drawnTop(131).first, -1);
    EXPECT_EQ(drawnTop(0).first, -1);
    const auto low = drawnTop(1);
    ASSERT_NE(low.first, -1);
    // The sheet is placed 18 pixels left of ScreenX, then the view offset 10 and the glyph's own
    // column 1 are added, which gives 93.
    EXPECT_EQ(low.first, 10 + 100 - 18 + 1);
    const int row0 = 5 + 100 + 3;  // sheet row 2 + glyph row 1
    // The height is 8 times a sine with 256 steps to the turn, cut to whole pixels. It is highest
    // at timer 64, a quarter turn, and back near zero at 127, just before the half turn.
    EXPECT_EQ(low.second, row0 - int(std::trunc(SinByte(1) * 8)));
    EXPECT_EQ(drawnTop(64).second, row0 - 8) << "the top of the jump";
    EXPECT_EQ(drawnTop(127).second, row0 - int(std::trunc(SinByte(127) * 8)));

    u->ShowPopupText("Miss");
    // Text starts at 223 where numbers start at 127 or 131. It stays hidden for longer, since
    // drawing begins at 127.
    EXPECT_EQ(u->PopupTimer, 223);
    EXPECT_NE(u->PopupSheet->Pixels, std::vector<uint8_t>(64 * 16, 0));
}

// The damage number takes the system graphic's colours at full light, not
// the system sheet's table as it was last drawn, and follows a new system
// graphic.
TEST_F(Battler, PopupColoursComeFromTheSystemPaletteAtFullLight)
{
    TQelSystemGraphic& g = QelgSystem->SystemGraphic;
    // A fade draws the system sheet at half light: its own table is dimmed.
    TNimbraBoard faded;
    faded.SetSize(320, 240);
    faded.Brightness = 50;
    // Drawing at reduced brightness changes the colour table inside the sheet itself. The palette
    // keeps the full colours, and the pop-up has to take them from there.
    faded.DrawSheet(0, 0, g.SystemSheet, g.SystemSheet.GetBoundsRect());
    // The precondition of the test: if the table had stayed white, the check below would pass
    // whichever source the pop-up used.
    ASSERT_NE(g.SystemSheet.ColorTable[7], 0xFFFF);

    auto u = Make(false);
    u->ScreenX = 100;
    u->ScreenY = 100;
    TNimbraBoard board;
    board.SetSize(320, 240);
    // The colour of the "7" bar (sheet column 1, rows 3..12) drawn at (82, y).
    auto inkAfterDrawing = [&] {
        // The number is drawn anew before each look, because the pop-up sheet takes over the
        // palette at that moment and not when it is put on the board.
        u->DrawPopupNumber(7, 0);
        board.Clear();
        u->PopupTimer = 64;
        u->DrawPopup(board, 0, 0);
        // The bar is at x 83. At timer 64 it has risen by 8 and covers y 95 to 104, so y 98 falls
        // inside it.
        return board.Pixel(100 - 18 + 1, 100 - 8 + 6);
    };
    EXPECT_EQ(inkAfterDrawing(), 0xFFFF) << "white ink at full light";

    // Another system graphic with other colours: the next number shows them.
    g.SystemSheet.SetPaletteEntry(7, 255, 0, 0);
    g.SystemSheet.UpdateColorTable();
    // The board stores 16 bits per pixel with five bits of red on top, so pure red reads 0xF800,
    // white 0xFFFF and pure blue 0x001F.
    EXPECT_EQ(inkAfterDrawing(), 0xF800);
    u->ShowPopupText("7");
    // The colour table is left as it was on purpose of the check: it still says red, and blue can
    // appear only if the text pop-up reads the palette.
    g.SystemSheet.SetPaletteEntry(7, 0, 0, 255);
    u->ShowPopupText("7");
    board.Clear();
    // ShowPopupText has just set the timer to 223, at which nothing would be drawn.
    u->PopupTimer = 64;
    u->DrawPopup(board, 0, 0);
    EXPECT_EQ(board.Pixel(100 - 18 + 1, 100 - 8 + 6), 0x001F) << "text pop-ups too";
}

// Each update takes the strength down by its share of the frames left: 20 over 4 frames gives 15,
// 10, 5 and 0. The strength thus reaches zero together with the frame count and leaves no faint
// remainder.
TEST_F(Battler, FlashFadesToZeroOnItsLastFrame)
{
    auto u = Make(false);
    u->StartFlash(31, 10, 0, 20.0, 4);
    std::vector<double> seen;
    for (int i = 0; i < 4; ++i) {
        u->UpdateEffects();
        seen.push_back(u->FlashStrength);
    }
    EXPECT_DOUBLE_EQ(seen[0], 15.0);
    EXPECT_DOUBLE_EQ(seen[1], 10.0);
    EXPECT_DOUBLE_EQ(seen[2], 5.0);
    EXPECT_DOUBLE_EQ(seen[3], 0.0);
    EXPECT_EQ(u->FlashFrames, 0);
    // A negative frame count ends the flash instead of dividing by zero.
    u->StartFlash(31, 31, 31, 16.0, -1);
    u->UpdateEffects();
    EXPECT_EQ(u->FlashStrength, 0.0);
    EXPECT_FALSE(std::isnan(u->FlashStrength));
}

// The offset follows a sine of the frames left, but moves by at most 5 * 3 / 4 + 1 = 4 pixels per
// update. The test computes the wave itself and holds the offset against it.
TEST_F(Battler, ShakeFollowsTheWaveAtLimitedSpeedAndSettles)
{
    auto u = Make(false);
    u->StartShake(5, 3, 40);
    int previous = 0;
    const int step = 5 * 3 / 4 + 1;
    for (int frame = 0; frame < 40; ++frame) {
        // Read before the update, because UpdateEffects works with this count and then lowers it.
        // The first phase is 40 * 5 * 4 = 800, which is 32 after the mask of 255.
        const int framesBefore = u->ShakeFrames;
        u->UpdateEffects();
        const int target = int(std::trunc(SinByte(uint8_t((framesBefore * 5 * 4) & 255)) * 11));
        EXPECT_LE(std::abs(u->ShakeOffset - previous), step);
        // When the wave is within reach of one step, the offset must land on it exactly. Farther
        // away, the limit on the step is what is checked.
        if (std::abs(target - previous) <= step) {
            EXPECT_EQ(u->ShakeOffset, target);
        }
        previous = u->ShakeOffset;
    }
    EXPECT_EQ(u->ShakeFrames, 0);
    // The last counted frame may still leave an offset. One more update without frames left has to
    // bring the battler back to its place.
    u->UpdateEffects();
    EXPECT_EQ(u->ShakeOffset, 0);
}

// Damage numbers of four battlers at four moments of their jump, in the
// game font, written out to be looked at.
TEST_F(Battler, PopupNumbersPicture)
{
    TQelSystemGraphic& g = QelgSystem->SystemGraphic;
    // Replaces the bars of the fixture with real digits before a number is drawn, since glyphs are
    // fetched while drawing the pop-up sheet.
    g.SetGlyphSource(std::make_unique<TQelFontGlyphSource>());
    TNimbraBoard board;
    board.SetSize(320, 240);
    board.FillRect(Rect(0, 0, 320, 240), 0x00402010);
    const int numbers[] = {7, 42, 999, 1234};
    const int timers[] = {127, 96, 64, 8};
    for (int k = 0; k < 4; ++k) {
        auto u = Make(false);
        // A distance of 70 is more than the sheet width of 64, so neighbouring numbers cannot
        // cover each other.
        u->ScreenX = 50 + 70 * k;
        u->ScreenY = 120;
        u->DrawPopupNumber(numbers[k], 0);
        u->PopupTimer = timers[k];
        u->DrawPopup(board, 0, 0);
    }
    // Counts the pixels that differ from the top left corner. The leftmost sheet starts at x 50 -
    // 18 = 32, so the corner keeps the background colour.
    uint64_t ink = 0;
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 320; ++x) ink += board.Pixel(x, y) != board.Pixel(0, 0);
    // A low bound that catches an empty picture without tying the test to the exact shapes of the
    // font.
    EXPECT_GT(ink, 40u);
    testsupport::writeBoardPng(board, testsupport::testOutputFolder() + "battler_popups.png");
}

}  // namespace
