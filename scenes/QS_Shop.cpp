#include "scenes/QS_Shop.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>
#include <cstdio>

#include "database/QD_Database.h"
#include "database/QD_Item.h"
#include "database/QD_Map.h"
#include "database/QD_System.h"
#include "graphics/GR_CharSet.h"
#include "media/MultiInput.h"
#include "media/NimbraDraw.h"
#include "state/QGD_PartyInfo.h"
#include "state/QGD_Player.h"
#include "state/QGD_System.h"

TQelShopScene* ShopScene = nullptr;

namespace {

constexpr int kSceneField = 0;
// Terms of a shop term set, in set order.
enum : int {
    kGreeting = 0,
    kGreetingAgain,
    kBuy,
    kSell,
    kLeave,
    kBuyWhich,
    kBuyHowMany,
    kBought,
    kSellWhich,
    kSellHowMany,
    kSold,
};
constexpr int kColorNormal = 0;
constexpr int kColorLabel = 1;
constexpr int kColorDisabled = 3;
constexpr int kMaxHeld = TQelgPartyInfo::MaxItemCount;

std::string FormatInt(const char* format, int value)
{
    char text[32];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

TQelItemItem& Item(int itemId) { return ItemRecordById(itemId); }

int Gold() { return QelgPartyInfo ? QelgPartyInfo->Gold : 0; }
int Held(int itemId) { return QelgPartyInfo ? QelgPartyInfo->ItemCount(itemId) : 0; }

// What one piece costs to buy: an item priced below 0 costs nothing (it
// would otherwise pay the party for buying it).
int BuyPrice(const TQelItemItem& item) { return std::max(item.Price, 0); }
// What one piece brings when sold: half the price, rounded down.
int SellPrice(const TQelItemItem& item) { return std::max(item.Price, 0) / 2; }

bool FaceShown() { return QelgSystem && QelgSystem->IsFaceVisible(); }


}  // namespace

// ------------------------------------------------------------ buy window

void TQelShopBuyItemWindow::Setup() { TQelWindow::Setup(0, 32, 184, 128, false); }

void TQelShopBuyItemWindow::Refresh()
{
    SetActive(true);
    ItemCount = std::max(1, Goods ? int(Goods->size()) : 0);
    TQelWindow::Refresh();
}

int TQelShopBuyItemWindow::SelectedItem() const
{
    if (!Goods || Cursor < 0 || Cursor >= int(Goods->size())) return 0;
    return (*Goods)[size_t(Cursor)];
}

void TQelShopBuyItemWindow::DrawItem(int x, int y, int index)
{
    if (!Goods || index < 0 || index >= int(Goods->size())) return;
    const int itemId = (*Goods)[size_t(index)];
    const TQelItemItem& item = Item(itemId);
    const bool refused = item.Price > Gold() || Held(itemId) > kMaxHeld - 1;
    const int color = refused ? kColorDisabled : kColorNormal;
    DrawText(x, y, item.Name, color, false);
    DrawText(x + 132, y, FormatInt("%6d", item.Price), color, false);
}

// ----------------------------------------------------------- sell window

void TQelShopSellItemWindow::Setup()
{
    Columns = 2;
    TQelWindow::Setup(0, 32, 320, 128, false);
}

void TQelShopSellItemWindow::Refresh()
{
    SetActive(true);
    ItemCount = QelgPartyInfo ? QelgPartyInfo->InventorySize() : 0;
    if (Cursor >= ItemCount && Cursor > 0) Cursor = std::max(ItemCount - 1, 0);
    // A list that shrank under the view brings the cursor's row back into it.
    if (Cursor < TopRow * Columns) TopRow = Cursor / Columns;
    TQelWindow::Refresh();
}

int TQelShopSellItemWindow::SelectedItem() const
{
    if (!QelgPartyInfo || QelgPartyInfo->InventorySize() == 0) return 0;
    return QelgPartyInfo->ItemIdAt(Cursor);
}

void TQelShopSellItemWindow::DrawItem(int x, int y, int index)
{
    if (!QelgPartyInfo || index < 0 || index >= QelgPartyInfo->InventorySize()) return;
    const TQelItemItem& item = Item(QelgPartyInfo->ItemIdAt(index));
    const int color = item.Price <= 0 ? kColorDisabled : kColorNormal;
    DrawText(x, y, item.Name, color, false);
    DrawText(x + 120, y, FormatInt(": %2d", QelgPartyInfo->ItemCountAt(index)), color, false);
}

// --------------------------------------------------------- number window

void TQelShopItemNumberWindow::Setup()
{
    TQelWindow::Setup(0, 32, 184, 128, false);
    OriginX = 158;
    OriginY = 40;
    ItemWidth = 12;
    ItemCount = 1;
    SetActive(true);
}

int32_t TQelShopItemNumberWindow::Total() const
{
    if (ItemId <= 0) return 0;
    const TQelItemItem& item = Item(ItemId);
    // A sale of 99 dear pieces would pass 32 bits; the gold caps far below.
    const int64_t total = int64_t(Quantity) * (Selling ? SellPrice(item) : BuyPrice(item));
    return static_cast<int32_t>(std::min<int64_t>(total, INT32_MAX));
}

void TQelShopItemNumberWindow::Refresh()
{
    TQelWindow::Refresh();
    if (ItemId <= 0 || !IsVisible()) return;
    const std::string currency = QelVocabulary ? QelVocabulary->Currency : std::string();
    const int n = int(currency.size());
    DrawText(8, 40, Item(ItemId).Name, kColorNormal, true);
    DrawText(140, 40, "x ", kColorNormal, true);
    DrawText(158, 40, FormatInt("%2d", Quantity), kColorNormal, true);
    DrawText(128 - 6 * n, 72, FormatInt("%8d", Total()), kColorNormal, true);
    DrawText(176 - 6 * n, 72, currency, kColorLabel, true);
    // The cursor cell lies over the quantity.
    RedrawItem(0, true);
}

void TQelShopItemNumberWindow::Update()
{
    TQelWindow::Update();
    const uint32_t keys = RepeatedButtons();
    int wanted = Quantity;
    if (keys & IB_RIGHT) wanted += 1;
    if (keys & IB_LEFT) wanted -= 1;
    if (keys & IB_UP) wanted += 10;
    if (keys & IB_DOWN) wanted -= 10;
    wanted = std::max(std::min(wanted, Maximum), 1);
    if (wanted == Quantity) return;
    PlaySystemSound(&TQelgSystem::GetCursorSound);
    Quantity = wanted;
    Refresh();
}

// ----------------------------------------------------------------- scene

TQelShopScene::TQelShopScene()
{
    BuyWindow.Goods = &Goods;
    Reset();
}

TQelShopScene::~TQelShopScene() = default;

void TQelShopScene::Reset()
{
    TQelScene::Reset();
    Opened = false;
    for (TQelWindow* w : std::array<TQelWindow*, 9>{&MainWindow, &MessageWindow, &HelpWindow, &BuyWindow, &SellWindow,
                                                    &NumberWindow, &PartyWindow, &HeldWindow, &GoldWindow})
        w->Close();
}

std::string TQelShopScene::Term(int index) const
{
    if (!QelVocabulary) return {};
    // There are three term sets; any other style uses the first.
    TQelVocabularyShop* terms = QelVocabulary->ShopTerms(MessageStyle);
    if (!terms) terms = QelVocabulary->ShopTerms(0);
    const std::string* text = terms->TextAt(index);
    return text ? text->substr(0, size_t(std::max(TextLength, 0))) : std::string();
}

void TQelShopScene::ShowMessage(int termIndex)
{
    MessageWindow.Refresh();
    MessageWindow.DrawText(TextX, 8, Term(termIndex), kColorNormal, true);
}

void TQelShopScene::WriteResult(uint8_t value) { ResultTarget.Write(value); }

void TQelShopScene::Open()
{
    Screen().Clear();
    MainWindow.Setup(0, 32, 320, 128, false);
    MessageWindow.Setup(0, 160, 320, 80, false);
    HelpWindow.Setup(0, 0, 320, 32, false);
    BuyWindow.Goods = &Goods;
    BuyWindow.Setup();
    SellWindow.Setup();
    NumberWindow.Setup();
    PartyWindow.Setup(184, 32, 136, 48, false);
    HeldWindow.Setup(184, 80, 136, 48, false);
    GoldWindow.Setup(184, 128, 136, 32, false);
    GoldWindow.Refresh();

    const bool face = FaceShown();
    TextX = !face || (QelgSystem && QelgSystem->FaceOnRight != 0) ? 8 : 80;
    TextLength = face ? 38 : 50;

    Opened = true;
    switch (ShopKind) {
    case 1: EnterBuyList(); break;
    case 2: EnterSellList(); break;
    default: EnterMainMenu(true); break;
    }
    WriteResult(1);

    // The party preview draws every member's map sheet.
    if (QelMap && QelgPartyInfo)
        if (TQelCharSetGraphic* cache = CharSetGraphicOf(*QelMap))
            for (int i = 0; i < QelgPartyInfo->MemberCount(); ++i)
                if (TQelgPlayerItem* hero = QelgPartyInfo->MemberAt(i))
                    if (const std::string name = hero->GetCharSetName(); !name.empty()) cache->LoadSheet(name);

    FadeIn(20);
}

void TQelShopScene::Close()
{
    FadeOut(20);
    Screen().Clear();
    Present();
    Reset();
    if (QelgSystem) QelgSystem->SceneId = kSceneField;
}

// ---------------------------------------------------------------- states

void TQelShopScene::EnterMainMenu(bool first)
{
    State = ssMainMenu;
    HelpWindow.SetText("");
    ShowMessage(first ? kGreeting : kGreetingAgain);
    MessageWindow.DrawText(TextX, 24, "  " + Term(kBuy), kColorNormal, true);
    MessageWindow.DrawText(TextX, 40, "  " + Term(kSell), kColorNormal, true);
    MessageWindow.DrawText(TextX, 56, "  " + Term(kLeave), kColorNormal, true);
    MessageWindow.OriginX = TextX + 6;
    MessageWindow.ItemWidth = FaceShown() ? 220 : 292;
    MessageWindow.OriginY = MessageWindow.ItemHeight + 8;
    MessageWindow.ItemCount = 3;
    MessageWindow.SetActive(true);
}

void TQelShopScene::EnterBuyList()
{
    State = ssBuyList;
    ShowMessage(kBuyWhich);
    BuyWindow.Refresh();
    ShowItemInfo(BuyWindow.SelectedItem());
}

void TQelShopScene::EnterBuyCount()
{
    State = ssBuyCount;
    ShowMessage(kBuyHowMany);
    const int itemId = BuyWindow.SelectedItem();
    const TQelItemItem& item = Item(itemId);
    const int affordable = item.Price < 1 ? kMaxHeld : Gold() / item.Price;
    NumberWindow.Selling = false;
    NumberWindow.ItemId = itemId;
    NumberWindow.Quantity = 1;
    NumberWindow.Maximum = std::min(affordable, kMaxHeld - Held(itemId));
    NumberWindow.Refresh();
}

void TQelShopScene::Buy()
{
    const int itemId = NumberWindow.ItemId;
    if (QelgPartyInfo) {
        QelgPartyInfo->LoseGold(NumberWindow.Total());
        QelgPartyInfo->AddItems(itemId, NumberWindow.Quantity);
    }
    State = ssBought;
    ShowMessage(kBought);
    GoldWindow.Refresh();
    ShowItemInfo(itemId);
    BuyWindow.Refresh();
    WriteResult(0);
    NumberWindow.ItemId = 0;
    NumberWindow.Refresh();
    Countdown = DealPause;
}

void TQelShopScene::EnterSellList()
{
    State = ssSellList;
    ShowMessage(kSellWhich);
    SellWindow.Refresh();
    ShowItemInfo(SellWindow.SelectedItem());
}

void TQelShopScene::EnterSellCount()
{
    State = ssSellCount;
    ShowMessage(kSellHowMany);
    const int itemId = SellWindow.SelectedItem();
    NumberWindow.Selling = true;
    NumberWindow.ItemId = itemId;
    NumberWindow.Quantity = 1;
    NumberWindow.Maximum = Held(itemId);
    NumberWindow.Refresh();
    SellItemId = itemId;
}

void TQelShopScene::Sell()
{
    const int itemId = NumberWindow.ItemId;
    if (QelgPartyInfo) {
        QelgPartyInfo->GainGold(NumberWindow.Total());
        QelgPartyInfo->RemoveItems(itemId, NumberWindow.Quantity);
    }
    State = ssSold;
    ShowMessage(kSold);
    GoldWindow.Refresh();
    WriteResult(0);
    ShowItemInfo(itemId);
    SellWindow.Refresh();
    NumberWindow.ItemId = 0;
    NumberWindow.Refresh();
    Countdown = DealPause;
}

void TQelShopScene::ShowItemInfo(int itemId)
{
    HelpWindow.SetText(itemId > 0 ? Item(itemId).Description : std::string());
    HeldWindow.Refresh();
    const std::string possessed = QelVocabulary ? QelVocabulary->Possessed : std::string();
    const std::string equipped = QelVocabulary ? QelVocabulary->Equipped : std::string();
    HeldWindow.DrawText(8, 8, possessed, kColorLabel, true);
    HeldWindow.DrawText(8, 24, equipped, kColorLabel, true);
    const int held = itemId > 0 ? Held(itemId) : 0;
    const int worn = itemId > 0 && QelgPartyInfo ? QelgPartyInfo->EquippedCount(itemId) : 0;
    HeldWindow.DrawText(116, 8, FormatInt("%2d", held), kColorNormal, true);
    HeldWindow.DrawText(116, 24, FormatInt("%2d", worn), kColorNormal, true);
}

// ---------------------------------------------------------------- update

void TQelShopScene::Update()
{
    if (!Opened) Open();
    const bool decision = (PressedButtons() & (IB_DECISION));
    const bool cancel = (PressedButtons() & (IB_CANCEL));
    // Cancel from a list: back to the main menu, or out when the shop has
    // only that list.
    auto leaveList = [&] {
        PlaySystemSound(&TQelgSystem::GetCancelSound);
        if (ShopKind != 0) Close();
        else EnterMainMenu(false);
    };
    switch (State) {
    case ssMainMenu:
        MessageWindow.Update();
        if (decision) {
            PlaySystemSound(&TQelgSystem::GetDecisionSound);
            switch (MessageWindow.Cursor) {
            case 0: EnterBuyList(); break;
            case 1: EnterSellList(); break;
            default: Close(); break;
            }
        } else if (cancel) {
            PlaySystemSound(&TQelgSystem::GetCancelSound);
            Close();
        }
        break;
    case ssBuyList: {
        const int before = BuyWindow.SelectedItem();
        BuyWindow.Update();
        const int itemId = BuyWindow.SelectedItem();
        if (itemId != before) ShowItemInfo(itemId);
        if (decision) {
            if (itemId > 0 && Item(itemId).Price <= Gold() && Held(itemId) != kMaxHeld) {
                PlaySystemSound(&TQelgSystem::GetDecisionSound);
                EnterBuyCount();
            } else {
                PlaySystemSound(&TQelgSystem::GetBuzzerSound);
            }
        } else if (cancel) {
            leaveList();
        }
        break;
    }
    case ssBuyCount:
        NumberWindow.Update();
        if (decision) {
            PlaySystemSound(&TQelgSystem::GetDecisionSound);
            Buy();
        } else if (cancel) {
            PlaySystemSound(&TQelgSystem::GetCancelSound);
            EnterBuyList();
        }
        break;
    case ssBought:
        if (Countdown > 0) --Countdown;
        if (Countdown == 0) EnterBuyList();
        break;
    case ssSellList: {
        const int before = SellWindow.SelectedItem();
        SellWindow.Update();
        const int itemId = SellWindow.SelectedItem();
        if (itemId != before) ShowItemInfo(itemId);
        if (decision) {
            // An item without a (positive) price cannot be sold; the list
            // greys it.
            if (itemId > 0 && Item(itemId).Price > 0) {
                PlaySystemSound(&TQelgSystem::GetDecisionSound);
                EnterSellCount();
            } else {
                PlaySystemSound(&TQelgSystem::GetBuzzerSound);
            }
        } else if (cancel) {
            leaveList();
        }
        break;
    }
    case ssSellCount:
        NumberWindow.Update();
        if (decision) {
            PlaySystemSound(&TQelgSystem::GetDecisionSound);
            Sell();
        } else if (cancel) {
            PlaySystemSound(&TQelgSystem::GetCancelSound);
            EnterSellList();
        }
        break;
    case ssSold:
        if (Countdown > 0) --Countdown;
        if (Countdown == 0) EnterSellList();
        break;
    default:
        break;
    }
}

// --------------------------------------------------------------- drawing

void TQelShopScene::Draw()
{
    if (!Opened) return;
    HelpWindow.Draw();
    if (State == ssMainMenu) {
        MainWindow.Draw();
        MessageWindow.Draw();
    } else {
        MessageWindow.Draw();
        if (State == ssBuyList) BuyWindow.Draw();
        else if (State == ssSellList) SellWindow.Draw();
        else NumberWindow.Draw();
        if (State != ssSellList) {
            PartyWindow.Draw();
            HeldWindow.Draw();
            GoldWindow.Draw();
            DrawPartyPreview(State == ssSellCount || State == ssSold ? SellItemId : BuyWindow.SelectedItem());
        }
    }
    if (FaceShown()) Screen().DrawSheet(QelgSystem->FaceOnRight != 0 ? 256 : 16, 176, QelgSystem->FaceSheet,
                                        QelgSystem->FaceSheet.GetBoundsRect());
}

int TQelShopScene::ComparisonMark(TQelgPlayerItem& hero, int itemId)
{
    if (hero.IsEquipped(itemId)) return 3;
    const TQelItemItem& item = Item(itemId);
    const std::array<int32_t, TQelgPlayerItem::SlotCount> worn = hero.Equipment;
    const int now = hero.StatTotal();
    int mark = 1;
    hero.SetEquipmentRaw(item.EquipSlot(), itemId);
    const int tried = hero.StatTotal();
    hero.Equipment = worn;
    if (tried > now) mark = 0;
    else if (tried < now) mark = 2;
    if (item.IsWeapon() && hero.TwoWeapons) {
        hero.SetEquipmentRaw(1, itemId);
        if (hero.StatTotal() > now) mark = 0;
        hero.Equipment = worn;
    }
    return mark;
}

void TQelShopScene::DrawPartyPreview(int itemId)
{
    if (!QelMap || !QelgPartyInfo || !QelgSystem) return;
    TQelCharSetGraphic* cache = CharSetGraphicOf(*QelMap);
    if (!cache) return;
    TNimbraBoard& board = Screen();
    // The counter wraps as a 32-bit count; the animation steps follow it.
    const uint32_t frame = static_cast<uint32_t>(QelgSystem->FrameCount);
    const TQelItemItem* item = itemId > 0 ? &Item(itemId) : nullptr;
    const bool byJob = QelSystem && QelSystem->EquipByJob != 0;
    for (int i = 0; i < QelgPartyInfo->MemberCount(); ++i) {
        TQelgPlayerItem* hero = QelgPartyInfo->MemberAt(i);
        if (!hero) continue;
        bool canUse = true;
        if (item) {
            canUse = item->UsableBy(byJob, hero->Id, hero->GetClassId() + 1) &&
                     !(item->ItemType == TQelItemItem::itShield && hero->TwoWeapons);
        }
        const int sheet = cache->IndexOfSheet(hero->GetCharSetName());
        if (sheet >= 0) {
            cache->Grey = !canUse;
            cache->Level = hero->GetCharSetTransparency();
            const int pattern = canUse ? int((frame / 12) % 4) : 1;
            cache->DrawCharacter(board, 200 + 32 * i, 68, sheet, hero->GetCharSetIndex(), 2, pattern, 0);
            cache->Grey = false;
            cache->Level = 0;
        }
        if (item && canUse && item->ItemType >= TQelItemItem::itWeapon && item->ItemType <= TQelItemItem::itAccessory)
            QelgSystem->SystemGraphic.DrawSmallCell(board, 208 + 32 * i, 60, int((frame / 8) % 4),
                                                    ComparisonMark(*hero, itemId));
    }
}
