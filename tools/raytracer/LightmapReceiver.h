// The light-map receiver of a geometry as the tracer asks it. Meshes and terrains answer the
// same interface id with different interfaces (ILightmapTarget, ILightSampling), so a terrain
// (it answers ITerrain) is told from a mesh before the id is asked, and one is never read as
// the other.
//
//   LightmapReceiver receiver = findLightmapReceiver(geometry);
//   if (!receiver.isLightmapEnabled()) return false;   // none, or light maps off
#pragma once

#include "foundation/IBase.h"

namespace vesk::tyr3::geom
{
class ILightmapTarget;
class ILightSampling;
} // namespace vesk::tyr3::geom

namespace vesk::tyr3::tool
{
struct LightmapReceiver
{
    enum class Kind
    {
        None,
        Mesh,
        Terrain,
    };

    Kind kind = Kind::None;
    geom::ILightmapTarget* mesh = nullptr;
    geom::ILightSampling* terrain = nullptr;

    // Whether the geometry takes light maps; false without a receiver.
    bool isLightmapEnabled() const;
};

// The receiver of a geometry (null gives none); no reference is taken.
LightmapReceiver findLightmapReceiver(IBase* geometry);
} // namespace vesk::tyr3::tool
