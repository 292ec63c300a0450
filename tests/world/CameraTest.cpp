// Cameras: the template's modes and script lines, the console rows, the view modes and
// their switching rules, the chase view's smoothing, the fly-by's trace, the trace views,
// the messages of players getting in and out, and mouse look on a key.
#include "FakeObjectParts.h"
#include "FakePlayers.h"
#include "WorldTestSupport.h"

#include "console/Console.h"
#include "input/PlayerInputSnapshot.h"
#include "io/MemoryStream.h"
#include "support/LogCapture.h"
#include "world/BundleTemplate.h"
#include "world/Camera.h"
#include "world/CameraTemplate.h"
#include "world/ObjectTreeSearch.h"

#include <cmath>
#include <string>

using namespace vesk::tyr3;
using namespace vesk::tyr3::world;
using worldtest::FakePlayer;
using worldtest::FakePlayerManager;
using worldtest::FakeVehicle;
using worldtest::FlatTerrain;
using worldtest::nearPoint;

namespace
{
// The camera clock and the last computed view mode are read through free functions, so they
// outlive a single camera. The fixture resets them before and after each test; otherwise the time
// or mode left by one test would change the smoothing or the fly-by of the next.
class CameraTest : public worldtest::WorldFixture
{
protected:
    CameraTest()
    {
        resetCameraClock();
        // The name "eye" matters beyond this line: the tank bundle below takes this template as
        // its child by that name, and the script tests expect it in the written text.
        cameraTemplate = static_cast<CameraTemplate*>(templates().createTemplateByTypeName("Camera", "eye"));
    }
    ~CameraTest() override { resetCameraClock(); }

    CameraSettings& settings() { return cameraTemplate->getCameraSettings(); }

    // A camera without a vehicle.
    Camera* looseCamera()
    {
        // The capture lasts until the return, so log lines from creating and initialising the
        // camera do not mix with what a test checks.
        testsupport::LogCapture quiet;
        auto* c = static_cast<Camera*>(cameraTemplate->createObject());
        c->init();
        return c;
    }

    // A vehicle of radius 5 at the origin with the camera 2 above its centre.
    Camera* cameraInVehicle()
    {
        testsupport::LogCapture quiet;
        vehicle = new (std::nothrow) FakeVehicle;
        vehicle->init();
        auto* c = static_cast<Camera*>(cameraTemplate->createObject());
        c->init();
        vehicle->addChild(c);
        // The vehicle stays unrotated at the origin, so the camera's absolute place is (0, 2, 0)
        // too. The expected points below start from that.
        c->setLocalPosition(Vec3(0.0f, 2.0f, 0.0f));
        return c;
    }

    // Player 1 (local, human) gets in.
    void getIn(Camera* c)
    {
        // The player list has to be filled before the message goes out, because the camera looks
        // the id up in it and ignores an id it cannot find.
        players.players = {&local};
        c->handleMessage(Camera::PlayerEntersMessage, 1);
    }

    CameraTemplate* cameraTemplate = nullptr;
    FakeVehicle* vehicle = nullptr;
    FakePlayerManager players;
    FakePlayer local{1, 1};
    // Ground and water start far below every scene, so the height limits have no effect until a
    // test raises one of them.
    FlatTerrain terrain{-100.0f, -100.0f};
};

TEST_F(CameraTest, TemplateAllowsTheFourOutsideTraceModes)
{
    EXPECT_EQ(cameraTemplate->getClassId(), 38002u);
    EXPECT_EQ(cameraTemplate->castTo(TemplateClassId::RotationalBundle), cameraTemplate);
    EXPECT_EQ(cameraTemplate->castTo(TemplateClassId::Bundle), cameraTemplate);
    // Modes 3, 12, 13 and 14 belong to the four switches that are on by default: inside, chase,
    // front chase and fly-by. The two trace modes have switches of their own that start off. 0 is
    // refused here although setViewMode(0) works, since setViewMode turns 0 into the inside mode
    // before it asks the template.
    const struct
    {
        i32 mode;
        bool allowed;
    } cases[] = {{0, false},  {3, true},  {12, true},  {13, true},  {14, true},  {16, false},
                 {17, false}, {1, false}, {11, false}, {15, false}, {18, false}, {-3, false}};
    for (const auto& c : cases)
        EXPECT_EQ(settings().allows(c.mode), c.allowed) << c.mode;
}

TEST_F(CameraTest, ConstructionStartsInsideAndAnswersTheCameraInterface)
{
    Camera* c = looseCamera();
    EXPECT_EQ(c->getViewMode(), CameraViewMode::Inside);
    EXPECT_EQ(c->getPreviousViewMode(), CameraViewMode::Inside);
    // The camera has two interface bases, and a pointer to one need not equal a pointer to the
    // other. The query has to return the address of the base that was asked for, in both
    // directions.
    EXPECT_EQ(queryInterfaceAs<ICamera>(static_cast<IObject*>(c)), static_cast<ICamera*>(c));
    EXPECT_EQ(queryInterfaceAs<IObject>(static_cast<ICamera*>(c)), static_cast<IObject*>(c));
    EXPECT_EQ(c->getFlyByScale(), 8.0f);
    EXPECT_TRUE(c->flags & ObjectFlags::HasUpdate);
}

TEST_F(CameraTest, SetViewModeAcceptsOnlyAllowedModes)
{
    Camera* c = looseCamera();
    // The list mixes numbers without a mode, modes whose switch is off and values out of range. A
    // refusal must leave the current mode as it was, not just return false.
    for (i32 mode : {1, 2, 4, 11, 15, 16, 17, 18, 19, -1, 1000})
    {
        EXPECT_FALSE(c->setViewMode(mode, 0, false)) << mode;
        EXPECT_EQ(c->getViewMode(), CameraViewMode::Inside) << mode;
    }
    // The third argument is the HUD offset flag. It is passed as true here to show that an outside
    // mode drops it, while the inside view a few lines below keeps it.
    EXPECT_TRUE(c->setViewMode(12, 0, true));
    EXPECT_EQ(c->getViewMode(), 12);
    EXPECT_FALSE(c->getUseOutsideHudOffset()) << "only the inside view stores the flag";
    EXPECT_TRUE(c->setViewMode(0, 0, true)) << "0 stands for the inside view";
    EXPECT_EQ(c->getViewMode(), CameraViewMode::Inside);
    EXPECT_EQ(c->getPreviousViewMode(), 12);
    EXPECT_TRUE(c->getUseOutsideHudOffset());
    // Entering 14 from the inside view replaces the remembered 12 with the inside mode, so
    // restoring goes back one step and does not reach 12.
    c->setViewMode(14, 0, false);
    c->restorePreviousViewMode();
    EXPECT_EQ(c->getViewMode(), CameraViewMode::Inside);
}

TEST_F(CameraTest, TemplateWithoutModesRefusesEveryNumber)
{
    // The switches are cleared before the camera is created, and it still starts inside: the
    // starting mode is not checked against the template. After that even the number 0 is refused,
    // because the inside mode it stands for is off.
    settings().cvmInside = settings().cvmChase = settings().cvmFrontChase = settings().cvmFlyBy = false;
    Camera* c = looseCamera();
    EXPECT_EQ(c->getViewMode(), CameraViewMode::Inside);
    for (i32 mode = 0; mode <= CameraViewMode::Last; ++mode)
        EXPECT_FALSE(c->setViewMode(mode, 0, false)) << mode;
}

TEST_F(CameraTest, ExternTraceNeedsAPlacement)
{
    // The template's switch alone is not enough for this mode. Without a placement the camera
    // would have no point to look from, so the first attempt fails and the mode stays.
    settings().cvmExternTrace = true;
    Camera* c = looseCamera();
    EXPECT_FALSE(c->setViewMode(CameraViewMode::ExternTrace, 0, false));
    EXPECT_EQ(c->getViewMode(), CameraViewMode::Inside);
    Mat4 placement = Mat4::identity();
    // Row 3 of a matrix holds the position and row 2 the forward axis. With identity axes the look
    // target lies 20 ahead of the placement: (10, 5, 0) plus 20 along z gives (10, 5, 20).
    placement.rows[3] = Vec4(10.0f, 5.0f, 0.0f, 1.0f);
    static_cast<ICamera*>(c)->setExternPlacement(placement);
    EXPECT_EQ(*c->getExternMatrix(), placement);
    EXPECT_TRUE(c->setViewMode(CameraViewMode::ExternTrace, 0, false));
    EXPECT_TRUE(nearPoint(c->getLookTarget(), Vec3(10.0f, 5.0f, 20.0f)));
}

TEST_F(CameraTest, ChaseOffsetClosesByTheExponentialStep)
{
    Camera* c = cameraInVehicle();
    getIn(c);
    ASSERT_TRUE(c->isOccupied());
    ASSERT_TRUE(c->setViewMode(CameraViewMode::Chase, 0, false));
    // Radius 5: r = 6; behind the vehicle (forward +z) and above it.
    const Vec3 desired(0.0f, 0.3f * 6.0f, -6.0f);
    const Vec3 own(0.0f, 2.0f, 0.0f);
    Mat4 view;
    ASSERT_TRUE(c->computeViewMatrix(0.5f, view));
    // The offset starts at zero and closes at a rate of 2 per second, so half a second covers 1 -
    // e^(-2 x 0.5) = 0.632 of the way. The eye is then at about (0, 3.14, -3.79).
    const float k = 1.0f - std::exp(-1.0f);
    EXPECT_TRUE(nearPoint(view.rows[3].xyz(), own + desired * k));
    // It looks at the camera's own place.
    Vec3 towards = own - view.rows[3].xyz();
    towards.normalize();
    EXPECT_TRUE(nearPoint(view.rows[2].xyz(), towards));
    EXPECT_NEAR(view.rows[0].y, 0.0f, 1e-5f) << "the right axis stays level";

    // Two half seconds close what one second closes.
    ASSERT_TRUE(c->computeViewMatrix(0.5f, view));
    EXPECT_TRUE(nearPoint(view.rows[3].xyz(), own + desired * (1.0f - std::exp(-2.0f))));
    EXPECT_NEAR(cameraTime(), 1.0f, 1e-6f);
    EXPECT_EQ(lastComputedViewMode(), CameraViewMode::Chase);

    // A frame of 1/30 s closes 1 - e^(-1/15) of what is left.
    const Vec3 before = c->getViewOffset().rows[3].xyz();
    c->computeViewMatrix(1.0f / 30.0f, view);
    const Vec3 after = c->getViewOffset().rows[3].xyz();
    EXPECT_NEAR((after - before).length() / (desired - before).length(), 1.0f - std::exp(-1.0f / 15.0f),
                1e-4f);
}

TEST_F(CameraTest, ChaseLeadsAgainstTheVelocityAndFrontChaseWithIt)
{
    for (const bool front : {false, true})
    {
        // Both passes need the same starting clock, or the second would begin with the time and
        // mode left by the first.
        resetCameraClock();
        Camera* c = cameraInVehicle();
        auto* node = new worldtest::FakePhysicsNode;
        node->velocity = Vec3(10.0f, 0.0f, 0.0f);
        vehicle->setComponent(ComponentId::PhysicsNode, node);
        // The vehicle holds its own reference to the node from setComponent on, so the one that
        // came with new is given up here.
        node->release();
        getIn(c);
        ASSERT_TRUE(c->setViewMode(front ? CameraViewMode::FrontChase : CameraViewMode::Chase, 0, false));
        Mat4 view;
        c->computeViewMatrix(0.5f, view);
        const float k = 1.0f - std::exp(-1.0f);
        const Vec3 desired(0.0f, 1.8f, front ? 6.0f : -6.0f);
        // A speed of 10 along x shifts the wanted place by 6: against the movement for the chase,
        // with it for the front chase. The shift is added before the smoothing, so after half a
        // second the front view stands at about (3.79, 3.14, 3.79).
        const Vec3 lead = front ? Vec3(6.0f, 0.0f, 0.0f) : Vec3(-6.0f, 0.0f, 0.0f);
        EXPECT_TRUE(nearPoint(view.rows[3].xyz(), Vec3(0.0f, 2.0f, 0.0f) + (desired + lead) * k)) << front;
        // The old vehicle is taken out and the manager is run without passing time, so the next
        // pass can put a new vehicle at the origin by itself.
        vehicle->remove();
        manager().update(0.0f, 0, 3);
    }
}

TEST_F(CameraTest, ChaseEyeStaysAboveTheGround)
{
    // The ground is now above the vehicle and the smoothed eye, which would be at a height of
    // about 3.14. The chase view lifts the eye to 1 above the ground, hence 11.
    terrain.ground = 10.0f;
    Camera* c = cameraInVehicle();
    getIn(c);
    c->setViewMode(CameraViewMode::Chase, 0, false);
    Mat4 view;
    c->computeViewMatrix(0.5f, view);
    EXPECT_FLOAT_EQ(view.rows[3].y, 11.0f);
}

TEST_F(CameraTest, ZeroTimeReadsTheLastViewMovedWithTheCamera)
{
    Camera* c = cameraInVehicle();
    getIn(c);
    c->setViewMode(CameraViewMode::Chase, 0, false);
    Mat4 first;
    c->computeViewMatrix(0.5f, first);
    const float time = cameraTime();
    // The vehicle moves between the two calls. A step of zero neither advances the clock nor
    // smooths; it puts the stored offset on the camera's new place, so the eye moves by exactly
    // 100 along x and the direction stays the same.
    vehicle->setAbsolutePosition(Vec3(100.0f, 0.0f, 0.0f));
    Mat4 read;
    ASSERT_TRUE(c->computeViewMatrix(0.0f, read));
    EXPECT_EQ(cameraTime(), time);
    EXPECT_TRUE(nearPoint(read.rows[3].xyz(), first.rows[3].xyz() + Vec3(100.0f, 0.0f, 0.0f)));
    EXPECT_TRUE(nearPoint(read.rows[2].xyz(), first.rows[2].xyz()));
}

TEST_F(CameraTest, UnoccupiedChaseShowsTheTrace)
{
    // No player gets in, so the chase mode is set but the smoothing does not run. The eye is at
    // the camera's own place instead of behind the vehicle.
    Camera* c = cameraInVehicle();
    c->setViewMode(CameraViewMode::Chase, 0, false);
    Mat4 view;
    c->computeViewMatrix(0.1f, view);
    // The trace looks along the vehicle from the camera's place.
    EXPECT_TRUE(nearPoint(view.rows[3].xyz(), Vec3(0.0f, 2.0f, 0.0f)));
    EXPECT_TRUE(nearPoint(view.rows[2].xyz(), Vec3(0.0f, 0.0f, 1.0f)));
}

TEST_F(CameraTest, TraceTurnsTowardsAFarTargetOnly)
{
    settings().cvmTrace = true;
    Camera* c = cameraInVehicle();
    ASSERT_TRUE(c->setViewMode(CameraViewMode::Trace, 0, false));
    EXPECT_TRUE(nearPoint(c->getLookTarget(), Vec3(0.0f, 2.0f, 20.0f)));
    IObject* target = makeObject();
    // The trace finds its target by id through the collision grid, so the object needs both flags.
    // The assertion below checks this setup, as a target missing from the grid would look like a
    // trace that does not turn.
    target->setFlags(ObjectFlags::HasCollision, 0);
    target->setFlags(ObjectFlags::IsInGrid, 0);
    target->setAbsolutePosition(Vec3(20.0f, 2.0f, 20.0f));
    ASSERT_EQ(manager().findCollisionGridObject(target->getObjectId()), target);
    c->setTraceTargetId(i32(target->getObjectId()));
    Mat4 view;
    c->computeViewMatrix(0.1f, view);
    // The look point starts at (0, 2, 20) and the target is 20 to the side of it, so this step
    // moves it by 4.
    EXPECT_TRUE(nearPoint(c->getLookTarget(), Vec3(4.0f, 2.0f, 20.0f))) << "a fifth of the way to the target";

    // Within 2.0 the target counts as none: the look point goes back ahead.
    target->setAbsolutePosition(Vec3(1.0f, 2.0f, 1.0f));
    c->computeViewMatrix(0.1f, view);
    EXPECT_TRUE(nearPoint(c->getLookTarget(), Vec3(0.0f, 2.0f, 20.0f))) << "nearly straight ahead snaps";
}

TEST_F(CameraTest, TraceWithoutAVehicleLeavesTheMatrix)
{
    settings().cvmTrace = true;
    Camera* c = looseCamera();
    c->setViewMode(CameraViewMode::Trace, 0, false);
    Mat4 view = Mat4::identity();
    // The matrix is filled with a known place first, to show that the call succeeds without
    // writing to it. A caller that passes an unset matrix in this case gets it back unset.
    view.rows[3] = Vec4(1.0f, 2.0f, 3.0f, 1.0f);
    const Mat4 given = view;
    EXPECT_TRUE(c->computeViewMatrix(0.1f, view));
    EXPECT_EQ(view, given);
}

TEST_F(CameraTest, FlyByKeepsItsPointForThePeriodAndStartsAfresh)
{
    Camera* c = cameraInVehicle();
    getIn(c);
    ASSERT_TRUE(c->setViewMode(CameraViewMode::FlyBy, 0, false));
    Mat4 view;
    c->computeViewMatrix(1.0f, view);
    // r = 6 along forward, times 0.4 x 8.
    const Vec3 point(0.0f, 2.0f, 6.0f * 3.2f);
    EXPECT_TRUE(nearPoint(view.rows[3].xyz(), point));
    vehicle->setAbsolutePosition(Vec3(0.0f, 0.0f, 50.0f));
    // The clock reads 101 after this step, still inside the period, so no second point is taken
    // although the vehicle has driven past the first. The view direction turns from -z to +z while
    // the eye stays.
    c->computeViewMatrix(100.0f, view);
    EXPECT_TRUE(nearPoint(view.rows[3].xyz(), point)) << "the point stays before 480 units of time";
    Vec3 towards = Vec3(0.0f, 2.0f, 50.0f) - point;
    towards.normalize();
    EXPECT_TRUE(nearPoint(view.rows[2].xyz(), towards)) << "it turns to follow the vehicle";
    EXPECT_EQ(c->getTraceSampleCount(), 1u);

    // Another camera's view in between: the next fly-by starts from an empty buffer.
    resetCameraClock(cameraTime(), CameraViewMode::Chase);
    c->computeViewMatrix(1.0f, view);
    EXPECT_TRUE(nearPoint(view.rows[3].xyz(), Vec3(0.0f, 2.0f, 50.0f + 6.0f * 3.2f)));
}

TEST_F(CameraTest, FlyByPointStaysAboveWaterAndEyeAboveGround)
{
    // The water limit acts on the stored point, which is lifted to 1 above the surface. The ground
    // limit acts on the eye when it is read: the second call passes no time and still rises to 40
    // + 0.5. Note that this margin is half of the chase view's.
    terrain.water = 30.0f;
    Camera* c = cameraInVehicle();
    getIn(c);
    c->setViewMode(CameraViewMode::FlyBy, 0, false);
    Mat4 view;
    c->computeViewMatrix(1.0f, view);
    EXPECT_FLOAT_EQ(view.rows[3].y, 31.0f);
    terrain.ground = 40.0f;
    c->computeViewMatrix(0.0f, view);
    EXPECT_FLOAT_EQ(view.rows[3].y, 40.5f);
}

TEST_F(CameraTest, TraceBufferBlendsBetweenItsTwoOldestPoints)
{
    TraceBuffer buffer;
    // The arguments are the time, the point and the period. A push is dropped while the newest
    // attempt is less than a period after the stored point, so the one at time 5 is lost and the
    // one at 10 is kept.
    buffer.push(0.0f, Vec3(0.0f, 0.0f, 0.0f), 10.0f);
    buffer.push(5.0f, Vec3(1.0f, 0.0f, 0.0f), 10.0f);
    EXPECT_EQ(buffer.size(), 1u) << "the oldest is not a period old";
    buffer.push(10.0f, Vec3(10.0f, 0.0f, 0.0f), 10.0f);
    EXPECT_EQ(buffer.size(), 2u);
    // Time 2.5 lies a quarter of the way from 0 to 10, so the result is a quarter of the way to x
    // = 10.
    EXPECT_TRUE(nearPoint(buffer.sample(2.5f, Vec3()), Vec3(2.5f, 0.0f, 0.0f)));
    // Sampling can change the buffer. At 12 the second point has been passed, so the oldest is
    // dropped and the one left is returned as it is.
    EXPECT_TRUE(nearPoint(buffer.sample(12.0f, Vec3()), Vec3(10.0f, 0.0f, 0.0f)));
    EXPECT_EQ(buffer.size(), 1u);
    buffer.clear();
    testsupport::LogCapture log;
    // An empty buffer returns the fallback given by the caller and logs a line, so the capture has
    // to be in place before this call.
    EXPECT_TRUE(nearPoint(buffer.sample(1.0f, Vec3(7.0f, 7.0f, 7.0f)), Vec3(7.0f, 7.0f, 7.0f)));
    EXPECT_EQ(log.texts(), (std::vector<std::string>{"trace buffer size 0."}));
}

TEST_F(CameraTest, InsideViewAddsTheHudOffsetOnRequest)
{
    settings().outsideHudOffset = Vec3(0.0f, 1.0f, -2.0f);
    Camera* c = cameraInVehicle();
    Mat4 view;
    c->computeViewMatrix(0.1f, view);
    EXPECT_TRUE(nearPoint(view.rows[3].xyz(), Vec3(0.0f, 2.0f, 0.0f)));
    // The mode is already the inside one, but the call still stores the flag. The offset (0, 1,
    // -2) then moves the eye from (0, 2, 0) to (0, 3, -2).
    c->setViewMode(CameraViewMode::Inside, 0, true);
    c->computeViewMatrix(0.1f, view);
    EXPECT_TRUE(nearPoint(view.rows[3].xyz(), Vec3(0.0f, 3.0f, -2.0f)));
}

TEST_F(CameraTest, PlayersGettingInAndOut)
{
    Camera* c = cameraInVehicle();
    FakePlayer bot{2, 1};
    bot.bot = true;
    FakePlayer remote{3, 1};
    remote.remote = true;
    players.players = {&local, &bot, &remote};
    // These are a bot, a remote player and an id that is not in the list. A camera is occupied by
    // a local human alone.
    for (u32 id : {2u, 3u, 9u})
    {
        c->handleMessage(Camera::PlayerEntersMessage, id);
        EXPECT_FALSE(c->isOccupied()) << id;
    }
    c->handleMessage(Camera::PlayerEntersMessage, 1);
    EXPECT_TRUE(c->isOccupied());
    c->setViewMode(CameraViewMode::Chase, 0, false);
    Mat4 view;
    // This step builds up an offset, so that the identity check after leaving proves a reset. The
    // previous mode is cleared as well, or restoring it could bring the chase view back in an
    // empty vehicle.
    c->computeViewMatrix(0.5f, view);
    c->handleMessage(Camera::PlayerLeavesMessage, 1);
    EXPECT_FALSE(c->isOccupied());
    EXPECT_EQ(c->getViewMode(), CameraViewMode::Inside);
    EXPECT_EQ(c->getPreviousViewMode(), CameraViewMode::Inside);
    EXPECT_EQ(c->getViewOffset(), Mat4::identity());
    EXPECT_EQ(*c->getExternMatrix(), Mat4::identity());
}

TEST_F(CameraTest, VehicleIdIsTheTemplatesOrLookedUpOnce)
{
    Camera* c = cameraInVehicle();
    EXPECT_EQ(c->getParentPcoValueCached(), 7);
    vehicle->vehicleId = 9;
    EXPECT_EQ(c->getParentPcoValueCached(), 7) << "looked up once";
    // The first camera has already cached its value, so new cameras are needed to see the template
    // change. These have no vehicle: 4 can come from the template alone, and with -1, which means
    // no id is set, the lookup ends at 0.
    settings().pcoId = 4;
    EXPECT_EQ(looseCamera()->getParentPcoValueCached(), 4);
    settings().pcoId = -1;
    EXPECT_EQ(looseCamera()->getParentPcoValueCached(), 0) << "no vehicle above";
    settings().cameraId = 2;
    // Unlike the vehicle id, the camera id is read from the template each time, so the older
    // camera sees the new value.
    EXPECT_EQ(c->getCameraId(), 2);
}

// Records the soldier switches the camera asks for.
class RecordingSoldiers final : public ISoldierViews
{
public:
    // The object registers itself as the shared soldier views and takes itself out again on
    // destruction. Without that, the pointer would outlive the local object and later tests would
    // call into it.
    RecordingSoldiers() { setSoldierViews(this); }
    ~RecordingSoldiers() override { setSoldierViews(nullptr); }
    void setFirstPerson(IObject* soldier, bool on) override { calls.push_back({soldier, on}); }
    bool getEyeMatrix(IObject*, Mat4& out) override
    {
        out = Mat4::identity();
        // The eye is half a unit up with no rotation, small enough to tell apart from the camera's
        // own height of 2.
        out.rows[3] = Vec4(0.0f, 0.5f, 0.0f, 1.0f);
        return true;
    }
    std::vector<std::pair<IObject*, bool>> calls;
};

// A template of the soldier's class, for objects that stand in for soldiers.
class SoldierStandInTemplate final : public ObjectTemplate
{
public:
    u32 getClassId() override { return SimpleObject::SoldierTemplateClassId; }
    IObjectTemplate* castTo(u32 id) override
    {
        return id == getClassId() ? this : ObjectTemplate::castTo(id);
    }
    IObject* createObject() override { return new (std::nothrow) PlayerObject(this); }
};

TEST_F(CameraTest, ModeChangesSwitchTheDriverToFirstPersonAndBack)
{
    // The template is held outside the inner block and released after it, so the objects made from
    // it are gone before the template is.
    auto* soldierTemplate = new SoldierStandInTemplate;
    {
        RecordingSoldiers soldiers;
        Camera* c = cameraInVehicle();
        IObject* soldier = soldierTemplate->createObject();
        IObject* other = makeObject("other");
        vehicle->driver = other;
        c->setViewMode(CameraViewMode::Chase, 0, false);
        EXPECT_TRUE(soldiers.calls.empty()) << "a driver of another class is no soldier";
        vehicle->driver = soldier;
        // The driver is a soldier now, but the camera is already in the chase mode. The switch
        // goes out when the mode changes, not each time it is set.
        c->setViewMode(CameraViewMode::Chase, 0, false);
        EXPECT_TRUE(soldiers.calls.empty()) << "no change of mode";
        c->setViewMode(CameraViewMode::Inside, 0, false);
        c->setViewMode(CameraViewMode::FlyBy, 0, false);
        using Call = std::pair<IObject*, bool>;
        EXPECT_EQ(soldiers.calls, (std::vector<Call>{{soldier, true}, {soldier, false}}));

        // The inside view takes the soldier's eye.
        c->setViewMode(CameraViewMode::Inside, 0, false);
        Mat4 view;
        c->computeViewMatrix(0.1f, view);
        // The soldier's eye is added to the camera's place: 2 + 0.5 = 2.5.
        EXPECT_TRUE(nearPoint(view.rows[3].xyz(), Vec3(0.0f, 2.5f, 0.0f)));
        manager().removeAllObjects();
    }
    soldierTemplate->release();
}

TEST_F(CameraTest, ABundleVehicleHandsItsCameraThePlayerAndTheChaseFollows)
{
    auto* tank = static_cast<BundleTemplate*>(templates().createTemplateByTypeName("Bundle", "tank"));
    // The entry refers to the fixture's camera template by name, and index 0 on the next line is
    // this first entry.
    tank->addChildEntry("eye");
    tank->setChildPosition(Vec3(0.0f, 2.0f, 0.0f), 0);
    testsupport::LogCapture quiet;
    IObject* root = tank->createObject();
    root->init();
    root->setAbsolutePosition(Vec3(10.0f, 0.0f, 10.0f));
    auto* c = static_cast<Camera*>(root->getFirstChild());
    ASSERT_NE(c, nullptr);
    players.players = {&local};
    root->handleMessage(Camera::PlayerEntersMessage, 1); // bundles hand messages to their children
    ASSERT_TRUE(c->isOccupied());
    ASSERT_TRUE(c->setViewMode(CameraViewMode::Chase, 0, false));
    // The bundle's radius comes from its parts, so it is read here rather than assumed to be 5.
    // The factor 1.2 is the one that turns 5 into 6 in the other tests.
    const float r = 1.2f * root->getRadius();
    Mat4 view;
    c->computeViewMatrix(0.25f, view);
    const Vec3 desired(0.0f, 0.3f * r, -r);
    // A quarter of a second closes 1 - e^-0.5, about 0.39, of the offset, starting from the
    // camera's place at (10, 2, 10).
    EXPECT_TRUE(nearPoint(view.rows[3].xyz(), Vec3(10.0f, 2.0f, 10.0f) + desired * (1.0f - std::exp(-0.5f))));
    root->handleMessage(Camera::PlayerLeavesMessage, 1);
    EXPECT_FALSE(c->isOccupied());
    EXPECT_EQ(c->getViewMode(), CameraViewMode::Inside);
}

// A level-of-detail object of the vehicle whose selector takes compare values.
class CompareSelector final : public ILodSelector
{
public:
    // The selectors are local variables of the test, so counting is switched off: no release may
    // delete them.
    u32 addRef() override { return 1; }
    u32 release() override { return 1; }
    IBase* queryInterface(u32 iid) override { return iid == IBase::IID || iid == IID ? this : nullptr; }
    u32 getLodLevel(IBase*) override { return 0; }
    void setCompareValue(float v) override { value = v; }
    float getCompareValue() override { return value; }
    u32 getClassId() override { return classId; }
    u32 computeLevel(IObject*) override { return 0; }
    u32 classId = 38065;
    // The camera writes 0 or 1, so -1 shows that a selector was not touched.
    float value = -1.0f;
};

class LodStandInTemplate final : public ObjectTemplate
{
public:
    u32 getClassId() override { return 38055; }
    IObjectTemplate* castTo(u32 id) override
    {
        return id == getClassId() ? this : ObjectTemplate::castTo(id);
    }
    IObject* createObject() override;
};

class LodStandIn final : public PlayerObject, public ILodObject
{
public:
    explicit LodStandIn(IObjectTemplate* t) : PlayerObject(t) {}
    // Both bases declare the counting methods. They are forwarded to PlayerObject so that
    // references taken through either interface share a single count.
    u32 addRef() override { return PlayerObject::addRef(); }
    u32 release() override { return PlayerObject::release(); }
    IBase* queryInterface(u32 iid) override
    {
        return iid == ILodObject::IID ? static_cast<ILodObject*>(this) : PlayerObject::queryInterface(iid);
    }
    ILodSelector* getLodSelector() override { return selector; }
    std::vector<IObject*>& getLevels() override { return levels; }
    void initFromTemplate(IObjectTemplate*) override {}
    bool setLodSelector(const std::string&) override { return false; }
    ILodSelector* selector = nullptr;
    std::vector<IObject*> levels;
};

IObject* LodStandInTemplate::createObject()
{
    // The body stands here because LodStandIn has to be a complete type before it can be created.
    return new (std::nothrow) LodStandIn(this);
}

TEST_F(CameraTest, InsideViewSwitchesTheVehicleToItsInteriorModel)
{
    auto* lodTemplate = new LodStandInTemplate;
    {
        Camera* c = cameraInVehicle();
        auto* outer = static_cast<LodStandIn*>(lodTemplate->createObject());
        auto* inner = static_cast<LodStandIn*>(lodTemplate->createObject());
        vehicle->addChild(outer);
        // The selector that matters sits one level below one of another class, so the test fails
        // if the search stops at the first level-of-detail object it meets.
        outer->addChild(inner);
        CompareSelector other, interior;
        other.classId = 38057; // not the compare kind: the search goes on below
        outer->selector = &other;
        inner->selector = &interior;
        c->setViewMode(CameraViewMode::Chase, 0, false);
        EXPECT_EQ(interior.value, 0.0f);
        c->setViewMode(CameraViewMode::Inside, 0, false);
        EXPECT_EQ(interior.value, 1.0f);
        EXPECT_EQ(other.value, -1.0f);

        FakePlayer remote{4, 1};
        remote.remote = true;
        // With a remote player in the vehicle the mode still changes, but the interior value is
        // not set back to 0.
        vehicle->player = &remote;
        c->setViewMode(CameraViewMode::Chase, 0, false);
        EXPECT_EQ(interior.value, 1.0f) << "a remote player's vehicle keeps its model";
        // The objects hold plain pointers to the two local selectors and were made from the local
        // template, so they are removed while both still exist.
        manager().removeAllObjects();
    }
    lodTemplate->release();
}

TEST_F(CameraTest, MouseLookOnAKeySwingsBack)
{
    settings().toggleMouseLook = true;
    auto& r = cameraTemplate->getRotationSettings();
    // Turning is allowed about one axis, and the high acceleration brings it to full speed at
    // once, so two short updates give a clear rotation.
    r.maxSpeed = Vec3(90.0f, 0.0f, 0.0f);
    r.acceleration = Vec3(1000.0f, 0.1f, 0.1f);
    r.inputToYaw = 0;
    Camera* c = cameraInVehicle();
    EXPECT_TRUE(c->getToggleMouseLook());
    io::PlayerInputSnapshot input;
    // Each input has a bit in the mask. Both the turning input and the mouse look key are marked
    // as mapped, and the key is held down by its value of 1.
    input.mappedMask = 1u | (1u << Camera::MouseLookInput);
    input.values[0] = 1.0f;
    input.values[Camera::MouseLookInput] = 1.0f;
    c->handleInput(nullptr, &input, 0.1f);
    c->update(0.1f, 0);
    c->update(0.1f, 0);
    const float turned = c->getRotation().x;
    EXPECT_GT(turned, 0.0f);
    input.values[Camera::MouseLookInput] = 0.0f; // released
    c->handleInput(nullptr, &input, 0.1f);
    // Letting go of the key takes a quarter off the rotation in this call. The input and the speed
    // are cleared too, or the camera would keep turning while it swings back.
    EXPECT_FLOAT_EQ(c->getRotation().x, turned * 0.75f);
    EXPECT_EQ(c->getInput(), Vec3());
    EXPECT_EQ(c->getRotationSpeed(), Vec3());
    c->update(0.1f, Camera::NoCameraUpdateMode);
    EXPECT_FLOAT_EQ(c->getRotation().x, turned * 0.75f) << "update mode 4 leaves the camera";
}

TEST_F(CameraTest, LookAtBuildsAnOrthonormalViewAndHandlesDegenerateCases)
{
    // The rows are right, up and forward. Looking along +x with +y up, the right axis is up x
    // forward = (0, 1, 0) x (1, 0, 0) = (0, 0, -1).
    const Mat4 m = lookAtMatrix(Vec3(0, 0, 0), Vec3(10, 0, 0), Vec3(0, 1, 0));
    EXPECT_TRUE(nearPoint(m.rows[0].xyz(), Vec3(0, 0, -1)));
    EXPECT_TRUE(nearPoint(m.rows[1].xyz(), Vec3(0, 1, 0)));
    EXPECT_TRUE(nearPoint(m.rows[2].xyz(), Vec3(1, 0, 0)));
    // With the eye on the target there is no direction to build from. The result is a plain
    // identity, so the eye's place is lost as well.
    EXPECT_EQ(lookAtMatrix(Vec3(1, 1, 1), Vec3(1, 1, 1), Vec3(0, 1, 0)), Mat4::identity());
    // Looking straight down makes the view direction parallel to the up vector, whose cross
    // product is zero. The function still has to give the right forward axis and keep the eye.
    const Mat4 down = lookAtMatrix(Vec3(0, 5, 0), Vec3(0, 0, 0), Vec3(0, 1, 0));
    EXPECT_TRUE(nearPoint(down.rows[2].xyz(), Vec3(0, -1, 0)));
    EXPECT_TRUE(nearPoint(down.rows[3].xyz(), Vec3(0, 5, 0))) << "the eye stays in place";
}

// ---- template script and console rows

class CameraConsoleTest : public CameraTest
{
protected:
    CameraConsoleTest()
    {
        // The test's own console replaces the current one and the old pointer is put back at the
        // end, since the member console dies with the fixture.
        saved = io::currentConsole;
        io::currentConsole = &console;
    }
    ~CameraConsoleTest() override { io::currentConsole = saved; }
    std::string line(const std::string& text)
    {
        std::string result;
        console.executeLine(text, result, io::ConsoleAccess::Total);
        return result;
    }
    std::string script()
    {
        io::MemoryStream* out = io::newMemoryStream();
        auto* writer = queryInterfaceAs<IConScriptWriter>(templates().getActiveTemplate());
        // EXPECT is used because ASSERT returns without a value and does not compile in a function
        // that returns a string. The null check comes first, so a template without a script writer
        // fails the test instead of crashing.
        EXPECT_TRUE(writer && writer->printScript(out));
        // The text is copied by size, without relying on a closing zero, and before the stream
        // that owns the buffer is released.
        std::string text(reinterpret_cast<const char*>(out->getBuffer()), out->getSize());
        out->release();
        return text;
    }

    io::Console console;
    io::IConsole* saved = nullptr;
};

TEST_F(CameraConsoleTest, EveryCameraRowReadsAndWrites)
{
    // The switches get the opposite of their defaults, so a row that ignored the write would read
    // back the old value and fail.
    const struct
    {
        const char* name;
        const char* value;
    } rows[] = {{"pcoId", "12"},          {"cameraId", "3"},
                {"CVMInside", "0"},       {"CVMChase", "0"},
                {"CVMFrontChase", "0"},   {"CVMFlyBy", "0"},
                {"CVMTrace", "1"},        {"CVMExternTrace", "1"},
                {"toggleMouseLook", "1"}, {"outsideHudOffset", "1/2/3"}};
    for (const auto& r : rows)
    {
        line(std::string("ObjectTemplate.") + r.name + " " + r.value);
        EXPECT_EQ(line(std::string("ObjectTemplate.") + r.name), r.value) << r.name;
    }
    line("ObjectTemplate.setHasTarget 1");
    EXPECT_TRUE(settings().hasTarget);
    EXPECT_EQ(line("ObjectTemplate.maxSpeed"), "1/1/1") << "the rotational rows work too";
}

TEST_F(CameraConsoleTest, CameraRowsAreUnknownOnARotationalBundle)
{
    // Creating a template makes it the active one, and the following lines address it instead of
    // the camera from the fixture.
    line("ObjectTemplate.create RotationalBundle gun");
    EXPECT_EQ(line("ObjectTemplate.cameraId 2"), "Unknown object or method!");
    EXPECT_EQ(line("ObjectTemplate.setHasTarget 1"), "Unknown object or method!");
}

TEST_F(CameraConsoleTest, ScriptWritesWhatDiffersAndRunsBackTheSame)
{
    // The fly-by line is written whatever its value; the others only when they differ.
    const std::string fresh = "ObjectTemplate.create Camera eye\nObjectTemplate.CVMFlyBy 1\n";
    EXPECT_EQ(script(), fresh);
    // 0 is the default camera id, so setting it adds no line. The offset below differs from its
    // default by less than the tolerance and counts as equal.
    settings().cameraId = 0;
    settings().outsideHudOffset = Vec3(0.00005f, 0.0f, 0.0f);
    EXPECT_EQ(script(), fresh) << "within tolerance: no line";

    for (const char* text :
         {"ObjectTemplate.setHasTarget 1", "ObjectTemplate.toggleMouseLook 1", "ObjectTemplate.cameraId 2",
          "ObjectTemplate.pcoId 5", "ObjectTemplate.CVMInside 0", "ObjectTemplate.CVMFlyBy 0",
          "ObjectTemplate.CVMTrace 1", "ObjectTemplate.outsideHudOffset 0/0.5/-1"})
        line(text);
    // Two names are written with a capital, CameraId and OutsideHudOffset, while the lines above
    // use a small letter. Running the script back therefore relies on the console ignoring case in
    // names.
    const std::string expected = "ObjectTemplate.create Camera eye\n"
                                 "ObjectTemplate.setHasTarget 1\n"
                                 "ObjectTemplate.toggleMouseLook 1\n"
                                 "ObjectTemplate.CameraId 2\n"
                                 "ObjectTemplate.pcoId 5\n"
                                 "ObjectTemplate.CVMInside 0\n"
                                 "ObjectTemplate.CVMFlyBy 0\n"
                                 "ObjectTemplate.CVMTrace 1\n"
                                 "ObjectTemplate.OutsideHudOffset 0/0.5/-1\n";
    EXPECT_EQ(script(), expected);
    // The fixture's template pointer is stale from here on, so the rest of the test works through
    // console lines and the active template and does not call settings().
    templates().removeAllTemplates();
    std::string text = expected;
    // The script is fed back one line at a time without the newline. The first line creates the
    // template again, which the following ones then fill in.
    for (std::size_t at = 0, end; (end = text.find('\n', at)) != std::string::npos; at = end + 1)
        EXPECT_NE(line(text.substr(at, end - at)), "Unknown object or method!");
    EXPECT_EQ(script(), expected);

    templates().removeAllTemplates();
    line("ObjectTemplate.create Camera eye");
    line("ObjectTemplate.CVMFlyBy 1");
    EXPECT_EQ(script(), fresh) << "a fly-by set to 1 writes its line";
}
} // namespace
