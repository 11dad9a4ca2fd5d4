// The live map: scroll clamps and looping, what a scroll moves along with
// it, tile substitution, the passability steps, the characters present, the
// panorama's offsets and alignment, map loading and the saved chunk list.
#include "state/QGD_Map.h"

#include <gtest/gtest.h>

#include "tests/state/WorldFixture.h"
#include "tools/kit/ImageFiles.h"

namespace {

using namespace worldtest;

class LiveMap : public World {};

TEST_F(LiveMap, ScrollIsClampedOrWrappedUpperBoundFirst)
{
    NewMap(30, 20);
    Enter(0, 0);
    struct Case {
        int64_t v;
        int x, y;
    };
    for (Case c : {Case{-100, 0, 0}, Case{3000, 2560, 1280}, Case{1000, 1000, 1000}, Case{int64_t(1) << 40, 2560, 1280}}) {
        map->SetScrollX(c.v);
        map->SetScrollY(c.v);
        EXPECT_EQ(map->ScrollX, c.x) << c.v;
        EXPECT_EQ(map->ScrollY, c.y) << c.v;
    }
    // A map smaller than the screen stays at 0.
    NewMap(10, 10);
    Enter(0, 0);
    map->SetScrollX(500);
    EXPECT_EQ(map->ScrollX, 0);
    // Looping axes wrap by the map's size, also below 0.
    NewMap(25, 16, 3);
    Enter(0, 0);
    map->SetScrollX(-256);
    EXPECT_EQ(map->ScrollX, 6144);
    map->SetScrollY(256 * 16 + 5);
    EXPECT_EQ(map->ScrollY, 5);
    map->SetScrollX(-(int64_t(1) << 36) - 1);
    EXPECT_GE(map->ScrollX, 0);
    EXPECT_LT(map->ScrollX, 6400);
}

TEST_F(LiveMap, ScrollingMovesPanoramaPicturesAndWeatherByTheFullAmount)
{
    NewMap(30, 20);
    TQelgPicture pictures;
    TQelgScreen screen;
    QelgPicture = &pictures;
    QelgScreen = &screen;
    Enter(0, 0);
    panorama->HScroll = true;
    panorama->ImageWidth = 1000;
    TQelgPictureItem& pic = *pictures.PictureById(1);
    pic.MapFixed = true;
    pic.X = 100;
    map->SetScrollX(2500);
    // The clamp allows 60 more, the others move by the whole 100.
    EXPECT_TRUE(map->ScrollRight(100));
    EXPECT_EQ(map->ScrollX, 2560);
    EXPECT_EQ(panorama->OffsetX, 100);
    EXPECT_DOUBLE_EQ(pic.X, 100 - 100.0 / 16);
    EXPECT_EQ(screen.WeatherOffsetX, (5120 - 100) % 5120);
    // At the edge nothing moves and the answer is false.
    EXPECT_FALSE(map->ScrollRight(100));
    EXPECT_EQ(panorama->OffsetX, 100);
    EXPECT_TRUE(map->ScrollLeft(60));
    EXPECT_EQ(map->ScrollX, 2500);
    QelgPicture = nullptr;
    QelgScreen = nullptr;
}

TEST_F(LiveMap, SubstitutionsChainOnTheCurrentMapping)
{
    Lower(1, 1, 5003);
    Lower(2, 1, 5007);
    Lower(3, 1, 5143);
    Upper(1, 2, 10003);
    Upper(2, 2, 10143);
    Enter(0, 0);
    map->SubstituteTile(0, 3, 7);
    map->SubstituteTile(0, 7, 9);
    EXPECT_EQ(map->LowerTileAt(1, 1), 5009);
    EXPECT_EQ(map->LowerTileAt(2, 1), 5009);
    EXPECT_EQ(map->LowerTileAt(3, 1), 5143);
    map->SubstituteTile(1, 3, 1);
    EXPECT_EQ(map->UpperTileAt(1, 2), 10001);
    EXPECT_EQ(map->LowerTileAt(1, 2), 5000) << "the upper table is apart";
    // Ids past the tables are left as they are.
    Lower(4, 1, 5200);
    Upper(4, 2, 10300);
    Enter(0, 0);
    map->SubstituteTile(0, 200 - 144, 5);
    EXPECT_EQ(map->LowerTileAt(4, 1), 5200);
    EXPECT_EQ(map->UpperTileAt(4, 2), 10300);
}

TEST_F(LiveMap, PassabilityFollowsTheUpperThenTheLowerTile)
{
    TQelChipSetItem& cs = *QelChipSet->ChipSetById(1);
    cs.LowerPassability[21] = 0x0E;         // 5003: floor closed on its bottom edge
    cs.LowerPassability[22] = 0x20;         // 5004: closed, with the autotile fallback
    cs.UpperPassability[5] = 0x1F & ~0x08;  // 10005: lets the lower decide, top closed
    Lower(1, 1, 5003);
    Lower(2, 1, 5001);
    Upper(2, 1, kRoof);
    Upper(3, 1, 10005);
    Upper(4, 1, kBlock);
    Enter(0, 0);
    struct Case {
        int x, y, edge;
        bool open;
    };
    for (Case c : {Case{1, 1, 0, false}, Case{1, 1, 3, true}, Case{1, 1, 4, true}, Case{2, 1, 0, true},
                   Case{3, 1, 3, false}, Case{3, 1, 0, true}, Case{4, 1, 4, false}, Case{5, 1, 4, true}, Case{2, 1, 4, true}}) {
        EXPECT_EQ(map->IsPassable(c.x, c.y, 0, c.edge), c.open) << c.x << "," << c.y << " edge " << c.edge;
    }
    // The 0x20 fallback opens only some autotile shapes.
    for (auto [tile, open] : {std::pair{4020, true}, std::pair{4019, false}, std::pair{4046, true},
                              std::pair{4044, false}, std::pair{4045, true}, std::pair{4047, false}}) {
        const int chip = TQelChipSetItem::ChipIndexOf(tile);
        cs.LowerPassability[size_t(chip)] = 0x20;
        Lower(6, 1, tile);
        Enter(0, 0);
        EXPECT_EQ(map->IsPassable(6, 1, 0, 0), open) << tile;
    }
}

TEST_F(LiveMap, AnEventShowingAClosedTileBlocksEveryoneButItself)
{
    TQelEventPageItem& p = AddEvent(1, 5, 5);
    p.Layer = 0;
    p.GraphicIndex = 3;  // kBlock: closed, no 0x10
    AddEvent(2, 5, 5).Layer = 0;  // a sprite on the same tile changes nothing
    file->MapEvents.FindById(2)->Pages.FindById(1)->GraphicName = "Sprite";
    Enter(0, 0);
    EXPECT_EQ(map->EventTileAt(5, 5, 0), 10003);
    EXPECT_FALSE(map->IsPassable(5, 5, 0, 4));
    EXPECT_TRUE(map->IsPassable(5, 5, 1, 4)) << "its own id is left out";
    EXPECT_EQ(map->EventIdAt(5, 5), 2) << "the last event in list order";
    // An erased event is no tile any more.
    Event(1).Active = false;
    EXPECT_TRUE(map->IsPassable(5, 5, 0, 4));
}

TEST_F(LiveMap, ListsEventsThePartyAndTheVehiclesHere)
{
    for (int id = 1; id <= 5; ++id) AddEvent(id, id, 1);
    Enter(0, 0);
    ship->MapId = 1;
    boat->MapId = 2;
    airship->MapId = 0;
    EXPECT_EQ(map->CharacterCount(), 7);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(map->CharacterAt(i), &Event(i + 1));
    EXPECT_EQ(map->CharacterAt(5), party.get());
    EXPECT_EQ(map->CharacterAt(6), ship.get());
    EXPECT_EQ(map->CharacterAt(7), nullptr);
    EXPECT_EQ(map->CharacterForTarget(10003), ship.get());
    EXPECT_EQ(map->CharacterForTarget(4), &Event(4));
    EXPECT_EQ(map->CharacterForTarget(9), nullptr);
    EXPECT_THROW(map->Events.EventById(9), Exception);
}

TEST_F(LiveMap, LoadingCentresTheScrollOnThePartyAndRaisesForMapZero)
{
    NewMap(40, 30);
    AddEvent(3, 7, 8);
    Enter(20, 20);
    EXPECT_EQ(map->ScrollX, 256 * 20 - 2304);
    EXPECT_EQ(map->ScrollY, 256 * 20 - 1792);
    EXPECT_EQ(party->PanX, 2304);
    ASSERT_EQ(map->Events.Count(), 1);
    EXPECT_EQ(Event(3).X, 7);
    EXPECT_EQ(Event(3).MapId, 1);
    EXPECT_EQ(map->ChipSet, QelChipSet->ChipSetById(1));
    // Encounter steps: the override, else the map tree's.
    EXPECT_EQ(map->GetEncounterSteps(), 25);
    map->SetEncounterSteps(0);
    EXPECT_EQ(map->GetEncounterSteps(), 0);
    party->MapId = 0;
    EXPECT_THROW(map->LoadMap(true), Exception);
}

TEST_F(LiveMap, ThePanoramaWrapsItsOffsetsAndFollowsAFixedMap)
{
    tools::IndexedImage image;
    image.width = 640;
    image.height = 480;
    image.pixels.assign(size_t(640 * 480), 1);
    for (int y = 0; y < 480; ++y) image.pixels[size_t(y * 640)] = 2;  // left column
    image.palette = {0, 0, 0, 10, 10, 10, 250, 0, 0};
    const std::vector<uint8_t> png = tools::encodePng8(image);
    game.write("Panorama/Sky.png", std::string(png.begin(), png.end()));
    TQelMap& m = NewMap(40, 30);
    m.PanoramaEnabled = true;
    m.PanoramaName = "Sky";
    Enter(9, 7);
    ASSERT_EQ(panorama->ImageWidth, 640);
    EXPECT_EQ(panorama->Sheet.Width, 656);
    EXPECT_EQ(panorama->Sheet.GetScanLine(0)[640], 2) << "the left column repeated in the strip";
    EXPECT_EQ(panorama->OffsetX, 0) << "left edge at scroll 0";
    map->SetScrollX(256 * 40);
    map->SetScrollY(256 * 30);
    panorama->AlignToMap();
    EXPECT_EQ(panorama->OffsetX / 32, 320) << "right edge at the largest scroll";
    EXPECT_EQ(panorama->OffsetY / 32, 240);
    // Offsets wrap into the image, below 0 too.
    panorama->SetOffsetX(-32);
    EXPECT_EQ(panorama->OffsetX, 32 * 640 - 32);
    // A block starting in the last column reads on into the repeated strip.
    TNimbraBoard board;
    board.SetSize(320, 240);
    panorama->OffsetY = 0;
    panorama->DrawBlock(board, 16, 0, 16, 0);
    const uint16_t red = uint16_t(31 << 11), grey = uint16_t((10 >> 3) << 11 | (10 >> 2) << 5 | (10 >> 3));
    EXPECT_EQ(board.Pixel(16, 0), grey);
    EXPECT_EQ(board.Pixel(17, 0), red);
    EXPECT_EQ(board.Pixel(18, 0), grey);
    panorama->Enabled = false;
    board.FillRect(TRect{0, 0, 320, 240}, 0);
    panorama->DrawBlock(board, 16, 0, 16, 0);
    EXPECT_EQ(board.Pixel(17, 0), 0) << "a disabled panorama draws nothing";
    panorama->Enabled = true;
    // Auto-scrolling by the square of the speed, against its sign.
    panorama->HScroll = panorama->HAutoScroll = true;
    panorama->HSpeed = -3;
    panorama->SetOffsetX(0);
    panorama->Update();
    EXPECT_EQ(panorama->OffsetX, 9);
    // A map scrolling less than the image is wide shows only that much of it.
    TQelMap& narrow = NewMap(25, 20);
    narrow.PanoramaEnabled = true;
    narrow.PanoramaName = "Sky";
    Enter(24, 19);
    EXPECT_EQ(map->ScrollX, 256 * 25 - 5120);
    EXPECT_EQ(panorama->OffsetX / 32, 80);
    // Without a panorama the map shows none.
    NewMap(20, 15);
    Enter(1, 1);
    EXPECT_EQ(panorama->ImageWidth, 0);
}

TEST_F(LiveMap, TheSavedMapRoundTripsAndKeepsFreshEventsOfAnEditedMap)
{
    AddEvent(1, 2, 2);
    AddEvent(2, 3, 3);
    Enter(5, 5);
    map->SetScrollX(300);
    map->SubstituteTile(0, 4, 9);
    Event(2).X = 10;
    party->MapSaveCounter = QelMap->MapSaveCount;
    const std::vector<uint8_t> bytes = map->SaveToBytes();
    TQelgMap copy;
    QelgMap = &copy;
    copy.LoadFromBytes(bytes);
    EXPECT_EQ(copy.SaveToBytes(), bytes);
    EXPECT_EQ(copy.Events.FindById(2)->X, 10);
    EXPECT_EQ(copy.LowerSubstitution[4], 9);
    // A map edited since the save keeps the events the map load built.
    QelgMap = map.get();
    Enter(5, 5);
    party->MapSaveCounter = QelMap->MapSaveCount + 1;
    map->LoadFromBytes(bytes);
    EXPECT_EQ(Event(2).X, 3);
    EXPECT_EQ(map->LowerSubstitution[4], 9) << "the map's own state is read all the same";
    // Saved events the map file no longer has are dropped.
    file->MapEvents.Delete(2);
    Enter(5, 5);
    party->MapSaveCounter = QelMap->MapSaveCount;
    map->LoadFromBytes(bytes);
    EXPECT_EQ(map->Events.Count(), 1);
    EXPECT_EQ(map->Events.FindById(2), nullptr);
}

}  // namespace
