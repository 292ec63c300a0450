/*
 * Drives the object manager through its update walk, its delayed messages, and the making and
 * destroying of objects. Recorder objects write what happens to them into a journal, which a test
 * compares with the expected order after an update. Hooks inside a Recorder let a test change the
 * manager's lists while it is walking them, where the order rules are easiest to break. One update
 * call delivers due messages, steps the objects of the given group and destroys those removed
 * before.
 */
#include "WorldTestSupport.h"

#include "support/LogCapture.h"
#include "world/IObject.h"

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

using namespace vesk::tyr3;
using namespace vesk::tyr3::world;

namespace
{
// What the recording objects saw, in order: "u<id>", "f<id>", "m<id>:<message>".
std::vector<std::string>* journal = nullptr;

std::string tag(char kind, u32 id)
{
    std::string text(1, kind);
    text += std::to_string(id);
    return text;
}
std::string messageTag(u32 id, u32 message)
{
    std::string text = tag('m', id);
    text += ':';
    text += std::to_string(message);
    return text;
}

// An object that records its steps and messages and may run a hook in its update.
class Recorder final : public PlayerObject
{
public:
    Recorder() : PlayerObject(nullptr) {}
    void update(float, u32) override
    {
        // Written before the hook runs, because the hook may change or destroy objects and the
        // journal has to show the order of the calls.
        journal->push_back(tag('u', getObjectId()));
        if (onUpdate) onUpdate(this);
    }
    void frameUpdate(float) override { journal->push_back(tag('f', getObjectId())); }
    void handleMessage(u32 message, u32) override
    {
        journal->push_back(messageTag(getObjectId(), message));
        if (onMessage) onMessage(this);
    }
    std::function<void(Recorder*)> onUpdate;
    std::function<void(Recorder*)> onMessage;
};

class ObjectManagerTest : public worldtest::WorldFixture
{
protected:
    // The recorders reach the journal through a global pointer, so it must point at this test's
    // vector before the first of them runs.
    ObjectManagerTest() { journal = &seen; }
    ~ObjectManagerTest() override { journal = nullptr; }

    // Ids rise in the order of the calls, which the expected orders rely on. With HasUpdate the
    // object enters the update list at once; with 0 it stays out of it.
    Recorder* make(u32 setFlags = ObjectFlags::HasUpdate)
    {
        auto* r = new (std::nothrow) Recorder;
        r->setFlags(setFlags, 0);
        return r;
    }
    // Hands over the entries and leaves the journal empty, so the next take shows only what came
    // after.
    std::vector<std::string> take()
    {
        std::vector<std::string> r;
        r.swap(seen);
        return r;
    }
    static std::string u(IObject* o) { return tag('u', o->getObjectId()); }
    static std::string m(IObject* o, u32 message) { return messageTag(o->getObjectId(), message); }

    std::vector<std::string> seen;
};

using Journal = std::vector<std::string>;

TEST_F(ObjectManagerTest, UpdateStepsTheGroupInAscendingIdWhateverTheJoiningOrder)
{
    Recorder* a = make(0);
    Recorder* b = make(0);
    Recorder* c = make(0);
    Recorder* d = make(0);
    Recorder* e = make(0);
    // They join as d, a, c, e, b, but the walk goes by id. c waits for group 10 and e is disabled,
    // so group 0 steps a, b and d.
    for (Recorder* r : {d, a, c, e, b})
        r->setFlags(ObjectFlags::HasUpdate, 0);
    c->setUpdateGroup(10);
    e->setFlags(ObjectFlags::IsDisabled, 0);
    manager().update(0.1f, 0, 3);
    EXPECT_EQ(take(), (Journal{u(a), u(b), u(d)}));
    manager().update(0.1f, 10, 3);
    EXPECT_EQ(take(), (Journal{u(c)}));
}

TEST_F(ObjectManagerTest, ObjectLeavingTheUpdateListInItsUpdateKeepsTheWalkGoing)
{
    Recorder* a = make();
    Recorder* b = make();
    Recorder* c = make();
    // b leaves the list while the walk stands on it; c must still be stepped, neither skipped nor
    // stepped twice.
    b->onUpdate = [](Recorder* self) { self->setFlags(0, ObjectFlags::HasUpdate); };
    manager().update(0.1f, 0, 3);
    EXPECT_EQ(take(), (Journal{u(a), u(b), u(c)}));
    EXPECT_FALSE(manager().isInUpdateList(b));
    manager().update(0.1f, 0, 3);
    EXPECT_EQ(take(), (Journal{u(a), u(c)}));
}

TEST_F(ObjectManagerTest, ObjectDestroyedByAnEarlierOneIsNotReachedInTheSameStep)
{
    Recorder* a = make();
    Recorder* b = make();
    Recorder* c = make();
    // Saved beforehand, since b is destroyed during the update and its pointer must not be read
    // afterwards.
    const u32 bId = b->getObjectId();
    a->onUpdate = [b](Recorder* self)
    {
        b->destroy();
        self->onUpdate = nullptr;
    };
    manager().update(0.1f, 0, 3);
    EXPECT_EQ(take(), (Journal{u(a), u(c)}));
    EXPECT_EQ(manager().getObjectById(bId), nullptr);
}

// Objects joining the update list in the update of object 1: one with a higher id than 1
// is reached in the same walk, one with a lower id only in the next; every other object is
// called once, in id order.
TEST_F(ObjectManagerTest, ObjectsJoiningDuringTheWalkAreReachedByTheirIds)
{
    constexpr int NewObject = 5; // made in object 1's update: the highest id
    struct Case
    {
        const char* what;
        std::vector<int> listed; // of objects 0 to 4 (ids rising), those in the list at the start
        int joiner;
        std::vector<int> walked;
    };
    // With the walk standing at object 1, joiner 3 is slipped in between 2 and 4, while joiner 0
    // lies behind the walk and is first stepped in the second update.
    const Case cases[] = {
        {"a new object", {0, 1, 2, 3}, NewObject, {0, 1, 2, 3, NewObject}},
        {"a waiting object between listed ones", {1, 2, 4}, 3, {1, 2, 3, 4}},
        {"a waiting object past the last one", {1, 2}, 4, {1, 2, 4}},
        {"a waiting object before the walk's place", {1, 2, 4}, 0, {1, 2, 4}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Recorder* r[6] = {};
        for (int i = 0; i < 5; ++i)
            r[i] = make(0);
        for (int i : c.listed)
            r[i]->setFlags(ObjectFlags::HasUpdate, 0);
        r[1]->onUpdate = [&](Recorder* self)
        {
            if (c.joiner == NewObject)
                r[NewObject] = make();
            else
                r[c.joiner]->setFlags(ObjectFlags::HasUpdate, 0);
            self->onUpdate = nullptr; // last: it ends this closure
        };
        manager().update(0.1f, 0, 3);
        // Built after the walk because r[5] has no object, and so no id, before it.
        Journal expected;
        for (int i : c.walked)
            expected.push_back(u(r[i]));
        EXPECT_EQ(take(), expected);
        // The joiner is listed for good: the next walk reaches it in its place.
        manager().update(0.1f, 0, 3);
        Journal all = take();
        EXPECT_NE(std::find(all.begin(), all.end(), u(r[c.joiner])), all.end());
        // The ids are compared as numbers after cutting off the letter; as text, u10 would come
        // before u9.
        EXPECT_TRUE(std::is_sorted(all.begin(), all.end(),
                                   [](const std::string& x, const std::string& y)
                                   { return std::stoul(x.substr(1)) < std::stoul(y.substr(1)); }));
        // Clears the world between the cases, so that the walked ids belong to one case alone.
        manager().removeAllObjects();
    }
}

// Taken off the update list during a walk, an object leaves it once the walk ends; put back
// in the same walk, it stays. Object 1's update changes object `target` (itself or 3).
TEST_F(ObjectManagerTest, AnObjectTakenOffAndPutBackInOneWalkStaysListed)
{
    const struct
    {
        const char* what;
        int target;
        std::vector<bool> flagChanges; // true: HasUpdate set, false: cleared
        bool listedAfter;
    } cases[] = {
        {"another, off", 3, {false}, false},
        {"another, off and back", 3, {false, true}, true},
        {"itself, off and back", 1, {false, true}, true},
        {"another, off, back and off", 3, {false, true, false}, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        Recorder* r[5] = {};
        for (Recorder*& o : r)
            o = make();
        r[1]->onUpdate = [&](Recorder* self)
        {
            // setFlags takes the bits to set first and the bits to clear second. The changes run
            // one after the other within a single walk, so the last one decides.
            for (bool on : c.flagChanges)
                r[c.target]->setFlags(on ? ObjectFlags::HasUpdate : 0, on ? 0 : ObjectFlags::HasUpdate);
            self->onUpdate = nullptr; // last: it ends this closure
        };
        manager().update(0.1f, 0, 3);
        // Drops the first walk's entries: the test looks at membership afterwards, not at whether
        // the target was still stepped in this walk.
        take();
        EXPECT_EQ(manager().isInUpdateList(r[c.target]), c.listedAfter);
        manager().update(0.1f, 0, 3);
        const Journal next = take();
        EXPECT_EQ(std::find(next.begin(), next.end(), u(r[c.target])) != next.end(), c.listedAfter);
        manager().removeAllObjects();
    }
}

TEST_F(ObjectManagerTest, FrameUpdateVisitsUpdateListObjectsWithFrameUpdate)
{
    Recorder* a = make(ObjectFlags::HasUpdate | ObjectFlags::HasFrameUpdate);
    make(ObjectFlags::HasUpdate);
    Recorder* c = make(ObjectFlags::HasUpdate | ObjectFlags::HasFrameUpdate);
    c->setUpdateGroup(10);             // no group test per frame
    make(ObjectFlags::HasFrameUpdate); // not in the update list
    manager().frameUpdate(0.02f);
    EXPECT_EQ(take(), (Journal{tag('f', a->getObjectId()), tag('f', c->getObjectId())}));
}

TEST_F(ObjectManagerTest, DelayedMessagesArriveInTimeOrderInTheExpectedStep)
{
    Recorder* o = make(0);
    // Brings the clock to 10, so the messages are due at 10.5, 10.2 and 10.5. The six steps end at
    // 10.1 to 10.6, so message 2 comes in the second and 1 and 3 in the fifth, in the order they
    // were posted.
    manager().update(10.0f - manager().getMessageClock(), 0, 3); // clock at 10
    manager().postMessage(o, 1, 0.5f);
    manager().postMessage(o, 2, 0.2f);
    manager().postMessage(o, 3, 0.5f);
    std::vector<Journal> steps;
    for (int i = 0; i < 6; ++i)
    {
        manager().update(0.1f, 0, 3);
        steps.push_back(take());
    }
    EXPECT_EQ(steps, (std::vector<Journal>{{}, {m(o, 2)}, {}, {}, {m(o, 1), m(o, 3)}, {}}));
}

TEST_F(ObjectManagerTest, MessagePostedDuringDeliveryAndAlreadyDueArrivesInTheSameLoop)
{
    Recorder* o = make(0);
    o->onMessage = [](Recorder* self)
    {
        // Cleared before posting: otherwise message 8, being due at once, would post another one
        // on arrival, and the delivery loop would not end.
        self->onMessage = nullptr;
        manager().postMessage(self, 8, 0.0f);
    };
    manager().postMessage(o, 7, 0.0f);
    // 12345 was not posted, yet the answer is true: a message with another number waiting for o is
    // enough.
    EXPECT_TRUE(manager().hasPendingMessage(o, 12345));
    manager().update(0.1f, 0, 3);
    EXPECT_EQ(take(), (Journal{m(o, 7), m(o, 8)}));
    EXPECT_FALSE(manager().hasPendingMessage(o, 7));
}

TEST_F(ObjectManagerTest, RemovedObjectsGetNoMessages)
{
    Recorder* kept = make(0);
    kept->setFlags(0, ObjectFlags::DestroyWhenRemoved); // stays registered once removed
    Recorder* child = make(0);
    kept->addChild(child);
    manager().postMessage(kept, 1, 0.0f);
    manager().postMessage(child, 2, 0.0f);
    kept->remove();
    manager().postMessage(kept, 3, 0.0f);
    // Messages 1 and 2 are still queued at this point, and message 3 was turned away when posted.
    // The purge happens in the update, before the delivery.
    EXPECT_EQ(manager().getQueuedMessageCount(), 2u) << "a removed target gets nothing";
    manager().update(0.1f, 0, 3);
    EXPECT_TRUE(take().empty()) << "queued before the removal, purged with the subtree";
    EXPECT_NE(manager().getObjectById(kept->getObjectId()), nullptr);
    EXPECT_TRUE(kept->flags & ObjectFlags::IsDisabled);
}

TEST_F(ObjectManagerTest, CancelledMessagesGoAtTheNextUpdate)
{
    Recorder* o = make(0);
    Recorder* other = make(0);
    manager().postMessage(o, 1, 0.0f);
    manager().postMessage(other, 2, 0.0f);
    manager().cancelMessages(o);
    // Both messages are due at the next update, so only a purge ahead of the delivery keeps
    // message 1 from arriving.
    EXPECT_TRUE(manager().hasPendingMessage(o, 1)) << "until the purge";
    manager().update(0.1f, 0, 3);
    EXPECT_EQ(take(), (Journal{m(other, 2)}));
}

TEST_F(ObjectManagerTest, DestroyedTargetsNeverReceiveTheirMessages)
{
    Recorder* a = make(0);
    Recorder* b = make(0);
    manager().postMessage(a, 1, 0.5f);
    manager().postMessage(b, 2, 0.5f);
    a->destroy(); // directly, without remove
    manager().update(1.0f, 0, 3);
    EXPECT_EQ(take(), (Journal{m(b, 2)}));

    // This message is still waiting when removeAllObjects runs. Since ids start at 1 again, a
    // leftover entry could match a new object by its id, so none may survive.
    manager().postMessage(b, 3, 0.5f);
    const u32 oldId = b->getObjectId();
    manager().removeAllObjects();
    Recorder* successor = make(0);
    ASSERT_EQ(successor->getObjectId(), 1u) << "ids start again";
    ASSERT_LE(oldId, 2u);
    manager().update(1.0f, 0, 3);
    EXPECT_TRUE(take().empty()) << "a message for an old id does not reach its successor";
}

TEST_F(ObjectManagerTest, PostingToNoObjectIsLoggedAndDropped)
{
    testsupport::LogCapture log;
    manager().postMessage(nullptr, 1, 0.0f);
    // Not null, but no IObject either; it is refused with the same log text as null, and nothing
    // is queued.
    manager().postMessage(reinterpret_cast<IObject*>(&templates()), 1, 0.0f); // answers no 50040
    EXPECT_EQ(log.texts(), (std::vector<std::string>{"trying to postMessage to NULL object",
                                                     "trying to postMessage to NULL object"}));
    EXPECT_EQ(manager().getQueuedMessageCount(), 0u);
}

TEST_F(ObjectManagerTest, RemoveDestroysAtTheNextUpdateAndIdsRestartAfterRemoveAll)
{
    Recorder* a = make();
    const u32 id = a->getObjectId();
    a->remove();
    // remove only schedules the end: the id still finds the object until the next update, which
    // destroys it without stepping it first.
    EXPECT_NE(manager().getObjectById(id), nullptr);
    manager().update(0.1f, 0, 3);
    EXPECT_TRUE(take().empty()) << "a removed object is disabled";
    EXPECT_EQ(manager().getObjectById(id), nullptr);

    make();
    manager().removeAllObjects();
    EXPECT_TRUE(manager().getObjects()->empty());
    EXPECT_EQ(make()->getObjectId(), 1u);
}

TEST_F(ObjectManagerTest, DestroyedObjectsLeaveThePerKindLists)
{
    Recorder* point = make(0);
    Recorder* flag = make(0);
    Recorder* spawner = make(0);
    Recorder* depot = make(0);
    Recorder* vehicle = make(0);
    EXPECT_EQ(manager().addControlPoint(point), 0);
    manager().addFlagObject(flag);
    EXPECT_EQ(manager().addObjectSpawner(spawner), 0);
    EXPECT_EQ(manager().addSupplyDepot(depot), 0);
    manager().addPlayerControlObject(vehicle);
    EXPECT_EQ(manager().findObjectSpawner(spawner->getObjectId()), spawner);
    // destroy is the only call made here, so it has to take the object off its list by itself; a
    // pointer left there would dangle.
    for (Recorder* r : {point, flag, spawner, depot, vehicle})
        r->destroy();
    EXPECT_TRUE(manager().getControlPoints()->empty());
    EXPECT_TRUE(manager().getFlagObjects()->empty());
    EXPECT_TRUE(manager().getObjectSpawners()->empty());
    EXPECT_TRUE(manager().getSupplyDepots()->empty());
    EXPECT_TRUE(manager().getPlayerControlObjects()->empty());
}

TEST_F(ObjectManagerTest, WithdrawnOperationOnlyLogs)
{
    testsupport::LogCapture log;
    Recorder* o = make(0);
    manager().addDynamicObject(o);
    ASSERT_EQ(log.texts().size(), 1u);
    EXPECT_NE(log.texts()[0].find("addDynamicObject()"), std::string::npos);
    EXPECT_FALSE(manager().isInGrid(o));
}

// The camera template type made of another template class while the test runs.
class CameraTypeScope
{
public:
    explicit CameraTypeScope(vesk::tyr3::u32 classId = worldtest::TestBoxClassId)
    {
        worldtest::templates().registerTypeName(classId, "Camera");
    }
    ~CameraTypeScope()
    {
        worldtest::templates().registerTypeName(TemplateClassId::Camera, "Camera");
        // Put back whichever id was used: the default one lent its own type name to Camera for the
        // duration.
        worldtest::templates().registerTypeName(worldtest::TestBoxClassId, "TestBox");
    }
};

TEST_F(ObjectManagerTest, CameraWithoutACameraTemplateClassIsLogged)
{
    CameraTypeScope cameraType(99098); // a class the registry cannot make
    testsupport::LogCapture log;
    EXPECT_EQ(manager().getCamera(), nullptr);
    EXPECT_EQ(log.texts(), (std::vector<std::string>{"can't create camera object template!"}));
}

TEST_F(ObjectManagerTest, CameraIsMadeOnceStaysOutOfTheGridAndComesBackAfterRemoveAll)
{
    CameraTypeScope cameraType;
    // Creating a template makes it the active one. getCamera makes a template too,
    // ObjectManagerCamera, and must leave this one active.
    IObjectTemplate* active = templates().createTemplateByTypeName("TestLeaf", "console");
    IObject* camera = manager().getCamera();
    ASSERT_NE(camera, nullptr);
    EXPECT_EQ(manager().getCamera(), camera);
    EXPECT_EQ(camera->getName(), "Camera");
    EXPECT_EQ(camera->getTemplate()->getName(), "ObjectManagerCamera");
    EXPECT_FALSE(camera->flags & ObjectFlags::IsInGrid);
    EXPECT_FALSE(manager().isInGrid(camera));
    EXPECT_EQ(templates().getActiveTemplate(), active) << "the console's template is left alone";

    manager().removeAllObjects();
    IObject* again = manager().getCamera();
    ASSERT_NE(again, nullptr) << "the template made before serves again";
    // Ids start again after removeAllObjects, so the new camera is object 1, made from the
    // template kept since the first call.
    EXPECT_EQ(again->getObjectId(), 1u);
}
} // namespace
