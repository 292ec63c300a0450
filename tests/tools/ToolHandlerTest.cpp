// The tool handler: which tools one activation leaves driven and what the tools are told, the
// update and render steps, and the console object "ToolHandler" over the program's handler.
#include "EditorTestSupport.h"

#include "KVMainNewRend/services/FxService.h"
#include "KVMainNewRend/services/GameService.h"
#include "foundation/ClassRegistry.h"
#include "tools/benchmark/Benchmark.h"
#include "tools/handler/ToolHandler.h"
#include "tools/handler/ToolModule.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace vesk::tyr3;
using tool::ToolHandler;

namespace
{
// What the test tools were told, in order: "Name:1" for setActive, "Name:update", "Name:render".
std::vector<std::string>& told()
{
    // Built on the first call and kept until the program ends, so entries outlive a test and each
    // fixture has to clear the list before it counts on it.
    static std::vector<std::string> log;
    return log;
}

// Gets one entry per ":render" line in told(), null views included, so a draw without a view can
// be told apart from no draw at all.
std::vector<rend::IRenderView*>& renderedViews()
{
    static std::vector<rend::IRenderView*> views;
    return views;
}

// Declared without a body: a RecordingTool whose id has no name below fails at link time instead
// of logging a wrong name.
template <u32 Id> const char* toolName();
template <> const char* toolName<990001>() { return "TestTool"; }
template <> const char* toolName<990002>() { return "ObjectEditor"; }
template <> const char* toolName<990003>() { return "Benchmark"; }
template <> const char* toolName<990004>() { return "ObjectAssembler"; }

// The id is a template argument so that each tool is a class of its own, with its own class id,
// while all of them write to the one shared log. That shared log is what lets a test check the
// order of calls across different tools.
template <u32 Id> class RecordingTool final : public RefCounted<kv::ITool>
{
public:
    // Both ids give the same object, with no reference added here; any other id gives null.
    IBase* queryInterface(u32 id) override { return id == IBase::IID || id == kv::ITool::IID ? this : nullptr; }
    u32 getClassId() override { return Id; }
    void setPlayer(IPlayer*) override {}
    // The tool only logs the flag and keeps no state, so what isToolActive answers in the tests
    // comes from the handler alone.
    void setActive(bool on) override { told().push_back(std::string(toolName<Id>()) + (on ? ":1" : ":0")); }
    void update(f32, const io::GameInputSnapshot*, const io::PlayerInputSnapshot*, rend::IRenderView*) override
    {
        told().push_back(std::string(toolName<Id>()) + ":update");
    }
    void process(f32) override {}
    void render(kv::IFont*, rend::IRenderView* view) override
    {
        told().push_back(std::string(toolName<Id>()) + ":render");
        renderedViews().push_back(view);
    }
};

ModuleClassList& testToolClasses()
{
    // The last entry is a registered class that no fixture passes to addTool, which makes it a
    // name the registry knows but the handler has no tool for. Its factory builds a
    // RecordingTool<990001>, so no object ever reports 990005 as its class id.
    static ModuleClassList list{{{990001, "vesk.tyr3.tool.TestTool", &createClass<RecordingTool<990001>>},
                                 {990002, "vesk.tyr3.tool.ObjectEditor", &createClass<RecordingTool<990002>>},
                                 {990003, "vesk.tyr3.tool.Benchmark", &createClass<RecordingTool<990003>>},
                                 {990004, "vesk.tyr3.tool.ObjectAssembler", &createClass<RecordingTool<990004>>},
                                 {990005, "vesk.tyr3.tool.NeverAdded", &createClass<RecordingTool<990001>>}},
                                {}};
    return list;
}

class NullFont final : public kv::IFont
{
public:
    bool load(const std::string&) override { return true; }
    i32 getLineHeight() override { return 10; }
    u32 getColor() override { return 0; }
    void setColor(u32) override {}
    void drawText(i32, i32, const std::string& text) override { texts.push_back(text); }
    std::vector<std::string> texts;
};

// A handler over a registry of its own holding the test tools, all four added.
class ToolHandlerTest : public ::testing::Test
{
protected:
    // The handler member is built while the registry is still empty. The module therefore has to
    // be registered before the addTool loop, which finds the classes by the last part of their
    // full names, such as "ObjectEditor" for "vesk.tyr3.tool.ObjectEditor".
    ToolHandlerTest()
    {
        told().clear();
        renderedViews().clear();
        module.reset(new StandardClassModule(testToolClasses()));
        registry->registerModule(module.get());
        for (const char* name : {"ObjectEditor", "Benchmark", "ObjectAssembler", "TestTool"})
            EXPECT_TRUE(handler.addTool(name)) << name;
        // Cleared a second time so that whatever the tools were told while being added does not
        // count in a test.
        told().clear();
        tool::objectEditorCurrentTool() = nullptr;
        tool::objectAssemblerCurrentTool() = nullptr;
    }
    // This body runs before the members are destroyed, so both current-tool pointers are reset
    // while the handler still exists. They live outside the fixture and would otherwise carry over
    // into the next test.
    ~ToolHandlerTest() override
    {
        tool::objectEditorCurrentTool() = nullptr;
        tool::objectAssemblerCurrentTool() = nullptr;
    }

    // Asks in the fixed order of the name list, not in the order of activation, so an expected
    // list with several names has to follow that order.
    std::vector<std::string> activeTools()
    {
        std::vector<std::string> out;
        for (const char* name : {"ObjectEditor", "Benchmark", "ObjectAssembler", "TestTool"})
            if (handler.isToolActive(name)) out.push_back(name);
        return out;
    }
    // Returns the handler's own instance, which lets a test compare pointers and not just names;
    // null when no tool has that class id.
    kv::ITool* toolOf(u32 classId)
    {
        for (kv::ITool* t : handler.getTools())
            if (t->getClassId() == classId) return t;
        return nullptr;
    }

    // Declared before the handler because the handler's initializer reads registry.get().
    // Destruction runs the other way round, so the handler goes first and the registry last.
    RefPtr<ClassRegistry> registry{new ClassRegistry};
    RefPtr<ClassModule> module;
    ToolHandler handler{registry.get()};
};
} // namespace

TEST_F(ToolHandlerTest, ActivationLeavesOneToolDrivenAndTellsOnlyThatOne)
{
    struct Step
    {
        const char* name; // null: unactivateAllTools
        bool active;
        // What setToolActive is expected to return; not looked at in a step that calls
        // unactivateAllTools.
        bool answer;
    };
    struct Case
    {
        const char* what;
        std::vector<Step> steps;
        std::vector<std::string> active;
        std::vector<std::string> told;
        u32 objectEditorTool; // class id of objectEditorCurrentTool, 0: none
        u32 assemblerTool;
    };
    // Each case replays its steps, then compares the flags, the log and both current-tool
    // pointers. In the first, Benchmark true logs "Benchmark:1" and TestTool true logs
    // "TestTool:1"; the missing "Benchmark:0" shows that a tool losing its flag to another one
    // hears nothing.
    const Case cases[] = {
        {"another tool replaces the benchmark, which is not told",
         {{"Benchmark", true, true}, {"TestTool", true, true}},
         {"TestTool"},
         {"Benchmark:1", "TestTool:1"},
         0,
         0},
        {"false clears every flag and tells the named tool",
         {{"Benchmark", true, true}, {"TestTool", false, true}},
         {},
         {"Benchmark:1", "TestTool:0"},
         0,
         0},
        {"unactivateAllTools tells nobody", {{"Benchmark", true, true}, {nullptr, false, true}}, {}, {"Benchmark:1"}, 0, 0},
        {"the object editor's name in lower case does not set its current tool",
         {{"objecteditor", true, true}},
         {"ObjectEditor"},
         {"ObjectEditor:1"},
         0,
         0},
        {"the exact name sets it, whichever the flag",
         {{"ObjectEditor", false, true}},
         {},
         {"ObjectEditor:0"},
         990002,
         0},
        {"the object assembler's exact name sets its current tool",
         {{"ObjectAssembler", true, true}},
         {"ObjectAssembler"},
         {"ObjectAssembler:1"},
         0,
         990004},
        {"an unknown name changes nothing", {{"Benchmark", true, true}, {"NoSuchTool", true, false}}, {"Benchmark"}, {"Benchmark:1"}, 0, 0},
        {"a class no tool was made of changes nothing",
         {{"TestTool", true, true}, {"NeverAdded", true, false}},
         {"TestTool"},
         {"TestTool:1"},
         0,
         0},
    };
    for (const Case& c : cases)
    {
        // All cases share one handler, so each has to start from no active tool, an empty log and
        // null pointers. Without the reset, the ObjectEditor pointer set by the fifth case could
        // still be there in the sixth, which expects none.
        handler.unactivateAllTools();
        told().clear();
        tool::objectEditorCurrentTool() = nullptr;
        tool::objectAssemblerCurrentTool() = nullptr;
        for (const Step& s : c.steps)
        {
            if (s.name)
                EXPECT_EQ(handler.setToolActive(s.name, s.active), s.answer) << c.what << ": " << s.name;
            else
                handler.unactivateAllTools();
        }
        EXPECT_EQ(activeTools(), c.active) << c.what;
        EXPECT_EQ(handler.isAnyToolActive(), !c.active.empty()) << c.what;
        EXPECT_EQ(told(), c.told) << c.what;
        // Compares with the instance the handler holds: 990002 must give the very ObjectEditor
        // tool added in the constructor, and 0 must give null.
        EXPECT_EQ(tool::objectEditorCurrentTool(), c.objectEditorTool ? toolOf(c.objectEditorTool) : nullptr) << c.what;
        EXPECT_EQ(tool::objectAssemblerCurrentTool(), c.assemblerTool ? toolOf(c.assemblerTool) : nullptr) << c.what;
    }
    // The count is still the constructor's four, so neither this failed add nor the "NeverAdded"
    // step above created a tool.
    EXPECT_FALSE(handler.addTool("NoSuchTool"));
    EXPECT_EQ(handler.getTools().size(), 4u);
}

TEST_F(ToolHandlerTest, OnlyActiveToolsAreUpdatedAndDrawnAndOnlyWithTheirInputs)
{
    // Activated first, so that an empty log after the update can only come from the missing player
    // and not from an inactive tool.
    ASSERT_TRUE(handler.setToolActive("TestTool", true));
    told().clear();
    handler.updateTools(0.1f, nullptr, nullptr, nullptr, nullptr);
    EXPECT_TRUE(told().empty()) << "no player: no update, even for an active tool";

    NullFont font;
    // The null view expected below depends on there being no current game, so the test stops here
    // if one is set.
    ASSERT_EQ(kv::currentGame(), nullptr);
    kv::IPlayer* noPlayer = nullptr;
    handler.renderTools(noPlayer, 1, &font);
    handler.renderTools(noPlayer, 1, nullptr);
    // Two render calls but a single entry: the call with the font drew, the one without did not.
    EXPECT_EQ(told(), std::vector<std::string>{"TestTool:render"}) << "no font: nothing drawn";
    EXPECT_EQ(renderedViews(), std::vector<rend::IRenderView*>{nullptr}) << "no game: no view";
}

namespace
{
// The shell's player: only its render view is read.
class ViewPlayer final : public kv::IPlayer
{
public:
    rend::IRenderView* getRenderView() override { return view; }
    kv::ViewObject* getControlObject() override { return nullptr; }
    kv::ViewObject* getCameraObject() override { return nullptr; }
    bool getCameraMatrix(f32, Mat4&) override { return false; }
    bool isAlive() override { return true; }
    i32 getControlKind() override { return 0; }
    // Null means the player has no view; a test sets it to switch drawing on.
    rend::IRenderView* view = nullptr;
};
} // namespace

// The AI debug tools are the AI module's: the handler only passes them the frame.
TEST_F(ToolHandlerTest, TheAIDebugToolsTakeTheirStepAndTheirDrawingOnlyOnceHandedOver)
{
    ViewPlayer player;
    NullFont font;
    const io::GameInputSnapshot game{};
    const io::PlayerInputSnapshot input{};
    // One frame updates and then renders each debug tool in turn. Both kinds are run every time,
    // so the one with no tool set is exercised along with the other.
    const auto frame = [&](kv::IFont* f)
    {
        for (kv::DebugTool which : {kv::DebugTool::Pathfinding, kv::DebugTool::Sensing})
        {
            handler.updateDebugTool(which, player, 0.1f, game, input);
            handler.renderDebugTool(which, player, f);
        }
    };
    frame(&font);
    EXPECT_TRUE(told().empty()) << "none handed over";

    RefPtr<RecordingTool<990001>> tool(new RecordingTool<990001>);
    handler.setDebugTool(kv::DebugTool::Sensing, tool.get());
    // Setting one debug tool leaves the other one empty.
    EXPECT_EQ(handler.getDebugTool(kv::DebugTool::Pathfinding), nullptr);
    frame(&font);
    EXPECT_EQ(told(), (std::vector<std::string>{"TestTool:update", "TestTool:1"})) << "no view: not drawn";
    told().clear();
    // Handed on, never used.
    rend::IRenderView* someView = reinterpret_cast<rend::IRenderView*>(&player);
    player.view = someView;
    frame(nullptr);
    frame(&font);
    // Two frames with a view: the first has no font and ends after the update and the activation,
    // the second adds the render. "TestTool:1" appears in both, so the tool is told it is active
    // every frame and not only once.
    EXPECT_EQ(told(), (std::vector<std::string>{"TestTool:update", "TestTool:1", "TestTool:update", "TestTool:1",
                                                "TestTool:render"}));
    EXPECT_EQ(renderedViews(), std::vector<rend::IRenderView*>{someView});
    // The tool is a local of this test while the handler belongs to the fixture and lives longer,
    // so it is taken back before the local goes.
    handler.setDebugTool(kv::DebugTool::Sensing, nullptr);
}

namespace
{
// The program's handler and its console object, over a game with a player in a vehicle.
class ToolConsoleTest : public editortest::EditorFixture
{
protected:
    ToolConsoleTest()
    {
        // The handler and registry used here belong to the whole program, while gtest builds a new
        // fixture for every test. The static makes the registration and the two addTool calls run
        // once, and its result is kept so that a failure shows in every test of the fixture.
        static const bool started = []
        {
            // Holds only the test tool: "Benchmark" is added by name from the program's own
            // registry, so it is the real class and writes nothing to told().
            static ModuleClassList testTool{{{990001, "vesk.tyr3.tool.TestTool", &createClass<RecordingTool<990001>>}}, {}};
            classRegistry().registerModule(new StandardClassModule(testTool));
            return tool::toolHandlerInstance().addTool("Benchmark") && tool::toolHandlerInstance().addTool("TestTool");
        }();
        EXPECT_TRUE(started);
        told().clear();
    }
    // The handler outlives the fixture, so an active flag left here would still be set in the next
    // test.
    ~ToolConsoleTest() override { tool::toolHandlerInstance().unactivateAllTools(); }
};
} // namespace

TEST_F(ToolConsoleTest, TheConsoleActivatesToolsOfTheProgramsHandler)
{
    ToolHandler& handler = tool::toolHandlerInstance();
    tool::Benchmark* benchmark = tool::sharedBenchmark();
    ASSERT_NE(benchmark, nullptr);
    // The benchmark is shared and keeps its own flag, so it is put into a known state before the
    // console touches it.
    benchmark->setActive(false);

    line("ToolHandler.setToolActive Benchmark 1");
    EXPECT_TRUE(handler.isToolActive("Benchmark"));
    EXPECT_TRUE(benchmark->isActive());
    line("ToolHandler.setToolActive TestTool 1");
    EXPECT_TRUE(handler.isToolActive("TestTool"));
    EXPECT_FALSE(handler.isToolActive("Benchmark"));
    // The handler's flag and the benchmark's own flag are separate: activating TestTool cleared
    // the first and left the second on.
    EXPECT_TRUE(benchmark->isActive()) << "the benchmark is not told false";
    line("ToolHandler.setToolActive NoSuchTool 1");
    EXPECT_TRUE(handler.isToolActive("TestTool"));
    line("ToolHandler.unactivateAllTools");
    EXPECT_FALSE(handler.isAnyToolActive());
    EXPECT_EQ(told(), std::vector<std::string>{"TestTool:1"});

    // The registry's benchmark is the one the handler drives.
    RefPtr<IBase> made(classRegistry().createInstance(tool::Benchmark::ClassId, kv::ITool::IID));
    // Both sides are brought to ITool pointers so that the same base of the object is compared.
    EXPECT_EQ(static_cast<kv::ITool*>(made.get()), static_cast<kv::ITool*>(benchmark));
    EXPECT_EQ(classRegistry().createInstance(tool::Benchmark::ClassId, kv::ITool::IID, made.get()), nullptr)
        << "no outer object";
    // Switched off directly, because dropping the handler's flags does not tell the tool.
    benchmark->setActive(false);
}
