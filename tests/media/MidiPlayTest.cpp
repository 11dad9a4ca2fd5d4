// The MIDI sequencer stepped by hand into a recording output: start-up
// stages, timing, loop points, volume/pan/tempo rules, fades, system
// exclusive messages, running status and the merge of tracks.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>

#include "media/MidiPlay.h"
#include "platform/Clock.h"
#include "platform/IntMath.h"
#include "platform/Timers.h"
#include "tests/media/MidiPlayRig.h"
#include "tests/support/TempFolder.h"

using miditest::Message;
using miditest::oneTrackFile;
using miditest::Rig;

namespace {

std::vector<uint64_t> timesOf(const std::vector<Message>& ms)
{
    std::vector<uint64_t> r;
    for (const Message& m : ms) r.push_back(m.time);
    return r;
}

std::vector<int> valuesOf(const std::vector<Message>& ms)
{
    std::vector<int> r;
    for (const Message& m : ms) r.push_back(m.data2());
    return r;
}

std::vector<Message> onChannel(const std::vector<Message>& ms, int ch)
{
    std::vector<Message> r;
    for (const Message& m : ms)
        if (m.channel() == ch) r.push_back(m);
    return r;
}

// A message's time is the rig's millisecond when it was sent. Calls made between steps are
// therefore stamped with the last stepped millisecond: a FadeOut called after stepTo(200) shows up
// at 200.
std::vector<Message> at(const std::vector<Message>& ms, uint64_t t)
{
    std::vector<Message> r;
    for (const Message& m : ms)
        if (m.time == t) r.push_back(m);
    return r;
}

uint64_t firstNoteOn(const Rig& rig, int key)
{
    for (const Message& m : rig.noteOns())
        if (m.data1() == key) return m.time;
    // Zero stands for "not played". It can't be mistaken for a real time, because the song's own
    // messages start at 141 ms.
    return 0;
}

// The song's own messages after the start-up stages (from 141 ms), as
// short messages and system-exclusive bytes.
std::vector<std::pair<uint32_t, std::vector<uint8_t>>> songMessages(const Rig& rig)
{
    // The times are dropped, so two recordings compare equal when they hold the same messages in
    // the same order. The start-up stages are cut off by time, not by count.
    std::vector<std::pair<uint32_t, std::vector<uint8_t>>> r;
    for (const Message& m : rig.out->messages)
        if (m.time > 140) r.push_back({m.shortMsg, m.sysEx});
    return r;
}

}  // namespace

// Opening and playing are checked apart: rig.play() clears the recording, so the messages sent on
// opening don't mix with those of the stages.
TEST(MidiPlay, OpenResetsControllersAndPlayRunsTheStartUpStagesInOrder)
{
    Rig rig;
    tools::MidiFile f = oneTrackFile();
    f.tracks[0].note(0, 100, 0, 60);
    rig.open(f);
    ASSERT_EQ(rig.out->messages.size(), 16u);
    for (int ch = 0; ch < 16; ++ch) {
        // A short message is packed with the status in the low byte, the first data byte above it
        // and the second above that. Controller 121 with value 0 on channel 3 is 0xB3 | 121 << 8.
        EXPECT_EQ(rig.out->messages[size_t(ch)].shortMsg, uint32_t(0xB0 | ch) | 121u << 8) << ch;
    }

    rig.play();
    rig.stepTo(200);
    const auto& all = rig.out->messages;
    ASSERT_FALSE(all.empty());
    // General MIDI System On at 50 ms, first of all.
    EXPECT_EQ(all.front().time, 50u);
    EXPECT_EQ(all.front().sysEx, (std::vector<uint8_t>{0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7}));
    EXPECT_EQ(rig.sysExes().size(), 1u);

    // Pitch-bend range of 2 semitones on every channel at 100 ms.
    auto at100 = at(all, 100);
    ASSERT_EQ(at100.size(), 64u);
    for (int ch = 0; ch < 16; ++ch) {
        // Controllers 101 and 100 select registered parameter 0, the pitch-bend range; 6 and 38
        // then set it to 2 semitones and 0 cents. The selection has to come first, since the data
        // entry applies to whatever parameter is selected.
        const int expect[4][2] = {{101, 0}, {100, 0}, {6, 2}, {38, 0}};
        for (int i = 0; i < 4; ++i) {
            // The four messages of one channel go out together before the next channel's, so
            // channel 2 takes indexes 8 to 11.
            const Message& m = at100[size_t(ch * 4 + i)];
            EXPECT_EQ(m.status(), 0xB0 | ch);
            EXPECT_EQ(m.data1(), expect[i][0]);
            EXPECT_EQ(m.data2(), expect[i][1]);
        }
    }
    auto at120 = at(all, 120);
    ASSERT_EQ(at120.size(), 16u);
    for (const Message& m : at120) EXPECT_TRUE(m.isController(7) && m.data2() == 100);
    auto at130 = at(all, 130);
    ASSERT_EQ(at130.size(), 16u);
    for (const Message& m : at130) EXPECT_TRUE(m.isController(10) && m.data2() == 64);

    // Nothing else before the song starts at 141 ms.
    size_t staged = 1 + 64 + 16 + 16;
    // The stages send 97 messages in all. The recording is in time order, so one more message up
    // to 140 ms would land at index 97 or later and fail here.
    for (size_t i = 0; i < all.size(); ++i) {
        if (all[i].time <= 140) {
            EXPECT_LT(i, staged) << "message at " << all[i].time;
        }
    }
    auto notes = rig.noteOns();
    ASSERT_EQ(notes.size(), 1u);
    // Tick 0 belongs to 140 ms, but that call still falls within the start-up, so the first events
    // go out on the next one. Later ticks show no such delay: at one tick per millisecond, tick 10
    // goes out at 150 ms.
    EXPECT_EQ(notes[0].time, 141u);
    EXPECT_EQ(notes[0].data1(), 60);
}

// Half a beat is 240 ticks at this division, and the start is not allowed below tick 0: a first
// sound at 480 gives 240, one at 100 gives 0. Notes, controller 111 and system exclusive messages
// count as the first sound; program changes don't.
TEST(MidiPlay, PlaybackStartsHalfABeatBeforeTheFirstSound)
{
    // Each case adds to a track that already holds a tempo event at tick 0, so the table also
    // shows that a tempo event doesn't count as a sound.
    struct Case {
        const char* what;
        std::function<void(tools::MidiTrack&)> build;
        int64_t startTick;
    };
    std::vector<Case> cases = {
        {"note at 480", [](tools::MidiTrack& t) { t.note(480, 10, 0, 60); }, 240},
        {"note at 0", [](tools::MidiTrack& t) { t.note(0, 10, 0, 60); }, 0},
        {"note at 100", [](tools::MidiTrack& t) { t.note(100, 10, 0, 60); }, 0},
        {"program change does not count", [](tools::MidiTrack& t) { t.program(0, 0, 5).note(1000, 10, 0, 60); }, 760},
        {"controller 111", [](tools::MidiTrack& t) { t.controller(600, 0, 111, 0).note(900, 10, 0, 60); }, 360},
        {"system exclusive", [](tools::MidiTrack& t) { t.sysEx(960, {0x7E, 0xF7}).note(1200, 10, 0, 60); }, 720},
        {"note-on of velocity 0 counts", [](tools::MidiTrack& t) { t.noteOn(500, 0, 60, 0).note(900, 10, 0, 60); }, 260},
    };
    for (const Case& c : cases) {
        Rig rig;
        tools::MidiFile f = oneTrackFile();
        c.build(f.tracks[0]);
        rig.openAndPlay(f);
        // The tick is read before any step, so Play itself must have set the position.
        EXPECT_EQ(rig.player->CurrentTick(), c.startTick) << c.what;
    }

    // Events before the start tick are all sent on the first call of the song.
    Rig rig;
    tools::MidiFile f = oneTrackFile();
    // The note at 1000 puts the start at tick 760, with both earlier events behind it. If
    // controller 91 counted as a sound, the start would be tick 0 and the controller would go out
    // only at 240 ms.
    f.tracks[0].program(0, 3, 19).controller(100, 3, 91, 40).note(1000, 10, 3, 60);
    rig.openAndPlay(f);
    rig.stepTo(141);
    auto song = rig.select([](const Message& m) { return m.time == 141; });
    ASSERT_EQ(song.size(), 2u);
    EXPECT_EQ(song[0].shortMsg, 0xC3u | 19u << 8);
    EXPECT_EQ(song[1].shortMsg, 0xB3u | 91u << 8 | 40u << 16);
}

// Ticks per millisecond are the division times 1000 over the tempo: 480000 / 500000 = 0.96. The
// file has no tempo event, so the default of 500000 applies. Rounding the tick on every call would
// add up to a visible error by the second note.
TEST(MidiPlay, TicksFollowTheTempoExactlyOverLongSongs)
{
    // 500000 us per quarter note at 480 ticks: 0.96 ticks per millisecond.
    Rig rig;
    tools::MidiFile f;
    f.division = 480;
    f.addTrack().note(480, 10, 0, 60).note(48000, 10, 0, 62);
    rig.openAndPlay(f);
    EXPECT_EQ(rig.player->CurrentTick(), 240);
    rig.stepTo(50000);
    // The last event is at tick 48010, reached shortly after 49900 ms. The repeat adds a further
    // note before 50000 ms, so only the first two notes are checked.
    auto notes = rig.noteOns();  // then the song repeats
    ASSERT_GE(notes.size(), 2u);
    EXPECT_EQ(notes[0].time, 390u);     // 240 ticks after the start: 250 ms after 140
    EXPECT_EQ(notes[1].time, 49890u);   // 47760 ticks: 49750 ms, no drift
    EXPECT_EQ(rig.player->GetStatus().TickUnits, 480 * 1000);
}

TEST(MidiPlay, LoopsFromTheStartFromControllerOneElevenOrPlaysOnce)
{
    // A loopTick of -1 leaves the marker out. The marker at 200 is added before the second note
    // and the one at 300 after it, so the events are added in the order of their ticks.
    auto song = [](int loopTick) {
        tools::MidiFile f = oneTrackFile();  // one tick per millisecond
        tools::MidiTrack& t = f.tracks[0];
        t.note(0, 100, 0, 60);
        if (loopTick >= 0 && loopTick < 300) t.controller(uint32_t(loopTick), 0, 111, 0);
        t.note(200, 100, 0, 62);
        if (loopTick >= 300) t.controller(uint32_t(loopTick), 0, 111, 0);
        return f;  // the last event, end of track, sits at tick 300
    };
    auto keyTimes = [](const Rig& rig, int key) {
        std::vector<uint64_t> r;
        for (const Message& m : rig.noteOns())
            if (m.data1() == key) r.push_back(m.time);
        return r;
    };

    {
        SCOPED_TRACE("no controller 111: repeats from the first event, at its tick");
        Rig rig;
        rig.openAndPlay(song(-1));
        // Tick 300 falls at 440 ms, so this is the last millisecond of the first pass.
        rig.stepTo(439);
        EXPECT_FALSE(rig.player->Looped());
        rig.stepTo(800);
        EXPECT_TRUE(rig.player->Looped());
        // The first pass starts one millisecond late, at 141, but the repeats keep to 140 plus
        // multiples of 300, so that delay doesn't shift the rest of the song.
        EXPECT_EQ(keyTimes(rig, 60), (std::vector<uint64_t>{141, 440, 740}));
        EXPECT_EQ(keyTimes(rig, 62), (std::vector<uint64_t>{340, 640}));
    }
    {
        SCOPED_TRACE("controller 111 at tick 200: repeats from there");
        Rig rig;
        rig.openAndPlay(song(200));
        EXPECT_EQ(rig.player->GetStatus().LoopTick, 200);
        rig.stepTo(800);
        EXPECT_EQ(keyTimes(rig, 60), (std::vector<uint64_t>{141}));
        // The loop runs from tick 200 to tick 300, so the note comes every 100 ms. It sits on the
        // marker's own tick and is part of the repeat.
        EXPECT_EQ(keyTimes(rig, 62), (std::vector<uint64_t>{340, 440, 540, 640, 740}));
    }
    {
        SCOPED_TRACE("controller 111 on the last tick: plays once");
        Rig rig;
        rig.openAndPlay(song(300));
        rig.stepTo(439);
        EXPECT_FALSE(rig.player->Looped());
        rig.stepTo(440);
        EXPECT_TRUE(rig.player->Looped());
        // From here the recording must not grow: a song that has ended stays in the playing state
        // and its tick keeps counting, but nothing more is sent.
        size_t count = rig.out->messages.size();
        rig.stepTo(3000);
        EXPECT_EQ(rig.out->messages.size(), count);
        EXPECT_TRUE(rig.player->Playing());
        EXPECT_EQ(keyTimes(rig, 60), (std::vector<uint64_t>{141}));
        EXPECT_EQ(rig.player->CurrentTick(), 3000 - 140);
    }
    {
        SCOPED_TRACE("every event on one tick and no loop marker: plays once");
        Rig rig;
        tools::MidiFile f;
        // The end of track is at tick 50 too, so a loop would be zero ticks long and would come
        // round again without any time passing.
        f.addTrack().noteOn(50, 0, 60, 100).noteOff(50, 0, 60);
        rig.openAndPlay(f);
        rig.stepTo(1000);
        EXPECT_TRUE(rig.player->Looped());
        EXPECT_EQ(rig.noteOns().size(), 1u);
    }
}

TEST(MidiPlay, TheLoopStartsAtTheFirstEventOfTheMarkersTick)
{
    // Three tracks with events at the marker's tick before and after it in
    // the merged order (ties go in track order).
    tools::MidiFile f = oneTrackFile();
    // Key 62 is released at tick 250, where track 1 has its later marker and track 2 a note. The
    // loop must start at this release, though it stands before the marker in the merged list.
    f.tracks[0].note(100, 100, 0, 60).note(200, 50, 0, 62);
    f.addTrack().note(150, 10, 1, 64).controller(200, 1, 111, 0).controller(250, 1, 111, 0).controller(200, 1, 7, 99);
    f.addTrack().note(200, 30, 2, 67).note(250, 10, 2, 69).note(300, 10, 2, 71);
    Rig rig;
    rig.open(f);
    const auto s = rig.player->GetStatus();
    EXPECT_EQ(s.LoopTick, 250);  // the later marker wins
    ASSERT_GT(s.LoopIndex, 0);
    EXPECT_EQ(rig.player->GetEvent(s.LoopIndex).Tick, 250);
    // A smaller tick just before the index proves that it is the first event of tick 250 and not
    // merely one of them.
    EXPECT_LT(rig.player->GetEvent(s.LoopIndex - 1).Tick, 250);
    // Track 0's note-off at 250 came first at that tick.
    EXPECT_EQ(rig.player->GetEvent(s.LoopIndex).ShortMsg, 0x003E80u | 0x400000u);

    // Nearly the whole list at the marker's tick: 99,990 markers after a
    // few notes, read in linear time (the address sanitizer's build too).
    tools::MidiFile many;
    many.runningStatus = true;
    tools::MidiTrack& t = many.addTrack();
    t.note(0, 10, 0, 60).note(10, 5, 0, 62);
    for (int i = 0; i < 99990; ++i) t.controller(20, 0, 111, 0);
    // The bytes are built before the clock starts, so only the opening is timed. Walking back to
    // the start of the tick for each marker would take about five billion steps.
    const std::vector<uint8_t> bytes = many.bytes();
    const auto start = std::chrono::steady_clock::now();
    rig.open(bytes);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const auto m = rig.player->GetStatus();
    // Two notes make four events, then come the 99,990 markers and the end of track. The first
    // marker is therefore at index 4.
    EXPECT_EQ(m.EventCount, 99995);
    EXPECT_EQ(m.LoopTick, 20);
    EXPECT_EQ(m.LoopIndex, 4);
    EXPECT_LT(seconds, 2.0) << bytes.size() << " bytes";
}

TEST(MidiPlay, VolumeAndPanFormulas)
{
    Rig rig;
    tools::MidiFile f = oneTrackFile();
    f.tracks[0].controller(10, 0, 7, 127).controller(10, 1, 10, 64).controller(10, 2, 7, 100).note(20, 1000, 0, 60);
    rig.openAndPlay(f);
    // Both are set after Play, which would reset them, and before the stages at 120 and 130 ms,
    // which then already send the scaled values.
    rig.player->SetVolume(33);
    rig.player->SetBalance(0);
    rig.stepTo(150);

    auto cc7 = rig.controllers(7);
    auto cc10 = rig.controllers(10);
    // The refresh at 120 ms: MulDiv(MulDiv(100, 33, 100), 100, 100).
    for (const Message& m : at(cc7, 120)) EXPECT_EQ(m.data2(), 33);
    // The pan sent is the channel's pan plus twice the balance minus 100, held within 0 to 127.
    // Balance 50 leaves it unchanged, 0 gives -36 and so 0, and 100 gives 164 and so 127.
    for (const Message& m : at(cc10, 130)) EXPECT_EQ(m.data2(), 0);  // 64 + 0 - 100 clamped
    // The file's own messages at tick 10: the volume truncates.
    auto fileCc7 = at(cc7, 150);
    ASSERT_EQ(fileCc7.size(), 2u);
    EXPECT_EQ(fileCc7[0].channel(), 0);
    EXPECT_EQ(fileCc7[0].data2(), 41);  // 127 * 33 div 100
    EXPECT_EQ(fileCc7[1].data2(), 33);
    auto fileCc10 = at(cc10, 150);
    ASSERT_EQ(fileCc10.size(), 1u);
    EXPECT_EQ(fileCc10[0].data2(), 0);

    // A refresh rounds: MulDiv(127, 33, 100) = 42.
    rig.out->messages.clear();
    rig.player->SetVolume(33);
    auto refresh = rig.controllers(7);
    ASSERT_EQ(refresh.size(), 16u);
    // The player keeps the file's unscaled 127 for channel 0 and scales it anew at each refresh.
    // Channel 1 had no volume message, so it still starts from 100.
    EXPECT_EQ(refresh[0].data2(), 42);
    EXPECT_EQ(refresh[1].data2(), 33);
    EXPECT_EQ(refresh[2].data2(), 33);

    rig.out->messages.clear();
    rig.player->SetBalance(100);
    auto pans = rig.controllers(10);
    ASSERT_EQ(pans.size(), 16u);
    for (const Message& m : pans) EXPECT_EQ(m.data2(), 127) << m.channel();  // 164 clamped

    rig.player->SetVolume(150);
    rig.player->SetBalance(-5);
    auto s = rig.player->GetStatus();
    EXPECT_EQ(s.Volume, 100);
    EXPECT_EQ(s.Balance, 0);
    // The stored channel values stay as the file gave them, whatever the volume and balance, so
    // changing these back and forth loses nothing.
    EXPECT_EQ(s.ChannelVolume[0], 127);
    EXPECT_EQ(s.ChannelPan[1], 64);

    // Play starts again from volume 100, balance 50, tempo 100.
    rig.player->SetVolume(20);
    rig.player->SetBalance(0);
    rig.player->SetTempo(50);
    // The file is not opened again, so Play alone must bring back the defaults, including channel
    // 0's volume, which the first run had set to 127.
    rig.play();
    s = rig.player->GetStatus();
    EXPECT_EQ(s.Volume, 100);
    EXPECT_EQ(s.Balance, 50);
    EXPECT_EQ(s.TempoPercent, 100);
    EXPECT_EQ(s.ChannelVolume[0], 100);
    EXPECT_EQ(s.ChannelPan[1], 64);

    // A value of 100 at volume 50 goes out as 50.
    rig.player->SetVolume(50);
    rig.stepTo(150);
    auto again = at(rig.controllers(7), 150);
    ASSERT_EQ(again.size(), 2u);
    // Index 1 is channel 2, whose file volume is 100. Tick 10 is at 150 ms again only because Play
    // also undid the tempo of 50 percent.
    EXPECT_EQ(again[1].data2(), 50);
}

// The scaled tempo is the file's tempo times 100 over the percentage, split into a quotient and a
// divisor. The value reported is their product, so it can be slightly below the exact one.
TEST(MidiPlay, TempoScalingAndFactorisation)
{
    struct Case {
        uint32_t tempo;
        int percent;
        int32_t scaled;
        uint32_t quot;
        int16_t div;
    };
    // 500000 needs a divisor of 8, the smallest whose quotient fits 16 bits: 7 would give 71428.
    // At 300 percent, 166666 has no exact divisor that fits, so 55555 times 3 drops the remainder
    // of 1. At percent 0, 50000000 falls back to 1024, and 48828 times 1024 gives 49999872.
    const Case cases[] = {
        {500000, 100, 500000, 62500, 8},
        {500000, 200, 250000, 62500, 4},
        {500000, 300, 166665, 55555, 3},       // no exact factor: remainder 1 at the smallest d
        {500000, 0, 49999872, 48828, 1024},     // percent 0 is taken as 1; no d up to 128 fits 16 bits
        {0xFFFFFF, 1, 1677720576, 1638399, 1024},  // the quotient needs more than 16 bits
        {0, 100, 1, 1, 1},                      // a tempo of 0 still advances
        {1000, 100, 1000, 1000, 1},
        {500000, 20000, 5000, 5000, 1},         // percent above 10000 is taken as 10000
    };
    for (const Case& c : cases) {
        Rig rig;
        tools::MidiFile f = oneTrackFile(480, c.tempo);
        f.tracks[0].note(0, 10, 0, 60);
        rig.openAndPlay(f);
        // This must follow Play, which sets the tempo back to 100 percent.
        rig.player->SetTempo(c.percent);
        auto s = rig.player->GetStatus();
        EXPECT_EQ(s.ScaledTempo, c.scaled) << c.tempo << " at " << c.percent;
        EXPECT_EQ(s.TempoQuot, c.quot) << c.tempo << " at " << c.percent;
        EXPECT_EQ(s.TempoDiv, c.div) << c.tempo << " at " << c.percent;
        rig.stepTo(300);  // must not divide by zero or stall
        EXPECT_GE(rig.noteOns().size(), 1u);
    }
}

// The tick handler only notes a tempo event. The new tempo takes effect when ProcessMessages, a
// timer or SetTempo picks it up, and the song runs on at the old speed until then.
TEST(MidiPlay, TempoEventsTakeEffectThroughTheMainThread)
{
    tools::MidiFile f = oneTrackFile();  // 480000: one tick per millisecond
    f.tracks[0].note(0, 10, 0, 60).tempo(100, 240000).note(300, 10, 0, 62);
    {
        SCOPED_TRACE("not applied until the main thread handles it");
        Rig rig;
        rig.openAndPlay(f);
        rig.stepTo(600);
        // The song repeats at 450 ms and passes its own start tempo again, then the change at tick
        // 100 once more at 550 ms. The tempo still waiting at 600 ms is therefore 240000.
        EXPECT_EQ(rig.player->GetStatus().Tempo, 480000);
        EXPECT_EQ(firstNoteOn(rig, 62), 440u);
        rig.player->ProcessMessages();
        EXPECT_EQ(rig.player->GetStatus().Tempo, 240000);
        EXPECT_EQ(rig.player->GetStatus().ScaledTempo, 240000);
    }
    {
        SCOPED_TRACE("applied at once: twice as fast from tick 101");
        Rig rig;
        rig.openAndPlay(f);
        rig.stepTo(241);
        rig.player->ProcessMessages();
        rig.stepTo(600);
        // At 241 ms the song is at tick 101. The remaining 199 ticks at two per millisecond take
        // 99.5 ms, so the note goes out on the hundredth call after that.
        EXPECT_EQ(firstNoteOn(rig, 62), 341u);
    }
    {
        SCOPED_TRACE("a main-thread timer applies it");
        platform::VirtualClock clock;
        // The clock is installed before the rig is built, and the inner block destroys the rig
        // before the clock is taken away. The clock is a local object, so leaving it installed
        // would keep a dangling pointer.
        platform::setClock(&clock);
        {
            Rig rig;
            rig.openAndPlay(f);
            rig.stepTo(241);
            // Stepping the rig doesn't move this clock, so the timer comes due only through this
            // advance.
            clock.advanceMs(10);
            platform::runDueTimers();
            EXPECT_EQ(rig.player->GetStatus().Tempo, 240000);
        }
        platform::setClock(nullptr);
    }
    {
        SCOPED_TRACE("SetTempo scales the tempo the song has reached");
        Rig rig;
        rig.openAndPlay(f);
        rig.stepTo(241);
        rig.player->SetTempo(200);
        auto s = rig.player->GetStatus();
        EXPECT_EQ(s.Tempo, 240000);
        EXPECT_EQ(s.ScaledTempo, 120000);
    }
    {
        SCOPED_TRACE("the first tempo event sets the start tempo; none means 500000");
        Rig rig;
        tools::MidiFile g;
        // The tempo event is at tick 500, long after the note, yet its value applies from the
        // start of the song.
        g.addTrack().note(0, 10, 0, 60).tempo(500, 300000);
        rig.openAndPlay(g);
        EXPECT_EQ(rig.player->GetStatus().Tempo, 300000);
        tools::MidiFile h;
        h.addTrack().note(0, 10, 0, 60);
        // The same player is used again, so this also shows that the 300000 of the song before is
        // not carried over.
        rig.openAndPlay(h);
        EXPECT_EQ(rig.player->GetStatus().Tempo, 500000);
    }
}

TEST(MidiPlay, FadeOutAndFadeIn)
{
    tools::MidiFile f = oneTrackFile();
    f.tracks[0].note(0, 5000, 0, 60);
    {
        SCOPED_TRACE("fade-out of 1000 ms, refreshed every 100 ms");
        Rig rig;
        rig.openAndPlay(f);
        rig.stepTo(200);
        rig.out->messages.clear();
        rig.player->FadeOut(1000);
        rig.stepTo(700);
        EXPECT_EQ(rig.player->GetStatus().FadeLevel, 50);
        rig.stepTo(1600);
        auto ch0 = onChannel(rig.controllers(7), 0);
        // The first volume goes out with the call itself, still at full level, and the last at
        // exactly 1200 ms. Stepping on to 1600 ms shows that the refreshes stop there.
        EXPECT_EQ(timesOf(ch0), (std::vector<uint64_t>{200, 300, 400, 500, 600, 700, 800, 900, 1000, 1100, 1200}));
        EXPECT_EQ(valuesOf(ch0), (std::vector<int>{100, 90, 80, 70, 60, 50, 40, 30, 20, 10, 0}));
        auto s = rig.player->GetStatus();
        EXPECT_FALSE(s.FadingOut);
        EXPECT_EQ(s.FadeLevel, 0);
    }
    {
        SCOPED_TRACE("fade-in started with the song takes effect with the first volumes");
        Rig rig;
        rig.openAndPlay(f);
        rig.player->FadeIn(1000);
        EXPECT_TRUE(rig.controllers(7).empty());
        rig.stepTo(1200);
        auto ch0 = onChannel(rig.controllers(7), 0);
        // The fade counts from the call at 0 ms, but no volume is sent before the stage at 120 ms,
        // when the level is already 12. The refreshes then follow every 100 ms, and the one at
        // 1020 ms, past the end, sends the full 100.
        EXPECT_EQ(timesOf(ch0), (std::vector<uint64_t>{120, 220, 320, 420, 520, 620, 720, 820, 920, 1020}));
        EXPECT_EQ(valuesOf(ch0), (std::vector<int>{12, 22, 32, 42, 52, 62, 72, 82, 92, 100}));
        EXPECT_FALSE(rig.player->GetStatus().FadingIn);
    }
    {
        SCOPED_TRACE("zero-length fades jump");
        Rig rig;
        rig.openAndPlay(f);
        rig.stepTo(200);
        rig.out->messages.clear();
        rig.player->FadeOut(0);
        EXPECT_EQ(rig.player->GetStatus().FadeLevel, 0);
        // One message for each of the 16 channels goes out at once, with no step in between.
        EXPECT_EQ(valuesOf(rig.controllers(7)), std::vector<int>(16, 0));
        rig.player->FadeIn(0);
        EXPECT_EQ(rig.player->GetStatus().FadeLevel, 100);
        EXPECT_FALSE(rig.player->GetStatus().FadingIn);
    }
    {
        SCOPED_TRACE("the file's volume under a fade truncates, the refresh rounds");
        Rig rig;
        tools::MidiFile g = oneTrackFile();
        g.tracks[0].note(0, 5000, 0, 60).controller(500, 0, 7, 127);
        rig.openAndPlay(g);
        rig.player->SetVolume(33);
        rig.stepTo(200);
        rig.player->FadeOut(1000);
        rig.stepTo(640);  // tick 500 at 640 ms; the level is 60 since 600 ms
        auto fileMsg = at(onChannel(rig.controllers(7), 0), 640);
        ASSERT_EQ(fileMsg.size(), 1u);
        // The level moves only with the refreshes, so at 640 ms it is still the 60 of 600 ms and
        // not 56. Truncating twice gives 41 and then 24.
        EXPECT_EQ(fileMsg[0].data2(), 24);  // 127 * 33 div 100 * 60 div 100; rounding would give 25
        rig.stepTo(700);
        auto refresh = at(onChannel(rig.controllers(7), 0), 700);
        ASSERT_EQ(refresh.size(), 1u);
        // The refresh starts again from the file's 127 and rounds at both steps: 42, then 21 at
        // level 50.
        EXPECT_EQ(refresh[0].data2(), MulDiv(MulDiv(127, 33, 100), 50, 100));
    }
}

// All events here are due at tick 10, or 150 ms. Each system exclusive message ends the work of
// its millisecond, so whatever follows it in the list is held back: the second goes out at 151 and
// the note at 152.
TEST(MidiPlay, SystemExclusiveMessagesGoOutOnePerMillisecond)
{
    Rig rig;
    tools::MidiFile f = oneTrackFile();
    f.tracks[0]
        .sysEx(10, {0x41, 0x10, 0x42, 0x12, 0xF7})
        .raw(10, {0xF7, 0x02, 0x01, 0x02})  // an escape event: not sent
        .sysEx(10, {0x43, 0xF7})
        .note(10, 100, 0, 60);
    rig.openAndPlay(f);
    EXPECT_EQ(rig.player->GetStatus().SysExCount, 3);  // the reset and the file's two
    rig.stepTo(300);
    auto sx = rig.sysExes();  // then the song repeats
    ASSERT_GE(sx.size(), 3u);
    EXPECT_EQ(sx[1].time, 150u);
    // The leading 0xF0 is not among the bytes given to the track, but it must be in the message
    // that reaches the output.
    EXPECT_EQ(sx[1].sysEx, (std::vector<uint8_t>{0xF0, 0x41, 0x10, 0x42, 0x12, 0xF7}));
    EXPECT_EQ(sx[2].time, 151u);
    EXPECT_EQ(sx[2].sysEx, (std::vector<uint8_t>{0xF0, 0x43, 0xF7}));
    auto notes = rig.noteOns();
    ASSERT_GE(notes.size(), 1u);
    EXPECT_EQ(notes[0].time, 152u);
}

TEST(MidiPlay, RunningStatusAndTypeZeroAndOneFilesPlayAlike)
{
    auto compose = [](tools::MidiTrack& a, tools::MidiTrack& b) {
        a.note(0, 240, 0, 60).controller(120, 0, 1, 30).controller(121, 0, 1, 40).pitchBend(200, 0, 9000).note(480, 240, 0, 64);
        b.program(0, 1, 40).note(0, 480, 1, 48).note(480, 240, 1, 50);
    };
    // Type 0: one track, with running status; at equal ticks track A's
    // events come before track B's, as the merge of type 1 orders them.
    tools::MidiFile type0 = oneTrackFile();
    // Events at the same tick are written here in the order the merge must produce. At tick 480
    // track A's note-on comes first, then track B's note-off and note-on.
    type0.runningStatus = true;
    type0.tracks[0]
        .noteOn(0, 0, 60, 100)
        .program(0, 1, 40)
        .noteOn(0, 1, 48, 100)
        .controller(120, 0, 1, 30)
        .controller(121, 0, 1, 40)
        .pitchBend(200, 0, 9000)
        .noteOff(240, 0, 60)
        .noteOn(480, 0, 64, 100)
        .noteOff(480, 1, 48)
        .noteOn(480, 1, 50, 100)
        .noteOff(720, 0, 64)
        .noteOff(720, 1, 50);
    tools::MidiFile type1;
    type1.format = 1;
    type1.addTrack().tempo(0, 480000);
    tools::MidiTrack& a = type1.addTrack();
    tools::MidiTrack& b = type1.addTrack();
    compose(a, b);
    // The writer really left status bytes out.
    EXPECT_LT(type0.bytes().size(), [&] {
        tools::MidiFile plain = type0;
        plain.runningStatus = false;
        return plain.bytes().size();
    }());

    Rig r0, r1;
    r0.openAndPlay(type0);
    r1.openAndPlay(type1);
    r0.stepTo(1000);
    r1.stepTo(1000);
    auto m0 = songMessages(r0);
    auto m1 = songMessages(r1);
    // The last event is at tick 720, or 860 ms, so stepping to 1000 ms also compares the beginning
    // of the repeat.
    EXPECT_EQ(m0, m1);
    ASSERT_GE(m1.size(), 5u);
    EXPECT_EQ(m1[0].first, 0x90u | 60u << 8 | 100u << 16);  // track 1 before track 2 at tick 0
    EXPECT_EQ(m1[1].first, 0xC1u | 40u << 8);
    EXPECT_EQ(m1[2].first, 0x91u | 48u << 8 | 100u << 16);

    // Running status survives a meta event between two notes.
    Rig rig;
    tools::MidiFile f = oneTrackFile();
    // The third event has no status byte: 62 and 90 are read as key and velocity under the 0x90 of
    // the first event, across the empty text event between them.
    f.tracks[0].raw(0, {0x90, 60, 100}).raw(10, {0xFF, 0x01, 0x00}).raw(20, {62, 90});
    rig.openAndPlay(f);
    rig.stepTo(300);
    auto notes = rig.noteOns();
    ASSERT_GE(notes.size(), 2u);
    EXPECT_EQ(notes[1].shortMsg, 0x90u | 62u << 8 | 90u << 16);
}

TEST(MidiPlay, StopSilencesEveryChannelAndOpenStopsTheOldSong)
{
    Rig rig;
    tools::MidiFile f = oneTrackFile();
    f.tracks[0].note(0, 1000, 0, 60);
    rig.openAndPlay(f);
    rig.stepTo(300);
    rig.out->messages.clear();
    rig.player->Stop();
    // Each channel gets controller 64 with value 0, then controller 123. The pedal is released
    // first because a held pedal would keep notes sounding after the all-notes-off message.
    ASSERT_EQ(rig.out->messages.size(), 32u);
    for (int ch = 0; ch < 16; ++ch) {
        EXPECT_EQ(rig.out->messages[size_t(ch * 2)].shortMsg, uint32_t(0xB0 | ch) | 64u << 8);
        EXPECT_EQ(rig.out->messages[size_t(ch * 2 + 1)].shortMsg, uint32_t(0xB0 | ch) | 123u << 8);
    }
    EXPECT_FALSE(rig.player->Playing());
    EXPECT_FALSE(rig.player->Looped());
    rig.out->messages.clear();
    rig.player->Stop();  // not playing: nothing
    rig.step(100);
    EXPECT_TRUE(rig.out->messages.empty());

    rig.play();
    rig.stepTo(200);
    rig.out->messages.clear();
    tools::MidiFile g = oneTrackFile();
    g.tracks[0].note(0, 10, 0, 70);
    rig.open(g);
    EXPECT_FALSE(rig.player->Playing());
    // Opening during playback does the work of Stop for the old song and also resets the
    // controllers, as any opening does.
    EXPECT_EQ(rig.controllers(123).size(), 16u);
    EXPECT_EQ(rig.controllers(121).size(), 16u);
    EXPECT_EQ(rig.player->FileName(), "song.mid");
}

TEST(MidiPlay, OpenReadsFilesAndReportsMissingOnes)
{
    testsupport::TempFolder dir;
    tools::MidiFile f = oneTrackFile();
    f.tracks[0].note(0, 10, 0, 60);
    std::vector<uint8_t> bytes = f.bytes();
    // The string is built from an iterator pair, so the zero bytes within the MIDI data are kept.
    std::string path = dir.write("tune.mid", std::string(bytes.begin(), bytes.end()));
    Rig rig;
    rig.player->Open(path);
    EXPECT_EQ(rig.player->FileName(), path);
    // The four events are the tempo, the note-on, the note-off and the end of track.
    EXPECT_EQ(rig.player->GetStatus().EventCount, 4);
    EXPECT_THROW(rig.player->Open(dir / "missing.mid"), EFOpenError);
    // A failed opening doesn't fall back to the song before: the exception leaves the player with
    // no file name and no events.
    EXPECT_EQ(rig.player->FileName(), "");
    EXPECT_EQ(rig.player->GetStatus().EventCount, 0);
}
