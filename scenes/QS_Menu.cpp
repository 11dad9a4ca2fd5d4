/*
 * Runs the main menu as a state machine: Update opens the menu if needed and passes the frame to
 * the handler for State, and Draw shows the windows of that state. Handlers switch screens behind
 * a fade and later lead back to the command list, or to the item or skill list they came from.
 * UsedItem and UsedSkill carry the pending choice across screens: UsedItem 0 means that the hero
 * picked in PartyWindow casts and pays SP, another value that the item is spent. Leaving goes
 * through Close or CloseFast, which reset the menu and select the field scene.
 */
#include "scenes/QS_Menu.h"

#include <algorithm>
#include <string>

#include "database/QD_Animation.h"
#include "database/QD_Database.h"
#include "database/QD_Item.h"
#include "database/QD_MonGroup.h"
#include "database/QD_System.h"
#include "media/MultiInput.h"
#include "media/NimbraDraw.h"
#include "media/Sonovar.h"
#include "scenes/QS_Field.h"
#include "scenes/QS_SaveFile.h"
#include "state/QGD_Map.h"
#include "state/QGD_PartyInfo.h"
#include "state/QGD_Player.h"
#include "state/QGD_System.h"
#include "state/QGD_Teleport.h"

TQelMenuScene* MenuScene = nullptr;

namespace {

// Values written to QelgSystem->SceneId when the menu hands over; they must match the ids the
// scenes are known by, such as 0 for the field.
constexpr uint8_t kSceneField = 0;
constexpr uint8_t kSceneSave = 5;
constexpr int kFadeStep = 20;

using menuwindows::Format;
using menuwindows::PartySize;

bool DecisionPressed() { return PressedButtons() & IB_DECISION; }
bool CancelPressed() { return PressedButtons() & IB_CANCEL; }

void PlaySound(const TQelSound& sound)
{
    if (QelgSystem) QelgSystem->PlaySound(sound);
}
void Decision() { PlaySystemSound(&TQelgSystem::GetDecisionSound); }
void Cancel() { PlaySystemSound(&TQelgSystem::GetCancelSound); }
void Buzzer() { PlaySystemSound(&TQelgSystem::GetBuzzerSound); }

// The id must name an existing record, since the pointer is dereferenced unchecked. Code that can
// run with UsedItem 0 tests for that before calling ItemOf.
TQelItemItem& ItemOf(int id) { return *QelItem->ItemById(id); }
TQelSkillItem& SkillOf(int id) { return *QelSkill->SkillById(id); }

// Items that act through a skill: the special type, or any item with the
// use-as-skill flag.
bool InvokesSkill(const TQelItemItem& item) { return item.UsableAsSkill || item.ItemType == TQelItemItem::itSkill; }

// Condition ids run from 1 up to and including this count. Without a status table it is 0, so the
// loops over conditions do not run.
int ConditionCount() { return QelStatus ? QelStatus->Count() : 0; }

// Callers have just turned a switch on; the events' pages must follow it before the field runs
// again.
void RefreshEventPages()
{
    if (QelgMap) QelgMap->Events.RefreshPages();
}

}  // namespace

TQelMenuScene::TQelMenuScene() { Reset(); }

TQelMenuScene::~TQelMenuScene() = default;

// Closes the windows whatever the state, so leaving works from any screen without its own cleanup.
// With Opened false, Draw shows nothing and the next Update runs Open again.
void TQelMenuScene::Reset()
{
    TQelScene::Reset();
    Opened = false;
    CommandWindow.Close();
    GoldWindow.Close();
    PartyWindow.Close();
    TargetWindow.Close();
    TeleportWindow.Close();
    EquipWindow.Close();
    EndWindow.Close();
    ItemWindow.Close();
    SkillWindow.Close();
    StatusWindow.Close();
    OrderWindow.Close();
}

// Presents at once instead of waiting for the next Draw, so the old windows are gone from the
// screen before the caller goes on. Without a board it does nothing.
void TQelMenuScene::ClearScreen()
{
    if (!NimbraDrawInstance || !NimbraDrawInstance->Board()) return;
    const uint32_t color = QelgSystem ? QelgSystem->SystemGraphic.BackgroundColor() : 0;
    Screen().FillRect(TRect{0, 0, 320, 240}, color);
    Present();
}

// The change runs between the two fades, so windows are closed, opened and filled while the screen
// is faded out. State is set inside the change, which keeps it in step with the windows it
// selects.
template <typename Change>
void TQelMenuScene::ChangeScreen(bool clear, Change change)
{
    FadeOut(kFadeStep);
    if (clear) ClearScreen();
    change();
    FadeIn(kFadeStep);
}

// ------------------------------------------------------------ life cycle

void TQelMenuScene::Open()
{
    Reset();
    if (NimbraDrawInstance && NimbraDrawInstance->Board()) {
        Screen().Clear();
        Present();
    }
    State = stCommands;
    Opened = true;
    const int count = QelSystem ? QelSystem->MenuCommandCount : 0;
    // One 16-pixel row for each configured command, one more for the end command, and 16 pixels
    // for the frame: 5 commands give 6 * 16 + 16 = 112.
    CommandWindow.Setup(0, 0, 88, (count + 1) * 16 + 16, false);
    GoldWindow.SetupAndRefresh(0, 208, 88, 32, false);
    PartyWindow.Open();
    DrawCommands();
    // Back from saving: the command cursor starts at the top again.
    if (SaveFileScene && SaveFileScene->FromMenu) {
        CommandWindow.SetCursor(0);
        // Cleared once used; left set, it would make every later opening count as a return from
        // saving.
        SaveFileScene->FromMenu = false;
    }
    FadeIn(kFadeStep);
}

// Color 3 marks a command that UpdateCommands answers with the buzzer, so the conditions here and
// there must change together: most need one member, the order command two, and saving needs
// SaveAllowed.
void TQelMenuScene::DrawCommands()
{
    const TQelVocabulary* words = QelVocabulary;
    const int count = QelSystem ? QelSystem->MenuCommandCount : 0;
    const bool empty = PartySize() == 0;
    for (int a = 0; a < count; ++a) {
        const int kind = QelSystem->MenuCommandAt(a);
        int color = 0;
        std::string word;
        switch (kind) {
        case mcItems: word = words->MenuItem; color = empty ? 3 : 0; break;
        case mcSkills: word = words->MenuSkill; color = empty ? 3 : 0; break;
        case mcEquip: word = words->MenuEquip; color = empty ? 3 : 0; break;
        case mcSave: word = words->MenuSave; color = QelgSystem && QelgSystem->SaveAllowed ? 0 : 3; break;
        case mcStatus: word = words->MenuStatus; color = empty ? 3 : 0; break;
        case mcRow: word = words->MenuRow; color = empty ? 3 : 0; break;
        case mcOrder: word = words->MenuOrder; color = PartySize() < 2 ? 3 : 0; break;
        case mcWaitMode: word = QelgSystem && QelgSystem->BattleWaitMode ? words->WaitOn : words->WaitOff; break;
        // An unknown kind leaves its row blank instead of moving later rows up, because the cursor
        // position is also the index given to MenuCommandAt.
        default: continue;
        }
        CommandWindow.DrawText(8, 16 * a + 8, word, color, true);
    }
    // The end command is not part of the configured list; it always takes the row after it, which
    // UpdateCommands recognises as the last one.
    CommandWindow.DrawText(8, 16 * count + 8, words->MenuEnd, 0, true);
    CommandWindow.SetActive(true);
}

// SceneId is set last, and to the field. A caller that wants another scene must write SceneId
// after this returns.
void TQelMenuScene::Close()
{
    FadeOut(kFadeStep);
    ClearScreen();
    Reset();
    if (QelgSystem) QelgSystem->SceneId = kSceneField;
}

// Used where the menu is left for a teleport, an escape or the title. It does the same as Close,
// with a different fade step.
void TQelMenuScene::CloseFast()
{
    FadeOut(4);
    ClearScreen();
    Reset();
    if (QelgSystem) QelgSystem->SceneId = kSceneField;
}

// Opening happens on the first Update after a reset, and the same call then goes on to handle the
// command screen.
void TQelMenuScene::Update()
{
    if (!Opened) Open();
    switch (State) {
    case stCommands: UpdateCommands(); break;
    case stItemList: UpdateItemList(); break;
    case stItemTarget: UpdateItemTarget(); break;
    case stSkillList: UpdateSkillList(); break;
    case stSkillTarget: UpdateSkillTarget(); break;
    case stTeleportList: UpdateTeleportList(); break;
    case stEquip: UpdateEquip(); break;
    case stEnd: UpdateEnd(); break;
    case stStatus: UpdateStatus(); break;
    case stOrder: UpdateOrder(); break;
    default: break;
    }
}

void TQelMenuScene::Draw()
{
    if (!Opened) return;
    const uint32_t color = QelgSystem ? QelgSystem->SystemGraphic.BackgroundColor() : 0;
    Screen().FillRect(TRect{0, 0, 320, 240}, color);
    switch (State) {
    case stCommands:
        CommandWindow.Draw();
        GoldWindow.Draw();
        PartyWindow.Draw();
        break;
    case stItemList: ItemWindow.Draw(); break;
    case stItemTarget:
    case stSkillTarget: TargetWindow.Draw(); break;
    case stSkillList: SkillWindow.Draw(); break;
    case stTeleportList: TeleportWindow.Draw(); break;
    case stEquip: EquipWindow.Draw(); break;
    case stEnd: EndWindow.Draw(); break;
    // GoldWindow serves both this screen and the command screen; EnterStatus and UpdateStatus
    // change its width between them.
    case stStatus:
        StatusWindow.Draw();
        GoldWindow.Draw();
        break;
    case stOrder: OrderWindow.Draw(); break;
    default: break;
    }
}

// ------------------------------------------------------------- commands

int TQelMenuScene::CommandKindAtCursor() const
{
    return QelSystem ? QelSystem->MenuCommandAt(CommandWindow.Cursor) : 0;
}

// Sub-screens rely on PartyWindow keeping its cursor after it loses the focus: the cursor still
// names the hero whose skills, equipment or status is shown. The result is null when there is no
// party data.
TQelgPlayerItem* TQelMenuScene::PickedHero() { return QelgPartyInfo ? QelgPartyInfo->MemberAt(PartyWindow.Cursor) : nullptr; }

// Two steps share this state. While CommandWindow is active it takes the keys; the skill,
// equipment, status and row commands then pass the focus to PartyWindow to pick a hero, and the
// chosen command is read again from the command cursor, which has not moved.
void TQelMenuScene::UpdateCommands()
{
    CommandWindow.Update();
    PartyWindow.Update();
    if (CommandWindow.Active) {
        if (DecisionPressed()) {
            // The last row is the end command, which has no entry in the configured list, so it is
            // handled before CommandKindAtCursor is asked.
            if (CommandWindow.Cursor >= CommandWindow.ItemCount - 1) {
                Decision();
                EnterEnd();
                return;
            }
            switch (CommandKindAtCursor()) {
            case mcItems:
                if (PartySize() >= 1) {
                    Decision();
                    EnterItemList();
                } else {
                    Buzzer();
                }
                break;
            case mcSave:
                if (QelgSystem && QelgSystem->SaveAllowed) {
                    Decision();
                    // Close comes first because it sets SceneId to the field; the save scene's id
                    // below has to overwrite that. FromMenu is read by the next Open, which then
                    // puts the cursor at the top.
                    Close();
                    if (SaveFileScene) {
                        SaveFileScene->SaveMode = true;
                        SaveFileScene->FromMenu = true;
                    }
                    QelgSystem->SceneId = kSceneSave;
                } else {
                    Buzzer();
                }
                break;
            case mcOrder:
                if (PartySize() >= 2) {
                    Decision();
                    EnterOrder();
                } else {
                    Buzzer();
                }
                break;
            case mcWaitMode:
                Decision();
                if (QelgSystem) QelgSystem->BattleWaitMode = !QelgSystem->BattleWaitMode;
                // The row's word depends on the mode just toggled, so the window is wiped and its
                // commands are drawn again.
                CommandWindow.Refresh();
                DrawCommands();
                break;
            case mcSkills:
            case mcEquip:
            case mcStatus:
            case mcRow:
                if (PartySize() >= 1) {
                    Decision();
                    // No screen change yet: the command is carried out only once a hero has been
                    // chosen, starting from the first one.
                    CommandWindow.SetActive(false);
                    PartyWindow.SetCursor(0);
                    PartyWindow.SetActive(true);
                } else {
                    Buzzer();
                }
                break;
            default: break;
            }
        } else if (CancelPressed()) {
            Cancel();
            Close();
        }
        return;
    }
    if (!PartyWindow.Active) return;
    if (DecisionPressed()) {
        const int kind = CommandKindAtCursor();
        TQelgPlayerItem* hero = PickedHero();
        if (!hero) return;
        // A hero who cannot act may still be picked for the other commands. After the buzzer the
        // focus stays on the party, so another hero can be chosen.
        if (kind == mcSkills && !hero->CanAct()) {
            Buzzer();
            return;
        }
        Decision();
        switch (kind) {
        case mcSkills: EnterSkillList(); break;
        case mcEquip: EnterEquip(); break;
        case mcStatus: EnterStatus(); break;
        case mcRow: ChangeRow(*hero); break;
        case mcOrder: EnterOrder(); break;
        default: break;
        }
        // Runs after the sub-screen has been entered, so the command list has the focus again when
        // ReturnToCommands brings it back.
        CommandWindow.SetActive(true);
        PartyWindow.SetCursorVisible(false);
    } else if (CancelPressed()) {
        Cancel();
        CommandWindow.SetActive(true);
        PartyWindow.SetCursorVisible(false);
    }
}

// Keeps at least one member in row 0, because a hero leaves it only if two or more are there. With
// rows 0, 0, 1 the first hero moves to 1; with rows 0, 1, 1 the count is 1 and whoever is picked
// ends in row 0.
void TQelMenuScene::ChangeRow(TQelgPlayerItem& hero)
{
    int front = 0;
    for (int i = 0; i < PartySize(); ++i)
        if (TQelgPlayerItem* m = QelgPartyInfo->MemberAt(i); m && m->Row == 0) ++front;
    const int row = front < 2 ? 0 : 1 - (hero.Row != 0 ? 1 : 0);
    hero.Row = row;
    // Both fields get the new value, so no older pending row remains to differ from the current
    // one.
    hero.PendingRow = row;
}

// Closes only the target and end windows itself; callers coming from the item, skill, status or
// order screen close their own window first. The command window was never closed, so its cursor is
// where the player left it.
void TQelMenuScene::ReturnToCommands()
{
    FadeOut(kFadeStep);
    State = stCommands;
    TargetWindow.Close();
    EndWindow.Close();
    PartyWindow.Open();
    FadeIn(kFadeStep);
}

// ----------------------------------------------------------------- items

void TQelMenuScene::EnterItemList()
{
    ChangeScreen(true, [this] {
        State = stItemList;
        ItemWindow.Setup(0);
    });
}

// A usable item goes one of three ways: to the target screen, into a skill that acts without a
// target, or straight to a switch that closes the menu. UsedItem is set only after CanUseItem has
// accepted the id.
void TQelMenuScene::UpdateItemList()
{
    ItemWindow.Update();
    if (DecisionPressed()) {
        const int id = ItemWindow.SelectedItem();
        if (!QelgPartyInfo || !QelgPartyInfo->CanUseItem(id)) {
            Buzzer();
            return;
        }
        UsedItem = id;
        Decision();
        const TQelItemItem& item = ItemOf(id);
        // Tested before the item type, since an item of another type can carry the use-as-skill
        // flag. A normal skill needs a target; the other kinds are sorted out by UseSpecialSkill,
        // which spends the item through PayForSkill.
        if (InvokesSkill(item)) {
            UsedSkill = item.SkillId;
            if (SkillOf(UsedSkill).IsNormalKind()) EnterItemTarget();
            else UseSpecialSkill();
            return;
        }
        switch (item.ItemType) {
        case TQelItemItem::itMedicine:
        case TQelItemItem::itBook:
        case TQelItemItem::itSeed: EnterItemTarget(); break;
        case TQelItemItem::itSwitch:
            QelgPartyInfo->UseItem(id);
            if (QelgSystem) QelgSystem->SetSwitch(item.SwitchId, true);
            RefreshEventPages();
            Close();
            break;
        default: break;
        }
    } else if (CancelPressed()) {
        Cancel();
        ItemWindow.Close();
        ReturnToCommands();
    }
}

// Changes only what the cursor covers; who is affected is decided again from the scope when the
// item or skill is used. If neither the whole party nor the caster alone is meant, the cursor is
// left free to move. Both callers run this right after opening TargetWindow.
void TQelMenuScene::NarrowTargetCursor(const TQelSkillItem* skill)
{
    const int n = PartySize();
    bool all = false;
    bool self = false;
    if (UsedItem != 0) {
        const TQelItemItem& item = ItemOf(UsedItem);
        if (item.ItemType == TQelItemItem::itMedicine) all = item.MedicineScope == 1;
    }
    if (skill) {
        all = all || skill->Scope == TQelSkillItem::scParty;
        self = skill->Scope == TQelSkillItem::scSelf;
    }
    if (all) {
        // One tall entry replaces the single rows: for three members it spans three bands less 10
        // pixels.
        TargetWindow.ItemHeight = TQelMenuStatusWindow1::BandHeight * n - 10;
        TargetWindow.ItemCount = 1;
    } else if (self) {
        // The row of the hero who uses the skill.
        int row = PartyWindow.Cursor;
        // With an item the caster is the one SkillUser selects, who need not be at the party
        // cursor. If nobody qualifies, the row of the party cursor stands.
        if (TQelgPlayerItem* user = SkillUser())
            for (int i = 0; i < n; ++i)
                if (QelgPartyInfo->MemberAt(i) == user) row = i;
        // The only entry is shifted down to the caster's band: row 2 starts two band heights plus
        // 8 pixels down.
        TargetWindow.OriginY = TQelMenuStatusWindow1::BandHeight * row + 8;
        TargetWindow.ItemCount = 1;
    }
}

void TQelMenuScene::EnterItemTarget()
{
    ChangeScreen(true, [this] {
        State = stItemTarget;
        // Taken before the list is closed, so that ReturnToItemList can put the player back on the
        // same row.
        SavedItemTopRow = ItemWindow.TopRow;
        SavedItemCursor = ItemWindow.Cursor;
        ItemWindow.Close();
        TargetWindow.Open();
        const TQelItemItem& item = ItemOf(UsedItem);
        NarrowTargetCursor(InvokesSkill(item) ? &SkillOf(UsedSkill) : nullptr);
        ShowItemHeader();
    });
}

// Also called after each successful use, to redraw the party's values and the remaining count.
void TQelMenuScene::ShowItemHeader()
{
    TargetWindow.Refresh();
    TargetWindow.NameHeader.Refresh();
    TargetWindow.NameHeader.DrawText(8, 8, ItemOf(UsedItem).Name, 0, true);
    TargetWindow.CountHeader.Refresh();
    TargetWindow.CountHeader.DrawText(8, 8, QelVocabulary->Possessed, 1, true);
    TargetWindow.CountHeader.DrawText(116, 8, Format("%2d", QelgPartyInfo->ItemCount(UsedItem)), 0, true);
    TargetWindow.SetActive(true);
}

void TQelMenuScene::UpdateItemTarget()
{
    TargetWindow.Update();
    if (DecisionPressed()) {
        UseItemOnTarget();
    } else if (CancelPressed()) {
        Cancel();
        ReturnToItemList();
    }
}

// The list is built anew because uses on the target screen may have changed the counts or used up
// an item. An empty list has no row to restore, so the saved position is then ignored.
void TQelMenuScene::ReturnToItemList()
{
    FadeOut(kFadeStep);
    State = stItemList;
    TargetWindow.Close();
    ItemWindow.Setup(0);
    if (ItemWindow.ItemCount > 0) {
        ItemWindow.SetTopRow(SavedItemTopRow);
        ItemWindow.SetCursor(SavedItemCursor);
        ItemWindow.UpdateHelp();
    }
    FadeIn(kFadeStep);
}

// Either the job or the hero decides, depending on the EquipByJob setting. Job entries are asked
// for with the class id plus one, so class id 0 checks entry 1.
bool TQelMenuScene::MayUseItem(const TQelItemItem& item, TQelgPlayerItem& hero)
{
    if (QelSystem && QelSystem->EquipByJob != 0) return item.UsableByJob(hero.GetClassId() + 1);
    return item.UsableByHero(hero.Id);
}

// The target screen stays open after a use, so an item can be used repeatedly until the player
// cancels. An item is spent only if it changed something; otherwise the buzzer sounds and the
// count stays.
void TQelMenuScene::UseItemOnTarget()
{
    // Reached after the last copy was used here: the screen still shows the item, with a count of
    // 0.
    if (!QelgPartyInfo || QelgPartyInfo->ItemCount(UsedItem) == 0) {
        Buzzer();
        return;
    }
    const TQelItemItem& item = ItemOf(UsedItem);
    if (InvokesSkill(item)) {
        UseSkillOnTarget();
        return;
    }
    TQelgPlayerItem* target = QelgPartyInfo->MemberAt(TargetWindow.Cursor);
    if (!target) {
        Buzzer();
        return;
    }
    bool used = false;
    switch (item.ItemType) {
    case TQelItemItem::itMedicine:
        if (item.MedicineScope == 0) {
            used = ApplyMedicine(*target);
        } else {
            // ApplyMedicine stands left of the || so that it runs for each member; the other way
            // round, the first success would skip the rest. One item pays for the whole party.
            for (int i = 0; i < PartySize(); ++i)
                if (TQelgPlayerItem* m = QelgPartyInfo->MemberAt(i)) used = ApplyMedicine(*m) || used;
        }
        break;
    case TQelItemItem::itBook:
        // A hero who already knows the skill is refused, which keeps the book from being wasted.
        if (MayUseItem(item, *target) && target->Hp > 0 && !target->HasSkill(item.SkillId)) {
            target->LearnSkill(item.SkillId);
            used = true;
        }
        break;
    case TQelItemItem::itSeed:
        if (MayUseItem(item, *target) && target->Hp > 0) {
            for (int k = 0; k < 6; ++k) target->AddStatBonus(k, item.SeedBonus[size_t(k)]);
            used = true;
        }
        break;
    default: break;
    }
    if (used) {
        PlaySystemSound(&TQelgSystem::GetItemUseSound);
        QelgPartyInfo->UseItem(UsedItem);
        ShowItemHeader();
    } else {
        Buzzer();
    }
}

// Returns true if HP, SP or a condition changed, which decides whether the item is spent.
// Conditions are removed after the HP and SP steps, so a revival gets its HP in the extra step at
// the end.
bool TQelMenuScene::ApplyMedicine(TQelgPlayerItem& target)
{
    const TQelItemItem& item = ItemOf(UsedItem);
    if (!MayUseItem(item, target)) return false;
    if (item.DeadOnly && target.Hp > 0) return false;
    const int h = target.Hp;
    bool result = false;
    // The percentage is rounded down before the fixed part is added: 30 percent of 255 max HP plus
    // 20 is 76 + 20 = 96.
    const int hpAmount = target.GetMaxHp() * item.HpRecoveryPercent / 100 + item.HpRecoveryFixed;
    if (item.HpRecoveryPercent > 0 || item.HpRecoveryFixed > 0) result = target.HealHp(hpAmount) > 0;
    // GainSp comes before || result, so SP is restored even when the HP step has already
    // succeeded.
    if (item.SpRecoveryPercent > 0 || item.SpRecoveryFixed > 0)
        result = target.GainSp(target.GetMaxSp() * item.SpRecoveryPercent / 100 + item.SpRecoveryFixed) > 0 || result;
    for (int c = 1; c <= ConditionCount(); ++c)
        if (item.ConditionFlag(c) && target.GetCondition(c) != 0) {
            target.RemoveCondition(c);
            result = true;
        }
    // The target had 0 HP on entry and is now up, so the HP amount is given less one: 96 becomes
    // 94 + 1 = 95. The max keeps an item without HP recovery from passing -1.
    if (h == 0 && target.Hp > 0) target.HealHp(std::max(0, hpAmount - 1));
    return result;
}

// ---------------------------------------------------------------- skills

void TQelMenuScene::EnterSkillList()
{
    TQelgPlayerItem* hero = PickedHero();
    if (!hero) return;
    const int id = hero->Id;
    ChangeScreen(true, [this, id] {
        State = stSkillList;
        SkillWindow.Setup(id, -1);
    });
}

void TQelMenuScene::UpdateSkillList()
{
    SkillWindow.Update();
    if (DecisionPressed()) {
        const int s = SkillWindow.SelectedSkill();
        TQelgPlayerItem* hero = PickedHero();
        if (hero && s != 0 && hero->CanUseSkill(s)) {
            // Marks the skill as cast by the hero; an id left from an earlier item would charge
            // that item instead of SP.
            UsedItem = 0;
            UsedSkill = s;
            Decision();
            UseSpecialSkill();
        } else {
            Buzzer();
        }
    } else if (CancelPressed()) {
        Cancel();
        SkillWindow.Close();
        ReturnToCommands();
    }
}

// Setup runs again because casting may have used SP and so changed what the hero can cast. The
// saved position is applied only if the list has rows, and the help line is then matched to it.
void TQelMenuScene::ReturnToSkillList()
{
    FadeOut(kFadeStep);
    ClearScreen();
    State = stSkillList;
    TargetWindow.Close();
    if (TQelgPlayerItem* hero = PickedHero()) SkillWindow.Setup(hero->Id, -1);
    if (SkillWindow.ItemCount > 0) {
        SkillWindow.SetTopRow(SavedSkillTopRow);
        SkillWindow.SetCursor(SavedSkillCursor);
        SkillWindow.UpdateHelp();
    }
    FadeIn(kFadeStep);
}

// For an item, the caster is the member with the highest level among those who may use it and can
// act. The comparison is strict, so of two members at level 12 the one earlier in the party is
// taken. Null means nobody qualifies.
TQelgPlayerItem* TQelMenuScene::SkillUser()
{
    if (UsedItem == 0) return PickedHero();
    const TQelItemItem& item = ItemOf(UsedItem);
    TQelgPlayerItem* best = nullptr;
    for (int i = 0; i < PartySize(); ++i) {
        TQelgPlayerItem* m = QelgPartyInfo->MemberAt(i);
        if (!m || !MayUseItem(item, *m) || !m->CanAct()) continue;
        if (!best || m->GetLevel() > best->GetLevel()) best = m;
    }
    return best;
}

// Handles skills cast by a hero and skills released by an item. The cost is taken once, after the
// effect and only if at least one target changed, so a party-wide skill costs no more than a
// single one.
void TQelMenuScene::UseSkillOnTarget()
{
    TQelgPlayerItem* user = SkillUser();
    // Checked on every use, since earlier casts on this screen may have left too little SP. An
    // item needs only a caster.
    if (!user || (UsedItem == 0 && !user->CanUseSkill(UsedSkill))) {
        Buzzer();
        return;
    }
    const TQelSkillItem& skill = SkillOf(UsedSkill);
    bool done = false;
    switch (skill.Scope) {
    case TQelSkillItem::scSelf: done = ApplySkillToTarget(*user, *user); break;
    case TQelSkillItem::scOneAlly:
        if (TQelgPlayerItem* target = QelgPartyInfo->MemberAt(TargetWindow.Cursor))
            done = ApplySkillToTarget(*user, *target);
        break;
    case TQelSkillItem::scParty:
        // As with medicine, the call precedes || done so that every member is reached.
        for (int i = 0; i < PartySize(); ++i)
            if (TQelgPlayerItem* m = QelgPartyInfo->MemberAt(i)) done = ApplySkillToTarget(*user, *m) || done;
        break;
    default: break;
    }
    if (!done) {
        Buzzer();
        return;
    }
    // The menu shows no animation; it plays the first of its sounds whose file name is not "(OFF)"
    // and then stops looking.
    if (QelAnimation) {
        const TQelAnimationItem* animation = QelAnimation->AnimationById(skill.AnimationId);
        for (int i = 0; i < animation->Timings.Count(); ++i) {
            const TQelSound& sound = animation->Timings.TimingAt(i)->Sound;
            if (sound.FileName != "(OFF)") {
                PlaySound(sound);
                break;
            }
        }
    }
    if (UsedItem != 0) {
        QelgPartyInfo->UseItem(UsedItem);
        ShowItemHeader();
    } else {
        user->LoseSp(user->SkillSpCost(skill));
        ShowSkillHeader();
    }
}

// Returns true if the target changed in any way. Conditions are cured or inflicted depending on
// ConditionEffect, and one the target lacks, or already has, does not count as a change.
bool TQelMenuScene::ApplySkillToTarget(TQelgPlayerItem& user, TQelgPlayerItem& target)
{
    const TQelSkillItem& skill = SkillOf(UsedSkill);
    // Amount and wasDead are taken before anything is applied, so later steps work from the
    // target's state on entry.
    const int a = user.SkillAmount(UsedSkill, target);
    const bool wasDead = target.Hp == 0;
    bool result = false;
    if (skill.AffectsHp) result = target.HealHp(a) > 0;
    if (skill.AffectsSp && target.GainSp(a) > 0) result = true;
    for (int c = 1; c <= ConditionCount(); ++c) {
        if (!skill.ConditionFlag(c)) continue;
        if (skill.ConditionEffect == 0) {
            if (target.GetCondition(c) == 0) continue;
            target.RemoveCondition(c);
            // The cure brought a fallen target back. If the skill heals HP, the amount less one is
            // added; if not, the amount is read as a percentage of max HP: 20 with 150 max HP
            // gives 30 - 1 = 29.
            if (wasDead && target.Hp > 0)
                target.HealHp(std::max(0, skill.AffectsHp ? a - 1 : a * target.GetMaxHp() / 100 - 1));
            result = true;
        } else if (skill.ConditionEffect == 1 && target.GetCondition(c) == 0) {
            target.AddCondition(c);
            result = true;
        }
    }
    return result;
}

void TQelMenuScene::ShowSkillHeader()
{
    const TQelSkillItem& skill = SkillOf(UsedSkill);
    TargetWindow.Refresh();
    TargetWindow.NameHeader.Refresh();
    TargetWindow.NameHeader.DrawText(8, 8, skill.Name, 0, true);
    TargetWindow.CountHeader.Refresh();
    TargetWindow.CountHeader.DrawText(8, 8, QelVocabulary->SkillCost, 1, true);
    // The cost belongs to the caster, as it can depend on a percentage; without a caster 0 is
    // shown.
    TQelgPlayerItem* user = SkillUser();
    const int cost = user ? user->SkillSpCost(skill) : 0;
    if (skill.SpCostByPercent != 0 && skill.SpCostPercent > 99)
        TargetWindow.CountHeader.DrawText(104, 8, Format("%3d", cost), 0, true);
    else if (skill.SpCostByPercent != 0)
        TargetWindow.CountHeader.DrawText(110, 8, Format("%2d", cost), 0, true);
    else
        TargetWindow.CountHeader.DrawText(110, 8, Format("%3d", cost), 0, true);
    TargetWindow.SetActive(true);
}

// The list position is saved before SkillWindow closes, for use by ReturnToSkillList.
void TQelMenuScene::EnterSkillTarget()
{
    ChangeScreen(true, [this] {
        State = stSkillTarget;
        SavedSkillTopRow = SkillWindow.TopRow;
        SavedSkillCursor = SkillWindow.Cursor;
        SkillWindow.Close();
        TargetWindow.Open();
        NarrowTargetCursor(&SkillOf(UsedSkill));
        ShowSkillHeader();
    });
}

void TQelMenuScene::UpdateSkillTarget()
{
    TargetWindow.Update();
    if (DecisionPressed()) {
        UseSkillOnTarget();
    } else if (CancelPressed()) {
        Cancel();
        ReturnToSkillList();
    }
}

// Must run before the menu closes, because the paying hero is found through the cursor of
// PartyWindow, which the reset shuts.
void TQelMenuScene::PayForSkill()
{
    if (UsedItem != 0) {
        QelgPartyInfo->UseItem(UsedItem);
    } else if (TQelgPlayerItem* hero = PickedHero()) {
        hero->LoseSp(hero->SkillSpCost(SkillOf(UsedSkill)));
    }
}

// Skills that act on the game rather than on a hero are carried out here and end in the field; the
// default sends ordinary skills to the target screen. Teleport is paid for only once a destination
// is chosen.
void TQelMenuScene::UseSpecialSkill()
{
    const TQelSkillItem& skill = SkillOf(UsedSkill);
    switch (skill.SkillKind) {
    case TQelSkillItem::skTeleport: EnterTeleportList(); break;
    case TQelSkillItem::skEscape:
        PlaySound(skill.Sound);
        PayForSkill();
        CloseFast();
        if (QelgTeleport) QelgTeleport->GetEscapePoint().Execute();
        // CloseFast left the screen faded out. The events are settled at the new place first, and
        // only then does the field fade in.
        if (FieldScene) {
            FieldScene->SettleEvents();
            FieldScene->FadeIn(2);
        }
        break;
    case TQelSkillItem::skSwitch:
        PlaySound(skill.Sound);
        PayForSkill();
        if (QelgSystem) QelgSystem->SetSwitch(skill.SwitchId, true);
        RefreshEventPages();
        Close();
        break;
    default: EnterSkillTarget(); break;
    }
}

// -------------------------------------------------------------- teleport

void TQelMenuScene::EnterTeleportList()
{
    ChangeScreen(true, [this] {
        // This screen can be reached from either list. Only the list still visible stores its
        // position, so the values kept for the other are not overwritten.
        if (ItemWindow.IsVisible()) {
            SavedItemTopRow = ItemWindow.TopRow;
            SavedItemCursor = ItemWindow.Cursor;
        }
        if (SkillWindow.IsVisible()) {
            SavedSkillTopRow = SkillWindow.TopRow;
            SavedSkillCursor = SkillWindow.Cursor;
        }
        ItemWindow.Close();
        SkillWindow.Close();
        State = stTeleportList;
        TeleportWindow.Open();
    });
}

void TQelMenuScene::UpdateTeleportList()
{
    TeleportWindow.Update();
    if (DecisionPressed()) {
        // The destination is read before the close resets the list.
        const int index = TeleportWindow.Cursor + 1;
        // The cursor counts from 0 and DestinationAt from 1, so the top row asks for destination
        // 1. Payment comes before the close, and the jump after it, so the field is already the
        // selected scene when the party moves.
        PlaySound(SkillOf(UsedSkill).Sound);
        PayForSkill();
        CloseFast();
        if (QelgTeleport) QelgTeleport->DestinationAt(index).Execute();
        if (FieldScene) {
            FieldScene->SettleEvents();
            FieldScene->FadeIn(2);
        }
    } else if (CancelPressed()) {
        Cancel();
        TeleportWindow.Close();
        // UsedItem tells which list opened this screen. Nothing has been paid yet, so cancelling
        // costs nothing.
        if (UsedItem != 0) ReturnToItemList();
        else ReturnToSkillList();
    }
}

// ------------------------------------------------- equipment, end, status

void TQelMenuScene::EnterEquip()
{
    TQelgPlayerItem* hero = PickedHero();
    if (!hero) return;
    const int id = hero->Id;
    ChangeScreen(true, [this, id] {
        State = stEquip;
        EquipWindow.Open(id);
    });
}

// No keys are read here: the window handles its own input, and its disappearance is the signal to
// go back.
void TQelMenuScene::UpdateEquip()
{
    EquipWindow.Update();
    if (!EquipWindow.IsVisible()) ReturnToCommands();
}

void TQelMenuScene::EnterEnd()
{
    ChangeScreen(true, [this] {
        State = stEnd;
        EndWindow.Open();
    });
}

void TQelMenuScene::UpdateEnd()
{
    EndWindow.Update();
    if (DecisionPressed()) {
        Decision();
        if (EndWindow.Cursor == 0) {
            SonovarFadeOutMusic(400);
            CloseFast();
            // Does not return, as the program starts over at the title; ReturnToCommands below is
            // reached only when the other entry was chosen.
            NimbraDrawInstance->Reset();
        }
        ReturnToCommands();
    } else if (CancelPressed()) {
        Cancel();
        ReturnToCommands();
    }
}

void TQelMenuScene::EnterStatus()
{
    TQelgPlayerItem* hero = PickedHero();
    if (!hero) return;
    const int id = hero->Id;
    ChangeScreen(true, [this, id] {
        State = stStatus;
        StatusWindow.Open(id);
        GoldWindow.SetupAndRefresh(0, 208, 124, 32, false);
    });
}

void TQelMenuScene::UpdateStatus()
{
    StatusWindow.Update();
    if (CancelPressed()) {
        Cancel();
        StatusWindow.Close();
        // Back to the 88-pixel width that Open gave it, matching the command window above.
        GoldWindow.SetupAndRefresh(0, 208, 88, 32, false);
        ReturnToCommands();
    }
}

void TQelMenuScene::EnterOrder()
{
    ChangeScreen(true, [this] {
        State = stOrder;
        OrderWindow.Open();
    });
}

// The window reports the end of its work through Done, whatever the outcome. PartyWindow is closed
// first so that ReturnToCommands opens it afresh.
void TQelMenuScene::UpdateOrder()
{
    OrderWindow.Update();
    if (OrderWindow.Done) {
        PartyWindow.Close();
        OrderWindow.Close();
        ReturnToCommands();
    }
}
