#pragma once
// The program's one window: a renderer with one 320x240 RGB565 streaming
// texture that is stretched (nearest neighbour) into a rectangle of a
// canvas. In a window the canvas is the client area (320x240 or 640x480);
// full screen is a desktop-sized window whose canvas is 320x240 or 640x480,
// which plays the part of the display mode. Whatever the mode, the canvas
// is placed by the size the window really has (placeCanvas): scaled by the
// largest whole number that fits and centred on black, so every pixel has
// one size. No vertical sync: the frame wait paces the game.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace platform {

struct CanvasRect {
    int left = 0, top = 0, right = 0, bottom = 0;
    int width() const { return right - left; }
    int height() const { return bottom - top; }
    bool operator==(const CanvasRect&) const = default;
};

// Where a canvas of canvasW x canvasH lands in a window output of outputW x
// outputH pixels: scaled by the largest whole number that fits and centred
// (the margins rounded down on the left and the top). An output smaller
// than the canvas gets it shrunk to fit, its shape kept. Empty when either
// size is empty.
CanvasRect placeCanvas(int canvasW, int canvasH, int outputW, int outputH);
// A rectangle of canvas coordinates in output pixels, the canvas placed at
// `placed`.
CanvasRect canvasToOutput(const CanvasRect& r, const CanvasRect& placed, int canvasW, int canvasH);

// The sizes a mouse position passes through: the window's in points (what
// mouse events give), its output's in pixels (larger on a high-density
// display) and the canvas's, placed in the output by placeCanvas.
struct PointSpaces {
    int windowW = 0, windowH = 0, outputW = 0, outputH = 0, canvasW = 0, canvasH = 0;
};
// A window point in canvas coordinates (outside the canvas: beyond its
// edges), and a canvas pixel's middle as a window point.
std::pair<int, int> windowPointToCanvas(int x, int y, const PointSpaces& spaces);
std::pair<int, int> canvasPointToWindow(int x, int y, const PointSpaces& spaces);

class Window {
public:
    static constexpr int kTextureWidth = 320;
    static constexpr int kTextureHeight = 240;

    Window();
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // Creates the window (hidden until a mode is entered), its renderer and
    // texture; "" on success, else the reason.
    std::string open(const std::string& titleUtf8);
    void close();
    bool isOpen() const;

    void setTitle(const std::string& utf8);
    // 32-bit ARGB pixels, rows top down.
    void setIcon(const std::vector<uint32_t>& argb, int width, int height);
    // Kept for windows opened later.
    static void setDefaultIcon(std::vector<uint32_t> argb, int width, int height);

    // Full screen with a canvas of the given size; "" on success, else the
    // reason it was refused (the window stays as it was).
    std::string enterFullScreen(int canvasWidth, int canvasHeight);
    // A centred window whose client area is the canvas.
    std::string enterWindow(int clientWidth, int clientHeight);
    bool isFullScreen() const { return fullScreen_; }
    int canvasWidth() const { return canvasW_; }
    int canvasHeight() const { return canvasH_; }

    // Clears the canvas to black and shows the picture (at most 320x240
    // RGB565 pixels, rows pitchBytes apart) stretched into dest. A picture
    // that is the same as the one shown, in the same place, is not drawn
    // again (an idle game costs next to nothing) unless invalidate was
    // called since.
    void present(const uint16_t* pixels, int pitchBytes, int width, int height, CanvasRect dest);
    // Clears the canvas to black and shows it.
    void presentBlack();
    // A second picture drawn over the first at its own size (a movie):
    // width x height RGB565 pixels, rows packed, shown with its top-left
    // corner at (left, top) of the canvas and clipped to the canvas. Shown
    // from the next present until clearOverlay.
    void setOverlay(const uint16_t* pixels, int width, int height, int left, int top);
    void clearOverlay();
    bool hasOverlay() const;
    // The window's picture was lost (exposed, resized): the next present
    // draws in any case.
    void invalidate();
    // Presents that reached the screen (for tests).
    uint64_t presentCount() const;
    // What the last present shows, as 32-bit 0x00RRGGBB pixels of the
    // window's output (for tests); false when it cannot be read.
    bool readBack(std::vector<uint32_t>& pixels, int& width, int& height);
    // The window's output size in pixels and where the canvas lies in it.
    bool outputSize(int& width, int& height) const;
    CanvasRect placedCanvas() const;

    // The mouse position in canvas coordinates, when it is over the window.
    std::optional<std::pair<int, int>> cursorPosition() const;
    void moveCursor(int x, int y);
    void showCursor(bool visible);
    bool hasInputFocus() const;
    uint32_t id() const;

    // Tests: full screen at this canvas size is refused (0, 0: none).
    static void refuseFullScreenCanvas(int width, int height);
    // Measurements: called after every present that reached the screen
    // (nullptr: nothing).
    static void setPresentObserver(std::function<void()> observer);

private:
    std::optional<PointSpaces> pointSpaces() const;
    struct Impl;
    std::unique_ptr<Impl> impl_;
    bool fullScreen_ = false;
    int canvasW_ = 0;
    int canvasH_ = 0;
};

// Starts the video system once (idempotent); "" on success.
std::string initVideo();
// Ends the window system (at the end of the program).
void shutdownVideo();
// The video driver in use, or the one asked for by SDL_VIDEODRIVER before
// the video system starts ("" when unknown).
std::string videoDriverName();

// Screen saver: switched off while the game runs, restored at the end.
bool screenSaverEnabled();
void setScreenSaverEnabled(bool enabled);

}  // namespace platform
