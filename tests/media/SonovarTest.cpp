/*
 * Drives the Sonovar functions in the two states they can be in: with SonovarInstance null, and
 * through a full life from SonovarCreate to SonovarFree. The functions share that one global
 * instance, so each test has to begin and end without it. In the second test the wave side is
 * opened before anything is played, closed and reopened in the middle, and the audio device runs
 * offline throughout. Failures are expected as false results, not as exceptions.
 */
#include "media/Sonovar.h"

#include <gtest/gtest.h>

#include "media/AudioSonovar.h"
#include "platform/AudioDevice.h"
#include "tests/media/AudioFixtures.h"
#include "tests/support/TempFolder.h"

TEST(Sonovar, WithoutAnInstanceEverythingAnswersFalse)
{
    // A fatal check, because with a live instance the calls below would act on it and their
    // answers would mean nothing.
    ASSERT_EQ(SonovarInstance, nullptr);
    EXPECT_FALSE(SonovarFree());
    EXPECT_FALSE(SonovarOpenMidi());
    EXPECT_FALSE(SonovarOpenWave());
    EXPECT_FALSE(SonovarCloseWave());
    EXPECT_FALSE(SonovarPlayMusic("/tmp/a.mid"));
    EXPECT_FALSE(SonovarFadeInMusic(100));
    EXPECT_FALSE(SonovarFadeOutMusic(100));
    EXPECT_FALSE(SonovarSetMusicVolume(100));
    EXPECT_FALSE(SonovarSetMusicTempo(100));
    EXPECT_FALSE(SonovarSetMusicBalance(50));
    EXPECT_FALSE(SonovarStopMusic());
    EXPECT_FALSE(SonovarIsMusicPlaying());
    EXPECT_FALSE(SonovarHasMusicLooped());
    EXPECT_FALSE(SonovarPlaySound("/tmp/a.wav", 100, 100, 50));
    EXPECT_FALSE(SonovarStopSounds());
    EXPECT_FALSE(SonovarPreloadSound("/tmp/a.wav"));
    EXPECT_FALSE(SonovarUnpinSound("/tmp/a.wav"));
    EXPECT_EQ(SonovarGetMusicPosition(), 0);
}

TEST(Sonovar, TheStartUpOrderAndBadFilesNeverRaise)
{
    // Switched before the instance is created, so that opening the wave side meets the offline
    // device at 48,000 Hz and needs no sound hardware.
    platform::AudioDevice::instance().setOffline(true, 48000);
    testsupport::TempFolder dir;
    ASSERT_TRUE(SonovarCreate());
    EXPECT_FALSE(SonovarCreate());  // already there
    SonovarOpenMidi();              // as start-up does: the result does not matter
    ASSERT_TRUE(SonovarOpenWave());

    // 400 frames at 8,000 Hz last 50 ms.
    audiotest::writeFile(dir / "ok.wav", audiotest::pcmWave(1, 8000, 8, std::string(400, char(0xA0))));
    // A data chunk with no "fmt " before it, declaring about 4 GB where no bytes follow.
    audiotest::writeFile(dir / "bad.wav", "RIFF\xFF\xFF\xFF\xFFWAVEdata\xFF\xFF\xFF\xFF");
    audiotest::writeFile(dir / "bad.mid", "MThd\x00\x00\x00\x06\x00");
    audiotest::writeFile(dir / "bad.mp3", std::string(100, '\xFF'));
    EXPECT_TRUE(SonovarPlaySound(dir / "ok.wav", 100, 100, 50));
    EXPECT_TRUE(SonovarPreloadSound(dir / "ok.wav"));
    EXPECT_FALSE(SonovarPlaySound(dir / "bad.wav", 100, 100, 50));
    EXPECT_FALSE(SonovarPreloadSound(dir / "bad.wav"));
    EXPECT_FALSE(SonovarPlayMusic(dir / "bad.wav"));
    EXPECT_FALSE(SonovarPlayMusic(dir / "bad.mid"));
    EXPECT_FALSE(SonovarPlayMusic(dir / "bad.mp3"));
    // After three refused songs nothing may be left playing.
    EXPECT_FALSE(SonovarIsMusicPlaying());

    ASSERT_TRUE(SonovarPlayMusic(dir / "ok.wav"));
    EXPECT_TRUE(SonovarFadeInMusic(500));
    EXPECT_TRUE(SonovarSetMusicVolume(100));
    EXPECT_TRUE(SonovarSetMusicTempo(100));
    EXPECT_TRUE(SonovarSetMusicBalance(50));
    EXPECT_TRUE(SonovarIsMusicPlaying());
    EXPECT_FALSE(SonovarHasMusicLooped());
    // Around a movie.
    EXPECT_TRUE(SonovarCloseWave());
    // Closing the wave side ends the music too, so a song does not outlast it.
    EXPECT_FALSE(SonovarIsMusicPlaying());
    EXPECT_TRUE(SonovarOpenWave());
    // Reset and close.
    EXPECT_TRUE(SonovarStopMusic());
    // Both stops answer true although nothing has been started since the wave side was reopened.
    EXPECT_TRUE(SonovarStopSounds());
    EXPECT_TRUE(SonovarFree());
    EXPECT_EQ(SonovarInstance, nullptr);
    EXPECT_FALSE(SonovarFree());
    // The device is shared by the whole process, so it goes back to normal for later tests, after
    // the instance using it is gone.
    platform::AudioDevice::instance().setOffline(false);
}
