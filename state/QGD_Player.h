#pragma once
// The run-time heroes: one TQelgPlayerItem per database hero, in the party
// or not. A hero holds its overrides of the database (name, title, map
// graphic, face, job class, battler animation, battle commands), its level
// and experience, its parameter bonuses, its learned skills and its five
// equipment slots, and answers the battler base's questions from them.
//
// The job tables (curves, experience, learning, ranks, flags, commands) are
// used while ClassId >= 1, the database hero's own tables otherwise. Level-up
// lines go to the message pool. Equipment exchanges items with the party
// inventory; cursed and two-handed weapons restrict what the other hand
// may hold, and armour in impose mode imposes its conditions.
//
// Saved as the hero list (entry 108 of a save file); the battle fields are
// not saved.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "database/Catalog.h"
#include "database/QD_BattleSet.h"
#include "graphics/GR_Animation.h"
#include "state/QGD_Unit.h"

class TQelPlayerItem;
class TQelJobItem;
class TQelItemItem;
class TQelSkillItem;
class TQelStatusItem;
class TQelAnimation2Item;

class TQelgPlayerItem : public TQelgUnitItem {
public:
    static constexpr int SlotCount = 5;
    static constexpr int32_t MaxExp = 9999999;
    // The byte that stands for "the database's name / title".
    static const std::string DatabaseNameMarker;

    explicit TQelgPlayerItem(int id);
    ~TQelgPlayerItem() override;

    // ---------------------------------------------------------- overrides
    std::string NameOverride;
    std::string TitleOverride;
    std::string CharSetName;  // empty: the database's
    int32_t CharSetIndex = 0;
    int32_t CharSetTransparency = 0;  // 0 or 3
    std::string FaceName;  // empty: the database's
    int32_t FaceIndex = 0;
    int32_t Level = 1;
    int32_t Exp = 0;
    int32_t MaxHpBonus = 0, MaxSpBonus = 0, AttackBonus = 0, DefenseBonus = 0, SpiritBonus = 0, AgilityBonus = 0;
    std::vector<int32_t> Skills;  // ascending, no duplicates
    std::array<int32_t, SlotCount> Equipment{};  // weapon, shield or second weapon, armour, helmet, accessory
    bool TwoWeapons = false, LockEquipment = false, AutoBattle = false, StrongDefense = false;
    int32_t BattlerAnimationOverride = 0;
    bool OwnCommands = false;
    TQelCommandSlots Commands;
    std::vector<int32_t> SavedSkills;
    bool ClassChanged = false;
    int32_t AttackingHand = 0;  // 0 first hand, 1 second hand
    struct TBattleItem {
        int32_t Id = 0;
        int32_t Count = 0;
    };
    std::vector<TBattleItem> BattleItems;  // ascending ids
    bool BattleAutoFlag = false;

    // ------------------------------------------------------- battle sprite
    // 0..31 the poses of the battler animation set, 32..63 mirrored.
    std::array<std::unique_ptr<TNimbraSheet>, 64> PoseSheets;
    // First-hand weapon, its mirror, first-hand projectile, its mirror; the
    // same four for the second hand.
    std::array<std::unique_ptr<TNimbraSheet>, 8> WeaponSheets;
    int32_t FrameIndex = 0;  // 0..2
    int32_t StrikesDone = 0, StrikesStarted = 0;
    int32_t StrikeDuration = 20;  // timer units of one swing
    std::array<int32_t, 8> ProjectileX{}, ProjectileY{};  // one per troop member
    int32_t AfterimageX1 = 0, AfterimageY1 = 0, AfterimageX2 = 0, AfterimageY2 = 0, AfterimageX3 = 0,
            AfterimageY3 = 0;
    // 0 none, 1 step forward, 2 jump, 3 move to the target.
    int32_t MovementType = 0;
    int32_t AfterimageFlag = 0;
    int32_t RepeatCount = 0;
    bool Ranged = false;
    int32_t ProjectileArc = 0;   // 0 straight
    int32_t ProjectileMode = 0;  // 0 target, 1 troop centre, 2 each monster, 3 one after another
    int32_t ProjectileSpeed = 0;
    TQelAnimationGraphic PoseAnimation;
    int32_t PoseAnimationId = 0;  // -1 after a pose change, 0 none
    int32_t PoseAnimationCounter = 0;
    uint8_t LastPose = 18;  // 18: none
    int32_t SelectedCommand = 0, CurrentCommand = 0;
    int32_t StrikeMultiplier = 1;
    int32_t StrikesTotal = 0;
    bool Prepared = false;

    void Reset() override;
    void DescribeField(int id, TCatalogVarData& d, bool reading) override;

    // The database hero (raises "Event script referenced a hero that does
    // not exist.").
    TQelPlayerItem& Record() const;

    std::string GetName() override;
    void SetName(const std::string& name);
    std::string GetTitle();
    void SetTitle(const std::string& title);
    std::string GetCharSetName();
    int GetCharSetIndex();
    int GetCharSetTransparency();
    void SetCharSet(const std::string& name, int index, bool transparent);
    std::string GetFaceName();
    int GetFaceIndex();
    void SetFace(const std::string& name, int index);
    int BattlerAnimationId();
    void SetBattlerAnimationId(int id) { BattlerAnimationOverride = id; }

    // ------------------------------------------------------------- levels
    int GetLevel() const { return Level; }
    int GetExp() const { return Exp; }
    int ExpForLevel(int level);
    int ExpForNextLevel() { return ExpForLevel(Level + 1); }
    int MaxReachableLevel();
    void GainExp(int n, bool showMessages);
    void LoseExp(int n);
    void GainLevels(int n, bool showMessages);
    void LoseLevels(int n);

    // --------------------------------------------------------- parameters
    // curve(kind, level) of the class or the hero: 0 HP, 1 SP, 2 attack,
    // 3 defence, 4 spirit, 5 agility; 0 outside levels 1..99.
    int Curve(int kind, int level);
    int GetMaxHp() override;
    int GetMaxSp() override;
    int GetBaseAttack() override;
    int GetBaseDefense() override;
    int GetBaseSpirit() override;
    int GetBaseAgility() override;
    int GetAttributeRank(int attributeId) override;
    int GetConditionRank(int conditionId) override;
    int ConditionRankCount();
    // kind 0 max HP, 1 max SP, 2 attack, 3 defence, 4 spirit, 5 agility.
    void AddStatBonus(int kind, int n);
    void SubtractStatBonus(int kind, int n) { AddStatBonus(kind, -n); }
    // Effective attack + defence + spirit + agility.
    int StatTotal();

    // ------------------------------------------------------------- skills
    int SkillCount() const { return static_cast<int>(Skills.size()); }
    int SkillAt(int index) const;
    void LearnSkill(int skillId);
    void ForgetSkill(int skillId);
    bool HasSkill(int skillId) const;

    // -------------------------------------------------------------- class
    void ChangeClass(int classId, int levelMode, int skillMode, int statMode, bool showMessages);

    // ----------------------------------------------------------- commands
    int BattleCommandAt(int position);
    void SetBattleCommand(int position, int commandId);
    void ChangeBattleCommand(int commandId, bool add);

    // ---------------------------------------------------------- equipment
    int EquipmentAt(int slot) const;
    bool IsEquipped(int itemId) const;
    bool CanEquip(int slot, int itemId);
    void Equip(int slot, int itemId);
    void Unequip(int slot) { Equip(slot, 0); }
    void SetEquipmentRaw(int slot, int itemId);
    int EquipCandidateCount(int slot);
    int EquipCandidateAt(int slot, int n);
    void ApplyEquipmentConditions();

    void AddBattleItem(int itemId, int count);
    void BuildBattleItemList();
    int BattleItemCount() const { return static_cast<int>(BattleItems.size()); }
    int BattleItemId(int index) const;
    int BattleItemCount(int index) const;

    // The equipment-derived answers of the battler.
    int GetHandAgility(int hand) override;
    bool HasWeaponAttribute(int attributeId) override;
    int GetWeaponConditionChance(int conditionId) override;
    int GetArmorConditionResist(int conditionId) override;
    double GetCriticalRate() override;
    int GetHitRate() override;
    bool StartsWithFullGauge() override;
    bool AttacksTwice() override;
    bool AttacksAll() override;
    bool IgnoresEvasion() override;
    bool PreventsCriticals() override;
    bool RaisesEvasion() override;
    bool HalvesSpCost() override;
    bool ProtectsFromTerrain() override;
    int AttackSpCost() override;

    // The attacking hand's rules.
    int HandAttack();
    bool HandHasWeaponAttribute(int attributeId);
    int HandWeaponConditionChance(int conditionId);
    int HandAttackDamage(TQelgUnitItem& target);
    int AttackAnimationId();
    int SecondAttackAnimationId();

    // After each step of the party on the map.
    void ApplyStepConditionEffects();

    // ------------------------------------------------------------- battler
    bool CanUseItem(int itemId) override;
    bool IsSameSide(TQelgUnitItem& other) override { return other.IsHero(); }
    bool IsHero() override { return true; }
    bool IsMonster() override { return false; }
    bool HasStrongDefense() override { return StrongDefense; }
    // The automatic choice of a hero's action: a normal attack or a learned
    // skill with its target, by a score that estimates the share of a
    // monster's HP an action removes (more for the first living monster and
    // for a kill) or the share of an ally's HP it restores, less a share for
    // the SP it costs, plus a small random term. Forced attacks of
    // conditions pick a random target. A troop must exist.
    void ChooseAutoAction() override;
    double ScoreSkill(int skillId);
    double ScoreSkillOn(int skillId, TQelgUnitItem& target);
    double ScoreAttack();
    double ScoreAttackOn(TQelgUnitItem& monster);
    // The hero's slot in the party (0 when it is not a member).
    int PartyIndex() const;

    // The battle sprite: placement at battle start, poses, the slide
    // between rows, the motion toward the target and back, and frame
    // selection. Pose numbers: 0 standing, 1 and 2 first- and second-hand
    // attack, 4 and 13 walking back, 5 skill, 6 item, 7 dead, 8 damaged,
    // 9 under a condition, 10 defending, 12 walking forward, 14 victory,
    // 15 and 17 rest, 16 escaping.
    void PrepareBattle();
    // The pose sheets (and their mirrors) of every pose of the battler
    // animation set, and the weapon and projectile sheets of both hands;
    // raises the set's "does not exist" messages and the file-open error of a
    // sheet name that matches no file (an empty name leaves a clear sheet).
    void LoadBattleGraphics();
    // The hero's battler animation set, nullptr when the database has none
    // of that id.
    TQelAnimation2Item* BattlerSet();
    // HomeX/HomeY for party slot i of n under a battle condition, the
    // current row included.
    void PlaceHome(int condition, int index, int count);
    static int InitialFacing(int condition, int index);
    int FacingFor(int condition, int index);
    void RefreshPose() override;
    // Takes the hand's weapon settings; true when the first hand attacks.
    bool SelectAttackHand(int hand);
    bool PoseDone();
    // The battle animation shown as the pose: a pose change since the last
    // call forgets the one chosen; a new id restarts the counter.
    void SetPoseAnimation(int animationId, bool mirror);
    // One frame of the pose animation: the counter runs to twice the frame
    // count, then holds on its last frame in the attack, skill, dead and
    // defending poses and starts again in the others; odd counters play the
    // frame's timing sounds.
    void AdvancePoseAnimation();
    // One step of the motion toward ActionX/ActionY and back; true when it
    // has arrived.
    bool MoveToTarget();
    bool MoveHome();
    // After the walk forward: the skill pose, or the attack of the hand
    // that strikes first with its battle animation on the targets.
    void StartStrikes();
    void PlayActionAnimation(int animationId);
    void UpdateBattleSprite();
    // The battler animation set's pose entry (0..31) the pose shows.
    int PoseEntry();
    int DrawOrderKey() const { return ScreenY + 24; }
    // The sprite at its place with the screen's shake: afterimages while it
    // moves, the body frame of its pose and, in an attack, the weapon behind
    // or in front of it; a weapon shown as a battle animation replaces both.
    void DrawBattleSprite(TNimbraBoard& board);
    // A frame of a battle animation on the hero: at the sprite's top, centre
    // or bottom by the animation's anchor.
    void DrawAnimation(TNimbraBoard& board, TQelAnimationGraphic& player, int animationId, int frame);
    bool ArmorImposesCondition(int conditionId) override;
    void AfterRecoverAll() override { ApplyEquipmentConditions(); }

protected:
    void AfterLoad() override;
    void BeforeSave() override;

private:
    // The job record while ClassId >= 1 (raises its "does not exist"
    // message), else nullptr.
    TQelJobItem* Job();
    // The item record of an id (raises its message); nullptr for 0.
    static TQelItemItem* ItemRecord(int itemId);
    // The item of the attacking hand's slot when it is a weapon.
    TQelItemItem* HandWeapon();
    // The learning entries (level, skill) of the class or hero.
    std::vector<std::pair<int, int>> LearningList();
    // May this hero use or wear the item (by class or by hero set)?
    bool Permits(const TQelItemItem& item);
    void ClampHpSp();
    void ImposeArmorConditions(const TQelItemItem& item, bool persistentOnly);

    // Save blocks, filled before a save and parsed after a load.
    int32_t SavedSkillCount = 0;
    std::vector<uint8_t> SkillBytes;
    std::array<uint8_t, 10> EquipmentBytes{};
    int32_t SavedConditionCount = 0;
    std::vector<uint8_t> ConditionBytes;
};

class TQelgPlayer : public TCatalogOf<TQelgPlayerItem> {
public:
    // Creates the list and its animation player, then Reset.
    TQelgPlayer();

    // The battle animation played on the heroes.
    TQelAnimationGraphic AnimationPlayer;
    int32_t AnimationId = 0;
    int32_t AnimationTarget = 0;
    int32_t AnimationCounter = 0;
    bool Playing = false;

    // Battle start of the party: row fix-up, home positions, facing and
    // starting gauges. Runs after the troop's set-up.
    void SetupBattle();
    void UpdateFacing();
    // After the party changed during a battle.
    void RelayoutBattle();
    // target: party index, -1 every member, -2 the whole screen.
    void PlayAnimation(int animationId, bool mirror, int target);
    void StopAnimation();
    // Each battle frame: every present member's sprite, then the hero-side
    // animation with its flashes, shakes and timing sounds.
    void UpdateBattle();
    void ResetTurns();

    // Every database hero 1..n exists and is reset.
    void Reset();
    // The list's load, then heroes missing from the file at their database
    // defaults.
    void LoadFromStream(TReadStream& s) override;

    // Raise "Event script referenced a hero that does not exist.".
    TQelgPlayerItem* HeroAt(int index) const;
    TQelgPlayerItem* HeroById(int id) const;

private:
    void CreateMissing();
};

// The heroes. The save data creates, resets and frees them.
extern TQelgPlayer* QelgPlayer;

// Records of the database by id, or the table's "does not exist" message.
TQelItemItem& ItemRecordById(int itemId);
TQelSkillItem& SkillRecordById(int skillId);
TQelStatusItem& ConditionRecordById(int conditionId);

// Blocks of 16-bit little-endian values in save chunks: the values a block
// holds, at most `count` of them; a value appended.
std::vector<int32_t> ReadUInt16Block(const std::vector<uint8_t>& bytes, int32_t count);
void AppendUInt16(std::vector<uint8_t>& bytes, int32_t value);
