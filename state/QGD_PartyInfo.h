#pragma once
// What belongs to the party as a whole: which heroes walk in it and in which
// order (at most four), the inventory, the gold, the two count-down timers,
// the battle, victory, defeat, escape, turn and step counters, and a face
// sheet per member. It also answers whether an item may be used now and
// gives the party averages and the fatigue that battle conditions test.
//
// Saved as one chunk list (entry 109 of a save file). Values read from a
// save are brought into the ranges the rest of the game relies on: at most
// four distinct existing heroes, an inventory of distinct existing items in
// ascending id order with counts 1..99, gold 0..999999 and timers of at most
// 359999 frames.
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "database/Catalog.h"
#include "media/NimbraSheet.h"

class TQelgPlayerItem;

class TQelgPartyInfo : public TCatalogBaseItem {
public:
    static constexpr int MaxMembers = 4;
    static constexpr int MaxItemCount = 99;
    static constexpr int32_t MaxGold = 999999;
    static constexpr int32_t MaxTimerFrames = 359999;

    // One inventory entry.
    struct TItemEntry {
        int32_t Id = 0;
        int32_t Count = 0;  // 1..99
        int32_t Uses = 0;   // uses consumed of one piece (0..255)
    };
    // One count-down timer.
    struct TTimer {
        int32_t Frames = 0;
        bool Running = false;
        bool Visible = false;   // shown on the map
        bool InBattle = false;  // keeps running and shown in battle
    };

    // Creates the four 48x48 face sheets (index 0 transparent), then Reset.
    TQelgPartyInfo();
    ~TQelgPartyInfo() override;

    std::vector<int32_t> Members;  // hero ids in party order
    std::vector<TItemEntry> Inventory;  // ascending ids
    int32_t Gold = 0;
    std::array<TTimer, 2> Timers{};
    int32_t Battles = 0, Defeats = 0, Escapes = 0, Victories = 0;
    int32_t Turns = 0;  // of the current battle
    int32_t Steps = 0;

    // The initial party of the database (heroes that exist), empty
    // inventory, gold 0, timers stopped and cleared, counters 0.
    void Reset() override;
    // The base read, then the faces reloaded and the party walker's sprite
    // taken again.
    void LoadFromStream(TReadStream& s) override;
    void DescribeField(int id, TCatalogVarData& d, bool reading) override;

    // ------------------------------------------------------------ members
    int MemberCount() const { return static_cast<int>(Members.size()); }
    // The hero of slot i; nullptr outside 0 .. MemberCount - 1.
    TQelgPlayerItem* MemberAt(int index) const;
    // Nothing with four members or when the hero is already in the party.
    void AddMember(int heroId);
    // The later members move up one slot with their faces.
    void RemoveMember(int heroId);
    bool HasMember(int heroId) const;

    // The member's current face into sheet i (nothing past the members).
    void LoadMemberFace(int index);
    TNimbraSheet* FaceSheet(int index) const;
    // The whole sheet at (x, y) on the screen board.
    void DrawFace(int index, int x, int y);

    // ---------------------------------------------------------- inventory
    int InventorySize() const { return static_cast<int>(Inventory.size()); }
    int ItemIdAt(int index) const;
    int ItemCountAt(int index) const;
    int ItemCount(int itemId) const;
    // Pieces worn in the members' equipment slots.
    int EquippedCount(int itemId) const;
    // Held or worn.
    bool HasItem(int itemId) const;
    void AddItems(int itemId, int n);
    void RemoveItems(int itemId, int n);
    // One use of a limited-use item that does not invoke a skill: when the
    // uses reach the item's number of uses, one piece is removed.
    void UseItem(int itemId);
    // Whether the item may be used now (in the menu or in battle).
    bool CanUseItem(int itemId);

    // --------------------------------------------------------------- gold
    void GainGold(int n);
    void LoseGold(int n);

    // ------------------------------------------------------------- timers
    // which: 0 timer 1, 1 timer 2 (others are ignored).
    void SetTimer(int which, int seconds);
    void StartTimer(int which, bool visible, bool inBattle);
    void StopTimer(int which);
    int GetTimer1Seconds() const { return Timers[0].Frames / 60; }
    int GetTimer2Seconds() const { return Timers[1].Frames / 60; }
    // One frame of every running timer; a changed second makes the live
    // events choose their pages again; below one second the timer stops.
    void UpdateTimers();

    // ----------------------------------------------------------- counters
    void CountBattle() { Battles += 1; }
    void CountVictory() { Victories += 1; }
    void CountDefeat() { Defeats += 1; }
    void CountEscape() { Escapes += 1; }
    void CountStep() { Steps += 1; }
    void ResetTurns() { Turns = 0; }
    void CountTurn() { Turns += 1; }
    // a = 0: exactly turn b; otherwise turn b and every a-th turn after it.
    bool IsTurn(int a, int b) const;

    // Averages over the members (integer division), at least 1.
    int AverageAgility() const;
    int AverageLevel() const;
    // 0 fresh .. 100 exhausted, from the members' HP and SP; 0 for an empty
    // party.
    int GetFatigue() const;

protected:
    void AfterLoad() override;
    void BeforeSave() override;

private:
    std::array<std::unique_ptr<TNimbraSheet>, MaxMembers> Faces;
    // The save's byte blocks and counts (filled before a save, parsed after
    // a load).
    int32_t SavedMemberCount = 0;
    std::vector<uint8_t> MemberBytes;
    int32_t SavedInventorySize = 0;
    std::vector<uint8_t> ItemIdBytes, ItemCountBytes, ItemUseBytes;

    void ClearFaces();
    void ReloadFaces();
};

// The one party info. The save data creates, resets and frees it.
extern TQelgPartyInfo* QelgPartyInfo;

