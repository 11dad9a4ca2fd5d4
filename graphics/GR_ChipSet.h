#pragma once
// The tileset graphic of the current map: the 480x256 image of the "ChipSet"
// folder and the drawing of every tile id onto a board: water composed of
// 8x8 subtiles with its animation frames and deep-water pieces, the three
// animated tiles, the twelve autotiles composed of subtiles, and the plain
// lower and upper chips.
//
// Sheet layout (pixels):
//   water            (0, 0)-(95, 63) and (0, 64)-(47, 127); kind 0 takes its
//                    borders from x 0..15, kind 1 from x 48..63, each with
//                    three frames 16 pixels apart; centres and deep-water
//                    pieces lie in the column x 0..15
//   animated tiles   columns (48, 64), (64, 64), (80, 64), four frames down
//   autotile blocks  48x64 each at (0, 128), (48, 128), (0, 192), (48, 192),
//                    (96, 0), (144, 0), (96, 64), (144, 64), (96, 128),
//                    (144, 128), (96, 192), (144, 192)
//   lower chips      18..113 in x 192..287, 114..161 in x 288..383 (y < 128)
//   upper chips      0..47 in x 288..383 (y >= 128), 48..143 in x 384..479
#include <array>
#include <cstdint>
#include <string>

#include "database/QD_Map.h"
#include "media/NimbraSheet.h"

class TQelChipSetItem;

// A place on the tileset image in 8-pixel units: x in the low byte, y in the
// high byte.
constexpr uint16_t ChipPosition(int x8, int y8) { return static_cast<uint16_t>((x8 & 0xFF) | ((y8 & 0xFF) << 8)); }
constexpr int ChipPositionX(uint16_t position) { return position & 0xFF; }
constexpr int ChipPositionY(uint16_t position) { return position >> 8; }

// Offsets of the four 8x8 subtiles of a cell (top-left, top-right,
// bottom-left, bottom-right) in 8-pixel units from the block's position.
struct TQelSubtile {
    int X = 0;
    int Y = 0;
    bool operator==(const TQelSubtile&) const = default;
};
using TQelSubtiles = std::array<TQelSubtile, 4>;

// Which sides of a cell border a different tile and which inner corners are
// cut, as a shape variant 0..48 says (49 is the whole-chip variant and 47,
// 48 mean no border at all).
struct TQelTileShape {
    bool Left = false, Top = false, Right = false, Bottom = false;
    // Cut inner corners by quadrant: top-left, top-right, bottom-left,
    // bottom-right.
    std::array<bool, 4> Corner{};
    bool operator==(const TQelTileShape&) const = default;
};
TQelTileShape TileShapeOf(int variant);

// The subtiles of an autotile of shape `variant` inside its 6x8-unit block.
TQelSubtiles AutoTileSubtiles(int variant);
// The subtiles of a water tile (id 0..2999) before the animation frame is
// added: its kind's border or centre pieces, then its deep-water pieces.
TQelSubtiles WaterSubtiles(int tileId);
// The horizontal offset, in 8-pixel units, of the water frame shown at
// `counter`: frames 0, 1, 2, 1 every 24 frames by default; order not 0
// gives 0, 1, 2; speed not 0 steps every 12 frames.
int WaterFrameOffset(int counter, int animationOrder, int animationSpeed);
// The vertical offset, in pixels, of an animated tile's frame at `counter`
// (four frames of 16 pixels, one step every 6 counter units).
int AnimatedTileOffset(int counter);

class TQelChipSetGraphic : public TQelChipSetGraphicBase {
public:
    static constexpr int kLowerChips = 162;
    static constexpr int kUpperChips = 144;
    static constexpr int kSheetWidth = 480;
    static constexpr int kSheetHeight = 256;

    struct TLowerChip {
        uint16_t Position = 0;
        int32_t SameAs = 0;
        bool AllClear = false;  // only index 0
        bool AllSolid = false;  // no index 0
    };
    struct TUpperChip {
        uint16_t Position = 0;
        bool AllClear = false;
    };

    TQelChipSetGraphic();

    TQelChipSetItem* ChipSet = nullptr;  // not owned
    std::string SheetName;
    TNimbraSheet Sheet;
    std::array<TLowerChip, kLowerChips> LowerChips{};
    std::array<TUpperChip, kUpperChips> UpperChips{};

    // Stores the tileset and loads its image (an empty name without one).
    void BindChipSet(TQelChipSetItem* chipSet) override;
    // Loads the image of the "ChipSet" folder unless it is the one loaded,
    // and works out the chips' positions and solid, clear and same-as
    // flags. A file that cannot be loaded raises the loader's error and
    // leaves an empty image.
    void LoadSheet(const std::string& name);
    void SetTransparent(bool transparent);
    // Opacity 255 - 30 x level (characters drawn from the tileset).
    void SetOpacityLevel(int level);
    // True when the lower-layer tile's chip has no transparent pixel; false
    // for ids outside the 162 lower chips.
    bool IsChipOpaque(int tileId) const;
    // The first autotile chip 6..17 whose top-left chip matches the chip at
    // (16, 0) of this one's block (-1 when none); -1 outside 0..17.
    int SameAsIndex(int chipIndex) const override;

    // Draws the tile scaled to size x size pixels with its top-left at
    // (x, y); `counter` (the frame counter) picks the animation frames.
    void DrawTile(TNimbraBoard& board, int x, int y, int size, int tileId, int counter);

    // The 16x16 chip at `position` stretched to size x size at (x, y).
    static void DrawChip(TNimbraSheet& sheet, uint16_t position, TNimbraBoard& board, int x, int y, int size);
    // Four 8x8 subtiles of the block at `block` drawn as h x h quadrants at
    // (x, y); when they form one 16x16 chip of the sheet, it is drawn in one
    // blit.
    static void DrawAutoTile(TNimbraSheet& sheet, uint16_t block, const TQelSubtiles& offsets, TNimbraBoard& board,
                             int x, int y, int half);

    // Where the layout puts a lower chip 18..161 and an upper chip 0..143,
    // and the block of autotile 0..11.
    static uint16_t LowerChipPosition(int index);
    static uint16_t UpperChipPosition(int index);
    static uint16_t AutoTileBlockPosition(int block);

    // Works out the chips' positions and their solid, clear and same-as
    // flags from the pixels of Sheet (LoadSheet does it; tools that draw
    // into Sheet directly call it afterwards).
    void ScanSheet();
};

// Puts the graphics layer's tileset graphic and character-sheet cache into
// the map object where it has none (the main form calls it once).
void InstallMapGraphics(TQelMap& map);
// The map's tileset graphic, or nullptr when it has none of this kind.
TQelChipSetGraphic* ChipSetGraphicOf(const TQelMap& map);
