#include "platform/MidiSynth.h"

#include <fluidsynth.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

#include "platform/AudioDevice.h"

namespace platform {
namespace {

// Frames rendered per call into the scratch buffer.
constexpr int kChunkFrames = 1024;
// The synthesizer is loud enough beside the sound effects without clipping
// a full arrangement.
constexpr double kGain = 0.5;

fluid_synth_t* asSynth(void* p) { return static_cast<fluid_synth_t*>(p); }
fluid_settings_t* asSettings(void* p) { return static_cast<fluid_settings_t*>(p); }

bool endsWithSf2(const std::string& name)
{
    if (name.size() < 4) return false;
    std::string ext = name.substr(name.size() - 4);
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return ext == ".sf2";
}

}  // namespace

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
        error_ = std::string("No General MIDI soundfont (.sf2) was found in ") + kSoundFontFolder;
        return false;
    }
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) {
        error_ = "The soundfont " + path + " does not exist";
        return false;
    }
    fluid_settings_t* settings = new_fluid_settings();
    if (!settings) {
        error_ = "The MIDI synthesizer could not be created";
        return false;
    }
    int rate = std::clamp(sampleRate, 8000, 96000);
    fluid_settings_setnum(settings, "synth.sample-rate", double(rate));
    fluid_settings_setnum(settings, "synth.gain", kGain);
    fluid_synth_t* synth = new_fluid_synth(settings);
    if (!synth) {
        delete_fluid_settings(settings);
        error_ = "The MIDI synthesizer could not be created";
        return false;
    }
    if (fluid_synth_sfload(synth, path.c_str(), 1) == FLUID_FAILED) {
        delete_fluid_synth(synth);
        delete_fluid_settings(settings);
        error_ = "The soundfont " + path + " could not be loaded";
        return false;
    }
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
        error_ = "No audio output device could be opened";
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
}

void MidiSynth::reset()
{
    if (!synth_) return;
    fluid_synth_t* s = asSynth(synth_);
    for (int chan = 0; chan < 16; ++chan) fluid_synth_cc(s, chan, 64, 0);
    fluid_synth_all_notes_off(s, -1);
}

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
