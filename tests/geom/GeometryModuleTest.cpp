/*
 * Checks what the geometry singleton and collision modules offer, then how the null terrain
 * answers and how the current terrain is owned. The tests run on GeometryFixture, whose
 * constructor has the modules registered and started, so the singletons exist before a test body
 * asks for them. The current terrain is one process-wide slot, and the tests that use it do so
 * inside a ScopedCurrentTerrain so that what they install does not reach the next test.
 */
#include "GeometryTestSupport.h"

#include "geom/collision/PortalMesh.h"
#include "geom/templates/GeometryModule.h"
#include "geom/templates/NullHeightMap.h"
#include "world/NullTerrain.h"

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
    // Sorting makes the check depend on the set of names and not on the order in which the module
    // lists them.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"GeometryTemplateManager", "HeightMap", "StandardMeshRenderer",
                                               "TreeRenderer"}));
    EXPECT_NE(geometryTemplateManager(), nullptr);
    auto* heightMap = queryInterfaceAs<IHeightMap>(heightMapVariable());
    ASSERT_NE(heightMap, nullptr);
    Vec3 hit;
    // The three vectors agree as start, end and difference: from y = 10 to y = -10 is -20. Even a
    // ray straight down through y = 0 meets nothing.
    EXPECT_FALSE(heightMap->intersectRay(Vec3(0, 10, 0), Vec3(0, -10, 0), Vec3(0, -20, 0), hit));
    EXPECT_EQ(heightMap->queryInterface(IEditableHeightMap::IID), nullptr);
    EXPECT_EQ(heightMap->getSample(3, 4), -1);
    EXPECT_EQ(heightMap->getWidth(), -1);
    EXPECT_EQ(heightMap->getData(), nullptr);

    std::vector<ClassListEntry> classes;
    collisionModule()->getClassList(classes);
    // A fatal check, because the lines below index the list. Unlike the singleton names, these are
    // left unsorted, so the order counts too.
    ASSERT_EQ(classes.size(), 3u);
    EXPECT_EQ(classes[0].name, "vesk.tyr3.geom.CollisionMesh.Simple");
    EXPECT_EQ(classes[1].name, "vesk.tyr3.geom.CollisionMesh.Grid");
    EXPECT_EQ(classes[2].name, "vesk.tyr3.geom.PortalMesh.standard");
}

TEST_F(GeometryModuleTest, TheNullTerrainIsFlatGroundAtHeightTen)
{
    ScopedCurrentTerrain fresh(nullptr);
    auto* terrain = queryInterfaceAs<ITerrain>(getCurrentTerrain());
    ASSERT_NE(terrain, nullptr);
    EXPECT_EQ(terrain->getHeight(-1234.0f, 99.0f), 10.0f);
    // The point's y less the ground height: 25 - 10 = 15.
    EXPECT_EQ(terrain->getHeightAbove(Vec3(5, 25, 7)), 15.0f);
    // Starts as a vector that is not the expected normal, so a call that left it alone would fail.
    Vec3 n(9, 9, 9);
    EXPECT_EQ(terrain->getHeightAndNormal(1.0f, 2.0f, n), 10.0f);
    EXPECT_EQ(n, Vec3(0, 1, 0));
    EXPECT_EQ(terrain->getWorldSizeX(), -1.0f);
    EXPECT_EQ(terrain->getWorldSizeZ(), -1.0f);
    EXPECT_EQ(terrain->getWater(), nullptr);
    EXPECT_EQ(terrain->getMaterial(3.0f, 3.0f), 0);
    EXPECT_EQ(terrain->getLightAt(Vec3(1, 2, 3)), 0.0f);
    EXPECT_EQ(terrain->getShadowStaticObjectsCullBox(), Vec3());
    // Setters do nothing, but the water level is the null terrain's own.
    terrain->setShadowAmbient(Vec3(4, 4, 4));
    EXPECT_EQ(terrain->getShadowAmbient(), Vec3());
    terrain->setDebugRleEnabled(true);
    EXPECT_FALSE(terrain->getDebugRleEnabled());
    EXPECT_EQ(terrain->getWaterLevel(0.0f, 0.0f), 70.0f);
    terrain->setWaterLevel(12.5f);
    EXPECT_EQ(terrain->getWaterLevel(100.0f, -3.0f), 12.5f);
    EXPECT_EQ(getTerrainRecord(), nullptr) << "no water";

    auto* ground = queryInterfaceAs<ITerrainIntersect>(getCurrentTerrain());
    ASSERT_NE(ground, nullptr);
    Vec3 normal, point;
    float extra = 0.0f, depth = 0.0f;
    // The start is at y = 5 under ground at 10 and moves down, which counts as a hit. The point is
    // the start lifted to the ground, and depth is 5 - 10 = -5.
    EXPECT_TRUE(ground->intersectSegment(false, Mat4::identity(), Vec3(3, 5, 4), Vec3(0, -1, 0), normal,
                                         point, extra, depth, nullptr));
    EXPECT_EQ(point, Vec3(3, 10, 4));
    EXPECT_EQ(normal, Vec3(0, 1, 0));
    EXPECT_EQ(depth, -5.0f);
    EXPECT_EQ(extra, -1.0f);
    // The move goes from y = 15 to -5 and crosses the ground, yet there is no hit, because the
    // start is above it. Depth is still written, 15 - 10 = 5, so the return value alone tells a
    // hit.
    EXPECT_FALSE(ground->intersectSegment(false, Mat4::identity(), Vec3(3, 15, 4), Vec3(0, -20, 0), normal,
                                          point, extra, depth, nullptr));
    EXPECT_EQ(depth, 5.0f);
    // Below the ground but moving up (or not at all): no hit.
    EXPECT_FALSE(ground->intersectSegment(false, Mat4::identity(), Vec3(0, 5, 0), Vec3(0, 1, 0), normal,
                                          point, extra, depth, nullptr));
}

TEST_F(GeometryModuleTest, EveryInterfaceOfATerrainCountsOnTheOneObject)
{
    RefPtr<NullTerrain> t(new NullTerrain);
    IBase* intersect = t->queryInterface(ITerrainIntersect::IID);
    ASSERT_NE(intersect, nullptr);
    EXPECT_EQ(intersect->queryInterface(ITerrain::IID), t->queryInterface(ITerrain::IID));
    EXPECT_EQ(intersect->queryInterface(IBase::IID), t->queryInterface(IBase::IID));
    // The queries above took no reference: the count goes from 1 to 2 only here.
    EXPECT_EQ(intersect->addRef(), 2u);
    EXPECT_EQ(t->getRefCount(), 2u);
    EXPECT_EQ(intersect->release(), 1u);
    EXPECT_EQ(t->queryInterface(IGeometry::IID), nullptr) << "the null terrain has no geometry";
}

TEST_F(GeometryModuleTest, TheCurrentTerrainHoldsAReferenceUntilReplaced)
{
    RefPtr<NullTerrain> other(new NullTerrain);
    {
        ScopedCurrentTerrain installed(other.get());
        // The slot answers the IBase of the ITerrain side, so the expected pointer is cast along
        // that same path.
        EXPECT_EQ(getCurrentTerrain(), static_cast<IBase*>(static_cast<ITerrain*>(other.get())));
        // One reference is the local RefPtr's and the other the slot's.
        EXPECT_EQ(other->getRefCount(), 2u);
        EXPECT_EQ(&currentTerrainInterface(), other.get());
        setCurrentTerrain(nullptr);
        EXPECT_EQ(other->getRefCount(), 1u) << "released when replaced";
        ASSERT_NE(getCurrentTerrain(), nullptr);
        EXPECT_NE(getCurrentTerrain(), static_cast<IBase*>(static_cast<ITerrain*>(other.get())));
        EXPECT_EQ(currentTerrainInterface().getHeight(0.0f, 0.0f), NullTerrain::GroundHeight);
        // Put back so that the end of the scope has this terrain to release, which takes the count
        // from 2 to 1.
        setCurrentTerrain(other.get());
    }
    EXPECT_EQ(other->getRefCount(), 1u) << "the scope gave the terrain back";
}
} // namespace
