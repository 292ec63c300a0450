// Light for still world objects from the terrain's light map: an object standing in the
// shadow of a hill takes on the shadow of the ground around it. The light map is read at
// the object's position and at five points on an arc towards the sun, 1.1 radii out; the
// geometry gets the average of the shaded samples when most are shaded, else full light
// (255). Objects larger than one light-map cell get full light.
//
//   refreshTerrainSampling(*objectManager()->getObjects());   // after a level is loaded
//
// The light map is read through the current terrain (NullTerrain.h), the sun through
// worldEnvironment() (WorldEnvironment.h).
#pragma once

#include "foundation/BoundingVolumes.h"
#include "foundation/MathTypes.h"

#include <map>

namespace vesk::tyr3::world
{
class IObject;

// Relights every still root (ascending id): the levels of a level-of-detail object
// below it, or else the root and its subtree.
void refreshTerrainSampling(const std::map<u32, IObject*>& objects);
// The object's geometry gets its sampled light (or 255 when it is larger than a cell).
void relightObject(IObject* o);
// relightObject on o and everything below it.
void relightTree(IObject* o);
// Whether the box fits one light-map cell in every axis.
bool fitsTerrainCell(const BoundingBox& box);
// The object's light: 255 when unshadowed or mostly lit, else the shaded samples' mean.
float sampleTerrainLight(IObject* o);
// Five points on an arc of 36 degrees 1.1 radii from position, towards direction.
void sunwardSamplePoints(const Vec3& direction, const Vec3& position, float radius, Vec3 (&out)[5]);
} // namespace vesk::tyr3::world
