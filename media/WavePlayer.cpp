/*
 * Turns WAVE files into 16-bit samples and plays them through mixer voices with volume, pan, tempo
 * and fades. ParseWaveFile checks and decodes the bytes; TWaveBuffer::Load gives the result to its
 * voices, and Play starts them in rotation. Volume and fade level are kept apart and meet in
 * Update, which sends the combined loudness to the mixer. TWavePlayer opens the device, owns the
 * buffers and calls Update from its timer, so fades move only while that timer runs.
 */
#include "media/WavePlayer.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "platform/Adpcm.h"
#include "platform/AudioDevice.h"
#include "platform/Clock.h"
#include "platform/Files.h"
#include "platform/IntMath.h"

namespace {

// Larger files are refused before they are read (a sound or a song is far smaller).
constexpr uint64_t kMaxWaveFileBytes = 64u * 1024 * 1024;
constexpr uint16_t kFormatPcm = 1;
constexpr uint16_t kFormatMsAdpcm = 2;

uint32_t nowMs() { return static_cast<uint32_t>(platform::clock().nowMs()); }

class Reader {
public:
    explicit Reader(const std::vector<uint8_t>& bytes) : b_(bytes) {}
    // Values are little-endian, and nothing here checks the range: callers must first make sure
    // that the bytes exist.
    uint16_t u16(size_t at) const { return uint16_t(b_[at] | (b_[at + 1] << 8)); }
    int16_t s16(size_t at) const { return int16_t(u16(at)); }
    uint32_t u32(size_t at) const { return uint32_t(u16(at)) | (uint32_t(u16(at + 2)) << 16); }
    bool is(size_t at, const char* id) const { return std::memcmp(b_.data() + at, id, 4) == 0; }

private:
    const std::vector<uint8_t>& b_;
};

struct Chunk {
    size_t offset = 0;  // of the payload
    uint32_t size = 0;
};

// Walks the chunks from `pos` on to the one named `id`; every size is
// checked against the end of the file. Moves `pos` past the chunk found.
Chunk findChunk(const std::vector<uint8_t>& bytes, size_t& pos, const char* id)
{
    Reader r(bytes);
    while (pos + 8 <= bytes.size()) {
        uint32_t size = r.u32(pos + 4);
        size_t payload = pos + 8;
        // The loop condition guarantees payload <= bytes.size(), so the subtraction cannot wrap,
        // whereas adding size to payload could where size_t has 32 bits.
        if (size > bytes.size() - payload) throw EInvalidWaveFile();
        bool found = r.is(pos, id);
        // If an odd last chunk lacks its padding byte, pos ends one past the file and the loop
        // condition stops the next search.
        pos = payload + size + (size & 1);  // RIFF pads odd chunks by one byte
        if (found) return Chunk{payload, size};
    }
    throw EInvalidWaveFile();
}

}  // namespace

TWaveData ParseWaveFile(const std::vector<uint8_t>& bytes)
{
    Reader r(bytes);
    // The length is tested first because both is() calls read up to byte 11.
    if (bytes.size() < 12 || !r.is(0, "RIFF") || !r.is(8, "WAVE")) throw EInvalidWaveFile();
    size_t pos = 12;
    // The search only moves forward, so a "data" chunk that precedes "fmt " is skipped and not
    // found later.
    Chunk fmt = findChunk(bytes, pos, "fmt ");
    if (fmt.size < 16) throw EInvalidWaveFile();
    const size_t f = fmt.offset;
    const uint16_t tag = r.u16(f);
    const uint16_t channels = r.u16(f + 2);
    const uint32_t rate = r.u32(f + 4);
    const uint32_t avg = r.u32(f + 8);
    const uint16_t blockAlign = r.u16(f + 12);
    const uint16_t bits = r.u16(f + 14);
    if (tag != kFormatPcm && tag != kFormatMsAdpcm) throw EInvalidWaveFile();
    if (channels != 1 && channels != 2) throw EInvalidWaveFile();
    if (rate == 0) throw EInvalidWaveFile();

    platform::MsAdpcmFormat adpcm;
    if (tag == kFormatPcm) {
        if (bits != 8 && bits != 16) throw EInvalidWaveFile();
    } else {
        // Extra size, samples per block, coefficient count, then the pairs.
        if (fmt.size < 22) throw EInvalidWaveFile();
        const uint16_t count = r.u16(f + 20);
        // Each pair takes 4 bytes after the first 22, so 7 pairs need a chunk of at least 50
        // bytes.
        if (count == 0 || fmt.size < 22u + 4u * count) throw EInvalidWaveFile();
        // A block header takes 7 bytes per channel: a one-byte predictor index and three 16-bit
        // values.
        if (blockAlign < 7 * channels) throw EInvalidWaveFile();
        adpcm.channels = channels;
        adpcm.blockAlign = blockAlign;
        for (uint16_t i = 0; i < count; ++i)
            adpcm.coefficients.emplace_back(r.s16(f + 22 + 4 * i), r.s16(f + 24 + 4 * i));
    }

    Chunk data = findChunk(bytes, pos, "data");
    if (data.size < 4) throw EInvalidWaveFile();
    const uint8_t* src = bytes.data() + data.offset;

    auto pcm = std::make_shared<platform::PcmBuffer>();
    pcm->channels = channels;
    pcm->sampleRate = int(std::min<uint32_t>(rate, INT_MAX));
    TWaveData out;
    out.Format.FormatTag = kFormatPcm;
    out.Format.Channels = channels;
    out.Format.SamplesPerSec = rate;
    if (tag == kFormatPcm) {
        out.Format.AvgBytesPerSec = avg;
        out.Format.BlockAlign = blockAlign;
        out.Format.BitsPerSample = bits;
        const size_t frameBytes = size_t(channels) * (bits / 8);
        // The division drops an incomplete last frame: 10 bytes of 16-bit stereo hold 2 whole
        // frames of 4 bytes, hence 4 samples.
        const size_t samples = data.size / frameBytes * channels;
        // Counts bytes as the file stores them, so 8-bit mono has 1 although its samples are
        // widened to 16 bits.
        pcm->bytesPerFrame = int(frameBytes);
        pcm->samples.resize(samples);
        if (bits == 8) {
            // 8-bit WAVE samples are unsigned around 128: 0 becomes -32768, 128 becomes 0 and 255
            // becomes 32512.
            for (size_t i = 0; i < samples; ++i) pcm->samples[i] = int16_t((int(src[i]) - 128) * 256);
        } else {
            for (size_t i = 0; i < samples; ++i) pcm->samples[i] = int16_t(src[2 * i] | (src[2 * i + 1] << 8));
        }
    } else {
        // The PCM format a converter suggests for it: 16-bit, same channels and rate.
        out.Format.BitsPerSample = 16;
        out.Format.BlockAlign = uint16_t(2 * channels);
        out.Format.AvgBytesPerSec = uint32_t(std::min<uint64_t>(uint64_t(rate) * 2 * channels, UINT32_MAX));
        pcm->bytesPerFrame = 2 * channels;
        if (!platform::decodeMsAdpcm(adpcm, src, data.size, pcm->samples)) throw EInvalidWaveFile();
    }
    out.Pcm = std::move(pcm);
    return out;
}

int FadedLoudness(int volume, int fadeLevel)
{
    const int product = volume * fadeLevel;
    // The division comes first and truncates: volume 80 at level 50 gives 40 * 35 - 3500 = -2100,
    // while volume 1 at level 50 gives -3500, not silence.
    return product == 0 ? platform::Mixer::kSilence : (product / 100) * 35 - 3500;
}

int FadeProgress(uint32_t now, uint32_t startTime, uint32_t duration)
{
    // Unsigned subtraction survives the wrap of the 32-bit clock: a start of 0xFFFFFFF6 and a now
    // of 10 give 20 ms.
    const int elapsed = int(std::min<uint32_t>(now - startTime, INT_MAX));
    const int d = int(std::min<uint32_t>(duration, INT_MAX));
    return d > 0 ? MulDiv(elapsed, 100, d) : 100;
}

// ---------------------------------------------------------------------------

TWaveBuffer::TWaveBuffer(TWavePlayer* player) : Player(player) {}

TWaveBuffer::~TWaveBuffer() { Release(); }

void TWaveBuffer::Load(const std::string& fileName)
{
    // The old sound goes first, so a load that throws during reading or parsing leaves the buffer
    // empty.
    Release();
    if (platform::fileStamp(fileName).size > kMaxWaveFileBytes) throw EInvalidWaveFile();
    TWaveData wave = ParseWaveFile(platform::readFile(fileName));
    Format = wave.Format;
    // Must be set before the SetTempo calls below, which derive the voice frequency from it.
    SampleRate = int(std::min<uint32_t>(Format.SamplesPerSec, INT_MAX));
    BytesPerSecond = int(std::min<uint32_t>(Format.AvgBytesPerSec, INT_MAX));
    // The four voices share one copy of the decoded data.
    for (int i = 0; i < kVoices; ++i) {
        Buffers[size_t(i)] = Player->Mixer().createVoice(wave.Pcm);
        SetBalance(i, 50);
        SetVolume(i, 100);
        SetTempo(i, 100);
    }
    NextBuffer = 0;
    FileName = fileName;
}

void TWaveBuffer::Release()
{
    for (auto& id : Buffers) {
        if (id != 0) Player->Mixer().destroyVoice(id);
        // The loop variable is a reference, so this clears the stored id and makes a repeated
        // Release harmless.
        id = 0;
    }
    FileName.clear();
}

void TWaveBuffer::Play(int volume, int tempo, int balance, bool loop)
{
    if (Buffers[0] == 0) return;
    const int i = NextBuffer;
    const size_t u = size_t(i);
    // Ends any fade on this voice before SetVolume, whose Update would otherwise apply the old
    // level. A fade-in for a new sound must therefore be started after Play.
    FadingIn[u] = false;
    FadingOut[u] = false;
    FadeLevel[u] = 100;
    SetVolume(i, volume);
    SetTempo(i, tempo);
    SetBalance(i, balance);
    platform::Mixer& mixer = Player->Mixer();
    // The voice may still be sounding from four plays ago; it is cut off and rewound, so a fifth
    // overlapping sound replaces the oldest.
    mixer.stop(Buffers[u]);
    mixer.setPosition(Buffers[u], 0);
    mixer.play(Buffers[u], loop);
    NextBuffer = (i + 1) % kVoices;
}

void TWaveBuffer::Stop()
{
    for (auto id : Buffers)
        if (id != 0) Player->Mixer().stop(id);
}

void TWaveBuffer::FadeIn(uint32_t ms)
{
    // Voice 0 stands for the whole buffer here; while it is fading in, another call does not
    // restart the fade.
    if (FadingIn[0]) return;
    const uint32_t now = nowMs();
    for (size_t i = 0; i < kVoices; ++i) {
        FadingIn[i] = ms != 0;
        FadingOut[i] = false;
        FadeDuration[i] = ms;
        // With 0 ms no flag is set and the final level takes effect through the Update below.
        FadeLevel[i] = ms == 0 ? 100 : 0;
        FadeStartTime[i] = now;
    }
    Update();
}

void TWaveBuffer::FadeOut(uint32_t ms)
{
    if (FadingOut[0]) return;
    const uint32_t now = nowMs();
    for (size_t i = 0; i < kVoices; ++i) {
        FadingOut[i] = ms != 0;
        FadingIn[i] = false;
        FadeDuration[i] = ms;
        FadeLevel[i] = ms == 0 ? 0 : 100;  // a fade-out always starts from full level
        FadeStartTime[i] = now;
    }
    Update();
}

void TWaveBuffer::SetBalance(int index, int value)
{
    for (int i = 0; i < kVoices; ++i) {
        if (index != -1 && index != i) continue;
        const size_t u = size_t(i);
        Balance[u] = Clamp(value, 0, 100);
        // Maps 0..100 to a pan of -3000..3000, with 50 giving 0 for the centre.
        if (Buffers[u] != 0) Player->Mixer().setPan(Buffers[u], Balance[u] * 60 - 3000);
    }
}

void TWaveBuffer::SetVolume(int index, int value)
{
    for (int i = 0; i < kVoices; ++i)
        if (index == -1 || index == i) Volume[size_t(i)] = Clamp(value, 0, 100);
    // The mixer is not told directly: Update combines the new volume with the current fade level,
    // so a running fade continues.
    Update();
}

void TWaveBuffer::SetTempo(int index, int value)
{
    for (int i = 0; i < kVoices; ++i) {
        if (index != -1 && index != i) continue;
        const size_t u = size_t(i);
        TempoPercent[u] = Clamp(value, 1, 10000);
        // Computed in 64 bits because rate times percent can exceed an int. 22050 Hz at 150 gives
        // 33075 Hz; 44100 at 300 gives 132300, which is limited to 100000 below.
        const int64_t hz = int64_t(TempoPercent[u]) * SampleRate / 100;
        if (Buffers[u] != 0)
            Player->Mixer().setFrequency(Buffers[u], int(std::clamp<int64_t>(hz, 100, 100000)));
    }
}

bool TWaveBuffer::IsPlaying() const
{
    for (auto id : Buffers)
        if (id != 0 && Player->Mixer().isPlaying(id)) return true;
    return false;
}

double TWaveBuffer::Position() const
{
    for (auto id : Buffers) {
        if (id == 0 || !Player->Mixer().isPlaying(id)) continue;
        // The byte rate of a PCM file is taken from its header unchecked, so it can be 0.
        if (BytesPerSecond <= 0) return 0.0;
        // Answers for the first playing voice by index, not the latest started. The divisor
        // ignores tempo: 88200 bytes at 176400 per second are 0.5.
        return double(Player->Mixer().cursorBytes(id)) / BytesPerSecond;
    }
    return 0.0;
}

void TWaveBuffer::Update()
{
    const uint32_t now = nowMs();
    for (size_t i = 0; i < kVoices; ++i) {
        if (Buffers[i] == 0) continue;
        if (FadingIn[i] || FadingOut[i]) {
            const int amount = FadeProgress(now, FadeStartTime[i], FadeDuration[i]);
            if (FadingIn[i]) {
                if (amount >= 100) {
                    FadeLevel[i] = 100;
                    FadingIn[i] = false;
                } else {
                    FadeLevel[i] = uint32_t(std::max(amount, 0));
                }
            } else if (100 - amount <= 0) {
                FadeLevel[i] = 0;
                // The voice is only silent now, not stopped: it keeps playing until Stop, Release
                // or its own end.
                FadingOut[i] = false;
            } else {
                // 200 ms into a fade-out of 1000 ms, amount is 20 and the level 80.
                FadeLevel[i] = uint32_t(100 - amount);
            }
        }
        // Runs for voices without a fade too, which is how SetVolume reaches the mixer.
        Player->Mixer().setVolume(Buffers[i], FadedLoudness(Volume[i], int(FadeLevel[i])));
    }
}

// ---------------------------------------------------------------------------

TWavePlayer::TWavePlayer()
{
    if (!platform::AudioDevice::instance().open()) throw EDirectSoundError("Unable to use DirectSound");
    Music = std::make_unique<TWaveBuffer>(this);
    // Started last, because OnTimer uses Music without a null check.
    Timer = platform::startTimer(50, [this] { OnTimer(); });
}

TWavePlayer::~TWavePlayer()
{
    // Stopped before the buffers go, since its callback uses them.
    platform::stopTimer(Timer);
    Music.reset();
    Sounds.clear();
}

platform::Mixer& TWavePlayer::Mixer() const { return platform::AudioDevice::instance().mixer(); }

void TWavePlayer::SetSoundCount(int n)
{
    // Shrinking destroys buffers from the end: lower indices keep theirs, but pointers GetSound
    // gave for the removed ones become invalid.
    n = std::max(n, 0);
    while (int(Sounds.size()) > n) Sounds.pop_back();
    while (int(Sounds.size()) < n) Sounds.push_back(std::make_unique<TWaveBuffer>(this));
}

TWaveBuffer* TWavePlayer::GetSound(int index) const
{
    if (index < 0 || index >= int(Sounds.size())) return nullptr;
    return Sounds[size_t(index)].get();
}

void TWavePlayer::OnTimer()
{
    Music->Update();
    for (auto& s : Sounds) s->Update();
}
