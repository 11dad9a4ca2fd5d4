/*
 * Exercises a settings store kept in an ini file: where its default path lies, how values are
 * written and read back, and what callers get when the file cannot be made. The tests work in a
 * temporary folder, reached through environment overrides or an explicit path, so the user's own
 * settings are not written.
 */
#include <gtest/gtest.h>

#include "platform/Registry.h"
#include "tests/support/EnvVar.h"
#include "tests/support/TempFolder.h"

namespace {

using testsupport::EnvVar;
using testsupport::TempFolder;

TEST(Registry, LivesUnderTheConfigFolderAndIsCreatedEmpty)
{
    TempFolder t;
    {
        EnvVar config("XDG_CONFIG_HOME", t.path() + "cfg");
        EXPECT_EQ(platform::Registry::defaultPath(), t / "cfg/Vellacor/Tessary.ini");
        platform::Registry reg;
        EXPECT_EQ(reg.readString("RuntimePackagePath"), "");  // no file yet
        EXPECT_TRUE(reg.create());
        EXPECT_EQ(t.read("cfg/Vellacor/Tessary.ini"), "");
        EXPECT_TRUE(reg.writeString("RuntimePackagePath", "/opt/rtp/"));
        EXPECT_TRUE(reg.create());  // an existing file is left as it is
        // Key lookup ignores case, and the value surviving the second create shows that the file
        // was not emptied.
        EXPECT_EQ(reg.readString("runtimepackagepath"), "/opt/rtp/");
    }
    {
        // A relative XDG_CONFIG_HOME is ignored, as the XDG rules say.
        EnvVar config("XDG_CONFIG_HOME", "relative");
        EnvVar home("HOME", t.path() + "home");
        EXPECT_EQ(platform::Registry::defaultPath(), t / "home/.config/Vellacor/Tessary.ini");
    }
}

TEST(Registry, ValuesAreReadAnewAndSetPathRedirects)
{
    TempFolder t;
    platform::Registry reg;
    reg.setPath(t / "reg/one.ini");
    EXPECT_TRUE(reg.writeString("RuntimePackagePath", "/a/"));  // creates the folder
    EXPECT_EQ(reg.readString("RuntimePackagePath"), "/a/");
    // Changed behind its back: the next read sees it.
    t.write("reg/one.ini", "[Tessary]\nRuntimePackagePath=/b/\n");
    EXPECT_EQ(reg.readString("RuntimePackagePath"), "/b/");
    // An empty path selects the default location again.
    reg.setPath("");
    EXPECT_EQ(reg.path(), platform::Registry::defaultPath());
}

TEST(Registry, FailuresGiveEmptyValuesAndFalse)
{
    TempFolder t;
    // A plain file stands where a parent folder is needed, so creating the path fails whatever the
    // user's permissions are.
    t.write("file", "not a folder");
    platform::Registry reg;
    reg.setPath(t / "file/Vellacor/Tessary.ini");
    EXPECT_FALSE(reg.create());
    EXPECT_FALSE(reg.writeString("RuntimePackagePath", "/x/"));
    EXPECT_EQ(reg.readString("RuntimePackagePath"), "");
}

}  // namespace
