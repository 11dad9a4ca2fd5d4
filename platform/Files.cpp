#include "platform/Files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/SysUtils.h"

namespace platform {
namespace {

unsigned char lowerAscii(unsigned char c) { return (c >= 'A' && c <= 'Z') ? c + 32 : c; }

bool equalsNoCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (lowerAscii(a[i]) != lowerAscii(b[i])) return false;
    return true;
}

bool statPath(const std::string& p, struct stat* st) { return ::stat(p.c_str(), st) == 0; }

bool isDir(const std::string& p)
{
    struct stat st;
    return statPath(p, &st) && S_ISDIR(st.st_mode);
}

// The entry of folder `dir` ("" for the working folder) named `part` without
// regard to case: the smallest match in byte order, a folder first when
// `wantDir`; "" when none.
std::string findEntry(const std::string& dir, std::string_view part, bool wantDir)
{
    DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
    if (!d) return {};
    std::vector<std::string> matches;
    while (dirent* e = ::readdir(d))
        if (equalsNoCase(e->d_name, part)) matches.emplace_back(e->d_name);
    ::closedir(d);
    std::sort(matches.begin(), matches.end());
    if (wantDir)
        for (const std::string& m : matches)
            if (isDir(dir + m)) return m;
    return matches.empty() ? std::string() : matches.front();
}

std::string errnoText(int err) { return std::strerror(err); }

}  // namespace

std::string toSlashes(std::string_view pathIn)
{
    std::string path(pathIn);
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

std::string resolvePath(std::string_view pathIn)
{
    std::string path = toSlashes(pathIn);
    if (path.empty()) return {};
    struct stat st;
    if (statPath(path, &st)) return path;

    // Walk the components, matching each without regard to case.
    std::string cur = path[0] == '/' ? "/" : "";
    size_t pos = path[0] == '/' ? 1 : 0;
    while (pos <= path.size()) {
        size_t end = path.find('/', pos);
        if (end == std::string::npos) end = path.size();
        std::string_view part(path.data() + pos, end - pos);
        pos = end + 1;
        if (part.empty()) continue;
        bool last = path.find_first_not_of('/', end) == std::string::npos;
        std::string direct = cur + std::string(part);
        if (part == "." || part == ".." || (statPath(direct, &st) && (last || S_ISDIR(st.st_mode)))) {
            cur = direct;
        } else {
            std::string found = findEntry(cur, part, !last);
            if (found.empty()) return {};
            cur += found;
        }
        if (!last) cur += '/';
    }
    if (path.back() == '/' && (cur.empty() || cur.back() != '/')) cur += '/';
    return statPath(cur, &st) ? cur : std::string();
}

bool fileExists(std::string_view path)
{
    std::string p = resolvePath(path);
    struct stat st;
    return !p.empty() && statPath(p, &st) && S_ISREG(st.st_mode);
}

bool dirExists(std::string_view path)
{
    std::string p = resolvePath(path);
    return !p.empty() && isDir(p);
}

std::string containedName(std::string_view nameIn)
{
    std::string name = toSlashes(nameIn);
    if (name.empty() || name[0] == '/' || name.find(':') != std::string::npos) return {};
    if (name.find('\0') != std::string::npos) return {};
    std::vector<std::string> parts;
    size_t pos = 0;
    while (pos <= name.size()) {
        size_t end = name.find('/', pos);
        if (end == std::string::npos) end = name.size();
        std::string part = name.substr(pos, end - pos);
        pos = end + 1;
        if (part.empty() || part == ".") continue;
        if (part == "..") {
            if (parts.empty()) return {};
            parts.pop_back();
        } else {
            parts.push_back(std::move(part));
        }
    }
    std::string out;
    for (const std::string& p : parts) out += (out.empty() ? "" : "/") + p;
    // A name of only "." steps stays in its folder but names no file.
    return out.empty() ? std::string(".") : out;
}

bool isContainedName(std::string_view name) { return !containedName(name).empty(); }

std::vector<uint8_t> readFilePrefix(std::string_view path, size_t maxBytes)
{
    std::string p = resolvePath(path);
    std::FILE* f = p.empty() ? nullptr : std::fopen(p.c_str(), "rb");
    if (!f) throw EFOpenError("Cannot open file \"" + std::string(path) + "\". No such file or directory");
    std::vector<uint8_t> out;
    uint8_t buf[65536];
    while (out.size() < maxBytes) {
        size_t want = std::min(sizeof buf, maxBytes - out.size());
        size_t n = std::fread(buf, 1, want, f);
        if (n == 0) break;
        out.insert(out.end(), buf, buf + n);
    }
    bool bad = std::ferror(f);
    std::fclose(f);
    if (bad) throw EFOpenError("Cannot read file \"" + std::string(path) + "\".");
    return out;
}

std::vector<uint8_t> readFile(std::string_view path) { return readFilePrefix(path, SIZE_MAX); }

void writeFileAtomic(std::string_view pathIn, std::string_view bytes)
{
    // Replace an existing file of the same name in another case; otherwise
    // create the name in its (case-insensitively matched) folder.
    std::string path = toSlashes(pathIn);
    std::string target = resolvePath(path);
    if (target.empty() || isDir(target)) {
        size_t slash = path.rfind('/');
        target = path;
        if (slash != std::string::npos && slash > 0) {
            std::string dir = resolvePath(path.substr(0, slash));
            if (!dir.empty()) target = dir + (dir.back() == '/' ? "" : "/") + path.substr(slash + 1);
        }
    }
    std::string tmp = target + ".tmpXXXXXX";
    int fd = ::mkstemp(tmp.data());
    if (fd < 0) throw EFOpenError("Cannot create file \"" + path + "\". " + errnoText(errno));
    int err = 0;
    size_t done = 0;
    while (done < bytes.size() && err == 0) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno != EINTR) err = errno;
        } else {
            done += static_cast<size_t>(n);
        }
    }
    if (err == 0 && ::fsync(fd) != 0) err = errno;
    if (::close(fd) != 0 && err == 0) err = errno;
    // mkstemp creates the file for the owner only; give it the usual mode.
    if (err == 0) {
        mode_t mask = ::umask(0);
        ::umask(mask);
        ::chmod(tmp.c_str(), 0666 & ~mask);
    }
    if (err == 0 && std::rename(tmp.c_str(), target.c_str()) != 0) err = errno;
    if (err != 0) {
        std::remove(tmp.c_str());
        throw EFOpenError("Cannot create file \"" + path + "\". " + errnoText(err));
    }
}

void writeFileAtomic(std::string_view path, const std::vector<uint8_t>& bytes)
{
    writeFileAtomic(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

bool createDirectories(std::string_view pathIn)
{
    std::string path = toSlashes(pathIn);
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    if (path.empty()) return false;
    if (dirExists(path)) return true;
    size_t slash = path.rfind('/');
    std::string parent;
    if (slash != std::string::npos) {
        parent = slash == 0 ? "/" : path.substr(0, slash);
        if (!createDirectories(parent)) return false;
        parent = resolvePath(parent);
        if (parent.back() != '/') parent += '/';
    }
    std::string leaf = slash == std::string::npos ? path : path.substr(slash + 1);
    if (leaf == "." || leaf == "..") return dirExists(path);
    std::string full = parent + leaf;
    if (::mkdir(full.c_str(), 0777) == 0) return true;
    return errno == EEXIST && isDir(full);
}

FileStamp fileStamp(std::string_view path)
{
    std::string p = resolvePath(path);
    struct stat st;
    if (p.empty() || !statPath(p, &st)) return {};
    return FileStamp{static_cast<uint64_t>(st.st_size),
                     static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}

}  // namespace platform
