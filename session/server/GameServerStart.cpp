// Starting and stopping the game server: the level in the role of the host, the transport,
// the words joining clients prove, the single-player scripts and the server's own start-up
// script.
#include "session/server/GameServer.h"

#include "session/SessionModule.h"

#include "KVMainNewRend/GameMode.h"
#include "KVMainNewRend/GraphicsSide.h"
#include "KVMainNewRend/SettingsPaths.h"
#include "KVMainNewRend/Setup.h"
#include "console/IConsole.h"
#include "foundation/Log.h"
#include "game/GameTexts.h"
#include "game/KVSpawnPointManager.h"
#include "game/ScoreManager.h"
#include "game/networkables/GameStateNetworkable.h"
#include "net/NetServer.h"
#include "net/replication/Networkable.h"
#include "net/replication/NetworkableDescriptorManager.h"
#include "session/server/ServerServices.h"
#include "world/IObject.h"
#include "world/IObjectManager.h"

#include <fstream>
#include <vector>

namespace kv::session
{
using namespace vesk::tyr3;

namespace
{
constexpr u32 TransportTimeout = 11000;
constexpr u32 MaxTransportConnections = 256;
constexpr const char* ObjectArchive = "Archives/objects.tya";
constexpr const char* ServerAutoexec = "Settings/ServerAutoexec.con";
// The CRC-32 of the demonstration level's archive; none ships with this build.
constexpr u32 LevelArchiveWord = 0;
constexpr f32 DefaultViewDistance = 500.0f;

bool runServerScript(const std::string& path)
{
    std::string result;
    return io::mainConsole && io::mainConsole->run(path, io::ScriptArguments{}, result);
}

} // namespace

u32 GameServer::programFileCrc()
{
    // The file does not change while it runs.
    static const u32 crc = []
    {
        std::ifstream file("/proc/self/exe", std::ios::binary);
        if (!file) return 0u;
        u32 sum = 0xFFFFFFFFu;
        // Large reads go straight to the file; the sum takes eight bytes a step.
        std::vector<char> buffer(1 << 20);
        while (file.read(buffer.data(), std::streamsize(buffer.size())) || file.gcount() > 0)
            sum = kv::game::updateCrc32(sum, buffer.data(), size_t(file.gcount()));
        return ~sum;
    }();
    return crc;
}

const u32* GameServer::getJoinValidationWords() const
{
    if (programWordPending)
    {
        joinValidationWords[0] = programFileCrc();
        programWordPending = false;
    }
    return joinValidationWords;
}

bool GameServer::startLevel()
{
    levelLoaded = false;
    if (levelPath.empty()) return false;
    levelLoaded = loadLevel(levelPath, gameModeScript, "host");
    registerGlobalNetworkable(spawnPointNetworkable,
                              net::makeGameStateNetworkable(kv::game::getSpawnPointManager()));
    registerGlobalNetworkable(scoreNetworkable, net::makeGameStateNetworkable(kv::game::scoreManager()));
    return levelLoaded;
}

void GameServer::registerGlobalNetworkable(RefPtr<net::INetworkable>& slot, net::INetworkable* made)
{
    net::NetworkableDescriptorManager* descriptors = net::networkableDescriptorManager();
    if (slot && descriptors && slot->getNetworkId() != 0) descriptors->unregister(slot->getNetworkId());
    slot = RefPtr<net::INetworkable>(made);
    if (!made || !descriptors) return;
    made->setBasePriority(-1.0f);
    descriptors->registerNetworkable(made);
}

bool GameServer::startServer(const std::string& address, i32 listenPort, const std::string& password,
                             i32 mode)
{
    if (netServer) return false;
    portInUse = false;
    RefPtr<net::NetServer> transport(new (std::nothrow) net::NetServer);
    if (!transport)
    {
        KV_LOG_ERROR << "Failed to create server instance";
        return false;
    }
    transport->setTimeout(TransportTimeout);
    transport->setSecureMode(secureConnections());
    transport->setPassword(password);
    transport->setMaxConnectionsPerHost(maxPlayersPerAddress, exemptLocalAddresses);
    if (maxNrOfPlayers > 0 && u32(maxNrOfPlayers) <= MaxTransportConnections)
        transport->setMaxConnections(u32(maxNrOfPlayers));
    netServer = transport;
    receiveBuffer.assign(transport->getMaxPacketSize(), 0);

    // A server given no level starts without one; a level that cannot be played stops it.
    if (!startLevel() && !levelPath.empty())
    {
        KV_LOG_AT(LogLog) << "The level " << levelPath << " cannot be played: the server does not start";
        netServer.reset();
        receiveBuffer.clear();
        return false;
    }
    // The game type of every hosted game, the one its clients are told in the level info.
    setGamePlayMode(kv::game::GPM_CQ);
    joinValidationWords[0] = 0;
    programWordPending = true;
    joinValidationWords[1] = 0;
    // An install of loose files has no objects archive: its word is 0, as a client counts a
    // file it has not got.
    if (!computeFileCrc(ObjectArchive, joinValidationWords[1])) joinValidationWords[1] = 0;
    joinValidationWords[2] = LevelArchiveWord;
    registerExistingNetworkables();
    templateChecksum = kv::game::computeTemplateNameChecksum();

    if (transport->start(address, listenPort, true) != 0)
    {
        KV_LOG_ERROR << "Failed to open the server on " << address << ":" << listenPort;
        portInUse = transport->wasPortInUse();
        netServer.reset();
        receiveBuffer.clear();
        return false;
    }
    clients.clear();
    port = listenPort;
    netServerTime = i32(transport->getTime());
    serverGameMode = HostingGameMode;
    runSinglePlayerScript(mode);
    // The player's own copy of the script (in the per-user folder) is the one that runs.
    if (!theSetup || theSetup->gameMode != GMSingle) runServerScript(kv::resolveReadPath(ServerAutoexec));
    return true;
}

void GameServer::setMaxPlayersPerAddress(u32 count, bool exemptLocal)
{
    maxPlayersPerAddress = count;
    exemptLocalAddresses = exemptLocal;
    if (netServer) netServer->setMaxConnectionsPerHost(count, exemptLocal);
}

void GameServer::stopServer()
{
    // Nobody is behind the connections' players and the bots once the network side stops.
    removeRemotePlayers();
    stopTransport();
}

void GameServer::stopTransport()
{
    receiveBuffer.clear();
    if (netServer)
    {
        netServer->stop();
        netServer.reset();
    }
    serverMenuHost().stopHostService();
}

bool GameServer::runSinglePlayerScript(i32 mode)
{
    if (levelPath.empty() || !isAiLevel()) return false;
    runServerScript(levelPath + (mode == 2 ? "SinglePlayer/Bots.con" : "SinglePlayer/Skirmish.con"));
    return true;
}

void GameServer::registerExistingNetworkables()
{
    world::IObjectManager* objects = world::objectManager();
    net::NetworkableDescriptorManager* descriptors = net::networkableDescriptorManager();
    if (!objects || !descriptors) return;
    objects->processRemovals();
    levelObjects.clear();
    for (IObject* o : descriptors->registerExistingObjects())
        if (const u16 id = networkIdOf(o)) levelObjects[id] = o->getObjectId();
}

f32 GameServer::viewDistance()
{
    GraphicsSide* side = graphicsSide();
    return side ? side->settings.getViewDistance() : DefaultViewDistance;
}

std::vector<std::string> GameServer::hostedMapList()
{
    return theSetup ? theSetup->mapList : std::vector<std::string>{};
}

u16 GameServer::getBoundPort()
{
    return netServer ? netServer->getBoundPort() : 0;
}
} // namespace kv::session
