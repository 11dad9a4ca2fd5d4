#pragma once
// A fresh folder for one test, removed with everything in it at the end.
#include <string>

namespace testsupport {

class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    // The folder, with a trailing '/'.
    const std::string& path() const { return path_; }
    // Writes a file below the folder (creating its folders); its full path.
    std::string write(const std::string& relative, const std::string& bytes) const;
    // Creates a folder below it; its full path with a trailing '/'.
    std::string makeFolder(const std::string& relative) const;

private:
    std::string path_;
};

}  // namespace testsupport
