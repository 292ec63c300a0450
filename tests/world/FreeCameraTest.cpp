// The free camera: free flight under input snapshots, the spectator sequence on the
// server (death view, turning to the killer, following teammates), its player control
// and entry answers, and the height clamps.
#include "FakePlayers.h"
#include "WorldTestSupport.h"

#include "input/PlayerInputSnapshot.h"
#include "support/LogCapture.h"
#include "world/FreeCamera.h"
#include "world/PlayerManager.h"
#include "world/SimpleObject.h"
#include "world/SimpleObjectTemplate.h"
#include "world/WorldEnvironment.h"

#include <cmath>

using namespace vesk::tyr3;
using namespace vesk::tyr3::world;
using worldtest::FakePlayer;
using worldtest::FakePlayerManager;
using worldtest::FakeVehicle;
using worldtest::FlatTerrain;
using worldtest::nearPoint;

namespace
{
// Answers whether this side is the server. Tests clear the flag halfway to show that spectator
// time and the toggle key stand still elsewhere.
class ServerGame final : public ISimpleObjectGame
{
public:
    bool isServer() override { return server; }
    bool server = true;
};

// Supplies the pause state and the place where a spectator waits before spawning.
class TestEnvironment final : public IWorldEnvironment
{
public:
    Vec3 getSunLightDirection() override { return {}; }
    bool isGamePaused() override { return paused; }
    // Depends on the team so that a test can tell whose place was used: team 1 gives (100, 50, 0).
    Vec3 getBeforeSpawnCameraPosition(i32 team) override { return Vec3(100.0f * float(team), 50.0f, 0.0f); }
    bool paused = false;
};

// Each test starts with an initialized free camera occupied by player 1 of team 1, who is also the
// sole player in the manager, with free flight off and this side acting as the server. Tests then
// drive the camera through handleInput, update, which advances the spectator time, and
// updateSpectator, which places the view for that time.
class FreeCameraTest : public worldtest::WorldFixture
{
protected:
    // The former game is read in the initializer list, before the body installs the test's own.
    FreeCameraTest() : previousGame(simpleObjectGame()), environment(&testEnvironment)
    {
        setSimpleObjectGame(&game);
        // The switch is global rather than part of the camera, so it is set here and cleared again
        // in the destructor to keep one test from affecting the next.
        setEnableFreeCamera(false);
        freeTemplate = templates().createTemplateByTypeName("FreeCamera", "RidezUrezirFreeCamera");
        camera = static_cast<FreeCamera*>(freeTemplate->createObject());
        camera->init();
        players.players = {&me};
        // Occupies the camera, so tests that need a free seat must call exit first. A null input
        // id pointer is accepted.
        camera->enter(&me, nullptr);
    }
    ~FreeCameraTest() override
    {
        setEnableFreeCamera(false);
        // Runs before the members are destroyed, so the global pointer does not outlast game.
        setSimpleObjectGame(previousGame);
    }

    // Builds a snapshot in which the listed inputs alone are marked as mapped.
    static io::PlayerInputSnapshot input(std::initializer_list<std::pair<u32, float>> values)
    {
        io::PlayerInputSnapshot s;
        for (const auto& [id, value] : values)
        {
            // The 64-bit one matters: shifting a plain int would be undefined for ids of 32 and
            // up.
            s.mappedMask |= u64(1) << id;
            s.values[id] = value;
        }
        return s;
    }

    void handle(const io::PlayerInputSnapshot& s, float dt) { camera->handleInput(&me, &s, dt); }
    // An object standing where something died.
    IObject* deadAt(const Vec3& p)
    {
        IObject* o = makeObject();
        o->setAbsolutePosition(p);
        return o;
    }

    ISimpleObjectGame* previousGame;
    ServerGame game;
    TestEnvironment testEnvironment;
    // Declared after testEnvironment, so it is destroyed first and the installed environment never
    // dangles.
    ScopedWorldEnvironment environment;
    // Far below the heights used in most tests, so the clamps do not disturb them; the clamp test
    // raises both values.
    FlatTerrain terrain{-100.0f, -100.0f};
    FakePlayerManager players;
    FakePlayer me{1, 1};
    IObjectTemplate* freeTemplate = nullptr;
    FreeCamera* camera = nullptr;
};

TEST_F(FreeCameraTest, AnswersItsInterfacesAndIsItsOwnCameraAndSeat)
{
    EXPECT_EQ(freeTemplate->getClassId(), 38027u);
    EXPECT_NE(freeTemplate->castTo(TemplateClassId::Bundle), nullptr);
    auto* object = static_cast<IObject*>(camera);
    EXPECT_EQ(queryInterfaceAs<ICamera>(object), static_cast<ICamera*>(camera));
    EXPECT_EQ(queryInterfaceAs<IEnterable>(object), static_cast<IEnterable*>(camera));
    EXPECT_EQ(queryInterfaceAs<IPlayerControlObject>(object), static_cast<IPlayerControlObject*>(camera));
    EXPECT_EQ(camera->getCameras(), (std::vector<ICamera*>{camera}));
    ASSERT_EQ(camera->getSeats().size(), 1u);
    EXPECT_EQ(camera->getSeats().at(0), static_cast<IPlayerControlObject*>(camera));
    EXPECT_EQ(camera->getCurrentCamera(), static_cast<ICamera*>(camera));
    const u32 flags = ObjectFlags::IsInGrid | ObjectFlags::IsDynamic | ObjectFlags::HasUpdate;
    // Masks the camera's flags first, so further flags may be set without failing the check.
    EXPECT_EQ(camera->flags & flags, flags);
    EXPECT_TRUE(camera->isOccupied());
    // Minus one as an unsigned value, 4294967295, stands for no spawner.
    EXPECT_EQ(camera->getSpawnerId(), u32(-1));
}

TEST_F(FreeCameraTest, ViewIsItsPlacementAndOnlyModeZeroIsAccepted)
{
    camera->setAbsolutePosition(Vec3(1.0f, 2.0f, 3.0f));
    Mat4 view;
    EXPECT_TRUE(camera->computeViewMatrix(0.5f, view));
    // An exact comparison: the view matrix is the placement itself, not an inverse or a blend.
    EXPECT_EQ(view, *camera->getAbsoluteMatrix());
    // A refused mode must also leave the current one untouched, which the next line checks.
    EXPECT_FALSE(camera->setViewMode(3, 0, false));
    EXPECT_EQ(camera->getViewMode(), 0);
    EXPECT_TRUE(camera->setViewMode(0, 0, false));
    EXPECT_EQ(camera->getExternMatrix(), nullptr);
}

TEST_F(FreeCameraTest, OnePlayerEntersAndPlayerControlHandsOver)
{
    FakePlayer other{2, 1};
    i32 inputId = 99;
    // The fixture has already seated player 1, so a second player is turned away and the input id
    // keeps its 99.
    EXPECT_FALSE(camera->enter(&other, &inputId));
    EXPECT_EQ(inputId, 99);
    EXPECT_TRUE(camera->exit(&other)) << "the argument is not compared";
    EXPECT_EQ(camera->getOccupant(), nullptr);
    // The exit above emptied the seat, so there is nobody left to take out.
    EXPECT_FALSE(camera->exit(&me));
    EXPECT_TRUE(camera->enter(&other, &inputId));
    EXPECT_EQ(inputId, camera->getInputId());

    // Taking control calls back into the player's setVehicle, which the fake writes down as
    // controlObject and controlSeat.
    camera->setPlayer(&me);
    EXPECT_EQ(camera->getPlayer(), &me);
    EXPECT_EQ(me.controlObject, static_cast<IObject*>(camera));
    EXPECT_EQ(me.controlSeat, 0);
    // Giving up control reaches the player as a null object with seat -1.
    camera->removePlayer();
    EXPECT_EQ(camera->getPlayer(), nullptr);
    EXPECT_EQ(me.controlObject, nullptr);
    EXPECT_EQ(me.controlSeat, -1);
}

TEST_F(FreeCameraTest, APlainPlayerGetsIntoAnObjectMadeFromATemplate)
{
    // A real Player this time, because createObject is the code being exercised; the fake merely
    // records.
    auto* p = new Player;
    p->setPlayerId(7);
    const i32 id = camera->getInputId();
    EXPECT_FALSE(p->createObject("nothing", id));
    // The template exists here, but the created object has no entry with that input id. The call
    // fails and the player stays without a vehicle.
    EXPECT_FALSE(p->createObject("RidezUrezirFreeCamera", id + 5)) << "no entry of that input id";
    EXPECT_EQ(p->getVehicle(), nullptr);
    ASSERT_TRUE(p->createObject("RidezUrezirFreeCamera", id));
    auto* first = dynamic_cast<FreeCamera*>(p->getVehicle());
    ASSERT_NE(first, nullptr);
    // createObject makes a new camera from the template and does not reuse the fixture's.
    EXPECT_NE(first, camera);
    EXPECT_EQ(first->getOccupant(), p);
    EXPECT_EQ(p->getCamera(), static_cast<ICamera*>(first));
    EXPECT_EQ(p->getInputId(), id);

    // Into a second one: the first is left.
    ASSERT_TRUE(p->createObject("RidezUrezirFreeCamera", id));
    // Entering the second camera replaces the vehicle and empties the first one's seat, so a
    // player never occupies both.
    EXPECT_NE(p->getVehicle(), static_cast<IObject*>(first));
    EXPECT_EQ(first->getOccupant(), nullptr);
    // Gives back the reference that came with new.
    p->release();
}

// ---- free flight

TEST_F(FreeCameraTest, FreeFlightSlidesAtTwentyUnitsASecondScaledByWalkAndRun)
{
    setEnableFreeCamera(true);
    const struct
    {
        bool walk, run;
        float speed;
    } cases[] = {{false, false, 1.0f}, {true, false, 0.1f}, {false, true, 10.0f}, {true, true, 1.0f}};
    // Half a second at 20 units a second gives 10 forward for full throttle and -5 sideways for a
    // strafe of -0.5. Walking scales by 0.1 and running by 10, so both together cancel out to 1.
    for (const auto& c : cases)
    {
        // Back to the origin with level axes, so each case measures its own slide and not the sum
        // of those before it.
        camera->setAbsoluteMatrix(Mat4::identity());
        handle(input({{FreeCamera::ThrottleInput, 1.0f},
                      {FreeCamera::StrafeInput, -0.5f},
                      {FreeCamera::WalkInput, c.walk ? 1.0f : 0.0f},
                      {FreeCamera::RunInput, c.run ? 1.0f : 0.0f}}),
               0.5f);
        EXPECT_TRUE(nearPoint(*camera->getAbsolutePosition(), Vec3(-5.0f * c.speed, 0.0f, 10.0f * c.speed)))
            << c.walk << c.run;
    }
}

TEST_F(FreeCameraTest, FreeFlightTurnsAndStaysLevel)
{
    setEnableFreeCamera(true);
    handle(input({{FreeCamera::MouseLookXInput, 0.9f}}), 1.0f); // 90 degrees
    // A reference, not a copy: the checks after the second turn read the camera's matrix as it is
    // then.
    const Mat4& m = *camera->getAbsoluteMatrix();
    // The absolute value leaves the turning direction open; what counts is that forward now lies
    // along the x axis.
    EXPECT_NEAR(std::fabs(m.rows[2].x), 1.0f, 1e-4f);
    EXPECT_NEAR(m.rows[0].y, 0.0f, 1e-5f);
    EXPECT_TRUE(nearPoint(m.rows[1].xyz(), Vec3(0.0f, 1.0f, 0.0f)));
    handle(input({{FreeCamera::MouseLookYInput, 0.3f}}), 1.0f); // 30 degrees
    // The sine of 30 degrees is 0.5, which is the vertical part of the forward axis after the
    // pitch.
    EXPECT_NEAR(std::fabs(m.rows[2].y), 0.5f, 1e-3f) << "pitched by 30 degrees";
    EXPECT_NEAR(m.rows[0].y, 0.0f, 1e-5f) << "the right axis stays level";

    // Inputs below 0.01 do nothing.
    const Mat4 before = *camera->getAbsoluteMatrix();
    // Without the threshold, this second would slide the camera by 0.18 units and turn it by 0.9
    // degrees, which the exact comparison would show.
    handle(input({{FreeCamera::ThrottleInput, 0.009f}, {FreeCamera::MouseLookXInput, -0.009f}}), 1.0f);
    EXPECT_EQ(*camera->getAbsoluteMatrix(), before);
}

TEST_F(FreeCameraTest, AFreeCameraWithAParentIgnoresInput)
{
    setEnableFreeCamera(true);
    IObject* holder = makeObject();
    holder->addChild(camera);
    // Read after attaching, so the comparison covers the input alone and not the change of parent.
    const Vec3 before = *camera->getAbsolutePosition();
    // Unattached, the camera would move 20 units here.
    handle(input({{FreeCamera::ThrottleInput, 1.0f}}), 1.0f);
    EXPECT_TRUE(nearPoint(*camera->getAbsolutePosition(), before));
}

// ---- spectator sequence

TEST_F(FreeCameraTest, DeathViewRisesOverThePlaceOfDeathLookingDown)
{
    // Away from the origin on purpose, since a death at the origin counts as having no place.
    const Vec3 death(10.0f, 0.0f, 20.0f);
    camera->setMode(true, deadAt(death));
    EXPECT_EQ(camera->getSpectatorTime(), 0.0f);
    // update advances the time without building the death view; the call to updateSpectator below
    // does that.
    camera->update(1.0f, 0);
    EXPECT_EQ(camera->getSpectatorTime(), 1.0f);
    camera->updateSpectator();
    const Mat4& m = *camera->getAbsoluteMatrix();
    // The height grows as 1 + 29 sin(1.57 t / 3): 1 above the place at the start, about 15.5 after
    // one second and 30 after three.
    EXPECT_NEAR(m.rows[3].y - death.y, 1.0f + 29.0f * std::sin(1.57f / 3.0f), 1e-3f); // about 15.5
    // Taking out the height leaves x and z, which must still be those of the place of death.
    EXPECT_TRUE(nearPoint(m.rows[3].xyz() * 1.0f - Vec3(0.0f, m.rows[3].y, 0.0f), Vec3(10.0f, 0.0f, 20.0f)));
    EXPECT_TRUE(nearPoint(m.rows[2].xyz(), Vec3(0.0f, -1.0f, 0.0f)));
    // Turning about the vertical at half a radian a second.
    EXPECT_TRUE(nearPoint(m.rows[1].xyz(), Vec3(std::cos(0.5f), 0.0f, std::sin(0.5f))));
}

TEST_F(FreeCameraTest, SpectatorTimeAdvancesOnlyOnTheServer)
{
    camera->setMode(true, deadAt(Vec3(1.0f, 0.0f, 1.0f)));
    // Cleared after setMode, so the sequence has started at 0 and the following update must leave
    // it there.
    game.server = false;
    camera->update(1.0f, 0);
    EXPECT_EQ(camera->getSpectatorTime(), 0.0f);
    game.server = true;
    // Spectating without a dead object has no sequence to run, so update leaves the marker value
    // instead of counting from it.
    camera->setMode(true, nullptr);
    camera->update(1.0f, 0);
    EXPECT_EQ(camera->getSpectatorTime(), FreeCamera::NoSequence) << "no dead object: the sequence waits";
}

TEST_F(FreeCameraTest, DeathViewTurnsToTheKillerOnlyWithOne)
{
    const Vec3 death(10.0f, 0.0f, 20.0f);
    camera->setMode(true, deadAt(death));
    // Just short of the three seconds the rise takes, so the view is practically at its top height
    // of 30.
    camera->update(2.99f, 0);
    camera->updateSpectator();
    const Mat4 risen = *camera->getAbsoluteMatrix();
    // Reaches 4.99 seconds, inside the span in which a view with a killer would be turning.
    camera->update(2.0f, 0);
    camera->updateSpectator();
    EXPECT_EQ(*camera->getAbsoluteMatrix(), risen) << "without a killer the view stays";
    EXPECT_NEAR(risen.rows[3].y, 30.0f, 0.01f);

    IObject* killer = makeObject();
    // The first argument of setFlags adds flags and the second removes them, so the killer gains
    // collision here and a place in the grid below.
    killer->setFlags(ObjectFlags::HasCollision, 0);
    killer->setFlags(ObjectFlags::IsInGrid, 0);
    killer->setAbsolutePosition(Vec3(60.0f, 0.0f, 20.0f));
    // Restarts the sequence at time 0, so the updates below count from a new death.
    camera->setMode(true, deadAt(death));
    camera->setTraceTargetId(i32(killer->getObjectId()));
    camera->update(2.0f, 0);
    camera->updateSpectator();
    // A copy taken at two seconds, while the view still rises, to compare with the turned view
    // later.
    const Mat4 rising = *camera->getAbsoluteMatrix();
    camera->update(2.99f, 0); // 4.99 s
    camera->updateSpectator();
    const Mat4& m = *camera->getAbsoluteMatrix();
    EXPECT_TRUE(nearPoint(m.rows[3].xyz(), death + Vec3(0.0f, 30.0f, 0.0f)));
    // The turn runs from three to five seconds, so at 4.99 it is (4.99 - 3) / 2 = 0.995 done. The
    // view aims at a point that far from the place of death to the killer, here (59.75, 0, 20),
    // seen from 30 above the death.
    Vec3 towards = Vec3(60.0f, 0.0f, 20.0f) * 0.995f + death * 0.005f - m.rows[3].xyz();
    towards.normalize();
    EXPECT_TRUE(nearPoint(m.rows[2].xyz(), towards));
    EXPECT_FALSE(m == rising);
}

TEST_F(FreeCameraTest, NextPlayerWalksHumanSpawnedTeammatesAndWraps)
{
    // Around player 1 of team 1, two candidates remain, with ids 2 and 6. The others drop out for
    // being on team 2, a bot, or not spawned.
    FakePlayer a{2, 1}, enemy{3, 2}, bot{4, 1}, dead{5, 1}, e{6, 1};
    bot.bot = true;
    dead.spawned = false;
    players.players = {&me, &a, &enemy, &bot, &dead, &e};
    EXPECT_EQ(camera->nextPlayer(false), 2);
    EXPECT_EQ(camera->nextPlayer(false), 6);
    EXPECT_EQ(camera->nextPlayer(false), 2) << "wraps after the last";
    EXPECT_EQ(camera->nextPlayer(true), 6);

    players.players = {&me, &enemy, &bot};
    // The return value reports the failed search, while the stored id keeps the last player found.
    EXPECT_EQ(camera->nextPlayer(false), -1);
    EXPECT_EQ(camera->getFollowedPlayerId(), 6) << "nobody qualifies: the followed id stays";
}

TEST_F(FreeCameraTest, AfterTenSecondsTheViewFollowsATeammate)
{
    FakePlayer mate{2, 1};
    players.players = {&me, &mate};
    camera->setMode(true, deadAt(Vec3(5.0f, 0.0f, 5.0f)));
    // One second short of the switch, so no teammate may be picked yet.
    camera->update(9.0f, 0);
    camera->updateSpectator();
    EXPECT_EQ(camera->getFollowedPlayerId(), -1);
    // The total of 10.5 seconds passes the limit, but the followed id changes in updateSpectator.
    camera->update(1.5f, 0);
    camera->updateSpectator();
    EXPECT_EQ(camera->getFollowedPlayerId(), 2);
}

TEST_F(FreeCameraTest, WithoutTeammatesNothingChangesAfterTenSeconds)
{
    camera->setMode(true, deadAt(Vec3(5.0f, 0.0f, 5.0f)));
    camera->update(11.0f, 0);
    camera->updateSpectator();
    // Copied after the first call past ten seconds, so the second call must leave the view exactly
    // as it is.
    const Mat4 before = *camera->getAbsoluteMatrix();
    camera->updateSpectator();
    EXPECT_EQ(camera->getFollowedPlayerId(), -1);
    EXPECT_EQ(*camera->getAbsoluteMatrix(), before);
}

TEST_F(FreeCameraTest, FollowViewChasesTheTeammatesCameraAndKeepsTheOffset)
{
    FakePlayer mate{2, 1};
    FakeVehicle* tank = new (std::nothrow) FakeVehicle;
    // Sets the size of the offset: 0.3 times the radius up and one radius back.
    tank->radius = 4.0f;
    tank->setAbsolutePosition(Vec3(50.0f, 0.0f, 50.0f));
    mate.vehicle = tank;
    IObject* eye = makeObject();
    tank->addChild(eye);
    eye->setLocalPosition(Vec3(0.0f, 2.0f, 0.0f));
    mate.camera = nullptr;
    // The teammate's camera is the free camera of this test's own kind: any ICamera object.
    IObject* mateCamera = freeTemplate->createObject();
    mateCamera->init();
    // Where the teammate looks from, two units above the vehicle's origin. The follow view is
    // centred here and not on the vehicle itself.
    mateCamera->setAbsolutePosition(Vec3(50.0f, 2.0f, 50.0f));
    mate.camera = queryInterfaceAs<ICamera>(mateCamera);
    players.players = {&me, &mate};

    camera->setMode(true, deadAt(Vec3(5.0f, 0.0f, 5.0f)));
    camera->update(11.0f, 0);
    camera->updateSpectator();
    ASSERT_EQ(camera->getFollowedPlayerId(), 2);
    // Each call covers about 0.0645 of the remaining way to the desired offset, whatever time has
    // passed, since updateSpectator takes none.
    const float step = 1.0f - std::exp(-2.0f / 30.0f);
    const Vec3 desired(0.0f, 0.3f * 4.0f, -4.0f);
    const Vec3 centre(50.0f, 2.0f, 50.0f);
    // The offset starts from zero at the centre, so the first call places the camera near (50,
    // 2.077, 49.742).
    EXPECT_TRUE(nearPoint(*camera->getAbsolutePosition(), centre + desired * step));
    // The camera lies on the line from the centre to the desired offset, so looking at the centre
    // means looking back along that line.
    Vec3 towards = desired * -1.0f;
    towards.normalize();
    EXPECT_TRUE(nearPoint(camera->getAbsoluteMatrix()->rows[2].xyz(), towards));
    camera->updateSpectator();
    // The second call starts from the offset the first one kept: the part still missing is 0.9355
    // squared, about 0.875, so 0.125 of the way is done.
    EXPECT_TRUE(
        nearPoint(*camera->getAbsolutePosition(), centre + desired * (1.0f - (1.0f - step) * (1.0f - step))));

    // The teammate dies: the death view starts again at the vehicle.
    mate.spawned = false;
    camera->updateSpectator();
    EXPECT_EQ(camera->getFollowedPlayerId(), -1);
    // The new death view starts from the vehicle at height 0, not from the teammate's camera at
    // height 2.
    EXPECT_TRUE(nearPoint(camera->getDeathMatrix().rows[3].xyz(), Vec3(50.0f, 0.0f, 50.0f)));
    EXPECT_EQ(camera->getSpectatorTime(), 0.0f);
}

TEST_F(FreeCameraTest, DeathAtTheOriginWithNobodyToFollowWaitsAtTheTeamsPlace)
{
    // The origin is treated as no usable place of death. With no teammate either, the camera goes
    // to the waiting place of team 1 and no sequence starts.
    camera->setMode(true, deadAt(Vec3()));
    EXPECT_EQ(camera->getSpectatorTime(), FreeCamera::NoSequence);
    EXPECT_TRUE(nearPoint(*camera->getAbsolutePosition(), Vec3(100.0f, 50.0f, 0.0f)));
    EXPECT_TRUE(nearPoint(camera->getAbsoluteMatrix()->rows[2].xyz(), Vec3(0.0f, 0.0f, 1.0f)));

    FakePlayer mate{2, 1};
    players.players = {&me, &mate};
    // A NaN position counts as unusable in the same way, but with a teammate present the camera
    // follows at once and the time starts at 0.
    camera->setMode(true, deadAt(Vec3(std::nanf(""), 0.0f, 0.0f)));
    EXPECT_EQ(camera->getFollowedPlayerId(), 2) << "a teammate is followed instead";
    EXPECT_EQ(camera->getSpectatorTime(), 0.0f);
}

TEST_F(FreeCameraTest, ToggleStepsOncePerPressOnlyOnARunningServer)
{
    FakePlayer a{2, 1}, b{3, 1};
    players.players = {&me, &a, &b};
    camera->setMode(true, deadAt(Vec3(5.0f, 0.0f, 5.0f)));
    const auto press = input({{FreeCamera::ToggleCameraModeInput, 1.0f}});
    // An input of 0.4 counts as released, so the key need not return to zero.
    const auto release = input({{FreeCamera::ToggleCameraModeInput, 0.4f}});
    handle(press, 0.1f);
    EXPECT_EQ(camera->getFollowedPlayerId(), 2);
    // The key skips the rest of the death view by moving the time straight to the point where
    // following begins.
    EXPECT_EQ(camera->getSpectatorTime(), FreeCamera::FollowAfter);
    handle(press, 0.1f);
    EXPECT_EQ(camera->getFollowedPlayerId(), 2) << "held: one step";
    handle(release, 0.1f);
    handle(press, 0.1f);
    EXPECT_EQ(camera->getFollowedPlayerId(), 3);

    // Released first, so it is the pause and not a held key that stops the next press.
    handle(release, 0.1f);
    testEnvironment.paused = true;
    handle(press, 0.1f);
    EXPECT_EQ(camera->getFollowedPlayerId(), 3) << "paused";
    testEnvironment.paused = false;
    game.server = false;
    handle(press, 0.1f);
    EXPECT_EQ(camera->getFollowedPlayerId(), 3) << "not the server";
}

TEST_F(FreeCameraTest, ClampsKeepItAboveGroundAndWater)
{
    // The terrain reads these values on each query, so they apply from the next clamp on.
    terrain.ground = 20.0f;
    terrain.water = 40.0f;
    camera->setAbsolutePosition(Vec3(0.0f, 0.0f, 0.0f));
    camera->update(0.1f, 0);
    // One unit above the ground at 20, although that is still under the water at 40.
    EXPECT_FLOAT_EQ(camera->getAbsolutePosition()->y, 21.0f) << "the server update: the ground only";
    camera->setMode(true, nullptr);
    camera->updateSpectator();
    EXPECT_FLOAT_EQ(camera->getAbsolutePosition()->y, 21.0f) << "idle: no clamp";
    // Out of spectator mode, updateSpectator keeps the camera one unit above the higher of the two
    // surfaces, here the water.
    camera->setMode(false, nullptr);
    camera->updateSpectator();
    EXPECT_FLOAT_EQ(camera->getAbsolutePosition()->y, 41.0f);
    // Free flight lets the camera go below both surfaces, so the height set next must survive.
    setEnableFreeCamera(true);
    camera->setAbsolutePosition(Vec3(0.0f, 0.0f, 0.0f));
    camera->updateSpectator();
    EXPECT_FLOAT_EQ(camera->getAbsolutePosition()->y, 0.0f) << "free flight: no clamp";
}

TEST_F(FreeCameraTest, ObstacleFilterSkipsTheFollowedVehicleAndSoldiers)
{
    IObject* vehicle = makeObject();
    IObject* part = makeObject();
    vehicle->addChild(part);
    IObject* wall = makeObject();
    // All three get collision, so a refusal below comes from belonging to the vehicle and not from
    // a missing flag.
    for (IObject* o : {vehicle, part, wall})
        o->setFlags(ObjectFlags::HasCollision, 0);
    CameraObstacleFilter filter(vehicle);
    // The part is refused through its parent: the followed vehicle's children must not block the
    // view of it either.
    EXPECT_FALSE(filter.test(part));
    EXPECT_FALSE(filter.test(vehicle));
    EXPECT_TRUE(filter.test(wall));
    // Removes the flag again: an object without collision is no obstacle, even outside the
    // vehicle.
    wall->setFlags(0, ObjectFlags::HasCollision);
    EXPECT_FALSE(filter.test(wall));
}
} // namespace
