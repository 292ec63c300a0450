/*
 * Rewrites an object's geometry scale, rotation and colour in one pass of random draws. The object
 * is first turned upright, then tilted and turned about its own axes, so its earlier rotation is
 * lost while its position stays. A setting that is off, or that the geometry does not support,
 * takes no draw, which shifts the values the later steps get.
 */
#include "tools/objecteditor/ObjectRandomizer.h"

#include "foundation/Random.h"
#include "geom/tree/TreeGeometry.h"
#include "world/FreeCamera.h"
#include "world/GeometryContracts.h"
#include "world/IObject.h"
#include "world/ObjectTreeSearch.h"

namespace vesk::tyr3::tool
{
namespace
{
// A fraction in (0, 1] from one step of the shared generator.
f32 randomFraction()
{
    return RandomGenerator::unitDraw(globalRandomGenerator.next());
}

f32 between(f32 a, f32 b, f32 r)
{
    return a + (b - a) * r;
}

template <class T> T* objectGeometryAs(world::IObject* object)
{
    return queryInterfaceAs<T>(object->getComponent(world::ComponentId::Geometry, T::IID));
}
} // namespace

void randomizeObject(world::IObject* object, const RandomizeSettings& s)
{
    if (!object) return;
    if (s.scale)
        if (auto* scalable = objectGeometryAs<geom::IScalable>(object))
        {
            // C++ leaves the evaluation order of arguments open, so each draw has its own
            // statement; drawn inside the Vec3 call, the axes could trade values.
            const f32 x = between(s.minScale.x, s.maxScale.x, randomFraction());
            const f32 y = between(s.minScale.y, s.maxScale.y, randomFraction());
            const f32 z = between(s.minScale.z, s.maxScale.z, randomFraction());
            scalable->setScale(Vec3(x, y, z));
        }

    Mat4 m = world::getObjectWorldMatrix(object);
    m.setRotation(Vec3(0, 0, 0));
    world::setObjectTransformation(object, m);
    if (s.tilt)
    {
        m.rotateAroundAxis(m.rows[0].xyz(), between(-s.maxTilt, s.maxTilt, randomFraction()));
        world::setObjectTransformation(object, m);
    }
    if (s.rotation)
    {
        // Row 1 is the up axis as the tilt left it, so this turn keeps the lean. A fraction of
        // 0.25 gives 0.25 * 360 - 180 = -90 degrees.
        m.rotateAroundAxis(m.rows[1].xyz(), randomFraction() * 360.0f - 180.0f);
        world::setObjectTransformation(object, m);
    }

    if (s.color)
        if (auto* coloured = objectGeometryAs<geom::ITreeGeometry>(object))
        {
            const f32 green = between(s.minColor.y, s.maxColor.y, randomFraction());
            const f32 red = between(s.minColor.x, s.maxColor.x, randomFraction());
            const f32 blue = between(s.minColor.z, s.maxColor.z, randomFraction());
            coloured->setColor(Vec3(red, green, blue));
        }
}
} // namespace vesk::tyr3::tool
