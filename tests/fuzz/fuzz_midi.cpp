// A standard MIDI file: loaded, merged and played for two seconds of song
// time on a device that drops every message.
#include <memory>
#include <vector>

#include "media/MidiPlay.h"
#include "platform/MidiSynth.h"
#include "tests/fuzz/FuzzTarget.h"

namespace {

class SilentMidiOut : public platform::MidiOut {
public:
    void shortMsg(uint32_t) override {}
    void sysEx(const uint8_t*, size_t) override {}
    void reset() override {}
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return fuzz::feed([&] {
        TMidiPlayer player(std::make_unique<SilentMidiOut>());
        player.OpenData(std::vector<uint8_t>(data, data + size));
        player.Play();
        for (int ms = 0; ms < 2000; ++ms) {
            player.TimerTick();
            if (ms % 50 == 0) player.ProcessMessages();
        }
        player.Stop();
    });
}
