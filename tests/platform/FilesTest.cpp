#include <gtest/gtest.h>

#include <filesystem>

#include "platform/Files.h"
#include "platform/SysUtils.h"
#include "tests/support/TempFolder.h"

namespace {

using testsupport::TempFolder;

TEST(Files, ResolvesEveryComponentWithoutRegardToCaseAndBackslashes)
{
    TempFolder t;
    std::string real = t.write("Picture/Sub/Hero.PNG");
    EXPECT_EQ(platform::resolvePath(t / "picture/sub/hero.png"), real);
    EXPECT_EQ(platform::resolvePath(t / "PICTURE\\SUB\\HERO.png"), real);
    EXPECT_EQ(platform::resolvePath(t / "Picture/Sub/"), t / "Picture/Sub/");
    EXPECT_EQ(platform::resolvePath(t / "Picture//sub/./hero.png"), t / "Picture/Sub/./Hero.PNG");
    EXPECT_EQ(platform::resolvePath(t / "picture/missing.png"), "");
    EXPECT_EQ(platform::resolvePath(t / "picture/hero.png/more"), "");
    EXPECT_EQ(platform::resolvePath(""), "");
    EXPECT_TRUE(platform::fileExists(t / "PICTURE/sub/hero.png"));
    EXPECT_FALSE(platform::dirExists(t / "PICTURE/sub/hero.png"));
    EXPECT_TRUE(platform::dirExists(t / "picture\\SUB"));
    EXPECT_FALSE(platform::fileExists(t / "picture"));
}

TEST(Files, ChoiceAmongCaseVariantsIsFixed)
{
    TempFolder t;
    t.write("b/a.txt", "lower");
    t.write("b/A.txt", "upper");
    t.write("b/a.TXT", "mixed");
    // The exact name wins; otherwise the smallest name in byte order.
    EXPECT_EQ(platform::resolvePath(t / "b/a.TXT"), t / "b/a.TXT");
    EXPECT_EQ(platform::resolvePath(t / "b/A.TxT"), t / "b/A.txt");
    // A folder is preferred where more components follow.
    t.write("c/data", "a file");
    t.write("c/DATA/x.bin", "in the folder");
    EXPECT_EQ(platform::resolvePath(t / "c/Data/x.bin"), t / "c/DATA/x.bin");
    EXPECT_EQ(platform::resolvePath(t / "c/data/x.bin"), t / "c/DATA/x.bin");
}

TEST(Files, ContainedNames)
{
    struct Case {
        const char* name;
        bool contained;
    } cases[] = {
        {"hero", true},          {"sub\\hero", true},     {"a/../b", true},      {"./a", true},
        {"", false},             {"/etc/passwd", false},  {"\\abs", false},      {"c:hero", false},
        {"C:\\x", false},        {"..", false},           {"../x", false},       {"a\\..\\..\\x", false},
        {"a/./../../x", false},  {"a/b/../../..", false}, {"hero:stream", false},
    };
    for (const Case& c : cases) EXPECT_EQ(platform::isContainedName(c.name), c.contained) << c.name;
    EXPECT_FALSE(platform::isContainedName(std::string_view("a\0b", 3)));
}

TEST(Files, ReadsWholeFilesAndPrefixes)
{
    TempFolder t;
    std::string big(200000, 'q');
    big[0] = 'R';
    t.write("Data/Big.bin", big);
    std::vector<uint8_t> all = platform::readFile(t / "data/big.BIN");
    EXPECT_EQ(std::string(all.begin(), all.end()), big);
    std::vector<uint8_t> head = platform::readFilePrefix(t / "data/big.bin", 4);
    EXPECT_EQ(std::string(head.begin(), head.end()), "Rqqq");
    t.write("short", "ab");
    EXPECT_EQ(platform::readFilePrefix(t / "short", 4).size(), 2u);
    EXPECT_THROW(platform::readFile(t / "nothing"), EFOpenError);
    EXPECT_THROW(platform::readFile(t / "data"), EFOpenError);  // a folder
    EXPECT_THROW(platform::readFile(""), EFOpenError);
}

TEST(Files, AtomicWriteReplacesTheFileOfAnyCaseAndLeavesNoTemporaries)
{
    TempFolder t;
    t.write("Save/SAVE01.qsd", "old");
    platform::writeFileAtomic(t / "save/Save01.qsd", std::string_view("new contents"));
    EXPECT_EQ(t.read("Save/SAVE01.qsd"), "new contents");
    platform::writeFileAtomic(t / "SAVE\\Save02.qsd", std::vector<uint8_t>{1, 2, 3});
    EXPECT_EQ(t.read("Save/Save02.qsd"), std::string("\1\2\3"));
    platform::writeFileAtomic(t / "Save/empty", std::string_view());
    EXPECT_TRUE(platform::fileExists(t / "Save/empty"));

    int entries = 0;
    for (auto& e : std::filesystem::directory_iterator(t / "Save")) {
        ++entries;
        EXPECT_EQ(e.path().filename().string().find(".tmp"), std::string::npos) << e.path();
    }
    EXPECT_EQ(entries, 3);
    // A folder that does not exist: raises, creates nothing.
    EXPECT_THROW(platform::writeFileAtomic(t / "nofolder/x", std::string_view("x")), EFOpenError);
    EXPECT_FALSE(std::filesystem::exists(t / "nofolder"));
}

TEST(Files, CreatesMissingFoldersBesideExistingOnesOfAnyCase)
{
    TempFolder t;
    t.makeFolder("Games");
    EXPECT_TRUE(platform::createDirectories(t / "games/My Game/Saves/"));
    EXPECT_TRUE(std::filesystem::is_directory(t / "Games/My Game/Saves"));
    EXPECT_FALSE(std::filesystem::exists(t / "games"));
    EXPECT_TRUE(platform::createDirectories(t / "GAMES/my game"));  // already there
    t.write("plain", "file");
    EXPECT_FALSE(platform::createDirectories(t / "plain/sub"));
    EXPECT_FALSE(platform::createDirectories(""));
}

TEST(Files, StampFollowsSizeAndIsZeroWhenMissing)
{
    TempFolder t;
    t.write("a.bin", "12345");
    platform::FileStamp s = platform::fileStamp(t / "A.BIN");
    EXPECT_EQ(s.size, 5u);
    EXPECT_NE(s.mtimeNs, 0);
    EXPECT_EQ(platform::fileStamp(t / "missing"), platform::FileStamp{});
}

}  // namespace
