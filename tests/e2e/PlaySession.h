#pragma once
// Playing the sample game through the main loop as a player would: a copy
// of the game folder per test (so saves stay the test's own), key taps seen
// by one update, messages read to their end, and a record of the screen
// brightness at every present for the fade ramps.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/GameDataUnit.h"
#include "database/QD_Resource.h"
#include "media/AudioSonovar.h"
#include "platform/AudioDevice.h"
#include "media/Sonovar.h"
#include "media/WavePlayer.h"
#include "platform/Keys.h"
#include "platform/Registry.h"
#include "platform/Window.h"
#include "scenes/GameWindows.h"
#include "state/QGD_Map.h"
#include "state/QGD_System.h"
#include "tests/support/GameHarness.h"
#include "tests/support/KeyPress.h"
#include "tests/support/TempFolder.h"
#include "tests/support/VirtualTime.h"
#include "interpreter/QGD_Scripter.h"

namespace e2e {

class PlayFixture : public ::testing::Test {
protected:
    PlayFixture()
    {
        std::filesystem::copy(std::string(VELMOR_BINARY_DIR) + "/game", folder.path() + "game",
                              std::filesystem::copy_options::recursive);
        ProductRegistry.setPath(settings.path() + "Tessary.ini");
        ProductRegistry.create();
        platform::releaseAllKeys();
        testsupport::pumpEvents();
        testsupport::seedRandom();
        // Nothing mixes the sound away while the test looks: a sound that
        // started is still playing when it is checked, however slowly the
        // machine runs the frames.
        platform::AudioDevice::instance().setOffline(true, 48000);
        platform::Window::setPresentObserver([this] {
            if (NimbraDrawInstance && NimbraDrawInstance->Board())
                brightness.push_back(NimbraDrawInstance->Board()->Brightness);
        });
    }
    ~PlayFixture() override
    {
        platform::Window::setPresentObserver(nullptr);
        game.reset();
        platform::AudioDevice::instance().setOffline(false);
        ProductRegistry.setPath("");
        GameFolder.clear();
    }

    std::string gameFolder() const { return folder.path() + "game/"; }
    void start(std::vector<std::string> arguments)
    {
        game = std::make_unique<testsupport::GameSession>(gameFolder(), std::move(arguments));
    }
    testsupport::GameSession& session() { return *game; }

    void run(int frames) { game->runFrames(frames); }
    // One press of a key, seen by one update.
    void tap(int vk)
    {
        game->holdKey(vk, 1);
        game->runFrames(1);
    }
    // Runs frames until the condition holds; false when it did not within
    // the limit.
    bool runUntil(const std::function<bool()>& done, int limit = 2000)
    {
        for (int i = 0; i < limit; ++i) {
            if (done()) return true;
            game->runFrames(1);
        }
        return done();
    }
    // The message window fully open with every line typed.
    static bool messageTyped()
    {
        TQelMessageWindow* w = MessageWindowInstance;
        return w && w->IsVisible() && w->OpenStep == 8 && w->CloseStep == 0 && w->CurrentLine >= w->LineCount();
    }
    // Waits for the message to be typed and closes it with the decision key.
    bool readMessage()
    {
        if (!runUntil(messageTyped)) return false;
        tap(VK_RETURN);
        return true;
    }
    // Reads messages until the main interpreter has had nothing to run and
    // no message has shown for 30 frames.
    void readAll(int limit = 3000)
    {
        int idle = 0;
        for (int i = 0; i < limit && idle < 30; ++i) {
            if (messageTyped()) {
                tap(VK_RETURN);
                idle = 0;
                continue;
            }
            const bool busy = QelgScripter->IsRunning() || MessageWindowInstance->IsVisible();
            idle = busy ? 0 : idle + 1;
            run(1);
        }
    }
    // Whether the sound file of that name (folder "Sound") is playing.
    static bool soundPlaying(const std::string& name)
    {
        const std::string path = FindResourceFile(name, "Sound", SoundExtensions);
        if (!SonovarInstance || !SonovarInstance->Wave) return false;
        const int slot = SonovarInstance->FindSoundSlot(path);
        return slot >= 0 && SonovarInstance->Wave->GetSound(slot)->IsPlaying();
    }
    // The brightness at each present since the mark.
    size_t mark() const { return brightness.size(); }
    std::vector<int> since(size_t m) const { return {brightness.begin() + std::ptrdiff_t(m), brightness.end()}; }
    // Whether `ramp` occurs in `seen` as consecutive presents.
    static bool contains(const std::vector<int>& seen, const std::vector<int>& ramp)
    {
        return std::search(seen.begin(), seen.end(), ramp.begin(), ramp.end()) != seen.end();
    }
    // The brightness levels of a fade strictly between from and to:
    // from + step, from + 2 step, ... (the frame at the end level itself is
    // not always presented: a black screen is the window's own).
    static std::vector<int> ramp(int from, int to, int step)
    {
        std::vector<int> r;
        for (int v = from + step; step > 0 ? v < to : v > to; v += step) r.push_back(v);
        return r;
    }

    testsupport::VirtualClockScope time;
    testsupport::TempFolder settings;
    testsupport::TempFolder folder;
    std::unique_ptr<testsupport::GameSession> game;
    std::vector<int> brightness;
};

}  // namespace e2e
