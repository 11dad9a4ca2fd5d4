// A RIFF WAVE file held in memory (PCM and ADPCM data are decoded).
#include <vector>

#include "media/WavePlayer.h"
#include "tests/fuzz/FuzzTarget.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return fuzz::feed([&] { ParseWaveFile(std::vector<uint8_t>(data, data + size)); });
}
