// Movie playback: short MPEG and AVI movies made at test time by ffmpeg,
// played in the display component under the dummy drivers with a virtual
// clock and the audio device offline (the test pulls the mixed sound).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cmath>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "media/NimbraDraw.h"
#include "platform/AudioDevice.h"
#include "platform/Events.h"
#include "platform/Keys.h"
#include "platform/Mixer.h"
#include "platform/MovieDecoder.h"
#include "platform/Timers.h"
#include "tests/media/AudioFixtures.h"
#include "tests/support/BoardImage.h"
#include "tests/support/KeyPress.h"
#include "tests/support/TempFolder.h"
#include "tests/support/VirtualTime.h"

namespace {

constexpr uint16_t kGray = 0x8410;

// 160x120, one second at 30 pictures a second: red, a blue top-left
// quarter, and from 0.5 s a green bottom-right quarter; a 440 Hz tone.
const char* kPicture =
    "color=c=red:s=160x120:r=30:d=1,"
    "drawbox=x=0:y=0:w=80:h=60:color=blue:t=fill,"
    "drawbox=x=80:y=60:w=80:h=60:color=lime:t=fill:enable='gte(t,0.5)'";
const char* kTone = "sine=frequency=440:sample_rate=44100:duration=1";
// 1.5 s of pictures; a sound that starts 0.5 s after them by its time
// stamps: 440 Hz for half a second, then 880 Hz.
const char* kLatePicture = "color=c=red:s=160x120:r=30:d=1.5";
const char* kLateSound = "aevalsrc=sin(2*PI*if(lt(t\\,0.5)\\,440\\,880)*t):s=44100:d=1";
// 200x120 pictures of one-pixel columns, black and white, stored exactly.
const char* kStripes = "color=c=white:s=200x120:r=10:d=1,geq=lum='255*mod(X\\,2)':cb=128:cr=128";

struct MovieFiles {
    testsupport::TempFolder folder;
    bool made = false;
};
MovieFiles* files = nullptr;

std::string moviePath(const std::string& name) { return files->folder.path() + "Movie/" + name; }

bool makeMovie(const std::string& name, const std::string& inputs, const std::string& codecs)
{
    return audiotest::run("ffmpeg -v error -y " + inputs + " -t 1 " + codecs + " " + moviePath(name));
}

std::string bothInputs() { return std::string("-f lavfi -i \"") + kPicture + "\" -f lavfi -i \"" + kTone + "\""; }

std::string readAll(const std::string& path) { return audiotest::readFileText(path); }

enum class Colour { Red, Blue, Green, Gray, Other };

Colour classify(uint16_t p)
{
    uint8_t r, g, b;
    testsupport::rgb565ToRgb(p, r, g, b);
    if (p == kGray) return Colour::Gray;
    if (r > 180 && g < 80 && b < 80) return Colour::Red;
    if (b > 180 && r < 80 && g < 80) return Colour::Blue;
    if (g > 180 && r < 80 && b < 80) return Colour::Green;
    return Colour::Other;
}

Colour classifyCanvas(uint32_t rgb) { return classify(uint16_t(((rgb >> 8) & 0xF800) | ((rgb >> 5) & 0x07E0) | ((rgb >> 3) & 0x1F))); }

struct Sample {
    int crossings;
    double rms;
};

// Zero crossings of the left channel and its RMS.
void measure(const std::vector<float>& stereo, int& crossings, double& rms)
{
    crossings = 0;
    double sum = 0;
    size_t n = stereo.size() / 2;
    for (size_t i = 0; i < n; ++i) {
        float v = stereo[2 * i];
        sum += double(v) * v;
        if (i > 0 && (stereo[2 * (i - 1)] < 0) != (v < 0)) ++crossings;
    }
    rms = n ? std::sqrt(sum / double(n)) : 0;
}

class MovieTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        files = new MovieFiles();
        if (!audiotest::haveFfmpeg()) return;
        files->folder.makeFolder("Movie");
        std::string v = std::string("-f lavfi -i \"") + kPicture + "\"";
        std::string a = std::string("-f lavfi -i \"") + kTone + "\"";
        files->made = makeMovie("red.mpg", bothInputs(), "-c:v mpeg1video -q:v 2 -c:a mp2") &&
                      makeMovie("red_mjpeg.avi", bothInputs(), "-c:v mjpeg -q:v 2 -c:a pcm_s16le") &&
                      makeMovie("red_mpeg4.avi", bothInputs(), "-c:v mpeg4 -q:v 2 -c:a pcm_s16le") &&
                      makeMovie("silent.avi", v, "-c:v mpeg4 -q:v 2 -an") &&
                      makeMovie("tone.mpg", a, "-c:a mp2") &&
                      audiotest::run(std::string("ffmpeg -v error -y -f lavfi -i \"") + kLatePicture +
                                     "\" -itsoffset 0.5 -f lavfi -i \"" + kLateSound +
                                     "\" -t 1.5 -c:v mpeg1video -q:v 2 -c:a mp2 " + moviePath("late.mpg")) &&
                      audiotest::run(std::string("ffmpeg -v error -y -f lavfi -i \"") + kStripes +
                                     "\" -c:v rawvideo -pix_fmt bgr24 " + moviePath("stripes.avi"));
    }
    static void TearDownTestSuite()
    {
        delete files;
        files = nullptr;
    }

    void SetUp() override
    {
        if (!audiotest::haveFfmpeg()) GTEST_SKIP() << "ffmpeg is not installed: the test movies cannot be made";
        ASSERT_TRUE(files->made) << "ffmpeg could not make the test movies";
        platform::clearTerminated();
        platform::setActive(true);
        platform::releaseAllKeys();
        testsupport::pumpEvents();
        platform::AudioDevice::instance().setOffline(true, 48000);
        draw.SetFrameRate(60);
        draw.SetMaxLag(20);
        draw.MovieFolders = {files->folder.path()};
        // A movie that does not end within a minute of virtual time hangs.
        watchdog = platform::startTimer(60000, [this] {
            hung = true;
            platform::terminate();
        });
    }
    void TearDown() override
    {
        for (platform::TimerId id : timers) platform::stopTimer(id);
        if (watchdog) platform::stopTimer(watchdog);
        EXPECT_FALSE(hung) << "the movie did not end";
        platform::AudioDevice::instance().setOffline(false);
        platform::Window::refuseFullScreenCanvas(0, 0);
        platform::clearTerminated();
        platform::setActive(true);
    }

    void startInWindow(bool zoom)
    {
        draw.SetScreenZoom(zoom);
        draw.SetScreenMode(smWindow);
        draw.Start();
        std::fill_n(draw.Board()->GetTopRow(), 320 * 240, kGray);
    }
    // Calls fn every `ms` milliseconds of virtual time from now on.
    void every(uint32_t ms, std::function<void()> fn) { timers.push_back(platform::startTimer(ms, std::move(fn))); }
    // Plays inside the game loop (the display keys work there).
    void playInLoop(const std::string& name, int x, int y, int w, int h)
    {
        draw.OnMain = [=, this] { draw.PlayMovie(moviePath(name), x, y, w, h); };
        draw.ApplicationIdle();
    }
    std::vector<float> pullSound(int frames)
    {
        std::vector<float> out(size_t(frames) * 2);
        platform::AudioDevice::instance().mix(out.data(), frames);
        return out;
    }
    platform::Mixer& mixer() { return platform::AudioDevice::instance().mixer(); }
    // What the window shows now, read by canvas coordinates (the middle of
    // the canvas pixel in the window's output).
    std::function<uint32_t(int, int)> shown()
    {
        auto px = std::make_shared<std::vector<uint32_t>>();
        int w = 0, h = 0;
        EXPECT_TRUE(form.Window.readBack(*px, w, h));
        platform::CanvasRect c = form.Window.placedCanvas();
        int cw = form.Window.canvasWidth(), ch = form.Window.canvasHeight();
        return [=](int x, int y) -> uint32_t {
            int64_t ox = c.left + (2 * int64_t(x) + 1) * c.width() / (2 * cw);
            int64_t oy = c.top + (2 * int64_t(y) + 1) * c.height() / (2 * ch);
            if (ox < 0 || oy < 0 || ox >= w || oy >= h) return 0;
            return (*px)[size_t(oy) * w + size_t(ox)] & 0xFFFFFF;
        };
    }
    // Cleanup of every ending: nothing plays, the screen is as before, the
    // schedule restarted.
    void expectCleanedUp(uint64_t boardHash, int voices)
    {
        EXPECT_FALSE(draw.MoviePlaying);
        EXPECT_EQ(draw.MovieRect, Rect(0, 0, 0, 0));
        EXPECT_EQ(draw.MovieWindowRect.Right - draw.MovieWindowRect.Left, 0);
        EXPECT_FALSE(form.Window.hasOverlay()) << "the movie's picture is still shown";
        EXPECT_EQ(mixer().voiceCount(), voices);
        EXPECT_EQ(testsupport::frameHash(*draw.Board()), boardHash);
        EXPECT_EQ(draw.FrameCount, 0);
        EXPECT_EQ(draw.FrameBase, draw.GetTime());
    }

    testsupport::VirtualClockScope time;
    TForm form;
    TNimbraDraw draw{&form};
    std::vector<platform::TimerId> timers;
    platform::TimerId watchdog = 0;
    bool hung = false;
};

TEST_F(MovieTest, DecoderGivesTimedPicturesAtTheAskedSizeAndSoundAtTheMixerRate)
{
    for (const char* name : {"red.mpg", "red_mjpeg.avi", "red_mpeg4.avi"}) {
        SCOPED_TRACE(name);
        std::string error;
        auto dec = platform::MovieDecoder::open(moviePath(name), 80, 60, 48000, error);
        ASSERT_TRUE(dec) << error;
        EXPECT_EQ(dec->width(), 80);
        EXPECT_EQ(dec->height(), 60);
        ASSERT_TRUE(dec->hasSound());
        auto sound = dec->takeSoundSource();
        ASSERT_TRUE(sound);
        EXPECT_EQ(sound->sampleRate(), 48000);
        EXPECT_EQ(sound->channels(), 2);
        std::vector<int64_t> due;
        for (;;) {
            dec->fill(due.empty() ? 0 : due.back());
            if (!dec->hasFrame()) break;
            EXPECT_EQ(dec->frame().pixels.size(), 80u * 60);
            EXPECT_EQ(dec->frame().width, 80);
            EXPECT_EQ(dec->frameDueUs(), dec->frame().dueUs);
            due.push_back(dec->frame().dueUs);
            dec->popFrame();
        }
        EXPECT_TRUE(dec->finished());
        EXPECT_EQ(dec->failure(), "");
        ASSERT_EQ(due.size(), 30u);
        // The sound may start a few milliseconds before the pictures (the
        // encoder's own delay): movie time 0 is the earlier of the two.
        EXPECT_LT(due[0], 20000);
        for (size_t i = 0; i < due.size(); ++i) EXPECT_NEAR(double(due[i] - due[0]), i * 1e6 / 30, 1000.0) << i;
        EXPECT_NEAR(double(dec->endUs()), 1e6, 40000.0);
        // The tone came through at its pitch (440 Hz: 88 crossings in 0.1 s).
        std::vector<int16_t> pcm(4800 * 2);
        sound->read(pcm.data(), 4800);  // the first 0.1 s
        sound->read(pcm.data(), 4800);
        std::vector<float> f(pcm.begin(), pcm.end());
        for (float& x : f) x /= 32768.0f;
        int crossings;
        double rms;
        measure(f, crossings, rms);
        EXPECT_NEAR(crossings, 88, 4);
        EXPECT_GT(rms, 0.03);
    }
    // Without a picture size the timing is still there.
    std::string error;
    auto dec = platform::MovieDecoder::open(moviePath("silent.avi"), 0, 0, 0, error);
    ASSERT_TRUE(dec) << error;
    EXPECT_FALSE(dec->hasSound());
    dec->fill(0);
    ASSERT_TRUE(dec->hasFrame());
    EXPECT_TRUE(dec->frame().pixels.empty());
}

TEST_F(MovieTest, DecoderMakesWaitingPicturesAtTheSizeAskedWhenTheyAreTaken)
{
    std::string error;
    auto dec = platform::MovieDecoder::open(moviePath("red_mpeg4.avi"), 80, 60, 0, error);
    ASSERT_TRUE(dec) << error;
    dec->fill(0);
    ASSERT_TRUE(dec->hasFrame());
    EXPECT_EQ(dec->frame().pixels.size(), 80u * 60);
    // The screen was zoomed meanwhile: the same picture, made again larger.
    dec->setPictureSize(400, 200);
    EXPECT_EQ(dec->width(), 400);
    const platform::MovieFrame& big = dec->frame();
    EXPECT_EQ(big.width, 400);
    EXPECT_EQ(big.height, 200);
    ASSERT_EQ(big.pixels.size(), 400u * 200);
    // Blue top-left quarter, red elsewhere, at the new size.
    EXPECT_EQ(classify(big.pixels[size_t(50) * 400 + 100]), Colour::Blue);
    EXPECT_EQ(classify(big.pixels[size_t(50) * 400 + 300]), Colour::Red);
    dec->popFrame();
    dec->fill(0);
    ASSERT_TRUE(dec->hasFrame());
    EXPECT_EQ(dec->frame().pixels.size(), 400u * 200);
    dec->setPictureSize(0, 0);
    EXPECT_TRUE(dec->frame().pixels.empty());
    // At most the largest size is made.
    dec->setPictureSize(5000, 100);
    EXPECT_EQ(dec->width(), platform::MovieDecoder::kMaxWidth);
    EXPECT_EQ(dec->height(), 100);
}

// Sound read from the movie's stream source as the mixer would, `frames` at a
// time, the decoder filled up to the sound's movie time first unless
// `starve` (the main thread did not get round to it).
std::vector<int16_t> readSound(platform::MovieDecoder& dec, platform::StreamSource& sound, int64_t& position,
                               int frames, bool starve = false)
{
    if (!starve) dec.fill(position * 1000000 / 48000);
    std::vector<int16_t> out(size_t(frames) * 2);
    EXPECT_EQ(sound.read(out.data(), frames), frames);
    position += frames;
    return out;
}

// The first frame whose left sample is clearly not silence (-1: none).
int64_t onset(const std::vector<int16_t>& pcm)
{
    for (size_t i = 0; i < pcm.size() / 2; ++i)
        if (std::abs(pcm[2 * i]) > 2000) return int64_t(i);
    return -1;
}

// Zero crossings of the left channel.
int crossingsOf(const std::vector<int16_t>& pcm)
{
    int n = 0;
    for (size_t i = 1; i < pcm.size() / 2; ++i)
        if ((pcm[2 * (i - 1)] < 0) != (pcm[2 * i] < 0)) ++n;
    return n;
}

TEST_F(MovieTest, SoundPlaysOnItsOwnTimeStampsAndKeepsToThemAfterAnUnderrun)
{
    // late.mpg: the sound starts 0.5 s after the pictures, 440 Hz for half
    // a second, then 880 Hz.
    for (bool underrun : {false, true}) {
        SCOPED_TRACE(underrun ? "after an underrun" : "fed in time");
        std::string error;
        auto dec = platform::MovieDecoder::open(moviePath("late.mpg"), 80, 60, 48000, error);
        ASSERT_TRUE(dec) << error;
        auto sound = dec->takeSoundSource();
        ASSERT_TRUE(sound);
        int64_t position = 0;
        if (underrun) {
            // Nothing decoded for the first second: it plays silence, and
            // the sound decoded afterwards is the sound of its own time.
            std::vector<int16_t> starved = readSound(*dec, *sound, position, 48000, true);
            EXPECT_EQ(onset(starved), -1);
        }
        dec->fill(0);
        ASSERT_TRUE(dec->hasFrame());
        EXPECT_LT(dec->frameDueUs(), 20000);  // the pictures start at once
        if (!underrun) {
            std::vector<int16_t> first = readSound(*dec, *sound, position, 36000);  // 0.75 s
            int64_t start = onset(first);
            EXPECT_NEAR(double(start), 24000.0, 1000.0) << "the sound starts half a second in";
        }
        while (position < 48000) readSound(*dec, *sound, position, 4800);
        // 1.0 to 1.1 s of movie time: the second tone (88 crossings of 880 Hz
        // in 0.05 s), not the first one late.
        readSound(*dec, *sound, position, 2400);
        std::vector<int16_t> later = readSound(*dec, *sound, position, 2400);
        EXPECT_NEAR(crossingsOf(later), 88, 6);
        EXPECT_NEAR(double(dec->endUs()), 1.5e6, 40000.0);
    }
}

TEST_F(MovieTest, DecoderOpensOnlyLocalRegularFilesOfTheAllowedFormats)
{
    std::string red = moviePath("red.mpg");
    ::mkfifo((files->folder.path() + "fifo.mpg").c_str(), 0600);
    std::string playlist = files->folder.write("list.avi", "#EXTM3U\n#EXTINF:1,\nhttp://127.0.0.1:9/red.mpg\n");
    std::string concat = files->folder.write("concat.avi", "ffconcat version 1.0\nfile '" + red + "'\n");
    const std::string refused[] = {
        "http://127.0.0.1:9/red.mpg", "concat:" + red + "|" + red, "pipe:0", "file:" + red, "subfile:" + red,
        "Movie/red.mpg",  // relative
        "/dev/zero", files->folder.path() + "fifo.mpg", playlist, concat,
    };
    for (const std::string& name : refused) {
        std::string error;
        EXPECT_FALSE(platform::MovieDecoder::open(name, 80, 60, 48000, error)) << name;
        EXPECT_FALSE(error.empty()) << name;
    }
}

TEST_F(MovieTest, PlaysToTheEndInItsRectangleWithItsSound)
{
    startInWindow(false);
    for (const char* name : {"red.mpg", "red_mjpeg.avi", "red_mpeg4.avi"}) {
        SCOPED_TRACE(name);
        uint64_t before = testsupport::frameHash(*draw.Board());
        int voices = mixer().voiceCount();
        struct Sample {
            int64_t at;
            bool playing;
            Colour topLeft, topRight, bottomRight, outside1, outside2;
            int crossings;
            double rms;
        };
        std::vector<Sample> samples;
        int64_t start = draw.GetTime();
        every(100, [&] {
            auto at = shown();
            // The rectangle (40, 60)-(240, 160): the 160x120 movie at 200x100.
            Sample s{draw.GetTime() - start, draw.MoviePlaying, classifyCanvas(at(60, 70)), classifyCanvas(at(220, 70)),
                     classifyCanvas(at(220, 150)), classifyCanvas(at(20, 20)), classifyCanvas(at(250, 170)), 0, 0};
            measure(pullSound(4800), s.crossings, s.rms);
            samples.push_back(s);
            // The game screen under the movie is not drawn on.
            EXPECT_EQ(testsupport::frameHash(*draw.Board()), before);
        });
        draw.PlayMovie(moviePath(name), 40, 60, 200, 100);
        platform::stopTimer(timers.back());
        timers.pop_back();

        int64_t took = draw.GetTime() - start;
        EXPECT_GE(took, 990);
        EXPECT_LE(took, 1100);
        ASSERT_GE(samples.size(), 9u);
        for (const Sample& s : samples) {
            SCOPED_TRACE(s.at);
            if (s.at > 980) continue;
            EXPECT_TRUE(s.playing);
            EXPECT_EQ(s.topLeft, Colour::Blue);
            EXPECT_EQ(s.topRight, Colour::Red);
            EXPECT_EQ(s.bottomRight, s.at < 480 ? Colour::Red : s.at > 540 ? Colour::Green : s.bottomRight);
            EXPECT_EQ(s.outside1, Colour::Gray);
            EXPECT_EQ(s.outside2, Colour::Gray);
            if (s.at >= 200 && s.at <= 900) {
                EXPECT_NEAR(s.crossings, 88, 6);
                EXPECT_GT(s.rms, 0.03);
            }
        }
        expectCleanedUp(before, voices);
    }
}

TEST_F(MovieTest, SoundOnlyAndSilentMoviesPlayForTheirLength)
{
    startInWindow(false);
    for (const char* name : {"tone.mpg", "silent.avi"}) {
        SCOPED_TRACE(name);
        uint64_t before = testsupport::frameHash(*draw.Board());
        int64_t start = draw.GetTime();
        double loudest = 0;
        every(100, [&] {
            int c;
            double rms;
            measure(pullSound(4800), c, rms);
            loudest = std::max(loudest, rms);
        });
        draw.PlayMovie(moviePath(name), 0, 0, 320, 240);
        platform::stopTimer(timers.back());
        timers.pop_back();
        EXPECT_NEAR(double(draw.GetTime() - start), 1000.0, 80.0);
        if (std::string(name) == "tone.mpg") EXPECT_GT(loudest, 0.03);
        else EXPECT_EQ(loudest, 0.0);
        expectCleanedUp(before, 0);
    }
}

TEST_F(MovieTest, DoubledOnlyWhenTheBoardIsAndPlacedAgainByF4AndF5)
{
    startInWindow(true);
    platform::Window::refuseFullScreenCanvas(320, 240);
    // The rectangle (40, 60, 200, 100) of the game screen, after each key.
    struct Step {
        int key;
        TRect dest, window;
    } steps[] = {
        {VK_F5, Rect(0, 0, 640, 480), Rect(80, 120, 480, 320)},      // zoomed window: doubled
        {VK_F4, Rect(0, 0, 320, 240), Rect(40, 60, 240, 160)},       // plain window
        {VK_F5, Rect(160, 120, 480, 360), Rect(200, 180, 400, 280)}, // centred full screen: 1:1
        {VK_F4, Rect(0, 0, 640, 480), Rect(80, 120, 480, 320)},      // zoomed full screen
        {0, Rect(0, 0, 640, 480), Rect(80, 120, 480, 320)},          // zoomed window again
    };
    size_t step = 0;
    every(150, [&] {
        if (step >= std::size(steps)) return;
        const Step& s = steps[step];
        EXPECT_EQ(draw.DestRect, s.dest) << "step " << step;
        EXPECT_EQ(draw.MovieWindowRect, s.window) << "step " << step;
        // What the window shows: the movie's blue corner inside the
        // placed rectangle, the grey game screen just left of it.
        auto at = shown();
        int mw = s.window.Right - s.window.Left, mh = s.window.Bottom - s.window.Top;
        int cx = s.window.Left + mw / 10, cy = s.window.Top + mh / 10;
        EXPECT_EQ(classifyCanvas(at(cx, cy)), Colour::Blue) << "step " << step;
        EXPECT_EQ(classifyCanvas(at(s.window.Left - 4, cy)), Colour::Gray) << "step " << step;
        if (s.key) {
            testsupport::pushKeyDown(s.key);
            testsupport::pushKeyUp(s.key);
        }
        ++step;
    });
    playInLoop("red.mpg", 40, 60, 200, 100);
    EXPECT_EQ(step, std::size(steps));
    EXPECT_FALSE(draw.MoviePlaying);
    EXPECT_EQ(draw.ScreenMode(), smWindow);
}

TEST_F(MovieTest, TheZoomedScreenShowsTheMovieAtFullResolution)
{
    // stripes.avi: 200x120 pictures of one-pixel columns. In the rectangle
    // (20, 30, 100, 60) of the game screen shown 640 wide, the video window
    // is (40, 60)-(240, 180): the movie at its own size, every column kept.
    // Made at board size and doubled, columns would come in pairs.
    startInWindow(true);
    platform::Window::refuseFullScreenCanvas(320, 240);
    struct Step {
        const char* what;
        int key;  // pressed after the look
    } steps[] = {{"zoomed window", VK_F4}, {"zoomed full screen", VK_F4}, {"zoomed window again", 0}};
    size_t step = 0;
    every(200, [&] {
        if (step >= std::size(steps)) return;
        SCOPED_TRACE(steps[step].what);
        EXPECT_EQ(draw.MovieWindowRect, Rect(40, 60, 240, 180));
        auto at = shown();
        int changes = 0;
        for (int x = 40; x < 240; ++x) {
            bool white = (at(x, 120) & 0xFF) > 128;
            EXPECT_EQ(white, (x - 40) % 2 == 1) << x;
            if (x > 40 && white != ((at(x - 1, 120) & 0xFF) > 128)) ++changes;
        }
        EXPECT_EQ(changes, 199);
        EXPECT_EQ(classifyCanvas(at(38, 120)), Colour::Gray);
        EXPECT_EQ(classifyCanvas(at(241, 120)), Colour::Gray);
        if (steps[step].key) {
            testsupport::pushKeyDown(steps[step].key);
            testsupport::pushKeyUp(steps[step].key);
        }
        ++step;
    });
    playInLoop("stripes.avi", 20, 30, 100, 60);
    EXPECT_EQ(step, std::size(steps));
}

TEST_F(MovieTest, ALateSoundPlaysLateAndStaysWithThePicturesAfterAStall)
{
    // late.mpg: silence for 0.5 s, 440 Hz to 1.0 s, 880 Hz to 1.5 s. The
    // test pulls the sound as the device would, 0.1 s at a time; each pull
    // is known by the sound time it ends at.
    startInWindow(false);
    std::map<int, Sample> sound;  // by the end of the pull, ms
    int pulled = 0;
    auto pull = [&] {
        Sample s{0, 0};
        measure(pullSound(4800), s.crossings, s.rms);
        pulled += 100;
        sound[pulled] = s;
    };
    int64_t start = draw.GetTime();
    bool stalled = false;
    every(100, [&] {
        pull();
        if (!stalled && pulled == 300) {
            // The main thread hangs for 0.8 s while the device plays on:
            // the sound runs out of what was decoded ahead (to about 0.8 s).
            stalled = true;
            for (int i = 0; i < 8; ++i) {
                time.advanceMs(100);
                pull();
            }
        }
    });
    draw.PlayMovie(moviePath("late.mpg"), 0, 0, 320, 240);
    platform::stopTimer(timers.back());
    timers.pop_back();
    EXPECT_TRUE(stalled);
    EXPECT_NEAR(double(draw.GetTime() - start), 1500.0, 120.0);
    for (int end : {100, 200, 300, 400}) EXPECT_LT(sound[end].rms, 0.001) << end << ": before the sound's start";
    for (int end : {600, 700}) EXPECT_NEAR(sound[end].crossings, 88, 6) << end << ": the first tone";
    for (int end : {1000, 1100}) EXPECT_LT(sound[end].rms, 0.001) << end << ": the underrun";
    // After the stall: the tone of this moment of the movie, not the first
    // one where it ran out, 0.3 s late. (The mixer reads a little ahead, so
    // the silence reaches a few milliseconds into the first pull after it.)
    ASSERT_TRUE(sound.count(1400));
    EXPECT_GT(sound[1200].crossings, 140);
    for (int end : {1300, 1400}) EXPECT_NEAR(sound[end].crossings, 176, 8) << end << ": the second tone";
}

TEST_F(MovieTest, F12AndTheApplicationEndingUnwindTheMovieWithCleanup)
{
    startInWindow(false);
    for (bool reset : {true, false}) {
        SCOPED_TRACE(reset ? "F12" : "ending");
        platform::clearTerminated();
        uint64_t before = testsupport::frameHash(*draw.Board());
        int voices = mixer().voiceCount();
        int64_t start = draw.GetTime();
        bool sawMovie = false;
        every(300, [&] {
            sawMovie = draw.MoviePlaying && mixer().voiceCount() == voices + 1;
            if (reset) {
                testsupport::pushKeyDown(VK_F12);
                testsupport::pushKeyUp(VK_F12);
            } else {
                platform::terminate();
            }
        });
        if (reset) EXPECT_NO_THROW(playInLoop("red.mpg", 0, 0, 320, 240));  // swallowed by the idle handler
        else EXPECT_THROW(playInLoop("red.mpg", 0, 0, 320, 240), ENimbraDrawAbort);
        platform::stopTimer(timers.back());
        timers.pop_back();
        EXPECT_TRUE(sawMovie);
        EXPECT_LT(draw.GetTime() - start, 400);
        EXPECT_FALSE(draw.InIdle);
        expectCleanedUp(before, voices);
    }
}

TEST_F(MovieTest, LosingTheFocusPausesTheMovieAndRegainingItResumes)
{
    startInWindow(false);
    int64_t start = draw.GetTime();
    bool paused = false;
    uint64_t presentsAtPause = 0, presentsInPause = 0;
    double soundInPause = 1, soundAfter = 0;
    int ticks = 0;
    every(100, [&] {
        ++ticks;
        int c;
        double rms;
        measure(pullSound(4800), c, rms);
        if (ticks == 4) {
            testsupport::pushFocus(false);
        } else if (ticks == 5) {
            paused = !platform::isActive();
            presentsAtPause = form.Window.presentCount();
        } else if (ticks == 25) {
            soundInPause = rms;
            presentsInPause = form.Window.presentCount() - presentsAtPause;
            testsupport::pushFocus(true);
        } else if (ticks == 27) {
            soundAfter = rms;
        }
    });
    draw.PlayMovie(moviePath("red.mpg"), 0, 0, 320, 240);
    EXPECT_TRUE(paused);
    EXPECT_EQ(presentsInPause, 0u);
    EXPECT_EQ(soundInPause, 0.0);
    EXPECT_GT(soundAfter, 0.03);
    // One second of movie and 2.1 s of pause.
    EXPECT_NEAR(double(draw.GetTime() - start), 3100.0, 150.0);
    EXPECT_TRUE(platform::isActive());
}

TEST_F(MovieTest, DamagedMoviesRaiseTheErrorOrEndQuietly)
{
    startInWindow(false);
    std::string mpg = readAll(moviePath("red.mpg"));
    std::string avi = readAll(moviePath("red_mjpeg.avi"));
    std::string scrambled = mpg;
    for (size_t i = scrambled.size() / 3; i < scrambled.size() * 2 / 3; ++i) scrambled[i] = char(i * 7919 % 251);
    // An AVI whose header claims a picture of 30000x30000 (its pictures
    // know better).
    std::string huge = avi;
    for (const char* tag : {"strf"}) {
        size_t at = huge.find(tag);
        ASSERT_NE(at, std::string::npos);
        for (size_t field : {at + 12, at + 16})  // biWidth, biHeight
            huge.replace(field, 4, std::string("\x30\x75\x00\x00", 4));
    }
    // Raw pictures of a size the header alone tells: 8000x8000 is refused
    // before anything that large is made.
    std::string raw = files->folder.path() + "raw.avi";
    ASSERT_TRUE(audiotest::run("ffmpeg -v error -y -f lavfi -i color=c=red:s=16x12:r=10:d=1 -c:v rawvideo "
                               "-pix_fmt bgr24 " + raw));
    std::string rawHuge = readAll(raw);
    for (const char* tag : {"strf", "avih"}) {
        size_t at = rawHuge.find(tag);
        ASSERT_NE(at, std::string::npos);
        size_t field = tag[0] == 's' ? at + 12 : at + 40;  // biWidth / dwWidth, then the height
        for (size_t f : {field, field + 4}) rawHuge.replace(f, 4, std::string("\x40\x1f\x00\x00", 4));
    }
    std::string noise;
    for (int i = 0; i < 20000; ++i) noise += char((i * 2654435761u) >> 13);
    struct Case {
        const char* name;
        std::string bytes;
        bool raises;
    } cases[] = {
        {"half.mpg", mpg.substr(0, mpg.size() / 2), false},
        {"scrambled.mpg", scrambled, false},
        {"half.avi", avi.substr(0, avi.size() / 2), false},
        {"header.avi", avi.substr(0, 300), true},
        {"huge.avi", huge, false},
        {"rawhuge.avi", rawHuge, true},
        {"empty.avi", "", true},
        {"noise.mpg", noise, true},
        {"text.avi", "ffconcat version 1.0\nfile 'red.mpg'\n", true},
        {"wave.avi", audiotest::pcmWave(1, 22050, 16, std::string(4000, '\0')), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = files->folder.write(std::string("Movie/") + c.name, c.bytes);
        uint64_t before = testsupport::frameHash(*draw.Board());
        int64_t start = draw.GetTime();
        if (c.raises) {
            try {
                draw.PlayMovie(path, 0, 0, 320, 240);
                ADD_FAILURE() << "no error";
            } catch (const EDirectShowError& e) {
                std::string m = e.what();
                EXPECT_EQ(m.rfind("DirectShow Error\r(", 0), 0u) << m;
                EXPECT_EQ(m.back(), ')');
                EXPECT_GT(m.size(), 20u) << m;
            }
        } else {
            EXPECT_NO_THROW(draw.PlayMovie(path, 0, 0, 320, 240));
            EXPECT_LE(draw.GetTime() - start, 1100);
        }
        expectCleanedUp(before, 0);
    }
}

TEST_F(MovieTest, NamesOutsideTheGameFoldersOrOfOtherProtocolsAreRefused)
{
    startInWindow(false);
    testsupport::TempFolder elsewhere;
    std::string outside = elsewhere.write("red.mpg", readAll(moviePath("red.mpg")));
    std::filesystem::create_symlink(outside, files->folder.path() + "Movie/link.mpg");
    std::string red = moviePath("red.mpg");
    const std::string names[] = {
        outside,
        files->folder.path() + "Movie/link.mpg",  // a link leading out
        files->folder.path() + "../" + std::filesystem::path(elsewhere.path()).parent_path().filename().string() +
            "/red.mpg",
        "http://127.0.0.1:9/red.mpg",
        "concat:" + red + "|" + red,
        "pipe:0",
        "file:" + red,
        "red.mpg",
        "",
    };
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        int64_t start = draw.GetTime();
        try {
            draw.PlayMovie(name, 0, 0, 320, 240);
            ADD_FAILURE() << "played";
        } catch (const EDirectShowError& e) {
            EXPECT_STREQ(e.what(), "DirectShow Error\r(No such file or directory)");
        }
        EXPECT_EQ(draw.GetTime(), start);
        EXPECT_FALSE(draw.MoviePlaying);
        EXPECT_EQ(draw.MovieRect, Rect(0, 0, 0, 0));
    }
    // The same file inside the folder plays; a name differing in case too.
    std::string upper = files->folder.path() + "MOVIE/RED.MPG";
    EXPECT_NO_THROW(draw.PlayMovie(upper, 0, 0, 320, 240));
}

TEST_F(MovieTest, WithoutAGraphNothingHappens)
{
    startInWindow(false);
    draw.SetUseMovie(false);
    int64_t start = draw.GetTime();
    EXPECT_NO_THROW(draw.PlayMovie(moviePath("red.mpg"), 0, 0, 320, 240));
    EXPECT_NO_THROW(draw.PlayMovie("http://127.0.0.1:9/x.mpg", 0, 0, 320, 240));
    EXPECT_EQ(draw.GetTime(), start);
    draw.SetUseMovie(true);
    draw.PlayMovie(moviePath("red.mpg"), 0, 0, 320, 240);
    EXPECT_GE(draw.GetTime() - start, 990);
}

}  // namespace

namespace {

TEST_F(MovieTest, RectanglesPartlyOrWhollyOffTheScreenAreClipped)
{
    startInWindow(false);
    struct Case {
        int x, y, w, h;
        int px, py;  // a board pixel to look at during the movie
        Colour seen;
    } cases[] = {
        {-100, -50, 200, 150, 10, 10, Colour::Red},     // the blue corner is off the screen
        {300, 200, 100, 100, 310, 210, Colour::Blue},   // only its corner is on it
        {0, 0, 0, 0, 10, 10, Colour::Gray},             // nothing to show
        {0, 0, -5, 10, 10, 10, Colour::Gray},
        {2147483600, 0, 100, 100, 10, 10, Colour::Gray},  // the right edge wraps around
        {0, 0, 100000, 100000, 10, 10, Colour::Blue},   // the picture is made at most 1280x960
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y << " " << c.w << "x" << c.h);
        uint64_t before = testsupport::frameHash(*draw.Board());
        Colour seen = Colour::Other;
        every(300, [&] { seen = classifyCanvas(shown()(c.px, c.py)); });
        int64_t start = draw.GetTime();
        EXPECT_NO_THROW(draw.PlayMovie(moviePath("red.mpg"), c.x, c.y, c.w, c.h));
        platform::stopTimer(timers.back());
        timers.pop_back();
        EXPECT_EQ(seen, c.seen);
        EXPECT_NEAR(double(draw.GetTime() - start), 1000.0, 80.0);
        expectCleanedUp(before, 0);
    }
}

// The real clock and the audio device's own thread taking the sound.
TEST(MovieRealTimeTest, PlaysInRealTimeWithTheSoundDevice)
{
    if (!audiotest::haveFfmpeg()) GTEST_SKIP() << "ffmpeg is not installed: the test movies cannot be made";
    testsupport::TempFolder folder;
    std::string path = folder.path() + "red.mpg";
    ASSERT_TRUE(audiotest::run("ffmpeg -v error -y " + bothInputs() + " -t 1 -c:v mpeg1video -c:a mp2 " + path));
    platform::clearTerminated();
    platform::setActive(true);
    TForm form;
    TNimbraDraw draw(&form);
    draw.MovieFolders = {folder.path()};
    draw.SetScreenMode(smWindow);
    draw.Start();
    auto t0 = std::chrono::steady_clock::now();
    std::clock_t cpu0 = std::clock();
    draw.PlayMovie(path, 0, 0, 320, 240);
    double cpu = double(std::clock() - cpu0) / CLOCKS_PER_SEC;
    double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    EXPECT_GT(took, 0.95);
    EXPECT_LT(took, 5.0);  // generous: a parallel test run may starve it
    // Waiting between pictures sleeps in the event wait instead of spinning.
    EXPECT_LT(cpu, took * 0.6) << "cpu " << cpu << " s in " << took << " s";
    EXPECT_FALSE(draw.MoviePlaying);
    platform::AudioDevice::instance().close();
}

}  // namespace
