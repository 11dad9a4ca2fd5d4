// Our own mixer of sound voices, in the manner of a sound card's hardware
// buffers: a voice plays a shared block of PCM (several voices may play the
// same block) or pulls frames from a stream decoder, with a volume in
// hundredths of a decibel (-10000 silent), a pan in hundredths of a decibel
// (-10000 full left .. +10000 full right; negative values attenuate the right
// channel, positive ones the left), a playback frequency of 1 Hz to 4.8 MHz
// (a hundred times the fastest rate of a sound file) resampled with linear
// interpolation, looping, a status and a play cursor. A looping stream voice
// goes back to the start of its source on the audio thread, so the loop
// has no gap.
//
// The main thread creates and steers voices; mix() runs on the audio thread
// (or in a test) and takes the mixer's lock once per buffer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace platform {

// Decoded PCM: interleaved signed 16-bit samples, mono or stereo.
struct PcmBuffer {
    int channels = 1;       // 1 or 2
    int sampleRate = 22050; // frames per second at the original pitch
    int bytesPerFrame = 2;  // size of one frame in the file's own PCM layout (for byte cursors)
    std::vector<int16_t> samples;

    int64_t frames() const { return channels > 0 ? int64_t(samples.size()) / channels : 0; }
};

// A source of frames for a stream voice. Called on the audio thread under the
// mixer's lock (and on the main thread under the same lock), so it needs no
// locking of its own; it must not block long.
class StreamSource {
public:
    virtual ~StreamSource() = default;
    virtual int channels() const = 0;  // 1 or 2
    virtual int sampleRate() const = 0;
    // Writes up to `frames` interleaved frames; returns the count, 0 at the end.
    virtual int read(int16_t* out, int frames) = 0;
    // Back to the first frame; false when that is impossible.
    virtual bool rewind() = 0;
    // After read() returned 0: why, when it was not the end of the stream
    // but a failure (damaged data); a text that lives as long as the
    // program. nullptr at the end of the stream.
    virtual const char* failure() const { return nullptr; }
};

// The final limit of the output: the identity up to kSoftLimitKnee, then a
// smooth curve that bends towards full scale and never reaches it, so loud
// moments are rounded off instead of clipped. Odd and non-decreasing.
inline constexpr float kSoftLimitKnee = 0.8f;
float softLimit(float x);
// softLimit on every sample of the buffer.
void softLimit(float* samples, size_t count);

class Mixer {
public:
    using VoiceId = int;

    static constexpr int kSilence = -10000;
    static constexpr int kMinFrequency = 1;
    static constexpr int kMaxFrequency = 4800000;

    Mixer();
    ~Mixer();
    Mixer(const Mixer&) = delete;
    Mixer& operator=(const Mixer&) = delete;

    // A stopped voice over shared PCM at volume 0 dB, centre, original
    // frequency, cursor 0. Returns an id > 0.
    VoiceId createVoice(std::shared_ptr<const PcmBuffer> pcm);
    // A stopped voice that pulls its frames from `source`.
    VoiceId createStreamVoice(std::unique_ptr<StreamSource> source);
    void destroyVoice(VoiceId id);
    bool exists(VoiceId id) const;

    // Starts from the cursor (a stream voice that has ended starts again
    // only after setPosition(0)). A looping voice goes on from its start
    // when it reaches its end; a stream voice rewinds its source for that.
    void play(VoiceId id, bool loop);
    void stop(VoiceId id);
    // Cursor in frames; a stream voice can only go back to 0 (rewind).
    void setPosition(VoiceId id, int64_t frame);
    void setVolume(VoiceId id, int hundredthsDb);  // clamped to -10000..0
    void setPan(VoiceId id, int hundredthsDb);     // clamped to -10000..10000
    void setFrequency(VoiceId id, int hz);         // clamped to 100..100000

    bool isPlaying(VoiceId id) const;
    // A stream voice that does not loop stops by itself at the end of its
    // source; this says it did (a looping one, when its source cannot go
    // back or holds no frames).
    bool hasEnded(VoiceId id) const;
    // A stream voice whose source failed stops where the failure is; it has
    // not ended. The source's reason, "" while none.
    std::string failure(VoiceId id) const;
    // How often a looping voice has gone back to its start since it was
    // created or positioned.
    uint32_t loopCount(VoiceId id) const;
    int volume(VoiceId id) const;
    int pan(VoiceId id) const;
    int frequency(VoiceId id) const;
    // Play cursor in frames of the source (for a looping voice, in the pass
    // it is playing).
    int64_t cursorFrames(VoiceId id) const;
    // Play cursor in bytes of the source's own PCM layout.
    int64_t cursorBytes(VoiceId id) const;
    int voiceCount() const;

    // Adds every playing voice into out (interleaved stereo float, `frames`
    // frames at `sampleRate`).
    void mix(float* out, int frames, int sampleRate);

    // The linear gains of a volume and a pan (left, right), 0 for silence.
    static void gains(int volume, int pan, float& left, float& right);

private:
    struct Voice;
    Voice* find(VoiceId id) const;
    void mixVoice(Voice& v, float* out, int frames, int sampleRate);

    mutable std::mutex lock_;
    std::vector<std::unique_ptr<Voice>> voices_;
    VoiceId nextId_ = 1;
};

}  // namespace platform
