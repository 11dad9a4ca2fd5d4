#pragma once
// Character sheets: 288x256 images of the "CharSet" folder holding eight
// characters, each in four directions and three walking patterns of 24x32
// pixels. The cache keeps the sheets by file name with an in-use mark each,
// so that sheets the current map no longer uses can be dropped when the
// cache grows, and draws one character frame with the character's
// translucency and bush depth.
//
// Character n (0..7) occupies the 72x128 block at ((n mod 4) x 72,
// (n div 4) x 128); in it direction d is the row at d x 32 and pattern p the
// column at p x 24, where pattern 3 shows column 1.
#include <memory>
#include <string>
#include <vector>

#include "database/QD_Map.h"
#include "media/NimbraSheet.h"

class TQelCharSetGraphic : public TQelCharSetGraphicBase {
public:
    static constexpr int kSheetWidth = 288;
    static constexpr int kSheetHeight = 256;
    static constexpr int kFrameWidth = 24;
    static constexpr int kFrameHeight = 32;
    // The cache drops unused sheets while it holds this many or more.
    static constexpr int kEvictionSize = 20;

    TQelCharSetGraphic() = default;
    ~TQelCharSetGraphic() override;

    std::vector<std::string> Names;
    std::vector<std::unique_ptr<TNimbraSheet>> Sheets;
    std::vector<bool> InUse;
    bool Transparent = false;  // copied into a sheet before each draw
    int Level = 0;             // translucency: opacity 255 - 30 x Level
    bool Grey = false;         // draw without colour (saturation 0)

    // The index of the sheet, marked in use; a new name is appended and its
    // file loaded. A file that cannot be loaded raises the loader's error,
    // and the name stays cached with an empty sheet that draws nothing.
    int LoadSheet(const std::string& name) override;
    // Position of the name (letter case ignored), -1 when not cached.
    int IndexOfSheet(const std::string& name) const;
    // The cached sheet, nullptr outside the cache.
    TNimbraSheet* SheetAt(int index) const;
    void ClearInUseMarks() override;
    // Frees sheets not in use from the front while the cache holds 20 or
    // more; the newest sheet always stays.
    void EvictUnused() override;
    void Clear();

    // The source rectangle of character n, direction d, pattern p.
    static TRect FrameRect(int n, int d, int p);
    // Draws the frame with its bottom-centre at (x, y). Bush 0 draws it
    // whole; 1 and 2 draw the bottom 11 or 16 rows at half opacity; 3 draws
    // all of it at half opacity; other values draw nothing.
    void DrawCharacter(TNimbraBoard& board, int x, int y, int index, int n, int d, int p, int bush);
};

// Names compared as the game's file names are: ASCII letters without regard
// to case, the two bytes of a CP932 character exactly.
bool SameFileName(const std::string& a, const std::string& b);

// The map's character-sheet cache, or nullptr when it has none of this kind.
TQelCharSetGraphic* CharSetGraphicOf(const TQelMap& map);
