/*
 * Draws pixel art as 8-bit palette indices, so picking a colour means picking a ramp and a shade
 * rather than an RGB value. buildPalette lays the index space out as 16 special entries, then the
 * ramps at kShades entries each, then a grey tail, and C, rampOf, shadeOf and shift do arithmetic
 * on that layout. Shapes, blits, apply and the text and art helpers all end in Canvas::plot, which
 * tests the clip rectangle and passes on to set, which drops anything off the canvas. Canvas::fill
 * and Canvas::outline write without the clip test. The clip stays in force between calls until
 * clip or unclip changes it.
 */
#include "tools/sample/ArtCanvas.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace tools {

namespace {

// Recipe from which buildPalette derives the kShades colours of one ramp. Hues are degrees and the
// other amounts are percentages, divided by 100 before they reach hsv.
struct RampSpec {
    int hue;          // degrees
    int sat;          // percent at the middle shade
    int lo, hi;       // value (percent) of the darkest and the lightest shade
    int hueShift;     // degrees the darkest shade leans toward blue and the lightest toward yellow
};

// One entry per Ramp, in order.
constexpr RampSpec kRamps[kRampCount] = {
    {220, 8, 12, 97, 10},    // RGrey
    {30, 14, 14, 90, 12},    // RStone
    {26, 58, 12, 82, 10},    // RWood
    {32, 48, 16, 88, 8},     // RDirt
    {22, 40, 30, 98, 6},     // RSkin
    {356, 72, 16, 96, 10},   // RRed
    {24, 80, 20, 98, 10},    // ROrange
    {46, 78, 22, 99, 6},     // RGold
    {92, 62, 14, 90, 18},    // RGrass
    {128, 55, 10, 80, 16},   // RLeaf
    {170, 55, 12, 90, 10},   // RTeal
    {204, 66, 16, 98, 12},   // RWater
    {226, 60, 8, 80, 10},    // RNavy
    {274, 46, 12, 90, 14},   // RPurple
    {334, 46, 24, 99, 8},    // RPink
    {44, 32, 30, 98, 8},     // RSand
    {212, 22, 10, 84, 10},   // RSlate
    {70, 45, 12, 80, 10},    // ROlive
    {6, 62, 14, 88, 12},     // RRoof
    {214, 46, 14, 88, 10},   // RBlueRoof
    {190, 36, 30, 99, 8},    // RIce
    {250, 30, 20, 96, 10},   // RLilac
    {44, 62, 30, 99, 6},     // RBlond
    {20, 50, 8, 66, 8},      // RHair
    {210, 7, 58, 100, 4},    // RSnow
    {16, 92, 30, 100, 34},   // RFire
    {292, 58, 8, 70, 10},    // RPlum
    {108, 34, 14, 84, 14},   // RMoss
};

// Converts hue in degrees and saturation and value in 0..1 to RGB. c is the spread between the
// strongest and weakest channel, x the channel in between, and m the amount added to all three to
// reach v. For hsv(30, 1, 1), x is 0.5 and the result is (255, 128, 0).
Rgb hsv(double h, double s, double v)
{
    // The ramp code may pass a hue just past either end of the circle, such as 366, which becomes
    // 6 here. Adding 360 first matters because fmod keeps the sign of a negative argument.
    h = std::fmod(h + 360.0, 360.0);
    double c = v * s;
    double x = c * (1 - std::fabs(std::fmod(h / 60.0, 2.0) - 1));
    double m = v - c;
    double r = 0, g = 0, b = 0;
    switch (int(h / 60.0)) {
    case 0: r = c, g = x; break;
    case 1: r = x, g = c; break;
    case 2: g = c, b = x; break;
    case 3: g = x, b = c; break;
    case 4: r = x, b = c; break;
    default: r = c, b = x; break;
    }
    // Rounds to nearest and clamps before narrowing, so a tiny floating-point excess cannot wrap
    // round in uint8_t.
    auto byte = [](double t) { return uint8_t(std::clamp(int(std::lround(t * 255.0)), 0, 255)); };
    return {byte(r + m), byte(g + m), byte(b + m)};
}

// Fills all 256 entries in index order. The layout must agree with C and rampOf, which recompute
// positions from the same constants.
Palette buildPalette()
{
    Palette p{};
    p[kClear] = {255, 0, 255};
    p[kInk] = {22, 18, 30};
    p[kWhite] = {255, 255, 255};
    p[kBlack] = {0, 0, 0};
    // The unnamed entries below the first ramp become plain greys, from 64 at index 4 to 240 at
    // index 15. rampOf reports -1 for them, as for the named specials.
    for (int i = 4; i < kFirstRampIndex; ++i) p[i] = {uint8_t(i * 16), uint8_t(i * 16), uint8_t(i * 16)};
    for (int r = 0; r < kRampCount; ++r) {
        const RampSpec& s = kRamps[r];
        for (int k = 0; k < kShades; ++k) {
            double t = double(k) / (kShades - 1);  // 0 dark .. 1 light
            // Value rises linearly from lo to hi: RWood (12 to 82) at k = 3 gives 12 + 70 * 3 / 7
            // = 42 percent.
            double v = (s.lo + (s.hi - s.lo) * t) / 100.0;
            // Saturation peaks in the middle shades and falls off toward the
            // highlights; dark shades keep most of it.
            double sat = s.sat / 100.0 * (1.08 - 0.5 * t * t) * (0.85 + 0.3 * (1 - std::fabs(t - 0.45)));
            // The factor above is about 1.10 at the darkest shade, 1.14 at k = 2 and 0.57 at the
            // lightest. A strong ramp such as RFire, at 92 percent, would pass 1.0 without this
            // clamp.
            sat = std::clamp(sat, 0.0, 1.0);
            // Dark shades lean toward blue-violet, light ones toward yellow.
            double towardBlue = (240.0 - s.hue);
            double towardYellow = (60.0 - s.hue);
            // Turns a hue difference into the shorter way round the circle. From red at 356 to
            // yellow at 60 the raw difference is -296, which wraps to 64, so the hue climbs
            // through 360 instead of running back through blue.
            auto wrap = [](double d) {
                while (d > 180) d -= 360;
                while (d < -180) d += 360;
                return d;
            };
            towardBlue = wrap(towardBlue);
            towardYellow = wrap(towardYellow);
            double h = s.hue;
            // The lean is full at either end of the ramp and fades to nothing towards t = 0.5.
            // Taking the smaller of the distance and hueShift keeps the hue from overshooting its
            // target: RLilac at 250 with a shift of 10 stops at exactly 240.
            if (t < 0.5)
                h += (towardBlue > 0 ? 1 : -1) * std::min(std::fabs(towardBlue), double(s.hueShift)) * (0.5 - t) * 2;
            else
                h += (towardYellow > 0 ? 1 : -1) * std::min(std::fabs(towardYellow), double(s.hueShift)) * (t - 0.5) * 2;
            p[kFirstRampIndex + r * kShades + k] = hsv(h, sat, v);
        }
    }
    // Remaining entries: a grey ramp for the screens' gradients.
    for (int i = kFirstRampIndex + kRampCount * kShades; i < 256; ++i) {
        // With 28 ramps of 8 shades the tail is indices 240 to 255, so v climbs in steps of 17
        // from 0 to 255. The max keeps the divisor from being 0 should the ramps ever leave index
        // 255 as the sole entry.
        int v = (i - (kFirstRampIndex + kRampCount * kShades)) * 255 / std::max(1, 255 - (kFirstRampIndex + kRampCount * kShades));
        p[i] = {uint8_t(v), uint8_t(v), uint8_t(std::min(255, v + 8))};
    }
    return p;
}

}  // namespace

// Both arguments are clamped, so the result is an index inside some ramp whatever is passed.
// C(RStone, 9) becomes shade 7 of ramp 1: 16 + 8 + 7 = 31.
uint8_t C(int ramp, int shade)
{
    shade = std::clamp(shade, 0, kShades - 1);
    ramp = std::clamp(ramp, 0, kRampCount - 1);
    return uint8_t(kFirstRampIndex + ramp * kShades + shade);
}

// Inverse of C: index 31 gives 15 / 8 = 1, and shadeOf gives 15 % 8 = 7. The grey tail after the
// ramps yields -1 too, not just the low indices.
int rampOf(uint8_t index)
{
    if (index < kFirstRampIndex || index >= kFirstRampIndex + kRampCount * kShades) return -1;
    return (index - kFirstRampIndex) / kShades;
}

int shadeOf(uint8_t index)
{
    if (rampOf(index) < 0) return -1;
    return (index - kFirstRampIndex) % kShades;
}

// Steps past the end of a ramp stop at its last shade, so shifting up and back down need not
// restore the index: 31 shifted by 1 stays 31, then by -1 becomes 30.
uint8_t shift(uint8_t index, int delta)
{
    int r = rampOf(index);
    if (r < 0) return index;
    return C(r, shadeOf(index) + delta);
}

// The function-local static is built on the first call, so a Canvas constructed during static
// initialisation elsewhere still gets a finished palette.
const Palette& sharedPalette()
{
    static const Palette palette = buildPalette();
    return palette;
}

// Casting to uint32_t first makes negative coordinates and overflow wrap in a defined way. The
// shifts and multiplications then spread the input bits, so neighbouring pixels get unrelated
// values. Changing a constant changes all artwork that draws on this noise.
uint32_t hash3(int x, int y, int seed)
{
    uint32_t h = uint32_t(x) * 0x8da6b343u ^ uint32_t(y) * 0xd8163841u ^ uint32_t(seed) * 0xcb1ab31fu;
    h ^= h >> 15;
    h *= 0x2c1b3c6du;
    h ^= h >> 12;
    h *= 0x297a2d39u;
    h ^= h >> 15;
    return h;
}

// An n of zero or less returns 0, which also avoids a modulo by zero.
int noise(int x, int y, int seed, int n)
{
    return n <= 0 ? 0 : int(hash3(x, y, seed) % uint32_t(n));
}

// The cast comes before the multiplication so that the pixel count is computed in size_t and not
// in int. Width and height are expected to be non-negative.
Canvas::Canvas(int width, int height, uint8_t fill) : w_(width), h_(height), px_(size_t(width) * height, fill) {}

// The clip rectangle is half-open: the left and top edges are drawn, the right and bottom ones are
// not.
void Canvas::plot(int x, int y, uint8_t c)
{
    if (x < cx0_ || y < cy0_ || x >= cx1_ || y >= cy1_) return;
    set(x, y, c);
}

// Replaces the previous rectangle; clips do not nest or intersect. The box may reach beyond the
// canvas because set checks those bounds itself.
void Canvas::clip(int x, int y, int w, int h)
{
    cx0_ = x;
    cy0_ = y;
    cx1_ = x + w;
    cy1_ = y + h;
}

// Restores the member defaults. A lower bound of 0 hides nothing, as set rejects negative
// coordinates anyway.
void Canvas::unclip()
{
    cx0_ = 0;
    cy0_ = 0;
    cx1_ = 1 << 30;
    cy1_ = 1 << 30;
}

void Canvas::fill(uint8_t c) { std::fill(px_.begin(), px_.end(), c); }

void Canvas::rect(int x, int y, int w, int h, uint8_t c)
{
    for (int j = y; j < y + h; ++j)
        for (int i = x; i < x + w; ++i) plot(i, j, c);
}

// Expects w and h of at least 1. Unlike rect, which draws nothing for an empty box, hline and
// vline swap reversed ends and would still draw.
void Canvas::frameRect(int x, int y, int w, int h, uint8_t c)
{
    hline(x, x + w - 1, y, c);
    hline(x, x + w - 1, y + h - 1, c);
    vline(x, y, y + h - 1, c);
    vline(x + w - 1, y, y + h - 1, c);
}

// Both ends are included and may come in either order; vline works the same way.
void Canvas::hline(int x0, int x1, int y, uint8_t c)
{
    if (x0 > x1) std::swap(x0, x1);
    for (int x = x0; x <= x1; ++x) plot(x, y, c);
}

void Canvas::vline(int x, int y0, int y1, uint8_t c)
{
    if (y0 > y1) std::swap(y0, y1);
    for (int y = y0; y <= y1; ++y) plot(x, y, c);
}

// Bresenham's algorithm in integers for every direction, with dy held negative so that one error
// term serves both axes. Both end points are drawn. From (0,0) to (3,1) it plots (0,0), (1,0),
// (2,1) and (3,1).
void Canvas::line(int x0, int y0, int x1, int y1, uint8_t c)
{
    int dx = std::abs(x1 - x0), sx = x0 < x1 ? 1 : -1;
    int dy = -std::abs(y1 - y0), sy = y0 < y1 ? 1 : -1;
    int err = dx + dy;
    for (;;) {
        plot(x0, y0, c);
        if (x0 == x1 && y0 == y1) break;
        // Taken once before either update, so both tests judge the same error. When both pass, the
        // step is diagonal.
        int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x0 += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y0 += sy;
        }
    }
}

namespace {
// Inside test of an ellipse fitted to the box, in doubled coordinates so the
// centre may fall between pixels.
bool inEllipse(int px, int py, int x, int y, int w, int h)
{
    if (w <= 0 || h <= 0) return false;
    // Tests (dx/w)^2 + (dy/h)^2 <= 1 multiplied out to stay in integers; the + 1 below aims at the
    // pixel centre. In a 4x4 box the corner has dx = dy = -3, and 288 > 256 leaves it out. The
    // fourth powers of the size outgrow 32 bits at a few hundred pixels, hence long long.
    long long cx2 = 2LL * x + w, cy2 = 2LL * y + h;  // doubled centre
    long long dx = 2LL * px + 1 - cx2, dy = 2LL * py + 1 - cy2;
    long long a = w, b = h;
    return dx * dx * b * b + dy * dy * a * a <= a * a * b * b;
}
}  // namespace

void Canvas::ellipse(int x, int y, int w, int h, uint8_t c)
{
    for (int j = y; j < y + h; ++j)
        for (int i = x; i < x + w; ++i)
            if (inEllipse(i, j, x, y, w, h)) plot(i, j, c);
}

// Draws the ellipse pixels that have at least one of their four neighbours outside it, so the ring
// lies within what ellipse would fill. The test is purely geometric and never reads the canvas.
void Canvas::ellipseOutline(int x, int y, int w, int h, uint8_t c)
{
    for (int j = y; j < y + h; ++j)
        for (int i = x; i < x + w; ++i) {
            if (!inEllipse(i, j, x, y, w, h)) continue;
            if (!inEllipse(i - 1, j, x, y, w, h) || !inEllipse(i + 1, j, x, y, w, h) ||
                !inEllipse(i, j - 1, x, y, w, h) || !inEllipse(i, j + 1, x, y, w, h))
                plot(i, j, c);
        }
}

// The odd box size 2r + 1 puts the centre on pixel (cx, cy). A radius of 1 fills the whole 3x3
// square, since its corners still pass the ellipse test.
void Canvas::disc(int cx, int cy, int r, uint8_t c) { ellipse(cx - r, cy - r, 2 * r + 1, 2 * r + 1, c); }

// Even-odd scanline fill: each row collects its edge crossings, sorts them and fills between
// pairs. Areas that a self-crossing outline covers twice stay empty. The right and bottom edges
// are excluded, so corners (0,0), (4,0), (4,4), (0,4) fill 4x4 pixels.
void Canvas::polygon(const std::vector<std::pair<int, int>>& pts, uint8_t c)
{
    if (pts.size() < 3) return;
    int ymin = pts[0].second, ymax = pts[0].second;
    for (auto& p : pts) {
        ymin = std::min(ymin, p.second);
        ymax = std::max(ymax, p.second);
    }
    for (int y = ymin; y <= ymax; ++y) {
        std::vector<int> xs;
        // Sampling at the row's middle means no integer vertex lies on the scanline. Each vertex
        // is thus counted consistently, and horizontal edges never match the test below, which
        // keeps y1 - y0 from being zero in the division.
        double sy = y + 0.5;
        for (size_t i = 0; i < pts.size(); ++i) {
            auto [x0, y0] = pts[i];
            auto [x1, y1] = pts[(i + 1) % pts.size()];
            if ((y0 <= sy && y1 > sy) || (y1 <= sy && y0 > sy)) {
                double t = (sy - y0) / double(y1 - y0);
                xs.push_back(int(std::floor(x0 + t * (x1 - x0) + 0.5)));
            }
        }
        std::sort(xs.begin(), xs.end());
        for (size_t i = 0; i + 1 < xs.size(); i += 2)
            for (int x = xs[i]; x < xs[i + 1]; ++x) plot(x, y, c);
    }
}

// Off-canvas pixels are skipped before f runs, but f is still called for pixels the clip then
// rejects. Results are written as it goes, so an f that reads the canvas sees pixels above and to
// the left already changed.
void Canvas::apply(int x, int y, int w, int h, const std::function<uint8_t(int, int, uint8_t)>& f)
{
    for (int j = y; j < y + h; ++j)
        for (int i = x; i < x + w; ++i)
            if (inside(i, j)) plot(i, j, f(i, j, get(i, j)));
}

// Positions outside src leave the target untouched. With keyed false, clear pixels are copied too
// and erase what lies beneath. There is no temporary buffer, so copying between overlapping
// regions of one canvas can read pixels already overwritten.
void Canvas::blit(const Canvas& src, int sx, int sy, int w, int h, int dx, int dy, bool keyed)
{
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i) {
            if (!src.inside(sx + i, sy + j)) continue;
            uint8_t c = src.get(sx + i, sy + j);
            if (keyed && c == kClear) continue;
            plot(dx + i, dy + j, c);
        }
}

// Target column i reads source column w - 1 - i of the region, so with w = 4 the first column
// drawn is the region's last.
void Canvas::blitMirrored(const Canvas& src, int sx, int sy, int w, int h, int dx, int dy, bool keyed)
{
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i) {
            if (!src.inside(sx + w - 1 - i, sy + j)) continue;
            uint8_t c = src.get(sx + w - 1 - i, sy + j);
            if (keyed && c == kClear) continue;
            plot(dx + i, dy + j, c);
        }
}

// Parts of the box beyond this canvas stay kClear, the new canvas's initial fill. The palette
// needs copying explicitly because a new Canvas starts with the shared one.
Canvas Canvas::crop(int x, int y, int w, int h) const
{
    Canvas out(w, h);
    out.palette = palette;
    out.blit(*this, x, y, w, h, 0, 0, false);
    return out;
}

void Canvas::outline(int x, int y, int w, int h, uint8_t ink, int darken)
{
    // New outline pixels are gathered here and written only after the scan. Written directly, they
    // would count as drawn neighbours for later pixels and the outline would spread.
    std::vector<uint8_t> add(size_t(w) * h, kClear);
    auto in = [&](int i, int j) { return i >= x && j >= y && i < x + w && j < y + h; };
    for (int j = y; j < y + h; ++j)
        for (int i = x; i < x + w; ++i) {
            if (get(i, j) != kClear) continue;
            const int nb[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
            uint8_t best = kClear;
            for (auto& d : nb) {
                int a = i + d[0], b = j + d[1];
                // Ignoring neighbours beyond the box keeps artwork in an adjacent sheet cell from
                // giving this one an outline.
                if (!in(a, b)) continue;
                uint8_t n = get(a, b);
                if (n == kClear) continue;
                // The darkest neighbour decides, with ties going to the lower index so that the
                // order of nb has no effect. Entries outside the ramps have shade -1 and beat any
                // ramp colour, which leads to kInk below.
                if (best == kClear || shadeOf(n) < shadeOf(best) || (shadeOf(n) == shadeOf(best) && n < best)) best = n;
            }
            if (best == kClear) continue;
            uint8_t o = ink;
            // With RWood shade 5 and RRed shade 3 as neighbours, RRed wins; darkening by 4 stops
            // at 0 and gives index 56.
            if (o == kClear) o = rampOf(best) >= 0 ? C(rampOf(best), std::max(0, shadeOf(best) - darken)) : kInk;
            add[size_t(j - y) * w + (i - x)] = o;
        }
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i)
            if (add[size_t(j) * w + i] != kClear) set(x + i, y + j, add[size_t(j) * w + i]);
}

// Colours outside the ramps keep their index, because shift returns them unchanged.
void Canvas::shade(int x, int y, int w, int h, int delta)
{
    apply(x, y, w, h, [&](int, int, uint8_t c) { return c == kClear ? c : shift(c, delta); });
}

void Canvas::recolor(int x, int y, int w, int h, uint8_t from, uint8_t to)
{
    apply(x, y, w, h, [&](int, int, uint8_t c) { return c == from ? to : c; });
}

namespace {
// 3x5 glyphs, rows top to bottom, 3 bits each (4 = left column).
struct TinyGlyph {
    char ch;
    uint8_t rows[5];
};
// Each number is one row of pixels: the 2, 5, 7, 5, 5 of 'A' read as .#., #.#, ###, #.#, #.#.
constexpr TinyGlyph kTiny[] = {
    {'0', {7, 5, 5, 5, 7}}, {'1', {2, 6, 2, 2, 7}}, {'2', {7, 1, 7, 4, 7}}, {'3', {7, 1, 3, 1, 7}},
    {'4', {5, 5, 7, 1, 1}}, {'5', {7, 4, 7, 1, 7}}, {'6', {7, 4, 7, 5, 7}}, {'7', {7, 1, 1, 2, 2}},
    {'8', {7, 5, 7, 5, 7}}, {'9', {7, 5, 7, 1, 7}}, {'A', {2, 5, 7, 5, 5}}, {'B', {6, 5, 6, 5, 6}},
    {'C', {3, 4, 4, 4, 3}}, {'D', {6, 5, 5, 5, 6}}, {'E', {7, 4, 6, 4, 7}}, {'F', {7, 4, 6, 4, 4}},
    {'G', {3, 4, 5, 5, 3}}, {'H', {5, 5, 7, 5, 5}}, {'I', {7, 2, 2, 2, 7}}, {'J', {1, 1, 1, 5, 2}},
    {'K', {5, 5, 6, 5, 5}}, {'L', {4, 4, 4, 4, 7}}, {'M', {5, 7, 7, 5, 5}}, {'N', {6, 5, 5, 5, 5}},
    {'O', {2, 5, 5, 5, 2}}, {'P', {6, 5, 6, 4, 4}}, {'Q', {2, 5, 5, 6, 3}}, {'R', {6, 5, 6, 5, 5}},
    {'S', {3, 4, 2, 1, 6}}, {'T', {7, 2, 2, 2, 2}}, {'U', {5, 5, 5, 5, 7}}, {'V', {5, 5, 5, 5, 2}},
    {'W', {5, 5, 7, 7, 5}}, {'X', {5, 5, 2, 5, 5}}, {'Y', {5, 5, 2, 2, 2}}, {'Z', {7, 1, 2, 4, 7}},
    {'.', {0, 0, 0, 0, 2}}, {'-', {0, 0, 7, 0, 0}}, {'!', {2, 2, 2, 0, 2}}, {':', {0, 2, 0, 2, 0}},
    {'/', {1, 1, 2, 4, 4}}, {'+', {0, 2, 7, 2, 0}},
};
}  // namespace

// Lowercase is folded to capitals. A character without a glyph, such as a space, draws nothing but
// still advances the pen by 4, three columns plus a gap.
void drawTinyText(Canvas& c, int x, int y, const std::string& text, uint8_t colour)
{
    int pen = x;
    for (char ch : text) {
        char up = (ch >= 'a' && ch <= 'z') ? char(ch - 32) : ch;
        for (const auto& g : kTiny) {
            if (g.ch != up) continue;
            for (int r = 0; r < 5; ++r)
                for (int b = 0; b < 3; ++b)
                    if (g.rows[r] & (4 >> b)) c.plot(pen + b, y + r, colour);
        }
        pen += 4;
    }
}

namespace {
// Every glyph needs all seven rows with at least five characters each, because drawBigText indexes
// them without checking lengths.
struct BigGlyph {
    char ch;
    const char* rows[7];
};
const BigGlyph kBig[] = {
    {'A', {".###.", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"}},
    {'B', {"####.", "#...#", "#...#", "####.", "#...#", "#...#", "####."}},
    {'C', {".###.", "#...#", "#....", "#....", "#....", "#...#", ".###."}},
    {'D', {"####.", "#...#", "#...#", "#...#", "#...#", "#...#", "####."}},
    {'E', {"#####", "#....", "#....", "####.", "#....", "#....", "#####"}},
    {'F', {"#####", "#....", "#....", "####.", "#....", "#....", "#...."}},
    {'G', {".###.", "#...#", "#....", "#.###", "#...#", "#...#", ".####"}},
    {'H', {"#...#", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"}},
    {'I', {"#####", "..#..", "..#..", "..#..", "..#..", "..#..", "#####"}},
    {'J', {"..###", "...#.", "...#.", "...#.", "#..#.", "#..#.", ".##.."}},
    {'K', {"#...#", "#..#.", "#.#..", "##...", "#.#..", "#..#.", "#...#"}},
    {'L', {"#....", "#....", "#....", "#....", "#....", "#....", "#####"}},
    {'M', {"#...#", "##.##", "#.#.#", "#.#.#", "#...#", "#...#", "#...#"}},
    {'N', {"#...#", "##..#", "#.#.#", "#..##", "#...#", "#...#", "#...#"}},
    {'O', {".###.", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."}},
    {'P', {"####.", "#...#", "#...#", "####.", "#....", "#....", "#...."}},
    {'Q', {".###.", "#...#", "#...#", "#...#", "#.#.#", "#..#.", ".##.#"}},
    {'R', {"####.", "#...#", "#...#", "####.", "#.#..", "#..#.", "#...#"}},
    {'S', {".####", "#....", "#....", ".###.", "....#", "....#", "####."}},
    {'T', {"#####", "..#..", "..#..", "..#..", "..#..", "..#..", "..#.."}},
    {'U', {"#...#", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."}},
    {'V', {"#...#", "#...#", "#...#", "#...#", "#...#", ".#.#.", "..#.."}},
    {'W', {"#...#", "#...#", "#...#", "#.#.#", "#.#.#", "##.##", "#...#"}},
    {'X', {"#...#", "#...#", ".#.#.", "..#..", ".#.#.", "#...#", "#...#"}},
    {'Y', {"#...#", "#...#", ".#.#.", "..#..", "..#..", "..#..", "..#.."}},
    {'Z', {"#####", "....#", "...#.", "..#..", ".#...", "#....", "#####"}},
};
}  // namespace

// Each character takes five columns and a gap, less the gap after the last one: "AB" at scale 2 is
// 24 - 2 = 22.
int bigTextWidth(const std::string& text, int scale)
{
    return text.empty() ? 0 : int(text.size()) * 6 * scale - scale;
}

// Letters are matched exactly, so lowercase and other unknown characters leave a blank of full
// width. colourOf gets the row in enlarged pixels, counted from the top of the text, and for
// non-empty text the result equals bigTextWidth.
int drawBigText(Canvas& c, int x, int y, const std::string& text, int scale, const std::function<uint8_t(int)>& colourOf)
{
    int pen = x;
    for (char ch : text) {
        for (const auto& g : kBig) {
            if (g.ch != ch) continue;
            for (int r = 0; r < 7; ++r)
                for (int b = 0; b < 5; ++b)
                    if (g.rows[r][b] == '#')
                        for (int sy = 0; sy < scale; ++sy)
                            for (int sx = 0; sx < scale; ++sx)
                                c.plot(pen + b * scale + sx, y + r * scale + sy, colourOf(r * scale + sy));
        }
        pen += 6 * scale;
    }
    return pen - x - scale;
}

// Rows may differ in length. Spaces and dots never reach colourOf, and a kClear answer skips the
// pixel, so this cannot erase what is already drawn.
void drawArt(Canvas& c, int x, int y, const std::vector<std::string>& rows, const std::function<uint8_t(char)>& colourOf)
{
    for (size_t j = 0; j < rows.size(); ++j)
        for (size_t i = 0; i < rows[j].size(); ++i) {
            char ch = rows[j][i];
            if (ch == ' ' || ch == '.') continue;
            uint8_t col = colourOf(ch);
            if (col != kClear) c.plot(x + int(i), y + int(j), col);
        }
}

}  // namespace tools
