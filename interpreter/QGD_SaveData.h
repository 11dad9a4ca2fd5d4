#pragma once
// The owner of every run-time state object of a game, and the save files of
// the fifteen slots.
//
// TQelgSaveData creates the state objects (and stores them in their
// globals), resets them all to new-game values, starts a new game at the
// map tree's start position, and writes and reads "Save01.qsd" ..
// "Save15.qsd": the header string "QelSaveData", then entries 100..114 in
// ascending order, each a variable-length id, a variable-length length and
// that many bytes of body (the header, system record, screen, pictures,
// party walker, boat, ship, airship, heroes, party info, teleports, live
// map, panorama, main interpreter and common events).
//
// A save is built in memory and written to a temporary file beside the slot,
// which replaces the slot only once complete: a failed save keeps the old
// file. A load reads the whole file and checks the header and the framing of
// every entry before the running game is touched; a file that fails that
// check, or whose entries cannot be read, leaves the game as it was.
//
// TQelgSaveHeader is the small record at the front of a save that the load
// screen shows: save time, the leader's name, level and HP, and the faces.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "database/Catalog.h"

class TQelgSaveHeader : public TCatalogBaseItem {
public:
    TQelgSaveHeader() { Reset(); }

    // Local date and time of the save as days from 30 December 1899 with
    // the time of day as the fraction; 0 = no save.
    double SaveTime = 0;
    std::string LeaderName;
    int32_t LeaderLevel = 0;
    int32_t LeaderHp = 0;
    std::array<std::string, 4> FaceNames;
    std::array<int32_t, 4> FaceIndexes{};

    // Where the save time comes from (tests install a fixed time).
    double (*Now)() = LocalDateTimeNow;

    void Reset() override;
    void DescribeField(int id, TCatalogVarData& d, bool reading) override;
    // Fills the fields from the running game, then writes.
    void SaveToStream(TWriteStream& s) override;

    // Member i's face (0..3); empty and 0 outside.
    std::string GetFaceName(int index) const;
    int GetFaceIndex(int index) const;

    // The local date and time now, as SaveTime counts it.
    static double LocalDateTimeNow();

private:
    void FillFromGame();
};

class TQelgSaveData {
public:
    static constexpr int SlotCount = 15;
    static constexpr const char* FileHeader = "QelSaveData";

    // Creates every run-time state object (each reset by its constructor).
    TQelgSaveData();
    // Frees them all.
    ~TQelgSaveData();
    TQelgSaveData(const TQelgSaveData&) = delete;
    TQelgSaveData& operator=(const TQelgSaveData&) = delete;

    // Set by ReadSlotHeader: loads read the save header only.
    bool HeaderOnly = false;

    // Every state object at its new-game values, in the fixed order.
    void ResetAll();
    // ResetAll, then the field scene teleports the party to the start
    // position; raises "You must set a starting party position." when the
    // map tree has none.
    void StartNewGame();

    // The save file's bytes.
    void SaveToStream(TWriteStream& s);
    // Reads the entries of a checked file into the state (raises EReadError
    // for a wrong header string; other failures of the entries' readers
    // pass on).
    void LoadFromStream(TReadStream& s);
    // Writes the save to `path` through a temporary file; raises the file
    // error when it cannot be written (the old file is kept).
    void SaveToFile(const std::string& path);
    // Unless HeaderOnly, the game is replaced by the file's; false (and a
    // message on standard error) when the file cannot be read or is
    // damaged, the running game then being as it was.
    bool LoadFromFile(const std::string& path);

    // The folder of the save files, then "Save%.2d.qsd".
    std::string GetSlotFileName(int slot);
    // False, with the reason on standard error, when the save could not be
    // written; the slot's previous file is then unchanged.
    bool SaveSlot(int slot);
    // False when the slot has no file or its file cannot be loaded.
    bool LoadSlot(int slot);
    // Only the save header (reset first); false when the slot has no file
    // or it cannot be read.
    bool ReadSlotHeader(int slot);

    // The folder saves go to: the game folder, or with a read-only game
    // folder the documents folder's sub-folder named after the game.
    static std::string SaveFolder();

private:
    // The folder that was made for saving (made once).
    std::string MadeFolder;
    // Whether the bytes are a header string and well-framed entries.
    static bool CheckFraming(const std::vector<uint8_t>& bytes);
};

// The save data and its header; created by the main form at start-up.
extern TQelgSaveData* QelgSaveData;
extern TQelgSaveHeader* QelgSaveHeader;
// The battle-event interpreter, which the save data creates and frees with
// the rest of the run-time state (it is not saved).
class TQelgBattleScripter;
extern TQelgBattleScripter* QelgBattleScripter;
