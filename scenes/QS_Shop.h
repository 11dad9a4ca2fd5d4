#pragma once
// The shop scene (scene id 3): the party buys the goods of a list at their
// price and sells its own items at half price. The shop event command fills
// the set-up fields (kind, term set, result target, goods) and switches the
// scene; the scene opens on its first update with a fade-in, runs a machine
// of seven states and on leaving fades out and returns to the field.
//
// The result target receives 1 when the shop opens and 0 after every
// purchase or sale, so a script can tell whether anything was traded.
#include <cstdint>
#include <string>
#include <vector>

#include "interpreter/QGD_BranchTarget.h"
#include "scenes/GameWindows.h"
#include "scenes/QS_Scene.h"

class TQelgPlayerItem;

// The goods with their prices; an item the party cannot afford, or holds 99
// of, is greyed.
class TQelShopBuyItemWindow : public TQelWindow {
public:
    const std::vector<int32_t>* Goods = nullptr;

    using TQelWindow::Setup;
    void Setup();
    void Refresh() override;
    void DrawItem(int x, int y, int index) override;
    // The goods entry under the cursor; 0 beyond the list.
    int SelectedItem() const;
};

// The party's items with their counts in two columns; an item without a
// price is greyed.
class TQelShopSellItemWindow : public TQelWindow {
public:
    using TQelWindow::Setup;
    void Setup();
    // Also pulls the cursor back onto the list when the list has shrunk.
    void Refresh() override;
    void DrawItem(int x, int y, int index) override;
    // The item id under the cursor; 0 when the inventory is empty.
    int SelectedItem() const;
};

// The quantity of one deal and its total; the direction keys change the
// quantity by 1 (left, right) or 10 (up, down) within 1 .. Maximum.
class TQelShopItemNumberWindow : public TQelWindow {
public:
    int32_t ItemId = 0;  // 0: none, the window shows only its skin
    int32_t Quantity = 1;
    int32_t Maximum = 1;
    bool Selling = false;

    using TQelWindow::Setup;
    void Setup();
    void Refresh() override;
    void Update() override;
    // Quantity times the price of one piece (half the price when selling).
    int32_t Total() const;
};

class TQelShopScene : public TQelScene {
public:
    enum TState : uint8_t {
        ssMainMenu = 0,
        ssBuyList = 1,
        ssBuyCount = 2,
        ssBought = 3,
        ssSellList = 4,
        ssSellCount = 5,
        ssSold = 6,
    };
    // Frames the "bought" and "sold" messages stay before the list returns.
    static constexpr int DealPause = 30;

    TQelShopScene();
    ~TQelShopScene() override;

    TQelWindow MainWindow;
    TQelWindow MessageWindow;
    TQelHelpWindow HelpWindow;
    TQelShopBuyItemWindow BuyWindow;
    TQelShopSellItemWindow SellWindow;
    TQelShopItemNumberWindow NumberWindow;
    TQelWindow PartyWindow;
    TQelWindow HeldWindow;
    TQelGoldWindow GoldWindow;
    // Set by the event command.
    int32_t ShopKind = 0;      // 0 buy and sell, 1 buy only, 2 sell only
    int32_t MessageStyle = 0;  // the vocabulary's shop term set 0..2
    TQelgBranchTarget ResultTarget;
    std::vector<int32_t> Goods;
    // The scene's own.
    int32_t Countdown = 0;
    int32_t SellItemId = 0;
    int32_t TextX = 8;
    int32_t TextLength = 50;
    uint8_t State = ssMainMenu;

    void Reset() override;
    void Open();
    void Close();
    void Update() override;
    void Draw() override;

    void EnterMainMenu(bool first);
    void EnterBuyList();
    void EnterBuyCount();
    void Buy();
    void EnterSellList();
    void EnterSellCount();
    void Sell();
    // The help line and the held and equipped counts of the item (0: none).
    void ShowItemInfo(int itemId);
    // The party walking, or standing greyed where a member cannot use the
    // item, with a mark comparing the item with what each member wears.
    void DrawPartyPreview(int itemId);
    // The comparison mark of equipment for a member who can use it: 0 an
    // improvement, 1 no change, 2 worse, 3 already worn.
    static int ComparisonMark(TQelgPlayerItem& hero, int itemId);

private:
    // The text of term k of the shop's term set, cut to TextLength bytes.
    std::string Term(int index) const;
    // The message window cleared and the state's term written in it.
    void ShowMessage(int termIndex);
    void WriteResult(uint8_t value);
};

extern TQelShopScene* ShopScene;
