/*
 * Measures directions as yaw and pitch in a unit's control frame and compares them with the
 * rotation limits of its plug-in. Each query rebuilds that frame from the plug-in's control base
 * and the unit's current transform, so answers follow the unit as it moves. Point and direction
 * tests end in the same private check, which expects a unit-length direction. The component keeps
 * no limits: it finds the instance through its entry on each call and forwards to it.
 */
#include "ai/AiControlInfoInstance.h"

#include "ai/AiUnit.h"
#include "ai/ControlInfoPlugIn.h"

#include "AIInterfaces/AiUnitEntry.h"
#include "world/ICamera.h"
#include "world/IObject.h"
#include "world/PlayerControl.h"

#include <algorithm>
#include <cmath>

namespace vesk::tyr3::ai
{
namespace
{
constexpr f32 Pi = ControlInfoPlugIn::Pi;
// Squared lengths this close to 1 count as unit length; below it as no direction.
constexpr f32 UnitTolerance = 1.1920929e-07f;

// Rounding can push the dot product of two unit vectors just past 1, where asin gives NaN; NaN
// would then fail every range test.
f32 clampUnit(f32 v)
{
    return std::clamp(v, -1.0f, 1.0f);
}

Vec3 row(const Mat4& m, int i)
{
    return m.rows[i].xyz();
}

// Yaw 0 is ambiguous: asin(0) is 0 straight ahead and straight back alike. The sign of the forward
// part tells the two apart.
bool pointsStraightBack(const Mat4& frame, const Vec3& d, f32 yaw)
{
    return yaw == 0.0f && row(frame, 2).dot(d) < 0.0f;
}

bool unlimited(f32 minimum, f32 maximum)
{
    return minimum == -Pi && maximum == Pi;
}

bool inRange(f32 v, f32 minimum, f32 maximum)
{
    return v >= minimum && v <= maximum;
}
} // namespace

f32 yawInFrame(const Mat4& frame, const Vec3& d)
{
    // asin reaches only -pi/2 to pi/2, so a backward direction is mirrored: a right part of 0.5
    // means pi/6 ahead but 5pi/6 behind, and -0.5 behind means -5pi/6.
    f32 yaw = std::asin(clampUnit(row(frame, 0).dot(d)));
    if (row(frame, 2).dot(d) < 0.0f)
    {
        if (yaw > 0.0f)
            yaw = Pi - yaw;
        else if (yaw < 0.0f)
            yaw = -Pi - yaw;
    }
    return yaw;
}

f32 pitchInFrame(const Mat4& frame, const Vec3& d)
{
    // Up is negative: an up part of 0.5 gives -pi/6. The lower pitch limit therefore bounds how
    // far the control rises, the upper one how far it sinks.
    return -std::asin(clampUnit(row(frame, 1).dot(d)));
}

AiPlugInInstance* ControlInfoPlugIn::createInstance(AiUnit* unit, AITemplate*)
{
    auto* instance = new AiControlInfoInstance(unit, this);
    return checkAiAllocation(instance) ? instance : nullptr;
}

AiControlInfoInstance::AiControlInfoInstance(AiUnit* unit, ControlInfoPlugIn* plugIn)
    : AiPlugInInstance(unit), plugIn(plugIn)
{
}

AiPlugInComponent* AiControlInfoInstance::createComponent(AiHandle entryHandle, bool ownSide)
{
    // Checked before the entry lookup, so views held by other sides cost no allocation.
    if (!ownSide) return nullptr;
    AiUnitEntry* entry = lookupAiHandle(entryHandle);
    if (!entry) return nullptr;
    auto* component = new AiControlInfoComponent(entry);
    return checkAiAllocation(component) ? component : nullptr;
}

void AiControlInfoInstance::initialize()
{
    if (plugIn && unit) plugIn->calibrate(unit->getWorldObject());
}

Mat4 AiControlInfoInstance::getControlTransform() const
{
    world::IObject* object = unit ? unit->getWorldObject() : nullptr;
    auto* vehicle = object ? queryInterfaceAs<world::IPlayerControlObject>(object) : nullptr;
    world::ICamera* camera = vehicle ? vehicle->getCurrentCamera() : nullptr;
    auto* controlled = camera ? queryInterfaceAs<world::IObject>(camera) : nullptr;
    const Mat4* m = controlled ? controlled->getAbsoluteMatrix() : nullptr;
    // A break anywhere in the chain from unit to camera matrix ends here: the unit's transform
    // stands in, or the identity without a unit.
    if (m) return *m;
    return unit ? unit->getTransform() : Mat4::identity();
}

void AiControlInfoInstance::getControlBaseTransform(Mat4& out) const
{
    const Mat4 owner = unit ? unit->getTransform() : Mat4::identity();
    // With row vectors the left factor applies first, so the control base is a placement inside
    // the unit's own space. Swapping the factors would turn the base about the world origin.
    out.setMulAffine(plugIn ? plugIn->controlBase : Mat4::identity(), owner);
}

// The x limits hold yaw and the y limits pitch, in radians. Without a plug-in nothing is limited.
bool AiControlInfoInstance::withinLimits(const Mat4& frame, const Vec3& d) const
{
    if (!plugIn) return true;
    const Vec3& lo = plugIn->minRotation;
    const Vec3& hi = plugIn->maxRotation;
    if (!unlimited(lo.y, hi.y) && !inRange(pitchInFrame(frame, d), lo.y, hi.y)) return false;
    if (unlimited(lo.x, hi.x)) return true;
    // Straight back needs its own test below: with limits of -1 to 1 its yaw of 0 would pass
    // although the target is behind, and with pi/2 to pi it would fail although pi is allowed.
    const f32 yaw = yawInFrame(frame, d);
    // Straight back lies at both ends of the circle.
    if (pointsStraightBack(frame, d, yaw)) return inRange(Pi, lo.x, hi.x) || inRange(-Pi, lo.x, hi.x);
    return inRange(yaw, lo.x, hi.x);
}

// The caller supplies unit length. A direction of length 2 lying 30 degrees to the right has a
// right part of 1 and would read as 90 degrees.
bool AiControlInfoInstance::isDirectionWithinLimits(const Vec3& direction) const
{
    Mat4 frame;
    getControlBaseTransform(frame);
    return withinLimits(frame, direction);
}

bool AiControlInfoInstance::isPointWithinLimits(const Vec3& point) const
{
    Mat4 frame;
    getControlBaseTransform(frame);
    Vec3 d = point - row(frame, 3);
    const f32 lengthSquared = d.dot(d);
    // Already normalised offsets skip the square root. Otherwise an offset of (0, 0, 2) has
    // squared length 4 and is scaled by 0.5.
    if (std::fabs(lengthSquared - 1.0f) >= UnitTolerance)
    {
        // Closer than about 0.00035 to the origin there is no usable direction, and dividing by
        // the length could blow up.
        if (std::fabs(lengthSquared) < UnitTolerance) return false;
        d = d * (1.0f / std::sqrt(lengthSquared));
    }
    return withinLimits(frame, d);
}

void AiControlInfoInstance::getControlAngles(Vec3& out) const
{
    Mat4 base;
    getControlBaseTransform(base);
    const Vec3 forward = row(getControlTransform(), 2);
    f32 yaw = yawInFrame(base, forward);
    // Reported as pi, so that a control facing backwards is not mistaken for one at rest.
    if (pointsStraightBack(base, forward, yaw)) yaw = Pi;
    out = Vec3(yaw, pitchInFrame(base, forward), 0.0f);
}

PlayerInputMap AiControlInfoInstance::getDriveThrottleControl() const
{
    return plugIn->driveThrottleControl;
}

PlayerInputMap AiControlInfoInstance::getDriveTurnControl() const
{
    return plugIn->driveTurnControl;
}

PlayerInputMap AiControlInfoInstance::getDriveRollControl() const
{
    // is3d() vouches for the static_cast; the roll and pitch members exist only in the 3d plug-in.
    return plugIn->is3d() ? static_cast<const ControlInfo3dPlugIn*>(plugIn)->driveRollControl : PINoInput;
}

PlayerInputMap AiControlInfoInstance::getDrivePitchControl() const
{
    return plugIn->is3d() ? static_cast<const ControlInfo3dPlugIn*>(plugIn)->drivePitchControl : PINoInput;
}

f32 AiControlInfoInstance::getMaxRollAngle() const
{
    return plugIn->is3d() ? static_cast<const ControlInfo3dPlugIn*>(plugIn)->maxRollAngle : 0.0f;
}

f32 AiControlInfoInstance::getMaxSpeedBumpinessFallOff() const
{
    return plugIn->maxSpeedBumpinessFallOff;
}

AiControlInfoInstance* AiControlInfoComponent::instance() const
{
    // Looked up anew each time, so the component holds no pointer to an instance. A missing entry,
    // unit or instance gives null, which the callers turn into their defaults.
    AiUnit* unit = entry ? entry->getUnit() : nullptr;
    return unit ? dynamic_cast<AiControlInfoInstance*>(unit->getInstance(AiPlugInType::ControlInfo)) : nullptr;
}

bool AiControlInfoComponent::isPointWithinLimits(const Vec3& point) const
{
    AiControlInfoInstance* i = instance();
    return i && i->isPointWithinLimits(point);
}

bool AiControlInfoComponent::isDirectionWithinLimits(const Vec3& direction) const
{
    AiControlInfoInstance* i = instance();
    return i && i->isDirectionWithinLimits(direction);
}

Mat4 AiControlInfoComponent::getControlTransform() const
{
    AiControlInfoInstance* i = instance();
    return i ? i->getControlTransform() : Mat4::identity();
}
} // namespace vesk::tyr3::ai
