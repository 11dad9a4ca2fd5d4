/*
 * Maps named settings to one section of an ini file, working out the path and building a fresh
 * IniFile for each access, so a new path counts from the next call. Both create and writeString
 * make the folder before they touch the file.
 */
#include "platform/Registry.h"

#include <cstdio>

#include "platform/Files.h"
#include "platform/Folders.h"
#include "platform/Ini.h"

namespace platform {
namespace {
std::string folderOf(const std::string& file)
{
    size_t slash = file.rfind('/');
    // A bare file name gives "", which the callers take as no folder to create.
    return slash == std::string::npos ? std::string() : file.substr(0, slash);
}
}  // namespace

std::string Registry::defaultPath()
{
    std::string config = configFolder();
    if (config.empty()) config = tempFolder();
    // No slash is added here, so the folder has to end in one.
    return config + "Vellacor/Tessary.ini";
}

bool Registry::create()
{
    std::string file = path();
    // An existing file must be left alone, as the write below would replace its settings with
    // nothing.
    if (fileExists(file)) return true;
    std::string dir = folderOf(file);
    if (!dir.empty() && !createDirectories(dir)) {
        std::fprintf(stderr, "Could not create the settings folder %s.\n", dir.c_str());
        return false;
    }
    try {
        writeFileAtomic(file, std::string_view());
        return true;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "Could not create the settings file %s: %s\n", file.c_str(), e.what());
        return false;
    }
}

std::string Registry::readString(std::string_view name) const
{
    return IniFile(path()).readString(kSection, name, "");
}

bool Registry::writeString(std::string_view name, std::string_view value)
{
    std::string file = path();
    std::string dir = folderOf(file);
    if (!dir.empty() && !createDirectories(dir)) {
        std::fprintf(stderr, "Could not create the settings folder %s.\n", dir.c_str());
        return false;
    }
    return IniFile(file).writeString(kSection, name, value);
}

}  // namespace platform
