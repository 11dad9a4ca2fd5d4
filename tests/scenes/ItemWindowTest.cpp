// The item and skill windows: their places in the menu and in each battle
// layout, the two columns of names and counts or costs, greying of what
// cannot be used now, the help line, the hero's status line and SP box,
// skill subsets of a battle command, scrolling through the row ring, and
// windows that are empty or not shown.
#include "scenes/GameWindows.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "database/QD_BattleSet.h"
#include "database/QD_Item.h"
#include "tests/scenes/MessageWindowRig.h"

namespace {

using messagetest::DigitGlyphs;
using messagetest::IsInk;
using messagetest::readText;
using scenetest::RigRgb565;

int colorAt(const TNimbraSheet& sheet, int x, int y)
{
    // Samples one pixel inside the glyph whose text starts at x, y. Text colour c is drawn with
    // palette index 10 + c, so the result is c, or -1 where there is no ink.
    const uint8_t p = sheet.GetScanLine(y + 4)[x + 1];
    return IsInk(p) ? p - 10 : -1;
}

// Records the index of each row entry drawn and then draws it as usual, so a test can tell a
// partial redraw from a full one.
class CountingItemWindow : public TQelItemWindow {
public:
    void DrawItem(int x, int y, int index) override
    {
        drawn.push_back(index);
        TQelItemWindow::DrawItem(x, y, index);
    }
    std::vector<int> drawn;
};

class ListWindows : public messagetest::WindowWorld {
protected:
    ListWindows()
    {
        // Digits can be read back from these glyphs, while other characters read as # and blanks
        // stay blank. That is why Potion is expected as six # signs.
        QelgSystem->SystemGraphic.SetGlyphSource(std::make_unique<DigitGlyphs>());
        TQelDatabaseRoot::ResetList(*QelItem, 30);
        for (TQelItemItem& item : *QelItem) {
            item.ItemType = TQelItemItem::itMedicine;
            item.Name = "Tonic";
            // The id in the description makes each help line unique, although the names are all
            // the same.
            item.Description = "Tonic " + std::to_string(item.Id);
        }
        QelItem->ItemById(1)->Name = "Potion";
        QelItem->ItemById(1)->Description = "Heals 50 HP";
        QelItem->ItemById(2)->Name = "Sword";
        QelItem->ItemById(2)->ItemType = TQelItemItem::itWeapon;
        QelItem->ItemById(2)->Description = "Sharp";
    }
    template <class W>
    void press(W& w, uint32_t repeated)
    {
        // The keys count for one update and are then cleared, so later updates in a test run
        // without input.
        rig.input->Repeated = repeated;
        w.Update();
        rig.input->Repeated = 0;
    }
};

TEST_F(ListWindows, TheMenuItemListShowsNamesCountsGreyingAndHelp)
{
    QelgSystem->SceneId = 1;
    partyInfo->AddItems(1, 3);
    partyInfo->AddItems(2, 12);
    TQelItemWindow w;
    w.Setup(0);
    // Here the rectangle is built from left, top, right and bottom. The help window's further down
    // is built from place and size.
    EXPECT_EQ((TRect{w.X, w.Y, w.X + w.Width, w.Y + w.Height}), (TRect{0, 32, 320, 240}));
    EXPECT_EQ(w.Columns, 2);
    EXPECT_EQ(w.ColumnWidth, 160);
    EXPECT_EQ(w.ItemCount, 2);
    EXPECT_EQ(w.ItemCountSnapshot, 2);
    EXPECT_TRUE(w.Active);
    EXPECT_EQ(readText(w.ContentsSheet, 8, 8, 6), "######");
    // The count stands 120 pixels right of the name, as one sign and a number right-aligned in two
    // digits. The second column repeats this from x = 160 + 8.
    EXPECT_EQ(readText(w.ContentsSheet, 8 + 120, 8, 4), "#  3");
    EXPECT_EQ(readText(w.ContentsSheet, 168, 8, 6), "##### ");
    EXPECT_EQ(readText(w.ContentsSheet, 168 + 120, 8, 4), "# 12");
    EXPECT_EQ(colorAt(w.ContentsSheet, 8, 8), 0) << "a potion may be used in the menu";
    EXPECT_EQ(colorAt(w.ContentsSheet, 8 + 120, 8), 0);
    EXPECT_EQ(colorAt(w.ContentsSheet, 168, 8), 3) << "a sword may not";
    EXPECT_EQ(colorAt(w.ContentsSheet, 168 + 120, 8), 3);
    // Blanks in a help text become \x01. The literal is split because a hex escape swallows every
    // hex digit after it, so the 5 and 0 would become part of the escape.
    EXPECT_EQ(w.HelpWindow.Text, "Heals\x01" "50\x01HP");
    EXPECT_EQ((TRect{w.HelpWindow.X, w.HelpWindow.Y, w.HelpWindow.Width, w.HelpWindow.Height}),
              (TRect{0, 0, 320, 32}));
    press(w, IB_RIGHT);
    EXPECT_EQ(w.SelectedItem(), 2);
    EXPECT_TRUE(w.HasSelection(2));
    EXPECT_FALSE(w.HasSelection(0));
    EXPECT_EQ(w.HelpWindow.Text, "Sharp");
    // The screen is blacked out first, so that the pixels read below must come from this Draw.
    rig.screen().FillRect(Bounds(0, 0, 320, 240), uint32_t(0));
    w.Draw();
    // The window starts at y = 32, its first row 8 below that, and the sample is 4 further down.
    // Colour 0 is palette index 10, and the greyed colour 3 of the sword is 13.
    EXPECT_EQ(rig.screen().Pixel(8 + 1, 32 + 8 + 4), RigRgb565(10));
    EXPECT_EQ(rig.screen().Pixel(168 + 1, 32 + 8 + 4), RigRgb565(13));
    EXPECT_EQ(rig.screen().Pixel(8 + 1, 8 + 4), RigRgb565(10)) << "the help line";
}

TEST_F(ListWindows, TheBattleItemListTakesTheHerosListAndTheLayout)
{
    QelgSystem->SceneId = 2;
    partyInfo->AddItems(1, 3);
    partyInfo->AddItems(2, 12);
    // The battle window reads the hero's own list, so this must run after the items are added and
    // before Setup(1).
    heroes->HeroById(1)->BuildBattleItemList();
    struct Case {
        int layout, small;
        // The edges in order: left, top, right, bottom. Small windows keep the bottom and start 12
        // pixels lower, 172 instead of 160 and 76 instead of 64.
        TRect place;
    } cases[] = {
        {0, 0, {0, 160, 320, 240}},
        {2, 0, {0, 64, 320, 144}},
        {1, 1, {0, 172, 320, 240}},
        {2, 1, {0, 76, 320, 144}},
    };
    for (const Case& c : cases) {
        QelBattle->BattleLayout = c.layout;
        QelBattle->SmallWindows = c.small;
        TQelItemWindow w;
        w.Setup(1);
        EXPECT_EQ((TRect{w.X, w.Y, w.X + w.Width, w.Y + w.Height}), c.place) << c.layout << c.small;
        EXPECT_EQ(w.ItemCount, 2);
        // The first row's offset is taken from the window, since small windows may place their
        // text differently from the 8 pixels used in the menu.
        const int y = w.OriginY;
        EXPECT_EQ(readText(w.ContentsSheet, 168 + 120, y, 4), "# 12") << c.layout << c.small;
        EXPECT_EQ(colorAt(w.ContentsSheet, 8, y), 0);
        EXPECT_EQ(colorAt(w.ContentsSheet, 168, y), 3);
    }
}

TEST_F(ListWindows, ScrollingDrawsOnlyTheRowComingIntoViewAndTheRingShowsInOrder)
{
    QelgSystem->SceneId = 1;
    // The count equals the id, so a number read from the sheet tells which item a row shows.
    for (int id = 1; id <= 30; ++id) partyInfo->AddItems(id, id);
    CountingItemWindow w;
    w.Setup(0);
    ASSERT_EQ(w.VisibleRows, 12);
    // Twelve rows of two hold indices 0 to 23, so this is the last cell in view and the next step
    // down has to scroll.
    w.SetCursor(23);
    EXPECT_EQ(w.TopRow, 0);
    // Setup has already drawn the whole first page. Clearing the record leaves just what the
    // scroll draws.
    w.drawn.clear();
    press(w, IB_DOWN);
    EXPECT_EQ(w.Cursor, 25);
    EXPECT_EQ(w.TopRow, 1);
    // The new top row is set at once, while the picture lags one row of 16 pixels behind and
    // catches up by 4 per update: -16, -12, -8, -4, 0.
    EXPECT_EQ(w.ScrollOffset, -16);
    // Index 25 is in row 12, and only that row's two cells are new. The other eleven rows stay as
    // they were on the sheet.
    EXPECT_EQ(w.drawn, (std::vector<int>{24, 25}));
    press(w, IB_DOWN);
    EXPECT_EQ(w.Cursor, 25) << "no input while scrolling";
    EXPECT_EQ(w.ScrollOffset, -12);
    for (int i = 0; i < 3; ++i) w.Update();
    EXPECT_EQ(w.ScrollOffset, 0);
    // The composed sheet is read, not the contents sheet, because the rows there lie in a ring and
    // a new row takes the place of the one that left. Row 1 starts with index 2, which is item 3.
    EXPECT_EQ(readText(w.ComposedSheet, 8 + 120, 8, 4), "#  3") << "row 1 at the top";
    EXPECT_EQ(readText(w.ComposedSheet, 168 + 120, 8 + 11 * 16, 4), "# 26") << "row 12 at the bottom";
    EXPECT_EQ(w.HelpWindow.Text, "Tonic\x01" "26");
    // Index 29 is the last of the 30 items. Neither Right nor Down may move past it or return to
    // the start.
    w.SetCursor(29);
    press(w, IB_RIGHT);
    press(w, IB_DOWN);
    EXPECT_EQ(w.Cursor, 29) << "a list that does not fit does not wrap";
}

TEST_F(ListWindows, EmptyShrunkenAndUnshownListsAreSafe)
{
    QelgSystem->SceneId = 1;
    TQelItemWindow empty;
    empty.Setup(0);
    EXPECT_EQ(empty.ItemCount, 0);
    // With no items a cursor step has no valid target, so all four directions must leave the
    // cursor at 0.
    for (uint32_t key : {IB_RIGHT, IB_DOWN, IB_LEFT, IB_UP}) press(empty, key);
    EXPECT_EQ(empty.Cursor, 0);
    empty.SetCursor(5);
    EXPECT_EQ(empty.Cursor, 0);
    // Id 0 stands for no item.
    EXPECT_EQ(empty.SelectedItem(), 0);
    EXPECT_FALSE(empty.HasSelection(1));
    EXPECT_EQ(empty.HelpWindow.Text, "");

    partyInfo->AddItems(1, 1);
    partyInfo->AddItems(3, 1);
    TQelItemWindow shrunk;
    shrunk.Setup(0);
    press(shrunk, IB_RIGHT);
    // The items go while the window still shows two and the cursor is on the second. The selection
    // must become 0 even before Refresh is called.
    partyInfo->RemoveItems(1, 1);
    partyInfo->RemoveItems(3, 1);
    EXPECT_EQ(shrunk.SelectedItem(), 0);
    shrunk.Refresh();
    shrunk.Update();
    EXPECT_EQ(shrunk.HelpWindow.Text, "");

    TQelWindow tiny;
    // A height of 0 leaves no visible rows. The key press and the Draw that follow have no
    // expected result of their own; they have to get through with zero rows.
    tiny.Setup(0, 0, 100, 0, false);
    EXPECT_EQ(tiny.VisibleRows, 0);
    tiny.ItemCount = 3;
    tiny.SetActive(true);
    press(tiny, IB_DOWN);
    tiny.Draw();

    // Never shown: nothing happens at all.
    CountingItemWindow unshown;
    // The count is set by hand so that the calls below can't end early just because the list is
    // empty. What stops them must be that the window was not shown.
    unshown.ItemCount = 8;
    unshown.Refresh();
    unshown.ScrollDown();
    unshown.ScrollUp();
    unshown.SetCursor(3);
    unshown.SetTopRow(2);
    rig.input->Repeated = IB_DOWN;
    unshown.MoveCursor();
    rig.input->Repeated = 0;
    unshown.RedrawItem(3, true);
    unshown.ComposeContents();
    unshown.Update();
    unshown.Draw();
    unshown.UpdateHelp();
    EXPECT_EQ(unshown.TopRow, 0);
    EXPECT_EQ(unshown.Cursor, 0);
    EXPECT_EQ(unshown.ScrollOffset, 0);
    EXPECT_TRUE(unshown.drawn.empty());

    // Closed after showing: the same.
    partyInfo->AddItems(4, 2);
    CountingItemWindow closed;
    closed.Setup(0);
    closed.Close();
    // Setup drew the one item, so the record is emptied before checking that the closed window
    // draws nothing.
    closed.drawn.clear();
    closed.Refresh();
    closed.ScrollDown();
    closed.SetCursor(0);
    EXPECT_TRUE(closed.drawn.empty());
    EXPECT_EQ(closed.TopRow, 0);
    EXPECT_FALSE(unshown.IsVisible());
    // The contents sheet has no size yet, so drawing into it before Setup would have no pixels to
    // write to.
    EXPECT_EQ(unshown.ContentsSheet.Width, 0);
}

class SkillWindows : public ListWindows {
protected:
    SkillWindows()
    {
        TQelDatabaseRoot::ResetList(*QelSkill, 5);
        const char* names[] = {"Fire", "Heal", "Nova", "Jab", "Kick"};
        for (TQelSkillItem& s : *QelSkill) {
            s.Name = names[s.Id - 1];
            s.Description = std::string(names[s.Id - 1]) + " skill";
            s.Scope = TQelSkillItem::scOneAlly;  // usable in the menu
            s.AffectsHp = true;
        }
        // Three kinds of cost: Fire takes a flat 10, Heal takes 50 percent of the maximum SP of
        // 40, which is 20, and Nova takes 99, more than the hero can have.
        QelSkill->SkillById(1)->SpCost = 10;
        QelSkill->SkillById(2)->SpCostByPercent = 1;
        QelSkill->SkillById(2)->SpCostPercent = 50;
        QelSkill->SkillById(3)->SpCost = 99;
        // Jab and Kick belong to two neighbouring subsets, so a battle command for one must leave
        // out the other.
        QelSkill->SkillById(4)->SkillKind = TQelSkillItem::skSubset;
        QelSkill->SkillById(4)->SpCost = 3;
        QelSkill->SkillById(5)->SkillKind = TQelSkillItem::skSubset + 1;
        QelSkill->SkillById(5)->SpCost = 4;
        TQelPlayerItem& record = *QelPlayer->HeroById(1);
        // Flat curves give a maximum of 100 HP and 40 SP at every level, so the expected numbers
        // do not depend on the hero's level.
        for (int level = 1; level <= 99; ++level) {
            record.Curves.SetValueAt(0, level, 100);
            record.Curves.SetValueAt(1, level, 40);
        }
        hero = heroes->HeroById(1);
        // Jab and Kick are left out here. The menu test needs a skill the hero lacks, and the
        // battle test teaches them itself.
        for (int id : {1, 2, 3}) hero->LearnSkill(id);
        // 20 of 100 HP is below a quarter and gets the warning colour, while 30 of 40 SP keeps the
        // normal one.
        hero->Hp = 20;
        hero->Sp = 30;
        QelItem->ItemById(7)->ItemType = TQelItemItem::itArmor;
        QelItem->ItemById(7)->HalfSpCost = true;
    }
    TQelgPlayerItem* hero = nullptr;
};

TEST_F(SkillWindows, TheMenuSkillListShowsCostsGreyingTheStatusLineAndHelp)
{
    QelgSystem->SceneId = 1;
    QelVocabulary->LevelShort = "L";
    QelVocabulary->HpShort = "H";
    QelVocabulary->SpShort = "S";
    struct Case {
        bool halves;
        // Half costs round up: 99 / 2 = 49.5 becomes 50, while 10 and 20 become 5 and 10.
        std::string fire, heal, nova;
    } cases[] = {{false, "# 10", "# 20", "# 99"}, {true, "#  5", "# 10", "# 50"}};
    for (const Case& c : cases) {
        // Item 7 is the armor that halves SP costs. The value 0 leaves the slot empty for the
        // other case.
        hero->SetEquipmentRaw(2, c.halves ? 7 : 0);
        TQelSkillWindow w;
        w.Setup(1, 0);
        EXPECT_EQ((TRect{w.X, w.Y, w.X + w.Width, w.Y + w.Height}), (TRect{0, 64, 320, 240}));
        EXPECT_EQ(w.ItemCount, 3);
        EXPECT_EQ(readText(w.ContentsSheet, 8 + 120, 8, 4), c.fire) << c.halves;
        EXPECT_EQ(readText(w.ContentsSheet, 168 + 120, 8, 4), c.heal) << c.halves;
        EXPECT_EQ(readText(w.ContentsSheet, 8 + 120, 24, 4), c.nova) << c.halves;
        EXPECT_EQ(colorAt(w.ContentsSheet, 8, 8), 0) << "Fire costs no more than the hero has";
        // Even halved to 50, Nova is above the 30 SP the hero has, so it stays grey in both cases.
        EXPECT_EQ(colorAt(w.ContentsSheet, 8, 24), 3) << "Nova costs more";
        EXPECT_EQ(w.HelpWindow.Text, "Fire\x01skill");
        const TNimbraSheet& status = w.StatusWindow.ContentsSheet;
        EXPECT_EQ(w.StatusWindow.Y, 32);
        EXPECT_EQ(readText(status, 100, 8, 2), " 1");
        EXPECT_EQ(readText(status, 198, 8, 4), "  20");
        // Characters are 6 pixels wide, so 12 pixels in is the 2 of 20. The two places before it
        // are blank and would give -1.
        EXPECT_EQ(colorAt(status, 198 + 12, 8), 4) << "a quarter of the HP or less";
        EXPECT_EQ(readText(status, 222, 8, 5), "# 100");
        EXPECT_EQ(readText(status, 270, 8, 3), " 30");
        EXPECT_EQ(colorAt(status, 270 + 6, 8), 0);
        EXPECT_EQ(readText(status, 288, 8, 4), "# 40");
        // The three labels are single letters here, so one sample each is enough to check that
        // they use colour 1.
        EXPECT_EQ(colorAt(status, 88, 8), 1);
        EXPECT_EQ(colorAt(status, 186, 8), 1);
        EXPECT_EQ(colorAt(status, 258, 8), 1);
        w.SelectSkill(2);
        EXPECT_EQ(w.Cursor, 1);
        w.SelectSkill(3);
        EXPECT_EQ(w.Cursor, 2);
        EXPECT_EQ(w.SelectedSkill(), 3);
        // Skill 5 is in the database but not learned, so the cursor has to stay where the last
        // successful call put it.
        w.SelectSkill(5);
        EXPECT_EQ(w.Cursor, 2) << "a skill the list does not show";
    }
}

TEST_F(SkillWindows, ABattleSubsetCommandShowsOnlyItsSkillsAndTheSpBoxShows)
{
    QelgSystem->SceneId = 2;
    for (int id : {4, 5}) hero->LearnSkill(id);
    TQelDatabaseRoot::ResetList(QelBattle->BattleCommands, 4);
    QelBattle->BattleCommands.CommandById(1)->CommandKind = TQelBattleCMDItem::ckSkill;
    QelBattle->BattleCommands.CommandById(2)->CommandKind = TQelBattleCMDItem::ckSkillSubset;
    QelBattle->BattleCommands.CommandById(3)->CommandKind = TQelBattleCMDItem::ckAttack;
    // Command 4 is the second subset command, and it is expected to show Kick, the second subset.
    // The attack between them shows that other commands do not count towards the subset.
    QelBattle->BattleCommands.CommandById(4)->CommandKind = TQelBattleCMDItem::ckSkillSubset;
    struct Case {
        int command;
        bool filtered;
        std::vector<int> skills;
    } cases[] = {{1, false, {1, 2, 3, 4, 5}}, {2, true, {4}}, {4, true, {5}}};
    for (const Case& c : cases) {
        TQelSkillWindow w;
        w.Setup(1, c.command);
        EXPECT_EQ(w.Filtered, c.filtered) << c.command;
        EXPECT_EQ(w.ItemCount, int(c.skills.size())) << c.command;
        for (size_t i = 0; i < c.skills.size(); ++i) EXPECT_EQ(w.SkillAt(int(i)), c.skills[i]) << c.command;
        // One past the end and -1 both give 0, so a caller can ask for any index without checking
        // the count first.
        EXPECT_EQ(w.SkillAt(int(c.skills.size())), 0);
        EXPECT_EQ(w.SkillAt(-1), 0);
    }
    struct Layout {
        int layout, small;
        bool box;
        TRect place;
        int textY;
    } layouts[] = {
        {0, 0, true, {260, 136, 320, 168}, 8},
        {0, 1, true, {260, 154, 320, 174}, 2},
        {1, 0, false, {}, 0},
    };
    for (const Layout& l : layouts) {
        QelBattle->BattleLayout = l.layout;
        QelBattle->SmallWindows = l.small;
        TQelSkillWindow w;
        w.Setup(1, 1);
        // A black screen lets a single pixel show whether the SP box was drawn.
        rig.screen().FillRect(Bounds(0, 0, 320, 240), uint32_t(0));
        w.Draw();
        // Without a box the probe at (290, 150) must stay black. That point lies inside the box of
        // the first layout, so a box drawn there by mistake would be noticed.
        EXPECT_EQ(rig.screen().Pixel(290, l.box ? l.place.Top + 4 : 150) != 0, l.box) << l.layout << l.small;
        if (!l.box) continue;
        const TQelWindow& sp = w.SpWindow;
        EXPECT_EQ((TRect{sp.X, sp.Y, sp.X + sp.Width, sp.Y + sp.Height}), l.place);
        // The current SP takes three places and the maximum follows its separator, so 30 of 40
        // reads back as seven characters.
        EXPECT_EQ(readText(sp.ContentsSheet, 8, l.textY, 7), " 30# 40");
    }
}

}  // namespace
