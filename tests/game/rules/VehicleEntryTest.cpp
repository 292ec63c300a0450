// The vehicle entry search: the nearest free vehicle of a team through its entry points,
// ties at whole centimetres, occupied vehicles reported aside, the entry radius mode, the
// object editor switch; the entry point below a vehicle; the weapons a vehicle mounts; the
// player's use-key rule and the HUD's hint that follows it.
#include "RulesTestSupport.h"

#include "game/rules/VehicleEntry.h"
#include "game/vehicles/PlayerControlObject.h"
#include "ui/hud/GameHudWorld.h"
#include "world/IArmor.h"
#include "world/ObjectManager.h"

using namespace rulestest;
using namespace kv::game;

namespace
{
class VehicleEntryTest : public RulesFixture
{
protected:
    VehicleEntryTest()
    {
        manager().initGrid(Vec2(-1000, -1000), Vec2(1000, 1000), 0, Vec3());
        lines("ObjectTemplate.create PlayerControlObject jeep\nObjectTemplate.hasArmor 1\n"
              "ObjectTemplate.maxHitPoints 10\nObjectTemplate.hitPoints 10\n"
              "ObjectTemplate.hpLostWhileCriticalDamage 0\nObjectTemplate.hpLostWhileUpSideDown 0\n"
              "ObjectTemplate.create PlayerControlObject truck\n"
              "ObjectTemplate.create PlayerControlObject turret\n"
              "ObjectTemplate.create Bundle mount\n"
              "ObjectTemplate.create FireArms gun\n"
              "ObjectTemplate.create EntryPoint door\nObjectTemplate.setEntryRadius 1.5");
    }
    ~VehicleEntryTest() override { setObjectEditorActive(false); }

    // A vehicle of the template at the position with its entry point, of the team.
    PlayerControlObject* vehicle(const std::string& templateName, const Vec3& at, i32 team = 0)
    {
        auto* v = createAs<PlayerControlObject>(templateName, at);
        if (!v) return nullptr;
        if (team != 0) v->lockTeam(team);
        attachEntry(v, at);
        return v;
    }
    // An entry point below the object at the position, that knows its vehicle.
    IObject* attachEntry(IObject* parent, const Vec3& at)
    {
        IObject* entry = create("door", at);
        parent->addChild(entry);
        entry->setAbsolutePosition(at);
        entry->update(0.0f, 0);
        place(parent->getRootParent());
        return entry;
    }
    // The sphere query looks at the cullers of colliding objects.
    static void place(IObject* root)
    {
        root->setFlags(0, world::ObjectFlags::IsInGrid);
        root->setFlags(world::ObjectFlags::HasCollision, 0);
        root->setFlags(world::ObjectFlags::IsInGrid, 0);
        world::objectManager()->updateGrid();
    }
    static IPlayerControlObject* controlOf(IObject* o) { return queryInterfaceAs<IPlayerControlObject>(o); }
};

TEST_F(VehicleEntryTest, TheNearestFreeVehicleOfTheTeamOrOfNoTeamIsFound)
{
    PlayerControlObject* enemy = vehicle("jeep", Vec3(1, 0, 0), 2);
    PlayerControlObject* neutral = vehicle("jeep", Vec3(0, 0, 4), 0);
    PlayerControlObject* own = vehicle("jeep", Vec3(-6, 0, 0), 1);
    ASSERT_TRUE(enemy && neutral && own);
    EXPECT_EQ(findEntryPointNear(Vec3(), 1, 15.0f, EntryModeDistance, nullptr), controlOf(neutral));
    EXPECT_EQ(findEntryPointNear(Vec3(), 2, 15.0f, EntryModeDistance, nullptr), controlOf(enemy));
    EXPECT_EQ(findEntryPointNear(Vec3(), 1, 5.0f, EntryModeDistance, nullptr), controlOf(neutral));
    EXPECT_EQ(findEntryPointNear(Vec3(), 1, 3.0f, EntryModeDistance, nullptr), nullptr);
    // A vehicle whose armour is destroyed is no candidate.
    interfaceCast<world::IArmor>(neutral->getComponent(world::ComponentId::Armor, world::IArmor::IID))
        ->damage(100.0f);
    EXPECT_EQ(findEntryPointNear(Vec3(), 1, 15.0f, EntryModeDistance, nullptr), controlOf(own));
}

TEST_F(VehicleEntryTest, EqualDistancesAtWholeCentimetresKeepAVehicleSavedApart)
{
    struct Case
    {
        bool preferJeep, preferTruck;
        const char* winner;
    };
    const Case cases[] = {{true, false, "jeep"}, {false, true, "truck"}};
    for (const Case& c : cases)
    {
        const u32 apart = world::TemplateFlags::SaveInSeparateFile;
        templates().findTemplate("jeep")->setFlags(c.preferJeep ? apart : 0, c.preferJeep ? 0 : apart);
        templates().findTemplate("truck")->setFlags(c.preferTruck ? apart : 0, c.preferTruck ? 0 : apart);
        PlayerControlObject* jeep = vehicle("jeep", Vec3(2.004f, 0, 0));
        PlayerControlObject* truck = vehicle("truck", Vec3(0, 0, 2.009f));
        ASSERT_TRUE(jeep && truck);
        IPlayerControlObject* found = findEntryPointNear(Vec3(), 1, 15.0f, EntryModeDistance, nullptr);
        EXPECT_EQ(found, controlOf(std::string(c.winner) == "jeep" ? jeep : truck)) << c.winner;
        jeep->destroy();
        truck->destroy();
    }
}

TEST_F(VehicleEntryTest, AnOccupiedVehicleIsReportedAsideAndTheFreeOneReturned)
{
    TestSoldier* occupied = soldier(Vec3(1, 0, 0));
    ASSERT_TRUE(occupied);
    occupied->occupied = true;
    attachEntry(occupied, Vec3(1, 0, 0));
    PlayerControlObject* free = vehicle("jeep", Vec3(2.5f, 0, 0));
    ASSERT_TRUE(free);
    IPlayerControlObject* aside = nullptr;
    EXPECT_EQ(findEntryPointNear(Vec3(), 1, 3.0f, EntryModeDistance, &aside), controlOf(free));
    EXPECT_EQ(aside, controlOf(occupied));
    EXPECT_EQ(findEntryPointNear(Vec3(), 1, 3.0f, EntryModeDistance, nullptr), controlOf(free));
    // Mode 1: the entry radius (1.5) bounds as well; only the occupied one is that near.
    EXPECT_EQ(findEntryPointNear(Vec3(), 1, 3.0f, EntryModeEntryRadius, &aside), nullptr);
    EXPECT_EQ(aside, controlOf(occupied));
    EXPECT_EQ(findEntryPointNear(Vec3(), 1, 3.0f, 7, &aside), nullptr);
    EXPECT_EQ(aside, nullptr);
}

TEST_F(VehicleEntryTest, NothingIsFoundWhileTheObjectEditorIsActive)
{
    PlayerControlObject* jeep = vehicle("jeep", Vec3(1, 0, 0));
    ASSERT_TRUE(jeep);
    EXPECT_NE(findEntryPointNear(Vec3(), 1, 15.0f, EntryModeDistance, nullptr), nullptr);
    EXPECT_EQ(findVehicleToEnter(jeep, Vec3(), 15.0f, false), controlOf(jeep));
    setObjectEditorActive(true);
    EXPECT_EQ(findEntryPointNear(Vec3(), 1, 15.0f, EntryModeDistance, nullptr), nullptr);
    EXPECT_EQ(findVehicleToEnter(jeep, Vec3(), 15.0f, false), nullptr);
}

TEST_F(VehicleEntryTest, AVehicleToEnterIsFreeArmouredAndNearEnough)
{
    PlayerControlObject* jeep = vehicle("jeep", Vec3(10, 0, 0));
    PlayerControlObject* truck = vehicle("truck", Vec3(-10, 0, 0));
    ASSERT_TRUE(jeep && truck);
    IObject* part = create("mount", Vec3(10, 0, 0));
    jeep->addChild(part);
    part->setAbsolutePosition(Vec3(10, 0, 0));
    // The part leads to its vehicle; the distance is the part's.
    EXPECT_EQ(findVehicleToEnter(part, Vec3(0, 0, 0), 10.0f, false), controlOf(jeep));
    EXPECT_EQ(findVehicleToEnter(part, Vec3(0, 0, 0), 9.9f, false), nullptr);
    EXPECT_EQ(findVehicleToEnter(part, Vec3(9, 0, 0), 0.5f, true), controlOf(jeep));
    EXPECT_EQ(findVehicleToEnter(part, Vec3(8, 0, 0), 15.0f, true), nullptr);
    // Without armour on the way up.
    EXPECT_EQ(findVehicleToEnter(truck, Vec3(-10, 0, 0), 15.0f, false), nullptr);
    EXPECT_EQ(findVehicleToEnter(nullptr, Vec3(), 15.0f, false), nullptr);
    interfaceCast<world::IArmor>(jeep->getComponent(world::ComponentId::Armor, world::IArmor::IID))
        ->damage(100.0f);
    EXPECT_EQ(findVehicleToEnter(part, Vec3(10, 0, 0), 15.0f, false), nullptr);
}

TEST_F(VehicleEntryTest, TheEntryPointBelowAVehicleIsFoundBreadthFirstOutsideNestedPositions)
{
    auto* jeep = createAs<PlayerControlObject>("jeep");
    auto* turret = createAs<PlayerControlObject>("turret");
    IObject* mount = create("mount");
    ASSERT_TRUE(jeep && turret && mount);
    jeep->addChild(turret);
    jeep->addChild(mount);
    IObject* turretDoor = create("door");
    turret->addChild(turretDoor);
    EXPECT_EQ(findEntryPointInTree(jeep), nullptr);
    IObject* door = create("door");
    mount->addChild(door);
    EXPECT_EQ(findEntryPointInTree(jeep), door);
    EXPECT_EQ(findEntryPointInTree(turret), turretDoor);
}

TEST_F(VehicleEntryTest, AVehicleMountsTheWeaponsOutsideItsNestedPositions)
{
    auto* jeep = createAs<PlayerControlObject>("jeep");
    auto* turret = createAs<PlayerControlObject>("turret");
    IObject* mount = create("mount");
    IObject* turretGun = create("gun");
    IObject* hullGun = create("gun");
    IObject* underGun = create("gun");
    ASSERT_TRUE(jeep && turret && mount && turretGun && hullGun && underGun);
    jeep->addChild(turret);
    turret->addChild(turretGun);
    jeep->addChild(mount);
    mount->addChild(hullGun);
    // A weapon is not entered: one below it is not listed.
    hullGun->addChild(underGun);
    collectMountedWeapons(controlOf(jeep));
    EXPECT_EQ(jeep->getWeaponList(), std::vector<IObject*>{hullGun});
    collectMountedWeapons(controlOf(turret));
    EXPECT_EQ(turret->getWeaponList(), std::vector<IObject*>{turretGun});

    // Only the turret's weapons: its list is empty of the hull's.
    mount->removeChild(hullGun);
    collectMountedWeapons(controlOf(jeep));
    EXPECT_TRUE(jeep->getWeaponList().empty());
}

// The HUD names the use key beside exactly the vehicle the use key gets the local player into:
// by his distance to an entry point (within the player's reach and the entry's radius), not to
// the vehicle's centre, and only on foot. The jeep's entry point stands 2.5 m left of its centre
// (entry radius 1.5), as the sample tank's does.
TEST_F(VehicleEntryTest, TheHudsUseHintMarksTheVehicleTheUseKeyEnters)
{
    auto* jeep = createAs<PlayerControlObject>("jeep", Vec3(0, 0, 0));
    ASSERT_TRUE(jeep);
    attachEntry(jeep, Vec3(-2.5f, 0, 0));
    PlayerControlObject* enemy = vehicle("jeep", Vec3(40, 0, 0), 2);
    ASSERT_TRUE(enemy);
    kv::game::KVPlayer* local = player("local", 1);
    TestSoldier* own = soldier(Vec3(), local);
    ASSERT_TRUE(local && own);
    players().setLocalPlayer(local);
    kv::ui::hud::IHudWorld* world = kv::ui::hud::gameHudWorld();
    ASSERT_NE(world, nullptr);
    const auto hintedVehicles = [&]
    {
        world->refresh();
        std::vector<i32> ids;
        for (const kv::ui::hud::HudVehicle& v : world->vehicles())
            if (v.entryPointNear) ids.push_back(v.objectId);
        return ids;
    };
    const std::vector<i32> jeepOnly{i32(jeep->getObjectId())};

    struct Case
    {
        const char* where;
        Vec3 at;
        bool seats;
    };
    const Case cases[] = {
        {"by the entry point, 3.5 m from the centre", Vec3(-3.5f, 0, 0.5f), true},
        {"on the far side, 3 m from the centre", Vec3(3, 0, 0), false},
        {"2 m from the entry point: beyond its radius", Vec3(-2.5f, 0, 2), false},
        {"by the enemy's entry point", Vec3(40, 0, 0.5f), false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.where);
        own->setAbsolutePosition(c.at);
        const bool seats = findVehicleForPlayer(c.at, 1) != nullptr;
        EXPECT_EQ(seats, c.seats);
        EXPECT_EQ(hintedVehicles(), c.seats ? jeepOnly : std::vector<i32>{});
    }

    // In a vehicle the use key gets him out: no hint beside another one's entry point.
    own->setAbsolutePosition(Vec3(-3.5f, 0, 0.5f));
    ASSERT_FALSE(hintedVehicles().empty());
    local->setVehicle(enemy, 0);
    EXPECT_TRUE(hintedVehicles().empty());
    local->setVehicle(own, -1);
    local->setAlive(false);
    EXPECT_TRUE(hintedVehicles().empty()) << "dead";
}
} // namespace
