#pragma once
// Drawing helpers for the sample game's artwork: an 8-bit indexed canvas with
// its palette, the shared palette of colour ramps every sheet uses, simple
// shapes, outlines and a deterministic noise source. Everything here works on
// palette indices; nothing depends on the clock or on a random generator, so
// the same calls always give the same bytes.
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace tools {

struct Rgb {
    uint8_t r = 0, g = 0, b = 0;
    bool operator==(const Rgb&) const = default;
};
using Palette = std::array<Rgb, 256>;

// The colour ramps of the shared palette. Every ramp holds kShades shades,
// 0 the darkest, kShades - 1 the lightest.
enum Ramp : int {
    RGrey, RStone, RWood, RDirt, RSkin, RRed, ROrange, RGold, RGrass, RLeaf,
    RTeal, RWater, RNavy, RPurple, RPink, RSand, RSlate, ROlive, RRoof, RBlueRoof,
    RIce, RLilac, RBlond, RHair, RSnow, RFire, RPlum, RMoss,
    kRampCount
};
inline constexpr int kShades = 8;
inline constexpr int kFirstRampIndex = 16;

// Special indices of the shared palette.
inline constexpr uint8_t kClear = 0;    // transparent key, a magenta used nowhere else
inline constexpr uint8_t kInk = 1;      // near-black outline
inline constexpr uint8_t kWhite = 2;    // pure white
inline constexpr uint8_t kBlack = 3;    // pure black

// Index of a ramp shade (shade clamped to the ramp).
uint8_t C(int ramp, int shade);
// Ramp and shade of an index of the shared palette (-1 for the specials).
int rampOf(uint8_t index);
int shadeOf(uint8_t index);
// The same ramp `delta` shades lighter (positive) or darker; specials stay.
uint8_t shift(uint8_t index, int delta);

const Palette& sharedPalette();

// Deterministic hash noise.
uint32_t hash3(int x, int y, int seed);
// 0..n-1 from the hash.
int noise(int x, int y, int seed, int n);

class Canvas {
public:
    Canvas() = default;
    Canvas(int width, int height, uint8_t fill = kClear);

    int width() const { return w_; }
    int height() const { return h_; }
    const std::vector<uint8_t>& pixels() const { return px_; }
    std::vector<uint8_t>& pixels() { return px_; }
    Palette palette = sharedPalette();

    bool inside(int x, int y) const { return x >= 0 && y >= 0 && x < w_ && y < h_; }
    uint8_t get(int x, int y) const { return inside(x, y) ? px_[size_t(y) * w_ + x] : kClear; }
    void set(int x, int y, uint8_t c)
    {
        if (inside(x, y)) px_[size_t(y) * w_ + x] = c;
    }
    // Sets only where the clip rectangle (when set) allows.
    void plot(int x, int y, uint8_t c);

    void fill(uint8_t c);
    void rect(int x, int y, int w, int h, uint8_t c);
    void frameRect(int x, int y, int w, int h, uint8_t c);
    void hline(int x0, int x1, int y, uint8_t c);
    void vline(int x, int y0, int y1, uint8_t c);
    void line(int x0, int y0, int x1, int y1, uint8_t c);
    // Filled ellipse inside the box (x, y, w, h).
    void ellipse(int x, int y, int w, int h, uint8_t c);
    void ellipseOutline(int x, int y, int w, int h, uint8_t c);
    void disc(int cx, int cy, int r, uint8_t c);
    void polygon(const std::vector<std::pair<int, int>>& points, uint8_t c);
    // Applies f(x, y, old) -> new to every pixel of the box.
    void apply(int x, int y, int w, int h, const std::function<uint8_t(int, int, uint8_t)>& f);
    // Copies a region of another canvas; `keyed` skips index 0.
    void blit(const Canvas& src, int sx, int sy, int w, int h, int dx, int dy, bool keyed = true);
    void blitMirrored(const Canvas& src, int sx, int sy, int w, int h, int dx, int dy, bool keyed = true);
    Canvas crop(int x, int y, int w, int h) const;
    // Gives every clear pixel of the box that touches a drawn one (4-neighbour,
    // inside the box) the colour `ink`, or the neighbour's own ramp darkened by
    // `darken` shades when ink is kClear.
    void outline(int x, int y, int w, int h, uint8_t ink = kClear, int darken = 4);
    // Darkens (delta < 0) or lightens every drawn pixel of the box.
    void shade(int x, int y, int w, int h, int delta);
    // Replaces one index by another inside the box.
    void recolor(int x, int y, int w, int h, uint8_t from, uint8_t to);

    // Limits plot() to a rectangle; clip(-1...) lifts it.
    void clip(int x, int y, int w, int h);
    void unclip();

private:
    int w_ = 0, h_ = 0;
    std::vector<uint8_t> px_;
    int cx0_ = 0, cy0_ = 0, cx1_ = 1 << 30, cy1_ = 1 << 30;
};

// A tiny 3x5 pixel font (digits, capitals and a few signs) for labels that
// artwork draws itself (signs, the logo's small print).
void drawTinyText(Canvas& c, int x, int y, const std::string& text, uint8_t colour);
// A 5x7 capital font drawn `scale` times enlarged; colourOf(row 0..7*scale-1)
// picks the colour by row so letters can carry a gradient. Returns the width.
int drawBigText(Canvas& c, int x, int y, const std::string& text, int scale,
                const std::function<uint8_t(int)>& colourOf);
int bigTextWidth(const std::string& text, int scale);
// Draws 1-bit art rows ('#' or any non-space, non-'.' character = on) at (x, y)
// with one colour per character given in `colours` ("#:col" pairs) or `on`.
void drawArt(Canvas& c, int x, int y, const std::vector<std::string>& rows,
             const std::function<uint8_t(char)>& colourOf);

}  // namespace tools
