#pragma once
// The field scene (scene id 0): the map the party walks. Each frame it
// advances the run-time world of the current map and draws it in layers; on
// request of the party walker, the interpreter, the save data and the battle
// end it starts battles, rests at the inn, checks for a defeated party and
// carries out teleports.
//
// The operations the run-time world calls are virtual so that tests can
// stand a recording scene in for the real one.
#include <vector>

#include "scenes/QS_Scene.h"

class TQelgCharacter;

class TQelFieldScene : public TQelScene {
public:
    TQelFieldScene();
    ~TQelFieldScene() override;

    bool TeleportPending = false;
    int TeleportMapId = 0;
    int TeleportX = 0;
    int TeleportY = 0;
    // 0 keeps the party's direction, 1 up, 2 right, 3 down, 4 left.
    int TeleportDirection = 0;
    // The main loop draws the next frame even while lagging; cleared by Draw.
    bool ForceDraw = false;

    void Reset() override;
    void Update() override;
    void Draw() override;
    bool ForcesDraw() const override { return ForceDraw; }

    // After a teleport, and after the menu used an item or a skill.
    virtual void SettleEvents();
    // Switches to the battle the battle scene's set-up fields describe.
    virtual void StartBattle();
    // The inn: fade out, rest, fade in.
    virtual void RestAtInn();
    // Game over when every party member is down.
    virtual void CheckPartyDefeated();
    // Records a pending teleport; PerformTeleport carries it out.
    virtual void QueueTeleport(int mapId, int x, int y, int direction);
    virtual void PerformTeleport();

    // The inn waits at most this many frames for its music to end.
    static constexpr int kInnFrames = 600;

    // The characters drawn under, with and over the party, in drawing order;
    // built anew by every Draw.
    std::vector<TQelgCharacter*> Below, Middle, Above;
    // Fills the three lists from the live map and sorts each.
    void SortCharacters();
};

// The field's drawing order: by layer, then screen y (lower on screen comes
// later), the party after another character on its row, then screen x.
// Negative when a is drawn first.
int CompareFieldDrawOrder(TQelgCharacter& a, TQelgCharacter& b);
// The first map tile and the pixel offset the field draws from, for a view
// at (vx, vy) in sixteenths of a pixel; both round toward minus infinity.
void FieldTileOrigin(int vx, int vy, int& firstColumn, int& firstRow, int& offsetX, int& offsetY);

extern TQelFieldScene* FieldScene;
