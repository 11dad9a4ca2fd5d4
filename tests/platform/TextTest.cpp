#include <gtest/gtest.h>

#include "platform/Text.h"

namespace {

TEST(Text, Cp932RoundTripsThroughUtf8)
{
    const std::string cp932 = "\x83\x65\x83\x58\x83\x67 ABC \x93\xfa\x96\x7b";  // katakana, ASCII, kanji
    const std::string utf8 = "\xe3\x83\x86\xe3\x82\xb9\xe3\x83\x88 ABC \xe6\x97\xa5\xe6\x9c\xac";
    EXPECT_EQ(platform::cp932ToUtf8(cp932), utf8);
    EXPECT_EQ(platform::utf8ToCp932(utf8), cp932);
    EXPECT_EQ(platform::cp932ToUtf8(""), "");
    // Half-width katakana (single bytes) and the CP932 extensions (circled digits).
    EXPECT_EQ(platform::cp932ToUtf8("\xb1"), "\xef\xbd\xb1");
    EXPECT_EQ(platform::cp932ToUtf8("\x87\x40"), "\xe2\x91\xa0");
    EXPECT_EQ(platform::utf8ToCp932("\xe2\x91\xa0"), "\x87\x40");
}

TEST(Text, UnconvertibleBytesBecomeOneQuestionMarkEach)
{
    // A lead byte followed by an invalid trail: the trail is kept as a
    // character of its own.
    EXPECT_EQ(platform::cp932ToUtf8("\x81 A"), "? A");
    EXPECT_EQ(platform::cp932ToUtf8("ab\x81"), "ab?");  // cut in the middle of a character
    // A character CP932 lacks (an emoji) is one '?', not four.
    EXPECT_EQ(platform::utf8ToCp932("a\xf0\x9f\x98\x80" "b"), "a?b");
    EXPECT_EQ(platform::utf8ToCp932("a\xff" "b"), "a?b");
}

}  // namespace
