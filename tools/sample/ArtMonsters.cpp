// The eight monsters, each on its own transparent picture, lit from the top
// left like the rest of the artwork.
#include <cmath>

#include "tools/sample/Art.h"

namespace tools {

namespace {

// A shaded ellipse: lighter toward the top left, darker toward the bottom right.
void ball(Canvas& c, int x, int y, int w, int h, int ramp, int base = 4)
{
    // The centre may fall on a half pixel. Pixels are sampled at their own centre (+0.5), so u and
    // v run from about -1 to 1 and the ellipse stays symmetric for odd and even sizes.
    double cx = x + w / 2.0, cy = y + h / 2.0;
    for (int j = y; j < y + h; ++j)
        for (int i = x; i < x + w; ++i) {
            double u = (i + 0.5 - cx) / (w / 2.0), v = (j + 0.5 - cy) / (h / 2.0);
            double r2 = u * u + v * v;
            // Pixels outside the ellipse are left as they were, so balls can be laid over earlier
            // shapes. The test must also come before the sqrt below, which would otherwise be
            // taken of a negative number.
            if (r2 > 1.0) continue;
            double light = -0.55 * u - 0.75 * v + 0.6 * std::sqrt(1 - r2) - 0.35;
            // The light term moves the shade from base - 3 at the lower right rim to base + 2 on
            // the upper left. The exact middle has light 0.6 - 0.35 = 0.25, times 2.4 gives 0.6,
            // which rounds to base + 1. A base of 6 therefore asks for shades 3 to 8.
            int shade = base + int(std::lround(light * 2.4));
            c.set(i, j, C(ramp, shade));
        }
}

// Layers three marks in a fixed order: white disc, smaller iris, then a white glint that must come
// last or the iris would cover it. For r = 3 the iris has radius 2 and sits one pixel to the
// right, so the eye looks right, and the glint lands one pixel above the centre.
void eye(Canvas& c, int x, int y, int r, int irisRamp)
{
    c.disc(x, y, r, kWhite);
    c.disc(x + (r > 1 ? 1 : 0), y, std::max(0, r - 1), C(irisRamp, 1));
    c.set(x, y - (r > 1 ? 1 : 0), kWhite);
}

// Runs the outline pass over the whole canvas, so it has to be the last step of a monster: a shape
// added after it would get no outline.
void finish(Canvas& c) { c.outline(0, 0, c.width(), c.height(), kClear, 4); }

Canvas slime()
{
    Canvas c(48, 40);
    c.polygon({{4, 36}, {10, 14}, {24, 2}, {38, 14}, {44, 36}}, C(RWater, 4));
    // The ball covers most of the polygon, which stays visible only as the peak above row 8 and
    // the wide corners at the foot.
    ball(c, 3, 8, 42, 30, RWater, 4);
    c.ellipse(10, 10, 10, 7, C(RWater, 7));
    c.set(12, 11, kWhite);
    eye(c, 17, 22, 3, RNavy);
    eye(c, 30, 22, 3, RNavy);
    // The two dots set next sit one row above the ends of this line and turn it into a smile.
    c.hline(20, 27, 30, C(RNavy, 1));
    c.set(19, 29, C(RNavy, 1));
    c.set(28, 29, C(RNavy, 1));
    finish(c);
    return c;
}

Canvas bat()
{
    Canvas c(64, 40);
    // Both wings come from one set of offsets, mirrored about column 32 by the sign of side: the
    // tip at side * 30 lands on column 2, then on 62. The body ball is drawn afterwards and hides
    // the wing roots.
    for (int side = -1; side <= 1; side += 2) {
        int cx = 32;
        std::vector<std::pair<int, int>> wing = {{cx, 14}, {cx + side * 30, 6}, {cx + side * 26, 22},
                                                 {cx + side * 20, 18}, {cx + side * 14, 26}, {cx + side * 8, 20}};
        c.polygon(wing, C(RPurple, 2));
        c.line(cx + side * 4, 15, cx + side * 28, 8, C(RPurple, 4));
        c.line(cx + side * 20, 10, cx + side * 20, 18, C(RPurple, 3));
    }
    ball(c, 22, 8, 20, 22, RPurple, 3);
    c.polygon({{24, 10}, {26, 1}, {30, 9}}, C(RPurple, 3));
    c.polygon({{34, 9}, {38, 1}, {40, 10}}, C(RPurple, 3));
    c.disc(28, 17, 2, C(RRed, 6));
    c.disc(36, 17, 2, C(RRed, 6));
    c.set(29, 25, kWhite);
    c.set(35, 25, kWhite);
    c.hline(29, 35, 24, C(RPurple, 0));
    finish(c);
    return c;
}

Canvas wolf()
{
    Canvas c(80, 56);
    // Tail, body, legs, head facing right (toward the heroes).
    c.polygon({{4, 18}, {14, 22}, {18, 30}, {8, 30}}, C(RSlate, 4));
    ball(c, 10, 16, 48, 24, RSlate, 4);
    // The two rear legs (columns 16 and 26) get the darker shade 3, the front pair shade 4. Each
    // paw is one pixel wider than its leg on both sides.
    for (int lx : {16, 26, 42, 50}) {
        c.rect(lx, 34, 6, 18, C(RSlate, lx < 30 ? 3 : 4));
        c.rect(lx - 1, 50, 8, 3, C(RSlate, 2));
    }
    ball(c, 48, 6, 24, 22, RSlate, 5);
    c.polygon({{64, 16}, {79, 20}, {76, 26}, {62, 26}}, C(RSlate, 5));
    c.set(78, 20, kInk);
    // The ear tips lie at y -2 and -1, above the canvas, so the picture depends on polygon coping
    // with points outside it.
    c.polygon({{50, 8}, {52, -2}, {58, 7}}, C(RSlate, 4));
    c.polygon({{58, 7}, {62, -1}, {65, 9}}, C(RSlate, 4));
    c.disc(62, 14, 2, C(RGold, 6));
    c.set(63, 14, kInk);
    c.line(66, 25, 75, 25, kWhite);
    c.polygon({{46, 28}, {54, 22}, {56, 34}}, C(RSnow, 6));  // chest fur
    finish(c);
    return c;
}

Canvas goblin()
{
    Canvas c(56, 64);
    // Club in the right hand.
    c.line(44, 30, 52, 6, C(RWood, 3));
    // A darker copy of the handle one pixel to the right gives it thickness and keeps the light on
    // the left.
    c.line(45, 30, 53, 6, C(RWood, 2));
    ball(c, 47, 0, 9, 12, RWood, 4);
    ball(c, 14, 26, 28, 26, RLeaf, 4);
    c.rect(14, 40, 28, 8, C(RWood, 3));  // loincloth
    c.hline(14, 41, 40, C(RWood, 5));
    for (int lx : {18, 32}) {
        c.rect(lx, 48, 7, 12, C(RLeaf, 3));
        c.rect(lx - 1, 58, 9, 4, C(RLeaf, 2));
    }
    c.rect(8, 30, 7, 16, C(RLeaf, 3));
    c.rect(40, 28, 7, 14, C(RLeaf, 4));
    // The head goes on after body and arms so that it overlaps the shoulders. Ears and face follow
    // because they lie on top of it.
    ball(c, 12, 4, 32, 26, RLeaf, 5);
    c.polygon({{12, 14}, {0, 8}, {14, 20}}, C(RLeaf, 4));
    c.polygon({{44, 14}, {56, 8}, {42, 20}}, C(RLeaf, 4));
    eye(c, 22, 15, 3, RRed);
    eye(c, 34, 15, 3, RRed);
    c.hline(20, 36, 23, C(RLeaf, 1));
    c.set(23, 24, kWhite);
    c.set(33, 24, kWhite);
    finish(c);
    return c;
}

Canvas mushroom()
{
    Canvas c(48, 56);
    ball(c, 14, 26, 20, 26, RSand, 6);
    for (int lx : {14, 28}) c.rect(lx, 48, 6, 6, C(RSand, 4));
    // The cap is painted after the stem and hides its top rows. It ends at row 29, which leaves
    // the stem below free for the face.
    ball(c, 2, 2, 44, 28, RRed, 4);
    for (auto [x, y, r] : std::vector<std::tuple<int, int, int>>{{12, 10, 3}, {26, 7, 4}, {36, 15, 3}, {19, 19, 2}})
        c.disc(x, y, r, C(RSnow, 7));
    eye(c, 19, 36, 2, RWood);
    eye(c, 29, 36, 2, RWood);
    c.hline(21, 27, 42, C(RWood, 1));
    finish(c);
    return c;
}

Canvas skeleton()
{
    Canvas c(48, 72);
    const uint8_t bone = C(RSnow, 6), boneDark = C(RStone, 4);
    // Sword.
    c.line(38, 40, 46, 8, C(RGrey, 6));
    c.line(39, 40, 47, 9, C(RGrey, 4));
    c.hline(34, 42, 38, C(RWood, 3));
    ball(c, 12, 2, 24, 22, RSnow, 6);
    c.disc(19, 12, 3, kInk);
    c.disc(29, 12, 3, kInk);
    c.set(19, 12, C(RRed, 5));
    c.set(29, 12, C(RRed, 5));
    c.polygon({{23, 16}, {25, 16}, {24, 19}}, kInk);
    c.rect(17, 20, 14, 5, bone);
    // Dark lines on every second column from 18 to 30 cut the jaw block into teeth.
    for (int x = 18; x < 31; x += 2) c.vline(x, 21, 24, boneDark);
    c.rect(23, 25, 3, 22, bone);
    // Each rib is a light row with a dark row under it, at 29/30, 33/34, 37/38 and 41/42. The two
    // rows left free between ribs let the spine show through.
    for (int r = 0; r < 4; ++r) {
        c.hline(15, 33, 29 + r * 4, bone);
        c.hline(16, 32, 30 + r * 4, boneDark);
    }
    c.line(14, 28, 8, 44, bone);
    c.line(34, 28, 38, 40, bone);
    c.ellipse(16, 46, 16, 6, bone);
    c.line(19, 50, 16, 68, bone);
    c.line(29, 50, 32, 68, bone);
    c.hline(13, 18, 69, bone);
    c.hline(30, 35, 69, bone);
    finish(c);
    return c;
}

Canvas golem()
{
    Canvas c(96, 96);
    // Draws a slab with a bevel: top and left edges lighter, bottom and right edges darker. The
    // right edge is drawn last and so owns both right corners. Shades 3 to 5 are passed in, which
    // keeps the edges within 1 to 7.
    auto block = [&](int x, int y, int w, int h, int shade) {
        c.rect(x, y, w, h, C(RStone, shade));
        c.hline(x, x + w - 1, y, C(RStone, shade + 2));
        c.vline(x, y, y + h - 1, C(RStone, shade + 1));
        c.hline(x, x + w - 1, y + h - 1, C(RStone, shade - 2));
        c.vline(x + w - 1, y, y + h - 1, C(RStone, shade - 2));
    };
    block(22, 60, 20, 32, 3);
    block(54, 60, 20, 32, 3);
    // Order gives the depth: the torso covers the tops of the legs, then arms, fists and head
    // cover parts of what came before.
    block(16, 26, 64, 40, 4);
    block(2, 28, 16, 44, 3);
    block(78, 28, 16, 44, 3);
    block(0, 68, 20, 16, 4);
    block(76, 68, 20, 16, 4);
    block(32, 4, 32, 26, 5);
    c.rect(38, 14, 6, 4, C(RTeal, 7));
    c.rect(52, 14, 6, 4, C(RTeal, 7));
    c.line(30, 40, 44, 52, C(RStone, 1));
    c.line(60, 34, 70, 48, C(RStone, 1));
    c.rect(44, 38, 8, 8, C(RTeal, 5));  // glowing core
    c.rect(46, 40, 3, 3, C(RTeal, 7));
    // The second argument, 0 or 1, separates the draw for the column from the draw for the row.
    // Without it both would use the same inputs apart from the range.
    for (int i = 0; i < 12; ++i) c.set(20 + noise(i, 0, 601, 56), 30 + noise(i, 1, 601, 30), C(RMoss, 4));
    finish(c);
    return c;
}

Canvas dragon()
{
    Canvas c(144, 120);
    // Wings behind.
    c.polygon({{60, 40}, {10, 4}, {24, 34}, {2, 40}, {30, 56}, {14, 70}, {62, 66}}, C(RRed, 2));
    c.polygon({{84, 38}, {128, 0}, {120, 30}, {142, 34}, {118, 52}, {134, 64}, {86, 62}}, C(RRed, 2));
    c.line(60, 40, 12, 6, C(RRed, 4));
    c.line(84, 38, 126, 2, C(RRed, 4));
    // Tail.
    c.polygon({{40, 92}, {8, 104}, {0, 96}, {10, 92}, {44, 80}}, C(RRed, 3));
    c.polygon({{0, 96}, {-2, 88}, {8, 92}}, C(RGold, 5));
    // Body and belly.
    ball(c, 34, 44, 72, 56, RRed, 4);
    ball(c, 56, 58, 32, 38, RGold, 5);
    for (int y = 62; y < 94; y += 6) c.hline(60, 84, y, C(RGold, 3));
    // Legs.
    ball(c, 36, 82, 24, 30, RRed, 3);
    ball(c, 84, 82, 24, 30, RRed, 3);
    // Three claws per foot, 7 pixels apart. The second foot repeats them 48 pixels to the right,
    // the same distance as between the two leg balls.
    for (int k = 0; k < 3; ++k) {
        c.polygon({{38 + k * 7, 110}, {41 + k * 7, 118}, {44 + k * 7, 110}}, C(RSnow, 7));
        c.polygon({{86 + k * 7, 110}, {89 + k * 7, 118}, {92 + k * 7, 110}}, C(RSnow, 7));
    }
    // Neck and head, facing right.
    c.polygon({{80, 50}, {96, 20}, {110, 24}, {98, 58}}, C(RRed, 4));
    ball(c, 92, 6, 34, 26, RRed, 5);
    c.polygon({{112, 14}, {142, 20}, {140, 30}, {112, 30}}, C(RRed, 4));
    c.hline(116, 140, 26, C(RRed, 1));
    // Five teeth, starting at columns 118 to 138, hang from the mouth line at row 26. They are
    // drawn after that line so that it doesn't cut across them.
    for (int x = 118; x < 140; x += 5) c.polygon({{x, 26}, {x + 2, 30}, {x + 4, 26}}, kWhite);
    c.polygon({{96, 10}, {88, -2}, {102, 8}}, C(RGold, 5));
    c.polygon({{106, 8}, {104, -4}, {112, 8}}, C(RGold, 5));
    c.disc(110, 15, 3, C(RGold, 7));
    c.vline(111, 13, 17, kInk);
    c.set(140, 21, kInk);
    finish(c);
    return c;
}

}  // namespace

// Maps a monster number to its painter, so the case order is the numbering callers depend on. Any
// value outside 0 to 6 gives the dragon. Canvas sizes differ, from 48x40 for the slime to 144x120
// for the dragon, so take the size from the result.
Canvas drawMonster(int which)
{
    switch (which) {
    case 0: return slime();
    case 1: return bat();
    case 2: return wolf();
    case 3: return goblin();
    case 4: return mushroom();
    case 5: return skeleton();
    case 6: return golem();
    default: return dragon();
    }
}

}  // namespace tools
