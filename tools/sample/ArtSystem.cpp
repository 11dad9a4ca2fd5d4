// The window skin (System, 160x80) and the battle marks and gauges (System2,
// 80x96), laid out in the cells the player cuts them from.
#include "tools/sample/Art.h"

namespace tools {

namespace {

// 8x16 digit shapes, 6 wide and 11 high inside the cell.
const char* const kDigits[10][11] = {
    {".####.", "##..##", "##..##", "##.###", "###.##", "##..##", "##..##", "##..##", "##..##", "##..##", ".####."},
    {"..##..", ".###..", "####..", "..##..", "..##..", "..##..", "..##..", "..##..", "..##..", "..##..", "######"},
    {".####.", "##..##", "....##", "....##", "...##.", "..##..", ".##...", "##....", "##....", "##....", "######"},
    {".####.", "##..##", "....##", "....##", "..###.", "....##", "....##", "....##", "....##", "##..##", ".####."},
    {"...##.", "..###.", ".####.", "##.##.", "##.##.", "######", "...##.", "...##.", "...##.", "...##.", "...##."},
    {"######", "##....", "##....", "#####.", "....##", "....##", "....##", "....##", "....##", "##..##", ".####."},
    {".####.", "##..##", "##....", "##....", "#####.", "##..##", "##..##", "##..##", "##..##", "##..##", ".####."},
    {"######", "....##", "....##", "...##.", "...##.", "..##..", "..##..", "..##..", ".##...", ".##...", ".##..."},
    {".####.", "##..##", "##..##", "##..##", ".####.", "##..##", "##..##", "##..##", "##..##", "##..##", ".####."},
    {".####.", "##..##", "##..##", "##..##", "##..##", ".#####", "....##", "....##", "....##", "##..##", ".####."},
};

void digit(Canvas& c, int x, int y, int d, int ramp)
{
    Canvas t(8, 16);
    for (int r = 0; r < 11; ++r)
        for (int i = 0; i < 6; ++i)
            if (kDigits[d][r][i] == '#') t.set(1 + i, 2 + r, C(ramp, r < 5 ? 7 : 6));
    t.outline(0, 0, 8, 16, kInk);
    c.blit(t, 0, 0, 8, 16, x, y, false);
}

// A 16x16 swatch whose 12x12 sample area (from (2, 4)) runs from a light top
// to a deeper bottom, so text gets a gentle gradient.
void swatch(Canvas& c, int index, int ramp, int hi, int lo)
{
    int x = 16 * (index % 10), y = 48 + 16 * ((index / 10) % 2);
    c.rect(x, y, 16, 16, C(ramp, lo));
    for (int i = 0; i < 12; ++i) {
        int shade = hi - (hi - lo) * i / 11;
        c.hline(x + 2, x + 13, y + 4 + i, C(ramp, shade));
    }
}

void swatchSpecial(Canvas& c, int index, uint8_t col)
{
    int x = 16 * (index % 10), y = 48 + 16 * ((index / 10) % 2);
    c.rect(x, y, 16, 16, col);
}

void arrow(Canvas& c, int x, int y, bool up)
{
    // 16x8 cell, a small triangle in the middle.
    for (int r = 0; r < 4; ++r) {
        int yy = up ? y + 2 + r : y + 5 - r;
        c.hline(x + 7 - r, x + 8 + r, yy, C(RGold, 6 - (r == 3)));
    }
    c.outline(x, y, 16, 8, kInk);
}

}  // namespace

Canvas drawSystemGraphic()
{
    Canvas c(160, 80, kClear);
    // Window background: a deep blue gradient with a faint dither.
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            int shade = 4 - (y * 3) / 32;
            if (((x + y) & 1) && (y * 3) % 32 >= 24) shade -= 1;
            c.set(x, y, C(RNavy, shade));
        }
    // Frame: an ink line, a gold line, a darker gold line; inside left clear.
    const int fx = 32;
    for (int i = 0; i < 32; ++i)
        for (int j = 0; j < 32; ++j) {
            int d = std::min(std::min(i, j), std::min(31 - i, 31 - j));
            uint8_t col = kClear;
            if (d == 0) col = kInk;
            else if (d == 1) col = C(RGold, 6);
            else if (d == 2) col = C(RGold, 3);
            bool corner = (i < 2 && j < 2) || (i > 29 && j < 2) || (i < 2 && j > 29) || (i > 29 && j > 29);
            if (corner) col = (i == 1 || i == 30) && (j == 1 || j == 30) ? kInk : kClear;
            c.set(fx + i, j, col);
        }
    // Corner studs.
    for (int cx : {fx + 2, fx + 27})
        for (int cy : {2, 27}) {
            c.rect(cx, cy, 3, 3, C(RGold, 5));
            c.set(cx, cy, C(RGold, 7));
        }
    arrow(c, 40, 8, true);
    arrow(c, 40, 16, false);
    // Cursor, two frames: a rounded light border with a faint inner line.
    for (int f = 0; f < 2; ++f) {
        int cx = 64 + 32 * f;
        for (int i = 0; i < 32; ++i)
            for (int j = 0; j < 32; ++j) {
                int d = std::min(std::min(i, j), std::min(31 - i, 31 - j));
                bool corner = (i == 0 || i == 31) && (j == 0 || j == 31);
                uint8_t col = kClear;
                if (d == 0 && !corner) col = f == 0 ? C(RIce, 7) : C(RIce, 5);
                else if (d == 1) col = f == 0 ? C(RWater, 5) : C(RWater, 4);
                c.set(cx + i, j, col);
            }
    }
    // Small marks, one per 8x8 cell: column 0 better (up), 1 worse (down),
    // 2 equal, 3 a star; the rows repeat them in fainter shades.
    for (int r = 0; r < 4; ++r) {
        int x = 128, y = 8 * r;
        c.polygon({{x + 1, y + 6}, {x + 4, y + 1}, {x + 7, y + 6}}, C(RGrass, 6 - r));
        c.polygon({{x + 9, y + 1}, {x + 12, y + 6}, {x + 15, y + 1}}, C(RRed, 5 - r / 2));
        c.rect(x + 17, y + 2, 6, 1, C(RGrey, 7 - r));
        c.rect(x + 17, y + 5, 6, 1, C(RGrey, 7 - r));
        c.polygon({{x + 25, y + 7}, {x + 26, y + 3}, {x + 27, y + 7}}, C(RGold, 6 - r / 2));
        c.hline(x + 24, x + 29, y + 3, C(RGold, 6 - r / 2));
        c.vline(x + 26, y + 1, y + 3, C(RGold, 6 - r / 2));
    }
    c.outline(128, 0, 32, 32, kInk);
    // Menu background colour (pixel (0, 32)) and the text shadow index
    // (pixel (16, 32)).
    c.rect(0, 32, 16, 16, C(RNavy, 1));
    c.rect(16, 32, 16, 16, kInk);
    for (int d = 0; d < 10; ++d) digit(c, 32 + 8 * d, 32, d, RSnow);
    {  // colon
        c.rect(114, 37, 3, 2, C(RSnow, 7));
        c.rect(114, 42, 3, 2, C(RSnow, 7));
        c.outline(112, 32, 8, 16, kInk);
    }
    // Vehicle shadow, two layers.
    c.ellipse(130, 38, 12, 6, C(RSlate, 1));
    c.ellipse(148, 39, 8, 4, kInk);
    // Text colours 0..19.
    swatch(c, 0, RSnow, 7, 5);       // normal
    swatch(c, 1, RIce, 7, 4);        // system words
    swatch(c, 2, ROrange, 7, 4);     // crisis
    swatch(c, 3, RGrey, 4, 3);       // disabled
    swatch(c, 4, RGrass, 7, 4);      // good
    swatch(c, 5, RRed, 6, 4);        // bad
    swatch(c, 6, RGold, 7, 5);       // gold
    swatch(c, 7, RTeal, 7, 5);
    swatch(c, 8, RLilac, 7, 5);
    swatch(c, 9, RPink, 7, 5);
    swatch(c, 10, RSand, 7, 5);
    swatch(c, 11, RWater, 7, 5);
    swatch(c, 12, RLeaf, 7, 5);
    swatch(c, 13, RPurple, 7, 5);
    swatch(c, 14, RFire, 7, 5);
    swatch(c, 15, RBlueRoof, 7, 5);
    swatch(c, 16, RMoss, 7, 5);
    swatch(c, 17, RRoof, 7, 5);
    swatch(c, 18, RStone, 7, 5);
    swatchSpecial(c, 19, kInk);
    return c;
}

Canvas drawSystem2Graphic()
{
    Canvas c(80, 96, kClear);
    // Target pointer: a gold arrow pointing down, bobbing.
    for (int f = 0; f < 3; ++f) {
        int x = 16 * f, y = f == 1 ? 1 : 0;
        c.polygon({{x + 3, y + 4}, {x + 13, y + 4}, {x + 8, y + 12}}, C(RGold, 6));
        c.polygon({{x + 5, y + 4}, {x + 8, y + 4}, {x + 8, y + 10}}, C(RGold, 7));
        c.rect(x + 6, y + 1, 4, 3, C(RGold, 5));
        c.outline(x, 0, 16, 16, kInk);
    }
    // Active-hero marker: a pale triangle that pulses.
    for (int f = 0; f < 3; ++f) {
        int x = 16 * f, y = 16;
        int shade = 5 + (f == 1 ? 2 : f == 2 ? 1 : 0);
        c.polygon({{x + 4, y + 5}, {x + 12, y + 5}, {x + 8, y + 11}}, C(RIce, shade));
        c.outline(x, y, 16, 16, kInk);
    }
    // Gauges: hit points (green), skill points (blue), time (gold).
    const int fillRamp[3] = {RGrass, RWater, RGold};
    const int partRamp[3] = {ROrange, RTeal, RSand};
    for (int k = 0; k < 3; ++k) {
        int row = 32 + 16 * k;
        // Left cap: the right 4 pixels of its cell, drawn just left of the bar.
        c.rect(12, row + 5, 4, 6, kInk);
        c.rect(13, row + 6, 3, 4, C(RSlate, 2));
        // Body: the empty track.
        c.rect(16, row + 5, 16, 6, kInk);
        c.rect(16, row + 6, 16, 4, C(RSlate, 1));
        // Right cap.
        c.rect(32, row + 5, 4, 6, kInk);
        c.rect(32, row + 6, 3, 4, C(RSlate, 2));
        // Partial and full fills: the bar's inside only.
        for (int i = 0; i < 4; ++i) {
            c.hline(48, 63, row + 6 + i, C(partRamp[k], 6 - i));
            c.hline(64, 79, row + 6 + i, C(fillRamp[k], 7 - i));
        }
    }
    // Number digits for damage pop-ups.
    for (int d = 0; d < 10; ++d) digit(c, 8 * d, 80, d, RSnow);
    return c;
}

}  // namespace tools
