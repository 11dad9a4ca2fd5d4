/*
 * Lets the player type a hero's name on a grid of two pages and stores it in the hero when Done is
 * chosen. HeroId, Page and ShowCurrentName have to be set before the first Update, which opens the
 * screen, and after any Reset, which clears them. Each Update runs the windows first, so the
 * grid's cell is current, and then applies the decision or cancel key to the text kept in the name
 * window. Lengths are counted in bytes, two to a drawn cell. Closing resets the scene and returns
 * to scene 0.
 */
#include "scenes/QS_Name.h"

#include <array>
#include <cstdio>
#include <string_view>

#include "media/MultiInput.h"
#include "media/NimbraDraw.h"
#include "platform/SysUtils.h"
#include "platform/Text.h"
#include "state/QGD_Player.h"
#include "state/QGD_System.h"

TQelNameScene* NameScene = nullptr;

namespace {

constexpr int kSceneField = 0;
constexpr int kColorNormal = 0;

using TPage = std::array<std::array<const char*, TQelNameInputWindow::ColumnCount>, TQelNameInputWindow::Rows>;

// The two pages of the grid. A blank cell types a space; nullptr cells have
// no entry (the commands of row 8 are two cells wide).
constexpr std::array<TPage, 2> kEntries{{
    {{
        {"A", "B", "C", "D", "E", "a", "b", "c", "d", "e"},
        {"F", "G", "H", "I", "J", "f", "g", "h", "i", "j"},
        {"K", "L", "M", "N", "O", "k", "l", "m", "n", "o"},
        {"P", "Q", "R", "S", "T", "p", "q", "r", "s", "t"},
        {"U", "V", "W", "X", "Y", "u", "v", "w", "x", "y"},
        {"Z", " ", " ", " ", " ", "z", " ", " ", " ", " "},
        {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"},
        {" ", " ", " ", " ", " ", " ", " ", " ", " ", " "},
        {" ", " ", " ", " ", " ", " ", "<Symbol>", nullptr, "<Done>", nullptr},
    }},
    {{
        {"!", "?", ",", ".", "/", "$F", "$G", "$H", "$I", "$J"},
        {":", ";", "(", ")", "@", "$K", "$L", "$M", "$N", " "},
        {"[", "]", "{", "}", "*", "$O", "$P", "$Q", "$R", "$S"},
        {"+", "-", "^", "%", "#", "$T", "$U", "$V", "$W", "$X"},
        {"`", "~", "\"", "'", "=", "$Y", "$Z", " ", " ", " "},
        {"&", "|", "_", "\\", " ", "$C", "$o", "$a", "$b", "$c"},
        {"$s", "$t", "$u", "$v", " ", "$D", "$E", "$p", "$q", "$r"},
        {"$w", "$x", "$y", "$z", " ", " ", " ", " ", " ", " "},
        {" ", " ", " ", " ", " ", " ", "<Letter>", nullptr, "<Done>", nullptr},
    }},
}};


}  // namespace

// ------------------------------------------------------------ name view

void TQelNameViewWindow::Setup()
{
    TQelWindow::Setup(96, 40, 192, 32, false);
    OriginX = 48;
    OriginY = 8;
    ItemWidth = 12;
    ItemHeight = 16;
    // The cursor is a single item that moves by changing OriginX, not by Cursor.
    ItemCount = 1;
    SetCursorVisible(true);
    Name.clear();
}

void TQelNameViewWindow::SetName(const std::string& text)
{
    Name = text;
    // The cursor cell follows the name, one cell per two bytes.
    OriginX = int(Name.size() / 2) * 16 + 48;
    // Drawn after the cursor cell has moved: 4 bytes put it at 4 / 2 * 16 + 48 = 80.
    Refresh();
}

void TQelNameViewWindow::Refresh()
{
    TQelWindow::Refresh();
    // At most six cells of two bytes are drawn. An odd last byte gets a cell of its own: "ABC"
    // becomes "AB" at 48 and "C" at 64.
    for (size_t i = 0; i < 6 && 2 * i < Name.size(); ++i)
        DrawText(48 + 16 * int(i), 8, Name.substr(2 * i, 2), kColorNormal, true);
}

// ----------------------------------------------------------- input grid

const char* TQelNameInputWindow::EntryAt(int page, int column, int row)
{
    // A place outside the grid gives the same nullptr as the second half of a command, so callers
    // need only one test.
    if (page < 0 || page > 1 || column < 0 || column >= ColumnCount || row < 0 || row >= Rows) return nullptr;
    return kEntries[size_t(page)][size_t(row)][size_t(column)];
}

void TQelNameInputWindow::Setup()
{
    TQelWindow::Setup(32, 72, 256, 160, false);
    OriginX = 8;
    OriginY = 8;
    ItemWidth = 12;
    ItemHeight = 16;
    // The base window sees one item; Column and Row hold the real position and SetCursorCell moves
    // that item over the grid.
    ItemCount = 1;
    Column = 0;
    Row = 0;
    Page = 0;
    SetActive(true);
}

void TQelNameInputWindow::SetPage(int page)
{
    // The cursor cell is kept. Both pages have their commands in the same cells, so its width
    // stays right when the page is switched from there.
    Page = page;
    Refresh();
}

void TQelNameInputWindow::Refresh()
{
    TQelWindow::Refresh();
    for (int i = 0; i < Rows; ++i)
        for (int j = 0; j < ColumnCount; ++j)
            if (const char* entry = EntryAt(Page, j, i)) DrawText(CellX(j), 16 * i + 8, entry, kColorNormal, true);
}

void TQelNameInputWindow::SetCursorCell(int column, int row)
{
    Column = column;
    Row = row;
    // The old cell is redrawn without the cursor while the origin still points at it; afterwards
    // its place would be lost.
    RedrawItem(Cursor, false);
    // A leading '<' is what marks a command, so no entry meant for typing may begin with it.
    const char* entry = EntryAt(Page, column, row);
    OriginX = CellX(column);
    OriginY = 16 * row + 8;
    // A command is three cells wide.
    ItemWidth = entry && entry[0] == '<' ? 36 : 12;
    Cursor = 0;
    BlinkCounter = 0;
    RedrawItem(Cursor, true);
}

void TQelNameInputWindow::Update()
{
    TQelWindow::Update();
    const uint32_t keys = RepeatedButtons();
    int row = Row, column = Column;
    if (keys & IB_DOWN) row = (row + 1) % Rows;
    // Adding Rows - 1 steps back without going negative: from row 0 it gives the last row.
    if (keys & IB_UP) row = (row + Rows - 1) % Rows;
    if (keys & IB_RIGHT) column = (column + 1) % ColumnCount;
    if (keys & IB_LEFT) column = (column + ColumnCount - 1) % ColumnCount;
    // Right from column 6 of row 8 lands on the empty 7 and goes on to 8. Down from column 7 of
    // row 7 has no sideways key to follow and falls back to 6.
    if (!EntryAt(Page, column, row)) {
        // The second half of a command: one more step the same way, else the
        // command to the left.
        if (keys & IB_RIGHT) column = (column + 1) % ColumnCount;
        if (keys & IB_LEFT) column = (column + ColumnCount - 1) % ColumnCount;
        if (!EntryAt(Page, column, row)) column = (column + ColumnCount - 1) % ColumnCount;
    }
    // Without a move there is no sound and the blinking is not restarted.
    if (column == Column && row == Row) return;
    PlaySystemSound(&TQelgSystem::GetCursorSound);
    SetCursorCell(column, row);
}

// ---------------------------------------------------------------- scene

TQelNameScene::TQelNameScene()
{
    FaceSheet.SetSize(48, 48);
    FaceSheet.Transparent = true;
    Reset();
}

TQelNameScene::~TQelNameScene() = default;

void TQelNameScene::Reset()
{
    TQelScene::Reset();
    Opened = false;
    FaceFrameWindow.Close();
    NameWindow.Close();
    GridWindow.Close();
    FaceSheet.Clear();
    HeroId = 0;
    Page = 0;
    ShowCurrentName = 0;
}

void TQelNameScene::Open()
{
    TQelgPlayerItem* hero = QelgPlayer ? QelgPlayer->HeroById(HeroId) : nullptr;
    // Checked before anything is drawn, since the hero id is supplied from outside the scene.
    if (!hero) throw Exception("Event script referenced a hero that does not exist.");
    if (const std::string face = hero->GetFaceName(); !face.empty()) {
        // A face that cannot be loaded leaves the frame empty.
        const bool loaded = Quietly([&] { LoadFaceCell(FaceSheet, face, hero->GetFaceIndex()); });
        if (!loaded) {
            FaceSheet.Clear();
            // The face name is held in code page 932 and converted to UTF-8 for the message.
            std::fprintf(stderr, "Face graphic could not be loaded: %s\n", platform::cp932ToUtf8(face).c_str());
        }
    }
    // Any page but the symbol page is the letter page.
    Page = Page == 1 ? 1 : 0;
    Screen().Clear();
    Present();
    // Draw shows nothing while this is false, so it is set before the fade in.
    Opened = true;
    FaceFrameWindow.Setup(32, 8, 64, 64, false);
    NameWindow.Setup();
    GridWindow.Setup();
    GridWindow.SetPage(Page);
    NameWindow.SetName(ShowCurrentName != 0 ? hero->GetName() : std::string());
    FadeIn(20);
}

void TQelNameScene::Close()
{
    FadeOut(20);
    Screen().Clear();
    Present();
    // Comes after the fade out, because it closes the windows and clears the face, and forgets
    // HeroId for the next opening.
    Reset();
    if (QelgSystem) QelgSystem->SceneId = kSceneField;
}

void TQelNameScene::Update()
{
    if (!Opened) Open();
    FaceFrameWindow.Update();
    NameWindow.Update();
    GridWindow.Update();
    TQelgPlayerItem* hero = QelgPlayer->HeroById(HeroId);
    if ((PressedButtons() & (IB_DECISION))) {
        // The two commands are tested before the length, so a full name can still be finished or
        // the page changed.
        const int column = GridWindow.Column, row = GridWindow.Row;
        const std::string& name = NameWindow.Name;
        if (column == DoneColumn && row == CommandRow) {
            PlaySystemSound(&TQelgSystem::GetDecisionSound);
            if (!name.empty()) {
                hero->SetName(name);
                Close();
                // Close has already reset the scene, so the rest of Update must not run on the
                // cleared windows.
                return;
            }
            // Done on an empty name is not accepted; the hero's present name is filled in and the
            // screen stays open.
            NameWindow.SetName(hero->GetName());
        } else if (column == PageColumn && row == CommandRow) {
            PlaySystemSound(&TQelgSystem::GetDecisionSound);
            Page = 1 - Page;
            GridWindow.SetPage(Page);
        } else if (name.size() > MaxTypedLength) {
            PlaySystemSound(&TQelgSystem::GetBuzzerSound);
        } else if (const char* entry = TQelNameInputWindow::EntryAt(GridWindow.Page, column, row)) {
            PlaySystemSound(&TQelgSystem::GetDecisionSound);
            NameWindow.SetName(name + entry);
            // Reaching the full length moves the cursor to Done, so the next decision finishes the
            // name.
            if (NameWindow.Name.size() == FullLength) GridWindow.SetCursorCell(DoneColumn, CommandRow);
        }
    }
    if ((PressedButtons() & (IB_CANCEL))) {
        PlaySystemSound(&TQelgSystem::GetCancelSound);
        const std::string& name = NameWindow.Name;
        if (name.size() > 1) NameWindow.SetName(name.substr(0, name.size() - 2));
    }
}

void TQelNameScene::Draw()
{
    if (!Opened) return;
    TNimbraBoard& board = Screen();
    board.FillRect(TRect{0, 0, 320, 240}, QelgSystem->SystemGraphic.BackgroundColor());
    FaceFrameWindow.Draw();
    NameWindow.Draw();
    GridWindow.Draw();
    // Drawn after the frame window at (32, 8), with 8 pixels of border: the 48-pixel face fits
    // inside the 64-pixel frame.
    board.DrawSheet(40, 16, FaceSheet, FaceSheet.GetBoundsRect());
}
