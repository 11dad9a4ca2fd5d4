/*
 * Holds the state of the map being played on top of the loaded map file: scroll position,
 * overrides for tileset, panorama and encounter rate, tile substitutions and the live events.
 * Getters prefer an override and fall back to the file, so callers need not know which applies.
 * Map scroll counts 256 units to a tile and panorama offsets count 32 units to a pixel; scrolling
 * the map also moves the panorama, pictures and screen effects. Loading a map fixes the order:
 * file first, then scroll, panorama, tileset and finally events, as each step reads what the
 * earlier ones set.
 */
#include "state/QGD_Map.h"

#include <algorithm>
#include <cstring>

#include "database/QD_ChipSet.h"
#include "database/QD_Database.h"
#include "database/QD_Map.h"
#include "database/QD_MapTree.h"
#include "graphics/GR_CharSet.h"
#include "graphics/GR_ChipSet.h"
#include "graphics/PictureLookup.h"
#include "platform/IntMath.h"
#include "state/QGD_Party.h"
#include "state/QGD_Picture.h"
#include "state/QGD_Screen.h"
#include "state/QGD_Ship.h"

TQelgMap* QelgMap = nullptr;
TQelgPanorama* QelgPanorama = nullptr;

namespace {

// a mod m in 0..m-1 whatever the sign of a; 0 for m <= 0.
int64_t PositiveMod(int64_t a, int64_t m)
{
    if (m <= 0) return 0;
    // The C++ remainder takes the sign of the dividend: -1 % 20 is -1, which the next line turns
    // into 19.
    const int64_t r = a % m;
    return r < 0 ? r + m : r;
}

int ClampToInt(int64_t v) { return static_cast<int>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

// Autotile shapes of a lower tile with the 0x20 flag that stay passable
// where the upper tile lets the lower one decide.
bool IsOpenAutotileShape(int shape)
{
    switch (shape) {
    case 20: case 21: case 22: case 23: case 33: case 34: case 35: case 36: case 37: case 42: case 43: case 45:
    case 46:
        return true;
    default:
        return false;
    }
}

}  // namespace

// ================================================================ panorama

void TQelgPanorama::Reset()
{
    // A zero image size makes DrawBlock draw nothing until a sheet is loaded.
    OffsetX = OffsetY = 0;
    ImageWidth = ImageHeight = 0;
}

void TQelgPanorama::LoadFromStream(TReadStream& s)
{
    TCatalogBaseItem::LoadFromStream(s);
    // Rebuilt from the live map read before it.
    LoadSheet();
    // The sheet has to be loaded by now, because the setters wrap by the image size and store 0
    // when it is 0.
    if (QelgMap) {
        SetOffsetX(QelgMap->ScrollX);
        SetOffsetY(QelgMap->ScrollY);
    }
    AlignToMap();
}

// Stores the settings without touching the image. LoadSheet must follow for a new name or a
// changed enabled state to show.
void TQelgPanorama::Setup(const std::string& name, bool enabled, bool hScroll, bool vScroll, bool hAutoScroll,
                          int hSpeed, bool vAutoScroll, int vSpeed, bool loopsH, bool loopsV, int mapWidth,
                          int mapHeight, bool tracking, bool transparent)
{
    Name = name;
    Enabled = enabled;
    HScroll = hScroll;
    VScroll = vScroll;
    HAutoScroll = hAutoScroll;
    HSpeed = hSpeed;
    VAutoScroll = vAutoScroll;
    VSpeed = vSpeed;
    LoopsH = loopsH;
    LoopsV = loopsV;
    MapWidth = mapWidth;
    MapHeight = mapHeight;
    Tracking = tracking;
    TransparentSheet = transparent;
}

void TQelgPanorama::LoadFrom(const std::string& name, const std::string& folder)
{
    // An empty name gives a cleared 16 by 16 image plus its 16-pixel border, so the offset
    // arithmetic works as for a real picture.
    if (name.empty()) {
        ImageWidth = ImageHeight = 16;
        Sheet.SetSize(32, 32);
        Sheet.Clear();
    } else {
        TNimbraSheet image;
        image.AutoSize = true;
        try {
            image.LoadFromFile(FindImageFile(name, folder), true);
        } catch (...) {
            // A failed load leaves an empty panorama, not the old picture with new settings, and
            // the error still reaches the caller.
            ImageWidth = ImageHeight = 0;
            Sheet.SetSize(0, 0);
            throw;
        }
        const int w = image.Width, h = image.Height;
        ImageWidth = w;
        ImageHeight = h;
        // The sheet is 16 pixels larger than the image each way and repeats its first columns and
        // rows there. A block that crosses the edge can then be copied in one piece: in a 320-wide
        // image a block at 319 reads columns 319 to 334, and 320 to 334 repeat 0 to 14.
        Sheet.SetSize(w + 16, h + 16);
        Sheet.Palette = image.Palette;
        for (int y = 0; y < h; ++y) {
            uint8_t* row = Sheet.GetScanLine(y);
            std::memcpy(row, image.GetScanLine(y), size_t(w));
            for (int x = 0; x < 16; ++x) row[w + x] = row[x % std::max(w, 1)];
        }
        // Runs after the columns are extended and copies the full w + 16, which also fills the
        // corner. The modulo covers images less than 16 pixels high.
        for (int y = 0; y < 16; ++y)
            std::memcpy(Sheet.GetScanLine(h + y), Sheet.GetScanLine(y % std::max(h, 1)), size_t(w + 16));
    }
    Sheet.Transparent = TransparentSheet;
    Sheet.UpdateColorTable();
    AlignToMap();
}

void TQelgPanorama::LoadSheet()
{
    if (!Enabled) {
        ImageWidth = ImageHeight = 0;
        Sheet.SetSize(0, 0);
        return;
    }
    LoadFrom(Name, "Panorama");
}

// Unlike LoadSheet this loads the picture whatever Enabled says, though DrawBlock still needs
// Enabled to be set.
void TQelgPanorama::LoadFrameGraphic(const std::string& name)
{
    Name = name;
    LoadFrom(name, "Frame");
}

// Keeps the offset within one image width in 1/32 pixel, so 0 to 10239 for a 320-wide image.
// Passing a map scroll here makes the panorama move at half the map's speed: one tile is 256
// units, which is 16 pixels of map but 8 of panorama.
void TQelgPanorama::SetOffsetX(int64_t v)
{
    OffsetX = ImageWidth > 0 ? static_cast<int32_t>(PositiveMod(v, 32 * int64_t(ImageWidth))) : 0;
}

void TQelgPanorama::SetOffsetY(int64_t v)
{
    OffsetY = ImageHeight > 0 ? static_cast<int32_t>(PositiveMod(v, 32 * int64_t(ImageHeight))) : 0;
}

// An axis that does not scroll freely ignores n and is placed again from the map's scroll. The map
// must therefore have moved before this is called.
void TQelgPanorama::ScrollDown(int n)
{
    if (VScroll)
        SetOffsetY(int64_t(OffsetY) + n);
    else
        AlignToMap();
}

void TQelgPanorama::ScrollUp(int n)
{
    if (VScroll)
        SetOffsetY(int64_t(OffsetY) - n);
    else
        AlignToMap();
}

void TQelgPanorama::ScrollRight(int n)
{
    if (HScroll)
        SetOffsetX(int64_t(OffsetX) + n);
    else
        AlignToMap();
}

void TQelgPanorama::ScrollLeft(int n)
{
    if (HScroll)
        SetOffsetX(int64_t(OffsetX) - n);
    else
        AlignToMap();
}

void TQelgPanorama::Update()
{
    if (HScroll && HAutoScroll) {
        const int64_t s = HSpeed;
        // The step is the square of the speed with the sign turned round: a speed of 3 moves the
        // offset by -9 and a speed of -3 by +9, in 1/32 pixel per update.
        SetOffsetX(int64_t(OffsetX) + (s < 0 ? s * s : -s * s));
    }
    if (VScroll && VAutoScroll) {
        const int64_t s = VSpeed;
        SetOffsetY(int64_t(OffsetY) + (s < 0 ? s * s : -s * s));
    }
}

// Spreads the part of the image that does not fit the 320 by 240 view over the whole scroll range
// of the map. An axis that scrolls freely or loops keeps its offset.
void TQelgPanorama::AlignToMap()
{
    const int64_t scrollX = QelgMap ? QelgMap->ScrollX : 0, scrollY = QelgMap ? QelgMap->ScrollY : 0;
    if (!HScroll && !LoopsH) {
        const int64_t a = (int64_t(MapWidth) - 20) * 16;
        // For a 40-tile map a is 320 pixels, and a 480-wide image has 160 to spare, so c is 160.
        // At the right end ScrollX is 5120, giving 160 * 5120 * 2 / 320 = 5120, or 160 pixels. The
        // factor 2 turns map units of 1/16 pixel into 1/32.
        const int64_t c = std::min<int64_t>(a, std::max<int64_t>(0, int64_t(ImageWidth) - 320));
        // A map exactly 20 tiles wide has no travel, so a is 0 and the test avoids dividing by it.
        OffsetX = a != 0 && Tracking ? ClampToInt(c * scrollX * 2 / a) : 0;
    }
    if (!VScroll && !LoopsV) {
        const int64_t a = (int64_t(MapHeight) - 15) * 16;
        const int64_t c = std::min<int64_t>(a, std::max<int64_t>(0, int64_t(ImageHeight) - 240));
        SetOffsetY(a != 0 && Tracking ? c * scrollY * 2 / a : 0);
    }
}

void TQelgPanorama::DrawBlock(TNimbraBoard& board, int x, int y, int originX, int originY)
{
    if (!Enabled || ImageWidth <= 0 || ImageHeight <= 0 || Sheet.Width == 0) return;
    // With an offset of 640, x at 48, origin 0 and a 320-wide image, this is (20 + 320 + 48) mod
    // 320 = 68. The origin shifts the picture along with whatever the caller has displaced.
    const int sx = static_cast<int>(PositiveMod(int64_t(OffsetX / 32) + ImageWidth + x - originX, ImageWidth));
    const int sy = static_cast<int>(PositiveMod(int64_t(OffsetY / 32) + ImageHeight + y - originY, ImageHeight));
    board.DrawSheet(x, y, Sheet, Bounds(sx, sy, 16, 16));
}

// ================================================================ live map

void TQelgMap::Reset()
{
    ScrollX = ScrollY = 0;
    // The marker for no override is -1 because 0 is a usable override here, unlike for the
    // tileset, where 0 means none.
    EncounterStepsOverride = -1;
    ChipSetOverride = 0;
    for (int i = 0; i < SubstitutionSize; ++i) {
        // Each entry starts as its own index, so lookups return the tile unchanged until
        // SubstituteTile alters the table.
        LowerSubstitution[size_t(i)] = static_cast<uint8_t>(i);
        UpperSubstitution[size_t(i)] = static_cast<uint8_t>(i);
    }
    PanoramaOverride.clear();
    PanoramaHScroll = PanoramaVScroll = PanoramaHAutoScroll = PanoramaVAutoScroll = false;
    PanoramaHSpeed = PanoramaVSpeed = 0;
}

// The numbers identify the fields in saved data, so changing one would make existing saves read
// wrongly.
void TQelgMap::DescribeField(int id, TCatalogVarData& d, bool)
{
    switch (id) {
    case 1: d.SetInteger(ScrollX, 0); break;
    case 2: d.SetInteger(ScrollY, 0); break;
    case 3: d.SetInteger(EncounterStepsOverride, -1); break;
    case 5: d.SetInteger(ChipSetOverride, 0); break;
    case 11: d.SetList(Events); break;
    case 21: d.SetBlock(LowerSubstitution); break;
    case 22: d.SetBlock(UpperSubstitution); break;
    case 32: d.SetString(PanoramaOverride, true); break;
    case 33: d.SetBoolean(PanoramaHScroll, false); break;
    case 34: d.SetBoolean(PanoramaVScroll, false); break;
    case 35: d.SetBoolean(PanoramaHAutoScroll, false); break;
    case 36: d.SetInteger(PanoramaHSpeed, 0); break;
    case 37: d.SetBoolean(PanoramaVAutoScroll, false); break;
    case 38: d.SetInteger(PanoramaVSpeed, 0); break;
    }
}

void TQelgMap::LoadFromStream(TReadStream& s)
{
    // Reset leaves the live events the party's map load built; the saved
    // list replaces them only when the map file is the one saved with.
    TCatalogBaseItem::LoadFromStream(s);
    // A scroll outside the map (a damaged save, or a map edited since) is
    // brought back by the setters.
    SetScrollX(ScrollX);
    // The setters take their limits from the loaded map file, so it must be in place before the
    // save entry is read. Without a map the size is 0 and a scroll ends up at 0.
    SetScrollY(ScrollY);
    // Passes on the settings alone; the panorama loads its picture when its own entry is read.
    SetupPanorama();
    // A saved tileset override is the tileset in use: its passability and
    // its tiles, not the map file's.
    if (ChipSetOverride != 0) SetChipSet(ChipSetOverride);
}

int TQelgMap::PartyMapId() const { return QelgParty ? QelgParty->MapId : 0; }

// Without reset the overrides and substitutions carry over to the newly loaded map. A missing map
// id raises before anything is loaded.
void TQelgMap::LoadMap(bool reset)
{
    if (reset) Reset();
    const int mapId = PartyMapId();
    if (mapId == 0 || !QelMap) throw Exception("Event script referenced a map that does not exist.");
    QelMap->LoadMap(mapId);
    if (QelMap->GeneratorEnabled && QelMapTree) {
        const int px = QelgParty ? QelgParty->X : -1, py = QelgParty ? QelgParty->Y : -1;
        QelMap->UpperLayer.GenerateDungeon(true, QelMap->GeneratorMode, px, py, QelMap->MapEvents, *QelMapTree,
                                           QelMap->GeneratorTiles);
        QelMap->LowerLayer.GenerateDungeon(false, QelMap->GeneratorMode, px, py, QelMap->MapEvents, *QelMapTree,
                                           QelMap->GeneratorTiles);
    }
    if (TQelCharSetGraphic* sheets = CharSetGraphicOf(*QelMap)) sheets->Transparent = true;
    if (TQelChipSetGraphic* tiles = ChipSetGraphicOf(*QelMap)) tiles->SetTransparent(true);
    if (QelgParty) {
        QelgParty->RefreshGraphic();
        QelgParty->SetPanX(TQelgParty::CentreX);
        QelgParty->SetPanY(TQelgParty::CentreY);
        // Aims to put the party at its centre position on the screen. Near the edge of a map that
        // does not loop the setter limits the scroll, and the party stands off centre.
        SetScrollX(256 * int64_t(QelgParty->X) - TQelgParty::CentreX);
        SetScrollY(256 * int64_t(QelgParty->Y) - TQelgParty::CentreY);
    }
    if (QelgPanorama) {
        // Settings, sheet, offsets and alignment must keep this order: the sheet needs the name,
        // the offsets need the image size, and alignment then overrides the axes tied to the map.
        SetupPanorama();
        QelgPanorama->LoadSheet();
        QelgPanorama->SetOffsetX(ScrollX);
        QelgPanorama->SetOffsetY(ScrollY);
        QelgPanorama->AlignToMap();
    }
    ChipSet = QelChipSet ? QelChipSet->FindById(GetChipSetId()) : nullptr;
    // Events are rebuilt last because each new item looks up its map event and picks a page in its
    // constructor, which needs the new map file. The old items point into the previous event list
    // and cannot be kept.
    Events.Clear();
    for (TQelEventItem& e : QelMap->MapEvents) Events.GetOrCreate(e.Id);
}

void TQelgMap::SetScrollX(int64_t v)
{
    const int64_t span = 256 * int64_t(Width());
    if (LoopsHorizontally()) {
        ScrollX = static_cast<int32_t>(PositiveMod(v, span));
        return;
    }
    // The view is 20 tiles wide, or 5120 units, so a 30-tile map scrolls from 0 to 2560. The lower
    // limit is applied second so that a map narrower than the view stays at 0 and not at a
    // negative scroll.
    if (v > span - 5120) v = span - 5120;
    if (v < 0) v = 0;
    ScrollX = static_cast<int32_t>(v);
}

void TQelgMap::SetScrollY(int64_t v)
{
    const int64_t span = 256 * int64_t(Height());
    if (LoopsVertically()) {
        ScrollY = static_cast<int32_t>(PositiveMod(v, span));
        return;
    }
    // The view is 15 tiles high, or 3840 units: a 20-tile map scrolls down to 1280 at most.
    if (v > span - 3840) v = span - 3840;
    if (v < 0) v = 0;
    ScrollY = static_cast<int32_t>(v);
}

// One axis scrolled by `delta` through its setter; when it moved, the
// panorama, the map-fixed pictures and the weather follow by the whole n.
template <class PanoramaScroll, class PictureScroll, class ScreenScroll>
bool TQelgMap::ScrollAxis(bool vertical, int64_t delta, int n, PanoramaScroll panorama, PictureScroll pictures,
                          ScreenScroll screen)
{
    int32_t& scroll = vertical ? ScrollY : ScrollX;
    const int32_t old = scroll;
    if (vertical)
        SetScrollY(int64_t(ScrollY) + delta);
    else
        SetScrollX(int64_t(ScrollX) + delta);
    // At the map's edge nothing has moved, so the followers must stay too or they would drift away
    // from the map. The result tells the caller whether the map moved.
    if (scroll == old) return false;
    if (QelgPanorama) (QelgPanorama->*panorama)(n);
    if (QelgPicture) (QelgPicture->*pictures)(n);
    if (QelgScreen) (QelgScreen->*screen)(n);
    return true;
}

bool TQelgMap::ScrollDown(int n)
{
    return ScrollAxis(true, n, n, &TQelgPanorama::ScrollDown, &TQelgPicture::ScrollDown, &TQelgScreen::ScrollDown);
}

bool TQelgMap::ScrollUp(int n)
{
    // Widening before the negation keeps the lowest int value from overflowing.
    return ScrollAxis(true, -int64_t(n), n, &TQelgPanorama::ScrollUp, &TQelgPicture::ScrollUp, &TQelgScreen::ScrollUp);
}

bool TQelgMap::ScrollRight(int n)
{
    return ScrollAxis(false, n, n, &TQelgPanorama::ScrollRight, &TQelgPicture::ScrollRight,
                      &TQelgScreen::ScrollRight);
}

bool TQelgMap::ScrollLeft(int n)
{
    return ScrollAxis(false, -int64_t(n), n, &TQelgPanorama::ScrollLeft, &TQelgPicture::ScrollLeft,
                      &TQelgScreen::ScrollLeft);
}

int TQelgMap::GetEncounterSteps() const
{
    if (EncounterStepsOverride != -1) return EncounterStepsOverride;
    const TQelMapTreeEntry* entry = QelMapTree ? QelMapTree->FindById(PartyMapId()) : nullptr;
    return entry ? entry->EncounterSteps : 0;
}

int TQelgMap::GetChipSetId() const
{
    if (ChipSetOverride != 0) return ChipSetOverride;
    return QelMap ? QelMap->ChipSetId : 0;
}

// An id of 0 drops the override and returns to the map file's tileset.
void TQelgMap::SetChipSet(int id)
{
    ChipSetOverride = id;
    ChipSet = QelChipSet ? QelChipSet->FindById(GetChipSetId()) : nullptr;
    // An override naming no tileset (a damaged save) leaves the map's own.
    if (!ChipSet && QelChipSet && QelMap) ChipSet = QelChipSet->FindById(QelMap->ChipSetId);
    // Gives the graphic the same record that the passability lookups use, so tiles and walkability
    // do not come from different tilesets.
    if (QelMap && QelMap->ChipSetGraphic) QelMap->ChipSetGraphic->BindChipSet(ChipSet);
}

// An override name switches the panorama on even where the map file has none.
bool TQelgMap::UsesPanorama() const { return !PanoramaOverride.empty() || (QelMap && QelMap->PanoramaEnabled); }

std::string TQelgMap::GetPanoramaName() const
{
    if (!PanoramaOverride.empty()) return PanoramaOverride;
    return QelMap ? QelMap->PanoramaName : std::string();
}

// This and the getters below choose their source by the override name, so name, scroll flags and
// speeds come from one place. A map file's speed is not mixed with an overriding picture.
bool TQelgMap::GetPanoramaHScroll() const
{
    return !PanoramaOverride.empty() ? PanoramaHScroll : QelMap && QelMap->PanoramaHScroll;
}
bool TQelgMap::GetPanoramaVScroll() const
{
    return !PanoramaOverride.empty() ? PanoramaVScroll : QelMap && QelMap->PanoramaVScroll;
}
bool TQelgMap::GetPanoramaHAutoScroll() const
{
    return !PanoramaOverride.empty() ? PanoramaHAutoScroll : QelMap && QelMap->PanoramaHAutoScroll;
}
int TQelgMap::GetPanoramaHSpeed() const
{
    return !PanoramaOverride.empty() ? PanoramaHSpeed : QelMap ? QelMap->PanoramaHSpeed : 0;
}
bool TQelgMap::GetPanoramaVAutoScroll() const
{
    return !PanoramaOverride.empty() ? PanoramaVAutoScroll : QelMap && QelMap->PanoramaVAutoScroll;
}
int TQelgMap::GetPanoramaVSpeed() const
{
    return !PanoramaOverride.empty() ? PanoramaVSpeed : QelMap ? QelMap->PanoramaVSpeed : 0;
}

void TQelgMap::SetupPanorama()
{
    if (!QelgPanorama) return;
    QelgPanorama->Setup(GetPanoramaName(), UsesPanorama(), GetPanoramaHScroll(), GetPanoramaVScroll(),
                        GetPanoramaHAutoScroll(), GetPanoramaHSpeed(), GetPanoramaVAutoScroll(), GetPanoramaVSpeed(),
                        LoopsHorizontally(), LoopsVertically(), Width(), Height(), true, false);
}

void TQelgMap::SetPanoramaName(const std::string& name)
{
    // The name is stored first because the getters behind SetupPanorama depend on it. Setup copies
    // the scroll settings, so override flags and speeds have to be assigned before this call to
    // take effect with it.
    PanoramaOverride = name;
    if (!QelgPanorama) return;
    SetupPanorama();
    QelgPanorama->LoadSheet();
    QelgPanorama->SetOffsetX(ScrollX);
    QelgPanorama->SetOffsetY(ScrollY);
    QelgPanorama->AlignToMap();
}

int TQelgMap::LowerTileAt(int x, int y) const
{
    if (!QelMap) return -1;
    const int id = QelMap->LowerLayer.GetTile(x, y);
    // Tiles from 5000 up go through the table: after 3 is replaced by 7, tile 5003 reads as 5007.
    // Lower ids are returned as stored.
    if (id >= 5000 && id - 5000 < SubstitutionSize) return 5000 + LowerSubstitution[size_t(id - 5000)];
    return id;
}

int TQelgMap::UpperTileAt(int x, int y) const
{
    if (!QelMap) return -1;
    const int id = QelMap->UpperLayer.GetTile(x, y);
    // The same lookup for the upper layer, whose replaceable tiles begin at 10000.
    if (id >= 10000 && id - 10000 < SubstitutionSize) return 10000 + UpperSubstitution[size_t(id - 10000)];
    return id;
}

// Compares the current values, not the indexes, so replacements build on each other. After 3 to 7
// and then 7 to 9, both 3 and 7 show 9, and later calls can no longer tell them apart.
void TQelgMap::SubstituteTile(int layer, int from, int to)
{
    auto& table = layer == 0 ? LowerSubstitution : UpperSubstitution;
    if (layer != 0 && layer != 1) return;
    for (uint8_t& entry : table)
        if (entry == from) entry = static_cast<uint8_t>(to);
}

int TQelgMap::Width() const { return QelMap ? QelMap->Width : 0; }
int TQelgMap::Height() const { return QelMap ? QelMap->Height : 0; }
bool TQelgMap::LoopsHorizontally() const { return QelMap && QelMap->WrapsHorizontally(); }
bool TQelgMap::LoopsVertically() const { return QelMap && QelMap->WrapsVertically(); }

// A looping axis accepts any coordinate, so only the other axis can put a tile outside.
bool TQelgMap::IsInside(int x, int y) const
{
    return (LoopsHorizontally() || (x >= 0 && x < Width())) && (LoopsVertically() || (y >= 0 && y < Height()));
}

// On a looping map 20 tiles wide, -1 becomes 19 and 20 becomes 0. Without looping the value comes
// back as it is and may lie outside the map.
int TQelgMap::WrapX(int x) const
{
    if (!LoopsHorizontally() || Width() <= 0) return x;
    return static_cast<int>(PositiveMod(x, Width()));
}

int TQelgMap::WrapY(int y) const
{
    if (!LoopsVertically() || Height() <= 0) return y;
    return static_cast<int>(PositiveMod(y, Height()));
}

int TQelgMap::EventIdAt(int x, int y) const
{
    int id = 0;
    // The loop does not stop at a match, so of several events on one tile the last in the list is
    // returned, and 0 means none.
    for (const TQelgEventItem& e : Events)
        if (e.X == x && e.Y == y) id = e.Id;
    return id;
}

int TQelgMap::EventTileAt(int x, int y, int excludeId) const
{
    int tile = 0;
    // Counts events that show a tile in place of a character sheet, are active and solid, and lie
    // on layer 0. The excluded id lets a moving event ignore its own tile.
    for (const TQelgEventItem& e : Events)
        if (e.X == x && e.Y == y && e.Active && !e.Through && e.Layer == 0 && e.SheetName.empty() &&
            e.Id != excludeId)
            tile = 10000 + e.SheetIndex;
    return tile;
}

// Without a tileset the flags are 0, which IsPassable treats as blocked.
int TQelgMap::LowerPassabilityOf(int tileId) const { return ChipSet ? ChipSet->LowerPassabilityOf(tileId) : 0; }
int TQelgMap::UpperPassabilityOf(int tileId) const { return ChipSet ? ChipSet->UpperPassabilityOf(tileId) : 0; }

// The low four bits open one edge each, and an edge outside 0 to 3 asks whether at least one is
// open. Bit 0x10 on the upper tile hands the decision on to the lower tile, provided the upper one
// has not already blocked the edge.
bool TQelgMap::IsPassable(int x, int y, int excludeId, int edge) const
{
    const int lower = LowerTileAt(x, y);
    int upper = UpperTileAt(x, y);
    const int shown = EventTileAt(x, y, excludeId);
    // An event's tile replaces the map's upper tile unless it carries 0x10 itself, in which case
    // the map's own tile keeps its say.
    if (shown > 0 && (UpperPassabilityOf(shown) & 0x10) == 0) upper = shown;
    const int fL = LowerPassabilityOf(lower), fU = UpperPassabilityOf(upper);
    const int bits = edge >= 0 && edge < 4 ? 1 << edge : 15;
    if (edge >= 0 && edge < 4) {
        if ((fU & bits) == 0) return false;
    } else if ((fU & 15) == 0) {
        return false;
    }
    if ((fU & 0x10) == 0) return true;
    if ((fL & bits) != 0) return true;
    // Last chance for a lower tile closed by its edge bits: the shape is the id within its group
    // of 50, so 4022 has shape 22 and is open if 0x20 is set. The test for lower >= 0 keeps out
    // the -1 given when no map is loaded.
    return (fL & 0x20) != 0 && lower >= 0 && IsOpenAutotileShape(lower % 50);
}

// Must count in step with CharacterAt: the events, one place for the party, and the vehicles on
// this map.
int TQelgMap::CharacterCount() const
{
    int n = Events.Count() + 1;
    const int map = PartyMapId();
    for (int kind = 1; kind <= 3; ++kind)
        if (const TQelgShip* v = VehicleOfKind(kind); v && v->MapId == map) ++n;
    return n;
}

// With five events, 0 to 4 are events, 5 is the party and 6 is the first vehicle on this map.
// Vehicles elsewhere take no place, so an index can mean another character once a vehicle changes
// maps.
TQelgCharacter* TQelgMap::CharacterAt(int index) const
{
    if (index < 0) return nullptr;
    if (index < Events.Count()) return Events.ItemAt(index);
    index -= Events.Count();
    if (index == 0) return QelgParty;
    --index;
    const int map = PartyMapId();
    for (int kind = 1; kind <= 3; ++kind) {
        TQelgShip* v = VehicleOfKind(kind);
        if (!v || v->MapId != map) continue;
        if (index == 0) return v;
        --index;
    }
    return nullptr;
}

TQelgCharacter* TQelgMap::CharacterForTarget(int target) const
{
    switch (target) {
    case kScreenTargetParty: return QelgParty;
    case kScreenTargetBoat: return QelgBoat;
    case kScreenTargetShip: return QelgShip;
    case kScreenTargetAirship: return QelgAirship;
    // Targets that are not one of the named codes are taken as event ids, and the caller has to
    // handle a null result for an unknown one.
    default: return Events.FindById(target);
    }
}
