#pragma once
// Finding the picture files that game data names (tilesets, character
// sheets, system graphics, battle animations).
#include <string>

// The file of the picture `name` in `folder`, with the image extensions, in
// the game folder and then the runtime package; "" for an empty name
// (loading "" leaves a sheet cleared, which is no error). A name that matches
// no file, or that may not be looked up (one that would leave its folder),
// raises the file-open error for that name.
std::string FindImageFile(const std::string& name, const std::string& folder);
