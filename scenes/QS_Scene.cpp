/*
 * Gives scenes their shared frame loop, brightness fades and screen transitions. ShowScreen and
 * EraseScreen capture the picture before and after a change in OldBoard and NewBoard, and
 * Transition then blends, slides or copies between them on the screen board. The scene's own Draw
 * supplies the picture. Brightness carries over between calls: EraseScreen leaves it at 0, and a
 * later ShowScreen of type 0 fades up from there. When the program lags, drawing is skipped but
 * frames are still waited for, so effects keep their length in frames.
 */
#include "scenes/QS_Scene.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <numeric>

#include "media/MultiInput.h"
#include "media/NimbraDraw.h"
#include "platform/IntMath.h"
#include "platform/Random.h"
#include "state/QGD_Party.h"
#include "state/QGD_System.h"

namespace {

constexpr int ScreenWidth = 320;
constexpr int ScreenHeight = 240;
// Steps run from 0 to 40, so moves of 8 and 6 pixels a step end at exactly 320 and 240.
constexpr int TransitionSteps = 41;
constexpr int BlockCount = 80 * 60;  // 4x4 blocks of the random-block transitions
// Forty steps of 120 blocks make 4800, the whole screen.
constexpr int BlocksPerStep = 120;

const TRect FullScreen{0, 0, ScreenWidth, ScreenHeight};

// The order in which the random-block transitions (types 1 to 3) copy the
// 4x4 blocks: shuffled entirely (1), or reading order (2) / reverse reading
// order (3) loosened by swaps within 800 places.
std::array<int, BlockCount> BlockOrder(int type)
{
    std::array<int, BlockCount> order{};
    if (type == 1) {
        std::iota(order.begin(), order.end(), 0);
        // Swapping keeps the list a permutation, so no block is copied twice or left out.
        for (int p = 0; p < BlockCount; ++p) std::swap(order[size_t(p)], order[size_t(Random(BlockCount))]);
        return order;
    }
    for (int p = 0; p < BlockCount; ++p) order[size_t(p)] = type == 2 ? p : BlockCount - 1 - p;
    // The bounds keep the partner inside the array: p = 800 reaches down to 0, and p = 3999
    // reaches up to 4798 at most.
    for (int p = 800; p < 4000; ++p) std::swap(order[size_t(p)], order[size_t(p - 800 + Random(1600))]);
    return order;
}

}  // namespace

void CopyBoardPixels(TNimbraBoard& target, const TNimbraBoard& source)
{
    if (target.Width() != source.Width() || target.Height() != source.Height())
        target.SetSize(source.Width(), source.Height());
    target.DrawBoard(0, 0, source, TRect{0, 0, source.Width(), source.Height()});
}

TQelScene::TQelScene()
{
    // CrossFade and the row effects read 320 by 240 pixels from these boards without checking
    // their size.
    OldBoard.SetSize(ScreenWidth, ScreenHeight);
    NewBoard.SetSize(ScreenWidth, ScreenHeight);
}

TQelScene::~TQelScene() = default;

void TQelScene::Reset()
{
    OldBoard.Clear();
    NewBoard.Clear();
}

// ------------------------------------------------------------ frame helpers

TNimbraBoard& TQelScene::Screen()
{
    TNimbraBoard* board = NimbraDrawInstance ? NimbraDrawInstance->Board() : nullptr;
    // The board is gone once the form agreed to close: leave the loops.
    if (!board) throw ENimbraDrawAbort();
    return *board;
}

// Turns false once the lag reaches half the allowed maximum. Callers then leave out the painting
// but must still advance their own state.
bool TQelScene::MayDraw() { return NimbraDrawInstance->Lag() < NimbraDrawInstance->MaxLag() / 2; }

void TQelScene::Present() { NimbraDrawInstance->Present(); }

void TQelScene::WaitFrame() { NimbraDrawInstance->WaitFrame(); }

void TQelScene::FlushInput()
{
    if (MultiInputInstance) MultiInputInstance->Flush();
}

// The wait happens even when the drawing is skipped, so an effect takes the same number of frames
// on a slow machine.
void TQelScene::DrawFrame()
{
    if (MayDraw()) {
        Draw();
        Present();
    }
    WaitFrame();
}

// ------------------------------------------------------------------ fades

void TQelScene::FadeIn(double step) { Fade(step, 100); }

void TQelScene::FadeOut(double step) { Fade(-step, 0); }

// The limit also gives the direction: above 0 the fade goes up, at 0 it goes down. A fade up
// leaves a brightness already above 100 as it is.
void TQelScene::Fade(double delta, int limit)
{
    TNimbraBoard& screen = Screen();
    const bool up = limit > 0;
    auto shortOf = [&] { return up ? screen.Brightness < limit : screen.Brightness > limit; };
    // A step that does not move the brightness toward the limit would never
    // end the fade: the limit is taken at once instead.
    if (!(up ? delta > 0 : delta < 0)) screen.Brightness = up ? std::max(screen.Brightness, limit) : limit;
    // The level is kept as a fraction so that small steps add up. A step of 2.5 from 0 shows 2, 5,
    // 7 and so on; adding to the truncated value would lose the halves.
    double level = screen.Brightness;
    while (shortOf()) {
        level += delta;
        const int now = static_cast<int>(std::trunc(level));
        screen.Brightness = up ? std::min(now, limit) : std::max(now, limit);
        DrawFrame();
    }
    // Painted without asking MayDraw, so the final brightness is shown even if the last frames of
    // the loop were skipped. Presses made during the fade are then dropped.
    Draw();
    Present();
    FlushInput();
}

void TQelScene::FlashTwice()
{
    TNimbraBoard& screen = Screen();
    for (int round = 0; round < 2; ++round) {
        for (int i = 0; i < 10; ++i) {
            // Each round falls from 200 to 110; the normal 100 is restored after both.
            screen.Brightness = 200 - 10 * i;
            DrawFrame();
        }
    }
    screen.Brightness = 100;
    Draw();
    Present();
    FlushInput();
}

void TQelScene::CrossFade()
{
    TNimbraBoard& screen = Screen();
    for (int i = 0; i < TransitionSteps; ++i) {
        if (MayDraw()) {
            // Weight of the old picture, 256 down to 0 (i * 6.4 without the
            // rounding error of a binary fraction).
            const int w = 256 - i * 32 / 5;
            // The weights add up to 257, yet no channel overflows: 63 * 257 / 256 is cut to 63. At
            // step 0 the result is exactly the old picture, at step 40 exactly the new one.
            const int v = 257 - w;
            for (int y = 0; y < ScreenHeight; ++y) {
                const uint16_t* o = OldBoard.GetScanLine(y);
                const uint16_t* n = NewBoard.GetScanLine(y);
                uint16_t* out = screen.GetScanLine(y);
                for (int x = 0; x < ScreenWidth; ++x) {
                    // A pixel has 5 bits of red, 6 of green and 5 of blue. They are blended apart
                    // so that no carry runs from one colour into the next.
                    const int r = (((o[x] >> 11) & 31) * w + ((n[x] >> 11) & 31) * v) / 256;
                    const int g = (((o[x] >> 5) & 63) * w + ((n[x] >> 5) & 63) * v) / 256;
                    const int b = ((o[x] & 31) * w + (n[x] & 31) * v) / 256;
                    out[x] = static_cast<uint16_t>(r * 2048 + g * 32 + b);
                }
            }
            Present();
        }
        WaitFrame();
    }
    FlushInput();
}

// ------------------------------------------------------ full-screen effects

void TQelScene::DrawMosaic(const TNimbraBoard& board, int size)
{
    TNimbraBoard& screen = Screen();
    size = std::max(size, 1);
    // The random part shifts the grid between calls, so the mosaic flickers. With size 1 the
    // offset is 0 and the picture comes out unchanged.
    const int p = Random(size) + size / 2;
    // The source columns are the same for every row, so they are worked out once. With size 8 and
    // p = 4, columns 4 to 11 all read column 4.
    std::array<int, ScreenWidth> column{};
    for (int x = 0; x < ScreenWidth; ++x)
        column[size_t(x)] = Clamp(((x + p) / size) * size - size / 2, 0, ScreenWidth - 1);
    for (int y = 0; y < ScreenHeight; ++y) {
        const int sy = Clamp(((y + p) / size) * size - size / 2, 0, ScreenHeight - 1);
        const uint16_t* in = board.GetScanLine(sy);
        uint16_t* out = screen.GetScanLine(y);
        for (int x = 0; x < ScreenWidth; ++x) out[x] = in[column[size_t(x)]];
    }
}

void TQelScene::DrawWave(const TNimbraBoard& board, int step)
{
    TNimbraBoard& screen = Screen();
    for (int y = 0; y < ScreenHeight; ++y) {
        // One wave spans 32 lines, and its phase moves a sixteenth of a turn with each step.
        const int angle = (y * 256 / 32 + step * 16) % 256;
        // The shift grows with the step. The clamp keeps the copy lengths below from turning
        // negative.
        const int d = Clamp(static_cast<int>(std::trunc(SinByte(static_cast<uint8_t>(angle & 255)) * 2 * step)),
                            -ScreenWidth, ScreenWidth);
        const uint16_t* in = board.GetScanLine(y);
        uint16_t* out = screen.GetScanLine(y);
        // A positive shift moves the row left and blackens the gap on the right; a negative one
        // does the reverse. Lengths are doubled because a pixel takes two bytes.
        if (d >= 0) {
            std::memmove(out, in + d, size_t(ScreenWidth - d) * 2);
            std::fill(out + (ScreenWidth - d), out + ScreenWidth, uint16_t(0));
        } else {
            std::memmove(out - d, in, size_t(ScreenWidth + d) * 2);
            std::fill(out, out - d, uint16_t(0));
        }
    }
}

// ------------------------------------------------------------ transitions

void TQelScene::ZoomStep(bool show, int i)
{
    // On the field the zoom centres on the party walker.
    int cx = 160, cy = 120;
    if (QelgSystem && QelgSystem->SceneId == 0 && QelgParty) {
        cx = QelgParty->ScreenX();
        cy = QelgParty->ScreenY();
    }
    TRect src;
    const TNimbraBoard& from = show ? NewBoard : OldBoard;
    if (show) {
        // The centre glides from the walker at step 0 to the middle of the screen at step 40,
        // while the source grows from nothing to the full picture. At step 20 it is 160 by 120,
        // shown at double size.
        const int sx = (2 * cx * (40 - i) + 160 * i) / (80 - i);
        const int sy = (2 * (cy - 8) * (40 - i) + 120 * i) / (80 - i);
        src = Bounds(Clamp(sx - 4 * i, 0, 320 - 8 * i), Clamp(sy - 3 * i, 0, 240 - 6 * i), 8 * i, 6 * i);
    } else {
        // The reverse path: the source starts as the full picture and shrinks toward the walker.
        // The clamps here and above keep it inside the board.
        const int sx = (2 * cx * i + 160 * (40 - i)) / (40 + i);
        const int sy = (2 * (cy - 8) * i + 120 * (40 - i)) / (40 + i);
        src = Bounds(Clamp(sx - 160 + 4 * i, 0, 8 * i), Clamp(sy - 120 + 3 * i, 0, 6 * i), 320 - 8 * i,
                     240 - 6 * i);
    }
    // The source is empty at step 0 of a show and at step 40 of an erase; the screen then keeps
    // what it had.
    if (src.Width() <= 0 || src.Height() <= 0) return;
    TNimbraBoard& screen = Screen();
    std::array<int, ScreenWidth> column{};
    for (int x = 0; x < ScreenWidth; ++x) column[size_t(x)] = src.Left + x * src.Width() / ScreenWidth;
    for (int y = 0; y < ScreenHeight; ++y) {
        const uint16_t* in = from.GetScanLine(src.Top + y * src.Height() / ScreenHeight);
        uint16_t* out = screen.GetScanLine(y);
        for (int x = 0; x < ScreenWidth; ++x) out[x] = in[column[size_t(x)]];
    }
}

// Paints the picture of step i from the two boards alone, without relying on the step before. That
// is why Transition may skip the call when it lags.
void TQelScene::SplitStep(bool show, int type, int i)
{
    TNimbraBoard& s = Screen();
    const TNimbraBoard& o = OldBoard;
    const TNimbraBoard& n = NewBoard;
    switch (type) {
    case 9:
        // The two pictures move as one strip: at step 10 the old one lies at y -60 and the new one
        // follows at 180.
        s.DrawBoard(0, -6 * i, o, FullScreen);
        s.DrawBoard(0, 240 - 6 * i, n, FullScreen);
        break;
    case 10:
        s.DrawBoard(0, 6 * i - 240, n, FullScreen);
        s.DrawBoard(0, 6 * i, o, FullScreen);
        break;
    case 11:
        s.DrawBoard(-8 * i, 0, o, FullScreen);
        s.DrawBoard(320 - 8 * i, 0, n, FullScreen);
        break;
    case 12:
        s.DrawBoard(8 * i - 320, 0, n, FullScreen);
        s.DrawBoard(8 * i, 0, o, FullScreen);
        break;
    case 13:
        // Showing closes two new halves over the old picture; erasing pulls the old halves apart.
        // At step 10 a show leaves the old band from y 30 to 210, while an erase opens a new band
        // from 90 to 150.
        if (show) {
            s.DrawBoard(0, 3 * i - 120, n, Bounds(0, 0, 320, 120));
            s.DrawBoard(0, 240 - 3 * i, n, Bounds(0, 120, 320, 120));
            s.DrawBoard(0, 3 * i, o, Bounds(0, 3 * i, 320, 240 - 6 * i));
        } else {
            s.DrawBoard(0, -3 * i, o, Bounds(0, 0, 320, 120));
            s.DrawBoard(0, 120 + 3 * i, o, Bounds(0, 120, 320, 120));
            s.DrawBoard(0, 120 - 3 * i, n, Bounds(0, 120 - 3 * i, 320, 6 * i));
        }
        break;
    case 14:
        if (show) {
            s.DrawBoard(4 * i - 160, 0, n, Bounds(0, 0, 160, 240));
            s.DrawBoard(320 - 4 * i, 0, n, Bounds(160, 0, 160, 240));
            s.DrawBoard(4 * i, 0, o, Bounds(4 * i, 0, 320 - 8 * i, 240));
        } else {
            s.DrawBoard(-4 * i, 0, o, Bounds(0, 0, 160, 240));
            s.DrawBoard(160 + 4 * i, 0, o, Bounds(160, 0, 160, 240));
            s.DrawBoard(160 - 4 * i, 0, n, Bounds(160 - 4 * i, 0, 8 * i, 240));
        }
        break;
    case 15:
        if (show) {
            // The full picture goes first because the four quarters leave a cross-shaped gap
            // between them.
            s.DrawBoard(0, 0, o, FullScreen);
            s.DrawBoard(4 * i - 160, 3 * i - 120, n, Bounds(0, 0, 160, 120));
            s.DrawBoard(320 - 4 * i, 3 * i - 120, n, Bounds(160, 0, 160, 120));
            s.DrawBoard(4 * i - 160, 240 - 3 * i, n, Bounds(0, 120, 160, 120));
            s.DrawBoard(320 - 4 * i, 240 - 3 * i, n, Bounds(160, 120, 160, 120));
        } else {
            s.DrawBoard(0, 0, n, FullScreen);
            s.DrawBoard(-4 * i, -3 * i, o, Bounds(0, 0, 160, 120));
            s.DrawBoard(160 + 4 * i, -3 * i, o, Bounds(160, 0, 160, 120));
            s.DrawBoard(-4 * i, 120 + 3 * i, o, Bounds(0, 120, 160, 120));
            s.DrawBoard(160 + 4 * i, 120 + 3 * i, o, Bounds(160, 120, 160, 120));
        }
        break;
    case 16:
        ZoomStep(show, i);
        break;
    case 17:
        DrawMosaic(show ? n : o, show ? 41 - i : i + 1);
        // The size runs from 41 down to 1 when showing and from 1 up to 41 when erasing, so the
        // picture is sharp at the end or at the start. The wave uses the same steps.
        break;
    case 18:
        DrawWave(show ? n : o, show ? 41 - i : i + 1);
        break;
    default:
        break;
    }
}

void TQelScene::Transition(bool show, uint8_t type)
{
    TNimbraBoard& screen = Screen();
    if (type == 19) {
        CopyBoardPixels(screen, NewBoard);
        Present();
        return;
    }
    if (type == 0) {
        if (show) {
            // A lit screen blends from the old picture to the new; a dark one has nothing to blend
            // from and is faded up.
            if (screen.Brightness > 99) CrossFade();
            else FadeIn(3);
        } else {
            FadeOut(3);
        }
        return;
    }
    std::array<int, BlockCount> order{};
    if (type >= 1 && type <= 3) order = BlockOrder(type);
    auto copyNew = [&](int x, int y, int w, int h) { screen.DrawBoard(x, y, NewBoard, Bounds(x, y, w, h)); };
    for (int i = 0; i < TransitionSteps; ++i) {
        // The cumulative kinds copy in every step, so that a step whose
        // present is skipped loses nothing.
        switch (type) {
        case 1:
        case 2:
        case 3:
            // The blocks are used up after step 39, so the last step copies nothing.
            if (i < 40)
                for (int e = BlocksPerStep * i; e < BlocksPerStep * (i + 1); ++e) {
                    const int k = order[size_t(e)];
                    copyNew((k % 80) * 4, (k / 80) * 4, 4, 4);
                }
            break;
        case 4:
            // Works on groups of eight lines and moves one line on every five steps, upward in
            // each group when showing and downward when erasing.
            for (int k = 0; k < 60; ++k) copyNew(0, show ? 8 * k + 7 - i / 5 : 8 * k + i / 5, 320, 1);
            break;
        case 5:
            copyNew(0, 6 * i, 320, 3);
            copyNew(0, 237 - 6 * i, 320, 3);
            break;
        case 6:
            copyNew(8 * i, 0, 4, 240);
            copyNew(316 - 8 * i, 0, 4, 240);
            break;
        case 7:
            copyNew(0, 3 * i, 320, 3);
            copyNew(0, 240 - 3 * i, 320, 3);
            copyNew(4 * i, 0, 4, 240);
            copyNew(320 - 4 * i, 0, 4, 240);
            break;
        case 8:
            // The rectangle grows from the centre, 80 by 60 at step 10 and the full screen at step
            // 40.
            copyNew(160 - 4 * i, 120 - 3 * i, 8 * i, 6 * i);
            break;
        default:
            break;
        }
        if (MayDraw()) {
            if (type >= 9 && type <= 18) SplitStep(show, type, i);
            Present();
        }
        WaitFrame();
    }
}

void TQelScene::ShowScreen(uint8_t type)
{
    TNimbraBoard& screen = Screen();
    // Type 0 keeps the current brightness, because Transition chooses between blending and fading
    // by it.
    if (type != 0) screen.Brightness = 100;
    // The order matters: the old picture is saved before Draw paints over it, the new one is
    // captured, and the old one is put back so that the transition starts from what the player
    // last saw.
    CopyBoardPixels(OldBoard, screen);
    Draw();
    CopyBoardPixels(NewBoard, screen);
    CopyBoardPixels(screen, OldBoard);
    Transition(true, type);
    FlushInput();
}

void TQelScene::EraseScreen(uint8_t type)
{
    TNimbraBoard& screen = Screen();
    Draw();
    CopyBoardPixels(OldBoard, screen);
    // The cleared board is what the transition uncovers in place of the scene.
    NewBoard.Clear();
    Transition(false, type);
    // The screen ends dark for all types, including those that leave picture pixels behind, such
    // as the mosaic.
    screen.Brightness = 0;
    Draw();
    FlushInput();
}
