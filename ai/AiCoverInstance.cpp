/*
 * Learns the shape of a cover object from the first unit that can supply it and serves it to the
 * units sharing the plug-in. Initialisation gathers box, transform, armour and face polygons and
 * hands them to the plug-in. Afterwards face centres, normals and extents come from that learned
 * shape, while face vertices are read from the unit's own geometry. The component reaches the
 * plug-in through its entry and keeps a footprint placed at the unit's transform, renewed on each
 * update.
 */
#include "ai/AiCoverInstance.h"

#include "ai/AITemplate.h"
#include "ai/AiUnit.h"
#include "ai/AiWorld.h"
#include "ai/CoverPlugIn.h"

#include "AIInterfaces/AiUnitEntry.h"
#include "foundation/Log.h"
#include "geom/mesh/StandardMeshTemplate.h"
#include "world/GeometryContracts.h"
#include "world/IArmor.h"
#include "world/ObjectGeometry.h"

#include <string>
#include <vector>

namespace vesk::tyr3::ai
{
namespace
{
geom::IPortalPolygons* polygonsOf(AiUnit* unit)
{
    world::IObject* o = unit ? unit->getWorldObject() : nullptr;
    return o ? interfaceCast<geom::IPortalPolygons>(world::findObjectGeometryInterfaceA(o)) : nullptr;
}

// The static_cast relies on the Cover slot holding nothing but an AiCoverInstance. A break in the
// chain gives null, which the component methods answer with zero or empty values.
CoverPlugIn* coverPlugInOf(AiUnitEntry* entry)
{
    AiUnit* unit = entry ? entry->getUnit() : nullptr;
    auto* cover = unit ? static_cast<AiCoverInstance*>(unit->getInstance(AiPlugInType::Cover)) : nullptr;
    return cover ? cover->getPlugIn() : nullptr;
}
} // namespace

AiPlugInInstance* CoverPlugIn::createInstance(AiUnit* unit, AITemplate*)
{
    auto* instance = new AiCoverInstance(unit, this);
    return checkAiAllocation(instance) ? instance : nullptr;
}

// The own-side flag is ignored, so a view held by another side gets a cover component too.
AiPlugInComponent* AiCoverInstance::createComponent(AiHandle entryHandle, bool)
{
    AiUnitEntry* entry = lookupAiHandle(entryHandle);
    if (!entry) return nullptr;
    auto* component = new AiCoverComponent(entry);
    return checkAiAllocation(component) ? component : nullptr;
}

void AiCoverInstance::initialize()
{
    // The shape belongs to the plug-in, not the unit: once it is built, further units skip the
    // gathering.
    if (!plugIn || plugIn->isShapeBuilt()) return;
    world::IObject* o = unit ? unit->getWorldObject() : nullptr;
    CoverShapeSource source;
    std::string geometryName;
    if (geom::IGeometry* g = findAiObjectGeometry(o))
    {
        const BoundingBox& box = g->getBoundingBox();
        source.boxMin = box.min;
        source.boxMax = box.max;
        geom::IGeometryTemplate* t = g->getTemplate();
        // Only a standard mesh template lends its name; with other geometry the name stays unset.
        if (t && t->queryInterface(geom::IStandardMeshTemplate::IID)) geometryName = t->getName();
    }
    if (o)
    {
        if (const Mat4* m = o->getAbsoluteMatrix()) source.transform = *m;
        if (auto* armour =
                interfaceCast<world::IArmor>(o->getComponent(world::ComponentId::Armor, world::IArmor::IID)))
            source.armourHitPoints = armour->getHitPoints();
    }
    std::vector<std::vector<Vec3>> polygons;
    if (geom::IPortalPolygons* faces = polygonsOf(unit))
    {
        // Sized up front so that polygon i keeps index i even if it has no vertices.
        polygons.resize(faces->getPolygonCount());
        for (u32 i = 0; i < polygons.size(); ++i)
            for (u32 j = 0, n = faces->getPolygonVertexCount(i); j < n; ++j)
                polygons[i].push_back(*faces->getPolygonVertex(i, j));
    }
    source.polygons = polygons;
    source.geometryTemplateName = geometryName;
    // Reached even without a world object or faces; the source then carries its defaults and no
    // polygons.
    plugIn->buildShape(source);
}

// This counts the faces of the unit's current geometry, which can differ from the number the
// plug-in learned and learnedFace checks against.
u32 AiCoverInstance::getFaceCount()
{
    geom::IPortalPolygons* faces = polygonsOf(unit);
    return faces ? faces->getPolygonCount() : 0;
}

u32 AiCoverInstance::getFaceVertexCount(u32 face)
{
    geom::IPortalPolygons* faces = polygonsOf(unit);
    return faces && face < faces->getPolygonCount() ? faces->getPolygonVertexCount(face) : 0;
}

Vec3 AiCoverInstance::getFaceVertex(u32 face, u32 vertex)
{
    geom::IPortalPolygons* faces = polygonsOf(unit);
    // The face is checked before its vertex count is asked for. A refused index gives the same
    // zero vector as a vertex at the origin, so callers tell them apart by the counts.
    if (!faces || face >= faces->getPolygonCount() || vertex >= faces->getPolygonVertexCount(face)) return {};
    return *faces->getPolygonVertex(face, vertex);
}

// True guarantees a plug-in and an index in range, which lets the getters below dereference plugIn
// unchecked. With 4 learned faces, 0 to 3 pass and 4 is refused.
bool AiCoverInstance::learnedFace(u32 face)
{
    if (plugIn && face < u32(plugIn->getFaceCount())) return true;
    // One report per instance: a caller repeating a bad query would otherwise flood the log.
    if (!missReported)
    {
        KV_LOG_ERROR << "AI cover " << (unit ? unit->getAITemplateName() : std::string()) << ": face " << face
                     << " of " << (unit ? unit->getObjectTemplateName() : std::string()) << " is beyond the "
                     << (plugIn ? plugIn->getFaceCount() : 0) << " faces the template learned";
        missReported = true;
    }
    return false;
}

Vec3 AiCoverInstance::getFaceCentre(u32 face)
{
    return learnedFace(face) ? *plugIn->getFaceCentre(i32(face)) : Vec3();
}

Vec3 AiCoverInstance::getFaceNormal(u32 face)
{
    return learnedFace(face) ? *plugIn->getFaceNormal(i32(face)) : Vec3();
}

f32 AiCoverInstance::getFaceRightExtent(u32 face)
{
    return learnedFace(face) ? plugIn->getFaceRightExtent(i32(face)) : 0.0f;
}

f32 AiCoverInstance::getFaceLeftExtent(u32 face)
{
    return learnedFace(face) ? plugIn->getFaceLeftExtent(i32(face)) : 0.0f;
}

f32 AiCoverInstance::getTransparency() const
{
    return plugIn ? plugIn->transparency : 0.0f;
}

AiCoverComponent::AiCoverComponent(AiUnitEntry* entry) : AiCoverComponentBase(entry)
{
    // Placed at once, so the footprint is usable before the first update.
    place();
}

void AiCoverComponent::update(f32)
{
    place();
}

f32 AiCoverComponent::getCoverValue() const
{
    CoverPlugIn* plugIn = coverPlugInOf(entry);
    return plugIn ? plugIn->coverValue : 0.0f;
}

// The learned count, unlike the instance's method of the same name; it bounds the indexes for the
// centre and normal below.
u32 AiCoverComponent::getFaceCount() const
{
    CoverPlugIn* plugIn = coverPlugInOf(entry);
    return plugIn ? u32(plugIn->getFaceCount()) : 0u;
}

Vec3 AiCoverComponent::getFaceCentre(u32 face) const
{
    CoverPlugIn* plugIn = coverPlugInOf(entry);
    // Compared unsigned before the cast: 0xFFFFFFFF is refused here instead of becoming -1. Unlike
    // the instance's getters, a miss is not logged.
    const Vec3* centre = plugIn && face < u32(plugIn->getFaceCount()) ? plugIn->getFaceCentre(i32(face)) : nullptr;
    return centre ? *centre : Vec3();
}

Vec3 AiCoverComponent::getFaceNormal(u32 face) const
{
    CoverPlugIn* plugIn = coverPlugInOf(entry);
    const Vec3* normal = plugIn && face < u32(plugIn->getFaceCount()) ? plugIn->getFaceNormal(i32(face)) : nullptr;
    return normal ? *normal : Vec3();
}

void AiCoverComponent::place()
{
    CoverPlugIn* plugIn = coverPlugInOf(entry);
    const AiFootprint* shape = plugIn ? plugIn->getFootprint() : nullptr;
    AiUnit* unit = entry ? entry->getUnit() : nullptr;
    // The plug-in's footprint is shared and stays as it is; the transformed result goes into this
    // component's own copy. Without a shape or unit that copy is emptied, so no old position
    // lingers.
    if (shape && unit)
        shape->transformInto(unit->getTransform(), footprint);
    else
        footprint = AiFootprint();
}
} // namespace vesk::tyr3::ai
