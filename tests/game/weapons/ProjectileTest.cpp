// Projectiles: the template's console and script, launching, ending by time, trigger,
// collision and proximity fuse, the end effect and blast, damage fall-off and the pool.
#include "FakeObjectSound.h"
#include "WeaponTestSupport.h"

#include "foundation/MemoryPool.h"
#include "foundation/Random.h"
#include "support/LogCapture.h"
#include "world/IObjectManager.h"

#include <algorithm>

using namespace weapontest;
using kv::game::KVProjectileTemplate;

namespace
{
class ProjectileTest : public WeaponFixture
{
protected:
    // castTo is asked with the class id, so the static_cast merely gives its answer a type. A name
    // without a template gives null. Tests that use the result unchecked, like the radius one,
    // rely on their create line having run first.
    KVProjectileTemplate* projectileTemplate(const std::string& name)
    {
        world::IObjectTemplate* t = findTemplate(name);
        return t ? static_cast<KVProjectileTemplate*>(t->castTo(KVProjectileTemplate::ClassId)) : nullptr;
    }
    // The projectile lines of the template's script: what follows the bundle's lines.
    std::string projectileLines(const std::string& name)
    {
        // The timeToLive line must be in the text and lead the projectile's own lines. Were it
        // missing, find would give npos and substr would throw std::out_of_range instead of
        // returning an empty text.
        const std::string text = scriptOf(findTemplate(name));
        return text.substr(text.find("ObjectTemplate.timeToLive "));
    }
    // A launched projectile of a new template "p<N>" with the extra lines.
    KVProjectile* launched(const std::vector<std::string>& extra, const Vec3& at = Vec3(0.0f, 50.0f, 0.0f))
    {
        // A fresh name for each call (p1, p2 and so on) keeps the settings of one call out of the
        // next projectile's template within the same test.
        const std::string name = std::string("p").append(std::to_string(++made));
        lines({"ObjectTemplate.create Projectile " + name});
        // The extra lines act on the active template, which is the one just created, so they have
        // to follow the create line and come before the object is made.
        lines(extra);
        KVProjectile* p = makeProjectile(name, at);
        // A failed creation comes back as null, and callers that go on to use the result check it
        // with ASSERT_NE or dereference it directly. The launch happens at the current game.clock,
        // so a test that moves the clock does so afterwards.
        if (p) p->launch();
        return p;
    }
    // Number of templates launched() has made. GoogleTest builds a new fixture object for each
    // test, so the count restarts at 0.
    int made = 0;
};

// The whole tail is compared rather than searched: a further setting written at its default value
// would add a line and fail here. The life and both materials are written even when nothing was
// set.
TEST_F(ProjectileTest, DefaultTemplateWritesLifeAndMaterialsOnly)
{
    lines({"ObjectTemplate.create Projectile shell"});
    EXPECT_EQ(projectileLines("shell"), "ObjectTemplate.timeToLive CRD_UNIFORM/3/0/0\n"
                                        "ObjectTemplate.material -1\n"
                                        "ObjectTemplate.material2 -1\n");
    KVProjectileTemplate* t = projectileTemplate("shell");
    ASSERT_NE(t, nullptr);
    EXPECT_TRUE(t->getFlags() & world::TemplateFlags::CreateNotInGrid);
    EXPECT_TRUE(t->getFlags() & world::TemplateFlags::PreCacheObject);
    EXPECT_TRUE(t->getSettings().collisionGroups & 8u);
    EXPECT_TRUE(t->getSettings().hasPhysicsFlag(world::PhysicsFlags::HasPointPhysics));
}

// The console text is a float but the setting is an integer, and 2.7 has to come back as 2: the
// fraction is cut off, where rounding would give 3.
TEST_F(ProjectileTest, ConsoleConvertsDamageTypeAndRadius)
{
    lines({"ObjectTemplate.create Projectile shell", "ObjectTemplate.damageType 2.7",
           "ObjectTemplate.radius 12"});
    EXPECT_EQ(lines({"ObjectTemplate.damageType"}), "2");
    EXPECT_EQ(lines({"ObjectTemplate.radius"}), "12");
    EXPECT_FLOAT_EQ(projectileTemplate("shell")->radius, 12.0f);
    // Creating gun makes it the active template, so the 5 belongs to gun while shell must still
    // hold the 2 from above.
    lines({"ObjectTemplate.create FireArms gun", "ObjectTemplate.damageType 5"});
    EXPECT_EQ(projectileTemplate("shell")->damageType, 2) << "another class's active template is left alone";
}

// Every projectile setting survives a save: the text re-runs to the same text.
TEST_F(ProjectileTest, EverySettingSetRerunsToTheSameText)
{
    // Apart from timeToLive and the two materials, a default template writes none of these, so
    // each value here must differ from its default to appear in the saved text. Each must also be
    // spelt as the writer prints it, since the loop below looks for the exact line.
    const std::vector<std::string> settings = {
        "ObjectTemplate.timeToLive CRD_NORMAL/4/0.5/1",
        "ObjectTemplate.endEffectTemplate boom",
        "ObjectTemplate.gravityModifier 0.5",
        "ObjectTemplate.damageType 1",
        "ObjectTemplate.material 70",
        "ObjectTemplate.material2 71",
        "ObjectTemplate.radius 12",
        "ObjectTemplate.invisible 1",
        "ObjectTemplate.stopAtEndEffect 1",
        "ObjectTemplate.dieAfterColl 0",
        "ObjectTemplate.hasOnTimeEffect 1",
        "ObjectTemplate.hasCollisionEffect 1",
        "ObjectTemplate.detonateOnWaterCollision 0",
        "ObjectTemplate.explodeNearEnemyDistance 20",
        "ObjectTemplate.startEffectTemplate smoke",
        "ObjectTemplate.minDamage 0.5",
        "ObjectTemplate.distToStartLoseDamage 100",
        "ObjectTemplate.distToMinDamage 300",
        "ObjectTemplate.isSticky 1",
        "ObjectTemplate.tracerScaler 5",
        "ObjectTemplate.forceOnExplosion 300",
        "ObjectTemplate.YModOnExplosion 2",
        "ObjectTemplate.fadeOnDist 1",
        "ObjectTemplate.minDist 3",
        "ObjectTemplate.maxDist 30",
        "ObjectTemplate.minDistAlpha 0.5",
        "ObjectTemplate.maxDistAlpha 0.1",
        "ObjectTemplate.useMMOnEndEffect 1",
        "ObjectTemplate.noFFSound 1",
        "ObjectTemplate.invisibleAtEndEffect 1",
        "ObjectTemplate.damageOwner 1",
    };
    lines({"ObjectTemplate.create Projectile shell"});
    lines(settings);
    const std::string text = projectileLines("shell");
    // The newline is part of the search, so a setting of 3 cannot be satisfied by a saved 30.
    for (const std::string& line : settings)
        EXPECT_NE(text.find(line + "\n"), std::string::npos) << line;
    // The first line of the script creates shell itself. It is cut off so that the remaining lines
    // fall on the active template, copy, and the two tails can be compared without the names
    // getting in the way.
    const std::string whole = scriptOf(findTemplate("shell"));
    lines({"ObjectTemplate.create Projectile copy"});
    runText(whole.substr(whole.find('\n') + 1));
    EXPECT_EQ(projectileLines("copy"), text);
}

// The life is random between 0 and 3, so the test checks its range and then holds on to the drawn
// value. The generator's state is taken after the first launch. Any later draw, by the second
// launch or by reading the remaining life, would change it.
TEST_F(ProjectileTest, LaunchDrawsTheLifeOnceAndASecondLaunchChangesNothing)
{
    KVProjectile* p = launched({"ObjectTemplate.timeToLive CRD_UNIFORM/3/0/0"});
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(p->isLaunched());
    EXPECT_EQ(p->getLaunchCount(), 1);
    EXPECT_FALSE(p->flags & world::ObjectFlags::IsDisabled);
    EXPECT_GE(p->getTimeToLive(), 0.0f);
    EXPECT_LE(p->getTimeToLive(), 3.0f);
    const float life = p->getTimeToLive();
    const i32 state = globalRandomGenerator.getState();
    p->launch();
    EXPECT_EQ(p->getLaunchCount(), 1);
    EXPECT_EQ(p->getTimeToLive(), life);

    // Only the clock moves, no physics pass runs, so the remaining life must come from the clock:
    // a drawn life of 2 would read 1.5. Asking twice shows that reading it uses nothing up.
    game.clock = 0.5;
    EXPECT_FLOAT_EQ(p->getRemainingTimeToLive(), life - 0.5f);
    EXPECT_FLOAT_EQ(p->getRemainingTimeToLive(), life - 0.5f);
    EXPECT_EQ(globalRandomGenerator.getState(), state) << "the remaining life draws nothing";
}

// Both cases have a damage type and an end effect, and differ in hasOnTimeEffect alone. The
// projectile must disappear either way, but with 0 it does so without a blast or an effect.
TEST_F(ProjectileTest, LifeRunsOutWithOrWithoutItsEndEffect)
{
    lines({"ObjectTemplate.create SimpleObject boom"});
    struct Case
    {
        const char* onTime;
        size_t explosions;
        size_t effects;
    };
    for (const Case& c : {Case{"0", 0, 0}, Case{"1", 1, 1}})
    {
        SCOPED_TRACE(c.onTime);
        // The recorder lives as long as the test, so the first case's records are dropped before
        // the second one counts.
        game.explosions.clear();
        game.effects.clear();
        KVProjectile* p = launched({"ObjectTemplate.timeToLive CRD_NONE/0.1/0/0",
                                    "ObjectTemplate.damageType 1", "ObjectTemplate.endEffectTemplate boom",
                                    std::string("ObjectTemplate.hasOnTimeEffect ") + c.onTime});
        ASSERT_NE(p, nullptr);
        // A pass is 1/30 s, so five passes cover about 0.167 s, which is past the life of 0.1 s
        // with some room to spare.
        for (int i = 0; i < 5; ++i)
            pass();
        EXPECT_TRUE(projectiles().empty()) << "ended and removed";
        EXPECT_EQ(game.explosions.size(), c.explosions);
        EXPECT_EQ(game.effects.size(), c.effects);
    }
}

// The values of the blast come from three places: the template's lines, the owner fields set on
// the object, and the material manager. The expected damage of 40 is what the fixture gives
// material 70, reached here through material2 because material stays unset.
TEST_F(ProjectileTest, TriggerSpawnsTheEffectAndAsksForTheBlast)
{
    lines({"ObjectTemplate.create SimpleObject boom"});
    KVProjectile* p = launched({"ObjectTemplate.damageType 1", "ObjectTemplate.radius 8",
                                "ObjectTemplate.material2 70", "ObjectTemplate.endEffectTemplate boom",
                                "ObjectTemplate.forceOnExplosion 250", "ObjectTemplate.YModOnExplosion 2"},
                               Vec3(1.0f, 2.0f, 3.0f));
    // These are set by hand after the launch and must still reach the request, so they are read
    // when the projectile ends and not when it is launched.
    p->ownerPlayerId = 4;
    p->ownerTeam = 2;
    p->weaponTemplateId = 17;
    p->trigger();
    // A second trigger must add neither a blast nor an effect; the two size checks of 1 below
    // depend on it.
    p->trigger();
    ASSERT_EQ(game.explosions.size(), 1u);
    const kv::game::ExplosionRequest& r = game.explosions.front();
    EXPECT_EQ(r.position, Vec3(1.0f, 2.0f, 3.0f));
    EXPECT_FLOAT_EQ(r.radius, 8.0f);
    EXPECT_EQ(r.material, 70);
    EXPECT_FLOAT_EQ(r.damage, ShellDamage);
    EXPECT_EQ(r.ownerPlayerId, 4);
    EXPECT_EQ(r.ownerTeam, 2);
    EXPECT_EQ(r.weaponTemplateId, 17);
    EXPECT_FLOAT_EQ(r.force, 250.0f);
    EXPECT_EQ(r.source, p);
    EXPECT_FLOAT_EQ(r.verticalModifier, 2.0f);
    ASSERT_EQ(game.effects.size(), 1u);
    EXPECT_EQ(game.effects.front().effect, findTemplate("boom"));
    EXPECT_TRUE(p->hasEndedWithEffect());
    EXPECT_TRUE(p->isRemoved()) << "without a networkable the detonation follows at once";
}

// A projectile that was never launched ignores detonate and stays disabled but usable: the same
// object is launched afterwards, and only then does detonate end and remove it.
TEST_F(ProjectileTest, DetonateOnlyEndsARunningFlight)
{
    lines({"ObjectTemplate.create Projectile shell"});
    KVProjectile* idle = makeProjectile("shell");
    idle->detonate();
    EXPECT_FALSE(idle->isRemoved());
    EXPECT_TRUE(idle->flags & world::ObjectFlags::IsDisabled);
    idle->launch();
    idle->detonate();
    EXPECT_TRUE(idle->isRemoved());
    EXPECT_TRUE(idle->hasEnded());
}

TEST_F(ProjectileTest, TheFlightSoundsFromTheLaunchUntilTheDetonation)
{
    worldtest::FakeObjectSoundLayer sounds;
    // A pooled projectile (the server's networked reserve) stops its sound and starts the same
    // one at its next launch.
    lines({"ObjectTemplate.create Projectile whistler", "ObjectTemplate.loadSoundScript Sound/Whistle.ssc"});
    // The recording game's multiSpawn returns an empty list unless it plays the server, so the
    // flag is raised for this one call. That path also gives the object a networkable, which
    // makeProjectile does not.
    game.server = true;
    const std::vector<world::IObject*> reserve = game.multiSpawn(findTemplate("whistler"), 1);
    game.server = false;
    ASSERT_EQ(reserve.size(), 1u);
    KVProjectile* pooled = KVProjectile::from(reserve.front());
    ASSERT_NE(pooled, nullptr);
    ASSERT_NE(pooled->getComponent(world::ComponentId::Networkable, world::ComponentId::Networkable),
              nullptr);
    EXPECT_EQ(sounds.made, 0) << "silent until launched";
    pooled->launch();
    EXPECT_EQ(sounds.made, 1);
    EXPECT_EQ(sounds.take(), (std::vector<std::string>{"play"}));
    pooled->detonate();
    // This is the difference the networkable makes: the object ends its flight but stays in the
    // world for another launch, while the plain projectile at the end of the test is removed by
    // the same call.
    EXPECT_FALSE(pooled->isRemoved());
    EXPECT_EQ(sounds.take(), (std::vector<std::string>{"stop"}));
    pooled->launch();
    EXPECT_EQ(sounds.take(), (std::vector<std::string>{"play"}));
    // The number of sound parts made still stands at 1 after two launches, so the second launch
    // restarted the existing part.
    EXPECT_EQ(sounds.made, 1) << "the same sound part again";

    // A projectile without a sound script stays silent; a plain one goes with its sound.
    KVProjectile* silent = launched({});
    ASSERT_NE(silent, nullptr);
    EXPECT_EQ(silent->getSound(), nullptr);
    KVProjectile* plain = launched({"ObjectTemplate.loadSoundScript Sound/Whistle.ssc"});
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(sounds.take(), (std::vector<std::string>{"play"}));
    plain->detonate();
    EXPECT_TRUE(plain->isRemoved());
}

// One point on the fall-off curve: the distance flown and the share of ShellDamage expected there.
struct FallOffCase
{
    float distance;
    float factor;
};

// The factor stays at 1 up to 100, falls in a straight line to minDamage at 300 and stays there.
// At 200 half the way is done, giving 1 - 0.5 x 0.5 = 0.75; at 250 it is 1 - 0.5 x 0.75 = 0.625.
TEST_F(ProjectileTest, DamageFallsOffWithTheDistanceFlown)
{
    KVProjectile* p =
        launched({"ObjectTemplate.material 70", "ObjectTemplate.minDamage 0.5",
                  "ObjectTemplate.distToStartLoseDamage 100", "ObjectTemplate.distToMinDamage 300"});
    // launched() starts the projectile at height 50. Moving the launch position to the origin
    // makes the z of each hit equal to the distance flown.
    p->launchPosition = Vec3(0.0f, 0.0f, 0.0f);
    for (const FallOffCase& c : {FallOffCase{50, 1.0f}, FallOffCase{100, 1.0f}, FallOffCase{200, 0.75f},
                                 FallOffCase{250, 0.625f}, FallOffCase{300, 0.5f}, FallOffCase{400, 0.5f}})
    {
        SCOPED_TRACE(c.distance);
        EXPECT_FLOAT_EQ(p->getDamage(3, Vec3(0.0f, 0.0f, c.distance)), ShellDamage * c.factor);
    }
    KVProjectile* flat = launched({"ObjectTemplate.material 70"});
    EXPECT_FLOAT_EQ(flat->getDamage(3, Vec3(0.0f, 0.0f, 5000.0f)), ShellDamage)
        << "minDamage 1 never falls off";
    // No line set the force, so this is the template's default of 150.
    EXPECT_FLOAT_EQ(flat->getForceOnExplosion(), 150.0f);
}

// The result of handleCollision and the end of the flight are separate answers. Passing through
// water gives false and the flight goes on; a bounce gives true and the flight goes on as well. A
// null object stands for a hit on something that is not an object, where the last argument, the
// material, tells water (1) from ground (7).
TEST_F(ProjectileTest, CollisionRules)
{
    lines({"ObjectTemplate.create SimpleObject wall"});
    world::IObject* wall = makeObject(findTemplate("wall"));
    wall->init();
    const Vec3 v(0.0f, 0.0f, 10.0f), n(0.0f, 0.0f, -1.0f), at;

    KVProjectile* dry = launched({"ObjectTemplate.detonateOnWaterCollision 0"});
    EXPECT_FALSE(dry->handleCollision(nullptr, &v, &n, &at, 0, 1)) << "water is passed";
    EXPECT_FALSE(dry->hasEnded());
    EXPECT_TRUE(dry->handleCollision(nullptr, &v, &n, &at, 0, 7));
    EXPECT_TRUE(dry->hasEnded());

    KVProjectile* wet = launched({});
    EXPECT_TRUE(wet->handleCollision(nullptr, &v, &n, &at, 0, 1));
    EXPECT_TRUE(wet->hasEnded()) << "by default water ends it too";

    // dieAfterColl 0 keeps the projectile alive even when it hits an object; dieAtObjectHit, tried
    // next, brings the end back for objects but not for ground.
    KVProjectile* bouncing = launched({"ObjectTemplate.dieAfterColl 0"});
    EXPECT_TRUE(bouncing->handleCollision(wall, &v, &n, &at, 0, 0));
    EXPECT_FALSE(bouncing->hasEnded());
    KVProjectile* objectOnly = launched({"ObjectTemplate.dieAfterColl 0", "ObjectTemplate.dieAtObjectHit 1"});
    objectOnly->handleCollision(nullptr, &v, &n, &at, 0, 7);
    EXPECT_FALSE(objectOnly->hasEnded());
    objectOnly->handleCollision(wall, &v, &n, &at, 0, 0);
    EXPECT_TRUE(objectOnly->hasEnded());
}

TEST_F(ProjectileTest, StickyProjectileSticksToTheFirstObjectItHits)
{
    lines({"ObjectTemplate.create SimpleObject wall"});
    world::IObject* wall = makeObject(findTemplate("wall"));
    wall->setAbsolutePosition(Vec3(0.0f, 50.0f, 10.0f));
    wall->init();
    KVProjectile* p = launched({"ObjectTemplate.isSticky 1"}, Vec3(0.0f, 50.0f, 9.0f));
    const Vec3 v(0.0f, 0.0f, 10.0f), n(0.0f, 0.0f, -1.0f), offset(0.0f, 0.0f, 0.5f);
    EXPECT_TRUE(p->handleCollision(wall, &v, &n, &offset, 0, 0));
    EXPECT_TRUE(p->isStuck());
    EXPECT_EQ(p->getStuckTo(), wall);
    EXPECT_EQ(p->getParent(), wall);
    EXPECT_FALSE(p->hasEnded()) << "sticking does not end it";
    // The contact offset counts from the projectile: 9 + 0.5 = 9.5 is the point of contact, and
    // relative to its new parent at z = 10 that is -0.5.
    EXPECT_EQ(*p->getLocalPosition(), Vec3(0.0f, 0.0f, -0.5f));
    p->handleCollision(nullptr, &v, &n, &offset, 0, 7);
    EXPECT_TRUE(p->hasEnded()) << "the next collision follows the normal rules";
}

class ProximityFuseTest : public ProjectileTest
{
protected:
    // An armoured body of the mass at the position, moving with the velocity.
    world::IObject* target(float mass, const Vec3& position, const Vec3& velocity)
    {
        const std::string name = "target" + std::to_string(++targets);
        lines({"ObjectTemplate.create SimpleObject " + name, "ObjectTemplate.hasMobilePhysics 1",
               "ObjectTemplate.hasCollisionPhysics 1", "ObjectTemplate.hasArmor 1",
               "ObjectTemplate.mass " + std::to_string(mass)});
        world::IObject* o = makeObject(findTemplate(name));
        // The cube and the position are in place before init, so the body enters the world with
        // its size and at its starting point.
        withCube(o);
        o->setAbsolutePosition(position);
        o->init();
        // The node is used without a null check, which relies on hasMobilePhysics in the template;
        // an object without that line has none, as the test with the missing node shows.
        world::physics::physicsNodeOf(o)->setVelocity(velocity);
        return o;
    }
    // Whether a fuse of radius 20 on a projectile of mass 2 at height 50 fires within two
    // passes (the target moves 3.3 m a pass at 100 m/s).
    bool fires(float mass, const Vec3& offset, const Vec3& velocity)
    {
        // The fuse is noticed only through the blast it leaves in the recorder, so the projectile
        // gets damageType 1 like the other tests that count explosions.
        KVProjectile* p = launched({"ObjectTemplate.explodeNearEnemyDistance 20", "ObjectTemplate.mass 2",
                                    "ObjectTemplate.damageType 1"});
        world::IObject* t = target(mass, *p->getAbsolutePosition() + offset, velocity);
        // The recorder is not cleared between calls, so a case has fired only if the number grew
        // from here.
        const size_t before = game.explosions.size();
        pass();
        pass();
        const bool fired = game.explosions.size() > before; // the fuse ends it with its blast
        // Whatever is left over would meet the next case's bodies, so the target and any
        // projectile that did not fire are removed. The final pass lets the world settle before
        // the next call. projectiles() returns its own list, so removing objects while walking it
        // does not disturb the walk.
        t->remove();
        for (KVProjectile* left : projectiles())
            left->remove();
        pass();
        return fired;
    }
    // A cube of 1 m gives the object the radius the grid's sphere query finds it by.
    static void withCube(world::IObject* o)
    {
        auto* cube = new physicstest::CubeGeometry(Vec3(0.5f, 0.5f, 0.5f));
        o->setComponent(world::ComponentId::Geometry, cube);
        // Gives up the creator's reference and leaves the cube to the object's component.
        cube->release();
    }
    int targets = 0;
};

// Each refusal changes one thing in the first case. A mass of 2 equals the projectile's own, so
// equal is not enough. The target at 40 m closes about 6.7 m in two passes and is still some 33 m
// away, beyond the radius of 20.
TEST_F(ProximityFuseTest, FiresOnHeavyFastApproachingTargetsOnly)
{
    EXPECT_TRUE(fires(5000.0f, Vec3(0, 0, 15), Vec3(0, 0, -100)));
    EXPECT_FALSE(fires(5000.0f, Vec3(0, 0, 15), Vec3(0, 0, 100))) << "moving away";
    EXPECT_FALSE(fires(2.0f, Vec3(0, 0, 15), Vec3(0, 0, -100))) << "not heavier";
    EXPECT_FALSE(fires(5000.0f, Vec3(0, 0, 15), Vec3(0, 0, -4))) << "slower than 5";
    EXPECT_FALSE(fires(5000.0f, Vec3(0, 0, 40), Vec3(0, 0, -100))) << "outside the radius";
}

// The body has armour and collision but no hasMobilePhysics line, so it has no physics node to
// give a velocity. It stands 5 m away, inside the radius, in each of five passes. The message must
// nevertheless appear once, and the fuse must not fire.
TEST_F(ProximityFuseTest, ArmouredObjectWithoutNodeIsReportedOnce)
{
    KVProjectile* p = launched({"ObjectTemplate.explodeNearEnemyDistance 20"});
    lines({"ObjectTemplate.create SimpleObject still", "ObjectTemplate.hasArmor 1",
           "ObjectTemplate.isBundable 0", "ObjectTemplate.hasCollisionPhysics 1"});
    world::IObject* o = makeObject(findTemplate("still"));
    withCube(o);
    o->setAbsolutePosition(*p->getAbsolutePosition() + Vec3(0, 0, 5));
    o->init();
    testsupport::LogCapture log;
    for (int i = 0; i < 5; ++i)
        pass();
    const std::vector<std::string> errors = log.texts();
    EXPECT_EQ(std::count(errors.begin(), errors.end(), std::string("No physicsNodeComp!")), 1);
    EXPECT_FALSE(p->hasEnded());
}

TEST_F(ProjectileTest, ObjectsComeFromTheProjectilePool)
{
    ASSERT_NE(kv::game::projectilePool(), nullptr);
    lines({"ObjectTemplate.create Projectile shell"});
    // This list hides the fixture's counter of the same name; makeProjectile does not touch that
    // counter, so nothing is lost by it.
    std::vector<KVProjectile*> made;
    for (int i = 0; i < 64; ++i)
        made.push_back(makeProjectile("shell"));
    for (KVProjectile* p : made)
        ASSERT_NE(p, nullptr);
    // All 64 are alive at the same time and have distinct entries in the object manager, so no
    // block was handed out twice.
    EXPECT_EQ(projectiles().size(), 64u);
}
} // namespace
