#pragma once
// The random-dungeon generator: rebuilds a map layer on every visit of a
// dungeon map from the map's generator settings, joining its events, the
// party and the vehicles that start on the map with passages (style 0),
// linked rooms (1), a maze (2) or open ground (3), then shaping floors and
// walls as autotiles. The entry points are TQelMapLayer::GenerateDungeon and
// GenerateDungeonFrom (QD_Map.h); this unit holds the work grids of one call
// and the carving operations on them.
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

class TQelMapLayer;

// A point the dungeon's passages must join (an event, the party, a vehicle).
struct TQelDungeonPoint {
    int X = 0;
    int Y = 0;
    bool operator==(const TQelDungeonPoint&) const = default;
};

// The map's random-dungeon settings, as the generator reads them.
struct TQelDungeonSettings {
    int MapId = 0;
    int PassageWidth = 0;  // 0: passages one cell wide; 1 or more: two
    int RoomWidth = 4;
    int RoomHeight = 2;
    bool SolidBorder = true;
    bool TallWalls = true;
    bool FloorVariant1 = true;
    bool FloorVariant2 = true;
    bool Object2 = true;
    bool Object3 = true;
};

inline constexpr uint16_t kDungeonPathEmpty = 0x7fff;

// The work grids of one generator call and the carving operations on them
// (GenerateDungeonFrom makes one per call).
class TQelDungeonWork {
public:
    TQelDungeonWork(TQelMapLayer& layer, const TQelDungeonSettings& settings, const std::array<uint16_t, 18>& tiles);

    const int Width, Height;
    // 0 no floor, else the tile the cell receives.
    std::vector<uint16_t> FloorGrid;
    // kDungeonPathEmpty or the value of the passage (linked rooms only).
    std::vector<uint16_t> PathGrid;
    std::vector<TQelDungeonPoint> Points;

    bool Inside(int x, int y) const { return x >= 0 && x < Width && y >= 0 && y < Height; }
    uint16_t FloorAt(int x, int y) const { return Inside(x, y) ? FloorGrid[Index(x, y)] : 0; }
    uint16_t PathAt(int x, int y) const { return Inside(x, y) ? PathGrid[Index(x, y)] : kDungeonPathEmpty; }
    void SetCellInside(int x, int y, uint16_t v)
    {
        if (Inside(x, y)) FloorGrid[Index(x, y)] = v;
    }
    void SetPathInside(int x, int y, uint16_t v)
    {
        if (Inside(x, y)) PathGrid[Index(x, y)] = v;
    }

    void BuildUpper(int style, int r0);
    void BuildLower(int style, int r0);

    // Passages through the points in order (floor tile 3, no look at what is there).
    void CarvePassages();
    TQelDungeonPoint CarveWaypointCorridor(TQelDungeonPoint from, TQelDungeonPoint to);
    TQelDungeonPoint CarveCornerCorridor(TQelDungeonPoint from, TQelDungeonPoint to);
    void CarveLinkedPath(TQelDungeonPoint from, TQelDungeonPoint to, uint16_t value);
    void StampRoom(int x, int y, uint16_t value);
    // direction 0 up, 1 right, 2 down, 3 left; rows step 4, columns vstep.
    void RandomWalk(int x, int y, int direction, int vstep);
    // From `from` (included) toward `to` (excluded); true when a cell that is
    // not 0 (or the grid's edge) stopped the line.
    bool DrawRowUntilBlocked(int y, int from, int to);
    bool DrawColumnUntilBlocked(int x, int from, int to);

private:
    size_t Index(int x, int y) const { return static_cast<size_t>(y) * Width + x; }
    uint16_t tile(int i) const { return tiles_[i]; }
    void floorRow(int y, int x0, int x1, uint16_t v);
    void floorColumn(int x, int y0, int y1, uint16_t v);
    void shapeCell(int x, int y, uint16_t pen);
    bool drawLineUntilBlocked(int x, int y, int dx, int dy, int steps);

    TQelMapLayer& layer_;
    const TQelDungeonSettings& s_;
    const std::array<uint16_t, 18>& tiles_;
};
