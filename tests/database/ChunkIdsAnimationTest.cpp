// Chunk numbering of battle animations: timings, cells, frames and the
// animation record.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "database/QD_Animation.h"
#include "tests/database/RecordTestKit.h"

using namespace dbtables;

TEST(ChunkIds, AnimationTiming)
{
    using T = TQelAnimationTimingItem;
    // Each row gives a chunk number, its payload, where the value should land and what it should
    // be. FlashScope is a raw byte, not an integer: 200 as an integer would take two bytes, 81 48.
    // The sound is a nested record, so its row reaches into it with a lambda.
    ExpectChunkTable<T>(1, {
        {1, Int(1234), &T::Frame, 1234},
        {2, Record({{1, Text("Slash")}}), [](T& r) { return F(r.Sound.FileName); }, "Slash"},
        {3, {200}, &T::FlashScope, 200},
        {4, Int(5), &T::FlashRed, 5},
        {5, Int(6), &T::FlashGreen, 6},
        {6, Int(7), &T::FlashBlue, 7},
        {7, Int(8), &T::FlashStrength, 8},
        {8, Int(2), &T::Shake, 2},
    });
}

TEST(ChunkIds, AnimationCell)
{
    using C = TQelAnimationCellItem;
    // 1234 needs two bytes as an integer, 89 52, so a field read as a single byte would fail. X
    // uses a negative value to check the sign.
    ExpectChunkTable<C>(1, {
        {1, {0}, &C::Visible, 0},
        {2, Int(1234), &C::Pattern, 1234},
        {3, Int(-20), &C::X, -20},
        {4, Int(1234), &C::Y, 1234},
        {5, Int(1234), &C::Zoom, 1234},
        {6, Int(1234), &C::ToneRed, 1234},
        {7, Int(1234), &C::ToneGreen, 1234},
        {8, Int(1234), &C::ToneBlue, 1234},
        {9, Int(1234), &C::ToneSaturation, 1234},
        {10, Int(50), &C::Transparency, 50},
    });
}

TEST(ChunkIds, AnimationFrame)
{
    using P = TQelAnimationPatternItem;
    // Just the number of cells is compared here; their fields are covered by the cell table above.
    ExpectChunkTable<P>(1, {{1, List(3), [](P& r) { return F(r.Cells.Count()); }, 3}});
}

TEST(ChunkIds, Animation)
{
    using A = TQelAnimationItem;
    // The numbers are not consecutive, so they cannot be derived from the order of the members.
    // Timings and frames are both lists of three; the chunk number alone tells them apart.
    ExpectChunkTable<A>(1, {
        {1, Text("Slash"), &A::Name, "Slash"},
        {2, Text("Blades"), &A::SheetName, "Blades"},
        {3, {1}, &A::LargeCells, 1},
        {6, List(3), [](A& r) { return F(r.Timings.Count()); }, 3},
        {9, {200}, &A::Scope, 200},
        {10, {200}, &A::Anchor, 200},
        {12, List(3), [](A& r) { return F(r.Frames.Count()); }, 3},
    });
}
