#include <gtest/gtest.h>

#include "platform/Text.h"

#include <string>
#include <vector>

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

TEST(Text, Cp932PathsSplitOnlyAtSeparatorsThatAreNoTrailBytes)
{
    using Parts = std::vector<std::string>;
    // The characters "so", "ten", "table", "ability", "advance", "say",
    // "build", "violent" and "paste" all end in 0x5C.
    for (const char* c : {"\x83\x5C", "\x8F\x5C", "\x95\x5C", "\x94\x5C", "\x97\x5C", "\x90\x5C", "\x8D\x5C",
                          "\x96\x5C", "\x93\x5C"}) {
        const std::string ch = c;
        EXPECT_EQ(platform::splitCp932Path(ch), Parts{ch}) << ch;
        EXPECT_EQ(platform::splitCp932Path("a\\" + ch + "/b" + ch), (Parts{"a", ch, "b" + ch})) << ch;
    }
    EXPECT_EQ(platform::splitCp932Path(""), Parts{""});
    EXPECT_EQ(platform::splitCp932Path("\\a\\"), (Parts{"", "a", ""}));
    // A half-width katakana is one byte: the 0x5C after it separates.
    EXPECT_EQ(platform::splitCp932Path("\xb1\\b"), (Parts{"\xb1", "b"}));
    // A lead byte without a valid trail byte does not take the separator.
    EXPECT_EQ(platform::splitCp932Path("\x83/x"), (Parts{"\x83", "x"}));
    EXPECT_EQ(platform::splitCp932Path("x\x83"), Parts{"x\x83"});
}

TEST(Text, Cp932LowerCaseLeavesDoubleByteCharactersAlone)
{
    EXPECT_EQ(platform::lowerCp932("AbC\x83\x41Z"), "abc\x83\x41z");  // 0x41 is a trail byte here
    EXPECT_EQ(platform::lowerCp932("\xb1" "A"), "\xb1" "a");      // half-width katakana, then 'A'
    EXPECT_EQ(platform::lowerCp932("\x83"), "\x83");
}

}  // namespace
