#include <gtest/gtest.h>

#include "platform/Ini.h"
#include "tests/support/TempFolder.h"

namespace {

using testsupport::TempFolder;

const char* kText =
    "\xEF\xBB\xBF; settings\r\n"
    "[Velmor]\r\n"
    "  FullPackageFlag = 1  \r\n"
    "GameTitle=  \"  Quoted Title  \"\r\n"
    "fullpackageflag=0\r\n"  // a second key of the same name: the first wins
    "Hex=0x1F\r\n"
    "Dollar=$ff\r\n"
    "Neg=-12\r\n"
    "Word=yes\r\n"
    "Empty=\r\n"
    "NoEquals\r\n"
    "=novalue\r\n"
    ";Commented=5\r\n"
    "[ other ]\r\n"
    "Key=other\r\n"
    "[VELMOR]\r\n"  // a second section of the same name is not read
    "Late=1\r\n";

TEST(Ini, LookupFollowsTheProfileRules)
{
    using platform::iniLookup;
    EXPECT_EQ(iniLookup(kText, "velmor", "FULLPACKAGEFLAG"), "1");
    EXPECT_EQ(iniLookup(kText, "Velmor", "GameTitle"), "  Quoted Title  ");
    EXPECT_EQ(iniLookup(kText, "Velmor", "Empty"), "");
    EXPECT_EQ(iniLookup(kText, "Other", "key"), "other");
    EXPECT_EQ(iniLookup(kText, "Velmor", "Key"), std::nullopt);  // in another section
    EXPECT_EQ(iniLookup(kText, "Velmor", "Late"), std::nullopt);
    EXPECT_EQ(iniLookup(kText, "Velmor", "NoEquals"), std::nullopt);
    EXPECT_EQ(iniLookup(kText, "Velmor", "Commented"), std::nullopt);
    EXPECT_EQ(iniLookup(kText, "Velmor", ";Commented"), std::nullopt);
    EXPECT_EQ(iniLookup(kText, "Missing", "Key"), std::nullopt);
    EXPECT_EQ(iniLookup("[A]\nk=v", "A", "k"), "v");  // no final line end, plain LF
    EXPECT_EQ(iniLookup("", "A", "k"), std::nullopt);
}

TEST(Ini, IntegersAndBooleansFallBackToTheDefault)
{
    struct Case {
        const char* text;
        int value;
    } cases[] = {
        {"12", 12},      {" -12 ", -12},   {"+7", 7},           {"0x1F", 31},        {"0X1f", 31},
        {"$ff", 255},    {"0xFFFFFFFF", -1}, {"2147483647", 2147483647}, {"-2147483648", -2147483647 - 1},
        {"2147483648", 99}, {"0x100000000", 99}, {"", 99}, {"yes", 99}, {"1.5", 99},
        {"12abc", 99},   {"0x", 99},       {"-", 99},           {"$", 99},           {"1 2", 99},
    };
    for (const Case& c : cases) EXPECT_EQ(platform::parseIniInteger(c.text, 99), c.value) << c.text;

    TempFolder t;
    t.write("Velmor.ini", kText);
    platform::IniFile ini(t / "Velmor.ini");
    EXPECT_EQ(ini.readInteger("Velmor", "Hex", 0), 31);
    EXPECT_EQ(ini.readInteger("Velmor", "Dollar", 0), 255);
    EXPECT_EQ(ini.readInteger("Velmor", "Word", 5), 5);
    EXPECT_EQ(ini.readInteger("Velmor", "Absent", 5), 5);
    EXPECT_TRUE(ini.readBool("velmor", "fullpackageflag", false));
    EXPECT_TRUE(ini.readBool("Velmor", "Neg", false));     // non-zero
    EXPECT_FALSE(ini.readBool("Velmor", "Word", false));   // not a number: the default
    EXPECT_TRUE(ini.readBool("Velmor", "Word", true));
    EXPECT_FALSE(ini.readBool("Velmor", "Empty", false));
    EXPECT_EQ(ini.readString("Velmor", "GameTitle", "d"), "  Quoted Title  ");
    EXPECT_EQ(ini.readString("Velmor", "Absent", "d"), "d");
    EXPECT_TRUE(ini.hasValue("VELMOR", "empty"));

    platform::IniFile missing(t / "nothing.ini");
    EXPECT_EQ(missing.readString("A", "B", "def"), "def");
    EXPECT_EQ(missing.readInteger("A", "B", -3), -3);
}

TEST(Ini, WritingReplacesTheFirstKeyOrAddsItWhereItBelongs)
{
    using platform::iniWithValue;
    const std::string text = "[A]\nx=1\nX=2\n\n[B]\ny=3\n";
    // Replaces the first match, keeps the other lines and the stored key name.
    EXPECT_EQ(iniWithValue(text, "a", "X", "9"), "[A]\nx=9\nX=2\n\n[B]\ny=3\n");
    // A new key goes at the end of its section, before the blank line.
    EXPECT_EQ(iniWithValue(text, "A", "z", "5"), "[A]\nx=1\nX=2\nz=5\n\n[B]\ny=3\n");
    EXPECT_EQ(iniWithValue(text, "B", "z", "5"), "[A]\nx=1\nX=2\n\n[B]\ny=3\nz=5\n");
    // A new section goes at the end.
    EXPECT_EQ(iniWithValue(text, "C", "k", "v"), "[A]\nx=1\nX=2\n\n[B]\ny=3\n\n[C]\nk=v\n");
    EXPECT_EQ(iniWithValue("", "C", "k", "v"), "[C]\nk=v\n");
    // CRLF files stay CRLF.
    EXPECT_EQ(iniWithValue("[A]\r\nx=1\r\n", "A", "x", "2"), "[A]\r\nx=2\r\n");

    TempFolder t;
    platform::IniFile ini(t / "sub.ini");
    EXPECT_TRUE(ini.writeString("Tessary", "RuntimePackagePath", "/opt/rtp/"));
    EXPECT_EQ(ini.readString("tessary", "runtimepackagepath", ""), "/opt/rtp/");
    EXPECT_TRUE(ini.writeString("Tessary", "RuntimePackagePath", "/other/"));
    EXPECT_EQ(t.read("sub.ini"), "[Tessary]\nRuntimePackagePath=/other/\n");
    // A value that would break the file is refused, the file left alone.
    EXPECT_FALSE(ini.writeString("Tessary", "RuntimePackagePath", "a\n[Evil]\nx=1"));
    EXPECT_EQ(ini.readString("Tessary", "RuntimePackagePath", ""), "/other/");
    // A file that cannot be written: false, no exception.
    platform::IniFile bad(t / "no/such/folder.ini");
    EXPECT_FALSE(bad.writeString("A", "b", "c"));
}

}  // namespace
