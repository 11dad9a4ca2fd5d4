#pragma once
// A small database for the party and hero tests, with the run-time system
// record, heroes, party info and teleport list made from it.
//
//   heroes 1..5: hero 1 "Ayla" level 1, hero 2 "Bron" level 5, others level 1;
//     curves: HP 100 + 10 * level, SP 20 + 2 * level, attack / defence /
//     spirit / agility 10 + level; experience base 300, inflation 300;
//   items 1..20 of type common, conditions 1..6, attributes 1..3, skills
//     1..10 named "Skill<n>", two job classes; the initial party is hero 1.
// Faces: folder FaceSet holds "Faces", a 192x96 sheet whose cell k is
// filled with palette index k + 1.
#include <memory>
#include <string>

#include "database/QD_BattleSet.h"
#include "database/QD_Database.h"
#include "database/QD_Item.h"
#include "database/QD_MonGroup.h"
#include "database/QD_Player.h"
#include "database/QD_Resource.h"
#include "database/QD_System.h"
#include "platform/Random.h"
#include "scenes/GameWindows.h"
#include "state/QGD_PartyInfo.h"
#include "state/QGD_Player.h"
#include "state/QGD_System.h"
#include "state/QGD_Teleport.h"
#include "tests/support/TempFolder.h"
#include "tools/kit/ImageFiles.h"

namespace testsupport {

class HeroWorld {
public:
    HeroWorld()
    {
        GameFolder = game.path();
        WriteFaces();
        root = std::make_unique<TQelDatabaseRoot>();
        TQelDatabaseRoot::ResetList(*QelPlayer, 5);
        TQelDatabaseRoot::ResetList(*QelItem, 20);
        TQelDatabaseRoot::ResetList(*QelStatus, 6);
        TQelDatabaseRoot::ResetList(*QelAttrib, 3);
        TQelDatabaseRoot::ResetList(*QelSkill, 10);
        TQelDatabaseRoot::ResetList(*QelJob, 2);
        for (TQelSkillItem& s : *QelSkill) s.Name = "Skill" + std::to_string(s.Id);
        for (TQelItemItem& i : *QelItem) i.ItemType = TQelItemItem::itCommon;
        const char* names[] = {"Ayla", "Bron", "Cass", "Dain", "Eira"};
        for (TQelPlayerItem& h : *QelPlayer) {
            h.Name = names[h.Id - 1];
            h.Title = "Title" + std::to_string(h.Id);
            h.InitialLevel = 1;
            SetCurves(h.Curves);
        }
        QelPlayer->HeroById(2)->InitialLevel = 5;
        for (TQelJobItem& j : *QelJob) SetCurves(j.Curves);
        QelSystem->PartyCount = 1;
        QelSystem->Party = {1, 0};
        QelVocabulary->LevelWord = "Lv";
        QelVocabulary->LevelUp = " up!";
        QelVocabulary->SkillLearned = " learned.";
        CreateSystemRecord();
        MessagePoolInstance = new TQelMessagePool();
        QelgPlayer = new TQelgPlayer();
        QelgPartyInfo = new TQelgPartyInfo();
        QelgTeleport = new TQelgTeleport();
        platform::seedRandom(99);
    }
    ~HeroWorld()
    {
        delete QelgTeleport;
        QelgTeleport = nullptr;
        delete QelgPartyInfo;
        QelgPartyInfo = nullptr;
        delete QelgPlayer;
        QelgPlayer = nullptr;
        delete MessagePoolInstance;
        MessagePoolInstance = nullptr;
        FreeSystemRecord();
        root.reset();
        GameFolder.clear();
    }
    HeroWorld(const HeroWorld&) = delete;
    HeroWorld& operator=(const HeroWorld&) = delete;

    static void SetCurves(TQelCurves& c)
    {
        for (int level = 1; level <= 99; ++level) {
            c.SetValueAt(0, level, 100 + 10 * level);
            c.SetValueAt(1, level, 20 + 2 * level);
            for (int kind = 2; kind < 6; ++kind) c.SetValueAt(kind, level, 10 + level);
        }
    }

    // Resets the run-time objects after the database was changed.
    static void ResetState()
    {
        QelgPlayer->Reset();
        QelgPartyInfo->Reset();
        QelgTeleport->Reset();
    }

    static TQelItemItem& Item(int id) { return *QelItem->ItemById(id); }
    static TQelgPlayerItem& Hero(int id) { return *QelgPlayer->HeroById(id); }

    TempFolder game;
    std::unique_ptr<TQelDatabaseRoot> root;

private:
    void WriteFaces()
    {
        tools::IndexedImage img;
        img.width = 192;
        img.height = 96;
        img.pixels.assign(size_t(img.width) * img.height, 0);
        for (int y = 0; y < img.height; ++y)
            for (int x = 0; x < img.width; ++x)
                img.pixels[size_t(y) * img.width + x] = static_cast<uint8_t>((y / 48) * 4 + x / 48 + 1);
        img.palette.assign(256 * 3, 0);
        for (int i = 0; i < 256; ++i) img.palette[size_t(i) * 3] = static_cast<uint8_t>(i);
        game.makeFolder("FaceSet");
        tools::writeImageFile(game / "FaceSet/Faces.png", tools::encodePng8(img));
    }
};

}  // namespace testsupport
