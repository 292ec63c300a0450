// The tree walks: which objects each walk reaches (stopping at vehicles and soldiers unless
// asked for the whole tree), the state and hidden flag they set and the networkable marks
// they clear.
#include "ReplicationFakes.h"

#include "net/replication/ObjectTreeWalks.h"

using namespace reptest;

namespace
{
// An object that records its update calls.
class UpdateRecorder final : public FakeObject
{
public:
    using FakeObject::FakeObject;
    void update(float dt, u32 mode) override { updates.push_back({dt, mode}); }
    std::vector<std::pair<float, u32>> updates;

private:
    // Private, so an instance cannot live on the stack or be deleted through this type.
    ~UpdateRecorder() override = default;
};

class TreeWalkTest : public RegistryFixture
{
protected:
    // root -> {part -> {wheel}, vehicle (control object) -> {seat}}
    TreeWalkTest()
    {
        root = make(makeTemplate(38001, "base"));
        part = make(makeTemplate(38014, "part"), root);
        wheel = make(makeTemplate(38014, "wheel"), part);
        // The class id makes this a control object for the walks, which then leave out both it and
        // the seat below it.
        vehicle = make(makeTemplate(world::IPlayerControlObject::TemplateClassId, "tank"), root, 1);
        seat = make(makeTemplate(38014, "seat"), vehicle);
    }
    // Same order as the members: root, part, wheel, vehicle, seat.
    std::vector<u32> states()
    {
        return {root->state, part->state, wheel->state, vehicle->state, seat->state};
    }

    FakeObject *root, *part, *wheel, *vehicle, *seat;
};

TEST_F(TreeWalkTest, DeactivationStopsAtControlObjectsUnlessAllAndActivationUndoesIt)
{
    deactivateObjectTree(root, false);
    // 10 is the deactivated state. The walk ends at the vehicle, so the seat keeps 0 although it
    // is no control object itself.
    EXPECT_EQ(states(), (std::vector<u32>{10, 10, 10, 0, 0}));
    activateObjectTree(root, false);
    EXPECT_EQ(states(), (std::vector<u32>{0, 0, 0, 0, 0}));
    deactivateObjectTree(root, true);
    EXPECT_EQ(states(), (std::vector<u32>{10, 10, 10, 10, 10}));
    EXPECT_TRUE(isObjectDeactivated(seat));
    // Only exactly 10 counts as deactivated; the neighbouring 11 does not, and a null object gives
    // false.
    seat->state = 11;
    EXPECT_FALSE(isObjectDeactivated(seat));
    EXPECT_FALSE(isObjectDeactivated(nullptr));
}

TEST_F(TreeWalkTest, ClearingMarksFollowsTheActivationRule)
{
    for (FakeObject* o : {root, part, wheel, vehicle, seat})
        net(o)->mark = 1;
    clearNetworkableMarkInTree(root, false);
    EXPECT_EQ(net(wheel)->mark, 0);
    // The vehicle keeps its mark until the walk is asked for the whole tree.
    EXPECT_EQ(net(vehicle)->mark, 1);
    clearNetworkableMarkInTree(root, true);
    EXPECT_EQ(net(seat)->mark, 0);
    resetObjectTree(root, true); // no physics: nothing to do, nothing breaks
}

TEST_F(TreeWalkTest, ShowAndHideActOnRootsAndControlObjectsOnly)
{
    hideObject(root);
    hideObject(vehicle);
    // The part is neither a root nor a control object, so the call leaves its flag alone.
    hideObject(part);
    EXPECT_NE(root->flags & world::ObjectFlags::IsDisabled, 0u);
    EXPECT_NE(vehicle->flags & world::ObjectFlags::IsDisabled, 0u);
    EXPECT_EQ(part->flags & world::ObjectFlags::IsDisabled, 0u);
    showObject(root);
    showObject(vehicle);
    EXPECT_EQ(root->flags & world::ObjectFlags::IsDisabled, 0u);
    EXPECT_EQ(vehicle->flags & world::ObjectFlags::IsDisabled, 0u);
}

TEST_F(TreeWalkTest, UpdatesGoToListedObjectsAndSkipDisabledChildrenEvenWithAll)
{
    FakeTemplate* plain = makeTemplate(38014, "plain");
    FakeTemplate* soldierClass = makeTemplate(SoldierClassId, "soldier");
    auto recorder = [&](world::IObjectTemplate* t, FakeObject* parent)
    {
        auto* o = new UpdateRecorder(t);
        // Hands the new object to the fixture's list of owned objects, so the test does not delete
        // it.
        owned.push_back(static_cast<world::IObject*>(o));
        if (parent) parent->addChild(o);
        // Bit 12 marks an object as listed for updates; without it the object's own update is
        // skipped.
        o->flags |= 1u << 12;
        o->flags &= ~world::ObjectFlags::IsDisabled;
        return o;
    };
    UpdateRecorder* top = recorder(plain, nullptr);
    UpdateRecorder* child = recorder(plain, top);
    UpdateRecorder* soldier = recorder(soldierClass, top);
    UpdateRecorder* disabled = recorder(plain, top);
    disabled->flags |= world::ObjectFlags::IsDisabled;
    UpdateRecorder* unlisted = recorder(plain, top);
    unlisted->flags &= ~(1u << 12);
    // Hangs below an object that gets no update itself. It must still be reached, because a
    // missing list bit skips one object and not its subtree.
    UpdateRecorder* grandchild = recorder(plain, unlisted);

    updateObjectTree(top, 0.5f, 3, false);
    EXPECT_EQ(top->updates.size(), 1u);
    EXPECT_EQ(child->updates, (std::vector<std::pair<float, u32>>{{0.5f, 3}}));
    EXPECT_TRUE(soldier->updates.empty());
    EXPECT_TRUE(disabled->updates.empty());
    EXPECT_TRUE(unlisted->updates.empty());
    EXPECT_EQ(grandchild->updates.size(), 1u);

    // Asking for the whole tree lifts the stop at soldiers but not the disabled flag.
    updateObjectTree(top, 0.5f, 3, true);
    EXPECT_EQ(soldier->updates.size(), 1u);
    EXPECT_TRUE(disabled->updates.empty());
}

TEST_F(TreeWalkTest, DeepTreesAreWalkedWithoutRecursion)
{
    FakeTemplate* plain = makeTemplate(38014, "link");
    FakeObject* top = make(plain);
    FakeObject* at = top;
    // Builds a chain 20000 levels deep, with each link the only child of the one before. A walk
    // calling itself would need a stack frame per level; checking the last link shows that the end
    // was reached.
    for (int i = 0; i < 20000; ++i)
        at = make(plain, at, -1, nullptr, false);
    deactivateObjectTree(top, false);
    EXPECT_TRUE(isObjectDeactivated(at));
}
} // namespace
