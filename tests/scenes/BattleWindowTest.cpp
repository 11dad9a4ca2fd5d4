// The battle windows: where each lies in every layout, what the enemy list,
// its condition line, the status rows, the hero commands and the message
// line draw, the time, HP and SP gauges and numbers of the status window,
// its cursor that steps only between ready heroes, and the first ready hero
// who acts by himself.
#include "scenes/QS_Battle.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "database/QD_BattleSet.h"
#include "database/QD_MonGroup.h"
#include "database/QD_Monster.h"
#include "database/QD_System.h"
#include "platform/Keys.h"
#include "state/QGD_Monster.h"
#include "tests/support/KeyPress.h"
#include "tests/scenes/MessageWindowRig.h"

namespace {

using messagetest::DigitGlyphs;
using messagetest::IsInk;
using messagetest::readText;
using scenetest::RigRgb565;

// The colour of the text whose pen is at (x, y), -1 for none.
int colorAt(const TNimbraSheet& sheet, int x, int y)
{
    // The sample point is one pixel right of and four below the pen, where the test glyphs are
    // expected to have ink. Ink indices start at 10, so index 23 gives text colour 13; a
    // background pixel gives -1.
    const uint8_t p = sheet.GetScanLine(y + 4)[x + 1];
    return IsInk(p) ? p - 10 : -1;
}

// Right and bottom are exclusive: a window at (0, 160) of 104 by 80 gives {0, 160, 104, 240},
// directly comparable with the rectangles in the tests.
TRect placeOf(const TQelWindow& w) { return TRect{w.X, w.Y, w.X + w.Width, w.Y + w.Height}; }

// Indices of the second system picture drawn into the screen by gauges and
// numbers: for gauge kind k the caps 40 and 42, the body 41, the fill
// 43 + k and the full gauge 46 + k; digit d is index 50 + d.
constexpr int kBody = 41;
// Kind 0 is the HP gauge and kind 2 the time gauge in the tests below, so a part-filled time gauge
// shows index 45 and a full one index 48.
int fillIndex(int kind) { return 43 + kind; }
int digitIndex(int d) { return 50 + d; }

// Fixture with four heroes, three conditions, two monster records and an empty troop, reached by
// the windows through globals. Names are single digits so that readText can tell them apart:
// heroes 1 to 4, monsters 5 and 6, conditions 7 to 9.
class BattleWindows : public messagetest::WindowWorld {
protected:
    // The database records are filled before the heroes and the party are made from them. A test
    // that changes a curve afterwards builds both anew, as AHeroWithoutSpShowsAnEmptySpGauge does.
    BattleWindows()
    {
        // With this glyph source digits read back as themselves, while other letters read back as
        // '#'. That is why "Ok" is later expected as "##" and "Row" as "###".
        QelgSystem->SystemGraphic.SetGlyphSource(std::make_unique<DigitGlyphs>());
        QelgSystem->SceneId = 2;
        BattleScene = &scene;
        TQelDatabaseRoot::ResetList(*QelPlayer, 4);
        for (int id = 1; id <= 4; ++id) {
            TQelPlayerItem& record = *QelPlayer->HeroById(id);
            record.Name = std::to_string(id);
            record.Curves.SetValueAt(0, 1, 200);
            // Curve 1 governs the maximum SP: a later test sets it to 0 and requires GetMaxSp to
            // be 0.
            record.Curves.SetValueAt(1, 1, 50);
        }
        heroes = std::make_unique<TQelgPlayer>();
        QelgPlayer = heroes.get();
        partyInfo = std::make_unique<TQelgPartyInfo>();
        QelgPartyInfo = partyInfo.get();
        // Members join in id order, so party index and hero id differ by one: index 0 is hero 1.
        for (int id = 1; id <= 4; ++id) partyInfo->AddMember(id);
        QelVocabulary->HpShort = "H";
        QelVocabulary->SpShort = "S";
        QelVocabulary->MenuRow = "Row";
        QelVocabulary->NormalCondition = "Ok";
        TQelDatabaseRoot::ResetList(*QelStatus, 3);
        for (TQelStatusItem& s : *QelStatus) {
            // Condition 2 becomes "8" in colour 12 with priority 20, and condition 3 "9" in colour
            // 13 with priority 30. Text, colour and order can therefore each be checked
            // separately.
            s.Name = std::to_string(s.Id + 6);
            s.Color = 10 + s.Id;
            s.Priority = 10 * s.Id;
        }
        TQelDatabaseRoot::ResetList(*QelMonster, 2);
        QelMonster->MonsterById(1)->Name = "5";
        QelMonster->MonsterById(2)->Name = "6";
        troop = std::make_unique<TQelgMonster>();
        QelgMonster = troop.get();
        makeSystem2();
    }
    // Both globals point at members of this fixture, which are destroyed as soon as this body
    // ends, so they are cleared first.
    ~BattleWindows() override
    {
        QelgMonster = nullptr;
        BattleScene = nullptr;
    }

    // Paints each cell of the picture in one flat index, so a single screen pixel tells which cell
    // was copied there. Gauge kinds take rows 32, 48 and 64 in cells of 16 by 16; the digits lie
    // at y 80, each 8 wide and 16 high.
    void makeSystem2()
    {
        TNimbraSheet& s = QelgSystem->SystemGraphic.System2Sheet;
        s.SetSize(160, 96);
        // Sharing the palette of the first system picture lets the tests turn an index into its
        // expected screen colour with RigRgb565.
        s.Palette = QelgSystem->SystemGraphic.SystemSheet.Palette;
        s.UpdateColorTable();
        s.FillRect(s.GetBoundsRect(), 1);
        for (int kind = 0; kind < 3; ++kind) {
            const int row = 32 + 16 * kind;
            s.FillRect(Bounds(0, row, 16, 16), 40);
            s.FillRect(Bounds(16, row, 16, 16), kBody);
            s.FillRect(Bounds(32, row, 16, 16), 42);
            s.FillRect(Bounds(48, row, 16, 16), uint8_t(fillIndex(kind)));
            s.FillRect(Bounds(64, row, 16, 16), uint8_t(46 + kind));
        }
        for (int d = 0; d < 10; ++d) s.FillRect(Bounds(8 * d, 80, 8, 16), uint8_t(digitIndex(d)));
    }

    // The new monster's troop index is the number of monsters added before it; the window tests
    // compare against these indices. The back pointer to the troop is set here by hand.
    TQelgMonsterItem& addMonster(int monsterId, int hp, bool present)
    {
        TQelgMonsterItem& m = *troop->Add();
        m.Troop = troop.get();
        m.MonsterId = monsterId;
        m.Hp = hp;
        m.Present = present;
        return m;
    }
    // Takes the party index, not the hero id, and dereferences the result at once, so the index
    // must belong to a present member.
    TQelgPlayerItem& hero(int index) { return *partyInfo->MemberAt(index); }
    // Writes the shared battle settings. Tests that check a window's place call this before the
    // window's Setup.
    void layout(int value, int small)
    {
        QelBattle->BattleLayout = value;
        QelBattle->SmallWindows = small;
    }
    // Zero marks pixels that nothing has drawn, so a later reading of 0 shows that a window or
    // gauge left the place alone.
    void clearScreen() { rig.screen().FillRect(Bounds(0, 0, 320, 240), uint32_t(0)); }
    uint16_t at(int x, int y) { return rig.screen().Pixel(x, y); }

    TQelBattleScene scene;
    std::unique_ptr<TQelgMonster> troop;
};

TEST_F(BattleWindows, TheEnemyListHoldsTheLivingInTroopOrderWhereTheLayoutPutsIt)
{
    // Troop indices 0 to 3 are living, dead, hidden and living, so the list should hold 0 and 3.
    // The gap proves that rows are mapped to troop indices rather than used as such.
    addMonster(1, 30, true);
    addMonster(2, 0, true);   // dead
    addMonster(2, 30, false); // hidden
    addMonster(2, 12, true);
    struct Case {
        int layout, small;
        TRect place;
    } cases[] = {
        {0, 0, {0, 160, 104, 240}},
        {0, 1, {0, 172, 104, 240}},
        {1, 0, {0, 256, 32, 336}},
        {2, 1, {0, 256, 32, 336}},
    };
    // In layouts 1 and 2 the list is expected at y 256, below the 240-pixel screen, yet it still
    // collects its monsters and is active. In layout 0 the small form starts 12 pixels lower and
    // keeps the same bottom edge.
    for (const Case& c : cases) {
        layout(c.layout, c.small);
        TQelBattleMonsterWindow w;
        w.Setup();
        EXPECT_EQ(placeOf(w), c.place) << c.layout << c.small;
        EXPECT_EQ(placeOf(w.ConditionWindow), (TRect{0, 0, 320, 32}));
        EXPECT_TRUE(w.Active);
        ASSERT_EQ(w.ItemCount, 2);
        EXPECT_EQ(w.MonsterIndices[0], 0);
        EXPECT_EQ(w.MonsterIndices[1], 3);
    }
    layout(0, 0);
    TQelBattleMonsterWindow w;
    w.Setup();
    EXPECT_EQ(readText(w.ContentsSheet, 8, 8, 1), "5");
    EXPECT_EQ(readText(w.ContentsSheet, 8, 24, 1), "6");
    EXPECT_EQ(colorAt(w.ContentsSheet, 8, 24), 0);
    EXPECT_EQ(w.SelectedMonster(), 0);
    // This list is driven by the repeated keys, whereas the status cursor tests below set the
    // pressed keys. The value is cleared after the update so that it cannot move the cursor again.
    rig.input->Repeated = IB_DOWN;
    w.Update();
    rig.input->Repeated = 0;
    // Row 1 stands for troop index 3, since the dead and the hidden monster have no row.
    EXPECT_EQ(w.SelectedMonster(), 3);
    // The monster dies after Setup has gathered the list. Refresh must redraw the gathered rows
    // without gathering again, otherwise the rows would shift under the cursor.
    troop->MonsterAt(3)->Hp = 0;
    w.Refresh();
    EXPECT_EQ(w.ItemCount, 2) << "a monster killed while the list is open stays listed";
    EXPECT_EQ(readText(w.ContentsSheet, 8, 24, 1), "6");
    w.Close();
    EXPECT_FALSE(w.IsVisible());
    EXPECT_FALSE(w.ConditionWindow.IsVisible());
}

TEST_F(BattleWindows, TheEnemyListTakesAtMostTen)
{
    // Two monsters more than the list can hold; the first ten in troop order are kept and indices
    // 10 and 11 are dropped.
    for (int i = 0; i < 12; ++i) addMonster(1, 5, true);
    TQelBattleMonsterWindow w;
    w.Setup();
    EXPECT_EQ(w.ItemCount, 10);
    EXPECT_EQ(w.MonsterIndices[9], 9);
}

TEST_F(BattleWindows, TheConditionLineShowsTheSelectedMonstersConditionsOnlyWhenItHasSome)
{
    TQelgMonsterItem& plain = addMonster(1, 30, true);
    TQelgMonsterItem& poisoned = addMonster(2, 30, true);
    (void)plain;
    // The lower priority is set first, so the order expected below can only come from the
    // priorities 20 and 30, not from the order of setting.
    poisoned.SetCondition(2, 1);
    poisoned.SetCondition(3, 1);
    TQelBattleMonsterWindow w;
    w.Setup();
    EXPECT_EQ(poisoned.ShownConditions[0], 3) << "the set-up collects the shown conditions";
    // After Setup the cursor is on row 0, the monster without conditions.
    EXPECT_FALSE(w.HasConditions());
    clearScreen();
    w.DrawConditions();
    EXPECT_EQ(at(1, 1), 0) << "no condition: the line is not drawn";

    w.SetCursor(1);
    EXPECT_TRUE(w.HasConditions());
    clearScreen();
    // The line is drawn by its own call, and its presence depends on the monster under the cursor
    // at that moment.
    w.DrawConditions();
    EXPECT_NE(at(1, 1), 0);
    // Highest priority first: condition 3 ("9") then 2 ("8"), 54 pixels apart.
    EXPECT_EQ(readText(w.ConditionWindow.ContentsSheet, 8, 8, 1), "9");
    EXPECT_EQ(colorAt(w.ConditionWindow.ContentsSheet, 8, 8), 13);
    EXPECT_EQ(readText(w.ConditionWindow.ContentsSheet, 62, 8, 1), "8");
    EXPECT_EQ(colorAt(w.ConditionWindow.ContentsSheet, 62, 8), 12);
    // The third place, 62 + 54 = 116, stays blank because only two conditions are set.
    EXPECT_EQ(readText(w.ConditionWindow.ContentsSheet, 116, 8, 1), " ");
    // The window starts at (0, 0), so contents and screen coordinates agree. Colour 13 is ink
    // index 10 + 13 = 23, read at the same point of the glyph that colorAt samples.
    EXPECT_EQ(at(8 + 1, 8 + 4), RigRgb565(23)) << "on the screen in the condition's colour";
    EXPECT_EQ(at(62 + 1, 8 + 4), RigRgb565(22));
}

TEST_F(BattleWindows, TheStatusWindowLiesByLayoutAndRowsFollowThePitch)
{
    // Row i starts at lineTop + i * pitch. The normal form gives 8, 24, 40 and 56 in a window 80
    // high; the small one gives 2, 17, 32 and 47, so that four rows still fit into 68.
    struct Case {
        int layout, small;
        TRect place;
        int lineTop, pitch;
    } cases[] = {
        {0, 0, {104, 160, 320, 240}, 8, 16},
        {1, 0, {76, 160, 320, 240}, 8, 16},
        {2, 0, {76, 160, 320, 240}, 8, 16},
        {0, 1, {104, 172, 320, 240}, 2, 15},
        {2, 1, {76, 172, 320, 240}, 2, 15},
    };
    for (const Case& c : cases) {
        layout(c.layout, c.small);
        TQelBattleStatusWindow w;
        w.Setup();
        EXPECT_EQ(placeOf(w), c.place) << c.layout << c.small;
        EXPECT_EQ(w.LineTop, c.lineTop);
        EXPECT_EQ(w.LinePitch, c.pitch);
        EXPECT_EQ(w.ItemCount, 4);
        EXPECT_EQ(w.VisibleRows, 4);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(readText(w.ContentsSheet, 8, c.lineTop + i * c.pitch, 1), std::to_string(i + 1))
                << c.layout << c.small << " row " << i;
    }
}

// Columns are checked at fixed pens, with 6 pixels per character. Numbers are right-aligned, so 57
// in a four-character field at 140 has its first digit at 140 + 12 = 152, which is where the
// colour is sampled.
TEST_F(BattleWindows, StatusRowsShowNameConditionHpAndInTheWideLayoutsSp)
{
    hero(0).Hp = 57;
    hero(0).Sp = 8;
    hero(1).Hp = 40;  // low: the HP colour changes
    hero(1).SetCondition(2, 1);
    // The colours below need 57 to count as normal and 40 as low, which depends on the maximum;
    // this stops the test early if the curves give too small a one.
    ASSERT_GE(hero(0).GetMaxHp(), 100);
    layout(0, 0);
    {
        TQelBattleStatusWindow w;
        w.Setup();
        EXPECT_EQ(readText(w.ContentsSheet, 84, 8, 2), "##") << "the normal-state word";
        EXPECT_EQ(readText(w.ContentsSheet, 84, 24, 1), "8") << "the worst condition";
        EXPECT_EQ(colorAt(w.ContentsSheet, 84, 24), 12);
        EXPECT_EQ(readText(w.ContentsSheet, 140, 8, 4), "  57");
        EXPECT_EQ(colorAt(w.ContentsSheet, 140 + 12, 8), 0);
        EXPECT_EQ(readText(w.ContentsSheet, 140, 24, 4), "  40");
        // The drawn colour is compared with the hero's own rule, and the next check makes sure
        // that this rule really gives something other than the normal colour 0.
        EXPECT_EQ(colorAt(w.ContentsSheet, 140 + 12, 24), hero(1).HpTextColor());
        EXPECT_NE(hero(1).HpTextColor(), 0);
        EXPECT_EQ(readText(w.ContentsSheet, 176, 8, 4), "    ") << "no SP in the traditional layout";
    }
    // Both wide layouts must give the same columns: HP label at 140, current HP at 152, slash at
    // 176, maximum HP up to 206, then the SP label and its three-character number at 218.
    for (int l : {1, 2}) {
        layout(l, 0);
        TQelBattleStatusWindow w;
        w.Setup();
        EXPECT_EQ(readText(w.ContentsSheet, 140, 8, 1), "#");
        EXPECT_EQ(colorAt(w.ContentsSheet, 140, 8), 1);
        EXPECT_EQ(readText(w.ContentsSheet, 152, 8, 4), "  57");
        const std::string maxHp = std::to_string(hero(0).GetMaxHp());
        // The slash and a four-character field make five characters from 176 to 206. A maximum of
        // three digits therefore starts at 176 + 6 * 2 = 188.
        EXPECT_EQ(readText(w.ContentsSheet, 176 + 6 * (5 - int(maxHp.size())), 8, int(maxHp.size())), maxHp);
        EXPECT_EQ(colorAt(w.ContentsSheet, 176, 8), 0) << "the slash";
        EXPECT_EQ(readText(w.ContentsSheet, 206, 8, 1), "#");
        EXPECT_EQ(colorAt(w.ContentsSheet, 206, 8), 1);
        EXPECT_EQ(readText(w.ContentsSheet, 218, 8, 3), "  8");
        EXPECT_EQ(colorAt(w.ContentsSheet, 218 + 12, 8), hero(0).SpTextColor());
    }
}

// A gauge is 25 pixels wide and the division truncates: 131999 / 12000 gives 10 filled pixels, at
// offsets 0 to 9, though the eleventh is almost reached.
TEST_F(BattleWindows, TimeGaugesFillOnePixelPer12000InEachLayout)
{
    hero(0).Gauge = 12000 * 10 + 11999;  // 10 pixels
    hero(1).Gauge = UnitGaugeFull;       // 25
    struct Case {
        int layout;
        bool gaugeFlag;
        int x, row;  // gauge body's left on the screen, and the first row's top
    } cases[] = {
        {0, false, 104 + 176, 160 + 8},
        {1, true, 76 + 212, 160 + 8},
    };
    for (const Case& c : cases) {
        layout(c.layout, 0);
        QelBattle->TranslucentWindows = c.gaugeFlag;
        TQelBattleStatusWindow w;
        w.Setup();
        clearScreen();
        w.Draw();
        // Eight pixels down is the middle of a 16-pixel gauge cell. The rows of heroes 1 and 2
        // follow at y + 16 and y + 32.
        const int y = c.row + 8;
        // Offset 9 is the last filled pixel and offset 10 the first one that must not be filled,
        // so the pair pins the exact width.
        EXPECT_EQ(at(c.x + 9, y), RigRgb565(fillIndex(2))) << c.layout;
        EXPECT_NE(at(c.x + 10, y), RigRgb565(fillIndex(2))) << c.layout;
        // A full gauge is drawn from its own cell, index 46 + 2 = 48, and not from the fill cell
        // 45.
        EXPECT_EQ(at(c.x + 24, y + 16), RigRgb565(46 + 2)) << "a full gauge";
        EXPECT_NE(at(c.x + 1, y + 32), RigRgb565(fillIndex(2))) << "an empty gauge";
    }
}

// The boxes stand 80 pixels apart at x 76, 156 and 236 for the first three heroes, with HP 16 and
// SP 32 pixels below the box top. Each digit cell is 8 wide, so one pixel per cell is enough to
// recognise a digit.
TEST_F(BattleWindows, TheGaugeLayoutDrawsABoxPerHeroWithHpSpAndTime)
{
    layout(2, 0);
    hero(0).Hp = 1234;
    hero(1).Hp = 7;
    hero(1).Sp = 45;
    hero(2).Sp = 3;
    const int maxHp1 = hero(1).GetMaxHp();
    TQelBattleStatusWindow w;
    w.Setup();
    clearScreen();
    w.Draw();
    const int top = 160 + 8;
    // This pixel lies inside the window but above the first gauge, so it keeps the cleared value
    // unless a background is drawn.
    EXPECT_EQ(at(76 + 1, top + 16 - 4), 0) << "no window skin in the gauge layout";
    // HP digits end at x + 72: four digits from x + 40, one from x + 64.
    EXPECT_EQ(at(76 + 40 + 1, top + 16 + 1), RigRgb565(digitIndex(1)));
    EXPECT_EQ(at(76 + 64 + 1, top + 16 + 1), RigRgb565(digitIndex(4)));
    EXPECT_EQ(at(156 + 64 + 1, top + 16 + 1), RigRgb565(digitIndex(7)));
    // SP 45 is right-aligned to x + 72 like the HP, which puts the 4 at x + 56 and the 5 at x +
    // 64.
    EXPECT_EQ(at(156 + 56 + 1, top + 32 + 1), RigRgb565(digitIndex(4)));
    EXPECT_EQ(at(156 + 64 + 1, top + 32 + 1), RigRgb565(digitIndex(5)));
    EXPECT_EQ(at(236 + 64 + 1, top + 32 + 1), RigRgb565(digitIndex(3)));
    // The HP gauge of hero 2 is 7 * 25 / max wide.
    const int fill = 7 * 25 / maxHp1;
    // With a maximum above 175 the product 7 * 25 = 175 divides to 0 and there is no last filled
    // pixel to look at. The check after this block holds for either result, as it looks at the
    // first pixel past the fill.
    if (fill > 0) {
        EXPECT_EQ(at(156 + 48 + fill - 1, top + 16 + 8), RigRgb565(fillIndex(0)));
    }
    EXPECT_NE(at(156 + 48 + fill, top + 16 + 8), RigRgb565(fillIndex(0)));
}

TEST_F(BattleWindows, AHeroWithoutSpShowsAnEmptySpGauge)
{
    layout(2, 0);
    // The curve is changed first and the heroes and party are then built anew, so that the new
    // maximum reaches hero 1.
    QelPlayer->HeroById(1)->Curves.SetValueAt(1, 1, 0);
    heroes = std::make_unique<TQelgPlayer>();
    QelgPlayer = heroes.get();
    partyInfo = std::make_unique<TQelgPartyInfo>();
    // The old party was destroyed by the assignment above, so the global has to be pointed at the
    // new one before anything uses it.
    QelgPartyInfo = partyInfo.get();
    partyInfo->AddMember(1);
    ASSERT_EQ(hero(0).GetMaxSp(), 0);
    TQelBattleStatusWindow w;
    w.Setup();
    clearScreen();
    w.Draw();
    // The gauge width is value * 25 / maximum, so a maximum of 0 is a case of its own. The first
    // pixel of the fill area, 48 + 1 into the box, must show the bare body.
    EXPECT_EQ(at(76 + 48 + 1, 160 + 8 + 32 + 8), RigRgb565(kBody));
}

// The step searches in the direction of the key, wraps round the party and stays where it is if no
// other hero is full. With "#.#.", Down from 2 passes 3 and arrives at 0; with "...#", Down from 3
// returns to 3.
TEST_F(BattleWindows, TheStatusCursorStepsOnlyBetweenFullGauges)
{
    struct Case {
        const char* full;  // '#' full gauge per party index
        int from;
        uint32_t keys;
        int to;
    } cases[] = {
        {"#.#.", 0, IB_DOWN, 2},   {"#.#.", 2, IB_DOWN, 0},  {"...#", 1, IB_DOWN, 3},
        {"...#", 3, IB_DOWN, 3},   {"....", 1, IB_DOWN, 1},  {"##..", 1, IB_UP, 0},
        {"..#.", 0, IB_UP, 2},     {".#.#", 2, IB_UP, 1},    {"....", 2, IB_UP | IB_DOWN, 2},
        {"#...", 2, 0, 2},
    };
    layout(0, 0);
    for (const Case& c : cases) {
        // The heroes not full are just one short, which tests the limit itself. For the cursor
        // exactly full is enough, while the ready queue asks for a gauge that has passed full.
        for (int i = 0; i < 4; ++i) hero(i).Gauge = c.full[i] == '#' ? UnitGaugeFull : UnitGaugeFull - 1;
        TQelBattleStatusWindow w;
        w.CustomCursorMovement = true;
        w.Setup();
        w.SetActive(true);
        w.Cursor = c.from;
        rig.input->Pressed = c.keys;
        w.Update();
        rig.input->Pressed = 0;
        EXPECT_EQ(w.Cursor, c.to) << c.full << " from " << c.from << " keys " << c.keys;
    }
}

// The answer is the first entry of the queue whose hero is alive and acts by himself. Queue 2, 0,
// 1 with heroes 0 and 2 automatic gives 2, so the queue order counts and not the party order.
TEST_F(BattleWindows, TheFirstAutoReadyHeroFollowsTheQueueOrder)
{
    // Kind 'c' below relies on this: condition 3 with restriction 2 makes a hero act without the
    // player's choice.
    QelStatus->StatusById(3)->Restriction = 2;
    struct Case {
        std::vector<int> queue;
        const char* kind;  // per party index: 'a' auto, 'c' confused, 'd' auto but dead, '.' chooses
        int first;
    } cases[] = {
        {{2, 0, 1}, "a.a.", 2},
        {{1, 3, 0}, "a..a", 3},
        {{1, 3}, ".c..", 1},
        {{0, 1}, "d.a.", -1},
        {{}, "aaaa", -1},
    };
    for (const Case& c : cases) {
        // Flag, condition and HP are all written for every hero in each case, so nothing is left
        // over from the case before. In "d.a." hero 2 is automatic but not queued, which is why -1
        // is expected.
        for (int i = 0; i < 4; ++i) {
            TQelgPlayerItem& h = hero(i);
            h.BattleAutoFlag = c.kind[i] == 'a' || c.kind[i] == 'd';
            h.SetCondition(3, c.kind[i] == 'c' ? 1 : 0);
            h.Hp = c.kind[i] == 'd' ? 0 : 10;
        }
        // The queue has five slots holding party indices, and -1 marks an empty one.
        scene.ReadyQueue = {-1, -1, -1, -1, -1};
        for (size_t k = 0; k < c.queue.size(); ++k) scene.ReadyQueue[k] = c.queue[k];
        EXPECT_EQ(scene.StatusWindow.FirstAutoReadyHero(), c.first) << c.kind;
    }
}

TEST_F(BattleWindows, HeroCommandsListTheCommandsAndTheRowChangeAndGreyABarredEscape)
{
    TQelDatabaseRoot::ResetList(QelBattle->BattleCommands, 3);
    QelBattle->BattleCommands.CommandById(1)->Name = "4";
    QelBattle->BattleCommands.CommandById(2)->Name = "2";
    QelBattle->BattleCommands.CommandById(3)->Name = "3";
    QelBattle->BattleCommands.CommandById(3)->CommandKind = TQelBattleCMDItem::ckEscape;
    TQelgPlayerItem& h = hero(0);
    h.OwnCommands = true;
    // Zero marks an empty command slot. All six are cleared so that the list holds only the two
    // set next.
    for (int p = 0; p < 6; ++p) h.SetBattleCommand(p, 0);
    // The escape command comes first and command 1 second, the reverse of their ids, so the rows
    // must follow the hero's slots and not the database.
    h.SetBattleCommand(0, 3);
    h.SetBattleCommand(1, 1);
    struct Case {
        bool canEscape;
        int condition;
        int escapeColor;
    } cases[] = {{true, 0, 0}, {true, 3, 0}, {true, 4, 3}, {false, 0, 3}};
    // Colour 3 is expected for the escape row when CanEscape is false or Condition is 4; Condition
    // 3 leaves it normal. The other rows keep colour 0 throughout.
    for (const Case& c : cases) {
        scene.CanEscape = c.canEscape;
        scene.Condition = c.condition;
        TQelCommandWindow2 w;
        w.HeroId = h.Id;
        w.Setup(0, 160, 76, 80, false);
        // Two commands and the row change make three rows. The count is set by hand after Setup,
        // so Refresh is needed to draw the rows.
        w.ItemCount = 3;
        w.Refresh();
        EXPECT_EQ(readText(w.ContentsSheet, 8, 8, 1), "3");
        EXPECT_EQ(colorAt(w.ContentsSheet, 8, 8), c.escapeColor) << c.canEscape << c.condition;
        EXPECT_EQ(readText(w.ContentsSheet, 8, 24, 1), "4");
        EXPECT_EQ(colorAt(w.ContentsSheet, 8, 24), 0);
        EXPECT_EQ(readText(w.ContentsSheet, 8, 40, 3), "###") << "the row change last";
        EXPECT_EQ(colorAt(w.ContentsSheet, 8, 40), 0);
    }
}

TEST_F(BattleWindows, TheMessageWindowShowsLineZeroAndRefusesLinesOutsideFour)
{
    TQelBattleMessageWindow w;
    // Text put in before Open, which must be gone afterwards: opening clears the lines, so a
    // message of an earlier turn cannot reappear.
    w.Lines[0] = "old";
    w.Open();
    EXPECT_EQ(placeOf(w), (TRect{0, 0, 320, 32}));
    EXPECT_TRUE(w.IsOpen()) << "no opening animation";
    EXPECT_EQ(w.Lines[0], "");
    w.SetLine(0, "42");
    w.SetLine(3, "7");
    EXPECT_EQ(w.Lines[3], "7");
    EXPECT_EQ(readText(w.ComposedSheet, 8, 8, 2), "42");
    EXPECT_EQ(colorAt(w.ComposedSheet, 8, 8), 0);
    // These are the two values next to the valid range 0 to 3. SetLine has to throw for both;
    // returning normally is reported as a failure.
    for (int bad : {-1, 4}) {
        try {
            w.SetLine(bad, "x");
            ADD_FAILURE() << bad;
        } catch (const Exception& e) {
            // The message is compared exactly, so its wording has to stay the same when the code
            // behind it is changed.
            EXPECT_STREQ(e.what(), "Assertion failure (QS_Battle, line 1364)");
        }
    }
    // Opening again clears the stored lines and redraws the window, so the drawn 42 gives way to
    // blanks.
    w.Open();
    EXPECT_EQ(w.Lines[3], "");
    EXPECT_EQ(readText(w.ComposedSheet, 8, 8, 2), "  ");
}


// ------------------------------------------------------------ time gauges

class BattleGauges : public BattleWindows {
protected:
    BattleGauges()
    {
        const int agility[] = {20, 30, 40, 50};
        // Curve 5 feeds GetAgility. The values add up to 140, and the monster's 10 makes the 150
        // that gain uses by default.
        for (int id = 1; id <= 4; ++id) QelPlayer->HeroById(id)->Curves.SetValueAt(5, 1, agility[id - 1]);
        // Heroes and party made by the base fixture predate the agility values, so both are
        // replaced, each global being set again right after its object.
        heroes = std::make_unique<TQelgPlayer>();
        QelgPlayer = heroes.get();
        partyInfo = std::make_unique<TQelgPartyInfo>();
        QelgPartyInfo = partyInfo.get();
        for (int id = 1; id <= 4; ++id) {
            partyInfo->AddMember(id);
            // Heroes need HP to fill their gauges and act.
            hero(id - 1).Hp = 100;
        }
        QelMonster->MonsterById(1)->Agility = 10;
        addMonster(1, 30, true);
        layout(0, 0);
    }
    // Heroes 20 + 30 + 40 + 50 and one monster 10 (each more monster 10).
    static int gain(int agility, int sum = 150) { return 300000 / ((sum * 100) / (agility + 1)); }
    // The phase is set by hand after Setup; it decides whether the gauges may grow and whether a
    // hero can be chosen.
    void openStatus(int phase)
    {
        scene.StatusWindow.Setup();
        scene.Phase = phase;
    }
    // One update with the given keys. They are cleared afterwards, so a key counts for one frame
    // only.
    void frame(uint32_t pressed = 0)
    {
        rig.input->Pressed = pressed;
        scene.StatusWindow.Update();
        rig.input->Pressed = 0;
    }
    // Returns the queued party indices in order and leaves out the empty slots.
    std::vector<int> ready() const
    {
        std::vector<int> q;
        for (int k : scene.ReadyQueue)
            if (k >= 0) q.push_back(k);
        return q;
    }
};

TEST_F(BattleGauges, GaugesFillByTheirShareOfAllAgilityInThePhasesTheWaitModeAllows)
{
    // The expected gains rest on these two values, so the test stops here if the curves or the
    // database do not deliver them.
    ASSERT_EQ(hero(0).GetAgility(), 20);
    ASSERT_EQ(troop->MonsterAt(0)->GetAgility(), 10);
    // Without wait mode the gauges grow in phases 1, 2 and 4; with it only phase 1 is left. Phase
    // 0 holds them in both modes.
    struct Case {
        int phase;
        bool waitMode;
        bool grows;
    } cases[] = {
        {0, false, false}, {1, false, true}, {2, false, true}, {4, false, true},
        {0, true, false},  {1, true, true},  {2, true, false}, {4, true, false},
    };
    for (const Case& c : cases) {
        QelgSystem->BattleWaitMode = c.waitMode;
        for (int i = 0; i < 4; ++i) hero(i).Gauge = 0;
        troop->MonsterAt(0)->Gauge = 0;
        openStatus(c.phase);
        scene.ReadyQueue = {-1, -1, -1, -1, -1};
        frame();
        frame();
        const int agility[] = {20, 30, 40, 50};
        // Gain per frame is 300000 / (15000 / (agility + 1)) in whole numbers. Agility 20 gives
        // 15000 / 21 = 714 and 300000 / 714 = 420, so 840 after two frames.
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(hero(i).Gauge, c.grows ? 2 * gain(agility[i]) : 0)
                << "phase " << c.phase << " wait " << c.waitMode << " hero " << i;
        EXPECT_EQ(troop->MonsterAt(0)->Gauge, c.grows ? 2 * gain(10) : 0) << c.phase << c.waitMode;
    }
}

TEST_F(BattleGauges, AHeroIsReadyOnlyAfterItsGaugePassesFullAndJoinsTheQueueOnce)
{
    openStatus(2);
    // One frame's gain below full, so the first frame brings this hero exactly to full and only
    // the second takes him past it.
    hero(0).Gauge = UnitGaugeFull - gain(20);
    // One short of full, the hero passes it in the first frame. He is queued and his gauge is cut
    // back to full.
    hero(2).Gauge = UnitGaugeFull - 1;
    hero(3).Gauge = UnitGaugeFull + 5;
    hero(3).ActionStep = 1;  // queued: no growth, but already past full
    frame();
    EXPECT_EQ(hero(0).Gauge, UnitGaugeFull) << "exactly full is not ready yet";
    EXPECT_EQ(hero(2).Gauge, UnitGaugeFull);
    EXPECT_EQ(hero(3).Gauge, UnitGaugeFull);
    EXPECT_EQ(ready(), (std::vector<int>{2, 3}));
    // Hero 0 passes full now and goes behind 2 and 3: the queue follows the time of becoming
    // ready, and party order decides only within one frame.
    frame();
    EXPECT_EQ(ready(), (std::vector<int>{2, 3, 0}));
    frame();
    EXPECT_EQ(ready(), (std::vector<int>{2, 3, 0})) << "no hero twice";
    EXPECT_EQ(scene.ReadyQueue[4], -1);
    // Agility 30 gives 15000 / 31 = 483 and 300000 / 483 = 621 a frame, so 1863 after three
    // frames.
    EXPECT_EQ(hero(1).Gauge, 3 * gain(30));

    hero(1).SetCondition(1, 1);  // death: cannot act
    const int before = hero(1).Gauge;
    frame();
    EXPECT_EQ(hero(1).Gauge, before) << "a hero who cannot act does not fill";
}

TEST_F(BattleGauges, AnAnimationHoldsGaugesAndTheHeroSideOneHoldsTheQueue)
{
    openStatus(2);
    hero(0).Gauge = UnitGaugeFull + 1;
    QelgPlayer->Playing = true;
    frame();
    // The surplus is cut off even while the animation runs, but the hero is neither queued nor
    // does anyone fill.
    EXPECT_EQ(hero(0).Gauge, UnitGaugeFull);
    EXPECT_EQ(hero(1).Gauge, 0);
    EXPECT_TRUE(ready().empty());
    QelgPlayer->Playing = false;
    QelgMonster->Playing = true;
    // The frame before cut the gauge to exactly full, which does not make a hero ready, so it has
    // to be put past full again.
    hero(0).Gauge = UnitGaugeFull + 1;
    frame();
    EXPECT_EQ(hero(1).Gauge, 0);
    EXPECT_EQ(troop->MonsterAt(0)->Gauge, 0);
    EXPECT_EQ(ready(), (std::vector<int>{0})) << "a monster-side animation does not hold the queue";
}

TEST_F(BattleGauges, OneMonsterAFrameQueuesItsActionAndOnlyWhileItMayAct)
{
    addMonster(1, 30, true);
    addMonster(1, 30, true);
    // All three monsters are ready at once, which shows that a single frame queues only one of
    // them. The two added monsters raise the agility sum from 150 to 170.
    for (int i = 0; i < 3; ++i) troop->MonsterAt(i)->Gauge = UnitGaugeFull + 1;
    openStatus(2);
    scene.MayAct = false;
    // Any value other than -1 will do here: the test wants to see it reset when an action is
    // queued.
    scene.LastActorId = 5;
    frame();
    EXPECT_TRUE(scene.ActionQueue.empty());
    // A monster's gauge is not cut at full. The gain is 17000 / 11 = 1545 and 300000 / 1545 = 194.
    EXPECT_EQ(troop->MonsterAt(2)->Gauge, UnitGaugeFull + 1 + gain(10, 170)) << "keeps growing while it may not act";
    scene.MayAct = true;
    frame();
    ASSERT_EQ(scene.ActionQueue.size(), 1u);
    EXPECT_EQ(scene.ActionQueue[0], troop->MonsterAt(0));
    EXPECT_EQ(troop->MonsterAt(0)->Gauge, 0);
    EXPECT_EQ(troop->MonsterAt(0)->ActionStep, 1);
    EXPECT_EQ(troop->MonsterAt(0)->Turns, 1);
    EXPECT_EQ(partyInfo->Turns, 1);
    EXPECT_EQ(scene.LastActorId, -1);
    // Still the gain of the first frame alone: in the frame that queues an action the other
    // monsters do not grow.
    EXPECT_EQ(troop->MonsterAt(1)->Gauge, UnitGaugeFull + 1 + gain(10, 170)) << "the others wait for the next frame";
    frame();
    ASSERT_EQ(scene.ActionQueue.size(), 2u);
    EXPECT_EQ(scene.ActionQueue[1], troop->MonsterAt(1));
    EXPECT_EQ(troop->MonsterAt(0)->Gauge, 0) << "a queued monster does not fill";
}

TEST_F(BattleGauges, TheTraditionalLayoutOpensTheFirstReadyHerosCommandsAtOnce)
{
    for (int small : {0, 1}) {
        layout(0, small);
        scene.ReadyQueue = {-1, -1, -1, -1, -1};
        // The second pass must see the window being opened again, not left over from the first.
        scene.CommandWindow.Close();
        TQelgPlayerItem& h = hero(1);
        h.OwnCommands = true;
        for (int p = 0; p < 6; ++p) h.SetBattleCommand(p, 0);
        h.SetBattleCommand(0, 1);
        h.SetBattleCommand(1, 1);
        // The count ends at the empty slot 2, so slots 0 and 1 and the row change give the three
        // rows expected below.
        h.SetBattleCommand(3, 1);  // after the gap: not counted
        for (int i = 0; i < 4; ++i) hero(i).Gauge = 0;
        h.Gauge = UnitGaugeFull + 1;
        openStatus(1);
        frame();
        EXPECT_EQ(scene.Phase, 2) << small;
        EXPECT_EQ(scene.ActingPartyIndex, 1);
        EXPECT_EQ(scene.ActingHero, &h);
        EXPECT_TRUE(scene.CommandWindow.Active);
        EXPECT_EQ(scene.CommandWindow.HeroId, h.Id);
        // The window is 76 wide and ends at x 104, where the status window begins in this layout.
        EXPECT_EQ(placeOf(scene.CommandWindow), small ? (TRect{28, 172, 104, 240}) : (TRect{28, 160, 104, 240}));
        EXPECT_EQ(scene.CommandWindow.ItemCount, 3);
        EXPECT_EQ(scene.StatusWindow.Cursor, 1);
        EXPECT_TRUE(scene.StatusWindow.CursorVisible);
        EXPECT_FALSE(scene.StatusWindow.Active);
        EXPECT_EQ(ready(), (std::vector<int>{1})) << "the hero stays ready until its action is queued";
    }
}

TEST_F(BattleGauges, InTheOtherLayoutsThePlayerPicksAReadyHeroAndConfirms)
{
    layout(1, 0);
    hero(0).Gauge = UnitGaugeFull + 1;
    hero(2).Gauge = UnitGaugeFull + 1;
    openStatus(1);
    // One frame queues both heroes, puts the cursor on the first and shows his commands as a
    // preview, all without leaving phase 1.
    frame();
    EXPECT_EQ(ready(), (std::vector<int>{0, 2}));
    EXPECT_TRUE(scene.StatusWindow.Active);
    EXPECT_EQ(scene.StatusWindow.Cursor, 0);
    EXPECT_EQ(scene.CommandWindow.HeroId, hero(0).Id);
    // In layout 1 the commands stand at the right edge: 320 - 76 = 244.
    EXPECT_EQ(placeOf(scene.CommandWindow), (TRect{244, 160, 320, 240}));
    EXPECT_EQ(scene.Phase, 1) << "nothing is taken without the decision key";
    frame(IB_DOWN);
    EXPECT_EQ(scene.StatusWindow.Cursor, 2) << "hero 1's gauge is not full";
    EXPECT_EQ(scene.CommandWindow.HeroId, hero(2).Id);
    EXPECT_EQ(soundsOf([&] { frame(IB_DECISION); }), (std::set<std::string>{"decision"}));
    EXPECT_EQ(scene.Phase, 2);
    EXPECT_EQ(scene.ActingPartyIndex, 2);
    EXPECT_FALSE(scene.StatusWindow.CursorVisible);
    EXPECT_TRUE(scene.CommandWindow.Active);
    EXPECT_EQ(scene.CommandWindow.HeroId, hero(2).Id);
}

TEST_F(BattleGauges, TheKeysOfThePlayerPickTheHeroThroughTheInputPoller)
{
    layout(1, 0);
    hero(1).Gauge = UnitGaugeFull + 1;
    hero(3).Gauge = UnitGaugeFull + 1;
    openStatus(1);
    // The input is polled before the window is updated, so the window sees a key in the same pass
    // in which it went down.
    auto pass = [&] {
        rig.input->Update();
        scene.StatusWindow.Update();
    };
    pass();
    ASSERT_EQ(scene.StatusWindow.Cursor, 1);
    testsupport::holdKey(VK_DOWN, 1, pass);
    pass();
    EXPECT_EQ(scene.StatusWindow.Cursor, 3);
    EXPECT_EQ(scene.CommandWindow.HeroId, hero(3).Id);
    testsupport::holdKey(VK_DOWN, 1, pass);
    pass();
    EXPECT_EQ(scene.StatusWindow.Cursor, 1) << "round the party to the other ready hero";
    EXPECT_EQ(scene.Phase, 1);
    // Confirming takes the hero under the cursor, party index 1, although hero 3 is ready as well.
    testsupport::holdKey(VK_RETURN, 1, pass);
    EXPECT_EQ(scene.Phase, 2);
    EXPECT_EQ(scene.ActingPartyIndex, 1);
    EXPECT_EQ(scene.CommandWindow.HeroId, hero(1).Id);
}

TEST_F(BattleGauges, TheHeroUnderTheCursorFlashesWhenTheCursorMovesAndEveryThirtyFrames)
{
    layout(1, 0);
    openStatus(1);
    hero(0).Gauge = hero(2).Gauge = UnitGaugeFull + 1;
    frame();  // the cursor comes onto hero 0
    frame();
    EXPECT_EQ(hero(0).FlashFrames, 16);
    EXPECT_EQ(hero(0).FlashRed, 31);
    EXPECT_EQ(hero(0).FlashStrength, 24);
    // Cleared by hand, so that any new flash shows up as a value other than 0.
    hero(0).FlashFrames = 0;
    // Runs up to the frame before the next multiple of 30 and checks on the way that the resting
    // cursor causes no flash.
    while (scene.StatusWindow.FrameCounter % 30 != 29) {
        frame();
        ASSERT_EQ(hero(0).FlashFrames, 0) << "frame " << scene.StatusWindow.FrameCounter;
    }
    frame();
    EXPECT_EQ(hero(0).FlashFrames, 16) << "again on a multiple of 30";
    // The counter has just passed a multiple of 30, so this flash can come only from the change of
    // hero.
    frame(IB_DOWN);
    EXPECT_EQ(hero(2).FlashFrames, 16) << "the cursor moved";

    layout(0, 0);
    hero(1).FlashFrames = 0;
    scene.StatusWindow.SetActive(true);
    scene.StatusWindow.Cursor = 1;
    frame();
    EXPECT_EQ(hero(1).FlashFrames, 0) << "no flash in the traditional layout";
    // The traditional layout also forgets the last flashed hero, with -1 for none.
    EXPECT_EQ(scene.StatusWindow.LastFlashedCursor, -1);
}

TEST_F(BattleGauges, TheDecisionOnAHeroNotReadyTakesNoOne)
{
    layout(2, 0);
    hero(2).Gauge = UnitGaugeFull + 1;
    openStatus(1);
    frame();
    // The cursor is placed by hand, since the arrow keys would skip hero 1, whose gauge is not
    // full.
    scene.StatusWindow.Cursor = 1;
    EXPECT_TRUE(soundsOf([&] { frame(IB_DECISION); }).empty());
    EXPECT_EQ(scene.Phase, 1);
    EXPECT_EQ(scene.ActingPartyIndex, -1);
}

TEST_F(BattleGauges, AHeroActingByItselfIsTakenBeforeThePlayersChoice)
{
    layout(2, 0);
    hero(0).Gauge = UnitGaugeFull + 1;
    hero(2).Gauge = UnitGaugeFull + 1;
    hero(2).BattleAutoFlag = true;
    openStatus(1);
    frame();
    // The decision key is pressed while hero 0 is ahead in the queue, yet the automatic hero 2 has
    // to be taken.
    frame(IB_DECISION);
    EXPECT_EQ(scene.ActingPartyIndex, 2);
    EXPECT_EQ(scene.Phase, 2);
    EXPECT_EQ(placeOf(scene.CommandWindow), (TRect{0, 80, 76, 160}));
}

TEST_F(BattleGauges, CancellingTheHeroChoiceAsksForTheReturnAndHoldsTheGauges)
{
    layout(1, 0);
    openStatus(1);
    frame();
    // The gauge after one frame of growth. It has to stay at this value in the frame of the cancel
    // and for as long as the return is still requested.
    const int g = hero(0).Gauge;
    frame(IB_CANCEL);
    EXPECT_TRUE(scene.StatusWindow.ReturnRequested);
    EXPECT_FALSE(scene.StatusWindow.CursorVisible);
    EXPECT_EQ(hero(0).Gauge, g);
    frame();
    EXPECT_EQ(hero(0).Gauge, g);
    scene.StatusWindow.ReturnRequested = false;  // the scene took the return
    frame();
    EXPECT_EQ(hero(0).Gauge, g + gain(20));
}

TEST_F(BattleGauges, AReadyHeroWhoCannotActLeavesTheQueue)
{
    openStatus(2);
    // The queue is written directly, without full gauges, so that only the inability of hero 1 to
    // act is tested.
    scene.ReadyQueue = {3, 1, 2, -1, -1};
    hero(1).SetCondition(1, 1);
    scene.Phase = 1;
    layout(1, 0);
    frame();
    EXPECT_EQ(ready(), (std::vector<int>{3, 2}));
}

TEST_F(BattleGauges, AQueuedHeroLeavesTheReadyQueueWithAnEmptyGauge)
{
    scene.ReadyQueue = {2, 0, 3, -1, -1};
    TQelgPlayerItem& h = hero(0);
    h.Gauge = UnitGaugeFull;
    h.Action->Kind = TQelgUnitActItem::akBasic;
    h.Action->BasicKind = 0;
    h.Action->TargetKind = TQelgUnitActItem::tkOneMonster;
    // The argument is the party index. The call takes the hero out of the ready queue, empties his
    // gauge, marks him as queued and counts a turn for him and for the party.
    scene.QueueHeroAction(0);
    EXPECT_EQ(ready(), (std::vector<int>{2, 3}));
    EXPECT_EQ(scene.ReadyQueue[3], -1);
    EXPECT_EQ(h.Gauge, 0);
    EXPECT_EQ(h.ActionStep, 1);
    ASSERT_EQ(scene.ActionQueue.size(), 1u);
    // The action queue holds the address of the hero himself.
    EXPECT_EQ(scene.ActionQueue[0], &h);
    EXPECT_EQ(h.Turns, 1);
    EXPECT_EQ(partyInfo->Turns, 1);

    TQelgPlayerItem& other = hero(2);
    other.Gauge = UnitGaugeFull;
    other.Action->Kind = TQelgUnitActItem::akBasic;
    other.Action->BasicKind = 3;
    other.Action->TargetKind = TQelgUnitActItem::tkNone;
    // This action leaves the hero ready with a full gauge and adds nothing to the action queue,
    // but the party's turn count still rises to 2.
    scene.QueueHeroAction(2);
    EXPECT_EQ(ready(), (std::vector<int>{2, 3})) << "an action without a turn is not queued";
    EXPECT_EQ(other.Gauge, UnitGaugeFull);
    EXPECT_EQ(scene.ActionQueue.size(), 1u);
    EXPECT_EQ(partyInfo->Turns, 2);
}

}  // namespace
