/*
 * Turns a tile id and a frame counter into blits from one tileset image. Loading an image also
 * scans its pixels once, and the positions and flags found then serve the later draws and opacity
 * queries. DrawTile sorts the id into a range; water and autotiles go through a border shape to
 * four 8x8 pieces, while other tiles are one 16x16 chip. Code that changes the pixels of Sheet
 * directly must call ScanSheet again, or the flags describe the old image.
 */
#include "graphics/GR_ChipSet.h"

#include "database/QD_ChipSet.h"
#include "graphics/GR_CharSet.h"
#include "graphics/PictureLookup.h"
#include "platform/IntMath.h"

namespace {

// Remainder in 0..n-1 also for a negative value (a wrapped frame counter
// keeps cycling through the frames).
int positiveMod(int v, int n) { return ((v % n) + n) % n; }

// Top-left pixel of each autotile block, in the order of the ids: block 0 serves 4000..4049, block
// 1 serves 4050..4099. ScanSheet relies on the same order for lower chips 6..17.
constexpr std::array<TPoint, 12> kAutoTileBlocks{{{0, 128},
                                                  {48, 128},
                                                  {0, 192},
                                                  {48, 192},
                                                  {96, 0},
                                                  {144, 0},
                                                  {96, 64},
                                                  {144, 64},
                                                  {96, 128},
                                                  {144, 128},
                                                  {96, 192},
                                                  {144, 192}}};

// Quadrant order of the subtiles and of TQelTileShape::Corner.
constexpr int kQuadX[4] = {0, 1, 0, 1};
// Bit 0 of a quadrant number is its column and bit 1 its row, so quadrant 2 is bottom-left. The
// tables here and every loop over q depend on this order.
constexpr int kQuadY[4] = {0, 0, 1, 1};
enum { kTopLeft = 0, kTopRight = 1, kBottomLeft = 2, kBottomRight = 3 };

TQelTileShape sides(bool left, bool top, bool right, bool bottom)
{
    TQelTileShape s;
    s.Left = left;
    s.Top = top;
    s.Right = right;
    s.Bottom = bottom;
    return s;
}

TQelTileShape withCorner(TQelTileShape s, int quadrant, bool cut)
{
    s.Corner[static_cast<size_t>(quadrant)] = cut;
    return s;
}

// The two sides a quadrant touches.
bool horizontalSide(const TQelTileShape& s, int q) { return kQuadX[q] == 0 ? s.Left : s.Right; }
// With horizontalSide this tells WaterSubtiles whether a quadrant lies on a border: quadrant 1
// looks at Right and Top, quadrant 2 at Left and Bottom.
bool verticalSide(const TQelTileShape& s, int q) { return kQuadY[q] == 0 ? s.Top : s.Bottom; }

}  // namespace

// Decodes a variant by ranges: 0..15 have no sides and any mix of corners, 16..31 have one side
// and the two corners opposite it, 32..46 have two or more sides. A corner is offered only where
// neither of its sides is a border. Numbers outside the listed ones give a shape with no borders.
TQelTileShape TileShapeOf(int variant)
{
    const int v = variant;
    if (v >= 0 && v <= 15) {
        TQelTileShape s;
        // The bits run clockwise from the top-left, but Corner is stored row by row, so bits 8 and
        // 4 change places. Variant 4 therefore cuts the bottom-right corner.
        s.Corner = {(v & 1) != 0, (v & 2) != 0, (v & 8) != 0, (v & 4) != 0};
        return s;
    }
    if (v >= 16 && v <= 19) {
        // The low two bits pick the corners, here and in the next three ranges. Variant 18 gives c
        // = 2: a left border with the bottom-right corner cut.
        const int c = v - 16;
        return withCorner(withCorner(sides(true, false, false, false), kTopRight, c & 1), kBottomRight, c & 2);
    }
    if (v >= 20 && v <= 23) {
        const int c = v - 20;
        return withCorner(withCorner(sides(false, true, false, false), kBottomRight, c & 1), kBottomLeft, c & 2);
    }
    if (v >= 24 && v <= 27) {
        const int c = v - 24;
        return withCorner(withCorner(sides(false, false, true, false), kBottomLeft, c & 1), kTopLeft, c & 2);
    }
    if (v >= 28 && v <= 31) {
        const int c = v - 28;
        return withCorner(withCorner(sides(false, false, false, true), kTopLeft, c & 1), kTopRight, c & 2);
    }
    switch (v) {
    case 32: return sides(true, false, true, false);
    case 33: return sides(false, true, false, true);
    case 34: return sides(true, true, false, false);
    case 35: return withCorner(sides(true, true, false, false), kBottomRight, true);
    case 36: return sides(false, true, true, false);
    case 37: return withCorner(sides(false, true, true, false), kBottomLeft, true);
    case 38: return sides(false, false, true, true);
    case 39: return withCorner(sides(false, false, true, true), kTopLeft, true);
    case 40: return sides(true, false, false, true);
    case 41: return withCorner(sides(true, false, false, true), kTopRight, true);
    case 42: return sides(true, true, true, false);
    case 43: return sides(true, true, false, true);
    case 44: return sides(true, false, true, true);
    case 45: return sides(false, true, true, true);
    case 46: return sides(true, true, true, true);
    default: return TQelTileShape{};  // 47, 48 (and 49, drawn whole)
    }
}

// Chooses each quadrant's piece from the shape. A cut corner overrides the sides and comes from
// the chip at the block's top right. Otherwise x depends on Left and Right alone and y on Top and
// Bottom alone.
TQelSubtiles AutoTileSubtiles(int variant)
{
    if (variant == 49) return {{{0, 0}, {1, 0}, {0, 1}, {1, 1}}};
    const TQelTileShape s = TileShapeOf(variant);
    TQelSubtiles out;
    for (int q = 0; q < 4; ++q) {
        const int qx = kQuadX[q], qy = kQuadY[q];
        TQelSubtile& o = out[static_cast<size_t>(q)];
        if (s.Corner[static_cast<size_t>(q)]) {
            o = {4 + qx, qy};
            continue;
        }
        // A quadrant takes its own side's column first, then the column matching a border on the
        // far side, then the middle. Variant 34 (left and top) yields (0, 2), (1, 2), (0, 3), (1,
        // 3), one whole chip; variant 47 yields the middle chip starting at (2, 4).
        if (qx == 0)
            o.X = s.Left ? 0 : s.Right ? 4 : 2;
        else
            o.X = s.Right ? 5 : s.Left ? 1 : 3;
        if (qy == 0)
            o.Y = s.Top ? 2 : s.Bottom ? 6 : 4;
        else
            o.Y = s.Bottom ? 7 : s.Top ? 3 : 5;
    }
    return out;
}

// Works in two passes: the border shape fills all four quadrants, then deep-water pieces overwrite
// some of them. The id must be 0..2999, since its thousands digit selects the kind. The result is
// for the first frame; DrawTile adds the animation shift.
TQelSubtiles WaterSubtiles(int tileId)
{
    const int kind = tileId / 1000;
    const int variant = tileId % 50;
    const int bx = kind == 1 ? 6 : 0;
    const int deepRow = kind == 2 ? 12 : 10;
    TQelSubtiles out;
    if (variant == 49) {
        const int ox = kind == 2 ? 0 : bx, oy = kind == 2 ? 12 : 0;
        out = {{{ox, oy}, {ox + 1, oy}, {ox, oy + 1}, {ox + 1, oy + 1}}};
    } else {
        const TQelTileShape s = TileShapeOf(variant);
        // Only quadrants without border or corner use the centre rows. They take x from qx without
        // bx, so kinds 0 and 1 share the same centre pieces.
        const int centreY = kind == 2 ? 14 : 8;
        for (int q = 0; q < 4; ++q) {
            const int qx = kQuadX[q], qy = kQuadY[q];
            const bool h = horizontalSide(s, q), v = verticalSide(s, q);
            TQelSubtile& o = out[static_cast<size_t>(q)];
            if (h && v)
                o = {bx + qx, qy};
            else if (h)
                o = {bx + qx, 2 + qy};
            else if (v)
                o = {bx + qx, 4 + qy};
            else if (s.Corner[static_cast<size_t>(q)])
                o = {bx + qx, 6 + qy};
            else
                o = {qx, centreY + qy};
        }
    }
    // Deep-water pieces replace single quadrants.
    const int deep = (tileId % 1000) / 50;
    // Bit q of the deep number belongs to quadrant q. Id 2197 is kind 2, variant 47, deep 3: the
    // top quadrants become (0, 12) and (1, 12), while the bottom ones keep the centre pieces (0,
    // 15) and (1, 15).
    constexpr int kDeepBit[4] = {1, 2, 4, 8};
    for (int q = 0; q < 4; ++q)
        if (deep & kDeepBit[q]) out[static_cast<size_t>(q)] = {kQuadX[q], deepRow + kQuadY[q]};
    return out;
}

int WaterFrameOffset(int counter, int animationOrder, int animationSpeed)
{
    const int step = counter / (animationSpeed != 0 ? 12 : 24);
    if (animationOrder == 0) {
        // Four steps give 0, 2, 4, 6, and the 6 is folded back to 2 so the motion swings to and
        // fro. Counter 80 at the default speed is step 3, so the offset is 2, that is 16 pixels.
        const int f = 2 * positiveMod(step, 4);
        return f == 6 ? 2 : f;
    }
    return 2 * positiveMod(step, 3);
}

int AnimatedTileOffset(int counter) { return 16 * positiveMod(counter / 6, 4); }

// ---------------------------------------------------------------------------

TQelChipSetGraphic::TQelChipSetGraphic()
{
    // Scanning the blank sheet at once fills in the chip positions, so they are valid before a
    // tileset is loaded.
    Sheet.SetSize(kSheetWidth, kSheetHeight);
    ScanSheet();
}

uint16_t TQelChipSetGraphic::LowerChipPosition(int i)
{
    // Chips run six to a row and 16 rows to a column of 96 pixels. Since 18 is a multiple of 6, i
    // % 6 gives the right place in the row without subtracting it. Chip 121 lands at (304, 16).
    const int x = 192 + 96 * ((i - 18) / 96) + 16 * (i % 6);
    const int y = 16 * (((i - 18) % 96) / 6);
    return ChipPosition(x / 8, y / 8);
}

uint16_t TQelChipSetGraphic::UpperChipPosition(int u)
{
    // The 48 added stands for the lower chips 114..161, which fill the upper half of the first
    // column. Chip 0 thus starts at (288, 128) and chip 48 at (384, 0).
    const int x = 288 + 96 * ((u + 48) / 96) + 16 * (u % 6);
    const int y = 16 * (((u + 48) % 96) / 6);
    return ChipPosition(x / 8, y / 8);
}

uint16_t TQelChipSetGraphic::AutoTileBlockPosition(int block)
{
    const TPoint p = kAutoTileBlocks[static_cast<size_t>(Clamp(block, 0, 11))];
    return ChipPosition(p.X / 8, p.Y / 8);
}

void TQelChipSetGraphic::BindChipSet(TQelChipSetItem* chipSet)
{
    // Stored before the load, so the new tileset's animation settings apply even when its image
    // fails to load and the error passes through.
    ChipSet = chipSet;
    LoadSheet(chipSet ? chipSet->SheetName : std::string());
}

void TQelChipSetGraphic::LoadSheet(const std::string& name)
{
    if (name == SheetName) return;
    // The name is recorded before the file is read, so after a failure a second call with the same
    // name returns at once and raises nothing.
    SheetName = name;
    Sheet.Clear();
    try {
        Sheet.LoadFromFile(FindImageFile(name, "ChipSet"), true);
    } catch (...) {
        // The flags must describe the empty sheet that stays behind, or the
        // next map would skip its panorama under chips that are not there.
        Sheet.Clear();
        ScanSheet();
        throw;
    }
    ScanSheet();
}

void TQelChipSetGraphic::ScanSheet()
{
    const TNimbraSheet& s = Sheet;
    // The water area is L-shaped and needs two rectangles. One result serves all three water
    // entries, so a single transparent pixel in it makes every kind count as not solid.
    const bool waterSolid = s.RectIsSolid(Bounds(0, 0, 96, 64)) && s.RectIsSolid(Bounds(0, 64, 48, 64));
    for (int i = 0; i < 3; ++i) LowerChips[static_cast<size_t>(i)].AllSolid = waterSolid;
    for (int a = 0; a < 3; ++a) LowerChips[static_cast<size_t>(3 + a)].AllSolid = s.RectIsSolid(Bounds(48 + 16 * a, 64, 16, 64));

    for (int i = 6; i < 18; ++i) {
        const TPoint block = kAutoTileBlocks[static_cast<size_t>(i - 6)];
        TLowerChip& chip = LowerChips[static_cast<size_t>(i)];
        chip.Position = ChipPosition(block.X / 8, block.Y / 8);
        chip.AllSolid = s.RectIsSolid(Bounds(block.X, block.Y, 48, 64));
        chip.SameAs = -1;
        // The probe is the block's second chip, compared with the first chip of every block, its
        // own included. The search stops at the first match, so the lowest index wins.
        const TRect probe = Bounds(block.X + 16, block.Y, 16, 16);
        for (int j = 6; j < 18; ++j) {
            const TPoint other = kAutoTileBlocks[static_cast<size_t>(j - 6)];
            if (s.RectsEqual(Bounds(other.X, other.Y, 16, 16), probe)) {
                chip.SameAs = j;
                break;
            }
        }
    }
    for (int i = 18; i < kLowerChips; ++i) {
        TLowerChip& chip = LowerChips[static_cast<size_t>(i)];
        // The position must be set first, because the rectangle tested below is read back from it.
        chip.Position = LowerChipPosition(i);
        const TRect r = Bounds(ChipPositionX(chip.Position) * 8, ChipPositionY(chip.Position) * 8, 16, 16);
        chip.AllClear = s.RectIsClear(r);
        chip.AllSolid = s.RectIsSolid(r);
    }
    for (int u = 0; u < kUpperChips; ++u) {
        TUpperChip& chip = UpperChips[static_cast<size_t>(u)];
        chip.Position = UpperChipPosition(u);
        chip.AllClear = s.RectIsClear(Bounds(ChipPositionX(chip.Position) * 8, ChipPositionY(chip.Position) * 8, 16, 16));
    }
}

void TQelChipSetGraphic::SetTransparent(bool transparent) { Sheet.Transparent = transparent; }

void TQelChipSetGraphic::SetOpacityLevel(int level) { Sheet.Opacity = Clamp(255 - 30 * level, 0, 255); }

bool TQelChipSetGraphic::IsChipOpaque(int tileId) const
{
    const int i = TileToChipIndex(tileId);
    return i >= 0 && i < kLowerChips && LowerChips[static_cast<size_t>(i)].AllSolid;
}

int TQelChipSetGraphic::SameAsIndex(int chipIndex) const
{
    return chipIndex >= 0 && chipIndex < 18 ? LowerChips[static_cast<size_t>(chipIndex)].SameAs : -1;
}

// Ids between the handled ranges, such as 3150..3999, draw nothing. Water and autotiles are built
// from halves of the cell, so an even size lets their quadrants fill it exactly.
void TQelChipSetGraphic::DrawTile(TNimbraBoard& board, int x, int y, int size, int id, int counter)
{
    const int half = size / 2;
    if (id < 0) return;
    if (id < 3000) {
        TQelSubtiles o = WaterSubtiles(id);
        const int f = WaterFrameOffset(counter, ChipSet ? ChipSet->WaterAnimationOrder : 0,
                                       ChipSet ? ChipSet->WaterAnimationSpeed : 0);
        // The shift goes to all four pieces, so deep-water quadrants animate in step with the
        // borders and centres.
        for (TQelSubtile& s : o) s.X += f;
        DrawAutoTile(Sheet, ChipPosition(0, 0), o, board, x, y, half);
        return;
    }
    if (id < 3150) {
        const int a = (id - 3000) / 50;
        DrawChip(Sheet, ChipPosition((48 + 16 * a) / 8, (64 + AnimatedTileOffset(counter)) / 8), board, x, y, size);
        return;
    }
    if (id >= 4000 && id < 4600) {
        DrawAutoTile(Sheet, AutoTileBlockPosition((id - 4000) / 50), AutoTileSubtiles(id % 50), board, x, y, half);
        return;
    }
    if (id >= 5000 && id < 5144) {
        // Id 5000 is lower chip 18, hence 4982; the last id, 5143, reaches chip 161, the end of
        // the array.
        const TLowerChip& chip = LowerChips[static_cast<size_t>(id - 4982)];
        // A fully clear chip can be skipped only while the sheet draws transparently; otherwise
        // its pixels still have to cover what lies beneath.
        if (chip.AllClear && Sheet.Transparent) return;
        DrawChip(Sheet, chip.Position, board, x, y, size);
        return;
    }
    if (id >= 10000 && id < 20000) {
        // Upper ids past the last chip are held to it, so 10144 and above draw chip 143.
        const TUpperChip& chip = UpperChips[static_cast<size_t>(Clamp(id - 10000, 0, kUpperChips - 1))];
        if (chip.AllClear && Sheet.Transparent) return;
        DrawChip(Sheet, chip.Position, board, x, y, size);
    }
}

void TQelChipSetGraphic::DrawChip(TNimbraSheet& sheet, uint16_t position, TNimbraBoard& board, int x, int y, int size)
{
    const TRect source = Bounds(ChipPositionX(position) * 8, ChipPositionY(position) * 8, 16, 16);
    board.StretchDrawSheet(Bounds(x, y, size, size), sheet, source);
}

void TQelChipSetGraphic::DrawAutoTile(TNimbraSheet& sheet, uint16_t block, const TQelSubtiles& o, TNimbraBoard& board,
                                      int x, int y, int half)
{
    const int bx = ChipPositionX(block), by = ChipPositionY(block);
    const TQelSubtile& a = o[0];
    // Four pieces that lie side by side on the sheet are the same pixels as one 16x16 chip, so one
    // stretch gives the full cell. Variants 34 and 47 take this path; variant 32, with borders on
    // both left and right, needs four blits.
    if (o[1] == TQelSubtile{a.X + 1, a.Y} && o[2] == TQelSubtile{a.X, a.Y + 1} && o[3] == TQelSubtile{a.X + 1, a.Y + 1}) {
        board.StretchDrawSheet(Bounds(x, y, 2 * half, 2 * half), sheet, Bounds((bx + a.X) * 8, (by + a.Y) * 8, 16, 16));
        return;
    }
    for (int q = 0; q < 4; ++q) {
        const TQelSubtile& s = o[static_cast<size_t>(q)];
        board.StretchDrawSheet(Bounds(x + half * kQuadX[q], y + half * kQuadY[q], half, half), sheet,
                               Bounds((bx + s.X) * 8, (by + s.Y) * 8, 8, 8));
    }
}

// ---------------------------------------------------------------------------

void InstallMapGraphics(TQelMap& map)
{
    // A graphic already in place is kept, so a repeated call neither replaces it nor loses its
    // loaded image.
    if (!map.ChipSetGraphic) map.ChipSetGraphic = std::make_unique<TQelChipSetGraphic>();
    if (!map.CharSetGraphic) map.CharSetGraphic = std::make_unique<TQelCharSetGraphic>();
}

TQelChipSetGraphic* ChipSetGraphicOf(const TQelMap& map)
{
    return dynamic_cast<TQelChipSetGraphic*>(map.ChipSetGraphic.get());
}
