#pragma once
// The MIDI output of the program: a software synthesizer that renders into
// the audio device, and the small interface the sequencer writes to, so the
// sequencer can drive a recorder in tests instead.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace platform {

// Where MIDI messages go. A short message packs the status in the low byte,
// the first data byte in bits 8-15 and the second in bits 16-23.
class MidiOut {
public:
    virtual ~MidiOut() = default;
    virtual void shortMsg(uint32_t msg) = 0;
    // A system-exclusive message: 0xF0 first, normally 0xF7 last.
    virtual void sysEx(const uint8_t* data, size_t length) = 0;
    // Silences every note on every channel and releases the sustain pedal.
    virtual void reset() = 0;
};

// The folder where General MIDI soundfonts are installed.
inline constexpr const char* kSoundFontFolder = "/usr/share/sounds/sf2";

// The folder searched when no soundfont is named: kSoundFontFolder unless a
// test has pointed the search elsewhere (an empty name goes back to it).
const std::string& soundFontFolder();
void setSoundFontFolder(const std::string& folder);

// default-GM.sf2 in the folder when it exists, else the first other .sf2 in
// byte order; "" when there is none.
std::string findSoundFont(const std::string& folder = soundFontFolder());

// A General MIDI synthesizer. Its output is added into the audio device's
// mix, and every millisecond of rendered audio first calls the tick handler,
// so a sequencer driven by it keeps audio time exactly.
class MidiSynth final : public MidiOut {
public:
    MidiSynth();
    ~MidiSynth() override;
    MidiSynth(const MidiSynth&) = delete;
    MidiSynth& operator=(const MidiSynth&) = delete;

    // Creates the synthesizer at sampleRate with the soundfont (findSoundFont()
    // when empty). False, with errorText() saying why, when no soundfont is
    // found or it cannot be loaded.
    bool open(int sampleRate, const std::string& soundFont = "");
    // Opens the audio device, then the synthesizer at the device's rate, and
    // adds the synthesizer to the device's mix. False with errorText() when
    // either cannot be opened.
    bool openOnDevice(const std::string& soundFont = "");
    // Leaves the device's mix (waiting for a callback that is running) and
    // frees the synthesizer.
    void close();
    bool isOpen() const { return synth_ != nullptr; }

    // The last failure, in words, to follow "MIDI music is off: ".
    const std::string& errorText() const { return error_; }
    const std::string& soundFontPath() const { return soundFont_; }
    int sampleRate() const { return rate_; }

    void shortMsg(uint32_t msg) override;
    void sysEx(const uint8_t* data, size_t length) override;
    void reset() override;

    // Called once per millisecond of audio, before that millisecond is
    // rendered, on the thread that renders. Set it before the synthesizer
    // joins the device's mix (or while nothing renders).
    void setTickHandler(std::function<void()> handler);

    // Adds `frames` interleaved stereo frames into out. The audio device
    // calls this; tests call it directly. sampleRate is the rate the frames
    // are played at; it paces the ticks.
    void render(float* out, int frames, int sampleRate);

    // Voices sounding now (a note takes one or two, its release tail too);
    // at most the synthesizer's limit of 64.
    int activeVoices() const;

    // Milliseconds of audio rendered (tick handler calls) since open.
    uint64_t renderedMs() const { return renderedMs_.load(std::memory_order_relaxed); }

private:
    void freeSynth();

    void* settings_ = nullptr;   // fluid_settings_t
    void* synth_ = nullptr;      // fluid_synth_t
    int sourceId_ = 0;
    int rate_ = 0;
    std::string error_;
    std::string soundFont_;
    std::function<void()> tick_;
    std::vector<float> scratch_;
    int64_t sliceFramesLeft_ = 0;
    int64_t sliceAccumulator_ = 0;
    std::atomic<uint64_t> renderedMs_{0};
};

}  // namespace platform
