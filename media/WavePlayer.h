// The WAVE player: RIFF WAVE files (PCM, or Microsoft ADPCM decoded when
// loaded) played through the mixer of the audio device. A TWaveBuffer holds
// one file in four voices played in turn, so a sound can overlap itself up
// to four times; each voice has its own volume, pan, frequency and fade. A
// 50 ms main-thread timer advances the fades.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/Mixer.h"
#include "platform/SysUtils.h"
#include "platform/Timers.h"

class EDirectSoundError : public Exception {
public:
    using Exception::Exception;
    int ResultCode = 0;
};

class EInvalidWaveFile : public Exception {
public:
    EInvalidWaveFile() : Exception("Invalid wave file") {}
};

// The PCM format of a loaded file (the format tag is always 1).
struct TWaveFormat {
    uint16_t FormatTag = 1;
    uint16_t Channels = 0;
    uint32_t SamplesPerSec = 0;
    uint32_t AvgBytesPerSec = 0;
    uint16_t BlockAlign = 0;
    uint16_t BitsPerSample = 0;
};

// A WAVE file decoded to PCM.
struct TWaveData {
    TWaveFormat Format;
    std::shared_ptr<const platform::PcmBuffer> Pcm;
};

// The loudness of a voice in hundredths of a decibel from a volume and a
// fade level (0..100 each): (volume * level div 100) * 35 - 3500, so 100 %
// is 0 dB and 50 % -17.5 dB, and silence (-10000) when either is 0. The
// MP3 player uses the same curve.
int FadedLoudness(int volume, int fadeLevel);

// How far a fade has come, in percent of its duration (rounded; 100 for a
// duration of 0; not limited to 100).
int FadeProgress(uint32_t now, uint32_t startTime, uint32_t duration);

// Reads a whole RIFF WAVE file held in memory; raises EInvalidWaveFile for
// anything it cannot play.
TWaveData ParseWaveFile(const std::vector<uint8_t>& bytes);

class TWavePlayer;

class TWaveBuffer {
public:
    static constexpr int kVoices = 4;

    explicit TWaveBuffer(TWavePlayer* player);
    ~TWaveBuffer();
    TWaveBuffer(const TWaveBuffer&) = delete;
    TWaveBuffer& operator=(const TWaveBuffer&) = delete;

    void Load(const std::string& fileName);
    void Release();
    void Play(int volume, int tempo, int balance, bool loop);
    void Stop();
    void FadeIn(uint32_t ms);
    void FadeOut(uint32_t ms);
    // index -1 means all four voices.
    void SetBalance(int index, int value);
    void SetVolume(int index, int value);
    void SetTempo(int index, int value);
    bool IsPlaying() const;
    double Position() const;
    void Update();

    // The mixer voice of buffer i (0 when nothing is loaded).
    platform::Mixer::VoiceId Voice(int i) const { return Buffers[size_t(i)]; }

    TWavePlayer* Player;
    std::array<platform::Mixer::VoiceId, kVoices> Buffers{};
    std::string FileName;
    int NextBuffer = 0;
    TWaveFormat Format;
    int SampleRate = 0;
    int BytesPerSecond = 0;
    std::array<int, kVoices> Balance{};
    std::array<int, kVoices> Volume{};
    std::array<int, kVoices> TempoPercent{};
    std::array<bool, kVoices> FadingIn{};
    std::array<bool, kVoices> FadingOut{};
    std::array<uint32_t, kVoices> FadeDuration{};
    std::array<uint32_t, kVoices> FadeLevel{};
    std::array<uint32_t, kVoices> FadeStartTime{};
};

class TWavePlayer {
public:
    // Opens the audio device; raises EDirectSoundError "Unable to use
    // DirectSound" when there is none.
    TWavePlayer();
    ~TWavePlayer();
    TWavePlayer(const TWavePlayer&) = delete;
    TWavePlayer& operator=(const TWavePlayer&) = delete;

    void SetSoundCount(int n);
    int SoundCount() const { return int(Sounds.size()); }
    TWaveBuffer* GetSound(int index) const;
    // The 50 ms timer's work: every buffer's Update, music first.
    void OnTimer();

    platform::Mixer& Mixer() const;

    std::unique_ptr<TWaveBuffer> Music;
    std::vector<std::unique_ptr<TWaveBuffer>> Sounds;
    platform::TimerId Timer = 0;
};
