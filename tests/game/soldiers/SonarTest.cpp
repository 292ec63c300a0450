// Sonars: a listening sonar in the local player's submarine hears the active sonars of
// enemy vehicles and pings faster the nearer the nearest is (frames of our own length
// stand in for the clock); own-team, silent, listening and far sonars are not heard; the
// HUD's contacts below the sonar; the sonar found in an object tree; a sonar that starts
// inactive.
#include "GameObjectTestSupport.h"

#include "world/FakePlayers.h"

#include "game/classes/GameTemplates.h"
#include "sound/SoundPatchGroup.h"
#include "world/IObjectManager.h"
#include "world/SimpleObjectTemplate.h"

#include <functional>
#include <map>

using namespace vesk::tyr3;
using namespace gameobjecttest;
using namespace kv::game;
using world::IObject;

namespace
{
// A sound group that counts its starts and keeps its last control value.
class CountingSonarSound final : public sound::ISoundPatchGroup
{
public:
    explicit CountingSonarSound(int& starts) : starts(starts) {}
    void add(sound::IOwningList*) override {}
    void load(const std::string&) override {}
    sound::SoundPlayerGroup* member(u32) override { return nullptr; }
    void start() override { ++starts; }
    void release() override { ++releases; }
    void setExtern(u32 index, f32 value) override
    {
        if (index == 0) strength = value;
    }
    void setTransform(const Mat4*) override {}
    void setObject(IObject*) override {}
    void setListenerAttached(bool) override {}

    int& starts;
    int releases = 0;
    f32 strength = -1.0f;
};

// Vehicles are sonar stations when their template is named "sub"; teams by vehicle.
class TestSonarVehicleRules final : public ISonarVehicleRules
{
public:
    bool isSonarStation(world::IObjectTemplate* t) override { return t && t->getName() == "sub"; }
    i32 getTeam(world::IPlayerControlObject* vehicle) override
    {
        const auto found = teams.find(vehicle);
        return found == teams.end() ? -1 : found->second;
    }
    std::map<world::IPlayerControlObject*, i32> teams;
};

// Public: the table cases below reach into the fixture.
class SonarTest : public GameObjectFixture
{
public:
    using GameObjectFixture::findTemplate;
    using GameObjectFixture::makeObject;

    SonarTest()
    {
        world::objectManager()->initGrid(Vec2(-1000, -1000), Vec2(1000, 1000), 0, Vec3());
        lines({"ObjectTemplate.create SonarObject ears", "ObjectTemplate.scanForEnemySonars 1",
               "ObjectTemplate.create SonarObject voice", "ObjectTemplate.create PlayerControlObject sub",
               "ObjectTemplate.create PlayerControlObject boat", "ObjectTemplate.create SimpleObject hull"});
        setSonarVehicleRules(&rules);
        players.players.push_back(&local);
        boardOwnVehicle();
    }
    ~SonarTest() override { setSonarVehicleRules(nullptr); }

    // An armoured root in the grid at p: a vehicle (player control object) or, for the
    // "hull" template, a plain object.
    IObject* placed(const std::string& templateName, const Vec3& p, bool armoured = true)
    {
        auto* t = static_cast<world::SimpleObjectTemplate*>(findTemplate(templateName));
        IObject* o = templateName == "hull" ? makeObject(t) : new worldtest::FakeVehicle(t);
        // The sphere query looks at the cullers of colliding objects.
        o->setFlags(world::ObjectFlags::HasCollision, 0);
        o->setFlags(world::ObjectFlags::IsInGrid, 0);
        o->setAbsolutePosition(p);
        if (armoured) t->createArmor(o);
        return o;
    }
    worldtest::FakeVehicle* vehicle(const std::string& templateName, const Vec3& p)
    {
        return static_cast<worldtest::FakeVehicle*>(placed(templateName, p));
    }
    // A sonar of the template as a child of parent, at parent's place.
    IObject* sonarIn(IObject* parent, const std::string& templateName)
    {
        IObject* s = makeObject(findTemplate(templateName));
        parent->addChild(s);
        s->init();
        return s;
    }
    // A sonar that a player in its vehicle switched on.
    IObject* activeSonarIn(IObject* parent, const std::string& templateName)
    {
        IObject* s = sonarIn(parent, templateName);
        s->setFlags(world::ObjectFlags::HasUpdate, 0);
        return s;
    }
    // An enemy (no team) with an active sonar that others hear.
    worldtest::FakeVehicle* enemyAt(const Vec3& p)
    {
        worldtest::FakeVehicle* v = vehicle("boat", p);
        activeSonarIn(v, "voice");
        return v;
    }
    // The local player in a submarine of team 1 at the origin with a listening sonar.
    void boardOwnVehicle()
    {
        own = vehicle("sub", Vec3(0, 0, 0));
        ears = static_cast<SonarObject*>(sonarIn(own, "ears"));
        ears->setSound(std::make_unique<CountingSonarSound>(pings));
        local.vehicle = own;
        rules.teams = {{own, 1}};
        pings = 0;
    }
    // Frames of the given length; the grid first takes in what moved.
    void run(f32 seconds, f32 frame = 1.0f / 50.0f)
    {
        world::objectManager()->updateGrid();
        for (f32 t = 0.0f; t < seconds - frame * 0.5f; t += frame)
            ears->update(frame, 0);
    }
    int pingsOver(f32 seconds)
    {
        const int before = pings;
        run(seconds);
        return pings - before;
    }
    CountingSonarSound& sound() { return *static_cast<CountingSonarSound*>(ears->getSound()); }

    TestSonarVehicleRules rules;
    worldtest::FakePlayerManager players;
    worldtest::FakePlayer local{1, 1};
    worldtest::FakeVehicle* own = nullptr;
    SonarObject* ears = nullptr;
    int pings = 0;
};

TEST_F(SonarTest, PingsFasterAsAnEnemySonarComesCloser)
{
    worldtest::FakeVehicle* enemy = enemyAt(Vec3(45, 0, 0));
    run(0.5f);
    std::vector<int> counts;
    for (f32 x : {45.0f, 30.0f, 15.0f, 0.0f})
    {
        enemy->setAbsolutePosition(Vec3(x, 0, 0));
        run(3.0f); // settles on the new distance
        counts.push_back(pingsOver(12.0f));
    }
    for (std::size_t i = 1; i < counts.size(); ++i)
        EXPECT_GT(counts[i], counts[i - 1]) << "step " << i;
}

TEST_F(SonarTest, TheNearestEnemySetsThePingIntervalFromTwoSecondsDownToFourTenths)
{
    const struct
    {
        Vec3 at;
        f32 interval;
        f32 strength;
    } cases[] = {
        {{0, -20, 0}, 0.4f, 0.1f}, // height does not count
        {{50, 0, 0}, 2.0f, 1.0f},
        {{15, -5, 20}, 1.0f, 0.5f},
        {{5, 0, 0}, 0.4f, 0.1f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.interval);
        IObject* enemy = enemyAt(c.at);
        run(0.1f, 0.1f); // one frame, one listening pass
        EXPECT_FLOAT_EQ(ears->getPingTimer(), c.interval);
        EXPECT_FLOAT_EQ(sound().strength, c.strength);
        enemy->setAbsolutePosition(Vec3(500, 0, 0));
        run(3.0f); // the timer runs out
        ASSERT_EQ(ears->getPingTimer(), 0.0f);
    }

    // Two enemies: the nearer one wins, a longer interval never replaces a shorter timer.
    enemyAt(Vec3(40, 0, 0));
    enemyAt(Vec3(0, 0, 10));
    run(0.1f, 0.1f);
    EXPECT_FLOAT_EQ(ears->getPingTimer(), 0.4f);
}

TEST_F(SonarTest, OnlyActiveSilentEnemySonarsWithinTheRadiusAreHeard)
{
    using Place = std::function<void(SonarTest&)>;
    const struct
    {
        const char* what;
        Place place;
        bool heard;
    } cases[] = {
        {"an enemy within the radius", [](SonarTest& t) { t.enemyAt(Vec3(10, 0, 0)); }, true},
        {"an enemy beyond the radius", [](SonarTest& t) { t.enemyAt(Vec3(52, 0, 0)); }, false},
        {"an own-team vehicle", [](SonarTest& t) { t.rules.teams[t.enemyAt(Vec3(10, 0, 0))] = 1; }, false},
        {"an other-team vehicle", [](SonarTest& t) { t.rules.teams[t.enemyAt(Vec3(10, 0, 0))] = 2; }, true},
        {"an object without a player control object",
         [](SonarTest& t) { t.activeSonarIn(t.placed("hull", Vec3(10, 0, 0)), "voice"); }, true},
        {"an inactive sonar", [](SonarTest& t) { t.sonarIn(t.vehicle("boat", Vec3(10, 0, 0)), "voice"); },
         false},
        {"a disabled sonar",
         [](SonarTest& t) {
             t.activeSonarIn(t.vehicle("boat", Vec3(10, 0, 0)), "voice")
                 ->setFlags(world::ObjectFlags::IsDisabled, 0);
         },
         false},
        {"a listening sonar",
         [](SonarTest& t) { t.activeSonarIn(t.vehicle("boat", Vec3(10, 0, 0)), "ears"); }, false},
        {"a vehicle without armour",
         [](SonarTest& t) { t.activeSonarIn(t.placed("boat", Vec3(10, 0, 0), false), "voice"); }, false},
        {"its own vehicle's second sonar", [](SonarTest& t) { t.activeSonarIn(t.own, "voice"); }, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        c.place(*this);
        run(0.5f);
        EXPECT_EQ(pings > 0, c.heard);
        world::objectManager()->removeAllObjects();
        boardOwnVehicle();
    }
}

TEST_F(SonarTest, NothingHappensOutsideASonarStationOrWithoutListening)
{
    enemyAt(Vec3(10, 0, 0));
    const struct
    {
        const char* what;
        std::function<void(SonarTest&)> change;
        std::function<void(SonarTest&)> undo;
    } cases[] = {
        {"no local player", [](SonarTest& t) { t.players.players.clear(); },
         [](SonarTest& t) { t.players.players = {&t.local}; }},
        {"no vehicle", [](SonarTest& t) { t.local.vehicle = nullptr; },
         [](SonarTest& t) { t.local.vehicle = t.own; }},
        {"a vehicle that is no sonar station",
         [](SonarTest& t) { t.local.vehicle = t.vehicle("boat", Vec3(200, 0, 0)); },
         [](SonarTest& t) { t.local.vehicle = t.own; }},
        {"a vehicle that is no player control object",
         [](SonarTest& t) { t.local.vehicle = t.placed("hull", Vec3(200, 0, 0)); },
         [](SonarTest& t) { t.local.vehicle = t.own; }},
        {"a sonar that does not listen",
         [](SonarTest& t)
         { static_cast<SonarObjectTemplate*>(t.findTemplate("ears"))->scanForEnemySonars = false; },
         [](SonarTest& t)
         { static_cast<SonarObjectTemplate*>(t.findTemplate("ears"))->scanForEnemySonars = true; }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        c.change(*this);
        run(1.0f);
        EXPECT_EQ(pings, 0);
        EXPECT_EQ(ears->getPingTimer(), 0.0f);
        c.undo(*this);
    }
    // The update flag 4 stops it too.
    world::objectManager()->updateGrid();
    ears->update(0.1f, 4);
    EXPECT_EQ(pings, 0);
    run(0.1f);
    EXPECT_EQ(pings, 1);
}

TEST_F(SonarTest, ContactsAreTheArmouredObjectsBelowWithinTheRadius)
{
    IObject* below = placed("hull", Vec3(3, -10, 4));
    placed("hull", Vec3(0, 1, 0));
    placed("hull", Vec3(0, -51, 0));
    placed("hull", Vec3(0, -5, 0), false);
    world::objectManager()->updateGrid();
    std::vector<SonarContact> contacts{{nullptr, 0.0f}};
    ears->getContacts(contacts);
    // The own vehicle is armoured and level with the sonar: full strength.
    std::map<IObject*, f32> found(contacts.begin(), contacts.end());
    EXPECT_EQ(found.size(), 2u);
    ASSERT_TRUE(found.count(below));
    EXPECT_FLOAT_EQ(found[below], 0.8f);
    EXPECT_FLOAT_EQ(found[own], 1.0f);
}

TEST_F(SonarTest, FindSonarChildSearchesEachChildsSubtreeInOrder)
{
    IObject* root = placed("boat", Vec3(100, 0, 0));
    EXPECT_EQ(findSonarChild(root), nullptr);
    EXPECT_EQ(findSonarChild(nullptr), nullptr);
    IObject* first = makeObject(findTemplate("hull"));
    IObject* second = makeObject(findTemplate("hull"));
    root->addChild(first);
    root->addChild(second);
    IObject* late = sonarIn(second, "voice");
    EXPECT_EQ(findSonarChild(root), late);
    IObject* deep = sonarIn(first, "ears");
    const bool firstIsFirst = root->getFirstChild() == first;
    EXPECT_EQ(findSonarChild(root), firstIsFirst ? deep : late);
    EXPECT_EQ(findSonarChild(late), nullptr) << "the object itself does not count";
}

TEST_F(SonarTest, ASonarStartsInactiveInvisibleAndSilent)
{
    IObject* s = makeObject(findTemplate("voice"));
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->flags & (world::ObjectFlags::HasUpdate | world::ObjectFlags::IsVisible), 0u);
    EXPECT_EQ(static_cast<SonarObject*>(s)->getPingTimer(), 0.0f);
    EXPECT_EQ(static_cast<SonarObject*>(s)->getScanTimer(), 0.0f);
    EXPECT_EQ(s->getTemplate()->castTo(world::BundleTemplate::ClassId), s->getTemplate()) << "a bundle";
}
TEST_F(SonarTest, WithoutInstalledRulesSubmarineAndSonarPositionsAreTheStations)
{
    setSonarVehicleRules(nullptr);
    lines({"ObjectTemplate.create PlayerControlObject sonarDeck", "ObjectTemplate.sonarPos 1",
           "ObjectTemplate.create PlayerControlObject subDeck", "ObjectTemplate.subPos 1"});
    ISonarVehicleRules& rules = sonarVehicleRules();
    EXPECT_TRUE(rules.isSonarStation(findTemplate("sonarDeck")));
    EXPECT_TRUE(rules.isSonarStation(findTemplate("subDeck")));
    EXPECT_FALSE(rules.isSonarStation(findTemplate("boat"))) << "a plain vehicle";
    EXPECT_FALSE(rules.isSonarStation(findTemplate("hull"))) << "not a vehicle template";
    EXPECT_FALSE(rules.isSonarStation(nullptr));
}
} // namespace
