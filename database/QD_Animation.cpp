/*
 * Keeps battle animations and turns their timings into tables that are looked up by frame index.
 * Each record class pairs a Reset, which sets the empty state, with a DescribeField, which ties a
 * chunk id to a field. The animation table refills the items it already holds, so an item can
 * recognise the bytes it was last parsed from and skip them. The flash tables copy values out of
 * the timings, so Build has to run before the lookups and again after the timings change.
 */
#include "database/QD_Animation.h"

#include <algorithm>
#include <cstring>

// --- Timings ---------------------------------------------------------------

void TQelAnimationTimingItem::Reset()
{
    Name.clear();
    Frame = 0;
    Sound.Reset();
    FlashScope = 0;
    FlashRed = FlashGreen = FlashBlue = 31;
    FlashStrength = 31;
    Shake = 0;
}

// The defaults passed here equal the values Reset assigns, so change both together. An id without
// a case leaves the item untouched.
void TQelAnimationTimingItem::DescribeField(int id, TCatalogVarData& d, bool)
{
    switch (id) {
    case 1: d.SetInteger(Frame, 0); break;
    case 2: d.SetRecord(Sound); break;
    case 3: d.SetBlock(FlashScope); break;
    case 4: d.SetInteger(FlashRed, 31); break;
    case 5: d.SetInteger(FlashGreen, 31); break;
    case 6: d.SetInteger(FlashBlue, 31); break;
    case 7: d.SetInteger(FlashStrength, 31); break;
    case 8: d.SetInteger(Shake, 0); break;
    }
}

// --- Cells and frames ------------------------------------------------------

void TQelAnimationCellItem::Reset()
{
    Name.clear();
    Visible = true;
    Pattern = 0;
    X = Y = 0;
    Zoom = 100;
    ToneRed = ToneGreen = ToneBlue = ToneSaturation = 100;
    Transparency = 0;
}

void TQelAnimationCellItem::DescribeField(int id, TCatalogVarData& d, bool)
{
    switch (id) {
    case 1: d.SetBoolean(Visible, true); break;
    case 2: d.SetInteger(Pattern, 0); break;
    case 3: d.SetInteger(X, 0); break;
    case 4: d.SetInteger(Y, 0); break;
    case 5: d.SetInteger(Zoom, 100); break;
    case 6: d.SetInteger(ToneRed, 100); break;
    case 7: d.SetInteger(ToneGreen, 100); break;
    case 8: d.SetInteger(ToneBlue, 100); break;
    case 9: d.SetInteger(ToneSaturation, 100); break;
    case 10: d.SetInteger(Transparency, 0); break;
    }
}

void TQelAnimationPatternItem::Reset()
{
    Name.clear();
    Cells.Clear();
}

void TQelAnimationPatternItem::DescribeField(int id, TCatalogVarData& d, bool)
{
    if (id == 1) d.SetList(Cells);
}

// --- Animations ------------------------------------------------------------

int TQelAnimationItem::LastTimingFrame() const
{
    // Takes the last timing in list order, not the highest frame: frames 12 then 5 give 5, and a
    // single timing at frame 30 gives 20.
    if (Timings.Count() == 0) return 0;
    return std::min(20, Timings.ItemAt(Timings.Count() - 1)->Frame);
}

std::vector<const TQelSound*> TQelAnimationItem::TimingSoundsAt(int frameIndex) const
{
    // The pointers refer to sounds inside Timings, so they must not be kept once the timings are
    // cleared or loaded anew.
    std::vector<const TQelSound*> sounds;
    for (const TQelAnimationTimingItem& t : Timings)
        if (t.Frame == frameIndex + 1 && t.Sound.FileName != "(OFF)") sounds.push_back(&t.Sound);
    return sounds;
}

void TQelAnimationItem::Reset()
{
    Name.clear();
    SheetName.clear();
    LargeCells = false;
    Timings.Clear();
    Scope = 0;
    Anchor = 2;
    Frames.ResetToCount(20);
    // Makes the next load parse, whatever LoadedBytes still holds; without it a reset item could
    // skip its own data and stay empty.
    Parsed = false;
}

void TQelAnimationItem::DescribeField(int id, TCatalogVarData& d, bool)
{
    switch (id) {
    case 1: d.SetString(Name, true); break;
    case 2: d.SetString(SheetName, true); break;
    case 3: d.SetBoolean(LargeCells, false); break;
    case 6: d.SetList(Timings); break;
    case 9: d.SetBlock(Scope); break;
    case 10: d.SetBlock(Anchor); break;
    case 12: d.SetList(Frames); break;
    }
}

void TQelAnimationItem::LoadFromStream(TReadStream& s)
{
    const size_t n = LoadedBytes.size();
    // The length test comes before memcmp so that the comparison stays inside the stream. Equal
    // leading bytes are enough, because parsing them again would end at the same position.
    if (Parsed && n > 0 && s.Remaining() >= n && std::memcmp(s.Data() + s.Position(), LoadedBytes.data(), n) == 0) {
        s.Skip(n);
        return;
    }
    // Remembered before the base class moves the stream, so that the bytes from here to the new
    // position are exactly this record. If parsing throws, Parsed stays false and the old bytes
    // are not used.
    const size_t start = s.Position();
    TCatalogItem::LoadFromStream(s);  // resets (clearing Parsed) first
    LoadedBytes.assign(s.Data() + start, s.Data() + s.Position());
    Parsed = true;
}

TQelAnimationItem* TQelAnimation::AnimationAt(int index) const
{
    return RequireItem(ItemAt(index), "Event script referenced a battle animation that does not exist.");
}

TQelAnimationItem* TQelAnimation::AnimationById(int id) const
{
    return RequireItem(FindById(id), "Event script referenced a battle animation that does not exist.");
}

void TQelAnimation::LoadFromStream(TReadStream& s)
{
    // Items are refilled in place, so a failure midway would leave old and new records mixed; the
    // table is emptied before the exception goes on.
    try {
        TLoadBudget budget(s.Remaining());
        uint32_t count = ReadLength(s);
        while (Items.size() > count) DeleteLast();
        ReadItems(s, count);
    } catch (...) {
        Clear();
        throw;
    }
}

// --- Flash tables ----------------------------------------------------------

void TQelAnimationFlashTables::Build(const TQelAnimationItem* animation, bool ignoreTimings)
{
    // The 10 extra entries leave room for fades that run past the end: a timing on the last frame
    // reaches four indexes beyond it.
    const size_t size = static_cast<size_t>((animation ? animation->FrameCount() : 0) + 10);
    TargetFlash.assign(size, TQelFlash{});
    ScreenFlash.assign(size, TQelFlash{});
    Shakes.assign(size, 0);
    if (!animation || ignoreTimings) return;
    for (const TQelAnimationTimingItem& t : animation->Timings) {
        // Widened to 64 bits so that f + 4 and the strength product cannot overflow with extreme
        // values from a file.
        const int64_t f = t.Frame;
        // Frames F - 1 .. F + 4, those before the table's start dropped.
        for (int64_t j = std::max<int64_t>(f - 1, 0); j <= f + 4 && j < static_cast<int64_t>(size); ++j) {
            const size_t k = static_cast<size_t>(j);
            // Strength 31 at frame 3 gives 31 (36 before the cap), 31, 25, 20, 15 and 10 for
            // indexes 2 to 7.
            const int64_t strength = std::min<int64_t>(31, int64_t{t.FlashStrength} * (f - j + 6) / 6);
            const TQelFlash flash{t.FlashRed, t.FlashGreen, t.FlashBlue, static_cast<int>(strength)};
            if (t.FlashScope == TQelAnimationTimingItem::fsTarget) TargetFlash[k] = flash;
            if (t.FlashScope == TQelAnimationTimingItem::fsScreen) ScreenFlash[k] = flash;
            // Written for every scope, so a later timing with Shake 0 cancels an earlier shake on
            // the frames they share, while a flash is replaced only by one of the same scope.
            Shakes[k] = static_cast<int16_t>(t.Shake);
        }
    }
}

TQelFlash TQelAnimationFlashTables::TargetFlashAt(int frameIndex) const
{
    // Size() measures Shakes, which is a valid bound here because Build gives the three tables the
    // same length. Before the first Build it is 0 and the result is all zeros.
    return frameIndex >= 0 && frameIndex < Size() ? TargetFlash[static_cast<size_t>(frameIndex)] : TQelFlash{};
}

TQelFlash TQelAnimationFlashTables::ScreenFlashAt(int frameIndex) const
{
    return frameIndex >= 0 && frameIndex < Size() ? ScreenFlash[static_cast<size_t>(frameIndex)] : TQelFlash{};
}

int TQelAnimationFlashTables::ShakeAt(int frameIndex) const
{
    return frameIndex >= 0 && frameIndex < Size() ? Shakes[static_cast<size_t>(frameIndex)] : 0;
}
