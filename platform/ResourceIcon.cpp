// The window icon: a blue crystal with a gold "V", 16x16 text art shown at
// 32x32.
#include "platform/Resources.h"

namespace platform {

namespace {

// '.' clear, 'k' outline, 'l' light crystal, 'm' mid crystal, 'd' dark
// crystal, 'g' gold, 'w' white glint.
const char* const kIcon[16] = {
    ".......kk.......",
    "......klmk......",
    ".....klwmmk.....",
    "....kllmmmdk....",
    "...kllmmmmddk...",
    "..klgmmmmmmgdk..",
    ".kllgglmmmggddk.",
    "kllmmgglmggmmddk",
    "kllmmmggggmmmddk",
    ".kllmmmggmmmddk.",
    "..klmmmmmmmmdk..",
    "...klmmmmmmdk...",
    "....klmmmmdk....",
    ".....klmmdk.....",
    "......kmdk......",
    ".......kk.......",
};

IconImage build()
{
    IconImage icon;
    icon.width = 32;
    icon.height = 32;
    icon.rgba.assign(size_t(32) * 32 * 4, 0);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            char ch = kIcon[y / 2][x / 2];
            uint8_t r = 0, g = 0, b = 0, a = 255;
            switch (ch) {
            case 'k': r = 16, g = 18, b = 40; break;
            case 'l': r = 150, g = 210, b = 250; break;
            case 'm': r = 70, g = 140, b = 220; break;
            case 'd': r = 30, g = 70, b = 150; break;
            case 'g': r = 250, g = 200, b = 70; break;
            case 'w': r = 255, g = 255, b = 255; break;
            default: a = 0; break;
            }
            uint8_t* p = &icon.rgba[(size_t(y) * 32 + x) * 4];
            p[0] = r;
            p[1] = g;
            p[2] = b;
            p[3] = a;
        }
    return icon;
}

}  // namespace

const IconImage& applicationIcon()
{
    static const IconImage icon = build();
    return icon;
}

}  // namespace platform
