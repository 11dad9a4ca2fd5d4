// The menu's own windows through the menu: the equipment screen with its
// preview, the two-handed and cursed rules and the locks; the party order
// screen; the party panel's faces by row.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "tests/scenes/MenuRig.h"
#include "tools/kit/ImageFiles.h"

namespace {

using menutest::MenuTestBase;
using menutest::Sounds;

// Zero-based rows of the command window, used as the number of Down presses from its first row. A
// row added above one of them shifts its number.
constexpr int kRowEquip = 2, kRowOrder = 6;

// Items: 1 sword (attack +4), 2 great axe (two-handed, attack +9), 3 shield
// (defence +3), 4 cursed helmet (defence +1), 5 helmet (defence +2).
class MenuEquip : public MenuTestBase {
protected:
    // Hero 1 wears the sword in slot 0, the shield in slot 1 and the cursed helmet in slot 3. Only
    // the axe and the plain helmet go into the inventory, so a sword or shield counted there later
    // was taken off during the test.
    MenuEquip()
    {
        auto make = [](int id, int type, int attack, int defense) {
            TQelItemItem& i = Item(id);
            i.ItemType = type;
            i.AttackBonus = attack;
            i.DefenseBonus = defense;
            // The id in the description lets a test tell from the help text alone which item the
            // cursor is on.
            i.Description = "About" + std::to_string(id);
        };
        make(1, TQelItemItem::itWeapon, 4, 0);
        make(2, TQelItemItem::itWeapon, 9, 0);
        Item(2).TwoHanded = 1;
        make(3, TQelItemItem::itShield, 0, 3);
        make(4, TQelItemItem::itHelmet, 0, 1);
        Item(4).Cursed = true;
        make(5, TQelItemItem::itHelmet, 0, 2);
        SetParty({1, 2});
        Hero(1).SetEquipmentRaw(0, 1);
        Hero(1).SetEquipmentRaw(1, 3);
        Hero(1).SetEquipmentRaw(3, 4);
        QelgPartyInfo->AddItems(2, 1);
        QelgPartyInfo->AddItems(5, 1);
    }
    // The member is a position in the party, counted from 0, not a hero id: with the party {1, 2},
    // member 1 opens hero 2. The walk counts from the first command row, so it fits only a menu
    // whose command cursor has not moved yet.
    void OpenEquipFor(int member)
    {
        Frame();
        PressTimes(VK_DOWN, kRowEquip);
        Press(VK_RETURN);
        PressTimes(VK_DOWN, member);
        Press(VK_RETURN);
    }
    TQelEquipWindow& Equip() { return MenuScene->EquipWindow; }
    // Returned by value, so a test can keep the five slots as they were while the preview changes
    // the hero's own array.
    std::array<int32_t, 5> Slots(int hero) { return Hero(hero).Equipment; }
};

TEST_F(MenuEquip, TheScreenOpensOnTheSlotsWithItsLayout)
{
    OpenEquipFor(0);
    ASSERT_EQ(MenuScene->State, TQelMenuScene::stEquip);
    TQelEquipWindow& e = Equip();
    EXPECT_EQ(e.Hero, 1);
    // The three windows tile the screen below y 32: 124 + 196 = 320 across the upper pair, 32 + 96
    // = 128 where the list begins, and 128 + 112 = 240 at the bottom.
    EXPECT_EQ(std::vector<int>({e.X, e.Y, e.Width, e.Height, e.Columns}), std::vector<int>({0, 128, 320, 112, 2}));
    EXPECT_EQ(std::vector<int>({e.ParamWindow.X, e.ParamWindow.Y, e.ParamWindow.Width, e.ParamWindow.Height}),
              std::vector<int>({0, 32, 124, 96}));
    EXPECT_EQ(std::vector<int>({e.SlotWindow.X, e.SlotWindow.Y, e.SlotWindow.Width, e.SlotWindow.Height}),
              std::vector<int>({124, 32, 196, 96}));
    // The equip window itself is the candidate list. It stays inactive until a slot is chosen, and
    // its SlotWindow takes the keys first.
    EXPECT_TRUE(e.SlotWindow.Active);
    EXPECT_FALSE(e.Active);
    EXPECT_EQ(e.HelpWindow.Text, "About1") << "the weapon slot's item";
    // Weapons held: the axe, then the empty choice.
    EXPECT_EQ(e.ItemCount, 2);
    EXPECT_EQ(Hero(1).EquipCandidateAt(0, 0), 2);
    Press(VK_DOWN);
    EXPECT_EQ(e.Slot, 1);
    EXPECT_EQ(e.HelpWindow.Text, "About3");
    // The cancel leaves the screen and returns to the commands.
    EXPECT_TRUE(Press(VK_ESCAPE).cancel);
    EXPECT_EQ(MenuScene->State, TQelMenuScene::stCommands);
    EXPECT_FALSE(e.IsVisible());
}

TEST_F(MenuEquip, MovingOverCandidatesPreviewsAndCancelRestoresTheEquipmentExactly)
{
    OpenEquipFor(0);
    const auto before = Slots(1);
    const int attack = Hero(1).GetAttack();
    EXPECT_TRUE(Press(VK_RETURN).decision);
    ASSERT_TRUE(Equip().Active);
    EXPECT_FALSE(Equip().SlotWindow.Active);
    // The axe under the cursor: worn for the preview, the inventory untouched.
    EXPECT_EQ(Hero(1).EquipmentAt(0), 2);
    // The sword's 4 goes out before the axe's 9 comes in, a net gain of 5. Adding the axe on top
    // of the worn sword would give 9 too much.
    EXPECT_EQ(Hero(1).GetAttack(), attack - 4 + 9);
    EXPECT_EQ(QelgPartyInfo->ItemCount(2), 1);
    // The base value stays at what the hero had before the preview, since the old and new values
    // are compared with each other.
    EXPECT_EQ(Equip().ParamWindow.BaseAttack, attack);
    // The empty choice: nothing in the hand.
    Press(VK_RIGHT);
    EXPECT_EQ(Hero(1).EquipmentAt(0), 0);
    EXPECT_EQ(Hero(1).GetAttack(), attack - 4);
    EXPECT_TRUE(Press(VK_ESCAPE).cancel);
    // The whole array is compared, so a preview that disturbed the shield or the helmet would be
    // caught as well.
    EXPECT_EQ(Slots(1), before);
    EXPECT_TRUE(Equip().SlotWindow.Active);
    EXPECT_EQ(QelgPartyInfo->ItemCount(2), 1);
}

TEST_F(MenuEquip, PreviewColoursShowHigherAndLowerValues)
{
    OpenEquipFor(0);
    Press(VK_RETURN);
    // Attack higher with the axe: colour 2 (index 12) in the attack row of
    // the new values; after the empty choice lower: colour 3 (index 13).
    auto colourAt = [&](int colour) {
        const TQelEquipSubWindow1& p = Equip().ParamWindow;
        int n = 0;
        // Only the strip x 92 to 119, y 24 to 39 is counted, which keeps the old value and the
        // other rows out of the result.
        for (int y = 24; y < 40; ++y)
            for (int x = 92; x < 120; ++x)
                if (p.ComposedSheet.GetScanLine(y)[x] == 10 + colour) ++n;
        return n;
    };
    EXPECT_GT(colourAt(2), 0);
    EXPECT_EQ(colourAt(3), 0);
    // Spirit unchanged: colour 0 in its row.
    auto spiritColour = [&](int colour) {
        const TQelEquipSubWindow1& p = Equip().ParamWindow;
        int n = 0;
        // The same columns two rows of 16 pixels further down: 24 + 32 = 56.
        for (int y = 56; y < 72; ++y)
            for (int x = 92; x < 120; ++x)
                if (p.ComposedSheet.GetScanLine(y)[x] == 10 + colour) ++n;
        return n;
    };
    EXPECT_GT(spiritColour(0), 0);
    EXPECT_EQ(spiritColour(2), 0);
    Press(VK_RIGHT);
    // No pixel of the higher colour may remain, so the row has to be redrawn for each candidate
    // and not drawn over.
    EXPECT_EQ(colourAt(2), 0);
    EXPECT_GT(colourAt(3), 0);
}

TEST_F(MenuEquip, ATwoHandedWeaponTakesTheShieldOffIntoTheInventory)
{
    OpenEquipFor(0);
    Press(VK_RETURN);
    // The first Return moved the keys from the slots to the candidates; this one puts on the axe
    // under the cursor.
    EXPECT_TRUE(Press(VK_RETURN).decision);
    EXPECT_EQ(Hero(1).EquipmentAt(0), 2);
    EXPECT_EQ(Hero(1).EquipmentAt(1), 0);
    EXPECT_EQ(QelgPartyInfo->ItemCount(1), 1) << "the sword";
    EXPECT_EQ(QelgPartyInfo->ItemCount(3), 1) << "the shield";
    EXPECT_EQ(QelgPartyInfo->ItemCount(2), 0);
    EXPECT_TRUE(Equip().SlotWindow.Active);
    EXPECT_FALSE(Equip().CursorVisible);
    // After a real change the base follows the hero, so the next preview is measured against the
    // axe and no longer against the sword.
    EXPECT_EQ(Equip().ParamWindow.BaseAttack, Hero(1).GetAttack());
    // The empty choice takes it off again.
    Press(VK_RETURN);
    // The axe is worn now and the sword is the one weapon held, so the empty choice is again one
    // step to the right.
    Press(VK_RIGHT);
    Press(VK_RETURN);
    EXPECT_EQ(Hero(1).EquipmentAt(0), 0);
    EXPECT_EQ(QelgPartyInfo->ItemCount(2), 1);
}

TEST_F(MenuEquip, LockedAndCursedSlotsRefuseTheChoice)
{
    OpenEquipFor(0);
    // The cursed helmet stays on.
    PressTimes(VK_DOWN, 3);
    // Slot 3 holds the cursed helmet while the plain helmet lies in the inventory, so the refusal
    // below comes from the curse and not from a lack of helmets.
    ASSERT_EQ(Equip().Slot, 3);
    const Sounds s = Press(VK_RETURN);
    EXPECT_TRUE(s.buzzer);
    EXPECT_FALSE(s.decision);
    EXPECT_TRUE(Equip().SlotWindow.Active);
    EXPECT_FALSE(Equip().Active);
    // A hero with locked equipment: no candidates, every slot refused.
    Press(VK_ESCAPE);
    Hero(2).LockEquipment = true;
    ASSERT_EQ(MenuScene->CommandWindow.Cursor, kRowEquip) << "the command cursor stays";
    // OpenEquipFor would press Down twice more from the row where the cursor already stands, so
    // the keys are pressed one by one here.
    Press(VK_RETURN);
    Press(VK_DOWN);
    Press(VK_RETURN);
    ASSERT_EQ(Equip().Hero, 2);
    // Not even the empty choice is offered, so locked equipment cannot be taken off either.
    EXPECT_EQ(Equip().ItemCount, 0);
    EXPECT_TRUE(Press(VK_RETURN).buzzer);
    EXPECT_FALSE(Equip().Active);
}

TEST_F(MenuEquip, RightAndLeftSwitchTheHeroOnTheSlots)
{
    OpenEquipFor(0);
    // Right and Left change the hero only while the slots have the keys; on the candidate list the
    // same keys move its cursor.
    EXPECT_TRUE(Press(VK_RIGHT).cursor);
    EXPECT_EQ(Equip().Hero, 2);
    EXPECT_EQ(Equip().ParamWindow.BaseAttack, Hero(2).GetAttack());
    Press(VK_RIGHT);
    EXPECT_EQ(Equip().Hero, 1) << "wraps";
    Press(VK_LEFT);
    EXPECT_EQ(Equip().Hero, 2);
}

// The constructor walks into the order screen, so each test begins with the cursor on the first
// member and nothing picked.
class MenuOrder : public MenuTestBase {
protected:
    MenuOrder()
    {
        SetParty({1, 2, 3});
        Frame();
        PressTimes(VK_DOWN, kRowOrder);
        Press(VK_RETURN);
    }
    // Reads the ids from the live party in its present order, so it shows when the change really
    // takes effect.
    static std::vector<int> Party()
    {
        std::vector<int> ids;
        for (int i = 0; i < QelgPartyInfo->MemberCount(); ++i) ids.push_back(QelgPartyInfo->MemberAt(i)->Id);
        return ids;
    }
    TQelSortWindow& Order() { return MenuScene->OrderWindow; }
};

TEST_F(MenuOrder, PickingEveryMemberAndConfirmingSetsTheNewOrder)
{
    ASSERT_EQ(MenuScene->State, TQelMenuScene::stOrder);
    EXPECT_EQ(std::vector<int>({Order().X, Order().Y, Order().NewOrderWindow.X, Order().ItemCount}),
              std::vector<int>({68, 48, 164, 3}));
    PressTimes(VK_DOWN, 2);
    EXPECT_TRUE(Press(VK_RETURN).decision);  // Cass
    // A picked member leaves a 0 in its row instead of closing the gap, so the rows below keep
    // their places and the cursor counts in these tests hold.
    EXPECT_EQ(Order().Candidates[2], 0);
    EXPECT_TRUE(Press(VK_RETURN).buzzer) << "already picked";
    Press(VK_UP);
    Press(VK_UP);
    Press(VK_RETURN);  // Ayla
    // Two of three are picked; the question comes only with the last one.
    EXPECT_FALSE(Order().ConfirmWindow.IsVisible());
    Press(VK_DOWN);
    Press(VK_RETURN);  // Bron
    ASSERT_TRUE(Order().ConfirmWindow.Active);
    EXPECT_EQ(std::vector<int>({Order().ConfirmWindow.X, Order().ConfirmWindow.Y, Order().ConfirmWindow.Width}),
              std::vector<int>({120, 144, 80}));
    EXPECT_EQ(Party(), std::vector<int>({1, 2, 3})) << "not before the confirmation";
    EXPECT_TRUE(Press(VK_RETURN).decision);
    // The order of the picks becomes the order of the party: row 2, then row 0, then row 1 gives
    // 3, 1, 2.
    EXPECT_EQ(Party(), std::vector<int>({3, 1, 2}));
    EXPECT_EQ(MenuScene->State, TQelMenuScene::stCommands);
    EXPECT_FALSE(Order().IsVisible());
    EXPECT_EQ(MenuScene->PartyWindow.ItemCount, 3);
}

TEST_F(MenuOrder, RedoStartsOverAndCancelPutsBackTheLastPick)
{
    PressTimes(VK_DOWN, 2);
    Press(VK_RETURN);  // Cass, then put back where she was
    EXPECT_TRUE(Press(VK_ESCAPE).cancel);
    // The array has room for four members; with three in the party the last entry stays 0.
    EXPECT_EQ(Order().Candidates, (std::array<int32_t, 4>{1, 2, 3, 0}));
    EXPECT_EQ(Order().PickedCount, 0);
    // Neither the pick nor its undoing moved the cursor from row 2, so two steps up reach Ayla.
    PressTimes(VK_UP, 2);
    PressTimes(VK_RETURN, 1);  // Ayla
    Press(VK_DOWN);
    Press(VK_RETURN);  // Bron
    EXPECT_EQ(Order().PickedCount, 2);
    EXPECT_TRUE(Press(VK_ESCAPE).cancel);
    EXPECT_EQ(Order().PickedCount, 1);
    EXPECT_EQ(Order().Candidates[1], 2);
    EXPECT_EQ(Order().Picked[1], 0);
    // The cursor still stands on row 1, where the cancel put Bron back, so no move is needed.
    Press(VK_RETURN);  // Bron again
    Press(VK_DOWN);
    Press(VK_RETURN);  // Cass
    ASSERT_TRUE(Order().ConfirmWindow.Active);
    // The question's second choice is Redo. It clears all picks at once, where a cancel in the
    // list takes back one.
    Press(VK_DOWN);
    EXPECT_TRUE(Press(VK_RETURN).cancel) << "Redo";
    EXPECT_FALSE(Order().ConfirmWindow.IsVisible());
    EXPECT_EQ(Order().PickedCount, 0);
    EXPECT_EQ(Order().Candidates, (std::array<int32_t, 4>{1, 2, 3, 0}));
    EXPECT_TRUE(Order().Active);
    EXPECT_EQ(Party(), std::vector<int>({1, 2, 3}));
    // Cancel with nothing picked leaves without a change.
    Press(VK_ESCAPE);
    EXPECT_EQ(MenuScene->State, TQelMenuScene::stCommands);
    EXPECT_EQ(Party(), std::vector<int>({1, 2, 3}));
}

// Faces: hero 1 wears the face whose pixels are palette index 7.
class MenuFaces : public MenuTestBase {
protected:
    MenuFaces()
    {
        tools::IndexedImage img;
        img.width = 192;
        img.height = 96;
        // Every pixel has the same index, so whichever face is cut from the picture is a plain
        // block whose left edge is easy to find.
        img.pixels.assign(size_t(img.width) * img.height, 7);
        img.palette.assign(256 * 3, 0);
        // Three bytes to a palette entry: index 7 starts at byte 21, and its red becomes 200 while
        // the other entries stay black.
        img.palette[7 * 3] = 200;
        tools::writeImageFile(rig.game.write("FaceSet/Faces.png"), tools::encodePng8(img));
        // Both heroes wear the same face, so one colour finds the edge in either band.
        for (int id : {1, 2}) Hero(id).SetFace("Faces", 0);
        SetParty({1, 2});
    }
    // The first column of the screen row y in a panel band showing the face.
    int FaceLeft(int y)
    {
        // The screen holds 16-bit pixels, so the palette's red has to be converted the same way
        // before comparing.
        const uint16_t red = scenetest::Rgb565(200, 0, 0);
        for (int x = 88; x < 140; ++x)
            if (rig.screen().Pixel(x, y) == red) return x;
        return -1;
    }
};

TEST_F(MenuFaces, ABackRowHerosFaceIsDrawnEightPixelsFurtherRight)
{
    Hero(2).Row = 1;
    Frame();
    EXPECT_EQ(FaceLeft(8 + 20), 88 + 4);
    // The second band lies 58 pixels below the first. Its face starts at 100 against 92 for the
    // front row, which is the shift of 8.
    EXPECT_EQ(FaceLeft(58 + 8 + 20), 88 + 12);
}

}  // namespace
