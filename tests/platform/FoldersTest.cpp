/*
 * Checks how the platform layer finds the program's own folder, the user's home, documents and
 * desktop folders, and the temporary folder. Each test builds its tree in a temporary folder and
 * points environment variables at it, so the results do not depend on the account running the
 * tests. Folder results are compared with their trailing slash.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "platform/Folders.h"
#include "tests/support/EnvVar.h"
#include "tests/support/TempFolder.h"

namespace {

using testsupport::EnvVar;
using testsupport::TempFolder;

// Runs the body with `dir` as the working folder.
template <class F>
void inFolder(const std::string& dir, F body)
{
    std::string old = std::filesystem::current_path().string();
    // ASSERT returns from this function on failure, so the body does not run in the wrong folder.
    ASSERT_EQ(::chdir(dir.c_str()), 0);
    // chdir leaves PWD alone, and the system reports the working folder with links resolved. Only
    // PWD can carry the name of a linked folder.
    EnvVar pwd("PWD", dir);
    body();
    ASSERT_EQ(::chdir(old.c_str()), 0);
}

// Sets the path back to empty, which makes executableFolder fall back to the running program, even
// when a test ends early.
struct ExePathGuard {
    ~ExePathGuard() { platform::setExecutablePath(""); }
};

TEST(Folders, ExecutableFolderIsWhereItWasInvokedLinksNotFollowed)
{
    TempFolder t;
    ExePathGuard guard;
    std::string real = t.write("bin/Velmor", "#!/bin/sh\n");
    std::filesystem::permissions(real, std::filesystem::perms::owner_all);
    t.makeFolder("MyGame");
    std::filesystem::create_symlink(real, t / "MyGame/Velmor");

    platform::setExecutablePath(t / "MyGame/Velmor");
    // The link's own folder is expected, not bin, where its target lies.
    EXPECT_EQ(platform::executableFolder(), t / "MyGame/");
    inFolder(t / "MyGame", [&] {
        platform::setExecutablePath("./Velmor");
        EXPECT_EQ(platform::executableFolder(), t / "MyGame/");
        platform::setExecutablePath("sub/../Velmor");
        // There is no folder "sub": the text up to the last slash is kept as given, without being
        // tidied or looked up.
        EXPECT_EQ(platform::executableFolder(), t / "MyGame/sub/../");
    });
    // A linked working folder keeps the name it was reached by.
    std::filesystem::create_directory_symlink(t / "MyGame", t / "Linked");
    inFolder(t / "Linked", [&] {
        platform::setExecutablePath("./Velmor");
        EXPECT_EQ(platform::executableFolder(), t / "Linked/");
    });
    {
        // The first PATH entry does not exist, so the search has to move on to the second.
        EnvVar path("PATH", t.path() + "nothing:" + t.path() + "MyGame");
        platform::setExecutablePath("Velmor");
        EXPECT_EQ(platform::executableFolder(), t / "MyGame/");
    }
    platform::setExecutablePath("");
    std::string own = platform::executableFolder();  // the test program's folder
    EXPECT_TRUE(own.size() > 1 && own.back() == '/' && own[0] == '/') << own;
}

TEST(Folders, UserDirectoriesFollowTheXdgSettingsThenTheUsualNames)
{
    TempFolder t;
    EnvVar home("HOME", t.path() + "home");
    // Set along with HOME, as a value from the real environment would lead to the user's own
    // settings file.
    EnvVar config("XDG_CONFIG_HOME", t.path() + "home/.config");
    t.makeFolder("home");
    EXPECT_EQ(platform::homeFolder(), t / "home/");
    EXPECT_EQ(platform::documentsFolder(), "");  // nothing exists yet
    EXPECT_EQ(platform::desktopFolder(), "");

    t.makeFolder("home/Documents");
    t.makeFolder("home/Desktop");
    EXPECT_EQ(platform::documentsFolder(), t / "home/Documents/");
    EXPECT_EQ(platform::desktopFolder(), t / "home/Desktop/");

    t.makeFolder("home/Dokumente");
    t.makeFolder("elsewhere/desk");
    // The settings win over the usual names: Documents still exists, but the result changes to
    // Dokumente. The entries cover a path under $HOME, an absolute path, the home folder itself
    // and a missing folder.
    t.write("home/.config/user-dirs.dirs",
            "# written by the desktop\n"
            "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n"
            "XDG_DESKTOP_DIR=\"" + t.path() + "elsewhere/desk\"\n"
            "XDG_MUSIC_DIR=\"$HOME/\"\n"
            "XDG_VIDEOS_DIR=\"$HOME/Missing\"\n");
    EXPECT_EQ(platform::documentsFolder(), t / "home/Dokumente/");
    EXPECT_EQ(platform::desktopFolder(), t / "elsewhere/desk/");
    EXPECT_EQ(platform::xdgUserDir("MUSIC"), "");   // the home folder itself means "not used"
    EXPECT_EQ(platform::xdgUserDir("VIDEOS"), "");  // not there
    EXPECT_EQ(platform::xdgUserDir("PICTURES"), "");
}

TEST(Folders, TempAndWritable)
{
    TempFolder t;
    {
        EnvVar tmp("TMPDIR", t.path() + "tmp");
        EXPECT_EQ(platform::tempFolder(), "/tmp/");  // not a folder yet
        t.makeFolder("tmp");
        // The same call gives a new answer once the folder exists, so the fallback is not
        // remembered.
        EXPECT_EQ(platform::tempFolder(), t / "tmp/");
    }
    EXPECT_TRUE(platform::isWritableFolder(t.path()));
    EXPECT_TRUE(platform::isWritableFolder(t / "TMP"));  // case does not matter
    EXPECT_TRUE(std::filesystem::is_empty(t / "tmp"));   // the probe is gone
    EXPECT_FALSE(platform::isWritableFolder(t / "missing"));
    EXPECT_FALSE(platform::isWritableFolder(t.write("file")));
    // Root passes ordinary permission checks, so a folder with its write bits removed would not do
    // here.
    EXPECT_FALSE(platform::isWritableFolder("/proc/self/"));  // not writable even for root
}

}  // namespace
