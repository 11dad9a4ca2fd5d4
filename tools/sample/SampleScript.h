#pragma once
// Writing event scripts for the sample game, and where things stand on its
// maps (the map layouts and the events placed on them share these places).
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "database/QD_Event.h"

class TQelMap;

namespace tools {

// Command codes of the scripts.
enum ScriptCode : int {
    kCmdShowMessage = 10110,
    kCmdMessageMore = 20110,
    kCmdSetFace = 10130,
    kCmdShowChoices = 10140,
    kCmdChoiceCase = 20140,
    kCmdChoiceEnd = 20141,
    kCmdInputNumber = 10150,
    kCmdSwitches = 10210,
    kCmdVariables = 10220,
    kCmdGold = 10310,
    kCmdItems = 10320,
    kCmdParty = 10330,
    kCmdHeroHp = 10460,
    kCmdFullRecovery = 10490,
    kCmdBattle = 10710,
    kCmdVictory = 20710,
    kCmdEscape = 20711,
    kCmdDefeat = 20712,
    kCmdBattleEnd = 20713,
    kCmdShop = 10720,
    kCmdShopTraded = 20720,
    kCmdShopNotTraded = 20721,
    kCmdShopEnd = 20722,
    kCmdInn = 10730,
    kCmdInnStay = 20730,
    kCmdInnCancel = 20731,
    kCmdInnEnd = 20732,
    kCmdEnterName = 10740,
    kCmdTeleport = 10810,
    kCmdTint = 11030,
    kCmdFlash = 11040,
    kCmdShake = 11050,
    kCmdWeather = 11070,
    kCmdShowPicture = 11110,
    kCmdErasePicture = 11130,
    kCmdMapAnimation = 11210,
    kCmdMoveRoute = 11330,
    kCmdWaitRoutes = 11340,
    kCmdWait = 11410,
    kCmdPlayMusic = 11510,
    kCmdPlaySound = 11550,
    kCmdOpenSave = 11910,
    kCmdBranch = 12010,
    kCmdElse = 22010,
    kCmdBranchEnd = 22011,
    kCmdEraseEvent = 12320,
    kCmdCallCommon = 1005,
    kCmdComment = 12410,
    kCmdMonsterSp = 13120,
    kCmdMonsterCondition = 13130,
    kCmdRevealMonster = 13150,
    kCmdBattleAnimation = 13260,
    kCmdBattleBranch = 13310,
    kCmdBattleBranchEnd = 23311,
};

// Page values.
enum : int { kTriggerKey = 0, kTriggerTouch = 1, kTriggerAuto = 3, kTriggerParallel = 4 };
enum : int { kLayerBelow = 0, kLayerSame = 1, kLayerAbove = 2 };
enum : int { kMoveNone = 0, kMoveRandom = 1, kMoveRoute = 6 };
enum : int { kAnimWalk = 0, kAnimStepInPlace = 3, kAnimFixed = 4 };
enum : int { kFaceUp = 0, kFaceRight = 1, kFaceDown = 2, kFaceLeft = 3 };
// Teleport directions (0 keeps the party's own).
enum : int { kGoUp = 1, kGoRight = 2, kGoDown = 3, kGoLeft = 4 };
// Move-route codes.
enum : int { kRouteFaceUp = 12, kRouteFaceRight = 13, kRouteFaceDown = 14, kRouteFaceLeft = 15, kRouteWait = 23 };
inline constexpr int kTargetThisEvent = 10005;

// Appends lines to a script at the current indent.
class ScriptWriter {
public:
    // Starts the script afresh (a new page holds the one-line empty script).
    explicit ScriptWriter(TQelEventScriptList& out) : out_(out) { out_.Clear(); }

    ScriptWriter& line(int code, std::string text = {}, std::vector<int32_t> params = {});
    // A message of up to four lines.
    ScriptWriter& message(std::initializer_list<std::string> lines);
    ScriptWriter& face(const std::string& sheet, int index, bool right = false);
    ScriptWriter& noFace();
    // Show Choices with its case lines; body(writer, i) writes the body of
    // choice i (4: the cancel case, present with cancel mode 5).
    void choices(const std::vector<std::string>& texts, int cancelMode,
                 const std::function<void(ScriptWriter&, int)>& body);
    // Conditional branch with an optional else part.
    void branch(std::vector<int32_t> condition, const std::function<void(ScriptWriter&)>& then,
                const std::function<void(ScriptWriter&)>& otherwise = {}, std::string text = {});
    void battleBranch(std::vector<int32_t> condition, const std::function<void(ScriptWriter&)>& then);
    // Lines written by body one indent deeper.
    void nested(const std::function<void()>& body);

    // op 0 on, 1 off, 2 toggle.
    ScriptWriter& switches(int first, int last, int op);
    // var[id] op= operand (source 0 constant a, 1 var[a], 3 random a..b).
    ScriptWriter& variable(int id, int op, int source, int a, int b = 0);
    ScriptWriter& gold(int amount);
    ScriptWriter& items(int item, int count);
    ScriptWriter& joinParty(int hero);
    ScriptWriter& teleport(int map, int x, int y, int direction);
    ScriptWriter& sound(std::string_view name, int volume);
    ScriptWriter& music(std::string_view name, int fadeMs);
    ScriptWriter& wait(int tenths);
    // A forced route of plain codes for a character (10005 the event itself).
    ScriptWriter& route(int target, std::vector<int32_t> codes, bool repeat, bool skip);
    // The closing line of every script.
    ScriptWriter& end();

private:
    TQelEventScriptList& out_;
    int indent_ = 0;
};

// Map events: a new event (the next id) and its pages.
TQelEventItem& addEvent(TQelMap& map, const std::string& name, int x, int y);
TQelEventPageItem& addPage(TQelEventItem& event, int id);
void setLook(TQelEventPageItem& page, std::string_view sheet, int index, int facing, uint8_t moveType,
             uint8_t trigger, uint8_t layer);

// ------------------------------------------------------------ places
namespace town {
inline constexpr int kWidth = 40, kHeight = 30;
inline constexpr int kGateX = 19, kGateY = 29;  // two cells wide
inline constexpr int kStartX = 19, kStartY = 24;
inline constexpr int kInnX = 3, kInnY = 3, kInnDoorX = 6, kInnDoorY = 7;        // house 7 wide, 5 high
inline constexpr int kElderHouseX = 29, kElderHouseY = 3, kElderDoorX = 32, kElderDoorY = 7;
inline constexpr int kShopHouseX = 3, kShopHouseY = 19, kItemShopX = 6, kItemShopY = 24;
inline constexpr int kSmithHouseX = 29, kSmithHouseY = 19, kSmithX = 32, kSmithY = 24;
inline constexpr int kCounterY = 25;
inline constexpr int kFountainX = 17, kFountainY = 11;  // pond 6 x 3
inline constexpr int kSquareX = 13, kSquareY = 9, kSquareW = 14, kSquareH = 7;
inline constexpr int kRoadY = 16;                        // two rows
inline constexpr int kWellX = 9, kWellY = 12;
inline constexpr int kCrystalX = 24, kCrystalY = 14;
inline constexpr int kPriestX = 23, kPriestY = 10;
inline constexpr int kFarmX = 12, kFarmY = 21;           // fenced 7 x 6
inline constexpr int kChestX = 11, kChestY = 6;
}  // namespace town

namespace house {
inline constexpr int kWidth = 24, kHeight = 15;
inline constexpr int kExitY = 13;
inline constexpr int kInnLeft = 1, kInnRight = 10, kElderLeft = 13, kElderRight = 22;
inline constexpr int kInnExitX = 5, kElderExitX = 17;
inline constexpr int kInnCounterY = 6;
inline constexpr int kInnkeeperX = 3, kInnkeeperY = 5;
inline constexpr int kElderX = 15, kElderY = 6;
inline constexpr int kMiraX = 20, kMiraY = 5;
}  // namespace house

namespace field {
inline constexpr int kWidth = 60, kHeight = 45;
inline constexpr int kTownX = 25, kTownY = 28;  // the door of the town's picture
inline constexpr int kCaveX = 44, kCaveY = 17;  // the cave mouth
inline constexpr int kRiverX = 38;              // two columns, from the falls down
inline constexpr int kRiverTop = 16, kRiverBendY = 25;
inline constexpr int kBridgeY = 22;
inline constexpr int kBoatX = 39, kBoatY = 24;
inline constexpr int kShipX = 56, kShipY = 30;
inline constexpr int kAirshipX = 20, kAirshipY = 31;
inline constexpr int kBoulderX = 30, kBoulderY = 19;
inline constexpr int kCampX = 33, kCampY = 27;
// The dark forest (an area of the field with its own troops).
inline constexpr int kForestLeft = 9, kForestTop = 9, kForestRight = 27, kForestBottom = 24;
}  // namespace field

namespace cave {
inline constexpr int kWidth = 40, kHeight = 30;
inline constexpr int kEntryX = 5, kEntryY = 3;
inline constexpr int kChestX = 33, kChestY = 6;
inline constexpr int kCrystalX = 8, kCrystalY = 24;
inline constexpr int kBossX = 30, kBossY = 22;
}  // namespace cave

}  // namespace tools
