// Movie playback of the display component. A movie is decoded on the main
// thread inside its own loop: each picture is made at the size of the
// movie's video window (the movie rectangle, doubled when the board is shown
// 640 wide) and shown over the game screen at that size, at full
// resolution, like a video window over the panel; its sound plays through a
// stream voice of the mixer, on the movie's own time stamps. The loop handles window messages between pictures (the display
// keys work: F12 unwinds it, F4 and F5 place it again) and blocks on events
// while the application is inactive, the movie paused.
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "media/NimbraDraw.h"
#include "platform/AudioDevice.h"
#include "platform/Clock.h"
#include "platform/Events.h"
#include "platform/Files.h"
#include "platform/Folders.h"
#include "platform/Mixer.h"
#include "platform/MovieDecoder.h"

struct TNimbraMovieGraph {
    std::unique_ptr<platform::MovieDecoder> Decoder;
    platform::Mixer::VoiceId Voice = 0;
    platform::MovieFrame Shown;  // the picture on the screen
    bool ReleaseAfterMovie = false;  // movies were switched off during one
    // Movie time 0 on the program clock, moved on by every pause.
    uint64_t StartUs = 0;
    uint64_t PausedAtUs = 0;
    int Pauses = 0;

    ~TNimbraMovieGraph() { Stop(); }

    static platform::Mixer& Mixer() { return platform::AudioDevice::instance().mixer(); }

    int64_t TimeUs() const
    {
        uint64_t now = Pauses > 0 ? PausedAtUs : platform::clock().nowUs();
        return static_cast<int64_t>(now - StartUs);
    }
    uint64_t ProgramUs(int64_t movieUs) const { return StartUs + static_cast<uint64_t>(std::max<int64_t>(movieUs, 0)); }

    void Run()
    {
        StartUs = platform::clock().nowUs();
        if (Voice) Mixer().play(Voice, false);
    }
    void Pause()
    {
        if (Pauses++ > 0) return;
        PausedAtUs = platform::clock().nowUs();
        if (Voice) Mixer().stop(Voice);
    }
    void Resume()
    {
        if (Pauses == 0 || --Pauses > 0) return;
        StartUs += platform::clock().nowUs() - PausedAtUs;
        if (Voice) Mixer().play(Voice, false);
    }
    void Stop()
    {
        if (Voice) Mixer().destroyVoice(Voice);
        Voice = 0;
        Decoder.reset();
    }
};

void TNimbraMovieGraphDeleter::operator()(TNimbraMovieGraph* graph) const { delete graph; }

namespace {

// A movie that is not there, or not in the game's folders.
[[noreturn]] void raiseNotFound() { throw EDirectShowError(std::strerror(ENOENT)); }

std::filesystem::path canonical(const std::string& path)
{
    std::error_code ec;
    std::filesystem::path p = std::filesystem::weakly_canonical(std::filesystem::absolute(path, ec), ec);
    return ec ? std::filesystem::path() : p;
}

bool isBelow(const std::filesystem::path& file, const std::filesystem::path& folder)
{
    if (folder.empty()) return false;
    auto f = file.begin();
    for (auto d = folder.begin(); d != folder.end(); ++d, ++f) {
        if (d->empty()) continue;  // the trailing separator of a folder
        if (f == file.end() || *f != *d) return false;
    }
    return f != file.end();
}

// The real path of a movie in one of the allowed folders, "" otherwise.
std::string allowedMovieFile(const std::string& fileName, const std::vector<std::string>& folders)
{
    std::string real = platform::resolvePath(fileName);
    if (real.empty() || !platform::fileExists(real)) return "";
    std::filesystem::path file = canonical(real);
    if (file.empty()) return "";
    std::vector<std::string> roots = folders;
    if (roots.empty()) roots.push_back(platform::executableFolder());
    for (const std::string& root : roots) {
        if (root.empty()) continue;
        std::string dir = platform::resolvePath(root);
        if (!dir.empty() && isBelow(file, canonical(dir))) return file.string();
    }
    return "";
}

int32_t wrapAdd(int32_t a, int32_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b)); }
int32_t wrapSub(int32_t a, int32_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b)); }

int32_t wrapMul2(int32_t a) { return static_cast<int32_t>(static_cast<uint32_t>(a) * 2u); }

// Shows the picture with its top-left corner at the video window's.
void showPicture(TNimbraDraw& draw, const platform::MovieFrame& frame)
{
    if (!draw.Form) return;
    platform::Window& window = draw.Form->Window;
    if (frame.pixels.empty()) window.clearOverlay();
    else window.setOverlay(frame.pixels.data(), frame.width, frame.height, draw.MovieWindowRect.Left, draw.MovieWindowRect.Top);
}

}  // namespace

void TNimbraDraw::CreateMovieGraph()
{
    if (MovieGraph) {
        MovieGraph->ReleaseAfterMovie = false;
        return;
    }
    if (!platform::movieSupportError().empty())
        throw EDirectShowError(EDirectShowError::Plain{}, "Unable to use DirectShow");
    MovieGraph.reset(new TNimbraMovieGraph());
}

void TNimbraDraw::ReleaseMovieGraph()
{
    // The playing movie keeps its graph until it has ended.
    if (MoviePlaying && MovieGraph) MovieGraph->ReleaseAfterMovie = true;
    else MovieGraph.reset();
}

void TNimbraDraw::PlaceMovieWindow()
{
    int32_t w = wrapSub(MovieRect.Right, MovieRect.Left);
    int32_t h = wrapSub(MovieRect.Bottom, MovieRect.Top);
    if (DestRect.Right - DestRect.Left == 640) {
        int32_t left = wrapAdd(DestRect.Left, wrapMul2(MovieRect.Left));
        int32_t top = wrapAdd(DestRect.Top, wrapMul2(MovieRect.Top));
        MovieWindowRect = Rect(left, top, wrapAdd(left, wrapMul2(w)), wrapAdd(top, wrapMul2(h)));
    } else {
        int32_t left = wrapAdd(DestRect.Left, MovieRect.Left);
        int32_t top = wrapAdd(DestRect.Top, MovieRect.Top);
        MovieWindowRect = Rect(left, top, wrapAdd(left, w), wrapAdd(top, h));
    }
    if (!MovieGraph) return;
    // Pictures are made at the window's size from now on.
    if (MovieGraph->Decoder)
        MovieGraph->Decoder->setPictureSize(wrapSub(MovieWindowRect.Right, MovieWindowRect.Left),
                                            wrapSub(MovieWindowRect.Bottom, MovieWindowRect.Top));
    // The picture shows again at its new place.
    if (MoviePlaying) {
        showPicture(*this, MovieGraph->Shown);
        Present();
    }
}

void TNimbraDraw::MovieBeforeModeChange()
{
    if (MovieGraph) MovieGraph->Pause();
}

void TNimbraDraw::MovieAfterModeChange()
{
    if (MovieGraph) MovieGraph->Resume();
}

void TNimbraDraw::PlayMovie(const std::string& fileName, int x, int y, int width, int height)
{
    if (!MovieGraph || MoviePlaying) return;
    // Each movie gets a fresh graph.
    ReleaseMovieGraph();
    CreateMovieGraph();
    TNimbraMovieGraph* graph = MovieGraph.get();

    // However the movie ends (its end, a failure, a reset or the
    // application ending): stopped, the screen as it was, and the time
    // spent not counted as lag.
    struct Cleanup {
        TNimbraDraw& draw;
        TNimbraMovieGraph& graph;
        ~Cleanup()
        {
            draw.MoviePlaying = false;
            graph.Stop();
            graph.Pauses = 0;
            draw.MovieRect = Rect(0, 0, 0, 0);
            draw.PlaceMovieWindow();
            graph.Shown = platform::MovieFrame{};
            if (draw.Form) draw.Form->Window.clearOverlay();
            try {
                draw.Present();
            } catch (...) {
                // Showing the screen again is not worth a second failure.
            }
            draw.ResetTiming();
            if (graph.ReleaseAfterMovie) draw.MovieGraph.reset();
        }
    } cleanup{*this, *graph};

    MovieRect = Rect(x, y, wrapAdd(x, width), wrapAdd(y, height));
    PlaceMovieWindow();

    std::string path = allowedMovieFile(fileName, MovieFolders);
    if (path.empty()) raiseNotFound();
    platform::AudioDevice& device = platform::AudioDevice::instance();
    int rate = device.open() ? device.sampleRate() : 0;
    std::string error;
    graph->Decoder = platform::MovieDecoder::open(path, wrapSub(MovieWindowRect.Right, MovieWindowRect.Left),
                                                  wrapSub(MovieWindowRect.Bottom, MovieWindowRect.Top), rate, error);
    if (!graph->Decoder) throw EDirectShowError(error);
    platform::MovieDecoder& decoder = *graph->Decoder;
    if (auto sound = decoder.takeSoundSource()) graph->Voice = TNimbraMovieGraph::Mixer().createStreamVoice(std::move(sound));

    // The first picture (and the sound before it) is ready before the clock starts.
    decoder.fill(0);
    PlaceMovieWindow();
    MoviePlaying = true;
    graph->Run();

    int dropped = 0;
    for (;;) {
        ProcessMessages();
        if (!platform::isActive()) {
            // Paused until the application is in front again; the loop
            // blocks on events meanwhile.
            graph->Pause();
            while (!platform::isActive()) {
                platform::waitForEvent();
                ProcessMessages();
            }
            graph->Resume();
            continue;
        }
        int64_t now = graph->TimeUs();
        decoder.fill(now);
        if (decoder.hasFrame()) {
            int64_t due = decoder.frameDueUs();
            if (due > now) {
                platform::waitUntil(graph->ProgramUs(due));
                continue;
            }
            // Far behind (a slow machine): pictures are skipped, a few at a time.
            if (now - due > 100000 && dropped < 10) {
                ++dropped;
            } else {
                dropped = 0;
                graph->Shown = decoder.frame();
                showPicture(*this, graph->Shown);
                Present();
            }
            decoder.popFrame();
            continue;
        }
        if (decoder.finished()) {
            int64_t end = decoder.endUs();
            if (now >= end) break;
            platform::waitUntil(graph->ProgramUs(end));
            continue;
        }
        // Sound only, decoded ahead: look again a little later.
        platform::waitUntil(graph->ProgramUs(now + 100000));
    }
    if (!decoder.failure().empty())
        std::fprintf(stderr, "Movie %s ended early: %s\n", path.c_str(), decoder.failure().c_str());
    else if (decoder.skippedPackets() > 0)
        std::fprintf(stderr, "Movie %s: %d damaged packets skipped\n", path.c_str(), decoder.skippedPackets());
}
