#pragma once
// The window kit: TQelWindow, the base of every window of the game (menus,
// lists, status panels, the message window, the battle windows), and its
// common subclasses.
//
// A window is a rectangle of the screen with a skin drawn from the system
// graphic, a grid of items in columns and rows, an optional blinking cursor
// moved by the direction keys (with the cursor sound), smooth scrolling by
// whole rows and an opening and closing animation that squashes it
// vertically. Its owner calls Setup to place and show it, Update once per
// frame while it is on screen and Draw in its drawing step.
//
// Contents are rendered once into ContentsSheet, a ring of VisibleRows + 1
// row slots, and copied cell by cell onto ComposedSheet (the skin with the
// contents in it), which Draw stretches onto the screen. A scroll draws only
// the row that comes into view, into the slot of the row that has just left.
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "interpreter/QGD_BranchTarget.h"
#include "media/NimbraSheet.h"

class TQelWindow {
public:
    // Creates the four (empty) sheets; one column.
    TQelWindow();
    virtual ~TQelWindow();
    TQelWindow(const TQelWindow&) = delete;
    TQelWindow& operator=(const TQelWindow&) = delete;

    int32_t Columns = 1;
    TNimbraSheet ComposedSheet;  // what is shown; Width > 0 exactly while visible
    TNimbraSheet SkinSheet;      // untouched copy of the skin
    TNimbraSheet ContentsSheet;  // Width x (Height + RowHeight), the row ring
    int32_t X = 0, Y = 0, Width = 0, Height = 0;
    int32_t ColumnWidth = 0;
    int32_t RowHeight = 16;
    int32_t VisibleRows = 0;
    int32_t OriginX = 8;
    int32_t OriginY = 8;
    int32_t ItemWidth = 0;
    int32_t ItemHeight = 16;
    int32_t ItemCount = 0;
    int32_t Cursor = 0;
    int32_t TopRow = 0;
    int32_t ScrollOffset = 0;  // pixels still to scroll (negative after a scroll down)
    bool CursorVisible = false;
    bool Active = false;
    int32_t BlinkCounter = 0;
    int32_t OpenStep = 0;   // 0 closed or closing, 1..7 opening, 8 open
    int32_t CloseStep = 0;  // 0 not closing, 1..8 closing
    int32_t FrameCounter = 0;
    TNimbraSheet UnderlaySheet;  // drawn under the composed sheet
    int32_t LineTop = 8;
    int32_t LinePitch = 16;
    int32_t NoUnderlay = 0;  // the message-transparency option at Setup
    bool CustomCursorMovement = false;

    // Where item `index` lies on the window, and in ContentsSheet.
    virtual TRect GetItemRect(int index);
    virtual TRect GetContentsRect(int index);
    // Draws item `index` with its text from (x, y) of ContentsSheet.
    virtual void DrawItem(int x, int y, int index);
    virtual void ScrollDown();
    virtual void ScrollUp();
    // Moves the cursor by the repeated direction buttons.
    virtual void MoveCursor();
    // The visible rows of the ring, shifted by the scroll offset, over the skin.
    virtual void ComposeContents();
    // The cursor rule of windows with CustomCursorMovement.
    virtual void CustomMoveCursor();
    // Redraws every visible item.
    virtual void Refresh();
    // Closes at once: the window becomes invisible.
    virtual void Close();
    // Starts the closing animation (when visible).
    virtual void StartClosing();
    // Once per frame: animation, cursor input and blinking, scrolling.
    virtual void Update();
    // Onto the screen board.
    virtual void Draw();
    // Text into ContentsSheet in colour 0..19; with copyNow (and the view at
    // the top) also onto ComposedSheet, so it shows without a Refresh.
    virtual void DrawText(int x, int y, const std::string& text, int color, bool copyNow);

    // Places and shows the window (animate: with the opening animation).
    void Setup(int x, int y, int width, int height, bool animate);
    void SetupAndRefresh(int x, int y, int width, int height, bool animate);
    bool IsVisible() const { return ComposedSheet.Width > 0; }
    bool IsOpen() const { return IsVisible() && CloseStep == 0 && OpenStep == 8; }
    void RedrawItem(int index, bool withCursor);
    void SetCursor(int index);
    void SetTopRow(int row);
    void SetCursorVisible(bool flag);
    void SetActive(bool flag);
};

// The party's gold and the currency word, right-aligned.
class TQelGoldWindow : public TQelWindow {
public:
    void Refresh() override;
    void Update() override;
};

// One line of help text.
class TQelHelpWindow : public TQelWindow {
public:
    std::string Text;

    // Blanks become 3-pixel gaps; a changed text is redrawn.
    void SetText(const std::string& text);
    void Refresh() override;
    void Close() override;
};

// The one window of event and battle messages: up to four lines typed out
// under control codes, with a face, the gold box, choices, a number input or
// the inn question. Its behaviour comes with the message window itself; so
// far it holds its fields, and the interpreter and the party walker ask it
// whether it is visible.
class TQelMessageWindow : public TQelWindow {
public:
    TQelGoldWindow GoldWindow;
    std::vector<std::string> Lines;  // the current page, at most 4
    int32_t CurrentLine = 0;
    int32_t LinePos = 0;
    int32_t PenX = 0;
    int32_t Position = 0;  // 0 top, 1 middle, 2 bottom
    int32_t TextColor = 0;
    int32_t Speed = 1;
    int32_t Wait = 0;
    bool KeyWait = false;
    bool AutoClose = false;
    uint8_t CancelChoice = 0;  // 1-based choice taken on cancel; 0: cancel does nothing
    int32_t NumberValue = 0;
    int32_t NumberDigits = 0;
    int32_t NumberVariable = 0;
    bool InnMode = false;
    int32_t InnPrice = 0;
    bool AlreadyOpen = false;
    // Where the chosen answer (0-based) goes; set by the interpreter.
    TQelgBranchTarget ChoiceResult;

    // The operations the interpreter calls. Stand-ins until the message
    // window itself is built: they place the window, keep the lines and the
    // choices and close it, but neither expand control codes nor type,
    // avoid the hero or open the gold box.
    // Opens for a new page (without the opening animation when AlreadyOpen).
    void Open();
    int LineCount() const { return static_cast<int>(Lines.size()); }
    // A fifth line is ignored.
    void AddLine(const std::string& text);
    void AddChoice(const std::string& text);
    void Close() override;
    void StartClosing() override;
};

// First-in first-out lines for the message window: battle results,
// level-up lines and the interpreter queue them; an empty line ends a page.
class TQelMessagePool {
public:
    int Count() const { return static_cast<int>(Lines.size()); }
    void Clear() { Lines.clear(); }
    void Add(const std::string& line) { Lines.push_back(line); }
    // Removes and returns the first line ("" when there is none).
    std::string TakeFirst();

    std::deque<std::string> Lines;
};

extern TQelMessageWindow* MessageWindowInstance;
extern TQelMessagePool* MessagePoolInstance;
