#include <gtest/gtest.h>

#include <filesystem>

#include "database/QD_Resource.h"
#include "platform/Folders.h"
#include "platform/SysUtils.h"
#include "tests/support/EnvVar.h"
#include "tests/support/TempFolder.h"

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
    EXPECT_EQ(FindResourceFile("s", "Sound", SoundExtensions), "s");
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

TEST_F(Resources, EmptyAndMissingNames)
{
    registerPackage();
    EXPECT_EQ(FindResourceFile("", "Picture", ImageExtensions), "");
    EXPECT_EQ(FindResourceFile("a", "Picture", ImageExtensions), "a");
    // With no game folder, no package and a file of that name in the working
    // folder, nothing outside the game's folders is found.
    SetRuntimePackagePath("");
    platform::setExecutablePath(t / "nowhere/Velmor");
    EXPECT_EQ(FindResourceFile("a", "Picture", ImageExtensions), "a");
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
