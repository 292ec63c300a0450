/*
 * Sets up and tears down the shared state the strategic-area tests run on, and turns console
 * registrations and data files into plain strings that tests can compare. The constructor saves
 * the search-map dimensions and the random state before it changes anything, and the destructor
 * writes them back once areas, zones and search maps are gone. The search maps are built on
 * demand, so they take the dimensions the constructor has set.
 */
#include "StrategicTestSupport.h"

#include "AIInterfaces/IAISettings.h"
#include "PathfindingTestSupport.h"
#include "console/ConsoleRegistry.h"
#include "foundation/Random.h"
#include "io/FileHandle.h"
#include "session/server/GameServer.h"

namespace strategictest
{
std::vector<std::string> consoleMembers(const std::string& object)
{
    std::vector<std::string> out;
    for (io::ConsoleMethod* m : io::consoleRegistry().getMethodList())
    {
        // Compared as std::string so that the characters decide, not the pointers.
        if (std::string(m->getObjectName()) != object) continue;
        std::string s = std::string(m->getMethodName()) + " " + m->getReturnType() + " (";
        for (i32 i = 0; i < m->getMaxArguments(); ++i)
            s += std::string(i ? ", " : "") + m->getArgumentType(i);
        if (m->getKind() == io::ConsoleMethodKind::Property)
            s += ") get/set";
        else
            s += ") " + std::to_string(m->getMinArguments()) + "-" + std::to_string(m->getMaxArguments());
        out.push_back(s);
    }
    return out;
}

StrategicFixture::StrategicFixture()
    : savedDimensions(searchMapDimensions()), savedRandom(globalRandomGenerator.getState())
{
    setSearchMapDimensionBits(8, 32, 8);
    setSearchMapDimensionScales(1.0f, 1.0f, 1.0f);
    if (server) server->setGameLevelPath(LevelPath);
    areas().clear();
    areas().setDrawVehicleSearchRadius(false);
    zones().clearZones();
}

StrategicFixture::~StrategicFixture()
{
    areas().clear();
    areas().setDrawVehicleSearchRadius(false);
    zones().clearZones();
    // The maps were built for the fixture's dimensions, so they go before the saved ones are put
    // back.
    maps.reset();
    setSearchMapDimensionBits(savedDimensions.bitsX, savedDimensions.bitsY, savedDimensions.bitsZ);
    setSearchMapDimensionScales(savedDimensions.scaleX, savedDimensions.scaleY, savedDimensions.scaleZ);
    globalRandomGenerator.setState(savedRandom);
}

SearchMapManager& StrategicFixture::searchMaps()
{
    if (maps) return *maps;
    maps = std::make_unique<SearchMapManager>();
    maps->addSearchMap("Land", false, 1.0f, 30.0f, 1.0f, 0.5f, 1.5f, false, 0, 2);
    maps->addSearchType("Soldier", 0, 0);
    pathtest::fillPyramid(*maps->getSearchMapEntry(0)->searchMap, [](i32 x, i32) { return x >= 200; });
    return *maps;
}

void StrategicFixture::setVehicles(std::initializer_list<const char*> names,
                                   std::initializer_list<const char*> groups,
                                   std::initializer_list<i32> groupOf)
{
    IAISettingsSetup& setup = *getAISettingsSetup();
    setup.setNVehiclesTypes(i32(names.size()));
    i32 v = 0;
    for (const char* name : names)
        setup.setVehicle(v++, name);
    for (const char* group : groups)
        setup.createVehicleGroup(group);
    v = 0;
    for (i32 g : groupOf)
    {
        // A negative index leaves the vehicle without a group: groupOf {0, -1, 1} puts vehicle 0
        // in the first group, vehicle 2 in the second and vehicle 1 in none.
        if (g >= 0) setup.addVehicleToVehicleGroup(v, *(groups.begin() + g));
        ++v;
    }
}

std::string StrategicFixture::readFile(const std::string& path)
{
    io::FileHandle file;
    // A marker instead of an empty string keeps a failed open distinct from an empty file.
    if (!file.open(path, io::OpenExisting, io::Read, 0)) return "<missing>";
    std::string text(file.getSize(), '\0');
    // Cuts the text to what read() reports, so a short read leaves no trailing zero bytes.
    text.resize(file.read(text.data(), u32(text.size())));
    return text;
}
} // namespace strategictest
