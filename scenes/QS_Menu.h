#pragma once
// The main menu (scene id 1), opened from the map: a state machine over the
// command list with the party panel and the screens it leads to: item and
// skill use outside battle with their targets, the teleport list, the
// equipment, status and party order screens and the end-game question. It
// also changes a hero's row, toggles the battle wait mode and opens the
// save scene.
//
// Every change of screen fades out and in by 20 a frame.
#include <cstdint>

#include "scenes/GameWindows.h"
#include "scenes/QS_MenuWindows.h"
#include "scenes/QS_Scene.h"

class TQelgPlayerItem;
class TQelItemItem;
class TQelSkillItem;

class TQelMenuScene : public TQelScene {
public:
    enum : uint8_t {
        stCommands = 0,
        stItemList = 1,
        stItemTarget = 2,
        stSkillList = 3,
        stSkillTarget = 4,
        stTeleportList = 5,
        stEquip = 6,
        stEnd = 7,
        stStatus = 8,
        stOrder = 9,
    };
    // Menu command kinds of the database's menu list.
    enum : int { mcItems = 1, mcSkills, mcEquip, mcSave, mcStatus, mcRow, mcOrder, mcWaitMode };

    TQelMenuScene();
    ~TQelMenuScene() override;

    uint8_t State = stCommands;
    TQelWindow CommandWindow;
    TQelGoldWindow GoldWindow;
    TQelMenuStatusWindow1 PartyWindow;
    TQelMenuStatusWindow2 TargetWindow;
    TQelTeleportWindow TeleportWindow;
    TQelEquipWindow EquipWindow;
    TQelEndWindow EndWindow;
    TQelItemWindow ItemWindow;
    TQelSkillWindow SkillWindow;
    int32_t SavedItemTopRow = 0, SavedItemCursor = 0;
    int32_t SavedSkillTopRow = 0, SavedSkillCursor = 0;
    int32_t UsedItem = 0;   // 0 while a skill of the skill list is used
    int32_t UsedSkill = 0;  // the skill used, or the one an item invokes
    TQelStatusViewWindow StatusWindow;
    TQelSortWindow OrderWindow;

    void Reset() override;
    void Update() override;
    void Draw() override;

    void Open();
    void DrawCommands();
    // Back to the map: fade out by 20 (CloseFast: by 4), reset, scene 0.
    void Close();
    void CloseFast();

    // The screen changes.
    void EnterItemList();
    void EnterItemTarget();
    void EnterSkillList();
    void EnterSkillTarget();
    void EnterTeleportList();
    void EnterEquip();
    void EnterEnd();
    void EnterStatus();
    void EnterOrder();
    void ReturnToCommands();
    void ReturnToItemList();
    void ReturnToSkillList();

    // Item and skill effects.
    void UseItemOnTarget();
    bool ApplyMedicine(TQelgPlayerItem& target);
    void UseSkillOnTarget();
    bool ApplySkillToTarget(TQelgPlayerItem& user, TQelgPlayerItem& target);
    void UseSpecialSkill();
    void PayForSkill();
    void ShowItemHeader();
    void ShowSkillHeader();
    // The hero who uses UsedSkill: the picked hero for a skill of the list,
    // for an item the highest-level member who may use it and can act
    // (nullptr when there is none).
    TQelgPlayerItem* SkillUser();
    // The hero under the party panel's cursor.
    TQelgPlayerItem* PickedHero();
    // May the hero use the item: by hero or by job class, as the database says.
    static bool MayUseItem(const TQelItemItem& item, TQelgPlayerItem& hero);

private:
    int CommandKindAtCursor() const;
    void ChangeRow(TQelgPlayerItem& hero);
    // The frame of every screen change: fade out, clear (optionally), the
    // change, fade in.
    template <typename Change>
    void ChangeScreen(bool clear, Change change);
    void ClearScreen();
    void NarrowTargetCursor(const TQelSkillItem* skill);

    void UpdateCommands();
    void UpdateItemList();
    void UpdateItemTarget();
    void UpdateSkillList();
    void UpdateSkillTarget();
    void UpdateTeleportList();
    void UpdateEquip();
    void UpdateEnd();
    void UpdateStatus();
    void UpdateOrder();
};

extern TQelMenuScene* MenuScene;
