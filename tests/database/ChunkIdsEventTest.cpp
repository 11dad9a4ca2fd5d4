// Chunk numbering of move routes, map event page conditions, map event
// pages, map events and common events.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "database/QD_Event.h"
#include "tests/database/RecordTestKit.h"

using namespace dbtables;

namespace {

// The script 0A 00 00 00: one line of code 10, no text, no parameters.
const std::vector<uint8_t> kScriptOfCode10 = {0x0A, 0x00, 0x00, 0x00};

// Reads the code of the first script line for records with a Script member; the event page and
// common event tables share it. A missing line gives the text "no line", which fails the
// comparison with 10 instead of dereferencing null.
template <class T>
std::string FirstScriptCode(T& r)
{
    const TQelEventScriptLine* line = r.Script.LineAt(0);
    return line ? F(line->Code) : "no line";
}

}  // namespace

TEST(ChunkIds, MoveRoute)
{
    using R = TQelMoveRoute;
    // CommandSize is expected back as stored: 1234 does not match the two bytes of chunk 12, so
    // the rows hold only if the size is not recomputed.
    ExpectChunkTable<R>({
        {11, Int(1234), &R::CommandSize, 1234},
        // Code 33 (switch off) with switch 5.
        {12, {33, 5}, &R::CommandBytes, std::vector<uint8_t>{33, 5}},
        {21, {0}, &R::Repeat, 0},
        {22, {1}, &R::SkipImpossible, 1},
    });
}

TEST(ChunkIds, EventCondition)
{
    using C = TQelEventCondition;
    // 200 is 0xC8, with the top bit set. A signed byte would show -56, and a variable-length read
    // would expect a further byte, so the row holds only for a plain unsigned byte.
    ExpectChunkTable<C>({
        {1, {200}, &C::Flags, 200},
        {2, Int(1234), &C::SwitchA, 1234},
        {3, Int(1234), &C::SwitchB, 1234},
        {4, Int(1234), &C::VariableId, 1234},
        {5, Int(1234), &C::VariableValue, 1234},
        {6, Int(1234), &C::ItemId, 1234},
        {7, Int(1234), &C::HeroId, 1234},
        {8, Int(1234), &C::Timer1Seconds, 1234},
        {9, Int(1234), &C::Timer2Seconds, 1234},
        {10, Int(4), &C::CompareOp, 4},
    });
}

TEST(ChunkIds, EventPage)
{
    using P = TQelEventPageItem;
    // Chunks 2 and 41 hold nested records with chunk ids of their own. Inner chunk 22 is
    // SkipImpossible of the move route, while 22 on the page itself is GraphicIndex, so mixing up
    // the two levels would put the value in the wrong field.
    ExpectChunkTable<P>(1, {
        {2, Record({{2, Int(1234)}}), [](P& r) { return F(r.Condition.SwitchA); }, 1234},
        {21, Text("Guard"), &P::GraphicName, "Guard"},
        {22, Int(5), &P::GraphicIndex, 5},
        {23, {200}, &P::Facing, 200},
        {24, Int(2), &P::Pattern, 2},
        {25, {200}, &P::Transparent, 200},
        {31, {200}, &P::MoveType, 200},
        {32, Int(6), &P::MoveFrequency, 6},
        {33, {200}, &P::Trigger, 200},
        {34, {200}, &P::Layer, 200},
        {35, {200}, &P::NoOverlap, 200},
        {36, {200}, &P::AnimationType, 200},
        {37, Int(5), &P::MoveSpeed, 5},
        {41, Record({{22, {1}}}), [](P& r) { return F(r.MoveRoute.SkipImpossible); }, 1},
        {51, Int(1234), &P::ScriptSize, 1234},
        {52, kScriptOfCode10, FirstScriptCode<P>, 10},
    });
}

TEST(ChunkIds, Event)
{
    using E = TQelEventItem;
    // The values 12 and 9 differ, so exchanging chunks 2 and 3 would show.
    ExpectChunkTable<E>(1, {
        {1, Text("Chest"), &E::Name, "Chest"},
        {2, Int(12), &E::X, 12},
        {3, Int(9), &E::Y, 9},
        {5, List(3), [](E& r) { return F(r.Pages.Count()); }, 3},
    });
}

TEST(ChunkIds, CommonEvent)
{
    using C = TQelCommonEventItem;
    // ScriptSize and the script are separate rows: 1234 must come back unchanged although the
    // script of chunk 22 is four bytes long.
    ExpectChunkTable<C>(1, {
        {1, Text("Clock"), &C::Name, "Clock"},
        {11, {200}, &C::Trigger, 200},
        {12, {1}, &C::SwitchCondition, 1},
        {13, Int(1234), &C::SwitchId, 1234},
        {21, Int(1234), &C::ScriptSize, 1234},
        {22, kScriptOfCode10, FirstScriptCode<C>, 10},
    });
}
