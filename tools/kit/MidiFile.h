#pragma once
// Writing standard MIDI files from code (the sample game composes its tunes
// with it, tests build their fixtures with it), and a MIDI output that
// records what it is sent.
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "platform/MidiSynth.h"

namespace tools {

// The variable-length number of a MIDI file: 7 bits per byte, most
// significant first, the high bit set on every byte but the last.
std::vector<uint8_t> midiVarLen(uint32_t value);

// One track: events at absolute ticks, written in tick order (events at the
// same tick keep the order they were added in), closed by an end-of-track
// meta event at the last tick.
class MidiTrack {
public:
    MidiTrack& noteOn(uint32_t tick, int channel, int key, int velocity);
    MidiTrack& noteOff(uint32_t tick, int channel, int key, int velocity = 64);
    // A note-on at `tick` and its note-off `length` ticks later.
    MidiTrack& note(uint32_t tick, uint32_t length, int channel, int key, int velocity = 100);
    MidiTrack& controller(uint32_t tick, int channel, int number, int value);
    MidiTrack& program(uint32_t tick, int channel, int program);
    MidiTrack& pitchBend(uint32_t tick, int channel, int value14);  // 0..16383, 8192 centre
    // Microseconds per quarter note.
    MidiTrack& tempo(uint32_t tick, uint32_t usPerQuarter);
    MidiTrack& meta(uint32_t tick, int type, const std::vector<uint8_t>& data);
    MidiTrack& trackName(uint32_t tick, const std::string& name);
    // A system-exclusive event; `body` is what follows the 0xF0 (normally
    // ending with 0xF7).
    MidiTrack& sysEx(uint32_t tick, const std::vector<uint8_t>& body);
    // Bytes written as they stand after the event's delta time.
    MidiTrack& raw(uint32_t tick, const std::vector<uint8_t>& bytes);
    // Leaves out the closing end-of-track event.
    MidiTrack& withoutEnd();

    // The track's event bytes (without the chunk header). With running
    // status, a channel message repeating the status of the channel
    // message just before it leaves its status byte out.
    std::vector<uint8_t> eventBytes(bool runningStatus = false) const;

private:
    MidiTrack& channelMessage(uint32_t tick, int status, int data1, int data2, bool twoBytes);
    struct Event {
        uint32_t tick;
        std::vector<uint8_t> bytes;
        bool channel;  // a complete channel message with its status byte
    };
    std::vector<Event> events_;
    bool end_ = true;
};

// A whole file: format 0 or 1, ticks per quarter note, its tracks.
struct MidiFile {
    int format = 1;
    int division = 480;
    bool runningStatus = false;
    std::deque<MidiTrack> tracks;  // references stay valid as tracks are added

    MidiTrack& addTrack();
    std::vector<uint8_t> bytes() const;
};

// A MIDI output that keeps every message with the time the owner gives it.
class RecordingMidiOut final : public platform::MidiOut {
public:
    struct Message {
        uint64_t time;
        uint32_t shortMsg;          // 0 for system-exclusive and reset
        std::vector<uint8_t> sysEx; // the bytes of a system-exclusive message
        bool reset;

        int status() const { return int(shortMsg & 0xFF); }
        int channel() const { return int(shortMsg & 0x0F); }
        int data1() const { return int((shortMsg >> 8) & 0xFF); }
        int data2() const { return int((shortMsg >> 16) & 0xFF); }
        bool isController(int number) const { return (shortMsg & 0xF0) == 0xB0 && data1() == number; }
    };

    void shortMsg(uint32_t msg) override { messages.push_back({now, msg, {}, false}); }
    void sysEx(const uint8_t* data, size_t length) override
    {
        messages.push_back({now, 0, std::vector<uint8_t>(data, data + length), false});
    }
    void reset() override { messages.push_back({now, 0, {}, true}); }

    // The time stamped on the messages that follow.
    uint64_t now = 0;
    std::vector<Message> messages;
};

}  // namespace tools
