// Starting the game server: the transport on loopback answering a raw probe, the level and
// the server's scripts in their order, the single-player scripts by mode and level kind,
// the global and existing networkables, and a restart after a stop.
#include "io/NetworkSettings.h"

#include "RawPeer.h"
#include "ServerTestSupport.h"

#include "console/ConsoleBinding.h"
#include "console/ConsoleRegistry.h"
#include "foundation/ClassRegistry.h"
#include "game/GameTexts.h"
#include "net/SocketLayer.h"
#include "net/replication/NetworkableDescriptorManager.h"

#include <algorithm>

using namespace vesk::tyr3;
using kv::session::GameServer;
using Lines = std::vector<std::string>;

namespace
{
std::vector<std::string>& scriptMarks()
{
    static std::vector<std::string> marks;
    return marks;
}

KV_CONSOLE_METHOD_LIST(startTestMethods)
KV_CONSOLE_OBJECT(startMarkObject, startTestMethods, "ServerStartTest", io::ConsoleAccess::Full);
KV_CONSOLE_METHOD(startMarkObject, "mark", [](const std::string& text) { scriptMarks().push_back(text); });

class ServerStartTest : public servertest::ServerFixture
{
protected:
    ServerStartTest()
    {
        static const bool registered = io::consoleRegistry().registerMethods(startTestMethods());
        (void)registered;
        scriptMarks().clear();
        net::socketLayer->startup();
        const std::string level = "Kv2031/Levels/Test/";
        writeData(level + "Init.con", "serverStartTest.mark Init\n");
        writeData(level + "GameTypes/Conquest.con", "serverStartTest.mark conquest\n");
        writeData(level + "SinglePlayer/Bots.con", "serverStartTest.mark bots\n");
        writeData(level + "SinglePlayer/Skirmish.con", "serverStartTest.mark skirmish\n");
        writeData("Settings/ServerAutoexec.con", "serverStartTest.mark autoexec\n");
        server->setGameLevelPath(level);
        server->setGameModeScript("GameTypes/Conquest.con");
    }
    ~ServerStartTest() override
    {
        server->stopServer();
        net::socketLayer->shutdown();
        scriptMarks().clear();
    }
    bool start(i32 mode = 0) { return server->startServer("127.0.0.1", 0, "", mode); }
    // Starts on a level whose scripts make two networked bunkers, at heights 2 and 5.
    bool startWithTwoBunkers()
    {
        netBox("Bunker");
        writeData("Kv2031/Levels/Test/StaticObjects.con",
                  "Object.create Bunker 1/2/3\nObject.create Bunker 4/5/6\n");
        return start();
    }
    // The ids the level's objects take: after the two game-wide networkables.
    static constexpr u16 FirstLevelId = net::NetworkableDescriptorManager::FirstAutomaticId + 2;
};

TEST_F(ServerStartTest, AStartedServerAnswersAProbeAndCannotStartTwice)
{
    ASSERT_TRUE(start());
    const u16 port = server->getBoundPort();
    ASSERT_NE(port, 0);
    EXPECT_EQ(server->getServerPort(), 0);
    EXPECT_FALSE(start());
    EXPECT_EQ(server->getBoundPort(), port);

    nettest::RawPeer peer(port);
    peer.send(nettest::controlPacket(net::PacketType::ServerProbe, 7));
    const auto replies = peer.take(1, [] {});
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_EQ(nettest::typeOf(replies[0]), u32(net::PacketType::ProbeReply));

    server->stopServer();
    EXPECT_EQ(server->getBoundPort(), 0);
    EXPECT_TRUE(start());
}

// A hosted game plays the game type its clients are told, and says so.
TEST_F(ServerStartTest, AStartedServerPlaysTheHostedGameType)
{
    EXPECT_EQ(server->getGamePlayMode(), kv::game::GPM_CTF) << "a fresh game object";
    ASSERT_TRUE(start());
    EXPECT_EQ(server->getGamePlayMode(), kv::game::GPM_CQ);
}

TEST_F(ServerStartTest, LevelScriptsThenTheServersOwnScript)
{
    ASSERT_TRUE(start());
    EXPECT_EQ(scriptMarks(), (Lines{"Init", "conquest", "autoexec"}));
    EXPECT_EQ(server->getJoinValidationWords()[0], GameServer::programFileCrc());
    EXPECT_EQ(server->getTemplateChecksum(), kv::game::computeTemplateNameChecksum());
    // The score and spawn-point managers replicate to every client.
    EXPECT_EQ(net::networkableDescriptorManager()->getGlobalDescriptorMap().size(), 2u);
}

TEST_F(ServerStartTest, SinglePlayerScriptsRunOnAiLevelsByMode)
{
    struct Case
    {
        bool aiLevel;
        i32 mode;
        Lines expected;
    };
    const Case cases[] = {
        {true, 2, {"bots"}},
        {true, 0, {"skirmish"}},
        {true, 1, {"skirmish"}},
        {false, 2, {}},
    };
    for (const Case& c : cases)
    {
        scriptMarks().clear();
        server->setIsAiLevel(c.aiLevel);
        EXPECT_EQ(server->runSinglePlayerScript(c.mode), c.aiLevel);
        EXPECT_EQ(scriptMarks(), c.expected) << c.aiLevel << " " << c.mode;
    }
    server->setGameLevelPath("");
    server->setIsAiLevel(true);
    EXPECT_FALSE(server->runSinglePlayerScript(2));
    EXPECT_FALSE(server->startLevel());
}

TEST_F(ServerStartTest, ObjectsThatExistBeforeTheStartGetNetworkIds)
{
    world::IObject* early = netBox("Bunker")->createObject();
    ASSERT_TRUE(early);
    early->init();
    ASSERT_TRUE(start());
    net::INetworkable* n = net::networkableOf(early);
    ASSERT_TRUE(n);
    EXPECT_GE(n->getNetworkId(), net::NetworkableDescriptorManager::FirstAutomaticId);
    EXPECT_EQ(net::networkableDescriptorManager()->getObject(n->getNetworkId()), early);
}

// The ids a joining client gives its own copies of the level's objects: the two game-wide
// networkables first, then the objects of the level's scripts in the order they were made.
TEST_F(ServerStartTest, TheLevelsObjectsTakeTheIdsAfterTheTwoGameWideNetworkables)
{
    ASSERT_TRUE(startWithTwoBunkers());
    net::NetworkableDescriptorManager* descriptors = net::networkableDescriptorManager();
    EXPECT_EQ(descriptors->getGlobalDescriptorMap().size(), 2u);
    EXPECT_EQ(descriptors->getGlobalDescriptorMap().begin()->first,
              net::NetworkableDescriptorManager::FirstAutomaticId);
    for (const auto& [id, height] : {std::pair<u16, f32>{FirstLevelId, 2.0f}, {u16(FirstLevelId + 1), 5.0f}})
    {
        world::IObject* o = descriptors->getObject(id);
        ASSERT_NE(o, nullptr) << id;
        EXPECT_EQ(o->getAbsolutePosition()->y, height);
    }
}

// A joining client makes the level's objects with its own scripts: of those the server has
// destroyed since it started, it is told to destroy its copies too.
TEST_F(ServerStartTest, AJoiningClientHearsOfTheLevelsObjectsThatAreGone)
{
    ASSERT_TRUE(startWithTwoBunkers());
    net::NetworkableDescriptorManager* descriptors = net::networkableDescriptorManager();
    const u16 gone = FirstLevelId, standing = u16(FirstLevelId + 1);
    ASSERT_TRUE(server->destroyObjects(descriptors->getObject(gone)));
    addClients({5}, {});
    messages.lines.clear();
    ASSERT_TRUE(server->sendWorldState(5));
    const auto sent = [&](const std::string& line)
    { return std::find(messages.lines.begin(), messages.lines.end(), line) != messages.lines.end(); };
    EXPECT_TRUE(sent("5 destroyed " + std::to_string(gone)));
    EXPECT_FALSE(sent("5 destroyed " + std::to_string(standing)));

    // An object made later under the freed id comes after the destruction of the old copy.
    world::IObjectTemplate* crate = netBox("Crate");
    ASSERT_TRUE(server->createReplicatedObject(crate, Vec3(7.0f, 8.0f, 9.0f), Vec3{}, true, gone));
    messages.lines.clear();
    ASSERT_TRUE(server->sendWorldState(5));
    const auto at = [&](const std::string& prefix)
    {
        return std::find_if(messages.lines.begin(), messages.lines.end(),
                            [&](const std::string& line) { return line.rfind(prefix, 0) == 0; }) -
               messages.lines.begin();
    };
    const auto destroyed = at("5 destroyed " + std::to_string(gone));
    const auto created = at("5 created " + std::to_string(crate->getId()) + " " + std::to_string(gone));
    ASSERT_LT(created, std::ptrdiff_t(messages.lines.size()));
    EXPECT_LT(destroyed, created);
}

TEST_F(ServerStartTest, ATransportThatCannotOpenLeavesNoTransport)
{
    ASSERT_TRUE(start());
    const u16 taken = server->getBoundPort();
    // A second server, not current, on the same port.
    auto* second = dynamic_cast<GameServer*>(interfaceCast<kv::game::IGame>(
        classRegistry().createInstance(kv::game::GameServerClassId, kv::game::IGame::IID)));
    ASSERT_TRUE(second);
    second->setGameLevelPath("Kv2031/Levels/Test/");
    EXPECT_FALSE(second->startServer("127.0.0.1", taken, "", 0));
    EXPECT_EQ(second->getBoundPort(), 0);
    EXPECT_TRUE(second->startServer("127.0.0.1", 0, "", 0));
    second->release();
}
} // namespace
