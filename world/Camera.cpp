/*
 * Turns the placement of a camera object into a view matrix for the mode it is in, and switches
 * vehicle and soldier between inside and outside looks. Messages and setViewMode choose the state;
 * computeViewMatrix then advances the clock shared by the cameras, lets one compute function fill
 * the matrix, and keeps the difference from the camera's own placement in viewOffset. That
 * difference feeds the next chase step and repeats the view when no time has passed. Trace modes
 * carry lookTarget from call to call, and setViewMode seeds it, so the mode has to be set before
 * the view is computed.
 */
#include "world/Camera.h"

#include "foundation/Log.h"
#include "input/PlayerInputSnapshot.h"
#include "world/CameraTemplate.h"
#include "world/IObjectManager.h"
#include "world/NullTerrain.h"
#include "world/ObjectTreeSearch.h"
#include "world/PlayerControl.h"
#include "world/SimpleObjectParts.h"

#include <cmath>

namespace vesk::tyr3::world
{
namespace
{
// Advanced by each computeViewMatrix call with a non-zero step, whichever camera makes it: two
// cameras stepped by 0.02 move it by 0.04.
float gCameraTime = 0.0f;
i32 gLastComputedViewMode = CameraViewMode::Last;

constexpr u32 LodObjectClassId = 38055;
constexpr u32 DistCompareLodSelectorClassId = 38065;

Mat4 addMatrices(const Mat4& a, const Mat4& b)
{
    Mat4 m;
    for (int r = 0; r < 4; ++r)
        m.rows[r] = Vec4(a[r].x + b[r].x, a[r].y + b[r].y, a[r].z + b[r].z, a[r].w + b[r].w);
    return m;
}

// Element by element, not a relative transform: it undoes addMatrices, so adding the result to the
// same b gives a back up to rounding.
Mat4 subtractMatrices(const Mat4& a, const Mat4& b)
{
    Mat4 m;
    for (int r = 0; r < 4; ++r)
        m.rows[r] = Vec4(a[r].x - b[r].x, a[r].y - b[r].y, a[r].z - b[r].z, a[r].w - b[r].w);
    return m;
}

// Rows 0 to 2 are the right, up and forward axes and row 3 is the position, as lookAtMatrix lays
// them out.
Vec3 rowOf(const Mat4& m, int r)
{
    return m.rows[r].xyz();
}

// The root's velocity, or zero without a physics node.
bool rootVelocity(IObject* root, Vec3& velocity)
{
    auto* node =
        root ? interfaceCast<IPhysicsNode>(root->getComponent(ComponentId::PhysicsNode, IPhysicsNode::IID))
             : nullptr;
    // velocity is left unwritten on this path, so callers use it only when the result is true.
    if (!node) return false;
    velocity = node->getVelocity();
    return true;
}

float groundHeight(float x, float z)
{
    Vec3 normal;
    return geom::currentTerrainInterface().getHeightAndNormal(x, z, normal);
}

const CameraSettings& defaultCameraSettings()
{
    static const CameraSettings defaults;
    return defaults;
}
} // namespace

float cameraTime()
{
    return gCameraTime;
}
i32 lastComputedViewMode()
{
    return gLastComputedViewMode;
}
void resetCameraClock(float time, i32 lastMode)
{
    gCameraTime = time;
    gLastComputedViewMode = lastMode;
}

Mat4 lookAtMatrix(const Vec3& eye, const Vec3& target, const Vec3& up)
{
    Vec3 forward = target - eye;
    // Written as a negated comparison so that a NaN length also ends here. The identity has its
    // position at the origin, not at eye.
    if (!(forward.length() > Math::FloatEpsilon)) return Mat4::identity();
    forward.normalize();
    const float along = forward.dot(up);
    Mat4 out = Mat4::identity();
    // The dot product is near 1 or -1 when looking straight along up or against it; the cross
    // product below would then be close to zero and could not be normalized.
    if (std::fabs(along - 1.0f) < Math::FloatEpsilon || std::fabs(along + 1.0f) < Math::FloatEpsilon)
    {
        // No right axis to be had; the eye stays where it is rather than at the origin.
        out.rows[2] = Vec4(forward, 0.0f);
        out.rows[3] = Vec4(eye, 1.0f);
        return out;
    }
    Vec3 right;
    right.cross(up, forward);
    right.normalize();
    Vec3 newUp;
    newUp.cross(forward, right);
    newUp.normalize();
    return out.setAxesAndPosition(right, newUp, forward, eye);
}

void TraceBuffer::push(float time, const Vec3& position, float period)
{
    // The test is against the oldest sample, not the newest. With a period of 480 and a first
    // sample at time 0, pushes are ignored until time 480.
    if (!samples.empty() && samples.front().time + period > time) return;
    samples.push_back({position, time});
}

Vec3 TraceBuffer::sample(float time, const Vec3& fallback)
{
    if (samples.empty())
    {
        KV_LOG_ERROR << "trace buffer size 0.";
        return fallback;
    }
    // Drops old samples until the second one is not older than time, which also keeps the blend
    // factor below from passing 1. With samples at 0 and 480, time 480 gives factor 1 and so the
    // newer position; a later time drops the first sample and the view rests on the second.
    while (samples.size() >= 2 && samples[1].time < time)
        samples.erase(samples.begin());
    if (samples.size() == 1) return samples.front().position;
    const TraceSample& a = samples[0];
    const TraceSample& b = samples[1];
    float f = (time - a.time) / (b.time - a.time);
    // A time before the first sample holds that sample's position instead of extrapolating
    // backwards.
    if (f < 0.0f) f = 0.0f;
    return a.position * (1.0f - f) + b.position * f;
}

Camera::Camera(CameraTemplate* t) : RotationalBundle(t), cameraTemplate(t)
{
    // A value of -1 stays in the cache as the mark for a lookup on first use. Later changes to the
    // template's pcoId do not reach this camera.
    pcoIdCache = settings().pcoId;
    // viewMode already starts as Inside, so this call returns before the part that changes a
    // soldier's first-person state.
    setViewMode(CameraViewMode::Inside, 0, false);
    previousViewMode = CameraViewMode::Inside;
}

const CameraSettings& Camera::settings() const
{
    return cameraTemplate ? cameraTemplate->getCameraSettings() : defaultCameraSettings();
}

IBase* Camera::queryInterface(u32 iid)
{
    if (iid == ICamera::IID) return static_cast<ICamera*>(this);
    return RotationalBundle::queryInterface(iid);
}

i32 Camera::getCameraId()
{
    return cameraTemplate ? cameraTemplate->getCameraSettings().cameraId : 0;
}

bool Camera::getToggleMouseLook()
{
    return settings().toggleMouseLook;
}

void Camera::setExternMatrix(float m00, float m01, float m02, float m03, float m10, float m11, float m12,
                             float m13, float m20, float m21, float m22, float m23, float m30, float m31,
                             float m32, float m33)
{
    // Row 3 is the placement's position. setViewMode takes a zero position as not set and refuses
    // ExternTrace, so the matrix has to be given before switching to that mode.
    externMatrix = Mat4(Vec4(m00, m01, m02, m03), Vec4(m10, m11, m12, m13), Vec4(m20, m21, m22, m23),
                        Vec4(m30, m31, m32, m33));
}

void Camera::update(float dt, u32 mode)
{
    if (mode & NoCameraUpdateMode) return;
    RotationalBundle::update(dt, mode);
}

void Camera::handleInput(IPlayer* player, const io::PlayerInputSnapshot* input, float dt)
{
    if (!settings().toggleMouseLook) return RotationalBundle::handleInput(player, input, dt);
    if (input && input->isActive(MouseLookInput)) return RotationalBundle::handleInput(player, input, dt);
    // Released: the camera stops and swings back towards straight ahead.
    stopTurning();
    Vec3& angles = getRotation();
    const Vec3 before = angles;
    // A fixed share per call, independent of dt: an angle of 40 goes to 30, then 22.5. Once
    // scaling changes nothing, as at zero, the rotation is no longer applied.
    angles *= 0.75f;
    if (!(angles == before)) applyRotation();
}

void Camera::handleMessage(u32 message, u32 argument)
{
    if (message == PlayerEntersMessage)
    {
        IPlayerManager* players = playerManager();
        IPlayer* player = players ? players->getPlayer(i32(argument)) : nullptr;
        // Only a local human player occupies the camera; without that, chase and fly-by fall back
        // to the trace view.
        if (player && !player->isRemote() && !player->isBot())
        {
            occupied = true;
            traceBuffer.clear();
        }
    }
    else if (message == PlayerLeavesMessage)
    {
        occupied = false;
        traceBuffer.clear();
        // Assigned before the call below so that setViewMode sees no change of mode and leaves the
        // soldiers' first-person state alone. It also resets the mode where the template does not
        // allow Inside.
        viewMode = CameraViewMode::Inside;
        setViewMode(CameraViewMode::Inside, 0, false);
        previousViewMode = CameraViewMode::Inside;
        viewOffset = Mat4::identity();
        externMatrix = Mat4::identity();
        // Has to come after setViewMode, which sets the compare value to 1 for the inside view.
        setLodCompareValue(0.0f);
    }
    // The rotating part's own reaction to a player leaving is not wanted here.
    Bundle::handleMessage(message, argument);
}

i32 Camera::getParentPcoValueCached()
{
    if (pcoIdCache != -1) return pcoIdCache;
    IPlayerControlObject* vehicle = findPlayerControlObject(this);
    // The 0 for no vehicle is kept as well, so a first call made before the camera is in a
    // vehicle's tree fixes the result at 0.
    pcoIdCache = vehicle ? vehicle->getVehicleId() : 0;
    return pcoIdCache;
}

void Camera::setLodCompareValue(float value)
{
    IPlayerControlObject* vehicle = findPlayerControlObject(this);
    if (!vehicle) return;
    // Vehicles controlled by a remote player or a bot keep their present model; one without a
    // player is still switched.
    if (IPlayer* player = vehicle->getPlayer(); player && (player->isRemote() || player->isBot())) return;
    // Goes down one LOD object at a time: if the one found has a selector of another class, the
    // search continues among its own children, until a matching selector is set or no further LOD
    // object is found.
    IObject* below = queryInterfaceAs<IObject>(vehicle);
    while (below)
    {
        IObject* lodObject = findObjectOfClass(below->getFirstChild(), LodObjectClassId,
                                               IPlayerControlObject::TemplateClassId);
        if (!lodObject) return;
        auto* lod = queryInterfaceAs<ILodObject>(lodObject);
        if (!lod) return;
        ILodSelector* selector = lod->getLodSelector();
        if (selector && selector->getClassId() == DistCompareLodSelectorClassId)
        {
            selector->setCompareValue(value);
            return;
        }
        below = lodObject;
    }
}

const Mat4& Camera::parentMatrix()
{
    IObject* p = getParent();
    return p ? *p->getAbsoluteMatrix() : *getAbsoluteMatrix();
}

bool Camera::setViewMode(i32 mode, i32, bool outsideHudOffset)
{
    // Mode 0 stands for Inside, so callers can pass it without knowing the mode's number.
    if (mode == 0) mode = CameraViewMode::Inside;
    if (!settings().allows(mode)) return false;
    const Vec3 position = *getAbsolutePosition();
    switch (mode)
    {
    case CameraViewMode::Inside:
        setLodCompareValue(1.0f);
        useOutsideHudOffset = outsideHudOffset;
        break;
    case CameraViewMode::Trace:
        setLodCompareValue(0.0f);
        // Starts the look target 20 units ahead of the parent, and lastEyePosition at the camera,
        // so that the first computeTrace shifts the target only by movement since this switch.
        lookTarget = position + rowOf(parentMatrix(), 2) * 20.0f;
        lastEyePosition = position;
        break;
    case CameraViewMode::ExternTrace:
        setLodCompareValue(0.0f);
        if (rowOf(externMatrix, 3) == Vec3()) return false;
        lookTarget = rowOf(externMatrix, 3) + rowOf(externMatrix, 2) * 20.0f;
        break;
    default:
        setLodCompareValue(0.0f);
        break;
    }
    // Going from Inside to Chase leaves Inside as the previous mode, and restoring swaps the two.
    // Setting the current mode again makes both equal, so a restore then changes nothing.
    previousViewMode = viewMode;
    viewMode = mode;
    if (previousViewMode == mode) return true;

    const bool firstPerson = mode == CameraViewMode::Inside;
    ISoldierViews* soldiers = soldierViews();
    if (!soldiers) return true;
    // A camera in a vehicle reaches the soldier as the driver; a camera mounted directly on a
    // soldier reaches it as the parent below.
    if (IPlayerControlObject* vehicle = findPlayerControlObject(this))
        if (IObject* driver = vehicle->getDriver();
            driver && objectClassId(driver) == SimpleObject::SoldierTemplateClassId)
            soldiers->setFirstPerson(driver, firstPerson);
    if (IObject* p = getParent(); p && objectClassId(p) == SimpleObject::SoldierTemplateClassId)
        soldiers->setFirstPerson(p, firstPerson);
    return true;
}

bool Camera::computeViewMatrix(float dt, Mat4& out)
{
    IObject* root = getRootParent();
    const Mat4 rootMatrix = *root->getAbsoluteMatrix();
    // The root's radius with a fifth added is the distance unit for chase and fly-by: a radius of
    // 5 gives 6.
    const float r = 1.2f * root->getRadius();
    const Mat4 own = *getAbsoluteMatrix();

    // With no time passed, the last offset is put on the present placement; clock, smoothing and
    // trace samples stay as they are.
    if (dt == 0.0f)
        out = addMatrices(viewOffset, own);
    else
    {
        gCameraTime += dt;
        switch (viewMode)
        {
        case CameraViewMode::Inside:
            computeInside(own, out);
            break;
        case CameraViewMode::Chase:
        case CameraViewMode::FrontChase:
            if (occupied)
                computeChase(viewMode == CameraViewMode::FrontChase, rootMatrix, r, own, dt, out);
            else
                computeTrace(out);
            break;
        case CameraViewMode::FlyBy:
            if (occupied && getParent())
                computeFlyBy(rootMatrix, r, out);
            else
                computeTrace(out);
            break;
        case CameraViewMode::ExternTrace:
            computeExternTrace(out);
            break;
        default:
            computeTrace(out);
            break;
        }
        // The trace modes can return without writing out when there is no player control object,
        // and the difference is taken even then. The caller's matrix should therefore hold a
        // usable value on entry.
        viewOffset = subtractMatrices(out, own);
        gLastComputedViewMode = viewMode;
    }

    if (viewMode == CameraViewMode::FlyBy)
    {
        // The fly-by eye never goes below the ground.
        Vec3 eye = rowOf(out, 3);
        // viewOffset was stored before this correction, so the ground test is made afresh on each
        // call, including those with dt 0.
        const float h = groundHeight(eye.x, eye.z) + 0.5f;
        if (h > eye.y)
        {
            eye.y = h;
            out = lookAtMatrix(eye, rowOf(own, 3), Vec3(0.0f, 1.0f, 0.0f));
        }
    }
    return true;
}

IObject* Camera::findSoldier()
{
    IObject* p = getParent();
    if (!p) return nullptr;
    if (objectClassId(p) == SimpleObject::SoldierTemplateClassId) return p;
    IPlayerControlObject* vehicle = findPlayerControlObject(p);
    IObject* driver = vehicle ? vehicle->getDriver() : nullptr;
    return driver && objectClassId(driver) == SimpleObject::SoldierTemplateClassId ? driver : nullptr;
}

void Camera::computeInside(const Mat4& own, Mat4& out)
{
    Mat4 eye = Mat4::identity();
    IObject* soldier = findSoldier();
    ISoldierViews* soldiers = soldierViews();
    // A failed call may have written part of the matrix, so it is reset; the view then equals the
    // camera's own placement.
    if (soldier && soldiers && !soldiers->getEyeMatrix(soldier, eye)) eye = Mat4::identity();
    // Added before the multiplication by own, so the offset is in the camera's axes and turns with
    // it.
    if (useOutsideHudOffset) eye.rows[3] = Vec4(rowOf(eye, 3) + settings().outsideHudOffset, eye.rows[3].w);
    out.setMulAffine(eye, own);
}

void Camera::computeChase(bool front, const Mat4& rootMatrix, float r, const Mat4& own, float dt, Mat4& out)
{
    // With r 6, the wanted eye is 1.8 up and 6 behind the camera's position, or 6 in front for the
    // front view, along the root's axes.
    const Vec3 along = rowOf(rootMatrix, 2) * r;
    const Vec3 desired = rowOf(rootMatrix, 1) * (0.3f * r) + (front ? along : -along);
    // The last frame's offset is the starting point of the smoothing, so after a change from
    // another mode the eye glides out from where that view was.
    const Vec3 offsetBefore = rowOf(viewOffset, 3);
    Vec3 delta = desired - offsetBefore;
    // Movement shifts the wanted point: at a forward speed of 10, the chase eye aims 6 units
    // further back and the front eye 6 further ahead.
    if (Vec3 v; rootVelocity(getRootParent(), v)) delta += front ? v * 0.6f : v * -0.6f;
    // Exponential approach: a step of 0.5 covers about 63 percent of the way, and for a fixed goal
    // two steps of 0.25 cover the same, so the speed does not depend on the frame rate.
    const float k = 1.0f - std::exp(-2.0f * dt);
    Vec3 eye = rowOf(own, 3) + offsetBefore + delta * k;
    const float h = groundHeight(eye.x, eye.z) + 1.0f;
    if (h > eye.y) eye.y = h;
    out = lookAtMatrix(eye, rowOf(own, 3), Vec3(0.0f, 1.0f, 0.0f));
}

void Camera::computeFlyBy(const Mat4& rootMatrix, float r, Mat4& out)
{
    // Points from an earlier fly-by are out of place once another mode was computed. The
    // remembered mode is shared, so another camera's view in between clears them too.
    if (gLastComputedViewMode != CameraViewMode::FlyBy) traceBuffer.clear();
    Vec3 ahead = rowOf(rootMatrix, 2) * r;
    if (Vec3 v; rootVelocity(getRootParent(), v)) ahead += v * 0.3f;
    // With flyByScale 8 the factor is 3.2: r 6 and a forward speed of 10 give (6 + 3) * 3.2, a
    // point 28.8 units ahead.
    ahead *= 0.4f * flyByScale;
    const Vec3 position = *getAbsolutePosition();
    Vec3 point = position + ahead;
    const float water = geom::currentTerrainInterface().getWaterLevel(point.x, point.z) + 1.0f;
    if (water > point.y) point.y = water;
    // The period is 480 with flyByScale 8. Pushing before sampling means the buffer is not empty
    // when it is read.
    traceBuffer.push(gCameraTime, point, 60.0f * flyByScale);
    const Vec3 eye = traceBuffer.sample(gCameraTime, point);
    out = lookAtMatrix(eye, position, Vec3(0.0f, 1.0f, 0.0f));
    // lookAtMatrix gives the identity, placed at the origin, when eye and position coincide; this
    // keeps the eye where it belongs.
    out.rows[3] = Vec4(eye, 1.0f);
}

IObject* Camera::findTraceTarget()
{
    IObjectManager* manager = objectManager();
    // Zero and negative ids mean no target; the test also comes before the cast to unsigned.
    return manager && traceTargetId > 0 ? manager->findCollisionGridObject(u32(traceTargetId)) : nullptr;
}

void Camera::computeTrace(Mat4& out)
{
    if (!findPlayerControlObject(this)) return;
    IObject* target = findTraceTarget();
    const Vec3 position = *getAbsolutePosition();
    // Carries the look target along with the camera's own movement, so that the steps below only
    // have to correct direction.
    lookTarget += position - lastEyePosition;
    const Mat4& parent = parentMatrix();
    // A target within 2 units is ignored and the view returns to straight ahead. Otherwise a fifth
    // of the remaining distance is covered per call: 100 off becomes 80, then 64.
    if (target && (*target->getAbsolutePosition() - position).length() > 2.0f)
        lookTarget += (*target->getAbsolutePosition() - lookTarget) * 0.2f;
    else
    {
        const Vec3 forward = rowOf(parent, 2);
        const Vec3 ahead = position + forward * 20.0f;
        Vec3 d = lookTarget - position;
        d.normalize();
        // Within about 26 degrees of the forward axis the target snaps to straight ahead; further
        // off it moves a tenth of the way per call. The absolute value makes the range around
        // straight behind snap too.
        if (std::fabs(d.dot(forward)) > 0.9f)
            lookTarget = ahead;
        else
            lookTarget += (ahead - lookTarget) * 0.1f;
    }
    out = lookAtMatrix(position, lookTarget, rowOf(parent, 1));
    lastEyePosition = rowOf(out, 3);
}

void Camera::computeExternTrace(Mat4& out)
{
    if (!findPlayerControlObject(this)) return;
    IObject* t = findTraceTarget();
    const Vec3 target =
        t ? *t->getAbsolutePosition() : rowOf(externMatrix, 3) + rowOf(externMatrix, 2) * 20.0f;
    // A tenth of the remaining way per call, whatever the time step, so the view turns smoothly
    // when the target appears, moves or is lost.
    lookTarget += (target - lookTarget) * 0.1f;
    out = lookAtMatrix(rowOf(externMatrix, 3), lookTarget, rowOf(externMatrix, 1));
}
} // namespace vesk::tyr3::world
