// The game server tests' fixture: the player fixture with the game and session modules
// started, a fresh descriptor registry, a free-camera template under the server's camera
// name, a game server made by class id as the current game, and recording stand-ins for
// the server's messages and the menu host. "NetBox" templates make objects that carry a
// networkable, so that the registry gives them network ids.
#pragma once

#include "PlayerTestSupport.h"
#include "net/replication/Networkable.h"
#include "session/server/GameServer.h"
#include "session/server/ServerServices.h"
#include "world/SimpleObjectTemplate.h"

#include <string>
#include <vector>

namespace servertest
{
using namespace vesk::tyr3;
namespace world = vesk::tyr3::world;

constexpr u32 NetBoxClassId = 99821;
constexpr u32 NetWreckClassId = 99822;
constexpr u32 NetBodyClassId = 99823;

// A networkable bound to its object whose state is one 16-bit value: a changed value marks
// it dirty.
class TestNetworkable final : public RefCounted<net::INetworkable, net::INetworkablePrediction>
{
public:
    explicit TestNetworkable(world::IObject* owner) : owner(owner) {}
    IBase* queryInterface(u32 iid) override;
    void bind(world::IObject* o) override { owner = o; }
    void setNetworkableInfo(world::NetworkableInfo*) override {}
    void setBasePriority(float) override {}
    i32 getOwningPlayerId() override { return owningPlayer; }
    void setOwningPlayerId(i32 id) override { owningPlayer = id; }
    world::IObject* getOwnerObject() override { return owner; }
    void setFar(bool) override {}
    void predict(u32) override {}
    u32 defaultMask() override { return 0; }
    void collectChangedMask(u32* out) override
    {
        *out = value != collected ? 1u : 0u;
        collected = value;
    }
    bool write(net::BitStream* stream, net::GhostBaseline*, u32, u32) override;
    void read(net::BitStream* stream, u32, u32, net::GhostBaseline*) override;
    bool appendBaseline(net::GhostBaseline*) override { return true; }
    u32 maskBitCount() override { return 1; }
    u16 getNetworkId() override { return id; }
    void setNetworkId(u16 n) override { id = n; }
    world::NetworkableInfo* getNetworkableInfo() override { return nullptr; }
    float getBasePriority() override { return 1.0f; }
    u8 getMark() override { return mark; }
    void setMark(u8 m) override { mark = m; }

    u16 value = 0;

private:
    ~TestNetworkable() override = default;
    u16 collected = 0;
    world::IObject* owner;
    i32 owningPlayer = -1;
    u16 id = 0;
    u8 mark = 0;
};

// Objects of a NetBox template carry a TestNetworkable.
class NetBoxTemplate final : public worldtest::TestBoxTemplate
{
public:
    u32 getClassId() override { return NetBoxClassId; }
    world::IObjectTemplate* castTo(u32 id) override
    {
        return id == NetBoxClassId ? this : TestBoxTemplate::castTo(id);
    }
    world::IObject* createObject() override;
};

// Objects of a NetBody template are NetBoxes that pass for soldiers by their template class.
class NetBodyTemplate final : public worldtest::TestBoxTemplate
{
public:
    u32 getClassId() override;
    world::IObjectTemplate* castTo(u32 id) override
    {
        return id == getClassId() ? this : TestBoxTemplate::castTo(id);
    }
    world::IObject* createObject() override;
};

// A simple object (destroyed, damaged, its time after death counting) that carries a
// TestNetworkable.
class NetWreckTemplate final : public world::SimpleObjectTemplate
{
public:
    world::IObject* createObject() override;
};

// Every message as one line: "<connection> <kind> <fields>".
class RecordingMessages final : public kv::session::ServerMessages
{
public:
    void postPlayerInfo(u8 c, IPlayer* p, u8 flag) override;
    void postPlayerLeft(u8 c, u8 playerId) override;
    void postPlayerName(u8 c, u8 playerId, const std::string& name) override;
    void postMultiSpawn(u8 c, u32 templateId, u16 firstId, i32 count) override;
    void postObjectDestroyed(u8 c, u16 networkId) override;
    void postObjectCreated(u8 c, u32 templateId, u16 networkId, bool placed, const Vec3& position,
                           const Vec3& rotation) override;
    void postControlObject(u8 c, u8 playerId, u16 networkId) override;
    void postPacketRate(u8 c, u8 rate) override;
    void postGameState(u8 c, i32 state) override;
    void postTeamChange(u8 c, u8 playerId, u8 team) override;
    void postChat(u8 c, i32 playerId, const std::string& text, bool teamOnly) override;
    // "<connection> msg <type>".
    bool post(u8 c, const net::NetMessage& message) override;

    std::vector<std::string> lines;
};

class RecordingMenuHost final : public kv::session::ServerMenuHost
{
public:
    void addGameMessage(const std::wstring& line, i32 colour) override;
    void setPlayerName(const std::string& name) override { calls.push_back("name " + name); }
    void saveGeneralOptions() override { calls.push_back("save"); }
    void stopHostService() override { calls.push_back("stop host"); }
    void hostStateChanged() override { ++stateChanges; }

    std::vector<std::string> calls;
    i32 stateChanges = 0;
};

// Registers and starts the game and session modules and the NetBox type.
void startSession();

class ServerFixture : public worldtest::PlayerFixture
{
protected:
    ServerFixture();
    ~ServerFixture() override;

    // A NetBox template of that name.
    world::IObjectTemplate* netBox(const std::string& name);
    world::SimpleObjectTemplate* netWreck(const std::string& name);
    world::IObjectTemplate* netBody(const std::string& name);
    // The camera template becomes a NetBox, so that cameras get network ids.
    void useNetworkedCameras();
    kv::game::KVPlayer* player(i32 id);
    // Adds clients; the listed ones are joined.
    void addClients(std::initializer_list<u8> all, std::initializer_list<u8> joined);

    RecordingMessages messages;
    RecordingMenuHost menuHost;
    kv::session::GameServer* server = nullptr;

private:
    kv::session::ScopedServerMessages scopedMessages{&messages};
    kv::session::ScopedServerMenuHost scopedMenuHost{&menuHost};
};
} // namespace servertest
