#include "graphics/PictureLookup.h"

#include "database/QD_Resource.h"
#include "platform/SysUtils.h"

std::string FindImageFile(const std::string& name, const std::string& folder)
{
    std::string path = FindResourceFile(name, folder, ImageExtensions);
    // Nothing found comes back as the bare name (or "" for a name that may
    // not be looked up): either way it is not opened relative to whatever
    // the working folder happens to be.
    if (!name.empty() && (path.empty() || path == name))
        throw EFOpenError("Cannot open file \"" + name + "\". No such file or directory");
    return path;
}
