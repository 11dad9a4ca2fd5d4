/*
 * Checks wave files from their bytes to the mixed output. The parser tests build RIFF files as
 * strings, pass them to ParseWaveFile and inspect the returned format and 16-bit samples. The
 * playback tests write a tone to disk, load it into a TWaveBuffer owned by a TWavePlayer, and read
 * the resulting voice settings back from the mixer. Nothing moves by itself there: pull() makes
 * the mixer produce frames and advance() moves the time that fades run on, so a state is checked
 * after one of these calls.
 */
#include "media/WavePlayer.h"

#include <gtest/gtest.h>

#include <cstring>

#include "platform/AudioDevice.h"
#include "platform/Clock.h"
#include "platform/Timers.h"
#include "tests/media/AudioFixtures.h"
#include "tests/support/TempFolder.h"

using namespace audiotest;

namespace {

// Builds the payload of a "fmt " chunk for Microsoft ADPCM (tag 2): the common fields, then the
// extra size, the samples per block, the coefficient count and the pairs. The order of the put16
// calls is the byte layout.
std::string adpcmFmt(int channels, int blockAlign, int coefCount, int declaredCount = -1)
{
    std::string s = fmtPayload(2, channels, 22050, 4, 11100, blockAlign);
    // Two bytes for the samples per block, two for the count and four for each pair: seven pairs
    // give 32.
    put16(s, 4 + 4 * coefCount);                                   // extra size
    // Each channel's header takes 7 bytes and already holds two samples; each further byte holds
    // two codes. A mono block of 8 bytes gives (8 - 7) * 2 + 2 = 4 samples, a stereo block of 30
    // gives 16 * 2 / 2 + 2 = 18.
    put16(s, (blockAlign - 7 * channels) * 2 / channels + 2);      // samples per block
    put16(s, declaredCount < 0 ? coefCount : declaredCount);
    const int pairs[7][2] = {{256, 0}, {512, -256}, {0, 0}, {192, 64}, {240, 0}, {460, -208}, {392, -232}};
    for (int i = 0; i < coefCount; ++i) {
        put16(s, pairs[i % 7][0]);
        put16(s, pairs[i % 7][1]);
    }
    return s;
}

// One mono ADPCM block of 8 bytes: predictor, delta 16, samples 100 and 50, one code byte.
std::string adpcmBlock(int predictor)
{
    std::string b(1, char(predictor));
    put16(b, 16);
    put16(b, 100);
    put16(b, 50);
    // Appends a single byte whose two halves are the codes 1 and 2.
    return b + char(0x12);
}

}  // namespace

TEST(WaveFile, ReadsPcmPastOtherChunksAndPadBytes)
{
    // A LIST chunk before "fmt ", and an odd-sized chunk (with its pad byte) before "data".
    std::string file = riff(chunk("LIST", "INFOabcd") + chunk("fmt ", fmtPayload(1, 1, 11025, 8)) +
                            chunk("junk", "odd") + chunk("data", std::string("\x00\x80\xFF\x40", 4)));
    TWaveData w = ParseWaveFile(bytes(file));
    EXPECT_EQ(w.Format.FormatTag, 1);
    EXPECT_EQ(w.Format.Channels, 1);
    EXPECT_EQ(w.Format.SamplesPerSec, 11025u);
    EXPECT_EQ(w.Format.AvgBytesPerSec, 11025u);
    EXPECT_EQ(w.Format.BitsPerSample, 8);
    // Unsigned 8-bit samples are centred on 128 and scaled by 256: 0x00 becomes -32768, 0x80
    // becomes 0, 0xFF becomes 127 * 256 = 32512 and 0x40 becomes -64 * 256 = -16384.
    EXPECT_EQ(w.Pcm->samples, (std::vector<int16_t>{-32768, 0, 32512, -16384}));
    // Still the frame size of the source, one byte, although the samples were widened to 16 bits.
    // Positions are counted in source bytes, so the two must not be confused.
    EXPECT_EQ(w.Pcm->bytesPerFrame, 1);

    file = pcmWave(2, 44100, 16, s16({1, -2, 300, -32768, 5}));  // a stray half frame is dropped
    w = ParseWaveFile(bytes(file));
    EXPECT_EQ(w.Pcm->channels, 2);
    // Five 16-bit values are 10 bytes; at 4 bytes a stereo frame that is two whole frames, and the
    // value 5 has no partner.
    EXPECT_EQ(w.Pcm->samples, (std::vector<int16_t>{1, -2, 300, -32768}));
    EXPECT_EQ(w.Pcm->bytesPerFrame, 4);
}

TEST(WaveFile, UnusableFilesAreInvalid)
{
    // These two chunks form a valid file together, so a case built from them fails for the one
    // thing it changes.
    const std::string data = chunk("data", std::string(16, '\x10'));
    const std::string fmt = chunk("fmt ", fmtPayload(1, 1, 22050, 16));
    // Sizes in the cut cases are counted from the chunk layout. "Chunk longer than the file" keeps
    // the 12-byte RIFF header, the whole "fmt " chunk, the 8-byte header of "data" and 4 of its 16
    // bytes. "Truncated header" stops at 20 bytes, straight after the header of "fmt ". An ADPCM
    // block of 6 bytes is below the 7 of a mono header, and predictor 2 is one past a table of two
    // pairs.
    const struct {
        const char* what;
        std::string file;
    } cases[] = {
        {"empty", ""},
        {"not RIFF", "RIFX" + riff(fmt + data).substr(4)},
        {"not WAVE", riff(fmt + data).replace(8, 4, "AVI ")},
        {"no fmt", riff(data)},
        {"no data", riff(fmt)},
        {"data before fmt", riff(data + fmt)},
        {"IMA ADPCM", riff(chunk("fmt ", fmtPayload(0x11, 1, 22050, 4)) + data)},
        {"short fmt", riff(chunk("fmt ", fmtPayload(1, 1, 22050, 16).substr(0, 14)) + data)},
        {"three channels", riff(chunk("fmt ", fmtPayload(1, 3, 22050, 16)) + data)},
        {"no channels", riff(chunk("fmt ", fmtPayload(1, 0, 22050, 16, 1, 1)) + data)},
        {"24 bits", riff(chunk("fmt ", fmtPayload(1, 1, 22050, 24)) + data)},
        {"rate 0", riff(chunk("fmt ", fmtPayload(1, 1, 0, 16, 1)) + data)},
        {"data under 4 bytes", riff(fmt + chunk("data", "ab"))},
        {"chunk longer than the file", riff(fmt + data).substr(0, 12 + fmt.size() + 12)},
        {"huge chunk size", riff(fmt + "data\xFF\xFF\xFF\x7F" + std::string(8, '\0'))},
        {"truncated header", riff(fmt + data).substr(0, 20)},
        {"ADPCM without coefficients", riff(chunk("fmt ", fmtPayload(2, 1, 22050, 4, 11100, 8)) + data)},
        {"ADPCM coefficients cut off", riff(chunk("fmt ", adpcmFmt(1, 8, 7).substr(0, 30)) + data)},
        {"ADPCM with zero coefficients", riff(chunk("fmt ", adpcmFmt(1, 8, 0)) + data)},
        {"ADPCM block under its header", riff(chunk("fmt ", adpcmFmt(1, 6, 7)) + data)},
        {"ADPCM predictor beyond the table", riff(chunk("fmt ", adpcmFmt(1, 8, 2)) + chunk("data", adpcmBlock(2)))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            ParseWaveFile(bytes(c.file));
            ADD_FAILURE() << "accepted";
        } catch (const EInvalidWaveFile& e) {
            // Every kind of damage is reported with the same type and text, so a caller needs a
            // single handler.
            EXPECT_STREQ(e.what(), "Invalid wave file");
        }
    }
    // The same ADPCM block with a predictor inside the table decodes.
    TWaveData w = ParseWaveFile(bytes(riff(chunk("fmt ", adpcmFmt(1, 8, 2)) + chunk("data", adpcmBlock(1)))));
    // Two samples stored in the block header plus two codes.
    EXPECT_EQ(w.Pcm->samples.size(), 4u);
    // For ADPCM the returned format describes the decoded sound, not the file: tag 1, 16 bits, and
    // 22050 * 2 = 44100 bytes per second.
    EXPECT_EQ(w.Format.FormatTag, 1);
    EXPECT_EQ(w.Format.BitsPerSample, 16);
    EXPECT_EQ(w.Format.AvgBytesPerSec, 44100u);
}

TEST(WaveFile, CutOrDamagedFilesAreRefusedOrRead)
{
    // A PCM file with an extra chunk and an ADPCM file, each cut at every
    // length and damaged at every byte: each either reads or is invalid.
    std::string pcm = riff(chunk("LIST", "INFOxy") + chunk("fmt ", fmtPayload(1, 2, 8000, 16)) +
                           chunk("data", s16(testSignal(40, 2, 8000))));
    std::string adpcm = riff(chunk("fmt ", adpcmFmt(2, 30, 7)) + chunk("data", std::string(75, '\x21')));
    int read = 0, refused = 0;
    for (const std::string& file : {pcm, adpcm}) {
        std::vector<std::string> variants;
        // Cuts run from the empty file to one byte short of the whole.
        for (size_t n = 0; n < file.size(); ++n) variants.push_back(file.substr(0, n));
        for (size_t i = 0; i < file.size(); ++i)
            for (char c : {'\x00', '\xFF', '\x7F', '\x80'}) {
                // The replacement values are the extremes of a byte, so size and count fields turn
                // zero, huge or negative when read as signed.
                std::string v = file;
                v[i] = c;
                variants.push_back(v);
            }
        for (const std::string& v : variants) {
            try {
                TWaveData w = ParseWaveFile(bytes(v));
                // Bounds the output by the bytes really present. A count taken from a damaged size
                // field instead would break it. Any exception other than EInvalidWaveFile is not
                // caught here and fails the test.
                ASSERT_LE(w.Pcm->samples.size(), v.size() * 4);
                ++read;
            } catch (const EInvalidWaveFile&) {
                ++refused;
            }
        }
    }
    // Both outcomes must be common, otherwise a parser that refused everything, or accepted
    // everything, would pass.
    EXPECT_GT(read, 100);
    EXPECT_GT(refused, 100);
}

// Microsoft ADPCM made by ffmpeg from our own signal, decoded by us and by
// ffmpeg: the samples must agree one for one.
TEST(WaveFile, MicrosoftAdpcmDecodesLikeFfmpeg)
{
    if (!haveFfmpeg()) GTEST_SKIP() << "the ffmpeg tool is missing";
    testsupport::TempFolder dir;
    for (int channels : {1, 2}) {
        SCOPED_TRACE(channels);
        const uint32_t rate = 22050;
        const std::vector<int16_t> signal = testSignal(15000, channels, rate);
        writeFile(dir / "in.wav", pcmWave(channels, rate, 16, s16(signal)));
        ASSERT_TRUE(run("ffmpeg -y -hide_banner -i " + dir / "in.wav" + " -c:a adpcm_ms " + dir / "ms.wav"));
        ASSERT_TRUE(run("ffmpeg -y -hide_banner -i " + dir / "ms.wav" + " -f s16le " + dir / "ref.raw"));
        const std::string ms = readFileText(dir / "ms.wav");
        const std::string raw = readFileText(dir / "ref.raw");
        // The format tag sits at offset 20, after the 12-byte RIFF header and the 8-byte chunk
        // header. The length 2 is given because the tag's second byte is zero and would end a
        // plain literal.
        ASSERT_EQ(ms.substr(20, 2), std::string("\x02\x00", 2)) << "ffmpeg did not write Microsoft ADPCM";

        TWaveData w = ParseWaveFile(bytes(ms));
        std::vector<int16_t> ref(raw.size() / 2);
        std::memcpy(ref.data(), raw.data(), ref.size() * 2);
        EXPECT_EQ(w.Pcm->channels, channels);
        EXPECT_EQ(w.Format.SamplesPerSec, rate);
        // The encoder works in whole blocks, so the decoded sound may be longer than the input. It
        // has to match the reference in length exactly, but the input only as a minimum.
        ASSERT_GE(w.Pcm->samples.size(), signal.size());
        ASSERT_EQ(w.Pcm->samples.size(), ref.size());
        size_t mismatches = 0;
        // Mismatches are counted, so a decoding error gives one failure with a total and not one
        // for each sample.
        for (size_t i = 0; i < ref.size(); ++i) mismatches += w.Pcm->samples[i] != ref[i];
        EXPECT_EQ(mismatches, 0u);
        // And it sounds like the input (the codec is lossy).
        double err = 0, sig = 0;
        for (size_t i = 0; i < signal.size(); ++i) {
            err += std::pow(double(w.Pcm->samples[i]) - signal[i], 2);
            sig += std::pow(double(signal[i]), 2);
        }
        // The squared error, summed over the input's length, must stay below 5% of the signal's
        // energy.
        EXPECT_LT(err / sig, 0.05);
    }
}

// Gives each playback test a fresh player with two sound buffers and a one-second tone on disk.
class WaveBufferTest : public OfflineAudioTest {
protected:
    void SetUp() override
    {
        OfflineAudioTest::SetUp();
        player = std::make_unique<TWavePlayer>();
        player->SetSoundCount(2);
        path = dir / "tone.wav";
        // One second of 8-bit mono at 11,025 Hz: a square wave.
        std::string data;
        // Fifty samples per period give 220.5 Hz. 0xC0 and 0x40 lie 64 above and below the centre
        // of 128, which is an amplitude of 0.5 in the mixed output.
        for (int i = 0; i < 11025; ++i) data += char(i % 50 < 25 ? 0xC0 : 0x40);
        writeFile(path, pcmWave(1, 11025, 8, data));
    }
    void TearDown() override
    {
        // The player goes before the base class takes its audio set-up down, the reverse of the
        // order in SetUp.
        player.reset();
        OfflineAudioTest::TearDown();
    }

    testsupport::TempFolder dir;
    std::string path;
    std::unique_ptr<TWavePlayer> player;
};

TEST_F(WaveBufferTest, LoadMakesFourVoicesOfOneFile)
{
    TWaveBuffer& b = *player->GetSound(0);
    // Two buffers were asked for, so index 2 is one past the end and yields null.
    EXPECT_EQ(player->GetSound(2), nullptr);
    b.Load(path);
    EXPECT_EQ(b.FileName, path);
    EXPECT_EQ(b.SampleRate, 11025);
    EXPECT_EQ(b.BytesPerSecond, 11025);
    for (int i = 0; i < 4; ++i) {
        ASSERT_NE(b.Voice(i), 0);
        EXPECT_EQ(mixer().pan(b.Voice(i)), 0);
        EXPECT_EQ(mixer().frequency(b.Voice(i)), 11025);
        EXPECT_FALSE(mixer().isPlaying(b.Voice(i)));
    }
    // The number is kept because Release forgets it, and the mixer is then asked whether that
    // voice is really gone.
    const int first = b.Voice(0);
    b.Release();
    EXPECT_TRUE(b.FileName.empty());
    EXPECT_FALSE(mixer().exists(first));
    // A bad file leaves the buffer empty; Play then does nothing.
    writeFile(dir / "bad.wav", "RIFF....WAVEfmt ");
    // Loaded with a good file first, so the failed load has something to drop: the old sound must
    // not survive it.
    b.Load(path);
    EXPECT_THROW(b.Load(dir / "bad.wav"), EInvalidWaveFile);
    EXPECT_TRUE(b.FileName.empty());
    EXPECT_EQ(b.Voice(0), 0);
    b.Play(100, 100, 50, false);
    EXPECT_FALSE(b.IsPlaying());
    // A missing file and an unusable one raise different exception types.
    EXPECT_THROW(b.Load(dir / "missing.wav"), EFOpenError);
}

TEST_F(WaveBufferTest, TempoBalanceAndVolumeMapToTheVoice)
{
    TWaveBuffer& b = *player->GetSound(0);
    b.Load(path);
    // Tempo is a percentage of the file's 11,025 Hz: 200 doubles it, and 1 gives 110.25, cut to
    // 110. A tempo of 0 is treated as 1, and 10000 would give 1,102,500 Hz but stops at 100,000.
    const struct {
        int tempo, hz;
    } tempos[] = {{200, 22050}, {1, 110}, {0, 110}, {10000, 100000}, {100, 11025}};
    for (auto t : tempos) {
        b.SetTempo(1, t.tempo);
        EXPECT_EQ(mixer().frequency(b.Voice(1)), t.hz) << t.tempo;
    }
    // Balance 0, 50 and 100 map to pan -3000, 0 and 3000, and values outside that range are
    // clamped. Index -1 addresses all four voices.
    const struct {
        int balance, pan;
    } balances[] = {{0, -3000}, {50, 0}, {100, 3000}, {-5, -3000}, {130, 3000}};
    for (auto bl : balances) {
        b.SetBalance(-1, bl.balance);
        for (int i = 0; i < 4; ++i) EXPECT_EQ(mixer().pan(b.Voice(i)), bl.pan) << bl.balance;
    }
    // Loudness: (volume * fade level div 100) * 35 - 3500, silence at 0.
    b.Play(100, 100, 50, false);  // voice 0, fade level 100
    // At fade level 100, volume 50 gives 50 * 35 - 3500 = -1750. Volume 0 would give -3500 but is
    // forced to -10000, and 200 would give +3500 but is held at 0.
    const struct {
        int volume, db;
    } volumes[] = {{100, 0}, {50, -1750}, {1, -3465}, {0, -10000}, {200, 0}};
    for (auto v : volumes) {
        b.SetVolume(0, v.volume);
        EXPECT_EQ(mixer().volume(b.Voice(0)), v.db) << v.volume;
    }
    // Volume 100 at fade level 0 is silence, not -35 dB.
    b.SetVolume(-1, 100);
    // Voice 1 has not been played yet, so its fade level is still 0 and the product is 0 whatever
    // the volume.
    EXPECT_EQ(mixer().volume(b.Voice(1)), -10000);
    // A fade of 0 ms takes effect within the call, without waiting for the timer.
    b.FadeOut(0);
    EXPECT_EQ(mixer().volume(b.Voice(0)), -10000);
}

TEST_F(WaveBufferTest, FourVoicesInTurnAndTheFifthCutsTheOldest)
{
    TWaveBuffer& b = *player->GetSound(0);
    b.Load(path);
    for (int i = 0; i < 4; ++i) {
        b.Play(100, 100, 50, false);
        EXPECT_EQ(b.NextBuffer, (i + 1) % 4);
        pull(4800);  // 0.1 s
    }
    // The first voice has run for 0.4 s of a one-second file by now, so none has reached its end.
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(mixer().isPlaying(b.Voice(i))) << i;
    EXPECT_GT(mixer().cursorFrames(b.Voice(0)), mixer().cursorFrames(b.Voice(1)));
    b.Play(80, 200, 0, false);  // the fifth: voice 0 again, from the start
    EXPECT_EQ(mixer().cursorFrames(b.Voice(0)), 0);
    EXPECT_EQ(mixer().frequency(b.Voice(0)), 22050);
    EXPECT_EQ(mixer().pan(b.Voice(0)), -3000);
    // The new tempo belongs to the restarted voice alone; its neighbour keeps its own.
    EXPECT_EQ(mixer().frequency(b.Voice(1)), 11025);
    b.Stop();
    EXPECT_FALSE(b.IsPlaying());
}

TEST_F(WaveBufferTest, PositionCountsSourceBytes)
{
    TWaveBuffer& b = *player->GetSound(0);
    b.Load(path);
    EXPECT_EQ(b.Position(), 0.0);
    b.Play(100, 200, 50, true);  // 22,050 source bytes per second of output
    pull(24000);                 // half a second
    // Half a second at 22,050 bytes per second uses up 11,025 bytes, the whole file. Divided by
    // the file's own 11,025 bytes per second this is 1.0: seconds of source, not of output.
    EXPECT_NEAR(b.Position(), 1.0, 1e-3);
    pull(12000);                 // wraps around the one-second file
    EXPECT_TRUE(b.IsPlaying());
    // Another quarter of a second takes about 5,512 bytes, counted from the start of the file
    // again after the loop.
    EXPECT_NEAR(b.Position(), 0.5, 1e-3);
    b.Stop();
    EXPECT_EQ(b.Position(), 0.0);

    // No bytes per second in the header: position 0.
    writeFile(dir / "zero.wav", riff(chunk("fmt ", fmtPayload(1, 1, 8000, 8, 0xFFFFFFFF) .replace(8, 4, std::string(4, '\0'))) +
                                     chunk("data", std::string(8000, '\x80'))));
    b.Load(dir / "zero.wav");
    b.Play(100, 100, 50, false);
    pull(4800);
    EXPECT_TRUE(b.IsPlaying());
    // The rate that would divide the byte count is zero, so the position stays 0 while the voice
    // is running.
    EXPECT_EQ(b.Position(), 0.0);
}

TEST_F(WaveBufferTest, FadesStepOnTheTimer)
{
    TWaveBuffer& b = *player->Music;
    b.Load(path);
    b.Play(100, 100, 50, true);
    // The level drops to 0 in the call itself, so the song is silent before the first timer step.
    b.FadeIn(1000);
    EXPECT_EQ(mixer().volume(b.Voice(0)), -10000);
    advance(100);
    // The level follows elapsed time over duration: 100 of 1000 ms is 10, and 500 ms is 50.
    EXPECT_EQ(b.FadeLevel[0], 10u);
    EXPECT_EQ(mixer().volume(b.Voice(0)), 10 * 35 - 3500);
    b.FadeIn(1000);  // ignored while the first runs
    EXPECT_EQ(b.FadeLevel[0], 10u);
    advance(400);
    EXPECT_EQ(b.FadeLevel[0], 50u);
    EXPECT_EQ(mixer().volume(b.Voice(0)), -1750);
    // A fade-out in the middle starts from full level.
    b.FadeOut(200);
    EXPECT_EQ(b.FadeLevel[0], 100u);
    EXPECT_FALSE(b.FadingIn[0]);
    advance(50);
    // 50 of 200 ms takes a quarter off the full level.
    EXPECT_EQ(b.FadeLevel[0], 75u);
    advance(200);
    // The 250 ms elapsed exceed the 200 ms asked for; the level stops at 0 and the fade's flag is
    // cleared.
    EXPECT_EQ(b.FadeLevel[0], 0u);
    EXPECT_FALSE(b.FadingOut[0]);
    EXPECT_EQ(mixer().volume(b.Voice(0)), -10000);
    EXPECT_TRUE(b.IsPlaying());  // a faded-out song still plays, silently
    // A fade-in of 0 ms ends at once at full level.
    b.FadeIn(0);
    // Voice 2 was never played, yet its level is raised as well: a fade covers the buffer's
    // voices, not just the sounding one.
    EXPECT_EQ(b.FadeLevel[2], 100u);
    EXPECT_EQ(mixer().volume(b.Voice(0)), 0);
}

TEST_F(WaveBufferTest, TheMixedSoundHasTheFilesShape)
{
    TWaveBuffer& b = *player->GetSound(1);
    b.Load(path);
    b.Play(100, 100, 100, false);  // full right: the left channel is silent
    const std::vector<float> out = pull(4800);
    double left = 0, right = 0;
    for (int f = 0; f < 4800; ++f) {
        // Output is interleaved, with the left sample at the even index of each frame.
        left += std::fabs(out[size_t(2 * f)]);
        right += std::fabs(out[size_t(2 * f + 1)]);
    }
    // Pan is in hundredths of a decibel, so -3000 is -30 dB: 0.5 * 10^-1.5 is about 0.016. The
    // left side is very quiet, not exactly zero.
    EXPECT_NEAR(left / 4800, 0.5 * std::pow(10.0, -3000 / 2000.0), 0.01);
    EXPECT_NEAR(right / 4800, 0.5, 0.02);
}
