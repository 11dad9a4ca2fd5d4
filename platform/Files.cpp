/*
 * Maps names that may differ in case or separator onto the names on disk, and reads and writes
 * files through that mapping. resolvePath first tries the path as given, then walks its components
 * and asks findFolderEntry for those that do not match directly. findFolderEntry answers from
 * folder listings shared under listingsMutex; a listing is reused only if it had settled and the
 * folder's device, inode and modification time are still the recorded ones. containedNameParts
 * stands apart: it works on the text alone and never touches the disk.
 */
#include "platform/Files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <unordered_map>

#include "platform/SysUtils.h"
#include "platform/Text.h"

namespace platform {
namespace {

unsigned char lowerAscii(unsigned char c) { return (c >= 'A' && c <= 'Z') ? c + 32 : c; }

std::string lowerAsciiText(std::string_view s)
{
    std::string out(s);
    for (char& c : out) c = static_cast<char>(lowerAscii(static_cast<unsigned char>(c)));
    return out;
}

std::string folded(std::string_view s, NameFold fold)
{
    return fold == NameFold::Cp932 ? lowerCp932(s) : lowerAsciiText(s);
}

bool statPath(const std::string& p, struct stat* st) { return ::stat(p.c_str(), st) == 0; }

bool isDir(const std::string& p)
{
    struct stat st;
    return statPath(p, &st) && S_ISDIR(st.st_mode);
}

int64_t nanoseconds(const timespec& t) { return int64_t(t.tv_sec) * 1000000000 + t.tv_nsec; }

// A folder modified less than this long before its listing was read may
// change again without its modification time showing it (file systems keep
// that time in steps of up to two seconds), so such a listing is read again
// at the next lookup instead of being kept.
constexpr int64_t kUnsettledNs = int64_t(2) * 1000000000 + 100000000;

// The names of one folder, sorted, with an index by folded name for each
// way of comparing.
struct Listing {
    dev_t device = 0;
    ino_t inode = 0;
    int64_t mtimeNs = 0;
    bool settled = false;
    std::vector<std::string> names;
    std::vector<unsigned char> types;  // DT_* of each name
    // Index 0 folds ASCII letters, index 1 folds as CP932. The values are positions in names,
    // ascending and therefore in byte order.
    std::unordered_map<std::string, std::vector<uint32_t>> byFold[2];
};

std::mutex listingsMutex;
// Keyed by the folder's path as given, so "data" and "data/" have separate entries. A relative
// path that leads elsewhere after a change of working folder is caught by the device and inode.
std::unordered_map<std::string, Listing> listings;
std::atomic<uint64_t> listingReads{0};
// So many folders are kept at most; beyond that the lot is dropped and
// filled again by the lookups that follow.
constexpr size_t kMaxListings = 512;

// st has to be taken before the listing is read: if the folder changes meanwhile, the older time
// is recorded, and the next lookup sees the difference and reads again.
bool readListing(const std::string& dir, const struct stat& st, Listing& out)
{
    // Taken before the read, so that time spent reading does not count as the folder's age. A
    // folder changed 1 s ago is unsettled, one changed 3 s ago is settled.
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
    if (!d) return false;
    ++listingReads;
    std::vector<std::pair<std::string, unsigned char>> entries;
    while (dirent* e = ::readdir(d)) {
        if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
        entries.emplace_back(e->d_name, e->d_type);
    }
    ::closedir(d);
    std::sort(entries.begin(), entries.end());
    out = Listing{};
    out.device = st.st_dev;
    out.inode = st.st_ino;
    out.mtimeNs = nanoseconds(st.st_mtim);
    out.settled = nanoseconds(now) - out.mtimeNs > kUnsettledNs;
    out.names.reserve(entries.size());
    for (auto& [name, type] : entries) {
        const uint32_t index = static_cast<uint32_t>(out.names.size());
        out.byFold[0][lowerAsciiText(name)].push_back(index);
        out.byFold[1][lowerCp932(name)].push_back(index);
        out.names.push_back(std::move(name));
        out.types.push_back(type);
    }
    return true;
}

bool hasKind(const std::string& dir, const std::string& name, unsigned char type, EntryKind kind)
{
    if (kind == EntryKind::Any) return true;
    if (type == DT_DIR) return kind == EntryKind::Folder;
    if (type == DT_REG) return kind == EntryKind::File;
    // A link or a file system that does not say: ask the entry itself.
    struct stat st;
    // stat follows links, so a link to a folder counts as a folder, and a dangling link matches
    // only Any.
    if (!statPath(dir + (dir.empty() || dir.back() == '/' ? "" : "/") + name, &st)) return false;
    return kind == EntryKind::Folder ? S_ISDIR(st.st_mode) : S_ISREG(st.st_mode);
}

std::string errnoText(int err) { return std::strerror(err); }

}  // namespace

std::string findFolderEntry(std::string_view folderIn, std::string_view name, EntryKind kind, NameFold fold)
{
    if (name.empty()) return {};
    const std::string folder(folderIn);
    struct stat st;
    if (!statPath(folder.empty() ? "." : folder, &st) || !S_ISDIR(st.st_mode)) return {};
    std::vector<std::pair<std::string, unsigned char>> matches;
    {
        std::lock_guard<std::mutex> lock(listingsMutex);
        auto it = listings.find(folder);
        if (it == listings.end() || !it->second.settled || it->second.device != st.st_dev ||
            it->second.inode != st.st_ino || it->second.mtimeNs != nanoseconds(st.st_mtim)) {
            if (it == listings.end() && listings.size() >= kMaxListings) listings.clear();
            Listing fresh;
            if (!readListing(folder, st, fresh)) return {};
            it = listings.insert_or_assign(folder, std::move(fresh)).first;
        }
        const Listing& l = it->second;
        const auto& index = l.byFold[fold == NameFold::Cp932 ? 1 : 0];
        auto found = index.find(folded(name, fold));
        if (found == index.end()) return {};
        // Copied so that the lock can be released before hasKind asks the disk; after that another
        // thread may replace or drop the listing.
        for (uint32_t i : found->second) matches.emplace_back(l.names[i], l.types[i]);
    }
    // With "DATA" and "data" on disk, "data" finds itself here, while "Data" falls through to the
    // next loop and gets "DATA", as capitals sort first.
    for (const auto& [entry, type] : matches)
        if (entry == name && hasKind(folder, entry, type, kind)) return entry;
    for (const auto& [entry, type] : matches)
        if (hasKind(folder, entry, type, kind)) return entry;
    return {};
}

uint64_t folderListingReads() { return listingReads.load(); }

std::string toSlashes(std::string_view pathIn)
{
    std::string path(pathIn);
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

std::string resolvePath(std::string_view pathIn)
{
    if (pathIn.empty()) return {};
    struct stat st;
    if (statPath(std::string(pathIn), &st)) return std::string(pathIn);
    std::string path = toSlashes(pathIn);
    if (statPath(path, &st)) return path;

    // Walk the components, matching each without regard to case; a folder
    // where more components follow.
    std::string cur = path[0] == '/' ? "/" : "";
    size_t pos = path[0] == '/' ? 1 : 0;
    while (pos <= path.size()) {
        size_t end = path.find('/', pos);
        if (end == std::string::npos) end = path.size();
        std::string_view part(path.data() + pos, end - pos);
        pos = end + 1;
        if (part.empty()) continue;
        // True also when only slashes follow, so in "save//" the part "save" is the last.
        bool last = path.find_first_not_of('/', end) == std::string::npos;
        std::string direct = cur + std::string(part);
        // A direct hit needs no listing. A plain file where more components follow is passed over,
        // so that a folder differing only in case can be found. The "." and ".." steps are taken
        // as they stand because listings leave them out.
        if (part == "." || part == ".." || (statPath(direct, &st) && (last || S_ISDIR(st.st_mode)))) {
            cur = direct;
        } else {
            std::string found = findFolderEntry(cur, part, last ? EntryKind::Any : EntryKind::Folder);
            if (found.empty()) return {};
            cur += found;
        }
        if (!last) cur += '/';
    }
    // With the trailing slash put back, the final check fails for a plain file: "a.txt/" does not
    // resolve to a.txt.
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

std::vector<std::string> containedNameParts(std::string_view name)
{
    if (name.empty() || name[0] == '/' || name[0] == '\\') return {};
    if (name.find(':') != std::string_view::npos || name.find('\0') != std::string_view::npos) return {};
    std::vector<std::string> parts;
    for (std::string& part : splitCp932Path(name)) {
        if (part.empty() || part == ".") continue;
        // In "a/../../b" the first ".." removes "a" and the second finds nothing left, so the
        // whole name is rejected rather than cut down to "b".
        if (part == "..") {
            if (parts.empty()) return {};
            parts.pop_back();
        } else {
            parts.push_back(std::move(part));
        }
    }
    // A name of only "." steps stays in its folder but names no file.
    if (parts.empty()) parts.emplace_back(".");
    return parts;
}

std::string containedName(std::string_view name)
{
    std::string out;
    for (const std::string& p : containedNameParts(name)) out += (out.empty() ? "" : "/") + p;
    return out;
}

bool isContainedName(std::string_view name) { return !containedNameParts(name).empty(); }

std::vector<uint8_t> readFilePrefix(std::string_view path, size_t maxBytes)
{
    std::string p = resolvePath(path);
    std::FILE* f = p.empty() ? nullptr : std::fopen(p.c_str(), "rb");
    if (!f) throw EFOpenError("Cannot open file \"" + std::string(path) + "\". No such file or directory");
    std::vector<uint8_t> out;
    uint8_t buf[65536];
    // With maxBytes 100000 the first round asks for 65536 bytes and the second for 34464. A limit
    // of 0 reads nothing, yet a missing file has already raised.
    while (out.size() < maxBytes) {
        size_t want = std::min(sizeof buf, maxBytes - out.size());
        size_t n = std::fread(buf, 1, want, f);
        if (n == 0) break;
        out.insert(out.end(), buf, buf + n);
    }
    // fread returns 0 at the end and on an error alike; ferror tells them apart and must be asked
    // before fclose.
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
    // A new name keeps its given spelling and only its folder is matched: "Save/New.dat" goes to
    // "save/New.dat" if the disk has "save".
    if (target.empty() || isDir(target)) {
        size_t slash = path.rfind('/');
        target = path;
        if (slash != std::string::npos && slash > 0) {
            std::string dir = resolvePath(path.substr(0, slash));
            if (!dir.empty()) target = dir + (dir.back() == '/' ? "" : "/") + path.substr(slash + 1);
        }
    }
    // In the same folder as the target, since rename cannot cross file systems.
    std::string tmp = target + ".tmpXXXXXX";
    int fd = ::mkstemp(tmp.data());
    if (fd < 0) throw EFOpenError("Cannot create file \"" + path + "\". " + errnoText(errno));
    int err = 0;
    size_t done = 0;
    // write may take only part of the bytes, so done tracks the progress; an interrupted call is
    // tried again.
    while (done < bytes.size() && err == 0) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno != EINTR) err = errno;
        } else {
            done += static_cast<size_t>(n);
        }
    }
    // Flushed before the rename, so that a crash does not leave the target's name on data that
    // never reached the disk.
    if (err == 0 && ::fsync(fd) != 0) err = errno;
    if (::close(fd) != 0 && err == 0) err = errno;
    // mkstemp creates the file for the owner only; give it the usual mode.
    if (err == 0) {
        // umask can only be read by setting it, hence the second call. A mask of 022 gives the
        // file mode 0644.
        mode_t mask = ::umask(0);
        ::umask(mask);
        ::chmod(tmp.c_str(), 0666 & ~mask);
    }
    if (err == 0 && std::rename(tmp.c_str(), target.c_str()) != 0) err = errno;
    // The old target is still untouched here. err holds the first failure, which remove could
    // overwrite in errno.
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
        // Resolved only once the parent exists, so that the leaf is added to the spelling on disk.
        // The result is then not empty, which back() relies on.
        parent = resolvePath(parent);
        if (parent.back() != '/') parent += '/';
    }
    std::string leaf = slash == std::string::npos ? path : path.substr(slash + 1);
    // These names cannot be created: for "new/.." the recursion makes "new", and this step only
    // checks the result.
    if (leaf == "." || leaf == "..") return dirExists(path);
    std::string full = parent + leaf;
    if (::mkdir(full.c_str(), 0777) == 0) return true;
    // EEXIST also covers a folder that another process made since the check above; a plain file of
    // that name gives false.
    return errno == EEXIST && isDir(full);
}

// Works for folders too. A time of 5 s and 250 ns gives mtimeNs 5000000250.
FileStamp fileStamp(std::string_view path)
{
    std::string p = resolvePath(path);
    struct stat st;
    if (p.empty() || !statPath(p, &st)) return {};
    return FileStamp{static_cast<uint64_t>(st.st_size),
                     static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}

}  // namespace platform
