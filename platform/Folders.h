#pragma once
// The folders the player works in: the executable's, the temporary one, and
// the user's documents and desktop folders. Every folder returned ends in '/'.
#include <string>
#include <string_view>

namespace platform {

// Records the executable as invoked (argv[0]); the main block calls it before
// anything asks for executableFolder().
void setExecutablePath(std::string_view argv0);

// The absolute folder of the executable as invoked. Links are not followed:
// a link to the player placed in a game folder makes that the executable's
// folder. A bare name is looked up along $PATH like the shell does. Before
// setExecutablePath, or when nothing else works, the folder of the running
// program's file.
std::string executableFolder();

// $TMPDIR when it names a folder, else /tmp.
std::string tempFolder();
// $HOME, else the account's home from the password database; "" when none.
std::string homeFolder();
// $XDG_CONFIG_HOME when absolute, else ~/.config ("" without a home).
std::string configFolder();

// A folder of the XDG user directories ("DOCUMENTS", "DESKTOP", ...) as set
// in <config>/user-dirs.dirs; "" when not set, set to the home folder itself
// (which means "not used"), or not an existing folder.
std::string xdgUserDir(std::string_view name);
// The XDG documents folder, else ~/Documents when it exists; "" otherwise.
std::string documentsFolder();
// The XDG desktop folder, else ~/Desktop when it exists; "" otherwise.
std::string desktopFolder();

// True when a file can be created in the folder (tried, then removed).
bool isWritableFolder(std::string_view path);

}  // namespace platform
