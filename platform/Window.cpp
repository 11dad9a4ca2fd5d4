#include "platform/Window.h"

#include <SDL.h>

#include <cmath>
#include <cstring>
#include <cstdlib>
#include <utility>

#include "platform/Events.h"

namespace platform {
namespace {

int refusedW = 0;
int refusedH = 0;

struct Icon {
    std::vector<uint32_t> argb;
    int width = 0;
    int height = 0;
};
Icon& defaultIcon()
{
    static Icon icon;
    return icon;
}

std::string sdlError(const char* what)
{
    std::string e = SDL_GetError();
    return e.empty() ? std::string(what) : e;
}

}  // namespace

struct Window::Impl {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;
    int lastW = 0;
    int lastH = 0;
    SDL_Rect lastDest{0, 0, 0, 0};
    bool havePicture = false;
    bool dirty = true;
    uint64_t presents = 0;
    std::vector<uint16_t> shown;  // the picture on screen, rows packed

    // True when the picture differs from the one shown; keeps it then.
    bool takePicture(const uint16_t* pixels, int pitchBytes, int width, int height)
    {
        bool same = width == lastW && height == lastH && havePicture;
        shown.resize(size_t(width) * height);
        for (int y = 0; y < height; ++y) {
            const uint16_t* row = reinterpret_cast<const uint16_t*>(
                reinterpret_cast<const uint8_t*>(pixels) + ptrdiff_t(y) * pitchBytes);
            uint16_t* mine = shown.data() + size_t(y) * width;
            if (same && std::memcmp(mine, row, size_t(width) * 2) == 0) continue;
            same = false;
            std::memcpy(mine, row, size_t(width) * 2);
        }
        return !same;
    }

    void draw()
    {
        SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
        SDL_RenderClear(renderer);
        if (havePicture && lastW > 0 && lastH > 0 && lastDest.w > 0 && lastDest.h > 0) {
            SDL_Rect src{0, 0, lastW, lastH};
            SDL_RenderCopy(renderer, texture, &src, &lastDest);
        }
    }
};

std::string initVideo()
{
    if (SDL_WasInit(SDL_INIT_VIDEO)) return "";
    // Sharp pixels, and no waiting for the vertical blank: the frame wait
    // paces the game.
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0");
    SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return sdlError("the video system cannot start");
    initEvents();
    return "";
}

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
    if (isOpen()) return "";
    std::string err = initVideo();
    if (!err.empty()) return err;
    impl_->window = SDL_CreateWindow(titleUtf8.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                     kTextureWidth, kTextureHeight, SDL_WINDOW_HIDDEN);
    if (!impl_->window) return sdlError("the window cannot be created");
    impl_->renderer = SDL_CreateRenderer(impl_->window, -1, 0);
    if (!impl_->renderer) impl_->renderer = SDL_CreateRenderer(impl_->window, -1, SDL_RENDERER_SOFTWARE);
    if (!impl_->renderer) {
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
    canvasW_ = kTextureWidth;
    canvasH_ = kTextureHeight;
    SDL_RenderSetLogicalSize(impl_->renderer, canvasW_, canvasH_);
    return "";
}

void Window::close()
{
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
    if (!impl_->window || width <= 0 || height <= 0 || argb.size() < size_t(width) * height) return;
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
    if (SDL_SetWindowFullscreen(impl_->window, SDL_WINDOW_FULLSCREEN_DESKTOP) != 0)
        return sdlError("full screen refused");
    SDL_RenderSetLogicalSize(impl_->renderer, canvasWidth, canvasHeight);
    fullScreen_ = true;
    impl_->dirty = true;
    canvasW_ = canvasWidth;
    canvasH_ = canvasHeight;
    SDL_ShowWindow(impl_->window);
    SDL_RaiseWindow(impl_->window);
    return "";
}

std::string Window::enterWindow(int clientWidth, int clientHeight)
{
    if (!isOpen()) return "no window";
    if (fullScreen_ && SDL_SetWindowFullscreen(impl_->window, 0) != 0) return sdlError("cannot leave full screen");
    fullScreen_ = false;
    impl_->dirty = true;
    SDL_SetWindowSize(impl_->window, clientWidth, clientHeight);
    SDL_SetWindowPosition(impl_->window, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
    SDL_RenderSetLogicalSize(impl_->renderer, clientWidth, clientHeight);
    canvasW_ = clientWidth;
    canvasH_ = clientHeight;
    SDL_ShowWindow(impl_->window);
    SDL_RaiseWindow(impl_->window);
    return "";
}

void Window::present(const uint16_t* pixels, int pitchBytes, int width, int height, CanvasRect dest)
{
    if (!isOpen()) return;
    width = std::min(width, kTextureWidth);
    height = std::min(height, kTextureHeight);
    SDL_Rect d{dest.left, dest.top, dest.right - dest.left, dest.bottom - dest.top};
    bool sameDest = d.x == impl_->lastDest.x && d.y == impl_->lastDest.y && d.w == impl_->lastDest.w &&
                    d.h == impl_->lastDest.h;
    if (pixels && width > 0 && height > 0) {
        bool changed = impl_->takePicture(pixels, pitchBytes, width, height);
        if (!changed && sameDest && !impl_->dirty) return;
        if (changed) {
            SDL_Rect area{0, 0, width, height};
            SDL_UpdateTexture(impl_->texture, &area, impl_->shown.data(), width * 2);
        }
        impl_->havePicture = true;
    } else {
        impl_->havePicture = false;
    }
    impl_->lastW = width;
    impl_->lastH = height;
    impl_->lastDest = d;
    impl_->draw();
    SDL_RenderPresent(impl_->renderer);
    impl_->dirty = false;
    ++impl_->presents;
}

void Window::presentBlack()
{
    if (!isOpen()) return;
    impl_->havePicture = false;
    impl_->draw();
    SDL_RenderPresent(impl_->renderer);
    impl_->dirty = true;
    ++impl_->presents;
}

void Window::invalidate() { impl_->dirty = true; }

uint64_t Window::presentCount() const { return impl_->presents; }

bool Window::readBack(std::vector<uint32_t>& pixels, int& width, int& height)
{
    if (!isOpen()) return false;
    // The picture is drawn again without showing it: what a present leaves
    // in the renderer's buffer is not defined on every renderer.
    impl_->draw();
    if (SDL_GetRendererOutputSize(impl_->renderer, &width, &height) != 0 || width <= 0 || height <= 0)
        return false;
    pixels.assign(size_t(width) * height, 0);
    SDL_Rect all{0, 0, width, height};
    // Read in output pixels, whatever the logical size.
    float sx = 1, sy = 1;
    SDL_RenderGetScale(impl_->renderer, &sx, &sy);
    SDL_Rect viewport;
    SDL_RenderGetViewport(impl_->renderer, &viewport);
    int w = 0, h = 0;
    SDL_RenderGetLogicalSize(impl_->renderer, &w, &h);
    SDL_RenderSetLogicalSize(impl_->renderer, 0, 0);
    SDL_RenderSetViewport(impl_->renderer, nullptr);
    SDL_RenderSetScale(impl_->renderer, 1, 1);
    int rc = SDL_RenderReadPixels(impl_->renderer, &all, SDL_PIXELFORMAT_RGB888, pixels.data(), width * 4);
    SDL_RenderSetLogicalSize(impl_->renderer, w, h);
    return rc == 0;
}

std::optional<std::pair<int, int>> Window::cursorPosition() const
{
    if (!isOpen() || SDL_GetMouseFocus() != impl_->window) return std::nullopt;
    int wx = 0, wy = 0;
    SDL_GetMouseState(&wx, &wy);
    float lx = 0, ly = 0;
    SDL_RenderWindowToLogical(impl_->renderer, wx, wy, &lx, &ly);
    return std::make_pair(static_cast<int>(std::floor(lx)), static_cast<int>(std::floor(ly)));
}

void Window::moveCursor(int x, int y)
{
    if (!isOpen()) return;
    int wx = 0, wy = 0;
    SDL_RenderLogicalToWindow(impl_->renderer, float(x), float(y), &wx, &wy);
    SDL_WarpMouseInWindow(impl_->window, wx, wy);
}

void Window::showCursor(bool visible)
{
    if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE);
}

bool Window::hasInputFocus() const
{
    return isOpen() && (SDL_GetWindowFlags(impl_->window) & SDL_WINDOW_INPUT_FOCUS) != 0;
}

uint32_t Window::id() const { return isOpen() ? SDL_GetWindowID(impl_->window) : 0; }

void Window::refuseFullScreenCanvas(int width, int height)
{
    refusedW = width;
    refusedH = height;
}

}  // namespace platform
