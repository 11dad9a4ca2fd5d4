#pragma once
// The MIDI sequencer: reads a standard MIDI file whole, merges its tracks
// into one time-ordered list and plays it, looping from the start or from
// the last controller-111 event, with volume, balance, tempo and fades
// applied by rewriting the channel volume and pan messages.
//
// Playback runs in one-millisecond steps (TimerTick). On the synthesizer the
// steps are taken by the audio thread, one per millisecond of rendered
// audio, so the music keeps audio time; a player built on another output is
// stepped by whoever owns it (tests step it by hand).
#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/MidiSynth.h"
#include "platform/SysUtils.h"

// A file that is not a standard MIDI file the player can read.
class EInvalidMidiFile : public Exception {
public:
    EInvalidMidiFile() : Exception("Invalid MIDI File") {}
};

// The MIDI output could not be opened; the message says why.
class EMidiError : public Exception {
public:
    using Exception::Exception;
};

struct TMidiEvent {
    int64_t Tick = 0;          // absolute time in MIDI ticks
    uint32_t ShortMsg = 0;     // status | data1 << 8 | data2 << 16; 0 for meta and system-exclusive events
    int32_t Tempo = 0;         // microseconds per quarter note, tempo meta events only
    int32_t SysExIndex = -1;   // entry in the player's system-exclusive list
    std::vector<uint8_t> Data; // meta: 0xFF, type, data; system-exclusive: status byte, then its bytes
};

// The merged events of a song, at most MaxCount.
class TMidiEventList {
public:
    static constexpr int MaxCount = 100000;
    // Ignored once the list holds MaxCount events.
    void Add(TMidiEvent event);
    // Event `index`, or nullptr outside 0..Count() - 1.
    const TMidiEvent* Get(int index) const;
    int Count() const { return static_cast<int>(Items.size()); }
    void Clear() { Items.clear(); }

private:
    std::vector<TMidiEvent> Items;
};

// One system-exclusive message ready to send.
struct TMidiSysEx {
    std::vector<uint8_t> Data;
    void Send(platform::MidiOut& device) const;
};

class TMidiPlayer {
public:
    // Plays on the synthesizer inside the audio device. Raises EMidiError
    // with the reason when the synthesizer or the device cannot be opened,
    // and says once per run on standard error that MIDI music is off and
    // why (not when the device is missing: the device says that itself).
    TMidiPlayer();
    // Plays on `device`; nothing steps the player but calls of TimerTick.
    explicit TMidiPlayer(std::unique_ptr<platform::MidiOut> device);
    ~TMidiPlayer();
    TMidiPlayer(const TMidiPlayer&) = delete;
    TMidiPlayer& operator=(const TMidiPlayer&) = delete;

    // Loads and merges the file; the old song stops. A bad header raises
    // EInvalidMidiFile (a missing file EFOpenError); damage inside the
    // tracks leaves a song that plays nothing.
    void Open(const std::string& fileName);
    // The same for a file already in memory.
    void OpenData(const std::vector<uint8_t>& bytes, const std::string& fileName = "");
    void Play();
    void Stop();
    void FadeIn(int ms);
    void FadeOut(int ms);
    void SetVolume(int percent);
    void SetBalance(int balance);
    void SetTempo(int percent);

    bool Playing() const;
    bool Looped() const;
    int64_t CurrentTick() const;
    std::string FileName() const;

    // One millisecond of playback. The synthesizer calls it from the audio
    // thread; tests call it by hand.
    void TimerTick();
    // Applies the tempo changes the song has reached (main thread; a
    // main-thread timer calls it too).
    void ProcessMessages();

    // A consistent copy of the player's state, for the facade's
    // diagnostics and for tests.
    struct Status {
        int32_t Division = 0;
        uint32_t TrackCount = 0;
        int EventCount = 0;
        int SysExCount = 0;
        int64_t EndTick = 0;
        int64_t LoopTick = 0;
        int32_t LoopIndex = 0;
        int32_t TickUnits = 0;
        int32_t Tempo = 0;
        int32_t ScaledTempo = 0;
        uint32_t TempoQuot = 0;
        int16_t TempoDiv = 0;
        int32_t EventIndex = 0;
        int64_t CurrentTick = 0;
        int64_t TickRemainder = 0;
        int Volume = 0;
        int Balance = 0;
        int TempoPercent = 0;
        int FadeLevel = 0;
        bool FadingIn = false;
        bool FadingOut = false;
        bool Playing = false;
        bool Looped = false;
        bool ResetSent = false, ResetDone = false, ControllersSent = false, VolumesSent = false, PansSent = false;
        uint64_t StartTime = 0;
        uint64_t Now = 0;
        std::array<int16_t, 16> ChannelVolume{};
        std::array<int16_t, 16> ChannelPan{};
    };
    Status GetStatus() const;
    // Event `index` of the merged song (a copy; empty Data past the end).
    TMidiEvent GetEvent(int index) const;

private:
    void StopLocked();
    void ClearSong();
    void SendShort(int status, int data1, int data2);
    void SendSysEx(int index);
    void UpdateTempo();
    void UpdateVolumes();
    void UpdatePans();
    void PostTempo(int32_t tempo);
    void ApplyPostedTempos();

    mutable std::mutex Lock;   // guards everything below between the audio thread and the main thread

    std::unique_ptr<platform::MidiOut> Device;
    platform::MidiSynth* Synth = nullptr;  // Device, when it is the synthesizer
    int MessageTimer = 0;

    std::string FFileName;
    int32_t Division = 0;
    TMidiEventList Events;
    std::vector<TMidiSysEx> SysExList;
    bool FPlaying = false;
    bool FLooped = false;
    uint32_t TrackCount = 0;
    int64_t EndTick = 0;
    int64_t LoopTick = 0;
    int32_t LoopIndex = 0;
    int32_t TimerPeriodUs = 1000;
    int32_t TickUnits = 0;
    int32_t Tempo = 500000;
    int32_t ScaledTempo = 500000;
    uint32_t TempoQuot = 0;
    int16_t TempoDiv = 0;
    std::array<int16_t, 16> ChannelVolume{};
    std::array<int16_t, 16> ChannelPan{};
    int32_t EventIndex = 0;
    int64_t FCurrentTick = 0;
    int64_t TickRemainder = 0;
    uint16_t Balance = 50;
    int16_t Volume = 100;
    int16_t TempoPercent = 100;
    bool FadingIn = false;
    bool FadingOut = false;
    int32_t FadeDuration = 0;
    int16_t FadeLevel = 100;
    int16_t FadeStartLevel = 100;
    bool ResetSent = false, ResetDone = false, ControllersSent = false, VolumesSent = false, PansSent = false;
    uint64_t FadeStartTime = 0, LastVolumeUpdate = 0, StartTime = 0;
    // Milliseconds of playback time: one per TimerTick.
    uint64_t Now = 0;

    // Tempo changes handed from the tick to the main thread, oldest first.
    static constexpr int TempoQueueSize = 64;
    std::array<int32_t, TempoQueueSize> TempoQueue{};
    int TempoQueueHead = 0;
    int TempoQueueCount = 0;
};
