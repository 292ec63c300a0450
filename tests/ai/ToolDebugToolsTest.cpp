// The AI debug tools: the "AITools" console over the module's two tools, the pathfinding
// tool's picks and searches on a small land map, and the sensing tool's queries and drawings
// over a world with a hill, driven as the shell drives them.
#include "PathfindingTestSupport.h"

#include "AIInterfaces/AiUnitEntry.h"
#include "AIInterfaces/BotMemoryRecords.h"
#include "AiTestSupport.h"
#include "FakePlayers.h"
#include "GridTestSupport.h"
#include "ai/AIMain.h"
#include "ai/AITemplatePlugIn.h"
#include "ai/AiBot.h"
#include "ai/AiUnit.h"
#include "ai/BotManager.h"
#include "ai/debugtools/AiToolsModule.h"
#include "ai/debugtools/DebugToolCanvas.h"
#include "ai/debugtools/ToolDebugPathfinding.h"
#include "ai/debugtools/ToolDebugSensing.h"
#include "ai/pathfinding/SearchMapManager.h"
#include "ai/pathfinding/StrategicMap.h"
#include "console/Console.h"
#include "console/ConsoleMethod.h"
#include "input/InputVocabulary.h"
#include "input/PlayerInputSnapshot.h"
#include "support/LogCapture.h"
#include "world/ICamera.h"
#include "world/NullTerrain.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace
{
using namespace vesk::tyr3;
using namespace vesk::tyr3::ai;

// A camera whose view matrix the test sets.
class FixedCamera final : public RefCounted<world::ICamera>
{
public:
    // The nested IID is the camera interface's own, so the fake answers for that and for IBase. It
    // hands out itself without taking a reference.
    IBase* queryInterface(u32 iid) override { return iid == IBase::IID || iid == IID ? this : nullptr; }
    bool computeViewMatrix(float, Mat4& out) override
    {
        out = view;
        return true;
    }
    bool setViewMode(i32, i32, bool) override { return false; }
    i32 getViewMode() override { return 0; }
    bool getUseOutsideHudOffset() override { return false; }
    void setUseOutsideHudOffset(bool) override {}
    bool getAuxFlag() override { return false; }
    void setAuxFlag(bool) override {}
    i32 getCameraId() override { return 0; }
    void restorePreviousViewMode() override {}
    void setTraceTargetId(i32) override {}
    i32 getTraceTargetId() override { return 0; }
    void setExternMatrix(float, float, float, float, float, float, float, float, float, float, float, float,
                         float, float, float, float) override
    {
    }
    // Exposes the same matrix that computeViewMatrix copies out, so a write through this pointer
    // changes the view too.
    Mat4* getExternMatrix() override { return &view; }
    bool getToggleMouseLook() override { return false; }

    // Looks from eye along the unit direction.
    void look(const Vec3& eye, const Vec3& direction)
    {
        Vec3 side;
        // The side axis is world up crossed with the direction. Looking along (1, 0, 0) it is (0,
        // 0, -1), and the up axis below comes out as (0, 1, 0).
        side.cross(Vec3(0.0f, 1.0f, 0.0f), direction);
        // Looking straight up or down makes the cross product zero, which cannot be normalized, so
        // the x axis stands in. For (0, -1, 0) the up axis then becomes (0, 0, 1).
        if (side.length() < 1e-4f) side = Vec3(1.0f, 0.0f, 0.0f);
        side.normalize();
        Vec3 up;
        // Not normalized: direction and side are perpendicular unit vectors, so their cross
        // product has length 1. This is why direction must come in as a unit vector.
        up.cross(direction, side);
        view.setAxesAndPosition(side, up, direction, eye);
    }

    Mat4 view = Mat4::identity();
};

// Ground at height 0 with a ridge over 40 < x < 60 that rises by 2 a unit to 20; the current
// terrain while it lives.
class RidgeTerrain
{
public:
    RidgeTerrain() : scope(&ground) {}
    // The rise is capped from x = 50 on, and the ground drops back to 0 at x = 60. At 42.5 the
    // height is 5, at 55 it is min(30, 20) = 20.
    static f32 height(f32 x) { return x > 40.0f && x < 60.0f ? std::min((x - 40.0f) * 2.0f, 20.0f) : 0.0f; }

private:
    class Ground final : public geom::NullTerrain
    {
    public:
        // The segment test is a separate object, since it has its own interface. The part sends
        // its queries back here, so each of the two interfaces can be reached from the other.
        IBase* queryInterface(u32 iid) override
        {
            return iid == geom::ITerrainIntersect::IID ? &part : NullTerrain::queryInterface(iid);
        }
        float getHeight(float x, float) override { return height(x); }
        u32 release() override { return 1; } // lives with the test

    private:
        struct Part final : geom::ITerrainIntersect
        {
            explicit Part(Ground& g) : g(g) {}
            // The part is a member of the ground and is never freed by itself, so it keeps no
            // count and reports a constant 1.
            u32 addRef() override { return 1; }
            u32 release() override { return 1; }
            IBase* queryInterface(u32 iid) override { return g.queryInterface(iid); }
            // Marches the segment in steps of a tenth of a unit.
            bool intersectSegment(bool, const Mat4&, const Vec3& start, const Vec3& d, Vec3& normal,
                                  Vec3& point, float&, float&, u32*) override
            {
                // d spans the whole segment and is not a unit vector. t runs in units of length,
                // hence the division by length when a point is taken.
                const f32 length = d.length();
                for (f32 t = 0.0f; t <= length; t += 0.1f)
                {
                    const Vec3 p = start + d * (t / length);
                    // The first sample at or below the ground counts as the hit, so it can lie up
                    // to a step past the true crossing.
                    if (p.y > height(p.x)) continue;
                    normal = Vec3(0.0f, 1.0f, 0.0f);
                    // The hit is put on the ground's surface, not left on the ray. On the ridge's
                    // slope of 2, an x that is 0.1 too far gives a height 0.2 too high.
                    point = Vec3(p.x, height(p.x), p.z);
                    return true;
                }
                return false;
            }
            Ground& g;
        } part{*this};
    };

    // Declared before scope, so it is built before it is installed as the current terrain and is
    // still alive when scope is destroyed.
    Ground ground;
    geom::ScopedCurrentTerrain scope;
};

// Records what a tool draws: text lines by y, and the shapes.
class RecordingCanvas final : public DebugToolCanvas
{
public:
    struct Circle
    {
        Vec3 centre;
        f32 radius;
        u32 colour;
    };
    struct Line
    {
        Vec3 from, to;
        u32 colour;
    };
    // A later line at the same y replaces the earlier one, and lines at other heights stay until
    // clear(). A test that looks for a missing line has to clear the canvas first.
    void text(i32 y, const std::string& line) override { texts[y] = line; }
    void circle(const Vec3&, const Vec3& centre, f32 radius, u32 colour) override
    {
        circles.push_back({centre, radius, colour});
    }
    void line(const Vec3& from, const Vec3& to, u32 colour) override { lines.push_back({from, to, colour}); }
    void lineStrip(const std::vector<Vec3>& points, u32 colour) override
    {
        strips.push_back({points, colour});
    }
    void cellPath(const std::vector<MapPos>& cells, u32 colour) override { paths.push_back({cells, colour}); }
    void clear() { *this = RecordingCanvas(); }
    std::string at(i32 y) const
    {
        auto it = texts.find(y);
        return it == texts.end() ? std::string("<none>") : it->second;
    }

    std::map<i32, std::string> texts;
    std::vector<Circle> circles;
    std::vector<Line> lines;
    std::vector<std::pair<std::vector<Vec3>, u32>> strips;
    std::vector<std::pair<std::vector<MapPos>, u32>> paths;
};

io::PlayerInputSnapshot fireInput(bool pressed)
{
    io::PlayerInputSnapshot input;
    // Fire is marked as mapped when it is released too, so a release is a mapped input of value 0
    // and not a missing one. The 1 is widened before the shift, so ids above 31 work.
    input.mappedMask = u64(1) << io::c_PIFire;
    input.values[io::c_PIFire] = pressed ? 1.0f : 0.0f;
    return input;
}

// The shell's frame for one tool: drawn (which keeps it active), then one input step.
void frame(AiDebugTool& tool, IPlayer* player, bool fire, DebugToolCanvas& canvas)
{
    tool.setPlayer(player);
    // The first activation resets the goal radius and the vehicle, so a test that sets them
    // through the console before its first step loses them.
    tool.setActive(true);
    tool.setCanvas(&canvas);
    // Drawing comes before update and process, so it shows what earlier steps left behind. To see
    // the result of this step, a test calls draw() itself afterwards or steps once more.
    tool.render(nullptr, nullptr);
    // The canvas is lent for the drawing alone, so the tool holds no pointer to it between frames.
    tool.setCanvas(nullptr);
    tool.setPlayer(player);
    const io::GameInputSnapshot* game = nullptr;
    const io::PlayerInputSnapshot input = fireInput(fire);
    tool.update(1.0f / 30.0f, game, &input, nullptr);
    tool.process(1.0f / 30.0f);
}

// ---- the pathfinding tool and the console

// Land over [10, 120)^2 with a wall at 60 <= x < 64 for z < 100: paths from west to east go
// round its northern end.
bool blockedLand(i32 x, i32 z)
{
    // The land ends at z = 119, which leaves a gap of 20 rows past the wall: (61, 50) is blocked,
    // (61, 110) is free, and (200, 200) is blocked as it lies outside the land.
    const bool land = x >= 10 && x < 120 && z >= 10 && z < 120;
    const bool wall = x >= 60 && x < 64 && z < 100;
    return !land || wall;
}

// Each test gets one land map with a single vehicle, number 0, a freshly started tools module and
// a player whose camera looks straight down. Tests work the tool through console lines or through
// fire input, and both act on the same tool object.
class AiDebugToolsTest : public pathtest::PathfindingFixture
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(maps.addSearchMap("Land", false, 1.0f, 30.0f, 1.0f, 0.5f, 1.5f, false, 0, 2));
        ASSERT_TRUE(maps.addSearchType("Tank", 0, 0));
        pathtest::fillPyramid(*maps.getSearchMapEntry(0)->searchMap, blockedLand);
        // The strategic map is derived from the blocked cells, so the pyramid has to be filled
        // before this call.
        maps.getStrategicMap(0)->buildStrategicMap();
        maps.numAStarResources(1);
        // The tools exist from here until the module is shut down, so tool() may be used only in
        // between.
        ASSERT_TRUE(aiToolsModule()->init());
        ASSERT_NE(pathfindingDebugTool(), nullptr);
        camera.look(Vec3(20.0f, 50.0f, 20.0f), Vec3(0.0f, -1.0f, 0.0f));
        player.camera = &camera;
        playerManager.players.push_back(&player);
    }
    // Ends the tools, so that the next test starts with new ones in their initial state, such as
    // the "local" mode the first test reads.
    void TearDown() override { aiToolsModule()->shutdown(); }

    // Returns the console's answer: the value when a property is read, or the console's message
    // when the name is unknown.
    std::string line(const std::string& text)
    {
        std::string result;
        console.executeLine(text, result, io::ConsoleAccess::Total);
        return result;
    }
    ToolDebugPathfinding& tool() { return *pathfindingDebugTool(); }
    void step(bool fire) { frame(tool(), &player, fire, canvas); }
    // Fire at the ground under (x, z): a press and a release.
    void pickAt(f32 x, f32 z)
    {
        // Seen from straight above, the middle of the view meets the ground exactly under (x, z).
        camera.look(Vec3(x, 50.0f, z), Vec3(0.0f, -1.0f, 0.0f));
        step(true);
        // Without the release, the next pick would count as fire still held and not as a new
        // press.
        step(false);
    }

    SearchMapManager maps;
    RidgeTerrain terrain; // the picks land beside the ridge
    FixedCamera camera;
    worldtest::FakePlayer player{1, 1};
    worldtest::FakePlayerManager playerManager;
    io::Console console;
    RecordingCanvas canvas;
};

TEST_F(AiDebugToolsTest, ConsolePropertiesReadAndStoreAsTheToolKeepsThem)
{
    EXPECT_EQ(line("AITools.pathfindingMode"), "local") << "at start";
    struct Case
    {
        std::string set, member, expected;
    };
    // The cases run in turn on one tool. A negative goal radius loses its sign, so -2 reads back
    // as 2, while a sensing mode that draws nothing, such as 7, is stored as given.
    const Case cases[] = {
        {"AITools.pathfindingMode strategic", "AITools.pathfindingMode", "strategic"},
        {"AITools.pathfindingMode full", "AITools.pathfindingMode", "full"},
        {"AITools.pathfindingGoalRadius -2", "AITools.pathfindingGoalRadius", "2"},
        {"AITools.pathfindingGoalRadius 0.5", "AITools.pathfindingGoalRadius", "0.5"},
        {"AITools.pathfindingVehicle 0", "AITools.pathfindingVehicle", "0"},
        {"AITools.sensingMode 7", "AITools.sensingMode", "7"},
        {"AITools.sensingMode 2", "AITools.sensingMode", "2"},
    };
    for (const Case& c : cases)
    {
        line(c.set);
        EXPECT_EQ(line(c.member), c.expected) << c.set;
    }
}

TEST_F(AiDebugToolsTest, BadModeWordsAndVehiclesOutOfRangeAreRefusedWithALogLine)
{
    // Starts from a mode other than the initial "local", so a refused word that put the tool back
    // to its initial mode would be noticed.
    line("AITools.pathfindingMode strategic");
    // The first word differs from a valid one by its capital letter alone: mode words are
    // case-sensitive.
    for (const char* text : {"AITools.pathfindingMode Strategic", "AITools.pathfindingMode fast"})
    {
        testsupport::LogCapture log;
        line(text);
        EXPECT_EQ(line("AITools.pathfindingMode"), "strategic") << text << ": the mode stays";
        EXPECT_FALSE(log.messages().empty()) << text;
    }
    // Vehicle 0 is the only one set up, so 1 and -1 lie just outside the range on either side. The
    // third line names vehicle 5 for a single search, and that must not change the stored vehicle
    // either.
    for (const char* text : {"AITools.pathfindingVehicle 1", "AITools.pathfindingVehicle -1",
                             "AITools.pathfinding_localSearch 5 0 20/0/20 100/0/20"})
    {
        testsupport::LogCapture log;
        line(text);
        EXPECT_TRUE(log.contains("no search map for vehicle")) << text;
        EXPECT_EQ(line("AITools.pathfindingVehicle"), "0") << text;
    }
}

TEST_F(AiDebugToolsTest, TriggeredSearchWaitsForTheToolsNextStep)
{
    // The trigger stores the two points and a request. No search runs inside the console call, so
    // the path is still empty here.
    line("AITools.pathfindingTrigger 20/0/20 100/0/20");
    EXPECT_TRUE(tool().isSearchRequested());
    EXPECT_TRUE(tool().getLocalPath().empty());
    // While the game setting is off the shell does not step the tool: the request waits.
    tool().process(0.0f);
    EXPECT_TRUE(tool().isSearchRequested()) << "inactive";

    step(false);
    EXPECT_FALSE(tool().isSearchRequested());
    ASSERT_TRUE(tool().hasSucceeded());
    const std::vector<MapPos>& path = tool().getLocalPath();
    ASSERT_GE(path.size(), 2u);
    EXPECT_EQ(path.front().x, 20);
    EXPECT_EQ(path.front().z, 20);
    EXPECT_EQ(path.back().x, 100);
    EXPECT_EQ(path.back().z, 20);
    // Start and goal both lie at z = 20 and the wall blocks all land between them below z = 100,
    // so a path over free ground needs a point at z = 100 or beyond.
    bool aroundTheWall = false;
    for (const MapPos& p : path)
    {
        EXPECT_TRUE(maps.isFree(0, p)) << p.x << "/" << p.z;
        aroundTheWall = aroundTheWall || p.z >= 100;
    }
    EXPECT_TRUE(aroundTheWall);

    // The step above drew before it searched, so the canvas still shows the state before the
    // search.
    canvas.clear();
    tool().draw(canvas);
    EXPECT_EQ(canvas.at(200), "Localsearch: Not implemented");
    EXPECT_EQ(canvas.at(210), "20/0/20");
    EXPECT_EQ(canvas.at(220), "100/0/20");
    EXPECT_EQ(canvas.at(240), "<none>") << "no failure notice";
    char time[64];
    // The expected text is made from the tool's own measurement, so the test does not depend on
    // how long the search takes.
    std::snprintf(time, sizeof time, "SearchTime: %.1f ms", tool().getSearchSeconds() * 1000.0);
    EXPECT_EQ(canvas.at(230), time) << "the last search's duration";
    ASSERT_EQ(canvas.paths.size(), 1u);
    EXPECT_EQ(canvas.paths[0].second, 0xFF00FFu);
    EXPECT_EQ(canvas.paths[0].first.size(), path.size());
    EXPECT_EQ(canvas.circles.size(), 2u) << "start and goal markers";
}

TEST_F(AiDebugToolsTest, TwoPicksRunTheSearchAndAnInvalidStartFails)
{
    // Set before the first activation: the activation resets them.
    line("AITools.pathfindingGoalRadius 4");
    line("AITools.pathfindingTrigger 30/0/30 40/0/40");
    // The activation in this step resets the radius and the vehicle but not a triggered search, as
    // the test before this one shows.
    step(false);
    EXPECT_EQ(line("AITools.pathfindingGoalRadius"), "0.01");
    EXPECT_EQ(line("AITools.pathfindingVehicle"), "0");

    // The first pick after activation sets the start although the console set one.
    pickAt(20.5f, 20.5f);
    EXPECT_TRUE(tool().isWaitingForGoal());
    EXPECT_TRUE(tool().isStartSet());
    // Picking a start drops the goal as well: the console's 40/0/40 no longer counts.
    EXPECT_FALSE(tool().isGoalSet());
    EXPECT_FLOAT_EQ(tool().getStart().x, 20.5f);
    // Holding fire is one press.
    camera.look(Vec3(100.5f, 50.0f, 20.5f), Vec3(0.0f, -1.0f, 0.0f));
    step(true);
    // If held fire counted again, this step would pick a new start and the tool would be waiting
    // for a goal once more.
    step(true);
    EXPECT_TRUE(tool().hasSucceeded());
    EXPECT_FALSE(tool().isWaitingForGoal());
    EXPECT_FLOAT_EQ(tool().getGoal().x, 100.5f);
    EXPECT_FLOAT_EQ(tool().getCameraPosition().x, 100.5f);
    // Lets go of fire, so that the next pick begins with a new press.
    step(false);

    // A start in the water still becomes the start; the search then fails.
    pickAt(200.0f, 200.0f);
    EXPECT_FALSE(tool().isStartValid());
    // This goal lies on free land, so the failure comes from the start alone.
    pickAt(100.5f, 20.5f);
    EXPECT_FALSE(tool().hasSucceeded());
    EXPECT_TRUE(tool().getLocalPath().empty());
    canvas.clear();
    tool().draw(canvas);
    EXPECT_EQ(canvas.at(210), "200/0/200 : Not valid");
    EXPECT_EQ(canvas.at(240), "Search failed");
}

TEST_F(AiDebugToolsTest, StrategicAndFullModes)
{
    line("AITools.pathfindingMode strategic");
    line("AITools.pathfindingTrigger 20/0/20 100/0/20");
    step(false);
    ASSERT_TRUE(tool().hasSucceeded());
    const ToolDebugPathfinding::StrategicSearchResult* r = tool().getStrategicResult();
    ASSERT_NE(r, nullptr);
    ASSERT_FALSE(r->path.empty());
    // The columns run parallel to the path: entry i of each belongs to path[i], so all must have
    // the path's length.
    for (const auto* column : {&r->pathValid, &r->nodeValid, &r->hasNode, &r->centreValid})
        EXPECT_EQ(column->size(), r->path.size());
    EXPECT_EQ(r->nodePositions.size(), r->path.size());
    EXPECT_EQ(r->nodeCentres.size(), r->path.size());

    canvas.clear();
    tool().draw(canvas);
    EXPECT_EQ(canvas.at(200), "Strategicsearch");
    EXPECT_NE(canvas.at(210).find(" -> Strategic: "), std::string::npos) << canvas.at(210);
    ASSERT_EQ(canvas.paths.size(), 3u);
    EXPECT_EQ(canvas.paths[0].second, 0xFF0000u);
    EXPECT_EQ(canvas.paths[1].second, 0x00FF00u);
    EXPECT_EQ(canvas.paths[2].second, 0x0000FFu);

    // Another mode clears the success; full runs no search and keeps the strategic drawing.
    line("AITools.pathfindingMode full");
    // No step has run since the mode was set, so it is the change of mode itself that clears the
    // success.
    EXPECT_FALSE(tool().hasSucceeded());
    pickAt(20.5f, 20.5f);
    pickAt(100.5f, 20.5f);
    EXPECT_FALSE(tool().hasSucceeded());
    canvas.clear();
    tool().draw(canvas);
    EXPECT_EQ(canvas.at(200), "Fullsearch: Not implemented");
    EXPECT_EQ(canvas.at(240), "Search failed");
    EXPECT_EQ(canvas.paths.size(), 3u) << "the last strategic result stays drawn";
}

TEST_F(AiDebugToolsTest, ModuleShutdownLeavesNoToolForTheConsole)
{
    // Shows that the property answers while the module runs, so the refusals below are due to the
    // shutdown.
    EXPECT_EQ(line("AITools.sensingMode"), "0");
    aiToolsModule()->shutdown();
    EXPECT_EQ(pathfindingDebugTool(), nullptr);
    EXPECT_EQ(sensingDebugTool(), nullptr);
    // A read, a write and a method call all get the console's answer for an unknown name, so none
    // of them reaches a tool that is gone.
    for (const char* text :
         {"AITools.pathfindingMode", "AITools.sensingMode 1", "AITools.pathfindingTrigger 1/0/1 2/0/2"})
        EXPECT_EQ(line(text), "Unknown object or method!") << text;
    // Started again because TearDown shuts the module down once more.
    ASSERT_TRUE(aiToolsModule()->init());
}

TEST_F(AiDebugToolsTest, ToolsComeFromTheClassRegistryUnderTheirClassIds)
{
    for (const auto& [classId, name] : std::vector<std::pair<u32, std::string>>{
             {ToolDebugPathfinding::ClassId, "vesk.kv.ai.ToolDebugPathfinding"},
             {ToolDebugSensing::ClassId, "vesk.kv.ai.ToolDebugSensing"}})
    {
        const ClassListEntry* entry = nullptr;
        // Id and name must match in the same entry. An entry with the right id under another name
        // leaves the pointer null.
        for (const ClassListEntry& e : aiToolsClasses().classes)
            if (e.classId == classId && e.name == name) entry = &e;
        ASSERT_NE(entry, nullptr) << name;
        IBase* made = entry->creator(kv::ITool::IID, nullptr);
        ASSERT_NE(made, nullptr) << name;
        // Any non-null outer object is enough here, so the tool just made is passed.
        EXPECT_EQ(entry->creator(kv::ITool::IID, made), nullptr) << "no outer objects";
        EXPECT_EQ(entry->creator(12345, nullptr), nullptr) << "no such interface";
        // The cast is valid because the creator was asked for this very interface.
        EXPECT_EQ(static_cast<kv::ITool*>(made)->getClassId(), classId);
        // Gives back the reference the creator handed over.
        made->release();
    }
}

// ---- the sensing tool

class SensingToolTest : public worldtest::GridFixture
{
protected:
    SensingToolTest()
    {
        // The view ray runs along +x at height 5, so it meets balls placed at y = 5 and the slope
        // of the ridge.
        camera.look(Vec3(0.0f, 5.0f, 0.0f), Vec3(1.0f, 0.0f, 0.0f));
        player.camera = &camera;
        playerManager.players.push_back(&player);
        manager().updateGrid(); // from here on objects go to the quad trees
    }

    // A ball on the query's flag at p.
    worldtest::GridBall* target(const Vec3& p, f32 r)
    {
        worldtest::GridBall* b = ball(p, r);
        b->setFlags(world::ObjectFlags::IsRoot, 0);
        // The fixture's first update came before this ball was made, so the grid is updated again
        // to take it in before the next query.
        manager().updateGrid();
        b->geometry()->collides = true;
        return b;
    }
    void step(bool fire) { frame(tool, &player, fire, canvas); }

    RidgeTerrain ridge;
    FixedCamera camera;
    worldtest::FakePlayer player{1, 1};
    worldtest::FakePlayerManager playerManager;
    // Made directly and not through the module, so each test starts with query counts of 0.
    // Declared after the terrain, the camera and the player, it is destroyed before them.
    ToolDebugSensing tool;
    RecordingCanvas canvas;
};

TEST_F(SensingToolTest, RayModeQueriesOncePerPressAndStopsAtTheRidge)
{
    worldtest::GridBall* near = target(Vec3(20.0f, 5.0f, 0.0f), 2.0f);
    target(Vec3(70.0f, 5.0f, 0.0f), 2.0f); // behind the ridge

    step(false);
    EXPECT_EQ(canvas.at(190), "<none>");
    EXPECT_EQ(canvas.at(210), "No intersection") << "before the first press";
    step(true);
    step(true);
    EXPECT_EQ(tool.getRayQueryCount(), 1u) << "holding fire does not repeat the query";
    ASSERT_TRUE(tool.hasRayHit());
    EXPECT_EQ(tool.getHitObjectId(), near->getObjectId());

    // Without the near ball the ray ends on the ridge; the ball behind it is not found.
    near->destroy();
    canvas.clear();
    tool.draw(canvas);
    EXPECT_EQ(canvas.at(210), "No intersection") << "the hit object is gone";
    // A release is needed first, or the press that follows would count as fire still held.
    step(false);
    step(true);
    EXPECT_EQ(tool.getRayQueryCount(), 2u);
    EXPECT_FALSE(tool.hasRayHit());
    ASSERT_EQ(tool.getRayLine().size(), 2u);
    // The ray starts 0.2 in front of the eye, which is at x = 0.
    EXPECT_NEAR(tool.getRayLine()[0].x, 0.2f, 1e-4f);
    // The slope reaches the ray's height of 5 where (x - 40) * 2 = 5, so at x = 42.5. The
    // tolerances here and for y allow for the terrain's steps of 0.1.
    EXPECT_NEAR(tool.getRayLine()[1].x, 42.5f, 0.2f) << "ends on the ridge";
    EXPECT_NEAR(tool.getRayLine()[1].y, 5.0f, 0.4f);

    canvas.clear();
    step(false);
    ASSERT_EQ(canvas.strips.size(), 1u);
    EXPECT_EQ(canvas.strips[0].second, 0xFFFFFFu);
    EXPECT_NE(canvas.at(190).find("Query time terrain: "), std::string::npos);
    EXPECT_NE(canvas.at(200).find("Query time objects: "), std::string::npos);
}

TEST_F(SensingToolTest, FrustumModeQueriesEveryFrameAndOtherModesNothing)
{
    tool.setMode(1);
    step(true);
    step(false);
    EXPECT_EQ(tool.getFrustumQueryCount(), 2u) << "every frame, fire or not";
    EXPECT_EQ(tool.getRayQueryCount(), 0u);
    canvas.clear();
    tool.draw(canvas);
    EXPECT_NE(canvas.at(190).find("Frustum query time: "), std::string::npos);
    EXPECT_EQ(canvas.at(200), "Objects in query: 0");

    // One value above the modes in use and one below 0. A press in either mode must neither draw
    // nor query.
    for (i32 mode : {7, -1})
    {
        tool.setMode(mode);
        canvas.clear();
        step(true);
        step(false);
        EXPECT_TRUE(canvas.texts.empty() && canvas.circles.empty() && canvas.strips.empty()) << mode;
    }
    // Still the two queries from the start of the test, so the four steps in the other modes added
    // none.
    EXPECT_EQ(tool.getFrustumQueryCount(), 2u);
    EXPECT_EQ(tool.getRayQueryCount(), 0u);
}

// A unit found by the frustum query and deleted before the frame is drawn is looked up by its
// id and left out.
TEST_F(SensingToolTest, FrustumModeSkipsAUnitDeletedBeforeTheDrawing)
{
    AITemplate soldier{"soldier"};
    worldtest::GridBall* unitBall = target(Vec3(20.0f, 5.0f, 0.0f), 1.0f);
    AiUnit* unit = AiUnitFactory::create(&soldier, 0, unitBall);
    unitBall->setComponent(world::ComponentId::AiUnitPart, unit);
    // Gives up the test's own reference. The ball holds the unit from here on, which is why the
    // unit can still be used below and goes away with the ball.
    unit->release();
    unit->initialize();
    tool.setMode(1);
    step(false);
    ASSERT_EQ(tool.getFrustumObjectIds().size(), 1u);
    canvas.clear();
    tool.draw(canvas);
    EXPECT_EQ(canvas.at(200), "Objects in query: 1");
    EXPECT_FALSE(canvas.circles.empty()) << "the unit's marker";

    // No step follows, so the tool still holds the id from the last query. The count drops to 0
    // because the drawing counts the units it can still find.
    unitBall->destroy();
    canvas.clear();
    tool.draw(canvas);
    EXPECT_EQ(canvas.at(200), "Objects in query: 0");
    EXPECT_TRUE(canvas.circles.empty());
}

// A long unit hit by the ray shows the circles that cover it along its length; a square one and
// the frustum mode show none.
TEST_F(SensingToolTest, RayModeCoversALongUnitWithItsCirclesAlongItsLength)
{
    AITemplate vehicle{"vehicle"};
    vehicle.addPlugIn(new UnitPlugIn);
    vehicle.addPlugIn(new PhysicalPlugIn);
    worldtest::GridBall* unitBall = target(Vec3(20.0f, 5.0f, 0.0f), 2.0f);
    AiUnit* unit = AiUnitFactory::create(&vehicle, 0, unitBall);
    unitBall->setComponent(world::ComponentId::AiUnitPart, unit);
    unit->release();
    unit->initialize();
    // The unit's own marker has the same colour and the ball's radius, so it is left out by that
    // radius. A covering circle of exactly that radius would be left out too, so the expected
    // radius must differ from it.
    const auto cyanFlat = [&]
    {
        std::vector<RecordingCanvas::Circle> found;
        for (const auto& c : canvas.circles)
            if (c.colour == 0x00FFFFu && c.radius != unitBall->getRadius()) found.push_back(c);
        return found;
    };
    const struct
    {
        const char* name;
        Vec3 min, max;
        // For the long box, the middle (0, 1, 0) added to the ball's place (20, 5, 0) gives (20,
        // 6, 0), and the other two centres lie 1.5 to either side along z.
        std::vector<Vec3> centres; // world
        f32 radius;
    } cases[] = {
        // 2 x 6 along z: three centres 1.5 apart on the centre line, at the box's mid height.
        {"long", {-1, 0, -3}, {1, 2, 3}, {{20, 6, -1.5f}, {20, 6, 0}, {20, 6, 1.5f}}, 1.5f},
        {"square", {-1, 0, -1}, {1, 2, 1}, {}, 0.0f},
    };
    tool.setMode(0);
    step(false);
    step(true);
    ASSERT_TRUE(tool.hasRayHit());
    ASSERT_EQ(tool.getHitObjectId(), unitBall->getObjectId());
    // The hit from the one press above serves both cases. Only the box changes, so the circles
    // must come from the box as it is when drawn.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        BoundingBox& box = unitBall->geometry()->box;
        box.min = c.min;
        box.max = c.max;
        box.dirty = true;
        canvas.clear();
        tool.draw(canvas);
        const auto circles = cyanFlat();
        ASSERT_EQ(circles.size(), c.centres.size());
        for (size_t i = 0; i < circles.size(); ++i)
        {
            EXPECT_NEAR((circles[i].centre - c.centres[i]).length(), 0.0f, 1e-4f) << i;
            EXPECT_FLOAT_EQ(circles[i].radius, c.radius);
        }
    }
    BoundingBox& box = unitBall->geometry()->box;
    box.min = Vec3(-1, 0, -3);
    box.max = Vec3(1, 2, 3);
    tool.setMode(1);
    step(false);
    canvas.clear();
    tool.draw(canvas);
    EXPECT_EQ(canvas.at(200), "Objects in query: 1");
    EXPECT_TRUE(cyanFlat().empty()) << "only the ray mode";
}

// Mode 2 over two bots of opposite sides on a server.
class BotSensesDisplayTest : public aitest::AiServerFixture
{
protected:
    void SetUp() override
    {
        ASSERT_NE(server, nullptr);
        lines("aiSettings.setMaxNBots 4\naiSettings.setNBehaviours 1\naiSettings.setBehaviour 0 Idle\n"
              "aiSettings.createBehaviourModifiers Pers\nAI.init 0");
        // The players and their bodies must exist before AI.addBot, which finds each player by
        // name and answers with the bot's index.
        for (const char* name : {"Bot1", "Bot2"})
            ASSERT_GE(server->createPlayer(name, 1, nullptr, Vec3(), true), 0);
        bodies.give(players().findPlayer("Bot1"))->setAbsolutePosition(Vec3(10.0f, 0.0f, 10.0f));
        bodies.give(players().findPlayer("Bot2"))->setAbsolutePosition(Vec3(30.0f, 0.0f, 10.0f));
        ASSERT_EQ(line("AI.addBot Bot1 1 default Pers NoEquipment"), "0");
        ASSERT_EQ(line("AI.addBot Bot2 2 default Pers NoEquipment"), "1");
        camera.look(Vec3(0.0f, 5.0f, 0.0f), Vec3(1.0f, 0.0f, 0.0f));
        viewer.camera = &camera;
        // The tests call draw() directly and never go through frame(), so mode, player and
        // activity are set once here.
        tool.setMode(2);
        tool.setPlayer(&viewer);
        tool.setActive(true);
    }

    // Valid for the two bots added in SetUp, 0 and 1. The pointer is not checked.
    static AiBot& bot(u32 i) { return *getAIMain()->getBotManager()->getBot(i); }
    u32 yellowLines() const
    {
        u32 n = 0;
        for (const auto& l : canvas.lines)
            n += l.colour == 0xFFFF00u;
        return n;
    }

    aitest::BotBodies bodies;
    FixedCamera camera;
    worldtest::FakePlayer viewer{9, 1};
    ToolDebugSensing tool;
    RecordingCanvas canvas;
};

TEST_F(BotSensesDisplayTest, DrawsEachBotsFrustumAndSensedTargetsAndSkipsStaleBots)
{
    tool.draw(canvas);
    EXPECT_EQ(yellowLines(), 8u) << "four edges of each frustum";
    EXPECT_TRUE(canvas.texts.empty());

    // Bot1 senses Bot2's body: a blue marker and a line in the colour of the two sides.
    KnownEntry seen;
    // The handle is all that names the target. The drawing resolves it to a unit entry, as the
    // lookup below does.
    seen.handle = bot(1).getVehicleHandle();
    seen.localSample = Vec3(0.0f, 1.0f, 0.0f);
    KnownEntry skipped = seen;
    skipped.unseen = true;
    bot(0).getEnemyKnown().push_back(&seen);
    bot(0).getEnemyKnown().push_back(&skipped);
    canvas.clear();
    tool.draw(canvas);
    const AiUnitEntry* targetEntry = lookupAiHandle(seen.handle);
    ASSERT_NE(targetEntry, nullptr);
    u32 markers = 0;
    for (const auto& c : canvas.circles)
        markers += c.colour == 0x0000FFu && c.radius == 0.1f;
    EXPECT_EQ(markers, 1u) << "the skipped entry draws nothing";
    const i32 t = targetEntry->getSide();
    const i32 b = i32(bot(0).getSide());
    // The target's side is read from its unit and not assumed: side 2 seen by side 1 gives red,
    // side 1 seen by side 2 gives blue, and any other pair gives no line, so 9 or 8 lines in all.
    const u32 expected = t == 2 && b == 1 ? 0xFF0000u : t == 1 && b == 2 ? 0x0000FFu : 0u;
    EXPECT_EQ(canvas.lines.size(), 8u + (expected ? 1u : 0u));
    // The list holds pointers to these local entries, so both must be taken out before the test
    // ends.
    bot(0).getEnemyKnown().remove(&seen);
    bot(0).getEnemyKnown().remove(&skipped);

    // A bot whose handle no longer resolves is skipped, its frustum included.
    const AiHandle kept = bot(1).getVehicleHandle();
    // Adding 0x10000 leaves the low 16 bits as they were, yet the handle must no longer resolve.
    bot(1).setVehicleHandle(kept + 0x10000u);
    canvas.clear();
    tool.draw(canvas);
    EXPECT_EQ(yellowLines(), 4u);
    // Restored so that the fixture is taken down with the bot's real handle.
    bot(1).setVehicleHandle(kept);
}

TEST(SensingFrustumCorners, NearAndFarCornersLieOnTheSameRays)
{
    Frustum f;
    f.setPerspective(1.0f, 1.0f, 1.0f, 10.0f);
    Mat4 m = Mat4::identity();
    // Moves the frustum's tip to x = 5, which the loop below subtracts again to get vectors from
    // the tip.
    m.rows[3] = Vec4(5.0f, 0.0f, 0.0f, 1.0f);
    f.transform(m);
    Vec3 corners[8];
    // Corners 0 to 3 are the near ones and 4 to 7 the far ones, with i and i + 4 on the same edge.
    frustumCorners(f, corners);
    for (int i = 0; i < 4; ++i)
    {
        const Vec3 near = corners[i] - Vec3(5.0f, 0.0f, 0.0f);
        const Vec3 far = corners[i + 4] - Vec3(5.0f, 0.0f, 0.0f);
        EXPECT_NEAR(near.z, 1.0f, 1e-4f);
        EXPECT_NEAR(far.z, 10.0f, 1e-4f);
        // The far plane is ten times as far away as the near one, 10 against 1, so a corner on the
        // same ray has ten times the offset.
        EXPECT_NEAR(far.x, near.x * 10.0f, 1e-3f);
        EXPECT_NEAR(far.y, near.y * 10.0f, 1e-3f);
        // Guards the checks above: corners fallen together on the axis would pass them, as 0
        // equals 0 * 10.
        EXPECT_GT(std::abs(near.x), 0.1f);
    }
}
} // namespace
