#pragma once
// Puts tileset and character sheets together into a little scene, the way the
// map renderer composes tiles, for looking at the artwork in context.
#include "tools/sample/Art.h"

namespace tools {

// Which of the eight neighbours of a cell hold the same terrain.
struct Sides8 {
    bool n = true, e = true, s = true, w = true, ne = true, se = true, sw = true, nw = true;
};

// Draws one map tile (water, animated tile, autotile, lower or upper chip)
// of the tileset at (x, y); frame is the game's frame counter.
void drawPreviewTile(Canvas& board, const Canvas& tiles, int x, int y, int tile, const Sides8& sides, int frame);

// A 320x240 town scene with the party and a few townspeople.
Canvas drawPreviewScene(const Canvas& tiles, const Canvas& heroes, const Canvas& town, int frame);

}  // namespace tools
