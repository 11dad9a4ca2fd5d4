// Face portraits: 48x48 cells, four to a row, drawn from the same looks as
// the walking figures so a hero's face matches the hero on the map.
#include "tools/sample/Art.h"
#include "tools/sample/ArtFigure.h"

namespace tools {

namespace {

// Paints 48x48 portraits and packs them four to a row. drawHeroFaces and drawTownFaces fetch each
// Look by id and pass it to drawFace, where mood 1 is a smile and 0 a neutral face. drawFace works
// back to front on its own canvas: backdrop, body, head, features, beard, hair and hat, so
// reordering the steps changes what is hidden. It outlines the finished cell before copying it,
// and index 5 would land at x 48, y 48.
void drawFace(Canvas& sheet, int index, const Look& k, int mood)
{
    Canvas f(48, 48);
    const uint8_t skin = C(RSkin, k.skinShade), skinDark = C(RSkin, k.skinShade - 2), skinLight = C(RSkin, k.skinShade + 1);
    const uint8_t hair = C(k.hair, k.hairShade), hairLight = C(k.hair, k.hairShade + 2), hairDark = C(k.hair, k.hairShade - 2);
    // A soft round backdrop so the portrait sits in the window.
    f.disc(24, 24, 23, C(RNavy, 3));
    f.disc(24, 22, 20, C(RNavy, 4));
    if (k.hairStyle == Hair::Long) f.rect(9, 16, 30, 26, hairDark);
    // The cape goes before the shirt and is two pixels wider on each side, so only its edges
    // remain visible.
    if (k.cape >= 0) f.polygon({{6, 47}, {10, 36}, {38, 36}, {42, 47}}, C(k.cape, 3));
    // Shoulders and neck.
    f.polygon({{8, 47}, {12, 38}, {36, 38}, {40, 47}}, C(k.shirt, 4));
    f.line(12, 38, 8, 47, C(k.shirt, 5));
    if (k.armour) f.polygon({{12, 47}, {14, 40}, {34, 40}, {36, 47}}, C(RGrey, 5));
    if (k.apron >= 0) f.rect(18, 41, 12, 7, C(k.apron, 6));
    // The head covers the upper part of the neck, so only the rows under the chin show, in the
    // dark shade.
    f.rect(20, 32, 8, 7, skinDark);
    // Head.
    f.ellipse(11, 8, 26, 28, skin);
    f.ellipse(13, 10, 8, 10, skinLight);
    f.vline(35, 18, 28, skinDark);
    f.vline(36, 20, 26, skinDark);
    // Ears.
    f.ellipse(8, 20, 5, 7, skin);
    f.ellipse(35, 20, 5, 7, skin);
    // Eyes: whites, irises, a highlight.
    const int eyeY = 21;
    for (int ex : {17, 27}) {
        f.rect(ex, eyeY, 4, 5, kWhite);
        // Irises borrow the hair ramp, except that snow-coloured hair switches to slate.
        f.rect(ex + 1, eyeY, 3, 5, C(k.hair == RSnow ? RSlate : k.hair, 2));
        f.set(ex + 1, eyeY, kWhite);
        f.hline(ex - 1, ex + 4, eyeY - 1, kInk);
        if (mood == 1) f.hline(ex, ex + 3, eyeY + 4, skin);  // a smile lifts the cheeks
    }
    // Brows.
    f.hline(16, 20, eyeY - 4, hairDark);
    f.hline(27, 31, eyeY - 4, hairDark);
    // Nose and mouth.
    f.set(24, 27, skinDark);
    f.set(23, 28, skinDark);
    if (mood == 1) {
        f.hline(21, 26, 31, C(RRed, 2));
        f.set(20, 30, C(RRed, 2));
        f.set(27, 30, C(RRed, 2));
    } else {
        f.hline(22, 25, 31, C(RRed, 3));
    }
    if (k.blush) {
        f.hline(14, 16, 28, C(RPink, 5));
        f.hline(31, 33, 28, C(RPink, 5));
    }
    if (k.beard) {
        uint8_t b = hair;
        f.polygon({{12, 26}, {16, 30}, {32, 30}, {36, 26}, {34, 38}, {24, 44}, {14, 38}}, b);
        // The beard covers the mouth painted above, so a mouth is drawn again on row 31. It is the
        // same for both moods.
        f.hline(20, 27, 31, C(RRed, 2));
        f.hline(18, 29, 29, hairLight);
    }
    // Hair.
    if (k.hairStyle != Hair::Bald) {
        f.ellipse(9, 4, 30, 16, hair);
        f.rect(9, 12, 5, 12, hair);
        f.rect(34, 12, 5, 12, hair);
        // Fringe locks.
        for (int x = 13; x < 35; x += 5) f.polygon({{x, 12}, {x + 5, 12}, {x + 2, 18}}, hair);
        f.line(14, 7, 22, 5, hairLight);
        f.line(15, 8, 20, 7, hairLight);
        if (k.hairStyle == Hair::Spiky)
            for (int x = 10; x < 38; x += 6) f.polygon({{x, 8}, {x + 3, 0}, {x + 6, 8}}, hair);
        if (k.hairStyle == Hair::Bun) f.disc(24, 4, 5, hair);
        if (k.hairStyle == Hair::Long) {
            // These locks fall over the shoulders in front; the darker block behind was painted
            // before the body.
            f.rect(8, 14, 5, 24, hair);
            f.rect(35, 14, 5, 24, hair);
        }
    } else {
        f.rect(8, 16, 5, 8, hair);
        f.rect(35, 16, 5, 8, hair);
        f.line(16, 10, 22, 9, skinLight);
    }
    // Hats.
    switch (k.hat) {
    case Hat::Wizard:
        f.ellipse(2, 9, 44, 8, C(k.hatRamp, 2));
        f.polygon({{12, 12}, {30, 0}, {33, 0}, {36, 12}}, C(k.hatRamp, 3));
        f.line(16, 10, 29, 1, C(k.hatRamp, 5));
        f.rect(11, 10, 26, 2, C(RGold, 5));
        break;
    case Hat::Helmet:
        f.ellipse(8, 2, 32, 20, C(RGrey, 5));
        f.rect(8, 12, 32, 5, C(RGrey, 3));
        f.line(14, 5, 22, 3, C(RGrey, 7));
        // As on the map figure, a negative hatRamp leaves the plume off.
        if (k.hatRamp >= 0) f.polygon({{22, 3}, {24, -2}, {30, 0}, {26, 4}}, C(k.hatRamp, 4));
        break;
    case Hat::Straw:
        f.ellipse(0, 8, 48, 10, C(RGold, 4));
        f.ellipse(10, 1, 28, 14, C(RGold, 5));
        f.rect(10, 10, 28, 2, C(RRed, 3));
        break;
    case Hat::Hood:
        // The hood's ellipse covers the finished head, so the face opening, eyes, mouth and nose
        // are painted again. Mood, blush, beard and hair colour do not carry over: the mouth is
        // neutral and the irises are slate.
        f.ellipse(6, 2, 36, 40, C(k.hatRamp, 4));
        f.ellipse(12, 10, 24, 28, skin);
        for (int ex : {17, 27}) {
            f.rect(ex, eyeY, 4, 5, kWhite);
            f.rect(ex + 1, eyeY, 3, 5, C(RSlate, 2));
            f.hline(ex - 1, ex + 4, eyeY - 1, kInk);
        }
        f.hline(22, 25, 31, C(RRed, 3));
        f.set(24, 27, skinDark);
        break;
    case Hat::Bandana:
        f.rect(10, 10, 28, 4, C(k.hatRamp, 4));
        f.hline(10, 37, 10, C(k.hatRamp, 6));
        f.polygon({{36, 12}, {44, 18}, {40, 20}}, C(k.hatRamp, 3));
        break;
    case Hat::Cap:
        f.ellipse(10, 2, 28, 14, C(k.hatRamp, 4));
        f.rect(8, 11, 24, 3, C(k.hatRamp, 2));
        break;
    case Hat::Kerchief:
        f.ellipse(9, 2, 30, 15, C(k.hatRamp, 5));
        f.hline(10, 37, 12, C(k.hatRamp, 3));
        break;
    case Hat::None: break;
    }
    f.outline(0, 0, 48, 48, kClear, 4);
    sheet.blit(f, 0, 0, 48, 48, (index % 4) * 48, (index / 4) * 48, false);
}

}  // namespace

Canvas drawHeroFaces()
{
    Canvas s(192, 48);
    // h is both hero id and cell. Odd ids smile, so heroes 1 and 3.
    for (int h = 0; h < 4; ++h) drawFace(s, h, heroLook(h), h % 2);
    return s;
}

Canvas drawTownFaces()
{
    Canvas s(192, 96);
    // Townsfolk 0, 3 and 6 smile; eight portraits fill two rows of four, hence the height of 96.
    for (int t = 0; t < 8; ++t) drawFace(s, t, townLook(t), t % 3 == 0 ? 1 : 0);
    return s;
}

}  // namespace tools
