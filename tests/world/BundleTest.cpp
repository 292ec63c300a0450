// Bundle templates, their console child list, and the bundle objects built from them.
#include "FakeObjectParts.h"
#include "WorldTestSupport.h"

#include "console/Console.h"
#include "console/ConsoleMethod.h"
#include "console/IConsole.h"
#include "input/PlayerInputSnapshot.h"
#include "support/LogCapture.h"
#include "world/Bundle.h"
#include "world/BundleTemplate.h"
#include "world/RotationalBundle.h"
#include "world/RotationalBundleTemplate.h"

#include <cmath>
#include <string>
#include <vector>

using namespace vesk::tyr3;
using namespace vesk::tyr3::world;

namespace
{
// Isolates each test from three globals that outlive it: the current console, the active child
// index and the variant counter. Constructor and destructor both reset the two numbers, so neither
// an earlier test nor a later one sees leftovers.
class BundleTest : public worldtest::WorldFixture
{
protected:
    BundleTest()
    {
        savedConsole = io::currentConsole;
        io::currentConsole = &console;
        setBundleActiveChildIndex(0);
        setBundleVariantCounter(1);
    }
    ~BundleTest() override
    {
        // The console is a member and dies after this body, so the global pointer has to be put
        // back here or it would dangle.
        io::currentConsole = savedConsole;
        setBundleActiveChildIndex(0);
        setBundleVariantCounter(1);
    }

    // Hands back the console's text answer. Setters that succeed answer with an empty string, so a
    // test can tell a refused call by its text.
    std::string line(const std::string& text)
    {
        std::string result;
        console.executeLine(text, result, io::ConsoleAccess::Total);
        return result;
    }
    BundleTemplate* makeBundle(const std::string& name, const std::string& type = "Bundle")
    {
        // Creating a template also makes it the one that later ObjectTemplate console lines act
        // on, so the order of makeBundle() calls decides which bundle line() edits.
        IObjectTemplate* t = templates().createTemplateByTypeName(type, name);
        // castTo() checks the class id and yields null for another type, which makes the
        // static_cast valid for derived bundle types too.
        return t ? static_cast<BundleTemplate*>(t->castTo(BundleTemplate::ClassId)) : nullptr;
    }
    // A built object; the log of the missing physics parts is swallowed.
    IObject* build(IObjectTemplate* t)
    {
        testsupport::LogCapture quiet;
        // Children are attached during createObject(); init() is a separate second step, skipped
        // when creation returned null.
        IObject* o = t->createObject();
        if (o) o->init();
        return o;
    }
    // Follows the sibling links, so position in the result is attachment order. It can differ from
    // getChildIndex() when an entry of the template produced no child.
    static std::vector<IObject*> childrenOf(IObject* o)
    {
        std::vector<IObject*> r;
        for (IObject* c = o->getFirstChild(); c; c = c->getNextSibling())
            r.push_back(c);
        return r;
    }

    io::Console console;
    io::IConsole* savedConsole = nullptr;
};

// ---- template ----

TEST_F(BundleTest, TemplateAnswersItsClassAndChildList)
{
    BundleTemplate* t = makeBundle("tank");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->getClassId(), 38001u);
    for (u32 id : {38001u, 38014u, 37999u})
        EXPECT_EQ(t->castTo(id), t) << id;
    // The plain bundle refuses the id that the rotational one accepts below, so a cast can tell
    // the two apart.
    EXPECT_EQ(t->castTo(38013), nullptr);
    auto* list = queryInterfaceAs<IBundleChildList>(t);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->addChildEntry("hull"), 0);
    EXPECT_EQ(list->getChildCount(), 1);
    EXPECT_EQ(list->getChildName(0), "hull");
    // With one entry, 1 is the first index past the end and -1 lies before the start; reads there
    // give an empty name or an identity matrix instead of failing.
    EXPECT_EQ(list->getChildName(1), "");
    EXPECT_EQ(list->getChildMatrix(-1), Mat4::identity());
    // Going back from the child list to the template interface has to reach the same object.
    EXPECT_EQ(list->queryInterface(IObjectTemplate::IID), t);

    RotationalBundleTemplate* r = static_cast<RotationalBundleTemplate*>(
        templates().createTemplateByTypeName("RotationalBundle", "turret"));
    ASSERT_NE(r, nullptr);
    for (u32 id : {38013u, 38001u, 38014u, 37999u})
        EXPECT_EQ(r->castTo(id), r) << id;
}

TEST_F(BundleTest, AddedChildBecomesTheActiveChild)
{
    BundleTemplate* t = makeBundle("tank");
    EXPECT_EQ(t->addChildEntry("hull"), 0);
    EXPECT_EQ(t->addChildEntry("turret"), 1);
    EXPECT_EQ(bundleActiveChildIndex(), 1);
    // No index is given, so the line acts on the active child, which is the one added last: index
    // 1, leaving child 0 at the origin.
    EXPECT_EQ(line("ObjectTemplate.setPosition 0/1.5/0"), "");
    EXPECT_EQ(t->getChildPosition(1), Vec3(0, 1.5f, 0));
    EXPECT_EQ(t->getChildPosition(0), Vec3());
    // Out of range: nothing changes, getters answer empty values.
    t->removeChildEntry(2);
    // The value comes first and the child index second, in this setter as in the other child
    // setters.
    t->setChildPosition(Vec3(9, 9, 9), -1);
    t->setChildRotation(Vec3(9, 9, 9), 2);
    EXPECT_EQ(t->getChildCount(), 2);
    EXPECT_EQ(t->getChildPosition(2), Vec3());
    EXPECT_EQ(t->getChildRotation(-1), Vec3());
    EXPECT_EQ(t->listChildren(), "0 hull\n1 turret\n");
}

TEST_F(BundleTest, ChildRotationReadsBackItsAngles)
{
    BundleTemplate* t = makeBundle("tank");
    const i32 i = t->addChildEntry("turret");
    EXPECT_EQ(t->getChildRotation(i), Vec3()) << "identity: no roll from rounding";
    t->setChildPosition(Vec3(1, 2, 3), i);
    // The angle -135 lies outside -90 to 90, so reading it back needs the right quadrant and not
    // just a sine. The last three cases mix axes, which shows whether the angles are taken apart
    // in the order they were combined.
    const Vec3 cases[] = {{90, 0, 0}, {-135, 0, 0}, {30, 20, 0}, {0, -40, 10}, {60, 15, -25}};
    for (const Vec3& angles : cases)
    {
        t->setChildRotation(angles, i);
        // Rotation and position share one matrix, so setting the angles must leave the position
        // part alone.
        EXPECT_EQ(t->getChildPosition(i), Vec3(1, 2, 3));
        const Vec3 back = t->getChildRotation(i);
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(back[k], angles[k], 1e-3f) << k << " of " << Math::toString(angles);
    }
    // Turned 90 degrees about the up axis, the child faces +x.
    t->setChildRotation(Vec3(90, 0, 0), i);
    const Mat4& m = t->getChildMatrix(i);
    // Row 2 is the forward axis and now points along +x; row 1, the up axis, is the axis of the
    // turn and stays put.
    EXPECT_NEAR(m.rows[2].x, 1.0f, 1e-6f);
    EXPECT_NEAR(m.rows[1].y, 1.0f, 1e-6f);
}

// ---- console ----

TEST_F(BundleTest, ConsoleEditsTheActiveBundlesChildList)
{
    EXPECT_EQ(line("ObjectTemplate.addTemplate a"), "Unknown object or method!") << "no template";
    templates().createTemplateByTypeName("SimpleObject", "crate");
    // The methods exist for the console only while the active template is a bundle, so a simple
    // object gives the same answer as having no template at all.
    EXPECT_EQ(line("ObjectTemplate.listTemplates"), "Unknown object or method!") << "not a bundle";

    BundleTemplate* t = makeBundle("tank");
    EXPECT_EQ(line("ObjectTemplate.listTemplates"), "");
    line("ObjectTemplate.addTemplate a");
    line("ObjectTemplate.addTemplate b");
    line("ObjectTemplate.setPosition 1/2/3");
    EXPECT_EQ(line("ObjectTemplate.getPosition"), "1/2/3");
    EXPECT_EQ(line("ObjectTemplate.getPosition 0"), "0/0/0");
    EXPECT_EQ(line("ObjectTemplate.getTemplate"), "b");
    // An explicit -1 counts as out of range and gives an empty name; it does not stand for the
    // active child.
    EXPECT_EQ(line("ObjectTemplate.getTemplate -1"), "");

    line("ObjectTemplate.setActiveTemplate 0");
    line("ObjectTemplate.setPosition 4/5/6");
    line("ObjectTemplate.setRotation 90/0/0");
    EXPECT_EQ(t->getChildPosition(0), Vec3(4, 5, 6)) << "the rotation keeps the position";
    EXPECT_NEAR(t->getChildRotation(0).x, 90.0f, 1e-3f);
    EXPECT_EQ(line("ObjectTemplate.getRotation 1"), "0/0/0");

    line("ObjectTemplate.setActiveTemplate 5");
    // Index 5 is refused with two children present, so the earlier choice of 0 stays in force.
    EXPECT_EQ(bundleActiveChildIndex(), 0);
    // Value first, then the optional child index: 4 goes to child 1. The next line omits the
    // index, so 2 goes to the active child 0.
    line("ObjectTemplate.setRandomGeometries 4 1");
    line("ObjectTemplate.setInputId 2");
    EXPECT_EQ(t->getChildEntry(1)->randomGeometries, 4);
    EXPECT_EQ(t->getChildEntry(0)->inputId, 2);
    line("ObjectTemplate.setExplodePartAtDestroy 1");
    EXPECT_TRUE(t->getExplodePartAtDestroy());

    line("ObjectTemplate.removeTemplate 0");
    // Removing entry 0 moves b down from index 1 to 0, so indexes held from before a removal may
    // name another child.
    EXPECT_EQ(line("ObjectTemplate.listTemplates"), "0 b\n");
    line("ObjectTemplate.removeTemplate 7");
    EXPECT_EQ(t->getChildCount(), 1);
    line("ObjectTemplate.clearTemplateList");
    EXPECT_EQ(line("ObjectTemplate.getTemplate"), "");
    EXPECT_EQ(t->getChildCount(), 0);
}

TEST_F(BundleTest, RememberedChildIndexOutOfRangeInANewBundleDoesNothing)
{
    makeBundle("tank");
    for (const char* name : {"a", "b", "c"})
        line(std::string("ObjectTemplate.addTemplate ") + name);
    EXPECT_EQ(bundleActiveChildIndex(), 2);
    // The new bundle has no children, so whatever index is remembered is out of range. The setters
    // below must neither write nor create an entry.
    BundleTemplate* fresh = makeBundle("jeep");
    line("ObjectTemplate.setPosition 1/1/1");
    line("ObjectTemplate.setRotation 1/1/1");
    EXPECT_EQ(fresh->getChildCount(), 0);
    EXPECT_EQ(line("ObjectTemplate.getPosition"), "0/0/0");
}

TEST_F(BundleTest, ConsoleArgumentsAreChecked)
{
    BundleTemplate* t = makeBundle("tank");
    line("ObjectTemplate.addTemplate a");
    EXPECT_NE(line("ObjectTemplate.setPosition"), "") << "needs its vector";
    {
        testsupport::LogCapture log;
        // The vector is valid but the word in the index place is not a number. Position staying at
        // zero instead of 1/2/3 shows that arguments are checked before the call takes effect.
        line("ObjectTemplate.setPosition 1/2/3 first");
        EXPECT_TRUE(log.contains("is not a int"));
    }
    EXPECT_EQ(t->getChildPosition(0), Vec3()) << "a refused call changes nothing";
}

// ---- objects ----

TEST_F(BundleTest, BundleBuildsItsChildrenInListOrder)
{
    templates().createTemplateByTypeName("SimpleObject", "hull");
    templates().createTemplateByTypeName("Bundle", "turret");
    templates().createTemplateByTypeName("SimpleObject", "wheel");
    BundleTemplate* t = makeBundle("tank");
    const char* names[] = {"hull", "turret", "wheel"};
    for (int i = 0; i < 3; ++i)
    {
        t->addChildEntry(names[i]);
        t->setChildPosition(Vec3(float(i), 1, 0), i);
    }
    t->setChildRotation(Vec3(90, 0, 0), 1);
    IObject* tank = build(t);
    ASSERT_NE(tank, nullptr);
    const std::vector<IObject*> parts = childrenOf(tank);
    ASSERT_EQ(parts.size(), 3u);
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(parts[i]->getTemplate()->getName(), names[i]);
        EXPECT_EQ(parts[i]->getChildIndex(), i);
        // Each child's local matrix comes from its entry, so the turret carries both the position
        // (1, 1, 0) and the 90 degree turn.
        EXPECT_EQ(*parts[i]->getLocalMatrix(), t->getChildMatrix(i)) << i;
    }
    // A bundle finds its own transform through its parent's template entry; without a parent there
    // is no entry and the answer is identity.
    EXPECT_EQ(static_cast<Bundle*>(parts[1])->getChildTransform(), t->getChildMatrix(1));
    EXPECT_EQ(static_cast<Bundle*>(tank)->getChildTransform(), Mat4::identity()) << "a root";
}

TEST_F(BundleTest, NumberedVariantsTakeTurns)
{
    for (const char* name : {"wheel1", "wheel2", "wheel3"})
        templates().createTemplateByTypeName("SimpleObject", name);
    BundleTemplate* t = makeBundle("tank");
    t->addChildEntry("wheel");
    // No template is called plain "wheel": with three variants set, the build appends a number
    // from 1 to 3 to the entry name.
    t->setChildRandomGeometries(3, 0);
    std::vector<std::string> used;
    for (int n = 0; n < 4; ++n)
        used.push_back(childrenOf(build(t))[0]->getTemplate()->getName());
    // The fixture starts the counter at 1, which gives wheel2 first. Each build moves it on by
    // one, and after wheel3 it wraps to wheel1.
    EXPECT_EQ(used, (std::vector<std::string>{"wheel2", "wheel3", "wheel1", "wheel2"}));
}

TEST_F(BundleTest, MissingChildTemplateIsLoggedAtEveryBuild)
{
    templates().createTemplateByTypeName("SimpleObject", "hull");
    BundleTemplate* t = makeBundle("tank");
    t->addChildEntry("ghost");
    t->addChildEntry("hull");
    for (int n = 0; n < 2; ++n)
    {
        // A new capture per round keeps the first build's report out of the second count, so each
        // build has to log its own.
        testsupport::LogCapture log;
        // Called directly because build() opens a log capture of its own, and the missing child is
        // reported during createObject().
        IObject* tank = t->createObject();
        ASSERT_NE(tank, nullptr);
        int reports = 0;
        for (const std::string& text : log.texts())
            reports += text == "tank addBundleChilds() template not found:ghost";
        EXPECT_EQ(reports, 1);
        const std::vector<IObject*> parts = childrenOf(tank);
        ASSERT_EQ(parts.size(), 1u);
        // The failed entry leaves a gap and the indexes are not closed up, so a child's index
        // still leads to its entry in the template.
        EXPECT_EQ(parts[0]->getChildIndex(), 1) << "the entry's own index";
    }
}

TEST_F(BundleTest, InputIdsFollowTheChildEntries)
{
    templates().createTemplateByTypeName("SimpleObject", "leaf");
    BundleTemplate* middle = makeBundle("middle");
    middle->addChildEntry("leaf");
    middle->addChildEntry("leaf");
    middle->setChildInputId(7, 1);
    BundleTemplate* t = makeBundle("tank");
    t->addChildEntry("leaf");
    t->addChildEntry("middle");
    t->setChildInputId(5, 1);
    t->addChildEntry("leaf");
    IObject* tank = build(t);
    IObject* byHand = build(templates().findTemplate("leaf"));
    {
        testsupport::LogCapture quiet;
        tank->addChild(byHand);
    }
    // Set before the tank's id is passed down, so the 9 surviving below shows that the tank skips
    // this child.
    byHand->setInputId(9);

    // An id travels down the tree until an entry sets its own. The middle bundle gets 5 instead of
    // 3 and hands 5 to its first leaf, while its second leaf has 7 from its entry.
    tank->setInputId(3);
    std::vector<IObject*> parts = childrenOf(tank);
    ASSERT_EQ(parts.size(), 4u);
    EXPECT_EQ(tank->getInputId(), 3);
    EXPECT_EQ(parts[0]->getInputId(), 3);
    EXPECT_EQ(parts[1]->getInputId(), 5);
    EXPECT_EQ(parts[2]->getInputId(), 3);
    EXPECT_EQ(parts[3]->getInputId(), 9) << "attached by hand: not an entry of the template";
    const std::vector<IObject*> grandchildren = childrenOf(parts[1]);
    ASSERT_EQ(grandchildren.size(), 2u);
    EXPECT_EQ(grandchildren[0]->getInputId(), 5);
    EXPECT_EQ(grandchildren[1]->getInputId(), 7);

    // Entries dropped after the build: the children beyond the list are left alone.
    t->removeChildEntry(2);
    // Removed from the back: taking out 1 first would shift the last entry to 1, and removing 2
    // would then be out of range and do nothing.
    t->removeChildEntry(1);
    tank->setInputId(4);
    EXPECT_EQ(parts[0]->getInputId(), 4);
    EXPECT_EQ(parts[1]->getInputId(), 5);
    EXPECT_EQ(parts[2]->getInputId(), 3);
    // The transform is looked up in the template at call time, so a child whose entry is gone
    // answers identity even though it was built with one.
    EXPECT_EQ(static_cast<Bundle*>(parts[1])->getChildTransform(), Mat4::identity());
}

TEST_F(BundleTest, MessagesReachEveryPart)
{
    RotationalBundleTemplate* gun = static_cast<RotationalBundleTemplate*>(
        templates().createTemplateByTypeName("RotationalBundle", "gun"));
    gun->getRotationSettings().inputToYaw = 0;
    BundleTemplate* turret = makeBundle("turret");
    turret->addChildEntry("gun");
    BundleTemplate* t = makeBundle("tank");
    t->addChildEntry("turret");
    IObject* tank = build(t);
    auto* g = static_cast<RotationalBundle*>(childrenOf(childrenOf(tank)[0])[0]);
    io::PlayerInputSnapshot input;
    // Bit 0 marks value 0 as mapped, and the yaw setting above reads that same slot, so 0.5
    // arrives as the gun's x input.
    input.mappedMask = 1;
    input.values[0] = 0.5f;
    g->handleInput(nullptr, &input, 0.1f);
    EXPECT_EQ(g->getInput().x, 0.5f);
    // Sent to the tank alone. The gun sits two levels down, so its input drops to 0 only if the
    // turret in between passes the message on.
    tank->handleMessage(RotationalBundle::ControlLostMessage, 0);
    EXPECT_EQ(g->getInput().x, 0.0f) << "forwarded through the turret";
}

// Sets up a tank at (10, 0, 0) with a hull and an armoured turret at (2, 1, 0) inside it. The
// turret's template asks for the part to break off, and both that and the armour are set before
// the tank is built.
class BundleExplosionTest : public BundleTest
{
protected:
    BundleExplosionTest()
    {
        templates().createTemplateByTypeName("SimpleObject", "hull");
        BundleTemplate* part = makeBundle("turret");
        part->setExplodePartAtDestroy(true);
        part->getSettings().hasArmor = true;
        BundleTemplate* t = makeBundle("tank");
        t->addChildEntry("hull");
        t->addChildEntry("turret");
        t->setChildPosition(Vec3(2, 1, 0), 1);
        tank = build(t);
        tank->setAbsolutePosition(Vec3(10, 0, 0));
        turret = childrenOf(tank)[1];
        armor = interfaceCast<IArmor>(turret->getComponent(ComponentId::Armor, IArmor::IID));
        // Armoured objects are updated anyway: the flag is cleared to see the part set it.
        turret->setFlags(0, ObjectFlags::HasUpdate);
    }
    // The armour's own damage handling tells the part it is destroyed.
    void destroyByArmor()
    {
        // A fatal assertion needs a function returning void, so the check sits here and not in the
        // constructor. It leaves this helper only; the calling test continues.
        ASSERT_NE(armor, nullptr);
        armor->setHitPoints(0.0f);
    }

    IObject* tank = nullptr;
    IObject* turret = nullptr;
    IArmor* armor = nullptr;
};

TEST_F(BundleExplosionTest, DestroyedPartFliesOffUpwardsAndOutwards)
{
    auto* node = new worldtest::FakePhysicsNode;
    turret->setComponent(ComponentId::PhysicsNode, node);
    // The turret keeps its own reference from setComponent(), so this gives up the creating one;
    // the node stays readable below for as long as the turret holds it.
    node->release();
    testsupport::LogCapture quiet;
    destroyByArmor();
    // Read after the break-off, because the radius changes once the turret is gone and the
    // expected direction uses the reduced one.
    const float r = tank->getRadius(); // the vehicle's radius without the part
    EXPECT_EQ(turret->getParent(), nullptr);
    EXPECT_EQ(childrenOf(tank).size(), 1u);
    EXPECT_TRUE(turret->flags & ObjectFlags::HasUpdate);
    // From the tank's centre towards a point 2r above the part (which sits at 2/1/0 in it).
    Vec3 d(2, 1 + 2 * r, 0);
    // The speed is 10 whatever the radius. With r = 1 the direction is (2, 3, 0), of length 3.606,
    // giving a velocity of about (5.55, 8.32, 0). The tank's world position cancels out.
    d.normalize();
    EXPECT_NEAR(node->velocity.x, d.x * 10, 1e-4f);
    EXPECT_NEAR(node->velocity.y, d.y * 10, 1e-4f);
    EXPECT_NEAR(node->velocity.z, d.z * 10, 1e-4f);
    EXPECT_EQ(node->angularVelocity, Vec3());
}

TEST_F(BundleExplosionTest, OnlyTheArmoursOwnMessageBreaksThePartOff)
{
    // The same message sent by hand, with 0 as its argument, leaves the part attached and its
    // update flag clear.
    turret->handleMessage(ArmorMessage::Destroyed, 0);
    EXPECT_EQ(turret->getParent(), tank);
    EXPECT_FALSE(turret->flags & ObjectFlags::HasUpdate);
    // Changed after the turret was built, so the choice is read from the template at the moment of
    // destruction and not copied into the object.
    static_cast<BundleTemplate*>(templates().findTemplate("turret"))->setExplodePartAtDestroy(false);
    destroyByArmor();
    EXPECT_EQ(turret->getParent(), tank) << "the template does not ask for it";
}

TEST_F(BundleExplosionTest, PartWithoutPhysicsNodeStillBreaksOff)
{
    testsupport::LogCapture log;
    destroyByArmor();
    EXPECT_TRUE(log.contains("No physicsNodeComp!"));
    // The missing node costs the part its launch velocity and leaves a log entry, but detaching
    // and switching on updates do not depend on it.
    EXPECT_EQ(turret->getParent(), nullptr);
    EXPECT_TRUE(turret->flags & ObjectFlags::HasUpdate);
}
} // namespace
