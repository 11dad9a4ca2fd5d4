#pragma once
// A MIDI player on a recording output, stepped one millisecond at a time by
// the test (no audio thread), with helpers to pick messages out of the
// recording.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "media/MidiPlay.h"
#include "tools/kit/MidiFile.h"

namespace miditest {

using Message = tools::RecordingMidiOut::Message;

struct Rig {
    tools::RecordingMidiOut* out = nullptr;
    std::unique_ptr<TMidiPlayer> player;
    uint64_t ms = 0;  // milliseconds stepped so far (the player's clock)

    Rig()
    {
        auto rec = std::make_unique<tools::RecordingMidiOut>();
        out = rec.get();
        player = std::make_unique<TMidiPlayer>(std::move(rec));
    }

    void open(const tools::MidiFile& file) { player->OpenData(file.bytes(), "song.mid"); }
    void open(const std::vector<uint8_t>& bytes) { player->OpenData(bytes, "song.mid"); }

    // Opens, forgets what opening sent, plays; message times count from Play.
    void openAndPlay(const tools::MidiFile& file)
    {
        open(file);
        play();
    }
    void play()
    {
        out->messages.clear();
        ms = 0;
        out->now = 0;
        // The player's own clock keeps running; times here count from Play.
        player->Play();
    }

    void step(int count = 1)
    {
        for (int i = 0; i < count; ++i) {
            ++ms;
            out->now = ms;
            player->TimerTick();
        }
    }
    // Steps up to and including millisecond `t` after Play.
    void stepTo(uint64_t t)
    {
        while (ms < t) step();
    }

    std::vector<Message> select(const std::function<bool(const Message&)>& pred) const
    {
        std::vector<Message> r;
        for (const Message& m : out->messages)
            if (pred(m)) r.push_back(m);
        return r;
    }
    std::vector<Message> noteOns() const
    {
        return select([](const Message& m) { return (m.shortMsg & 0xF0) == 0x90 && m.data2() > 0; });
    }
    std::vector<Message> controllers(int number) const
    {
        return select([number](const Message& m) { return m.isController(number); });
    }
    std::vector<Message> sysExes() const
    {
        return select([](const Message& m) { return !m.sysEx.empty(); });
    }
};

// A file of one track at `division` ticks per quarter note whose first
// event sets `tempo` (480 and 480000 make one tick per millisecond).
inline tools::MidiFile oneTrackFile(int division = 480, uint32_t tempo = 480000)
{
    tools::MidiFile f;
    f.format = 0;
    f.division = division;
    f.addTrack().tempo(0, tempo);
    return f;
}

}  // namespace miditest
