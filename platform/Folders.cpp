/*
 * Works out folders from environment variables, the password database and the file system, anew on
 * each call. The one thing kept between calls is the recorded argv[0], which has to be set before
 * executableFolder() can use it. The user's folders build on one another: homeFolder() feeds
 * configFolder(), which locates the file that xdgUserDir() parses, and the documents and desktop
 * folders fall back to a fixed name under home. An empty string means "none" along that chain, so
 * it is tested for before a name is appended.
 */
#include "platform/Folders.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/Files.h"

namespace platform {
namespace {

std::string g_executablePath;

// Empty input stays empty: a slash added to it would turn "no folder" into the root folder.
std::string withSlash(std::string s)
{
    if (!s.empty() && s.back() != '/') s += '/';
    return s;
}

bool isDirectory(const std::string& p)
{
    struct stat st;
    return !p.empty() && ::stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string envValue(const char* name)
{
    const char* v = std::getenv(name);
    return v ? std::string(v) : std::string();
}

// The working folder, by its logical name ($PWD) when that names the same
// folder, so folders reached through links keep the names they were reached by.
std::string workingFolder()
{
    std::string pwd = envValue("PWD");
    struct stat a, b;
    if (!pwd.empty() && pwd[0] == '/' && ::stat(pwd.c_str(), &a) == 0 && ::stat(".", &b) == 0 &&
        a.st_dev == b.st_dev && a.st_ino == b.st_ino)
        return withSlash(pwd);
    std::vector<char> buf(4096);
    // ERANGE means the path did not fit, so the buffer doubles and the call is repeated; another
    // error, or a buffer already past 1 MiB, settles for the root.
    while (::getcwd(buf.data(), buf.size()) == nullptr) {
        if (errno != ERANGE || buf.size() > (1u << 20)) return "/";
        buf.resize(buf.size() * 2);
    }
    return withSlash(buf.data());
}

// Drops "." components and repeated slashes; ".." is kept, since a link may
// stand before it.
std::string tidy(const std::string& path)
{
    std::string out = path.size() && path[0] == '/' ? "/" : "";
    size_t pos = 0;
    // With <= the loop also runs once at the very end, where the part is empty and skipped.
    // "/a/./b//c" becomes "/a/b/c/".
    while (pos <= path.size()) {
        size_t end = path.find('/', pos);
        if (end == std::string::npos) end = path.size();
        std::string part = path.substr(pos, end - pos);
        pos = end + 1;
        if (part.empty() || part == ".") continue;
        out += part + "/";
    }
    return out.empty() ? "./" : out;
}

std::string absoluteFolderOf(const std::string& file)
{
    size_t slash = file.rfind('/');
    std::string dir = slash == std::string::npos ? std::string() : file.substr(0, slash + 1);
    // A relative folder is joined to the working folder, which already ends in '/'; a file name
    // without a slash gives the working folder itself.
    if (dir.empty() || dir[0] != '/') dir = workingFolder() + dir;
    return tidy(dir);
}

std::string runningProgramFolder()
{
    std::vector<char> buf(4096);
    ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size() - 1);
    if (n <= 0) return workingFolder();
    // readlink() does not terminate the text, so the length comes from its result.
    return absoluteFolderOf(std::string(buf.data(), static_cast<size_t>(n)));
}

}  // namespace

void setExecutablePath(std::string_view argv0) { g_executablePath = std::string(argv0); }

std::string executableFolder()
{
    const std::string& exe = g_executablePath;
    if (exe.empty()) return runningProgramFolder();
    if (exe.find('/') != std::string::npos) return absoluteFolderOf(exe);
    // Started by a bare name: the first folder of $PATH that holds it.
    std::string path = envValue("PATH");
    size_t pos = 0;
    // Using <= lets an empty last entry count, and also an empty or unset PATH; an empty entry
    // stands for the current folder.
    while (pos <= path.size()) {
        size_t end = path.find(':', pos);
        if (end == std::string::npos) end = path.size();
        std::string dir = path.substr(pos, end - pos);
        pos = end + 1;
        std::string candidate = withSlash(dir.empty() ? "." : dir) + exe;
        struct stat st;
        // Folders usually carry the execute bit too, so the regular file test keeps a folder of
        // the same name from matching.
        if (::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(candidate.c_str(), X_OK) == 0)
            return absoluteFolderOf(candidate);
    }
    return runningProgramFolder();
}

std::string tempFolder()
{
    std::string t = envValue("TMPDIR");
    if (!t.empty() && t[0] == '/' && isDirectory(t)) return withSlash(t);
    return "/tmp/";
}

std::string homeFolder()
{
    std::string h = envValue("HOME");
    if (!h.empty()) return withSlash(h);
    // getpwuid() returns storage that a later call may overwrite; withSlash() hands back a string
    // of its own.
    if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir && *pw->pw_dir) return withSlash(pw->pw_dir);
    return {};
}

std::string configFolder()
{
    std::string c = envValue("XDG_CONFIG_HOME");
    if (!c.empty() && c[0] == '/') return withSlash(c);
    std::string h = homeFolder();
    return h.empty() ? std::string() : h + ".config/";
}

std::string xdgUserDir(std::string_view name)
{
    std::string config = configFolder();
    if (config.empty()) return {};
    std::string file = config + "user-dirs.dirs";
    if (!fileExists(file)) return {};
    std::string text;
    try {
        std::vector<uint8_t> bytes = readFile(file);
        text.assign(bytes.begin(), bytes.end());
    } catch (const std::exception&) {
        return {};
    }
    const std::string wanted = "XDG_" + std::string(name) + "_DIR";
    std::string home = homeFolder();
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(pos, end - pos);
        pos = end + 1;
        size_t start = line.find_first_not_of(" \t");
        if (start == std::string::npos || line[start] == '#') continue;
        size_t eq = line.find('=', start);
        // The name must match exactly, case included. The first line that matches decides: if its
        // value is unusable the result is "", and later lines are not tried.
        if (eq == std::string::npos || line.substr(start, eq - start) != wanted) continue;
        std::string value = line.substr(eq + 1);
        while (!value.empty() && (value.back() == '\r' || value.back() == ' ' || value.back() == '\t'))
            value.pop_back();
        if (value.size() < 2 || value.front() != '"' || value.back() != '"') return {};
        value = value.substr(1, value.size() - 2);
        if (value.rfind("$HOME", 0) == 0) {
            if (home.empty()) return {};
            // home already ends in '/', so the slash after $HOME is skipped as well: with home
            // "/home/u/", "$HOME/Music" gives "/home/u/Music". A bare "$HOME" gives home itself,
            // which is turned down below.
            value = home + value.substr(value.size() > 5 && value[5] == '/' ? 6 : 5);
        } else if (value.empty() || value[0] != '/') {
            return {};
        }
        value = withSlash(value);
        // Both sides end in '/' by now, so the comparison with home does not depend on how the
        // value was written.
        if (value == home || !isDirectory(value)) return {};
        return value;
    }
    return {};
}

namespace {
std::string userFolder(std::string_view xdgName, const char* fallback)
{
    std::string dir = xdgUserDir(xdgName);
    if (!dir.empty()) return dir;
    std::string home = homeFolder();
    if (!home.empty() && isDirectory(home + fallback)) return home + fallback + "/";
    return {};
}
}  // namespace

std::string documentsFolder() { return userFolder("DOCUMENTS", "Documents"); }
std::string desktopFolder() { return userFolder("DESKTOP", "Desktop"); }

bool isWritableFolder(std::string_view pathIn)
{
    std::string dir = resolvePath(pathIn);
    if (!isDirectory(dir)) return false;
    std::string probe = withSlash(dir) + ".write-test-XXXXXX";
    // mkstemp() writes the name it picked over the X's in place, so probe then holds the name to
    // unlink.
    int fd = ::mkstemp(probe.data());
    if (fd < 0) return false;
    ::close(fd);
    ::unlink(probe.c_str());
    return true;
}

}  // namespace platform
