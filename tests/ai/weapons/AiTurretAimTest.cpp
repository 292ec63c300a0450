// A bot aiming a real turret: a rotational mount with a sight and a firearm under a seat,
// turned only by the look inputs the turret entries write, with the AI clock advancing.
#include "PlanTestDoubles.h"
#include "PlanTestSupport.h"
#include "RecordingDebugDraw.h"
#include "WeaponTestSupport.h"

#include "ai/AITemplate.h"
#include "ai/AITemplatePlugIn.h"
#include "ai/AiUnit.h"
#include "ai/AiWeapon.h"
#include "ai/ControlInfoPlugIn.h"
#include "ai/WeaponTemplate.h"
#include "ai/plan/BAPAimActions.h"
#include "ai/plan/EntryTurretAim.h"

#include "AIInterfaces/IAIMain.h"
#include "world/PlayerControl.h"
#include "world/RotationalBundleTemplate.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace weapontest;
using namespace plantest;
using namespace vesk::tyr3::ai;
using world::IObject;

namespace turrettest
{
constexpr f32 Pi = 3.14159265f;
constexpr i32 Side = 1;

// The angle in radians; neither vector needs unit length. Rounding can push the cosine of parallel
// vectors just past 1, where acos gives NaN, hence the clamp. A zero vector makes the quotient
// NaN, which fmin replaces with 1, so the result is 0.
f32 angleBetween(const Vec3& a, const Vec3& b)
{
    const f32 c = a.dot(b) / std::sqrt(a.lengthSquared() * b.lengthSquared());
    return std::acos(std::fmax(-1.0f, std::fmin(1.0f, c)));
}

// What one execute call reported: handled is its return value, the other two are its out
// parameters. The defaults remain where the entry writes nothing.
struct FrameResult
{
    bool handled = false, ok = true, finished = false;
};

// A closed loop around the real objects: an entry compares the aim with the barrel and writes look
// inputs into the bot, the seat passes them to the mount, and the turned mount gives the next
// frame its barrel. No test sets the barrel's direction itself.
class TurretAimTest : public WeaponFixture
{
protected:
    TurretAimTest()
    {
        // Each template is created before the one that adds it, and addTemplate applies to the
        // template created last. Sight and cannon both hang on the mount, so they turn together.
        lines({"ObjectTemplate.create Projectile shell", "ObjectTemplate.timeToLive CRD_NONE/10/0/0",
               "ObjectTemplate.create FireArms cannon", "ObjectTemplate.projectileTemplate shell",
               "ObjectTemplate.magSize 10", "ObjectTemplate.numOfMag 2", "ObjectTemplate.create Camera sight",
               "ObjectTemplate.create RotationalBundle mount", "ObjectTemplate.addTemplate sight",
               "ObjectTemplate.addTemplate cannon", "ObjectTemplate.create PlayerControlObject turret",
               "ObjectTemplate.addTemplate mount"});
        world::RotationalBundleSettings& r =
            static_cast<world::RotationalBundleTemplate*>(findTemplate("mount"))->getRotationSettings();
        r.maxSpeed = Vec3(90.0f, 90.0f, 0.0f);
        // The acceleration is over a thousand times the top speed, so the mount reaches full speed
        // almost at once and the tests need not allow for a slow start.
        r.acceleration = Vec3(100000.0f, 100000.0f, 0.1f);
        // These must be the same two inputs that the control plug-in names below. Otherwise the
        // entry would write to inputs that the mount does not follow, and the barrel would stay
        // where it is.
        r.inputToYaw = i32(io::c_PIMouseLookX);
        r.inputToPitch = i32(io::c_PIMouseLookY);

        cannonTemplate.weaponActivate = PINoInput;
        cannonTemplate.weaponFire = PlayerInputMap(io::c_PIFire);
        cannonTemplate.exitVelocity = 300.0f;
        cannonTemplate.gravityModifier = 1.0f;
        controls = new ControlInfoPlugIn;
        controls->lookVerticalControl = PlayerInputMap(io::c_PIMouseLookY);
        controls->lookHorizontalControl = PlayerInputMap(io::c_PIMouseLookX);
        controls->aimVerticalControl = PlayerInputMap(io::c_PIMouseLookY);
        controls->aimHorizontalControl = PlayerInputMap(io::c_PIMouseLookX);
        controls->pitchScale = controls->rollScale = 2.0f;
        controls->pitchSensitivity = controls->rollSensitivity = 1.0f;
        aiTemplate.addPlugIn(new UnitPlugIn);
        aiTemplate.addPlugIn(new ArmamentPlugIn);
        aiTemplate.addPlugIn(controls);

        // Made after the mount's settings are changed, so the object is built from the finished
        // template.
        turret = makeObject(findTemplate("turret"));
        turret->setAbsolutePosition(Vec3(0.0f, 10.0f, 0.0f));
        turret->init();
        turret->update(0.0f, 0);
        cannon = queryInterfaceAs<world::IPlayerControlObject>(turret)->getWeapons().at(0);
        AiWeapon* weapon = AiWeaponFactory::create(&cannonTemplate, true, cannon);
        cannon->setComponent(world::ComponentId::AiWeaponPart, weapon);
        // The cannon's component slot now holds the weapon, so the local reference can go. The
        // unit below is different: the fixture keeps its reference until the destructor.
        weapon->release();
        unit = AiUnitFactory::create(&aiTemplate, Side, turret);
        turret->setComponent(world::ComponentId::AiUnitPart, unit);
        unit->initialize();
        bot.vehicle = unit->getEntry(Side);
        bot.side = Side;
        target.object->side = 2;
    }
    ~TurretAimTest() override
    {
        // The slots are cleared while turret and cannon still exist, and before the weapon
        // template and AI template, which are members, are destroyed.
        turret->setComponent(world::ComponentId::AiUnitPart, nullptr);
        unit->release();
        cannon->setComponent(world::ComponentId::AiWeaponPart, nullptr);
    }

    // Rows 2 and 3 of the fire transformation are its forward axis and its position. Both are read
    // afresh on each call, so after frame() they show the mount's new pose.
    Vec3 barrel() const { return KVFireArms::from(cannon)->getFireTransformation()[2].xyz(); }
    Vec3 muzzle() const { return KVFireArms::from(cannon)->getFireTransformation()[3].xyz(); }

    // One frame: the clock and the target move on, the entry writes the inputs, the seat hands
    // them to the mount and the world steps.
    FrameResult frame(BAPInterpreterEntry& entry, BAPStatement& s)
    {
        // The order matters: the entry must see this frame's time and target position, and the
        // inputs it writes must reach the mount before pass() steps the world. Handing them over
        // after the step would delay the barrel by a frame.
        clock.frameTime = Dt;
        clock.time += Dt;
        target.object->position = target.object->position + targetVelocity * Dt;
        FrameResult r;
        r.handled = entry.execute(&s, &bot, &r.ok, &r.finished);
        turret->handleInput(nullptr, &bot.getInputs(), Dt);
        pass();
        return r;
    }

    // The handle table outlives every member that files objects in it.
    struct HandleTable
    {
        HandleTable() { createAiHandleTable(); }
        ~HandleTable() { destroyAiHandleTable(); }
    } handleTable;
    StepClock clock;
    WeaponTemplate cannonTemplate{6};
    AITemplate aiTemplate{"gunner"};
    ControlInfoPlugIn* controls = nullptr;
    IObject* turret = nullptr;
    IObject* cannon = nullptr;
    AiUnit* unit = nullptr;
    PlanBot bot;
    ObjectScope target;
    Vec3 targetVelocity;
    // The conditions of the aim statements point at this flag, so setting it stops a statement
    // that is already running.
    bool stop = false;
};

TEST_F(TurretAimTest, MouseTurretBringsTheBarrelOntoAMovingTargetAndKeepsItThere)
{
    const struct
    {
        const char* name;
        f32 exitVelocity;
        bool solves; // else the barrel follows the target's position itself
    } cases[] = {{"lead solution", 300.0f, true}, {"out of range: straight at the target", 5.0f, false}};
    // The turret is not put back between the cases, so the second one starts with the barrel where
    // the first left it. At 5 units a second the shell would need almost 29 seconds for the 143
    // units to the target, even without gravity.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        cannonTemplate.exitVelocity = c.exitVelocity;
        target.object->position = Vec3(90.0f, 30.0f, 110.0f); // some 40 degrees off the barrel
        targetVelocity = Vec3(-8.0f, 0.0f, 2.0f);
        EntryMouseTurretAimAt entry;
        BAPAAimAtObject aim(&bot, target.handle, Vec3(), new TestCondition(&stop), 0, 1, true);
        f32 worst = 0.0f;
        for (int i = 0; i < 180; ++i)
        {
            const FrameResult r = frame(entry, aim);
            ASSERT_TRUE(r.handled && r.ok && !r.finished) << i;
            // The first half of the run is left for the mount to swing round; just the later
            // frames count towards the worst error.
            if (i < 90) continue;
            EXPECT_EQ(aim.hasSolution(), c.solves) << i;
            Vec3 wanted = target.object->position - muzzle();
            // Replaces the straight line to the target by the solved direction. Without a solution
            // the straight line stands as what the barrel should follow.
            if (c.solves) aim.getAimDirection(&wanted);
            worst = std::fmax(worst, angleBetween(barrel(), wanted));
        }
        EXPECT_LT(worst, 1.0f * Pi / 180.0f) << "the barrel stays on the aim from the third second on";
        if (c.solves)
        {
            Vec3 d;
            aim.getAimDirection(&d);
            // Keeps the test from passing with an aim that simply points at the target. The target
            // moves at about 8.2 against a shell speed of 300, so the lead can reach some 0.027
            // rad, or 1.6 degrees, when it crosses squarely.
            EXPECT_GT(angleBetween(d, target.object->position - muzzle()), 0.2f * Pi / 180.0f)
                << "the aim leads the moving target";
        }
    }
}

TEST_F(TurretAimTest, KeyTurretSeesATargetBehindHalfATurnAwayAndAHoldingStopTouchesNothing)
{
    target.object->position = Vec3(0.0f, 10.0f, -100.0f);
    EntryKeyTurretAimAt key;
    BAPAAimAtObject aim(&bot, target.handle, Vec3(), new TestCondition(&stop), 0, 1, true);
    const FrameResult r = frame(key, aim);
    EXPECT_TRUE(r.handled && r.ok && !r.finished);
    // Straight behind, the error may come out as +pi or -pi, so just its size is checked. An error
    // of 0 would leave the turret facing away for good.
    EXPECT_GT(std::fabs(aim.lastYawError), 3.0f) << "near +-pi, never 0";
    EXPECT_NEAR(aim.lastPitchError, 0.0f, 0.05f);

    stop = true;
    // Values other than zero, so that an entry which cleared the inputs on stopping would be
    // noticed as well as one which went on steering.
    bot.getInputs().values[io::c_PIMouseLookX] = 0.3f;
    bot.getInputs().values[io::c_PIMouseLookY] = -0.2f;
    const io::PlayerInputSnapshot before = bot.getInputs();
    EntryMouseTurretAimAt mouse;
    for (BAPInterpreterEntry* entry : {(BAPInterpreterEntry*)&key, (BAPInterpreterEntry*)&mouse})
    {
        const FrameResult done = frame(*entry, aim);
        EXPECT_TRUE(done.ok && done.finished);
        // Compares the whole snapshot, not just the two look inputs, so a stray write to another
        // control fails too.
        for (u32 id = 0; id < io::PlayerInputCount; ++id)
            EXPECT_EQ(bot.getInputs().values[id], before.values[id]) << id;
    }
}
} // namespace turrettest

namespace turrettest
{
// The mouse turret shows where it aims (blue) and where its barrel points (light blue), from the
// barrel's position; the key turret draws nothing.
TEST_F(TurretAimTest, TheMouseTurretDrawsItsAimAndItsBarrel)
{
    // Nothing hands this to the entries, so it has to be alive while the frames run in order to
    // record their lines.
    aitest::RecordingDebugDraw draw;
    target.object->position = Vec3(90.0f, 30.0f, 110.0f);
    BAPAAimAtObject aim(&bot, target.handle, Vec3(), new TestCondition(&stop), 0, 1, true);
    EntryKeyTurretAimAt key;
    frame(key, aim);
    EXPECT_TRUE(draw.ofColour(0xFF0000FFu).empty() && draw.ofColour(0xFF8888FFu).empty());

    EntryMouseTurretAimAt mouse;
    draw.clear();
    // Taken after the key turret's frame, which may have turned the mount, and before the mouse
    // turret's. The entry draws before the world steps, so its lines belong to this pose and not
    // to the one after frame().
    const Mat4 before = KVFireArms::from(cannon)->getFireTransformation();
    ASSERT_TRUE(frame(mouse, aim).ok);
    Vec3 wanted;
    ASSERT_TRUE(aim.getAimDirection(&wanted));
    const auto blue = draw.ofColour(0xFF0000FFu), lightBlue = draw.ofColour(0xFF8888FFu);
    ASSERT_EQ(blue.size(), 1u);
    ASSERT_EQ(lightBlue.size(), 1u);
    for (const auto* l : {&blue[0], &lightBlue[0]})
    {
        EXPECT_NEAR((l->from - before[3].xyz()).length(), 0.0f, 1e-4f);
        EXPECT_NEAR((l->to - l->from).length(), 10.0f, 1e-3f);
        EXPECT_EQ(l->duration, 0.1f);
    }
    EXPECT_LT(angleBetween(blue[0].to - blue[0].from, wanted), 1e-3f);
    EXPECT_LT(angleBetween(lightBlue[0].to - lightBlue[0].from, before[2].xyz()), 1e-3f);
    // 0.3 rad is about 17 degrees. With the two directions this far apart, the checks above would
    // fail if the colours were swapped.
    EXPECT_GT(angleBetween(wanted, before[2].xyz()), 0.3f) << "the barrel is still far off";
}
} // namespace turrettest
