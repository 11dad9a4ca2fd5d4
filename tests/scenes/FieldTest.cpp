// The field's tile origin: the first tile and the pixel offset for a view
// position in sixteenths of a pixel, both rounded toward minus infinity, so
// a view left of or above the map (a shake on a small map) keeps every tile
// where the pixel scroll puts it.
#include <gtest/gtest.h>

#include "scenes/QS_Field.h"

namespace {

TEST(FieldTileOrigin, FloorsBothTheTileAndThePixelOffset)
{
    struct Case {
        int v;
        int tile, offset;
    };
    const Case cases[] = {
        {0, 0, 0},       {15, 0, 0},     {16, 0, 1},     {255, 0, 15},   {256, 1, 0},
        {300, 1, 2},     {4100, 16, 0},  {-1, -1, 15},   {-16, -1, 15},  {-17, -1, 14},
        {-48, -1, 13},   {-240, -1, 1},  {-256, -1, 0},  {-257, -2, 15}, {-4096, -16, 0},
    };
    for (const Case& c : cases) {
        int column = 99, row = 99, ox = 99, oy = 99;
        FieldTileOrigin(c.v, -c.v, column, row, ox, oy);
        EXPECT_EQ(column, c.tile) << c.v;
        EXPECT_EQ(ox, c.offset) << c.v;
        // Whatever the view, a map pixel p is drawn at screen p - floor(v / 16).
        const int pixelAtScreenZero = 16 * column + ox;
        EXPECT_EQ(pixelAtScreenZero * 16 <= c.v && c.v < (pixelAtScreenZero + 1) * 16, true) << c.v;
        // The other axis on its own.
        int expectRow = 0, expectOy = 0, unused = 0;
        FieldTileOrigin(-c.v, 0, expectRow, unused, expectOy, unused);
        EXPECT_EQ(row, expectRow) << -c.v;
        EXPECT_EQ(oy, expectOy) << -c.v;
    }
}

}  // namespace
