#pragma once
// Map files and their tile layers: the in-memory form of "Map%.4d.qmu"
// (size, tileset, loop mode, panorama, random-dungeon settings, two layers of
// 16-bit tile ids and the map's events) and the autotile shaping of a layer;
// the random-dungeon generator that rebuilds a layer on every visit is the
// unit QD_Dungeon.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "database/Catalog.h"
#include "database/QD_Dungeon.h"
#include "database/QD_Event.h"

// ---------------------------------------------------------------------------
// Tile ids and chip indexes
//
//   0 .. 2999      water kinds 0..2 (id div 1000; id mod 50 the shape variant,
//                  (id mod 1000) div 50 the deep-water edges)
//   3000 .. 3149   animated tiles 0..2
//   4000 .. 4599   autotiles 0..11 (id mod 50 the shape variant)
//   5000 .. 5143   lower-layer chips
//   10000 .. 10143 upper-layer chips
//   20000 and up   nothing is drawn

// The tileset's chip index of a tile: -1 for a negative id, 0..2 water,
// 3..5 animated tiles, 6..17 autotiles, 18 and up the chips (id - 4982,
// without an upper bound).
constexpr int TileToChipIndex(int id)
{
    if (id < 0) return -1;
    if (id < 3000) return id / 1000;
    if (id < 4000) return (id - 3000) / 50 + 3;
    if (id < 5000) return (id - 4000) / 50 + 6;
    return id - 4982;
}

// The base tile of a chip index (the inverse of TileToChipIndex).
constexpr int ChipIndexToTile(int index)
{
    if (index < 3) return index * 1000;
    if (index < 6) return 50 * index + 2850;
    if (index < 18) return 50 * index + 3700;
    return index + 4982;
}

// Neighbour bits of a cell (set where the neighbour holds a different tile).
enum : int {
    kNeighbourUpLeft = 1,
    kNeighbourUpRight = 2,
    kNeighbourDownRight = 4,
    kNeighbourDownLeft = 8,
    kNeighbourLeft = 16,
    kNeighbourUp = 32,
    kNeighbourRight = 64,
    kNeighbourDown = 128,
};

// Neighbour bits -> shape variant 0..46, and shape variant -> the bits that
// variant stands for (its sides, its cut corners and every corner next to
// one of its sides; 47..49 give 0).
extern const std::array<uint8_t, 256> BitsToVariant;
extern const std::array<uint8_t, 50> VariantToBits;

class TQelMap;
class TQelChipSetItem;
class TQelEvent;
class TQelMapTreeList;
class TQelMapStartPosition;

// One layer of tile ids of a map, row by row from the top-left.
class TQelMapLayer {
public:
    TQelMapLayer(TQelMap* map, int16_t fillTile);

    int Width = 0;
    int Height = 0;
    bool WrapX = false;
    bool WrapY = false;
    std::vector<uint16_t> Tiles;
    int16_t FillTile = 0;  // new and cleared cells: 0 lower layer, 10000 upper
    uint16_t PenTile = 0;  // the tile ShapeAround draws
    TQelMap* Map = nullptr;

    // The tile at (x, y), brought into range on a wrapping axis; -1 outside.
    int GetTile(int x, int y) const;
    // Ignored outside the layer (no wrapping).
    void SetTile(int x, int y, int id);
    // Keeps the top-left overlap of the old tiles, fills the rest.
    void Resize(int width, int height);
    void Fill();
    void Reset();  // 20 x 15, filled

    // The tileset's equivalent autotile block of a chip index (-1 when none
    // or when the map has no tileset graphic).
    int SameAsIndex(int chipIndex) const;

    // Autotile shaping.
    void ShapeAround(int x, int y);
    void ShapeAutoTileWrapped(int x, int y, int mask, int tile);
    void ShapeAutoTile(int x, int y, int mask, int tile);

    // The random-dungeon generator (QD_Dungeon.cpp).
    // Rebuilds the layer as a random dungeon (upper: objects of tiles 6..17;
    // lower: ground, floor and walls of tiles 0..5) from the map's settings,
    // joining the events, the party (when partyX >= 0) and the vehicles that
    // start on this map.
    void GenerateDungeon(bool upper, int style, int partyX, int partyY, const TQelEvent& events,
                         const TQelMapTreeList& mapTree, const std::array<uint16_t, 18>& tiles);
    // The same from plain data (vehicleStarts[j - 1] for vehicle j when it
    // starts on this map).
    void GenerateDungeonFrom(const TQelDungeonSettings& settings, bool upper, int style, int partyX, int partyY,
                             const std::vector<TQelDungeonPoint>& eventPoints,
                             const std::array<std::optional<TQelDungeonPoint>, 3>& vehicleStarts,
                             std::array<uint16_t, 18> tiles);
};

// The drawing objects of the current map live in the graphics layer; the
// map owns them through these bases and calls only what loading and shaping
// need. The graphics layer's tileset graphic and character-sheet cache derive
// from them (the main form installs them in the map object).
class TQelChipSetGraphicBase {
public:
    virtual ~TQelChipSetGraphicBase() = default;
    // Stores the tileset and loads its sheet (when the name changed).
    virtual void BindChipSet(TQelChipSetItem* chipSet) = 0;
    // The equivalent autotile block of a chip index, -1 outside 0..17.
    virtual int SameAsIndex(int chipIndex) const = 0;
};

class TQelCharSetGraphicBase {
public:
    virtual ~TQelCharSetGraphicBase() = default;
    virtual void ClearInUseMarks() = 0;
    virtual int LoadSheet(const std::string& name) = 0;
    virtual void EvictUnused() = 0;
};

// Largest map side, and largest number of cells a map may have (a map of
// that many cells takes 8 MB a layer); a file outside them is damaged.
inline constexpr int MaxMapSide = 9999;
inline constexpr int64_t MaxMapCells = int64_t(1) << 22;

// A record stored as a file of its own: the header string, then the record.
class TQelBaseMapUnit : public TCatalogItem {
public:
    explicit TQelBaseMapUnit(int id) : TCatalogItem(id) {}
    bool EditorFlag = false;

    // GameFolder's "Map%.4d.qmu" of the id; then Id := mapId.
    void LoadMap(int mapId);
    // Reset, then the file: EFOpenError when it cannot be read, EReadError
    // for a wrong header or damaged data.
    virtual void LoadFromFile(const std::string& path);
    virtual void SaveToFile(const std::string& path);
    // The file's bytes: header string and record.
    void ReadMapFile(TReadStream& s);
    void WriteMapFile(TWriteStream& s);

    static std::string MapFileName(int mapId);
};

// One map: size, tileset, loop mode, panorama, random-dungeon settings, the
// two tile layers and the events.
class TQelMap : public TQelBaseMapUnit {
public:
    TQelMap();

    int32_t ChipSetId = 1;
    int32_t Width = 20;
    int32_t Height = 15;
    uint8_t LoopMode = 0;  // 0 none, 1 vertical, 2 horizontal, 3 both
    bool PanoramaEnabled = false;
    std::string PanoramaName;
    bool PanoramaHScroll = false;
    bool PanoramaVScroll = false;
    bool PanoramaHAutoScroll = false;
    int32_t PanoramaHSpeed = 0;
    bool PanoramaVAutoScroll = false;
    int32_t PanoramaVSpeed = 0;
    bool GeneratorEnabled = false;
    int32_t GeneratorMode = 0;  // dungeon style 0..3
    bool EditorFlag42 = false;
    std::array<int32_t, 5> EditorValues43{};  // chunks 43..47
    int32_t GeneratorPassageWidth = 0;
    int32_t GeneratorRoomWidth = 4;
    int32_t GeneratorRoomHeight = 2;
    bool GeneratorSolidBorder = true;
    bool GeneratorTallWalls = true;
    bool GeneratorFloorVariant1 = true;
    bool GeneratorFloorVariant2 = true;
    bool GeneratorObject2 = true;
    bool GeneratorObject3 = true;
    // Chunks 60..62, kept across loads of files without them.
    std::array<uint8_t, 36> EditorTable60{};
    std::array<uint8_t, 36> EditorTable61{};
    std::array<uint16_t, 18> GeneratorTiles{};  // little-endian in the file
    TQelMapLayer LowerLayer;
    TQelMapLayer UpperLayer;
    TQelEvent MapEvents;
    int32_t MapSaveCount = 0;

    // The drawing objects of the map (see above); none in tools and tests.
    std::unique_ptr<TQelChipSetGraphicBase> ChipSetGraphic;
    std::unique_ptr<TQelCharSetGraphicBase> CharSetGraphic;

    // The base load, then the loop mode, the tileset looked up in QelChipSet
    // (raising "Event script referenced a tileset that does not exist.") and
    // bound to ChipSetGraphic, and PreloadCharSets. Without a database (no
    // QelChipSet) the tileset is neither looked up nor bound.
    void LoadFromFile(const std::string& path) override;

    void SetLoopMode(int mode);
    bool WrapsHorizontally() const { return LoopMode == 2 || LoopMode == 3; }
    bool WrapsVertically() const { return LoopMode == 1 || LoopMode == 3; }

    // Loads the character sheet of every event page into CharSetGraphic and
    // evicts the sheets no longer in use, also when a load raised (the error
    // is passed on). Nothing without a CharSetGraphic.
    void PreloadCharSets();

    // GeneratorTiles[index], 0 outside 0..17.
    int GeneratorTile(int index) const;
    TQelDungeonSettings DungeonSettings() const;

    void Reset() override;
    void DescribeField(int id, TCatalogVarData& d, bool reading) override;

protected:
    void AfterLoad() override;
    void BeforeSave() override;

private:
    void CheckSize() const;
    void fitLayers();
    TQelMapLayer& layerOf(int chunk) { return chunk == 71 ? LowerLayer : UpperLayer; }
};

// The map file of the current map (empty until a map is loaded), created at
// start-up by the main form and freed when it is destroyed.
extern TQelMap* QelMap;
