// The medic's and the engineer's actions of the sample soldier: whom a heal reaches, the
// pack's fire message that runs it, disarming packs and mines while crouching, which
// vehicle a repair chooses, the progress it leaves and how long that stays.
#include "SoldierTestSupport.h"

#include "game/classes/GameObjectHelpers.h"
#include "game/vehicles/PlayerControlObject.h"
#include "game/weapons/KVFireArms.h"
#include "game/weapons/KVProjectile.h"
#include "world/IArmor.h"
#include "world/IObjectManager.h"
#include "world/ObjectFlagFilter.h"
#include "world/ObjectTemplateManager.h"

#include <algorithm>
#include <cmath>

using namespace vesk::tyr3;
using namespace soldiertest;
using kv::game::armorOf;

namespace
{
// Soldiers, vehicles and charges are set out in the object grid, a soldier's heal or
// repairOrDisarm is called directly or set off by a message, and hit points, rounds and progress
// values are read back. Each test follows the same order: place the objects, refresh the grid,
// then act, because the actions find their targets through the grid. SetUp fixes the hit points
// and heal factors that the expected numbers rest on. Tests that run several cases remove all
// objects in between.
class SoldierActionsTest : public KVSoldierTest
{
protected:
    void SetUp() override
    {
        KVSoldierTest::SetUp();
        game.server = true; // armour changes on the server only
        // Comes before any test places an object, as the positions refer to this grid.
        world::objectManager()->initGrid(Vec2(-1000, -1000), Vec2(1000, 1000), 0, Vec3());
        // The property lines below act on the active template, so the soldier template, which
        // exists already, has to be chosen first.
        world::objectTemplateManager()->setActiveTemplate(findTemplate("kv_soldier"));
        // With these factors a treated target gains 5 points and a medic healing itself gains 2,
        // up to the maximum of 100.
        lines({"ObjectTemplate.hasArmor 1", "ObjectTemplate.maxHitPoints 100", "ObjectTemplate.hitPoints 100",
               "ObjectTemplate.healFactor 5", "ObjectTemplate.selfHealFactor 2"});
        // The kit templates the soldier template looks up by name at its first soldier.
        lines({"ObjectTemplate.create Projectile ExpPackProjectile",
               "ObjectTemplate.create Projectile LandmineProjectile",
               "ObjectTemplate.create HandFireArms kv_charges", "ObjectTemplate.magSize 5",
               "ObjectTemplate.numOfMag 1", "ObjectTemplate.create PlayerControlObject kv_truck",
               "ObjectTemplate.hasArmor 1", "ObjectTemplate.maxHitPoints 100", "ObjectTemplate.hitPoints 100",
               "ObjectTemplate.criticalDamage 20", "ObjectTemplate.create SimpleObject kv_hull",
               "ObjectTemplate.hasArmor 1", "ObjectTemplate.maxHitPoints 100",
               "ObjectTemplate.hitPoints 100"});
    }

    // An object in the grid at p, as the sphere query finds it.
    static world::IObject* place(world::IObject* o, const Vec3& p)
    {
        o->setFlags(world::ObjectFlags::HasCollision | world::ObjectFlags::IsInGrid, 0);
        o->setAbsolutePosition(p);
        return o;
    }
    // A soldier of the sample template, controlled by a player of the team.
    KVSoldier* soldier(const Vec3& p, i32 team = 1)
    {
        // p.y is ignored and the soldier is put at height 0.9. Vehicles and charges are placed at
        // 0.9 as well, so their distances to it are purely horizontal.
        KVSoldier* s = spawn(p.x, p.z);
        if (!s) return nullptr;
        place(s, Vec3(p.x, 0.9f, p.z));
        TestPlayer* pl = player(false);
        pl->team = team;
        // A soldier without a controlling player cannot heal, hence the player, whose team is set
        // before it takes the soldier.
        s->setPlayer(pl);
        return s;
    }
    // A vehicle position with armour and a bounding radius.
    kv::game::PlayerControlObject* truck(const Vec3& p, float radius, float hitPoints, i32 team = 0)
    {
        auto* v = static_cast<kv::game::PlayerControlObject*>(makeObject(findTemplate("kv_truck")));
        // A cube's corner lies half * sqrt(3) from its centre, so this half edge gives a bounding
        // sphere of the wanted radius: 4 gives about 2.31.
        const float half = radius / std::sqrt(3.0f);
        auto* box = new physicstest::CubeGeometry(Vec3(half, half, half));
        v->setComponent(world::ComponentId::Geometry, box);
        // Gives up the reference from new; the one held by the vehicle's component keeps the box.
        box->release();
        place(v, p);
        armorOf(v)->setHitPoints(hitPoints);
        // Team 0 means no team and leaves the vehicle unlocked.
        if (team != 0) v->lockTeam(team);
        return v;
    }
    // Placed after launch, so p and the grid flags are the last thing set on it.
    kv::game::KVProjectile* charge(const char* templateName, const Vec3& p)
    {
        auto* c = static_cast<kv::game::KVProjectile*>(makeObject(findTemplate(templateName)));
        c->launch();
        place(c, p);
        return c;
    }
    // For objects with armour only: the result of armorOf is used without a null check.
    static float hitPoints(world::IObject* o) { return armorOf(o)->getHitPoints(); }
    // Call after placing objects and before an action, which otherwise works on the grid's earlier
    // state.
    static void refreshGrid() { world::objectManager()->updateGrid(); }

    RecordingGame game;
};

TEST_F(SoldierActionsTest, AMedicHealsTheFirstDamagedSoldierOfItsTemplateElseItself)
{
    KVSoldier* medic = soldier(Vec3(0, 0, 0));
    ASSERT_NE(medic, nullptr);
    KVSoldier* enemy = soldier(Vec3(2, 0, 0), 2);
    world::IObject* hull = place(makeObject(findTemplate("kv_hull")), Vec3(1, 0, 1));
    KVSoldier* far = soldier(Vec3(8, 0, 0));
    // The hull is hurt and nearer than the enemy, the far soldier is hurt but 8 away, and the
    // enemy and the medic are still at full points. Each is passed over for a different reason.
    armorOf(hull)->setHitPoints(40.0f);
    armorOf(far)->setHitPoints(40.0f);
    refreshGrid();
    EXPECT_FALSE(medic->heal()) << "nobody is hurt that it may heal";
    EXPECT_FLOAT_EQ(hitPoints(hull), 40.0f) << "not a soldier of its template";
    EXPECT_FLOAT_EQ(hitPoints(far), 40.0f) << "beyond healDistance";

    armorOf(enemy)->setHitPoints(50.0f);
    armorOf(medic)->setHitPoints(50.0f);
    EXPECT_TRUE(medic->heal());
    EXPECT_FLOAT_EQ(hitPoints(enemy), 55.0f) << "a soldier of another team is healed too";
    // Progress is the target's share of its maximum after healing: 55 / 100.
    EXPECT_FLOAT_EQ(medic->healProgress, 0.55f);
    EXPECT_FLOAT_EQ(hitPoints(medic), 50.0f) << "a comrade first";

    // 97 + 5 would be 102; the points stop at 100, so the progress is exactly 1.
    armorOf(enemy)->setHitPoints(97.0f);
    EXPECT_TRUE(medic->heal());
    EXPECT_FLOAT_EQ(medic->healProgress, 1.0f) << "healed up to its maximum";

    // The enemy is now at its maximum and no longer a target, so the medic's turn comes: 50 + 2 =
    // 52.
    EXPECT_TRUE(medic->heal());
    EXPECT_FLOAT_EQ(hitPoints(medic), 52.0f) << "then itself, by selfHealFactor";
    EXPECT_FLOAT_EQ(medic->healProgress, 0.52f);

    // Spawned directly, without the soldier helper, so it has no player. It is hurt itself, so
    // otherwise it would have someone to heal.
    KVSoldier* alone = spawn(20.0f, 20.0f);
    armorOf(alone)->setHitPoints(10.0f);
    EXPECT_FALSE(alone->heal()) << "no controlling player";
    EXPECT_FLOAT_EQ(hitPoints(alone), 10.0f);
}

TEST_F(SoldierActionsTest, AMedicPackHealsOnlyWhileItHoldsMoreThanItsReloadTime)
{
    // The rounds are compared with the reload time of 2.5: 3 is more and heals, 2 is less and does
    // not.
    const struct
    {
        i32 rounds;
        bool heals;
    } cases[] = {{3, true}, {2, false}};
    lines({"ObjectTemplate.create HandFireArms MedPack", "ObjectTemplate.itemIndex 3",
           "ObjectTemplate.magSize 3", "ObjectTemplate.numOfMag 1", "ObjectTemplate.reloadTime 2.5"});
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.rounds);
        KVSoldier* medic = soldier(Vec3(0, 0, 0));
        ASSERT_NE(medic, nullptr);
        KVSoldier* comrade = soldier(Vec3(1, 0, 0));
        armorOf(comrade)->setHitPoints(50.0f);
        refreshGrid();
        medic->addItem("MedPack", 3);
        // Adding the pack must also have made it the active item, since the message below acts on
        // that one.
        ASSERT_EQ(medic->getActiveItemIndex(), 3);
        auto* pack = kv::game::KVFireArms::from(medic->getItemContainer()->getItem(3));
        ASSERT_NE(pack, nullptr);
        // Rounds can only be used up here, so a case may not ask for more than the magazine's 3.
        while (pack->currentRounds() > c.rounds)
            pack->useRound();
        medic->handleMessage(6, 0);
        EXPECT_EQ(hitPoints(comrade) > 50.0f, c.heals);
        // Without this the next case would still find this one's soldiers, standing at the same
        // places.
        world::objectManager()->removeAllObjects();
    }
}

TEST_F(SoldierActionsTest, TheSampleMedicKitsPackHealsATeammateWithinReach)
{
    ASSERT_TRUE(runShipped("Objects/Kits/Weapons.con"));
    ASSERT_TRUE(runShipped("Objects/Kits/Kits.con"));
    KVSoldier* medic = soldier(Vec3(0, 0, 0));
    ASSERT_NE(medic, nullptr);
    // 4 away is within reach, while the 8 of the earlier heal test is beyond it.
    KVSoldier* comrade = soldier(Vec3(4, 0, 0));
    armorOf(comrade)->setHitPoints(50.0f);
    refreshGrid();
    // The console's Object lines act on the active object, so the medic must be chosen before the
    // kit is given.
    world::objectManager()->setActiveObject(medic);
    line("Object.addKitByName kv_medic_kit");
    // -1 means no kit. It is ruled out before the id is converted to unsigned for the lookup.
    ASSERT_NE(medic->getKitId(), -1);
    world::IObject* kit = world::objectManager()->getObjectById(u32(medic->getKitId()));
    ASSERT_NE(kit, nullptr);
    EXPECT_EQ(kit->getTemplate()->getName(), "kv_medic_kit");
    world::IItemContainer* slots = medic->getItemContainer();
    ASSERT_NE(slots->getItem(3), nullptr);
    EXPECT_EQ(slots->getItem(3)->getTemplate()->getName(), "kv_rifle");
    ASSERT_NE(slots->getItem(5), nullptr);
    EXPECT_EQ(slots->getItem(5)->getTemplate()->getName(), "MedPack");

    // Fire with the rifle (item 3) heals nobody; with the pack (item 5) it heals the comrade.
    ASSERT_EQ(medic->getActiveItemIndex(), 3);
    medic->handleMessage(kv::game::FireArmsMessage::Fire, 0);
    EXPECT_FLOAT_EQ(hitPoints(comrade), 50.0f);
    // The fire message goes to the active item, so the change of item has to take effect before
    // the next one.
    medic->handleMessage(9 + 4, 0); // select item 5
    ASSERT_EQ(medic->getActiveItemIndex(), 5);
    medic->handleMessage(kv::game::FireArmsMessage::Fire, 0);
    // Asks for a rise and no exact amount, so the sample pack's own values can change.
    EXPECT_GT(hitPoints(comrade), 50.0f);
    world::objectManager()->removeAllObjects();
}

TEST_F(SoldierActionsTest, ACrouchingEngineerDisarmsAndAStandingOneRepairs)
{
    KVSoldier* engineer = soldier(Vec3(0, 0, 0));
    ASSERT_NE(engineer, nullptr);
    engineer->addItem("kv_charges", 4);
    auto* charges = kv::game::KVFireArms::from(engineer->getItemContainer()->getItem(4));
    ASSERT_NE(charges, nullptr);
    // Uses one of the 5 rounds to make room: without it, a returned round could not be seen in a
    // full magazine.
    charges->useRound();
    ASSERT_EQ(charges->currentRounds(), 4);
    kv::game::PlayerControlObject* v = truck(Vec3(2, 0.9f, 0), 1.0f, 50.0f);
    kv::game::KVProjectile* pack = charge("ExpPackProjectile", Vec3(0, 0.9f, 1.5f));
    // Disarming ends the pack, and this extra reference keeps it readable for hasEnded until the
    // matching release.
    pack->addRef();
    refreshGrid();

    // The pose follows from the animation state, and it decides between the two actions: the truck
    // and the pack are both in reach.
    engineer->setAnimationState(0, "Lb_Crouch", true);
    ASSERT_EQ(engineer->getPose(), 1);
    EXPECT_TRUE(engineer->repairOrDisarm());
    EXPECT_TRUE(pack->hasEnded()) << "disarmed";
    EXPECT_EQ(charges->currentRounds(), 5) << "the pack's round back in slot 4";
    EXPECT_FLOAT_EQ(hitPoints(v), 50.0f) << "no repair while crouching";
    // -1 stands for no repair progress.
    EXPECT_FLOAT_EQ(engineer->repairProgress, -1.0f);
    pack->release();

    // The reverse case: a charge is in reach again, but the engineer now stands, so the truck gets
    // the 5 points and the mine stays live.
    kv::game::KVProjectile* mine = charge("LandmineProjectile", Vec3(0, 0.9f, -1.5f));
    mine->addRef();
    refreshGrid();
    engineer->setAnimationState(0, "Lb_Stand", true);
    EXPECT_TRUE(engineer->repairOrDisarm());
    EXPECT_FLOAT_EQ(hitPoints(v), 55.0f) << "repaired by healFactor";
    EXPECT_FALSE(mine->hasEnded()) << "no disarming while standing";
    mine->release();
}

TEST_F(SoldierActionsTest, ARepairChoosesTheNearestUnlessItIsLarger)
{
    KVSoldier* engineer = soldier(Vec3(0, 0, 0));
    ASSERT_NE(engineer, nullptr);
    // A at distance 2 with radius 4, B at distance 3 with radius 2.
    kv::game::PlayerControlObject* a = truck(Vec3(2, 0.9f, 0), 4.0f, 50.0f);
    // Neither truck wins on both counts: A is nearer, B is smaller. The result therefore depends
    // on which one the grid lists first.
    kv::game::PlayerControlObject* b = truck(Vec3(-3, 0.9f, 0), 2.0f, 50.0f);
    refreshGrid();
    std::vector<world::IObject*> listed;
    world::ObjectFlagFilter roots(world::ObjectFlags::IsRoot);
    const Vec3 at = *engineer->getAbsolutePosition();
    // The test makes its own sphere query to learn that order, because the expected truck is taken
    // from it and not fixed in advance.
    world::objectManager()->getObjectsInSphere(&at, 3.0f, &listed, &roots);
    // The list may hold other objects, the engineer among them, so the first of the two trucks is
    // searched for.
    const auto first = std::find_if(listed.begin(), listed.end(), [&](auto* o) { return o == a || o == b; });
    ASSERT_NE(first, listed.end());
    // Listed first, A stays (B is farther); B listed first stays (A is nearer but larger).
    world::IObject* chosen = *first;
    EXPECT_TRUE(engineer->repairOrDisarm());
    EXPECT_FLOAT_EQ(hitPoints(chosen), 55.0f);
    // One call repairs a single vehicle; the other keeps its 50 points.
    EXPECT_FLOAT_EQ(hitPoints(chosen == a ? b : a), 50.0f);
}

TEST_F(SoldierActionsTest, OnlyDamagedIntactVehiclesOfTheTeamOrNoTeamAreRepaired)
{
    const struct
    {
        const char* what;
        i32 team;
        float hitPoints;
        bool destroyed, repaired;
    } cases[] = {
        {"no team", 0, 50.0f, false, true},         {"own team", 1, 50.0f, false, true},
        {"the other team", 2, 50.0f, false, false}, {"undamaged", 0, 100.0f, false, false},
        {"destroyed", 0, 50.0f, true, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        KVSoldier* engineer = soldier(Vec3(0, 0, 0));
        ASSERT_NE(engineer, nullptr);
        kv::game::PlayerControlObject* v = truck(Vec3(2, 0.9f, 0), 1.0f, c.hitPoints, c.team);
        // 1000 is far above the 50 points left, so the truck is destroyed. The points are read
        // afterwards, so the comparison starts from the destroyed state.
        if (c.destroyed) armorOf(v)->damage(1000.0f);
        const float before = hitPoints(v);
        refreshGrid();
        // The return value and the hit points must agree: a refused repair returns false and adds
        // nothing.
        EXPECT_EQ(engineer->repairOrDisarm(), c.repaired);
        EXPECT_EQ(hitPoints(v) > before, c.repaired);
        world::objectManager()->removeAllObjects();
    }
    KVSoldier* engineer = soldier(Vec3(0, 0, 0));
    // Hurt and in reach like a repairable truck, so its kind is the one reason left to refuse it.
    world::IObject* hull = place(makeObject(findTemplate("kv_hull")), Vec3(1, 0.9f, 0));
    armorOf(hull)->setHitPoints(50.0f);
    refreshGrid();
    EXPECT_FALSE(engineer->repairOrDisarm()) << "not a vehicle position";
}

TEST_F(SoldierActionsTest, TheRepairProgressIsTheShareAboveCriticalHeldForASecond)
{
    KVSoldier* engineer = soldier(Vec3(0, 0, 0));
    ASSERT_NE(engineer, nullptr);
    // The repair adds 5 to these 55, which gives the 60 in the sum below.
    kv::game::PlayerControlObject* v = truck(Vec3(2, 0.9f, 0), 1.0f, 55.0f);
    refreshGrid();
    ASSERT_TRUE(engineer->repairOrDisarm());
    EXPECT_FLOAT_EQ(engineer->repairProgress, 0.5f) << "(60 - 20) / (100 - 20)";
    // The first call after a repair starts the timer at a full second and does not take its own
    // 0.1 off.
    engineer->holdRepairProgress(0.1f);
    EXPECT_FLOAT_EQ(engineer->repairProgressTimer, 1.0f);
    // Ten steps of 0.09 use up 0.9 of the second and leave about 0.1. The next step of 0.2 passes
    // the end and clears both progress values.
    for (int i = 0; i < 10; ++i)
        engineer->holdRepairProgress(0.09f);
    EXPECT_FLOAT_EQ(engineer->repairProgress, 0.5f) << "still within its second";
    engineer->holdRepairProgress(0.2f);
    EXPECT_FLOAT_EQ(engineer->repairProgress, -1.0f);
    EXPECT_FLOAT_EQ(engineer->repairProgressShown, -1.0f);

    // A critical level equal to the maximum leaves no share to divide.
    armorOf(v)->setCriticalDamage(100.0f);
    armorOf(v)->setHitPoints(90.0f);
    ASSERT_TRUE(engineer->repairOrDisarm());
    EXPECT_FLOAT_EQ(engineer->repairProgress, 0.0f);
    armorOf(v)->setHitPoints(97.0f);
    ASSERT_TRUE(engineer->repairOrDisarm());
    EXPECT_FLOAT_EQ(engineer->repairProgress, 1.0f);
}
} // namespace
