#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "database/QD_Resource.h"
#include "platform/Folders.h"
#include "platform/Files.h"
#include "platform/SysUtils.h"
#include "platform/Text.h"
#include "tests/support/EnvVar.h"
#include "tests/support/TempFolder.h"
#include "tests/support/WorkingFolder.h"

namespace {

using testsupport::TempFolder;

// A game folder, a runtime package and a settings file of their own; the
// executable is taken to lie in the game folder.
class Resources : public ::testing::Test {
protected:
    TempFolder t;
    std::string game = t / "Game/";
    std::string rtp = t / "Package/";

    void SetUp() override
    {
        t.makeFolder("Game");
        t.makeFolder("Package");
        GameFolder = game;
        ProductRegistry.setPath(t / "cfg/Vellacor/Tessary.ini");
        platform::setExecutablePath(game + "Velmor");
    }
    void TearDown() override
    {
        GameFolder.clear();
        ProductRegistry.setPath("");
        platform::setExecutablePath("");
    }
    void registerPackage() { SetRuntimePackagePath(rtp); }
    std::string registryText() { return t.read("cfg/Vellacor/Tessary.ini"); }
};

TEST_F(Resources, GameFolderWinsForEveryExtensionThenListOrderDecides)
{
    registerPackage();
    t.write("Game/Picture/a.png");
    t.write("Package/Picture/a.bmp");
    EXPECT_EQ(FindResourceFile("a", "Picture", ImageExtensions), game + "Picture/a.png");

    t.write("Game/Picture/b.png");
    t.write("Game/Picture/b.bmp");
    t.write("Game/Picture/b.xyz");
    EXPECT_EQ(FindResourceFile("b", "Picture", ImageExtensions), game + "Picture/b.bmp");

    t.write("Package/Music/m.mp3");
    t.write("Package/Music/m.wav");
    EXPECT_EQ(FindResourceFile("m", "Music", MusicExtensions), rtp + "Music/m.wav");
    t.write("Package/Movie/v.mpg");
    EXPECT_EQ(FindResourceFile("v", "Movie", MovieExtensions), rtp + "Movie/v.mpg");
    // A sound is only a WAVE file.
    t.write("Game/Sound/s.mp3");
    EXPECT_EQ(FindResourceFile("s", "Sound", SoundExtensions), "");
    // A folder named like a candidate is not a file.
    t.makeFolder("Game/Picture/c.bmp");
    t.write("Game/Picture/c.png");
    EXPECT_EQ(FindResourceFile("c", "Picture", ImageExtensions), game + "Picture/c.png");
}

TEST_F(Resources, NamesMatchWithoutCaseBackslashesAndInUtf8)
{
    registerPackage();
    t.write("Game/CharSet/Hero1.PNG");
    EXPECT_EQ(FindResourceFile("HERO1", "charset", ImageExtensions), game + "CharSet/Hero1.PNG");
    t.write("Package/Picture/Sub/Deep.bmp");
    EXPECT_EQ(FindResourceFile("sub\\deep", "Picture", ImageExtensions), rtp + "Picture/Sub/Deep.bmp");
    // A CP932 name ("勇者") stored on disk in UTF-8.
    t.write("Game/FaceSet/\xe5\x8b\x87\xe8\x80\x85.png");
    EXPECT_EQ(FindResourceFile("\x97\x45\x8e\xd2", "FaceSet", ImageExtensions),
              game + "FaceSet/\xe5\x8b\x87\xe8\x80\x85.png");
    // The same name stored as CP932 bytes is found as it is.
    t.write("Game/FaceSet/\x97\x45\x8e\xd2.bmp");
    EXPECT_EQ(FindResourceFile("\x97\x45\x8e\xd2", "FaceSet", ImageExtensions), game + "FaceSet/\x97\x45\x8e\xd2.bmp");
}

// Characters whose CP932 trail byte is 0x5C, the byte of '\\'.
const char* const kTrailBackslash[] = {"\x83\x5C", "\x8F\x5C", "\x95\x5C", "\x94\x5C", "\x97\x5C",
                                       "\x90\x5C", "\x8D\x5C", "\x96\x5C", "\x93\x5C"};

TEST_F(Resources, TrailBytesOf0x5CAreNoFolderSeparatorsInEitherEncodingOnDisk)
{
    registerPackage();
    const auto utf8 = [](const std::string& s) { return platform::cp932ToUtf8(s); };
    for (const std::string ch : kTrailBackslash) {
        // The raw CP932 bytes on disk, found without regard to ASCII case.
        const std::string raw = t.write("Game/Picture/Ab" + ch + ".png");
        EXPECT_EQ(FindResourceFile("aB" + ch, "Picture", ImageExtensions), raw) << utf8(ch);
        // The name in UTF-8 on disk (a tool unpacked the game).
        const std::string u = t.write("Game/Sound/X" + utf8(ch) + ".wav");
        EXPECT_EQ(FindResourceFile("x" + ch, "Sound", SoundExtensions), u) << utf8(ch);
        // In a folder of such a name, raw and in UTF-8, in the game folder and
        // in the package.
        const std::string inRaw = t.write("Game/Music/" + ch + "/" + ch + "1.mid");
        EXPECT_EQ(FindResourceFile(ch + "\\" + ch + "1", "Music", MusicExtensions), inRaw) << utf8(ch);
        const std::string inUtf8 = t.write("Package/Movie/" + utf8(ch) + "/" + utf8(ch) + "2.avi");
        EXPECT_EQ(FindResourceFile(ch + "\\" + ch + "2", "Movie", MovieExtensions), inUtf8) << utf8(ch);
        // A name that is only the character, no folder.
        EXPECT_EQ(FindResourceFile(ch, "Music", MusicExtensions), "") << utf8(ch);
    }
    // Case is ignored for ASCII letters only: 0x83 0x61 ("di") is another
    // character than 0x83 0x41 ("a"), though their second bytes are 'a' and 'A'.
    t.write("Game/FaceSet/\x83\x41.png");
    EXPECT_EQ(FindResourceFile("\x83\x61", "FaceSet", ImageExtensions), "");
    EXPECT_EQ(FindResourceFile("\x83\x41", "faceset", ImageExtensions), game + "FaceSet/\x83\x41.png");
}

// Puts a folder's modification time an hour back, as for a game installed
// long ago, so that its listing may be kept.
void settle(const std::string& folder)
{
    std::filesystem::last_write_time(folder, std::filesystem::last_write_time(folder) - std::chrono::hours(1));
}

TEST_F(Resources, MissesInALargeFolderReadNoListingUntilTheFolderChanges)
{
    registerPackage();
    for (int i = 0; i < 300; ++i) t.write("Game/Picture/p" + std::to_string(i) + ".png");
    t.makeFolder("Package/Picture");
    for (const char* f : {"Game/Picture", "Game", "Package/Picture", "Package"}) settle(t / f);
    EXPECT_EQ(FindResourceFile("missing", "Picture", ImageExtensions), "");
    EXPECT_EQ(FindResourceFile("P7", "Picture", ImageExtensions), game + "Picture/p7.png");
    const uint64_t reads = platform::folderListingReads();
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(FindResourceFile("missing", "picture", ImageExtensions), "");
        EXPECT_EQ(FindResourceFile("P" + std::to_string(i), "Picture", ImageExtensions),
                  game + "Picture/p" + std::to_string(i) + ".png");
    }
    EXPECT_EQ(platform::folderListingReads(), reads);
    // The file arrives: the folder has changed and the name is found.
    t.write("Game/Picture/Missing.xyz");
    EXPECT_EQ(FindResourceFile("missing", "Picture", ImageExtensions), game + "Picture/Missing.xyz");
}

TEST_F(Resources, NamesThatLeaveTheirFolderAreNotLookedUp)
{
    registerPackage();
    t.write("Game/secret.png");
    t.write("outside.png");
    t.write("Game/Picture/ok.png");
    for (const std::string& name : std::vector<std::string>{"../secret", "..\\..\\outside", "x/../../secret", "c:secret", game + "secret"})
        EXPECT_EQ(FindResourceFile(name, "Picture", ImageExtensions), "") << name;
    EXPECT_EQ(FindResourceFile("sub/../ok", "Picture", ImageExtensions), game + "Picture/ok.png");
    EXPECT_EQ(FindResourceFile("secret", "..", ImageExtensions), "");
}

TEST_F(Resources, EmptyAndMissingNamesFindNothingNotEvenInTheWorkingFolder)
{
    registerPackage();
    // The working folder holds files of the names looked for, as they stand
    // and inside a folder of the same name.
    t.write("cwd/a");
    t.write("cwd/a.png");
    t.write("cwd/Picture/a.png");
    testsupport::WorkingFolderScope cwd(t / "cwd");
    EXPECT_EQ(FindResourceFile("", "Picture", ImageExtensions), "");
    EXPECT_EQ(FindResourceFile("a", "Picture", ImageExtensions), "");
    // With no game folder and no package, nothing is found either.
    GameFolder.clear();
    SetRuntimePackagePath("");
    platform::setExecutablePath(t / "nowhere/Velmor");
    EXPECT_EQ(FindResourceFile("a", "Picture", ImageExtensions), "");
}

TEST_F(Resources, EmptyNameNeverTouchesTheDisk)
{
    // The package is consulted only by lookups that get past the game
    // folder: an empty name leaves the RTP fallback unwritten.
    t.makeFolder("Game/RTP");
    EXPECT_EQ(FindResourceFile("", "Picture", ImageExtensions), "");
    EXPECT_FALSE(std::filesystem::exists(t / "cfg"));
    // A name the game folder has does not reach the package either.
    t.write("Game/Picture/a.png");
    EXPECT_EQ(FindResourceFile("a", "Picture", ImageExtensions), game + "Picture/a.png");
    EXPECT_FALSE(std::filesystem::exists(t / "cfg"));
}

TEST_F(Resources, RtpBesideTheExecutableIsRegisteredOnFirstUse)
{
    EXPECT_EQ(GetRuntimePackagePath(), "");
    t.write("Game/rtp/System/sys.png");  // any case
    EXPECT_EQ(FindResourceFile("sys", "System", ImageExtensions), game + "rtp/System/sys.png");
    EXPECT_NE(registryText().find("RuntimePackagePath=" + game + "rtp"), std::string::npos) << registryText();
    EXPECT_EQ(GetRuntimePackagePath(), game + "rtp/");
    // The value is read anew on every lookup: a package registered elsewhere
    // now wins over the folder beside the executable.
    t.write("Package/System/sys.png");
    SetRuntimePackagePath(t.path() + "Package");
    EXPECT_EQ(GetRuntimePackagePath(), rtp);
    EXPECT_EQ(FindResourceFile("sys", "System", ImageExtensions), rtp + "System/sys.png");
}

TEST_F(Resources, FullPackageFlag)
{
    EXPECT_FALSE(IsFullPackage());  // no ini
    struct Case {
        const char* text;
        bool full;
    } cases[] = {
        {"[Velmor]\nFullPackageFlag=1\n", true},  {"[velmor]\nfullpackageflag = 2\n", true},
        {"[Velmor]\nFullPackageFlag=0\n", false}, {"[Velmor]\nFullPackageFlag=yes\n", false},
        {"[Other]\nFullPackageFlag=1\n", false},  {"[Velmor]\nGameTitle=x\n", false},
    };
    for (const Case& c : cases) {
        t.write("Game/VELMOR.INI", c.text);
        EXPECT_EQ(IsFullPackage(), c.full) << c.text;
    }
}

TEST_F(Resources, SmallHelpers)
{
    EXPECT_EQ(AddTrailingBackslash(""), "/");
    EXPECT_EQ(AddTrailingBackslash("/a"), "/a/");
    EXPECT_EQ(AddTrailingBackslash("/a/"), "/a/");
    EXPECT_EQ(AddTrailingBackslash("a\\"), "a\\");
    EXPECT_EQ(GetExeFolder(), game);
    EXPECT_EQ(GetTempFolder().back(), '/');
    EXPECT_EQ(Clamp(5, 0, 3), 3);
    EXPECT_EQ(Clamp(-1, 0, 3), 0);
    std::string letters;
    for (int c = 0; c < 256; ++c)
        if (IsAsciiLetter(static_cast<unsigned char>(c))) letters += static_cast<char>(c);
    EXPECT_EQ(letters, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");

    t.write("Game/Music/song.wav", std::string("RIFF\x10\0\0\0WAVE", 12));
    t.write("Game/Music/song.mid", "MThd");
    t.write("Game/Music/tiny.wav", "RIF");
    EXPECT_TRUE(IsRiffFile(game + "music/SONG.wav"));
    EXPECT_FALSE(IsRiffFile(game + "Music/song.mid"));
    EXPECT_FALSE(IsRiffFile(game + "Music/tiny.wav"));
    EXPECT_FALSE(IsRiffFile(game + "Music/none.wav"));
    EXPECT_FALSE(IsRiffFile(""));
}

TEST_F(Resources, PersonalFolderFallsBackToDesktopThenHome)
{
    testsupport::EnvVar home("HOME", t.path() + "home");
    testsupport::EnvVar config("XDG_CONFIG_HOME", t.path() + "home/.config");
    t.makeFolder("home");
    EXPECT_THROW(GetSpecialFolder(CSIDL_PERSONAL), Exception);
    EXPECT_THROW(GetDesktopFolder(), Exception);
    EXPECT_THROW(GetSpecialFolder(17), Exception);
    EXPECT_EQ(GetPersonalFolder(), t / "home/");
    t.makeFolder("home/Desktop");
    EXPECT_EQ(GetPersonalFolder(), t / "home/Desktop/");
    t.makeFolder("home/Documents");
    EXPECT_EQ(GetPersonalFolder(), t / "home/Documents/");
    EXPECT_EQ(GetDesktopFolder(), t / "home/Desktop/");
}

}  // namespace
