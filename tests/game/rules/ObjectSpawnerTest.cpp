// Object spawners on the game server: the vehicle of the current team's template, delays
// that shrink as the server fills, slots that hold the countdown, the wreck cleared off
// the spot, the hold on a carrier, use requests, the values handed to the vehicle, the
// round restart, the console members and the script lines written back; a client's
// spawner does nothing.
#include "SpawnerPointTestSupport.h"

#include "game/KVPlayer.h"
#include "game/KVSpawnPointManager.h"
#include "game/rules/ObjectSpawner.h"
#include "game/vehicles/PlayerControlObject.h"
#include "input/InputVocabulary.h"
#include "input/PlayerInputSnapshot.h"
#include "io/MemoryStream.h"
#include "support/LogCapture.h"
#include "world/ICamera.h"
#include "world/PhysicsInterfaces.h"
#include "world/physics/EnginePhysicsNode.h"
#include "world/physics/PhysicsNode.h"

#include <gtest/gtest.h>

using namespace vesk::tyr3;
using namespace kv::game;
using namespace ruletest;

namespace
{
// A spawner is placed from script lines and then stepped by hand. The rules object records removed
// wrecks and spawn effects and supplies the player counts, and live() turns a spawned id back into
// its object.
class ObjectSpawnerTest : public RuleFixture
{
protected:
    // Two separate templates let a test tell by the name of the vehicle which team's entry was
    // used.
    ObjectSpawnerTest()
    {
        vehicleTemplate("tank1");
        vehicleTemplate("tank2");
    }

    // A spawner template of tank1 for team 1 and tank2 for team 2, with extra lines.
    KVObjectSpawner* spawner(const std::string& extra = {}, const Vec3& at = Vec3())
    {
        // The template name is fixed, so a test calls this once. The extra lines come last and are
        // applied to this same template.
        lines("ObjectTemplate.create ObjectSpawner yard\nObjectTemplate.setObjectTemplate 1 tank1\n"
              "ObjectTemplate.setObjectTemplate 2 tank2\n" +
              extra);
        return KVObjectSpawner::from(place("yard", at));
    }
    // Steps of dt seconds.
    static void run(KVObjectSpawner* s, f32 seconds, f32 dt = 0.5f)
    {
        // The small margin keeps rounding in the summed time from adding one step too many. With
        // the default step, 10 s make exactly 20 updates.
        for (f32 t = 0.0f; t < seconds - 1e-4f; t += dt)
            s->update(dt, 0);
    }
    static std::string templateOf(i32 id)
    {
        // An id with no living object, -1 included, gives an empty name, so a comparison fails
        // instead of reading through null.
        IObject* o = live(id);
        return o ? o->getTemplate()->getName() : "";
    }
};

TEST_F(ObjectSpawnerTest, DelayShrinksAsTheServerFills)
{
    const struct
    {
        i32 players;
        i32 maxPlayers;
        // The delay falls from 60 on an empty server to 30 on a full one: 10 of 20 players give 60
        // - 30 * 0.5 = 45. 40 of 20 stays at 30, and a maximum of 0 counts as empty.
        f32 delay;
    } cases[] = {{10, 20, 45.0f}, {20, 20, 30.0f}, {0, 20, 60.0f}, {40, 20, 30.0f}, {3, 0, 60.0f}};
    KVObjectSpawner* s = spawner();
    ASSERT_NE(s, nullptr);
    for (const auto& c : cases)
    {
        rules.playerCount = c.players;
        rules.maxPlayers = c.maxPlayers;
        EXPECT_FLOAT_EQ(s->playerScaledDelay(), c.delay) << c.players << " of " << c.maxPlayers;
    }
}

TEST_F(ObjectSpawnerTest, MakesTheVehicleOfItsTeamAndHandsItTheRules)
{
    KVObjectSpawner* s = spawner("ObjectTemplate.team 2\nObjectTemplate.timeToLive 12\n"
                                 "ObjectTemplate.teamOnVehicle 1\nObjectTemplate.spawnOffset 0/1/0",
                                 Vec3(5, 0, 5));
    ASSERT_NE(s, nullptr);
    rules.playerCount = 10;
    // Without spawnDelayAtStart the first update spawns at once. The timer is set afterwards for
    // the next vehicle, here to 45, the delay of a half-full server.
    s->update(0.1f, 0);
    const i32 id = s->getLastSpawnedId();
    ASSERT_NE(id, -1);
    EXPECT_EQ(templateOf(id), "tank2");
    EXPECT_EQ(s->getSpawnedIds(), std::vector<i32>{id});
    EXPECT_FLOAT_EQ(s->getSpawnTimer(), 45.0f);
    auto* tank = enclosingPosition(live(id));
    ASSERT_NE(tank, nullptr);
    EXPECT_EQ(tank->getSpawnerId(), i32(s->getObjectId()));
    EXPECT_FLOAT_EQ(tank->getTimeToLive(), 12.0f);
    EXPECT_EQ(tank->getTeam(), 2);
    EXPECT_EQ(tank->getTeamLockCount(), 1);
    // The vehicle appears at the spawner's place plus the offset, 5/0/5 and 0/1/0, not at the
    // spawner itself.
    EXPECT_EQ(*tank->getAbsolutePosition(), Vec3(5, 1, 5));
    EXPECT_TRUE(rules.effects.empty());
}

TEST_F(ObjectSpawnerTest, OneSlotWaitsAFullDelayAfterTheWreckAndClearsIt)
{
    KVObjectSpawner* s = spawner("ObjectTemplate.team 1\nObjectTemplate.spawnDelay 10");
    s->update(0.1f, 0);
    const i32 first = s->getLastSpawnedId();
    ASSERT_NE(first, -1);
    // Occupied: the countdown stands.
    run(s, 20.0f);
    EXPECT_FLOAT_EQ(s->getSpawnTimer(), 10.0f);
    EXPECT_EQ(s->getLastSpawnedId(), first);

    wreck(live(first));
    s->update(0.5f, 0); // frees the slot
    // The update that frees the slot takes nothing off the timer. 19 updates then leave 0.5 of the
    // 10 s, one more brings it to 0, and the vehicle comes in the update after that.
    run(s, 9.5f);
    EXPECT_EQ(s->getSpawnedIds(), std::vector<i32>{-1});
    // The wreck may lie on the spot for the whole wait; it is cleared only in the update that
    // makes the next vehicle.
    EXPECT_TRUE(rules.removed.empty());
    run(s, 0.5f);
    EXPECT_LE(s->getSpawnTimer(), 0.0f);
    s->update(0.5f, 0);
    // The wreck on the spot went first, then the next vehicle came.
    EXPECT_EQ(rules.removed, std::vector<u32>{u32(first)});
    const i32 second = s->getLastSpawnedId();
    EXPECT_NE(second, -1);
    EXPECT_NE(second, first);
    EXPECT_EQ(templateOf(second), "tank1");
}

TEST_F(ObjectSpawnerTest, AWreckOffTheSpotStays)
{
    KVObjectSpawner* s = spawner("ObjectTemplate.team 1\nObjectTemplate.spawnDelay 1");
    s->update(0.1f, 0);
    IObject* first = live(s->getLastSpawnedId());
    // The vehicle is moved 50 away before it is wrecked, so it does not block the spot. The next
    // one comes after the 1 s delay and the wreck is left alone.
    first->setAbsolutePosition(Vec3(50, 0, 0));
    wreck(first);
    run(s, 3.0f);
    EXPECT_TRUE(rules.removed.empty());
    EXPECT_NE(s->getLastSpawnedId(), i32(first->getObjectId()));
}

TEST_F(ObjectSpawnerTest, TheSecondSlotWaitsWhileTheLastVehicleStandsOnTheSpot)
{
    KVObjectSpawner* s = spawner("ObjectTemplate.team 1\nObjectTemplate.spawnDelay 10\n"
                                 "ObjectTemplate.maxNrOfObjectSpawned 2");
    s->update(0.1f, 0);
    const i32 first = s->getLastSpawnedId();
    run(s, 30.0f);
    // One slot is free, but the first vehicle still stands on the spot, so the timer keeps its 10
    // for the whole 30 s.
    EXPECT_FLOAT_EQ(s->getSpawnTimer(), 10.0f);
    EXPECT_EQ(s->getSpawnedIds(), (std::vector<i32>{first, -1}));

    // Driven off the spot: the time away counts.
    live(first)->setAbsolutePosition(Vec3(20, 0, 0));
    // These 20 updates take the timer from 10 to 0 and the next one spawns. The first vehicle is
    // alive, so it keeps slot 0 and the new one fills slot 1.
    run(s, 10.0f);
    s->update(0.5f, 0);
    const std::vector<i32> slots = s->getSpawnedIds();
    EXPECT_EQ(slots[0], first);
    EXPECT_NE(slots[1], -1);
    EXPECT_EQ(s->getLastSpawnedId(), slots[1]);
}

TEST_F(ObjectSpawnerTest, NoTemplateForTheTeamRetriesEveryFrame)
{
    // There is no entry for team 3, so no vehicle is made. holdObject is set as well, so the
    // spawner must also cope with having nothing to hold.
    KVObjectSpawner* s = spawner("ObjectTemplate.team 3\nObjectTemplate.holdObject 1");
    for (int i = 0; i < 3; ++i)
    {
        s->update(0.5f, 0);
        EXPECT_EQ(s->getLastSpawnedId(), -1);
        // -1 means no wait: a failed try does not start the delay, and that is why the change of
        // team below takes effect at the very next update.
        EXPECT_FLOAT_EQ(s->getSpawnTimer(), -1.0f);
    }
    // A team that gets a template spawns at the next frame.
    s->setTeam(1);
    s->update(0.5f, 0);
    EXPECT_EQ(templateOf(s->getLastSpawnedId()), "tank1");
}

TEST_F(ObjectSpawnerTest, SpentAndInactiveSpawnersDoNothing)
{
    KVObjectSpawner* s = spawner("ObjectTemplate.team 1\nObjectTemplate.nrOfObjectToSpawn 1\n"
                                 "ObjectTemplate.spawnDelay 1");
    s->update(0.1f, 0);
    const i32 first = s->getLastSpawnedId();
    EXPECT_EQ(s->getRemainingToSpawn(), 0);
    live(first)->remove();
    // The vehicle is gone and the 1 s delay has long passed, but the count of one is used up, so
    // the last id stays that of the first vehicle.
    run(s, 5.0f);
    EXPECT_EQ(s->getLastSpawnedId(), first);

    // The round restart brings the count back; switched off it still waits.
    s->reset();
    EXPECT_EQ(s->getRemainingToSpawn(), 1);
    EXPECT_EQ(s->getLastSpawnedId(), -1);
    s->setActive(false);
    run(s, 5.0f);
    EXPECT_EQ(s->getLastSpawnedId(), -1);
    s->setActive(true);
    // Switching on adds no wait after this reset, so a single update is enough to spawn.
    s->update(0.5f, 0);
    EXPECT_NE(s->getLastSpawnedId(), -1);
}

TEST_F(ObjectSpawnerTest, SwitchingOnRestartsARunningCountdown)
{
    // The player count is set before the spawner is placed, because the starting delay is worked
    // out at placement: a full server gives 30.
    rules.playerCount = 20;
    KVObjectSpawner* s = spawner("ObjectTemplate.team 1\nObjectTemplate.spawnDelayAtStart 1");
    EXPECT_FLOAT_EQ(s->getSpawnTimer(), 30.0f);
    run(s, 10.0f);
    EXPECT_FLOAT_EQ(s->getSpawnTimer(), 20.0f);
    // The spawner was active already. The call still starts the countdown over, so the 10 s that
    // had passed are lost.
    s->setActive(true);
    EXPECT_FLOAT_EQ(s->getSpawnTimer(), 30.0f);

    // Before the round a new team is also the one restored, and spawning comes at once.
    game->setGameState(GameState::BeforeRound);
    s->setTeam(2);
    EXPECT_EQ(s->getBaseTeam(), 2u);
    EXPECT_FLOAT_EQ(s->getSpawnTimer(), -1.0f);
    s->setActive(false);
    EXPECT_FLOAT_EQ(s->getSpawnTimer(), -1.0f);
    game->setGameState(GameState::Playing);
    // During play setTeam changes the current team only. The base team stays 2 from before the
    // round, and reset goes back to it.
    s->setTeam(1);
    EXPECT_EQ(s->getBaseTeam(), 2u);
    s->reset();
    EXPECT_EQ(s->getTeam(), 2u);
}

TEST_F(ObjectSpawnerTest, AUseButtonSpawnerWaitsForARequestNearIt)
{
    lines("ObjectTemplate.create SimpleObject flash");
    KVObjectSpawner* s = spawner("ObjectTemplate.team 1\nObjectTemplate.useButtonRadius 3\n"
                                 "ObjectTemplate.effectOnSpawn flash",
                                 Vec3(10, 0, 0));
    run(s, 5.0f);
    EXPECT_EQ(s->getLastSpawnedId(), -1);

    worldtest::FakePlayer* far = playerAt(1, Vec3(20, 0, 0));
    // The result is the number of spawners that took the request. The first player is 10 away and
    // reaches none within the radius of 3; the second, about 1.4 away, reaches one.
    EXPECT_EQ(requestSpawnerUse(far), 0);
    worldtest::FakePlayer* near = playerAt(1, Vec3(11, 0, 1));
    EXPECT_EQ(requestSpawnerUse(near), 1);
    EXPECT_TRUE(s->isUseRequested());
    s->update(0.1f, 0);
    EXPECT_NE(s->getLastSpawnedId(), -1);
    // The spawn uses the request up, so another vehicle needs another press.
    EXPECT_FALSE(s->isUseRequested());
    // The rules are told of the effect once, with the id of the spawner and not of the vehicle.
    EXPECT_EQ(rules.effects, std::vector<u32>{s->getObjectId()});

    // The effect object appears at the spawner on a machine with a local player.
    const size_t before = manager().getObjects()->size();
    players().setLocalPlayer(near);
    s->playSpawnEffect();
    EXPECT_EQ(manager().getObjects()->size(), before + 1);
}

TEST_F(ObjectSpawnerTest, APlayersUseKeyOnTheServerRequestsTheSpawn)
{
    KVObjectSpawner* s = spawner("ObjectTemplate.team 1\nObjectTemplate.useButtonRadius 3");
    lines("ObjectTemplate.create Camera fixed");
    // The player needs a body close to the spawner to make the request from; this one stands about
    // 1.4 from it and carries a camera as its child.
    auto* body = new worldtest::FakeVehicle;
    IObject* cam = templates().findTemplate("fixed")->createObject();
    body->addChild(cam);
    body->cameras.push_back(queryInterfaceAs<world::ICamera>(cam));
    body->setAbsolutePosition(Vec3(1, 0, 1));
    KVPlayer* p = KVPlayer::from(players().createPlayer(KVPlayer::ClassId, "User", -1));
    ASSERT_NE(p, nullptr);
    p->setVehicle(body, -1);
    p->setAlive(true);
    io::PlayerInputSnapshot use;
    // A pressed control is made of two parts, the bit that marks it as mapped and its value.
    use.mappedMask = 1ull << io::c_PIUse;
    use.values[io::c_PIUse] = 1.0f;

    // The same input is given twice and only the server switch differs, so the request can come
    // from nothing else.
    game->server = false;
    p->handleInput(use, 0.1f);
    EXPECT_FALSE(s->isUseRequested());
    game->server = true;
    p->handleInput(use, 0.1f);
    EXPECT_TRUE(s->isUseRequested());
    s->update(0.1f, 0);
    EXPECT_NE(s->getLastSpawnedId(), -1);
}

TEST_F(ObjectSpawnerTest, HoldsTheVehicleOnItsCarrierUntilTheThrottleMoves)
{
    // The motor is what makes the hold possible: the spawner lets go when an engine's level moves,
    // and a vehicle without an engine is not held at all.
    lines("ObjectTemplate.create Engine motor");
    vehicleTemplate("boat", "ObjectTemplate.hasMobilePhysics 1\nObjectTemplate.addTemplate motor");
    // The boat is entry 0 and the deck names no team, yet the boat is made for a carrier of team
    // 2, so entry 0 serves a team that has no entry of its own.
    lines("ObjectTemplate.create ObjectSpawner deck\nObjectTemplate.setObjectTemplate 0 boat\n"
          "ObjectTemplate.holdObject 1\nObjectTemplate.spawnOffset 0/2/0");
    vehicleTemplate("carrier", "ObjectTemplate.addTemplate deck");
    IObject* carrierObject = place("carrier", Vec3(0, 0, 0));
    auto* carrier = enclosingPosition(carrierObject);
    ASSERT_NE(carrier, nullptr);
    // The carrier's team must be set before the first update, since the held boat takes its
    // heldByTeam from it.
    carrier->lockTeam(2);
    KVObjectSpawner* s = KVObjectSpawner::from(carrierObject->getFirstChild());
    ASSERT_NE(s, nullptr);

    s->update(0.1f, 0);
    IObject* boat = live(s->getLastSpawnedId());
    ASSERT_NE(boat, nullptr);
    auto* engine = world::physics::engineNodeOf(boat->getFirstChild());
    ASSERT_NE(engine, nullptr) << "the boat's engine has a physics node";
    EXPECT_TRUE(enclosingPosition(boat)->isHeld());
    EXPECT_EQ(boat->heldByTeam, 2);
    EXPECT_EQ(s->getHeldObjectId(), s->getLastSpawnedId());

    // The boat passes through its carrier, not through anything else.
    lines("ObjectTemplate.create SimpleObject rock");
    IObject* rock = place("rock", Vec3(0, 0, 0));
    // One vector stands in for all the pointer arguments; only the returned value matters, where
    // false means the collision is ignored.
    const Vec3 still;
    EXPECT_FALSE(boat->handleCollision(carrierObject, &still, &still, &still, 0, 0));
    EXPECT_TRUE(boat->handleCollision(rock, &still, &still, &still, 0, 0));
    // So do its parts, with the whole of the carrier's tree.
    IObject* motor = boat->getFirstChild();
    EXPECT_FALSE(motor->handleCollision(carrierObject, &still, &still, &still, 0, 0));
    EXPECT_FALSE(motor->handleCollision(carrierObject->getFirstChild(), &still, &still, &still, 0, 0));
    EXPECT_TRUE(motor->handleCollision(rock, &still, &still, &still, 0, 0));

    // The carrier moves: the boat stays on the deck.
    carrierObject->setAbsolutePosition(Vec3(30, 0, 0));
    s->update(0.1f, 0);
    EXPECT_TRUE(s->isHolding());
    EXPECT_EQ(*boat->getAbsolutePosition(), Vec3(30, 2, 0));

    // The level is written straight into the engine's node, as if the throttle had moved. The next
    // update of the spawner notices it and ends the hold.
    engine->engineLevel = 0.2f;
    s->update(0.1f, 0);
    EXPECT_FALSE(s->isHolding());
    EXPECT_FALSE(enclosingPosition(boat)->isHeld());
    EXPECT_EQ(boat->heldByTeam, 0);
    EXPECT_EQ(s->getHeldObjectId(), -1);
    // The exemption from collisions ends with the hold, for the boat and for its parts alike.
    EXPECT_TRUE(boat->handleCollision(carrierObject, &still, &still, &still, 0, 0));
    EXPECT_TRUE(motor->handleCollision(carrierObject, &still, &still, &still, 0, 0));
}

TEST_F(ObjectSpawnerTest, AVehicleWithoutEngineIsNotHeld)
{
    // holdObject is on, but the tank has no engine whose throttle could end the hold, so it is
    // spawned free.
    KVObjectSpawner* s = spawner("ObjectTemplate.team 1\nObjectTemplate.holdObject 1");
    s->update(0.1f, 0);
    IObject* tank = live(s->getLastSpawnedId());
    ASSERT_NE(tank, nullptr);
    EXPECT_FALSE(s->isHolding());
    EXPECT_FALSE(enclosingPosition(tank)->isHeld());
}

TEST_F(ObjectSpawnerTest, AClientsSpawnerNeverSpawnsButPlaysTheEffect)
{
    lines("ObjectTemplate.create SimpleObject flash");
    // The switch is off only while the spawner is placed and on again before the update. It still
    // makes nothing, so being a client's spawner is settled at placement, and its slot list is
    // empty rather than filled with -1.
    game->server = false;
    KVObjectSpawner* s = spawner("ObjectTemplate.team 1\nObjectTemplate.effectOnSpawn flash");
    game->server = true;
    s->update(0.5f, 0);
    EXPECT_TRUE(s->getSpawnedIds().empty());
    EXPECT_EQ(s->getLastSpawnedId(), -1);

    const size_t before = manager().getObjects()->size();
    // No local player is set here, and the effect object is still made for a client's spawner.
    s->playSpawnEffect();
    EXPECT_EQ(manager().getObjects()->size(), before + 1);
}

TEST_F(ObjectSpawnerTest, AHugeSlotCountIsCutWithALogLine)
{
    // The capture has to exist before the spawner, because the line is logged while the template
    // is read or the spawner placed.
    testsupport::LogCapture log;
    KVObjectSpawner* s = spawner("ObjectTemplate.maxNrOfObjectSpawned 4000000000");
    // Without the limit the spawner would try to keep four thousand million slots.
    EXPECT_EQ(s->getSpawnedIds().size(), size_t(KVObjectSpawner::MaxSlots));
    EXPECT_TRUE(log.contains("maxNrOfObjectSpawned"));
}

TEST_F(ObjectSpawnerTest, ConsoleMembersActOnTheActiveSpawner)
{
    KVObjectSpawner* s = spawner();
    // The lines act on the object placed last. Object.team sets the current team and the base team
    // together, unlike setTeam during play, which leaves the base team alone.
    lines("Object.setOSId 7\nObject.team 2\nObject.spawnOffset 1/2/3\nObject.setActive 0");
    EXPECT_EQ(s->getOSId(), 7);
    EXPECT_EQ(s->getTeam(), 2u);
    EXPECT_EQ(s->getBaseTeam(), 2u);
    EXPECT_EQ(s->getSpawnOffset(), Vec3(1, 2, 3));
    EXPECT_FALSE(s->isActive());
    EXPECT_EQ(line("Object.getOSId"), "7");
    std::vector<IObject*>* registered = getSpawnPointManager()->getObjectSpawners(7);
    ASSERT_NE(registered, nullptr);
    EXPECT_EQ(*registered, std::vector<IObject*>{s});

    // 0 is stored without registration; removal leaves the lists.
    lines("Object.setOSId 0");
    EXPECT_EQ(s->getOSId(), 0);
    lines("Object.setOSId 7");
    s->remove();
    // The list for id 7 still exists after the removal but is empty, so the pointer may be
    // followed here; the object manager no longer finds the spawner either.
    EXPECT_TRUE(getSpawnPointManager()->getObjectSpawners(7)->empty());
    EXPECT_EQ(manager().findObjectSpawner(s->getObjectId()), nullptr);
}

TEST_F(ObjectSpawnerTest, WritesItsObjectLinesAndEveryTemplateSetting)
{
    KVObjectSpawner* s = spawner("ObjectTemplate.effectOnSpawn flash\nObjectTemplate.damageWhenLost 2.5");
    s->setOSId(4);
    // This changes the current team only, which is why the text below must hold the base team,
    // still 0.
    s->setTeam(2);
    io::MemoryStream* out = io::newMemoryStream();
    ASSERT_TRUE(s->getScriptWriter()->printScript(out));
    // The text is copied by length out of the stream's buffer, which must happen before the stream
    // is released.
    const std::string text(reinterpret_cast<const char*>(out->getBuffer()), out->getSize());
    out->release();
    EXPECT_NE(text.find("Object.create yard"), std::string::npos);
    EXPECT_NE(text.find("Object.setOSId 4\n"), std::string::npos);
    EXPECT_NE(text.find("Object.setTeam 0\n"), std::string::npos) << "the base team is written";

    std::string templateText;
    // No template called flash is made in this test, so the setting has to be kept and written
    // back as the name that was given.
    s->getSpawnerTemplate()->appendScript(templateText);
    EXPECT_NE(templateText.find("ObjectTemplate.effectOnSpawn flash\n"), std::string::npos);
    EXPECT_NE(templateText.find("ObjectTemplate.damageWhenLost 2.5\n"), std::string::npos);
}
} // namespace
