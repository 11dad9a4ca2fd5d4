// The sample game's maps and map tree. Each map is painted with base tiles
// (an autotile block's or a water kind's first id), then every autotile and
// water cell is shaped from its neighbours, the way the editor stores them.
#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <tuple>

#include "database/QD_Map.h"
#include "database/QD_MapTree.h"
#include "platform/Random.h"
#include "tools/sample/Art.h"
#include "tools/sample/SampleGame.h"
#include "tools/sample/SampleScript.h"
#include "tools/sample/SampleShowcase.h"

namespace tools {

namespace {

// Builds the maps and the map tree in memory and turns them into bytes. buildSampleMap allocates a
// map, a paint function fills its layers or, for the cave, its generator settings, then events are
// added, and the cave's layers are generated last. Later painting replaces earlier painting, so
// ground comes first and details follow. In the town, houses and field, shaping is the final step,
// because the tests between painting steps compare base ids. The tree is built separately but
// shares map ids and the forest's bounds with the maps, so both sides have to change together.
class Painter {
public:
    explicit Painter(TQelMap& map) : m(map) {}
    // Held by reference: the painter edits the caller's map directly and must not outlive it.
    TQelMap& m;

    bool inside(int x, int y) const { return x >= 0 && y >= 0 && x < m.Width && y < m.Height; }
    int lowerAt(int x, int y) const { return m.LowerLayer.GetTile(x, y); }
    void lower(int x, int y, int tile) { m.LowerLayer.SetTile(x, y, tile); }
    void upper(int x, int y, int tile) { m.UpperLayer.SetTile(x, y, tile); }
    void fill(int x, int y, int w, int h, int tile)
    {
        // The far edges are exclusive, and a width or height of zero or less paints nothing. A
        // path computed between a door and a road that touch therefore simply vanishes.
        for (int j = y; j < y + h; ++j)
            for (int i = x; i < x + w; ++i) lower(i, j, tile);
    }
    void fillUpper(int x, int y, int w, int h, int tile)
    {
        for (int j = y; j < y + h; ++j)
            for (int i = x; i < x + w; ++i) upper(i, j, tile);
    }
    // Grass with a few flowers and tufts, the same on every run.
    void grass(int x, int y, int w, int h, int seed)
    {
        for (int j = y; j < y + h; ++j)
            for (int i = x; i < x + w; ++i) {
                int n = noise(i, j, seed, 40);
                // Noise 0 gives flowers, 1 to 3 give tufts and the rest is plain grass.
                lower(i, j, n == 0 ? kChipGrassFlowers : n < 4 ? kChipGrassTufts : kChipGrass);
            }
    }
    void smallTree(int x, int y)
    {
        // The given cell is the trunk and the crown goes one row higher, so y must be at least 1.
        // bigTree differs: its cell is the top left of a two by two block.
        upper(x, y - 1, kUpperTreeTop);
        upper(x, y, kUpperTreeTrunk);
    }
    void bigTree(int x, int y)
    {
        upper(x, y, kUpperBigTreeTopLeft);
        upper(x + 1, y, kUpperBigTreeTopRight);
        upper(x, y + 1, kUpperBigTreeBottomLeft);
        upper(x + 1, y + 1, kUpperBigTreeBottomRight);
    }
    void lamp(int x, int y)
    {
        upper(x, y - 1, kUpperLampTop);
        upper(x, y, kUpperLampPost);
    }
    // A house w wide and 5 high: ridge, roof, eave, a wall with windows and
    // a wall with the door (and a sign beside it when sign is not 0).
    void house(int x, int y, int w, bool blue, bool stone, int doorX, int sign)
    {
        // Each piece array is ordered left, middle, right, the order in which row picks from it.
        // All four arrays must keep it, or the corners of a house end up in its middle.
        const int ridge[3] = {blue ? kChipBlueRoofRidgeLeft : kChipRedRoofRidgeLeft,
                              blue ? kChipBlueRoofRidge : kChipRedRoofRidge,
                              blue ? kChipBlueRoofRidgeRight : kChipRedRoofRidgeRight};
        const int roof[3] = {blue ? kChipBlueRoofLeft : kChipRedRoofLeft, blue ? kChipBlueRoof : kChipRedRoof,
                             blue ? kChipBlueRoofRight : kChipRedRoofRight};
        const int eave[3] = {blue ? kChipBlueRoofEaveLeft : kChipRedRoofEaveLeft,
                             blue ? kChipBlueRoofEave : kChipRedRoofEave,
                             blue ? kChipBlueRoofEaveRight : kChipRedRoofEaveRight};
        const int wall[3] = {stone ? kChipStoneWallLeft : kChipHouseWallLeft, stone ? kChipStoneWall : kChipHouseWall,
                             stone ? kChipStoneWallRight : kChipHouseWallRight};
        auto row = [&](int yy, const int* pieces) {
            // The first column takes piece 0, the last piece 2 and those between piece 1. At w =
            // 7, that is one left piece, five middle pieces and one right piece.
            for (int i = 0; i < w; ++i) lower(x + i, yy, pieces[i == 0 ? 0 : i == w - 1 ? 2 : 1]);
        };
        row(y, ridge);
        row(y + 1, roof);
        row(y + 2, eave);
        row(y + 3, wall);
        row(y + 4, wall);
        // Windows take every second column and leave both corners alone: w = 7 gives offsets 1, 3
        // and 5. Windows, door and sign replace wall pieces, so the wall rows have to be laid
        // first.
        for (int i = 1; i < w - 1; i += 2) lower(x + i, y + 3, stone ? kChipStoneWindow : kChipHouseWindow);
        lower(doorX, y + 4, stone ? kChipStoneDoor : kChipHouseDoor);
        // The sign stands right of the door unless that would be the corner piece. With x = 4 and
        // w = 7 the corner is column 10: a door at 7 puts the sign at 8, a door at 9 puts it at 8
        // as well, on the left side.
        if (sign) lower(doorX + 1 < x + w - 1 ? doorX + 1 : doorX - 1, y + 4, sign);
        upper(x + w - 2, y, kUpperRoofChimney);
    }
    // Every water and autotile cell takes the shape its neighbours give it.
    void shape()
    {
        for (int y = 0; y < m.Height; ++y)
            for (int x = 0; x < m.Width; ++x) {
                int t = lowerAt(x, y);
                // Ids from 0 to 4999 are the ones that get shaped; plain chips from 5000 up keep
                // their picture. Shaping depends on the neighbours, so a base tile painted after
                // this pass would leave itself and the cells around it with edges that don't fit.
                if (t >= 0 && t < 5000) m.LowerLayer.ShapeAutoTile(x, y, 255, t);
            }
    }
};

std::unique_ptr<TQelMap> newMap(int id, int width, int height)
{
    auto map = std::make_unique<TQelMap>();
    map->Id = id;
    map->ChipSetId = 1;
    map->Width = width;
    map->Height = height;
    // Both layers get the same size as the map's Width and Height. Painter's shaping loop runs to
    // Width and Height, so a layer of another size would no longer match the cells it visits.
    map->LowerLayer.Resize(width, height);
    map->UpperLayer.Resize(width, height);
    map->LowerLayer.Fill();
    map->UpperLayer.Fill();
    return map;
}

// ------------------------------------------------------------ town
void paintTown(TQelMap& map)
{
    using namespace town;
    Painter p(map);
    // Grass covers the whole map first, so each cell that nothing later paints is still valid
    // ground.
    p.grass(0, 0, kWidth, kHeight, 11);
    // Hedge all round, open at the gate.
    const int hedge = autoTile(kAutoHedge, 0);
    p.fill(0, 0, kWidth, 1, hedge);
    p.fill(0, kHeight - 1, kWidth, 1, hedge);
    p.fill(0, 0, 1, kHeight, hedge);
    p.fill(kWidth - 1, 0, 1, kHeight, hedge);
    // The gate replaces two cells of the bottom hedge, so it has to follow the hedge fills. It
    // uses a plain cobble chip, not the autotile of the roads.
    p.fill(kGateX, kHeight - 1, 2, 1, kChipCobble);
    // Roads: one across the town, one from the square down to the gate,
    // dirt paths to the doors.
    const int cobble = autoTile(kAutoCobble, 0);
    const int dirt = autoTile(kAutoDirt, 0);
    p.fill(1, kRoadY, kWidth - 2, 2, cobble);
    // Starts in the row below the square and ends at row kHeight - 2, directly above the gate
    // chips in the border row. Both are two cells wide from kGateX, so road and gate line up.
    p.fill(kGateX, kSquareY + kSquareH, 2, kHeight - 1 - (kSquareY + kSquareH), cobble);
    // The path runs from the cell below the door to the row above the road. With a door in row 8
    // and the road in row 12 the height is 12 - 8 - 1 = 3, rows 9 to 11. The elder's path is
    // computed the same way.
    p.fill(kInnDoorX, kInnDoorY + 1, 1, kRoadY - kInnDoorY - 1, dirt);
    p.fill(kElderDoorX, kElderDoorY + 1, 1, kRoadY - kElderDoorY - 1, dirt);
    p.fill(kItemShopX - 1, kRoadY + 2, 3, 1, dirt);
    p.fill(kSmithX - 1, kRoadY + 2, 3, 1, dirt);
    p.fill(kItemShopX - 2, kCounterY + 1, 6, 2, dirt);
    p.fill(kSmithX - 2, kCounterY + 1, 6, 2, dirt);
    // The square with its fountain.
    p.fill(kSquareX, kSquareY, kSquareW, kSquareH, kChipPaving);
    p.fill(kFountainX, kFountainY, 6, 3, kWaterPond);
    // The pond is 6 by 3, so offsets -1 and 6 across and -1 and 3 down are the four cells
    // diagonally outside its corners. A fountain of another size needs these offsets changed too.
    p.upper(kFountainX - 1, kFountainY - 1, kUpperFlowersRed);
    p.upper(kFountainX + 6, kFountainY - 1, kUpperFlowersYellow);
    p.upper(kFountainX - 1, kFountainY + 3, kUpperFlowersBlue);
    p.upper(kFountainX + 6, kFountainY + 3, kUpperFlowersRed);
    // Houses.
    p.house(kInnX, kInnY, 7, false, false, kInnDoorX, kChipSignInn);
    // Sign 0 means no sign: this is a home, while the other three houses show their trade beside
    // the door.
    p.house(kElderHouseX, kElderHouseY, 7, true, false, kElderDoorX, 0);
    p.house(kShopHouseX, kShopHouseY, 7, false, false, kItemShopX - 2, kChipSignPotion);
    p.house(kSmithHouseX, kSmithHouseY, 7, true, true, kSmithX - 2, kChipSignSword);
    // Market counters in front of the shops: the keeper stands behind.
    for (int dx = -1; dx <= 1; ++dx) {
        // A counter cell needs both layers. The lower chip is the visible counter, and the
        // invisible upper mark is what lets the hero talk to the keeper across it.
        p.lower(kItemShopX + dx, kCounterY, kChipCounter);
        p.upper(kItemShopX + dx, kCounterY, kUpperCounterMark);
        p.lower(kSmithX + dx, kCounterY, kChipCounter);
        p.upper(kSmithX + dx, kCounterY, kUpperCounterMark);
    }
    p.upper(kItemShopX - 2, kCounterY, kUpperBarrel);
    p.upper(kItemShopX + 2, kCounterY, kUpperPot);
    p.upper(kSmithX - 2, kCounterY, kUpperCrate);
    p.upper(kSmithX + 2, kCounterY, kUpperCrate);
    // The farm: tilled rows inside a fence.
    p.fill(kFarmX + 1, kFarmY + 1, 5, 4, kChipField);
    p.upper(kFarmX, kFarmY, kUpperFenceLeft);
    p.upper(kFarmX + 6, kFarmY, kUpperFenceRight);
    p.upper(kFarmX, kFarmY + 5, kUpperFenceLeft);
    p.upper(kFarmX + 6, kFarmY + 5, kUpperFenceRight);
    // The farm is 7 by 6 cells with the fence on its outer ring: columns 0 and 6, rows 0 and 5.
    // The tilled field fills the 5 by 4 cells inside, so the fence covers none of it.
    for (int i = 1; i < 6; ++i) {
        p.upper(kFarmX + i, kFarmY, kUpperFence);
        // Column 3 of the bottom row stays open as the way into the farm; fencing it would close
        // the ring.
        if (i != 3) p.upper(kFarmX + i, kFarmY + 5, kUpperFence);
    }
    for (int j = 1; j < 5; ++j) {
        p.upper(kFarmX, kFarmY + j, kUpperFenceVertical);
        p.upper(kFarmX + 6, kFarmY + j, kUpperFenceVertical);
    }
    p.upper(kFarmX + 7, kFarmY + 4, kUpperHay);
    // The well, lamps, trees, flowers.
    p.upper(kWellX, kWellY, kUpperWell);
    // The posts stand on both sides of the two-cell gate road, at kGateX - 1 and kGateX + 2, and
    // so keep the road itself free.
    for (int x : {kGateX - 1, kGateX + 2}) p.lamp(x, kRoadY + 4);
    for (int x : {kSquareX - 1, kSquareX + kSquareW}) p.lamp(x, kSquareY + 1);
    for (int x : {2, 12, 25, 36}) p.bigTree(x, 9);
    p.bigTree(2, 13);
    p.bigTree(36, 13);
    for (int x : {14, 16, 22, 24}) p.smallTree(x, 2);
    for (int y : {21, 24, 27}) {
        // These are trunk rows; the crowns land in rows 20, 23 and 26. The spacing of three leaves
        // one free row between neighbouring trees.
        p.smallTree(2, y);
        p.smallTree(37, y);
    }
    p.smallTree(25, 27);
    p.smallTree(13, 27);
    for (int x : {4, 8}) p.upper(x, kInnY + 5, kUpperFlowersRed);
    for (int x : {30, 34}) p.upper(x, kElderHouseY + 5, kUpperFlowersBlue);
    p.upper(kChestX - 1, kChestY, kUpperBarrel);
    p.upper(kChestX + 1, kChestY, kUpperCrate);
    p.upper(27, 23, kUpperStump);
    p.upper(23, 25, kUpperBush);
    p.upper(16, 19, kUpperBush);
    p.shape();
}

// ------------------------------------------------------------ house
void paintHouse(TQelMap& map)
{
    using namespace house;
    Painter p(map);
    // The map starts as solid wall and the two rooms are cut out of it. What stays unpainted
    // separates the inn from the elder's room, so both fit on one map.
    p.fill(0, 0, kWidth, kHeight, kChipInteriorWall);
    const int wood = autoTile(kAutoWoodFloor, 0);
    const int carpet = autoTile(kAutoCarpet, 0);
    // Both rooms share one layout and differ only in their left and right columns and their exit
    // column. The bounds are inclusive, hence the + 1 in the widths.
    for (auto [left, right, exitX] : {std::tuple{kInnLeft, kInnRight, kInnExitX},
                                      std::tuple{kElderLeft, kElderRight, kElderExitX}}) {
        p.fill(left, 2, right - left + 1, 1, kChipInteriorWallBase);
        // The floor runs from row 3 to row kExitY - 1. The exit row below stays wall except for
        // the door mat, so the mat is the one opening in it.
        p.fill(left, 3, right - left + 1, kExitY - 3, wood);
        p.lower(exitX, kExitY, kChipDoorMat);
        // The carpet replaces wood from row 8 down to the row above the mat and therefore has to
        // follow the floor fill.
        p.fill(exitX, 8, 1, kExitY - 8, carpet);
    }
    // The inn: counter with the keeper behind, beds, a table.
    for (int x = kInnLeft; x <= kInnLeft + 5; ++x) {
        // Six counter cells starting at the inn's left wall, each with the talk-across mark on the
        // upper layer, as at the market stalls.
        p.lower(x, kInnCounterY, kChipCounter);
        p.upper(x, kInnCounterY, kUpperCounterMark);
    }
    p.upper(kInnLeft, 3, kUpperShelfTop);
    p.upper(kInnLeft, 4, kUpperShelfBottom);
    p.upper(kInnLeft + 5, 3, kUpperPot);
    for (int x : {7, 9}) {
        p.upper(x, 3, kUpperBedTop);
        p.upper(x, 4, kUpperBedBottom);
    }
    p.upper(8, 9, kUpperTable);
    p.upper(7, 9, kUpperChair);
    p.upper(9, 9, kUpperChair);
    p.upper(kInnRight, 11, kUpperBarrel);
    p.upper(kInnLeft, 11, kUpperCrate);
    // The elder's room: shelves, table and chairs, pots.
    for (int x = kElderLeft; x < kElderLeft + 3; ++x) {
        p.upper(x, 3, kUpperShelfTop);
        p.upper(x, 4, kUpperShelfBottom);
    }
    p.upper(18, 7, kUpperTable);
    p.upper(17, 7, kUpperChair);
    p.upper(19, 7, kUpperChair);
    p.upper(kElderRight, 3, kUpperPot);
    p.upper(kElderRight, 11, kUpperPot);
    p.upper(kElderRight - 1, 11, kUpperBarrel);
    p.upper(kElderRight - 1, 3, kUpperBedTop);
    p.upper(kElderRight - 1, 4, kUpperBedBottom);
    p.upper(kElderLeft, 10, kUpperFlowersRed);
    p.shape();
}

// ------------------------------------------------------------ field
// The island's shape: an ellipse with a coastline that wobbles.
bool fieldLand(int x, int y)
{
    // The ellipse is centred on (30, 22) with radii 23 and 16.5. The wobble stays within 0.23
    // either way, so the squared distance at the coast lies between 0.77 and 1.23. The centre is
    // therefore land, while (0, 22) gives about 1.70 and is sea whatever the wobble.
    double dx = (x - 30.0) / 23.0, dy = (y - 22.0) / 16.5;
    double wobble = 0.10 * std::sin(x * 0.45) + 0.08 * std::cos(y * 0.6) + 0.05 * std::sin((x + y) * 0.9);
    return dx * dx + dy * dy + wobble < 1.0;
}

bool inBlob(int x, int y, double cx, double cy, double rx, double ry, int seed)
{
    double dx = (x - cx) / rx, dy = (y - cy) / ry;
    // Noise roughens the rim so that patches don't look like clean ellipses. A noise value of 50
    // adds 0.1, and that cell then belongs to the patch only if its squared distance is below 0.9.
    return dx * dx + dy * dy + noise(x, y, seed, 100) / 500.0 < 1.0;
}

void paintField(TQelMap& map)
{
    using namespace field;
    Painter p(map);
    map.SetLoopMode(3);
    // The land test is stored once per cell, because the coast pass asks for 25 cells around each
    // position. It also keeps the original coastline: later steps ask isLand even where the tile
    // has since become rock or river.
    std::vector<uint8_t> land(size_t(kWidth) * kHeight);
    auto isLand = [&](int x, int y) {
        // In C++ the remainder of a negative number is negative, so the width is added before the
        // second remainder. x = -1 becomes kWidth - 1, the opposite edge, which suits a looping
        // map and keeps the index inside the array.
        x = (x % kWidth + kWidth) % kWidth;
        y = (y % kHeight + kHeight) % kHeight;
        return land[size_t(y) * kWidth + x] != 0;
    };
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) land[size_t(y) * kWidth + x] = fieldLand(x, y) ? 1 : 0;
    // Sea: shallow near the coast, deep beyond; sand along the shore.
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            // Two distances are tested in one scan. Land within two cells, diagonals included,
            // makes a sea cell shallow; sea among the eight direct neighbours makes a land cell
            // sand. A sea cell three columns from the nearest land is deep.
            bool coast = false, nearLand = false;
            for (int j = -2; j <= 2; ++j)
                for (int i = -2; i <= 2; ++i) {
                    if (isLand(x + i, y + j)) nearLand = true;
                    if (std::abs(i) <= 1 && std::abs(j) <= 1 && !isLand(x + i, y + j)) coast = true;
                }
            if (!isLand(x, y)) p.lower(x, y, nearLand ? kWaterBeach : kWaterDeep);
            else if (coast) p.lower(x, y, autoTile(kAutoSand, 0));
            else {
                int n = noise(x, y, 23, 40);
                p.lower(x, y, n == 0 ? kChipGrassFlowers : n < 4 ? kChipGrassTufts : kChipGrass);
            }
        }
    // Rock, tall grass and swamp are painted only over ids of 5000 and up. This leaves the sand
    // autotiles of the shore alone, and also the river, which is why the river is laid before
    // forest and swamp.
    const int rock = autoTile(kAutoRock, 0);
    // The tree pass compares cells with this exact base id. It has to run before shaping, which
    // may turn the id into that of another shape.
    const int tall = autoTile(kAutoTallGrass, 0);
    const int swamp = autoTile(kAutoSwamp, 0);
    const int dirt = autoTile(kAutoDirt, 0);
    // Mountains in the north-east with a cliff, the falls and the cave.
    for (int y = 5; y <= 15; ++y)
        for (int x = 33; x <= 51; ++x)
            if (isLand(x, y) && inBlob(x, y, 42, 10.5, 9.5, 6.5, 5) && p.lowerAt(x, y) >= 5000) p.lower(x, y, rock);
    for (int x = 35; x <= 49; ++x) {
        // The rows are written without a land test. Row 15 gives the ragged rock patch a straight
        // lower edge, so the two rows of cliff face below it join without gaps.
        p.lower(x, 15, rock);
        p.lower(x, 16, kChipRockFace);
        p.lower(x, 17, kChipRockFaceBase);
    }
    // The cave mouth and the falls come after the cliff rows, which would otherwise paint over any
    // cell they share.
    p.lower(kCaveX, kCaveY, kChipCaveEntrance);
    for (int y = kRiverTop; y < kRiverTop + 2; ++y) p.fill(kRiverX, y, 2, 1, kAnimWaterfall);
    // The river down from the falls, then east to the sea.
    p.fill(kRiverX, kRiverTop + 2, 2, kRiverBendY - kRiverTop - 2, kWaterPond);
    // The loop runs to the map's right edge, but only land cells turn into river. The shore's sand
    // is replaced and the river opens into the sea, whose own tiles stay as they are.
    for (int x = kRiverX; x < kWidth; ++x)
        for (int y = kRiverBendY; y < kRiverBendY + 2; ++y)
            if (isLand(x, y)) p.lower(x, y, kWaterPond);
    // The dark forest.
    for (int y = kForestTop; y < kForestBottom; ++y)
        for (int x = kForestLeft; x < kForestRight; ++x)
            if (isLand(x, y) && inBlob(x, y, 18, 16.5, 8.5, 7, 9) && p.lowerAt(x, y) >= 5000) p.lower(x, y, tall);
    // The swamp in the south.
    for (int y = 30; y < 38; ++y)
        for (int x = 27; x < 37; ++x)
            if (isLand(x, y) && inBlob(x, y, 31.5, 34, 4, 2.3, 13) && p.lowerAt(x, y) >= 5000) p.lower(x, y, swamp);
    // The road: town, east, over the bridge, up to the cave.
    auto road = [&](int x0, int y0, int x1, int y1) {
        // Either end may be given first, and both ends are included. Legs that share a corner
        // therefore join there, and equal ends paint a single cell, as in the first call.
        for (int y = std::min(y0, y1); y <= std::max(y0, y1); ++y)
            for (int x = std::min(x0, x1); x <= std::max(x0, x1); ++x) {
                int t = p.lowerAt(x, y);
                if (t >= 0 && t < 3000) continue;  // water: the bridge handles it
                p.lower(x, y, dirt);
            }
    };
    road(kTownX, kTownY + 1, kTownX, kTownY + 1);
    road(kTownX, kTownY + 1, 36, kTownY + 1);
    road(36, kBridgeY, 36, kTownY + 1);
    road(36, kBridgeY, kCaveX, kBridgeY);
    road(kCaveX, kCaveY + 1, kCaveX, kBridgeY);
    // The road leaves water untouched, so the planks are set by hand on the two columns the river
    // is wide. Moving or widening the river means changing these lines.
    p.lower(kRiverX, kBridgeY, kChipBridgeH);
    p.lower(kRiverX + 1, kBridgeY, kChipBridgeH);
    // The town as seen from afar.
    p.lower(kTownX - 1, kTownY - 1, kChipRedRoofEaveLeft);
    p.lower(kTownX, kTownY - 1, kChipRedRoofEave);
    p.lower(kTownX + 1, kTownY - 1, kChipRedRoofEaveRight);
    p.lower(kTownX - 1, kTownY, kChipHouseWallLeft);
    // The door is the town's own position on the field, and the road's first cell lies directly
    // below it.
    p.lower(kTownX, kTownY, kChipHouseDoor);
    p.lower(kTownX + 1, kTownY, kChipHouseWallRight);
    p.lower(kTownX + 2, kTownY - 2, kChipBlueRoofEaveLeft);
    p.lower(kTownX + 3, kTownY - 2, kChipBlueRoofEaveRight);
    p.lower(kTownX + 2, kTownY - 1, kChipHouseWindow);
    p.lower(kTownX + 3, kTownY - 1, kChipHouseWallRight);
    p.upper(kTownX - 2, kTownY, kUpperFencePost);
    p.upper(kTownX + 2, kTownY, kUpperFencePost);
    // Trees: big ones in the forest, small ones scattered over the grass.
    for (int y = kForestTop; y < kForestBottom - 1; y += 3)
        for (int x = kForestLeft + (y % 2); x < kForestRight - 1; x += 4)
            if (p.lowerAt(x, y) == tall && p.lowerAt(x + 1, y + 1) == tall && noise(x, y, 3, 4) != 0)
                p.bigTree(x, y);
    // The loop starts at row 2 because each step looks at the row above and a small tree puts its
    // crown there. Row 0 is neither read nor decorated.
    for (int y = 2; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            int t = p.lowerAt(x, y), above = p.lowerAt(x, y - 1);
            bool grassHere = t >= kChipGrass && t <= kChipGrassTufts;
            bool grassAbove = above >= kChipGrass && above <= kChipGrassTufts;
            if (!grassHere) continue;
            int n = noise(x, y, 41, 64);
            // The crown needs grass and an empty upper cell above. Rows are handled from the top
            // down, so decorations already set there are seen and not overwritten. A noise value
            // of 2 below a bush plants nothing, because the later branches start at 5.
            if (n < 3 && grassAbove && map.UpperLayer.GetTile(x, y - 1) == kUpperNone) p.smallTree(x, y);
            else if (n == 5) p.upper(x, y, kUpperBush);
            else if (n == 6) p.upper(x, y, kUpperFlowersYellow);
            else if (n == 7) p.upper(x, y, kUpperFlowersRed);
            else if (n == 8 && y > 18) p.upper(x, y, kUpperBoulder);
        }
    // Keep the places where events and vehicles stand clear.
    for (auto [x, y] : {std::pair{kTownX, kTownY + 1}, std::pair{kBoulderX, kBoulderY}, std::pair{kCampX, kCampY},
                        std::pair{kAirshipX, kAirshipY}, std::pair{kTownX + 3, kTownY + 3},
                        std::pair{kCaveX, kCaveY + 1}}) {
        // Two cells are cleared because a small tree covers the spot and the one above it.
        // Clearing only the trunk would leave its crown hanging.
        map.UpperLayer.SetTile(x, y, kUpperNone);
        map.UpperLayer.SetTile(x, y - 1, kUpperNone);
        // Autotile ground such as rock or tall grass turns back into grass, but dirt stays so that
        // the road isn't broken. Water and plain chips fall outside the range and are kept.
        if (p.lowerAt(x, y) >= 4000 && p.lowerAt(x, y) < 5000 && p.lowerAt(x, y) != dirt) p.lower(x, y, kChipGrass);
    }
    p.upper(kCampX + 1, kCampY, kUpperStump);
    p.shape();
}

// ------------------------------------------------------------ cave
void paintCave(TQelMap& map)
{
    using namespace cave;
    // No cell is painted here: this only stores the generator's settings with the map.
    // generateSampleCave reads them afterwards to fill the layers.
    map.GeneratorEnabled = true;
    map.GeneratorMode = 1;  // linked rooms
    map.GeneratorPassageWidth = 1;
    map.GeneratorRoomWidth = 6;
    map.GeneratorRoomHeight = 4;
    map.GeneratorSolidBorder = true;
    map.GeneratorTallWalls = true;
    map.GeneratorFloorVariant1 = true;
    map.GeneratorFloorVariant2 = false;
    map.GeneratorObject2 = true;
    map.GeneratorObject3 = true;
    // The position in this list decides what a tile is used for, so entries can't be reordered or
    // dropped. Uses without a tile of their own still need kUpperNone as a placeholder.
    const std::array<int, 18> tiles = {autoTile(kAutoRock, 0), kChipRockFaceBase, kChipRockFace, kChipCaveFloor,
                                       kChipCavePebbles,       kChipCaveFloor,    kUpperStalagmite, kUpperNone,
                                       kUpperNone,             kUpperNone,        kUpperBoulder,    kUpperNone,
                                       kUpperNone,             kUpperNone,        kUpperMushrooms,  kUpperNone,
                                       kUpperPot,              kUpperNone};
    // Ids are stored in 16 bits, so they have to stay at or below 65535; the upper chip ids around
    // 10000 fit easily.
    for (size_t i = 0; i < tiles.size(); ++i) map.GeneratorTiles[i] = static_cast<uint16_t>(tiles[i]);
}

}  // namespace

void generateSampleCave(TQelMap& map, uint32_t seed)
{
    std::vector<TQelDungeonPoint> points;
    // The event positions are handed to the generator, so the events have to be on the map before
    // this is called.
    for (const TQelEventItem& e : map.MapEvents) points.push_back({e.X, e.Y});
    std::array<std::optional<TQelDungeonPoint>, 3> vehicles{};
    // Both layers draw on this one seeding, upper layer first. Seeding again in between or
    // swapping the two calls can change the layout that a given seed produces.
    platform::seedRandom(seed);
    const TQelDungeonSettings settings = map.DungeonSettings();
    map.UpperLayer.GenerateDungeonFrom(settings, true, map.GeneratorMode, -1, -1, points, vehicles,
                                       map.GeneratorTiles);
    map.LowerLayer.GenerateDungeonFrom(settings, false, map.GeneratorMode, cave::kEntryX, cave::kEntryY + 1, points,
                                       vehicles, map.GeneratorTiles);
}

// Returns a finished map owned by the caller. The order in each case matters: size first, then
// paint, then events. An id without a file of its own throws, and that includes kMapForest, which
// is only an area of the field.
std::unique_ptr<TQelMap> buildSampleMap(int mapId)
{
    std::unique_ptr<TQelMap> map;
    switch (mapId) {
    case kMapTown:
        map = newMap(mapId, town::kWidth, town::kHeight);
        paintTown(*map);
        addTownEvents(*map);
        addHallEntrance(*map);
        break;
    case kMapHouse:
        map = newMap(mapId, house::kWidth, house::kHeight);
        paintHouse(*map);
        addHouseEvents(*map);
        break;
    case kMapField:
        map = newMap(mapId, field::kWidth, field::kHeight);
        paintField(*map);
        addFieldEvents(*map);
        break;
    case kMapCave:
        map = newMap(mapId, cave::kWidth, cave::kHeight);
        paintCave(*map);
        addCaveEvents(*map);
        // The stored layers are one layout of the dungeon; the player makes
        // a new one on every visit.
        generateSampleCave(*map, 20240611);
        break;
    case kMapHall:
        map = newMap(mapId, hall::kWidth, hall::kHeight);
        paintHall(*map);
        addHallEvents(*map);
        break;
    default: throw Exception("The sample game has no map " + std::to_string(mapId) + ".");
    }
    return map;
}

// Builds the map afresh on each call and drops it after writing, so no change to a map carries
// over into the next one. An unknown id passes on the exception from buildSampleMap.
std::vector<uint8_t> sampleMapBytes(int mapId)
{
    std::unique_ptr<TQelMap> map = buildSampleMap(mapId);
    TWriteStream out;
    map->WriteMapFile(out);
    return out.Release();
}

// ------------------------------------------------------------ map tree

void buildSampleMapTree(TQelMapTreeList& tree)
{
    // Starting from an empty tree matters because encounter only appends: filling the same entries
    // twice would list each troop twice.
    tree.Clear();
    auto entry = [&](int id, const char* name, int parent) {
        TQelMapTreeEntry* e = tree.GetOrCreate(id);
        e->Name = name;
        e->ParentId = parent;
        // Every entry starts with kind 1; the forest is the one that changes it afterwards, to an
        // area.
        e->EntryKind = 1;
        return e;
    };
    auto music = [](TQelMapTreeEntry* e, std::string_view name) {
        e->MusicKind = MusicKindPlay;
        // The reset comes before the file name, so the name isn't wiped and no older music
        // settings remain beside it.
        e->Music.Reset();
        e->Music.FileName = std::string(name);
    };
    auto encounter = [](TQelMapTreeEntry* e, std::initializer_list<int> troops, int steps) {
        // Each troop becomes one more entry in the list. Maps that never call this have no troops
        // and set their step count to 0 directly.
        for (int t : troops) e->Encounters.Add()->MonsterGroupId = t;
        e->EncounterSteps = steps;
    };
    // Parent 0 marks the top of the tree. The other entries hang below this one, directly or
    // through the town.
    TQelMapTreeEntry* world = entry(kMapField, "Verdant Isle", 0);
    music(world, kMusicField);
    world->BackdropKind = BackdropKindTerrain;
    world->TeleportKind = PermissionAllowed;
    world->EscapeKind = PermissionAllowed;
    world->SaveKind = PermissionAllowed;
    encounter(world, {kTroopSlimes, kTroopBats}, 25);

    TQelMapTreeEntry* town = entry(kMapTown, "Brookhaven", kMapField);
    music(town, kMusicTown);
    town->BackdropKind = BackdropKindName;
    town->BackdropName = std::string(kBackdropNames[2]);
    town->EscapeKind = PermissionForbidden;
    town->EncounterSteps = 0;

    TQelMapTreeEntry* house = entry(kMapHouse, "Brookhaven houses", kMapTown);
    // Keeps the current music, so walking from the town into a house doesn't restart the tune.
    house->MusicKind = MusicKindKeep;
    house->EncounterSteps = 0;

    TQelMapTreeEntry* forest = entry(kMapForest, "Dark Forest", kMapField);
    forest->EntryKind = EntryKindArea;
    // The order is left, top, right, bottom. paintField uses the same constants as the limits of
    // the dark forest, so changing them moves the tall grass and the wolves' area together.
    forest->AreaRect = {field::kForestLeft, field::kForestTop, field::kForestRight, field::kForestBottom};
    encounter(forest, {kTroopWolves, kTroopBats}, 20);

    TQelMapTreeEntry* cave = entry(kMapCave, "Old Cave", kMapField);
    music(cave, kMusicCave);
    cave->BackdropKind = BackdropKindName;
    cave->BackdropName = std::string(kBackdropNames[1]);
    cave->TeleportKind = PermissionForbidden;
    cave->SaveKind = PermissionForbidden;
    encounter(cave, {kTroopCave, kTroopBats}, 20);

    TQelMapTreeEntry* hall = entry(kMapHall, "Hall of Scripts", kMapTown);
    music(hall, kMusicTitle);
    hall->EncounterSteps = 0;

    // Runs after all entries exist. The order follows the ids and not the nesting, so the hall, a
    // child of the town, comes after the cave.
    tree.SetTreeOrderById();
    tree.ActiveMapId = kMapTown;
    tree.StartPositions.Reset();
    // Slot 0 is the party's start in the town; slots 1 to 3 are boat, ship and airship, all on the
    // field. paintField clears the airship's cell, so that position and the painted map belong
    // together.
    tree.StartPositions.SetPosition(0, kMapTown, town::kStartX, town::kStartY);
    tree.StartPositions.SetPosition(1, kMapField, field::kBoatX, field::kBoatY);
    tree.StartPositions.SetPosition(2, kMapField, field::kShipX, field::kShipY);
    tree.StartPositions.SetPosition(3, kMapField, field::kAirshipX, field::kAirshipY);
}

// Uses a tree of its own, so the bytes depend only on what buildSampleMapTree puts in and no
// caller's tree is touched.
std::vector<uint8_t> sampleMapTreeBytes()
{
    TQelMapTreeList tree;
    buildSampleMapTree(tree);
    TWriteStream out;
    tree.WriteTreeFile(out);
    return out.Release();
}

}  // namespace tools
