// Event scripts, move routes, page conditions, map events and common events.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "database/QD_Event.h"

namespace dbtest {
// Turns pairs of hex digits into bytes; the inputs below use extra spaces only to group fields. It
// is declared here by hand, so the signature has to match the definition it links to.
std::vector<uint8_t> Hex(std::string_view text);
}
using dbtest::Hex;

TEST(Event, ScriptStreamEncoding)
{
    TQelEventScriptList script;
    // Expected layout: code 0A, indent 00, text length 02 with 61 62, parameter count 02, then 01
    // and 82 2C. Numbers carry seven bits per byte, high group first, with the top bit meaning
    // more follows: 2 * 128 + 44 = 300. No terminator is written after the last line.
    script.Add(10, 0, "ab", {1, 300});
    TWriteStream w;
    script.SaveToStream(w);
    EXPECT_EQ(w.Data(), Hex("0A 00 02 61 62 02 01 82 2C"));

    TQelEventScriptList back;
    auto bytes = Hex("0A 00 02 61 62 02 01 82 2C  00 00 00 00");
    TReadStream r(bytes);
    back.LoadFromStream(r);
    // Nothing in the stream counts the lines, so reading goes on to its end: 9 bytes for the first
    // line and 4 for the empty one. The ASSERT ends the test here on a wrong count, before a null
    // LineAt result could be dereferenced.
    ASSERT_EQ(back.Count(), 2);
    const TQelEventScriptLine* line = back.LineAt(0);
    EXPECT_EQ(line->Code, 10);
    EXPECT_EQ(line->Text, "ab");
    EXPECT_EQ(line->Param(1), 300);
    // Indexes outside 0 to ParamCount() - 1, negative ones included, read as 0 instead of raising.
    EXPECT_EQ(line->Param(5), 0);
    EXPECT_EQ(line->Param(-1), 0);
    EXPECT_EQ(back.LineAt(1)->Code, 0);
    EXPECT_EQ(back.LineAt(2), nullptr);

    TQelEventScriptLine l;
    l.SetParamCount(2);
    l.SetParam(1, 9);
    l.SetParam(2, 9);  // beyond the count: ignored
    EXPECT_EQ(l.ParamCount(), 2);
    EXPECT_EQ(l.Param(1), 9);
}

TEST(Event, DamagedScriptStreamsRaiseReadError)
{
    // The first number is the code, the second the indent, the third the text length. In the last
    // two cases the count takes five bytes: 87 gives 7 << 28 and the other four fill the low 28
    // bits, so it reads 0x7FFFFFFF. With 8F every bit is set, which is -1 as a signed 32-bit
    // value. Both must end in EReadError, not in a huge allocation or a skipped loop.
    const char* cases[] = {
        "0A",                         // cut inside a line
        "0A 00 05 61",                // text longer than the stream
        "0A 00 00 03 01 02",          // fewer parameters than counted
        "0A 00 00 87 FF FF FF 7F 01", // parameter count 0x7FFFFFFF
        "0A 00 00 8F FF FF FF 7F 01", // parameter count 0xFFFFFFFF
    };
    for (const char* c : cases) {
        auto bytes = Hex(c);
        TReadStream r(bytes);
        TQelEventScriptList script;
        EXPECT_THROW(script.LoadFromStream(r), EReadError) << c;
    }
}

TEST(Event, CommonEventScriptChunks)
{
    // No script chunks: the empty script of the reset.
    TQelCommonEventItem ev(1);
    // Each chunk is an id, a byte length and the data, and id 00 ends the record. Here only chunk
    // 1, the name, is present, so every other field must show its reset value.
    ev.LoadFromBytes(Hex("01 03 41 42 43 00"));
    EXPECT_EQ(ev.Name, "ABC");
    EXPECT_EQ(ev.Trigger, 5);
    EXPECT_EQ(ev.SwitchId, 1);
    ASSERT_EQ(ev.Script.Count(), 1);
    EXPECT_EQ(ev.Script.LineAt(0)->Code, 0);
    EXPECT_EQ(ev.ScriptSize, 4);

    // A reset record writes ScriptSize 4 (not the default 0) and its bytes.
    TQelCommonEventItem fresh(2);
    // Chunk 0B holds Trigger, 15 ScriptSize and 16 the script bytes. Trigger 5 is written although
    // it is the reset value, while SwitchId 1 is left out, so being omitted on save and being the
    // reset value are separate matters.
    EXPECT_EQ(fresh.SaveToBytes(), Hex("0B 01 05  15 01 04  16 04 00 00 00 00  00"));

    // Round trip of a populated common event, re-encoding the parsed script.
    ev.Trigger = 4;
    ev.SwitchCondition = true;
    ev.SwitchId = 12;
    ev.Script.Clear();
    ev.Script.Add(10110, 0, "Hello", {});
    ev.Script.Add(12010, 1, "", {0, 3, 4, 1, 1, 0});
    ev.Script.Add(0, 0);
    // Saving has to derive the size from the parsed lines: 10 + 11 + 4 = 25 bytes here. The 4 left
    // from the earlier load would make the reader stop inside the first line.
    auto bytes = ev.SaveToBytes();
    TQelCommonEventItem back(1);
    back.LoadFromBytes(bytes);
    EXPECT_EQ(back.Trigger, 4);
    EXPECT_TRUE(back.SwitchCondition);
    EXPECT_EQ(back.SwitchId, 12);
    ASSERT_EQ(back.Script.Count(), 3);
    EXPECT_EQ(back.Script.LineAt(0)->Text, "Hello");
    EXPECT_EQ(back.Script.LineAt(1)->Indent, 1);
    EXPECT_EQ(back.Script.LineAt(1)->Param(3), 1);
    EXPECT_EQ(back.ScriptSize, static_cast<int32_t>(back.ScriptBytes.size()));
    EXPECT_EQ(back.SaveToBytes(), bytes);
}

TEST(Event, ScriptParseIsBoundedBySizeAndBlock)
{
    TQelCommonEventItem ev(1);
    // ScriptSize 4 over a block of 8 bytes: only the first line.
    ev.LoadFromBytes(Hex("15 01 04  16 08 01 00 00 00 02 00 00 00 00"));
    ASSERT_EQ(ev.Script.Count(), 1);
    EXPECT_EQ(ev.Script.LineAt(0)->Code, 1);
    // ScriptSize larger than the block: never past the block.
    ev.LoadFromBytes(Hex("15 01 20  16 04 03 00 00 00 00"));
    ASSERT_EQ(ev.Script.Count(), 1);
    EXPECT_EQ(ev.Script.LineAt(0)->Code, 3);
    // A block cut inside a line is the read error.
    EXPECT_THROW(ev.LoadFromBytes(Hex("15 01 03  16 03 03 00 00 00")), EReadError);
}

TEST(Event, MoveRouteOperandsByCode)
{
    TQelMoveRoute route;
    // 34 with an empty name and index 3, then code 1 (no operands).
    auto cmds = Hex("22 00 03 01");
    route.SetCommandBytes(cmds.data(), cmds.size());
    ASSERT_EQ(route.Count(), 2);
    EXPECT_EQ(route.CommandAt(0)->Code, 34);
    EXPECT_EQ(route.CommandAt(0)->GraphicName, "");
    EXPECT_EQ(route.CommandAt(0)->GraphicIndex, 3);
    EXPECT_EQ(route.CommandAt(1)->Code, 1);
    EXPECT_EQ(route.CommandAt(2), nullptr);

    // Every operand kind through a save and a load.
    auto all = Hex("20 05  21 81 00  22 03 48 65 72 02  23 04 42 65 6C 6C 50 64 32  0B");
    route.SetCommandBytes(all.data(), all.size());
    route.Repeat = false;
    route.SkipImpossible = true;
    TQelMoveRoute back;
    back.LoadFromBytes(route.SaveToBytes());
    ASSERT_EQ(back.Count(), 5);
    EXPECT_EQ(back.CommandAt(0)->Value, 5);
    EXPECT_EQ(back.CommandAt(1)->Value, 128);
    EXPECT_EQ(back.CommandAt(2)->GraphicName, "Her");
    EXPECT_EQ(back.CommandAt(2)->GraphicIndex, 2);
    EXPECT_EQ(back.CommandAt(3)->SoundName, "Bell");
    EXPECT_EQ(back.CommandAt(3)->SoundVolume, 80);
    EXPECT_EQ(back.CommandAt(3)->SoundTempo, 100);
    EXPECT_EQ(back.CommandAt(3)->SoundBalance, 50);
    EXPECT_EQ(back.CommandAt(4)->Code, 11);
    EXPECT_FALSE(back.Repeat);
    EXPECT_TRUE(back.SkipImpossible);
    EXPECT_EQ(back.CommandBytes, all);

    // Same codes, other operands: the same route.
    auto other = Hex("20 09  21 01  22 00 00  23 00 00 00 00  0B");
    TQelMoveRoute r2;
    r2.SetCommandBytes(other.data(), other.size());
    EXPECT_TRUE(back.SameCommands(r2));
    auto shorter = Hex("20 09");
    // Setting bytes replaces the earlier commands. The one command left has the same code as the
    // first of the five, so a matching prefix is not enough for equality.
    r2.SetCommandBytes(shorter.data(), shorter.size());
    EXPECT_FALSE(back.SameCommands(r2));

    // A cut operand is the read error.
    auto cut = Hex("23 04 42 65 6C 6C 50");
    // The bytes are parsed as they are set, so the error comes from this call: name and volume are
    // there, tempo and balance are missing.
    EXPECT_THROW(r2.SetCommandBytes(cut.data(), cut.size()), EReadError);
}

TEST(Event, ConditionHeroIdDefaultAndReset)
{
    TQelEventCondition c;
    // Chunk 1 is the flags block and chunk 7 the hero. With chunk 7 absent HeroId keeps its reset
    // value 1, whereas the explicit 0 in the next load must win over it.
    c.LoadFromBytes(Hex("01 01 00 00"));
    EXPECT_EQ(c.HeroId, 1);
    c.LoadFromBytes(Hex("01 01 00  07 01 00  00"));
    EXPECT_EQ(c.HeroId, 0);
    // HeroId 0 is the default: left out, and reads back as 1.
    c.HeroId = 0;
    TQelEventCondition back;
    back.LoadFromBytes(c.SaveToBytes());
    EXPECT_EQ(back.HeroId, 1);
    // A reset condition writes its flags block and its hero 1.
    TQelEventCondition fresh;
    EXPECT_EQ(fresh.SaveToBytes(), Hex("01 01 00  07 01 01  00"));
}

TEST(Event, NewEventHasOneResetPage)
{
    TQelEventItem ev(3);
    ASSERT_EQ(ev.Pages.Count(), 1);
    // PageAt takes a position from 0, while page ids start at 1, so the first page is PageAt(0)
    // and PageById(1).
    TQelEventPageItem* page = ev.Pages.PageAt(0);
    EXPECT_EQ(page->Id, 1);
    EXPECT_EQ(page->Facing, 2);
    EXPECT_EQ(page->Pattern, 1);
    EXPECT_EQ(page->MoveFrequency, 3);
    EXPECT_EQ(page->MoveSpeed, 3);
    EXPECT_TRUE(page->MoveRoute.Repeat);
    EXPECT_EQ(page->Condition.HeroId, 1);
    ASSERT_EQ(page->Script.Count(), 1);
    EXPECT_EQ(page->Script.LineAt(0)->Code, 0);
    // A loaded event without chunk 5 keeps its reset page.
    ev.LoadFromBytes(Hex("02 01 04 00"));
    EXPECT_EQ(ev.X, 4);
    EXPECT_EQ(ev.Pages.Count(), 1);
}

TEST(Event, FullEventRoundTrip)
{
    TQelEvent events;
    TQelEventItem* ev = events.GetOrCreate(1);
    ev->Name = "Guard";
    ev->X = 12;
    ev->Y = 7;
    TQelEventPageItem* p1 = ev->Pages.PageById(1);
    p1->Condition.Flags = TQelEventCondition::cfSwitchA | TQelEventCondition::cfHero;
    p1->Condition.SwitchA = 4;
    p1->Condition.HeroId = 2;
    p1->Condition.CompareOp = 5;
    p1->GraphicName = "People";
    p1->GraphicIndex = 6;
    p1->Facing = 1;
    // A reset page has Pattern 1, so the 0 has to be stored explicitly or it would read back as 1.
    p1->Pattern = 0;
    p1->Transparent = 1;
    p1->MoveType = 6;
    p1->MoveFrequency = 8;
    p1->Trigger = 2;
    p1->Layer = 1;
    p1->NoOverlap = 1;
    p1->AnimationType = 3;
    p1->MoveSpeed = 5;
    auto route = Hex("01 20 05 02");
    p1->MoveRoute.SetCommandBytes(route.data(), route.size());
    p1->Script.Clear();
    p1->Script.Add(10110, 0, "Halt!", {});
    p1->Script.Add(0, 0);
    TQelEventPageItem* p2 = ev->Pages.GetOrCreate(2);
    p2->Trigger = 3;
    // Id 4 leaves a gap after 1. The list holds just the two events, so Chest is later found at
    // position 1 although its id is 4.
    events.GetOrCreate(4)->Name = "Chest";

    auto bytes = events.SaveToBytes();
    TQelEvent back;
    back.LoadFromBytes(bytes);
    ASSERT_EQ(back.Count(), 2);
    const TQelEventItem* b = back.EventById(1);
    EXPECT_EQ(b->Name, "Guard");
    EXPECT_EQ(b->X, 12);
    EXPECT_EQ(b->Y, 7);
    ASSERT_EQ(b->Pages.Count(), 2);
    const TQelEventPageItem* q = b->Pages.PageById(1);
    // p1 was taken before page 2 and event 4 were created and is read again here, so adding
    // entries must not move existing pages in memory.
    EXPECT_EQ(q->Condition.Flags, p1->Condition.Flags);
    EXPECT_EQ(q->Condition.SwitchA, 4);
    EXPECT_EQ(q->Condition.HeroId, 2);
    EXPECT_EQ(q->Condition.CompareOp, 5);
    EXPECT_EQ(q->GraphicName, "People");
    EXPECT_EQ(q->GraphicIndex, 6);
    EXPECT_EQ(q->Facing, 1);
    EXPECT_EQ(q->Pattern, 0);
    EXPECT_EQ(q->Transparent, 1);
    EXPECT_EQ(q->MoveType, 6);
    EXPECT_EQ(q->MoveFrequency, 8);
    EXPECT_EQ(q->Trigger, 2);
    EXPECT_EQ(q->Layer, 1);
    EXPECT_EQ(q->NoOverlap, 1);
    EXPECT_EQ(q->AnimationType, 3);
    EXPECT_EQ(q->MoveSpeed, 5);
    EXPECT_EQ(q->MoveRoute.Count(), 3);
    EXPECT_EQ(q->MoveRoute.CommandAt(1)->Value, 5);
    ASSERT_EQ(q->Script.Count(), 2);
    EXPECT_EQ(q->Script.LineAt(0)->Text, "Halt!");
    EXPECT_EQ(b->Pages.PageById(2)->Trigger, 3);
    EXPECT_EQ(back.EventAt(1)->Name, "Chest");
    EXPECT_EQ(back.SaveToBytes(), bytes);
}

TEST(Event, LookupMessages)
{
    TQelEvent events;
    // SetCount fills the list with ids from 1, so event id 2 and position 1 are the first misses;
    // for the two common events they are id 3 and position 2.
    events.SetCount(1);
    TQelCommonEvent common;
    common.SetCount(2);
    struct Case {
        std::function<void()> call;
        const char* message;
    };
    // The lookups are wrapped in lambdas so that they run, and raise, inside the try block below
    // and not while this table is built.
    const Case cases[] = {
        {[&] { events.EventById(2); }, "Event script referenced an event that does not exist."},
        {[&] { events.EventAt(1); }, "Event script referenced an event that does not exist."},
        {[&] { events.EventById(1)->Pages.PageById(0); },
         "Event script referenced an event page that does not exist."},
        {[&] { events.EventById(1)->Pages.PageAt(-1); },
         "Event script referenced an event page that does not exist."},
        {[&] { common.CommonEventById(3); }, "Event script referenced a common event that does not exist."},
        {[&] { common.CommonEventAt(2); }, "Event script referenced a common event that does not exist."},
    };
    for (const Case& c : cases) {
        try {
            c.call();
            // Reached only if the lookup did not raise. It records a failure without leaving the
            // loop, so the remaining cases still run.
            ADD_FAILURE() << c.message;
        } catch (const Exception& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
    }
    EXPECT_EQ(common.CommonEventAt(1)->Id, 2);
}
