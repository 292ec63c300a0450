// The game client tests' fixture: the player fixture with the game and session modules
// started, a fresh descriptor registry, a game client made by class id as the current game,
// and recording stand-ins for the menu host and the machine: a scripted transport (connect
// result, receive events, sent packets), a scripted wait probe and the relaunch requests.
#pragma once

#include "PlayerTestSupport.h"

#include "net/NetClient.h"
#include "net/TransportPacket.h"
#include "session/client/ClientServices.h"
#include "session/client/GameClient.h"

#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace clienttest
{
using namespace vesk::tyr3;

// A transport that answers what the test scripted.
class ScriptedTransport final : public RefCounted<net::INetClient>
{
public:
    IBase* queryInterface(u32 iid) override
    {
        return iid == IBase::IID || iid == net::INetClient::IID ? this : nullptr;
    }
    u32 init(bool) override { return 0; }
    u32 connect(const std::string& host, i32 port, bool, const std::string&, u32 timeoutMs) override
    {
        connects.push_back(host + ":" + std::to_string(port) + " " + std::to_string(timeoutMs));
        return connectResult;
    }
    void shutdown() override { shutDown = true; }
    u32 disconnect(u32 reason) override
    {
        disconnectReasons.push_back(reason);
        return 0;
    }
    u32 sendBitStream(net::BitStream*, u32) override
    {
        ++packetsSent;
        return sendResult;
    }
    u32 send(const u8*, u32, u32) override { return 0; }
    u32 flush() override { return 0; }
    bool popDelivery(bool& delivered) override
    {
        if (!deliveries) return false;
        --deliveries;
        delivered = true;
        return true;
    }
    u32 receiveBitStream(net::BitStream&) override
    {
        if (events.empty()) return net::NetNothingToReceive;
        const u32 event = events.front();
        events.pop_front();
        return event;
    }
    u32 receive(u8*, u32, u32&) override { return net::NetNothingToReceive; }
    u32 pump() override { return 0; }
    void setTimeout(u32 ms) override { timeoutMs = ms; }
    u32 getTimeout() const override { return timeoutMs; }
    void setTitleVersion(u32) override {}
    u32 getTitleVersion() const override { return 0; }
    u32 getTime() const override { return 1000; }
    u32 getMaxPacketSize() const override { return 1400; }
    float getLossFraction() override { return loss; }
    void setLossFraction(float fraction) override { loss = fraction; }
    void setStatisticsEnabled(bool on) override { statistics = on; }
    bool isStatisticsEnabled() override { return statistics; }
    bool isConnected() override { return true; }
    bool getLastRtt(u32&) override { return false; }
    bool getStatistics(net::ConnectionStatistics&) override { return true; }

    u32 connectResult = 0;
    u32 sendResult = 0;
    // Delivery notices still to report.
    u32 deliveries = 0;
    std::deque<u32> events;
    std::vector<std::string> connects;
    std::vector<u32> disconnectReasons;
    u32 packetsSent = 0;
    bool shutDown = false;
    float loss = 0.0f;
    bool statistics = false;
    u32 timeoutMs = 0;
};

// A probe whose answers the test scripted (Idle after the script ends).
class ScriptedProbe final : public kv::session::IServerWaitProbe
{
public:
    explicit ScriptedProbe(std::vector<std::string>& log, std::deque<Result>& script)
        : log(log), script(script)
    {
    }
    bool start(const std::string& address, f32 timeoutSeconds) override
    {
        log.push_back("start " + address + " " + std::to_string(i32(timeoutSeconds)));
        return true;
    }
    Result step(f32) override
    {
        if (script.empty()) return Idle;
        const Result r = script.front();
        script.pop_front();
        return r;
    }

private:
    std::vector<std::string>& log;
    std::deque<Result>& script;
};

// The machine: scripted transports (a real NetClient when useRealTransport is set), probes
// and the relaunch requests.
class RecordingPlatform final : public kv::session::ClientPlatform
{
public:
    ~RecordingPlatform() override
    {
        for (ScriptedTransport* t : transports)
            t->release();
    }
    net::INetClient* createTransport() override;
    kv::session::IServerWaitProbe* createWaitProbe() override
    {
        return new ScriptedProbe(probeLog, probeScript);
    }
    // Runs the test's server between the client's frames while it waits.
    void pause(u32 milliseconds) override;
    void restartProgram(const std::string& options, const std::string& password) override
    {
        restarts.push_back(options + (password.empty() ? "" : " (password)"));
    }
    ScriptedTransport* last() { return transports.empty() ? nullptr : transports.back(); }

    bool useRealTransport = false;
    std::function<void()> whilePaused;
    u32 nextConnectResult = 0;
    std::vector<ScriptedTransport*> transports;
    std::vector<std::string> probeLog;
    std::deque<kv::session::IServerWaitProbe::Result> probeScript;
    std::vector<std::string> restarts;
};

// Every call as one line: "<call> <arguments>".
class RecordingMenuHost final : public kv::session::ClientMenuHost
{
public:
    void addGameMessage(const std::wstring& line, i32 colour) override;
    void playChatSound() override { calls.push_back("chat sound"); }
    void setCentreMessage(const std::wstring& text) override;
    void setWelcomeLine(i32 index, const std::string& line) override;
    void showServerSettings(f32 friendlyFire, f32 tickets, bool noseCamOff) override;
    void showTeamRadio(IPlayer* sender, u16 code) override;
    void showLocalRadio(IPlayer* sender, u16 code) override;
    void setHudIndicator(i32 index, f32 value) override;
    void onEnterVehicle(world::IObject* o, bool local) override
    {
        calls.push_back(vehicleCall("enter", o, local));
    }
    void onExitVehicle(world::IObject* o, bool local) override
    {
        calls.push_back(vehicleCall("exit", o, local));
    }
    void setTargetViewFlag(bool on) override { calls.push_back(on ? "target view" : "no target view"); }
    void clearSpotFlag() override { calls.push_back("clear spot"); }
    void goToPage(i32 page) override { calls.push_back("page " + std::to_string(page)); }
    void showMessage(const std::string& key) override { calls.push_back("message " + key); }
    bool isWaiting() override { return waiting; }
    void setWaiting(bool on) override { calls.push_back(on ? "waiting" : "not waiting"); }
    void setLoadingMode(bool on) override { calls.push_back(on ? "loading" : "not loading"); }
    void setShowInGameMenu(bool on) override { calls.push_back(on ? "in-game menu" : "no in-game menu"); }
    void showLoadingBriefing(const std::string& levelPath) override
    {
        calls.push_back("briefing " + levelPath);
    }
    void setPlayerName(const std::string& name) override { calls.push_back("name " + name); }
    void saveGeneralOptions() override { calls.push_back("save"); }
    void rejoin(const std::string& serverAddress) override { calls.push_back("rejoin " + serverAddress); }

    static std::string vehicleCall(const char* what, world::IObject* o, bool local)
    {
        return std::string(what) + " " + (o ? o->getName() : "-") + (local ? " local" : "");
    }
    // The calls that start with the prefix.
    std::vector<std::string> with(const std::string& prefix) const;

    bool waiting = false;
    std::vector<std::string> calls;
};

class ClientFixture : public worldtest::PlayerFixture
{
protected:
    ClientFixture();
    ~ClientFixture() override;

    // Connects through a scripted transport that accepts.
    void connect();
    // A player message from the server: own (remote flag clear) or another's.
    void announcePlayer(u8 id, const char* name, u8 team, bool own);
    kv::game::KVPlayer* local() { return client->getLocalPlayerObject(); }
    // A simple-object template whose objects carry a networkable (the networkable classes and
    // their info manager are started once per program, as the shell has them).
    world::IObjectTemplate* networkedTemplate(const std::string& name);
    std::string history(int i) { return (*client->getMessageHistory())[i]; }

    RecordingPlatform platform;
    RecordingMenuHost menu;
    kv::session::GameClient* client = nullptr;

private:
    kv::session::ScopedClientPlatform scopedPlatform{&platform};
    kv::session::ScopedClientMenuHost scopedMenu{&menu};
};
} // namespace clienttest
