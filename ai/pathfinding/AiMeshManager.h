// AI meshes: the simplified shapes of world objects that the AI uses in place of their
// render geometry. Each is an ordinary StandardMesh file, "AIMeshes/<name>.sm"; the AI
// mesh of a visible mesh is named by its file up to the last "_", then "_a1"
// ("house_m1" -> "house_a1"). The manager loads each once, keeps it by name and lends out
// its mesh data (the template's collision mesh: vertices and faces).
//
//   AiMeshManager meshes;                          // now the process-wide one
//   if (geom::ICollisionMeshData* m = meshes.getAIMesh("house_a1"))
//       for (u32 i = 0; i < m->getFaceCount(); ++i) ... m->getFaces()[i].vertices ...
//
// One manager at a time answers aiMeshManager(): the newest one alive. A manager that goes
// gives the pointer back to the one it replaced (or to null when none is left).
// Main thread only.
#pragma once

#include "foundation/Types.h"

#include <map>
#include <string>

namespace vesk::tyr3::geom
{
class ICollisionMeshData;
class IGeometry;
class StandardMeshTemplate;
} // namespace vesk::tyr3::geom

namespace vesk::tyr3::ai
{
class IAiMeshManager
{
public:
    IAiMeshManager();
    virtual ~IAiMeshManager();
    IAiMeshManager(const IAiMeshManager&) = delete;
    IAiMeshManager& operator=(const IAiMeshManager&) = delete;

    // The mesh data of the AI mesh, lent while the manager keeps it; null when it has none.
    virtual geom::ICollisionMeshData* getAIMesh(const std::string& name) = 0;
    // The AI mesh of a visible StandardMesh instance, or null.
    virtual geom::ICollisionMeshData* getAIMeshForGeometry(geom::IGeometry* geometry) = 0;
    // Drops every loaded mesh; a later request loads it again.
    virtual bool releaseAIMeshes() = 0;
};

// The process-wide AI mesh manager, or null.
IAiMeshManager* aiMeshManager();

class AiMeshManager final : public IAiMeshManager
{
public:
    // The folder of the AI mesh files, below the game's root.
    static constexpr const char* Directory = "AIMeshes/";

    AiMeshManager() = default;
    ~AiMeshManager() override;

    geom::ICollisionMeshData* getAIMesh(const std::string& name) override;
    geom::ICollisionMeshData* getAIMeshForGeometry(geom::IGeometry* geometry) override;
    bool releaseAIMeshes() override;

    u32 loadedCount() const;

private:
    struct Entry
    {
        geom::StandardMeshTemplate* meshTemplate = nullptr; // one reference
        geom::IGeometry* geometry = nullptr;                // one reference
        geom::ICollisionMeshData* data = nullptr;           // lent by geometry
    };
    // Ordered by plain character comparison; an entry without geometry is a name whose
    // file did not load (not tried again).
    std::map<std::string, Entry> meshes;
};
} // namespace vesk::tyr3::ai
