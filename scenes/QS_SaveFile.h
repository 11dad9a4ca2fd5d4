#pragma once
// The save and load scene (scene id 5): the fifteen save slots, three panels
// at a time under a prompt line, scrolled by whole panels. In save mode the
// game is written into the chosen slot; in load mode the chosen slot's game
// replaces the running one and the field takes over.
//
// Whoever opens the scene sets SaveMode (and FromMenu) before setting the
// scene id to 5.
#include <array>
#include <memory>

#include "media/NimbraSheet.h"
#include "scenes/GameWindows.h"
#include "scenes/QS_Scene.h"

// One slot's panel: its label, and for a slot holding a game the leader's
// name, level and HP and the faces of up to four members.
class TQelSaveFileWindow : public TQelWindow {
public:
    static constexpr int FaceSize = 48;

    TQelSaveFileWindow();

    int32_t Slot = 0;
    // The save time read from the slot's header; 0 for an empty slot.
    double SaveTime = 0;
    std::array<std::unique_ptr<TNimbraSheet>, 4> Faces;

    // Lays the panel out and fills it from the slot's header (an empty or
    // unreadable slot shows its label only).
    void ShowSlot(int slot, bool saveMode);
    void Draw() override;
};

class TQelSaveFileScene : public TQelScene {
public:
    static constexpr int SlotCount = 15;
    static constexpr int PanelHeight = 64;
    static constexpr int VisiblePanels = 3;
    static constexpr int ScrollStep = 8;  // pixels a frame

    TQelSaveFileScene();
    ~TQelSaveFileScene() override;

    TQelHelpWindow HelpWindow;
    std::array<TQelSaveFileWindow, SlotCount> SlotWindows;
    bool SaveMode = false;
    // Opened from the menu, which it goes back to; the menu clears it.
    bool FromMenu = false;
    int32_t TopSlot = 1;     // 1..13
    int32_t CursorSlot = 1;  // 1..15
    int32_t FrameCounter = 0;
    int32_t ScrollOffset = 0;  // pixels of the scroll still to go

    void Reset() override;
    void Open();
    void Close();
    void Update() override;
    void Draw() override;

    TQelSaveFileWindow& Panel(int slot) { return SlotWindows[size_t(slot - 1)]; }
    // The screen y of a slot's panel.
    int PanelY(int slot) const { return PanelHeight * (slot - TopSlot) + 40 - ScrollOffset; }

private:
    void MoveCursorTo(int slot);
    void SaveToCursorSlot();
    void LoadCursorSlot();
};

extern TQelSaveFileScene* SaveFileScene;
