// The search-map members of "AI" as scripts use them: their guards without a manager or
// registry, the argument readers (map positions, cost lists, point lists), the vehicle texts
// and which calls reach the manager.
#include "AiTestSupport.h"

#include "ai/AILifecycle.h"
#include "ai/AIRegistry.h"
#include "ai/pathfinding/SearchMapManager.h"

#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <string>
#include <vector>

using namespace vesk::tyr3;
using namespace vesk::tyr3::ai;

namespace
{
// The console's answer when a member cannot be called, as opposed to the empty or zero answers of
// a member that is there but has no manager to ask.
constexpr const char* Refused = "Unknown object or method!";

// A manager that notes what reached it and then does the work.
class RecordingMaps final : public SearchMapManager
{
public:
    // The arguments are noted as they arrive, before the base class checks them, so the text also
    // shows the defaults filled in for arguments the script left out.
    bool addSearchType(const std::string& vehicle, i32 map, i32 level) override
    {
        calls.push_back("addSearchType " + vehicle + " " + std::to_string(map) + " " + std::to_string(level));
        return SearchMapManager::addSearchType(vehicle, map, level);
    }
    bool checkStrategicPositionForAll(const MapPos& p) override
    {
        positions.push_back(p);
        return SearchMapManager::checkStrategicPositionForAll(p);
    }
    void setSmoothing(u32 v, u32 value) override
    {
        calls.push_back("setSmoothing " + std::to_string(v));
        SearchMapManager::setSmoothing(v, value);
    }
    // Keeps its own copy of the values; unlike setSmoothing it does not pass the call on.
    void setLocalLevelCost(u32 v, const std::vector<u32>& values) override
    {
        costs = values;
        calls.push_back("setLocalLevelCost " + std::to_string(v));
    }
    // Recorded only: the base class is not called, so the map itself gets no spawn points from
    // these tests.
    void setMapSpawnPoints(i32 map, const std::list<Vec2>& points) override
    {
        spawnPoints.assign(points.begin(), points.end());
        calls.push_back("setMapSpawnPoints " + std::to_string(map));
    }
    // Also recorded only, which keeps the tests from generating maps; the empty text is a fixed
    // answer.
    std::string createMaps(u32 v) override
    {
        calls.push_back("createMaps " + std::to_string(v));
        return {};
    }

    // Holds calls from any override that notes a text, in order. Position checks are kept apart in
    // positions and do not appear here.
    std::vector<std::string> calls;
    std::vector<MapPos> positions;
    std::vector<u32> costs;
    std::vector<Vec2> spawnPoints;
};

class SearchMapConsoleTest : public aitest::AiFixture
{
protected:
    // The dimensions are global state, so they are saved in the initializer list before the body
    // changes them. Eight bits make a map of 256 units a side.
    SearchMapConsoleTest() : saved(searchMapDimensions())
    {
        setSearchMapDimensionBits(8, 32, 8);
        setSearchMapDimensionScales(1.0f, 1.0f, 1.0f);
    }
    ~SearchMapConsoleTest() override
    {
        // Destroyed here by hand: as a member it would otherwise go only after this body, when the
        // dimensions it was made with have already been replaced.
        maps.reset();
        setSearchMapDimensionBits(saved.bitsX, saved.bitsY, saved.bitsZ);
        setSearchMapDimensionScales(saved.scaleX, saved.scaleY, saved.scaleZ);
    }

    // Map 0 "Land" (levels 0..2) with "Tank" and "Soldier", map 1 "Sea" (levels 1..2) with
    // "Boat" at level 1, and "Jeep" without a search type.
    void addMaps()
    {
        // The manager has to exist before the lines run, since without one AI.addSearchMap answers
        // with an empty text and adds nothing.
        maps = std::make_unique<RecordingMaps>();
        lines("AI.addSearchMap Land 0 1.0 30 1.0 0.5 1.5 0\n"
              "AI.addSearchMap Sea 1 2.0 90 1.0 0.5 1.5 0 1\n"
              "AI.addSearchType Tank 0 0\n"
              "AI.addSearchType Soldier 0 0\n"
              "AI.addSearchType Boat 1 1\n"
              "AI.addSearchType Jeep");
        // Drops the calls made by the setup, so a test sees only its own.
        maps->calls.clear();
    }

    std::unique_ptr<RecordingMaps> maps;

private:
    SearchMapDimensions saved;
};

TEST_F(SearchMapConsoleTest, WithoutAManagerEveryMemberAnswersEmptyAndDoesNothing)
{
    // The fixture makes no manager until addMaps() is called; this check guards the premise of the
    // whole table.
    ASSERT_EQ(searchMapQueries(), nullptr);
    const struct
    {
        const char* line;
        const char* answer;
    } cases[] = {
        {"AI.getNVehicles", "0"},
        {"AI.getNSearchMaps", "0"},
        {"AI.getNSearchTypes", "0"},
        {"AI.numAStarResources", "0"},
        {"AI.getVehicleName 0", ""},
        {"AI.getVehicleLocalMapName 0", ""},
        {"AI.getVehicleStrategicMapName 0", ""},
        {"AI.addSearchType Tank", "0"},
        {"AI.addSearchType Tank -1 0", "0"},
        {"AI.getSmoothing 0", "0"},
        {"AI.loadMaps", "0"},
        {"AI.createAllMaps", ""},
        {"AI.addSearchMap Land 0 1.0 30 1.0 0.5 1.5 0", ""},
        // The members that need the manager itself are not there.
        {"AI.checkStrategicPositionForAll 1/2/3", Refused},
        {"AI.mapLandscapeRendering", Refused},
        {"AI.aiMeshRendering 1", Refused},
        {"AI.getSearchMapMaxSlope 0", Refused},
    };
    for (const auto& c : cases)
        EXPECT_EQ(line(c.line), c.answer) << c.line;
}

TEST_F(SearchMapConsoleTest, WithoutTheRegistryTheMembersAreRefused)
{
    // Removes the registry, after which even the members that answered 0 or an empty text without
    // a manager are refused.
    line("AI.kill");
    ASSERT_EQ(AIRegistry::getInstance(), nullptr);
    for (const char* command : {"AI.getNVehicles", "AI.getNSearchMaps", "AI.getVehicleName 0",
                                "AI.addSearchType Tank", "AI.loadMaps", "AI.numAStarResources"})
        EXPECT_EQ(line(command), Refused) << command;
}

TEST_F(SearchMapConsoleTest, AddSearchMapTakesLevelsZeroToTwoUnlessTheFirstIsGiven)
{
    addMaps();
    EXPECT_EQ(line("AI.getNSearchMaps"), "2");
    // Four vehicles share two search types: Tank and Soldier both use map 0 from level 0, Boat
    // uses map 1 from level 1, and Jeep has none.
    EXPECT_EQ(line("AI.getNSearchTypes"), "2");
    EXPECT_EQ(line("AI.getNVehicles"), "4");
    const SearchMap& land = *maps->getSearchMapEntry(0)->searchMap;
    const SearchMap& sea = *maps->getSearchMapEntry(1)->searchMap;
    EXPECT_EQ(land.getMinLevel(), 0);
    EXPECT_EQ(land.getMaxLevel(), 2);
    EXPECT_EQ(sea.getMinLevel(), 1);
    EXPECT_EQ(sea.getMaxLevel(), 2);
    // Seven arguments, one short of the minimum. The count below shows that the refused call added
    // no map.
    EXPECT_EQ(line("AI.addSearchMap Too 0 1.0 30 1.0 0.5 1.5"),
              "Too few arguments, the min no of arguments is 8!");
    EXPECT_EQ(line("AI.getNSearchMaps"), "2");
    // The slope is given in degrees here and in radians to the slope members.
    EXPECT_NEAR(std::stof(line("AI.getSearchMapMaxSlope 0")), 30.0f * 3.14159265f / 180.0f, 1e-5f);
    // The setter stores its number unconverted: 30 comes back as 30, whereas the 30 degrees given
    // to AI.addSearchMap came back as about 0.5236.
    line("AI.setSearchMapMaxSlope 0 30");
    EXPECT_EQ(line("AI.getSearchMapMaxSlope 0"), "30");
    EXPECT_EQ(line("AI.getSearchMapMaxSlope 7"), "0") << "a bad index";
    line("AI.setWaterDepth 1 2.5");
    EXPECT_EQ(line("AI.getWaterDepth 1"), "2.5");
    line("AI.setBrush 0 3");
    EXPECT_EQ(line("AI.getBrush 0"), "3");
}

TEST_F(SearchMapConsoleTest, VehicleTextsAndTheGuardOfUnusedVehicles)
{
    addMaps();
    // Ids 0 to 3 exist after addMaps(). Vehicle 3 is known but has no search type, so it gets the
    // "not used" texts, while 4 is the first id past the end and is invalid like -1.
    const struct
    {
        const char* line;
        const char* answer;
    } cases[] = {
        {"AI.getVehicleName 0", "Tank"},
        {"AI.getVehicleLocalMapName 0", "Land"},
        {"AI.getVehicleStrategicMapName 0", "Tank"},
        {"AI.getVehicleName 3", "Jeep (Not used)"},
        {"AI.getVehicleLocalMapName 3", "Vehicle is not used"},
        {"AI.getVehicleStrategicMapName 3", "Vehicle is not used"},
        {"AI.getVehicleName -1", "Invalid vehicle id"},
        {"AI.getVehicleName 4", "Invalid vehicle id"},
        {"AI.getVehicleName 99", "Invalid vehicle id"},
        {"AI.getVehicleLocalMapName 99", "Invalid vehicle id"},
        {"AI.getVehicleStrategicMapName -1", "Invalid vehicle id"},
        {"AI.getSmoothing 3", "0"},
        {"AI.getSmoothingLevel 3", "0"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(line(c.line), c.answer) << c.line;

    // The setters leave an unused or unknown vehicle alone without reaching the manager.
    lines("AI.setSmoothing 3 9\nAI.setSmoothing 99 9\nAI.setLocalLevelCost 3 1/2\nAI.createMaps 3\n"
          "AI.createMaps 99\nAI.createSearchMaps 3\nAI.createSearchTypes -1");
    // The message is evaluated only when the check fails, so front() is not called on an empty
    // list.
    EXPECT_TRUE(maps->calls.empty()) << maps->calls.front();
    // The counterpart with a used vehicle: both calls arrive, and the smoothing reads back because
    // the recorder passes that call on.
    lines("AI.setSmoothing 0 9\nAI.createMaps 0");
    EXPECT_EQ(line("AI.getSmoothing 0"), "9");
    EXPECT_EQ(maps->calls, (std::vector<std::string>{"setSmoothing 0", "createMaps 0"}));
}

TEST_F(SearchMapConsoleTest, SmoothingLevelStaysWithinTheTypesLevels)
{
    addMaps();
    const u32 boat = 2; // its type starts at level 1
    // The rows depend on their order, since a refused level leaves the one set before it. For
    // vehicle 0, level 2 is taken, 3 is above the top and leaves 2, then 0 is taken. For the boat,
    // 2 is taken, 0 lies below its first level 1 and leaves 2, then 1 is taken.
    const struct
    {
        u32 vehicle;
        u32 level;
        u32 expected;
    } cases[] = {
        {0, 2, 2},                  // the highest level
        {0, 3, 2},                  // one above it: unchanged
        {0, 0, 0},                  // the lowest
        {boat, 2, 2}, {boat, 0, 2}, // below the type's lowest: unchanged
        {boat, 1, 1},
    };
    for (const auto& c : cases)
    {
        line("AI.setSmoothingLevel " + std::to_string(c.vehicle) + " " + std::to_string(c.level));
        EXPECT_EQ(line("AI.getSmoothingLevel " + std::to_string(c.vehicle)), std::to_string(c.expected))
            << c.vehicle << " to " << c.level;
    }
}

TEST_F(SearchMapConsoleTest, AddSearchTypeChecksTheMapBeforeReachingTheManager)
{
    addMaps();
    // Only maps 0 and 1 exist, so 2 and 99 are refused, and so is -2. The value -1 passes, as the
    // next calls show, and stands for a vehicle without a map.
    for (const char* refused :
         {"AI.addSearchType Truck -2 0", "AI.addSearchType Truck 2 0", "AI.addSearchType Truck 99"})
        EXPECT_EQ(line(refused), "0") << refused;
    EXPECT_TRUE(maps->calls.empty()) << maps->calls.front();
    // Arguments left out reach the manager as -1, here the level.
    line("AI.addSearchType Truck -1");
    line("AI.addSearchType Ship 1");
    EXPECT_EQ(line("AI.addSearchType Car 0 1"), "1") << "a new type of map 0 from level 1";
    EXPECT_EQ(maps->calls, (std::vector<std::string>{"addSearchType Truck -1 -1", "addSearchType Ship 1 -1",
                                                     "addSearchType Car 0 1"}));
}

TEST_F(SearchMapConsoleTest, ListArgumentsReachTheManager)
{
    addMaps();
    line("AI.setLocalLevelCost 0 4/3/2/1/0");
    EXPECT_EQ(maps->costs, (std::vector<u32>{4, 3, 2, 1, 0}));
    // Four numbers are taken in pairs: 10/20 is the first point and 30/40 the second.
    line("AI.setMapSpawnPoints 0 10/20/30/40");
    ASSERT_EQ(maps->spawnPoints.size(), 2u);
    EXPECT_EQ(maps->spawnPoints[0], Vec2(10, 20));
    EXPECT_EQ(maps->spawnPoints[1], Vec2(30, 40));
    // The two calls above were recorded, so the list is emptied before checking that the next ones
    // are not.
    maps->calls.clear();
    lines("AI.setMapSpawnPoints 2 1/2\nAI.setMapSpawnPoints -1 1/2");
    EXPECT_TRUE(maps->calls.empty()) << "no such map";
}

TEST_F(SearchMapConsoleTest, MapPositionsAreTruncatedAfterClampingIntoTheIntRange)
{
    addMaps();
    // Truncation goes toward zero: -3.7 becomes -3 and -0.5 becomes 0. Values past the int range,
    // such as 3e9 or infinity, are clamped first, because converting them to an int directly is
    // undefined.
    const struct
    {
        const char* text;
        MapPos expected;
    } cases[] = {
        {"100.9/0/-3.7", {100, 0, -3}},
        {"1e20/-1e20/3e9", {INT_MAX, INT_MIN, INT_MAX}},
        {"inf/-inf/-0.5", {INT_MAX, INT_MIN, 0}},
    };
    for (const auto& c : cases)
    {
        // One recorded position per row is expected, so the last row's is removed.
        maps->positions.clear();
        line(std::string("AI.checkStrategicPositionForAll ") + c.text);
        ASSERT_EQ(maps->positions.size(), 1u) << c.text;
        EXPECT_EQ(maps->positions[0], c.expected) << c.text;
    }
    maps->positions.clear();
    // Three ways to be unreadable: a number that is not one and so cannot be clamped, too few
    // parts, and parts that are no numbers.
    for (const char* unreadable : {"nan/0/0", "1/2", "a/b/c"})
    {
        EXPECT_EQ(line(std::string("AI.checkStrategicPositionForAll ") + unreadable),
                  "aI.checkStrategicPositionForAll: argument 1 \"" + std::string(unreadable) +
                      "\" is not a ai::MapPos; the call is refused");
    }
    EXPECT_TRUE(maps->positions.empty()) << "an unreadable position is not asked for";
}

TEST_F(SearchMapConsoleTest, PropertiesReadWithoutAnArgumentAndSetWithOne)
{
    addMaps();
    EXPECT_EQ(line("AI.mapLandscapeRendering"), "1") << "generation step bit 0 is on at first";
    EXPECT_EQ(line("AI.mapObjectLocalRendering"), "0") << "bit 4 is off at first";
    line("AI.mapLandscapeRendering 0");
    EXPECT_EQ(line("AI.mapLandscapeRendering"), "0");
    // The steps are bits of one number. They start at 15, so clearing bit 0 leaves 14, and setting
    // bit 4 below adds 16 and gives 30.
    EXPECT_EQ(maps->getGenerationSteps(), 14u);
    line("AI.mapObjectLocalRendering 1");
    EXPECT_EQ(maps->getGenerationSteps(), 30u);
    line("AI.numAStarResources 3");
    EXPECT_EQ(line("AI.numAStarResources"), "3");
    line("AI.pathfindingDebugLevel 2");
    EXPECT_EQ(line("AI.pathfindingDebugLevel"), "2");
    // Clears the vehicles along with the maps, so both counts return to 0.
    line("AI.clearMaps");
    EXPECT_EQ(line("AI.getNVehicles"), "0");
    EXPECT_EQ(line("AI.getNSearchMaps"), "0");
}
} // namespace
