#pragma once
// The database root: the eighteen global tables and records of the game's
// database and the reader of the database file "Velmor.qdb".
//
// File: the header string "QELDATABASE", then entries up to the end of the
// file (varint entry id, varint length, payload; no closing 0). A table entry
// holds that table's list encoding, a record entry its record encoding.
// Entries nothing reads are skipped by their length.
//
// Start-up: `QelDatabaseRoot = new TQelDatabaseRoot; QelDatabaseRoot->Load();`
// (or own it in a std::unique_ptr); deleting the root frees the globals.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "database/Catalog.h"

class TQelPlayer;
class TQelSkill;
class TQelItem;
class TQelMonster;
class TQelMonGroup;
class TQelGround;
class TQelAttrib;
class TQelStatus;
class TQelAnimation;
class TQelChipSet;
class TQelVocabulary;
class TQelSystem;
class TQelSwitch;
class TQelVariable;
class TQelCommonEvent;
class TQelJob;
class TQelAnimation2;
class TQelBattle;

// The globals (nullptr while no root exists).
extern TQelPlayer* QelPlayer;          // entry 11
extern TQelSkill* QelSkill;            // entry 12
extern TQelItem* QelItem;              // entry 13
extern TQelMonster* QelMonster;        // entry 14
extern TQelMonGroup* QelMonGroup;      // entry 15
extern TQelGround* QelGround;          // entry 16
extern TQelAttrib* QelAttrib;          // entry 17
extern TQelStatus* QelStatus;          // entry 18
extern TQelAnimation* QelAnimation;    // entry 19
extern TQelChipSet* QelChipSet;        // entry 20
extern TQelVocabulary* QelVocabulary;  // entry 21
extern TQelSystem* QelSystem;          // entry 22
extern TQelSwitch* QelSwitch;          // entry 23
extern TQelVariable* QelVariable;      // entry 24
extern TQelCommonEvent* QelCommonEvent;  // entry 25
extern TQelJob* QelJob;                // entry 30
extern TQelAnimation2* QelAnimation2;  // entry 32
extern TQelBattle* QelBattle;          // entry 29

// The identifying string at the start of the database file.
inline constexpr const char* QelDatabaseHeader = "QELDATABASE";

class TQelDatabaseRoot {
public:
    // Creates the eighteen globals, then Reset.
    TQelDatabaseRoot();
    // Frees the globals and sets them to nullptr.
    ~TQelDatabaseRoot();
    TQelDatabaseRoot(const TQelDatabaseRoot&) = delete;
    TQelDatabaseRoot& operator=(const TQelDatabaseRoot&) = delete;

    // Every table to one item with id 1 at its reset values, every record
    // reset, the cache emptied.
    void Reset();
    // GameFolder + "Velmor.qdb".
    void Load();
    // Reads the file; the reset is skipped when the file has the size and
    // modification time of the one loaded last. Raises EFOpenError for a
    // missing file and EReadError for a bad one.
    void LoadFromFile(const std::string& path);
    // The header string, then every entry up to the end of the data.
    void LoadFromStream(TReadStream& s);

    // Writes the database file (tools and tests; the game never writes it):
    // the header, then every entry in file order. Adds 1 to the system
    // record's save count, as every save of that record does.
    void SaveToStream(TWriteStream& s);

    // Clears a table and gives it items 1..count.
    static void ResetList(TCatalog& list, int count);

    int64_t CachedSize = 0;
    int64_t CachedAge = 0;

private:
    struct TEntry {
        int Id;
        TCatalog* Table;
        TCatalogBaseItem* Record;
    };
    std::vector<TEntry> Entries;  // in file order
    std::vector<std::unique_ptr<TCatalog>> OwnedTables;
    std::vector<std::unique_ptr<TCatalogBaseItem>> OwnedRecords;

    template <class T, class G>
    void CreateTable(G*& global, int entryId);
    template <class T, class G>
    void CreateRecord(G*& global, int entryId);
};

// The one root (created at start-up by the main form).
extern TQelDatabaseRoot* QelDatabaseRoot;
