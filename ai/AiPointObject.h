// A place that the AI's queries treat like a unit entry: a position with a fixed orientation
// and a side, no unit, no components and full freshness. Its owner files it in the AI handle
// table, so that a handle names it like an entry, moves it by changing position, and
// releases it.
//
//   auto* point = new (std::nothrow) AiPointObject(at, side, informationTypes);
//   AiHandle h = aiHandleTable()->insert(point);   // the owner's handle of the point
//   point->position = next;                         // moves it
//
// It faces (1, 0, 0) and refuses every component. Main thread only.
#pragma once

#include "AIInterfaces/AiUnitEntry.h"

#include <string>

namespace vesk::tyr3::ai
{
class AiPointObject final : public AiUnitEntry
{
public:
    AiPointObject(const Vec3& position, i32 side, u32 informationTypes);

    i32 getKind() const override { return 2; }
    std::string getObjectTemplateName() const override { return name; }
    std::string getAITemplateName() const override { return name; }
    void sense(f32, f32) override {}
    void update(f32) override {}
    f32 getFreshness() override { return 1.0f; }
    f32 getFreshnessAt(f32) const override { return 1.0f; }
    Vec3 getPosition() const override { return position; }
    // Least height above ground or water sampled along position .. position + d in sixths.
    f32 getClearanceAlong(const Vec3& d) const override;
    f32 getHeightAboveSurface() const override;
    // The orientation of construction, at the current position.
    Mat4 getTransform() const override;
    void getDirection(Vec3& out) const override { out = transform[2].xyz(); }
    i32 getSide() const override { return side; }
    bool removeComponent(i32) override { return false; }
    bool addComponent(AiPlugInComponent*) override { return false; }
    AiPlugInComponent* getComponent(i32) const override { return nullptr; }
    u32 getComponentMask() const override { return componentMask; }
    u32 getInformationTypes() const override { return informationTypes; }
    AiUnit* getUnit() const override { return nullptr; }
    bool isPrimary() const override { return true; }
    AiHandle getPrimaryEntry(i32) const override { return NoAiHandle; }
    AiHandle firstSecondaryEntry(i32& iterator, i32) const override
    {
        iterator = -1;
        return NoAiHandle;
    }
    AiHandle nextSecondaryEntry(i32& iterator, i32) const override
    {
        iterator = -1;
        return NoAiHandle;
    }
    i32 getPartIndex() const override { return -1; }
    bool getSpawnFlag() const override { return false; }
    AiHandle getSpawnerCarrierEntry(i32) const override { return NoAiHandle; }
    // A point is filed by its owner, which keeps its handle.
    AiHandle getHandle() const { return NoAiHandle; }

    u32 informationTypes;
    u32 componentMask = 64;
    Vec3 position;
    Mat4 transform;
    i32 side;
    std::string name;
};
} // namespace vesk::tyr3::ai
