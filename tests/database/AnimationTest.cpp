// Battle animation records: chunk round trips, the reset frames, the flash
// and shake tables built from the timings, the timing sounds, and the table
// that keeps its items when loaded again.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "database/QD_Animation.h"
#include "database/QD_Database.h"
#include "tests/database/RecordTestKit.h"

using namespace dbtables;

namespace {

// Frames count from 1 here, so frame 1 lands at table index 0. The fixed colour 10, 20, 30 differs
// from the reset colour (red 31), so a copied colour can be told from an untouched one. The item
// belongs to a.Timings; the returned pointer lets a caller set what the parameters leave out, such
// as the sound.
TQelAnimationTimingItem* AddTiming(TQelAnimationItem& a, int frame, int scope, int strength, int shake = 0)
{
    TQelAnimationTimingItem* t = a.Timings.Add();
    t->Frame = frame;
    t->FlashScope = static_cast<uint8_t>(scope);
    t->FlashStrength = strength;
    t->FlashRed = 10;
    t->FlashGreen = 20;
    t->FlashBlue = 30;
    t->Shake = shake;
    return t;
}

// Both ends are included, so 0 to 6 gives seven values.
std::vector<int> TargetStrengths(const TQelAnimationFlashTables& t, int from, int to)
{
    std::vector<int> out;
    for (int j = from; j <= to; ++j) out.push_back(t.TargetFlashAt(j).Strength);
    return out;
}

}  // namespace

TEST(Animation, FullRoundTripAndDamage)
{
    // The factory must build the very type the field list casts to, since static_cast checks
    // nothing at run time. A field added to one of these records has to be added to its list as
    // well, or the comparison does not know about it.
    ExpectFullRoundTrip([] { return std::make_unique<TQelAnimationItem>(1); },
                        [](TCatalogBaseItem& r) {
                            auto& a = static_cast<TQelAnimationItem&>(r);
                            return TFieldList{F(a.Name),   F(a.SheetName), F(a.LargeCells), F(a.Timings),
                                              F(a.Scope),  F(a.Anchor),    F(a.Frames)};
                        });
    ExpectFullRoundTrip([] { return std::make_unique<TQelAnimationTimingItem>(1); },
                        [](TCatalogBaseItem& r) {
                            auto& t = static_cast<TQelAnimationTimingItem&>(r);
                            return TFieldList{F(t.Frame),     F(t.Sound),     F(t.FlashScope),    F(t.FlashRed),
                                              F(t.FlashGreen), F(t.FlashBlue), F(t.FlashStrength), F(t.Shake)};
                        });
    ExpectFullRoundTrip([] { return std::make_unique<TQelAnimationCellItem>(1); },
                        [](TCatalogBaseItem& r) {
                            auto& c = static_cast<TQelAnimationCellItem&>(r);
                            return TFieldList{F(c.Visible),   F(c.Pattern),   F(c.X),
                                              F(c.Y),         F(c.Zoom),      F(c.ToneRed),
                                              F(c.ToneGreen), F(c.ToneBlue),  F(c.ToneSaturation),
                                              F(c.Transparency)};
                        });
    ExpectFilledRecordDamageRaises([] { return std::make_unique<TQelAnimationItem>(1); });
}

TEST(Animation, ResetAndCells)
{
    TQelAnimationItem a(1);
    // A lone 00 is the end mark of a record: no chunk is read, so the values below are what the
    // reset leaves.
    a.LoadFromBytes(Hex("00"));
    EXPECT_EQ(a.FrameCount(), 20);
    EXPECT_EQ(a.Frames.FrameAt(0)->Id, 1);
    EXPECT_EQ(a.Frames.FrameAt(19)->Id, 20);
    EXPECT_EQ(a.Frames.FrameAt(0)->Cells.Count(), 0);
    // An index past the end gives null here, while AnimationAt on the table raises.
    EXPECT_EQ(a.Frames.FrameAt(20), nullptr);
    EXPECT_EQ(a.Timings.Count(), 0);
    EXPECT_EQ(a.Anchor, 2);
    EXPECT_EQ(a.LastTimingFrame(), 0);
    // Twenty frames with cells, then a load without chunk 12: twenty empty
    // frames again.
    for (int i = 0; i < 20; ++i) a.Frames.FrameAt(i)->Cells.SetCount(2);
    const std::vector<uint8_t> full = a.SaveToBytes();
    TQelAnimationItem b(1);
    b.LoadFromBytes(full);
    ASSERT_EQ(b.Frames.FrameAt(19)->Cells.Count(), 2);
    // Chunk 1, length 1, the letter A, then the end mark. Since b already holds two cells in its
    // frames, a load that only merged the chunks it found would leave them there; the reset has to
    // come first.
    b.LoadFromBytes(Hex("01 01 41 00"));
    ASSERT_EQ(b.FrameCount(), 20);
    for (int i = 0; i < 20; ++i) EXPECT_EQ(b.Frames.FrameAt(i)->Cells.Count(), 0) << i;
    a.Frames.SetCount(20);

    TQelAnimationCellItem cell(1);
    cell.LoadFromBytes(Hex("00"));
    EXPECT_TRUE(cell.Visible);
    EXPECT_EQ(cell.Zoom, 100);
    EXPECT_EQ(cell.Opacity(), 255);
    cell.Transparency = 50;
    // Half of 255 is 127.5 and the fraction is dropped.
    EXPECT_EQ(cell.Opacity(), 127);
    cell.Transparency = 100;
    EXPECT_EQ(cell.Opacity(), 0);

    TQelAnimationTimingItem timing(1);
    timing.LoadFromBytes(Hex("00"));
    EXPECT_EQ(timing.Frame, 0);
    EXPECT_EQ(timing.FlashStrength, 31);
    EXPECT_EQ(timing.FlashRed, 31);
    // "(OFF)" stands for no sound; TimingSoundsAt leaves such timings out.
    EXPECT_EQ(timing.Sound.FileName, "(OFF)");
}

TEST(AnimationFlash, StrengthsOverSixFrames)
{
    TQelAnimationItem a(1);
    AddTiming(a, 1, TQelAnimationTimingItem::fsTarget, 31);
    TQelAnimationFlashTables t;
    t.Build(&a, false);
    // The tables hold the 20 frames plus 10 more entries, so a flash begun on a late frame has
    // room to fade after the animation's end.
    EXPECT_EQ(t.Size(), 30);
    // A flash covers six entries. Step k, counted from 0, has strength * (7 - k) / 6, rounded down
    // and capped at 31. For 31 that is 36 capped to 31, then 31, 25, 20, 15, 10, and 0 from the
    // seventh entry on.
    EXPECT_EQ(TargetStrengths(t, 0, 6), (std::vector<int>{31, 31, 25, 20, 15, 10, 0}));
    EXPECT_EQ(t.TargetFlashAt(0), (TQelFlash{10, 20, 30, 31}));
    EXPECT_EQ(t.ScreenFlashAt(0), TQelFlash{});

    TQelAnimationItem b(1);
    AddTiming(b, 1, TQelAnimationTimingItem::fsTarget, 12);
    t.Build(&b, false);
    // Strength 12 stays below the cap, so the first step shows the overshoot: 12 * 7 / 6 = 14, and
    // the second is the stored strength itself.
    EXPECT_EQ(TargetStrengths(t, 0, 5), (std::vector<int>{14, 12, 10, 8, 6, 4}));

    // Ignoring the timings leaves the tables zero.
    t.Build(&b, true);
    // The same table object was filled just before, so this also shows that a build clears old
    // contents and does not add to them.
    EXPECT_EQ(TargetStrengths(t, 0, 5), (std::vector<int>(6, 0)));
    EXPECT_EQ(t.Size(), 30);
    // No animation counts as zero frames, which leaves just the 10 extra entries.
    t.Build(nullptr, false);
    EXPECT_EQ(t.Size(), 10);
}

TEST(AnimationFlash, EdgesScopesAndOverwrites)
{
    TQelAnimationItem a(1);
    // Frame 30 of a 20-frame animation (30 entries): only index 29.
    AddTiming(a, 30, TQelAnimationTimingItem::fsScreen, 31, 2);
    TQelAnimationFlashTables t;
    t.Build(&a, false);
    for (int j = 0; j < 29; ++j) {
        EXPECT_EQ(t.ScreenFlashAt(j), TQelFlash{}) << j;
        EXPECT_EQ(t.TargetFlashAt(j), TQelFlash{}) << j;
        EXPECT_EQ(t.ShakeAt(j), 0) << j;
    }
    // Frame 30 starts at index 29, the last entry. The remaining five steps would fall on 30 to 34
    // and are dropped.
    EXPECT_EQ(t.ScreenFlashAt(29).Strength, 31);
    EXPECT_EQ(t.ShakeAt(29), 2);
    // Outside the tables: zeros.
    for (int j : {-1, 30, 1000}) {
        EXPECT_EQ(t.ScreenFlashAt(j), TQelFlash{});
        EXPECT_EQ(t.TargetFlashAt(j), TQelFlash{});
        EXPECT_EQ(t.ShakeAt(j), 0);
    }

    // A timing at frame 0 (chunk 1 absent) or below still flashes and
    // shakes: only the indexes below the table's start are dropped.
    struct Case {
        // Step k of a timing falls on index frame - 1 + k. At frame -1 the steps start at index
        // -2, so the 14 and 12 are lost and index 0 gets step 2: 12 * 5 / 6 = 10. At frame -4 only
        // step 5 is left, with strength 4, and at frame -5 all six steps are below the table.
        int frame;
        std::vector<int> strengths;  // target strengths at indexes 0..5
        std::vector<int> shakes;
    } cases[] = {
        {0, {12, 10, 8, 6, 4, 0}, {1, 1, 1, 1, 1, 0}},
        {-1, {10, 8, 6, 4, 0, 0}, {1, 1, 1, 1, 0, 0}},
        {-4, {4, 0, 0, 0, 0, 0}, {1, 0, 0, 0, 0, 0}},
        {-5, {0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0}},
        {INT32_MIN, {0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        TQelAnimationItem early(1);
        AddTiming(early, c.frame, TQelAnimationTimingItem::fsTarget, 12, 1);
        // For INT32_MIN, frame - 1 does not fit in 32 bits. The start index must not wrap round to
        // a large positive number; zeros are expected.
        t.Build(&early, false);
        EXPECT_EQ(TargetStrengths(t, 0, 5), c.strengths) << "frame " << c.frame;
        std::vector<int> shakes;
        for (int j = 0; j <= 5; ++j) shakes.push_back(t.ShakeAt(j));
        EXPECT_EQ(shakes, c.shakes) << "frame " << c.frame;
    }
    // The same through the record: a timing without chunk 1 is at frame 0.
    TQelAnimationItem loaded(1);
    // Inside chunk 6: one item, id 1, then chunk 3 (scope) = 1 for the target, chunk 7 (strength)
    // = 0C, which is 12, chunk 8 (shake) = 2 and the end mark.
    loaded.LoadFromBytes(Record({{6, Hex("01 01 03 01 01 07 01 0C 08 01 02 00")}}));
    ASSERT_EQ(loaded.Timings.Count(), 1);
    EXPECT_EQ(loaded.Timings.TimingAt(0)->Frame, 0);
    t.Build(&loaded, false);
    EXPECT_EQ(TargetStrengths(t, 0, 5), (std::vector<int>{12, 10, 8, 6, 4, 0}));
    EXPECT_EQ(t.ShakeAt(0), 2);

    // A later timing overwrites an earlier one's frames, shake included; a
    // timing without flash still writes its shake.
    TQelAnimationItem b(1);
    AddTiming(b, 2, TQelAnimationTimingItem::fsTarget, 31, 1);
    AddTiming(b, 4, TQelAnimationTimingItem::fsTarget, 6, 0);
    AddTiming(b, 10, TQelAnimationTimingItem::fsNone, 31, 2);
    t.Build(&b, false);
    // The first timing fills indexes 1 to 6 and the second 3 to 8. From index 3 on the second
    // replaces the first outright: 6 * 7 / 6 = 7 stands where 25 was, so neither the larger value
    // nor a sum is taken. The order of the timings in the list therefore matters.
    EXPECT_EQ(TargetStrengths(t, 0, 9), (std::vector<int>{0, 31, 31, 7, 6, 5, 4, 3, 2, 0}));
    EXPECT_EQ(t.ShakeAt(1), 1);
    EXPECT_EQ(t.ShakeAt(2), 1);
    // The second timing's shake of 0 is written too and ends the shake of the first.
    EXPECT_EQ(t.ShakeAt(3), 0);
    // Frame 10 covers indexes 9 to 14 with its shake, the same six entries a flash would take.
    EXPECT_EQ(t.ShakeAt(9), 2);
    EXPECT_EQ(t.ShakeAt(14), 2);
    EXPECT_EQ(t.ShakeAt(15), 0);
    EXPECT_EQ(t.TargetFlashAt(9), TQelFlash{});
    EXPECT_EQ(t.ScreenFlashAt(9), TQelFlash{});
}

TEST(Animation, TimingSoundsAndLastFrame)
{
    TQelAnimationItem a(1);
    AddTiming(a, 3, 0, 0)->Sound.FileName = "Slash";
    AddTiming(a, 3, 0, 0);  // "(OFF)"
    AddTiming(a, 3, 0, 0)->Sound.FileName = "Ring";
    AddTiming(a, 35, 0, 0)->Sound.FileName = "Late";
    // The argument is an index from 0, so 2 asks for frame 3. Sounds come in the order of the
    // timings.
    auto sounds = a.TimingSoundsAt(2);
    ASSERT_EQ(sounds.size(), 2u);
    EXPECT_EQ(sounds[0]->FileName, "Slash");
    EXPECT_EQ(sounds[1]->FileName, "Ring");
    EXPECT_TRUE(a.TimingSoundsAt(3).empty());
    // Frame 35 lies beyond the 20 frames and even beyond the 30 table entries, yet its sound is
    // still found.
    EXPECT_EQ(a.TimingSoundsAt(34).size(), 1u);
    // The answer is limited to the frame count: 35 becomes 20. Once that timing moves to frame 7,
    // 7 is the highest and is returned as it is.
    EXPECT_EQ(a.LastTimingFrame(), 20);
    a.Timings.ItemAt(3)->Frame = 7;
    EXPECT_EQ(a.LastTimingFrame(), 7);
}

TEST(AnimationTable, ReloadKeepsItemsAndDropsSurplus)
{
    TQelAnimation table;
    table.SetCount(3);
    for (int id = 1; id <= 3; ++id) table.ItemAt(id - 1)->Name = "A" + std::to_string(id);
    auto three = table.SaveToBytes();

    TQelAnimation loaded;
    loaded.LoadFromBytes(three);
    ASSERT_EQ(loaded.Count(), 3);
    TQelAnimationItem* first = loaded.ItemAt(0);
    // The same bytes again: the items stay and are not parsed again.
    first->Frames.Clear();  // a change made after loading
    // What counts is whether the item's bytes match those of the last load, not whether the item
    // still has the loaded values. Edits made in memory therefore survive a reload of the same
    // data.
    loaded.LoadFromBytes(three);
    EXPECT_EQ(loaded.ItemAt(0), first);
    EXPECT_EQ(first->FrameCount(), 0) << "skipped, not parsed again";

    // Different bytes for an item are parsed.
    table.ItemAt(0)->Name = "Changed";
    // Delete takes an id, not an index: 3 removes the last of the three items.
    table.Delete(3);
    loaded.LoadFromBytes(table.SaveToBytes());
    ASSERT_EQ(loaded.Count(), 2);
    // The object is the same though its contents were parsed anew, so pointers to an item stay
    // valid over such a reload. The 20 frames cleared above are back.
    EXPECT_EQ(loaded.ItemAt(0), first);
    EXPECT_EQ(first->Name, "Changed");
    EXPECT_EQ(first->FrameCount(), 20);
    EXPECT_EQ(loaded.ItemAt(1)->Name, "A2");

    // A damaged list empties the table and raises.
    auto cut = three;
    cut.resize(cut.size() - 1);
    // Cutting a single byte off the end is enough. Items read before the damage are not kept
    // either, and from here on the pointer in first must not be used.
    EXPECT_THROW(loaded.LoadFromBytes(cut), EReadError);
    EXPECT_EQ(loaded.Count(), 0);
    // The failed load must leave no remembered bytes behind that would make this one skip its
    // items.
    loaded.LoadFromBytes(three);
    EXPECT_EQ(loaded.Count(), 3);
    EXPECT_EQ(loaded.ItemAt(2)->Name, "A3");

    auto root = MakeRoot();
    EXPECT_EQ(QelAnimation->AnimationById(1)->FrameCount(), 20);
    EXPECT_EQ(QelAnimation->AnimationAt(0)->Id, 1);
    // Two lambdas have two different types, so both are wrapped in std::function to form one list.
    // With a single animation in the table, id 2 and index 1 are the first values out of range.
    for (auto lookup : {std::function<void()>([] { QelAnimation->AnimationById(2); }),
                        std::function<void()>([] { QelAnimation->AnimationAt(1); })}) {
        ExpectRaisesMessage(lookup, "Event script referenced a battle animation that does not exist.");
    }
}

TEST(Animation, IntegerChunkNumbers)
{
    using T = TQelAnimationTimingItem;
    // A round trip still passes when two chunk numbers are swapped, because saving and loading
    // agree with each other. Here each number is tied to its field, as existing data depends on
    // it. Sound and FlashScope are not plain integers and are left to the round trip.
    ExpectIntegerChunks<T>([] { return std::make_unique<T>(1); },
                           {{1, &T::Frame},
                            {4, &T::FlashRed},
                            {5, &T::FlashGreen},
                            {6, &T::FlashBlue},
                            {7, &T::FlashStrength},
                            {8, &T::Shake}});
    using C = TQelAnimationCellItem;
    // Visible is left out here because it is a flag, not an integer.
    ExpectIntegerChunks<C>([] { return std::make_unique<C>(1); },
                           {{2, &C::Pattern},
                            {3, &C::X},
                            {4, &C::Y},
                            {5, &C::Zoom},
                            {6, &C::ToneRed},
                            {7, &C::ToneGreen},
                            {8, &C::ToneBlue},
                            {9, &C::ToneSaturation},
                            {10, &C::Transparency}});
}
