/*
 * Expands blocks of 4-bit codes into 16-bit samples. decodeMsAdpcm reads each block's header into
 * one ChannelState per channel, emits the two samples stored there, then passes every following
 * code to expand. Since that state is rebuilt for each block, no block depends on the one before
 * it.
 */
#include "platform/Adpcm.h"

#include <algorithm>
#include <climits>

namespace platform {

namespace {

// Step-size adaptation per 4-bit code.
constexpr int kAdaptation[16] = {230, 230, 230, 230, 307, 409, 512, 614,
                                 768, 614, 512, 409, 307, 230, 230, 230};

struct ChannelState {
    int coeff1 = 0;
    int coeff2 = 0;
    int delta = 16;
    int sample1 = 0;
    int sample2 = 0;

    // Predicts from the last two samples, adds the signed code times delta, then rescales delta.
    // With coefficients 256 and 0, sample1 100 and delta 16, code 7 gives 100 + 112 = 212 and a
    // new delta of 614 * 16 >> 8 = 38.
    int16_t expand(int code)
    {
        // 64-bit: a file may carry any 16-bit coefficients.
        int64_t predictor = (int64_t(sample1) * coeff1 + int64_t(sample2) * coeff2) / 256;
        // Codes 0..7 stay as they are; 8..15 become -8..-1.
        int signedCode = code & 0x08 ? code - 0x10 : code;
        predictor += int64_t(signedCode) * delta;
        sample2 = sample1;
        sample1 = int(std::clamp<int64_t>(predictor, -32768, 32767));
        delta = (kAdaptation[code] * delta) >> 8;
        if (delta < 16) delta = 16;
        // The table's largest factor is 768, so this limit keeps the next multiplication within an
        // int.
        if (delta > INT_MAX / 768) delta = INT_MAX / 768;
        return static_cast<int16_t>(sample1);
    }
};

int16_t readS16(const uint8_t* p) { return static_cast<int16_t>(p[0] | (p[1] << 8)); }

}  // namespace

int msAdpcmFramesPerBlock(int channels, int blockBytes)
{
    if (channels < 1 || blockBytes < 7 * channels) return 0;
    // The header supplies two frames and every later byte two codes: a 1024-byte stereo block
    // yields 2 + 1010 * 2 / 2 = 1012.
    return 2 + (blockBytes - 7 * channels) * 2 / channels;
}

bool decodeMsAdpcm(const MsAdpcmFormat& format, const uint8_t* data, size_t size, std::vector<int16_t>& out)
{
    const int ch = format.channels;
    if ((ch != 1 && ch != 2) || format.blockAlign < 7 * ch || format.coefficients.empty()) return false;
    const size_t block = size_t(format.blockAlign);
    const size_t header = size_t(7 * ch);
    size_t blocks = size / block + (size % block >= header ? 1 : 0);
    out.reserve(out.size() + blocks * size_t(msAdpcmFramesPerBlock(ch, format.blockAlign)) * size_t(ch));

    for (size_t offset = 0; offset + header <= size; offset += block) {
        const size_t len = std::min(block, size - offset);
        const uint8_t* p = data + offset;
        ChannelState st[2];
        for (int c = 0; c < ch; ++c) {
            size_t predictor = p[c];
            if (predictor >= format.coefficients.size()) return false;
            st[c].coeff1 = format.coefficients[predictor].first;
            st[c].coeff2 = format.coefficients[predictor].second;
        }
        p += ch;
        // The header groups values by field, not by channel: all deltas, then all sample1 values,
        // then all sample2 values.
        for (int c = 0; c < ch; ++c, p += 2) st[c].delta = readS16(p);
        for (int c = 0; c < ch; ++c, p += 2) st[c].sample1 = readS16(p);
        for (int c = 0; c < ch; ++c, p += 2) st[c].sample2 = readS16(p);
        // sample2 is the older of the two, so it is written first.
        for (int c = 0; c < ch; ++c) out.push_back(static_cast<int16_t>(st[c].sample2));
        for (int c = 0; c < ch; ++c) out.push_back(static_cast<int16_t>(st[c].sample1));
        // Each byte holds two codes, high nibble first: successive samples of
        // a mono stream, or the left and right sample of one stereo frame.
        for (size_t i = header; i < len; ++i) {
            uint8_t b = data[offset + i];
            out.push_back(st[0].expand(b >> 4));
            // For mono, ch - 1 is 0, so both codes advance the same state; for stereo the low half
            // belongs to the right channel.
            out.push_back(st[ch - 1].expand(b & 0x0F));
        }
    }
    return true;
}

}  // namespace platform
