// A compiled screen that switches pages: a path node with two named pages, each fading
// through a transitional alpha-fade effect node, and a Select button whose action list calls
// a registered function and sends the path node to the second page. Driven through the
// engine's game input on the headless renderer, frame by frame at a quarter second.
#include "GraphicsTestSupport.h"
#include "GuiScreenSupport.h"

#include "gui/backend/Tyr3System.h"
#include "gui/core/Action.h"
#include "gui/core/Effect.h"
#include "gui/core/Input.h"
#include "gui/core/Stream.h"

#include "ENGINE/RendPCDX8/IRenderer.h"
#include "fx/GuiFontManager.h"
#include "input/InputVocabulary.h"

#include <map>
#include <string>

namespace kvtest
{
namespace quil = vesk::quil;

// Notes the show and hide records that reach it, with its label.
class PageRecordNode : public quil::Node
{
    QUIL_CLASS(PageRecordNode)

    ~PageRecordNode() override { quil::quilFreeAndNull(&label); }
    bool describe(quil::System* owner, quil::Stream* s) override
    {
        return Node::describe(owner, s) && s->stringProperty(&label, "Label");
    }
    bool handleInput(quil::System* owner, quil::Frame* frame, quil::InteractionState* state,
                     const quil::InputRecord* record) override
    {
        if (record->kind >= quil::InputPreShow && record->kind <= quil::InputPreWaitHide)
            seen().push_back(std::string(label ? label : "?") + ":" + quil::inputKindName(record->kind));
        return Node::handleInput(owner, frame, state, record);
    }
    static std::vector<std::string>& seen()
    {
        static std::vector<std::string> records;
        return records;
    }
    char* label = nullptr;
};
QUIL_IMPLEMENT_CLASS(PageRecordNode, "kvtest::PageRecordNode", quil::Node, quil::quilCreate<PageRecordNode>)
} // namespace kvtest

namespace
{
using namespace vesk::tyr3;
namespace quil = vesk::quil;
using Records = std::vector<std::string>;

// A page: the letter through a transitional alpha fade, with a recorder labelled by it.
std::string pageSource(char letter)
{
    std::string text = R"(vesk::quil::NameNode "Pages/@" {
        Next node = vesk::quil::TransitionalEffectNode {
            Effect = vesk::quil::AlphaFadeEffect {
            }
            Next node = kvtest::PageRecordNode {
                Label = "@"
                Next node = vesk::quil::TextNode {
                    String = kvtest::LabelData {
                        Text = "@"
                    }
                    Style = vesk::quil::Style {
                        Font handle = "KV2031.font"
                    }
                }
            }
        }
    })";
    for (char& c : text)
        if (c == '@') c = letter;
    return text;
}

// The screen: a split node whose chain is the path node showing page A and whose second
// chain is the Select button that calls "Game/Start" and sends the path node to page B.
std::string pagesSource()
{
    std::string text = R"(
vesk::quil::SplitNode "Pages/Screen" {
    Next node = vesk::quil::PathNode "Pages/Path" {
        Next node = )";
    text += pageSource('A');
    text += R"(
    }
    Split node = vesk::quil::CullEventActionNode {
        Event = vesk::quil::ButtonEvent {
            Event type = ButtonPress
            Button type = Select
        }
        Action = vesk::quil::ActionListAction {
            Action list = [
                vesk::quil::CallFunctionAction {
                    Function = @"Game/Start" vesk::quil::Function
                }
                vesk::quil::SetPathAction {
                    Path node = @"Pages/Path"
                    Destination node = )";
    text += pageSource('B');
    text += R"(
                    In time = 1
                    Out time = 1
                }
            ]
        }
    }
}
)";
    return text;
}

// Keeps the alpha of every glyph it draws.
class GlyphAlphaSystem : public menu::Tyr3System
{
public:
    using Tyr3System::Tyr3System;
    bool drawGlyph(int character, quil::Font* font, quil::QuadRecord* quad) override
    {
        alphas[character].push_back(quad->vertices[0].a);
        return Tyr3System::drawGlyph(character, font, quad);
    }
    std::map<int, std::vector<float>> alphas;
};

class StartFunction : public quil::Function
{
public:
    StartFunction() : Function("Start") {}
    bool call(quil::System*) override
    {
        ++calls;
        return true;
    }
    int calls = 0;
};

class GuiPageSwitch : public graphicstest::RendererFixture
{
protected:
    void SetUp() override
    {
        RendererFixture::SetUp();
        if (HasFatalFailure()) return;
        kvtest::useSampleFonts(*folder);
        std::string errors;
        ASSERT_EQ(kvtest::writeCompiledScreen(*folder, pagesSource().c_str(), errors), 4u) << errors;
        kvtest::PageRecordNode::seen().clear();
    }
    void TearDown() override
    {
        gui.shutdown();
        fx::setGuiFontLanguage("");
        kvtest::PageRecordNode::seen().clear();
        RendererFixture::TearDown();
    }

    // One frame with Ok held or not: the records the pages received and the alpha of each
    // page's glyph (absent when it was not drawn).
    struct FrameResult
    {
        Records records;
        std::map<int, float> alpha;
    };
    FrameResult frame(bool ok)
    {
        io::GameInputSnapshot snapshot;
        snapshot.set(io::c_GIOk, ok ? 1.0f : 0.0f);
        gui.setInputSnapshot(snapshot, 0);
        kvtest::PageRecordNode::seen().clear();
        gui.update(0.25f);
        gui.alphas.clear();
        rend::IRenderer* renderer = rend::getRenderer();
        renderer->beginScene();
        gui.paint();
        renderer->endScene();
        FrameResult result{kvtest::PageRecordNode::seen(), {}};
        for (const auto& [character, values] : gui.alphas)
        {
            EXPECT_EQ(values.size(), 1u) << char(character);
            if (!values.empty()) result.alpha[character] = values.back();
        }
        return result;
    }

    GlyphAlphaSystem gui{800.0f, 600.0f};
};
} // namespace

TEST_F(GuiPageSwitch, OkCallsTheFunctionOnceAndFadesTheSecondPageIn)
{
    rend::getRenderer()->shutdown();
    ASSERT_TRUE(start(800, 600));
    ASSERT_TRUE(side->createTextureHandlers());
    ASSERT_TRUE(gui.init());
    auto* start = new StartFunction;
    ASSERT_NE(gui.registerObject(start, "Game"), nullptr);
    ASSERT_TRUE(gui.loadFile("Pages/Screen", nullptr));
    ASSERT_NE(gui.getStartNode(), nullptr);
    EXPECT_EQ(kvtest::PageRecordNode::seen(), (Records{"A:PreWaitShow", "A:PreShow", "A:PostShow"}))
        << "the loaded screen is shown, its path node's first page at once";

    FrameResult idle = frame(false);
    EXPECT_EQ(idle.records, Records{});
    EXPECT_EQ(idle.alpha, (std::map<int, float>{{'A', 1.0f}}));

    FrameResult pressed = frame(true);
    EXPECT_EQ(start->calls, 1);
    EXPECT_EQ(pressed.records, (Records{"A:PreWaitHide", "A:PreHide", "B:PreWaitShow", "B:PreShow"}));
    EXPECT_EQ(pressed.alpha, (std::map<int, float>{{'A', 1.0f}})) << "the transition has not moved yet";

    for (float level : {0.25f, 0.5f, 0.75f})
    {
        FrameResult moving = frame(false);
        EXPECT_EQ(moving.records, Records{}) << level;
        EXPECT_EQ(moving.alpha, (std::map<int, float>{{'A', 1.0f - level}, {'B', level}})) << level;
    }
    FrameResult done = frame(false);
    EXPECT_EQ(done.records, (Records{"A:PostHide", "B:PostShow"}));
    EXPECT_EQ(done.alpha, (std::map<int, float>{{'B', 1.0f}}));

    FrameResult after = frame(false);
    EXPECT_EQ(after.records, Records{});
    EXPECT_EQ(after.alpha, (std::map<int, float>{{'B', 1.0f}}));
    EXPECT_EQ(start->calls, 1);
}
