// world::Camera: the camera part of a vehicle or soldier, made by a Camera template. It
// turns like a RotationalBundle (mouse look inside a vehicle) and gives the view in one of
// six modes: inside (the driver's eye), chase and front chase (smoothed, behind or in
// front of the vehicle), fly-by (a point ahead that the vehicle passes), trace (looking
// along the vehicle or at a target) and extern trace (from a placement other code gives).
// The template says which modes are allowed; switching to the inside view also switches
// the vehicle to its interior model and the soldier in it to first person.
//
//   ICamera* c = queryInterfaceAs<ICamera>(cameraObject);
//   c->setViewMode(CameraViewMode::Chase, 0, false);
//   c->computeViewMatrix(frameTime, view);
//
// All cameras share one clock (cameraTime: the sum of every time step they were given)
// and remember which mode was computed last (lastComputedViewMode).
#pragma once

#include "world/ICamera.h"
#include "world/RotationalBundle.h"

#include <vector>

namespace vesk::tyr3::world
{
class CameraTemplate;
struct CameraSettings;
class IPlayerControlObject;

// One point of the fly-by's trace.
struct TraceSample
{
    Vec3 position;
    float time = 0.0f;
};

// The fly-by's points in time order: a new point only once the oldest is a period old;
// positions between two points are blended.
class TraceBuffer
{
public:
    void push(float time, const Vec3& position, float period);
    // The position at time; fallback (logged) when the buffer is empty.
    Vec3 sample(float time, const Vec3& fallback);
    void clear() { samples.clear(); }
    std::size_t size() const { return samples.size(); }

private:
    std::vector<TraceSample> samples;
};

// The clock shared by every camera and the mode computed last; tests put them back.
float cameraTime();
i32 lastComputedViewMode();
void resetCameraClock(float time = 0.0f, i32 lastMode = CameraViewMode::Last);

class Camera : public RotationalBundle, public ICamera
{
public:
    // Message of a player getting in and out; the argument is the player's id.
    static constexpr u32 PlayerEntersMessage = 2;
    static constexpr u32 PlayerLeavesMessage = 3;
    // Update mode bit under which a camera does not turn.
    static constexpr u32 NoCameraUpdateMode = 4;
    // The mouse-look input.
    static constexpr u32 MouseLookInput = 11;

    explicit Camera(CameraTemplate* objectTemplate);

    u32 addRef() override { return RotationalBundle::addRef(); }
    u32 release() override { return RotationalBundle::release(); }
    // 50023: the camera part; the rest as every object.
    IBase* queryInterface(u32 iid) override;

    void update(float dt, u32 mode) override;
    void handleInput(IPlayer* player, const io::PlayerInputSnapshot* input, float dt) override;
    void handleMessage(u32 message, u32 argument) override;

    // ---- ICamera
    bool computeViewMatrix(float dt, Mat4& out) override;
    bool setViewMode(i32 mode, i32 reserved, bool useOutsideHudOffset) override;
    i32 getViewMode() override { return viewMode; }
    bool getUseOutsideHudOffset() override { return useOutsideHudOffset; }
    void setUseOutsideHudOffset(bool on) override { useOutsideHudOffset = on; }
    bool getAuxFlag() override { return auxFlag; }
    void setAuxFlag(bool on) override { auxFlag = on; }
    i32 getCameraId() override;
    void restorePreviousViewMode() override { setViewMode(previousViewMode, 0, false); }
    void setTraceTargetId(i32 id) override { traceTargetId = id; }
    i32 getTraceTargetId() override { return traceTargetId; }
    void setExternMatrix(float m00, float m01, float m02, float m03, float m10, float m11, float m12,
                         float m13, float m20, float m21, float m22, float m23, float m30, float m31,
                         float m32, float m33) override;
    Mat4* getExternMatrix() override { return &externMatrix; }
    bool getToggleMouseLook() override;

    // The vehicle id of this camera: the template's pcoId, else (looked up once) the
    // vehicle id of the player control object above it, 0 without one.
    i32 getParentPcoValueCached();
    // Switches the vehicle's interior model by its compare value (1 inside, 0 outside).
    void setLodCompareValue(float value);

    i32 getPreviousViewMode() const { return previousViewMode; }
    bool isOccupied() const { return occupied; }
    const Mat4& getViewOffset() const { return viewOffset; }
    const Vec3& getLookTarget() const { return lookTarget; }
    std::size_t getTraceSampleCount() const { return traceBuffer.size(); }
    float getFlyByScale() const { return flyByScale; }

protected:
    ~Camera() override = default;

private:
    const CameraSettings& settings() const;
    // Each mode's view; out is left as given where a mode has nothing to show.
    void computeInside(const Mat4& own, Mat4& out);
    void computeChase(bool front, const Mat4& rootMatrix, float r, const Mat4& own, float dt, Mat4& out);
    void computeFlyBy(const Mat4& rootMatrix, float r, Mat4& out);
    void computeTrace(Mat4& out);
    void computeExternTrace(Mat4& out);
    // The parent's absolute matrix, or the camera's own without a parent.
    const Mat4& parentMatrix();
    // The soldier whose eye the inside view uses, or null.
    IObject* findSoldier();
    // The target of the trace views, or null.
    IObject* findTraceTarget();

    CameraTemplate* cameraTemplate;
    i32 viewMode = CameraViewMode::Inside;
    i32 previousViewMode = CameraViewMode::Inside;
    float flyByScale = 8.0f;
    Mat4 viewOffset = Mat4::identity();
    bool occupied = false;
    TraceBuffer traceBuffer;
    bool auxFlag = false;
    i32 pcoIdCache;
    Vec3 lookTarget;
    Vec3 lastEyePosition;
    Mat4 externMatrix = Mat4::identity();
    i32 traceTargetId = 0;
    bool useOutsideHudOffset = false;
};

static_assert(sizeof(Camera) <= WorldObjectBlockSize);
} // namespace vesk::tyr3::world
