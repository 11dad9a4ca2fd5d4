// A small town scene put together from the tileset and the character sheets
// the way the map renderer does it (water and autotiles from 8x8 pieces), so
// the artwork can be judged as a player will see it.
#include <string>
#include <vector>

#include "tools/sample/ArtPreview.h"

namespace tools {

namespace {

// Turns map tile numbers into pixel copies from the tileset and builds a 320x240 scene out of
// them. The number's range decides the route: water and autotiles are put together from four 8x8
// quarters chosen by the neighbours, while animated tiles and plain chips are copied as one 16x16
// piece. A neighbour flag that is false means the terrain ends there and an edge is needed. The
// scene is painted in layers, ground, buildings, objects and then people, and each later layer
// covers the earlier ones.
struct Sides {
    bool n, e, s, w, ne, se, sw, nw;  // the neighbour is the same terrain
};

// 8-unit offsets of the four quadrants of an autotile cell.
void autotilePieces(const Sides& k, int out[4][2])
{
    // Quadrants count top left, top right, bottom left, bottom right. The callers place quarter q
    // with the same q % 2 and q / 2, so both sides must keep this order.
    for (int q = 0; q < 4; ++q) {
        int qx = q % 2, qy = q / 2;
        bool left = !k.w, right = !k.e, top = !k.n, bottom = !k.s;
        // An inner corner: both sides touching this quadrant continue, but the diagonal cell
        // between them doesn't. These pieces sit in columns 4 and 5, rows 0 and 1 of the block.
        bool cut = false;
        if (qx == 0 && qy == 0) cut = k.n && k.w && !k.nw;
        if (qx == 1 && qy == 0) cut = k.n && k.e && !k.ne;
        if (qx == 0 && qy == 1) cut = k.s && k.w && !k.sw;
        if (qx == 1 && qy == 1) cut = k.s && k.e && !k.se;
        if (cut) {
            out[q][0] = 4 + qx;
            out[q][1] = qy;
            continue;
        }
        // Columns work in pairs: 0 and 1 for a left edge, 2 and 3 for the middle, 4 and 5 for a
        // right edge. With only the west side open the two halves take columns 0 and 1; with both
        // sides open they take 0 and 5, so a strip one cell wide keeps both borders. Rows follow
        // the same idea with 2 to 7.
        if (qx == 0) out[q][0] = left ? 0 : right ? 4 : 2;
        else out[q][0] = right ? 5 : left ? 1 : 3;
        if (qy == 0) out[q][1] = top ? 2 : bottom ? 6 : 4;
        else out[q][1] = bottom ? 7 : top ? 3 : 5;
    }
}

// Each quadrant looks only at its own two sides and diagonal. Shore pieces lie in row pairs: 0 for
// both sides open, 2 for a side edge, 4 for a top or bottom edge, 6 for an inner corner. Kind 1
// takes its shore six columns further right, while open water ignores that shift and depends on
// the kind only through its row, 14 for kind 2 and 8 otherwise.
void waterPieces(const Sides& k, int kind, int out[4][2])
{
    int bx = kind == 1 ? 6 : 0;
    for (int q = 0; q < 4; ++q) {
        int qx = q % 2, qy = q / 2;
        bool h = qx == 0 ? !k.w : !k.e;
        bool v = qy == 0 ? !k.n : !k.s;
        bool cut = false;
        if (qx == 0 && qy == 0) cut = k.n && k.w && !k.nw;
        if (qx == 1 && qy == 0) cut = k.n && k.e && !k.ne;
        if (qx == 0 && qy == 1) cut = k.s && k.w && !k.sw;
        if (qx == 1 && qy == 1) cut = k.s && k.e && !k.se;
        if (h && v) out[q][0] = bx + qx, out[q][1] = qy;
        else if (h) out[q][0] = bx + qx, out[q][1] = 2 + qy;
        else if (v) out[q][0] = bx + qx, out[q][1] = 4 + qy;
        else if (cut) out[q][0] = bx + qx, out[q][1] = 6 + qy;
        else out[q][0] = qx, out[q][1] = (kind == 2 ? 14 : 8) + qy;
    }
}

// Top left pixel of each 48x64 autotile block, indexed by (tile - 4000) / 50. Twelve entries cover
// tiles 4000 to 4599; a higher autotile number would read past the table.
const int kBlockPos[12][2] = {{0, 128}, {48, 128}, {0, 192}, {48, 192}, {96, 0}, {144, 0},
                              {96, 64}, {144, 64}, {96, 128}, {144, 128}, {96, 192}, {144, 192}};

// Chips fill columns 96 pixels wide, six chips across and sixteen rows deep. Lower chip 5000 gives
// i = 18 and lands on (192, 0). Upper chips start halfway down a column, hence the + 48: 10000
// lands on (288, 128) and 10048 on (384, 0). Lower numbers must be at least 5000, which the
// caller's earlier range tests ensure.
void chipFromTile(int tile, int& sx, int& sy)
{
    if (tile >= 10000) {
        int u = tile - 10000;
        sx = 288 + 96 * ((u + 48) / 96) + 16 * (u % 6);
        sy = 16 * (((u + 48) % 96) / 6);
    } else {
        int i = tile - 4982;
        sx = 192 + 96 * ((i - 18) / 96) + 16 * (i % 6);
        sy = 16 * (((i - 18) % 96) / 6);
    }
}

}  // namespace

void drawPreviewTile(Canvas& board, const Canvas& tiles, int x, int y, int tile, const Sides8& sides, int frame)
{
    Sides k{sides.n, sides.e, sides.s, sides.w, sides.ne, sides.se, sides.sw, sides.nw};
    int pieces[4][2];
    if (tile < 3000) {
        int kind = tile / 1000;
        waterPieces(k, kind, pieces);
        // The water step changes every 24 frames and runs 0, 1, 2, 1, because step 3 reuses
        // picture 1. Each step moves the source two 8-pixel columns to the right, so frame 72
        // gives f = 3 and fx = 2.
        int f = (frame / 24) % 4;
        int fx = 2 * (f == 3 ? 1 : f);
        for (int q = 0; q < 4; ++q)
            board.blit(tiles, (pieces[q][0] + fx) * 8, pieces[q][1] * 8, 8, 8, x + 8 * (q % 2), y + 8 * (q / 2), false);
        return;
    }
    if (tile < 4000) {
        int a = (tile - 3000) / 50;
        board.blit(tiles, 48 + 16 * a, 64 + 16 * ((frame / 6) % 4), 16, 16, x, y, false);
        return;
    }
    if (tile < 5000) {
        // Only the group of fifty matters here. The position within the group is ignored, since
        // the shape is worked out from the sides.
        int b = (tile - 4000) / 50;
        autotilePieces(k, pieces);
        for (int q = 0; q < 4; ++q)
            board.blit(tiles, kBlockPos[b][0] + pieces[q][0] * 8, kBlockPos[b][1] + pieces[q][1] * 8, 8, 8,
                       x + 8 * (q % 2), y + 8 * (q / 2), false);
        return;
    }
    int sx = 0, sy = 0;
    chipFromTile(tile, sx, sy);
    // The last argument is set just for upper chips, which are laid over ground that is already
    // drawn.
    board.blit(tiles, sx, sy, 16, 16, x, y, tile >= 10000);
}

Canvas drawPreviewScene(const Canvas& tiles, const Canvas& heroes, const Canvas& town, int frame)
{
    // Ground legend: . grass, d dirt path, w pond water, s sand, c cobbles,
    // t tall grass; letters in the upper legend place objects.
    const std::vector<std::string> ground = {
        "....................",
        "....................",
        "....................",
        "....................",
        "....................",
        "...dddddddddd.......",
        "....ddddddddd..ttt..",
        "........dd....tttt..",
        "..wwww..dd.....tt...",
        ".wwwwww.dd..........",
        ".wwwwwwdddddddddd...",
        "..wwww..dd..........",
        "........dd..cccc....",
        "........dd..cccc....",
        "........dd..........",
    };
    // Must stay 15 rows of 20 characters: the loop that reads it indexes directly, without the
    // bounds check that at() gives the ground. A dot or a letter missing from the switch draws
    // nothing.
    const std::vector<std::string> upper = {
        "AB................AB",
        "CD.....T..........CD",
        ".......t........lL..",
        ".................AB.",
        ".................CD.",
        "....................",
        "...........h........",
        "..........x.........",
        ".......r...........T",
        "..........y........t",
        "...........o........",
        "...............b....",
        "......b.............",
        "..=-----+...........",
        "T..............T....",
    };
    // A house: roof rows 1..3, wall row 4, door in the middle.
    const int houseX = 2, houseY = 1;
    Canvas board(320, 240);
    auto groundTile = [&](char ch) {
        switch (ch) {
        case 'd': return autoTile(kAutoDirt, 0);
        case 'w': return kWaterPond;
        case 's': return autoTile(kAutoSand, 0);
        case 'c': return autoTile(kAutoCobble, 0);
        case 't': return autoTile(kAutoTallGrass, 0);
        default: return kChipGrass;
        }
    };
    auto at = [&](int cx, int cy) -> char {
        if (cy < 0 || cy >= int(ground.size()) || cx < 0 || cx >= int(ground[cy].size())) return '?';
        return ground[cy][cx];
    };
    for (int cy = 0; cy < 15; ++cy)
        for (int cx = 0; cx < 20; ++cx) {
            char ch = at(cx, cy);
            auto same = [&](int dx, int dy) {
                char o = at(cx + dx, cy + dy);
                // Cells beyond the map count as the same terrain, so the dirt path leaving at row
                // 14 runs off the picture without a closing edge.
                return o == '?' || o == ch;
            };
            // Filled by position, so the order has to match the fields of Sides8: n, e, s, w, ne,
            // se, sw, nw.
            Sides8 s{same(0, -1), same(1, 0), same(0, 1), same(-1, 0), same(1, -1), same(1, 1), same(-1, 1), same(-1, -1)};
            if (ch == '.') {
                // A fixed scatter that comes out the same on every call. Cell (0, 0) gives 0 and
                // gets flowers, cell (2, 0) gives 14 % 11 = 3 and gets tufts. Any eleven
                // neighbouring cells of a row run through all eleven values once.
                int v = (cx * 7 + cy * 13) % 11;
                int t = v == 0 ? kChipGrassFlowers : v == 3 ? kChipGrassTufts : kChipGrass;
                drawPreviewTile(board, tiles, cx * 16, cy * 16, t, s, frame);
            } else {
                drawPreviewTile(board, tiles, cx * 16, cy * 16, groundTile(ch), s, frame);
            }
        }
    // House (5 wide).
    const int roofRows[3] = {kChipRedRoofRidgeLeft, kChipRedRoofLeft, kChipRedRoofEaveLeft};
    for (int r = 0; r < 3; ++r)
        for (int i = 0; i < 5; ++i) {
            // The middle chip repeats for i = 1 to 3. Adding col works only while the left, middle
            // and right chips of a roof row have consecutive numbers.
            int col = i == 0 ? 0 : i == 4 ? 2 : 1;
            drawPreviewTile(board, tiles, (houseX + 8 + i) * 16, (houseY + r) * 16, roofRows[r] + col, {}, frame);
        }
    // The door is the third entry and so stands in column 12, right above the end of the dirt path
    // in row 5. Move house and path together.
    const int wallRow[5] = {kChipHouseWallLeft, kChipHouseWindow, kChipHouseDoor, kChipSignInn, kChipHouseWallRight};
    for (int i = 0; i < 5; ++i) drawPreviewTile(board, tiles, (houseX + 8 + i) * 16, (houseY + 3) * 16, wallRow[i], {}, frame);
    // A stone shop to the left.
    const int stoneRoof[3] = {kChipBlueRoofRidgeLeft, kChipBlueRoofLeft, kChipBlueRoofEaveLeft};
    for (int r = 0; r < 3; ++r)
        for (int i = 0; i < 3; ++i)
            drawPreviewTile(board, tiles, (2 + i) * 16, (1 + r) * 16, stoneRoof[r] + i, {}, frame);
    const int stoneRow[3] = {kChipStoneWallLeft, kChipStoneDoor, kChipSignSword};
    for (int i = 0; i < 3; ++i) drawPreviewTile(board, tiles, (2 + i) * 16, 4 * 16, stoneRow[i], {}, frame);

    for (int cy = 0; cy < 15; ++cy)
        for (int cx = 0; cx < 20; ++cx) {
            int t = 0;
            switch (upper[cy][cx]) {
            case 'A': t = kUpperBigTreeTopLeft; break;
            case 'B': t = kUpperBigTreeTopRight; break;
            case 'C': t = kUpperBigTreeBottomLeft; break;
            case 'D': t = kUpperBigTreeBottomRight; break;
            case 'T': t = kUpperTreeTop; break;
            case 't': t = kUpperTreeTrunk; break;
            case 'F': t = kUpperFlowersRed; break;
            case 'f': t = kUpperFlowersYellow; break;
            case 'l': t = kUpperLampTop; break;
            case 'L': t = kUpperSign; break;
            case 'h': t = kUpperChestClosed; break;
            case 'x': t = kUpperBarrel; break;
            case 'y': t = kUpperPot; break;
            case 'r': t = kUpperBoulder; break;
            case 'o': t = kUpperFlowersBlue; break;
            case 'b': t = kUpperBush; break;
            case '=': t = kUpperFenceLeft; break;
            case '-': t = kUpperFence; break;
            case '+': t = kUpperFenceRight; break;
            default: break;
            }
            if (t) drawPreviewTile(board, tiles, cx * 16, cy * 16, t, {}, frame);
        }
    // The post has no letter in the legend; it goes directly below the lamp top that 'l' places at
    // column 16, row 2.
    drawPreviewTile(board, tiles, 16 * 16, 3 * 16, kUpperLampPost, {}, frame);
    // Characters: their bottom centre at the bottom centre of their tile.
    auto person = [&](const Canvas& sheet, int n, int dir, int pattern, int cx, int cy) {
        // A sheet holds four characters per row, each a block of 72x128 with three strides across
        // and four directions down. Stride 3 reuses the middle column: n = 5, dir = 2, pattern = 3
        // reads from (96, 192).
        int sx = (n % 4) * 72 + 24 * (pattern == 3 ? 1 : pattern), sy = (n / 4) * 128 + 32 * dir;
        board.blit(sheet, sx, sy, 24, 32, cx * 16 + 8 - 12, cy * 16 + 16 - 32, true);
    };
    int walk = (frame / 8) % 4;
    // People are listed by rising row. A figure is two tiles high, so one standing further down
    // must be drawn later to cover whoever is behind it.
    person(heroes, kHeroAren, 2, walk, 9, 6);
    person(heroes, kHeroLysa, 1, walk, 8, 6);
    person(heroes, kHeroBorin, 3, walk, 10, 7);
    person(heroes, kHeroMira, 0, walk, 7, 7);
    person(town, kTownGuard, 2, 1, 12, 10);
    person(town, kTownWoman, 3, 1, 14, 12);
    person(town, kTownFarmer, 1, 0, 5, 12);
    return board;
}

}  // namespace tools
