/*
 * Builds and runs the windows of the menu's screens. Text is written into a window's picture when
 * it opens or refreshes, while the faces are painted again in each Draw. The windows keep hero ids
 * and look the hero up when needed; sub-windows reach it through their owner, whose Hero must be
 * set before they open. The equipment screen previews a candidate by writing it into the hero's
 * own slots, so the saved set has to go back before a real equip or a cancel. The order screen
 * works on copied ids and changes the party only once the new order is confirmed.
 */
#include "scenes/QS_MenuWindows.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "database/QD_BattleSet.h"
#include "database/QD_Database.h"
#include "database/QD_Item.h"
#include "database/QD_MapTree.h"
#include "database/QD_System.h"
#include "media/MultiInput.h"
#include "scenes/QS_Menu.h"
#include "state/QGD_Party.h"
#include "state/QGD_PartyInfo.h"
#include "state/QGD_Player.h"
#include "state/QGD_System.h"
#include "state/QGD_Teleport.h"

namespace menuwindows {

std::string Format(const char* format, int value)
{
    // The format must take exactly one int. Text beyond 31 characters is cut by snprintf; "/%4d"
    // with 85 gives "/  85".
    char text[32];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

// Gives 0 without a party object, so loops bounded by it never touch a null QelgPartyInfo.
int PartySize() { return QelgPartyInfo ? QelgPartyInfo->MemberCount() : 0; }

}  // namespace menuwindows

namespace {

using menuwindows::Format;
using menuwindows::PartySize;

std::string FormatPair(const char* format, int a, int b)
{
    // Two ints of at most 11 characters each and the slash make 23, well inside the buffer even
    // when a value outgrows its "%7d" field.
    char text[48];
    std::snprintf(text, sizeof text, format, a, b);
    return text;
}

const TQelVocabulary& Words()
{
    // Static, because a reference to it is returned; callers can use the words without checking
    // whether a vocabulary is loaded.
    static const TQelVocabulary empty;
    return QelVocabulary ? *QelVocabulary : empty;
}

// The experience column: "%7d/%7d" of the experience and the experience
// of the next level, or dashes at the highest level the hero can reach.
std::string ExpText(TQelgPlayerItem& hero)
{
    // Both results are 15 characters wide (7 + 1 + 7) for experience below eight digits, so the
    // column keeps its place at the highest level.
    if (hero.GetLevel() < hero.MaxReachableLevel()) return FormatPair("%7d/%7d", hero.GetExp(), hero.ExpForNextLevel());
    return "-------/-------";
}

// Panels of the party: one member per 58-pixel band, the cursor over it.
void SetBandGeometry(TQelWindow& w, int itemWidth)
{
    // The 64 pixels on the left are kept for the face, and a 48-pixel cursor cell in a 58-pixel
    // band leaves a gap of 10 between members. Visible rows equal the item count, so the whole
    // party shows at once; four bands take 232 of the 240 pixels.
    w.OriginX = 64;
    w.RowHeight = TQelMenuStatusWindow1::BandHeight;
    w.ItemHeight = 48;
    w.VisibleRows = PartySize();
    w.ItemCount = PartySize();
    w.ItemWidth = itemWidth;
}

// The index of a hero in the party, -1 when not a member.
int MemberIndexOf(int heroId)
{
    for (int i = 0; i < PartySize(); ++i)
        if (TQelgPlayerItem* m = QelgPartyInfo->MemberAt(i); m && m->Id == heroId) return i;
    return -1;
}

// The member after (step 1) or before (step -1) a hero, wrapping.
int NeighbourHero(int heroId, int step)
{
    const int n = PartySize();
    const int i = MemberIndexOf(heroId);
    if (n == 0 || i < 0) return heroId;
    // C++ keeps the sign in %, hence the second + n: from index 0 with step -1 and four members,
    // (-1 % 4 + 4) % 4 = 3, the last one. An empty party or a hero outside it has already returned
    // the same id.
    return QelgPartyInfo->MemberAt(((i + step) % n + n) % n)->Id;
}

// Right or left newly pressed: +1 or -1; else 0.
int SidewaysStep()
{
    // Right wins when both are pressed in the same frame.
    const uint32_t keys = PressedButtons();
    if (keys & IB_RIGHT) return 1;
    if (keys & IB_LEFT) return -1;
    return 0;
}

void FadeMenu(bool in)
{
    // Changing heroes inside a screen fades like a change of screen. Callers fade out, rebuild the
    // windows and fade in, so the rebuilding is not seen; without a menu scene the change is
    // immediate.
    if (!MenuScene) return;
    if (in) MenuScene->FadeIn(20);
    else MenuScene->FadeOut(20);
}

}  // namespace

// ------------------------------------------------------------ party panel

void TQelMenuStatusWindow1::Open()
{
    // This class writes its texts only here, so changed HP, levels or conditions show up after the
    // next Open; closing first starts the panel afresh.
    Close();
    Setup(88, 0, 232, 240, false);
    const TQelVocabulary& words = Words();
    for (int i = 0; i < PartySize(); ++i) {
        TQelgPlayerItem* hero = QelgPartyInfo->MemberAt(i);
        if (!hero) continue;
        const int y0 = BandHeight * i;
        DrawText(64, y0 + 8, hero->GetName(), 0, true);
        DrawText(152, y0 + 8, hero->GetTitle(), 0, true);
        DrawText(64, y0 + 24, words.LevelShort, 1, true);
        DrawText(158, y0 + 24, words.HpShort, 1, true);
        DrawText(158, y0 + 40, words.SpShort, 1, true);
        DrawText(76, y0 + 24, Format("%2d", hero->GetLevel()), 0, true);
        DrawText(106, y0 + 24, hero->GetConditionName(), hero->GetConditionColor(), true);
        DrawText(64, y0 + 40, ExpText(*hero), 0, true);
        DrawText(170, y0 + 24, Format("%4d", hero->Hp), hero->HpTextColor(), true);
        DrawText(170, y0 + 40, Format("%4d", hero->Sp), hero->SpTextColor(), true);
        DrawText(194, y0 + 24, Format("/%4d", hero->GetMaxHp()), 0, true);
        DrawText(194, y0 + 40, Format("/%4d", hero->GetMaxSp()), 0, true);
    }
    SetBandGeometry(*this, 160);
}

void TQelMenuStatusWindow1::Draw()
{
    TQelWindow::Draw();
    if (!IsVisible() || !QelgPartyInfo) return;
    for (int i = 0; i < PartySize(); ++i) {
        TQelgPlayerItem* hero = QelgPartyInfo->MemberAt(i);
        // A hero in the back row (Row not 0) has the face 8 pixels further right. As this is read
        // on each Draw, a changed row shows without reopening the panel.
        const int shift = hero && hero->Row != 0 ? 12 : 4;
        QelgPartyInfo->DrawFace(i, X + shift, Y + BandHeight * i + 8);
    }
}

// ----------------------------------------------------------- target panel

void TQelMenuStatusWindow2::Open()
{
    // The two headers stack in the 136 pixels left of the panel and are left without text here.
    // The members' texts come from Refresh, not from Open.
    NameHeader.Setup(0, 0, 136, 32, false);
    CountHeader.Setup(0, 32, 136, 32, false);
    Setup(136, 0, 184, 240, false);
    SetBandGeometry(*this, 112);
}

void TQelMenuStatusWindow2::Refresh()
{
    TQelWindow::Refresh();
    if (!IsVisible()) return;
    const TQelVocabulary& words = Words();
    for (int i = 0; i < PartySize(); ++i) {
        TQelgPlayerItem* hero = QelgPartyInfo->MemberAt(i);
        if (!hero) continue;
        const int y0 = TQelMenuStatusWindow1::BandHeight * i;
        DrawText(64, y0 + 8, hero->GetName(), 0, true);
        DrawText(64, y0 + 24, words.LevelShort, 1, true);
        DrawText(110, y0 + 24, words.HpShort, 1, true);
        DrawText(110, y0 + 40, words.SpShort, 1, true);
        DrawText(76, y0 + 24, Format("%2d", hero->GetLevel()), 0, true);
        DrawText(64, y0 + 40, hero->GetConditionName(), hero->GetConditionColor(), true);
        DrawText(122, y0 + 24, Format("%4d", hero->Hp), hero->HpTextColor(), true);
        // At 6 pixels a character, three digits from 128 end at 146 just as the four HP digits
        // from 122 do, which is where both "/%4d" texts start.
        DrawText(128, y0 + 40, Format("%3d", hero->Sp), hero->SpTextColor(), true);
        DrawText(146, y0 + 24, Format("/%4d", hero->GetMaxHp()), 0, true);
        DrawText(146, y0 + 40, Format("/%4d", hero->GetMaxSp()), 0, true);
    }
}

void TQelMenuStatusWindow2::Close()
{
    NameHeader.Close();
    CountHeader.Close();
    TQelWindow::Close();
}

void TQelMenuStatusWindow2::Draw()
{
    NameHeader.Draw();
    CountHeader.Draw();
    TQelWindow::Draw();
    if (!IsVisible() || !QelgPartyInfo) return;
    for (int i = 0; i < PartySize(); ++i)
        QelgPartyInfo->DrawFace(i, X + 8, Y + TQelMenuStatusWindow1::BandHeight * i + 8);
}

// --------------------------------------------------------- teleport list

void TQelTeleportWindow::Open()
{
    Columns = 2;
    Setup(0, 160, 320, 80, false);
    // Entry 0 of the teleport list is left out: five entries give four items. The max keeps an
    // empty list at 0 instead of -1. The count has to be set before Refresh draws the items.
    ItemCount = QelgTeleport ? std::max(QelgTeleport->Count() - 1, 0) : 0;
    SetActive(true);
    Refresh();
}

void TQelTeleportWindow::DrawItem(int x, int y, int index)
{
    if (!QelgTeleport || !QelMapTree) return;
    // The + 1 skips the unlisted entry 0, so cell 0 shows destination 1; code that turns the
    // cursor into a destination must add the same 1. A map without a tree entry leaves its cell
    // blank.
    const TQelMapTreeEntry* entry = QelMapTree->EntryById(QelgTeleport->DestinationAt(index + 1).MapId);
    if (entry) DrawText(x, y, entry->Name, 0, false);
}

// ------------------------------------------------------- equipment screen

void DrawEquipmentSlots(TQelWindow& window, TQelgPlayerItem& hero)
{
    const TQelVocabulary& words = Words();
    window.DrawText(8, 8, words.WeaponWord, 1, true);
    // Slot 1 holds a second weapon for a hero with TwoWeapons, otherwise a shield, so its label
    // follows the hero.
    window.DrawText(8, 24, hero.TwoWeapons ? words.WeaponWord : words.ShieldWord, 1, true);
    window.DrawText(8, 40, words.ArmorWord, 1, true);
    window.DrawText(8, 56, words.HelmetWord, 1, true);
    window.DrawText(8, 72, words.AccessoryWord, 1, true);
    // Item i lies on the line of label i, so the labels above must stay in slot order. An id of 0
    // or less is an empty slot and leaves the space blank.
    for (int i = 0; i < TQelgPlayerItem::SlotCount; ++i) {
        const int item = hero.EquipmentAt(i);
        if (item > 0 && QelItem) window.DrawText(68, 16 * i + 8, QelItem->ItemById(item)->Name, 0, true);
    }
}

void TQelEquipSubWindow1::Open(TQelEquipWindow* owner)
{
    // The owner is stored before Refresh, which draws nothing without one.
    Owner = owner;
    Setup(0, 32, 124, 96, false);
    Refresh();
}

void TQelEquipSubWindow1::Refresh()
{
    TQelWindow::Refresh();
    if (!IsVisible() || !Owner) return;
    TQelgPlayerItem& hero = Owner->HeroItem();
    // The base values are read from the hero as equipped at this moment. Refresh must therefore
    // not run while a candidate is written into the slots, or the preview would become its own
    // base and show no difference.
    BaseAttack = hero.GetAttack();
    BaseDefense = hero.GetDefense();
    BaseSpirit = hero.GetSpirit();
    BaseAgility = hero.GetAgility();
    const TQelVocabulary& words = Words();
    DrawText(8, 8, hero.GetName(), 0, true);
    const std::string* labels[4] = {&words.AttackWord, &words.DefenseWord, &words.SpiritWord, &words.AgilityWord};
    const int bases[4] = {BaseAttack, BaseDefense, BaseSpirit, BaseAgility};
    for (int k = 0; k < 4; ++k) {
        const int y = 24 + 16 * k;
        DrawText(8, y, *labels[k], 1, true);
        DrawText(56, y, Format("%4d", bases[k]), 0, true);
        DrawText(80, y, "->", 1, true);
    }
    ShowNewValues();
}

void TQelEquipSubWindow1::ShowNewValues()
{
    if (!IsVisible() || !Owner) return;
    // Back to the skin: the composed picture and the text under it.
    const TRect strip = Bounds(98, 24, 18, 64);
    // Both layers are reset over the same strip, the skin in the composed picture and the text in
    // the contents; otherwise old digits would remain under the new ones.
    ComposedSheet.Draw(strip.Left, strip.Top, SkinSheet, strip);
    ContentsSheet.FillRect(strip, 0);
    // With the candidate list inactive there is nothing to compare, so the column stays blank
    // after the arrows.
    if (!Owner->Active) return;
    TQelgPlayerItem& hero = Owner->HeroItem();
    const int now[4] = {hero.GetAttack(), hero.GetDefense(), hero.GetSpirit(), hero.GetAgility()};
    const int bases[4] = {BaseAttack, BaseDefense, BaseSpirit, BaseAgility};
    for (int k = 0; k < 4; ++k) {
        // Color 2 marks a gain, 3 a loss and 0 no change: with a base of 40, a preview of 52 is
        // drawn in 2 and one of 35 in 3.
        const int color = now[k] > bases[k] ? 2 : now[k] < bases[k] ? 3 : 0;
        DrawText(92, 24 + 16 * k, Format("%4d", now[k]), color, true);
    }
}

void TQelEquipSubWindow2::Open(TQelEquipWindow* owner)
{
    Owner = owner;
    Setup(124, 32, 196, 96, false);
    Refresh();
}

void TQelEquipSubWindow2::Refresh()
{
    TQelWindow::Refresh();
    // A preview does not refresh this window, so it goes on showing the worn items while the
    // hero's slots hold a candidate.
    if (IsVisible() && Owner) DrawEquipmentSlots(*this, Owner->HeroItem());
}

TQelgPlayerItem& TQelEquipWindow::HeroItem() const { return *QelgPlayer->HeroById(Hero); }

void TQelEquipWindow::Open(int hero)
{
    // Hero and Slot come first, since the sub-windows and the list read the hero through them as
    // soon as they open.
    Hero = hero;
    Columns = 2;
    Slot = 0;
    PreviewIndex = -1;
    // The set that previews are measured from and returned to.
    SavedEquipment = HeroItem().Equipment;
    HelpWindow.Setup(0, 0, 320, 32, false);
    // The list is shown first so the sub-windows see it inactive.
    Setup(0, 128, 320, 112, false);
    ParamWindow.Open(this);
    SlotWindow.Open(this);
    // Input starts in the slot window; the list takes over once a slot has been confirmed.
    SlotWindow.SetActive(true);
    ParamWindow.Refresh();
    SlotWindow.Refresh();
    Refresh();
}

void TQelEquipWindow::Refresh()
{
    // Another slot, hero or inventory means another candidate list, so an old scroll position or
    // cursor could point past its end.
    TopRow = 0;
    Cursor = 0;
    TQelgPlayerItem& hero = HeroItem();
    // A hero with LockEquipment gets an empty list, so no candidates are offered for any slot.
    ItemCount = hero.LockEquipment ? 0 : hero.EquipCandidateCount(Slot);
    TQelWindow::Refresh();
    UpdateHelp();
}

void TQelEquipWindow::DrawItem(int x, int y, int index)
{
    const int c = HeroItem().EquipCandidateAt(Slot, index);
    // The empty choice has no item id and stays a blank cell.
    if (c <= 0 || !QelItem) return;
    DrawText(x, y, QelItem->ItemById(c)->Name, 0, false);
    DrawText(x + 120, y, Format(": %2d", QelgPartyInfo ? QelgPartyInfo->ItemCount(c) : 0), 0, false);
}

void TQelEquipWindow::UpdateHelp()
{
    if (!HelpWindow.IsVisible()) return;
    int id = 0;
    // While a slot is being chosen the help describes the worn item, afterwards the candidate
    // under the cursor. An id of 0 clears the line, so no earlier description is left standing.
    if (SlotWindow.Active) id = HeroItem().EquipmentAt(Slot);
    else if (Cursor < ItemCount) id = HeroItem().EquipCandidateAt(Slot, Cursor);
    HelpWindow.SetText(id > 0 && QelItem ? QelItem->ItemById(id)->Description : std::string());
}

void TQelEquipWindow::RestoreSavedEquipment()
{
    TQelgPlayerItem& hero = HeroItem();
    // Writes the slots directly, the same way the preview does, instead of through Equip.
    // SlotCount must match the five saved entries.
    for (int s = 0; s < TQelgPlayerItem::SlotCount; ++s) hero.SetEquipmentRaw(s, SavedEquipment[size_t(s)]);
}

void TQelEquipWindow::SwitchHero(int step)
{
    PlaySystemSound(&TQelgSystem::GetCursorSound);
    FadeMenu(false);
    Hero = NeighbourHero(Hero, step);
    // Taken after Hero has changed; with the old set, the next restore would put the previous
    // hero's items on this one. Slot is kept, so the same slot is shown for the new hero.
    SavedEquipment = HeroItem().Equipment;
    ParamWindow.Refresh();
    SlotWindow.Refresh();
    Refresh();
    FadeMenu(true);
}

void TQelEquipWindow::Update()
{
    if (!IsVisible()) return;
    TQelWindow::Update();
    UpdateHelp();
    SlotWindow.Update();
    TQelgPlayerItem& hero = HeroItem();

    if (Active && Cursor != PreviewIndex) {
        PreviewIndex = Cursor;
        // Going back to the saved set first makes each preview differ from it by one slot only.
        // PreviewIndex limits this work to frames in which the cursor has moved.
        RestoreSavedEquipment();
        hero.SetEquipmentRaw(Slot, hero.EquipCandidateAt(Slot, Cursor));
        ParamWindow.ShowNewValues();
    }

    const uint32_t keys = PressedButtons();
    if (SlotWindow.Active) {
        if (SlotWindow.Cursor != Slot) {
            Slot = SlotWindow.Cursor;
            Refresh();
        }
        if (keys & IB_DECISION) {
            const int item = hero.EquipmentAt(Slot);
            const bool cursed = item > 0 && QelItem && QelItem->ItemById(item)->Cursed;
            // Any one of these keeps the slot closed: the hero's LockEquipment, a cursed item in
            // this slot, or IsEquipmentLocked. An empty slot cannot be cursed.
            if (hero.LockEquipment || cursed || hero.IsEquipmentLocked()) {
                PlaySystemSound(&TQelgSystem::GetBuzzerSound);
            } else {
                PlaySystemSound(&TQelgSystem::GetDecisionSound);
                SavedEquipment = hero.Equipment;
                SlotWindow.SetActive(false);
                SetActive(true);
                // No cursor position equals -1, so the first candidate is previewed on the next
                // Update without a key press.
                PreviewIndex = -1;
            }
        } else if (keys & IB_CANCEL) {
            PlaySystemSound(&TQelgSystem::GetCancelSound);
            Close();
        } else if (const int step = SidewaysStep(); step != 0 && PartySize() >= 2) {
            // Offered only while choosing a slot, when no preview is written into the hero being
            // left.
            SwitchHero(step);
        }
        // Without this return, the press that has just activated the list would also be taken
        // below as the choice of its first candidate.
        return;
    }
    if (Active) {
        if (keys & IB_DECISION) {
            PlaySystemSound(&TQelgSystem::GetDecisionSound);
            // Read before the slots change, while the cursor still refers to the list on screen.
            const int candidate = hero.EquipCandidateAt(Slot, Cursor);
            SetCursorVisible(false);
            SlotWindow.SetActive(true);
            // Equip must find the worn item in the slot, not the previewed one, as the item it
            // replaces. The empty choice is then passed as 0.
            RestoreSavedEquipment();
            hero.Equip(Slot, std::max(candidate, 0));
            // The new set becomes the one to return to; with the old one, the next restore would
            // undo this change.
            SavedEquipment = hero.Equipment;
            Refresh();
            ParamWindow.Refresh();
            SlotWindow.Refresh();
        } else if (keys & IB_CANCEL) {
            PlaySystemSound(&TQelgSystem::GetCancelSound);
            SetCursorVisible(false);
            SlotWindow.SetActive(true);
            RestoreSavedEquipment();
            Refresh();
            // The base values are unchanged after a cancel, so only the column of new values needs
            // redrawing.
            ParamWindow.ShowNewValues();
        }
    }
}

void TQelEquipWindow::Close()
{
    // Closing does not restore the slots. Update closes only from the slot choice, after a preview
    // has been equipped or taken back.
    HelpWindow.Close();
    ParamWindow.Close();
    SlotWindow.Close();
    TQelWindow::Close();
}

void TQelEquipWindow::Draw()
{
    TQelWindow::Draw();
    HelpWindow.Draw();
    ParamWindow.Draw();
    SlotWindow.Draw();
}

// ---------------------------------------------------------- status screen

void TQelStatusViewHpWindow::Open(TQelStatusViewWindow* owner)
{
    Owner = owner;
    Setup(124, 0, 196, 64, false);
    TQelgPlayerItem& hero = Owner->HeroItem();
    const TQelVocabulary& words = Words();
    DrawText(8, 8, words.HpWord, 1, true);
    DrawText(8, 24, words.SpWord, 1, true);
    DrawText(8, 40, words.ExpWord, 1, true);
    DrawText(74, 8, Format("%4d", hero.Hp), hero.HpTextColor(), true);
    DrawText(74, 24, Format("%4d", hero.Sp), hero.SpTextColor(), true);
    DrawText(98, 8, Format("/%7d", hero.GetMaxHp()), 0, true);
    DrawText(98, 24, Format("/%7d", hero.GetMaxSp()), 0, true);
    // All three lines end at x 146: 15 characters of 6 pixels from 56, and "/%7d" with its 8
    // characters from 98.
    DrawText(56, 40, ExpText(hero), 0, true);
}

void TQelStatusViewAbilityWindow::Open(TQelStatusViewWindow* owner)
{
    Owner = owner;
    Setup(124, 64, 196, 80, false);
    TQelgPlayerItem& hero = Owner->HeroItem();
    const TQelVocabulary& words = Words();
    const std::string* labels[4] = {&words.AttackWord, &words.DefenseWord, &words.SpiritWord, &words.AgilityWord};
    const int values[4] = {hero.GetAttack(), hero.GetDefense(), hero.GetSpirit(), hero.GetAgility()};
    for (int k = 0; k < 4; ++k) {
        DrawText(8, 8 + 16 * k, *labels[k], 1, true);
        DrawText(74, 8 + 16 * k, Format("%4d", values[k]), 0, true);
    }
}

void TQelStatusViewEquipWindow::Open(TQelStatusViewWindow* owner)
{
    Owner = owner;
    Setup(124, 144, 196, 96, false);
    DrawEquipmentSlots(*this, Owner->HeroItem());
}

TQelgPlayerItem& TQelStatusViewWindow::HeroItem() const { return *QelgPlayer->HeroById(Hero); }

void TQelStatusViewWindow::Open(int hero)
{
    // Set before the sub-windows open, as each reads its hero through this window at once. Their
    // heights of 64, 80 and 96 fill the 240 pixels of the right side.
    Hero = hero;
    HpWindow.Open(this);
    AbilityWindow.Open(this);
    EquipmentWindow.Open(this);
    Setup(0, 0, 124, 208, false);
    Refresh();
    // The texts are written once into the window's picture: they do not
    // change while it is shown.
    TQelgPlayerItem& h = HeroItem();
    DrawText(92, 8, h.Row != 0 ? "Back" : "Frnt", 0, true);
    DrawText(8, 56, "Name", 1, true);
    DrawText(44, 72, h.GetName(), 0, true);
    DrawText(8, 88, "Class", 1, true);
    // A hero without a class (id 0) keeps the label with an empty line below it.
    if (const int classId = h.GetClassId(); classId > 0 && QelJob) DrawText(44, 104, QelJob->JobById(classId)->Name, 0, true);
    DrawText(8, 120, "Title", 1, true);
    DrawText(44, 136, h.GetTitle(), 0, true);
    DrawText(8, 152, "Condition", 1, true);
    DrawText(44, 168, h.GetConditionName(), h.GetConditionColor(), true);
    DrawText(8, 184, Words().LevelWord, 1, true);
    DrawText(74, 184, Format("%2d", h.GetLevel()), 0, true);
}

void TQelStatusViewWindow::Update()
{
    TQelWindow::Update();
    if (const int step = SidewaysStep(); step != 0 && PartySize() >= 2) {
        PlaySystemSound(&TQelgSystem::GetCursorSound);
        FadeMenu(false);
        // The texts are written only while opening, so another hero means opening the whole screen
        // again; the step wraps around the party.
        Open(NeighbourHero(Hero, step));
        FadeMenu(true);
    }
}

void TQelStatusViewWindow::Close()
{
    HpWindow.Close();
    AbilityWindow.Close();
    EquipmentWindow.Close();
    TQelWindow::Close();
}

void TQelStatusViewWindow::Draw()
{
    TQelWindow::Draw();
    HpWindow.Draw();
    AbilityWindow.Draw();
    EquipmentWindow.Draw();
    if (!IsVisible()) return;
    // DrawFace takes a party index, not a hero id. A hero who is not a member gives -1 and gets no
    // face.
    if (const int i = MemberIndexOf(Hero); i >= 0) QelgPartyInfo->DrawFace(i, X + 8, Y + 8);
}

// ------------------------------------------------------------ party order

void TQelSortWindow::Open()
{
    // Becomes true when the new order is confirmed or when the player cancels with nothing picked.
    Done = false;
    NewOrderWindow.Setup(164, 48, 88, 80, false);
    Setup(68, 48, 88, 80, false);
    Restart();
}

void TQelSortWindow::Restart()
{
    PickedCount = 0;
    Candidates = {};
    Picked = {};
    PickedFrom = {};
    // The arrays hold four ids. The same number becomes ItemCount, which also tells Update when
    // the last pick has been made.
    const int n = std::min(PartySize(), 4);
    for (int i = 0; i < n; ++i)
        if (TQelgPlayerItem* m = QelgPartyInfo->MemberAt(i)) Candidates[size_t(i)] = m->Id;
    ItemCount = n;
    Cursor = 0;
    SetActive(true);
}

void TQelSortWindow::RefreshBoth()
{
    Refresh();
    NewOrderWindow.Refresh();
}

void TQelSortWindow::Update()
{
    TQelWindow::Update();
    const uint32_t keys = PressedButtons();
    if (ConfirmWindow.Active) {
        ConfirmWindow.Update();
        if ((keys & IB_DECISION) && ConfirmWindow.Cursor == 0) {
            PlaySystemSound(&TQelgSystem::GetDecisionSound);
            // Removing from the end keeps the lower indices valid while the party shrinks. The
            // members are then added back in the order of the picks.
            for (int i = PartySize() - 1; i >= 0; --i) QelgPartyInfo->RemoveMember(QelgPartyInfo->MemberAt(i)->Id);
            for (int k = 0; k < PickedCount; ++k) QelgPartyInfo->AddMember(Picked[size_t(k)]);
            // Another hero may now be first in the party, so its map graphic is refreshed.
            if (QelgParty) QelgParty->RefreshGraphic();
            Done = true;
        } else if (keys & (IB_DECISION | IB_CANCEL)) {
            PlaySystemSound(&TQelgSystem::GetCancelSound);
            RefreshBoth();
            ConfirmWindow.Close();
            // The second answer and the cancel key both start over with the party untouched. The
            // names return on the next Update, as this branch returns before they are drawn.
            Restart();
        }
        return;
    }
    if (!Active) return;
    if (keys & IB_DECISION) {
        const size_t c = size_t(Cursor);
        // A taken place holds 0 and cannot be picked twice.
        if (c >= Candidates.size() || Candidates[c] == 0) {
            PlaySystemSound(&TQelgSystem::GetBuzzerSound);
        } else {
            PlaySystemSound(&TQelgSystem::GetDecisionSound);
            RefreshBoth();
            Picked[size_t(PickedCount)] = Candidates[c];
            // The source index lets a cancel put the hero back in the same row. With ids 3, 7, 5
            // and the cursor on 1, Picked[0] is 7, PickedFrom[0] is 1 and the candidates become 3,
            // 0, 5.
            PickedFrom[size_t(PickedCount)] = Cursor;
            Candidates[c] = 0;
            PickedCount += 1;
            // The last pick hands input to the confirm window, which the branch at the top of
            // Update serves from the next frame on.
            if (PickedCount >= ItemCount) {
                SetCursorVisible(false);
                ConfirmWindow.Setup(120, 144, 80, 48, false);
                ConfirmWindow.DrawText(8, 8, "Confirm", 0, true);
                ConfirmWindow.DrawText(8, 24, "Redo", 0, true);
                ConfirmWindow.SetActive(true);
            }
        }
    } else if (keys & IB_CANCEL) {
        // With nothing left to take back, cancel leaves the screen and the party keeps its order.
        if (PickedCount == 0) {
            Done = true;
            return;
        }
        PlaySystemSound(&TQelgSystem::GetCancelSound);
        RefreshBoth();
        // Lowered first, so that it indexes the latest pick; picks are undone in reverse order.
        PickedCount -= 1;
        const size_t k = size_t(PickedCount);
        Candidates[size_t(PickedFrom[k])] = Picked[k];
        Picked[k] = 0;
        NewOrderWindow.Refresh();
    }
    // The names of the candidates left and of the picks so far.
    if (!QelgPlayer) return;
    // A taken candidate leaves a blank row instead of moving the others up, so the cursor row is
    // still the index into Candidates.
    for (int i = 0; i < 4; ++i) {
        if (Candidates[size_t(i)] > 0) DrawText(8, 16 * i + 8, QelgPlayer->HeroById(Candidates[size_t(i)])->GetName(), 0, true);
        if (Picked[size_t(i)] > 0)
            NewOrderWindow.DrawText(8, 16 * i + 8, QelgPlayer->HeroById(Picked[size_t(i)])->GetName(), 0, true);
    }
}

void TQelSortWindow::Close()
{
    NewOrderWindow.Close();
    ConfirmWindow.Close();
    TQelWindow::Close();
}

void TQelSortWindow::Draw()
{
    TQelWindow::Draw();
    NewOrderWindow.Draw();
    ConfirmWindow.Draw();
}

// ------------------------------------------------------ end-game question

void TQelEndWindow::Open()
{
    const TQelVocabulary& words = Words();
    // Each byte is 6 pixels wide, with a margin of 8 on both sides, centered on x 160: a question
    // of 20 bytes gives a width of 136 and a left edge of 92.
    const int q = static_cast<int>(words.EndQuestion.size());
    QuestionWindow.Setup(160 - (6 * q + 16) / 2, 72, 6 * q + 16, 32, false);
    QuestionWindow.DrawText(8, 8, words.EndQuestion, 0, true);
    // The longer answer sets the width, so both fit: 3 bytes give 34 pixels from x 143.
    const int a = static_cast<int>(std::max(words.EndYes.size(), words.EndNo.size()));
    Setup(160 - (6 * a + 16) / 2, 120, 6 * a + 16, 48, false);
    // Row 0 is yes and row 1 is no; code that reads Cursor depends on this order.
    DrawText(8, 8, words.EndYes, 0, true);
    DrawText(8, 24, words.EndNo, 0, true);
    SetActive(true);
}

void TQelEndWindow::Update()
{
    QuestionWindow.Update();
    TQelWindow::Update();
}

void TQelEndWindow::Close()
{
    QuestionWindow.Close();
    TQelWindow::Close();
}

void TQelEndWindow::Draw()
{
    QuestionWindow.Draw();
    TQelWindow::Draw();
}
