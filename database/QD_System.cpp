/*
 * Sets up and describes the system record, the vocabulary, the test party and the names of
 * switches and variables. Members of one kind are reached by index through small pointer tables,
 * and both Reset and DescribeField go through these, so the order of a table also decides which
 * field id belongs to which member. The party and the menu commands are byte blocks of 16-bit
 * entries with a separate count. Saving the system record also advances its save counter.
 */
#include "database/QD_System.h"

namespace {

// 16-bit little-endian entry `index` of a block; 0 past its end.
int Entry16(const std::vector<uint8_t>& block, int index)
{
    size_t at = static_cast<size_t>(index) * 2;
    // Both bytes must be present: in a block of 3 bytes entry 0 is readable, but entry 1 would
    // need bytes 2 and 3 and gives 0.
    if (at + 1 >= block.size()) return 0;
    return block[at] | (block[at + 1] << 8);
}

uint32_t BlockBytes(int32_t count)
{
    // Two bytes for each entry, so 3 entries take 6. A negative count has to become 0 here, as the
    // unsigned conversion would turn it into a huge size.
    return count > 0 ? static_cast<uint32_t>(count) * 2u : 0u;
}

}  // namespace

// --- TQelMusic, TQelSound --------------------------------------------------

void TQelMusic::Reset()
{
    // A record with no music chosen carries this literal text, not an empty name.
    FileName = "(OFF)";
    FadeIn = 0;
    Volume = 100;
    Tempo = 100;
    Balance = 50;
}

void TQelMusic::Assign(TCatalogBaseItem& source)
{
    // A source of another type fails the cast and leaves this record unchanged, without an error.
    if (auto* m = dynamic_cast<TQelMusic*>(&source)) {
        FileName = m->FileName;
        FadeIn = m->FadeIn;
        Volume = m->Volume;
        Tempo = m->Tempo;
        Balance = m->Balance;
    }
}

void TQelMusic::DescribeField(int id, TCatalogVarData& d, bool)
{
    switch (id) {
    case 1: d.SetString(FileName, false); break;
    case 2: d.SetInteger(FadeIn, 0); break;
    case 3: d.SetInteger(Volume, 100); break;
    case 4: d.SetInteger(Tempo, 100); break;
    case 5: d.SetInteger(Balance, 50); break;
    }
}

bool TQelMusic::Equals(const TQelMusic& o) const
{
    // All five settings count, so the same file at another volume is a different piece of music.
    return FileName == o.FileName && FadeIn == o.FadeIn && Volume == o.Volume && Tempo == o.Tempo &&
           Balance == o.Balance;
}

void TQelSound::Reset()
{
    FileName = "(OFF)";
    Volume = 100;
    Tempo = 100;
    Balance = 50;
}

void TQelSound::Assign(TCatalogBaseItem& source)
{
    if (auto* m = dynamic_cast<TQelSound*>(&source)) {
        FileName = m->FileName;
        Volume = m->Volume;
        Tempo = m->Tempo;
        Balance = m->Balance;
    }
}

void TQelSound::DescribeField(int id, TCatalogVarData& d, bool)
{
    switch (id) {
    case 1: d.SetString(FileName, false); break;
    // Id 2 is left out because a sound has no fade-in; the other ids keep the meaning they have in
    // TQelMusic.
    case 3: d.SetInteger(Volume, 100); break;
    case 4: d.SetInteger(Tempo, 100); break;
    case 5: d.SetInteger(Balance, 50); break;
    }
}

bool TQelSound::Equals(const TQelSound& o) const
{
    return FileName == o.FileName && Volume == o.Volume && Tempo == o.Tempo && Balance == o.Balance;
}

// --- Test party --------------------------------------------------------------

void TQelTestPlayerItem::Reset()
{
    HeroId = 1;
    Level = 1;
    Equipment.fill(0);
}

void TQelTestPlayerItem::DescribeField(int id, TCatalogVarData& d, bool)
{
    switch (id) {
    case 1: d.SetInteger(HeroId, 1); break;
    case 2: d.SetInteger(Level, 1); break;
    // Ids 11 to 15 are Equipment[0] to Equipment[4], so id 13 is Equipment[2]. Each slot is an
    // integer field of its own here, while a hero record keeps all five in one block.
    case 11: case 12: case 13: case 14: case 15:
        d.SetInteger(Equipment[static_cast<size_t>(id - 11)], 0);
        break;
    }
}

// --- TQelSystem --------------------------------------------------------------

void TQelSystem::Reset()
{
    Unused10 = 2000;
    BoatGraphic.clear();
    ShipGraphic.clear();
    AirshipGraphic.clear();
    BoatIndex = ShipIndex = AirshipIndex = 0;
    TitleGraphic.clear();
    GameOverGraphic.clear();
    SystemGraphic.clear();
    System2Graphic.clear();
    // The count and the block belong together: one entry, whose bytes 1, 0 read as hero id 1. The
    // menu commands below follow the same rule.
    PartyCount = 1;
    Party = {1, 0};
    MenuCommandCount = 1;
    MenuCommands = {1, 0};  // the item command
    // The three loop limits equal the lengths of the tables in MusicAt, SoundAt and TransitionAt.
    // The results are dereferenced untested, so a limit must not exceed its table.
    for (int i = 0; i < 8; ++i) MusicAt(i)->Reset();
    for (int i = 0; i < 12; ++i) SoundAt(i)->Reset();
    for (int i = 0; i < 6; ++i) *TransitionAt(i) = 0;
    WallpaperStyle = 0;
    FontKind = 0;
    Unused81 = 1;
    Unused82 = 1;
    TestBackdrop.clear();
    TestParty.Clear();
    SaveCount = 0;
    Unused94 = 1;
    Unused95 = 0;
    // Unused96 keeps its value.
    EquipByJob = 0;
    Unused98 = 0;
    ShowFrame = 0;
    FrameGraphic.clear();
    MirrorAnimations = false;
}

TQelMusic* TQelSystem::MusicAt(int index)
{
    // Index 0 to 7 corresponds to field ids 31 to 38, so BoatMusic, index 4, is field 35. Moving
    // an entry would bind stored music to another member. The pointers lead into this record and
    // last no longer than it does.
    TQelMusic* all[] = {&TitleMusic, &BattleMusic, &VictoryMusic, &InnMusic,
                        &BoatMusic,  &ShipMusic,   &AirshipMusic, &GameOverMusic};
    return index >= 0 && index < 8 ? all[index] : nullptr;
}

TQelSound* TQelSystem::SoundAt(int index)
{
    // Index 0 to 11 corresponds to field ids 41 to 52; EscapeSound, index 5, is field 46.
    TQelSound* all[] = {&CursorSound,      &DecisionSound,    &CancelSound,     &BuzzerSound,
                        &BattleStartSound, &EscapeSound,      &EnemyAttackSound, &EnemyDamageSound,
                        &HeroDamageSound,  &EvasionSound,     &EnemyDeathSound, &ItemUseSound};
    return index >= 0 && index < 12 ? all[index] : nullptr;
}

uint8_t* TQelSystem::TransitionAt(int index)
{
    uint8_t* all[] = {&TeleportEraseTransition,    &TeleportShowTransition,    &BattleStartEraseTransition,
                      &BattleStartShowTransition, &BattleEndEraseTransition, &BattleEndShowTransition};
    // The index must be 0 to 5, as there is no null result here. The loop in Reset and the id
    // range 61 to 66 in DescribeField both keep to that.
    return all[index];
}

int TQelSystem::PartyMemberAt(int index) const
{
    // Two limits apply: PartyCount here and the real block length in Entry16. With a count of 4
    // but only 4 bytes stored, indexes 2 and 3 give 0, the same answer as for an index outside the
    // party.
    if (index < 0 || index >= PartyCount) return 0;
    return Entry16(Party, index);
}

int TQelSystem::MenuCommandAt(int index) const
{
    if (index < 0 || index >= MenuCommandCount) return 0;
    return Entry16(MenuCommands, index);
}

void TQelSystem::DescribeField(int id, TCatalogVarData& d, bool reading)
{
    // The three id ranges are handled before the switch, and their bounds keep the index inside
    // each table, so the results can be dereferenced.
    if (id >= 31 && id <= 38) return d.SetRecord(*MusicAt(id - 31));
    if (id >= 41 && id <= 52) return d.SetRecord(*SoundAt(id - 41));
    if (id >= 61 && id <= 66) return d.SetBlock(*TransitionAt(id - 61));
    switch (id) {
    case 10: d.SetInteger(Unused10, 2000); break;
    case 11: d.SetString(BoatGraphic, true); break;
    case 12: d.SetString(ShipGraphic, true); break;
    case 13: d.SetString(AirshipGraphic, true); break;
    case 14: d.SetInteger(BoatIndex, 0); break;
    case 15: d.SetInteger(ShipIndex, 0); break;
    case 16: d.SetInteger(AirshipIndex, 0); break;
    case 17: d.SetString(TitleGraphic, true); break;
    case 18: d.SetString(GameOverGraphic, true); break;
    case 19: d.SetString(SystemGraphic, true); break;
    case 20: d.SetString(System2Graphic, true); break;
    case 21: d.SetInteger(PartyCount, 1); break;
    // When writing, the size follows PartyCount, so 4 members make 8 bytes; when reading, 0 is
    // passed and the count is not consulted.
    case 22: d.SetSizedBlock(Party, reading ? 0 : BlockBytes(PartyCount)); break;
    case 26: d.SetInteger(MenuCommandCount, 1); break;
    case 27: d.SetSizedBlock(MenuCommands, reading ? 0 : BlockBytes(MenuCommandCount)); break;
    case 71: d.SetInteger(WallpaperStyle, 0); break;
    case 72: d.SetInteger(FontKind, 0); break;
    case 81: d.SetInteger(Unused81, 1); break;
    case 82: d.SetBlock(Unused82); break;
    case 84: d.SetString(TestBackdrop, true); break;
    case 85: d.SetList(TestParty); break;
    case 91: d.SetInteger(SaveCount, 0); break;
    case 94: d.SetInteger(Unused94, 1); break;
    case 95: d.SetInteger(Unused95, 0); break;
    case 96: d.SetInteger(Unused96, 0); break;
    case 97: d.SetInteger(EquipByJob, 0); break;
    case 98: d.SetInteger(Unused98, 0); break;
    case 99: d.SetInteger(ShowFrame, 0); break;
    case 100: d.SetString(FrameGraphic, true); break;
    case 101: d.SetBoolean(MirrorAnimations, false); break;
    }
}

void TQelSystem::SaveToStream(TWriteStream& s)
{
    // Counted before the fields are written, so the stream already holds the new number: the first
    // save after Reset stores 1.
    ++SaveCount;
    TCatalogBaseItem::SaveToStream(s);
}

// --- Vocabulary --------------------------------------------------------------

std::string* TQelVocabularyShop::TextAt(int index)
{
    // The order follows the field ids of a shop style, which TextOf turns into an index by
    // subtracting the style's first id (41, 54 or 67).
    std::string* all[] = {&Greeting, &GreetingAgain, &Buy,       &Sell,        &Leave, &BuyWhich,
                          &BuyHowMany, &Bought,      &SellWhich, &SellHowMany, &Sold};
    return index >= 0 && index < 11 ? all[index] : nullptr;
}

std::string* TQelVocabularyInn::TextAt(int index)
{
    // Five texts in field id order, starting at 80 for the first inn style and at 85 for the
    // second.
    std::string* all[] = {&Offer, &AfterPrice, &Question, &Stay, &Cancel};
    return index >= 0 && index < 5 ? all[index] : nullptr;
}

TQelVocabularyShop* TQelVocabulary::ShopTerms(int style)
{
    return style >= 0 && style < 3 ? &Shops[static_cast<size_t>(style)] : nullptr;
}

TQelVocabularyInn* TQelVocabulary::InnTerms(int style)
{
    return style >= 0 && style < 2 ? &Inns[static_cast<size_t>(style)] : nullptr;
}

std::string* TQelVocabulary::TextOf(int id)
{
    // Maps a field id to its text, and is the one place that does so for both Reset and
    // DescribeField. The ranges come first: id 56 is 56 - 54 = 2 in the second shop style, its Buy
    // text, and id 87 is entry 2 of the second inn style, its Question. Ids between the ranges,
    // such as 52 and 53, belong to no text.
    if (id >= 11 && id <= 35) return &Unused11to35[static_cast<size_t>(id - 11)];
    if (id >= 41 && id <= 51) return Shops[0].TextAt(id - 41);
    if (id >= 54 && id <= 64) return Shops[1].TextAt(id - 54);
    if (id >= 67 && id <= 77) return Shops[2].TextAt(id - 67);
    if (id >= 80 && id <= 84) return Inns[0].TextAt(id - 80);
    if (id >= 85 && id <= 89) return Inns[1].TextAt(id - 85);
    switch (id) {
    case 2: return &FirstStrike;
    case 4: return &EscapeFailure;
    case 5: return &Victory;
    case 6: return &Defeat;
    case 7: return &ExpReceived;
    case 8: return &GoldFoundBefore;
    case 9: return &GoldFoundAfter;
    case 10: return &ItemFound;
    case 36: return &LevelUp;
    case 37: return &SkillLearned;
    case 38: return &BattleStart;
    case 39: return &Miss;
    case 92: return &Possessed;
    case 93: return &Equipped;
    case 95: return &Currency;
    case 101: return &Fight;
    case 102: return &Auto;
    case 103: return &Escape;
    case 104: return &Unused104;
    case 105: return &Unused105;
    case 106: return &MenuItem;
    case 107: return &MenuSkill;
    case 108: return &MenuEquip;
    case 110: return &MenuSave;
    case 112: return &MenuEnd;
    case 114: return &NewGame;
    case 115: return &Continue;
    case 117: return &Shutdown;
    case 118: return &MenuStatus;
    case 119: return &MenuRow;
    case 120: return &MenuOrder;
    case 121: return &WaitOn;
    case 122: return &WaitOff;
    case 123: return &LevelWord;
    case 124: return &HpWord;
    case 125: return &SpWord;
    case 126: return &NormalCondition;
    case 127: return &ExpWord;
    case 128: return &LevelShort;
    case 129: return &HpShort;
    case 130: return &SpShort;
    case 131: return &SkillCost;
    case 132: return &AttackWord;
    case 133: return &DefenseWord;
    case 134: return &SpiritWord;
    case 135: return &AgilityWord;
    case 136: return &WeaponWord;
    case 137: return &ShieldWord;
    case 138: return &ArmorWord;
    case 139: return &HelmetWord;
    case 140: return &AccessoryWord;
    case 146: return &SavePrompt;
    case 147: return &LoadPrompt;
    case 148: return &FileLabel;
    case 151: return &EndQuestion;
    case 152: return &EndYes;
    case 153: return &EndNo;
    }
    // Tells the callers that the id has no text; both test for it before using the pointer.
    return nullptr;
}

void TQelVocabulary::Reset()
{
    // Walks the whole id range and skips the gaps. 153 is the highest id TextOf knows, so a text
    // with a higher id would also need this limit raised, or Reset would not clear it.
    for (int id = 1; id <= 153; ++id)
        if (std::string* text = TextOf(id)) text->clear();
}

void TQelVocabulary::DescribeField(int id, TCatalogVarData& d, bool)
{
    // A field id without a text is passed over, leaving d untouched.
    if (std::string* text = TextOf(id)) d.SetString(*text, false);
}

// --- Switch and variable names ---------------------------------------------------

void TQelSwitchItem::DescribeField(int id, TCatalogVarData& d, bool)
{
    // The name is the sole field described for a switch; its on or off state is not among the
    // fields here.
    if (id == 1) d.SetString(Name, true);
}

void TQelVariableItem::DescribeField(int id, TCatalogVarData& d, bool)
{
    if (id == 1) d.SetString(Name, true);
}

// Searches by item id, not by position, and leaves a missing switch to RequireItem.
TQelSwitchItem* TQelSwitch::SwitchById(int id) const
{
    return RequireItem(FindById(id), "Event script referenced a switch that does not exist.");
}

TQelVariableItem* TQelVariable::VariableById(int id) const
{
    return RequireItem(FindById(id), "Event script referenced a variable that does not exist.");
}
