#pragma once
// The name-entry scene (scene id 4): the player types a new name for a hero
// on a grid of characters with a letter page and a symbol page. Decision
// appends the entry under the cursor, cancel deletes two bytes, "<Done>"
// stores the name in the hero and returns to the field. The event command
// sets the hero, the first page and whether to start from the hero's
// current name before switching the scene.
#include <cstdint>
#include <string>

#include "media/NimbraSheet.h"
#include "scenes/GameWindows.h"
#include "scenes/QS_Scene.h"

// The name typed so far in six cells of two bytes, with a cursor cell after
// the last one.
class TQelNameViewWindow : public TQelWindow {
public:
    std::string Name;

    using TQelWindow::Setup;
    void Setup();
    void SetName(const std::string& text);
    void Refresh() override;
};

// The character grid: 9 rows of 10 entries of the current page.
class TQelNameInputWindow : public TQelWindow {
public:
    static constexpr int Rows = 9;
    static constexpr int ColumnCount = 10;

    int32_t Column = 0;
    int32_t Row = 0;
    int32_t Page = 0;  // 0 letters, 1 symbols

    using TQelWindow::Setup;
    void Setup();
    void SetPage(int page);
    void Refresh() override;
    void SetCursorCell(int column, int row);
    void Update() override;

    // The entry of a cell of a page; nullptr for a cell without one.
    static const char* EntryAt(int page, int column, int row);
    // The text x of a column (the right half of the grid lies 6 further).
    static int CellX(int column) { return 24 * column + (column < 5 ? 8 : 14); }
};

class TQelNameScene : public TQelScene {
public:
    // The two command cells of row 8.
    static constexpr int PageColumn = 6;
    static constexpr int DoneColumn = 8;
    static constexpr int CommandRow = 8;
    // Typing is refused once the name is longer than this.
    static constexpr size_t MaxTypedLength = 10;
    // A name of this length moves the cursor to "<Done>".
    static constexpr size_t FullLength = 12;

    TQelNameScene();
    ~TQelNameScene() override;

    TQelWindow FaceFrameWindow;
    TQelNameViewWindow NameWindow;
    TQelNameInputWindow GridWindow;
    TNimbraSheet FaceSheet;  // 48x48, transparent
    // Set by the event command.
    int32_t HeroId = 0;
    int32_t Page = 0;
    int32_t ShowCurrentName = 0;

    void Reset() override;
    void Open();
    void Close();
    void Update() override;
    void Draw() override;
};

extern TQelNameScene* NameScene;
