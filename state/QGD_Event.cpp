/*
 * Runs the events of the loaded map: each one picks a page by its conditions, copies that page's
 * look and movement into its character fields, and then moves or asks to be started. RefreshPage
 * is the point where a change of switches, variables or party reaches an event, and ApplyPage does
 * the copying when the page differs. A start is a request flag for the main interpreter, whereas a
 * parallel page is run here by the event's own interpreter. The list binds to the map file by
 * event id, so that file has to be loaded first.
 */
#include "state/QGD_Event.h"

#include "database/QD_Map.h"
#include "platform/IntMath.h"
#include "platform/Random.h"
#include "state/QGD_Map.h"
#include "state/QGD_Party.h"
#include "state/QGD_System.h"

namespace {

constexpr const char* kNoEvent = "Event script referenced an event that does not exist.";

// An operator outside 0 to 5 gives false, so a page with such a condition does not become active.
bool Compare(int32_t left, int32_t right, int op)
{
    switch (op) {
    case 0: return left == right;
    case 1: return left >= right;
    case 2: return left <= right;
    case 3: return left > right;
    case 4: return left < right;
    case 5: return left != right;
    default: return false;
    }
}

bool InterpreterLetsEventsMove()
{
    return !MainScripterIsRunning() || (QelgSystem && QelgSystem->EventsMoveDuringMessage);
}

}  // namespace

// Conditions whose flag is clear are ignored and the rest must all hold, so a page with no flags
// set qualifies at once. A timer condition holds when the seconds left are at or below the page's
// value: with 10 on the page, 10 passes and 11 fails.
bool PageConditionsHold(const TQelEventCondition& c)
{
    using C = TQelEventCondition;
    if ((c.Flags & C::cfSwitchA) && !(QelgSystem && QelgSystem->GetSwitch(c.SwitchA))) return false;
    if ((c.Flags & C::cfSwitchB) && !(QelgSystem && QelgSystem->GetSwitch(c.SwitchB))) return false;
    if ((c.Flags & C::cfVariable) &&
        !Compare(QelgSystem ? QelgSystem->GetVariable(c.VariableId) : 0, c.VariableValue, c.CompareOp))
        return false;
    if ((c.Flags & C::cfItem) && !PartyHasItem(c.ItemId)) return false;
    if ((c.Flags & C::cfHero) && !PartyHasMember(c.HeroId)) return false;
    if ((c.Flags & C::cfTimer1) && PartyTimerSeconds(0) > c.Timer1Seconds) return false;
    if ((c.Flags & C::cfTimer2) && PartyTimerSeconds(1) > c.Timer2Seconds) return false;
    return true;
}

TQelgEventItem::TQelgEventItem(int id) : TQelgCharacter(id), Scripter(CreateRegularScripter()) { Reset(); }

void TQelgEventItem::BindMapEvent() { MapEvent = QelMap ? QelMap->MapEvents.FindById(Id) : nullptr; }

void TQelgEventItem::Reset()
{
    TQelgCharacter::Reset();
    BindMapEvent();
    MapId = QelMap ? QelMap->Id : 0;
    if (MapEvent) {
        X = MapEvent->X;
        Y = MapEvent->Y;
    }
    StartRequest = false;
    PageRouteIndex = 0;
    StartedByKey = false;
    // Forgetting the page makes RefreshPage treat whatever it finds as new. Otherwise it would
    // return early on the same page and leave the fields just reset without that page's values.
    Page = nullptr;
    RefreshPage();
}

void TQelgEventItem::DescribeField(int id, TCatalogVarData& d, bool reading)
{
    switch (id) {
    case 101: d.SetBoolean(StartRequest, false); break;
    case 102: d.SetInteger(PageRouteIndex, 0); break;
    case 103: d.SetBoolean(StartedByKey, false); break;
    case 108:
        if (TCatalogBaseItem* record = ScripterRecord(Scripter.get())) d.SetRecord(*record);
        break;
    default: TQelgCharacter::DescribeField(id, d, reading); break;
    }
}

void TQelgEventItem::AfterLoad()
{
    TQelgCharacter::AfterLoad();
    BindMapEvent();
    // The page pointer is not saved, so it is chosen again from the present conditions. If that is
    // the page already bound, ApplyPage does not run and the loaded fields stand.
    RefreshPage();
    if (Page && (PageRouteIndex < 0 || PageRouteIndex > Page->MoveRoute.Count())) PageRouteIndex = 0;
}

TQelEventPageItem* TQelgEventItem::FindPage() const
{
    if (!MapEvent) return nullptr;
    // The search runs from the last page down, so when pages 1 and 3 both qualify, page 3 wins.
    for (int i = MapEvent->Pages.Count() - 1; i >= 0; --i) {
        TQelEventPageItem* page = MapEvent->Pages.ItemAt(i);
        if (PageConditionsHold(page->Condition)) return page;
    }
    return nullptr;
}

void TQelgEventItem::RefreshPage()
{
    TQelEventPageItem* candidate = FindPage();
    // With no page the event stays in the list but can be walked through, and a pending start is
    // dropped.
    if (!candidate) {
        StartRequest = false;
        Locked = false;
        Page = nullptr;
        Through = true;
        return;
    }
    // Staying on the same page must change nothing, or a refresh would cancel a pending start and
    // restart the parallel script.
    if (candidate == Page) return;
    TQelEventPageItem* old = Page;
    Page = candidate;
    ApplyPage(old);
}

void TQelgEventItem::ApplyPage(TQelEventPageItem* old)
{
    const TQelEventPageItem& p = *Page;
    const uint8_t facing = static_cast<uint8_t>(p.Facing > 3 ? 2 : p.Facing);
    StartRequest = false;
    Locked = false;
    SheetName = p.GraphicName;
    SheetIndex = p.GraphicIndex;
    // The direction survives a page change when both pages ask for the same facing and pattern, or
    // while a step is under way. An event that had turned therefore does not snap back.
    if (!IsMoving() && (!old || old->Facing != p.Facing || old->Pattern != p.Pattern)) Direction = Facing = facing;
    if (p.AnimationType == 4 || p.AnimationType == 5) Pattern = p.Pattern;
    Transparency = p.Transparent ? 3 : 0;
    Frequency = p.MoveFrequency;
    Layer = p.Layer;
    OverlapBlocks = p.NoOverlap != 0;
    AnimationType = p.AnimationType;
    Speed = p.MoveSpeed;
    ClampFields();
    FacingLocked = AnimationType >= 2 && AnimationType <= 4;
    if (FacingLocked) Facing = facing;
    const int wait = FrequencyWait(Frequency);
    // For type 1 the wait varies around the normal one: with a wait of 40, a draw of 0 gives 3 *
    // 40 / 5 = 24 and a draw of 3 gives 48.
    if (p.MoveType == 1)
        WaitLimit = (Random(4) + 3) * wait / 5;
    else if (p.MoveType == 6)
        WaitLimit = wait / 2;
    else
        WaitLimit = wait;
    // Pages with identical routes share the position, so the route carries on where it was.
    if (!old || !old->MoveRoute.SameCommands(p.MoveRoute)) PageRouteIndex = 0;
    // Undoes the forced pass-through that RefreshPage sets while no page qualifies.
    Through = ThroughRequested;
    ScripterReset(Scripter.get());
}

void TQelgEventItem::RequestStart()
{
    if (!Active || StartRequest || !Page || Page->Script.Count() <= 1) return;
    StartRequest = true;
    Locked = true;
    const int trigger = Page->Trigger;
    // Triggers 0 to 2 turn the event to face the hero. TurnToward changes Direction as well, so it
    // is put back afterwards and the event keeps its heading for later movement.
    if (trigger <= trTouching && !FacingLocked && AnimationType != 5 && QelgParty) {
        const uint8_t keep = Direction;
        TurnToward(QelgParty->X, QelgParty->Y);
        Facing = static_cast<uint8_t>(Direction & 3);
        Direction = keep;
    }
}

void TQelgEventItem::StartBy(bool byKey)
{
    StopCount = 0;
    RequestStart();
    StartedByKey = byKey;
}

// Covers events that share the hero's tile, which is why layer 1 is excluded; CheckBumpHero
// handles that layer from the neighbouring tile.
bool TQelgEventItem::CheckTouchHero()
{
    if (MainScripterIsRunning() || !QelgParty) return false;
    if (QelgParty->X != X || QelgParty->Y != Y || Layer == 1 || GetTrigger() != trTouching) return false;
    if (QelgParty->ForcedActive) return false;
    StartBy(false);
    return true;
}

bool TQelgEventItem::CheckBumpHero()
{
    if (MainScripterIsRunning() || !QelgParty || !QelgMap) return false;
    // Wrapping the target tile lets a bump count across the seam of a looping map.
    const int ax = QelgMap->WrapX(X + StepDX(Direction)), ay = QelgMap->WrapY(Y + StepDY(Direction));
    if (QelgParty->X != ax || QelgParty->Y != ay || Layer != 1 || GetTrigger() != trTouching) return false;
    StartBy(false);
    return true;
}

bool TQelgEventItem::Step(int direction)
{
    const bool started = TQelgCharacter::Step(direction);
    // A refused step may be the hero standing in the way. The result still reports the movement
    // alone, even if the bump started the event.
    if (!started) CheckBumpHero();
    return started;
}

void TQelgEventItem::UpdateFacing()
{
    if (Page && AnimationType != 5) TQelgCharacter::UpdateFacing();
}

// A forced route goes first, then automatic and touch starts, and the page's own movement comes
// last. That movement waits until StopCount reaches WaitLimit and is held back while the event is
// locked.
void TQelgEventItem::UpdateIdle()
{
    if (!Page) return;
    RunRoute(ForcedRoute, ForcedIndex, true);
    if (GetTrigger() == trAutomatic) {
        RequestStart();
        StartedByKey = false;
    }
    if (MoveRemaining > 0) return;
    CheckTouchHero();
    if (!Page || Locked || ForcedActive || Page->MoveType == 0 || StopCount < WaitLimit || !InterpreterLetsEventsMove())
        return;
    const int moveType = Page->MoveType;
    const int wait = FrequencyWait(Frequency);
    const uint8_t old = Direction;
    bool started = false;
    switch (moveType) {
    case 1: {
        // Draws of 8 and up rest for a random part of the wait. 0 and 1 turn left, 2 and 3 turn
        // right, 4 turns around, and 5 to 7 go straight on.
        const int r = Random(10);
        if (r >= 8) {
            StopCount = Random(WaitLimit);
            return;
        }
        if (r <= 1)
            TurnLeft();
        else if (r <= 3)
            TurnRight();
        else if (r == 4)
            TurnAround();
        started = Step(Direction);
        break;
    }
    case 2:
    case 3: {
        if (moveType == 2 && Direction != 0 && Direction != 2) Direction = 2;
        if (moveType == 3 && Direction != 1 && Direction != 3) Direction = 1;
        started = Step(Direction);
        // A blocked patrol does not reverse at once: with a wait of 40 it turns around when
        // StopCount reaches 60.
        if (!started && StopCount >= wait + 20) {
            TurnAround();
            started = Step(Direction);
        }
        break;
    }
    case 4:
    case 5: {
        if (!IsOnScreen()) {
            TurnRandom();
        } else {
            // On screen, 0 turns at random, 1 keeps the direction, and the remaining draws turn
            // toward or away from the hero.
            const int r = Random(10);
            if (r == 0)
                TurnRandom();
            else if (r >= 2) {
                if (moveType == 4)
                    TurnTowardHero();
                else
                    TurnAwayFromHero();
            }
        }
        started = Step(Direction);
        break;
    }
    case 6: RunRoute(Page->MoveRoute, PageRouteIndex, false); return;
    default: return;
    }
    if (!started) {
        // After a long block or a start request the count restarts and the new direction stays.
        // Otherwise the old direction returns, and StopCount is left alone so that the next update
        // tries again.
        if (StartRequest || StopCount >= wait + 60) {
            StopCount = 0;
        } else {
            Direction = old;
            if (!FacingLocked && old < 4) Facing = old;
        }
    } else {
        WaitLimit = moveType == 1 ? (Random(4) + 3) * wait / 5 : wait;
    }
}

void TQelgEventItem::Update()
{
    // The frame flag keeps a second call in the same frame from advancing the script and the
    // movement twice.
    if (!Active || !Page || UpdatedThisFrame) return;
    if (Page->Trigger == trParallel) {
        if (!ScripterIsRunning(Scripter.get())) ScripterStart(Scripter.get(), Id, Page->Script);
        ScripterUpdate(Scripter.get());
    }
    TQelgCharacter::Update();
}

void TQelgEventItem::Draw(TNimbraBoard& board)
{
    if (Page) TQelgCharacter::Draw(board);
}

// ================================================================ the list

TQelgEventItem* TQelgEvent::EventAt(int index) const { return RequireItem(ItemAt(index), kNoEvent); }

TQelgEventItem* TQelgEvent::EventById(int id) const { return RequireItem(FindById(id), kNoEvent); }

void TQelgEvent::RefreshPages()
{
    for (TQelgEventItem& e : *this) e.RefreshPage();
}

void TQelgEvent::LoadFromStream(TReadStream& s)
{
    // A mismatch leaves the stream unread and the events built by the map load in place.
    if (!QelgParty || !QelMap || QelgParty->MapSaveCounter != QelMap->MapSaveCount) return;
    TCatalogOf<TQelgEventItem>::LoadFromStream(s);
    // Events the map file no longer has are dropped; its events the save
    // lacks start fresh.
    for (int i = Count() - 1; i >= 0; --i)
        if (!ItemAt(i)->MapEvent) Items.erase(Items.begin() + i);
    for (TQelEventItem& e : QelMap->MapEvents) GetOrCreate(e.Id);
}
