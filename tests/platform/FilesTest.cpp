#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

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

    // Names are CP932 text: a 0x5C that is the trail byte of a character
    // ("so" 0x83 0x5C, "table" 0x95 0x5C) is part of its name.
    using Parts = std::vector<std::string>;
    EXPECT_EQ(platform::containedNameParts("\x83\x5C"), Parts{"\x83\x5C"});
    EXPECT_EQ(platform::containedNameParts("\x83\x5C\\\x95\x5C"), (Parts{"\x83\x5C", "\x95\x5C"}));
    EXPECT_EQ(platform::containedNameParts("a\\..\\b"), Parts{"b"});
    EXPECT_EQ(platform::containedNameParts("\x83\x5C\\.."), Parts{"."});
    EXPECT_EQ(platform::containedNameParts("\x83\x5C..\\x"), (Parts{"\x83\x5C..", "x"}));
    // A lone 0x5C after a single-byte character still separates.
    EXPECT_EQ(platform::containedNameParts("\xb1\\x"), (Parts{"\xb1", "x"}));
    EXPECT_EQ(platform::containedName("\x83\x5C\\\x95\x5C"), "\x83\x5C/\x95\x5C");
    EXPECT_TRUE(platform::containedNameParts("\x83\x5C..\\..\\..").empty());
}

// Puts the folder's modification time an hour back, as for a game installed
// long ago: its listing may then be kept.
void settle(const std::string& folder)
{
    std::filesystem::last_write_time(folder, std::filesystem::last_write_time(folder) - std::chrono::hours(1));
}

TEST(Files, FolderEntriesMatchByFoldAndKind)
{
    TempFolder t;
    t.write("d/Hero.png");
    t.write("d/\x83\x41.png");  // katakana "a"; its trail byte is the letter 'A'
    t.makeFolder("d/Sub");
    t.write("d/sub");  // a file named like the folder
    const std::string d = t / "d";
    using platform::EntryKind;
    using platform::NameFold;
    EXPECT_EQ(platform::findFolderEntry(d, "HERO.PNG", EntryKind::File), "Hero.png");
    EXPECT_EQ(platform::findFolderEntry(d, "hero.png", EntryKind::Folder), "");
    EXPECT_EQ(platform::findFolderEntry(d, "SUB", EntryKind::Folder), "Sub");
    EXPECT_EQ(platform::findFolderEntry(d, "SUB", EntryKind::File), "sub");
    EXPECT_EQ(platform::findFolderEntry(d, "SUB", EntryKind::Any), "Sub");  // first in byte order
    EXPECT_EQ(platform::findFolderEntry(d, "sub", EntryKind::Any), "sub");  // the exact name
    EXPECT_EQ(platform::findFolderEntry(d, "", EntryKind::Any), "");
    EXPECT_EQ(platform::findFolderEntry(t / "none", "x", EntryKind::Any), "");
    // Read as CP932, 0x83 0x61 (katakana "di") is not 0x83 0x41 in another
    // case; read byte by byte it would be.
    EXPECT_EQ(platform::findFolderEntry(d, "\x83\x61.PNG", EntryKind::File, NameFold::Cp932), "");
    EXPECT_EQ(platform::findFolderEntry(d, "\x83\x41.PNG", EntryKind::File, NameFold::Cp932), "\x83\x41.png");
    EXPECT_EQ(platform::findFolderEntry(d, "\x83\x61.png", EntryKind::File, NameFold::Ascii), "\x83\x41.png");
}

TEST(Files, FolderListingsAreKeptUntilTheFolderChanges)
{
    TempFolder t;
    for (int i = 0; i < 50; ++i) t.write("many/file" + std::to_string(i) + ".wav");
    const std::string many = t / "many";
    settle(many);
    using platform::EntryKind;
    EXPECT_EQ(platform::findFolderEntry(many, "FILE7.WAV", EntryKind::File), "file7.wav");
    const uint64_t reads = platform::folderListingReads();
    for (int i = 0; i < 20; ++i) {
        EXPECT_EQ(platform::findFolderEntry(many, "missing.wav", EntryKind::File), "");
        EXPECT_EQ(platform::findFolderEntry(many, "File9.wav", EntryKind::Any), "file9.wav");
    }
    EXPECT_EQ(platform::folderListingReads(), reads);
    // A new file changes the folder: the next lookup reads it again and
    // finds the file; so does a removed one.
    t.write("many/New.wav");
    EXPECT_EQ(platform::findFolderEntry(many, "new.wav", EntryKind::File), "New.wav");
    EXPECT_EQ(platform::folderListingReads(), reads + 1);
    std::filesystem::remove(t / "many/file7.wav");
    EXPECT_EQ(platform::findFolderEntry(many, "FILE7.WAV", EntryKind::File), "");
    // A folder changed just now is read again on every lookup until it has
    // been still for a while, since a change in the same instant would not
    // show in its time.
    const uint64_t unsettled = platform::folderListingReads();
    platform::findFolderEntry(many, "x", EntryKind::Any);
    EXPECT_EQ(platform::folderListingReads(), unsettled + 1);
    // Another folder put in the place of the kept one, even with the same
    // time, is read afresh.
    settle(many);
    platform::findFolderEntry(many, "x", EntryKind::Any);
    const auto when = std::filesystem::last_write_time(many);
    std::filesystem::rename(many, t / "old");
    t.write("many/Other.wav");
    std::filesystem::last_write_time(many, when);
    EXPECT_EQ(platform::findFolderEntry(many, "other.WAV", EntryKind::File), "Other.wav");
}

TEST(Files, ExactPathsWithRawBackslashBytesResolveAsTheyStand)
{
    TempFolder t;
    const std::string raw = t.write("Sound/\x83\x5C.wav", "RIFF");
    EXPECT_EQ(platform::resolvePath(raw), raw);
    EXPECT_TRUE(platform::fileExists(raw));
    EXPECT_EQ(platform::readFile(raw).size(), 4u);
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
