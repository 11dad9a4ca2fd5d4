/*
 * Runs the map scene. Each frame Update steps the world in a fixed order: common events,
 * characters, message window, timers, screen effects, pictures, interpreter and panorama, then a
 * queued teleport. Draw sorts the characters into three lists and paints them between two passes
 * over the tiles. Starting a battle, resting at an inn and ending the game after defeat run
 * through their own fades before they return. Scenes change by writing SceneId, which Update tests
 * late in its frame to fade out and to make the next visit fade in.
 */
#include "scenes/QS_Field.h"

#include <algorithm>
#include <array>
#include <vector>

#include "database/QD_Database.h"
#include "database/QD_Map.h"
#include "database/QD_MonGroup.h"
#include "database/QD_System.h"
#include "graphics/GR_ChipSet.h"
#include "interpreter/QGD_Scripter.h"
#include "media/NimbraDraw.h"
#include "media/Sonovar.h"
#include "platform/Keys.h"
#include "scenes/GameWindows.h"
#include "scenes/QS_Battle.h"
#include "state/QGD_CommonEvent.h"
#include "state/QGD_Map.h"
#include "state/QGD_Party.h"
#include "state/QGD_PartyInfo.h"
#include "state/QGD_Picture.h"
#include "state/QGD_Player.h"
#include "state/QGD_Screen.h"
#include "state/QGD_Ship.h"
#include "state/QGD_System.h"
#include "state/StartupFlags.h"

TQelFieldScene* FieldScene = nullptr;

namespace {

constexpr int kSceneField = 0;
constexpr int kSceneBattle = 2;
constexpr int kSceneGameOver = 7;
constexpr int kSceneDebug = 8;

// The teleport-erase transition that leaves the picture as it is.
constexpr uint8_t kTransitionNone = 20;

// A passability bit: the tile is drawn over the characters.
constexpr int kAboveFlag = 0x10;

// The cells drawn: columns -1..20 and rows -1..15 around the first tile.
constexpr int kFirstCell = -1;
// One spare cell on the left and top lets the grid slide by up to 15 pixels. At an offset of 15
// the columns still reach x = 336 - 15 = 321 and the rows y = 256 - 15 = 241, just past the 320 by
// 240 screen.
constexpr int kCellColumns = 22;
constexpr int kCellRows = 17;

// The frame of the message window's closing that makes the next frame be
// drawn even while lagging.
constexpr int kForceDrawCloseStep = 7;

TQelMessageWindow* MessageWindow() { return MessageWindowInstance; }

void StartClosingMessage()
{
    if (TQelMessageWindow* w = MessageWindow()) w->StartClosing();
}

void ClearUpdatedFlags(bool eventsOnly)
{
    if (!QelgMap) return;
    for (TQelgEventItem& e : QelgMap->Events) e.UpdatedThisFrame = false;
    if (eventsOnly) return;
    // The character list begins with the events, so the indices from Events.Count() on are the
    // other characters.
    for (int i = QelgMap->Events.Count(); i < QelgMap->CharacterCount(); ++i)
        if (TQelgCharacter* c = QelgMap->CharacterAt(i)) c->UpdatedThisFrame = false;
}

void StepCommonEvents()
{
    if (QelgCommonEvent) QelgCommonEvent->UpdateParallel();
}

// A tile's passability byte in the map's tileset.
int PassabilityOf(int tileId, bool lower)
{
    // A negative id means no tile; 0 leaves the above flag unset.
    if (!QelgMap || tileId < 0) return 0;
    return lower ? QelgMap->LowerPassabilityOf(tileId) : QelgMap->UpperPassabilityOf(tileId);
}

bool IsParty(const TQelgCharacter* c) { return c == QelgParty; }

}  // namespace

// ------------------------------------------------------------- draw order

int CompareFieldDrawOrder(TQelgCharacter& a, TQelgCharacter& b)
{
    int d = (a.Layer & 0x7F) - (b.Layer & 0x7F);
    if (d != 0) return d;
    d = a.ScreenY() - b.ScreenY();
    if (d != 0) return d;
    // At equal height the party sorts last and is therefore drawn over the character it shares the
    // line with.
    d = (IsParty(&a) ? 1 : 0) - (IsParty(&b) ? 1 : 0);
    if (d != 0) return d;
    return a.ScreenX() - b.ScreenX();
}

void FieldTileOrigin(int vx, int vy, int& firstColumn, int& firstRow, int& offsetX, int& offsetY)
{
    // Arithmetic shifts round toward minus infinity, so a view left of or
    // above the map (a shake on a small map) keeps tiles and pixels in step.
    firstColumn = vx >> 8;
    firstRow = vy >> 8;
    // A tile is 256 units wide and a pixel 16. For vx = -32 the first column is -1 and the offset
    // (-2) & 15 = 14, so column 0 starts at 16 - 14 = 2, two pixels in from the left edge.
    offsetX = (vx >> 4) & 15;
    offsetY = (vy >> 4) & 15;
}

// ------------------------------------------------------------------ scene

TQelFieldScene::TQelFieldScene() = default;
TQelFieldScene::~TQelFieldScene() = default;

void TQelFieldScene::Reset()
{
    TQelScene::Reset();
    Opened = false;
    // A teleport still waiting is dropped, so it cannot fire in a newly started game.
    TeleportPending = false;
    TeleportMapId = TeleportX = TeleportY = TeleportDirection = 0;
}

void TQelFieldScene::Update()
{
    // Opened is cleared whenever Update leaves for another scene, so coming back passes through
    // this fade again.
    if (!Opened) {
        FadeIn(10);
        Opened = true;
    }
    TQelMessageWindow* window = MessageWindow();
    // A message after a closing one opens with its animation again.
    if (window && window->CloseStep > 0) window->AlreadyOpen = false;

    // The marks of the last frame are cleared before anything moves, the party and vehicles
    // included.
    ClearUpdatedFlags(false);
    StepCommonEvents();
    // The count is asked again each time: the character list is only read.
    if (QelgMap)
        for (int i = 0; i < QelgMap->CharacterCount(); ++i)
            if (TQelgCharacter* c = QelgMap->CharacterAt(i)) c->Update();
    if (window) window->Update();
    if (QelgPartyInfo) QelgPartyInfo->UpdateTimers();
    if (QelgScreen) QelgScreen->Update();
    if (QelgPicture) QelgPicture->UpdateAll();
    if (QelgScripter) QelgScripter->Update();
    if (QelgPanorama) QelgPanorama->Update();
    // Comes after the interpreter, so a teleport queued during this update can be carried out in
    // the same frame.
    PerformTeleport();
    // Draw clears ForceDraw again, so the request holds for one drawn frame.
    if (window && window->CloseStep == kForceDrawCloseStep) ForceDraw = true;

    if (QelgSystem->SceneId != kSceneField) {
        FadeOut(10);
        Opened = false;
    } else if (TestPlayMode && platform::keyDown(VK_F9)) {
        // Set after the scene test above, so this switch skips the fade out and leaves Opened set;
        // the return from the debug scene then has no fade in either.
        QelgSystem->SceneId = kSceneDebug;
    }
}

void TQelFieldScene::SettleEvents()
{
    // Used in the middle of a teleport: the events at the new place get one step before the screen
    // is shown. The party and vehicles keep their marks and are not stepped.
    ClearUpdatedFlags(true);
    StepCommonEvents();
    if (!QelgMap) return;
    for (int i = 0; i < QelgMap->Events.Count(); ++i) QelgMap->Events.ItemAt(i)->Update();
}

void TQelFieldScene::SortCharacters()
{
    // The lists hold bare pointers and are rebuilt for each Draw, so none outlives a change of the
    // map's events.
    Below.clear();
    Middle.clear();
    Above.clear();
    if (!QelgMap) return;
    for (TQelgEventItem& e : QelgMap->Events) {
        if (!e.IsOnScreen()) continue;
        switch (e.Layer) {
        case 0: Below.push_back(&e); break;
        case 1: Middle.push_back(&e); break;
        case 2: Above.push_back(&e); break;
        default: break;
        }
    }
    // The party is added without the on-screen test the others have to pass.
    if (QelgParty) Middle.push_back(QelgParty);
    for (TQelgShip* v : {QelgBoat, QelgShip})
        if (v && v->IsOnScreen()) Middle.push_back(v);
    // A landed airship is sorted among the walkers; an airborne one is left out here and drawn by
    // Draw after the upper tiles and characters.
    if (QelgAirship && QelgAirship->IsOnScreen() && !QelgAirship->Airborne) Middle.push_back(QelgAirship);
    // The strict "less than" is what std::sort requires; characters equal in every key may come
    // out in either order.
    auto before = [](TQelgCharacter* a, TQelgCharacter* b) { return CompareFieldDrawOrder(*a, *b) < 0; };
    std::sort(Below.begin(), Below.end(), before);
    std::sort(Middle.begin(), Middle.end(), before);
    std::sort(Above.begin(), Above.end(), before);
}

void TQelFieldScene::Draw()
{
    ForceDraw = false;
    TNimbraBoard& board = Screen();
    SortCharacters();
    board.Clear();

    const int hx = QelgScreen ? QelgScreen->ShakeOffsetX : 0;
    const int hy = QelgScreen ? QelgScreen->ShakeOffsetY : 0;
    // The scroll position counts sixteenths of a pixel and the shake whole pixels, hence the
    // factor 16. Subtracting moves the view left, so the picture shifts right by hx.
    const int vx = (QelgMap ? QelgMap->ScrollX : 0) - 16 * hx;
    const int vy = (QelgMap ? QelgMap->ScrollY : 0) - 16 * hy;
    int firstColumn = 0, firstRow = 0, ox = 0, oy = 0;
    FieldTileOrigin(vx, vy, firstColumn, firstRow, ox, oy);

    TQelChipSetGraphic* tiles = QelMap ? ChipSetGraphicOf(*QelMap) : nullptr;
    if (tiles && QelgMap && QelgScreen) {
        const int tr = QelgScreen->GetTintRed(), tg = QelgScreen->GetTintGreen(), tb = QelgScreen->GetTintBlue();
        const int ts = QelgScreen->GetTintSaturation(), fs = QelgScreen->GetFlashStrength();
        const int fr = QelgScreen->FlashRed, fg = QelgScreen->FlashGreen, fb = QelgScreen->FlashBlue;
        // The tileset and panorama get the same tint and flash values, so the ground and what
        // shows through it change colour together.
        tiles->Sheet.ColorControl1.SetAll(tr, tg, tb, ts, fr, fg, fb, fs, true);
        if (QelgPanorama) QelgPanorama->Sheet.ColorControl1.SetAll(tr, tg, tb, ts, fr, fg, fb, fs, true);
    }
    const int clock = QelgSystem ? QelgSystem->FrameCount : 0;

    // Each cell's two tiles and whether they are drawn over the characters,
    // looked up once for both passes.
    struct Cell {
        int lower, upper;
        bool lowerAbove, upperAbove;
    };
    std::array<Cell, kCellColumns * kCellRows> cells{};
    if (QelgMap)
        for (int r = 0; r < kCellRows; ++r)
            for (int c = 0; c < kCellColumns; ++c) {
                Cell& cell = cells[size_t(r * kCellColumns + c)];
                // Cell 0 lies one tile before the first visible one: with firstColumn 5 it reads
                // map column 4.
                const int mx = firstColumn + c + kFirstCell, my = firstRow + r + kFirstCell;
                cell.lower = QelgMap->LowerTileAt(mx, my);
                cell.upper = QelgMap->UpperTileAt(mx, my);
                cell.lowerAbove = (PassabilityOf(cell.lower, true) & kAboveFlag) != 0;
                cell.upperAbove = (PassabilityOf(cell.upper, false) & kAboveFlag) != 0;
            }
    auto tilePass = [&](bool abovePass) {
        if (!tiles || !QelgMap) return;
        for (int r = 0; r < kCellRows; ++r)
            for (int c = 0; c < kCellColumns; ++c) {
                const Cell& cell = cells[size_t(r * kCellColumns + c)];
                // Without a lower tile the whole cell is skipped, its upper tile and the panorama
                // included.
                if (cell.lower < 0) continue;
                const int x = 16 * (c + kFirstCell) - ox, y = 16 * (r + kFirstCell) - oy;
                // The panorama goes in during the first pass only and before the tile; in the
                // second pass it would cover the characters already drawn. It is left out where an
                // opaque tile would hide it.
                if (!abovePass && QelgPanorama && !tiles->IsChipOpaque(cell.lower))
                    QelgPanorama->DrawBlock(board, x, y, hx, hy);
                // Each tile is drawn in exactly one of the two passes, chosen by its above flag.
                if (cell.lowerAbove == abovePass) tiles->DrawTile(board, x, y, 16, cell.lower, clock);
                if (cell.upper >= 0 && cell.upperAbove == abovePass)
                    tiles->DrawTile(board, x, y, 16, cell.upper, clock);
            }
    };

    tilePass(false);
    for (TQelgCharacter* c : Below) c->Draw(board);
    // Walks down the screen in strips of 16 pixels that follow the tile rows, so a character in a
    // higher strip is drawn first whatever its Layer; inside a strip the sorted order holds. The
    // strips do not overlap: with oy = 5, a ScreenY of 40 falls only in band 2, which takes 28 to
    // 43.
    for (int band = -1; band <= 16; ++band) {
        const int top = 16 * band - oy;
        for (TQelgCharacter* c : Middle) {
            const int y = c->ScreenY();
            if (y > top && y <= top + 16) c->Draw(board);
        }
    }
    tilePass(true);
    for (TQelgCharacter* c : Above) c->Draw(board);
    // Drawn after the tiles and characters of the upper layer, so a flying airship passes over
    // them.
    if (QelgAirship && QelgAirship->IsOnScreen() && QelgAirship->Airborne) QelgAirship->Draw(board);

    if (QelgScreen) QelgScreen->DrawWeather(board);
    if (QelgPicture) QelgPicture->DrawAll(board);
    if (QelgScreen) QelgScreen->DrawAnimation(board);

    TQelMessageWindow* window = MessageWindow();
    if (window) window->Draw();

    if (QelgPartyInfo && QelgSystem) {
        const bool messageAtTop = window && window->IsVisible() && window->Position == 0;
        // The timers move to the bottom while a message occupies the top, so they do not cover its
        // text.
        const int y = messageAtTop ? 220 : 4;
        const TQelgPartyInfo::TTimer& t1 = QelgPartyInfo->Timers[0];
        const TQelgPartyInfo::TTimer& t2 = QelgPartyInfo->Timers[1];
        if (t1.Visible) QelgSystem->SystemGraphic.DrawTimer(board, 4, y, t1.Frames);
        if (t2.Visible) QelgSystem->SystemGraphic.DrawTimer(board, 276, y, t2.Frames);
    }
    if (QelSystem && QelSystem->ShowFrame == 1 && QelgSystem) QelgSystem->SystemGraphic.DrawFrameGraphic(board);
}

// ------------------------------------------------------------- battles

void TQelFieldScene::StartBattle()
{
    StartClosingMessage();
    if (QelgSystem->GetTeleportEraseTransition() != kTransitionNone && QelgParty) QelgParty->ResetAnimation();
    DrawFrame();
    // Copied before the battle music is requested, while CurrentMusic is still the map's.
    QelgSystem->MusicBeforeBattle.Assign(QelgSystem->CurrentMusic);
    SonovarStopSounds();
    QelgSystem->PlaySound(QelgSystem->GetBattleStartSound());
    QelgSystem->PlayMusic(QelgSystem->GetBattleMusic(), false);
    QelgSystem->FaceName.clear();
    QelgSystem->LoadFaceGraphic();
    // Read before EraseScreen, which would otherwise make the answer black for every battle. A
    // screen that is already black also skips the flashes.
    const bool black = Screen().Brightness == 0;
    if (BattleScene) BattleScene->ScreenWasBlack = black;
    if (!black) FlashTwice();
    EraseScreen(QelgSystem->GetBattleStartEraseTransition());
    QelgSystem->SceneId = kSceneBattle;
    // A condition chosen by the battle's set-up is kept. Only 0 is rolled for, and a terrain id
    // below 1 leaves it at 0.
    if (!BattleScene || BattleScene->Condition != 0) return;
    // Each condition of the terrain gets a roll of its own.
    BattleScene->Condition =
        BattleScene->TerrainId >= 1 ? QelGround->GroundById(BattleScene->TerrainId)->RollBattleCondition() : 0;
}

// --------------------------------------------------------------- the inn

void TQelFieldScene::RestAtInn()
{
    // A copy of its own, since the inn music takes over before the old piece is resumed at the
    // end.
    TQelMusic kept;
    kept.Assign(QelgSystem->CurrentMusic);
    QelgSystem->FadeOutMusic(800);
    StartClosingMessage();
    if (QelgParty) QelgParty->ResetAnimation();
    FadeOut(3);
    QelgSystem->PlayMusic(QelgSystem->GetInnMusic(), false);
    if (QelgPartyInfo)
        for (int i = 0; i < QelgPartyInfo->MemberCount(); ++i)
            if (TQelgPlayerItem* hero = QelgPartyInfo->MemberAt(i)) hero->RecoverAll();
    // Music that loops forever or never reports its end is cut short.
    for (int i = 0; i < kInnFrames; ++i) {
        // The loop presents frames without calling Update, so events and timers stand still during
        // the rest. It ends as soon as the music stops or starts over, and after kInnFrames at the
        // latest.
        Present();
        WaitFrame();
        if (!SonovarIsMusicPlaying() || SonovarHasMusicLooped()) break;
    }
    QelgSystem->PlayMusic(kept, false);
    FadeIn(3);
}

// -------------------------------------------------------- defeated party

void TQelFieldScene::CheckPartyDefeated()
{
    // An empty party does not count as defeated; without this test the loop below would find
    // nobody alive and end the game.
    if (!QelgPartyInfo || QelgPartyInfo->MemberCount() == 0) return;
    for (int i = 0; i < QelgPartyInfo->MemberCount(); ++i)
        if (TQelgPlayerItem* hero = QelgPartyInfo->MemberAt(i); hero && hero->IsAlive()) return;
    // Only the field waits for the message to close; from another scene the game over follows at
    // once.
    if (QelgSystem->SceneId == kSceneField) {
        StartClosingMessage();
        // The world goes on while the message closes; the loop asks for
        // the window afresh each frame, since the update may replace what
        // it shows.
        while (MessageWindow() && MessageWindow()->IsVisible()) {
            Update();
            DrawFrame();
        }
    }
    QelgSystem->PlayMusic(QelgSystem->GetGameOverMusic(), false);
    QelgSystem->SceneId = kSceneGameOver;
    FadeOut(3);
}

// ------------------------------------------------------------- teleports

void TQelFieldScene::QueueTeleport(int mapId, int x, int y, int direction)
{
    // Only notes the target; PerformTeleport does the move. A second call before that replaces the
    // first.
    TeleportPending = true;
    TeleportMapId = mapId;
    TeleportX = x;
    TeleportY = y;
    TeleportDirection = direction;
}

void TQelFieldScene::PerformTeleport()
{
    // While the party is still leaving, the request stays pending and is tried again in the next
    // update.
    if (!TeleportPending || !QelgParty || QelgParty->Leaving) return;
    StartClosingMessage();
    // Remembered before the erase, so that a screen which was already black stays black after the
    // move.
    const bool wasShown = Screen().Brightness > 0;
    if (wasShown && QelgSystem->GetTeleportEraseTransition() != kTransitionNone) {
        QelgParty->ResetAnimation();
        EraseScreen(QelgSystem->GetTeleportEraseTransition());
    }
    while (TeleportPending) {
        // Cleared before the move, so that a teleport queued while the events settle sets it again
        // and runs in the next round, behind the same erased screen.
        TeleportPending = false;
        // Compared before SetPosition moves the party. A teleport within the same map keeps its
        // pictures, flash and running animation.
        const bool newMap = QelgParty->MapId != TeleportMapId;
        QelgParty->SetPosition(TeleportMapId, TeleportX, TeleportY);
        if (newMap) {
            if (QelgScreen) {
                QelgScreen->StartFlash(0, 0, 0, 0, 0, 0);
                QelgScreen->AnimationRunning = false;
            }
            if (QelgPicture) QelgPicture->EraseAll();
        }
        if (Screen().Brightness == 0) QelgParty->ResetAnimation();
        // Directions 1 to 4 become 0 to 3, so 3 is stored as 2; 0 or another value keeps the
        // party's present direction.
        if (TeleportDirection >= 1 && TeleportDirection <= 4) QelgParty->Direction = uint8_t(TeleportDirection - 1);
        QelgParty->UpdateFacing();
        SettleEvents();
        // Window messages are handled in each round, so a chain of teleports does not leave the
        // window unresponsive.
        if (NimbraDrawInstance) NimbraDrawInstance->ProcessMessages();
    }
    if (wasShown) ShowScreen(QelgSystem->GetTeleportShowTransition());
}
