/*
 * Shows 16-bit pictures in an SDL window, scaled into a canvas centred on black, and converts
 * mouse positions between window and canvas. open creates the window, renderer and texture,
 * enterWindow or enterFullScreen then sets the canvas size and shows the window, and present and
 * setOverlay supply the pictures. present compares the new picture with a kept copy and skips the
 * drawing when nothing changed, so code that alters the output in another way has to set the dirty
 * flag. Drawing and mouse conversion both take the canvas's place from placeCanvas, which keeps
 * clicks and pixels in step.
 */
#include "platform/Window.h"

#include <SDL.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <cstdlib>
#include <utility>

#include "platform/Events.h"

namespace platform {
namespace {

// The canvas size that enterFullScreen turns down; the start value 0, 0 matches no real canvas.
int refusedW = 0;
int refusedH = 0;
// One observer for the whole program, called by present and presentBlack after a frame was shown.
std::function<void()> presentObserver;

struct Icon {
    std::vector<uint32_t> argb;
    int width = 0;
    int height = 0;
};
// The picture that open gives to a new window; an empty argb means that none was set.
Icon& defaultIcon()
{
    static Icon icon;
    return icon;
}

// Falls back to `what` when SDL has no message. The callers report success as "", so a failure
// must carry some text.
std::string sdlError(const char* what)
{
    std::string e = SDL_GetError();
    return e.empty() ? std::string(what) : e;
}

}  // namespace

CanvasRect placeCanvas(int canvasW, int canvasH, int outputW, int outputH)
{
    // The empty rectangle tells draw and the mouse conversions that there is nothing to place;
    // they test for it before they divide by its size.
    if (canvasW <= 0 || canvasH <= 0 || outputW <= 0 || outputH <= 0) return {};
    int64_t w, h;
    // Each division rounds down and the smaller result fits both ways: 320x240 in 1920x1080 gives
    // min(6, 4) = 4, so the picture is 1280x960 with left 320 and top 60.
    int scale = std::min(outputW / canvasW, outputH / canvasH);
    if (scale >= 1) {
        w = int64_t(canvasW) * scale;
        h = int64_t(canvasH) * scale;
    } else if (int64_t(outputW) * canvasH <= int64_t(outputH) * canvasW) {
        // The output is narrower in shape than the canvas, so its width sets the size: 640x480 in
        // 600x480 gives 600x450 with top 15.
        w = outputW;
        // At least 1, so that a very small output does not round the canvas away to nothing.
        h = std::max<int64_t>(1, int64_t(canvasH) * outputW / canvasW);
    } else {
        h = outputH;
        w = std::max<int64_t>(1, int64_t(canvasW) * outputH / canvasH);
    }
    int left = int((outputW - w) / 2), top = int((outputH - h) / 2);
    return CanvasRect{left, top, int(left + w), int(top + h)};
}

namespace {

// v * num / den rounded toward minus infinity, in 64 bits.
int64_t scaleDown(int64_t v, int64_t num, int64_t den)
{
    int64_t p = v * num;
    // C++ division cuts toward zero, so an inexact negative quotient is lowered by one: -1 * 1 / 2
    // gives 0 and then -1. Without this, points just left of the canvas would land in column 0
    // together with points inside it.
    int64_t q = p / den;
    return (p % den != 0 && (p < 0) != (den < 0)) ? q - 1 : q;
}

// Holds a value within half the int range, so that the difference of two results, as in
// CanvasRect::width, still fits an int.
int toInt(int64_t v) { return int(std::clamp<int64_t>(v, INT32_MIN / 2, INT32_MAX / 2)); }

}  // namespace

CanvasRect canvasToOutput(const CanvasRect& r, const CanvasRect& placed, int canvasW, int canvasH)
{
    if (canvasW <= 0 || canvasH <= 0) return {};
    // Edges are scaled one by one, not position and size, so rectangles that touch on the canvas
    // also touch in the output. With a 640 wide canvas placed at left 320 and 1280 wide, x = 10
    // becomes 320 + 20 = 340.
    auto x = [&](int v) { return toInt(placed.left + scaleDown(v, placed.width(), canvasW)); };
    auto y = [&](int v) { return toInt(placed.top + scaleDown(v, placed.height(), canvasH)); };
    return CanvasRect{x(r.left), y(r.top), x(r.right), y(r.bottom)};
}

// The SDL objects and what draw needs to repeat the last frame: the picture's size and place, the
// overlay and the canvas size. The overlay texture may be larger than the overlay picture, so the
// two sizes are kept apart.
struct Window::Impl {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;
    SDL_Texture* overlay = nullptr;
    int overlayTexW = 0, overlayTexH = 0;  // the overlay texture's size
    int overlayW = 0, overlayH = 0;        // the overlay picture's size
    int overlayLeft = 0, overlayTop = 0;
    bool haveOverlay = false;
    int canvasW = 0, canvasH = 0;
    int lastW = 0;
    int lastH = 0;
    CanvasRect lastDest;
    // False before the first picture and after presentBlack, close or a present without pixels.
    // draw then leaves the picture out, and takePicture counts the next one as changed.
    bool havePicture = false;
    // The next present draws even an unchanged picture (the window's
    // picture was lost or its place changed).
    bool dirty = true;
    uint64_t presents = 0;
    std::vector<uint16_t> shown;  // the picture on screen, rows packed

    // True when the picture differs from the one shown; keeps it then.
    bool takePicture(const uint16_t* pixels, int pitchBytes, int width, int height)
    {
        // A new size changes where the packed rows lie in `shown`, so the old rows can't be
        // compared with the new ones.
        bool same = width == lastW && height == lastH && havePicture;
        shown.resize(size_t(width) * height);
        for (int y = 0; y < height; ++y) {
            // The pitch counts bytes, so the step is taken on a byte pointer; ptrdiff_t also lets
            // a negative pitch walk backwards.
            const uint16_t* row = reinterpret_cast<const uint16_t*>(
                reinterpret_cast<const uint8_t*>(pixels) + ptrdiff_t(y) * pitchBytes);
            uint16_t* mine = shown.data() + size_t(y) * width;
            // Rows are compared until the first difference; from there on the rest is copied
            // without comparing.
            if (same && std::memcmp(mine, row, size_t(width) * 2) == 0) continue;
            same = false;
            std::memcpy(mine, row, size_t(width) * 2);
        }
        return !same;
    }

    CanvasRect placed() const
    {
        // The output size is asked for anew on each call, so a resized window needs no bookkeeping
        // here.
        int ow = 0, oh = 0;
        if (!renderer || SDL_GetRendererOutputSize(renderer, &ow, &oh) != 0) return {};
        return placeCanvas(canvasW, canvasH, ow, oh);
    }

    void copy(SDL_Texture* t, int w, int h, const CanvasRect& to, const CanvasRect& canvas)
    {
        // `to` is in canvas coordinates and `canvas` in output pixels. A rectangle that shrinks to
        // nothing is not drawn.
        CanvasRect d = canvasToOutput(to, canvas, canvasW, canvasH);
        if (w <= 0 || h <= 0 || d.width() <= 0 || d.height() <= 0) return;
        SDL_Rect src{0, 0, w, h};
        SDL_Rect dst{d.left, d.top, d.width(), d.height()};
        SDL_RenderCopy(renderer, t, &src, &dst);
    }

    void draw()
    {
        SDL_RenderSetClipRect(renderer, nullptr);
        SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
        SDL_RenderClear(renderer);
        CanvasRect canvas = placed();
        if (canvas.width() <= 0 || canvas.height() <= 0) return;
        // Nothing reaches beyond the canvas, as nothing reaches beyond a display mode.
        SDL_Rect clip{canvas.left, canvas.top, canvas.width(), canvas.height()};
        SDL_RenderSetClipRect(renderer, &clip);
        if (havePicture) copy(texture, lastW, lastH, lastDest, canvas);
        // Drawn after the picture, so the overlay covers it.
        if (haveOverlay)
            copy(overlay, overlayW, overlayH,
                 CanvasRect{overlayLeft, overlayTop, overlayLeft + overlayW, overlayTop + overlayH}, canvas);
        SDL_RenderSetClipRect(renderer, nullptr);
    }
};

std::string initVideo()
{
    if (SDL_WasInit(SDL_INIT_VIDEO)) return "";
    // Sharp pixels, and no waiting for the vertical blank: the frame wait
    // paces the game.
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0");
    SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");
    // A full-screen window stays up when it loses the focus instead of being minimized.
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return sdlError("the video system cannot start");
    // Reached only when the video system was started just now, because the test at the top returns
    // early otherwise.
    initEvents();
    return "";
}

// Ends all of SDL, not just its video part.
void shutdownVideo() { SDL_Quit(); }

std::string videoDriverName()
{
    if (const char* d = SDL_GetCurrentVideoDriver()) return d;
    if (const char* e = std::getenv("SDL_VIDEODRIVER")) return e;
    return "";
}

bool screenSaverEnabled() { return SDL_WasInit(SDL_INIT_VIDEO) && SDL_IsScreenSaverEnabled(); }

void setScreenSaverEnabled(bool enabled)
{
    if (!SDL_WasInit(SDL_INIT_VIDEO)) return;
    if (enabled) SDL_EnableScreenSaver();
    else SDL_DisableScreenSaver();
}

Window::Window() : impl_(std::make_unique<Impl>()) {}

Window::~Window() { close(); }

std::string Window::open(const std::string& titleUtf8)
{
    // Opening an open window counts as success and leaves its title as it is.
    if (isOpen()) return "";
    std::string err = initVideo();
    if (!err.empty()) return err;
    impl_->window = SDL_CreateWindow(titleUtf8.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                     kTextureWidth, kTextureHeight, SDL_WINDOW_HIDDEN);
    if (!impl_->window) return sdlError("the window cannot be created");
    // SDL picks a renderer by itself first; the software renderer is the second try.
    impl_->renderer = SDL_CreateRenderer(impl_->window, -1, 0);
    if (!impl_->renderer) impl_->renderer = SDL_CreateRenderer(impl_->window, -1, SDL_RENDERER_SOFTWARE);
    if (!impl_->renderer) {
        // The message is taken before close, whose own SDL calls could replace it. close brings
        // the object back to the unopened state, so open can be tried again.
        err = sdlError("no renderer");
        close();
        return err;
    }
    impl_->texture = SDL_CreateTexture(impl_->renderer, SDL_PIXELFORMAT_RGB565, SDL_TEXTUREACCESS_STREAMING,
                                       kTextureWidth, kTextureHeight);
    if (!impl_->texture) {
        err = sdlError("no texture");
        close();
        return err;
    }
    const Icon& icon = defaultIcon();
    if (!icon.argb.empty()) setIcon(icon.argb, icon.width, icon.height);
    // The canvas size is held twice, for the accessors and mouse conversion here and for drawing
    // in Impl, so both are assigned together wherever it changes.
    canvasW_ = impl_->canvasW = kTextureWidth;
    canvasH_ = impl_->canvasH = kTextureHeight;
    return "";
}

// Textures go before the renderer that owns them, and the renderer before its window. The pointers
// are cleared, so a second close, such as the destructor's, finds nothing to free.
void Window::close()
{
    if (impl_->overlay) SDL_DestroyTexture(impl_->overlay);
    impl_->overlay = nullptr;
    impl_->overlayTexW = impl_->overlayTexH = 0;
    impl_->haveOverlay = false;
    if (impl_->texture) SDL_DestroyTexture(impl_->texture);
    if (impl_->renderer) SDL_DestroyRenderer(impl_->renderer);
    if (impl_->window) SDL_DestroyWindow(impl_->window);
    impl_->texture = nullptr;
    impl_->renderer = nullptr;
    impl_->window = nullptr;
    impl_->havePicture = false;
    impl_->dirty = true;
    fullScreen_ = false;
}

bool Window::isOpen() const { return impl_->window != nullptr; }

void Window::setTitle(const std::string& utf8)
{
    if (impl_->window) SDL_SetWindowTitle(impl_->window, utf8.c_str());
}

void Window::setIcon(const std::vector<uint32_t>& argb, int width, int height)
{
    // Too short a vector is refused, because SDL would read width * height pixels from it.
    if (!impl_->window || width <= 0 || height <= 0 || argb.size() < size_t(width) * height) return;
    // The surface only borrows the vector's memory, so freeing it below leaves the pixels alone.
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint32_t*>(argb.data()), width, height, 32,
                                                        width * 4, SDL_PIXELFORMAT_ARGB8888);
    if (!s) return;
    SDL_SetWindowIcon(impl_->window, s);
    SDL_FreeSurface(s);
}

void Window::setDefaultIcon(std::vector<uint32_t> argb, int width, int height)
{
    defaultIcon() = Icon{std::move(argb), width, height};
}

std::string Window::enterFullScreen(int canvasWidth, int canvasHeight)
{
    if (!isOpen()) return "no window";
    if (canvasWidth == refusedW && canvasHeight == refusedH)
        return "the display does not offer this mode";
    // The window first covers its display by itself: where no window
    // manager carries out the full-screen request (an X server without
    // one), the window would otherwise keep its size while the library
    // takes it for the desktop's.
    SDL_Rect bounds{0, 0, 0, 0};
    // A negative index means that SDL could not tell the display; the first one is used then.
    int display = SDL_GetWindowDisplayIndex(impl_->window);
    if (SDL_GetDisplayBounds(display < 0 ? 0 : display, &bounds) == 0 && bounds.w > 0 && bounds.h > 0) {
        SDL_SetWindowBordered(impl_->window, SDL_FALSE);
        SDL_SetWindowPosition(impl_->window, bounds.x, bounds.y);
        SDL_SetWindowSize(impl_->window, bounds.w, bounds.h);
    }
    if (SDL_SetWindowFullscreen(impl_->window, SDL_WINDOW_FULLSCREEN_DESKTOP) != 0) {
        std::string err = sdlError("full screen refused");
        SDL_SetWindowBordered(impl_->window, SDL_TRUE);
        // The size was changed above, and canvasW_ and canvasH_ still hold the old canvas to go
        // back to. A window that was already full screen keeps covering its display.
        if (!fullScreen_) {
            SDL_SetWindowSize(impl_->window, canvasW_, canvasH_);
            SDL_SetWindowPosition(impl_->window, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
        }
        return err;
    }
    // Mode and canvas size change only after SDL has agreed, so a refusal leaves both as they
    // were.
    fullScreen_ = true;
    impl_->dirty = true;
    canvasW_ = impl_->canvasW = canvasWidth;
    canvasH_ = impl_->canvasH = canvasHeight;
    SDL_ShowWindow(impl_->window);
    SDL_RaiseWindow(impl_->window);
    return "";
}

std::string Window::enterWindow(int clientWidth, int clientHeight)
{
    if (!isOpen()) return "no window";
    // Tried before anything else is touched, so a failure leaves mode and canvas unchanged.
    if (fullScreen_ && SDL_SetWindowFullscreen(impl_->window, 0) != 0) return sdlError("cannot leave full screen");
    fullScreen_ = false;
    impl_->dirty = true;
    SDL_SetWindowBordered(impl_->window, SDL_TRUE);
    SDL_SetWindowSize(impl_->window, clientWidth, clientHeight);
    SDL_SetWindowPosition(impl_->window, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
    canvasW_ = impl_->canvasW = clientWidth;
    canvasH_ = impl_->canvasH = clientHeight;
    SDL_ShowWindow(impl_->window);
    SDL_RaiseWindow(impl_->window);
    return "";
}

void Window::present(const uint16_t* pixels, int pitchBytes, int width, int height, CanvasRect dest)
{
    if (!isOpen()) return;
    // Cut to the texture's size: a larger picture loses its right and lower part.
    width = std::min(width, kTextureWidth);
    height = std::min(height, kTextureHeight);
    bool sameDest = dest == impl_->lastDest;
    if (pixels && width > 0 && height > 0) {
        // Has to run even when the place changed or dirty is set, because it also refreshes the
        // copy that is uploaded below.
        bool changed = impl_->takePicture(pixels, pitchBytes, width, height);
        if (!changed && sameDest && !impl_->dirty) return;
        if (changed) {
            SDL_Rect area{0, 0, width, height};
            // The upload reads the packed copy, so its pitch is width * 2 and not pitchBytes. For
            // an unchanged picture the texture already holds these pixels.
            SDL_UpdateTexture(impl_->texture, &area, impl_->shown.data(), width * 2);
        }
        impl_->havePicture = true;
    } else {
        // Without pixels the frame is black apart from the overlay, and it is drawn on each call.
        impl_->havePicture = false;
    }
    impl_->lastW = width;
    impl_->lastH = height;
    impl_->lastDest = dest;
    impl_->draw();
    SDL_RenderPresent(impl_->renderer);
    impl_->dirty = false;
    ++impl_->presents;
    if (presentObserver) presentObserver();
}

void Window::presentBlack()
{
    if (!isOpen()) return;
    impl_->havePicture = false;
    impl_->draw();
    SDL_RenderPresent(impl_->renderer);
    // The screen no longer shows the kept picture, so the next present must not be skipped.
    impl_->dirty = true;
    ++impl_->presents;
    if (presentObserver) presentObserver();
}

void Window::invalidate() { impl_->dirty = true; }

void Window::setOverlay(const uint16_t* pixels, int width, int height, int left, int top)
{
    if (!isOpen() || !pixels || width <= 0 || height <= 0) {
        clearOverlay();
        return;
    }
    Impl& m = *impl_;
    // The texture only grows, each way on its own: 320x100 followed by 200x240 makes it 320x240,
    // and smaller pictures then use a part of it.
    if (!m.overlay || width > m.overlayTexW || height > m.overlayTexH) {
        if (m.overlay) SDL_DestroyTexture(m.overlay);
        m.overlayTexW = std::max(width, m.overlayTexW);
        m.overlayTexH = std::max(height, m.overlayTexH);
        m.overlay = SDL_CreateTexture(m.renderer, SDL_PIXELFORMAT_RGB565, SDL_TEXTUREACCESS_STREAMING, m.overlayTexW,
                                      m.overlayTexH);
        if (!m.overlay) {
            // Back to 0, so that the next attempt asks only for the size it needs.
            m.overlayTexW = m.overlayTexH = 0;
            m.haveOverlay = false;
            return;
        }
    }
    SDL_Rect area{0, 0, width, height};
    SDL_UpdateTexture(m.overlay, &area, pixels, width * 2);
    m.overlayW = width;
    m.overlayH = height;
    // Far off the canvas is as good as anywhere off it, and keeps the
    // right and bottom edges in range.
    m.overlayLeft = std::clamp(left, -(1 << 28), 1 << 28);
    m.overlayTop = std::clamp(top, -(1 << 28), 1 << 28);
    m.haveOverlay = true;
    // The main picture may stay the same, and then only the dirty flag makes the next present draw
    // the new overlay.
    invalidate();
}

void Window::clearOverlay()
{
    // Clearing when no overlay is shown must not force a redraw. The texture is kept for the next
    // overlay.
    if (impl_->haveOverlay) invalidate();
    impl_->haveOverlay = false;
}

bool Window::hasOverlay() const { return impl_->haveOverlay; }

bool Window::outputSize(int& width, int& height) const
{
    width = height = 0;
    return impl_->renderer && SDL_GetRendererOutputSize(impl_->renderer, &width, &height) == 0;
}

CanvasRect Window::placedCanvas() const { return impl_->placed(); }

uint64_t Window::presentCount() const { return impl_->presents; }

bool Window::readBack(std::vector<uint32_t>& pixels, int& width, int& height)
{
    if (!isOpen()) return false;
    // The picture is drawn again without showing it: what a present leaves
    // in the renderer's buffer is not defined on every renderer.
    impl_->draw();
    if (!outputSize(width, height) || width <= 0 || height <= 0) return false;
    pixels.assign(size_t(width) * height, 0);
    SDL_Rect all{0, 0, width, height};
    return SDL_RenderReadPixels(impl_->renderer, &all, SDL_PIXELFORMAT_RGB888, pixels.data(), width * 4) == 0;
}

std::pair<int, int> windowPointToCanvas(int x, int y, const PointSpaces& sp)
{
    CanvasRect c = placeCanvas(sp.canvasW, sp.canvasH, sp.outputW, sp.outputH);
    if (sp.windowW <= 0 || sp.windowH <= 0 || c.width() <= 0 || c.height() <= 0) return {0, 0};
    // Window points to output pixels to canvas pixels.
    int64_t px = scaleDown(x, sp.outputW, sp.windowW) - c.left, py = scaleDown(y, sp.outputH, sp.windowH) - c.top;
    // Example: window 960x540, output 1920x1080, canvas 640x480 placed at (320, 60) as 1280x960.
    // Window point (200, 100) is output pixel (400, 200), 80 and 140 into the canvas, and so
    // canvas pixel (40, 70).
    return {toInt(scaleDown(px, sp.canvasW, c.width())), toInt(scaleDown(py, sp.canvasH, c.height()))};
}

std::pair<int, int> canvasPointToWindow(int x, int y, const PointSpaces& sp)
{
    // (2x + 1) / (2 * canvasW) is the middle of pixel x as a share of the canvas width. Aiming at
    // the middle and not at the edge helps the point survive the rounding on its way back.
    CanvasRect c = placeCanvas(sp.canvasW, sp.canvasH, sp.outputW, sp.outputH);
    if (sp.outputW <= 0 || sp.outputH <= 0 || c.width() <= 0 || c.height() <= 0) return {0, 0};
    // The middle of the canvas pixel, back to window points.
    int64_t px = c.left + scaleDown(2 * int64_t(x) + 1, c.width(), 2 * int64_t(sp.canvasW));
    int64_t py = c.top + scaleDown(2 * int64_t(y) + 1, c.height(), 2 * int64_t(sp.canvasH));
    // With the sizes of the example above, canvas (40, 70) gives output (401, 201) and window
    // point (200, 100), which windowPointToCanvas turns back into (40, 70).
    return {toInt(scaleDown(px, sp.windowW, sp.outputW)), toInt(scaleDown(py, sp.windowH, sp.outputH))};
}

std::optional<PointSpaces> Window::pointSpaces() const
{
    PointSpaces sp;
    sp.canvasW = canvasW_;
    sp.canvasH = canvasH_;
    // Needs an open window; cursorPosition and moveCursor test for one before they call this.
    SDL_GetWindowSize(impl_->window, &sp.windowW, &sp.windowH);
    // The conversions divide by these sizes, so an empty one means there is no answer.
    if (!outputSize(sp.outputW, sp.outputH) || sp.windowW <= 0 || sp.windowH <= 0 || sp.outputW <= 0 ||
        sp.outputH <= 0)
        return std::nullopt;
    return sp;
}

std::optional<std::pair<int, int>> Window::cursorPosition() const
{
    // SDL gives the mouse position relative to the window that has the mouse focus, so it means
    // nothing here while another one has it.
    if (!isOpen() || SDL_GetMouseFocus() != impl_->window) return std::nullopt;
    auto sp = pointSpaces();
    if (!sp) return std::nullopt;
    int wx = 0, wy = 0;
    SDL_GetMouseState(&wx, &wy);
    return windowPointToCanvas(wx, wy, *sp);
}

void Window::moveCursor(int x, int y)
{
    if (!isOpen()) return;
    auto sp = pointSpaces();
    if (!sp) return;
    auto [wx, wy] = canvasPointToWindow(x, y, *sp);
    SDL_WarpMouseInWindow(impl_->window, wx, wy);
}

void Window::showCursor(bool visible)
{
    // The cursor belongs to SDL as a whole, so this works without an open window but not before
    // the video system has started.
    if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE);
}

bool Window::hasInputFocus() const
{
    return isOpen() && (SDL_GetWindowFlags(impl_->window) & SDL_WINDOW_INPUT_FOCUS) != 0;
}

uint32_t Window::id() const { return isOpen() ? SDL_GetWindowID(impl_->window) : 0; }

void Window::setPresentObserver(std::function<void()> observer) { presentObserver = std::move(observer); }

void Window::refuseFullScreenCanvas(int width, int height)
{
    refusedW = width;
    refusedH = height;
}

}  // namespace platform
