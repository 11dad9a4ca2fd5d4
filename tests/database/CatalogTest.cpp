// Chunked records and id-sorted lists: byte-exact encodings, defaults against
// reset values, skipping, repeated ids and nested objects.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "database/Catalog.h"

namespace dbtest {
std::vector<uint8_t> Hex(std::string_view text);
}
using dbtest::Hex;

namespace {

// A list item with just two chunks, so expected byte strings stay short enough to work out by
// hand. Value resets to 5 but is described with default 0; the two differ so that a chunk left out
// on save can be told apart from one that was written.
class TTestChild : public TCatalogItem {
public:
    explicit TTestChild(int id) : TCatalogItem(id) { Reset(); }
    int32_t Value = 5;
    // Reset leaves this alone, so it counts loads over the item's whole life. That is how the
    // repeated-id tests tell one item loaded twice from two items loaded once.
    int32_t Loads = 0;  // not a chunk
    void Reset() override
    {
        Name.clear();
        Value = 5;
    }
    // Saving and loading both go through this one switch, so a chunk number and its member are
    // stated once. The true on the string means an empty Name is left out; the 0 on the integer is
    // the value left out on save.
    void DescribeField(int id, TCatalogVarData& d, bool) override
    {
        switch (id) {
        case 1: d.SetString(Name, true); break;
        case 2: d.SetInteger(Value, 0); break;
        }
    }

protected:
    void AfterLoad() override { ++Loads; }
};

class TTestChildren : public TCatalogOf<TTestChild> {};

// A nested record without an id. Its A follows the same pattern as TTestChild::Value: reset 7,
// left-out value 0.
class TTestSub : public TCatalogBaseItem {
public:
    TTestSub() { Reset(); }
    int32_t A = 7;
    void Reset() override { A = 7; }
    void DescribeField(int id, TCatalogVarData& d, bool) override
    {
        if (id == 1) d.SetInteger(A, 0);
    }
};

// One member of every kind; defaults (left out on save) differ from resets.
class TTestItem : public TCatalogItem {
public:
    explicit TTestItem(int id) : TCatalogItem(id) { Reset(); }
    int32_t Power = 10;
    int16_t Short = -2;
    bool Flag = true;
    double Ratio = 2.5;
    uint8_t Kind = 3;
    uint8_t Pair[4] = {};
    std::string Note = "n";
    int32_t Count = 0;
    std::vector<uint8_t> Data;
    TTestSub Sub;
    TTestChildren Children;
    int32_t Scratch = 0;  // not a chunk

    // A load starts from these values, so a member missing here would keep stale data when its
    // chunk is absent. Nested objects have to be reset as well.
    void Reset() override
    {
        Name.clear();
        Power = 10;
        Short = -2;
        Flag = true;
        Ratio = 2.5;
        Kind = 3;
        std::fill(std::begin(Pair), std::end(Pair), 0);
        Note = "n";
        Count = 0;
        Data.clear();
        Sub.Reset();
        Children.Clear();
        Scratch = 0;
    }
    void DescribeField(int id, TCatalogVarData& d, bool reading) override
    {
        switch (id) {
        case 1: d.SetString(Name, true); break;
        case 2: d.SetInteger(Power, 0); break;
        case 3: d.SetInteger(Short, 0); break;
        case 4: d.SetBoolean(Flag, false); break;
        case 5: d.SetDouble(Ratio, 1.0); break;
        case 6: d.SetBlock(Kind); break;
        case 7: d.SetBlock(Pair, 4); break;
        case 8: d.SetString(Note, false); break;
        case 9: d.SetInteger(Count, 0); break;
        // On save the size comes from Count, not from Data.size(). On load the chunk's own length
        // decides, so 0 is passed; Count may not even have been read yet. The clamp stops a
        // negative Count from turning into a huge unsigned size: -4 * 2 would become 4294967288.
        case 10: d.SetSizedBlock(Data, reading ? 0 : static_cast<uint32_t>(std::max(Count, 0) * 2)); break;
        case 11: d.SetRecord(Sub); break;
        case 12: d.SetList(Children); break;
        }
    }
};

class TTestItems : public TCatalogOf<TTestItem> {};

// Reads ids by position, so comparing the result checks the order of the list as well as its
// contents.
std::vector<int> Ids(const TCatalog& list)
{
    std::vector<int> ids;
    for (int i = 0; i < list.Count(); ++i) ids.push_back(list.ItemAt(i)->Id);
    return ids;
}

// The chunks always written by a reset TTestItem (blocks, string, sized
// block, sub record, list) after `prefix` and before the closing 00.
std::string ResetTail()
{
    // Each group is id, length, payload. 0B 04 holds a whole record, chunk 1 with A = 7 and then
    // its own 00; 0C 01 holds a list that is just its count, 0. Count (chunk 9) is missing because
    // its reset value 0 is also its default.
    return "06 01 03  07 04 00 00 00 00  08 01 6E  0A 00  0B 04 01 01 07 00  0C 01 00";
}

}  // namespace

TEST(Catalog, MinimalEncodings)
{
    TTestChild child(1);
    child.Value = 0;  // the default: left out
    EXPECT_EQ(child.SaveToBytes(), Hex("00"));
    child.Value = 300;
    // Integers are stored in groups of 7 bits, highest first, with the top bit set on every byte
    // but the last. 300 = 2 * 128 + 44 gives 82 2C, so the chunk is id 02, length 02, 82 2C.
    EXPECT_EQ(child.SaveToBytes(), Hex("02 02 82 2C 00"));
    child.Value = -1;
    // A negative number is written as its unsigned 32-bit pattern. -1 is 0xFFFFFFFF, which takes
    // five groups: 4 bits in 8F, then 7 bits in each of the other four bytes.
    EXPECT_EQ(child.SaveToBytes(), Hex("02 05 8F FF FF FF 7F 00"));

    TTestChildren empty;
    // This 00 is the item count, not a closing byte: a list has no terminator of its own.
    EXPECT_EQ(empty.SaveToBytes(), Hex("00"));
}

TEST(Catalog, SaveWritesAscendingIdsAndAlwaysWrittenChunks)
{
    TTestItem item(1);
    // Reset values that are not defaults are written; the blocks, the
    // string without omission, the sized block, record and list always.
    std::vector<uint8_t> expected =
        Hex("02 01 0A  03 05 8F FF FF FF 7E  04 01 01  05 08 00 00 00 00 00 00 04 40 " + ResetTail() + " 00");
    EXPECT_EQ(item.SaveToBytes(), expected);

    // The defaults are left out; an empty string without omission is id, 00.
    item.Power = 0;
    item.Short = 0;
    item.Flag = false;
    item.Ratio = 1.0;
    item.Note.clear();
    item.Sub.A = 0;
    // The sub record shrinks to its closing 00 but its chunk is still written, as 0B 01 00. The
    // last two zeros are different things: the list's count and the end of the outer record.
    EXPECT_EQ(item.SaveToBytes(), Hex("06 01 03  07 04 00 00 00 00  08 00  0A 00  0B 01 00  0C 01 00 00"));
}

TEST(Catalog, DefaultIsNotResetValue)
{
    // A value equal to its default is left out, and reading the record back
    // gives the reset value, not the saved one.
    TTestItem item(1);
    item.Power = 0;
    item.Flag = false;
    auto bytes = item.SaveToBytes();
    TTestItem back(1);
    // Both members were left out of the bytes, so the load leaves them at their reset values 10
    // and true.
    back.LoadFromBytes(bytes);
    EXPECT_EQ(back.Power, 10);
    EXPECT_TRUE(back.Flag);
}

TEST(Catalog, FullRecordRoundTrip)
{
    TTestItem item(4);
    // Bytes above 7F have to pass through unchanged. The escape \x41 ends before the n because n
    // is not a hex digit.
    item.Name = "\x83\x41name";
    item.Power = -123456;
    item.Short = 31000;
    item.Flag = true;  // false is the default (left out), true the reset
    item.Ratio = -0.125;
    item.Kind = 200;
    item.Pair[0] = 1;
    item.Pair[3] = 4;
    item.Note = "note";
    // Count * 2 is 4, exactly the size of Data below, so the block is neither cut nor padded and
    // compares equal after the load.
    item.Count = 2;
    item.Data = {9, 8, 7, 6};
    item.Sub.A = 0;
    item.Children.GetOrCreate(2)->Value = 77;
    item.Children.GetOrCreate(9)->Name = "nine";
    item.Scratch = 5;
    auto bytes = item.SaveToBytes();

    TTestItem back(4);
    // A value unlike both the reset and item.Scratch, so the 0 expected later can only come from
    // the reset at the start of the load.
    back.Scratch = 9;
    back.LoadFromBytes(bytes);
    EXPECT_EQ(back.Name, item.Name);
    EXPECT_EQ(back.Power, -123456);
    EXPECT_EQ(back.Short, 31000);
    EXPECT_TRUE(back.Flag);
    EXPECT_EQ(back.Ratio, -0.125);
    EXPECT_EQ(back.Kind, 200);
    EXPECT_EQ(back.Pair[3], 4);
    EXPECT_EQ(back.Note, "note");
    EXPECT_EQ(back.Data, item.Data);
    EXPECT_EQ(back.Sub.A, 7);  // 0 is the default: left out, reset is 7
    EXPECT_EQ(Ids(back.Children), (std::vector<int>{2, 9}));
    EXPECT_EQ(back.Children.FindById(2)->Value, 77);
    EXPECT_EQ(back.Children.FindById(9)->Name, "nine");
    EXPECT_EQ(back.Scratch, 0);  // reset by the load
    // The loaded 7 would be written as an extra chunk inside the sub record. Setting A back to the
    // saved 0 makes the second save match the first byte for byte.
    back.Sub.A = 0;
    EXPECT_EQ(back.SaveToBytes(), bytes);

    // Assign copies exactly the described chunks.
    TTestItem copy(1);
    copy.Assign(item);
    // The source holds 5 here, so 0 shows that a member without a chunk does not come across.
    EXPECT_EQ(copy.Scratch, 0);
    EXPECT_EQ(copy.Power, -123456);
    EXPECT_EQ(copy.Children.Count(), 2);
}

TEST(Catalog, SizedBlockIsWrittenWithTheCountedSize)
{
    TTestItem item(1);
    item.Count = 3;
    item.Data = {1, 2};  // shorter than Count * 2: the rest is written as zeros
    auto bytes = item.SaveToBytes();
    TTestItem back(1);
    back.LoadFromBytes(bytes);
    // The written size is 3 * 2 = 6 bytes: the two stored ones and four zeros.
    EXPECT_EQ(back.Data, (std::vector<uint8_t>{1, 2, 0, 0, 0, 0}));
    item.Count = -4;  // a negative count writes an empty block
    back.LoadFromBytes(item.SaveToBytes());
    EXPECT_TRUE(back.Data.empty());
}

TEST(Catalog, LoadCasesTable)
{
    struct Case {
        const char* what;
        const char* bytes;
        std::function<void(const TTestItem&)> check;
    };
    // Most rows put a good chunk after the odd one; reading it correctly proves the loader stopped
    // at the right byte. In the 16-bit row, 84 A2 70 is 4 * 16384 + 34 * 128 + 112 = 70000, and
    // its low 16 bits are 70000 - 65536 = 4464.
    const Case cases[] = {
        {"empty record keeps every reset value", "00",
         [](const TTestItem& t) {
             EXPECT_EQ(t.Power, 10);
             EXPECT_EQ(t.Short, -2);
             EXPECT_TRUE(t.Flag);
             EXPECT_EQ(t.Ratio, 2.5);
             EXPECT_EQ(t.Kind, 3);
             EXPECT_EQ(t.Note, "n");
             EXPECT_EQ(t.Sub.A, 7);
             EXPECT_EQ(t.Children.Count(), 0);
         }},
        {"boolean of length 2 is skipped", "04 02 00 00  02 01 05 00",
         [](const TTestItem& t) {
             EXPECT_TRUE(t.Flag);
             EXPECT_EQ(t.Power, 5);
         }},
        {"boolean of length 0 is skipped", "04 00  02 01 05 00",
         [](const TTestItem& t) {
             EXPECT_TRUE(t.Flag);
             EXPECT_EQ(t.Power, 5);
         }},
        {"block of the wrong length is skipped", "06 02 09 09  07 03 01 01 01  02 01 05 00",
         [](const TTestItem& t) {
             // Kind gets two bytes instead of one and Pair three instead of four. Neither is
             // filled in part; both keep their reset values.
             EXPECT_EQ(t.Kind, 3);
             EXPECT_EQ(t.Pair[0], 0);
             EXPECT_EQ(t.Power, 5);
         }},
        {"double of the wrong length is skipped", "05 04 00 00 80 3F  02 01 05 00",
         [](const TTestItem& t) {
             // The payload is 1.0 as a four-byte float. It is not widened to a double, so Ratio
             // stays at 2.5.
             EXPECT_EQ(t.Ratio, 2.5);
             EXPECT_EQ(t.Power, 5);
         }},
        {"double of length 8", "05 08 00 00 00 00 00 00 F0 3F 00",
         [](const TTestItem& t) { EXPECT_EQ(t.Ratio, 1.0); }},
        {"unknown ids however long are skipped", "63 05 01 02 03 04 05  87 68 01 00  02 01 05 00",
         [](const TTestItem& t) { EXPECT_EQ(t.Power, 5); }},
        {"repeated id: the last wins", "02 01 05  02 02 82 2C 00",
         [](const TTestItem& t) { EXPECT_EQ(t.Power, 300); }},
        {"chunks in any order", "08 02 68 69  02 01 05  01 01 41 00",
         [](const TTestItem& t) {
             EXPECT_EQ(t.Note, "hi");
             EXPECT_EQ(t.Power, 5);
             EXPECT_EQ(t.Name, "A");
         }},
        {"integer length longer than the varint", "02 05 05 AA BB CC DD  03 01 04 00",
         [](const TTestItem& t) {
             // The number ends after its first byte, 05. The other four bytes of the chunk are
             // passed over because the declared length says where the next chunk starts.
             EXPECT_EQ(t.Power, 5);
             EXPECT_EQ(t.Short, 4);
         }},
        {"integer length shorter than the varint: never read twice", "02 00 82 2C  03 01 04 00",
         [](const TTestItem& t) {
             // The declared length is 0, yet 82 2C is read as 300. Reading goes on after the
             // number instead of going back to the declared end, where 82 2C would be taken for a
             // chunk id.
             EXPECT_EQ(t.Power, 300);
             EXPECT_EQ(t.Short, 4);
         }},
        {"16-bit member keeps the low 16 bits", "03 03 84 A2 70 00",  // 70000
         [](const TTestItem& t) { EXPECT_EQ(t.Short, static_cast<int16_t>(70000)); }},
        {"sized block takes the chunk length", "0A 03 01 02 03  09 01 09 00",
         [](const TTestItem& t) {
             // Count arrives after the block and says 9, but the block already has its three
             // bytes: the chunk length alone sizes it on load.
             EXPECT_EQ(t.Data, (std::vector<uint8_t>{1, 2, 3}));
             EXPECT_EQ(t.Count, 9);
         }},
        {"nested record with spare bytes in its chunk", "0B 06 01 01 03 00 FF FF  02 01 05 00",
         [](const TTestItem& t) {
             // The sub record ends at its own 00 after four bytes. The chunk length of 6 then
             // carries the reader past FF FF to the chunk for Power.
             EXPECT_EQ(t.Sub.A, 3);
             EXPECT_EQ(t.Power, 5);
         }},
        {"nested list of items 3 then 1", "0C 08 02 03 00 01 02 01 08 00  02 01 05 00",
         [](const TTestItem& t) {
             // The list holds count 2, item 3 with an empty record, then item 1 with Value 8.
             // Items end up sorted by id whatever their order in the bytes, and item 3 shows the
             // reset value 5, not the default 0.
             EXPECT_EQ(Ids(t.Children), (std::vector<int>{1, 3}));
             EXPECT_EQ(t.Children.FindById(1)->Value, 8);
             EXPECT_EQ(t.Children.FindById(3)->Value, 5);
             EXPECT_EQ(t.Power, 5);
         }},
        {"repeated item id reloads the same item from its reset",
         "0C 0B 02  04 02 01 08 01 01 58 00  04 00  00",
         [](const TTestItem& t) {
             // An assert, not an expect, because the lines below dereference FindById(4), which
             // returns null when the id is absent. The second record for id 4 is empty, so Value 8
             // and Name "X" from the first must be gone again.
             ASSERT_EQ(Ids(t.Children), (std::vector<int>{4}));
             EXPECT_EQ(t.Children.FindById(4)->Value, 5);
             EXPECT_EQ(t.Children.FindById(4)->Name, "");
             EXPECT_EQ(t.Children.FindById(4)->Loads, 2);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TTestItem item(1);
        item.Power = 99;  // a load starts from the reset values
        // A leftover child that the load has to remove; the empty-record case expects no children.
        item.Children.GetOrCreate(50);
        // An unexpected read error is reported for this row alone, and the remaining rows still
        // run.
        try {
            item.LoadFromBytes(Hex(c.bytes));
        } catch (const EReadError&) {
            ADD_FAILURE() << "read error";
            continue;
        }
        c.check(item);
    }
}

TEST(Catalog, DamagedRecordsRaiseReadError)
{
    // The oversized lengths lie on both sides of the signed 32-bit limit, so a check that treats
    // them as signed would miss one. In the nested record row the outer 00 must not be borrowed as
    // the inner record's end: the inner read stops at its chunk.
    const char* cases[] = {
        "",                            // nothing at all
        "02 01 05",                    // no closing 00
        "08 05 61",                    // string longer than the data
        "08 8F FF FF FF 7F 61 00",     // length 0xFFFFFFFF
        "08 87 FF FF FF 7F 61 00",     // length 0x7FFFFFFF
        "0B 03 01 01 03  00",          // nested record without its 00 inside its chunk
        "0C 02 05 01  00",             // nested list count larger than its chunk
        "0C 01 87 FF FF FF 7F 00",     // list count 0x7FFFFFFF
        "02 01 FF FF",                 // integer running off the end
        "02 01",                       // integer missing
    };
    for (const char* bytes : cases) {
        TTestItem item(1);
        EXPECT_THROW(item.LoadFromBytes(Hex(bytes)), EReadError) << bytes;
    }
}

TEST(Catalog, ListLoadFailureLeavesTheListEmpty)
{
    TTestChildren list;
    // Start with three items, so that an empty list afterwards is the work of the failed load and
    // not just the initial state.
    list.SetCount(3);
    // Two items announced, the second cut short.
    EXPECT_THROW(list.LoadFromBytes(Hex("02 01 00 02 02 01")), EReadError);
    EXPECT_EQ(list.Count(), 0);
    // A count of 0xFFFFFFFF with the bytes of a single item behind it. It has to end in a read
    // error, neither in an attempt to make that many items nor in being taken for an empty list.
    EXPECT_THROW(list.LoadFromBytes(Hex("8F FF FF FF 7F 01 00")), EReadError);
    EXPECT_EQ(list.Count(), 0);
}

TEST(Catalog, ListSaveAndNonContiguousIds)
{
    TTestChildren list;
    list.GetOrCreate(7)->Value = 0;
    list.GetOrCreate(2)->Value = 1;
    // Items are written by ascending id although 7 was created first. After the count 2 comes item
    // 2 with its Value chunk, then item 7 as id and closing 00, since its Value 0 is the default.
    EXPECT_EQ(list.SaveToBytes(), Hex("02  02 02 01 01 00  07 00"));
}

TEST(Catalog, GetOrCreateInsertsInOrder)
{
    TTestChildren list;
    list.SetCount(3);
    EXPECT_EQ(Ids(list), (std::vector<int>{1, 2, 3}));
    TTestChild* five = list.GetOrCreate(5);
    EXPECT_EQ(Ids(list), (std::vector<int>{1, 2, 3, 5}));
    list.GetOrCreate(4);
    EXPECT_EQ(Ids(list), (std::vector<int>{1, 2, 3, 4, 5}));
    // The same pointer comes back although item 4 has been inserted in front of it: an existing id
    // is returned, not recreated, and insertion does not move the item itself.
    EXPECT_EQ(list.GetOrCreate(5), five);
    list.GetOrCreate(0);
    EXPECT_EQ(Ids(list), (std::vector<int>{0, 1, 2, 3, 4, 5}));
    // The new id is the last id plus one. With ids 0 to 5 there are six items, so counting items
    // and adding one would give 7. An empty list starts at 1.
    EXPECT_EQ(list.Add()->Id, 6);
    TTestChildren empty;
    EXPECT_EQ(empty.Add()->Id, 1);
}

TEST(Catalog, DeleteRenumbersTheFollowingIds)
{
    TTestChildren list;
    list.SetCount(3);
    list.FindById(3)->Value = 33;
    // The argument is an id, not a position. Item 3 moves down to id 2 and takes its Value 33
    // along, so ids held elsewhere for later items no longer match after a delete. An id that is
    // not in the list changes nothing.
    list.Delete(2);
    EXPECT_EQ(Ids(list), (std::vector<int>{1, 2}));
    EXPECT_EQ(list.FindById(2)->Value, 33);
    list.Delete(9);
    EXPECT_EQ(Ids(list), (std::vector<int>{1, 2}));
}

TEST(Catalog, FindByIdAndItemAt)
{
    TTestChildren list;
    EXPECT_EQ(list.FindById(1), nullptr);
    list.SetCount(3);
    EXPECT_EQ(list.FindById(0), nullptr);
    EXPECT_EQ(list.FindById(4), nullptr);
    EXPECT_EQ(list.FindById(-1), nullptr);
    EXPECT_EQ(list.ItemAt(3), nullptr);
    EXPECT_EQ(list.ItemAt(-1), nullptr);
    // Ids made by SetCount start at 1 and positions at 0, so id 2 sits at position 1.
    EXPECT_EQ(list.FindById(2), list.ItemAt(1));
    // Gaps: the fast path misses and the search finds it.
    TTestChildren gaps;
    gaps.GetOrCreate(2);
    gaps.GetOrCreate(10);
    gaps.GetOrCreate(11);
    // Without gaps id 10 would be at position 9; here it is at position 1. The two misses below
    // cover an id between existing ones and an id below the first.
    EXPECT_EQ(gaps.FindById(10), gaps.ItemAt(1));
    EXPECT_EQ(gaps.FindById(3), nullptr);
    EXPECT_EQ(gaps.FindById(1), nullptr);
}

TEST(Catalog, ListAssignCopiesEveryItem)
{
    TTestChildren a, b;
    a.GetOrCreate(3)->Value = 30;
    a.GetOrCreate(1)->Name = "one";
    // Five items beforehand, so the check also shows that those missing from the source are
    // removed.
    b.SetCount(5);
    b.Assign(a);
    EXPECT_EQ(Ids(b), (std::vector<int>{1, 3}));
    EXPECT_EQ(b.FindById(3)->Value, 30);
    EXPECT_EQ(b.FindById(1)->Name, "one");
}

TEST(Catalog, DescendingIdsLoadInLinearithmicTime)
{
    // 200000 items in descending order (a damaged or hostile file): sorted
    // once, not inserted one by one at the front.
    const int n = 200000;
    TWriteStream w;
    WriteVarInt(w, n);
    for (int id = n; id >= 1; --id) {
        WriteVarInt(w, id);
        // A lone closing 00, the shortest record an item can have; each one loads as its reset
        // values.
        w.WriteByte(0);
    }
    TTestChildren list;
    auto start = std::chrono::steady_clock::now();
    TReadStream r(w.Data());
    list.LoadFromStream(r);
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // Has to stop the test on a mismatch, since ItemAt returns null past the end and the loop
    // below dereferences it.
    ASSERT_EQ(list.Count(), n);
    for (int i = 0; i < n; ++i) ASSERT_EQ(list.ItemAt(i)->Id, i + 1);
    // A loose bound meant to hold on slow machines. Inserting each item at the front would shift
    // about n * n / 2 = 20 billion entries for this input.
    EXPECT_LT(seconds, 10.0);

    // Out of order with repeats mixed in.
    list.LoadFromBytes(Hex("05  05 00  02 00  05 02 01 09 00  01 00  02 02 01 03 00"));
    // Five records, three distinct ids: 5 and 2 each come twice, first empty and then with a
    // Value. The later record wins even though sorting is needed, so repeats must keep their order
    // in the bytes.
    EXPECT_EQ(Ids(list), (std::vector<int>{1, 2, 5}));
    EXPECT_EQ(list.FindById(5)->Value, 9);
    EXPECT_EQ(list.FindById(2)->Value, 3);
    EXPECT_EQ(list.FindById(5)->Loads, 2);
}

// --- Id sets ---------------------------------------------------------------

TEST(IdSet, EntriesInsidePastAndOutside)
{
    std::vector<uint8_t> bytes = {1, 0, 7};
    // count 5, three stored bytes: ids 4 and 5 are past the block.
    struct Case {
        int id, expected;
    } cases[] = {{1, 1}, {2, 0}, {3, 7}, {4, -1}, {5, -1}, {6, -2}, {0, -2}, {-3, -2}};
    // The last two arguments are the answers for the two kinds of miss: -1 for an id within the
    // count but past the stored bytes, -2 for an id outside 1 to count. Ids start at 1, so id 3
    // reads bytes[2], which is 7.
    for (const auto& c : cases) EXPECT_EQ(IdSetEntry(5, bytes, c.id, -1, -2), c.expected) << c.id;
    // A negative count holds nothing.
    EXPECT_EQ(IdSetEntry(-4, bytes, 1, -1, -2), -2);
}

TEST(IdSet, TrimCutsToLastNonNeutralAndTableSize)
{
    int32_t count = 6;
    std::vector<uint8_t> bytes = {0, 3, 0, 1, 0, 0};
    // Neutral is 0 here. The last other value is the 1 at id 4, so ids 5 and 6 go. The 0 at id 3
    // stays, because an entry's position is its id and removing it would shift the ones after it.
    IdSetTrim(count, bytes, 0, 99);
    EXPECT_EQ(count, 4);
    EXPECT_EQ(bytes, (std::vector<uint8_t>{0, 3, 0, 1}));
    // The table size of 2 cuts first, even though id 4 holds a value that is not neutral.
    IdSetTrim(count, bytes, 0, 2);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(bytes, (std::vector<uint8_t>{0, 3}));
    // Only the counted, stored entries are looked at.
    count = 2;
    bytes = {2, 2, 4, 4};
    // Neutral is now 2 and both counted entries equal it, so nothing is left. The two 4s lie
    // beyond the count; they do not keep the set alive and are dropped with the rest.
    IdSetTrim(count, bytes, 2, 99);
    EXPECT_EQ(count, 0);
    EXPECT_TRUE(bytes.empty());

    int32_t c2 = 0;
    std::vector<uint8_t> b2;
    // Putting id 3 into an empty set grows it to three entries, and the skipped ids 1 and 2 are
    // filled with the neutral value 2, not with 0.
    IdSetPut(c2, b2, 3, 9, 2);
    EXPECT_EQ(c2, 3);
    EXPECT_EQ(b2, (std::vector<uint8_t>{2, 2, 9}));
    IdSetPut(c2, b2, 0, 9, 2);  // ignored
    EXPECT_EQ(c2, 3);
}
