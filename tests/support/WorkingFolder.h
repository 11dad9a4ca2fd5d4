#pragma once
// Makes a folder the process's working folder for one scope, so a test can
// show that nothing is opened relative to it.
#include <filesystem>
#include <string>

namespace testsupport {

class WorkingFolderScope {
public:
    explicit WorkingFolderScope(const std::string& folder) : old_(std::filesystem::current_path())
    {
        std::filesystem::current_path(folder);
    }
    ~WorkingFolderScope()
    {
        std::error_code ec;
        std::filesystem::current_path(old_, ec);
    }
    WorkingFolderScope(const WorkingFolderScope&) = delete;
    WorkingFolderScope& operator=(const WorkingFolderScope&) = delete;

private:
    std::filesystem::path old_;
};

}  // namespace testsupport
