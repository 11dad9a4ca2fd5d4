// Music and sound references, the system settings, the vocabulary and the
// switch and variable names.
#include <gtest/gtest.h>

#include <vector>

#include "database/QD_System.h"

namespace dbtest {
// The definition is in StreamUtilsTest.cpp, so both files must be linked into the same test
// program.
std::vector<uint8_t> Hex(std::string_view text);
}
using dbtest::Hex;

TEST(System, MusicAndSoundResetDefaultsAndEquals)
{
    TQelMusic m;
    EXPECT_EQ(m.FileName, "(OFF)");
    EXPECT_EQ(m.Volume, 100);
    EXPECT_EQ(m.Tempo, 100);
    EXPECT_EQ(m.Balance, 50);
    // The file name is always written; the rest are defaults.
    EXPECT_EQ(m.SaveToBytes(), Hex("01 05 28 4F 46 46 29 00"));
    // A record without chunk 1 keeps "(OFF)".
    m.LoadFromBytes(Hex("03 01 20 00"));
    // The record holds only chunk 3 with the single byte 20, which is volume 32, and then the end
    // mark 00.
    EXPECT_EQ(m.FileName, "(OFF)");
    EXPECT_EQ(m.Volume, 32);

    TQelMusic a, b;
    a.FileName = b.FileName = "Town";
    EXPECT_TRUE(a.Equals(b));
    // One differing field is enough to make two records unequal.
    b.Tempo = 90;
    EXPECT_FALSE(a.Equals(b));
    a.Assign(b);
    EXPECT_TRUE(a.Equals(b));
    TQelSound s;
    a.Assign(s);  // another class: ignored
    EXPECT_EQ(a.FileName, "Town");

    TQelSound s1, s2;
    s1.FileName = "Bell";
    s1.Volume = 80;
    s1.Balance = 10;
    s2.LoadFromBytes(s1.SaveToBytes());
    EXPECT_TRUE(s1.Equals(s2));
    // Chunk 2 is no field of a sound: skipped.
    s2.LoadFromBytes(Hex("02 01 33 04 01 46 00"));
    // The three bytes 02 01 33 are passed over by their length, and 04 01 46 then sets the tempo
    // to 0x46 = 70.
    EXPECT_EQ(s2.Tempo, 70);
    EXPECT_FALSE(s2.Equals(s1));
}

TEST(System, ResetGivesOneHeroAndOneMenuCommand)
{
    TQelSystem sys;
    // A lone end mark is a record without chunks, so each value checked below is a default.
    sys.LoadFromBytes(Hex("00"));
    EXPECT_EQ(sys.PartyCount, 1);
    EXPECT_EQ(sys.PartyMemberAt(0), 1);
    // An index outside the party, on either side, reads as 0 and raises nothing.
    EXPECT_EQ(sys.PartyMemberAt(1), 0);
    EXPECT_EQ(sys.PartyMemberAt(-1), 0);
    EXPECT_EQ(sys.MenuCommandCount, 1);
    EXPECT_NE(sys.MenuCommandAt(0), 0);
    EXPECT_EQ(sys.MenuCommandAt(1), 0);
    EXPECT_EQ(sys.TitleMusic.FileName, "(OFF)");
    EXPECT_EQ(sys.ItemUseSound.FileName, "(OFF)");
    EXPECT_EQ(sys.Unused10, 2000);
    EXPECT_EQ(sys.Unused81, 1);
    EXPECT_EQ(sys.Unused82, 1);
    EXPECT_EQ(sys.Unused94, 1);
    EXPECT_FALSE(sys.MirrorAnimations);
    EXPECT_EQ(sys.TestParty.Count(), 0);
}

TEST(System, CountAndBlockPairsAreReadIndependently)
{
    TQelSystem sys;
    // MenuCommandCount 3 but a block of 4 bytes (two entries): the third
    // reads 0; the party block is longer than its count.
    sys.LoadFromBytes(Hex("15 01 02  16 06 05 00 06 00 07 00  1A 01 03  1B 04 01 00 05 00  00"));
    // The chunks give a party count of 2 with the entries 5, 6 and 7, and a menu count of 3 with
    // the entries 1 and 5. Entries are two bytes, low byte first.
    EXPECT_EQ(sys.MenuCommandAt(0), 1);
    EXPECT_EQ(sys.MenuCommandAt(1), 5);
    // Index 2 is within the count but past the end of the block, while index 3 is past both.
    EXPECT_EQ(sys.MenuCommandAt(2), 0);
    EXPECT_EQ(sys.MenuCommandAt(3), 0);
    EXPECT_EQ(sys.PartyMemberAt(1), 6);
    EXPECT_EQ(sys.PartyMemberAt(2), 0);  // beyond the count
    // Saving writes count x 2 bytes.
    sys.LoadFromBytes(sys.SaveToBytes());
    // Three commands make 6 bytes, the absent one filled up with zero. The party shrinks to 2 * 2
    // = 4 bytes, so its surplus entry 7 is lost on saving.
    EXPECT_EQ(sys.MenuCommands.size(), 6u);
    EXPECT_EQ(sys.Party.size(), 4u);
    EXPECT_EQ(sys.MenuCommandAt(2), 0);
}

TEST(System, FullRoundTripAndSaveCount)
{
    TQelSystem sys;
    sys.BoatGraphic = "Boat";
    sys.AirshipIndex = 3;
    sys.TitleGraphic = "Title";
    sys.PartyCount = 2;
    // Raw bytes, low byte first: the second member is 4 + 1 * 256 = 260, which shows that the high
    // byte survives.
    sys.Party = {3, 0, 4, 1};
    sys.MenuCommandCount = 3;
    sys.MenuCommands = {1, 0, 2, 0, 8, 0};
    sys.BattleMusic.FileName = "Fight";
    sys.BattleMusic.FadeIn = 1500;
    sys.ItemUseSound.FileName = "Use";
    sys.BattleEndShowTransition = 7;
    sys.WallpaperStyle = 1;
    sys.FontKind = 1;
    sys.TestBackdrop = "Plains";
    // Members are created by id, counted from 1, but read back below by position, counted from 0.
    auto* member = sys.TestParty.GetOrCreate(1);
    member->HeroId = 2;
    member->Level = 12;
    member->Equipment[0] = 5;
    // The largest 16-bit value must come back as 65535 and not as -1.
    member->Equipment[4] = 65535;
    sys.SaveCount = 41;
    sys.EquipByJob = 1;
    sys.ShowFrame = 1;
    sys.FrameGraphic = "Frame";
    sys.MirrorAnimations = true;
    sys.Unused96 = 9;
    auto bytes = sys.SaveToBytes();
    // Saving changes the object: the count goes from 41 to 42 before it is written, so the bytes
    // hold 42 too. Calling SaveToBytes twice would count two saves.
    EXPECT_EQ(sys.SaveCount, 42);  // the save counts itself

    TQelSystem back;
    back.LoadFromBytes(bytes);
    EXPECT_EQ(back.SaveCount, 42);
    EXPECT_EQ(back.BoatGraphic, "Boat");
    EXPECT_EQ(back.AirshipIndex, 3);
    EXPECT_EQ(back.PartyMemberAt(1), 260);
    EXPECT_EQ(back.MenuCommandAt(2), 8);
    EXPECT_EQ(back.BattleMusic.FileName, "Fight");
    EXPECT_EQ(back.BattleMusic.FadeIn, 1500);
    EXPECT_EQ(back.ItemUseSound.FileName, "Use");
    EXPECT_EQ(back.BattleEndShowTransition, 7);
    EXPECT_EQ(back.TestBackdrop, "Plains");
    ASSERT_NE(back.TestParty.MemberAt(0), nullptr);
    EXPECT_EQ(back.TestParty.MemberAt(0)->Level, 12);
    EXPECT_EQ(back.TestParty.MemberAt(0)->EquipmentAt(4), 65535);
    // A slot index past those filled above reads as 0, and a member position past the end gives
    // null.
    EXPECT_EQ(back.TestParty.MemberAt(0)->EquipmentAt(5), 0);
    EXPECT_EQ(back.TestParty.MemberAt(1), nullptr);
    EXPECT_TRUE(back.MirrorAnimations);
    EXPECT_EQ(back.FrameGraphic, "Frame");
    EXPECT_EQ(back.Unused96, 9);

    // Chunk 96 is not touched by the reset.
    back.Reset();
    // An object that is reset and used again therefore carries this value over, unlike the save
    // count.
    EXPECT_EQ(back.Unused96, 9);
    EXPECT_EQ(back.SaveCount, 0);
}

TEST(System, TestPartyMemberWithoutSlotChunkKeepsItEmpty)
{
    TQelTestPlayerItem m(1);
    m.LoadFromBytes(Hex("0B 01 07  00"));
    // Chunk 0B holds the single byte 07, which lands in the first slot. Hero and level have no
    // chunk here and stay at 1.
    EXPECT_EQ(m.EquipmentAt(0), 7);
    EXPECT_EQ(m.EquipmentAt(1), 0);
    EXPECT_EQ(m.HeroId, 1);
    EXPECT_EQ(m.Level, 1);
}

TEST(System, VocabularyEveryChunkAlwaysWritten)
{
    TQelVocabulary v;
    auto empty = v.SaveToBytes();
    // Every text is written even when empty: id then 00.
    int texts = 0;
    // TextOf returns null for an id without a text, so trying a wide range of ids counts the texts
    // without a list of them.
    for (int id = 1; id <= 999; ++id)
        if (v.TextOf(id)) ++texts;
    EXPECT_EQ(texts, 125);
    TReadStream r(empty);
    int chunks = 0;
    // Each pass reads an id and then its length, which must be 0 in an empty vocabulary. The loop
    // stops at the end mark; if that were absent, the read would throw.
    while (ReadVarInt(r) != 0) {
        EXPECT_EQ(ReadVarInt(r), 0);
        ++chunks;
    }
    EXPECT_EQ(chunks, texts);

    v.Victory = "Won!";
    v.Shops[2].Sold = "Thanks";
    v.Inns[1].Cancel = "No";
    v.EndNo = "\x82\xA2\x82\xA2\x82\xA6";
    // The array starts at id 11, so index 3 is the text with id 14, as checked below.
    v.Unused11to35[3] = "x";
    TQelVocabulary back;
    back.LoadFromBytes(v.SaveToBytes());
    EXPECT_EQ(back.Victory, "Won!");
    EXPECT_EQ(back.ShopTerms(2)->Sold, "Thanks");
    // The same string is reached by shop and by id: the third shop's Sold is id 77, as the second
    // inn's Cancel is id 89.
    EXPECT_EQ(*back.TextOf(77), "Thanks");
    EXPECT_EQ(back.InnTerms(1)->Cancel, "No");
    EXPECT_EQ(*back.TextOf(89), "No");
    EXPECT_EQ(back.EndNo, v.EndNo);
    EXPECT_EQ(*back.TextOf(14), "x");
    // There are three sets of shop terms and two of inn terms; an index outside them gives null,
    // as do the ids 1 and 52, which have no text.
    EXPECT_EQ(back.ShopTerms(3), nullptr);
    EXPECT_EQ(back.ShopTerms(-1), nullptr);
    EXPECT_EQ(back.InnTerms(2), nullptr);
    EXPECT_EQ(back.TextOf(1), nullptr);
    EXPECT_EQ(back.TextOf(52), nullptr);
}

TEST(System, SwitchAndVariableLookups)
{
    TQelSwitch switches;
    switches.SetCount(2);
    switches.FindById(2)->Name = "Door";
    TQelSwitch back;
    back.LoadFromBytes(switches.SaveToBytes());
    EXPECT_EQ(back.SwitchById(2)->Name, "Door");
    // Valid ids run from 1 to the count, so 0 and 3 are the nearest ones outside on each side.
    for (int id : {0, 3}) {
        try {
            back.SwitchById(id);
            // Reached only if nothing was thrown. ADD_FAILURE does not leave the test, so the
            // second id is still tried.
            ADD_FAILURE();
        } catch (const Exception& e) {
            EXPECT_STREQ(e.what(), "Event script referenced a switch that does not exist.");
        }
    }
    TQelVariable vars;
    vars.SetCount(1);
    EXPECT_NE(vars.VariableById(1), nullptr);
    try {
        vars.VariableById(2);
        ADD_FAILURE();
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "Event script referenced a variable that does not exist.");
    }
}
