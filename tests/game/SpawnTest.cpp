// Spawn points, spawn groups and the game's spawn point manager: a level's scripts set up
// groups, the spawn choice skips points that cannot be used, the prevention delay holds
// after a spawn, and the manager's console, listings and debug lines.
#include "GameTestSupport.h"

#include "game/KVSpawnPoint.h"
#include "game/KVSpawnPointManager.h"
#include "game/classes/GameClassIds.h"
#include "game/classes/GameObjectHelpers.h"
#include "game/classes/KVClassModule.h"
#include "io/MemoryStream.h"
#include "support/LogCapture.h"
#include "world/IArmor.h"
#include "world/SimpleObject.h"
#include "world/WorldConsoleModule.h"

#include <set>

using namespace vesk::tyr3;
using namespace kv::game;
using world::IObject;

namespace
{
// Gives each test a fresh spawn point manager and helpers that build spawn points the way a level
// does, through console script. A template line names the group, creating an object registers the
// point with the manager, and the tests then ask the group which points it offers. The helpers
// rely on the console's active template and active object, so the order of their lines matters.
class SpawnTest : public gametest::GameFixture
{
protected:
    SpawnTest()
    {
        // A fresh manager per test: groups outlive levels by design.
        world::replaceSpawnPointManager(world::GameSpawnPointManagerClassId);
        // On a server a group works out its position and availability itself; on a client it
        // answers with what it was told.
        game->server = true;
    }
    // Groups made by the last test would otherwise still be there for whichever test comes next.
    ~SpawnTest() override { world::replaceSpawnPointManager(world::GameSpawnPointManagerClassId); }

    // Asks for the manager at each call, so no pointer to a replaced one is kept.
    KVSpawnPointManager& spawns() { return *getSpawnPointManager(); }

    // A spawn point template of that group (the setup lines run with it active).
    void spawnTemplate(const std::string& name, i32 group, const std::string& setup = {})
    {
        lines("ObjectTemplate.create SpawnPoint " + name + "\nObjectTemplate.setGroup " +
              std::to_string(group) + "\n" + setup);
    }
    // The object just created is the active one, so the position line and the lookup both refer to
    // it. Returns null when it is not a spawn point.
    KVSpawnPointObject* point(const std::string& templateName, const Vec3& at = Vec3())
    {
        lines("Object.create " + templateName + "\nObject.absolutePosition " + vec(at));
        return dynamic_cast<KVSpawnPointObject*>(manager().getActiveObject());
    }
    static std::string vec(const Vec3& v)
    {
        // Matches the console's vector form, x/y/z. Vec3(5, 0, 5) becomes
        // 5.000000/0.000000/5.000000.
        return std::to_string(v.x) + "/" + std::to_string(v.y) + "/" + std::to_string(v.z);
    }
    // An object with armour whose destruction blocks the spawn points on it.
    world::SimpleObject* armoured(const std::string& name)
    {
        // Ten hit points, and no loss from critical damage or lying upside down, so the damage a
        // test deals is the only thing that lowers them.
        lines("ObjectTemplate.create SimpleObject " + name +
              "\nObjectTemplate.hasArmor 1\nObjectTemplate.maxHitPoints 10\nObjectTemplate.hitPoints 10"
              "\nObjectTemplate.hpLostWhileCriticalDamage 0\nObjectTemplate.hpLostWhileUpSideDown 0\n"
              "Object.create " +
              name);
        return dynamic_cast<world::SimpleObject*>(manager().getActiveObject());
    }
    // The qualified name reaches the free function; without it the call would find this member
    // again and never end.
    static world::IArmor* armorOf(IObject* o) { return kv::game::armorOf(o); }
    // Which points a group offers over many draws.
    static std::set<ISpawnPoint*> offered(SpawnGroup& g, bool forAI)
    {
        // The choice is random, so a group is sampled 200 times. If three points are equally
        // likely, the chance of missing one is about (2/3)^200, which is negligible. When a draw
        // finds no usable point, the set holds a null pointer.
        std::set<ISpawnPoint*> seen;
        for (int i = 0; i < 200; ++i)
            seen.insert(g.getRandomSpawnPoint(forAI));
        return seen;
    }
};

TEST_F(SpawnTest, ALevelsScriptsSetUpGroupsAndTheirPoints)
{
    const std::string level = "Kv2031/Levels/Test/";
    writeData(level + "Init.con", "");
    // The second us_spawn differs in all three coordinates, so the group's position can be checked
    // as the mean of both. The prevention delay of 5 must not hide points that have not spawned
    // anything yet.
    writeData(level + "objects/spawns.con", "ObjectTemplate.create SpawnPoint us_spawn\n"
                                            "ObjectTemplate.setGroup 3\n"
                                            "ObjectTemplate.setSpawnPreventionDelay 5\n"
                                            "Object.create us_spawn\n"
                                            "Object.absolutePosition 10/0/20\n"
                                            "Object.create us_spawn\n"
                                            "Object.absolutePosition 30/4/40\n"
                                            "ObjectTemplate.create SpawnPoint ru_spawn\n"
                                            "ObjectTemplate.setGroup 7\n"
                                            "Object.create ru_spawn\n");
    // The game type script selects a group and then sets it up line by line. Group 9 is selected
    // last and therefore stays the active one.
    writeData(level + "GameTypes/Conquest.con", "SpawnPointManager.group 3\n"
                                                "SpawnPointManager.groupTeam 2\n"
                                                "SpawnPointManager.groupIcon us_base\n"
                                                "SpawnPointManager.group 7\n"
                                                "SpawnPointManager.groupTeam 1\n"
                                                "SpawnPointManager.onlyForAI 1\n"
                                                "SpawnPointManager.group 9\n"
                                                "SpawnPointManager.groupTeam 2\n");
    ASSERT_TRUE(game->loadLevel(level, "GameTypes/Conquest.con", "host"));

    SpawnGroup* us = spawns().getGroup(3);
    ASSERT_NE(us, nullptr);
    EXPECT_EQ(us->team, 2);
    EXPECT_EQ(us->icon, "us_base");
    ASSERT_EQ(us->spawnPoints.size(), 2u);
    // The mean of 10/0/20 and 30/4/40.
    EXPECT_EQ(us->getPosition(), Vec3(20, 2, 30));
    EXPECT_TRUE(us->isAvailable(false));
    EXPECT_EQ(offered(*us, false), (std::set<ISpawnPoint*>(us->spawnPoints.begin(), us->spawnPoints.end())));

    SpawnGroup* ru = spawns().getGroup(7);
    ASSERT_NE(ru, nullptr);
    EXPECT_TRUE(ru->onlyForAI);
    // A group only for bots is closed to a human and open to a bot.
    EXPECT_FALSE(ru->isAvailable(false));
    EXPECT_TRUE(ru->isAvailable(true));
    // Group 9 has no points: neither listed for its team nor available.
    EXPECT_EQ(spawns().getGroupsOfTeam(2), (std::vector<u32>{3}));
    EXPECT_FALSE(spawns().getGroup(9)->isAvailable(false));
    EXPECT_EQ(line("spawnPointManager.group"), "9");
}

TEST_F(SpawnTest, TheChoiceSkipsAPointOnADestroyedCarrier)
{
    spawnTemplate("sp", 1);
    KVSpawnPointObject* onGround = point("sp", Vec3(5, 0, 5));
    KVSpawnPointObject* first = point("sp");
    KVSpawnPointObject* second = point("sp");
    world::SimpleObject* truck = armoured("truck");
    ASSERT_TRUE(onGround && first && second && truck);
    // The two points become children of the truck, so its destruction reaches them; the one on the
    // ground stays independent.
    truck->addChild(first);
    truck->addChild(second);
    SpawnGroup& g = *spawns().getGroup(1);
    EXPECT_EQ(offered(g, false).size(), 3u);

    // Keeps the log lines of the destruction out of the test's output.
    testsupport::LogCapture quiet;
    // Stands in for the world's game interface, so the damage below is dealt as on a server.
    struct ServerWorld final : world::ISimpleObjectGame
    {
        bool isServer() override { return true; }
    } serverWorld;
    world::ISimpleObjectGame* savedWorldGame = world::simpleObjectGame();
    world::setSimpleObjectGame(&serverWorld);
    // 100 damage against 10 hit points destroys the truck in one blow.
    armorOf(truck)->damage(100.0f);
    world::setSimpleObjectGame(savedWorldGame);
    ASSERT_TRUE(armorOf(truck)->hasBeenDestroyed());
    EXPECT_FALSE(first->isUsable(false, 1));
    EXPECT_FALSE(second->isUsable(false, 1));
    EXPECT_EQ(offered(g, false), (std::set<ISpawnPoint*>{onGround}));
    // One usable point is enough to keep the group available.
    EXPECT_TRUE(g.isAvailable(false));

    onGround->remove();
    // The group still holds the two points on the wreck, but neither can be used. The draw then
    // yields null, which callers have to expect.
    EXPECT_EQ(g.getRandomSpawnPoint(false), nullptr);
    EXPECT_FALSE(g.isAvailable(false));
}

TEST_F(SpawnTest, ASpawnIsRecordedSoThePreventionDelayHolds)
{
    spawnTemplate("sp", 2,
                  "ObjectTemplate.setSpawnPreventionDelay 5\nObjectTemplate.setSpawnPositionOffset 0/2/0");
    KVSpawnPointObject* p = point("sp", Vec3(7, 1, 9));
    ASSERT_NE(p, nullptr);
    IObject* soldier = makeObject("soldier");
    // No spawn has been recorded yet, so the delay does not hold at time 0.
    EXPECT_FALSE(p->isSpawnPrevented(0.0f));
    EXPECT_FALSE(p->spawnObject(nullptr, 0.0f));

    struct Step
    {
        float time;
        bool spawned;
        bool preventedAfter;
    };
    // The delay is 5. After the spawn at 10 the tries at 12 and 14.9 are refused, and 15 passes
    // because exactly 5 have gone by. A refused try does not restart the delay, or 15 would come
    // too soon after 14.9. The next spawn at 21 is 6 after the last.
    const Step steps[] = {
        {10.0f, true, true}, {12.0f, false, true}, {14.9f, false, true},
        {15.0f, true, true}, {21.0f, true, true},
    };
    for (const Step& s : steps)
    {
        // Back to the origin, so the position afterwards shows whether this try moved the soldier.
        soldier->setAbsolutePosition(Vec3());
        EXPECT_EQ(p->spawnObject(soldier, s.time), s.spawned) << s.time;
        // The soldier is placed at the point's own position; the offset of 0/2/0 from the template
        // does not show here.
        EXPECT_EQ(*soldier->getAbsolutePosition(), s.spawned ? Vec3(7, 1, 9) : Vec3()) << s.time;
        EXPECT_EQ(p->isSpawnPrevented(s.time), s.preventedAfter) << s.time;
    }
    // 26 - 21 = 5, the first moment at which the delay no longer holds.
    EXPECT_FALSE(p->isSpawnPrevented(26.0f));
    soldier->release();
}

TEST_F(SpawnTest, TheSpawnPositionAddsTheOffsetUnrotated)
{
    spawnTemplate("sp", 2, "ObjectTemplate.setSpawnPositionOffset 0/2/0");
    // Neither the position nor the rotation given here may show in the result; 4/7/6 would mean
    // that it was computed after the placing.
    lines("Object.create sp 4/5/6 90/0/0");
    auto* p = dynamic_cast<KVSpawnPointObject*>(manager().getActiveObject());
    ASSERT_NE(p, nullptr);
    // Object.create places the object after construction; the stored spawn position is
    // taken at construction.
    EXPECT_EQ(p->getSpawnPosition(), Vec3(0, 2, 0));
}

TEST_F(SpawnTest, AvailabilityFollowsTheFlagsOnTheServerAndTheReplicatedFlagOnAClient)
{
    spawnTemplate("sp", 4);
    ASSERT_NE(point("sp"), nullptr);
    SpawnGroup& g = *spawns().getGroup(4);
    struct Case
    {
        // forAI says who is asking, a bot or a human; the four flags before it are the state of
        // the game and the group.
        bool server, active, onlyAI, onlyHuman, forAI, available;
    };
    // On the server a group must be active, and onlyAI shuts out humans as onlyHuman shuts out
    // bots. On a client the active flag alone decides: with both restrictions set, a human still
    // finds the group available.
    const Case cases[] = {
        {true, true, false, false, false, true},    {true, true, false, false, true, true},
        {true, false, false, false, false, false},  {true, true, true, false, false, false},
        {true, true, true, false, true, true},      {true, true, false, true, true, false},
        {true, true, false, true, false, true},     {false, true, true, true, false, true},
        {false, false, false, false, false, false},
    };
    for (const Case& c : cases)
    {
        game->server = c.server;
        g.active = c.active;
        g.onlyForAI = c.onlyAI;
        g.onlyForHuman = c.onlyHuman;
        EXPECT_EQ(g.isAvailable(c.forAI), c.available)
            << c.server << c.active << c.onlyAI << c.onlyHuman << c.forAI;
    }
    // A client's group without points still answers its flag.
    game->server = false;
    // Selecting a group that does not exist creates it, active from the start.
    spawns().selectGroup(5);
    EXPECT_TRUE(spawns().getGroup(5)->isAvailable(false));
}

TEST_F(SpawnTest, EnterOnSpawnLooksForAVehicleNearThePoint)
{
    // Vehicles come from the game's class module (other tests may have registered it).
    if (std::string known; !classRegistry().getClassName(ClassIds::PlayerControlObject, known))
        classRegistry().registerModule(kvClassModule());
    kvClassModule()->init();
    // The search for a vehicle goes through the world grid, so the grid has to exist before
    // anything is placed in it.
    manager().initGrid(Vec2(-1000, -1000), Vec2(1000, 1000), 0, Vec3());
    lines("ObjectTemplate.create PlayerControlObject tank\nObject.create tank\n"
          "ObjectTemplate.create EntryPoint tank_entry\nObjectTemplate.setEntryRadius 3");
    IObject* tank = nullptr;
    // The tank is no longer needed as the active object, so it is looked up by the name of its
    // template.
    for (const auto& [id, o] : *manager().getObjects())
        if (o->getTemplate() && o->getTemplate()->getName() == "tank") tank = o;
    ASSERT_NE(tank, nullptr);
    lines("Object.create tank_entry 10/0/0");
    IObject* entry = manager().getActiveObject();
    ASSERT_NE(entry, nullptr);
    tank->addChild(entry);
    // Set after attaching, so the entry point is at 10/0/0 in the world however its parent lies.
    entry->setAbsolutePosition(Vec3(10, 0, 0));
    // The entry point learns its vehicle; the vehicle enters the grid the search looks in.
    entry->update(0.0f, 0);
    // setFlags() takes the flags to set and then those to clear. IsInGrid is dropped, the
    // collision flag added and IsInGrid set again, before updateGrid() takes the change over.
    tank->setFlags(0, world::ObjectFlags::IsInGrid);
    tank->setFlags(world::ObjectFlags::HasCollision, 0);
    tank->setFlags(world::ObjectFlags::IsInGrid, 0);
    manager().updateGrid();

    // The two templates differ in whom they put into a vehicle: the first anyone, the second bots
    // alone.
    spawnTemplate("walk", 6, "ObjectTemplate.setEnterOnSpawn 1");
    spawnTemplate("bots", 6, "ObjectTemplate.setAIEnterOnSpawn 1");
    KVSpawnPointObject* walk = point("walk");
    KVSpawnPointObject* bots = point("bots");
    ASSERT_TRUE(walk && bots);

    // The entry point is 10 units away: beyond a human's 5, within a bot's 15.
    EXPECT_EQ(walk->getEnterObject(false, 1), nullptr);
    EXPECT_EQ(walk->getEnterObject(true, 1), tank);
    // This point has no vehicle for a human at any distance, since its flag concerns bots.
    EXPECT_EQ(bots->getEnterObject(false, 1), nullptr);
    EXPECT_EQ(bots->getEnterObject(true, 1), tank);
    EXPECT_TRUE(bots->isUsable(true, 1));
    // A human may use the point without a vehicle; for a bot the point depends on finding one.
    EXPECT_TRUE(bots->isUsable(false, 1));

    // At 20 units, or 17 less the entry radius, the vehicle is out of a bot's reach of 15 as well.
    entry->setAbsolutePosition(Vec3(20, 0, 0));
    // The search reads the grid, so a moved object has to be taken over into it before the next
    // query.
    manager().updateGrid();
    EXPECT_FALSE(bots->isUsable(true, 1));
    EXPECT_TRUE(bots->isUsable(false, 1));
    EXPECT_EQ(walk->getEnterObject(true, 1), nullptr);
}

TEST_F(SpawnTest, GroupPositionsAreRecomputedAfterEveryChangeOfTheirPoints)
{
    spawnTemplate("sp", 8);
    KVSpawnPointObject* a = point("sp", Vec3(2, 0, 0));
    SpawnGroup& g = *spawns().getGroup(8);
    EXPECT_EQ(g.getPosition(), Vec3(2, 0, 0));

    // A position set by script lasts until the next change of a point.
    lines("SpawnPointManager.group 8\nSpawnPointManager.groupPos 50/0/50");
    EXPECT_EQ(line("SpawnPointManager.groupPos"), "50/0/50");
    KVSpawnPointObject* b = point("sp", Vec3(4, 2, 6));
    // The new point discards the scripted position: the mean of 2/0/0 and 4/2/6 is 3/1/3.
    EXPECT_EQ(g.getPosition(), Vec3(3, 1, 3));
    a->setAbsolutePosition(Vec3(8, 0, 0));
    // Moving a point counts as a change too: (8 + 4) / 2 = 6 for x.
    EXPECT_EQ(g.getPosition(), Vec3(6, 1, 3));
    // Plants a wrong position that passes for current. The group gives it up only if the flag
    // change on the next line marks it as out of date.
    g.position = Vec3(1, 1, 1);
    g.positionDirty = false;
    b->setFlags(0, world::ObjectFlags::IsVisible);
    EXPECT_EQ(g.getPosition(), Vec3(6, 1, 3));
    b->remove();
    // Only the first point is left, so its position is the group's.
    EXPECT_EQ(g.getPosition(), Vec3(8, 0, 0));
    a->remove();
    // A group without points answers the origin, with no division by a count of zero.
    EXPECT_EQ(g.getPosition(), Vec3());
    EXPECT_TRUE(spawns().getSpawnPoints().empty());

    // A client keeps what it was told.
    game->server = false;
    g.position = Vec3(1, 2, 3);
    // On a client even the dirty flag does not lead to a new computation, which would give the
    // origin for this group without points.
    g.positionDirty = true;
    EXPECT_EQ(g.getPosition(), Vec3(1, 2, 3));
}

TEST_F(SpawnTest, GroupsAreMadeOnFirstSelectionAndKeepTheirSettings)
{
    testsupport::LogCapture log;
    // Once groupEnableToChangeTeam is 0 the second groupTeam line has no effect, so the team stays
    // 1. Selecting 13 and then 12 again shows that a selection does not reset a group that exists.
    lines("SpawnPointManager.group 12\n"
          "SpawnPointManager.groupTeam 1\n"
          "SpawnPointManager.groupIcon flagpole\n"
          "SpawnPointManager.groupEnableToChangeTeam 0\n"
          "SpawnPointManager.groupTeam 2\n"
          "SpawnPointManager.group 13\n"
          "SpawnPointManager.group 12\n");
    EXPECT_EQ(line("SpawnPointManager.groupTeam"), "1");
    EXPECT_EQ(line("SpawnPointManager.groupIcon"), "flagpole");
    EXPECT_EQ(line("SpawnPointManager.groupEnableToChangeTeam"), "0");
    // The team of a group for which none was set.
    EXPECT_EQ(spawns().getGroup(13)->team, -1);
    EXPECT_TRUE(log.texts().empty());

    // 128 is already outside the range. It is logged, but the group is made all the same.
    spawns().selectGroup(128);
    EXPECT_TRUE(log.contains("group nr out of range!"));
    EXPECT_NE(spawns().getGroup(128), nullptr);

    // A template without a group forms group -1, after every other.
    log.clear();
    lines("ObjectTemplate.create SpawnPoint lost");
    ASSERT_NE(point("lost"), nullptr);
    EXPECT_TRUE(log.contains("No SpawnGroup set"));
    // Groups are ordered by an unsigned number, in which -1 is the largest value and so comes
    // last.
    EXPECT_EQ(spawns().getGroups().rbegin()->first, 0xffffffffu);
    EXPECT_EQ(spawns().getGroups().rbegin()->second->spawnPoints.size(), 1u);

    log.clear();
    // The message ends with the name of the template, here far, so a level's author can find it.
    spawnTemplate("far", 200);
    ASSERT_NE(point("far"), nullptr);
    EXPECT_TRUE(log.contains("Spawngroup to big far"));

    spawns().deleteGroup(12);
    EXPECT_EQ(spawns().getGroup(12), nullptr);
    spawns().clearGroups();
    EXPECT_TRUE(spawns().getGroups().empty());
    // Clearing the groups does not take the points out of the manager's own list; those of lost
    // and far are still registered.
    EXPECT_EQ(spawns().getSpawnPoints().size(), 2u);
    // Without any group the group members are unavailable.
    EXPECT_NE(line("SpawnPointManager.groupTeam"), "-1");
}

TEST_F(SpawnTest, RegistrationRefusesWhatCannotJoinAGroup)
{
    spawnTemplate("sp", 1);
    KVSpawnPointObject* p = point("sp");
    ASSERT_NE(p, nullptr);
    EXPECT_FALSE(spawns().addSpawnPoint(nullptr));
    // Returns the point it removed, or null when the point was not registered, which tells a
    // second removal from the first.
    EXPECT_EQ(spawns().removeSpawnPoint(p), p);
    EXPECT_EQ(spawns().removeSpawnPoint(p), nullptr);
    spawns().clearGroups();
    // The point's group is gone, and registration does not make it again. A refused point must not
    // stay in the manager's list either.
    EXPECT_FALSE(spawns().addSpawnPoint(p));
    EXPECT_TRUE(spawns().getSpawnPoints().empty());
    // The world's interface reaches the same manager.
    world::ISpawnPointManager* base = world::spawnPointManager();
    // The manager is converted to its base first, because a base part may lie at another address
    // than the whole object.
    EXPECT_EQ(base, static_cast<world::ISpawnPointManager*>(&spawns()));
}

TEST_F(SpawnTest, TheTemplateWritesAllEightSpawnLines)
{
    spawnTemplate("sp", 5, "ObjectTemplate.setSpawnId 17\nObjectTemplate.setAIEnterOnSpawn 1");
    EXPECT_EQ(line("ObjectTemplate.getSpawnId"), "17");
    EXPECT_EQ(line("ObjectTemplate.getGroup"), "5");
    io::MemoryStream* out = io::newMemoryStream();
    auto* writer = queryInterfaceAs<world::IConScriptWriter>(templates().getActiveTemplate());
    ASSERT_TRUE(writer && writer->printScript(out));
    // The length is passed along because the stream's bytes need not end with a zero.
    const std::string text(reinterpret_cast<const char*>(out->getBuffer()), out->getSize());
    out->release();
    // All eight lines are expected in this order, those with default values included. Searching
    // for the block as a whole allows other lines before and after it.
    EXPECT_NE(text.find("ObjectTemplate.setSpawnRotation 0/0/0\n"
                        "ObjectTemplate.setSpawnPositionOffset 0/0/0\n"
                        "ObjectTemplate.setSpawnPreventionDelay 0\n"
                        "ObjectTemplate.setSpawnId 17\n"
                        "ObjectTemplate.setGroup 5\n"
                        "ObjectTemplate.setEnterOnSpawn 0\n"
                        "ObjectTemplate.setAIEnterOnSpawn 1\n"
                        "ObjectTemplate.setSpawnAsParaTroper 0\n"),
              std::string::npos)
        << text;
    EXPECT_EQ(templates().getActiveTemplate()->getClassId(), KVSpawnPoint::ClassId);
    // A spawn point template can still be used wherever a simple object's template is expected.
    EXPECT_NE(templates().getActiveTemplate()->castTo(world::TemplateClassId::SimpleObject), nullptr);
}

// A control point template of our own that hands over a spawn group.
class TestControlPointTemplate final : public worldtest::TestBoxTemplate, public IControlPointSpawnGroup
{
public:
    // The class id by which the manager tells control points from other objects.
    u32 getClassId() override { return KVSpawnPointManager::ControlPointClassId; }
    i32 getSpawnGroupId() override { return group; }
    i32 group = 0;
};

TEST_F(SpawnTest, DebugLinesHoldObjectIdsAndAreNotDuplicated)
{
    spawnTemplate("sp", 3);
    KVSpawnPointObject* a = point("sp", Vec3(1, 0, 0));
    KVSpawnPointObject* b = point("sp", Vec3(2, 0, 0));
    auto* cpTemplate = new TestControlPointTemplate;
    cpTemplate->group = 3;
    IObject* cp = cpTemplate->createObject();
    ASSERT_TRUE(a && b && cp);
    cp->init();
    // The manager finds control points through the world's list, so the object has to be entered
    // there.
    manager().addControlPoint(cp);

    // Called twice, yet the result is one line per spawn point of the control point's group, 2 and
    // not 4: the list is built anew each time.
    spawns().createLines();
    spawns().createLines();
    ASSERT_EQ(spawns().getLines().size(), 2u);
    // Lines run from the control point to a spawn point and follow the order in which the points
    // were registered. They hold ids and not pointers, so a line can outlive its objects.
    EXPECT_EQ(spawns().getLines()[0].startObjectId, cp->getObjectId());
    EXPECT_EQ(spawns().getLines()[1].endObjectId, b->getObjectId());
    EXPECT_EQ(spawns().getLines()[0].colour, 0xff0000u);
    EXPECT_EQ(spawns().listControlPoints(), "id" + std::to_string(cp->getObjectId()) + "\n");

    // A spawn point that is gone drops its line from the drawing; nothing dangles.
    testsupport::LogCapture quiet;
    b->remove();
    // remove() only marks the object; it is gone once the removals are processed. Drawing after
    // that has to cope with an id that no longer leads to an object.
    manager().processRemovals();
    spawns().drawLines();
    spawns().createLines();
    EXPECT_EQ(spawns().getLines().size(), 1u);
    cp->remove();
    manager().processRemovals();
    // The template is given up last, after the object made from it is gone.
    cpTemplate->release();
}

TEST_F(SpawnTest, ListingsAndDummiesCoverEveryRegisteredPoint)
{
    spawnTemplate("sp", 1);
    std::string expected;
    for (int i = 0; i < 3; ++i)
    {
        KVSpawnPointObject* p = point("sp");
        ASSERT_NE(p, nullptr);
        // Hides the point first, so showDummy 1 has something to change.
        p->setFlags(0, world::ObjectFlags::IsVisible);
        expected += "id" + std::to_string(p->getObjectId()) + "\n";
    }
    // One line per point in the order of registration, each made of id and the object's number.
    EXPECT_EQ(line("SpawnPointManager.listSpawnPoints"), expected);
    EXPECT_EQ(spawns().listObjectSpawners(), "");

    lines("SpawnPointManager.showDummy 1");
    EXPECT_TRUE(spawns().getShowDummies());
    // The manager holds spawn point interfaces. The flags belong to the object behind them, which
    // the dynamic_cast reaches.
    for (ISpawnPoint* p : spawns().getSpawnPoints())
        EXPECT_NE(dynamic_cast<IObject*>(p)->flags & world::ObjectFlags::IsVisible, 0u);
    lines("SpawnPointManager.showDummy 0");
    for (ISpawnPoint* p : spawns().getSpawnPoints())
        EXPECT_EQ(dynamic_cast<IObject*>(p)->flags & world::ObjectFlags::IsVisible, 0u);
}

TEST_F(SpawnTest, ObjectSpawnersAreKeptByTheirSpawnerId)
{
    world::PlayerObject* a = makeObject("a");
    world::PlayerObject* b = makeObject("b");
    // An id that was never used yields null, not an empty list, so callers have to check.
    EXPECT_EQ(spawns().getObjectSpawners(4), nullptr);
    spawns().addObjectSpawner(4, a);
    spawns().addObjectSpawner(4, b);
    ASSERT_NE(spawns().getObjectSpawners(4), nullptr);
    // Several spawners can share an id and keep the order in which they were added.
    EXPECT_EQ(*spawns().getObjectSpawners(4), (std::vector<IObject*>{a, b}));
    // Takes the object alone; the manager finds the id it was kept under.
    spawns().removeObjectSpawner(a);
    EXPECT_EQ(*spawns().getObjectSpawners(4), (std::vector<IObject*>{b}));
    // Removing it a second time does nothing and leaves the other spawner in place.
    spawns().removeObjectSpawner(a);
    EXPECT_EQ(spawns().getObjectSpawners(4)->size(), 1u);
    a->release();
    b->release();
}
} // namespace
