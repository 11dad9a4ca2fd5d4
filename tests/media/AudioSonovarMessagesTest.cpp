// What a player reads on standard error when the game starts without a
// sound device or without a usable soundfont: one clear line, not repeated
// by the other players that share the device, nor again when the WAVE
// player is closed and reopened around a movie. A normal start says nothing.
//
// Each case runs in a fresh copy of the test program, so that the
// once-per-run messages of earlier tests do not hide these.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "media/Sonovar.h"
#include "platform/AudioDevice.h"
#include "platform/MidiSynth.h"
#include "tests/support/EnvVar.h"
#include "tests/support/TempFolder.h"

namespace {

// The facade's life as the game leads it: start-up, a song and a sound (both
// missing here), the WAVE player closed and reopened around a movie, and the
// end. `soundFonts` is where the synthesizer looks ("" for the usual place);
// with `junkSoundFont` that folder holds a default-GM.sf2 that is none.
void startPlayAndEnd(const char* soundFonts, bool junkSoundFont)
{
    {
        testsupport::TempFolder dir;
        std::string folder = soundFonts;
        if (junkSoundFont) {
            dir.write("fonts/default-GM.sf2", std::string(4096, 'z'));
            folder = dir / "fonts";
        }
        platform::setSoundFontFolder(folder);
        SonovarCreate();
        SonovarOpenMidi();
        SonovarOpenWave();
        SonovarPlayMusic(dir / "missing.mid");
        SonovarPlaySound(dir / "missing.wav", 100, 100, 50);
        SonovarCloseWave();
        SonovarOpenWave();
        SonovarFree();
    }
    std::fflush(stderr);
    std::_Exit(0);
}

// A POSIX pattern for exactly one line of standard error.
std::string onlyLine(const std::string& pattern) { return "^" + pattern + "\n$"; }

class AudioSonovarMessages : public testing::Test {
protected:
    void SetUp() override
    {
        style = testing::FLAGS_gtest_death_test_style;
        testing::FLAGS_gtest_death_test_style = "threadsafe";
    }
    void TearDown() override { testing::FLAGS_gtest_death_test_style = style; }
    std::string style;
};

}  // namespace

TEST_F(AudioSonovarMessages, NoSoundDeviceIsOneLineForAllThePlayers)
{
    testsupport::EnvVar driver("SDL_AUDIODRIVER", "nonexistent");
    EXPECT_EXIT(startPlayAndEnd("", false), testing::ExitedWithCode(0),
                onlyLine("Unable to open the audio device \\([^\n]+\\); the game runs without sound\\."));
}

TEST_F(AudioSonovarMessages, NoSoundFontIsOneLineSayingWhereItWasLookedFor)
{
    testsupport::EnvVar driver("SDL_AUDIODRIVER", "dummy");
    EXPECT_EXIT(startPlayAndEnd("/nonexistent/velmor-soundfonts", false), testing::ExitedWithCode(0),
                onlyLine("MIDI music is off: no General MIDI soundfont \\(\\.sf2\\) was found in "
                         "/nonexistent/velmor-soundfonts\\."));
}

TEST_F(AudioSonovarMessages, ASoundFontThatCannotBeLoadedIsOneLineWithTheReason)
{
    testsupport::EnvVar driver("SDL_AUDIODRIVER", "dummy");
    EXPECT_EXIT(startPlayAndEnd("", true), testing::ExitedWithCode(0),
                onlyLine("MIDI music is off: the soundfont [^\n]+/fonts/default-GM\\.sf2 could not be loaded "
                         "\\(it is not a SoundFont 2 file\\)\\."));
}

TEST_F(AudioSonovarMessages, ANormalStartSaysNothing)
{
    if (platform::findSoundFont().empty()) GTEST_SKIP() << "no soundfont in " << platform::kSoundFontFolder;
    testsupport::EnvVar driver("SDL_AUDIODRIVER", "dummy");
    EXPECT_EXIT(startPlayAndEnd("", false), testing::ExitedWithCode(0), "^$");
}
