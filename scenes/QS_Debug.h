#pragma once
// The debug scene (scene id 8): the test-play editor of switches and
// variables. The left window lists ten ranges of ten ids (a block of 100),
// the right window the ten ids of the selected range with their names and
// values; decision toggles a switch or opens an eight-cell editor of a
// variable's value (sign and seven digits). Cancel from the left window
// leaves, back to the battle when a troop exists, else to the field.
//
// Where the player was browsing (mode, pages, right cursor) lives in
// module state that no reset touches, so it is the same at the next visit,
// even after a return to the title.
#include <cstdint>
#include <string>

#include "scenes/GameWindows.h"
#include "scenes/QS_Scene.h"

// 0 switches, 1 variables.
extern uint8_t DebugMode;
// Page p shows the ids 10p + 1 .. 10p + 10: p div 10 is the block of 100 on
// the left, p mod 10 the selected range.
extern int32_t DebugSwitchPage;
extern int32_t DebugVariablePage;
// Row of the right window kept from the last visit.
extern int32_t DebugRightCursor;

// The page of the current mode.
int32_t& DebugPage();
// The number of switches or variables of the database's tables.
int DebugSwitchCount();
int DebugVariableCount();

// The ten ranges of the block shown.
class TQelDebugLeftWindow : public TQelWindow {
public:
    using TQelWindow::Setup;
    void Setup();
    void Refresh() override;
};

// The ten ids of the selected range with their names and values.
class TQelDebugRightWindow : public TQelWindow {
public:
    using TQelWindow::Setup;
    void Setup();
    void Refresh() override;
};

// The value being edited: the sign cell and seven digit cells.
class TQelDebugValueWindow : public TQelWindow {
public:
    int32_t Value = 0;

    void Open();
    // "+" or "-" followed by the absolute value as seven digits.
    std::string Text() const;
    void Update() override;
    void Draw() override;
};

class TQelDebugScene : public TQelScene {
public:
    TQelDebugScene();
    ~TQelDebugScene() override;

    TQelDebugLeftWindow RangeWindow;
    TQelDebugRightWindow EntryWindow;
    TQelDebugValueWindow ValueWindow;

    void Reset() override;
    void Open();
    // Back to the battle or the field, without a fade.
    void Leave();
    void Update() override;
    void Draw() override;

private:
    // The next or previous block of 100, from the last block of one mode
    // to the first of the other.
    void NextBlock();
    void PreviousBlock();
};

extern TQelDebugScene* DebugScene;
