#pragma once
// The run-time system record of a game in progress: the scene switch of the
// main loop, the frame counter, every switch and variable, the message
// options and the face of event messages, the music that plays and the
// three remembered musics, the game's overrides of the database's musics,
// sounds, transitions and system graphic, the four permissions, the save
// counter and the last save slot.
//
// Every music and sound the game plays goes through here: the getters give
// the game's override where one is set and the database's value otherwise
// (an empty music or sound name, an empty system graphic name and a
// transition of 255 mean "the database's"), and PlayMusic / FadeOutMusic /
// StopMusic are the only road by which scenes and the interpreter start or
// stop music. Audio goes out through the procedural audio interface only.
//
// Saved as one chunk list (entry 101 of a save file). Chunks missing from a
// save keep the new-game values of Reset; chunks equal to their default are
// left out on writing.
#include <array>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "database/Catalog.h"
#include "database/QD_System.h"
#include "graphics/GR_System.h"
#include "media/NimbraSheet.h"

class TQelgSystem : public TCatalogBaseItem {
public:
    // Highest switch and variable id the record keeps; writes above it are
    // ignored (and said so once), so that an id taken from game data cannot
    // make the arrays huge.
    static constexpr int32_t MaxSwitchId = 1 << 20;
    static constexpr int32_t MaxVariableId = 1 << 20;

    // The database music, sound and transition slots, in the order of the
    // database's system record (TQelSystem::MusicAt / SoundAt).
    enum TMusicSlot { msTitle, msBattle, msVictory, msInn, msBoat, msShip, msAirship, msGameOver, MusicSlots };
    enum TSoundSlot {
        ssCursor, ssDecision, ssCancel, ssBuzzer, ssBattleStart, ssEscape, ssEnemyAttack, ssEnemyDamage,
        ssHeroDamage, ssEvasion, ssEnemyDeath, ssItemUse, SoundSlots
    };
    enum TTransitionSlot {
        tsTeleportErase, tsTeleportShow, tsBattleStartErase, tsBattleStartShow, tsBattleEndErase, tsBattleEndShow,
        TransitionSlots
    };
    static constexpr uint8_t NoTransitionOverride = 255;

    // Creates the owned records and sheets, then Reset (which needs the
    // database's system record, QelSystem; without one a reset database
    // record stands in).
    TQelgSystem();
    ~TQelgSystem() override;

    // ------------------------------------------------------------ saved
    uint8_t SceneId = 0;    // 0 field, 1 menu, 2 battle, 3 shop, 4 name entry, 5 save/load, 6 title, 7 game over, 8 debug
    int32_t FrameCount = 0; // main-loop passes; the loop adds 1 per pass (wrapping, as a 32-bit counter)
    std::string SystemGraphicOverride;  // empty: the database's
    int32_t WallpaperStyleOverride = 0; // 0 stretched, 1 tiled; goes with the override
    int32_t FontOverride = 0;           // font kind that goes with the override
    int32_t SwitchCount = 0;
    std::vector<uint8_t> Switches;      // switch n is byte n-1; 1 = on
    int32_t VariableCount = 0;
    std::vector<uint8_t> Variables;     // variable n is the signed 32-bit little-endian word n-1
    int32_t MessageTransparent = 0;
    int32_t MessagePosition = 2;        // 0 top, 1 middle, 2 bottom
    bool MessageAvoidHero = true;
    bool EventsMoveDuringMessage = false;
    std::string FaceName;               // folder "FaceSet"; empty = no face
    int32_t FaceIndex = 0;              // cell: column index mod 4, row index div 4, 48x48
    int32_t FaceOnRight = 0;
    bool FaceMirrored = false;
    bool MessageFromEvent = false;
    bool MusicStopped = false;          // stopped or faded out by a request
    std::array<TQelMusic, MusicSlots> MusicOverrides;  // empty name: not set
    TQelMusic CurrentMusic;             // last requested through PlayMusic
    TQelMusic MusicBeforeBoarding;      // map music to restore on leaving a vehicle
    TQelMusic MusicBeforeBattle;        // map music to restore after a battle
    TQelMusic MemorizedMusic;           // memorized by the event command
    std::array<TQelSound, SoundSlots> SoundOverrides;  // empty name: not set
    std::array<uint8_t, TransitionSlots> TransitionOverrides{};  // 255: not set
    bool TeleportAllowed = true;
    bool EscapeAllowed = true;
    bool SaveAllowed = true;
    bool MenuAllowed = true;
    std::string BattleBackgroundOverride;  // empty: by terrain
    int32_t SaveCount = 0;
    int32_t LastSaveSlot = 1;
    bool BattleWaitMode = false;

    // -------------------------------------------------------- not saved
    TQelSystemGraphic SystemGraphic;  // rebuilt from the fields above
    TNimbraSheet FaceSheet;           // 48x48, Transparent

    // ---------------------------------------------------- record operations
    // New-game values; then reloads the system graphic, pins the menu
    // sounds and clears the face sheet.
    void Reset() override;
    // The fields at their new-game values, nothing loaded.
    void ResetFields();
    // The chunks over new-game values, with the values that choose
    // something later kept in range (last save slot 1..15, message position
    // 0..2, style and font 0 or 1); then the loaded game's menu sounds are
    // pinned in place of the earlier ones and the system graphic and the
    // face are reloaded. Damaged data raises EReadError.
    void LoadFromStream(TReadStream& s) override;
    void DescribeField(int id, TCatalogVarData& d, bool reading) override;

    // ------------------------------------------------ switches, variables
    // Ids from 1; reads outside the arrays give false / 0, writes below 1
    // are ignored, writes above the count grow the array.
    bool GetSwitch(int id) const;
    void SetSwitch(int id, bool value);
    void SetSwitchCount(int n);
    int32_t GetVariable(int id) const;
    void SetVariable(int id, int32_t value);
    void SetVariableCount(int n);

    // ------------------------------------------ system graphic and face
    std::string GetSystemGraphicName();
    std::string GetSystem2GraphicName();
    int GetWallpaperStyle();
    int GetFontKind();
    // Stores the override (cleared when all three equal the database's),
    // then reloads the system graphic.
    void SetSystemGraphic(const std::string& name, int style, int font);
    // Loads the system graphic, its second sheet and the frame graphic, and
    // takes the wallpaper style and font kind; a missing or unreadable file
    // raises the image loader's error.
    void ReloadSystemGraphic();
    // The face cell of FaceName into FaceSheet (mirrored when FaceMirrored);
    // clears the sheet when FaceName is empty. Raises the image loader's
    // error for a face file that cannot be found or read.
    void LoadFaceGraphic();
    bool IsFaceVisible() const { return !FaceName.empty() && MessageFromEvent; }

    // ---------------------------------------------- music and sound requests
    // The file found for the name in "Music" / "Sound" with that kind's
    // extensions; "" when none is found.
    std::string FindMusicFile(const std::string& name);
    std::string FindSoundFile(const std::string& name);
    // Restarts the file when forced, when the music was stopped or when the
    // file name differs from CurrentMusic's ("(OFF)" stops it); always sets
    // volume, tempo and balance; CurrentMusic := music; MusicStopped :=
    // false; the display's frame schedule restarts.
    void PlayMusic(const TQelMusic& music, bool force);
    // Nothing when already stopped; else fades out and sets MusicStopped.
    void FadeOutMusic(int ms);
    void StopMusic();
    // Nothing for "(OFF)".
    void PlaySound(const TQelSound& sound);
    // Pins the current cursor, decision, cancel and buzzer sound files in
    // the audio facade (first unpinning the files this record pinned).
    void PreloadMenuSounds();

    // ------------------------------------------------------- overrides
    TQelMusic& GetTitleMusic() { return MusicOf(msTitle); }
    TQelMusic& GetBattleMusic() { return MusicOf(msBattle); }
    TQelMusic& GetVictoryMusic() { return MusicOf(msVictory); }
    TQelMusic& GetInnMusic() { return MusicOf(msInn); }
    TQelMusic& GetBoatMusic() { return MusicOf(msBoat); }
    TQelMusic& GetShipMusic() { return MusicOf(msShip); }
    TQelMusic& GetAirshipMusic() { return MusicOf(msAirship); }
    TQelMusic& GetGameOverMusic() { return MusicOf(msGameOver); }
    // No setter for the title music.
    void SetBattleMusic(const TQelMusic& m) { SetMusicOf(msBattle, m); }
    void SetVictoryMusic(const TQelMusic& m) { SetMusicOf(msVictory, m); }
    void SetInnMusic(const TQelMusic& m) { SetMusicOf(msInn, m); }
    void SetBoatMusic(const TQelMusic& m) { SetMusicOf(msBoat, m); }
    void SetShipMusic(const TQelMusic& m) { SetMusicOf(msShip, m); }
    void SetAirshipMusic(const TQelMusic& m) { SetMusicOf(msAirship, m); }
    void SetGameOverMusic(const TQelMusic& m) { SetMusicOf(msGameOver, m); }

    TQelSound& GetCursorSound() { return SoundOf(ssCursor); }
    TQelSound& GetDecisionSound() { return SoundOf(ssDecision); }
    TQelSound& GetCancelSound() { return SoundOf(ssCancel); }
    TQelSound& GetBuzzerSound() { return SoundOf(ssBuzzer); }
    TQelSound& GetBattleStartSound() { return SoundOf(ssBattleStart); }
    TQelSound& GetEscapeSound() { return SoundOf(ssEscape); }
    TQelSound& GetEnemyAttackSound() { return SoundOf(ssEnemyAttack); }
    TQelSound& GetEnemyDamageSound() { return SoundOf(ssEnemyDamage); }
    TQelSound& GetHeroDamageSound() { return SoundOf(ssHeroDamage); }
    TQelSound& GetEvasionSound() { return SoundOf(ssEvasion); }
    TQelSound& GetEnemyDeathSound() { return SoundOf(ssEnemyDeath); }
    TQelSound& GetItemUseSound() { return SoundOf(ssItemUse); }
    void SetCursorSound(const TQelSound& s) { SetSoundOf(ssCursor, s); }
    void SetDecisionSound(const TQelSound& s) { SetSoundOf(ssDecision, s); }
    void SetCancelSound(const TQelSound& s) { SetSoundOf(ssCancel, s); }
    void SetBuzzerSound(const TQelSound& s) { SetSoundOf(ssBuzzer, s); }
    void SetBattleStartSound(const TQelSound& s) { SetSoundOf(ssBattleStart, s); }
    void SetEscapeSound(const TQelSound& s) { SetSoundOf(ssEscape, s); }
    void SetEnemyAttackSound(const TQelSound& s) { SetSoundOf(ssEnemyAttack, s); }
    void SetEnemyDamageSound(const TQelSound& s) { SetSoundOf(ssEnemyDamage, s); }
    void SetHeroDamageSound(const TQelSound& s) { SetSoundOf(ssHeroDamage, s); }
    void SetEvasionSound(const TQelSound& s) { SetSoundOf(ssEvasion, s); }
    void SetEnemyDeathSound(const TQelSound& s) { SetSoundOf(ssEnemyDeath, s); }
    void SetItemUseSound(const TQelSound& s) { SetSoundOf(ssItemUse, s); }

    int GetTeleportEraseTransition() { return TransitionOf(tsTeleportErase); }
    int GetTeleportShowTransition() { return TransitionOf(tsTeleportShow); }
    int GetBattleStartEraseTransition() { return TransitionOf(tsBattleStartErase); }
    int GetBattleStartShowTransition() { return TransitionOf(tsBattleStartShow); }
    int GetBattleEndEraseTransition() { return TransitionOf(tsBattleEndErase); }
    int GetBattleEndShowTransition() { return TransitionOf(tsBattleEndShow); }
    void SetTeleportEraseTransition(int v) { SetTransitionOf(tsTeleportErase, v); }
    void SetTeleportShowTransition(int v) { SetTransitionOf(tsTeleportShow, v); }
    void SetBattleStartEraseTransition(int v) { SetTransitionOf(tsBattleStartErase, v); }
    void SetBattleStartShowTransition(int v) { SetTransitionOf(tsBattleStartShow, v); }
    void SetBattleEndEraseTransition(int v) { SetTransitionOf(tsBattleEndErase, v); }
    void SetBattleEndShowTransition(int v) { SetTransitionOf(tsBattleEndShow, v); }

    // The slot-indexed forms of the getters and setters above.
    TQelMusic& MusicOf(TMusicSlot slot);
    void SetMusicOf(TMusicSlot slot, const TQelMusic& music);
    TQelSound& SoundOf(TSoundSlot slot);
    void SetSoundOf(TSoundSlot slot, const TQelSound& sound);
    int TransitionOf(TTransitionSlot slot);
    void SetTransitionOf(TTransitionSlot slot, int value);

    // The database's system record (QelSystem, or a reset stand-in while
    // there is no database).
    TQelSystem& Database();

protected:
    void BeforeSave() override;

private:
    TQelSystem StandInDatabase;
    // The sound files this record has pinned in the audio facade, one per
    // menu sound (cursor, decision, cancel, buzzer); "" for none.
    std::array<std::string, 4> PinnedMenuSounds;
    // Resource names already reported missing (folder/name), so that a
    // missing cursor sound is said once, not on every cursor move.
    std::set<std::string> ReportedMissing;
    bool ReportedSwitchLimit = false;
    bool ReportedVariableLimit = false;

    // The counts within 0..limit and the arrays exactly as long as they say.
    void NormaliseArrays();
    // The loaded values that index something later, within their range.
    void BoundLoadedValues();
    // The path found for the name, or "" (and said once on standard error)
    // when it is in neither the game nor the runtime-package folder.
    std::string FoundFile(const std::string& name, const std::string& folder, const std::string& path);
    // Sets an array to n entries of `width` bytes (new ones 0), n kept
    // within 0..MaxSwitchId.
    void Resize(int n, int32_t& count, std::vector<uint8_t>& bytes, int width, const char* what, bool& reported);
    // Grows the array to hold entry `id`; false (said once) above the limit.
    bool WithinLimit(int id, int32_t& count, std::vector<uint8_t>& bytes, int width, const char* what,
                     bool& reported);
    void PinMenuSound(int index);
    void UnpinMenuSound(int index);
};

// Face cell `index` (four to a row, 48x48) of the sheet `name` in folder
// "FaceSet" into `sheet`; an empty name clears it. A name found in neither
// the game nor the runtime package raises the open error.
void LoadFaceCell(TNimbraSheet& sheet, const std::string& name, int index);

// The one system record. Its owner is the save data; until that exists the
// main form creates and frees it with these (after the database root,
// before anything that plays music or reads switches).
extern TQelgSystem* QelgSystem;
void CreateSystemRecord();
void FreeSystemRecord();
