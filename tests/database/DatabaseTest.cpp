// The database root and the database file: missing and unknown entries,
// header, truncation, the reload cache, the typed lookups, and a table of
// damaged files that must load or raise the read error.
#include <gtest/gtest.h>
#include <malloc.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <new>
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
#include "database/QD_Resource.h"
#include "database/QD_System.h"
#include "platform/Files.h"
#include "tests/database/LoadCost.h"
#include "tests/support/TempFolder.h"

namespace dbtest {
std::vector<uint8_t> Hex(std::string_view text);
}
using dbtest::AllocationMeter;
using dbtest::EmptyItems;
using dbtest::Hex;
using dbtest::MemoryBound;
using dbtest::SecondsSince;

// --- Allocation meter ---------------------------------------------------------
// Counts the bytes held through operator new on this thread while a meter is
// running, and the highest value reached.
namespace {
thread_local bool gMetering = false;
thread_local int64_t gLive = 0;
thread_local int64_t gPeak = 0;

void* MeteredAlloc(size_t n)
{
    void* p = std::malloc(n ? n : 1);
    if (!p) throw std::bad_alloc();
    if (gMetering) {
        gLive += static_cast<int64_t>(malloc_usable_size(p));
        if (gLive > gPeak) gPeak = gLive;
    }
    return p;
}
void MeteredFree(void* p)
{
    if (!p) return;
    if (gMetering) gLive -= static_cast<int64_t>(malloc_usable_size(p));
    std::free(p);
}

}  // namespace

dbtest::AllocationMeter::AllocationMeter()
{
    gLive = gPeak = 0;
    gMetering = true;
}
dbtest::AllocationMeter::~AllocationMeter() { gMetering = false; }
int64_t dbtest::AllocationMeter::Peak() const { return gPeak; }

namespace {
}  // namespace

void* operator new(size_t n) { return MeteredAlloc(n); }
void* operator new[](size_t n) { return MeteredAlloc(n); }
void* operator new(size_t n, const std::nothrow_t&) noexcept
{
    try {
        return MeteredAlloc(n);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](size_t n, const std::nothrow_t&) noexcept
{
    try {
        return MeteredAlloc(n);
    } catch (...) {
        return nullptr;
    }
}
void operator delete(void* p) noexcept { MeteredFree(p); }
void operator delete[](void* p) noexcept { MeteredFree(p); }
void operator delete(void* p, size_t) noexcept { MeteredFree(p); }
void operator delete[](void* p, size_t) noexcept { MeteredFree(p); }

// --- Fixture ------------------------------------------------------------------------

namespace {

class DatabaseTest : public ::testing::Test {
protected:
    void SetUp() override { Root = std::make_unique<TQelDatabaseRoot>(); }
    void TearDown() override { Root.reset(); }

    // The header, then the given entries.
    static std::vector<uint8_t> File(const std::vector<std::pair<int, std::vector<uint8_t>>>& entries,
                                     const std::string& header = QelDatabaseHeader)
    {
        TWriteStream w;
        WriteString(w, header);
        for (const auto& [id, payload] : entries) {
            WriteVarInt(w, id);
            WriteVarInt(w, static_cast<int32_t>(payload.size()));
            w.WriteBytes(payload.data(), payload.size());
        }
        return w.Release();
    }

    void Load(const std::vector<uint8_t>& bytes)
    {
        TReadStream r(bytes);
        Root->LoadFromStream(r);
    }

    // A small database of every table: reset items, plus switches, a common
    // event with a script, a named system and vocabulary.
    std::vector<uint8_t> SmallDatabase()
    {
        Root->Reset();
        QelSwitch->SetCount(3);
        QelSwitch->FindById(2)->Name = "Gate";
        QelVariable->SetCount(2);
        TQelCommonEventItem* ce = QelCommonEvent->GetOrCreate(1);
        ce->Name = "Tick";
        ce->Trigger = 4;
        ce->Script.Clear();
        ce->Script.Add(10110, 0, "Hello", {});
        ce->Script.Add(11410, 0, "", {30});
        ce->Script.Add(0, 0);
        QelSystem->PartyCount = 2;
        QelSystem->Party = {1, 0, 2, 0};
        QelSystem->TitleMusic.FileName = "Title";
        QelSystem->TestParty.GetOrCreate(1)->Level = 3;
        QelVocabulary->Victory = "Won";
        TWriteStream w;
        Root->SaveToStream(w);
        Root->Reset();
        return w.Release();
    }

    std::unique_ptr<TQelDatabaseRoot> Root;
};

std::vector<uint8_t> SwitchList(std::vector<std::string> names)
{
    TQelSwitch list;
    for (size_t i = 0; i < names.size(); ++i) list.GetOrCreate(static_cast<int>(i) + 1)->Name = names[i];
    return list.SaveToBytes();
}

}  // namespace

TEST_F(DatabaseTest, GlobalsExistOnlyWhileTheRootDoes)
{
    EXPECT_NE(QelPlayer, nullptr);
    EXPECT_NE(QelSkill, nullptr);
    EXPECT_NE(QelItem, nullptr);
    EXPECT_NE(QelMonster, nullptr);
    EXPECT_NE(QelMonGroup, nullptr);
    EXPECT_NE(QelGround, nullptr);
    EXPECT_NE(QelAttrib, nullptr);
    EXPECT_NE(QelStatus, nullptr);
    EXPECT_NE(QelAnimation, nullptr);
    EXPECT_NE(QelChipSet, nullptr);
    EXPECT_NE(QelVocabulary, nullptr);
    EXPECT_NE(QelSystem, nullptr);
    EXPECT_NE(QelSwitch, nullptr);
    EXPECT_NE(QelVariable, nullptr);
    EXPECT_NE(QelCommonEvent, nullptr);
    EXPECT_NE(QelJob, nullptr);
    EXPECT_NE(QelAnimation2, nullptr);
    EXPECT_NE(QelBattle, nullptr);
    Root.reset();
    EXPECT_EQ(QelSystem, nullptr);
    EXPECT_EQ(QelSwitch, nullptr);
}

TEST_F(DatabaseTest, HeaderOnlyGivesOneResetItemPerTable)
{
    QelSwitch->SetCount(5);
    QelSystem->PartyCount = 4;
    Root->Reset();
    Load(File({}));
    for (TCatalog* t : std::initializer_list<TCatalog*>{QelPlayer, QelSkill, QelItem, QelMonster, QelMonGroup,
                                                        QelGround, QelAttrib, QelStatus, QelAnimation, QelChipSet, QelSwitch,
                                                        QelVariable, QelCommonEvent, QelJob, QelAnimation2}) {
        ASSERT_EQ(t->Count(), 1);
        EXPECT_EQ(t->ItemAt(0)->Id, 1);
    }
    EXPECT_EQ(QelSystem->PartyCount, 1);
    EXPECT_EQ(QelSystem->PartyMemberAt(0), 1);
    EXPECT_EQ(QelCommonEvent->CommonEventById(1)->Trigger, 5);
    EXPECT_EQ(QelCommonEvent->CommonEventById(1)->Script.Count(), 1);
}

TEST_F(DatabaseTest, PresentTableHoldsExactlyTheFileItems)
{
    TQelSwitch list;
    list.GetOrCreate(2)->Name = "b";
    list.GetOrCreate(4)->Name = "d";
    Load(File({{23, list.SaveToBytes()}}));
    ASSERT_EQ(QelSwitch->Count(), 2);
    EXPECT_EQ(QelSwitch->FindById(1), nullptr);
    EXPECT_EQ(QelSwitch->SwitchById(4)->Name, "d");
    // An empty table entry leaves the table empty.
    Load(File({{24, Hex("00")}}));
    EXPECT_EQ(QelVariable->Count(), 0);
}

TEST_F(DatabaseTest, UnknownEntriesAndShortPayloadsAreSkippedByLength)
{
    // Entry 26 (not read) with junk; a switch entry whose payload leaves spare
    // bytes; then the vocabulary.
    auto switches = SwitchList({"x"});
    switches.push_back(0xEE);
    switches.push_back(0xEE);
    TQelVocabulary vocab;
    vocab.Defeat = "Lost";
    Load(File({{26, Hex("FF FF FF 01 02")}, {23, switches}, {2000, Hex("99")}, {21, vocab.SaveToBytes()}}));
    EXPECT_EQ(QelSwitch->SwitchById(1)->Name, "x");
    EXPECT_EQ(QelVocabulary->Defeat, "Lost");
}

TEST_F(DatabaseTest, NestedReadsStayInsideTheirEntry)
{
    // A switch list entry whose payload is cut short of its item: the read
    // error, not a read into the next entry.
    auto sw = SwitchList({"abc"});
    sw.resize(sw.size() - 1);  // drop the record's closing 00
    TQelVocabulary vocab;
    auto file = File({{23, sw}, {21, vocab.SaveToBytes()}});
    EXPECT_THROW(Load(file), EReadError);
}

TEST_F(DatabaseTest, WrongHeaderRaisesBeforeAnyTableChanges)
{
    QelSwitch->SetCount(3);
    auto file = File({{23, SwitchList({"a"})}}, "QELDATABASF");
    EXPECT_THROW(Load(file), EReadError);
    EXPECT_EQ(QelSwitch->Count(), 3);
    EXPECT_THROW(Load(Hex("")), EReadError);
    EXPECT_THROW(Load(Hex("03 51 45 4C")), EReadError);
}

TEST_F(DatabaseTest, TruncatedFileKeepsTheTablesReadBefore)
{
    TQelVocabulary vocab;
    vocab.Victory = "Won";
    auto file = File({{23, SwitchList({"a", "b"})}, {21, vocab.SaveToBytes()}});
    file.resize(file.size() - 3);
    EXPECT_THROW(Load(file), EReadError);
    EXPECT_EQ(QelSwitch->Count(), 2);
    EXPECT_EQ(QelVocabulary->Victory, "");
}

TEST_F(DatabaseTest, EntryLengthPastTheEndIsTheReadError)
{
    for (const char* tail : {"17 05 00", "17 87 FF FF FF 7F 00", "17 8F FF FF FF 7F 00", "17", "17 81"}) {
        auto file = File({});
        auto t = Hex(tail);
        file.insert(file.end(), t.begin(), t.end());
        EXPECT_THROW(Load(file), EReadError) << tail;
    }
}

TEST_F(DatabaseTest, FileLoadAndTheReloadCache)
{
    testsupport::TempFolder dir;
    std::string path = dir.path() + "Velmor.qdb";
    auto file = File({{23, SwitchList({"one", "two"})}});
    platform::writeFileAtomic(path, file);

    Root->LoadFromFile(path);
    EXPECT_EQ(QelSwitch->Count(), 2);
    EXPECT_EQ(Root->CachedSize, static_cast<int64_t>(file.size()));
    EXPECT_NE(Root->CachedAge, 0);

    // Same file again: no reset (the variables keep what they hold) and
    // every entry is read again.
    QelVariable->SetCount(7);
    QelSwitch->Clear();
    Root->LoadFromFile(path);
    EXPECT_EQ(QelVariable->Count(), 7);
    EXPECT_EQ(QelSwitch->Count(), 2);

    // A changed file: reset first.
    platform::writeFileAtomic(path, File({{23, SwitchList({"one"})}}));
    Root->LoadFromFile(path);
    EXPECT_EQ(QelVariable->Count(), 1);
    EXPECT_EQ(QelSwitch->Count(), 1);

    // Game folder + "Velmor.qdb", matched without regard to case.
    std::string oldFolder = GameFolder;
    GameFolder = dir.path();
    Root->Reset();
    Root->Load();
    GameFolder = oldFolder;
    EXPECT_EQ(QelSwitch->SwitchById(1)->Name, "one");

    EXPECT_THROW(Root->LoadFromFile(dir.path() + "Missing.qdb"), EFOpenError);
    Root->Reset();
    EXPECT_EQ(Root->CachedSize, 0);
    EXPECT_EQ(Root->CachedAge, 0);
}

TEST_F(DatabaseTest, WholeDatabaseRoundTrip)
{
    auto bytes = SmallDatabase();
    Load(bytes);
    EXPECT_EQ(QelSwitch->SwitchById(2)->Name, "Gate");
    EXPECT_EQ(QelVariable->Count(), 2);
    EXPECT_EQ(QelCommonEvent->CommonEventById(1)->Script.LineAt(1)->Param(0), 30);
    EXPECT_EQ(QelSystem->PartyMemberAt(1), 2);
    EXPECT_EQ(QelSystem->TitleMusic.FileName, "Title");
    EXPECT_EQ(QelSystem->SaveCount, 1);
    EXPECT_EQ(QelVocabulary->Victory, "Won");
}

TEST_F(DatabaseTest, TypedLookupMessages)
{
    Load(File({}));
    struct Case {
        std::function<void()> call;
        const char* message;
    };
    const Case cases[] = {
        {[] { QelPlayer->HeroById(2); }, "Event script referenced a hero that does not exist."},
        {[] { QelPlayer->HeroById(0); }, "Event script referenced a hero that does not exist."},
        {[] { QelSkill->SkillById(2); }, "Event script referenced a skill that does not exist."},
        {[] { QelItem->ItemById(2); }, "Event script referenced an item that does not exist."},
        {[] { QelMonster->MonsterById(2); }, "Event script referenced a monster that does not exist."},
        {[] { QelMonGroup->MonGroupById(2); }, "Event script referenced a monster group that does not exist."},
        {[] { QelGround->GroundById(2); }, "Event script referenced terrain that does not exist."},
        {[] { QelAttrib->AttribById(2); }, "Event script referenced an attribute that does not exist."},
        {[] { QelStatus->StatusById(2); }, "Event script referenced a condition that does not exist."},
        {[] { QelAnimation->AnimationAt(1); }, "Event script referenced a battle animation that does not exist."},
        {[] { QelAnimation->AnimationById(2); }, "Event script referenced a battle animation that does not exist."},
        {[] { QelChipSet->ChipSetById(2); }, "Event script referenced a tileset that does not exist."},
        {[] { QelSwitch->SwitchById(2); }, "Event script referenced a switch that does not exist."},
        {[] { QelVariable->VariableById(2); }, "Event script referenced a variable that does not exist."},
        {[] { QelCommonEvent->CommonEventAt(1); }, "Event script referenced a common event that does not exist."},
        {[] { QelCommonEvent->CommonEventById(2); },
         "Event script referenced a common event that does not exist."},
        {[] { QelJob->JobById(2); }, "Event script referenced a job class that does not exist."},
        {[] { QelAnimation2->Animation2At(1); }, "Event script referenced a battle animation that does not exist."},
        {[] { QelAnimation2->Animation2ById(2); },
         "Event script referenced a battle animation that does not exist."},
        {[] { QelAnimation2->Animation2ById(1)->Poses.PoseAt(32); },
         "Event script referenced a battle pose that does not exist."},
        {[] { QelAnimation2->Animation2ById(1)->Weapons.WeaponAt(32); },
         "Event script referenced a weapon animation that does not exist."},
        {[] { QelItem->ItemById(1)->HeroMotions.CBADataById(999); },
         "Event script referenced a battle animation that does not exist."},
        {[] { QelBattle->BattleCommands.CommandAt(-1); },
         "Event script referenced a battle command that does not exist."},
        {[] { QelBattle->BattleCommands.CommandById(0); },
         "Event script referenced a battle command that does not exist."},
    };
    for (const Case& c : cases) {
        try {
            c.call();
            ADD_FAILURE() << "no error for: " << c.message;
        } catch (const Exception& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
    }
    EXPECT_EQ(QelPlayer->HeroById(1)->Id, 1);
}

TEST_F(DatabaseTest, DamagedFilesLoadOrRaiseTheReadError)
{
    const std::vector<uint8_t> good = SmallDatabase();
    ASSERT_GT(good.size(), 100u);
    Load(good);  // the undamaged file loads

    std::vector<std::pair<std::string, std::vector<uint8_t>>> damaged;
    for (size_t n = 0; n < good.size(); ++n)
        damaged.emplace_back("cut at " + std::to_string(n), std::vector<uint8_t>(good.begin(), good.begin() + n));
    for (size_t at = 0; at < good.size(); ++at) {
        for (uint8_t mask : {0xFF, 0x80}) {
            auto b = good;
            b[at] ^= mask;
            damaged.emplace_back("flip " + std::to_string(mask) + " at " + std::to_string(at), std::move(b));
        }
        // A one-byte varint at this place becomes 0x7FFFFFFF or 0xFFFFFFFF.
        if (good[at] < 0x80) {
            for (const char* big : {"87 FF FF FF 7F", "8F FF FF FF 7F"}) {
                auto b = good;
                auto v = Hex(big);
                b.erase(b.begin() + static_cast<std::ptrdiff_t>(at));
                b.insert(b.begin() + static_cast<std::ptrdiff_t>(at), v.begin(), v.end());
                damaged.emplace_back(std::string(big) + " at " + std::to_string(at), std::move(b));
            }
        }
    }

    auto start = std::chrono::steady_clock::now();
    int64_t worstPeak = 0;
    std::string worstCase;
    int loaded = 0, refused = 0;
    for (const auto& [what, bytes] : damaged) {
        Root->Reset();
        AllocationMeter meter;
        try {
            Load(bytes);
            ++loaded;
        } catch (const EReadError&) {
            ++refused;
        } catch (const std::exception& e) {
            ADD_FAILURE() << what << ": unexpected " << e.what();
        }
        if (meter.Peak() > worstPeak) {
            worstPeak = meter.Peak();
            worstCase = what;
        }
    }
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("%zu damaged files (%zu bytes each): %d loaded, %d refused, worst peak %lld bytes (%s), %.1f s\n",
                damaged.size(), good.size(), loaded, refused, static_cast<long long>(worstPeak),
                worstCase.c_str(), seconds);
    EXPECT_GT(refused, 0);
    // Never more than a small multiple of the file: the records themselves
    // are bigger than their encodings, lengths never size anything.
    EXPECT_LT(worstPeak, static_cast<int64_t>(good.size()) * 64 + (1 << 20)) << worstCase;
}

// --- Memory and time on crafted files -------------------------------------------

TEST_F(DatabaseTest, CraftedFilesOfEmptyItemsStayWithinAMultipleOfTheirSize)
{
    // Every table's entry holding 100,000 empty items (about 383 KB), and
    // 250,000 battler animation sets (about 983 KB): an empty item is a few
    // bytes in the file but a record of hundreds of bytes in memory, and a
    // battler animation set builds 64 children in its reset.
    struct Case {
        int entry;
        int count;
        std::vector<uint8_t> first = {0};  // the first item's record
    };
    std::vector<Case> cases;
    for (int entry : {11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 23, 24, 25, 30, 32}) cases.push_back({entry, 100000});
    cases.push_back({32, 250000});
    // The first set with a list of poses of its own: the nested list's load
    // counts against the file's budget, and the budget still holds after it.
    cases.push_back({32, 20000, Hex("0A 03 01 01 00 00")});
    for (const Case& c : cases) {
        std::vector<uint8_t> items = EmptyItems(c.count);
        // Replace the first item's 00 (after the count and the id 1).
        const size_t at = static_cast<size_t>(VarIntSize(static_cast<uint32_t>(c.count))) + 1;
        items.erase(items.begin() + static_cast<std::ptrdiff_t>(at));
        items.insert(items.begin() + static_cast<std::ptrdiff_t>(at), c.first.begin(), c.first.end());
        const std::vector<uint8_t> file = File({{c.entry, items}});
        Root->Reset();
        auto start = std::chrono::steady_clock::now();
        int64_t peak = 0;
        {
            AllocationMeter meter;
            try {
                Load(file);
            } catch (const EReadError&) {
                // refused as damaged: as good as loading within the bound
            }
            peak = meter.Peak();
        }
        const double seconds = SecondsSince(start);
        std::printf("entry %d, %d items, %zu bytes: peak %lld bytes, %.2f s\n", c.entry, c.count, file.size(),
                    static_cast<long long>(peak), seconds);
        EXPECT_LT(peak, MemoryBound(file.size())) << "entry " << c.entry << ", " << c.count << " items";
        // Far from what an unbounded load takes (minutes, gigabytes), with
        // room for a loaded machine and the sanitizers.
        EXPECT_LT(seconds, 20.0) << "entry " << c.entry;
    }

    // One battler animation set loaded 250,000 times over: each load resets
    // its 64 children in place.
    TWriteStream same;
    WriteVarInt(same, 250000);
    for (int i = 0; i < 250000; ++i) {
        WriteVarInt(same, 1);
        same.WriteByte(0);
    }
    Root->Reset();
    auto start = std::chrono::steady_clock::now();
    Load(File({{32, same.Release()}}));
    EXPECT_EQ(QelAnimation2->Count(), 1);
    EXPECT_LT(SecondsSince(start), 20.0);
}

TEST_F(DatabaseTest, TablesOfBlankRecordsAsTheEditorWritesThemLoad)
{
    // The load budget refuses only what no editor writes: a table of blank
    // records (the editor's table size set high and the entries left empty),
    // alone in its file, loads whole.
    struct Case {
        int entry;
        TCatalog* table;
        int count;
    };
    Root->Reset();
    const Case cases[] = {
        {11, QelPlayer, 2000},    {12, QelSkill, 2000},   {13, QelItem, 2000},        {14, QelMonster, 2000},
        {15, QelMonGroup, 2000},  {16, QelGround, 2000},  {17, QelAttrib, 2000},      {18, QelStatus, 2000},
        {19, QelAnimation, 2000}, {20, QelChipSet, 2000}, {23, QelSwitch, 5000},      {24, QelVariable, 5000},
        {25, QelCommonEvent, 2000}, {30, QelJob, 2000},   {32, QelAnimation2, 5000},
    };
    for (const Case& c : cases) {
        Root->Reset();
        c.table->SetCount(c.count);
        const std::vector<uint8_t> file = File({{c.entry, c.table->SaveToBytes()}});
        Root->Reset();
        EXPECT_NO_THROW(Load(file)) << "entry " << c.entry;
        EXPECT_EQ(c.table->Count(), c.count) << "entry " << c.entry;
    }
    EXPECT_EQ(QelAnimation2->Animation2ById(5000)->Poses.Count(), 32);
}

TEST_F(DatabaseTest, BattleAnimationsInAnyIdOrderLoadInTheSameTime)
{
    // The battle animation table keeps its items when it is read again, and
    // still reads its ids in one pass whatever their order.
    const int n = 20000;
    double seconds[2];
    for (bool descending : {false, true}) {
        // Each animation named and without frames.
        const std::vector<uint8_t> file = File({{19, EmptyItems(n, descending, Hex("01 04 42 6C 75 65 0C 01 00 00"))}});
        Root->Reset();
        auto start = std::chrono::steady_clock::now();
        Load(file);
        seconds[descending] = SecondsSince(start);
        ASSERT_EQ(QelAnimation->Count(), n);
        for (int i = 0; i < n; ++i) ASSERT_EQ(QelAnimation->AnimationAt(i)->Id, i + 1);
    }
    EXPECT_LT(seconds[1], 4 * seconds[0] + 0.2) << "ascending " << seconds[0] << " s, descending " << seconds[1] << " s";
}
