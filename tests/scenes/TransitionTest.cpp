// Screen transitions: their frame counts and end pictures for every type,
// the random blocks, the cross-fade blend, the zoom centre, the lag rule
// of the cumulative kinds, dropped presses, and pictures of a few frames.
#include "scenes/QS_Scene.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/Keys.h"
#include "platform/Random.h"
#include "platform/Timers.h"
#include "state/QGD_Party.h"
#include "tests/scenes/SceneTestRig.h"
#include "tests/support/BoardImage.h"

namespace {

using scenetest::SceneRig;

enum class Picture { Stripes, Rings, Coordinates, MarkedCoordinates };

// RGB565 pixel of a test picture at (x, y).
uint16_t PicturePixel(Picture p, int x, int y)
{
    switch (p) {
    case Picture::Stripes:  // vertical colour bands
        return (x / 40) % 2 ? scenetest::Rgb565(40, 120, 220) : scenetest::Rgb565(250, 250, 250);
    case Picture::Rings: {  // rings around the centre
        const int dx = x - 160, dy = y - 120;
        return ((dx * dx + dy * dy) / 600) % 2 ? scenetest::Rgb565(220, 60, 40) : scenetest::Rgb565(30, 30, 30);
    }
    case Picture::Coordinates:  // every 2x2 cell tells where it lies
        return uint16_t((x / 2) | ((y / 2) << 8));
    case Picture::MarkedCoordinates:  // the same, told apart by the top bit
        return uint16_t((x / 2) | ((y / 2) << 8) | 0x8000);
    }
    return 0;
}

// A scene whose picture is written straight onto the screen board; at
// brightness 0 it draws black, as a sheet drawn at that brightness would.
class PictureScene : public TQelScene {
public:
    void Update() override {}
    void Draw() override
    {
        TNimbraBoard& board = *NimbraDrawInstance->Board();
        ++draws;
        for (int y = 0; y < 240; ++y)
            for (int x = 0; x < 320; ++x) board.SetPixel(x, y, board.Brightness == 0 ? 0 : PicturePixel(picture, x, y));
    }
    Picture picture = Picture::Stripes;
    int draws = 0;
};

bool BoardIs(const TNimbraBoard& board, const std::function<uint16_t(int, int)>& want)
{
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 320; ++x)
            if (board.Pixel(x, y) != want(x, y)) return false;
    return true;
}

// Every distinct screen picture seen at the frame waits of an effect.
class FrameRecorder {
public:
    explicit FrameRecorder(TNimbraBoard& board) : board_(board)
    {
        timer_ = platform::startTimer(1, [this] { sample(); });
    }
    ~FrameRecorder() { platform::stopTimer(timer_); }
    std::vector<std::vector<uint16_t>> frames;

private:
    void sample()
    {
        std::vector<uint16_t> now(320 * 240);
        for (int y = 0; y < 240; ++y) std::copy_n(board_.GetScanLine(y), 320, now.begin() + y * 320);
        if (frames.empty() || frames.back() != now) frames.push_back(std::move(now));
    }
    TNimbraBoard& board_;
    platform::TimerId timer_;
};

// The screen as it stands in each frame wait of an effect, by step: the
// picture of step i is the one seen in the i-th wait.
class StepRecorder {
public:
    explicit StepRecorder(SceneRig& rig) : rig_(rig), start_(rig.mark())
    {
        timer_ = platform::startTimer(1, [this] { sample(); });
    }
    ~StepRecorder() { platform::stopTimer(timer_); }
    // Step -> screen pixels; the first sight of each step.
    std::map<int, std::vector<uint16_t>> steps;

private:
    void sample()
    {
        const int step = rig_.framesSince(start_);
        if (steps.count(step)) return;
        std::vector<uint16_t> now(320 * 240);
        for (int y = 0; y < 240; ++y) std::copy_n(rig_.screen().GetScanLine(y), 320, now.begin() + y * 320);
        steps.emplace(step, std::move(now));
    }
    SceneRig& rig_;
    SceneRig::FrameMark start_;
    platform::TimerId timer_;
};

class Transitions : public ::testing::Test {
protected:
    // Puts a picture on the screen at full brightness, as shown before a
    // transition.
    void show(Picture p)
    {
        scene.picture = p;
        rig.screen().Brightness = 100;
        scene.Draw();
    }
    // Frames taken by f.
    int frames(const std::function<void()>& f)
    {
        rig.draw->ResetTiming();
        const auto start = rig.mark();
        f();
        return rig.framesSince(start);
    }

    SceneRig rig;
    PictureScene scene;
};

TEST_F(Transitions, EveryShowTypeEndsOnTheNewPictureAfterItsFrames)
{
    for (int type = 0; type <= 22; ++type) {
        SCOPED_TRACE(testing::Message() << "type " << type);
        show(Picture::Stripes);
        scene.picture = Picture::Rings;
        const int taken = frames([&] { scene.ShowScreen(uint8_t(type)); });
        EXPECT_EQ(taken, type == 19 ? 0 : 41);  // type 0 at full brightness cross-fades
        EXPECT_EQ(rig.screen().Brightness, 100);
        const auto rings = [](int x, int y) { return PicturePixel(Picture::Rings, x, y); };
        const auto stripes = [](int x, int y) { return PicturePixel(Picture::Stripes, x, y); };
        if (type >= 20) {
            // Nothing copied: the old picture until the next draw.
            EXPECT_TRUE(BoardIs(rig.screen(), stripes));
        } else if (type != 18) {
            // (The wave still ripples by a pixel in its last step.)
            EXPECT_TRUE(BoardIs(rig.screen(), rings));
        }
        EXPECT_TRUE(BoardIs(scene.NewBoard, rings));
        EXPECT_TRUE(BoardIs(scene.OldBoard, stripes));
    }
}

TEST_F(Transitions, EveryEraseTypeLeavesTheScreenBlackAtBrightnessZero)
{
    for (int type = 0; type <= 22; ++type) {
        SCOPED_TRACE(testing::Message() << "type " << type);
        show(Picture::Stripes);
        const int taken = frames([&] { scene.EraseScreen(uint8_t(type)); });
        EXPECT_EQ(taken, type == 19 ? 0 : type == 0 ? 34 : 41);
        EXPECT_EQ(rig.screen().Brightness, 0);
        EXPECT_TRUE(BoardIs(rig.screen(), [](int, int) { return uint16_t(0); }));
    }
}

TEST_F(Transitions, ShowingWithTypeZeroAfterAnEraseFadesIn)
{
    show(Picture::Stripes);
    scene.EraseScreen(0);
    scene.picture = Picture::Rings;
    EXPECT_EQ(frames([&] { scene.ShowScreen(0); }), 34);
    EXPECT_EQ(rig.screen().Brightness, 100);
    EXPECT_TRUE(BoardIs(rig.screen(), [](int x, int y) { return PicturePixel(Picture::Rings, x, y); }));
}

TEST_F(Transitions, TheEraseOfTypeTwentyShowsTheUnchangedPictureThroughout)
{
    show(Picture::Stripes);
    FrameRecorder recorder(rig.screen());
    scene.EraseScreen(20);
    // Every frame waited showed the stripes; only the final black drawing differs.
    ASSERT_GE(recorder.frames.size(), 1u);
    for (int y = 0; y < 240; y += 7)
        for (int x = 0; x < 320; x += 5)
            ASSERT_EQ(recorder.frames[0][size_t(y * 320 + x)], PicturePixel(Picture::Stripes, x, y));
    EXPECT_EQ(recorder.frames.size(), 1u);
}

TEST_F(Transitions, RandomBlocksCopyOneHundredTwentyNewBlocksPerStepEachOnce)
{
    for (int type : {1, 2, 3}) {
        SCOPED_TRACE(testing::Message() << "type " << type);
        rig.screen().Brightness = 100;
        std::fill_n(rig.screen().GetScanLine(0), 320 * 240, uint16_t(0));  // old: black
        scene.picture = Picture::Coordinates;  // no pixel of it is 0 but (0, 0)'s cell
        FrameRecorder recorder(rig.screen());
        scene.ShowScreen(uint8_t(type));
        std::vector<int> counts;
        std::vector<int> firstRow;  // mean block row of each step's blocks
        std::vector<bool> before(4800, false);
        for (const auto& frame : recorder.frames) {
            int n = 0;
            long rows = 0, added = 0;
            for (int k = 0; k < 4800; ++k) {
                const int x = (k % 80) * 4 + 3, y = (k / 80) * 4 + 3;  // a pixel that is never 0
                const bool copied = frame[size_t(y * 320 + x)] == PicturePixel(Picture::Coordinates, x, y);
                n += copied;
                if (copied && !before[size_t(k)]) {
                    rows += k / 80;
                    ++added;
                }
                before[size_t(k)] = copied;
            }
            counts.push_back(n);
            if (added) firstRow.push_back(int(rows / added));
        }
        std::vector<int> want;
        for (int i = 1; i <= 40; ++i) want.push_back(120 * i);
        // The first sample may be the black screen before the first step.
        if (!counts.empty() && counts.front() == 0) counts.erase(counts.begin());
        EXPECT_EQ(counts, want);
        ASSERT_EQ(firstRow.size(), 40u);
        if (type == 2) {
            EXPECT_LT(firstRow.front() + 30, firstRow.back()) << "top to bottom";
        }
        if (type == 3) {
            EXPECT_GT(firstRow.front(), firstRow.back() + 30) << "bottom to top";
        }
    }
}

TEST_F(Transitions, TheCrossFadeBlendsEachChannelByItsWeight)
{
    rig.screen().Brightness = 100;
    std::fill_n(scene.OldBoard.GetScanLine(0), 320 * 240, uint16_t((31 << 11) | (0 << 5) | 10));
    std::fill_n(scene.NewBoard.GetScanLine(0), 320 * 240, uint16_t((0 << 11) | (63 << 5) | 31));
    FrameRecorder recorder(rig.screen());
    scene.CrossFade();
    ASSERT_EQ(recorder.frames.size(), 41u);
    for (int i : {0, 10, 20, 40}) {
        SCOPED_TRACE(i);
        const int w = 256 - i * 64 / 10;
        const int r = (31 * w) / 256, g = (63 * (257 - w)) / 256, b = (10 * w + 31 * (257 - w)) / 256;
        EXPECT_EQ(recorder.frames[size_t(i)][1000], uint16_t(r * 2048 + g * 32 + b));
    }
    EXPECT_EQ(recorder.frames[40][0], scene.NewBoard.Pixel(0, 0));
}

TEST_F(Transitions, TheZoomCentresOnThePartyOnlyOnTheField)
{
    // Showing, step 20: the source rectangle is 160x120 at a place that
    // depends on the centre; screen (0, 0) shows its top-left pixel.
    struct PartyAt : TQelgParty {
        int ScreenX() const override { return 40; }
        int ScreenY() const override { return 60; }
    } party;
    QelgParty = &party;
    struct Case {
        int sceneId;
        int left, top;
    } cases[] = {{0, 0, 14}, {6, 80, 54}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sceneId);
        QelgSystem->SceneId = uint8_t(c.sceneId);
        rig.screen().Brightness = 100;
        std::fill_n(rig.screen().GetScanLine(0), 320 * 240, uint16_t(0xFFFF));
        scene.picture = Picture::Coordinates;
        FrameRecorder recorder(rig.screen());
        scene.ShowScreen(16);
        ASSERT_GE(recorder.frames.size(), 21u);
        // frames[0] is the old picture (step 0 copies nothing).
        EXPECT_EQ(recorder.frames[20][0], PicturePixel(Picture::Coordinates, c.left, c.top));
        // Stretched 2x: screen (2, 2) is one source pixel further.
        EXPECT_EQ(recorder.frames[20][2 * 320 + 2], PicturePixel(Picture::Coordinates, c.left + 1, c.top + 1));
    }
    QelgParty = nullptr;
}

TEST_F(Transitions, CumulativeKindsStillCopyInStepsWhosePresentIsSkipped)
{
    for (int type : {5, 9}) {
        SCOPED_TRACE(type);
        show(Picture::Stripes);
        scene.picture = Picture::Rings;
        rig.draw->ResetTiming();
        rig.time.advanceMs(250);  // 15 frames behind: the first steps are not presented
        scene.ShowScreen(uint8_t(type));
        EXPECT_TRUE(BoardIs(rig.screen(), [](int x, int y) { return PicturePixel(Picture::Rings, x, y); }));
    }
    // Type 5 step 0 (rows 0..2) happened while lagging and is kept.
    EXPECT_EQ(rig.screen().Pixel(100, 1), PicturePixel(Picture::Rings, 100, 1));
}

TEST_F(Transitions, PressesDuringATransitionAreDropped)
{
    for (int type : {0, 7}) {
        SCOPED_TRACE(type);
        show(Picture::Stripes);
        testsupport::pushKeyDown(VK_ESCAPE);  // handled in the first frame wait (or by the flush)
        scene.EraseScreen(uint8_t(type));
        rig.input->Update();
        EXPECT_EQ(rig.input->Pressed & IB_CANCEL, 0u);
        testsupport::pushKeyUp(VK_ESCAPE);
        testsupport::pumpEvents();
        rig.input->Update();
    }
}

// Mid-transition pictures: old and new are two pictures in which every 2x2
// cell tells where it came from; each case gives the screen its rule makes
// at step i.
using Pixel = std::function<uint16_t(int, int)>;
using Rule = std::function<uint16_t(int i, int x, int y, const Pixel& o, const Pixel& n)>;
struct StepCase {
    const char* name;
    uint8_t type;
    bool show;
    Rule rule;
};
// The seed the random-block orders are drawn with.
constexpr uint32_t kSeed = 515;

const std::vector<StepCase>& StepCases()
{
    // For the kinds that copy strips of new in every step: whether one of the
    // strips of steps 0..i, starting at first + j * step and `length` long,
    // holds v.
    auto stripsHold = [](int i, int v, int first, int step, int length) {
        for (int j = 0; j <= i; ++j)
            if (v >= first + j * step && v < first + j * step + length) return true;
        return false;
    };
    // The random-block kinds: the order in which the 4x4 blocks are copied,
    // drawn as the transition draws it, and the step each block comes in.
    auto blockSteps = [](int type) {
        testsupport::seedRandom(kSeed);
        std::vector<int> order(4800);
        if (type == 1) {
            for (int p = 0; p < 4800; ++p) order[size_t(p)] = p;
            for (int p = 0; p < 4800; ++p) std::swap(order[size_t(p)], order[size_t(::Random(4800))]);
        } else {
            for (int p = 0; p < 4800; ++p) order[size_t(p)] = type == 2 ? p : 4799 - p;
            for (int p = 800; p <= 3999; ++p) std::swap(order[size_t(p)], order[size_t(p - 800 + ::Random(1600))]);
        }
        std::vector<int> stepOf(4800);
        for (int e = 0; e < 4800; ++e) stepOf[size_t(order[size_t(e)])] = e / 120;
        return stepOf;
    };
    auto blocks = [](std::vector<int> stepOf) -> Rule {
        return [stepOf](int i, int x, int y, const Pixel& o, const Pixel& n) {
            return stepOf[size_t(y / 4 * 80 + x / 4)] <= i ? n(x, y) : o(x, y);
        };
    };
    // The wave of a board at `step`: row y shifted left by
    // d = Trunc(SinByte((y * 256 div 32 + step * 16) mod 256) * 2 * step),
    // black where nothing comes in.
    auto wave = [](const Pixel& from, int step, int x, int y) {
        const int d = int(std::trunc(SinByte(uint8_t((y * 256 / 32 + step * 16) % 256)) * 2 * step));
        return x + d >= 0 && x + d < 320 ? from(x + d, y) : uint16_t(0);
    };
    static const std::vector<StepCase> cases = {
        {"random blocks", 1, true, blocks(blockSteps(1))},
        {"blocks in reading order", 2, true, blocks(blockSteps(2))},
        {"blocks in reverse order", 3, false, blocks(blockSteps(3))},
        // Blinds: band k gets one more row every 5 steps, from its bottom
        // row up when showing, from its top row down when erasing.
        {"blinds show", 4, true,
         [](int i, int x, int y, const Pixel& o, const Pixel& n) { return y % 8 >= 7 - i / 5 ? n(x, y) : o(x, y); }},
        {"blinds erase", 4, false,
         [](int i, int x, int y, const Pixel& o, const Pixel& n) { return y % 8 <= i / 5 ? n(x, y) : o(x, y); }},
        {"strips", 5, true,
         [=](int i, int x, int y, const Pixel& o, const Pixel& n) {
             const bool in = stripsHold(i, y, 0, 6, 3) || stripsHold(i, y, 237, -6, 3);
             return in ? n(x, y) : o(x, y);
         }},
        {"columns", 6, false,
         [=](int i, int x, int y, const Pixel& o, const Pixel& n) {
             const bool in = stripsHold(i, x, 0, 8, 4) || stripsHold(i, x, 316, -8, 4);
             return in ? n(x, y) : o(x, y);
         }},
        {"edges inward", 7, true,
         [=](int i, int x, int y, const Pixel& o, const Pixel& n) {
             const bool in = stripsHold(i, y, 0, 3, 3) || stripsHold(i, y, 240, -3, 3) ||
                             stripsHold(i, x, 0, 4, 4) || stripsHold(i, x, 320, -4, 4);
             return in ? n(x, y) : o(x, y);
         }},
        {"centre outward", 8, true,
         [](int i, int x, int y, const Pixel& o, const Pixel& n) {
             const bool in = x >= 160 - 4 * i && x < 160 + 4 * i && y >= 120 - 3 * i && y < 120 + 3 * i;
             return in ? n(x, y) : o(x, y);
         }},
        {"up", 9, true,
         [](int i, int x, int y, const Pixel& o, const Pixel& n) {
             return y < 240 - 6 * i ? o(x, y + 6 * i) : n(x, y - 240 + 6 * i);
         }},
        {"down", 10, false,
         [](int i, int x, int y, const Pixel& o, const Pixel& n) {
             return y < 6 * i ? n(x, y - 6 * i + 240) : o(x, y - 6 * i);
         }},
        {"left", 11, true,
         [](int i, int x, int y, const Pixel& o, const Pixel& n) {
             return x < 320 - 8 * i ? o(x + 8 * i, y) : n(x - 320 + 8 * i, y);
         }},
        {"right", 12, true,
         [](int i, int x, int y, const Pixel& o, const Pixel& n) {
             return x < 8 * i ? n(x - 8 * i + 320, y) : o(x - 8 * i, y);
         }},
        // Vertical split: the new halves close in from the top and the
        // bottom; erasing, the old halves move apart from the middle.
        {"split show", 13, true,
         [](int i, int x, int y, const Pixel& o, const Pixel& n) {
             if (y < 3 * i) return n(x, y + 120 - 3 * i);
             if (y >= 240 - 3 * i) return n(x, y - (240 - 3 * i) + 120);
             return o(x, y);
         }},
        {"split erase", 13, false,
         [](int i, int x, int y, const Pixel& o, const Pixel& n) {
             if (y < 120 - 3 * i) return o(x, y + 3 * i);
             if (y >= 120 + 3 * i) return o(x, y - 3 * i);
             return n(x, y);
         }},
        // The horizontal split, the same with columns.
        {"columns show", 14, true,
         [](int i, int x, int y, const Pixel& o, const Pixel& n) {
             if (x < 4 * i) return n(x + 160 - 4 * i, y);
             if (x >= 320 - 4 * i) return n(x - (320 - 4 * i) + 160, y);
             return o(x, y);
         }},
        {"columns erase", 14, false,
         [](int i, int x, int y, const Pixel& o, const Pixel& n) {
             if (x < 160 - 4 * i) return o(x + 4 * i, y);
             if (x >= 160 + 4 * i) return o(x - 4 * i, y);
             return n(x, y);
         }},
        // Four-way split: the quarters of new come in from the corners; of
        // old, go out to them.
        {"quarters show", 15, true,
         [](int i, int x, int y, const Pixel& o, const Pixel& n) {
             const bool left = x < 4 * i, right = x >= 320 - 4 * i, top = y < 3 * i, bottom = y >= 240 - 3 * i;
             const int sx = left ? x + 160 - 4 * i : x - (320 - 4 * i) + 160;
             const int sy = top ? y + 120 - 3 * i : y - (240 - 3 * i) + 120;
             return (left || right) && (top || bottom) ? n(sx, sy) : o(x, y);
         }},
        {"quarters erase", 15, false,
         [](int i, int x, int y, const Pixel& o, const Pixel& n) {
             const bool left = x < 160 - 4 * i, right = x >= 160 + 4 * i, top = y < 120 - 3 * i,
                        bottom = y >= 120 + 3 * i;
             const int sx = left ? x + 4 * i : x - 4 * i;
             const int sy = top ? y + 3 * i : y - 3 * i;
             return (left || right) && (top || bottom) ? o(sx, sy) : n(x, y);
         }},
        {"wave show", 18, true, [=](int i, int x, int y, const Pixel&, const Pixel& n) { return wave(n, 41 - i, x, y); }},
        {"wave erase", 18, false, [=](int i, int x, int y, const Pixel& o, const Pixel&) { return wave(o, i + 1, x, y); }},
    };
    return cases;
}

class TransitionSteps : public Transitions, public ::testing::WithParamInterface<size_t> {};

// The screen in the middle of a transition, pixel by pixel, against the
// picture the transition's rule gives for that step.
TEST_P(TransitionSteps, MidTransitionPicturesFollowTheirRules)
{
    const StepCase& c = StepCases()[GetParam()];
    const Pixel oldAt = [](int x, int y) { return PicturePixel(Picture::Coordinates, x, y); };
    const Pixel newAt = [](int x, int y) { return PicturePixel(Picture::MarkedCoordinates, x, y); };
    const Pixel black = [](int, int) { return uint16_t(0); };
    scene.picture = Picture::Coordinates;
    rig.screen().Brightness = 100;
    scene.Draw();
    if (c.show) scene.picture = Picture::MarkedCoordinates;
    rig.draw->ResetTiming();
    testsupport::seedRandom(kSeed);
    StepRecorder recorder(rig);
    if (c.show) scene.ShowScreen(c.type);
    else scene.EraseScreen(c.type);
    const Pixel& n = c.show ? newAt : black;
    for (int i = 0; i <= 40; ++i) {
        ASSERT_TRUE(recorder.steps.count(i)) << "step " << i;
        const std::vector<uint16_t>& f = recorder.steps[i];
        int wrong = 0, firstX = -1, firstY = -1;
        for (int y = 0; y < 240; ++y)
            for (int x = 0; x < 320; ++x)
                if (f[size_t(y * 320 + x)] != c.rule(i, x, y, oldAt, n) && wrong++ == 0) {
                    firstX = x;
                    firstY = y;
                }
        EXPECT_EQ(wrong, 0) << "step " << i << ", first at " << firstX << "," << firstY;
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, TransitionSteps, ::testing::Range(size_t(0), StepCases().size()),
                         [](const ::testing::TestParamInfo<size_t>& info) {
                             std::string name = StepCases()[info.param].name;
                             for (char& ch : name)
                                 if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             return name;
                         });

// Each mosaic frame has blocks of its size shifted by a phase drawn anew for
// the frame: Random(size) + size div 2.
TEST_F(Transitions, MosaicFramesTakeARandomPhaseEach)
{
    const auto oldAt = [](int x, int y) { return PicturePixel(Picture::Coordinates, x, y); };
    const auto newAt = [](int x, int y) { return PicturePixel(Picture::MarkedCoordinates, x, y); };
    for (bool showing : {true, false}) {
        SCOPED_TRACE(showing ? "show" : "erase");
        const uint32_t seed = showing ? 77 : 78;
        // The phases the transition will draw, step by step.
        testsupport::seedRandom(seed);
        std::vector<int> phase;
        for (int i = 0; i < 41; ++i) {
            const int size = showing ? 41 - i : i + 1;
            phase.push_back(::Random(size) + size / 2);
        }
        scene.picture = Picture::Coordinates;
        rig.screen().Brightness = 100;
        scene.Draw();
        if (showing) scene.picture = Picture::MarkedCoordinates;
        rig.draw->ResetTiming();
        testsupport::seedRandom(seed);
        StepRecorder recorder(rig);
        if (showing) scene.ShowScreen(17);
        else scene.EraseScreen(17);
        const auto& from = showing ? newAt : oldAt;
        std::set<int> offsets;
        for (int i = 0; i < 41; ++i) {
            ASSERT_TRUE(recorder.steps.count(i)) << "step " << i;
            const std::vector<uint16_t>& f = recorder.steps[i];
            const int size = showing ? 41 - i : i + 1;
            const int p = phase[size_t(i)];
            offsets.insert(p - size / 2);
            auto source = [&](int v, int limit) { return std::clamp(((v + p) / size) * size - size / 2, 0, limit); };
            int wrong = 0;
            for (int y = 0; y < 240; ++y)
                for (int x = 0; x < 320; ++x) wrong += f[size_t(y * 320 + x)] != from(source(x, 319), source(y, 239));
            EXPECT_EQ(wrong, 0) << "step " << i << " (block size " << size << ", phase " << p << ")";
        }
        EXPECT_GT(offsets.size(), 5u) << "the phases differ from frame to frame";
    }
}

TEST_F(Transitions, MosaicAndWaveShapes)
{
    scene.picture = Picture::Coordinates;
    scene.Draw();
    CopyBoardPixels(scene.NewBoard, rig.screen());
    // Blocks of 8: every pixel of an aligned-to-phase block has one colour.
    scene.DrawMosaic(scene.NewBoard, 8);
    int blocks = 0;
    for (int y = 0; y < 240; ++y)
        for (int x = 1; x < 320; ++x)
            if (rig.screen().Pixel(x, y) != rig.screen().Pixel(x - 1, y)) ++blocks;
    // 320 / 8 = 40 blocks a row, so at most 40 colour changes a row.
    EXPECT_LE(blocks, 240 * 40);
    EXPECT_GE(blocks, 240 * 39);
    // The wave of step 5: row 0 at angle 80 shifts by trunc(sin(80 pi/128) * 10) = 9 to the left.
    scene.DrawWave(scene.NewBoard, 5);
    EXPECT_EQ(rig.screen().Pixel(0, 0), scene.NewBoard.Pixel(9, 0));
    EXPECT_EQ(rig.screen().Pixel(319, 0), 0);
    // Row 16 (half a period on) shifts right by 9, black on the left.
    EXPECT_EQ(rig.screen().Pixel(9, 16), scene.NewBoard.Pixel(0, 16));
    EXPECT_EQ(rig.screen().Pixel(0, 16), 0);
}

TEST_F(Transitions, PicturesOfTransitionFrames)
{
    // A strip of steps 8, 16, 24 and 32 for a few types, 160x120 each.
    const int types[] = {1, 5, 8, 13, 15, 16, 17, 18};
    const int steps[] = {8, 16, 24, 32};
    const int cw = 160, ch = 120;
    std::vector<uint8_t> rgb(size_t(cw * 4 * ch * std::size(types) * 3));
    for (size_t t = 0; t < std::size(types); ++t) {
        show(Picture::Stripes);
        scene.picture = Picture::Rings;
        FrameRecorder recorder(rig.screen());
        scene.ShowScreen(uint8_t(types[t]));
        ASSERT_GE(recorder.frames.size(), 33u) << types[t];
        for (size_t s = 0; s < std::size(steps); ++s) {
            // Every step of these types changes the screen: frames[k] is about step k.
            const auto& f = recorder.frames[size_t(steps[s])];
            for (int y = 0; y < ch; ++y)
                for (int x = 0; x < cw; ++x) {
                    uint8_t* out = &rgb[((size_t(t) * ch + y) * cw * 4 + s * cw + x) * 3];
                    testsupport::rgb565ToRgb(f[size_t(y * 2 * 320 + x * 2)], out[0], out[1], out[2]);
                }
        }
    }
    EXPECT_TRUE(testsupport::writePng24(testsupport::testOutputFolder() + "scene_transitions.png", rgb, cw * 4,
                                        ch * int(std::size(types))));
}

}  // namespace
