#pragma once
// File access for game data. Games were made on a file system that ignores
// case and writes '\' between folders, so every path given here may use
// either separator and may differ in case from the names on disk. An exact
// match wins; otherwise the first matching entry in byte order is used (a
// folder is preferred where more components follow), so the choice does not
// depend on the order the directory happens to list its entries in.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The path with every '\' turned into '/'.
std::string toSlashes(std::string_view path);

// The real path of an existing file or folder, or "" when none matches.
std::string resolvePath(std::string_view path);
bool fileExists(std::string_view path);
bool dirExists(std::string_view path);

// True for a name from game data that stays inside the folder it is looked
// up in: not empty, not absolute, no drive or stream ':' and no ".." that
// climbs above its starting point ('\' counts as '/').
bool isContainedName(std::string_view name);
// The contained name with '/' separators and its "." and ".." steps taken
// ("a\\..\\b" gives "b"); "" when the name is not contained.
std::string containedName(std::string_view name);

// Whole file; raises EFOpenError when it cannot be opened or read.
std::vector<uint8_t> readFile(std::string_view path);
// At most maxBytes from the start of the file; raises EFOpenError when it
// cannot be opened or read.
std::vector<uint8_t> readFilePrefix(std::string_view path, size_t maxBytes);
// Writes to a temporary file beside the target and renames it over the
// target only once complete; raises EFOpenError on failure. An existing
// file whose name differs only in case is the one replaced.
void writeFileAtomic(std::string_view path, const std::vector<uint8_t>& bytes);
void writeFileAtomic(std::string_view path, std::string_view bytes);

// Creates the folder and any missing parents (existing ones matched without
// regard to case); true when the folder exists afterwards.
bool createDirectories(std::string_view path);

// Size and modification time (0, 0 when missing).
struct FileStamp {
    uint64_t size = 0;
    int64_t mtimeNs = 0;
    bool operator==(const FileStamp&) const = default;
};
FileStamp fileStamp(std::string_view path);

}  // namespace platform
