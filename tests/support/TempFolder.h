#pragma once
// A fresh folder for one test, removed with everything in it at the end,
// with helpers to lay out small file trees in it and read files back.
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
    // The full path of a name below the folder.
    std::string operator/(const std::string& relative) const { return path_ + relative; }
    // Writes a file below the folder (creating its folders); its full path.
    // Without contents the file holds one byte, so it is there and not empty.
    std::string write(const std::string& relative, const std::string& bytes = "x") const;
    // Creates a folder below it; its full path with a trailing '/'.
    std::string makeFolder(const std::string& relative) const;
    // The bytes of a file below the folder ("" when it cannot be read).
    std::string read(const std::string& relative) const;

private:
    std::string path_;
};

}  // namespace testsupport
