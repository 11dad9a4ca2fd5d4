#pragma once
// The live map: the state of the map the party is on (scroll position, the
// game's overrides of the map's encounter steps, tileset and panorama, the
// two tile substitution tables, the live events), the passability question
// every map character asks, and the list of characters present. The map
// file itself is QelMap; this object loads it for the party's map.
//
// The panorama is the parallax background behind the lower tiles, scrolled
// with the map (at half its speed) or by itself.
//
// Scroll values count 1/16 pixel (256 per tile); the screen shows 20 x 15
// tiles. Panorama offsets count 1/32 pixel.
#include <array>
#include <cstdint>
#include <string>

#include "database/Catalog.h"
#include "media/NimbraSheet.h"
#include "state/QGD_Event.h"

class TQelChipSetItem;
class TQelgCharacter;

class TQelgPanorama : public TCatalogBaseItem {
public:
    TQelgPanorama() { Reset(); }

    int32_t OffsetX = 0;  // 1/32 pixel
    int32_t OffsetY = 0;
    int32_t ImageWidth = 0;   // pixels of the loaded image, 0 when none
    int32_t ImageHeight = 0;
    std::string Name;
    bool Enabled = false;
    bool HScroll = false, VScroll = false, HAutoScroll = false, VAutoScroll = false;
    bool LoopsH = false, LoopsV = false;
    bool Tracking = false;  // axes that neither scroll nor loop follow the map
    int32_t HSpeed = 0, VSpeed = 0;
    int32_t MapWidth = 0, MapHeight = 0;  // tiles
    bool TransparentSheet = false;
    // The image 16 pixels wider and taller, its left columns and top rows
    // repeated in the strips, so any 16x16 block from inside it reads whole.
    TNimbraSheet Sheet;

    // No chunks: the panorama is rebuilt from the map.
    void DescribeField(int, TCatalogVarData&, bool) override {}
    void Reset() override;
    // The (empty) chunk list, then the image loaded for the settings the
    // live map gave and the offsets taken from its scroll.
    void LoadFromStream(TReadStream& s) override;

    void Setup(const std::string& name, bool enabled, bool hScroll, bool vScroll, bool hAutoScroll, int hSpeed,
               bool vAutoScroll, int vSpeed, bool loopsH, bool loopsV, int mapWidth, int mapHeight, bool tracking,
               bool transparent);
    // The image of folder "Panorama" (a blank 16x16 without a name); raises
    // the image loader's error for a file that cannot be read.
    void LoadSheet();
    // The same from folder "Frame", whatever Enabled says.
    void LoadFrameGraphic(const std::string& name);
    void SetOffsetX(int64_t v);
    void SetOffsetY(int64_t v);
    void ScrollDown(int n);
    void ScrollUp(int n);
    void ScrollRight(int n);
    void ScrollLeft(int n);
    void Update();
    void AlignToMap();
    // The 16x16 block of the background for screen position (x, y).
    void DrawBlock(TNimbraBoard& board, int x, int y, int originX, int originY);

private:
    void LoadFrom(const std::string& name, const std::string& folder);
};

class TQelgMap : public TCatalogBaseItem {
public:
    static constexpr int SubstitutionSize = 144;

    TQelgMap() { Reset(); }

    // ------------------------------------------------------------ saved
    int32_t ScrollX = 0;
    int32_t ScrollY = 0;
    int32_t EncounterStepsOverride = -1;  // -1: the map tree's
    int32_t ChipSetOverride = 0;          // 0: the map file's
    TQelgEvent Events;
    std::array<uint8_t, SubstitutionSize> LowerSubstitution{};
    std::array<uint8_t, SubstitutionSize> UpperSubstitution{};
    std::string PanoramaOverride;  // when set, the six values below replace the map file's
    bool PanoramaHScroll = false;
    bool PanoramaVScroll = false;
    bool PanoramaHAutoScroll = false;
    int32_t PanoramaHSpeed = 0;
    bool PanoramaVAutoScroll = false;
    int32_t PanoramaVSpeed = 0;

    // -------------------------------------------------------- not saved
    TQelChipSetItem* ChipSet = nullptr;  // the tileset in use

    void Reset() override;
    void DescribeField(int id, TCatalogVarData& d, bool reading) override;
    // The chunks, then the panorama set up with the settings read (its
    // image comes back with save entry 112).
    void LoadFromStream(TReadStream& s) override;

    // Loads the party's map: map file, generated layers, scroll around the
    // party, panorama, tileset and live events.
    void LoadMap(bool reset);

    void SetScrollX(int64_t v);
    void SetScrollY(int64_t v);
    // True when the scroll changed; the panorama, the map-fixed pictures and
    // the weather then move by n as well.
    bool ScrollDown(int n);
    bool ScrollUp(int n);
    bool ScrollLeft(int n);
    bool ScrollRight(int n);

    int GetEncounterSteps() const;
    void SetEncounterSteps(int n) { EncounterStepsOverride = n; }
    int GetChipSetId() const;
    void SetChipSet(int id);

    bool UsesPanorama() const;
    std::string GetPanoramaName() const;
    bool GetPanoramaHScroll() const;
    bool GetPanoramaVScroll() const;
    bool GetPanoramaHAutoScroll() const;
    int GetPanoramaHSpeed() const;
    bool GetPanoramaVAutoScroll() const;
    int GetPanoramaVSpeed() const;
    void SetPanoramaHScroll(bool v) { PanoramaHScroll = v; }
    void SetPanoramaVScroll(bool v) { PanoramaVScroll = v; }
    void SetPanoramaHAutoScroll(bool v) { PanoramaHAutoScroll = v; }
    void SetPanoramaHSpeed(int v) { PanoramaHSpeed = v; }
    void SetPanoramaVAutoScroll(bool v) { PanoramaVAutoScroll = v; }
    void SetPanoramaVSpeed(int v) { PanoramaVSpeed = v; }
    void SetPanoramaName(const std::string& name);
    // The panorama given the current settings (not loaded).
    void SetupPanorama();

    int LowerTileAt(int x, int y) const;
    int UpperTileAt(int x, int y) const;
    void SubstituteTile(int layer, int from, int to);

    int Width() const;
    int Height() const;
    bool LoopsHorizontally() const;
    bool LoopsVertically() const;
    bool IsInside(int x, int y) const;
    int WrapX(int x) const;
    int WrapY(int y) const;

    int EventIdAt(int x, int y) const;
    int EventTileAt(int x, int y, int excludeId) const;
    // edge 0 down, 1 left, 2 right, 3 up, 4 any side.
    bool IsPassable(int x, int y, int excludeId, int edge) const;
    // The passability bytes of a tile in the tileset in use (0 without one).
    int LowerPassabilityOf(int tileId) const;
    int UpperPassabilityOf(int tileId) const;

    // Live events, the party, then boat, ship and airship when on the
    // party's map.
    int CharacterCount() const;
    TQelgCharacter* CharacterAt(int index) const;
    // A map animation's target: 10001 party, 10002 boat, 10003 ship,
    // 10004 airship, else the live event of that id; nullptr when none.
    TQelgCharacter* CharacterForTarget(int target) const;

private:
    int PartyMapId() const;
    template <class PanoramaScroll, class PictureScroll, class ScreenScroll>
    bool ScrollAxis(bool vertical, int64_t delta, int n, PanoramaScroll panorama, PictureScroll pictures,
                    ScreenScroll screen);
};

// The live map and its panorama; owned by the save data.
extern TQelgMap* QelgMap;
extern TQelgPanorama* QelgPanorama;
