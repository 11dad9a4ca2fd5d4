#pragma once
// The battle-animation player: the image of one animation record and a copy
// of it with every cell mirrored in place, the per-frame flash and shake
// tables, the drawing of a frame's cells (placed, zoomed, toned and faded
// per cell) and the sounds of a frame.
//
// Cells are 96x96 pixels from the "Battle" folder, or 128x128 from
// "Battle2" for records with LargeCells; pattern p is the cell in column
// p mod 5 and row p div 5 of the image.
#include <string>

#include "database/QD_Animation.h"
#include "media/NimbraSheet.h"

// The owners of a player (heroes, monsters, battle sprites, screen effects)
// show one animation frame for this many game frames.
inline constexpr int kGameFramesPerAnimationFrame = 2;
// The animation frame shown after `gameFrames` frames of playing.
constexpr int AnimationFrameAfter(int gameFrames) { return gameFrames / kGameFramesPerAnimationFrame; }

// One sound a frame's timings ask for: its name, the file found for it (""
// when none is) and its settings.
struct TQelAnimationSoundCall {
    std::string Name;
    std::string Path;
    int Volume = 100;
    int Tempo = 100;
    int Balance = 50;
    bool operator==(const TQelAnimationSoundCall&) const = default;
};

class TQelAnimationGraphic {
public:
    TQelAnimationGraphic();
    TQelAnimationGraphic(const TQelAnimationGraphic&) = delete;
    TQelAnimationGraphic& operator=(const TQelAnimationGraphic&) = delete;

    TQelAnimationItem* Animation = nullptr;  // not owned
    std::string SheetName;
    TNimbraSheet Sheet;          // auto-size, transparent
    TNimbraSheet MirroredSheet;  // the same with every cell mirrored in place
    TQelAnimationFlashTables FlashTables;
    int Mirrored = 0;  // non-zero: draw from MirroredSheet, cell x offsets negated

    // SheetName empty, Mirrored 0, both sheets cleared.
    void Clear();
    // Binds the record (or none), loads its image unless it is the one
    // loaded, and builds the flash and shake tables (empty ones when
    // timings are ignored). A file that cannot be loaded raises the loader's
    // error and leaves empty sheets.
    void SetAnimation(TQelAnimationItem* animation, int mirrored, bool ignoreTimings);
    // The database's battle animation of that id, as SetAnimation; id 0
    // clears the player and binds none. An id the database lacks raises
    // its message.
    void SetAnimationById(int animationId, int mirrored, bool ignoreTimings);
    void LoadSheet(const std::string& name);
    void BuildFlashTables(bool ignoreTimings);

    // Every visible cell of the frame, with the frame's screen flash.
    void DrawFrame(TNimbraBoard& board, int x, int y, bool large, int frameIndex);
    // The same with every cell blended toward (red, green, blue) by
    // `strength` (0..32, rounded), as the hero battle sprites draw it.
    void DrawFrameTinted(TNimbraBoard& board, int x, int y, bool large, int frameIndex, int red, int green, int blue,
                         double strength);
    // One cell of a frame with its centre at (x, y) plus its offset.
    void DrawCell(TNimbraBoard& board, int x, int y, bool large, bool applyScreenFlash, int cellIndex, int frameIndex);
    // The sheet's second colour control takes the screen flash of the frame
    // (reset outside the table), and the colour table is rebuilt.
    void ApplyScreenFlash(TNimbraSheet& sheet, int frameIndex) const;

    // The sounds of the timings at frame index + 1, "(OFF)" left out.
    std::vector<TQelAnimationSoundCall> TimingSounds(int frameIndex) const;
    // Plays them through the audio interface.
    void PlayTimingSounds(int frameIndex) const;

    // Table entries; zeros outside 0 .. frame count + 9.
    TQelFlash TargetFlashAt(int frameIndex) const { return FlashTables.TargetFlashAt(frameIndex); }
    TQelFlash ScreenFlashAt(int frameIndex) const { return FlashTables.ScreenFlashAt(frameIndex); }
    int ShakeAt(int frameIndex) const { return FlashTables.ShakeAt(frameIndex); }
    // 0 without timings, else min(20, the last timing's frame).
    int LastTimingFrame() const { return Animation ? Animation->LastTimingFrame() : 0; }

private:
    // The folder the loaded image came from ("" when none was loaded), so
    // that a record of the other cell size with the same name reloads.
    std::string SheetFolder;
    void SetScreenFlash(TNimbraSheet& sheet, int frameIndex, bool rebuild) const;
    void BuildMirror(int cell);
    // The visible cells, each with the blend in the first colour control.
    void DrawCells(TNimbraBoard& board, int x, int y, bool large, int frameIndex, const TQelFlash& blend);
    // A cell; `blend` (when given) goes into the first colour control.
    void PaintCell(TNimbraBoard& board, int x, int y, bool large, bool applyScreenFlash, int cellIndex,
                   int frameIndex, const TQelFlash* blend);
};
