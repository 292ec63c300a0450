/*
 * Gathers the geometry classes into two lists while static objects are constructed, and wraps each
 * list in a class module with its own start-up step. The class module's start-up makes the record
 * pools that pooled geometries are taken from, and its shutdown releases them; the singleton
 * module ties two names to variables and has no shutdown step. Both start-ups enter console
 * members behind function-local statics, so a repeated start-up remakes released pools but does
 * not repeat the registration.
 */
#include "geom/templates/GeometryModule.h"
#include "geom/templates/GeometryPools.h"

#include "console/ConsoleRegistry.h"
#include "geom/templates/GeometryConsole.h"
#include "geom/templates/GeometryTemplateManager.h"
#include "geom/templates/NullHeightMap.h"
#include "geom/templates/ParticleSystem.h"
#include "geom/templates/SimpleGeom.h"
#include "geom/terrain/HeightMap.h"
#include "geom/terrain/PatchTerrain.h"
#include "geom/terrain/RoamTerrain.h"
#include "world/NullTerrain.h"

namespace vesk::tyr3::geom
{
KV_MODULE_CLASS_LIST(geometryClasses)
KV_MODULE_CLASS_LIST(geometrySingletonClasses)

namespace
{
// The singleton table below holds its address and heightMapVariable() returns it by reference, so
// both reach the same pointer.
IBase* heightMapSingleton = nullptr;

// A SimpleGeom geometry made without a template takes the settings of a fresh template.
IBase* createLoneSimpleGeom(u32 iid, IBase* outer)
{
    // Creation as part of an outer object is refused.
    if (outer) return nullptr;
    auto* g = new (std::nothrow) SimpleGeom;
    if (!g) return nullptr;
    IBase* answer = g->queryInterface(iid);
    // The new object's one reference goes to the caller with the answer; for an interface it
    // lacks, this release gives that reference up instead.
    if (!answer) g->release();
    return answer;
}

KV_REGISTER_CLASS(geometryClasses, GeometryTemplateManager, GeometryTemplateManager::ClassId,
                  "vesk.tyr3.geom.GeometryTemplateManager.Standard");
// Names createLoneSimpleGeom as the creator, so this id yields a geometry directly; the template
// class has its own id below.
const ClassLink loneSimpleGeomLink(geometryClasses(), SimpleGeom::ClassId,
                                   "vesk.tyr3.geom.Geometry.SimpleGeom", &createLoneSimpleGeom);
KV_REGISTER_CLASS(geometryClasses, HeightMap, HeightMap::ClassId, "vesk.tyr3.geom.HeightMap");
KV_REGISTER_CLASS(geometryClasses, PatchTerrain, PatchTerrain::ClassId,
                  "vesk.tyr3.geom.GeometryTemplate.PatchTerrain");
KV_REGISTER_CLASS(geometryClasses, RoamTerrain, RoamTerrain::ClassId,
                  "vesk.tyr3.geom.GeometryTemplate.RoamTerrain");
KV_REGISTER_CLASS(geometryClasses, SimpleGeomTemplate, SimpleGeomTemplate::ClassId,
                  "vesk.tyr3.geom.GeometryTemplate.SimpleGeom");
KV_REGISTER_CLASS(geometryClasses, ParticleSystemTemplate, ParticleSystemTemplate::ClassId,
                  "vesk.tyr3.geom.GeometryTemplate.ParticleSystemTemplate");

KV_REGISTER_CLASS(geometrySingletonClasses, NullHeightMap, NullHeightMap::ClassId,
                  "vesk.tyr3.geom.HeightMap.Null");
KV_REGISTER_CLASS(geometrySingletonClasses, NullTerrain, NullTerrain::ClassId, "vesk.tyr3.geom.Terrain.Null");
const SingletonLink geometrySingletonLinks[] = {
    {geometrySingletonClasses(), "GeometryTemplateManager", &geometryTemplateManagerVariable(),
     IGeometryTemplateManager::IID, GeometryTemplateManager::ClassId},
    {geometrySingletonClasses(), "HeightMap", &heightMapSingleton, IHeightMap::IID, NullHeightMap::ClassId},
};

// The record pools first; console members stay registered once entered: the list is entered
// once per process.
bool geometryClassInit()
{
    const bool pools = createGeometryPools();
    // Runs even when the pools failed, and its first result answers for every later start-up.
    static const bool registered = []
    {
        registerGeometryConsoleTypes();
        return io::consoleRegistry().registerMethods(geometryKindConsoleMethods());
    }();
    return pools && registered;
}

bool geometryClassShutdown()
{
    // A pool with records in use is kept, and shutdown still reports true.
    releaseGeometryPools();
    return true;
}

bool geometrySingletonInit()
{
    static const bool registered = []
    {
        registerGeometryConsoleTypes();
        io::ConsoleRegistry& registry = io::consoleRegistry();
        registry.addTypeAlias("IGeometryTemplate*", "geometryTemplate");
        return registry.registerMethods(geometryManagerConsoleMethods());
    }();
    return registered;
}
} // namespace

IBase*& heightMapVariable()
{
    return heightMapSingleton;
}

ClassModule* geometryClassModule()
{
    // Made on first use, so a static initialiser in another file can ask for it, and not deleted
    // afterwards.
    static ClassModule* module =
        new StandardClassModule(geometryClasses(), &geometryClassInit, &geometryClassShutdown);
    return module;
}

ClassModule* geometrySingletonModule()
{
    static ClassModule* module = new StandardClassModule(geometrySingletonClasses(), &geometrySingletonInit);
    return module;
}
} // namespace vesk::tyr3::geom
