/*
 * Specialises the map character for vehicles, choosing start place, speed, sprite and passable
 * terrain by kind. The sprite is resolved in two steps: SetGraphic only records a choice, and
 * RefreshGraphic hands the resulting name and index to the character. FollowParty copies the
 * party's position while CanMove decides which tiles may be entered. Drawing is the character's
 * own except for an airborne vehicle, whose height comes from the rise and landing counters.
 */
#include "state/QGD_Ship.h"

#include <algorithm>

#include "database/QD_ChipSet.h"
#include "database/QD_Database.h"
#include "database/QD_MapTree.h"
#include "database/QD_MonGroup.h"
#include "database/QD_System.h"
#include "state/QGD_Map.h"
#include "state/QGD_Party.h"
#include "state/QGD_System.h"

TQelgShip* QelgBoat = nullptr;
TQelgShip* QelgShip = nullptr;
TQelgShip* QelgAirship = nullptr;

TQelgShip* VehicleOfKind(int kind)
{
    switch (kind) {
    case TQelgShip::vkBoat: return QelgBoat;
    case TQelgShip::vkShip: return QelgShip;
    case TQelgShip::vkAirship: return QelgAirship;
    default: return nullptr;
    }
}

// Kind is set before the body runs, because Reset reads it to pick the start place and speed.
TQelgShip::TQelgShip(int kind) : TQelgCharacter(0), Kind(kind) { Reset(); }

void TQelgShip::Reset()
{
    TQelgCharacter::Reset();
    ShipKind = Kind;
    if (QelMapTree) {
        const TQelMapStartPosition& start = QelMapTree->StartPositions;
        MapId = start.MapIdOf(Kind);
        X = start.XOf(Kind);
        Y = start.YOf(Kind);
    }
    Speed = Kind == vkAirship ? 5 : 4;
    FaceLeft();
    Ascent = Descent = 0;
    GraphicOverrideName.clear();
    GraphicOverrideIndex = 0;
    RefreshGraphic();
}

void TQelgShip::DescribeField(int id, TCatalogVarData& d, bool reading)
{
    switch (id) {
    case 101: d.SetInteger(ShipKind, 0); break;
    case 106: d.SetInteger(Ascent, 0); break;
    case 107: d.SetInteger(Descent, 0); break;
    case 111: d.SetString(GraphicOverrideName, true); break;
    case 112: d.SetInteger(GraphicOverrideIndex, 0); break;
    default: TQelgCharacter::DescribeField(id, d, reading); break;
    }
}

void TQelgShip::AfterLoad()
{
    TQelgCharacter::AfterLoad();
    // The constructor's kind wins over the saved one, so a damaged save cannot turn a boat into an
    // airship.
    ShipKind = Kind;
    Ascent = std::clamp(Ascent, 0, 256);
    Descent = std::clamp(Descent, 0, 256);
    RefreshGraphic();
}

void TQelgShip::FaceLeft() { Direction = Facing = 3; }

std::string TQelgShip::DatabaseGraphicName() const
{
    if (!QelSystem) return {};
    switch (Kind) {
    case vkBoat: return QelSystem->BoatGraphic;
    case vkShip: return QelSystem->ShipGraphic;
    case vkAirship: return QelSystem->AirshipGraphic;
    default: return {};
    }
}

int TQelgShip::DatabaseGraphicIndex() const
{
    if (!QelSystem) return 0;
    switch (Kind) {
    case vkBoat: return QelSystem->BoatIndex;
    case vkShip: return QelSystem->ShipIndex;
    case vkAirship: return QelSystem->AirshipIndex;
    default: return 0;
    }
}

std::string TQelgShip::GetGraphicName() const
{
    // The name alone marks an override; an index without a name is ignored here and in
    // GetGraphicIndex.
    return GraphicOverrideName.empty() ? DatabaseGraphicName() : GraphicOverrideName;
}

int TQelgShip::GetGraphicIndex() const
{
    return GraphicOverrideName.empty() ? DatabaseGraphicIndex() : GraphicOverrideIndex;
}

void TQelgShip::SetGraphic(const std::string& name, int index)
{
    // Choosing the database's own sprite drops the override instead of storing a copy, so the
    // vehicle goes on following the database.
    if (name == DatabaseGraphicName() && index == DatabaseGraphicIndex()) {
        GraphicOverrideName.clear();
        GraphicOverrideIndex = 0;
        return;
    }
    GraphicOverrideName = name;
    GraphicOverrideIndex = index;
}

void TQelgShip::RefreshGraphic() { ChangeGraphic(GetGraphicName(), std::clamp(GetGraphicIndex(), 0, 7)); }

void TQelgShip::FollowParty(TQelgParty& party)
{
    UpdatedThisFrame = true;
    MapId = party.MapId;
    X = party.X;
    Y = party.Y;
    Direction = party.Direction;
    Facing = party.Facing;
    MoveRemaining = party.MoveRemaining;
    UpdateAnimation();
    EndForcedRoute();
}

bool TQelgShip::IsOnScreen()
{
    return QelgParty && MapId == QelgParty->MapId && TQelgCharacter::IsOnScreen();
}

bool TQelgShip::CollidesWith(TQelgCharacter& other, bool blockedTile)
{
    if (&other == QelgParty) return false;
    return TQelgCharacter::CollidesWith(other, blockedTile);
}

bool TQelgShip::CanMove(int, int, int dstX, int dstY)
{
    TQelgMap* map = QelgMap;
    if (!map || !map->IsInside(dstX, dstY)) return false;
    if (Through) return true;
    const int dx = map->WrapX(dstX), dy = map->WrapY(dstY);
    const bool onWater = Kind == vkBoat || Kind == vkShip;
    if (onWater) {
        const int count = map->CharacterCount();
        for (int i = 0; i < count; ++i) {
            TQelgCharacter* other = map->CharacterAt(i);
            if (!other || other == this || other->X != dx || other->Y != dy) continue;
            // The other character may still leave the tile this frame, so it is updated first and
            // its place is tested again.
            other->Update();
            if (other->X == dx && other->Y == dy && CollidesWith(*other, false)) return false;
        }
    }
    // With no chip set the terrain is 0; a terrain without a database entry blocks the move.
    const int terrain = map->ChipSet ? map->ChipSet->TerrainOf(map->LowerTileAt(dx, dy)) : 0;
    const TQelGroundItem* ground = QelGround ? QelGround->FindById(terrain) : nullptr;
    if (!ground) return false;
    const bool allowed = Kind == vkBoat   ? ground->BoatPassable
                         : Kind == vkShip ? ground->ShipPassable
                                          : ground->AirshipPassable;
    if (!allowed) return false;
    if (!onWater) return true;
    int tile = map->UpperTileAt(dx, dy);
    const int shown = map->EventTileAt(dx, dy, 0);
    // An event tile lacking bit 0x10 replaces the upper tile in the final test and so blocks the
    // move; otherwise the map's upper tile decides.
    if (shown > 0 && (map->UpperPassabilityOf(shown) & 0x10) == 0) tile = shown;
    return (map->UpperPassabilityOf(tile) & 0x10) != 0;
}

void TQelgShip::UpdateIdle() { RunRoute(ForcedRoute, ForcedIndex, true); }

void TQelgShip::UpdateAnimation()
{
    if (Kind == vkAirship && !Airborne) {
        Pattern = 1;
        return;
    }
    ++AnimCounter;
    // The counter has just been raised, so a pattern lasts 12 calls while StopCount is 0 and 16
    // otherwise.
    if (AnimCounter > (StopCount == 0 ? 11 : 15)) {
        Pattern = (Pattern + 1) % 4;
        AnimCounter = 0;
    }
    if (Jumping) {
        Pattern = 1;
        AnimCounter = 0;
    }
}

void TQelgShip::Draw(TNimbraBoard& board)
{
    if (!Airborne) {
        TQelgCharacter::Draw(board);
        return;
    }
    if (!Active) return;
    const int x = ScreenX();
    int y = ScreenY() - JumpHeight();
    // Lift runs from 0 to 256 and counts sixteenths of a pixel: Ascent 64 gives 192, or 12 pixels,
    // and a landing with Descent 128 gives 8. The shadow needs the ground position, so y is raised
    // only after it is drawn.
    const int lift = Descent <= 0 ? 256 - Ascent : Descent;
    if (QelgSystem) QelgSystem->SystemGraphic.DrawShadow(board, x - 8, y - 16, lift);
    y -= lift / 16;
    DrawAt(board, x, y, false);
}
