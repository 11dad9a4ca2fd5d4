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
#include "media/MultiInput.h"
#include "media/NimbraSheet.h"

class TQelSound;
class TQelgSystem;

// Plays one of the system record's sounds (&TQelgSystem::GetBuzzerSound
// ...); nothing without a system record.
void PlaySystemSound(TQelSound& (TQelgSystem::*which)());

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

// The items of the party's inventory (menu) or of one hero's battle list,
// two columns of name and count, with a help line of the selected item's
// description above them.
class TQelItemWindow : public TQelWindow {
public:
    TQelHelpWindow HelpWindow;
    int32_t Actor = 0;  // hero id; 0 or less: the party's inventory
    int32_t ItemCountSnapshot = 0;

    using TQelWindow::Setup;
    // Lays the list out for the current scene (menu or battle) and fills it.
    void Setup(int actor);
    void DrawItem(int x, int y, int index) override;
    void Update() override;
    void Draw() override;
    void Close() override;
    void UpdateHelp();
    // The item id under the cursor; 0 when the cursor is on no entry.
    int SelectedItem() const;
    bool HasSelection(int itemId) const { return itemId >= 1 && Cursor < ItemCountSnapshot; }

private:
    bool FromInventory() const { return Actor <= 0; }
    int EntryCount() const;
    int ItemIdOf(int index) const;
    int ItemCountOf(int index) const;
};

// One hero's skills with their costs, in two columns, a help line above and,
// in the menu, a status line of the hero; in battle a small box of the
// hero's SP. A battle command of the skill-subset kind shows only the skills
// of its own type.
class TQelSkillWindow : public TQelWindow {
public:
    TQelHelpWindow HelpWindow;
    int32_t Actor = 0;  // hero id
    TQelWindow StatusWindow;
    std::vector<int32_t> FilteredSkills;
    bool Filtered = false;
    TQelWindow SpWindow;

    using TQelWindow::Setup;
    // Lays the list out for the current scene and fills it; in battle the
    // command id chooses a skill subset.
    void Setup(int actor, int battleCommandId);
    void DrawItem(int x, int y, int index) override;
    void Update() override;
    void Draw() override;
    void Close() override;
    void UpdateHelp();
    // Skill id of entry i of the list shown; 0 for none.
    int SkillAt(int index) const;
    int SelectedSkill() const { return SkillAt(Cursor); }
    // The cursor onto that skill (nothing when the list does not show it).
    void SelectSkill(int skillId);

private:
    void DrawStatusLine();
};

// The one window of event and battle messages: up to four lines typed out
// under control codes, with a face, the gold box, choices, a number input or
// the inn question.
//
// Codes expanded when a line is added: \V[n] a variable's value, \N[n] a
// hero's name (n = 0: the first member's), \_ a 3-pixel gap. Codes acted on
// while typing: \C[n] colour, \S[n] speed 1..20, \! wait for a key, \$ the
// gold box, \. and \| waits of 15 and 60 frames, \> and \< instant typing
// on and off, \^ close at the end, \\ a backslash. The letter may be of
// either case.
class TQelMessageWindow : public TQelWindow {
public:
    // Position from the system record's message position.
    TQelMessageWindow();

    static constexpr int MaxLines = 4;
    static constexpr int MaxNumberDigits = 9;  // the largest number fits 32 bits

    TQelGoldWindow GoldWindow;
    std::vector<std::string> Lines;  // the current page, at most 4, expanded
    int32_t CurrentLine = 0;         // the line being typed; LineCount() when all are shown
    int32_t LinePos = 0;             // byte position in it
    int32_t PenX = 0;                // pixels typed on it
    int32_t Position = 0;            // 0 top, 1 middle, 2 bottom
    int32_t TextColor = 0;
    int32_t Speed = 1;
    int32_t Wait = 0;
    bool KeyWait = false;
    bool AutoClose = false;
    uint8_t CancelChoice = 0;  // 1-based choice taken on cancel; 0: cancel does nothing
    int32_t NumberValue = 0;
    int32_t NumberDigits = 0;  // 0: no number input
    int32_t NumberVariable = 0;
    bool InnMode = false;
    int32_t InnPrice = 0;
    bool AlreadyOpen = false;
    // Where the chosen answer (0-based) goes; set by the interpreter.
    TQelgBranchTarget ChoiceResult;

    // Opens for a new page: placed by the message position (avoiding the
    // party on the map), without the opening animation when AlreadyOpen.
    void Open();
    // The battle's one-line window at the top of the screen.
    void OpenForBattle();
    int LineCount() const { return static_cast<int>(Lines.size()); }
    // Expands the line and appends it; a fifth line is ignored. Raises the
    // hero lookup's message for \N of a hero that does not exist.
    void AddLine(const std::string& text);
    void AddChoice(const std::string& text);
    void ShowGoldWindow();
    void Close() override;
    void StartClosing() override;
    // Typing, waits, choices and the number input, once per frame.
    void Update() override;
    void Draw() override;

    // The number in brackets at pos ("[12]"): the value of the longest
    // prefix inside that reads as a decimal integer (clamped to 32 bits), -1
    // when none does; pos moves past "]". Without "[" -1, pos unchanged.
    static int32_t ReadBracketNumber(const std::string& text, size_t& pos);
    // The variable pass and then the name pass of AddLine.
    static std::string ExpandVariables(const std::string& text);
    static std::string ExpandNames(const std::string& text);

private:
    // An empty page: one column, no choices, the text from the margin.
    void StartPage(int speed);
    bool FaceShown() const;
    bool FaceOnLeft() const;
    bool AllLinesShown() const { return CurrentLine >= LineCount(); }
    // One frame of typing: pieces and codes up to the first that makes it wait.
    void TypeLines();
    // With the page shown: the number input, a choice, or the key that
    // closes the window.
    void TakeAnswer();
    // Digit `index` (0 the leftmost) of NumberValue shown with NumberDigits digits.
    int Digit(int index) const;
    void SetDigit(int index, int digit);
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
