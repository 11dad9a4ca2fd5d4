// The start-up logo "LOGO1": the player's name set in large gold letters
// under a blue crystal, on a deep blue night, as a 320x240 XYZ image. The
// letters are text art below; everything else is drawn from a few shapes.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <zlib.h>

#include "platform/Resources.h"

namespace platform {

namespace {

constexpr int kW = 320, kH = 240;

// 9x11 letters of the word mark.
const char* const kLetters[6][11] = {
    {"##.....##", "##.....##", "##.....##", ".##...##.", ".##...##.", ".##...##.", "..##.##..", "..##.##..", "...###...",
     "...###...", "....#...."},
    {"#########", "##.......", "##.......", "##.......", "#######..", "##.......", "##.......", "##.......", "##.......",
     "##.......", "#########"},
    {"##.......", "##.......", "##.......", "##.......", "##.......", "##.......", "##.......", "##.......", "##.......",
     "##.......", "#########"},
    {"##.....##", "###...###", "####.####", "##.###.##", "##..#..##", "##.....##", "##.....##", "##.....##", "##.....##",
     "##.....##", "##.....##"},
    {".#######.", "##.....##", "##.....##", "##.....##", "##.....##", "##.....##", "##.....##", "##.....##", "##.....##",
     "##.....##", ".#######."},
    {"########.", "##.....##", "##.....##", "##.....##", "########.", "##..##...", "##...##..", "##...##..", "##....##.",
     "##....##.", "##.....##"},
};

// Palette layout.
constexpr uint8_t kSky0 = 0;       // 0..31 night gradient, dark to light
constexpr uint8_t kGold0 = 32;     // 32..47 gold, dark to light
constexpr uint8_t kIce0 = 48;      // 48..63 crystal blue, dark to light
constexpr uint8_t kInk = 64;       // outline
constexpr uint8_t kStar = 65;

std::array<uint8_t, 768> palette()
{
    // 256 entries of red, green and blue; those from 66 up are not set and stay black.
    std::array<uint8_t, 768> p{};
    auto set = [&](int i, int r, int g, int b) {
        p[size_t(i) * 3] = uint8_t(r);
        p[size_t(i) * 3 + 1] = uint8_t(g);
        p[size_t(i) * 3 + 2] = uint8_t(b);
    };
    // The ramps stay within a byte at their light ends: sky 31 is (37, 54, 117), gold 15 is (255,
    // 230, 145) and ice 15 is (230, 240, 240).
    for (int i = 0; i < 32; ++i) set(kSky0 + i, 6 + i, 8 + i * 3 / 2, 24 + i * 3);
    for (int i = 0; i < 16; ++i) set(kGold0 + i, 90 + i * 11, 50 + i * 12, 10 + i * 9);
    for (int i = 0; i < 16; ++i) set(kIce0 + i, 20 + i * 14, 60 + i * 12, 120 + i * 8);
    set(kInk, 10, 8, 20);
    set(kStar, 240, 240, 255);
    return p;
}

// One palette index per pixel, rows from the top. Writes outside are dropped and reads outside
// give 0, a sky index, so the drawing code can look past the edges without checks.
struct Image {
    std::vector<uint8_t> px = std::vector<uint8_t>(size_t(kW) * kH, 0);
    void set(int x, int y, uint8_t c)
    {
        if (x >= 0 && y >= 0 && x < kW && y < kH) px[size_t(y) * kW + x] = c;
    }
    uint8_t get(int x, int y) const { return (x >= 0 && y >= 0 && x < kW && y < kH) ? px[size_t(y) * kW + x] : 0; }
};

// Scatters coordinates into 32 bits with wrapping unsigned arithmetic. It depends on its arguments
// alone, so the logo comes out the same each time and the game's random sequence is not disturbed.
uint32_t hash(int x, int y)
{
    uint32_t h = uint32_t(x) * 374761393u + uint32_t(y) * 668265263u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return h ^ (h >> 16);
}

Image draw()
{
    Image img;
    // Night sky: lighter toward the middle, with an ordered dither.
    static const int bayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            double dx = (x - 160) / 200.0, dy = (y - 110) / 140.0;
            // Brightness falls from 22 at (160, 110) to 0 at a scaled distance of 1 and beyond.
            double v = std::max(0.0, 1.0 - std::sqrt(dx * dx + dy * dy)) * 22.0;
            int base = int(v);
            // The fraction decides how many cells of each 4x4 block get the next shade: v = 10.3
            // gives 4.8, which beats thresholds 0 to 4, so 5 pixels in 16 get 11 and the rest 10.
            int shade = base + ((v - base) * 16 > bayer[y & 3][x & 3] ? 1 : 0);
            img.set(x, y, uint8_t(kSky0 + std::min(31, shade)));
        }
    for (int i = 0; i < 60; ++i) {
        uint32_t h = hash(i, 7);
        // The low bits choose the column and the bits from 12 up the row. Stars go in before the
        // crystal and letters, which cover those beneath them.
        img.set(int(h % kW), int((h >> 12) % kH), kStar);
    }
    // Crystal: a diamond with a light left face and a darker right face.
    const int cx = 160, cy = 62, hw = 18, hh = 30;
    for (int y = cy - hh; y <= cy + hh; ++y)
        for (int x = cx - hw; x <= cx + hw; ++x) {
            // The distance is 0 at the centre and 1 on the edge, 18 pixels to the side or 30 up or
            // down.
            double d = std::abs(x - cx) / double(hw) + std::abs(y - cy) / double(hh);
            if (d > 1.0) continue;
            int shade = x < cx ? 12 : 6;
            // Above y = 52 both faces gain 2, giving 14 on the left and 8 on the right. The next
            // line then overrides the two columns left of the centre with the lightest shade.
            if (y < cy - hh / 3) shade += 2;
            if (std::abs(x - cx) < 3 && x < cx) shade = 15;
            img.set(x, y, uint8_t(kIce0 + std::min(15, shade)));
        }
    // Glow ring around the crystal.
    for (int a = 0; a < 720; ++a) {
        // Half-degree steps move about 0.3 pixels along a radius of 34, so the ring has no gaps,
        // and it clears the crystal's tips by 4 pixels.
        double t = a * 3.14159265358979 / 360.0;
        img.set(cx + int(std::lround(std::cos(t) * 34)), cy + int(std::lround(std::sin(t) * 34)), uint8_t(kIce0 + 9));
    }
    // Word mark, 4 times enlarged, with a gold gradient.
    const int scale = 4, letterW = 9 * scale, gap = 2 * scale;
    // 6 x 36 + 5 x 8 = 256 pixels, which puts x0 at 32 and centres the name.
    const int total = 6 * letterW + 5 * gap;
    const int x0 = (kW - total) / 2, y0 = 118;
    for (int l = 0; l < 6; ++l)
        for (int r = 0; r < 11; ++r)
            for (int c = 0; c < 9; ++c) {
                if (kLetters[l][r][c] != '#') continue;
                for (int sy = 0; sy < scale; ++sy)
                    for (int sx = 0; sx < scale; ++sx) {
                        int y = y0 + r * scale + sy;
                        // Works out as one shade per row of the text art: 15 on the top row down
                        // to 5 on the eleventh.
                        int shade = 15 - (y - y0) * 11 / (11 * scale);
                        img.set(x0 + l * (letterW + gap) + c * scale + sx, y, uint8_t(kGold0 + shade));
                    }
            }
    // Outline and drop shadow around the letters.
    Image copy = img;
    auto isGold = [&](int x, int y) {
        uint8_t v = copy.get(x, y);
        return v >= kGold0 && v < kGold0 + 16;
    };
    // The margins leave room for the outline and for the shadow, which reaches at most 2 pixels
    // right and down.
    for (int y = y0 - 3; y < y0 + 11 * scale + 5; ++y)
        for (int x = x0 - 3; x < x0 + total + 5; ++x) {
            if (isGold(x, y)) continue;
            // The four direct neighbours make a one-pixel outline; the two tests looking up and to
            // the left make the shadow fall below and to the right of the gold.
            if (isGold(x - 1, y) || isGold(x + 1, y) || isGold(x, y - 1) || isGold(x, y + 1) || isGold(x - 2, y - 2) ||
                isGold(x - 1, y - 2))
                img.set(x, y, kInk);
        }
    // A thin gold rule with a small diamond under the name.
    const int ry = y0 + 11 * scale + 14;
    // Leaves columns 152 to 168 free for the diamond and darkens outward, from gold shade 8 beside
    // the gap to 3 at both ends.
    for (int x = 70; x < 250; ++x)
        if (std::abs(x - 160) > 8) img.set(x, ry, uint8_t(kGold0 + 8 - std::abs(x - 160) / 16));
    // Each row reaches 4 - |d| pixels to either side: 9 pixels wide in the middle, 1 at the tips.
    for (int d = -4; d <= 4; ++d)
        for (int e = -(4 - std::abs(d)); e <= 4 - std::abs(d); ++e) img.set(160 + e, ry + d, uint8_t(kGold0 + 14));
    return img;
}

}  // namespace

// Lays out an 8-byte header followed by one zlib stream holding the 768 palette bytes and then the
// 76800 pixel indexes.
std::vector<uint8_t> buildLogoXyz()
{
    Image img = draw();
    std::array<uint8_t, 768> pal = palette();
    std::vector<uint8_t> raw(pal.begin(), pal.end());
    raw.insert(raw.end(), img.px.begin(), img.px.end());
    // Starts as the worst-case size for the buffer; compress2 replaces it with the size used, to
    // which packed is then cut.
    uLongf packedSize = compressBound(uLong(raw.size()));
    std::vector<uint8_t> packed(packedSize);
    if (compress2(packed.data(), &packedSize, raw.data(), uLong(raw.size()), Z_DEFAULT_COMPRESSION) != Z_OK)
        throw Exception("Zlib Error");
    packed.resize(packedSize);
    // Width and height are stored low byte first: 320 becomes 0x40, 0x01.
    const uint8_t header[8] = {'X', 'Y', 'Z', '1', uint8_t(kW & 0xFF), uint8_t(kW >> 8), uint8_t(kH & 0xFF), uint8_t(kH >> 8)};
    std::vector<uint8_t> out(sizeof header + packed.size());
    std::copy(std::begin(header), std::end(header), out.begin());
    std::copy(packed.begin(), packed.end(), out.begin() + sizeof header);
    return out;
}

}  // namespace platform
