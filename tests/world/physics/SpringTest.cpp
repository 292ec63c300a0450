#include "VehicleTestSupport.h"

#include "support/LogCapture.h"
#include "support/VectorExpect.h"
#include "world/IArmor.h"
#include "world/SkidMarkSink.h"
#include "world/physics/Spring.h"
#include "world/physics/VehicleTemplates.h"

using namespace vesk::tyr3;
using namespace vesk::tyr3::world;
using physics::SpringPhysicsNode;
using testsupport::expectVecNear;

namespace
{
// An effect part that switches on message 0 and off on message 1, listing its materials.
class EffectTemplate final : public BundleTemplate, public IEffectMaterials
{
public:
    explicit EffectTemplate(std::vector<i32> materials) : materials(std::move(materials)) {}
    u32 getClassId() override { return VehicleClassId::EffectBundle; }
    // Both bases declare reference counting, so these overrides send either path to the one count
    // in BundleTemplate.
    u32 addRef() override { return BundleTemplate::addRef(); }
    u32 release() override { return BundleTemplate::release(); }
    IBase* queryInterface(u32 iid) override
    {
        if (iid == IEffectMaterials::IID) return static_cast<IEffectMaterials*>(this);
        return BundleTemplate::queryInterface(iid);
    }
    bool worksOnMaterial(i32 m) override
    {
        for (i32 x : materials)
            if (x == m) return true;
        return false;
    }
    IObject* createObject() override;

private:
    std::vector<i32> materials;
};

class EffectPart final : public Bundle
{
public:
    explicit EffectPart(EffectTemplate* t) : Bundle(t) {}
    // Counts every message, including those that change nothing, so a test can tell a repeated
    // switch-off from silence.
    void handleMessage(u32 message, u32 argument) override
    {
        if (message == 0) on = true;
        if (message == 1) on = false;
        ++messages;
        Bundle::handleMessage(message, argument);
    }
    // Starts switched on, so that a switch-off during the wheel's init is visible.
    bool on = true;
    int messages = 0;
};

IObject* EffectTemplate::createObject()
{
    return new (std::nothrow) EffectPart(this);
}

// A body in the air with one wheel spring below it at (1, -0.5, 1.5).
class SpringTest : public physicstest::VehicleFixture
{
protected:
    SpringTest()
    {
        lines({"ObjectTemplate.create Spring wheel", "ObjectTemplate.hasMobilePhysics 1",
               "ObjectTemplate.create Bundle body", "ObjectTemplate.hasMobilePhysics 1",
               "ObjectTemplate.hasArmor 1", "ObjectTemplate.hitPoints 100",
               "ObjectTemplate.criticalDamage 30", "ObjectTemplate.canBeRepairedAndDestroyed 1",
               "ObjectTemplate.addTemplate wheel", "ObjectTemplate.setPosition 1/-0.5/1.5"});
    }
    ~SpringTest() override
    {
        // The effect parts go before their templates.
        static_cast<ObjectManager*>(objectManager())->removeAllObjects();
        // These are the references taken by new in addEffect. This destructor runs before the base
        // fixture's, which is why the objects are removed here and not left to it.
        for (EffectTemplate* t : effects)
            t->release();
    }

    // The wheel is taken as the body's first child without a type check, so the spring has to stay
    // the first part added to the body template.
    void make()
    {
        body = build("body", Vec3(0.0f, 50.0f, 0.0f), Vec3(1.0f, 0.5f, 2.0f));
        wheel = static_cast<Spring*>(body->getFirstChild());
        node = SpringPhysicsNode::of(nodeOf(wheel));
        root = nodeOf(body);
    }
    // Moves the wheel by d from its rest place and steps its node once.
    Vec3 stepDisplaced(const Vec3& d)
    {
        Mat4 m = Mat4::identity();
        m.rows[3] = Vec4(Vec3(1.0f, -0.5f, 1.5f) + d, 1.0f);
        wheel->setLocalMatrix(m);
        // Clears what earlier steps left on the body, so the returned force, and the torque read
        // afterwards, come from this step alone.
        root->setForce(Vec3());
        root->setTorque(Vec3());
        node->update(Step);
        return root->getForce();
    }
    // The part joins after make() has run, so the wheel needs another init before a test relies on
    // its effects being off.
    EffectPart* addEffect(std::vector<i32> materials)
    {
        auto* t = new EffectTemplate(std::move(materials));
        effects.push_back(t);
        auto* part = static_cast<EffectPart*>(t->createObject());
        wheel->addChild(part);
        part->init();
        return part;
    }
    IArmor* armor() { return interfaceCast<IArmor>(body->getComponent(ComponentId::Armor, IArmor::IID)); }

    IObject* body = nullptr;
    Spring* wheel = nullptr;
    SpringPhysicsNode* node = nullptr;
    IPhysicsNode* root = nullptr;
    std::vector<EffectTemplate*> effects;
};

TEST_F(SpringTest, AttachPointIsTheRestPlaceBelowTheBody)
{
    make();
    ASSERT_NE(node, nullptr);
    expectVecNear(node->getAttachPoint(), Vec3(1.0f, -0.5f, 1.5f), 1e-6f);
    EXPECT_EQ(stepDisplaced(Vec3()), Vec3());
    EXPECT_EQ(root->getTorque(), Vec3());
}

TEST_F(SpringTest, DisplacementPushesWithStrengthAndDampsItsChangePerSecond)
{
    make();
    // Pushed up 0.2: E = (0, -0.2, 0). At gravity -14.73 the strength scale is 1.5.
    const Vec3 first = stepDisplaced(Vec3(0.0f, 0.2f, 0.0f));
    // The strength term is 1.5 * 0.2 = 0.3. The damping term is 0.5 times the change per second,
    // 0.2 * 30 = 6, which gives 3, so the body is pushed up with 3.3 in total.
    expectVecNear(first, Vec3(0.0f, 1.5f * 0.2f + 0.5f * 0.2f * 30.0f, 0.0f), 1e-4f);
    // The torque of that force about the body's centre, at the attach point.
    Vec3 torque;
    // The arm is the attach point itself, since the body's centre is the origin of its local space
    // and the body is not turned.
    torque.cross(Vec3(1.0f, -0.5f, 1.5f), first);
    expectVecNear(root->getTorque(), torque, 1e-4f);
    // The wheel is back at its rest place.
    expectVecNear(*wheel->getLocalPosition(), Vec3(1.0f, -0.5f, 1.5f), 1e-6f);
    // The same displacement again: only the strength term.
    expectVecNear(stepDisplaced(Vec3(0.0f, 0.2f, 0.0f)), Vec3(0.0f, 0.3f, 0.0f), 1e-4f);
}

TEST_F(SpringTest, WithoutGravityOnlyDampingActs)
{
    // The strength scale follows gravity, so at zero the 0.3 vanishes and 0.5 * 6 = 3 remains. The
    // second step has the same displacement, hence no change to damp and no force.
    system().setGravity(0.0f);
    make();
    expectVecNear(stepDisplaced(Vec3(0.0f, 0.2f, 0.0f)), Vec3(0.0f, 3.0f, 0.0f), 1e-4f);
    expectVecNear(stepDisplaced(Vec3(0.0f, 0.2f, 0.0f)), Vec3(), 1e-5f);
}

TEST_F(SpringTest, ASleepingBodyLeavesTheWheelWhereItIs)
{
    make();
    root->putToRest();
    EXPECT_EQ(stepDisplaced(Vec3(0.0f, 0.2f, 0.0f)), Vec3());
    expectVecNear(*wheel->getLocalPosition(), Vec3(1.0f, -0.3f, 1.5f), 1e-6f);
    // The displacement is recorded even though no force acts and the wheel is not put back. It is
    // rest place minus current place, so a wheel moved up by 0.2 gives -0.2.
    expectVecNear(node->getPreviousDisplacement(), Vec3(0.0f, -0.2f, 0.0f), 1e-6f);
}

TEST_F(SpringTest, DestructionByTheArmourLeavesAQuarterEachTime)
{
    make();
    wheel->handleMessage(ArmorMessage::Destroyed, 0); // not from the armour: ignored
    EXPECT_FLOAT_EQ(node->getStrength(), 1.0f);
    armor()->setHitPoints(0.0f);
    EXPECT_FLOAT_EQ(node->getStrength(), 0.25f);
    EXPECT_FLOAT_EQ(node->getDamping(), 0.125f);
    EXPECT_TRUE(wheel->getIsDestroyed());
    // Hit points have to rise above zero first, so that the next drop to zero counts as a new
    // destruction. Strength then goes from 0.25 to 0.25 / 4 = 1/16.
    armor()->setHitPoints(50.0f);
    armor()->setHitPoints(0.0f);
    EXPECT_FLOAT_EQ(node->getStrength(), 1.0f / 16.0f);
}

TEST_F(SpringTest, OccupiedVehiclesRollAndEmptyOnesHoldOnRollGripWhenOccupied)
{
    findTemplate<SpringTemplate>("wheel")->setGrip(GripFlags::RollGripWhenOccupied);
    make();
    IResponsePhysics* r = responseOf(wheel);
    ASSERT_NE(r, nullptr);
    node->update(Step);
    // The step keeps the configured flag and adds one grip beside it: contact grip while the
    // vehicle is empty, roll grip while it is occupied.
    EXPECT_EQ(r->getGripFlags(), GripFlags::RollGripWhenOccupied | GripFlags::ContactGrip);
    // Sent to the body, yet it is the wheel that must report being occupied, so the message has to
    // travel down to the children. Message 3 undoes it.
    body->handleMessage(2, 0);
    EXPECT_TRUE(wheel->isOccupied());
    node->update(Step);
    EXPECT_EQ(r->getGripFlags(), GripFlags::RollGripWhenOccupied | GripFlags::RollGrip);
    body->handleMessage(3, 0);
    node->update(Step);
    EXPECT_EQ(r->getGripFlags(), GripFlags::RollGripWhenOccupied | GripFlags::ContactGrip);
}

TEST_F(SpringTest, EffectsFollowTheMaterialTouchedFrameByFrame)
{
    make();
    EffectPart* five = addEffect({5});
    EffectPart* fiveSeven = addEffect({5, 7});
    EffectPart* seven = addEffect({7});
    wheel->init(); // switches every effect off
    EXPECT_FALSE(five->on || fiveSeven->on || seven->on);
    const Vec3 zero;
    auto touch = [&](i32 material)
    {
        // The collision only leaves its material with the wheel; the update that follows switches
        // the effects. The order inside this helper therefore matters.
        wheel->handleCollision(nullptr, &zero, &zero, &zero, 0, material);
        wheel->update(Step, 0);
    };
    touch(5);
    EXPECT_TRUE(five->on);
    EXPECT_TRUE(fiveSeven->on);
    EXPECT_FALSE(seven->on);
    touch(7);
    EXPECT_FALSE(five->on);
    EXPECT_TRUE(fiveSeven->on);
    EXPECT_TRUE(seven->on);
    EXPECT_EQ(wheel->getPreviousMaterial(), 7);
    // A frame without a collision switches everything off; the next one changes nothing.
    wheel->update(Step, 0);
    EXPECT_FALSE(five->on || fiveSeven->on || seven->on);
    EXPECT_EQ(wheel->getPreviousMaterial(), -1);
    // The on flags are already false and could not show a second switch-off, so the message count
    // is compared instead.
    const int before = seven->messages;
    wheel->update(Step, 0);
    EXPECT_EQ(seven->messages, before);
}

// Each update reports the wheel to the skid marks: its place, its axle, whether it touched the
// ground since the last update and on which material; a wheel that goes is forgotten.
TEST_F(SpringTest, EachUpdateReportsTheWheelToTheSkidMarks)
{
    struct RecordingSink final : ISkidMarkSink
    {
        void trackWheel(const void* w, const Vec3& p, const Vec3& side, bool onGround, i32 material, float dt) override
        {
            reports.push_back({w, p, side, onGround, material, dt});
        }
        void forgetWheel(const void* w) override { forgotten.push_back(w); }
        struct Report
        {
            const void* wheel;
            Vec3 position, side;
            bool onGround;
            i32 material;
            float dt;
        };
        std::vector<Report> reports;
        std::vector<const void*> forgotten;
    } sink;
    // Puts the previous sink back even when an ASSERT leaves the test early. It is declared after
    // the sink and so destroyed before it, which keeps the global pointer from outliving the local
    // object.
    struct Installed
    {
        // Member initialisers run before the constructor body, so the old sink is read before the
        // new one replaces it.
        ISkidMarkSink* previous = skidMarkSink();
        explicit Installed(ISkidMarkSink* s) { setSkidMarkSink(s); }
        ~Installed() { setSkidMarkSink(previous); }
    } installed(&sink);
    make();
    const Vec3 zero;
    wheel->handleCollision(nullptr, &zero, &zero, &zero, 0, 5);
    wheel->update(Step, 0);
    wheel->update(Step, 0);
    ASSERT_EQ(sink.reports.size(), 2u);
    const auto& touched = sink.reports[0];
    EXPECT_EQ(touched.wheel, wheel);
    EXPECT_EQ(touched.position, wheel->getAbsoluteMatrix()->rows[3].xyz());
    EXPECT_EQ(touched.side, wheel->getAbsoluteMatrix()->rows[0].xyz());
    EXPECT_TRUE(touched.onGround);
    EXPECT_EQ(touched.material, 5);
    EXPECT_EQ(touched.dt, Step);
    EXPECT_FALSE(sink.reports[1].onGround) << "no collision since the last update";
    // Kept for comparing addresses only, because the wheel no longer exists after the removal
    // below.
    const void* gone = wheel;
    static_cast<ObjectManager*>(objectManager())->removeAllObjects();
    wheel = nullptr;
    EXPECT_EQ(sink.forgotten, std::vector<const void*>{gone});
}

TEST_F(SpringTest, MissingOwnerIsLoggedAndTheStepEnds)
{
    make();
    testsupport::LogCapture log;
    node->setOwner(nullptr);
    node->update(Step);
    EXPECT_TRUE(log.contains("Child not composite object in spring."));
    // Restores the link before tear-down, so the objects are removed in the state they were built
    // in.
    node->setOwner(wheel);
}
} // namespace
