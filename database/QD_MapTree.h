#pragma once
// The map tree (Velmor.qmt): every map's name, parent, the settings maps
// inherit down the tree (music, battle backdrop, teleport, escape and save
// permissions), the random-encounter troops and rate, and the new game's
// start positions of the party and the three vehicles.
//
// File: the header string, the entry list (list encoding), the tree order
// (a count and that many map ids), the active map id and the start-position
// record.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "database/Catalog.h"
#include "database/QD_System.h"

// The header string of the map-tree file and of the map files.
inline constexpr const char* MapTreeHeader = "QelMapTree";

// One troop that may be met on a map.
class TQelEncountItem : public TCatalogItem {
public:
    explicit TQelEncountItem(int id) : TCatalogItem(id) { Reset(); }
    int32_t MonsterGroupId = 1;

    void Reset() override { MonsterGroupId = 1; }
    void DescribeField(int id, TCatalogVarData& d, bool reading) override;
};

class TQelEncount : public TCatalogOf<TQelEncountItem> {
public:
    // nullptr past the end.
    TQelEncountItem* EncounterAt(int index) const { return ItemAt(index); }
};

// The rectangle of an area inside its parent map, in tiles: left and top
// inside, right and bottom outside. Stored as four little-endian 32-bit values.
struct TQelAreaRect {
    int32_t Left = 0, Top = 0, Right = 0, Bottom = 0;
    bool Contains(int x, int y) const { return x >= Left && x < Right && y >= Top && y < Bottom; }
};
static_assert(sizeof(TQelAreaRect) == 16);

// Values of the inherited settings: 0 inherit from the parent.
enum : uint8_t {
    EntryKindArea = 2,     // EntryKind: a rectangle of the parent map
    MusicKindKeep = 1,     // MusicKind: the music that plays goes on
    MusicKindPlay = 2,     // MusicKind: play Music
    BackdropKindTerrain = 1,
    BackdropKindName = 2,  // use BackdropName
    PermissionAllowed = 1,
    PermissionForbidden = 2,
};

// One map (or area) of the tree; its id is the map id.
class TQelMapTreeEntry : public TCatalogItem {
public:
    explicit TQelMapTreeEntry(int id) : TCatalogItem(id) { Reset(); }

    int32_t ParentId = 0;  // 0 at the top of the tree
    int32_t EditorValue3 = 0;
    uint8_t EntryKind = 0;  // EntryKindArea, or a map
    int32_t EditorValue5 = 0;
    int32_t EditorValue6 = 0;
    bool EditorFlag7 = false;
    uint8_t MusicKind = 0;
    TQelMusic Music;
    uint8_t BackdropKind = 0;
    std::string BackdropName;
    uint8_t TeleportKind = 0;
    uint8_t EscapeKind = 0;
    uint8_t SaveKind = 0;
    TQelEncount Encounters;
    int32_t EncounterSteps = 25;
    TQelAreaRect AreaRect;

    bool IsArea() const { return EntryKind == EntryKindArea; }

    // Chunks 1 to 7 and 51 keep their values: entries are loaded once, into
    // new objects.
    void Reset() override;
    void DescribeField(int id, TCatalogVarData& d, bool reading) override;
};

// The new game's start positions: kind 0 the party, 1..3 the vehicles.
// Map id 0 means no start position.
class TQelMapStartPosition : public TCatalogBaseItem {
public:
    TQelMapStartPosition() { Reset(); }
    // [kind][0 map id, 1 x, 2 y], stored in chunks 10 * kind + 1 .. + 3.
    std::array<std::array<int32_t, 3>, 4> Positions{};

    // The field of that kind; 0 for any other kind.
    int MapIdOf(int kind) const { return fieldOf(kind, 0); }
    int XOf(int kind) const { return fieldOf(kind, 1); }
    int YOf(int kind) const { return fieldOf(kind, 2); }
    void SetPosition(int kind, int mapId, int x, int y);

    void Reset() override { Positions = {}; }
    void DescribeField(int id, TCatalogVarData& d, bool reading) override;

private:
    int fieldOf(int kind, int field) const
    {
        return kind >= 0 && kind <= 3 ? Positions[static_cast<size_t>(kind)][static_cast<size_t>(field)] : 0;
    }
};

// The settings a map takes from the first entry up its parent chain whose
// value is not 0.
enum class TQelInherited { Music, Backdrop, Teleport, Escape, Save };

class TQelMapTreeList : public TCatalogOf<TQelMapTreeEntry> {
public:
    // The entries in the editor's tree order (not owned).
    std::vector<TQelMapTreeEntry*> TreeOrder;
    int32_t ActiveMapId = 0;
    TQelMapStartPosition StartPositions;

    // Reads GameFolder's Velmor.qmt.
    void Load();
    // Raises the file-open error, EReadError for a wrong header or damaged
    // data, the map lookup's message for a tree-order id without an entry.
    void LoadFromFile(const std::string& path);
    void ReadTreeFile(TReadStream& s);
    // The writers of the same file (the sample-game writer uses them).
    void SaveToFile(const std::string& path);
    void WriteTreeFile(TWriteStream& s);
    // Sets TreeOrder to the entries in id order.
    void SetTreeOrderById();

    // Raise "Event script referenced a map that does not exist." when none.
    TQelMapTreeEntry* EntryById(int mapId) const;
    TQelMapTreeEntry* EntryAt(int index) const;

    // The first entry from the map up through its parents whose setting is
    // not 0, or nullptr (nor is one found for a map without entry). A parent
    // id that names no entry raises the map lookup's message. The walk takes
    // at most as many steps as there are entries, so a loop of parents
    // cannot hang it.
    TQelMapTreeEntry* InheritedEntry(int mapId, TQelInherited what) const;
    // The inherited permission: true when allowed, false when forbidden,
    // `current` when no entry up the tree says.
    bool InheritedPermission(int mapId, TQelInherited what, bool current) const;
    // The entries whose encounters the party may meet on the map at tile
    // (x, y), in list order: the map's own entry and every area of that map
    // whose rectangle holds the tile.
    std::vector<TQelMapTreeEntry*> EncounterEntries(int mapId, int x, int y) const;
    // The map a teleport to this entry reaches: an area's parent map.
    int TeleportMapId(int mapId) const;

private:
    static uint8_t settingOf(const TQelMapTreeEntry& e, TQelInherited what);
};

// The game's map tree, created and loaded at start-up by the main form and
// freed when it is destroyed.
extern TQelMapTreeList* QelMapTree;
