/*
 * Pins down how a world object reacts to changes of its flags, components, parent and lifetime,
 * and how the object manager follows along. Most changes go through setFlags, where a bit may also
 * move the object between grids, update list and name index. Components are counted references,
 * and some of them are mirrored in cached pointers. Removal takes two steps: remove() marks and
 * queues an object, and processRemovals() lets it go if it is flagged for destruction.
 */
#include "GridTestSupport.h"
#include "WorldTestSupport.h"

#include "foundation/ClassRegistry.h"
#include "support/LogCapture.h"
#include "world/GeometryContracts.h"
#include "world/IObject.h"

#include <cmath>

using namespace vesk::tyr3;
using namespace vesk::tyr3::world;

namespace
{
// A component whose interface id is chosen per instance, so one class can fill different slots. It
// remembers the owner it was given without holding a reference to it.
class Part final : public RefCounted<IObjectComponent>
{
public:
    explicit Part(u32 ownId) : ownId(ownId) {}
    IBase* queryInterface(u32 iid) override
    {
        // Answers its own id besides the two general ones, so it can be found both by its slot id
        // and as a plain component.
        return iid == IBase::IID || iid == ownId || iid == IObjectComponent::IID ? this : nullptr;
    }
    void setOwner(IObject* o) override { owner = o; }
    u32 ownId;
    IObject* owner = nullptr;
};

using ObjectTest = worldtest::WorldFixture;
using ObjectFlags::AbsoluteTransform;
using ObjectFlags::HasCollision;
using ObjectFlags::IsInGrid;

TEST_F(ObjectTest, NewObjectsTakeConsecutiveIdsAndTheConstructionFlags)
{
    PlayerObject* a = makeObject();
    PlayerObject* b = makeObject();
    EXPECT_EQ(b->getObjectId(), a->getObjectId() + 1);
    // None of visible 0x2, editor 0x40 and grid 0x800 is in this value; those bits come later,
    // when init() reads the template.
    EXPECT_EQ(a->flags, 0x02090400u);
    EXPECT_EQ(manager().getObjectById(a->getObjectId()), a);
    // A fresh object has no input id, child index or user byte yet, which reads as -1.
    EXPECT_EQ(a->getInputId(), -1);
    EXPECT_EQ(a->getChildIndex(), -1);
    EXPECT_EQ(a->getUserByte(), -1);
    EXPECT_EQ(a->getClassId(), 50061u);
}

TEST_F(ObjectTest, SameBitInBothMasksTogglesIt)
{
    PlayerObject* o = makeObject();
    // The bit is off after construction, so the first call turns it on and the second turns it
    // off.
    o->setFlags(ObjectFlags::IsVisible, ObjectFlags::IsVisible);
    EXPECT_TRUE(o->flags & ObjectFlags::IsVisible);
    o->setFlags(ObjectFlags::IsVisible, ObjectFlags::IsVisible);
    EXPECT_FALSE(o->flags & ObjectFlags::IsVisible);
}

TEST_F(ObjectTest, DynamicBitDragsChangedAlong)
{
    ObjectStandard* leaf = new (std::nothrow) ObjectStandard;
    ASSERT_NE(leaf, nullptr);
    leaf->setFlags(ObjectFlags::IsDynamic, 0);
    // The mask 0x28 covers two bits, the dynamic one and the changed one; they must come on
    // together and go off together.
    EXPECT_EQ(leaf->flags & 0x28u, 0x28u);
    leaf->setFlags(0, ObjectFlags::IsDynamic);
    EXPECT_EQ(leaf->flags & 0x28u, 0u);
}

TEST_F(ObjectTest, RootNeverLosesAbsoluteTransform)
{
    PlayerObject* o = makeObject();
    // Without a parent there is nothing to be relative to, so the request to clear the bit is
    // ignored.
    o->setFlags(0, AbsoluteTransform);
    EXPECT_TRUE(o->flags & AbsoluteTransform);
    // A leaf cannot be given a parent, so the same rule holds for it.
    ObjectStandard* leaf = new (std::nothrow) ObjectStandard;
    leaf->setFlags(0, AbsoluteTransform);
    EXPECT_TRUE(leaf->flags & AbsoluteTransform);
}

TEST_F(ObjectTest, UnderAParentAbsoluteTransformConvertsBothWays)
{
    PlayerObject* parent = makeObject();
    PlayerObject* child = makeObject();
    parent->setAbsolutePosition(Vec3(10, 0, 0));
    parent->addChild(child);
    child->setLocalPosition(Vec3(1, 2, 3));
    child->setFlags(AbsoluteTransform, 0);
    // Parent (10, 0, 0) plus local (1, 2, 3) gives (11, 2, 3). Clearing the bit below takes the
    // parent away again and returns to (1, 2, 3).
    EXPECT_EQ(*child->getAbsolutePosition(), Vec3(11, 2, 3));
    // Absolute form is the master now: moving it changes the local form derived from it.
    child->setFlags(0, AbsoluteTransform);
    EXPECT_FALSE(child->flags & AbsoluteTransform);
    EXPECT_EQ(*child->getLocalPosition(), Vec3(1, 2, 3));
}

TEST_F(ObjectTest, GridBitUnderAParentIsOnlyRecorded)
{
    PlayerObject* parent = makeObject();
    PlayerObject* child = makeObject();
    parent->addChild(child);
    // While the object has a parent the bit is kept for later and the grid is left alone; it takes
    // effect when removeChild makes the child a root again.
    child->setFlags(IsInGrid, 0);
    EXPECT_TRUE(child->flags & IsInGrid);
    EXPECT_FALSE(manager().isInGrid(child));
    parent->removeChild(child);
    EXPECT_TRUE(manager().isInGrid(child));
}

TEST_F(ObjectTest, CollisionToggleMovesAGriddedRootToTheOtherGrid)
{
    PlayerObject* o = makeObject();
    o->setFlags(IsInGrid, 0);
    const u32 id = o->getObjectId();
    EXPECT_EQ(manager().findNoCollisionGridObject(id), o);
    // An object in the grid sits in either the collision grid or the other one, so the change has
    // to take it out of the first as well as put it in the second.
    o->setFlags(HasCollision, 0);
    EXPECT_EQ(manager().findCollisionGridObject(id), o);
    EXPECT_EQ(manager().findNoCollisionGridObject(id), nullptr);

    // This object never asked to be in the grid, so gaining collision must not put it there.
    PlayerObject* loose = makeObject();
    loose->setFlags(HasCollision, 0);
    EXPECT_FALSE(manager().isInGrid(loose));
}

TEST_F(ObjectTest, UpdateAndNameFlagsDriveTheManagerLists)
{
    PlayerObject* o = makeObject();
    o->setFlags(ObjectFlags::HasUpdate, 0);
    EXPECT_TRUE(manager().isInUpdateList(o));
    o->setFlags(0, ObjectFlags::HasUpdate);
    EXPECT_FALSE(manager().isInUpdateList(o));

    o->setName("Tank");
    EXPECT_TRUE(o->flags & ObjectFlags::IsNamed);
    EXPECT_EQ(manager().findObjectByName("tank"), o);
    // Renaming has to drop the old entry, otherwise "tank" would still lead to this object.
    o->setName("Jeep");
    EXPECT_EQ(manager().findObjectByName("tank"), nullptr);
    EXPECT_EQ(manager().findObjectByName("JEEP"), o);
}

TEST_F(ObjectTest, RemovingTheSecondOfTwoSameNamedObjectsKeepsTheFirst)
{
    PlayerObject* first = makeObject("gate");
    PlayerObject* second = makeObject("GATE");
    EXPECT_EQ(manager().findObjectByName("gate"), first);
    // Both objects share one key, as case does not count. The entry belongs to the first, so
    // taking the name from the second must not erase it.
    second->setFlags(0, ObjectFlags::IsNamed);
    EXPECT_EQ(manager().findObjectByName("gate"), first);
}

TEST_F(ObjectTest, GeneralComponentKeepsTheFirstDedicatedTakesTheLast)
{
    PlayerObject* o = makeObject();
    auto* a = new Part(ComponentId::Armor);
    auto* b = new Part(ComponentId::Armor);
    EXPECT_TRUE(o->setComponent(ComponentId::Armor, a));
    // A refused component gets no reference from the object, so b stays at 1 and remains the
    // caller's to release.
    EXPECT_FALSE(o->setComponent(ComponentId::Armor, b)); // refused, not taken
    EXPECT_EQ(o->getComponent(ComponentId::Armor, ComponentId::Armor), a);
    // One reference from creation and one held by the object.
    EXPECT_EQ(a->getRefCount(), 2u);
    EXPECT_EQ(b->getRefCount(), 1u);
    EXPECT_EQ(a->owner, o);

    auto* r1 = new Part(ComponentId::ResponsePhysics);
    auto* r2 = new Part(ComponentId::ResponsePhysics);
    EXPECT_TRUE(o->setComponent(ComponentId::ResponsePhysics, r1));
    EXPECT_TRUE(o->setComponent(ComponentId::ResponsePhysics, r2));
    // The replaced component loses the object's reference and is back at the one from creation.
    EXPECT_EQ(r1->getRefCount(), 1u);
    EXPECT_EQ(o->getComponent(ComponentId::ResponsePhysics, ComponentId::ResponsePhysics), r2);
    // The first id picks the slot, the second the interface wanted from what is in it; an
    // interface the component does not answer gives null.
    EXPECT_EQ(o->getComponent(ComponentId::ResponsePhysics, IObjectComponent::IID), r2);
    EXPECT_EQ(o->getComponent(ComponentId::ResponsePhysics, 4242), nullptr);
    EXPECT_EQ(o->getComponent(ComponentId::Networkable, ComponentId::Networkable), nullptr);

    // Null empties the slot and counts as success, even where a second component would be refused.
    EXPECT_TRUE(o->setComponent(ComponentId::Armor, nullptr));
    EXPECT_EQ(a->getRefCount(), 1u);
    o->destroy(); // releases r2
    EXPECT_EQ(r2->getRefCount(), 1u);
    // The test still holds the creation reference of each part, which is why their counts could be
    // read after the object let go.
    for (Part* p : {a, b, r1, r2})
        p->release();
}

TEST_F(ObjectTest, GeometryComponentSetsHasGeometry)
{
    PlayerObject* o = makeObject();
    auto* g = new Part(ComponentId::Geometry);
    // HasGeometry mirrors the slot: set when a geometry goes in, cleared when null takes its
    // place.
    o->setComponent(ComponentId::Geometry, g);
    EXPECT_TRUE(o->flags & ObjectFlags::HasGeometry);
    EXPECT_TRUE(o->flags & ObjectFlags::RadiusChanged);
    o->setComponent(ComponentId::Geometry, nullptr);
    EXPECT_FALSE(o->flags & ObjectFlags::HasGeometry);
    g->release();
}

// What the segment queries read without asking the object: its geometry's collision parts
// and its AI unit part, in step with the components as they come and go.
TEST_F(ObjectTest, TheCollisionAndUnitPartsAreKeptInStepWithTheComponents)
{
    PlayerObject* o = makeObject();
    // True before any component is set: for an empty object the null pointers are already the
    // right answer.
    EXPECT_TRUE(o->partsCached);
    auto* colliding = new worldtest::TestGeometry;
    // Set before the geometry goes into the object, so that it already answers for collision when
    // its parts are looked up.
    colliding->collides = true;
    colliding->lodCount = 2;
    auto* plain = new worldtest::TestGeometry;
    auto* unit = new Part(ComponentId::AiUnitPart);
    o->setComponent(ComponentId::Geometry, colliding);
    EXPECT_EQ(o->cachedCollisionMesh, queryInterfaceAs<geom::ICollisionMesh>(colliding));
    EXPECT_EQ(o->cachedCollisionData, queryInterfaceAs<geom::ICollisionMeshData>(colliding));
    EXPECT_NE(o->cachedCollisionMesh, nullptr);
    o->setComponent(ComponentId::AiUnitPart, unit);
    EXPECT_EQ(o->cachedAiUnitPart, unit);

    o->setComponent(ComponentId::Geometry, plain); // a geometry without collision
    EXPECT_EQ(o->cachedCollisionMesh, nullptr);
    EXPECT_EQ(o->cachedCollisionData, nullptr);
    // The colliding geometry goes back in first, so the next line tests clearing by null and not a
    // pointer that was null already.
    o->setComponent(ComponentId::Geometry, colliding);
    o->setComponent(ComponentId::Geometry, nullptr);
    EXPECT_EQ(o->cachedCollisionMesh, nullptr);
    o->setComponent(ComponentId::AiUnitPart, nullptr);
    EXPECT_EQ(o->cachedAiUnitPart, nullptr);
    colliding->release();
    plain->release();
    unit->release();
}

TEST_F(ObjectTest, RemoveTwiceQueuesOnceAndTheManagerDestroysIt)
{
    PlayerObject* o = makeObject();
    const u32 id = o->getObjectId();
    // The queue is compared with its earlier size, so entries already waiting do not matter.
    const std::size_t queued = manager().getRemovalQueueSize();
    o->remove();
    o->remove();
    // The second call finds the object already removed and must not queue it again, or it would be
    // processed twice.
    EXPECT_EQ(manager().getRemovalQueueSize(), queued + 1);
    EXPECT_TRUE(o->isRemoved());
    EXPECT_TRUE(o->flags & ObjectFlags::IsDisabled);
    EXPECT_EQ(o->getRadius(), 0.0f);
    manager().processRemovals();
    EXPECT_EQ(manager().getObjectById(id), nullptr);
}

TEST_F(ObjectTest, DestroyGivesTheWorldsReferenceUpOnce)
{
    PlayerObject* o = makeObject();
    o->addRef(); // another holder
    o->destroy();
    // The count was 2, the world's reference and the added one; destroy() gives up the world's.
    EXPECT_EQ(o->getRefCount(), 1u);
    o->destroy();
    // The flag checked next is cleared by then, so a second destroy() has no reference left to
    // give up and the count stays at 1.
    EXPECT_EQ(o->getRefCount(), 1u);
    EXPECT_FALSE(o->flags & ObjectFlags::DestroyWhenRemoved);
    // Still registered until the last reference goes; ids restart meanwhile.
    manager().removeAllObjects();
    // The world's reference is gone already, so clearing the world must not take the one the other
    // holder still has.
    EXPECT_EQ(o->getRefCount(), 1u);
    PlayerObject* next = makeObject();
    EXPECT_EQ(next->getObjectId(), o->getObjectId());
    o->release();
    // Both objects have had the same id, so the last release of the older one must not take the
    // newer one's entry out of the manager.
    EXPECT_EQ(manager().getObjectById(next->getObjectId()), next);
}

TEST_F(ObjectTest, RemovedObjectWithoutDestroyWhenRemovedStays)
{
    PlayerObject* o = makeObject();
    // Without this flag the removal is still queued and processed, but the object keeps its place
    // in the manager.
    o->setFlags(0, ObjectFlags::DestroyWhenRemoved);
    o->remove();
    manager().processRemovals();
    EXPECT_EQ(manager().getObjectById(o->getObjectId()), o);
}

TEST_F(ObjectTest, InitTakesItsFlagsFromTheTemplate)
{
    // With no template flags init() turns on all three bits: 0x2 + 0x40 + 0x800 = 0x842. Each flag
    // here takes one away: 0x842 - 0x2 = 0x840, 0x842 - 0x800 = 0x42, 0x842 - 0x40 = 0x802.
    // CreateVisibleInEditor clears the editor bit, despite its name.
    const struct
    {
        const char* name;
        u32 templateFlags;
        u32 expected; // of visible 0x2, editor 0x40, grid 0x800
    } cases[] = {
        {"plain", 0, 0x842},
        {"invisible", TemplateFlags::CreateInvisible, 0x840},
        {"notInGrid", TemplateFlags::CreateNotInGrid, 0x42},
        {"editorHidden", TemplateFlags::CreateVisibleInEditor, 0x802},
    };
    for (const auto& c : cases)
    {
        IObjectTemplate* t = templates().createTemplateByTypeName("TestBox", c.name);
        ASSERT_NE(t, nullptr);
        t->setFlags(c.templateFlags, 0);
        IObject* o = t->createObject();
        ASSERT_NE(o, nullptr);
        o->init();
        EXPECT_EQ(o->flags & 0x842u, c.expected) << c.templateFlags;
        EXPECT_TRUE(t->getFlags() & TemplateFlags::TemplateHasBeenUsed);
        // The flag alone is not enough: the object has to be in a grid exactly when its grid bit
        // is set.
        EXPECT_EQ(manager().isInGrid(o), bool(c.expected & 0x800));
    }
}

TEST_F(ObjectTest, LeafRefusesTreeOperationsWithALogLine)
{
    // Has to exist before the calls below, as it collects the lines they log.
    testsupport::LogCapture log;
    ObjectStandard* leaf = new (std::nothrow) ObjectStandard;
    PlayerObject* other = makeObject();
    leaf->addChild(other);
    leaf->removeChild(other);
    leaf->addSibling(other);
    leaf->removeSibling(other);
    leaf->setParent(other);
    // One line per refused call, in the order of the calls.
    EXPECT_EQ(log.texts(), (std::vector<std::string>{"TRIED TO ADD CHILD FOR A NON COMPOSITE OBJECT",
                                                     "TRIED TO REMOVE CHILD FOR A NON COMPOSITE OBJECT",
                                                     "TRIED TO ADD SIBLING FOR A NON COMPOSITE OBJECT",
                                                     "TRIED TO REMOVE SIBLING FOR A NON COMPOSITE OBJECT",
                                                     "TRIED TO SET PARENT FOR A NON COMPOSITE OBJECT"}));
    // The refused calls have changed nothing: no child, no parent, and the leaf is its own root.
    EXPECT_EQ(leaf->getFirstChild(), nullptr);
    EXPECT_EQ(leaf->getParent(), nullptr);
    EXPECT_EQ(leaf->getRootParent(), leaf);
    EXPECT_EQ(*leaf->getLocalMatrix(), Mat4::identity());
}

TEST_F(ObjectTest, RegistryCreatesThePlainClasses)
{
    const struct
    {
        u32 classId;
        bool composite;
    } cases[] = {{50041, false}, {50051, true}, {50061, true}};
    for (const auto& c : cases)
    {
        IObject* o = interfaceCast<IObject>(classRegistry().createInstance(c.classId, IObject::IID));
        ASSERT_NE(o, nullptr) << c.classId;
        EXPECT_EQ(o->getTemplate(), nullptr);
        // The cast tells the leaf class from the two that can have children; 50061 is the id
        // PlayerObject reports.
        EXPECT_EQ(dynamic_cast<CompositeObject*>(o) != nullptr, c.composite);
        // A known class asked for an interface it does not answer yields null, not an object of
        // the wrong kind.
        EXPECT_EQ(classRegistry().createInstance(c.classId, 4242), nullptr);
    }
}
} // namespace
