// A song played by the sequencer on the synthesizer, rendered without an
// audio device: the sound follows the notes in audio time.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "media/MidiPlay.h"
#include "platform/AudioDevice.h"
#include <chrono>
#include <thread>
#include "tools/kit/MidiFile.h"
#include "tests/platform/StereoRms.h"

namespace {

using testutil::stereoRms;

// Writes the rendering as a 16-bit WAVE file to listen to, when the tests
// are given an output folder.
void saveWave(const std::vector<float>& buf, int rate, const char* name)
{
    const char* dir = std::getenv("VELMOR_TEST_OUTPUT");
    if (!dir || !*dir) return;
    std::string path = std::string(dir) + "/" + name;
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return;
    auto put32 = [f](uint32_t v) { std::fwrite(&v, 4, 1, f); };
    auto put16 = [f](uint16_t v) { std::fwrite(&v, 2, 1, f); };
    uint32_t bytes = uint32_t(buf.size() * 2);
    std::fwrite("RIFF", 1, 4, f);
    put32(36 + bytes);
    std::fwrite("WAVEfmt ", 1, 8, f);
    put32(16);
    put16(1);
    put16(2);
    put32(uint32_t(rate));
    put32(uint32_t(rate * 4));
    put16(4);
    put16(16);
    std::fwrite("data", 1, 4, f);
    put32(bytes);
    for (float v : buf) put16(uint16_t(int16_t(std::lround(std::fmax(-1.0, std::fmin(1.0, v)) * 32767))));
    std::fclose(f);
}

}  // namespace

TEST(MidiPlaySynth, TheSongSoundsWhenItsNotesPlayAndFallsSilentAfter)
{
    if (platform::findSoundFont().empty()) GTEST_SKIP() << "no soundfont in " << platform::kSoundFontFolder;
    const int rate = 44100;
    auto synthOwner = std::make_unique<platform::MidiSynth>();
    platform::MidiSynth* synth = synthOwner.get();
    ASSERT_TRUE(synth->open(rate)) << synth->errorText();
    TMidiPlayer player(std::move(synthOwner));
    synth->setTickHandler([&] { player.TimerTick(); });

    // 480 ticks per quarter note at 480000 us: one tick per millisecond.
    // The first note is at tick 480, so the song starts at tick 240 and the
    // note sounds 240 ms after the start-up stages: at 380 ms. It is
    // released at 880 ms; the controller 111 on the last tick plays it once.
    tools::MidiFile f;
    f.format = 0;
    f.division = 480;
    f.addTrack().tempo(0, 480000).program(0, 0, 19).note(480, 500, 0, 60, 110).controller(1500, 0, 111, 0);
    player.OpenData(f.bytes(), "organ.mid");
    player.Play();

    std::vector<float> buf(size_t(rate) * 2 * 2, 0.0f);
    for (int frame = 0; frame < 2 * rate; frame += 512) {
        int n = std::min(512, 2 * rate - frame);
        synth->render(buf.data() + frame * 2, n, rate);
    }
    saveWave(buf, rate, "midi-organ.wav");

    auto at = [&](int ms) { return size_t(int64_t(ms) * rate / 1000); };
    double before = stereoRms(buf, 0, at(370));
    double held = stereoRms(buf, at(420), at(860));
    double after = stereoRms(buf, at(1400), at(2000));
    EXPECT_LT(before, 1e-4);
    EXPECT_GT(held, 0.004);
    EXPECT_LT(after, held * 0.05) << "held " << held << " after " << after;
    EXPECT_TRUE(player.Playing());
    EXPECT_TRUE(player.Looped());
}

TEST(MidiPlaySynth, ThePlayerOnTheAudioDeviceKeepsAudioTime)
{
    if (platform::findSoundFont().empty()) GTEST_SKIP() << "no soundfont in " << platform::kSoundFontFolder;
    platform::AudioDevice& device = platform::AudioDevice::instance();
    device.setOffline(true, 44100);
    {
        TMidiPlayer player;  // the synthesizer joins the device's mix
        tools::MidiFile f;
        f.division = 480;
        f.addTrack().tempo(0, 480000).note(0, 5000, 0, 60);
        player.OpenData(f.bytes(), "tune.mid");
        player.Play();
        // One second of the device's mix in buffers of 1024 frames: 1000
        // milliseconds of song, the first 140 of them the start-up stages.
        std::vector<float> buf(2 * 1024);
        int left = 44100;
        double energy = 0;
        while (left > 0) {
            int n = std::min(1024, left);
            device.mix(buf.data(), n);
            energy += stereoRms(buf, 0, size_t(n));
            left -= n;
        }
        auto s = player.GetStatus();
        EXPECT_EQ(s.Now, 1000u);
        EXPECT_EQ(s.CurrentTick, 1000 - 140);
        EXPECT_GT(energy, 0.0);
    }
    // The player left the mix when it was destroyed (the address sanitizer
    // catches a call into it otherwise).
    std::vector<float> buf(2 * 256);
    device.mix(buf.data(), 256);
    device.setOffline(false);
}

TEST(MidiPlaySynth, MainThreadCallsRaceTheAudioThreadSafely)
{
    if (platform::findSoundFont().empty()) GTEST_SKIP() << "no soundfont in " << platform::kSoundFontFolder;
    platform::AudioDevice& device = platform::AudioDevice::instance();
    bool wasOpen = device.isOpen();
    std::unique_ptr<TMidiPlayer> player;
    try {
        player = std::make_unique<TMidiPlayer>();  // the real (dummy-driver) callback ticks it
    } catch (const EMidiError& e) {
        GTEST_SKIP() << "no audio device: " << e.what();
    }
    tools::MidiFile a, b;
    a.division = 96;
    a.addTrack().tempo(0, 1000).note(0, 2, 0, 60).controller(1, 0, 7, 90).sysEx(1, {0x7E, 0xF7}).note(2, 2, 1, 62);
    b.addTrack().note(0, 100, 2, 70).tempo(10, 200000).controller(20, 2, 10, 10);
    const std::vector<uint8_t> bytesA = a.bytes(), bytesB = b.bytes();
    uint64_t startMs = player->GetStatus().Now;
    for (int i = 0; i < 300; ++i) {
        player->OpenData(i % 2 ? bytesA : bytesB, "race.mid");
        player->Play();
        player->SetVolume(i % 101);
        player->SetBalance(i % 100);
        player->SetTempo(50 + i % 300);
        if (i % 3 == 0) player->FadeOut(i % 7);
        if (i % 5 == 0) player->FadeIn(30);
        player->ProcessMessages();
        (void)player->CurrentTick();
        if (i % 4 == 0) player->Stop();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // The audio thread kept ticking all along.
    EXPECT_GT(player->GetStatus().Now, startMs);
    player.reset();
    if (!wasOpen) device.close();
}
