#pragma once
// Map characters: the base of everything that stands and moves on the live
// map (the party walker, the live events and the three vehicles). A
// character has a tile position, a direction of movement and a sprite
// facing, a step or jump in progress counted in sub-steps (256 per tile),
// speed and frequency, the step animation, the forced move route that event
// scripts impose, a flash of its own and a graphic (a character-sheet frame
// or one upper-layer tile). It decides whether a one-tile step is possible
// (the map's passability and the other characters) and runs move routes
// command by command.
//
// Directions: 0 up, 1 right, 2 down, 3 left, 4 up-right, 5 down-right,
// 6 down-left, 7 up-left; facings (the sprite row) 0..3 only.
//
// The chunk list here is the front part of the save chunks of the party
// walker, the vehicles and every live event.
#include <climits>
#include <cstdint>
#include <string>
#include <vector>

#include "database/Catalog.h"
#include "database/QD_Event.h"
#include "media/NimbraSheet.h"
#include "state/QGD_Screen.h"

class TQelgCharacter : public TCatalogItem, public TQelgScreenTarget {
public:
    // CanMove's source column for "no source tile" (a jump landing).
    static constexpr int NoSource = INT_MAX;

    // The movement table by frequency 1..8 and speed 1..6 (values outside
    // are taken at the nearest end).
    static int FrequencyWait(int frequency);   // frames between route commands
    static int MovingInterval(int speed);      // frames per pattern while moving
    static int StandingInterval(int speed);    // frames per pattern while standing
    static int SpinInterval(int speed);        // frames per quarter turn
    static int WalkSteps(int speed);           // sub-steps per frame walking
    static int JumpSteps(int speed);           // sub-steps per frame jumping

    explicit TQelgCharacter(int id);

    // ------------------------------------------------------------ saved
    bool Active = true;
    int32_t MapId = 0;
    int32_t X = 0;
    int32_t Y = 0;
    uint8_t Direction = 2;
    uint8_t Facing = 2;
    int32_t Pattern = 1;
    int32_t Transparency = 0;  // 0 opaque .. 7
    int32_t MoveRemaining = 0; // sub-steps of the step or jump still to go
    int32_t Frequency = 2;     // 1..8
    uint8_t Layer = 1;         // 0 below the party, 1 the party's, 2 above
    bool OverlapBlocks = false;
    uint8_t AnimationType = 0; // 0..5
    bool FacingLocked = false;
    int32_t Speed = 3;         // 1..6
    TQelMoveRoute ForcedRoute;
    bool ForcedActive = false;
    int32_t ForcedIndex = 0;
    bool RouteDone = false;
    bool Hidden = false;
    bool ThroughRequested = false;
    bool AnimationStopped = false;
    bool Through = false;
    int32_t StopCount = 0;
    int32_t AnimCounter = 0;
    int32_t WaitLimit = 0;
    bool Jumping = false;
    int32_t JumpStartX = 0;
    int32_t JumpStartY = 0;
    bool Locked = false;
    bool Airborne = false;
    std::string SheetName;     // empty: the graphic is upper tile SheetIndex
    int32_t SheetIndex = 0;
    bool UpdatedThisFrame = false;
    int32_t FlashRed = 100, FlashGreen = 100, FlashBlue = 100;
    double FlashStrength = 0;
    int32_t FlashFrames = 0;

    // -------------------------------------------------------- not saved
    int32_t SavedFrequency = 2;  // own frequency while a forced route runs

    void Reset() override;
    void DescribeField(int id, TCatalogVarData& d, bool reading) override;

    // ------------------------------------------------------ movement
    virtual bool IsOnScreen();
    virtual bool CollidesWith(TQelgCharacter& other, bool blockedTile);
    // srcX = NoSource: no source tile (a jump landing).
    virtual bool CanMove(int srcX, int srcY, int dstX, int dstY);
    // True when a step started.
    virtual bool Step(int direction);
    virtual void Advance(int n);
    virtual void UpdateAnimation();
    // What a standing character does this frame.
    virtual void UpdateIdle() = 0;
    virtual void UpdateFacing();
    virtual void ChangeGraphic(const std::string& name, int index);
    virtual void SetPosition(int map, int x, int y);
    // Once per frame (the field clears UpdatedThisFrame of all first).
    virtual void Update();
    virtual void Draw(TNimbraBoard& board);

    // True when the jump started (also a jump in place).
    bool Jump(int x, int y);
    bool IsMoving() const { return MoveRemaining > 0; }

    // The edge index of a one-tile move: 0 down, 1 left, 2 right, 3 up,
    // 4 any side (diagonal or no move); across a looping seam too.
    static int PassBitFor(int x1, int y1, int x2, int y2);

    // Turning (Direction only).
    void TurnLeft();
    void TurnRight();
    void TurnAround();
    void TurnRandomSide();
    void TurnRandom();
    void TurnToward(int x, int y);
    void TurnTowardHero();
    void TurnAwayFromHero();

    // -------------------------------------------------- move routes
    void StartForcedRoute(const std::vector<TQelMoveRouteItem>& commands, int frequency, bool repeat, bool skip);
    void EndForcedRoute();
    // Runs route commands while the character stands and its wait is over;
    // `index` is the caller's position in the route.
    void RunRoute(const TQelMoveRoute& route, int32_t& index, bool isForced);

    void SetHidden(bool value);

    // ---------------------------------------------------- screen
    int ScreenX() const override;
    int ScreenY() const override;
    void StartFlash(int red, int green, int blue, int strength, int frames) override;
    int JumpHeight() const;
    int TerrainId() const;
    int BushDepth() const;
    bool IsOnSameTileAs(const TQelgCharacter& other) const;

protected:
    // Brings values a damaged save or page may hold into their ranges.
    void AfterLoad() override;
    void ClampFields();
    // The character's frame (bottom centre at (x, y)) or tile, with the
    // screen's tone and, when asked, its own flash.
    void DrawAt(TNimbraBoard& board, int x, int y, bool withFlash);

private:
    bool MainIdleOrMoving() const;
    void MoveRule(const TQelMoveRoute& route, int32_t& index, int oldDirection, int oldFacing);
    void TurnCommand(int code);
    // False when the route ended inside the jump block.
    bool JumpBlock(const TQelMoveRoute& route, int32_t& index, int beginIndex, int oldDirection, int oldFacing);
};

// The tile one step from (x, y) in a direction 0..7.
int StepDX(int direction);
int StepDY(int direction);
