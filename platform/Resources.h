#pragma once
// The resources built into the executable: the title logo "LOGO1" (an XYZ
// image, 320x240), the extra-glyph bitmap "EXFONT" (an 8-bit BMP file, 156x48,
// 52 glyphs of 12x12) and the window icon. All are our own artwork, kept as
// readable source (ResourceLogo.cpp, ResourceExfont.cpp, ResourceIcon.cpp) and
// turned into file bytes the first time they are asked for.
#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/SysUtils.h"

namespace platform {

// A name the executable has no resource for.
class EResNotFound : public Exception {
public:
    using Exception::Exception;
};

// The bytes of a built-in resource, in the file format its loader reads.
// Raises EResNotFound for an unknown name.
std::vector<uint8_t> loadResource(std::string_view name);

// The window icon: width x height pixels of red, green, blue, alpha, rows
// from the top.
struct IconImage {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;
};
const IconImage& applicationIcon();

// The pieces behind loadResource (built once, then cached there).
std::vector<uint8_t> buildLogoXyz();
std::vector<uint8_t> buildExtraFontBmp();

// The extra glyphs as rows of text art: glyph g (0..51, "A".."Z" then
// "a".."z"), row r (0..11), 12 characters, '#' set and '.' clear.
const char* extraGlyphRow(int glyph, int row);

}  // namespace platform
