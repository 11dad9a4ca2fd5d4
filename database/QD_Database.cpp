/*
 * Creates the game's database tables and records, publishes them through global pointers, and
 * reads and writes them as one file. The root owns the objects; the globals and Entries only point
 * at them. Entries drives the rest: resetting, loading and saving find their targets there by id,
 * so an object that is not entered there takes part in none of them. Loading a file first resets
 * the data, unless the file looks unchanged, and then parses the stream entry by entry.
 */
#include "database/QD_Database.h"

#include <algorithm>
#include <cstring>

#include "database/QD_Animation.h"
#include "database/QD_BattleSet.h"
#include "database/QD_ChipSet.h"
#include "database/QD_Event.h"
#include "database/QD_Item.h"
#include "database/QD_MonGroup.h"
#include "database/QD_Monster.h"
#include "database/QD_Player.h"
#include "database/QD_Resource.h"
#include "database/QD_System.h"
#include "platform/Files.h"


TQelPlayer* QelPlayer = nullptr;
TQelSkill* QelSkill = nullptr;
TQelItem* QelItem = nullptr;
TQelMonster* QelMonster = nullptr;
TQelMonGroup* QelMonGroup = nullptr;
TQelGround* QelGround = nullptr;
TQelAttrib* QelAttrib = nullptr;
TQelStatus* QelStatus = nullptr;
TQelAnimation* QelAnimation = nullptr;
TQelChipSet* QelChipSet = nullptr;
TQelVocabulary* QelVocabulary = nullptr;
TQelSystem* QelSystem = nullptr;
TQelSwitch* QelSwitch = nullptr;
TQelVariable* QelVariable = nullptr;
TQelCommonEvent* QelCommonEvent = nullptr;
TQelJob* QelJob = nullptr;
TQelAnimation2* QelAnimation2 = nullptr;
TQelBattle* QelBattle = nullptr;

TQelDatabaseRoot* QelDatabaseRoot = nullptr;

// T names the class to create and G is deduced from the global. The raw pointers are taken before
// the move, which hands over ownership but leaves the object at its address, so they stay valid.
// An entry has either Table or Record set, and the loops below choose by that.
template <class T, class G>
void TQelDatabaseRoot::CreateTable(G*& global, int entryId)
{
    auto table = std::make_unique<T>();
    global = table.get();
    Entries.push_back({entryId, table.get(), nullptr});
    OwnedTables.push_back(std::move(table));
}

template <class T, class G>
void TQelDatabaseRoot::CreateRecord(G*& global, int entryId)
{
    auto record = std::make_unique<T>();
    global = record.get();
    Entries.push_back({entryId, nullptr, record.get()});
    OwnedRecords.push_back(std::move(record));
}

TQelDatabaseRoot::TQelDatabaseRoot()
{
    CreateTable<TQelPlayer>(QelPlayer, 11);
    CreateTable<TQelSkill>(QelSkill, 12);
    CreateTable<TQelItem>(QelItem, 13);
    CreateTable<TQelMonster>(QelMonster, 14);
    CreateTable<TQelMonGroup>(QelMonGroup, 15);
    CreateTable<TQelGround>(QelGround, 16);
    CreateTable<TQelAttrib>(QelAttrib, 17);
    CreateTable<TQelStatus>(QelStatus, 18);
    CreateTable<TQelAnimation>(QelAnimation, 19);
    CreateTable<TQelChipSet>(QelChipSet, 20);
    CreateRecord<TQelVocabulary>(QelVocabulary, 21);
    CreateRecord<TQelSystem>(QelSystem, 22);
    CreateTable<TQelSwitch>(QelSwitch, 23);
    CreateTable<TQelVariable>(QelVariable, 24);
    CreateTable<TQelCommonEvent>(QelCommonEvent, 25);
    CreateTable<TQelJob>(QelJob, 30);
    CreateTable<TQelAnimation2>(QelAnimation2, 32);
    CreateRecord<TQelBattle>(QelBattle, 29);
    // Has to come last: Reset works through Entries and would miss a table created after it.
    Reset();
}

// The globals are cleared in the body, before the owning vectors are destroyed, so they are
// already null while the tables and records are being freed.
TQelDatabaseRoot::~TQelDatabaseRoot()
{
    QelPlayer = nullptr;
    QelSkill = nullptr;
    QelItem = nullptr;
    QelMonster = nullptr;
    QelMonGroup = nullptr;
    QelGround = nullptr;
    QelAttrib = nullptr;
    QelStatus = nullptr;
    QelAnimation = nullptr;
    QelChipSet = nullptr;
    QelVocabulary = nullptr;
    QelSystem = nullptr;
    QelSwitch = nullptr;
    QelVariable = nullptr;
    QelCommonEvent = nullptr;
    QelJob = nullptr;
    QelAnimation2 = nullptr;
    QelBattle = nullptr;
    if (QelDatabaseRoot == this) QelDatabaseRoot = nullptr;
}

void TQelDatabaseRoot::ResetList(TCatalog& list, int count)
{
    list.SetCount(count);
}

void TQelDatabaseRoot::Reset()
{
    // Tables first (heroes, job classes, ..., tilesets), the vocabulary and
    // system records, the name tables, common events, battler animation sets,
    // the battle settings last.
    static const int order[] = {11, 30, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 32, 29};
    for (int id : order) {
        for (const TEntry& e : Entries) {
            if (e.Id != id) continue;
            if (e.Table) ResetList(*e.Table, 1);
            if (e.Record) e.Record->Reset();
        }
    }
    // Zeroes the remembered file stamp, so the next load of a non-empty file does not match and
    // resets again.
    CachedSize = 0;
    CachedAge = 0;
}

void TQelDatabaseRoot::Load()
{
    LoadFromFile(GameFolder + "Velmor.qdb");
}

void TQelDatabaseRoot::LoadFromFile(const std::string& path)
{
    std::vector<uint8_t> bytes = platform::readFile(path);
    platform::FileStamp stamp = platform::fileStamp(path);
    int64_t size = static_cast<int64_t>(bytes.size());
    if (size != CachedSize || stamp.mtimeNs != CachedAge) {
        Reset();
        // Stored after Reset, which zeroes both values. A matching stamp saves only the reset; the
        // file is read and parsed either way.
        CachedSize = size;
        CachedAge = stamp.mtimeNs;
    }
    TReadStream s(bytes);
    LoadFromStream(s);
}

void TQelDatabaseRoot::LoadFromStream(TReadStream& s)
{
    TLoadBudget budget(s.Remaining());
    std::string header = ReadString(s);
    if (header != QelDatabaseHeader) throw EReadError("Invalid database file");
    while (!s.AtEnd()) {
        int32_t id = ReadVarInt(s);
        uint32_t len = ReadLength(s);
        // The end is fixed before the payload is read, so the loop reaches the next entry however
        // much the table consumed. With a payload at 100 and a length of 40, next is 140.
        size_t next = s.Position() + len;
        auto e = std::find_if(Entries.begin(), Entries.end(), [id](const TEntry& x) { return x.Id == id; });
        if (e != Entries.end()) {
            TReadWindow window(s, len);
            if (e->Table)
                e->Table->LoadFromStream(s);
            else
                e->Record->LoadFromStream(s);
        }
        s.SeekForward(next);
    }
}

void TQelDatabaseRoot::SaveToStream(TWriteStream& s)
{
    WriteString(s, QelDatabaseHeader);
    // Sorted as a copy, because Entries keeps creation order, where 29 comes after 32; in the file
    // it goes between 25 and 30.
    std::vector<TEntry> sorted = Entries;
    std::stable_sort(sorted.begin(), sorted.end(), [](const TEntry& a, const TEntry& b) { return a.Id < b.Id; });
    // The length stands before the payload, so each payload is built here first to learn its size.
    TWriteStream scratch;
    for (const TEntry& e : sorted) {
        scratch.Clear();
        if (e.Table)
            e.Table->SaveToStream(scratch);
        else
            e.Record->SaveToStream(scratch);
        WriteVarInt(s, e.Id);
        WriteVarInt(s, static_cast<int32_t>(scratch.Size()));
        s.WriteStream(scratch);
    }
}
