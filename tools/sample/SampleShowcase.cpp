// The Hall of Scripts: its floor, its attendants and their scripts, and the
// stairs in the town that lead down to it. Each attendant runs the commands
// of one family and tells the player what they did.
#include "tools/sample/SampleShowcase.h"

#include <string>
#include <vector>

#include "database/QD_Event.h"
#include "database/QD_Map.h"
#include "tools/sample/Art.h"
#include "tools/sample/SampleGame.h"
#include "tools/sample/SampleScript.h"

namespace tools {

namespace {

// Command codes only the hall uses.
enum HallCode : int {
    // The enum is unscoped over int, so its names pass straight to ScriptWriter::line and can
    // stand in a plain int list, as the herald's permission loops do.
    kCmdMessageOptions = 10120,
    kCmdTimer = 10230,
    kCmdExp = 10410,
    kCmdLevel = 10420,
    kCmdParameter = 10430,
    kCmdSkills = 10440,
    kCmdEquipment = 10450,
    kCmdHeroSp = 10470,
    kCmdCondition = 10480,
    kCmdSimulatedAttack = 10500,
    kCmdClass = 1008,
    kCmdHeroName = 10610,
    kCmdHeroTitle = 10620,
    kCmdHeroGraphic = 10630,
    kCmdHeroFace = 10640,
    kCmdVehicleGraphic = 10650,
    kCmdSystemMusic = 10660,
    kCmdSystemSound = 10670,
    kCmdSystemGraphic = 10680,
    kCmdTransition = 10690,
    kCmdMemorizePlace = 10820,
    kCmdRecallPlace = 10830,
    kCmdRideVehicle = 10840,
    kCmdVehiclePosition = 10850,
    kCmdEventPosition = 10860,
    kCmdSwapEvents = 10870,
    kCmdTerrainId = 10910,
    kCmdEventId = 10920,
    kCmdEraseScreen = 11010,
    kCmdShowScreen = 11020,
    kCmdPan = 11060,
    kCmdMovePicture = 11120,
    kCmdHeroTransparency = 11310,
    kCmdFlashCharacter = 11320,
    kCmdCancelRoutes = 11350,
    kCmdFadeOutMusic = 11520,
    kCmdMemorizeMusic = 11530,
    kCmdPlayMemorizedMusic = 11540,
    kCmdInputKey = 11610,
    kCmdChipSet = 11710,
    kCmdPanorama = 11720,
    kCmdEncounterRate = 11740,
    kCmdSubstituteTile = 11750,
    kCmdTeleportTarget = 11810,
    kCmdAllowTeleport = 11820,
    kCmdEscapeTarget = 11830,
    kCmdAllowEscape = 11840,
    kCmdAllowSave = 11930,
    kCmdOpenMenu = 11950,
    kCmdAllowMenu = 11960,
    kCmdLabel = 12110,
    kCmdJumpToLabel = 12120,
    kCmdLoop = 12210,
    // Must close each kCmdLoop at the same indent; nothing in the writer's interface pairs the
    // two, so the quizmaster writes both lines itself with a nested() body between them.
    kCmdLoopEnd = 22210,
    kCmdBreakLoop = 12220,
    kCmdEndEvent = 12310,
    kCmdCallEvent = 12330,
    kCmdCommentMore = 22410,
    kCmdGameOver = 12420,
    kCmdReturnToTitle = 12510,
};

// Characters of the game the commands address.
constexpr int kParty = 10001, kThisEvent = kTargetThisEvent;
// Skills and conditions of the database the trainer uses.
constexpr int kSkillLight = 9, kConditionPoison = 2, kClassWarrior = 1, kClassMage = 2;
// Lower chips as the tile substitution counts them (tile id - 5000).
constexpr int kStoneChip = kChipStoneFloor - 5000, kWoodChip = kChipWoodFloor - 5000;

// Both names are kept as std::string because ScriptWriter::face takes a const std::string& and
// line() takes its text as a string.
const std::string kTownFaces(kFaceSetTown);
const std::string kHeroFaces(kFaceSetHeroes);

// An attendant who stands still and faces the visitor; its first page.
TQelEventPageItem& attendant(TQelMap& map, const std::string& name, int x, int y, std::string_view sheet, int index)
{
    // Only the page is handed back, so an event that needs a second page, such as the quizmaster,
    // has to call addEvent and addPage itself.
    TQelEventItem& e = addEvent(map, name, x, y);
    TQelEventPageItem& p = addPage(e, 1);
    setLook(p, sheet, index, kFaceDown, kMoveNone, kTriggerKey, kLayerSame);
    return p;
}

// A variable set to another variable plus a constant.
void offset(ScriptWriter& w, int target, int source, int add)
{
    // Operation 0 with source 1 copies the source variable, then operation 1 with source 0 adds
    // the constant. With source at 7 and add 1, target ends at 8 and source stays 7, provided the
    // two ids differ.
    w.variable(target, 0, 1, source);
    w.variable(target, 1, 0, add);
}

// ------------------------------------------------------------ the attendants

// Timers: the timekeeper starts a race to the flag in the far corner.
void timekeeper(TQelMap& map, int x, int y)
{
    // The race is shared between this script and the flag event: timer 1 holds the time left and
    // kSwHallRace says that a race is on. Talking to the timekeeper again sets the timer back to
    // 20 seconds.
    TQelEventPageItem& p = attendant(map, "Timekeeper", x, y, kCharSetTown, kTownGuard);
    ScriptWriter w(p.Script);
    w.face(kTownFaces, kTownGuard);
    w.message({"Timekeeper: A race! Touch the flag", "in the far corner within 20 seconds.",
               "The timer counts down at the top."});
    w.line(kCmdTimer, "", {0, 0, 20, 0, 0, 0});  // timer 1 := 20 seconds
    w.line(kCmdTimer, "", {1, 0, 0, 1, 0, 0});   // start it, shown
    // Comes after the timer has been set and started. With the switch on while the timer still
    // stood at 0, the flag's third page would meet both its conditions and end the race at once.
    w.switches(kSwHallRace, kSwHallRace, 0);
    w.message({"Go!"});
    w.end();
}

// The three pages go from the loosest condition to the strictest: none, then the race switch, then
// the switch plus an expired timer. This counts on a later page whose conditions hold taking the
// place of an earlier one, so the order of the pages matters. Each page is filled in before the
// next addPage call, and no reference to an earlier page is used after it.
void raceFlag(TQelMap& map)
{
    using namespace hall;
    TQelEventItem& e = addEvent(map, "Race flag", kFlagX, kFlagY);
    TQelEventPageItem& idle = addPage(e, 1);
    setLook(idle, kCharSetObjects, kObjSparkle, kFaceDown, kMoveNone, kTriggerKey, kLayerBelow);
    idle.AnimationType = kAnimStepInPlace;
    ScriptWriter(idle.Script).message({"The finish of the timekeeper's race."}).end();
    // While the race runs, touching the flag ends it.
    TQelEventPageItem& race = addPage(e, 2);
    setLook(race, kCharSetObjects, kObjSparkle, kFaceDown, kMoveNone, kTriggerTouch, kLayerBelow);
    race.AnimationType = kAnimStepInPlace;
    race.Condition.Flags = TQelEventCondition::cfSwitchA;
    race.Condition.SwitchA = kSwHallRace;
    ScriptWriter w(race.Script);
    // Has to run before the timer is stopped below, as it takes the seconds left at the moment of
    // the touch. The message prints the variable by its number, 19, so that number and
    // kVarHallResult must stay the same.
    w.line(kCmdVariables, "", {0, kVarHallResult, kVarHallResult, 0, 7, 1});  // timer 1 in seconds
    // Asks for at least 1 second on the timer. With 6 left the player reads 6 and gets 50 gold;
    // with less than a full second the else text runs and no gold is paid.
    w.branch({2, 1, 0},
             [](ScriptWriter& t) {
                 t.sound("Fanfare", 90);
                 t.message({"Made it, with \\V[19] seconds to spare!", "Here are 50 gold."});
                 t.gold(50);
             },
             [](ScriptWriter& f) { f.message({"Just as the time ran out!"}); });
    // Done on both outcomes, outside the branch, so neither a win nor a near miss leaves the timer
    // running.
    w.line(kCmdTimer, "", {2, 0, 0, 0, 0, 0});
    // Turning the switch off makes the conditions of pages 2 and 3 fail, which brings the idle
    // page back. The prize can therefore be won once per start of the race.
    w.switches(kSwHallRace, kSwHallRace, 1);
    w.end();
    // The time is up before the flag was reached: a parallel page ends it.
    TQelEventPageItem& late = addPage(e, 3);
    setLook(late, kCharSetObjects, kObjSparkle, kFaceDown, kMoveNone, kTriggerParallel, kLayerBelow);
    // The timer condition alone would also hold when no race is on and the timer rests at 0; the
    // switch limits this page to a race in progress.
    late.Condition.Flags = TQelEventCondition::cfSwitchA | TQelEventCondition::cfTimer1;
    late.Condition.SwitchA = kSwHallRace;
    late.Condition.Timer1Seconds = 0;
    ScriptWriter l(late.Script);
    l.line(kCmdTimer, "", {2, 0, 0, 0, 0, 0});
    // The switch goes off before the message, so the page's own condition is already gone while
    // the text is shown. A parallel page whose condition kept holding would start over and
    // announce the end again.
    l.switches(kSwHallRace, kSwHallRace, 1);
    l.sound("Buzzer", 90);
    l.message({"Time's up! Ask the timekeeper", "for another try."});
    l.end();
}

// Hero growth: experience, levels, parameters, skills, equipment,
// conditions, class, HP and SP, and a simulated attack on the leader
// (the save crystal's common event shows the full recovery).
void trainer(TQelMap& map, int x, int y)
{
    // The commands name the hero by kHeroIdAren while the texts use \N[1], so the texts are only
    // right as long as that id is 1.
    TQelEventPageItem& p = attendant(map, "Trainer", x, y, kCharSetTown, kTownSmith);
    ScriptWriter w(p.Script);
    w.face(kTownFaces, kTownSmith);
    w.message({"Trainer: Let me put \\N[1]", "through the drill."});
    // The next four commands and the message after them belong together: 40 experience, one level,
    // 5 attack and the Light spell. A changed amount here needs the same change in the text.
    w.line(kCmdExp, "", {1, kHeroIdAren, 0, 0, 40, 1});
    w.line(kCmdLevel, "", {1, kHeroIdAren, 0, 0, 1, 1});
    w.line(kCmdParameter, "", {1, kHeroIdAren, 0, 2, 0, 5});
    w.line(kCmdSkills, "", {1, kHeroIdAren, 0, 0, kSkillLight});
    w.face(kTownFaces, kTownSmith);
    w.message({"Experience, a level, 5 attack", "and the Light spell for \\N[1]."});
    // A new class starts without equipment: the trainer dresses the hero
    // again from the inventory.
    w.line(kCmdClass, "", {1, kHeroIdAren, kClassMage, 0, 2, 0, 1});
    w.message({"\\N[1] studies as a mage for a day."});
    // The change back comes before the equipment commands, so the gear is put on the warrior and
    // is not lost to another change of class.
    w.line(kCmdClass, "", {1, kHeroIdAren, kClassWarrior, 0, 0, 0, 0});
    // One command is written per item, and it carries the item id without a slot. The three items
    // are the ones the message below lists.
    for (int item : {kItemShortSword, kItemLeatherShield, kItemLeatherArmor})
        w.line(kCmdEquipment, "", {1, kHeroIdAren, 0, 0, item});
    w.message({"A warrior again, with sword, shield", "and armour put back on."});
    // The ring has to be in the inventory before the next command can put it on, because equipping
    // draws from there.
    w.items(kItemSpeedRing, 1);
    w.line(kCmdEquipment, "", {1, kHeroIdAren, 0, 0, kItemSpeedRing});
    w.message({"\\N[1] wears a Ring of Speed", "for the rest of the lesson."});
    // The third parameter is the direction: 0 inflicts the condition here, 1 removes it in the
    // branch below.
    w.line(kCmdCondition, "", {1, kHeroIdAren, 0, kConditionPoison});
    // The branch checks that the hero really has the condition, so the poison texts are skipped if
    // it did not take. The cure is in the same branch, so poison from this lesson does not outlast
    // it.
    w.branch({5, kHeroIdAren, 6, kConditionPoison}, [](ScriptWriter& t) {
        t.message({"Oops, a poisoned blade!", "\\N[1] is poisoned."});
        t.line(kCmdCondition, "", {1, kHeroIdAren, 1, kConditionPoison});
        t.message({"...and cured again."});
    });
    w.message({"Now, a practice blow!"});
    // The last parameter names the variable that receives the damage, which the message below
    // prints as variable 19. The race uses the same variable, so the value is good only until the
    // next script writes it.
    w.line(kCmdSimulatedAttack, "", {1, kHeroIdAren, 30, 100, 50, 2, 1, kVarHallResult});
    w.sound("HeroHit", 90);
    w.message({"The blow deals \\V[19] damage."});
    // Here the third parameter is 1, for taking off, and the 4 names the slot in place of an item
    // id. The ring goes back to the inventory, which is why the last message can tell the player
    // to keep it.
    w.line(kCmdEquipment, "", {1, kHeroIdAren, 1, 4});  // the ring comes off
    // Restoring comes last, so it also makes up for the practice blow. The 999 is a flat amount
    // and not a percentage.
    w.line(kCmdHeroHp, "", {0, 0, 0, 0, 999});
    w.line(kCmdHeroSp, "", {0, 0, 0, 0, 999});
    w.message({"Health and spirit restored.", "Keep the ring!"});
    w.end();
}

// Looks and system settings: the tailor changes them, and puts them back.
void tailor(TQelMap& map, int x, int y)
{
    TQelEventPageItem& p = attendant(map, "Tailor", x, y, kCharSetTown, kTownWoman);
    ScriptWriter w(p.Script);
    w.face(kTownFaces, kTownWoman);
    w.message({"Tailor: A new look for you,", "or for the whole game?"});
    // Cancel mode counts choices from 1 while the body counts from 0. Mode 3 makes the cancel key
    // act as the third choice, "Leave", which reaches the body as i == 2 and falls into the final
    // else.
    w.choices({"Restyle everything", "Put it all back", "Leave"}, 3, [](ScriptWriter& c, int i) {
        if (i == 0) {
            // Each of the nine commands in this case has its counterpart in the next case, in the
            // same order. A restyling added here stays in the game for good unless the other case
            // gets a line to undo it.
            c.line(kCmdHeroName, "Sir Aren", {kHeroIdAren});
            c.line(kCmdHeroTitle, "Knight", {kHeroIdAren});
            c.line(kCmdHeroGraphic, std::string(kCharSetHeroes), {kHeroIdAren, kElderMan, 0});
            c.line(kCmdHeroFace, kHeroFaces, {kHeroIdAren, 2});
            // The 0 picks the boat, the same number the navigator uses to place it; only its
            // picture becomes the ship's.
            c.line(kCmdVehicleGraphic, std::string(kCharSetVehicles), {0, kVehicleShip});
            c.message({"Meet \\N[1] the Knight, in an old", "man's cloak; the boat now looks", "like a ship."});
            c.line(kCmdSystemMusic, std::string(kMusicCave), {0, 0, 100, 100, 50});
            c.line(kCmdSystemSound, "Chest", {1, 80, 100, 50});
            c.line(kCmdSystemGraphic, std::string(kSystemGraphic), {1, 1});
            c.line(kCmdTransition, "", {0, 2});
            c.message({"Battles play the cave tune, choices", "chime like chests, windows are", "tiled, letters serif, teleports", "fade another way."});
        } else if (i == 1) {
            // Nothing was saved before the restyling, so these are fixed values. They must agree
            // with the settings the game starts with, or "Everything is as it was" would not be
            // true.
            c.line(kCmdHeroName, "Aren", {kHeroIdAren});
            c.line(kCmdHeroTitle, "Swordsman", {kHeroIdAren});
            c.line(kCmdHeroGraphic, std::string(kCharSetHeroes), {kHeroIdAren, kHeroAren, 0});
            c.line(kCmdHeroFace, kHeroFaces, {kHeroIdAren, 0});
            c.line(kCmdVehicleGraphic, std::string(kCharSetVehicles), {0, kVehicleBoat});
            c.line(kCmdSystemMusic, std::string(kMusicBattle), {0, 0, 100, 100, 50});
            c.line(kCmdSystemSound, "Decision", {1, 80, 100, 50});
            c.line(kCmdSystemGraphic, std::string(kSystemGraphic), {0, 0});
            c.line(kCmdTransition, "", {0, 0});
            c.message({"Everything is as it was.", "Welcome back, \\N[1]."});
        } else {
            c.message({"Come back when you are bored", "of your clothes."});
        }
    });
    w.end();
}

// Places: memorize and recall, terrain and event ids, moving and swapping
// events, the boat carried in, boarded and sent back, teleports.
void navigator(TQelMap& map, int x, int y, int statueA, int statueB)
{
    using namespace hall;
    // The ids of the two statues come in as parameters, so both events must exist before this one
    // is written; addHallEvents creates them first.
    TQelEventPageItem& p = attendant(map, "Navigator", x, y, kCharSetTown, kTownMan);
    ScriptWriter w(p.Script);
    w.face(kTownFaces, kTownMan);
    // These three variables serve the whole script: the terrain lookup, the boat's position and
    // the return at the end. No command in between may write to them. The messages print them as
    // 11, 12 and 13, so the numbers and the constants must agree.
    w.line(kCmdMemorizePlace, "", {kVarHallMap, kVarHallX, kVarHallY});
    // The leading 1 means that the position is read from variables. The next command has 0 there
    // and takes its coordinates as plain numbers.
    w.line(kCmdTerrainId, "", {1, kVarHallX, kVarHallY, kVarHallTerrain});
    // Looks up a cell, not a statue, so it has to run before the next command moves the statue
    // away.
    w.line(kCmdEventId, "", {0, kStatueAX, kStatueAY, kVarHallEvent});
    w.message({"Navigator: You stand on map \\V[11]", "at \\V[12],\\V[13], terrain \\V[15].",
               "The statue over there is event \\V[16]."});
    w.line(kCmdEventPosition, "", {statueA, 0, kStatueMovedX, kStatueMovedY, 3});
    // Swapping after the move leaves the first statue in its twin's place and the twin on the
    // kStatueMoved cell, as long as both started where addHallEvents put them.
    w.line(kCmdSwapEvents, "", {statueA, statueB});
    w.message({"I move that statue, then swap it", "with its twin."});
    // The boat is set down below the visitor, who turns and boards it.
    offset(w, kVarHallBelowY, kVarHallY, 1);
    // The 1 after the boat's number makes map, x and y variable ids. With the visitor at y 8,
    // kVarHallBelowY is 9 and the boat lies on the cell just below.
    w.line(kCmdVehiclePosition, "", {0, 1, kVarHallMap, kVarHallX, kVarHallBelowY});
    w.route(kParty, {kRouteFaceDown}, false, true);
    // Without this wait the script would go on while the turn is still pending, and boarding needs
    // the party to face the boat.
    w.line(kCmdWaitRoutes);
    w.message({"Here is the boat. All aboard!"});
    w.line(kCmdRideVehicle);
    w.message({"Row, row... and off again."});
    // The same command boards and leaves, so it must appear an even number of times; after an odd
    // number the party would still be aboard when the boat is sent away.
    w.line(kCmdRideVehicle);
    // The party is ashore by now. The 0 after the boat's number makes the rest plain values, and
    // the target is the landing defined in the field namespace.
    w.line(kCmdVehiclePosition, "", {0, 0, kMapField, field::kBoatX, field::kBoatY, 4});
    w.message({"The boat goes back to its landing.", "Now a hop across the hall..."});
    w.sound("Door", 70);
    w.teleport(kMapHall, kArriveX, kArriveY - 2, kGoUp);
    w.message({"...and back where you stood."});
    // Goes back to the cell memorized at the start. This works because the row below went into a
    // variable of its own and kVarHallY was left alone.
    w.line(kCmdRecallPlace, "", {kVarHallMap, kVarHallX, kVarHallY, kGoUp});
    w.end();
}

// Screen and characters: erase and show, pan, a moving picture, the hidden
// hero, a flash on the stagehand and a dance cut short.
void stagehand(TQelMap& map, int x, int y)
{
    TQelEventPageItem& p = attendant(map, "Stagehand", x, y, kCharSetHeroes, kBoy);
    ScriptWriter w(p.Script);
    // The message position is a setting that lasts beyond this script, so it is put back before
    // the last message.
    w.line(kCmdMessageOptions, "", {0, 0, 0, 0});  // opaque, at the top
    w.message({"Stagehand: Lights out!"});
    w.line(kCmdEraseScreen, "", {0});
    w.wait(10);
    // Every erased screen needs a matching show, or the player would be left in the dark.
    w.line(kCmdShowScreen, "", {0});
    w.message({"And on again. Now a look at", "the other end of the hall."});
    w.line(kCmdPan, "", {2, kFaceLeft, 4, 4, 1});
    w.wait(5);
    // The first parameter tells the two pans apart: 2 moves the view away, 3 brings it back to the
    // party.
    w.line(kCmdPan, "", {3, 0, 0, 4, 1});
    // Show, move and erase all address picture 1. It starts at 160,120 and travels to 250,70, and
    // the erase keeps it from staying on the screen.
    w.line(kCmdShowPicture, std::string(kPictureNames[1]), {1, 0, 160, 120, 0, 100, 0, 1, 100, 100, 100, 100, 0, 0});
    w.line(kCmdMovePicture, "", {1, 0, 250, 70, 0, 150, 40, 0, 100, 100, 100, 100, 1, 8, 20, 1});
    w.line(kCmdErasePicture, "", {1});
    w.message({"A picture flew by. Now watch", "yourself vanish..."});
    w.line(kCmdHeroTransparency, "", {0});
    w.wait(10);
    // Undoes the hiding above; the 0 there hides the party and the 1 here shows it again.
    w.line(kCmdHeroTransparency, "", {1});
    w.line(kCmdFlashCharacter, "", {kThisEvent, 31, 31, 0, 31, 5, 1});
    // The route repeats, so it never finishes by itself. Waiting for routes would not return here,
    // which is why a fixed wait of 15 tenths and a cancel follow.
    w.route(kThisEvent, {kRouteFaceLeft, kRouteWait, kRouteFaceRight, kRouteWait}, true, true);
    w.wait(15);
    w.line(kCmdCancelRoutes);
    w.line(kCmdMessageOptions, "", {0, 2, 0, 0});  // back at the bottom
    w.message({"...and my little dance is cut short."});
    w.end();
}

// Music: another tune, the one before it again, a fade-out.
void bard(TQelMap& map, int x, int y)
{
    TQelEventPageItem& p = attendant(map, "Bard", x, y, kCharSetHeroes, kGirl);
    ScriptWriter w(p.Script);
    // Must come before the lullaby starts, since it stores the tune that is playing now. The
    // script recalls that one stored tune twice.
    w.line(kCmdMemorizeMusic);
    w.message({"Bard: Let me play you a lullaby."});
    w.music(kMusicInn, 500);
    w.wait(30);
    w.message({"And now the hall's own tune again."});
    w.line(kCmdPlayMemorizedMusic);
    w.wait(10);
    w.message({"Listen to it fade away..."});
    w.line(kCmdFadeOutMusic, "", {2000});
    // The fade takes 2000 ms and this wait 25 tenths, or 2.5 seconds, so there is half a second of
    // silence before the next sound.
    w.wait(25);
    w.sound("Thunder", 60);
    w.sound("(OFF)", 100);
    w.line(kCmdPlayMemorizedMusic);
    w.message({"...and come back."});
    w.end();
}

// Flow: a key-input quiz in a loop with a break and labels, a call of
// another page, calls of a common event, a comment, an early end.
void quizmaster(TQelMap& map, int x, int y)
{
    // Built without attendant() because the event itself is needed for the second page further
    // down.
    TQelEventItem& e = addEvent(map, "Quizmaster", x, y);
    TQelEventPageItem& p = addPage(e, 1);
    setLook(p, kCharSetTown, kTownPriest, kFaceDown, kMoveNone, kTriggerKey, kLayerSame);
    ScriptWriter w(p.Script);
    w.line(kCmdComment, "The quiz polls the keys each tenth of a second;");
    w.line(kCmdCommentMore, "label 1 is the timeout, label 2 the end.");
    w.face(kTownFaces, kTownPriest);
    w.message({"Quizmaster: Where does the sun rise?", "Press the arrow toward the east,",
               "within five seconds!"});
    w.noFace();
    // Both variables keep their values from an earlier visit. An old key would end the loop on its
    // first pass, and an old count would cut the time short.
    w.variable(kVarHallCount, 0, 0, 0);
    w.variable(kVarHallKey, 0, 0, 0);
    w.line(kCmdLoop);
    w.nested([&] {
        // Polls without waiting for a key, so the loop keeps turning and can count the time. No
        // key leaves 0 in the variable, which the next branch treats as no answer yet.
        w.line(kCmdInputKey, "", {kVarHallKey, 0, 1, 0, 0});
        w.branch({1, kVarHallKey, 0, 0, 5}, [](ScriptWriter& b) { b.line(kCmdBreakLoop); });
        w.wait(1);
        w.variable(kVarHallCount, 1, 0, 1);
        // Each pass waits one tenth and adds 1, so at 50 the five seconds are over. The jump
        // leaves the loop and skips the check of the answer.
        w.branch({1, kVarHallCount, 0, 50, 1}, [](ScriptWriter& b) { b.line(kCmdJumpToLabel, "", {1}); });
    });
    w.line(kCmdLoopEnd);
    // Reached only through the break, so some key was pressed; 3 is the right arrow and anything
    // else counts as wrong.
    w.branch({1, kVarHallKey, 0, 3, 0},
             [](ScriptWriter& t) {
                 t.sound("Fanfare", 90);
                 t.message({"East, to the right. Correct!"});
             },
             [](ScriptWriter& f) { f.message({"Not quite: east is to the right."}); });
    // Carries both answers past the "Too slow!" text, which is meant for the timeout alone.
    w.line(kCmdJumpToLabel, "", {2});
    w.line(kCmdLabel, "", {1});
    w.message({"Too slow!"});
    w.line(kCmdLabel, "", {2});
    // The leading 1 calls a page of an event on the map, here page 2 of this one; the leading 0 in
    // the next line calls a common event by its id.
    w.line(kCmdCallEvent, "", {1, kThisEvent, 2});
    w.line(kCmdCallEvent, "", {0, kCommonHealParty});
    w.message({"A common event healed you; here", "it is once more, called directly."});
    w.line(kCmdCallCommon, "", {kCommonHealParty});
    w.line(kCmdEndEvent);
    w.message({"(This line is never shown.)"});
    w.end();
    // The page the quiz calls; its condition never holds, so it is never
    // the event's own page.
    TQelEventPageItem& called = addPage(e, 2);
    setLook(called, kCharSetTown, kTownPriest, kFaceDown, kMoveNone, kTriggerKey, kLayerSame);
    called.Condition.Flags = TQelEventCondition::cfSwitchA;
    called.Condition.SwitchA = kSwHallNever;
    ScriptWriter c(called.Script);
    c.message({"(These words come from the", "quizmaster's second page.)", "Thanks for playing!"});
    c.end();
}

// A statue that crumbles and erases itself for as long as the hall stays.
void crumblingStatue(TQelMap& map, int x, int y)
{
    TQelEventItem& e = addEvent(map, "Crumbling statue", x, y);
    TQelEventPageItem& p = addPage(e, 1);
    setLook(p, kCharSetObjects, kObjBoulder, kFaceDown, kMoveNone, kTriggerKey, kLayerSame);
    p.AnimationType = kAnimFixed;
    ScriptWriter w(p.Script);
    w.message({"An old statue. It crumbles at", "your touch!"});
    w.line(kCmdShake, "", {3, 6, 4, 1, 0});
    w.line(kCmdEraseEvent);
    // Shown after the erase, so it relies on the running script carrying on when its event is
    // gone.
    w.message({"It stays gone until you leave", "the hall."});
    w.end();
}

// Map settings: tile substitution, the panorama, the tileset and the
// encounter rate.
void gardener(TQelMap& map, int x, int y)
{
    TQelEventPageItem& p = attendant(map, "Gardener", x, y, kCharSetTown, kTownFarmer);
    ScriptWriter w(p.Script);
    w.face(kTownFaces, kTownFarmer);
    w.message({"Gardener: What shall I do to", "the hall?"});
    w.choices({"A wooden floor", "The stone floor", "Open the sky", "Nothing"}, 4, [](ScriptWriter& c, int i) {
        if (i == 0) {
            c.line(kCmdSubstituteTile, "", {0, kStoneChip, kWoodChip});
            c.message({"Every stone tile turns to wood."});
        } else if (i == 1) {
            // The same pair as above in reverse, so the floor can be switched back and forth.
            c.line(kCmdSubstituteTile, "", {0, kWoodChip, kStoneChip});
            c.message({"Stone again, as it was."});
        } else if (i == 2) {
            c.line(kCmdPanorama, std::string(kPanoramaSky), {1, 0, 1, 2, 0, 0});
            c.line(kCmdChipSet, "", {1});
            c.line(kCmdEncounterRate, "", {0});
            c.message({"A drifting sky hangs behind the hall,", "the tiles are fresh from the", "tileset, and no monster comes here."});
        } else {
            c.message({"Suit yourself."});
        }
    });
    w.end();
}

// Destinations and menus: teleport and escape points, the four
// permissions, the main menu opened by a script.
void herald(TQelMap& map, int x, int y)
{
    TQelEventPageItem& p = attendant(map, "Herald", x, y, kCharSetTown, kTownInnkeeper);
    ScriptWriter w(p.Script);
    w.face(kTownFaces, kTownInnkeeper);
    // The destinations are set before the choices appear, so they take effect even if the visitor
    // picks "Nothing". The leading 0 adds a teleport point, and the 1 in the next line removes the
    // cave's.
    w.line(kCmdTeleportTarget, "", {0, kMapTown, town::kStartX, town::kStartY, 0, 0});
    w.line(kCmdTeleportTarget, "", {1, kMapCave});
    // One row above the gate: the gate is on row 29, so the party lands on row 28 inside the town.
    w.line(kCmdEscapeTarget, "", {kMapTown, town::kGateX, town::kGateY - 1, 0, 0});
    w.message({"Herald: Teleport spells now reach", "Brookhaven, and escapes lead to", "its gate. What else?"});
    w.choices({"Forbid travel and menus", "Allow everything", "Open the menu", "Nothing"}, 4,
              [](ScriptWriter& c, int i) {
                  if (i == 0) {
                      // The four permissions take the same single parameter, 0 to forbid and 1 to
                      // allow. Both loops must list the same commands, or the second choice would
                      // not lift every ban of the first.
                      for (int code : {kCmdAllowTeleport, kCmdAllowEscape, kCmdAllowSave, kCmdAllowMenu})
                          c.line(code, "", {0});
                      c.message({"Teleport, escape, saving and the", "menu are forbidden now."});
                  } else if (i == 1) {
                      for (int code : {kCmdAllowTeleport, kCmdAllowEscape, kCmdAllowSave, kCmdAllowMenu})
                          c.line(code, "", {1});
                      c.message({"Everything is allowed again."});
                  } else if (i == 2) {
                      c.message({"Here is the menu."});
                      c.line(kCmdOpenMenu);
                  } else {
                      c.message({"Farewell."});
                  }
              });
    w.end();
}

// Endings: a cursed altar that ends the game, or sends it to the title.
void cursedAltar(TQelMap& map, int x, int y)
{
    TQelEventItem& e = addEvent(map, "Cursed altar", x, y);
    TQelEventPageItem& p = addPage(e, 1);
    setLook(p, kCharSetObjects, kObjCrystal, kFaceDown, kMoveNone, kTriggerKey, kLayerSame);
    p.AnimationType = kAnimStepInPlace;
    ScriptWriter w(p.Script);
    w.message({"A cursed altar hums darkly.", "Lay your hand on it?"});
    w.choices({"Touch it", "Pray to go home", "Step back"}, 3, [](ScriptWriter& c, int i) {
        if (i == 0) {
            c.line(kCmdFlash, "", {31, 0, 0, 31, 5, 1, 0});
            c.message({"A curse! Your strength leaves you..."});
            // Ends the game, so the message has to come before it; the same holds for the return
            // to the title below.
            c.line(kCmdGameOver);
        } else if (i == 1) {
            c.message({"The altar sends you back to", "where every story starts."});
            c.line(kCmdReturnToTitle);
        } else {
            c.message({"Wise."});
        }
    });
    w.end();
}

// Returns the event and not its page, because the caller needs the Id for the navigator's
// commands.
TQelEventItem& statue(TQelMap& map, const std::string& name, int x, int y)
{
    TQelEventItem& e = addEvent(map, name, x, y);
    TQelEventPageItem& p = addPage(e, 1);
    setLook(p, kCharSetObjects, kObjBoulder, kFaceDown, kMoveNone, kTriggerKey, kLayerSame);
    p.AnimationType = kAnimFixed;
    ScriptWriter(p.Script).message({"A statue of the founder of", "Brookhaven."}).end();
    return e;
}

}  // namespace

void paintHall(TQelMap& map)
{
    using namespace hall;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const bool wall = x == 0 || x == kWidth - 1 || y < 2 || y == kHeight - 1;
            // The wall test comes first, so on row 2 the outermost cells stay wall and only the
            // cells between them get the base. The back wall fills rows 0 and 1, and the floor
            // starts at row 3.
            map.LowerLayer.SetTile(x, y, wall ? kChipInteriorWall : y == 2 ? kChipInteriorWallBase : kChipStoneFloor);
        }
    // The loop above sets every cell of the lower layer, so the mat has to be laid after it.
    map.LowerLayer.SetTile(kExitX, kExitY, kChipDoorMat);
    // The shelves stand just inside the side walls, on the first two floor rows; each is a top and
    // a bottom tile.
    for (int x : {1, kWidth - 2}) {
        map.UpperLayer.SetTile(x, 3, kUpperShelfTop);
        map.UpperLayer.SetTile(x, 4, kUpperShelfBottom);
    }
    for (int x : {6, 18}) map.UpperLayer.SetTile(x, kHeight - 2, kUpperPot);
}

void addHallEvents(TQelMap& map)
{
    using namespace hall;
    {
        TQelEventItem& e = addEvent(map, "Way up", kExitX, kExitY);
        TQelEventPageItem& p = addPage(e, 1);
        setLook(p, "", 0, kFaceDown, kMoveNone, kTriggerTouch, kLayerBelow);
        ScriptWriter w(p.Script);
        w.sound("Door", 80);
        // Arrives one row below the stairs. On the stairs themselves the party would stand on the
        // touch event that leads back down.
        w.teleport(kMapTown, town::kHallStairsX, town::kHallStairsY + 1, kGoDown);
        w.end();
    }
    {
        TQelEventPageItem& p = attendant(map, "Guide", kGuideX, kGuideY, kCharSetHeroes, kElderWoman);
        ScriptWriter w(p.Script);
        w.message({"Welcome to the Hall of Scripts!", "Each attendant shows one kind of",
                   "event command. Talk to them all."});
        w.end();
    }
    // Only the ids are kept, as plain ints, so no reference to a statue is held while further
    // events are added. Ids are handed out in order of creation, so moving these calls changes the
    // event numbers.
    const int statueA = statue(map, "Statue", kStatueAX, kStatueAY).Id;
    const int statueB = statue(map, "Twin statue", kStatueBX, kStatueBY).Id;
    timekeeper(map, kColumns[0], kRowA);
    trainer(map, kColumns[1], kRowA);
    tailor(map, kColumns[2], kRowA);
    navigator(map, kColumns[3], kRowA, statueA, statueB);
    stagehand(map, kColumns[4], kRowA);
    bard(map, kColumns[0], kRowB);
    quizmaster(map, kColumns[1], kRowB);
    crumblingStatue(map, kColumns[2], kRowB);
    gardener(map, kColumns[3], kRowB);
    herald(map, kColumns[4], kRowB);
    cursedAltar(map, kAltarX, kAltarY);
    raceFlag(map);
}

void addHallEntrance(TQelMap& townMap)
{
    // Replaces the tile already on that cell, so it has to run after the town's ground is painted.
    // The touch event goes on the same cell.
    townMap.LowerLayer.SetTile(town::kHallStairsX, town::kHallStairsY, kChipStairsDown);
    TQelEventItem& e = addEvent(townMap, "Stairs to the hall", town::kHallStairsX, town::kHallStairsY);
    TQelEventPageItem& p = addPage(e, 1);
    setLook(p, "", 0, kFaceDown, kMoveNone, kTriggerTouch, kLayerBelow);
    ScriptWriter w(p.Script);
    w.sound("Door", 80);
    w.teleport(kMapHall, hall::kArriveX, hall::kArriveY, kGoUp);
    w.end();
}

}  // namespace tools
