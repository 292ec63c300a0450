// MatchmakingFront: the menu host's matchmaking object. It makes the join and host records
// on the first load call, loads the plug-ins into them, turns every browsed server into a
// row of the internet or LAN server list (with its icons and hidden data columns), fills
// the detail lists of the selected server, and answers the host plug-in's reply callbacks
// from the running game. The menu host updates both records once a frame.
//
//   front.loadJoinServices();                   // the join pages
//   front.join->serverListFullUpdate("lan");    // rows arrive through onNewServerData
//   front.loadHostServices("192.168.0.2");      // the host flow, then startService
#pragma once

#include "foundation/Types.h"
#include "session/matchmaking/HostReplies.h"

#include <array>
#include <string>

namespace vesk::matchmaking
{
class JoinMatchmaking;
class HostMatchmaking;
class ServerData;
} // namespace vesk::matchmaking
namespace vesk::quil
{
class KvListBoxData;
class Picture;
} // namespace vesk::quil

namespace kv::ui
{
class KVMenu;
using vesk::tyr3::f32;
using vesk::tyr3::i32;

// The texts of one server row.
struct ServerRow
{
    std::string hostname, address, hostport, mapname, numplayers, maxplayers, gametype, ping, password,
        dedicated, status, version;
};

class MatchmakingFront final : public matchmaking::HostReplySource
{
public:
    // Rows a browsed server may put into the detail lists.
    static constexpr i32 MaxPlayerRows = 256;
    static constexpr i32 MaxRuleRows = 64;

    explicit MatchmakingFront(KVMenu* menu);
    ~MatchmakingFront() override;
    MatchmakingFront(const MatchmakingFront&) = delete;
    MatchmakingFront& operator=(const MatchmakingFront&) = delete;

    // ---- loading: the records are made on the first call; later calls do nothing
    void loadJoinServices();
    void loadHostServices(const std::string& address);
    // The per-frame update of both records.
    void update();
    // Starts the "lan" host service, and "internet" too for an internet game, after loading
    // them; each one's start is logged.
    void startHosting(bool internet, const std::string& address);
    // Stops every host service.
    void stopHosting();
    // The hosted game's state changed: the running host services report it.
    void reportStateChange();

    // ---- the server browser
    static void onNewServerData(vesk::matchmaking::ServerData* data, unsigned percent, bool isNew,
                                void* userData);
    // A browse that ends (the state turns idle) has listed all it will: the internet page's
    // estimate becomes its rows.
    static void onServerStateChanged(unsigned state, void* userData);
    void refreshServer(vesk::matchmaking::ServerData* data);
    void addServerRow(bool isLan, const ServerRow& row);
    void updateServerRow(i32 row, bool isLan, const ServerRow& values);
    bool passesPingFilter(const std::string& ping) const;
    // The player and rules lists of the current page from the browsed server.
    void fillDetailLists(vesk::matchmaking::ServerData* data);

    // ---- the host's reply callbacks (userData is the front)
    static void fillBasicReply(void* userData, int argument);
    static void fillInfoReply(void* userData, int argument);
    static void fillPlayersReply(void* userData, int argument);
    static void fillTeamsReply(void* userData, int argument);
    static void fillRulesReply(void* userData, int argument);

    KVMenu* getOwner() const { return menu; }

    KVMenu* menu;
    vesk::matchmaking::JoinMatchmaking* join = nullptr;
    vesk::matchmaking::HostMatchmaking* host = nullptr;
    std::array<f32, 4> rowColour{0.6796f, 0.7109f, 0.5195f, 1.0f};
    // Where the plug-ins are loaded from: the install folder's plug-in folder.
    std::string pluginFolder;

private:
    // ---- HostReplySource: the running game's values
    vesk::matchmaking::HostMatchmaking* replyRecord() override { return host; }
    bool hasGame() override;
    bool hasGameServer() override;
    matchmaking::BasicReplyValues basicReplyValues() override;
    matchmaking::InfoReplyValues infoReplyValues() override;
    std::vector<matchmaking::ReplyPlayer> replyPlayers() override;
    matchmaking::RuleReplyValues ruleReplyValues() override;

    ServerRow readRow(vesk::matchmaking::ServerData* data) const;
    vesk::quil::KvListBoxData* activeServerList() const;
    void fillPlayerList(vesk::quil::KvListBoxData* list, vesk::matchmaking::ServerData* data,
                        i32 playerCount);
    void fillRulesList(vesk::quil::KvListBoxData* list, vesk::matchmaking::ServerData* data);
    // The icons and text colour of a row.
    bool writeServerRow(vesk::quil::KvListBoxData* list, i32 row, bool isLan, const ServerRow& values);
    void rowLook(const ServerRow& row, vesk::quil::Picture*& passwordIcon, vesk::quil::Picture*& kindIcon,
                 std::array<f32, 4>& colour) const;
};
} // namespace kv::ui
