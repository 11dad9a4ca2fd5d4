// The audio facade: the one object through which the game plays audio. It
// owns the MIDI player, the WAVE player (sixteen sound-effect slots and a
// music buffer) and the MP3 player. A song goes to the player its file's
// first bytes (or, for MP3, its extension) call for; music settings go to
// all three players; sounds go to slots reused by file name, some pinned.
// Every operation that answers true or false catches the players' failures
// and answers false.
#pragma once

#include <array>
#include <memory>
#include <set>
#include <string>

class TMidiPlayer;
class TWavePlayer;
class TMP3Player;

class TAudioSonovar {
public:
    static constexpr int kSoundSlots = 16;

    TAudioSonovar();
    ~TAudioSonovar();
    TAudioSonovar(const TAudioSonovar&) = delete;
    TAudioSonovar& operator=(const TAudioSonovar&) = delete;

    bool OpenMidi();
    bool OpenWave();
    bool CloseMidi();
    bool CloseWave();

    bool PlayMusic(const std::string& path);
    bool StopMusic();
    bool FadeInMusic(int ms);
    bool FadeOutMusic(int ms);
    bool SetMusicVolume(int percent);
    bool SetMusicTempo(int percent);
    bool SetMusicBalance(int balance);
    bool IsMusicPlaying();
    bool HasMusicLooped();

    int FindSoundSlot(const std::string& fullPath) const;
    int FindPinnedSlot(const std::string& fullPath) const;
    int AllocSoundSlot();
    bool PlaySound(const std::string& path, int volume, int tempo, int balance);
    bool StopSounds();
    bool PreloadSound(const std::string& path);
    bool UnpinSound(const std::string& path);
    int GetMusicPosition();

    std::unique_ptr<TMidiPlayer> Midi;
    std::unique_ptr<TWavePlayer> Wave;
    std::unique_ptr<TMP3Player> Mp3;
    std::array<bool, kSoundSlots> Pinned{};
    int NextSlot = 0;

private:
    // Says once per file why a file that exists could not be played (the
    // callers only learn "false"; a missing file is theirs to report, since
    // they know the resource's name).
    void ReportUnplayable(const std::string& fullPath, const std::string& why);
    // Runs load(); when it fails on a file that exists, says why, then
    // passes the failure on.
    template <class F>
    void Loading(const std::string& fullPath, F&& load);
    std::set<std::string> Reported;
};

// The path made absolute (from the working folder) with "." and ".."
// steps resolved and '\' read as '/' (unless the path names a file as it
// stands).
std::string ExpandFileName(const std::string& path);
