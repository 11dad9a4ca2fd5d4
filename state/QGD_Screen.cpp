/*
 * Holds the effects laid over the picture (tone, flash, shake, one animation and weather),
 * advances them frame by frame and draws the last two. The start calls only store targets and
 * frame counts; Update then moves the current values one frame, and the getters and draw calls
 * read the result. The pieces share state: the shake offset moves both the animation and the
 * weather, the scroll offsets move the rain, the snow and a whole-screen animation, and a running
 * animation sets the screen flash from inside Update. A load fills the described fields, AfterLoad
 * forces them into ranges the arithmetic can bear, and RebindAnimation gives a saved animation its
 * database record back.
 */
#include "state/QGD_Screen.h"

#include <algorithm>
#include <cmath>

#include "database/QD_Database.h"
#include "platform/IntMath.h"
#include "platform/Random.h"
#include "state/QGD_Map.h"

// Owned here: null until CreateScreenRecord and again after FreeScreenRecord.
TQelgScreen* QelgScreen = nullptr;

namespace {

// A double from game state rounded (ties to even) into [lo, hi]; NaN gives lo.
int RoundInto(double v, double lo, double hi)
{
    // The negated test is what catches NaN, since every comparison with NaN is false; written as v
    // < lo it would let NaN through to the integer cast.
    if (!(v > lo)) v = lo;
    if (v > hi) v = hi;
    return static_cast<int>(Round(v));
}

// The step of a value gliding to its target over `frames` more frames.
// Negative frame counts (only a damaged save holds them) glide at once.
double GlideStep(double target, double value, int frames)
{
    // With frames at 0 the divisor is 1 and the whole remaining distance is taken, so a finished
    // glide keeps its value pinned to the target.
    return (target - value) / (std::max(frames, 0) + 1);
}

// a mod m kept in 0..m-1 whatever the sign of a.
int PositiveMod(int64_t a, int m)
{
    // The C++ remainder takes the sign of a: -5 % 16 is -5, and adding 16 gives 11.
    int64_t r = a % m;
    return static_cast<int>(r < 0 ? r + m : r);
}

uint8_t ByteAngle(int64_t v) { return static_cast<uint8_t>(v & 255); }

// The target is looked up at each use, never kept, so a rebuilt map cannot
// leave a dangling character behind; without a live map there is none.
TQelgScreenTarget* LookupTarget(int target)
{
    // Callers must accept nullptr at any frame, even for a target that was found when the
    // animation started.
    return QelgMap ? QelgMap->CharacterForTarget(target) : nullptr;
}

// Bounds of saved values (see AfterLoad).
constexpr int kShakeLimit = 9999;
constexpr int kShakeFramesLimit = 1 << 24;
constexpr int kAnimationCounterLimit = 1 << 24;

// The layer opacities of fog and sandstorm by weather strength.
constexpr int kFogLayer1[3] = {32, 64, 96};
constexpr int kFogLayer2[3] = {64, 80, 160};

}  // namespace

TQelgScreen::TQelgScreen()
{
    // The top 24 rows hold a slanting streak, one pixel per row, from column 5 in row 0 down to
    // column 0 in row 23. The last two rows hold a 2 by 2 dot in the same colour.
    DropSheet.SetSize(6, 26);
    DropSheet.SetPaletteEntry(1, 255, 255, 255);
    DropSheet.Transparent = true;
    for (int row = 0; row < 24; ++row) DropSheet.GetScanLine(row)[5 - row / 4] = 1;
    for (int row = 24; row < 26; ++row) {
        DropSheet.GetScanLine(row)[0] = 1;
        DropSheet.GetScanLine(row)[1] = 1;
    }
    DropSheet.UpdateColorTable();

    // Rows 0 to 15 are a noise tile of palette entries 1 to 3; rows 16 and 17 hold four one-pixel
    // columns of entries 4 to 7, the sand grains. The pixels are made once, and
    // ApplyWeatherPalette recolours them by changing the entries alone.
    NoiseSheet.SetSize(16, 18);
    NoiseSheet.Transparent = false;
    for (int row = 0; row < 16; ++row)
        for (int col = 0; col < 16; ++col) NoiseSheet.GetScanLine(row)[col] = static_cast<uint8_t>(Random(3) + 1);
    for (int row = 16; row < 18; ++row)
        for (int col = 0; col < 4; ++col) NoiseSheet.GetScanLine(row)[col] = static_cast<uint8_t>(4 + col);
    NoiseSheet.UpdateColorTable();

    Reset();
}

// The values match the defaults in DescribeField, so keep the two in step. AnimationPlayer keeps
// its old animation, but nothing steps or draws it while AnimationRunning is false.
void TQelgScreen::Reset()
{
    TargetRed = TargetGreen = TargetBlue = TargetSaturation = 100;
    CurrentRed = CurrentGreen = CurrentBlue = CurrentSaturation = 100;
    TintFrames = 0;
    FlashMode = FlashRed = FlashGreen = FlashBlue = 0;
    FlashStrength = 0;
    FlashFrames = 0;
    FlashRepeatStrength = 0;
    FlashRepeatFrames = 0;
    ShakeMode = ShakeStrength = ShakeSpeed = ShakeOffsetX = ShakeOffsetY = ShakeFrames = 0;
    WeatherOffsetX = WeatherOffsetY = 0;
    AnimationId = AnimationTarget = AnimationCounter = 0;
    AnimationRunning = false;
    AnimationWholeScreen = false;
    Weather = WeatherStrength = 0;
    NewParticles();
}

void TQelgScreen::NewParticles()
{
    // Particles count from 1. The random lives stagger them, so they do not all run out and
    // restart together.
    for (int i = 1; i <= ParticleCount; ++i) {
        TQelgWeatherParticle& p = Particles[size_t(i)];
        p = TQelgWeatherParticle{};
        p.Life = Random(40);
        p.X = Random(320);
        p.Y = Random(160);
    }
}

// The ids are the keys of the save format, so a field must keep its number. The particles and the
// fog opacities have no id: the former are random, the latter follow from the weather type and
// strength.
void TQelgScreen::DescribeField(int id, TCatalogVarData& d, bool)
{
    switch (id) {
    case 1: d.SetInteger(TargetRed, 100); break;
    case 2: d.SetInteger(TargetGreen, 100); break;
    case 3: d.SetInteger(TargetBlue, 100); break;
    case 4: d.SetInteger(TargetSaturation, 100); break;
    // The current tones are saved as doubles next to their integer targets, so a glide saved
    // halfway goes on from its fractional value.
    case 11: d.SetDouble(CurrentRed, 100); break;
    case 12: d.SetDouble(CurrentGreen, 100); break;
    case 13: d.SetDouble(CurrentBlue, 100); break;
    case 14: d.SetDouble(CurrentSaturation, 100); break;
    case 15: d.SetInteger(TintFrames, 0); break;
    case 20: d.SetInteger(FlashMode, 0); break;
    case 21: d.SetInteger(FlashRed, 0); break;
    case 22: d.SetInteger(FlashGreen, 0); break;
    case 23: d.SetInteger(FlashBlue, 0); break;
    case 24: d.SetDouble(FlashStrength, 0); break;
    case 25: d.SetInteger(FlashFrames, 0); break;
    case 30: d.SetInteger(ShakeMode, 0); break;
    case 31: d.SetInteger(ShakeStrength, 0); break;
    case 32: d.SetInteger(ShakeSpeed, 0); break;
    case 33: d.SetInteger(ShakeOffsetX, 0); break;
    case 34: d.SetInteger(ShakeOffsetY, 0); break;
    case 35: d.SetInteger(ShakeFrames, 0); break;
    case 41: d.SetInteger(WeatherOffsetX, 0); break;
    case 42: d.SetInteger(WeatherOffsetY, 0); break;
    case 43: d.SetInteger(AnimationId, 0); break;
    case 44: d.SetInteger(AnimationTarget, 0); break;
    case 45: d.SetInteger(AnimationCounter, 0); break;
    case 46: d.SetBoolean(AnimationRunning, false); break;
    case 47: d.SetBoolean(AnimationWholeScreen, false); break;
    case 48: d.SetInteger(Weather, 0); break;
    case 49: d.SetInteger(WeatherStrength, 0); break;
    }
}

void TQelgScreen::AfterLoad()
{
    // The offsets are kept in their ranges by the scroll calls; a damaged
    // save must not start them outside (the sums below stay small).
    WeatherOffsetX = PositiveMod(WeatherOffsetX, WeatherOffsetXRange);
    WeatherOffsetY = PositiveMod(WeatherOffsetY, WeatherOffsetYRange);
    ShakeOffsetX = std::clamp(ShakeOffsetX, -65536, 65536);
    // The shake is horizontal only; Update holds this at 0 as well.
    ShakeOffsetY = 0;
    // Scripts give shakes of strength and speed 1..9 and weather strengths
    // 0..2; the shake's steps and the weather's particle counts and
    // opacities are worked from them in 32 bits.
    ShakeStrength = std::clamp(ShakeStrength, -kShakeLimit, kShakeLimit);
    ShakeSpeed = std::clamp(ShakeSpeed, -kShakeLimit, kShakeLimit);
    ShakeFrames = std::clamp(ShakeFrames, 0, kShakeFramesLimit);
    WeatherStrength = std::clamp(WeatherStrength, 0, 2);
    // A map animation runs for twice its frame count; the counter of one
    // that ran that long has stopped it.
    AnimationCounter = std::clamp(AnimationCounter, 0, kAnimationCounterLimit);
    // A NaN or infinite value would never recover, because each glide step is computed from the
    // value itself and would give NaN again.
    for (double* v : {&CurrentRed, &CurrentGreen, &CurrentBlue, &CurrentSaturation})
        if (!std::isfinite(*v)) *v = 100;
    if (!std::isfinite(FlashStrength)) FlashStrength = 0;
}

// ------------------------------------------------------------------ tone

void TQelgScreen::StartTint(int red, int green, int blue, int saturation, int frames)
{
    TargetRed = red;
    TargetGreen = green;
    TargetBlue = blue;
    TargetSaturation = saturation;
    // The current tone is left alone unless frames is 0, so a new tint starts from wherever the
    // previous one had got to.
    TintFrames = frames;
    if (frames == 0) {
        CurrentRed = red;
        CurrentGreen = green;
        CurrentBlue = blue;
        CurrentSaturation = saturation;
    }
}

// The bounds of a million keep the conversion to int in range whatever the double holds.
int TQelgScreen::GetTintRed() const { return RoundInto(CurrentRed, -1e6, 1e6); }
int TQelgScreen::GetTintGreen() const { return RoundInto(CurrentGreen, -1e6, 1e6); }
int TQelgScreen::GetTintBlue() const { return RoundInto(CurrentBlue, -1e6, 1e6); }
int TQelgScreen::GetTintSaturation() const { return RoundInto(CurrentSaturation, -1e6, 1e6); }

// ----------------------------------------------------------------- flash

void TQelgScreen::StartFlash(int red, int green, int blue, double strength, int frames, int mode)
{
    FlashRed = red;
    FlashGreen = green;
    FlashBlue = blue;
    FlashStrength = strength;
    FlashFrames = frames;
    FlashMode = mode;
    // A copy of the starting values, because Update wears down FlashStrength and FlashFrames; mode
    // 1 restarts from these.
    FlashRepeatStrength = strength;
    FlashRepeatFrames = frames;
}

void TQelgScreen::StopFlash()
{
    // Any mode but 1 prevents the restart. The strength is not cleared here: with no frames left,
    // the next Update removes all of it.
    FlashMode = 2;
    FlashFrames = 0;
}

int TQelgScreen::GetFlashStrength() const { return RoundInto(FlashStrength, -1e6, 1e6); }

// ----------------------------------------------------------------- shake

void TQelgScreen::StartShake(int strength, int speed, int frames, int mode)
{
    ShakeStrength = strength;
    ShakeSpeed = speed;
    ShakeFrames = frames;
    ShakeMode = mode;
}

// The offset itself goes back to 0 in the next Update.
void TQelgScreen::StopShake() { ShakeFrames = 0; }

// ---------------------------------------------------------------- update

void TQelgScreen::Update()
{
    // The counters drop before the steps are worked out, so a change over n frames ends exactly on
    // the nth call. A tone going from 100 to 0 in 4 frames divides by 4, 3, 2 and 1 and passes 75,
    // 50, 25 and 0.
    if (TintFrames > 0) --TintFrames;
    if (FlashFrames > 0) --FlashFrames;
    if (ShakeFrames > 0) --ShakeFrames;

    CurrentRed += GlideStep(TargetRed, CurrentRed, TintFrames);
    CurrentGreen += GlideStep(TargetGreen, CurrentGreen, TintFrames);
    CurrentBlue += GlideStep(TargetBlue, CurrentBlue, TintFrames);
    CurrentSaturation += GlideStep(TargetSaturation, CurrentSaturation, TintFrames);

    // Fades in equal parts: strength 30 over 2 frames becomes 15, then 0. In mode 1 the restart
    // below replaces that 0 within the same call, so the flash jumps from 15 back to 30.
    FlashStrength -= FlashStrength / (std::max(FlashFrames, 0) + 1);
    if (FlashFrames < 1 && FlashMode == 1) {
        FlashStrength = FlashRepeatStrength;
        FlashFrames = FlashRepeatFrames;
    }

    // Tested after the decrement, so the last frame of a shake already puts the picture back in
    // place, and a shake of one frame moves nothing.
    if (ShakeFrames > 0) {
        const int64_t x = NextShakeOffset(ShakeOffsetX, ShakeFrames, ShakeStrength, ShakeSpeed);
        ShakeOffsetX = static_cast<int32_t>(std::clamp<int64_t>(x, -65536, 65536));
        ShakeOffsetY = 0;
    } else {
        ShakeOffsetX = 0;
        ShakeOffsetY = 0;
    }

    if (AnimationRunning) {
        ++AnimationCounter;
        const int n = AnimationPlayer.Animation ? AnimationPlayer.Animation->FrameCount() : 0;
        // Each animation frame lasts two counts. With 3 frames, counts 1 to 5 play and count 6
        // stops; without an animation n is 0 and the first call stops it.
        if (AnimationCounter < 2 * n) {
            const int k = AnimationFrameAfter(AnimationCounter);
            const TQelFlash screen = AnimationPlayer.ScreenFlashAt(k);
            // A flash of 0 frames lasts until the next Update, whose fade step removes it whole.
            // This must therefore come after the fade above, or the flash would be gone before it
            // is drawn.
            StartFlash(screen.Red, screen.Green, screen.Blue, screen.Strength, 0, 0);
            // The target may have vanished since PlayAnimation checked it; the screen flash and
            // the sounds carry on without it.
            if (TQelgScreenTarget* character = LookupTarget(AnimationTarget)) {
                const TQelFlash target = AnimationPlayer.TargetFlashAt(k);
                character->StartFlash(target.Red, target.Green, target.Blue, target.Strength, 0);
            }
            // Odd counts only, so the sounds of a frame play once and not on both of its counts.
            if (AnimationCounter % 2 == 1) AnimationPlayer.PlayTimingSounds(k);
        } else {
            AnimationRunning = false;
        }
    }

    UpdateWeather();
}

// ------------------------------------------------------------ animation

void TQelgScreen::PlayAnimation(int animationId, bool mirror, int target, bool wholeScreen)
{
    TQelAnimationItem* animation = QelAnimation ? QelAnimation->AnimationById(animationId) : nullptr;
    // The party and the vehicles always exist; any other target is a live
    // event of the map, which must be there.
    const bool vehicleOrParty = target >= kScreenTargetParty && target <= kScreenTargetAirship;
    // Thrown before any field changes, so a bad target leaves the animation already running
    // untouched.
    if (!vehicleOrParty && !LookupTarget(target)) throw Exception("Event script referenced an event that does not exist.");
    AnimationId = animationId;
    AnimationTarget = target;
    AnimationCounter = 0;
    // Stays false until the player has its new animation; should SetAnimation throw, no half-set
    // animation is left running.
    AnimationRunning = false;
    AnimationPlayer.SetAnimation(animation, mirror ? 1 : 0, false);
    AnimationRunning = true;
    AnimationWholeScreen = wholeScreen;
}

// For use after a load: the id and counter are saved, the player's animation is not. The counter
// is left alone, so the animation resumes where it was saved.
void TQelgScreen::RebindAnimation()
{
    if (!AnimationRunning || AnimationId <= 0) return;
    TQelAnimationItem* animation = QelAnimation ? QelAnimation->FindById(AnimationId) : nullptr;
    if (!animation) {
        // The save names an animation the database no longer has.
        AnimationRunning = false;
        AnimationPlayer.SetAnimation(nullptr, 0, false);
        return;
    }
    AnimationPlayer.SetAnimation(animation, 0, false);
}

void TQelgScreen::DrawAnimation(TNimbraBoard& board)
{
    if (!AnimationRunning || !AnimationPlayer.Animation) return;
    const TQelAnimationItem& animation = *AnimationPlayer.Animation;
    const int k = AnimationFrameAfter(AnimationCounter);
    const bool large = animation.LargeCells;
    const int sx = ShakeOffsetX, sy = ShakeOffsetY;
    if (AnimationWholeScreen) {
        // The scroll offsets are in sixteenths of a pixel. The frame is repeated at every field
        // width and height around them, so copies follow the scrolling and fill in from the sides.
        const int ox = WeatherOffsetX / 16, oy = WeatherOffsetY / 16;
        for (int r = -1; r <= 2; ++r)
            for (int q = -1; q <= 1; ++q)
                AnimationPlayer.DrawFrame(board, ox + q * WeatherFieldWidth + sx, oy + r * WeatherFieldHeight + sy,
                                          large, k);
    } else if (animation.Scope == TQelAnimationItem::asScreen) {
        AnimationPlayer.DrawFrame(board, 160 + sx, 120 + sy, large, k);
    } else if (const TQelgScreenTarget* character = LookupTarget(AnimationTarget)) {
        // Raises the frame above the character's ScreenY: with ScreenY 120, anchor 0 draws at 96,
        // anchor 1 at 108 and any other at 120.
        const int a = animation.Anchor == 0 ? 24 : animation.Anchor == 1 ? 12 : 0;
        AnimationPlayer.DrawFrame(board, character->ScreenX() + sx, character->ScreenY() + sy - a, large, k);
    }
}

// -------------------------------------------------------------- weather

void TQelgScreen::SetWeather(int type, int strength)
{
    // The particles are not restarted, so the new weather takes over those of the old one with
    // their places and remaining lives. A type without a case is stored but neither moves nor
    // draws anything.
    Weather = type;
    // The editor gives 0..2; the particle counts and opacities are worked
    // from it.
    WeatherStrength = std::clamp(strength, 0, 2);
    ApplyWeatherPalette();
}

// Derives the noise colours and both layer opacities from Weather and WeatherStrength. Strength 1,
// for example, gives opacities 64 and 80.
void TQelgScreen::ApplyWeatherPalette()
{
    if (Weather == wtFog) {
        NoiseSheet.SetPaletteEntry(1, 255, 255, 255);
        NoiseSheet.SetPaletteEntry(2, 240, 240, 240);
        NoiseSheet.SetPaletteEntry(3, 230, 230, 230);
    } else if (Weather == wtSandstorm) {
        NoiseSheet.SetPaletteEntry(1, 240, 240, 180);
        NoiseSheet.SetPaletteEntry(2, 230, 230, 170);
        NoiseSheet.SetPaletteEntry(3, 220, 220, 160);
        NoiseSheet.SetPaletteEntry(4, 255, 255, 240);
        NoiseSheet.SetPaletteEntry(5, 255, 255, 32);
        NoiseSheet.SetPaletteEntry(6, 255, 180, 32);
        NoiseSheet.SetPaletteEntry(7, 255, 32, 32);
    } else {
        // Other weathers do not draw the noise sheet, so its old colours and opacities may stay.
        return;
    }
    const size_t s = size_t(std::clamp(WeatherStrength, 0, 2));
    FogOpacity1 = kFogLayer1[s];
    FogOpacity2 = kFogLayer2[s];
    NoiseSheet.UpdateColorTable();
}

void TQelgScreen::UpdateWeather()
{
    switch (Weather) {
    case wtRain:
        // All 100 move whatever the strength, which only decides how many are drawn; 100 is the
        // count drawn at strength 2. A drop lives 12 frames, moving 12 pixels left and 48 down,
        // then waits for a 1 in 10 chance per frame to restart.
        for (int i = 1; i <= 100; ++i) {
            TQelgWeatherParticle& p = Particles[size_t(i)];
            if (p.Life > 0) {
                --p.Life;
                p.X -= 1;
                p.Y += 4;
            } else if (Random(10) == 0) {
                p.Life = 12;
                p.X = Random(320);
                p.Y = Random(160);
            }
        }
        break;
    case wtSnow:
        for (int i = 1; i <= 100; ++i) {
            TQelgWeatherParticle& p = Particles[size_t(i)];
            if (p.Life > 0) {
                --p.Life;
                p.X -= Random(2);
                p.Y += Random(2) + 2;
            } else if (Random(20) == 0) {
                p.Life = 30;
                p.X = Random(320);
                p.Y = Random(160);
            }
        }
        break;
    case wtSandstorm:
        // Particles 1 and 2 are left out because DrawFogAndSand keeps its drift counters in their
        // X.
        for (int i = 3; i <= ParticleCount; ++i) {
            TQelgWeatherParticle& p = Particles[size_t(i)];
            if (p.Life > 0) {
                --p.Life;
                // Fx and Fy act as speeds and Vx and Vy as accelerations. With Vx at 1 the grain
                // moves 1, 2, then 3 pixels; with Vx at 0.25 it first moves in the fourth frame,
                // since only the whole part of the speed is applied.
                p.Fx += p.Vx;
                p.Fy += p.Vy;
                p.X += static_cast<int32_t>(std::trunc(p.Fx));
                p.Y += static_cast<int32_t>(std::trunc(p.Fy));
                p.Alpha += 2;
            } else if (Random(10) == 0) {
                const double c = CosByte(ByteAngle(Random(127) + 1));
                const double s = SinByte(ByteAngle(Random(127) + 1));
                const int r = Random(80) + 16;
                p.Life = 80;
                // Place and acceleration use the same c and s, so a grain starts 16 to 95 units
                // out from the point (160, 0), stretched twice as wide, and flies away from it.
                p.X = static_cast<int32_t>(std::trunc(r * c * 2)) + 160;
                p.Y = static_cast<int32_t>(std::trunc(r * s));
                p.Alpha = 180;
                p.Fx = p.Fy = 0;
                p.Vx = c * 2;
                p.Vy = s * 2;
            }
        }
        break;
    default: break;
    }
}

// Gives the weather sheets the screen's own tone and flash. Called at each draw, since Update
// changes both from frame to frame.
void TQelgScreen::ApplyScreenColors(TNimbraSheet& sheet) const
{
    sheet.ColorControl1.SetAll(GetTintRed(), GetTintGreen(), GetTintBlue(), GetTintSaturation(), FlashRed, FlashGreen,
                               FlashBlue, GetFlashStrength(), true);
}

void TQelgScreen::DrawParticleField(TNimbraBoard& board, const TRect& rect, int lastParticle, int maxLife,
                                    int opacityStep)
{
    ApplyScreenColors(DropSheet);
    const int ox = WeatherOffsetX / 16, oy = WeatherOffsetY / 16;
    const int sx = ShakeOffsetX, sy = ShakeOffsetY;
    lastParticle = std::min(lastParticle, ParticleCount);
    for (int i = 1; i <= lastParticle; ++i) {
        const TQelgWeatherParticle& p = Particles[size_t(i)];
        // The upper limit hides particles whose life was set by a longer-lived weather or by
        // NewParticles until they have aged into range.
        if (p.Life < 1 || p.Life > maxLife) continue;
        // Particles fade as their life runs out. Rain at strength 2 goes from 12 * 7 = 84 down to
        // 7; snow would start at 30 * 9 = 270 and is capped at 255.
        DropSheet.Opacity = std::clamp(p.Life * opacityStep, 0, 255);
        for (int j = -1; j <= 2; ++j)
            for (int k = -1; k <= 1; ++k)
                board.DrawSheet(ox + k * WeatherFieldWidth + p.X + sx, oy + j * WeatherFieldHeight + p.Y + sy,
                                DropSheet, rect);
    }
}

void TQelgScreen::DrawFogAndSand(TNimbraBoard& board)
{
    ApplyScreenColors(NoiseSheet);
    const int sx = ShakeOffsetX, sy = ShakeOffsetY;
    // The drift counters wrap as unsigned words and stay non-negative.
    auto bump = [](int32_t& c) { c = static_cast<int32_t>((static_cast<uint32_t>(c) + 1) & 0x7FFFFFFF); };
    // The counters are borrowed from the two particles the sandstorm leaves alone. Rain may have
    // left a negative X there: -5 becomes 0x7FFFFFFC, so the remainders below stay in 0 to 15.
    // They advance per draw and not per Update, so a second draw in a frame speeds up the drift.
    int32_t& c1 = Particles[1].X;
    int32_t& c2 = Particles[2].X;
    bump(c1);
    bump(c2);
    const TRect noise = Bounds(0, 0, 16, 16);

    NoiseSheet.Opacity = std::clamp(FogOpacity1, 0, 255);
    // One pixel to the right every 4 draws. Going back to 0 after 15 does not show, because the
    // tile is 16 pixels wide.
    const int drift1 = (c1 / 4) % 16;
    for (int r = 0; r <= 14; ++r)
        for (int q = -16; q <= 19; ++q) board.DrawSheet(q * 16 + sx + drift1, r * 16 + sy, NoiseSheet, noise);

    NoiseSheet.Opacity = std::clamp(FogOpacity2, 0, 255);
    // The second layer drifts left at half that speed, hence the 21 columns: 336 pixels less a
    // shift of 15 still cover a width of 320. The wave moves it up and down, one angle step every
    // 32 draws.
    const int drift2 = (c2 / 8) % 16;
    const int wave = static_cast<int>(std::trunc(SinByte(ByteAngle((c1 / 32) % 256)) * 8)) - 4;
    for (int r = -16; r <= 15; ++r)
        for (int q = 0; q <= 20; ++q) board.DrawSheet(q * 16 + sx - drift2, r * 16 + sy + wave, NoiseSheet, noise);

    if (Weather != wtSandstorm) return;
    // Draws up to particle 127, 191 or 255 for strength 0, 1 or 2, within ParticleCount.
    // UpdateWeather moves them all regardless.
    const int last = std::min(ParticleCount, 255 - (2 - WeatherStrength) * 64);
    for (int i = 3; i <= last; ++i) {
        const TQelgWeatherParticle& p = Particles[size_t(i)];
        // Alpha starts at 180 and gains 2 a frame, reaching 340 over a life of 80, so it needs the
        // cap.
        NoiseSheet.Opacity = std::clamp(p.Alpha, 0, 255);
        // The index picks the grain's colour column for good: particle 5 uses column 1, which is
        // palette entry 5.
        board.DrawSheet(p.X + sx, p.Y + sy, NoiseSheet, Bounds(i % 4, 16, 1, 2));
    }
}

void TQelgScreen::DrawWeather(TNimbraBoard& board)
{
    switch (Weather) {
    case wtNone: return;
    case wtRain: DrawParticleField(board, RainDropRect(), WeatherStrength * 40 + 20, 12, WeatherStrength + 5); return;
    case wtSnow: DrawParticleField(board, SnowFlakeRect(), WeatherStrength * 40 + 20, 30, WeatherStrength + 7); return;
    case wtFog:
    case wtSandstorm: DrawFogAndSand(board); return;
    default: return;  // no weather of that type
    }
}

// ------------------------------------------------------------ scrolling

void TQelgScreen::ScrollDown(int n) { WeatherOffsetY = PositiveMod(int64_t(WeatherOffsetY) - n, WeatherOffsetYRange); }
// Up and left add, down and right subtract, and the result wraps into the range: ScrollRight(8)
// from offset 5 gives the range less 3. The sum is made in 64 bits so that no n can overflow it.
void TQelgScreen::ScrollUp(int n) { WeatherOffsetY = PositiveMod(int64_t(WeatherOffsetY) + n, WeatherOffsetYRange); }
void TQelgScreen::ScrollRight(int n) { WeatherOffsetX = PositiveMod(int64_t(WeatherOffsetX) - n, WeatherOffsetXRange); }
void TQelgScreen::ScrollLeft(int n) { WeatherOffsetX = PositiveMod(int64_t(WeatherOffsetX) + n, WeatherOffsetXRange); }

int64_t NextShakeOffset(int64_t offset, int frames, int strength, int speed)
{
    // Only the low byte of the angle counts, so it is worked in wrapping
    // unsigned arithmetic.
    const uint32_t angle = static_cast<uint32_t>(frames) * (static_cast<uint32_t>(speed) + 2u) * 4u;
    // The wave swings wider with strength, and the result below moves toward it by at most one
    // step. Strength 4 and speed 4 give a step of 5, so from offset 0 a target of 9 yields 5,
    // while a target of 3 is reached at once.
    const int64_t target = static_cast<int64_t>(SinByte(ByteAngle(angle)) * (2.0 * strength + 1));
    const int64_t step = (int64_t(strength) * speed) / 4 + 1;
    return std::max<int64_t>(offset - step, std::min<int64_t>(offset + step, target));
}

// Does nothing when the record exists, so its state survives a repeated call.
void CreateScreenRecord()
{
    if (!QelgScreen) QelgScreen = new TQelgScreen;
}

void FreeScreenRecord()
{
    // The global is cleared before the delete, so nothing that runs during destruction can reach
    // the dying record through it. A second call deletes nullptr, which does nothing.
    TQelgScreen* doomed = QelgScreen;
    QelgScreen = nullptr;
    delete doomed;
}
