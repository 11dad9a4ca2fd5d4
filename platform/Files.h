#pragma once
// File access for game data. Games were made on a file system that ignores
// case and writes '\' between folders, so every path given here may use
// either separator and may differ in case from the names on disk; the first
// existing entry whose name matches without regard to (ASCII) case is used.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The real path of an existing file or folder, or "" when none matches.
std::string resolvePath(std::string_view path);
bool fileExists(std::string_view path);
bool dirExists(std::string_view path);

// Whole file; raises EFOpenError when it cannot be opened or read.
std::vector<uint8_t> readFile(std::string_view path);
// Writes to a temporary file beside the target and renames it over the
// target only once complete; raises EFOpenError on failure.
void writeFileAtomic(std::string_view path, const std::vector<uint8_t>& bytes);

// Size and modification time (0, 0 when missing).
struct FileStamp {
    uint64_t size = 0;
    int64_t mtimeNs = 0;
    bool operator==(const FileStamp&) const = default;
};
FileStamp fileStamp(std::string_view path);

}  // namespace platform
