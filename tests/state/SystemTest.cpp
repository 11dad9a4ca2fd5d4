// The run-time system record: its saved chunk list, the fall-back of its
// overrides to the database, switches and variables, the message face, and
// the music and sound requests played through an offline audio device.
#include "state/QGD_System.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "app/GameDataUnit.h"
#include "database/QD_Database.h"
#include "database/QD_Resource.h"
#include "media/AudioSonovar.h"
#include "media/NimbraDraw.h"
#include "media/Sonovar.h"
#include "media/WavePlayer.h"
#include "platform/AudioDevice.h"
#include "platform/Files.h"
#include "platform/Timers.h"
#include "tests/media/AudioFixtures.h"
#include "tests/support/TempFolder.h"
#include "tests/support/RecordChunks.h"
#include "tests/support/VirtualTime.h"
#include "tests/support/WorkingFolder.h"
#include "tools/kit/ImageFiles.h"

namespace {

using testsupport::Chunk;
using testsupport::ChunksOf;

// Keeps the order in which the chunks were read, so comparing the result with a list checks the
// order of writing as well as which ids are there.
std::vector<int> IdsOf(const std::vector<Chunk>& chunks)
{
    std::vector<int> ids;
    for (const auto& c : chunks) ids.push_back(c.first);
    return ids;
}

// The body of chunk `id` (empty when there is none).
std::vector<uint8_t> BodyOf(const std::vector<uint8_t>& bytes, int id)
{
    // The vector that ChunksOf returns lives until the loop ends, so binding to its elements by
    // reference is valid. The first chunk with the id wins, and its body goes back as a copy.
    for (auto& [chunk, body] : ChunksOf(bytes))
        if (chunk == id) return body;
    // An absent chunk and a chunk with an empty body give the same answer here. A test that must
    // tell them apart has to look at the ids as well.
    return {};
}

// Spares the tests a cast on each literal. Values are cut to their low 8 bits, so a list is
// expected to hold 0 to 255.
std::vector<uint8_t> Bytes(std::initializer_list<int> values)
{
    std::vector<uint8_t> out;
    for (int v : values) out.push_back(uint8_t(v));
    return out;
}

// A picture whose pixel (x, y) tells which 48x48 cell it lies in and, in
// steps of 6 pixels, where in the cell: 1 + cell + 8 * ((x mod 48) div 6).
tools::IndexedImage FacePicture()
{
    // Four cells across and two down make 192x96. Pixel (100, 50) lies in cell 1 * 4 + 2 = 6, at
    // step (100 mod 48) div 6 = 0, so its value is 7. The largest value is 1 + 7 + 8 * 7 = 64, and
    // 0 does not occur, which lets the face tests read a 0 as "nothing was copied here".
    tools::IndexedImage image;
    image.width = 192;
    image.height = 96;
    image.pixels.resize(size_t(image.width * image.height));
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            // Integer division gives the row and column of the cell. Cells are numbered along the
            // row first, so the lower left one is cell 4.
            const int cell = (y / 48) * 4 + x / 48;
            // The step depends on x alone and rises from left to right, so a mirrored cell can be
            // told from a plain one by its first and last columns.
            image.pixels[size_t(y * image.width + x)] = uint8_t(1 + cell + 8 * ((x % 48) / 6));
        }
    // Three bytes for each of the 256 entries. The tests look at pixel indices and not at colours,
    // so the palette only has to be complete.
    for (int i = 0; i < 256; ++i) image.palette.insert(image.palette.end(), {uint8_t(i), uint8_t(255 - i), 7});
    return image;
}

// A plain picture of one index everywhere.
tools::IndexedImage Plain(int width, int height, uint8_t index)
{
    // The index serves as the picture's mark: a test reads one pixel of a loaded sheet and knows
    // from it which file was loaded.
    tools::IndexedImage image;
    image.width = width;
    image.height = height;
    image.pixels.assign(size_t(width * height), index);
    for (int i = 0; i < 256; ++i) image.palette.insert(image.palette.end(), {uint8_t(i), uint8_t(i), uint8_t(i)});
    return image;
}

// A game folder with a database at its reset values, a face sheet and two
// system graphics; the record is made after the database.
class SystemRecord : public ::testing::Test {
protected:
    // The folder, the settings path and the pictures must be in place before the record, because
    // making a record already resets it from the database and loads what the database names.
    // Derived fixtures that need audio open it before calling this.
    void SetUp() override
    {
        GameFolder = game.path();
        ProductRegistry.setPath(game / "cfg/Tessary.ini");
        tools::writeImageFile(game.write("FaceSet/Hero.png"), tools::encodePng8(FacePicture()));
        // The indices 11, 22 and 33 identify the Sky, Stone and Gauges sheets in the tests of the
        // system graphic.
        tools::writeImageFile(game.write("System/Sky.png"), tools::encodePng8(Plain(160, 80, 11)));
        tools::writeImageFile(game.write("System/Stone.png"), tools::encodePng8(Plain(160, 80, 22)));
        tools::writeImageFile(game.write("System2/Gauges.png"), tools::encodePng8(Plain(80, 96, 33)));
        // The record's getters hand out the database's own objects, so the database is made first
        // and outlives the record.
        root = std::make_unique<TQelDatabaseRoot>();
        sys = std::make_unique<TQelgSystem>();
    }
    // The reverse of SetUp: the record goes before the database it refers to, and the global
    // folder and settings path are emptied last so that the next test does not inherit a temporary
    // folder that is gone.
    void TearDown() override
    {
        sys.reset();
        root.reset();
        GameFolder.clear();
        ProductRegistry.setPath("");
    }

    // A new record loaded from bytes.
    std::unique_ptr<TQelgSystem> Loaded(const std::vector<uint8_t>& bytes)
    {
        // The new record has already been through its own reset when the bytes are read, so it
        // holds new-game values wherever the bytes are silent. An EReadError from the load passes
        // to the caller, and the unique_ptr frees the half-loaded record.
        auto other = std::make_unique<TQelgSystem>();
        other->LoadFromBytes(bytes);
        return other;
    }

    // Declared first and so destroyed last: the virtual clock is still in force while the other
    // members go.
    testsupport::VirtualClockScope time;
    testsupport::TempFolder game;
    std::unique_ptr<TQelDatabaseRoot> root;
    std::unique_ptr<TQelgSystem> sys;
};

// ---------------------------------------------------------------- record

TEST_F(SystemRecord, NewGameValuesAndTheChunksAFreshRecordWrites)
{
    // These are the values a missing chunk has to leave behind as well, so a changed default here
    // also changes what older saves load as.
    EXPECT_EQ(sys->SceneId, 0);
    EXPECT_EQ(sys->MessagePosition, 2);
    EXPECT_TRUE(sys->MessageAvoidHero);
    EXPECT_EQ(sys->LastSaveSlot, 1);
    EXPECT_TRUE(sys->TeleportAllowed && sys->EscapeAllowed && sys->SaveAllowed && sys->MenuAllowed);
    // An empty name means "not overridden, ask the database", while the held musics below start as
    // "(OFF)", which is a real request for silence. The two must not be mixed up.
    for (const TQelMusic& m : sys->MusicOverrides) EXPECT_EQ(m.FileName, "");
    for (const TQelSound& s : sys->SoundOverrides) EXPECT_EQ(s.FileName, "");
    for (uint8_t t : sys->TransitionOverrides) EXPECT_EQ(t, 255);
    for (TQelMusic* held : {&sys->CurrentMusic, &sys->MusicBeforeBoarding, &sys->MusicBeforeBattle,
                            &sys->MemorizedMusic}) {
        EXPECT_EQ(held->FileName, "(OFF)");
        EXPECT_EQ(held->FadeIn, 0);
        EXPECT_EQ(held->Volume, 100);
        EXPECT_EQ(held->Tempo, 100);
        EXPECT_EQ(held->Balance, 50);
    }
    EXPECT_TRUE(sys->FaceSheet.Transparent);
    EXPECT_EQ(sys->FaceSheet.Width, 48);
    EXPECT_EQ(sys->FaceSheet.Height, 48);

    // Only the always-written chunks: the scene byte, the two arrays (empty),
    // the sixteen music and sound records and the six transition bytes.
    std::vector<int> want{1, 32, 34};
    // The music ids run without a gap over two kinds of record: 71 to 74 and 79 to 82 are
    // overrides, and 75 to 78 are the held musics. That is why 71 and 75 have different bodies
    // below.
    for (int id = 71; id <= 82; ++id) want.push_back(id);
    for (int id = 91; id <= 102; ++id) want.push_back(id);
    for (int id = 111; id <= 116; ++id) want.push_back(id);
    const auto chunks = ChunksOf(sys->SaveToBytes());
    // Compares whole lists, so an extra chunk, a missing one or a wrong order all fail.
    EXPECT_EQ(IdsOf(chunks), want);
    for (const auto& [id, body] : chunks) {
        if (id >= 111) {
            EXPECT_EQ(body, Bytes({255})) << "chunk " << id;
        } else if (id == 32 || id == 34) {
            EXPECT_TRUE(body.empty());
        } else if (id == 71) {
            // The three bytes are field 1, length 0 and the closing 0 of the nested record. The
            // name is written even when empty, so that a load does not put "(OFF)" in its place.
            EXPECT_EQ(body, Bytes({1, 0, 0})) << "an override that is not set keeps its empty name";
        } else if (id == 75) {
            // Field 1, length 5, the five letters, then the closing 0. Fade, volume, tempo and
            // balance stand at their defaults and are left out.
            EXPECT_EQ(body, Bytes({1, 5, '(', 'O', 'F', 'F', ')', 0}));
        }
    }
}

TEST_F(SystemRecord, EveryFieldSurvivesASaveAndALoad)
{
    // Nearly every value below differs from its new-game value, since a field left at its default
    // would come back right even if it were neither written nor read.
    sys->SceneId = 5;
    sys->FrameCount = -7;  // a counter that wrapped
    sys->SystemGraphicOverride = "Sky";
    sys->WallpaperStyleOverride = 1;
    sys->FontOverride = 1;
    // Setting id 9 last makes the switch count 9, and the ids not touched in between must load as
    // off.
    sys->SetSwitch(3, true);
    sys->SetSwitch(9, true);
    sys->SetVariable(2, -123456789);
    // Four different bytes, so that the check of chunk 34 at the end can tell the byte order.
    sys->SetVariable(4, 0x01020304);
    sys->MessageTransparent = 1;
    sys->MessagePosition = 0;
    sys->MessageAvoidHero = false;
    sys->EventsMoveDuringMessage = true;
    sys->FaceName = "Hero";
    sys->FaceIndex = 6;
    sys->FaceOnRight = 1;
    sys->FaceMirrored = true;
    sys->MessageFromEvent = true;
    sys->MusicStopped = true;
    for (size_t i = 0; i < sys->MusicOverrides.size(); ++i) {
        // Names and numbers carry the index, so two slots that were swapped between saving and
        // loading would show. Slot 4, for example, has tempo 90 + 4 = 94.
        sys->MusicOverrides[i].FileName = "Song" + std::to_string(i);
        sys->MusicOverrides[i].Tempo = 90 + int(i);
    }
    sys->CurrentMusic.FileName = "Now";
    sys->CurrentMusic.FadeIn = 1500;
    sys->MusicBeforeBoarding.FileName = "Land";
    sys->MusicBeforeBattle.FileName = "Map";
    sys->MemorizedMusic.Balance = 0;
    for (size_t i = 0; i < sys->SoundOverrides.size(); ++i) {
        sys->SoundOverrides[i].FileName = "Snd" + std::to_string(i);
        sys->SoundOverrides[i].Volume = int(i);
    }
    // Stores 0 to 5. Slot 0 matters most: 0 is a transition of its own and must not be taken for
    // "not set", which is 255.
    for (size_t i = 0; i < sys->TransitionOverrides.size(); ++i) sys->TransitionOverrides[i] = uint8_t(i);
    sys->TeleportAllowed = false;
    sys->EscapeAllowed = false;
    sys->SaveAllowed = false;
    sys->MenuAllowed = false;
    sys->BattleBackgroundOverride = "Cave";
    sys->SaveCount = 12;
    sys->LastSaveSlot = 15;
    sys->BattleWaitMode = true;

    const std::vector<uint8_t> saved = sys->SaveToBytes();
    auto back = Loaded(saved);
    // Saving the loaded record again and comparing the bytes covers the fields that are not
    // checked one by one below. It cannot find a field that is missing from both the writing and
    // the reading, so the direct checks are still needed.
    EXPECT_EQ(back->SaveToBytes(), saved);

    EXPECT_EQ(back->SceneId, 5);
    EXPECT_EQ(back->FrameCount, -7);
    EXPECT_EQ(back->GetSystemGraphicName(), "Sky");
    EXPECT_EQ(back->SwitchCount, 9);
    EXPECT_TRUE(back->GetSwitch(3));
    EXPECT_FALSE(back->GetSwitch(4));
    EXPECT_EQ(back->GetVariable(2), -123456789);
    EXPECT_EQ(back->GetVariable(4), 0x01020304);
    EXPECT_EQ(back->VariableCount, 4);
    EXPECT_FALSE(back->MessageAvoidHero);
    EXPECT_EQ(back->MessagePosition, 0);
    // Follows from two saved fields, the face name and the flag that the message comes from an
    // event, so it holds only if both came back.
    EXPECT_TRUE(back->IsFaceVisible());
    EXPECT_EQ(back->MusicOverrides[7].FileName, "Song7");
    EXPECT_EQ(back->MusicOverrides[4].Tempo, 94);
    EXPECT_EQ(back->CurrentMusic.FadeIn, 1500);
    EXPECT_EQ(back->MemorizedMusic.Balance, 0);
    EXPECT_EQ(back->SoundOverrides[11].Volume, 11);
    EXPECT_EQ(back->TransitionOverrides[0], 0);
    EXPECT_FALSE(back->MenuAllowed);
    EXPECT_EQ(back->BattleBackgroundOverride, "Cave");
    EXPECT_EQ(back->LastSaveSlot, 15);
    EXPECT_TRUE(back->BattleWaitMode);

    // The variables are little-endian words in chunk 34.
    const std::vector<uint8_t> words = BodyOf(saved, 34);
    // Four variables of four bytes each. The size is asserted first because the next line steps 12
    // bytes into the vector.
    ASSERT_EQ(words.size(), 16u);
    // Variable 4 starts at byte (4 - 1) * 4 = 12, and 0x01020304 stored low byte first reads 4, 3,
    // 2, 1.
    EXPECT_EQ(std::vector<uint8_t>(words.begin() + 12, words.end()), Bytes({4, 3, 2, 1}));
}

TEST_F(SystemRecord, MissingChunksKeepTheNewGameValuesNotTheBlockZeros)
{
    // A record full of changes reads a save that holds only chunk 1: all the
    // rest comes back at new-game values, which for several fields are not
    // what an absent chunk of that kind would suggest (255 transitions, true
    // permissions, slot 1, position 2, empty override names under "(OFF)"
    // held musics).
    sys->TransitionOverrides.fill(3);
    sys->MessageAvoidHero = false;
    sys->MessagePosition = 0;
    sys->LastSaveSlot = 9;
    sys->TeleportAllowed = false;
    sys->MusicOverrides[1].FileName = "Battle";
    sys->SoundOverrides[0].FileName = "Click";
    sys->CurrentMusic.FileName = "Town";
    sys->SetSwitch(4, true);
    // Chunk 1 with length 1 and value 6, then the 0 that closes the list. The load goes into a
    // record already in use, so it has to reset the fields first and not merely overwrite those it
    // finds.
    sys->LoadFromBytes(Bytes({1, 1, 6, 0}));

    EXPECT_EQ(sys->SceneId, 6);
    for (uint8_t t : sys->TransitionOverrides) EXPECT_EQ(t, 255);
    EXPECT_TRUE(sys->MessageAvoidHero);
    EXPECT_EQ(sys->MessagePosition, 2);
    EXPECT_EQ(sys->LastSaveSlot, 1);
    EXPECT_TRUE(sys->TeleportAllowed);
    EXPECT_EQ(sys->MusicOverrides[1].FileName, "");
    EXPECT_EQ(sys->SoundOverrides[0].FileName, "");
    EXPECT_EQ(sys->CurrentMusic.FileName, "(OFF)");
    // The count goes back to 0 along with the values; a switch that stayed behind would carry over
    // from one game to another.
    EXPECT_EQ(sys->SwitchCount, 0);
    EXPECT_FALSE(sys->GetSwitch(4));
}

TEST_F(SystemRecord, ValuesEqualToTheirDefaultsAreLeftOutAndOthersWritten)
{
    // Each case changes one field of a new record and names the chunk that must appear in addition
    // to the always-written ones.
    struct Case {
        const char* what;
        void (*change)(TQelgSystem&);
        int chunk;  // 0: nothing new is written
    };
    const Case cases[] = {
        {"position back at its default", [](TQelgSystem& s) { s.MessagePosition = 2; }, 0},
        {"position 1", [](TQelgSystem& s) { s.MessagePosition = 1; }, 42},
        {"avoid-hero at its default true", [](TQelgSystem& s) { s.MessageAvoidHero = true; }, 0},
        {"avoid-hero off", [](TQelgSystem& s) { s.MessageAvoidHero = false; }, 43},
        {"save slot 1", [](TQelgSystem& s) { s.LastSaveSlot = 1; }, 0},
        {"save slot 2", [](TQelgSystem& s) { s.LastSaveSlot = 2; }, 132},
        {"menu forbidden", [](TQelgSystem& s) { s.MenuAllowed = false; }, 124},
        {"wait mode", [](TQelgSystem& s) { s.BattleWaitMode = true; }, 140},
        {"frame count", [](TQelgSystem& s) { s.FrameCount = 1; }, 11},
        {"face name", [](TQelgSystem& s) { s.FaceName = "Hero"; }, 51},
        {"backdrop", [](TQelgSystem& s) { s.BattleBackgroundOverride = "Sea"; }, 125},
    };
    // The list a new record writes. Each case is measured against it, so the test does not repeat
    // the always-written ids.
    const std::vector<int> base = IdsOf(ChunksOf(sys->SaveToBytes()));
    for (const Case& c : cases) {
        // A new record for each case, so that no change leaks into the next one.
        TQelgSystem s;
        c.change(s);
        std::vector<int> ids = IdsOf(ChunksOf(s.SaveToBytes()));
        std::vector<int> want = base;
        if (c.chunk) {
            want.push_back(c.chunk);
            // Chunks are written in ascending order of id, so the expected id must be sorted into
            // place: 42 belongs between 34 and 71, not at the end.
            std::sort(want.begin(), want.end());
        }
        EXPECT_EQ(ids, want) << c.what;
        auto back = Loaded(s.SaveToBytes());
        // Leaving a value out must lose nothing: the loaded record has to write the same bytes
        // again.
        EXPECT_EQ(back->SaveToBytes(), s.SaveToBytes()) << c.what;
    }
}

TEST_F(SystemRecord, LoadedValuesThatChooseSomethingLaterAreKeptInRange)
{
    // The field is a pointer to member, so one loop can put a value straight into the record, past
    // any setter, save it and look at what the load makes of it.
    struct Case {
        const char* what;
        int32_t TQelgSystem::*field;
        int32_t saved, loaded;
    };
    const Case cases[] = {
        {"last slot 0", &TQelgSystem::LastSaveSlot, 0, 1},
        {"last slot -5", &TQelgSystem::LastSaveSlot, -5, 1},
        {"last slot 15", &TQelgSystem::LastSaveSlot, 15, 15},
        {"last slot 16", &TQelgSystem::LastSaveSlot, 16, 15},
        {"last slot huge", &TQelgSystem::LastSaveSlot, 0x7FFFFFFF, 15},
        {"position -1", &TQelgSystem::MessagePosition, -1, 0},
        {"position 1", &TQelgSystem::MessagePosition, 1, 1},
        {"position 3", &TQelgSystem::MessagePosition, 3, 2},
        // A style or a font is "0" or "not 0": any other value keeps its
        // meaning as 1.
        {"style 7", &TQelgSystem::WallpaperStyleOverride, 7, 1},
        {"style -1", &TQelgSystem::WallpaperStyleOverride, -1, 1},
        {"style 0", &TQelgSystem::WallpaperStyleOverride, 0, 0},
        {"font 300", &TQelgSystem::FontOverride, 300, 1},
        {"font -2", &TQelgSystem::FontOverride, -2, 1},
        {"font 1", &TQelgSystem::FontOverride, 1, 1},
    };
    for (const Case& c : cases) {
        TQelgSystem s;
        // Sky is a sheet that SetUp wrote, so the load, which rebuilds the graphic from the saved
        // override, finds its file.
        s.SystemGraphicOverride = "Sky";
        s.*c.field = c.saved;
        auto back = Loaded(s.SaveToBytes());
        // The saved bytes hold the value as it was, out of range or not; the limits are applied
        // while loading. Slots end up in 1 to 15 and positions in 0 to 2.
        EXPECT_EQ((*back).*c.field, c.loaded) << c.what;
    }
    // A save cut short keeps what it read, in range too.
    {
        TQelgSystem s;
        s.LastSaveSlot = 99;
        std::vector<uint8_t> cut = s.SaveToBytes();
        // Takes off the closing 0 only, so every field has been read before the end is found
        // missing.
        cut.pop_back();
        TQelgSystem t;
        EXPECT_THROW(t.LoadFromBytes(cut), EReadError);
        // 99 was read and then brought down to 15 although the load threw, so the range check has
        // to run on the error path too.
        EXPECT_EQ(t.LastSaveSlot, 15);
    }
    // Through to what the record gives the text renderer and the windows.
    TQelgSystem s;
    s.SystemGraphicOverride = "Sky";
    // Neither value is 0 or 1, and both must arrive as 1 in the getter and in the graphic object,
    // which is set up after the values have been put in range.
    s.WallpaperStyleOverride = -1;
    s.FontOverride = 9;
    auto back = Loaded(s.SaveToBytes());
    EXPECT_EQ(back->GetWallpaperStyle(), 1);
    EXPECT_EQ(back->SystemGraphic.WallpaperStyle, 1);
    EXPECT_EQ(back->SystemGraphic.FontKind, 1);
}

TEST_F(SystemRecord, DamagedSavesRaiseTheReadErrorAndLeaveAUsableRecord)
{
    sys->SystemGraphicOverride = "Sky";
    sys->SetSwitch(40, true);
    sys->SetVariable(7, 99);
    sys->CurrentMusic.FileName = "Town";
    const std::vector<uint8_t> full = sys->SaveToBytes();

    // Every cut of the data short of its closing 00.
    for (size_t n = 0; n < full.size(); ++n) {
        TQelgSystem s;
        std::vector<uint8_t> cut(full.begin(), full.begin() + std::ptrdiff_t(n));
        EXPECT_THROW(s.LoadFromBytes(cut), EReadError) << "cut at " << n << " of " << full.size();
        s.SetSwitch(60, true);  // the arrays stay backed by their counts
        EXPECT_TRUE(s.GetSwitch(60));
        EXPECT_EQ(s.GetVariable(100), 0);
    }

    // Numbers in a save carry seven bits per byte, highest first, and a set top bit means that
    // another byte follows. 8F FF FF FF 7F is thus 0xFFFFFFFF, and 87 FF FF FF 7F is 0x7FFFFFFF.
    // In the third entry the name's length, 85 80 80, has not even ended when the four-byte record
    // does. In the fourth the record is 2 bytes long, but its name claims 3 more.
    const std::vector<std::pair<const char*, std::vector<uint8_t>>> damaged = {
        {"switch block longer than the data", Bytes({31, 1, 4, 32, 0x8F, 0xFF, 0xFF, 0xFF, 0x7F, 1, 0})},
        {"unknown chunk longer than the data", Bytes({0x87, 0xFF, 0xFF, 0xFF, 0x7F, 0x8F, 0xFF, 0xFF, 0xFF, 0x7F, 0})},
        {"music name longer than its record", Bytes({75, 4, 1, 0x85, 0x80, 0x80, 0})},
        {"music record running past its chunk", Bytes({75, 2, 1, 3, 'A', 'B', 'C', 0, 0})},
    };
    for (const auto& [what, bytes] : damaged) {
        TQelgSystem s;
        EXPECT_THROW(s.LoadFromBytes(bytes), EReadError) << what;
    }
}

TEST_F(SystemRecord, CountsThatDisagreeWithTheirBlocksAreMadeToAgree)
{
    // Ten switches with three stored bytes; an unknown chunk is skipped.
    auto s = Loaded(Bytes({31, 1, 10, 32, 3, 0, 1, 0, 127, 3, 9, 9, 9, 0}));
    // Chunk 31 gives the count 10, and chunk 32 brings the bytes 0, 1, 0 for switches 1 to 3. The
    // count decides, and switches 4 to 10 read as off.
    EXPECT_EQ(s->SwitchCount, 10);
    EXPECT_TRUE(s->GetSwitch(2));
    EXPECT_FALSE(s->GetSwitch(3));
    EXPECT_FALSE(s->GetSwitch(10));
    // One byte per switch: the next save writes the full ten, so count and block agree from then
    // on.
    EXPECT_EQ(BodyOf(s->SaveToBytes(), 32).size(), 10u);

    // A count of two thousand million with no data: kept at the limit, and
    // the array is no larger than that.
    auto huge = Loaded(Bytes({31, 5, 0x87, 0xB9, 0xD6, 0xA8, 0x00, 33, 5, 0x87, 0xB9, 0xD6, 0xA8, 0x00, 0}));
    EXPECT_EQ(huge->SwitchCount, TQelgSystem::MaxSwitchId);
    // The array must have been sized after the count was limited; sizing it by the saved number
    // would ask for two thousand million entries.
    EXPECT_EQ(huge->Switches.size(), size_t(TQelgSystem::MaxSwitchId));
    EXPECT_EQ(huge->VariableCount, TQelgSystem::MaxVariableId);
    EXPECT_EQ(huge->GetVariable(TQelgSystem::MaxVariableId), 0);

    // A negative count reads as none.
    auto negative = Loaded(Bytes({31, 5, 0x8F, 0xFF, 0xFF, 0xFF, 0x7F, 0}));
    EXPECT_EQ(negative->SwitchCount, 0);
}

// ------------------------------------------------ switches and variables

TEST_F(SystemRecord, SwitchesAndVariablesGrowOnWriteAndReadZeroOutside)
{
    // Ids start at 1, so writing id 500 makes the count exactly 500 and leaves the 499 below it
    // off.
    sys->SetSwitch(500, true);
    EXPECT_EQ(sys->SwitchCount, 500);
    // ASSERT stops at the first wrong switch, which keeps a failure from printing hundreds of
    // lines.
    for (int id = 1; id < 500; ++id) ASSERT_FALSE(sys->GetSwitch(id)) << id;
    EXPECT_TRUE(sys->GetSwitch(500));
    EXPECT_FALSE(sys->GetSwitch(501));
    // Writing false clears the value but does not shrink the array: the count is still 500 further
    // down.
    sys->SetSwitch(500, false);
    EXPECT_FALSE(sys->GetSwitch(500));

    for (int id : {0, -3}) {
        EXPECT_EQ(sys->GetVariable(id), 0);
        EXPECT_FALSE(sys->GetSwitch(id));
    }
    // Ids of 0 and below are ignored on writing, just as they read as zero: neither count moves.
    sys->SetVariable(0, 7);
    sys->SetSwitch(-1, true);
    EXPECT_EQ(sys->VariableCount, 0);
    EXPECT_EQ(sys->SwitchCount, 500);

    // The lowest value an int32 can hold must be kept whole, without being taken for a mark of "no
    // value".
    sys->SetVariable(3, INT32_MIN);
    EXPECT_EQ(sys->VariableCount, 3);
    EXPECT_EQ(sys->GetVariable(3), INT32_MIN);
    EXPECT_EQ(sys->GetVariable(1), 0);

    // Shrinking drops the ids above; growing again brings them back cleared.
    sys->SetSwitch(20, true);
    // Switch 20 was on and lies above the new count of 10. If only the count moved and the byte
    // stayed, growing to 30 would bring the old value back.
    sys->SetSwitchCount(10);
    EXPECT_FALSE(sys->GetSwitch(20));
    sys->SetSwitchCount(30);
    EXPECT_FALSE(sys->GetSwitch(20));
    sys->SetVariableCount(2);
    EXPECT_EQ(sys->GetVariable(3), 0);
    // A negative count is treated as 0 and must not reach the array as a huge unsigned size.
    sys->SetVariableCount(-5);
    EXPECT_EQ(sys->VariableCount, 0);
}

TEST_F(SystemRecord, IdsAboveTheLimitAreRefusedAloud)
{
    // The refusals are written to stderr, which is captured so that the wording and the number of
    // messages can be checked.
    testing::internal::CaptureStderr();
    // The highest possible id must be turned away before the array is grown.
    sys->SetSwitch(INT32_MAX, true);
    sys->SetVariable(TQelgSystem::MaxVariableId + 1, 5);
    sys->SetSwitch(INT32_MAX - 1, true);  // said once only
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(sys->SwitchCount, 0);
    EXPECT_EQ(sys->VariableCount, 0);
    EXPECT_FALSE(sys->GetSwitch(INT32_MAX));
    EXPECT_NE(said.find("Switch 2147483647 is above the highest id"), std::string::npos) << said;
    // The limit is 1048576, so this is the first id beyond it. The switch refused earlier does not
    // silence the message for variables: the two kinds are counted apart.
    EXPECT_NE(said.find("Variable 1048577"), std::string::npos) << said;
    EXPECT_EQ(said.find("Switch 2147483646"), std::string::npos) << said;

    sys->SetVariable(TQelgSystem::MaxVariableId, -1);  // the limit itself is kept
    // The highest id kept needs a full-size array, and its last element must be reachable: ids
    // start at 1, so this one is at index 1048575.
    EXPECT_EQ(sys->GetVariable(TQelgSystem::MaxVariableId), -1);
}

// ------------------------------------------------- overrides and fall-backs

TEST_F(SystemRecord, MusicGettersFallBackToTheDatabaseRecordItself)
{
    using Get = TQelMusic& (TQelgSystem::*)();
    using Set = void (TQelgSystem::*)(const TQelMusic&);
    // Ties together the four things that must agree for each music: its getter, its setter, its
    // slot in both the database and the override array, and its chunk id.
    struct Case {
        Get get;
        Set set;  // nullptr: no setter (the title music)
        int slot;
        int chunk;
    };
    const Case cases[] = {
        {&TQelgSystem::GetTitleMusic, nullptr, 0, 71},
        {&TQelgSystem::GetBattleMusic, &TQelgSystem::SetBattleMusic, 1, 72},
        {&TQelgSystem::GetVictoryMusic, &TQelgSystem::SetVictoryMusic, 2, 73},
        {&TQelgSystem::GetInnMusic, &TQelgSystem::SetInnMusic, 3, 74},
        {&TQelgSystem::GetBoatMusic, &TQelgSystem::SetBoatMusic, 4, 79},
        {&TQelgSystem::GetShipMusic, &TQelgSystem::SetShipMusic, 5, 80},
        {&TQelgSystem::GetAirshipMusic, &TQelgSystem::SetAirshipMusic, 6, 81},
        {&TQelgSystem::GetGameOverMusic, &TQelgSystem::SetGameOverMusic, 7, 82},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chunk);
        TQelMusic& db = *QelSystem->MusicAt(c.slot);
        db.FileName = "Db" + std::to_string(c.slot);
        db.Volume = 80;
        // Compares addresses, not contents: without an override the getter returns the database's
        // own record, so a later change to the database shows at once.
        EXPECT_EQ(&(sys.get()->*c.get)(), &db);

        TCatalogVarData d;
        sys->DescribeField(c.chunk, d, false);
        // DescribeField is what links a chunk id to a member. The ids jump from 74 to 79 between
        // slots 3 and 4, so the slot cannot be had by subtracting 71.
        EXPECT_EQ(d.Field, &sys->MusicOverrides[size_t(c.slot)]);
        if (!c.set) continue;

        TQelMusic mine;
        mine.FileName = db.FileName;  // the same file, another fade: an override
        mine.Volume = 80;
        mine.FadeIn = 300;
        (sys.get()->*c.set)(mine);
        // The setter compares the whole record with the database's. Name and volume are equal here
        // and only the fade of 300 differs, which is enough to keep the override.
        TQelMusic& got = (sys.get()->*c.get)();
        EXPECT_EQ(&got, &sys->MusicOverrides[size_t(c.slot)]);
        EXPECT_EQ(got.FadeIn, 300);

        (sys.get()->*c.set)(db);  // equal to the database's: cleared
        // Clearing resets the whole record and not just its name, so no old fade is left in the
        // save.
        EXPECT_EQ(sys->MusicOverrides[size_t(c.slot)].FileName, "");
        EXPECT_EQ(sys->MusicOverrides[size_t(c.slot)].FadeIn, 0);
        EXPECT_EQ(&(sys.get()->*c.get)(), &db);
    }
}

TEST_F(SystemRecord, SoundGettersFallBackAndEachSetterKeepsToItsChunk)
{
    using Get = TQelSound& (TQelgSystem::*)();
    using Set = void (TQelgSystem::*)(const TQelSound&);
    // The order is that of the slots, so the index serves for the database's sound, the override
    // array and the chunk 91 + slot alike. The first four are the menu sounds.
    const std::pair<Get, Set> named[] = {
        {&TQelgSystem::GetCursorSound, &TQelgSystem::SetCursorSound},
        {&TQelgSystem::GetDecisionSound, &TQelgSystem::SetDecisionSound},
        {&TQelgSystem::GetCancelSound, &TQelgSystem::SetCancelSound},
        {&TQelgSystem::GetBuzzerSound, &TQelgSystem::SetBuzzerSound},
        {&TQelgSystem::GetBattleStartSound, &TQelgSystem::SetBattleStartSound},
        {&TQelgSystem::GetEscapeSound, &TQelgSystem::SetEscapeSound},
        {&TQelgSystem::GetEnemyAttackSound, &TQelgSystem::SetEnemyAttackSound},
        {&TQelgSystem::GetEnemyDamageSound, &TQelgSystem::SetEnemyDamageSound},
        {&TQelgSystem::GetHeroDamageSound, &TQelgSystem::SetHeroDamageSound},
        {&TQelgSystem::GetEvasionSound, &TQelgSystem::SetEvasionSound},
        {&TQelgSystem::GetEnemyDeathSound, &TQelgSystem::SetEnemyDeathSound},
        {&TQelgSystem::GetItemUseSound, &TQelgSystem::SetItemUseSound},
    };
    // Loaded makes a new record on each pass of the loop below, which resets it while the database
    // already names these files.
    for (int slot = 0; slot < 4; ++slot)  // the menu sounds are pinned at each reset
        tools::writeImageFile(game.write("Sound/Db" + std::to_string(slot) + ".wav"), {1, 2, 3, 4});
    for (int slot = 0; slot < 12; ++slot) {
        SCOPED_TRACE(slot);
        auto [get, set] = named[slot];
        TQelSound& db = *QelSystem->SoundAt(slot);
        db.FileName = "Db" + std::to_string(slot);
        EXPECT_EQ(&(sys.get()->*get)(), &db);

        TQelSound mine;
        mine.FileName = db.FileName;
        // The name is the database's own, so a setter that compared only names would wrongly drop
        // this as no override.
        mine.Balance = 10;  // differs in balance only
        (sys.get()->*set)(mine);
        EXPECT_EQ(&(sys.get()->*get)(), &sys->SoundOverrides[size_t(slot)]);
        // The round trip is made while the override is set, so a slot saved under its neighbour's
        // chunk would be found here.
        auto back = Loaded(sys->SaveToBytes());
        EXPECT_EQ(back->SoundOverrides[size_t(slot)].Balance, 10);
        TCatalogVarData d;
        sys->DescribeField(91 + slot, d, false);
        EXPECT_EQ(d.Field, &sys->SoundOverrides[size_t(slot)]);

        (sys.get()->*set)(db);
        EXPECT_EQ(&(sys.get()->*get)(), &db);
        // Setting a sound equal to the database's removes the override, just as for the musics.
        EXPECT_EQ(sys->SoundOverrides[size_t(slot)].FileName, "");
    }
}

TEST_F(SystemRecord, TransitionsOf255AreTheDatabasesAndSettingTheDatabasesStores255)
{
    using Get = int (TQelgSystem::*)();
    using Set = void (TQelgSystem::*)(int);
    // The database field is a pointer to member of TQelSystem, so the loop can change the default
    // on its own and see whether the getter follows.
    struct Case {
        Get get;
        Set set;
        uint8_t TQelSystem::*db;
    };
    const Case cases[] = {
        {&TQelgSystem::GetTeleportEraseTransition, &TQelgSystem::SetTeleportEraseTransition,
         &TQelSystem::TeleportEraseTransition},
        {&TQelgSystem::GetTeleportShowTransition, &TQelgSystem::SetTeleportShowTransition,
         &TQelSystem::TeleportShowTransition},
        {&TQelgSystem::GetBattleStartEraseTransition, &TQelgSystem::SetBattleStartEraseTransition,
         &TQelSystem::BattleStartEraseTransition},
        {&TQelgSystem::GetBattleStartShowTransition, &TQelgSystem::SetBattleStartShowTransition,
         &TQelSystem::BattleStartShowTransition},
        {&TQelgSystem::GetBattleEndEraseTransition, &TQelgSystem::SetBattleEndEraseTransition,
         &TQelSystem::BattleEndEraseTransition},
        {&TQelgSystem::GetBattleEndShowTransition, &TQelgSystem::SetBattleEndShowTransition,
         &TQelSystem::BattleEndShowTransition},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        const Case& c = cases[i];
        // Three number ranges keep the sources apart: 10 + i is the database's first value, 20 + i
        // the override and 30 + i the database's later value. For i = 2 these are 12, 22 and 32.
        QelSystem->*c.db = uint8_t(10 + i);
        EXPECT_EQ((sys.get()->*c.get)(), int(10 + i));
        (sys.get()->*c.set)(int(20 + i));
        EXPECT_EQ(sys->TransitionOverrides[i], 20 + i);
        EXPECT_EQ((sys.get()->*c.get)(), int(20 + i));
        (sys.get()->*c.set)(int(10 + i));  // the database's value
        // The override is not stored as 12 or the like but as 255, although the caller passed a
        // plain number. Without that, the next change to the database would go unseen.
        EXPECT_EQ(sys->TransitionOverrides[i], 255);
        QelSystem->*c.db = uint8_t(30 + i);  // follows the database again
        EXPECT_EQ((sys.get()->*c.get)(), int(30 + i));
        (sys.get()->*c.set)(0);
        // 0 is a valid override and must win over the database's 30 + i, so the test for "not set"
        // has to be against 255 and not against zero.
        EXPECT_EQ((sys.get()->*c.get)(), 0);
        TCatalogVarData d;
        sys->DescribeField(111 + int(i), d, false);
        EXPECT_EQ(d.Field, &sys->TransitionOverrides[i]);
    }
}

TEST_F(SystemRecord, TheSystemGraphicOverrideAndItsStyleAndFont)
{
    QelSystem->SystemGraphic = "Stone";
    QelSystem->System2Graphic = "Gauges";
    QelSystem->WallpaperStyle = 1;
    QelSystem->FontKind = 0;
    // The record was made in SetUp, before these names were set, so it must be reset to build its
    // graphic from them.
    sys->Reset();
    EXPECT_EQ(sys->GetSystemGraphicName(), "Stone");
    EXPECT_EQ(sys->SystemGraphic.SystemSheet.GetScanLine(0)[0], 22);
    EXPECT_EQ(sys->SystemGraphic.System2Sheet.GetScanLine(0)[0], 33);
    EXPECT_EQ(sys->SystemGraphic.WallpaperStyle, 1);

    // The database's name with another font keeps the override.
    sys->SetSystemGraphic("Stone", 1, 1);
    // Name, style and font are compared as one group. Stone and style 1 match the database but
    // font 1 does not match 0, so the whole override is stored, the name included.
    EXPECT_EQ(sys->SystemGraphicOverride, "Stone");
    EXPECT_EQ(sys->GetFontKind(), 1);
    EXPECT_EQ(sys->SystemGraphic.FontKind, 1);

    sys->SetSystemGraphic("Sky", 0, 0);
    EXPECT_EQ(sys->GetSystemGraphicName(), "Sky");
    EXPECT_EQ(sys->GetSystem2GraphicName(), "Gauges");  // always the database's
    EXPECT_EQ(sys->GetWallpaperStyle(), 0);
    // The setter loads the new sheet at once: the pixel changes from Stone's 22 to Sky's 11
    // without a reset.
    EXPECT_EQ(sys->SystemGraphic.SystemSheet.GetScanLine(0)[0], 11);
    EXPECT_EQ(sys->SystemGraphic.WallpaperStyle, 0);
    // A load rebuilds the graphic from the saved override.
    auto back = Loaded(sys->SaveToBytes());
    EXPECT_EQ(back->SystemGraphic.SystemSheet.GetScanLine(0)[0], 11);

    // All three equal to the database's: the override is gone.
    sys->SetSystemGraphic("Stone", 1, 0);
    EXPECT_EQ(sys->SystemGraphicOverride, "");
    EXPECT_EQ(sys->WallpaperStyleOverride, 0);
    EXPECT_EQ(sys->FontOverride, 0);
    // The stored style is 0 but the answer is the database's 1: with an empty override name, the
    // style and font fields beside it are not consulted.
    EXPECT_EQ(sys->GetWallpaperStyle(), 1);
    EXPECT_EQ(sys->SystemGraphic.SystemSheet.GetScanLine(0)[0], 22);

    // A sheet that does not exist raises an error to the caller and is not passed over in silence.
    EXPECT_THROW(sys->SetSystemGraphic("Nowhere", 0, 0), Exception);
}

// ----------------------------------------------------------- the face

TEST_F(SystemRecord, TheFaceCellComesFromItsIndexAndIsMirroredOnRequest)
{
    // The cell is what the index should select. It equals the index, and mirroring must turn the
    // pixels round without choosing another cell.
    struct Case {
        int index;
        bool mirrored;
        int cell;
    };
    for (const Case c : {Case{0, false, 0}, Case{3, false, 3}, Case{5, false, 5}, Case{5, true, 5},
                         Case{7, false, 7}}) {
        SCOPED_TRACE(c.index);
        sys->FaceName = "hero";  // names match without regard to case
        sys->FaceIndex = c.index;
        sys->FaceMirrored = c.mirrored;
        sys->LoadFaceGraphic();
        const uint8_t* top = sys->FaceSheet.GetScanLine(0);
        // Row 47 is the last of a cell. Columns are constant within a cell, so it must match row
        // 0; a copy that strayed into the next row of cells would not.
        const uint8_t* bottom = sys->FaceSheet.GetScanLine(47);
        // Column 0 has step 0 and column 47 has step 47 div 6 = 7, which adds 8 * 7 = 56. For cell
        // 5 the edges are 6 and 62, and mirroring swaps them.
        const int left = 1 + c.cell, right = 1 + c.cell + 56;
        EXPECT_EQ(top[0], c.mirrored ? right : left);
        EXPECT_EQ(top[47], c.mirrored ? left : right);
        EXPECT_EQ(bottom[0], top[0]);
        EXPECT_TRUE(sys->FaceSheet.Transparent);
        EXPECT_EQ(sys->FaceSheet.Width, 48);
    }
    // A cell off the picture copies nothing; a huge index does no harm.
    for (int index : {8, -1, INT32_MAX, INT32_MIN}) {
        sys->FaceIndex = index;
        sys->FaceMirrored = false;
        sys->LoadFaceGraphic();
        // The load before left a non-zero pixel here, so a 0 shows that the sheet was cleared and
        // not merely left alone.
        EXPECT_EQ(sys->FaceSheet.GetScanLine(0)[0], 0) << index;
    }

    // An empty name means no face: the sheet is cleared and no file is looked for, so nothing is
    // thrown.
    sys->FaceName.clear();
    sys->LoadFaceGraphic();
    EXPECT_TRUE(sys->FaceSheet.RectIsClear(sys->FaceSheet.GetBoundsRect()));

    // A face the game does not have: the loader's error, and no face left.
    sys->FaceName = "Hero";
    sys->FaceIndex = 0;
    // Puts a real face in the sheet first; otherwise the check that the failed load leaves it
    // clear would pass without proving anything.
    sys->LoadFaceGraphic();
    sys->FaceName = "Stranger";
    EXPECT_THROW(sys->LoadFaceGraphic(), EFOpenError);
    EXPECT_TRUE(sys->FaceSheet.RectIsClear(sys->FaceSheet.GetBoundsRect()));
}

TEST_F(SystemRecord, TheFaceShowsOnlyForEventMessages)
{
    // Both conditions are needed, a face name and a message that comes from an event. The three
    // rows are both together and each one alone.
    for (const auto& [name, fromEvent, visible] :
         {std::tuple{"Hero", true, true}, std::tuple{"Hero", false, false}, std::tuple{"", true, false}}) {
        sys->FaceName = name;
        sys->MessageFromEvent = fromEvent;
        EXPECT_EQ(sys->IsFaceVisible(), visible) << name << fromEvent;
    }
}

TEST(SystemRecordInstance, TheMainFormCreatesAndFreesTheOneRecord)
{
    testsupport::VirtualClockScope time;
    TQelDatabaseRoot root;
    CreateSystemRecord();
    ASSERT_NE(QelgSystem, nullptr);
    TQelgSystem* first = QelgSystem;
    // A second call must keep the existing record; making another would leave the pointer taken
    // above dangling or lose the game's state.
    CreateSystemRecord();  // already there
    EXPECT_EQ(QelgSystem, first);
    FreeSystemRecord();
    EXPECT_EQ(QelgSystem, nullptr);
    // Freeing twice is allowed: the first call has set the global pointer to null.
    FreeSystemRecord();
}

// ------------------------------------------------ music and sound requests

// A music or sound request made in one expression.
struct Music : TQelMusic {
    // The type adds no data of its own, so it can be handed to whatever takes a TQelMusic. Tempo
    // and balance keep the defaults of that type.
    explicit Music(const std::string& name, int volume = 100, int fade = 0)
    {
        FileName = name;
        Volume = volume;
        FadeIn = fade;
    }
};
struct Sound : TQelSound {
    explicit Sound(const std::string& name) { FileName = name; }
};

// The same game with the audio facade on an offline device: music files are
// WAVE, so they play on the WAVE player's music buffer, whose state tells
// what the record asked of it.
class MusicRequests : public SystemRecord {
protected:
    // The order matters: the device goes offline before the facade is created on it, and the
    // facade is open before the base SetUp makes the record, which pins its menu sounds as it is
    // made. The display pointer comes last.
    void SetUp() override
    {
        platform::AudioDevice::instance().setOffline(true, 48000);
        // One second of 8-bit sound at 8000 samples a second. 0xA0 lies above the 8-bit midpoint
        // of 0x80, so the samples are not plain silence.
        const std::string tone = audiotest::pcmWave(1, 8000, 8, std::string(8000, char(0xA0)));
        for (const char* name : {"Music/Town.wav", "Music/Field.wav", "Sound/Click.wav", "Sound/Ok.wav",
                                 "Sound/Back.wav", "Sound/Buzz.wav", "Sound/Chime.wav"})
            audiotest::writeFile(game.write(name), tone);
        ASSERT_TRUE(SonovarCreate());
        ASSERT_TRUE(SonovarOpenWave());
        SystemRecord::SetUp();
        NimbraDrawInstance = &draw;
    }
    // The record lets its pins go when it is freed, so the base TearDown must run while the audio
    // facade still exists. The display pointer is cleared first, because it points into this
    // fixture.
    void TearDown() override
    {
        NimbraDrawInstance = nullptr;
        SystemRecord::TearDown();
        SonovarFree();
        platform::AudioDevice::instance().setOffline(false);
    }

    // Valid after SetUp has opened the WAVE player, which it asserts.
    TWaveBuffer& Buffer() { return *SonovarInstance->Wave->Music; }
    // The voice the music buffer plays; a new one after each start of a file.
    platform::Mixer::VoiceId Voice() { return Buffer().Voice(0); }
    bool Playing() { return SonovarIsMusicPlaying(); }
    std::string Full(const std::string& relative) { return ExpandFileName(game / relative); }
    // Counts slots over all living records and not different files: two records that pin the same
    // four sounds count as 8.
    int PinnedCount()
    {
        int n = 0;
        for (bool p : SonovarInstance->Pinned) n += p;
        return n;
    }
    // True if some record has the file pinned, whichever one it is. The lookup goes by the full
    // path, as the facade stores it.
    bool PinnedFile(const std::string& relative) { return SonovarInstance->FindPinnedSlot(Full(relative)) >= 0; }

    TNimbraDraw draw{nullptr};
};

TEST_F(MusicRequests, OnlyTheFileNameDecidesARestart)
{
    // The fade of 400 marks this start, so a later request that began the file anew would show in
    // the buffer's fade duration.
    sys->PlayMusic(Music("Town", 100, 400), false);
    ASSERT_TRUE(Playing());
    EXPECT_EQ(Buffer().FileName, Full("Music/Town.wav"));
    EXPECT_EQ(Buffer().FadeDuration[0], 400u);
    const auto first = Voice();

    // The same file with another volume and fade: not restarted, only the
    // volume, tempo and balance change.
    Music softer("Town", 40, 2000);
    softer.Tempo = 120;
    softer.Balance = 0;
    sys->PlayMusic(softer, false);
    EXPECT_EQ(Voice(), first);
    // Still the first request's 400 and not 2000: a fade-in belongs to a start, and there was
    // none.
    EXPECT_EQ(Buffer().FadeDuration[0], 400u);
    EXPECT_EQ(Buffer().Volume[0], 40);
    EXPECT_EQ(Buffer().TempoPercent[0], 120);
    EXPECT_EQ(Buffer().Balance[0], 0);
    EXPECT_EQ(sys->CurrentMusic.Volume, 40);
    // The new request is remembered in full, including the fade that was not used, because this
    // record is what gets saved.
    EXPECT_EQ(sys->CurrentMusic.FadeIn, 2000);

    // Forced, or after a stop, the same file starts again.
    sys->PlayMusic(softer, true);
    const auto forced = Voice();
    EXPECT_NE(forced, first);
    sys->StopMusic();
    EXPECT_TRUE(sys->MusicStopped);
    EXPECT_FALSE(Playing());
    sys->PlayMusic(softer, false);
    // StopMusic leaves the current name in place but sets MusicStopped, and that flag is what
    // makes the same name start again without being forced.
    EXPECT_NE(Voice(), forced);
    EXPECT_TRUE(Playing());
    EXPECT_FALSE(sys->MusicStopped);

    // Names compare exactly: another case is another request, though it
    // finds the same file.
    const auto before = Voice();
    sys->PlayMusic(Music("TOWN"), false);
    EXPECT_NE(Voice(), before);
    EXPECT_EQ(sys->CurrentMusic.FileName, "TOWN");

    // The request may be the record's own current music.
    sys->CurrentMusic.FadeIn = 0;
    // The argument is a reference to the very member that PlayMusic writes. The name must survive,
    // so the function may not clear its current music before it has finished reading the request.
    sys->PlayMusic(sys->CurrentMusic, true);
    EXPECT_EQ(sys->CurrentMusic.FileName, "TOWN");
    EXPECT_TRUE(Playing());
}

TEST_F(MusicRequests, OffStopsTheMusicAndIsRememberedAsTheCurrentMusic)
{
    sys->PlayMusic(Music("Field"), false);
    ASSERT_TRUE(Playing());
    sys->MusicStopped = false;
    // The volume of 70 has no effect on silence; it is there to show that the whole request is
    // remembered and not only its name.
    sys->PlayMusic(Music("(OFF)", 70), false);
    EXPECT_FALSE(Playing());
    EXPECT_EQ(sys->CurrentMusic.FileName, "(OFF)");
    EXPECT_EQ(sys->CurrentMusic.Volume, 70);
    // Unlike StopMusic, a request for "(OFF)" does not set the stopped flag: silence is then the
    // current music.
    EXPECT_FALSE(sys->MusicStopped);
}

TEST_F(MusicRequests, FadingOutTwiceFadesOnce)
{
    sys->PlayMusic(Music("Town"), false);
    // Although nothing is left to hear, the flag is set, and it is what makes the next request do
    // nothing.
    sys->FadeOutMusic(0);  // at once: the level is 0 and no fade runs
    EXPECT_TRUE(sys->MusicStopped);
    EXPECT_EQ(Buffer().FadeLevel[0], 0u);
    // A second request must not start a fade from full level again.
    sys->FadeOutMusic(1000);
    EXPECT_FALSE(Buffer().FadingOut[0]);
    EXPECT_EQ(Buffer().FadeLevel[0], 0u);

    // Starting a music clears the stopped flag, so the fade that follows is carried out again.
    sys->PlayMusic(Music("Field"), false);
    sys->FadeOutMusic(800);
    EXPECT_TRUE(Buffer().FadingOut[0]);
    EXPECT_EQ(Buffer().FadeDuration[0], 800u);
}

TEST_F(MusicRequests, EveryRequestRestartsTheFrameSchedule)
{
    // Four different ways through PlayMusic: a new file, the same file again without a restart,
    // silence, and a file that does not exist. The schedule must be restarted in each of them.
    for (const char* name : {"Town", "Town", "(OFF)", "Missing"}) {
        draw.FrameCount = 9;
        // Moves the clock on, so that a frame base left over from the previous request cannot
        // equal the present time by chance.
        time.advanceMs(250);
        testing::internal::CaptureStderr();
        sys->PlayMusic(Music(name), false);
        // Ends the capture and drops the text: the message about the missing file is expected and
        // is checked in another test.
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(draw.FrameCount, 0) << name;
        EXPECT_EQ(draw.FrameBase, draw.GetTime()) << name;
    }
    // PlayMusic has to look at the display pointer before using it, and the music still starts.
    NimbraDrawInstance = nullptr;  // no display yet: nothing to restart
    sys->PlayMusic(Music("Field"), false);
    EXPECT_TRUE(Playing());
}

TEST_F(MusicRequests, AMissingFileIsSaidOnceAndLeavesSilence)
{
    // The working folder holds files of the missing names: they are not
    // the game's and are not played.
    testsupport::TempFolder elsewhere;
    const std::string tone = audiotest::pcmWave(1, 8000, 8, std::string(800, char(0xA0)));
    // Covers the bare name and the name with folder and extension, both relative to the working
    // folder, so a lookup that forgot to put the game folder in front would find one of them.
    for (const char* name : {"Nowhere", "Silent", "Sound/Silent.wav", "Music/Nowhere.wav"})
        audiotest::writeFile(elsewhere.write(name), tone);
    testsupport::WorkingFolderScope cwd(elsewhere.path());
    sys->PlayMusic(Music("Town"), false);
    testing::internal::CaptureStderr();
    sys->PlayMusic(Music("Nowhere"), false);
    // Without the stop, the second request would name the music already current and might count as
    // a mere change of settings. After it, the file is really looked for again, and the message
    // must still not be repeated.
    sys->StopMusic();
    sys->PlayMusic(Music("Nowhere"), false);
    sys->PlaySound(Sound("Silent"));
    sys->PlaySound(Sound("Silent"));
    // Followed literally, this path leads back to Music/Town.wav, which exists. It must be refused
    // for its form and reported like a missing file.
    sys->PlayMusic(Music("../Music/Town"), false);  // a name that leaves its folder
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(Playing());
    for (const char* name : {"Silent", "Sound/Silent.wav"})
        EXPECT_LT(SonovarInstance->FindSoundSlot(ExpandFileName(name)), 0) << name;
    // The name is remembered although nothing plays, and the stopped flag stays off: a failed
    // request still replaces the current music.
    EXPECT_EQ(sys->CurrentMusic.FileName, "../Music/Town");
    EXPECT_FALSE(sys->MusicStopped);
    // Five requests fail but three lines appear, one for each different name, in the order of the
    // first failure.
    EXPECT_EQ(said,
              "Music file not found: Nowhere\n"
              "Sound file not found: Silent\n"
              "Music file not found: ../Music/Town\n");
}

TEST_F(MusicRequests, SoundsPlayWithTheirSettingsAndOffPlaysNothing)
{
    Sound chime("Chime");
    chime.Volume = 60;
    chime.Balance = 20;
    sys->PlaySound(chime);
    // Sounds are found by full path. A negative result means that the file was not loaded, so this
    // is asserted before the slot is used as an index.
    const int slot = SonovarInstance->FindSoundSlot(Full("Sound/Chime.wav"));
    ASSERT_GE(slot, 0);
    TWaveBuffer& b = *SonovarInstance->Wave->GetSound(slot);
    EXPECT_TRUE(b.IsPlaying());
    EXPECT_EQ(b.Volume[0], 60);
    EXPECT_EQ(b.Balance[0], 20);

    // Silences the chime first, so that the loop over all slots can show that the "(OFF)" request
    // started nothing.
    SonovarStopSounds();
    sys->PlaySound(Sound("(OFF)"));
    for (int i = 0; i < TAudioSonovar::kSoundSlots; ++i)
        EXPECT_FALSE(SonovarInstance->Wave->GetSound(i)->IsPlaying()) << i;

    // The getters' sounds, as scenes play them.
    QelSystem->BuzzerSound.FileName = "Buzz";
    sys->PlaySound(sys->GetBuzzerSound());
    const int buzz = SonovarInstance->FindSoundSlot(Full("Sound/Buzz.wav"));
    ASSERT_GE(buzz, 0);
    EXPECT_TRUE(SonovarInstance->Wave->GetSound(buzz)->IsPlaying());
}

TEST_F(MusicRequests, MenuSoundsStayPinnedOnceThroughResetsAndFollowTheirSetters)
{
    QelSystem->CursorSound.FileName = "Click";
    QelSystem->DecisionSound.FileName = "Ok";
    QelSystem->CancelSound.FileName = "Back";
    QelSystem->BuzzerSound.FileName = "Buzz";
    // The names were set after the record was made, so only this reset pins the four files.
    sys->Reset();
    EXPECT_EQ(PinnedCount(), 4);
    for (const char* f : {"Sound/Click.wav", "Sound/Ok.wav", "Sound/Back.wav", "Sound/Buzz.wav"})
        EXPECT_TRUE(PinnedFile(f)) << f;
    // The slots were taken in the order cursor, decision, cancel, buzzer.
    EXPECT_EQ(SonovarInstance->FindPinnedSlot(Full("Sound/Click.wav")), 0);
    // The pins of the earlier reset must have been let go first, otherwise the new ones could not
    // begin at slot 0 and end at slot 3.
    EXPECT_EQ(SonovarInstance->FindPinnedSlot(Full("Sound/Buzz.wav")), 3);

    // Every return to the title resets the record: the pins do not pile up.
    for (int i = 0; i < 5; ++i) sys->Reset();
    // Each reset has to release its four pins before taking four again; otherwise five more resets
    // would leave 24.
    EXPECT_EQ(PinnedCount(), 4);

    // A new cursor sound moves the pin from the old file to the new one.
    sys->SetCursorSound(Sound("Chime"));
    EXPECT_EQ(PinnedCount(), 4);
    EXPECT_FALSE(PinnedFile("Sound/Click.wav"));
    EXPECT_TRUE(PinnedFile("Sound/Chime.wav"));
    // Back to the database's: the override clears and the pin follows.
    sys->SetCursorSound(QelSystem->CursorSound);
    EXPECT_EQ(sys->SoundOverrides[0].FileName, "");
    EXPECT_TRUE(PinnedFile("Sound/Click.wav"));
    EXPECT_FALSE(PinnedFile("Sound/Chime.wav"));
    EXPECT_EQ(PinnedCount(), 4);

    // Other sounds are not pinned.
    sys->SetItemUseSound(Sound("Chime"));
    EXPECT_FALSE(PinnedFile("Sound/Chime.wav"));

    // A loaded game's own menu sounds are the ones pinned then: the record
    // lets the pins of its former sounds go.
    TQelgSystem saved;
    saved.SetDecisionSound(Sound("Chime"));
    const std::vector<uint8_t> bytes = saved.SaveToBytes();
    // Undoes the override after the bytes were taken, so that Chime can only come back through the
    // load below.
    saved.SetDecisionSound(QelSystem->DecisionSound);
    EXPECT_FALSE(PinnedFile("Sound/Chime.wav"));
    EXPECT_EQ(PinnedCount(), 8);  // sys's four and saved's four
    saved.LoadFromBytes(bytes);
    EXPECT_EQ(saved.GetDecisionSound().FileName, "Chime");
    EXPECT_TRUE(PinnedFile("Sound/Chime.wav"));
    EXPECT_EQ(PinnedCount(), 8);
    // The new record pins the database's four when it is made, and the load exchanges them for
    // those of the save. The total rises by 4 to 12, not by 8.
    auto back = Loaded(bytes);
    EXPECT_EQ(PinnedCount(), 12);  // loading one more record pins its own four, no more

    // Freeing a record lets its pins go.
    back.reset();
    EXPECT_EQ(PinnedCount(), 8);
}

// The sample game written by the project's tools, when the build has it:
// its database's system graphic, menu sounds and title music all load.
TEST(SystemRecordSampleGame, ResetsAndPlaysWithTheSampleGamesDatabase)
{
    const std::string folder = std::string(VELMOR_BINARY_DIR) + "/game/";
    // Skips before anything global has been changed, so the early return leaves nothing to undo.
    if (!platform::fileExists(folder + "Velmor.qdb")) GTEST_SKIP() << "no sample game in " << folder;
    testsupport::VirtualClockScope time;
    testsupport::TempFolder cfg;
    GameFolder = folder;
    ProductRegistry.setPath(cfg / "Tessary.ini");
    platform::AudioDevice::instance().setOffline(true, 48000);
    ASSERT_TRUE(SonovarCreate());
    // The results are not asserted here or on the next line, so a machine without a MIDI player
    // can still run the rest; the check of the playing state below takes this into account.
    SonovarOpenMidi();
    SonovarOpenWave();
    {
        // The inner block ends the lives of the database and the record before the audio facade is
        // freed, as the record gives back its pins when it is destroyed.
        TQelDatabaseRoot root;
        root.Load();
        testing::internal::CaptureStderr();
        TQelgSystem sys;
        // Making the record loads the graphic and pins the menu sounds. A file missing from the
        // sample game would be reported here, so the output must be empty.
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        EXPECT_FALSE(sys.GetSystemGraphicName().empty());
        EXPECT_FALSE(sys.SystemGraphic.SystemSheet.RectIsClear(sys.SystemGraphic.SystemSheet.GetBoundsRect()));
        int pinned = 0;
        for (bool p : SonovarInstance->Pinned) pinned += p;
        EXPECT_EQ(pinned, 4);
        sys.PlayMusic(sys.GetTitleMusic(), false);
        EXPECT_EQ(sys.CurrentMusic.FileName, QelSystem->TitleMusic.FileName);
        // The playing state is checked only where the answer is certain: with a MIDI player open,
        // or when the title music is "(OFF)" and silence is expected in any case.
        if (SonovarInstance->Midi || sys.CurrentMusic.FileName == "(OFF)") {
            EXPECT_EQ(SonovarIsMusicPlaying(), sys.CurrentMusic.FileName != "(OFF)");
        }

        // The first four faces of the heroes' sheet, plain above and
        // mirrored below, on a grey board, for a look.
        TNimbraBoard board;
        board.SetSize(4 * 48, 2 * 48);
        board.FillRect(Bounds(0, 0, 4 * 48, 2 * 48), 0x808080);
        // The remainder gives the face and the column, the quotient the row. For i = 5 that is
        // face 1, mirrored, drawn at (48, 48).
        for (int i = 0; i < 8; ++i) {
            sys.FaceName = "HeroFaces";
            sys.FaceIndex = i % 4;
            sys.FaceMirrored = i >= 4;
            sys.LoadFaceGraphic();
            board.DrawSheet((i % 4) * 48, (i / 4) * 48, sys.FaceSheet, sys.FaceSheet.GetBoundsRect());
        }
        const char* out = std::getenv("VELMOR_TEST_OUTPUT");
        // An unset variable and an empty one both lead to /tmp. The picture is meant for the eye
        // and no check depends on what it shows.
        const std::string dir = out && *out ? std::string(out) + "/" : std::string("/tmp/");
        platform::createDirectories(dir);
        tools::writeBoardPng(board, dir + "system-record-faces.png");
    }
    // Undoes by hand what a fixture's TearDown would do, in the order facade, device, global
    // paths, so that tests run afterwards start clean.
    SonovarFree();
    platform::AudioDevice::instance().setOffline(false);
    GameFolder.clear();
    ProductRegistry.setPath("");
}

}  // namespace
