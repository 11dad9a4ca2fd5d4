// Chunk numbering of the music and sound references, the test-play party,
// the system settings, the vocabulary and the switch and variable names.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "database/QD_System.h"
#include "tests/database/RecordTestKit.h"

using namespace dbtables;

namespace {

// A string chunk holding "w<id>".
template <class T>
TChunkRow<T> TextRow(int id, std::function<std::string(T&)> field)
{
    // The same text goes into the chunk and into the expected value. As it is made from the id,
    // each row expects a string of its own: id 54 must give "w54", so a text that lands in another
    // id's member shows up as a mismatch.
    const std::string text = "w" + std::to_string(id);
    return TChunkRow<T>(id, Text(text), std::move(field), text);
}

}  // namespace

// Each row pairs a chunk id with its encoded payload, the member that must receive it and the
// value expected there. The four numbers of a music differ from each other, so two swapped members
// can't pass.
TEST(ChunkIds, Music)
{
    using M = TQelMusic;
    ExpectChunkTable<M>({
        {1, Text("Town"), &M::FileName, "Town"},
        {2, Int(1500), &M::FadeIn, 1500},
        {3, Int(70), &M::Volume, 70},
        {4, Int(120), &M::Tempo, 120},
        {5, Int(20), &M::Balance, 20},
    });
    using S = TQelSound;
    // A sound has no row 2, the place of a music's fade-in; volume, tempo and balance still keep
    // ids 3 to 5 instead of moving down.
    ExpectChunkTable<S>({
        {1, Text("Bell"), &S::FileName, "Bell"},
        {3, Int(70), &S::Volume, 70},
        {4, Int(120), &S::Tempo, 120},
        {5, Int(20), &S::Balance, 20},
    });
}

TEST(ChunkIds, TestPlayer)
{
    using P = TQelTestPlayerItem;
    // The rows with a member of their own come first and the slot rows are added below. Those
    // lambdas run only after the loop has ended, so they capture the slot by value.
    std::vector<TChunkRow<P>> rows = {
        {1, Int(4), &P::HeroId, 4},
        {2, Int(12), &P::Level, 12},
    };
    // 11..15: the item ids of slots 0..4 (weapon, shield, armour, helmet,
    // accessory).
    for (int slot = 0; slot < 5; ++slot)
        rows.push_back({11 + slot, Int(1234), [slot](P& r) { return F(r.EquipmentAt(slot)); }, 1234});
    ExpectChunkTable<P>(1, rows);
}

TEST(ChunkIds, System)
{
    using S = TQelSystem;
    // The party holds two bytes per member, low byte first, so {5, 0, 7, 0} stands for members 5
    // and 7. Row 82 gives its byte raw: 200 is above 127 and as a varint would take two bytes, so
    // the row tells a one-byte field from a varint. Row 85 compares just the number of list items.
    std::vector<TChunkRow<S>> rows = {
        {10, Int(1234), &S::Unused10, 1234},
        {11, Text("Boat"), &S::BoatGraphic, "Boat"},
        {12, Text("Ship"), &S::ShipGraphic, "Ship"},
        {13, Text("Air"), &S::AirshipGraphic, "Air"},
        {14, Int(3), &S::BoatIndex, 3},
        {15, Int(4), &S::ShipIndex, 4},
        {16, Int(5), &S::AirshipIndex, 5},
        {17, Text("Title"), &S::TitleGraphic, "Title"},
        {18, Text("Over"), &S::GameOverGraphic, "Over"},
        {19, Text("Sys"), &S::SystemGraphic, "Sys"},
        {20, Text("Sys2"), &S::System2Graphic, "Sys2"},
        {21, Int(3), &S::PartyCount, 3},
        {22, {5, 0, 7, 0}, &S::Party, std::vector<uint8_t>{5, 0, 7, 0}},
        {26, Int(4), &S::MenuCommandCount, 4},
        {27, {1, 0, 4, 0}, &S::MenuCommands, std::vector<uint8_t>{1, 0, 4, 0}},
        {71, Int(1), &S::WallpaperStyle, 1},
        {72, Int(1), &S::FontKind, 1},
        {81, Int(7), &S::Unused81, 7},
        {82, {200}, &S::Unused82, 200},
        {84, Text("Field"), &S::TestBackdrop, "Field"},
        {85, List(3), [](S& r) { return F(r.TestParty.Count()); }, 3},
        {91, Int(1234), &S::SaveCount, 1234},
        {94, Int(7), &S::Unused94, 7},
        {95, Int(7), &S::Unused95, 7},
        {96, Int(7), &S::Unused96, 7},
        {97, Int(1), &S::EquipByJob, 1},
        {98, Int(7), &S::Unused98, 7},
        {99, Int(1), &S::ShowFrame, 1},
        {100, Text("Frame"), &S::FrameGraphic, "Frame"},
        {101, {1}, &S::MirrorAnimations, 1},
    };
    // 31..38: the eight musics, each a nested music record.
    const std::vector<TQelMusic S::*> musics = {&S::TitleMusic, &S::BattleMusic, &S::VictoryMusic,
                                                &S::InnMusic,   &S::BoatMusic,   &S::ShipMusic,
                                                &S::AirshipMusic, &S::GameOverMusic};
    // The position in the list gives the id, so the order of the members is what is being tested:
    // k = 3 is InnMusic at 34, and the last, k = 7, is GameOverMusic at 38.
    for (size_t k = 0; k < musics.size(); ++k) {
        const std::string name = "m" + std::to_string(k);
        // The payload is a whole record with only chunk 1, the file name. Finding that name in the
        // right member shows that the outer id led to the right music. The member pointer is
        // copied into the lambda because k is gone when it runs.
        rows.push_back({31 + int(k), Record({{1, Text(name)}}),
                        [m = musics[k]](S& r) { return F((r.*m).FileName); }, name});
    }
    // 41..52: the twelve sounds.
    const std::vector<TQelSound S::*> sounds = {
        &S::CursorSound,      &S::DecisionSound,    &S::CancelSound,     &S::BuzzerSound,
        &S::BattleStartSound, &S::EscapeSound,      &S::EnemyAttackSound, &S::EnemyDamageSound,
        &S::HeroDamageSound,  &S::EvasionSound,     &S::EnemyDeathSound, &S::ItemUseSound};
    // Same scheme as for the musics: k = 0 is CursorSound at 41 and k = 11 is ItemUseSound at 52.
    // The "s" prefix keeps these names apart from the "m" names of the musics.
    for (size_t k = 0; k < sounds.size(); ++k) {
        const std::string name = "s" + std::to_string(k);
        rows.push_back({41 + int(k), Record({{1, Text(name)}}),
                        [m = sounds[k]](S& r) { return F((r.*m).FileName); }, name});
    }
    // 61..66: the six screen transitions, one byte each.
    const std::vector<uint8_t S::*> transitions = {
        &S::TeleportEraseTransition,    &S::TeleportShowTransition,   &S::BattleStartEraseTransition,
        &S::BattleStartShowTransition, &S::BattleEndEraseTransition, &S::BattleEndShowTransition};
    // Values from 200 up have the high bit set, which a varint reader would take as a sign that
    // more bytes follow, so these rows hold only for members read as plain bytes. For k = 5, id 66
    // carries 205.
    for (size_t k = 0; k < transitions.size(); ++k)
        rows.push_back({61 + int(k), {uint8_t(200 + k)}, transitions[k], int64_t(200 + k)});
    ExpectChunkTable<S>(rows);
}

TEST(ChunkIds, Vocabulary)
{
    using V = TQelVocabulary;
    // These ids have gaps, such as 3, 94, 109 and 116, so each one is written beside its member
    // instead of being counted up from a base.
    const std::vector<std::pair<int, std::string V::*>> named = {
        {2, &V::FirstStrike},      {4, &V::EscapeFailure},   {5, &V::Victory},        {6, &V::Defeat},
        {7, &V::ExpReceived},      {8, &V::GoldFoundBefore}, {9, &V::GoldFoundAfter}, {10, &V::ItemFound},
        {36, &V::LevelUp},         {37, &V::SkillLearned},   {38, &V::BattleStart},   {39, &V::Miss},
        {92, &V::Possessed},       {93, &V::Equipped},       {95, &V::Currency},      {101, &V::Fight},
        {102, &V::Auto},           {103, &V::Escape},        {104, &V::Unused104},    {105, &V::Unused105},
        {106, &V::MenuItem},       {107, &V::MenuSkill},     {108, &V::MenuEquip},    {110, &V::MenuSave},
        {112, &V::MenuEnd},        {114, &V::NewGame},       {115, &V::Continue},     {117, &V::Shutdown},
        {118, &V::MenuStatus},     {119, &V::MenuRow},       {120, &V::MenuOrder},    {121, &V::WaitOn},
        {122, &V::WaitOff},        {123, &V::LevelWord},     {124, &V::HpWord},       {125, &V::SpWord},
        {126, &V::NormalCondition}, {127, &V::ExpWord},      {128, &V::LevelShort},   {129, &V::HpShort},
        {130, &V::SpShort},        {131, &V::SkillCost},     {132, &V::AttackWord},   {133, &V::DefenseWord},
        {134, &V::SpiritWord},     {135, &V::AgilityWord},   {136, &V::WeaponWord},   {137, &V::ShieldWord},
        {138, &V::ArmorWord},      {139, &V::HelmetWord},    {140, &V::AccessoryWord}, {146, &V::SavePrompt},
        {147, &V::LoadPrompt},     {148, &V::FileLabel},     {151, &V::EndQuestion},  {152, &V::EndYes},
        {153, &V::EndNo},
    };
    std::vector<TChunkRow<V>> rows;
    // The init capture copies the member pointer, since the lambda is called after this loop and
    // its bindings are gone.
    for (const auto& [id, member] : named) rows.push_back(TextRow<V>(id, [m = member](V& r) { return F(r.*m); }));
    // 11..35: the 25 strings the game never shows.
    for (int k = 0; k < 25; ++k)
        rows.push_back(TextRow<V>(11 + k, [k](V& r) { return F(r.Unused11to35[size_t(k)]); }));
    // The shop styles from 41, 54 and 67, the eleven texts in their order.
    using Shop = TQelVocabularyShop;
    // The position here is the offset from the style's first id, from Greeting at 0 to Sold at 10;
    // reordering the list changes the ids under test.
    const std::vector<std::string Shop::*> shopTexts = {
        &Shop::Greeting,  &Shop::GreetingAgain, &Shop::Buy,        &Shop::Sell,
        &Shop::Leave,     &Shop::BuyWhich,      &Shop::BuyHowMany, &Shop::Bought,
        &Shop::SellWhich, &Shop::SellHowMany,   &Shop::Sold};
    // Eleven texts from each base cover 41 to 51, 54 to 64 and 67 to 77, leaving two ids free
    // after each style. BuyWhich (k = 5) of style 1 is therefore 59.
    const int shopBase[3] = {41, 54, 67};
    for (int style = 0; style < 3; ++style)
        for (size_t k = 0; k < shopTexts.size(); ++k)
            rows.push_back(TextRow<V>(shopBase[style] + int(k), [style, m = shopTexts[k]](V& r) {
                // The style's terms are looked up in the record handed to the lambda, so the text
                // is read from the record under test.
                return F(r.ShopTerms(style)->*m);
            }));
    // The inn styles from 80 and 85, the five texts in their order.
    using Inn = TQelVocabularyInn;
    const std::vector<std::string Inn::*> innTexts = {&Inn::Offer, &Inn::AfterPrice, &Inn::Question, &Inn::Stay,
                                                      &Inn::Cancel};
    // The two blocks touch: 80 to 84, then 85 to 89. A sixth text in the list would run into the
    // first id of style 1.
    const int innBase[2] = {80, 85};
    for (int style = 0; style < 2; ++style)
        for (size_t k = 0; k < innTexts.size(); ++k)
            rows.push_back(TextRow<V>(innBase[style] + int(k), [style, m = innTexts[k]](V& r) {
                return F(r.InnTerms(style)->*m);
            }));
    ExpectChunkTable<V>(rows);
}

// The two item types are separate classes that both keep their name in chunk 1, so each gets its
// own check.
TEST(ChunkIds, SwitchAndVariableNames)
{
    ExpectChunkTable<TQelSwitchItem>(1, {{1, Text("Door open"), &TQelSwitchItem::Name, "Door open"}});
    ExpectChunkTable<TQelVariableItem>(1, {{1, Text("Coins"), &TQelVariableItem::Name, "Coins"}});
}
