/*
 * Checks what linking and unlinking objects does to a tree: parent and sibling links, transforms,
 * flags, grid membership, radius, the cached root and removal. The tests build a tree of two to
 * four levels or a row of siblings, change one link or transform, and read the effect back through
 * the getters. The response test swaps in a recording response manager and counts the rebuild
 * marks on each part. An object holds its matrix relative to its parent while linked and relative
 * to the world while it is a root, and many of the checks turn on that switch.
 */
#include "WorldTestSupport.h"

#include "ResponseRecorders.h"
#include "support/LogCapture.h"
#include "world/IObject.h"

#include <cmath>

using namespace vesk::tyr3;
using namespace vesk::tyr3::world;

namespace
{
using ObjectTreeTest = worldtest::WorldFixture;

// Row 3 holds the translation, with w = 1. It is written after setRotation, so the position stands
// whatever that call does to the row. The angle is in degrees and goes in the first component.
Mat4 turnedAndPlaced(float yawDegrees, const Vec3& position)
{
    Mat4 m = Mat4::identity();
    m.setRotation(Vec3(yawDegrees, 0, 0));
    m.rows[3] = Vec4(position, 1.0f);
    return m;
}

// Compares with a tolerance because matrices that went through a parent and back carry rounding
// errors. The row and column are printed on failure to point at the differing element.
void expectNear(const Mat4& a, const Mat4& b)
{
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(a.rows[r][c], b.rows[r][c], 1e-4f) << r << "," << c;
}

// Objects with response components of their own, and the manager in the singleton's place.
class ResponseTreeTest : public worldtest::WorldFixture
{
protected:
    // Hands the response back through the reference, so that a test can read its mark counters
    // after each change to the tree.
    PlayerObject* body(const std::string& name, worldtest::MarkedResponse*& response)
    {
        PlayerObject* o = makeObject(name);
        response = worldtest::giveMarkedResponse(o);
        return o;
    }
    // This member hides the fixture's manager() function inside the class, so plain `manager` here
    // is the recorder and not the object manager. As a member of the derived class it is destroyed
    // before the base fixture.
    worldtest::RecordingResponseManager manager;
};

TEST_F(ResponseTreeTest, AChildIsNoBodyOfItsOwnAndItsRootsCollisionIsRebuilt)
{
    worldtest::MarkedResponse *rootResponse = nullptr, *turretResponse = nullptr, *gunResponse = nullptr;
    PlayerObject* root = body("tank", rootResponse);
    PlayerObject* turret = body("turret", turretResponse);
    PlayerObject* gun = body("gun", gunResponse);
    root->addChild(turret);
    turret->addChild(gun);
    // Each link takes just the newly added part out of the response manager. The tank is never
    // named, since it stays a root.
    EXPECT_EQ(manager.calls, (std::vector<std::string>{"remove turret", "remove gun"}));
    // The tree's root rebuilds for both (not the middle part), and each new part its own.
    EXPECT_EQ(rootResponse->geometryMarks, 2);
    EXPECT_EQ(rootResponse->chainMarks, 2);
    // The turret is the gun's direct parent, yet it gets no chain mark, and its one geometry mark
    // comes from its own linking.
    EXPECT_EQ(turretResponse->chainMarks, 0);
    EXPECT_EQ(turretResponse->geometryMarks, 1);
    EXPECT_EQ(gunResponse->geometryMarks, 1);

    // Only the call list is reset. The counters on the responses run on, so the root's marks go
    // from 2 to 3 with this one removal.
    manager.calls.clear();
    turret->removeChild(gun);
    EXPECT_EQ(manager.calls, std::vector<std::string>{"add gun"}) << "a body of its own again";
    EXPECT_EQ(rootResponse->geometryMarks, 3);
    EXPECT_EQ(rootResponse->chainMarks, 3);
    // One mark from being added and one from being removed.
    EXPECT_EQ(gunResponse->geometryMarks, 2);

    // A sibling further down the chain leaves the same way.
    worldtest::MarkedResponse* hatchResponse = nullptr;
    PlayerObject* hatch = body("hatch", hatchResponse);
    // The turret is still the first child, so the hatch is second in the chain and its removal has
    // to go past the turret. The calls are cleared after this line to leave only those of the
    // removal.
    root->addChild(hatch);
    manager.calls.clear();
    root->removeChild(hatch);
    EXPECT_EQ(manager.calls, std::vector<std::string>{"add hatch"});
}

// Adding does not keep the child's world position: the 100 on x is dropped and the local matrix
// becomes identity. Code that wants an offset has to set it after addChild.
TEST_F(ObjectTreeTest, AddedChildSitsAtItsParentsOrigin)
{
    PlayerObject* parent = makeObject();
    PlayerObject* child = makeObject();
    parent->setAbsoluteMatrix(turnedAndPlaced(30, Vec3(5, 6, 7)));
    child->setAbsolutePosition(Vec3(100, 0, 0));
    parent->addChild(child);
    EXPECT_EQ(child->getParent(), parent);
    EXPECT_EQ(parent->getFirstChild(), child);
    EXPECT_TRUE(parent->flags & ObjectFlags::HasChildren);
    EXPECT_FALSE(child->flags & ObjectFlags::IsRoot);
    EXPECT_FALSE(child->flags & ObjectFlags::AbsoluteTransform);
    EXPECT_EQ(*child->getLocalMatrix(), Mat4::identity());
    expectNear(*child->getAbsoluteMatrix(), *parent->getAbsoluteMatrix());
}

// The opposite of adding: on removal the world transform is carried over into the child, which
// then stands alone.
TEST_F(ObjectTreeTest, RemovedChildKeepsItsWorldTransform)
{
    PlayerObject* parent = makeObject();
    PlayerObject* child = makeObject();
    parent->setAbsoluteMatrix(turnedAndPlaced(90, Vec3(10, 0, 0)));
    parent->addChild(child);
    child->setLocalPosition(Vec3(0, 0, 5));
    // A copy, not the returned pointer, because the object's matrix may be rewritten by the
    // removal. The local 5 along z becomes 5 along x under the turned parent, so x is 10 + 5 = 15.
    const Mat4 world = *child->getAbsoluteMatrix();
    // Forward of a parent turned 90 degrees points along +x.
    EXPECT_NEAR(world.rows[3].x, 15.0f, 1e-4f);
    parent->removeChild(child);
    EXPECT_TRUE(child->flags & ObjectFlags::IsRoot);
    EXPECT_TRUE(child->flags & ObjectFlags::AbsoluteTransform);
    EXPECT_FALSE(parent->flags & ObjectFlags::HasChildren);
    expectNear(*child->getAbsoluteMatrix(), world);
    // Moving the old parent no longer moves it.
    parent->setAbsolutePosition(Vec3(-50, 0, 0));
    expectNear(*child->getAbsoluteMatrix(), world);
}

TEST_F(ObjectTreeTest, ChildLeavesTheGridWhenAddedAndReturnsWhenRemoved)
{
    PlayerObject* parent = makeObject();
    PlayerObject* child = makeObject();
    child->setFlags(ObjectFlags::IsInGrid, 0);
    // Without this check the next expectation could pass merely because the child had never been
    // in the grid.
    ASSERT_TRUE(manager().isInGrid(child));
    parent->addChild(child);
    EXPECT_FALSE(manager().isInGrid(child));
    parent->removeChild(child);
    EXPECT_TRUE(manager().isInGrid(child));
}

// Calling removeChild on an object that is not the parent still unlinks the child, and it is the
// real parent's child list that changes.
TEST_F(ObjectTreeTest, RemoveChildIsPassedToTheRealParent)
{
    PlayerObject* a = makeObject();
    PlayerObject* b = makeObject();
    PlayerObject* child = makeObject();
    a->addChild(child);
    b->removeChild(child);
    EXPECT_EQ(child->getParent(), nullptr);
    EXPECT_EQ(a->getFirstChild(), nullptr);
    // Null is accepted; the test only needs the call to return.
    b->removeChild(nullptr);
}

TEST_F(ObjectTreeTest, SiblingChainKeepsInsertionOrderAndRelinks)
{
    PlayerObject* parent = makeObject();
    PlayerObject* a = makeObject();
    PlayerObject* b = makeObject();
    PlayerObject* c = makeObject();
    for (PlayerObject* o : {a, b, c})
        parent->addChild(o);
    EXPECT_EQ(parent->getFirstChild(), a);
    EXPECT_EQ(a->getNextSibling(), b);
    EXPECT_EQ(b->getNextSibling(), c);
    // Taking out the middle one must join its neighbours. The HasChildren flag stays, as two
    // children are left.
    parent->removeChild(b);
    EXPECT_EQ(a->getNextSibling(), c);
    EXPECT_EQ(b->getParent(), nullptr);
    EXPECT_TRUE(parent->flags & ObjectFlags::HasChildren);
    // A second append would put a behind c and could close the chain into a loop, so both ends are
    // checked afterwards.
    parent->addChild(a); // already a child: nothing
    EXPECT_EQ(a->getNextSibling(), c);
    EXPECT_EQ(c->getNextSibling(), nullptr);
}

TEST_F(ObjectTreeTest, SiblingNotInTheChainIsLoggedAndNothingChanges)
{
    testsupport::LogCapture log;
    PlayerObject* parent = makeObject();
    PlayerObject* a = makeObject();
    PlayerObject* stranger = makeObject();
    parent->addChild(a);
    // addChild logs messages of its own for objects without physics nodes. They are dropped here
    // so that the exact comparison sees only removeSibling's message.
    log.clear();
    a->removeSibling(stranger);
    EXPECT_EQ(log.texts(),
              std::vector<std::string>{"RemoveChild/Sibling: The child or sibling can not be find:"});
    EXPECT_EQ(parent->getFirstChild(), a);
}

// A single addChild logs the message twice, but the missing nodes do not stop the link from being
// made.
TEST_F(ObjectTreeTest, MissingPhysicsNodesAreLoggedAndTheTreeStillForms)
{
    testsupport::LogCapture log;
    PlayerObject* parent = makeObject();
    PlayerObject* child = makeObject();
    parent->addChild(child);
    EXPECT_EQ(log.texts(), (std::vector<std::string>{"No physicsNodeComp!", "No physicsNodeComp!"}));
    EXPECT_EQ(child->getParent(), parent);
}

TEST_F(ObjectTreeTest, CompositeRadiusCoversItsChildren)
{
    PlayerObject* parent = makeObject();
    PlayerObject* child = makeObject();
    parent->addChild(child);
    child->setLocalPosition(Vec3(3, 4, 0));
    child->setFlags(ObjectFlags::RadiusDirty, 0); // let it compute: no geometry gives 0
    // Child radius 0 without geometry: the parent's is the child's distance.
    EXPECT_FLOAT_EQ(parent->getRadius(), 5.0f);
    // Reading the radius is what clears the dirty bit, so this check has to follow getRadius.
    EXPECT_FALSE(parent->flags & ObjectFlags::RadiusDirty);
}

// No dirty bit is set by hand here, so the right value has to come from addChild, setLocalPosition
// and getRadius alone, across two levels.
TEST_F(ObjectTreeTest, CompositeRadiusAddsTheChildRadius)
{
    PlayerObject* parent = makeObject();
    PlayerObject* child = makeObject();
    PlayerObject* grandChild = makeObject();
    parent->addChild(child);
    child->addChild(grandChild);
    grandChild->setLocalPosition(Vec3(0, 1, 0));
    child->setLocalPosition(Vec3(3, 4, 0));
    // The child's radius is 1 (its own child one unit away); the parent's 5 + 1.
    EXPECT_FLOAT_EQ(parent->getRadius(), 6.0f);
}

TEST_F(ObjectTreeTest, AbsoluteMatrixOfAChildRoundTripsThroughAnyParent)
{
    PlayerObject* parent = makeObject();
    PlayerObject* child = makeObject();
    // The parent is both turned and moved, so a wrong multiplication order or a missing inverse
    // would show. An identity parent would hide either.
    parent->setAbsoluteMatrix(turnedAndPlaced(37, Vec3(3, -2, 8)));
    parent->addChild(child);
    const Mat4 target = turnedAndPlaced(-120, Vec3(-4, 9, 1));
    child->setAbsoluteMatrix(target);
    expectNear(*child->getAbsoluteMatrix(), target);
    child->setAbsolutePosition(Vec3(1, 1, 1));
    const Vec3 p = *child->getAbsolutePosition();
    EXPECT_NEAR(p.x, 1.0f, 1e-4f);
    EXPECT_NEAR(p.y, 1.0f, 1e-4f);
    EXPECT_NEAR(p.z, 1.0f, 1e-4f);
}

TEST_F(ObjectTreeTest, MovingARootMovesEveryDescendant)
{
    PlayerObject* root = makeObject();
    PlayerObject* child = makeObject();
    PlayerObject* grandChild = makeObject();
    root->addChild(child);
    child->addChild(grandChild);
    child->setLocalPosition(Vec3(1, 0, 0));
    grandChild->setLocalPosition(Vec3(0, 1, 0));
    // This read comes before the root moves, so a cached position that is not refreshed would show
    // up in the second read. Exact comparison works because there is no rotation and the numbers
    // are whole.
    EXPECT_EQ(*grandChild->getAbsolutePosition(), Vec3(1, 1, 0));
    root->setAbsolutePosition(Vec3(10, 10, 10));
    EXPECT_EQ(*grandChild->getAbsolutePosition(), Vec3(11, 11, 10));
    EXPECT_TRUE(root->flags & ObjectFlags::Moved);
}

// The child's bit has to follow three events: linking to a dynamic parent, a change of the
// parent's flag, and unlinking.
TEST_F(ObjectTreeTest, DynamicParentMarksItsChildren)
{
    PlayerObject* root = makeObject();
    PlayerObject* child = makeObject();
    root->setFlags(ObjectFlags::IsDynamic, 0);
    root->addChild(child);
    EXPECT_TRUE(child->flags & ObjectFlags::InDynamicParent);
    root->setFlags(0, ObjectFlags::IsDynamic);
    EXPECT_FALSE(child->flags & ObjectFlags::InDynamicParent);
    // The root is made dynamic again so that the removal itself has to clear the child's bit;
    // otherwise it would already be clear.
    root->setFlags(ObjectFlags::IsDynamic, 0);
    root->removeChild(child);
    EXPECT_FALSE(child->flags & ObjectFlags::InDynamicParent);
}

TEST_F(ObjectTreeTest, RootParentIsCachedOnEveryLevelAndCleared)
{
    PlayerObject* a = makeObject();
    PlayerObject* b = makeObject();
    PlayerObject* c = makeObject();
    PlayerObject* d = makeObject();
    a->addChild(b);
    b->addChild(c);
    c->addChild(d);
    // These reads fill the caches below a before the move; without them there would be nothing
    // stale to clear.
    EXPECT_EQ(d->getRootParent(), a);
    EXPECT_EQ(c->getRootParent(), a);
    // Moving b's subtree under another root: the caches below it are cleared.
    PlayerObject* other = makeObject();
    // b is still a child of a here. addChild moves it over without a removeChild first.
    other->addChild(b);
    EXPECT_EQ(d->getRootParent(), other);
    EXPECT_EQ(a->getRootParent(), a);
}

TEST_F(ObjectTreeTest, DestroyTakesTheWholeTreeDown)
{
    PlayerObject* root = makeObject();
    PlayerObject* child = makeObject();
    PlayerObject* grandChild = makeObject();
    root->addChild(child);
    child->addChild(grandChild);
    // The ids are taken before destroy, so the check needs only the manager's lookup and does not
    // touch the objects again.
    const u32 ids[] = {root->getObjectId(), child->getObjectId(), grandChild->getObjectId()};
    root->destroy();
    for (u32 id : ids)
        EXPECT_EQ(manager().getObjectById(id), nullptr);
}

TEST_F(ObjectTreeTest, RemovingAChildFirstLeavesItsParent)
{
    PlayerObject* root = makeObject();
    PlayerObject* child = makeObject();
    root->addChild(child);
    // remove() unlinks the child at once, but the object can still be read until processRemovals
    // runs.
    child->remove();
    EXPECT_EQ(root->getFirstChild(), nullptr);
    EXPECT_TRUE(child->isRemoved());
    manager().processRemovals();
    EXPECT_EQ(manager().getObjectById(root->getObjectId()), root);
}

TEST_F(ObjectTreeTest, RemoveAllObjectsRestartsIds)
{
    PlayerObject* root = makeObject();
    root->addChild(makeObject());
    manager().removeAllObjects();
    EXPECT_TRUE(manager().getObjects()->empty());
    // The first id is 1, not 0, and counting starts there again once the manager is emptied.
    EXPECT_EQ(makeObject()->getObjectId(), 1u);
}
} // namespace
