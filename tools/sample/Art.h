#pragma once
// The sample game's artwork: every image asset drawn by code as an 8-bit
// indexed picture (ArtCanvas.h) and written into the game folder's asset
// folders. The names below are the file names (without extension) that the
// database and the maps refer to; the chip tables say what each tile of the
// tileset shows and how it should be passable.
//
// All sheets share one palette (ArtCanvas.h, sharedPalette); index 0 is a
// magenta used nowhere else and is the transparent colour of every sheet.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tools/sample/ArtCanvas.h"

namespace tools {

enum class ArtFormat { Xyz, Png };

struct ArtImage {
    std::string folder;  // "ChipSet", "CharSet", ...
    std::string name;    // file name without extension
    ArtFormat format = ArtFormat::Png;
    Canvas image;
    std::string fileName() const { return name + (format == ArtFormat::Xyz ? ".xyz" : ".png"); }
};

// Every asset, in a fixed order; the same bytes on every call.
std::vector<ArtImage> drawAllArt();
// The file bytes of one asset (XYZ or 8-bit PNG).
std::vector<uint8_t> encodeArt(const ArtImage& image);
// Writes every asset into <gameFolder>/<folder>/<name>.<ext>, creating the
// folders. Returns the paths written.
std::vector<std::string> writeArt(const std::string& gameFolder);

// The single pieces (each returns the finished picture).
Canvas drawTileset();
Canvas drawHeroSheet();
Canvas drawTownSheet();
Canvas drawObjectSheet();
Canvas drawVehicleSheet();
Canvas drawHeroFaces();
Canvas drawTownFaces();
Canvas drawSystemGraphic();
Canvas drawSystem2Graphic();
Canvas drawTitleScreen();
Canvas drawGameOverScreen();
Canvas drawMonster(int which);      // 0..kMonsterCount-1
Canvas drawBackdrop(int which);     // 0..kBackdropCount-1
Canvas drawBattleAnimation(int which);  // 0..kBattleAnimationCount-1 (96x96 cells)
Canvas drawLargeBattleAnimation();  // 128x128 cells
Canvas drawBattler(int hero);       // 0..3
Canvas drawWeaponSheet();
Canvas drawPicture(int which);      // 0..1
Canvas drawPanorama();
Canvas drawFrameGraphic();

// ---------------------------------------------------------------- file names
inline constexpr std::string_view kChipSetWorld = "World";         // ChipSet, XYZ
inline constexpr std::string_view kCharSetHeroes = "Heroes";       // CharSet
inline constexpr std::string_view kCharSetTown = "Townsfolk";      // CharSet
inline constexpr std::string_view kCharSetObjects = "Objects";     // CharSet
inline constexpr std::string_view kCharSetVehicles = "Vehicles";   // CharSet
inline constexpr std::string_view kFaceSetHeroes = "HeroFaces";    // FaceSet, 192x48
inline constexpr std::string_view kFaceSetTown = "TownFaces";      // FaceSet, 192x96
inline constexpr std::string_view kSystemGraphic = "Velmor";       // System, XYZ 160x80
inline constexpr std::string_view kSystem2Graphic = "Velmor2";     // System2, XYZ 80x96
inline constexpr std::string_view kTitleScreen = "Title";          // Title, 320x240
inline constexpr std::string_view kGameOverScreen = "GameOver";    // GameOver, 320x240
inline constexpr std::string_view kPanoramaSky = "Sky";            // Panorama, 320x240
inline constexpr std::string_view kFrameGraphic = "Border";        // Frame, 320x240
inline constexpr std::string_view kBattleWeapons = "Weapons";      // BattleWeapon, 192 x 64 rows

// Character indexes on the hero sheet (kCharSetHeroes).
inline constexpr int kHeroAren = 0;   // swordsman, red tunic
inline constexpr int kHeroLysa = 1;   // mage, purple robe and pointed hat
inline constexpr int kHeroBorin = 2;  // armoured fighter, helmet
inline constexpr int kHeroMira = 3;   // healer, white and green
inline constexpr int kElderMan = 4;   // old man with a beard
inline constexpr int kElderWoman = 5; // old woman
inline constexpr int kBoy = 6;
inline constexpr int kGirl = 7;

// Character indexes on the townsfolk sheet (kCharSetTown).
inline constexpr int kTownShopkeeper = 0;  // apron, behind a counter
inline constexpr int kTownInnkeeper = 1;   // long brown robe
inline constexpr int kTownGuard = 2;       // helmet and blue tabard
inline constexpr int kTownFarmer = 3;      // straw hat
inline constexpr int kTownWoman = 4;       // green dress
inline constexpr int kTownMan = 5;         // blue shirt
inline constexpr int kTownPriest = 6;      // white robe
inline constexpr int kTownSmith = 7;       // weapon seller, leather apron

// Character indexes on the object sheet (kCharSetObjects). Objects do not
// walk: the four facings are their states, the three patterns a shimmer or
// flicker where they have one. Facing 2 (down) is the resting state.
inline constexpr int kObjChest = 0;    // down closed, left opening, right almost open, up open
inline constexpr int kObjDoor = 1;     // wooden door: down closed .. up open (same order)
inline constexpr int kObjGate = 2;     // iron gate: down closed .. up open
inline constexpr int kObjCrystal = 3;  // save crystal, patterns glow (all facings alike)
inline constexpr int kObjFire = 4;     // camp fire, patterns flicker
inline constexpr int kObjLever = 5;    // down: lever off, up: lever on
inline constexpr int kObjBoulder = 6;  // a round boulder
inline constexpr int kObjSparkle = 7;  // a sparkle on the ground (hidden item)

// Character indexes on the vehicle sheet (kCharSetVehicles); patterns animate.
inline constexpr int kVehicleBoat = 0;
inline constexpr int kVehicleShip = 1;
inline constexpr int kVehicleAirship = 2;

// Face indexes: kFaceSetHeroes 0..3 are the four heroes (in kHero* order);
// kFaceSetTown 0..7 are the townsfolk in kTown* order.

// Monsters (folder "Monster"), PNG, transparent background.
inline constexpr int kMonsterCount = 8;
inline constexpr std::array<std::string_view, kMonsterCount> kMonsterNames = {
    "Slime", "Bat", "Wolf", "Goblin", "Mushroom", "Skeleton", "Golem", "Dragon"};

// Battle backdrops (folder "Backdrop"), 320x160.
inline constexpr int kBackdropCount = 3;
inline constexpr std::array<std::string_view, kBackdropCount> kBackdropNames = {"Grassland", "Cave", "Town"};

// Battle animation sheets (folder "Battle"): 5 cells of 96x96 per row,
// cells numbered row by row (pattern p = column p mod 5, row p div 5).
// Each runs its cells in order: kBattleAnimationCells cells.
inline constexpr int kBattleAnimationCount = 5;
inline constexpr std::array<std::string_view, kBattleAnimationCount> kBattleAnimationNames = {
    "Slash", "Fire", "Ice", "Heal", "Thunder"};
inline constexpr std::array<int, kBattleAnimationCount> kBattleAnimationCells = {5, 8, 8, 10, 7};
// Large-cell animation (folder "Battle2"): 5 cells of 128x128 per row.
inline constexpr std::string_view kLargeAnimationName = "Burst";
inline constexpr int kLargeAnimationCells = 8;

// Hero battlers (folder "BattleCharSet"): one sheet per hero, 144 x 48 rows,
// each row three 48x48 frames of one pose, the hero facing left (toward the
// monsters). Row order:
inline constexpr std::array<std::string_view, 4> kBattlerNames = {"BattleAren", "BattleLysa", "BattleBorin", "BattleMira"};
inline constexpr int kBattlerStand = 0, kBattlerAttackRight = 1, kBattlerAttackLeft = 2, kBattlerSkill = 3,
                     kBattlerDead = 4, kBattlerDamaged = 5, kBattlerCondition = 6, kBattlerDefend = 7,
                     kBattlerWalkForward = 8, kBattlerWalkBack = 9, kBattlerVictory = 10, kBattlerItem = 11,
                     kBattlerRows = 12;

// Weapon sprites (kBattleWeapons): rows of three 64x64 frames (a swing),
// drawn for a battler facing left.
inline constexpr int kWeaponSword = 0, kWeaponStaff = 1, kWeaponAxe = 2, kWeaponMace = 3, kWeaponBow = 4,
                     kWeaponArrow = 5, kWeaponDagger = 6, kWeaponRows = 7;

// Pictures (folder "Picture"), transparent background.
inline constexpr std::array<std::string_view, 2> kPictureNames = {"Letter", "Crystal"};

// ---------------------------------------------------------------- the tileset
// Tile ids as stored in the map layers. Water: kind * 1000 + shape; animated
// tiles 3000 + 50 * n; autotiles 4000 + 50 * block + shape (shape 0..49);
// lower chips 5000 + k; upper chips 10000 + u.
inline constexpr int autoTile(int block, int shape) { return 4000 + 50 * block + shape; }

// Water kinds: 0 pond water with a grassy bank, 1 water with a sandy beach,
// 2 deep sea (same banks as kind 0, darker centre). None is passable on foot;
// the boat passes 0 and 1, the ship all three.
inline constexpr int kWaterPond = 0, kWaterBeach = 1000, kWaterDeep = 2000;

// Animated tiles: 3000 waterfall (not passable), 3050 camp fire on dirt (not
// passable), 3100 flowers swaying on grass (passable).
inline constexpr int kAnimWaterfall = 3000, kAnimFire = 3050, kAnimFlowers = 3100;

// Autotile blocks (autoTile(block, shape)). Each is drawn over the ground it
// usually borders, given in brackets.
enum AutoBlock : int {
    kAutoDirt = 0,       // dirt path [grass]; passable
    kAutoTallGrass = 1,  // tall dark grass [grass]; passable, good as a bush (half-hidden feet)
    kAutoSand = 2,       // sand [grass]; passable
    kAutoCobble = 3,     // cobbled road [grass]; passable
    kAutoCaveFloor = 4,  // cave floor [rock]; passable
    kAutoRock = 5,       // rock mass seen from above [cave floor]; not passable
    kAutoHedge = 6,      // hedge [grass]; not passable
    kAutoWoodFloor = 7,  // wooden floor [dark wall edge]; passable
    kAutoCarpet = 8,     // red carpet [wooden floor]; passable
    kAutoStoneWall = 9,  // town wall seen from above [grass]; not passable
    kAutoSnow = 10,      // snow [grass]; passable
    kAutoSwamp = 11,     // poison swamp [grass]; passable
};

struct ChipInfo {
    int tile;            // tile id in the map layer
    const char* name;
    const char* shows;
    bool passable;
    bool above;          // drawn above the characters (passability bit 16)
};

// Lower-layer chips: tile 5000 + k.
inline constexpr int kChipGrass = 5000, kChipGrassFlowers = 5001, kChipGrassTufts = 5002, kChipDirt = 5003,
    kChipSand = 5004, kChipField = 5005, kChipPaving = 5006, kChipCobble = 5007, kChipWoodFloor = 5008,
    kChipStoneFloor = 5009, kChipCaveFloor = 5010, kChipCavePebbles = 5011,
    kChipRedRoofRidgeLeft = 5012, kChipRedRoofRidge = 5013, kChipRedRoofRidgeRight = 5014,
    kChipBlueRoofRidgeLeft = 5015, kChipBlueRoofRidge = 5016, kChipBlueRoofRidgeRight = 5017,
    kChipRedRoofLeft = 5018, kChipRedRoof = 5019, kChipRedRoofRight = 5020,
    kChipBlueRoofLeft = 5021, kChipBlueRoof = 5022, kChipBlueRoofRight = 5023,
    kChipRedRoofEaveLeft = 5024, kChipRedRoofEave = 5025, kChipRedRoofEaveRight = 5026,
    kChipBlueRoofEaveLeft = 5027, kChipBlueRoofEave = 5028, kChipBlueRoofEaveRight = 5029,
    kChipHouseWallLeft = 5030, kChipHouseWall = 5031, kChipHouseWallRight = 5032, kChipHouseWindow = 5033,
    kChipHouseDoor = 5034, kChipHouseDoorOpen = 5035,
    kChipStoneWallLeft = 5036, kChipStoneWall = 5037, kChipStoneWallRight = 5038, kChipStoneWindow = 5039,
    kChipStoneDoor = 5040, kChipSignPotion = 5041, kChipSignSword = 5042, kChipSignInn = 5043,
    kChipInteriorWall = 5044, kChipInteriorWallBase = 5045, kChipRockFace = 5046, kChipRockFaceBase = 5047,
    kChipTownWallFace = 5048, kChipCaveEntrance = 5049, kChipStairsDown = 5050, kChipStairsUp = 5051,
    kChipBridgeH = 5052, kChipBridgeV = 5053, kChipDoorMat = 5054, kChipCounter = 5055;
inline constexpr int kLowerChipsDrawn = 56;  // 5056..5143 repeat plain grass

inline constexpr ChipInfo kLowerChips[] = {
    {kChipGrass, "Grass", "short grass", true, false},
    {kChipGrassFlowers, "GrassFlowers", "grass with small white and yellow flowers", true, false},
    {kChipGrassTufts, "GrassTufts", "grass with darker tufts", true, false},
    {kChipDirt, "Dirt", "bare dirt", true, false},
    {kChipSand, "Sand", "sand", true, false},
    {kChipField, "Field", "tilled field rows", true, false},
    {kChipPaving, "Paving", "square paving stones (town square)", true, false},
    {kChipCobble, "Cobble", "cobblestones", true, false},
    {kChipWoodFloor, "WoodFloor", "wooden floor boards", true, false},
    {kChipStoneFloor, "StoneFloor", "indoor stone floor tiles", true, false},
    {kChipCaveFloor, "CaveFloor", "dark cave floor", true, false},
    {kChipCavePebbles, "CavePebbles", "cave floor with pebbles", true, false},
    {kChipRedRoofRidgeLeft, "RedRoofRidgeLeft", "red roof, top row, left end", false, false},
    {kChipRedRoofRidge, "RedRoofRidge", "red roof, top row (ridge)", false, false},
    {kChipRedRoofRidgeRight, "RedRoofRidgeRight", "red roof, top row, right end", false, false},
    {kChipBlueRoofRidgeLeft, "BlueRoofRidgeLeft", "blue roof, top row, left end", false, false},
    {kChipBlueRoofRidge, "BlueRoofRidge", "blue roof, top row (ridge)", false, false},
    {kChipBlueRoofRidgeRight, "BlueRoofRidgeRight", "blue roof, top row, right end", false, false},
    {kChipRedRoofLeft, "RedRoofLeft", "red roof, middle rows, left end", false, false},
    {kChipRedRoof, "RedRoof", "red roof, middle rows", false, false},
    {kChipRedRoofRight, "RedRoofRight", "red roof, middle rows, right end", false, false},
    {kChipBlueRoofLeft, "BlueRoofLeft", "blue roof, middle rows, left end", false, false},
    {kChipBlueRoof, "BlueRoof", "blue roof, middle rows", false, false},
    {kChipBlueRoofRight, "BlueRoofRight", "blue roof, middle rows, right end", false, false},
    {kChipRedRoofEaveLeft, "RedRoofEaveLeft", "red roof, bottom row (eave), left end", false, false},
    {kChipRedRoofEave, "RedRoofEave", "red roof, bottom row (eave)", false, false},
    {kChipRedRoofEaveRight, "RedRoofEaveRight", "red roof, bottom row (eave), right end", false, false},
    {kChipBlueRoofEaveLeft, "BlueRoofEaveLeft", "blue roof, bottom row (eave), left end", false, false},
    {kChipBlueRoofEave, "BlueRoofEave", "blue roof, bottom row (eave)", false, false},
    {kChipBlueRoofEaveRight, "BlueRoofEaveRight", "blue roof, bottom row (eave), right end", false, false},
    {kChipHouseWallLeft, "HouseWallLeft", "timber-framed house wall, left corner", false, false},
    {kChipHouseWall, "HouseWall", "timber-framed house wall", false, false},
    {kChipHouseWallRight, "HouseWallRight", "timber-framed house wall, right corner", false, false},
    {kChipHouseWindow, "HouseWindow", "house wall with a window", false, false},
    {kChipHouseDoor, "HouseDoor", "wooden house door (put the entrance event here)", true, false},
    {kChipHouseDoorOpen, "HouseDoorOpen", "open house door", true, false},
    {kChipStoneWallLeft, "StoneWallLeft", "stone building wall, left corner", false, false},
    {kChipStoneWall, "StoneWall", "stone building wall", false, false},
    {kChipStoneWallRight, "StoneWallRight", "stone building wall, right corner", false, false},
    {kChipStoneWindow, "StoneWindow", "stone wall with an arched window", false, false},
    {kChipStoneDoor, "StoneDoor", "arched double door in a stone wall", true, false},
    {kChipSignPotion, "SignPotion", "house wall with an item-shop sign (potion)", false, false},
    {kChipSignSword, "SignSword", "stone wall with a weapon-shop sign (sword)", false, false},
    {kChipSignInn, "SignInn", "house wall with an inn sign (bed)", false, false},
    {kChipInteriorWall, "InteriorWall", "inside wall, papered", false, false},
    {kChipInteriorWallBase, "InteriorWallBase", "inside wall, bottom row with skirting board", false, false},
    {kChipRockFace, "RockFace", "rock cliff face", false, false},
    {kChipRockFaceBase, "RockFaceBase", "rock cliff face, bottom row", false, false},
    {kChipTownWallFace, "TownWallFace", "front face of the town wall", false, false},
    {kChipCaveEntrance, "CaveEntrance", "dark cave mouth in a rock face", true, false},
    {kChipStairsDown, "StairsDown", "stairs leading down (hole with steps)", true, false},
    {kChipStairsUp, "StairsUp", "stone stairs leading up", true, false},
    {kChipBridgeH, "BridgeH", "wooden bridge over water, walked left-right", true, false},
    {kChipBridgeV, "BridgeV", "wooden bridge over water, walked up-down", true, false},
    {kChipDoorMat, "DoorMat", "door mat on wooden floor (indoor exit)", true, false},
    {kChipCounter, "Counter", "shop counter on wooden floor (talk across it)", false, false},
};

// Upper-layer chips: tile 10000 + u. Upper chip 0 is empty.
inline constexpr int kUpperNone = 10000, kUpperTreeTop = 10001, kUpperTreeTrunk = 10002,
    kUpperBigTreeTopLeft = 10003, kUpperBigTreeTopRight = 10004, kUpperBigTreeBottomLeft = 10005,
    kUpperBigTreeBottomRight = 10006, kUpperBush = 10007, kUpperFlowersRed = 10008,
    kUpperFlowersYellow = 10009, kUpperFlowersBlue = 10010, kUpperSign = 10011, kUpperFenceLeft = 10012,
    kUpperFence = 10013, kUpperFenceRight = 10014, kUpperFencePost = 10015, kUpperFenceVertical = 10016,
    kUpperChestClosed = 10017, kUpperChestOpen = 10018, kUpperBarrel = 10019, kUpperPot = 10020,
    kUpperCrate = 10021, kUpperLampTop = 10022, kUpperLampPost = 10023, kUpperBoulder = 10024,
    kUpperStump = 10025, kUpperStalagmite = 10026, kUpperMushrooms = 10027, kUpperWell = 10028,
    kUpperTable = 10029, kUpperChair = 10030, kUpperBedTop = 10031, kUpperBedBottom = 10032,
    kUpperShelfTop = 10033, kUpperShelfBottom = 10034, kUpperGrave = 10035, kUpperHay = 10036,
    kUpperRoofChimney = 10037;
inline constexpr int kUpperChipsDrawn = 38;  // the rest are empty

inline constexpr ChipInfo kUpperChips[] = {
    {kUpperNone, "None", "nothing (clear)", true, false},
    {kUpperTreeTop, "TreeTop", "crown of a small tree; put over the tile above a TreeTrunk", true, true},
    {kUpperTreeTrunk, "TreeTrunk", "trunk and lower crown of a small tree", false, false},
    {kUpperBigTreeTopLeft, "BigTreeTopLeft", "big tree 2x2, top left", true, true},
    {kUpperBigTreeTopRight, "BigTreeTopRight", "big tree 2x2, top right", true, true},
    {kUpperBigTreeBottomLeft, "BigTreeBottomLeft", "big tree 2x2, bottom left (trunk)", false, false},
    {kUpperBigTreeBottomRight, "BigTreeBottomRight", "big tree 2x2, bottom right (trunk)", false, false},
    {kUpperBush, "Bush", "round bush", false, false},
    {kUpperFlowersRed, "FlowersRed", "red flowers", true, false},
    {kUpperFlowersYellow, "FlowersYellow", "yellow flowers", true, false},
    {kUpperFlowersBlue, "FlowersBlue", "blue flowers", true, false},
    {kUpperSign, "Sign", "wooden sign post", false, false},
    {kUpperFenceLeft, "FenceLeft", "wooden fence, left end", false, false},
    {kUpperFence, "Fence", "wooden fence, horizontal", false, false},
    {kUpperFenceRight, "FenceRight", "wooden fence, right end", false, false},
    {kUpperFencePost, "FencePost", "single fence post", false, false},
    {kUpperFenceVertical, "FenceVertical", "wooden fence, vertical", false, false},
    {kUpperChestClosed, "ChestClosed", "treasure chest, closed", false, false},
    {kUpperChestOpen, "ChestOpen", "treasure chest, open and empty", false, false},
    {kUpperBarrel, "Barrel", "barrel", false, false},
    {kUpperPot, "Pot", "clay pot", false, false},
    {kUpperCrate, "Crate", "wooden crate", false, false},
    {kUpperLampTop, "LampTop", "lamp of a lamp post (above the LampPost tile)", true, true},
    {kUpperLampPost, "LampPost", "lamp post", false, false},
    {kUpperBoulder, "Boulder", "boulder", false, false},
    {kUpperStump, "Stump", "tree stump", false, false},
    {kUpperStalagmite, "Stalagmite", "stalagmite (caves)", false, false},
    {kUpperMushrooms, "Mushrooms", "small mushrooms", true, false},
    {kUpperWell, "Well", "stone well", false, false},
    {kUpperTable, "Table", "wooden table", false, false},
    {kUpperChair, "Chair", "wooden chair", false, false},
    {kUpperBedTop, "BedTop", "bed, head end (pillow)", false, false},
    {kUpperBedBottom, "BedBottom", "bed, foot end", false, false},
    {kUpperShelfTop, "ShelfTop", "book shelf, top half", false, false},
    {kUpperShelfBottom, "ShelfBottom", "book shelf, bottom half", false, false},
    {kUpperGrave, "Grave", "grave stone", false, false},
    {kUpperHay, "Hay", "hay bale", false, false},
    {kUpperRoofChimney, "RoofChimney", "chimney to set on a roof (drawn above characters)", false, true},
};

}  // namespace tools
