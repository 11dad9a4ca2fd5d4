#pragma once
// What the scene and window tests stand on: a virtual clock, a display at 60
// frames per second in a (dummy) window, the input poller, a database at its
// reset values and the system record with a small system graphic drawn
// here, whose every region has colours of its own:
//   background (0..31, 0..31)   indices 2..5 in bands of 8 rows
//   frame      (32..63, 0..31)  a 2-pixel ring of index 6, transparent inside
//   arrows     (40..55, 8..23)  index 7
//   cursor     (64..127, 0..31) two frames, rings of index 8 and 9
//   text       (y 48..79)       colour c has index 10 + c; shadow index 1
#include <cstdint>
#include <memory>
#include <string>

#include "app/GameDataUnit.h"
#include "database/QD_Database.h"
#include "database/QD_Resource.h"
#include "media/MultiInput.h"
#include "media/NimbraDraw.h"
#include "platform/Events.h"
#include "platform/Keys.h"
#include "state/QGD_System.h"
#include "tests/support/KeyPress.h"
#include "tests/support/TempFolder.h"
#include "tests/support/VirtualTime.h"
#include "tools/kit/ImageFiles.h"

namespace scenetest {

// RGB565 of the rig's palette entries.
inline uint16_t Rgb565(int r, int g, int b) { return uint16_t(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3)); }

struct PaletteEntry {
    int r, g, b;
};
inline PaletteEntry RigColor(int index)
{
    switch (index) {
    case 0: return {255, 0, 255};
    case 1: return {0, 0, 0};
    case 2: return {16, 32, 96};
    case 3: return {24, 48, 128};
    case 4: return {32, 64, 160};
    case 5: return {40, 80, 192};
    case 6: return {224, 224, 232};
    case 7: return {248, 216, 40};
    case 8: return {255, 255, 255};
    case 9: return {128, 128, 128};
    case 10: return {248, 248, 248};
    case 11: return {248, 224, 96};
    case 13: return {136, 136, 136};
    default: return {(index * 37) & 255, (index * 91) & 255, (index * 53) & 255};
    }
}
inline uint16_t RigRgb565(int index)
{
    const PaletteEntry c = RigColor(index);
    return Rgb565(c.r, c.g, c.b);
}

inline tools::IndexedImage RigSystemGraphic()
{
    tools::IndexedImage image;
    image.width = 160;
    image.height = 80;
    image.pixels.assign(160 * 80, 0);
    auto set = [&](int x, int y, int index) { image.pixels[size_t(y * 160 + x)] = uint8_t(index); };
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) set(x, y, 2 + y / 8);
    auto ring = [&](int left, int index) {
        for (int y = 0; y < 32; ++y)
            for (int x = left; x < left + 32; ++x)
                if (x < left + 2 || x >= left + 30 || y < 2 || y >= 30) set(x, y, index);
    };
    ring(32, 6);
    for (int y = 8; y < 24; ++y)
        for (int x = 40; x < 56; ++x) set(x, y, 7);
    ring(64, 8);
    ring(96, 9);
    set(0, 32, 1);
    set(16, 32, 1);
    for (int y = 48; y < 80; ++y)
        for (int x = 0; x < 160; ++x) set(x, y, 10 + (x / 16) + 10 * ((y - 48) / 16));
    for (int i = 0; i < 256; ++i) {
        const PaletteEntry c = RigColor(i);
        image.palette.insert(image.palette.end(), {uint8_t(c.r), uint8_t(c.g), uint8_t(c.b)});
    }
    return image;
}

class SceneRig {
public:
    SceneRig()
    {
        platform::clearTerminated();
        platform::setActive(true);
        platform::releaseAllKeys();
        testsupport::pumpEvents();
        testsupport::seedRandom(4242);
        GameFolder = game.path();
        ProductRegistry.setPath(game / "cfg/Tessary.ini");
        tools::writeImageFile(game.write("System/RigSkin.png"), tools::encodePng8(RigSystemGraphic()));
        root = std::make_unique<TQelDatabaseRoot>();
        CreateSystemRecord();
        QelgSystem->SetSystemGraphic("RigSkin", 0, 0);
        draw = std::make_unique<TNimbraDraw>(&form);
        draw->SetFrameRate(60);
        draw->SetMaxLag(20);
        draw->SetScreenZoom(false);
        draw->SetScreenMode(smWindow);
        draw->Start();
        draw->ResetTiming();
        NimbraDrawInstance = draw.get();
        input = std::make_unique<TMultiInput>();
        MultiInputInstance = input.get();
    }
    ~SceneRig()
    {
        MultiInputInstance = nullptr;
        input.reset();
        NimbraDrawInstance = nullptr;
        draw.reset();
        FreeSystemRecord();
        root.reset();
        GameFolder.clear();
        ProductRegistry.setPath("");
        platform::releaseAllKeys();
        platform::clearTerminated();
    }
    SceneRig(const SceneRig&) = delete;
    SceneRig& operator=(const SceneRig&) = delete;

    TNimbraBoard& screen() { return *draw->Board(); }

    // A place in the display's frame schedule; framesSince counts the frame
    // waits after it (the schedule must not restart in between).
    struct FrameMark {
        int64_t base;
        int32_t count;
    };
    FrameMark mark() const { return {draw->FrameBase, draw->FrameCount}; }
    int framesSince(FrameMark m) const
    {
        return int((draw->FrameBase - m.base) / 1000 * 60) + draw->FrameCount - m.count;
    }

    testsupport::VirtualClockScope time;
    testsupport::TempFolder game;
    TForm form;
    std::unique_ptr<TQelDatabaseRoot> root;
    std::unique_ptr<TNimbraDraw> draw;
    std::unique_ptr<TMultiInput> input;
};

}  // namespace scenetest
