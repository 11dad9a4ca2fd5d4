#include "media/AudioSonovar.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "media/MP3Player.h"
#include "media/MidiPlay.h"
#include "media/WavePlayer.h"
#include "platform/AudioDevice.h"
#include "platform/Clock.h"
#include "tests/media/AudioFixtures.h"
#include "tests/support/EnvVar.h"
#include "tests/support/TempFolder.h"

using namespace audiotest;

namespace {

// A tenth of a second of 8-bit mono at 8 kHz.
std::string shortSound(char level) { return pcmWave(1, 8000, 8, std::string(800, level)); }

// One track: a note at tick 0 held for 8 beats, at 480 ticks per beat.
std::string midiSong()
{
    auto be32 = [](uint32_t v) {
        return std::string{char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
    };
    std::string track = std::string("\x00\x90\x3C\x64", 4) + "\x9E\x00\x80\x3C\x00" + std::string("\x00\xFF\x2F\x00", 4);
    return "MThd" + be32(6) + std::string("\x00\x00\x00\x01\x01\xE0", 6) + "MTrk" + be32(uint32_t(track.size())) + track;
}

}  // namespace

class AudioSonovarTest : public OfflineAudioTest {
protected:
    void SetUp() override
    {
        OfflineAudioTest::SetUp();
        audio = std::make_unique<TAudioSonovar>();
        ASSERT_TRUE(audio->OpenWave());
        for (int i = 0; i < 20; ++i) writeFile(sound(i), shortSound(char(0x90 + i)));
    }
    void TearDown() override
    {
        audio.reset();
        OfflineAudioTest::TearDown();
    }
    std::string sound(int i) const { return dir / ("s" + std::to_string(i) + ".wav"); }
    TWaveBuffer& slot(int i) { return *audio->Wave->GetSound(i); }

    testsupport::TempFolder dir;
    std::unique_ptr<TAudioSonovar> audio;
};

TEST_F(AudioSonovarTest, SoundsReuseTheirSlotAndTakeTheFirstFreeOne)
{
    EXPECT_EQ(audio->Wave->SoundCount(), 16);
    ASSERT_TRUE(audio->PlaySound(sound(0), 100, 100, 50));
    EXPECT_EQ(slot(0).FileName, sound(0));
    EXPECT_EQ(slot(0).NextBuffer, 1);
    ASSERT_TRUE(audio->PlaySound(sound(0), 100, 100, 50));  // the same slot, its next voice
    EXPECT_EQ(slot(0).NextBuffer, 2);
    EXPECT_EQ(audio->FindSoundSlot(sound(0)), 0);
    ASSERT_TRUE(audio->PlaySound(sound(1), 100, 100, 50));
    EXPECT_EQ(audio->FindSoundSlot(sound(1)), 1);
    EXPECT_EQ(audio->NextSlot, 1);

    pull(48000);  // everything has finished
    EXPECT_FALSE(slot(0).IsPlaying());
    ASSERT_TRUE(audio->PlaySound(sound(2), 100, 100, 50));  // the first slot neither pinned nor playing
    EXPECT_EQ(slot(0).FileName, sound(2));
    EXPECT_EQ(audio->FindSoundSlot(sound(0)), -1);

    // A path is matched after expansion, exactly.
    const std::string relative = std::filesystem::relative(sound(2)).string();
    ASSERT_TRUE(audio->PlaySound(relative, 100, 100, 50));
    EXPECT_EQ(audio->FindSoundSlot(sound(1)), 1);
    EXPECT_EQ(slot(0).NextBuffer, 2);
}

TEST_F(AudioSonovarTest, BusySlotsGoRoundRobinFromTheLastOneHandedOut)
{
    for (int i = 0; i < 16; ++i) ASSERT_TRUE(audio->PlaySound(sound(i), 100, 100, 50));
    EXPECT_EQ(audio->NextSlot, 15);
    ASSERT_TRUE(audio->PlaySound(sound(16), 100, 100, 50));
    EXPECT_EQ(audio->FindSoundSlot(sound(16)), 0);  // (15 + 1) mod 16
    ASSERT_TRUE(audio->PlaySound(sound(17), 100, 100, 50));
    EXPECT_EQ(audio->FindSoundSlot(sound(17)), 1);
    EXPECT_EQ(audio->FindSoundSlot(sound(0)), -1);  // replaced while it played
    slot(5).Stop();
    ASSERT_TRUE(audio->PlaySound(sound(18), 100, 100, 50));
    EXPECT_EQ(audio->FindSoundSlot(sound(18)), 5);  // a free slot again comes first
    ASSERT_TRUE(audio->StopSounds());
    for (int i = 0; i < 16; ++i) EXPECT_FALSE(slot(i).IsPlaying());
}

TEST_F(AudioSonovarTest, PinnedSlotsAreKeptWhileAnotherIsFree)
{
    ASSERT_TRUE(audio->PreloadSound(sound(0)));
    ASSERT_TRUE(audio->PreloadSound(sound(0)));  // twice: two slots
    EXPECT_TRUE(audio->Pinned[0]);
    EXPECT_TRUE(audio->Pinned[1]);
    EXPECT_EQ(slot(1).FileName, sound(0));
    EXPECT_EQ(audio->FindPinnedSlot(sound(0)), 0);
    EXPECT_FALSE(slot(0).IsPlaying());  // preloading does not play

    ASSERT_TRUE(audio->PlaySound(sound(0), 100, 100, 50));  // plays from its pinned slot
    EXPECT_EQ(slot(0).NextBuffer, 1);
    ASSERT_TRUE(audio->PlaySound(sound(3), 100, 100, 50));
    EXPECT_EQ(audio->FindSoundSlot(sound(3)), 2);  // the pinned ones are passed over

    // With every other slot busy, round robin reaches a pinned slot: it
    // takes the new sound and stays pinned.
    for (int i = 4; i < 18; ++i) ASSERT_TRUE(audio->PlaySound(sound(i), 100, 100, 50));
    EXPECT_EQ(audio->FindSoundSlot(sound(17)), 0);
    EXPECT_TRUE(audio->Pinned[0]);
    EXPECT_EQ(audio->FindPinnedSlot(sound(17)), 0);

    ASSERT_TRUE(audio->UnpinSound(sound(0)));  // the copy in slot 1
    EXPECT_FALSE(audio->Pinned[1]);
    EXPECT_TRUE(audio->Pinned[0]);
    EXPECT_TRUE(audio->UnpinSound(dir / "never.wav"));

    // Closing the WAVE player (around a movie) empties the slots and their pins.
    ASSERT_TRUE(audio->CloseWave());
    EXPECT_EQ(audio->FindSoundSlot(sound(17)), -1);
    EXPECT_EQ(audio->AllocSoundSlot(), -1);
    EXPECT_FALSE(audio->PlaySound(sound(1), 100, 100, 50));
    EXPECT_TRUE(audio->StopSounds());
    ASSERT_TRUE(audio->OpenWave());
    EXPECT_FALSE(audio->Pinned[0]);
    EXPECT_EQ(audio->AllocSoundSlot(), 0);
}

TEST_F(AudioSonovarTest, MusicGoesToThePlayerTheFileCallsFor)
{
    // A WAVE file named .mid plays as WAVE, looping at full volume.
    writeFile(dir / "wave.mid", shortSound(char(0xA0)));
    ASSERT_TRUE(audio->PlayMusic(dir / "wave.mid"));
    EXPECT_EQ(audio->Wave->Music->FileName, dir / "wave.mid");
    EXPECT_TRUE(audio->IsMusicPlaying());
    pull(48000 * 3 / 10);  // three times through
    EXPECT_TRUE(audio->IsMusicPlaying());
    EXPECT_FALSE(audio->HasMusicLooped());  // WAVE music never reports a loop

    // Settings reach every player, playing or not.
    ASSERT_TRUE(audio->SetMusicVolume(40));
    ASSERT_TRUE(audio->SetMusicTempo(150));
    ASSERT_TRUE(audio->SetMusicBalance(80));
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(audio->Wave->Music->Volume[size_t(i)], 40);
        EXPECT_EQ(audio->Wave->Music->TempoPercent[size_t(i)], 150);
        EXPECT_EQ(audio->Wave->Music->Balance[size_t(i)], 80);
    }
    ASSERT_TRUE(audio->Mp3);
    EXPECT_EQ(audio->Mp3->Volume, 40);
    EXPECT_EQ(audio->Mp3->TempoPercent, 150);
    EXPECT_EQ(audio->Mp3->Balance, 80);
    ASSERT_TRUE(audio->FadeOutMusic(0));
    EXPECT_EQ(audio->Mp3->FadeLevel, 0);
    EXPECT_EQ(audio->Wave->Music->FadeLevel[0], 0u);

    ASSERT_TRUE(audio->StopMusic());
    EXPECT_FALSE(audio->IsMusicPlaying());

    // Refused: unknown content, an MP3 name on a file that is none, a short or missing file.
    writeFile(dir / "text.wav", "hello, world");
    writeFile(dir / "tiny.mid", "MTh");
    writeFile(dir / "noise.mp3", std::string(2000, 'q'));
    for (const char* name : {"text.wav", "tiny.mid", "noise.mp3", "missing.mid", ""}) {
        EXPECT_FALSE(audio->PlayMusic(dir / name)) << name;
        EXPECT_FALSE(audio->IsMusicPlaying()) << name;
    }
    // A broken WAVE file is a false answer, not an exception.
    writeFile(dir / "broken.wav", "RIFF\x10\x00\x00\x00WAVEfmt \xFF\xFF\xFF\xFF");
    EXPECT_FALSE(audio->PlayMusic(dir / "broken.wav"));
    EXPECT_FALSE(audio->PlaySound(dir / "broken.wav", 100, 100, 50));
    EXPECT_FALSE(audio->PlaySound(dir / "missing.wav", 100, 100, 50));
}

TEST_F(AudioSonovarTest, AFileThatCannotBePlayedIsReportedOnceWithTheReason)
{
    // The callers only learn "false": the reason goes to standard error,
    // once per file however often the game asks for it. A missing file is
    // left to the callers, which know the resource's name.
    writeFile(dir / "broken.wav", "RIFF\x10\x00\x00\x00WAVEfmt \xFF\xFF\xFF\xFF");
    writeFile(dir / "text.mid", "hello, world");
    writeFile(dir / "tiny.wav", "RI");
    writeFile(dir / "header.mid", "MThd\x00\x00\x00\x07");
    writeFile(dir / "hollow.mid", std::string("MThd\x00\x00\x00\x06\x00\x01\x00\x01\x01\xE0MTrk\x00\x00\x00\x02\x00\x45", 24));
    testing::internal::CaptureStderr();
    for (int i = 0; i < 3; ++i) {
        EXPECT_FALSE(audio->PlaySound(dir / "broken.wav", 100, 100, 50));
        EXPECT_FALSE(audio->PreloadSound(dir / "broken.wav"));
        EXPECT_FALSE(audio->PlayMusic(dir / "broken.wav"));
        EXPECT_FALSE(audio->PlayMusic(dir / "text.mid"));
        EXPECT_FALSE(audio->PlayMusic(dir / "tiny.wav"));
        EXPECT_FALSE(audio->PlaySound(dir / "missing.wav", 100, 100, 50));
        EXPECT_FALSE(audio->PlayMusic(dir / "missing.mid"));
    }
    const bool midi = audio->OpenMidi();
    if (midi) {
        EXPECT_FALSE(audio->PlayMusic(dir / "header.mid"));
        EXPECT_TRUE(audio->PlayMusic(dir / "hollow.mid"));  // damage inside a track: a song of nothing
    }
    const std::string err = testing::internal::GetCapturedStderr();
    std::string expect = "Cannot play " + dir / "broken.wav" + ": Invalid wave file\n" +  //
                         "Cannot play " + dir / "text.mid" + ": not a MIDI, WAVE or MP3 file\n" +
                         "Cannot play " + dir / "tiny.wav" + ": not a MIDI, WAVE or MP3 file\n";
    if (midi)
        expect += "Cannot play " + dir / "header.mid" + ": Invalid MIDI File\n" +  //
                  "Cannot play " + dir / "hollow.mid" + ": Invalid MIDI File\n";
    EXPECT_EQ(err, expect);
}

TEST_F(AudioSonovarTest, PositionInSecondsForWaveAndMp3)
{
    writeFile(dir / "long.wav", pcmWave(1, 8000, 8, std::string(8000 * 3, char(0x80))));
    ASSERT_TRUE(audio->PlayMusic(dir / "long.wav"));
    EXPECT_EQ(audio->GetMusicPosition(), 0);
    pull(48000 * 2 + 4800);
    EXPECT_EQ(audio->GetMusicPosition(), 2);  // whole seconds, truncated

    if (!haveFfmpeg() || mp3Encoder().empty()) GTEST_SKIP() << "no ffmpeg MP3 encoder";
    writeFile(dir / "src.wav", pcmWave(2, 44100, 16, s16(testSignal(44100 * 2, 2, 44100))));
    // An MP3 is recognised by its extension only.
    ASSERT_TRUE(run("ffmpeg -y -hide_banner -i " + dir / "src.wav" + " -c:a " + mp3Encoder() + " -f mp3 " +
                    dir / "song.MP3"));
    std::filesystem::copy_file(dir / "song.MP3", dir / "song.dat");
    EXPECT_FALSE(audio->PlayMusic(dir / "song.dat"));
    ASSERT_TRUE(audio->PlayMusic(dir / "song.MP3"));
    EXPECT_TRUE(audio->Mp3->Playing);
    EXPECT_FALSE(audio->Wave->Music->IsPlaying());  // the old song stopped
    pull(48000 + 2400);
    EXPECT_EQ(audio->GetMusicPosition(), 1);
    pull(48000 * 2);
    advance(50);
    EXPECT_TRUE(audio->HasMusicLooped());
    EXPECT_TRUE(audio->IsMusicPlaying());
}

TEST_F(AudioSonovarTest, MidiSongsAnswerInTicks)
{
    if (!audio->OpenMidi()) GTEST_SKIP() << "no MIDI synthesizer here";
    EXPECT_TRUE(audio->OpenMidi());  // already open
    writeFile(dir / "song.wav", midiSong());  // content decides, not the name
    ASSERT_TRUE(audio->PlayMusic(dir / "song.wav"));
    EXPECT_TRUE(audio->Midi->Playing());
    EXPECT_TRUE(audio->IsMusicPlaying());
    pull(48000);
    const int ticks = audio->GetMusicPosition();
    EXPECT_EQ(ticks, int(audio->Midi->CurrentTick()));
    EXPECT_GT(ticks, 480);  // about 960 ticks a second at the default tempo
    EXPECT_LT(ticks, 1000);
    ASSERT_TRUE(audio->StopMusic());
    EXPECT_FALSE(audio->IsMusicPlaying());
    EXPECT_EQ(audio->GetMusicPosition(), 0);
}

TEST(AudioSonovarNoDevice, RunsSilentAndSaysSoOnce)
{
    testsupport::EnvVar driver("SDL_AUDIODRIVER", "no-such-driver");
    platform::AudioDevice::instance().setOffline(false);
    testing::internal::CaptureStderr();
    {
        TAudioSonovar audio;
        EXPECT_FALSE(audio.Mp3);
        EXPECT_FALSE(audio.OpenWave());
        EXPECT_FALSE(audio.OpenWave());
        EXPECT_FALSE(audio.Wave);
        EXPECT_FALSE(audio.PlaySound("/tmp/any.wav", 100, 100, 50));
        EXPECT_FALSE(audio.PlayMusic("/tmp/any.wav"));
        EXPECT_TRUE(audio.StopMusic());
        EXPECT_FALSE(audio.IsMusicPlaying());
        EXPECT_EQ(audio.GetMusicPosition(), 0);
    }
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
}

TEST(ExpandFileName, MakesPathsFullAndPlain)
{
    const std::string cwd = std::filesystem::current_path().string();
    EXPECT_EQ(ExpandFileName("Sound/a.wav"), cwd + "/Sound/a.wav");
    EXPECT_EQ(ExpandFileName("/g/Sound/../Music/./b.mid"), "/g/Music/b.mid");
    EXPECT_EQ(ExpandFileName("/g/Sound\\c.wav"), "/g/Sound/c.wav");
}
