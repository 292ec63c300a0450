// Composite actions: a list that runs its actions until one takes the record, a pair that
// always runs both, and the action that only takes the record, in a press delivery.
#include "GuiFixture.h"
#include "LoadBack.h"

#include "gui/classes/ActionNodes.h"
#include "gui/classes/CompositeActions.h"

#include <algorithm>
#include <string>

using namespace vesk::quil;
using namespace guitest;

namespace guitest
{
// Writes its tag into the journal when run and answers `answer`.
class TaggedAction : public Action
{
    QUIL_CLASS(TaggedAction)

    TaggedAction() = default;
    // The stored answer decides whether an ActionListAction goes on to its next action: false lets
    // the record through, true takes it.
    TaggedAction(std::string tag, bool answer) : tag(std::move(tag)), answer(answer) {}
    bool run(System*, Frame*, InteractionState*, const InputRecord*) override
    {
        journal().push_back(tag);
        return answer;
    }
    std::string tag;
    // A default-made action lets the record pass, which the storing test below relies on to reach
    // the second list entry.
    bool answer = false;
};
QUIL_IMPLEMENT_CLASS(TaggedAction, "guitest::TaggedAction", Action, quilCreate<TaggedAction>)
} // namespace guitest

namespace
{
using Journal = std::vector<std::string>;

class CompositeActions : public GuiFixture
{
protected:
    // Runs the action directly with a select press and the fixture's system, frame and state. No
    // node chain is involved, so the result is the action's own answer.
    bool press(Action& action)
    {
        InputRecord r = makeRecord(InputButtonPress, float(ButtonSelect), 1.0f);
        return action.run(&system, system.getFrame(), system.getState(), &r);
    }
    // The list is a member of the fixture and hangs in no node tree, so the actions appended to it
    // are released by describing it to the release stream. That needs the system and therefore
    // comes before the base tear-down.
    void TearDown() override
    {
        actions.describeForRelease(&system, &releaser);
        GuiFixture::TearDown();
    }
    ActionListAction actions;
    ReleaseStream releaser{false};
};

struct ListCase
{
    const char* name;
    std::vector<std::pair<const char*, bool>> actions; // tag and answer; "remove" is a RemoveEventAction
    // Tags expected in the journal, in running order. RemoveEventAction writes no tag, so a list
    // made of it alone would leave this empty.
    Journal ran;
    bool answer;
};

class ActionList : public CompositeActions, public testing::WithParamInterface<ListCase>
{
};

TEST_P(ActionList, RunsInOrderUntilOneTakesTheRecord)
{
    for (auto [tag, answer] : GetParam().actions)
    {
        // The two branches create different classes, and the conditional operator needs one common
        // pointer type, hence the cast on the first.
        Action* action = std::string(tag) == "remove" ? static_cast<Action*>(new RemoveEventAction)
                                                      : new TaggedAction(tag, answer);
        ASSERT_TRUE(actions.actions.append(&system, action));
    }
    // The press has to come first, as running the list is what fills the journal.
    EXPECT_EQ(press(actions), GetParam().answer);
    EXPECT_EQ(journal(), GetParam().ran);
}

// In SecondTakes, "a" answers false, "b" answers true and "c" is not reached: the journal holds a
// and b, and the list answers true. An empty list takes nothing and answers false.
INSTANTIATE_TEST_SUITE_P(
    Lists, ActionList,
    testing::Values(ListCase{"Empty", {}, {}, false},
                    ListCase{"SoundNavigateRemove",
                             {{"sound", false}, {"navigate", false}, {"remove", true}},
                             {"sound", "navigate"},
                             true},
                    ListCase{
                        "RemoveFirst", {{"remove", true}, {"sound", false}, {"navigate", false}}, {}, true},
                    ListCase{"NoneTakes", {{"a", false}, {"b", false}}, {"a", "b"}, false},
                    ListCase{"SecondTakes", {{"a", false}, {"b", true}, {"c", false}}, {"a", "b"}, true}),
    [](const auto& info) { return std::string(info.param.name); });

// The third case shows the difference from a list: action 1 already takes the record, yet "2" must
// still appear in the journal. A short-circuiting "or" over the two calls would fail it.
TEST_F(CompositeActions, SplitRunsBothAndAnswersWhetherEitherTookTheRecord)
{
    struct Case
    {
        // An absent action stays a null pointer in the pair. It counts as not taking the record,
        // and its answer in the case is not used.
        bool first, second; // present
        bool firstAnswer, secondAnswer;
        bool answer;
        Journal ran;
    };
    for (const Case& c :
         {Case{false, true, false, true, true, {"2"}}, Case{false, true, false, false, false, {"2"}},
          Case{true, true, true, false, true, {"1", "2"}}, Case{true, false, false, false, false, {"1"}},
          Case{false, false, false, false, false, {}}})
    {
        journal().clear();
        SplitAction split;
        if (c.first) split.action1 = new TaggedAction("1", c.firstAnswer);
        if (c.second) split.action2 = new TaggedAction("2", c.secondAnswer);
        EXPECT_EQ(press(split), c.answer);
        EXPECT_EQ(journal(), c.ran);
        // The pair lives on the stack, so the actions created for this round are released by hand
        // before it goes out of scope.
        split.describeForRelease(&system, &releaser);
    }
}

TEST_F(CompositeActions, RemoveEventKeepsAPressFromTheNodesAfterTheButton)
{
    // Presses reach the chain's last node first: the recorder only sees what the button lets by.
    for (bool remove : {true, false})
    {
        journal().clear();
        auto* recorder = new RecorderNode("before");
        // Keeps update entries out of the journal.
        recorder->recordUpdates = false;
        auto* button = new CullEventActionNode;
        auto* event = new ButtonEvent;
        event->eventType = InputButtonPress;
        event->buttonType = ButtonSelect;
        button->event = event;
        // A SplitAction without actions answers false, so in the second round the button runs an
        // action but lets the press go on.
        button->action = remove ? static_cast<Action*>(new RemoveEventAction) : new SplitAction;
        recorder->setNext(button);
        system.setStartNode(recorder);
        system.update(0.1f); // the top state takes the focus
        // Drops whatever the focus change and first update recorded, leaving the journal to the
        // press.
        journal().clear();
        system.buttonPress(ButtonSelect, 1, 1);
        system.update(0.0f);
        EXPECT_EQ(std::count(journal().begin(), journal().end(), "before:ButtonPress 1/1"), remove ? 0 : 1)
            << (remove ? "removed" : "passed on");
        // The button is linked behind the recorder, so releasing from the start node covers both
        // and the next round starts with a new chain.
        Object::releaseTree(&system, system.getStartNodeField());
    }
}

TEST_F(CompositeActions, ListAndPairAreStoredWithTheirActions)
{
    LoadBack file;
    auto* list = new ActionListAction;
    auto* split = new SplitAction;
    // Only the second action is set, so the test also covers a null pointer going through the file
    // and coming back null.
    split->action2 = new RemoveEventAction;
    list->actions.append(&file.source, new TaggedAction);
    list->actions.append(&file.source, split);
    file.root->action = list;
    ASSERT_TRUE(file.reload()) << file.target.logLines.text;
    auto* loaded = dynamic_cast<ActionListAction*>(file.loadedRoot()->action);
    ASSERT_NE(loaded, nullptr);
    ASSERT_EQ(loaded->actions.count(), 2);
    auto* loadedSplit = dynamic_cast<SplitAction*>(loaded->actions.objectAt(1));
    ASSERT_NE(loadedSplit, nullptr);
    EXPECT_EQ(loadedSplit->action1, nullptr);
    ASSERT_NE(loadedSplit->action2, nullptr);
    EXPECT_EQ(loadedSplit->action2->getClassInfo(), RemoveEventAction::classInfo());
    InputRecord r = makeRecord(InputButtonPress, 1.0f, 1.0f);
    // Shows that the loaded tree works, not just that its classes match: the TaggedAction answers
    // false, the list goes on to the pair, and its RemoveEventAction takes the record.
    EXPECT_TRUE(loaded->run(&file.target, file.target.getFrame(), file.target.getState(), &r));
}
} // namespace

TEST_F(CompositeActions, AnUnknownActionInTheListIsSkippedAndTheListGoesOn)
{
    LoadBack file;
    auto* list = new ActionListAction;
    list->actions.append(&file.source, new TaggedAction("gone", true));
    list->actions.append(&file.source, new RemoveEventAction);
    file.root->action = list;
    file.root->child = new RecorderNode("child");
    Object* field = file.root;
    ASSERT_TRUE(Object::saveNamed(&file.source, &field));
    // The files are copied so that the damage below is done to the target's copy.
    file.target.files = file.source.files;
    std::vector<u8>& bytes = file.target.files["Screens/Old"];
    const std::string known = "guitest::TaggedAction";
    // Finds the stored class name in the raw bytes. Changing only its last letter makes the class
    // unknown while the name keeps its length, so nothing after it in the file moves.
    auto at = std::search(bytes.begin(), bytes.end(), known.begin(), known.end());
    // Guards the write below, which would otherwise land outside the vector.
    ASSERT_NE(at, bytes.end());
    *(at + long(known.size()) - 1) = 'X';
    ASSERT_TRUE(Object::loadNamed(&file.target, &file.loaded, "Screens/Old")) << file.target.logLines.text;
    EXPECT_EQ(file.target.logLines.count("Quil: Error: Loading: Unknown class: guitest::TaggedActioX\r\n"),
              1);
    auto* loaded = dynamic_cast<ActionListAction*>(file.loadedRoot()->action);
    ASSERT_NE(loaded, nullptr);
    // The unknown action leaves no null entry behind: the RemoveEventAction, appended second, is
    // now at index 0.
    ASSERT_EQ(loaded->actions.count(), 1);
    EXPECT_EQ(loaded->actions.objectAt(0)->getClassInfo(), RemoveEventAction::classInfo());
    EXPECT_NE(file.loadedRoot()->child, nullptr) << "the properties after the list are read as themselves";
}
