/*
 * Loads AI meshes by name on request, lends out their collision data and keeps the list that
 * decides which manager is process-wide. A request by visible geometry is turned into an AI mesh
 * name and then takes the same path as a request by name. Lent pointers last until releaseAIMeshes
 * runs, which the destructor also does. The base class alone adds to and removes from the list.
 */
#include "ai/pathfinding/AiMeshManager.h"

#include "ai/AiMeshFile.h"

#include "foundation/IBase.h"
#include "foundation/Log.h"
#include "foundation/PathRules.h"
#include "geom/mesh/StandardMeshTemplate.h"
#include "world/GeometryContracts.h"

#include <algorithm>
#include <vector>

namespace vesk::tyr3::ai
{
namespace
{
// Managers alive, oldest first: the last one is the process-wide manager. The list outlives
// every static holder of a manager, which may let its manager go at process exit.
std::vector<IAiMeshManager*>& liveManagers()
{
    static auto* managers = new std::vector<IAiMeshManager*>;
    return *managers;
}
} // namespace

IAiMeshManager::IAiMeshManager()
{
    liveManagers().push_back(this);
}

IAiMeshManager::~IAiMeshManager()
{
    std::vector<IAiMeshManager*>& live = liveManagers();
    // Removal is by value, as managers may go in another order than they came: with A then B
    // alive, losing A leaves B in charge.
    live.erase(std::remove(live.begin(), live.end(), this), live.end());
}

IAiMeshManager* aiMeshManager()
{
    const std::vector<IAiMeshManager*>& live = liveManagers();
    return live.empty() ? nullptr : live.back();
}

AiMeshManager::~AiMeshManager()
{
    releaseAIMeshes();
}

geom::ICollisionMeshData* AiMeshManager::getAIMesh(const std::string& name)
{
    if (const auto found = meshes.find(name); found != meshes.end()) return found->second.data;
    // The entry is made before the checks, so a refused or unloadable name stays with null data
    // and later requests answer null without a new attempt or log line.
    Entry& entry = meshes[name];
    // Sub-folders are allowed; nothing that leaves the folder.
    if (const PathFault fault = findRelativePathFault(name); fault != PathFault::None)
    {
        KV_LOG_AT(LogWarning) << "AI mesh \"" << name << "\" refused: its name " << pathFaultText(fault);
        return nullptr;
    }
    RefPtr<geom::StandardMeshTemplate> meshTemplate(new geom::StandardMeshTemplate);
    meshTemplate->setFileName(name);
    meshTemplate->setPathPrefix(Directory);
    if (!meshTemplate->load()) return nullptr;
    geom::IGeometry* geometry = meshTemplate->createGeometryInstance();
    if (!geometry)
    {
        KV_LOG_ERROR << "mem err";
        return nullptr;
    }
    // detach passes the template's reference to the entry; on the failure returns above, the
    // RefPtr drops it instead.
    entry.meshTemplate = meshTemplate.detach();
    entry.geometry = geometry;
    entry.data = queryInterfaceAs<geom::ICollisionMeshData>(geometry);
    return entry.data;
}

geom::ICollisionMeshData* AiMeshManager::getAIMeshForGeometry(geom::IGeometry* geometry)
{
    geom::IGeometryTemplate* t = geometry ? geometry->getTemplate() : nullptr;
    auto* meshTemplate = t ? queryInterfaceAs<geom::IStandardMeshTemplate>(t) : nullptr;
    return meshTemplate ? getAIMesh(aiMeshName(meshTemplate->getFileName())) : nullptr;
}

bool AiMeshManager::releaseAIMeshes()
{
    for (auto& [name, entry] : meshes)
    {
        if (entry.geometry) entry.geometry->release();
        if (entry.meshTemplate) entry.meshTemplate->release();
    }
    // Clearing also forgets the names that failed, so they are tried again.
    meshes.clear();
    return true;
}

u32 AiMeshManager::loadedCount() const
{
    return u32(std::count_if(meshes.begin(), meshes.end(), [](const auto& e) { return e.second.geometry != nullptr; }));
}
} // namespace vesk::tyr3::ai
