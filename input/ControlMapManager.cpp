/*
 * Keeps control maps indexed by number and by name, holding one reference to each. A static object
 * gives the io core the functions that build both classes, and create goes through the class
 * registry for a new map. updateAll and the destructor walk the number index alone, so both
 * indexes must change together.
 */
#include "input/ControlMapManager.h"

#include "io/IoStartup.h"

namespace vesk::tyr3::io
{
static_assert(ControlMap::ClassId == ControlMapClassId &&
              ControlMapManager::ClassId == ControlMapManagerClassId &&
              ControlMapManager::IID == ControlMapManagerIID);

namespace
{
// The io core module lists both classes; this library supplies what they make.
struct ControlMapCreatorsLink
{
    ControlMapCreatorsLink()
    {
        setControlMapCreators(&createClass<ControlMap>, &createClass<ControlMapManager>);
    }
};
const ControlMapCreatorsLink controlMapCreatorsLink;
} // namespace

ControlMapManager* controlMapManager()
{
    IBase* instance = controlMapManagerInstance();
    return instance ? interfaceCast<ControlMapManager>(instance->queryInterface(ControlMapManager::IID))
                    : nullptr;
}

ControlMapManager::~ControlMapManager()
{
    // byName holds the same pointers, so walking byId alone drops each reference once.
    for (auto& [id, map] : byId)
        map->release();
}

IBase* ControlMapManager::queryInterface(u32 interfaceId)
{
    return (interfaceId == IBase::IID || interfaceId == IID) ? this : nullptr;
}

void ControlMapManager::updateAll(f32 dt)
{
    for (auto& [id, map] : byId)
        map->update(dt);
}

ControlMap* ControlMapManager::create(const std::string& name)
{
    // A known name gives back the same map with its bindings kept, not an empty one.
    if (ControlMap* existing = getByName(name))
    {
        current = existing;
        return existing;
    }
    auto* map =
        interfaceCast<ControlMap>(classRegistry().createInstance(ControlMap::ClassId, ControlMap::IID));
    if (!map)
    {
        current = nullptr;
        return nullptr;
    }
    map->setName(name);
    // Numbers count up from 0 and are not handed out again after a remove: with maps 0 and 1 made
    // and 0 removed, the next gets 2.
    map->setId(createdCount++);
    byName[name] = map;
    byId[map->getId()] = map;
    current = map;
    return map;
}

ControlMap* ControlMapManager::getById(i32 id) const
{
    auto it = byId.find(id);
    return it == byId.end() ? nullptr : it->second;
}

ControlMap* ControlMapManager::getByName(const std::string& name) const
{
    auto it = byName.find(name);
    return it == byName.end() ? nullptr : it->second;
}

void ControlMapManager::remove(ControlMap* map)
{
    if (!map) return;
    auto idIt = byId.find(map->getId());
    if (idIt == byId.end() || idIt->second != map) return; // not one of ours
    byId.erase(idIt);
    byName.erase(map->getName());
    // The console members must not reach a map the manager no longer updates.
    if (current == map) current = nullptr;
    // Comes last because it may destroy the map, whose number and name are read above.
    map->release();
}

void ControlMapManager::setCurrent(ControlMap* map)
{
    current = map;
}
} // namespace vesk::tyr3::io
