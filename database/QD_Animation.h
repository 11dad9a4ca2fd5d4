#pragma once
// Battle animation records (QelAnimation, database entry 19): frames of
// cells cut from an image of the "Battle" folder (96x96 cells) or "Battle2"
// (128x128), and timings that play sounds, flash the target or the screen
// and shake them at given frames. Also the per-frame flash and shake tables
// derived from the timings, which the animation player (GR_Animation) uses.
#include <cstdint>
#include <string>
#include <vector>

#include "database/Catalog.h"
#include "database/QD_System.h"

class TQelAnimationTimingItem : public TCatalogItem {
public:
    enum : int { fsNone = 0, fsTarget = 1, fsScreen = 2 };

    explicit TQelAnimationTimingItem(int id) : TCatalogItem(id) { Reset(); }
    int32_t Frame = 0;  // counted from 1
    TQelSound Sound;     // "(OFF)" plays nothing
    uint8_t FlashScope = 0;
    int32_t FlashRed = 31, FlashGreen = 31, FlashBlue = 31;  // 0..31
    int32_t FlashStrength = 31;
    int32_t Shake = 0;  // 0 none, 1 the target, 2 the screen

    void Reset() override;
    void DescribeField(int id, TCatalogVarData& d, bool reading) override;
};

class TQelAnimationTiming : public TCatalogOf<TQelAnimationTimingItem> {
public:
    // nullptr past the end.
    TQelAnimationTimingItem* TimingAt(int index) const { return ItemAt(index); }
};

class TQelAnimationCellItem : public TCatalogItem {
public:
    explicit TQelAnimationCellItem(int id) : TCatalogItem(id) { Reset(); }
    bool Visible = true;
    int32_t Pattern = 0;  // column Pattern mod 5, row Pattern div 5
    int32_t X = 0, Y = 0;  // offset of the cell's centre
    int32_t Zoom = 100;    // percent
    int32_t ToneRed = 100, ToneGreen = 100, ToneBlue = 100, ToneSaturation = 100;
    int32_t Transparency = 0;  // percent

    // (100 - Transparency) x 255 div 100.
    int Opacity() const { return (100 - Transparency) * 255 / 100; }

    void Reset() override;
    void DescribeField(int id, TCatalogVarData& d, bool reading) override;
};

class TQelAnimationCell : public TCatalogOf<TQelAnimationCellItem> {
public:
    TQelAnimationCellItem* CellAt(int index) const { return ItemAt(index); }
};

// One frame.
class TQelAnimationPatternItem : public TCatalogItem {
public:
    explicit TQelAnimationPatternItem(int id) : TCatalogItem(id) { Reset(); }
    TQelAnimationCell Cells;

    void Reset() override;
    void DescribeField(int id, TCatalogVarData& d, bool reading) override;
};

class TQelAnimationPattern : public TCatalogOf<TQelAnimationPatternItem> {
public:
    TQelAnimationPatternItem* FrameAt(int index) const { return ItemAt(index); }
};

class TQelAnimationItem : public TCatalogItem {
public:
    enum : int { asTargets = 0, asScreen = 1 };
    enum : int { anTop = 0, anMiddle = 1, anBottom = 2 };

    explicit TQelAnimationItem(int id) : TCatalogItem(id) { Reset(); }
    std::string SheetName;
    bool LargeCells = false;  // 128x128 cells of "Battle2"
    TQelAnimationTiming Timings;
    uint8_t Scope = 0;   // 0 on each target, 1 once for the whole screen
    uint8_t Anchor = 2;  // 0 top, 1 middle, 2 bottom of a target
    TQelAnimationPattern Frames;

    int FrameCount() const { return Frames.Count(); }
    // 0 without timings, else min(20, Frame of the last timing).
    int LastTimingFrame() const;
    // The sounds of the timings at frame index + 1 whose name is not
    // "(OFF)", in list order.
    std::vector<const TQelSound*> TimingSoundsAt(int frameIndex) const;

    // No timings and 20 empty frames.
    void Reset() override;
    void DescribeField(int id, TCatalogVarData& d, bool reading) override;
    // A record loaded once keeps the bytes it was parsed from; loading the
    // same bytes again skips them instead of parsing (the database is read
    // again when its file is unchanged). Other bytes are parsed.
    void LoadFromStream(TReadStream& s) override;

private:
    bool Parsed = false;
    std::vector<uint8_t> LoadedBytes;
};

// The table keeps its items when it is loaded again: items beyond the new
// count are deleted from the end, the others refilled.
class TQelAnimation : public TCatalogOf<TQelAnimationItem> {
public:
    TQelAnimationItem* AnimationAt(int index) const;
    TQelAnimationItem* AnimationById(int id) const;

    void LoadFromStream(TReadStream& s) override;
};

// One flash of a frame: colour 0..31 per channel and strength 0..31.
struct TQelFlash {
    int Red = 0, Green = 0, Blue = 0, Strength = 0;
    bool operator==(const TQelFlash&) const = default;
};

// Per-frame target flash, screen flash and shake of an animation, built
// from its timings. Each timing at frame F (from 1) with strength S covers
// the frame indexes F - 1 .. F + 4 with strengths min(31, S x (F - j + 6)
// div 6); a later timing overwrites an earlier one. Frame indexes below 0
// are dropped, so a timing at frame 0 still covers indexes 0 .. 4.
class TQelAnimationFlashTables {
public:
    // Tables of frame count + 10 entries (10 without an animation), zero,
    // then filled unless timings are ignored.
    void Build(const TQelAnimationItem* animation, bool ignoreTimings);
    int Size() const { return static_cast<int>(Shakes.size()); }
    // Zeros outside 0 .. Size() - 1.
    TQelFlash TargetFlashAt(int frameIndex) const;
    TQelFlash ScreenFlashAt(int frameIndex) const;
    int ShakeAt(int frameIndex) const;

private:
    std::vector<TQelFlash> TargetFlash;
    std::vector<TQelFlash> ScreenFlash;
    std::vector<int16_t> Shakes;
};
