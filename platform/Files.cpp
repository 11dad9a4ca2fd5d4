#include "platform/Files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/SysUtils.h"

namespace platform {
namespace {

bool equalsNoCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        unsigned char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x += 32;
        if (y >= 'A' && y <= 'Z') y += 32;
        if (x != y) return false;
    }
    return true;
}

bool exists(const std::string& p, struct stat* st)
{
    return ::stat(p.c_str(), st) == 0;
}

}  // namespace

std::string resolvePath(std::string_view pathIn)
{
    std::string path(pathIn);
    for (char& c : path)
        if (c == '\\') c = '/';
    if (path.empty()) return {};
    struct stat st;
    if (exists(path, &st)) return path;

    // Walk the components, matching each without regard to case.
    std::string cur = path[0] == '/' ? "/" : "";
    size_t pos = path[0] == '/' ? 1 : 0;
    while (pos <= path.size()) {
        size_t end = path.find('/', pos);
        if (end == std::string::npos) end = path.size();
        std::string_view part(path.data() + pos, end - pos);
        pos = end + 1;
        if (part.empty()) continue;
        std::string direct = cur + std::string(part);
        if (part == "." || part == ".." || exists(direct, &st)) {
            cur = direct;
        } else {
            DIR* d = ::opendir(cur.empty() ? "." : cur.c_str());
            if (!d) return {};
            std::string found;
            while (dirent* e = ::readdir(d)) {
                if (equalsNoCase(e->d_name, part)) {
                    found = e->d_name;
                    break;
                }
            }
            ::closedir(d);
            if (found.empty()) return {};
            cur += found;
        }
        if (pos <= path.size()) cur += '/';
    }
    if (!cur.empty() && cur.back() == '/' && path.back() != '/' && cur != "/") cur.pop_back();
    return exists(cur, &st) ? cur : std::string();
}

bool fileExists(std::string_view path)
{
    std::string p = resolvePath(path);
    struct stat st;
    return !p.empty() && exists(p, &st) && S_ISREG(st.st_mode);
}

bool dirExists(std::string_view path)
{
    std::string p = resolvePath(path);
    struct stat st;
    return !p.empty() && exists(p, &st) && S_ISDIR(st.st_mode);
}

std::vector<uint8_t> readFile(std::string_view path)
{
    std::string p = resolvePath(path);
    std::FILE* f = p.empty() ? nullptr : std::fopen(p.c_str(), "rb");
    if (!f) throw EFOpenError("Cannot open file \"" + std::string(path) + "\". No such file or directory");
    std::vector<uint8_t> out;
    uint8_t buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.insert(out.end(), buf, buf + n);
    bool bad = std::ferror(f);
    std::fclose(f);
    if (bad) throw EFOpenError("Cannot read file \"" + std::string(path) + "\".");
    return out;
}

void writeFileAtomic(std::string_view pathIn, const std::vector<uint8_t>& bytes)
{
    std::string path(pathIn);
    for (char& c : path)
        if (c == '\\') c = '/';
    std::string tmp = path + ".tmp";
    std::FILE* f = std::fopen(tmp.c_str(), "wb");
    if (!f) throw EFOpenError("Cannot create file \"" + path + "\". " + std::strerror(errno));
    bool ok = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    ok = (std::fflush(f) == 0) && ok;
    ok = (::fsync(::fileno(f)) == 0) && ok;
    ok = (std::fclose(f) == 0) && ok;
    if (!ok || std::rename(tmp.c_str(), path.c_str()) != 0) {
        std::remove(tmp.c_str());
        throw EFOpenError("Cannot create file \"" + path + "\". " + std::strerror(errno));
    }
}

FileStamp fileStamp(std::string_view path)
{
    std::string p = resolvePath(path);
    struct stat st;
    if (p.empty() || !exists(p, &st)) return {};
    return FileStamp{static_cast<uint64_t>(st.st_size),
                     static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}

}  // namespace platform
