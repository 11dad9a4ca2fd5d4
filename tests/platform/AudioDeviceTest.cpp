#include "platform/AudioDevice.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>

#include "platform/Mixer.h"
#include "tests/support/EnvVar.h"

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
    int voice = dev.mixer().createVoice(pcm);
    dev.mixer().play(voice, true);

    int seenRate = 0;
    int a = dev.addSource([&](float* out, int frames, int rate) {
        seenRate = rate;
        for (int i = 0; i < frames * 2; ++i) out[i] += 0.125f;
    });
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
        int extra = dev.addSource([](float* out, int n, int) { out[2 * n - 1] += 0.0f; });
        int v = dev.mixer().createVoice(pcm);
        dev.mixer().play(v, true);
        std::this_thread::sleep_for(std::chrono::microseconds(200));
        dev.removeSource(extra);
        dev.mixer().destroyVoice(v);
    }
    dev.removeSource(id);
    dev.close();
    EXPECT_FALSE(dev.isOpen());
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
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
}
