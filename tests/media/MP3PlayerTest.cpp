#include "media/MP3Player.h"

#include <gtest/gtest.h>

#include <cmath>

#include "platform/AudioDevice.h"
#include "platform/Clock.h"
#include "platform/Timers.h"
#include "tests/media/AudioFixtures.h"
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
        if (!haveFfmpeg()) {
            why = "the ffmpeg tool is missing";
            return "";
        }
        const std::string enc = mp3Encoder();
        if (enc.empty()) {
            why = "ffmpeg has no MP3 encoder";
            return "";
        }
        const int frames = int(seconds * 44100);
        writeFile(dir / "src.wav", pcmWave(2, 44100, 16, s16(testSignal(frames, 2, 44100))));
        const std::string out = dir / name;
        if (!run("ffmpeg -y -hide_banner -i " + dir / "src.wav" + " -c:a " + enc + " " + out)) {
            why = "ffmpeg could not encode an MP3";
            return "";
        }
        return out;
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
    pull(24000);  // past the end
    EXPECT_TRUE(mixer().hasEnded(player->Voice()));
    advance(50);  // the timer sees the end and starts again from 0
    EXPECT_TRUE(player->Looped);
    EXPECT_TRUE(player->Playing);
    EXPECT_EQ(player->Position(), 0.0);
    EXPECT_TRUE(mixer().isPlaying(player->Voice()));
    pull(4800);
    EXPECT_NEAR(player->Position(), 0.1, 0.002);
    player->Stop();
    EXPECT_FALSE(player->Playing);
    EXPECT_FALSE(player->Looped);
    EXPECT_EQ(player->Voice(), 0);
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
