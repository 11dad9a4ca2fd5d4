// Save files on a copy of the sample game: the layout of a save, reading it
// back byte for byte into a fresh state, failed saves that keep the old
// file, damaged and truncated files that leave the game as it was, the
// header-only read, slot names and folders, and the start of a new game.
#include "interpreter/QGD_SaveData.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "database/QD_Database.h"
#include "database/QD_Item.h"
#include "database/QD_Player.h"
#include "database/QD_Map.h"
#include "database/QD_MapTree.h"
#include "database/QD_Resource.h"
#include "database/QD_System.h"
#include "graphics/GR_ChipSet.h"
#include "platform/Files.h"
#include "scenes/GameWindows.h"
#include "scenes/QS_Field.h"
#include "scenes/QS_Title.h"
#include "state/QGD_Map.h"
#include "state/QGD_Party.h"
#include "state/QGD_PartyInfo.h"
#include "state/QGD_Picture.h"
#include "state/QGD_Player.h"
#include "state/QGD_Screen.h"
#include "state/QGD_System.h"
#include "state/QGD_Teleport.h"
#include "state/StartupFlags.h"
#include "tests/support/EnvVar.h"
#include "tests/support/GameObjects.h"
#include "tests/support/TempFolder.h"
#include "tests/support/VirtualTime.h"

namespace {

namespace fs = std::filesystem;

// The tests run the save data on a temporary copy of the sample game and compare whole saves as
// bytes, so equal bytes stand for equal saved state. A typical test fills the state with Play,
// writes a slot, replaces the state with MakeState and loads the slot again. SplitEntries and
// JoinEntries take a save apart and rebuild it with correct lengths, which lets a test add, cut or
// damage single entries. The fixed clock is needed for all byte comparisons, because the header
// stores the time of saving.
const std::string kSampleGame = VELMOR_BINARY_DIR "/game/";

// The fraction .25 is exact in binary, so the time compares equal after being written and read.
double FixedTime() { return 46000.25; }

// The field scene as the save data calls it: the teleport places the party.
class TeleportingField : public TQelFieldScene {
public:
    std::vector<std::vector<int>> queued;
    int performed = 0;
    void QueueTeleport(int mapId, int x, int y, int direction) override
    {
        queued.push_back({mapId, x, y, direction});
        // PerformTeleport reads TeleportMapId, TeleportX and TeleportY, which this class does not
        // set itself, so the base call must stay.
        TQelFieldScene::QueueTeleport(mapId, x, y, direction);
    }
    void PerformTeleport() override
    {
        ++performed;
        QelgParty->SetPosition(TeleportMapId, TeleportX, TeleportY);
    }
};

// The length is not kept: JoinEntries takes it from the body, so a changed body still gets correct
// framing.
struct Entry {
    int id;
    std::vector<uint8_t> body;
};

// The entries of a save file (which must be well framed).
std::vector<Entry> SplitEntries(const std::vector<uint8_t>& bytes)
{
    TReadStream s(bytes);
    // Steps over the header string; its text is not checked here.
    ReadString(s);
    std::vector<Entry> entries;
    while (!s.AtEnd()) {
        Entry e;
        e.id = ReadVarInt(s);
        const uint32_t n = ReadLength(s);
        const uint8_t* p = s.Take(n);
        // Copies the bytes out, because callers also pass a temporary such as Save(), which is
        // gone when the entries are used.
        e.body.assign(p, p + n);
        entries.push_back(std::move(e));
    }
    return entries;
}

std::vector<uint8_t> JoinEntries(const std::vector<Entry>& entries)
{
    TWriteStream s;
    WriteString(s, TQelgSaveData::FileHeader);
    for (const Entry& e : entries) {
        WriteVarInt(s, e.id);
        // Written from the current body, in the order that SplitEntries reads: number, length,
        // body.
        WriteVarInt(s, static_cast<int32_t>(e.body.size()));
        s.WriteBytes(e.body.data(), e.body.size());
    }
    return s.Release();
}

class SaveGame : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The skip leaves SetUp at once, but TearDown still runs afterwards.
        if (!platform::fileExists(kSampleGame + "Velmor.qdb")) GTEST_SKIP() << "the sample game is not built";
        fs::copy(kSampleGame, game.path(), fs::copy_options::recursive);
        testsupport::loadGameObjects(game.path());
        GameFolderName = "Sample";
        FieldScene = &field;
        // Comes last, since the state is built on the loaded database and the field scene.
        MakeState();
    }
    void TearDown() override
    {
        // `field` is a member of the fixture and is destroyed after this, so the global pointer
        // must not keep it.
        FieldScene = nullptr;
        testsupport::freeGameObjects();
        // One test turns this on; resetting it here also covers a test that an ASSERT ended early.
        ExeIsReadOnly = false;
    }

    // A fresh save data at new-game values, as at start-up.
    static void MakeState()
    {
        delete QelgSaveData;
        QelgSaveData = new TQelgSaveData();
        // Put in on each call and before any save, or the header would carry the real time and two
        // saves of one state could differ.
        QelgSaveHeader->Now = FixedTime;
        QelgSaveData->ResetAll();
    }

    // A game under way: the party moved on, heroes grown, items, gold, a
    // timer, switches and variables, a picture, a tint, a teleport point,
    // an event moved.
    static void Play()
    {
        // Must come first: starting a new game sets the gold back to 0 and rebuilds the party,
        // which would undo the changes below.
        QelgSaveData->StartNewGame();
        QelgSystem->SetSwitch(3, true);
        // A negative value of several bytes also tests the sign and length of the number encoding.
        QelgSystem->SetVariable(7, -1234567);
        QelgSystem->SaveCount = 2;
        QelgPartyInfo->AddItems(1, 5);
        QelgPartyInfo->GainGold(4321);
        QelgPartyInfo->SetTimer(0, 30);
        QelgPartyInfo->StartTimer(0, true, false);
        QelgPartyInfo->Steps = 99;
        if (QelgPlayer->Count() > 1) QelgPartyInfo->AddMember(2);
        TQelgPlayerItem& leader = *QelgPartyInfo->MemberAt(0);
        leader.GainLevels(3, false);
        leader.SetName("Saved");
        leader.Hp = 7;
        QelgTeleport->AddPoint(QelgParty->MapId, 2, 3, true, 4);
        QelgScreen->StartTint(10, 20, 30, 40, 0);
        QelgPicture->ItemAt(0)->Show("Crystal", 100, 80, false, 100, 0, 0, true, 100, 100, 100, 100, 0, 0);
        QelgParty->X += 1;
        // Moved directly, without a route, so the loaded position can only come from the save and
        // not from the map's own data.
        if (QelgMap->Events.Count() > 0) QelgMap->Events.ItemAt(0)->Y += 1;
    }

    static std::vector<uint8_t> Save()
    {
        TWriteStream s;
        QelgSaveData->SaveToStream(s);
        return s.Release();
    }

    std::vector<uint8_t> FileBytes(int slot) const { return platform::readFile(QelgSaveData->GetSlotFileName(slot)); }

    testsupport::VirtualClockScope time;
    testsupport::TempFolder game;
    TeleportingField field;
};

TEST_F(SaveGame, TheSampleAxemanHoldsHisAxeWithBothHands)
{
    // His initial shield cannot be worn beside the two-handed axe.
    QelDatabaseRoot->Load();
    // The database is loaded again because Reset below also clears this slot in the hero's
    // database record, as the last check shows. Without the load the slot could already be 0.
    ASSERT_NE(QelPlayer->HeroById(3)->InitialEquipmentAt(1), 0);
    QelgPlayer->Reset();
    const TQelgPlayerItem& borin = *QelgPlayer->HeroById(3);
    ASSERT_NE(borin.EquipmentAt(0), 0);
    EXPECT_TRUE(QelItem->ItemById(borin.EquipmentAt(0))->IsTwoHanded());
    EXPECT_EQ(borin.EquipmentAt(1), 0);
    EXPECT_NE(borin.EquipmentAt(2), 0);
    EXPECT_EQ(QelPlayer->HeroById(3)->InitialEquipmentAt(1), 0);
}

TEST_F(SaveGame, LayoutOfASaveFile)
{
    Play();
    const std::vector<uint8_t> bytes = Save();
    // Guards the direct indexing below, which reads up to byte 12.
    ASSERT_GT(bytes.size(), 13u);
    // 0x0B is the length, 11, of the text after it. Length and text fill bytes 0 to 11, so byte 12
    // is the number of the first entry, 100.
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 12), std::string("\x0BQelSaveData"));
    EXPECT_EQ(bytes[12], 100);
    std::vector<int> ids;
    for (const Entry& e : SplitEntries(bytes)) ids.push_back(e.id);
    EXPECT_EQ(ids, (std::vector<int>{100, 101, 102, 103, 104, 105, 106, 107, 108, 109, 110, 111, 112, 113, 114}));
    // The panorama has no fields: its body is the closing 0 alone.
    EXPECT_EQ(SplitEntries(bytes)[12].body, std::vector<uint8_t>{0});

    // The header names the leader and the faces of the members.
    TQelgSaveHeader header;
    // Takes the body alone, without the entry's number and length.
    header.LoadFromBytes(SplitEntries(bytes)[0].body);
    EXPECT_DOUBLE_EQ(header.SaveTime, FixedTime());
    EXPECT_EQ(header.LeaderName, "Saved");
    EXPECT_EQ(header.LeaderLevel, QelgPartyInfo->MemberAt(0)->GetLevel());
    EXPECT_EQ(header.LeaderHp, 7);
    EXPECT_EQ(header.GetFaceName(0), QelgPartyInfo->MemberAt(0)->GetFaceName());
    // There are faces 0 to 3. An index outside them, here 4 and -1, gives an empty name or index 0
    // and no failure.
    EXPECT_EQ(header.GetFaceName(4), "");
    EXPECT_EQ(header.GetFaceIndex(-1), 0);
}

TEST_F(SaveGame, ReadBackByteForByteIntoAFreshState)
{
    Play();
    ASSERT_TRUE(QelgSaveData->SaveSlot(4));
    const std::vector<uint8_t> bytes = FileBytes(4);
    // Saving to memory after the slot was written gives the same bytes, so SaveSlot leaves no
    // change behind that its own file lacks.
    EXPECT_EQ(bytes, Save());
    const int x = QelgParty->X;
    const int eventY = QelgMap->Events.Count() > 0 ? QelgMap->Events.ItemAt(0)->Y : 0;

    MakeState();
    // Proves that the fresh state has forgotten the game, so the checks after the load are not met
    // by old values.
    EXPECT_EQ(QelgParty->MapId, 0);
    ASSERT_TRUE(QelgSaveData->LoadSlot(4));
    // Covers every saved field at once; the single checks that follow only make a failure easier
    // to place.
    EXPECT_EQ(Save(), bytes);
    EXPECT_EQ(QelgParty->X, x);
    if (QelgMap->Events.Count() > 0) {
        EXPECT_EQ(QelgMap->Events.ItemAt(0)->Y, eventY);
    }
    EXPECT_EQ(QelgPartyInfo->Gold, 4321);
    EXPECT_EQ(QelgPartyInfo->MemberAt(0)->GetName(), "Saved");
    EXPECT_TRUE(QelgSystem->GetSwitch(3));
    // A second load over a running game gives the same again.
    QelgPartyInfo->GainGold(5);
    ASSERT_TRUE(QelgSaveData->LoadSlot(4));
    EXPECT_EQ(Save(), bytes);
}

TEST_F(SaveGame, UnknownEntriesAreSkipped)
{
    Play();
    const std::vector<uint8_t> bytes = Save();
    std::vector<Entry> entries = SplitEntries(bytes);
    // Goes in between entries 104 and 105, so known entries must still be read after it. The
    // reader has to skip by the length, since the body means nothing to it.
    entries.insert(entries.begin() + 5, Entry{120, {1, 2, 3, 0xFF}});
    platform::writeFileAtomic(QelgSaveData->GetSlotFileName(2), JoinEntries(entries));
    MakeState();
    ASSERT_TRUE(QelgSaveData->LoadSlot(2));
    EXPECT_EQ(Save(), bytes);
}

TEST_F(SaveGame, AFailedSaveKeepsThePreviousFile)
{
    Play();
    ASSERT_TRUE(QelgSaveData->SaveSlot(9));
    const std::vector<uint8_t> before = FileBytes(9);
    QelgPartyInfo->GainGold(1);
    // Files may not grow beyond 64 bytes: the write fails part way.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    rlimit small = old;
    // Only the soft limit is lowered; the hard limit stays, so the process may raise it again.
    small.rlim_cur = 64;
    setrlimit(RLIMIT_FSIZE, &small);
    const bool saved = QelgSaveData->SaveSlot(9);
    // Restored before any check, so that a failing one cannot leave the limit on for later tests
    // or their output.
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, SIG_DFL);
    EXPECT_FALSE(saved);
    EXPECT_EQ(FileBytes(9), before);
    // No temporary file is left beside it.
    int files = 0;
    // Counts each name beginning with "Save", so a partly written file with such a name would make
    // it 2.
    for (const auto& e : fs::directory_iterator(game.path()))
        if (e.path().filename().string().rfind("Save", 0) == 0) ++files;
    EXPECT_EQ(files, 1);
    // The next save goes through.
    EXPECT_TRUE(QelgSaveData->SaveSlot(9));
    // The gold went up by 1 after the first save, so a save that goes through must change the
    // bytes.
    EXPECT_NE(FileBytes(9), before);
}

TEST_F(SaveGame, DamagedOrTruncatedFilesLeaveTheGameAsItWas)
{
    Play();
    const std::vector<uint8_t> good = Save();
    std::vector<Entry> entries = SplitEntries(good);
    // The running game differs from the file.
    QelgPartyInfo->GainGold(1000);
    QelgSystem->SetVariable(8, 8);
    const std::vector<uint8_t> running = Save();
    ASSERT_NE(running, good);

    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        bool badFraming;  // refused before anything is touched
    };
    std::vector<Case> cases;
    // Lengths 0 and 5 end before or inside the header string. Length 14 leaves the 12 header
    // bytes, the first entry number and one byte more, so its body is missing. The last cut
    // removes only the final byte.
    for (size_t n : {size_t(0), size_t(5), size_t(14), good.size() / 2, good.size() - 1})
        cases.push_back({"truncated", std::vector<uint8_t>(good.begin(), good.begin() + std::ptrdiff_t(n)), true});
    std::vector<uint8_t> header = good;
    // Byte 11 is the last letter; the length in byte 0 stays right, so only the comparison of the
    // text can refuse the file.
    header[11] = 'X';
    cases.push_back({"wrong header string", header, true});
    std::vector<uint8_t> longer = good;
    // Entry 120 claims 50 bytes and only two follow. Its number is unknown, but it must not be
    // skipped past the end of the file.
    for (uint8_t b : {120, 50, 1, 2}) longer.push_back(b);
    cases.push_back({"an entry longer than the file", longer, true});
    // JoinEntries gives these bodies correct lengths, so the file passes the framing check and
    // fails only while an entry is read. Entries before the bad one may have been taken over by
    // then and must be undone.
    for (int id : {108, 109, 111, 101, 104}) {
        std::vector<Entry> bad = entries;
        for (Entry& e : bad)
            if (e.id == id) e.body = {0xFF, 0xFF, 0xFF, 0x7F};  // a count far beyond the entry
        cases.push_back({"an entry that cannot be read", JoinEntries(bad), false});
    }
    for (const Case& c : cases) {
        platform::writeFileAtomic(QelgSaveData->GetSlotFileName(6), c.bytes);
        // A marker: if it survives, the file was refused before its header was read.
        QelgSaveHeader->LeaderName = "untouched";
        EXPECT_FALSE(QelgSaveData->LoadSlot(6)) << c.what << " " << c.bytes.size();
        if (c.badFraming) {
            EXPECT_EQ(QelgSaveHeader->LeaderName, "untouched") << c.what << " " << c.bytes.size();
        }
        // Save fills the header from the party again, so the marker does not disturb this
        // comparison.
        EXPECT_EQ(Save(), running) << c.what << " " << c.bytes.size();
    }
    EXPECT_FALSE(QelgSaveData->LoadSlot(7)) << "no file";
    EXPECT_EQ(Save(), running);
}

TEST_F(SaveGame, HeaderOnlyReadAndAFileEndingAfterTheHeader)
{
    Play();
    std::vector<Entry> entries = SplitEntries(Save());
    // Keeps entry 100 alone, the header, which is a complete and well framed file.
    entries.resize(1);
    const std::vector<uint8_t> onlyHeader = JoinEntries(entries);
    platform::writeFileAtomic(QelgSaveData->GetSlotFileName(1), onlyHeader);
    // A header followed by a damaged rest still reads in header-only mode.
    std::vector<uint8_t> brokenRest = onlyHeader;
    // Entry 101 claims 90 bytes and has one. A full load refuses such framing, but the header-only
    // read stops before it.
    for (uint8_t b : {101, 90, 1}) brokenRest.push_back(b);
    platform::writeFileAtomic(QelgSaveData->GetSlotFileName(2), brokenRest);
    const int gold = QelgPartyInfo->Gold;

    for (int slot : {1, 2}) {
        // Clears the name and time left by the slot before, so each pass proves its own read.
        QelgSaveHeader->Reset();
        ASSERT_TRUE(QelgSaveData->ReadSlotHeader(slot)) << slot;
        EXPECT_EQ(QelgSaveHeader->LeaderName, "Saved");
        EXPECT_DOUBLE_EQ(QelgSaveHeader->SaveTime, FixedTime());
        EXPECT_TRUE(QelgSaveData->HeaderOnly);
        EXPECT_EQ(QelgPartyInfo->Gold, gold) << "only the header is read";
    }
    EXPECT_FALSE(QelgSaveData->ReadSlotHeader(3));
    // A failed read leaves an empty header, not the one of the slot read last.
    EXPECT_EQ(QelgSaveHeader->SaveTime, 0);
    platform::writeFileAtomic(QelgSaveData->GetSlotFileName(3), std::string("\x0BQelSaveDatX"));
    EXPECT_FALSE(QelgSaveData->ReadSlotHeader(3));

    // In full mode the rest of the game is at its new-game values.
    ASSERT_TRUE(QelgSaveData->LoadSlot(1));
    EXPECT_FALSE(QelgSaveData->HeaderOnly);
    EXPECT_EQ(QelgSaveHeader->LeaderName, "Saved");
    EXPECT_EQ(QelgPartyInfo->Gold, 0);
    EXPECT_EQ(QelgParty->MapId, 0);
}

TEST_F(SaveGame, TheTitleSeesASavedGame)
{
    EXPECT_FALSE(AnySaveSlotHoldsAGame());
    // A file in a slot is not enough; its header must be readable for the slot to count.
    platform::writeFileAtomic(QelgSaveData->GetSlotFileName(15), std::string("damaged"));
    EXPECT_FALSE(AnySaveSlotHoldsAGame());
    Play();
    ASSERT_TRUE(QelgSaveData->SaveSlot(12));
    EXPECT_TRUE(AnySaveSlotHoldsAGame());
}

TEST_F(SaveGame, EmptyPartyHeader)
{
    Play();
    while (QelgPartyInfo->MemberCount() > 0) QelgPartyInfo->RemoveMember(QelgPartyInfo->Members[0]);
    TQelgSaveHeader header;
    // Saving must work without a leader: the header gets an empty name and zeros and does not
    // reach for member 0.
    header.LoadFromBytes(SplitEntries(Save())[0].body);
    EXPECT_EQ(header.LeaderName, "");
    EXPECT_EQ(header.LeaderLevel, 0);
    EXPECT_EQ(header.LeaderHp, 0);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(header.GetFaceName(i), "") << i;
}

TEST_F(SaveGame, SlotNamesAndTheSaveFolder)
{
    // The slot number is padded to two digits, so 7 becomes 07.
    EXPECT_EQ(QelgSaveData->GetSlotFileName(7), game.path() + "Save07.qsd");
    EXPECT_EQ(QelgSaveData->GetSlotFileName(15), game.path() + "Save15.qsd");

    // A read-only game saves under the documents folder, in a folder named
    // after the game, made when the first save is written.
    const std::string home = game.makeFolder("home");
    game.makeFolder("home/Documents");
    testsupport::EnvVar h("HOME", home);
    // Points into the test's own folder, so that the settings of the user running the tests cannot
    // move the documents folder.
    testsupport::EnvVar c("XDG_CONFIG_HOME", home + ".config");
    ExeIsReadOnly = true;
    const std::string folder = home + "Documents/Sample/";
    EXPECT_EQ(QelgSaveData->GetSlotFileName(7), folder + "Save07.qsd");
    EXPECT_FALSE(platform::dirExists(folder)) << "naming a slot makes no folder";
    // Loading from a folder that does not exist fails quietly and, like naming, must not create
    // it.
    EXPECT_FALSE(QelgSaveData->LoadSlot(7));
    EXPECT_FALSE(platform::dirExists(folder));
    Play();
    ASSERT_TRUE(QelgSaveData->SaveSlot(7));
    EXPECT_TRUE(platform::fileExists(folder + "Save07.qsd"));
    EXPECT_FALSE(platform::fileExists(game.path() + "Save07.qsd"));
    // Drops the played state, so the gold of 4321 below can only come from the file in the
    // documents folder.
    MakeState();
    EXPECT_TRUE(QelgSaveData->LoadSlot(7));
    EXPECT_EQ(QelgPartyInfo->Gold, 4321);
}

TEST_F(SaveGame, NewGameStartsAtTheStartPosition)
{
    // A reference, not a copy: once the start position is cleared further down, `start` reads as 0
    // too.
    const TQelMapStartPosition& start = QelMapTree->StartPositions;
    ASSERT_NE(start.MapIdOf(0), 0);
    QelgPartyInfo->GainGold(50);
    QelgSaveData->StartNewGame();
    // One teleport is queued, with direction 0, and carried out once within StartNewGame, so the
    // party is placed when the call returns.
    EXPECT_EQ(field.queued, (std::vector<std::vector<int>>{{start.MapIdOf(0), start.XOf(0), start.YOf(0), 0}}));
    EXPECT_EQ(field.performed, 1);
    EXPECT_EQ(QelgParty->MapId, start.MapIdOf(0));
    EXPECT_EQ(QelgPartyInfo->Gold, 0);
    EXPECT_EQ(QelgPartyInfo->MemberCount(), QelSystem->PartyCount);

    // Without a field scene the party is placed all the same.
    FieldScene = nullptr;
    QelgSaveData->StartNewGame();
    EXPECT_EQ(QelgParty->X, start.XOf(0));
    EXPECT_EQ(QelgParty->Y, start.YOf(0));
    FieldScene = &field;

    // Map 0 stands for no start position, which StartNewGame refuses with an exception.
    QelMapTree->StartPositions.SetPosition(0, 0, 0, 0);
    // Caught by hand because the text of the message is checked as well as the type.
    try {
        QelgSaveData->StartNewGame();
        ADD_FAILURE() << "no exception";
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "You must set a starting party position.");
    }
}

}  // namespace
