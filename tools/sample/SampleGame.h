#pragma once
// The sample game: a complete small game folder written by code. The
// database, the map tree, the maps with their events, the music and the
// sounds are laid out here; the images come from the artwork (Art.h).
//
// Everything is deterministic: the same program writes the same bytes.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class TQelMap;
class TQelMapTreeList;
class TQelEventScriptList;

namespace tools {

// ------------------------------------------------------------------ files
inline constexpr std::string_view kGameTitle = "Velmor Sample Quest";

// Music (folder "Music"), standard MIDI files with a controller-111 loop.
inline constexpr std::string_view kMusicTitle = "Title";
inline constexpr std::string_view kMusicTown = "Town";
inline constexpr std::string_view kMusicField = "Field";
inline constexpr std::string_view kMusicBattle = "Battle";
inline constexpr std::string_view kMusicVictory = "Victory";
inline constexpr std::string_view kMusicInn = "Inn";
inline constexpr std::string_view kMusicGameOver = "GameOver";
inline constexpr std::string_view kMusicCave = "Cave";
inline constexpr std::string_view kMusicVoyage = "Voyage";
inline constexpr std::array<std::string_view, 9> kMusicNames = {kMusicTitle, kMusicTown,     kMusicField,
                                                                 kMusicBattle, kMusicVictory, kMusicInn,
                                                                 kMusicGameOver, kMusicCave, kMusicVoyage};

// Sounds (folder "Sound"), 16-bit mono PCM WAVE files at 22050 Hz.
inline constexpr std::array<std::string_view, 26> kSoundNames = {
    "Cursor",  "Decision", "Cancel", "Buzzer",  "BattleStart", "Escape", "Attack",  "Hit",   "HeroHit",
    "Miss",    "Defeat",   "ItemUse", "Critical", "Fanfare",   "LevelUp", "GetItem", "Door",  "Chest",
    "Save",    "Fire",     "Ice",    "Thunder", "Heal",        "Slash",  "Splash",  "Poison"};

// ------------------------------------------------------------------ ids
// Maps (map ids = map-tree ids).
enum SampleMap : int {
    kMapField = 1,   // the looping field with the vehicles: the top of the tree
    kMapTown = 2,    // Brookhaven, the start (under the field)
    kMapHouse = 3,   // the inn inside Brookhaven (under the town)
    kMapForest = 4,  // an area of the field with its own troops
    kMapCave = 5,    // the random dungeon (under the field)
    kMapHall = 6,    // the Hall of Scripts (under the town, SampleShowcase.h)
};
// The maps that have a file of their own (the area has none).
inline constexpr std::array<int, 5> kMapFileIds = {kMapField, kMapTown, kMapHouse, kMapCave, kMapHall};

// Heroes.
enum SampleHero : int { kHeroIdAren = 1, kHeroIdLysa = 2, kHeroIdBorin = 3, kHeroIdMira = 4, kSampleHeroCount = 4 };

// Switches the events use (switch ids).
enum SampleSwitch : int {
    kSwIntroDone = 1,
    kSwChestTown = 2,
    kSwChestCave = 3,
    kSwRain = 4,
    kSwLanternLit = 5,
    kSwMetElder = 6,
    kSwGolemBeaten = 7,
    kSwStoryStep = 8,
    kSwChildTagged = 9,
    kSampleSwitchCount = 20,
};
enum SampleVariable : int {
    kVarGuess = 1,
    kVarSteps = 2,
    kVarPartyX = 3,
    kVarPartyY = 4,
    kVarRainTimer = 5,
    kSampleVariableCount = 20,
};

// Common events.
enum SampleCommonEvent : int { kCommonIntro = 1, kCommonRain = 2, kCommonHealParty = 3, kCommonDefeat = 4 };

// Items the events hand out or sell.
enum SampleItem : int {
    kItemPotion = 1,
    kItemEther = 2,
    kItemAntidote = 3,
    kItemFeather = 4,
    kItemElixir = 5,
    kItemShortSword = 6,
    kItemOakStaff = 7,
    kItemGreatAxe = 8,
    kItemLeatherShield = 9,
    kItemLeatherArmor = 10,
    kItemRobe = 11,
    kItemIronHelm = 12,
    kItemFeatherCap = 13,
    kItemSpeedRing = 14,
    kItemAmulet = 15,
    kItemFireBook = 16,
    kItemStrengthSeed = 17,
    kItemThunderOrb = 18,
    kItemLantern = 19,
    kItemOldKey = 20,
    kItemMace = 21,
    kItemBow = 22,
    kSampleItemCount = 22,
};

// Monster groups.
enum SampleTroop : int { kTroopSlimes = 1, kTroopBats = 2, kTroopWolves = 3, kTroopCave = 4, kTroopDragon = 5 };

// Terrain ids.
enum SampleTerrain : int {
    kTerrainGrass = 1,
    kTerrainForest = 2,
    kTerrainTown = 3,
    kTerrainSand = 4,
    kTerrainShallows = 5,
    kTerrainSea = 6,
    kTerrainMountain = 7,
    kTerrainCave = 8,
    kTerrainSwamp = 9,
    kTerrainSnow = 10,
    kSampleTerrainCount = 10,
};

// An invisible upper chip that marks a shop counter (talk across it).
inline constexpr int kUpperCounterMark = 10038;

// ------------------------------------------------------------------ building
// The database into the globals of a live TQelDatabaseRoot (its tables are
// refilled); the condition and attribute tables come first, because items
// and skills cut their sets to those tables' sizes when they are saved.
void buildSampleDatabase();
// The database file: the header, then every entry.
std::vector<uint8_t> sampleDatabaseBytes();

// The map tree (entries, tree order, start positions).
void buildSampleMapTree(TQelMapTreeList& tree);
std::vector<uint8_t> sampleMapTreeBytes();

// One map, with its layers shaped and its events placed; the id is one of
// kMapFileIds.
std::unique_ptr<TQelMap> buildSampleMap(int mapId);
std::vector<uint8_t> sampleMapBytes(int mapId);
// Rebuilds both layers of the cave as the player does on a visit, with the
// shared generator seeded by `seed`.
void generateSampleCave(TQelMap& map, uint32_t seed);

// The events of each map (SampleEvents.cpp).
void addTownEvents(TQelMap& map);
void addHouseEvents(TQelMap& map);
void addFieldEvents(TQelMap& map);
void addCaveEvents(TQelMap& map);
// The scripts of the common events and of the troops' battle pages.
void writeCommonEventScript(int commonEventId, TQelEventScriptList& script);
void writeTroopPageScript(int troopId, int pageId, TQelEventScriptList& script);

// Audio (SampleAudio.cpp).
std::vector<uint8_t> composeMusic(std::string_view name);
std::vector<uint8_t> synthesizeSound(std::string_view name);
// A PCM WAVE file of 16-bit mono samples.
std::vector<uint8_t> waveFileBytes(const std::vector<int16_t>& samples, int sampleRate);

// "Velmor.ini".
std::string sampleIniText();

// Writes the whole game into the folder (created when missing): the data
// files, Velmor.ini, the artwork, the music and the sounds. Returns the
// paths written, relative to the folder, in writing order.
std::vector<std::string> writeSampleGame(const std::string& folder);

}  // namespace tools
