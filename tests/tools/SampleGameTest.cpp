// The sample game read back by the player's own readers: the database, the
// map tree and every map load; every reference in the data resolves; every
// graphic, tune and sound named by the data is a file of the folder that its
// reader accepts; the random dungeon generates; and each map is drawn into a
// picture for looking at.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>

#include "database/QD_Animation.h"
#include "database/QD_BattleSet.h"
#include "database/QD_ChipSet.h"
#include "database/QD_Database.h"
#include "database/QD_Event.h"
#include "database/QD_Item.h"
#include "database/QD_Map.h"
#include "database/QD_MapTree.h"
#include "database/QD_MonGroup.h"
#include "database/QD_Monster.h"
#include "database/QD_Player.h"
#include "database/QD_Resource.h"
#include "database/QD_System.h"
#include "graphics/GR_CharSet.h"
#include "graphics/GR_ChipSet.h"
#include "media/MidiPlay.h"
#include "media/NimbraSheet.h"
#include "media/WavePlayer.h"
#include "platform/Files.h"
#include "tests/support/BoardImage.h"
#include "tests/support/TempFolder.h"
#include "tools/kit/MidiFile.h"
#include "tools/sample/SampleGame.h"
#include "tools/sample/SampleScript.h"

using namespace tools;

namespace {

// The game written once for the whole suite, and the database loaded from it.
class SampleGame : public ::testing::Test {
protected:
    // GoogleTest runs this once, before the first test of the suite. The tests then share one
    // folder and one set of loaded tables, so a test that changes a table leaves the change for
    // the tests after it.
    static void SetUpTestSuite()
    {
        folder_ = new testsupport::TempFolder();
        written_ = new std::vector<std::string>(writeSampleGame(folder_->path()));
        // Neither Load call below is given a path, so the global folder has to be set before them.
        // Both objects then stay loaded until TearDownTestSuite.
        GameFolder = folder_->path();
        root_ = new TQelDatabaseRoot();
        root_->Load();
        tree_ = new TQelMapTreeList();
        tree_->Load();
    }
    static void TearDownTestSuite()
    {
        // Freed in the reverse order of their creation. The global folder name is cleared last, so
        // that a suite run later in the same program does not start out with the path of this one.
        delete tree_;
        delete root_;
        delete written_;
        delete folder_;
        GameFolder.clear();
    }
    static std::string path(const std::string& relative) { return folder_->path() + relative; }
    // Reads a fresh copy of the map on each call and hands it to the caller, so a test may change
    // its copy, as RandomDungeonGenerates does, without touching another test's map. The id is set
    // by hand after the load, from the same number that gave the file name.
    static std::unique_ptr<TQelMap> loadMap(int id)
    {
        auto map = std::make_unique<TQelMap>();
        map->LoadFromFile(path(TQelBaseMapUnit::MapFileName(id)));
        map->Id = id;
        return map;
    }

    // Static because GoogleTest builds a new fixture object for each test. Members of the object
    // would not outlast one test, and the suite-wide setup has no object to store them in.
    static testsupport::TempFolder* folder_;
    static std::vector<std::string>* written_;
    static TQelDatabaseRoot* root_;
    static TQelMapTreeList* tree_;
};
testsupport::TempFolder* SampleGame::folder_ = nullptr;
std::vector<std::string>* SampleGame::written_ = nullptr;
TQelDatabaseRoot* SampleGame::root_ = nullptr;
TQelMapTreeList* SampleGame::tree_ = nullptr;

// The entries of the database file: id -> payload.
std::map<int, std::vector<uint8_t>> databaseEntries(const std::vector<uint8_t>& bytes)
{
    // The file is a header string followed by entries up to the end of the stream, each an id, a
    // length and that many bytes of payload. The split is done here by hand, so the round-trip
    // test compares with the raw bytes and not with something the loader produced.
    std::map<int, std::vector<uint8_t>> entries;
    TReadStream s(bytes);
    EXPECT_EQ(ReadString(s), QelDatabaseHeader);
    while (!s.AtEnd()) {
        int id = ReadVarInt(s);
        uint32_t length = ReadLength(s);
        const uint8_t* p = s.Take(length);
        // An expectation and not an assertion, because the ASSERT macros return without a value
        // and cannot be used in a function that returns one. After a reported duplicate the later
        // payload replaces the earlier one.
        EXPECT_EQ(entries.count(id), 0u) << "entry " << id << " twice";
        entries[id] = std::vector<uint8_t>(p, p + length);
    }
    return entries;
}

}  // namespace

TEST_F(SampleGame, WritesTheSameBytesOnEveryRun)
{
    testsupport::TempFolder again;
    std::vector<std::string> second = writeSampleGame(again.path());
    // The two lists must agree in order as well as in content. It is an assertion because the loop
    // below uses the names of the second run to read files of the first.
    ASSERT_EQ(second, *written_);
    for (const std::string& f : second)
        EXPECT_EQ(platform::readFile(path(f)), platform::readFile(again.path() + f)) << f;
    // Comparing two runs cannot notice a file that both leave out. These names pin down a few
    // files that have to be in the list.
    for (const char* f : {"Velmor.qdb", "Velmor.qmt", "Velmor.ini", "Map0001.qmu", "Map0002.qmu", "Map0003.qmu",
                          "Map0005.qmu", "Music/Town.mid", "Sound/Cursor.wav", "ChipSet/World.xyz"})
        EXPECT_TRUE(std::find(second.begin(), second.end(), f) != second.end()) << f;
}

TEST_F(SampleGame, IniDeclaresTheTitleAndAFullPackage)
{
    EXPECT_TRUE(IsFullPackage());
    // The file is searched as plain text and not through an ini reader, so the exact spelling of
    // the section and of the key is part of the check.
    std::vector<uint8_t> ini = platform::readFile(path("Velmor.ini"));
    std::string text(ini.begin(), ini.end());
    EXPECT_NE(text.find("[Velmor]"), std::string::npos);
    EXPECT_NE(text.find("GameTitle=Velmor Sample Quest"), std::string::npos);
}

// Every entry of the file, saved again from what was loaded, gives the same
// bytes: no chunk reads back as something other than what was written
// (a left-out chunk whose reset value differs from its default would).
TEST_F(SampleGame, DatabaseReadsBackToTheSameBytes)
{
    auto entries = databaseEntries(platform::readFile(path("Velmor.qdb")));
    // Pairs each entry id of the file with the global table that was loaded from it. Entries 21,
    // 22 and 29 are not here because they are compared one by one after the loop.
    const std::vector<std::pair<int, TCatalog*>> tables = {
        {11, QelPlayer}, {12, QelSkill},    {13, QelItem},    {14, QelMonster},      {15, QelMonGroup},
        {16, QelGround}, {17, QelAttrib},   {18, QelStatus},  {19, QelAnimation},    {20, QelChipSet},
        {23, QelSwitch}, {24, QelVariable}, {25, QelCommonEvent}, {30, QelJob}, {32, QelAnimation2}};
    for (auto [id, table] : tables) {
        // The assertion comes before the lookup because operator[] on a map inserts an empty entry
        // for an absent id. That would also raise the number of entries counted at the end.
        ASSERT_TRUE(entries.count(id)) << "entry " << id;
        EXPECT_EQ(table->SaveToBytes(), entries[id]) << "entry " << id;
    }
    EXPECT_EQ(QelVocabulary->SaveToBytes(), entries[21]);
    EXPECT_EQ(QelBattle->SaveToBytes(), entries[29]);
    // SaveToBytes raises the count before it is written. Lowering it by one first makes the saved
    // bytes carry the number that was loaded, and leaves the shared record as the other tests
    // expect it.
    QelSystem->SaveCount -= 1;  // saving counts the save
    EXPECT_EQ(QelSystem->SaveToBytes(), entries[22]);
    // The 15 tables of the list and the three single records 21, 22 and 29 make 18. A further
    // entry in the file would have passed unnoticed in the comparisons above.
    EXPECT_EQ(entries.size(), 18u);
}

TEST_F(SampleGame, DatabaseUsesEveryTable)
{
    // The exact counts have to be changed together with the writer when a record is added. The
    // tables checked with EXPECT_GE may grow freely.
    EXPECT_EQ(QelPlayer->Count(), 4);
    EXPECT_EQ(QelJob->Count(), 2);
    EXPECT_EQ(QelMonster->Count(), 8);
    EXPECT_EQ(QelMonGroup->Count(), 5);
    EXPECT_GE(QelGround->Count(), 8);
    EXPECT_GE(QelStatus->Count(), 3);
    EXPECT_EQ(QelStatus->StatusById(1)->Name, "Dead");
    EXPECT_EQ(QelStatus->StatusById(1)->Color, 5);
    EXPECT_GE(QelAnimation->Count(), 5);
    EXPECT_EQ(QelCommonEvent->Count(), 4);
    EXPECT_EQ(QelBattle->BattleCommands.Count(), 6);
    // Every kind of item and skill.
    std::set<int> itemKinds, skillKinds, scopes;
    bool twoHanded = false;
    for (TQelItemItem& i : *QelItem) {
        itemKinds.insert(i.ItemType);
        twoHanded |= i.IsTwoHanded();
    }
    for (TQelSkillItem& s : *QelSkill) {
        // Kinds of 4 and above are folded into one: kinds 4, 6 and 9 would all be stored as 4. The
        // five expected values are therefore 0 to 3 and one for everything from 4 up.
        skillKinds.insert(std::min<int>(s.SkillKind, 4));
        scopes.insert(s.Scope);
    }
    // The sets keep distinct values only, so these sizes tell how many different kinds occur and
    // not how many records there are.
    EXPECT_EQ(itemKinds.size(), 11u);
    EXPECT_TRUE(twoHanded);
    EXPECT_EQ(skillKinds.size(), 5u);
    EXPECT_EQ(scopes.size(), 5u);
    // Common events of each start kind.
    std::set<int> triggers;
    for (TQelCommonEventItem& c : *QelCommonEvent) triggers.insert(c.Trigger);
    EXPECT_TRUE(triggers.count(3) && triggers.count(4) && triggers.count(5));
    EXPECT_EQ(QelVocabulary->NewGame, "New Game");
}

// Lists replace the reset contents, so every list the player indexes must be
// complete, and every id the records hold must name a record.
TEST_F(SampleGame, EveryDatabaseReferenceResolves)
{
    // The number of heroes is also used as the highest hero id by motionsComplete below, which
    // expects the ids to run from 1 to this count without a gap.
    const int heroes = QelPlayer->Count();
    for (TQelPlayerItem& h : *QelPlayer) {
        SCOPED_TRACE(h.Name);
        EXPECT_NE(QelAnimation2->FindById(h.BattlerAnimation), nullptr);
        // Class 0 means that the hero starts without one, so only other numbers are looked up.
        EXPECT_TRUE(h.InitialClass == 0 || QelJob->FindById(h.InitialClass));
        EXPECT_NE(QelAnimation->FindById(h.UnarmedAnimation), nullptr);
        // Each of the five equipment slots holds an item id, or 0 for an empty slot. A filled slot
        // must hold an item made for that very slot, so a shield id in the weapon slot fails even
        // though the item exists.
        for (int slot = 0; slot < 5; ++slot) {
            int item = h.InitialEquipmentAt(slot);
            if (item) { EXPECT_EQ(QelItem->ItemById(item)->EquipSlot(), slot); }
        }
        // A hero has six places for battle commands, and -1 marks an unused one. Any other value
        // must be the id of a command in the battle settings.
        for (int slot = 0; slot < 6; ++slot) {
            int c = h.BattleCommandAt(slot);
            EXPECT_TRUE(c == -1 || QelBattle->BattleCommands.FindById(c)) << slot;
        }
        for (int i = 0; i < h.Learning.Count(); ++i) { EXPECT_NE(QelSkill->FindById(h.Learning.ItemAt(i)->SkillId), nullptr); }
        EXPECT_GT(h.CurveValue(0, 1), 0);
        // Only the two ends of the curve are compared. A dip somewhere between 1 and 99 would not
        // be noticed here.
        EXPECT_GT(h.CurveValue(0, 99), h.CurveValue(0, 1));
    }
    for (TQelJobItem& j : *QelJob) {
        EXPECT_NE(QelAnimation2->FindById(j.BattlerAnimation), nullptr);
        for (int i = 0; i < j.Learning.Count(); ++i) { EXPECT_NE(QelSkill->FindById(j.Learning.ItemAt(i)->SkillId), nullptr); }
    }
    for (TQelAnimation2Item& set : *QelAnimation2) {
        EXPECT_EQ(set.Poses.Count(), 32);
        EXPECT_EQ(set.Weapons.Count(), 32);
    }
    // Tells whether a list holds one motion for each hero, with an animation that exists. The
    // count is compared first, which rules out surplus entries; then each id is looked up. With
    // four heroes, a list with the ids 1, 2, 3 and 5 has the right count but fails at 4. FindById
    // is tested for null before its AnimationId is read.
    auto motionsComplete = [&](const TQelCBAData& m) {
        if (m.Count() != heroes) return false;
        for (int h = 1; h <= heroes; ++h)
            if (!m.FindById(h) || !QelAnimation->FindById(m.FindById(h)->AnimationId)) return false;
        return true;
    };
    for (TQelItemItem& i : *QelItem) {
        SCOPED_TRACE(i.Name);
        EXPECT_TRUE(motionsComplete(i.HeroMotions));
        EXPECT_NE(QelAnimation->FindById(i.AnimationId), nullptr);
        // The skill id matters only for these items. For other kinds the field may hold a number
        // that names no skill, so it is not checked.
        if (i.ItemType == TQelItemItem::itBook || i.ItemType == TQelItemItem::itSkill || i.UsableAsSkill) {
            EXPECT_NE(QelSkill->FindById(i.SkillId), nullptr);
        }
        // The list of conditions on an item may be shorter than the status table, but not longer,
        // since a surplus position would have no status to belong to. The same holds for
        // attributes.
        EXPECT_LE(i.ConditionCount, QelStatus->Count());
        EXPECT_LE(i.AttributeCount, QelAttrib->Count());
    }
    for (TQelSkillItem& s : *QelSkill) {
        SCOPED_TRACE(s.Name);
        EXPECT_TRUE(motionsComplete(s.HeroMotions));
        EXPECT_NE(QelAnimation->FindById(s.AnimationId), nullptr);
    }
    // Subset skills belong to an existing subset command.
    int subsetCommands = 0;
    // Adds the result of a comparison, so each command of the subset kind counts as 1 and the
    // others as 0.
    for (TQelBattleCMDItem& c : QelBattle->BattleCommands) subsetCommands += c.CommandKind == TQelBattleCMDItem::ckSkillSubset;
    // The index counts from 0 among the subset commands: with two of them, 0 and 1 pass and 2
    // fails. A negative index passes as well.
    for (TQelSkillItem& s : *QelSkill) { EXPECT_LT(s.SubsetIndex(), subsetCommands); }
    for (TQelMonsterItem& m : *QelMonster) {
        SCOPED_TRACE(m.Name);
        EXPECT_GE(m.Actions.Count(), 1);
        for (int a = 0; a < m.Actions.Count(); ++a) {
            const TQelMonsterActItem* act = m.Actions.ActionAt(a);
            // Which field of an action has a meaning depends on its kind, so the skill id and the
            // target of a transformation are looked up only for the kinds that use them.
            if (act->ActionKind == TQelMonsterActItem::akSkill) { EXPECT_NE(QelSkill->FindById(act->SkillId), nullptr); }
            if (act->ActionKind == TQelMonsterActItem::akTransform) { EXPECT_NE(QelMonster->FindById(act->TransformTo), nullptr); }
        }
        // An id of 0 stands for a monster that drops nothing.
        EXPECT_TRUE(m.DropItemId == 0 || QelItem->FindById(m.DropItemId));
    }
    for (TQelMonGroupItem& g : *QelMonGroup) {
        SCOPED_TRACE(g.Name);
        EXPECT_GE(g.Members.Count(), 1);
        EXPECT_GE(g.BattlePages.Count(), 1);
        for (int i = 0; i < g.Members.Count(); ++i) { EXPECT_NE(QelMonster->FindById(g.Members.MemberAt(i)->MonsterId), nullptr); }
        EXPECT_LE(g.TerrainCount, QelGround->Count());
    }
    // Every lower chip must give the id of an existing terrain, because a list read from the file
    // replaces the default one as a whole. Only tileset 1 is examined here.
    const TQelChipSetItem* chips = QelChipSet->ChipSetById(1);
    for (int i = 0; i < TQelChipSetItem::kLowerChips; ++i) { EXPECT_NE(QelGround->FindById(chips->TerrainIdAt(i)), nullptr) << i; }
    // The system record: party, menu, test party, battle settings.
    ASSERT_GE(QelSystem->PartyCount, 1);
    for (int i = 0; i < QelSystem->PartyCount; ++i) { EXPECT_NE(QelPlayer->FindById(QelSystem->PartyMemberAt(i)), nullptr); }
    // Each menu command takes two elements of the stored list. Asserting the size first keeps the
    // loop below, which runs by the count, inside the list.
    ASSERT_EQ(static_cast<int>(QelSystem->MenuCommands.size()), QelSystem->MenuCommandCount * 2);
    for (int i = 0; i < QelSystem->MenuCommandCount; ++i) {
        EXPECT_GE(QelSystem->MenuCommandAt(i), 1);
        EXPECT_LE(QelSystem->MenuCommandAt(i), 8);
    }
    ASSERT_GE(QelSystem->TestParty.Count(), 1);
    for (int i = 0; i < QelSystem->TestParty.Count(); ++i)
        EXPECT_NE(QelPlayer->FindById(QelSystem->TestParty.MemberAt(i)->HeroId), nullptr);
    EXPECT_NE(QelCommonEvent->FindById(QelBattle->DefeatCommonEvent), nullptr);
    // Maps are looked up in the map tree, which is loaded apart from the database, hence the
    // different object here.
    EXPECT_NE(tree_->FindById(QelBattle->DefeatMap), nullptr);
}

// Every name of a graphic in the data is a file of its folder, read by the
// image loader into the size its drawer expects (0: any size).
TEST_F(SampleGame, EveryGraphicResolvesAndLoads)
{
    // The size a graphic must have. The check further down looks at the width only to decide
    // whether there is a fixed size, so width and height must be given together or both be 0.
    struct Need {
        std::string folder;
        int width, height;
    };
    std::map<std::pair<std::string, std::string>, Need> names;
    // Notes a graphic to be checked. An empty name means that no graphic is used and is dropped.
    // The key is folder and name together, so a sheet used by many records is loaded once, while
    // the same name in two folders is checked in both. If one key comes twice, the size given last
    // counts.
    auto need = [&](const std::string& name, const std::string& folder, int w, int h) {
        if (!name.empty()) names[{folder, name}] = {folder, w, h};
    };
    need(QelSystem->TitleGraphic, "Title", 320, 240);
    need(QelSystem->GameOverGraphic, "GameOver", 320, 240);
    need(QelSystem->SystemGraphic, "System", 160, 80);
    need(QelSystem->System2Graphic, "System2", 80, 96);
    need(QelSystem->FrameGraphic, "Frame", 320, 240);
    need(QelSystem->TestBackdrop, "Backdrop", 0, 0);
    for (const std::string* v : {&QelSystem->BoatGraphic, &QelSystem->ShipGraphic, &QelSystem->AirshipGraphic})
        need(*v, "CharSet", 288, 256);
    for (TQelPlayerItem& h : *QelPlayer) {
        need(h.CharSetName, "CharSet", 288, 256);
        need(h.FaceName, "FaceSet", 0, 0);
    }
    for (TQelAnimation2Item& set : *QelAnimation2) {
        for (int i = 0; i < set.Poses.Count(); ++i) need(set.Poses.PoseAt(i)->SheetName, "BattleCharSet", 0, 0);
        for (int i = 0; i < set.Weapons.Count(); ++i) need(set.Weapons.WeaponAt(i)->SheetName, "BattleWeapon", 0, 0);
    }
    for (TQelMonsterItem& m : *QelMonster) need(m.GraphicName, "Monster", 0, 0);
    for (TQelGroundItem& g : *QelGround) need(g.Backdrop, "Backdrop", 0, 0);
    // The cell size of an animation decides its folder, and through the folder the width that is
    // demanded below: 640 for large cells and 480 for the others.
    for (TQelAnimationItem& a : *QelAnimation) need(a.SheetName, a.LargeCells ? "Battle2" : "Battle", 0, 0);
    for (TQelChipSetItem& c : *QelChipSet) need(c.SheetName, "ChipSet", 480, 256);
    for (TQelMapTreeEntry& e : *tree_) need(e.BackdropName, "Backdrop", 0, 0);
    for (int id : kMapFileIds) {
        auto map = loadMap(id);
        need(map->PanoramaName, "Panorama", 0, 0);
        for (TQelEventItem& e : map->MapEvents)
            for (TQelEventPageItem& p : e.Pages) {
                need(p.GraphicName, "CharSet", 288, 256);
                // The text of a script line is a file name only for some commands. For a message
                // it is the words to show, so the code has to be tested first.
                for (const TQelEventScriptLine& l : p.Script.Lines) {
                    if (l.Code == kCmdSetFace) need(l.Text, "FaceSet", 0, 0);
                    if (l.Code == kCmdShowPicture) need(l.Text, "Picture", 0, 0);
                }
            }
    }
    // Without this guard the loop below would pass on an empty collection, for example if the
    // names stopped being loaded.
    ASSERT_GT(names.size(), 20u);
    for (const auto& [key, n] : names) {
        SCOPED_TRACE(key.first + "/" + key.second);
        std::string file = FindResourceFile(key.second, n.folder, ImageExtensions);
        ASSERT_TRUE(platform::fileExists(file)) << file;
        TNimbraSheet sheet;
        // Lets the sheet take its size from the image, so that Width and Height below are those of
        // the file.
        sheet.AutoSize = true;
        ASSERT_NO_THROW(sheet.LoadFromFile(file, true));
        if (n.width) {
            EXPECT_EQ(sheet.Width, n.width);
            EXPECT_EQ(sheet.Height, n.height);
        }
        if (n.folder == "FaceSet") {
            EXPECT_EQ(sheet.Width, 192);
            // Faces are 48 pixels high and a sheet is made of whole rows: a height of 96 passes,
            // while 100 leaves a remainder of 4 and fails.
            EXPECT_EQ(sheet.Height % 48, 0);
        }
        if (n.folder == "BattleCharSet") { EXPECT_EQ(sheet.Width, 144); }
        if (n.folder == "BattleWeapon") { EXPECT_EQ(sheet.Width, 192); }
        if (n.folder == "Battle") { EXPECT_EQ(sheet.Width, 480); }
        if (n.folder == "Battle2") { EXPECT_EQ(sheet.Width, 640); }
    }
}

// Every tune and sound the data names is a file its player reads.
TEST_F(SampleGame, EveryTuneAndSoundResolvesAndParses)
{
    std::set<std::string> music, sounds;
    // The name "(OFF)" stands for silence and has no file, so it is left out. The sets keep each
    // name once, however many records use it.
    auto addMusic = [&](const TQelMusic& m) {
        if (m.FileName != "(OFF)") music.insert(m.FileName);
    };
    auto addSound = [&](const TQelSound& s) {
        if (s.FileName != "(OFF)") sounds.insert(s.FileName);
    };
    for (int i = 0; i < 8; ++i) addMusic(*QelSystem->MusicAt(i));
    for (int i = 0; i < 12; ++i) addSound(*QelSystem->SoundAt(i));
    for (TQelGroundItem& g : *QelGround) addSound(g.StepSound);
    for (TQelSkillItem& s : *QelSkill) addSound(s.Sound);
    for (TQelAnimationItem& a : *QelAnimation)
        for (int i = 0; i < a.Timings.Count(); ++i) addSound(a.Timings.TimingAt(i)->Sound);
    // A map's own tune counts only when the entry is set to play one. With any other setting the
    // name may be left over and is not used.
    for (TQelMapTreeEntry& e : *tree_)
        if (e.MusicKind == MusicKindPlay) addMusic(e.Music);
    // Collects the names given by play commands in one script. It is run over the common events
    // and over every page of every map event.
    auto scan = [&](const TQelEventScriptList& script) {
        for (const TQelEventScriptLine& l : script.Lines) {
            if (l.Code == kCmdPlaySound && l.Text != "(OFF)") sounds.insert(l.Text);
            if (l.Code == kCmdPlayMusic && l.Text != "(OFF)") music.insert(l.Text);
        }
    };
    for (TQelCommonEventItem& c : *QelCommonEvent) scan(c.Script);
    for (int id : kMapFileIds) {
        std::unique_ptr<TQelMap> map = loadMap(id);
        for (TQelEventItem& e : map->MapEvents)
            for (TQelEventPageItem& p : e.Pages) scan(p.Script);
    }
    // A composed tune that nothing in the data names makes the set smaller than the list and fails
    // here. A named tune that was not written fails in the loop below.
    EXPECT_EQ(music.size(), kMusicNames.size());
    ASSERT_GE(sounds.size(), 15u);

    for (const std::string& name : music) {
        SCOPED_TRACE(name);
        std::string file = FindResourceFile(name, "Music", MusicExtensions);
        ASSERT_TRUE(platform::fileExists(file)) << file;
        // The player is given an output object made for tests, so opening a tune needs no sound
        // device.
        TMidiPlayer player(std::make_unique<RecordingMidiOut>());
        ASSERT_NO_THROW(player.OpenData(platform::readFile(file), file));
        TMidiPlayer::Status st = player.GetStatus();
        // The division is the number of ticks in a quarter note. A bar of four quarters is 4 * 480
        // = 1920 ticks, which is why the loop point and the end must both be multiples of 1920:
        // tick 3840 is the start of the third bar.
        EXPECT_EQ(st.Division, 480);
        EXPECT_GT(st.EventCount, 50);
        // The loop point is on a bar line before the end.
        EXPECT_EQ(st.LoopTick % 1920, 0);
        EXPECT_LT(st.LoopTick, st.EndTick);
        EXPECT_EQ(st.EndTick % 1920, 0);
    }
    for (const std::string& name : sounds) {
        SCOPED_TRACE(name);
        std::string file = FindResourceFile(name, "Sound", SoundExtensions);
        ASSERT_TRUE(platform::fileExists(file)) << file;
        TWaveData wave = ParseWaveFile(platform::readFile(file));
        EXPECT_EQ(wave.Format.Channels, 1);
        EXPECT_EQ(wave.Format.BitsPerSample, 16);
        EXPECT_EQ(wave.Format.SamplesPerSec, 22050u);
    }
}

// A tune's loop mark sits where its body starts: the melody of the intro is
// not repeated.
TEST(SampleAudio, TunesWithAnIntroLoopAfterIt)
{
    // The tunes are composed in memory and handed straight to the player, so this test needs
    // neither the fixture nor the written folder.
    TMidiPlayer battle(std::make_unique<RecordingMidiOut>());
    battle.OpenData(composeMusic(kMusicBattle));
    // One bar of intro is 1920 ticks, so the battle tune returns to its second bar. The town tune
    // has no intro and returns to tick 0.
    EXPECT_EQ(battle.GetStatus().LoopTick, 1920);
    TMidiPlayer town(std::make_unique<RecordingMidiOut>());
    town.OpenData(composeMusic(kMusicTown));
    EXPECT_EQ(town.GetStatus().LoopTick, 0);
    // An unknown name has to throw. A silent empty result would let a misspelt name in the tables
    // produce a file without content.
    EXPECT_THROW(composeMusic("Nope"), Exception);
    EXPECT_THROW(synthesizeSound("Nope"), Exception);
}

TEST_F(SampleGame, MapTreeAndMapsLoadAndAgreeWithTheWriter)
{
    EXPECT_EQ(tree_->Count(), 6);
    EXPECT_EQ(tree_->TreeOrder.size(), 6u);
    // Kind 0 is the start of the party, and kinds 1 to 3 are those of the boat, the ship and the
    // airship.
    EXPECT_EQ(tree_->StartPositions.MapIdOf(0), kMapTown);
    for (int kind = 1; kind <= 3; ++kind) { EXPECT_EQ(tree_->StartPositions.MapIdOf(kind), kMapField); }
    for (TQelMapTreeEntry& e : *tree_) {
        SCOPED_TRACE(e.Name);
        // A parent of 0 marks an entry at the top of the tree; any other number must be an entry
        // itself.
        EXPECT_TRUE(e.ParentId == 0 || tree_->FindById(e.ParentId));
        for (int i = 0; i < e.Encounters.Count(); ++i)
            EXPECT_NE(QelMonGroup->FindById(e.Encounters.EncounterAt(i)->MonsterGroupId), nullptr);
        // An area is a rectangle on a map and has no file of its own, so only the real maps are
        // looked for.
        if (!e.IsArea()) { EXPECT_TRUE(platform::fileExists(path(TQelBaseMapUnit::MapFileName(e.Id)))); }
    }
    // The forest area's troops are met only inside its rectangle.
    EXPECT_EQ(tree_->EncounterEntries(kMapField, 18, 16).size(), 2u);
    // This tile lies outside the forest and gives one entry, against two at (18, 16) inside it, so
    // the area adds its troops to those of the field and does not replace them.
    EXPECT_EQ(tree_->EncounterEntries(kMapField, 40, 30).size(), 1u);

    for (int id : kMapFileIds) {
        SCOPED_TRACE(id);
        // The same map is taken twice, once straight from the builder and once back from its file.
        // A difference between the two is something lost or altered in saving or loading.
        std::unique_ptr<TQelMap> built = buildSampleMap(id);
        std::unique_ptr<TQelMap> loaded = loadMap(id);
        EXPECT_EQ(loaded->Width, built->Width);
        EXPECT_EQ(loaded->Height, built->Height);
        EXPECT_EQ(loaded->LowerLayer.Tiles, built->LowerLayer.Tiles);
        EXPECT_EQ(loaded->UpperLayer.Tiles, built->UpperLayer.Tiles);
        EXPECT_EQ(loaded->MapEvents.Count(), built->MapEvents.Count());
        EXPECT_NE(QelChipSet->FindById(loaded->ChipSetId), nullptr);
        const TQelChipSetItem* chips = QelChipSet->ChipSetById(loaded->ChipSetId);
        // Events stand inside the map, on a tile one can reach.
        for (TQelEventItem& e : loaded->MapEvents) {
            SCOPED_TRACE(e.Name);
            EXPECT_GE(e.Pages.Count(), 1);
            // An assertion, because the coordinates are used just below to read a tile.
            ASSERT_TRUE(e.X >= 0 && e.Y >= 0 && e.X < loaded->Width && e.Y < loaded->Height);
            const int trigger = e.Pages.PageAt(0)->Trigger;
            // Only events started by key or touch need a tile that can be walked on. Maps with the
            // generator are left out, since their stored tiles are replaced when the dungeon is
            // built.
            if (!loaded->GeneratorEnabled && (trigger == kTriggerKey || trigger == kTriggerTouch)) {
                // The mask 15 keeps the four low bits, and one of them set is enough. A value of
                // 16 has only a higher bit, so it gives 0 and counts as blocked.
                EXPECT_NE(chips->LowerPassabilityOf(loaded->LowerLayer.GetTile(e.X, e.Y)) & 15, 0);
            }
        }
    }
    EXPECT_EQ(loadMap(kMapField)->LoopMode, 3);
    EXPECT_TRUE(loadMap(kMapCave)->GeneratorEnabled);
    EXPECT_EQ(loadMap(kMapCave)->GeneratorRoomHeight, 4);
}

// Scripts refer only to what exists: maps and places of teleports, troops,
// shop goods, common events, heroes, items, pictures and faces.
TEST_F(SampleGame, EveryScriptReferenceResolves)
{
    // All maps are loaded before the first script is read, because a teleport may lead to any of
    // them.
    std::map<int, std::unique_ptr<TQelMap>> maps;
    for (int id : kMapFileIds) maps[id] = loadMap(id);
    std::set<int> codes;
    // Checks one script and also collects its command codes for the list at the end of the test. A
    // failed assertion in here leaves only this lambda, so the remaining scripts are still
    // examined.
    auto check = [&](const TQelEventScriptList& script, const std::string& where) {
        SCOPED_TRACE(where);
        ASSERT_GE(script.Count(), 1);
        EXPECT_EQ(script.Lines.back().Code, 0);
        EXPECT_EQ(script.Lines.back().Indent, 0);
        for (const TQelEventScriptLine& l : script.Lines) {
            codes.insert(l.Code);
            // The lines are compared by address and not by value, so a line with code 0 in the
            // middle of a script is found even if it looks just like the last one.
            if (l.Code == 0) { EXPECT_EQ(&l, &script.Lines.back()) << "a script ends only at its last line"; }
            switch (l.Code) {
            case kCmdTeleport: {
                // The map is asserted to exist first, because operator[] would insert a null
                // pointer for an unknown id and the next line would follow it. Parameter 0 is the
                // map, 1 and 2 are the column and row.
                ASSERT_TRUE(maps.count(l.Param(0))) << l.Param(0);
                const TQelMap& m = *maps[l.Param(0)];
                EXPECT_TRUE(l.Param(1) >= 0 && l.Param(1) < m.Width && l.Param(2) >= 0 && l.Param(2) < m.Height);
                break;
            }
            case kCmdBattle: EXPECT_NE(QelMonGroup->FindById(l.Param(1)), nullptr); break;
            case kCmdShop:
                // The goods begin at parameter 4, with one item id in each place up to the end of
                // the line.
                for (int i = 4; i < l.ParamCount(); ++i) { EXPECT_NE(QelItem->FindById(l.Param(i)), nullptr); }
                break;
            case kCmdCallCommon: EXPECT_NE(QelCommonEvent->FindById(l.Param(0)), nullptr); break;
            // The two commands share a check but keep the hero id in different places: parameter 2
            // for changing the party and parameter 0 for entering a name.
            case kCmdParty: case kCmdEnterName: EXPECT_NE(QelPlayer->FindById(l.Param(l.Code == kCmdParty ? 2 : 0)), nullptr); break;
            case kCmdItems: EXPECT_NE(QelItem->FindById(l.Param(2)), nullptr); break;
            case kCmdMapAnimation: EXPECT_NE(QelAnimation->FindById(l.Param(0)), nullptr); break;
            }
        }
    };
    for (auto& [id, map] : maps)
        for (TQelEventItem& e : map->MapEvents)
            for (TQelEventPageItem& p : e.Pages) check(p.Script, e.Name);
    for (TQelCommonEventItem& c : *QelCommonEvent) check(c.Script, c.Name);
    for (TQelMonGroupItem& g : *QelMonGroup)
        for (TQelBattleEventPageItem& p : g.BattlePages) check(p.Script, g.Name);
    // The commands the sample game promises to show.
    for (int code : {kCmdShowMessage, kCmdSetFace, kCmdShowChoices, kCmdInputNumber, kCmdShop, kCmdInn, kCmdOpenSave,
                     kCmdItems, kCmdTeleport, kCmdBattle, kCmdEnterName, kCmdShowPicture, kCmdWeather, kCmdTint,
                     kCmdFlash, kCmdShake, kCmdMoveRoute, kCmdBranch, kCmdParty})
        EXPECT_TRUE(codes.count(code)) << code;
}

// The cave is rebuilt on each visit: every event and the arrival tile end as
// floor, for several seeds.
TEST_F(SampleGame, RandomDungeonGenerates)
{
    std::unique_ptr<TQelMap> cave = loadMap(kMapCave);
    const int rock = cave->GeneratorTile(0);
    std::vector<uint16_t> first;
    // The same map object is built again for each seed, so the later rounds start from the tiles
    // of the round before, as a repeated visit would. Nothing of the old layout may block an
    // event.
    for (uint32_t seed : {1u, 2u, 77u}) {
        SCOPED_TRACE(seed);
        generateSampleCave(*cave, seed);
        for (TQelEventItem& e : cave->MapEvents) {
            int t = cave->LowerLayer.GetTile(e.X, e.Y);
            EXPECT_TRUE(t == cave->GeneratorTile(3) || t == cave->GeneratorTile(4) || t == cave->GeneratorTile(5))
                << e.Name << " stands on " << t;
        }
        EXPECT_NE(cave->LowerLayer.GetTile(cave::kEntryX, cave::kEntryY + 1), rock);
        int floor = 0;
        // Only generator tiles 3 and 4 are counted as floor here, while the check of the events
        // above also accepts tile 5.
        for (uint16_t t : cave->LowerLayer.Tiles) floor += t == cave->GeneratorTile(3) || t == cave->GeneratorTile(4);
        EXPECT_GT(floor, 100);
        // The tiles of the first seed are kept, and those of seeds 2 and 77 must each differ from
        // them. The two are not compared with each other.
        if (first.empty()) first = cave->LowerLayer.Tiles;
        else EXPECT_NE(cave->LowerLayer.Tiles, first);
    }
}

// Each map drawn with the tileset (both layers) and each event's first page
// at its place, written as a PNG to look at.
TEST_F(SampleGame, DrawsEveryMapToLookAt)
{
    // Gives the picture of each map its file name. It is read with at(), which throws for an
    // unknown id, so a map added to the game needs an entry here.
    const std::map<int, std::string> names = {
        {kMapField, "field"}, {kMapTown, "town"}, {kMapHouse, "house"}, {kMapCave, "cave"}, {kMapHall, "hall"}};
    for (int id : kMapFileIds) {
        SCOPED_TRACE(id);
        std::unique_ptr<TQelMap> map = loadMap(id);
        TQelChipSetGraphic chips;
        chips.BindChipSet(QelChipSet->ChipSetById(map->ChipSetId));
        chips.SetTransparent(true);
        TQelCharSetGraphic characters;
        characters.Transparent = true;
        TNimbraBoard board;
        // A tile is 16 pixels square, so a map 20 tiles wide gives a board of 320 pixels.
        board.SetSize(map->Width * 16, map->Height * 16);
        for (int y = 0; y < map->Height; ++y)
            for (int x = 0; x < map->Width; ++x) chips.DrawTile(board, x * 16, y * 16, 16, map->LowerLayer.GetTile(x, y), 0);
        for (int y = 0; y < map->Height; ++y)
            for (int x = 0; x < map->Width; ++x) chips.DrawTile(board, x * 16, y * 16, 16, map->UpperLayer.GetTile(x, y), 0);
        int drawn = 0;
        // Events are drawn after both layers, so a figure is also visible where an upper tile
        // would cover it in play.
        for (TQelEventItem& e : map->MapEvents) {
            TQelEventPageItem* page = e.Pages.PageAt(0);
            if (page->GraphicName.empty()) continue;
            int sheet = characters.LoadSheet(page->GraphicName);
            // The position given is the middle of the figure's feet: half a tile to the right and
            // a whole tile down. An event on tile (3, 2) is drawn at (56, 48).
            characters.DrawCharacter(board, e.X * 16 + 8, e.Y * 16 + 16, sheet, page->GraphicIndex, page->Facing,
                                     page->Pattern, 0);
            ++drawn;
        }
        // The vehicles where they start.
        if (id == kMapField) {
            int sheet = characters.LoadSheet(QelSystem->BoatGraphic);
            // The array counts from 0 and the kinds of vehicle from 1, hence the kind - 1 below.
            const int indexes[3] = {QelSystem->BoatIndex, QelSystem->ShipIndex, QelSystem->AirshipIndex};
            for (int kind = 1; kind <= 3; ++kind)
                characters.DrawCharacter(board, tree_->StartPositions.XOf(kind) * 16 + 8,
                                         tree_->StartPositions.YOf(kind) * 16 + 16, sheet, indexes[kind - 1], 3, 1, 0);
        }
        // Only events are counted, so the vehicles cannot hide a map whose events have all lost
        // their graphics.
        EXPECT_GT(drawn, 0);
        // A picture of many colours, not a blank one.
        std::set<uint16_t> colours;
        // Every third pixel of every third row is looked at, about one in nine, which is enough to
        // tell a drawn map from a blank one.
        for (int y = 0; y < board.Height(); y += 3)
            for (int x = 0; x < board.Width(); x += 3) colours.insert(board.Pixel(x, y));
        EXPECT_GT(colours.size(), 20u);
        EXPECT_TRUE(testsupport::writeBoardPng(board, testsupport::testOutputFolder() + "sample_map_" + names.at(id) + ".png"));
    }
}
