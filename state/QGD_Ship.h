#pragma once
// The three vehicles the party can ride: the boat (kind 1), the ship (2) and
// the airship (3). Each is a map character standing on its own map; while
// ridden it follows the party each frame. Where it may travel comes from the
// terrain's vehicle flags; the flying airship is drawn lifted over a shadow.
// Boarding, leaving, rising and landing are driven by the party walker.
#include <cstdint>
#include <string>

#include "state/QGD_Character.h"

class TQelgParty;

class TQelgShip : public TQelgCharacter {
public:
    enum : int { vkNone = 0, vkBoat = 1, vkShip = 2, vkAirship = 3 };

    // kind 1..3; kept whatever a save says.
    explicit TQelgShip(int kind);

    // ------------------------------------------------------------ saved
    int32_t ShipKind = 0;
    int32_t Ascent = 0;   // airship rise counter: 256 .. 0 by 8 a frame
    int32_t Descent = 0;  // airship landing counter
    std::string GraphicOverrideName;  // empty: the database's sprite
    int32_t GraphicOverrideIndex = 0;

    void Reset() override;
    void DescribeField(int id, TCatalogVarData& d, bool reading) override;

    std::string GetGraphicName() const;
    int GetGraphicIndex() const;
    void SetGraphic(const std::string& name, int index);
    void RefreshGraphic();
    void FollowParty(TQelgParty& party);
    void FaceLeft();

    bool IsOnScreen() override;
    bool CollidesWith(TQelgCharacter& other, bool blockedTile) override;
    bool CanMove(int srcX, int srcY, int dstX, int dstY) override;
    void UpdateIdle() override;
    void UpdateAnimation() override;
    void Draw(TNimbraBoard& board) override;

protected:
    void AfterLoad() override;

private:
    int Kind;  // from the constructor
    // The database's sprite of this kind.
    std::string DatabaseGraphicName() const;
    int DatabaseGraphicIndex() const;
};

// The three vehicles; owned by the save data.
extern TQelgShip* QelgBoat;
extern TQelgShip* QelgShip;
extern TQelgShip* QelgAirship;
// The vehicle of kind 1..3, nullptr for any other kind (or while none exists).
TQelgShip* VehicleOfKind(int kind);
