// The sample game's tileset: one 480x256 sheet with animated water and its
// banks, three animated tiles, twelve autotile blocks, the ground, house and
// cave chips of the lower layer and the objects of the upper layer.
//
// Textures are 16x16 and repeat seamlessly; autotile and water borders are
// drawn from signed distance functions evaluated in block coordinates, so the
// 8x8 pieces that the map renderer puts together meet without seams.
#include <cmath>
#include <functional>

#include "tools/sample/Art.h"

namespace tools {

namespace {

constexpr double kPi = 3.14159265358979323846;

// A 16x16 texture that repeats.
struct Tex {
    Canvas c{16, 16};
    // The mask wraps each coordinate into 0..15, negative ones too, so at(-1, 17) reads pixel (15,
    // 1). Callers can therefore pass block coordinates directly and get an endlessly repeated
    // texture.
    uint8_t at(int x, int y) const { return c.get(x & 15, y & 15); }
    // Writes wrap like reads, so a stamp that crosses one edge continues on the opposite one and
    // the texture stays seamless. Drawing through c directly bypasses this and must keep inside
    // 0..15.
    void put(int x, int y, uint8_t v) { c.set(x & 15, y & 15, v); }
};

// ------------------------------------------------------------------ textures

Tex grassTex(int seed)
{
    // drawWater, drawAnimated, drawLowerChips and drawTileset each build their own grass with seed
    // 1. They rely on noise giving the same value for the same arguments, so the chips join
    // without a visible change of pattern; changing the seed in one place breaks that match.
    Tex t;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            // One draw is split into bands: below 9 is the dark shade, 9 to 14 the light one, and
            // the rest the base tone.
            int n = noise(x, y, seed, 100);
            t.put(x, y, n < 9 ? C(RGrass, 3) : n < 15 ? C(RGrass, 5) : C(RGrass, 4));
        }
    // Each tuft is a light tip with two blades a row lower and a dark root between them. At bx = 0
    // the left blade lands on x = -1, which put wraps to 15.
    for (int i = 0; i < 6; ++i) {
        int bx = noise(i, 0, seed + 7, 16), by = noise(i, 1, seed + 7, 16);
        t.put(bx, by, C(RGrass, 6));
        t.put(bx - 1, by + 1, C(RGrass, 5));
        t.put(bx + 1, by + 1, C(RGrass, 5));
        t.put(bx, by + 1, C(RGrass, 2));
    }
    return t;
}

Tex dirtTex(int seed)
{
    Tex t;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            int n = noise(x, y, seed, 100);
            t.put(x, y, n < 12 ? C(RDirt, 3) : n < 20 ? C(RDirt, 5) : C(RDirt, 4));
        }
    // Pebbles are two light pixels over two dark ones, so they seem to rest on the ground. They
    // reuse the seed of the speckles but sample rows 5 and 6 of the noise.
    for (int i = 0; i < 3; ++i) {
        int bx = noise(i, 5, seed, 16), by = noise(i, 6, seed, 16);
        t.put(bx, by, C(RStone, 5));
        t.put(bx + 1, by, C(RStone, 4));
        t.put(bx, by + 1, C(RDirt, 2));
        t.put(bx + 1, by + 1, C(RDirt, 2));
    }
    return t;
}

Tex sandTex(int seed)
{
    Tex t;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            int n = noise(x, y, seed, 100);
            t.put(x, y, n < 8 ? C(RSand, 4) : n < 14 ? C(RSand, 6) : C(RSand, 5));
        }
    return t;
}

Tex tallGrassTex()
{
    Tex t;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) t.put(x, y, noise(x, y, 31, 4) == 0 ? C(RLeaf, 2) : C(RGrass, 2));
    // The blades overlap freely: a later one paints over an earlier one, and blades that run past
    // the bottom row come back at the top through put.
    for (int i = 0; i < 14; ++i) {
        int bx = noise(i, 0, 33, 16), by = noise(i, 1, 33, 16);
        t.put(bx, by, C(RGrass, 5));
        t.put(bx, by + 1, C(RGrass, 4));
        t.put(bx - 1, by + 2, C(RGrass, 3));
        t.put(bx + 1, by + 2, C(RGrass, 3));
    }
    return t;
}

Tex cobbleTex()
{
    Tex t;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) t.put(x, y, C(RStone, 2));
    // Two rows of two stones each, the second row shifted by half a stone.
    for (int row = 0; row < 2; ++row)
        for (int col = 0; col < 2; ++col) {
            // Stones are 7x7 on an 8-pixel pitch, which leaves one pixel of the dark fill as
            // mortar. In the second row the stones start at x = 4 and x = 12; the latter covers
            // 12..18, so its last three columns wrap to 0..2.
            int x0 = col * 8 + row * 4, y0 = row * 8;
            int tone = 4 + noise(col, row, 41, 2);
            for (int y = 0; y < 7; ++y)
                for (int x = 0; x < 7; ++x) {
                    bool corner = (x == 0 || x == 6) && (y == 0 || y == 6);
                    // Skipping the corners rounds the stone. It also removes the two pixels where
                    // the light top or left edge would meet the dark bottom or right edge, so the
                    // order of the two edge tests below does not matter.
                    if (corner) continue;
                    uint8_t c = C(RStone, tone);
                    if (y == 0 || x == 0) c = C(RStone, tone + 1);
                    if (y == 6 || x == 6) c = C(RStone, tone - 1);
                    t.put(x0 + x, y0 + y, c);
                }
        }
    return t;
}

Tex caveFloorTex(int seed)
{
    Tex t;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            int n = noise(x, y, seed, 100);
            t.put(x, y, n < 10 ? C(RSlate, 1) : n < 18 ? C(RSlate, 3) : C(RSlate, 2));
        }
    return t;
}

Tex rockTex()
{
    Tex t;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) t.put(x, y, noise(x, y, 51, 5) == 0 ? C(RSlate, 5) : C(RSlate, 4));
    // Cracks.
    const int cracks[][4] = {{2, 3, 6, 5}, {9, 10, 13, 12}, {11, 1, 12, 4}, {3, 11, 4, 14}};
    // These lines go straight to the canvas, not through put, so the end points must stay in range
    // even with the extra row of the highlight; the lowest is 14 + 1 = 15. The highlight comes
    // second and covers the dark line where a steep crack makes them overlap.
    for (auto& k : cracks) {
        t.c.line(k[0], k[1], k[2], k[3], C(RSlate, 2));
        t.c.line(k[0], k[1] + 1, k[2], k[3] + 1, C(RSlate, 6));
    }
    return t;
}

Tex hedgeTex()
{
    Tex t;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) t.put(x, y, C(RLeaf, 2));
    const int clumps[][2] = {{3, 3}, {11, 2}, {7, 8}, {14, 10}, {2, 12}, {10, 14}};
    for (auto& k : clumps)
        for (int dy = -3; dy <= 3; ++dy)
            for (int dx = -3; dx <= 3; ++dx) {
                // The limit of 10 keeps offsets such as (3, 1), with 9 + 1 = 10, and drops (3, 2),
                // with 13, which gives a rounded clump. Its upper left is lit and its lower right
                // falls back to the background shade. Later clumps cover earlier ones.
                int d = dx * dx + dy * dy;
                if (d > 10) continue;
                uint8_t c = (dx + dy < -2) ? C(RLeaf, 5) : (dx + dy > 2) ? C(RLeaf, 2) : C(RLeaf, 4);
                t.put(k[0] + dx, k[1] + dy, c);
            }
    return t;
}

Tex woodFloorTex()
{
    Tex t;
    for (int y = 0; y < 16; ++y) {
        int plank = y / 4;
        // The end joints of the four planks fall at x = 3, 10, 1 and 8, so no two neighbouring
        // planks break at the same place.
        int joint = (plank * 7 + 3) % 16;
        for (int x = 0; x < 16; ++x) {
            uint8_t c = C(RWood, (plank % 2) ? 4 : 5);
            if (noise(x, y, 61, 9) == 0) c = C(RWood, 3);
            // Later tests win: the gap between planks overrides the grain. The joint test leaves
            // the gap row out, although both use the same shade.
            if (y % 4 == 3) c = C(RWood, 2);
            if (x == joint && y % 4 != 3) c = C(RWood, 2);
            t.put(x, y, c);
        }
    }
    return t;
}

Tex carpetTex()
{
    Tex t;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            // Folding x and y to a distance from 4 within each 8-pixel square puts gold dots at 4
            // and 12 on both axes, with a diamond at distance 3 around each. The period of 8
            // divides 16, so the pattern continues across tiles.
            int dx = std::abs((x & 7) - 4), dy = std::abs((y & 7) - 4);
            uint8_t c = C(RRed, 3);
            if (dx + dy == 3) c = C(RRed, 4);
            if (dx + dy == 0) c = C(RGold, 5);
            t.put(x, y, c);
        }
    return t;
}

Tex stoneTopTex()
{
    Tex t;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            int row = y / 4;
            // Odd courses are shifted by half a stone: the upright joints lie at x = 7 and 15 in
            // even courses and at x = 3 and 11 in odd ones.
            int xo = (x + (row % 2) * 4) & 7;
            uint8_t c = C(RGrey, 5);
            if (noise(x, y, 71, 7) == 0) c = C(RGrey, 4);
            if (y % 4 == 3 || xo == 7) c = C(RGrey, 3);
            if (y % 4 == 0 && xo != 7) c = C(RGrey, 6);
            t.put(x, y, c);
        }
    return t;
}

Tex snowTex()
{
    Tex t;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            int n = noise(x, y, 81, 100);
            t.put(x, y, n < 8 ? C(RIce, 5) : n < 12 ? C(RSnow, 7) : C(RSnow, 6));
        }
    return t;
}

Tex swampTex()
{
    Tex t;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            // The sine makes one full turn over 16 pixels and the mask repeats the band every 8
            // rows, so the two ripples join up in both directions. The rounded offset can be
            // negative, which the mask also handles.
            int w = (y + int(std::lround(1.5 * std::sin(2 * kPi * x / 16.0)))) & 7;
            t.put(x, y, w == 0 ? C(RPlum, 4) : C(RPlum, 2));
        }
    const int bubbles[][2] = {{4, 3}, {12, 9}, {7, 13}};
    for (auto& b : bubbles) {
        t.put(b[0], b[1], C(RPlum, 6));
        t.put(b[0] + 1, b[1], C(RPlum, 5));
        t.put(b[0], b[1] + 1, C(RPlum, 5));
    }
    return t;
}

Tex solidTex(uint8_t c)
{
    Tex t;
    t.c.fill(c);
    return t;
}

// Water at animation frame f (0..2); deep water is darker and calmer.
uint8_t waterAt(int x, int y, int f, int depth)
{
    // Wrapping here lets callers pass any coordinate, and the pattern repeats every 16 pixels like
    // a Tex.
    x &= 15;
    y &= 15;
    // Each frame moves the wave by a third of a turn, so the step from frame 2 back to frame 0 is
    // the same size as the others and the loop has no jump in the wave.
    double phase = 2 * kPi * (x / 16.0) + f * 2 * kPi / 3.0;
    // The rounded offset lies between -2 and 2. Adding 16 keeps the sum positive and, as a
    // multiple of 8, does not change the masked result.
    int w = (y + int(std::lround(1.6 * std::sin(phase))) + 16) & 7;
    int base = depth == 0 ? 4 : depth == 1 ? 3 : 2;
    int ramp = depth == 2 ? RNavy : RWater;
    uint8_t c = C(ramp, base);
    // w grows downward, so w == 0 is the light crest and w == 1 the row just below it, which is
    // darkened except at depth 2.
    if (w == 0) c = C(ramp, base + 1);
    if (w == 1 && depth < 2) c = C(ramp, base - 1);
    // Glints drift to the right from frame to frame.
    const int glints[][2] = {{2, 2}, {10, 6}, {6, 11}, {13, 14}};
    for (auto& g : glints) {
        // With two pixels per frame, the first glint starts at x = 2, 4 and 6 in the three frames.
        // Both of its pixels are wrapped, so a glint that leaves on the right enters on the left.
        // Being tested last, glints lie over the waves.
        int gx = (g[0] + 2 * f) & 15;
        if (y == g[1] && (x == gx || x == ((gx + 1) & 15))) c = C(ramp, base + 3);
    }
    return c;
}

// ------------------------------------------------------- distance functions

double sdRoundRect(double px, double py, double x0, double y0, double x1, double y1, double r)
{
    // Distance to a rectangle shrunk by r on all sides, less r, which rounds the corners. It needs
    // r to be at most half of each side. For the Island shape (3..13, r = 5) the shrunken half
    // sizes are 0, so the shape is a circle: the centre (8, 8) gives 5, (8, 3) gives 0 and (0.5,
    // 0.5) about -5.6.
    double cx = (x0 + x1) / 2, cy = (y0 + y1) / 2;
    double hx = (x1 - x0) / 2 - r, hy = (y1 - y0) / 2 - r;
    double qx = std::fabs(px - cx) - hx, qy = std::fabs(py - cy) - hy;
    double ox = std::max(qx, 0.0), oy = std::max(qy, 0.0);
    // The square root measures points beyond the shrunken rectangle, including its corners. The
    // min term takes over inside it, where both q values are negative and the root is 0.
    double outside = std::sqrt(ox * ox + oy * oy) + std::min(std::max(qx, qy), 0.0) - r;
    return -outside;  // positive inside
}

// A slight wobble of the border line, repeating every 16 pixels on each axis.
double wobble(int x, int y, int seed)
{
    // The two amplitudes add up to 1, so the border moves by less than about a pixel either way.
    // One wave runs along x and two along y within 16 pixels; whole numbers of waves are what let
    // adjacent cells agree. The seed shifts the phase, so terrains get different outlines.
    return 0.55 * std::sin(2 * kPi * ((x & 15) + 0.5) / 16.0 + seed) +
           0.45 * std::sin(2 * kPi * 2 * ((y & 15) + 0.5) / 16.0 + 2 * seed);
}

constexpr double kInset = 3.0;   // width of the border strip inside a cell
constexpr double kCorner = 5.0;  // radius of outer corners

// The four shapes a 16x16 bordered chip can have.
enum class Shape { Island, LeftRight, TopBottom, InnerCorners, Open };

// Takes cell coordinates and returns a value that is positive on the terrain and negative beyond
// its border, whichever shape is chosen. Callers turn it into bands of colour by comparing it with
// 0, 1, 2 and so on.
double sdShape(Shape s, double px, double py)
{
    switch (s) {
    case Shape::Island: return sdRoundRect(px, py, kInset, kInset, 16 - kInset, 16 - kInset, kCorner);
    // The nearer of the two borders decides: at px = 4 the result is min(1, 9) = 1, and the
    // terrain runs from 3 to 13.
    case Shape::LeftRight: return std::min(px - kInset, 16 - kInset - px);
    case Shape::TopBottom: return std::min(py - kInset, 16 - kInset - py);
    case Shape::InnerCorners: {
        // The loops visit the four corners of the cell, and a quarter circle of radius kInset is
        // cut out at each. The start value just has to exceed any distance in a cell.
        double best = 1e9;
        for (int cy = 0; cy <= 16; cy += 16)
            for (int cx = 0; cx <= 16; cx += 16) best = std::min(best, std::hypot(px - cx, py - cy) - kInset);
        return best;
    }
    // A value this large falls in the innermost band of any caller, so no border is drawn.
    case Shape::Open: return 1e9;
    }
    // Reached if s holds none of the listed values; it keeps every path returning something.
    return 1e9;
}

// ------------------------------------------------------------------ autotiles

enum class Edge { Flat, Raised, Soft };

// Everything drawAutoBlock needs for one terrain. The outer texture has to be the one the terrain
// will lie on, since it fills the block outside the border; both textures are sampled in block
// coordinates.
struct AutoSpec {
    Tex inner;
    Tex outer;
    Edge edge;
    uint8_t edgeColour;  // the line on the terrain's border
    int seed;
};

// Signed distance of a pixel in block coordinates (0..47, 0..63).
double sdBlock(int i, int j, int qi, int qj)
{
    // qi, qj: the pixel whose region decides the formula (so neighbours of a
    // pixel are measured with the same shape).
    double px = i + 0.5, py = j + 0.5;
    // The top row of the block holds three separate 16x16 cells, two islands and one with inner
    // corners. The 48x48 area below is one large rounded patch.
    if (qj < 16) {
        // The column comes from qi, not i, so px - 16 * col can fall slightly outside 0..16 when a
        // neighbour across a cell boundary is measured. The formulas accept that.
        int col = qi / 16;
        if (col == 2) return sdShape(Shape::InnerCorners, px - 32, py);
        return sdShape(Shape::Island, px - 16 * col, py);
    }
    // Subtracting 16 puts the patch at 0..48 with its border at 3 and 45. Its middle, block
    // position (24, 40), is 21 inside.
    return sdRoundRect(px, py - 16, kInset, kInset, 48 - kInset, 48 - kInset, kCorner);
}

// Colours each pixel of a 48x64 block by its distance d from the wobbling border: below 0 the
// outer texture, from 0 to 1 the edge line, beyond that the inner texture. The edge style then
// shades pixels near the border by probing the distance of pixels one or two away.
void drawAutoBlock(Canvas& s, int bx, int by, const AutoSpec& a)
{
    for (int j = 0; j < 64; ++j)
        for (int i = 0; i < 48; ++i) {
            // Passing the original (i, j) as the deciding pixel keeps a probe in its own shape.
            // Without it, a probe from row 16 up to row 15 would be measured against the small
            // cells above the patch and give shading where there is no edge.
            auto sd = [&](int di, int dj) { return sdBlock(i + di, j + dj, i, j) + wobble(i + di, j + dj, a.seed); };
            double d = sd(0, 0);
            uint8_t c;
            if (d < 0) {
                c = a.outer.at(i, j);
                // An outer pixel with terrain one or two rows above it is darkened, which reads as
                // a shadow cast downward by a raised terrain.
                if (a.edge == Edge::Raised && (sd(0, -1) >= 0 || sd(0, -2) >= 0)) c = shift(c, -2);
            } else if (d < 1.0) {
                c = a.edgeColour;
            } else {
                c = a.inner.at(i, j);
                if (a.edge == Edge::Raised) {
                    // The face near the bottom border is darkened, while the top and left borders
                    // are lit. The bottom test comes first, so it wins where a pixel qualifies for
                    // both, as at the lower left corner.
                    if (sd(0, 2) < 0) c = shift(c, -2);
                    else if (sd(0, -2) < 0 || sd(-2, 0) < 0) c = shift(c, 1);
                } else if (a.edge == Edge::Soft && d < 2.0) {
                    // Soft edges have one extra band, from 1 to 2, a step darker than the texture,
                    // between the line and the plain terrain.
                    c = shift(c, -1);
                }
            }
            s.set(bx + i, by + j, c);
        }
}

// ------------------------------------------------------------------ water

void drawWater(Canvas& s)
{
    // The seeds match the grass and sand chips of the lower layer, so a bank continues into the
    // land next to it.
    Tex grass = grassTex(1), sand = sandTex(3);
    // Borders: kind 0 (grass bank) at x 0..47, kind 1 (beach) at x 48..95.
    for (int kind = 0; kind < 2; ++kind)
        for (int f = 0; f < 3; ++f)
            for (int row = 0; row < 4; ++row) {
                // Here the shape is the water and its outside the bank, so the Island row shows a
                // small pond and the InnerCorners row shows water with land in the four corners.
                Shape shape = row == 0 ? Shape::Island : row == 1 ? Shape::LeftRight : row == 2 ? Shape::TopBottom : Shape::InnerCorners;
                // Kind 1, frame 2, row 3 lands at (80, 48). The borders together fill the upper
                // left 96x64 pixels of the sheet.
                int ox = kind * 48 + f * 16, oy = row * 16;
                for (int y = 0; y < 16; ++y)
                    for (int x = 0; x < 16; ++x) {
                        // Half the wobble of the autotiles keeps the shoreline calmer. The seed
                        // does not depend on the frame, so the bank stays still while foam and
                        // water move.
                        double d = sdShape(shape, x + 0.5, y + 0.5) + 0.5 * wobble(x, y, 5);
                        uint8_t c;
                        // Bands run from land to water: bank below 0, a dark line up to 1, foam up
                        // to 2, slightly lightened water up to 3, then the plain surface.
                        if (d < 0) {
                            c = kind == 0 ? grass.at(x, y) : sand.at(x, y);
                        } else if (d < 1.0) {
                            c = kind == 0 ? C(RDirt, 2) : C(RSand, 3);
                        } else if (d < 2.0) {
                            // Foam that comes and goes with the frames.
                            c = ((x + y + f) % 3 == 0) ? C(RWater, 7) : C(RWater, 6);
                        } else {
                            c = waterAt(x, y, f, 0);
                            // The lightened band follows foam of the same ramp and softens the
                            // step to the open water.
                            if (d < 3.0) c = shift(c, 1);
                        }
                        s.set(ox + x, oy + y, c);
                    }
            }
    // Centres, deep-water pieces and the deep sea, three frames each.
    for (int f = 0; f < 3; ++f)
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) {
                // The 64 rows below the grass-bank borders hold shallow water, then the deeper
                // piece, then the deepest one in two rows of cells with the same picture. All use
                // waterAt in cell coordinates, so their waves line up.
                s.set(f * 16 + x, 64 + y, waterAt(x, y, f, 0));
                s.set(f * 16 + x, 80 + y, waterAt(x, y, f, 1));
                s.set(f * 16 + x, 96 + y, waterAt(x, y, f, 2));
                s.set(f * 16 + x, 112 + y, waterAt(x, y, f, 2));
            }
}

// ------------------------------------------------------------ animated tiles

void drawAnimated(Canvas& s)
{
    // 0: waterfall, streaks move down 4 pixels a frame.
    for (int f = 0; f < 4; ++f)
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) {
                // Looking 4 rows further up for each frame moves the streaks down. After four
                // frames the shift is 16, a whole texture, so the loop closes. For y = 2 and f =
                // 3, -10 & 15 reads row 6.
                int yy = (y - 4 * f) & 15;
                int n = noise(x, yy, 91, 6);
                uint8_t c = C(RWater, 5);
                if (n == 0) c = C(RWater, 7);
                else if (n == 1) c = C(RWater, 4);
                // The side columns overwrite the streaks and do not depend on the frame, so the
                // edges stand still while the water between them falls.
                if (x == 0 || x == 15) c = C(RSlate, 2);
                if (x == 1 || x == 14) c = C(RWater, 3);
                s.set(48 + x, 64 + 16 * f + y, c);
            }
    // 1: camp fire on dirt.
    Tex dirt = dirtTex(21);
    for (int f = 0; f < 4; ++f) {
        // Each frame is put together on a cell of its own and copied as a whole, so the drawing
        // code can work in coordinates 0..15.
        Canvas t(16, 16);
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) t.set(x, y, dirt.at(x, y));
        // Ring of stones.
        t.ellipse(2, 10, 12, 5, C(RStone, 3));
        // Painting a lighter and then a dark ellipse over the first leaves a ring of stones with
        // an ash bed in the middle.
        t.ellipse(3, 10, 10, 4, C(RStone, 5));
        t.ellipse(4, 11, 8, 3, C(RWood, 1));
        // Flames: three tongues whose heights change per frame.
        const int h[4][3] = {{7, 10, 6}, {9, 8, 7}, {6, 11, 8}, {8, 9, 5}};
        for (int k = 0; k < 3; ++k) {
            // The tongues stand at x = 5, 8 and 11 with their feet on row 12. In frame 2 the
            // middle one has height 11, so its tip is at row 1 and the tip of the gold core, 3
            // lower, at row 4. Heights must stay at 12 or less to keep the tip in the cell.
            int cx = 5 + 3 * k, top = 12 - h[f][k];
            t.polygon({{cx - 2, 12}, {cx, top}, {cx + 2, 12}}, C(RFire, 4));
            t.polygon({{cx - 1, 12}, {cx, top + 3}, {cx + 1, 12}}, C(RGold, 6));
        }
        t.rect(6, 11, 4, 1, C(RGold, 7));
        s.blit(t, 0, 0, 16, 16, 64, 64 + 16 * f, false);
    }
    // 2: flowers swaying on grass.
    Tex grass = grassTex(1);
    for (int f = 0; f < 4; ++f) {
        Canvas t(16, 16);
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) t.set(x, y, grass.at(x, y));
        // Returning through 0 on both sides makes the loop swing evenly: centre, right, centre,
        // left.
        const int sway[4] = {0, 1, 0, -1};
        const int spots[3][3] = {{3, 5, RPink}, {10, 3, RGold}, {7, 11, RSnow}};
        for (auto& sp : spots) {
            int x = sp[0] + sway[f], y = sp[1];
            // The stem keeps its place and just the head moves by sway. The head is painted
            // afterwards, so its lowest petal covers the top of the stem when the flower is
            // upright.
            t.vline(sp[0], y + 2, y + 4, C(RGrass, 2));
            t.set(x, y, C(sp[2], 6));
            t.set(x - 1, y + 1, C(sp[2], 5));
            t.set(x + 1, y + 1, C(sp[2], 5));
            t.set(x, y + 2, C(sp[2], 5));
            t.set(x, y + 1, C(RGold, 7));
        }
        s.blit(t, 0, 0, 16, 16, 80, 64 + 16 * f, false);
    }
}

// ---------------------------------------------------------------- positions

int lowerX(int k)
{
    // Chips run six to a row and sixteen rows to a column of 96. The 18 cancels out, being a
    // multiple of 6: k = 0 gives (192, 0), k = 95 gives (272, 240), k = 96 starts the next column
    // at (288, 0) and k = 143 ends at (368, 112).
    int i = k + 18;
    return 192 + 96 * ((i - 18) / 96) + 16 * (i % 6);
}
int lowerY(int k)
{
    int i = k + 18;
    // Must use the same offset as lowerX, or the row and the column would refer to different
    // chips.
    return 16 * (((i - 18) % 96) / 6);
}
// The upper chips start halfway down the second lower column, hence the 48: u = 0 gives (288,
// 128), u = 47 gives (368, 240), u = 48 moves on to (384, 0) and u = 143 ends at (464, 240). They
// begin just where the 144 lower chips stop, so the two sets never overlap.
int upperX(int u) { return 288 + 96 * ((u + 48) / 96) + 16 * (u % 6); }
int upperY(int u) { return 16 * (((u + 48) % 96) / 6); }

// Gives the chip code a canvas of its own to paint details on, so the shared texture stays
// unchanged for the next chip.
Canvas texChip(const Tex& t)
{
    Canvas c(16, 16);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) c.set(x, y, t.at(x, y));
    return c;
}

// ------------------------------------------------------------ lower chips

Canvas roofChip(int ramp, int col, int row)
{
    Canvas c(16, 16);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            // Shingles lie in courses of 4 rows, with joints at x = 0 and 8 in even courses and x
            // = 4 and 12 in odd ones.
            int r = y / 4;
            int xo = (x + (r % 2) * 4) & 7;
            uint8_t v = C(ramp, 4 + (noise(x / 8 + (r % 2), r, 101 + ramp, 3) == 0 ? -1 : 0));
            // The tests go from weak to strong: the lit top edge, then the dark lower edge, then
            // the joint, which spares the top row and so leaves the lit line unbroken.
            if (y % 4 == 0) v = C(ramp, 5);
            if (y % 4 == 3) v = C(ramp, 2);
            if (xo == 0 && y % 4 != 0) v = C(ramp, 3);
            c.set(x, y, v);
        }
    // The row and column tests are independent, so nine pieces come out of one function: row 0 is
    // the ridge, row 2 the eave, and columns 0 and 2 the side edges. Row 1 with column 1 is plain
    // and can be repeated.
    if (row == 0) {  // ridge cap
        c.hline(0, 15, 0, C(ramp, 1));
        c.hline(0, 15, 1, C(ramp, 6));
        c.hline(0, 15, 2, C(ramp, 5));
        c.hline(0, 15, 3, C(ramp, 2));
    }
    if (row == 2) {  // eave board and its shadow
        c.hline(0, 15, 12, C(ramp, 2));
        c.hline(0, 15, 13, C(ramp, 6));
        c.hline(0, 15, 14, C(ramp, 3));
        c.hline(0, 15, 15, C(ramp, 1));
    }
    // Side edges are drawn after ridge and eave, so they run over the full height of the corner
    // pieces. The left edge is lit and the right one is mostly in shade.
    if (col == 0) {
        c.vline(0, 0, 15, C(ramp, 1));
        c.vline(1, 0, 15, C(ramp, 6));
        c.vline(2, 0, 15, C(ramp, 3));
    }
    if (col == 2) {
        c.vline(15, 0, 15, C(ramp, 1));
        c.vline(14, 0, 15, C(ramp, 2));
        c.vline(13, 0, 15, C(ramp, 5));
    }
    return c;
}

Canvas plasterWall(int col)
{
    Canvas c(16, 16);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) c.set(x, y, noise(x, y, 111, 7) == 0 ? C(RSand, 5) : C(RSand, 6));
    // The beam and the footing span the full width, so wall chips placed side by side join. The
    // col argument adds the details: 0 and 2 put a post at that end, while the 3 passed by
    // drawLowerChips leaves the plain wall that windows, doors and signs are painted on.
    c.rect(0, 0, 16, 2, C(RWood, 2));
    c.hline(0, 15, 2, C(RSand, 4));
    // Stone footing.
    c.rect(0, 12, 16, 4, C(RStone, 4));
    c.hline(0, 15, 12, C(RStone, 6));
    c.hline(0, 15, 15, C(RStone, 2));
    c.vline(5, 13, 14, C(RStone, 2));
    c.vline(12, 13, 14, C(RStone, 2));
    if (col == 0) {
        // The post is 12 rows high and so ends where the stone footing begins.
        c.rect(0, 0, 2, 12, C(RWood, 2));
        c.vline(2, 2, 11, C(RSand, 4));
    }
    if (col == 2) {
        c.rect(14, 0, 2, 12, C(RWood, 2));
        c.vline(13, 2, 11, C(RSand, 4));
    }
    if (col == 1) {  // a diagonal brace
        c.line(3, 3, 12, 11, C(RWood, 3));
        c.line(4, 3, 13, 11, C(RWood, 2));
    }
    return c;
}

Canvas stoneWall(int col)
{
    Canvas c(16, 16);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            int row = y / 4;
            int xo = (x + (row % 2) * 4) & 7;
            // The tone is drawn once per stone, and the lit top row below asks for the same noise
            // value plus one step, so the highlight stays one shade above its own stone. The joint
            // test comes first and therefore wins over the highlight.
            uint8_t v = C(RGrey, 4 + noise(x / 8 + row, row, 121, 2));
            if (y % 4 == 3 || xo == 7) v = C(RGrey, 2);
            else if (y % 4 == 0) v = C(RGrey, 5 + noise(x / 8 + row, row, 121, 2));
            c.set(x, y, v);
        }
    // Only the end pieces get corner lines; col 1 leaves the wall plain so it can be repeated.
    if (col == 0) {
        c.vline(0, 0, 15, C(RGrey, 1));
        c.vline(1, 0, 15, C(RGrey, 6));
    }
    if (col == 2) {
        c.vline(15, 0, 15, C(RGrey, 1));
        c.vline(14, 0, 15, C(RGrey, 3));
    }
    return c;
}

// x, y, w and h describe the glass. The frame lies one pixel outside and the sill one row below
// that, so the chip needs a margin of 1 at the sides and top and 2 below. For the house window (4,
// 4, 8, 6) the frame ends on row 10 and the sill takes row 11, just above the footing.
void windowPane(Canvas& c, int x, int y, int w, int h, bool arched)
{
    c.rect(x - 1, y - 1, w + 2, h + 2, C(RWood, 1));
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i) {
            // Two of every seven diagonals are light, which gives slanting reflections; the upper
            // half of the glass is lightened on top of that.
            uint8_t v = (i + j) % 7 < 2 ? C(RWater, 6) : C(RWater, 4);
            if (j < h / 2) v = shift(v, 1);
            c.set(x + i, y + j, v);
        }
    c.vline(x + w / 2, y, y + h - 1, C(RWood, 3));
    c.hline(x, x + w - 1, y + h / 2, C(RWood, 3));
    // Arching repaints the corner pixels of glass and frame in a stone grey, so it suits the grey
    // stone wall, where drawLowerChips uses it.
    if (arched) {
        c.set(x, y, C(RGrey, 4));
        c.set(x + w - 1, y, C(RGrey, 4));
        c.set(x - 1, y - 1, C(RGrey, 4));
        c.set(x + w, y - 1, C(RGrey, 4));
    }
    c.hline(x - 1, x + w, y + h + 1, C(RWood, 5));
}

// x, y, w and h cover the leaf together with the lintel row. The jambs reach two pixels to either
// side, but the outer strips start one row lower, which rounds the upper corners. With (4, 3, 8,
// 13) the door reaches row 15, the bottom of the chip.
void doorShape(Canvas& c, int x, int y, int w, int h, bool open, int ramp)
{
    c.rect(x - 1, y, w + 2, h, C(RWood, 1));
    c.rect(x - 2, y + 1, 1, h - 1, C(RWood, 1));
    c.rect(x + w + 1, y + 1, 1, h - 1, C(RWood, 1));
    // The open door has the same frame as the closed one, so swapping the two chips changes just
    // the doorway. It returns before the leaf and knob are painted, and ramp has no effect on it.
    if (open) {
        c.rect(x, y + 1, w, h - 1, C(RHair, 0));
        c.rect(x, y + h - 3, w, 3, C(RWood, 2));
        return;
    }
    // Every third column is a dark groove between boards. The loop starts at row 1 because row 0
    // belongs to the lintel.
    for (int j = 1; j < h; ++j)
        for (int i = 0; i < w; ++i) c.set(x + i, y + j, (i % 3 == 2) ? C(ramp, 2) : C(ramp, 4));
    c.hline(x, x + w - 1, y + 1, C(ramp, 5));
    c.set(x + w - 3, y + h / 2 + 1, C(RGold, 6));
    c.set(x + w - 3, y + h / 2 + 2, C(RGold, 4));
}

// Draws bracket and board, then calls icon with a point near the middle of the board. The light
// face covers x 2..11 and y 6..12, so an icon drawn around (7, 9) has about four pixels to the
// sides and three up and down before it meets the border.
void hangingSign(Canvas& c, const std::function<void(Canvas&, int, int)>& icon)
{
    c.hline(2, 6, 3, C(RGrey, 2));
    c.vline(3, 3, 5, C(RGrey, 2));
    c.rect(1, 5, 12, 9, C(RWood, 1));
    c.rect(2, 6, 10, 7, C(RWood, 5));
    c.hline(2, 11, 12, C(RWood, 3));
    icon(c, 7, 9);
}

Canvas rockFace(bool base)
{
    Canvas c(16, 16);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            int col = (x + 16) / 5;  // uneven vertical ridges
            // The tone starts at 3: the first column of a ridge is darker, the second lighter, and
            // some patches 4 rows high lose another step.
            int tone = 3 + ((x % 5 == 0) ? -1 : (x % 5 == 1) ? 1 : 0) + (noise(col, y / 4, 131, 3) == 0 ? -1 : 0);
            c.set(x, y, C(RSlate, tone));
        }
    for (int x = 0; x < 16; ++x) {
        // Moving 3 rows per column visits all 16 rows once: x = 0 gives 5, x = 1 gives 8 and x = 4
        // gives 17 % 16 = 1. Sixteen columns make 48 rows, a multiple of 16, so the slant
        // continues in the next tile. The shadow pixel wraps the same way.
        int ledge = (x * 3 + 5) % 16;
        c.set(x, ledge, C(RSlate, 5));
        c.set(x, (ledge + 1) & 15, C(RSlate, 1));
    }
    if (base) {
        c.rect(0, 13, 16, 3, C(RSlate, 1));
        c.hline(0, 15, 13, C(RSlate, 2));
        // Small stones sit at x = 1, 6 and 11, in step with the light column of the ridges above.
        // They come after the dark strip, which would cover them.
        for (int x = 1; x < 16; x += 5) {
            c.set(x, 14, C(RSlate, 4));
            c.set(x + 1, 14, C(RSlate, 3));
        }
    }
    return c;
}

Canvas townWallFace()
{
    Canvas c(16, 16);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            // Courses are 8 rows high, twice those of stoneWall, which makes the blocks look
            // larger. Odd courses are shifted by 4 pixels, and the joint tests come late so that
            // speckles cannot break the lines.
            int row = y / 8;
            int xo = (x + row * 4) & 7;
            uint8_t v = C(RGrey, 4);
            if (noise(x, y, 141, 9) == 0) v = C(RGrey, 3);
            if (y % 8 == 0) v = C(RGrey, 5);
            if (y % 8 == 7 || xo == 7) v = C(RGrey, 2);
            if (xo == 0 && y % 8 != 7) v = C(RGrey, 5);
            c.set(x, y, v);
        }
    c.set(3, 12, C(RMoss, 4));
    c.set(4, 12, C(RMoss, 3));
    c.set(11, 5, C(RMoss, 4));
    return c;
}

// Builds each chip on a small canvas and places it with put. The grass fill comes before the real
// chips, because put overwrites the whole cell.
void drawLowerChips(Canvas& s)
{
    Tex grass = grassTex(1), dirt = dirtTex(21), sand = sandTex(3), cave = caveFloorTex(41);
    Tex wood = woodFloorTex(), cobble = cobbleTex();
    // Converts a tile number to the chip index that lowerX and lowerY expect. Numbers must lie in
    // 5000..5143; others would land in cells of other tiles or beyond the sheet.
    auto put = [&](int tile, const Canvas& c) {
        int k = tile - 5000;
        s.blit(c, 0, 0, 16, 16, lowerX(k), lowerY(k), false);
    };
    // Every lower chip starts as grass, so unused ones are plain grass.
    for (int k = 0; k < 144; ++k) put(5000 + k, texChip(grass));

    put(kChipGrass, texChip(grass));
    {
        Canvas c = texChip(grass);
        const int fl[][3] = {{3, 4, RSnow}, {11, 3, RGold}, {7, 10, RSnow}, {13, 12, RGold}, {2, 13, RPink}};
        for (auto& f : fl) {
            c.set(f[0], f[1] - 1, C(f[2], 6));
            c.set(f[0] - 1, f[1], C(f[2], 6));
            c.set(f[0] + 1, f[1], C(f[2], 6));
            c.set(f[0], f[1] + 1, C(f[2], 5));
            c.set(f[0], f[1], C(RGold, 7));
        }
        put(kChipGrassFlowers, c);
    }
    {
        // Another seed gives this chip its own speckles. The edges still match in tone, though not
        // pixel by pixel with the seed 1 grass.
        Canvas c = texChip(grassTex(2));
        const int tf[][2] = {{4, 5}, {11, 9}, {6, 12}};
        for (auto& t : tf) {
            c.rect(t[0] - 2, t[1], 5, 2, C(RGrass, 2));
            c.set(t[0] - 2, t[1] - 1, C(RGrass, 5));
            c.set(t[0], t[1] - 2, C(RGrass, 6));
            c.set(t[0] + 2, t[1] - 1, C(RGrass, 5));
            c.set(t[0] - 1, t[1] - 1, C(RGrass, 3));
            c.set(t[0] + 1, t[1] - 1, C(RGrass, 3));
        }
        put(kChipGrassTufts, c);
    }
    put(kChipDirt, texChip(dirt));
    put(kChipSand, texChip(sand));
    {
        Canvas c = texChip(dirtTex(22));
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) {
                // Furrows repeat every 4 rows. Row 1 of each group is left alone, so the speckled
                // dirt shows through there.
                int r = y % 4;
                if (r == 0) c.set(x, y, C(RDirt, 5));
                if (r == 2) c.set(x, y, C(RDirt, 2));
                if (r == 3) c.set(x, y, C(RDirt, 3));
            }
        put(kChipField, c);
    }
    {
        Canvas c(16, 16);
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) {
                // The checker term gives 5 or 6 and the comparison takes one off for scattered
                // pixels. Joints lie on the last row and column of each 8x8 slab, so a slab never
                // has a double line where two chips meet.
                uint8_t v = C(RStone, 5 + (((x / 8) + (y / 8)) % 2 ? 0 : 1) - (noise(x, y, 151, 8) == 0));
                if (x % 8 == 7 || y % 8 == 7) v = C(RStone, 3);
                c.set(x, y, v);
            }
        put(kChipPaving, c);
    }
    put(kChipCobble, texChip(cobble));
    put(kChipWoodFloor, texChip(wood));
    {
        Canvas c(16, 16);
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) {
                uint8_t v = ((x / 8) + (y / 8)) % 2 ? C(RGrey, 5) : C(RGrey, 4);
                // The light top and left edges come first and the dark joint second, so the joint
                // stays unbroken where they cross.
                if (x % 8 == 0 || y % 8 == 0) v = C(RGrey, 6);
                if (x % 8 == 7 || y % 8 == 7) v = C(RGrey, 2);
                c.set(x, y, v);
            }
        put(kChipStoneFloor, c);
    }
    put(kChipCaveFloor, texChip(cave));
    {
        Canvas c = texChip(cave);
        const int pb[][2] = {{3, 4}, {10, 2}, {12, 11}, {5, 12}};
        for (auto& p : pb) {
            c.rect(p[0], p[1], 2, 2, C(RSlate, 4));
            c.set(p[0], p[1], C(RSlate, 6));
            c.hline(p[0], p[0] + 1, p[1] + 2, C(RSlate, 0));
        }
        put(kChipCavePebbles, c);
    }
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col) {
            // Relies on the order of the tile numbers in Art.h: left, middle and right of the red
            // roof must follow each other, with the three blue pieces straight after them.
            int base = row == 0 ? kChipRedRoofRidgeLeft : row == 1 ? kChipRedRoofLeft : kChipRedRoofEaveLeft;
            put(base + col, roofChip(RRoof, col, row));
            put(base + 3 + col, roofChip(RBlueRoof, col, row));
        }
    put(kChipHouseWallLeft, plasterWall(0));
    put(kChipHouseWall, plasterWall(3));
    put(kChipHouseWallRight, plasterWall(2));
    {
        Canvas c = plasterWall(3);
        windowPane(c, 4, 4, 8, 6, false);
        put(kChipHouseWindow, c);
    }
    {
        Canvas c = plasterWall(3);
        doorShape(c, 4, 3, 8, 13, false, RWood);
        put(kChipHouseDoor, c);
        Canvas o = plasterWall(3);
        doorShape(o, 4, 3, 8, 13, true, RWood);
        put(kChipHouseDoorOpen, o);
    }
    put(kChipStoneWallLeft, stoneWall(0));
    put(kChipStoneWall, stoneWall(1));
    put(kChipStoneWallRight, stoneWall(2));
    {
        Canvas c = stoneWall(1);
        windowPane(c, 5, 4, 6, 7, true);
        put(kChipStoneWindow, c);
        Canvas d = stoneWall(1);
        // The double door is built from the outside in: grey surround, wooden leaves, then cut
        // corners that round the top. Columns 7 and 8 form the dark gap between the leaves, with a
        // handle on either side of it.
        d.rect(2, 2, 12, 14, C(RGrey, 1));
        d.rect(3, 3, 10, 13, C(RWood, 3));
        d.hline(4, 11, 2, C(RGrey, 1));
        d.set(3, 3, C(RGrey, 1));
        d.set(12, 3, C(RGrey, 1));
        for (int y = 4; y < 16; ++y) {
            d.set(5, y, C(RWood, 2));
            d.set(10, y, C(RWood, 2));
            d.set(7, y, C(RWood, 1));
            d.set(8, y, C(RWood, 1));
        }
        d.hline(3, 12, 4, C(RWood, 4));
        d.set(6, 10, C(RGold, 6));
        d.set(9, 10, C(RGold, 6));
        put(kChipStoneDoor, d);
    }
    {
        Canvas c = plasterWall(3);
        hangingSign(c, [](Canvas& k, int x, int y) {
            k.rect(x - 2, y - 1, 4, 4, C(RRed, 4));
            k.set(x - 2, y - 1, C(RRed, 6));
            k.rect(x - 1, y - 3, 2, 2, C(RRed, 3));
            k.hline(x - 1, x, y - 4, C(RWood, 2));
        });
        put(kChipSignPotion, c);
        Canvas w = stoneWall(1);
        hangingSign(w, [](Canvas& k, int x, int y) {
            k.line(x - 3, y + 3, x + 2, y - 2, C(RGrey, 6));
            k.line(x - 2, y + 3, x + 3, y - 2, C(RGrey, 4));
            k.line(x - 3, y, x, y + 3, C(RGold, 4));
        });
        put(kChipSignSword, w);
        Canvas n = plasterWall(3);
        hangingSign(n, [](Canvas& k, int x, int y) {
            k.rect(x - 3, y, 7, 2, C(RRed, 4));
            k.rect(x - 3, y - 1, 2, 1, C(RSnow, 7));
            k.vline(x - 4, y - 2, y + 2, C(RWood, 2));
            k.vline(x + 4, y, y + 2, C(RWood, 2));
        });
        put(kChipSignInn, n);
    }
    {
        Canvas c(16, 16);
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) c.set(x, y, (x % 4 == 0) ? C(RSand, 4) : C(RSand, 5));
        c.rect(0, 0, 16, 2, C(RWood, 3));
        c.hline(0, 15, 2, C(RWood, 1));
        put(kChipInteriorWall, c);
        Canvas b = c;
        // The lower wall starts as a copy of the upper one. Its top rail is painted over with wall
        // colours and a skirting board is added, so the two chips stack into one wall with a rail
        // just at the top.
        b.rect(0, 0, 16, 2, C(RSand, 5));
        for (int x = 0; x < 16; x += 4) b.vline(x, 0, 2, C(RSand, 4));
        b.hline(0, 15, 2, C(RSand, 5));
        b.rect(0, 11, 16, 5, C(RWood, 3));
        b.hline(0, 15, 11, C(RWood, 5));
        b.hline(0, 15, 15, C(RWood, 1));
        put(kChipInteriorWallBase, b);
    }
    put(kChipRockFace, rockFace(false));
    put(kChipRockFaceBase, rockFace(true));
    put(kChipTownWallFace, townWallFace());
    {
        Canvas c = rockFace(true);
        // The ellipses are taller than the chip: the first runs from row 2 to row 21. Only the
        // upper part is seen, which gives an arch that is open at the bottom, and the code relies
        // on the canvas ignoring the rows below 15.
        c.ellipse(2, 2, 12, 20, C(RSlate, 1));
        c.ellipse(3, 3, 10, 18, C(RHair, 0));
        c.ellipse(5, 6, 6, 14, kInk);
        put(kChipCaveEntrance, c);
    }
    {
        Canvas c = texChip(cave);
        c.rect(2, 2, 12, 12, C(RSlate, 0));
        // Each step has a light and a darker line, and both lose a shade per step, so the stairs
        // sink into the dark. The frame comes last and covers row 13, where the last step would
        // touch it.
        for (int k = 0; k < 4; ++k) {
            c.hline(3, 12, 3 + 3 * k, C(RStone, 5 - k));
            c.hline(3, 12, 4 + 3 * k, C(RStone, 3 - k));
        }
        c.frameRect(2, 2, 12, 12, C(RSlate, 4));
        put(kChipStairsDown, c);
    }
    {
        Canvas c(16, 16);
        for (int y = 0; y < 16; ++y) {
            int step = y / 4;
            for (int x = 0; x < 16; ++x) {
                // Steps get darker from top to bottom, treads from shade 6 to 3 and their top
                // edges from 7 to 4, the opposite impression to the stairs going down.
                uint8_t v = C(RStone, 6 - step);
                if (y % 4 == 0) v = C(RStone, 7 - step);
                if (y % 4 == 3) v = C(RStone, 2);
                c.set(x, y, v);
            }
        }
        c.vline(0, 0, 15, C(RStone, 2));
        c.vline(15, 0, 15, C(RStone, 2));
        put(kChipStairsUp, c);
    }
    {
        Canvas h(16, 16), v(16, 16);
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) {
                // Both bridges share the plank pattern, once along x and once along y. The rails
                // are painted afterwards over the outer two rows or columns and run the full
                // length, so bridge chips join end to end.
                uint8_t pl = C(RWood, (x / 4) % 2 ? 4 : 5);
                if (x % 4 == 3) pl = C(RWood, 2);
                h.set(x, y, pl);
                uint8_t pv = C(RWood, (y / 4) % 2 ? 4 : 5);
                if (y % 4 == 3) pv = C(RWood, 2);
                v.set(x, y, pv);
            }
        h.rect(0, 0, 16, 2, C(RWood, 2));
        h.hline(0, 15, 0, C(RWood, 5));
        h.rect(0, 14, 16, 2, C(RWood, 2));
        h.hline(0, 15, 15, C(RWood, 1));
        v.rect(0, 0, 2, 16, C(RWood, 2));
        v.vline(0, 0, 15, C(RWood, 5));
        v.rect(14, 0, 2, 16, C(RWood, 2));
        v.vline(15, 0, 15, C(RWood, 1));
        put(kChipBridgeH, h);
        put(kChipBridgeV, v);
    }
    {
        Canvas c = texChip(wood);
        c.rect(2, 4, 12, 8, C(RRed, 2));
        c.rect(3, 5, 10, 6, C(RRed, 4));
        c.rect(5, 7, 6, 2, C(RGold, 5));
        for (int x = 2; x < 14; x += 2) {
            c.set(x, 3, C(RGold, 4));
            c.set(x, 12, C(RGold, 4));
        }
        put(kChipDoorMat, c);
    }
    {
        Canvas c = texChip(wood);
        // Counter top and front run from edge to edge, so several counters in a row make one
        // piece.
        c.rect(0, 2, 16, 6, C(RWood, 5));
        c.hline(0, 15, 2, C(RWood, 6));
        c.hline(0, 15, 7, C(RWood, 6));
        c.rect(0, 8, 16, 6, C(RWood, 3));
        for (int x = 1; x < 16; x += 5) c.vline(x, 9, 13, C(RWood, 2));
        c.hline(0, 15, 14, C(RWood, 1));
        put(kChipCounter, c);
    }
}

// ------------------------------------------------------------ upper chips

void foliage(Canvas& c, int x, int y, int w, int h, int seed)
{
    // The ellipse fixes the outline of the crown, and the leaves below just recolour it. Callers
    // draw the trunk first, so the crown covers its upper end. The number of clumps follows the
    // area: 14x21 gives 21 and 30x24 gives 51.
    c.ellipse(x, y, w, h, C(RLeaf, 3));
    // Clumps of lighter leaves toward the top left, darker toward the bottom.
    for (int k = 0; k < (w * h) / 14; ++k) {
        // Keeping clump centres one pixel inside the box means their arms stay in it as well. The
        // max keeps the range given to noise at 1 or more for very small crowns.
        int cx = x + 1 + noise(k, 0, seed, std::max(1, w - 2));
        int cy = y + 1 + noise(k, 1, seed, std::max(1, h - 2));
        double fx = double(cx - x) / w, fy = double(cy - y) / h;
        // The sum of the relative positions runs from near 0 at the top left to near 2 at the
        // bottom right: below 0.8 is light, above 1.3 dark.
        int tone = (fx + fy < 0.8) ? 5 : (fx + fy > 1.3) ? 2 : 4;
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                if (std::abs(dx) + std::abs(dy) > 1) continue;
                // Clear pixels are left clear, so leaves cannot grow beyond the silhouette. This
                // relies on a new canvas starting out as kClear.
                if (c.get(cx + dx, cy + dy) != kClear) c.set(cx + dx, cy + dy, C(RLeaf, tone));
            }
        if (c.get(cx, cy - 1) != kClear && tone >= 4) c.set(cx, cy - 1, C(RLeaf, 6));
    }
}

// Each object is painted on a clear canvas, outlined and copied into its cell. Objects of two or
// four tiles are painted and outlined whole and cut up afterwards, so the cut gets no outline of
// its own.
void drawUpperChips(Canvas& s)
{
    // sx and sy pick the 16x16 part of a larger picture. Tile numbers run from 10000 to 10143 and
    // are mapped by upperX and upperY.
    auto put = [&](int tile, const Canvas& c, int sx = 0, int sy = 0) {
        int u = tile - 10000;
        s.blit(c, sx, sy, 16, 16, upperX(u), upperY(u), false);
    };
    // Everything starts clear.
    for (int u = 0; u < 144; ++u) s.rect(upperX(u), upperY(u), 16, 16, kClear);

    {  // small tree, two tiles tall
        Canvas t(16, 32);
        t.rect(6, 20, 4, 10, C(RWood, 3));
        t.vline(6, 20, 29, C(RWood, 4));
        t.vline(9, 20, 29, C(RWood, 2));
        t.hline(5, 10, 29, C(RWood, 2));
        foliage(t, 1, 2, 14, 21, 171);
        t.outline(0, 0, 16, 32, kClear, 3);
        put(kUpperTreeTop, t, 0, 0);
        put(kUpperTreeTrunk, t, 0, 16);
    }
    {  // big tree, 2x2
        Canvas t(32, 32);
        t.rect(12, 20, 8, 11, C(RWood, 3));
        t.vline(12, 20, 30, C(RWood, 4));
        t.vline(19, 20, 30, C(RWood, 2));
        t.rect(10, 29, 3, 2, C(RWood, 3));
        t.rect(19, 29, 3, 2, C(RWood, 2));
        foliage(t, 1, 1, 30, 24, 181);
        t.outline(0, 0, 32, 32, kClear, 3);
        put(kUpperBigTreeTopLeft, t, 0, 0);
        put(kUpperBigTreeTopRight, t, 16, 0);
        put(kUpperBigTreeBottomLeft, t, 0, 16);
        put(kUpperBigTreeBottomRight, t, 16, 16);
    }
    {
        Canvas t(16, 16);
        foliage(t, 1, 4, 14, 11, 191);
        t.outline(0, 0, 16, 16, kClear, 3);
        put(kUpperBush, t);
    }
    // The two arrays belong together by index; a new colour needs an entry in both and a larger
    // loop bound.
    const int flowerRamps[3] = {RRed, RGold, RWater};
    const int flowerTiles[3] = {kUpperFlowersRed, kUpperFlowersYellow, kUpperFlowersBlue};
    for (int k = 0; k < 3; ++k) {
        Canvas t(16, 16);
        const int pos[][2] = {{4, 5}, {11, 4}, {7, 10}, {12, 12}, {3, 12}};
        for (auto& p : pos) {
            t.vline(p[0], p[1] + 1, p[1] + 3, C(RGrass, 3));
            t.set(p[0] + 1, p[1] + 3, C(RGrass, 4));
            t.set(p[0], p[1] - 1, C(flowerRamps[k], 6));
            t.set(p[0] - 1, p[1], C(flowerRamps[k], 5));
            t.set(p[0] + 1, p[1], C(flowerRamps[k], 5));
            t.set(p[0], p[1] + 1, C(flowerRamps[k], 4));
            t.set(p[0], p[1], C(RGold, 7));
        }
        put(flowerTiles[k], t);
    }
    {
        Canvas t(16, 16);
        t.rect(7, 8, 2, 8, C(RWood, 3));
        t.rect(2, 2, 12, 7, C(RWood, 5));
        t.hline(2, 13, 2, C(RWood, 6));
        t.hline(4, 11, 4, C(RWood, 2));
        t.hline(4, 9, 6, C(RWood, 2));
        t.outline(0, 0, 16, 16, kClear, 4);
        put(kUpperSign, t);
    }
    // left and right mark an end piece with a post near that side, where the rails stop. On an
    // open side the rails run to the edge of the chip and meet the next piece.
    auto fence = [&](bool left, bool right, bool postMid) {
        Canvas t(16, 16);
        int x0 = left ? 3 : 0, x1 = right ? 12 : 15;
        // The rails are left out when all three flags are set. The three calls below set one flag
        // each, so they all get rails.
        if (!(left && right && postMid)) {
            t.rect(x0, 6, x1 - x0 + 1, 2, C(RWood, 4));
            t.rect(x0, 11, x1 - x0 + 1, 2, C(RWood, 4));
            t.hline(x0, x1, 6, C(RWood, 5));
            t.hline(x0, x1, 11, C(RWood, 5));
        }
        // Posts are drawn after the rails and so stand in front of them.
        auto post = [&](int x) {
            t.rect(x, 3, 3, 12, C(RWood, 3));
            t.vline(x, 3, 14, C(RWood, 5));
            t.hline(x, x + 2, 3, C(RWood, 6));
        };
        if (left) post(2);
        if (right) post(11);
        if (postMid) post(7);
        t.outline(0, 0, 16, 16, kClear, 3);
        return t;
    };
    put(kUpperFenceLeft, fence(true, false, false));
    put(kUpperFence, fence(false, false, true));
    put(kUpperFenceRight, fence(false, true, false));
    {
        Canvas t(16, 16);
        t.rect(6, 3, 3, 12, C(RWood, 3));
        t.vline(6, 3, 14, C(RWood, 5));
        t.hline(6, 8, 3, C(RWood, 6));
        t.outline(0, 0, 16, 16, kClear, 3);
        put(kUpperFencePost, t);
        Canvas v(16, 16);
        // The rail fills the full height so that stacked pieces connect, with a post in front of
        // its middle part.
        v.rect(7, 0, 2, 16, C(RWood, 4));
        v.vline(7, 0, 15, C(RWood, 5));
        v.rect(6, 4, 3, 9, C(RWood, 3));
        v.vline(6, 4, 12, C(RWood, 5));
        v.hline(6, 8, 4, C(RWood, 6));
        v.outline(0, 0, 16, 16, kClear, 3);
        put(kUpperFenceVertical, v);
    }
    {
        Canvas t(16, 16);
        t.rect(2, 8, 12, 7, C(RWood, 3));
        t.rect(2, 4, 12, 5, C(RWood, 4));
        t.hline(3, 12, 3, C(RWood, 5));
        t.hline(2, 13, 8, C(RWood, 2));
        t.vline(4, 3, 14, C(RGold, 5));
        t.vline(11, 3, 14, C(RGold, 5));
        t.rect(7, 7, 2, 3, C(RGold, 6));
        t.set(7, 9, C(RGold, 3));
        t.outline(0, 0, 16, 16, kClear, 3);
        put(kUpperChestClosed, t);
        Canvas o(16, 16);
        // The open chest keeps the width, the strap columns 4 and 11 and the bottom row 14 of the
        // closed one, so it does not seem to move when the chips are swapped.
        o.rect(2, 1, 12, 4, C(RWood, 3));
        o.hline(3, 12, 1, C(RWood, 4));
        o.rect(3, 4, 10, 2, C(RWood, 1));
        o.rect(2, 6, 12, 9, C(RWood, 3));
        o.rect(3, 6, 10, 3, C(RHair, 0));
        o.hline(2, 13, 9, C(RWood, 5));
        o.vline(4, 1, 14, C(RGold, 5));
        o.vline(11, 1, 14, C(RGold, 5));
        o.outline(0, 0, 16, 16, kClear, 3);
        put(kUpperChestOpen, o);
    }
    {
        Canvas t(16, 16);
        t.ellipse(3, 2, 10, 4, C(RWood, 5));
        t.rect(3, 4, 10, 10, C(RWood, 3));
        t.ellipse(3, 12, 10, 4, C(RWood, 3));
        // The dark top is painted after the body, because the body's rectangle starts at row 4 and
        // covers part of the first ellipse.
        t.ellipse(4, 2, 8, 3, C(RWood, 2));
        for (int y : {5, 11}) t.hline(3, 12, y, C(RGrey, 3));
        t.vline(5, 5, 14, C(RWood, 4));
        t.vline(10, 5, 14, C(RWood, 2));
        t.outline(0, 0, 16, 16, kClear, 3);
        put(kUpperBarrel, t);
    }
    {
        Canvas t(16, 16);
        t.ellipse(3, 5, 10, 10, C(ROrange, 3));
        t.ellipse(4, 6, 5, 5, C(ROrange, 4));
        t.rect(5, 3, 6, 3, C(ROrange, 3));
        t.hline(5, 10, 3, C(ROrange, 5));
        t.hline(6, 9, 4, C(RHair, 0));
        t.outline(0, 0, 16, 16, kClear, 3);
        put(kUpperPot, t);
    }
    {
        Canvas t(16, 16);
        t.rect(2, 3, 12, 12, C(RWood, 4));
        t.frameRect(2, 3, 12, 12, C(RWood, 2));
        t.line(3, 4, 12, 13, C(RWood, 2));
        t.line(12, 4, 3, 13, C(RWood, 2));
        t.hline(3, 12, 4, C(RWood, 5));
        t.outline(0, 0, 16, 16, kClear, 3);
        put(kUpperCrate, t);
    }
    {
        Canvas t(16, 32);
        t.rect(7, 12, 2, 17, C(RGrey, 2));
        t.rect(5, 28, 6, 3, C(RGrey, 2));
        t.hline(5, 10, 28, C(RGrey, 4));
        // The whole lantern lies above row 16 and so in the top tile, while the bottom tile holds
        // just the pole and foot.
        t.rect(5, 5, 6, 7, C(RGold, 6));
        t.rect(6, 6, 4, 5, C(RGold, 7));
        t.frameRect(4, 4, 8, 9, C(RGrey, 1));
        t.hline(5, 10, 3, C(RGrey, 2));
        t.set(7, 2, C(RGrey, 2));
        t.set(8, 2, C(RGrey, 2));
        t.outline(0, 0, 16, 32, kClear, 2);
        put(kUpperLampTop, t, 0, 0);
        put(kUpperLampPost, t, 0, 16);
    }
    {
        Canvas t(16, 16);
        t.ellipse(1, 4, 14, 11, C(RStone, 3));
        // Smaller, lighter ellipses shifted to the upper left give the light direction.
        t.ellipse(2, 5, 10, 7, C(RStone, 4));
        t.ellipse(3, 5, 5, 4, C(RStone, 5));
        t.set(4, 6, C(RStone, 6));
        t.outline(0, 0, 16, 16, kClear, 3);
        put(kUpperBoulder, t);
    }
    {
        Canvas t(16, 16);
        t.rect(3, 7, 10, 7, C(RWood, 3));
        t.ellipse(3, 11, 10, 4, C(RWood, 3));
        t.ellipse(3, 4, 10, 6, C(RWood, 5));
        t.ellipseOutline(5, 5, 6, 4, C(RWood, 4));
        t.vline(4, 8, 13, C(RWood, 4));
        t.outline(0, 0, 16, 16, kClear, 3);
        put(kUpperStump, t);
    }
    {
        Canvas t(16, 16);
        t.polygon({{3, 15}, {7, 1}, {9, 1}, {13, 15}}, C(RSlate, 3));
        t.polygon({{5, 15}, {7, 3}, {8, 3}, {8, 15}}, C(RSlate, 5));
        t.outline(0, 0, 16, 16, kClear, 3);
        put(kUpperStalagmite, t);
    }
    {
        Canvas t(16, 16);
        const int m[][3] = {{4, 8, 5}, {10, 6, 4}, {9, 12, 3}};
        for (auto& k : m) {
            // The third number is a size: the cap is that plus 2 pixels wide. For {4, 8, 5} it
            // starts at 4 - 2 - 1 = 1 and covers x 1..7. The cap comes after the stem and hides
            // its top.
            t.rect(k[0] - 1, k[1], 2, 3, C(RSnow, 6));
            t.ellipse(k[0] - k[2] / 2 - 1, k[1] - 3, k[2] + 2, 4, C(RRed, 4));
            t.set(k[0] - 1, k[1] - 2, C(RSnow, 7));
            t.set(k[0] + 1, k[1] - 1, C(RSnow, 7));
        }
        t.outline(0, 0, 16, 16, kClear, 3);
        put(kUpperMushrooms, t);
    }
    {
        Canvas t(16, 16);
        t.ellipse(1, 3, 14, 12, C(RGrey, 3));
        // The lighter ellipse has the same width but is 3 rows shorter, so the lower part of the
        // first one stays visible as the side of the well.
        t.ellipse(1, 3, 14, 9, C(RGrey, 5));
        t.ellipse(3, 5, 10, 5, C(RNavy, 2));
        t.ellipse(4, 6, 6, 3, C(RWater, 3));
        for (int x = 2; x < 14; x += 4) t.vline(x, 10, 12, C(RGrey, 2));
        t.outline(0, 0, 16, 16, kClear, 3);
        put(kUpperWell, t);
    }
    {
        Canvas t(16, 16);
        t.rect(1, 4, 14, 7, C(RWood, 5));
        t.hline(1, 14, 4, C(RWood, 6));
        t.rect(1, 11, 14, 2, C(RWood, 3));
        t.rect(2, 13, 2, 3, C(RWood, 2));
        t.rect(12, 13, 2, 3, C(RWood, 2));
        t.outline(0, 0, 16, 16, kClear, 3);
        put(kUpperTable, t);
        Canvas ch(16, 16);
        ch.rect(4, 2, 8, 6, C(RWood, 3));
        ch.hline(4, 11, 2, C(RWood, 5));
        ch.rect(4, 8, 8, 3, C(RWood, 5));
        ch.rect(4, 11, 2, 4, C(RWood, 2));
        ch.rect(10, 11, 2, 4, C(RWood, 2));
        ch.outline(0, 0, 16, 16, kClear, 3);
        put(kUpperChair, ch);
    }
    {
        Canvas t(16, 32);
        t.rect(1, 1, 14, 30, C(RWood, 3));
        t.rect(1, 1, 14, 3, C(RWood, 4));
        t.rect(2, 4, 12, 6, C(RSnow, 7));
        t.hline(2, 13, 9, C(RSnow, 5));
        t.rect(2, 10, 12, 19, C(RWater, 4));
        t.hline(2, 13, 10, C(RWater, 6));
        for (int y = 14; y < 29; y += 4) t.hline(2, 13, y, C(RWater, 3));
        // The footboard comes after the blanket and its folds and covers the blanket's last row.
        t.rect(1, 28, 14, 3, C(RWood, 4));
        t.outline(0, 0, 16, 32, kClear, 3);
        put(kUpperBedTop, t, 0, 0);
        put(kUpperBedBottom, t, 0, 16);
    }
    {
        Canvas t(16, 32);
        t.rect(0, 1, 16, 30, C(RWood, 2));
        const int bookRamps[] = {RRed, RWater, RGold, RLeaf, RPurple};
        for (int shelf = 0; shelf < 3; ++shelf) {
            // Shelves start at rows 3, 12 and 21, and their boards lie 7 rows lower at 10, 19 and
            // 28. The books of the middle shelf cross row 16, where the picture is cut in two.
            int y0 = 3 + shelf * 9;
            for (int x = 1; x < 15; ++x) {
                // The draw is used as an index, so its range must equal the number of entries in
                // bookRamps, and noise must stay below that bound.
                int r = bookRamps[noise(x, shelf, 201, 5)];
                // Books are 6 rows high less the second draw and stand on the board, so the
                // difference shows at the top. A separate seed keeps height and colour
                // independent.
                int h = 6 - noise(x, shelf, 202, 2);
                t.vline(x, y0 + 7 - h, y0 + 6, C(r, 4 + (x % 2)));
            }
            t.hline(1, 14, y0 + 7, C(RWood, 4));
        }
        t.hline(0, 15, 1, C(RWood, 4));
        t.outline(0, 0, 16, 32, kClear, 2);
        put(kUpperShelfTop, t, 0, 0);
        put(kUpperShelfBottom, t, 0, 16);
    }
    {
        Canvas t(16, 16);
        t.rect(4, 5, 8, 10, C(RGrey, 4));
        // The ellipse over the top of the slab rounds it off.
        t.ellipse(4, 2, 8, 7, C(RGrey, 4));
        t.vline(5, 4, 14, C(RGrey, 6));
        t.vline(8, 5, 10, C(RGrey, 2));
        t.hline(6, 10, 7, C(RGrey, 2));
        t.hline(3, 12, 15, C(RGrass, 2));
        t.outline(0, 0, 16, 16, kClear, 3);
        put(kUpperGrave, t);
    }
    {
        Canvas t(16, 16);
        t.ellipse(1, 4, 14, 11, C(RGold, 4));
        for (int y = 6; y < 14; y += 2) t.hline(3, 12, y, C(RGold, 5));
        t.vline(5, 5, 13, C(RWood, 2));
        t.vline(10, 5, 13, C(RWood, 2));
        t.outline(0, 0, 16, 16, kClear, 3);
        put(kUpperHay, t);
    }
    {
        Canvas t(16, 16);
        t.rect(4, 3, 7, 12, C(RRed, 2));
        for (int y = 4; y < 15; y += 3) t.hline(4, 10, y, C(RRed, 1));
        // The cap is wider than the shaft by a pixel on either side and covers its first row.
        t.rect(3, 1, 9, 3, C(RGrey, 3));
        t.hline(3, 11, 1, C(RGrey, 5));
        t.outline(0, 0, 16, 16, kClear, 3);
        put(kUpperRoofChimney, t);
    }
}

}  // namespace

Canvas drawTileset()
{
    // The grass colour is a base for the whole sheet. The drawing steps that follow fill separate
    // areas: water and animated tiles in the upper left 96x128, autotiles in the rest of x 0..191,
    // then lower and upper chips. Their order among themselves is therefore free.
    Canvas s(480, 256, C(RGrass, 4));
    drawWater(s);
    drawAnimated(s);

    // These four serve more than one block below, as terrain or as surroundings, so a floor and
    // the terrain lying on it show the same pixels.
    Tex grass = grassTex(1), cave = caveFloorTex(41), rock = rockTex(), wood = woodFloorTex();
    // Entry b is drawn at pos[b]. The last number is the wobble seed, different for each terrain
    // so that the outlines differ. Cave and rock appear twice with their roles swapped: once as
    // floor bounded by rock and once as raised rock on the floor.
    const AutoSpec blocks[12] = {
        {dirtTex(21), grass, Edge::Soft, C(RDirt, 2), 1},
        {tallGrassTex(), grass, Edge::Raised, C(RGrass, 1), 2},
        {sandTex(3), grass, Edge::Soft, C(RSand, 3), 3},
        {cobbleTex(), grass, Edge::Flat, C(RStone, 1), 4},
        {cave, rock, Edge::Flat, C(RSlate, 0), 5},
        {rock, cave, Edge::Raised, C(RSlate, 1), 6},
        {hedgeTex(), grass, Edge::Raised, C(RLeaf, 0), 7},
        {wood, solidTex(C(RWood, 0)), Edge::Flat, C(RWood, 1), 8},
        {carpetTex(), wood, Edge::Flat, C(RGold, 4), 9},
        {stoneTopTex(), grass, Edge::Raised, C(RGrey, 1), 10},
        {snowTex(), grass, Edge::Soft, C(RIce, 4), 11},
        {swampTex(), grass, Edge::Soft, C(RPlum, 1), 12},
    };
    // Blocks are 48x64. The first four fill the space under the water and animated tiles, and the
    // other eight stand in two columns at x = 96 and x = 144. All positions are multiples of 16,
    // so textures sampled in block coordinates stay in step with the chip grid.
    const int pos[12][2] = {{0, 128}, {48, 128}, {0, 192}, {48, 192}, {96, 0}, {144, 0},
                            {96, 64}, {144, 64}, {96, 128}, {144, 128}, {96, 192}, {144, 192}};
    for (int b = 0; b < 12; ++b) drawAutoBlock(s, pos[b][0], pos[b][1], blocks[b]);

    drawLowerChips(s);
    drawUpperChips(s);
    return s;
}

}  // namespace tools
