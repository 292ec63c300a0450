#include "GeometryTestSupport.h"

#include "geom/templates/GeometryModule.h"
#include "geom/templates/NullTerrain.h"

#include <algorithm>

using namespace vesk::tyr3;
using namespace vesk::tyr3::geom;

namespace
{
class GeometryModuleTest : public geomtest::GeometryFixture
{
};

TEST_F(GeometryModuleTest, TheSingletonsAreMadeFromTheirClasses)
{
    std::vector<SingletonListEntry> list;
    geometrySingletonModule()->getSingletonList(list);
    std::vector<std::string> names;
    for (const SingletonListEntry& e : list)
        names.push_back(e.name);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names,
              (std::vector<std::string>{"GeometryTemplateManager", "HeightMap", "StandardMeshRenderer"}));
    EXPECT_NE(geometryTemplateManager(), nullptr);
    auto* heightMap = queryInterfaceAs<IHeightMap>(heightMapVariable());
    ASSERT_NE(heightMap, nullptr);
    EXPECT_FALSE(heightMap->load("levels/x/heightmap.raw", 0, 0, 0));
    EXPECT_EQ(heightMap->getSample(3, 4), -1);
    EXPECT_EQ(heightMap->getWidth(), -1);
    EXPECT_EQ(heightMap->getData(), nullptr);

    std::vector<ClassListEntry> classes;
    collisionModule()->getClassList(classes);
    ASSERT_EQ(classes.size(), 3u);
    EXPECT_EQ(classes[0].name, "vesk.tyr3.geom.CollisionMesh.Simple");
    EXPECT_EQ(classes[1].name, "vesk.tyr3.geom.CollisionMesh.Grid");
    EXPECT_EQ(classes[2].name, "vesk.tyr3.geom.PortalMesh.standard");
}

TEST_F(GeometryModuleTest, TheNullTerrainIsFlatGroundAtHeightTen)
{
    auto* terrain = queryInterfaceAs<ITerrain>(currentTerrain());
    ASSERT_NE(terrain, nullptr);
    EXPECT_EQ(terrain->getHeight(-1234.0f, 99.0f), 10.0f);
    EXPECT_EQ(terrain->getRecord(), nullptr);
    auto* ground = queryInterfaceAs<ICollisionMesh>(currentTerrain());
    ASSERT_NE(ground, nullptr);
    Vec3 normal, point;
    float extra = 0.0f, depth = 0.0f;
    EXPECT_TRUE(ground->intersectSegment(false, Mat4::identity(), Vec3(3, 5, 4), Vec3(0, -1, 0), normal,
                                         point, extra, depth, nullptr));
    EXPECT_EQ(point, Vec3(3, 10, 4));
    EXPECT_EQ(normal, Vec3(0, 1, 0));
    EXPECT_EQ(depth, -5.0f);
    EXPECT_EQ(extra, -1.0f);
    EXPECT_FALSE(ground->intersectSegment(false, Mat4::identity(), Vec3(3, 15, 4), Vec3(0, -20, 0), normal,
                                          point, extra, depth, nullptr));
    EXPECT_EQ(depth, 5.0f);
    // Below the ground but moving up (or not at all): no hit.
    EXPECT_FALSE(ground->intersectSegment(false, Mat4::identity(), Vec3(0, 5, 0), Vec3(0, 1, 0), normal,
                                          point, extra, depth, nullptr));

    // A terrain of our own takes its place; null brings the null terrain back.
    RefPtr<NullTerrain> other(new NullTerrain);
    setCurrentTerrain(other.get());
    EXPECT_EQ(currentTerrain(), other.get());
    setCurrentTerrain(nullptr);
    EXPECT_NE(currentTerrain(), nullptr);
    EXPECT_NE(currentTerrain(), other.get());
}
} // namespace
