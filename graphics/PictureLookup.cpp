#include "graphics/PictureLookup.h"

#include "database/QD_Resource.h"
#include "platform/SysUtils.h"

std::string FindImageFile(const std::string& name, const std::string& folder)
{
    std::string path = FindResourceFile(name, folder, ImageExtensions);
    if (path.empty() && !name.empty())
        throw EFOpenError("Cannot open file \"" + name + "\". No such file or directory");
    return path;
}
