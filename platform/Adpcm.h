// Microsoft ADPCM decoding: the 4-bit adaptive format of RIFF WAVE files with
// format tag 2, turned into 16-bit PCM.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace platform {

struct MsAdpcmFormat {
    int channels = 1;    // 1 or 2
    int blockAlign = 0;  // bytes per block, at least 7 per channel
    // Predictor coefficient pairs (scaled by 256) from the file's format chunk.
    std::vector<std::pair<int, int>> coefficients;
};

// Frames of PCM that one block of `blockBytes` bytes yields (0 for a block
// too short to hold its header).
int msAdpcmFramesPerBlock(int channels, int blockBytes);

// Decodes `size` bytes of blocks into interleaved 16-bit samples appended to
// out. A final short block is decoded as far as it goes. Returns false (out
// then holds what was decoded before) for a format it cannot decode or a
// block that names a predictor beyond the coefficient table.
bool decodeMsAdpcm(const MsAdpcmFormat& format, const uint8_t* data, size_t size, std::vector<int16_t>& out);

}  // namespace platform
