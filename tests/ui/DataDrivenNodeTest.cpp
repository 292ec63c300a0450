// Nodes driven by data from update to update: transform nodes placed and sized by data, the
// numbered pictures of an animation with its stop and loop, the video node's cross-fade and
// background, and the two variable time-outs with their period read each frame; a share of a
// maximum read as a whole percentage.
#include "GuiFixture.h"
#include "LoadBack.h"

#include "gui/classes/NumberData.h"
#include "gui/classes/ValueData.h"
#include "gui/classes/VariableActions.h"
#include "tools/guic/GuiCompiler.h"
#include "ui/nodes/KvDataNodes.h"
#include "ui/nodes/KvPercentData.h"
#include "ui/nodes/KvVariableTimeoutNodes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace vesk::quil;
using namespace guitest;

namespace
{
// Keeps the frames it is updated and painted in.
class FrameProbe : public Node
{
public:
    bool update(System*, InteractionState*, Frame* frame, float) override
    {
        // Stored by value, because the caller's frame is changed and used again between calls.
        updated.push_back(*frame);
        // True lets a chain go on, so the probe never stops the nodes it is tested with.
        return true;
    }
    void paint(System*, InteractionState*, Frame* frame, const ClipRect*, EffectChain*) override
    {
        painted.push_back(*frame);
    }
    std::vector<Frame> updated, painted;
};

class DataDrivenTest : public GuiFixture
{
protected:
    // Runs the whole chain, not just the node, so a test can see both the returned value and
    // whether the nodes after it were reached.
    bool update(Node& node, float dt = 0.1f)
    {
        return node.updateChain(&system, system.getState(), system.getFrame(), dt);
    }
    std::vector<std::string> pictureNames()
    {
        std::vector<std::string> names;
        for (const DrawnQuad& d : system.drawn)
            names.push_back(d.picture ? system.getPictureName(d.picture) : "");
        return names;
    }
};

TEST_F(DataDrivenTest, TransformNodesFollowTheirDataFromTheNextUpdate)
{
    FloatData x(12.5f, nullptr), height(7.0f, nullptr);
    FrameProbe probe;
    KvTransformNode place;
    KvTransformNodeSize size;
    // One sequence serves both node kinds: update, paint, update. The casts give the two classes a
    // common type, which also lets the loop tell them apart by address.
    for (TransformNode* node : {static_cast<TransformNode*>(&place), static_cast<TransformNode*>(&size)})
    {
        probe.updated.clear();
        probe.painted.clear();
        node->child = &probe;
        const Frame frame{100, 50, 800, 600, 0};
        // The nodes are handed a copy, so that each update can start from the same untouched
        // frame; it is restored before the second one.
        Frame f = frame;
        if (node == &place)
            place.xData = &x;
        else
            size.heightData = &height;
        ASSERT_TRUE(node->updateChain(&system, system.getState(), &f, 0.1f));
        node->paintChain(&system, system.getState(), &f, nullptr, nullptr);
        f = frame;
        node->updateChain(&system, system.getState(), &f, 0.1f);
        ASSERT_EQ(probe.updated.size(), 2u);
        ASSERT_EQ(probe.painted.size(), 1u);
        if (node == &place)
        {
            // The child is updated before the node reads its data, so its first update still has x
            // = 100. The paint that follows already has 100 + 12.5 = 112.5, and the next update
            // agrees with it.
            EXPECT_EQ(probe.updated[0].x, 100.0f) << "the subtree's update came before the node's";
            EXPECT_EQ(probe.painted[0].x, 112.5f);
            EXPECT_EQ(probe.updated[1].x, 112.5f);
            EXPECT_EQ(probe.updated[1].y, 50.0f) << "without \"Y\" data y stays 0";
            // The width is the node's own 20, not the 800 of the frame passed in.
            EXPECT_EQ(probe.updated[1].width, 20.0f);
        }
        else
        {
            EXPECT_EQ(probe.updated[1].height, 7.0f);
            EXPECT_EQ(probe.updated[1].width, 20.0f) << "without \"Width\" data the width stays";
            EXPECT_EQ(probe.updated[1].x, 100.0f);
        }
        // The probe is a local shared by both nodes, so neither may keep it as a child.
        node->child = nullptr;
    }
}

TEST_F(DataDrivenTest, APercentageReadsAsAWholeNumberWithItsSign)
{
    struct Case
    {
        float value, maximum;
        const char* text;
    };
    // Truncated, never below 0; nothing while the maximum is not above 0.
    const Case cases[] = {
        {1.0f, 1.0f, "100%"},  {75.0f, 100.0f, "75%"},   {0.999f, 1.0f, "99%"}, {0.0f, 400.0f, "0%"},
        {-5.0f, 100.0f, "0%"}, {130.0f, 100.0f, "130%"}, {1.0f, 0.0f, ""},      {0.0f, -1.0f, ""},
    };
    FloatData value(0.0f, nullptr), maximum(0.0f, nullptr);
    KvPercentData percent;
    percent.value = &value;
    percent.maximum = &maximum;
    for (const Case& c : cases)
    {
        value.value = c.value;
        maximum.value = c.maximum;
        std::string text;
        // Characters are asked for one at a time by position until 0 comes back: "75%" takes four
        // calls, for 7, 5, % and the end. The cast to char loses nothing, since the text holds
        // digits and a percent sign.
        for (char16_t ch; (ch = percent.getChar(&system, int(text.size()))) != 0;)
            text.push_back(char(ch));
        // 0.999 of 1 is 99.9 percent and reads 99, so nothing is rounded up. A value below 0 is
        // held at 0, but one above the maximum is not held at 100.
        EXPECT_EQ(text, c.text) << c.value << " of " << c.maximum;
    }
    // Without its data there is nothing to show.
    KvPercentData empty;
    EXPECT_EQ(empty.getChar(&system, 0), u'\0');
}

TEST_F(DataDrivenTest, AnimationFetchesNumberedPicturesOnePerUpdate)
{
    StringData stem("Explosion", nullptr);
    KvAnimationNode animation;
    FrameProbe after;
    animation.setNext(&after);
    // This is the number of the last picture, not a count: 3 means pictures 0 to 3, fetched over
    // four updates.
    animation.frames = 3;
    EXPECT_TRUE(update(animation)) << "not started: nothing";
    animation.pictureName = &stem;
    animation.start = true;
    // The system's lookup counter is cumulative, so the test works with the difference from here.
    const int lookups = system.handleLookups;
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(update(animation));
    EXPECT_EQ(system.handleLookups - lookups, 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_STREQ(system.getPictureName(animation.getPicture(i)),
                     ("Explosion_" + std::to_string(i) + ".tga").c_str());
    // Slot 4 was never filled, as the run ends with picture 3.
    EXPECT_EQ(animation.getPicture(4), nullptr);
    // After the last picture: "Start" cleared, false, and the rest of the chain not updated.
    after.updated.clear();
    // The fifth update finds no picture left. It returns false once to stop the chain, and the one
    // after it passes through again without a lookup because the animation is no longer started.
    EXPECT_FALSE(update(animation));
    EXPECT_FALSE(animation.start);
    EXPECT_TRUE(after.updated.empty());
    EXPECT_TRUE(update(animation));
    EXPECT_EQ(system.handleLookups - lookups, 4);
    EXPECT_EQ(after.updated.size(), 1u);

    // Frames 0: picture 0, then the stop.
    animation.frames = 0;
    animation.start = true;
    // Starting again begins at picture 0, with nothing carried over from the run before.
    EXPECT_TRUE(update(animation));
    EXPECT_FALSE(update(animation));

    // Looping goes round again without stopping.
    animation.frames = 1;
    animation.looping = true;
    animation.start = true;
    std::vector<int> numbers;
    for (int i = 0; i < 5; ++i)
    {
        EXPECT_TRUE(update(animation));
        // nextPicture has already moved past the picture fetched in this update, hence the minus
        // 1.
        numbers.push_back(animation.nextPicture - 1);
    }
    // With the last picture 1 the numbers go 0, 1 and back to 0; the step back costs no update of
    // its own.
    EXPECT_EQ(numbers, (std::vector<int>{0, 1, 0, 1, 0}));
    EXPECT_TRUE(animation.start);

    // Frames beyond the slots set by code stop at the last slot.
    animation.frames = 100;
    animation.looping = false;
    // Starts at the last slot, so one update fills it and the next must stop, although frames
    // would allow numbers up to 100.
    animation.nextPicture = KvAnimationNode::PictureSlots - 1;
    EXPECT_TRUE(update(animation));
    EXPECT_FALSE(update(animation));
    // The probe is declared after the animation and so destroyed before it; unlinking keeps the
    // animation from holding a dead pointer.
    animation.setNext(nullptr);
}

// Our compiler refuses such a value; a file saved by code holds it.
TEST(AnimationFile, FramesBeyondThePictureSlotsLoadBounded)
{
    LoadBack files;
    // Built in code and hung under the root, so the value 40 reaches the saved file unchanged and
    // the bound is applied on loading.
    auto* saved = new KvAnimationNode;
    saved->frames = 40;
    saved->start = true;
    saved->pictureName = new StringData("Smoke", nullptr);
    files.root->child = saved;
    ASSERT_TRUE(files.reload()) << files.target.logLines.text;
    auto* animation = dynamic_cast<KvAnimationNode*>(files.loadedRoot()->child);
    ASSERT_NE(animation, nullptr);
    EXPECT_EQ(animation->frames, 19);
    EXPECT_EQ(files.target.logLines.count("Quil: Warning: KvAnimationNode: Frames 40 bounded to 19\r\n"), 1);
    int updates = 0;
    // The limit of 50 only keeps a loop that never stops from hanging the test. Updates that
    // return true are counted: pictures 0 to 19 make 20, and the next one returns false.
    while (updates < 50 && animation->update(&files.target, nullptr, nullptr, 0.1f))
        ++updates;
    EXPECT_EQ(updates, 20);
    EXPECT_STREQ(files.target.getPictureName(animation->getPicture(19)), "Smoke_19.tga");
}

class VideoNodeTest : public DataDrivenTest
{
protected:
    void SetUp() override
    {
        DataDrivenTest::SetUp();
        video.videoName = &name;
        video.backgroundName = &background;
        video.play = &play;
        // With steps of 0.5 a fade time of 2 advances the fade by 0.25 per update. These values
        // are exact in binary, so the tests can compare floats for equality.
        video.fadeTime = 2.0f;
    }
    // The alphas of the quads painted now, with their picture names.
    std::vector<std::pair<std::string, float>> painted()
    {
        system.drawn.clear();
        Frame f{0, 0, 64, 32, 0};
        video.paint(&system, system.getState(), &f, nullptr, nullptr);
        std::vector<std::pair<std::string, float>> out;
        // The alpha is read from one corner of the quad, in the order of painting, so the first
        // entry lies underneath.
        for (const DrawnQuad& d : system.drawn)
            out.push_back({system.getPictureName(d.picture), d.quad.vertices[2].a});
        return out;
    }
    using Painted = std::vector<std::pair<std::string, float>>;

    StringData name{"Intro", nullptr}, background{"Menu.tga", nullptr};
    FloatData play{1.0f, nullptr};
    KvVideoNode video;
};

TEST_F(VideoNodeTest, ANewVideoNameCrossFadesFromThePreviousPicture)
{
    EXPECT_TRUE(update(video, 0.5f));
    EXPECT_EQ(video.fade, 0.25f) << "the change starts the fade and advances it at once";
    EXPECT_EQ(painted(), (Painted{{"Intro.tga", 0.25f}})) << "no previous picture";
    // Three more steps of 0.25 bring the fade from 0.25 to 1.
    for (int i = 0; i < 3; ++i)
        update(video, 0.5f);
    EXPECT_EQ(painted(), (Painted{{"Intro.tga", 1.0f}}));

    name.setString(&system, "Outro");
    std::vector<float> fades;
    for (int i = 0; i < 5; ++i)
    {
        update(video, 0.5f);
        fades.push_back(video.fade);
        // After two updates the fade is 0.5: the old picture is painted with the remaining 1 - 0.5
        // and the new one with 0.5.
        if (i == 1)
        {
            EXPECT_EQ(painted(), (Painted{{"Intro.tga", 0.5f}, {"Outro.tga", 0.5f}}))
                << "the old picture under the new one";
        }
    }
    // The fifth update would reach 1.25 but the fade is held at 1, where the old picture is no
    // longer painted.
    EXPECT_EQ(fades, (std::vector<float>{0.25f, 0.5f, 0.75f, 1.0f, 1.0f}));
    EXPECT_EQ(painted(), (Painted{{"Outro.tga", 1.0f}}));
}

TEST_F(VideoNodeTest, FadeTimeZeroOrBelowShowsTheNewPictureAtOnce)
{
    for (float time : {0.0f, -1.0f})
    {
        video.fadeTime = time;
        // The name differs in each round because only a change of name starts a new picture. The
        // time step is 0, so a fade of 1 must come from the fade time and not from time passed.
        name.setString(&system, time == 0.0f ? "A" : "B");
        update(video, 0.0f);
        EXPECT_EQ(video.fade, 1.0f) << time;
        EXPECT_EQ(painted().size(), 1u) << time;
    }
}

TEST_F(VideoNodeTest, PlayOffShowsTheBackgroundAndLeavesTheFadeAlone)
{
    // Leaves the fade at 0.25, so the 0 seen after play goes off shows that switching to the
    // background resets it.
    update(video, 0.5f);
    play.value = 0.0f;
    update(video, 0.5f);
    EXPECT_EQ(video.fade, 0.0f);
    update(video, 0.5f);
    EXPECT_EQ(video.fade, 0.0f) << "no fade while the background shows";
    EXPECT_EQ(painted(), (Painted{{"Menu.tga", 1.0f}})) << "the name taken as it is, opaque";

    // A background named as the last video fetches nothing and shows the video picture.
    play.value = 1.0f;
    update(video, 0.5f);
    // The video's last name was also Intro, so the node sees no change and makes no lookup. The
    // picture stays Intro.tga, whereas a background looked up by this name would have been fetched
    // without the ending.
    background.setString(&system, "Intro");
    play.value = 0.0f;
    const int lookups = system.handleLookups;
    update(video, 0.5f);
    EXPECT_EQ(system.handleLookups, lookups);
    EXPECT_EQ(painted(), (Painted{{"Intro.tga", 1.0f}}));

    video.play = nullptr;
    // Without play data the node lets the chain go on but paints nothing.
    EXPECT_TRUE(update(video));
    EXPECT_TRUE(painted().empty());
}

class VariableTimeoutTest : public DataDrivenTest
{
protected:
    void SetUp() override
    {
        DataDrivenTest::SetUp();
        for (ActionNode* node : {static_cast<ActionNode*>(&first), static_cast<ActionNode*>(&second)})
        {
            auto* action = new ModifyVariableAction;
            action->variable = &runs;
            action->modifyValue = 1.0f;
            action->limitValue = 1000.0f;
            node->action = action;
        }
        // Both nodes read one period. The first counts time in its own elapsed field, the second
        // in the current data, so a test must reset both to start afresh.
        first.timeoutTime = second.timeoutTime = &timeout;
        second.currentTime = &current;
    }
    void TearDown() override
    {
        for (ActionNode* node : {static_cast<ActionNode*>(&first), static_cast<ActionNode*>(&second)})
        {
            // The counter is a member of the fixture, not a heap object, so it is detached before
            // the action's tree is released.
            static_cast<ModifyVariableAction*>(node->action)->variable = nullptr;
            Object::releaseTree(&system, &node->action);
        }
        DataDrivenTest::TearDown();
    }
    // The updates (1-based) on which the action ran.
    std::vector<int> firings(Node& node, int updates, float dt)
    {
        std::vector<int> out;
        for (int i = 1; i <= updates; ++i)
        {
            // A run shows as a change in the counter, so an update is listed once however often
            // the action ran in it.
            const float before = runs.value;
            EXPECT_TRUE(update(node, dt));
            if (runs.value != before) out.push_back(i);
        }
        return out;
    }

    FloatData runs{0.0f, nullptr}, timeout{1.0f, nullptr}, current{0.0f, nullptr};
    KvVariableTimeoutActionNode first;
    KvVariableTimeoutActionNode2 second;
};

TEST_F(VariableTimeoutTest, TheActionRunsEachTimeThePeriodReadNowHasPassed)
{
    struct Case
    {
        float timeout;
        std::vector<int> expected;
    };
    // Steps of 0.4 reach 1.2 on update 3, which passes the period of 1. Time then restarts from 0,
    // not from the 0.2 left over, so the next run is on update 6. A period of 0 or below has
    // passed on every update.
    for (const Case& c :
         {Case{1.0f, {3, 6}}, Case{0.0f, {1, 2, 3, 4, 5, 6}}, Case{-2.0f, {1, 2, 3, 4, 5, 6}}})
        for (Node* node : {static_cast<Node*>(&first), static_cast<Node*>(&second)})
        {
            timeout.value = c.timeout;
            first.elapsed = 0.0f;
            current.value = 0.0f;
            EXPECT_EQ(firings(*node, 6, 0.4f), c.expected)
                << node->getClassInfo()->getName() << " timeout " << c.timeout;
        }
    // The period is read every frame: shortening it fires at once.
    timeout.value = 10.0f;
    first.elapsed = 0.0f;
    // Two updates bring elapsed to 0.8, well short of 10. With the period cut to 0.5, the next
    // update reaches 1.2 and runs the action.
    EXPECT_TRUE(firings(first, 2, 0.4f).empty());
    timeout.value = 0.5f;
    EXPECT_EQ(firings(first, 1, 0.4f), std::vector<int>{1});
}

TEST_F(VariableTimeoutTest, CurrentTimeIsKeptInDataThatCanRestartThePeriod)
{
    firings(second, 2, 0.4f);
    EXPECT_FLOAT_EQ(current.value, 0.8f);
    // Without this reset the first of the next three updates would reach 1.2 and run the action;
    // from 0 it takes all three.
    current.value = 0.0f;
    EXPECT_EQ(firings(second, 3, 0.4f), std::vector<int>{3}) << "restarted from 0";
    // The node writes 0 back to the data when it runs the action.
    EXPECT_EQ(current.value, 0.0f);
}

TEST_F(VariableTimeoutTest, WithoutTheirDataTheyStopTheChainAndInputNeverRunsThem)
{
    FrameProbe after;
    first.setNext(&after);
    second.setNext(&after);
    // Each node lacks a different piece: the first has no period, the second has a period but
    // nowhere to keep its time.
    first.timeoutTime = nullptr;
    second.currentTime = nullptr;
    for (Node* node : {static_cast<Node*>(&first), static_cast<Node*>(&second)})
    {
        EXPECT_FALSE(update(*node)) << node->getClassInfo()->getName();
        // The nodes are action nodes, yet a Select press must neither be taken nor run the action,
        // which time alone may do.
        InputRecord press = makeRecord(InputButtonPress, float(ButtonSelect), 1.0f);
        EXPECT_FALSE(node->handleInput(&system, system.getFrame(), system.getState(), &press));
    }
    EXPECT_TRUE(after.updated.empty());
    EXPECT_EQ(runs.value, 0.0f);
    // The nodes are fixture members and outlive the local probe, so they must let go of it here.
    first.setNext(nullptr);
    second.setNext(nullptr);
}

TEST_F(VariableTimeoutTest, TheSecondClassListsItsOwnReferencesAfterTheAction)
{
    // The references stand in the order the class lists them, the inherited Action first and then
    // its own two. The counter has a name so that the test can find it after loading.
    const std::string source = R"GUI(vesk::quil::KvVariableTimeoutActionNode2 "Timer/Root" {
    Action = vesk::quil::ModifyVariableAction {
        Variable = vesk::quil::FloatData "Timer/Runs" {
        }
        Modify value = 1
        Limit value = 100
    }
    Current time = vesk::quil::FloatData "Timer/Current" {
    }
    Timeout time = vesk::quil::FloatData {
        Value = 1
    }
}
)GUI";
    std::vector<kv::guic::CompiledFile> files;
    std::string errors;
    ASSERT_TRUE(kv::guic::compileGuiSource(source, "Timer.guitext", "", files, errors)) << errors;
    // The compiled bytes go into the test system's file table, from which loadFile then reads them
    // by path.
    for (const kv::guic::CompiledFile& file : files)
        system.files[file.path] = file.bytes;
    ASSERT_TRUE(system.loadFile("Timer/Root", nullptr)) << system.logLines.text;
    for (int i = 0; i < 6; ++i)
        system.update(0.4f);
    auto* ran = dynamic_cast<FloatData*>(system.findNamedObject("Timer/Runs"));
    ASSERT_NE(ran, nullptr);
    // Six updates of 0.4 with a period of 1 run the action on updates 3 and 6.
    EXPECT_EQ(ran->value, 2.0f);
}
} // namespace
