// The two parts of an AI object view that a bot's route planning reads: its shape (where its
// reference point sits, how big it is, its outline) and its movement (speed, search map).
// A view answers them through AiUnitEntry::getShapePart and getMovementPart; null: the view
// has no such part.
#pragma once

#include "foundation/MathTypes.h"
#include "foundation/Types.h"

#include <vector>

namespace vesk::tyr3::ai
{
class AiShapePart
{
public:
    virtual ~AiShapePart() = default;
    // The reference point in the object's frame.
    virtual Vec3 getLocalOffset() = 0;
    virtual f32 getRadius() = 0;
    // Appends the outline points (x, z in the object's frame); answers the outline radius.
    virtual f32 getOutline(std::vector<Vec2>& out) = 0;
    // The object's box in its own frame; the cube of the radius when it knows no box.
    virtual void getLocalBox(Vec3& min, Vec3& max)
    {
        const f32 r = getRadius();
        min = Vec3(-r, -r, -r);
        max = Vec3(r, r, r);
    }
};

class AiMovementPart
{
public:
    // Bit of getMovementFlags: the bot's order is never marked blocked by obstacles.
    static constexpr u32 NoOrderBlockFlag = 1u << 4;

    virtual ~AiMovementPart() = default;
    virtual Vec3 getVelocity() = 0;
    // The current speed and the commanded one.
    virtual f32 getSpeed() = 0;
    virtual f32 getCommandedSpeed() = 0;
    // The part's own test of a position it may stand on.
    virtual bool acceptsPosition(const Vec3& position) = 0;
    virtual u32 getMovementFlags() = 0;
    // The search-map vehicle index of the vehicle type, and its movement value.
    virtual i32 getSearchMap() = 0;
    virtual f32 getMovementValue() = 0;

    // ---- what the move actions and drive routines read
    // The vehicle type's top speed and turn radius.
    virtual f32 getMaxSpeed() { return 0.0f; }
    virtual f32 getTurnRadius() { return 0.0f; }
    // Where the object last stood on a free cell of its search map; false before it did.
    virtual bool getLastValidPosition(Vec3&) { return false; }
    // The angular velocity (world axes, radians per second).
    virtual Vec3 getRotationVelocity() { return {}; }
};
} // namespace vesk::tyr3::ai
