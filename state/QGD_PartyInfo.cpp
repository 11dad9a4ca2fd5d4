/*
 * Keeps the party's live state in plain members and turns it into packed byte blocks and back
 * around a save. BeforeSave fills the blocks, DescribeField ties them to field numbers, and
 * AfterLoad rebuilds Members and Inventory from them within the header's limits. Members holds
 * hero ids, which MemberAt looks up in QelgPlayer; the face sheets are a cache by slot and must be
 * reloaded when the order changes. Inventory stays sorted by id because AddItems and AfterLoad
 * search it by halves. UpdateTimers expects one call per frame.
 */
#include "state/QGD_PartyInfo.h"

#include <algorithm>
#include <cmath>

#include "database/QD_Database.h"
#include "database/QD_Item.h"
#include "database/QD_Player.h"
#include "database/QD_MonGroup.h"
#include "database/QD_System.h"
#include "media/NimbraDraw.h"
#include "platform/IntMath.h"
#include "state/QGD_Map.h"
#include "state/QGD_Party.h"
#include "state/QGD_Player.h"
#include "state/QGD_System.h"
#include "state/QGD_Teleport.h"

TQelgPartyInfo* QelgPartyInfo = nullptr;

namespace {

constexpr int kSceneMenu = 1;
constexpr int kSceneBattle = 2;
constexpr int kFaceSize = 48;

// Gives 0 while there is no system state. That equals neither scene constant, so CanUseItem then
// refuses the item.
int SceneId() { return QelgSystem ? QelgSystem->SceneId : 0; }

bool PartyIsAirborne() { return QelgParty && QelgParty->Airborne; }

// Equipment that can be used like a skill item.
bool InvokesSkill(const TQelItemItem& item) { return item.UsableAsSkill && (item.IsWeapon() || item.IsArmor()); }

// Without a database table the count is 0, so a check of the form id <= count rejects the id
// before a missing table is touched.
int HeroTableCount() { return QelPlayer ? QelPlayer->Count() : 0; }
int ItemTableCount() { return QelItem ? QelItem->Count() : 0; }

TQelItemItem& Item(int id) { return ItemRecordById(id); }
TQelSkillItem& Skill(int id) { return SkillRecordById(id); }

}  // namespace

// The sheets must exist before Reset runs, since Reset clears them and AddMember loads faces into
// them without testing the pointers.
TQelgPartyInfo::TQelgPartyInfo()
{
    for (auto& face : Faces) {
        face = std::make_unique<TNimbraSheet>();
        face->SetSize(kFaceSize, kFaceSize);
        face->Transparent = true;
    }
    Reset();
}

TQelgPartyInfo::~TQelgPartyInfo() = default;

// Goes through AddMember, so a hero listed twice or a fifth hero is dropped and each face is
// loaded along the way. The save blocks are emptied as well, so nothing of an earlier load stays
// behind.
void TQelgPartyInfo::Reset()
{
    Members.clear();
    ClearFaces();
    if (QelSystem)
        for (int i = 0; i < QelSystem->PartyCount; ++i) {
            const int id = QelSystem->PartyMemberAt(i);
            // AddMember does not test whether the hero exists, so the range is checked here.
            if (id >= 1 && id <= HeroTableCount()) AddMember(id);
        }
    Inventory.clear();
    Gold = 0;
    Timers = {};
    Battles = Defeats = Escapes = Victories = 0;
    Turns = Steps = 0;
    SavedMemberCount = SavedInventorySize = 0;
    MemberBytes.clear();
    ItemIdBytes.clear();
    ItemCountBytes.clear();
    ItemUseBytes.clear();
}

// Binds the field numbers of the save to members and their defaults. The numbers are the format,
// so one that is in use must keep its meaning. Fields 1 to 14 are working copies of Members and
// Inventory: they are current only after BeforeSave, and take effect only through AfterLoad.
void TQelgPartyInfo::DescribeField(int id, TCatalogVarData& d, bool reading)
{
    // Counts are always written: no value equals this default.
    constexpr int32_t kAlways = INT32_MIN;
    switch (id) {
    case 1: d.SetInteger(SavedMemberCount, kAlways); break;
    case 2: d.SetSizedBlock(MemberBytes); break;
    case 11: d.SetInteger(SavedInventorySize, kAlways); break;
    case 12: d.SetSizedBlock(ItemIdBytes); break;
    case 13: d.SetSizedBlock(ItemCountBytes); break;
    case 14: d.SetSizedBlock(ItemUseBytes); break;
    case 21: d.SetInteger(Gold, 0); break;
    case 23: d.SetInteger(Timers[0].Frames, 0); break;
    case 24: d.SetBoolean(Timers[0].Running, false); break;
    case 25: d.SetBoolean(Timers[0].Visible, false); break;
    case 26: d.SetBoolean(Timers[0].InBattle, false); break;
    case 27: d.SetInteger(Timers[1].Frames, 0); break;
    case 28: d.SetBoolean(Timers[1].Running, false); break;
    case 29: d.SetBoolean(Timers[1].Visible, false); break;
    case 30: d.SetBoolean(Timers[1].InBattle, false); break;
    case 32: d.SetInteger(Battles, 0); break;
    case 33: d.SetInteger(Defeats, 0); break;
    case 34: d.SetInteger(Escapes, 0); break;
    case 35: d.SetInteger(Victories, 0); break;
    case 41: d.SetInteger(Turns, 0); break;
    case 42: d.SetInteger(Steps, 0); break;
    }
    (void)reading;
}

// Packs the members as 16-bit ids and the inventory as three parallel blocks, where position i in
// each block describes the same entry. The blocks are appended to, so each is cleared first, or a
// second save would repeat the entries of the first.
void TQelgPartyInfo::BeforeSave()
{
    SavedMemberCount = MemberCount();
    MemberBytes.clear();
    for (int32_t id : Members) AppendUInt16(MemberBytes, id);
    SavedInventorySize = InventorySize();
    ItemIdBytes.clear();
    ItemCountBytes.clear();
    ItemUseBytes.clear();
    for (const TItemEntry& e : Inventory) {
        AppendUInt16(ItemIdBytes, e.Id);
        // One byte is enough because a count stays within 1..99.
        ItemCountBytes.push_back(static_cast<uint8_t>(e.Count));
        ItemUseBytes.push_back(static_cast<uint8_t>(e.Uses));
    }
}

// Builds the live lists from the blocks without relying on them: lengths may disagree, ids may be
// unknown or repeated, and the order may be arbitrary. The faces are not touched here;
// LoadFromStream does that afterwards.
void TQelgPartyInfo::AfterLoad()
{
    // Members: in saved order, existing heroes only, each once, at most four.
    Members.clear();
    for (int32_t id : ReadUInt16Block(MemberBytes, SavedMemberCount)) {
        // Unknown and repeated ids do not use up a slot, so a valid hero further back in the block
        // can still get in.
        if (MemberCount() >= MaxMembers) break;
        if (id >= 1 && id <= HeroTableCount() && !HasMember(id)) Members.push_back(id);
    }
    // Inventory: existing items, each once in ascending order, 1..99 pieces.
    Inventory.clear();
    const std::vector<int32_t> ids = ReadUInt16Block(ItemIdBytes, SavedInventorySize);
    for (size_t i = 0; i < ids.size(); ++i) {
        const int32_t id = ids[i];
        // A count block that is too short gives 0, and the entry is dropped below. A missing use
        // byte only means that the piece is unused.
        const int32_t count = i < ItemCountBytes.size() ? ItemCountBytes[i] : 0;
        const int32_t uses = i < ItemUseBytes.size() ? ItemUseBytes[i] : 0;
        if (id < 1 || id > ItemTableCount() || count < 1) continue;
        // Inserting at the lower bound sorts the entries even if the save did not. Ids 7, 3, 7
        // with counts 2, 120, 5 become item 3 with 99 pieces and item 7 with 2, as the first entry
        // of a repeated id wins.
        auto at = std::lower_bound(Inventory.begin(), Inventory.end(), id,
                                   [](const TItemEntry& e, int32_t v) { return e.Id < v; });
        if (at != Inventory.end() && at->Id == id) continue;
        Inventory.insert(at, TItemEntry{id, std::min(count, MaxItemCount), uses});
    }
    // Gold and the frames are read straight into the live members, so their ranges can only be
    // enforced after the read.
    Gold = Clamp(Gold, 0, MaxGold);
    for (TTimer& t : Timers) t.Frames = Clamp(t.Frames, 0, MaxTimerFrames);
}

void TQelgPartyInfo::LoadFromStream(TReadStream& s)
{
    TCatalogBaseItem::LoadFromStream(s);
    // Has to follow the base read, because the faces are chosen by the members that were just
    // loaded.
    ReloadFaces();
    if (QelgParty) QelgParty->RefreshGraphic();
}

// ------------------------------------------------------------ members

TQelgPlayerItem* TQelgPartyInfo::MemberAt(int index) const
{
    // Callers test the result for null: besides a bad index, the hero list may be absent.
    if (index < 0 || index >= MemberCount() || !QelgPlayer) return nullptr;
    return QelgPlayer->FindById(Members[static_cast<size_t>(index)]);
}

bool TQelgPartyInfo::HasMember(int heroId) const
{
    return std::find(Members.begin(), Members.end(), heroId) != Members.end();
}

// The new member takes the last slot, so only that one face needs loading.
void TQelgPartyInfo::AddMember(int heroId)
{
    if (MemberCount() >= MaxMembers || HasMember(heroId)) return;
    Members.push_back(heroId);
    LoadMemberFace(MemberCount() - 1);
}

// The sheets belong to slots and not to heroes, so every slot from the gap onward is loaded again.
// Removing the second of four reloads slots 1 and 2 and clears slot 3.
void TQelgPartyInfo::RemoveMember(int heroId)
{
    auto it = std::find(Members.begin(), Members.end(), heroId);
    if (it == Members.end()) return;
    const int from = static_cast<int>(it - Members.begin());
    Members.erase(it);
    for (int i = from; i < MemberCount(); ++i) LoadMemberFace(i);
    // After the erase, MemberCount is the index of the slot that became free. It is at most 3, so
    // it stays inside Faces.
    Faces[static_cast<size_t>(MemberCount())]->Clear();
}

void TQelgPartyInfo::LoadMemberFace(int index)
{
    if (index < 0 || index >= MemberCount()) return;
    TQelgPlayerItem* hero = MemberAt(index);
    TNimbraSheet& sheet = *Faces[static_cast<size_t>(index)];
    // A slot whose hero cannot be found shows an empty face instead of the one loaded before.
    if (!hero) {
        sheet.Clear();
        return;
    }
    LoadFaceCell(sheet, hero->GetFaceName(), hero->GetFaceIndex());
}

TNimbraSheet* TQelgPartyInfo::FaceSheet(int index) const
{
    if (index < 0 || index >= MaxMembers) return nullptr;
    return Faces[static_cast<size_t>(index)].get();
}

void TQelgPartyInfo::DrawFace(int index, int x, int y)
{
    TNimbraSheet* sheet = FaceSheet(index);
    // Drawing is skipped quietly while there is no screen board.
    if (!sheet || !NimbraDrawInstance || !NimbraDrawInstance->Board()) return;
    NimbraDrawInstance->Board()->DrawSheet(x, y, *sheet, sheet->GetBoundsRect());
}

void TQelgPartyInfo::ClearFaces()
{
    for (auto& face : Faces) face->Clear();
}

// Clearing all four first also empties the slots beyond the current members, which the loop does
// not reach.
void TQelgPartyInfo::ReloadFaces()
{
    ClearFaces();
    for (int i = 0; i < MemberCount(); ++i) LoadMemberFace(i);
}

// ---------------------------------------------------------- inventory

int TQelgPartyInfo::ItemIdAt(int index) const
{
    // Id 0 means no item, so a caller can ask for a position past the end and test the result.
    return index >= 0 && index < InventorySize() ? Inventory[static_cast<size_t>(index)].Id : 0;
}

int TQelgPartyInfo::ItemCountAt(int index) const
{
    return index >= 0 && index < InventorySize() ? Inventory[static_cast<size_t>(index)].Count : 0;
}

int TQelgPartyInfo::ItemCount(int itemId) const
{
    for (const TItemEntry& e : Inventory)
        if (e.Id == itemId) return e.Count;
    return 0;
}

int TQelgPartyInfo::EquippedCount(int itemId) const
{
    // Id 0 is no item and must not be matched against the equipment slots.
    if (itemId == 0) return 0;
    int n = 0;
    for (int i = 0; i < MemberCount(); ++i)
        if (TQelgPlayerItem* hero = MemberAt(i))
            for (int slot = 0; slot < TQelgPlayerItem::SlotCount; ++slot)
                if (hero->EquipmentAt(slot) == itemId) ++n;
    return n;
}

// Worn pieces are not part of Inventory, so both places have to be asked.
bool TQelgPartyInfo::HasItem(int itemId) const { return ItemCount(itemId) > 0 || EquippedCount(itemId) > 0; }

// Adds to the existing entry or inserts a new one at its sorted place. Pieces above 99 are lost:
// 95 and 10 more give 99. An existing entry keeps its Uses, so a piece that is partly used stays
// so.
void TQelgPartyInfo::AddItems(int itemId, int n)
{
    if (itemId == 0 || n <= 0) return;
    auto at = std::lower_bound(Inventory.begin(), Inventory.end(), itemId,
                               [](const TItemEntry& e, int v) { return e.Id < v; });
    if (at != Inventory.end() && at->Id == itemId) {
        // The sum is made in 64 bits because n may be close to the largest int.
        at->Count = static_cast<int32_t>(std::min<int64_t>(MaxItemCount, int64_t(at->Count) + n));
        return;
    }
    Inventory.insert(at, TItemEntry{itemId, std::min(MaxItemCount, n), 0});
}

// Taking more than is held empties the entry, and an empty entry is erased, so a count of 0 never
// stays in Inventory through this path.
void TQelgPartyInfo::RemoveItems(int itemId, int n)
{
    if (n <= 0) return;
    auto at = std::find_if(Inventory.begin(), Inventory.end(), [itemId](const TItemEntry& e) { return e.Id == itemId; });
    if (at == Inventory.end()) return;
    at->Count = std::max(0, at->Count - n);
    // The partly used piece counts as one of those removed, so the next piece starts with all its
    // uses.
    at->Uses = 0;
    if (at->Count == 0) Inventory.erase(at);
}

// Uses counts up on the entry as a whole. With item.Uses at 3, the first two calls only count; the
// third removes one piece, and RemoveItems sets the counter back to 0.
void TQelgPartyInfo::UseItem(int itemId)
{
    const TQelItemItem& item = Item(itemId);
    // Unlimited items and equipment that invokes a skill are not used up.
    if (item.UnlimitedUses() || InvokesSkill(item)) return;
    auto at = std::find_if(Inventory.begin(), Inventory.end(), [itemId](const TItemEntry& e) { return e.Id == itemId; });
    if (at == Inventory.end()) return;
    at->Uses += 1;
    if (at->Uses >= item.Uses) RemoveItems(itemId, 1);
}

// Decides by scene, then by item type. It does not look at whether the party holds the item; that
// is for the caller to know.
bool TQelgPartyInfo::CanUseItem(int itemId)
{
    if (itemId == 0) return false;
    const TQelItemItem& item = Item(itemId);
    const int scene = SceneId();
    const bool invokesSkill = InvokesSkill(item);
    const bool skillItem = item.ItemType == TQelItemItem::itSkill;
    if (scene == kSceneMenu) {
        if (invokesSkill) {
            const TQelSkillItem& skill = Skill(item.SkillId);
            // The range test depends on the order of the scope constants, from self to party.
            // Equipment with another scope goes on to the type tests below.
            if (skill.Scope >= TQelSkillItem::scSelf && skill.Scope <= TQelSkillItem::scParty) return true;
        }
        if (item.ItemType == TQelItemItem::itMedicine || item.ItemType == TQelItemItem::itBook ||
            item.ItemType == TQelItemItem::itSeed)
            return true;
        if (item.ItemType == TQelItemItem::itSwitch && item.SwitchOnMap) return true;
        if (!skillItem) return false;
        const TQelSkillItem& skill = Skill(item.SkillId);
        // Teleport and escape are both refused while the party is airborne, whatever the system
        // flags allow.
        const bool walking = !PartyIsAirborne();
        switch (skill.SkillKind) {
        case TQelSkillItem::skTeleport:
            // One teleport target is not enough: the list must hold at least two.
            return QelgSystem && QelgSystem->TeleportAllowed && QelgTeleport && QelgTeleport->Count() > 1 && walking;
        case TQelSkillItem::skEscape:
            return QelgSystem && QelgSystem->EscapeAllowed && QelgTeleport &&
                   QelgTeleport->GetEscapePoint().MapId > 0 && walking;
        case TQelSkillItem::skSwitch: return skill.SwitchOnMap;
        default: break;
        }
        if (skill.Scope == TQelSkillItem::scOneEnemy || skill.Scope == TQelSkillItem::scAllEnemies) return false;
        // From here on it is a normal skill aimed at the party's side. At least one member must be
        // able to act and be permitted to use the item, by hero or by class as the database sets;
        // the loop ends at the first one found.
        const bool byJob = QelSystem && QelSystem->EquipByJob != 0;
        bool someone = false;
        for (int i = 0; i < MemberCount() && !someone; ++i)
            if (TQelgPlayerItem* hero = MemberAt(i))
                someone = item.UsableBy(byJob, hero->Id, hero->GetClassId() + 1) && hero->CanAct();
        if (!someone) return false;
        // The skill must have something to do outside battle: change HP or SP, or concern at least
        // one condition.
        if (skill.AffectsHp || skill.AffectsSp) return true;
        for (int id = 1; id <= skill.ConditionCount; ++id)
            if (skill.ConditionFlag(id)) return true;
        return false;
    }
    // The battle rules are looser: no member is checked, and the scope of the skill does not
    // matter. Books and seeds end at the final false.
    if (scene == kSceneBattle) {
        if (invokesSkill) return true;
        if (item.ItemType == TQelItemItem::itMedicine) return !item.MapOnly;
        if (item.ItemType == TQelItemItem::itSwitch) return item.SwitchInBattle;
        if (skillItem) {
            const TQelSkillItem& skill = Skill(item.SkillId);
            return skill.IsNormalKind() || (skill.SkillKind == TQelSkillItem::skSwitch && skill.SwitchInBattle);
        }
        return false;
    }
    return false;
}

// --------------------------------------------------------------- gold

void TQelgPartyInfo::GainGold(int n) { Gold = static_cast<int32_t>(std::min<int64_t>(MaxGold, int64_t(Gold) + n)); }

// The difference is made in 64 bits, so a large n ends at 0 instead of wrapping around.
void TQelgPartyInfo::LoseGold(int n) { Gold = static_cast<int32_t>(std::max<int64_t>(0, int64_t(Gold) - n)); }

// ------------------------------------------------------------- timers

void TQelgPartyInfo::SetTimer(int which, int seconds)
{
    if (which < 0 || which > 1) return;
    // The extra 59 frames make the full first second visible: 10 seconds become 659 frames, shown
    // as 10, and the timer stops after exactly 600 updates. The upper limit 359999 is 5999 seconds
    // in the same form.
    Timers[static_cast<size_t>(which)].Frames =
        static_cast<int32_t>(std::min<int64_t>(MaxTimerFrames, std::max<int64_t>(0, int64_t(seconds) * 60 + 59)));
}

void TQelgPartyInfo::StartTimer(int which, bool visible, bool inBattle)
{
    if (which < 0 || which > 1) return;
    TTimer& t = Timers[static_cast<size_t>(which)];
    t.Running = true;
    t.Visible = visible;
    t.InBattle = inBattle;
}

void TQelgPartyInfo::StopTimer(int which)
{
    if (which < 0 || which > 1) return;
    TTimer& t = Timers[static_cast<size_t>(which)];
    // Frames is kept, so StartTimer can go on from the remaining time.
    t.Running = t.Visible = t.InBattle = false;
}

void TQelgPartyInfo::UpdateTimers()
{
    for (TTimer& t : Timers) {
        if (!t.Running || t.Frames <= 0) continue;
        // Going from 600 to 599 changes the shown second from 10 to 9, and 599 % 60 is 59, so the
        // test below is true once per second.
        t.Frames -= 1;
        // A shown second changed: timer conditions of the event pages.
        if (t.Frames % 60 == 59 && QelgMap) QelgMap->Events.RefreshPages();
        // Stops at 59 frames, when the display reaches 0. The page refresh has already run for
        // that change.
        if (t.Frames / 60 == 0) t.Running = false;
    }
}

// ----------------------------------------------------------- counters

bool TQelgPartyInfo::IsTurn(int a, int b) const
{
    // Handled first because the remainder by 0 is undefined.
    if (a == 0) return Turns == b;
    // With a = 3 and b = 2 this is true on turns 2, 5 and 8. The first test keeps out earlier
    // turns that have the same remainder, such as turn 1 for b = 4.
    return Turns >= b && Turns % a == b % a;
}

// An empty party returns early, as the division by the member count would fail.
int TQelgPartyInfo::AverageAgility() const
{
    if (MemberCount() == 0) return 1;
    int64_t sum = 0;
    for (int i = 0; i < MemberCount(); ++i)
        if (TQelgPlayerItem* hero = MemberAt(i)) sum += hero->GetAgility();
    return static_cast<int>(std::max<int64_t>(1, sum / MemberCount()));
}

int TQelgPartyInfo::AverageLevel() const
{
    if (MemberCount() == 0) return 1;
    int64_t sum = 0;
    for (int i = 0; i < MemberCount(); ++i)
        if (TQelgPlayerItem* hero = MemberAt(i)) sum += hero->GetLevel();
    return static_cast<int>(std::max<int64_t>(1, sum / MemberCount()));
}

// Sums HP and SP over the party before dividing, so a member with large maxima weighs more than
// one with small ones.
int TQelgPartyInfo::GetFatigue() const
{
    if (MemberCount() == 0) return 0;
    int64_t hp = 0, maxHp = 0, sp = 0, maxSp = 0;
    for (int i = 0; i < MemberCount(); ++i)
        if (TQelgPlayerItem* hero = MemberAt(i)) {
            hp += hero->Hp;
            maxHp += hero->GetMaxHp();
            sp += hero->Sp;
            maxSp += hero->GetMaxSp();
        }
    // HP counts two thirds and SP one third. Half HP with full SP gives (1 + 1) * 100 / 3 = 66.7,
    // cut to 66, so the fatigue is 34. A maximum sum of 0 is replaced by 1 to avoid dividing by
    // zero.
    const double f = std::trunc((double(hp) / double(std::max<int64_t>(1, maxHp)) * 2 +
                                 double(sp) / double(std::max<int64_t>(1, maxSp))) *
                                100 / 3);
    // Members above their maxima (bonuses lowered by a class change) would
    // give less than 0: the scale stays 0..100.
    return Clamp(100 - static_cast<int>(f), 0, 100);
}
