/*
 * Keeps loaded character images in three parallel lists (name, image, in-use mark) and draws
 * single frames from them. LoadSheet hands out an index, and DrawCharacter takes it and sets up
 * the shared image for that one draw. To drop what is no longer wanted, call ClearInUseMarks, then
 * LoadSheet for each name still needed, then EvictUnused. Eviction moves later entries down, so an
 * index taken before it may point at another sheet afterwards.
 */
#include "graphics/GR_CharSet.h"

#include "graphics/PictureLookup.h"
#include "platform/IntMath.h"
#include "platform/Text.h"

namespace {

unsigned char foldAscii(unsigned char c) { return c >= 'a' && c <= 'z' ? static_cast<unsigned char>(c - 32) : c; }

}  // namespace

bool SameFileName(const std::string& a, const std::string& b)
{
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        const auto ca = static_cast<unsigned char>(a[i]), cb = static_cast<unsigned char>(b[i]);
        if (platform::isCp932LeadByte(ca)) {
            // A double-byte character: both bytes as they are (a trail byte
            // may look like an ASCII letter).
            if (ca != cb) return false;
            // A lead byte at the very end has no trail byte to compare, so its own match is
            // enough.
            if (i + 1 < a.size()) {
                ++i;
                if (a[i] != b[i]) return false;
            }
            continue;
        }
        if (foldAscii(ca) != foldAscii(cb)) return false;
    }
    return true;
}

TQelCharSetGraphic::~TQelCharSetGraphic() { Clear(); }

int TQelCharSetGraphic::IndexOfSheet(const std::string& name) const
{
    for (size_t i = 0; i < Names.size(); ++i)
        if (SameFileName(Names[i], name)) return static_cast<int>(i);
    return -1;
}

TNimbraSheet* TQelCharSetGraphic::SheetAt(int index) const
{
    return index >= 0 && index < static_cast<int>(Sheets.size()) ? Sheets[static_cast<size_t>(index)].get() : nullptr;
}

int TQelCharSetGraphic::LoadSheet(const std::string& name)
{
    const int found = IndexOfSheet(name);
    if (found >= 0) {
        InUse[static_cast<size_t>(found)] = true;
        return found;
    }
    // All three lists grow before the file is read, so a load that throws still leaves them
    // equally long. The next call finds the failed name and returns its index without trying the
    // file again.
    Names.push_back(name);
    InUse.push_back(true);
    Sheets.push_back(std::make_unique<TNimbraSheet>());
    TNimbraSheet& sheet = *Sheets.back();
    sheet.SetSize(kSheetWidth, kSheetHeight);
    try {
        sheet.LoadFromFile(FindImageFile(name, "CharSet"), true);
    } catch (...) {
        // An empty sheet of no size: every later draw with it shows nothing,
        // whatever its transparency.
        sheet.FreePixels();
        throw;
    }
    return static_cast<int>(Sheets.size()) - 1;
}

void TQelCharSetGraphic::ClearInUseMarks()
{
    for (size_t i = 0; i < InUse.size(); ++i) InUse[i] = false;
}

void TQelCharSetGraphic::EvictUnused()
{
    // The loop stops short of the last entry, the one LoadSheet appended most recently. After an
    // erase the next entry has moved into place i, so i stays. With 22 sheets and five unused ones
    // at the front, three go and 19 remain.
    size_t i = 0;
    while (i + 1 < Sheets.size() && Sheets.size() >= static_cast<size_t>(kEvictionSize)) {
        if (InUse[i]) {
            ++i;
            continue;
        }
        Names.erase(Names.begin() + static_cast<ptrdiff_t>(i));
        Sheets.erase(Sheets.begin() + static_cast<ptrdiff_t>(i));
        InUse.erase(InUse.begin() + static_cast<ptrdiff_t>(i));
    }
}

void TQelCharSetGraphic::Clear()
{
    Names.clear();
    Sheets.clear();
    InUse.clear();
    Transparent = false;
    Level = 0;
    Grey = false;
}

TRect TQelCharSetGraphic::FrameRect(int n, int d, int p)
{
    // For n = 5, d = 2, p = 3 this gives left 72 + 24 = 96 and top 128 + 64 = 192. A d outside
    // 1..3 uses the first row.
    const int left = (n % 4) * 72 + kFrameWidth * (p == 3 ? 1 : p);
    const int top = (n / 4) * 128 + (d >= 1 && d <= 3 ? kFrameHeight * d : 0);
    return Bounds(left, top, kFrameWidth, kFrameHeight);
}

void TQelCharSetGraphic::DrawCharacter(TNimbraBoard& board, int x, int y, int index, int n, int d, int p, int bush)
{
    TNimbraSheet* sheet = SheetAt(index);
    if (!sheet || bush < 0 || bush > 3) return;
    // These settings live on the sheet, which several characters can share, so they are written
    // again before each draw.
    sheet->Transparent = Transparent;
    sheet->ColorControl1.SetTone(100, 100, 100, Grey ? 0 : 100, true);

    // Level 3 gives 165 and a half of 82; from level 9 on both are 0.
    const int full = Clamp(255 - 30 * Level, 0, 255);
    const int half = full / 2;
    const TRect r = FrameRect(n, d, p);
    const int left = x - kFrameWidth / 2, top = y - kFrameHeight;
    // Rows drawn at full opacity; the rest of the frame is at half.
    static constexpr int kFullRows[4] = {kFrameHeight, 21, 16, 0};
    const int rows = kFullRows[bush];
    if (rows > 0) {
        sheet->Opacity = full;
        board.DrawSheet(left, top, *sheet, Bounds(r.Left, r.Top, kFrameWidth, rows));
    }
    if (rows < kFrameHeight) {
        sheet->Opacity = half;
        board.DrawSheet(left, top + rows, *sheet, Bounds(r.Left, r.Top + rows, kFrameWidth, kFrameHeight - rows));
    }
}

TQelCharSetGraphic* CharSetGraphicOf(const TQelMap& map)
{
    return dynamic_cast<TQelCharSetGraphic*>(map.CharSetGraphic.get());
}
