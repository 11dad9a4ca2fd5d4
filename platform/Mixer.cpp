#include "platform/Mixer.h"

#include <algorithm>
#include <cmath>

namespace platform {

namespace {

constexpr uint64_t kOne = uint64_t(1) << 32;  // one frame in the 32.32 cursor
constexpr int kStreamWindow = 4096;           // frames a stream voice decodes ahead

// Hundredths of a decibel to a linear factor; -10000 and below are silence.
float dbToGain(int hundredthsDb)
{
    if (hundredthsDb <= Mixer::kSilence) return 0.0f;
    if (hundredthsDb >= 0) return 1.0f;
    return static_cast<float>(std::pow(10.0, hundredthsDb / 2000.0));
}

// The largest value a 16-bit output can hold, as a fraction of full scale:
// the limited output never reaches it.
constexpr float kSoftLimitCeiling = 32767.0f / 32768.0f;

}  // namespace

float softLimit(float x)
{
    const float a = std::fabs(x);
    if (a <= kSoftLimitKnee) return x;
    if (std::isnan(a)) return 0.0f;
    // Above the knee the slope starts at 1 and falls off smoothly: the
    // excess is squeezed into the room left below full scale.
    constexpr float room = 1.0f - kSoftLimitKnee;
    const float y = std::min(kSoftLimitKnee + room * std::tanh((a - kSoftLimitKnee) / room), kSoftLimitCeiling);
    return std::copysign(y, x);
}

void softLimit(float* samples, size_t count)
{
    for (size_t i = 0; i < count; ++i) samples[i] = softLimit(samples[i]);
}

struct Mixer::Voice {
    VoiceId id = 0;
    std::shared_ptr<const PcmBuffer> pcm;
    std::unique_ptr<StreamSource> stream;
    int channels = 1;
    int bytesPerFrame = 2;
    int baseRate = 22050;

    // Stream voices: the decoded frames [windowStart, windowStart + windowFrames).
    // Frames are counted from the start of the pass the cursor is in; when
    // a looping source has gone back to its start, the frames of its next
    // pass follow in the window from wrapAt on, and once the cursor gets
    // there, every count moves down by wrapAt.
    std::vector<int16_t> window;
    int64_t windowStart = 0;
    int64_t windowFrames = 0;
    int64_t wrapAt = -1;            // -1: the source has not gone back ahead of the cursor
    int64_t framesSinceRewind = 0;  // frames the source gave since it last went back
    bool sourceDone = false;
    const char* sourceFailure = nullptr;  // why the source stopped early

    uint64_t pos = 0;  // cursor in frames, 32.32 fixed point
    bool playing = false;
    bool looping = false;
    bool ended = false;
    const char* failure = nullptr;  // set when the voice stopped at its source's failure
    uint32_t loops = 0;
    int volume = 0;
    int pan = 0;
    int frequency = 22050;

    float targetL = 1.0f, targetR = 1.0f;  // gains of volume and pan
    float gainL = 1.0f, gainR = 1.0f;      // gains reached by the last buffer
    bool rampFromCurrent = false;          // false: jump to the targets

    int64_t frames() const { return pcm ? pcm->frames() : 0; }

    void updateTargets() { Mixer::gains(volume, pan, targetL, targetR); }

    void resetStreamWindow()
    {
        windowStart = 0;
        windowFrames = 0;
        wrapAt = -1;
        framesSinceRewind = 0;
        sourceDone = false;
        sourceFailure = nullptr;
    }

    // Once the cursor has reached the next pass of a looping stream, counts
    // frames from that pass's start.
    void passWrap()
    {
        if (wrapAt < 0 || int64_t(pos >> 32) < wrapAt) return;
        pos -= uint64_t(wrapAt) << 32;
        windowStart -= wrapAt;
        wrapAt = -1;
        ++loops;
    }

    // Decodes up to `ahead` frames past the cursor, moving on to the pass
    // the cursor is in (a fast cursor may pass several short passes of a
    // looping stream in one frame); returns the cursor's frame.
    int64_t reachCursor(int ahead)
    {
        int64_t idx;
        do {
            passWrap();
            idx = int64_t(pos >> 32);
            fill(idx, idx + ahead);
        } while (wrapAt >= 0 && idx >= wrapAt);
        return idx;
    }

    // Makes frame `last` available when the source still has it.
    void fill(int64_t first, int64_t last)
    {
        while (!sourceDone && last >= windowStart + windowFrames) {
            // Keep the frames from `first` on, then read up to the window size.
            int64_t keepFrom = std::clamp(first, windowStart, windowStart + windowFrames);
            int64_t keep = windowStart + windowFrames - keepFrom;
            if (keep > 0 && keepFrom > windowStart)
                std::copy(window.begin() + (keepFrom - windowStart) * channels,
                          window.begin() + (keepFrom - windowStart + keep) * channels, window.begin());
            windowStart = keepFrom;
            windowFrames = keep;
            window.resize(size_t(kStreamWindow) * channels);
            int room = kStreamWindow - int(windowFrames);
            if (room <= 0) return;
            int got = stream->read(window.data() + windowFrames * channels, room);
            if (got > 0) {
                windowFrames += std::min(got, room);
                framesSinceRewind += std::min(got, room);
                continue;
            }
            sourceFailure = stream->failure();
            if (sourceFailure || !looping) {
                sourceDone = true;
                return;
            }
            // The end of a looping source. Its next pass goes on right
            // behind the last frame, one pass ahead of the cursor at most.
            if (wrapAt >= 0) return;
            if (framesSinceRewind == 0 || !stream->rewind()) {
                sourceDone = true;
                return;
            }
            wrapAt = windowStart + windowFrames;
            framesSinceRewind = 0;
        }
    }

    // The sample of channel ch at frame idx, 0 beyond the end.
    float sample(int64_t idx, int ch) const
    {
        if (stream) {
            int64_t rel = idx - windowStart;
            if (rel < 0 || rel >= windowFrames) return 0.0f;
            return window[size_t(rel * channels + ch)];
        }
        int64_t n = frames();
        if (idx >= n) {
            if (!looping || n == 0) return 0.0f;
            idx %= n;
        }
        return pcm->samples[size_t(idx * channels + ch)];
    }
};

Mixer::Mixer() = default;
Mixer::~Mixer() = default;

void Mixer::gains(int volume, int pan, float& left, float& right)
{
    float g = dbToGain(volume);
    left = g * (pan > 0 ? dbToGain(-pan) : 1.0f);
    right = g * (pan < 0 ? dbToGain(pan) : 1.0f);
}

Mixer::Voice* Mixer::find(VoiceId id) const
{
    for (auto& v : voices_)
        if (v->id == id) return v.get();
    return nullptr;
}

Mixer::VoiceId Mixer::createVoice(std::shared_ptr<const PcmBuffer> pcm)
{
    auto v = std::make_unique<Voice>();
    if (!pcm || (pcm->channels != 1 && pcm->channels != 2)) pcm = std::make_shared<PcmBuffer>();
    v->channels = pcm->channels;
    v->bytesPerFrame = pcm->bytesPerFrame;
    v->baseRate = std::clamp(pcm->sampleRate, kMinFrequency, kMaxFrequency);
    v->frequency = v->baseRate;
    v->pcm = std::move(pcm);
    v->updateTargets();
    std::lock_guard guard(lock_);
    v->id = nextId_++;
    voices_.push_back(std::move(v));
    return voices_.back()->id;
}

Mixer::VoiceId Mixer::createStreamVoice(std::unique_ptr<StreamSource> source)
{
    auto v = std::make_unique<Voice>();
    int ch = source ? source->channels() : 0;
    if (ch != 1 && ch != 2) {
        // Nothing playable: an empty voice that ends at once.
        v->pcm = std::make_shared<PcmBuffer>();
    } else {
        v->channels = ch;
        v->bytesPerFrame = 2 * ch;
        v->baseRate = std::clamp(source->sampleRate(), kMinFrequency, kMaxFrequency);
        v->stream = std::move(source);
        v->window.resize(size_t(kStreamWindow) * ch);
    }
    v->frequency = v->baseRate;
    v->updateTargets();
    std::lock_guard guard(lock_);
    v->id = nextId_++;
    voices_.push_back(std::move(v));
    return voices_.back()->id;
}

void Mixer::destroyVoice(VoiceId id)
{
    std::unique_ptr<Voice> doomed;  // freed outside the lock
    {
        std::lock_guard guard(lock_);
        auto it = std::find_if(voices_.begin(), voices_.end(), [id](auto& v) { return v->id == id; });
        if (it == voices_.end()) return;
        doomed = std::move(*it);
        voices_.erase(it);
    }
}

bool Mixer::exists(VoiceId id) const
{
    std::lock_guard guard(lock_);
    return find(id) != nullptr;
}

void Mixer::play(VoiceId id, bool loop)
{
    std::lock_guard guard(lock_);
    if (Voice* v = find(id)) {
        if (!v->playing) v->rampFromCurrent = false;
        v->looping = loop;
        if (!v->ended) v->playing = true;
    }
}

void Mixer::stop(VoiceId id)
{
    std::lock_guard guard(lock_);
    if (Voice* v = find(id)) v->playing = false;
}

void Mixer::setPosition(VoiceId id, int64_t frame)
{
    std::lock_guard guard(lock_);
    Voice* v = find(id);
    if (!v) return;
    if (v->stream) {
        if (frame != 0) return;
        if (v->stream->rewind()) {
            v->resetStreamWindow();
            v->ended = false;
            v->failure = nullptr;
            v->loops = 0;
            v->pos = 0;
        }
        return;
    }
    int64_t n = v->frames();
    frame = std::clamp<int64_t>(frame, 0, n);
    v->pos = uint64_t(frame) << 32;
    v->loops = 0;
}

void Mixer::setVolume(VoiceId id, int hundredthsDb)
{
    std::lock_guard guard(lock_);
    if (Voice* v = find(id)) {
        v->volume = std::clamp(hundredthsDb, kSilence, 0);
        v->updateTargets();
    }
}

void Mixer::setPan(VoiceId id, int hundredthsDb)
{
    std::lock_guard guard(lock_);
    if (Voice* v = find(id)) {
        v->pan = std::clamp(hundredthsDb, -10000, 10000);
        v->updateTargets();
    }
}

void Mixer::setFrequency(VoiceId id, int hz)
{
    std::lock_guard guard(lock_);
    if (Voice* v = find(id)) v->frequency = std::clamp(hz, kMinFrequency, kMaxFrequency);
}

bool Mixer::isPlaying(VoiceId id) const
{
    std::lock_guard guard(lock_);
    Voice* v = find(id);
    return v && v->playing;
}

bool Mixer::hasEnded(VoiceId id) const
{
    std::lock_guard guard(lock_);
    Voice* v = find(id);
    return v && v->ended;
}

std::string Mixer::failure(VoiceId id) const
{
    std::lock_guard guard(lock_);
    Voice* v = find(id);
    return v && v->failure ? std::string(v->failure) : std::string();
}

uint32_t Mixer::loopCount(VoiceId id) const
{
    std::lock_guard guard(lock_);
    Voice* v = find(id);
    return v ? v->loops : 0;
}

int Mixer::volume(VoiceId id) const
{
    std::lock_guard guard(lock_);
    Voice* v = find(id);
    return v ? v->volume : kSilence;
}

int Mixer::pan(VoiceId id) const
{
    std::lock_guard guard(lock_);
    Voice* v = find(id);
    return v ? v->pan : 0;
}

int Mixer::frequency(VoiceId id) const
{
    std::lock_guard guard(lock_);
    Voice* v = find(id);
    return v ? v->frequency : 0;
}

int64_t Mixer::cursorFrames(VoiceId id) const
{
    std::lock_guard guard(lock_);
    Voice* v = find(id);
    return v ? int64_t(v->pos >> 32) : 0;
}

int64_t Mixer::cursorBytes(VoiceId id) const
{
    std::lock_guard guard(lock_);
    Voice* v = find(id);
    return v ? int64_t(v->pos >> 32) * v->bytesPerFrame : 0;
}

int Mixer::voiceCount() const
{
    std::lock_guard guard(lock_);
    return int(voices_.size());
}

void Mixer::mix(float* out, int frames, int sampleRate)
{
    if (frames <= 0 || sampleRate <= 0) return;
    std::lock_guard guard(lock_);
    for (auto& v : voices_)
        if (v->playing) mixVoice(*v, out, frames, sampleRate);
}

void Mixer::mixVoice(Voice& v, float* out, int frames, int sampleRate)
{
    constexpr float kScale = 1.0f / 32768.0f;
    const uint64_t step = (uint64_t(v.frequency) << 32) / uint64_t(sampleRate);

    // Volume and pan changes glide over one buffer instead of clicking.
    if (!v.rampFromCurrent) {
        v.gainL = v.targetL;
        v.gainR = v.targetR;
        v.rampFromCurrent = true;
    }
    float gl = v.gainL * kScale, gr = v.gainR * kScale;
    const float dl = (v.targetL - v.gainL) * kScale / float(frames);
    const float dr = (v.targetR - v.gainR) * kScale / float(frames);
    v.gainL = v.targetL;
    v.gainR = v.targetR;

    const int64_t n = v.frames();
    const bool stereo = v.channels == 2;
    for (int f = 0; f < frames;) {
        int64_t idx = int64_t(v.pos >> 32);
        if (v.stream) {
            idx = v.reachCursor(1);
            if (idx >= v.windowStart + v.windowFrames) {
                v.playing = false;
                if (v.sourceFailure) v.failure = v.sourceFailure;
                else v.ended = true;
                return;
            }
        } else if (idx >= n) {
            if (!v.looping || n == 0) {
                v.playing = false;
                v.pos = 0;
                return;
            }
            v.loops += uint32_t(idx / n);
            v.pos -= (uint64_t(idx / n) * uint64_t(n)) << 32;
            idx = int64_t(v.pos >> 32);
        }

        // The frames whose two neighbours both lie in memory at hand (the
        // whole sound, or the stream's decoded window) go in one tight run.
        const int16_t* base = v.stream ? v.window.data() : v.pcm->samples.data();
        const int64_t first = v.stream ? v.windowStart : 0;
        const int64_t last = v.stream ? v.windowStart + v.windowFrames - 1 : n - 1;
        if (idx >= first && idx < last && step > 0) {
            const uint64_t room = ((uint64_t(last) << 32) - v.pos + step - 1) / step;
            const int run = int(std::min<uint64_t>(room, uint64_t(frames - f)));
            const uint64_t origin = uint64_t(first) << 32;
            uint64_t pos = v.pos - origin;
            float* o = out + 2 * f;
            if (stereo) {
                for (int k = 0; k < run; ++k, pos += step, o += 2) {
                    const int16_t* p = base + 2 * (pos >> 32);
                    const float frac = float(pos & (kOne - 1)) * (1.0f / float(kOne));
                    o[0] += (float(p[0]) + float(p[2] - p[0]) * frac) * gl;
                    o[1] += (float(p[1]) + float(p[3] - p[1]) * frac) * gr;
                    gl += dl;
                    gr += dr;
                }
            } else {
                for (int k = 0; k < run; ++k, pos += step, o += 2) {
                    const int16_t* p = base + (pos >> 32);
                    const float frac = float(pos & (kOne - 1)) * (1.0f / float(kOne));
                    const float x = float(p[0]) + float(p[1] - p[0]) * frac;
                    o[0] += x * gl;
                    o[1] += x * gr;
                    gl += dl;
                    gr += dr;
                }
            }
            v.pos = pos + origin;
            f += run;
            continue;
        }

        // The last frame before the end (its neighbour is the loop start or
        // silence) and frames at the edge of a stream's window.
        const float frac = float(v.pos & (kOne - 1)) * (1.0f / float(kOne));
        float l0 = v.sample(idx, 0), l1 = v.sample(idx + 1, 0);
        float l = l0 + (l1 - l0) * frac;
        float r = l;
        if (stereo) {
            float r0 = v.sample(idx, 1), r1 = v.sample(idx + 1, 1);
            r = r0 + (r1 - r0) * frac;
        }
        out[2 * f] += l * gl;
        out[2 * f + 1] += r * gr;
        gl += dl;
        gr += dr;
        v.pos += step;
        ++f;
    }
    // The cursor counts in the pass it has reached.
    if (v.stream) v.reachCursor(0);
}

}  // namespace platform
