// The game client's members of the console object "game": they reach the current game's client
// interface and are not active while the current game is no client.
#include "console/ConsoleBinding.h"
#include "game/Game.h"
#include "session/SessionModule.h"
#include "session/client/GameClient.h"

#include <cstdlib>

namespace kv::session
{
namespace
{
namespace ConsoleAccess = vesk::tyr3::io::ConsoleAccess;

// Looked up on each call and not cached, because the current game can change between two console
// calls. Null when there is no client game.
IGameClient* gameClient()
{
    return gameClientOf(kv::game::currentGameObject());
}
bool hasClient()
{
    return gameClient() != nullptr;
}

// "host:port" or "host" (the default port).
i32 connectToServer(const std::string& address)
{
    IGameClient* client = gameClient();
    if (!client) return ConnectFailed;
    // Without a colon rfind gives npos, and substr(0, npos) is the whole address. "host:2000"
    // splits into "host" and 2000, while "host" alone takes the default port.
    const size_t colon = address.rfind(':');
    const std::string host = address.substr(0, colon);
    const i32 port =
        colon == std::string::npos ? GameClient::DefaultPort : std::atoi(address.c_str() + colon + 1);
    // Joins from the console carry no password. The 10 seconds also become the time createPlayer
    // later waits for the server to answer.
    return client->connect(host, port, "", 10.0f);
}

KV_CONSOLE_OBJECT(clientGameObject, sessionConsoleMethods, "Game", ConsoleAccess::Full);

KV_CONSOLE_METHOD(clientGameObject, "connectToServer",
                  [](const std::string& address) { return connectToServer(address); },
                  {.active = &hasClient});
KV_CONSOLE_METHOD(clientGameObject, "suicide",
                  []
                  {
                      if (IGameClient* c = gameClient()) c->suicide();
                  },
                  {.active = &hasClient});

// Each property goes through the client found at that moment. Without one the getter gives the
// type's zero or false and the setter drops the value. The lambdas capture nothing, so no client
// pointer outlives its game.
#define KV_CLIENT_PROPERTY(name, Type, getter, setter)                                                       \
    KV_CONSOLE_PROPERTY(                                                                                     \
        clientGameObject, name, [] { return gameClient() ? Type(gameClient()->getter()) : Type(); },         \
        [](Type v)                                                                                           \
        {                                                                                                    \
            if (IGameClient* c = gameClient()) c->setter(v);                                                 \
        },                                                                                                   \
        {.active = &hasClient})

// The client keeps a whole number of packets per second: 12.5 is stored, and read back, as 12.
// Choosing a connection type overwrites it with that type's rate.
KV_CLIENT_PROPERTY("commandRate", f32, getPacketRate, setPacketRate);
KV_CLIENT_PROPERTY("clientsidePrediction", bool, getClientsidePrediction, setClientsidePrediction);
KV_CLIENT_PROPERTY("clientsideSleepingPhysics", bool, getClientsideSleepingPhysics,
                   setClientsideSleepingPhysics);
KV_CLIENT_PROPERTY("clientsideSleepingPhysicsDist", f32, getClientsideSleepingPhysicsDist,
                   setClientsideSleepingPhysicsDist);
// This switch lives in the transport, so before a connection it reads false and setting it does
// nothing.
KV_CLIENT_PROPERTY("networkStatsGatheringEnabled", bool, getNetworkStatsGatheringEnabled,
                   setNetworkStatsGatheringEnabled);
#undef KV_CLIENT_PROPERTY
} // namespace
} // namespace kv::session
