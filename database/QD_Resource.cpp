#include "database/QD_Resource.h"

#include <cstdio>
#include <vector>

#include "platform/Files.h"
#include "platform/Folders.h"
#include "platform/Ini.h"
#include "platform/SysUtils.h"
#include "platform/Text.h"

std::string GameFolder;
platform::Registry ProductRegistry;

namespace {

// The spellings of a name worth trying: the bytes as stored, then the name
// read as CP932 and written in UTF-8 when that differs.
std::vector<std::string> nameVariants(const std::string& name)
{
    std::vector<std::string> v{name};
    std::string utf8 = platform::cp932ToUtf8(name);
    if (utf8 != name && utf8.find('?') == std::string::npos) v.push_back(utf8);
    return v;
}

// The first existing file `base` + folder + "/" + name + "." + ext over the
// extensions in order; "" when none.
std::string findIn(const std::string& base, const std::string& folder, const std::vector<std::string>& names,
                   TExtensionList extensions)
{
    for (std::string_view ext : extensions)
        for (const std::string& n : names) {
            std::string candidate = base + folder + "/" + n + "." + std::string(ext);
            std::string real = platform::resolvePath(candidate);
            if (!real.empty() && platform::fileExists(real)) return real;
        }
    return {};
}

}  // namespace

void OpenProductRegistry() { ProductRegistry.create(); }

std::string FindResourceFile(const std::string& name, const std::string& folder, TExtensionList extensions)
{
    if (name.empty()) return {};
    std::string contained = platform::containedName(name);
    // A name that would leave its folder (absolute, a drive, "..") is not
    // looked up, and it does not come back bare either: a loader would open
    // that bare name as it stands. The empty path fails to load.
    if (contained.empty() || !platform::isContainedName(folder)) return {};
    std::vector<std::string> names = nameVariants(contained);
    if (!GameFolder.empty()) {
        std::string found = findIn(AddTrailingBackslash(GameFolder), folder, names, extensions);
        if (!found.empty()) return found;
    }
    // Without a package there is nothing more to try: a relative candidate
    // would be looked up in the working folder, outside the game's folders.
    std::string package = GetRuntimePackagePath();
    if (!package.empty()) {
        std::string found = findIn(package, folder, names, extensions);
        if (!found.empty()) return found;
    }
    return name;
}

std::string GetRuntimePackagePath()
{
    std::string path = ProductRegistry.readString("RuntimePackagePath");
    if (path.empty()) {
        std::string rtp = platform::resolvePath(GetExeFolder() + "RTP");
        if (!rtp.empty() && platform::dirExists(rtp)) {
            path = rtp;
            SetRuntimePackagePath(path);
        }
    }
    return path.empty() ? path : AddTrailingBackslash(platform::toSlashes(path));
}

void SetRuntimePackagePath(const std::string& path) { ProductRegistry.writeString("RuntimePackagePath", path); }

bool IsFullPackage()
{
    std::string ini = platform::resolvePath(AddTrailingBackslash(GameFolder) + "Velmor.ini");
    if (ini.empty()) return false;
    return platform::IniFile(ini).readBool("Velmor", "FullPackageFlag", false);
}

std::string GetExeFolder() { return platform::executableFolder(); }

std::string AddTrailingBackslash(const std::string& path)
{
    if (!path.empty() && (path.back() == '/' || path.back() == '\\')) return path;
    return path + "/";
}

std::string GetTempFolder() { return AddTrailingBackslash(platform::tempFolder()); }

std::string GetSpecialFolder(int number)
{
    std::string dir;
    if (number == CSIDL_PERSONAL) dir = platform::documentsFolder();
    else if (number == CSIDL_DESKTOP) dir = platform::desktopFolder();
    else throw Exception("The shell folder " + std::to_string(number) + " is not known.");
    if (dir.empty())
        throw Exception(number == CSIDL_PERSONAL ? "The documents folder could not be found."
                                                 : "The desktop folder could not be found.");
    return AddTrailingBackslash(dir);
}

std::string GetDesktopFolder() { return GetSpecialFolder(CSIDL_DESKTOP); }

std::string GetPersonalFolder()
{
    try {
        return GetSpecialFolder(CSIDL_PERSONAL);
    } catch (const Exception&) {
    }
    try {
        return GetDesktopFolder();
    } catch (const Exception&) {
    }
    std::string home = platform::homeFolder();
    if (home.empty()) throw Exception("The home folder could not be found.");
    return AddTrailingBackslash(home);
}

bool IsRiffFile(const std::string& path)
{
    std::vector<uint8_t> head;
    if (!Quietly([&] { head = platform::readFilePrefix(path, 4); })) return false;
    return head.size() == 4 && head[0] == 'R' && head[1] == 'I' && head[2] == 'F' && head[3] == 'F';
}
