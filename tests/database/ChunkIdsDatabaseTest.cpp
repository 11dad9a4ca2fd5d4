// Entry numbering of the database file: each entry id lands in its global.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "database/QD_Animation.h"
#include "database/QD_BattleSet.h"
#include "database/QD_ChipSet.h"
#include "database/QD_Database.h"
#include "database/QD_Event.h"
#include "database/QD_Item.h"
#include "database/QD_MonGroup.h"
#include "database/QD_Monster.h"
#include "database/QD_Player.h"
#include "database/QD_System.h"
#include "tests/database/RecordTestKit.h"

using namespace dbtables;

namespace {

// A database file of the header and one entry.
std::vector<uint8_t> DatabaseWithEntry(int id, const std::vector<uint8_t>& payload)
{
    // The write order is the file layout: header, entry id, payload size in bytes, payload.
    // Nothing follows the payload, so the load has to end where the stream does.
    TWriteStream w;
    WriteString(w, QelDatabaseHeader);
    WriteVarInt(w, id);
    WriteVarInt(w, static_cast<int32_t>(payload.size()));
    w.WriteBytes(payload.data(), payload.size());
    return w.Release();
}

// One database entry and the place its content must appear. Field takes no argument because the
// tables are reached through globals, so it can be called both before and after a load.
struct TEntryRow {
    int Id;
    std::vector<uint8_t> Payload;
    std::function<std::string()> Field;  // read from the globals
    TChunkValue Expected;
};

}  // namespace

// Two passes over the entry ids. The first loads one entry at a time and looks at the global it
// belongs to; the second feeds the ids that have no global and looks at all the rows' fields.
TEST(ChunkIds, DatabaseEntries)
{
    // A table entry holds a list of three items (a reset table has one); a
    // record entry holds one chunk.
    const std::vector<TEntryRow> rows = {
        {11, List(3), [] { return F(QelPlayer->Count()); }, 3},
        {12, List(3), [] { return F(QelSkill->Count()); }, 3},
        {13, List(3), [] { return F(QelItem->Count()); }, 3},
        {14, List(3), [] { return F(QelMonster->Count()); }, 3},
        {15, List(3), [] { return F(QelMonGroup->Count()); }, 3},
        {16, List(3), [] { return F(QelGround->Count()); }, 3},
        {17, List(3), [] { return F(QelAttrib->Count()); }, 3},
        {18, List(3), [] { return F(QelStatus->Count()); }, 3},
        {19, List(3), [] { return F(QelAnimation->Count()); }, 3},
        {20, List(3), [] { return F(QelChipSet->Count()); }, 3},
        {21, Record({{114, Text("Begin")}}), [] { return F(QelVocabulary->NewGame); }, "Begin"},
        {22, Record({{91, Int(1234)}}), [] { return F(QelSystem->SaveCount); }, 1234},
        {23, List(3), [] { return F(QelSwitch->Count()); }, 3},
        {24, List(3), [] { return F(QelVariable->Count()); }, 3},
        {25, List(3), [] { return F(QelCommonEvent->Count()); }, 3},
        {29, Record({{7, Int(2)}}), [] { return F(QelBattle->BattleLayout); }, 2},
        {30, List(3), [] { return F(QelJob->Count()); }, 3},
        {32, List(3), [] { return F(QelAnimation2->Count()); }, 3},
    };
    for (const auto& row : rows) {
        // A new root for each row, so that a count of 3 left by the previous entry cannot pass for
        // this one's result. It stays in scope while Field reads the globals.
        auto root = MakeRoot();
        const std::string expected = Shown(row.Expected);
        // Without this check a loader that skipped the entry could still pass, because the field
        // might hold the expected value from the start.
        EXPECT_NE(row.Field(), expected) << "entry " << row.Id << ": the reset already holds the value";
        const std::vector<uint8_t> file = DatabaseWithEntry(row.Id, row.Payload);
        TReadStream s(file);
        root->LoadFromStream(s);
        EXPECT_EQ(row.Field(), expected) << "entry " << row.Id;
    }
    // Entries 26, 27, 28 and 31 are read by nothing: every table keeps its
    // one item.
    for (int id : {26, 27, 28, 31}) {
        // The payload is a valid list of three, so a table that wrongly took this entry would show
        // a count of 3.
        auto root = MakeRoot();
        const std::vector<uint8_t> file = DatabaseWithEntry(id, List(3));
        TReadStream s(file);
        root->LoadFromStream(s);
        // Goes through all the rows, so that a failure names the entry whose table took the stray
        // id.
        for (const auto& row : rows)
            if (row.Field() == "3") ADD_FAILURE() << "entry " << id << " was read as entry " << row.Id;
    }
}
