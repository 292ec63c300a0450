/*
 * Works out how bright still objects should be from the light map of the ground they stand on.
 * refreshTerrainSampling picks the roots and hands subtrees to relightTree, which runs
 * relightObject on the nodes; there fitsTerrainCell decides whether sampleTerrainLight is
 * consulted at all. The readings go through the current terrain and the world environment's sun,
 * so both need to be in place before a refresh.
 */
#include "world/TerrainLightSampling.h"

#include "world/GeometryContracts.h"
#include "world/IObject.h"
#include "world/NullTerrain.h"
#include "world/ObjectTreeSearch.h"
#include "world/ObjectWalk.h"
#include "world/WorldEnvironment.h"

#include <cmath>
#include <numbers>
#include <vector>

namespace vesk::tyr3::world
{
namespace
{
constexpr u32 LodObjectClassId = 38055;
constexpr u32 PlayerControlObjectClassId = 50370;
constexpr float FullLight = 255.0f;
constexpr float Unshadowed = 100.0f;
constexpr float LightEpsilon = 1.1920929e-7f;
} // namespace

void sunwardSamplePoints(const Vec3& direction, const Vec3& position, float radius, Vec3 (&out)[5])
{
    static constexpr float angles[5] = {-22.5f, -13.5f, -4.5f, 4.5f, 13.5f};
    const Vec3 b = direction * (radius * 1.1f);
    for (int i = 0; i < 5; ++i)
    {
        const float a = angles[i] * (std::numbers::pi_v<float> / 180.0f);
        const float c = std::cos(a);
        const float s = std::sin(a);
        // Turns b about the vertical axis and leaves its height alone. With b = (11, 0, 0) and an
        // angle of 4.5 degrees the offset is about (10.97, 0, -0.86).
        out[i] = position + Vec3(b.x * c + b.z * s, b.y, b.z * c - b.x * s);
    }
}

bool fitsTerrainCell(const BoundingBox& box)
{
    const Vec3 cell = geom::currentTerrainInterface().getShadowStaticObjectsCullBox();
    return box.max.x - box.min.x <= cell.x && box.max.y - box.min.y <= cell.y &&
           box.max.z - box.min.z <= cell.z;
}

float sampleTerrainLight(IObject* o)
{
    geom::ITerrain& terrain = geom::currentTerrainInterface();
    const Vec3 p = o->getAbsoluteMatrix()->rows[3].xyz();
    if (terrain.getLightAt(p) >= Unshadowed) return FullLight;
    const Vec3 sun = worldEnvironment().getSunLightDirection();
    Vec3 d(sun.x, 0.0f, sun.z);
    // A sun straight overhead has no horizontal direction; the zero vector then avoids a division
    // by zero and puts all five points on p.
    const float d2 = d.lengthSquared();
    if (d2 < LightEpsilon)
        d = Vec3();
    else if (std::fabs(d2 - 1.0f) > LightEpsilon)
        d = d * (1.0f / std::sqrt(d2));
    Vec3 points[5];
    sunwardSamplePoints(d, p, o->getRadius(), points);
    u32 lit = 0, shaded = 0, sum = 0;
    for (const Vec3& q : points)
    {
        const float v = terrain.getLightAt(q);
        if (v >= Unshadowed)
        {
            ++lit;
            continue;
        }
        // A negative or unreadable value counts as full shadow.
        const float total = std::trunc(float(sum) + (std::isnan(v) ? 0.0f : v));
        sum = total > 0.0f ? u32(total) : 0u;
        ++shaded;
    }
    // Five samples cannot tie. Shaded values 40, 60 and 80 beside two lit ones give 180 / 3 = 60;
    // two shaded against three lit give 255. The division is between integers and drops the
    // fraction, and shaded > lit keeps the divisor above zero.
    return shaded > lit ? float(sum / shaded) : FullLight;
}

void relightObject(IObject* o)
{
    auto* g = interfaceCast<geom::IGeometry>(o->getComponent(ComponentId::Geometry, geom::IGeometry::IID));
    if (!g) return;
    g->setLightLevel(fitsTerrainCell(g->getBoundingBox()) ? sampleTerrainLight(o) : FullLight, -1.0f);
}

void relightTree(IObject* o)
{
    relightObject(o);
    walkDescendants(o,
                    [](IObject* c)
                    {
                        relightObject(c);
                        return true;
                    });
}

void refreshTerrainSampling(const std::map<u32, IObject*>& objects)
{
    for (const auto& [id, o] : objects)
    {
        if (!o || (o->flags & ObjectFlags::IsDynamic) || !(o->flags & ObjectFlags::IsRoot)) continue;
        IObject* lodObject =
            findObjectOfClass(o->getFirstChild(), LodObjectClassId, PlayerControlObjectClassId);
        if (!lodObject)
        {
            relightTree(o);
            continue;
        }
        auto* lod = queryInterfaceAs<ILodObject>(lodObject);
        // An object of the class that lacks the interface is skipped, its root included.
        if (!lod) continue;
        for (IObject* level : lod->getLevels())
            if (level) relightTree(level);
    }
}
} // namespace vesk::tyr3::world
