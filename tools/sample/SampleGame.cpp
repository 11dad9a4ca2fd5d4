// Writes the whole sample game into a folder.
#include "tools/sample/SampleGame.h"

#include <memory>

#include "database/QD_Database.h"
#include "database/QD_Map.h"
#include "platform/Files.h"
#include "tools/sample/Art.h"

namespace tools {

// Puts a complete game folder on disk and reports the relative path of each file in writing order.
// Generated bytes pass through one local writer that creates the parent folder first; the artwork
// saves itself and only has its paths appended. Database, map tree and maps are produced while a
// database root is live.
std::string sampleIniText()
{
    return "[Velmor]\r\nGameTitle=" + std::string(kGameTitle) + "\r\nFullPackageFlag=1\r\n";
}

std::vector<std::string> writeSampleGame(const std::string& folder)
{
    // "out" becomes "out/", so relative names can be appended directly; an empty folder stays
    // empty.
    const std::string root = folder.empty() || folder.back() == '/' ? folder : folder + "/";
    if (!platform::createDirectories(root)) throw Exception("Cannot create the folder " + root + ".");
    std::vector<std::string> written;
    auto write = [&](const std::string& relative, const std::vector<uint8_t>& bytes) {
        const size_t slash = relative.rfind('/');
        if (slash != std::string::npos && !platform::createDirectories(root + relative.substr(0, slash)))
            throw Exception("Cannot create the folder " + root + relative.substr(0, slash) + ".");
        platform::writeFileAtomic(root + relative, bytes);
        written.push_back(relative);
    };
    {
        // The database needs its globals; a root of our own when none exists.
        std::unique_ptr<TQelDatabaseRoot> own;
        if (!QelPlayer) own = std::make_unique<TQelDatabaseRoot>();
        write("Velmor.qdb", sampleDatabaseBytes());
        write("Velmor.qmt", sampleMapTreeBytes());
        for (int id : kMapFileIds) write(TQelBaseMapUnit::MapFileName(id), sampleMapBytes(id));
    }
    const std::string ini = sampleIniText();
    write("Velmor.ini", std::vector<uint8_t>(ini.begin(), ini.end()));
    // The artwork paths come back with the root in front. With root "out/", four characters are
    // cut, which leaves the same relative form the local writer records.
    for (const std::string& path : writeArt(root)) written.push_back(path.substr(root.size()));
    for (std::string_view name : kMusicNames) write("Music/" + std::string(name) + ".mid", composeMusic(name));
    for (std::string_view name : kSoundNames) write("Sound/" + std::string(name) + ".wav", synthesizeSound(name));
    return written;
}

}  // namespace tools
