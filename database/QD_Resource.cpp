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

// One spelling of a name: its parts and how they compare with names on disk.
struct Spelling {
    std::vector<std::string> parts;
    platform::NameFold fold;
};

// The spellings of a name worth trying: the CP932 bytes as stored, then the
// same text in UTF-8 (as a modern tool unpacks the game) when that differs.
std::vector<Spelling> spellingsOf(std::vector<std::string> parts)
{
    std::vector<Spelling> out;
    std::vector<std::string> utf8;
    bool differs = false, convertible = true;
    for (const std::string& p : parts) {
        utf8.push_back(platform::cp932ToUtf8(p));
        differs = differs || utf8.back() != p;
        convertible = convertible && utf8.back().find('?') == std::string::npos;
    }
    out.push_back({std::move(parts), platform::NameFold::Cp932});
    if (differs && convertible) out.push_back({std::move(utf8), platform::NameFold::Ascii});
    return out;
}

// The real path of folder `dir` (ending in '/') + the parts, each matched by
// the folder lookup: folders on the way, and a file at the end when `file`.
std::string walk(std::string dir, const std::vector<std::string>& parts, std::string_view extension, bool file,
                 platform::NameFold fold)
{
    for (size_t i = 0; i < parts.size(); ++i) {
        const bool last = i + 1 == parts.size();
        std::string want = parts[i];
        if (last && !extension.empty()) want.append(".").append(extension);
        const platform::EntryKind kind = last && file ? platform::EntryKind::File : platform::EntryKind::Folder;
        std::string entry = platform::findFolderEntry(dir, want, kind, fold);
        if (entry.empty()) return {};
        dir += entry;
        if (!(last && file)) dir += '/';
    }
    return dir;
}

// The first existing file of the name in `root` + folder over the
// extensions in order (each in every spelling); "" when none.
std::string findIn(const std::string& root, const std::vector<std::string>& folder,
                   const std::vector<Spelling>& spellings, TExtensionList extensions)
{
    std::string base = platform::resolvePath(root);
    if (base.empty()) return {};
    base = AddTrailingBackslash(base);
    std::string dir = walk(base, folder, {}, false, platform::NameFold::Ascii);
    if (dir.empty()) return {};
    for (std::string_view ext : extensions)
        for (const Spelling& s : spellings) {
            std::string found = walk(dir, s.parts, ext, true, s.fold);
            if (!found.empty()) return found;
        }
    return {};
}

}  // namespace

void OpenProductRegistry() { ProductRegistry.create(); }

std::string FindResourceFile(const std::string& name, const std::string& folder, TExtensionList extensions)
{
    if (name.empty()) return {};
    // A name that would leave its folder (absolute, a drive, "..") is not
    // looked up.
    std::vector<std::string> parts = platform::containedNameParts(name);
    std::vector<std::string> folderParts = platform::containedNameParts(folder);
    if (parts.empty() || folderParts.empty()) return {};
    const std::vector<Spelling> spellings = spellingsOf(std::move(parts));
    if (!GameFolder.empty()) {
        std::string found = findIn(GameFolder, folderParts, spellings, extensions);
        if (!found.empty()) return found;
    }
    // The package is asked for only now. Without one there is nothing more
    // to try: a name is never looked for in the working folder.
    std::string package = GetRuntimePackagePath();
    if (!package.empty()) return findIn(package, folderParts, spellings, extensions);
    return {};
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
