// Items and skills used from the menu on its target panel: medicines,
// books, seeds, items that invoke a skill, skills with their SP cost and
// the headers that show the count or the cost.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scenes/QS_Field.h"
#include "tests/scenes/MenuRig.h"

namespace {

using menutest::MenuTestBase;
using menutest::Sounds;

// Opens the menu for three heroes and lets a test jump straight to the target panel. The helpers
// set UsedItem and UsedSkill, which the item and skill lists would otherwise have filled in, and
// then enter the target state. Tests that walk through the lists by keys start from the same
// opened menu with its cursor on the item command.
class MenuUse : public MenuTestBase {
protected:
    MenuUse()
    {
        SetParty({1, 2, 3});
        // The first frame opens the menu, so the tests here press keys at once instead of calling
        // OpenAtRow.
        Frame();
    }
    // Starts using an item on the target panel.
    void UseItem(int itemId, int held)
    {
        // The amount is added to what the party already holds; a held of 0 opens the panel with
        // the present stock.
        QelgPartyInfo->AddItems(itemId, held);
        MenuScene->UsedItem = itemId;
        // Cleared first, so that a skill left over from an earlier use is not mistaken for one
        // that this item invokes.
        MenuScene->UsedSkill = 0;
        const TQelItemItem& item = Item(itemId);
        if (item.ItemType == TQelItemItem::itSkill || item.UsableAsSkill) MenuScene->UsedSkill = item.SkillId;
        MenuScene->EnterItemTarget();
    }
    // Starts using a skill of the hero under the party panel's cursor.
    void UseSkill(int member, int skillId)
    {
        // The skill's user is the hero under this cursor. It counts places in the party from 0,
        // while Hero() takes ids from 1.
        MenuScene->PartyWindow.SetCursor(member);
        // A zero item marks the use as a plain skill, so its user pays SP and no item is used up.
        MenuScene->UsedItem = 0;
        MenuScene->UsedSkill = skillId;
        MenuScene->EnterSkillTarget();
    }
    // The pixels a text leaves in a window of a header's size, to compare
    // with the header.
    static std::vector<uint8_t> HeaderPixels(const std::vector<std::pair<int, std::string>>& texts,
                                             const std::vector<int>& colours)
    {
        // The reference window has the count header's place and size, so equal pixel buffers mean
        // the same text at the same x in the same colour. The colours run parallel to the texts
        // and must not be fewer.
        TQelWindow w;
        w.Setup(0, 32, 136, 32, false);
        for (size_t i = 0; i < texts.size(); ++i) w.DrawText(texts[i].first, 8, texts[i].second, colours[i], true);
        return w.ContentsSheet.Pixels;
    }
    static int Held(int itemId) { return QelgPartyInfo->ItemCount(itemId); }
};

TEST_F(MenuUse, AMedicineHealsTheChosenHeroAndIsUsedUp)
{
    TQelItemItem& potion = Item(1);
    potion.ItemType = TQelItemItem::itMedicine;
    // The fixed and the percentage recovery add up. Hero 2 has a maximum of 110 at level 1, so he
    // gains 30 + 11 and goes from 20 to 61.
    potion.HpRecoveryFixed = 30;
    potion.HpRecoveryPercent = 10;  // of 110: 11
    Hero(2).Hp = 20;
    UseItem(1, 2);
    ASSERT_EQ(MenuScene->State, TQelMenuScene::stItemTarget);
    const TQelMenuStatusWindow2& t = MenuScene->TargetWindow;
    // The panel fills the screen to the right of the two headers: it starts at their width, 136,
    // and 136 + 184 is 320. The headers are stacked in 32 pixel steps.
    EXPECT_EQ(std::vector<int>({t.X, t.Y, t.Width, t.Height, t.OriginX, t.RowHeight, t.ItemHeight, t.ItemWidth}),
              std::vector<int>({136, 0, 184, 240, 64, 58, 48, 112}));
    EXPECT_EQ(std::vector<int>({t.NameHeader.X, t.NameHeader.Y, t.NameHeader.Width, t.CountHeader.Y}),
              std::vector<int>({0, 0, 136, 32}));
    EXPECT_EQ(MenuScene->TargetWindow.ItemCount, 3);
    EXPECT_TRUE(MenuScene->TargetWindow.Active);
    // The name header: the item's name in colour 0 (index 10).
    int named = 0;
    for (uint8_t px : t.NameHeader.ContentsSheet.Pixels) named += px == 10;
    EXPECT_GT(named, 0);
    EXPECT_TRUE(MenuScene->TargetWindow.NameHeader.IsVisible());
    Press(VK_DOWN);
    const Sounds s = Press(VK_RETURN);
    EXPECT_TRUE(s.itemUse);
    EXPECT_FALSE(s.buzzer);
    EXPECT_EQ(Hero(2).Hp, 20 + 30 + 11);
    // Two were held and one use takes one away. The count header must be redrawn in the same step,
    // since the panel stays open for another use.
    EXPECT_EQ(Held(1), 1);
    EXPECT_EQ(MenuScene->TargetWindow.CountHeader.ContentsSheet.Pixels,
              HeaderPixels({{8, "Held"}, {116, " 1"}}, {1, 0}))
        << "the count redrawn";
    // A hero at full HP: nothing happens.
    Press(VK_UP);
    // Hero 1 has 110 of 110 HP, so the medicine would change nothing; it is refused and the stock
    // stays at 1.
    const Sounds full = Press(VK_RETURN);
    EXPECT_TRUE(full.buzzer);
    EXPECT_FALSE(full.itemUse);
    EXPECT_EQ(Held(1), 1);
    // The last one used, then none left.
    Hero(1).Hp = 1;
    Press(VK_RETURN);
    EXPECT_EQ(Held(1), 0);
    Hero(1).Hp = 1;
    // The hero is hurt again first, so the refusal can only come from the empty stock. Using up
    // the last one does not close the panel by itself.
    EXPECT_TRUE(Press(VK_RETURN).buzzer);
    EXPECT_EQ(Hero(1).Hp, 1);
    // Cancel leaves the target panel.
    EXPECT_TRUE(Press(VK_ESCAPE).cancel);
    EXPECT_NE(MenuScene->State, TQelMenuScene::stItemTarget);
    EXPECT_FALSE(MenuScene->TargetWindow.IsVisible());
}

TEST_F(MenuUse, MedicineRules)
{
    // The expected HP after a refusal repeats the HP before it, so a medicine that buzzes but
    // still heals would be caught.
    struct Case {
        const char* what;
        int scope;        // 0 one, 1 the party
        bool deadOnly;
        bool onlyHero3;   // the item's hero set holds hero 3 only
        int cures;        // condition cured, 0 none
        std::vector<int> hpBefore;
        std::vector<int> conditionBefore;  // condition 2 on each member
        bool used;
        std::vector<int> hpAfter;
    };
    // In the second case 100 + 10 gives 110, the hero at 110 stays there and 50 becomes 60: one
    // hurt member is enough for the whole party's use to count. In the first nobody is hurt, so
    // the item is kept.
    const Case cases[] = {
        {"whole party, all at full HP", 1, false, false, 0, {110, 110, 110}, {0, 0, 0}, false, {110, 110, 110}},
        {"whole party heals the hurt", 1, false, false, 0, {100, 110, 50}, {0, 0, 0}, true, {110, 110, 60}},
        {"revive only for the fallen, on a living hero", 0, true, false, 0, {50, 110, 110}, {0, 0, 0}, false, {50, 110, 110}},
        {"not for this hero", 0, false, true, 0, {50, 110, 110}, {0, 0, 0}, false, {50, 110, 110}},
        {"a cure of a held condition counts", 0, false, false, 2, {110, 110, 110}, {1, 0, 0}, true, {110, 110, 110}},
        {"a cure of a condition not held does not", 0, false, false, 2, {110, 110, 110}, {0, 1, 0}, false, {110, 110, 110}},
    };
    for (const Case& c : cases) {
        TQelItemItem& potion = Item(2);
        potion.ItemType = TQelItemItem::itMedicine;
        potion.MedicineScope = uint8_t(c.scope);
        // The curing cases recover no HP, so the condition alone decides whether the item counts
        // as used.
        potion.HpRecoveryFixed = c.cures ? 0 : 10;
        potion.DeadOnly = c.deadOnly;
        // The same item serves all the cases, so its hero set and condition set are emptied before
        // each one. A count of 0 leaves the item open to every hero.
        potion.HeroCount = 0;
        potion.HeroSet.clear();
        if (c.onlyHero3) {
            potion.HeroCount = 4;
            // The set is indexed by hero id less 1, so the third entry is hero 3. The cursor
            // stands on hero 1, who is therefore refused.
            potion.HeroSet = {0, 0, 1, 0};
        }
        potion.ConditionCount = 0;
        potion.ConditionSet.clear();
        if (c.cures) potion.SetConditionFlag(c.cures, true);
        for (int i = 0; i < 3; ++i) {
            TQelgPlayerItem& h = *QelgPartyInfo->MemberAt(i);
            h.Hp = c.hpBefore[size_t(i)];
            h.SetCondition(2, c.conditionBefore[size_t(i)]);
        }
        // A refused case leaves its item in the bag. Clearing the stock makes each case start with
        // exactly one.
        QelgPartyInfo->RemoveItems(2, 99);
        UseItem(2, 1);
        // Scope 1: one cursor over the whole party.
        EXPECT_EQ(MenuScene->TargetWindow.ItemCount, c.scope == 1 ? 1 : 3) << c.what;
        if (c.scope == 1) {
            // The single cursor spans three rows of 58 without the gap of 10 below the last one:
            // 164 pixels.
            EXPECT_EQ(MenuScene->TargetWindow.ItemHeight, 58 * 3 - 10) << c.what;
        }
        const Sounds s = Press(VK_RETURN);
        EXPECT_EQ(s.itemUse, c.used) << c.what;
        EXPECT_EQ(s.buzzer, !c.used) << c.what;
        EXPECT_EQ(Held(2), c.used ? 0 : 1) << c.what;
        for (int i = 0; i < 3; ++i) EXPECT_EQ(QelgPartyInfo->MemberAt(i)->Hp, c.hpAfter[size_t(i)]) << c.what << " " << i;
        if (c.cures) {
            // Holds in both curing cases: in one hero 1 is cured, in the other he never had the
            // condition and hero 2 did.
            EXPECT_EQ(Hero(1).GetCondition(2), 0) << c.what;
        }
        // Leaves the target panel before the next case changes the item and enters it again.
        Press(VK_ESCAPE);
    }
}

TEST_F(MenuUse, BooksTeachOnceAndSeedsRaiseTheParameters)
{
    TQelItemItem& book = Item(3);
    book.ItemType = TQelItemItem::itBook;
    book.SkillId = 4;
    UseItem(3, 2);
    EXPECT_TRUE(Press(VK_RETURN).itemUse);
    EXPECT_TRUE(Hero(1).HasSkill(4));
    EXPECT_EQ(Held(3), 1);
    // The hero learned skill 4 a moment ago, so the second book has nothing to teach and is not
    // used up.
    EXPECT_TRUE(Press(VK_RETURN).buzzer) << "already known";
    EXPECT_EQ(Held(3), 1);
    Press(VK_ESCAPE);

    TQelItemItem& seed = Item(4);
    seed.ItemType = TQelItemItem::itSeed;
    // The bonuses are maximum HP, maximum SP, attack, defence, spirit and agility in that order.
    // The six values differ, so two parameters swapped by mistake would show.
    seed.SeedBonus = {5, 4, 3, 2, 1, 6};
    // Read before the seed is used, because the test compares the gains and not the totals.
    const int hp = Hero(2).GetMaxHp(), sp = Hero(2).GetMaxSp(), atk = Hero(2).GetAttack(), def = Hero(2).GetDefense(),
              spi = Hero(2).GetSpirit(), agi = Hero(2).GetAgility();
    UseItem(4, 1);
    Press(VK_DOWN);
    EXPECT_TRUE(Press(VK_RETURN).itemUse);
    EXPECT_EQ(std::vector<int>({Hero(2).GetMaxHp() - hp, Hero(2).GetMaxSp() - sp, Hero(2).GetAttack() - atk,
                                Hero(2).GetDefense() - def, Hero(2).GetSpirit() - spi, Hero(2).GetAgility() - agi}),
              std::vector<int>({5, 4, 3, 2, 1, 6}));
    Press(VK_ESCAPE);
    // A fallen hero neither learns nor grows.
    Hero(3).Hp = 0;
    // One book is still held, so adding none is enough to open the panel, and the refusal below
    // comes from the hero's 0 HP and not from an empty stock.
    UseItem(3, 0);
    PressTimes(VK_DOWN, 2);
    EXPECT_TRUE(Press(VK_RETURN).buzzer);
    EXPECT_FALSE(Hero(3).HasSkill(4));
}

TEST_F(MenuUse, ASkillCostsItsUserSpAndHealsTheTarget)
{
    TQelSkillItem& heal = Skill(1);
    heal.Scope = TQelSkillItem::scOneAlly;
    heal.AffectsHp = true;
    heal.BaseEffect = 40;
    // Without variance or spirit influence the effect does not depend on chance or on the user's
    // parameters.
    heal.Variance = 0;
    heal.SpiritInfluence = 0;
    heal.SpCost = 5;
    Hero(1).LearnSkill(1);
    Hero(3).Hp = 10;
    const int sp = Hero(1).Sp;
    UseSkill(0, 1);
    ASSERT_EQ(MenuScene->State, TQelMenuScene::stSkillTarget);
    // A fixed cost is drawn right-aligned in three places of 6 pixels: 110 + 18 ends at 128, the
    // inner edge of the 136 pixel header.
    EXPECT_EQ(MenuScene->TargetWindow.CountHeader.ContentsSheet.Pixels, HeaderPixels({{8, "Cost"}, {110, "  5"}}, {1, 0}));
    PressTimes(VK_DOWN, 2);
    const Sounds s = Press(VK_RETURN);
    EXPECT_FALSE(s.buzzer);
    EXPECT_GT(Hero(3).Hp, 10);
    // User and target are different heroes here, so the test can tell whose SP was taken.
    EXPECT_EQ(Hero(1).Sp, sp - 5);
    EXPECT_EQ(Hero(3).Sp, Hero(3).GetMaxSp()) << "the target pays nothing";
    // Not enough SP left: refused.
    Hero(1).Sp = 4;
    Hero(3).Hp = 10;
    // With 4 SP against a cost of 5 the skill is refused before anything changes: hero 3 is not
    // healed and hero 1 keeps his 4 SP.
    EXPECT_TRUE(Press(VK_RETURN).buzzer);
    EXPECT_EQ(Hero(3).Hp, 10);
    EXPECT_EQ(Hero(1).Sp, 4);
}

TEST_F(MenuUse, HalvedCostsAndPercentageCostsInTheHeader)
{
    TQelItemItem& ring = Item(8);
    ring.ItemType = TQelItemItem::itAccessory;
    ring.HalfSpCost = true;
    TQelSkillItem& heal = Skill(2);
    heal.Scope = TQelSkillItem::scSelf;
    heal.AffectsHp = true;
    heal.BaseEffect = 10;
    heal.Variance = 0;
    Hero(1).LearnSkill(2);
    struct Case {
        bool halves;
        int byPercent, percent, fixed;
        int spBonus;
        int x;
        const char* text;
        int paid;
    };
    // Hero 1's maximum SP is 22 without the bonus.
    const Case cases[] = {
        {true, 0, 0, 5, 0, 110, "  3", 3},
        {false, 0, 0, 5, 0, 110, "  5", 5},
        {false, 1, 50, 0, 0, 110, "11", 11},
        {true, 1, 50, 0, 0, 110, " 5", 5},
        {false, 1, 100, 0, 0, 104, " 22", 22},
        {false, 1, 100, 0, 100, 104, "122", 122},
        {false, 1, 99, 0, 100, 110, "120", 120},
    };
    for (const Case& c : cases) {
        // Item 8 in slot 4 halves the costs; a 0 empties the slot again for the cases without it.
        Hero(1).SetEquipmentRaw(4, c.halves ? 8 : 0);
        Hero(1).MaxSpBonus = c.spBonus;
        heal.SpCostByPercent = c.byPercent;
        heal.SpCostPercent = c.percent;
        heal.SpCost = c.fixed;
        // Refilled after the bonus has changed the maximum, so the amount paid can be read as the
        // distance from the maximum. In the last two cases that maximum is 22 + 100.
        Hero(1).Sp = Hero(1).GetMaxSp();
        // The hero must be hurt, or the healing would have no effect and the skill would be
        // refused without payment.
        Hero(1).Hp = 50;
        UseSkill(0, 2);
        EXPECT_EQ(MenuScene->TargetWindow.CountHeader.ContentsSheet.Pixels,
                  HeaderPixels({{8, "Cost"}, {c.x, c.text}}, {1, 0}))
            << c.text;
        // A skill on the user: the cursor covers the user's row only.
        EXPECT_EQ(MenuScene->TargetWindow.ItemCount, 1);
        // Hero 1 is the first member, so his row begins right below the 8 pixel frame.
        EXPECT_EQ(MenuScene->TargetWindow.OriginY, 8);
        Press(VK_RETURN);
        EXPECT_EQ(Hero(1).Sp, Hero(1).GetMaxSp() - c.paid) << c.text;
        // Goes back to the commands directly, so the next case enters the target panel afresh with
        // its new cost.
        MenuScene->ReturnToCommands();
    }
}

TEST_F(MenuUse, AnItemThatInvokesASkillIsUsedByTheHighestLevelMemberAndCostsNoSp)
{
    TQelSkillItem& heal = Skill(3);
    heal.Scope = TQelSkillItem::scParty;
    heal.AffectsHp = true;
    heal.BaseEffect = 20;
    heal.Variance = 0;
    heal.SpCost = 7;
    TQelItemItem& scroll = Item(5);
    scroll.ItemType = TQelItemItem::itSkill;
    scroll.SkillId = 3;
    // Two heroes share the highest level, which shows how a tie is settled: the one earlier in the
    // party is taken.
    Hero(2).Level = 5;
    Hero(3).Level = 5;
    for (int id : {1, 2, 3}) Hero(id).Hp = 10;
    const int sp2 = Hero(2).Sp;
    UseItem(5, 1);
    EXPECT_EQ(MenuScene->SkillUser(), &Hero(2)) << "the first of the highest level";
    EXPECT_EQ(MenuScene->TargetWindow.ItemCount, 1);
    EXPECT_EQ(MenuScene->TargetWindow.ItemHeight, 58 * 3 - 10);
    const Sounds s = Press(VK_RETURN);
    EXPECT_FALSE(s.buzzer);
    for (int id : {1, 2, 3}) EXPECT_GT(Hero(id).Hp, 10) << id;
    EXPECT_EQ(Held(5), 0);
    // The item pays for the use. The skill's cost of 7 must not be taken from hero 2, who counts
    // as its user.
    EXPECT_EQ(Hero(2).Sp, sp2);
    // A hero the item is not for: the next one in level uses it.
    scroll.HeroCount = 4;
    scroll.HeroSet = {1, 0, 1, 0};
    // SkillUser is asked again without entering the panel anew, so the user follows the item's
    // present hero set. Hero 2 is shut out, and hero 3 at level 5 comes before hero 1 at level 1.
    EXPECT_EQ(MenuScene->SkillUser(), &Hero(3));
    // Nobody may use it: refused.
    scroll.HeroCount = 4;
    // The set allows hero 4 alone, and he is not in this party.
    scroll.HeroSet = {0, 0, 0, 1};
    // The first use took the last item, so a new one is added and the heroes are hurt again; what
    // remains as a reason to refuse is the missing user.
    QelgPartyInfo->AddItems(5, 1);
    for (int id : {1, 3}) Hero(id).Hp = 10;
    EXPECT_TRUE(Press(VK_RETURN).buzzer);
    EXPECT_EQ(Held(5), 1);
}

TEST_F(MenuUse, FromTheItemCommandToAHeroAndBackToTheList)
{
    // The items fill a list of two columns, so Down from item 1 lands on item 3, the third entry.
    for (int id : {1, 2, 3, 4}) QelgPartyInfo->AddItems(id, 1);
    TQelItemItem& potion = Item(3);
    potion.ItemType = TQelItemItem::itMedicine;
    potion.HpRecoveryFixed = 25;
    Hero(2).Hp = 30;
    PressTimes(VK_DOWN, 0);
    EXPECT_TRUE(Press(VK_RETURN).decision);
    ASSERT_EQ(MenuScene->State, TQelMenuScene::stItemList);
    EXPECT_TRUE(MenuScene->ItemWindow.Active);
    // A common item cannot be used now.
    EXPECT_TRUE(Press(VK_RETURN).buzzer);
    EXPECT_EQ(MenuScene->State, TQelMenuScene::stItemList);
    // The third entry (second row, first column) is the potion.
    Press(VK_DOWN);
    ASSERT_EQ(MenuScene->ItemWindow.SelectedItem(), 3);
    EXPECT_TRUE(Press(VK_RETURN).decision);
    ASSERT_EQ(MenuScene->State, TQelMenuScene::stItemTarget);
    EXPECT_EQ(MenuScene->UsedItem, 3);
    EXPECT_FALSE(MenuScene->ItemWindow.IsVisible());
    Press(VK_DOWN);
    EXPECT_TRUE(Press(VK_RETURN).itemUse);
    EXPECT_EQ(Hero(2).Hp, 55);
    EXPECT_EQ(Held(3), 0);
    // Back to the list, on the same place: now the fourth item there.
    EXPECT_TRUE(Press(VK_ESCAPE).cancel);
    ASSERT_EQ(MenuScene->State, TQelMenuScene::stItemList);
    EXPECT_FALSE(MenuScene->TargetWindow.IsVisible());
    // Item 3 is used up and gone from the list, which now holds 1, 2 and 4. The cursor keeps index
    // 2, and that entry is now item 4.
    EXPECT_EQ(MenuScene->ItemWindow.Cursor, 2);
    EXPECT_EQ(MenuScene->ItemWindow.SelectedItem(), 4);
    // And to the commands.
    EXPECT_TRUE(Press(VK_ESCAPE).cancel);
    EXPECT_EQ(MenuScene->State, TQelMenuScene::stCommands);
    EXPECT_FALSE(MenuScene->ItemWindow.IsVisible());
    EXPECT_TRUE(MenuScene->CommandWindow.Active);
}

TEST_F(MenuUse, ASwitchItemTurnsItsSwitchOnAndClosesTheMenu)
{
    TQelItemItem& bell = Item(6);
    bell.ItemType = TQelItemItem::itSwitch;
    bell.SwitchId = 7;
    // The item is used up after one use, so one of the two held is gone once the switch is on.
    bell.Uses = 1;
    QelgPartyInfo->AddItems(6, 2);
    Press(VK_RETURN);
    // It is the only item held, so the list opens with the cursor on it.
    ASSERT_EQ(MenuScene->ItemWindow.SelectedItem(), 6);
    EXPECT_TRUE(Press(VK_RETURN).decision);
    EXPECT_TRUE(QelgSystem->GetSwitch(7));
    EXPECT_EQ(Held(6), 1);
    // A switch item has no target panel: the choice in the list acts at once and hands over to the
    // map.
    EXPECT_EQ(QelgSystem->SceneId, 0);
    EXPECT_FALSE(MenuScene->Opened);
}

TEST_F(MenuUse, FromTheSkillCommandThroughTheHeroToTheSkillAndBack)
{
    TQelSkillItem& big = Skill(1);
    // The cost of 99 is far above the 22 SP of a level 1 hero, so the skill is listed but cannot
    // be chosen.
    big.SpCost = 99;
    TQelSkillItem& heal = Skill(2);
    heal.Scope = TQelSkillItem::scOneAlly;
    heal.AffectsHp = true;
    heal.BaseEffect = 40;
    heal.Variance = 0;
    heal.SpCost = 4;
    Hero(2).LearnSkill(1);
    Hero(2).LearnSkill(2);
    Hero(1).Hp = 5;
    Press(VK_DOWN);
    EXPECT_TRUE(Press(VK_RETURN).decision);
    ASSERT_TRUE(MenuScene->PartyWindow.Active);
    // Picks hero 2 as the user. The target panel later starts on hero 1, so the healing and the
    // payment fall on different heroes.
    Press(VK_DOWN);
    EXPECT_TRUE(Press(VK_RETURN).decision);
    ASSERT_EQ(MenuScene->State, TQelMenuScene::stSkillList);
    EXPECT_EQ(MenuScene->SkillWindow.Actor, 2);
    // Too dear: refused.
    ASSERT_EQ(MenuScene->SkillWindow.SelectedSkill(), 1);
    EXPECT_TRUE(Press(VK_RETURN).buzzer);
    // The refusal happens in the list already, before a target could be chosen.
    EXPECT_EQ(MenuScene->State, TQelMenuScene::stSkillList);
    Press(VK_RIGHT);
    ASSERT_EQ(MenuScene->SkillWindow.SelectedSkill(), 2);
    EXPECT_TRUE(Press(VK_RETURN).decision);
    ASSERT_EQ(MenuScene->State, TQelMenuScene::stSkillTarget);
    const int sp = Hero(2).Sp;
    EXPECT_FALSE(Press(VK_RETURN).buzzer);
    EXPECT_GT(Hero(1).Hp, 5);
    EXPECT_EQ(Hero(2).Sp, sp - 4);
    // Back to the list on the same skill.
    EXPECT_TRUE(Press(VK_ESCAPE).cancel);
    ASSERT_EQ(MenuScene->State, TQelMenuScene::stSkillList);
    EXPECT_EQ(MenuScene->SkillWindow.Actor, 2);
    // The list returns to the entry it was left on, so the same skill can be chosen again without
    // searching for it.
    EXPECT_EQ(MenuScene->SkillWindow.Cursor, 1);
    EXPECT_EQ(MenuScene->SkillWindow.SelectedSkill(), 2);
    EXPECT_TRUE(Press(VK_ESCAPE).cancel);
    EXPECT_EQ(MenuScene->State, TQelMenuScene::stCommands);
}

TEST_F(MenuUse, ASkillOnSpRestoresSpAndFailsOnAFullTarget)
{
    TQelSkillItem& charge = Skill(3);
    charge.Scope = TQelSkillItem::scOneAlly;
    charge.AffectsSp = true;
    charge.BaseEffect = 10;
    charge.Variance = 0;
    charge.SpCost = 1;
    Hero(1).LearnSkill(3);
    // Hero 2 is the target and hero 1 pays, so the cost of 1 does not blur the SP gained.
    Hero(2).Sp = 2;
    UseSkill(0, 3);
    Press(VK_DOWN);
    EXPECT_FALSE(Press(VK_RETURN).buzzer);
    EXPECT_GT(Hero(2).Sp, 2);
    Hero(2).Sp = Hero(2).GetMaxSp();
    const int sp = Hero(1).Sp;
    EXPECT_TRUE(Press(VK_RETURN).buzzer);
    // A skill without effect must not cost anything either.
    EXPECT_EQ(Hero(1).Sp, sp);
}

TEST_F(MenuUse, ASwitchSkillPaysItsCostAndClosesTheMenu)
{
    TQelSkillItem& call = Skill(4);
    call.SkillKind = TQelSkillItem::skSwitch;
    call.SwitchId = 9;
    call.SpCost = 6;
    Hero(1).LearnSkill(4);
    const int sp = Hero(1).Sp;
    // These presses go to the skill command, open the party panel and pick its first hero. He
    // knows one skill, so the list starts on it.
    Press(VK_DOWN);
    Press(VK_RETURN);
    Press(VK_RETURN);
    ASSERT_EQ(MenuScene->State, TQelMenuScene::stSkillList);
    EXPECT_TRUE(Press(VK_RETURN).decision);
    EXPECT_TRUE(QelgSystem->GetSwitch(9));
    // Unlike the switch item, which is taken from the stock, the skill is paid for in SP before
    // the menu closes.
    EXPECT_EQ(Hero(1).Sp, sp - 6);
    EXPECT_EQ(QelgSystem->SceneId, 0);
}

// A field scene that counts the settling of the events after a move.
class CountingField : public TQelFieldScene {
public:
    // Replaces the real settling with a counter, so a test can tell that it happened once and not
    // twice.
    void SettleEvents() override { ++settled; }
    // Draws nothing, because the tests load no map, while the field's fade-in still runs its
    // frames.
    void Draw() override {}
    int settled = 0;
};

// Adds two teleport points, an escape point and the skills that lead to them. Each place has its
// own switch, 11, 12 or 13, so a test reads from the switches where the party was sent. Hero 1
// knows both skills, the teleport skill first and the escape skill second, and a counting field
// scene takes over when the menu closes.
class MenuMove : public MenuUse {
protected:
    MenuMove()
    {
        // The global points at a member of this fixture, so the destructor has to clear it before
        // the member is gone.
        FieldScene = &field;
        QelgTeleport->AddPoint(3, 1, 1, true, 11);
        QelgTeleport->AddPoint(5, 2, 2, true, 12);
        TQelgTeleportItem& escape = QelgTeleport->GetEscapePoint();
        escape.MapId = 7;
        escape.SwitchOn = true;
        escape.SwitchId = 13;
        TQelSkillItem& gate = Skill(5);
        gate.SkillKind = TQelSkillItem::skTeleport;
        gate.SpCost = 3;
        TQelSkillItem& flee = Skill(6);
        flee.SkillKind = TQelSkillItem::skEscape;
        flee.SpCost = 2;
        Hero(1).LearnSkill(5);
        Hero(1).LearnSkill(6);
    }
    // The base fixture deletes the menu scene after this, when the field no longer exists; the
    // pointer must be null by then.
    ~MenuMove() override { FieldScene = nullptr; }
    // Skills, the first hero, the skill at the list's entry.
    void ChooseSkill(int entry)
    {
        // The presses choose the skill command, open the party panel, pick hero 1, walk to the
        // entry and confirm. Entry 0 is skill 5, the teleport, and entry 1 is skill 6, the escape.
        Press(VK_DOWN);
        Press(VK_RETURN);
        Press(VK_RETURN);
        PressTimes(VK_RIGHT, entry);
        Press(VK_RETURN);
    }
    CountingField field;
};

TEST_F(MenuMove, ATeleportSkillTakesThePartyToTheChosenDestination)
{
    const int sp = Hero(1).Sp;
    ChooseSkill(0);
    ASSERT_EQ(MenuScene->State, TQelMenuScene::stTeleportList);
    EXPECT_FALSE(MenuScene->SkillWindow.IsVisible());
    Press(VK_RIGHT);
    Press(VK_RETURN);
    // Right moves from the first destination to the second, so switch 12 goes on and 11 stays off.
    EXPECT_TRUE(QelgSystem->GetSwitch(12));
    EXPECT_FALSE(QelgSystem->GetSwitch(11));
    // The cost of 3 is paid when the destination is confirmed, not when the skill is chosen; the
    // next test cancels in between and pays nothing.
    EXPECT_EQ(Hero(1).Sp, sp - 3);
    EXPECT_EQ(QelgSystem->SceneId, 0);
    EXPECT_EQ(field.settled, 1);
}

TEST_F(MenuMove, CancellingTheTeleportListReturnsToTheSkillList)
{
    const int sp = Hero(1).Sp;
    ChooseSkill(0);
    EXPECT_TRUE(Press(VK_ESCAPE).cancel);
    EXPECT_EQ(MenuScene->State, TQelMenuScene::stSkillList);
    EXPECT_EQ(MenuScene->SkillWindow.SelectedSkill(), 5);
    EXPECT_EQ(Hero(1).Sp, sp);
}

TEST_F(MenuMove, AnItemThatTeleportsUsesItselfUpAndNoSp)
{
    TQelItemItem& wing = Item(9);
    wing.ItemType = TQelItemItem::itSkill;
    wing.SkillId = 5;
    QelgPartyInfo->AddItems(9, 2);
    const int sp = Hero(1).Sp;
    Press(VK_RETURN);
    ASSERT_EQ(MenuScene->ItemWindow.SelectedItem(), 9);
    Press(VK_RETURN);
    ASSERT_EQ(MenuScene->State, TQelMenuScene::stTeleportList);
    // Cancel: back to the item list.
    EXPECT_TRUE(Press(VK_ESCAPE).cancel);
    // Cancel returns to the list the teleport was started from, here the items and not the skills.
    ASSERT_EQ(MenuScene->State, TQelMenuScene::stItemList);
    EXPECT_EQ(MenuScene->ItemWindow.SelectedItem(), 9);
    Press(VK_RETURN);
    Press(VK_RETURN);
    EXPECT_TRUE(QelgSystem->GetSwitch(11));
    // Of the two held one is gone after two attempts, so the cancelled one used nothing up.
    EXPECT_EQ(QelgPartyInfo->ItemCount(9), 1);
    // The invoked skill costs 3 SP, but the item stands in for that payment.
    EXPECT_EQ(Hero(1).Sp, sp);
    EXPECT_EQ(QelgSystem->SceneId, 0);
}

TEST_F(MenuMove, AnEscapeSkillGoesToTheEscapePoint)
{
    const int sp = Hero(1).Sp;
    Press(VK_DOWN);
    Press(VK_RETURN);
    Press(VK_RETURN);
    Press(VK_RIGHT);
    // Taken right before the confirming press, so the frames counted are those of the close and of
    // the field's fade-in.
    const auto mark = rig.mark();
    Press(VK_RETURN);
    // The fast close (25 frames by 4), then the field's fade-in by 2.
    EXPECT_EQ(rig.framesSince(mark), 25 + 50);
    EXPECT_TRUE(QelgSystem->GetSwitch(13));
    EXPECT_EQ(Hero(1).Sp, sp - 2);
    EXPECT_EQ(QelgSystem->SceneId, 0);
    // The events settle once after the move; a second time could start something twice at the new
    // place.
    EXPECT_EQ(field.settled, 1);
}

TEST_F(MenuUse, TheTeleportListLeavesOutTheEscapePoint)
{
    // These points carry no switch: the list counts destinations whether or not they turn one on.
    QelgTeleport->AddPoint(3, 1, 1, false, 0);
    QelgTeleport->AddPoint(5, 2, 2, false, 0);
    MenuScene->EnterTeleportList();
    EXPECT_EQ(MenuScene->State, TQelMenuScene::stTeleportList);
    const TQelTeleportWindow& t = MenuScene->TeleportWindow;
    // The list takes the lower third of the 240 pixel screen, from y 160 down, with two columns
    // for its two entries.
    EXPECT_EQ(std::vector<int>({t.X, t.Y, t.Width, t.Height, t.Columns, t.ItemCount}),
              std::vector<int>({0, 160, 320, 80, 2, 2}));
    EXPECT_TRUE(t.Active);
}

}  // namespace
