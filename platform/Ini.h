#pragma once
// Ini files read by the rules of the Windows profile functions: section and
// key names match without regard to (ASCII) case, the first matching section
// and within it the first matching key win, names and values are trimmed of
// blanks, a value enclosed in a pair of quotes (' or ") loses them, and lines
// starting with ';' are comments. The file is read anew on every call, so a
// value written elsewhere is seen at once; a missing file reads as empty.
#include <optional>
#include <string>
#include <string_view>

namespace platform {

class IniFile {
public:
    explicit IniFile(std::string path) : path_(std::move(path)) {}
    const std::string& path() const { return path_; }

    std::string readString(std::string_view section, std::string_view key, std::string_view def) const;
    // Decimal with an optional sign, or hexadecimal after "0x" or "$"; any
    // other text (or a number outside 32 bits) reads as `def`.
    int readInteger(std::string_view section, std::string_view key, int def) const;
    // readInteger(def ? 1 : 0) != 0.
    bool readBool(std::string_view section, std::string_view key, bool def) const;
    bool hasValue(std::string_view section, std::string_view key) const;

    // Replaces the first matching key of the first matching section, or adds
    // the key (and the section) when missing; the file is replaced whole once
    // written. False, with a note on standard error, when it cannot be written.
    bool writeString(std::string_view section, std::string_view key, std::string_view value);

private:
    std::string path_;
};

// The same rules on text held in memory.
std::optional<std::string> iniLookup(std::string_view text, std::string_view section, std::string_view key);
// The text with the value set (see IniFile::writeString).
std::string iniWithValue(std::string_view text, std::string_view section, std::string_view key,
                         std::string_view value);
// The integer rule of IniFile::readInteger on one value.
int parseIniInteger(std::string_view value, int def);

}  // namespace platform
