// Behaviour targets (an AI object by handle, a danger report by pointer) and the point object
// that stands in for a unit entry.
#include "FireTestSupport.h"

#include "ai/AiPointObject.h"
#include "ai/behaviours/BehaviourTarget.h"

#include <gtest/gtest.h>

#include <memory>

namespace targettest
{
namespace
{
using namespace firetest;

// The tests file entries in the AI handle table and check that targets look up their referent at
// each call instead of storing a position. An ObjectTarget goes through the table, so releasing or
// emptying a slot turns its referent null. A PositionTarget reads the danger report it points to,
// which therefore has to outlive it. Both are used through the same BehaviourTarget calls, and
// equality is decided by kind and live referent. The point object is filed in the same table and
// answers the unit-entry calls as a bare place.
class BehaviourTargets : public aitest::AiFixture
{
};

TEST_F(BehaviourTargets, ObjectTargetsResolveOnlyCurrentHandlesOfFilledSlots)
{
    Filed live;
    live->position = Vec3(3.0f, 4.0f, 5.0f);
    Filed gone;
    // The old handle is kept while its entry is released and a new one inserted. Should the table
    // use the slot again, the generation must keep the old handle from reaching the newer entry.
    // gone takes over the new handle and entry so that they still belong together.
    const AiHandle stale = gone.handle;
    aiHandleTable()->release(gone.handle);
    gone.handle = aiHandleTable()->insert(gone.entry = new FireEntry);
    Filed emptied;
    // Unlike the released handle, this one is still current; only the object behind it is missing.
    ASSERT_TRUE(aiHandleTable()->setObject(emptied.handle, nullptr));

    struct Case
    {
        const char* what;
        AiHandle handle;
        const void* referent;
    };
    // In the third row the upper half of the handle is the generation, 5, and the lower half the
    // slot, 0.
    const Case cases[] = {
        {"a live handle", live.handle, live.entry},
        {"handle 0", 0u, nullptr},
        {"slot 0 of a later generation", 0x00050000u, nullptr},
        {"no handle", NoAiHandle, nullptr},
        {"a released handle", stale, nullptr},
        {"a slot emptied under its handle", emptied.handle, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const ObjectTarget target(c.handle);
        EXPECT_TRUE(target.isObject());
        EXPECT_FALSE(target.isPosition());
        EXPECT_EQ(target.getReferent(), c.referent);
        // The preset -1 values show that a failed getPosition leaves its output untouched.
        Vec3 at(-1.0f, -1.0f, -1.0f);
        EXPECT_EQ(target.getPosition(at), c.referent != nullptr);
        EXPECT_EQ(at, c.referent ? Vec3(3.0f, 4.0f, 5.0f) : Vec3(-1.0f, -1.0f, -1.0f));
    }
    // The entry goes back into its slot, so that emptied ends the test with handle and object
    // matched as at the start.
    aiHandleTable()->setObject(emptied.handle, emptied.entry);
}

TEST_F(BehaviourTargets, EqualityNeedsTheSameKindAndTheSameLiveReferent)
{
    Filed a, b;
    DangerEvent event, other;
    const ObjectTarget onA(a.handle), alsoOnA(a.handle), onB(b.handle), onNothing(NoAiHandle),
        alsoOnNothing(NoAiHandle);
    const PositionTarget onEvent(&event), alsoOnEvent(&event), onOther(&other), empty, alsoEmpty;
    // An object target whose referent would compare equal to a report's pointer: kinds differ.
    const PositionTarget reportAtA(reinterpret_cast<const DangerEvent*>(a.entry));

    struct Case
    {
        const char* what;
        // References keep the derived types intact; copies into the base would lose them. The
        // targets above must outlive the table.
        const BehaviourTarget& left;
        const BehaviourTarget& right;
        bool equal;
    };
    // Two targets on nothing are never equal, so an empty target does not even equal itself. Code
    // that compares targets cannot rely on equals being reflexive.
    const Case cases[] = {
        {"two object targets on one live handle", onA, alsoOnA, true},
        {"object targets on two objects", onA, onB, false},
        {"two object targets on nothing", onNothing, alsoOnNothing, false},
        {"object against position", onA, reportAtA, false},
        {"position against object", reportAtA, onA, false},
        {"two position targets on one report", onEvent, alsoOnEvent, true},
        {"position targets on two reports", onEvent, onOther, false},
        {"two empty position targets", empty, alsoEmpty, false},
        {"an empty position target against itself", empty, empty, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.left.equals(c.right), c.equal);
    }
}

TEST_F(BehaviourTargets, PositionTargetsReadTheirReportWhenAsked)
{
    DangerEvent event;
    event.position = Vec3(1.0f, 2.0f, 3.0f);
    const PositionTarget target(&event);
    EXPECT_TRUE(target.isPosition());
    EXPECT_FALSE(target.isObject());
    EXPECT_EQ(target.getReferent(), &event);
    Vec3 at;
    ASSERT_TRUE(target.getPosition(at));
    EXPECT_EQ(at, Vec3(1.0f, 2.0f, 3.0f));
    // The report is changed after the target was made, and the next call must see the new place.
    event.position = Vec3(7.0f, 8.0f, 9.0f);
    ASSERT_TRUE(target.getPosition(at));
    EXPECT_EQ(at, Vec3(7.0f, 8.0f, 9.0f));

    const PositionTarget empty;
    at = Vec3(5.0f, 5.0f, 5.0f);
    EXPECT_FALSE(empty.getPosition(at));
    EXPECT_EQ(at, Vec3(5.0f, 5.0f, 5.0f));
    EXPECT_EQ(empty.getReferent(), nullptr);
}

TEST_F(BehaviourTargets, TargetsAreDeletedThroughTheirInterface)
{
    std::unique_ptr<BehaviourTarget> held = std::make_unique<ObjectTarget>(NoAiHandle);
    // The assignment deletes the first target through a BehaviourTarget pointer, which needs a
    // virtual destructor.
    held = std::make_unique<PositionTarget>();
    EXPECT_TRUE(held->isPosition());
}

TEST_F(BehaviourTargets, PointObjectIsAPlaceWithoutComponents)
{
    auto* point = new AiPointObject(Vec3(10.0f, 2.0f, -4.0f), 1, 1u << ITAir);
    const AiHandle handle = aiHandleTable()->insert(point);
    ASSERT_EQ(lookupAiHandle(handle), point);

    EXPECT_EQ(point->getKind(), 2);
    EXPECT_EQ(point->getSide(), 1);
    EXPECT_TRUE(point->hasInformationType(ITAir));
    EXPECT_EQ(point->getComponentMask(), 64u);
    EXPECT_EQ(point->getFreshness(), 1.0f);
    EXPECT_EQ(point->getFreshnessAt(1000.0f), 1.0f);
    EXPECT_EQ(point->getObjectTemplateName(), "");
    EXPECT_EQ(point->getUnit(), nullptr);
    // The point is filed under a live handle but does not know it, so the test has to keep the
    // handle for the release.
    EXPECT_EQ(point->getHandle(), NoAiHandle);
    EXPECT_TRUE(point->isPrimary());
    EXPECT_EQ(point->getPrimaryEntry(0), NoAiHandle);
    EXPECT_EQ(point->getPartIndex(), -1);
    EXPECT_FALSE(point->getSpawnFlag());
    EXPECT_EQ(point->getSpawnerCarrierEntry(1), NoAiHandle);
    // The iterator starts at 5 to show that both calls write -1 into it and end a walk over
    // secondary entries at once.
    i32 iterator = 5;
    EXPECT_EQ(point->firstSecondaryEntry(iterator, 1), NoAiHandle);
    EXPECT_EQ(iterator, -1);
    iterator = 5;
    EXPECT_EQ(point->nextSecondaryEntry(iterator, 1), NoAiHandle);
    EXPECT_EQ(iterator, -1);

    TestPhysical physical(point, CSTInfantry);
    for (i32 n = 0; n < AiUnitEntry::ComponentCount; ++n)
    {
        EXPECT_EQ(point->getComponent(n), nullptr);
        EXPECT_FALSE(point->removeComponent(n));
    }
    // The component lives on the stack, so the point must refuse it and keep its slot empty.
    EXPECT_FALSE(point->addComponent(&physical));
    EXPECT_EQ(point->getComponent(0), nullptr);

    Vec3 facing;
    point->getDirection(facing);
    EXPECT_EQ(facing, Vec3(1.0f, 0.0f, 0.0f));
    point->position = Vec3(1.0f, 0.0f, 1.0f);
    EXPECT_EQ(point->getPosition(), Vec3(1.0f, 0.0f, 1.0f));
    // Row 3 of the transform carries the translation and follows the public position field. Row 0
    // is (0, 0, 1), so the rotation is not the identity.
    EXPECT_EQ(point->getTransform()[3].xyz(), Vec3(1.0f, 0.0f, 1.0f));
    EXPECT_EQ(point->getTransform()[0].xyz(), Vec3(0.0f, 0.0f, 1.0f));
    EXPECT_EQ(point->getClearanceAlong(Vec3()), point->getHeightAboveSurface());

    // After the release the test asks only whether the handle is dead and no longer touches point.
    aiHandleTable()->release(handle);
    EXPECT_EQ(lookupAiHandle(handle), nullptr);
}
} // namespace
} // namespace targettest
