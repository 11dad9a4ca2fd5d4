/*
 * Builds Standard MIDI Files in memory. Track methods store events with absolute ticks and return
 * the track so calls can be chained; events may be added in any time order. Serialising the file
 * asks each track for its bytes, which is where events are sorted, ticks become delta times and
 * running status is applied, then wraps the result in chunks.
 */
#include "tools/kit/MidiFile.h"

#include <algorithm>

namespace tools {
namespace {

void putBe32(std::vector<uint8_t>& out, uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(uint8_t(v >> shift));
}

void putBe16(std::vector<uint8_t>& out, uint32_t v)
{
    out.push_back(uint8_t(v >> 8));
    out.push_back(uint8_t(v));
}

void append(std::vector<uint8_t>& out, const std::vector<uint8_t>& more)
{
    out.insert(out.end(), more.begin(), more.end());
}

}  // namespace

// Collects 7-bit groups from the low end, then reverses them; all but the last output byte carry
// the top bit. 200 becomes 0x81 0x48, and zero still gives one byte.
std::vector<uint8_t> midiVarLen(uint32_t value)
{
    std::vector<uint8_t> groups{uint8_t(value & 0x7F)};
    for (value >>= 7; value != 0; value >>= 7) groups.push_back(uint8_t(0x80 | (value & 0x7F)));
    return {groups.rbegin(), groups.rend()};
}

MidiTrack& MidiTrack::channelMessage(uint32_t tick, int status, int data1, int data2, bool twoBytes)
{
    // Data bytes are masked to 7 bits because a set top bit would be read as a status byte.
    std::vector<uint8_t> bytes{uint8_t(status), uint8_t(data1 & 0x7F)};
    if (twoBytes) bytes.push_back(uint8_t(data2 & 0x7F));
    events_.push_back({tick, std::move(bytes), true});
    return *this;
}

MidiTrack& MidiTrack::noteOn(uint32_t tick, int channel, int key, int velocity)
{
    return channelMessage(tick, 0x90 | (channel & 15), key, velocity, true);
}

MidiTrack& MidiTrack::noteOff(uint32_t tick, int channel, int key, int velocity)
{
    return channelMessage(tick, 0x80 | (channel & 15), key, velocity, true);
}

MidiTrack& MidiTrack::note(uint32_t tick, uint32_t length, int channel, int key, int velocity)
{
    // Adding the note-on first matters when length is 0: events at equal ticks keep the order they
    // were added.
    noteOn(tick, channel, key, velocity);
    return noteOff(tick + length, channel, key);
}

MidiTrack& MidiTrack::controller(uint32_t tick, int channel, int number, int value)
{
    return channelMessage(tick, 0xB0 | (channel & 15), number, value, true);
}

MidiTrack& MidiTrack::program(uint32_t tick, int channel, int program)
{
    return channelMessage(tick, 0xC0 | (channel & 15), program, 0, false);
}

MidiTrack& MidiTrack::pitchBend(uint32_t tick, int channel, int value14)
{
    // The low seven bits go first: the centre value 8192 is sent as 0, 64.
    return channelMessage(tick, 0xE0 | (channel & 15), value14 & 0x7F, (value14 >> 7) & 0x7F, true);
}

MidiTrack& MidiTrack::tempo(uint32_t tick, uint32_t usPerQuarter)
{
    // The tempo is a 24-bit big-endian number, so higher bits are dropped. 500000 gives 07 A1 20.
    return meta(tick, 0x51, {uint8_t(usPerQuarter >> 16), uint8_t(usPerQuarter >> 8), uint8_t(usPerQuarter)});
}

MidiTrack& MidiTrack::meta(uint32_t tick, int type, const std::vector<uint8_t>& data)
{
    std::vector<uint8_t> bytes{0xFF, uint8_t(type)};
    append(bytes, midiVarLen(uint32_t(data.size())));
    append(bytes, data);
    events_.push_back({tick, std::move(bytes), false});
    return *this;
}

MidiTrack& MidiTrack::trackName(uint32_t tick, const std::string& name)
{
    return meta(tick, 0x03, std::vector<uint8_t>(name.begin(), name.end()));
}

MidiTrack& MidiTrack::sysEx(uint32_t tick, const std::vector<uint8_t>& body)
{
    std::vector<uint8_t> bytes{0xF0};
    // The length counts the body alone, not the leading 0xF0.
    append(bytes, midiVarLen(uint32_t(body.size())));
    append(bytes, body);
    events_.push_back({tick, std::move(bytes), false});
    return *this;
}

MidiTrack& MidiTrack::raw(uint32_t tick, const std::vector<uint8_t>& bytes)
{
    // The bytes are written as given, without a length or masking, and are not treated as a
    // channel message for running status.
    events_.push_back({tick, bytes, false});
    return *this;
}

MidiTrack& MidiTrack::withoutEnd()
{
    end_ = false;
    return *this;
}

std::vector<uint8_t> MidiTrack::eventBytes(bool runningStatus) const
{
    std::vector<const Event*> order;
    for (const Event& e : events_) order.push_back(&e);
    // A stable sort keeps events with equal ticks in the order they were added. Sorting also keeps
    // the unsigned subtraction below from wrapping.
    std::stable_sort(order.begin(), order.end(), [](const Event* a, const Event* b) { return a->tick < b->tick; });
    std::vector<uint8_t> out;
    uint32_t time = 0;
    int lastStatus = -1;
    for (const Event* e : order) {
        // Ticks 0, 96, 96 are written as deltas 0, 96, 0.
        append(out, midiVarLen(e->tick - time));
        time = e->tick;
        // A repeated status byte is left out: 90 3C 64 followed by 90 40 64 writes the second
        // event as 40 64.
        if (e->channel && runningStatus && e->bytes[0] == lastStatus) {
            out.insert(out.end(), e->bytes.begin() + 1, e->bytes.end());
        } else {
            append(out, e->bytes);
        }
        // Meta, SysEx and raw events cancel running status, so the next channel message is written
        // in full.
        lastStatus = e->channel ? e->bytes[0] : -1;
    }
    if (end_) {
        // The end-of-track event has delta 0, so it falls on the tick of the last event.
        out.push_back(0);
        out.insert(out.end(), {0xFF, 0x2F, 0x00});
    }
    return out;
}

MidiTrack& MidiFile::addTrack()
{
    tracks.emplace_back();
    return tracks.back();
}

std::vector<uint8_t> MidiFile::bytes() const
{
    std::vector<uint8_t> out{'M', 'T', 'h', 'd'};
    // The header body is six bytes: three 16-bit fields.
    putBe32(out, 6);
    putBe16(out, uint32_t(format));
    putBe16(out, uint32_t(tracks.size()));
    putBe16(out, uint32_t(division));
    for (const MidiTrack& t : tracks) {
        // Built before the chunk header because its length has to be written first.
        std::vector<uint8_t> body = t.eventBytes(runningStatus);
        out.insert(out.end(), {'M', 'T', 'r', 'k'});
        putBe32(out, uint32_t(body.size()));
        append(out, body);
    }
    return out;
}

}  // namespace tools
