/*
 * Builds and tears down the setting the game client's tests run in, and turns the client's calls
 * into text that a test can compare. The fixture starts the modules once per program, then makes a
 * descriptor manager and a client for the single test and undoes those two in reverse order. The
 * client gets its transport and its pauses from the recording platform and reports to the
 * recording menu host, whose list keeps the order of the calls. Server messages are handed
 * straight to the client, without passing through a transport.
 */
#include "ClientTestSupport.h"

#include "foundation/ClassRegistry.h"
#include "foundation/SharedHelpers.h"
#include "foundation/StringHelpers.h"
#include "game/Game.h"
#include "game/GameModule.h"
#include "net/replication/NetworkableDescriptorManager.h"
#include "net/replication/PlayerMessages.h"
#include "session/SessionModule.h"
#include "world/NetworkableInfoManager.h"
#include "world/ObjectTemplate.h"

#include <gtest/gtest.h>

namespace clienttest
{
namespace
{
void startSession()
{
    // The local static runs the lambda on the first call only, so later fixtures reuse the started
    // modules. Both modules are registered before either is initialised.
    static const bool started = []
    {
        ClassRegistry& registry = classRegistry();
        registry.registerModule(kv::game::gameModule());
        registry.registerModule(kv::session::sessionModule());
        kv::game::gameModule()->init();
        kv::session::sessionModule()->init();
        return true;
    }();
    (void)started;
}

std::string playerName(IPlayer* p)
{
    return p ? p->getName() : std::string("-");
}
} // namespace

net::INetClient* RecordingPlatform::createTransport()
{
    // A real transport is not added to the list, so last() does not see it.
    if (useRealTransport) return new net::NetClient;
    auto* t = new ScriptedTransport;
    t->connectResult = nextConnectResult;
    // This reference belongs to the list and is released by the platform's destructor, so a test
    // can still read a transport after the client has let it go.
    t->addRef();
    transports.push_back(t);
    return t;
}

void RecordingPlatform::pause(u32 milliseconds)
{
    // With a callback set no time is slept, so the callback has to bring about what the client
    // waits for.
    if (whilePaused)
        whilePaused();
    else
        sleepMilliseconds(milliseconds);
}

void RecordingMenuHost::addGameMessage(const std::wstring& line, i32 colour)
{
    calls.push_back(formatString("message %d ", colour) + toNarrowString(line));
}

void RecordingMenuHost::setCentreMessage(const std::wstring& text)
{
    calls.push_back("centre " + toNarrowString(text));
}

void RecordingMenuHost::setWelcomeLine(i32 index, const std::string& line)
{
    calls.push_back(formatString("welcome %d ", index) + line);
}

void RecordingMenuHost::showServerSettings(f32 friendlyFire, f32 tickets, bool noseCamOff)
{
    calls.push_back(formatString("settings %g %g %d", friendlyFire, tickets, noseCamOff ? 1 : 0));
}

void RecordingMenuHost::showTeamRadio(IPlayer* sender, u16 code)
{
    calls.push_back(formatString("team radio %d ", code) + playerName(sender));
}

void RecordingMenuHost::showLocalRadio(IPlayer* sender, u16 code)
{
    calls.push_back(formatString("local radio %d ", code) + playerName(sender));
}

void RecordingMenuHost::setHudIndicator(i32 index, f32 value)
{
    calls.push_back(formatString("indicator %d %.2f", index, value));
}

std::vector<std::string> RecordingMenuHost::with(const std::string& prefix) const
{
    std::vector<std::string> found;
    for (const std::string& call : calls)
        if (call.compare(0, prefix.size(), prefix) == 0) found.push_back(call);
    return found;
}

ClientFixture::ClientFixture()
{
    startSession();
    net::createNetworkableDescriptorManager();
    client =
        dynamic_cast<kv::session::GameClient*>(kv::game::createGameInstance(kv::game::GameClientClassId));
    // Returning here leaves client null instead of calling init through a null pointer; the test
    // is already marked as failed.
    if (!client)
    {
        ADD_FAILURE() << "no game client";
        return;
    }
    client->init();
}

ClientFixture::~ClientFixture()
{
    // The client goes first, while the descriptor manager it was made under still exists.
    kv::game::releaseGameInstance();
    net::destroyNetworkableDescriptorManager();
}

world::IObjectTemplate* ClientFixture::networkedTemplate(const std::string& name)
{
    static const bool started = []
    {
        classRegistry().registerModule(world::networkableModule());
        world::networkableModule()->init();
        return classRegistry().setSingletonClass("NetworkableInfoManager",
                                                 world::NetworkableInfoManager::ClassId);
    }();
    world::NetworkableInfoManager* infos = world::networkableInfoManager();
    if (!started || !infos) return nullptr;
    const std::string infoName = name + "Info";
    // An info left by an earlier call with the same name is reused, and only a failed creation
    // gives up.
    if (!infos->getInfoByName(infoName) && !infos->createNewInfo(infoName)) return nullptr;
    auto* made =
        static_cast<world::ObjectTemplate*>(templates().createTemplateByTypeName("SimpleObject", name));
    if (made) made->setNetworkableInfo(infoName);
    return made;
}

void ClientFixture::connect()
{
    // A failed ASSERT leaves this function only; the calling test runs on.
    ASSERT_EQ(client->connect("10.1.2.3", 14567, "", 10.0f), kv::session::ConnectOk);
}

void ClientFixture::announcePlayer(u8 id, const char* name, u8 team, bool own)
{
    net::PlayerInfoMessage info;
    info.playerId = id;
    info.team = team;
    // The client's own player is announced with known false, another's with true.
    info.known = !own;
    info.setName(name);
    client->handleServerMessage(info);
}
} // namespace clienttest
