#pragma once
// Small WAVE files made in code, and files made at test time by the ffmpeg
// tool (tests that need it skip when it is missing).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "platform/AudioDevice.h"
#include "platform/Clock.h"
#include "platform/Mixer.h"
#include "platform/Timers.h"

namespace audiotest {

// A virtual clock and the audio device in offline mode: nothing mixes but
// the test, which pulls the output and moves time by hand.
class OfflineAudioTest : public testing::Test {
protected:
    void SetUp() override
    {
        platform::setClock(&clock);
        platform::AudioDevice::instance().setOffline(true, 48000);
    }
    void TearDown() override
    {
        platform::AudioDevice::instance().setOffline(false);
        platform::setClock(nullptr);
    }
    platform::Mixer& mixer() { return platform::AudioDevice::instance().mixer(); }
    // Mixes `frames` frames of output (48 kHz) and returns them.
    std::vector<float> pull(int frames)
    {
        std::vector<float> out(size_t(frames) * 2);
        platform::AudioDevice::instance().mix(out.data(), frames);
        return out;
    }
    // Moves the clock on and runs the main-thread timers that are due.
    void advance(int ms)
    {
        clock.advanceMs(uint64_t(ms));
        platform::runDueTimers();
    }

    platform::VirtualClock clock;
};

inline void put16(std::string& s, int v)
{
    s += char(v & 0xFF);
    s += char((v >> 8) & 0xFF);
}
inline void put32(std::string& s, uint32_t v)
{
    put16(s, int(v & 0xFFFF));
    put16(s, int(v >> 16));
}
inline std::string chunk(const std::string& id, const std::string& payload, bool pad = true)
{
    std::string s = id;
    put32(s, uint32_t(payload.size()));
    s += payload;
    if (pad && payload.size() % 2) s += '\0';
    return s;
}
inline std::string fmtPayload(int tag, int channels, uint32_t rate, int bits, uint32_t avg = 0, int align = 0)
{
    if (align == 0) align = channels * bits / 8;
    if (avg == 0) avg = rate * uint32_t(align);
    std::string s;
    put16(s, tag);
    put16(s, channels);
    put32(s, rate);
    put32(s, avg);
    put16(s, align);
    put16(s, bits);
    return s;
}
inline std::string riff(const std::string& chunks)
{
    std::string s = "RIFF";
    put32(s, uint32_t(4 + chunks.size()));
    return s + "WAVE" + chunks;
}
// A plain PCM file of the given sample bytes.
inline std::string pcmWave(int channels, uint32_t rate, int bits, const std::string& data)
{
    return riff(chunk("fmt ", fmtPayload(1, channels, rate, bits)) + chunk("data", data));
}
// 16-bit samples as little-endian bytes.
inline std::string s16(const std::vector<int16_t>& v)
{
    std::string s;
    for (int16_t x : v) put16(s, x);
    return s;
}
inline std::vector<uint8_t> bytes(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

inline void writeFile(const std::string& path, const std::string& data)
{
    std::ofstream(path, std::ios::binary) << data;
}
inline std::string readFileText(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

// A test signal: a falling sweep plus a little pseudo-random noise, so that
// every predictor and step size of an ADPCM encoder gets used.
inline std::vector<int16_t> testSignal(int frames, int channels, uint32_t rate)
{
    std::vector<int16_t> v;
    uint32_t seed = 12345;
    for (int i = 0; i < frames; ++i) {
        double t = double(i) / rate;
        for (int c = 0; c < channels; ++c) {
            seed = seed * 1103515245u + 12345u;
            double noise = (double((seed >> 16) & 0x7FFF) / 32767.0 - 0.5) * 2000.0;
            double f = 2000.0 - 1500.0 * t + 300.0 * c;
            double env = i < frames / 2 ? 20000.0 : 6000.0;
            v.push_back(int16_t(std::lround(env * std::sin(2 * M_PI * f * t) + noise)));
        }
    }
    return v;
}

inline bool run(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }

inline bool haveFfmpeg() { return run("ffmpeg -hide_banner -version"); }

// The name of an MP3 encoder ffmpeg offers, or "" when none.
inline std::string mp3Encoder()
{
    if (run("ffmpeg -hide_banner -encoders | grep -q ' libmp3lame '")) return "libmp3lame";
    if (run("ffmpeg -hide_banner -encoders | grep -q ' libshine '")) return "libshine";
    if (run("ffmpeg -hide_banner -encoders | grep -qE ' mp3 '")) return "mp3";
    return "";
}

}  // namespace audiotest
