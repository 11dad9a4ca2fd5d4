// The name-entry scene driven frame by frame with pushed keys: typing from
// the grid, the length limit, deleting two bytes at a time, finishing, the
// two pages, the cursor rules around the command cells, the drawing of the
// grid, the name and the face; and the event command that opens it.
#include "scenes/QS_Name.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "database/QD_Player.h"
#include "interpreter/QGD_Scripter.h"
#include "platform/Keys.h"
#include "platform/SysUtils.h"
#include "tests/scenes/ShopNameDebugRig.h"
#include "tools/kit/ImageFiles.h"

namespace {

using messagetest::IsInk;
using scenekeys::Sounds;

// Face sheet "Faces": 192x96, cell k filled with index 40 + k.
std::vector<uint8_t> FaceSheet()
{
    tools::IndexedImage img;
    img.width = 192;
    img.height = 96;
    img.pixels.assign(size_t(192 * 96), 0);
    // Each 48x48 cell gets one flat index, 40 plus its row times 4 plus its column. Pixel (60, 50)
    // lies in row 1, column 1 and becomes 40 + 4 + 1 = 45, the value the drawing test expects for
    // face 5.
    for (int y = 0; y < 96; ++y)
        for (int x = 0; x < 192; ++x) img.pixels[size_t(y * 192 + x)] = uint8_t(40 + (y / 48) * 4 + x / 48);
    // The palette repeats the rig's colours, so a face pixel of index 45 can be compared on the
    // screen with RigRgb565(45).
    for (int i = 0; i < 256; ++i) {
        const scenetest::PaletteEntry c = scenetest::RigColor(i);
        img.palette.insert(img.palette.end(), {uint8_t(c.r), uint8_t(c.g), uint8_t(c.b)});
    }
    return tools::encodePng8(img);
}

// Fixture shared by the tests below: two named heroes, a face sheet on disk, and the scene pointed
// at hero 1 but not yet opened. The 4 is the value the tests expect in SceneId while this scene
// runs.
class Naming : public scenekeys::SceneKeys<TQelNameScene, 4> {
protected:
    Naming()
    {
        tools::writeImageFile(rig.game.write("FaceSet/Faces.png"), FaceSheet());
        QelPlayer->HeroById(1)->Name = "Ayla";
        QelPlayer->HeroById(2)->Name = "Bron";
        heroes->Reset();
        scene.HeroId = 1;
    }

    // The first frame opens the scene, so HeroId, Page and ShowCurrentName must be set before this
    // call. The ASSERT leaves only this helper when it fails; the calling test goes on.
    void open()
    {
        frame();
        ASSERT_TRUE(scene.Opened);
    }
    // The entry of a cell typed with the decision key.
    void type(int column, int row)
    {
        // Places the cursor directly instead of walking it there with arrow keys, so a test
        // doesn't depend on the movement rules.
        scene.GridWindow.SetCursorCell(column, row);
        tap(VK_RETURN);
    }
    std::string name() const { return scene.NameWindow.Name; }
    std::pair<int, int> cell() const { return {scene.GridWindow.Column, scene.GridWindow.Row}; }
};

TEST_F(Naming, DecisionAppendsTheEntryAndTheViewCursorFollows)
{
    open();
    EXPECT_EQ(name(), "");
    // The expected positions follow 48 + 16 * (bytes / 2) with the division rounded down: 0 and 1
    // byte give 48, 2 bytes give 64, 5 bytes give 80.
    EXPECT_EQ(scene.NameWindow.OriginX, 48);
    EXPECT_EQ(tapSounds(VK_RETURN), Sounds{"decision"});
    EXPECT_EQ(name(), "A");
    EXPECT_EQ(scene.NameWindow.OriginX, 48) << "one byte is still the first cell";
    // The view's cursor (still: its second frame, index 9) on the cell
    // after the name, from the next blink step.
    const TNimbraSheet& shown = scene.NameWindow.ComposedSheet;
    // Ten frames carry the view past a blink step. The sampled pixel lies four to the left of
    // OriginX: 44 for 48, and 60 for 64 further down.
    for (int i = 0; i < 10; ++i) frame();
    EXPECT_EQ(shown.GetScanLine(16)[44], 9);
    type(5, 0);
    EXPECT_EQ(name(), "Aa");
    EXPECT_EQ(scene.NameWindow.OriginX, 64);
    for (int i = 0; i < 10; ++i) frame();
    EXPECT_EQ(shown.GetScanLine(16)[60], 9);
    EXPECT_NE(shown.GetScanLine(16)[44], 9);
    // These three cells hold '4', 'Z' and a blank. The blank is an ordinary entry that adds a
    // byte, so the name grows to five bytes.
    type(4, 6);
    type(0, 5);
    type(1, 5);
    EXPECT_EQ(name(), "Aa4Z ");
    EXPECT_EQ(scene.NameWindow.OriginX, 80);
    // The view shows the name in cells of two bytes, 16 pixels apart.
    const TNimbraSheet& view = scene.NameWindow.ContentsSheet;
    // Samples one pixel inside a glyph, on the fifth line of text that starts at y 8. Within a
    // 16-pixel cell the second byte starts 6 pixels after the first, hence 48 and 54, then 64 and
    // 70.
    auto inkAt = [&](int x) { return IsInk(view.GetScanLine(8 + 4)[x + 1]); };
    EXPECT_TRUE(inkAt(48));
    EXPECT_TRUE(inkAt(54));
    EXPECT_TRUE(inkAt(64));
    EXPECT_TRUE(inkAt(70));
    EXPECT_FALSE(inkAt(80)) << "the typed blank";
    EXPECT_FALSE(inkAt(60)) << "the gap between cells";
}

TEST_F(Naming, TypingStopsPastTenBytesAndTwelveMovesTheCursorToDone)
{
    open();
    // The length is judged before the entry is added: at 10 bytes a key is still accepted and
    // makes 11, while at 11 it gets the buzzer.
    for (int i = 0; i < 11; ++i) type(i % 5, 0);
    EXPECT_EQ(name().size(), 11u);
    EXPECT_EQ(tapSounds(VK_RETURN), Sounds{"buzzer"});
    EXPECT_EQ(name().size(), 11u);
    type(5, 0);
    EXPECT_EQ(name().size(), 11u) << "refused";

    // Deleting takes 11 bytes to 9, and one letter makes 10, the even length from which a two-byte
    // symbol lands on 12.
    tap(VK_ESCAPE);
    EXPECT_EQ(name().size(), 9u);
    type(0, 0);
    EXPECT_EQ(name().size(), 10u);
    // A two-byte symbol reaches exactly twelve.
    scene.GridWindow.SetCursorCell(6, 8);
    tap(VK_RETURN);
    ASSERT_EQ(scene.GridWindow.Page, 1);
    type(5, 0);
    EXPECT_EQ(name().size(), 12u);
    EXPECT_EQ(name().substr(10), "$F");
    EXPECT_EQ(cell(), (std::pair<int, int>{8, 8})) << "on <Done>";
    EXPECT_EQ(scene.GridWindow.ItemWidth, 36);
    EXPECT_EQ(scene.NameWindow.OriginX, 48 + 6 * 16);
}

TEST_F(Naming, CancelDeletesTwoBytesAndNeverOne)
{
    // Fewer than two bytes are left alone, so "A" stays while "ABC" loses "BC". In "Ay$F" the pair
    // removed is exactly one symbol.
    struct Case {
        std::string start, after;
    } cases[] = {{"AB", ""}, {"A", "A"}, {"ABC", "A"}, {"", ""}, {"Ay$F", "Ay"}};
    for (const Case& c : cases) {
        // Every case starts from a closed scene. Reset also clears HeroId, so the id and the scene
        // number have to be set again before opening.
        scene.Reset();
        QelgSystem->SceneId = 4;
        scene.HeroId = 1;
        open();
        scene.NameWindow.SetName(c.start);
        EXPECT_EQ(tapSounds(VK_ESCAPE), Sounds{"cancel"}) << c.start;
        EXPECT_EQ(name(), c.after) << c.start;
        EXPECT_EQ(QelgSystem->SceneId, 4) << "cancel never leaves";
    }
}

TEST_F(Naming, DoneStoresTheNameOrBringsBackTheCurrentOne)
{
    open();
    scene.GridWindow.SetCursorCell(8, 8);
    EXPECT_EQ(tapSounds(VK_RETURN), Sounds{"decision"});
    EXPECT_EQ(QelgSystem->SceneId, 4) << "an empty name does not finish";
    EXPECT_EQ(name(), "Ayla");
    // "Ayla" has four bytes, so two cancels empty it.
    tap(VK_ESCAPE);
    tap(VK_ESCAPE);
    EXPECT_EQ(name(), "");
    type(1, 0);
    type(6, 3);
    scene.GridWindow.SetCursorCell(8, 8);
    tap(VK_RETURN);
    EXPECT_EQ(QelgSystem->SceneId, 0);
    EXPECT_FALSE(scene.Opened);
    EXPECT_EQ(scene.HeroId, 0) << "reset after leaving";
    EXPECT_EQ(heroes->HeroById(1)->GetName(), "Bq");
    EXPECT_EQ(heroes->HeroById(1)->NameOverride, "Bq");
}

TEST_F(Naming, TheDatabaseNameIsStoredAsTheMarkerAndTheCurrentNameCanStart)
{
    // Gives hero 2 a current name that differs from its database name "Bron", so the two sources
    // can be told apart.
    heroes->HeroById(2)->SetName("Zed");
    scene.HeroId = 2;
    scene.ShowCurrentName = 1;
    open();
    EXPECT_EQ(name(), "Zed");
    tap(VK_ESCAPE);
    EXPECT_EQ(name(), "Z");
    scene.NameWindow.SetName("Bron");
    scene.GridWindow.SetCursorCell(8, 8);
    tap(VK_RETURN);
    // A name equal to the database one is kept as the marker instead of as text, and GetName still
    // answers "Bron".
    EXPECT_EQ(heroes->HeroById(2)->NameOverride, TQelgPlayerItem::DatabaseNameMarker);
    EXPECT_EQ(heroes->HeroById(2)->GetName(), "Bron");
}

TEST_F(Naming, ALongStartingNameShowsTwelveBytesAndRefusesTyping)
{
    heroes->HeroById(1)->SetName("ABCDEFGHIJKLMN");
    scene.ShowCurrentName = 1;
    open();
    EXPECT_EQ(name().size(), 14u);
    const TNimbraSheet& view = scene.NameWindow.ContentsSheet;
    // The twelfth byte is the second half of the sixth cell: 48 + 5 * 16 + 6 = 134. A thirteenth
    // would start a seventh cell at 144.
    EXPECT_TRUE(IsInk(view.GetScanLine(12)[48 + 5 * 16 + 6 + 1])) << "the twelfth byte";
    EXPECT_FALSE(IsInk(view.GetScanLine(12)[48 + 6 * 16 + 1])) << "no thirteenth";
    EXPECT_EQ(tapSounds(VK_RETURN), Sounds{"buzzer"});
    EXPECT_EQ(name().size(), 14u);
}

TEST_F(Naming, TheCursorWrapsAndSkipsTheEmptyHalvesOfTheCommands)
{
    open();
    // On row 8 each command spans two columns but is entered only at its first, 6 or 8. Coming
    // down from column 7 lands on 6, and going right from 8 skips 9 and wraps to 0.
    struct Move {
        int fromColumn, fromRow, vk, toColumn, toRow;
    } moves[] = {
        {0, 0, VK_UP, 0, 8},    {0, 0, VK_LEFT, 9, 0},  {9, 0, VK_RIGHT, 0, 0}, {0, 8, VK_DOWN, 0, 0},
        {6, 8, VK_RIGHT, 8, 8}, {8, 8, VK_LEFT, 6, 8},  {8, 8, VK_RIGHT, 0, 8}, {0, 8, VK_LEFT, 8, 8},
        {7, 7, VK_DOWN, 6, 8},  {9, 7, VK_DOWN, 8, 8},  {9, 0, VK_UP, 8, 8},    {4, 2, VK_RIGHT, 5, 2},
    };
    for (const Move& m : moves) {
        scene.GridWindow.SetCursorCell(m.fromColumn, m.fromRow);
        EXPECT_EQ(tapSounds(m.vk), Sounds{"cursor"}) << m.fromColumn << "," << m.fromRow << " " << m.vk;
        EXPECT_EQ(cell(), (std::pair<int, int>{m.toColumn, m.toRow})) << m.fromColumn << "," << m.fromRow;
        // The cursor cell lies over the entry, three cells wide on a command.
        const bool command = m.toRow == 8 && (m.toColumn == 6 || m.toColumn == 8);
        EXPECT_EQ(scene.GridWindow.OriginX, TQelNameInputWindow::CellX(m.toColumn));
        EXPECT_EQ(scene.GridWindow.OriginY, 16 * m.toRow + 8);
        EXPECT_EQ(scene.GridWindow.ItemWidth, command ? 36 : 12);
    }
}

TEST_F(Naming, ThePageCommandSwitchesTheGrid)
{
    scene.Page = 1;
    open();
    EXPECT_EQ(scene.GridWindow.Page, 1);
    type(0, 0);
    EXPECT_EQ(name(), "!");
    type(3, 5);
    EXPECT_EQ(name(), "!\\");
    // Typing does not move the grid cursor, so a second press adds another backslash.
    EXPECT_EQ(tapSounds(VK_RETURN), Sounds{"decision"}) << "the grid cursor stayed on the backslash";
    scene.GridWindow.SetCursorCell(6, 8);
    EXPECT_EQ(tapSounds(VK_RETURN), Sounds{"decision"});
    EXPECT_EQ(scene.Page, 0);
    EXPECT_EQ(scene.GridWindow.Page, 0);
    EXPECT_EQ(name(), "!\\\\") << "the page command types nothing";
    type(9, 6);
    EXPECT_EQ(name(), "!\\\\9");
}

TEST_F(Naming, AnyPageButTheSymbolsStartsOnTheLetters)
{
    scene.Page = 5;
    open();
    EXPECT_EQ(scene.GridWindow.Page, 0);
    // No cell is set first, so the "A" also shows that the cursor starts at column 0, row 0.
    tap(VK_RETURN);
    EXPECT_EQ(name(), "A");
}

TEST_F(Naming, TheGridAndTheFaceAreDrawnInTheirPlaces)
{
    QelPlayer->HeroById(1)->FaceName = "Faces";
    QelPlayer->HeroById(1)->FaceIndex = 5;
    heroes->Reset();
    open();
    // Every entry of the page at 24 j + 8 (left half) or 24 j + 14.
    const TNimbraSheet& grid = scene.GridWindow.ContentsSheet;
    auto inkAt = [&](int x, int row) { return IsInk(grid.GetScanLine(16 * row + 8 + 4)[x + 1]); };
    for (int j = 0; j < 10; ++j) {
        // Ink at the entry's left edge and none two pixels before it pins down the column,
        // including the 6 extra pixels before the right half.
        EXPECT_TRUE(inkAt(TQelNameInputWindow::CellX(j), 0)) << j;
        EXPECT_FALSE(inkAt(TQelNameInputWindow::CellX(j) - 2, 0)) << j;
    }
    EXPECT_EQ(TQelNameInputWindow::CellX(4), 104);
    EXPECT_EQ(TQelNameInputWindow::CellX(5), 134);
    // Characters are 6 pixels wide, so the eighth starts 42 pixels after the label's left edge at
    // 158.
    EXPECT_TRUE(inkAt(6 * 24 + 14 + 6 * 7, 8)) << "<Symbol> is eight characters";
    EXPECT_FALSE(inkAt(8, 7)) << "a blank";
    // The screen: the background, the grid window, the face in its frame.
    scene.Draw();
    TNimbraBoard& screen = rig.screen();
    const uint16_t background = screen.Pixel(2, 2);
    EXPECT_EQ(screen.Pixel(319, 239), background);
    EXPECT_EQ(screen.Pixel(40 + 20, 16 + 20), scenetest::RigRgb565(45)) << "face cell 5";
    // The face covers x 40 to 87 and y 16 to 63. Two opposite corners must show it, and the pixels
    // just outside them must not.
    EXPECT_EQ(screen.Pixel(40, 16), scenetest::RigRgb565(45));
    EXPECT_EQ(screen.Pixel(87, 63), scenetest::RigRgb565(45));
    EXPECT_NE(screen.Pixel(40, 15), scenetest::RigRgb565(45));
    EXPECT_NE(screen.Pixel(39, 16), scenetest::RigRgb565(45));
    EXPECT_NE(screen.Pixel(88, 63), scenetest::RigRgb565(45));
    EXPECT_NE(screen.Pixel(87, 64), scenetest::RigRgb565(45));
    EXPECT_EQ(screen.Pixel(32, 8), scenetest::RigRgb565(6)) << "the face frame's ring";
    // Contents coordinates plus the window's corner (32, 72) give the screen position, so the
    // glyph pixel (9, 12) appears at (41, 84).
    EXPECT_EQ(screen.Pixel(32 + 8 + 1, 72 + 8 + 4), scenetest::RigRgb565(10)) << "'A' in the grid";
    EXPECT_EQ(screen.Pixel(96 + 48 + 1, 40 + 8 + 4) == scenetest::RigRgb565(10), false) << "no name yet";
}

TEST_F(Naming, AFaceThatCannotBeLoadedLeavesTheFrameEmpty)
{
    QelPlayer->HeroById(1)->FaceName = "Missing";
    heroes->Reset();
    // Capturing has to begin before open(), because the failed load is reported while the scene
    // opens.
    testing::internal::CaptureStderr();
    open();
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("Missing"), std::string::npos) << log;
    scene.Draw();
    const uint16_t p = rig.screen().Pixel(40 + 20, 16 + 20);
    bool frameBackground = false;
    // Any of the four indices 2 to 5 is accepted as the frame's background.
    for (int i = 2; i <= 5; ++i) frameBackground = frameBackground || p == scenetest::RigRgb565(i);
    EXPECT_TRUE(frameBackground) << "the frame's own background shows";
}

TEST_F(Naming, AHeroThatDoesNotExistIsAnError)
{
    scene.HeroId = 9;
    try {
        frame();
        FAIL() << "no error";
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "Event script referenced a hero that does not exist.");
    }
}

TEST_F(Naming, EnterNameSetsTheSceneUpAndClosesTheMessageWindow)
{
    TQelNameScene* saved = NameScene;
    NameScene = &scene;
    TQelMessageWindow window;
    MessageWindowInstance = &window;
    TQelgScripter main;
    QelgScripter = &main;
    QelgSystem->SceneId = 0;
    TQelEventScriptList script;
    // The parameters 2, 1, 1 arrive as HeroId 2, Page 1 and ShowCurrentName 1.
    script.Add(10740, 0, "", {2, 1, 1});
    // Follows the name command in the same script. Had it run in the same Update, variable 1 would
    // no longer be 0.
    script.Add(10220, 0, "", {0, 1, 0, 0, 0, 7});
    main.Start(0, script);
    main.Update();
    EXPECT_EQ(QelgSystem->SceneId, 4);
    EXPECT_EQ(scene.HeroId, 2);
    EXPECT_EQ(scene.Page, 1);
    EXPECT_EQ(scene.ShowCurrentName, 1);
    EXPECT_EQ(QelgSystem->GetVariable(1), 0) << "the pass stops with the scene change";
    open();
    EXPECT_EQ(name(), "Bron");
    EXPECT_EQ(scene.GridWindow.Page, 1);
    // The globals point at locals of this test and at its fixture's scene, so they are cleared or
    // restored before those objects go away.
    QelgScripter = nullptr;
    main.Reset();
    MessageWindowInstance = nullptr;
    NameScene = saved;
}

}  // namespace
