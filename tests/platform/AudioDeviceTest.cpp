/*
 * Drives the audio device in offline mode, where the test calls mix itself, and through SDL, where
 * a callback thread pulls the sound. Sources add their samples to a stereo float buffer on top of
 * the mixer's voices. The device tests all work on AudioDevice::instance(), so each sets the
 * offline mode before it opens the device. Tests with an SDL driver set the environment variables
 * before open, since SDL reads them when its audio starts. The soft limiter is checked alone as a
 * curve and then in the samples a device really plays.
 */
#include "platform/AudioDevice.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <fstream>
#include <iterator>
#include <chrono>
#include <stdexcept>
#include <thread>

#include "platform/Mixer.h"
#include <cstring>
#include <vector>
#include "tests/support/EnvVar.h"
#include "tests/support/TempFolder.h"

using platform::AudioDevice;

TEST(AudioDevice, OfflineMixPullsVoicesAndSources)
{
    AudioDevice& dev = AudioDevice::instance();
    dev.setOffline(true, 44100);
    EXPECT_TRUE(dev.open());
    EXPECT_TRUE(dev.isOpen());
    EXPECT_EQ(dev.sampleRate(), 44100);

    auto pcm = std::make_shared<platform::PcmBuffer>();
    pcm->samples.assign(100, 8192);  // a quarter of full scale
    pcm->sampleRate = 44100;
    // The looping voice gives 8192 / 32768 = 0.25 and source a adds 0.125, hence the 0.375
    // expected in each output sample below.
    int voice = dev.mixer().createVoice(pcm);
    dev.mixer().play(voice, true);

    int seenRate = 0;
    int a = dev.addSource([&](float* out, int frames, int rate) {
        seenRate = rate;
        for (int i = 0; i < frames * 2; ++i) out[i] += 0.125f;
    });
    // An exception from one source must neither escape mix nor spoil what the voice and the other
    // source contribute.
    int b = dev.addSource([](float*, int, int) { throw std::runtime_error("a failing source"); });
    EXPECT_GT(a, 0);
    EXPECT_NE(a, b);

    std::vector<float> out(64, 9.0f);  // stale data is cleared first
    dev.mix(out.data(), 32);
    EXPECT_EQ(seenRate, 44100);
    for (float x : out) EXPECT_NEAR(x, 0.375f, 1e-6);

    dev.removeSource(a);
    dev.removeSource(b);
    dev.mixer().destroyVoice(voice);
    // The buffer still holds 0.375 from the first mix, so zeros show that it is cleared even when
    // nothing plays.
    dev.mix(out.data(), 32);
    for (float x : out) EXPECT_EQ(x, 0.0f);
    dev.setOffline(false);
    EXPECT_FALSE(dev.isOpen());
}

TEST(AudioDevice, TheCallbackPullsSourcesWhileTheyComeAndGo)
{
    testsupport::EnvVar driver("SDL_AUDIODRIVER", "dummy");
    AudioDevice& dev = AudioDevice::instance();
    dev.setOffline(false);
    ASSERT_TRUE(dev.open());
    EXPECT_TRUE(dev.open());  // once only
    EXPECT_TRUE(dev.sampleRate() == 44100 || dev.sampleRate() == 48000) << dev.sampleRate();

    // Atomic because the callback adds to it on SDL's audio thread while this thread polls it.
    std::atomic<int> frames{0};
    int id = dev.addSource([&](float*, int n, int) { frames += n; });
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (frames == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_GT(frames.load(), 0);

    // Sources and voices added and removed while the callback runs.
    auto pcm = std::make_shared<platform::PcmBuffer>();
    pcm->samples.assign(4800, 1000);
    for (int i = 0; i < 200; ++i) {
        // Index 2 * n - 1 is the last sample of n stereo frames. Touching it checks that the
        // buffer is that long, and adding zero leaves the sound unchanged.
        int extra = dev.addSource([](float* out, int n, int) { out[2 * n - 1] += 0.0f; });
        int v = dev.mixer().createVoice(pcm);
        dev.mixer().play(v, true);
        std::this_thread::sleep_for(std::chrono::microseconds(200));
        dev.removeSource(extra);
        dev.mixer().destroyVoice(v);
    }
    // The source refers to the local counter, so it has to go before the test returns.
    dev.removeSource(id);
    dev.close();
    EXPECT_FALSE(dev.isOpen());
    // A closed device reports 48000, whatever rate it ran at while open.
    EXPECT_EQ(dev.sampleRate(), 48000);
}

TEST(AudioDevice, NoDeviceSaysSoOnce)
{
    testsupport::EnvVar driver("SDL_AUDIODRIVER", "no-such-driver");
    AudioDevice& dev = AudioDevice::instance();
    dev.setOffline(false);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(dev.open());
    EXPECT_FALSE(dev.open());
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(dev.isOpen());
    EXPECT_EQ(dev.sampleRate(), 48000);
    EXPECT_NE(err.find("Unable to open the audio device"), std::string::npos) << err;
    // One newline for two failed opens: the second failure is silent.
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
}

TEST(AudioDevice, SoftLimitRoundsOffLoudSamplesBelowFullScale)
{
    using platform::softLimit;
    const float knee = platform::kSoftLimitKnee;
    EXPECT_GE(knee, 0.7f);  // the identity for everything but the loudest moments
    // Near the identity at ordinary levels, exactly so up to the knee.
    for (float x = -knee; x <= knee; x += 1.0f / 1024) ASSERT_EQ(softLimit(x), x) << x;
    // Continuous (no step, at the knee either) and non-decreasing, odd, and
    // always below full scale, far beyond it too.
    float last = softLimit(-64.0f);
    // Steps of 1/8192 from -64 to 64 are exact in float, so neighbouring inputs differ by exactly
    // the step that the slope check allows for.
    for (int i = 1; i <= 64 * 2 * 8192; ++i) {
        const float x = -64.0f + float(i) / 8192;
        const float y = softLimit(x);
        // ASSERT stops at the first bad sample; EXPECT could print up to a million failures.
        ASSERT_GE(y, last) << x;
        ASSERT_LE(y - last, 1.0f / 8192 + 1e-6f) << x;  // a slope of at most 1
        ASSERT_LT(std::fabs(y), 1.0f) << x;
        ASSERT_EQ(softLimit(-x), -y) << x;
        last = y;
    }
    // The curve bends: just above the knee it still follows the input,
    // loud samples are squeezed into the room below full scale.
    EXPECT_NEAR(softLimit(knee + 0.01f), knee + 0.01f, 1e-3f);
    EXPECT_GT(softLimit(1.0f), 0.9f);
    EXPECT_LT(softLimit(1.0f), 0.99f);
    EXPECT_GT(softLimit(2.0f), 0.999f);
    // A curve that merely approaches 1 would round to 1.0f for such inputs, so the strict
    // comparison needs an explicit bound below it.
    for (float big : {4.0f, 1e6f, 1e30f, INFINITY}) EXPECT_LT(softLimit(big), 1.0f) << big;
    // NaN becomes silence instead of passing through to the output.
    EXPECT_EQ(softLimit(NAN), 0.0f);
    std::vector<float> buf = {0.5f, 1.5f, -3.0f};
    platform::softLimit(buf.data(), buf.size());
    EXPECT_EQ(buf, (std::vector<float>{softLimit(0.5f), softLimit(1.5f), softLimit(-3.0f)}));
}

TEST(AudioDevice, TheDeviceOutputIsSoftLimited)
{
    // SDL's disk driver writes what the device plays (float stereo) to a file.
    testsupport::TempFolder dir;
    testsupport::EnvVar driver("SDL_AUDIODRIVER", "disk");
    testsupport::EnvVar file("SDL_DISKAUDIOFILE", dir / "out.raw");
    testsupport::EnvVar delay("SDL_DISKAUDIODELAY", "1");
    AudioDevice& dev = AudioDevice::instance();
    dev.setOffline(false);
    if (!dev.open()) GTEST_SKIP() << "SDL has no disk audio driver";
    std::atomic<int> frames{0};
    int id = dev.addSource([&](float* out, int n, int) {
        for (int i = 0; i < n; ++i) {
            // The left channel goes beyond full scale and must be bent. The right stays under the
            // knee, which is at least 0.7, and must come out as exactly -0.5.
            out[2 * i] += 1.2f;
            out[2 * i + 1] += -0.5f;
        }
        frames += n;
    });
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (frames < 4096 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    dev.removeSource(id);
    // Closing the device also closes SDL's output file, so everything written can be read back.
    dev.close();
    std::ifstream in(dir / "out.raw", std::ios::binary);
    std::vector<char> raw((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The division drops an incomplete float at the end of the file.
    std::vector<float> out(raw.size() / sizeof(float));
    std::memcpy(out.data(), raw.data(), out.size() * sizeof(float));
    ASSERT_GE(out.size(), 2u * 1024);
    int checked = 0;
    for (size_t i = 0; i + 1 < out.size(); i += 2) {
        if (out[i] == 0.0f) continue;  // before the source joined or after it left
        ASSERT_EQ(out[i], platform::softLimit(1.2f)) << i;
        ASSERT_EQ(out[i + 1], -0.5f) << i;
        ++checked;
    }
    // Without this count the test would pass on a file of pure silence, as the loop skips zero
    // samples.
    EXPECT_GT(checked, 1000);
}
