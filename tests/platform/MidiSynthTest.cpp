// The synthesizer: finding a soundfont, failing clearly without one, adding
// its sound into a buffer, the one-millisecond tick slices of audio time,
// and notes that sound when played and stop when released.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "platform/MidiSynth.h"
#include "tests/platform/StereoRms.h"
#include "tests/support/TempFolder.h"

namespace {

bool haveSoundFont() { return !platform::findSoundFont().empty(); }

using testutil::stereoRms;

uint32_t shortMsg(int status, int d1, int d2) { return uint32_t(status) | uint32_t(d1) << 8 | uint32_t(d2) << 16; }

}  // namespace

TEST(MidiSynth, FindsTheDefaultSoundFontThenAnyOtherInNameOrder)
{
    testsupport::TempFolder dir;
    EXPECT_EQ(platform::findSoundFont(dir.path()), "");
    EXPECT_EQ(platform::findSoundFont(dir / "missing"), "");
    dir.write("notes.txt");
    dir.write("b.sf2");
    dir.write("A.SF2");
    EXPECT_EQ(platform::findSoundFont(dir.path()), dir / "A.SF2");
    dir.write("default-GM.sf2");
    EXPECT_EQ(platform::findSoundFont(dir.path()), dir / "default-GM.sf2");
}

TEST(MidiSynth, OpeningFailsWithAReasonAndAClosedSynthDoesNothing)
{
    testsupport::TempFolder dir;
    platform::MidiSynth synth;
    EXPECT_FALSE(synth.open(44100, dir / "none.sf2"));
    EXPECT_NE(synth.errorText().find("none.sf2"), std::string::npos) << synth.errorText();
    EXPECT_FALSE(synth.isOpen());

    std::string junk = dir.write("junk.sf2", std::string(4096, 'z'));
    EXPECT_FALSE(synth.open(44100, junk));
    EXPECT_NE(synth.errorText().find("could not be loaded"), std::string::npos) << synth.errorText();

    // Closed: messages are ignored and nothing is added or ticked.
    int ticks = 0;
    synth.setTickHandler([&] { ++ticks; });
    synth.shortMsg(shortMsg(0x90, 60, 100));
    uint8_t sx[] = {0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7};
    synth.sysEx(sx, sizeof sx);
    synth.reset();
    std::vector<float> buf(2000, 0.5f);
    synth.render(buf.data(), 1000, 44100);
    EXPECT_EQ(ticks, 0);
    for (float v : buf) ASSERT_EQ(v, 0.5f);
}

TEST(MidiSynth, TicksOncePerMillisecondOfAudioBeforeItsFrames)
{
    if (!haveSoundFont()) GTEST_SKIP() << "no soundfont in " << platform::kSoundFontFolder;
    for (int rate : {44100, 48000, 22050}) {
        platform::MidiSynth synth;
        ASSERT_TRUE(synth.open(rate)) << synth.errorText();
        int ticks = 0;
        std::vector<int64_t> framesAtTick;
        int64_t rendered = 0;
        synth.setTickHandler([&] {
            ++ticks;
            framesAtTick.push_back(rendered);
        });
        // Odd buffer sizes: the slices do not line up with them.
        std::vector<float> buf(2 * 1000);
        int64_t total = 0;
        int sizes[] = {317, 1000, 1, 77, 512};
        int i = 0;
        while (total < rate) {
            int n = int(std::min<int64_t>(sizes[i++ % 5], rate - total));
            synth.render(buf.data(), n, rate);
            total += n;
            rendered = total;
        }
        // One second of audio: exactly 1000 slices, the last one started.
        EXPECT_EQ(ticks, 1000) << rate;
        EXPECT_EQ(synth.renderedMs(), 1000u) << rate;
        // Tick k runs before any frame of millisecond k is rendered, and
        // after the frames of millisecond k - 1 (within one buffer).
        for (size_t k = 0; k < framesAtTick.size(); ++k) {
            int64_t sliceStart = int64_t(k) * rate / 1000;
            ASSERT_LE(framesAtTick[k], sliceStart) << rate << " tick " << k;
            ASSERT_GT(framesAtTick[k] + 1000, sliceStart) << rate << " tick " << k;
        }
    }
}

TEST(MidiSynth, NotesSoundFromTheirMillisecondAndStopWhenReleased)
{
    if (!haveSoundFont()) GTEST_SKIP() << "no soundfont in " << platform::kSoundFontFolder;
    const int rate = 44100;
    platform::MidiSynth synth;
    ASSERT_TRUE(synth.open(rate)) << synth.errorText();
    int ms = 0;
    synth.setTickHandler([&] {
        if (ms == 0) synth.shortMsg(shortMsg(0xC0, 19, 0));  // an organ: holds, then stops
        if (ms == 100) synth.shortMsg(shortMsg(0x90, 60, 110));
        if (ms == 600) synth.shortMsg(shortMsg(0x80, 60, 0));
        ++ms;
    });
    std::vector<float> buf(size_t(rate) * 2 * 2, 0.0f);  // two seconds, added into zeros
    for (int f = 0; f < 2 * rate; f += 441) synth.render(buf.data() + f * 2, 441, rate);

    auto frameAt = [&](int msTime) { return size_t(int64_t(msTime) * rate / 1000); };
    double before = stereoRms(buf, 0, frameAt(100));
    double held = stereoRms(buf, frameAt(200), frameAt(600));
    double after = stereoRms(buf, frameAt(1200), frameAt(2000));
    EXPECT_LT(before, 1e-5);  // the synthesizer's idle output is not exactly 0
    EXPECT_GT(held, 0.004);
    EXPECT_LT(after, held * 0.05) << "held " << held << " after " << after;
    // The first sound comes with the note-on's millisecond (the synthesizer
    // starts events on its own 64-frame blocks, so up to 1.5 ms later).
    size_t first = 0;
    while (first < buf.size() / 2 && std::fabs(buf[first * 2]) < 1e-4f && std::fabs(buf[first * 2 + 1]) < 1e-4f)
        ++first;
    EXPECT_GE(first, frameAt(100));
    EXPECT_LT(first, frameAt(103));

    // reset() silences a held note.
    synth.shortMsg(shortMsg(0x90, 64, 110));
    std::vector<float> more(size_t(rate) * 2, 0.0f);
    synth.render(more.data(), rate / 2, rate);
    double sounding = stereoRms(more, frameAt(100), frameAt(500));
    synth.reset();
    uint8_t gmOn[] = {0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7};
    synth.sysEx(gmOn, sizeof gmOn);
    std::fill(more.begin(), more.end(), 0.0f);
    synth.render(more.data(), rate / 2, rate);
    EXPECT_GT(sounding, 0.004);
    EXPECT_LT(stereoRms(more, frameAt(300), frameAt(500)), sounding * 0.05);
}

TEST(MidiSynth, RenderAddsIntoTheBuffer)
{
    if (!haveSoundFont()) GTEST_SKIP() << "no soundfont in " << platform::kSoundFontFolder;
    platform::MidiSynth synth;
    ASSERT_TRUE(synth.open(48000)) << synth.errorText();
    std::vector<float> buf(2 * 480, 0.25f);
    synth.render(buf.data(), 480, 48000);
    for (float v : buf) ASSERT_NEAR(v, 0.25f, 1e-5f);  // silence added, not written over
}

TEST(MidiSynth, ABusySongIsHeldToSixtyFourVoicesAlsoAfterAReset)
{
    // The synthesizer's cost is its voices: a song that asks for far more
    // must not get them (the quietest release tails give way instead).
    if (!haveSoundFont()) GTEST_SKIP() << "no soundfont in " << platform::kSoundFontFolder;
    platform::MidiSynth synth;
    ASSERT_TRUE(synth.open(48000)) << synth.errorText();
    std::vector<float> buf(2 * 480);
    int peak = 0;
    for (int round = 0; round < 2; ++round) {
        if (round == 1) {
            uint8_t gmOn[] = {0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7};
            synth.sysEx(gmOn, sizeof gmOn);
        }
        for (int chan = 0; chan < 16; ++chan) {
            if (chan != 9) synth.shortMsg(shortMsg(0xC0 | chan, 48 + chan, 0));  // strings and choirs
            for (int key = 40; key < 80; key += 4) synth.shortMsg(shortMsg(0x90 | chan, key, 100));
        }
        for (int ms = 0; ms < 200; ms += 10) {
            synth.render(buf.data(), 480, 48000);
            peak = std::max(peak, synth.activeVoices());
        }
        EXPECT_GT(synth.activeVoices(), 32) << "round " << round;
        synth.reset();
    }
    EXPECT_LE(peak, 64);
}
