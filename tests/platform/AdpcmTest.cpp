#include "platform/Adpcm.h"

#include <gtest/gtest.h>

using platform::decodeMsAdpcm;
using platform::MsAdpcmFormat;

namespace {

const std::vector<std::pair<int, int>> kStandard = {{256, 0},   {512, -256}, {0, 0},     {192, 64},
                                                    {240, 0},   {460, -208}, {392, -232}};

void put16(std::vector<uint8_t>& b, int v)
{
    b.push_back(uint8_t(v & 0xFF));
    b.push_back(uint8_t((v >> 8) & 0xFF));
}

// One mono block header: predictor, delta, sample1, sample2.
std::vector<uint8_t> monoHeader(int predictor, int delta, int s1, int s2)
{
    std::vector<uint8_t> b{uint8_t(predictor)};
    put16(b, delta);
    put16(b, s1);
    put16(b, s2);
    return b;
}

}  // namespace

TEST(Adpcm, FramesPerBlock)
{
    EXPECT_EQ(platform::msAdpcmFramesPerBlock(1, 256), 500);
    EXPECT_EQ(platform::msAdpcmFramesPerBlock(2, 512), 500);
    EXPECT_EQ(platform::msAdpcmFramesPerBlock(2, 13), 0);
}

TEST(Adpcm, DecodesAMonoBlockByHand)
{
    std::vector<uint8_t> block = monoHeader(0, 16, 100, 50);
    block.push_back(0x12);  // codes 1 then 2
    block.push_back(0xF8);  // codes -1 then -8
    MsAdpcmFormat fmt{1, int(block.size()), kStandard};
    std::vector<int16_t> out;
    ASSERT_TRUE(decodeMsAdpcm(fmt, block.data(), block.size(), out));
    // sample2 and sample1 first; each code adds code * delta to the
    // prediction sample1 * 256 / 256, and the delta adapts (never below 16).
    // 148 - 16 = 132; then 132 - 8 * 16 = 4 (delta after code -1: 230 * 16 >> 8 = 14 -> 16).
    EXPECT_EQ(out, (std::vector<int16_t>{50, 100, 116, 148, 132, 4}));
}

TEST(Adpcm, StereoNibblesAlternateChannels)
{
    std::vector<uint8_t> block{0, 2};  // predictors: left 0, right 2 (no prediction)
    put16(block, 16);
    put16(block, 32);  // deltas
    put16(block, 1000);
    put16(block, -1000);  // sample1
    put16(block, 0);
    put16(block, 0);      // sample2
    block.push_back(0x31);  // left code 3, right code 1
    MsAdpcmFormat fmt{2, int(block.size()), kStandard};
    std::vector<int16_t> out;
    ASSERT_TRUE(decodeMsAdpcm(fmt, block.data(), block.size(), out));
    EXPECT_EQ(out, (std::vector<int16_t>{0, 0, 1000, -1000, 1048, 32}));
}

TEST(Adpcm, ClampsAndHandlesShortLastBlock)
{
    // 512 * 32000 / 256 + 7 * 2000 saturates.
    std::vector<uint8_t> data = monoHeader(1, 2000, 32000, 0);
    data.push_back(0x70);
    data.push_back(0x00);
    const MsAdpcmFormat fmt{1, 9, kStandard};
    std::vector<uint8_t> stub = data;
    // A last block cut short after one byte of codes is decoded as far as it goes.
    std::vector<uint8_t> second = monoHeader(2, 16, 7, 9);
    second.push_back(0x10);
    data.insert(data.end(), second.begin(), second.end());
    std::vector<int16_t> out;
    ASSERT_TRUE(decodeMsAdpcm(fmt, data.data(), data.size(), out));
    ASSERT_EQ(out.size(), 10u);
    EXPECT_EQ(out[2], 32767);
    EXPECT_EQ(out[3], 32767);
    EXPECT_EQ(out[6], 9);
    EXPECT_EQ(out[7], 7);
    EXPECT_EQ(out[8], 16);  // no prediction: 1 * 16
    EXPECT_EQ(out[9], 0);
    // A tail too short for a block header is dropped.
    stub.insert(stub.end(), {2, 16, 0});
    out.clear();
    ASSERT_TRUE(decodeMsAdpcm(fmt, stub.data(), stub.size(), out));
    EXPECT_EQ(out.size(), 6u);
}

TEST(Adpcm, RefusesWhatItCannotDecode)
{
    std::vector<uint8_t> block = monoHeader(7, 16, 0, 0);  // predictor beyond the seven pairs
    block.push_back(0);
    std::vector<int16_t> out;
    EXPECT_FALSE(decodeMsAdpcm({1, 8, kStandard}, block.data(), block.size(), out));
    block[0] = 0;
    EXPECT_FALSE(decodeMsAdpcm({1, 8, {}}, block.data(), block.size(), out));         // no coefficients
    EXPECT_FALSE(decodeMsAdpcm({3, 21, kStandard}, block.data(), block.size(), out)); // three channels
    EXPECT_FALSE(decodeMsAdpcm({1, 6, kStandard}, block.data(), block.size(), out));  // block under its header
    EXPECT_TRUE(decodeMsAdpcm({1, 8, kStandard}, block.data(), block.size(), out));
}
