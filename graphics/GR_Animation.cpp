/*
 * Draws battle animation frames cell by cell and starts the sounds tied to them. SetAnimation
 * binds a record, loads its image, makes the mirrored copy and fills the flash tables; the draw
 * calls then look up a frame and go through PaintCell, which puts the cell's colours into one of
 * the two sheets and draws from it. Those sheets are shared by the draws, so colours set for one
 * cell stay until something changes them. Without a bound record, drawing does nothing.
 */
#include "graphics/GR_Animation.h"

#include <array>
#include <cstdio>

#include "database/QD_Database.h"
#include "database/QD_Resource.h"
#include "graphics/PictureLookup.h"
#include "media/Sonovar.h"
#include "platform/IntMath.h"
#include "platform/Text.h"

namespace {

// Every colour setting of a sheet's two controls, to rebuild the colour
// table once after a cell's settings are in instead of once per setter.
std::array<int, 16> colourSettings(const TNimbraSheet& s)
{
    // PaintCell compares this list before and after its setters, so a setting it changes must be
    // listed here, or the colour table keeps the old colours.
    const TNimbraColorControl& a = s.ColorControl1;
    const TNimbraColorControl& b = s.ColorControl2;
    return {a.ToneR, a.ToneG, a.ToneB, a.Saturation, a.BlendR, a.BlendG, a.BlendB, a.BlendStrength,
            b.ToneR, b.ToneG, b.ToneB, b.Saturation, b.BlendR, b.BlendG, b.BlendB, b.BlendStrength};
}

int cellSize(bool large) { return large ? 128 : 96; }

}  // namespace

TQelAnimationGraphic::TQelAnimationGraphic()
{
    for (TNimbraSheet* s : {&Sheet, &MirroredSheet}) {
        s->AutoSize = true;
        s->Transparent = true;
    }
    FlashTables.Build(nullptr, true);
}

void TQelAnimationGraphic::Clear()
{
    SheetName.clear();
    SheetFolder.clear();
    Mirrored = 0;
    Sheet.Clear();
    MirroredSheet.Clear();
}

void TQelAnimationGraphic::SetAnimationById(int animationId, int mirrored, bool ignoreTimings)
{
    // Id 0 is handled before the table is looked at, so clearing works even when no animation
    // table exists.
    if (animationId == 0) {
        Clear();
        Animation = nullptr;
        return;
    }
    if (!QelAnimation) throw Exception("Event script referenced a battle animation that does not exist.");
    SetAnimation(QelAnimation->AnimationById(animationId), mirrored, ignoreTimings);
}

void TQelAnimationGraphic::SetAnimation(TQelAnimationItem* animation, int mirrored, bool ignoreTimings)
{
    // The record must be bound before LoadSheet, which takes the folder and the cell size from
    // Animation.
    Animation = animation;
    Mirrored = mirrored;
    LoadSheet(animation ? animation->SheetName : std::string());
    // Built even when LoadSheet kept the old image, since two records can share a sheet but differ
    // in timings.
    BuildFlashTables(ignoreTimings);
}

void TQelAnimationGraphic::LoadSheet(const std::string& name)
{
    // With no record both name and folder are empty, which equals the state Clear leaves, so
    // LoadSheet then returns early.
    const std::string folder = Animation ? (Animation->LargeCells ? "Battle2" : "Battle") : "";
    if (name == SheetName && folder == SheetFolder) return;
    SheetName = name;
    SheetFolder = folder;
    Sheet.Clear();
    MirroredSheet.Clear();
    if (!Animation) return;
    try {
        LoadPictureFile(Sheet, name, folder);
    } catch (...) {
        Sheet.Clear();  // nothing half-read stays behind
        throw;
    }
    // The mirror grid follows the record's own cell size; the `large` passed to the draw calls has
    // to agree with it, or a mirrored source rectangle straddles two cells.
    BuildMirror(cellSize(Animation->LargeCells));
}

void TQelAnimationGraphic::BuildMirror(int cell)
{
    // Each cell of the grid is mirrored at its own place: pixel x of a cell
    // comes from pixel cell - 1 - x of the same cell (0 where that lies past
    // the image's right edge).
    MirroredSheet.SetSize(Sheet.Width, Sheet.Height);
    MirroredSheet.Palette = Sheet.Palette;
    const int w = Sheet.Width;
    for (int y = 0; y < Sheet.Height; ++y) {
        const uint8_t* src = Sheet.GetScanLine(y);
        uint8_t* dst = MirroredSheet.GetScanLine(y);
        for (int x = 0; x < w; ++x) {
            // With 96-pixel cells, x = 100 is offset 4 of the second cell and reads 96 + 91 = 187;
            // in an image 150 wide that is past the edge and gives 0.
            const int from = (x / cell) * cell + (cell - 1 - x % cell);
            dst[x] = from < w ? src[from] : 0;
        }
    }
    MirroredSheet.UpdateColorTable();
}

void TQelAnimationGraphic::BuildFlashTables(bool ignoreTimings) { FlashTables.Build(Animation, ignoreTimings); }

void TQelAnimationGraphic::ApplyScreenFlash(TNimbraSheet& sheet, int frameIndex) const
{
    SetScreenFlash(sheet, frameIndex, true);
}

void TQelAnimationGraphic::SetScreenFlash(TNimbraSheet& sheet, int frameIndex, bool rebuild) const
{
    // Outside the table the second control is reset, so the flash of an earlier frame does not
    // linger.
    if (frameIndex < 0 || frameIndex >= FlashTables.Size()) {
        sheet.ColorControl2.Reset(rebuild);
        return;
    }
    const TQelFlash f = FlashTables.ScreenFlashAt(frameIndex);
    sheet.ColorControl2.SetBlend(f.Red, f.Green, f.Blue, f.Strength, rebuild);
}

void TQelAnimationGraphic::DrawCell(TNimbraBoard& board, int x, int y, bool large, bool applyScreenFlash,
                                    int cellIndex, int frameIndex)
{
    PaintCell(board, x, y, large, applyScreenFlash, cellIndex, frameIndex, nullptr);
}

// Shared by DrawCell and DrawCells. Visibility is not tested here, so DrawCell also paints a cell
// marked hidden. A null `blend` leaves the first control's blend as it stands.
void TQelAnimationGraphic::PaintCell(TNimbraBoard& board, int x, int y, bool large, bool applyScreenFlash,
                                     int cellIndex, int frameIndex, const TQelFlash* blend)
{
    if (!Animation) return;
    const TQelAnimationPatternItem* frame = Animation->Frames.FrameAt(frameIndex);
    const TQelAnimationCellItem* c = frame ? frame->Cells.CellAt(cellIndex) : nullptr;
    if (!c) return;
    const int size = cellSize(large);
    // Only the offset is negated, as the cell's pixels are already flipped in MirroredSheet: x =
    // 160 with offset -24 gives 184.
    const int cx = Mirrored ? x - c->X : x + c->X;
    const int cy = y + c->Y;
    // Five cells per row: pattern 7 at size 96 is column 2, row 1, so the source starts at (192,
    // 96).
    const TRect source = Bounds(size * (c->Pattern % 5), size * (c->Pattern / 5), size, size);
    TNimbraSheet& sheet = Mirrored ? MirroredSheet : Sheet;

    // All settings first, then one rebuild of the colour table when any
    // of them changed.
    const auto before = colourSettings(sheet);
    if (blend) sheet.ColorControl1.SetBlend(blend->Red, blend->Green, blend->Blue, blend->Strength, false);
    // The screen flash has the second control to itself, so it combines with the tone and blend
    // held in the first instead of replacing them.
    if (applyScreenFlash)
        SetScreenFlash(sheet, frameIndex, false);
    else
        sheet.ColorControl2.Reset(false);
    sheet.ColorControl1.SetTone(c->ToneRed, c->ToneGreen, c->ToneBlue, c->ToneSaturation, false);
    // The comparison relies on the table matching the settings on entry; code that sets a control
    // with rebuild off must rebuild before the next paint.
    if (colourSettings(sheet) != before) sheet.UpdateColorTable();
    // Opacity is not among the compared settings, so a cell that differs only in fading causes no
    // rebuild.
    sheet.Opacity = Clamp(c->Opacity(), 0, 255);
    // The half sizes make the cell's centre the anchor, so zooming grows it evenly around (cx,
    // cy); a Zoom of 150 becomes 1.5.
    board.DrawSheetZoomed(cx, cy, sheet, source, size / 2, size / 2, c->Zoom / 100.0);
}

void TQelAnimationGraphic::DrawCells(TNimbraBoard& board, int x, int y, bool large, int frameIndex,
                                     const TQelFlash& blend)
{
    if (!Animation) return;
    const TQelAnimationPatternItem* frame = Animation->Frames.FrameAt(frameIndex);
    if (!frame) return;
    for (int i = 0; i < frame->Cells.Count(); ++i)
        if (frame->Cells.CellAt(i)->Visible) PaintCell(board, x, y, large, true, i, frameIndex, &blend);
}

void TQelAnimationGraphic::DrawFrame(TNimbraBoard& board, int x, int y, bool large, int frameIndex)
{
    // A blend left behind by a tinted draw must not tint this one.
    DrawCells(board, x, y, large, frameIndex, TQelFlash{});
}

void TQelAnimationGraphic::DrawFrameTinted(TNimbraBoard& board, int x, int y, bool large, int frameIndex, int red,
                                           int green, int blue, double strength)
{
    // The blend strength is a whole number, so a fractional strength such as 12.4 is rounded to 12
    // once for the whole frame.
    const TQelFlash tint{red, green, blue, static_cast<int>(Round(strength))};
    DrawCells(board, x, y, large, frameIndex, tint);
}

std::vector<TQelAnimationSoundCall> TQelAnimationGraphic::TimingSounds(int frameIndex) const
{
    std::vector<TQelAnimationSoundCall> calls;
    if (!Animation) return calls;
    // The name is kept beside the path so that the player can report a sound whose file was not
    // found.
    for (const TQelSound* s : Animation->TimingSoundsAt(frameIndex))
        calls.push_back({s->FileName, FindResourceFile(s->FileName, "Sound", SoundExtensions), s->Volume, s->Tempo,
                         s->Balance});
    return calls;
}

void TQelAnimationGraphic::PlayTimingSounds(int frameIndex) const
{
    for (const TQelAnimationSoundCall& c : TimingSounds(frameIndex)) {
        // A name that matches no file plays nothing; that is worth saying.
        if (!c.Path.empty()) SonovarPlaySound(c.Path, c.Volume, c.Tempo, c.Balance);
        else if (!c.Name.empty())
            std::fprintf(stderr, "Sound file not found: %s\n", platform::cp932ToUtf8(c.Name).c_str());
    }
}
