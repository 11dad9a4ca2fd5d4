#pragma once
// The party walker: the party as it walks the map, a map character steered
// by the player. While standing it decides, in a fixed order, whether the
// airship rises or lands, whether a battle or the menu is due, whether
// events start, whether the party steps and whether a random battle comes;
// it boards and leaves the vehicles, keeps the camera on itself with an
// adjustable pan, applies the terrain's damage and sound on each step and,
// on entering a new map, takes over the map tree's music, permissions and
// battle backdrop.
#include <cstdint>
#include <string>

#include "state/QGD_Character.h"

class TQelgShip;

class TQelgParty : public TQelgCharacter {
public:
    static constexpr int CentreX = 2304;  // 9 tiles, 1/16 pixel
    static constexpr int CentreY = 1792;  // 7 tiles
    // Pan change per frame by speed 1..6 (nearest end outside).
    static int PanSpeedOf(int speed);

    TQelgParty() : TQelgCharacter(0) { Reset(); }

    // ------------------------------------------------------------ saved
    bool Boarding = false;
    bool InVehicle = false;
    int32_t VehicleKind = 0;  // 0 none, 1 boat, 2 ship, 3 airship
    bool Leaving = false;
    int32_t SavedSpeed = 4;
    bool MenuRequested = false;
    bool CameraFollows = true;
    int32_t PanX = CentreX, PanY = CentreY;
    int32_t PanTargetX = CentreX, PanTargetY = CentreY;
    int32_t PanSpeed = 16;
    int32_t EncounterSum = 0;
    bool BattlePending = false;
    int32_t MapSaveCounter = 0;
    int32_t DatabaseSaveCounter = 0;

    void Reset() override;
    void DescribeField(int id, TCatalogVarData& d, bool reading) override;
    // The chunks, then the party's map loaded with a reset of the live map
    // (the saved pan is kept).
    void LoadFromStream(TReadStream& s) override;
    // Stamps the save counters of the map file and the database first.
    void SaveToStream(TWriteStream& s) override;

    bool CollidesWith(TQelgCharacter& other, bool blockedTile) override;
    bool CanMove(int srcX, int srcY, int dstX, int dstY) override;
    bool Step(int direction) override;
    void Advance(int n) override;
    void UpdateIdle() override;
    void ChangeGraphic(const std::string& name, int index) override;
    void SetPosition(int map, int x, int y) override;
    void Update() override;
    void Draw(TNimbraBoard& board) override;

    void ResetAnimation();
    void RefreshGraphic();
    bool CheckEventsHere(int trigger, bool byKey);
    bool CheckEventsAhead(int trigger, bool byKey);
    void RollEncounter();
    void StartRandomBattle();
    bool BoardOrLeaveVehicle();
    void ForceLeaveVehicle();
    bool CanLandAirship();
    // True while the airship rises or lands (the party then waits).
    bool UpdateAirshipAltitude();

    void StartPan(int direction, int tiles, int speed);
    void ReturnPan(int speed);
    int PanFramesLeft() const;
    void SetPanX(int v);
    void SetPanY(int v);

    // The vehicle being ridden or boarded (by VehicleKind), or nullptr.
    TQelgShip* Vehicle() const;

protected:
    void AfterLoad() override;

private:
    void ApplyTerrainStep();
    void EaseCamera();
    void ScrollBy(int dx, int dy);
    void TakeOverMapSettings();
    void PlayMusicBeforeBoarding();
};

// The party walker; owned by the save data.
extern TQelgParty* QelgParty;

// What the walker and the live events ask of the party's heroes, inventory
// and timers (the party info), all in one place; an absent party info is an
// empty party.
int PartyMemberCount();
bool PartyHasMember(int heroId);
// Held or equipped by a member.
bool PartyHasItem(int itemId);
// Timer 0 or 1 in whole seconds.
int PartyTimerSeconds(int which);
void PartyCountStep();
// Each member's conditions act on a step.
void PartyApplyStepConditionEffects();
// Terrain damage (> 0 hurts the unprotected members, < 0 heals); the number
// of members hurt.
int PartyApplyTerrainDamage(int damage);
// The leader's sprite; false for an empty party.
bool PartyLeaderSprite(std::string& name, int& index, bool& transparent);
