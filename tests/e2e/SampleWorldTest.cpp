// The map world on the sample game's own maps: the town's walkers of every
// move type, the touch trigger of a chasing event, talking across the shop
// counter, and boarding the vehicles of the field.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <set>
#include <string>

#include "app/GameDataUnit.h"
#include "database/QD_Map.h"
#include "database/QD_MapTree.h"
#include "database/QD_Resource.h"
#include "media/MultiInput.h"
#include "platform/Folders.h"
#include "platform/Random.h"
#include "platform/Registry.h"
#include "state/QGD_CommonEvent.h"
#include "state/QGD_Map.h"
#include "state/QGD_Party.h"
#include "state/QGD_Ship.h"
#include "state/QGD_System.h"
#include "tests/support/GameHarness.h"
#include "tests/support/TempFolder.h"
#include "tests/support/VirtualTime.h"

namespace {

// Steps the map's characters by hand over the sample game's data, without running the session's
// main loop. The fixture starts the session, then fills the world globals that are still null, and
// the tests reach the map, party and vehicles through them. Each test places the party, then calls
// Frame, which hands one frame of input to the shared MultiInputInstance and updates the
// characters. Results are read from state such as StartRequest, Boarding or Ascent.
const std::string kGame = std::string(VELMOR_BINARY_DIR) + "/game/";
constexpr int kTown = 2, kField = 1;

// The world objects the running game does not own yet, made for the test.
template <class T>
class Owned {
public:
    template <class... A>
    Owned(T*& global, A... args) : global_(global)
    {
        // A global that is already set stays with its owner: own_ is left empty and the arguments
        // go unused.
        if (!global_) {
            own_ = std::make_unique<T>(args...);
            global_ = own_.get();
        }
    }
    ~Owned()
    {
        // The pointer is cleared before own_ is destroyed, since members go after this body, so
        // the global is not left dangling.
        if (own_) global_ = nullptr;
    }

private:
    T*& global_;
    std::unique_ptr<T> own_;
};

class SampleWorld : public ::testing::Test {
protected:
    SampleWorld()
    {
        ProductRegistry.setPath(settings.path() + "Tessary.ini");
        ProductRegistry.create();
    }
    ~SampleWorld() override
    {
        ProductRegistry.setPath("");
        platform::setExecutablePath("");
        GameFolder.clear();
    }
    testsupport::TempFolder settings;
    testsupport::VirtualClockScope time;
    testsupport::GameSession game{kGame, {"Normal", "HideTitle", "Window"}};
    // Members are built in this order and destroyed in reverse, so the guards follow game: they
    // see what the session has filled in and let go before it ends.
    Owned<TQelgMap> map{QelgMap};
    Owned<TQelgPanorama> panorama{QelgPanorama};
    Owned<TQelgParty> party{QelgParty};
    Owned<TQelgShip> boat{QelgBoat, 1}, ship{QelgShip, 2}, airship{QelgAirship, 3};
    Owned<TQelgCommonEvent> common{QelgCommonEvent};

    TQelgEventItem& Named(const std::string& name)
    {
        for (TQelgEventItem& e : QelgMap->Events)
            if (e.MapEvent && e.MapEvent->Name == name) return e;
        // ADD_FAILURE lets the test run on, so a reference must still be returned; the first event
        // stands in, which needs a map with at least one.
        ADD_FAILURE() << "no event " << name;
        return *QelgMap->Events.ItemAt(0);
    }
    void Frame(uint32_t pressed = 0, int direction = 0)
    {
        MultiInputInstance->Pressed = pressed;
        MultiInputInstance->Direction = direction;
        // All flags are cleared before the first Update. One loop doing both would wipe a flag set
        // while an earlier character was updating.
        for (int i = 0; i < QelgMap->CharacterCount(); ++i) QelgMap->CharacterAt(i)->UpdatedThisFrame = false;
        for (int i = 0; i < QelgMap->CharacterCount(); ++i) QelgMap->CharacterAt(i)->Update();
        MultiInputInstance->Pressed = 0;
        MultiInputInstance->Direction = 0;
    }
};

TEST_F(SampleWorld, TheTownsWalkersMoveTheirWaysAndTheChildTagsTheParty)
{
    platform::seedRandom(5);
    QelgParty->MapId = 0;
    QelgParty->SetPosition(kTown, 19, 24);
    TQelgEventItem& sentry = Named("Sentry");
    TQelgEventItem& cart = Named("Cart");
    TQelgEventItem& child = Named("Child");
    TQelgEventItem& shy = Named("Shy farmer");
    // Every move type and trigger has an event in the town.
    std::set<int> moves, triggers;
    for (TQelgEventItem& e : QelgMap->Events)
        if (e.Page) {
            moves.insert(e.Page->MoveType);
            triggers.insert(e.Page->Trigger);
        }
    EXPECT_EQ(moves, (std::set<int>{0, 1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(triggers, (std::set<int>{0, 1, 2, 3, 4}));
    const int sentryX = sentry.X, cartY = cart.Y;
    std::set<int> sentryRows, cartColumns;
    // Tiles along x plus tiles along y to the party, which stays at (19, 24); an event at (21, 23)
    // is 2 + 1 = 3 away.
    const auto distance = [&](TQelgEventItem& e) { return std::abs(e.X - 19) + std::abs(e.Y - 24); };
    int shyDistance = distance(shy), away = 0, closer = 0;
    for (int f = 0; f < 1500 && !child.StartRequest; ++f) {
        Frame();
        if (distance(shy) > shyDistance) ++away;
        if (distance(shy) < shyDistance) ++closer;
        // The distance moves on only after both comparisons, so each frame is measured against the
        // one before and standing still counts for neither.
        shyDistance = distance(shy);
        EXPECT_EQ(sentry.X, sentryX);
        EXPECT_EQ(cart.Y, cartY);
        sentryRows.insert(sentry.Y);
        cartColumns.insert(cart.X);
    }
    EXPECT_GT(sentryRows.size(), 2u);
    EXPECT_GT(cartColumns.size(), 2u);
    EXPECT_TRUE(child.StartRequest) << "the child ran into the party";
    EXPECT_LE(distance(child), 1);
    EXPECT_GE(away, 4);
    // With 4 steps away, 1 step closer still passes (4 > 2) but 2 do not (4 > 4 fails).
    EXPECT_GT(away, 2 * closer) << "the shy farmer mostly steps away from the party";
}

TEST_F(SampleWorld, TheShopkeeperIsReachedAcrossTheCounter)
{
    QelgParty->MapId = 0;
    QelgParty->SetPosition(kTown, 6, 26);
    QelgParty->Direction = QelgParty->Facing = 0;
    // The opening scene has been seen: nothing starts by itself.
    QelgSystem->SetSwitch(1, true);
    QelgMap->Events.RefreshPages();
    TQelgEventItem& shopkeeper = Named("Shopkeeper");
    Frame(IB_DECISION);
    EXPECT_TRUE(shopkeeper.StartRequest);
    EXPECT_TRUE(shopkeeper.StartedByKey);
}

TEST_F(SampleWorld, TheFieldsVehiclesCarryTheParty)
{
    const TQelMapStartPosition& start = QelMapTree->StartPositions;
    for (int kind = 1; kind <= 3; ++kind) {
        EXPECT_EQ(VehicleOfKind(kind)->MapId, start.MapIdOf(kind));
        EXPECT_EQ(VehicleOfKind(kind)->X, start.XOf(kind));
        EXPECT_FALSE(VehicleOfKind(kind)->SheetName.empty()) << "the vehicle sprites of the database";
    }
    QelgParty->MapId = 0;
    // One tile beyond the boat in x on the same row, so direction 3 has to point towards smaller x
    // for boarding to work.
    QelgParty->SetPosition(kField, start.XOf(1) + 1, start.YOf(1));
    QelgParty->Direction = QelgParty->Facing = 3;
    Frame(IB_DECISION);
    EXPECT_TRUE(QelgParty->Boarding);
    for (int i = 0; i < 20; ++i) Frame();
    EXPECT_TRUE(QelgParty->InVehicle);
    EXPECT_EQ(QelgParty->VehicleKind, 1);
    QelgParty->ForceLeaveVehicle();
    // The airship rises over its start tile.
    QelgParty->SetPosition(kField, start.XOf(3), start.YOf(3));
    Frame(IB_DECISION);
    EXPECT_TRUE(QelgParty->Airborne);
    // Airborne is true from the first frame, while the climb has these 32 frames to bring Ascent
    // to 0.
    for (int i = 0; i < 32; ++i) Frame();
    EXPECT_EQ(QelgAirship->Ascent, 0);
}

}  // namespace
