/*
 * Moves the party over the map, and gathers in one place the questions the map asks about its
 * heroes. Update runs the base character's frame, then settles boarding or leaving, drags the
 * vehicle along, glides the camera and notes the menu key; UpdateIdle acts on such notes one at a
 * time. Vehicle state is spread over VehicleKind, Boarding, InVehicle and Leaving, which must
 * change together. The camera rests on one relation, scroll equals 256 times the tile minus the
 * pan, so pan and map scroll are changed in step. Random battles are rolled on a step but fought
 * on a later standing turn.
 */
#include "state/QGD_Party.h"

#include <algorithm>
#include <cstdlib>

#include "database/QD_ChipSet.h"
#include "database/QD_Database.h"
#include "database/QD_Map.h"
#include "database/QD_MapTree.h"
#include "database/QD_MonGroup.h"
#include "database/QD_System.h"
#include "media/MultiInput.h"
#include "platform/IntMath.h"
#include "platform/Random.h"
#include "scenes/GameWindows.h"
#include "scenes/QS_Battle.h"
#include "scenes/QS_Field.h"
#include "state/QGD_CommonEvent.h"
#include "state/QGD_Map.h"
#include "state/QGD_PartyInfo.h"
#include "state/QGD_Player.h"
#include "state/QGD_Screen.h"
#include "state/QGD_Ship.h"
#include "state/QGD_System.h"
#include "state/StartupFlags.h"
#include "state/ScripterLink.h"

TQelgParty* QelgParty = nullptr;

// ------------------------------------------------- the party's heroes

int PartyMemberCount() { return QelgPartyInfo ? QelgPartyInfo->MemberCount() : 0; }
bool PartyHasMember(int heroId) { return QelgPartyInfo && QelgPartyInfo->HasMember(heroId); }
bool PartyHasItem(int itemId) { return QelgPartyInfo && QelgPartyInfo->HasItem(itemId); }

// Timer 0 is the first timer and every other number reads the second.
int PartyTimerSeconds(int which)
{
    if (!QelgPartyInfo) return 0;
    return which == 0 ? QelgPartyInfo->GetTimer1Seconds() : QelgPartyInfo->GetTimer2Seconds();
}

void PartyCountStep()
{
    if (QelgPartyInfo) QelgPartyInfo->CountStep();
}

void PartyApplyStepConditionEffects()
{
    for (int i = 0; i < PartyMemberCount(); ++i)
        if (TQelgPlayerItem* hero = QelgPartyInfo->MemberAt(i)) hero->ApplyStepConditionEffects();
}

// Only members actually damaged are counted, since the count decides how the step flashes and
// sounds in ApplyTerrainStep.
int PartyApplyTerrainDamage(int damage)
{
    int hurt = 0;
    for (int i = 0; i < PartyMemberCount(); ++i) {
        TQelgPlayerItem* hero = QelgPartyInfo->MemberAt(i);
        if (!hero) continue;
        // A value of -5 heals 5 points. Healing ignores terrain protection and leaves the count
        // alone.
        if (damage < 0) {
            hero->HealHp(-damage);
        } else if (!hero->ProtectsFromTerrain() && hero->Hp > 0) {
            // The floor wears a hero down but does not kill, as the
            // conditions' step damage does not.
            hero->DamageHp(damage, false);
            ++hurt;
        }
    }
    return hurt;
}

bool PartyLeaderSprite(std::string& name, int& index, bool& transparent)
{
    TQelgPlayerItem* leader = QelgPartyInfo ? QelgPartyInfo->MemberAt(0) : nullptr;
    // The outputs are filled even for an empty party, so RefreshGraphic can use them without
    // looking at the result.
    if (!leader) {
        name.clear();
        index = 0;
        transparent = false;
        return false;
    }
    name = leader->GetCharSetName();
    index = leader->GetCharSetIndex();
    transparent = leader->GetCharSetTransparency() != 0;
    return true;
}

// --------------------------------------------------------------- walker

namespace {

constexpr int kPanSpeed[6] = {4, 8, 16, 32, 64, 128};

bool MessageShown() { return MessageWindowInstance && MessageWindowInstance->IsVisible(); }
bool TestPlayCtrlHeld() { return TestPlayMode && (HeldButtons() & IB_CTRL) != 0; }

// Goes from the lower tile to its terrain id in the chip set and from there to the terrain record.
// Callers must expect nullptr, as the map, its chip set or the terrain table may be absent.
const TQelGroundItem* GroundAt(int x, int y)
{
    if (!QelgMap || !QelgMap->ChipSet || !QelGround) return nullptr;
    return QelGround->FindById(QelgMap->ChipSet->TerrainOf(QelgMap->LowerTileAt(x, y)));
}

// Brings a difference in sub-steps into -128 * size .. 128 * size on a
// looping axis of `size` tiles.
int64_t AroundZero(int64_t d, bool loops, int size)
{
    // With 20 looping tiles the span is 5120. A difference of 4864 (19 tiles one way) becomes
    // -256, one tile the other way, so the camera takes the short way over the seam.
    if (!loops || size <= 0) return d;
    const int64_t span = 256 * int64_t(size);
    while (d < -128 * int64_t(size)) d += span;
    while (d > 128 * int64_t(size)) d -= span;
    return d;
}

void StartEvent(TQelgEventItem& e, bool byKey)
{
    // An event that is asked to start cancels a random battle rolled on the same step, so the two
    // do not follow each other.
    if (QelgParty) QelgParty->BattlePending = false;
    e.RequestStart();
    e.StartedByKey = byKey;
}

}  // namespace

// Speeds outside 1..6 take the nearest end: 0 gives 4 and 9 gives 128.
int TQelgParty::PanSpeedOf(int speed) { return kPanSpeed[Clamp(speed, 1, 6) - 1]; }

void TQelgParty::Reset()
{
    // The base reset comes first so that the party's own values, such as Speed, have the last
    // word.
    TQelgCharacter::Reset();
    Speed = 4;
    Boarding = InVehicle = Leaving = false;
    VehicleKind = 0;
    SavedSpeed = 4;
    MenuRequested = false;
    CameraFollows = true;
    // Pan and target are set equal, which leaves EaseCamera nothing to glide.
    PanX = PanTargetX = CentreX;
    PanY = PanTargetY = CentreY;
    PanSpeed = 16;
    EncounterSum = 0;
    BattlePending = false;
    MapSaveCounter = DatabaseSaveCounter = 0;
}

// Ties each saved id to its field and default. The ids belong to the save format and must stay
// fixed, and the defaults should match Reset. Ids not listed here go to the base character.
void TQelgParty::DescribeField(int id, TCatalogVarData& d, bool reading)
{
    switch (id) {
    case 101: d.SetBoolean(Boarding, false); break;
    case 102: d.SetBoolean(InVehicle, false); break;
    case 103: d.SetInteger(VehicleKind, 0); break;
    case 104: d.SetBoolean(Leaving, false); break;
    case 105: d.SetInteger(SavedSpeed, 4); break;
    case 108: d.SetBoolean(MenuRequested, false); break;
    case 111: d.SetBoolean(CameraFollows, true); break;
    case 112: d.SetInteger(PanX, CentreX); break;
    case 113: d.SetInteger(PanY, CentreY); break;
    case 114: d.SetInteger(PanTargetX, CentreX); break;
    case 115: d.SetInteger(PanTargetY, CentreY); break;
    case 121: d.SetInteger(PanSpeed, 16); break;
    case 124: d.SetInteger(EncounterSum, 0); break;
    case 125: d.SetBoolean(BattlePending, false); break;
    case 131: d.SetInteger(MapSaveCounter, 0); break;
    case 132: d.SetInteger(DatabaseSaveCounter, 0); break;
    default: TQelgCharacter::DescribeField(id, d, reading); break;
    }
}

void TQelgParty::AfterLoad()
{
    TQelgCharacter::AfterLoad();
    // An unknown kind would leave Vehicle() without a meaningful answer, so the party counts as on
    // foot.
    if (VehicleKind < 0 || VehicleKind > 3) VehicleKind = 0;
    SavedSpeed = Clamp(SavedSpeed, 1, 6);
    // With a pan speed of 0 or less EaseCamera would never reach its target.
    PanSpeed = std::max(PanSpeed, 1);
}

void TQelgParty::LoadFromStream(TReadStream& s)
{
    TQelgCharacter::LoadFromStream(s);
    // The map load centres the pan; the saved one is put back.
    const int32_t px = PanX, py = PanY, tx = PanTargetX, ty = PanTargetY;
    if (QelgMap) QelgMap->LoadMap(true);
    PanX = px;
    PanY = py;
    PanTargetX = tx;
    PanTargetY = ty;
}

void TQelgParty::SaveToStream(TWriteStream& s)
{
    // The counters are saved fields themselves, so they must be set before the base class writes
    // the chunks. Without a loaded map or database the old value is kept.
    if (QelMap) MapSaveCounter = QelMap->MapSaveCount;
    if (QelSystem) DatabaseSaveCounter = QelSystem->SaveCount;
    TQelgCharacter::SaveToStream(s);
}

TQelgShip* TQelgParty::Vehicle() const { return VehicleOfKind(VehicleKind); }

bool TQelgParty::CollidesWith(TQelgCharacter& other, bool blockedTile)
{
    // The airship never blocks the party, which has to stand on its tile to board it.
    if (&other == QelgAirship) return false;
    return TQelgCharacter::CollidesWith(other, blockedTile);
}

bool TQelgParty::CanMove(int srcX, int srcY, int dstX, int dstY)
{
    // Only a party already aboard moves by the vehicle's rules; during the steps on and off,
    // InVehicle is false and the walker's own rules hold.
    if (InVehicle)
        if (TQelgShip* v = Vehicle()) return v->CanMove(srcX, srcY, dstX, dstY);
    return TQelgCharacter::CanMove(srcX, srcY, dstX, dstY);
}

void TQelgParty::ChangeGraphic(const std::string& name, int index)
{
    // A party that is riding or boarding passes the new sprite to its vehicle. RefreshGraphic
    // calls the base version directly to avoid this detour and reach the walker.
    if (VehicleKind != 0)
        if (TQelgShip* v = Vehicle()) {
            v->ChangeGraphic(name, index);
            return;
        }
    TQelgCharacter::ChangeGraphic(name, index);
}

void TQelgParty::Draw(TNimbraBoard& board)
{
    // Aboard, the vehicle is seen instead of the walker. While Boarding the walker still shows, as
    // the step onto the vehicle is not finished.
    if (!InVehicle && !Hidden) TQelgCharacter::Draw(board);
}

void TQelgParty::ResetAnimation()
{
    Pattern = 1;
    AnimCounter = 0;
}

void TQelgParty::RefreshGraphic()
{
    std::string name;
    int index = 0;
    bool transparent = false;
    PartyLeaderSprite(name, index, transparent);
    TQelgCharacter::ChangeGraphic(name, index);
    Transparency = transparent ? 3 : 0;
}

// ------------------------------------------------------------- position

void TQelgParty::SetPosition(int map, int x, int y)
{
    // Read before the base call, which replaces MapId; it tells a move within the map from a
    // change of map.
    const int oldMap = MapId;
    TQelgCharacter::SetPosition(map, x, y);
    EncounterSum = 0;
    MenuRequested = false;
    // The vehicle travels along, so a teleport does not part it from its riders.
    if (VehicleKind != 0)
        if (TQelgShip* v = Vehicle()) v->SetPosition(map, x, y);
    if (QelgMap) {
        if (map == oldMap) {
            // With the pan at its centre of 2304 and X at 20, the scroll is 5120 - 2304 = 2816, or
            // 11 tiles, which puts the party 9 tiles from the left edge. A panned camera keeps its
            // offset.
            QelgMap->SetScrollX(256 * int64_t(X) - PanX);
            QelgMap->SetScrollY(256 * int64_t(Y) - PanY);
            if (QelgPanorama) {
                QelgPanorama->SetOffsetX(QelgMap->ScrollX);
                QelgPanorama->SetOffsetY(QelgMap->ScrollY);
                QelgPanorama->AlignToMap();
            }
        } else {
            ResetAnimation();
            // The map is loaded before its settings are taken over, and MapId already names the
            // new map at this point.
            QelgMap->LoadMap(true);
            TakeOverMapSettings();
        }
    }
    RefreshGraphic();
}

void TQelgParty::TakeOverMapSettings()
{
    if (!QelMapTree || !QelgSystem) return;
    if (TQelMapTreeEntry* e = QelMapTree->InheritedEntry(MapId, TQelInherited::Music)) {
        if (e->MusicKind == MusicKindPlay) {
            // Aboard, the vehicle's music plays on and the new map's music is stored, to be heard
            // when the party gets off.
            if (InVehicle)
                QelgSystem->MusicBeforeBoarding.Assign(e->Music);
            else
                QelgSystem->PlayMusic(e->Music, false);
        }
    }
    QelgSystem->TeleportAllowed =
        QelMapTree->InheritedPermission(MapId, TQelInherited::Teleport, QelgSystem->TeleportAllowed);
    QelgSystem->EscapeAllowed = QelMapTree->InheritedPermission(MapId, TQelInherited::Escape, QelgSystem->EscapeAllowed);
    QelgSystem->SaveAllowed = QelMapTree->InheritedPermission(MapId, TQelInherited::Save, QelgSystem->SaveAllowed);
    if (const TQelMapTreeEntry* e = QelMapTree->InheritedEntry(MapId, TQelInherited::Backdrop)) {
        // Cleared first, so that an entry without a named backdrop lets StartRandomBattle fall
        // back to the terrain's own. If no entry is found, the former override stays.
        QelgSystem->BattleBackgroundOverride.clear();
        if (e->BackdropKind == BackdropKindName) QelgSystem->BattleBackgroundOverride = e->BackdropName;
    }
}

// ------------------------------------------------------------- standing

void TQelgParty::UpdateIdle()
{
    // The order of the checks below is the rule of precedence, and each early return keeps the
    // later ones from acting in the same turn. A rising or landing airship comes before
    // everything.
    if (UpdateAirshipAltitude()) return;
    RunRoute(ForcedRoute, ForcedIndex, true);
    if (MainScripterIsRunning()) {
        // A running script discards the menu request, so the menu does not pop up once the script
        // ends.
        MenuRequested = false;
        return;
    }
    if (ForcedActive || MessageShown()) return;
    // A due battle goes before the menu and uses up its request. StartRandomBattle may find
    // nothing to fight, and then the turn simply goes on.
    if (BattlePending) {
        MenuRequested = false;
        StartRandomBattle();
        if (QelgSystem && QelgSystem->SceneId == 2) return;
    }
    if (MenuRequested) {
        MenuRequested = false;
        if (QelgSystem) {
            QelgSystem->SceneId = 1;
            ResetAnimation();
            QelgSystem->PlaySound(QelgSystem->GetDecisionSound());
        }
        return;
    }
    // Checked while standing too, so an event that has moved onto the party's tile starts without
    // a step by the player.
    CheckEventsHere(TQelgEventItem::trTouching, false);
    if (QelgCommonEvent && QelgCommonEvent->AnyAutoStartReady()) return;
    // A step is held back while any event waits to start, including one requested just above.
    if (QelgMap)
        for (const TQelgEventItem& e : QelgMap->Events)
            if (e.StartRequest) return;
    // Ctrl in a test play lets the party walk through obstacles for this one step attempt; the
    // requested setting is put back right after it.
    Through = ThroughRequested || TestPlayCtrlHeld();
    const int held = MultiInputInstance ? MultiInputInstance->Direction : 0;
    bool started = false;
    // The input codes 8, 6, 2 and 4 become the directions 0 up, 1 right, 2 down and 3 left.
    switch (held) {
    case 2: started = Step(2); break;
    case 4: started = Step(3); break;
    case 6: started = Step(1); break;
    case 8: started = Step(0); break;
    default: break;
    }
    Through = ThroughRequested;
    // Only a step that really began counts, wears on the conditions and risks a battle; pushing
    // against a wall costs nothing.
    if (started) {
        PartyCountStep();
        PartyApplyStepConditionEffects();
        RollEncounter();
        return;
    }
    // A direction is held but no step began, so the party is pushing against what lies ahead, and
    // that counts as touching it.
    if (held != 0) {
        CheckEventsAhead(TQelgEventItem::trTouched, false);
        CheckEventsAhead(TQelgEventItem::trTouching, false);
    }
    // Boarding or leaving uses up the key press; otherwise one press would also talk to an event
    // nearby.
    if ((PressedButtons() & IB_DECISION) && !BoardOrLeaveVehicle()) {
        CheckEventsAhead(TQelgEventItem::trTouched, true);
        CheckEventsAhead(TQelgEventItem::trTouching, true);
        CheckEventsHere(TQelgEventItem::trDecisionKey, true);
        CheckEventsAhead(TQelgEventItem::trDecisionKey, true);
    }
}

void TQelgParty::Update()
{
    if (!Active || UpdatedThisFrame) return;
    TQelgCharacter::Update();
    // BoardOrLeaveVehicle only starts the step onto the vehicle. The party counts as aboard, with
    // the vehicle's speed, once that step has run out.
    if (Boarding && MoveRemaining == 0) {
        Boarding = false;
        InVehicle = true;
        Facing = 3;
        if (TQelgShip* v = Vehicle()) Speed = v->Speed;
    }
    if (Leaving && MoveRemaining == 0) Leaving = false;
    // Comes after the party's own movement, so the vehicle takes this frame's position and does
    // not trail behind.
    if (InVehicle)
        if (TQelgShip* v = Vehicle()) v->FollowParty(*this);
    EaseCamera();
    // The key is only noted here, even in mid-step; UpdateIdle opens the menu when the party next
    // stands.
    if ((PressedButtons() & IB_CANCEL) && QelgSystem && QelgSystem->MenuAllowed && !MessageShown() &&
        !MainScripterIsRunning())
        MenuRequested = true;
}

// Moves the pan towards its target by at most PanSpeed and scrolls the map the opposite way by the
// same amount, so the party's map position stays put. When the map refuses to scroll, the pan is
// taken back, or the two would drift apart.
void TQelgParty::EaseCamera()
{
    if (!QelgMap) return;
    if (PanTargetX < PanX) {
        const int old = PanX;
        PanX = std::max(PanX - PanSpeed, PanTargetX);
        if (!QelgMap->ScrollRight(old - PanX)) PanX = old;
    } else if (PanX < PanTargetX) {
        const int old = PanX;
        PanX = std::min(PanX + PanSpeed, PanTargetX);
        if (!QelgMap->ScrollLeft(PanX - old)) PanX = old;
    }
    if (PanTargetY < PanY) {
        const int old = PanY;
        PanY = std::max(PanY - PanSpeed, PanTargetY);
        if (!QelgMap->ScrollDown(old - PanY)) PanY = old;
    } else if (PanY < PanTargetY) {
        const int old = PanY;
        PanY = std::min(PanY + PanSpeed, PanTargetY);
        if (!QelgMap->ScrollUp(PanY - old)) PanY = old;
    }
}

// ---------------------------------------------------------------- moving

void TQelgParty::Advance(int n)
{
    // Jump state and distance are taken before the base call, which may end the jump.
    const bool wasJumping = Jumping;
    const int cols = X - JumpStartX, rows = Y - JumpStartY;
    TQelgCharacter::Advance(n);
    if (QelgMap && CameraFollows) {
        // The distance of the party from its place on the screen. Near the left edge of a map that
        // does not loop, with scroll 0, pan 2304 and X at 3, it is 768 - 2304 = -1536, so walking
        // right does not scroll yet. At X 10 it is 256 and the scroll follows.
        const int64_t dx = AroundZero(256 * int64_t(X) - QelgMap->ScrollX - PanX, QelgMap->LoopsHorizontally(),
                                      QelgMap->Width());
        const int64_t dy = AroundZero(256 * int64_t(Y) - QelgMap->ScrollY - PanY, QelgMap->LoopsVertically(),
                                      QelgMap->Height());
        if (wasJumping) {
            bool scrolledX = false, scrolledY = false;
            // A jump covers all its tiles in the time of one, so an amount n scrolls n times the
            // columns or rows: a jump of 3 columns scrolls 3n.
            if (dy > 0 && rows > 0) scrolledY = QelgMap->ScrollDown(n * rows);
            if (dx < 0 && cols < 0) scrolledX = QelgMap->ScrollLeft(n * -cols);
            if (dx > 0 && cols > 0) scrolledX = QelgMap->ScrollRight(n * cols);
            if (dy < 0 && rows < 0) scrolledY = QelgMap->ScrollUp(n * -rows);
            // A scroll of 2830 is 11.05 tiles and settles at 2816. An axis that did not scroll is
            // left as it is.
            if (!Jumping) {
                // The last frame of a jump overshoots; the scroll comes to
                // rest on whole tiles.
                if (scrolledX) QelgMap->SetScrollX(Round(QelgMap->ScrollX / 256.0) * 256);
                if (scrolledY) QelgMap->SetScrollY(Round(QelgMap->ScrollY / 256.0) * 256);
            }
        } else {
            const int h = StepDX(Direction), v = StepDY(Direction);
            if (h > 0 && dx > 0) QelgMap->ScrollRight(n);
            if (h < 0 && dx < 0) QelgMap->ScrollLeft(n);
            if (v > 0 && dy > 0) QelgMap->ScrollDown(n);
            if (v < 0 && dy < 0) QelgMap->ScrollUp(n);
        }
    }
    // Runs as the move ends, so events under the party start on arrival. A forced route passes
    // over them without starting any.
    if (!ForcedActive && MoveRemaining == 0) {
        CheckEventsHere(TQelgEventItem::trTouched, false);
        CheckEventsHere(TQelgEventItem::trTouching, false);
    }
}

bool TQelgParty::Step(int direction)
{
    if (MoveRemaining > 0) return false;
    const bool started = TQelgCharacter::Step(direction);
    // The airship does not touch the floor, so it is spared the damage and sound; boat and ship
    // are not.
    if (started && !(InVehicle && VehicleKind == TQelgShip::vkAirship)) ApplyTerrainStep();
    return started;
}

void TQelgParty::ApplyTerrainStep()
{
    const TQelGroundItem* ground = GroundAt(X, Y);
    if (!ground) return;
    int hurt = 0;
    if (ground->StepDamage != 0) {
        hurt = PartyApplyTerrainDamage(ground->StepDamage);
        for (int i = 0; i < hurt; ++i)
            if (QelgScreen) QelgScreen->StartFlash(31, 10, 10, 20, 6, 0);
    }
    // A sound marked for damage only stays silent when nobody was hurt, which includes terrain
    // that heals.
    const TQelSound& sound = ground->StepSound;
    if (!sound.FileName.empty() && sound.FileName != "(OFF)" && !(ground->SoundOnDamageOnly && hurt == 0) &&
        QelgSystem)
        QelgSystem->PlaySound(sound);
}

// --------------------------------------------------------------- events

bool TQelgParty::CheckEventsHere(int trigger, bool byKey)
{
    // From the airship no event on the ground can be started.
    if (!QelgMap || (InVehicle && VehicleKind == TQelgShip::vkAirship)) return false;
    bool started = false;
    for (TQelgEventItem& e : QelgMap->Events) {
        // Events on layer 1 are left to CheckEventsAhead; here only those on other layers, which
        // share the party's tile, are taken.
        if (!e.Active || !e.Page || e.X != X || e.Y != Y || e.Layer == 1 || e.GetTrigger() != trigger) continue;
        StartEvent(e, byKey);
        // The flag is read back because a request need not be granted.
        started = started || e.StartRequest;
    }
    return started;
}

bool TQelgParty::CheckEventsAhead(int trigger, bool byKey)
{
    if (!QelgMap || (InVehicle && VehicleKind == TQelgShip::vkAirship)) return false;
    int tx = X, ty = Y;
    // Touch triggers look one tile ahead only. The decision key reaches on across tiles whose
    // upper passability has bit 0x40, up to four tiles: with the party at 5 facing right, such a
    // tile at 6 and an event at 7, the second pass finds the event.
    for (int tiles = 0; tiles < 4; ++tiles) {
        tx = QelgMap->WrapX(tx + StepDX(Direction));
        ty = QelgMap->WrapY(ty + StepDY(Direction));
        bool started = false;
        for (TQelgEventItem& e : QelgMap->Events) {
            if (!e.Active || !e.Page || e.X != tx || e.Y != ty || e.Layer != 1 || e.GetTrigger() != trigger) continue;
            StartEvent(e, byKey);
            started = started || e.StartRequest;
        }
        if (started || trigger != TQelgEventItem::trDecisionKey) return started;
        if ((QelgMap->UpperPassabilityOf(QelgMap->UpperTileAt(tx, ty)) & 0x40) == 0) return false;
    }
    return false;
}

// ------------------------------------------------------------ encounters

void TQelgParty::RollEncounter()
{
    if (TestPlayCtrlHeld() || Airborne || !QelgMap) return;
    const int64_t steps = QelgMap->GetEncounterSteps();
    // Zero or fewer encounter steps turn random battles off for the map.
    if (steps <= 0) return;
    const TQelGroundItem* ground = GroundAt(X, Y);
    const int rate = ground ? ground->EncounterRate : 0;
    // The sum grows by the terrain's rate on each step and raises the chance in stages until a
    // battle comes. Terrain with rate 0 adds nothing and gives no chance at all.
    EncounterSum += rate;
    const int64_t sum = EncounterSum;
    double k;
    if (sum < 20 * steps)
        k = 1.0 / 16;
    else if (sum < 40 * steps)
        k = 1.0 / 8;
    else if (sum < 60 * steps)
        k = 1.0 / 4;
    else if (sum < 100 * steps)
        k = 1.0 / 2;
    else if (sum < 140 * steps)
        k = 2;
    else if (sum < 160 * steps)
        k = 4;
    else if (sum < 180 * steps)
        k = 8;
    else
        k = 16;
    // With 25 encounter steps and rate 100, the first step has sum 100, below 500, so k is 1/16
    // and p is 0.0025. On step 25 the sum is 2500, no longer below 100 * 25, so k is 2 and p is
    // 0.08.
    const double p = rate * (k / double(steps)) / 100.0;
    if (p * 65536 > Random(65536)) {
        EncounterSum = 0;
        BattlePending = true;
    }
}

void TQelgParty::StartRandomBattle()
{
    // Cleared before the early returns, so a battle that cannot take place is not tried again
    // every frame.
    BattlePending = false;
    if (!QelMapTree || !QelMonGroup) return;
    const int terrain = TerrainId();
    // Groups are listed once for each matching entry, so one that appears twice is twice as likely
    // to be picked.
    std::vector<int> candidates;
    for (const TQelMapTreeEntry* entry : QelMapTree->EncounterEntries(MapId, X, Y))
        for (const TQelEncountItem& enc : entry->Encounters) {
            const TQelMonGroupItem* group = QelMonGroup->FindById(enc.MonsterGroupId);
            if (group && group->AllowedOnTerrain(terrain)) candidates.push_back(enc.MonsterGroupId);
        }
    if (candidates.empty() || !BattleScene) return;
    const int pick = candidates[size_t(Random(static_cast<int>(candidates.size())))];
    BattleScene->MonsterGroupId = pick;
    BattleScene->Formation = 0;
    BattleScene->Condition = 0;
    // The map's own backdrop wins over the terrain's, and the terrain id is then passed as 0.
    if (QelgSystem && !QelgSystem->BattleBackgroundOverride.empty()) {
        BattleScene->BackdropName = QelgSystem->BattleBackgroundOverride;
        BattleScene->TerrainId = 0;
    } else {
        const TQelGroundItem* ground = QelGround ? QelGround->FindById(terrain) : nullptr;
        BattleScene->BackdropName = ground ? ground->Backdrop : std::string();
        BattleScene->TerrainId = terrain;
    }
    BattleScene->CanEscape = true;
    BattleScene->DefeatContinues = false;
    BattleScene->ByEvent = false;
    BattleScene->FirstStrike = Random(32) == 0;
    BattleScene->ResultTarget = nullptr;
    // Must come last, when all the battle's settings are in place.
    if (FieldScene) FieldScene->StartBattle();
}

// -------------------------------------------------------------- vehicles

void TQelgParty::PlayMusicBeforeBoarding()
{
    if (!QelgSystem) return;
    QelgSystem->MusicBeforeBoarding.FadeIn = 0;
    QelgSystem->PlayMusic(QelgSystem->MusicBeforeBoarding, false);
}

// Returns true when the key press was used for a vehicle. The cases are tried in order: land the
// airship, step off boat or ship, board the airship underfoot, board a boat or ship ahead.
bool TQelgParty::BoardOrLeaveVehicle()
{
    if (!QelgMap) return false;
    // Directions from 4 up are not among the four straight ones, so the facing decides which tile
    // is meant.
    const int dir = Direction >= 4 ? Facing : Direction;
    const int tx = QelgMap->WrapX(X + StepDX(dir)), ty = QelgMap->WrapY(Y + StepDY(dir));
    if (InVehicle && VehicleKind == TQelgShip::vkAirship) {
        TQelgShip* airship = QelgAirship;
        if (!airship || airship->Ascent > 0 || airship->Descent > 0) return false;
        Facing = 3;
        // Only begins the landing. UpdateAirshipAltitude counts this down and decides at the
        // bottom whether the party may get off.
        airship->Descent = 256;
        return true;
    }
    if (InVehicle) {
        TQelgShip* vehicle = Vehicle();
        if (!vehicle || !QelgMap->IsInside(tx, ty)) return false;
        // The target must be enterable from the vehicle's side and, by the loop below, free of
        // active events on layer 1.
        if (!QelgMap->IsPassable(tx, ty, Id, PassBitFor(tx, ty, X, Y))) return false;
        for (const TQelgEventItem& e : QelgMap->Events)
            if (e.Active && e.Page && e.Layer == 1 && e.X == tx && e.Y == ty) return false;
        vehicle->FaceLeft();
        // Cleared before the step, so that CanMove does not ask the vehicle about dry land. The
        // tile has been tested already, so the step itself goes through everything.
        InVehicle = false;
        Leaving = true;
        Speed = SavedSpeed;
        Through = true;
        Step(dir);
        Through = ThroughRequested;
        VehicleKind = 0;
        PlayMusicBeforeBoarding();
        return true;
    }
    TQelgShip* airship = QelgAirship;
    // The airship is boarded from its own tile while both stand still. No step is needed, so
    // InVehicle is set at once and Boarding is not used.
    if (airship && airship->MapId == MapId && airship->X == X && airship->Y == Y && !airship->IsMoving() &&
        !IsMoving()) {
        VehicleKind = TQelgShip::vkAirship;
        InVehicle = true;
        Facing = 3;
        airship->Ascent = 256;
        Airborne = airship->Airborne = true;
        SavedSpeed = Speed;
        Speed = airship->Speed;
        if (QelgSystem) {
            // The current music must be stored before the vehicle's replaces it; the same holds
            // for SavedSpeed and Speed above.
            QelgSystem->MusicBeforeBoarding.Assign(QelgSystem->CurrentMusic);
            QelgSystem->PlayMusic(QelgSystem->GetAirshipMusic(), false);
        }
        return true;
    }
    // Only leaving the party's own tile is tested. The vehicle's tile need not be walkable, which
    // is why the step below is made with Through set.
    if (!QelgMap->IsPassable(X, Y, Id, PassBitFor(X, Y, tx, ty))) return false;
    TQelgShip* chosen = nullptr;
    // If boat and ship share the tile, the ship is taken, being the later in the list.
    for (TQelgShip* v : {QelgBoat, QelgShip})
        if (v && v->MapId == MapId && v->X == tx && v->Y == ty) chosen = v;
    if (!chosen) return false;
    Through = true;
    Step(dir);
    Through = Hidden || ThroughRequested;
    Boarding = true;
    VehicleKind = chosen->ShipKind;
    SavedSpeed = Speed;
    if (QelgSystem) {
        QelgSystem->MusicBeforeBoarding.Assign(QelgSystem->CurrentMusic);
        QelgSystem->PlayMusic(chosen == QelgBoat ? QelgSystem->GetBoatMusic() : QelgSystem->GetShipMusic(), false);
    }
    return true;
}

// Gets the party off on the spot, with no step and no test of the tile. A party still Boarding is
// not affected.
void TQelgParty::ForceLeaveVehicle()
{
    if (!InVehicle) return;
    if (QelgAirship) QelgAirship->Descent = 0;
    InVehicle = false;
    // The vehicle is looked up before VehicleKind is cleared, as Vehicle() depends on it.
    if (TQelgShip* v = Vehicle()) v->FaceLeft();
    VehicleKind = 0;
    Speed = SavedSpeed;
    Airborne = false;
    if (QelgAirship) QelgAirship->Airborne = false;
    PlayMusicBeforeBoarding();
}

// The tile must have terrain that permits landing, no active event on any layer and no boat or
// ship, and at least one of the low four passability bits set in both its upper and lower tile.
bool TQelgParty::CanLandAirship()
{
    if (!QelgMap) return false;
    const TQelGroundItem* ground = GroundAt(X, Y);
    if (!ground || !ground->AirshipLanding) return false;
    for (const TQelgEventItem& e : QelgMap->Events)
        if (e.Active && e.Page && e.X == X && e.Y == Y) return false;
    for (const TQelgShip* v : {QelgBoat, QelgShip})
        if (v && v->MapId == MapId && v->X == X && v->Y == Y) return false;
    return (QelgMap->UpperPassabilityOf(QelgMap->UpperTileAt(X, Y)) & 15) != 0 &&
           (QelgMap->LowerPassabilityOf(QelgMap->LowerTileAt(X, Y)) & 15) != 0;
}

bool TQelgParty::UpdateAirshipAltitude()
{
    TQelgShip* airship = QelgAirship;
    if (!Airborne || !airship) return false;
    if (airship->Ascent > 0) {
        // A climb of 256 at 8 a call takes 32 calls; the descent runs at the same pace.
        airship->Ascent = std::max(airship->Ascent - 8, 0);
        return true;
    }
    if (airship->Descent <= 0) return false;
    airship->Descent = std::max(airship->Descent - 8, 0);
    if (airship->Descent > 0) return true;
    if (CanLandAirship()) {
        InVehicle = false;
        Facing = 2;
        VehicleKind = 0;
        Speed = SavedSpeed;
        Airborne = airship->Airborne = false;
        airship->FaceLeft();
        PlayMusicBeforeBoarding();
    } else {
        // Landing is refused only at the bottom, so the airship climbs again and the party stays
        // aboard.
        airship->Ascent = 256;
    }
    return true;
}

// ------------------------------------------------------------------- pan

void TQelgParty::StartPan(int direction, int tiles, int speed)
{
    const int64_t d = 256 * int64_t(tiles);
    auto add = [](int32_t& v, int64_t delta) {
        // Half the integer range leaves EaseCamera room to add the pan speed without overflow.
        v = static_cast<int32_t>(std::clamp<int64_t>(v + delta, INT32_MIN / 2, INT32_MAX / 2));
    };
    switch (direction) {
    case 0: add(PanTargetY, d); break;
    case 1: add(PanTargetX, -d); break;
    case 2: add(PanTargetY, -d); break;
    case 3: add(PanTargetX, d); break;
    default: break;
    }
    PanSpeed = PanSpeedOf(speed);
}

void TQelgParty::ReturnPan(int speed)
{
    // Only the target changes; EaseCamera glides back over the following frames.
    PanTargetX = CentreX;
    PanTargetY = CentreY;
    PanSpeed = PanSpeedOf(speed);
}

int TQelgParty::PanFramesLeft() const
{
    const int64_t speed = std::max(PanSpeed, 1);
    // Rounded up, since a last partial move still takes a frame: 100 units at speed 16 need 7.
    // Both axes move at once, so the longer one decides.
    const int64_t fx = (std::llabs(int64_t(PanTargetX) - PanX) + speed - 1) / speed;
    const int64_t fy = (std::llabs(int64_t(PanTargetY) - PanY) + speed - 1) / speed;
    return static_cast<int>(std::max(fx, fy));
}

// Setting pan and target together makes the change immediate, with no glide. The map's scroll is
// not touched here.
void TQelgParty::SetPanX(int v) { PanX = PanTargetX = v; }
void TQelgParty::SetPanY(int v) { PanY = PanTargetY = v; }
