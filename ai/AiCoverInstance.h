// The cover part of an AI unit: the faces of its object's polygon geometry as the take-cover
// behaviours read them (the vertices from the object, centres, normals and extents from the
// template's Cover plug-in, which the first object of the template builds), and per side
// entry a component with the object's footprint placed in the world.
//
//   auto* cover = static_cast<AiCoverInstance*>(unit->getInstance(AiPlugInType::Cover));
//   for (u32 i = 0; i < cover->getFaceCount(); ++i)
//       plane(cover->getFaceNormal(i), cover->getFaceVertex(i, 0));
//
// Face data beyond the faces the plug-in learned (an object with more polygons than the first
// one of its template) answers zeros, logged once per instance.
#pragma once

#include "ai/AiHelpers.h"
#include "ai/AiPlugInInstance.h"

#include "AIInterfaces/AiFixedPool.h"

#include <memory>

namespace vesk::tyr3::ai
{
class CoverPlugIn;

class AiCoverInstance final : public AiPlugInInstance
{
    KV_AI_POOLED_CLASS(AiCoverInstance, 30)
public:
    AiCoverInstance(AiUnit* unit, CoverPlugIn* plugIn) : AiPlugInInstance(unit), plugIn(plugIn) {}

    AiPlugInType getType() const override { return AiPlugInType::Cover; }
    // A footprint component for every side.
    AiPlugInComponent* createComponent(AiHandle entryHandle, bool ownSide) override;
    // Builds the plug-in's shape from this unit's object when no object did yet.
    void initialize() override;

    // Polygons of the object's polygon geometry; 0 without one.
    u32 getFaceCount();
    // 0 (and the origin) for a face or vertex the geometry does not have.
    u32 getFaceVertexCount(u32 face);
    Vec3 getFaceVertex(u32 face, u32 vertex);
    // The plug-in's records; zeros past the faces it learned.
    Vec3 getFaceCentre(u32 face);
    Vec3 getFaceNormal(u32 face);
    f32 getFaceRightExtent(u32 face);
    f32 getFaceLeftExtent(u32 face);
    f32 getTransparency() const;
    CoverPlugIn* getPlugIn() const { return plugIn; }

private:
    // Whether the plug-in holds a record of the face; logs the first miss.
    bool learnedFace(u32 face);

    CoverPlugIn* plugIn; // not owned
    bool missReported = false;
};

// What the take-cover behaviours read of a cover component: the cover value and the faces
// of the object's AI mesh (centre and normal in the object's frame).
class AiCoverComponentBase : public AiPlugInComponent
{
public:
    using AiPlugInComponent::AiPlugInComponent;
    i32 getType() const override { return componentSlot(AiPlugInType::Cover); }
    // The Cover plug-in's coverValue; 0 without the plug-in.
    virtual f32 getCoverValue() const = 0;
    // The faces the plug-in learned; zeros for a face past them.
    virtual u32 getFaceCount() const = 0;
    virtual Vec3 getFaceCentre(u32 face) const = 0;
    virtual Vec3 getFaceNormal(u32 face) const = 0;
};

// The object's footprint in the world, renewed at every update of the entry.
class AiCoverComponent final : public AiCoverComponentBase
{
    KV_AI_POOLED_CLASS(AiCoverComponent, 20)
public:
    explicit AiCoverComponent(AiUnitEntry* entry);

    void update(f32 time) override;
    f32 getCoverValue() const override;
    u32 getFaceCount() const override;
    Vec3 getFaceCentre(u32 face) const override;
    Vec3 getFaceNormal(u32 face) const override;

    const AiFootprint& getFootprint() const { return footprint; }

private:
    void place();

    AiFootprint footprint;
};
} // namespace vesk::tyr3::ai
