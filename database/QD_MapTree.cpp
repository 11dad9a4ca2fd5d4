/*
 * Keeps the tree of maps and areas, reads and writes it as one file, and answers which settings,
 * encounters and target map apply to a map id. Load passes through LoadFromFile to ReadTreeFile,
 * which needs the entries in place before it can turn the stored order into pointers. TreeOrder
 * points at entries owned by the list, so both have to be cleared and rebuilt together. The
 * queries walk upwards through ParentId, where a setting of 0 means that the parent decides.
 */
#include "database/QD_MapTree.h"

#include "database/QD_Resource.h"
#include "platform/Files.h"

namespace {
const char* const kNoSuchMap = "Event script referenced a map that does not exist.";
}

// --- TQelEncountItem ---------------------------------------------------------

void TQelEncountItem::DescribeField(int id, TCatalogVarData& d, bool)
{
    if (id == 1) d.SetInteger(MonsterGroupId, 0);
}

// --- TQelMapTreeEntry --------------------------------------------------------

void TQelMapTreeEntry::Reset()
{
    MusicKind = 0;
    Music.Reset();
    BackdropKind = 0;
    BackdropName.clear();
    TeleportKind = 0;
    EscapeKind = 0;
    SaveKind = 0;
    Encounters.Clear();
    EncounterSteps = 25;
}

void TQelMapTreeEntry::DescribeField(int id, TCatalogVarData& d, bool)
{
    switch (id) {
    case 1: d.SetString(Name, true); break;
    case 2: d.SetInteger(ParentId, 0); break;
    case 3: d.SetInteger(EditorValue3, 0); break;
    case 4: d.SetBlock(EntryKind); break;
    case 5: d.SetInteger(EditorValue5, 0); break;
    case 6: d.SetInteger(EditorValue6, 0); break;
    case 7: d.SetBoolean(EditorFlag7, false); break;
    case 11: d.SetBlock(MusicKind); break;
    case 12: d.SetRecord(Music); break;
    case 21: d.SetBlock(BackdropKind); break;
    case 22: d.SetString(BackdropName, true); break;
    case 31: d.SetBlock(TeleportKind); break;
    case 32: d.SetBlock(EscapeKind); break;
    case 33: d.SetBlock(SaveKind); break;
    case 41: d.SetList(Encounters); break;
    case 44: d.SetInteger(EncounterSteps, 25); break;
    case 51: d.SetBlock(AreaRect); break;
    default: break;
    }
}

// --- TQelMapStartPosition ----------------------------------------------------

void TQelMapStartPosition::DescribeField(int id, TCatalogVarData& d, bool)
{
    // Chunks 1..3, 11..13, 21..23, 31..33.
    const int kind = id / 10, field = id % 10 - 1;
    if (id >= 1 && kind <= 3 && field >= 0 && field <= 2)
        d.SetInteger(Positions[static_cast<size_t>(kind)][static_cast<size_t>(field)], 0);
}

void TQelMapStartPosition::SetPosition(int kind, int mapId, int x, int y)
{
    if (kind >= 0 && kind <= 3) Positions[static_cast<size_t>(kind)] = {mapId, x, y};
}

// --- TQelMapTreeList ---------------------------------------------------------

void TQelMapTreeList::Load() { LoadFromFile(AddTrailingBackslash(GameFolder) + "Velmor.qmt"); }

void TQelMapTreeList::LoadFromFile(const std::string& path)
{
    // Read before anything is cleared, so a file that cannot be read leaves the present tree
    // untouched, while damaged contents empty it.
    std::vector<uint8_t> bytes = platform::readFile(path);
    TReadStream s(bytes);
    ReadTreeFile(s);
}

void TQelMapTreeList::ReadTreeFile(TReadStream& s)
{
    Clear();
    TreeOrder.clear();
    ActiveMapId = 0;
    StartPositions.Reset();
    try {
        if (ReadString(s) != MapTreeHeader) RaiseReadError();
        LoadFromStream(s);
        uint32_t n = ReadLength(s);
        TreeOrder.reserve(n);
        // The file stores ids, and one that names no entry raises, which discards the whole tree
        // below.
        for (uint32_t i = 0; i < n; ++i) TreeOrder.push_back(EntryById(ReadVarInt(s)));
        ActiveMapId = ReadVarInt(s);
        StartPositions.LoadFromStream(s);
    } catch (...) {
        // Nothing half-read stays behind.
        Clear();
        TreeOrder.clear();
        ActiveMapId = 0;
        StartPositions.Reset();
        throw;
    }
}

// The sequence must match ReadTreeFile step by step: header, entries, number of ordered entries,
// their ids, active map, start positions.
void TQelMapTreeList::WriteTreeFile(TWriteStream& s)
{
    WriteString(s, MapTreeHeader);
    SaveToStream(s);
    WriteVarInt(s, static_cast<int32_t>(TreeOrder.size()));
    for (const TQelMapTreeEntry* e : TreeOrder) WriteVarInt(s, e->Id);
    WriteVarInt(s, ActiveMapId);
    StartPositions.SaveToStream(s);
}

void TQelMapTreeList::SaveToFile(const std::string& path)
{
    TWriteStream s;
    WriteTreeFile(s);
    platform::writeFileAtomic(path, s.Data());
}

void TQelMapTreeList::SetTreeOrderById()
{
    // Rebuilds the pointers in the order in which the list itself is iterated.
    TreeOrder.clear();
    for (TQelMapTreeEntry& e : *this) TreeOrder.push_back(&e);
}

TQelMapTreeEntry* TQelMapTreeList::EntryById(int mapId) const { return RequireItem(FindById(mapId), kNoSuchMap); }

TQelMapTreeEntry* TQelMapTreeList::EntryAt(int index) const { return RequireItem(ItemAt(index), kNoSuchMap); }

uint8_t TQelMapTreeList::settingOf(const TQelMapTreeEntry& e, TQelInherited what)
{
    switch (what) {
    case TQelInherited::Music: return e.MusicKind;
    case TQelInherited::Backdrop: return e.BackdropKind;
    case TQelInherited::Teleport: return e.TeleportKind;
    case TQelInherited::Escape: return e.EscapeKind;
    case TQelInherited::Save: return e.SaveKind;
    }
    // Reached only by a value outside the enumeration; it then counts as inherited.
    return 0;
}

// Finds the nearest entry, starting with the map itself, whose setting is not 0. If map 5 has 0
// and its parent 2 has 1, entry 2 is returned. An unknown map id, or a chain that ends at parent 0
// without a setting, gives null.
TQelMapTreeEntry* TQelMapTreeList::InheritedEntry(int mapId, TQelInherited what) const
{
    TQelMapTreeEntry* e = FindById(mapId);
    // A chain without repeats has at most Count() entries, so the limit ends a loop of parents
    // that would otherwise never stop.
    for (int steps = 0; e && steps < Count(); ++steps) {
        if (settingOf(*e, what) != 0) return e;
        if (e->ParentId == 0) break;
        e = EntryById(e->ParentId);  // a parent that names no entry raises
    }
    return nullptr;
}

bool TQelMapTreeList::InheritedPermission(int mapId, TQelInherited what, bool current) const
{
    const TQelMapTreeEntry* e = InheritedEntry(mapId, what);
    // An entry with any other nonzero setting forbids; current is used only when no entry decides.
    return e ? settingOf(*e, what) == PermissionAllowed : current;
}

std::vector<TQelMapTreeEntry*> TQelMapTreeList::EncounterEntries(int mapId, int x, int y) const
{
    std::vector<TQelMapTreeEntry*> out;
    // Takes the map's own entry wherever (x, y) lies, plus areas directly below it that contain
    // the point. The result follows list order and points into the list.
    for (TQelMapTreeEntry& e : *this)
        if (e.Id == mapId || (e.IsArea() && e.ParentId == mapId && e.AreaRect.Contains(x, y))) out.push_back(&e);
    return out;
}

int TQelMapTreeList::TeleportMapId(int mapId) const
{
    const TQelMapTreeEntry* e = FindById(mapId);
    // An area has no map of its own, so its parent's id is used; unknown ids come back unchanged.
    return e && e->IsArea() ? e->ParentId : mapId;
}
TQelMapTreeList* QelMapTree = nullptr;
