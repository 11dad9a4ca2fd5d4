// Variable-length integers, strings and the bounded read stream.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "database/StreamUtils.h"

namespace dbtest {

// "8F FF 7F" -> bytes; spaces are ignored.
std::vector<uint8_t> Hex(std::string_view text)
{
    std::vector<uint8_t> out;
    // A value of -1 means no high digit is waiting. Spaces do not reset it, so "8 F" gives the
    // same byte as "8F".
    int nibble = -1;
    for (char c : text) {
        int v;
        if (c >= '0' && c <= '9') v = c - '0';
        else if (c >= 'A' && c <= 'F') v = c - 'A' + 10;
        else if (c >= 'a' && c <= 'f') v = c - 'a' + 10;
        else continue;
        // The first digit of a pair is held back and the second completes the byte: for "8F", 8 *
        // 16 + 15 = 143.
        if (nibble < 0) nibble = v;
        else {
            out.push_back(static_cast<uint8_t>(nibble * 16 + v));
            nibble = -1;
        }
    }
    // A last digit without a partner is dropped silently, so a byte string in a test needs an even
    // number of digits.
    return out;
}

}  // namespace dbtest

using dbtest::Hex;

// Seven bits go into each byte, highest group first, and the high bit marks that more follow. 300
// is 2 * 128 + 44, hence 82 2C. Negative values are written as their unsigned 32-bit pattern and
// take five bytes.
TEST(StreamUtils, VarIntEncodingTable)
{
    struct Case {
        int32_t value;
        const char* bytes;
    };
    const Case cases[] = {
        {0, "00"},
        {1, "01"},
        {127, "7F"},
        {128, "81 00"},
        {300, "82 2C"},
        {16383, "FF 7F"},
        {16384, "81 80 00"},
        {(1 << 21) - 1, "FF FF 7F"},
        {1 << 21, "81 80 80 00"},
        {(1 << 28) - 1, "FF FF FF 7F"},
        {1 << 28, "81 80 80 80 00"},
        {INT32_MAX, "87 FF FF FF 7F"},
        {-1, "8F FF FF FF 7F"},
        {INT32_MIN, "88 80 80 80 00"},
    };
    for (const Case& c : cases) {
        TWriteStream w;
        WriteVarInt(w, c.value);
        EXPECT_EQ(w.Data(), Hex(c.bytes)) << c.value;
        EXPECT_EQ(VarIntSize(static_cast<uint32_t>(c.value)), static_cast<int>(w.Size())) << c.value;
        auto bytes = Hex(c.bytes);
        TReadStream r(bytes);
        EXPECT_EQ(ReadVarInt(r), c.value) << c.bytes;
        EXPECT_TRUE(r.AtEnd());

        // With the third argument true, one byte holding the encoded size comes first: 300 must
        // give three bytes in all, the first being 2.
        TWriteStream withLength;
        WriteVarInt(withLength, c.value, true);
        ASSERT_EQ(withLength.Size(), w.Size() + 1);
        EXPECT_EQ(withLength.Data()[0], w.Size());
    }
}

TEST(StreamUtils, VarIntReaderTakesAnyLengthAndWraps)
{
    // Leading continuation bytes add nothing; bits beyond 32 are dropped.
    auto padded = Hex("80 80 80 80 80 80 82 2C");
    TReadStream r1(padded);
    // The six 80 bytes shift in zeros, then 82 2C gives 2 * 128 + 44.
    EXPECT_EQ(ReadVarInt(r1), 300);
    // 2^32 + 5 wraps to 5.
    auto wrapped = Hex("90 80 80 80 05");
    TReadStream r2(wrapped);
    EXPECT_EQ(ReadVarInt(r2), 5);
}

TEST(StreamUtils, TruncatedVarIntAndStringRaiseReadError)
{
    // The empty input has no first byte, and the other two end on a byte whose high bit still
    // promises another.
    for (const char* bytes : {"", "81", "FF FF FF"}) {
        auto b = Hex(bytes);
        TReadStream r(b);
        EXPECT_THROW(ReadVarInt(r), EReadError) << bytes;
    }
    // In order: no length at all, length 3 with two bytes left, length 5 * 128 = 640 with nothing
    // behind it, and a length that is itself cut off.
    for (const char* bytes : {"", "03 61 62", "85 00", "81"}) {
        auto b = Hex(bytes);
        TReadStream r(b);
        EXPECT_THROW(ReadString(r), EReadError) << bytes;
    }
    auto b = Hex("81");
    TReadStream r(b);
    try {
        ReadVarInt(r);
        FAIL();
    } catch (const EReadError& e) {
        EXPECT_STREQ(e.what(), "Stream read error");
    }
}

TEST(StreamUtils, StringsAreRawBytes)
{
    std::string text = "\x83\x65\x83\x58\x83\x67 ok";  // CP932 bytes, unchanged
    TWriteStream w;
    WriteString(w, text);
    WriteString(w, "");
    // Nine bytes of text need only a one-byte length, so the first byte can be compared with the
    // size directly.
    EXPECT_EQ(w.Data()[0], text.size());
    TReadStream r(w.Data());
    EXPECT_EQ(ReadString(r), text);
    EXPECT_EQ(ReadString(r), "");
    EXPECT_TRUE(r.AtEnd());
}

TEST(StreamUtils, LengthsAreUnsignedAndBoundedByTheRest)
{
    // 0x7FFFFFFF and 0xFFFFFFFF as lengths: never an allocation, the read error.
    for (const char* bytes : {"87 FF FF FF 7F 61", "8F FF FF FF 7F 61", "02 61"}) {
        // Read as signed, the second length would be -1 and could slip past a simple "greater than
        // the rest" test.
        auto b = Hex(bytes);
        TReadStream r(b);
        EXPECT_THROW(ReadLength(r), EReadError) << bytes;
    }
    auto ok = Hex("02 61 62");
    TReadStream r(ok);
    // A length equal to the bytes left is still accepted.
    EXPECT_EQ(ReadLength(r), 2u);
}

TEST(StreamUtils, WindowLimitsReadsAndRestoresTheEnd)
{
    auto b = Hex("01 02 03 04 05");
    TReadStream r(b);
    r.ReadByte();
    {
        // One byte is consumed already, so this window ends at position 3 although the data goes
        // on to 5.
        TReadWindow w(r, 2);
        EXPECT_EQ(r.Remaining(), 2u);
        r.ReadByte();
        r.ReadByte();
        EXPECT_THROW(r.ReadByte(), EReadError);
    }
    // Leaving the block ends the window, and the bytes 04 and 05 are readable again.
    EXPECT_EQ(r.Remaining(), 2u);
    // Only two bytes are left, so a window of three is refused, and the failed attempt must leave
    // the stream's end where it was.
    EXPECT_THROW(TReadWindow(r, 3), EReadError);
    EXPECT_EQ(r.Remaining(), 2u);
    // The position never moves backwards.
    EXPECT_THROW(r.SeekForward(1), EReadError);
    EXPECT_THROW(r.SeekForward(6), EReadError);
    // The argument is a position from the start and not a distance: 5 is the end itself and
    // allowed, 6 is not.
    r.SeekForward(5);
    EXPECT_TRUE(r.AtEnd());
}
