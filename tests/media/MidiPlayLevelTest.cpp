// The loudness of MIDI music: a dense General MIDI arrangement, all sixteen
// channels at full channel volume, played by the sequencer on the real
// synthesizer and mixed by the audio device as a player hears it, stays
// below full scale before the final limit and is not quiet either.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "media/MidiPlay.h"
#include "platform/AudioDevice.h"
#include "platform/Mixer.h"
#include "tests/platform/StereoRms.h"
#include "tools/kit/MidiFile.h"

namespace {

constexpr int kDivision = 480;
constexpr uint32_t kBar = 4 * kDivision;

// Eight bars of a full band at 132 beats per minute: piano and organ
// chords, strings, choir and pad held, brass stabs, three melody voices,
// bass, guitar power chords, harp and piano arpeggios, timpani and a drum
// kit. Every channel is at controller 7 and 11 of 127, velocities 100-127:
// as loud as a song can ask the synthesizer to be.
std::vector<uint8_t> denseArrangement()
{
    tools::MidiFile f;
    f.format = 1;
    f.division = kDivision;
    f.addTrack().tempo(0, 454545);
    const int programs[16] = {0, 4, 48, 49, 52, 61, 56, 73, 33, 0, 29, 16, 80, 88, 47, 46};
    // C, A minor, F, G: root keys of the chords.
    const int roots[4] = {48, 45, 41, 43};
    const int minor[4] = {0, 1, 0, 0};
    for (int ch = 0; ch < 16; ++ch) {
        tools::MidiTrack& t = f.addTrack();
        if (ch != 9) t.program(0, ch, programs[ch]);
        t.controller(0, ch, 7, 127).controller(0, ch, 11, 127).controller(0, ch, 10, 16 + ch * 6);
        for (int bar = 0; bar < 8; ++bar) {
            const uint32_t at = uint32_t(bar) * kBar;
            const int root = roots[bar % 4];
            const int third = root + (minor[bar % 4] ? 3 : 4);
            const int chord[4] = {root + 12, third + 12, root + 19, root + 24};
            switch (ch) {
            case 0:  // piano: a chord on every beat
            case 11: // organ
                for (int beat = 0; beat < 4; ++beat)
                    for (int k : chord) t.note(at + uint32_t(beat) * kDivision, kDivision - 20, ch, k, 115);
                break;
            case 1:  // electric piano: sixteenth-note arpeggio
            case 15: // harp
                for (int s = 0; s < 16; ++s)
                    t.note(at + uint32_t(s) * kDivision / 4, kDivision / 4, ch, chord[s % 4] + (ch == 15 ? 12 : 0),
                           110);
                break;
            case 2:  // strings, choir and pad: the whole chord held all bar
            case 3:
            case 4:
            case 13:
                for (int k : chord) t.note(at, kBar - 10, ch, k - (ch == 3 ? 12 : 0), 112);
                break;
            case 5:  // brass stabs on the off-beats
                for (int beat = 0; beat < 4; ++beat)
                    for (int k : chord)
                        t.note(at + uint32_t(beat) * kDivision + kDivision / 2, kDivision / 3, ch, k, 127);
                break;
            case 6:  // trumpet, flute and synth lead: the melody in octaves
            case 7:
            case 12:
                for (int e = 0; e < 8; ++e)
                    t.note(at + uint32_t(e) * kDivision / 2, kDivision / 2 - 10, ch,
                           chord[(e * 3 + bar) % 4] + 12 + (ch == 7 ? 12 : 0), 120);
                break;
            case 8:  // bass: eighth notes on the root
                for (int e = 0; e < 8; ++e)
                    t.note(at + uint32_t(e) * kDivision / 2, kDivision / 2 - 20, ch, root - 12 + (e % 2) * 12, 127);
                break;
            case 9:  // drums: kick, snare, hi-hat, a crash on every bar
                t.note(at, kDivision, ch, 49, 127);
                for (int e = 0; e < 8; ++e) {
                    const uint32_t when = at + uint32_t(e) * kDivision / 2;
                    t.note(when, kDivision / 4, ch, 42, 110);
                    if (e % 2 == 0) t.note(when, kDivision / 4, ch, 36, 127);
                    if (e % 4 == 2) t.note(when, kDivision / 4, ch, 38, 127);
                }
                break;
            case 10:  // guitar: power chords on every beat
                for (int beat = 0; beat < 4; ++beat)
                    for (int k : {root, root + 7, root + 12})
                        t.note(at + uint32_t(beat) * kDivision, kDivision - 40, ch, k, 120);
                break;
            case 14:  // timpani on beats one and three
                t.note(at, kDivision, ch, root - 12, 127).note(at + 2 * kDivision, kDivision, ch, root - 12, 127);
                break;
            }
        }
        // Plays once: the loop point at the song's last tick.
        if (ch == 0) t.controller(8 * kBar + kBar, ch, 111, 0);
    }
    return f.bytes();
}

}  // namespace

TEST(MidiPlayLevel, AFullArrangementStaysBelowFullScaleWithoutSoundingQuiet)
{
    if (platform::findSoundFont().empty()) GTEST_SKIP() << "no soundfont in " << platform::kSoundFontFolder;
    constexpr int kRate = 48000;
    platform::AudioDevice& device = platform::AudioDevice::instance();
    device.setOffline(true, kRate);
    {
        TMidiPlayer player;  // on the synthesizer in the device's mix
        player.OpenData(denseArrangement(), "band.mid");
        player.Play();
        player.SetVolume(100);
        // The eight bars take 14.5 s; the tail of the last chord fades after.
        const int seconds = 16;
        std::vector<float> song(size_t(kRate) * 2 * seconds);
        for (int frame = 0; frame < kRate * seconds; frame += 1024)
            device.mix(song.data() + size_t(frame) * 2, std::min(1024, kRate * seconds - frame));
        float peak = 0;
        for (float x : song) peak = std::max(peak, std::fabs(x));
        const double rms = testutil::stereoRms(song, size_t(kRate), size_t(kRate) * 14);
        // Below full scale without the final limit's help, and on average
        // louder than -17 dB (with the soundfont Debian installs, the
        // arrangement peaks at -1.5 dB with an average of -15 dB).
        EXPECT_LT(peak, 1.0f) << "the mix goes over full scale: peak " << 20 * std::log10(peak) << " dB";
        EXPECT_GT(rms, 0.14) << "the arrangement sounds quiet: " << 20 * std::log10(rms) << " dB";
    }
    device.setOffline(false);
}
