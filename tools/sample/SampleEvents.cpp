// The sample game's events: the scripts of the map events, the common
// events and the troops' battle pages, written line by line as the editor
// lays them out (a head line, its body one indent deeper, its case lines
// and a closing line at the head's indent).
#include <initializer_list>
#include <string>
#include <vector>

#include "database/QD_Event.h"
#include "database/QD_Map.h"
#include "tools/sample/Art.h"
#include "tools/sample/SampleGame.h"
#include "tools/sample/SampleScript.h"

namespace tools {

// ------------------------------------------------------------ the writer

ScriptWriter& ScriptWriter::line(int code, std::string text, std::vector<int32_t> params)
{
    // Every script line of this writer passes through here and takes the current indent_, so the
    // nesting of a script depends only on nested() raising and lowering that count. Returning the
    // writer lets calls be chained.
    out_.Add(code, indent_, std::move(text), std::move(params));
    return *this;
}

// The first string opens a new message and the rest continue it, so one call makes one message:
// three strings give one kCmdShowMessage and two kCmdMessageMore lines. An empty list writes
// nothing.
ScriptWriter& ScriptWriter::message(std::initializer_list<std::string> lines)
{
    bool first = true;
    for (const std::string& l : lines) {
        line(first ? kCmdShowMessage : kCmdMessageMore, l);
        first = false;
    }
    return *this;
}

// The writer keeps no record of the face. It only writes a command, so a script that changes
// speaker has to call face() or noFace() again before the next message.
ScriptWriter& ScriptWriter::face(const std::string& sheet, int index, bool right)
{
    return line(kCmdSetFace, sheet, {index, right ? 1 : 0, 0});
}

ScriptWriter& ScriptWriter::noFace() { return line(kCmdSetFace, "", {0, 0, 0}); }

// The body runs while the script is being written, not during play: once per choice, with that
// choice's index, and it should write only the lines for that index. It gets this same writer, so
// its lines land between the case line and the next one, one indent deeper.
void ScriptWriter::choices(const std::vector<std::string>& texts, int cancelMode,
                           const std::function<void(ScriptWriter&, int)>& body)
{
    line(kCmdShowChoices, "", {cancelMode});
    const int count = static_cast<int>(texts.size());
    for (int i = 0; i < count; ++i) {
        line(kCmdChoiceCase, texts[static_cast<size_t>(i)], {i});
        nested([&] { body(*this, i); });
    }
    // Mode 5 gives cancelling a case of its own, with no text and the fixed index 4 however many
    // texts there are. Choices 0 to 3 may therefore come before it; a fifth text would also have
    // index 4. With two texts the body sees 0, 1 and then 4.
    if (cancelMode == 5) {
        line(kCmdChoiceCase, "", {4});
        nested([&] { body(*this, 4); });
    }
    line(kCmdChoiceEnd);
}

// The condition numbers are passed on unchanged as the head line's parameters. An empty otherwise
// function leaves out the kCmdElse line altogether, while the closing line is written in both
// cases.
void ScriptWriter::branch(std::vector<int32_t> condition, const std::function<void(ScriptWriter&)>& then,
                          const std::function<void(ScriptWriter&)>& otherwise, std::string text)
{
    line(kCmdBranch, std::move(text), std::move(condition));
    nested([&] { then(*this); });
    if (otherwise) {
        line(kCmdElse);
        nested([&] { otherwise(*this); });
    }
    line(kCmdBranchEnd);
}

// Works like branch(), but with the battle command codes and without an else part.
void ScriptWriter::battleBranch(std::vector<int32_t> condition, const std::function<void(ScriptWriter&)>& then)
{
    line(kCmdBattleBranch, "", std::move(condition));
    nested([&] { then(*this); });
    line(kCmdBattleBranchEnd);
}

// Lowers the indent again after the body, so the next case or closing line lines up with its head.
// Calls may be nested: a message inside a branch inside a choice ends up three levels deep when
// each level goes through here.
void ScriptWriter::nested(const std::function<void()>& body)
{
    ++indent_;
    body();
    --indent_;
}

// The first parameter tells a single switch (0) from a range (1). Turning on switch 5 alone gives
// {0, 5, 5, 0}, and switches 5 to 8 give {1, 5, 8, 0}. An op of 0 turns them on and 1 turns them
// off.
ScriptWriter& ScriptWriter::switches(int first, int last, int op) { return line(kCmdSwitches, "", {first == last ? 0 : 1, first, last, op}); }
ScriptWriter& ScriptWriter::variable(int id, int op, int source, int a, int b)
{
    // The id is written twice because the command takes a first and a last variable; here the
    // range is always a single one.
    return line(kCmdVariables, "", {0, id, id, op, source, a, b});
}
// The command stores direction and amount apart, so the sign is split off: gold(50) gives {0, 0,
// 50} and gold(-50) gives {1, 0, 50}. Zero counts as a gain of nothing.
ScriptWriter& ScriptWriter::gold(int amount) { return line(kCmdGold, "", {amount >= 0 ? 0 : 1, 0, amount >= 0 ? amount : -amount}); }
ScriptWriter& ScriptWriter::items(int item, int count)
{
    // Splits the sign as gold() does: two potions are written with a leading 0 and a count of 2,
    // and a count of -2 would give a leading 1 and a count of 2.
    return line(kCmdItems, "", {count >= 0 ? 0 : 1, 0, item, 0, count >= 0 ? count : -count});
}
ScriptWriter& ScriptWriter::joinParty(int hero) { return line(kCmdParty, "", {0, 0, hero}); }
ScriptWriter& ScriptWriter::teleport(int map, int x, int y, int direction) { return line(kCmdTeleport, "", {map, x, y, direction}); }
ScriptWriter& ScriptWriter::sound(std::string_view name, int volume) { return line(kCmdPlaySound, std::string(name), {volume, 100, 50}); }
ScriptWriter& ScriptWriter::music(std::string_view name, int fadeMs) { return line(kCmdPlayMusic, std::string(name), {fadeMs, 100, 100, 50}); }
ScriptWriter& ScriptWriter::wait(int tenths) { return line(kCmdWait, "", {tenths, 0}); }
ScriptWriter& ScriptWriter::route(int target, std::vector<int32_t> codes, bool repeat, bool skip)
{
    // Four leading parameters, then the move codes in order. A route of five codes therefore has
    // nine parameters, and a reader finds the first code at index 4.
    std::vector<int32_t> params = {target, 6, repeat ? 1 : 0, skip ? 1 : 0};
    params.insert(params.end(), codes.begin(), codes.end());
    return line(kCmdMoveRoute, "", std::move(params));
}
// Code 0 closes a script. It belongs after all nested blocks are closed, so that it stands at the
// outermost indent; the bodies given to choices() and branch() do not call it.
ScriptWriter& ScriptWriter::end() { return line(0); }

// ------------------------------------------------------------ map events

TQelEventItem& addEvent(TQelMap& map, const std::string& name, int x, int y)
{
    // Adds without looking for an event of the same name or place, so filling the same map twice
    // would give it two sets of events. The callers here finish with one event's references before
    // they add the next event.
    TQelEventItem* e = map.MapEvents.Add();
    e->Name = name;
    e->X = x;
    e->Y = y;
    return *e;
}

// Ids start at 1. Where an event has a second page, page 1 carries no condition and page 2 does,
// so the change of state relies on the higher page winning when both qualify.
TQelEventPageItem& addPage(TQelEventItem& event, int id)
{
    TQelEventPageItem* page = event.Pages.GetOrCreate(id);
    return *page;
}

// Sets the graphic, facing, movement type, trigger and layer together, and always puts the pattern
// at 1. Speed, frequency, animation type and condition are left alone, so callers set those
// themselves, and any change to a field written here must come after this call.
void setLook(TQelEventPageItem& page, std::string_view sheet, int index, int facing, uint8_t moveType,
             uint8_t trigger, uint8_t layer)
{
    page.GraphicName = std::string(sheet);
    page.GraphicIndex = index;
    page.Facing = static_cast<uint8_t>(facing);
    page.Pattern = 1;
    page.MoveType = moveType;
    page.Trigger = trigger;
    page.Layer = layer;
}

namespace {

// The page move types and the trigger the other events of the game do not
// use, and where the town's walkers start.
constexpr uint8_t kMoveVertical = 2, kMoveHorizontal = 3, kMoveTowardParty = 4, kMoveAwayFromParty = 5;
// Set on the child in the town, whose own movement brings it to the party. The doors use
// kTriggerTouch instead.
constexpr uint8_t kTriggerTouching = 2;
constexpr int kSentryX = 34, kSentryY = 12;  // the open lane east of the square
constexpr int kCartX = 10, kCartY = 17;      // the road's lower row
constexpr int kChildX = 30, kChildY = 15;
constexpr int kShyX = 24, kShyY = 18;  // in sight of the start

// Kept as std::string because face() takes a string by reference. Both are built during static
// initialisation, so the functions using them must not be called from another file's static
// initialisers.
const std::string kHeroFaces(kFaceSetHeroes);
const std::string kTownFaces(kFaceSetTown);

// A townsperson who says a few lines with a face (none for faceIndex -1);
// its page, for the callers that change how it moves.
TQelEventPageItem& talker(TQelMap& map, const std::string& name, int x, int y, std::string_view sheet, int index,
                          int faceIndex, uint8_t moveType, std::initializer_list<std::string> lines)
{
    TQelEventItem& e = addEvent(map, name, x, y);
    TQelEventPageItem& p = addPage(e, 1);
    setLook(p, sheet, index, 2, moveType, kTriggerKey, kLayerSame);
    // Default pace for a townsperson. Callers that want another one overwrite it through the
    // returned page, as the sentry and the child do.
    p.MoveFrequency = 3;
    p.MoveSpeed = 2;
    ScriptWriter w(p.Script);
    // The face set follows from the character sheet: people from the town sheet get town faces,
    // and any other sheet gets the hero faces. A caller has to pick faceIndex from the matching
    // set.
    if (faceIndex >= 0) w.face(sheet == kCharSetTown ? kTownFaces : kHeroFaces, faceIndex);
    w.message(lines);
    w.end();
    return p;
}

// A touch event under the hero that moves the party to another map.
void door(TQelMap& map, const std::string& name, int x, int y, int toMap, int toX, int toY, int direction,
          bool withSound)
{
    TQelEventItem& e = addEvent(map, name, x, y);
    TQelEventPageItem& p = addPage(e, 1);
    setLook(p, "", 0, 2, 0, kTriggerTouch, kLayerBelow);
    ScriptWriter w(p.Script);
    if (withSound) w.sound("Door", 80);
    w.teleport(toMap, toX, toY, direction);
    w.end();
}

// A treasure chest: opens once (its switch), then stays open.
void chest(TQelMap& map, const std::string& name, int x, int y, int sw, int item, int count, int goldAmount)
{
    TQelEventItem& e = addEvent(map, name, x, y);
    TQelEventPageItem& closed = addPage(e, 1);
    setLook(closed, kCharSetObjects, kObjChest, kFaceDown, 0, kTriggerKey, kLayerSame);
    closed.AnimationType = kAnimFixed;
    ScriptWriter w(closed.Script);
    w.sound("Chest", 90);
    // The lid opens: left, right, up are the opening states of the sheet.
    w.route(kTargetThisEvent, {kRouteFaceLeft, kRouteWait, kRouteFaceRight, kRouteWait, kRouteFaceUp}, false, true);
    // Holds the script until the lid has finished moving, so that the contents and the second
    // sound do not come while it is still opening.
    w.line(kCmdWaitRoutes);
    w.items(item, count);
    // An amount of 0 writes no gold command, and the message below then uses its other second
    // line. The town chest gives 50 and the cave chest 120, so both mention gold.
    if (goldAmount > 0) w.gold(goldAmount);
    w.sound("GetItem", 90);
    w.message({"Found a treasure!", goldAmount > 0 ? "There was gold inside as well." : "It is yours now."});
    // From here on page 2 qualifies, so a second press of the key reaches the empty chest and not
    // the contents again.
    w.switches(sw, sw, 0);
    w.end();
    TQelEventPageItem& open = addPage(e, 2);
    // Facing up is the last state of the opening route, so the chest looks the same when page 2
    // takes over. The fixed animation keeps the sheet's other states from showing as walking
    // frames.
    setLook(open, kCharSetObjects, kObjChest, kFaceUp, 0, kTriggerKey, kLayerSame);
    open.AnimationType = kAnimFixed;
    open.Condition.Flags = TQelEventCondition::cfSwitchA;
    open.Condition.SwitchA = sw;
    ScriptWriter o(open.Script);
    o.message({"The chest is empty."});
    o.end();
}

// A save crystal: heals through the common event, then offers to save.
void saveCrystal(TQelMap& map, int x, int y)
{
    TQelEventItem& e = addEvent(map, "Save crystal", x, y);
    TQelEventPageItem& p = addPage(e, 1);
    setLook(p, kCharSetObjects, kObjCrystal, kFaceDown, 0, kTriggerKey, kLayerSame);
    p.AnimationType = kAnimStepInPlace;
    ScriptWriter w(p.Script);
    // The healing comes before the question, so the party is healed even when the player declines
    // to save. The second choice writes nothing under its case line.
    w.line(kCmdCallCommon, "", {kCommonHealParty});
    w.message({"The crystal glows softly.", "Your wounds are healed.", "Record your journey?"});
    w.choices({"Save", "Not now"}, 2, [](ScriptWriter& c, int i) {
        if (i == 0) c.line(kCmdOpenSave);
    });
    w.end();
}

}  // namespace

// Adds to whatever the map already holds, in the order below. Positions come from the town
// constants, and the doors also use those of the house and the field, so moving a building there
// moves its events and the return points with it.
void addTownEvents(TQelMap& map)
{
    using namespace town;
    // 1. The opening scene: runs by itself once.
    {
        TQelEventItem& e = addEvent(map, "Opening", 1, 1);
        TQelEventPageItem& p = addPage(e, 1);
        setLook(p, "", 0, 2, 0, kTriggerAuto, kLayerBelow);
        ScriptWriter w(p.Script);
        w.music(kMusicTown, 1000);
        // Tints the screen for the letter; the second tint brings all four values back to 100 once
        // the picture is gone.
        w.line(kCmdTint, "", {120, 100, 80, 100, 0, 0});
        w.line(kCmdShowPicture, std::string(kPictureNames[0]), {1, 0, 160, 100, 0, 100, 0, 1, 100, 100, 100, 100, 0, 0});
        w.face(kHeroFaces, 0);
        w.message({"\\C[2]A letter from the elder:\\C[0]", "Come to Brookhaven square.", "Bring your friends.",
                   "The old cave stirs again."});
        // The 1 is the same picture number the letter was shown under, so the two must change
        // together.
        w.line(kCmdErasePicture, "", {1});
        w.line(kCmdTint, "", {100, 100, 100, 100, 10, 1});
        w.line(kCmdFlash, "", {31, 31, 31, 20, 5, 1, 0});
        w.face(kHeroFaces, 1, true);
        w.message({"Lysa: So this is Brookhaven.", "Let's find the elder, \\N[1]."});
        w.noFace();
        // Ends the scene for good. An automatic page starts again as long as it applies, so
        // without this switch the opening would repeat endlessly and the player would never get
        // control.
        w.switches(kSwIntroDone, kSwIntroDone, 0);
        w.end();
        TQelEventPageItem& done = addPage(e, 2);
        setLook(done, "", 0, 2, 0, kTriggerKey, kLayerBelow);
        done.Condition.Flags = TQelEventCondition::cfSwitchA;
        done.Condition.SwitchA = kSwIntroDone;
        // A short-lived writer is enough for a page that does nothing: its script is just the
        // closing line.
        ScriptWriter(done.Script).end();
    }
    // 2. The priest: choices, number input, weather.
    {
        TQelEventItem& e = addEvent(map, "Priest", kPriestX, kPriestY);
        TQelEventPageItem& p = addPage(e, 1);
        setLook(p, kCharSetTown, kTownPriest, 2, 0, kTriggerKey, kLayerSame);
        ScriptWriter w(p.Script);
        w.face(kTownFaces, kTownPriest);
        w.message({"Welcome, travellers.", "What brings you to me?"});
        // Cancel mode 5 calls the body a fifth time with index 4. Neither 3 nor 4 has a test of
        // its own, so cancelling and choosing "Nothing" both end in the last else and give the
        // same answer.
        w.choices({"A riddle", "Rain, please", "Clear skies", "Nothing"}, 5, [](ScriptWriter& c, int i) {
            if (i == 0) {
                c.message({"I think of a number from 1 to 9.", "Which is it?"});
                // The reply to a wrong guess shows the value through \\V[1], a number written out
                // in the text. If kVarGuess is ever renumbered, that text has to follow.
                c.line(kCmdInputNumber, "", {1, kVarGuess});
                // Compares the guess with the constant 7. The first function writes the lines for
                // a match, the second those for any other number.
                c.branch({1, kVarGuess, 0, 7, 0},
                         [](ScriptWriter& t) {
                             t.sound("Fanfare", 90);
                             t.message({"Seven! You are wise.", "Take this ether."});
                             t.items(kItemEther, 1);
                         },
                         [](ScriptWriter& f) { f.message({"No, I thought of seven.", "You guessed \\V[1]."}); });
            } else if (i == 1) {
                c.message({"Let the heavens weep."});
                c.line(kCmdTint, "", {80, 85, 100, 80, 20, 0});
                c.line(kCmdWeather, "", {1, 2});
                // The weather command and this switch are independent of each other, so each
                // choice changes both: rain with the switch on, clear skies with it off. Another
                // script that changes the weather should keep the pair in step.
                c.switches(kSwRain, kSwRain, 0);
            } else if (i == 2) {
                c.message({"The sun returns."});
                c.line(kCmdWeather, "", {0, 0});
                c.line(kCmdTint, "", {100, 100, 100, 100, 20, 0});
                c.switches(kSwRain, kSwRain, 1);
            } else {
                c.message({"Go in peace."});
            }
        });
        // Stands after the choices are closed, so every answer, cancelling included, reaches it.
        w.switches(kSwMetElder, kSwMetElder, 0);
        w.end();
    }
    // 3. The guard at the gate renames the leader.
    {
        TQelEventItem& e = addEvent(map, "Guard", kGateX - 2, kGateY - 1);
        TQelEventPageItem& p = addPage(e, 1);
        setLook(p, kCharSetTown, kTownGuard, 2, 0, kTriggerKey, kLayerSame);
        ScriptWriter w(p.Script);
        w.face(kTownFaces, kTownGuard);
        w.message({"Halt! Travellers must sign", "the gate book. Your name?"});
        // Has to come before the next message, which shows the new name through \\N[1]. The face
        // is set again afterwards for the guard's second speech.
        w.line(kCmdEnterName, "", {kHeroIdAren, 0, 1});
        w.face(kTownFaces, kTownGuard);
        w.message({"Very well, \\N[1]. Mind the wolves", "in the dark forest to the east."});
        w.end();
    }
    // 4. The item stall and 5. the smith: shops across a counter.
    {
        TQelEventItem& e = addEvent(map, "Shopkeeper", kItemShopX, kItemShopY);
        TQelEventPageItem& p = addPage(e, 1);
        setLook(p, kCharSetTown, kTownShopkeeper, 2, 0, kTriggerKey, kLayerSame);
        ScriptWriter w(p.Script);
        // Four leading parameters, then the ids of the goods in the order given; an item is added
        // to the stall by appending its id.
        w.line(kCmdShop, "", {0, 0, 0, 0, kItemPotion, kItemEther, kItemAntidote, kItemFeather, kItemLantern,
                               kItemThunderOrb, kItemFireBook});
        // The two outcomes are case lines at the shop line's indent, each with its own nested
        // body, and they need the closing line after them.
        w.line(kCmdShopTraded);
        w.nested([&] { w.message({"Come back soon!"}); });
        w.line(kCmdShopNotTraded);
        w.nested([&] { w.message({"Just looking? That's fine."}); });
        w.line(kCmdShopEnd);
        w.end();
    }
    {
        TQelEventItem& e = addEvent(map, "Smith", kSmithX, kSmithY);
        TQelEventPageItem& p = addPage(e, 1);
        setLook(p, kCharSetTown, kTownSmith, 2, 0, kTriggerKey, kLayerSame);
        ScriptWriter w(p.Script);
        // This shop reacts to no outcome, so it is a single line with neither case lines nor a
        // closing line.
        w.line(kCmdShop, "", {0, 1, 0, 0, kItemShortSword, kItemOakStaff, kItemGreatAxe, kItemMace, kItemBow,
                               kItemLeatherShield, kItemLeatherArmor, kItemRobe, kItemIronHelm, kItemFeatherCap,
                               kItemSpeedRing, kItemAmulet});
        w.end();
    }
    // 6. A chest behind the inn.
    chest(map, "Chest", kChestX, kChestY, kSwChestTown, kItemPotion, 2, 50);
    // 7. The save crystal on the square.
    saveCrystal(map, kCrystalX, kCrystalY);
    // 8. Doors.
    door(map, "Inn door", kInnDoorX, kInnDoorY, kMapHouse, house::kInnExitX, house::kExitY - 1, kGoUp, true);
    door(map, "Elder door", kElderDoorX, kElderDoorY, kMapHouse, house::kElderExitX, house::kExitY - 1, kGoUp, true);
    // The gate is two tiles wide and needs an event on each. Both lead to the same field tile, one
    // below the town's entrance there.
    for (int dx = 0; dx < 2; ++dx)
        door(map, "Town gate", kGateX + dx, kGateY, kMapField, field::kTownX, field::kTownY + 1, kGoDown, false);
    // 9. Townspeople.
    talker(map, "Woman", 12, 19, kCharSetTown, kTownWoman, kTownWoman, kMoveRandom,
           {"Lovely day, isn't it?", "The fountain was built by", "my grandfather."});
    talker(map, "Farmer", kFarmX + 3, kFarmY + 1, kCharSetTown, kTownFarmer, kTownFarmer, kMoveNone,
           {"The turnips are coming", "along nicely this year."});
    talker(map, "Boy", 24, 22, kCharSetHeroes, kBoy, -1, kMoveRandom, {"Race you to the well!"});
    talker(map, "Girl", 15, 9, kCharSetHeroes, kGirl, -1, kMoveRandom, {"Have you seen my cat?"});
    {
        // The man walks his own route along the road.
        TQelEventItem& e = addEvent(map, "Man", 8, 16);
        TQelEventPageItem& p = addPage(e, 1);
        // The kMoveRoute type is what puts the route filled in below to use; with another type the
        // list would have no effect.
        setLook(p, kCharSetTown, kTownMan, 1, kMoveRoute, kTriggerKey, kLayerSame);
        p.MoveFrequency = 4;
        p.MoveRoute.Repeat = true;
        p.MoveRoute.SkipImpossible = true;
        // Four steps of code 1 are matched by four of code 3, so a full round brings him back to
        // where he began. With uneven numbers the repeating route would drift a little further
        // along the road every round.
        for (int code : {1, 1, 1, 1, 23, 3, 3, 3, 3, 23}) {
            TQelMoveRouteItem c;
            c.Code = code;
            p.MoveRoute.Commands.push_back(c);
        }
        ScriptWriter w(p.Script);
        w.face(kTownFaces, kTownMan);
        w.message({"Back and forth, back and forth.", "A merchant's life!"});
        w.end();
    }
    // 10. Borin waits by the well and joins the party.
    {
        TQelEventItem& e = addEvent(map, "Borin", kWellX + 2, kWellY + 1);
        TQelEventPageItem& p = addPage(e, 1);
        setLook(p, kCharSetHeroes, kHeroBorin, 3, 0, kTriggerKey, kLayerSame);
        ScriptWriter w(p.Script);
        w.face(kHeroFaces, 2);
        w.message({"Borin: The cave, you say?", "My axe is yours."});
        w.joinParty(kHeroIdBorin);
        w.sound("Fanfare", 90);
        // Drops Borin's face so that the announcement does not look like his own words.
        w.noFace();
        w.message({"Borin joined the party!"});
        w.line(kCmdEraseEvent);
        w.end();
        TQelEventPageItem& gone = addPage(e, 2);
        setLook(gone, "", 0, 2, 0, kTriggerKey, kLayerBelow);
        // Applies while Borin is in the party and has neither a graphic nor any action, so he is
        // not seen at the well while he travels along. The test is on the hero himself, so no
        // switch is needed.
        gone.Condition.Flags = TQelEventCondition::cfHero;
        gone.Condition.HeroId = kHeroIdBorin;
        ScriptWriter(gone.Script).end();
    }
    // 11. A parallel process: the fountain sparkles now and then.
    {
        TQelEventItem& e = addEvent(map, "Fountain sparkle", kFountainX + 1, kFountainY + 1);
        TQelEventPageItem& p = addPage(e, 1);
        setLook(p, "", 0, 2, 0, kTriggerParallel, kLayerAbove);
        ScriptWriter w(p.Script);
        // Paces the loop. A parallel script starts over after its last line, so without the wait
        // the animation would be started again on every pass.
        w.wait(40);
        w.line(kCmdMapAnimation, "", {4, kTargetThisEvent, 0, 0});
        w.variable(kVarSteps, 1, 0, 1);
        w.end();
    }
    // 12. A signpost with a shake.
    {
        TQelEventItem& e = addEvent(map, "Old sign", kGateX + 3, kGateY - 2);
        TQelEventPageItem& p = addPage(e, 1);
        setLook(p, "", 0, 2, 0, kTriggerKey, kLayerSame);
        ScriptWriter w(p.Script);
        w.message({"\"Brookhaven\"", "South: the fields. East: the forest."});
        w.line(kCmdShake, "", {3, 5, 5, 1, 0});
        w.message({"...the sign wobbles."});
        w.end();
    }
    // 13. Townsfolk who walk the other ways a page can move: a sentry up and
    // down the east lane, a cart along the road, a child who runs after the
    // party and greets it on touching, a farmer who keeps away.
    talker(map, "Sentry", kSentryX, kSentryY, kCharSetTown, kTownGuard, -1, kMoveVertical,
           {"Up the lane and down again.", "Somebody has to keep watch."})
        .MoveFrequency = 5;
    TQelEventPageItem& cart =
        talker(map, "Cart", kCartX, kCartY, kCharSetTown, kTownFarmer, -1, kMoveHorizontal, {"Turnips for the market!"});
    cart.Facing = 1;
    cart.MoveFrequency = 4;
    TQelEventPageItem& child =
        talker(map, "Child", kChildX, kChildY, kCharSetTown, kTownWoman, -1, kMoveTowardParty, {"Tag! You're it!"});
    // Replaces the key trigger that talker() sets, so the greeting starts on contact without a key
    // press.
    child.Trigger = kTriggerTouching;
    child.MoveFrequency = 6;
    // Quicker than the speed of 2 that talker() gives, to go with the chase.
    child.MoveSpeed = 4;
    talker(map, "Shy farmer", kShyX, kShyY, kCharSetTown, kTownFarmer, -1, kMoveAwayFromParty,
           {"Oh! You startled me."})
        .MoveFrequency = 5;
}

void addHouseEvents(TQelMap& map)
{
    using namespace house;
    // Both interiors lie on this one map, so each exit leads back to its own town door, and to the
    // tile below it so that the party does not step straight back in.
    door(map, "Inn exit", kInnExitX, kExitY, kMapTown, town::kInnDoorX, town::kInnDoorY + 1, kGoDown, true);
    door(map, "Elder exit", kElderExitX, kExitY, kMapTown, town::kElderDoorX, town::kElderDoorY + 1, kGoDown, true);
    // The innkeeper behind the counter.
    {
        TQelEventItem& e = addEvent(map, "Innkeeper", kInnkeeperX, kInnkeeperY);
        TQelEventPageItem& p = addPage(e, 1);
        setLook(p, kCharSetTown, kTownInnkeeper, 2, 0, kTriggerKey, kLayerSame);
        ScriptWriter w(p.Script);
        w.face(kTownFaces, kTownInnkeeper);
        // The second parameter is the price, 20 here against 0 at the camp fire. The stay and
        // cancel lines below are its two outcomes.
        w.line(kCmdInn, "", {0, 20});
        w.line(kCmdInnStay);
        w.nested([&] {
            w.face(kTownFaces, kTownInnkeeper);
            w.message({"Good morning! Sleep well?"});
        });
        w.line(kCmdInnCancel);
        w.nested([&] { w.message({"Come again any time."}); });
        w.line(kCmdInnEnd);
        w.end();
    }
    // Mira, in the elder's house, joins after a question.
    {
        TQelEventItem& e = addEvent(map, "Mira", kMiraX, kMiraY);
        TQelEventPageItem& p = addPage(e, 1);
        setLook(p, kCharSetHeroes, kHeroMira, 2, kMoveNone, kTriggerKey, kLayerSame);
        ScriptWriter w(p.Script);
        w.face(kHeroFaces, 3, true);
        w.message({"Mira: Grandfather told me", "you would come. May I join you?"});
        // Refusing sets no switch and erases nothing, so Mira stays and asks again the next time
        // she is spoken to.
        w.choices({"Of course!", "It's too dangerous"}, 2, [](ScriptWriter& c, int i) {
            if (i == 0) {
                c.joinParty(kHeroIdMira);
                c.sound("Fanfare", 90);
                c.noFace();
                c.message({"Mira joined the party!"});
                c.line(kCmdEraseEvent);
            } else {
                c.message({"Mira: I can take care of myself."});
            }
        });
        w.end();
        TQelEventPageItem& gone = addPage(e, 2);
        setLook(gone, "", 0, 2, 0, kTriggerKey, kLayerBelow);
        // Same pattern as Borin in the town: as long as Mira is in the party, this empty page
        // hides her from the elder's house.
        gone.Condition.Flags = TQelEventCondition::cfHero;
        gone.Condition.HeroId = kHeroIdMira;
        ScriptWriter(gone.Script).end();
    }
    talker(map, "Elder", kElderX, kElderY, kCharSetHeroes, kElderMan, -1, kMoveNone,
           {"Elder: The dragon sleeps in the", "cave beyond the river.", "Take the boat south, then east."});
    talker(map, "Grandmother", kElderX + 3, kElderY + 2, kCharSetHeroes, kElderWoman, -1, kMoveRandom,
           {"More tea, dear?"});
}

void addFieldEvents(TQelMap& map)
{
    using namespace field;
    // Arrives one tile above the gate's left half, clear of the two gate events.
    door(map, "Brookhaven", kTownX, kTownY, kMapTown, town::kGateX, town::kGateY - 1, kGoUp, false);
    door(map, "Cave mouth", kCaveX, kCaveY, kMapCave, cave::kEntryX, cave::kEntryY + 1, kGoDown, false);
    // A boulder: pushing it shakes the ground.
    {
        TQelEventItem& e = addEvent(map, "Boulder", kBoulderX, kBoulderY);
        TQelEventPageItem& p = addPage(e, 1);
        // On the party's own layer the boulder blocks the way, so walking against it is what
        // starts the question, unlike the doors, which lie below and are stepped on.
        setLook(p, kCharSetObjects, kObjBoulder, 2, 0, kTriggerTouch, kLayerSame);
        p.AnimationType = kAnimFixed;
        ScriptWriter w(p.Script);
        w.message({"Push the boulder?"});
        w.choices({"Push", "Leave it"}, 2, [](ScriptWriter& c, int i) {
            if (i != 0) return;
            c.line(kCmdShake, "", {5, 6, 8, 0, 0});
            // Skipping is on, so if something stands in the way the boulder gives up the step.
            // Otherwise the wait on the next line could hold the script.
            c.route(kTargetThisEvent, {0, 0}, false, true);
            c.line(kCmdWaitRoutes);
            c.line(kCmdFlash, "", {31, 28, 20, 24, 4, 1, 0});
        });
        w.end();
    }
    // A traveller walking the road.
    {
        TQelEventItem& e = addEvent(map, "Traveller", kTownX + 3, kTownY + 3);
        TQelEventPageItem& p = addPage(e, 1);
        setLook(p, kCharSetTown, kTownMan, 2, kMoveRandom, kTriggerKey, kLayerSame);
        p.MoveFrequency = 2;
        ScriptWriter w(p.Script);
        w.face(kTownFaces, kTownMan);
        w.message({"The river runs to the sea.", "A boat waits at the landing."});
        w.end();
    }
    // A camp fire that rests the party for free (inn of price 0).
    {
        TQelEventItem& e = addEvent(map, "Camp fire", kCampX, kCampY);
        TQelEventPageItem& p = addPage(e, 1);
        setLook(p, kCharSetObjects, kObjFire, 2, 0, kTriggerKey, kLayerSame);
        p.AnimationType = kAnimStepInPlace;
        ScriptWriter w(p.Script);
        w.message({"You rest by the fire for a while."});
        // The only outcome written is the stay; with no cancel case, the closing line follows its
        // body directly.
        w.line(kCmdInn, "", {1, 0});
        w.line(kCmdInnStay);
        w.nested([&] { w.message({"You feel refreshed."}); });
        w.line(kCmdInnEnd);
        w.end();
    }
}

void addCaveEvents(TQelMap& map)
{
    using namespace cave;
    // The way out.
    {
        // Written out rather than made with door(), because it shows a gate graphic and door()
        // makes events without one. It lets the party out one tile below the cave mouth, off that
        // event.
        TQelEventItem& e = addEvent(map, "Way out", kEntryX, kEntryY);
        TQelEventPageItem& p = addPage(e, 1);
        setLook(p, kCharSetObjects, kObjGate, kFaceUp, 0, kTriggerTouch, kLayerBelow);
        p.AnimationType = kAnimFixed;
        ScriptWriter w(p.Script);
        w.sound("Door", 70);
        w.teleport(kMapField, field::kCaveX, field::kCaveY + 1, kGoDown);
        w.end();
    }
    chest(map, "Chest", kChestX, kChestY, kSwChestCave, kItemOldKey, 1, 120);
    saveCrystal(map, kCrystalX, kCrystalY);
    // The dragon's boulder: an event battle with all three outcomes.
    {
        TQelEventItem& e = addEvent(map, "Cracked boulder", kBossX, kBossY);
        TQelEventPageItem& p = addPage(e, 1);
        setLook(p, kCharSetObjects, kObjBoulder, 2, 0, kTriggerKey, kLayerSame);
        p.AnimationType = kAnimFixed;
        ScriptWriter w(p.Script);
        w.message({"Something breathes behind the boulder..."});
        w.line(kCmdShake, "", {7, 8, 10, 1, 0});
        w.line(kCmdFlash, "", {31, 8, 0, 28, 6, 1, 0});
        // The outcome lines that follow belong to this battle and stand at its indent; only the
        // body of the outcome that occurs is run.
        w.line(kCmdBattle, "", {0, kTroopDragon, 0, 2, 1, 0, 0, 1, 1});
        w.line(kCmdVictory);
        w.nested([&] {
            w.message({"The dragon is defeated!", "The cave falls silent."});
            // Makes page 2 apply from now on, so the boulder and the battle do not come back.
            // Fleeing and losing leave the switch alone, and the dragon can then be challenged
            // again.
            w.switches(kSwGolemBeaten, kSwGolemBeaten, 0);
            w.line(kCmdEraseEvent);
        });
        w.line(kCmdEscape);
        w.nested([&] { w.message({"You fled back into the dark."}); });
        w.line(kCmdDefeat);
        w.nested([&] {
            // Heals before moving the party, so that it is fit to go on when it appears outside
            // the cave.
            w.line(kCmdCallCommon, "", {kCommonHealParty});
            w.message({"You wake at the cave's mouth..."});
            w.teleport(kMapField, field::kCaveX, field::kCaveY + 1, kGoDown);
        });
        w.line(kCmdBattleEnd);
        w.end();
        TQelEventPageItem& done = addPage(e, 2);
        setLook(done, "", 0, 2, 0, kTriggerKey, kLayerBelow);
        done.Condition.Flags = TQelEventCondition::cfSwitchA;
        done.Condition.SwitchA = kSwGolemBeaten;
        ScriptWriter(done.Script).end();
    }
}

// ------------------------------------------------------------ common events

void writeCommonEventScript(int id, TQelEventScriptList& script)
{
    script.Clear();
    ScriptWriter w(script);
    switch (id) {
    case kCommonIntro:
        // Automatic while the story step is on: a reminder, then off.
        w.message({"\\C[4]A distant rumble shakes the land...\\C[0]"});
        w.line(kCmdShake, "", {4, 4, 10, 1, 0});
        // Without this the automatic event would start over as soon as it ended, as its switch
        // would still be on.
        w.switches(kSwStoryStep, kSwStoryStep, 1);
        break;
    case kCommonRain:
        // Parallel while it rains: thunder now and then.
        w.wait(50);
        w.line(kCmdFlash, "", {31, 31, 31, 28, 3, 0, 0});
        w.sound("Thunder", 70);
        w.variable(kVarRainTimer, 1, 0, 1);
        break;
    // Called by the save crystals and after a lost dragon battle, so its sound and flash must suit
    // both.
    case kCommonHealParty:
        w.sound("Heal", 90);
        w.line(kCmdFullRecovery, "", {0, 0});
        w.line(kCmdFlash, "", {16, 31, 16, 20, 5, 1, 0});
        break;
    case kCommonDefeat:
        // Restores the party directly rather than through kCommonHealParty, which leaves out that
        // event's sound and green flash.
        w.line(kCmdFullRecovery, "", {0, 0});
        w.message({"You wake up in Brookhaven.", "Someone carried you home."});
        break;
    }
    w.end();
}

// Pages 2 and 3 of the dragon troop are tested before the troop alone, so the third branch serves
// page 1 and any further page. The order matters: with the general test first, the other two would
// never be reached. For the slimes and other troops the page id makes no difference.
void writeTroopPageScript(int troopId, int pageId, TQelEventScriptList& script)
{
    script.Clear();
    ScriptWriter w(script);
    if (troopId == kTroopDragon && pageId == 2) {
        w.message({"The dragon roars! A golem awakens!"});
        // Comes after the roar, so the golem appears once the message has announced it.
        w.line(kCmdRevealMonster, "", {1});
        w.line(kCmdBattleAnimation, "", {6, 1, 1, 0, 0});
        w.battleBranch({3, 1}, [](ScriptWriter& b) { b.line(kCmdMonsterCondition, "", {1, 0, 4}); });
    } else if (troopId == kTroopDragon && pageId == 3) {
        w.message({"Mira: Hold on, Aren!"});
        w.line(kCmdHeroHp, "", {1, kHeroIdAren, 0, 0, 30, 0});
    } else if (troopId == kTroopDragon) {
        w.message({"A dragon blocks the way!"});
        w.line(kCmdMonsterSp, "", {0, 0, 0, 20});
    } else if (troopId == kTroopSlimes) {
        w.message({"The slimes wobble at you."});
    } else {
        // Gives troops without a script of their own one visible line in the editor; a comment
        // line does nothing in battle.
        w.line(kCmdComment, "Nothing happens in this battle.");
    }
    w.end();
}

}  // namespace tools
