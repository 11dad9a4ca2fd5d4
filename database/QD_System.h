#pragma once
// Settings and words of the database: music and sound references, the system
// settings record (QelSystem), the vocabulary (QelVocabulary) and the switch
// and variable name tables (QelSwitch, QelVariable).
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "database/Catalog.h"

// A music reference: a file of the "Music" folder; "(OFF)" is silence.
class TQelMusic : public TCatalogBaseItem {
public:
    TQelMusic() { Reset(); }
    std::string FileName;
    int32_t FadeIn = 0;    // milliseconds
    int32_t Volume = 100;  // percent
    int32_t Tempo = 100;   // percent
    int32_t Balance = 50;  // 0 left, 50 centre, 100 right

    void Reset() override;
    // A direct copy of the fields, from another music only.
    void Assign(TCatalogBaseItem& source) override;
    void DescribeField(int id, TCatalogVarData& d, bool reading) override;
    bool Equals(const TQelMusic& other) const;
};

// A sound reference: a file of the "Sound" folder; "(OFF)" is silence.
class TQelSound : public TCatalogBaseItem {
public:
    TQelSound() { Reset(); }
    std::string FileName;
    int32_t Volume = 100;
    int32_t Tempo = 100;
    int32_t Balance = 50;

    void Reset() override;
    void Assign(TCatalogBaseItem& source) override;
    void DescribeField(int id, TCatalogVarData& d, bool reading) override;
    bool Equals(const TQelSound& other) const;
};

// One member of the test-play party.
class TQelTestPlayerItem : public TCatalogItem {
public:
    explicit TQelTestPlayerItem(int id) : TCatalogItem(id) { Reset(); }
    int32_t HeroId = 1;
    int32_t Level = 1;
    // Item ids of slots 0..4: weapon, shield, armour, helmet, accessory.
    std::array<uint16_t, 5> Equipment{};

    // The item id of a slot; 0 outside 0..4.
    int EquipmentAt(int slot) const { return slot >= 0 && slot < 5 ? Equipment[static_cast<size_t>(slot)] : 0; }

    void Reset() override;
    void DescribeField(int id, TCatalogVarData& d, bool reading) override;
};

class TQelTestPlayer : public TCatalogOf<TQelTestPlayerItem> {
public:
    TQelTestPlayerItem* MemberAt(int index) const { return ItemAt(index); }
};

// The system settings (database entry 22).
class TQelSystem : public TCatalogBaseItem {
public:
    TQelSystem() { Reset(); }

    int32_t Unused10 = 2000;
    std::string BoatGraphic, ShipGraphic, AirshipGraphic;
    int32_t BoatIndex = 0, ShipIndex = 0, AirshipIndex = 0;
    std::string TitleGraphic, GameOverGraphic, SystemGraphic, System2Graphic;
    // Initial party: PartyCount 16-bit hero ids (little-endian) in Party.
    int32_t PartyCount = 1;
    std::vector<uint8_t> Party;
    // Main-menu command kinds: 1 items, 2 skills, 3 equipment, 4 save,
    // 5 status, 6 row, 7 order, 8 wait mode; others are skipped.
    int32_t MenuCommandCount = 1;
    std::vector<uint8_t> MenuCommands;
    TQelMusic TitleMusic, BattleMusic, VictoryMusic, InnMusic, BoatMusic, ShipMusic, AirshipMusic, GameOverMusic;
    TQelSound CursorSound, DecisionSound, CancelSound, BuzzerSound, BattleStartSound, EscapeSound,
        EnemyAttackSound, EnemyDamageSound, HeroDamageSound, EvasionSound, EnemyDeathSound, ItemUseSound;
    uint8_t TeleportEraseTransition = 0, TeleportShowTransition = 0;
    uint8_t BattleStartEraseTransition = 0, BattleStartShowTransition = 0;
    uint8_t BattleEndEraseTransition = 0, BattleEndShowTransition = 0;
    int32_t WallpaperStyle = 0;  // 0 stretched, 1 tiled
    int32_t FontKind = 0;
    int32_t Unused81 = 1;
    uint8_t Unused82 = 1;
    std::string TestBackdrop;
    TQelTestPlayer TestParty;
    int32_t SaveCount = 0;
    int32_t Unused94 = 1;
    int32_t Unused95 = 0;
    int32_t Unused96 = 0;  // not touched by Reset
    int32_t EquipByJob = 0;
    int32_t Unused98 = 0;
    int32_t ShowFrame = 0;
    std::string FrameGraphic;
    bool MirrorAnimations = false;

    // Hero id of initial party entry `index`; 0 outside 0..PartyCount-1 or
    // past the stored block.
    int PartyMemberAt(int index) const;
    // Menu command kind of entry `index`; 0 outside 0..MenuCommandCount-1 or
    // past the stored block.
    int MenuCommandAt(int index) const;
    // The eight musics in chunk order (31..38), the twelve sounds (41..52).
    TQelMusic* MusicAt(int index);
    TQelSound* SoundAt(int index);

    void Reset() override;
    void DescribeField(int id, TCatalogVarData& d, bool reading) override;
    // Counts the save (SaveCount + 1) before writing.
    void SaveToStream(TWriteStream& s) override;

private:
    uint8_t* TransitionAt(int index);
};

// The eleven texts of one shop style.
struct TQelVocabularyShop {
    std::string Greeting, GreetingAgain, Buy, Sell, Leave, BuyWhich, BuyHowMany, Bought, SellWhich, SellHowMany,
        Sold;
    std::string* TextAt(int index);
};

// The five texts of one inn style.
struct TQelVocabularyInn {
    std::string Offer, AfterPrice, Question, Stay, Cancel;
    std::string* TextAt(int index);
};

// Every word and message the game shows outside the records (entry 21).
class TQelVocabulary : public TCatalogBaseItem {
public:
    TQelVocabulary() { Reset(); }

    std::string FirstStrike, EscapeFailure, Victory, Defeat, ExpReceived, GoldFoundBefore, GoldFoundAfter,
        ItemFound;
    std::array<std::string, 25> Unused11to35;
    std::string LevelUp, SkillLearned, BattleStart, Miss;
    std::array<TQelVocabularyShop, 3> Shops;
    std::array<TQelVocabularyInn, 2> Inns;
    std::string Possessed, Equipped, Currency;
    std::string Fight, Auto, Escape;
    std::string Unused104, Unused105;
    std::string MenuItem, MenuSkill, MenuEquip, MenuSave, MenuEnd;
    std::string NewGame, Continue, Shutdown;
    std::string MenuStatus, MenuRow, MenuOrder, WaitOn, WaitOff;
    std::string LevelWord, HpWord, SpWord, NormalCondition, ExpWord, LevelShort, HpShort, SpShort, SkillCost;
    std::string AttackWord, DefenseWord, SpiritWord, AgilityWord;
    std::string WeaponWord, ShieldWord, ArmorWord, HelmetWord, AccessoryWord;
    std::string SavePrompt, LoadPrompt, FileLabel;
    std::string EndQuestion, EndYes, EndNo;

    // The shop texts of style 0..2, the inn texts of style 0..1; nullptr for
    // any other style.
    TQelVocabularyShop* ShopTerms(int style);
    TQelVocabularyInn* InnTerms(int style);
    // The text of chunk `id`; nullptr for an id the vocabulary has not.
    std::string* TextOf(int id);

    void Reset() override;
    void DescribeField(int id, TCatalogVarData& d, bool reading) override;
};

class TQelSwitchItem : public TCatalogItem {
public:
    explicit TQelSwitchItem(int id) : TCatalogItem(id) {}
    void Reset() override { Name.clear(); }
    void DescribeField(int id, TCatalogVarData& d, bool reading) override;
};

class TQelVariableItem : public TCatalogItem {
public:
    explicit TQelVariableItem(int id) : TCatalogItem(id) {}
    void Reset() override { Name.clear(); }
    void DescribeField(int id, TCatalogVarData& d, bool reading) override;
};

class TQelSwitch : public TCatalogOf<TQelSwitchItem> {
public:
    TQelSwitchItem* SwitchById(int id) const;
};

class TQelVariable : public TCatalogOf<TQelVariableItem> {
public:
    TQelVariableItem* VariableById(int id) const;
};
