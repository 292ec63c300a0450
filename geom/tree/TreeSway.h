// Tree sway: the slow swing of a tree in the wind and its swinging back after a push.
// TreeSwayParams holds the settings every tree of one TreeMesh template shares; each tree
// owns a TreeForcedSway with its own random phases and the state of a push in progress.
// Evaluated for a time (seconds of the tree renderer's clock) and a distance weight, the
// animator answers two tilt angles in degrees about the tree's local X and Z axes.
//
//   TreeSwayParams params;            // the template's
//   TreeForcedSway sway;              // per tree
//   sway.applySwayForce(0.5f, now, params);
//   TreeSwayTilt tilt = sway.compute(now, params, 1.0f);
#pragma once

#include "foundation/MathTypes.h"
#include "foundation/Types.h"

namespace vesk::tyr3::io
{
class Stream;
}

namespace vesk::tyr3::geom
{
// A unit draw u in (0, 1] of the program-wide random generator.
float treeRandomUnit();

// Normalises a direction as the sway does: left alone when its squared length is within
// 1.1920929e-7 of 1, (0, 0) when it is shorter than 1.1920929e-7.
Vec2 normaliseSwayDirection(const Vec2& d);
// The axis of the secondary swing: the direction turned by a right angle, (-dy, dx).
Vec2 swaySecondaryAxis(const Vec2& direction);

// Which way round the tree a camera at c stands, as a fraction in [0, 1) that grows with
// the angle from the tree's forward axis (by its cosine): 0 ahead, 0.25 to the right (the
// tree's x axis), 0.5 behind, 0.75 to the left.
float treeViewAngleFraction(const Mat4& transform, const Vec2& forward, const Vec3& camera);
// The forward axis of a transform on the ground: its z row's (x, z), normalised.
Vec2 treeForwardDirection(const Mat4& transform);

class TreeSwayParams
{
public:
    // The template's values: a random direction and second rate, the other defaults.
    TreeSwayParams();

    void setDirection(Vec2& direction); // normalised in place, then copied
    const Vec2& getDirection() const { return direction; }
    const Vec2& getSecondaryAxis() const { return secondaryAxis; }
    void setWindFactor(float v) { windFactor = v; }
    float getWindFactor() const { return windFactor; }
    void setRange(float v) { range = v; }
    float getRange() const { return range; }
    // Also draws a new second rate, u x 0.5 x period.
    void setPeriod(float v);
    float getPeriod() const { return period; }
    void setForceRange(float v) { forceRange = v; }
    float getForceRange() const { return forceRange; }
    void setForcePeriod(float v) { forcePeriod = v; }
    float getForcePeriod() const { return forcePeriod; }
    void setForceLength(float v) { forceLength = v; }
    float getForceLength() const { return forceLength; }
    void setEnabled(bool on) { enabled = on; }
    bool getEnabled() const { return enabled; }
    void setForceEnabled(bool on) { forceEnabled = on; }
    bool getForceEnabled() const { return forceEnabled; }
    void setStaticForceMode(bool on) { staticForceMode = on; }
    bool getStaticForceMode() const { return staticForceMode; }
    float getSecondRate() const { return secondRate; }
    void setSecondRate(float v) { secondRate = v; }

    // The 39-byte stream block; a short read leaves the record as it was.
    bool read(io::Stream* stream);
    bool write(io::Stream* stream) const;

private:
    bool staticForceMode = false;
    float secondRate = 0.0f;
    float range = 1.0f;
    float period = 0.2f;
    float windFactor = 0.0f;
    Vec2 direction{1.0f, 0.0f};
    Vec2 secondaryAxis{0.0f, 1.0f};
    float forcePeriod = 1.0f;
    float forceRange = 10.0f;
    float forceLength = 2.5f;
    bool enabled = false;
    bool forceEnabled = false;
};

struct TreeSwayTilt
{
    float x = 0.0f; // degrees about local X
    float z = 0.0f; // degrees about local Z
};

// The wind oscillator of one tree.
class TreeSway
{
public:
    // Random phases and speed.
    TreeSway();
    virtual ~TreeSway() = default;

    virtual TreeSwayTilt compute(float time, const TreeSwayParams& params, float weight);
    bool read(io::Stream* stream);
    bool write(io::Stream* stream) const;

    float firstPhase = 0.0f;
    float secondPhase = 0.0f;
    float speed = 1.0f;
};

// The oscillator with a push: it swings with the force period and dies away linearly over
// the force length. The push's start time and initial force belong to the tree.
class TreeForcedSway final : public TreeSway
{
public:
    TreeSwayTilt compute(float time, const TreeSwayParams& params, float weight) override;
    // A push from a world direction (x, z); ignored while a push runs (but in static mode).
    void applySway(const Vec2& direction, float force, const Mat4& transform, float time,
                   const TreeSwayParams& params);
    void applySwayForce(float force, float time, const TreeSwayParams& params);

    float force = 0.0f;
    float forceEndTime = 0.0f;
    Vec2 forceDirection{1.0f, 0.0f};

private:
    bool pushStarting = true;
    float pushTimeOrigin = 0.0f;
    float pushInitialForce = 0.0f;
};
} // namespace vesk::tyr3::geom
