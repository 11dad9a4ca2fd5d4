#include "platform/MidiSynth.h"

#include <fluidsynth.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "platform/AudioDevice.h"

namespace platform {
namespace {

// Frames rendered per call into the scratch buffer.
constexpr int kChunkFrames = 1024;
// The synthesizer's output level. The synthesizer adds its voices up
// without any limit of its own, so the level is set for the loudest music a
// song can ask for: all sixteen channels busy at full channel volume and
// full velocity peak about 1.5 dB below full scale, at an average level
// near -15 dB, about that of finished recorded music. Ordinary songs, at
// the usual channel volume of 100, sit a few dB lower.
constexpr double kGain = 0.125;
// The cost of the synthesizer is almost all in its voices (one or two per
// sounding note, and each note's release tail). Sixty-four is a usual
// polyphony for the General MIDI synthesizers game music was written for;
// when a busy song wants more, released tails give way first (a dense
// sixteen-channel test song loses about 1 dB of loudness, no notes). This
// and linear interpolation keep that song at a few percent of one core,
// where the library's defaults (256 voices, fourth-order interpolation)
// cost about three times as much.
constexpr int kPolyphony = 64;
// Reverb and chorus stay on: each is one fixed cost shared by all voices,
// together about a tenth of what sixty-four busy voices cost.

fluid_synth_t* asSynth(void* p) { return static_cast<fluid_synth_t*>(p); }
fluid_settings_t* asSettings(void* p) { return static_cast<fluid_settings_t*>(p); }

// Linear interpolation of the samples on every channel. A General MIDI
// reset puts the channels back to the library's default, so this follows
// every system-exclusive message as well as the creation.
void setInterpolation(fluid_synth_t* synth) { fluid_synth_set_interp_method(synth, -1, FLUID_INTERP_LINEAR); }

// The synthesizer library prepares a soundfont's samples in parallel through
// the OpenMP run-time, when it is built with it: on a busy machine a team of
// one thread per core, spinning, takes several times as long as one thread
// (60 to 170 ms against 15 to 25 ms for the 6 MB General MIDI font), and
// start-up waits for it. The run-time's entry is looked up weakly: a
// library built without OpenMP leaves it unresolved.
extern "C" void omp_set_num_threads(int) __attribute__((weak));
void loadOnOneThread()
{
    if (omp_set_num_threads) omp_set_num_threads(1);
}

// The library's own messages would reach the player's terminal beside ours:
// a warning for every note of an instrument the soundfont lacks, and a line
// of its own for a soundfont it cannot load, which our one message already
// reports.
void quietLibraryOnce()
{
    static const bool done = [] {
        for (int level : {FLUID_ERR, FLUID_WARN, FLUID_INFO, FLUID_DBG}) fluid_set_log_function(level, nullptr, nullptr);
        return true;
    }();
    (void)done;
}

// A SoundFont 2 file is a RIFF file of form "sfbk". Anything else is refused
// before the library sees it (its fallback loaders complain on the terminal
// about files they cannot read either).
bool looksLikeSoundFont(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    char head[12] = {};
    if (!in.read(head, sizeof head)) return false;
    return std::string(head, 4) == "RIFF" && std::string(head + 8, 4) == "sfbk";
}

std::string& folderSetting()
{
    static std::string folder = kSoundFontFolder;
    return folder;
}

bool endsWithSf2(const std::string& name)
{
    if (name.size() < 4) return false;
    std::string ext = name.substr(name.size() - 4);
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return ext == ".sf2";
}

}  // namespace

const std::string& soundFontFolder() { return folderSetting(); }

void setSoundFontFolder(const std::string& folder) { folderSetting() = folder.empty() ? kSoundFontFolder : folder; }

std::string findSoundFont(const std::string& folder)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::path preferred = fs::path(folder) / "default-GM.sf2";
    if (fs::is_regular_file(preferred, ec)) return preferred.string();
    std::vector<std::string> found;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code fileEc;
        if (it->is_regular_file(fileEc) && endsWithSf2(it->path().filename().string()))
            found.push_back(it->path().string());
    }
    if (found.empty()) return {};
    std::sort(found.begin(), found.end());
    return found.front();
}

MidiSynth::MidiSynth() = default;

MidiSynth::~MidiSynth() { close(); }

bool MidiSynth::open(int sampleRate, const std::string& soundFont)
{
    close();
    error_.clear();
    std::string path = soundFont.empty() ? findSoundFont() : soundFont;
    if (path.empty()) {
        error_ = "no General MIDI soundfont (.sf2) was found in " + soundFontFolder();
        return false;
    }
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) {
        error_ = "the soundfont " + path + " does not exist";
        return false;
    }
    if (!looksLikeSoundFont(path)) {
        error_ = "the soundfont " + path + " could not be loaded (it is not a SoundFont 2 file)";
        return false;
    }
    quietLibraryOnce();
    fluid_settings_t* settings = new_fluid_settings();
    if (!settings) {
        error_ = "the MIDI synthesizer could not be created";
        return false;
    }
    int rate = std::clamp(sampleRate, 8000, 96000);
    fluid_settings_setnum(settings, "synth.sample-rate", double(rate));
    fluid_settings_setnum(settings, "synth.gain", kGain);
    fluid_settings_setint(settings, "synth.polyphony", kPolyphony);
    fluid_synth_t* synth = new_fluid_synth(settings);
    if (!synth) {
        delete_fluid_settings(settings);
        error_ = "the MIDI synthesizer could not be created";
        return false;
    }
    loadOnOneThread();
    if (fluid_synth_sfload(synth, path.c_str(), 1) == FLUID_FAILED) {
        delete_fluid_synth(synth);
        delete_fluid_settings(settings);
        error_ = "the soundfont " + path + " could not be loaded";
        return false;
    }
    setInterpolation(synth);
    settings_ = settings;
    synth_ = synth;
    rate_ = rate;
    soundFont_ = path;
    scratch_.assign(size_t(kChunkFrames) * 2, 0.0f);
    sliceFramesLeft_ = 0;
    sliceAccumulator_ = 0;
    renderedMs_.store(0, std::memory_order_relaxed);
    return true;
}

bool MidiSynth::openOnDevice(const std::string& soundFont)
{
    close();
    AudioDevice& device = AudioDevice::instance();
    if (!device.open()) {
        error_ = "no audio output device could be opened";
        return false;
    }
    if (!open(device.sampleRate(), soundFont)) return false;
    sourceId_ = device.addSource([this](float* out, int frames, int rate) { render(out, frames, rate); });
    return true;
}

void MidiSynth::close()
{
    if (sourceId_ != 0) {
        // Waits for a running callback: nothing renders once this returns.
        AudioDevice::instance().removeSource(sourceId_);
        sourceId_ = 0;
    }
    freeSynth();
}

void MidiSynth::freeSynth()
{
    if (synth_) delete_fluid_synth(asSynth(synth_));
    if (settings_) delete_fluid_settings(asSettings(settings_));
    synth_ = nullptr;
    settings_ = nullptr;
    rate_ = 0;
}

void MidiSynth::shortMsg(uint32_t msg)
{
    if (!synth_) return;
    fluid_synth_t* s = asSynth(synth_);
    int status = int(msg & 0xFF);
    int chan = status & 0x0F;
    int d1 = int((msg >> 8) & 0x7F);
    int d2 = int((msg >> 16) & 0x7F);
    switch (status & 0xF0) {
    case 0x80: fluid_synth_noteoff(s, chan, d1); break;
    case 0x90: fluid_synth_noteon(s, chan, d1, d2); break;  // velocity 0 releases
    case 0xA0: fluid_synth_key_pressure(s, chan, d1, d2); break;
    case 0xB0: fluid_synth_cc(s, chan, d1, d2); break;
    case 0xC0: fluid_synth_program_change(s, chan, d1); break;
    case 0xD0: fluid_synth_channel_pressure(s, chan, d1); break;
    case 0xE0: fluid_synth_pitch_bend(s, chan, d1 | (d2 << 7)); break;
    default: break;  // system messages have no meaning for the synthesizer
    }
}

void MidiSynth::sysEx(const uint8_t* data, size_t length)
{
    if (!synth_ || !data || length == 0) return;
    // The synthesizer takes the message without its framing bytes.
    size_t begin = data[0] == 0xF0 ? 1 : 0;
    size_t end = length;
    if (end > begin && data[end - 1] == 0xF7) --end;
    if (end <= begin) return;
    size_t n = std::min<size_t>(end - begin, 1u << 20);
    fluid_synth_sysex(asSynth(synth_), reinterpret_cast<const char*>(data + begin), int(n), nullptr, nullptr,
                      nullptr, 0);
    setInterpolation(asSynth(synth_));
}

void MidiSynth::reset()
{
    if (!synth_) return;
    fluid_synth_t* s = asSynth(synth_);
    for (int chan = 0; chan < 16; ++chan) fluid_synth_cc(s, chan, 64, 0);
    fluid_synth_all_notes_off(s, -1);
}

int MidiSynth::activeVoices() const { return synth_ ? fluid_synth_get_active_voice_count(asSynth(synth_)) : 0; }

void MidiSynth::setTickHandler(std::function<void()> handler) { tick_ = std::move(handler); }

void MidiSynth::render(float* out, int frames, int sampleRate)
{
    if (!synth_ || !out || frames <= 0 || sampleRate <= 0) return;
    fluid_synth_t* s = asSynth(synth_);
    float* scratch = scratch_.data();
    while (frames > 0) {
        if (sliceFramesLeft_ <= 0) {
            // A new millisecond of audio: the sequencer acts first, then
            // the millisecond's frames are rendered. At 44.1 kHz the
            // accumulator gives slices of 44 and 45 frames.
            if (tick_) {
                try {
                    tick_();
                } catch (...) {
                    // Nothing may leave the audio thread; the tick reports
                    // its own failures.
                }
            }
            renderedMs_.fetch_add(1, std::memory_order_relaxed);
            sliceAccumulator_ += sampleRate;
            sliceFramesLeft_ = sliceAccumulator_ / 1000;
            sliceAccumulator_ %= 1000;
            continue;
        }
        int n = int(std::min<int64_t>({int64_t(frames), sliceFramesLeft_, int64_t(kChunkFrames)}));
        fluid_synth_write_float(s, n, scratch, 0, 2, scratch, 1, 2);
        for (int i = 0; i < n * 2; ++i) out[i] += scratch[i];
        out += n * 2;
        frames -= n;
        sliceFramesLeft_ -= n;
    }
}

}  // namespace platform
