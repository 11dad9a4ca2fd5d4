#pragma once
// The per-user settings of the player, kept where the product's registry key
// would be: an ini file <config>/Vellacor/Tessary.ini (see configFolder), in
// the section [Tessary]. Values are read from the file on every call.
#include <string>
#include <string_view>

namespace platform {

class Registry {
public:
    // The file used unless setPath chose another; follows $XDG_CONFIG_HOME
    // at the time of the call.
    static std::string defaultPath();

    // "" goes back to defaultPath(). For tests and for a second product.
    void setPath(std::string path) { path_ = std::move(path); }
    std::string path() const { return path_.empty() ? defaultPath() : path_; }

    // Creates the folder and an empty file when missing. False, with a note
    // on standard error, when it cannot.
    bool create();

    // "" when the value or the file is missing.
    std::string readString(std::string_view name) const;
    // False, with a note on standard error, when the file cannot be written.
    bool writeString(std::string_view name, std::string_view value);

    static constexpr const char* kSection = "Tessary";

private:
    std::string path_;
};

}  // namespace platform
