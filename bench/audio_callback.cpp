// Cost of the audio callback: one second of output with sixteen sound
// voices, an MP3 stream and a busy sixteen-channel MIDI song through the
// synthesizer, as a share of one core (aim: under 5 %). The share is taken
// from the thread's CPU time, which other programs on a busy machine
// disturb far less than the wall clock (given beside it).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "media/MidiPlay.h"
#include "platform/AudioDevice.h"
#include "platform/Files.h"
#include "platform/Mixer.h"
#include "platform/Mp3Decoder.h"

namespace {

constexpr int kRate = 48000;
constexpr int kBuffer = 1024;

std::shared_ptr<platform::PcmBuffer> tone(int rate, int channels, double hz, int frames)
{
    auto p = std::make_shared<platform::PcmBuffer>();
    p->channels = channels;
    p->sampleRate = rate;
    p->bytesPerFrame = 2 * channels;
    for (int i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
            p->samples.push_back(int16_t(8000 * std::sin(2 * M_PI * hz * (c + 1) * i / rate)));
    return p;
}

void writeWave(const std::string& path, const std::vector<int16_t>& s, int rate)
{
    auto u32 = [](std::string& b, uint32_t v) { for (int i = 0; i < 4; ++i) b += char(v >> (8 * i)); };
    auto u16 = [](std::string& b, uint32_t v) { b += char(v); b += char(v >> 8); };
    std::string b = "RIFF";
    u32(b, uint32_t(36 + s.size() * 2));
    b += "WAVEfmt ";
    u32(b, 16);
    u16(b, 1);
    u16(b, 2);
    u32(b, uint32_t(rate));
    u32(b, uint32_t(rate * 4));
    u16(b, 4);
    u16(b, 16);
    b += "data";
    u32(b, uint32_t(s.size() * 2));
    for (int16_t x : s) u16(b, uint16_t(x));
    std::ofstream(path, std::ios::binary) << b;
}

// Twenty seconds of music made into an MP3 by ffmpeg; null when it cannot be made.
std::unique_ptr<platform::Mp3Decoder> makeMp3()
{
    const std::string wav = "/tmp/velmor-bench-audio.wav", mp3 = "/tmp/velmor-bench-audio.mp3";
    auto pcm = tone(44100, 2, 330.0, 44100 * 20);
    writeWave(wav, pcm->samples, 44100);
    std::string cmd = "ffmpeg -y -hide_banner -loglevel error -i " + wav + " -c:a libmp3lame -b:a 192k " + mp3;
    if (std::system(cmd.c_str()) != 0) return nullptr;
    std::string error;
    auto dec = platform::Mp3Decoder::open(platform::readFile(mp3), error);
    std::remove(wav.c_str());
    std::remove(mp3.c_str());
    return dec;
}

// A busy type-0 song: all sixteen channels sound an eighth note on every
// step (three-note chords on four of them), with pitch-bend traffic; about
// 24 notes start every quarter of a second, plus their release tails.
void put(std::vector<uint8_t>& v, std::initializer_list<uint8_t> bytes)
{
    for (uint8_t b : bytes) v.push_back(b);
}

std::vector<uint8_t> busySong(bool busy)
{
    std::vector<uint8_t> t;
    auto delta = [&](uint32_t d) {
        uint8_t buf[5];
        int n = 0;
        buf[n++] = d & 0x7F;
        while (d >>= 7) buf[n++] = uint8_t(0x80 | (d & 0x7F));
        while (n) t.push_back(buf[--n]);
    };
    auto ev = [&](uint32_t d, uint8_t a, uint8_t b, uint8_t c) {
        delta(d);
        put(t, {a, b, c});
    };
    for (int ch = 0; ch < 16; ++ch) {
        delta(0);
        put(t, {uint8_t(0xC0 | ch), uint8_t(ch * 7 % 128)});
        ev(0, uint8_t(0xB0 | ch), 7, 100);
    }
    auto notesOn = [](int ch) { return ch % 4 == 0 && ch != 9 ? 3 : 1; };
    const int steps = busy ? 64 : 0;  // 32 beats of eighths, or nothing but the set-up
    for (int s = 0; s < steps; ++s) {
        for (int ch = 0; ch < 16; ++ch) {
            int base = ch == 9 ? 36 + (s % 4) * 2 : 40 + (ch * 3 + s * 5) % 36;
            for (int k = 0; k < notesOn(ch); ++k) ev(0, uint8_t(0x90 | ch), uint8_t(base + k * 4), 90);
            ev(0, uint8_t(0xE0 | ch), 0, uint8_t(64 + (s % 8)));
        }
        delta(240);
        put(t, {0x80, 0, 0});  // a harmless note-off to carry the delta
        for (int ch = 0; ch < 16; ++ch) {
            int base = ch == 9 ? 36 + (s % 4) * 2 : 40 + (ch * 3 + s * 5) % 36;
            for (int k = 0; k < notesOn(ch); ++k) ev(0, uint8_t(0x80 | ch), uint8_t(base + k * 4), 0);
        }
    }
    delta(0);
    put(t, {0xFF, 0x2F, 0x00});
    std::vector<uint8_t> f;
    put(f, {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0x01, 0xE0, 'M', 'T', 'r', 'k'});
    uint32_t n = uint32_t(t.size());
    for (int shift = 24; shift >= 0; shift -= 8) f.push_back(uint8_t(n >> shift));
    f.insert(f.end(), t.begin(), t.end());
    return f;
}

double threadCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

void mixOneSecond(std::vector<float>& out)
{
    platform::AudioDevice& dev = platform::AudioDevice::instance();
    for (int done = 0; done < kRate; done += kBuffer) {
        dev.mix(out.data(), kBuffer);
        platform::softLimit(out.data(), out.size());  // as the device callback does
    }
    benchmark::DoNotOptimize(out.data());
}

enum class Midi { None, Quiet, Busy };

void AudioCallback(benchmark::State& state, Midi withMidi)
{
    platform::AudioDevice& dev = platform::AudioDevice::instance();
    dev.setOffline(true, kRate);
    platform::Mixer& mixer = dev.mixer();
    std::vector<int> voices;
    for (int i = 0; i < 16; ++i) {
        int rate = i % 2 ? 22050 : 11025;
        int v = mixer.createVoice(tone(rate, 1 + i % 2, 200.0 + 37 * i, rate));
        mixer.setFrequency(v, rate * (90 + i * 5) / 100);
        mixer.setPan(v, i * 400 - 3000);
        mixer.setVolume(v, -i * 100);
        mixer.play(v, true);
        voices.push_back(v);
    }
    auto mp3 = makeMp3();
    if (mp3) {
        int s = mixer.createStreamVoice(std::move(mp3));
        mixer.play(s, false);
        voices.push_back(s);
    } else {
        state.SetLabel("no MP3 stream (ffmpeg with libmp3lame missing)");
    }
    std::unique_ptr<TMidiPlayer> midi;
    if (withMidi != Midi::None) {
        try {
            midi = std::make_unique<TMidiPlayer>();
            midi->OpenData(busySong(withMidi == Midi::Busy), "song.mid");
            midi->Play();
        } catch (const std::exception& e) {
            state.SkipWithError(e.what());
        }
    }
    std::vector<float> out(size_t(kBuffer) * 2);
    mixOneSecond(out);  // past the MIDI start-up and the decoder's first frames

    // CPU time of this thread, so that other programs on a busy machine do
    // not count; the wall-clock share is given beside it.
    double cpuSeconds = 0, wallSeconds = 0;
    for (auto _ : state) {
        auto w0 = std::chrono::steady_clock::now();
        double c0 = threadCpuSeconds();
        mixOneSecond(out);
        cpuSeconds += threadCpuSeconds() - c0;
        wallSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - w0).count();
    }
    state.counters["cpu_share_of_one_core_%"] = 100.0 * cpuSeconds / double(state.iterations());
    state.counters["wall_share_%"] = 100.0 * wallSeconds / double(state.iterations());
    midi.reset();
    for (int v : voices) mixer.destroyVoice(v);
    dev.setOffline(false);
}

}  // namespace

BENCHMARK_CAPTURE(AudioCallback, sounds_and_mp3, Midi::None)->Unit(benchmark::kMillisecond);
// The synthesizer's own cost with a song that sounds no note.
BENCHMARK_CAPTURE(AudioCallback, sounds_mp3_and_silent_midi, Midi::Quiet)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(AudioCallback, sounds_mp3_and_busy_midi, Midi::Busy)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
