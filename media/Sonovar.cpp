/*
 * Forwards plain function calls to a single shared TAudioSonovar and turns its ordinary exceptions
 * into false or 0. SonovarCreate and SonovarFree manage the global pointer. The other routines
 * hand a small lambda to WithInstance, which checks the pointer, makes the call and deals with
 * what it throws.
 */
#include "media/Sonovar.h"

#include "media/AudioSonovar.h"
#include "platform/SysUtils.h"

TAudioSonovar* SonovarInstance = nullptr;

namespace {

// Calls f on the instance; false (or 0) without one or on any failure, but
// the game's control-flow exceptions still unwind.
template <class R, class F>
R WithInstance(F&& f)
{
    if (!SonovarInstance) return R{};
    try {
        return f(*SonovarInstance);
    } catch (const EControlFlow&) {
        // This handler has to come before the catch-all, which would otherwise turn a control-flow
        // exception into an ordinary failure.
        throw;
    } catch (...) {
        return R{};
    }
}

}  // namespace

bool SonovarCreate()
{
    // A second call keeps the existing instance, so false does not always mean that there is no
    // audio.
    if (SonovarInstance) return false;
    try {
        // The pointer is assigned only once the constructor has returned; if that throws, it stays
        // null and creation can be tried again.
        SonovarInstance = new TAudioSonovar;
        return true;
    } catch (const EControlFlow&) {
        throw;
    } catch (...) {
        return false;
    }
}

bool SonovarFree()
{
    if (!SonovarInstance) return false;
    TAudioSonovar* doomed = SonovarInstance;
    // Cleared before the delete, so a routine called while the destructor runs finds no instance
    // instead of a half-destroyed one.
    SonovarInstance = nullptr;
    delete doomed;
    return true;
}

bool SonovarOpenMidi() { return WithInstance<bool>([](TAudioSonovar& s) { return s.OpenMidi(); }); }
bool SonovarOpenWave() { return WithInstance<bool>([](TAudioSonovar& s) { return s.OpenWave(); }); }
bool SonovarCloseWave() { return WithInstance<bool>([](TAudioSonovar& s) { return s.CloseWave(); }); }

bool SonovarPlayMusic(const std::string& path)
{
    return WithInstance<bool>([&](TAudioSonovar& s) { return s.PlayMusic(path); });
}

bool SonovarFadeInMusic(int ms) { return WithInstance<bool>([=](TAudioSonovar& s) { return s.FadeInMusic(ms); }); }
bool SonovarFadeOutMusic(int ms) { return WithInstance<bool>([=](TAudioSonovar& s) { return s.FadeOutMusic(ms); }); }

bool SonovarSetMusicVolume(int percent)
{
    return WithInstance<bool>([=](TAudioSonovar& s) { return s.SetMusicVolume(percent); });
}

bool SonovarSetMusicTempo(int percent)
{
    return WithInstance<bool>([=](TAudioSonovar& s) { return s.SetMusicTempo(percent); });
}

bool SonovarSetMusicBalance(int balance)
{
    return WithInstance<bool>([=](TAudioSonovar& s) { return s.SetMusicBalance(balance); });
}

bool SonovarStopMusic() { return WithInstance<bool>([](TAudioSonovar& s) { return s.StopMusic(); }); }
bool SonovarIsMusicPlaying() { return WithInstance<bool>([](TAudioSonovar& s) { return s.IsMusicPlaying(); }); }
bool SonovarHasMusicLooped() { return WithInstance<bool>([](TAudioSonovar& s) { return s.HasMusicLooped(); }); }

bool SonovarPlaySound(const std::string& path, int volume, int tempo, int balance)
{
    return WithInstance<bool>([&](TAudioSonovar& s) { return s.PlaySound(path, volume, tempo, balance); });
}

bool SonovarStopSounds() { return WithInstance<bool>([](TAudioSonovar& s) { return s.StopSounds(); }); }

bool SonovarPreloadSound(const std::string& path)
{
    return WithInstance<bool>([&](TAudioSonovar& s) { return s.PreloadSound(path); });
}

bool SonovarUnpinSound(const std::string& path)
{
    return WithInstance<bool>([&](TAudioSonovar& s) { return s.UnpinSound(path); });
}

// An answer of 0 can be a real position, a missing instance or a failure.
int SonovarGetMusicPosition() { return WithInstance<int>([](TAudioSonovar& s) { return s.GetMusicPosition(); }); }
