// The client's frame step: its fixed order, one queued input per own player (all-zero for
// everyone when a queue runs dry), buttons as object messages and camera changes, and what
// still runs during a connection problem.
#include "net/replication/ClientFrameStep.h"
#include "input/InputVocabulary.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

using namespace vesk::tyr3;
using namespace vesk::tyr3::net;

namespace
{
using Calls = std::vector<std::string>;

// Players 1 and 2 are own players; 3 is another player whose object the client moves.
class RecordingWorld final : public IClientFrameWorld
{
public:
    std::vector<u8> knownPlayers() override { return {1, 2, 3}; }
    bool isMovedLocally(u8 p) override { return p == 3; }
    // True for each player, so a held-fire message for player 3 alone shows that the step asks
    // isMovedLocally() first.
    bool isFireHeld(u8) override { return true; }
    bool isAltFireHeld(u8 p) override { return p == 3; }
    bool hasControlObject(u8) override { return true; }
    bool isSecondaryTheControlObject(u8) override { return secondaryIsControl; }
    // Player 2 is the one soldier, which the test of specialPrediction depends on.
    bool isControlObjectSoldier(u8 p) override { return p == 2; }
    void sendObjectMessage(u8 p, i32 n) override { add("message " + s(p) + " " + std::to_string(n)); }
    // Lets a recorded number be traced to its player: #101 belongs to player 1, #102 to player 2.
    i32 nextActionSequence(u8 p) override { return 100 + p; }
    io::PlayerInputSnapshot expandAction(const PlayerAction& a) override
    {
        // The buttons come back from the action's bits, as the server sees them.
        io::PlayerInputSnapshot input;
        // An action counts its button bits from 0, while input ids start at FirstButtonInput, so
        // the offset is added back for both the mask and the value.
        for (u32 bit = 0; bit <= PlayerAction::LastButtonInput - PlayerAction::FirstButtonInput; ++bit)
        {
            if (!a.isPressed(bit)) continue;
            // The 1 has to be 64 bits wide, since shifting an int by 32 or more is undefined.
            input.mappedMask |= u64(1) << (bit + PlayerAction::FirstButtonInput);
            input.values[bit + PlayerAction::FirstButtonInput] = 1.0f;
        }
        return input;
    }
    void handleInput(u8 p, const io::PlayerInputSnapshot&, f32) override { add("input " + s(p)); }
    void updateControlTree(u8 p, f32) override { add("tree " + s(p)); }
    void handOverAction(u8 p, const PlayerAction& a) override
    {
        // An action is called neutral when it equals a default one with the same sequence number.
        // The number is copied in first, as it would otherwise make the two differ.
        add("action " + s(p) + " #" + std::to_string(a.sequence) +
            (a == neutral(a.sequence) ? " neutral" : ""));
    }
    bool nextVehicleCamera(u8 p) override
    {
        add("next camera " + s(p));
        return true;
    }
    i32 cameraMode(u8) override { return mode; }
    bool setCameraMode(u8, i32 m, bool third) override
    {
        // Recorded before the answer, so refused modes appear in the calls too. The mode changes
        // just when it is accepted.
        add("mode " + std::to_string(m) + (third ? " third" : ""));
        if (!accepted.count(m)) return false;
        mode = m;
        return true;
    }
    bool cameraToggleState(u8) override { return false; }
    bool isSpecialPredictionOn() override { return specialSwitch; }
    void updateObjects(f32) override { add("objects"); }
    void updatePhysicsNodes(f32) override { add("physics nodes"); }
    void updateOwnObjects(f32) override { add("own objects"); }
    void raiseResponsePhysicsFlag() override { add("raise"); }
    void updateWorldPhysics(f32) override { add("world physics"); }
    void updateMovingObjects(f32) override { add("moving objects"); }
    void physicsNodesOfPlayer(u8 p, f32) override { add("nodes of " + s(p)); }
    void responsePhysicsOfPlayer(u8 p, f32) override { add("response of " + s(p)); }

    static PlayerAction neutral(i32 sequence)
    {
        PlayerAction a;
        a.sequence = sequence;
        return a;
    }
    static std::string s(u8 p) { return std::to_string(p); }
    void add(const std::string& call) { calls.push_back(call); }

    // The answers below are set by a test before it runs the step; the calls made in return
    // collect in `calls`.
    bool secondaryIsControl = true;
    bool specialSwitch = false;
    i32 mode = 3;
    std::set<i32> accepted = {0, 3, 12, 13, 14};
    Calls calls;
};

// Builds an input with the given ids mapped and set to one value. An empty list gives an input
// with nothing pressed, which still counts as an entry in a queue.
io::PlayerInputSnapshot pressing(std::initializer_list<io::PlayerInputId> ids, f32 value = 1.0f)
{
    io::PlayerInputSnapshot input;
    for (io::PlayerInputId id : ids)
    {
        input.mappedMask |= u64(1) << id;
        input.values[id] = value;
    }
    return input;
}

TEST(ClientFrameStepTest, TheStepRunsInItsFixedOrder)
{
    RecordingWorld world;
    ClientFrameStep step(world);
    step.inputQueues[1].push_back(pressing({io::c_PIFire}));
    // A second entry shows that one step takes a single input from the queue. Player 2 has no
    // queue in this test and therefore gets no calls.
    step.inputQueues[1].push_back(pressing({}));
    EXPECT_TRUE(step.simulate(0.05f));
    // Buttons held for player 3 go out first. Player 1's buttons, input and control tree come
    // next, and the action is handed over after them. Objects and physics follow, with the
    // player's own nodes ahead of the general ones and the response physics last. The flag is
    // raised twice, before the world physics and again after it.
    EXPECT_EQ(world.calls, (Calls{"message 3 6", "message 3 7", "message 1 6", "input 1", "tree 1",
                                  "action 1 #101", "objects", "nodes of 1", "physics nodes", "own objects",
                                  "raise", "world physics", "raise", "moving objects", "response of 1"}));
    EXPECT_EQ(step.inputQueues[1].size(), 1u);
    // Follows the sequence number of the action just handed over, 101.
    EXPECT_EQ(step.currentActionNumber, 101);
}

TEST(ClientFrameStepTest, AnEmptyQueueGivesEveryOwnPlayerAnAllZeroInput)
{
    RecordingWorld world;
    ClientFrameStep step(world);
    step.inputQueues[1].push_back(pressing({io::c_PIFire}));
    // Indexing alone creates an empty queue, which makes player 2 an own player with nothing to
    // apply.
    step.inputQueues[2];
    step.applyQueuedInputs(0.05f);
    // One dry queue holds back the others: player 1's fire is not used and stays queued for a
    // later step, so no "message" call appears. Both players still hand over an action, each with
    // its own number.
    EXPECT_EQ(world.calls, (Calls{"input 1", "tree 1", "action 1 #101 neutral", "input 2", "tree 2",
                                  "action 2 #102 neutral"}));
    EXPECT_EQ(step.inputQueues[1].size(), 1u);
    EXPECT_TRUE(step.specialPrediction == false); // the last player's soldier, the switch off
    // The queues are as before and player 2 is still the last one handled, so the switch alone
    // makes the difference in the second pass.
    world.specialSwitch = true;
    step.applyQueuedInputs(0.05f);
    EXPECT_TRUE(step.specialPrediction);
}

TEST(ClientFrameStepTest, ButtonsBecomeObjectMessages)
{
    struct Row
    {
        const char* name;
        io::PlayerInputSnapshot input;
        bool secondaryIsControl;
        Calls calls;
    };
    // The messages follow the step's own order, not the order of the ids: alt fire, reload and
    // fire go out as 6, 8, 7. Menu selection n becomes message n + 8, so 1 gives 9 and 9 gives 17.
    // A button counts as pressed above one half, not at it.
    const std::vector<Row> rows = {
        {"fire, reload, alt fire in that order",
         pressing({io::c_PIAltFire, io::c_PIReload, io::c_PIFire}),
         true,
         {"message 1 6", "message 1 8", "message 1 7"}},
        {"exactly one half is not pressed", pressing({io::c_PIFire}, 0.5f), true, {}},
        {"menu selections 1 and 9",
         pressing({io::c_PIMenuSelect9, io::c_PIMenuSelect1}),
         true,
         {"message 1 9", "message 1 17"}},
        {"no menu selections from a vehicle seat", pressing({io::c_PIMenuSelect1}), false, {}},
        {"camera inputs without external views",
         pressing({io::c_PIToggleCamera, io::c_PICameraMode1}),
         true,
         {}},
    };
    for (const Row& r : rows)
    {
        SCOPED_TRACE(r.name);
        RecordingWorld world;
        // False stands for a player in a vehicle seat, where menu selections send nothing.
        world.secondaryIsControl = r.secondaryIsControl;
        ClientFrameStep step(world);
        step.handleInputButtons(1, r.input);
        EXPECT_EQ(world.calls, r.calls);
    }
}

TEST(ClientFrameStepTest, CameraInputsWithExternalViews)
{
    struct Row
    {
        const char* name;
        io::PlayerInputSnapshot input;
        i32 mode;
        std::set<i32> accepted;
        bool noseCam;
        Calls calls;
    };
    // The cycle starts at the mode after the current one, goes from 18 on to 0 and stops at the
    // first mode accepted: from 3, the modes 4 to 11 are refused and 12 is taken. If none is
    // accepted it ends after 19 tries with the mode it started from, so from 5 it tries 6 to 18
    // and then 0 to 5. The direct buttons make one request each and do not search on: the first
    // asks for mode 3, the ids 1 and 3 above it for 12 and 14.
    const std::vector<Row> rows = {
        {"next camera", pressing({io::c_PIToggleCamera}), 3, {3}, false, {"next camera 1"}},
        {"cycle skips refused modes",
         pressing({io::c_PIToggleCameraMode}),
         3,
         {0, 3, 12},
         false,
         {"mode 4", "mode 5", "mode 6", "mode 7", "mode 8", "mode 9", "mode 10", "mode 11", "mode 12"}},
        {"after 18 comes 0", pressing({io::c_PIToggleCameraMode}), 18, {0}, false, {"mode 0"}},
        {"a camera that takes no mode",
         pressing({io::c_PIToggleCameraMode}),
         5,
         {},
         false,
         {"mode 6", "mode 7", "mode 8", "mode 9", "mode 10", "mode 11", "mode 12", "mode 13", "mode 14",
          "mode 15", "mode 16", "mode 17", "mode 18", "mode 0", "mode 1", "mode 2", "mode 3", "mode 4",
          "mode 5"}},
        {"mode 1 button", pressing({io::c_PICameraMode1}), 12, {3}, true, {"mode 3"}},
        {"nose camera toggle in mode 3", pressing({io::c_PICameraMode1}), 3, {3}, true, {"mode 3 third"}},
        {"no nose camera", pressing({io::c_PICameraMode1}), 3, {3}, false, {"mode 3"}},
        {"modes 2 to 4",
         pressing({io::c_PICameraMode1 + 3, io::c_PICameraMode1 + 1}),
         3,
         {12, 14},
         false,
         {"mode 12", "mode 14"}},
    };
    for (const Row& r : rows)
    {
        SCOPED_TRACE(r.name);
        RecordingWorld world;
        world.mode = r.mode;
        world.accepted = r.accepted;
        ClientFrameStep step(world);
        // Without this the camera inputs make no calls, as the last row of the test before shows.
        step.externalViews = true;
        // Matters just for the mode 1 button while mode 3 is already on: the request then carries
        // the third argument as true. From mode 12 the same button asks for plain mode 3, nose
        // camera allowed or not.
        step.allowNoseCam = r.noseCam;
        step.handleInputButtons(1, r.input);
        EXPECT_EQ(world.calls, r.calls);
    }
}

TEST(ClientFrameStepTest, DuringAConnectionProblemActionsStillGoOut)
{
    RecordingWorld world;
    ClientFrameStep step(world);
    step.connectionProblem = true;
    step.inputQueues[1].push_back(pressing({io::c_PIFire}));
    // Two entries again, so that the queue is not dry and the single action cannot come from the
    // all-zero case.
    step.inputQueues[1].push_back(pressing({}));
    step.applyQueuedInputs(0.05f);
    step.updatePlayerPhysicsNodes(0.05f);
    // The input is taken off the queue and its action handed over, so the numbering goes on. The
    // fire message, the input, the control tree and the player's physics nodes are left out.
    EXPECT_EQ(world.calls, (Calls{"action 1 #101"}));
    EXPECT_EQ(step.inputQueues[1].size(), 1u);
}
} // namespace
