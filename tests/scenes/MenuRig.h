#pragma once
// The menu scene on a small game: four heroes (1 "Ayla", 2 "Bron",
// 3 "Cass", 4 "Dain"), twelve items, six skills, three conditions, one job
// class and one battle animation; the menu lists the eight command kinds
// 1..8 in order, so row r is kind r + 1 and row 8 ends the game.
//
// Keys reach the scene as a player's do: pushed key events, the input
// poller's update, then the scene's update and drawing, one frame a step.
// The menu's sounds are missing files whose names change before every step,
// so the record reports each sound played (it reports a name only once).
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "database/QD_Animation.h"
#include "database/QD_BattleSet.h"
#include "database/QD_Database.h"
#include "database/QD_Item.h"
#include "database/QD_MonGroup.h"
#include "database/QD_Player.h"
#include "database/QD_System.h"
#include "platform/Keys.h"
#include "scenes/QS_Menu.h"
#include "state/QGD_PartyInfo.h"
#include "state/QGD_Player.h"
#include "state/QGD_System.h"
#include "state/QGD_Teleport.h"
#include "tests/scenes/SceneTestRig.h"
#include "tests/support/KeyPress.h"

namespace menutest {

// The sounds a step played.
struct Sounds {
    bool decision = false, cancel = false, buzzer = false, cursor = false, itemUse = false;
};

class MenuTestBase : public ::testing::Test {
protected:
    MenuTestBase()
    {
        TQelDatabaseRoot::ResetList(*QelPlayer, 4);
        TQelDatabaseRoot::ResetList(*QelItem, 12);
        TQelDatabaseRoot::ResetList(*QelSkill, 6);
        TQelDatabaseRoot::ResetList(*QelStatus, 3);
        TQelDatabaseRoot::ResetList(*QelJob, 1);
        TQelDatabaseRoot::ResetList(*QelAnimation, 1);
        const char* names[] = {"Ayla", "Bron", "Cass", "Dain"};
        for (TQelPlayerItem& h : *QelPlayer) {
            h.Name = names[h.Id - 1];
            h.Title = "T" + std::to_string(h.Id);
            h.InitialLevel = 1;
            for (int level = 1; level <= 99; ++level) {
                h.Curves.SetValueAt(0, level, 100 + 10 * level);
                h.Curves.SetValueAt(1, level, 20 + 2 * level);
                for (int kind = 2; kind < 6; ++kind) h.Curves.SetValueAt(kind, level, 10 + level);
            }
        }
        for (TQelItemItem& i : *QelItem) {
            i.Name = "Item" + std::to_string(i.Id);
            i.ItemType = TQelItemItem::itCommon;
        }
        for (TQelSkillItem& s : *QelSkill) s.Name = "Skill" + std::to_string(s.Id);
        QelSystem->MenuCommandCount = 8;
        QelSystem->MenuCommands.clear();
        for (int k = 1; k <= 8; ++k) QelSystem->MenuCommands.insert(QelSystem->MenuCommands.end(), {uint8_t(k), 0});
        TQelVocabulary& v = *QelVocabulary;
        v.MenuItem = "Items";
        v.MenuSkill = "Skills";
        v.MenuEquip = "Equip";
        v.MenuSave = "Save";
        v.MenuStatus = "Status";
        v.MenuRow = "Row";
        v.MenuOrder = "Order";
        v.WaitOn = "Wait";
        v.WaitOff = "Active";
        v.MenuEnd = "Quit";
        v.Possessed = "Held";
        v.SkillCost = "Cost";
        v.EndQuestion = "End the game?";
        v.EndYes = "Yes";
        v.EndNo = "No, go on";
        v.LevelShort = "L";
        v.HpShort = "H";
        v.SpShort = "S";
        v.Currency = "G";
        QelgPlayer = new TQelgPlayer();
        QelgPartyInfo = new TQelgPartyInfo();
        QelgTeleport = new TQelgTeleport();
        MenuScene = new TQelMenuScene();
        QelgSystem->SceneId = 1;
        SetParty({1});
    }
    ~MenuTestBase() override
    {
        delete MenuScene;
        MenuScene = nullptr;
        delete QelgTeleport;
        QelgTeleport = nullptr;
        delete QelgPartyInfo;
        QelgPartyInfo = nullptr;
        delete QelgPlayer;
        QelgPlayer = nullptr;
    }

    static void SetParty(std::initializer_list<int> ids)
    {
        while (QelgPartyInfo->MemberCount() > 0) QelgPartyInfo->RemoveMember(QelgPartyInfo->MemberAt(0)->Id);
        for (int id : ids) QelgPartyInfo->AddMember(id);
    }
    static TQelgPlayerItem& Hero(int id) { return *QelgPlayer->HeroById(id); }
    static TQelItemItem& Item(int id) { return *QelItem->ItemById(id); }
    static TQelSkillItem& Skill(int id) { return *QelSkill->SkillById(id); }

    // One frame of the main loop for the menu.
    void Frame()
    {
        testsupport::pumpEvents();
        rig.input->Update();
        if (QelgSystem->SceneId == 1) {
            MenuScene->Update();
            if (QelgSystem->SceneId == 1) MenuScene->Draw();
        }
    }
    // Presses a key for one frame (and releases it over the next), and
    // tells which sounds played meanwhile.
    Sounds Press(int vk)
    {
        RenameSounds();
        testing::internal::CaptureStderr();
        testsupport::pushKeyDown(vk);
        try {
            Frame();
            testsupport::pushKeyUp(vk);
            Frame();
        } catch (...) {
            testsupport::pushKeyUp(vk);
            testsupport::pumpEvents();
            testing::internal::GetCapturedStderr();
            throw;
        }
        const std::string err = testing::internal::GetCapturedStderr();
        auto heard = [&](const std::string& name) { return err.find("not found: " + name + "\n") != std::string::npos; };
        return {heard(names[0]), heard(names[1]), heard(names[2]), heard(names[3]), heard(names[4])};
    }
    void PressTimes(int vk, int n)
    {
        for (int i = 0; i < n; ++i) Press(vk);
    }
    // Opens the menu (first frame) and moves the command cursor to a row.
    void OpenAtRow(int row)
    {
        Frame();
        PressTimes(VK_DOWN, row);
    }

    scenetest::SceneRig rig;

private:
    void RenameSounds()
    {
        ++serial;
        const TQelgSystem::TSoundSlot slots[] = {TQelgSystem::ssDecision, TQelgSystem::ssCancel, TQelgSystem::ssBuzzer,
                                                  TQelgSystem::ssCursor, TQelgSystem::ssItemUse};
        const char* kinds[] = {"Dec", "Can", "Buz", "Cur", "Use"};
        for (int k = 0; k < 5; ++k) {
            names[k] = kinds[k] + std::to_string(serial);
            QelgSystem->SoundOverrides[slots[k]].FileName = names[k];
        }
    }
    int serial = 0;
    std::string names[5];
};

}  // namespace menutest
