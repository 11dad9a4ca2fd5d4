/*
 * Holds a map in memory with its two layers of tile ids, moves it to and from its chunked file,
 * and picks the autotile shape of a cell from its neighbours. A load goes from LoadMap through
 * LoadFromFile and ReadMapFile into DescribeField, one chunk at a time; AfterLoad then fits both
 * layers to the map's size. After that TQelMap::LoadFromFile sets the loop mode, looks up the
 * tileset and loads the character sheets. Shaping starts at ShapeAround and relies on the two
 * tables built here, on the layers' wrap flags and on the tileset graphic reached through the map.
 * Each layer keeps its own copy of the size and wrap flags, so changes to the map's fields must be
 * carried over by fitLayers and SetLoopMode.
 */
#include "database/QD_Map.h"

#include <algorithm>
#include <bit>
#include <cstdio>

#include "database/QD_ChipSet.h"
#include "database/QD_Database.h"
#include "database/QD_MapTree.h"
#include "database/QD_Resource.h"
#include "platform/Files.h"

// ---------------------------------------------------------------------------
// Shaping tables

namespace {

constexpr int kL = kNeighbourLeft, kT = kNeighbourUp, kR = kNeighbourRight, kB = kNeighbourDown;
constexpr int kUL = kNeighbourUpLeft, kUR = kNeighbourUpRight, kDR = kNeighbourDownRight, kDL = kNeighbourDownLeft;

// The shape variant with the bordered sides and cut inner corners that the
// neighbour bits give (a corner counts only when neither adjacent side is
// bordered).
constexpr uint8_t variantOfBits(int bits)
{
    const bool l = bits & kL, t = bits & kT, r = bits & kR, b = bits & kB;
    const bool ul = (bits & kUL) && !l && !t, ur = (bits & kUR) && !t && !r;
    const bool dr = (bits & kDR) && !r && !b, dl = (bits & kDL) && !b && !l;
    // Sides are packed afresh as left 1, top 2, right 4, bottom 8, which is not the order or value
    // of the neighbour bits. For bits 52 (left 16, up 32, down-right 4) sides is 3 and dr
    // survives, so the result is 34 + 1 = 35.
    const int sides = (l ? 1 : 0) | (t ? 2 : 0) | (r ? 4 : 0) | (b ? 8 : 0);
    switch (sides) {
    case 0: return (ul ? 1 : 0) | (ur ? 2 : 0) | (dr ? 4 : 0) | (dl ? 8 : 0);
    // With one side bordered only the two corners on the opposite side can still be cut, hence
    // four variants for each single side and the step of 4 between the bases.
    case 1: return 16 + (ur ? 1 : 0) + (dr ? 2 : 0);            // left
    case 2: return 20 + (dr ? 1 : 0) + (dl ? 2 : 0);            // top
    case 4: return 24 + (dl ? 1 : 0) + (ul ? 2 : 0);            // right
    case 8: return 28 + (ul ? 1 : 0) + (ur ? 2 : 0);            // bottom
    // Opposite sides touch all four corners, so no corner can count and one variant is enough. The
    // same holds for three sides and for all four.
    case 1 | 4: return 32;                                      // left, right
    case 2 | 8: return 33;                                      // top, bottom
    case 2 | 1: return 34 + (dr ? 1 : 0);                       // top, left
    case 2 | 4: return 36 + (dl ? 1 : 0);                       // top, right
    case 8 | 4: return 38 + (ul ? 1 : 0);                       // bottom, right
    case 8 | 1: return 40 + (ur ? 1 : 0);                       // bottom, left
    case 2 | 1 | 4: return 42;
    case 2 | 1 | 8: return 43;
    case 1 | 8 | 4: return 44;
    case 2 | 4 | 8: return 45;
    default: return 46;
    }
}

// The bits a variant stands for: its sides, its cut corners, and every
// corner bit next to one of its sides.
constexpr uint8_t bitsOfVariant(int v)
{
    int sides = 0, corners = 0;
    if (v < 16) {
        corners = v;  // 1 UL, 2 UR, 4 DR, 8 DL: the neighbour bits themselves
    } else if (v < 20) {
        sides = kL;
        corners = ((v - 16) & 1 ? kUR : 0) | ((v - 16) & 2 ? kDR : 0);
    } else if (v < 24) {
        sides = kT;
        corners = ((v - 20) & 1 ? kDR : 0) | ((v - 20) & 2 ? kDL : 0);
    } else if (v < 28) {
        sides = kR;
        corners = ((v - 24) & 1 ? kDL : 0) | ((v - 24) & 2 ? kUL : 0);
    } else if (v < 32) {
        sides = kB;
        corners = ((v - 28) & 1 ? kUL : 0) | ((v - 28) & 2 ? kUR : 0);
    } else {
        switch (v) {
        case 32: sides = kL | kR; break;
        case 33: sides = kT | kB; break;
        case 34: case 35: sides = kT | kL; corners = v == 35 ? kDR : 0; break;
        case 36: case 37: sides = kT | kR; corners = v == 37 ? kDL : 0; break;
        case 38: case 39: sides = kB | kR; corners = v == 39 ? kUL : 0; break;
        case 40: case 41: sides = kB | kL; corners = v == 41 ? kUR : 0; break;
        case 42: sides = kT | kL | kR; break;
        case 43: sides = kT | kL | kB; break;
        case 44: sides = kL | kB | kR; break;
        case 45: sides = kT | kR | kB; break;
        case 46: sides = kL | kT | kR | kB; break;
        default: return 0;  // 47, 48, 49
        }
    }
    // A border hides the corners beside it, so a variant cannot tell whether those neighbours
    // differ; their bits are set anyway. Variant 34 (top and left) gives 48 for the sides plus 1,
    // 2 and 8 for the corners, 59 in all. variantOfBits drops these extra bits again, so variants
    // 0..46 survive the round trip.
    int next = 0;
    if (sides & kL) next |= kUL | kDL;
    if (sides & kT) next |= kUL | kUR;
    if (sides & kR) next |= kUR | kDR;
    if (sides & kB) next |= kDL | kDR;
    return static_cast<uint8_t>(sides | corners | next);
}

template <size_t N, class F>
constexpr std::array<uint8_t, N> makeTable(F f)
{
    std::array<uint8_t, N> t{};
    for (size_t i = 0; i < N; ++i) t[i] = f(static_cast<int>(i));
    return t;
}

constexpr std::array<uint8_t, 256> kBitsToVariant = makeTable<256>(variantOfBits);
constexpr std::array<uint8_t, 50> kVariantToBits = makeTable<50>(bitsOfVariant);

// Fixed points of the numbering: tile ids in map files carry the variant, so a renumbering that
// moves one of these must fail to compile.
static_assert(kBitsToVariant[0] == 0 && kBitsToVariant[255] == 46 && kBitsToVariant[16] == 16 &&
              kBitsToVariant[18] == 17 && kBitsToVariant[48] == 34 && kBitsToVariant[52] == 35);
static_assert(kVariantToBits[16] == 25 && kVariantToBits[17] == 27 && kVariantToBits[20] == 35 &&
              kVariantToBits[24] == 70 && kVariantToBits[28] == 140 && kVariantToBits[32] == 95 &&
              kVariantToBits[33] == 175 && kVariantToBits[34] == 59 && kVariantToBits[46] == 255 &&
              kVariantToBits[47] == 0 && kVariantToBits[49] == 0);

// Brings v into 0..n-1 on a wrapping axis.
int wrapInto(int v, int n) { return n > 0 ? ((v % n) + n) % n : v; }

}  // namespace

// The header's extern declarations give these external linkage; a const at namespace scope would
// otherwise be private to this unit.
const std::array<uint8_t, 256> BitsToVariant = kBitsToVariant;
const std::array<uint8_t, 50> VariantToBits = kVariantToBits;

// ---------------------------------------------------------------------------
// TQelMapLayer

TQelMapLayer::TQelMapLayer(TQelMap* map, int16_t fillTile) : FillTile(fillTile), Map(map) { Reset(); }

int TQelMapLayer::GetTile(int x, int y) const
{
    if ((x < 0 || x >= Width) && WrapX) x = wrapInto(x, Width);
    if ((y < 0 || y >= Height) && WrapY) y = wrapInto(y, Height);
    // Runs after the wrapping, so it catches axes that do not loop and layers of size 0. The -1
    // matters to ShapeAutoTile, which treats a missing neighbour as no border.
    if (x < 0 || x >= Width || y < 0 || y >= Height) return -1;
    return Tiles[static_cast<size_t>(y) * Width + x];
}

void TQelMapLayer::SetTile(int x, int y, int id)
{
    if (x < 0 || x >= Width || y < 0 || y >= Height) return;
    Tiles[static_cast<size_t>(y) * Width + x] = static_cast<uint16_t>(id);
}

void TQelMapLayer::Resize(int width, int height)
{
    width = std::max(width, 0);
    height = std::max(height, 0);
    // Rows change their place when the width changes, so the tiles are copied row by row into a
    // new vector while Width still holds the old row length. Going from 20 x 15 to 30 x 10 copies
    // 20 tiles in each of 10 rows, fills the 10 new columns and drops the last 5 rows.
    std::vector<uint16_t> fresh(static_cast<size_t>(width) * height, static_cast<uint16_t>(FillTile));
    const int w = std::min(width, Width), h = std::min(height, Height);
    for (int y = 0; y < h; ++y)
        std::copy_n(Tiles.begin() + static_cast<size_t>(y) * Width, w, fresh.begin() + static_cast<size_t>(y) * width);
    Tiles = std::move(fresh);
    Width = width;
    Height = height;
}

void TQelMapLayer::Fill() { std::fill(Tiles.begin(), Tiles.end(), static_cast<uint16_t>(FillTile)); }

void TQelMapLayer::Reset()
{
    Resize(20, 15);
    // Resize keeps the overlapping old tiles, so they have to be cleared separately.
    Fill();
}

// Works out a cell's neighbour bits, turns them into a variant and stores the finished tile. Only
// bits in mask come from the present neighbours; the others are taken from the variant that tile
// already has. With mask 255 the old variant has no influence. Chips from 5000 up have no variants
// and come out as the id they went in with.
void TQelMapLayer::ShapeAutoTile(int x, int y, int mask, int tile)
{
    if (x < 0 || x >= Width || y < 0 || y >= Height) return;
    const int k = TileToChipIndex(tile);
    // The old variant's bits: tile 4217 has variant 17, which stands for 27 (left, up-left,
    // down-left and up-right).
    const int defaults = tile < 5000 && tile >= 0 ? VariantToBits[tile % 50] : 0;

    // Chip indexes of the eight neighbours (GetTile wraps and gives -1 outside).
    auto chipAt = [&](int dx, int dy) { return TileToChipIndex(GetTile(x + dx, y + dy)); };
    const int ul = chipAt(-1, -1), up = chipAt(0, -1), ur = chipAt(1, -1), left = chipAt(-1, 0);
    const int right = chipAt(1, 0), dl = chipAt(-1, 1), down = chipAt(0, 1), dr = chipAt(1, 1);
    // No border is drawn towards a cell outside the map, a cell of the same chip index, one whose
    // equivalent block is k, or between two tiles below index 6, since water and animated tiles
    // join each other.
    auto differs = [&](int n) { return !(n == -1 || n == k || SameAsIndex(n) == k || (k < 6 && n < 6)); };
    int computed = 0;
    if (differs(ul)) computed |= kUL;
    if (differs(ur)) computed |= kUR;
    if (differs(dr)) computed |= kDR;
    if (differs(dl)) computed |= kDL;
    if (differs(left)) computed |= kL;
    if (differs(up)) computed |= kT;
    if (differs(right)) computed |= kR;
    if (differs(down)) computed |= kB;
    const int bits = (computed & mask) | (defaults & ~mask & 0xFF);

    // Starts from the bare block, so the old variant and water edges are dropped before new ones
    // are added.
    int shaped = ChipIndexToTile(k);
    if (shaped < 5000) shaped += BitsToVariant[bits];
    if (k >= 0 && k < 3) {
        // The corner order here is up-left 1, up-right 2, down-left 4, down-right 8; the last two
        // are swapped compared with the neighbour bits.
        int e = 0;
        if (k < 2) {
            // Shallow water gets a deep corner only where both adjacent sides are deep and the
            // corner has no border bit. Kind 1 with deep water above and to the left and no
            // borders becomes 1000 + 0 + 50 = 1050.
            if (!(bits & kUL) && up == 2 && left == 2) e |= 1;
            if (!(bits & kUR) && up == 2 && right == 2) e |= 2;
            if (!(bits & kDL) && down == 2 && left == 2) e |= 4;
            if (!(bits & kDR) && down == 2 && right == 2) e |= 8;
        } else {
            // Deep water: a corner piece where three neighbours are shallow.
            // A cell outside a non-looping axis (-1) counts as shallow, so a
            // deep cell in a corner of the map, or on an edge beside shallow
            // water, takes a shallow corner piece; a looping axis reads the
            // far side instead (GetTile wraps).
            if (ul < 2 && up < 2 && left < 2) e |= 1;
            if (ur < 2 && up < 2 && right < 2) e |= 2;
            if (dl < 2 && down < 2 && left < 2) e |= 4;
            if (dr < 2 && down < 2 && right < 2) e |= 8;
        }
        // Each combination of edges is a run of 50 variants. The largest sum, 46 + 50 * 15 = 796,
        // stays below 1000, so the tile keeps its water kind.
        shaped += 50 * e;
    }
    if (shaped != GetTile(x, y)) SetTile(x, y, shaped);
}

void TQelMapLayer::ShapeAutoTileWrapped(int x, int y, int mask, int tile)
{
    if (WrapX) x = wrapInto(x, Width);
    if (WrapY) y = wrapInto(y, Height);
    ShapeAutoTile(x, y, mask, tile);
}

// Draws PenTile at a cell and mends its surroundings. The cell itself must come first, because the
// neighbours read its new tile through GetTile.
void TQelMapLayer::ShapeAround(int x, int y)
{
    ShapeAutoTileWrapped(x, y, 255, PenTile);
    // Each neighbour, with the mask of its bits that face (x, y).
    static constexpr struct {
        // A straight neighbour also recomputes the two corners on the shared side: 140 is down 128
        // plus down-left 8 and down-right 4. Its old variant sets those corner bits whenever that
        // side was bordered, so keeping them would leave false cut corners once the border goes.
        int dx, dy, mask;
    } kFacing[8] = {{-1, -1, 4}, {0, -1, 140}, {1, -1, 8}, {-1, 0, 70},
                    {1, 0, 25},  {-1, 1, 2},   {0, 1, 35}, {1, 1, 1}};
    // Beyond an edge that does not loop GetTile gives -1, and ShapeAutoTile returns at its range
    // check.
    for (const auto& n : kFacing) ShapeAutoTileWrapped(x + n.dx, y + n.dy, n.mask, GetTile(x + n.dx, y + n.dy));
}

int TQelMapLayer::SameAsIndex(int chipIndex) const
{
    return Map && Map->ChipSetGraphic ? Map->ChipSetGraphic->SameAsIndex(chipIndex) : -1;
}

// ---------------------------------------------------------------------------
// Map files

static_assert(std::endian::native == std::endian::little, "tile and table chunks are read in place");

std::string TQelBaseMapUnit::MapFileName(int mapId)
{
    char name[32];
    // The precision pads to four digits without cutting longer ids: 7 gives Map0007.qmu, 12345
    // gives Map12345.qmu.
    std::snprintf(name, sizeof name, "Map%.4d.qmu", mapId);
    return name;
}

void TQelBaseMapUnit::LoadMap(int mapId)
{
    LoadFromFile(AddTrailingBackslash(GameFolder) + MapFileName(mapId));
    // Set last, so a load that raises leaves the former Id in place.
    Id = mapId;
}

void TQelBaseMapUnit::ReadMapFile(TReadStream& s)
{
    Reset();
    TLoadBudget budget(s.Remaining());
    if (ReadString(s) != MapTreeHeader) RaiseReadError();
    LoadFromStream(s);
}

void TQelBaseMapUnit::WriteMapFile(TWriteStream& s)
{
    WriteString(s, MapTreeHeader);
    SaveToStream(s);
}

void TQelBaseMapUnit::LoadFromFile(const std::string& path)
{
    // Comes before the file is read, so a failed read leaves an empty record and not the previous
    // one. ReadMapFile resets again because it can also be called directly on a stream.
    Reset();
    std::vector<uint8_t> bytes = platform::readFile(path);
    TReadStream s(bytes);
    ReadMapFile(s);
}

void TQelBaseMapUnit::SaveToFile(const std::string& path)
{
    TWriteStream s;
    WriteMapFile(s);
    platform::writeFileAtomic(path, s.Data());
}

// Both layers keep a pointer to this map to reach its ChipSetGraphic, so the object must stay at
// its address.
TQelMap::TQelMap() : TQelBaseMapUnit(0), LowerLayer(this, 0), UpperLayer(this, 10000) { Reset(); }

void TQelMap::Reset()
{
    ChipSetId = 1;
    Width = 20;
    Height = 15;
    LoopMode = 0;
    PanoramaEnabled = false;
    PanoramaName.clear();
    PanoramaHScroll = PanoramaVScroll = PanoramaHAutoScroll = PanoramaVAutoScroll = false;
    PanoramaHSpeed = PanoramaVSpeed = 0;
    GeneratorEnabled = false;
    GeneratorMode = 0;
    EditorFlag42 = false;
    EditorValues43.fill(0);
    GeneratorPassageWidth = 0;
    GeneratorRoomWidth = 4;
    GeneratorRoomHeight = 2;
    GeneratorSolidBorder = GeneratorTallWalls = true;
    GeneratorFloorVariant1 = GeneratorFloorVariant2 = true;
    GeneratorObject2 = GeneratorObject3 = true;
    LowerLayer.Reset();
    UpperLayer.Reset();
    MapEvents.Clear();
    MapSaveCount = 0;
    // EditorTable60, EditorTable61 and GeneratorTiles stay as they are.
}

void TQelMap::CheckSize() const
{
    // The sides are tested first, and the cell limit still rules out maps whose sides pass: 9999 x
    // 419 is accepted, 9999 x 420 is not.
    if (Width < 1 || Width > MaxMapSide || Height < 1 || Height > MaxMapSide ||
        static_cast<int64_t>(Width) * Height > MaxMapCells)
        RaiseReadError();
}

void TQelMap::DescribeField(int id, TCatalogVarData& d, bool reading)
{
    switch (id) {
    case 1: d.SetInteger(ChipSetId, 1); break;
    case 2: d.SetInteger(Width, 20); break;
    case 3: d.SetInteger(Height, 15); break;
    case 11: d.SetBlock(LoopMode); break;
    case 31: d.SetBoolean(PanoramaEnabled, false); break;
    case 32: d.SetString(PanoramaName, true); break;
    case 33: d.SetBoolean(PanoramaHScroll, false); break;
    case 34: d.SetBoolean(PanoramaVScroll, false); break;
    case 35: d.SetBoolean(PanoramaHAutoScroll, false); break;
    case 36: d.SetInteger(PanoramaHSpeed, 0); break;
    case 37: d.SetBoolean(PanoramaVAutoScroll, false); break;
    case 38: d.SetInteger(PanoramaVSpeed, 0); break;
    case 40: d.SetBoolean(GeneratorEnabled, false); break;
    case 41: d.SetInteger(GeneratorMode, 0); break;
    case 42: d.SetBoolean(EditorFlag42, false); break;
    case 43: case 44: case 45: case 46: case 47: d.SetInteger(EditorValues43[id - 43], 0); break;
    case 48: d.SetInteger(GeneratorPassageWidth, 0); break;
    case 49: d.SetInteger(GeneratorRoomWidth, 4); break;
    case 50: d.SetInteger(GeneratorRoomHeight, 1); break;
    case 51: d.SetBoolean(GeneratorSolidBorder, true); break;
    case 52: d.SetBoolean(GeneratorTallWalls, true); break;
    case 53: d.SetBoolean(GeneratorFloorVariant1, true); break;
    case 54: d.SetBoolean(GeneratorFloorVariant2, true); break;
    case 55: d.SetBoolean(GeneratorObject2, true); break;
    case 56: d.SetBoolean(GeneratorObject3, true); break;
    case 60: d.SetBlock(EditorTable60); break;
    case 61: d.SetBlock(EditorTable61); break;
    case 62: d.SetBlock(GeneratorTiles); break;
    case 71:
    case 72: {
        TQelMapLayer& layer = layerOf(id);
        if (reading) {
            // Width and Height came first: the chunk is read only when it
            // holds exactly that many tiles, into the layer at that size. A
            // chunk of any other length is skipped without touching the
            // layer (AfterLoad gives it the map's size), so a repeated or
            // empty layer chunk costs no more than its own bytes.
            CheckSize();
            const uint64_t bytes = uint64_t(Width) * uint64_t(Height) * 2;
            if (d.ChunkLength != bytes) break;
            layer.Resize(Width, Height);
        }
        // The pointer is taken after Resize, which replaces the vector. When writing, BeforeSave
        // has already fitted the layer to the map.
        d.SetBlock(layer.Tiles.data(), static_cast<uint32_t>(layer.Tiles.size() * 2));
        break;
    }
    case 81: d.SetList(MapEvents); break;
    case 91: d.SetInteger(MapSaveCount, 0); break;
    default: break;
    }
}

void TQelMap::fitLayers()
{
    for (TQelMapLayer* l : {&LowerLayer, &UpperLayer})
        if (l->Width != Width || l->Height != Height) l->Resize(Width, Height);
}

void TQelMap::AfterLoad()
{
    // Must precede fitLayers, which allocates whatever size the file gave.
    CheckSize();
    // Layers always have the map's size, also when a file lacks their chunks.
    fitLayers();
}

void TQelMap::BeforeSave() { fitLayers(); }

void TQelMap::LoadFromFile(const std::string& path)
{
    TQelBaseMapUnit::LoadFromFile(path);
    SetLoopMode(LoopMode);
    if (QelChipSet) {
        // Looked up even without a ChipSetGraphic, so a tileset id that does not exist raises in
        // tools too.
        TQelChipSetItem* chipSet = QelChipSet->ChipSetById(ChipSetId);
        if (ChipSetGraphic) ChipSetGraphic->BindChipSet(chipSet);
    }
    PreloadCharSets();
}

// DescribeField fills only LoopMode, so this must run after a load or GetTile would go on with the
// old flags. Mode 1 wraps y, 2 wraps x, 3 both.
void TQelMap::SetLoopMode(int mode)
{
    LoopMode = static_cast<uint8_t>(mode);
    for (TQelMapLayer* l : {&LowerLayer, &UpperLayer}) {
        l->WrapX = WrapsHorizontally();
        l->WrapY = WrapsVertically();
    }
}

void TQelMap::PreloadCharSets()
{
    if (!CharSetGraphic) return;
    // The marks are cleared before loading so that the eviction at the end is judged by this map's
    // pages alone.
    CharSetGraphic->ClearInUseMarks();
    try {
        for (TQelEventItem& event : MapEvents)
            for (TQelEventPageItem& page : event.Pages)
                if (!page.GraphicName.empty()) CharSetGraphic->LoadSheet(page.GraphicName);
    } catch (...) {
        CharSetGraphic->EvictUnused();
        throw;
    }
    CharSetGraphic->EvictUnused();
}

int TQelMap::GeneratorTile(int index) const
{
    return index >= 0 && index < 18 ? GeneratorTiles[static_cast<size_t>(index)] : 0;
}

TQelDungeonSettings TQelMap::DungeonSettings() const
{
    TQelDungeonSettings s;
    // Id is the one LoadMap set; LoadFromFile alone does not assign it. GeneratorMode and
    // GeneratorTiles are not part of the settings, as GenerateDungeon takes style and tiles as
    // separate arguments.
    s.MapId = Id;
    s.PassageWidth = GeneratorPassageWidth;
    s.RoomWidth = GeneratorRoomWidth;
    s.RoomHeight = GeneratorRoomHeight;
    s.SolidBorder = GeneratorSolidBorder;
    s.TallWalls = GeneratorTallWalls;
    s.FloorVariant1 = GeneratorFloorVariant1;
    s.FloorVariant2 = GeneratorFloorVariant2;
    s.Object2 = GeneratorObject2;
    s.Object3 = GeneratorObject3;
    return s;
}

TQelMap* QelMap = nullptr;
