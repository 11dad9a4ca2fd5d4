#pragma once
// Finding and loading the picture files that game data names (tilesets,
// character sheets, system graphics, faces, title and battle pictures).
#include <string>

#include "media/NimbraSheet.h"

// The file of the picture `name` in `folder`, with the image extensions, in
// the game folder and then the runtime package; "" for an empty name
// (loading "" leaves a sheet cleared, which is no error). A name that matches
// no file, or that may not be looked up (one that would leave its folder),
// raises the file-open error for that name.
std::string FindImageFile(const std::string& name, const std::string& folder);

// The picture `name` of `folder` into the sheet from the source point, with
// errors raised: an empty name leaves the sheet cleared at its size; a name
// that matches no file clears the sheet and raises the file-open error, as a
// file that cannot be read does.
void LoadPictureFile(TNimbraSheet& sheet, const std::string& name, const std::string& folder,
                     TPoint source = TPoint{0, 0});
