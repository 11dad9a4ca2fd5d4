/*
 * Runs the game's display and timing: Run alternates message handling with ApplicationIdle, which
 * calls OnMain and then WaitFrame. WaitFrame handles messages again, so key, close and paint
 * events arrive nested within a running game loop and can throw through it. Resets unwind to
 * ApplicationIdle and aborts to Run, while other failures in an event handler go to
 * ApplicationException, which ends the application. Screen mode, zoom and resolution together
 * decide DestRect, which both presenting and movie placement use.
 */
#include "media/NimbraDraw.h"

#include <cmath>
#include <cstdio>
#include <new>

#include "platform/Clock.h"
#include "platform/IntMath.h"
#include "platform/Keys.h"
#include "platform/MessageBox.h"
#include "platform/Text.h"

TNimbraDraw* NimbraDrawInstance = nullptr;

namespace {

platform::CanvasRect canvasRect(const TRect& r) { return platform::CanvasRect{r.Left, r.Top, r.Right, r.Bottom}; }

}  // namespace

// ---------------------------------------------------------------- TForm

void TForm::SetCaption(const std::string& caption)
{
    Caption = caption;
    Window.setTitle(platform::cp932ToUtf8(caption));
}

bool TForm::Close()
{
    if (Closed) return true;
    bool canClose = true;
    if (OnCloseQuery) OnCloseQuery(canClose);
    if (!canClose) return false;
    Closed = true;
    // The main form's close ends the application.
    platform::terminate();
    return true;
}

// ---------------------------------------------------------- TNimbraDraw

TNimbraDraw::TNimbraDraw(TForm* owner) : Form(owner)
{
    CreationTime = static_cast<int64_t>(platform::clock().nowMs());
    if (Form) {
        FBoard = std::make_unique<TNimbraBoard>();
        FBoard->SetSize(320, 240);
        // The form's own handler is kept and called from FormCloseQuery; the destructor gives it
        // back, so the form is not left with a callback to a destroyed object.
        OldCloseQuery = std::move(Form->OnCloseQuery);
        Form->OnCloseQuery = [this](bool& canClose) { FormCloseQuery(canClose); };
    }
}

TNimbraDraw::~TNimbraDraw()
{
    if (platform::eventSink() == this) platform::setEventSink(nullptr);
    if (Form && OldCloseQuery) {
        Form->OnCloseQuery = std::move(OldCloseQuery);
    } else if (Form) {
        Form->OnCloseQuery = nullptr;
    }
    MovieGraph.reset();
}

void TNimbraDraw::Start()
{
    if (Started || !Form) return;
    platform::setEventSink(this);
    std::string err = Form->Window.open(platform::cp932ToUtf8(Form->Caption));
    if (!err.empty()) throw EDirectDrawError(err);
    Started = true;
    if (FUseMovie) CreateMovieGraph();
    ScreenSaverWasActive = platform::screenSaverEnabled();
    platform::setScreenSaverEnabled(false);
    ApplyScreenMode();
}

void TNimbraDraw::SetFrameRate(int value)
{
    if (value <= 0) return;
    FFrameRate = value;
    FrameInterval = 1000.0 / value;
}

void TNimbraDraw::SetMaxLag(int value) { FMaxLag = value < 2 ? 1 : value; }

void TNimbraDraw::SetLowResolution(bool value)
{
    if (value == FLowResolution) return;
    FLowResolution = value;
    if (FScreenMode == smFullScreen) ApplyScreenMode();
}

void TNimbraDraw::SetUseMovie(bool value)
{
    if (value == FUseMovie) return;
    FUseMovie = value;
    if (value) CreateMovieGraph();
    else ReleaseMovieGraph();
}

// -------------------------------------------------------- frame schedule

int64_t TNimbraDraw::GetTime() { return static_cast<int64_t>(platform::clock().nowMs()) - CreationTime; }

int TNimbraDraw::Lag()
{
    // At 50 ms a frame, base 1000, count 1 and time 1130 give 80 ms behind; 80 / 50 = 1.6 rounds
    // to a lag of 2.
    double behind = static_cast<double>(GetTime() - FrameBase) - FrameCount * FrameInterval;
    return static_cast<int>(Round(behind / FrameInterval));
}

void TNimbraDraw::ResetTiming()
{
    // No wait for the vertical blank: the picture is not synchronised to
    // the display, so there is nothing to line the schedule up with.
    FrameBase = GetTime();
    FrameCount = 0;
}

void TNimbraDraw::WaitFrame()
{
    for (;;) {
        platform::clock().sleepMs(1);
        // Too late to catch up: with the defaults of 20 frames per second and a limit of 4, being
        // 250 ms behind gives a lag of 5 and restarts the schedule.
        if (Lag() > FMaxLag) ResetTiming();
        int64_t t0 = GetTime();
        // Until the clock has passed the due time, handle messages and
        // sleep in the event wait between them.
        for (;;) {
            ProcessMessages();
            double due = NextFrameDue();
            if (!(due >= static_cast<double>(GetTime()))) break;
            // The first whole millisecond after the due time, on the
            // program clock.
            int64_t target = static_cast<int64_t>(std::floor(due)) + 1 + CreationTime;
            // waitUntil takes microseconds. A due time of 66.67 with a creation time of 5000 gives
            // 66 + 1 + 5000 = 5067 ms.
            platform::waitUntil(static_cast<uint64_t>(target) * 1000);
        }
        ++FrameCount;
        if (FrameCount >= FFrameRate) {
            // A full second of frames is done, so the base moves by exactly 1000 ms. At 30 frames
            // per second this keeps the rounding of the 33.33 ms interval from adding up.
            FrameBase += 1000;
            FrameCount = 0;
        }
        // A wait over two frame times (a window drag, a slow frame) starts
        // the schedule again from now: the game slows down instead of
        // catching up.
        if (static_cast<double>(GetTime()) > static_cast<double>(t0) + 2 * FrameInterval) ResetTiming();
        // Returning needs both an active application and a desktop of at least 16 bits. Otherwise
        // the loop blocks until an event and restarts the schedule, so paused time does not count
        // as lag.
        if (GetBitDepth() >= 16 && platform::isActive()) return;
        // Paused while inactive.
        platform::waitForEvent();
        ResetTiming();
    }
}

int TNimbraDraw::GetBitDepth() const { return platform::desktopBitDepth(); }

void TNimbraDraw::ProcessMessages()
{
    platform::processEvents();
    if (platform::terminated()) RaiseDrawAbort();
}

void TNimbraDraw::RaiseDrawAbort()
{
    // Set before the throw, so that Run's loop condition ends the loop once it has caught the
    // abort.
    platform::terminate();
    throw ENimbraDrawAbort();
}

void TNimbraDraw::Reset() { throw ENimbraDrawReset(); }

// ---------------------------------------------------- idle and failures

void TNimbraDraw::ApplicationIdle()
{
    // Stops nested idle calls. KeyDown also reads the flag, so the display keys act only while
    // there is a main loop to unwind.
    if (InIdle) return;
    InIdle = true;
    try {
        if (OnMain) OnMain();
        WaitFrame();
    } catch (const ENimbraDrawReset&) {
        // Swallowed here only; the next idle call enters the main loop again.
    } catch (...) {
        // Without this, a failure would leave the flag set and later idle calls would return at
        // once.
        InIdle = false;
        throw;
    }
    InIdle = false;
}

void TNimbraDraw::ApplicationException(const std::exception& e)
{
    if (dynamic_cast<const ENimbraDrawReset*>(&e)) throw ENimbraDrawReset();
    // Back to a window so the box can be seen; the switch never throws, so
    // the first error is the one shown.
    if (FScreenMode == smFullScreen) {
        try {
            SetScreenMode(smWindow);
        } catch (...) {
        }
    }
    bool silent = dynamic_cast<const EAbort*>(&e) || dynamic_cast<const EControlFlow*>(&e);
    if (dynamic_cast<const std::bad_alloc*>(&e) || dynamic_cast<const EOutOfMemory*>(&e)) {
        platform::showMessageBox("Insufficient memory.", platform::applicationTitle());
        ExitStatus = 1;
    } else if (!silent) {
        platform::showMessageBox(e.what(), platform::applicationTitle());
        ExitStatus = 1;
    }
    // Reached for the silent kinds too. The handler then returns normally, and a game loop still
    // running is unwound by the abort from its next ProcessMessages.
    platform::terminate();
}

int TNimbraDraw::Run()
{
    while (!platform::terminated()) {
        try {
            ProcessMessages();
            ApplicationIdle();
        } catch (const ENimbraDrawAbort&) {
        } catch (const ENimbraDrawReset&) {
            // A reset outside the main loop has nothing to unwind.
        } catch (const std::exception& e) {
            ApplicationException(e);
        }
    }
    return ExitStatus;
}

template <class F>
void TNimbraDraw::Dispatch(F&& f)
{
    // Like a window-message handler: a failure goes to the application's
    // exception handler; a reset or an abort travels on to unwind the loops.
    try {
        f();
    } catch (const EControlFlow&) {
        throw;
    } catch (const std::exception& e) {
        ApplicationException(e);
    }
}

// ------------------------------------------------------------ presenting

void TNimbraDraw::Present()
{
    // The board is gone once a close was agreed, while a game loop may still run on to its next
    // message check.
    if (!FBoard || !Started) return;
    if (FScreenMode == smWindow && GetBitDepth() < 16) return;
    Form->Window.present(FBoard->GetTopRow(), FBoard->Pitch, FBoard->Width(), FBoard->Height(),
                         canvasRect(DestRect));
}

void TNimbraDraw::Paint()
{
    Form->Window.invalidate();
    if (FScreenMode != smWindow) return;
    if (GetBitDepth() < 16) Form->Window.presentBlack();
    else Present();
}

// ----------------------------------------------------------- screen mode

void TNimbraDraw::ToggleScreenMode() { SetScreenMode(FScreenMode == smFullScreen ? smWindow : smFullScreen); }

void TNimbraDraw::SetScreenMode(TScreenMode value)
{
    if (value == FScreenMode) return;
    if (Started && FScreenMode == smFullScreen && Form->Window.isFullScreen())
        for (int i = 0; i < 3; ++i) Present();
    // Must be read before FScreenMode changes, because the mapping depends on it. The mouse keeps
    // its game position: (200, 150) on an unzoomed 640x480 screen is game (40, 30) and lands at
    // (40, 30) in the window.
    std::optional<TPoint> cursor = GetCursorGamePos();
    FScreenMode = value;
    ApplyScreenMode();
    if (MoviePlaying) PlaceMovieWindow();
    SetCursorGamePos(cursor);
    ResetTiming();
}

// Applies the stored mode, zoom and resolution to the window. Before Start it leaves the window
// alone but still calls OnModeChange.
void TNimbraDraw::ApplyScreenMode()
{
    if (MoviePlaying) MovieBeforeModeChange();
    if (Started) {
        platform::Window& w = Form->Window;
        if (FScreenMode == smFullScreen) {
            if (FLowResolution) {
                std::string err = w.enterFullScreen(320, 240);
                // A refused 320x240 mode clears the setting, and the next block tries 640x480
                // instead; only a failure there is an error.
                if (!err.empty()) FLowResolution = false;
                else DestRect = Rect(0, 0, 320, 240);
            }
            if (!FLowResolution) {
                std::string err = w.enterFullScreen(640, 480);
                if (!err.empty()) throw EDirectDrawError(err);
                // Unzoomed, the board sits in the middle: (640 - 320) / 2 = 160 and (480 - 240) /
                // 2 = 120.
                DestRect = FScreenZoom ? Rect(0, 0, 640, 480) : Rect(160, 120, 480, 360);
            }
        } else {
            SizeWindow();
        }
        UpdateCursor();
    }
    if (OnModeChange) OnModeChange();
    if (MoviePlaying) MovieAfterModeChange();
}

void TNimbraDraw::SizeWindow()
{
    DestRect = FScreenZoom ? Rect(0, 0, 640, 480) : Rect(0, 0, 320, 240);
    if (!Started) return;
    std::string err = Form->Window.enterWindow(DestRect.Right, DestRect.Bottom);
    if (!err.empty()) throw EDirectDrawError(err);
}

void TNimbraDraw::SetScreenZoom(bool value)
{
    if (value == FScreenZoom) return;
    FScreenZoom = value;
    // Full screen needs no mode switch, just a new target rectangle; at 320x240 the zoom has no
    // effect.
    if (FScreenMode == smFullScreen) {
        if (FLowResolution) DestRect = Rect(0, 0, 320, 240);
        else DestRect = FScreenZoom ? Rect(0, 0, 640, 480) : Rect(160, 120, 480, 360);
    } else {
        SizeWindow();
    }
    if (MoviePlaying) PlaceMovieWindow();
    ResetTiming();
}

std::optional<TPoint> TNimbraDraw::GetCursorGamePos() const
{
    if (!Started) return std::nullopt;
    auto pos = Form->Window.cursorPosition();
    if (!pos) return std::nullopt;
    TPoint p{pos->first, pos->second};
    // Undoes DestRect's placement: on 640x480 the point (300, 200) is game (150, 100) when zoomed
    // and (140, 80) when not. Points in the unzoomed border fall outside the 320x240 board.
    if (FScreenMode == smFullScreen && !FLowResolution) {
        if (FScreenZoom) p = TPoint{p.X / 2, p.Y / 2};
        else p = TPoint{p.X - 160, p.Y - 120};
    }
    return p;
}

void TNimbraDraw::SetCursorGamePos(std::optional<TPoint> p)
{
    if (!Started || !p) return;
    TPoint q = *p;
    // The inverse of GetCursorGamePos, except that halving drops an odd pixel: zoomed, (301, 200)
    // comes back as (300, 200).
    if (FScreenMode == smFullScreen && !FLowResolution) {
        if (FScreenZoom) q = TPoint{q.X * 2, q.Y * 2};
        else q = TPoint{q.X + 160, q.Y + 120};
    }
    Form->Window.moveCursor(q.X, q.Y);
}

void TNimbraDraw::UpdateCursor()
{
    // Hidden over the game while it is active, the arrow otherwise.
    if (Started) Form->Window.showCursor(!platform::isActive());
}

// ------------------------------------------------------------------ keys

void TNimbraDraw::KeyDown(int vk, bool alt)
{
    if (!InIdle) return;
    // Alt+F4 is left out, so it does not toggle the mode.
    if (vk == VK_F4 && !alt) ToggleScreenMode();
    if (vk == VK_RETURN && alt) ToggleScreenMode();
    if (vk == VK_F5) SetScreenZoom(!FScreenZoom);
    // Throws through Dispatch and the frame loop up to ApplicationIdle.
    if (vk == VK_F12) Reset();
}

// --------------------------------------------------------------- closing

void TNimbraDraw::FormCloseQuery(bool& CanClose)
{
    // No board means an earlier query was agreed, so the steps below are not repeated.
    if (!FBoard) return;
    if (OldCloseQuery) OldCloseQuery(CanClose);
    if (!CanClose) return;
    platform::setScreenSaverEnabled(ScreenSaverWasActive);
    FBoard.reset();
}

// ---------------------------------------------------------- window events

void TNimbraDraw::onKeyDown(int vk, bool alt)
{
    Dispatch([&] { KeyDown(vk, alt); });
}

void TNimbraDraw::onCloseRequest()
{
    // After an agreed close, the next check in ProcessMessages throws the abort that unwinds the
    // game loops.
    Dispatch([&] {
        if (Form) Form->Close();
    });
}

void TNimbraDraw::onActivate(bool)
{
    Dispatch([&] { UpdateCursor(); });
}

void TNimbraDraw::onExpose()
{
    Dispatch([&] { Paint(); });
}

void TNimbraDraw::onMouseMove()
{
    Dispatch([&] { UpdateCursor(); });
}
