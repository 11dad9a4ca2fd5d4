/*
 * Turns a picture name into a file path and loads that file into a sheet, making sure that a
 * lookup which throws still leaves the sheet cleared before the error travels on to the caller.
 */
#include "graphics/PictureLookup.h"

#include "database/QD_Resource.h"
#include "platform/SysUtils.h"

std::string FindImageFile(const std::string& name, const std::string& folder)
{
    if (name.empty()) return {};
    std::string path = FindResourceFile(name, folder, ImageExtensions);
    if (path.empty()) throw EFOpenError("Cannot open file \"" + name + "\". No such file or directory");
    return path;
}

void LoadPictureFile(TNimbraSheet& sheet, const std::string& name, const std::string& folder, TPoint source)
{
    std::string path;
    try {
        path = FindImageFile(name, folder);
    } catch (...) {
        sheet.Clear();
        throw;
    }
    sheet.LoadFromFileAt(path, source, true);
}
