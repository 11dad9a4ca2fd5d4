#pragma once
// Loudness of a stretch of interleaved stereo float audio, for the tests
// that check when a synthesizer sounds.
#include <cmath>
#include <cstddef>
#include <vector>

namespace testutil {

// Root mean square of frames [from, to) of an interleaved stereo buffer.
inline double stereoRms(const std::vector<float>& buf, size_t from, size_t to)
{
    double sum = 0;
    size_t n = 0;
    for (size_t f = from; f < to && f * 2 + 1 < buf.size(); ++f, ++n)
        sum += double(buf[f * 2]) * buf[f * 2] + double(buf[f * 2 + 1]) * buf[f * 2 + 1];
    return n ? std::sqrt(sum / double(2 * n)) : 0.0;
}

}  // namespace testutil
