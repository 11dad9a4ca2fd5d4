// Full-screen pictures: the title and game-over screens, the battle
// backdrops, the sky panorama, the frame graphic and the two event pictures.
#include <cmath>

#include "tools/sample/Art.h"

namespace tools {

namespace {

// Paints the still pictures in code and returns each as a new canvas. Small helpers lay gradients,
// hills, clouds, stars and a castle onto a canvas they are handed, and the draw functions call
// them from back to front, so the order of calls decides what hides what. Scatter comes from noise
// calls with fixed seed numbers, a separate channel number keeping the draws for one object apart.
// Where a function takes a picture number, any value it doesn't test for gives its last picture.
constexpr double kPi = 3.14159265358979323846;

// Vertical gradient over ramp shades with an ordered dither between bands.
void gradient(Canvas& c, int x, int y, int w, int h, int ramp, int fromShade, int toShade)
{
    static const int bayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
    for (int j = 0; j < h; ++j) {
        // A single row would divide by zero, so it simply takes the start shade.
        double t = h > 1 ? double(j) / (h - 1) : 0;
        double s = fromShade + (toShade - fromShade) * t;
        int base = int(std::floor(s));
        double frac = s - base;
        for (int i = 0; i < w; ++i) {
            // The fraction between two shades decides how many pixels of each 4x4 cell take the
            // higher one. At 0.25 the product is 4, which beats thresholds 0 to 3, so 4 of 16
            // pixels go up. At 0 none do.
            int sh = base + (frac * 16 > bayer[j & 3][i & 3] ? 1 : 0);
            c.set(x + i, y + j, C(ramp, sh));
        }
    }
}

// A ridge line of hills: height at column x from a sum of sines.
void hills(Canvas& c, int baseY, int amp, double freq, double phase, int ramp, int shade, int bottom)
{
    for (int x = 0; x < c.width(); ++x) {
        // The second, faster wave has 0.4 of the height and breaks up the regular rhythm. Together
        // they stay within 1.4 * amp of baseY: for amp 18 at row 120 the ridge lies between rows
        // 95 and 145.
        double h = std::sin(x * freq + phase) * amp + std::sin(x * freq * 2.3 + phase * 1.7) * amp * 0.4;
        int top = baseY - int(h);
        // The top pixel of each column is one shade lighter, as a lit rim. A column whose ridge
        // falls at or below bottom is not drawn at all.
        for (int y = top; y < bottom; ++y) c.set(x, y, C(ramp, y == top ? shade + 1 : shade));
    }
}

// Every measure derives from w. For w = 60 a flat base of 60x20 starts 10 rows below y, two puffs
// of 30x20 overlap it, and the line closes the base along its last row, y + 29. The right puff
// rises w / 10 above y, so leave room there.
void cloud(Canvas& c, int x, int y, int w, int shade)
{
    c.ellipse(x, y + w / 6, w, w / 3, C(RSnow, shade - 1));
    c.ellipse(x + w / 6, y, w / 2, w / 3, C(RSnow, shade));
    c.ellipse(x + w / 3, y - w / 10, w / 2, w / 3, C(RSnow, shade));
    c.hline(x + w / 8, x + w - w / 8, y + w / 6 + w / 3 - 1, C(RIce, 5));
}

void stars(Canvas& c, int count, int maxY, int seed)
{
    for (int i = 0; i < count; ++i) {
        int x = noise(i, 0, seed, c.width()), y = noise(i, 1, seed, maxY);
        c.set(x, y, noise(i, 2, seed, 3) == 0 ? C(RSnow, 7) : C(RIce, 6));
    }
}

// x is the left wall and baseY the first row below the walls. The building is 80 wide, the tower
// roofs stick out 3 more on each side, and the flagpole reaches up to baseY - 100.
void castle(Canvas& c, int x, int baseY, uint8_t body, uint8_t dark, uint8_t window)
{
    // Keep and two towers with battlements.
    c.rect(x + 20, baseY - 50, 40, 50, body);
    c.rect(x, baseY - 70, 20, 70, body);
    c.rect(x + 60, baseY - 64, 20, 64, body);
    c.polygon({{x - 3, baseY - 70}, {x + 10, baseY - 92}, {x + 23, baseY - 70}}, dark);
    c.polygon({{x + 57, baseY - 64}, {x + 70, baseY - 86}, {x + 83, baseY - 64}}, dark);
    for (int i = 0; i < 5; ++i) c.rect(x + 21 + i * 8, baseY - 54, 5, 4, body);
    c.rect(x + 34, baseY - 20, 12, 20, dark);
    c.ellipse(x + 34, baseY - 26, 12, 12, dark);
    for (int wx : {x + 7, x + 67}) c.rect(wx, baseY - 50, 5, 8, window);
    c.rect(x + 28, baseY - 40, 4, 6, window);
    c.rect(x + 48, baseY - 40, 4, 6, window);
    c.vline(x + 10, baseY - 100, baseY - 92, dark);
    c.rect(x + 11, baseY - 100, 6, 4, C(RRed, 4));
}

}  // namespace

Canvas drawTitleScreen()
{
    Canvas c(320, 240);
    gradient(c, 0, 0, 320, 150, RNavy, 1, 5);
    stars(c, 70, 90, 301);
    c.disc(286, 28, 12, C(RSnow, 7));
    // The crescent is what remains of the pale disc after a second one in navy shade 1, the shade
    // the sky gradient starts with, covers its upper right. Change the two together.
    c.disc(291, 25, 11, C(RNavy, 1));  // crescent moon
    hills(c, 120, 18, 0.021, 0.5, RSlate, 2, 240);
    hills(c, 150, 12, 0.035, 2.0, RLeaf, 1, 240);
    // Drawn between two hill layers: its foot covers the ridge behind, and the hills that follow
    // lie in front.
    castle(c, 200, 150, C(RSlate, 1), C(RNavy, 0), C(RGold, 6));
    hills(c, 178, 8, 0.05, 4.0, RLeaf, 2, 240);
    gradient(c, 0, 190, 320, 50, RLeaf, 2, 0);
    // Title lettering with a gold gradient and a dark shadow.
    const std::string title = "VELMOR";
    int scale = 5;
    int w = bigTextWidth(title, scale);
    int x = (320 - w) / 2, y = 34;
    drawBigText(c, x + 3, y + 3, title, scale, [](int) { return kInk; });
    // Must follow the shadow, which would otherwise cover it. The shade falls with r from 7 at the
    // top to 4 at r = 34, as 34 * 4 / 35 = 3.
    drawBigText(c, x, y, title, scale, [&](int r) { return C(RGold, 7 - r * 4 / (7 * scale)); });
    c.outline(x - 2, y - 2, w + 8, 7 * scale + 8, kInk);
    const std::string sub = "QUEST OF THE SEVEN LIGHTS";
    // Centring assumes 4 pixels per character: 25 characters take 100 pixels and start at column
    // 110.
    drawTinyText(c, (320 - int(sub.size()) * 4) / 2, y + 7 * scale + 10, sub, C(RIce, 7));
    return c;
}

Canvas drawGameOverScreen()
{
    Canvas c(320, 240);
    gradient(c, 0, 0, 320, 240, RPlum, 0, 2);
    stars(c, 30, 120, 311);
    // A sword planted in the ground.
    c.rect(0, 190, 320, 50, kInk);
    hills(c, 192, 4, 0.04, 1.0, RSlate, 0, 240);
    // The blade ends at row 196 and is painted after the ground, so its tip shows in front of the
    // hill line.
    c.polygon({{156, 120}, {164, 120}, {162, 196}, {158, 196}}, C(RGrey, 4));
    c.vline(160, 122, 194, C(RGrey, 6));
    c.rect(144, 112, 32, 5, C(RGold, 4));
    c.rect(157, 96, 6, 16, C(RWood, 2));
    c.disc(160, 94, 4, C(RGold, 5));
    c.outline(140, 88, 40, 112, kInk);
    const std::string text = "GAME OVER";
    int scale = 4;
    int w = bigTextWidth(text, scale);
    int x = (320 - w) / 2, y = 40;
    drawBigText(c, x + 2, y + 2, text, scale, [](int) { return kInk; });
    drawBigText(c, x, y, text, scale, [&](int r) { return C(RRed, 6 - r * 3 / (7 * scale)); });
    return c;
}

Canvas drawBackdrop(int which)
{
    Canvas c(320, 160);
    if (which == 0) {  // grass field
        gradient(c, 0, 0, 320, 100, RWater, 6, 4);
        cloud(c, 30, 14, 60, 7);
        cloud(c, 200, 24, 80, 7);
        hills(c, 70, 10, 0.02, 0.3, RLeaf, 2, 100);
        hills(c, 84, 7, 0.035, 1.9, RGrass, 3, 110);
        // The ground starts at row 95, just under the lowest point of the near hills (84 + 9 =
        // 93), so no sky shows between them. It also paints over the lower part of both hill
        // layers.
        gradient(c, 0, 95, 320, 65, RGrass, 4, 5);
        for (int i = 0; i < 120; ++i) {
            int x = noise(i, 0, 401, 320), y = 100 + noise(i, 1, 401, 60);
            c.set(x, y, C(RGrass, 6));
            c.set(x, y + 1, C(RGrass, 3));
        }
        // Distant trees along the horizon.
        for (int i = 0; i < 9; ++i) {
            int x = 10 + i * 36 + noise(i, 3, 402, 12), y = 84 + noise(i, 4, 402, 6);
            c.ellipse(x, y - 14, 14, 16, C(RLeaf, 2));
            c.ellipse(x + 2, y - 13, 6, 6, C(RLeaf, 3));
            c.rect(x + 6, y, 2, 4, C(RWood, 1));
        }
    } else if (which == 1) {  // cave
        gradient(c, 0, 0, 320, 160, RSlate, 0, 2);
        for (int i = 0; i < 14; ++i) {
            int x = i * 24 + noise(i, 0, 411, 10), len = 10 + noise(i, 1, 411, 30);
            c.polygon({{x, 0}, {x + 12, 0}, {x + 6, len}}, C(RSlate, 1));
            c.line(x + 3, 0, x + 6, len - 2, C(RSlate, 3));
        }
        gradient(c, 0, 100, 320, 60, RSlate, 2, 3);
        // Drawn after the floor and cut off at row 104, this ridge breaks up the straight line
        // where floor and wall meet.
        hills(c, 102, 6, 0.05, 0.7, RSlate, 1, 104);
        for (int i = 0; i < 8; ++i) {
            int x = 10 + i * 40 + noise(i, 5, 412, 16);
            c.polygon({{x, 100}, {x + 8, 70 + noise(i, 6, 412, 14)}, {x + 16, 100}}, C(RSlate, 2));
        }
        for (int i = 0; i < 6; ++i) {  // glowing crystals
            int x = 20 + i * 52 + noise(i, 7, 413, 20), y = 110 + noise(i, 8, 413, 40);
            c.polygon({{x, y}, {x + 3, y - 9}, {x + 6, y}}, C(RTeal, 5));
            c.set(x + 3, y - 6, C(RTeal, 7));
        }
    } else {  // town
        gradient(c, 0, 0, 320, 96, RWater, 6, 5);
        cloud(c, 120, 10, 70, 7);
        for (int i = 0; i < 6; ++i) {
            // Houses repeat every 56 pixels, and each outline box is 50 wide, so neighbouring
            // boxes never touch. The sixth house starts at 286 and runs past the right edge of the
            // picture.
            int x = i * 56 + 6, w = 40, h = 34 + noise(i, 0, 421, 12);
            int base = 96;
            c.rect(x, base - h, w, h, C(RSand, 6));
            c.polygon({{x - 4, base - h}, {x + w / 2, base - h - 20}, {x + w + 4, base - h}}, C(i % 2 ? RBlueRoof : RRoof, 3));
            c.rect(x + 8, base - h + 8, 8, 8, C(RWater, 4));
            c.rect(x + w - 14, base - 16, 8, 16, C(RWood, 2));
            c.outline(x - 5, base - h - 21, w + 10, h + 22, kInk);
        }
        gradient(c, 0, 96, 320, 64, RStone, 5, 4);
        for (int y = 100; y < 160; y += 6)
            for (int x = (y / 6) % 2 * 6; x < 320; x += 12) c.hline(x, x + 8, y, C(RStone, 3));
    }
    return c;
}

Canvas drawPanorama()
{
    Canvas c(320, 240);
    gradient(c, 0, 0, 320, 240, RWater, 3, 6);
    // Clouds placed so they wrap around the right edge.
    const int cl[][3] = {{20, 40, 70}, {150, 90, 90}, {260, 30, 60}, {90, 170, 80}, {230, 200, 100}};
    for (auto& k : cl) {
        // Each cloud goes onto a scratch canvas first, because only the copy below can wrap. The
        // 60 wide cloud at 260 covers columns 265 to 324, and the last five come out at 0 to 4.
        // Rows don't wrap: the lowest start, 200, plus 39 just reaches row 239.
        Canvas t(120, 40);
        cloud(t, 5, 12, k[2], 7);
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 120; ++x) {
                uint8_t v = t.get(x, y);
                if (v != kClear) c.set((k[0] + x) % 320, k[1] + y, v);
            }
    }
    return c;
}

Canvas drawFrameGraphic()
{
    Canvas c(320, 240, kClear);
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 320; ++x) {
            // Distance to the nearest edge, 0 on the rim. Every ring of the frame is chosen by it,
            // and pixels from 8 inward stay clear so that the frame is hollow.
            int d = std::min(std::min(x, y), std::min(319 - x, 239 - y));
            if (d >= 8) continue;
            uint8_t v = C(RWood, 3 + (d == 1 || d == 6 ? 2 : 0) - (d == 7 ? 2 : 0));
            if (d == 0) v = kInk;
            // The two gold rings carry diagonal stripes, since x + y changes shade every 4 pixels.
            if (d == 3 || d == 4) v = ((x + y) / 4) % 2 ? C(RGold, 5) : C(RGold, 4);
            c.set(x, y, v);
        }
    // The corner plates come after the rings and cover their joints. 304 and 224 are the picture
    // size less the 16 pixels of a plate.
    for (int cx : {0, 304})
        for (int cy : {0, 224}) {
            c.rect(cx, cy, 16, 16, C(RGold, 4));
            c.disc(cx + 8, cy + 8, 5, C(RRed, 4));
            c.disc(cx + 7, cy + 7, 2, C(RRed, 6));
            c.frameRect(cx, cy, 16, 16, kInk);
        }
    return c;
}

Canvas drawPicture(int which)
{
    if (which == 0) {  // a letter on parchment
        Canvas c(160, 120, kClear);
        c.rect(6, 6, 148, 108, C(RSand, 6));
        for (int y = 6; y < 114; ++y)
            for (int x = 6; x < 154; ++x)
                if (noise(x, y, 501, 12) == 0) c.set(x, y, C(RSand, 5));
        c.frameRect(6, 6, 148, 108, C(RSand, 3));
        for (int line = 0; line < 8; ++line) {
            int y = 20 + line * 11;
            // The last line is cut to 50 pixels and ends at column 69, well clear of the seal on
            // the right.
            int len = line == 7 ? 50 : 110 - noise(line, 0, 502, 20);
            for (int x = 20; x < 20 + len; ++x) {
                // The wobble is -1, 0 or 1 row. Adding the line number shifts the wave, so the
                // lines don't all wobble alike.
                int wob = int(std::lround(std::sin(x * 0.9 + line) * 1.2));
                if (noise(x, line, 503, 6) != 0) c.set(x, y + wob, C(RWood, 1));
            }
        }
        c.disc(130, 96, 8, C(RRed, 3));  // wax seal
        c.disc(129, 95, 4, C(RRed, 5));
        c.outline(0, 0, 160, 120, kInk);
        return c;
    }
    // A large glowing crystal.
    Canvas c(96, 128, kClear);
    // Seven discs from radius 40 down to 4, the large dark ones first so that the smaller, lighter
    // ones stay visible on top. The shade goes from 5 - 4 = 1 outside to 5 in the middle.
    for (int r = 40; r > 0; r -= 6) c.ellipse(48 - r, 64 - r, 2 * r, 2 * r, C(RTeal, 5 - r / 10));
    // The facets come from overpainting: the whole stone in shade 3, the left half in 5, then the
    // centre in 6. Only the right flank keeps the dark shade.
    c.polygon({{48, 8}, {76, 56}, {48, 120}, {20, 56}}, C(RTeal, 3));
    c.polygon({{48, 8}, {48, 120}, {20, 56}}, C(RTeal, 5));
    c.polygon({{48, 8}, {60, 56}, {48, 120}, {36, 56}}, C(RTeal, 6));
    c.line(36, 40, 46, 16, C(RSnow, 7));
    c.line(37, 42, 47, 18, C(RSnow, 7));
    c.outline(0, 0, 96, 128, kClear, 3);
    return c;
}

}  // namespace tools
