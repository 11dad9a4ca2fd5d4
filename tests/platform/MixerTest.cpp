#include "platform/Mixer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numeric>

using platform::Mixer;
using platform::PcmBuffer;

namespace {

std::shared_ptr<PcmBuffer> makePcm(std::vector<int16_t> samples, int channels = 1, int rate = 48000)
{
    auto p = std::make_shared<PcmBuffer>();
    p->channels = channels;
    p->sampleRate = rate;
    p->bytesPerFrame = 2 * channels;
    p->samples = std::move(samples);
    return p;
}

std::vector<float> pull(Mixer& m, int frames, int rate = 48000)
{
    std::vector<float> out(size_t(frames) * 2, 0.0f);
    m.mix(out.data(), frames, rate);
    return out;
}

std::vector<int16_t> ramp(int n, int scale = 100)
{
    std::vector<int16_t> v(static_cast<size_t>(n), 0);
    for (int i = 0; i < n; ++i) v[size_t(i)] = int16_t(i * scale);
    return v;
}

double db(double g) { return 20.0 * std::log10(g); }

}  // namespace

TEST(Mixer, VolumeAndPanFollowTheDecibelLaw)
{
    struct Case {
        int volume, pan;
        double left, right;  // expected level in dB, -inf as -999
    };
    const Case cases[] = {
        {0, 0, 0.0, 0.0},          {-1750, 0, -17.5, -17.5},  {-3465, 0, -34.65, -34.65},
        {-10000, 0, -999, -999},   {0, -3000, 0.0, -30.0},    {0, 3000, -30.0, 0.0},
        {-600, 1000, -16.0, -6.0}, {0, -10000, 0.0, -999},    {0, 10000, -999, 0.0},
    };
    for (const Case& c : cases) {
        float l = 0, r = 0;
        Mixer::gains(c.volume, c.pan, l, r);
        SCOPED_TRACE(testing::Message() << "volume " << c.volume << " pan " << c.pan);
        if (c.left < -900) EXPECT_EQ(l, 0.0f);
        else EXPECT_NEAR(db(l), c.left, 1e-3);
        if (c.right < -900) EXPECT_EQ(r, 0.0f);
        else EXPECT_NEAR(db(r), c.right, 1e-3);
    }
}

TEST(Mixer, MixesVoicesAtTheirGainIntoTheOutput)
{
    Mixer m;
    auto pcm = makePcm(std::vector<int16_t>(1000, 16384));  // half scale, mono
    int a = m.createVoice(pcm);
    int b = m.createVoice(pcm);  // the same data, a second voice
    m.setVolume(a, -600);
    m.setPan(b, -10000);         // b sounds on the left only
    m.play(a, false);
    m.play(b, false);
    auto out = pull(m, 64);
    const double ga = std::pow(10.0, -600 / 2000.0);
    for (int f = 0; f < 64; ++f) {
        EXPECT_NEAR(out[size_t(2 * f)], 0.5 * ga + 0.5, 1e-5);
        EXPECT_NEAR(out[size_t(2 * f + 1)], 0.5 * ga, 1e-5);
    }
    // The output is added to, not replaced.
    std::vector<float> twice(128, 0.25f);
    m.mix(twice.data(), 64, 48000);
    EXPECT_NEAR(twice[1], 0.25 + 0.5 * ga, 1e-5);
}

TEST(Mixer, StereoChannelsStayApart)
{
    Mixer m;
    int v = m.createVoice(makePcm({8192, -8192, 8192, -8192}, 2));
    m.play(v, false);
    auto out = pull(m, 4);
    EXPECT_NEAR(out[0], 0.25, 1e-6);
    EXPECT_NEAR(out[1], -0.25, 1e-6);
    EXPECT_NEAR(out[2], 0.25, 1e-6);
    EXPECT_EQ(out[4], 0.0f);  // past the end: silence, and the voice has stopped
    EXPECT_FALSE(m.isPlaying(v));
}

TEST(Mixer, FrequencyResamplesWithInterpolation)
{
    Mixer m;
    int v = m.createVoice(makePcm(ramp(200), 1, 24000));
    EXPECT_EQ(m.frequency(v), 24000);  // original rate to start with
    m.play(v, false);
    auto out = pull(m, 100);  // at 48 kHz each source frame lasts two output frames
    for (int f = 0; f < 99; ++f) EXPECT_NEAR(out[size_t(2 * f)] * 32768.0, f * 50.0, 0.01) << f;
    EXPECT_EQ(m.cursorFrames(v), 50);
    EXPECT_EQ(m.cursorBytes(v), 100);

    m.setFrequency(v, 96000);  // two source frames per output frame
    out = pull(m, 10);
    EXPECT_NEAR(out[0] * 32768.0, 5000.0, 0.01);
    EXPECT_NEAR(out[2] * 32768.0, 5200.0, 0.01);

    // Any rate from 1 Hz to a hundred times the fastest sound file's.
    m.setFrequency(v, 0);
    EXPECT_EQ(m.frequency(v), 1);
    m.setFrequency(v, 20000000);
    EXPECT_EQ(m.frequency(v), 4800000);
    m.setFrequency(v, 4800000);  // a hundred source frames per output frame
    m.setPosition(v, 0);
    out = pull(m, 2);
    EXPECT_NEAR(out[0] * 32768.0, 0.0, 0.01);
    EXPECT_NEAR(out[2] * 32768.0, 10000.0, 0.01);
    EXPECT_EQ(m.cursorFrames(v), 200);
    m.setFrequency(v, 80);  // a 8 kHz sound at 1 %
    EXPECT_EQ(m.frequency(v), 80);
}

TEST(Mixer, LoopingWrapsAndOneShotStops)
{
    Mixer m;
    auto pcm = makePcm(ramp(10, 1000));
    int loop = m.createVoice(pcm);
    int once = m.createVoice(pcm);
    m.setPan(once, 10000);  // once on the right only, loop on the left only
    m.setPan(loop, -10000);
    m.play(loop, true);
    m.play(once, false);
    auto out = pull(m, 25);
    for (int f = 0; f < 25; ++f) {
        EXPECT_NEAR(out[size_t(2 * f)] * 32768.0, (f % 10) * 1000.0, 0.01) << f;
        EXPECT_NEAR(out[size_t(2 * f + 1)] * 32768.0, f < 10 ? f * 1000.0 : 0.0, 0.01) << f;
    }
    EXPECT_TRUE(m.isPlaying(loop));
    EXPECT_EQ(m.cursorFrames(loop), 5);
    EXPECT_EQ(m.loopCount(loop), 2u);
    EXPECT_FALSE(m.isPlaying(once));
    EXPECT_EQ(m.loopCount(once), 0u);

    // Stop holds the cursor; play resumes there; setPosition moves it.
    m.stop(loop);
    EXPECT_FALSE(m.isPlaying(loop));
    pull(m, 8);
    EXPECT_EQ(m.cursorFrames(loop), 5);
    m.setPosition(loop, 2);
    EXPECT_EQ(m.loopCount(loop), 0u);
    m.play(loop, true);
    out = pull(m, 1);
    EXPECT_NEAR(out[0] * 32768.0, 2000.0, 0.01);
}

TEST(Mixer, GainChangesGlideOverOneBuffer)
{
    Mixer m;
    int v = m.createVoice(makePcm(std::vector<int16_t>(4000, 16384)));
    m.play(v, true);
    pull(m, 16);
    m.setVolume(v, -10000);
    auto out = pull(m, 100);
    EXPECT_NEAR(out[0], 0.5, 0.01);          // starts where it was
    EXPECT_NEAR(out[100], 0.25, 0.01);       // halfway down
    auto after = pull(m, 4);
    EXPECT_EQ(after[0], 0.0f);               // then silent
    EXPECT_TRUE(m.isPlaying(v));
}

namespace {

// Frames 0, 1, 2, ... handed out a few at a time; with `failing`, the
// source fails after its frames instead of ending.
class CountingSource : public platform::StreamSource {
public:
    // `canRewind` false: rewinding fails; `once`: it succeeds but gives no
    // frames again.
    explicit CountingSource(int total, int* rewinds, bool failing = false, bool canRewind = true, bool once = false)
        : total_(total), rewinds_(rewinds), failing_(failing), canRewind_(canRewind), once_(once)
    {
    }
    int channels() const override { return 1; }
    int sampleRate() const override { return 48000; }
    int read(int16_t* out, int frames) override
    {
        int n = std::min({frames, 7, total_ - at_});
        for (int i = 0; i < n; ++i) out[i] = int16_t(at_++);
        return n;
    }
    bool rewind() override
    {
        if (!canRewind_) return false;
        if (!once_) at_ = 0;
        ++*rewinds_;
        return true;
    }
    const char* failure() const override { return failing_ && at_ == total_ ? "damaged frame" : nullptr; }

private:
    int total_;
    int at_ = 0;
    int* rewinds_;
    bool failing_;
    bool canRewind_;
    bool once_;
};

}  // namespace

TEST(Mixer, StreamVoicePullsItsSourceAndEndsAtItsEnd)
{
    Mixer m;
    int rewinds = 0;
    int v = m.createStreamVoice(std::make_unique<CountingSource>(50, &rewinds));
    m.play(v, false);
    auto out = pull(m, 30);
    for (int f = 0; f < 30; ++f) ASSERT_NEAR(out[size_t(2 * f)] * 32768.0, f, 1e-3) << f;
    EXPECT_EQ(m.cursorFrames(v), 30);
    EXPECT_FALSE(m.hasEnded(v));
    out = pull(m, 30);
    for (int f = 0; f < 20; ++f) ASSERT_NEAR(out[size_t(2 * f)] * 32768.0, 30 + f, 1e-3) << f;
    EXPECT_EQ(out[2 * 25], 0.0f);
    EXPECT_TRUE(m.hasEnded(v));
    EXPECT_FALSE(m.isPlaying(v));
    m.play(v, false);  // an ended stream stays ended until it is rewound
    EXPECT_FALSE(m.isPlaying(v));

    m.setPosition(v, 0);
    EXPECT_EQ(rewinds, 1);
    EXPECT_FALSE(m.hasEnded(v));
    m.play(v, false);
    out = pull(m, 5);
    EXPECT_NEAR(out[2 * 3] * 32768.0, 3.0, 1e-3);
    EXPECT_EQ(m.cursorFrames(v), 5);
}

TEST(Mixer, LoopingStreamGoesOnFromItsStartWithoutAGap)
{
    Mixer m;
    int rewinds = 0;
    int v = m.createStreamVoice(std::make_unique<CountingSource>(50, &rewinds));
    m.play(v, true);
    auto out = pull(m, 120);
    for (int f = 0; f < 120; ++f) ASSERT_NEAR(out[size_t(2 * f)] * 32768.0, f % 50, 1e-3) << f;
    EXPECT_TRUE(m.isPlaying(v));
    EXPECT_FALSE(m.hasEnded(v));
    EXPECT_EQ(m.loopCount(v), 2u);
    EXPECT_EQ(rewinds, 2);
    EXPECT_EQ(m.cursorFrames(v), 20);  // counted in the pass being played
    m.setPosition(v, 0);
    EXPECT_EQ(m.loopCount(v), 0u);
    out = pull(m, 3);
    EXPECT_NEAR(out[2 * 2] * 32768.0, 2.0, 1e-3);

    // A source with no frames, one that cannot go back, or one that has no
    // frames after going back, ends.
    m.destroyVoice(v);
    struct Case {
        const char* what;
        int frames;
        bool canRewind, once;
        uint32_t loops;
    };
    const Case ends[] = {{"empty source", 0, true, false, 0},
                         {"source that cannot rewind", 10, false, false, 0},
                         {"source that gives its frames once", 10, true, true, 1}};
    for (const Case& c : ends) {
        SCOPED_TRACE(c.what);
        rewinds = 0;
        int w = m.createStreamVoice(std::make_unique<CountingSource>(c.frames, &rewinds, false, c.canRewind, c.once));
        m.play(w, true);
        out = pull(m, 30);
        EXPECT_TRUE(m.hasEnded(w));
        EXPECT_FALSE(m.isPlaying(w));
        EXPECT_EQ(m.loopCount(w), c.loops);
        if (c.frames > 0) {
            EXPECT_NEAR(out[2 * 9] * 32768.0, 9.0, 1e-3);
        }
        EXPECT_EQ(out[2 * 12], 0.0f);
        m.destroyVoice(w);
    }
}

TEST(Mixer, AFailingStreamStopsWhereItFailsWithoutEnding)
{
    Mixer m;
    for (bool loop : {false, true}) {
        SCOPED_TRACE(loop ? "looping" : "once");
        int rewinds = 0;
        int v = m.createStreamVoice(std::make_unique<CountingSource>(40, &rewinds, true));
        m.play(v, loop);
        auto out = pull(m, 100);
        EXPECT_NEAR(out[2 * 39] * 32768.0, 39.0, 1e-3);  // every frame before the failure
        for (int f = 40; f < 100; ++f) ASSERT_EQ(out[size_t(2 * f)], 0.0f) << f;
        EXPECT_FALSE(m.isPlaying(v));
        EXPECT_FALSE(m.hasEnded(v));
        EXPECT_EQ(m.failure(v), "damaged frame");
        EXPECT_EQ(m.loopCount(v), 0u);
        EXPECT_EQ(rewinds, 0);
        // Positioned at the start, it plays again.
        m.setPosition(v, 0);
        EXPECT_EQ(m.failure(v), "");
        m.play(v, loop);
        out = pull(m, 5);
        EXPECT_NEAR(out[2 * 4] * 32768.0, 4.0, 1e-3);
        m.destroyVoice(v);
    }
}

TEST(Mixer, StreamVoiceAtADifferentRate)
{
    Mixer m;
    int rewinds = 0;
    int v = m.createStreamVoice(std::make_unique<CountingSource>(10000, &rewinds));
    m.setFrequency(v, 72000);  // 1.5 source frames per output frame
    m.play(v, false);
    auto out = pull(m, 4000);
    for (int f = 0; f < 4000; f += 333) ASSERT_NEAR(out[size_t(2 * f)] * 32768.0, f * 1.5, 1e-2) << f;
    EXPECT_EQ(m.cursorFrames(v), 6000);
}

TEST(Mixer, VoicesComeAndGo)
{
    Mixer m;
    auto pcm = makePcm(ramp(10));
    int a = m.createVoice(pcm);
    int b = m.createVoice(pcm);
    EXPECT_GT(a, 0);
    EXPECT_NE(a, b);
    EXPECT_EQ(m.voiceCount(), 2);
    m.destroyVoice(a);
    EXPECT_FALSE(m.exists(a));
    EXPECT_TRUE(m.exists(b));
    // Calls on a voice that is gone do nothing.
    m.play(a, true);
    m.setVolume(a, -100);
    EXPECT_FALSE(m.isPlaying(a));
    EXPECT_EQ(m.cursorFrames(a), 0);
    EXPECT_EQ(pcm.use_count(), 2);  // the test and voice b
    m.destroyVoice(b);
    EXPECT_EQ(pcm.use_count(), 1);
}

namespace {

// The mixer's output for one voice at 0 dB, computed the slow way: a 32.32
// cursor, linear interpolation towards the next frame (the loop start when
// looping, silence past the end otherwise).
std::vector<float> referenceMix(const std::vector<int16_t>& s, int channels, int freq, int rate, bool loop,
                                int frames)
{
    const int64_t n = int64_t(s.size()) / channels;
    const uint64_t step = (uint64_t(freq) << 32) / uint64_t(rate);
    auto at = [&](int64_t i, int c) -> float {
        if (i >= n) {
            if (!loop) return 0.0f;
            i %= n;
        }
        return s[size_t(i * channels + c)];
    };
    std::vector<float> out(size_t(frames) * 2, 0.0f);
    uint64_t pos = 0;
    for (int f = 0; f < frames; ++f) {
        int64_t i = int64_t(pos >> 32);
        if (i >= n) {
            if (!loop) break;
            pos -= (uint64_t(i / n) * uint64_t(n)) << 32;
            i = int64_t(pos >> 32);
        }
        const float frac = float(pos & 0xFFFFFFFFu) * (1.0f / 4294967296.0f);
        for (int c = 0; c < 2; ++c) {
            const int ch = channels == 2 ? c : 0;
            const float a = at(i, ch), b = at(i + 1, ch);
            out[size_t(2 * f + c)] = (a + (b - a) * frac) / 32768.0f;
        }
        pos += step;
    }
    return out;
}

// A stereo source of fixed samples, handed out in reads of varying size.
class ChoppySource : public platform::StreamSource {
public:
    explicit ChoppySource(std::vector<int16_t> s) : s_(std::move(s)) {}
    int channels() const override { return 2; }
    int sampleRate() const override { return 44100; }
    int read(int16_t* out, int frames) override
    {
        static const int sizes[] = {1, 300, 2, 4096, 17, 5000, 3};
        int n = std::min({frames, sizes[reads_++ % 7], int(s_.size() / 2) - at_});
        std::copy(s_.begin() + 2 * at_, s_.begin() + 2 * (at_ + n), out);
        at_ += n;
        return n;
    }
    bool rewind() override
    {
        at_ = 0;
        return true;
    }

private:
    std::vector<int16_t> s_;
    int at_ = 0;
    int reads_ = 0;
};

std::vector<int16_t> noise(size_t count, uint32_t seed)
{
    std::vector<int16_t> v(count);
    for (auto& x : v) {
        seed = seed * 1103515245u + 12345u;
        x = int16_t(seed >> 16);
    }
    return v;
}

// `total` frames of output, pulled in buffers of awkward sizes.
std::vector<float> pullInPieces(Mixer& m, int total)
{
    const int sizes[] = {1, 7, 480, 333, 1024, 2};
    std::vector<float> got;
    for (int done = 0, k = 0; done < total; ++k) {
        int n = std::min(sizes[k % 6], total - done);
        auto part = pull(m, n);
        got.insert(got.end(), part.begin(), part.end());
        done += n;
    }
    return got;
}

}  // namespace

TEST(Mixer, EveryPathMatchesPlainInterpolation)
{
    // Sounds of 1 to 5000 frames at rates from a fifth to twice the output
    // rate, looping or not, pulled in buffers of awkward sizes: the output
    // must match frame by frame, across loop points, ends and buffers.
    struct Case {
        int frames, channels, freq;
        bool loop;
    };
    const Case cases[] = {
        {1, 1, 48000, true},   {1, 2, 48000, false}, {2, 1, 44100, true},  {3, 2, 96000, true},
        {5000, 1, 48000, false}, {5000, 2, 22050, true}, {777, 1, 100000, true}, {777, 2, 11025, false},
        {64, 2, 47999, true},  {4096, 1, 9600, true}, {1, 2, 100000, true}, {2, 1, 300000, true},
    };
    for (const Case& c : cases) {
        auto s = noise(size_t(c.frames * c.channels), uint32_t(c.frames + c.freq));
        const int total = 12000;
        auto expect = referenceMix(s, c.channels, c.freq, 48000, c.loop, total);
        Mixer m;
        int v = m.createVoice(makePcm(s, c.channels, c.freq));
        m.play(v, c.loop);
        std::vector<float> got = pullInPieces(m, total);
        for (size_t i = 0; i < got.size(); ++i)
            ASSERT_NEAR(got[i], expect[i], 1e-6) << c.frames << " frames x" << c.channels << " at " << c.freq
                                                 << (c.loop ? " looping" : "") << ", sample " << i;
        if (c.loop) {
            const uint64_t passed = (uint64_t(c.freq) << 32) / 48000 * total >> 32;
            EXPECT_EQ(uint64_t(m.loopCount(v)) * uint64_t(c.frames) + uint64_t(m.cursorFrames(v)), passed)
                << c.frames << " frames at " << c.freq;
        }
    }

    // Looping streams read in pieces: the loop joins the last frame to the
    // first as a looping sound does, also when the song is shorter than
    // what the voice decodes ahead, or than one output frame's step.
    const Case loops[] = {{20000, 2, 72000, true}, {5000, 2, 14400, true}, {100, 2, 44100, true},
                          {3, 2, 48000, true},     {1, 2, 30000, true},   {2500, 2, 4800000, true},
                          {7, 2, 1000000, true}};
    for (const Case& c : loops) {
        auto s = noise(size_t(c.frames * 2), uint32_t(c.frames * 3 + c.freq));
        Mixer m;
        int v = m.createStreamVoice(std::make_unique<ChoppySource>(s));
        m.setFrequency(v, c.freq);
        m.play(v, true);
        const int total = 30000;
        auto expect = referenceMix(s, 2, c.freq, 48000, true, total);
        std::vector<float> got = pullInPieces(m, total);
        for (size_t i = 0; i < got.size(); ++i)
            ASSERT_NEAR(got[i], expect[i], 1e-6) << "looping stream of " << c.frames << " frames at " << c.freq
                                                 << ", sample " << i;
        const uint64_t passed = (uint64_t(c.freq) << 32) / 48000 * total >> 32;
        // Whole passes and the cursor in the pass add up to the frames played.
        EXPECT_LT(m.cursorFrames(v), c.frames);
        EXPECT_EQ(uint64_t(m.loopCount(v)) * uint64_t(c.frames) + uint64_t(m.cursorFrames(v)), passed);
    }

    // A stereo stream read in pieces of 1 to 5000 frames, at 1.5 and at
    // 0.3 times the output rate.
    for (int freq : {72000, 14400}) {
        auto s = noise(2 * 20000, uint32_t(freq));
        Mixer m;
        int v = m.createStreamVoice(std::make_unique<ChoppySource>(s));
        m.setFrequency(v, freq);
        m.play(v, false);
        const int total = 20000 * 48000 / freq + 100;
        auto expect = referenceMix(s, 2, freq, 48000, false, total);
        std::vector<float> got = pullInPieces(m, total);
        // The stream's last frame has no neighbour yet when it is mixed; the
        // rest matches exactly.
        const size_t lastFrame = size_t(19999) * 48000 / size_t(freq);
        for (size_t i = 0; i < got.size(); ++i) {
            if (i / 2 >= lastFrame - 2 && i / 2 <= lastFrame + 2) continue;
            ASSERT_NEAR(got[i], expect[i], 1e-6) << "stream at " << freq << ", sample " << i;
        }
        EXPECT_TRUE(m.hasEnded(v));
    }
}
