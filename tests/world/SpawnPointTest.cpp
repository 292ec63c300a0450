// Entry points (owner found at the first update, entering refused while the owner is
// occupied), spawn points (placing, rotating, the prevention delay), the standard spawn
// point manager, and the console methods and script lines of both templates.
#include "FakePlayers.h"
#include "WorldTestSupport.h"

#include "console/Console.h"
#include "io/MemoryStream.h"
#include "support/LogCapture.h"
#include "world/EntryPoint.h"
#include "world/SpawnPoint.h"
#include "world/SpawnPointManager.h"

#include <string>

using namespace vesk::tyr3;
using namespace vesk::tyr3::world;
using worldtest::FakeVehicle;
using worldtest::nearPoint;

namespace
{
// Gives each test its own console and makes sure a spawn point manager exists. The manager is
// shared by all tests and outlives them, so the destructor empties it rather than removing it.
class SpawnPointTest : public worldtest::WorldFixture
{
protected:
    SpawnPointTest()
    {
        saved = io::currentConsole;
        io::currentConsole = &console;
        if (!spawnPointManager()) replaceSpawnPointManager(SpawnPointManagerClassId);
    }
    ~SpawnPointTest() override
    {
        io::currentConsole = saved;
        if (ISpawnPointManager* m = spawnPointManager()) m->clear();
    }
    std::string line(const std::string& text)
    {
        std::string result;
        console.executeLine(text, result, io::ConsoleAccess::Total);
        return result;
    }
    // Returns the active template as script text. The printing is skipped if the template has no
    // script writer, and the check then fails instead of crashing.
    std::string script()
    {
        io::MemoryStream* out = io::newMemoryStream();
        auto* writer = queryInterfaceAs<IConScriptWriter>(templates().getActiveTemplate());
        EXPECT_TRUE(writer && writer->printScript(out));
        // The text is built with the stream's size, as the buffer need not end in a zero, and it
        // is copied before the release that may free the buffer.
        std::string text(reinterpret_cast<const char*>(out->getBuffer()), out->getSize());
        out->release();
        return text;
    }
    // Builds a ready spawn point from a template of its own, after running the given setup lines
    // on it. The template stays active, so a test can go on changing it.
    SpawnPoint* spawnPoint(const char* setup = "")
    {
        // The counter gives every template a new name, so two points in one test do not share
        // settings.
        line("ObjectTemplate.create SpawnPoint point" + std::to_string(++made));
        // Takes one line off the front per round. For two lines the text shrinks to the second and
        // then to nothing; without a line break the end is npos, substr takes the whole rest and
        // the loop stops.
        for (std::string text = setup; !text.empty();)
        {
            const std::size_t end = text.find('\n');
            line(text.substr(0, end));
            text = end == std::string::npos ? std::string() : text.substr(end + 1);
        }
        testsupport::LogCapture quiet;
        auto* p = static_cast<SpawnPoint*>(templates().getActiveTemplate()->createObject());
        p->init();
        return p;
    }
    // Entry points of one test share a single template, created at the first call and found by
    // name afterwards.
    EntryPoint* entryPoint()
    {
        IObjectTemplate* t = templates().findTemplate("entry");
        if (!t) t = templates().createTemplateByTypeName("EntryPoint", "entry");
        testsupport::LogCapture quiet;
        auto* e = static_cast<EntryPoint*>(t->createObject());
        e->init();
        return e;
    }

    io::Console console;
    io::IConsole* saved = nullptr;
    int made = 0;
};

// ---- entry points

TEST_F(SpawnPointTest, EntryPointTemplateIsNoBundleAndWritesItsRadius)
{
    line("ObjectTemplate.create EntryPoint entry");
    IObjectTemplate* t = templates().getActiveTemplate();
    EXPECT_EQ(t->getClassId(), 38007u);
    EXPECT_EQ(t->castTo(TemplateClassId::Bundle), nullptr);
    EXPECT_EQ(t->castTo(TemplateClassId::SimpleObject), t);
    EXPECT_EQ(t->castTo(TemplateClassId::ObjectTemplateBase), t);
    // The radius is written even at its default of 3, so the script does not depend on the default
    // staying the same.
    EXPECT_EQ(script(), "ObjectTemplate.create EntryPoint entry\nObjectTemplate.setEntryRadius 3\n");
    line("ObjectTemplate.setEntryRadius 4.5");
    EXPECT_EQ(script(), "ObjectTemplate.create EntryPoint entry\nObjectTemplate.setEntryRadius 4.5\n");
}

// Both the seat and the vehicle around it could be the owner, so the search has to go up from the
// entry point and stop at the first match.
TEST_F(SpawnPointTest, EntryPointFindsTheNearestOwnerAtItsFirstUpdate)
{
    FakeVehicle* outer = new (std::nothrow) FakeVehicle;
    FakeVehicle* seat = new (std::nothrow) FakeVehicle;
    outer->addChild(seat);
    EntryPoint* e = entryPoint();
    seat->addChild(e);
    EXPECT_EQ(e->getOwner(), nullptr);
    // Updates are needed just for this search; the flag goes away once it is done, so the entry
    // point costs nothing per frame afterwards.
    EXPECT_TRUE(e->flags & ObjectFlags::HasUpdate);
    e->update(0.1f, 0);
    EXPECT_EQ(e->getOwner(), static_cast<IPlayerControlObject*>(seat)) << "the nearer one";
    EXPECT_FALSE(e->flags & ObjectFlags::HasUpdate);

    auto* enterable = queryInterfaceAs<IEnterable>(static_cast<IObject*>(e));
    ASSERT_EQ(enterable, static_cast<IEnterable*>(e));
    i32 inputId = 42;
    EXPECT_TRUE(enterable->enter(nullptr, &inputId));
    EXPECT_EQ(inputId, 42) << "nothing is written through the second argument";
    // The owner's state is asked at each attempt and not remembered, so the refusal ends as soon
    // as the seat is free.
    seat->occupied = true;
    EXPECT_FALSE(enterable->enter(nullptr, &inputId));
    seat->occupied = false;
    EXPECT_TRUE(enterable->enter(nullptr, &inputId));
    EXPECT_TRUE(enterable->exit(nullptr));
    // Still null after the entries that succeeded: the entry point passes on no occupant, and the
    // owner is the one to ask.
    EXPECT_EQ(enterable->getOccupant(), nullptr);
}

// The search happens once, whether or not it finds an owner. An entry point has to be attached
// before its first update, or it stays without one.
TEST_F(SpawnPointTest, EntryPointAttachedAfterItsFirstUpdateKeepsNoOwner)
{
    EntryPoint* e = entryPoint();
    manager().update(0.1f, 0, 3);
    EXPECT_FALSE(e->flags & ObjectFlags::HasUpdate);
    FakeVehicle* vehicle = new (std::nothrow) FakeVehicle;
    vehicle->addChild(e);
    manager().update(0.1f, 0, 3);
    EXPECT_EQ(e->getOwner(), nullptr);
    // With no owner to ask, even an occupied vehicle does not cause a refusal.
    vehicle->occupied = true;
    EXPECT_TRUE(e->enter(nullptr, nullptr));
}

// ---- spawn points

TEST_F(SpawnPointTest, SpawnPointTemplateWritesTheFourSpawnLinesAlways)
{
    line("ObjectTemplate.create SpawnPoint point");
    IObjectTemplate* t = templates().getActiveTemplate();
    EXPECT_EQ(t->getClassId(), 38026u);
    EXPECT_EQ(t->castTo(TemplateClassId::Bundle), nullptr);
    EXPECT_EQ(t->castTo(TemplateClassId::SimpleObject), t);
    EXPECT_EQ(script(), "ObjectTemplate.create SpawnPoint point\n"
                        "ObjectTemplate.setSpawnRotation 0/0/0\n"
                        "ObjectTemplate.setSpawnPositionOffset 0/0/0\n"
                        "ObjectTemplate.setSpawnPreventionDelay 0\n"
                        "ObjectTemplate.setSpawnId 0\n");
    // The id 4000000000 lies above 2147483647, the largest signed 32-bit value, so it would come
    // back negative if it were parsed or printed as signed.
    for (const char* text :
         {"ObjectTemplate.setSpawnRotation 0/90/0", "ObjectTemplate.setSpawnPositionOffset 1/2/3",
          "ObjectTemplate.setSpawnPreventionDelay 2.5", "ObjectTemplate.setSpawnId 4000000000"})
        line(text);
    const std::string expected = "ObjectTemplate.create SpawnPoint point\n"
                                 "ObjectTemplate.setSpawnRotation 0/90/0\n"
                                 "ObjectTemplate.setSpawnPositionOffset 1/2/3\n"
                                 "ObjectTemplate.setSpawnPreventionDelay 2.5\n"
                                 "ObjectTemplate.setSpawnId 4000000000\n";
    EXPECT_EQ(script(), expected);
}

// The spawn and entry point setters are each bound to their own template class, although both
// classes share a base. A wrong class gives the unknown method text, a missing argument a
// different refusal.
TEST_F(SpawnPointTest, ConsoleMethodsNeedTheirTemplateClassAndOneArgument)
{
    line("ObjectTemplate.create EntryPoint entry");
    EXPECT_EQ(line("ObjectTemplate.setSpawnId 7"), "Unknown object or method!");
    EXPECT_NE(line("ObjectTemplate.setEntryRadius"), "") << "refused for the missing argument";
    line("ObjectTemplate.create SpawnPoint point");
    EXPECT_EQ(line("ObjectTemplate.setEntryRadius 2"), "Unknown object or method!");
    line("ObjectTemplate.setSpawnRotation 0/90/0");
    auto* t = static_cast<SpawnPointTemplate*>(templates().getActiveTemplate());
    EXPECT_EQ(t->getSpawnSettings().spawnRotation, Vec3(0.0f, 90.0f, 0.0f));
}

// A spawn is refused while the time since the last one is less than the delay of 5: at 3.0 it is
// 3, at 5.0 it is no longer less. Refused attempts, including one with no object, leave the last
// spawn time alone, so they do not prolong the wait.
TEST_F(SpawnPointTest, PreventionDelayRefusesSpawnsUntilItHasPassed)
{
    SpawnPoint* p = spawnPoint("ObjectTemplate.setSpawnPreventionDelay 5");
    IObject* o = makeObject();
    EXPECT_FALSE(p->isSpawnPrevented(0.0f)) << "a fresh point";
    EXPECT_TRUE(p->spawnObject(o, 0.0f));
    EXPECT_FALSE(p->spawnObject(o, 3.0f));
    EXPECT_TRUE(p->isSpawnPrevented(3.0f));
    EXPECT_EQ(p->getLastSpawnTime(), 0.0f);
    EXPECT_TRUE(p->spawnObject(o, 5.0f)) << "5 - 0 is not less than 5";
    EXPECT_FALSE(p->spawnObject(nullptr, 100.0f));
    EXPECT_EQ(p->getLastSpawnTime(), 5.0f);

    SpawnPoint* free = spawnPoint();
    EXPECT_TRUE(free->spawnObject(o, 1.0f));
    EXPECT_TRUE(free->spawnObject(o, 1.0f)) << "no delay: two at the same time";
}

TEST_F(SpawnPointTest, SpawnPlacesAtThePointWithTheRotationOnly)
{
    SpawnPoint* p =
        spawnPoint("ObjectTemplate.setSpawnRotation 90/0/0\nObjectTemplate.setSpawnPositionOffset 5/5/5");
    Mat4 tilted;
    tilted.setIdentity().setRotation(Vec3(0.0f, 45.0f, 0.0f));
    tilted.rows[3] = Vec4(30.0f, 0.0f, 30.0f, 1.0f);
    // The matrix carries a position of its own, 30/0/30, so the position must be set after it to
    // hold.
    p->setAbsoluteMatrix(tilted); // the point's own turn plays no part
    p->setAbsolutePosition(Vec3(10.0f, 1.0f, -4.0f));
    IObject* o = makeObject();
    // Starts far from the point, so an object that was not moved cannot pass the position check.
    o->setAbsolutePosition(Vec3(99.0f, 99.0f, 99.0f));
    ASSERT_TRUE(p->spawnObject(o, 0.0f));
    const Mat4& m = *o->getAbsoluteMatrix();
    EXPECT_TRUE(nearPoint(m.rows[3].xyz(), Vec3(10.0f, 1.0f, -4.0f), 1e-5f)) << "the offset is not applied";
    // A quarter turn about the up axis: forward and right swap places.
    EXPECT_NEAR(std::fabs(m.rows[2].x), 1.0f, 1e-5f);
    EXPECT_NEAR(std::fabs(m.rows[0].z), 1.0f, 1e-5f);
    EXPECT_TRUE(nearPoint(m.rows[1].xyz(), Vec3(0.0f, 1.0f, 0.0f), 1e-5f));
    // The two swapped entries have opposite signs in a quarter turn; with equal signs the product
    // would be 1 and the axes mirrored.
    EXPECT_FLOAT_EQ(m.rows[2].x * m.rows[0].z, -1.0f) << "a rotation, not a mirror";
}

// The parent is turned by 90 degrees, so a rotation applied in world space would show up in the
// local matrix as a different one.
TEST_F(SpawnPointTest, AnAttachedObjectKeepsItsParentAndTakesTheRotationRelativeToIt)
{
    SpawnPoint* p = spawnPoint("ObjectTemplate.setSpawnRotation 0/30/0");
    IObject* parent = makeObject();
    Mat4 turned;
    turned.setIdentity().setRotation(Vec3(90.0f, 0.0f, 0.0f));
    parent->setAbsoluteMatrix(turned);
    IObject* o = makeObject();
    parent->addChild(o);
    ASSERT_TRUE(p->spawnObject(o, 0.0f));
    EXPECT_EQ(o->getParent(), parent);
    Mat4 expected;
    expected.setIdentity().setRotation(Vec3(0.0f, 30.0f, 0.0f));
    const Mat4& local = *o->getLocalMatrix();
    // Compares the three axes and leaves out the fourth row, which holds the position.
    for (int r = 0; r < 3; ++r)
        EXPECT_TRUE(nearPoint(local.rows[r].xyz(), expected.rows[r].xyz(), 1e-5f)) << r;
}

// A later script line changes the template but not the points already made from it: the first
// keeps 7, and one built after the change gets 8.
TEST_F(SpawnPointTest, SpawnSettingsAreCopiedAtConstruction)
{
    SpawnPoint* first = spawnPoint("ObjectTemplate.setSpawnId 7");
    line("ObjectTemplate.setSpawnId 8"); // the template of first is still active
    EXPECT_EQ(first->getSpawnId(), 7u);
    testsupport::LogCapture quiet;
    auto* second = static_cast<SpawnPoint*>(templates().getActiveTemplate()->createObject());
    second->init();
    EXPECT_EQ(second->getSpawnId(), 8u);
    EXPECT_EQ(queryInterfaceAs<ISpawnPoint>(static_cast<IObject*>(second)),
              static_cast<ISpawnPoint*>(second));
    EXPECT_TRUE(second->flags & ObjectFlags::IsVisible) << "init makes it visible again";
}

// ---- manager

// A spawn point that is no world object.
class BareSpawnPoint final : public RefCounted<ISpawnPoint>
{
public:
    // Answers for its own two interfaces and nothing else, so the manager finds no world object
    // behind it.
    IBase* queryInterface(u32 iid) override { return iid == IBase::IID || iid == IID ? this : nullptr; }
    u32 getSpawnId() override { return 1; }
    bool spawnObject(IObject*, float) override { return false; }
    bool isSpawnPrevented(float) override { return false; }
};

// The spawn id is the key. A second point with the same id takes the place of the first, and
// adding the same point again leaves one entry.
TEST_F(SpawnPointTest, ManagerKeepsOnePointPerSpawnId)
{
    ISpawnPointManager* m = spawnPointManager();
    ASSERT_NE(m, nullptr);
    auto* standard = static_cast<SpawnPointManager*>(m);
    SpawnPoint* a = spawnPoint("ObjectTemplate.setSpawnId 3");
    SpawnPoint* b = spawnPoint("ObjectTemplate.setSpawnId 3");
    SpawnPoint* c = spawnPoint("ObjectTemplate.setSpawnId 4");
    EXPECT_TRUE(m->addSpawnPoint(a));
    EXPECT_TRUE(m->addSpawnPoint(a));
    EXPECT_EQ(standard->size(), 1u) << "the same point twice: one entry";
    EXPECT_TRUE(m->addSpawnPoint(b));
    EXPECT_TRUE(m->addSpawnPoint(c));
    EXPECT_EQ(standard->findSpawnPoint(3), static_cast<ISpawnPoint*>(b));
    // Removing compares the point itself and not just its id; otherwise the displaced a would take
    // out b, which now holds id 3.
    EXPECT_EQ(m->removeSpawnPoint(a), nullptr) << "displaced by b";
    EXPECT_EQ(standard->findSpawnPoint(3), static_cast<ISpawnPoint*>(b));
    EXPECT_EQ(m->removeSpawnPoint(b), static_cast<ISpawnPoint*>(b));
    EXPECT_EQ(standard->findSpawnPoint(3), nullptr);

    EXPECT_FALSE(m->addSpawnPoint(nullptr));
    EXPECT_EQ(m->removeSpawnPoint(nullptr), nullptr);
    auto* bare = new BareSpawnPoint;
    EXPECT_FALSE(m->addSpawnPoint(bare)) << "not a world object";
    // The manager kept no reference to the refused point, so the one from new is given back here.
    bare->release();

    m->clear();
    EXPECT_EQ(standard->size(), 0u);
    EXPECT_EQ(m->removeSpawnPoint(c), nullptr);
    // Clearing an empty manager is allowed, which the fixture's destructor relies on after this
    // test.
    m->clear();
    EXPECT_EQ(m->queryInterface(1), m);
    EXPECT_EQ(m->queryInterface(ISpawnPointManager::IID), m);
    EXPECT_EQ(m->queryInterface(50311), nullptr);
}
} // namespace
