/*
 * Builds the world that the server tests run in and turns what the server does into text they can
 * compare. The fixture's constructor has startSession put the modules and test classes into the
 * class registry, then creates the descriptor manager, the camera template and the server, in that
 * order; its destructor releases the server before the manager. Test templates attach a
 * TestNetworkable to each object they make, which is what lets it hold a network id. Messages sent
 * through the recorders end up as strings in creation order, so a test can check both content and
 * sequence.
 */
#include "ServerTestSupport.h"

#include "foundation/ClassRegistry.h"
#include "foundation/StringHelpers.h"
#include "game/Game.h"
#include "game/GameModule.h"
#include "game/KVPlayer.h"
#include "game/classes/GameClassIds.h"
#include "net/BitStream.h"
#include "net/replication/NetMessage.h"
#include "net/replication/NetworkableDescriptorManager.h"
#include "session/SessionModule.h"

#include <gtest/gtest.h>

namespace servertest
{
namespace
{
KV_MODULE_CLASS_LIST(serverTestClasses)
KV_REGISTER_CLASS(serverTestClasses, NetBoxTemplate, NetBoxClassId, "test.kv.NetBox");
KV_REGISTER_CLASS(serverTestClasses, NetWreckTemplate, NetWreckClassId, "test.kv.NetWreck");
// Created by NetBodyClassId, although the finished template reports a different id from
// getClassId.
KV_REGISTER_CLASS(serverTestClasses, NetBodyTemplate, NetBodyClassId, "test.kv.NetBody");
} // namespace

void startSession()
{
    // The static's initializer runs once per process, while every fixture calls this function;
    // modules are therefore registered and initialized a single time.
    static const bool started = []
    {
        ClassRegistry& registry = classRegistry();
        registry.registerModule(kv::game::gameModule());
        registry.registerModule(kv::session::sessionModule());
        registry.registerModule(new StandardClassModule(serverTestClasses()));
        kv::game::gameModule()->init();
        kv::session::sessionModule()->init();
        return true;
    }();
    (void)started;
    // Outside the one-time block, so each call gives the names to the template manager current at
    // that moment. The fixture's createTemplateByTypeName calls depend on them.
    world::objectTemplateManager()->registerTypeName(NetBoxClassId, "NetBox");
    world::objectTemplateManager()->registerTypeName(NetWreckClassId, "NetWreck");
    world::objectTemplateManager()->registerTypeName(NetBodyClassId, "NetBody");
}

namespace
{
// %g drops trailing zeros: 7.0, 8.5, 9.0 becomes "(7 8.5 9)".
std::string vec(const Vec3& v)
{
    return formatString("(%g %g %g)", v.x, v.y, v.z);
}
} // namespace

IBase* TestNetworkable::queryInterface(u32 iid)
{
    // Both interface bases lead to IBase, so a request for IBase is answered through one fixed
    // base, giving the same pointer each time.
    if (iid == IBase::IID || iid == net::INetworkable::IID) return static_cast<net::INetworkable*>(this);
    if (iid == net::INetworkablePrediction::IID) return static_cast<net::INetworkablePrediction*>(this);
    return nullptr;
}

namespace
{
// The object, when there is one, with a TestNetworkable.
world::IObject* withTestNetworkable(world::IObject* o)
{
    if (!o) return nullptr;
    auto* n = new TestNetworkable(o);
    o->setComponent(world::ComponentId::Networkable, static_cast<net::INetworkable*>(n));
    // Gives up the creating reference after the component is set; releasing earlier would drop the
    // networkable before the object had it.
    n->release();
    return o;
}
} // namespace

world::IObject* NetBoxTemplate::createObject()
{
    return withTestNetworkable(TestBoxTemplate::createObject());
}

u32 NetBodyTemplate::getClassId()
{
    // The header's castTo compares against this value, so a cast to KVSoldier yields this
    // template, while NetBodyClassId falls through to the base class.
    return kv::game::ClassIds::KVSoldier;
}

world::IObject* NetBodyTemplate::createObject()
{
    return withTestNetworkable(TestBoxTemplate::createObject());
}

world::IObject* NetWreckTemplate::createObject()
{
    return withTestNetworkable(SimpleObjectTemplate::createObject());
}

void RecordingMessages::postPlayerInfo(u8 c, IPlayer* p, u8 flag)
{
    lines.push_back(formatString("%d info %d %d", c, p->getPlayerId(), flag));
}
void RecordingMessages::postPlayerLeft(u8 c, u8 playerId)
{
    lines.push_back(formatString("%d left %d", c, playerId));
}
void RecordingMessages::postPlayerName(u8 c, u8 playerId, const std::string& name)
{
    lines.push_back(formatString("%d name %d ", c, playerId) + name);
}
void RecordingMessages::postMultiSpawn(u8 c, u32 templateId, u16 firstId, i32 count)
{
    lines.push_back(formatString("%d multispawn %u %d %d", c, templateId, firstId, count));
}
void RecordingMessages::postObjectDestroyed(u8 c, u16 networkId)
{
    lines.push_back(formatString("%d destroyed %d", c, networkId));
}
void RecordingMessages::postObjectCreated(u8 c, u32 templateId, u16 networkId, bool placed,
                                          const Vec3& position, const Vec3& rotation)
{
    // Template 12 under id 40, placed at 7, 8, 9 without rotation, gives connection 5 the line "5
    // created 12 40 1 (7 8 9) (0 0 0)". Tests match on the leading fields, so their order matters.
    lines.push_back(formatString("%d created %u %d %d ", c, templateId, networkId, placed ? 1 : 0) +
                    vec(position) + " " + vec(rotation));
}
void RecordingMessages::postControlObject(u8 c, u8 playerId, u16 networkId)
{
    lines.push_back(formatString("%d control %d %d", c, playerId, networkId));
}
void RecordingMessages::postPacketRate(u8 c, u8 rate)
{
    lines.push_back(formatString("%d rate %d", c, rate));
}
void RecordingMessages::postGameState(u8 c, i32 state)
{
    lines.push_back(formatString("%d state %d", c, state));
}
void RecordingMessages::postTeamChange(u8 c, u8 playerId, u8 team)
{
    lines.push_back(formatString("%d team %d %d", c, playerId, team));
}
void RecordingMessages::postChat(u8 c, i32 playerId, const std::string& text, bool teamOnly)
{
    lines.push_back(formatString("%d chat %d %d ", c, playerId, teamOnly ? 1 : 0) + text);
}

bool TestNetworkable::write(net::BitStream* stream, net::GhostBaseline*, u32, u32)
{
    // Sends the whole value whatever the masks say; read must consume the same 16 bits.
    stream->writeUInt(value, 16);
    return !stream->hasFailed();
}

void TestNetworkable::read(net::BitStream* stream, u32, u32, net::GhostBaseline*)
{
    // Leaves the last collected value alone: after reading 7 over a collected 0, the next
    // collectChangedMask reports 1, the one after that 0.
    value = u16(stream->readUInt(16));
}

bool RecordingMessages::post(u8 c, const net::NetMessage& message)
{
    // Keeps the type id only, not the message's contents, and reports success to the sender.
    lines.push_back(formatString("%d msg %u", c, message.getTypeId()));
    return true;
}

void RecordingMenuHost::addGameMessage(const std::wstring& line, i32 colour)
{
    calls.push_back(formatString("message %d ", colour) + toNarrowString(line));
}

ServerFixture::ServerFixture()
{
    // The scoped members have installed both recorders before this body runs, and remove them only
    // after the destructor's body, so they cover the server's whole life.
    startSession();
    net::createNetworkableDescriptorManager();
    templates().createTemplateByTypeName("FreeCamera", kv::session::GameServer::CameraTemplateName);
    server =
        dynamic_cast<kv::session::GameServer*>(kv::game::createGameInstance(kv::game::GameServerClassId));
    if (!server)
    {
        // ASSERT macros return a value and cannot be used in a constructor; server stays null on
        // this path.
        ADD_FAILURE() << "no game server";
        return;
    }
    server->init();
    // Discards whatever init posted, so a test starts with no lines.
    messages.lines.clear();
}

ServerFixture::~ServerFixture()
{
    kv::game::releaseGameInstance();
    net::destroyNetworkableDescriptorManager();
}

world::IObjectTemplate* ServerFixture::netBox(const std::string& name)
{
    return templates().createTemplateByTypeName("NetBox", name);
}

world::IObjectTemplate* ServerFixture::netBody(const std::string& name)
{
    return templates().createTemplateByTypeName("NetBody", name);
}

world::SimpleObjectTemplate* ServerFixture::netWreck(const std::string& name)
{
    return dynamic_cast<world::SimpleObjectTemplate*>(templates().createTemplateByTypeName("NetWreck", name));
}

void ServerFixture::useNetworkedCameras()
{
    // The constructor already made a template under this name, so it has to go before the NetBox
    // can take it.
    templates().removeTemplateByName(kv::session::GameServer::CameraTemplateName);
    netBox(kv::session::GameServer::CameraTemplateName);
}

kv::game::KVPlayer* ServerFixture::player(i32 id)
{
    return kv::game::KVPlayer::from(players().getPlayer(id));
}

void ServerFixture::addClients(std::initializer_list<u8> all, std::initializer_list<u8> joined)
{
    for (u8 id : all)
        server->addClient(id);
    // Listing an id in both is normal: addClients({5, 6}, {5}) adds two clients and marks only 5
    // as joined.
    for (u8 id : joined)
        server->addClient(id).joined = true;
}
} // namespace servertest
