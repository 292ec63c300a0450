// The light-map ray tracer in the program hosting the sample level: the singleton is made at
// start-up, the level's terrain object and its crates are asked for light maps each through its
// own receiver (the crates' meshes take object light maps), and its crates become shadow
// casters.
#include "HostedGame.h"

#include "tools/raytracer/CasterScene.h"
#include "tools/raytracer/LightmapReceiver.h"
#include "tools/raytracer/RayTracer.h"
#include "world/IObject.h"
#include "world/IObjectManager.h"
#include "world/IObjectTemplate.h"
#include "world/ObjectGeometry.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace
{
namespace tool = vesk::tyr3::tool;
namespace world = vesk::tyr3::world;

class RayTracerHostedTest : public apptest::HostedGame
{
protected:
    void SetUp() override
    {
        folder.copyShippedData();
        host("Sample");
    }

    // The objects of the template, in id order.
    static std::vector<world::IObject*> objectsOf(const std::string& templateName)
    {
        std::vector<world::IObject*> out;
        for (const auto& [id, o] : *world::objectManager()->getObjects())
            if (o->getTemplate() && o->getTemplate()->getName() == templateName) out.push_back(o);
        return out;
    }
};
} // namespace

TEST_F(RayTracerHostedTest, TheSampleLevelsTerrainAndCratesAreAskedThroughTheirOwnReceivers)
{
    tool::RayTracer* tracer = tool::rayTracer();
    ASSERT_NE(tracer, nullptr) << "made with the program's singletons";

    const std::vector<world::IObject*> terrain = objectsOf("SampleTerrain");
    const std::vector<world::IObject*> crates = objectsOf("Crate");
    ASSERT_EQ(terrain.size(), 1u);
    ASSERT_EQ(crates.size(), 3u);
    EXPECT_EQ(tool::findLightmapReceiver(world::findObjectGeometry(terrain[0], nullptr)).kind,
              tool::LightmapReceiver::Kind::Terrain);
    for (world::IObject* crate : crates)
    {
        const tool::LightmapReceiver receiver =
            tool::findLightmapReceiver(world::findObjectGeometry(crate, nullptr));
        EXPECT_EQ(receiver.kind, tool::LightmapReceiver::Kind::Mesh);
        EXPECT_TRUE(receiver.isLightmapEnabled()) << "the sample crate's mesh takes object light maps";
    }
    // The console picks a crate by its name.
    EXPECT_EQ(world::objectManager()->findObjectByName("crate1"), crates.front());

    tracer->collectCasterObjects();
    std::vector<world::IObject*> casters;
    for (const tool::TraceRecord& r : tracer->getCasterScene().getRecords())
        casters.push_back(r.object);
    for (world::IObject* crate : crates)
        EXPECT_NE(std::find(casters.begin(), casters.end(), crate), casters.end());
    tracer->getCasterScene().clear(); // the next test's world is another
}
