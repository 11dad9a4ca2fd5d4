/*
 * Keeps a fixed set of numbered pictures, moves them toward target values and draws them with the
 * screen's flash and shake. Show sets a picture at once and loads its image, Move only sets
 * targets and a frame count, and Update carries the current values there one frame at a time. Each
 * image is held in two sheets so that its upper and lower halves can have different transparency.
 * A save holds the values and the name but not the pixels, so loading a picture reads its image
 * file again.
 */
#include "state/QGD_Picture.h"

#include <algorithm>
#include <cmath>

#include "graphics/PictureLookup.h"
#include "platform/IntMath.h"
#include "state/QGD_Screen.h"

TQelgPicture* QelgPicture = nullptr;

namespace {

// A double of picture state rounded (ties to even) into [lo, hi]; NaN gives
// lo. Saved doubles may be anything, so no conversion may overflow.
int64_t RoundInto(double v, double lo, double hi)
{
    // Written as a negated comparison because NaN fails every comparison; v <= lo would let it
    // through to the conversion.
    if (!(v > lo)) v = lo;
    if (v > hi) v = hi;
    return Round(v);
}

int TruncInto(double v, double lo, double hi)
{
    if (!(v > lo)) v = lo;
    if (v > hi) v = hi;
    return static_cast<int>(std::trunc(v));
}

// Keeps a drawing position well inside int, with room for the shake offset added to it.
constexpr double kCoordLimit = 1e6;

}  // namespace

// ---------------------------------------------------------------- item

TQelgPictureItem::TQelgPictureItem(int id) : TCatalogItem(id)
{
    TopSheet.AutoSize = true;
    BottomSheet.AutoSize = true;
    Reset();
}

// Current values and targets are reset as pairs. Update pulls every value toward its target, so a
// target left over would move the picture away again.
void TQelgPictureItem::Reset()
{
    Name.clear();
    StartX = StartY = X = Y = 0;
    MapFixed = false;
    Zoom = 100;
    TopTransparency = BottomTransparency = 0;
    TransparentColor = false;
    Red = Green = Blue = Saturation = 100;
    Effect = 0;
    Power = 0;
    TargetX = TargetY = 0;
    TargetZoom = 100;
    TargetTopTransparency = TargetBottomTransparency = 0;
    TargetRed = TargetGreen = TargetBlue = TargetSaturation = 100;
    TargetPower = 0;
    FramesLeft = 0;
    Angle = 0;
    WaverPhase = 0;
}

// Each default equals what Reset assigns, and the two should be changed together. Current values
// are doubles because a glide passes through fractions; apart from the position, the targets are
// whole numbers.
void TQelgPictureItem::DescribeField(int id, TCatalogVarData& d, bool)
{
    switch (id) {
    case 1: d.SetString(Name, true); break;
    case 2: d.SetDouble(StartX, 0); break;
    case 3: d.SetDouble(StartY, 0); break;
    case 4: d.SetDouble(X, 0); break;
    case 5: d.SetDouble(Y, 0); break;
    case 6: d.SetBoolean(MapFixed, false); break;
    case 7: d.SetDouble(Zoom, 100); break;
    case 8: d.SetDouble(TopTransparency, 0); break;
    case 9: d.SetBoolean(TransparentColor, false); break;
    case 11: d.SetDouble(Red, 100); break;
    case 12: d.SetDouble(Green, 100); break;
    case 13: d.SetDouble(Blue, 100); break;
    case 14: d.SetDouble(Saturation, 100); break;
    case 15: d.SetInteger(Effect, 0); break;
    case 16: d.SetDouble(Power, 0); break;
    case 18: d.SetDouble(BottomTransparency, 0); break;
    case 31: d.SetDouble(TargetX, 0); break;
    case 32: d.SetDouble(TargetY, 0); break;
    case 33: d.SetInteger(TargetZoom, 100); break;
    case 34: d.SetInteger(TargetTopTransparency, 0); break;
    case 35: d.SetInteger(TargetBottomTransparency, 0); break;
    case 41: d.SetInteger(TargetRed, 100); break;
    case 42: d.SetInteger(TargetGreen, 100); break;
    case 43: d.SetInteger(TargetBlue, 100); break;
    case 44: d.SetInteger(TargetSaturation, 100); break;
    case 46: d.SetInteger(TargetPower, 0); break;
    case 51: d.SetInteger(FramesLeft, 0); break;
    case 52: d.SetDouble(Angle, 0); break;
    case 53: d.SetInteger(WaverPhase, 0); break;
    }
}

// Reads the fields alone, without the image. The list uses this to step over records it has no
// picture for.
void TQelgPictureItem::ReadRecord(TReadStream& s) { TCatalogBaseItem::LoadFromStream(s); }

void TQelgPictureItem::LoadFromStream(TReadStream& s)
{
    ReadRecord(s);
    LoadSheet();
}

// Starts a picture with no glide pending. Since Update moves every value onto its target when no
// frames are left, the targets must be set here too, or the picture would jump to those of its
// predecessor.
void TQelgPictureItem::Show(const std::string& name, double x, double y, bool mapFixed, double zoom,
                            double topTransparency, double bottomTransparency, bool transparentColor, double red,
                            double green, double blue, double saturation, int effect, double power)
{
    Name = name;
    StartX = X = x;
    StartY = Y = y;
    MapFixed = mapFixed;
    Zoom = zoom;
    TopTransparency = topTransparency;
    BottomTransparency = bottomTransparency;
    TransparentColor = transparentColor;
    Red = red;
    Green = green;
    Blue = blue;
    Saturation = saturation;
    Effect = effect;
    // Without an effect the power must be 0: Update takes a power left over with no effect as a
    // rotation that still has to finish.
    Power = effect == 0 ? 0 : power;
    TargetX = X;
    TargetY = Y;
    // The target is whole, so a zoom of 99.6 becomes 100 at the first Update. The limit of 1e9
    // keeps the value within 32 bits.
    TargetZoom = static_cast<int32_t>(RoundInto(Zoom, -1e9, 1e9));
    TargetTopTransparency = static_cast<int32_t>(RoundInto(TopTransparency, -1e9, 1e9));
    TargetBottomTransparency = static_cast<int32_t>(RoundInto(BottomTransparency, -1e9, 1e9));
    TargetRed = static_cast<int32_t>(RoundInto(Red, -1e9, 1e9));
    TargetGreen = static_cast<int32_t>(RoundInto(Green, -1e9, 1e9));
    TargetBlue = static_cast<int32_t>(RoundInto(Blue, -1e9, 1e9));
    TargetSaturation = static_cast<int32_t>(RoundInto(Saturation, -1e9, 1e9));
    TargetPower = static_cast<int32_t>(RoundInto(Power, -1e9, 1e9));
    FramesLeft = 0;
    Angle = 0;
    WaverPhase = 0;
    LoadSheet();
}

// Changes no position, zoom or colour itself; it sets the targets that Update then approaches over
// the given number of frames.
void TQelgPictureItem::Move(double x, double y, int zoom, int topTransparency, int bottomTransparency, int red,
                            int green, int blue, int saturation, int effect, int power, int frames)
{
    // TargetX - X is what remains of a glide already under way, and it is carried over into the
    // new target. ScrollBy shifts both alike, so scrolling does not alter it, and with no glide
    // pending it is 0.
    if (MapFixed) {
        StartX = X;
        StartY = Y;
        TargetX = x + (TargetX - X);
        TargetY = y + (TargetY - Y);
    } else {
        TargetX = x;
        TargetY = y;
    }
    TargetZoom = zoom;
    TargetTopTransparency = topTransparency;
    TargetBottomTransparency = bottomTransparency;
    TargetRed = red;
    TargetGreen = green;
    TargetBlue = blue;
    TargetSaturation = saturation;

    // The change of effect depends on the old one. The same effect glides to its new power, while
    // a different one starts at full power at once. If neither the old nor the new is set, Power
    // is left alone, so a rotation that is finishing can go on.
    const int c = Effect;
    if (effect == c && effect != 0) {
        TargetPower = power;
    } else if (c == peWaver && effect == 0) {
        TargetPower = 0;  // the waver dies down; the effect stays until then
    } else if (c == peRotation && effect == 0) {
        Effect = 0;  // the rotation finishes its current turn in Update
    } else if (effect != 0) {
        Effect = effect;
        Power = power;
        TargetPower = power;
    }
    FramesLeft = frames;
}

// Clearing the name keeps the picture out of a later load, and the zero width makes Draw skip it.
// The other values stay until the next Show or Reset.
void TQelgPictureItem::Erase()
{
    Name.clear();
    TopSheet.SetSize(0, 0);
    BottomSheet.SetSize(0, 0);
}

// Fills both sheets from Name. When it fails, both are left empty and the error goes on to the
// caller, so a picture never shows half loaded.
void TQelgPictureItem::LoadSheet()
{
    if (Name.empty()) {
        // Nothing to show: a picture that was shown before must not linger
        // (a save without this picture loaded over one that has it).
        TopSheet.SetSize(0, 0);
        BottomSheet.SetSize(0, 0);
        return;
    }
    try {
        // One decode serves both halves.
        TNimbraBitmap bitmap;
        LoadImageFile(bitmap, FindImageFile(Name, "Picture"));
        TopSheet.Clear();
        TopSheet.LoadFromBitmap(bitmap, TPoint{0, 0});
        BottomSheet.Clear();
        BottomSheet.LoadFromBitmap(bitmap, TPoint{0, 0});
    } catch (...) {
        TopSheet.SetSize(0, 0);
        BottomSheet.SetSize(0, 0);
        throw;
    }
    // Follows the loading and applies to both sheets; without a transparent colour the whole image
    // stays in each, and Draw uses the top one alone.
    TopSheet.Transparent = TransparentColor;
    BottomSheet.Transparent = TransparentColor;
    if (!TransparentColor) return;
    // Each sheet keeps its own half, and the rest is filled with index 0, the transparent one.
    // Both keep the full size, so they line up when drawn at the same place. At a height of 101
    // the top sheet keeps rows 0..49 and the bottom sheet rows 50..100.
    const int h = TopSheet.Height, half = h / 2;
    for (int row = half; row < h; ++row) std::fill_n(TopSheet.GetScanLine(row), TopSheet.Width, uint8_t(0));
    for (int row = 0; row < half && row < BottomSheet.Height; ++row)
        std::fill_n(BottomSheet.GetScanLine(row), BottomSheet.Width, uint8_t(0));
}

// Call once per frame. The frame count goes down before the divisor is formed, so the last step
// has a divisor of 1 and lands exactly on the target.
void TQelgPictureItem::Update()
{
    if (FramesLeft > 0) --FramesLeft;
    // Each step covers an equal share of what remains. From 0 to 100 in 4 frames the divisors are
    // 4, 3, 2, 1 and the values 25, 50, 75, 100. A negative count from a save is taken as 0.
    const double d = std::max(FramesLeft, 0) + 1;
    auto glide = [d](double& value, double target) { value += (target - value) / d; };
    glide(X, TargetX);
    glide(Y, TargetY);
    glide(Zoom, TargetZoom);
    glide(TopTransparency, TargetTopTransparency);
    glide(BottomTransparency, TargetBottomTransparency);
    glide(Red, TargetRed);
    glide(Green, TargetGreen);
    glide(Blue, TargetBlue);
    glide(Saturation, TargetSaturation);

    switch (Effect) {
    case peNone: {
        // Cut to a whole step for the division below; the break also keeps a step of 0 from
        // reaching it.
        const int step = TruncInto(Power, -1e6, 1e6);
        if (step <= 0) break;
        // A rotation that is finishing: it keeps its speed and stops at the
        // end of the turn it is in once the glide is nearly over.
        const int m = 256 / step;
        if (m < FramesLeft || Angle > 0) {
            // Rotation adds to the angle without limit, so whole turns are taken off first: 700
            // becomes 188. A value from a save that is not finite would never reach the end of a
            // turn, so it starts again at 0.
            if (std::isfinite(Angle)) Angle -= std::trunc(Angle / 256) * 256;
            else Angle = 0;
            Angle += Power;
            if (m >= FramesLeft && Angle >= 256) Angle = 0;
        }
        break;
    }
    case peRotation:
        // The power glides before it is added, so the speed changes gradually over the frames of
        // the move.
        glide(Power, TargetPower);
        Angle += Power;
        break;
    case peWaver:
        glide(Power, TargetPower);
        // Added as unsigned because signed overflow is undefined. Drawing uses the low 8 bits, so
        // the wave repeats every 32 frames.
        WaverPhase = static_cast<int32_t>(static_cast<uint32_t>(WaverPhase) + 8u);
        break;
    default: break;
    }
}

// Sets the sheet's colours and opacity anew at each draw, as the flash and the glides change from
// frame to frame. Without a screen there is no flash and no shake.
void TQelgPictureItem::DrawSheet(TNimbraBoard& board, TNimbraSheet& sheet, double transparency)
{
    const int flashRed = QelgScreen ? QelgScreen->FlashRed : 0;
    const int flashGreen = QelgScreen ? QelgScreen->FlashGreen : 0;
    const int flashBlue = QelgScreen ? QelgScreen->FlashBlue : 0;
    const int flashStrength = QelgScreen ? QelgScreen->GetFlashStrength() : 0;
    sheet.ColorControl1.SetAll(int(RoundInto(Red, -1e6, 1e6)), int(RoundInto(Green, -1e6, 1e6)),
                               int(RoundInto(Blue, -1e6, 1e6)), int(RoundInto(Saturation, -1e6, 1e6)), flashRed,
                               flashGreen, flashBlue, flashStrength, true);
    // Transparencies outside 0..100 (a glide overshooting never happens, a
    // damaged save may hold one) stay within what a sheet's opacity can be.
    sheet.Opacity = static_cast<int>(RoundInto(255 - transparency * 255 / 100, 0, 255));

    const int x = int(RoundInto(X, -kCoordLimit, kCoordLimit)) + (QelgScreen ? QelgScreen->ShakeOffsetX : 0);
    const int y = int(RoundInto(Y, -kCoordLimit, kCoordLimit)) + (QelgScreen ? QelgScreen->ShakeOffsetY : 0);
    const int hw = sheet.Width / 2, hh = sheet.Height / 2;
    // Zoom is a percentage and becomes a factor, so 150 gives 1.5. A value that is not finite is
    // drawn at normal size.
    const double z = (std::isfinite(Zoom) ? std::clamp(Zoom, -1e5, 1e5) : 100) / 100;
    // A full turn is 256 steps. The remainder of a negative angle is negative, and the mask brings
    // it back into 0..255: -8 becomes 248.
    const int a = static_cast<int>(RoundInto(Angle, -1e15, 1e15) % 256);
    const uint8_t angle = static_cast<uint8_t>(a & 255);
    const TRect whole = sheet.GetBoundsRect();
    switch (Effect) {
    case peNone:
        // A picture without an effect may still be finishing its rotation, so it is drawn turned
        // until its angle is back at 0.
        if (a == 0) board.DrawSheetZoomed(x, y, sheet, whole, hw, hh, z);
        else board.DrawSheetRotated(x, y, sheet, whole, hw, hh, angle, z);
        break;
    case peRotation: board.DrawSheetRotated(x, y, sheet, whole, hw, hh, angle, z); break;
    case peWaver:
        board.DrawSheetWave(x, y, sheet, whole, hw, hh, int(RoundInto(Power * 4, -1e6, 1e6)), 32,
                            static_cast<uint8_t>(WaverPhase & 255), z);
        break;
    default: break;
    }
}

void TQelgPictureItem::Draw(TNimbraBoard& board)
{
    // Either sheet would do for this test, as both are sized and emptied together.
    if (BottomSheet.Width == 0) return;
    DrawSheet(board, TopSheet, TopTransparency);
    if (TransparentColor) DrawSheet(board, BottomSheet, BottomTransparency);
}

// Start, current and target positions move together, so a glide in progress keeps its remaining
// distance while the map scrolls. Other pictures stay fixed to the screen.
void TQelgPictureItem::ScrollBy(double dx, double dy)
{
    if (!MapFixed) return;
    X += dx;
    Y += dy;
    StartX += dx;
    StartY += dy;
    TargetX += dx;
    TargetY += dy;
}

// ---------------------------------------------------------------- list

TQelgPicture::TQelgPicture() { CreateMissing(); }

// Leaves existing pictures as they are, so it can be called at any time to complete the list.
void TQelgPicture::CreateMissing()
{
    for (int id = 1; id <= PictureCount; ++id) GetOrCreate(id);
}

void TQelgPicture::Reset()
{
    CreateMissing();
    for (TQelgPictureItem& p : *this) p.Reset();
}

// Clearing first gives every picture its defaults, so one that the save leaves out does not keep
// its old state.
void TQelgPicture::LoadFromStream(TReadStream& s)
{
    Clear();
    CreateMissing();
    try {
        const uint32_t count = ReadLength(s);
        // A record with an unknown id must still be read in full, or the next id would be taken
        // from the middle of it. The scratch picture takes it in, stays outside the list and loads
        // no image.
        TQelgPictureItem scratch(0);
        for (uint32_t i = 0; i < count; ++i) {
            const int32_t id = ReadVarInt(s);
            if (TQelgPictureItem* p = PictureById(id)) p->LoadFromStream(s);
            else scratch.ReadRecord(s);
        }
    } catch (...) {
        // The list always holds its fifty pictures: the game goes on with
        // none shown rather than with half a save's.
        Clear();
        CreateMissing();
        throw;
    }
}

// Null for an id outside the list, which the loader relies on to choose the scratch picture.
TQelgPictureItem* TQelgPicture::PictureById(int id) const
{
    if (id < 1 || id > PictureCount) return nullptr;
    return FindById(id);
}

void TQelgPicture::UpdateAll()
{
    for (TQelgPictureItem& p : *this) p.Update();
}

// Draws in list order, so where pictures overlap, the later one lies on top.
void TQelgPicture::DrawAll(TNimbraBoard& board)
{
    for (TQelgPictureItem& p : *this) p.Draw(board);
}

void TQelgPicture::EraseAll()
{
    for (TQelgPictureItem& p : *this) p.Erase();
}

void TQelgPicture::ScrollUp(int n)
{
    for (TQelgPictureItem& p : *this) p.ScrollBy(0, n / 16.0);
}

void TQelgPicture::ScrollDown(int n)
{
    for (TQelgPictureItem& p : *this) p.ScrollBy(0, -n / 16.0);
}

void TQelgPicture::ScrollLeft(int n)
{
    for (TQelgPictureItem& p : *this) p.ScrollBy(n / 16.0, 0);
}

void TQelgPicture::ScrollRight(int n)
{
    for (TQelgPictureItem& p : *this) p.ScrollBy(-n / 16.0, 0);
}

// Does nothing when the list exists, so a second call neither leaks it nor discards its pictures.
void CreatePictureRecord()
{
    if (!QelgPicture) QelgPicture = new TQelgPicture;
}

// The global is cleared before the delete, so code that runs during destruction finds null and not
// a list being destroyed. A repeated call is harmless, as deleting null does nothing.
void FreePictureRecord()
{
    TQelgPicture* doomed = QelgPicture;
    QelgPicture = nullptr;
    delete doomed;
}
