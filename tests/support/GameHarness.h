#pragma once
// Running the whole player inside a test (header only: it calls into the
// app layer, which only the test programs that link it have).
//
//   testsupport::VirtualClockScope time;
//   testsupport::GameSession game(folder, {"Normal", "ShowTitle", "Window"});
//   game.runFrames(30);                 // 30 passes of the main loop
//   game.holdKey(VK_RETURN, 3);
//   testsupport::pushKeyDown(VK_F12); testsupport::pushKeyUp(VK_F12);
//   game.runFrames(1);                  // resets (game.resets() counts them)
//   auto hash = testsupport::frameHash(*game.board());
//
// The session starts the game as the program does (FormCreate, FormShow,
// then the main loop's ResetGame) and runs the main loop pass by pass; a
// reset (F12, a return to the title) starts the game again as the idle
// handler would. Use a virtual clock, so no pass really waits.
#include <string>
#include <utility>
#include <vector>

#include "app/GameDataUnit.h"
#include "database/QD_Resource.h"
#include "platform/Events.h"
#include "tests/support/KeyPress.h"

namespace testsupport {

class GameSession {
public:
    // gameFolder: the folder the executable would lie in (trailing '/').
    GameSession(const std::string& gameFolder, std::vector<std::string> arguments)
    {
        platform::clearTerminated();
        GameFolder = gameFolder;
        CommandLineArguments = std::move(arguments);
        try {
            CreateMainForm();
            NimbraDrawInstance->InIdle = true;  // inside the game loop, as the idle handler has it
            restart();
        } catch (...) {
            DestroyMainForm();
            throw;
        }
    }
    ~GameSession()
    {
        if (NimbraDrawInstance) NimbraDrawInstance->InIdle = false;
        DestroyMainForm();
        platform::clearTerminated();
    }
    GameSession(const GameSession&) = delete;
    GameSession& operator=(const GameSession&) = delete;

    // Runs n passes of the main loop. Returns false when the program ended
    // (the window was closed, a battle test finished).
    bool runFrames(int n)
    {
        for (int i = 0; i < n; ++i) {
            if (ended_) return false;
            try {
                if (!MainLoopContinues()) {
                    FormQelGameMain->Close();
                    ended_ = true;
                    return false;
                }
                MainLoopPass();
            } catch (const ENimbraDrawReset&) {
                ++resets_;
                restart();
            } catch (const ENimbraDrawAbort&) {
                ended_ = true;
                return false;
            }
        }
        return true;
    }

    // Holds a key over n passes: the press is handled in the first pass's
    // frame wait, the release in the wait of the pass after the last.
    bool holdKey(int vk, int n)
    {
        pushKeyDown(vk);
        bool running = runFrames(n);
        pushKeyUp(vk);
        return running;
    }

    TNimbraBoard* board() const { return NimbraDrawInstance ? NimbraDrawInstance->Board() : nullptr; }
    TNimbraDraw& draw() const { return *NimbraDrawInstance; }
    int resets() const { return resets_; }
    bool ended() const { return ended_; }

private:
    int resets_ = 0;
    bool ended_ = false;

    void restart()
    {
        for (;;) {
            try {
                FormQelGameMain->ResetGame();
                return;
            } catch (const ENimbraDrawReset&) {
                ++resets_;
            } catch (const ENimbraDrawAbort&) {
                ended_ = true;
                return;
            }
        }
    }
};

}  // namespace testsupport
