// Character sheets (288x256: eight characters of 3 walking patterns x 4
// facings, 24x32 frames): heroes and townsfolk are built from one
// parametrised figure; objects and vehicles are drawn piece by piece.
#include <cmath>

#include "tools/sample/Art.h"
#include "tools/sample/ArtFigure.h"

namespace tools {

namespace {

// Paints walking figures, map objects and vehicles, one 24x32 frame at a time, and packs the
// frames into 288x256 sheets. For people, a Look goes through drawFigure to drawFigureFrame, which
// paints back to front so that later pieces cover earlier ones. For objects and vehicles, a frame
// function returns a finished canvas and objectFrame copies it into its cell. Both routes share
// one layout: four characters to a row, three patterns across and four facings down. Nothing is
// kept between calls apart from what is painted on the sheet.
constexpr int kFrameW = 24, kFrameH = 32;

// The values double as row numbers inside a character's block, since both placement routines
// multiply dir by kFrameH. Reordering them moves facings to different rows.
enum Dir { Up = 0, Right = 1, Down = 2, Left = 3 };

}  // namespace

// One frame of a figure. step: -1 left foot forward, 0 standing, 1 right.
void drawFigureFrame(Canvas& f, const Look& k, int dir, int step)
{
    const uint8_t skin = C(RSkin, k.skinShade), skinDark = C(RSkin, k.skinShade - 2);
    const uint8_t hair = C(k.hair, k.hairShade), hairLight = C(k.hair, k.hairShade + 2), hairDark = C(k.hair, k.hairShade - 2);
    const uint8_t shirt = C(k.shirt, 4), shirtLight = C(k.shirt, 5), shirtDark = C(k.shirt, 2);
    const uint8_t pants = C(k.pants, 3), pantsDark = C(k.pants, 2);
    const uint8_t shoes = C(k.shoes, 2);
    // The side geometry below faces right, with the nose at x 18. drawFigure asks for Right and
    // mirrors the result to get Left.
    const bool side = dir == Right || dir == Left;
    const bool back = dir == Up;
    const int bob = step != 0 ? 1 : 0;  // the body sinks a little mid-stride
    // Head, torso, arms and hats hang from top, which is 5 standing and 6 mid-stride, while legs
    // and shoes use fixed rows. That keeps the feet on the ground while the body sinks.
    const int top = 5 + bob;

    // --- cape behind the body (seen from behind it is drawn over the body, below)
    if (k.cape >= 0) {
        uint8_t cp = C(k.cape, 3), cpd = C(k.cape, 2);
        // The back view paints nothing here, because the torso would cover it; its cape is painted
        // after the arms.
        if (back) {
        } else if (side) {
            f.polygon({{9, top + 11}, {12, top + 11}, {11, top + 22}, {6, top + 22}}, cp);
        } else {
            f.rect(6, top + 12, 12, 9, cpd);
        }
    }
    // --- long hair behind the body
    if (k.hairStyle == Hair::Long && !side) {
        f.rect(6, top + 5, 12, back ? 12 : 9, hairDark);
    }
    if (k.hairStyle == Hair::Long && side) f.rect(7, top + 5, 6, 10, hairDark);

    // --- legs and shoes
    auto leg = [&](int x, int w, int len, uint8_t col) {
        // len includes the shoe's two rows. Length 6 puts trousers on rows 25 to 28 and the shoe
        // on 29 and 30; length 5 ends one row higher, which reads as a lifted foot.
        f.rect(x, 25, w, len - 2, col);
        f.rect(x, 25 + len - 2, w, 2, shoes);
    };
    if (!k.robe) {
        if (!side) {
            // Step 1 shortens the leg at x 9 and step -1 the one at x 13; standing leaves both at
            // 6.
            int lLen = 6 - (step == 1 ? 1 : 0), rLen = 6 - (step == -1 ? 1 : 0);
            leg(9, 2, lLen, back ? pantsDark : pants);
            leg(13, 2, rLen, back ? pantsDark : pants);
        } else if (step == 0) {
            leg(10, 4, 6, pants);
        } else {
            // Stride: front leg ahead, back leg behind; the far one darker.
            uint8_t nearC = pants, farC = pantsDark;
            // Both strides use the same two leg shapes. Only the shades trade places: at step 1
            // the leg drawn ahead takes the lighter colour, at step -1 the darker, and that alone
            // tells the legs' two patterns apart.
            if (step == 1) std::swap(nearC, farC);
            f.polygon({{13, 24}, {16, 24}, {17, 29}, {14, 29}}, farC);
            f.rect(14, 29, 4, 2, shoes);
            f.polygon({{8, 24}, {12, 24}, {9, 29}, {6, 29}}, nearC);
            f.rect(5, 29, 4, 2, shoes);
        }
    } else {
        // A robe reaches the ankles; only the shoes show.
        if (!side) {
            f.rect(9, 29 - (step == 1 ? 1 : 0), 2, 2, shoes);
            f.rect(13, 29 - (step == -1 ? 1 : 0), 2, 2, shoes);
        } else {
            f.rect(step == 0 ? 10 : 8, 29, 3, 2, shoes);
            if (step != 0) f.rect(14, 29, 3, 2, shoes);
        }
    }

    // --- torso
    const int tTop = top + 11, tBot = k.robe ? 28 : 24 + bob;
    if (!side) {
        // Without a robe the torso is nine rows tall in either pose: rows 16 to 24 standing, 17 to
        // 25 mid-stride. With a robe tBot stays at 28, so the hem does not move with the body.
        if (k.robe) f.polygon({{8, tTop}, {16, tTop}, {17, tBot + 1}, {7, tBot + 1}}, shirt);
        else f.rect(8, tTop, 8, tBot - tTop + 1, shirt);
        f.vline(8, tTop, tBot, back ? shirtDark : shirtLight);
        f.vline(15, tTop, tBot, shirtDark);
        if (k.robe) {
            f.vline(7, tBot - 3, tBot, shirtLight);
            f.vline(16, tBot - 3, tBot, shirtDark);
        }
    } else {
        if (k.robe) f.polygon({{9, tTop}, {15, tTop}, {16, tBot + 1}, {8, tBot + 1}}, shirt);
        else f.rect(9, tTop, 6, tBot - tTop + 1, shirt);
        f.vline(9, tTop, tBot, shirtDark);
    }
    if (k.belt >= 0 && !k.robe) f.hline(side ? 9 : 8, side ? 14 : 15, 22 + bob, C(k.belt, 2));
    if (k.apron >= 0 && !back) {
        uint8_t ap = C(k.apron, 6);
        if (side) f.rect(13, tTop + 2, 2, 11, ap);
        else {
            // Subtracting bob cancels the torso's drop: 12 rows from 18 and 11 rows from 19 both
            // end on row 29, so the lower edge stays still.
            f.rect(9, tTop + 2, 6, 12 - bob, ap);
            f.hline(9, 14, tTop + 2, C(k.apron, 7));
        }
    }
    // Armour covers only the top five torso rows, so a belt at row 22 stays visible, while the
    // upper part of an apron is painted over.
    if (k.armour) {
        uint8_t m = C(RGrey, 5), md = C(RGrey, 3);
        if (side) {
            f.rect(9, tTop, 6, 5, m);
            f.vline(9, tTop, tTop + 4, md);
        } else {
            f.rect(8, tTop, 8, 5, m);
            f.hline(8, 15, tTop + 4, md);
            f.vline(15, tTop, tTop + 4, md);
            if (!back) f.vline(11, tTop + 1, tTop + 3, C(RGrey, 7));
        }
    }
    // --- arms
    auto arm = [&](int x, int hand, uint8_t col) {
        // hand is the hand's top row. With tTop 16 and hand 23 the sleeve fills rows 17 to 22 and
        // the hand 23 and 24, so moving the hand also stretches or shortens the sleeve.
        f.rect(x, tTop + 1, 2, hand - tTop - 1, col);
        f.rect(x, hand, 2, 2, skin);
    };
    if (!side) {
        // One hand drops a row as the other rises; at step 1 the arm at x 6 is the longer one, at
        // step -1 the arm at x 16.
        int lh = tTop + 7 + (step == 1 ? 1 : step == -1 ? -1 : 0);
        int rh = tTop + 7 + (step == -1 ? 1 : step == 1 ? -1 : 0);
        arm(6, lh, back ? shirtDark : shirtLight);
        arm(16, rh, shirtDark);
    } else {
        // The near arm swings against the near leg.
        int dx = step == 0 ? 0 : step == 1 ? 2 : -2;
        // Only the lower end of the sleeve shifts by dx, so the arm pivots at the shoulder; the
        // hand uses the same dx to stay attached.
        f.polygon({{11, tTop + 1}, {13, tTop + 1}, {13 + dx, tTop + 7}, {11 + dx, tTop + 7}}, shirtLight);
        f.rect(11 + dx, tTop + 7, 2, 2, skin);
    }
    // Painted after torso and arms so that the cape hides them from behind, but before the
    // weapons, which lie on top of it.
    if (k.cape >= 0 && back) {
        uint8_t cp = C(k.cape, 3), cpd = C(k.cape, 2);
        f.polygon({{8, tTop}, {16, tTop}, {18, 28 + bob}, {6, 28 + bob}}, cp);
        f.vline(12, tTop + 2, 27, cpd);
        f.hline(7, 16, tTop, C(k.cape, 5));
    }
    // --- weapon carried on the back or in hand
    if (k.weapon == Carry::Staff) {
        int x = side ? 15 : 18;
        if (!back) {
            f.vline(x, top + 4, 29, C(RWood, 3));
            f.disc(x, top + 3, 1, C(RTeal, 6));
        } else {
            f.vline(x, top + 4, 29, C(RWood, 2));
        }
    }
    if (k.weapon == Carry::Spear) {
        int x = side ? 15 : 18;
        f.vline(x, top - 1, 29, C(RWood, 3));
        f.polygon({{x - 1, top + 1}, {x, top - 4}, {x + 2, top + 1}}, C(RGrey, 6));
    }
    if (k.weapon == Carry::Sword && back) {
        f.line(7, tTop + 9, 16, tTop - 2, C(RGrey, 5));
        f.line(8, tTop + 9, 17, tTop - 2, C(RGrey, 3));
        f.hline(13, 15, tTop + 2, C(RGold, 4));
    }
    if (k.weapon == Carry::Sword && side) {
        f.line(10, tTop + 9, 6, tTop + 13, C(RGrey, 5));
        f.set(10, tTop + 8, C(RGold, 4));
    }

    // --- head
    f.ellipse(6, top, 12, 11, skin);
    if (!side) {
        f.vline(17, top + 4, top + 7, skinDark);
    } else {
        // Profile: the nose sticks out a pixel.
        f.set(18, top + 6, skin);
        f.vline(7, top + 4, top + 8, skinDark);
    }
    // Hair cap.
    if (k.hairStyle != Hair::Bald) {
        if (back) {
            f.ellipse(6, top, 12, 11, hair);
            f.hline(8, 15, top + 1, hairLight);
            f.hline(7, 16, top + 9, hairDark);
        } else if (side) {
            f.ellipse(6, top, 12, 7, hair);
            f.rect(6, top + 3, 7, 6, hair);
            f.hline(8, 14, top + 1, hairLight);
            f.set(13, top + 6, hair);
        } else {
            f.ellipse(6, top, 12, 7, hair);
            f.rect(6, top + 3, 2, 6, hair);
            f.rect(16, top + 3, 2, 6, hair);
            f.hline(8, 15, top + 1, hairLight);
            // Fringe.
            f.hline(8, 10, top + 4, hair);
            f.hline(13, 15, top + 4, hair);
        }
        if (k.hairStyle == Hair::Spiky) {
            // Four spikes start at x 7, 10, 13 and 16. Each is three wide, equal to the step, so
            // their bases join without gaps.
            for (int x = 7; x <= 16; x += 3) f.polygon({{x, top + 1}, {x + 1, top - 2}, {x + 3, top + 1}}, hair);
        }
        if (k.hairStyle == Hair::Bun && !side) f.ellipse(9, top - 3, 6, 5, back ? hair : hairDark);
        if (k.hairStyle == Hair::Bun && side) f.ellipse(4, top - 1, 5, 5, hair);
        if (k.hairStyle == Hair::Long && side) f.rect(6, top + 3, 6, 11, hair);
    } else {
        f.hline(8, 15, top + 1, C(RSkin, k.skinShade + 1));
        if (side) {
            f.rect(6, top + 4, 4, 4, hair);
        } else if (!back) {
            f.rect(6, top + 4, 2, 4, hair);
            f.rect(16, top + 4, 2, 4, hair);
        } else {
            f.rect(6, top + 4, 12, 4, hair);
        }
    }
    // Face.
    if (!back) {
        // The face comes after the hair so the cap of hair cannot cover the eyes.
        uint8_t eye = kInk;
        if (!side) {
            f.rect(9, top + 6, 1, 2, eye);
            f.rect(14, top + 6, 1, 2, eye);
            if (k.blush) {
                f.set(8, top + 8, C(RPink, 5));
                f.set(15, top + 8, C(RPink, 5));
            }
        } else {
            f.rect(15, top + 6, 1, 2, eye);
            f.rect(12, top + 6, 1, 2, skinDark);  // ear
        }
        if (k.beard) {
            uint8_t b = C(k.hair, k.hairShade);
            if (!side) {
                f.rect(8, top + 8, 8, 4, b);
                f.rect(10, top + 12, 4, 2, b);
                f.hline(10, 13, top + 8, skin);
            } else {
                f.rect(13, top + 8, 5, 4, b);
                f.rect(14, top + 12, 3, 2, b);
            }
        }
    } else if (k.beard) {
        f.hline(7, 16, top + 10, C(k.hair, k.hairShade));
    }
    // --- hats
    if (k.hat == Hat::Wizard) {
        uint8_t h = C(k.hatRamp, 3), hl = C(k.hatRamp, 5), hd = C(k.hatRamp, 1);
        f.ellipse(3, top + 2, 18, 4, hd);
        f.ellipse(3, top + 1, 18, 4, h);
        // The point leans with the facing: x 7 for left, 16 for right, 14 otherwise. Its height
        // uses all the headroom, since top - 5 is row 0 when standing.
        int tipX = dir == Left ? 7 : dir == Right ? 16 : 14;
        f.polygon({{7, top + 3}, {tipX, top - 5}, {tipX + 1, top - 5}, {17, top + 3}}, h);
        f.line(9, top + 1, tipX, top - 4, hl);
        f.hline(6, 17, top + 2, C(RGold, 5));
    }
    if (k.hat == Hat::Helmet) {
        uint8_t m = C(RGrey, 5), md = C(RGrey, 3), ml = C(RGrey, 7);
        f.ellipse(5, top - 1, 14, 9, m);
        f.rect(5, top + 3, 14, 2, md);
        f.hline(8, 12, top, ml);
        // The helmet dips lower where there is no face: across the whole head from behind, over
        // the back half from the side.
        if (back) f.rect(6, top + 4, 12, 5, m);
        if (side) f.rect(5, top + 4, 6, 4, m);
        // A negative hatRamp gives a helmet without a plume, which is what the guard's look uses.
        if (k.hatRamp >= 0) f.vline(11, top - 3, top, C(k.hatRamp, 4));  // plume
        if (k.hatRamp >= 0) f.vline(12, top - 4, top - 1, C(k.hatRamp, 5));
    }
    if (k.hat == Hat::Straw) {
        uint8_t s = C(RGold, 5), sd = C(RGold, 3);
        f.ellipse(2, top + 1, 20, 6, sd);
        f.ellipse(2, top, 20, 6, s);
        f.ellipse(6, top - 3, 12, 6, s);
        f.hline(7, 16, top + 1, C(RRed, 3));
    }
    // The hood ellipse covers the finished head, face included, so the front and side views cut a
    // new face opening and paint the eyes again. Beard, blush and hair are not repeated.
    if (k.hat == Hat::Hood) {
        uint8_t h = C(k.hatRamp, 4), hd = C(k.hatRamp, 2);
        if (back) {
            f.ellipse(5, top - 1, 14, 13, h);
            f.vline(12, top + 1, top + 10, hd);
        } else if (side) {
            f.ellipse(5, top - 1, 14, 13, h);
            f.ellipse(11, top + 3, 8, 8, skin);
            f.rect(15, top + 6, 1, 2, kInk);
        } else {
            f.ellipse(5, top - 1, 14, 13, h);
            f.ellipse(8, top + 3, 8, 8, skin);
            f.rect(9, top + 6, 1, 2, kInk);
            f.rect(14, top + 6, 1, 2, kInk);
            f.hline(8, 15, top + 3, hd);
        }
    }
    if (k.hat == Hat::Bandana) {
        uint8_t b = C(k.hatRamp, 4);
        f.rect(6, top + 2, 12, 2, b);
        f.hline(7, 16, top + 2, C(k.hatRamp, 5));
        // The knot shows from behind and at the back of the head in profile. Testing Right is
        // enough, as left-facing frames are mirrored from it.
        if (back || dir == Right) f.rect(side ? 5 : 10, top + 4, 3, 3, b);
    }
    if (k.hat == Hat::Cap) {
        uint8_t b = C(k.hatRamp, 4);
        f.ellipse(6, top - 1, 12, 6, b);
        f.hline(8, 14, top, C(k.hatRamp, 6));
        if (dir == Down) f.rect(7, top + 3, 10, 1, C(k.hatRamp, 2));
        if (dir == Right) f.rect(13, top + 3, 6, 1, C(k.hatRamp, 2));
        if (dir == Left) f.rect(5, top + 3, 6, 1, C(k.hatRamp, 2));
    }
    if (k.hat == Hat::Kerchief) {
        uint8_t b = C(k.hatRamp, 5);
        f.ellipse(6, top - 1, 12, 7, b);
        f.hline(7, 16, top + 4, C(k.hatRamp, 3));
    }
}

namespace {

// Fills one character's block of twelve frames. index runs from 0 to 7, left to right then down:
// index 5 starts at x 72, y 128. Patterns 0, 1 and 2 become steps -1, 0 and 1, so the standing
// pose is in the middle column.
void drawFigure(Canvas& sheet, int index, const Look& k)
{
    const int bx = (index % 4) * 72, by = (index / 4) * 128;
    for (int dir = 0; dir < 4; ++dir)
        for (int p = 0; p < 3; ++p) {
            Canvas f(kFrameW, kFrameH);
            int step = p == 0 ? -1 : p == 2 ? 1 : 0;
            if (dir == Left) {
                // Left is the right-facing frame flipped, so the two profiles match pixel for
                // pixel, shading included.
                Canvas r(kFrameW, kFrameH);
                drawFigureFrame(r, k, Right, step);
                f.blitMirrored(r, 0, 0, kFrameW, kFrameH, 0, 0, false);
            } else {
                drawFigureFrame(f, k, dir, step);
            }
            // Outlining happens on the separate frame, after any mirroring, so the outline cannot
            // run into a neighbouring cell on the sheet.
            f.outline(0, 0, kFrameW, kFrameH, kClear, 4);
            sheet.blit(f, 0, 0, kFrameW, kFrameH, bx + p * kFrameW, by + dir * kFrameH, false);
        }
}

// -------------------------------------------------------------- objects

void objectFrame(Canvas& sheet, int index, int dir, int p, const Canvas& f)
{
    // Uses the same cell arithmetic as drawFigure: index 6, dir 2, pattern 1 lands at x 168, y
    // 192.
    sheet.blit(f, 0, 0, kFrameW, kFrameH, (index % 4) * 72 + p * kFrameW, (index / 4) * 128 + dir * kFrameH, false);
}

Canvas chestFrame(int openness)  // 0 closed .. 3 open
{
    Canvas f(kFrameW, kFrameH);
    const int x0 = 4, w = 16, bodyTop = 20;
    f.rect(x0, bodyTop, w, 9, C(RWood, 3));
    f.hline(x0, x0 + w - 1, bodyTop, C(RWood, 5));
    if (openness == 0) {
        f.rect(x0, bodyTop - 6, w, 6, C(RWood, 4));
        f.hline(x0 + 1, x0 + w - 2, bodyTop - 6, C(RWood, 6));
        f.hline(x0, x0 + w - 1, bodyTop - 1, C(RWood, 2));
    } else {
        int lid = 6 - openness;  // the lid shrinks as it tilts back
        // The two offsets cancel, so the lid's top edge stays at row 11 in the three open states.
        // Only its lower edge climbs, from row 17 to 16 to 15 as openness goes from 1 to 3.
        f.rect(x0, bodyTop - 3 - lid - openness, w, lid + 2, C(RWood, 3));
        f.hline(x0 + 1, x0 + w - 2, bodyTop - 3 - lid - openness, C(RWood, 5));
        f.rect(x0 + 1, bodyTop - 2, w - 2, 3, C(RHair, 0));
        if (openness == 3) {
            f.set(x0 + 5, bodyTop - 1, C(RGold, 6));
            f.set(x0 + 9, bodyTop - 2, C(RGold, 7));
        }
    }
    f.vline(x0 + 3, bodyTop - 6, bodyTop + 8, C(RGold, 5));
    f.vline(x0 + w - 4, bodyTop - 6, bodyTop + 8, C(RGold, 5));
    if (openness == 0) {
        f.rect(x0 + 7, bodyTop - 2, 2, 4, C(RGold, 6));
        f.set(x0 + 7, bodyTop + 1, C(RGold, 3));
    }
    f.outline(0, 0, kFrameW, kFrameH, kClear, 3);
    return f;
}

Canvas doorFrame(int openness, bool iron)
{
    Canvas f(kFrameW, kFrameH);
    // The door fills a 16x~24 opening; opening it narrows the leaf.
    const int x0 = 4, top = 6, h = 26;
    f.rect(x0, top, 16, h, C(RHair, 0));
    // The leaf keeps its left edge and loses five columns a step: 16, 11, 6, then 1 for openness 0
    // to 3.
    int leaf = 16 - openness * 5;
    if (leaf > 0) {
        for (int y = top; y < top + h; ++y)
            for (int x = x0; x < x0 + leaf; ++x) {
                // Columns repeat every four: iron darkens the first of each group, as bars, and
                // wood the last, as plank seams.
                uint8_t c = iron ? ((x - x0) % 4 == 0 ? C(RGrey, 2) : C(RGrey, 4)) : ((x - x0) % 4 == 3 ? C(RWood, 2) : C(RWood, 4));
                f.set(x, y, c);
            }
        if (iron) {
            f.hline(x0, x0 + leaf - 1, top + 4, C(RGrey, 6));
            f.hline(x0, x0 + leaf - 1, top + 18, C(RGrey, 6));
        } else {
            f.hline(x0, x0 + leaf - 1, top, C(RWood, 5));
            // The handle sits three columns in from the free edge. At leaf width 1 that would be x
            // 2, outside the door, hence the width test.
            if (leaf > 4) f.set(x0 + leaf - 3, top + 13, C(RGold, 6));
        }
    }
    f.frameRect(x0 - 1, top - 1, 18, h + 1, iron ? C(RGrey, 1) : C(RWood, 1));
    return f;
}

Canvas crystalFrame(int glow)
{
    Canvas f(kFrameW, kFrameH);
    f.ellipse(5, 26, 14, 5, C(RSlate, 2));
    int lift = glow == 1 ? 1 : 0;
    f.polygon({{12, 4 - lift}, {18, 14 - lift}, {12, 27 - lift}, {6, 14 - lift}}, C(RTeal, 4 + glow));
    f.polygon({{12, 4 - lift}, {12, 27 - lift}, {6, 14 - lift}}, C(RTeal, 5 + glow));
    f.line(9, 12 - lift, 11, 8 - lift, C(RSnow, 7));
    f.outline(0, 0, kFrameW, kFrameH, kClear, 3);
    if (glow > 0) {
        // Sparks go on after the outline so they get no edge. From glow 1 to 2 the left one sinks
        // from row 9 to 10 and the right one rises from 11 to 10.
        f.set(3, 8 + glow, C(RTeal, 7));
        f.set(20, 12 - glow, C(RTeal, 7));
    }
    return f;
}

Canvas fireFrame(int p)
{
    Canvas f(kFrameW, kFrameH);
    f.line(5, 29, 18, 25, C(RWood, 2));
    f.line(5, 25, 18, 29, C(RWood, 3));
    // One row per pattern, one column per flame, so p must be 0 to 2.
    const int h[3][3] = {{9, 14, 8}, {11, 10, 12}, {8, 13, 10}};
    for (int k = 0; k < 3; ++k) {
        int cx = 8 + 4 * k;
        f.polygon({{cx - 3, 28}, {cx, 28 - h[p][k]}, {cx + 3, 28}}, C(RFire, 4));
        // The inner flame's tip is three rows below the outer one: height 14 gives rows 17 and 14.
        f.polygon({{cx - 2, 28}, {cx, 31 - h[p][k]}, {cx + 2, 28}}, C(RGold, 6));
    }
    f.rect(9, 26, 6, 2, C(RGold, 7));
    f.outline(0, 0, kFrameW, kFrameH, kClear, 2);
    return f;
}

Canvas leverFrame(bool on)
{
    Canvas f(kFrameW, kFrameH);
    f.rect(6, 24, 12, 6, C(RGrey, 3));
    f.hline(6, 17, 24, C(RGrey, 5));
    if (on) f.line(12, 25, 17, 14, C(RWood, 4));
    else f.line(12, 25, 7, 14, C(RWood, 4));
    f.disc(on ? 17 : 7, 13, 2, C(RRed, 4));
    f.outline(0, 0, kFrameW, kFrameH, kClear, 3);
    return f;
}

Canvas boulderFrame()
{
    Canvas f(kFrameW, kFrameH);
    f.ellipse(2, 12, 20, 19, C(RStone, 3));
    f.ellipse(4, 13, 14, 13, C(RStone, 4));
    f.ellipse(6, 14, 7, 6, C(RStone, 5));
    f.line(10, 22, 15, 26, C(RStone, 2));
    f.outline(0, 0, kFrameW, kFrameH, kClear, 3);
    return f;
}

Canvas sparkleFrame(int p)
{
    Canvas f(kFrameW, kFrameH);
    // The arms grow from 2 to 4 pixels over the three patterns. No outline is drawn, which keeps
    // the glint free of a border.
    int r = 2 + p;
    int cx = 12, cy = 24;
    f.hline(cx - r, cx + r, cy, C(RGold, 6));
    f.vline(cx, cy - r, cy + r, C(RGold, 6));
    f.set(cx, cy, C(RSnow, 7));
    if (p == 1) {
        f.set(cx - 1, cy - 1, C(RGold, 7));
        f.set(cx + 1, cy + 1, C(RGold, 7));
    }
    return f;
}

// -------------------------------------------------------------- vehicles

// Boat seen from above, for facing dir, with oars at pattern p.
Canvas boatFrame(int dir, int p)
{
    Canvas f(kFrameW, kFrameH);
    const bool vertical = dir == Up || dir == Down;
    if (vertical) {
        f.ellipse(6, 6, 12, 24, C(RWood, 3));
        f.ellipse(8, 8, 8, 20, C(RWood, 5));
        f.rect(8, 16, 8, 2, C(RWood, 2));
        int o = p - 1;
        // o is -1, 0 or 1. The inner end of each oar moves down two rows as the outer end moves up
        // two, so the oar pivots.
        f.line(6, 16 + o * 2, 1, 14 - o * 2, C(RWood, 2));
        f.line(17, 16 + o * 2, 22, 14 - o * 2, C(RWood, 2));
        f.hline(8, 15, 28, C(RWater, 7));
    } else {
        f.ellipse(1, 16, 22, 12, C(RWood, 3));
        f.ellipse(3, 18, 18, 7, C(RWood, 5));
        f.vline(12, 18, 24, C(RWood, 2));
        int o = p - 1;
        f.line(12, 17, 10 + 2 * o, 11, C(RWood, 2));
        f.line(12, 27, 10 + 2 * o, 31, C(RWood, 2));
        // The side view is drawn for Right. The flip goes through a second canvas so the source
        // stays intact while it is read.
        if (dir == Left) {
            Canvas m(kFrameW, kFrameH);
            m.blitMirrored(f, 0, 0, kFrameW, kFrameH, 0, 0, false);
            f = m;
        }
    }
    f.outline(0, 0, kFrameW, kFrameH, kClear, 3);
    return f;
}

Canvas shipFrame(int dir, int p)
{
    Canvas f(kFrameW, kFrameH);
    // The middle pattern shifts the sail down a row in the end views and stretches the rear sail
    // by a pixel in the side view.
    const int wave = p == 1 ? 1 : 0;
    if (dir == Down || dir == Up) {
        // Hull pointing toward the viewer (down) or away (up).
        f.polygon({{4, 18}, {20, 18}, {18, 29}, {12, 31}, {6, 29}}, C(RWood, 3));
        f.hline(5, 18, 18, C(RWood, 5));
        f.rect(11, 4, 2, 16, C(RWood, 2));
        f.rect(4, 6 + wave, 16, 10, C(RSnow, 7));
        f.hline(4, 19, 15 + wave, C(RSnow, 5));
        if (dir == Up) f.rect(4, 6 + wave, 16, 10, C(RSnow, 5));
        f.rect(10, 1, 4, 3, C(RRed, 4));
        f.hline(6, 17, 30, C(RWater, 7));
    } else {
        f.polygon({{1, 20}, {23, 20}, {19, 29}, {4, 29}}, C(RWood, 3));
        f.hline(1, 22, 20, C(RWood, 5));
        f.hline(4, 19, 24, C(RWood, 2));
        f.rect(11, 2, 2, 19, C(RWood, 2));
        f.polygon({{13, 3}, {21, 17}, {13, 17}}, C(RSnow, 7));
        f.polygon({{10, 5}, {10, 17}, {4 - wave, 17}}, C(RSnow, 6));
        f.rect(12, 1, 5, 2, C(RRed, 4));
        f.hline(2, 21, 30, C(RWater, 7));
        if (dir == Left) {
            Canvas m(kFrameW, kFrameH);
            m.blitMirrored(f, 0, 0, kFrameW, kFrameH, 0, 0, false);
            f = m;
        }
    }
    f.outline(0, 0, kFrameW, kFrameH, kClear, 3);
    return f;
}

Canvas airshipFrame(int dir, int p)
{
    Canvas f(kFrameW, kFrameH);
    // Balloon above, gondola below, propeller spinning through the patterns.
    if (dir == Down || dir == Up) {
        f.ellipse(3, 1, 18, 16, C(RRed, 4));
        f.ellipse(6, 2, 8, 8, C(RRed, 6));
        f.vline(12, 1, 16, C(RRed, 2));
        f.line(6, 15, 8, 21, C(RWood, 2));
        f.line(17, 15, 15, 21, C(RWood, 2));
        f.rect(6, 21, 12, 6, C(RWood, 3));
        f.hline(6, 17, 21, C(RWood, 5));
        // Patterns 0 and 2 are alike, so the propeller alternates between 9 and 3 pixels wide. It
        // sits on row 28 below the gondola facing down and on row 19 above it facing up.
        int w = p == 1 ? 1 : 4;
        f.hline(12 - w, 12 + w, dir == Down ? 28 : 19, C(RGrey, 6));
    } else {
        f.ellipse(1, 2, 22, 14, C(RRed, 4));
        f.ellipse(4, 3, 10, 6, C(RRed, 6));
        f.hline(2, 21, 9, C(RRed, 3));
        f.line(7, 15, 9, 21, C(RWood, 2));
        f.line(16, 15, 14, 21, C(RWood, 2));
        f.rect(6, 21, 12, 6, C(RWood, 3));
        f.hline(6, 17, 21, C(RWood, 5));
        int h = p == 1 ? 1 : 3;
        f.vline(3, 24 - h, 24 + h, C(RGrey, 6));
        f.hline(4, 5, 24, C(RGrey, 3));
        // Unlike the boat and ship, the side view is drawn for Left, with the propeller at x 3,
        // and flipped for Right.
        if (dir == Right) {
            Canvas m(kFrameW, kFrameH);
            m.blitMirrored(f, 0, 0, kFrameW, kFrameH, 0, 0, false);
            f = m;
        }
    }
    f.outline(0, 0, kFrameW, kFrameH, kClear, 3);
    return f;
}

}  // namespace

// Starts from a default Look and sets only the fields that define the hero; an unknown id gets the
// default figure. The walking sheet and the portraits both call this, so a change here shows in
// both.
Look heroLook(int hero)
{
    Look k;
    switch (hero) {
    case kHeroAren:
        k.hair = RHair; k.hairShade = 3; k.hairStyle = Hair::Spiky; k.shirt = RRed; k.pants = RNavy;
        k.shoes = RWood; k.belt = RWood; k.cape = -1; k.weapon = Carry::Sword; k.hat = Hat::Bandana; k.hatRamp = RGold;
        break;
    case kHeroLysa:
        k.hair = RBlond; k.hairShade = 4; k.hairStyle = Hair::Long; k.shirt = RPurple; k.pants = RPurple;
        k.robe = true; k.hat = Hat::Wizard; k.hatRamp = RPurple; k.weapon = Carry::Staff; k.blush = true;
        break;
    case kHeroBorin:
        k.hair = RHair; k.hairShade = 2; k.beard = true; k.shirt = RBlueRoof; k.pants = RSlate; k.armour = true;
        k.hat = Hat::Helmet; k.hatRamp = RRed; k.shoes = RSlate; k.belt = RWood; k.cape = RBlueRoof;
        break;
    case kHeroMira:
        k.hair = RPink; k.hairShade = 5; k.hairStyle = Hair::Bun; k.shirt = RSnow; k.pants = RSnow; k.robe = true;
        k.hat = Hat::Kerchief; k.hatRamp = RLeaf; k.apron = RLeaf; k.blush = true; k.cape = RLeaf;
        break;
    default: break;
    }
    return k;
}

Canvas drawHeroSheet()
{
    Canvas s(288, 256);
    // h serves as both sheet index and hero id, so the hero ids have to be 0 to 3 and the four
    // townsfolk below need other cells.
    for (int h = 0; h < 4; ++h) drawFigure(s, h, heroLook(h));
    Look elder;
    elder.hair = RSnow; elder.hairShade = 5; elder.hairStyle = Hair::Bald; elder.beard = true; elder.shirt = RMoss;
    elder.robe = true; elder.weapon = Carry::Staff; elder.skinShade = 4;
    drawFigure(s, kElderMan, elder);
    Look granny;
    granny.hair = RSnow; granny.hairShade = 5; granny.hairStyle = Hair::Bun; granny.shirt = RLilac; granny.robe = true;
    granny.apron = RSnow; granny.skinShade = 4;
    drawFigure(s, kElderWoman, granny);
    Look boy;
    boy.hair = RWood; boy.hairShade = 3; boy.hairStyle = Hair::Spiky; boy.shirt = RGold; boy.pants = RWood; boy.hat = Hat::Cap;
    boy.hatRamp = RWater;
    drawFigure(s, kBoy, boy);
    Look girl;
    girl.hair = ROrange; girl.hairShade = 3; girl.hairStyle = Hair::Long; girl.shirt = RPink; girl.robe = true; girl.blush = true;
    drawFigure(s, kGirl, girl);
    return s;
}

Look townLook(int who)
{
    Look k;
    switch (who) {
    case kTownShopkeeper:
        k.hair = RHair; k.hairShade = 4; k.shirt = RTeal; k.pants = RWood; k.apron = RSnow; k.hat = Hat::Bandana;
        k.hatRamp = RTeal; k.hairStyle = Hair::Short;
        break;
    case kTownInnkeeper:
        k.hair = RHair; k.hairShade = 2; k.hairStyle = Hair::Bun; k.shirt = RWood; k.robe = true; k.apron = RSand; k.blush = true;
        break;
    case kTownGuard:
        k.hair = RHair; k.shirt = RWater; k.pants = RSlate; k.armour = true; k.hat = Hat::Helmet; k.hatRamp = -1;
        k.weapon = Carry::Spear; k.belt = RWood;
        break;
    case kTownFarmer:
        k.hair = RWood; k.hairShade = 4; k.shirt = RLeaf; k.pants = RDirt; k.hat = Hat::Straw; k.belt = RWood;
        break;
    case kTownWoman:
        k.hair = RWood; k.hairShade = 5; k.hairStyle = Hair::Long; k.shirt = RLeaf; k.robe = true; k.hat = Hat::Kerchief;
        k.hatRamp = RRed; k.blush = true;
        break;
    case kTownMan:
        k.hair = RHair; k.hairShade = 3; k.shirt = RWater; k.pants = RDirt; k.belt = RWood;
        break;
    case kTownPriest:
        k.hair = RSnow; k.hairShade = 6; k.shirt = RSnow; k.robe = true; k.hat = Hat::Hood; k.hatRamp = RGold; k.skinShade = 5;
        break;
    case kTownSmith:
        k.hair = RHair; k.hairShade = 1; k.hairStyle = Hair::Bald; k.beard = true; k.shirt = ROrange; k.pants = RSlate;
        k.apron = RWood; k.skinShade = 4;
        break;
    default: break;
    }
    return k;
}

Canvas drawTownSheet()
{
    Canvas s(288, 256);
    for (int t = 0; t < 8; ++t) drawFigure(s, t, townLook(t));
    return s;
}

Canvas drawObjectSheet()
{
    Canvas s(288, 256);
    // Facing order of the states: down (resting), left, right, up.
    const int stateDir[4] = {Down, Left, Right, Up};
    // Each state becomes a facing row: closed goes to row 2, then 3, 1 and 0, the last fully open.
    // The three patterns of a state are identical, so a resting chest or door does not flicker
    // while patterns cycle.
    for (int st = 0; st < 4; ++st)
        for (int p = 0; p < 3; ++p) {
            objectFrame(s, kObjChest, stateDir[st], p, chestFrame(st));
            objectFrame(s, kObjDoor, stateDir[st], p, doorFrame(st, false));
            objectFrame(s, kObjGate, stateDir[st], p, doorFrame(st, true));
        }
    for (int d = 0; d < 4; ++d)
        for (int p = 0; p < 3; ++p) {
            objectFrame(s, kObjCrystal, d, p, crystalFrame(p));
            objectFrame(s, kObjFire, d, p, fireFrame(p));
            // The lever uses its facing as a switch: up is on, the other three rows are off.
            objectFrame(s, kObjLever, d, p, leverFrame(d == Up));
            objectFrame(s, kObjBoulder, d, p, boulderFrame());
            objectFrame(s, kObjSparkle, d, p, sparkleFrame(p));
        }
    return s;
}

Canvas drawVehicleSheet()
{
    Canvas s(288, 256);
    for (int d = 0; d < 4; ++d)
        for (int p = 0; p < 3; ++p) {
            objectFrame(s, kVehicleBoat, d, p, boatFrame(d, p));
            objectFrame(s, kVehicleShip, d, p, shipFrame(d, p));
            objectFrame(s, kVehicleAirship, d, p, airshipFrame(d, p));
        }
    return s;
}

}  // namespace tools
