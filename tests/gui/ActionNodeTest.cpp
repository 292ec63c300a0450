// Action nodes: the conditions under which each node runs its action, the timed nodes'
// counting, the deprecated node's load line, and the function actions.
#include "GuiFixture.h"
#include "LoadBack.h"
#include "MadeData.h"

#include "gui/classes/ActionNodes.h"
#include "gui/classes/NumberData.h"

#include <vector>

using namespace vesk::quil;
using namespace guitest;

namespace guitest
{
// Keeps every record it is run with and answers `answer`.
class RecordingAction : public Action
{
    // The class has no access label after this, yet the tests reach records and answer from
    // outside, so the macro has to leave the section public.
    QUIL_CLASS(RecordingAction)

    bool run(System*, Frame*, InteractionState*, const InputRecord* record) override
    {
        // Stores a copy, so a test can inspect the record after the caller's own is gone. The
        // pointer is dereferenced unchecked and must not be null.
        records.push_back(*record);
        return answer;
    }
    int count(int kind) const
    {
        int n = 0;
        // Each comparison adds 0 or 1, so n ends as the number of records of that kind.
        for (const InputRecord& r : records)
            n += r.kind == kind;
        return n;
    }
    // In the order of the runs; its size is the number of runs since the last clear.
    std::vector<InputRecord> records;
    bool answer = false;
};
QUIL_IMPLEMENT_CLASS(RecordingAction, "guitest::RecordingAction", Action, quilCreate<RecordingAction>)

// A function that answers `answer` and counts its calls.
class AnsweringFunction : public Function
{
public:
    // In answer(answer) the outer name is the member and the inner one the parameter.
    explicit AnsweringFunction(const char* name, bool answer) : Function(name), answer(answer) {}
    bool call(System*) override
    {
        ++calls;
        return answer;
    }
    bool answer;
    int calls = 0;
};
} // namespace guitest

namespace
{
// Gives each caller a new event. The tests put it in a node and never release it separately.
ButtonEvent* selectPressEvent()
{
    auto* event = new ButtonEvent;
    event->eventType = InputButtonPress;
    event->buttonType = ButtonSelect;
    return event;
}

// Base of the parameterised suites below as well; nodes lists what TearDown has to release.
class ActionNodesTest : public GuiFixture
{
protected:
    // A node owned by the fixture (released through the release walk).
    template <class T> T* make()
    {
        // T must derive from Node, since the list holds Node pointers, while the caller gets T
        // back to set its own fields. Nodes handed to system.setStartNode or to a file's root are
        // created with plain new instead, so that this list does not release them too.
        auto* node = new T;
        nodes.push_back(node);
        return node;
    }
    // The action is not listed for release: it has to go into a node, or the test releases it by
    // hand.
    RecordingAction* recorder(bool answer = false)
    {
        auto* action = new RecordingAction;
        action->answer = answer;
        return action;
    }
    void TearDown() override
    {
        // Taken by reference because releaseTree wants the address of the pointer itself. The walk
        // uses system, so it runs before the base fixture's TearDown.
        for (Node*& node : nodes)
            Object::releaseTree(&system, &node);
        GuiFixture::TearDown();
    }
    std::vector<Node*> nodes;
};
} // namespace

TEST_F(ActionNodesTest, PlainNodeRunsOncePerFrameAndForEveryRecordThatReachesIt)
{
    auto* node = new ActionNode;
    auto* action = recorder();
    node->action = action;
    system.setStartNode(node);
    ASSERT_TRUE(system.update(0.25f));
    // One update gives the node exactly one record, with the frame time in a.
    ASSERT_EQ(action->records.size(), 1u);
    EXPECT_EQ(action->records[0].kind, InputUpdate);
    EXPECT_EQ(action->records[0].a, 0.25f);
    EXPECT_EQ(action->records[0].inputIndex, 0);

    action->records.clear();
    // The records were cleared just before, so finding the update record first below shows that
    // the press is delivered during update, after the node's own turn, and not inside buttonPress.
    system.buttonPress(ButtonSelect, 1, 1);
    ASSERT_TRUE(system.update(0.5f));
    // Only the presses are counted, not the total, so records of other kinds may arrive in the
    // same frame.
    EXPECT_EQ(action->count(InputButtonPress), 1);
    ASSERT_FALSE(action->records.empty());
    EXPECT_EQ(action->records[0].kind, InputUpdate);
    EXPECT_EQ(action->records[0].a, 0.5f);
}

TEST_F(ActionNodesTest, PlainNodeAnswersTheActionsRunAndFalseWithoutOne)
{
    auto* node = make<ActionNode>();
    InputRecord press = makeRecord(InputButtonPress, ButtonSelect, 1.0f);
    EXPECT_FALSE(node->handleInput(&system, system.getFrame(), system.getState(), &press));
    node->action = recorder(true);
    EXPECT_TRUE(node->handleInput(&system, system.getFrame(), system.getState(), &press));
    // The update path runs the action as well, here with one that answers true.
    EXPECT_TRUE(node->update(&system, system.getState(), system.getFrame(), 0.1f));
}

// The expected counts are for one handleInput call. The value in variable is ignored when
// hasVariable is false.
struct IfElseCase
{
    const char* name;
    bool hasVariable;
    float variable;
    bool pressSelect;
    int actionRuns;
    int elseRuns;
    bool answer;
};

class IfElseEvent : public ActionNodesTest, public testing::WithParamInterface<IfElseCase>
{
};

TEST_P(IfElseEvent, ChoosesTheActionByTheVariable)
{
    const IfElseCase& c = GetParam();
    auto* node = make<IfElseEventActionNode>();
    // The two recorders answer differently, so the node's answer also tells whose result was
    // passed on: true can only come from action.
    auto* action = recorder(true);
    auto* elseAction = recorder(false);
    node->action = action;
    node->elseAction = elseAction;
    node->event = selectPressEvent();
    if (c.hasVariable) node->variable = madeFloat(c.variable);
    // Both records are presses and differ only in the button, so a mismatch is down to the button
    // alone.
    InputRecord r = c.pressSelect ? makeRecord(InputButtonPress, ButtonSelect, 1.0f)
                                  : makeRecord(InputButtonPress, ButtonBack, 1.0f);
    EXPECT_EQ(node->handleInput(&system, system.getFrame(), system.getState(), &r), c.answer);
    EXPECT_EQ(int(action->records.size()), c.actionRuns);
    EXPECT_EQ(int(elseAction->records.size()), c.elseRuns);
}

// Zero selects the else action, while 2 and a missing variable both select the main one. The last
// case has a variable of 2 but the wrong button, so neither action runs.
INSTANTIATE_TEST_SUITE_P(Cases, IfElseEvent,
                         testing::Values(IfElseCase{"ZeroRunsElse", true, 0.0f, true, 0, 1, false},
                                         IfElseCase{"SetRunsAction", true, 2.0f, true, 1, 0, true},
                                         IfElseCase{"NoVariableRunsAction", false, 0.0f, true, 1, 0, true},
                                         IfElseCase{"OtherButtonRunsNothing", true, 2.0f, false, 0, 0,
                                                    false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ActionNodesTest, IfElseWithoutEventOrActionsAnswersFalse)
{
    auto* node = make<IfElseEventActionNode>();
    node->action = recorder(true);
    InputRecord r = makeRecord(InputButtonPress, ButtonSelect, 1.0f);
    // The action would answer true, so false shows that it was not run without an event.
    EXPECT_FALSE(node->handleInput(&system, system.getFrame(), system.getState(), &r));
    node->event = selectPressEvent();
    // Zero selects the else action, which is null. The node answers false and does not fall back
    // to action, which would have answered true.
    node->variable = madeFloat(0.0f);
    EXPECT_FALSE(node->handleInput(&system, system.getFrame(), system.getState(), &r)); // no else action
}

// Frames are numbered from 1, and each one lasts dt.
struct TimeoutCase
{
    float dt;
    std::vector<int> firingFrames;
};

class Timeout : public ActionNodesTest, public testing::WithParamInterface<TimeoutCase>
{
};

TEST_P(Timeout, FiresOnTheFramesWhereTheTimeoutIsReached)
{
    auto* node = make<TimeoutActionNode>();
    node->timeout = 0.5f;
    auto* action = recorder();
    node->action = action;
    std::vector<int> fired;
    for (int frame = 1; frame <= 6; ++frame)
    {
        // A frame counts as firing when the list has grown, however many records were added.
        std::size_t before = action->records.size();
        // The recorder answers false, yet update answers true: the action's answer is not passed
        // on here.
        EXPECT_TRUE(node->update(&system, system.getState(), system.getFrame(), GetParam().dt));
        if (action->records.size() > before) fired.push_back(frame);
    }
    EXPECT_EQ(fired, GetParam().firingFrames);
    for (const InputRecord& r : action->records)
    {
        // The action gets a record with no event and a zero value, not the frame time that made it
        // fire.
        EXPECT_EQ(r.kind, InputNoEvent);
        EXPECT_EQ(r.a, 0.0f);
    }
}

// With 0.2 the time goes 0.2, 0.4, 0.6 and passes 0.5 on frame 3, then starts again from zero and
// passes it on frame 6. Carrying over the spare 0.1 would bring it to about 0.5 by frame 5. A
// frame of 2.0 passes the timeout by itself, so every frame fires.
INSTANTIATE_TEST_SUITE_P(Frames, Timeout,
                         testing::Values(TimeoutCase{0.2f, {3, 6}}, TimeoutCase{2.0f, {1, 2, 3, 4, 5, 6}}));

TEST_F(ActionNodesTest, TimeoutIgnoresInputAndKeepsTimeWithoutAnAction)
{
    auto* node = make<TimeoutActionNode>();
    EXPECT_EQ(node->timeout, 30.0f);
    InputRecord r = makeRecord(InputButtonPress, ButtonSelect, 1.0f);
    node->action = recorder(true);
    // The action would answer true, so false means the press never reached it.
    EXPECT_FALSE(node->handleInput(&system, system.getFrame(), system.getState(), &r));
    // Released through the node's own field, because the node lives on without an action and is
    // itself released in TearDown.
    Object::releaseTree(&system, &node->action);
    node->timeout = 0.5f;
    EXPECT_TRUE(node->update(&system, system.getState(), system.getFrame(), 0.3f));
    EXPECT_TRUE(node->update(&system, system.getState(), system.getFrame(), 0.3f));
    // 0.3 + 0.3 passes 0.5, so the time returns to zero even though there was nothing to run.
    EXPECT_EQ(node->elapsed, 0.0f);
}

TEST_F(ActionNodesTest, IdleTimeoutRestartsOnEveryMatchingRecord)
{
    // The timeout is left at its default, which the expected seconds below show to be 30.
    auto* node = make<CullEventTimeoutActionNode>();
    auto* anyKey = new AnyKeyEvent;
    anyKey->eventType = 1;
    node->event = anyKey;
    auto* action = recorder(true);
    node->action = action;
    std::vector<int> fired;
    for (int second = 1; second <= 90; ++second)
    {
        if (second == 29)
        {
            InputRecord press = makeRecord(InputButtonPress, ButtonSelect, 1.0f);
            // The press restarts the time but is answered false, and the action, which would
            // answer true, is not run.
            EXPECT_FALSE(node->handleInput(&system, system.getFrame(), system.getState(), &press));
        }
        std::size_t before = action->records.size();
        node->update(&system, system.getState(), system.getFrame(), 1.0f);
        if (action->records.size() > before) fired.push_back(second);
    }
    // The press in second 29 comes before that second's time is added.
    EXPECT_EQ(fired, (std::vector<int>{58, 88}));
}

TEST_F(ActionNodesTest, IdleTimeoutWithAnUpdateEventNeverFires)
{
    auto* node = make<CullEventTimeoutActionNode>();
    auto* updates = new TypeEvent;
    // Matches the record of the node's own update, so each frame restarts the time without outside
    // input.
    updates->eventType = InputUpdate;
    node->event = updates;
    node->timeout = 1.0f;
    auto* action = recorder();
    node->action = action;
    for (int i = 0; i < 5; ++i)
        node->update(&system, system.getState(), system.getFrame(), 2.0f);
    // The update record resets the time before it is added, so one long frame still fires.
    EXPECT_EQ(action->records.size(), 5u);
    // Now a frame of 2.0 falls short of the timeout, and the restart keeps frames from adding up.
    // Without it two frames would reach 4.0 and fire.
    node->timeout = 3.0f;
    action->records.clear();
    for (int i = 0; i < 5; ++i)
        node->update(&system, system.getState(), system.getFrame(), 2.0f);
    EXPECT_TRUE(action->records.empty());
}

// The recorder answers true, so runs is both the expected answer and whether a record is stored.
struct CullActionCase
{
    float a;
    int kind;
    bool runs;
};

class CullAction : public ActionNodesTest, public testing::WithParamInterface<CullActionCase>
{
};

TEST_P(CullAction, MatchesKindAndTruncatedValue)
{
    auto* node = make<CullActionNode>();
    // Kind 1 matches InputButtonPress, as the cases below show.
    node->eventKind = 1;
    node->eventValue = 18;
    auto* action = recorder(true);
    node->action = action;
    InputRecord r = makeRecord(GetParam().kind, GetParam().a, 1.0f);
    EXPECT_EQ(node->handleInput(&system, system.getFrame(), system.getState(), &r), GetParam().runs);
    EXPECT_EQ(action->records.size(), GetParam().runs ? 1u : 0u);
}

// 18.9 is cut to 18 and matches, while 17.9 is cut to 17 and does not, though rounding would make
// it 18. A kind larger by 256 still counts as the same kind.
INSTANTIATE_TEST_SUITE_P(Records, CullAction,
                         testing::Values(CullActionCase{18.0f, InputButtonPress, true},
                                         CullActionCase{18.9f, InputButtonPress, true},
                                         CullActionCase{17.9f, InputButtonPress, false},
                                         CullActionCase{18.0f, InputButtonRelease, false},
                                         CullActionCase{18.0f, InputButtonPress + 256, true}));

TEST_F(ActionNodesTest, CullActionNodeLogsItsLineOnEveryLoad)
{
    // Each load into a System of its own.
    for (int load = 1; load <= 2; ++load)
    {
        LoadBack file;
        auto* node = new CullActionNode;
        node->eventValue = 18;
        file.root->child = node;
        ASSERT_TRUE(file.reload()) << file.target.logLines.text;
        Node* child = file.loadedRoot()->child;
        ASSERT_NE(child, nullptr);
        // Asserted first because the static_cast below does no check of its own.
        ASSERT_EQ(child->getClassInfo(), CullActionNode::classInfo());
        EXPECT_EQ(static_cast<CullActionNode*>(child)->eventValue, 18);
        // The line is in the log of the loading system and not in that of the source, so it comes
        // from loading and not from creating or saving the node. Expecting it in both rounds shows
        // that it is not limited to once per process.
        EXPECT_EQ(file.target.logLines.count("Quil: DEPRECATED: CullActionNode\r\n"), 1);
        EXPECT_EQ(file.source.logLines.count("Quil: DEPRECATED: CullActionNode\r\n"), 0);
    }
}

// withEvent picks the node class under test: the one with an event as well as a variable, or the
// one with a variable alone.
struct CullVariableCase
{
    const char* name;
    bool hasVariable;
    float variable;
    bool withEvent;
    int button;
    bool runs;
};

class CullVariable : public ActionNodesTest, public testing::WithParamInterface<CullVariableCase>
{
};

TEST_P(CullVariable, RunsWhileTheVariableIsUnsetOrNotZero)
{
    const CullVariableCase& c = GetParam();
    auto* action = recorder(true);
    // The two classes are filled in through their own types and then driven through the common
    // base.
    Node* node = nullptr;
    Data* variable = c.hasVariable ? madeFloat(c.variable) : nullptr;
    if (c.withEvent)
    {
        auto* n = make<CullVariableAndEventActionNode>();
        n->variable = variable;
        n->event = selectPressEvent();
        n->action = action;
        node = n;
    }
    else
    {
        auto* n = make<CullVariableActionNode>();
        n->variable = variable;
        n->action = action;
        node = n;
    }
    InputRecord r = makeRecord(InputButtonPress, float(c.button), 1.0f);
    EXPECT_EQ(node->handleInput(&system, system.getFrame(), system.getState(), &r), c.runs);
    EXPECT_EQ(action->records.size(), c.runs ? 1u : 0u);
}

// -1 runs the action, so the test is for not zero rather than for positive. Without an event the
// button does not matter: Unset and Set run on Back. With one, both the button and the variable
// have to agree.
INSTANTIATE_TEST_SUITE_P(
    Cases, CullVariable,
    testing::Values(CullVariableCase{"Unset", false, 0.0f, false, ButtonBack, true},
                    CullVariableCase{"Zero", true, 0.0f, false, ButtonSelect, false},
                    CullVariableCase{"Set", true, -1.0f, false, ButtonBack, true},
                    CullVariableCase{"EventAndSet", true, 1.0f, true, ButtonSelect, true},
                    CullVariableCase{"EventAndZero", true, 0.0f, true, ButtonSelect, false},
                    CullVariableCase{"OtherButton", true, 1.0f, true, ButtonBack, false},
                    CullVariableCase{"EventUnset", false, 0.0f, true, ButtonSelect, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ActionNodesTest, CullEventNodeNeedsEventAndAction)
{
    auto* node = make<CullEventActionNode>();
    auto* action = recorder(true);
    node->action = action;
    InputRecord r = makeRecord(InputButtonPress, ButtonSelect, 1.0f);
    EXPECT_FALSE(node->handleInput(&system, system.getFrame(), system.getState(), &r));
    node->event = selectPressEvent();
    EXPECT_TRUE(node->handleInput(&system, system.getFrame(), system.getState(), &r));
    // One record after two calls: the call without an event ran nothing.
    EXPECT_EQ(action->records.size(), 1u);
}

TEST_F(ActionNodesTest, ActionFunctionRunsASelectPressAndAnswersTrue)
{
    ActionFunction function;
    // With no action there is nothing to run, and the call still answers true.
    EXPECT_TRUE(function.call(&system));
    auto* action = recorder(false);
    function.action = action;
    // The action answers false, but the function's answer stays true.
    EXPECT_TRUE(function.call(&system));
    ASSERT_EQ(action->records.size(), 1u);
    const InputRecord& r = action->records[0];
    EXPECT_EQ(r.kind, InputButtonPress);
    EXPECT_EQ(r.inputIndex, 0);
    EXPECT_EQ(r.a, float(ButtonSelect));
    EXPECT_EQ(r.b, 1.0f);
    EXPECT_EQ(system.logLines.text, "");
    // The function is a local and not in the nodes list, so its action is released by hand. That
    // comes last because r refers into the action's records.
    Object::releaseTree(&system, &function.action);
}

// Where hasFunction is false, answer has no effect.
struct CallVariableCase
{
    bool hasFunction;
    bool answer;
    float expected;
};

class CallFunctionVariable : public ActionNodesTest, public testing::WithParamInterface<CallVariableCase>
{
};

TEST_P(CallFunctionVariable, StoresTheFunctionsAnswer)
{
    AnsweringFunction function("Answer", GetParam().answer);
    CallFunctionVariableAction action;
    // The function is a local and is only lent to the action; the test releases the result alone.
    if (GetParam().hasFunction) action.function = &function;
    // Starts at 0.5, which is neither stored answer, so an untouched result can be told from a
    // written one.
    FloatData* result = madeFloat(0.5f);
    action.result = result;
    InputRecord r = makeRecord(InputButtonPress, ButtonSelect, 1.0f);
    // False even when the function answers true: that answer goes only into result.
    EXPECT_FALSE(action.run(&system, system.getFrame(), system.getState(), &r));
    EXPECT_EQ(function.calls, GetParam().hasFunction ? 1 : 0);
    EXPECT_EQ(result->value, GetParam().expected);
    Object::releaseInto(&action.result);
}

// True is stored as 1 and false as 0. Without a function the starting 0.5 stays.
INSTANTIATE_TEST_SUITE_P(Answers, CallFunctionVariable,
                         testing::Values(CallVariableCase{true, true, 1.0f},
                                         CallVariableCase{true, false, 0.0f},
                                         CallVariableCase{false, true, 0.5f}));

TEST_F(ActionNodesTest, ButtonNodeCallsARegisteredFunctionOncePerPress)
{
    auto* function = new AnsweringFunction("Start", true);
    ASSERT_NE(system.registerObject(function, "Menu"), nullptr);
    auto* node = new CullEventActionNode;
    node->event = selectPressEvent();
    auto* call = new CallFunctionAction;
    call->function = function;
    node->action = call;
    system.setStartNode(node);
    ASSERT_TRUE(system.update(0.1f));
    // The frame without a press does not match the Select event, so nothing is called.
    EXPECT_EQ(function->calls, 0);
    system.buttonPress(ButtonSelect, 1, 1);
    ASSERT_TRUE(system.update(0.1f));
    EXPECT_EQ(function->calls, 1);
    ASSERT_TRUE(system.update(0.1f));
    // A further frame without a new press does not call again: the press was used up in the frame
    // before.
    EXPECT_EQ(function->calls, 1);
}
