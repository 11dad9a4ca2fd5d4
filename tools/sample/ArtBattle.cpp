// Battle artwork: the animation sheets (cells of 96x96 or 128x128, five to a
// row), the heroes' battlers (rows of three 48x48 frames per pose, facing
// left) and the weapon sprites (rows of three 64x64 frames of a swing).
#include <cmath>

#include "tools/sample/Art.h"
#include "tools/sample/ArtFigure.h"

namespace tools {

namespace {

constexpr double kPi = 3.14159265358979323846;

// Thick arc: radius r, thickness t, from angle a0 to a1 (radians, screen y down).
void arc(Canvas& c, double cx, double cy, double r, double t, double a0, double a1, uint8_t col)
{
    // Arc length times two puts the samples about half a pixel apart, which leaves no gaps. The +
    // 2 keeps the divisor above zero for an empty arc. A sweep of 0.832 at radius 36 gives 59 + 2
    // = 61 steps.
    int steps = int(std::fabs(a1 - a0) * r * 2) + 2;
    for (int s = 0; s <= steps; ++s) {
        double a = a0 + (a1 - a0) * s / steps;
        double taper = std::sin(kPi * s / steps);  // thin at both ends
        // t acts as a half width, since d runs to both sides of the radius. The floor of 0.5 keeps
        // the tips drawn where the sine falls to zero.
        double th = std::max(0.5, t * taper);
        for (double d = -th; d <= th; d += 0.5)
            c.set(int(std::lround(cx + std::cos(a) * (r + d))), int(std::lround(cy + std::sin(a) * (r + d))), col);
    }
}

// A plus sign with arms of r pixels, filled out with four diagonal pixels once r exceeds 2. The
// core comes last because both arms cross that pixel.
void sparkle(Canvas& c, int x, int y, int r, uint8_t col, uint8_t core)
{
    c.hline(x - r, x + r, y, col);
    c.vline(x, y - r, y + r, col);
    if (r > 2) {
        c.set(x - 1, y - 1, col);
        c.set(x + 1, y + 1, col);
        c.set(x - 1, y + 1, col);
        c.set(x + 1, y - 1, col);
    }
    c.set(x, y, core);
}

Canvas sheetFor(int cells, int size)
{
    // Rounds up to whole rows of five: 5 cells need 1 row, while 7, 8 and 10 need 2.
    int rows = (cells + 4) / 5;
    return Canvas(5 * size, rows * size, kClear);
}

void slashCell(Canvas& c, int ox, int oy, int t)  // t = 0..4
{
    double progress = (t + 1) / 5.0;
    // The sweep covers 32, 64 and 96 percent of its 2.6 radians in cells 0 to 2 and is capped at
    // the full arc from cell 3, the same cell in which fading starts.
    double a0 = -2.4, a1 = a0 + 2.6 * std::min(1.0, progress * 1.6);
    // 0 up to cell 2, then 1 and 2. It thins the outer arc from 4 to 3 to 2 and lowers its shade
    // from 6 to 5 to 4.
    int fade = t >= 3 ? t - 2 : 0;
    arc(c, ox + 58, oy + 58, 36, 4.0 - fade, a0, a1, C(RIce, 6 - fade));
    arc(c, ox + 58, oy + 58, 36, 1.5, a0, a1, fade ? C(RIce, 5) : kWhite);
    if (t == 2) arc(c, ox + 52, oy + 52, 28, 1.5, a0 + 0.3, a1 - 0.3, C(RIce, 7));
}

void fireCell(Canvas& c, int ox, int oy, int t)  // 0..7
{
    // Rises in fifths to 1.0 at cell 4, then falls to 0.75, 0.5 and 0.25.
    double grow = t < 5 ? (t + 1) / 5.0 : 1.0 - (t - 4) * 0.25;
    for (int k = 0; k < 9; ++k) {
        // Nine flames 40 degrees apart on a flattened ring; the ring turns by 0.3 radians and
        // climbs two pixels with each cell.
        double ang = k * 2 * kPi / 9 + t * 0.3;
        int r = int(10 + 18 * grow * (0.6 + 0.4 * noise(k, t, 701, 10) / 10.0));
        int x = ox + 48 + int(std::cos(ang) * r * 0.8), y = oy + 56 + int(std::sin(ang) * r * 0.5) - int(t * 2);
        int size = int(6 + 10 * grow);
        // The gold triangle has half the width and starts from the same base line, so it must
        // follow the red one to show as its bright heart.
        c.polygon({{x - size / 2, y + size / 2}, {x, y - size}, {x + size / 2, y + size / 2}}, C(RFire, 4));
        c.polygon({{x - size / 4, y + size / 2}, {x, y - size / 2}, {x + size / 4, y + size / 2}}, C(RGold, 6));
    }
    if (t < 6) c.disc(ox + 48, oy + 58, int(8 * grow), C(RGold, 7));
    // Smoke takes over as the flames shrink: six puffs that climb six pixels per cell from cell 5
    // on.
    if (t >= 5)
        for (int k = 0; k < 6; ++k) c.disc(ox + 30 + k * 7, oy + 30 - (t - 5) * 6 + noise(k, t, 702, 10), 2, C(RGrey, 4));
}

void iceCell(Canvas& c, int ox, int oy, int t)  // 0..7
{
    // One more shard per cell up to five. They fan out from left to right, 0.55 radians apart, and
    // shard 2 stands upright because -kPi / 2 points up on the screen.
    int n = std::min(t + 1, 5);
    for (int k = 0; k < n; ++k) {
        double ang = -kPi / 2 + (k - 2) * 0.55;
        // Lengths run 14, 18, 22, 26, 30, then stay at 30 while the shards fly apart.
        int len = t < 5 ? 14 + 4 * t : 30;
        int bx = ox + 48, by = oy + 70;
        if (t >= 5) {  // shatter: shards fly outward
            // The base moves 10, 20 and 30 pixels along the shard's own direction in cells 5, 6
            // and 7.
            int d = (t - 4) * 10;
            bx += int(std::cos(ang) * d);
            by += int(std::sin(ang) * d);
        }
        int tx = bx + int(std::cos(ang) * len), ty = by + int(std::sin(ang) * len);
        // A vector of length 4 at right angles to the shard; adding and subtracting it gives the
        // two base corners, 8 pixels apart.
        double px = -std::sin(ang) * 4, py = std::cos(ang) * 4;
        c.polygon({{int(bx - px), int(by - py)}, {tx, ty}, {int(bx + px), int(by + py)}}, C(RIce, 5));
        c.line(bx, by, tx, ty, C(RIce, 7));
    }
    for (int k = 0; k < 4 + t; ++k) sparkle(c, ox + 16 + noise(k, t, 711, 64), oy + 16 + noise(k, t, 712, 64), 2, C(RIce, 6), kWhite);
}

void healCell(Canvas& c, int ox, int oy, int t)  // 0..9
{
    // The ring widens by four pixels to each side per cell and is a third as tall as it is wide,
    // so it looks like a circle on the ground. It is gone in the last two cells.
    int ring = 10 + t * 4;
    if (t < 8) c.ellipseOutline(ox + 48 - ring, oy + 70 - ring / 3, 2 * ring, 2 * ring / 3, C(RGrass, 6 - t / 3));
    for (int k = 0; k < 8; ++k) {
        int x = ox + 20 + noise(k, 0, 721, 56);
        // The noise calls don't take t, so a sparkle keeps its column and starting height while t
        // * 9 lifts it. The remainder by 80 brings it back to the bottom after reaching the top.
        int y = oy + 86 - ((t * 9 + noise(k, 1, 721, 40)) % 80);
        int r = 1 + (k + t) % 3;
        sparkle(c, x, y, r, C(RGrass, 7), kWhite);
    }
    if (t >= 3 && t <= 6) {
        c.rect(ox + 45, oy + 30, 6, 18, C(RGrass, 6));
        c.rect(ox + 39, oy + 36, 18, 6, C(RGrass, 6));
        // The white cross is one pixel smaller on each side. Both white bars follow both green
        // ones, otherwise a green seam would cut through the middle.
        c.rect(ox + 46, oy + 31, 4, 16, kWhite);
        c.rect(ox + 40, oy + 37, 16, 4, kWhite);
    }
}

void thunderCell(Canvas& c, int ox, int oy, int t)  // 0..6
{
    if (t == 0) {
        for (int k = 0; k < 6; ++k) sparkle(c, ox + 20 + k * 11, oy + 10 + noise(k, 0, 731, 10), 2, C(RGold, 6), kWhite);
        return;
    }
    // The bolt comes down in thirds: 32, 64, then the full 96 pixels from cell 3 on, when the
    // flash on the ground appears as well.
    int reach = std::min(96, t * 32);
    int x = ox + 48, y = oy;
    // Segments are 12 pixels tall, so 8 of them span the cell. In cell 1 the limit of 32 lets
    // segments start at 0, 12 and 24, giving three.
    for (int seg = 0; seg < 8 && y < oy + reach; ++seg) {
        int nx = ox + 48 + (noise(seg, t, 733, 24) - 12), ny = y + 12;
        // Three gold lines side by side, with the white line then drawn over the middle one.
        for (int w = -1; w <= 1; ++w) c.line(x + w, y, nx + w, ny, C(RGold, 6));
        c.line(x, y, nx, ny, kWhite);
        x = nx;
        y = ny;
    }
    if (t >= 3 && t <= 5) {
        c.ellipse(ox + 24, oy + 74, 48, 16, C(RGold, 6));
        c.ellipse(ox + 34, oy + 77, 28, 10, kWhite);
    }
}

void burstCell(Canvas& c, int ox, int oy, int t)  // 0..7, 128x128
{
    int r = 8 + t * 8;
    if (t < 7) c.disc(ox + 64, oy + 64, r, C(RFire, std::max(2, 6 - t)));
    // The lower bound matters in cell 0, where r is 8 and r - 10 would be negative; the heart is
    // then 2 pixels in radius.
    if (t < 6) c.disc(ox + 64, oy + 64, std::max(2, r - 10), C(RGold, 7 - t / 2));
    if (t >= 3) {
        int rr = r + 6;
        c.ellipseOutline(ox + 64 - rr, oy + 64 - rr, 2 * rr, 2 * rr, C(RGrey, 5));
        // A second, darker ring one pixel further out thickens the shock wave.
        c.ellipseOutline(ox + 63 - rr, oy + 63 - rr, 2 * rr + 2, 2 * rr + 2, C(RGrey, 3));
    }
    for (int k = 0; k < 10; ++k) {
        double a = k * 2 * kPi / 10;
        int d = r + 4;
        c.disc(ox + 64 + int(std::cos(a) * d), oy + 64 + int(std::sin(a) * d), std::max(1, 4 - t / 2), C(RGold, 6));
    }
}

// ------------------------------------------------------------- battlers

// The left-facing walking frame of a look.
Canvas leftFrame(const Look& k, int step)
{
    // Facing 1 looks right, as rightFrame uses it, so the left view is its mirror image. Details
    // on one side of the figure change sides with it.
    Canvas r(24, 32), l(24, 32);
    drawFigureFrame(r, k, 1, step);
    l.blitMirrored(r, 0, 0, 24, 32, 0, 0, false);
    return l;
}

Canvas rightFrame(const Look& k, int step)
{
    Canvas r(24, 32);
    drawFigureFrame(r, k, 1, step);
    return r;
}

// Places a 24x32 figure in a 48x48 cell, bottom centre at (24 + dx, 46 + dy).
void place(Canvas& sheet, int row, int frame, const Canvas& fig, int dx, int dy)
{
    // The figure is outlined in a cell of its own before it reaches the sheet, so neighbouring
    // poses play no part in the outline. A 24x32 figure without offset lands at (12, 14), leaving
    // two free rows below its feet.
    Canvas cell(48, 48);
    cell.blit(fig, 0, 0, fig.width(), fig.height(), 24 - fig.width() / 2 + dx, 46 - fig.height() + dy, true);
    cell.outline(0, 0, 48, 48, kClear, 4);
    sheet.blit(cell, 0, 0, 48, 48, frame * 48, row * 48, false);
}

// A figure lying on its side (rotated a quarter turn).
Canvas lying(const Canvas& f)
{
    // Width and height swap. Pixel (x, y) goes to (31 - y, x) for a 32-row figure, which puts the
    // head at the right edge; the mirroring below then brings it to the left.
    Canvas r(f.height(), f.width());
    for (int y = 0; y < f.height(); ++y)
        for (int x = 0; x < f.width(); ++x) r.set(f.height() - 1 - y, x, f.get(x, y));
    // Rotate so the head points left: flip horizontally.
    Canvas m(r.width(), r.height());
    m.blitMirrored(r, 0, 0, r.width(), r.height(), 0, 0, false);
    return m;
}

}  // namespace

// Draws the sheet cell by cell. The value of which selects the cell count and the painter alike,
// so the cases must keep the order of kBattleAnimationNames, with the default serving index 4. The
// table lookup isn't range checked: which has to be 0..4.
Canvas drawBattleAnimation(int which)
{
    int cells = kBattleAnimationCells[which];
    Canvas c = sheetFor(cells, 96);
    for (int t = 0; t < cells; ++t) {
        // Cells fill row by row, so cell 7 sits in column 2 of row 1.
        int ox = (t % 5) * 96, oy = (t / 5) * 96;
        switch (which) {
        case 0: slashCell(c, ox, oy, t); break;
        case 1: fireCell(c, ox, oy, t); break;
        case 2: iceCell(c, ox, oy, t); break;
        case 3: healCell(c, ox, oy, t); break;
        default: thunderCell(c, ox, oy, t); break;
        }
        // Has to follow the painter, as the outline is taken from the shapes already in the cell.
        c.outline(ox, oy, 96, 96, kClear, 3);
    }
    return c;
}

Canvas drawLargeBattleAnimation()
{
    Canvas c = sheetFor(kLargeAnimationCells, 128);
    for (int t = 0; t < kLargeAnimationCells; ++t) {
        burstCell(c, (t % 5) * 128, (t / 5) * 128, t);
        c.outline((t % 5) * 128, (t / 5) * 128, 128, 128, kClear, 3);
    }
    return c;
}

// Fills the sheet one column at a time: each pass of f draws that frame of all twelve poses. Poses
// that add arms or props start from a fresh figure, so nothing painted for one leaks into the
// next.
Canvas drawBattler(int hero)
{
    const Look k = heroLook(hero);
    Canvas s(144, 48 * kBattlerRows);
    const uint8_t arm = C(k.shirt, 5), skin = C(RSkin, k.skinShade);
    for (int f = 0; f < 3; ++f) {
        // Standing: a slight breathing bob.
        place(s, kBattlerStand, f, leftFrame(k, 0), 0, f == 1 ? 1 : 0);
        // Attacks: wind up, strike, follow through (the weapon sprite swings over it).
        for (int row : {kBattlerAttackRight, kBattlerAttackLeft}) {
            Canvas fig = leftFrame(k, f == 0 ? 0 : -1);
            int reach = f == 0 ? 0 : f == 1 ? 4 : 6;
            // The shoulder end stays at x = 11 while the arm grows to the left: 4, 8, then 10
            // pixels long. The hand covers its far end, and the whole figure lunges two pixels
            // further per frame.
            fig.rect(8 - reach, 17 + f, 4 + reach, 2, arm);
            fig.rect(7 - reach, 17 + f, 2, 2, skin);
            place(s, row, f, fig, -2 * f, 0);
        }
        // Skill: arms raised, sparks around.
        {
            Canvas fig = leftFrame(k, 0);
            // Arms and hands rise one pixel per frame; each hand overlaps the top row of its arm.
            fig.rect(7, 9 - f, 2, 8, arm);
            fig.rect(15, 9 - f, 2, 8, arm);
            fig.rect(7, 8 - f, 2, 2, skin);
            fig.rect(15, 8 - f, 2, 2, skin);
            place(s, kBattlerSkill, f, fig, 0, 0);
            for (int i = 0; i < 3; ++i)
                sparkle(s, 12 + ((i * 11 + f * 7) % 26), kBattlerSkill * 48 + 8 + ((i * 13 + f * 5) % 20), 1 + (i + f) % 2,
                        C(RGold, 6), kWhite);
        }
        // Dead: lying down.
        place(s, kBattlerDead, f, lying(leftFrame(k, 0)), 0, 0);
        // Damaged: knocked back, paler in the first frame.
        {
            Canvas fig = leftFrame(k, 0);
            if (f == 0) fig.shade(0, 0, 24, 32, 2);
            // Thrown four pixels away from the monsters, then drifting back by one per frame.
            place(s, kBattlerDamaged, f, fig, 4 - f, 0);
        }
        // Under a condition: slumped a little, with a sweat drop.
        {
            Canvas fig = leftFrame(k, 0);
            Canvas low(24, 32);
            // Copying 30 rows two pixels lower drops the two bottom rows, so the body sinks while
            // the figure still ends at the same ground line.
            low.blit(fig, 0, 0, 24, 30, 0, 2, true);
            low.rect(18, 4 + f, 2, 3, C(RIce, 6));
            place(s, kBattlerCondition, f, low, 0, 0);
        }
        // Defending: crouched behind the arms.
        {
            Canvas fig = leftFrame(k, 0);
            Canvas low(24, 32);
            // The same sinking as above, by three pixels.
            low.blit(fig, 0, 0, 24, 29, 0, 3, true);
            low.rect(5, 16, 5, 8, C(RWood, 4));
            low.frameRect(5, 16, 5, 8, C(RGrey, 5));
            place(s, kBattlerDefend, f, low, f == 1 ? -1 : 0, 0);
        }
        // Walking forward (left) and back (right).
        int step = f == 0 ? -1 : f == 2 ? 1 : 0;
        // Both walking rows share the step sequence -1, 0, 1.
        place(s, kBattlerWalkForward, f, leftFrame(k, step), 0, 0);
        place(s, kBattlerWalkBack, f, rightFrame(k, step), 0, 0);
        // Victory: a hand raised, a small hop.
        {
            Canvas fig = leftFrame(k, 0);
            fig.rect(10, 8, 2, 9, arm);
            fig.rect(10, 6, 2, 2, skin);
            place(s, kBattlerVictory, f, fig, 0, f == 1 ? -3 : 0);
        }
        // Item: holding up a small bottle.
        {
            Canvas fig = leftFrame(k, 0);
            fig.rect(7, 12, 4, 2, arm);
            // The comparison counts as 1 in the middle frame, lifting bottle and cork together by
            // a pixel.
            fig.rect(5, 8 - (f == 1), 3, 5, C(RWater, 5));
            fig.set(6, 7 - (f == 1), C(RWood, 3));
            place(s, kBattlerItem, f, fig, 0, 0);
        }
    }
    return s;
}

Canvas drawWeaponSheet()
{
    Canvas s(192, 64 * kWeaponRows);
    // Each weapon drawn pointing up with its grip at (32, 44) of a 64x64 canvas.
    auto weapon = [](int kind) {
        Canvas w(64, 64);
        switch (kind) {
        case kWeaponSword:
            w.rect(31, 10, 3, 30, C(RGrey, 6));
            w.vline(31, 10, 39, C(RGrey, 7));
            w.vline(33, 12, 39, C(RGrey, 4));
            w.set(32, 9, C(RGrey, 6));
            w.rect(26, 40, 13, 2, C(RGold, 5));
            w.rect(31, 42, 3, 6, C(RWood, 3));
            break;
        case kWeaponStaff:
            w.rect(31, 14, 2, 36, C(RWood, 3));
            w.disc(32, 12, 4, C(RTeal, 5));
            w.set(31, 10, C(RTeal, 7));
            break;
        case kWeaponAxe:
            w.rect(31, 14, 3, 34, C(RWood, 3));
            // The blade sticks out to the right of the handle only.
            w.polygon({{33, 14}, {44, 10}, {46, 20}, {44, 28}, {33, 24}}, C(RGrey, 5));
            w.vline(45, 12, 26, C(RGrey, 7));
            break;
        case kWeaponMace:
            w.rect(31, 22, 3, 26, C(RWood, 3));
            w.disc(32, 18, 6, C(RGrey, 4));
            // Eight studs, 45 degrees apart at radius 8, two pixels beyond the head's radius of 6.
            for (int a = 0; a < 8; ++a)
                w.set(32 + int(std::lround(std::cos(a * kPi / 4) * 8)), 18 + int(std::lround(std::sin(a * kPi / 4) * 8)), C(RGrey, 6));
            break;
        case kWeaponBow:
            for (int y = 14; y <= 50; ++y) {
                // Half a sine wave over 36 rows: x is 32 at both ends and 23 at the middle row 32,
                // so the bow bulges left and the string at x = 33 closes it.
                int x = 32 - int(std::lround(std::sin((y - 14) * kPi / 36) * 9));
                w.set(x, y, C(RWood, 4));
                w.set(x - 1, y, C(RWood, 2));
            }
            w.vline(33, 14, 50, C(RSnow, 6));
            break;
        case kWeaponArrow:
            // The arrow is the exception: it lies flat with its tip to the left, because the frame
            // loop copies it without turning it.
            w.rect(14, 31, 34, 2, C(RWood, 4));
            w.polygon({{8, 32}, {15, 28}, {15, 36}}, C(RGrey, 6));
            w.polygon({{46, 31}, {52, 27}, {54, 31}}, C(RSnow, 7));
            w.polygon({{46, 32}, {52, 36}, {54, 32}}, C(RSnow, 6));
            break;
        case kWeaponDagger:
            w.rect(31, 26, 3, 14, C(RGrey, 6));
            w.vline(31, 26, 39, C(RGrey, 7));
            w.rect(28, 40, 9, 2, C(RGold, 5));
            w.rect(31, 42, 3, 5, C(RWood, 3));
            break;
        }
        return w;
    };
    // Swing angles (degrees, clockwise from up), for a battler facing left:
    // raised behind, overhead, struck forward.
    const double angles[3] = {40, -20, -85};
    for (int row = 0; row < kWeaponRows; ++row) {
        Canvas w = weapon(row);
        for (int f = 0; f < 3; ++f) {
            Canvas cell(64, 64);
            double a = (row == kWeaponArrow ? 0 : angles[f]) * kPi / 180;
            double ca = std::cos(a), sa = std::sin(a);
            // Rotate about the grip (32, 44) and put the grip at the cell's centre.
            for (int y = 0; y < 64; ++y)
                for (int x = 0; x < 64; ++x) {
                    // Measured from the pixel's centre to the cell's centre, hence the extra 0.5.
                    double dx = x + 0.5 - 32, dy = y + 0.5 - 32;
                    if (row == kWeaponArrow) {
                        cell.set(x, y, w.get(x, y));
                        continue;
                    }
                    // Works backwards from the target pixel to the weapon, so the turned shape
                    // gets no holes. The 44 maps the cell's centre to the grip. At -85 degrees,
                    // cell pixel (4, 29) has dx = -27.5 and dy = -2.5 and reads weapon pixel (32,
                    // 16), which is on the sword's blade.
                    double sx = ca * dx + sa * dy + 32, sy = -sa * dx + ca * dy + 44;
                    // The coordinates can fall outside the canvas. floor turns -0.5 into -1, where
                    // a plain cast would give 0 and repeat the edge pixels.
                    cell.set(x, y, w.get(int(std::floor(sx)), int(std::floor(sy))));
                }
            // Outlined after the turn, so the line is drawn around the final shape and isn't
            // resampled with it.
            cell.outline(0, 0, 64, 64, kClear, 4);
            s.blit(cell, 0, 0, 64, 64, f * 64, row * 64, false);
        }
    }
    return s;
}

}  // namespace tools
