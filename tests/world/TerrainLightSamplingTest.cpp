/*
 * Checks how much terrain light an object gets and which objects are relit together. Each test
 * sets a fake environment's cell size, sun direction and lightmap, places balls with known boxes,
 * and relights them singly with relightObject() or all at once through the manager or the console.
 * The environment records every position read, and the geometry keeps the light it was given and
 * the number of calls, so tests can check both the result and the path to it.
 */
#include "FakeLodParts.h"
#include "GridTestSupport.h"

#include "console/Console.h"
#include "console/IConsole.h"
#include "world/ObjectTreeSearch.h"
#include "world/TerrainLightSampling.h"

#include <cmath>
#include <numbers>

using namespace vesk::tyr3;
using namespace vesk::tyr3::world;
using worldtest::GridBall;

namespace
{
// A template of the level-of-detail object's class.
class LightLodTemplate final : public ObjectTemplate
{
public:
    u32 getClassId() override { return 38055; }
    IObject* createObject() override { return nullptr; }
};

// A level-of-detail object that lists its levels.
class LightLodObject final : public PlayerObject
{
public:
    explicit LightLodObject(IObjectTemplate* t) : PlayerObject(t) {}
    IBase* queryInterface(u32 iid) override
    {
        // Only the level-of-detail interface comes from the part; all other ids go to the base
        // class.
        return iid == ILodObject::IID ? static_cast<IBase*>(&part) : PlayerObject::queryInterface(iid);
    }
    worldtest::FakeLodPart part{*this};
    // Another name for the part's own list, so a level pushed here is one the part reports. It
    // refers into part and must stay declared after it.
    std::vector<IObject*>& levels = part.levels;
};

class TerrainLightSamplingTest : public worldtest::GridFixture
{
protected:
    TerrainLightSamplingTest()
    {
        environment.cell = Vec3(8, 8, 8);
        environment.sun = Vec3(3, -5, 0); // horizontal part along +x
    }
    // Answers the given values in the order they are read.
    void sequence(std::vector<float> values)
    {
        // The lambda owns its copy of the values and its own index. Reads past the end answer 0,
        // so a test that cares how many reads took place must check environment.reads.
        environment.lightmap = [values, i = std::size_t(0)](const Vec3&) mutable
        { return i < values.size() ? values[i++] : 0.0f; };
    }
    // The box is a cube around the ball's centre: size 2 runs from -1 to 1 on each axis. It is set
    // apart from the ball's radius, which stays 1.
    GridBall* still(const Vec3& p, float boxSize = 2.0f)
    {
        GridBall* b = ball(p, 1.0f);
        b->geometry()->box.min = Vec3(-boxSize / 2, -boxSize / 2, -boxSize / 2);
        b->geometry()->box.max = Vec3(boxSize / 2, boxSize / 2, boxSize / 2);
        return b;
    }
};

// When shade wins, the light is the mean of the shaded samples only: 20, 30 and 40 give 90 / 3 =
// 30, and the two 100s are left out. When light wins, the result is the full 255.
TEST_F(TerrainLightSamplingTest, SamplesDecideByMajority)
{
    struct Case
    {
        std::vector<float> values; // the position first, then the five samples
        float light;
        std::size_t reads;
    } cases[] = {
        {{100.0f}, 255.0f, 1},                        // unshadowed: no samples
        {{50.0f, 100, 100, 20, 30, 40}, 30.0f, 6},    // three shaded against two lit
        {{50.0f, 100, 100, 100, 10, 10}, 255.0f, 6},  // two shaded against three lit
        {{0.0f, 10.5f, 10.5f, 10.5f, 0, 0}, 6.0f, 6}, // truncated sums: 10, 20, 31 -> 31 / 5
        {{0.0f, -50.0f, 0, 0, 0, 0}, 0.0f, 6},        // a negative value counts as shadow
    };
    for (const Case& c : cases)
    {
        GridBall* b = still({10, 5, 10});
        sequence(c.values);
        // Reads pile up across cases, so the list is emptied before each count.
        environment.reads.clear();
        relightObject(b);
        EXPECT_FLOAT_EQ(b->geometry()->light, c.light);
        EXPECT_FLOAT_EQ(b->geometry()->lightFade, -1.0f);
        EXPECT_EQ(environment.reads.size(), c.reads);
        b->remove();
        manager().processRemovals();
    }
}

TEST_F(TerrainLightSamplingTest, AnObjectLargerThanACellGetsFullLight)
{
    // A box 9 wide exceeds the cell of 8. The lightmap would answer 0 throughout, so 255 cannot
    // come from sampling, and not even the position is read.
    GridBall* b = still({10, 5, 10}, 9.0f);
    sequence({0, 0, 0, 0, 0, 0});
    relightObject(b);
    EXPECT_FLOAT_EQ(b->geometry()->light, 255.0f);
    EXPECT_TRUE(environment.reads.empty());
}

TEST_F(TerrainLightSamplingTest, SamplePointsLieOnAnArcTowardsTheSun)
{
    Vec3 points[5];
    sunwardSamplePoints(Vec3(1, 0, 0), Vec3(100, 7, 50), 10.0f, points);
    const float angles[5] = {-22.5f, -13.5f, -4.5f, 4.5f, 13.5f};
    for (int i = 0; i < 5; ++i)
    {
        // For -22.5 degrees the point is about 10.16 along x and 4.21 along z from the centre, so
        // (110.16, 7, 54.21). The angles are 9 degrees apart and centred on -4.5, not on zero.
        const float a = angles[i] * std::numbers::pi_v<float> / 180.0f;
        // b = (11, 0, 0) turned by a about y: (11 cos a, 0, -11 sin a).
        EXPECT_NEAR(points[i].x, 100.0f + 11.0f * std::cos(a), 1e-3f);
        EXPECT_NEAR(points[i].y, 7.0f, 1e-5f);
        EXPECT_NEAR(points[i].z, 50.0f - 11.0f * std::sin(a), 1e-3f);
    }
    // Read in that order, after the position itself.
    GridBall* b = still({100, 7, 50});
    // Matches the radius passed above, so both ways give the same points. The box stays 2 wide,
    // which keeps the object under the cell limit.
    b->ballRadius = 10.0f;
    sequence({0, 0, 0, 0, 0, 0});
    relightObject(b);
    ASSERT_EQ(environment.reads.size(), 6u);
    EXPECT_NEAR(environment.reads[1].x, points[0].x, 1e-3f);
    EXPECT_NEAR(environment.reads[5].z, points[4].z, 1e-3f);
}

TEST_F(TerrainLightSamplingTest, RefreshRelightsStillRootsTheirTreesAndLevels)
{
    environment.lightmap = [](const Vec3&) { return 100.0f; };
    GridBall* root = still({10, 5, 10});
    auto* kid = new (std::nothrow) GridBall(1.0f);
    kid->attachGeometry();
    root->addChild(kid);
    GridBall* moving = still({20, 5, 10});
    // Marked dynamic, so the refresh has to pass it over.
    moving->setFlags(ObjectFlags::IsDynamic, 0);

    auto* lodTemplate = new LightLodTemplate;
    GridBall* lodRoot = still({30, 5, 10});
    auto* lod = new (std::nothrow) LightLodObject(lodTemplate);
    lodRoot->addChild(lod);
    std::vector<GridBall*> levels;
    for (int i = 0; i < 2; ++i)
    {
        auto* level = new (std::nothrow) GridBall(1.0f);
        level->attachGeometry();
        lod->addChild(level);
        // A level is both a child in the tree and an entry in the part's list; addChild alone
        // would not list it.
        lod->levels.push_back(level);
        levels.push_back(level);
    }
    manager().refreshTerrainSampling();
    EXPECT_EQ(root->geometry()->lightCalls, 1);
    EXPECT_EQ(kid->geometry()->lightCalls, 1);
    EXPECT_EQ(moving->geometry()->lightCalls, 0);
    EXPECT_EQ(lodRoot->geometry()->lightCalls, 0) << "its levels are lit in its place";
    for (GridBall* level : levels)
        EXPECT_EQ(level->geometry()->lightCalls, 1);
    // The objects go before the test gives up its reference to the template they were made from.
    manager().removeAllObjects();
    lodTemplate->release();
}

// The console's "Terrain.refreshTerrainSampling" relights the still objects on demand.
TEST_F(TerrainLightSamplingTest, TheTerrainConsoleObjectRefreshesTheSampling)
{
    environment.lightmap = [](const Vec3&) { return 100.0f; };
    GridBall* b = still({10, 5, 10});
    // Read before the console below is built, because building it replaces the current one.
    io::IConsole* saved = io::currentConsole;
    std::string result;
    {
        io::Console console;
        console.executeLine("Terrain.refreshTerrainSampling", result, io::ConsoleAccess::Total);
    }
    io::currentConsole = saved; // a console makes itself the current one
    EXPECT_EQ(b->geometry()->lightCalls, 1) << result;
    EXPECT_FLOAT_EQ(b->geometry()->light, 255.0f);
    manager().removeAllObjects();
}

TEST_F(TerrainLightSamplingTest, TheNullEnvironmentGivesFullLightToAnythingWithSize)
{
    ScopedWorldEnvironment none(nullptr);
    vesk::tyr3::geom::ScopedCurrentTerrain nullTerrain(nullptr);
    GridBall* b = still({10, 5, 10});
    relightObject(b);
    EXPECT_FLOAT_EQ(b->geometry()->light, 255.0f);
}
} // namespace
