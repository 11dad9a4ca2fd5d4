// The shop scene driven frame by frame with pushed keys: the main menu and
// its terms, buying within the gold and the cap of 99, the quantity keys,
// selling at half price, the result byte, the cursor rules of the lists,
// what each state draws and the party preview with its marks; and the
// event command that opens it.
#include "scenes/QS_Shop.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "database/QD_Item.h"
#include "database/QD_Player.h"
#include "graphics/GR_CharSet.h"
#include "graphics/GR_ChipSet.h"
#include "interpreter/QGD_Scripter.h"
#include "platform/Keys.h"
#include "tests/scenes/ShopNameDebugRig.h"
#include "tests/state/HeroWorld.h"
#include "tools/kit/ImageFiles.h"

namespace {

using messagetest::IsInk;

enum : int { kPotion = 1, kSword = 2, kFree = 3, kEther = 4, kStone = 5, kPenny = 6, kShield = 7, kClub = 8, kStick = 9 };

// Character sheet "Walk": frame (0, d, p) of character 0 in palette index
// 1 + 3d + p; entry i is (8i, 4i, 255 - 16i), each of its own brightness.
std::vector<uint8_t> WalkSheet()
{
    tools::IndexedImage img;
    img.width = 288;
    img.height = 256;
    img.pixels.assign(size_t(288 * 256), 0);
    for (int d = 0; d < 4; ++d)
        for (int p = 0; p < 3; ++p)
            for (int y = 0; y < 32; ++y)
                for (int x = 0; x < 24; ++x) img.pixels[size_t((d * 32 + y) * 288 + p * 24 + x)] = uint8_t(1 + 3 * d + p);
    for (int i = 0; i < 256; ++i) img.palette.insert(img.palette.end(), {uint8_t(8 * i), uint8_t(4 * i), uint8_t(255 - 16 * i)});
    return tools::encodePng8(img);
}

uint16_t WalkColour(int d, int p)
{
    const int i = 1 + 3 * d + p;
    return scenetest::Rgb565(8 * i, 4 * i, 255 - 16 * i);
}

bool IsGrey(uint16_t c)
{
    const int r = (c >> 11) << 3, g = ((c >> 5) & 63) << 2, b = (c & 31) << 3;
    return std::abs(r - g) <= 8 && std::abs(g - b) <= 8 && r > 16;
}

// The rig's system graphic with the small marks filled: the cell of column
// c, row m in index 40 + 4m + c.
std::vector<uint8_t> MarkedSkin()
{
    tools::IndexedImage image = scenetest::RigSystemGraphic();
    for (int m = 0; m < 4; ++m)
        for (int c = 0; c < 4; ++c)
            for (int y = 0; y < 8; ++y)
                for (int x = 0; x < 8; ++x)
                    image.pixels[size_t((8 * m + y) * 160 + 128 + 8 * c + x)] = uint8_t(40 + 4 * m + c);
    return tools::encodePng8(image);
}

class Shop : public scenekeys::SceneKeys<TQelShopScene, 3> {
protected:
    Shop()
    {
        tools::writeImageFile(rig.game.write("System/ShopSkin.png"), MarkedSkin());
        QelgSystem->SetSystemGraphic("ShopSkin", 0, 0);
        QelgSystem->SystemGraphic.SetGlyphSource(std::make_unique<messagetest::BlockGlyphs>());
        for (TQelPlayerItem& h : *QelPlayer) {
            testsupport::HeroWorld::SetCurves(h.Curves);
            h.CharSetName = "Walk";
        }
        heroes->Reset();
        TQelDatabaseRoot::ResetList(*QelItem, 9);
        struct Item {
            int id;
            const char* name;
            int type, price;
        } items[] = {
            {kPotion, "Potion", TQelItemItem::itMedicine, 30}, {kSword, "Sword", TQelItemItem::itWeapon, 200},
            {kFree, "Leaf", TQelItemItem::itCommon, 0},        {kEther, "Ether", TQelItemItem::itMedicine, 600},
            {kStone, "Stone", TQelItemItem::itCommon, 0},      {kPenny, "Penny", TQelItemItem::itCommon, 1},
            {kShield, "Shield", TQelItemItem::itShield, 50},   {kClub, "Club", TQelItemItem::itWeapon, 20},
            {kStick, "Stick", TQelItemItem::itWeapon, 5},
        };
        for (const Item& i : items) {
            TQelItemItem& r = *QelItem->ItemById(i.id);
            r.Name = i.name;
            r.ItemType = uint8_t(i.type);
            r.Price = i.price;
            r.Description = std::string("About ") + i.name;
        }
        QelItem->ItemById(kSword)->AttackBonus = 20;
        QelItem->ItemById(kClub)->AttackBonus = 2;
        QelItem->ItemById(kStick)->AttackBonus = 2;
        QelItem->ItemById(kShield)->DefenseBonus = 5;
        TQelVocabularyShop& t = *QelVocabulary->ShopTerms(0);
        t.Greeting = "Welcome";
        t.GreetingAgain = "Anything else";
        t.Buy = "Buy";
        t.Sell = "Sell";
        t.Leave = "Leave";
        t.BuyWhich = "Which one";
        t.BuyHowMany = "How many";
        t.Bought = "Thanks";
        t.SellWhich = "What to sell";
        t.SellHowMany = "How many to sell";
        t.Sold = "Sold";
        QelVocabulary->Possessed = "Held";
        QelVocabulary->Equipped = "Worn";
        QelVocabulary->Currency = "G";
        partyInfo->Gold = 500;
        scene.ResultTarget = TQelgBranchTarget(result, 0);
    }

    void open(int kind)
    {
        scene.ShopKind = kind;
        frame();
        ASSERT_TRUE(scene.Opened);
    }
    uint8_t resultByte() const { return (*result)[0]; }

    std::shared_ptr<std::vector<uint8_t>> result = std::make_shared<std::vector<uint8_t>>(1, 7);
};

using scenekeys::Sounds;

TEST_F(Shop, BuyingTakesTheGoldWithinWhatTheGoldAndTheCapAllow)
{
    scene.Goods = {kPotion, kEther, kSword};
    open(0);
    EXPECT_EQ(scene.State, TQelShopScene::ssMainMenu);
    EXPECT_EQ(resultByte(), 1) << "the shop opened";
    EXPECT_EQ(tapSounds(VK_RETURN), Sounds{"decision"});
    ASSERT_EQ(scene.State, TQelShopScene::ssBuyList);
    EXPECT_EQ(scene.HelpWindow.Text, "About\x01Potion");

    // Ether costs more than the party has.
    EXPECT_EQ(tapSounds(VK_DOWN), Sounds{"cursor"});
    EXPECT_EQ(scene.HelpWindow.Text, "About\x01" "Ether");
    EXPECT_EQ(tapSounds(VK_RETURN), Sounds{"buzzer"});
    EXPECT_EQ(scene.State, TQelShopScene::ssBuyList);

    tap(VK_UP);
    EXPECT_EQ(tapSounds(VK_RETURN), Sounds{"decision"});
    ASSERT_EQ(scene.State, TQelShopScene::ssBuyCount);
    EXPECT_EQ(scene.NumberWindow.Maximum, 500 / 30);
    EXPECT_EQ(scene.NumberWindow.Quantity, 1);
    // Right and left by one, up and down by ten, within 1 .. the maximum.
    struct Step {
        int vk, quantity;
    } steps[] = {{VK_RIGHT, 2}, {VK_RIGHT, 3}, {VK_LEFT, 2}, {VK_UP, 12}, {VK_UP, 16},
                 {VK_UP, 16},   {VK_DOWN, 6},  {VK_DOWN, 1}, {VK_LEFT, 1}, {VK_RIGHT, 2}};
    for (const Step& s : steps) {
        const int before = scene.NumberWindow.Quantity;
        const Sounds sounds = tapSounds(s.vk);
        EXPECT_EQ(scene.NumberWindow.Quantity, s.quantity) << s.vk;
        EXPECT_EQ(sounds, s.quantity == before ? Sounds{} : Sounds{"cursor"}) << s.vk;
    }
    EXPECT_EQ(scene.NumberWindow.Total(), 60);
    EXPECT_EQ(tapSounds(VK_RETURN), Sounds{"decision"});
    EXPECT_EQ(scene.State, TQelShopScene::ssBought);
    EXPECT_EQ(partyInfo->Gold, 440);
    EXPECT_EQ(partyInfo->ItemCount(kPotion), 2);
    EXPECT_EQ(resultByte(), 0) << "a purchase";
    EXPECT_EQ(scene.NumberWindow.ItemId, 0);

    // The thanks stay 30 frames; presses meanwhile do nothing.
    for (int i = 1; i < TQelShopScene::DealPause; ++i) {
        if (i == 5) tap(VK_ESCAPE);
        else frame();
        ASSERT_EQ(scene.State, TQelShopScene::ssBought) << i;
    }
    frame();
    EXPECT_EQ(scene.State, TQelShopScene::ssBuyList);
    EXPECT_EQ(scene.BuyWindow.Cursor, 0) << "the list keeps its cursor";

    // Cancel goes back to the main menu with the second greeting, then leaves.
    EXPECT_EQ(tapSounds(VK_ESCAPE), Sounds{"cancel"});
    EXPECT_EQ(scene.State, TQelShopScene::ssMainMenu);
    EXPECT_EQ(tapSounds(VK_ESCAPE), Sounds{"cancel"});
    EXPECT_EQ(QelgSystem->SceneId, 0);
    EXPECT_FALSE(scene.Opened);
    EXPECT_FALSE(scene.MessageWindow.IsVisible());
    EXPECT_EQ(resultByte(), 0);
}

TEST_F(Shop, TheQuantityMaximumIsTheLesserOfTheGoldAndTheRoomBelow99)
{
    struct Case {
        int item, gold, held;
        bool accepted;
        int maximum;
    } cases[] = {
        {kPotion, 500, 95, true, 4},    {kPotion, 500, 0, true, 16},  {kPotion, 29, 0, false, 0},
        {kPotion, 30, 0, true, 1},      {kPotion, 9999, 99, false, 0}, {kFree, 0, 0, true, 99},
        {kFree, 0, 40, true, 59},       {kFree, 0, 99, false, 0},
    };
    for (const Case& c : cases) {
        scene.Reset();
        QelgSystem->SceneId = 3;
        partyInfo->Inventory.clear();
        partyInfo->AddItems(c.item, c.held);
        partyInfo->Gold = c.gold;
        scene.Goods = {c.item};
        open(1);
        ASSERT_EQ(scene.State, TQelShopScene::ssBuyList);
        const Sounds sounds = tapSounds(VK_RETURN);
        EXPECT_EQ(sounds, c.accepted ? Sounds{"decision"} : Sounds{"buzzer"}) << c.item << " " << c.held;
        if (!c.accepted) {
            EXPECT_EQ(scene.State, TQelShopScene::ssBuyList);
            continue;
        }
        EXPECT_EQ(scene.NumberWindow.Maximum, c.maximum) << c.item << " " << c.held;
        tap(VK_UP);
        tap(VK_UP);
        tap(VK_UP);
        tap(VK_UP);
        for (int i = 0; i < 10; ++i) tap(VK_UP);
        EXPECT_EQ(scene.NumberWindow.Quantity, c.maximum);
        tap(VK_RETURN);
        EXPECT_EQ(partyInfo->ItemCount(c.item), c.held + c.maximum);
        EXPECT_EQ(partyInfo->Gold, c.gold - c.maximum * QelItem->ItemById(c.item)->Price);
        EXPECT_LE(partyInfo->ItemCount(c.item), 99);
    }
}

TEST_F(Shop, ASaleOfDearPiecesFillsTheGoldToItsCap)
{
    QelItem->ItemById(kStone)->Price = 2000000000;
    partyInfo->AddItems(kStone, 99);
    open(2);
    tap(VK_RETURN);
    ASSERT_EQ(scene.State, TQelShopScene::ssSellCount);
    for (int i = 0; i < 10; ++i) tap(VK_UP);
    EXPECT_EQ(scene.NumberWindow.Quantity, 99);
    EXPECT_EQ(scene.NumberWindow.Total(), INT32_MAX);
    tap(VK_RETURN);
    EXPECT_EQ(partyInfo->Gold, TQelgPartyInfo::MaxGold);
}

TEST_F(Shop, TheQuantityNeverFallsBelowOneEvenWithAMaximumOfNone)
{
    scene.Goods = {kPotion};
    open(1);
    tap(VK_RETURN);
    ASSERT_EQ(scene.State, TQelShopScene::ssBuyCount);
    scene.NumberWindow.Maximum = 0;
    for (int vk : {VK_LEFT, VK_DOWN, VK_RIGHT, VK_UP}) {
        EXPECT_EQ(tapSounds(vk), Sounds{}) << vk;
        EXPECT_EQ(scene.NumberWindow.Quantity, 1) << vk;
    }
}

TEST_F(Shop, AnItemWithANegativePriceCostsNothing)
{
    QelItem->ItemById(kFree)->Price = -50;
    scene.Goods = {kFree};
    open(1);
    tap(VK_RETURN);
    ASSERT_EQ(scene.State, TQelShopScene::ssBuyCount);
    EXPECT_EQ(scene.NumberWindow.Maximum, 99);
    tap(VK_RIGHT);
    EXPECT_EQ(scene.NumberWindow.Total(), 0);
    tap(VK_RETURN);
    EXPECT_EQ(partyInfo->Gold, 500) << "buying never pays the party";
    EXPECT_EQ(partyInfo->ItemCount(kFree), 2);
}

TEST_F(Shop, SellingPaysHalfThePriceAndRefusesItemsWithoutAPrice)
{
    partyInfo->AddItems(kPotion, 5);
    partyInfo->AddItems(kStone, 2);
    partyInfo->AddItems(kPenny, 3);
    partyInfo->Gold = 100;
    open(2);
    ASSERT_EQ(scene.State, TQelShopScene::ssSellList);
    EXPECT_EQ(scene.SellWindow.Columns, 2);
    EXPECT_EQ(scene.SellWindow.ItemCount, 3);
    EXPECT_EQ(scene.HelpWindow.Text, "About\x01Potion");

    // The stone (entry 1) has no price.
    EXPECT_EQ(tapSounds(VK_RIGHT), Sounds{"cursor"});
    EXPECT_EQ(scene.HelpWindow.Text, "About\x01Stone");
    EXPECT_EQ(tapSounds(VK_RETURN), Sounds{"buzzer"});
    EXPECT_EQ(scene.State, TQelShopScene::ssSellList);
    EXPECT_EQ(resultByte(), 1);

    // A penny sells for 1 div 2 = 0.
    tap(VK_DOWN);
    EXPECT_EQ(scene.SellWindow.Cursor, 1) << "no row below the stone";
    tap(VK_LEFT);
    tap(VK_DOWN);
    ASSERT_EQ(scene.SellWindow.SelectedItem(), kPenny);
    tap(VK_RETURN);
    ASSERT_EQ(scene.State, TQelShopScene::ssSellCount);
    EXPECT_EQ(scene.NumberWindow.Maximum, 3);
    EXPECT_EQ(scene.SellItemId, kPenny);
    tap(VK_UP);
    EXPECT_EQ(scene.NumberWindow.Quantity, 3);
    tap(VK_RETURN);
    EXPECT_EQ(scene.State, TQelShopScene::ssSold);
    EXPECT_EQ(partyInfo->Gold, 100);
    EXPECT_EQ(partyInfo->ItemCount(kPenny), 0);
    EXPECT_EQ(resultByte(), 0) << "a sale, even for nothing";
    // The last entry sold out: the cursor is pulled back onto the list.
    EXPECT_EQ(scene.SellWindow.Cursor, 1);
    for (int i = 0; i < TQelShopScene::DealPause; ++i) frame();
    EXPECT_EQ(scene.State, TQelShopScene::ssSellList);
    EXPECT_EQ(scene.SellWindow.SelectedItem(), kStone);

    // Potions at 30 sell for 15 each.
    tap(VK_LEFT);
    tap(VK_RETURN);
    tap(VK_RIGHT);
    EXPECT_EQ(scene.NumberWindow.Total(), 30);
    tap(VK_ESCAPE);
    EXPECT_EQ(scene.State, TQelShopScene::ssSellList) << "cancel goes back to the list";
    EXPECT_EQ(partyInfo->ItemCount(kPotion), 5);
    tap(VK_RETURN);
    EXPECT_EQ(scene.NumberWindow.Quantity, 1) << "the quantity starts at 1 again";
    tap(VK_RIGHT);
    tap(VK_RETURN);
    EXPECT_EQ(partyInfo->Gold, 130);
    EXPECT_EQ(partyInfo->ItemCount(kPotion), 3);

    // A sell-only shop leaves from its list.
    for (int i = 0; i < TQelShopScene::DealPause; ++i) frame();
    EXPECT_EQ(tapSounds(VK_ESCAPE), Sounds{"cancel"});
    EXPECT_EQ(QelgSystem->SceneId, 0);
}

TEST_F(Shop, AnEmptySellListAndAnEmptyGoodsListRefuseTheDecision)
{
    open(2);
    EXPECT_EQ(scene.SellWindow.SelectedItem(), 0);
    EXPECT_EQ(tapSounds(VK_RETURN), Sounds{"buzzer"});
    EXPECT_EQ(tapSounds(VK_ESCAPE), Sounds{"cancel"});
    EXPECT_EQ(QelgSystem->SceneId, 0);

    QelgSystem->SceneId = 3;
    scene.Goods.clear();
    open(1);
    EXPECT_EQ(scene.BuyWindow.ItemCount, 1) << "one empty row";
    EXPECT_EQ(tapSounds(VK_RETURN), Sounds{"buzzer"});
    EXPECT_EQ(tapSounds(VK_ESCAPE), Sounds{"cancel"});
    EXPECT_EQ(QelgSystem->SceneId, 0);
    EXPECT_EQ(resultByte(), 1) << "left without a deal";
}

TEST_F(Shop, TheMainMenuWrapsAndLeaveCloses)
{
    scene.Goods = {kPotion};
    open(0);
    EXPECT_EQ(scene.MessageWindow.ItemCount, 3);
    EXPECT_EQ(scene.MessageWindow.OriginX, 14);
    EXPECT_EQ(scene.MessageWindow.OriginY, 24);
    tap(VK_UP);
    EXPECT_EQ(scene.MessageWindow.Cursor, 2) << "three choices wrap";
    tap(VK_UP);
    tap(VK_RETURN);
    EXPECT_EQ(scene.State, TQelShopScene::ssSellList);
    tap(VK_ESCAPE);
    EXPECT_EQ(scene.State, TQelShopScene::ssMainMenu);
    EXPECT_EQ(scene.MessageWindow.Cursor, 1) << "back on Sell";
    tap(VK_DOWN);
    EXPECT_EQ(tapSounds(VK_RETURN), Sounds{"decision"});
    EXPECT_EQ(QelgSystem->SceneId, 0);
    EXPECT_EQ(resultByte(), 1);
}

// Ink of the message window's contents along its text row at y.
int InkEnd(const TNimbraSheet& sheet, int y)
{
    int last = -1;
    for (int x = 0; x < sheet.Width; ++x)
        if (IsInk(sheet.GetScanLine(y + 4)[x])) last = x;
    return last;
}
int InkStart(const TNimbraSheet& sheet, int y)
{
    for (int x = 0; x < sheet.Width; ++x)
        if (IsInk(sheet.GetScanLine(y + 4)[x])) return x;
    return -1;
}

TEST_F(Shop, AFaceOnTheLeftMovesTheTextAndCutsItShorter)
{
    QelVocabulary->ShopTerms(0)->Greeting = std::string(60, 'A');
    struct Case {
        bool face, right;
        int x, length, itemWidth;
    } cases[] = {{false, false, 8, 50, 292}, {true, false, 80, 38, 220}, {true, true, 8, 38, 220}};
    for (const Case& c : cases) {
        scene.Reset();
        QelgSystem->SceneId = 3;
        QelgSystem->MessageFromEvent = c.face;
        if (c.face) showFace(c.right);
        open(0);
        EXPECT_EQ(scene.TextX, c.x);
        EXPECT_EQ(scene.TextLength, c.length);
        const TNimbraSheet& text = scene.MessageWindow.ContentsSheet;
        EXPECT_EQ(InkStart(text, 8), c.x) << c.face << c.right;
        EXPECT_EQ(InkEnd(text, 8), c.x + 6 * (c.length - 1) + 4) << "cut to " << c.length << " bytes";
        EXPECT_EQ(InkStart(text, 24), c.x + 12) << "two blanks before the choice";
        EXPECT_EQ(scene.MessageWindow.ItemWidth, c.itemWidth);
        // The face at the bottom left or right.
        const int faceX = c.right ? 256 : 16;
        EXPECT_EQ(rig.screen().Pixel(faceX + 20, 176 + 20) == scenetest::RigRgb565(7), c.face);
        tap(VK_ESCAPE);
    }
}

TEST_F(Shop, TheWindowsLieWhereTheShopPutsThem)
{
    open(0);
    struct Place {
        const TQelWindow& w;
        TRect r;
    } places[] = {
        {scene.MainWindow, {0, 32, 320, 128}},   {scene.MessageWindow, {0, 160, 320, 80}},
        {scene.HelpWindow, {0, 0, 320, 32}},     {scene.BuyWindow, {0, 32, 184, 128}},
        {scene.SellWindow, {0, 32, 320, 128}},   {scene.NumberWindow, {0, 32, 184, 128}},
        {scene.PartyWindow, {184, 32, 136, 48}}, {scene.HeldWindow, {184, 80, 136, 48}},
        {scene.GoldWindow, {184, 128, 136, 32}},
    };
    for (const Place& p : places) EXPECT_EQ((TRect{p.w.X, p.w.Y, p.w.Width, p.w.Height}), p.r) << p.r.Left << "," << p.r.Top;
    EXPECT_EQ(scene.NumberWindow.OriginX, 158);
    EXPECT_EQ(scene.NumberWindow.OriginY, 40);
    EXPECT_EQ(scene.NumberWindow.ItemWidth, 12);
}

TEST_F(Shop, EachStateDrawsItsWindows)
{
    partyInfo->AddItems(kPotion, 2);
    scene.Goods = {kPotion};
    open(0);
    // A pixel of each window's frame ring (index 6 of the skin) that no
    // other window covers; the main menu and the sell list share one place
    // and show by their background where the buy list has its ring.
    struct Place {
        const char* name;
        int x, y;
    } rings[] = {{"buy", 183, 100}, {"party", 184, 50}, {"held", 184, 100}, {"gold", 184, 140}};
    auto shows = [&](const std::string& name) {
        if (name == "wide") {
            const uint16_t p = rig.screen().Pixel(183, 100);
            for (int i = 2; i <= 5; ++i)
                if (p == scenetest::RigRgb565(i)) return true;
            return false;
        }
        for (const Place& r : rings)
            if (r.name == name) return rig.screen().Pixel(r.x, r.y) == scenetest::RigRgb565(6);
        return false;
    };
    auto redraw = [&] {
        rig.screen().FillRect(Bounds(0, 0, 320, 240), uint32_t(0));
        scene.Draw();
    };
    struct Expect {
        uint8_t state;
        bool wide, buy, party, held, gold;
    };
    auto check = [&](const Expect& e) {
        ASSERT_EQ(scene.State, e.state);
        redraw();
        EXPECT_EQ(shows("wide"), e.wide) << int(e.state);
        EXPECT_EQ(shows("buy"), e.buy) << int(e.state);
        EXPECT_EQ(shows("party"), e.party) << int(e.state);
        EXPECT_EQ(shows("held"), e.held) << int(e.state);
        EXPECT_EQ(shows("gold"), e.gold) << int(e.state);
    };
    check({TQelShopScene::ssMainMenu, true, false, false, false, false});
    tap(VK_RETURN);
    check({TQelShopScene::ssBuyList, false, true, true, true, true});
    tap(VK_RETURN);
    check({TQelShopScene::ssBuyCount, false, true, true, true, true});
    tap(VK_ESCAPE);
    tap(VK_ESCAPE);
    tap(VK_DOWN);
    tap(VK_RETURN);
    check({TQelShopScene::ssSellList, true, false, false, false, false});
    tap(VK_RETURN);
    check({TQelShopScene::ssSellCount, false, true, true, true, true});
}

TEST_F(Shop, TheHeldWindowCountsHeldAndWornPieces)
{
    partyInfo->AddItems(kSword, 3);
    heroes->HeroById(1)->Equipment[0] = kSword;
    scene.Goods = {kSword, kPotion};
    open(1);
    const TNimbraSheet& held = scene.HeldWindow.ContentsSheet;
    auto inkAt = [&](int x, int y) { return IsInk(held.GetScanLine(y + 4)[x + 1]); };
    // " 3" and " 1": the first cell blank, the second inked.
    EXPECT_FALSE(inkAt(116, 8));
    EXPECT_TRUE(inkAt(122, 8));
    EXPECT_TRUE(inkAt(122, 24));
    EXPECT_TRUE(inkAt(8, 8)) << "the label";
    EXPECT_EQ(held.GetScanLine(8 + 4)[9], 10 + 1) << "labels in colour 1";
    EXPECT_EQ(held.GetScanLine(24 + 4)[9], 10 + 1);
    EXPECT_EQ(held.GetScanLine(8 + 4)[123], 10 + 0);
    tap(VK_DOWN);
    // Potions: none held, none worn.
    EXPECT_FALSE(inkAt(116, 8));
    EXPECT_TRUE(inkAt(122, 8));
    EXPECT_EQ(scene.HelpWindow.Text, "About\x01Potion");
}

TEST_F(Shop, TheBuyListGreysWhatCannotBeBought)
{
    partyInfo->AddItems(kSword, 99);
    scene.Goods = {kPotion, kEther, kSword};
    open(1);
    const TNimbraSheet& list = scene.BuyWindow.ContentsSheet;
    auto colourAt = [&](int x, int row) { return list.GetScanLine(8 + 16 * row + 4)[x + 1] - 10; };
    EXPECT_EQ(colourAt(8, 0), 0);
    EXPECT_EQ(colourAt(8, 1), 3) << "too dear";
    EXPECT_EQ(colourAt(8, 2), 3) << "99 held";
    // The price right-aligned in six places at x + 132.
    EXPECT_FALSE(IsInk(list.GetScanLine(8 + 4)[8 + 132 + 6 * 3 + 1]));
    EXPECT_TRUE(IsInk(list.GetScanLine(8 + 4)[8 + 132 + 6 * 4 + 1]));
    EXPECT_EQ(colourAt(8 + 132 + 6 * 5, 1), 3);
}

class ShopPreview : public Shop {
protected:
    ShopPreview()
    {
        tools::writeImageFile(rig.game.write("CharSet/Walk.png"), WalkSheet());
        InstallMapGraphics(*mapFile);
        CharSetGraphicOf(*mapFile)->Transparent = true;
        partyInfo->AddMember(2);
        QelgSystem->FrameCount = 0;
    }
    // The colour at a member's body (the foot centre at (200 + 32i, 68)).
    uint16_t body(int i) { return rig.screen().Pixel(200 + 32 * i, 68 - 16); }
    // The mark drawn over member i as (row, column) = 4 * row + column; -1
    // for none.
    int mark(int i)
    {
        const uint16_t p = rig.screen().Pixel(208 + 32 * i + 4, 60 + 4);
        for (int k = 0; k < 16; ++k)
            if (p == scenetest::RigRgb565(40 + k)) return k;
        return -1;
    }
    static int markColour(int row, int column) { return 4 * row + column; }
    void drawAt(int frameCount)
    {
        QelgSystem->FrameCount = frameCount;
        rig.screen().FillRect(Bounds(0, 0, 320, 240), uint32_t(0));
        scene.Draw();
    }
};

TEST_F(ShopPreview, MembersWhoCanUseTheItemWalkTheOthersStandGrey)
{
    QelItem->ItemById(kPotion)->SetUsableByHero(1, true);
    QelItem->ItemById(kPotion)->SetUsableByHero(2, false);
    scene.Goods = {kPotion};
    open(1);
    // Walking: pattern (frame div 12) mod 4, facing down; pattern 3 shows 1.
    for (int f : {0, 12, 24, 36, 48}) {
        drawAt(f);
        const int p = (f / 12) % 4;
        EXPECT_EQ(body(0), WalkColour(2, p == 3 ? 1 : p)) << f;
        EXPECT_TRUE(IsGrey(body(1))) << f;
        EXPECT_NE(body(1), WalkColour(2, 1));
    }
    // The grey is for this draw only: the cache draws in colour afterwards.
    EXPECT_FALSE(CharSetGraphicOf(*mapFile)->Grey);
    // A standing member shows the middle pattern, whatever the frame.
    TQelCharSetGraphic& cache = *CharSetGraphicOf(*mapFile);
    TNimbraBoard reference;
    reference.SetSize(320, 240);
    cache.Grey = true;
    cache.DrawCharacter(reference, 100, 100, cache.IndexOfSheet("Walk"), 0, 2, 1, 0);
    cache.Grey = false;
    for (int f : {0, 24}) {
        drawAt(f);
        EXPECT_EQ(body(1), reference.Pixel(100, 100 - 16)) << f;
    }
    // A common item shows no mark.
    EXPECT_EQ(mark(0), -1);
}

TEST_F(ShopPreview, NoItemLetsEveryMemberWalk)
{
    scene.Goods = {};
    open(1);
    drawAt(12);
    EXPECT_EQ(body(0), WalkColour(2, 1));
    EXPECT_EQ(body(1), WalkColour(2, 1));
    // The foot centre at (200 + 32i, 68): rows 36..67, columns 188..211.
    TNimbraBoard& screen = rig.screen();
    EXPECT_EQ(screen.Pixel(200, 67), WalkColour(2, 1));
    EXPECT_NE(screen.Pixel(200, 68), WalkColour(2, 1));
    EXPECT_EQ(screen.Pixel(200, 36), WalkColour(2, 1));
    EXPECT_NE(screen.Pixel(200, 35), WalkColour(2, 1));
    EXPECT_EQ(screen.Pixel(188, 50), WalkColour(2, 1));
    EXPECT_NE(screen.Pixel(187, 50), WalkColour(2, 1));
    // A translucent member lets the window show through.
    heroes->HeroById(2)->SetCharSet("Walk", 0, true);
    ASSERT_EQ(heroes->HeroById(2)->GetCharSetTransparency(), 3);
    drawAt(12);
    EXPECT_NE(body(1), WalkColour(2, 1));
    EXPECT_EQ(body(0), WalkColour(2, 1));
}

TEST_F(ShopPreview, EquipmentShowsAComparisonMarkThatAnimates)
{
    TQelgPlayerItem& ayla = *heroes->HeroById(1);
    TQelgPlayerItem& bron = *heroes->HeroById(2);
    partyInfo->AddItems(kClub, 1);
    ayla.Equipment[0] = kSword;
    bron.Equipment[0] = 0;
    scene.Goods = {kSword, kClub, kShield};
    open(1);
    // Sword: worn by Ayla (3), better for Bron (0).
    drawAt(0);
    EXPECT_EQ(mark(0), markColour(3, 0));
    EXPECT_EQ(mark(1), markColour(0, 0));
    drawAt(8 * 5);
    EXPECT_EQ(mark(1), markColour(0, 1)) << "column (frame div 8) mod 4";
    // Club: worse than Ayla's sword (2), better than Bron's bare hands (0).
    tap(VK_DOWN);
    drawAt(0);
    EXPECT_EQ(mark(0), markColour(2, 0));
    EXPECT_EQ(mark(1), markColour(0, 0));
    EXPECT_EQ(ayla.Equipment[0], kSword) << "the slots are restored";
    EXPECT_EQ(bron.Equipment[0], 0);
    // A shield for a two-weapon member: greyed and without a mark.
    bron.TwoWeapons = true;
    tap(VK_DOWN);
    drawAt(0);
    EXPECT_EQ(mark(0), markColour(0, 0));
    EXPECT_EQ(mark(1), -1);
    EXPECT_TRUE(IsGrey(body(1)));
    // A two-weapon member tries a weapon in the second hand too.
    bron.Equipment = {kSword, kSword, 0, 0, 0};
    tap(VK_UP);
    drawAt(0);
    EXPECT_EQ(mark(1), markColour(2, 0)) << "a club in either hand is worse";
    bron.Equipment = {kSword, 0, 0, 0, 0};
    drawAt(0);
    EXPECT_EQ(mark(1), markColour(0, 0)) << "the empty second hand gains";
    EXPECT_EQ(bron.Equipment[1], 0);
    // No change: a club instead of an equally strong stick.
    ayla.Equipment = {kStick, 0, 0, 0, 0};
    drawAt(0);
    EXPECT_EQ(mark(0), markColour(1, 0));
}

TEST_F(ShopPreview, TheSellCountPreviewsTheItemBeingSold)
{
    partyInfo->AddItems(kPotion, 1);
    partyInfo->AddItems(kSword, 1);
    QelItem->ItemById(kSword)->SetUsableByHero(1, true);
    QelItem->ItemById(kSword)->SetUsableByHero(2, false);
    scene.Goods = {kPotion};
    open(2);
    tap(VK_RIGHT);
    tap(VK_RETURN);
    ASSERT_EQ(scene.State, TQelShopScene::ssSellCount);
    drawAt(0);
    EXPECT_TRUE(IsGrey(body(1))) << "the sword, not the buy list's potion";
    tap(VK_RETURN);
    drawAt(0);
    EXPECT_TRUE(IsGrey(body(1))) << "still while the sale is shown";
}

// ------------------------------------------------------------ the command

class ShopCommand : public Shop {
protected:
    ShopCommand()
    {
        ShopScenePointer = ShopScene;
        ShopScene = &scene;
        window = std::make_unique<TQelMessageWindow>();
        MessageWindowInstance = window.get();
        QelgScripter = &main;
        QelgSystem->SceneId = 0;
    }
    ~ShopCommand() override
    {
        QelgScripter = nullptr;
        main.Reset();
        MessageWindowInstance = nullptr;
        ShopScene = ShopScenePointer;
    }
    TQelShopScene* ShopScenePointer = nullptr;
    std::unique_ptr<TQelMessageWindow> window;
    TQelgScripter main;
};

TEST_F(ShopCommand, OpenShopSetsTheShopUpAndItsCasesFollowTheResult)
{
    struct Case {
        bool trade;
        int variable1;
    } cases[] = {{true, 1}, {false, 2}};
    for (const Case& c : cases) {
        QelgSystem->SetVariable(1, 0);
        TQelEventScriptList script;
        script.Add(10720, 0, "", {1, 2, 0, 0, kPotion, kSword});
        script.Add(20720, 0, "", {});
        script.Add(10220, 1, "", {0, 1, 0, 0, 0, 1});
        script.Add(20721, 0, "", {});
        script.Add(10220, 1, "", {0, 1, 0, 0, 0, 2});
        script.Add(0, 0, "", {});
        scene.Goods = {kEther};
        main.Start(0, script);
        window->Open();
        main.Update();
        EXPECT_TRUE(window->IsVisible()) << "the command waits for the window";
        EXPECT_EQ(QelgSystem->SceneId, 0);
        window->Close();
        main.Update();
        ASSERT_EQ(QelgSystem->SceneId, 3);
        EXPECT_TRUE(QelgSystem->MessageFromEvent);
        EXPECT_EQ(scene.ShopKind, 1);
        EXPECT_EQ(scene.MessageStyle, 2);
        EXPECT_EQ(scene.Goods, (std::vector<int32_t>{kPotion, kSword}));
        // The shop in the main loop.
        open(1);
        EXPECT_EQ(main.TopFrame().Branch(0), 1);
        if (c.trade) {
            tap(VK_RETURN);
            tap(VK_RETURN);
            for (int i = 0; i < TQelShopScene::DealPause; ++i) frame();
        }
        tap(VK_ESCAPE);
        ASSERT_EQ(QelgSystem->SceneId, 0);
        main.Update();
        EXPECT_FALSE(main.IsRunning());
        EXPECT_EQ(QelgSystem->GetVariable(1), c.variable1) << c.trade;
    }
}

TEST_F(ShopCommand, AShopLineWithFourParametersHasNoGoodsAndNameEntrySetsItsScene)
{
    scene.Goods = {kEther};
    TQelEventScriptList script;
    script.Add(10720, 0, "", {0, 0, 0, 0});
    main.Start(0, script);
    main.Update();
    EXPECT_EQ(QelgSystem->SceneId, 3);
    EXPECT_TRUE(scene.Goods.empty());
    EXPECT_EQ(scene.ShopKind, 0);
}

}  // namespace
