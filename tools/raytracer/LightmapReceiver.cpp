/*
 * Finds which light-map interface a geometry answers and asks it whether light maps are on; kind
 * is set only together with a non-null pointer, which isLightmapEnabled relies on when it
 * dereferences.
 */
#include "tools/raytracer/LightmapReceiver.h"

#include "geom/mesh/MeshInterfaces.h"
#include "world/TerrainContracts.h"

namespace vesk::tyr3::tool
{
static_assert(geom::ILightmapTarget::IID == geom::ILightSampling::IID);

bool LightmapReceiver::isLightmapEnabled() const
{
    switch (kind)
    {
    case Kind::Mesh:
        return mesh->usesObjectLightmaps();
    case Kind::Terrain:
        return terrain->supportsLightSampling();
    case Kind::None:
        break;
    }
    return false;
}

LightmapReceiver findLightmapReceiver(IBase* geometry)
{
    LightmapReceiver receiver;
    if (!geometry) return receiver;
    if (queryInterfaceAs<geom::ITerrain>(geometry))
    {
        // A terrain without light sampling stays Kind::None; it must not go on to the mesh query,
        // which asks the same id.
        receiver.terrain = queryInterfaceAs<geom::ILightSampling>(geometry);
        if (receiver.terrain) receiver.kind = LightmapReceiver::Kind::Terrain;
    }
    else
    {
        receiver.mesh = queryInterfaceAs<geom::ILightmapTarget>(geometry);
        if (receiver.mesh) receiver.kind = LightmapReceiver::Kind::Mesh;
    }
    return receiver;
}
} // namespace vesk::tyr3::tool
