#pragma once
// The windows of the main menu that no other scene uses: the party panel,
// the target panel with its two headers, the teleport list, the equipment
// screen (parameter preview, slots and candidate list), the status screen,
// the party order screen and the end-game question.
//
// A window that owns sub-windows closes them with itself and draws them in
// its own Draw.
#include <array>
#include <cstdint>
#include <string>

#include "scenes/GameWindows.h"

class TQelgPlayerItem;
class TQelgSystem;
class TQelSound;

// What the menu scene and its windows share.
namespace menuwindows {
// One number through a printf format ("%4d", "/%4d", ": %2d" ...).
std::string Format(const char* format, int value);
int PartySize();
}  // namespace menuwindows

// The party panel: per member a band of 58 pixels with the face, name,
// title, level, condition, experience, HP and SP. Its cursor picks a hero.
class TQelMenuStatusWindow1 : public TQelWindow {
public:
    static constexpr int BandHeight = 58;

    void Open();
    void Draw() override;
};

// The party panel of item and skill targets, with the used item's or
// skill's name and count (or cost) in two headers to its left.
class TQelMenuStatusWindow2 : public TQelWindow {
public:
    TQelWindow NameHeader;
    TQelWindow CountHeader;

    void Open();
    void Refresh() override;
    void Close() override;
    void Draw() override;
};

// The teleport destinations (the escape point is not listed), two columns.
class TQelTeleportWindow : public TQelWindow {
public:
    void Open();
    void DrawItem(int x, int y, int index) override;
};

class TQelEquipWindow;

// The hero's attack, defence, spirit and agility before and after the
// candidate under the equipment list's cursor.
class TQelEquipSubWindow1 : public TQelWindow {
public:
    TQelEquipWindow* Owner = nullptr;
    int32_t BaseAttack = 0, BaseDefense = 0, BaseSpirit = 0, BaseAgility = 0;

    void Open(TQelEquipWindow* owner);
    void Refresh() override;
    void ShowNewValues();
};

// The five equipment slots with their items; the cursor moves over them.
class TQelEquipSubWindow2 : public TQelWindow {
public:
    TQelEquipWindow* Owner = nullptr;

    void Open(TQelEquipWindow* owner);
    void Refresh() override;
};

// The five slot labels and item names of a hero at (8, 16 i + 8) and
// (68, 16 i + 8) of a window: the slot list and the status screen share it.
void DrawEquipmentSlots(TQelWindow& window, TQelgPlayerItem& hero);

// The equipment screen: a two-column list of the inventory items that fit
// the chosen slot, the empty choice last.
class TQelEquipWindow : public TQelWindow {
public:
    TQelHelpWindow HelpWindow;
    TQelEquipSubWindow1 ParamWindow;
    TQelEquipSubWindow2 SlotWindow;
    int32_t Hero = 0;  // hero id
    int32_t Slot = 0;  // 0..4
    std::array<int32_t, 5> SavedEquipment{};
    int32_t PreviewIndex = -1;  // candidate last previewed; -1 none

    TQelgPlayerItem& HeroItem() const;
    void Open(int hero);
    void Refresh() override;
    void DrawItem(int x, int y, int index) override;
    void UpdateHelp();
    void Update() override;
    void Close() override;
    void Draw() override;

private:
    void RestoreSavedEquipment();
    void SwitchHero(int step);
};

class TQelStatusViewWindow;

class TQelStatusViewHpWindow : public TQelWindow {
public:
    TQelStatusViewWindow* Owner = nullptr;
    void Open(TQelStatusViewWindow* owner);
};

class TQelStatusViewAbilityWindow : public TQelWindow {
public:
    TQelStatusViewWindow* Owner = nullptr;
    void Open(TQelStatusViewWindow* owner);
};

class TQelStatusViewEquipWindow : public TQelWindow {
public:
    TQelStatusViewWindow* Owner = nullptr;
    void Open(TQelStatusViewWindow* owner);
};

// The status screen of one hero: row, name, class, title, condition and
// level with the face, beside HP/SP/experience, parameters and equipment.
class TQelStatusViewWindow : public TQelWindow {
public:
    int32_t Hero = 0;  // hero id
    TQelStatusViewHpWindow HpWindow;
    TQelStatusViewAbilityWindow AbilityWindow;
    TQelStatusViewEquipWindow EquipmentWindow;

    TQelgPlayerItem& HeroItem() const;
    void Open(int hero);
    void Update() override;
    void Close() override;
    void Draw() override;
};

// The party order screen: the members are picked one by one into the new
// order, then confirmed or redone.
class TQelSortWindow : public TQelWindow {
public:
    TQelWindow NewOrderWindow;
    TQelWindow ConfirmWindow;
    std::array<int32_t, 4> Candidates{};  // hero ids, 0 = taken
    std::array<int32_t, 4> Picked{};
    std::array<int32_t, 4> PickedFrom{};  // party indices
    int32_t PickedCount = 0;
    bool Done = false;

    void Open();
    void Restart();
    void Update() override;
    void Close() override;
    void Draw() override;

private:
    void RefreshBoth();
};

// The end-game question over its two answers.
class TQelEndWindow : public TQelWindow {
public:
    TQelWindow QuestionWindow;

    void Open();
    void Update() override;
    void Close() override;
    void Draw() override;
};
