// Players and objects on the game server: ids, names, cameras, limits, teams, and the
// creation, multi-spawn and destruction of replicated objects with what joined clients hear.
#include "ServerTestSupport.h"

#include "game/KVPlayer.h"
#include "net/replication/NetworkableDescriptorManager.h"
#include "support/LogCapture.h"
#include "world/FreeCamera.h"
#include "world/ICamera.h"
#include "world/WorldEnvironment.h"

#include <algorithm>
#include <cmath>

using namespace vesk::tyr3;
using kv::game::KVPlayer;
using kv::session::GameServer;
using Lines = std::vector<std::string>;

namespace
{
// Supplies a fixed waiting position for a team, from which the tests work out where a player's
// camera, and an object spawned at that camera, must stand. The tests create players and objects
// through the server, then read back ids, names and registry entries, and compare the text lines
// recorded for clients in messages and for the menu in menuHost. Those recorders keep what earlier
// steps wrote, so a test that wants the effect of one step clears them just before it.
class SpawnEnvironment final : public world::IWorldEnvironment
{
public:
    Vec3 getSunLightDirection() override { return {}; }
    bool isGamePaused() override { return false; }
    // The x value carries the team, so a camera's place tells which team was asked for: team 1
    // gives (100, 50, 0) and team 2 gives (200, 50, 0).
    Vec3 getBeforeSpawnCameraPosition(i32 team) override { return Vec3(100.0f * f32(team), 50.0f, 0.0f); }
};

class ServerPlayersTest : public servertest::ServerFixture
{
protected:
    // Creates a player whose id the server picks, and returns that id, or -1 when the server
    // refuses. The position passed is the origin, so a camera found elsewhere was placed by the
    // environment.
    i32 make(const std::string& name, i32 team = 1, bool ai = false)
    {
        return server->createPlayer(name, team, nullptr, Vec3(), ai);
    }
    // Gives 0 for an object that has no networkable, so comparing with an expected non-zero id
    // also proves that the networkable exists.
    u16 networkIdOf(world::IObject* o)
    {
        net::INetworkable* n = net::networkableOf(o);
        return n ? n->getNetworkId() : 0;
    }

    SpawnEnvironment environment;
    // Must stay declared after environment: it takes that member's address, and since members are
    // destroyed in reverse order it goes first, while the environment still exists.
    world::ScopedWorldEnvironment scopedEnvironment{&environment};
};

TEST_F(ServerPlayersTest, OwnPlayersCountDownFrom255WithTheirFreeCameras)
{
    ASSERT_EQ(make("Viper", 2), 255);
    ASSERT_EQ(make("Hawk", 1), 254);
    KVPlayer* p = player(255);
    ASSERT_TRUE(p);
    // Until the player spawns, its free camera fills three roles at once: secondary object,
    // vehicle and entry point object. DestroyingAnOccupiedObjectKillsItsPlayer relies on this.
    world::IObject* camera = p->getSecondaryObject();
    ASSERT_TRUE(camera);
    EXPECT_EQ(camera->getName(), "Viper_Camera");
    EXPECT_EQ(p->getVehicle(), camera);
    EXPECT_EQ(p->getEntryPointObject(), camera);
    EXPECT_TRUE(p->getCamera());
    // Team 2 times 100 gives x = 200, so the position came from the environment and not from the
    // origin that make passes.
    EXPECT_EQ(*camera->getAbsolutePosition(), Vec3(200.0f, 50.0f, 0.0f));
    EXPECT_FALSE(p->isAlive());
    EXPECT_EQ(p->getSelectedSpawnPoint(), -1);
    EXPECT_EQ(p->getSoldierTemplateName(), "WestSoldier");
    EXPECT_EQ(p->getTeam(), 2);
    EXPECT_FALSE(p->isRemote());
    EXPECT_FALSE(p->isBot());
    EXPECT_TRUE(server->getPlayerInputQueues().count(255));
    EXPECT_EQ(server->getPlayersCreatedWithoutAI(), 2);
    EXPECT_EQ(server->getAllPlayerCount(), 2);
}

// The limit of 1 is used up by the human. The second human is refused with -1 and uses up no id,
// so the bot still gets 254. The bot gets in despite the full limit and raises the total count,
// but not the count of players created without AI.
TEST_F(ServerPlayersTest, AnAiPlayerWaitsAtItsOwnPositionAndIsNotCountedAgainstTheLimit)
{
    server->setMaxNrOfPlayers(1);
    ASSERT_EQ(make("human"), 255);
    EXPECT_EQ(make("late"), -1);
    const i32 bot = server->createPlayer("bot", 1, nullptr, Vec3(5.0f, 6.0f, 7.0f), true);
    ASSERT_EQ(bot, 254);
    EXPECT_TRUE(player(bot)->isBot());
    // A bot's camera stands at the position given to createPlayer; a human's would stand at (100,
    // 50, 0) for team 1.
    EXPECT_EQ(*player(bot)->getSecondaryObject()->getAbsolutePosition(), Vec3(5.0f, 6.0f, 7.0f));
    EXPECT_EQ(server->getPlayersCreatedWithoutAI(), 1);
    EXPECT_EQ(server->getAllPlayerCount(), 2);
}

TEST_F(ServerPlayersTest, NamesAreCutCleanedAndMadeUnique)
{
    const std::string thirty = "abcdefghijklmnopqrstuvwxyz0123";
    // The 30 characters are cut to 23, which leaves "a" to "w".
    const std::string cut = thirty.substr(0, 23);
    ASSERT_EQ(make(thirty), 255);
    EXPECT_EQ(player(255)->getName(), cut);
    ASSERT_EQ(make(cut), 254);
    // The id is appended after the cut, so a name made unique can be longer than 23 characters:
    // here 23 + 4 = 27.
    EXPECT_EQ(player(254)->getName(), cut + "_254");
    ASSERT_EQ(make("Bad\nName\x7f\x01"), 253);
    // The newline, 0x7f and 0x01 are dropped, not replaced by another character.
    EXPECT_EQ(player(253)->getName(), "BadName");
}

TEST_F(ServerPlayersTest, ATakenNameAndItsIdVariantGiveTheFirstFreeNumber)
{
    ASSERT_TRUE(server->createPlayerWithCamera("Ace", 1, 3, nullptr, nullptr, false));
    ASSERT_TRUE(server->createPlayerWithCamera("Ace_4", 1, 5, nullptr, nullptr, false));
    // "Ace" is held by player 3, and the variant for id 4, "Ace_4", by player 5. With both gone,
    // numbering starts from 0 and gives "Ace_0".
    ASSERT_TRUE(server->createPlayerWithCamera("Ace", 1, 4, nullptr, nullptr, false));
    EXPECT_EQ(player(4)->getName(), "Ace_0");
}

TEST_F(ServerPlayersTest, ATakenIdIsRefusedAtOnce)
{
    ASSERT_TRUE(server->createPlayerWithCamera("one", 1, 3, nullptr, nullptr, false));
    testsupport::LogCapture log;
    // The existing player keeps the id: the call returns null, the total stays at 1 and something
    // is logged.
    EXPECT_EQ(server->createPlayerWithCamera("two", 1, 3, nullptr, nullptr, false), nullptr);
    EXPECT_EQ(server->getAllPlayerCount(), 1);
    EXPECT_FALSE(log.texts().empty());
}

// With spawn waves on, a wave clock above the spawn delay is the delay itself: 12 against 3 gives
// 12. A clock of 3 against 3 is not above it, and the result is time to next wave plus wave time,
// 20 + 5 = 25. Without waves the spawn delay is used. Either way the result is held within 0 to
// 127, so 200 becomes 127 and -4 becomes 0.
TEST_F(ServerPlayersTest, InitialRespawnDelay)
{
    struct Case
    {
        bool waves;
        f32 waveClock;
        f32 spawnDelay;
        f32 expected;
    };
    const Case cases[] = {
        {true, 12.0f, 3.0f, 12.0f}, {true, 3.0f, 3.0f, 25.0f}, {false, 0.0f, 200.0f, 127.0f},
        {false, 0.0f, -4.0f, 0.0f}, {false, 0.0f, 8.5f, 8.5f}, {true, 200.0f, 3.0f, 127.0f},
    };
    i32 id = 10;
    for (const Case& c : cases)
    {
        server->setSpawnWaves(c.waves);
        server->setWaveClock(c.waveClock);
        server->setSpawnWaveTime(5.0f);
        server->setTimeToNextWave(20.0f);
        server->setSpawnDelay(c.spawnDelay);
        // The settings must be in place before this call, because the delay is worked out while
        // the player is created. Reusing the name "p" is fine, since a taken name is made unique;
        // a reused id would be refused.
        KVPlayer* p = server->createPlayerWithCamera("p", 1, id++, nullptr, nullptr, false);
        ASSERT_TRUE(p);
        EXPECT_EQ(p->getRespawnDelay(), c.expected) << c.waves << " " << c.waveClock << " " << c.spawnDelay;
    }
}

// A player's id fixes two network ids: 2 * id + 1 for the player and 2 * id + 2 for its camera. Id
// 3 gives 7 and 8, and id 255 gives 511 and 512, which is why the other tests see created objects
// numbered from 513.
TEST_F(ServerPlayersTest, PlayerAndCameraNetworkIdsAndWhoHearsOfThem)
{
    useNetworkedCameras();
    // The first list names the connected clients and the second those of them that have joined.
    // Client 1 has not joined and must hear nothing of the new player.
    addClients({1, 2}, {2});
    KVPlayer* p = server->createPlayerWithCamera("three", 1, 3, nullptr, nullptr, false);
    ASSERT_TRUE(p);
    world::IObject* camera = p->getSecondaryObject();
    EXPECT_EQ(networkIdOf(camera), 8);
    EXPECT_TRUE(net::networkableDescriptorManager()->getDescriptor(7));
    EXPECT_EQ(camera->getName(), "three_Camera");
    const u32 templateId = camera->getTemplate()->getId();
    // After the template id and network id comes a flag that is 1 for an object with a position,
    // then the position and the rotation. The position is the waiting place of team 1.
    EXPECT_EQ(messages.lines, (Lines{"2 created " + std::to_string(templateId) + " 8 1 (100 50 0) (0 0 0)"}));

    messages.lines.clear();
    ASSERT_EQ(make("host"), 255);
    EXPECT_EQ(networkIdOf(player(255)->getSecondaryObject()), 512);
    EXPECT_EQ(messages.lines.back(), "2 info 255 1");
}

TEST_F(ServerPlayersTest, AMissingCameraTemplateLeavesNoPlayerBehind)
{
    // The camera is needed to complete a player, so without its template the creation must be
    // undone as a whole: -1 is returned, and neither the player list nor the count keeps a trace.
    templates().removeTemplateByName(GameServer::CameraTemplateName);
    testsupport::LogCapture log;
    EXPECT_EQ(make("lost"), -1);
    EXPECT_EQ(log.texts(), (Lines{"RidezUrezirFreeCamera template not found"}));
    EXPECT_TRUE(players().getPlayers().empty());
    EXPECT_EQ(server->getAllPlayerCount(), 0);
}

TEST_F(ServerPlayersTest, OwnIdsStayClearOfTakenIds)
{
    // Taking 255 by explicit id makes the server's own countdown step over it, so the host gets
    // 254 and the next player 253.
    ASSERT_TRUE(server->createPlayerWithCamera("remote", 1, 255, nullptr, nullptr, false));
    EXPECT_EQ(make("host"), 254);
    EXPECT_EQ(make("bot"), 253);
}

TEST_F(ServerPlayersTest, Rename)
{
    addClients({1, 2}, {1});
    ASSERT_EQ(make("Viper"), 255);
    ASSERT_EQ(make("Hawk"), 254);
    messages.lines.clear();

    // An id without a player and a name the player already has both return false, and neither
    // sends anything.
    EXPECT_FALSE(server->renamePlayer(7, "x"));
    EXPECT_FALSE(server->renamePlayer(255, "Viper"));
    EXPECT_TRUE(messages.lines.empty());

    const std::string longName = "a_very_long_name_that_is_cut_at_23";
    EXPECT_TRUE(server->renamePlayer(255, longName));
    EXPECT_EQ(player(255)->getName(), longName.substr(0, 23));
    // This works only after player 255 has given up "Viper" in the rename above; the order of
    // these calls matters.
    EXPECT_TRUE(server->renamePlayer(254, "Viper"));
    EXPECT_EQ(player(254)->getName(), "Viper");
    // The tab is removed first, and the remaining "VIPER" clashes with the "Viper" of player 254,
    // so names are compared without regard to case. A rename goes straight to the first free
    // number, 0, and does not try the id variant that creation tries first.
    EXPECT_TRUE(server->renamePlayer(255, "VIPER\t"));
    EXPECT_EQ(player(255)->getName(), "VIPER_0");
    // The chat line shows the cleaned name that was asked for, before it is cut or numbered, while
    // the old name is the stored one. So the long name appears whole in the first line and cut to
    // 23 in the third.
    EXPECT_EQ(messages.lines, (Lines{"1 chat -1 0 Viper = " + longName, "1 chat -1 0 Hawk = Viper",
                                     "1 chat -1 0 " + longName.substr(0, 23) + " = VIPER"}));
}

TEST_F(ServerPlayersTest, ChangePlayerNameRenamesTheLocalPlayer)
{
    // There is no local player yet, so there is nobody to rename and the call returns false.
    EXPECT_FALSE(server->changePlayerName("Solo"));
    addClients({1, 2}, {2});
    ASSERT_EQ(make("Host"), 255);
    players().setLocalPlayer(players().getPlayer(255));
    messages.lines.clear();
    EXPECT_TRUE(server->changePlayerName("Solo"));
    EXPECT_EQ(player(255)->getName(), "Solo");
    // The joined client gets two lines, the chat text and then the name change itself with the
    // player's id; client 1, not joined, gets neither.
    EXPECT_EQ(messages.lines, (Lines{"2 chat -1 0 Host = Solo", "2 name 255 Solo"}));
    EXPECT_NE(std::find(menuHost.calls.begin(), menuHost.calls.end(), "name Solo"), menuHost.calls.end());
    EXPECT_NE(std::find(menuHost.calls.begin(), menuHost.calls.end(), "save"), menuHost.calls.end());
}

TEST_F(ServerPlayersTest, TeamChanges)
{
    addClients({1, 2}, {1});
    ASSERT_EQ(make("a", 1), 255);
    KVPlayer* p = player(255);
    messages.lines.clear();

    server->setPlayerTeam(p, 2);
    EXPECT_EQ(p->getTeam(), 2);
    EXPECT_EQ(messages.lines, (Lines{"1 team 255 2"}));

    // Team 0 asks the server to choose, and either real team is a valid outcome. The test
    // therefore reads the team back into before instead of assuming one.
    server->setPlayerTeam(p, 0);
    EXPECT_TRUE(p->getTeam() == 1 || p->getTeam() == 2);

    messages.lines.clear();
    server->setForcePlayerToTeam(true);
    const i32 before = p->getTeam();
    // 3 - before swaps the teams: 1 becomes 2 and 2 becomes 1. While teams are forced, the request
    // changes nothing and is not announced.
    server->setPlayerTeam(p, 3 - before);
    EXPECT_EQ(p->getTeam(), before);
    EXPECT_TRUE(messages.lines.empty());
    // Must be off again before the next steps; otherwise the switch at the end would be ignored
    // and the player would stay alive.
    server->setForcePlayerToTeam(false);

    // A living player that changes team dies; one that stays does not.
    p->setAlive(true);
    server->setPlayerTeam(p, before);
    EXPECT_TRUE(p->isAlive());
    server->setPlayerTeam(p, 3 - before);
    EXPECT_FALSE(p->isAlive());
}

TEST_F(ServerPlayersTest, TheHostSeesTeamLinesForTeamsOneAndTwo)
{
    ASSERT_EQ(make("Host", 1), 255);
    players().setLocalPlayer(players().getPlayer(255));
    ASSERT_EQ(make("b", 1), 254);
    menuHost.calls.clear();
    server->setPlayerTeam(player(254), 2);
    // Team 7 lies outside teams 1 and 2, so it adds no menu line; the expected list goes straight
    // from the line for b to the one for Host.
    server->setPlayerTeam(player(254), 7);
    server->setLocalPlayerTeam(2);
    EXPECT_EQ(menuHost.calls,
              (Lines{"message 2 b JOINED_THE ALLIED_TEAM", "message 2 Host JOINED_THE ALLIED_TEAM"}));
}

TEST_F(ServerPlayersTest, CreatedObjectsAreRegisteredAndAnnouncedToJoinedClients)
{
    addClients({1, 2}, {2});
    world::IObjectTemplate* tank = netBox("Tank");
    world::IObject* placed = server->createObjectAt(tank, Pos3(1.0f, 2.0f, 3.0f), Vec3(90.0f, 0.0f, 0.0f));
    ASSERT_TRUE(placed);
    // An empty Pos3 still creates and registers the object, but the announcement carries 0 as its
    // position flag and zeros for the position.
    world::IObject* unplaced = server->createObjectAt(tank, Pos3(), Vec3());
    ASSERT_TRUE(unplaced);
    EXPECT_EQ(networkIdOf(placed), 513);
    EXPECT_EQ(networkIdOf(unplaced), 514);
    EXPECT_EQ(net::networkableDescriptorManager()->getObject(513), placed);
    const std::string id = std::to_string(tank->getId());
    EXPECT_EQ(messages.lines, (Lines{"2 created " + id + " 513 1 (1 2 3) (90 0 0)",
                                     "2 created " + id + " 514 0 (0 0 0) (0 0 0)"}));

    EXPECT_TRUE(server->spawnObjectAt("Tank", Pos3(4.0f, 0.0f, 0.0f), Vec3()));
    EXPECT_FALSE(server->spawnObjectAt("NoSuchTemplate", Pos3(), Vec3()));
}

TEST_F(ServerPlayersTest, SpawnObjectPlacesAtTheLocalPlayersCamera)
{
    netBox("Jeep");
    // With no player there is no camera to place the jeep at, so the call fails. It also uses up
    // no network id, as the jeep made later still gets 513.
    EXPECT_FALSE(server->spawnObject("Jeep"));
    ASSERT_EQ(make("Host", 1), 255);
    // The camera interface gives no position here, so the object behind it is queried through
    // IBase and read instead.
    auto* view = queryInterfaceAs<world::IObject>(static_cast<IBase*>(player(255)->getCamera()));
    ASSERT_TRUE(view);
    ASSERT_EQ(*view->getAbsolutePosition(), Vec3(100.0f, 50.0f, 0.0f));
    EXPECT_TRUE(server->spawnObject("Jeep"));
    world::IObject* jeep = net::networkableDescriptorManager()->getObject(513);
    ASSERT_TRUE(jeep);
    EXPECT_EQ(*jeep->getAbsolutePosition(), Vec3(100.0f, 50.0f, 0.0f));
    EXPECT_FALSE(server->spawnObject("NoSuchTemplate"));
}

TEST_F(ServerPlayersTest, MultiSpawnGivesConsecutiveIdsAndOneMessage)
{
    addClients({1, 2}, {1, 2});
    world::IObjectTemplate* crate = netBox("Crate");
    // A null template and a count of 0 do nothing: no list, no message and no id spent, so the
    // real spawn below starts at 513.
    server->multiSpawnObjects(nullptr, 3);
    server->multiSpawnObjects(crate, 0);
    EXPECT_TRUE(server->getMultiSpawnedObjects().empty());
    EXPECT_TRUE(messages.lines.empty());

    server->multiSpawnObjects(crate, 3);
    const auto& spawned = server->getMultiSpawnedObjects();
    ASSERT_EQ(spawned.size(), 3u);
    for (size_t i = 0; i < spawned.size(); ++i)
        EXPECT_EQ(networkIdOf(spawned[i]), 513 + i);
    // One line per joined client covers the whole batch with the first id and the count: 513 and 3
    // stand for 513, 514 and 515. This works only because the ids are consecutive.
    const std::string line = " multispawn " + std::to_string(crate->getId()) + " 513 3";
    EXPECT_EQ(messages.lines, (Lines{"1" + line, "2" + line}));

    // Objects without a networkable are neither registered nor listed.
    messages.lines.clear();
    world::IObjectTemplate* plain = templates().createTemplateByTypeName("TestBox", "Plain");
    testsupport::LogCapture log;
    // The list describes the latest call alone, so the three crates from before are gone from it
    // as well. The warning is logged once per object, hence twice.
    server->multiSpawnObjects(plain, 2);
    EXPECT_TRUE(server->getMultiSpawnedObjects().empty());
    EXPECT_TRUE(messages.lines.empty());
    EXPECT_EQ(log.texts(), (Lines{"MultiSpawned object without network component",
                                  "MultiSpawned object without network component"}));
}

TEST_F(ServerPlayersTest, DestroyedObjectsLeaveTheRegistryOnce)
{
    addClients({1, 2}, {1});
    world::IObject* tank = server->createObjectAt(netBox("Tank"), Pos3(1.0f, 0.0f, 0.0f), Vec3());
    ASSERT_TRUE(tank);
    messages.lines.clear();
    EXPECT_FALSE(server->destroyObjects(nullptr));
    EXPECT_TRUE(server->destroyObjectById(513));
    // The object is marked as removed and can still be read here, while its registry entry is
    // already gone.
    EXPECT_TRUE(tank->isRemoved());
    EXPECT_EQ(net::networkableDescriptorManager()->getObject(513), nullptr);
    EXPECT_EQ(messages.lines, (Lines{"1 destroyed 513"}));
    // A second destruction returns false, whether by pointer or by id, and so cannot announce the
    // object twice.
    EXPECT_FALSE(server->destroyObjects(tank));
    EXPECT_FALSE(server->destroyObjectById(513));
}

TEST_F(ServerPlayersTest, DestroyingAnOccupiedObjectKillsItsPlayer)
{
    ASSERT_EQ(make("rider"), 255);
    KVPlayer* p = player(255);
    p->setAlive(true);
    // The camera is the vehicle of a player who has not spawned, so it counts as occupied and its
    // destruction kills the rider.
    EXPECT_TRUE(server->destroyObjects(p->getSecondaryObject()));
    EXPECT_FALSE(p->isAlive());
}

TEST_F(ServerPlayersTest, RemovingAPlayerBalancesTheCountsAndTellsJoinedClients)
{
    addClients({1, 2}, {2});
    ASSERT_EQ(make("human"), 255);
    ASSERT_EQ(server->createPlayer("bot", 1, nullptr, Vec3(), true), 254);
    EXPECT_TRUE(net::networkableDescriptorManager()->getDescriptor(2 * 255 + 1));
    messages.lines.clear();
    // The cast selects the overload that takes a player; a bare nullptr would leave that choice to
    // overload resolution against the one that takes an id.
    EXPECT_FALSE(server->removePlayer(static_cast<IPlayer*>(nullptr)));
    server->removePlayer(254);
    // Removing the bot leaves this count at 1, because the bot was never added to it. Lowering it
    // for bots would open places beyond the limit.
    EXPECT_EQ(server->getPlayersCreatedWithoutAI(), 1);
    server->removePlayer(255);
    EXPECT_EQ(server->getPlayersCreatedWithoutAI(), 0);
    EXPECT_EQ(server->getAllPlayerCount(), 0);
    EXPECT_TRUE(players().getPlayers().empty());
    EXPECT_FALSE(server->getPlayerInputQueues().count(255));
    EXPECT_EQ(messages.lines, (Lines{"2 left 254", "2 left 255"}));
    // The descriptor 2 * 255 + 1 = 511 goes with the player, which frees that network id for the
    // next holder of player id 255.
    EXPECT_FALSE(net::networkableDescriptorManager()->getDescriptor(2 * 255 + 1));
}

TEST_F(ServerPlayersTest, AnEndedGameLeavesNoPlayerBehind)
{
    ASSERT_EQ(make("host"), 255);
    ASSERT_EQ(server->createPlayer("bot", 2, nullptr, Vec3(), true), 254);
    kv::game::releaseGameInstance();
    // The fixture's pointer is cleared because the game it pointed to has ended. The player
    // manager outlives the game, so it is where leftover players would show.
    server = nullptr;
    EXPECT_TRUE(players().getPlayers().empty());
    EXPECT_FALSE(players().getPlayer(255));
    EXPECT_FALSE(players().findPlayer("host")) << "the next game can take the name again";
}
} // namespace
