// An AI unit entry: what one side knows of one AI unit, and the object an AI handle names
// (the AI handle table deletes it through this interface when its handle is released).
// The entries of a unit's own side and of the other sides, and the point objects filed like
// entries, implement it. Other names of it: the AI object, the AI object view.
//
// The answers below are those of an entry that knows nothing (no unit, no components, at the
// origin); the unit entries answer from their unit.
#pragma once

#include "AIInterfaces/AiHandleTable.h"
#include "foundation/MathTypes.h"
#include "foundation/Types.h"

#include <string>

namespace vesk::tyr3::world
{
class IObject;
}

namespace vesk::tyr3::ai
{
class AiUnit;
class AiPlugInComponent;
class AiMovementPart;
class AiShapePart;

class AiUnitEntry
{
public:
    // Places of an entry's component table.
    static constexpr i32 ComponentCount = 6;

    virtual ~AiUnitEntry() = default;
    // 0 own side, 1 other side.
    virtual i32 getKind() const { return 3; }
    virtual std::string getObjectTemplateName() const { return {}; }
    virtual std::string getAITemplateName() const { return {}; }
    // A sighting of the given strength (0 to 1) at the given time.
    virtual void sense(f32, f32) {}
    virtual void update(f32) {}
    virtual f32 getFreshness() { return 0.0f; }
    virtual f32 getFreshnessAt(f32) const { return 0.0f; }
    virtual Vec3 getPosition() const { return {}; }
    // Least height above ground or water along position .. position + d.
    virtual f32 getClearanceAlong(const Vec3&) const { return 0.0f; }
    virtual f32 getHeightAboveSurface() const { return 0.0f; }
    virtual Mat4 getTransform() const { return Mat4::identity(); }
    virtual void getDirection(Vec3& out) const { out = Vec3(0.0f, 0.0f, 1.0f); }
    virtual i32 getSide() const { return 0; }
    virtual bool removeComponent(i32) { return false; }
    // Files the component at its number; false (the caller keeps it) for a number of 6 or
    // more or a filled place.
    virtual bool addComponent(AiPlugInComponent*) { return false; }
    virtual AiPlugInComponent* getComponent(i32) const { return nullptr; }
    // Bit t set while a component is filed at t; bit 6 always.
    virtual u32 getComponentMask() const { return 64; }
    // The AI template's information-type bits (ai::InformationType numbers).
    virtual u32 getInformationTypes() const { return 0; }
    bool hasInformationType(i32 type) const { return type >= 0 && type < 32 && (getInformationTypes() >> type) & 1u; }
    virtual AiUnit* getUnit() const { return nullptr; }

    // ---- what a bot's movement reads of a view
    // Bits of getViewFlags.
    static constexpr u32 AircraftFlag = 1u << 4;
    static constexpr u32 MovingUnitFlag = 1u << 6;
    static constexpr u32 FootSoldierFlag = 1u << 22;
    virtual u32 getViewFlags() const { return 0; }
    // False for soldiers.
    bool isVehicle() const { return (getViewFlags() & FootSoldierFlag) == 0; }
    // The direction of motion.
    virtual void getHeading(Vec3& out) const { getDirection(out); }
    // A soldier's vehicle as the side sees it; NoAiHandle when none.
    virtual AiHandle getOccupiedVehicleView(u32) const { return NoAiHandle; }
    // The control object the view's object is attached to, as the side sees it.
    virtual bool hasLinkedControlObject() const { return false; }
    virtual AiHandle getLinkedControlView(u32) const { return NoAiHandle; }
    // The world object the view serves; null when none.
    virtual world::IObject* getWorldObject() const { return nullptr; }
    virtual AiShapePart* getShapePart() { return nullptr; }
    virtual AiMovementPart* getMovementPart() { return nullptr; }

    // ---- what the soldier plans read
    // 1 standing, 2 crouching, 3 lying; 0 when the object is no soldier.
    virtual i32 getPose() const { return 0; }

    // ---- the unit group as the side sees it (a plain entry is a primary without secondaries)
    virtual bool isPrimary() const { return true; }
    // The primary's entry of side s; NoAiHandle without a primary.
    virtual AiHandle getPrimaryEntry(i32) const { return NoAiHandle; }
    // The walk over the secondaries' entries of side s: start the iterator at getPartIndex
    // (or take the first with firstSecondaryEntry); NoAiHandle ends it.
    virtual AiHandle firstSecondaryEntry(i32& iterator, i32) const
    {
        iterator = -1;
        return NoAiHandle;
    }
    virtual AiHandle nextSecondaryEntry(i32& iterator, i32) const
    {
        iterator = -1;
        return NoAiHandle;
    }
    // 0 for a primary, -1 for a secondary.
    virtual i32 getPartIndex() const { return isPrimary() ? 0 : -1; }
    // The AI template's temperature.
    virtual f32 getBasicTemperature() const { return 0.0f; }
    // Set while the unit's vehicle came from a spawner that rides on another vehicle.
    virtual bool getSpawnFlag() const { return false; }
    // Side s's entry of the vehicle carrying that spawner; NoAiHandle when there is none.
    virtual AiHandle getSpawnerCarrierEntry(i32) const { return NoAiHandle; }
};
} // namespace vesk::tyr3::ai
