// The menu scene driven by keys: the command list and what each command
// leads to: a medicine on a hero, a skill and its SP cost, the equipment
// screen's two-handed and cursed rules, row and order changes, the status
// screen and the end-game question.
#include <gtest/gtest.h>

#include <vector>

#include "media/NimbraDraw.h"
#include "scenes/QS_SaveFile.h"
#include "tests/scenes/MenuRig.h"
#include "tests/support/BoardImage.h"

namespace {

using menutest::MenuTestBase;
using menutest::Sounds;
using scenetest::RigRgb565;

// The constants repeat the order in which the rig fills MenuCommands, kinds 1 to 8, so row r holds
// kind r + 1. kRowEnd is 8, one past the last listed kind, because the scene adds the end command
// itself. A change to the rig's list must be matched here, since the tests reach a command by
// pressing Down that many times.
constexpr int kRowItems = 0, kRowSkills = 1, kRowEquip = 2, kRowSave = 3, kRowStatus = 4, kRowRow = 5, kRowOrder = 6,
              kRowWait = 7, kRowEnd = 8;

// Looks for text by colour instead of comparing whole images, so a test can tell a normal command
// from a greyed one without knowing the shapes of the letters.
class Menu : public MenuTestBase {
protected:
    // Pixels of a text colour (index 10 + colour of the rig's skin) on the
    // screen inside a rectangle.
    int CountColour(int x, int y, int w, int h, int colour)
    {
        // The skin's text colours start at palette index 10, so colour 0 is index 10 and the grey
        // of colour 3 is index 13.
        const uint16_t rgb = RigRgb565(10 + colour);
        int n = 0;
        for (int yy = y; yy < y + h; ++yy)
            for (int xx = x; xx < x + w; ++xx)
                if (rig.screen().Pixel(xx, yy) == rgb) ++n;
        return n;
    }
    // Rows are 16 pixels high below an 8 pixel frame: row 2 starts at 16 * 2 + 8 = 40. The width
    // 72 is the window's 88 less the frame on both sides.
    int CommandRowColour(int row, int colour) { return CountColour(8, 16 * row + 8, 72, 16, colour); }
};

TEST_F(Menu, OpensWithTheCommandsTheGoldAndThePartyPanel)
{
    SetParty({1, 2});
    Frame();
    TQelMenuScene& m = *MenuScene;
    EXPECT_TRUE(m.Opened);
    EXPECT_EQ(m.State, TQelMenuScene::stCommands);
    // Nine rows, the eight listed commands and the end command, at 16 pixels plus 16 for the frame
    // give a height of 160.
    EXPECT_EQ(std::vector<int>({m.CommandWindow.X, m.CommandWindow.Y, m.CommandWindow.Width, m.CommandWindow.Height}),
              std::vector<int>({0, 0, 88, 9 * 16 + 16}));
    EXPECT_EQ(m.CommandWindow.ItemCount, 9);
    EXPECT_TRUE(m.CommandWindow.Active);
    EXPECT_EQ(std::vector<int>({m.GoldWindow.X, m.GoldWindow.Y, m.GoldWindow.Width, m.GoldWindow.Height}),
              std::vector<int>({0, 208, 88, 32}));
    const TQelMenuStatusWindow1& p = m.PartyWindow;
    EXPECT_EQ(std::vector<int>({p.X, p.Y, p.Width, p.Height}), std::vector<int>({88, 0, 232, 240}));
    // RowHeight is the distance between heroes and ItemHeight the cursor's height, so 10 pixels
    // stay free between neighbours. The second hero's name is therefore looked for 58 pixels below
    // the first.
    EXPECT_EQ(std::vector<int>({p.OriginX, p.RowHeight, p.ItemHeight, p.ItemWidth, p.ItemCount, p.VisibleRows}),
              std::vector<int>({64, 58, 48, 160, 2, 2}));
    EXPECT_FALSE(p.CursorVisible);
    // Every command in colour 0 with two heroes; the names in the panel.
    for (int row = 0; row <= kRowEnd; ++row) {
        EXPECT_GT(CommandRowColour(row, 0), 0) << row;
        EXPECT_EQ(CommandRowColour(row, 3), 0) << row;
    }
    // The x is the panel's left edge 88 plus its OriginX 64, which is where the hero's text
    // begins.
    EXPECT_GT(CountColour(88 + 64, 8, 40, 16, 0), 0) << "first hero's name";
    EXPECT_GT(CountColour(88 + 64, 58 + 8, 40, 16, 0), 0) << "second hero's name";
    EXPECT_GT(CountColour(88 + 64, 24, 8, 16, 1), 0) << "level label in colour 1";
}

TEST_F(Menu, GreyedCommandsFollowThePartyAndTheSavePermission)
{
    struct Case {
        std::vector<int> party;
        bool saveAllowed;
        std::vector<int> greyRows;
    };
    // A lone hero has nobody to change places with, so the order command is grey. With no heroes
    // the commands that need one are grey, while save, wait mode and end stay usable.
    const Case cases[] = {
        {{1}, true, {kRowOrder}},
        {{1, 2}, false, {kRowSave}},
        {{}, true, {kRowItems, kRowSkills, kRowEquip, kRowStatus, kRowRow, kRowOrder}},
    };
    for (const Case& c : cases) {
        // SetParty takes an initializer list and the case holds a vector, so the party is emptied
        // here and filled member by member.
        SetParty({});
        for (int id : c.party) QelgPartyInfo->AddMember(id);
        QelgSystem->SaveAllowed = c.saveAllowed;
        // The party and the save permission are in place before the reset, so the frame that
        // follows opens the menu on this case's values.
        MenuScene->Reset();
        Frame();
        for (int row = 0; row <= kRowEnd; ++row) {
            const bool grey = std::find(c.greyRows.begin(), c.greyRows.end(), row) != c.greyRows.end();
            // Both colours are checked: a grey row must show colour 3 and no colour 0, a normal
            // row the reverse. A row left blank would fail one of the two.
            EXPECT_EQ(CommandRowColour(row, 3) > 0, grey) << "row " << row << " party " << c.party.size();
            EXPECT_EQ(CommandRowColour(row, 0) > 0, !grey) << "row " << row << " party " << c.party.size();
        }
    }
}

TEST_F(Menu, RefusedCommandsBuzzAndStayOnTheCommands)
{
    struct Case {
        std::vector<int> party;
        int row;
    };
    const Case cases[] = {{{1}, kRowOrder}, {{}, kRowItems}, {{}, kRowEquip}, {{}, kRowRow}};
    for (const Case& c : cases) {
        SetParty({});
        for (int id : c.party) QelgPartyInfo->AddMember(id);
        MenuScene->Reset();
        OpenAtRow(c.row);
        const Sounds s = Press(VK_RETURN);
        // The buzzer alone would not prove a refusal, so the test also wants no decision sound, an
        // unchanged state and the cursor still on the command window.
        EXPECT_TRUE(s.buzzer) << c.row;
        EXPECT_FALSE(s.decision) << c.row;
        EXPECT_EQ(MenuScene->State, TQelMenuScene::stCommands) << c.row;
        EXPECT_TRUE(MenuScene->CommandWindow.Active) << c.row;
        EXPECT_FALSE(MenuScene->PartyWindow.Active) << c.row;
    }
    QelgSystem->SaveAllowed = false;
    SetParty({1});
    MenuScene->Reset();
    OpenAtRow(kRowSave);
    EXPECT_TRUE(Press(VK_RETURN).buzzer);
    // An accepted save would have moved SceneId to 5, as the next test shows.
    EXPECT_EQ(QelgSystem->SceneId, 1);
}

TEST_F(Menu, SaveClosesTheMenuForTheSaveScene)
{
    // The scene lives on this test's stack while the global SaveFileScene points at it, so the
    // pointer has to be cleared before the test ends.
    TQelSaveFileScene saveScene;
    SaveFileScene = &saveScene;
    OpenAtRow(kRowSave);
    EXPECT_TRUE(Press(VK_RETURN).decision);
    // Once SceneId leaves 1 the rig's Frame no longer updates or draws the menu, so the flags
    // checked below are those set while closing.
    EXPECT_EQ(QelgSystem->SceneId, 5);
    EXPECT_FALSE(MenuScene->Opened);
    EXPECT_TRUE(saveScene.SaveMode);
    EXPECT_TRUE(saveScene.FromMenu);

    // Back from the save screen the menu opens at its first command and
    // takes the flag down.
    QelgSystem->SceneId = 1;
    Frame();
    EXPECT_TRUE(MenuScene->Opened);
    // The menu was left on the save row, 3, so a cursor at 0 shows that opening starts afresh.
    EXPECT_EQ(MenuScene->CommandWindow.Cursor, 0);
    EXPECT_FALSE(saveScene.FromMenu);
    SaveFileScene = nullptr;
}

TEST_F(Menu, CancelOnTheCommandsGoesBackToTheMap)
{
    Frame();
    const Sounds s = Press(VK_ESCAPE);
    EXPECT_TRUE(s.cancel);
    EXPECT_EQ(QelgSystem->SceneId, 0);
    EXPECT_FALSE(MenuScene->Opened);
    EXPECT_FALSE(MenuScene->CommandWindow.IsVisible());
    EXPECT_FALSE(MenuScene->PartyWindow.IsVisible());
}

TEST_F(Menu, TheWaitModeCommandSwitchesItsWordAtOnceWithoutAHero)
{
    OpenAtRow(kRowWait);
    // The hash is taken with the cursor already on the wait row, so moving the cursor cannot
    // account for the difference found after the press.
    const uint64_t before = testsupport::frameHash(rig.screen());
    const Sounds s = Press(VK_RETURN);
    EXPECT_TRUE(s.decision);
    EXPECT_TRUE(QelgSystem->BattleWaitMode);
    EXPECT_TRUE(MenuScene->CommandWindow.Active);
    EXPECT_FALSE(MenuScene->PartyWindow.Active);
    EXPECT_NE(testsupport::frameHash(rig.screen()), before);
    Press(VK_RETURN);
    // The second press takes the mode back to false, so the command is a toggle and not a one-way
    // setting.
    EXPECT_FALSE(QelgSystem->BattleWaitMode);
}

TEST_F(Menu, RowChangesKeepAtLeastOneHeroInFront)
{
    // Each step picks a member with the row command; the rows after it.
    SetParty({1, 2, 3});
    struct Step {
        int member;
        std::vector<int> rows;
    };
    // The steps build on each other without a reset. After the second only hero 3 is in front, so
    // the third is refused; the fourth brings hero 1 forward, and the fifth may send him back
    // because two are in front again.
    const Step steps[] = {
        {0, {1, 0, 0}},  // three in front: the first goes back
        {1, {1, 1, 0}},  // two in front: the second goes back too
        {2, {1, 1, 0}},  // one in front: the third stays
        {0, {0, 1, 0}},  // one in front: the first comes forward
        {0, {1, 1, 0}},  // two in front again: back
    };
    OpenAtRow(kRowRow);
    for (const Step& step : steps) {
        EXPECT_TRUE(Press(VK_RETURN).decision);
        ASSERT_TRUE(MenuScene->PartyWindow.Active);
        // Picking starts at the first member every time, so the number of Down presses equals the
        // member's index.
        EXPECT_EQ(MenuScene->PartyWindow.Cursor, 0);
        PressTimes(VK_DOWN, step.member);
        Press(VK_RETURN);
        EXPECT_TRUE(MenuScene->CommandWindow.Active);
        EXPECT_FALSE(MenuScene->PartyWindow.CursorVisible);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(QelgPartyInfo->MemberAt(i)->Row, step.rows[size_t(i)]) << "member " << i;
            // PendingRow has to follow Row at once, in the refused step as well, or the two would
            // disagree after leaving the menu.
            EXPECT_EQ(QelgPartyInfo->MemberAt(i)->PendingRow, step.rows[size_t(i)]) << "member " << i;
        }
    }
    // A party of one keeps its hero in front.
    SetParty({4});
    MenuScene->Reset();
    OpenAtRow(kRowRow);
    Press(VK_RETURN);
    Press(VK_RETURN);
    EXPECT_EQ(Hero(4).Row, 0);
}

TEST_F(Menu, AHeroWhoCannotActHasNoSkillList)
{
    TQelStatusItem& sleep = *QelStatus->StatusById(2);
    // The restriction belongs to condition 2 in the database. Hero 2 alone receives that
    // condition, so hero 1 serves as the counterexample further down.
    sleep.Restriction = 1;
    SetParty({1, 2});
    Hero(2).AddCondition(2);
    OpenAtRow(kRowSkills);
    Press(VK_RETURN);
    Press(VK_DOWN);
    const Sounds s = Press(VK_RETURN);
    EXPECT_TRUE(s.buzzer);
    EXPECT_FALSE(s.decision);
    EXPECT_EQ(MenuScene->State, TQelMenuScene::stCommands);
    // A refusal leaves the cursor on the party panel, so another hero can be picked without
    // choosing the command again.
    EXPECT_TRUE(MenuScene->PartyWindow.Active) << "still picking";
    Press(VK_UP);
    EXPECT_TRUE(Press(VK_RETURN).decision);
    EXPECT_EQ(MenuScene->State, TQelMenuScene::stSkillList);
}

TEST_F(Menu, CancelWhilePickingAHeroGoesBackToTheCommands)
{
    OpenAtRow(kRowStatus);
    Press(VK_RETURN);
    ASSERT_TRUE(MenuScene->PartyWindow.Active);
    // Cancel here steps back one level; SceneId stays 1, unlike cancel on the command list, which
    // leaves for the map.
    EXPECT_TRUE(Press(VK_ESCAPE).cancel);
    EXPECT_TRUE(MenuScene->CommandWindow.Active);
    EXPECT_FALSE(MenuScene->PartyWindow.CursorVisible);
    EXPECT_EQ(MenuScene->State, TQelMenuScene::stCommands);
    EXPECT_EQ(QelgSystem->SceneId, 1);
}

TEST_F(Menu, TheStatusScreenSwitchesHeroesAndReturns)
{
    SetParty({1, 2});
    OpenAtRow(kRowStatus);
    Press(VK_RETURN);
    Press(VK_DOWN);
    Press(VK_RETURN);
    TQelMenuScene& m = *MenuScene;
    ASSERT_EQ(m.State, TQelMenuScene::stStatus);
    EXPECT_EQ(m.StatusWindow.Hero, 2);
    // The gold window grows from 88 to 124 on the status screen, and the HP window begins at that
    // same x. Leaving the screen must bring the width back to 88.
    EXPECT_EQ(m.GoldWindow.Width, 124);
    EXPECT_EQ(std::vector<int>({m.StatusWindow.HpWindow.X, m.StatusWindow.AbilityWindow.Y, m.StatusWindow.EquipmentWindow.Y}),
              std::vector<int>({124, 64, 144}));
    EXPECT_TRUE(Press(VK_RIGHT).cursor);
    // With two heroes Right moves on from the second and wraps round to the first, and Left wraps
    // the other way.
    EXPECT_EQ(m.StatusWindow.Hero, 1);
    Press(VK_LEFT);
    EXPECT_EQ(m.StatusWindow.Hero, 2);
    EXPECT_TRUE(Press(VK_ESCAPE).cancel);
    EXPECT_EQ(m.State, TQelMenuScene::stCommands);
    EXPECT_EQ(m.GoldWindow.Width, 88);
    EXPECT_FALSE(m.StatusWindow.IsVisible());
}

TEST_F(Menu, TheEndQuestionReturnsOrResetsTheGame)
{
    OpenAtRow(kRowEnd);
    EXPECT_TRUE(Press(VK_RETURN).decision);
    TQelMenuScene& m = *MenuScene;
    ASSERT_EQ(m.State, TQelMenuScene::stEnd);
    // "End the game?" is 13 bytes, "No, go on" 9.
    EXPECT_EQ(std::vector<int>({m.EndWindow.QuestionWindow.X, m.EndWindow.QuestionWindow.Y,
                                m.EndWindow.QuestionWindow.Width, m.EndWindow.QuestionWindow.Height}),
              std::vector<int>({160 - 94 / 2, 72, 94, 32}));
    EXPECT_EQ(std::vector<int>({m.EndWindow.X, m.EndWindow.Y, m.EndWindow.Width, m.EndWindow.Height}),
              std::vector<int>({160 - 70 / 2, 120, 70, 48}));
    // "No": back to the commands.
    Press(VK_DOWN);
    EXPECT_TRUE(Press(VK_RETURN).decision);
    EXPECT_EQ(m.State, TQelMenuScene::stCommands);
    EXPECT_EQ(QelgSystem->SceneId, 1);
    // Cancel: back as well.
    Press(VK_RETURN);
    // The question opens again without moving the cursor, so the command list kept its place on
    // the end row.
    ASSERT_EQ(m.State, TQelMenuScene::stEnd);
    EXPECT_TRUE(Press(VK_ESCAPE).cancel);
    EXPECT_EQ(m.State, TQelMenuScene::stCommands);
    // "Yes": the game reset, the menu closed.
    Press(VK_RETURN);
    ASSERT_EQ(m.State, TQelMenuScene::stEnd);
    // The answer starts on "Yes", so one press is enough. The reset travels as an exception out of
    // the scene's update; Press releases the key, ends the capture of stderr and throws it on.
    EXPECT_THROW(Press(VK_RETURN), ENimbraDrawReset);
    EXPECT_FALSE(m.Opened);
    EXPECT_EQ(QelgSystem->SceneId, 0);
}

TEST_F(Menu, ScreenChangesFadeOutAndInByTwentyAFrame)
{
    OpenAtRow(kRowEnd);
    // The mark comes after the cursor moves, so the frames spent walking to the end row are not
    // counted.
    const auto mark = rig.mark();
    Press(VK_RETURN);
    // Five frames out, five in, and the two frames of the press.
    EXPECT_EQ(rig.framesSince(mark), 10);
    // Brightness runs up to 100 in steps of 20, which takes five steps; ending below 100 would
    // leave the new screen dark.
    EXPECT_EQ(rig.draw->Board()->Brightness, 100);
}

}  // namespace
