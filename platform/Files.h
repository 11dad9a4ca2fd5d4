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

// The real path of an existing file or folder, or "" when none matches. A
// path that names an existing entry exactly as given comes back unchanged
// (so a file whose name holds a raw '\' byte opens as it is found).
std::string resolvePath(std::string_view path);
bool fileExists(std::string_view path);
bool dirExists(std::string_view path);

// How an entry's name is compared with the name looked for: ASCII letters
// without regard to case, everything else byte for byte. `Cp932` reads both
// names as CP932 text, so the trail byte of a double-byte character is never
// taken for a letter (0x83 0x41 and 0x83 0x61 are two different katakana).
enum class NameFold { Ascii, Cp932 };
enum class EntryKind { Any, File, Folder };

// The name of the entry of `folder` ("" for the working folder) that matches
// `name` as `fold` compares them and is of that kind: the exact name when it
// qualifies, else the first match in byte order; "" when none. The folder's
// listing is kept from one call to the next and read again only when the
// folder has changed since (its modification time or its identity), so a
// lookup that finds nothing reads no folder.
std::string findFolderEntry(std::string_view folder, std::string_view name, EntryKind kind,
                            NameFold fold = NameFold::Ascii);
// How many times a folder listing has been read from disk so far.
uint64_t folderListingReads();

// The folders and the file of a name from game data, which is CP932 text
// (only '/' and a '\' that is not a trail byte separate), with its "." and
// ".." steps taken ("a\\..\\b" gives {"b"}, "." gives {"."}); empty when
// the name does not stay inside the folder it is looked up in: empty,
// absolute, with a drive or stream ':', a NUL, or a ".." that climbs above
// its start.
std::vector<std::string> containedNameParts(std::string_view name);
bool isContainedName(std::string_view name);
// The parts of containedNameParts joined with '/'; "" when not contained.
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
