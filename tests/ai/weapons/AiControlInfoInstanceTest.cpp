// The control-information instance: the frame of an AI unit's controllable part and its
// rotation limits.
#include "GameObjectTestSupport.h"

#include "ai/AITemplate.h"
#include "ai/AiControlInfoInstance.h"
#include "ai/AiUnit.h"
#include "ai/ControlInfoPlugIn.h"

#include "AIInterfaces/AiHandleTable.h"
#include "AIInterfaces/AiUnitEntry.h"

#include <cmath>

using namespace gameobjecttest;
using namespace vesk::tyr3::ai;
using world::IObject;

namespace
{
constexpr f32 Pi = ControlInfoPlugIn::Pi;

// Each unit that control() makes shares the one aiTemplate, and with it the one plugIn. A test can
// therefore change the plug-in's fields after its unit exists and the instance answers by the new
// values.
class AiControlInfoInstanceTest : public GameObjectFixture
{
protected:
    AiControlInfoInstanceTest()
    {
        // The handle table has to exist before a unit is made and must outlast the last one, so it
        // is created first here and destroyed last in the destructor.
        createAiHandleTable();
        plugIn = new ControlInfoPlugIn;
        aiTemplate.addPlugIn(plugIn);
        // The crate has neither a seat nor a camera. The turret is a seat with a camera child, and
        // the position line applies to that child: two units up and three back from the turret's
        // origin.
        lines({"ObjectTemplate.create SimpleObject crate", "ObjectTemplate.create Camera sight",
               "ObjectTemplate.create PlayerControlObject turret", "ObjectTemplate.addTemplate sight",
               "ObjectTemplate.setPosition 0/2/-3"});
    }
    ~AiControlInfoInstanceTest() override
    {
        // The units go while the table and aiTemplate are still there: this body runs before the
        // members are destroyed.
        for (AiUnit* u : units)
            u->release();
        destroyAiHandleTable();
    }
    // The control instance of a unit (side 1) on a new object of the template at the position.
    AiControlInfoInstance* control(const char* objectTemplate, const Vec3& position = Vec3())
    {
        // Returns null if the object can't be made, which is why the tests assert on the result.
        // The instance belongs to its unit, which the destructor releases, so a caller must not
        // release or keep it.
        IObject* o = makeObject(findTemplate(objectTemplate));
        if (!o) return nullptr;
        o->setAbsolutePosition(position);
        o->init();
        o->update(0.0f, 0);
        AiUnit* u = AiUnitFactory::create(&aiTemplate, 1, o);
        units.push_back(u);
        u->initialize();
        return static_cast<AiControlInfoInstance*>(u->getInstance(AiPlugInType::ControlInfo));
    }
    // Yaw goes into x and pitch into y, in radians. Roll in z stays open over the full turn, so it
    // never decides a case.
    void limits(f32 minYaw, f32 maxYaw, f32 minPitch, f32 maxPitch)
    {
        plugIn->minRotation = Vec3(minYaw, minPitch, -Pi);
        plugIn->maxRotation = Vec3(maxYaw, maxPitch, Pi);
    }

    AITemplate aiTemplate{"gun"};
    ControlInfoPlugIn* plugIn;
    std::vector<AiUnit*> units;
};
} // namespace

TEST_F(AiControlInfoInstanceTest, DirectionsWithinTheLimits)
{
    AiControlInfoInstance* c = control("crate");
    ASSERT_NE(c, nullptr);
    struct Case
    {
        const char* name;
        f32 minYaw, maxYaw, minPitch, maxPitch;
        Vec3 direction;
        bool within;
    };
    const f32 half = Pi / 2.0f;
    // Yaw is measured from +z towards +x: (0.6, 0, 0.8) is at about 0.64 and lies inside the front
    // half of +-1.57, while (0.6, 0, -0.8) is at about 2.5 and lies outside. Straight back is half
    // a turn either way, so it has to pass when just the -Pi end is allowed, as in the range -Pi
    // to 0.5.
    const Case cases[] = {
        {"unlimited: straight back", -Pi, Pi, -Pi, Pi, Vec3(0, 0, -1), true},
        {"unlimited: straight up", -Pi, Pi, -Pi, Pi, Vec3(0, 1, 0), true},
        {"unlimited: back and right", -Pi, Pi, -Pi, Pi, Vec3(1, 0, -1), true},
        {"front half: ahead and right", -half, half, -Pi, Pi, Vec3(0.6f, 0, 0.8f), true},
        {"front half: back and right", -half, half, -Pi, Pi, Vec3(0.6f, 0, -0.8f), false},
        {"front half: back and left", -half, half, -Pi, Pi, Vec3(-0.6f, 0, -0.8f), false},
        {"front half: straight back", -half, half, -Pi, Pi, Vec3(0, 0, -1), false},
        {"back allowed: straight back", -Pi, 0.5f, -Pi, Pi, Vec3(0, 0, -1), true},
        {"flat pitch: straight up", -Pi, Pi, -0.5f, 0.5f, Vec3(0, 1, 0), false},
        {"flat pitch: slightly down", -Pi, Pi, -0.5f, 0.5f, Vec3(0, -0.2f, 1), true},
    };
    for (const Case& k : cases)
    {
        limits(k.minYaw, k.maxYaw, k.minPitch, k.maxPitch);
        EXPECT_EQ(c->isDirectionWithinLimits(k.direction), k.within) << k.name;
    }
    // Pitch is negative upwards, which matters when minPitch and maxPitch are not symmetrical.
    EXPECT_FLOAT_EQ(pitchInFrame(Mat4::identity(), Vec3(0, 1, 0)), -Pi / 2.0f) << "straight up";
}

TEST_F(AiControlInfoInstanceTest, PointsAreMeasuredFromTheControlOrigin)
{
    AiControlInfoInstance* c = control("crate", Vec3(10, 0, 5));
    ASSERT_NE(c, nullptr);
    limits(-Pi / 2.0f, Pi / 2.0f, -Pi, Pi);
    // The offset is zero and has no direction, so the answer is false. Taken from the world's
    // origin the same point would have a yaw of about 1.1 and pass, so this also shows that the
    // control's position is subtracted.
    EXPECT_FALSE(c->isPointWithinLimits(Vec3(10, 0, 5))) << "the origin itself";
    EXPECT_TRUE(c->isPointWithinLimits(Vec3(12, 0, 50)));
    // The offset is (2, 0, -55), a yaw of about 3.1 against a limit of 1.57. The point before it
    // gives (2, 0, 45), a yaw of about 0.04.
    EXPECT_FALSE(c->isPointWithinLimits(Vec3(12, 0, -50)));
    EXPECT_TRUE(c->isPointWithinLimits(Vec3(10, 0, 6))) << "one unit away: used as it is";
}

TEST_F(AiControlInfoInstanceTest, WithoutAVehicleTheOwnerIsMeasuredInTheControlFrame)
{
    AiControlInfoInstance* c = control("crate", Vec3(1, 2, 3));
    ASSERT_NE(c, nullptr);
    EXPECT_FALSE(plugIn->calibrated) << "no vehicle, no camera: not calibrated";
    EXPECT_EQ(c->getControlTransform(), *c->getUnit()->getWorldObject()->getAbsoluteMatrix());
    // Starts at values that can't be the answer, so the zeros below prove that the call wrote
    // them.
    Vec3 angles(9, 9, 9);
    c->getControlAngles(angles);
    EXPECT_EQ(angles, Vec3(0, 0, 0));

    // A control base looking along +x: the owner's forward (+z) lies a quarter turn left.
    plugIn->controlBase.setAxes(Vec3(0, 0, -1), Vec3(0, 1, 0), Vec3(1, 0, 0));
    // In the new base the owner's forward (0, 0, 1) has -1 along the right axis and 0 along the
    // forward axis, and atan2(-1, 0) is -Pi / 2.
    c->getControlAngles(angles);
    EXPECT_FLOAT_EQ(angles.x, -Pi / 2.0f);
    EXPECT_FLOAT_EQ(angles.y, 0.0f);
}

TEST_F(AiControlInfoInstanceTest, AVehicleIsControlledThroughItsCamera)
{
    AiControlInfoInstance* c = control("turret", Vec3(5, 0, 0));
    ASSERT_NE(c, nullptr);
    EXPECT_TRUE(plugIn->calibrated) << "learned from the first vehicle with a camera";
    // Row 3 holds the translation: the turret's (5, 0, 0) plus the sight's offset (0, 2, -3).
    EXPECT_EQ(c->getControlTransform().rows[3], Vec4(5, 2, -3, 1)) << "the sight's transform";
    Mat4 base;
    c->getControlBaseTransform(base);
    EXPECT_EQ(base.rows[3], Vec4(5, 2, -3, 1));
    Vec3 angles(9, 9, 9);
    c->getControlAngles(angles);
    EXPECT_EQ(angles, Vec3(0, 0, 0)) << "the sight looks along the control's forward axis";
}

TEST_F(AiControlInfoInstanceTest, OnlyTheOwnSideGetsAComponent)
{
    AiControlInfoInstance* c = control("crate");
    ASSERT_NE(c, nullptr);
    AiUnit* unit = c->getUnit();
    // A unit has one entry for each side. Both entries exist, but the unit was created for side 1
    // and just that entry has its control slot filled.
    const i32 slot = componentSlot(AiPlugInType::ControlInfo);
    AiUnitEntry* own = lookupAiHandle(unit->getEntry(1));
    AiUnitEntry* other = lookupAiHandle(unit->getEntry(2));
    ASSERT_NE(own, nullptr);
    ASSERT_NE(other, nullptr);
    EXPECT_NE(dynamic_cast<AiControlInfoComponent*>(own->getComponent(slot)), nullptr);
    EXPECT_EQ(other->getComponent(slot), nullptr);
}

TEST(AiControlInfoDriveSettings, ReadTheOwnersPlugInAndDefaultWithoutThe3dControls)
{
    ControlInfoPlugIn plain;
    plain.driveThrottleControl = PlayerInputMap(3);
    plain.driveTurnControl = PlayerInputMap(0);
    plain.maxSpeedBumpinessFallOff = 0.5f;
    ControlInfo3dPlugIn flying;
    flying.driveThrottleControl = PlayerInputMap(3);
    flying.driveTurnControl = PlayerInputMap(0);
    flying.driveRollControl = PlayerInputMap(1);
    flying.drivePitchControl = PlayerInputMap(2);
    flying.maxRollAngle = 45.0f;

    // The owner is null, so these accessors must manage with the plug-in alone. The instance
    // refers to the plug-in and does not copy it, so the plug-in has to live longer; here it does,
    // being declared first.
    const AiControlInfoInstance car(nullptr, &plain);
    EXPECT_EQ(car.getDriveThrottleControl(), PlayerInputMap(3));
    EXPECT_EQ(car.getDriveTurnControl(), PlayerInputMap(0));
    EXPECT_EQ(car.getDriveRollControl(), PINoInput);
    EXPECT_EQ(car.getDrivePitchControl(), PINoInput);
    EXPECT_EQ(car.getMaxRollAngle(), 0.0f);
    EXPECT_EQ(car.getMaxSpeedBumpinessFallOff(), 0.5f);

    const AiControlInfoInstance plane(nullptr, &flying);
    EXPECT_EQ(plane.getDriveThrottleControl(), PlayerInputMap(3));
    EXPECT_EQ(plane.getDriveTurnControl(), PlayerInputMap(0));
    EXPECT_EQ(plane.getDriveRollControl(), PlayerInputMap(1));
    EXPECT_EQ(plane.getDrivePitchControl(), PlayerInputMap(2));
    EXPECT_EQ(plane.getMaxRollAngle(), 45.0f); // in the template's own unit, unconverted
    EXPECT_EQ(plane.getMaxSpeedBumpinessFallOff(), 0.002f);

    // A setting changed after the instance was made is what the accessor reads.
    flying.maxRollAngle = 30.0f;
    EXPECT_EQ(plane.getMaxRollAngle(), 30.0f);
}
