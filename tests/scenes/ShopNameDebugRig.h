#pragma once
// What the shop, name-entry and debug scene tests stand on: the window
// world (heroes, party, map, block glyphs, sounds that name themselves) and
// one scene driven as the main loop drives it, one frame at a time, with
// keys pushed as a player presses them.
#include <set>
#include <string>

#include "tests/scenes/MessageWindowRig.h"
#include "tests/support/KeyPress.h"

namespace scenekeys {

using Sounds = std::set<std::string>;

template <class Scene, int SceneId>
class SceneKeys : public messagetest::WindowWorld {
protected:
    SceneKeys() { QelgSystem->SceneId = SceneId; }

    // One pass of the main loop for the scene: the frame count, the input
    // poll, the update and, while the scene is still the current one, its
    // drawing.
    void frame()
    {
        QelgSystem->FrameCount += 1;
        rig.input->Update();
        scene.Update();
        if (QelgSystem->SceneId == SceneId) scene.Draw();
    }
    // A key pressed and released around one frame.
    void tap(int vk)
    {
        testsupport::pushKeyDown(vk);
        testsupport::pumpEvents();
        frame();
        testsupport::pushKeyUp(vk);
        testsupport::pumpEvents();
    }
    // The system sounds that one tap plays.
    Sounds tapSounds(int vk)
    {
        return soundsOf([&] { tap(vk); });
    }

    Scene scene;
};

}  // namespace scenekeys
