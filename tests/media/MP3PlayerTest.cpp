#include "media/MP3Player.h"

#include <gtest/gtest.h>

#include <cmath>

#include "platform/AudioDevice.h"
#include "platform/Clock.h"
#include "platform/Timers.h"
#include "tests/media/AudioFixtures.h"
#include "tests/platform/StereoRms.h"
#include "tests/support/TempFolder.h"

using namespace audiotest;

class MP3PlayerTest : public OfflineAudioTest {
protected:
    void SetUp() override
    {
        OfflineAudioTest::SetUp();
        player = std::make_unique<TMP3Player>();
    }
    void TearDown() override
    {
        player.reset();
        OfflineAudioTest::TearDown();
    }
    // A song of `seconds` made by ffmpeg; "" (and a reason) when it cannot be made.
    std::string makeSong(const std::string& name, double seconds, std::string& why)
    {
        const int frames = int(seconds * 44100);
        return encode(name, testSignal(frames, 2, 44100), why);
    }
    // The stereo samples at 44.1 kHz made into an MP3 by ffmpeg; "" (and a
    // reason) when the tool or an encoder is missing. `gapless`: only with
    // an encoder that records its start delay and padding in the file, so
    // that the decoder gives back exactly the samples encoded.
    std::string encode(const std::string& name, const std::vector<int16_t>& samples, std::string& why,
                       bool gapless = false)
    {
        if (!haveFfmpeg()) {
            why = "the ffmpeg tool is missing";
            return "";
        }
        const std::string enc = mp3Encoder();
        if (enc.empty() || (gapless && enc != "libmp3lame")) {
            why = enc.empty() ? "ffmpeg has no MP3 encoder" : "ffmpeg's MP3 encoder " + enc + " records no gapless length";
            return "";
        }
        writeFile(dir / "src.wav", pcmWave(2, 44100, 16, s16(samples)));
        const std::string out = dir / name;
        if (!run("ffmpeg -y -hide_banner -i " + dir / "src.wav" + " -c:a " + enc + " -b:a 192k " + out)) {
            why = "ffmpeg could not encode an MP3";
            return "";
        }
        return out;
    }
    // Pulls `ms` milliseconds of output in device-sized buffers, with the
    // clock and the player's timer running alongside as on a real device.
    std::vector<float> play(int ms)
    {
        std::vector<float> all;
        const int total = ms * 48;
        int clockFrames = 0;
        for (int done = 0; done < total; done += 1024) {
            auto part = pull(std::min(1024, total - done));
            all.insert(all.end(), part.begin(), part.end());
            clockFrames += int(part.size() / 2);
            advance(clockFrames / 48);
            clockFrames %= 48;
        }
        return all;
    }
    testsupport::TempFolder dir;
    std::unique_ptr<TMP3Player> player;
};

TEST_F(MP3PlayerTest, LoopsAtTheEndAndReportsItsPosition)
{
    std::string why;
    const std::string song = makeSong("song.mp3", 1.0, why);
    if (song.empty()) GTEST_SKIP() << why;
    player->Play(song);
    EXPECT_TRUE(player->Playing);
    EXPECT_FALSE(player->Looped);
    pull(12000);  // a quarter of a second at 48 kHz
    EXPECT_NEAR(player->Position(), 0.25, 0.002);
    pull(24000);
    advance(50);
    EXPECT_FALSE(player->Looped);
    pull(24000);  // past the end: the song goes on from its start at once
    EXPECT_NEAR(player->Position(), 0.25, 0.002);
    EXPECT_TRUE(mixer().isPlaying(player->Voice()));
    EXPECT_FALSE(mixer().hasEnded(player->Voice()));
    EXPECT_FALSE(player->Looped);  // until the timer looks
    advance(50);
    EXPECT_TRUE(player->Looped);
    EXPECT_TRUE(player->Playing);
    pull(4800);
    EXPECT_NEAR(player->Position(), 0.35, 0.002);
    player->Stop();
    EXPECT_FALSE(player->Playing);
    EXPECT_FALSE(player->Looped);
    EXPECT_EQ(player->Voice(), 0);
}

TEST_F(MP3PlayerTest, TheLoopHasNoGap)
{
    // Half a second of a steady 441 Hz tone: a whole number of periods, so
    // the song joins its own start without a seam.
    std::vector<int16_t> tone;
    for (int i = 0; i < 22050; ++i) {
        const auto x = int16_t(std::lround(12000 * std::sin(2 * M_PI * 441.0 * i / 44100.0)));
        tone.insert(tone.end(), {x, x});
    }
    std::string why;
    const std::string song = encode("tone.mp3", tone, why, true);
    if (song.empty()) GTEST_SKIP() << why;
    player->SetVolume(100);
    player->FadeIn(0);
    player->Play(song);
    const std::vector<float> out = play(1700);  // three loops
    EXPECT_TRUE(player->Looped);
    // The loudness of every 2 ms from 0.1 s on stays near the tone's own
    // (12000 / 32768 peak, so about 0.26).
    double quietest = 1;
    int quietestAt = 0;
    for (int ms = 100; ms + 2 <= 1700; ms += 2) {
        double rms = std::sqrt([&] {
            double sum = 0;
            for (int f = ms * 48; f < (ms + 2) * 48; ++f) sum += double(out[size_t(2 * f)]) * out[size_t(2 * f)];
            return sum / 96;
        }());
        if (rms < quietest) {
            quietest = rms;
            quietestAt = ms;
        }
    }
    EXPECT_GT(quietest, 0.2) << "the sound drops at " << quietestAt << " ms";
}

TEST_F(MP3PlayerTest, DamageStopsTheSoundWithoutEndingTheSong)
{
    std::string why;
    const std::string good = makeSong("good.mp3", 1.0, why);
    if (good.empty()) GTEST_SKIP() << why;
    // From a third of the file on, garbage too long for the decoder to
    // find its way back into the stream.
    std::string bytes = readFileText(good);
    for (size_t i = bytes.size() / 3; i < bytes.size(); ++i) bytes[i] = char(i * 7);
    writeFile(dir / "bad.mp3", bytes);
    player->SetVolume(100);
    player->FadeIn(0);
    player->Play(dir / "bad.mp3");
    testing::internal::CaptureStderr();
    const std::vector<float> out = play(1500);
    const std::string said = testing::internal::GetCapturedStderr();
    const int v = player->Voice();
    EXPECT_FALSE(mixer().isPlaying(v));
    EXPECT_FALSE(mixer().hasEnded(v));
    EXPECT_FALSE(mixer().failure(v).empty());
    EXPECT_EQ(mixer().loopCount(v), 0u);
    EXPECT_FALSE(player->Looped) << "damage counted as the song's end";
    EXPECT_TRUE(player->Playing);  // the song stopped sounding; nobody stopped it
    EXPECT_EQ(said, "The MP3 music " + dir / "bad.mp3" + " stopped: " + mixer().failure(v) + "\n");
    // It sounded up to the damage and not after.
    EXPECT_GT(testutil::stereoRms(out, 4800, 9600), 0.05);
    EXPECT_EQ(testutil::stereoRms(out, 48000, 72000), 0.0);
}

TEST_F(MP3PlayerTest, EveryTempoPlaysAtItsRate)
{
    std::string why;
    const std::string song = makeSong("long.mp3", 2.5, why);
    if (song.empty()) GTEST_SKIP() << why;
    struct Case {
        int tempo;
        int frames;      // of output at 48 kHz
        double seconds;  // of the song played meanwhile
    };
    const Case cases[] = {{100, 4800, 0.1}, {250, 4800, 0.25}, {1000, 4800, 1.0}, {10000, 960, 2.0}, {1, 48000, 0.01}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tempo);
        player->Play(song);
        player->SetTempo(c.tempo);
        EXPECT_EQ(mixer().frequency(player->Voice()), 441 * c.tempo);
        pull(c.frames);
        EXPECT_NEAR(player->Position(), c.seconds, 0.002);
    }
}

TEST_F(MP3PlayerTest, AnOldSongsEndDoesNotRestartTheNewOne)
{
    std::string why;
    const std::string a = makeSong("a.mp3", 0.2, why);
    if (a.empty()) GTEST_SKIP() << why;
    const std::string b = makeSong("b.mp3", 1.0, why);
    player->Play(a);
    pull(48000);  // a has ended, but the timer has not looked yet
    player->Play(b);
    advance(50);
    EXPECT_FALSE(player->Looped);
    pull(4800);
    EXPECT_NEAR(player->Position(), 0.1, 0.002);
}

TEST_F(MP3PlayerTest, SettingsMapToTheStreamAndPersistAcrossSongs)
{
    std::string why;
    const std::string song = makeSong("song.mp3", 0.3, why);
    if (song.empty()) GTEST_SKIP() << why;
    // Silent until the owner sets a volume and fades in.
    EXPECT_EQ(player->Volume, 0);
    EXPECT_EQ(player->FadeLevel, 0);
    EXPECT_EQ(player->Balance, 0);
    player->Play(song);
    const int v = player->Voice();
    EXPECT_EQ(mixer().volume(v), -10000);
    EXPECT_EQ(mixer().pan(v), -3000);
    player->SetTempo(150);
    EXPECT_EQ(mixer().frequency(v), 66150);  // the rate changes the pitch too
    player->SetTempo(0);
    EXPECT_EQ(player->TempoPercent, 1);
    EXPECT_EQ(mixer().frequency(v), 441);
    player->SetBalance(100);
    EXPECT_EQ(mixer().pan(v), 3000);
    player->SetVolume(100);
    player->FadeIn(1000);
    advance(500);
    EXPECT_EQ(player->FadeLevel, 50);
    EXPECT_EQ(mixer().volume(v), -1750);
    player->FadeIn(100);  // ignored while a fade-in runs
    advance(450);
    EXPECT_EQ(player->FadeLevel, 95);
    advance(50);  // 100: above 99, so the fade ends at 100
    EXPECT_EQ(player->FadeLevel, 100);
    EXPECT_FALSE(player->FadingIn);
    EXPECT_EQ(mixer().volume(v), 0);

    player->Play(song);  // a new song keeps volume, fade level, balance and tempo
    const int w = player->Voice();
    EXPECT_NE(w, v);
    EXPECT_EQ(mixer().volume(w), 0);
    EXPECT_EQ(mixer().pan(w), 3000);
    EXPECT_EQ(mixer().frequency(w), 441);
    player->FadeOut(0);
    EXPECT_EQ(player->FadeLevel, 0);
    EXPECT_EQ(mixer().volume(w), -10000);
}

TEST_F(MP3PlayerTest, FilesItCannotPlayRaise)
{
    writeFile(dir / "text.mp3", std::string(3000, 'z'));
    writeFile(dir / "empty.mp3", "");
    for (const std::string name : {"text.mp3", "empty.mp3", "missing.mp3"}) {
        SCOPED_TRACE(name);
        try {
            player->Play(dir / name);
            ADD_FAILURE() << "played";
        } catch (const EDirectShowError& e) {
            EXPECT_EQ(std::string(e.what()).rfind("DirectShow Error\r(", 0), 0u) << e.what();
        } catch (const EFOpenError&) {
            EXPECT_EQ(name, "missing.mp3");
        }
        EXPECT_FALSE(player->Playing);
    }
}
