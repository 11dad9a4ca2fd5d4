#pragma once
// The effects that event scripts put on the whole screen: a colour tone
// that glides to a target, a flash that fades out (once or repeating), a
// horizontal shake, a battle animation played on the map, and the weather
// (rain, snow, fog, sandstorm) with its particles.
//
// The field and battle scenes call Update once per frame and draw the map
// animation and the weather at their place in the frame; the live map
// passes its scrolling on through the Scroll* calls. Pictures, the map,
// characters and battlers read the current tone, the flash and the shake
// offset from here.
//
// Saved as one chunk list (entry 102 of a save file); chunks equal to their
// default are left out on writing.
#include <array>
#include <cstdint>

#include "database/Catalog.h"
#include "graphics/GR_Animation.h"
#include "media/NimbraSheet.h"

// What the screen needs of a map character that a map animation plays on:
// where it stands on the screen and a flash of its own. The map characters
// implement it; the live map finds them by target (TQelgMap::CharacterForTarget).
class TQelgScreenTarget {
public:
    virtual ~TQelgScreenTarget() = default;
    virtual int ScreenX() const = 0;
    virtual int ScreenY() const = 0;
    virtual void StartFlash(int red, int green, int blue, int strength, int frames) = 0;
};

// Animation targets that are not live events.
inline constexpr int kScreenTargetParty = 10001;
inline constexpr int kScreenTargetBoat = 10002;
inline constexpr int kScreenTargetShip = 10003;
inline constexpr int kScreenTargetAirship = 10004;

struct TQelgWeatherParticle {
    int32_t Life = 0;
    int32_t X = 0;
    int32_t Y = 0;
    int32_t Alpha = 0;
    double Fx = 0, Fy = 0, Vx = 0, Vy = 0;
};

class TQelgScreen : public TCatalogBaseItem {
public:
    enum : int { wtNone = 0, wtRain = 1, wtSnow = 2, wtFog = 3, wtSandstorm = 4 };
    static constexpr int ParticleCount = 255;
    // The weather field the rain and snow particles live in; it is tiled
    // over the screen and scrolls with the map (offsets in sixteenths).
    static constexpr int WeatherFieldWidth = 320;
    static constexpr int WeatherFieldHeight = 160;
    static constexpr int WeatherOffsetXRange = WeatherFieldWidth * 16;   // 5120
    static constexpr int WeatherOffsetYRange = WeatherFieldHeight * 16;  // 2560

    // Builds the drop and noise sheets (the noise once per object), then Reset.
    TQelgScreen();

    // ------------------------------------------------------------ saved
    int32_t TargetRed = 100, TargetGreen = 100, TargetBlue = 100, TargetSaturation = 100;
    double CurrentRed = 100, CurrentGreen = 100, CurrentBlue = 100, CurrentSaturation = 100;
    int32_t TintFrames = 0;
    int32_t FlashMode = 0;  // 0 once, 1 repeating, 2 stopped
    int32_t FlashRed = 0, FlashGreen = 0, FlashBlue = 0;
    double FlashStrength = 0;
    int32_t FlashFrames = 0;
    int32_t ShakeMode = 0;  // 0 once, 1 continuous
    int32_t ShakeStrength = 0, ShakeSpeed = 0;
    int32_t ShakeOffsetX = 0;
    int32_t ShakeOffsetY = 0;
    int32_t ShakeFrames = 0;
    int32_t WeatherOffsetX = 0;  // 0..5119
    int32_t WeatherOffsetY = 0;  // 0..2559
    int32_t AnimationId = 0;
    int32_t AnimationTarget = 0;
    int32_t AnimationCounter = 0;
    bool AnimationRunning = false;
    bool AnimationWholeScreen = false;
    int32_t Weather = 0;          // wtNone .. wtSandstorm
    int32_t WeatherStrength = 0;  // 0 weak, 1 medium, 2 strong

    // -------------------------------------------------------- not saved
    double FlashRepeatStrength = 0;
    int32_t FlashRepeatFrames = 0;
    int32_t FogOpacity1 = 0, FogOpacity2 = 0;
    TQelAnimationGraphic AnimationPlayer;
    // Index 0 unused; 1..255. The x fields of 1 and 2 double as the fog
    // drift counters.
    std::array<TQelgWeatherParticle, ParticleCount + 1> Particles{};
    TNimbraSheet DropSheet;   // 6x26: the rain streak (0,0 6x24), the snowflake (0,24 2x2)
    TNimbraSheet NoiseSheet;  // 16x18: fog noise (rows 0..15), grain colours (row 16..17)

    static TRect RainDropRect() { return Bounds(0, 0, 6, 24); }
    static TRect SnowFlakeRect() { return Bounds(0, 24, 2, 2); }

    // ------------------------------------------------ record operations
    // Tone 100, every other saved field 0 / false, no repeat flash, and new
    // random particles.
    void Reset() override;
    void DescribeField(int id, TCatalogVarData& d, bool reading) override;

    // ------------------------------------------------------------- tone
    void StartTint(int red, int green, int blue, int saturation, int frames);
    int GetTintRed() const;
    int GetTintGreen() const;
    int GetTintBlue() const;
    int GetTintSaturation() const;

    // ------------------------------------------------------------ flash
    void StartFlash(int red, int green, int blue, double strength, int frames, int mode);
    void StopFlash();
    int GetFlashStrength() const;

    // ------------------------------------------------------------ shake
    void StartShake(int strength, int speed, int frames, int mode);
    void StopShake();

    // ---------------------------------------------------- map animation
    // Raises the database's "does not exist" message for an unknown id and
    // the image loader's error for an image that cannot be loaded.
    void PlayAnimation(int animationId, bool mirror, int target, bool wholeScreen);
    // After a save was read: binds the player again (mirror off).
    void RebindAnimation();
    void DrawAnimation(TNimbraBoard& board);

    // ---------------------------------------------------------- weather
    void SetWeather(int type, int strength);
    void ApplyWeatherPalette();
    void UpdateWeather();
    void DrawWeather(TNimbraBoard& board);

    // Map scrolling by n sixteenths of a pixel.
    void ScrollDown(int n);
    void ScrollUp(int n);
    void ScrollRight(int n);
    void ScrollLeft(int n);

    // Once per frame: tint, flash, shake, map animation, weather.
    void Update();

protected:
    // Brings values a damaged save may hold back into the ranges the
    // updates and draws rely on.
    void AfterLoad() override;

private:
    void NewParticles();
    // The sheet's first colour control := current tone with the flash blend.
    void ApplyScreenColors(TNimbraSheet& sheet) const;
    void DrawParticleField(TNimbraBoard& board, const TRect& rect, int lastParticle, int maxLife, int opacityStep);
    void DrawFogAndSand(TNimbraBoard& board);
};

// The one screen record. Its owner is the save data; until that exists the
// main form creates and frees it with these.
extern TQelgScreen* QelgScreen;
// One frame of a shake (the screen's and a battler's): the offset moves by
// at most strength * speed / 4 + 1 toward a sine of the frames left,
// scaled to 2 * strength + 1. Worked in 64 bits; callers bound the result.
int64_t NextShakeOffset(int64_t offset, int frames, int strength, int speed);

void CreateScreenRecord();
void FreeScreenRecord();
