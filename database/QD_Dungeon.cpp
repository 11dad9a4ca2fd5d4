/*
 * Generates random dungeon layouts for a map layer. GenerateDungeon collects settings, event
 * positions and vehicle starts, and GenerateDungeonFrom turns them into a shuffled list of points
 * that the layout has to reach. TQelDungeonWork then carves into FloorGrid, where 0 is solid and
 * other values are floor tiles, and draws the result on the layer; PathGrid only tells linked
 * passages apart. The order matters: carving, widening and clearing around the points must be
 * finished before floors and walls are drawn from the grid.
 */
#include "database/QD_Dungeon.h"

#include <algorithm>
#include <cstdlib>
#include <optional>

#include "database/QD_Map.h"
#include "database/QD_MapTree.h"
#include "platform/Random.h"

// ---------------------------------------------------------------------------
// The work grids and the carving operations

TQelDungeonWork::TQelDungeonWork(TQelMapLayer& layer, const TQelDungeonSettings& settings,
                                 const std::array<uint16_t, 18>& tiles)
    : Width(layer.Width), Height(layer.Height),
      FloorGrid(static_cast<size_t>(std::max(Width, 0)) * std::max(Height, 0), 0),
      PathGrid(FloorGrid.size(), kDungeonPathEmpty), layer_(layer), s_(settings), tiles_(tiles)
{
}

void TQelDungeonWork::shapeCell(int x, int y, uint16_t pen)
{
    layer_.PenTile = pen;
    layer_.ShapeAround(x, y);
}

void TQelDungeonWork::BuildUpper(int style, int r0)
{
    layer_.Fill();
    if (style != 3) return;
    // Marks the points as occupied, so that no object puts its top-left cell on an event or start
    // position.
    for (const TQelDungeonPoint& p : Points) SetCellInside(p.X, p.Y, 1);
    const uint16_t fill = static_cast<uint16_t>(layer_.FillTile);
    for (int j = r0; j <= Height - 3; ++j)
        for (int k = 1; k <= Width - 3; ++k) {
            // Chances are 1 in 32, 64 and 128 per cell. The draws are made before anything is
            // placed, and a disabled object draws no random number, so the settings change the
            // random sequence.
            const bool tries[3] = {Random(32) == 0, s_.Object2 && Random(64) == 0, s_.Object3 && Random(128) == 0};
            for (int o = 0; o < 3; ++o) {
                if (!tries[o]) continue;
                const int t = 6 + 4 * o;  // top-left, top-right, bottom-left, bottom-right
                // The top-left cell must be free in any case. The other three may be occupied if
                // the object's own tile there is the fill tile, so objects with blank corners can
                // stand closer together.
                auto free = [&](int x, int y, int i) { return FloorAt(x, y) == 0 || tile(t + i) == fill; };
                if (FloorAt(k, j) != 0 || !free(k + 1, j, 1) || !free(k, j + 1, 2) || !free(k + 1, j + 1, 3))
                    continue;
                const int cells[4][2] = {{k, j}, {k + 1, j}, {k, j + 1}, {k + 1, j + 1}};
                for (int i = 0; i < 4; ++i) {
                    layer_.SetTile(cells[i][0], cells[i][1], tile(t + i));
                    SetCellInside(cells[i][0], cells[i][1], tile(t + i));
                }
            }
        }
}

// The ends may come in either order and both are included: 5 and 2 fill cells 2 to 5.
void TQelDungeonWork::floorRow(int y, int x0, int x1, uint16_t v)
{
    for (int x = std::min(x0, x1); x <= std::max(x0, x1); ++x) SetCellInside(x, y, v);
}

void TQelDungeonWork::floorColumn(int x, int y0, int y1, uint16_t v)
{
    for (int y = std::min(y0, y1); y <= std::max(y0, y1); ++y) SetCellInside(x, y, v);
}

// Carves an L whose upright leg is at the larger X: from (2,3) to (5,7) it is row 3 from 2 to 5,
// then column 5 from 3 to 7. Each cell of the row has a 1 in 16 chance to become the returned
// point, a later hit replacing an earlier one. That point lies on carved floor, so a next corridor
// starting there branches off and stays connected.
TQelDungeonPoint TQelDungeonWork::CarveWaypointCorridor(TQelDungeonPoint from, TQelDungeonPoint to)
{
    TQelDungeonPoint next = to;
    const uint16_t floor = tile(3);
    if (from.X < to.X) {
        for (int x = from.X; x <= to.X; ++x) {
            SetCellInside(x, from.Y, floor);
            if (Random(16) == 15) next = {x, from.Y};
        }
        floorColumn(to.X, from.Y, to.Y, floor);
    } else {
        for (int x = to.X; x <= from.X; ++x) {
            SetCellInside(x, to.Y, floor);
            if (Random(16) == 15) next = {x, to.Y};
        }
        floorColumn(from.X, from.Y, to.Y, floor);
    }
    return next;
}

// The opposite bend, with the upright leg at the smaller X: (2,3) to (5,7) gives column 2 and row
// 7. It returns the target, so the chain goes on from there.
TQelDungeonPoint TQelDungeonWork::CarveCornerCorridor(TQelDungeonPoint from, TQelDungeonPoint to)
{
    const uint16_t floor = tile(3);
    if (from.X < to.X) {
        floorRow(to.Y, from.X, to.X, floor);
        floorColumn(from.X, from.Y, to.Y, floor);
    } else {
        floorRow(from.Y, to.X, from.X, floor);
        floorColumn(to.X, from.Y, to.Y, floor);
    }
    return to;
}

// Chains the points in list order, each corridor starting where the previous one returned. Points
// sharing a row or column need no bend and take the waypoint form without drawing Random(2).
void TQelDungeonWork::CarvePassages()
{
    if (Points.empty()) return;
    TQelDungeonPoint start = Points[0];
    for (size_t i = 0; i + 1 < Points.size(); ++i) {
        const TQelDungeonPoint target = Points[i + 1];
        if (start.X == target.X || start.Y == target.Y || Random(2) == 0)
            start = CarveWaypointCorridor(start, target);
        else
            start = CarveCornerCorridor(start, target);
    }
}

// Each side gets 0 or 1 extra cell by its own draw, then is cut at the grid's edge. With RoomWidth
// 5 and x 10, left is 7 or 8 and right 12 or 13, so the room is 5 to 7 wide.
void TQelDungeonWork::StampRoom(int x, int y, uint16_t value)
{
    const int hw = s_.RoomWidth / 2, hh = s_.RoomHeight / 2;
    const int left = std::max(0, x - (Random(2) + hw));
    const int top = std::max(0, y - (Random(2) + hh));
    const int right = std::min(Width - 1, x + Random(2) + hw);
    const int bottom = std::min(Height - 1, y + Random(2) + hh);
    for (int j = top; j <= bottom; ++j)
        for (int i = left; i <= right; ++i) SetPathInside(i, j, value);
}

void TQelDungeonWork::CarveLinkedPath(TQelDungeonPoint from, TQelDungeonPoint to, uint16_t value)
{
    auto visit = [&](int x, int y) {
        if (!Inside(x, y)) return;
        const uint16_t held = PathGrid[Index(x, y)];
        if (held != kDungeonPathEmpty && held != value) StampRoom(x, y, value);  // crossing passages make a room
        PathGrid[Index(x, y)] = value;
    };
    // Walks along the row first, then the column, leaving out the end cell: (2,3) to (5,7) visits
    // 2 to 4 on row 3, then rows 3 to 6 of column 5. A room stamped at a crossing carries this
    // path's value, so the following cells inside it do not stamp again.
    const int sx = to.X > from.X ? 1 : -1, sy = to.Y > from.Y ? 1 : -1;
    for (int x = from.X; x != to.X; x += sx) visit(x, from.Y);
    for (int y = from.Y; y != to.Y; y += sy) visit(to.X, y);
}

// Draws steps cells beginning with the start cell, and keeps those drawn before a block. The
// callers pass the distance, so the target stays empty for the next line: 1 to 5 draws 1, 2, 3, 4.
bool TQelDungeonWork::drawLineUntilBlocked(int x, int y, int dx, int dy, int steps)
{
    for (int i = 0; i < steps; ++i, x += dx, y += dy) {
        if (!Inside(x, y) || FloorGrid[Index(x, y)] != 0) return true;  // the grid's edge blocks too
        FloorGrid[Index(x, y)] = tile(3);
    }
    return false;
}

bool TQelDungeonWork::DrawRowUntilBlocked(int y, int from, int to)
{
    return drawLineUntilBlocked(from, y, to > from ? 1 : -1, 0, std::abs(to - from));
}

bool TQelDungeonWork::DrawColumnUntilBlocked(int x, int from, int to)
{
    return drawLineUntilBlocked(x, from, 0, to > from ? 1 : -1, std::abs(to - from));
}

// Directions are 0 up, 1 right, 2 down, 3 left. Draws of 4 to 7 become d, so d has a 5 in 8
// chance; a turn straight back is moved on to the next direction, as the line would hit its own
// cells. The first line must go in direction d, or the walk ends before drawing, so 3 in 8 walks
// never begin.
void TQelDungeonWork::RandomWalk(int x, int y, int d, int vstep)
{
    int back = (d + 2) % 4;
    // Every line that is not blocked draws at least one cell, so a walk ends
    // within as many lines as the grid has cells; the bound only matters when
    // the floor tile is 0 and nothing ever blocks.
    const int64_t maxLines = static_cast<int64_t>(Width) * Height + 1;
    for (int64_t line = 0; line < maxLines; ++line) {
        int r = Random(8);
        if (r > 3) r = d;
        if (r == back) r = (r + 1) % 4;
        if (line == 0 && r != d) return;
        back = (r + 2) % 4;
        bool blocked = false;
        switch (r) {
        case 0: blocked = DrawColumnUntilBlocked(x, y, y - vstep); y -= vstep; break;
        case 1: blocked = DrawRowUntilBlocked(y, x, x + 4); x += 4; break;
        case 2: blocked = DrawColumnUntilBlocked(x, y, y + vstep); y += vstep; break;
        default: blocked = DrawRowUntilBlocked(y, x, x - 4); x -= 4; break;
        }
        if (blocked) return;
    }
}

void TQelDungeonWork::BuildLower(int style, int r0)
{
    std::fill(layer_.Tiles.begin(), layer_.Tiles.end(), tile(0));
    const uint16_t floor = tile(3);
    switch (style) {
    case 0:
        CarvePassages();
        break;
    case 1:
        // Paths come before the rooms at the points; otherwise entering a room of another number
        // would count as a crossing. Each path has its own number, and only afterwards do all
        // marked cells become floor.
        for (size_t i = 0; i + 1 < Points.size(); ++i)
            CarveLinkedPath(Points[i], Points[i + 1], static_cast<uint16_t>(30000 + i));
        for (size_t i = 0; i < Points.size(); ++i) StampRoom(Points[i].X, Points[i].Y, static_cast<uint16_t>(30000 + i));
        for (size_t i = 0; i < FloorGrid.size(); ++i) FloorGrid[i] = PathGrid[i] != kDungeonPathEmpty ? floor : 0;
        break;
    case 2: {
        auto ring = [&](uint16_t v) {
            floorRow(0, 0, Width - 1, v);
            floorRow(Height - 1, 0, Width - 1, v);
            floorColumn(0, 0, Height - 1, v);
            floorColumn(Width - 1, 0, Height - 1, v);
        };
        ring(floor);  // the walks stop at it
        // Serves both as the distance between starting rows and as the walks' vertical step.
        // Sideways steps are 4, so the right-hand start is rounded to the columns 1, 5, 9 and so
        // on: width 20 gives 17.
        const int v = s_.PassageWidth >= 1 ? (s_.TallWalls ? 6 : 5) : (s_.TallWalls ? 8 : 6);
        for (int y = 1; y < Height - 1; y += v) {
            RandomWalk(1, y, 1, v);
            RandomWalk(((Width - 2) / 4) * 4 + 1, y, 3, v);
        }
        for (int x = 1; x < Width - 1; x += 4) {
            RandomWalk(x, 1, 2, v);
            RandomWalk(x, ((Height - 2) / 4) * 4 + 1, 0, v);
        }
        CarvePassages();
        ring(0);
        break;
    }
    case 3:
        for (int j = r0; j <= Height - 1; ++j) floorRow(j, 1, Width - 1, floor);
        break;
    default:
        break;  // an unknown style carves nothing
    }

    // Solid ground everywhere, shaped.
    for (int j = 0; j < Height; ++j)
        for (int k = 0; k < Width; ++k) shapeCell(k, j, tile(0));

    // Two-cell passages: every floor grows one cell left, then one cell up;
    // each pass reads only neighbours it has not changed yet.
    if (s_.PassageWidth >= 1) {
        for (int j = 1; j <= Height - 1; ++j)
            for (int k = 1; k <= Width - 2; ++k)
                if (uint16_t v = FloorGrid[Index(k + 1, j)]; v != 0) FloorGrid[Index(k, j)] = v;
        for (int j = 1; j <= Height - 2; ++j)
            for (int k = 1; k <= Width - 1; ++k)
                if (uint16_t v = FloorGrid[Index(k, j + 1)]; v != 0) FloorGrid[Index(k, j)] = v;
    }

    // Opens the eight cells around each point. The solid border follows and may close some of them
    // again, and the points are set last so that one lying on the border is still floor.
    for (const TQelDungeonPoint& p : Points)
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                if (dx != 0 || dy != 0) SetCellInside(p.X + dx, p.Y + dy, floor);
    if (s_.SolidBorder) {
        floorRow(0, 0, Width - 1, 0);
        floorRow(Height - 1, 0, Width - 1, 0);
        floorColumn(0, 0, Height - 1, 0);
        floorColumn(Width - 1, 0, Height - 1, 0);
    }
    for (const TQelDungeonPoint& p : Points) SetCellInside(p.X, p.Y, floor);

    // Floor variants.
    if (floor != 0)
        for (uint16_t& cell : FloorGrid)
            if (cell == floor) {
                // Of 16 draws, three give the first variant, one the second, and twelve keep the
                // plain floor.
                const int r = Random(16);
                if (r >= 1 && r <= 3) cell = tile(4);
                else if (r == 4) cell = tile(5);
            }

    for (int j = 0; j < Height; ++j)
        for (int k = 0; k < Width; ++k)
            if (uint16_t v = FloorGrid[Index(k, j)]; v != 0) shapeCell(k, j, v);

    // Walls above the floors; they read only the floor grid.
    for (int j = 1; j <= Height - 1; ++j)
        for (int k = 0; k <= Width - 1; ++k) {
            // For a floor at row 10 with solid rows above, row 9 gets tile 1 and, with tall walls,
            // row 8 gets tile 2. A tall wall needs two solid rows with no floor right behind them:
            // if row 7 is floor, both rows are drawn as floor instead. Such gaps are not entered
            // in FloorGrid, so they do not affect the cells still to come.
            if (FloorGrid[Index(k, j)] == 0) continue;
            uint16_t a = 0, b = 0;
            const bool above1 = FloorGrid[Index(k, j - 1)] != 0;
            const bool above2 = j >= 2 && FloorGrid[Index(k, j - 2)] != 0;
            if (!above1) a = above2 ? tile(3) : tile(1);  // a one-cell gap between floors is floor
            if (s_.TallWalls && j >= 2 && !above1 && !above2) {
                if (j >= 3 && FloorGrid[Index(k, j - 3)] != 0) {
                    b = tile(3);
                    a = tile(3);
                } else {
                    b = tile(2);
                }
            }
            if (a != 0) shapeCell(k, j - 1, a);
            if (b != 0) shapeCell(k, j - 2, b);
        }
}

void TQelMapLayer::GenerateDungeonFrom(const TQelDungeonSettings& s, bool upper, int style, int partyX, int partyY,
                                       const std::vector<TQelDungeonPoint>& eventPoints,
                                       const std::array<std::optional<TQelDungeonPoint>, 3>& vehicleStarts,
                                       std::array<uint16_t, 18> tiles)
{
    const int W = Width, H = Height;
    const int r0 = s.TallWalls ? 2 : 1;
    // A variant that is switched off becomes the plain floor, in this call's own copy of the
    // tiles.
    if (!s.FloorVariant1) tiles[4] = tiles[3];
    if (!s.FloorVariant2) tiles[5] = tiles[3];

    TQelDungeonWork work(*this, s, tiles);
    std::vector<TQelDungeonPoint>& pts = work.Points;
    const size_t E = eventPoints.size();
    // Events come first, then at least five more: slot E for the party, E + 1 to E + 3 for
    // vehicles, the rest random. A 100 by 100 map with 3 events gets 3 + 2 + 5 = 10 points.
    const size_t N = E + static_cast<size_t>((W + H) / 100) + 5;
    pts.resize(N);
    for (size_t i = 0; i < E; ++i) {
        TQelDungeonPoint p = eventPoints[i];
        // Events on the border move one cell inwards: at width 20, X 19 becomes 18.
        if (p.X == 0) p.X = 1;
        if (p.X == W - 1) p.X = W - 2;
        if (p.Y == 0) p.Y = 1;
        if (p.Y == H - 1) p.Y = H - 2;
        pts[i] = p;
    }
    for (size_t i = E; i < N; ++i) {
        pts[i].X = 1 + Random(W - 2);
        pts[i].Y = 2 + Random(H - 3);
    }
    for (int j = 1; j <= 3; ++j)
        if (vehicleStarts[j - 1]) pts[E + j] = *vehicleStarts[j - 1];
    // A negative partyX means there is no party position, and the random point in this slot stays.
    if (partyX >= 0) pts[E] = {partyX, partyY};
    // Points beyond the map (an event or a start position outside it, or a
    // map too small for the drawn range) are brought to its nearest cell.
    for (TQelDungeonPoint& p : pts) {
        // The inner max keeps the upper bound from falling below 0, which std::clamp does not
        // allow.
        p.X = std::clamp(p.X, 0, std::max(W - 1, 0));
        p.Y = std::clamp(p.Y, 0, std::max(H - 1, 0));
    }
    // Mixes the list, since corridors join neighbours in it; unmixed, the events would be linked
    // in their stored order.
    for (size_t i = 0; i < N; ++i) std::swap(pts[i], pts[Random(static_cast<int>(N))]);

    if (W <= 0 || H <= 0) return;
    if (upper) work.BuildUpper(style, r0);
    else work.BuildLower(style, r0);
}

// ---------------------------------------------------------------------------
// The generator's entry points on a map layer

void TQelMapLayer::GenerateDungeon(bool upper, int style, int partyX, int partyY, const TQelEvent& events,
                                   const TQelMapTreeList& mapTree, const std::array<uint16_t, 18>& tiles)
{
    TQelDungeonSettings s = Map ? Map->DungeonSettings() : TQelDungeonSettings{};
    std::vector<TQelDungeonPoint> points;
    points.reserve(static_cast<size_t>(events.Count()));
    // Positions are passed on as stored; GenerateDungeonFrom brings them inside the map.
    for (const TQelEventItem& e : events) points.push_back({e.X, e.Y});
    std::array<std::optional<TQelDungeonPoint>, 3> vehicles{};
    const TQelMapStartPosition& starts = mapTree.StartPositions;
    // Only vehicles starting on this map count; the others stay empty and leave their slots to
    // random points.
    for (int j = 1; j <= 3; ++j)
        if (starts.MapIdOf(j) == s.MapId) vehicles[static_cast<size_t>(j - 1)] = TQelDungeonPoint{starts.XOf(j), starts.YOf(j)};
    GenerateDungeonFrom(s, upper, style, partyX, partyY, points, vehicles, tiles);
}
