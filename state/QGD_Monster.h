#pragma once
// The monsters of the current battle: the troop (one member per member of
// the monster group being fought) and each monster as a battler bound to a
// database monster. Setting the troop up (who appears, the adjustment of the
// battle condition, positions, facing and starting time gauges), the
// monster's choice of action from its rated action patterns, transformation,
// the sprite's timers and drawing, and the battle animation played on the
// monster side.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "database/Catalog.h"
#include "graphics/GR_Animation.h"
#include "media/NimbraSheet.h"
#include "state/QGD_Unit.h"

class TQelgMonster;
class TQelMonsterItem;

class TQelgMonsterItem : public TQelgUnitItem {
public:
    explicit TQelgMonsterItem(int id);
    ~TQelgMonsterItem() override;

    int32_t MonsterId = 0;
    std::unique_ptr<TNimbraSheet> Sheet;          // transparent index 0
    std::unique_ptr<TNimbraSheet> MirroredSheet;  // the same mirrored
    int32_t BlinkTimer = 0;
    int32_t DeathFadeTimer = 0;
    int32_t EscapeTimer = 0;
    // The troop this monster belongs to (set by the troop); without one the
    // monster is a troop of its own.
    TQelgMonster* Troop = nullptr;

    // The base reset, then no monster, HP and SP 0, empty sheets, no flash
    // or timers, class 0, gauge 0 and a random floating phase 0..63.
    void Reset() override;

    // The database record (raises its "does not exist" message).
    TQelMonsterItem& Record() const;
    void SetMonster(int monsterId);
    void Transform(int monsterId);

    std::string GetName() override;
    int GetMaxHp() override;
    int GetMaxSp() override;
    int GetBaseAttack() override;
    int GetBaseDefense() override;
    int GetBaseSpirit() override;
    int GetBaseAgility() override;
    int GetHandAgility(int hand) override;
    int GetAttributeRank(int attributeId) override;
    int GetConditionRank(int conditionId) override;
    double GetCriticalRate() override;
    int GetHitRate() override;
    bool IsSameSide(TQelgUnitItem& other) override { return other.IsMonster(); }
    bool IsHero() override { return false; }
    bool IsMonster() override { return true; }
    void ChooseAutoAction() override;

    int GetExpReward();
    int GetGoldReward();
    int GetDropItem();
    int GetDropChance();

    void StartBlink(int frames) { BlinkTimer = frames; }
    void StartDeathFade() { DeathFadeTimer = 36; }
    void StartEscape() { EscapeTimer = 20; }
    bool IsVisible() const { return IsAlive() || DeathFadeTimer > 0 || EscapeTimer > 0; }
    int DrawOrderKey() const;

    // Own index in the troop (0 when it has none).
    int TroopIndex() const;
    // Whether a skill entry may be chosen with this scope: it has a target
    // it would affect.
    bool SkillHasTarget(int skillId);
    // The weight of each action entry (0 for those that cannot be chosen).
    std::vector<int> ActionWeights();

    // Once per battle frame, also outside the monster's turn.
    void UpdateBattle();
    void Draw(TNimbraBoard& board);
    void DrawAnimation(TNimbraBoard& board, TQelAnimationGraphic& player, int animationId, int frame);
    // Facing under a battle condition for the monster with k present
    // members before it.
    int FacingFor(int condition, int k);

private:
    void LoadSheets();
    int TroopSize() const;
    TQelgUnitItem* TroopMember(int index) const;
    // Index of a random living party member (0 when none lives).
    int RandomLivingHero() const;
    bool ConditionHolds(const class TQelMonsterActItem& act);
};

class TQelgMonster : public TCatalogOf<TQelgMonsterItem> {
public:
    TQelgMonster();

    bool Playing = false;
    TQelAnimationGraphic AnimationPlayer;
    int32_t AnimationId = 0;
    int32_t AnimationTarget = 0;  // member index, -1 all members, -2 the screen
    int32_t AnimationCounter = 0;
    int32_t GroupId = 0;

    void Reset();
    // By troop index; raises "Event script referenced a monster that does
    // not exist." when there is none.
    TQelgMonsterItem* MonsterAt(int index) const;
    // Battle start: fills the troop from the group and returns the battle
    // condition after the adjustment (also told to the battle scene).
    int SetupTroop(int groupId);
    void UpdateFacing();
    int AverageAgility();
    int AliveCount();
    void ResetTurns();
    void PlayAnimation(int animationId, bool mirror, int target);
    void UpdateBattle();

    // The battle condition now (none counts as 0).
    static int CurrentCondition();
};

// The one troop. Its owner is the save data; until that exists the main
// form creates and frees it with these.
extern TQelgMonster* QelgMonster;
void CreateMonsterTroop();
void FreeMonsterTroop();
