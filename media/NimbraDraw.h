#pragma once
// The display and frame-loop component: owns the 320x240 game-screen board,
// shows it in a window (1:1 or doubled) or full screen, paces the game at a
// fixed number of frames per second, turns the application's idle calls into
// the game's main loop, handles the display keys (F4, Alt+Enter, F5, F12)
// and the fatal-error box, and defines the exceptions that unwind the game
// loops (ENimbraDrawReset back to the title, ENimbraDrawAbort when the
// application ends). Movie playback belongs to the same component; its
// operations are implemented in their own source file.
//
// Calling order: create; set OnMain, FrameRate, MaxLag, ScreenZoom,
// UseMovie and ScreenMode; then Start.
//
// A frame of any loop is: update; draw on Board and Present while Lag is
// below MaxLag div 2; WaitFrame.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "media/NimbraSheet.h"
#include "platform/Events.h"
#include "platform/SysUtils.h"
#include "platform/Window.h"

enum TScreenMode : uint8_t { smWindow = 0, smFullScreen = 1 };

// Unwinds every frame loop up to the idle handler, which starts the main
// loop again (back to the title).
class ENimbraDrawReset : public EControlFlow {
public:
    ENimbraDrawReset() = default;
};

// Leaves every loop silently when the application is ending.
class ENimbraDrawAbort : public EControlFlow {
public:
    ENimbraDrawAbort() = default;
};

// A failure of the display: "DirectDraw Error" and, on the next line, the
// display library's own text in parentheses.
class EDirectDrawError : public Exception {
public:
    explicit EDirectDrawError(const std::string& detail, int32_t resultCode = -1)
        : Exception("DirectDraw Error\r(" + detail + ")"), ResultCode(resultCode)
    {
    }
    int32_t ResultCode;
};

// A failure of movie playback, in the same shape.
class EDirectShowError : public Exception {
public:
    explicit EDirectShowError(const std::string& detail, int32_t resultCode = -1)
        : Exception("DirectShow Error\r(" + detail + ")"), ResultCode(resultCode)
    {
    }
    struct Plain {};
    // A message of its own ("Unable to use DirectShow").
    EDirectShowError(Plain, const std::string& message) : Exception(message), ResultCode(-1) {}
    int32_t ResultCode;
};

// The main form: the program's one window, with its caption and its
// close-query handler. Closing it, once agreed, ends the application.
class TForm {
public:
    TForm() = default;
    virtual ~TForm() = default;
    TForm(const TForm&) = delete;
    TForm& operator=(const TForm&) = delete;

    platform::Window Window;
    std::string Caption = " ";  // CP932
    std::function<void(bool& CanClose)> OnCloseQuery;

    // Sets the caption and the window's title.
    void SetCaption(const std::string& caption);
    // Asks OnCloseQuery; when agreed, the application terminates (the next
    // message check leaves the loops). True when the form closed.
    bool Close();
    bool Closed = false;
};

// The movie filter graph (defined by the movie playback source).
struct TNimbraMovieGraph;
struct TNimbraMovieGraphDeleter {
    void operator()(TNimbraMovieGraph* graph) const;
};

class TNimbraDraw : private platform::EventSink {
public:
    explicit TNimbraDraw(TForm* owner);
    ~TNimbraDraw() override;
    TNimbraDraw(const TNimbraDraw&) = delete;
    TNimbraDraw& operator=(const TNimbraDraw&) = delete;

    // Builds the window, hooks the message loop, switches the screen saver
    // off and applies the screen mode. Called once, after the properties.
    void Start();

    int FrameRate() const { return FFrameRate; }
    void SetFrameRate(int value);
    int MaxLag() const { return FMaxLag; }
    void SetMaxLag(int value);
    TScreenMode ScreenMode() const { return FScreenMode; }
    void SetScreenMode(TScreenMode value);
    bool ScreenZoom() const { return FScreenZoom; }
    void SetScreenZoom(bool value);
    bool LowResolution() const { return FLowResolution; }
    void SetLowResolution(bool value);
    bool UseMovie() const { return FUseMovie; }
    void SetUseMovie(bool value);

    std::function<void()> OnMain;        // the game's main loop
    std::function<void()> OnModeChange;  // after every mode application

    // The game screen; null once the form agreed to close.
    TNimbraBoard* Board() const { return FBoard.get(); }

    // Waits for the next frame time; raises ENimbraDrawAbort when the
    // application is ending, ENimbraDrawReset when F12 was pressed.
    void WaitFrame();
    // Frames the schedule is behind the clock (0 or negative when on time).
    int Lag();
    // Restarts the schedule now.
    void ResetTiming();
    // Shows the board.
    void Present();
    // Handles pending window messages; raises ENimbraDrawAbort when the
    // application is ending.
    void ProcessMessages();
    [[noreturn]] void Reset();
    void ToggleScreenMode();

    // The application's idle handler: runs OnMain and one WaitFrame unless
    // it is already running; swallows ENimbraDrawReset.
    void ApplicationIdle();
    // The application's exception handler: back to a window, the error box
    // (nothing for the silent kinds), then the application terminates.
    // Raises a new ENimbraDrawReset for a reset.
    void ApplicationException(const std::exception& e);
    // The application's run loop: idle calls until the application ends.
    // Returns the exit status (1 after a fatal error, else 0).
    int Run();

    // Milliseconds of the component's clock (since construction).
    int64_t GetTime();
    // Due time of the next frame on that clock.
    double NextFrameDue() const { return static_cast<double>(FrameBase) + FrameCount * FrameInterval; }
    int GetBitDepth() const;

    // The mouse in game coordinates (none when it is not over the window).
    std::optional<TPoint> GetCursorGamePos() const;
    void SetCursorGamePos(std::optional<TPoint> p);

    // Movie playback (its own source file).
    void CreateMovieGraph();
    void ReleaseMovieGraph();
    // Plays the movie in the rectangle (x, y, width, height) of the game
    // screen and returns when it ends; nothing without a movie graph.
    void PlayMovie(const std::string& fileName, int x, int y, int width, int height);
    // Places the video window from MovieRect and DestRect.
    void PlaceMovieWindow();
    // Around a mode change while a movie plays: hide and pause, then back.
    void MovieBeforeModeChange();
    void MovieAfterModeChange();

    TForm* Form;
    TRect DestRect{0, 0, 320, 240};  // where the board lands on the canvas
    TRect MovieRect{0, 0, 0, 0};     // board coordinates; empty when no movie plays
    // Where the movie shows on the canvas (DestRect's coordinates): doubled
    // when DestRect is 640 wide; empty when no movie plays.
    TRect MovieWindowRect{0, 0, 0, 0};
    // The folders movies may be played from (the game folder and the runtime
    // package); a file anywhere else is treated as not found. Empty: the
    // executable's folder only.
    std::vector<std::string> MovieFolders;
    bool MoviePlaying = false;
    std::unique_ptr<TNimbraMovieGraph, TNimbraMovieGraphDeleter> MovieGraph;
    bool InIdle = false;
    bool Started = false;
    bool ScreenSaverWasActive = false;
    int64_t CreationTime = 0;  // program clock at construction, ms
    int64_t FrameBase = 0;     // time origin of the frame schedule, ms
    int32_t FrameCount = 0;    // frames scheduled since FrameBase
    double FrameInterval = 50.0;
    int ExitStatus = 0;

    // The display keys (on the window's key-down).
    void KeyDown(int vk, bool alt);
    // The form's close query, run in front of the form's own handler.
    void FormCloseQuery(bool& CanClose);

private:
    TScreenMode FScreenMode = smFullScreen;
    bool FScreenZoom = false;
    bool FLowResolution = true;
    bool FUseMovie = true;
    int32_t FFrameRate = 20;
    int32_t FMaxLag = 4;
    std::unique_ptr<TNimbraBoard> FBoard;
    std::function<void(bool&)> OldCloseQuery;

    void ApplyScreenMode();
    void SizeWindow();
    void UpdateCursor();
    void Paint();
    [[noreturn]] void RaiseDrawAbort();
    template <class F>
    void Dispatch(F&& f);

    // Window events.
    void onKeyDown(int vk, bool alt) override;
    void onCloseRequest() override;
    void onActivate(bool active) override;
    void onExpose() override;
    void onMouseMove() override;
};
// The one display component of the program: created and freed by the main
// form, reached by every layer that draws, presents or waits for a frame.
extern TNimbraDraw* NimbraDrawInstance;

