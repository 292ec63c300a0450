// Effect bundles: their life, their inactive start, starting and stopping their children on
// messages, on the controlling player's inputs and in the depth window below the water,
// the activation walk up nested bundles, and the template's child events, console members
// and script writer.
#include "EffectsTestSupport.h"

#include "fx/FxModule.h"
#include "game/effects/EffectBundle.h"
#include "game/effects/Emitter.h"
#include "game/effects/EmitterTemplate.h"
#include "input/PlayerInputSnapshot.h"
#include "sound/OwningList.h"
#include "sound/SoundPatchGroup.h"
#include "support/LogCapture.h"
#include "world/NullTerrain.h"

using namespace vesk::tyr3;
using namespace vesk::tyr3::world;

namespace
{
// Each test starts with a particle template "spark" and an emitter template "smoke" that uses it.
// The scripts below refer to both by name.
class EffectBundles : public effectstest::EffectsFixture
{
protected:
    EffectBundles()
    {
        // The order counts: a created template becomes the active one, and the ObjectTemplate
        // lines after it act on that one. The last line therefore gives spark to smoke.
        run("ObjectTemplate.create Particle spark\n"
            "ObjectTemplate.create Emitter smoke\nObjectTemplate.template spark");
    }

    // A bundle template of its own with the script lines (after its create line).
    EffectBundleTemplate* bundleTemplate(const std::string& lines)
    {
        // The counter gives every template of a test its own name, fx1, fx2 and so on. After a
        // call, "made" still holds the number of the newest one, which LifeTimes uses to name it.
        const std::string name = "fx" + std::to_string(++made);
        run("ObjectTemplate.create EffectBundle " + name + "\n" + lines);
        return static_cast<EffectBundleTemplate*>(templates().findTemplate(name));
    }
    // An initialised bundle object of such a template.
    EffectBundle* bundle(const std::string& lines, const Vec3& at = Vec3())
    {
        EffectBundleTemplate* t = bundleTemplate(lines);
        auto* b = t ? static_cast<EffectBundle*>(t->createObject()) : nullptr;
        if (!b) return nullptr;
        // The position is set before init(), so the set-up already sees the final place.
        b->setAbsolutePosition(at);
        b->init();
        return b;
    }
    // The bundle's children in child order.
    static std::vector<IObject*> children(IObject* b)
    {
        std::vector<IObject*> out;
        // Tests index this list by the order of their addTemplate lines, so the sibling order must
        // follow that order.
        for (IObject* c = b->getFirstChild(); c; c = c->getNextSibling())
            out.push_back(c);
        return out;
    }
    static bool running(IObject* o)
    {
        // Both flags are needed: an object can take part in updates and still be disabled.
        return (o->flags & ObjectFlags::HasUpdate) && !(o->flags & ObjectFlags::IsDisabled);
    }
    static void updateWorld(int frames, float dt)
    {
        for (int i = 0; i < frames; ++i)
            objects().update(dt, 0, 0);
    }
    testsupport::LogCapture log;
    int made = 0;
};

TEST_F(EffectBundles, LifeTimes)
{
    // The default life of one second ends in the update in which it runs out.
    EffectBundle* b = bundle("");
    ASSERT_NE(b, nullptr);
    // The id is kept because the object is gone once its life ends. Looking it up by id avoids
    // touching the old pointer.
    const u32 id = b->getObjectId();
    EXPECT_TRUE(running(b));
    // Three frames of 0.25 make 0.75 seconds, still short of the default life of 1. The fourth
    // frame reaches exactly 1.0, as 0.25 has no rounding error in a float.
    updateWorld(3, 0.25f);
    EXPECT_NE(objects().getObjectById(id), nullptr);
    updateWorld(1, 0.25f);
    EXPECT_EQ(objects().getObjectById(id), nullptr);

    // Unlimited without a depth window: inactive, no countdown, until an emitter inside starts.
    EffectBundle* waiting =
        bundle("ObjectTemplate.timeToLive CRD_NONE/0/0/0\nObjectTemplate.addTemplate smoke");
    ASSERT_NE(waiting, nullptr);
    EXPECT_TRUE(waiting->flags & ObjectFlags::IsDisabled);
    EXPECT_FLOAT_EQ(waiting->getTimeLeft(), 0.0f);
    // Message 0 starts the emitter inside, and the emitter's start in turn enables the bundle and
    // raises its count to 1.
    waiting->handleMessage(0, 0);
    EXPECT_FALSE(waiting->flags & ObjectFlags::IsDisabled);
    EXPECT_EQ(waiting->getActivationCount(), 1u);
    EXPECT_TRUE(running(children(waiting).at(0)));

    // A negative life: half a second at the top, unlimited inside a parent.
    EffectBundle* orphan = bundle("ObjectTemplate.timeToLive CRD_NONE/-3/0/0");
    ASSERT_NE(orphan, nullptr);
    EXPECT_FLOAT_EQ(orphan->getTimeLeft(), 0.5f);
    EXPECT_TRUE(running(orphan));
    // "made" still names the template of the orphan above, so the same template is now tried
    // inside a parent.
    run("ObjectTemplate.create Bundle holder\nObjectTemplate.addTemplate fx" + std::to_string(made));
    IObject* holder = templates().findTemplate("holder")->createObject();
    holder->init();
    auto* kept = dynamic_cast<EffectBundle*>(holder->getFirstChild());
    ASSERT_NE(kept, nullptr);
    // Inside a parent the drawn value stays as it is, -3, instead of being replaced by half a
    // second.
    EXPECT_FLOAT_EQ(kept->getTimeLeft(), -3.0f);
}

TEST_F(EffectBundles, StartAndStopReachTheChildren)
{
    EffectBundle* b = bundle("ObjectTemplate.timeToLive CRD_NONE/0/0/0\n"
                             "ObjectTemplate.addTemplate smoke\nObjectTemplate.addTemplate smoke");
    ASSERT_NE(b, nullptr);
    const std::vector<IObject*> kids = children(b);
    ASSERT_EQ(kids.size(), 2u);
    EXPECT_FALSE(running(kids[0]) || running(kids[1]));
    // Message 0 starts the children and message 1 stops them.
    b->handleMessage(0, 0);
    EXPECT_TRUE(running(kids[0]) && running(kids[1]));
    EXPECT_EQ(b->getActivationCount(), 2u); // one for each emitter that started
    b->handleMessage(1, 0);
    EXPECT_FALSE(running(kids[0]) || running(kids[1]));
    // Emitter children that start at creation start the bundle when it is set up.
    run("ObjectTemplate.create Emitter eager\nObjectTemplate.template spark\nObjectTemplate.startAtCreation "
        "1\n"
        "ObjectTemplate.lodDistance 120");
    EffectBundle* started = bundle("ObjectTemplate.addTemplate eager\nObjectTemplate.addTemplate smoke");
    ASSERT_NE(started, nullptr);
    // Only eager starts by itself. Its start activates the bundle, which then starts its other
    // child too, so smoke must be running as well.
    for (IObject* c : children(started))
        EXPECT_TRUE(running(c));
    // Their farthest lodDistance becomes the distance the bundles are culled at.
    auto* visible = interfaceCast<IVisibleDistanceTemplate>(
        started->getTemplate()->queryInterface(IVisibleDistanceTemplate::IID));
    ASSERT_NE(visible, nullptr);
    EXPECT_FLOAT_EQ(visible->getVisibleDistance(), 300.0f); // smoke's default beats eager's 120
}

TEST_F(EffectBundles, PlayerInputsStartAndStopTheirChildren)
{
    // Child 0 starts on fire and would stop on it too (start wins); child 1 stops on fire;
    // child 2 starts on action and stops on use.
    EffectBundle* b = bundle("ObjectTemplate.timeToLive CRD_NONE/0/0/0\n"
                             "ObjectTemplate.addTemplate smoke\nObjectTemplate.setStartOnEffects 1\n"
                             "ObjectTemplate.setStopOnEffects 1\n"
                             "ObjectTemplate.addTemplate smoke\nObjectTemplate.setStopOnEffects 1\n"
                             "ObjectTemplate.addTemplate smoke\nObjectTemplate.setStartOnEffects 2\n"
                             "ObjectTemplate.setStopOnEffects 4");
    ASSERT_NE(b, nullptr);
    const std::vector<IObject*> kids = children(b);
    ASSERT_EQ(kids.size(), 3u);
    // Child 1 has a stop event but no start event, so it is started by hand to give the fire input
    // something to stop.
    kids[1]->handleMessage(0, 0);

    // Every call builds a fresh snapshot, so no earlier press carries over. All three inputs are
    // mapped each time, which leaves the value as the only thing that decides.
    auto press = [&](io::PlayerInputId id, float value)
    {
        io::PlayerInputSnapshot input;
        input.mappedMask = (1ull << io::c_PIFire) | (1ull << io::c_PIAction) | (1ull << io::c_PIUse);
        input.values[id] = value;
        b->handleInput(nullptr, &input, 0.01f);
    };
    // The threshold itself is not enough: at 0.5 child 0 stays off and child 1 keeps running.
    press(io::c_PIFire, 0.5f); // not above one half
    EXPECT_FALSE(running(kids[0]));
    EXPECT_TRUE(running(kids[1]));
    // Child 0 has the fire bit in both masks. Holding the input must not make it flip from one
    // frame to the next, as the start wins in each of them.
    for (int frame = 0; frame < 2; ++frame) // held: the same every frame
    {
        press(io::c_PIFire, 1.0f);
        EXPECT_TRUE(running(kids[0]));
        EXPECT_FALSE(running(kids[1]));
        EXPECT_FALSE(running(kids[2]));
    }
    // Action is bit 2 and use is bit 4 in the masks, so these two presses start and then stop
    // child 2.
    press(io::c_PIAction, 1.0f);
    EXPECT_TRUE(running(kids[2]));
    press(io::c_PIUse, 1.0f);
    EXPECT_FALSE(running(kids[2]));
    // An unmapped input does nothing, whatever its value.
    kids[1]->handleMessage(0, 0);
    // The mask is left unset here, so the full value of 1 must not stop child 1, which fire
    // stopped above.
    io::PlayerInputSnapshot unmapped;
    unmapped.values[io::c_PIFire] = 1.0f;
    b->handleInput(nullptr, &unmapped, 0.01f);
    EXPECT_TRUE(running(kids[1]));
}

// Message 2 is bit 8, message 3 is 16, message 4 is 32 and message 5 is 64. The first child thus
// starts on 2 and stops on 5, and the second starts on 4 and stops on 3.
TEST_F(EffectBundles, VehicleMessagesStartAndStopTheirChildren)
{
    // Message m is bit 8 << (m - 2).
    EffectBundle* b = bundle("ObjectTemplate.timeToLive CRD_NONE/0/0/0\n"
                             "ObjectTemplate.addTemplate smoke\nObjectTemplate.setStartOnEffects 8\n"
                             "ObjectTemplate.setStopOnEffects 64\n"
                             "ObjectTemplate.addTemplate smoke\nObjectTemplate.setStartOnEffects 32\n"
                             "ObjectTemplate.setStopOnEffects 16");
    ASSERT_NE(b, nullptr);
    const std::vector<IObject*> kids = children(b);
    ASSERT_EQ(kids.size(), 2u);
    struct Step
    {
        u32 message;
        bool first, second; // running afterwards
    };
    // Each step builds on the state left by the one before, so the order matters: message 3 stops
    // the second child only because message 4 has started it.
    for (const Step s :
         {Step{2, true, false}, Step{4, true, true}, Step{3, true, false}, Step{5, false, false}})
    {
        SCOPED_TRACE(s.message);
        b->handleMessage(s.message, 7);
        EXPECT_EQ(running(kids[0]), s.first);
        EXPECT_EQ(running(kids[1]), s.second);
    }
}

TEST_F(EffectBundles, TheDepthWindowBelowTheWater)
{
    RefPtr<geom::NullTerrain> water(new geom::NullTerrain);
    water->setWaterLevel(10.0f);
    // The scope is declared after the terrain and so ends before it, which means the terrain
    // outlives its time as the current one.
    geom::ScopedCurrentTerrain scope(water.get());
    EffectBundle* b = bundle("ObjectTemplate.timeToLive CRD_NONE/0/0/0\n"
                             "ObjectTemplate.minDistanceUnderWaterSurface 0\n"
                             "ObjectTemplate.maxDistanceUnderWaterSurface 5\n"
                             "ObjectTemplate.addTemplate smoke",
                             Vec3(0.0f, 12.0f, 0.0f));
    ASSERT_NE(b, nullptr);
    IObject* smoke = children(b).at(0);
    EXPECT_TRUE(running(b)); // a window keeps the bundle updating
    // With the water at 10 and a window from 0 to 5 below it, the heights 5 to 10 are inside, both
    // ends included. Height 8 is 2 deep and inside, 4 is 6 deep and outside, and 11 is above the
    // surface.
    struct Step
    {
        float height;
        bool inside;
    };
    for (const Step s : {Step{12.0f, false}, Step{8.0f, true}, Step{4.0f, false}, Step{5.0f, true},
                         Step{11.0f, false}, Step{10.0f, true}})
    {
        SCOPED_TRACE(s.height);
        b->setAbsolutePosition(Vec3(0.0f, s.height, 0.0f));
        // The object is moved first and then updated once, so that the update judges the new
        // height.
        updateWorld(1, 0.1f);
        EXPECT_EQ(b->isInWindow(), s.inside);
        EXPECT_EQ(running(smoke), s.inside);
        // Start and stop from outside are ignored while the window is on.
        b->handleMessage(s.inside ? 1 : 0, 0);
        EXPECT_EQ(running(smoke), s.inside);
    }
    // Nor does an emitter inside activate a bundle with a window.
    EXPECT_EQ(b->getActivationCount(), 0u);
}

TEST_F(EffectBundles, ActivationWalksUpToTheFirstBundleWithAWindow)
{
    // The inner template is made once and used in both cases, so only the window of the outer
    // bundle differs.
    EffectBundleTemplate* inner = bundleTemplate("ObjectTemplate.timeToLive CRD_NONE/0/0/0\n"
                                                 "ObjectTemplate.addTemplate smoke");
    ASSERT_NE(inner, nullptr);
    struct Case
    {
        const char* outerWindow;
        u32 outerCount;
    };
    // Without a window the start is counted in both bundles. A single distance line is enough to
    // give the outer bundle a window, and its count then stays 0 while the middle one still gets
    // 1.
    for (const Case c : {Case{"", 1}, Case{"ObjectTemplate.minDistanceUnderWaterSurface 0\n", 0}})
    {
        SCOPED_TRACE(c.outerWindow);
        EffectBundle* outer = bundle(std::string("ObjectTemplate.timeToLive CRD_NONE/0/0/0\n") +
                                     c.outerWindow + "ObjectTemplate.addTemplate " + inner->getName());
        ASSERT_NE(outer, nullptr);
        auto* middle = dynamic_cast<EffectBundle*>(outer->getFirstChild());
        ASSERT_NE(middle, nullptr);
        // The emitter is started directly and not through a bundle, so the counts can only come
        // from the walk upwards.
        middle->getFirstChild()->handleMessage(0, 0);
        EXPECT_EQ(middle->getActivationCount(), 1u);
        EXPECT_FALSE(middle->flags & ObjectFlags::IsDisabled);
        EXPECT_EQ(outer->getActivationCount(), c.outerCount);
    }
}

TEST_F(EffectBundles, NothingWhileParticlesAreOff)
{
    // The mask 9 is 1 for fire plus 8 for message 2. With the plain start message the child has
    // three ways to start, and each is tried while particles are off.
    EffectBundle* b = bundle("ObjectTemplate.timeToLive CRD_NONE/0/0/0\n"
                             "ObjectTemplate.addTemplate smoke\nObjectTemplate.setStartOnEffects 9");
    ASSERT_NE(b, nullptr);
    IObject* smoke = children(b).at(0);
    io::PlayerInputSnapshot fire;
    fire.mappedMask = 1ull << io::c_PIFire;
    fire.values[io::c_PIFire] = 1.0f;
    fx::setParticlesDisabled(true);
    b->handleMessage(0, 0);
    b->handleMessage(2, 0);
    b->handleInput(nullptr, &fire, 0.01f);
    // The switch is global, so it is turned back on before the first check and no later test
    // inherits it.
    fx::setParticlesDisabled(false);
    EXPECT_FALSE(running(smoke));
    // The same input now starts the child, which shows that the switch alone held it back.
    b->handleInput(nullptr, &fire, 0.01f);
    EXPECT_TRUE(running(smoke));
}

TEST_F(EffectBundles, EachBundleTakesTheTemplatesSounds)
{
    // This reader touches no files: it answers every script with an empty list and counts the
    // calls, so the test can tell when scripts are read.
    struct Reader final : ISoundScriptReader
    {
        std::unique_ptr<SoundScriptContainer> readSoundScript(const std::string&) override
        {
            ++reads;
            return sound::newOwningList();
        }
        void setVariable(const std::string&, const std::string&) override {}
        int reads = 0;
    } reader;
    ISoundScriptReader* savedReader = soundScriptReader();
    setSoundScriptReader(&reader);
    ASSERT_TRUE(sound::createSoundMemoryPool());
    // A template without sound scripts gives its bundles no sound container, so getSound() answers
    // null.
    EffectBundle* quiet = bundle("");
    ASSERT_NE(quiet, nullptr);
    EXPECT_EQ(quiet->getSound(), nullptr);
    EffectBundleTemplate* t = bundleTemplate("ObjectTemplate.loadSoundScript engine.ssc\n"
                                             "ObjectTemplate.loadSoundScript tracks.ssc");
    ASSERT_NE(t, nullptr);
    // Both scripts are read as soon as their console lines run, before an object exists.
    EXPECT_EQ(reader.reads, 2);
    // Pre-caching loads the sounds without making an object or reading the files again.
    const std::size_t before = objects().getObjects()->size();
    t->precacheObject();
    EXPECT_EQ(objects().getObjects()->size(), before);
    EXPECT_EQ(reader.reads, 2);
    auto* b = static_cast<EffectBundle*>(t->createObject());
    ASSERT_NE(b, nullptr);
    ASSERT_NE(b->getSound(), nullptr);
    // One entry for each loadSoundScript line.
    EXPECT_EQ(b->getSound()->size(), 2u);
    b->setSoundValues(3, 4);
    b->handleMessage(0, 0);
    // The objects go while the counting reader is still set. Then the former reader is put back,
    // since "reader" is a local of this test and ends with it.
    objects().removeAllObjects();
    setSoundScriptReader(savedReader);
}

TEST_F(EffectBundles, ChildEventMembersActOnTheTemplatesOwnCurrentChild)
{
    EffectBundleTemplate* a =
        bundleTemplate("ObjectTemplate.addTemplate smoke\nObjectTemplate.addTemplate smoke");
    ASSERT_NE(a, nullptr);
    // A second template without children: the members find no current child there, and
    // the first template's children stay as they were.
    EffectBundleTemplate* b = bundleTemplate("ObjectTemplate.setStartOnEffects 3");
    ASSERT_NE(b, nullptr);
    // -1 means that there is no current child, so the setter in the script had nothing to act on
    // and the getter answers 0.
    EXPECT_EQ(b->getCurrentChild(), -1);
    EXPECT_EQ(run("ObjectTemplate.getStartOnEffects"), "0");
    EXPECT_EQ(a->getEffectChild(1)->startOnEffects, 0u);
    // Back on the first: without an index its last child, with one that child only.
    templates().setActiveTemplate(a);
    // The second number is the child index: the 3 goes to the last child, and the 12 goes to child
    // 0 only.
    run("ObjectTemplate.setStartOnEffects 3\nObjectTemplate.setStopOnEffects 12 0");
    EXPECT_EQ(a->getEffectChild(1)->startOnEffects, 3u);
    EXPECT_EQ(a->getEffectChild(0)->startOnEffects, 0u);
    EXPECT_EQ(a->getEffectChild(0)->stopOnEffects, 12u);
    EXPECT_EQ(run("ObjectTemplate.getStartOnEffects"), "3");
    EXPECT_EQ(run("ObjectTemplate.getStopOnEffects 0"), "12");
    // Outside the list: nothing set, 0 answered.
    run("ObjectTemplate.setStartOnEffects 5 2\nObjectTemplate.setStartOnEffects 5 -1");
    EXPECT_EQ(run("ObjectTemplate.getStartOnEffects 2"), "0");
    EXPECT_EQ(a->getEffectChild(1)->startOnEffects, 3u);
    // setActiveTemplate moves this template's current child too.
    run("ObjectTemplate.setActiveTemplate 0\nObjectTemplate.setStartOnEffects 1");
    EXPECT_EQ(a->getEffectChild(0)->startOnEffects, 1u);
    // Materials a suspension runs the bundle on.
    run("ObjectTemplate.addWorkOnMaterial 3\nObjectTemplate.addWorkOnMaterial 7");
    auto* materials = interfaceCast<IEffectMaterials>(a->queryInterface(IEffectMaterials::IID));
    ASSERT_NE(materials, nullptr);
    // The materials form a list and not a range: 4 lies between 3 and 7 but was not added.
    EXPECT_TRUE(materials->worksOnMaterial(7));
    EXPECT_FALSE(materials->worksOnMaterial(4));
}

TEST_F(EffectBundles, ScriptWriterWritesTheLifeOnce)
{
    // The create line is checked and cut off because its name holds the running number. If it is
    // missing, the text comes back with a mark in front, so the comparison fails and shows what
    // was printed.
    auto ownLines = [&](EffectBundleTemplate* t)
    {
        const std::string text = printed(t);
        const std::string header = "ObjectTemplate.create EffectBundle " + t->getName() + "\n";
        return text.rfind(header, 0) == 0 ? text.substr(header.size()) : "(header missing) " + text;
    };
    // Without children the life is still written, once.
    EXPECT_EQ(ownLines(bundleTemplate("")), "ObjectTemplate.timeToLive CRD_NONE/1/0/0\n");
    const std::string lines = ownLines(bundleTemplate("ObjectTemplate.addTemplate smoke\n"
                                                      "ObjectTemplate.setStartOnEffects 9\n"
                                                      "ObjectTemplate.addTemplate smoke\n"
                                                      "ObjectTemplate.setStopOnEffects 64\n"
                                                      "ObjectTemplate.timeToLive CRD_UNIFORM/2/3/0\n"
                                                      "ObjectTemplate.minDistanceUnderWaterSurface 0.5\n"
                                                      "ObjectTemplate.addWorkOnMaterial 3\n"
                                                      "ObjectTemplate.addWorkOnMaterial 7"));
    const std::string ruler = "rem -------------------------------------\n";
    // Only masks that were set are written, so the first child has no stop line and the second no
    // start line. The maximum distance was not given and does not appear. The ruler lines enclose
    // the children, which is why the childless template above prints none.
    EXPECT_EQ(lines, ruler +
                         "ObjectTemplate.addTemplate smoke\n"
                         "ObjectTemplate.setStartOnEffects 9\n"
                         "ObjectTemplate.addTemplate smoke\n"
                         "ObjectTemplate.setStopOnEffects 64\n" +
                         ruler +
                         "ObjectTemplate.timeToLive CRD_UNIFORM/2/3/0\n"
                         "ObjectTemplate.minDistanceUnderwaterSurface 0.5\n"
                         "ObjectTemplate.addWorkOnMaterial 3\n"
                         "ObjectTemplate.addWorkOnMaterial 7\n");
}

// The printed script must make an equal template when it is run. This also proves that the console
// reads the writer's spelling "minDistanceUnderwaterSurface", which differs from the one in the
// scripts here.
TEST_F(EffectBundles, ScriptsRunAgainToTheSameText)
{
    EffectBundleTemplate* t = bundleTemplate("ObjectTemplate.addTemplate smoke\n"
                                             "ObjectTemplate.setPosition 1/2/3\n"
                                             "ObjectTemplate.setStartOnEffects 1\n"
                                             "ObjectTemplate.setStopOnEffects 6\n"
                                             "ObjectTemplate.addTemplate spark\n"
                                             "ObjectTemplate.setStartOnEffects 40\n"
                                             "ObjectTemplate.timeToLive CRD_NORMAL/4/1/1\n"
                                             "ObjectTemplate.minDistanceUnderWaterSurface 1\n"
                                             "ObjectTemplate.maxDistanceUnderWaterSurface 6.5\n"
                                             "ObjectTemplate.addWorkOnMaterial 12");
    ASSERT_NE(t, nullptr);
    const std::string first = printed(t);
    std::string again = first;
    const std::string name = t->getName();
    // The search includes the space before the name and the line end after it, so it finds the
    // whole name in the create line. The two extra characters in the length cover them. The new
    // name keeps the copy apart from the template that still exists.
    again.replace(again.find(" " + name + "\n"), name.size() + 2, " " + name + "_again\n");
    run(again);
    IObjectTemplate* copy = templates().findTemplate(name + "_again");
    ASSERT_NE(copy, nullptr);
    // The copy is compared with the renamed text, as its create line carries the new name.
    EXPECT_EQ(printed(copy), again);
}
} // namespace
