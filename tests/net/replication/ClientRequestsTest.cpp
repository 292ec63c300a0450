// The client's requests reach the server's stream set as their messages, and the vehicle
// handlers seat and unseat players on a client stand-in world.
#include "LoopbackStreamSets.h"

#include "net/replication/ClientRequests.h"
#include "net/replication/NetMessageManager.h"
#include "net/replication/ObjectMessages.h"
#include "net/replication/PlayerMessages.h"
#include "support/LogCapture.h"

#include <map>
#include <set>
#include <string>

using namespace nettest;

namespace
{
// Runs the client's post functions over a loopback pair and reads what comes out at the server's
// end.
class ClientRequestsLoopbackTest : public LoopbackStreamSetTest
{
protected:
    void SetUp() override
    {
        // The message types are registered before the base SetUp, so whatever it builds already
        // finds them.
        registerNetMessageTypes();
        LoopbackStreamSetTest::SetUp();
    }
    MessageManagersOnly managers;
};

TEST_F(ClientRequestsLoopbackTest, RequestsReachTheServerAsTheirMessages)
{
    NetMessageManager* out = &messagesOf(*clientLink);
    // Four of the posts below are accepted: team 2, group 3 with kit 4, the suicide and the target
    // view of object 700. They must arrive in that order, and a refused post must leave no message
    // behind.
    EXPECT_TRUE(postTeamChange(out, true, 2));
    EXPECT_FALSE(postTeamChange(out, false, 2)); // not the local player
    EXPECT_FALSE(postTeamChange(out, true, -1));
    // Group 0 is refused even for the local player, and the next line refuses a valid group for
    // someone else, so each condition is tested alone.
    EXPECT_FALSE(postSpawnSelection(out, true, 0, 4));
    EXPECT_FALSE(postSpawnSelection(out, false, 3, 4));
    EXPECT_TRUE(postSpawnSelection(out, true, 3, 4));
    EXPECT_TRUE(postSuicide(out));
    EXPECT_TRUE(postTargetViewRequest(out, 1, 700));
    // Without a connection nothing is posted.
    EXPECT_FALSE(postTeamChange(nullptr, true, 1));
    EXPECT_FALSE(postSpawnSelection(nullptr, true, 1, 1));
    EXPECT_FALSE(postSuicide(nullptr));
    EXPECT_FALSE(postTargetViewRequest(nullptr, 1, 1));

    std::vector<std::string> received;
    // Ten rounds bound the wait if a message gets lost. The inner loop empties the queue before
    // the size is tested again, so a surplus message that arrives with the fourth still lands in
    // the list and fails the comparison.
    for (int round = 0; round < 10 && received.size() < 4; ++round)
    {
        // A fatal failure inside a helper returns from that helper alone; the macro makes it end
        // the test as well.
        ASSERT_NO_FATAL_FAILURE(clientToServer());
        ASSERT_NO_FATAL_FAILURE(serverToClient());
        ASSERT_NO_FATAL_FAILURE(relayDeliveries());
        // A popped message belongs to this loop, so its text is built before destroyNetMessage
        // gives it back.
        while (NetMessage* m = messagesOf(*serverLink).popIncomingMessage())
        {
            std::string text = std::to_string(m->getTypeId());
            // The casts add the fields of the types that have some to show. The suicide request
            // matches none of the three, so its text stays the bare type id 51.
            if (auto* t = dynamic_cast<TeamChangeMessage*>(m)) text += " team " + std::to_string(t->team);
            if (auto* s = dynamic_cast<SpawnSelectionMessage*>(m))
                text += " group " + std::to_string(s->spawnGroup) + " kit " + std::to_string(s->kit);
            if (auto* v = dynamic_cast<VehicleRequestMessage*>(m))
                text += " player " + std::to_string(v->playerId) + " object " + std::to_string(v->netId);
            received.push_back(text);
            destroyNetMessage(m);
        }
    }
    EXPECT_EQ(received,
              (std::vector<std::string>{"57 team 2", "47 group 3 kit 4", "51", "38 player 1 object 700"}));
}

// Players 1 (local, soldier 11) and 2 (remote, soldier 12); vehicle 20 with seats 21 and 22
// (net ids 200, 201); 30 is a crate in no vehicle (net id 300). A seat's root is 20.
class StandInWorld final : public IClientVehicleWorld
{
public:
    // The pointer is the address of slot n and serves as an identity. No IObject lives there, so
    // it must not be dereferenced, and n has to stay below 64.
    static world::IObject* object(int n)
    {
        static std::max_align_t slots[64];
        return reinterpret_cast<world::IObject*>(&slots[n]);
    }
    // The reverse of object(), found by comparing addresses. Null or a foreign pointer gives -1,
    // which is also what the call log would show for it.
    static int number(world::IObject* o)
    {
        for (int n = 0; n < 64; ++n)
            if (object(n) == o) return n;
        return -1;
    }

    bool hasPlayer(u8 p) override { return p == 1 || p == 2; }
    i32 localPlayerId() override { return 1; }
    bool isRemote(u8 p) override { return p != 1; }
    // The count is tested first because control[p] would insert a 0 for an absent player and so
    // hand out object 0 instead of null.
    world::IObject* controlObject(u8 p) override { return control.count(p) ? object(control[p]) : nullptr; }
    void setSecondaryObject(u8 p, world::IObject* o) override { log("secondary", p, o); }
    world::IObject* objectByNetId(u16 id) override
    {
        // Net id 110 leads to the local player's own soldier. Ids outside the table, such as 0 and
        // 999 in the rows below, give null.
        const std::map<u16, int> ids = {{200, 21}, {201, 22}, {300, 30}, {110, 11}};
        return ids.count(id) ? object(ids.at(id)) : nullptr;
    }
    world::IObject* enclosingVehicle(world::IObject* o) override
    {
        const int n = number(o);
        if (n == 21 || n == 22) return object(n); // a seat is a vehicle part of its own
        if (n == 11 || n == 12) return o;         // so is a soldier
        return nullptr;
    }
    // Both seats lead to 20, which is how two players in different seats count as being in the
    // same vehicle. A soldier on foot is his own root.
    world::IObject* rootOf(world::IObject* o) override
    {
        const int n = number(o);
        return n == 21 || n == 22 ? object(20) : o;
    }
    bool grantsTargetView(world::IObject* v) override { return number(v) == 21; }
    bool isSoldier(world::IObject* o) override { return number(o) == 11 || number(o) == 12; }
    void seat(world::IObject* v, u8 p) override
    {
        // Logged first, then control moves to the seat, so later controlObject calls of the same
        // test see the player there.
        log("seat", p, v);
        control[p] = number(v);
    }
    void unseat(world::IObject* v, u8 p, bool flag) override
    {
        log(flag ? "unseat second" : "unseat first", p, v);
        // Puts the player back on his soldier: 10 + 1 is 11 and 10 + 2 is 12. Calls logged after
        // an unseat therefore name the soldier.
        control[p] = 10 + p;
    }
    void setFirstPerson(world::IObject* o) override { log("first person", 0, o); }
    bool hasClearNetworkMark(world::IObject*) override { return true; }
    void activateTree(world::IObject* o) override { log("activate", 0, o); }
    void deactivateTree(world::IObject* o) override { log("deactivate", 0, o); }
    void resetTree(world::IObject* o) override { log("reset", 0, o); }
    void showObject(world::IObject* o) override { log("show", 0, o); }
    void hideObject(world::IObject* o) override { log("hide", 0, o); }
    void onEnterVehicle(world::IObject* o, bool local) override
    {
        log(local ? "menu enter local" : "menu enter", 0, o);
    }
    void onExitVehicle(world::IObject* o, bool local) override
    {
        log(local ? "menu exit local" : "menu exit", 0, o);
    }
    world::IObject* findObject(i32 id) override { return id == 40 || id == 41 ? object(id) : nullptr; }
    // Number times ten is not the reverse of objectByNetId for the seats: 21 gives 210 here but is
    // looked up by 200.
    u16 netIdOf(world::IObject* o) override { return u16(number(o) * 10); }
    void setCameraTransform(u8 p, world::IObject* o) override { log("camera at", p, o); }
    void resetCameraTransform(u8 p) override { calls.push_back("camera reset p" + std::to_string(p)); }
    i32 cameraMode(u8) override { return mode; }
    bool setCameraMode(u8, i32 m) override
    {
        // Logged before the refusal, so a refused attempt shows in the calls too while mode keeps
        // its old value.
        calls.push_back("mode " + std::to_string(m));
        if (m == 17 && refuseTargetMode) return false;
        mode = m;
        return true;
    }
    f32 fieldOfView() override { return fov; }
    void setFieldOfView(f32 f) override
    {
        calls.push_back("fov " + std::to_string(i32(f)));
        fov = f;
    }
    void setTargetViewFlag(bool on) override { calls.push_back(on ? "target flag up" : "target flag down"); }
    void clearSpotFlag() override { calls.push_back("spot flag cleared"); }

    // The mode and field of view before any target view. The "mode 3" and "fov 70" in the expected
    // calls are these values being restored.
    i32 mode = 3;
    f32 fov = 70.0f;
    bool refuseTargetMode = false;

    // Player 0 stands for no player and is left out, giving "seat p1 21" but "show 21".
    void log(const char* what, u8 p, world::IObject* o)
    {
        calls.push_back(std::string(what) + (p ? " p" + std::to_string(p) : "") + " " +
                        std::to_string(number(o)));
    }

    std::map<u8, int> control = {{1, 11}, {2, 12}};
    std::vector<std::string> calls;
};

using Calls = std::vector<std::string>;

TEST(ClientVehiclesTest, EnterMessagesSeatAPlayer)
{
    struct Row
    {
        const char* name;
        u8 player;
        u16 netId;
        bool flag;
        Calls calls;
        // Null means the log is not checked for that row, not that it has to be empty.
        const char* logLine;
    };
    // The flag adds the secondary object, and on a soldier the first person view as well. The
    // remote player's row has no menu call because the local player is on foot, in no shared
    // vehicle.
    const std::vector<Row> rows = {
        {"the local player with the flag",
         1,
         200,
         true,
         {"seat p1 21", "secondary p1 21", "deactivate 21", "show 21", "menu enter local 21"},
         nullptr},
        {"the local player without the flag",
         1,
         200,
         false,
         {"seat p1 21", "deactivate 21", "show 21", "menu enter local 21"},
         nullptr},
        {"his own soldier with the flag",
         1,
         110,
         true,
         {"seat p1 11", "secondary p1 11", "deactivate 11", "show 11", "first person 11",
          "menu enter local 11"},
         nullptr},
        {"his own soldier without the flag",
         1,
         110,
         false,
         {"seat p1 11", "deactivate 11", "show 11", "menu enter local 11"},
         nullptr},
        {"a remote player", 2, 201, true, {"seat p2 22", "secondary p2 22"}, nullptr},
        {"an object in no vehicle", 1, 300, true, {}, nullptr},
        {"no such player", 9, 200, true, {}, nullptr},
        {"net id 0", 1, 0, true, {}, "Should not be called"},
        {"no such object", 2, 999, true, {}, "player 2Failed to find vehicle999 default 1"},
    };
    for (const Row& r : rows)
    {
        SCOPED_TRACE(r.name);
        // Seating changes the control map, so each row starts from a new world with both players
        // on foot.
        StandInWorld world;
        ClientVehicles vehicles(world);
        testsupport::LogCapture log;
        // True is expected even for an unknown player, object or net id; such a row differs by its
        // empty call list.
        EXPECT_TRUE(vehicles.enterVehicleById(r.player, r.netId, r.flag));
        EXPECT_EQ(world.calls, r.calls);
        if (r.logLine)
        {
            EXPECT_TRUE(log.contains(r.logLine)) << r.logLine;
        }
    }
}

TEST(ClientVehiclesTest, ARemotePlayerInTheLocalPlayersVehicleTellsTheMenu)
{
    StandInWorld world;
    // With the local player in seat 21 and the remote one entering 22, both roots are 20. That is
    // what adds the menu call missing from the remote row of the table above.
    world.control[1] = 21;
    ClientVehicles vehicles(world);
    EXPECT_TRUE(vehicles.enterVehicle(2, StandInWorld::object(22), false));
    EXPECT_EQ(world.calls, (Calls{"seat p2 22", "menu enter 22"}));
    world.calls.clear();
    // The true flag reaches unseat as "second". The hide comes last and names 12, the soldier he
    // controls again after being unseated.
    EXPECT_TRUE(vehicles.exitVehicle(2, true));
    EXPECT_EQ(world.calls, (Calls{"unseat second p2 22", "menu exit 22", "hide 12"}));
}

TEST(ClientVehiclesTest, TheTargetViewKeepsTheFirstSavedCamera)
{
    registerNetMessageTypes(); // the requests come from the message pool
    StandInWorld world;
    world.control[1] = 21; // a seat that grants the view
    ClientVehicles vehicles(world);
    NetMessageManager manager;
    EXPECT_TRUE(vehicles.viewTarget(40, &manager));
    // Changes the field of view during the first target view. If the second view saved the camera
    // anew, ending it would restore 20 instead of the 70 expected below.
    world.fov = 20.0f;
    EXPECT_TRUE(vehicles.viewTarget(41, &manager));
    EXPECT_EQ(vehicles.getViewedTargetId(), 41);
    // One request for target 40 and one for 41. The same count at the end of the test shows that
    // neither ending the view nor a refused view posts anything.
    EXPECT_EQ(manager.getOutgoingCount(), 2u);
    EXPECT_TRUE(vehicles.viewTarget(-1, &manager));
    EXPECT_EQ(world.calls, (Calls{"camera at p1 40", "mode 17", "target flag up", "camera at p1 41",
                                  "mode 17", "target flag up", "fov 70", "mode 3", "camera reset p1",
                                  "target flag down", "spot flag cleared"}));
    EXPECT_EQ(vehicles.getViewedTargetId(), -1);

    // Nothing viewed, a seat without the view, or a camera that refuses the mode: no change.
    world.calls.clear();
    EXPECT_FALSE(vehicles.viewTarget(-1, &manager));
    world.control[1] = 22;
    EXPECT_FALSE(vehicles.viewTarget(40, &manager));
    world.control[1] = 21;
    world.refuseTargetMode = true;
    // The seat grants the view here, so the refusal comes from the camera mode. The viewed id must
    // not be set before the mode is accepted.
    EXPECT_FALSE(vehicles.viewTarget(40, &manager));
    EXPECT_EQ(vehicles.getViewedTargetId(), -1);
    EXPECT_EQ(manager.getOutgoingCount(), 2u);
}

TEST(ClientVehiclesTest, ExitUnseatsAndEndsTheTargetView)
{
    StandInWorld world;
    world.control[1] = 21;
    ClientVehicles vehicles(world);
    // A null manager still lets the view start; there is just nowhere to post the request.
    ASSERT_TRUE(vehicles.viewTarget(40, nullptr));
    world.calls.clear();
    EXPECT_TRUE(vehicles.exitVehicle(1, false));
    // The order matters: the seat is activated and the camera restored while the player still
    // controls 21. After unseat his control object is 11, so deactivate and reset act on the
    // soldier.
    EXPECT_EQ(world.calls, (Calls{"activate 21", "fov 70", "mode 3", "camera reset p1", "target flag down",
                                  "spot flag cleared", "unseat first p1 21", "menu exit local 21",
                                  "deactivate 11", "reset 11"}));

    // A seat without the target view leaves the camera alone.
    world.calls.clear();
    world.control[1] = 22;
    EXPECT_TRUE(vehicles.exitVehicle(1, true));
    EXPECT_EQ(world.calls, (Calls{"activate 22", "unseat second p1 22", "menu exit local 22", "deactivate 11",
                                  "reset 11"}));

    // No control object, or one in no vehicle: false.
    world.calls.clear();
    world.control.erase(2);
    EXPECT_FALSE(vehicles.exitVehicle(2, false));
    world.control[1] = 30;
    EXPECT_FALSE(vehicles.exitVehicle(1, false));
    // Player 2 has no control object and causes no call. The crate is activated before it turns
    // out to be in no vehicle, so that one call remains although the exit fails.
    EXPECT_EQ(world.calls, (Calls{"activate 30"}));
}
} // namespace
