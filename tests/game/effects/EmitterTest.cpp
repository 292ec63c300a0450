// Emitter objects: starting and stopping, the emission rate over frames, where and how
// turned the emitted objects appear, the start delay, the cycle's end, emitting only while
// seen and not suppressed, and the cap that keeps an absurd rate from flooding the world.
#include "EffectsTestSupport.h"

#include "KVMainNewRend/Setup.h"
#include "KVMainNewRend/StatisticsOverlay.h"
#include "fx/FxModule.h"
#include "game/effects/Emitter.h"
#include "game/effects/EmitterTemplate.h"
#include "game/effects/Particle.h"
#include "support/LogCapture.h"
#include "world/NullTerrain.h"
#include "world/ObjectTreeSearch.h"

#include <algorithm>
#include <cmath>
#include <optional>

using namespace vesk::tyr3;
using namespace vesk::tyr3::world;

namespace
{
constexpr float Frame = 0.01f; // 100 frames per second

class Emitters : public effectstest::EffectsFixture
{
protected:
    Emitters() { run("ObjectTemplate.create Particle spark"); } // lives 10 s

    // An emitter of sparks with the settings (a template of its own, named in
    // emitterName), placed and initialised (not started).
    Emitter* makeEmitter(const std::string& settings, const Vec3& at = Vec3())
    {
        emitterName = "sparks" + std::to_string(++emitterTemplates);
        run("ObjectTemplate.create Emitter " + emitterName + "\nObjectTemplate.template spark\n" + settings);
        IObjectTemplate* t = templates().findTemplate(emitterName);
        auto* e = t ? static_cast<Emitter*>(t->createObject()) : nullptr;
        if (!e) return nullptr;
        e->setAbsolutePosition(at);
        e->init();
        return e;
    }
    // Frames of the world, the emitter drawn at that distance before each one (none: not drawn).
    void frames(Emitter* e, int count, float dt = Frame, std::optional<float> drawnAt = 10.0f)
    {
        for (int i = 0; i < count; ++i)
        {
            if (drawnAt) e->prepareDraw(dt, *drawnAt);
            objects().update(dt, 0, 0);
        }
    }
    // The live particles, oldest first.
    static std::vector<IObject*> sparks()
    {
        std::vector<IObject*> out;
        for (const auto& [id, o] : *objects().getObjects())
            if (objectClassId(o) == ParticleTemplate::ClassId && !o->isRemoved()) out.push_back(o);
        return out;
    }
    static bool running(IObject* o)
    {
        return (o->flags & ObjectFlags::HasUpdate) && !(o->flags & ObjectFlags::IsDisabled);
    }
    testsupport::LogCapture log; // particles find no physics node manager here
    std::string emitterName;
    int emitterTemplates = 0;
};

TEST_F(Emitters, TenPerSecondForASecondShowsAboutTenParticles)
{
    Emitter* e = makeEmitter("ObjectTemplate.intensity CRD_NONE/10/0/0");
    ASSERT_NE(e, nullptr);
    EXPECT_TRUE(e->flags & ObjectFlags::IsDisabled); // inactive until started
    const i32 before = kv::currentParticleCount();
    e->handleMessage(EmitterMessage::Start, 0);
    EXPECT_TRUE(running(e));
    frames(e, 100);
    const i32 made = i32(sparks().size());
    EXPECT_GE(made, 10);
    EXPECT_LE(made, 11);
    EXPECT_EQ(kv::currentParticleCount() - before, made);
}

TEST_F(Emitters, RatesFollowIntensityCurveSpeedAndScale)
{
    struct Case
    {
        const char* settings;
        float intensityScale;
        int atLeast, atMost; // particles after one second
    };
    const Case cases[] = {
        {"ObjectTemplate.intensity CRD_NONE/20/0/0", 1.0f, 20, 21},
        {"ObjectTemplate.intensity CRD_NONE/10/0/0", 2.0f, 20, 21},
        // A negative rate emits at its size.
        {"ObjectTemplate.intensity CRD_NONE/-10/0/0", 1.0f, 10, 11},
        // No rate: one emission, then one per 100 seconds.
        {"ObjectTemplate.intensity CRD_NONE/0/0/0", 1.0f, 1, 1},
        // The curve halves the rate over the whole cycle.
        {"ObjectTemplate.intensity CRD_NONE/20/0/0\nObjectTemplate.intensityOverTime 0/0.5", 1.0f, 10, 11},
        // A root at rest under speed scaling gives no rate.
        {"ObjectTemplate.intensity CRD_NONE/20/0/0\nObjectTemplate.intensityAtSpeed 20", 1.0f, 1, 1},
        // A rate that is not a number counts as 100 a second.
        {"ObjectTemplate.intensity CRD_NONE/1e38/0/0\nObjectTemplate.intensityOverTime 0/10", 1.0f, 100, 101},
    };
    kv::Setup* savedSetup = kv::theSetup;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.settings);
        objects().removeAllObjects();
        std::optional<kv::Setup> setup;
        if (c.intensityScale != 1.0f)
        {
            setup.emplace();
            setup->intensityScale = c.intensityScale;
        }
        Emitter* e = makeEmitter(c.settings);
        ASSERT_NE(e, nullptr);
        e->handleMessage(EmitterMessage::Start, 0);
        frames(e, 100);
        const int made = int(sparks().size());
        EXPECT_GE(made, c.atLeast);
        EXPECT_LE(made, c.atMost);
    }
    kv::theSetup = savedSetup;
}

TEST_F(Emitters, OneUpdatePlacesItsEmissionsAlongThePathAndTurnsThemInTurn)
{
    // Five due in one update of 0.5 s, the emitter having moved one unit along x since the
    // start; each object flies forward (z) at 1 unit a second and turns 10 degrees more.
    Emitter* e = makeEmitter("ObjectTemplate.intensity CRD_NONE/10/0/0\n"
                             "ObjectTemplate.positionalSpeedInDof CRD_NONE/1/0/0\n"
                             "ObjectTemplate.startRotation CRD_NONE/10/0/0");
    ASSERT_NE(e, nullptr);
    e->handleMessage(EmitterMessage::Start, 0);
    e->setAbsolutePosition(Vec3(1.0f, 0.0f, 0.0f));
    frames(e, 1, 0.5f);
    std::vector<IObject*> made = sparks();
    ASSERT_EQ(made.size(), 5u);
    for (std::size_t i = 0; i < made.size(); ++i)
    {
        SCOPED_TRACE(i);
        const float t = 0.1f * float(i);
        const Mat4& m = *made[i]->getAbsoluteMatrix();
        EXPECT_NEAR(m.rows[3].x, t / 0.5f, 1e-4f);
        EXPECT_NEAR(m.rows[3].z, t, 1e-4f);
        // Turned about forward: the right axis lies (10 (i + 1)) degrees off x.
        const float turned = std::atan2(std::fabs(m.rows[0].y), m.rows[0].x) * 180.0f / 3.14159265f;
        EXPECT_NEAR(turned, 10.0f * float(i + 1), 1e-2f);
    }
    // The next update starts again from the emitter's own orientation.
    frames(e, 1, 0.1f);
    made = sparks();
    ASSERT_EQ(made.size(), 6u);
    EXPECT_NEAR(std::atan2(std::fabs(made[5]->getAbsoluteMatrix()->rows[0].y),
                           made[5]->getAbsoluteMatrix()->rows[0].x) *
                    180.0f / 3.14159265f,
                10.0f, 1e-2f);
}

TEST_F(Emitters, TheRestOfTheFrameAfterTheDelayCounts)
{
    Emitter* e =
        makeEmitter("ObjectTemplate.intensity CRD_NONE/10/0/0\nObjectTemplate.delay CRD_NONE/0.25/0/0");
    ASSERT_NE(e, nullptr);
    e->handleMessage(EmitterMessage::Start, 0);
    frames(e, 1, 0.2f);
    EXPECT_NEAR(e->getDelayLeft(), 0.05f, 1e-6f);
    EXPECT_EQ(sparks().size(), 0u);
    frames(e, 1, 0.3f);
    EXPECT_FLOAT_EQ(e->getDelayLeft(), 0.0f);
    EXPECT_NEAR(e->getAge(), 0.25f, 1e-6f); // 0.3 s less the 0.05 s of delay
    EXPECT_EQ(sparks().size(), 3u);         // due at 0, 0.1 and 0.2
}

TEST_F(Emitters, TheEndOfACycle)
{
    // Without a parent a finished emitter goes; under a parent it stays, inactive.
    Emitter* alone = makeEmitter("ObjectTemplate.timeToLive CRD_NONE/0.5/0/0");
    ASSERT_NE(alone, nullptr);
    alone->handleMessage(EmitterMessage::Start, 0);
    const u32 aloneId = alone->getObjectId();
    frames(alone, 40);
    EXPECT_FALSE(alone->isRemoved());
    for (int i = 0; i < 20; ++i)
        objects().update(Frame, 0, 0);
    EXPECT_EQ(objects().getObjectById(aloneId), nullptr);

    makeEmitter("ObjectTemplate.timeToLive CRD_NONE/0.5/0/0");
    run("ObjectTemplate.create Bundle holder\nObjectTemplate.addTemplate " + emitterName);
    IObject* holder = templates().findTemplate("holder")->createObject();
    holder->init();
    auto* child = static_cast<Emitter*>(holder->getFirstChild());
    ASSERT_NE(child, nullptr);
    child->handleMessage(EmitterMessage::Start, 0);
    frames(child, 60);
    EXPECT_FALSE(child->isRemoved());
    EXPECT_TRUE(child->flags & ObjectFlags::IsDisabled);
    EXPECT_FALSE(child->flags & ObjectFlags::HasUpdate);

    // A looping emitter with no life restarts every update with a hundredth of a second.
    Emitter* loop = makeEmitter("ObjectTemplate.looping 1\nObjectTemplate.timeToLive CRD_NONE/0/0/0");
    ASSERT_NE(loop, nullptr);
    loop->handleMessage(EmitterMessage::Start, 0);
    EXPECT_FLOAT_EQ(loop->getLifeTime(), 0.0f);
    frames(loop, 1);
    EXPECT_FLOAT_EQ(loop->getLifeTime(), 0.01f);
    EXPECT_FLOAT_EQ(loop->getAge(), 0.0f);
    frames(loop, 3, 0.02f);
    EXPECT_TRUE(running(loop));
    // Stopping a looping emitter keeps it, ready for the next start.
    loop->handleMessage(EmitterMessage::Stop, 0);
    EXPECT_FALSE(loop->isRemoved());
    EXPECT_TRUE(loop->flags & ObjectFlags::IsDisabled);
    loop->handleMessage(EmitterMessage::Start, 0);
    EXPECT_TRUE(running(loop));
}

TEST_F(Emitters, StartsThatDoNotComeOff)
{
    // A start probability of 0 never starts; an unknown template neither.
    Emitter* never = makeEmitter("ObjectTemplate.startProbability 0");
    ASSERT_NE(never, nullptr);
    never->handleMessage(EmitterMessage::Start, 0);
    EXPECT_FALSE(running(never));
    Emitter* nameless = makeEmitter("ObjectTemplate.template nothing_of_that_name");
    ASSERT_NE(nameless, nullptr);
    nameless->handleMessage(EmitterMessage::Start, 0);
    EXPECT_FALSE(running(nameless));
    EXPECT_EQ(nameless->getEmittedTemplate(), nullptr);
    // startAtCreation starts a top-level emitter in init.
    Emitter* eager = makeEmitter("ObjectTemplate.startAtCreation 1");
    ASSERT_NE(eager, nullptr);
    EXPECT_TRUE(running(eager));
    // Other messages do nothing.
    never->handleMessage(2, 0);
    EXPECT_FALSE(running(never));
}

TEST_F(Emitters, EmitsOnlyWhileSeenAndNotSuppressed)
{
    struct Case
    {
        const char* settings;
        float viewSelector;
        std::optional<float> drawnAt;
        bool emits;
    };
    const Case cases[] = {
        {"", -1.0f, 10.0f, true},
        {"", -1.0f, std::nullopt, false}, // never drawn
        {"", -1.0f, 301.0f, false},       // beyond lodDistance 300
        {"", -1.0f, 300.0f, true},
        {"ObjectTemplate.showInFirstPerson 1", -1.0f, 10.0f, false},
        {"ObjectTemplate.showInThirdPerson 1", -1.0f, 10.0f, true},
        // Seen in first person (a positive field of view): the third-person flag applies.
        {"ObjectTemplate.showInThirdPerson 1", 0.45f, 10.0f, false},
        {"ObjectTemplate.showInFirstPerson 1", 0.45f, 10.0f, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.settings) + " drawn " +
                     (c.drawnAt ? std::to_string(*c.drawnAt) : "never"));
        objects().removeAllObjects();
        Emitter* e = makeEmitter(std::string("ObjectTemplate.intensity CRD_NONE/10/0/0\n") + c.settings);
        ASSERT_NE(e, nullptr);
        e->setViewSelector(c.viewSelector);
        e->handleMessage(EmitterMessage::Start, 0);
        frames(e, 50, Frame, c.drawnAt);
        EXPECT_EQ(!sparks().empty(), c.emits);
    }
}

TEST_F(Emitters, AHiddenEmitterKeepsAtMostAShortBacklog)
{
    Emitter* e = makeEmitter("ObjectTemplate.intensity CRD_NONE/10/0/0");
    ASSERT_NE(e, nullptr);
    e->handleMessage(EmitterMessage::Start, 0);
    frames(e, 300, Frame, std::nullopt); // three seconds unseen
    EXPECT_TRUE(sparks().empty());
    EXPECT_GE(e->getNextEmitTime() + 1.5f, e->getAge() - 1e-4f);
    frames(e, 1);
    const std::size_t burst = sparks().size();
    EXPECT_GE(burst, 10u);
    EXPECT_LE(burst, 16u); // at most a second and a half at once
}

TEST_F(Emitters, AnAbsurdRateIsCappedPerUpdate)
{
    struct Case
    {
        const char* rate;
        std::size_t afterTwoUpdates;
    };
    // At the larger rates the second update's step no longer moves the schedule on: one
    // emission, then it jumps to now.
    const std::size_t cap = Emitter::MaxEmissionsPerUpdate;
    for (const Case c : {Case{"1e6", 2 * cap}, Case{"1e30", cap + 1}, Case{"3e38", cap + 1}})
    {
        const char* rate = c.rate;
        SCOPED_TRACE(rate);
        objects().removeAllObjects();
        log.clear();
        Emitter* e = makeEmitter(std::string("ObjectTemplate.intensity CRD_NONE/") + rate + "/0/0");
        ASSERT_NE(e, nullptr);
        e->handleMessage(EmitterMessage::Start, 0);
        frames(e, 2);
        EXPECT_EQ(sparks().size(), c.afterTwoUpdates);
        EXPECT_EQ(e->getNextEmitTime(), e->getAge());
        // Said once, not every frame.
        const std::vector<std::string> lines = log.texts();
        EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                                [](const std::string& t)
                                { return t.find("emissions due in one update") != t.npos; }),
                  1);
        // Hidden, the schedule skips ahead without spinning either.
        frames(e, 3, 1.0f, std::nullopt);
        EXPECT_LE(e->getNextEmitTime(), e->getAge() + 1.0f);
    }
}

TEST_F(Emitters, NewObjectsOnTheWaterSurface)
{
    RefPtr<geom::NullTerrain> water(new geom::NullTerrain);
    water->setWaterLevel(5.0f);
    geom::ScopedCurrentTerrain scope(water.get());
    Emitter* e = makeEmitter("ObjectTemplate.intensity CRD_NONE/10/0/0\nObjectTemplate.moveToWaterSurface 1\n"
                             "ObjectTemplate.relativePositionInUp CRD_UNIFORM/-3/3/0",
                             Vec3(0.0f, 40.0f, 0.0f));
    ASSERT_NE(e, nullptr);
    e->handleMessage(EmitterMessage::Start, 0);
    frames(e, 50);
    ASSERT_FALSE(sparks().empty());
    for (IObject* o : sparks())
    {
        EXPECT_FLOAT_EQ(o->getAbsolutePosition()->y, 5.2f);
        EXPECT_NEAR(o->getAbsoluteMatrix()->rows[1].y, 1.0f, 1e-5f); // upright
    }
}

TEST_F(Emitters, NothingWhileParticlesAreOff)
{
    Emitter* e = makeEmitter("ObjectTemplate.intensity CRD_NONE/10/0/0");
    ASSERT_NE(e, nullptr);
    e->handleMessage(EmitterMessage::Start, 0);
    fx::setParticlesDisabled(true);
    frames(e, 50);
    fx::setParticlesDisabled(false);
    EXPECT_TRUE(sparks().empty());
    EXPECT_FLOAT_EQ(e->getAge(), 0.0f);
}

TEST_F(Emitters, CreatedEmittersAndChildrenStartAtOnce)
{
    // An emitter of emitters: each emitted emitter is started, and with addChild hangs
    // under its maker.
    run("ObjectTemplate.create Emitter inner\nObjectTemplate.template spark\n"
        "ObjectTemplate.intensity CRD_NONE/10/0/0");
    Emitter* outer = makeEmitter("ObjectTemplate.template inner\nObjectTemplate.intensity CRD_NONE/10/0/0\n"
                                 "ObjectTemplate.addChild 1");
    ASSERT_NE(outer, nullptr);
    outer->handleMessage(EmitterMessage::Start, 0);
    frames(outer, 1);
    auto* inner = dynamic_cast<Emitter*>(outer->getFirstChild());
    ASSERT_NE(inner, nullptr);
    EXPECT_TRUE(running(inner));
    EXPECT_EQ(inner->getParent(), outer);
}
} // namespace
