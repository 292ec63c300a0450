// The strategic-area tests' fixture: fresh AI singletons over a game server whose level is
// "Kv2031/Levels/Test/", empty area and zone managers, and a search-map manager of 256 x 256
// cells (one per metre) with the vehicle "Soldier" on a map whose cells x >= 200 are blocked.
// The search-map dimensions and the shared random generator are put back afterwards.
#pragma once

#include "AiTestSupport.h"
#include "ai/pathfinding/SearchGrid.h"
#include "ai/pathfinding/SearchMapManager.h"
#include "ai/strategic/LandingZone.h"
#include "ai/strategic/StrategicAreaManager.h"

#include <memory>
#include <string>
#include <vector>

namespace strategictest
{
using namespace vesk::tyr3;
using namespace vesk::tyr3::ai;

inline constexpr const char* LevelPath = "Kv2031/Levels/Test/";

// "name result (arguments) min-max" of a method, "name result (argument) get/set" of a
// property, for every member of a console object in registration order.
std::vector<std::string> consoleMembers(const std::string& object);

class StrategicFixture : public aitest::AiServerFixture
{
protected:
    StrategicFixture();
    ~StrategicFixture() override;

    StrategicAreaManager& areas() { return *StrategicAreaManager::getInstance(); }
    LandingZoneManager& zones() { return *LandingZoneManager::getInstance(); }
    // The search maps with "Soldier" (vehicle 0); made on first use.
    SearchMapManager& searchMaps();
    // AI settings with the vehicle types given and one group per entry of groupOf (by index).
    void setVehicles(std::initializer_list<const char*> names, std::initializer_list<const char*> groups,
                     std::initializer_list<i32> groupOf);
    // The text of a file below the data root, as the file manager reads it.
    std::string readFile(const std::string& path);

private:
    SearchMapDimensions savedDimensions;
    i32 savedRandom;
    std::unique_ptr<SearchMapManager> maps;
};
} // namespace strategictest
