#pragma once
// The Hall of Scripts: a room under Brookhaven whose attendants each show
// one family of event commands (timers, hero growth, looks and system
// settings, places, screen and characters, music, flow, map settings,
// destinations and menus, endings). Every attendant says through messages
// what its commands do, so a player sees each family at work.
class TQelMap;

namespace tools {

namespace hall {
inline constexpr int kWidth = 25, kHeight = 17;
// The way back to the town, and where a visitor arrives.
inline constexpr int kExitX = 12, kExitY = 16;
inline constexpr int kArriveX = 12, kArriveY = 15;
// The attendants stand in two rows, four tiles apart; the visitor talks to
// them from the tile below, and the rows below are left open (the boat
// of the navigator is set down there).
inline constexpr int kRowA = 4, kRowB = 9;
inline constexpr int kColumns[5] = {3, 7, 11, 15, 19};
inline constexpr int kAltarX = 22, kAltarY = kRowB;
// The two statues the navigator moves about.
inline constexpr int kStatueAX = 9, kStatueAY = 12, kStatueBX = 13, kStatueBY = 12;
inline constexpr int kStatueMovedX = 8, kStatueMovedY = 13;
inline constexpr int kFlagX = 22, kFlagY = 14;
inline constexpr int kGuideX = 10, kGuideY = 14;
}  // namespace hall

// Where the stairs down to the hall are in the town.
namespace town {
inline constexpr int kHallStairsX = 37, kHallStairsY = 3;
}

// Switches and variables of the hall (above the ones the rest of the game
// uses, below the system's counts).
enum HallSwitch : int { kSwHallRace = 15, kSwHallNever = 16 };
enum HallVariable : int {
    kVarHallMap = 11,
    kVarHallX = 12,
    kVarHallY = 13,
    kVarHallBelowY = 14,
    kVarHallTerrain = 15,
    kVarHallEvent = 16,
    kVarHallKey = 17,
    kVarHallCount = 18,
    kVarHallResult = 19,
};

// The hall's floor and walls (the map must have the hall's size).
void paintHall(TQelMap& map);
// The hall's events.
void addHallEvents(TQelMap& map);
// The stairs in the town that lead down to the hall.
void addHallEntrance(TQelMap& town);

}  // namespace tools
