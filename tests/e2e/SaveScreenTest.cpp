// The save and load screen on the sample game: where the cursor starts, the
// scroll by whole panels over 8 frames, the arrows, the label colours and
// the panels of saved games.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "database/QD_Database.h"
#include "database/QD_System.h"
#include "interpreter/QGD_SaveData.h"
#include "scenes/QS_SaveFile.h"
#include "scenes/QS_Title.h"
#include "state/QGD_PartyInfo.h"
#include "state/QGD_Player.h"
#include "tests/e2e/PlaySession.h"
#include "tests/support/BoardImage.h"
#include "scenes/QS_Scene.h"

namespace {

// Drives the save and load screen through the main loop with simulated keys. onTheField starts a
// new game from the title, saveAt fills slots at a chosen time, and openScreen switches the scene
// and runs the frame that opens it. The tests then compare the cursor, the top slot, the scroll
// offset and the drawn pixels with worked-out values. To open the screen again, a test closes it,
// puts the scene id back to the field and runs a frame first.
constexpr int kSceneField = 0, kSceneSaveFile = 5;

// The time SaveClock reports. saveAt sets it before each save, so tests decide which slot is
// newest without waiting.
double gTime = 0;
double SaveClock() { return gTime; }

class SaveScreen : public e2e::PlayFixture {
protected:
    void onTheField()
    {
        start({"PLOWSKAR", "ShowTitle", "Window"});
        ASSERT_TRUE(runUntil([] { return TitleScene->CommandWindow.IsOpen(); }));
        tap(VK_RETURN);
        ASSERT_EQ(QelgSystem->SceneId, kSceneField);
        readAll();
        QelgSaveHeader->Now = SaveClock;
    }
    void saveAt(int slot, double when)
    {
        gTime = when;
        ASSERT_TRUE(QelgSaveData->SaveSlot(slot));
    }
    void openScreen(bool saveMode)
    {
        // The mode is set before the frame that opens the screen, because the starting cursor and
        // the label colours depend on it.
        SaveFileScene->SaveMode = saveMode;
        SaveFileScene->FromMenu = false;
        QelgSystem->SceneId = kSceneSaveFile;
        run(1);
        ASSERT_TRUE(SaveFileScene->Opened);
    }
    // The colour index a label was written in: the text renderer's colours
    // are looked up from the system graphic, so compare against a label
    // drawn by the test in each colour.
    static int labelColor(TQelSaveFileWindow& w)
    {
        const std::string label = QelVocabulary->FileLabel;
        for (int color : {0, 3}) {
            TNimbraSheet probe;
            probe.SetSize(w.ContentsSheet.Width, w.ContentsSheet.Height);
            QelgSystem->SystemGraphic.DrawText(probe, 8, 8, label, color);
            bool same = true;
            // Only the label's own cells are compared, 12 rows and 6 pixels a character: a
            // 4-letter label covers x 8 to 31. The first difference rules the colour out.
            for (int y = 8; y < 20 && same; ++y)
                for (int x = 8; x < 8 + 6 * int(label.size()) && same; ++x)
                    same = probe.GetScanLine(y)[x] == w.ContentsSheet.GetScanLine(y)[x];
            if (same) return color;
        }
        return -1;
    }
};

TEST_F(SaveScreen, LoadStartsOnTheNewestSaveAndTheFirstOfEqualOnes)
{
    onTheField();
    struct Case {
        const char* what;
        std::vector<std::pair<int, double>> saves;
        int cursor, top;
    };
    // The view starts with the cursor on the lowest of three panels where it can: slot 9 gives top
    // 7, while slot 2 would give 0 and is held at 1.
    const Case cases[] = {
        {"all empty", {}, 1, 1},
        {"one save", {{9, 45000}}, 9, 7},
        {"the newest", {{2, 45000}, {12, 45002}, {5, 45001}}, 12, 10},
        {"equal times: the lower slot", {{14, 45003}, {6, 45003}, {3, 45001}}, 6, 4},
        {"slot 2 near the top", {{2, 45000}}, 2, 1},
    };
    for (const Case& c : cases) {
        // Each case writes its own files, so the ones left by the case before go first.
        for (int slot = 1; slot <= 15; ++slot) std::filesystem::remove(QelgSaveData->GetSlotFileName(slot));
        for (auto [slot, when] : c.saves) saveAt(slot, when);
        SaveFileScene->Reset();
        openScreen(false);
        EXPECT_EQ(SaveFileScene->CursorSlot, c.cursor) << c.what;
        EXPECT_EQ(SaveFileScene->TopSlot, c.top) << c.what;
        EXPECT_TRUE(SaveFileScene->Panel(c.cursor).CursorVisible) << c.what;
        for (int slot = 1; slot <= 15; ++slot) {
            const bool held = std::find_if(c.saves.begin(), c.saves.end(), [&](auto& s) { return s.first == slot; }) !=
                              c.saves.end();
            // A SaveTime above 0 marks a held slot, so the times in the cases must be positive.
            EXPECT_EQ(SaveFileScene->Panel(slot).SaveTime > 0, held) << c.what << " slot " << slot;
            // In load mode an empty slot's label is greyed.
            EXPECT_EQ(labelColor(SaveFileScene->Panel(slot)), held ? 0 : 3) << c.what << " slot " << slot;
        }
        if (c.saves.empty()) {
            tap(VK_RETURN);
            EXPECT_EQ(QelgSystem->SceneId, kSceneSaveFile) << "every decision buzzes";
            EXPECT_TRUE(soundPlaying("Buzzer"));
        }
        SaveFileScene->Close();
        QelgSystem->SceneId = kSceneField;
        run(1);
    }
}

TEST_F(SaveScreen, SaveStartsOnTheLastSlotClampedAndShowsEverySlotChoosable)
{
    onTheField();
    // The last slot is clamped to 1 to 15: -5 becomes 1 and 99 becomes 15, where the top slot is
    // 15 - 2 = 13.
    for (auto [last, cursor] : {std::pair{7, 7}, {15, 15}, {0, 1}, {-5, 1}, {99, 15}}) {
        QelgSystem->LastSaveSlot = last;
        SaveFileScene->Reset();
        openScreen(true);
        EXPECT_EQ(SaveFileScene->CursorSlot, cursor) << last;
        EXPECT_EQ(SaveFileScene->TopSlot, std::max(1, cursor - 2)) << last;
        EXPECT_EQ(labelColor(SaveFileScene->Panel(4)), 0) << "an empty slot in save mode";
        SaveFileScene->Close();
        QelgSystem->SceneId = kSceneField;
        run(1);
    }
}

TEST_F(SaveScreen, TheListScrollsAWholePanelOverEightFramesAndTheArrowsShowTheRest)
{
    onTheField();
    QelgSystem->LastSaveSlot = 1;
    openScreen(true);
    SaveFileScene->FrameCounter = 0;
    // Down twice: the cursor stays within the three panels shown.
    tap(VK_DOWN);
    tap(VK_DOWN);
    EXPECT_EQ(SaveFileScene->CursorSlot, 3);
    EXPECT_EQ(SaveFileScene->TopSlot, 1);
    EXPECT_EQ(SaveFileScene->ScrollOffset, 0);
    EXPECT_TRUE(soundPlaying("Cursor"));
    EXPECT_FALSE(SaveFileScene->Panel(1).CursorVisible);
    // The third press scrolls by 64 pixels, 8 a frame.
    session().holdKey(VK_DOWN, 1);
    // Exactly one frame is run, so the offset is read at its full 64 before it starts to shrink.
    run(1);
    EXPECT_EQ(SaveFileScene->CursorSlot, 4);
    EXPECT_EQ(SaveFileScene->TopSlot, 2);
    EXPECT_EQ(SaveFileScene->ScrollOffset, -64);
    // Slot 4 is third from top slot 2 and rests at 64 * 2 + 40 = 168. The offset of -64 is taken
    // away, so the panel starts 64 lower and slides up.
    EXPECT_EQ(SaveFileScene->PanelY(4), 64 * 2 + 40 + 64);
    std::vector<int> offsets;
    // Eight frames bring the offset to 0; the ninth shows that it stays there.
    for (int i = 0; i < 9; ++i) {
        run(1);
        offsets.push_back(SaveFileScene->ScrollOffset);
    }
    EXPECT_EQ(offsets, (std::vector<int>{-56, -48, -40, -32, -24, -16, -8, 0, 0}));
    // While it scrolls, the keys do nothing.
    session().holdKey(VK_DOWN, 1);
    run(1);
    EXPECT_EQ(SaveFileScene->CursorSlot, 5);
    EXPECT_EQ(SaveFileScene->TopSlot, 3);
    session().holdKey(VK_DOWN, 1);
    run(1);
    EXPECT_EQ(SaveFileScene->CursorSlot, 5) << "held back by the scroll";
    // The refused press is dropped, and these frames see the scroll out so that the next keys
    // count.
    run(10);

    // Up at the top of the view scrolls back the other way.
    for (int i = 0; i < 2; ++i) tap(VK_UP);
    EXPECT_EQ(SaveFileScene->CursorSlot, 3);
    EXPECT_EQ(SaveFileScene->TopSlot, 3);
    session().holdKey(VK_UP, 1);
    run(1);
    EXPECT_EQ(SaveFileScene->TopSlot, 2);
    EXPECT_EQ(SaveFileScene->ScrollOffset, 64);
    offsets.clear();
    for (int i = 0; i < 9; ++i) {
        run(1);
        offsets.push_back(SaveFileScene->ScrollOffset);
    }
    EXPECT_EQ(offsets, (std::vector<int>{56, 48, 40, 32, 24, 16, 8, 0, 0}));

    // The arrows: up when slots lie above, down when below; blinking.
    auto arrowDrawn = [&](int y) {
        // Draws the screen, then paints the 16 by 8 arrow area with the background colour on a
        // copy. The two differ only if something other than background was there.
        SaveFileScene->Draw();
        TNimbraBoard without;
        without.SetSize(320, 240);
        CopyBoardPixels(without, *session().board());
        without.FillRect(Bounds(152, y, 16, 8), QelgSystem->SystemGraphic.BackgroundColor());
        return testsupport::frameHash(without) != testsupport::frameHash(*session().board());
    };
    SaveFileScene->FrameCounter = 0;
    // With top slot 2, slot 1 lies above and slots 5 to 15 below, so both arrows are due.
    EXPECT_TRUE(arrowDrawn(32));
    EXPECT_TRUE(arrowDrawn(232));
    SaveFileScene->FrameCounter = 20;
    EXPECT_FALSE(arrowDrawn(32));
    EXPECT_FALSE(arrowDrawn(232));
    // At the bottom: no down arrow, and down does nothing.
    for (int i = 0; i < 40 && SaveFileScene->CursorSlot < 15; ++i) {
        session().holdKey(VK_DOWN, 1);
        // One frame takes the press and eight finish the scroll; with fewer, the next press would
        // be ignored.
        run(9);
    }
    EXPECT_EQ(SaveFileScene->CursorSlot, 15);
    EXPECT_EQ(SaveFileScene->TopSlot, 13);
    tap(VK_DOWN);
    EXPECT_EQ(SaveFileScene->CursorSlot, 15);
    SaveFileScene->FrameCounter = 0;
    EXPECT_TRUE(arrowDrawn(32));
    EXPECT_FALSE(arrowDrawn(232));
}

TEST_F(SaveScreen, ASavedSlotShowsTheLeaderAndTheFaces)
{
    onTheField();
    saveAt(1, 45000);
    openScreen(false);
    TQelSaveFileWindow& panel = SaveFileScene->Panel(1);
    const int members = QelgPartyInfo->MemberCount();
    ASSERT_GE(members, 1);
    for (int i = 0; i < 4; ++i) {
        int inked = 0;
        const TNimbraSheet& face = *panel.Faces[size_t(i)];
        // Index 0 counts as blank, so a face is taken as drawn when some pixel is not 0.
        for (uint8_t p : face.Pixels) inked += p != 0;
        EXPECT_EQ(inked > 0, i < members) << i;
    }
    // The leader's name is written at (8, 24).
    TNimbraSheet probe;
    probe.SetSize(panel.ContentsSheet.Width, panel.ContentsSheet.Height);
    QelgSystem->SystemGraphic.DrawText(probe, 8, 24, QelgPartyInfo->MemberAt(0)->GetName(), 0);
    int same = 0, inked = 0;
    for (int y = 24; y < 36; ++y)
        for (int x = 8; x < 80; ++x) {
            // inked guards the comparison: an empty name would match a blank panel on all 12 * 72
            // pixels, but leave inked at 0.
            inked += probe.GetScanLine(y)[x] != 0;
            same += probe.GetScanLine(y)[x] == panel.ContentsSheet.GetScanLine(y)[x];
        }
    EXPECT_GT(inked, 0);
    EXPECT_EQ(same, 12 * 72);
    run(1);
    EXPECT_TRUE(testsupport::writeBoardPng(*session().board(), testsupport::testOutputFolder() + "load_screen.png"));
}

}  // namespace
