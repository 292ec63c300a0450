// The shipped sample level hosted by the shell: its game type places each team's spawn points
// and base, the yard's control point and the tank's spawner, names the soldier and the kits,
// and a local player spawned there takes the soldier, looks through its camera and carries
// the kit's rifle.
#include "HostedGame.h"

#include "KVMainNewRend/services/GameService.h"
#include "foundation/Locale.h"
#include "fx/Weather.h"
#include "game/Game.h"
#include "game/KVPlayer.h"
#include "game/KVSpawnPointManager.h"
#include "game/ScoreManager.h"
#include "game/SpawnGroup.h"
#include "game/classes/GameObjectHelpers.h"
#include "game/rules/ControlPoint.h"
#include "game/rules/ObjectSpawner.h"
#include "game/rules/VehicleEntry.h"
#include "game/soldier/KVSoldier.h"
#include "game/vehicles/PlayerControlObject.h"
#include "io/LexiconTable.h"
#include "net/SocketLayer.h"
#include "session/KillLine.h"
#include "session/server/GameServer.h"
#include "ui/menuhost/KVMenu.h"
#include "world/BundleTemplate.h"
#include "world/IArmor.h"
#include "world/IObjectManager.h"
#include "world/ObjectFlagFilter.h"
#include "world/ObjectTemplateManager.h"
#include "world/PhysicsInterfaces.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <set>
#include <vector>

namespace
{
using kv::game::KVPlayer;
using vesk::tyr3::i32;
using vesk::tyr3::u32;
namespace world = vesk::tyr3::world;

class SampleLevelHostedTest : public apptest::HostedGame
{
protected:
    void SetUp() override
    {
        folder.copyShippedData();
        host("Sample");
    }
    // The tank the level's StaticObjects.con stands in the yard.
    static world::IObject* levelTank()
    {
        for (const auto& [id, o] : *world::objectManager()->getPlayerControlObjects())
            if (o->getTemplate() && o->getTemplate()->getName() == "Tank") return o;
        return nullptr;
    }
    // The first vehicle of the template that the level stands.
    static world::IObject* levelVehicle(const std::string& name)
    {
        for (const auto& [id, o] : *world::objectManager()->getPlayerControlObjects())
            if (o->getTemplate() && o->getTemplate()->getName() == name) return o;
        return nullptr;
    }
    // Stands the soldier a metre out from the entry point, away from the vehicle's middle.
    static void standBeside(world::IObject* entry, world::IObject* vehicle, world::IObject* soldier)
    {
        vesk::tyr3::Vec3 out = *entry->getAbsolutePosition() - *vehicle->getAbsolutePosition();
        out.y = 0.0f;
        out = out * (1.0f / out.length());
        soldier->setAbsolutePosition(*entry->getAbsolutePosition() + out);
    }
    // The key pressed and let go, each read by the shell's own frames.
    void press(SDL_Scancode key)
    {
        input.key(key, true);
        ASSERT_TRUE(input.frameAfter(1));
        input.key(key, false);
        ASSERT_TRUE(input.frameAfter(1));
    }
    // Where the object stands in the vehicle's frame: to its right, above it and ahead of it.
    static vesk::tyr3::Vec3 placeIn(world::IObject* vehicle, world::IObject* o)
    {
        const vesk::tyr3::Mat4& frame = *vehicle->getAbsoluteMatrix();
        const vesk::tyr3::Vec3 offset = *o->getAbsolutePosition() - frame.rows[3].xyz();
        return {offset.dot(frame.rows[0].xyz()), offset.dot(frame.rows[1].xyz()),
                offset.dot(frame.rows[2].xyz())};
    }
    static bool unhurt(world::IObject* soldier)
    {
        world::IArmor* armour = kv::game::armorOf(soldier);
        return armour && armour->getHitPoints() == armour->getMaxHitPoints();
    }
    // The spawned local player's soldier beside the plane's entry point, seated in it with the
    // use key; the plane, or null (with a failure) when he is not in it.
    world::IObject* pilotThePlane()
    {
        if (!spawnOnTeamOne()) return nullptr;
        world::IObject* plane = levelVehicle("Plane");
        world::IObject* entry = kv::game::findEntryPointInTree(plane);
        if (!plane || !entry) return nullptr;
        // The entry points find their positions on their first update.
        for (int frame = 0; frame < 60; ++frame)
            this->frame();
        standBeside(entry, plane, player->getVehicle());
        press(SDL_SCANCODE_E);
        EXPECT_EQ(player->getVehicle(), plane) << "in the pilot's seat";
        return player->getVehicle() == plane ? plane : nullptr;
    }
};

TEST_F(SampleLevelHostedTest, TheGameTypePlacesBasesSpawnPointsTheYardAndTheSpawner)
{
    kv::game::KVSpawnPointManager* spawns = kv::game::getSpawnPointManager();
    ASSERT_NE(spawns, nullptr);
    std::map<u32, std::size_t> pointsPerGroup;
    for (const auto& [number, group] : spawns->getGroups())
        pointsPerGroup[number] = group->spawnPoints.size();
    EXPECT_EQ(pointsPerGroup, (std::map<u32, std::size_t>{{1, 3}, {2, 3}, {3, 2}}));

    world::IObjectManager* objects = world::objectManager();
    ASSERT_NE(objects, nullptr);
    const std::vector<world::IObject*>* list = objects->getControlPoints();
    ASSERT_NE(list, nullptr);
    std::vector<i32> teams;
    for (world::IObject* o : *list)
        if (kv::game::KVControlPoint* point = kv::game::KVControlPoint::from(o))
            teams.push_back(point->getTeam());
    std::sort(teams.begin(), teams.end());
    EXPECT_EQ(teams, (std::vector<i32>{0, 1, 2})); // the neutral yard and the two bases

    const std::vector<world::IObject*>* spawners = spawns->getObjectSpawners(1);
    ASSERT_NE(spawners, nullptr);
    EXPECT_EQ(spawners->size(), 1u);

    // One kit a kind, the same for both teams.
    const char* const kits[] = {"kv_scout_kit", "kv_assault_kit", "kv_at_kit", "kv_medic_kit",
                                "kv_engineer_kit"};
    for (i32 team : {1, 2})
    {
        EXPECT_EQ(server->getTeamSkin(team), "kv_soldier");
        for (i32 kind = 0; kind < 5; ++kind)
            EXPECT_EQ(server->getKitTemplates().at(team * 256 + kind), kits[kind]) << team << " " << kind;
    }
}

TEST_F(SampleLevelHostedTest, TheRoundStartsAndTheWaitingLocalPlayerSpawnsOnHisTeamsGroup)
{
    // The level's script gives both teams their tickets.
    EXPECT_EQ(server->getTeamStartTickets(1), 100);
    EXPECT_EQ(server->getTeamStartTickets(2), 100);
    kv::game::KVSpawnPointManager* spawns = kv::game::getSpawnPointManager();
    ASSERT_NE(spawns, nullptr);
    menu.loadingMode = false;
    // Up to 40 s of play: the round starts and spawns him on his team's first spawn group, the
    // choice the menu host's stand-in makes for him.
    for (int frame = 0; frame < 1200 && !player->isAlive(); ++frame)
    {
        this->frame();
        if (player->getTeam() != 0 && player->getSpawnGroup() == 0)
            server->setPlayerSpawnGroup(player, i32(spawns->getGroupsOfTeam(player->getTeam()).front()));
    }
    EXPECT_EQ(server->getGameState(), kv::game::GameState::Playing);
    ASSERT_TRUE(player->isAlive());
    EXPECT_NE(player->getTeam(), 0);
    EXPECT_NE(dynamic_cast<kv::game::KVSoldier*>(player->getVehicle()), nullptr);
}

TEST_F(SampleLevelHostedTest, ASpawnedPlayerTakesTheSoldierItsCameraAndTheKitsRifle)
{
    ASSERT_TRUE(spawnOnTeamOne());

    auto* soldier = dynamic_cast<kv::game::KVSoldier*>(player->getVehicle());
    ASSERT_NE(soldier, nullptr) << "the player controls his soldier";
    EXPECT_EQ(player->getSoldierTemplateName(), "kv_soldier");
    EXPECT_NE(player->getCamera(), nullptr) << "he looks through the soldier's camera";
    ASSERT_FALSE(soldier->getWeapons().empty()) << "the kit's rifle";

    // He stands at one of his team's three spawn points in the south-west.
    const vesk::tyr3::Vec3 at = soldier->getAbsoluteMatrix()->rows[3].xyz();
    EXPECT_LT(at.x, 230.0f);
    EXPECT_LT(at.z, 230.0f);
}

TEST_F(SampleLevelHostedTest, ASoldierBesideTheTankPressesUseAndSitsInIt)
{
    menu.loadingMode = false;
    ASSERT_TRUE(spawnOnTeamOne());
    kv::game::KVSpawnPointManager* spawns = kv::game::getSpawnPointManager();
    ASSERT_NE(spawns, nullptr);
    const std::vector<world::IObject*>* spawners = spawns->getObjectSpawners(1);
    ASSERT_TRUE(spawners && spawners->size() == 1u);
    auto* spawner = kv::game::KVObjectSpawner::from(spawners->front());
    ASSERT_NE(spawner, nullptr);
    // Team 1 holds the yard: the spawner makes the tank; its entry point finds its owner on its
    // first update, and the player may use something again a second after spawning.
    spawner->setTeam(1);
    spawner->setActive(true);
    for (int frame = 0; frame < 1200 && spawner->getLastSpawnedId() < 0; ++frame)
        this->frame();
    ASSERT_GE(spawner->getLastSpawnedId(), 0) << "the spawner made the tank";
    for (int frame = 0; frame < 60; ++frame)
        this->frame();
    world::IObject* tank = world::objectManager()->getObjectById(u32(spawner->getLastSpawnedId()));
    ASSERT_NE(tank, nullptr);
    world::IObject* entry = kv::game::findEntryPointInTree(tank);
    ASSERT_NE(entry, nullptr);

    // He stands a metre out from the entry point, away from the hull.
    auto* soldier = dynamic_cast<kv::game::KVSoldier*>(player->getVehicle());
    ASSERT_NE(soldier, nullptr);
    vesk::tyr3::Vec3 out = *entry->getAbsolutePosition() - *tank->getAbsolutePosition();
    out.y = 0.0f;
    out = out * (1.0f / out.length());
    soldier->setAbsolutePosition(*entry->getAbsolutePosition() + out);

    // The use key, read by the shell's own frames.
    input.key(SDL_SCANCODE_E, true);
    ASSERT_TRUE(input.frameAfter(1));
    input.key(SDL_SCANCODE_E, false);
    ASSERT_TRUE(input.frameAfter(1));
    world::IObject* seat = player->getVehicle();
    ASSERT_NE(seat, nullptr);
    EXPECT_NE(seat, soldier);
    EXPECT_EQ(seat->getRootParent(), tank) << "he sits in the tank";
}

// Getting out of the parked plane puts the soldier on the ground at its left, behind the wing:
// clear of the body and the wing, unhurt, where he stays.
TEST_F(SampleLevelHostedTest, OutOfThePlaneTheSoldierStandsClearOfItsBodyAndWingUnhurt)
{
    menu.loadingMode = false;
    world::IObject* plane = pilotThePlane();
    ASSERT_NE(plane, nullptr);
    world::IObject* soldier = dynamic_cast<kv::game::PlayerControlObject*>(plane)->getSoldier();
    ASSERT_NE(soldier, nullptr);
    for (int frame = 0; frame < 40; ++frame)
        this->frame();
    press(SDL_SCANCODE_E);
    ASSERT_EQ(player->getVehicle(), soldier) << "out again";
    for (int frame = 0; frame < 60; ++frame)
        this->frame();
    const vesk::tyr3::Vec3 out = placeIn(plane, soldier);
    EXPECT_LT(out.x, -1.5f) << "left of the body";
    EXPECT_LT(out.z, -1.5f) << "behind the wing";
    EXPECT_TRUE(unhurt(soldier));
}

// The plane is armour as the other vehicles are: flown outside the combat area, its pilot's time
// outside runs (which the HUD's warning counts down) and, past the time allowed, the plane takes
// the area's damage.
TEST_F(SampleLevelHostedTest, ThePlaneTakesTheDamageOfLeavingTheCombatArea)
{
    menu.loadingMode = false;
    world::IObject* plane = pilotThePlane();
    ASSERT_NE(plane, nullptr);
    world::IArmor* armour = kv::game::armorOf(plane);
    ASSERT_NE(armour, nullptr) << "the plane has armour";
    const float full = armour->getHitPoints();
    EXPECT_GT(full, 0.0f);
    auto* node = vesk::tyr3::interfaceCast<world::IPhysicsNode>(
        plane->getComponent(world::ComponentId::PhysicsNode, world::IPhysicsNode::IID));
    ASSERT_NE(node, nullptr);

    // Parked on the strip where the ground repeats past the map's east edge; a second allowed
    // outside, at the area's own damage a second.
    server->setOutOfAreaRules(1, server->getDamageForBeingOutSideWorld(), server->getMaterialToGiveDamage());
    plane->setAbsolutePosition(*plane->getAbsolutePosition() + vesk::tyr3::Vec3(512.0f, 0.0f, 0.0f));
    node->setAbsolutePosition(*plane->getAbsolutePosition());
    node->wakeUp();
    for (int frame = 0; frame < 30 && player->getOutsideTime() == 0.0f; ++frame)
        this->frame();
    EXPECT_GT(player->getOutsideTime(), 0.0f) << "his time outside runs";
    for (int frame = 0; frame < 150 && armour->getHitPoints() == full; ++frame)
        this->frame();
    EXPECT_LT(armour->getHitPoints(), full) << "outside past the time allowed";
}

// Each vehicle of the level offers in its tooltip (the one of its vehicle type) the seats it
// has: the line of the second seat key names a second seat only where there is one.
TEST_F(SampleLevelHostedTest, EachVehiclesTooltipOffersTheSeatsItHas)
{
    struct VehicleCase
    {
        const char* name;
        vesk::tyr3::world::VehicleType type;
        const char* tooltip;
    };
    const VehicleCase vehicles[] = {{"Tank", vesk::tyr3::world::VTHeavyTank, "TOOLTIP_HEAVY_TANK"},
                                    {"Car", vesk::tyr3::world::VTScoutCar, "TOOLTIP_SCOUTCAR"},
                                    {"Boat", vesk::tyr3::world::VTLcvp, "TOOLTIP_LCVP"},
                                    {"Plane", vesk::tyr3::world::VTFighter, "TOOLTIP_FIGHTER"}};
    vesk::tyr3::io::LocaleStringTable lexicon;
    ASSERT_TRUE(lexicon.load("LexiconAll.dat", "English"));
    const std::u16string none = u"No second seat";
    for (const VehicleCase& v : vehicles)
    {
        SCOPED_TRACE(v.name);
        auto* vehicle = dynamic_cast<kv::game::PlayerControlObject*>(levelVehicle(v.name));
        ASSERT_NE(vehicle, nullptr);
        auto* t =
            vesk::tyr3::queryInterfaceAs<kv::game::IPlayerControlObjectTemplate>(vehicle->getTemplate());
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->getVehicleType(), v.type);
        const char16_t* second = lexicon.lookup((std::string(v.tooltip) + "_2").c_str());
        ASSERT_NE(second, nullptr);
        EXPECT_EQ(std::u16string(second) != none, vehicle->getControlMap().size() > 1)
            << vehicle->getControlMap().size() << " seats; the second seat key's line: "
            << std::string(std::u16string(second).begin(), std::u16string(second).end());
    }
}

// Kit kind 3 is the medic kit: a player who chose it selects his med pack with the 5 key and
// heals a wounded teammate beside him while he holds the fire button.
TEST_F(SampleLevelHostedTest, AMedicOfKitKindThreeHealsAWoundedTeammateWithHisPack)
{
    menu.loadingMode = false;
    player->setKit(3);
    ASSERT_TRUE(spawnOnTeamOne());
    auto* medic = dynamic_cast<kv::game::KVSoldier*>(player->getVehicle());
    ASSERT_NE(medic, nullptr);
    world::IObject* pack = medic->getItemContainer()->getItem(5);
    ASSERT_NE(pack, nullptr);
    EXPECT_EQ(pack->getTemplate()->getName(), "MedPack");

    const i32 id = server->createPlayer("Mate", 1, nullptr, vesk::tyr3::Vec3(), true);
    KVPlayer* mate = KVPlayer::from(server->getPlayer(id));
    ASSERT_NE(mate, nullptr);
    mate->setSpawnGroup(1);
    ASSERT_TRUE(server->spawnPlayer(mate));
    world::IObject* wounded = mate->getVehicle();
    ASSERT_NE(wounded, nullptr);
    wounded->setAbsolutePosition(*medic->getAbsolutePosition() + vesk::tyr3::Vec3(3.0f, 0.0f, 0.0f));
    kv::game::armorOf(wounded)->setHitPoints(50.0f);
    ASSERT_TRUE(input.frameAfter(1));

    input.key(SDL_SCANCODE_5, true);
    ASSERT_TRUE(input.frameAfter(1));
    input.key(SDL_SCANCODE_5, false);
    ASSERT_TRUE(input.frameAfter(1));
    EXPECT_EQ(medic->getActiveItemIndex(), 5) << "the pack in hand";
    EXPECT_FLOAT_EQ(kv::game::armorOf(wounded)->getHitPoints(), 50.0f);
    input.leftButton(true);
    for (int frame = 0; frame < 10; ++frame)
        ASSERT_TRUE(input.frameAfter(1));
    input.leftButton(false);
    ASSERT_TRUE(input.frameAfter(1));
    EXPECT_GT(kv::game::armorOf(wounded)->getHitPoints(), 50.0f) << "healed";
}

// Each kit kind of the level carries what its tooltip on the spawn screen lists, each line's
// item under the number key the line names (the engineer's detonator, which alternative fire
// with his explosive pack takes, in slot 11): the keys select them, a kit taken puts its main
// weapon in hand, and the HUD names the kind of the kit held.
TEST_F(SampleLevelHostedTest, EachKitKindCarriesWhatItsTooltipListsUnderTheKeysItNames)
{
    struct Item
    {
        i32 slot;
        const char* weapon;
        const char16_t* line; // the tooltip's line for the slot's key; none for slot 11
        i32 rounds;           // the HUD's most rounds while it is in hand; -1: it never runs out
    };
    struct KitCase
    {
        i32 kind;
        const char* kit;
        const char* tooltip;
        std::vector<Item> items;
    };
    const Item knife{1, "kv_knife", u"Knife", -1}, pistol{2, "kv_pistol", u"Pistol", 32},
        rifle{3, "kv_rifle", u"Rifle", 120}, grenade{4, "kv_grenade", u"Grenade", 4};
    const KitCase kits[] = {
        {0,
         "kv_scout_kit",
         "TOOLTIP_SOLDIER_SCOUT",
         {knife, pistol, rifle, grenade, {5, "kv_binoculars", u"Binoculars", -1}}},
        {1,
         "kv_assault_kit",
         "TOOLTIP_SOLDIER_ASSAULT",
         {knife, pistol, {3, "kv_machine_gun", u"Machine gun", 300}, grenade}},
        {2,
         "kv_at_kit",
         "TOOLTIP_SOLDIER_AT",
         {knife, pistol, {3, "kv_rocket_launcher", u"Rocket launcher", 5}, grenade}},
        {3,
         "kv_medic_kit",
         "TOOLTIP_SOLDIER_MEDIC",
         {knife, pistol, rifle, grenade, {5, "MedPack", u"Medic kit", 50}}},
        {4,
         "kv_engineer_kit",
         "TOOLTIP_SOLDIER_ENGINEER",
         {knife,
          pistol,
          rifle,
          {4, "ExpPack", u"Explosives", 2},
          {5, "Landmine", u"Mines", 2},
          {6, "RepairPack", u"Wrench", 50},
          {11, "Detonator", nullptr, -1}}},
    };
    const SDL_Scancode keys[] = {SDL_SCANCODE_1, SDL_SCANCODE_2, SDL_SCANCODE_3,
                                 SDL_SCANCODE_4, SDL_SCANCODE_5, SDL_SCANCODE_6};
    menu.loadingMode = false;
    ASSERT_TRUE(spawnOnTeamOne());
    auto* soldier = dynamic_cast<kv::game::KVSoldier*>(player->getVehicle());
    ASSERT_NE(soldier, nullptr);
    kv::ui::KVMenu hud;
    const vesk::tyr3::Vec3 forward(0.0f, 0.0f, 1.0f);
    // The tooltips' lines as the shipped lexicon gives them.
    vesk::tyr3::io::LocaleStringTable lexicon;
    ASSERT_TRUE(lexicon.load("LexiconAll.dat", "English"));
    const auto line = [&](const std::string& key)
    {
        const char16_t* text = lexicon.lookup(key.c_str());
        return text ? std::u16string(text) : std::u16string();
    };
    for (const KitCase& k : kits)
    {
        SCOPED_TRACE(k.kit);
        server->changeKit(player, vesk::tyr3::u8(k.kind));
        ASSERT_EQ(player->getVehicle(), soldier) << "the same soldier takes the kit";
        world::IObject* kit = world::objectManager()->getObjectById(u32(soldier->getKitId()));
        ASSERT_NE(kit, nullptr);
        EXPECT_EQ(kit->getTemplate()->getName(), k.kit);
        EXPECT_EQ(soldier->getActiveItemIndex(), 3) << "the main weapon in hand";
        hud.updateHud(0.1f, 3.0f, player, &forward);
        EXPECT_EQ(hud.gameKit, k.kind) << "the HUD's kit";

        std::map<i32, std::string> carried, listed;
        for (i32 slot = 1; slot < 12; ++slot)
            if (world::IObject* item = soldier->getItemContainer()->getItem(slot))
                carried[slot] = item->getTemplate()->getName();
        std::size_t lines = 0;
        for (const Item& item : k.items)
        {
            listed[item.slot] = item.weapon;
            if (!item.line) continue;
            ++lines;
            const std::string key = std::string(k.tooltip) + "_" + std::to_string(item.slot);
            EXPECT_EQ(line(key), item.line) << key;
        }
        EXPECT_EQ(carried, listed);
        EXPECT_EQ(line(std::string(k.tooltip) + "_" + std::to_string(lines + 1)), u"")
            << "the tooltip lists no more";

        for (const Item& item : k.items)
        {
            if (!item.line) continue;
            input.key(keys[item.slot - 1], true);
            ASSERT_TRUE(input.frameAfter(1));
            input.key(keys[item.slot - 1], false);
            ASSERT_TRUE(input.frameAfter(1));
            EXPECT_EQ(soldier->getActiveItemIndex(), item.slot) << item.weapon << " in hand";
            // The HUD's rounds are those of the weapon in hand.
            hud.updateHud(0.1f, 3.0f, player, &forward);
            EXPECT_EQ(hud.unlimitedPrimaryAmmo, item.rounds == -1) << item.weapon;
            if (item.rounds != -1)
            {
                EXPECT_EQ(hud.maxPrimaryAmmo, item.rounds) << item.weapon;
            }
        }
    }
}

// The anti-tank kit's rocket breaks the tank's armour where the rifle's rounds hardly scratch
// it: the level's standing tank, 20 m ahead of the player, loses a little from a burst of the
// scout's rifle and a rocket's damage each time he fires the launcher with the mouse button;
// the third rocket breaks it.
TEST_F(SampleLevelHostedTest, TheAntiTankKitsRocketBreaksTheTanksArmourWhereRifleRoundsHardlyScratchIt)
{
    menu.loadingMode = false;
    ASSERT_TRUE(spawnOnTeamOne());
    world::IObject* tank = levelTank();
    ASSERT_NE(tank, nullptr);
    world::IArmor* armour = kv::game::armorOf(tank);
    ASSERT_NE(armour, nullptr) << "the tank is armoured";
    const float full = armour->getHitPoints();
    EXPECT_FLOAT_EQ(full, armour->getMaxHitPoints());
    ASSERT_GT(full, 0.0f);
    for (int frame = 0; frame < 30; ++frame)
        this->frame();

    // He stands 20 m west of the tank, looking at the middle of its hull.
    auto* soldier = dynamic_cast<kv::game::KVSoldier*>(player->getVehicle());
    ASSERT_NE(soldier, nullptr);
    const vesk::tyr3::Vec3 at = *tank->getAbsolutePosition();
    vesk::tyr3::Mat4 m = vesk::tyr3::Mat4::identity();
    m.rows[0] = vesk::tyr3::Vec4(0.0f, 0.0f, -1.0f, 0.0f);
    m.rows[2] = vesk::tyr3::Vec4(1.0f, 0.0f, 0.0f, 0.0f);
    m.rows[3] = vesk::tyr3::Vec4(at.x - 20.0f, at.y + 0.2f, at.z, 1.0f);
    soldier->setAbsoluteMatrix(m);
    const auto fireOnce = [&](int frames)
    {
        input.leftButton(true);
        for (int frame = 0; frame < frames; ++frame)
            ASSERT_TRUE(input.frameAfter(1));
        input.leftButton(false);
        for (int frame = 0; frame < 30; ++frame)
            ASSERT_TRUE(input.frameAfter(1));
    };

    // Ten rounds of the scout's rifle.
    for (int frame = 0; frame < 30; ++frame)
        ASSERT_TRUE(input.frameAfter(1));
    ASSERT_EQ(soldier->getItemContainer()->getItem(3)->getTemplate()->getName(), "kv_rifle");
    fireOnce(30);
    const float afterRifle = armour->getHitPoints();
    EXPECT_LT(afterRifle, full) << "the rounds struck the tank";
    EXPECT_GT(afterRifle, full - 20.0f) << "and hardly scratched it";

    // A rocket takes more than a hundred hit points; the third breaks it.
    server->changeKit(player, 2);
    for (int frame = 0; frame < 30; ++frame)
        ASSERT_TRUE(input.frameAfter(1));
    ASSERT_EQ(soldier->getActiveItemIndex(), 3);
    ASSERT_EQ(soldier->getItemContainer()->getItem(3)->getTemplate()->getName(), "kv_rocket_launcher");
    fireOnce(3);
    EXPECT_LT(armour->getHitPoints(), afterRifle - 100.0f) << "a rocket's damage";
    EXPECT_FALSE(armour->hasBeenDestroyed());
    // Looked up again after each rocket: a broken tank leaves the world.
    const u32 tankId = tank->getObjectId();
    const auto broken = [&]
    {
        world::IObject* o = world::objectManager()->getObjectById(tankId);
        return !o || kv::game::armorOf(o)->hasBeenDestroyed();
    };
    int rockets = 1;
    for (; rockets < 5 && !broken(); ++rockets)
    {
        // Three seconds to load the next one.
        for (int frame = 0; frame < 4 * 30; ++frame)
            ASSERT_TRUE(input.frameAfter(1));
        fireOnce(3);
    }
    EXPECT_TRUE(broken());
    EXPECT_EQ(rockets, 3) << "rockets fired";
}

// Every weapon of the level's data a kill line can name, in both languages of the shipped
// lexicon: the hand weapons and the vehicles' guns by their own names, and the vehicles that
// carry a gun, whose name a kill from their seat gives; the death, team-kill and leave lines
// too. A name without words would show as its raw template name.
TEST_F(SampleLevelHostedTest, EveryWeaponAKillLineCanNameHasWordsInBothLanguages)
{
    namespace ClassIds = kv::game::ClassIds;
    world::ObjectTemplateManager* templates = world::objectTemplateManager();
    ASSERT_NE(templates, nullptr);
    const auto isWeapon = [](world::IObjectTemplate* t) { return t && t->castTo(ClassIds::FireArms); };
    // Whether the template or one of the templates its bundle places holds a weapon.
    std::set<world::IObjectTemplate*> visited;
    const std::function<bool(world::IObjectTemplate*)> armed = [&](world::IObjectTemplate* t)
    {
        if (!t || !visited.insert(t).second) return false;
        if (isWeapon(t)) return true;
        auto* children = vesk::tyr3::queryInterfaceAs<world::IBundleChildList>(t);
        for (i32 i = 0; children && i < children->getChildCount(); ++i)
            if (armed(templates->findTemplate(children->getChildName(i)))) return true;
        return false;
    };
    std::map<std::string, u32> named; // key -> template id
    for (world::IObjectTemplate* t : templates->getTemplates())
    {
        visited.clear();
        if (isWeapon(t) || (t->castTo(ClassIds::PlayerControlObject) && armed(t)))
            named[t->getName()] = t->getId();
    }
    for (const char* weapon : {"kv_rifle", "kv_machine_gun", "kv_rocket_launcher", "Tank", "Plane"})
        EXPECT_EQ(named.count(weapon), 1u) << weapon << " is not found as a weapon";

    const vesk::tyr3::i32 language = vesk::tyr3::localeManager().getLanguage(vesk::tyr3::LocaleAll);
    for (const auto& [name, code] :
         {std::pair{"English", vesk::tyr3::LanguageEnglish}, std::pair{"German", vesk::tyr3::LanguageGerman}})
    {
        SCOPED_TRACE(name);
        vesk::tyr3::io::LocaleStringTable lexicon;
        ASSERT_TRUE(lexicon.load("LexiconAll.dat", name));
        for (const char* line : {"DEATH", "TEAM_KILL", "DISCONNECTED", "DEFAULT_KILL_TEXT"})
            EXPECT_NE(lexicon.lookup(line), nullptr) << line;
        vesk::tyr3::localeManager().setLanguage(vesk::tyr3::LocaleAll, code);
        for (const auto& [key, id] : named)
        {
            const char16_t* words = lexicon.lookup(key.c_str());
            ASSERT_NE(words, nullptr) << key << " has no words";
            const std::u16string text(words);
            EXPECT_EQ(kv::session::killLine("Viper", id, "Hawk"),
                      L"Viper [" + std::wstring(text.begin(), text.end()) + L"] Hawk")
                << key;
        }
    }
    vesk::tyr3::localeManager().setLanguage(vesk::tyr3::LocaleAll, language);
}

// Aim rays and bullets ask for objects with collision: rays through the spawned sample soldier
// hit his body, rays beside or over him miss.
TEST_F(SampleLevelHostedTest, RaysThroughTheSpawnedSoldierHitHisBody)
{
    menu.loadingMode = false;
    ASSERT_TRUE(spawnOnTeamOne());
    for (int frame = 0; frame < 30; ++frame)
        this->frame();
    auto* soldier = dynamic_cast<kv::game::KVSoldier*>(player->getVehicle());
    ASSERT_NE(soldier, nullptr);
    world::IObjectManager* objects = world::objectManager();
    ASSERT_NE(objects, nullptr);
    using vesk::tyr3::Vec3;
    const Vec3 at = *soldier->getAbsolutePosition();
    struct Ray
    {
        const char* name;
        Vec3 start, delta;
        bool hits;
    };
    const Ray rays[] = {
        {"down through his position", at + Vec3(0, 10, 0), Vec3(0, -20, 0), true},
        {"level at the chest", at + Vec3(-10, 0.5f, 0), Vec3(20, 0, 0), true},
        {"level at the knees", at + Vec3(0, -0.6f, 10), Vec3(0, 0, -20), true},
        {"beside him", at + Vec3(0.6f, 10, 0), Vec3(0, -20, 0), false},
        {"over his head", at + Vec3(-10, 1.2f, 0), Vec3(20, 0, 0), false},
    };
    world::ObjectFlagFilter collision(world::ObjectFlags::HasCollision);
    for (const Ray& r : rays)
    {
        world::IObject* hit = nullptr;
        Vec3 point, normal;
        const bool found =
            objects->findNearestHit(&hit, &point, &normal, nullptr, &r.start, &r.delta, &collision);
        EXPECT_EQ(found && hit == soldier, r.hits) << r.name;
        if (found && hit == soldier)
        {
            EXPECT_LT((point - at).length(), 1.0f) << r.name << ": on his body";
        }
    }
}

TEST_F(SampleLevelHostedTest, TheHudCountsDownToSpawnAndTheSpawnScreenSpawnsTheDeadPlayer)
{
    ASSERT_TRUE(spawnOnTeamOne());
    menu.loadingMode = false;

    // The real HUD beside the shell's stand-in menu, reading the hosted game.
    kv::ui::KVMenu hud;
    const vesk::tyr3::Vec3 forward(0.0f, 0.0f, 1.0f);
    hud.updateHud(0.1f, 3.0f, player, &forward);
    EXPECT_TRUE(hud.isAlive);

    server->killPlayer(player);
    ASSERT_FALSE(player->isAlive());
    const vesk::tyr3::f32 delay = player->getRespawnDelay();
    ASSERT_GT(delay, 1.0f);
    hud.updateHud(0.1f, 3.0f, player, &forward);
    EXPECT_FALSE(hud.isAlive);
    EXPECT_EQ(hud.timerText, hud.lookupText("TIME_TO_SPAWN"));
    EXPECT_EQ(hud.timer, i32(delay));

    // The spawn screen picks a kit and the team's spawn group.
    hud.setSpawnSelectionMode(true);
    hud.selectedKit = 2;
    EXPECT_TRUE(hud.OnKitSelect());
    const i32 group = i32(kv::game::getSpawnPointManager()->getGroupsOfTeam(1).front());
    hud.selectedSpawnGroup = group;
    EXPECT_TRUE(hud.DoneSpawnInterface());
    EXPECT_FALSE(hud.spawnSelection);
    EXPECT_EQ(player->getSpawnGroup(), group);
    EXPECT_EQ(player->getKit(), 2);

    // Once the wait is over the server spawns him there.
    for (int frame = 0; frame < 1200 && !player->isAlive(); ++frame)
        this->frame();
    ASSERT_TRUE(player->isAlive());
    auto* soldier = dynamic_cast<kv::game::KVSoldier*>(player->getVehicle());
    ASSERT_NE(soldier, nullptr);
    EXPECT_EQ(player->getKit(), 2);
    // At one of his group's points in the south-west; the spawn uses the choice up.
    const vesk::tyr3::Vec3 at = soldier->getAbsoluteMatrix()->rows[3].xyz();
    EXPECT_LT(at.x, 230.0f);
    EXPECT_LT(at.z, 230.0f);
    EXPECT_EQ(player->getSpawnGroup(), 0);
    hud.updateHud(0.1f, 3.0f, player, &forward);
    EXPECT_TRUE(hud.isAlive);
    EXPECT_EQ(hud.gameKit, 2) << "the HUD names the kit picked";
}
// The number key, a press and a release over a frame each.
void pressKey(apptest::InjectedInput& input, SDL_Scancode key)
{
    input.key(key, true);
    ASSERT_TRUE(input.frameAfter(1));
    input.key(key, false);
    ASSERT_TRUE(input.frameAfter(1));
}

// The objects of the template that are in play (not hidden away, as a weapon's reserve of
// charges waits).
std::vector<world::IObject*> inPlay(const std::string& templateName)
{
    std::vector<world::IObject*> found;
    for (const auto& [id, o] : *world::objectManager()->getObjects())
        if (o->getTemplate() && o->getTemplate()->getName() == templateName &&
            !(o->flags & world::ObjectFlags::IsDisabled))
            found.push_back(o);
    return found;
}

// The scout's grenade, thrown along his view with the fire button, blows up where it lands and
// wounds the enemy standing there, 8 m ahead of him; the thrower stays unhurt.
TEST_F(SampleLevelHostedTest, AThrownGrenadeBlowsUpWhereItLandsAndWoundsTheEnemyThere)
{
    menu.loadingMode = false;
    ASSERT_TRUE(spawnOnTeamOne());
    auto* soldier = dynamic_cast<kv::game::KVSoldier*>(player->getVehicle());
    ASSERT_NE(soldier, nullptr);
    const i32 botId = server->createUnspawnedBot("Enemy", 2);
    KVPlayer* enemy = KVPlayer::from(server->getPlayer(botId));
    ASSERT_NE(enemy, nullptr);
    enemy->setSpawnGroup(2);
    ASSERT_TRUE(server->spawnPlayer(enemy));
    for (int frame = 0; frame < 40; ++frame)
        ASSERT_TRUE(input.frameAfter(1));
    world::IObject* target = enemy->getVehicle();
    const vesk::tyr3::Vec3 ahead = soldier->getAbsoluteMatrix()->rows[2].xyz();
    target->setAbsolutePosition(*soldier->getAbsolutePosition() + ahead * 8.0f);
    pressKey(input, SDL_SCANCODE_4);
    for (int frame = 0; frame < 10; ++frame)
        ASSERT_TRUE(input.frameAfter(1));
    ASSERT_EQ(soldier->getItemContainer()->getItem(soldier->getActiveItemIndex())->getTemplate()->getName(),
              "kv_grenade");

    input.leftButton(true);
    ASSERT_TRUE(input.frameAfter(1));
    input.leftButton(false);
    ASSERT_TRUE(input.frameAfter(1));
    EXPECT_EQ(inPlay("kv_thrown_grenade").size(), 1u) << "thrown";
    for (int frame = 0; frame < 30 && !inPlay("kv_thrown_grenade").empty(); ++frame)
        ASSERT_TRUE(input.frameAfter(1));
    EXPECT_TRUE(inPlay("kv_thrown_grenade").empty()) << "it blew up within a second";
    for (int frame = 0; frame < 5; ++frame)
        ASSERT_TRUE(input.frameAfter(1));
    world::IArmor* wounded = kv::game::armorOf(target);
    ASSERT_NE(wounded, nullptr);
    EXPECT_LT(wounded->getHitPoints(), 90.0f) << "the enemy where it landed";
    EXPECT_FLOAT_EQ(kv::game::armorOf(soldier)->getHitPoints(), 100.0f) << "the thrower";
}

// The engineer lays a landmine (5) and an explosive pack (4) at his feet beside the tank, where
// they stay; 15 m away, the right button takes his detonator, whose fire sets the pack off: the
// tank beside it loses hit points and stays where it stands, and the mine, which only a vehicle
// driven at it sets off, stays laid.
TEST_F(SampleLevelHostedTest, TheEngineersPackLaidBesideTheTankGoesOffOnHisDetonatorAndHisMineStaysLaid)
{
    menu.loadingMode = false;
    player->setKit(4);
    ASSERT_TRUE(spawnOnTeamOne());
    auto* soldier = dynamic_cast<kv::game::KVSoldier*>(player->getVehicle());
    ASSERT_NE(soldier, nullptr);
    world::IObject* tank = levelTank();
    ASSERT_NE(tank, nullptr);
    world::IArmor* armour = kv::game::armorOf(tank);
    ASSERT_NE(armour, nullptr);
    const float full = armour->getHitPoints();
    // He stands facing the tank, a metre from its side.
    const vesk::tyr3::Vec3 at = *tank->getAbsolutePosition();
    const auto standAt = [&](float x)
    {
        vesk::tyr3::Mat4 m = vesk::tyr3::Mat4::identity();
        m.rows[0] = vesk::tyr3::Vec4(0.0f, 0.0f, -1.0f, 0.0f);
        m.rows[2] = vesk::tyr3::Vec4(1.0f, 0.0f, 0.0f, 0.0f);
        m.rows[3] = vesk::tyr3::Vec4(x, at.y + 0.2f, at.z, 1.0f);
        soldier->setAbsoluteMatrix(m);
    };
    standAt(at.x - 3.2f);
    for (int frame = 0; frame < 40; ++frame)
        ASSERT_TRUE(input.frameAfter(1));
    const auto lay = [&](SDL_Scancode key, const char* charge)
    {
        pressKey(input, key);
        for (int frame = 0; frame < 10; ++frame)
            ASSERT_TRUE(input.frameAfter(1));
        input.leftButton(true);
        ASSERT_TRUE(input.frameAfter(1));
        input.leftButton(false);
        for (int frame = 0; frame < 60; ++frame)
            ASSERT_TRUE(input.frameAfter(1));
        const std::vector<world::IObject*> laid = inPlay(charge);
        ASSERT_EQ(laid.size(), 1u) << charge;
        const vesk::tyr3::Vec3 where = *laid.front()->getAbsolutePosition();
        const vesk::tyr3::Vec3 feet = *soldier->getAbsolutePosition();
        EXPECT_LT(std::hypot(where.x - feet.x, where.z - feet.z), 1.5f) << charge << " at his feet";
        EXPECT_NEAR(where.y, feet.y - 0.9f, 0.3f) << charge << " on the ground";
    };
    lay(SDL_SCANCODE_5, "LandmineProjectile");
    lay(SDL_SCANCODE_4, "ExpPackProjectile");
    if (HasFatalFailure()) return;
    EXPECT_FLOAT_EQ(armour->getHitPoints(), full);

    standAt(at.x - 15.0f);
    ASSERT_TRUE(input.frameAfter(1));
    input.rightButton(true);
    ASSERT_TRUE(input.frameAfter(1));
    input.rightButton(false);
    for (int frame = 0; frame < 10; ++frame)
        ASSERT_TRUE(input.frameAfter(1));
    ASSERT_EQ(soldier->getActiveItemIndex(), 11) << "the detonator in hand";
    const vesk::tyr3::Vec3 standing = *tank->getAbsolutePosition();
    input.leftButton(true);
    ASSERT_TRUE(input.frameAfter(1));
    input.leftButton(false);
    for (int frame = 0; frame < 30; ++frame)
        ASSERT_TRUE(input.frameAfter(1));
    EXPECT_TRUE(inPlay("ExpPackProjectile").empty()) << "the pack went off";
    EXPECT_LT(armour->getHitPoints(), full - 20.0f) << "beside the tank";
    EXPECT_LT((*tank->getAbsolutePosition() - standing).length(), 0.5f)
        << "the blast hurt the tank, not threw it";
    EXPECT_EQ(inPlay("LandmineProjectile").size(), 1u) << "the mine stays laid";

    // The game stops as the program's does when it quits, with the charges in the world: the
    // world goes first, and the weapons that keep charges in reserve let go of those that went.
    ASSERT_TRUE(setup->stopGame());
    server = nullptr; // the stop ended it
}

// The level's rain: one layer of falling streaks around the camera, in place of the weather an
// earlier level left behind.
class SampleLevelRainTest : public apptest::HostedGame
{
protected:
    void SetUp() override
    {
        folder.copyShippedData();
        vesk::tyr3::fx::Weather* weather = vesk::tyr3::fx::weather();
        ASSERT_NE(weather, nullptr);
        weather->initWeather();
        weather->getNewestLayer()->setNumParticles(5);
        host("Sample");
    }
    void TearDown() override
    {
        HostedGame::TearDown();
        vesk::tyr3::fx::weather()->removeAllWeather();
    }
};

TEST_F(SampleLevelRainTest, TheLevelsRainReplacesTheWeatherOfAnEarlierLevel)
{
    const auto& layers = vesk::tyr3::fx::weather()->getLayers();
    ASSERT_EQ(layers.size(), 1u);
    const vesk::tyr3::fx::WeatherPart& rain = *layers.front();
    EXPECT_TRUE(rain.active);
    EXPECT_EQ(rain.getType(), 1);
    EXPECT_EQ(rain.getParticles().size(), 400u);
    EXPECT_EQ(rain.centerAroundObject, "camera");
}
} // namespace
