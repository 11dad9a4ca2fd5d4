/*
 * Routes game audio to the MIDI, WAVE or MP3 player and turns a player's exception into a false
 * answer. PlayMusic stops the old song, then picks a player from the new file's first four bytes
 * and its extension. Settings go to whichever players exist; a null pointer stands for a player
 * that is not open. Sounds look for a slot that already holds the file before AllocSoundSlot hands
 * out another. Both rely on ExpandFileName, whose result is the key for slots, pins and failure
 * reports.
 */
#include "media/AudioSonovar.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>

#include "media/MP3Player.h"
#include "media/MidiPlay.h"
#include "media/WavePlayer.h"
#include "platform/AudioDevice.h"
#include "platform/Files.h"
#include "platform/SysUtils.h"

namespace {

// Runs f; a failure of a player becomes false. The game's control-flow
// exceptions (reset, abort, battle end) still unwind.
template <class F>
bool Guarded(F&& f)
{
    // The order of the handlers matters: with the catch-all first, a reset or an abort would end
    // here as a plain false.
    try {
        return f();
    } catch (const EControlFlow&) {
        throw;
    } catch (...) {
        return false;
    }
}

std::string LowerExtension(const std::string& path)
{
    // The extension keeps its dot, so "Song.MP3" gives ".mp3". The unsigned char parameter keeps
    // bytes above 127 from reaching tolower as negative values, which is undefined behaviour.
    std::string ext = std::filesystem::path(path).extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return ext;
}

}  // namespace

std::string ExpandFileName(const std::string& path)
{
    // A path that names a file as it stands keeps its bytes: a name found on
    // disk may hold a raw '\' (the trail byte of a CP932 character).
    std::error_code exists;
    // With the error_code overload a failed lookup counts as "does not exist" instead of throwing,
    // and the path then goes through toSlashes.
    std::filesystem::path p(std::filesystem::exists(path, exists) ? path : platform::toSlashes(path));
    if (p.is_relative()) {
        std::error_code ec;
        std::filesystem::path cwd = std::filesystem::current_path(ec);
        if (!ec) p = cwd / p;
    }
    // This works on the text alone and follows no links: from the folder /game,
    // "Sound/../Music/a.mid" becomes "/game/Music/a.mid" whether or not the file exists.
    return p.lexically_normal().string();
}

void TAudioSonovar::ReportUnplayable(const std::string& fullPath, const std::string& why)
{
    // insert answers false in second when the path is already in the set, which is what limits the
    // report to once per file.
    if (!Reported.insert(fullPath).second) return;
    std::string text = why;
    // Line breaks inside a player's message become spaces, so each report stays on one line.
    std::replace(text.begin(), text.end(), '\r', ' ');
    std::replace(text.begin(), text.end(), '\n', ' ');
    std::fprintf(stderr, "Cannot play %s: %s\n", fullPath.c_str(), text.c_str());
}

template <class F>
void TAudioSonovar::Loading(const std::string& fullPath, F&& load)
{
    try {
        load();
    } catch (const EControlFlow&) {
        throw;
    } catch (const std::exception& e) {
        if (platform::fileExists(fullPath)) ReportUnplayable(fullPath, e.what());
        // The caller's Guarded turns this into false. Passing it on also keeps the caller from
        // playing or pinning something that did not load.
        throw;
    }
}

TAudioSonovar::TAudioSonovar()
{
    // Without an MP3 player the facade simply has no MP3 support.
    Guarded([this] {
        Mp3 = std::make_unique<TMP3Player>();
        return true;
    });
}

TAudioSonovar::~TAudioSonovar()
{
    try {
        // The players go before the device: the MP3 player's destructor still destroys its voice
        // in the device's mixer.
        Mp3.reset();
        CloseMidi();
        CloseWave();
        platform::AudioDevice::instance().close();
    } catch (...) {
        // Nothing of a closing player may escape a destructor.
    }
}

bool TAudioSonovar::OpenMidi()
{
    return Guarded([this] {
        // A second call keeps the open player and its song. If the constructor throws, Midi stays
        // null and the answer is false.
        if (!Midi) Midi = std::make_unique<TMidiPlayer>();
        return true;
    });
}

bool TAudioSonovar::OpenWave()
{
    return Guarded([this] {
        if (!Wave) Wave = std::make_unique<TWavePlayer>();
        Wave->SetSoundCount(kSoundSlots);
        return true;
    });
}

bool TAudioSonovar::CloseMidi()
{
    return Guarded([this] {
        Midi.reset();
        return true;
    });
}

bool TAudioSonovar::CloseWave()
{
    return Guarded([this] {
        Wave.reset();
        // The slots went with the player; pins on them would only keep
        // empty slots from being handed out.
        Pinned.fill(false);
        return true;
    });
}

bool TAudioSonovar::PlayMusic(const std::string& path)
{
    return Guarded([&] {
        // The old song stops before the new file is looked at, so a missing or unplayable file
        // leaves silence.
        StopMusic();
        const std::string full = ExpandFileName(path);
        const std::vector<uint8_t> head = platform::readFilePrefix(full, 4);
        if (head.size() < 4) {
            if (platform::fileExists(full)) ReportUnplayable(full, "not a MIDI, WAVE or MP3 file");
            return false;
        }
        const std::string id(head.begin(), head.end());
        // The first bytes win over the extension: with the WAVE player open, a RIFF file named
        // "a.mp3" goes to that player.
        const bool mp3 = LowerExtension(full) == ".mp3";
        if (id == "MThd" && Midi) {
            Loading(full, [&] { Midi->Open(full); });
            // Damage inside the tracks leaves a song of no events, which
            // plays nothing; the answer stays true.
            if (Midi->GetStatus().EventCount == 0) ReportUnplayable(full, "Invalid MIDI File");
            Midi->Play();
            return true;
        }
        if (id == "RIFF" && Wave) {
            Loading(full, [&] { Wave->Music->Load(full); });
            // The numbers are volume, tempo and balance, as in PlaySound. MIDI songs also start
            // from 100, 100 and 50, while the MP3 player keeps its settings from song to song, so
            // values meant for a new song are set after this call.
            Wave->Music->Play(100, 100, 50, true);
            return true;
        }
        if (mp3 && Mp3) {
            Loading(full, [&] { Mp3->Play(full); });
            return true;
        }
        // Without the player a file calls for, the missing device or
        // soundfont has been reported already.
        if (id != "MThd" && id != "RIFF" && !mp3) ReportUnplayable(full, "not a MIDI, WAVE or MP3 file");
        return false;
    });
}

bool TAudioSonovar::StopMusic()
{
    return Guarded([this] {
        if (Mp3) Mp3->Stop();
        if (Wave) Wave->Music->Stop();
        if (Midi) Midi->Stop();
        return true;
    });
}

bool TAudioSonovar::FadeInMusic(int ms)
{
    return Guarded([&] {
        // A negative length must become 0 before the cast: -1 would turn into 4294967295 ms.
        const int d = std::max(ms, 0);
        if (Mp3) Mp3->FadeIn(uint32_t(d));
        if (Wave) Wave->Music->FadeIn(uint32_t(d));
        if (Midi) Midi->FadeIn(d);
        return true;
    });
}

bool TAudioSonovar::FadeOutMusic(int ms)
{
    return Guarded([&] {
        const int d = std::max(ms, 0);
        if (Mp3) Mp3->FadeOut(uint32_t(d));
        if (Wave) Wave->Music->FadeOut(uint32_t(d));
        if (Midi) Midi->FadeOut(d);
        return true;
    });
}

bool TAudioSonovar::SetMusicVolume(int percent)
{
    return Guarded([&] {
        if (Mp3) Mp3->SetVolume(percent);
        if (Midi) Midi->SetVolume(percent);
        if (Wave) Wave->Music->SetVolume(-1, percent);
        return true;
    });
}

bool TAudioSonovar::SetMusicTempo(int percent)
{
    return Guarded([&] {
        if (Mp3) Mp3->SetTempo(percent);
        if (Midi) Midi->SetTempo(percent);
        if (Wave) Wave->Music->SetTempo(-1, percent);
        return true;
    });
}

bool TAudioSonovar::SetMusicBalance(int balance)
{
    return Guarded([&] {
        if (Mp3) Mp3->SetBalance(balance);
        if (Midi) Midi->SetBalance(balance);
        if (Wave) Wave->Music->SetBalance(-1, balance);
        return true;
    });
}

bool TAudioSonovar::IsMusicPlaying()
{
    return Guarded([this] {
        // Both the MP3 and the MIDI player stay "playing" from Play until Stop, even after a song
        // without a loop has run out; HasMusicLooped tells of the end.
        return (Mp3 && Mp3->Playing) || (Wave && Wave->Music->IsPlaying()) || (Midi && Midi->Playing());
    });
}

bool TAudioSonovar::HasMusicLooped()
{
    // WAVE music never reports a loop.
    return Guarded([this] { return (Mp3 && Mp3->Looped) || (Midi && Midi->Looped()); });
}

// Finds the lowest slot holding the file, pinned or not, sounding or not. The path must already
// have gone through ExpandFileName, because names are compared byte for byte.
int TAudioSonovar::FindSoundSlot(const std::string& fullPath) const
{
    if (!Wave || fullPath.empty()) return -1;
    for (int i = 0; i < Wave->SoundCount(); ++i)
        if (Wave->GetSound(i)->FileName == fullPath) return i;
    return -1;
}

int TAudioSonovar::FindPinnedSlot(const std::string& fullPath) const
{
    if (!Wave || fullPath.empty()) return -1;
    // Pinned has kSoundSlots entries, so the search stays within it even if the player has more
    // slots.
    const int n = std::min(Wave->SoundCount(), kSoundSlots);
    for (int i = 0; i < n; ++i)
        if (Pinned[size_t(i)] && Wave->GetSound(i)->FileName == fullPath) return i;
    return -1;
}

// Hands out the first slot that is neither pinned nor sounding. A pin is a preference, not a
// guarantee: when no such slot is left, the round below may pick a pinned one.
int TAudioSonovar::AllocSoundSlot()
{
    if (!Wave) return -1;
    const int n = std::min(Wave->SoundCount(), kSoundSlots);
    // This also protects the remainder below from dividing by zero.
    if (n == 0) return -1;
    for (int i = 0; i < n; ++i) {
        if (!Pinned[size_t(i)] && !Wave->GetSound(i)->IsPlaying()) {
            NextSlot = i;
            return i;
        }
    }
    // Every slot is pinned or sounding: go round from the last one handed out.
    NextSlot = (NextSlot + 1) % n;
    // With 16 slots, slot 15 is followed by (15 + 1) % 16 = 0.
    return NextSlot;
}

bool TAudioSonovar::PlaySound(const std::string& path, int volume, int tempo, int balance)
{
    return Guarded([&] {
        const std::string full = ExpandFileName(path);
        // A file that is still in a slot plays from there without being read again.
        int slot = FindSoundSlot(full);
        if (slot < 0) {
            slot = AllocSoundSlot();
            if (slot < 0) return false;
            Loading(full, [&] { Wave->GetSound(slot)->Load(full); });
        }
        Wave->GetSound(slot)->Play(volume, tempo, balance, false);
        return true;
    });
}

bool TAudioSonovar::StopSounds()
{
    return Guarded([this] {
        if (Wave)
            for (int i = 0; i < Wave->SoundCount(); ++i) Wave->GetSound(i)->Stop();
        return true;
    });
}

bool TAudioSonovar::PreloadSound(const std::string& path)
{
    return Guarded([&] {
        const std::string full = ExpandFileName(path);
        // An existing copy is not looked for, so preloading a file twice normally pins two slots,
        // and each needs its own UnpinSound.
        const int slot = AllocSoundSlot();
        if (slot >= 0) {
            Loading(full, [&] { Wave->GetSound(slot)->Load(full); });
            // The pin comes after the load, so a file that fails to load pins nothing.
            Pinned[size_t(slot)] = true;
        }
        return true;
    });
}

bool TAudioSonovar::UnpinSound(const std::string& path)
{
    return Guarded([&] {
        const int slot = FindPinnedSlot(ExpandFileName(path));
        // Only the flag changes. The sound stays loaded, and PlaySound can find it until the slot
        // is given to another file.
        if (slot >= 0) Pinned[size_t(slot)] = false;
        return true;
    });
}

int TAudioSonovar::GetMusicPosition()
{
    int result = 0;
    if (!Guarded([&] {
            // The cast drops the fraction: 12.9 seconds is reported as 12.
            if (Mp3 && Mp3->Playing) result = int(Mp3->Position());
            if (Wave && Wave->Music->IsPlaying()) result = int(Wave->Music->Position());
            return true;
        }))
        result = 0;
    // A MIDI song answers in ticks instead of seconds.
    Guarded([&] {
        // This has a guard of its own so that a failing MP3 or WAVE player cannot hide the MIDI
        // position.
        if (Midi && Midi->Playing()) result = int(Midi->CurrentTick());
        return true;
    });
    return result;
}
