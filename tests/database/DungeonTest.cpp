#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <queue>
#include <set>

#include "database/QD_Map.h"
#include "platform/Random.h"

namespace {

// Generator tiles whose kinds can be told apart in the result: ground, wall
// face and upper wall are autotiles of blocks 0..2, floors are plain chips.
constexpr std::array<uint16_t, 18> kTiles = {4000,  4050,  4100,  5010,  5011,  5012,  10001, 10002, 10003,
                                             10004, 10005, 10006, 10007, 10008, 10009, 10010, 10011, 10012};
constexpr int kGroundChip = 6, kWallChip = 7, kUpperWallChip = 8;

bool isFloorTile(int t) { return t == 5010 || t == 5011 || t == 5012; }

// Draws n numbers and returns the generator state after them.
uint32_t stateAfterDraws(uint32_t seed, int64_t n)
{
    platform::seedRandom(seed);
    for (int64_t i = 0; i < n; ++i) Random(1);
    return platform::randomSeed();
}

struct Dungeon {
    TQelMap map;
    TQelDungeonSettings settings;
    std::vector<TQelDungeonPoint> events;
    std::array<std::optional<TQelDungeonPoint>, 3> vehicles{};

    Dungeon(int w, int h)
    {
        map.LowerLayer.Resize(w, h);
        map.UpperLayer.Resize(w, h);
    }
    void generate(int style, int px, int py, uint32_t seed)
    {
        platform::seedRandom(seed);
        map.UpperLayer.GenerateDungeonFrom(settings, true, style, -1, -1, events, vehicles, kTiles);
        map.LowerLayer.GenerateDungeonFrom(settings, false, style, px, py, events, vehicles, kTiles);
    }
    int lower(int x, int y) const { return map.LowerLayer.GetTile(x, y); }
    std::string ascii() const
    {
        std::string out;
        const TQelMapLayer& l = map.LowerLayer;
        for (int y = 0; y < l.Height; ++y) {
            for (int x = 0; x < l.Width; ++x) {
                int t = l.GetTile(x, y), k = TileToChipIndex(t);
                out += isFloorTile(t) ? '.' : k == kWallChip ? '=' : k == kUpperWallChip ? '^' : '#';
            }
            out += '\n';
        }
        return out;
    }
};

// Floor cells reachable from (x, y) in four directions.
std::set<std::pair<int, int>> reachable(const Dungeon& d, int x, int y)
{
    std::set<std::pair<int, int>> seen;
    std::queue<std::pair<int, int>> todo;
    if (isFloorTile(d.lower(x, y))) todo.push({x, y}), seen.insert({x, y});
    while (!todo.empty()) {
        auto [cx, cy] = todo.front();
        todo.pop();
        const int dirs[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
        for (auto& dxy : dirs) {
            int nx = cx + dxy[0], ny = cy + dxy[1];
            if (isFloorTile(d.lower(nx, ny)) && seen.insert({nx, ny}).second) todo.push({nx, ny});
        }
    }
    return seen;
}

TEST(Shaping, TablesMatchTheVariantsTheyStandFor)
{
    struct { int bits, variant; } b2v[] = {{0, 0}, {255, 46}, {16, 16}, {18, 17}, {48, 34}, {52, 35},
                                           {1, 1}, {15, 15}, {16 | 1 | 8, 16}, {64 | 128, 38}, {16 | 32 | 64, 42}};
    for (auto c : b2v) EXPECT_EQ(BitsToVariant[c.bits], c.variant) << c.bits;
    struct { int variant, bits; } v2b[] = {{16, 25}, {17, 27}, {20, 35}, {24, 70}, {28, 140}, {32, 95},
                                           {33, 175}, {34, 59}, {46, 255}, {47, 0}, {48, 0}, {49, 0}, {5, 5}};
    for (auto c : v2b) EXPECT_EQ(VariantToBits[c.variant], c.bits) << c.variant;
    // Every variant 0..46 survives the way to its bits and back.
    for (int v = 0; v <= 46; ++v) EXPECT_EQ(BitsToVariant[VariantToBits[v]], v) << v;
}

TEST(Shaping, ChipIndexesOfTileIds)
{
    struct { int tile, chip; } t2c[] = {{-1, -1}, {0, 0}, {2999, 2}, {3000, 3}, {3149, 5}, {4049, 6},
                                        {4050, 7}, {4599, 17}, {5000, 18}, {5143, 161}, {10000, 5018}};
    for (auto c : t2c) EXPECT_EQ(TileToChipIndex(c.tile), c.chip) << c.tile;
    struct { int chip, tile; } c2t[] = {{0, 0}, {2, 2000}, {3, 3000}, {5, 3100}, {6, 4000}, {17, 4550}, {18, 5000}, {5018, 10000}};
    for (auto c : c2t) EXPECT_EQ(ChipIndexToTile(c.chip), c.tile) << c.chip;
}

TEST(Shaping, AutotilesAndWaterTakeTheirShapeFromTheirNeighbours)
{
    TQelMap map;
    TQelMapLayer& l = map.LowerLayer;
    l.Resize(5, 5);
    // A floor cell with floor all around: variant 0.
    std::fill(l.Tiles.begin(), l.Tiles.end(), 4000);
    l.PenTile = 4000;
    l.ShapeAround(2, 2);
    EXPECT_EQ(l.GetTile(2, 2), 4000);
    // A single autotile cell among ground chips: all eight neighbours differ.
    std::fill(l.Tiles.begin(), l.Tiles.end(), 5000);
    l.PenTile = 4100;
    l.ShapeAround(2, 2);
    EXPECT_EQ(l.GetTile(2, 2), 4146);
    EXPECT_EQ(l.GetTile(1, 2), 5000);  // chips have no shapes
    // Neighbours of an autotile island reshape toward it: (2,1) above gets a
    // bottom border.
    std::fill(l.Tiles.begin(), l.Tiles.end(), 4000);
    l.PenTile = 4100;
    l.ShapeAround(2, 2);
    EXPECT_EQ(l.GetTile(2, 2), 4146);
    EXPECT_EQ(l.GetTile(2, 1), 4000 + BitsToVariant[kNeighbourDown]);
    EXPECT_EQ(l.GetTile(1, 1), 4000 + BitsToVariant[kNeighbourDownRight]);
    EXPECT_EQ(l.GetTile(3, 2), 4000 + BitsToVariant[kNeighbourLeft]);
    // Water kind 0 among deep water: variant 0 with all four deep corners;
    // deep water among shallow water likewise.
    std::fill(l.Tiles.begin(), l.Tiles.end(), 2000);
    l.PenTile = 0;
    l.ShapeAround(2, 2);
    EXPECT_EQ(l.GetTile(2, 2), 750);
    std::fill(l.Tiles.begin(), l.Tiles.end(), 0);
    l.PenTile = 2000;
    l.ShapeAround(2, 2);
    EXPECT_EQ(l.GetTile(2, 2), 2750);
    // Water does not border animated tiles.
    std::fill(l.Tiles.begin(), l.Tiles.end(), 3000);
    l.PenTile = 1000;
    l.ShapeAround(2, 2);
    EXPECT_EQ(l.GetTile(2, 2), 1000);
}

TEST(Shaping, WrapsOnLoopingAxesOnly)
{
    TQelMap map;
    TQelMapLayer& l = map.LowerLayer;
    l.Resize(4, 4);
    std::fill(l.Tiles.begin(), l.Tiles.end(), 5000);
    l.WrapX = true;
    l.PenTile = 4000;
    l.ShapeAround(-4, 1);  // the cell (0, 1)
    EXPECT_EQ(l.GetTile(0, 1), 4046);
    l.PenTile = 4000;
    l.ShapeAround(1, 1);  // its right neighbour joins it: (0,1) loses its right border
    EXPECT_EQ(l.GetTile(0, 1), 4000 + BitsToVariant[255 & ~kNeighbourRight]);
    l.WrapX = false;
    l.ShapeAround(0, -3);  // outside, no wrapping: nothing
    EXPECT_EQ(l.GetTile(0, 1), 4000 + BitsToVariant[255 & ~kNeighbourRight]);
}

TEST(Shaping, WaterAtTheEdgesOfTheMap)
{
    // A 4x3 sea. Outside the map there is no border, and a looping axis
    // reads the far side; beside deep water a cell outside a non-looping
    // axis counts as shallow, so the deep cells in the map's corners take
    // a shallow corner piece (deep bits 1 up-left, 2 up-right, 4 down-left,
    // 8 down-right) and the cells along the edges take none.
    struct Case {
        int fill;
        bool wrapX, wrapY;
        int x, y, shaped;
    } cases[] = {
        {2000, false, false, 0, 0, 2000 + 50 * 1},
        {2000, false, false, 3, 0, 2000 + 50 * 2},
        {2000, false, false, 0, 2, 2000 + 50 * 4},
        {2000, false, false, 3, 2, 2000 + 50 * 8},
        {2000, false, false, 1, 0, 2000},
        {2000, false, false, 0, 1, 2000},
        {2000, true, false, 0, 0, 2000},   // left and right join; above is still outside
        {2000, true, true, 0, 0, 2000},
        {2000, false, true, 3, 2, 2000},
        {0, false, false, 0, 0, 0},        // shallow water: no border, no deep piece
        {1000, false, false, 3, 2, 1000},
    };
    for (const Case& c : cases) {
        TQelMap map;
        TQelMapLayer& l = map.LowerLayer;
        l.Resize(4, 3);
        std::fill(l.Tiles.begin(), l.Tiles.end(), static_cast<uint16_t>(c.fill));
        l.WrapX = c.wrapX;
        l.WrapY = c.wrapY;
        l.ShapeAutoTile(c.x, c.y, 255, c.fill);
        EXPECT_EQ(l.GetTile(c.x, c.y), c.shaped)
            << c.fill << " at " << c.x << "," << c.y << " wrap " << c.wrapX << c.wrapY;
    }
    // Shallow water on the top edge of a deep sea: its deep pieces come from
    // the cells inside (down-left and down-right), none from above.
    TQelMap map;
    TQelMapLayer& l = map.LowerLayer;
    l.Resize(4, 3);
    std::fill(l.Tiles.begin(), l.Tiles.end(), 2000);
    l.SetTile(1, 0, 0);
    l.ShapeAutoTile(1, 0, 255, 0);
    EXPECT_EQ(l.GetTile(1, 0), 50 * (4 | 8));
}

TEST(Dungeon, PointsAreFloorAndJoinedInEveryStyle)
{
    for (int style = 0; style <= 3; ++style)
        for (int passage = 0; passage <= 1; ++passage)
            for (uint32_t seed : {1u, 77u, 4242u}) {
                Dungeon d(40, 30);
                d.settings.PassageWidth = passage;
                d.events = {{5, 5}, {30, 20}, {0, 12}, {39, 29}};  // the last two are moved off the edge
                d.vehicles[1] = TQelDungeonPoint{20, 3};
                d.generate(style, 10, 25, seed);
                SCOPED_TRACE(::testing::Message() << "style " << style << " passage " << passage << " seed " << seed
                                                  << "\n" << d.ascii());
                std::vector<std::pair<int, int>> points = {{5, 5}, {30, 20}, {1, 12}, {38, 28}, {20, 3}, {10, 25}};
                for (auto [x, y] : points) {
                    for (int dy = -1; dy <= 1; ++dy)
                        for (int dx = -1; dx <= 1; ++dx) {
                            int nx = x + dx, ny = y + dy;
                            bool ring = nx == 0 || ny == 0 || nx == 39 || ny == 29;
                            EXPECT_EQ(isFloorTile(d.lower(nx, ny)), !ring) << nx << "," << ny;
                        }
                }
                auto joined = reachable(d, 10, 25);
                for (auto p : points) EXPECT_TRUE(joined.count(p)) << p.first << "," << p.second;
            }
}

TEST(Dungeon, WallsStandAboveFloorsAndReadOnlyTheFloorGrid)
{
    for (int style = 0; style <= 3; ++style) {
        Dungeon d(30, 24);
        d.events = {{4, 4}, {25, 18}};
        d.generate(style, 12, 12, 99 + style);
        SCOPED_TRACE(d.ascii());
        for (int y = 0; y < 24; ++y)
            for (int x = 0; x < 30; ++x) {
                int t = d.lower(x, y), k = TileToChipIndex(t);
                if (k == kWallChip) {
                    // A wall face has floor right below and is itself no floor.
                    EXPECT_TRUE(isFloorTile(d.lower(x, y + 1))) << x << "," << y;
                } else if (k == kUpperWallChip) {
                    EXPECT_EQ(TileToChipIndex(d.lower(x, y + 1)), kWallChip) << x << "," << y;
                } else if (!isFloorTile(t)) {
                    EXPECT_EQ(k, kGroundChip) << x << "," << y;
                    // Ground never sits right above floor: there is always a wall face.
                    EXPECT_FALSE(isFloorTile(d.lower(x, y + 1)) && y + 1 < 23) << x << "," << y;
                }
            }
    }
}

TEST(Dungeon, PrintsTheStylesForALook)
{
    // Not a check: the four styles as text, for whoever reads the log.
    for (int style = 0; style <= 3; ++style) {
        Dungeon d(48, 24);
        d.events = {{4, 4}, {40, 18}, {24, 12}};
        d.generate(style, 10, 18, 1234);
        std::printf("style %d\n%s\n", style, d.ascii().c_str());
    }
}

TEST(Dungeon, SameSeedSameDungeonOtherSeedOtherDungeon)
{
    auto make = [](uint32_t seed, int style) {
        Dungeon d(50, 40);
        d.events = {{3, 3}, {45, 30}};
        d.generate(style, 20, 20, seed);
        return std::make_pair(d.map.LowerLayer.Tiles, d.map.UpperLayer.Tiles);
    };
    for (int style = 0; style <= 3; ++style) {
        EXPECT_EQ(make(5, style), make(5, style));
        EXPECT_NE(make(5, style).first, make(6, style).first);
    }
}

TEST(Dungeon, DrawsAreCountedExactly)
{
    // Upper layer, style 0: five points of two draws each, then five
    // shuffle draws, nothing more.
    {
        Dungeon d(20, 15);
        platform::seedRandom(11);
        d.map.UpperLayer.GenerateDungeonFrom(d.settings, true, 0, -1, -1, {}, {}, kTiles);
        EXPECT_EQ(platform::randomSeed(), stateAfterDraws(11, 15));
        for (uint16_t t : d.map.UpperLayer.Tiles) EXPECT_EQ(t, 10000);
    }
    // Upper layer, style 3: three object draws per cell of rows r0..H-3 and
    // columns 1..W-3; one when the two other objects are switched off.
    for (bool others : {true, false}) {
        Dungeon d(20, 15);
        d.settings.Object2 = d.settings.Object3 = others;
        platform::seedRandom(12);
        d.map.UpperLayer.GenerateDungeonFrom(d.settings, true, 3, -1, -1, {}, {}, kTiles);
        EXPECT_EQ(platform::randomSeed(), stateAfterDraws(12, 15 + (15 - 3 - 2 + 1) * (20 - 3) * (others ? 3 : 1)));
    }
    // Lower layer, open ground without tall walls: one floor-variant draw per
    // floor cell, (W - 2) x (H - 2) of them inside the solid border. More
    // width and height add points: (W + H) div 100 more.
    for (int w : {20, 90}) {
        Dungeon d(w, 15);
        d.settings.TallWalls = false;
        platform::seedRandom(13);
        d.map.LowerLayer.GenerateDungeonFrom(d.settings, false, 3, 4, 4, {{2, 2}}, {}, kTiles);
        int64_t points = 1 + (w + 15) / 100 + 5;
        EXPECT_EQ(platform::randomSeed(), stateAfterDraws(13, 2 * (points - 1) + points + (w - 2) * 13)) << w;
    }
}

TEST(Dungeon, UnknownStyleMakesOnlyThePointsFloor)
{
    Dungeon d(20, 15);
    d.settings.TallWalls = false;
    d.events = {{5, 5}};
    d.generate(7, 12, 9, 3);
    for (uint16_t t : d.map.UpperLayer.Tiles) EXPECT_EQ(t, 10000);
    int floors = 0;
    for (uint16_t t : d.map.LowerLayer.Tiles) floors += isFloorTile(t);
    // Seven points, each with its eight neighbours: at most 63 cells, at least 9.
    EXPECT_GE(floors, 9);
    EXPECT_LE(floors, 63);
    EXPECT_TRUE(isFloorTile(d.lower(5, 5)) && isFloorTile(d.lower(12, 9)));
}

TEST(Dungeon, TinyAndOddMapsDoNotFail)
{
    for (auto [w, h] : std::vector<std::pair<int, int>>{{1, 1}, {2, 3}, {3, 4}, {1, 40}, {40, 1}})
        for (int style = 0; style <= 3; ++style) {
            Dungeon d(w, h);
            d.events = {{-5, 100}, {w + 3, -2}};  // beyond the map
            d.vehicles[0] = TQelDungeonPoint{500, 500};
            d.generate(style, w - 1, h - 1, 8);
            EXPECT_EQ(d.map.LowerLayer.Tiles.size(), static_cast<size_t>(w * h));
        }
}

TEST(Dungeon, RandomWalkFirstStepRule)
{
    TQelMap map;
    map.LowerLayer.Resize(30, 30);
    TQelDungeonSettings s;
    // A first draw of 0..3 other than the start direction draws nothing and
    // uses exactly one number; 4..7 or the direction itself start the walk.
    int started = 0, stopped = 0;
    for (uint32_t seed = 0; seed < 64; ++seed) {
        platform::seedRandom(seed);
        int first = Random(8);
        TQelDungeonWork w(map.LowerLayer, s, kTiles);
        platform::seedRandom(seed);
        w.RandomWalk(5, 5, 1, 6);
        int drawn = 0;
        for (uint16_t c : w.FloorGrid) drawn += c != 0;
        if (first > 3 || first == 1) {
            ++started;
            EXPECT_GE(drawn, 4) << seed;
            EXPECT_EQ(w.FloorAt(5, 5), 5010);
            EXPECT_EQ(w.FloorAt(8, 5), 5010);
        } else {
            ++stopped;
            EXPECT_EQ(drawn, 0) << seed;
            EXPECT_EQ(platform::randomSeed(), stateAfterDraws(seed, 1));
        }
    }
    EXPECT_GT(started, 0);
    EXPECT_GT(stopped, 0);
}

TEST(Dungeon, CarvingOperations)
{
    TQelMap map;
    map.LowerLayer.Resize(30, 20);
    TQelDungeonSettings s;
    s.RoomWidth = 4;
    s.RoomHeight = 1;
    TQelDungeonWork w(map.LowerLayer, s, kTiles);

    // Rooms of width 4 and height 1 are 5..7 cells wide and 1..3 high.
    std::set<int> widths, heights;
    for (uint32_t seed = 0; seed < 200; ++seed) {
        std::fill(w.PathGrid.begin(), w.PathGrid.end(), kDungeonPathEmpty);
        platform::seedRandom(seed);
        w.StampRoom(15, 10, 30000);
        int minX = 99, maxX = -1, minY = 99, maxY = -1;
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 30; ++x)
                if (w.PathAt(x, y) == 30000) minX = std::min(minX, x), maxX = std::max(maxX, x),
                                             minY = std::min(minY, y), maxY = std::max(maxY, y);
        widths.insert(maxX - minX + 1);
        heights.insert(maxY - minY + 1);
    }
    EXPECT_EQ(widths, (std::set<int>{5, 6, 7}));
    EXPECT_EQ(heights, (std::set<int>{1, 2, 3}));
    // Cut at the map's edges.
    std::fill(w.PathGrid.begin(), w.PathGrid.end(), kDungeonPathEmpty);
    w.StampRoom(0, 0, 30001);
    EXPECT_EQ(w.PathAt(0, 0), 30001);

    // A linked path leaves out its end cell; a crossing makes a room.
    std::fill(w.PathGrid.begin(), w.PathGrid.end(), kDungeonPathEmpty);
    w.CarveLinkedPath({2, 2}, {8, 6}, 30000);
    EXPECT_EQ(w.PathAt(2, 2), 30000);
    EXPECT_EQ(w.PathAt(8, 2), 30000);  // the bend
    EXPECT_EQ(w.PathAt(8, 5), 30000);
    EXPECT_EQ(w.PathAt(8, 6), kDungeonPathEmpty);
    EXPECT_EQ(w.PathAt(7, 3), kDungeonPathEmpty);
    platform::seedRandom(1);
    w.CarveLinkedPath({5, 10}, {5, 0}, 30001);  // crosses row 2 at (5, 2)
    EXPECT_EQ(w.PathAt(5, 3), 30001);
    int crossing = 0;
    for (int y = 0; y < 5; ++y)
        for (int x = 2; x < 9; ++x) crossing += w.PathAt(x, y) == 30001 && x != 5;
    EXPECT_GT(crossing, 0);

    // Corner corridors bend at (x0, y1) going right, at (x1, y0) going left.
    std::fill(w.FloorGrid.begin(), w.FloorGrid.end(), 0);
    TQelDungeonPoint next = w.CarveCornerCorridor({2, 2}, {6, 8});
    EXPECT_EQ(next, (TQelDungeonPoint{6, 8}));
    EXPECT_NE(w.FloorAt(2, 8), 0);
    EXPECT_EQ(w.FloorAt(6, 2), 0);
    std::fill(w.FloorGrid.begin(), w.FloorGrid.end(), 0);
    w.CarveCornerCorridor({12, 2}, {6, 8});
    EXPECT_NE(w.FloorAt(6, 2), 0);
    EXPECT_EQ(w.FloorAt(12, 8), 0);
    // Waypoint corridors bend at (x1, y0) going right and may hand back a
    // point of their row; one draw per row cell.
    std::fill(w.FloorGrid.begin(), w.FloorGrid.end(), 0);
    platform::seedRandom(4);
    next = w.CarveWaypointCorridor({2, 2}, {9, 8});
    EXPECT_EQ(platform::randomSeed(), stateAfterDraws(4, 8));
    EXPECT_NE(w.FloorAt(9, 2), 0);
    EXPECT_EQ(w.FloorAt(2, 8), 0);
    EXPECT_TRUE(next == (TQelDungeonPoint{9, 8}) || (next.Y == 2 && next.X >= 2 && next.X <= 9));

    // Lines stop at the first cell that is not empty.
    std::fill(w.FloorGrid.begin(), w.FloorGrid.end(), 0);
    w.SetCellInside(7, 4, 1);
    EXPECT_TRUE(w.DrawRowUntilBlocked(4, 3, 10));
    EXPECT_NE(w.FloorAt(6, 4), 0);
    EXPECT_EQ(w.FloorAt(8, 4), 0);
    EXPECT_FALSE(w.DrawColumnUntilBlocked(3, 5, 9));
    EXPECT_NE(w.FloorAt(3, 8), 0);
    EXPECT_EQ(w.FloorAt(3, 9), 0);
    EXPECT_FALSE(w.DrawColumnUntilBlocked(3, 12, 12));
}

TEST(Dungeon, TwoCellPassagesGrowLeftAndUp)
{
    // Passages draw the same numbers whatever their width, so the same seed
    // carves the same passages; the wide ones add cells only to the left of
    // and above floor.
    for (uint32_t seed : {3u, 31u, 313u}) {
        Dungeon narrow(40, 30), wide(40, 30);
        wide.settings.PassageWidth = 1;
        for (Dungeon* d : {&narrow, &wide}) {
            d->events = {{6, 6}, {33, 22}, {8, 24}};
            d->generate(0, 20, 15, seed);
        }
        SCOPED_TRACE(narrow.ascii() + "\n" + wide.ascii());
        int added = 0;
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 40; ++x) {
                bool n = isFloorTile(narrow.lower(x, y)), w = isFloorTile(wide.lower(x, y));
                if (n) {
                    EXPECT_TRUE(w) << x << "," << y;
                } else if (w) {
                    ++added;
                    EXPECT_TRUE(isFloorTile(wide.lower(x + 1, y)) || isFloorTile(wide.lower(x, y + 1))) << x << "," << y;
                }
            }
        EXPECT_GT(added, 10);
    }
}

// The finishing steps of the lower layer over a floor grid the test lays
// out itself: a style that carves nothing (7) and no points, so the only
// draws are the floor variants.
struct FinishedFloor {
    TQelMap map;
    TQelDungeonSettings settings;
    std::unique_ptr<TQelDungeonWork> work;

    FinishedFloor(int w, int h)
    {
        map.LowerLayer.Resize(w, h);
        settings.SolidBorder = false;
    }
    TQelDungeonWork& start()
    {
        work = std::make_unique<TQelDungeonWork>(map.LowerLayer, settings, kTiles);
        return *work;
    }
    // Floor (tile 3) over the rectangle of columns x0..x1 and rows y0..y1.
    void floor(int x0, int y0, int x1, int y1)
    {
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) work->SetCellInside(x, y, kTiles[3]);
    }
    void finish(uint32_t seed)
    {
        platform::seedRandom(seed);
        work->BuildLower(7, settings.TallWalls ? 2 : 1);
    }
    int chip(int x, int y) const { return TileToChipIndex(map.LowerLayer.GetTile(x, y)); }
    // Column x from row y0 to y1: '.' floor, '=' wall face, '^' upper wall,
    // '#' ground.
    std::string column(int x, int y0, int y1) const
    {
        std::string out;
        for (int y = y0; y <= y1; ++y) {
            int t = map.LowerLayer.GetTile(x, y), k = TileToChipIndex(t);
            out += isFloorTile(t) ? '.' : k == kWallChip ? '=' : k == kUpperWallChip ? '^' : '#';
        }
        return out;
    }
};

TEST(Dungeon, GapsBetweenFloorsTooSmallForAWallBecomeFloor)
{
    // Two floors one above the other, `gap` rows of solid ground between
    // them: the lower floor draws its wall into the gap. A gap of one row
    // (two with tall walls) has no room for the wall and becomes floor
    // (tile 3 itself, not a variant).
    struct Case {
        bool tall;
        int gap;
        const char* column;  // rows 1 .. 11 at x = 5
    } cases[] = {
        {false, 1, "=..........."},
        {false, 2, "=...#=......"},
        {false, 3, "=...##=....."},
        {true, 1, "=..........."},
        {true, 2, "=...........",},
        {true, 3, "=...#^=....."},
        {true, 4, "=...##^=...."},
    };
    for (const Case& c : cases) {
        FinishedFloor f(12, 16);
        f.settings.TallWalls = c.tall;
        f.start();
        f.floor(2, 2, 8, 4);           // rows 2..4
        f.floor(2, 5 + c.gap, 8, 12);  // from row 5 + gap
        f.finish(5);
        std::string expected = c.column;
        EXPECT_EQ(f.column(5, 1, 12), expected) << (c.tall ? "tall" : "low") << " walls, gap " << c.gap;
        for (int y = 5; y < 5 + c.gap; ++y) {
            if (expected[static_cast<size_t>(y - 1)] == '.') {
                EXPECT_EQ(f.map.LowerLayer.GetTile(5, y), kTiles[3]) << "gap row " << y;
            }
        }
    }
    // A floor from row 1 of a vertically looping map has room for its wall
    // face only: nothing is drawn above row 0, so nothing wraps to the
    // bottom row.
    FinishedFloor f(12, 16);
    f.map.LowerLayer.WrapY = true;
    f.start();
    f.floor(2, 1, 8, 6);
    f.finish(5);
    EXPECT_EQ(f.column(5, 0, 15), "=......#########");
}

TEST(Dungeon, WideningGrowsEveryFloorByExactlyOneCellLeftAndUp)
{
    // Each pass reads only neighbours it has not changed yet: left to right,
    // then top to bottom, so a floor grows by one cell, never further.
    FinishedFloor f(20, 16);
    f.settings.PassageWidth = 1;
    f.settings.TallWalls = false;
    TQelDungeonWork& w = f.start();
    f.floor(10, 10, 10, 10);  // one cell
    f.floor(4, 3, 6, 3);      // a row of three
    f.finish(2);
    std::set<std::pair<int, int>> grown;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 20; ++x)
            if (w.FloorAt(x, y) != 0) grown.insert({x, y});
    const std::set<std::pair<int, int>> expected = {{9, 9}, {10, 9}, {9, 10}, {10, 10},
                                                    {3, 2}, {4, 2},  {5, 2},  {6, 2}, {3, 3}, {4, 3}, {5, 3}, {6, 3}};
    EXPECT_EQ(grown, expected);
}

TEST(Dungeon, FloorVariantsFollowTheirDraws)
{
    // One draw of 16 per floor cell, row by row: 1, 2 and 3 give variant 1
    // (tile 4), 4 gives variant 2 (tile 5), anything else keeps tile 3.
    for (uint32_t seed : {1u, 2u, 3u}) {
        FinishedFloor f(24, 20);
        f.settings.TallWalls = false;
        TQelDungeonWork& w = f.start();
        f.floor(1, 2, 22, 18);
        f.finish(seed);
        platform::seedRandom(seed);
        int counts[3] = {};
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 24; ++x) {
                if (w.FloorAt(x, y) == 0) continue;
                const int r = Random(16);
                const uint16_t expected = r >= 1 && r <= 3 ? kTiles[4] : r == 4 ? kTiles[5] : kTiles[3];
                ASSERT_EQ(w.FloorAt(x, y), expected) << x << "," << y << " seed " << seed;
                ASSERT_EQ(f.map.LowerLayer.GetTile(x, y), expected) << x << "," << y;
                ++counts[expected - kTiles[3]];
            }
        EXPECT_GT(counts[1], 0);
        EXPECT_GT(counts[2], 0);
    }
    // Variants switched off are taken as tile 3.
    for (bool v1 : {false, true})
        for (bool v2 : {false, true}) {
            Dungeon d(40, 30);
            d.settings.FloorVariant1 = v1;
            d.settings.FloorVariant2 = v2;
            d.generate(3, 10, 10, 21);
            std::set<int> floors;
            for (uint16_t t : d.map.LowerLayer.Tiles)
                if (isFloorTile(t)) floors.insert(t);
            std::set<int> expected = {kTiles[3]};
            if (v1) expected.insert(kTiles[4]);
            if (v2) expected.insert(kTiles[5]);
            EXPECT_EQ(floors, expected) << v1 << v2;
        }
}

}  // namespace
