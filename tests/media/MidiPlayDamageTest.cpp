// Damaged MIDI files: each either raises "Invalid MIDI File" or plays
// nothing, and none crashes, hangs or allocates without bound.
#include <gtest/gtest.h>

#include <cstring>

#include "media/MidiPlay.h"
#include "tests/media/MidiPlayRig.h"

using miditest::Rig;

namespace {

// Invalid means that opening raised EInvalidMidiFile, Silent that the file opened but gave no note
// and the player is no longer playing. Plays is everything else, so a player still running without
// a note counts as Plays.
enum class Outcome { Invalid, Silent, Plays };

std::vector<uint8_t> be32(uint32_t v) { return {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)}; }

// A header of `tracks` tracks at 480 ticks per quarter note.
std::vector<uint8_t> header(uint16_t tracks, uint32_t length = 6, uint16_t division = 480)
{
    // `length` and `division` are written as given, while the chunk body stays six bytes; that
    // lets a case claim a false header length. The default division 480 is stored as 01 E0 in hex.
    std::vector<uint8_t> out{'M', 'T', 'h', 'd'};
    auto len = be32(length);
    out.insert(out.end(), len.begin(), len.end());
    out.insert(out.end(), {0, 1, uint8_t(tracks >> 8), uint8_t(tracks), uint8_t(division >> 8), uint8_t(division)});
    return out;
}

// A track chunk holding exactly `body`.
std::vector<uint8_t> track(const std::vector<uint8_t>& body, int64_t claimedLength = -1)
{
    std::vector<uint8_t> out{'M', 'T', 'r', 'k'};
    // The claimed length is 64 bits wide so that 0xFFFFFFFF remains a usable claim, distinct from
    // the -1 that asks for the true size.
    auto len = be32(claimedLength < 0 ? uint32_t(body.size()) : uint32_t(claimedLength));
    out.insert(out.end(), len.begin(), len.end());
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

// `a` is taken by value, so the shared constants can be passed first and stay unchanged.
std::vector<uint8_t> cat(std::vector<uint8_t> a, const std::vector<uint8_t>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

const std::vector<uint8_t> kEnd = {0x00, 0xFF, 0x2F, 0x00};
// Key 60 on at once, then off after 0x60 = 96 ticks, a fifth of a quarter note at division 480. It
// has no end-of-track event; cases add kEnd where they want one.
const std::vector<uint8_t> kNote = {0x00, 0x90, 60, 100, 0x60, 0x80, 60, 0};

std::vector<uint8_t> oneTrack(const std::vector<uint8_t>& body) { return cat(header(1), track(body)); }

// Opens the bytes and plays them for two seconds of song time; the outcome
// seen, with what Open raised.
Outcome playBytes(const std::vector<uint8_t>& bytes, int ms = 2000)
{
    // A fresh rig for each file, so no notes or player state carry over from the one before.
    Rig rig;
    try {
        rig.open(bytes);
    } catch (const EInvalidMidiFile& e) {
        // Only this exception type counts as a refusal; any other escapes and fails the test.
        EXPECT_STREQ(e.what(), "Invalid MIDI File");
        return Outcome::Invalid;
    }
    rig.play();
    rig.stepTo(uint64_t(ms));
    return rig.noteOns().empty() && !rig.player->Playing() ? Outcome::Silent : Outcome::Plays;
}

const char* name(Outcome o)
{
    return o == Outcome::Invalid ? "Invalid" : o == Outcome::Silent ? "Silent" : "Plays";
}

}  // namespace

TEST(MidiPlayDamage, TableOfDamagedFiles)
{
    std::vector<uint8_t> manyEvents;  // 100,000 events
    // Each round adds two events: a note-on, then a note-on of velocity 0 that relies on running
    // status and ends the note. 50,000 rounds make 100,000 events, and the three bytes added to
    // `tooMany` make one more, so the two cases sit on either side of the limit.
    for (int i = 0; i < 50000; ++i) manyEvents.insert(manyEvents.end(), {0x00, 0x90, 60, 100, 0x00, 60, 0});
    std::vector<uint8_t> tooMany = manyEvents;  // 100,001 events
    tooMany.insert(tooMany.end(), {0x00, 60, 100});
    // Every byte has its top bit set, which in a MIDI variable-length number means that another
    // byte follows, so the track runs out before the number ends.
    std::vector<uint8_t> endlessDelta(200, 0xFF);

    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        Outcome expect;
    };
    // Damage to the chunk structure, such as a wrong id, a false length or a missing track, is
    // expected to be Invalid. Damage among the events is expected to be Silent for the whole song,
    // even when a sound note comes before it or the first track is good. The longest delta, FF FF
    // FF 7F, is 268,435,455 ticks, and 83 60 is 3 * 128 + 96 = 480.
    const std::vector<Case> cases = {
        {"empty file", {}, Outcome::Invalid},
        {"a WAVE header", {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'}, Outcome::Invalid},
        {"header cut short", {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1}, Outcome::Invalid},
        {"header length 7", cat(header(1, 7), track(cat(kNote, kEnd))), Outcome::Invalid},
        {"header length huge", cat(header(1, 0xFFFFFFFF), track(cat(kNote, kEnd))), Outcome::Invalid},
        {"track id wrong", cat(header(1), [] {
             auto t = track(cat(kNote, kEnd));
             t[3] = 'x';
             return t;
         }()), Outcome::Invalid},
        {"track length past the end of the file", cat(header(1), track(cat(kNote, kEnd), 100)), Outcome::Invalid},
        {"track length 4 GiB", cat(header(1), track(cat(kNote, kEnd), 0xFFFFFFFF)), Outcome::Invalid},
        {"more tracks declared than present", cat(header(3), track(cat(kNote, kEnd))), Outcome::Invalid},
        {"65535 tracks declared", cat(header(65535), track(cat(kNote, kEnd))), Outcome::Invalid},
        {"empty track chunk", cat(header(1), track({})), Outcome::Invalid},
        {"first delta cut", oneTrack({0x81}), Outcome::Invalid},
        {"no tracks", header(0), Outcome::Silent},
        {"a track of one delta", oneTrack({0x00}), Outcome::Silent},
        {"data byte without running status", oneTrack({0x00, 60, 100, 0x00, 0xFF, 0x2F, 0x00}), Outcome::Silent},
        {"tempo of length 2", oneTrack(cat({0x00, 0xFF, 0x51, 0x02, 0x07, 0xA1}, cat(kNote, kEnd))), Outcome::Silent},
        {"note cut inside its track", oneTrack({0x00, 0x90, 60, 100, 0x60, 0x80, 60}), Outcome::Silent},
        {"meta length past the track", oneTrack(cat(kNote, {0x00, 0xFF, 0x01, 0xFF, 0xFF, 0xFF, 0x7F, 'a'})),
         Outcome::Silent},
        {"system exclusive length past the track", oneTrack(cat(kNote, {0x00, 0xF0, 0x8F, 0xFF, 0xFF, 0x7F, 0x01})),
         Outcome::Silent},
        {"delta that never ends", oneTrack(cat(kNote, endlessDelta)), Outcome::Silent},
        {"second track damaged", cat(header(2), cat(track(cat(kNote, kEnd)), track({0x00, 0x45, 0x00}))),
         Outcome::Silent},
        {"100,001 events", oneTrack(tooMany), Outcome::Silent},
        {"100,000 events", oneTrack(manyEvents), Outcome::Plays},
        {"huge delta times", oneTrack(cat(kNote, {0xFF, 0xFF, 0xFF, 0x7F, 0x90, 61, 100, 0xFF, 0xFF, 0xFF, 0x7F,
                                                  0x80, 61, 0, 0x00, 0xFF, 0x2F, 0x00})),
         Outcome::Plays},
        {"division 0", cat(header(1, 6, 0), track(cat({0x00, 0x90, 60, 100, 0x83, 0x60, 0x80, 60, 0}, kEnd))),
         Outcome::Plays},
        {"a well-formed file", oneTrack(cat(kNote, kEnd)), Outcome::Plays},
    };
    for (const Case& c : cases) {
        Outcome got = playBytes(c.bytes);
        // Not fatal, so one run reports every case that differs.
        EXPECT_EQ(got, c.expect) << c.what << ": got " << name(got);
    }
}

TEST(MidiPlayDamage, EveryTruncationAndManyByteFlipsAreHandled)
{
    tools::MidiFile f;
    f.division = 96;
    tools::MidiTrack& t0 = f.addTrack();
    t0.tempo(0, 400000).trackName(0, "damage").sysEx(10, {0x7E, 0x7F, 0x09, 0x01, 0xF7});
    tools::MidiTrack& t1 = f.addTrack();
    // The first note starts at tick 20. With 96 ticks and 400 ms to the quarter note that is about
    // 83 ms, well within the 300 ms played below.
    t1.program(0, 0, 10).controller(0, 0, 7, 90).controller(5, 0, 10, 30).note(20, 30, 0, 60);
    t1.pitchBend(40, 0, 100).controller(60, 0, 111, 0).note(60, 20, 0, 64);
    f.runningStatus = true;
    const std::vector<uint8_t> good = f.bytes();
    // If the whole file did not play, the truncation checks below would pass without proving
    // anything.
    ASSERT_EQ(playBytes(good, 500), Outcome::Plays);

    // Starts at the empty file and stops one byte short of the whole. Any cut leaves a header or
    // track incomplete or missing, so Invalid and Silent are both accepted.
    for (size_t n = 0; n < good.size(); ++n) {
        std::vector<uint8_t> cut(good.begin(), good.begin() + long(n));
        Outcome got = playBytes(cut, 300);
        EXPECT_NE(got, Outcome::Plays) << "cut to " << n << " bytes";
    }

    // Deterministic pseudo-random damage: one to four bytes replaced.
    uint32_t seed = 12345;
    auto next = [&seed] {
        // The unsigned product wraps at 32 bits by definition, so the sequence is the same on each
        // run. The shift drops the low bits, which repeat after a few steps in such a generator
        // and would make `% 4` cycle.
        seed = seed * 1103515245u + 12345u;
        return seed >> 8;
    };
    for (int trial = 0; trial < 400; ++trial) {
        std::vector<uint8_t> bad = good;
        int flips = 1 + int(next() % 4);
        // A position can be drawn twice, or a byte replaced by its own value, so a trial may leave
        // the file playable.
        for (int i = 0; i < flips; ++i) bad[next() % bad.size()] = uint8_t(next());
        SCOPED_TRACE(trial);
        // The outcome is ignored, but playBytes still checks the text of a refusal, and the trace
        // then names the trial.
        playBytes(bad, 300);  // any outcome but a crash or a hang
    }
}
