#pragma once
// The look of a person: the colours and parts that the walking figure, the
// face portraits and the battlers of one character share.
#include "tools/sample/ArtCanvas.h"

namespace tools {

enum class Hair { Short, Long, Spiky, Bald, Bun };
enum class Hat { None, Wizard, Helmet, Straw, Hood, Bandana, Cap, Kerchief };
enum class Carry { None, Sword, Staff, Spear };

struct Look {
    int skinShade = 5;          // shade of RSkin
    int hair = RHair;           // ramp
    int hairShade = 3;
    Hair hairStyle = Hair::Short;
    int shirt = RWater;         // ramp of the tunic or robe
    int pants = RNavy;
    int shoes = RWood;
    int belt = -1;              // ramp or -1
    int apron = -1;             // ramp or -1
    int cape = -1;              // ramp or -1
    bool robe = false;          // long garment down to the ankles
    bool armour = false;        // breastplate
    bool beard = false;
    bool blush = false;
    Hat hat = Hat::None;
    int hatRamp = RRed;
    Carry weapon = Carry::None;
};

// One 24x32 walking frame: dir 0 up, 1 right, 2 down, 3 left is not drawn
// here (mirror the right-facing frame); step -1, 0, 1 is the stride.
void drawFigureFrame(Canvas& frame, const Look& look, int dir, int step);

// Looks of the heroes (kHero* order) and of the townsfolk (kTown* order).
Look heroLook(int hero);
Look townLook(int who);

}  // namespace tools
