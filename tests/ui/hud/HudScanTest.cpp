// The HUD world scan: which players, vehicles, flags, control points, artillery targets and
// sonar contacts get an icon, and which tooltips, messages and warnings the host is told.
#include "HudFixtures.h"

#include <cmath>

namespace
{
using namespace hudtest;

// Fractions over 256 are exact in binary floating point (255/256 is 0.99609375), so expected
// colours can be compared with == and need no tolerance.
constexpr f32 Friend1[3] = {255.0f / 256.0f, 81.0f / 256.0f, 81.0f / 256.0f};
constexpr f32 VehicleGrey = 147.0f / 256.0f;

// Compares the three colour channels bit for bit and leaves out alpha, which the tests check on
// its own because it changes with the screen while the colour stays.
bool hasColour(const MinimapIcon& icon, const f32 rgb[3])
{
    return icon.r == rgb[0] && icon.g == rgb[1] && icon.b == rgb[2];
}

TEST_F(HudFixture, PlayersGetIconsByTeamVehicleAndArmour)
{
    world.addPlayer(2, 1, 520.0f, 500.0f);                   // team mate on foot
    world.addPlayer(3, 2, 530.0f, 500.0f);                   // enemy on foot
    // Leaves alive set on purpose: zero armour alone has to keep the icon away, on the debug map
    // as well.
    world.addPlayer(4, 1, 540.0f, 500.0f).armourZero = true; // dead soldier still marked alive
    world.addPlayer(5, 1, 550.0f, 500.0f, false);            // team mate in a vehicle
    world.addPlayer(6, 1, 560.0f, 500.0f).alive = false;
    paint();

    // Of the five players added, only number 2 qualifies: 3 is an enemy, 4 has no armour, 5 sits
    // in a vehicle and 6 is not alive. The size check is an ASSERT because indexing an empty layer
    // afterwards would be undefined behaviour.
    ASSERT_EQ(layer(3).size(), 1u);
    EXPECT_TRUE(hasColour(layer(3)[0], Friend1));
    EXPECT_FLOAT_EQ(layer(3)[0].a, 0.9f);
    EXPECT_EQ(layer(3)[0].picture, system.findPicture("Minimap/minimap_icon_soldier_16x16.tga"));
    EXPECT_NEAR(layer(3)[0].u, 0.02f, 1e-5f);
    ASSERT_EQ(layer(10).size(), 1u); // the local player
    EXPECT_TRUE(layer(0).empty());   // enemy and the mate in a vehicle: no icon

    // The toggle lasts beyond one paint, so whatever this test paints from here on is in debug
    // mode.
    node->toggleDebugMap();
    paint();
    // Debug map: the enemy and the mate in a vehicle in grey; still none for the dead soldier.
    ASSERT_EQ(layer(0).size(), 2u);
    EXPECT_EQ(layer(0)[0].r, 0.75f);
}

TEST_F(HudFixture, TeamMateInAVehicleShowsAsTheVehicleAndEmptyVehiclesAreGrey)
{
    // Player 5 is off foot and vehicle 100 lists him as its crew. The two must agree: his own
    // soldier icon goes, and the vehicle takes the team colour through him.
    world.addPlayer(5, 1, 550.0f, 500.0f, false);
    // Static storage keeps the crew array alive through every paint that may read the vehicle's
    // occupants.
    static const i32 crew[] = {5};
    addVehicle(world, 100, 550.0f, 500.0f).occupants = crew;
    addVehicle(world, 101, 600.0f, 500.0f, 13); // empty submarine
    // The reference is used up before the next addVehicle call, so the test does not depend on
    // references staying valid while the list of vehicles grows. Keep that order when adding more.
    HudVehicle& enemy = addVehicle(world, 102, 650.0f, 500.0f);
    enemy.team = 2;
    HudVehicle& wreck = addVehicle(world, 103, 700.0f, 500.0f);
    wreck.alive = false;
    addVehicle(world, 104, 750.0f, 500.0f).hasParent = true;
    paint();

    // Vehicles 100 and 101 remain, in the order they were added, which is why index 0 is the
    // crewed one and index 1 the empty one. The enemy, the wreck and the vehicle with a parent are
    // left out.
    ASSERT_EQ(layer(2).size(), 2u);
    EXPECT_TRUE(hasColour(layer(2)[0], Friend1));
    EXPECT_EQ(layer(2)[0].picture, system.findPicture("Minimap/minimap_icon_tank_16x16.tga"));
    EXPECT_EQ(layer(2)[1].r, VehicleGrey);
    EXPECT_EQ(layer(2)[1].size, 32.0f);
    EXPECT_FLOAT_EQ(layer(2)[1].a, 0.9f);

    node->toggleDebugMap();
    paint();
    EXPECT_EQ(layer(2).size(), 3u); // the enemy vehicle too, never the wreck or a part
}

TEST_F(HudFixture, LocalPlayersVehicleIsTheOwnIconAndHostedGamesLimitTheRange)
{
    world.localPlayer().onFoot = false;
    // Id 1 is the local player, so this crew turns vehicle 100 into his own icon on layer 10
    // instead of an ordinary one on layer 2.
    static const i32 crew[] = {1};
    addVehicle(world, 100, 500.0f, 500.0f).occupants = crew;
    addVehicle(world, 101, 900.0f, 500.0f);
    paint();
    ASSERT_EQ(layer(10).size(), 1u);
    EXPECT_EQ(layer(2).size(), 1u);

    // Vehicle 101 is 400 units from the own vehicle. The paint above showed it without a limit; a
    // range of 100 now drops it, while the own vehicle at distance 0 stays.
    host.startMode = 3; // hosting: only vehicles within the view range
    world.localInfo.viewRange = 100.0f;
    paint();
    EXPECT_EQ(layer(10).size(), 1u);
    EXPECT_TRUE(layer(2).empty());
}

// Follows one tooltip through its states: near for two paints queues it once, leaving closes it,
// and coming back queues it a second time. The scan therefore has to remember between paints
// whether the player was already near.
TEST_F(HudFixture, VehicleTooltipQueuesOncePerStayAndClosesInTheSamePaint)
{
    HudVehicle& v = addVehicle(world, 100, 503.0f, 500.0f);
    v.entryPointNear = true;
    paint();
    paint();
    ASSERT_EQ(host.queued.size(), 1u);
    EXPECT_EQ(host.queued[0].id, 23u);
    EXPECT_EQ(host.queued[0].key, "TOOLTIP_CLOSE_TO_VEHICLE");
    EXPECT_EQ(host.queued[0].seconds, 10.0f);
    EXPECT_EQ(host.queued[0].lines, 1);
    EXPECT_EQ(host.queued[0].priority, 1);
    EXPECT_EQ((host.options[{23u, 0u}]), u"F1");

    // He stepped out of the entry point's reach.
    v.entryPointNear = false;
    // Emptying the record first makes sure that the close seen below comes from this one paint and
    // not from an earlier one.
    host.closed.clear();
    paint();
    ASSERT_FALSE(host.closed.empty());
    EXPECT_EQ(host.closed.front(), 23u);
    v.entryPointNear = true;
    paint();
    EXPECT_EQ(host.queued.size(), 2u);

    // With tooltips off nothing is queued or closed.
    v.entryPointNear = false;
    // Leaving the entry point would close tooltip 23, as shown above; with tooltips off the same
    // step must stay silent.
    host.tooltipsOn = false;
    host.closed.clear();
    paint();
    EXPECT_TRUE(host.closed.empty());
}

TEST_F(HudFixture, FlagsAndControlPointsRaiseTheirAlerts)
{
    HudFlag flag;
    flag.isItem = true;
    flag.team = 2;
    flag.radius = 10.0f;
    flag.place.x = 505.0f;
    flag.place.z = 500.0f;
    world.flagList.push_back(flag);
    HudControlPoint point;
    point.state = 2;
    point.radius = 20.0f;
    point.place.x = 510.0f;
    point.place.z = 500.0f;
    point.team2Value = 60;
    world.pointList.push_back(point);
    // Copied after state and value are set, so both points belong to team 2 with 60 each, which
    // gives the 120 used below.
    HudControlPoint big = point;
    big.big = true;
    // Far outside its radius of 20, the big point still gets an icon but raises no alert; the near
    // flags and the tooltip come from the first point alone.
    big.place.x = 900.0f;
    world.pointList.push_back(big);
    paint();

    ASSERT_EQ(layer(4).size(), 1u);
    EXPECT_EQ(layer(4)[0].picture, system.findPicture("flag_west.tga"));
    EXPECT_FLOAT_EQ(layer(4)[0].a, 0.6f);
    ASSERT_EQ(layer(5).size(), 2u);
    EXPECT_EQ(layer(5)[0].picture, system.findPicture("conp_west.tga"));
    EXPECT_EQ(layer(5)[1].picture, system.findPicture("baseflag_conp_west.tga"));
    EXPECT_EQ(layer(5)[1].size, 32.0f);
    EXPECT_TRUE(host.near.enemyFlag);
    EXPECT_TRUE(host.near.enemyControlPoint);
    EXPECT_TRUE(host.near.objective);
    ASSERT_EQ(host.queued.size(), 2u);
    EXPECT_EQ(host.queued[0].id, 24u);
    EXPECT_EQ(host.queued[1].id, 25u);
    EXPECT_EQ(host.queued[1].seconds, 15.0f);
    // Team 2 holds 120: team 1 is in danger.
    EXPECT_TRUE(host.danger[1]);
    EXPECT_FALSE(host.danger[2]);

    // At x 300 the player is at least 205 units from the flag and 210 from the nearer point,
    // beyond both radii.
    world.localPlayer().place.x = 300.0f;
    host.closed.clear();
    paint();
    EXPECT_FALSE(host.near.enemyFlag);
    EXPECT_FALSE(host.near.objective);
    // The whole list is compared, so the order of the closes counts too. It also holds ids that
    // were never queued here, such as 23 and 27: a close is sent without asking whether the
    // tooltip is open.
    EXPECT_EQ(host.closed, (std::vector<u32>{23u, 24u, 25u, 27u, 28u, 26u}));
}

TEST_F(HudFixture, HoldingAllControlPointsIsToldOncePerChange)
{
    HudControlPoint point;
    point.state = 1;
    world.pointList = {point, point};
    paint();
    paint();
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0].first, u"<AXIS_HOLD_ALL_CONTROLPOINTS>");
    // With one point each nobody holds all, so this paint adds no message. Only when the other
    // point changes as well does the second message come, and again just once.
    world.pointList[1].state = 2;
    paint();
    world.pointList[0].state = 2;
    paint();
    paint();
    ASSERT_EQ(host.messages.size(), 2u);
    EXPECT_EQ(host.messages[1].first, u"<ALLIES_HOLD_ALL_CONTROLPOINTS>");
}

TEST_F(HudFixture, SupplyDepotsQueueTheirTooltips)
{
    world.depotList.push_back({true, false, true});
    paint();
    EXPECT_TRUE(host.near.repair);
    EXPECT_TRUE(host.near.heal);
    EXPECT_FALSE(host.near.reload);
    ASSERT_EQ(host.queued.size(), 2u);
    EXPECT_EQ(host.queued[0].key, "TOOLTIP_CLOSE_TO_REPAIR");
    EXPECT_EQ(host.queued[1].key, "TOOLTIP_CLOSE_TO_HEAL");
    // The depot is still in the list; death alone takes the repair alert back.
    world.localPlayer().alive = false;
    paint();
    EXPECT_FALSE(host.near.repair);
}

TEST_F(HudFixture, MedicRequestsShowToALocalMedicAndExpire)
{
    world.localInfo.kit = 3;
    HudPlayer& wounded = world.addPlayer(2, 1, 520.0f, 500.0f);
    wounded.medicRequest = true;
    wounded.medicRequestTime = 90.0;
    paint();
    ASSERT_EQ(layer(6).size(), 1u);
    EXPECT_EQ(layer(6)[0].picture, system.findPicture("Minimap/map_medic.tga"));
    EXPECT_TRUE(host.medicIcon);

    // The request dates from 90, so it is now 20.5 old and has expired. The paint drops the icon,
    // asks the world to clear the request of player 2, and shows him as an ordinary soldier on
    // layer 3 again.
    world.now = 110.5;
    paint();
    EXPECT_TRUE(layer(6).empty());
    EXPECT_EQ(world.cleared, (std::vector<std::pair<i32, bool>>{{2, true}}));
    EXPECT_FALSE(host.medicIcon);
    EXPECT_EQ(layer(3).size(), 1u);
}

TEST_F(HudFixture, FlagCarrierShowsTheOtherTeamsFlag)
{
    world.gameType = 1;
    // A carrier's flag goes to layer 0 in place of a soldier icon. He is on team 1, so he carries
    // team 2's flag, and its picture stays upright with rotation 0.
    world.addPlayer(2, 1, 520.0f, 500.0f).carriesFlag = true;
    node->setSpawnSelectionMode(false);
    paint();
    ASSERT_EQ(layer(0).size(), 1u);
    EXPECT_EQ(layer(0)[0].picture, system.findPicture("flag_west.tga"));
    EXPECT_FLOAT_EQ(layer(0)[0].a, 0.9f);
    EXPECT_EQ(layer(0)[0].rotation, 0.0f);
}

TEST_F(HudFixture, ArtilleryRequestsOfTheTeamAreAnnouncedAndDrawn)
{
    world.localPlayer().onFoot = false;
    world.localInfo.vehicleId = 50;
    world.localInfo.vehicleHasArtillerySpotting = true;
    world.addPlayer(7, 1, 100.0f, 100.0f).name = "Gunner";
    HudArtilleryRequest request;
    request.id = 11;
    request.callerId = 7;
    request.team = 1;
    // The fraction shows that seconds are cut off, not rounded: 12.7 gives 12 in both the message
    // and the countdown.
    request.timeLeft = 12.7f;
    request.place.x = 600.0f;
    request.place.z = 500.0f;
    world.artilleryList.push_back(request);
    node->setSelectedArtilleryRequest(11);
    node->setShowCountdown(true);
    node->setCameraBlink(0.2f, 0.5f);
    paint();
    paint();

    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0].first, u"Gunner <CALLED_FOR_ARTILLERY>: 12)");
    EXPECT_EQ(host.messages[0].second, 1);
    EXPECT_TRUE(host.artilleryActive);
    EXPECT_EQ(host.countdown, 12);
    ASSERT_EQ(layer(8).size(), 1u);
    EXPECT_EQ(layer(8)[0].size, 128.0f);

    // The request stays in the list with no time left. That is enough to end it within one paint,
    // and the selection falls back to 0, which stands for no request.
    world.artilleryList[0].timeLeft = 0.0f;
    paint();
    EXPECT_FALSE(host.artilleryActive);
    EXPECT_EQ(host.countdown, 0);
    EXPECT_EQ(node->getSelectedArtilleryRequest(), 0);
    EXPECT_TRUE(layer(8).empty());
}

TEST_F(HudFixture, SonarSweepFindsContactsThatFadeAway)
{
    world.localPlayer().onFoot = false;
    world.localInfo.vehicleId = 50;
    world.localInfo.vehicleHasSonar = true;
    node->setSonarRotationSpeed(0.2f);
    // North-west of the vehicle at (500, 500): bearing atan(dz/dx) = π/4.
    world.sonarList.push_back({60, 400.0f, 600.0f, false});
    HudPlace contact;
    contact.x = 400.0f;
    contact.z = 600.0f;
    world.objects[60] = contact;
    // Stops at the first paint that finds the contact, so its age is known when the alpha is
    // checked: one step of 0.2 out of π has faded, leaving about 0.936. A fixed number of paints
    // would let it fade further.
    for (int i = 0; i < 10 && node->sonarContactCount() == 0; ++i)
        paint();
    ASSERT_EQ(node->sonarContactCount(), 1u);
    EXPECT_EQ(drawnWith("Submarine/sonar.tga").size(), 1u);
    ASSERT_EQ(layer(9).size(), 1u);
    EXPECT_NEAR(layer(9)[0].a, 1.0f - 0.2f / 3.14159265f, 1e-5f);

    world.objects.clear(); // the contact's object has gone
    // Emptied together with the objects so that the sweep cannot find the same contact again in
    // the paint that drops it.
    world.sonarList.clear();
    paint();
    EXPECT_EQ(node->sonarContactCount(), 0u);
}

TEST_F(HudFixture, DesertionWarningCountsDownAndBlinksTheRing)
{
    world.localPlayer().outsideTime = 3.6f;
    paint();
    EXPECT_EQ(host.desertionSounds, 1);
    EXPECT_EQ(host.desertionText, u"<DESSERTION_MESSAGE>");
    EXPECT_EQ(host.desertionSeconds, 7);
    paint();
    EXPECT_EQ(host.desertionSounds, 1);
    ASSERT_EQ(layer(1).size(), 1u);
    EXPECT_EQ(layer(1)[0].picture, system.findPicture("Minimap/minimap_icon_ring_32x32.tga"));

    // Coming back ends the warning: the seconds go to 0, the sound is armed for the next time, and
    // the ring returns to its steady size, alpha and colour, with nothing left over from the
    // blinking.
    world.localPlayer().outsideTime = 0.0f;
    paint();
    EXPECT_EQ(host.desertionSeconds, 0);
    EXPECT_TRUE(host.soundArmed);
    EXPECT_EQ(layer(1)[0].size, 32.0f);
    EXPECT_EQ(layer(1)[0].a, 1.0f);
    EXPECT_EQ(layer(1)[0].r, 214.0f / 256.0f);
}

TEST_F(HudFixture, EliminatedTeamIsInDangerOnTheSpawnScreen)
{
    world.groups[1] = {{1, true, true, true, 100.0f, 100.0f}};
    // Apart from team number and place, this group differs from team 1's only in the last flag,
    // and that puts team 2 in danger. Leaving the spawn screen withdraws the danger although the
    // groups are unchanged.
    world.groups[2] = {{2, true, true, false, 900.0f, 900.0f}};
    node->setSpawnSelectionMode(true);
    paint();
    EXPECT_FALSE(host.danger[1]);
    EXPECT_TRUE(host.danger[2]);
    node->setSpawnSelectionMode(false);
    paint();
    EXPECT_FALSE(host.danger[2]);
}

// The layers keep their storage from paint to paint.
TEST_F(HudFixture, LayersAreEmptiedNotFreed)
{
    // Ids start at 10 to keep clear of the local player's id 1. Twenty soldiers make the layer
    // grow, so giving up its storage between paints would show in the pointer or the capacity.
    for (int i = 0; i < 20; ++i)
        world.addPlayer(10 + i, 1, 400.0f + f32(i), 500.0f);
    paint();
    const MinimapIcon* storage = layer(3).data();
    const std::size_t capacity = layer(3).capacity();
    paint();
    EXPECT_EQ(layer(3).data(), storage);
    EXPECT_EQ(layer(3).capacity(), capacity);
}
} // namespace

namespace
{
// A world with something on every layer: the paint draws the tiles, then the layers from 0
// to 10 in append order, then the spawn groups, then the map bar.
TEST_F(HudFixture, FullSceneDrawsTilesLayersSpawnGroupsAndMapBarInOrder)
{
    world.gameType = 1;
    world.localInfo.kit = 3;
    world.localPlayer().onFoot = false;
    world.localInfo.vehicleId = 100;
    world.localInfo.vehicleHasArtillerySpotting = true;
    world.addPlayer(2, 2, 480.0f, 480.0f).carriesFlag = true;   // layer 0
    world.addPlayer(3, 1, 520.0f, 520.0f);                      // layer 3
    // The request is filled in before any other player is added, so the reference is not used
    // after the list grows. His medic icon replaces his soldier icon, which leaves layer 3 to
    // player 3 alone.
    HudPlayer& wounded = world.addPlayer(4, 1, 530.0f, 470.0f); // layer 6
    wounded.medicRequest = true;
    wounded.medicRequestTime = world.now;
    static const i32 crew[] = {1};
    addVehicle(world, 100, 500.0f, 500.0f).occupants = crew; // layer 10
    addVehicle(world, 101, 450.0f, 550.0f, 3);               // layer 2
    HudFlag flag;
    flag.isItem = true;
    flag.team = 1;
    flag.place.x = 440.0f;
    world.flagList.push_back(flag); // layer 4
    HudControlPoint point;
    point.state = 0;
    point.place.x = 560.0f;
    world.pointList.push_back(point); // layer 5
    HudArtilleryRequest request;
    request.id = 5;
    request.callerId = 3;
    request.team = 1;
    request.timeLeft = 9.0f;
    request.place.x = 600.0f;
    world.artilleryList.push_back(request); // layer 8
    world.groups[1] = {{1, true, true, true, 510.0f, 450.0f}};
    node->setSpawnSelectionMode(true);
    paint();

    std::vector<std::string> order;
    // Runs of the same picture count as one entry, so the nine tiles appear as a single map.tga. A
    // picture drawn again after another one is listed twice, as flag_north.tga is for layers 0 and
    // 4.
    for (const auto& d : system.drawn)
    {
        const char* name = system.getPictureName(d.picture);
        // A picture without a name becomes an empty string, because building a std::string from a
        // null pointer is undefined behaviour.
        std::string n = name ? name : "";
        if (order.empty() || order.back() != n) order.push_back(n);
    }
    const std::vector<std::string> expected = {
        "map.tga",
        "flag_north.tga", // the team-2 carrier: team 1's flag
        "Minimap/minimap_icon_ring_32x32.tga",
        "Minimap/minimap_icon_apc_16x16.tga",
        "Minimap/minimap_icon_soldier_16x16.tga",
        "flag_north.tga",
        "conp_neutral.tga",
        "Minimap/map_medic.tga",
        "Minimap/minimap_icon_tank_16x16.tga", // layer 10: the own vehicle
        "Minimap/map_dot.tga",
        "Minimap/Icon_mapbar_small.tga",
    };
    EXPECT_EQ(order, expected);
    // In spawn selection the artillery target is not drawn; the tiles are nine.
    EXPECT_EQ(drawnWith("map.tga").size(), 9u);
    EXPECT_TRUE(drawnWith("Minimap/artillery_minimap_camview_128x128.tga").empty());
    // Soldier icons are dimmed on the spawn screen.
    ASSERT_EQ(layer(3).size(), 1u);
    // Half of the 0.9 that soldier icons have outside the spawn screen.
    EXPECT_FLOAT_EQ(layer(3)[0].a, 0.45f);
}
} // namespace
