// The game server's world rules: blasts by distance, material and exposure, projectile
// impacts and collisions with their effects and damage, a player's inputs as actions, the
// simulation frame with its input queues, and the views a camera takes of another object.
#include "ServerTestSupport.h"

#include "foundation/ClassRegistry.h"
#include "foundation/StringHelpers.h"
#include "game/KVPlayer.h"
#include "game/classes/GameClassIds.h"
#include "game/classes/KVClassModule.h"
#include "game/weapons/KVProjectile.h"
#include "input/PlayerInputSnapshot.h"
#include "net/replication/NetworkableDescriptorManager.h"
#include "session/server/ServerRuleHooks.h"
#include "support/LogCapture.h"
#include "support/SteeredBody.h"
#include "world/Armor.h"
#include "world/ICamera.h"
#include "world/IMaterialManager.h"
#include "world/InertPhysicsNode.h"
#include "world/MaterialManager.h"
#include "world/NullTerrain.h"
#include "world/SimpleObject.h"
#include "world/ObjectFlagFilter.h"

#include <limits>
#include <cmath>
#include <thread>

using namespace vesk::tyr3;
using kv::game::KVPlayer;
using kv::session::GameServer;
using Lines = std::vector<std::string>;
namespace ClassIds = kv::game::ClassIds;

namespace
{
// The ids under which the three templates are registered and created. The crate and car templates
// also report theirs as their class id, but the body template reports the soldier's id instead, so
// 99861 serves just for the registry.
constexpr u32 SimBodyClass = 99861, SimCrateClass = 99862, SimCarClass = 99863;

// A node that keeps its velocity and records its pushes.
class PushNode final : public RefCounted<world::InertPhysicsNode>
{
public:
    const Vec3& getVelocity() override { return velocity; }
    void setVelocity(const Vec3& v) override { velocity = v; }
    void addImpulse(const Vec3& at, const Vec3& impulse) override
    {
        // The two lists grow together: points[i] is where impulses[i] was applied, so a test can
        // check the size of one and then index both.
        points.push_back(at);
        impulses.push_back(impulse);
    }
    void wakeUp() override { ++wakes; }
    // Zero means the body touches nothing. The contact test sets it to 1 to put a soldier or a
    // crate on the ground.
    u32 getContactFlags() override { return contact; }

    Vec3 velocity;
    u32 contact = 0;
    std::vector<Vec3> points, impulses;
    i32 wakes = 0;

private:
    // A private destructor leaves the reference count as the way to delete a node, so a test
    // cannot place one on the stack. The creator drops its own reference once the object holds the
    // node.
    ~PushNode() override = default;
};

// A camera that takes the modes it is allowed and records every mode asked for.
class TestCamera final : public RefCounted<world::ICamera>
{
public:
    IBase* queryInterface(u32 iid) override
    {
        return iid == IBase::IID || iid == world::ICamera::IID ? this : nullptr;
    }
    bool computeViewMatrix(float dt, Mat4& out) override
    {
        // Each computation of the view leaves its time step here, which lets the frame tests see
        // whether, and how often, the server advanced a camera.
        steps.push_back(dt);
        out = Mat4::identity();
        return true;
    }
    bool setViewMode(i32 m, i32, bool option) override
    {
        // Recorded before the refusal is checked, so the list counts attempts and not successes.
        // With 6 and 7 refused, a step from 5 leaves 6, 7, 8 here.
        asked.push_back(m);
        if (refused.count(m)) return false;
        // Reached by accepted modes alone: after a refusal both the mode and the option keep their
        // old values, so a search that fails altogether leaves the camera as it was.
        mode = m;
        outside = option;
        return true;
    }
    i32 getViewMode() override { return mode; }
    bool getUseOutsideHudOffset() override { return outside; }
    void setUseOutsideHudOffset(bool on) override { outside = on; }
    bool getAuxFlag() override { return false; }
    void setAuxFlag(bool) override {}
    i32 getCameraId() override { return 0; }
    void restorePreviousViewMode() override {}
    void setTraceTargetId(i32) override {}
    i32 getTraceTargetId() override { return -1; }
    void setExternMatrix(float m00, float m01, float m02, float m03, float m10, float m11, float m12, float m13,
                         float m20, float m21, float m22, float m23, float m30, float m31, float m32,
                         float m33) override
    {
        // The matrix is stored by rows, so the translation sits in rows[3]. The view tests read a
        // target's position from there.
        placement.rows[0] = Vec4(m00, m01, m02, m03);
        placement.rows[1] = Vec4(m10, m11, m12, m13);
        placement.rows[2] = Vec4(m20, m21, m22, m23);
        placement.rows[3] = Vec4(m30, m31, m32, m33);
    }
    Mat4* getExternMatrix() override { return &placement; }
    bool getToggleMouseLook() override { return false; }

    i32 mode = 0;
    bool outside = false;
    std::set<i32> refused;
    std::vector<i32> asked;
    Mat4 placement = Mat4::identity();
    // The times the view was computed with.
    std::vector<float> steps;

private:
    ~TestCamera() override = default;
};

// Handed to each body at its construction, because createObject takes no argument that could carry
// it. The fixture has to set it before the first body is made and clears it before it lets go of
// the camera; it holds no reference of its own.
TestCamera* gBodyCamera = nullptr;

// A body, crate or car: steered by its player, it records the messages, inputs and updates
// it gets.
class Body final : public testsupport::SteeredBody
{
public:
    explicit Body(world::IObjectTemplate* t) : SteeredBody(t, gBodyCamera) {}
    void handleMessage(u32 message, u32 argument) override
    {
        calls.push_back(formatString("msg %u from %u", message, argument));
    }
    void handleInput(IPlayer*, const io::PlayerInputSnapshot* input, float) override
    {
        // Fire is told apart from all other input so that a test can see that a queued snapshot
        // reached the body with its content. A null snapshot is recorded as plain "input".
        calls.push_back(input && input->isActive(io::c_PIFire) ? "input fire" : "input");
    }
    // The mode is part of the text because it tells a paused update from a moving one: the pause
    // test expects 4 while paused and 0 while playing.
    void update(float, u32 mode) override { calls.push_back(formatString("update %u", mode)); }

    Lines calls;

private:
    ~Body() override = default;
};

// One template for all three kinds, differing in the class id it reports. The server's rules can
// thus take one kind for a soldier while the crate and the car are ordinary objects, although all
// of them create the same Body.
template <u32 GameClass> class SimTemplate final : public worldtest::TestBoxTemplate
{
public:
    u32 getClassId() override { return GameClass; }
    world::IObjectTemplate* castTo(u32 id) override
    {
        // The game class and SimpleObject are answered here and everything else by the base.
        // Without the first, a cast to the soldier's class would depend on what the base box
        // knows.
        return id == GameClass || id == world::TemplateClassId::SimpleObject ? this : TestBoxTemplate::castTo(id);
    }
    world::IObject* createObject() override { return new (std::nothrow) Body(this); }
};
using SimBodyTemplate = SimTemplate<ClassIds::KVSoldier>;
using SimCrateTemplate = SimTemplate<SimCrateClass>;
using SimCarTemplate = SimTemplate<SimCarClass>;

// Collects the three classes into a list of their own. Nothing is registered globally here; the
// fixture's constructor wraps the list in a module and hands it to the class registry.
KV_MODULE_CLASS_LIST(simulationTestClasses)
KV_REGISTER_CLASS(simulationTestClasses, SimBodyTemplate, SimBodyClass, "test.kv.SimBody");
KV_REGISTER_CLASS(simulationTestClasses, SimCrateTemplate, SimCrateClass, "test.kv.SimCrate");
KV_REGISTER_CLASS(simulationTestClasses, SimCarTemplate, SimCarClass, "test.kv.SimCar");

// The ground stand-in: a wall across x = 12 blocks every segment that crosses it.
class WallTerrain final : public geom::NullTerrain
{
public:
    IBase* queryInterface(u32 iid) override
    {
        // Gives out the member object for segment tests, so its life is bound to the terrain's.
        // That is why the wall's addRef and release count nothing and return 1.
        if (iid == geom::ITerrainIntersect::IID) return &wall;
        return NullTerrain::queryInterface(iid);
    }

private:
    class Wall final : public geom::ITerrainIntersect
    {
    public:
        u32 addRef() override { return 1; }
        u32 release() override { return 1; }
        IBase* queryInterface(u32) override { return this; }
        bool intersectSegment(bool, const Mat4&, const Vec3& start, const Vec3& direction, Vec3&, Vec3&, float&,
                              float&, u32*) override
        {
            // The product is negative when the two ends lie on opposite sides of the wall. From x
            // = 10 to 14 it is -2 times 2, blocked; from 10 to 6 it is -2 times -6, open. An end
            // exactly on 12 gives 0 and does not block. The output arguments stay untouched, so a
            // caller here can rely on nothing but the returned flag.
            const f32 end = start.x + direction.x;
            return (start.x - WallX) * (end - WallX) < 0.0f;
        }
        static constexpr f32 WallX = 12.0f;
    } wall;
    ~WallTerrain() override = default;
};

// Keeps the two calls that belong to switching a view, in their order, and swallows the rest, so
// the view test can compare the whole list.
class MenuHost final : public kv::session::ServerMenuHost
{
public:
    void addGameMessage(const std::wstring&, i32) override {}
    void setPlayerName(const std::string&) override {}
    void saveGeneralOptions() override {}
    void stopHostService() override {}
    void setRemoteViewFlag(bool on) override { calls.push_back(on ? "remote view on" : "remote view off"); }
    void refreshViewState() override { calls.push_back("refresh"); }

    Lines calls;
};

// Answers whether the local player's object offers a remote view. It grants by default; the view
// test turns it off for its last step.
class ViewHooks final : public kv::session::ServerRuleHooks
{
public:
    bool grantsRemoteView(world::IObject*) override { return grants; }
    bool grants = true;
};

// Off the grid's origin, where the dynamic culler does not place a new object.
const Vec3 Centre(10.0f, 20.0f, 10.0f);

class ServerSimulationTest : public servertest::ServerFixture
{
protected:
    // Builds the world that the numbers in the tests rest on: the templates, the damage materials
    // with their factors, an empty grid and a hosting server in play. The steps build on each
    // other: classes are registered before templates are created from them, and the material
    // manager exists before materials and cells are written.
    ServerSimulationTest()
    {
        // A function-local static, so the registration runs once per process although the
        // constructor runs for each test.
        static const bool registered = []
        {
            classRegistry().registerModule(new StandardClassModule(simulationTestClasses()));
            std::string name;
            // The game's own module is added only if nobody has registered the projectile class
            // yet, since another fixture in the same program may have done it.
            if (!classRegistry().getClassName(ClassIds::Projectile, name))
                classRegistry().registerModule(kv::game::kvClassModule());
            return true;
        }();
        (void)registered;
        kv::game::kvClassModule()->init();
        camera = new TestCamera;
        gBodyCamera = camera;
        templates().createTemplate(SimBodyClass, "sim_soldier");
        templates().createTemplate(SimCrateClass, "sim_crate");
        templates().createTemplate(SimCarClass, "sim_car");
        templates().createTemplateByTypeName("TestBox", "sim_spark");
        // Remembered before the manager is created below, so that the destructor can tell whether
        // to leave a manager behind for later tests.
        hadMaterials = world::materialManager() != nullptr;
        world::MaterialManager::create(world::MaterialManager::ClassId);
        // Material 0 is what the placed objects are made of in these tests, 5 is the blast's, 3
        // the shell's and 6 the shell's own explosion. Material 5 has no damage of its own because
        // blast() passes its 100 explicitly.
        material(0, 10.0f);
        material(3, 40.0f);
        material(5, 0.0f);
        material(6, 80.0f);
        // The factor of attacker 5 on defender 0 halves blasts: 100 at the centre becomes 50. Only
        // the shell's pair of 3 on 0 names an effect here, which is why the impact tests can count
        // sparks.
        cell(5, 0, 0.5f);
        cell(3, 0, 0.5f, "sim_spark");
        cell(6, 0, 1.0f);
        manager().initGrid(Vec2(-1000.0f, -1000.0f), Vec2(1000.0f, 1000.0f), 0, Vec3());
        server->setServerGameMode(GameServer::HostingGameMode);
        server->setGameState(kv::game::GameState::Playing);
    }
    // The test's objects are gone by now, since TearDown runs before the destructor. The materials
    // and cells that tests changed go with the manager; if one existed before, a fresh one takes
    // its place, without its former contents.
    ~ServerSimulationTest() override
    {
        world::MaterialManager::destroy();
        if (hadMaterials) world::MaterialManager::create(world::MaterialManager::ClassId);
        gBodyCamera = nullptr;
        camera->release();
    }

    static void material(u32 id, f32 damage)
    {
        world::IMaterialManager& m = *world::materialManager();
        m.setActiveMaterial(id);
        world::Material* record = m.getMaterial(id);
        record->damage = damage;
        // Both groups get the material's own number, so a test can name a pair in cell() by
        // material: material 5 against material 0 is cell(5, 0).
        record->attGroup = record->defGroup = i32(id);
    }
    static void cell(u32 attacker, u32 defender, f32 factor, const std::string& effect = "")
    {
        world::IMaterialManager& m = *world::materialManager();
        // setCell takes no attacker, so the attacking group has to be selected first. Without this
        // line the factor would land in the row used last.
        m.setActiveAttGroup(attacker);
        if (effect.empty())
            m.setCell(defender, factor);
        else
            m.setCellWithEffect(defender, factor, effect);
    }
    // The tests rely on the ids given out from the top: the first player of a test sends messages
    // as 255 and a second one as 254.
    KVPlayer* human(const std::string& name, i32 team = 1, bool bot = false)
    {
        return player(server->createPlayer(name, team, nullptr, Vec3(), bot));
    }
    // An object of the template in the world's grid with a node and an armour of the hit
    // points (none for 0).
    Body* place(const std::string& templateName, const Vec3& at, f32 hitPoints = 100.0f, bool inGrid = true)
    {
        // The object gets its name and position before init, and its node and armour before it
        // enters the grid, so it is complete by the time a blast or a collision can find it there.
        world::IObject* o = templates().findTemplate(templateName)->createObject();
        o->setName(templateName);
        o->setAbsolutePosition(at);
        o->init();
        auto* node = new PushNode;
        node->setOwner(o);
        o->setComponent(world::ComponentId::PhysicsNode, static_cast<world::IPhysicsNode*>(node));
        // The object holds the node from here on, so the reference from new is given back. The
        // armour below is handled the same way.
        node->release();
        if (hitPoints > 0.0f)
        {
            world::IArmor* armor = world::Armor::create(nullptr);
            armor->attach(o);
            armor->setMaxHitPoints(hitPoints);
            armor->setHitPoints(hitPoints);
            // Lets the whole push through up to 100, more than the 30 that the standard blast
            // gives. The push test lowers the maximum to see the cap work.
            armor->setExplosionForceMod(1.0f);
            armor->setExplosionForceMax(100.0f);
            o->setComponent(world::ComponentId::Armor, armor);
            armor->release();
        }
        // An object left out of the grid is not found by a blast's search. The occupant test uses
        // this to show that a soldier is reached through his vehicle, and the players on foot use
        // it to stay clear of the world.
        if (inGrid)
        {
            o->setFlags(world::ObjectFlags::IsVisible | world::ObjectFlags::HasCollision | world::ObjectFlags::IsDynamic, 0);
            o->setFlags(world::ObjectFlags::IsInGrid, 0);
            // The position is set again after the flags, now that the object counts as one in the
            // grid, and the grid is brought up to date at once, so the next blast already sees it.
            o->setAbsolutePosition(at);
            manager().updateGrid();
        }
        // Kept as a plain pointer for destroyMade. A test that destroys such an object itself has
        // to take it out of this list first.
        made.push_back(o);
        return dynamic_cast<Body*>(o);
    }
    static PushNode& node(world::IObject* o)
    {
        // The cast holds just for objects from place(), which gives them a PushNode. Other
        // objects, such as shells, must not be passed here.
        return *static_cast<PushNode*>(
            interfaceCast<world::IPhysicsNode>(o->getComponent(world::ComponentId::PhysicsNode, world::IPhysicsNode::IID)));
    }
    static world::IArmor* armour(world::IObject* o) { return kv::game::armorOf(o); }
    // A blast of 100 at the centre, radius 5, material 5, push 150, by player 255 of team 2
    // with weapon 12.
    void blast(const Vec3& at = Centre, f32 verticalScale = 1.0f, world::IArmor* excluded = nullptr,
               bool noStatistics = false, i32 weapon = 12, i32 attacker = 255)
    {
        server->handleExplosion(at, 5.0f, 5, 100.0f, attacker, excluded, 2, weapon, 150.0f, nullptr, verticalScale,
                                noStatistics);
    }
    // Returns the set now being filled. Processing switches to the other set, so a reference taken
    // earlier then names the one that has just been applied.
    const std::vector<GameServer::QueuedHit>& hits() { return server->getQueuedHits(server->getQueuedHitSet()); }
    void clearHits()
    {
        // One call applies and empties one of the two sets and switches over; the second does the
        // same for the other, so both are empty whichever was current. The hits are really dealt,
        // so tests read hit points before calling this.
        server->processQueuedHits();
        server->processQueuedHits();
    }
    void destroyMade()
    {
        // Destroying comes first, then the list is cleared so that TearDown can run this again
        // without touching dead objects, and then the manager drops the objects and the grid
        // forgets them. Skipping the last two steps could let the next case's blast find the
        // previous crate.
        for (world::IObject* o : made)
            o->destroy();
        made.clear();
        manager().processRemovals();
        manager().updateGrid();
    }
    // A shell of material 3 that explodes on impact with the blast radius.
    kv::game::KVProjectile* shell(f32 blastRadius, const Vec3& at = Centre)
    {
        // The template is created by the first shell that needs it and found again by later ones.
        auto* t = dynamic_cast<kv::game::KVProjectileTemplate*>(templates().findTemplate("sim_shell"));
        if (!t)
        {
            templates().createTemplateByTypeName("Projectile", "sim_shell");
            t = dynamic_cast<kv::game::KVProjectileTemplate*>(templates().findTemplate("sim_shell"));
        }
        // These settings belong to the shared template and not to the shell. A second shell with
        // another radius changes what the first one will do as well, so tests that vary the radius
        // make one shell at a time.
        t->damageType = kv::game::ProjectileDamageType::Explodes;
        t->hasCollisionEffect = true;
        t->radius = blastRadius;
        t->material2 = 6;
        world::IObject* o = t->createObject();
        o->setAbsolutePosition(at);
        o->init();
        made.push_back(o);
        auto* p = kv::game::KVProjectile::from(o);
        // The same attacker, team and weapon as in blast(), so hits from both sources can be
        // checked alike. The view test replaces the owner and team after this call.
        p->ownerPlayerId = 255;
        p->ownerTeam = 2;
        p->weaponTemplateId = 12;
        p->launchPosition = at + Vec3(0.0f, 0.0f, -10.0f);
        return p;
    }
    void TearDown() override { destroyMade(); }

    TestCamera* camera = nullptr;
    bool hadMaterials = false;
    std::vector<world::IObject*> made;
};

// ---- blasts

TEST_F(ServerSimulationTest, ABlastsDamageFallsOffWithDistanceTimesTheMaterialFactor)
{
    // The damage is 100 x 0.5 x (1 - distance / 5). At 2.5 that is 50 x 0.5 = 25, and 4 above it
    // is 50 x 0.2 = 10. A vertical scale of 0 takes the height out of the distance, so the same
    // crate counts as at the centre and takes 50. At the radius the result is 0 and no hit is
    // queued at all.
    struct Case
    {
        const char* name;
        Vec3 at;
        f32 verticalScale;
        f32 damage; // negative: no hit
    } cases[] = {
        {"at the centre", Centre, 1.0f, 50.0f},
        {"half way", Centre + Vec3(2.5f, 0.0f, 0.0f), 1.0f, 25.0f},
        {"at the radius", Centre + Vec3(5.0f, 0.0f, 0.0f), 1.0f, -1.0f},
        {"outside", Centre + Vec3(7.0f, 0.0f, 0.0f), 1.0f, -1.0f},
        {"above, vertical distance counted", Centre + Vec3(0.0f, 4.0f, 0.0f), 1.0f, 10.0f},
        {"above, vertical scale 0", Centre + Vec3(0.0f, 4.0f, 0.0f), 0.0f, 50.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Body* crate = place("sim_crate", c.at);
        blast(Centre, c.verticalScale);
        if (c.damage < 0.0f)
            EXPECT_TRUE(hits().empty());
        else
        {
            ASSERT_EQ(hits().size(), 1u);
            // The queue holds the damage already reduced by distance and material, while the
            // position is the blast's centre and not the crate's.
            EXPECT_NEAR(hits()[0].damage, c.damage, 1e-4f);
            EXPECT_EQ(hits()[0].objectId, crate->getObjectId());
            EXPECT_EQ(hits()[0].attackerId, 255);
            EXPECT_EQ(hits()[0].attackerTeam, 2);
            EXPECT_EQ(hits()[0].weaponTemplateId, 12);
            EXPECT_EQ(hits()[0].position, Centre);
        }
        // The hits are cleared while their crate still exists, then the crate goes. Either one
        // left over would spoil the next case's count.
        clearHits();
        destroyMade();
    }
}

TEST_F(ServerSimulationTest, TheExplodingArmourAndAServerThatDoesNotHostTakeNothing)
{
    Body* crate = place("sim_crate", Centre + Vec3(1.0f, 0.0f, 0.0f));
    // The excluded armour is the crate's own, as when an object blows itself up. It is spared the
    // push as well as the damage.
    blast(Centre, 1.0f, armour(crate));
    EXPECT_TRUE(hits().empty());
    EXPECT_TRUE(node(crate).impulses.empty());
    // Any mode but hosting will do. The same crate is no longer excluded and would take 40 at 1 of
    // 5, so the empty queue is due to the mode alone.
    server->setServerGameMode(1);
    blast();
    EXPECT_TRUE(hits().empty());
}

TEST_F(ServerSimulationTest, AFreeObjectIsPushedAlongItsAxisNearestTheBlastUpToTheMaximum)
{
    // The push is 150 / 5 = 30 before the cap. Its direction is the unit vector from the blast
    // plus the object's nearest axis, made unit length again. On the diagonal x and z are equally
    // near and x is taken: (0.7071, 0, 0.7071) + (1, 0, 0) has the length 1.8478, so the impulse
    // is about (27.7, 0, 11.5). Straight along an axis the sum keeps its direction.
    struct Case
    {
        const char* name;
        Vec3 offset;
        f32 maxPush;
        Vec3 impulse;
    } cases[] = {
        {"along x", Vec3(3.0f, 0.0f, 0.0f), 100.0f, Vec3(30.0f, 0.0f, 0.0f)},
        {"behind", Vec3(0.0f, 0.0f, -3.0f), 100.0f, Vec3(0.0f, 0.0f, -30.0f)},
        {"capped", Vec3(3.0f, 0.0f, 0.0f), 20.0f, Vec3(20.0f, 0.0f, 0.0f)},
        {"at the centre: the ground's normal", Vec3(), 100.0f, Vec3(0.0f, 30.0f, 0.0f)},
        {"diagonal: the first row wins over the third", Vec3(2.0f, 0.0f, 2.0f), 100.0f,
         Vec3(1.7071068f, 0.0f, 0.7071068f) * (30.0f / 1.8477591f)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Body* crate = place("sim_crate", Centre + c.offset);
        armour(crate)->setExplosionForceMax(c.maxPush);
        blast();
        // The push does not depend on the distance, only on the radius.
        ASSERT_EQ(node(crate).impulses.size(), 1u);
        EXPECT_NEAR(node(crate).impulses[0].x, c.impulse.x, 1e-3f);
        EXPECT_NEAR(node(crate).impulses[0].y, c.impulse.y, 1e-3f);
        EXPECT_NEAR(node(crate).impulses[0].z, c.impulse.z, 1e-3f);
        // The impulse is applied at the blast's centre, not at the crate's, and the node is woken
        // once, so that a resting body reacts.
        EXPECT_EQ(node(crate).points[0], Centre);
        EXPECT_EQ(node(crate).wakes, 1);
        clearHits();
        destroyMade();
    }
}

TEST_F(ServerSimulationTest, ExposureCountsTheVisiblePointsOfThePose)
{
    // The exposure is the share of a pose's points that are not hidden, but a standing soldier
    // reaches only 0.5 even in the open. Hiding what is lower than 0.5 below him leaves 6 of 18
    // standing and 6 of 9 crouching. All points of a lying soldier are below that line, so he has
    // no exposure at all.
    struct Case
    {
        const char* name;
        i32 pose;
        f32 blockedBelow; // points lower than this y offset are hidden
        f32 exposure;
    } cases[] = {
        {"standing in the open", 0, -1.0f, 0.5f},
        {"crouching in the open", 1, -1.0f, 1.0f},
        {"lying in the open", 2, -1.0f, 1.0f},
        {"standing, legs hidden", 0, -0.5f, 6.0f / 18.0f},
        {"crouching, legs hidden", 1, -0.5f, 6.0f / 9.0f},
        {"lying behind cover", 2, -0.5f, 0.0f},
    };
    const Vec3 at(4.0f, 20.0f, 0.0f);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_FLOAT_EQ(GameServer::exposureOfPose(c.pose, at,
                                                   [&](const Vec3& p) { return p.y - at.y < c.blockedBelow; }),
                        c.exposure);
    }
    testsupport::LogCapture log;
    // Nothing is hidden here, so the 0 comes from the pose alone. A pose outside 0 to 2 counts as
    // fully covered and is logged once.
    EXPECT_EQ(GameServer::exposureOfPose(3, at, [](const Vec3&) { return false; }), 0.0f);
    EXPECT_EQ(log.texts(), Lines{"Unknown pose"});
}

TEST_F(ServerSimulationTest, ASoldierBehindAWallTakesNeitherDamageNorPush)
{
    auto* ground = new WallTerrain;
    // Makes the wall the current ground until the test ends. The scope keeps the terrain alive, so
    // the creator's reference can be released right after it.
    geom::ScopedCurrentTerrain scoped(ground);
    ground->release();
    // The blast is at x = 10 and the wall at 12: this soldier at 14 is behind it, the other one at
    // 6 is not. Both are 4 away, so the wall is the one difference between them.
    Body* hidden = place("sim_soldier", Centre + Vec3(4.0f, 0.0f, 0.0f));
    Body* open = place("sim_soldier", Centre + Vec3(-4.0f, 0.0f, 0.0f));
    blast();
    ASSERT_EQ(hits().size(), 1u);
    EXPECT_EQ(hits()[0].objectId, open->getObjectId());
    // Standing in the open: half his body, a fifth of the damage at 4 of 5, material 0.5.
    EXPECT_NEAR(hits()[0].damage, 0.2f * 0.5f * 0.5f * 100.0f, 1e-4f);
    EXPECT_TRUE(node(hidden).impulses.empty());
    ASSERT_EQ(node(open).impulses.size(), 1u);
    // The exposure scales the push too: 30 x 0.5 = 15, away from the blast and so towards negative
    // x.
    EXPECT_NEAR(node(open).impulses[0].x, -15.0f, 1e-3f);
}

TEST_F(ServerSimulationTest, ASoldierInContactTakesATenthOfThePush)
{
    // A soldier in the air gets 30 x 0.5 for his exposure, which makes 15, and a tenth of it, 1.5,
    // once he touches something. A crate has neither reduction: it takes the full 30 even on the
    // ground.
    struct Case
    {
        const char* name;
        const char* kind;
        u32 contact;
        f32 impulse;
    } cases[] = {
        {"soldier in the air", "sim_soldier", 0, -15.0f},
        {"soldier on the ground", "sim_soldier", 1, -1.5f},
        {"crate on the ground", "sim_crate", 1, -30.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Body* body = place(c.kind, Centre + Vec3(-4.0f, 0.0f, 0.0f));
        node(body).contact = c.contact;
        armour(body)->setExplosionForceMax(100.0f);
        blast();
        ASSERT_EQ(node(body).impulses.size(), 1u);
        EXPECT_NEAR(node(body).impulses[0].x, c.impulse, 1e-3f);
        clearHits();
        destroyMade();
    }
}

TEST_F(ServerSimulationTest, OccupantsOfAVehicleInTheBlastAreHitUnlessHidden)
{
    for (bool hidden : {false, true})
    {
        SCOPED_TRACE(hidden);
        KVPlayer* driver = human("Driver", 1);
        Body* car = place("sim_car", Centre + Vec3(2.5f, 0.0f, 0.0f));
        // Same place as the car but not in the grid, so a hit on him can come about only through
        // the car's player and that player's secondary object.
        Body* soldier = place("sim_soldier", Centre + Vec3(2.5f, 0.0f, 0.0f), 100.0f, false);
        car->player = driver;
        driver->setSecondaryObject(soldier);
        if (hidden) soldier->setFlags(world::ObjectFlags::IsDisabled, 0);
        blast();
        std::vector<u32> ids;
        for (const GameServer::QueuedHit& h : hits())
            ids.push_back(h.objectId);
        // The order matters in this comparison: the vehicle's hit is queued first and its
        // occupant's after it.
        EXPECT_EQ(ids, hidden ? std::vector<u32>{car->getObjectId()}
                              : (std::vector<u32>{car->getObjectId(), soldier->getObjectId()}));
        clearHits();
        // The link is cut before the player and the body go, so the player is not left pointing at
        // an object that destroyMade removes.
        driver->setSecondaryObject(nullptr);
        server->removePlayer(driver->getPlayerId());
        destroyMade();
    }
}

TEST_F(ServerSimulationTest, TheAttackerCountsAHitOnlyForAnEnemyVictim)
{
    // The shooter and the blast are of team 2, so a victim of team 1 is the enemy. Each of the
    // other cases changes one condition and is enough to stop the count: the same team, the flag
    // against statistics, or a weapon id of 0.
    struct Case
    {
        const char* name;
        i32 victimTeam;
        bool noStatistics;
        i32 weapon;
        u16 counted;
    } cases[] = {
        {"enemy", 1, false, 12, 1},
        {"team mate", 2, false, 12, 0},
        {"no statistics", 1, true, 12, 0},
        {"no weapon", 1, false, 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        KVPlayer* shooter = human("Shooter", 2);
        KVPlayer* victim = human("Victim", c.victimTeam);
        Body* car = place("sim_car", Centre + Vec3(1.0f, 0.0f, 0.0f));
        car->player = victim;
        blast(Centre, 1.0f, nullptr, c.noStatistics, c.weapon, shooter->getPlayerId());
        const auto& counts = shooter->getRoundBulletsGivingDamage();
        // An uncounted weapon may have no entry at all, and at() would throw for it, so a missing
        // entry is read as 0.
        EXPECT_EQ(counts.count(u32(c.weapon)) ? counts.at(u32(c.weapon)) : 0, c.counted);
        clearHits();
        server->removePlayer(victim->getPlayerId());
        server->removePlayer(shooter->getPlayerId());
        destroyMade();
    }
}

TEST_F(ServerSimulationTest, QueuedHitsOfTheOtherSetAreAppliedAsSplash)
{
    Body* crate = place("sim_crate", Centre);
    // 1 away from the blast, so it is queued for 40 beside the crate's 50. It serves as the victim
    // that disappears between the blast and the processing.
    Body* gone = place("sim_crate", Centre + Vec3(0.0f, 0.0f, 1.0f));
    blast();
    const i32 filled = server->getQueuedHitSet();
    ASSERT_EQ(server->getQueuedHits(filled).size(), 2u);
    // Drops the last entry, which is this object since it was placed last. Otherwise TearDown
    // would destroy it a second time.
    made.pop_back();
    gone->destroy();
    manager().processRemovals();
    server->processQueuedHits();
    // Hits are filled into one set while the other is applied. Processing switches the sets and
    // applies the one filled so far. The entry of the vanished object is dropped with the rest,
    // and the crate goes from 100 to 50.
    EXPECT_NE(server->getQueuedHitSet(), filled);
    EXPECT_TRUE(server->getQueuedHits(filled).empty());
    EXPECT_FLOAT_EQ(armour(crate)->getHitPoints(), 50.0f);
}

TEST_F(ServerSimulationTest, TheWorldsObjectsReachTheServerThroughItsHooks)
{
    world::ISimpleObjectGame* hooks = world::simpleObjectGame();
    ASSERT_NE(hooks, nullptr);
    EXPECT_TRUE(hooks->isServer());
    Body* crate = place("sim_crate", Centre);
    // Damage given directly is neither queued nor scaled by material: 100 - 30 leaves 70 at once.
    // The blast below goes into the queue like one started on the server itself. The -1 arguments
    // stand for no attacker, team or weapon.
    hooks->damageObject(crate, 30.0f, -1, -1, -1, Vec3(), -1, false);
    EXPECT_FLOAT_EQ(armour(crate)->getHitPoints(), 70.0f);
    hooks->handleExplosion(Centre, 5.0f, 5, 100.0f, -1, nullptr, -1, -1, 0.0f, nullptr, 1.0f, false);
    EXPECT_EQ(hits().size(), 1u);
}

// ---- impacts and collisions

class ServerImpactTest : public ServerSimulationTest
{
protected:
    // Effects are created by the server and so are not in the fixture's list. They may outlive a
    // case, and for that reason the tests compare this count before and after a step instead of
    // expecting a fixed number.
    static std::size_t sparks()
    {
        std::size_t n = 0;
        for (const auto& [id, o] : *manager().getObjects())
            if (o->getName() == "sim_spark" || (o->getTemplate() && o->getTemplate()->getName() == "sim_spark")) ++n;
        return n;
    }
};

TEST_F(ServerImpactTest, AShellOnTheGroundRaisesItsEffectAndABlastOfTheWholeRadius)
{
    // The fraction of the radius is dropped: 2.9 becomes 2 and misses the crate at 2.5, while 3.0
    // stays 3 and reaches it. A change to rounding would make the first case hit.
    struct Case
    {
        f32 radius;
        bool hit;
    } cases[] = {{2.9f, false}, {3.0f, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.radius);
        // Debug lines are recorded only while this is on. Every test that checks their colour has
        // to switch it on before the impact.
        server->setDrawDebug(true);
        kv::game::KVProjectile* p = shell(c.radius);
        // The blast starts 0.1 up the normal: 2.5 away from the crate.
        place("sim_crate", Centre + Vec3(2.5f, 0.1f, 0.0f));
        const std::size_t before = sparks();
        server->handleProjectileImpact(p, nullptr, Vec3(0.0f, -50.0f, 0.0f), Vec3(0.0f, 1.0f, 0.0f), Vec3(), 3, 0);
        EXPECT_EQ(sparks(), before + 1);
        EXPECT_EQ(hits().size(), c.hit ? 1u : 0u);
        if (c.hit)
        {
            EXPECT_EQ(hits()[0].position, Centre + Vec3(0.0f, 0.1f, 0.0f));
        }
        ASSERT_EQ(server->getDebugLines().size(), 1u);
        // The line's colour tells the outcome: red for an impact on the ground or a wreck, green
        // for one on armour that can still take damage. It starts where the shell was launched.
        EXPECT_EQ(server->getDebugLines()[0].colour, 0xff0000u);
        EXPECT_EQ(server->getDebugLines()[0].from, p->launchPosition);
        server->clearDebugLines();
        clearHits();
        destroyMade();
    }
}

TEST_F(ServerImpactTest, AShellStrikingArmourDealsItsDamageByTheAngle)
{
    // The share is the cosine between the flight and the surface normal, but at least the armour's
    // floor. Head-on the cosine is 1. Along the surface it is 0, so a floor of 0.25 gives a
    // quarter and a floor of 0 gives nothing.
    struct Case
    {
        const char* name;
        Vec3 velocity;
        f32 glancingFloor;
        f32 share; // of the shell's damage by the pair's 0.5
    } cases[] = {
        {"head-on", Vec3(0.0f, -50.0f, 0.0f), 0.0f, 1.0f},
        {"grazing", Vec3(50.0f, 0.0f, 0.0f), 0.25f, 0.25f},
        {"grazing without a floor: nothing", Vec3(50.0f, 0.0f, 0.0f), 0.0f, 0.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        server->setDrawDebug(true);
        kv::game::KVProjectile* p = shell(0.5f);
        // The struck crate stands 20 away from the shell, far out of reach of its blast, so the
        // hit points show the direct strike alone.
        Body* crate = place("sim_crate", Centre + Vec3(0.0f, 0.0f, 20.0f));
        armour(crate)->setAngleMod(c.glancingFloor);
        // Asked from the shell rather than written as a number, so the test follows the template's
        // damage. The check below makes sure that it is large enough for the shares to differ.
        const f32 shellDamage = p->getDamage(3, Centre);
        ASSERT_GT(shellDamage, 1.0f);
        server->handleProjectileImpact(p, crate, c.velocity, Vec3(0.0f, 1.0f, 0.0f), Vec3(), 3, 0);
        EXPECT_NEAR(100.0f - armour(crate)->getHitPoints(), shellDamage * 0.5f * c.share, 1e-3f);
        ASSERT_EQ(server->getDebugLines().size(), 1u);
        EXPECT_EQ(server->getDebugLines()[0].colour, 0x00ff00u);
        server->clearDebugLines();
        clearHits();
        destroyMade();
    }
}

TEST_F(ServerImpactTest, AShellStrikingItsOwnTreeOrAWreckDoesNoDamage)
{
    server->setDrawDebug(true);
    kv::game::KVProjectile* p = shell(0.5f);
    world::IArmor* own = world::Armor::create(nullptr);
    own->attach(p);
    own->setMaxHitPoints(10.0f);
    own->setHitPoints(10.0f);
    p->setComponent(world::ComponentId::Armor, own);
    own->release();
    // The shell strikes itself, an object of its own tree that even has armour. Such an impact
    // costs no hit points and draws no line, so the list is still empty for the second half.
    server->handleProjectileImpact(p, p, Vec3(0.0f, -50.0f, 0.0f), Vec3(0.0f, 1.0f, 0.0f), Vec3(), 3, 0);
    EXPECT_FLOAT_EQ(own->getHitPoints(), 10.0f);
    EXPECT_TRUE(server->getDebugLines().empty());

    Body* wreck = place("sim_crate", Centre + Vec3(0.0f, 0.0f, 20.0f));
    // Zero hit points make the armour count as destroyed. An impact on it then behaves like one on
    // the ground: the effect appears and the line is red.
    armour(wreck)->setHitPoints(0.0f);
    ASSERT_TRUE(armour(wreck)->hasBeenDestroyed());
    const std::size_t before = sparks();
    server->handleProjectileImpact(shell(0.5f), wreck, Vec3(0.0f, -50.0f, 0.0f), Vec3(0.0f, 1.0f, 0.0f), Vec3(), 3,
                                   0);
    EXPECT_EQ(sparks(), before + 1);
    ASSERT_EQ(server->getDebugLines().size(), 1u);
    EXPECT_EQ(server->getDebugLines()[0].colour, 0xff0000u);
}

TEST_F(ServerImpactTest, TheHeightRuleRaisesTheFactorWithTheFallAndTheSpeed)
{
    // With the base 0.4 the factor rises by two ways. By height it goes from the base at 2 above
    // to 1 at 3 above, so 2.5 gives 0.4 + 0.6 x 0.5 = 0.7. By speed it goes from the base at 10 to
    // 1 at 30, so 20 gives 0.7 as well. The output h is the height less 1 but at least 1: 2.5
    // gives 1.5, and 1 gives 1 instead of 0.
    struct Case
    {
        const char* name;
        f32 fall; // recorded height above the soldier
        f32 speed;
        f32 factor;
        f32 h;
    } cases[] = {
        {"three above: f 1", 3.0f, 0.0f, 1.0f, 2.0f},
        {"two above: the base", 2.0f, 0.0f, 0.4f, 1.0f},
        {"one above: raised to 1", 1.0f, 0.0f, 0.4f, 1.0f},
        {"two and a half above", 2.5f, 0.0f, 0.7f, 1.5f},
        {"faster than 30", 0.0f, 31.0f, 1.0f, 1.0f},
        {"at 10 unchanged", 0.0f, 10.0f, 0.4f, 1.0f},
        {"at 20 half way to 1", 0.0f, 20.0f, 0.7f, 1.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        f32 h = 0.0f;
        EXPECT_NEAR(GameServer::heightFactor(100.0f + c.fall, 100.0f, c.speed, 0.4f, h), c.factor, 1e-5f);
        EXPECT_NEAR(h, c.h, 1e-5f);
    }
}

TEST_F(ServerImpactTest, GroundCollisionsBySpeedMaterialAndKind)
{
    // These two materials exist for this test only. The manager is created anew for each test, so
    // they do not reach the others.
    material(1, 2.0f);
    material(4, 10.0f);
    cell(4, 0, 1.0f, "sim_spark");
    cell(1, 0, 1.0f, "sim_spark");
    // The damage is the material's damage x 0.05 x speed squared. A soldier's speed is first
    // reduced by 8: below 8 nothing happens, at 8 the effect shows with no damage, and 39 counts
    // as 31. For a vehicle 10 x 0.05 x 1 = 0.5 is too little to be dealt, while material 1 deals
    // even 2 x 0.05 = 0.1, provided that the armour takes damage from water.
    struct Case
    {
        const char* name;
        const char* body;
        i32 ground;
        f32 speed;
        bool fromWater;
        bool effect;
        f32 taken;
    } cases[] = {
        {"soldier below 8", "sim_soldier", 4, 7.9f, false, false, 0.0f},
        {"soldier at 8", "sim_soldier", 4, 8.0f, false, true, 0.0f},
        // 31 after the reduction: f 1, h 1: 10 x 0.05 x 31 x 31.
        {"soldier at 39", "sim_soldier", 4, 39.0f, false, true, 480.5f},
        {"slow vehicle: 0.5 is not dealt", "sim_crate", 4, 1.0f, false, true, 0.0f},
        // 10 x 0.05 x 30 x 30 x cos cubed 1.
        {"fast vehicle", "sim_crate", 4, 30.0f, false, true, 450.0f},
        {"material 1 always applies", "sim_crate", 1, 1.0f, true, true, 0.1f},
        {"material 1 only when the armour says so", "sim_crate", 1, 1.0f, false, true, 0.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Body* o = place(c.body, Centre, 1000.0f);
        armour(o)->setDamageFromWater(c.fromWater);
        // One above the present height keeps the output of the height rule at its lowest value of
        // 1, so the fall itself adds nothing and the speed decides.
        armour(o)->setLastHeight(Centre.y + 1.0f);
        const std::size_t before = sparks();
        // The null first object means that the ground was struck. The speed points straight
        // against the normal, which makes the angle's part 1.
        server->handleCollisionDamage(nullptr, o, Vec3(0.0f, -c.speed, 0.0f), Vec3(0.0f, 1.0f, 0.0f), Vec3(),
                                      c.ground, 0);
        EXPECT_EQ(sparks(), before + (c.effect ? 1 : 0));
        EXPECT_NEAR(1000.0f - armour(o)->getHitPoints(), c.taken, 1e-2f);
        destroyMade();
    }
}

TEST_F(ServerImpactTest, ATeamMateWhoRanIntoAFasterVehicleIsNotCredited)
{
    // The rammed car moves at 10. A team mate at 15 was the faster one and is credited, which
    // brings the friendly-fire ratio in: 200 x 0.8 = 160. At 5 he was the slower one, so nobody is
    // credited and the full 200 applies. An enemy is credited even when slower.
    struct Case
    {
        const char* name;
        i32 otherTeam;
        f32 otherSpeed;
        bool credited;
        f32 taken;
    } cases[] = {
        // A credited team mate's hit takes the vehicles' friendly-fire ratio.
        {"faster team mate", 1, 15.0f, true, 160.0f},
        {"slower team mate", 1, 5.0f, false, 200.0f},
        {"slower enemy", 2, 5.0f, true, 200.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        cell(0, 0, 1.0f);
        KVPlayer* rammer = human("Rammer", c.otherTeam);
        KVPlayer* rammed = human("Rammed", 1);
        Body* x = place("sim_car", Centre, 1000.0f);
        Body* o = place("sim_car", Centre + Vec3(3.0f, 0.0f, 0.0f), 1000.0f);
        x->player = rammer;
        o->player = rammed;
        // The nodes' own speeds decide who was faster. The damage comes from the collision speed
        // of 20 passed below, so it is 200 before any ratio in all cases.
        node(x).velocity = Vec3(c.otherSpeed, 0.0f, 0.0f);
        node(o).velocity = Vec3(10.0f, 0.0f, 0.0f);
        server->handleCollisionDamage(x, o, Vec3(20.0f, 0.0f, 0.0f), Vec3(1.0f, 0.0f, 0.0f), Vec3(), 0, 0);
        // 10 x 0.05 x 20 x 20 head-on.
        EXPECT_NEAR(1000.0f - armour(o)->getHitPoints(), c.taken, 1e-2f);
        // -1 means that nobody is held responsible for the damage.
        EXPECT_EQ(armour(o)->getAttacker(), c.credited ? rammer->getPlayerId() : -1);
        server->removePlayer(rammer->getPlayerId());
        server->removePlayer(rammed->getPlayerId());
        destroyMade();
    }
}

TEST_F(ServerImpactTest, ASoldierRunIntoSlowlyIsUnhurt)
{
    Body* car = place("sim_car", Centre, 1000.0f);
    Body* soldier = place("sim_soldier", Centre + Vec3(2.0f, 0.0f, 0.0f), 1000.0f);
    // The recorded height equals the present one, so there is no fall that could raise the damage.
    armour(soldier)->setLastHeight(Centre.y);
    const std::size_t before = sparks();
    // Gives the pair an effect, so that the missing spark after the slow collision shows that the
    // whole collision was ignored at 7, below the limit of 8.
    cell(0, 0, 1.0f, "sim_spark");
    server->handleCollisionDamage(car, soldier, Vec3(7.0f, 0.0f, 0.0f), Vec3(1.0f, 0.0f, 0.0f), Vec3(), 0, 0);
    EXPECT_EQ(sparks(), before);
    EXPECT_FLOAT_EQ(armour(soldier)->getHitPoints(), 1000.0f);
    // The car's speed along the hit and the soldier's beyond 8: 20 + 0, at h 1 and f 1.
    node(car).velocity = Vec3(20.0f, 0.0f, 0.0f);
    server->handleCollisionDamage(car, soldier, Vec3(25.0f, 0.0f, 0.0f), Vec3(1.0f, 0.0f, 0.0f), Vec3(), 0, 0);
    EXPECT_EQ(sparks(), before + 1);
    EXPECT_NEAR(1000.0f - armour(soldier)->getHitPoints(), 0.05f * 20.0f * 20.0f * 10.0f, 1e-2f);
}

// ---- inputs as actions

class ServerActionsTest : public ServerSimulationTest
{
protected:
    // The player on foot in a fresh body.
    Body* onFoot(KVPlayer* p)
    {
        // Not in the grid, so the body is driven by its player without getting in the way. The
        // link is set in both directions: the body knows its player and the player has the body as
        // his secondary object. An earlier body stays in the fixture's list and is destroyed with
        // the test.
        Body* body = place("sim_soldier", Centre, 100.0f, false);
        body->setPlayer(p);
        p->setSecondaryObject(body);
        p->setAlive(true);
        return body;
    }
    static io::PlayerInputSnapshot pressing(i32 input, f32 value = 1.0f)
    {
        io::PlayerInputSnapshot s;
        // A negative input gives an empty snapshot. Otherwise both the mask bit and the value are
        // set, since a value without its bit does not count as pressed. The 1 is widened to 64
        // bits before the shift, so inputs from 32 up keep their bit.
        if (input >= 0)
        {
            s.mappedMask = u64(1) << input;
            s.values[input] = value;
        }
        return s;
    }
};

TEST_F(ServerActionsTest, PressedInputsBecomeTheControlObjectsActions)
{
    // An input counts when it is mapped and its value is above 0.5, so exactly 0.5 does nothing.
    // Fire, alternative fire and reload send the messages 6, 7 and 8, and the selections follow
    // from 9, so the ninth is 9 + 8 = 17. The score board changes the player's mark and sends
    // nothing.
    struct Case
    {
        const char* name;
        io::PlayerInputSnapshot input;
        Lines calls;
        bool firing, altFiring, scoreBoard;
    } cases[] = {
        {"fire", pressing(io::c_PIFire), {"msg 6 from 255"}, true, false, false},
        {"fire at exactly 0.5", pressing(io::c_PIFire, 0.5f), {}, false, false, false},
        {"fire not mapped", [] { io::PlayerInputSnapshot s; s.values[io::c_PIFire] = 1.0f; return s; }(), {},
         false, false, false},
        {"alternative fire", pressing(io::c_PIAltFire), {"msg 7 from 255"}, false, true, false},
        {"reload", pressing(io::c_PIReload), {"msg 8 from 255"}, false, false, false},
        {"first selection", pressing(io::c_PIMenuSelect1), {"msg 9 from 255"}, false, false, false},
        {"ninth selection", pressing(io::c_PIMenuSelect9), {"msg 17 from 255"}, false, false, false},
        {"score board", pressing(io::c_PIShowScoreBoard), {}, false, false, true},
        {"nothing clears the held marks", pressing(-1), {}, false, false, false},
    };
    KVPlayer* p = human("Viper");
    Body* body = onFoot(p);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // All three marks start as held, so a false afterwards shows that the call cleared it. The
        // marks follow each snapshot and are not kept from the one before.
        p->setFiring(true);
        p->setAltFiring(true);
        p->setScoreBoardHeld(true);
        body->calls.clear();
        server->handlePlayerActions(p, c.input);
        EXPECT_EQ(body->calls, c.calls);
        EXPECT_EQ(p->isFiring(), c.firing);
        EXPECT_EQ(p->isAltFiring(), c.altFiring);
        EXPECT_EQ(p->isScoreBoardHeld(), c.scoreBoard);
    }
}

TEST_F(ServerActionsTest, CameraInputsStepTheModesAndTheSearchEnds)
{
    // The toggle walks through the modes 0 to 18 and wraps round. It stops at the first accepted
    // mode, or after 19 requests, one for each mode, when all are refused; without that end the
    // search would go on forever. The direct keys ask once. Pressing the key of mode 3 while in
    // mode 3 flips the option instead.
    struct Case
    {
        const char* name;
        i32 input;
        i32 from;
        bool option;
        std::set<i32> refused;
        i32 mode;
        bool optionAfter;
        std::size_t asked;
    } cases[] = {
        {"next", io::c_PIToggleCameraMode, 5, false, {}, 6, false, 1},
        {"after 18 comes 0", io::c_PIToggleCameraMode, 18, false, {}, 0, false, 1},
        {"refused modes are skipped", io::c_PIToggleCameraMode, 5, false, {6, 7}, 8, false, 3},
        {"every mode refused", io::c_PIToggleCameraMode, 5, false, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18}, 5, false, 19},
        {"nose camera", io::c_PICameraMode1, 5, false, {}, 3, false, 1},
        {"nose camera again flips its option", io::c_PICameraMode1, 3, false, {}, 3, true, 1},
        {"and back", io::c_PICameraMode1, 3, true, {}, 3, false, 1},
        {"mode 12", io::c_PICameraMode1 + 1, 5, false, {}, 12, false, 1},
        {"mode 13", io::c_PICameraMode1 + 2, 5, false, {}, 13, false, 1},
        {"mode 14", io::c_PICameraMode1 + 3, 5, false, {}, 14, false, 1},
    };
    KVPlayer* p = human("Viper");
    onFoot(p);
    ASSERT_EQ(p->getCamera(), camera);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        camera->mode = c.from;
        camera->outside = c.option;
        camera->refused = c.refused;
        camera->asked.clear();
        server->handlePlayerActions(p, pressing(c.input));
        EXPECT_EQ(camera->mode, c.mode);
        EXPECT_EQ(camera->outside, c.optionAfter);
        EXPECT_EQ(camera->asked.size(), c.asked);
    }
    camera->refused.clear();
    camera->asked.clear();
    // With external views off the camera is not even asked, so the block lies before the search
    // and not in a refusal by the camera.
    server->setExternalViews(false);
    server->handlePlayerActions(p, pressing(io::c_PIToggleCameraMode));
    EXPECT_TRUE(camera->asked.empty()) << "camera mode changes not allowed";
    server->setExternalViews(true);
}

// ---- the frame

class ServerFrameTest : public ServerActionsTest
{
protected:
    static void queue(KVPlayer* p, std::initializer_list<i32> stamps, i32 input = -1)
    {
        for (i32 stamp : stamps)
        {
            // The stamps are chosen by the test and have to survive the queueing, since later
            // checks tell the entries apart by them.
            kv::game::PlayerActionEntry entry{net::PlayerAction(pressing(input)), stamp};
            p->getActionBuffer()->appendKeepingSequence(entry);
        }
    }
    static std::vector<i32> stamps(KVPlayer* p)
    {
        std::vector<i32> out;
        for (const kv::game::PlayerActionEntry& e : *p->getActionBuffer())
            out.push_back(e.sequence);
        return out;
    }
    KVPlayer* client(u8 id, bool ready)
    {
        // The client is added before its player, and its ready mark says whether it has loaded the
        // level. Inputs of a client that is not ready are left in the queue.
        server->addClient(id).ready = ready;
        return server->createPlayerWithCamera("Client", 1, id, nullptr, nullptr, false);
    }
};

TEST_F(ServerFrameTest, AClientsQueueKeepsItsFourNewestAndOneIsAppliedAFrame)
{
    KVPlayer* p = client(1, true);
    ASSERT_NE(p, nullptr);
    p->setMissedInputs(5);
    queue(p, {11, 12, 13, 14, 15, 16, 17});
    server->trimInputQueues();
    // Seven entries are cut to the four newest. The last one dropped, 13, becomes the current
    // entry, and the count of missed inputs starts again at 0.
    EXPECT_EQ(stamps(p), (std::vector<i32>{14, 15, 16, 17}));
    EXPECT_EQ(p->getActionBuffer()->current.sequence, 13);
    EXPECT_EQ(p->getMissedInputs(), 0);
    server->applyPlayerInputs(0.1f);
    EXPECT_EQ(stamps(p), (std::vector<i32>{15, 16, 17}));
    // One call takes one entry from the front, so the oldest kept input, 14, is applied first and
    // the other three wait for later frames.
    EXPECT_EQ(server->getLastInputStamp(), 14);
    EXPECT_TRUE(p->isInputApplied());

    // An empty queue drives the player with nothing and keeps the last stamp.
    p->getActionBuffer()->dropBefore(std::numeric_limits<i32>::max()); // no entry carries it: all go
    server->applyPlayerInputs(0.1f);
    EXPECT_EQ(server->getLastInputStamp(), 14);
}

// A client whose inputs come faster than the server's ticks take them (a loaded server) loses
// the oldest beyond the kept four, but what they held goes into the first one kept: a tap of
// the use key among them still counts, the mouse's turns add up, the throttle is the later one.
TEST_F(ServerFrameTest, AClientsInputsBeyondTheKeptFourFoldIntoTheFirstOneKept)
{
    KVPlayer* p = client(1, true);
    ASSERT_NE(p, nullptr);
    // Seven inputs: use pressed in the second only, looks 1..7, throttle 0.1..0.7.
    for (i32 i = 1; i <= 7; ++i)
    {
        io::PlayerInputSnapshot in;
        // All three inputs are mapped in each snapshot, so a use value of 0 is a key reported as
        // released and not one that is absent.
        for (io::PlayerInputId id : {io::c_PIMouseLookY, io::c_PIUse, io::c_PIThrottle})
            in.mappedMask |= u64(1) << id;
        in.values[io::c_PIMouseLookY] = f32(i);
        in.values[io::c_PIUse] = i == 2 ? 1.0f : 0.0f;
        in.values[io::c_PIThrottle] = 0.1f * f32(i);
        p->getActionBuffer()->appendKeepingSequence({net::PlayerAction(in), 10 + i});
    }
    server->trimInputQueues();
    ASSERT_EQ(stamps(p), (std::vector<i32>{14, 15, 16, 17}));
    struct Kept
    {
        f32 look, use, throttle;
    };
    // The first entry kept is the fourth input. It gets the looks 1 + 2 + 3 + 4 = 10 and the use
    // key tapped in the second input, but its own throttle of 0.4 and not a sum. The other three
    // are as they were sent.
    const Kept expected[] = {{1 + 2 + 3 + 4, 1, 0.4f}, {5, 0, 0.5f}, {6, 0, 0.6f}, {7, 0, 0.7f}};
    for (const Kept& k : expected)
    {
        server->applyPlayerInputs(0.1f);
        const kv::game::PlayerActionEntry& taken = p->getActionBuffer()->current;
        SCOPED_TRACE(taken.sequence);
        io::PlayerInputSnapshot in;
        ASSERT_TRUE(net::decodePlayerAction(taken.action, in));
        // The values have passed through the action's encoding, so they are compared with a small
        // tolerance.
        EXPECT_NEAR(in.values[io::c_PIMouseLookY], k.look, 0.02f);
        EXPECT_EQ(in.isActive(io::c_PIUse), k.use > 0.5f);
        EXPECT_NEAR(in.values[io::c_PIThrottle], k.throttle, 0.02f);
        // The stamp is held both in the entry and in the encoded action. Folding the dropped
        // inputs in must leave the two equal.
        EXPECT_EQ(taken.action.sequence, taken.sequence);
    }
}

TEST_F(ServerFrameTest, AClientThatHasNotLoadedTheLevelGetsNoInput)
{
    KVPlayer* p = client(1, false);
    ASSERT_NE(p, nullptr);
    queue(p, {1, 2});
    server->applyPlayerInputs(0.1f);
    // The entries are kept, not thrown away, and the player is not marked as driven in this frame.
    EXPECT_EQ(stamps(p), (std::vector<i32>{1, 2}));
    EXPECT_FALSE(p->isInputApplied());
}

// Each applied input keeps the transport's clock in the game object; without a transport
// it stays 0.
TEST_F(ServerFrameTest, AnAppliedInputKeepsTheTransportsTime)
{
    ASSERT_NE(client(1, true), nullptr);
    server->applyPlayerInputs(0.1f);
    EXPECT_EQ(server->getLastTransportTime(), 0) << "no transport";

    ASSERT_TRUE(server->startServer("127.0.0.1", 0, "", 0));
    // Starting the server already records a time, so a value other than 0 would not yet show that
    // an applied input refreshes it.
    const i32 started = server->getLastTransportTime();
    EXPECT_LE(started, server->getTransportClock());
    // The clock counts milliseconds: wait until it has moved on from the start.
    while (server->getTransportClock() == started)
        std::this_thread::yield();
    // Taken after the clock has left the start time, so it is later than what the start recorded.
    // A stored time of at least this value must come from the call below.
    const i32 before = server->getTransportClock();
    server->applyPlayerInputs(0.1f);
    EXPECT_GE(server->getLastTransportTime(), before);
    EXPECT_LE(server->getLastTransportTime(), server->getTransportClock());
    server->stopServer();
}

TEST_F(ServerFrameTest, BeforeTheRoundOnlyBotsDriveTheirObjects)
{
    KVPlayer* human1 = human("Human");
    KVPlayer* bot = human("Bot", 1, true);
    Body* humanBody = onFoot(human1);
    Body* botBody = onFoot(bot);
    for (i32 state : {kv::game::GameState::BeforeRound, kv::game::GameState::Playing})
    {
        SCOPED_TRACE(state);
        server->setGameState(state);
        humanBody->calls.clear();
        botBody->calls.clear();
        queue(human1, {1}, io::c_PIFire);
        queue(bot, {1}, io::c_PIFire);
        server->applyPlayerInputs(0.1f);
        // The action's message reaches the body before the input itself does. The bot gets both in
        // either state, while the human's body gets nothing until the round is played.
        EXPECT_EQ(botBody->calls, (Lines{"msg 6 from 254", "input fire"}));
        EXPECT_EQ(humanBody->calls, state == kv::game::GameState::Playing ? (Lines{"msg 6 from 255", "input fire"})
                                                                           : Lines{});
    }
}

// Only a remote human's camera is advanced with his input: nobody draws his view on the
// server. The local player's camera follows the drawn frames, a bot has no view.
TEST_F(ServerFrameTest, ARemotePlayersCameraStepsWithHisInput)
{
    const struct
    {
        const char* what;
        bool remote, bot, levelLoaded;
        std::vector<float> steps;
    } cases[] = {
        {"a remote player", true, false, true, {0.1f}},
        {"a remote player still loading the level", true, false, false, {}},
        {"a player of this machine", false, false, true, {}},
        {"a bot", true, true, true, {}},
    };
    u8 id = 1;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The players of earlier cases stay on the server, so each case uses a new client id.
        KVPlayer* p = client(id++, c.levelLoaded);
        ASSERT_NE(p, nullptr);
        p->setRemote(c.remote);
        p->setBot(c.bot);
        onFoot(p);
        ASSERT_EQ(p->getCamera(), camera);
        camera->steps.clear();
        server->applyPlayerInputs(0.1f);
        EXPECT_EQ(camera->steps, c.steps);
        // All bodies share one camera. Left remote, this player would step it again in the next
        // case and add a time that does not belong there.
        p->setRemote(false);
    }
}

TEST_F(ServerFrameTest, APausedFrameTakesInputsButMovesNothing)
{
    KVPlayer* p = human("Viper");
    Body* body = onFoot(p);
    // An entry an earlier object of the same id left would keep this one out.
    manager().removeUpdateObject(body);
    // The body is put on the world's update list by hand, because it was placed outside the grid
    // and the test wants to see the world's update besides the one of the player's tree.
    body->setFlags(world::ObjectFlags::HasUpdate, 0);
    manager().addUpdateObject(body);
    body->calls.clear();
    queue(p, {1, 2});
    server->setGameState(kv::game::GameState::Paused);
    const i32 frames = server->getTickCount();
    server->simulateFrame(0.1f);
    // Even while paused one entry is taken from the queue and the frame is counted, so a client's
    // inputs do not pile up. The body gets no input, just an update in mode 4.
    EXPECT_EQ(stamps(p), std::vector<i32>{2});
    EXPECT_EQ(body->calls, Lines{"update 4"});
    EXPECT_EQ(server->getTickCount(), frames + 1);

    body->calls.clear();
    server->setGameState(kv::game::GameState::Playing);
    server->simulateFrame(0.1f);
    EXPECT_TRUE(stamps(p).empty());
    // The tree's update after the input, then the world's.
    EXPECT_EQ(body->calls, (Lines{"input", "update 0", "update 0"}));
    EXPECT_FALSE(p->isInputApplied()) << "cleared after the physics";
    // Taken off the list before TearDown destroys the body, so the world does not keep an entry
    // for it.
    manager().removeUpdateObject(body);
}

TEST_F(ServerFrameTest, ViewsOfAnotherObject)
{
    // The menu and the hooks are declared before the scopes that install them. C++ destroys in
    // reverse order, so each is uninstalled before it goes.
    MenuHost menu;
    kv::session::ScopedServerMenuHost scopedMenu(&menu);
    ViewHooks hooks;
    kv::session::ScopedServerRuleHooks scopedHooks(&hooks);
    KVPlayer* p = human("Viper");
    players().setLocalPlayer(p);
    onFoot(p);
    // Created directly and not through place(), so it is not in the fixture's list and is
    // destroyed by hand at the end.
    world::IObject* target = netBox("sim_target")->createObject();
    target->init();
    target->setAbsolutePosition(Vec3(7.0f, 8.0f, 9.0f));
    net::networkableDescriptorManager()->registerObject(target);
    const u16 netId = GameServer::networkIdOf(target);
    ASSERT_NE(netId, 0);
    // Any mode different from the attached view's 17 would do. It shows below whether a view was
    // entered and whether the old mode came back.
    camera->mode = 5;

    // A client may view only an artillery request of the game's list placed by his team: his
    // request lays the camera on it but changes no mode.
    KVPlayer* mate = human("Mate", 1);
    KVPlayer* enemy = human("Enemy", 2);
    auto request = [&](KVPlayer* scout, bool listed, const Vec3& at)
    {
        kv::game::KVProjectile* r = shell(1.0f, at);
        r->ownerPlayerId = scout->getPlayerId();
        r->ownerTeam = scout->getTeam();
        auto* n = new servertest::TestNetworkable(r);
        // The networkable part is set before the object is registered, so that it can receive the
        // network id by which a client asks for it.
        r->setComponent(world::ComponentId::Networkable, static_cast<net::INetworkable*>(n));
        n->release();
        net::networkableDescriptorManager()->registerObject(r);
        if (listed) server->addProjectile(r);
        return r;
    };
    struct Case
    {
        const char* what;
        world::IObject* target;
        bool viewed;
    };
    // Each refused case lacks one condition: being a request at all, the right team, or a place in
    // the game's list. The two accepted ones show that the player's own requests and those of his
    // team count alike.
    const Case cases[] = {
        {"a networked object that is no request", target, false},
        {"an enemy's request", request(enemy, true, Vec3(1.0f, 2.0f, 3.0f)), false},
        {"a mate's object that left the list", request(mate, false, Vec3(4.0f, 5.0f, 6.0f)), false},
        {"a mate's request", request(mate, true, Vec3(11.0f, 12.0f, 13.0f)), true},
        {"his own request", request(p, true, Vec3(14.0f, 15.0f, 16.0f)), true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Reset for each case, so a refused request shows as the unchanged last row (0, 0, 0, 1)
        // and not as the position of an earlier one.
        camera->placement = Mat4::identity();
        const u16 id = GameServer::networkIdOf(c.target);
        ASSERT_NE(id, 0);
        server->attachRemoteView(id, p->getPlayerId());
        const Vec3 at = *c.target->getAbsolutePosition();
        EXPECT_EQ(camera->placement.rows[3],
                  c.viewed ? Vec4(at.x, at.y, at.z, 1.0f) : Vec4(0.0f, 0.0f, 0.0f, 1.0f));
        EXPECT_EQ(camera->mode, 5);
        // Laying the camera on a request is not an attachment, so there is nothing to undo later.
        EXPECT_EQ(server->getAttachedViewObjectId(), -1);
    }
    server->attachRemoteView(9999, p->getPlayerId());
    EXPECT_EQ(camera->mode, 5) << "nothing attached: nothing to restore";
    // Loops over a copy, because removing a projectile changes the server's own list during the
    // loop.
    for (world::IObject* listed : std::list<world::IObject*>(server->getProjectiles()))
        server->removeProjectile(listed);

    // The host's view is named by object id, while a remote request uses the network id. Only this
    // one changes the mode, remembers the object and tells the menu.
    server->attachLocalView(i32(target->getObjectId()));
    EXPECT_EQ(camera->mode, 17);
    EXPECT_EQ(server->getAttachedViewObjectId(), i32(target->getObjectId()));
    EXPECT_EQ(menu.calls, Lines{"remote view on"});
    // 0 and 9999 name no object to view. Coming from another player they must not be taken as a
    // wish to end the view that the host has open.
    for (const i32 nothing : {0, 9999})
        server->attachRemoteView(nothing, enemy->getPlayerId());
    EXPECT_EQ(camera->mode, 17) << "another player's request leaves the host's view";
    EXPECT_EQ(server->getAttachedViewObjectId(), i32(target->getObjectId()));

    // -1 ends the view: the earlier mode returns and the menu is told first that the view is off
    // and then to refresh. The placement goes back to identity, although the last accepted request
    // had moved it to (14, 15, 16).
    server->attachLocalView(-1);
    EXPECT_EQ(camera->mode, 5);
    EXPECT_EQ(camera->placement, Mat4::identity());
    EXPECT_EQ(server->getAttachedViewObjectId(), -1);
    EXPECT_EQ(menu.calls, (Lines{"remote view on", "remote view off", "refresh"}));

    // The game's artillery target is the same view; leaving the vehicle ends it.
    static_cast<kv::game::Game*>(server)->setArtilleryTarget(i32(target->getObjectId()));
    EXPECT_EQ(camera->mode, 17);
    server->exitVehicle(p);
    EXPECT_EQ(camera->mode, 5);
    EXPECT_EQ(server->getAttachedViewObjectId(), -1);

    hooks.grants = false;
    // He left his vehicle above, so he gets a new body first. The refusal that follows is then due
    // to the hook alone.
    onFoot(p);
    server->attachLocalView(i32(target->getObjectId()));
    EXPECT_EQ(camera->mode, 5) << "the vehicle offers no view";
    // The local player is cleared so that the shared player list does not keep a player of this
    // test.
    players().setLocalPlayer(nullptr);
    target->destroy();
}
} // namespace
