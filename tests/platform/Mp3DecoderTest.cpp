/*
 * Encodes a short sine tone with the ffmpeg tool and feeds it to the decoder whole, cut short and
 * corrupted, checking length, loudness, seeking, rewinding and error reports. The tests build
 * their bytes with makeMp3, open a decoder on them in memory and drain it with readAll, which
 * leaves it at the end until a seek or rewind. Without a usable encoder the rest of a test is
 * skipped, so the checks on refused input run before that point.
 */
#include "platform/Mp3Decoder.h"

#include <gtest/gtest.h>

#include <cmath>

#include "tests/media/AudioFixtures.h"
#include "tests/support/TempFolder.h"

using platform::Mp3Decoder;

namespace {

// Half a second of a 440 Hz tone, made into an MP3 by ffmpeg; empty when
// the tool or an encoder is missing (the reason in `why`).
std::vector<uint8_t> makeMp3(const testsupport::TempFolder& dir, int channels, std::string& why)
{
    if (!audiotest::haveFfmpeg()) {
        why = "the ffmpeg tool is missing";
        return {};
    }
    std::string enc = audiotest::mp3Encoder();
    if (enc.empty()) {
        why = "ffmpeg has no MP3 encoder";
        return {};
    }
    std::vector<int16_t> tone;
    for (int i = 0; i < 22050; ++i)
        for (int c = 0; c < channels; ++c)
            tone.push_back(int16_t(std::lround(12000 * std::sin(2 * M_PI * 440.0 * i / 44100.0))));
    audiotest::writeFile(dir / "in.wav", audiotest::pcmWave(channels, 44100, 16, audiotest::s16(tone)));
    if (!audiotest::run("ffmpeg -y -hide_banner -i " + dir / "in.wav" + " -c:a " + enc + " -b:a 128k " +
                        dir / "out.mp3")) {
        why = "ffmpeg could not encode an MP3";
        return {};
    }
    return audiotest::bytes(audiotest::readFileText(dir / "out.mp3"));
}

std::vector<int16_t> readAll(Mp3Decoder& d)
{
    // The decoder counts in stereo frames, so 1000 frames need 2000 samples and n frames append 2
    // * n. The guard stops the loop after 10000 reads if the end never comes.
    std::vector<int16_t> all, buf(2 * 1000);
    for (int guard = 0; guard < 10000; ++guard) {
        int n = d.read(buf.data(), 1000);
        if (n == 0) break;
        all.insert(all.end(), buf.begin(), buf.begin() + 2 * n);
    }
    return all;
}

}  // namespace

TEST(Mp3Decoder, DecodesSeeksAndRewinds)
{
    testsupport::TempFolder dir;
    std::string why;
    std::vector<uint8_t> mp3 = makeMp3(dir, 1, why);
    if (mp3.empty()) GTEST_SKIP() << why;

    std::string error;
    auto dec = Mp3Decoder::open(mp3, error);
    ASSERT_TRUE(dec) << error;
    EXPECT_EQ(dec->sampleRate(), 44100);
    EXPECT_EQ(dec->channels(), 2);  // mono comes out on both channels
    std::vector<int16_t> all = readAll(*dec);
    const int frames = int(all.size() / 2);
    // An MP3 frame holds 1152 samples per channel, and encoder delay and padding change the
    // length, so two frames of slack allow 19746 to 24354.
    EXPECT_NEAR(frames, 22050, 2 * 1152);
    double energy = 0;
    for (int i = 0; i < frames; ++i) {
        ASSERT_EQ(all[size_t(2 * i)], all[size_t(2 * i + 1)]);
        energy += double(all[size_t(2 * i)]) * all[size_t(2 * i)];
    }
    // A sine of amplitude 12000 has an RMS of about 8485; the tolerance covers coding loss and
    // padded silence.
    EXPECT_NEAR(std::sqrt(energy / frames), 12000 / std::sqrt(2.0), 1500);
    EXPECT_EQ(dec->read(all.data(), 10), 0);  // stays at the end

    ASSERT_TRUE(dec->seek(11025));
    EXPECT_EQ(dec->tell(), 11025);
    std::vector<int16_t> mid(2 * 100);
    ASSERT_EQ(dec->read(mid.data(), 100), 100);
    // Seeking has to be exact: frame 11025 begins at sample 22050 of the first pass, and the
    // samples must be identical, not merely close.
    for (int i = 0; i < 200; ++i) ASSERT_EQ(mid[size_t(i)], all[size_t(2 * 11025 + i)]) << i;

    ASSERT_TRUE(dec->rewind());
    EXPECT_EQ(dec->tell(), 0);
    std::vector<int16_t> again = readAll(*dec);
    EXPECT_EQ(again, all);
}

TEST(Mp3Decoder, BadBytesAreRefusedOrPlayAsFarAsTheyGo)
{
    std::string error;
    EXPECT_FALSE(Mp3Decoder::open({}, error));
    EXPECT_FALSE(error.empty());
    std::vector<uint8_t> text(5000, 'x');
    // Cleared so that the message from the empty input cannot satisfy the second check.
    error.clear();
    EXPECT_FALSE(Mp3Decoder::open(text, error));
    EXPECT_FALSE(error.empty());

    testsupport::TempFolder dir;
    std::string why;
    std::vector<uint8_t> mp3 = makeMp3(dir, 2, why);
    if (mp3.empty()) GTEST_SKIP() << why;
    // Cut in half, and with a stretch of garbage in the middle.
    std::vector<uint8_t> half(mp3.begin(), mp3.begin() + long(mp3.size() / 2));
    auto dec = Mp3Decoder::open(half, error);
    ASSERT_TRUE(dec) << error;
    size_t n = readAll(*dec).size() / 2;
    EXPECT_GT(n, 2000u);
    EXPECT_LT(n, 20000u);
    EXPECT_EQ(dec->failure(), nullptr);  // a cut file simply ends early
    std::vector<uint8_t> damaged = mp3;
    // The damage starts a third of the way in, so opening still succeeds and the failure appears
    // only while reading.
    for (size_t i = damaged.size() / 3; i < damaged.size() / 2; ++i) damaged[i] = uint8_t(i * 7);
    dec = Mp3Decoder::open(damaged, error);
    ASSERT_TRUE(dec) << error;
    EXPECT_EQ(dec->failure(), nullptr);
    n = readAll(*dec).size() / 2;
    EXPECT_LT(n, 40000u);
    // Garbage longer than the decoder searches for the next frame is a
    // failure, not the end; going back clears it.
    ASSERT_NE(dec->failure(), nullptr);
    EXPECT_NE(std::string(dec->failure()), "");
    ASSERT_TRUE(dec->rewind());
    EXPECT_EQ(dec->failure(), nullptr);
    EXPECT_EQ(readAll(*dec).size() / 2, n);
    EXPECT_NE(dec->failure(), nullptr);
}
