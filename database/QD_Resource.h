#pragma once
// Resource files and the runtime package. A game names its graphics, music,
// sounds and movies by bare names (no folder, no extension); they lie in named
// sub-folders of the game folder or, for the assets every game shares, of the
// runtime package, a folder registered for the user (RuntimePackagePath) or an
// "RTP" folder beside the executable. Folders are written with '/' and end
// in '/'.
#include <array>
#include <span>
#include <string>
#include <string_view>

#include "platform/IntMath.h"  // Clamp
#include "platform/Registry.h"

// The game folder (the executable's, with a trailing '/'); the main block
// sets it before anything else runs, tests point it at a folder of their own.
extern std::string GameFolder;

// The user's product settings ("RuntimePackagePath"). Its file is created
// empty by OpenProductRegistry; tests may point it elsewhere with setPath.
extern platform::Registry ProductRegistry;

// Extensions of each kind of resource, tried in this order.
inline constexpr std::array<std::string_view, 3> ImageExtensions{"bmp", "png", "xyz"};
inline constexpr std::array<std::string_view, 3> MusicExtensions{"mid", "wav", "mp3"};
inline constexpr std::array<std::string_view, 1> SoundExtensions{"wav"};
inline constexpr std::array<std::string_view, 2> MovieExtensions{"avi", "mpg"};
using TExtensionList = std::span<const std::string_view>;

// Program start: creates the product settings file, empty, when missing.
void OpenProductRegistry();

// The one place that decides which file a name from game data stands for:
// the real path of `name` in `folder` (e.g. "Picture") with the first
// extension of the list that exists, first under GameFolder, then under the
// runtime package; "" when there is none, for an empty name, and for a name
// that would leave its folder (absolute, with ':' or climbing out with "..").
// Every loader of images, music, sounds and movies takes its file from here
// and treats "" as not found, so a name that matches nothing is never opened
// as it stands (relative to the working folder).
//
// The name is CP932 text: only '/' and a '\' that is not the trail byte of a
// double-byte character separate folders. A file on disk may carry the name
// in those bytes or in UTF-8; either is found, ASCII letters without regard
// to case. Folder listings are kept between lookups (see findFolderEntry).
std::string FindResourceFile(const std::string& name, const std::string& folder, TExtensionList extensions);

// The runtime-package folder with a trailing '/', or "": the registered
// RuntimePackagePath, else an "RTP" folder beside the executable (which is
// then registered).
std::string GetRuntimePackagePath();
void SetRuntimePackagePath(const std::string& path);

// Velmor.ini in the game folder, [Velmor] FullPackageFlag (non-zero: the game
// carries all its assets and needs no runtime package).
bool IsFullPackage();

std::string GetExeFolder();
// The path with '/' appended unless it already ends in '/' (or '\'); "" gives "/".
std::string AddTrailingBackslash(const std::string& path);
std::string GetTempFolder();

// Shell folder numbers understood by GetSpecialFolder.
inline constexpr int CSIDL_DESKTOP = 0;
inline constexpr int CSIDL_PERSONAL = 5;
// The user's desktop (0) or documents (5) folder with a trailing '/'; raises
// Exception when the folder is not there or the number is unknown.
std::string GetSpecialFolder(int number);
// Documents, else desktop, else the home folder.
std::string GetPersonalFolder();
std::string GetDesktopFolder();

constexpr bool IsAsciiLetter(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
// True when the file starts with "RIFF"; false on any failure.
bool IsRiffFile(const std::string& path);
