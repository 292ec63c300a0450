// The engine-side framework classes and the sound actions loaded from compiled files: a node
// list's layout and selection, a picture named by data, culling on two data, frame scaling,
// a data that shows a localised string by number, colour from data, and the effect that
// drops drawing in disabled subtrees.
#include "PeripherySupport.h"

#include "gui/backend/EngineClasses.h"
#include "gui/backend/Tyr3System.h"
#include "gui/classes/ActionNodes.h"
#include "gui/classes/NumberData.h"
#include "gui/classes/SoundActions.h"
#include "gui/core/Input.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kvtest
{
// Notes the button presses it receives and the frames it is painted in.
class PressLogNode : public quil::Node
{
    QUIL_CLASS(PressLogNode)

    bool onButtonPress(quil::System*, quil::Frame*, quil::InteractionState*, int button, int inputIndex,
                       int) override
    {
        presses.push_back(button * 10 + inputIndex);
        return true;
    }
    bool onGainFocus(quil::System*, quil::Frame*, quil::InteractionState*) override
    {
        ++focusGains;
        return true;
    }
    void paint(quil::System*, quil::InteractionState* state, quil::Frame* frame, const quil::ClipRect*,
               quil::EffectChain*) override
    {
        frames.push_back(*frame);
        states.push_back(*state);
    }
    std::vector<int> presses;
    std::vector<quil::Frame> frames;
    std::vector<quil::InteractionState> states;
    int focusGains = 0;
};
QUIL_IMPLEMENT_CLASS(PressLogNode, "kvtest::PressLogNode", quil::Node, quil::quilCreate<PressLogNode>)
} // namespace kvtest

namespace
{
namespace quil = vesk::quil;
using kvtest::PeripherySystem;

class EngineClassesTest : public testing::Test
{
protected:
    void TearDown() override { quil::Object::releaseTree(&gui, &loaded); }
    template <class T> T* load(const std::string& source, const char* path)
    {
        EXPECT_TRUE(gui.load(source.c_str(), path, &loaded));
        return dynamic_cast<T*>(loaded);
    }
    PeripherySystem gui;
    quil::Object* loaded = nullptr;
};
} // namespace

TEST_F(EngineClassesTest, NodeListStacksItsItemsAndMovesTheSelectionWithUpAndDown)
{
    auto* list = load<quil::NodeListNode>(R"(vesk::quil::NodeListNode "Lists/Three" {
    Node list = [ kvtest::PressLogNode { } kvtest::PressLogNode { } kvtest::PressLogNode { } ]
    Index = vesk::quil::FloatData "Lists/Index" {
    }
    Select sound = "select.wav"
}
)",
                                          "Lists/Three");
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->itemHeight, 15.0f);
    EXPECT_EQ(gui.getSoundName(list->selectSound), std::string("select.wav"));
    std::vector<kvtest::PressLogNode*> items;
    for (int i = 0; i < 3; ++i)
        items.push_back(static_cast<kvtest::PressLogNode*>(list->nodes.objectAt(i)));
    ASSERT_NE(items[2], nullptr);
    auto* index = dynamic_cast<quil::FloatData*>(list->index);
    ASSERT_NE(index, nullptr);

    quil::Frame frame{-50.0f, 20.0f, 100.0f, 60.0f, 3.0f};
    list->paint(&gui, gui.getState(), &frame, nullptr, nullptr);
    for (int i = 0; i < 3; ++i)
    {
        ASSERT_EQ(items[std::size_t(i)]->frames.size(), 1u);
        const quil::Frame& f = items[std::size_t(i)]->frames[0];
        EXPECT_EQ(f.x, -50.0f);
        EXPECT_EQ(f.y, 20.0f + 15.0f * float(i));
        EXPECT_EQ(f.width, 100.0f);
        EXPECT_EQ(f.height, 15.0f);
        EXPECT_EQ(f.depth, 0.0f);
        const quil::InteractionState& s = items[std::size_t(i)]->states[0];
        EXPECT_EQ(s.level, i == 0 ? -4.0f : 1.0f) << "the current item: level 3 with the pointer inside";
        EXPECT_EQ(s.blend, i == 0 ? 3.0f : 1.0f);
    }

    const int down = quil::ButtonDownwards, up = quil::ButtonUpwards;
    struct Step
    {
        int button;
        int current;
    };
    for (const Step& step :
         {Step{up, 0}, Step{down, 1}, Step{down, 2}, Step{down, 2}, Step{up, 1}, Step{down, 2}})
    {
        index->value = -1.0f;
        EXPECT_FALSE(list->onButtonPress(&gui, &frame, gui.getState(), step.button, 1, 1));
        EXPECT_EQ(list->current, step.current);
        EXPECT_EQ(index->value, float(step.current)) << "written at the ends too";
    }
    EXPECT_EQ(items[1]->focusGains, 2);
    EXPECT_EQ(items[2]->focusGains, 2);

    index->value = -1.0f;
    EXPECT_TRUE(list->onButtonPress(&gui, &frame, gui.getState(), quil::ButtonSelect, 1, 1));
    EXPECT_EQ(items[2]->presses, std::vector<int>{10}) << "Select reaches the current item, input index 0";
    EXPECT_EQ(index->value, -1.0f) << "a handled Select writes no index";
    EXPECT_TRUE(items[0]->presses.empty());
}

TEST_F(EngineClassesTest, VariablePictureLooksUpTheJoinedPartsAndDrawsOverItsFrame)
{
    auto* node = load<quil::VariablePictureNode>(R"(vesk::quil::VariablePictureNode "Flags/Own" {
    First part = kvtest::LabelData {
        Text = "Flag"
    }
    Middle part = kvtest::LabelData {
        Text = "_"
    }
    Last part = kvtest::LabelData {
        Text = "1"
    }
}
)",
                                                 "Flags/Own");
    ASSERT_NE(node, nullptr);
    quil::Frame frame{10.0f, 20.0f, 30.0f, 40.0f, 2.0f};
    gui.pictureLookups.clear();
    EXPECT_TRUE(node->update(&gui, gui.getState(), &frame, 0.1f));
    EXPECT_EQ(gui.pictureLookups, std::vector<std::string>{"Flag_1"});
    node->paint(&gui, gui.getState(), &frame, nullptr, nullptr);
    ASSERT_EQ(gui.drawn.size(), 1u);
    EXPECT_EQ(gui.drawn[0].picture, "Flag_1");
    const quil::QuadRecord& q = gui.drawn[0].quad;
    EXPECT_EQ(q.vertices[0].x, 10.0f);
    EXPECT_EQ(q.vertices[2].x, 40.0f);
    EXPECT_EQ(q.vertices[2].y, 60.0f);
    EXPECT_EQ(q.vertices[0].z, 2.0f);
    EXPECT_EQ(q.sourceBlend, quil::BlendSourceAlpha);
    EXPECT_EQ(q.destBlend, quil::BlendOneMinusSourceAlpha);

    quil::Object::releaseTree(&gui, &node->parts[1]);
    gui.pictureLookups.clear();
    node->update(&gui, gui.getState(), &frame, 0.1f);
    EXPECT_EQ(gui.pictureLookups, std::vector<std::string>{"Flag1"}) << "an empty part adds nothing";
}

TEST_F(EngineClassesTest, CullVariableNodePaintsItsChainOnlyWhileBothDataAgree)
{
    struct Case
    {
        const char* variable;
        const char* value;
        std::size_t drawn;
    };
    for (const Case& c :
         {Case{"2", "2.0", 1}, Case{"2", "3", 0}, Case{nullptr, "3", 1}, Case{"2", nullptr, 1}})
    {
        std::string source = "vesk::quil::CullVariableNode \"Cull/Node\" {\n";
        if (c.variable)
            source += std::string("    Variable = vesk::quil::FloatData {\n        Value = ") + c.variable +
                      "\n    }\n";
        if (c.value)
            source +=
                std::string("    Data = vesk::quil::FloatData {\n        Value = ") + c.value + "\n    }\n";
        source += "    Next node = vesk::quil::PictureNode {\n        Picture = \"p.tga\"\n    }\n}\n";
        PeripherySystem own;
        quil::Object* root = nullptr;
        ASSERT_TRUE(own.load(source.c_str(), "Cull/Node", &root));
        auto* node = dynamic_cast<quil::Node*>(root);
        ASSERT_NE(node, nullptr);
        quil::Frame frame{0, 0, 10, 10, 0};
        node->paintChain(&own, own.getState(), &frame, nullptr, nullptr);
        EXPECT_EQ(own.drawn.size(), c.drawn)
            << (c.variable ? c.variable : "-") << " " << (c.value ? c.value : "-");
        quil::Object::releaseTree(&own, &root);
    }
}

TEST_F(EngineClassesTest, ScaleNodeScalesTheFrameOfItselfAndTheRestOfItsChain)
{
    auto* scale = load<quil::ScaleNode>(R"(vesk::quil::ScaleNode "Scaled/Node" {
    Width scale = vesk::quil::FloatData {
        Value = 0.5
    }
    Next node = kvtest::PressLogNode {
        Next node = kvtest::PressLogNode {
        }
    }
}
)",
                                        "Scaled/Node");
    ASSERT_NE(scale, nullptr);
    auto* first = static_cast<kvtest::PressLogNode*>(scale->getNext());
    auto* second = static_cast<kvtest::PressLogNode*>(first->getNext());
    quil::Frame frame{5.0f, 6.0f, 80.0f, 40.0f, 7.0f};
    scale->paintChain(&gui, gui.getState(), &frame, nullptr, nullptr);
    for (kvtest::PressLogNode* n : {first, second})
    {
        ASSERT_EQ(n->frames.size(), 1u);
        EXPECT_EQ(n->frames[0].x, 5.0f);
        EXPECT_EQ(n->frames[0].y, 6.0f);
        EXPECT_EQ(n->frames[0].width, 40.0f);
        EXPECT_EQ(n->frames[0].height, 40.0f) << "no height scale: 1.0";
        EXPECT_EQ(n->frames[0].depth, 0.0f);
    }
}

TEST_F(EngineClassesTest, LocaleStringDataKeepsATruncatedNumberAndShowsTheBackendText)
{
    auto* data = load<quil::LocaleStringData>(R"(vesk::quil::LocaleStringData "Texts/Number" {
    Int = 41
}
)",
                                              "Texts/Number");
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->getFloat(&gui), 41.0f);
    struct Case
    {
        const char* text;
        float value;
        int number;
    };
    for (const Case& c : {Case{nullptr, 12.9f, 12}, Case{nullptr, -3.7f, -3},
                          Case{nullptr, 1e20f, 2147483647}, Case{"7.8", 0, 7}, Case{"abc", 0, 0}})
    {
        data->cacheValid = true;
        if (c.text)
            data->setString(&gui, c.text);
        else
            data->setFloat(&gui, c.value);
        EXPECT_EQ(data->number, c.number) << (c.text ? c.text : "float");
        EXPECT_FALSE(data->cacheValid);
    }
    data->setString(&gui, nullptr);
    EXPECT_EQ(data->number, 0);
    EXPECT_EQ(data->getChar(&gui, 0), 0);
    vesk::tyr3::menu::Tyr3System engine(800.0f, 600.0f);
    data->setFloat(&engine, 12.9f);
    EXPECT_EQ(data->getChar(&engine, 0), 0) << "no localisation provider: an empty text";
    EXPECT_TRUE(data->cacheValid);
}

TEST_F(EngineClassesTest, VariableColorEffectTintsEveryVertexAndHideDisableDropsDisabledDrawing)
{
    quil::VariableColorEffect tint;
    tint.color[0] = new quil::FloatData(0.25f, nullptr);
    tint.color[3] = new quil::FloatData(0.5f, nullptr);
    quil::EffectChain entry;
    entry.effect = &tint;
    quil::QuadRecord quad;
    EXPECT_TRUE(quil::EffectChain::paintQuad(&entry, &gui, nullptr, &quad));
    ASSERT_EQ(gui.drawn.size(), 1u);
    for (const quil::QuadVertex& v : gui.drawn[0].quad.vertices)
    {
        EXPECT_EQ(v.r, 0.25f);
        EXPECT_EQ(v.g, 1.0f) << "an empty reference gives 1.0";
        EXPECT_EQ(v.b, 1.0f);
        EXPECT_EQ(v.a, 0.5f);
    }
    EXPECT_EQ(quad.vertices[0].r, 0.25f) << "the record keeps the colours";
    for (quil::Data*& d : tint.color)
        quil::Object::releaseInto(&d);

    quil::HideDisableEffect hide;
    for (float blend : {0.0f, 0.5f, 1.0f})
    {
        gui.drawn.clear();
        quil::EffectChain own;
        own.effect = &hide;
        own.blend = blend;
        quil::QuadRecord q;
        EXPECT_TRUE(quil::EffectChain::paintQuad(&own, &gui, nullptr, &q));
        EXPECT_TRUE(quil::EffectChain::paintGlyph(&own, &gui, 'a', nullptr, 0, &q));
        EXPECT_EQ(gui.drawn.size(), blend == 0.0f ? 0u : 2u) << blend;
    }
}

TEST_F(EngineClassesTest, SoundActionsFromFilesPlayAtTheirVolume)
{
    struct Case
    {
        const char* source;
        std::vector<std::pair<std::string, float>> played;
    };
    const Case cases[] = {
        {"vesk::quil::SoundAction {\n}\n", {}},
        {"vesk::quil::SoundAction {\n    Sound = \"click.wav\"\n}\n", {{"click.wav", 1.0f}}},
        {"vesk::quil::VolumedSoundAction {\n    Sound = \"click.wav\"\n}\n", {{"click.wav", 1.0f}}},
        {"vesk::quil::VolumedSoundAction {\n    Sound = \"click.wav\"\n    Volume (0-1) = 0.25\n}\n",
         {{"click.wav", 0.25f}}},
    };
    for (const Case& c : cases)
    {
        PeripherySystem own;
        own.compile(
            (std::string("vesk::quil::ActionNode \"S/A\" {\n    Action = ") + c.source + "}\n").c_str());
        quil::Object* object = nullptr;
        ASSERT_TRUE(quil::Object::loadNamed(&own, &object, "S/A")) << c.source;
        auto* node = dynamic_cast<quil::ActionNode*>(object);
        ASSERT_NE(node, nullptr);
        auto* action = dynamic_cast<quil::SoundAction*>(node->action);
        ASSERT_NE(action, nullptr);
        EXPECT_FALSE(action->run(&own, nullptr, nullptr, nullptr)) << "false although the System played it";
        EXPECT_EQ(own.played, c.played) << c.source;
        quil::Object::releaseTree(&own, &object);
    }
}
