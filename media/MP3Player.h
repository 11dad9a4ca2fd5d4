// The MP3 player: one song at a time, decoded into a stream voice of the
// audio device's mixer and repeated endlessly: the voice goes back to the
// start of the stream on the audio thread, without a gap, and the player's
// 50 ms main-thread timer records that the music has looped. A stream the
// decoder cannot get past stops sounding there (said once on standard
// error); that is not the song's end. Volume, balance, tempo (the playback
// rate, which also changes the pitch) and fades as for the other music
// players.
#pragma once

#include <cstdint>
#include <string>

#include "media/NimbraDraw.h"  // EDirectShowError, shared with movie playback
#include "platform/Mixer.h"
#include "platform/SysUtils.h"
#include "platform/Timers.h"

class TMP3Player {
public:
    // Opens the audio device; raises EDirectShowError "Unable to use
    // DirectShow" when there is none. A file that cannot be played raises
    // EDirectShowError with the decoder's own reason.
    TMP3Player();
    ~TMP3Player();
    TMP3Player(const TMP3Player&) = delete;
    TMP3Player& operator=(const TMP3Player&) = delete;

    void Play(const std::string& fileName);
    void Stop();
    void FadeIn(uint32_t ms);
    void FadeOut(uint32_t ms);
    void SetVolume(int percent);
    void SetBalance(int balance);
    void SetTempo(int percent);
    // Seconds into the song (only asked while Playing).
    double Position() const;
    void UpdateVolume();
    // The timer's check: Looped once the song has gone back to its start.
    void CheckCompletion();

    // The mixer's stream voice of the current song (0 when none).
    platform::Mixer::VoiceId Voice() const { return Stream; }

    bool Playing = false;
    bool Looped = false;
    int Balance = 0;
    int Volume = 0;
    int TempoPercent = 100;
    bool FadingIn = false;
    bool FadingOut = false;
    uint32_t FadeDuration = 0;
    int FadeLevel = 0;
    uint32_t FadeStartTime = 0;

private:
    void ApplyBalance();
    void ApplyTempo();

    platform::Mixer::VoiceId Stream = 0;
    int StreamRate = 44100;
    std::string SongName;
    bool FailureReported = false;
    platform::TimerId Timer = 0;
};
