/*
 * Gives each test its own uniquely named folder under the system's temporary directory, and
 * deletes the tree when the object goes. Names passed in are simply appended to the stored path,
 * which ends in a slash.
 */
#include "tests/support/TempFolder.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace testsupport {

TempFolder::TempFolder()
{
    std::string templ = (std::filesystem::temp_directory_path() / "velmor-XXXXXX").string();
    // mkdtemp replaces the six X's in place, so templ holds the real name afterwards.
    if (::mkdtemp(templ.data()) == nullptr) throw std::runtime_error("cannot create a temporary folder");
    path_ = templ + "/";
}

TempFolder::~TempFolder()
{
    // The error_code overload reports a failed removal without throwing from the destructor.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

std::string TempFolder::write(const std::string& relative, const std::string& bytes) const
{
    std::filesystem::path p = path_ + relative;
    std::filesystem::create_directories(p.parent_path());
    // The temporary stream closes at the end of this statement, so the bytes are written out
    // before the path is returned.
    std::ofstream(p, std::ios::binary) << bytes;
    return p.string();
}

std::string TempFolder::makeFolder(const std::string& relative) const
{
    std::filesystem::create_directories(path_ + relative);
    std::string p = path_ + relative;
    if (p.back() != '/') p += '/';
    return p;
}

std::string TempFolder::read(const std::string& relative) const
{
    std::ifstream f(path_ + relative, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

}  // namespace testsupport
