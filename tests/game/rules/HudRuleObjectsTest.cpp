// The HUD's view of the game rules' objects: the flags, control points and supply depots the
// object manager lists, read into the HUD's records.
#include "RulesTestSupport.h"

#include "game/rules/ControlPoint.h"
#include "game/rules/Flag.h"
#include "ui/hud/GameHudWorld.h"

namespace
{
using namespace rulestest;
using kv::game::KVControlPoint;
using kv::game::KVFlag;

using HudRuleObjectsTest = RulesFixture;

// The objects are made from script lines with distinct places and radii, so a value read from the
// wrong record or field would show. The flag is placed without a base, which is enough for the HUD
// to list it.
TEST_F(HudRuleObjectsTest, FlagsPointsAndDepotsReachTheHud)
{
    lines("ObjectTemplate.create Flag hud_flag\nObjectTemplate.radius 6\nObjectTemplate.team 2\n"
          "ObjectTemplate.create ControlPoint hud_hill\nObjectTemplate.team 1\nObjectTemplate.radius 12\n"
          "ObjectTemplate.setAreaValue 30\n"
          "ObjectTemplate.create SupplyDepot hud_depot\nObjectTemplate.team 1\nObjectTemplate.radius 4\n"
          "ObjectTemplate.addAmmoType 2 -1 2 0");
    ASSERT_TRUE(createAs<KVFlag>("hud_flag", Vec3(5, 0, 7)));
    KVControlPoint* hill = createAs<KVControlPoint>("hud_hill", Vec3(40, 0, 50));
    ASSERT_TRUE(hill);
    ASSERT_TRUE(create("hud_depot", Vec3(0, 0, 0)));
    kv::game::KVPlayer* local = player("local", 1);
    soldier(Vec3(1, 0, 0), local);
    // The local player must be set and have a body before refresh, because the depot's answers
    // depend on him: he stands 1 from it, within its radius of 4 and on its team, and he is on
    // foot, so he can be healed but has nothing to repair.
    players().setLocalPlayer(local);

    kv::ui::hud::IHudWorld* world = kv::ui::hud::gameHudWorld();
    ASSERT_NE(world, nullptr);
    world->refresh();
    ASSERT_EQ(world->flags().size(), 1u);
    const kv::ui::hud::HudFlag& flag = world->flags()[0];
    EXPECT_TRUE(flag.isItem);
    EXPECT_FALSE(flag.hidden);
    EXPECT_EQ(flag.team, 2);
    EXPECT_EQ(flag.radius, 6.0f);
    EXPECT_EQ(flag.place.x, 5.0f);
    EXPECT_EQ(flag.place.z, 7.0f);

    ASSERT_EQ(world->controlPoints().size(), 1u);
    const kv::ui::hud::HudControlPoint& point = world->controlPoints()[0];
    // In the HUD's record the state is the number of the holding team, not the point's own state
    // such as Held or BeingTaken.
    EXPECT_EQ(point.state, hill->getTeam());
    EXPECT_EQ(point.radius, 12.0f);
    EXPECT_EQ(point.team1Value, i32(hill->getTeam1Value()));
    EXPECT_EQ(point.place.x, 40.0f);

    ASSERT_EQ(world->depots().size(), 1u);
    EXPECT_TRUE(world->depots()[0].canHeal);
    EXPECT_FALSE(world->depots()[0].canRepair) << "no vehicle";
    // Nothing here made a request or a contact, and there are no map bounds to give, so these
    // calls must report nothing.
    EXPECT_TRUE(world->artilleryRequests().empty());
    EXPECT_TRUE(world->sonarContacts().empty());
    float minX = 0, minZ = 0, sizeX = 0, sizeZ = 0;
    EXPECT_FALSE(world->getMapBounds(minX, minZ, sizeX, sizeZ));
}
} // namespace
