// The Hall of Scripts of the sample game: every family of event commands is
// used by some event of the written game, and every script of the hall runs
// to its end through the main interpreter on a fresh new game, with each
// answer a player can give, leaving the state its messages announce.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "database/QD_ChipSet.h"
#include "database/QD_Database.h"
#include "database/QD_Event.h"
#include "database/QD_Map.h"
#include "database/QD_MapTree.h"
#include "database/QD_MonGroup.h"
#include "graphics/GR_ChipSet.h"
#include "interpreter/QGD_SaveData.h"
#include "interpreter/QGD_Scripter.h"
#include "media/MultiInput.h"
#include "database/QD_Resource.h"
#include "media/NimbraDraw.h"
#include "platform/Files.h"
#include "scenes/GameWindows.h"
#include "scenes/QS_Field.h"
#include "state/QGD_Character.h"
#include "state/QGD_Event.h"
#include "state/QGD_Map.h"
#include "state/QGD_Party.h"
#include "state/QGD_PartyInfo.h"
#include "state/QGD_Picture.h"
#include "state/QGD_Player.h"
#include "state/QGD_Ship.h"
#include "state/QGD_System.h"
#include "state/QGD_Teleport.h"
#include "state/StartupFlags.h"
#include "tests/support/GameObjects.h"
#include "tests/support/TempFolder.h"
#include "tests/support/VirtualTime.h"
#include "tools/sample/Art.h"
#include "tools/sample/SampleGame.h"
#include "tools/sample/SampleScript.h"
#include "tools/sample/SampleShowcase.h"

using namespace tools;

namespace {

// The field as the interpreter calls it: teleports place the party.
class ShowcaseField : public TQelFieldScene {
public:
    // Calls into other parts of the field are emptied, so a script that starts a battle or rests
    // at an inn goes on without that scene being played.
    void StartBattle() override {}
    void RestAtInn() override {}
    void CheckPartyDefeated() override {}
    // Carries out a teleport at once, without any transition. The request is marked as done first,
    // and the party is then placed at the target held in the scene's own fields.
    void PerformTeleport() override
    {
        TeleportPending = false;
        QelgParty->SetPosition(TeleportMapId, TeleportX, TeleportY);
    }
    void Update() override {}
    void Draw() override {}
};

class SampleShowcase : public ::testing::Test {
protected:
    // Only the written files are shared by the tests. The game objects are loaded afresh in SetUp,
    // so what a script does to them ends with its test.
    static void SetUpTestSuite()
    {
        folder_ = new testsupport::TempFolder();
        writeSampleGame(folder_->path());
    }
    static void TearDownTestSuite()
    {
        delete folder_;
        folder_ = nullptr;
    }

    // Builds the running game for one test. The input and field globals point at members of this
    // fixture and are therefore valid only as long as the test object lives.
    void SetUp() override
    {
        testsupport::loadGameObjects(folder_->path());
        input = std::make_unique<TMultiInput>();
        MultiInputInstance = input.get();
        FieldScene = &field;
        QelgSaveData = new TQelgSaveData();
    }
    void TearDown() override
    {
        // The globals are cleared before the members they point at are destroyed, and before the
        // game objects are freed.
        FieldScene = nullptr;
        MultiInputInstance = nullptr;
        testsupport::freeGameObjects();
    }

    static std::unique_ptr<TQelMap> loadMap(int id)
    {
        auto map = std::make_unique<TQelMap>();
        map->LoadFromFile(folder_->path() + TQelBaseMapUnit::MapFileName(id));
        return map;
    }

    // A new game with the party in the hall, standing below the event and
    // facing it, as a player who talks to it.
    void NewGameInFrontOf(const TQelEventItem& e)
    {
        QelgSaveData->ResetAll();
        QelgSaveData->StartNewGame();
        // Set after StartNewGame, so that this place in the hall holds and not the start of the
        // game. One row down and facing up puts the visitor in front of the event, which matters
        // for commands that look at the party's position.
        QelgParty->SetPosition(kMapHall, e.X, e.Y + 1);
        QelgParty->Direction = QelgParty->Facing = kFaceUp;
    }

    // One frame as the field runs it; the message window closes at once,
    // taking the given answer; a scene change is noted and undone.
    void Frame(int answer)
    {
        // The marks of all characters are cleared in a pass of their own. In a single loop, a mark
        // set while one character updates could be wiped when the loop reaches its owner.
        for (int i = 0; i < QelgMap->CharacterCount(); ++i) QelgMap->CharacterAt(i)->UpdatedThisFrame = false;
        for (int i = 0; i < QelgMap->CharacterCount(); ++i) QelgMap->CharacterAt(i)->Update();
        QelgScripter->Update();
        TQelMessageWindow& w = *MessageWindowInstance;
        if (w.IsVisible()) {
            // The answer is written before the window closes, so it is in place when the script
            // goes on. It is given to every message, whether or not it offers a choice.
            w.ChoiceResult.Write(static_cast<uint8_t>(answer));
            w.Close();
        }
        // Scene 0 is the field. Any other number is a request to leave it; it is noted for the
        // test and set back, so the script continues as if the player had returned.
        if (QelgSystem->SceneId != 0) scenes.insert(QelgSystem->SceneId);
        QelgSystem->SceneId = 0;
        // Called at the end of every frame, so a test can see states that exist only in the middle
        // of a script and are gone when it ends.
        if (watch) watch();
    }

    // Runs the page's script as the main interpreter starts it; false when
    // it did not end within the frames.
    bool Run(const TQelEventItem& e, const TQelEventPageItem& page, int answer, int frames = 3000)
    {
        scenes.clear();
        wentToTitle = false;
        QelgScripter->Start(e.Id, page.Script);
        try {
            // The limit on frames keeps a script that never ends from hanging the test; Run then
            // returns false.
            for (int f = 0; f < frames && QelgScripter->IsRunning(); ++f) Frame(answer);
        } catch (const ENimbraDrawReset&) {
            // Going back to the title leaves the frame by this exception. The reset stops the
            // script, so Run still reports it as ended, and the flag tells the caller how it
            // ended.
            wentToTitle = true;
            QelgScripter->Reset();
        }
        // Read before the reset below, which stops the interpreter and would make every run look
        // finished. The reset itself leaves it idle for the next run.
        const bool ended = !QelgScripter->IsRunning();
        QelgScripter->Reset();
        return ended;
    }

    // Finds an event of the hall by name. The result refers into the given map, which must outlive
    // it. For an unknown name a failure is recorded and the first event is returned, because a
    // reference has to refer to something.
    const TQelEventItem& HallEvent(const TQelMap& hallMap, const std::string& name)
    {
        for (const TQelEventItem& e : hallMap.MapEvents)
            if (e.Name == name) return e;
        ADD_FAILURE() << "the hall has no " << name;
        return *hallMap.MapEvents.ItemAt(0);
    }
    TQelgPlayerItem& Aren() { return *QelgPlayer->HeroById(kHeroIdAren); }

    static testsupport::TempFolder* folder_;
    testsupport::VirtualClockScope time;
    std::unique_ptr<TMultiInput> input;
    ShowcaseField field;
    std::set<int> scenes;
    bool wentToTitle = false;
    // Looks at the state after every frame of a run.
    std::function<void()> watch;
};
testsupport::TempFolder* SampleShowcase::folder_ = nullptr;

// Every command code used by any script of the written game.
std::set<int> codesOfTheGame(const std::function<std::unique_ptr<TQelMap>(int)>& load)
{
    // The maps come through a function given by the caller, since the loader is a protected member
    // of the fixture and this function stands outside it. Besides the maps, the common events and
    // the battle pages of the troops are scanned.
    std::set<int> codes;
    auto scan = [&](const TQelEventScriptList& script) {
        for (const TQelEventScriptLine& l : script.Lines) codes.insert(l.Code);
    };
    for (int id : kMapFileIds) {
        std::unique_ptr<TQelMap> map = load(id);
        for (TQelEventItem& e : map->MapEvents)
            for (TQelEventPageItem& p : e.Pages) scan(p.Script);
    }
    for (TQelCommonEventItem& c : *QelCommonEvent) scan(c.Script);
    for (TQelMonGroupItem& g : *QelMonGroup)
        for (TQelBattleEventPageItem& p : g.BattlePages) scan(p.Script);
    return codes;
}

}  // namespace

TEST_F(SampleShowcase, EveryCommandFamilyIsUsedBySomeEvent)
{
    const std::set<int> codes = codesOfTheGame(loadMap);
    // The family names serve only to label a failure. Each code listed has to occur somewhere in
    // the game, though not in an event of the hall itself.
    const std::map<std::string, std::vector<int>> families = {
        {"messages", {10110, 10120, 10130, 10140, 20140, 10150}},
        {"values", {10210, 10220, 10310, 10320, 10330}},
        {"timer", {10230}},
        {"hero growth", {10410, 10420, 10430, 10440, 10450, 10460, 10470, 10480, 10490, 10500, 1008}},
        {"looks and system", {10610, 10620, 10630, 10640, 10650, 10660, 10670, 10680, 10690}},
        {"scenes and inn", {10710, 20710, 20711, 20712, 10720, 20720, 20721, 10730, 20730, 20731, 10740, 11910}},
        {"places", {10810, 10820, 10830, 10840, 10850, 10860, 10870, 10910, 10920}},
        {"screen and characters",
         {11010, 11020, 11030, 11040, 11050, 11060, 11070, 11110, 11120, 11130, 11210, 11310, 11320, 11330, 11340,
          11350, 11410}},
        {"music", {11510, 11520, 11530, 11540, 11550}},
        {"flow", {11610, 12010, 22010, 12110, 12120, 12210, 22210, 12220, 12310, 12320, 12330, 1005, 12410}},
        {"map settings", {11710, 11720, 11740, 11750}},
        {"destinations and menus", {11810, 11820, 11830, 11840, 11930, 11950, 11960}},
        {"endings", {12420, 12510}},
    };
    for (const auto& [family, list] : families)
        for (int code : list) EXPECT_TRUE(codes.count(code)) << family << ": no event uses command " << code;
    // And the other way round: every command the interpreter knows is used,
    // but for the movie (the game has no movie file) and commands of battle
    // rules the sample's battles do not need.
    const std::set<int> unused = {11560, 1006, 1007, 1009, 13110, 13210, 13410, 23310};
    // The list of commands is taken from the interpreter's own table. A command added there fails
    // this test until an event uses it or it is entered among the unused ones.
    for (const TQelgBaseScripter::TDispatchEntry& entry : TQelgBaseScripter::DispatchTable())
        if (!unused.count(entry.Code)) { EXPECT_TRUE(codes.count(entry.Code)) << "no event uses command " << entry.Code; }
}

// The names the hall's commands give are files of the game.
TEST_F(SampleShowcase, TheHallsFileNamesResolve)
{
    std::unique_ptr<TQelMap> hallMap = loadMap(kMapHall);
    // Gives the folder for each command whose text names an image. Lines with other codes are
    // passed over, so a new command with a file name has to be added here to be checked.
    const std::map<int, std::string> folders = {{10630, "CharSet"}, {10640, "FaceSet"}, {10650, "CharSet"},
                                                {10680, "System"},  {11720, "Panorama"}, {11110, "Picture"}};
    int named = 0;
    for (TQelEventItem& e : hallMap->MapEvents)
        for (TQelEventPageItem& p : e.Pages)
            for (const TQelEventScriptLine& l : p.Script.Lines) {
                auto folder = folders.find(l.Code);
                if (folder == folders.end()) continue;
                ++named;
                EXPECT_TRUE(platform::fileExists(FindResourceFile(l.Text, folder->second, ImageExtensions)))
                    << folder->second << "/" << l.Text;
            }
    // Keeps the test from passing because no line matched the table.
    EXPECT_GE(named, 10);
}

TEST_F(SampleShowcase, EveryHallScriptRunsToItsEndWithEveryAnswer)
{
    std::unique_ptr<TQelMap> hallMap = loadMap(kMapHall);
    int runs = 0;
    for (const TQelEventItem& e : hallMap->MapEvents)
        for (const TQelEventPageItem& page : e.Pages)
            for (int answer = 0; answer < 4; ++answer) {
                SCOPED_TRACE(e.Name + ", page " + std::to_string(page.Id) + ", answer " + std::to_string(answer));
                // Every run begins with a new game, so a result does not depend on the page or the
                // answer tried before.
                NewGameInFrontOf(e);
                // The exception for going back to the title is caught inside Run and does not
                // count as a failure here; any other one does.
                ASSERT_NO_THROW(EXPECT_TRUE(Run(e, page, answer)));
                ++runs;
            }
    // Each page is run four times, so more than 60 runs means at least 16 pages.
    EXPECT_GT(runs, 60);
}

// What each attendant announces is what the game state shows afterwards.
TEST_F(SampleShowcase, TheAttendantsDoWhatTheySay)
{
    std::unique_ptr<TQelMap> hallMap = loadMap(kMapHall);
    // One visit to an attendant. The step before it runs once the new game has been set up and may
    // be left empty; the check runs after the script has ended.
    struct Case {
        std::string event;
        int answer;
        std::function<void()> before;
        std::function<void()> check;
    };
    // These variables are shared by all cases through references. The flags are reset before each
    // case, and their meaning differs from one case to the next.
    int levelBefore = 0;
    std::string musicBefore;
    bool seen = false, seenPicture = false, seenPan = false;
    const std::vector<Case> cases = {
        {"Timekeeper", 0, {}, [&] {
             EXPECT_TRUE(QelgSystem->GetSwitch(kSwHallRace));
             EXPECT_TRUE(QelgPartyInfo->Timers[0].Running);
             EXPECT_EQ(QelgPartyInfo->GetTimer1Seconds(), 20);
         }},
        {"Trainer", 0,
         [&] {
             levelBefore = Aren().GetLevel();
             watch = [&] {
                 // The flags are collected with |=, so one frame is enough to set them for the
                 // rest of the run. Together with the checks afterwards, this shows that the ring
                 // was put on and taken off, and that the poison came and went.
                 seen |= Aren().EquipmentAt(4) == kItemSpeedRing;
                 seenPicture |= Aren().GetCondition(2) > 0;
             };
         },
         [&] {
             EXPECT_TRUE(seen) << "the ring was worn for a while";
             EXPECT_TRUE(seenPicture) << "poisoned for a while";
             EXPECT_GT(Aren().GetLevel(), levelBefore);
             EXPECT_TRUE(Aren().HasSkill(9));
             EXPECT_EQ(Aren().GetCondition(2), 0) << "cured of the poison";
             EXPECT_EQ(Aren().EquipmentAt(4), 0) << "the ring came off";
             EXPECT_EQ(Aren().EquipmentAt(0), kItemShortSword) << "dressed again after the class change";
             EXPECT_EQ(Aren().EquipmentAt(1), kItemLeatherShield);
             EXPECT_EQ(Aren().EquipmentAt(2), kItemLeatherArmor);
             // The sword is worn and so not in the bag, while the ring that came off must have
             // gone back into it.
             EXPECT_EQ(QelgPartyInfo->ItemCount(kItemShortSword), 0);
             EXPECT_EQ(QelgPartyInfo->ItemCount(kItemSpeedRing), 1);
             EXPECT_EQ(Aren().Hp, Aren().GetMaxHp());
             EXPECT_GT(QelgSystem->GetVariable(kVarHallResult), 0) << "the practice blow hurt";
         }},
        {"Tailor", 0, {}, [&] {
             EXPECT_EQ(Aren().GetName(), "Sir Aren");
             EXPECT_EQ(QelgSystem->GetBattleMusic().FileName, std::string(kMusicCave));
             EXPECT_EQ(QelgBoat->SheetIndex, kVehicleShip);
         }},
        {"Tailor", 1, {}, [&] {
             EXPECT_EQ(Aren().GetName(), "Aren");
             EXPECT_EQ(QelgSystem->GetBattleMusic().FileName, std::string(kMusicBattle));
             EXPECT_EQ(QelgBoat->SheetIndex, kVehicleBoat);
         }},
        {"Navigator", 0, [&] { watch = [&] { seen |= QelgParty->InVehicle && QelgParty->VehicleKind == 1; }; }, [&] {
             EXPECT_TRUE(seen) << "the party sat in the boat";
             // The map read from the file keeps the places the events had at the start. The live
             // events in QelgMap are the ones the script moves, so the first statue must now stand
             // where the file puts its twin.
             const TQelEventItem& a = HallEvent(*hallMap, "Statue");
             const TQelEventItem& b = HallEvent(*hallMap, "Twin statue");
             EXPECT_EQ(QelgSystem->GetVariable(kVarHallEvent), a.Id);
             EXPECT_EQ(QelgSystem->GetVariable(kVarHallTerrain), kTerrainTown);
             TQelgEventItem* liveA = QelgMap->Events.EventById(a.Id);
             TQelgEventItem* liveB = QelgMap->Events.EventById(b.Id);
             EXPECT_EQ(liveA->X, b.X);
             EXPECT_EQ(liveA->Y, b.Y);
             EXPECT_EQ(liveB->X, hall::kStatueMovedX);
             EXPECT_EQ(liveB->Y, hall::kStatueMovedY);
             EXPECT_FALSE(QelgParty->InVehicle);
             EXPECT_EQ(QelgBoat->MapId, kMapField);
             EXPECT_EQ(QelgBoat->X, field::kBoatX);
             // Back where the visitor stood, after the boat and the hop.
             const TQelEventItem& self = HallEvent(*hallMap, "Navigator");
             EXPECT_EQ(QelgParty->X, self.X);
             EXPECT_EQ(QelgParty->Y, self.Y + 1);
         }},
        {"Stagehand", 0,
         [&] {
             watch = [&] {
                 seen |= QelgParty->Hidden;
                 seenPicture |= QelgPicture->PictureById(1)->IsShown();
                 seenPan |= QelgParty->PanX != TQelgParty::CentreX;
             };
         },
         [&] {
             EXPECT_TRUE(seenPan) << "the view panned away";
             EXPECT_EQ(QelgParty->PanX, TQelgParty::CentreX) << "and came back";
             EXPECT_EQ(QelgParty->PanTargetX, TQelgParty::CentreX);
             EXPECT_TRUE(seen) << "the hero was hidden for a while";
             EXPECT_TRUE(seenPicture) << "a picture flew by";
             EXPECT_FALSE(QelgPicture->PictureById(1)->IsShown());
             EXPECT_FALSE(QelgParty->Hidden);
             EXPECT_FALSE(QelgMap->Events.EventById(HallEvent(*hallMap, "Stagehand").Id)->ForcedActive);
         }},
        {"Bard", 0, [&] { musicBefore = QelgSystem->CurrentMusic.FileName; },
         [&] { EXPECT_EQ(QelgSystem->CurrentMusic.FileName, musicBefore); }},
        {"Quizmaster", 0, {}, [&] {
             EXPECT_EQ(QelgSystem->GetVariable(kVarHallCount), 50) << "no key: the quiz times out";
             EXPECT_EQ(QelgSystem->GetVariable(kVarHallKey), 0);
         }},
        {"Quizmaster", 0, [&] { MultiInputInstance->Direction = 6; }, [&] {
             EXPECT_EQ(QelgSystem->GetVariable(kVarHallKey), 3) << "the right arrow";
             EXPECT_EQ(QelgSystem->GetVariable(kVarHallCount), 0) << "the loop broke at once";
             // The input object lives for the whole test, so the direction has to be released
             // here, or the cases after this one would run with the key still held.
             MultiInputInstance->Direction = 0;
         }},
        {"Crumbling statue", 0, {},
         [&] { EXPECT_FALSE(QelgMap->Events.EventById(HallEvent(*hallMap, "Crumbling statue").Id)->Active); }},
        {"Gardener", 0, {}, [&] { EXPECT_EQ(QelgMap->LowerTileAt(5, 7), kChipWoodFloor); }},
        {"Gardener", 2, {}, [&] {
             EXPECT_EQ(QelgMap->GetPanoramaName(), std::string(kPanoramaSky));
             EXPECT_EQ(QelgMap->LowerTileAt(5, 7), kChipStoneFloor);
         }},
        {"Herald", 0, {}, [&] {
             const TQelgTeleportItem* point = QelgTeleport->FindById(kMapTown);
             // An assertion that fails inside this lambda leaves only the lambda, which is enough
             // to keep the null pointer from being used below; the next case still runs.
             ASSERT_NE(point, nullptr) << "a teleport point in Brookhaven";
             EXPECT_EQ(point->X, town::kStartX);
             EXPECT_EQ(point->Y, town::kStartY);
             EXPECT_EQ(QelgTeleport->GetEscapePoint().MapId, kMapTown);
             EXPECT_EQ(QelgTeleport->GetEscapePoint().Y, town::kGateY - 1);
             EXPECT_FALSE(QelgSystem->MenuAllowed);
             EXPECT_FALSE(QelgSystem->SaveAllowed);
             EXPECT_FALSE(QelgSystem->TeleportAllowed);
             EXPECT_FALSE(QelgSystem->EscapeAllowed);
         }},
        {"Herald", 2, {}, [&] { EXPECT_EQ(scenes, std::set<int>{1}); }},
        {"Cursed altar", 0, {}, [&] {
             EXPECT_EQ(scenes, std::set<int>{7});
             EXPECT_FALSE(wentToTitle);
         }},
        {"Cursed altar", 1, {}, [&] { EXPECT_TRUE(wentToTitle); }},
        {"Cursed altar", 2, {}, [&] { EXPECT_TRUE(scenes.empty() && !wentToTitle); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.event + ", answer " + std::to_string(c.answer));
        const TQelEventItem& e = HallEvent(*hallMap, c.event);
        // The new game comes before the preparation of the case, which reads values such as the
        // level and the music from the fresh state.
        NewGameInFrontOf(e);
        seen = seenPicture = seenPan = false;
        // The watcher of the previous case is dropped before the new preparation runs, since that
        // may set one of its own.
        watch = nullptr;
        if (c.before) c.before();
        ASSERT_TRUE(Run(e, *e.Pages.PageAt(0), c.answer));
        c.check();
    }
}

// The race: the flag's pages follow the race switch and the timer.
TEST_F(SampleShowcase, TheRaceEndsAtTheFlagOrWhenTheTimeIsUp)
{
    std::unique_ptr<TQelMap> hallMap = loadMap(kMapHall);
    const TQelEventItem& keeper = HallEvent(*hallMap, "Timekeeper");
    const TQelEventItem& flag = HallEvent(*hallMap, "Race flag");
    NewGameInFrontOf(keeper);
    ASSERT_TRUE(Run(keeper, *keeper.Pages.PageAt(0), 0));
    // The event in the running map, as opposed to the one read from the file. No new game is
    // started after this point, so the pointer stays in use for both races.
    TQelgEventItem* live = QelgMap->Events.EventById(flag.Id);
    EXPECT_EQ(live->ActivePageId(), 2) << "touching the flag ends the race";
    const int gold = QelgPartyInfo->Gold;
    ASSERT_TRUE(Run(flag, *flag.Pages.PageById(2), 0));
    EXPECT_EQ(QelgPartyInfo->Gold, gold + 50);
    // The flag is touched right after the talk, so this is the full 20 seconds that the timer is
    // set to.
    EXPECT_EQ(QelgSystem->GetVariable(kVarHallResult), 20);
    EXPECT_FALSE(QelgPartyInfo->Timers[0].Running);
    EXPECT_EQ(live->ActivePageId(), 1);
    // A second race, run out of time.
    ASSERT_TRUE(Run(keeper, *keeper.Pages.PageAt(0), 0));
    // The time is set to zero by hand and not waited for. The pages are then refreshed explicitly,
    // so that the event chooses again under the new condition.
    QelgPartyInfo->Timers[0].Frames = 0;
    QelgMap->Events.RefreshPages();
    EXPECT_EQ(live->ActivePageId(), 3) << "the parallel page of a lost race";
    ASSERT_TRUE(Run(flag, *flag.Pages.PageById(3), 0));
    EXPECT_FALSE(QelgSystem->GetSwitch(kSwHallRace));
    EXPECT_EQ(live->ActivePageId(), 1);
    // Still only the 50 gained in the first race: losing pays nothing and takes nothing away.
    EXPECT_EQ(QelgPartyInfo->Gold, gold + 50);
}

// The stairs in the town lead down to the hall, and its way up leads back
// beside them; both arrivals are floor one can stand on.
TEST_F(SampleShowcase, TheStairsLeadToTheHallAndBack)
{
    std::map<int, std::unique_ptr<TQelMap>> maps;
    maps[kMapTown] = loadMap(kMapTown);
    maps[kMapHall] = loadMap(kMapHall);
    const TQelChipSetItem* chips = QelChipSet->ChipSetById(1);
    // Returns the first teleport on an event's first page, or null if there is none. The pointer
    // leads into the script of a map and is valid as long as that map is kept.
    auto teleportOf = [](const TQelEventItem& e) -> const TQelEventScriptLine* {
        for (const TQelEventScriptLine& l : e.Pages.PageAt(0)->Script.Lines)
            if (l.Code == kCmdTeleport) return &l;
        return nullptr;
    };
    // A tile can be stood on when at least one of the four low bits of its passability is set.
    // Only the lower layer is asked, so the upper one is checked separately for the arrival in the
    // town.
    auto standable = [&](int mapId, int x, int y) {
        return (chips->LowerPassabilityOf(maps[mapId]->LowerLayer.GetTile(x, y)) & 15) != 0;
    };
    // Without these counters both loops would pass if the stairs were missing. There must be
    // exactly one event leading each way.
    int down = 0, up = 0;
    for (const TQelEventItem& e : maps[kMapTown]->MapEvents)
        if (const TQelEventScriptLine* l = teleportOf(e); l && l->Param(0) == kMapHall) {
            ++down;
            EXPECT_EQ(e.X, town::kHallStairsX);
            EXPECT_EQ(e.Y, town::kHallStairsY);
            EXPECT_EQ(maps[kMapTown]->LowerLayer.GetTile(e.X, e.Y), kChipStairsDown);
            EXPECT_TRUE(standable(kMapHall, l->Param(1), l->Param(2)));
        }
    for (const TQelEventItem& e : maps[kMapHall]->MapEvents)
        if (const TQelEventScriptLine* l = teleportOf(e); l && l->Param(0) == kMapTown) {
            ++up;
            // The distances in columns and rows must add up to 1, which means directly beside the
            // stairs. From stairs at (10, 5), (10, 6) gives 1 and passes; (11, 6) gives 2. The
            // stairs tile itself gives 0 and fails, so the party does not arrive on the event that
            // leads down again.
            EXPECT_EQ(std::abs(l->Param(1) - town::kHallStairsX) + std::abs(l->Param(2) - town::kHallStairsY), 1);
            EXPECT_TRUE(standable(kMapTown, l->Param(1), l->Param(2)));
            EXPECT_EQ(maps[kMapTown]->UpperLayer.GetTile(l->Param(1), l->Param(2)), kUpperNone);
        }
    EXPECT_EQ(down, 1);
    EXPECT_EQ(up, 1);
}
