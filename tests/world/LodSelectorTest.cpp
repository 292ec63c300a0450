/*
 * Checks how selectors turn a distance or a compare value into a lod level. A test makes a
 * template in the manager, gives it thresholds and perhaps a path, then creates a selector, which
 * takes its own copy of them. The answer to getLodLevel also depends on state outside the
 * selector: the camera, the current render view, lodObjectDistanceLodFactor and, for
 * DistCompareSelector2, worldDrawInProgress. Tests set these just before asking, and
 * worldDrawInProgress must be set after the selector is made, since making one puts it back to 0.
 */
#include "GridTestSupport.h"
#include "LodTestSupport.h"

#include "support/LogCapture.h"
#include "world/LodSelectorTemplates.h"
#include "world/LodSelectors.h"
#include "world/LodSwitches.h"
#include "world/WorldEnvironment.h"

#include <cmath>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

using namespace vesk::tyr3;
using namespace vesk::tyr3::world;

namespace
{
// An object whose radius the test sets (and whose radius counts as known).
class SizedObject final : public PlayerObject
{
public:
    // Clearing RadiusDirty is what makes the radius count; a test can set the flag again to have
    // it ignored. The template may be null.
    SizedObject(IObjectTemplate* t, float r) : PlayerObject(t), r(r) { flags &= ~ObjectFlags::RadiusDirty; }
    float getRadius() override { return r; }
    float r;
};

class LodSelectorTest : public worldtest::LodFixture
{
protected:
    // The template belongs to the manager and the result is a borrowed pointer, good until the
    // template is deleted or replaced. It is null if the kind does not have the interface I.
    template <class I> I* make(u32 classId, const std::string& name)
    {
        return queryInterfaceAs<I>(lodTemplates().createTemplate(classId, name));
    }
    // Adds the values in the order given and leaves the sorting to the template. The default name
    // serves tests with one such template; those that make more pass different names.
    IDistanceSelectorTemplate* distances(std::initializer_list<float> values,
                                         const std::string& name = "Tank")
    {
        auto* t = make<IDistanceSelectorTemplate>(DistanceSelectorTemplate::ClassId, name);
        for (float v : values)
            t->addLodDistance(v);
        return t;
    }
    // A target at distance d along z from the camera at the origin (radius unknown).
    IObject* at(float d)
    {
        // One target serves the whole test and is moved from call to call.
        if (!target) target = makeObject("target");
        target->setAbsolutePosition(Vec3(0.0f, 0.0f, d));
        return target;
    }
    // Moves the shared target as a side effect, so the object is left at the last distance asked
    // for.
    u32 levelAt(ILodSelector* s, float d) { return s->getLodLevel(at(d)); }

    // Takes over the reference createSelector returns. The result is empty if no selector could be
    // made.
    RefPtr<ILodSelector> selector(ILodSelectorTemplate* t)
    {
        return RefPtr<ILodSelector>(t->createSelector());
    }

    IObject* target = nullptr;
};

// Each threshold is tested on the value and just past it: 50 still gives level 0 and 50.5 gives 1.
// Beyond the last distance the level stays at 2.
TEST_F(LodSelectorTest, DistanceSelectorStepsAtItsDistancesTheNearerLevelOnAThreshold)
{
    auto s = selector(distances({50, 150}));
    // Stops the test here if no selector was made, since the lines below use it without asking
    // again.
    ASSERT_TRUE(s);
    EXPECT_EQ(s->getClassId(), DistanceLodSelector::ClassId);
    const struct
    {
        float distance;
        u32 level;
    } cases[] = {{0, 0}, {40, 0}, {50, 0}, {50.5f, 1}, {100, 1}, {150, 1}, {150.5f, 2}, {200, 2}, {1e6f, 2}};
    for (const auto& c : cases)
        EXPECT_EQ(levelAt(s.get(), c.distance), c.level) << "at " << c.distance;
}

TEST_F(LodSelectorTest, DistanceIsMeasuredFromTheManagersCamera)
{
    auto s = selector(distances({50, 150}));
    // The camera moves after the selector is made, so its position has to be read at each query.
    // From z = 100 the three targets are 0, 100 and 200 units away.
    moveCamera(Vec3(0.0f, 0.0f, 100.0f));
    EXPECT_EQ(levelAt(s.get(), 100), 0u);
    EXPECT_EQ(levelAt(s.get(), 0), 1u);
    EXPECT_EQ(levelAt(s.get(), 300), 2u);
}

// Thresholds are compared as squares: d2 times the squared view angle times the factor, against 50
// * 50 = 2500 and 150 * 150 = 22500.
TEST_F(LodSelectorTest, FieldOfViewAndFactorScaleTheSquaredDistance)
{
    auto s = selector(distances({50, 150}));
    // A 60-degree view multiplies d2 by 1.0472^2: the steps come to 47.75 and 143.24.
    RefPtr<worldtest::TestRenderView> view(new worldtest::TestRenderView);
    view->setFieldOfView(std::numbers::pi_v<float> / 3.0f);
    setCurrentRenderView(view.get());
    // The probes lie close on both sides of each step: 47.5 * 1.0472 is 49.7 and stays below 50,
    // while 48 * 1.0472 is 50.3 and passes it.
    EXPECT_EQ(levelAt(s.get(), 47.5f), 0u);
    EXPECT_EQ(levelAt(s.get(), 48.0f), 1u);
    EXPECT_EQ(levelAt(s.get(), 143.0f), 1u);
    EXPECT_EQ(levelAt(s.get(), 144.0f), 2u);
    // Without a current view the angle no longer scales, and 48 falls back below 50.
    setCurrentRenderView(nullptr);
    EXPECT_EQ(levelAt(s.get(), 48.0f), 0u);

    // A factor of 4 halves every switching distance; 0 keeps level 0 everywhere.
    lodObjectDistanceLodFactor = 4.0f;
    // The factor applies to the square: 24 * 24 * 4 = 2304 is below 2500, 26 * 26 * 4 = 2704 is
    // above it, and 76 * 76 * 4 = 23104 is above 22500.
    EXPECT_EQ(levelAt(s.get(), 24.0f), 0u);
    EXPECT_EQ(levelAt(s.get(), 26.0f), 1u);
    EXPECT_EQ(levelAt(s.get(), 76.0f), 2u);
    lodObjectDistanceLodFactor = 0.0f;
    EXPECT_EQ(levelAt(s.get(), 1e5f), 0u);
}

// The square of the radius is taken from the squared distance, which is not the same as measuring
// to the object's surface: 160 - 90 = 70 units would be 4900, not 17500.
TEST_F(LodSelectorTest, DistanceSelectorSubtractsAKnownRadius)
{
    auto s = selector(distances({50, 150}));
    auto* big = new (std::nothrow) SizedObject(nullptr, 90.0f);
    // 160 units away: 25600 - 8100 = 17500, level 1 (level 2 without the radius).
    big->setAbsolutePosition(Vec3(0.0f, 160.0f, 0.0f));
    // 17500 lies between the squared thresholds 2500 and 22500.
    EXPECT_EQ(s->getLodLevel(big), 1u);
    // Inside its own radius: d2 < 0, level 0.
    big->setAbsolutePosition(Vec3(0.0f, 60.0f, 0.0f));
    // 3600 - 8100 = -4500, and a negative value is below the first threshold like any small one.
    EXPECT_EQ(s->getLodLevel(big), 0u);
    // While the radius is dirty it counts as 0.
    big->flags |= ObjectFlags::RadiusDirty;
    big->setAbsolutePosition(Vec3(0.0f, 160.0f, 0.0f));
    // With the radius ignored the full 25600 counts, which is more than 22500.
    EXPECT_EQ(s->getLodLevel(big), 2u);
}

TEST_F(LodSelectorTest, ValuesStayAscendingWithDuplicatesKept)
{
    IDistanceSelectorTemplate* t = distances({150, 50, 150});
    // Duplicates count as levels of their own: three values give four levels, though one of them
    // cannot be reached.
    EXPECT_EQ(t->getLodLevelCount(), 4);
    EXPECT_EQ(t->getLodDistance(0), 50.0f);
    EXPECT_EQ(t->getLodDistance(1), 150.0f);
    EXPECT_EQ(t->getLodDistance(2), 150.0f);
    // Indexes out of range answer 0 rather than reading past the list.
    EXPECT_EQ(t->getLodDistance(-1), 0.0f);
    EXPECT_EQ(t->getLodDistance(3), 0.0f);
    auto s = selector(t);
    EXPECT_EQ(levelAt(s.get(), 150), 1u) << "equal to 150: the first of the two";
    // 151 passes both entries of 150 at once, so the level goes from 1 straight to 3.
    EXPECT_EQ(levelAt(s.get(), 151), 3u) << "level 2 is never returned";

    IDistanceSelectorTemplate* empty = distances({}, "Empty");
    EXPECT_EQ(empty->getLodLevelCount(), 1);
    // With no threshold to pass, the level is 0 at any distance.
    EXPECT_EQ(levelAt(selector(empty).get(), 1e6f), 0u);
}

// The comparison is squared but the value is not: 0.5 becomes a threshold of 0.25, so 0.25 gives
// level 0 and 0.3 gives 1. The case of -1 shows the difference, since its square would pass the
// threshold.
TEST_F(LodSelectorTest, CompareSelectorComparesTheValueWithSquaredComparisons)
{
    auto* t = make<ICompareSelectorTemplate>(CompareSelectorTemplate::ClassId, "Gear");
    t->addLodComparison(0.5f);
    EXPECT_EQ(t->getLodComparison(0), 0.5f) << "the template keeps the value as given";
    auto s = selector(t);
    EXPECT_EQ(s->getClassId(), CompareLodSelector::ClassId);
    // Until a value is set the selector compares 0.
    EXPECT_EQ(s->getCompareValue(), 0.0f);
    const struct
    {
        float value;
        u32 level;
    } cases[] = {{0.2f, 0}, {0.25f, 0}, {0.3f, 1}, {0.5f, 1}, {-1.0f, 0}};
    for (const auto& c : cases)
    {
        s->setCompareValue(c.value);
        EXPECT_EQ(s->getCompareValue(), c.value);
        // The distance is large on purpose: this kind does not look at it.
        EXPECT_EQ(levelAt(s.get(), 1e6f), c.level) << "compare value " << c.value << " at any distance";
    }
}

// With 0.5 as its one comparison the selector tests the value against 0.5 itself, not its square,
// and 0.5 already counts as on. In CompareSelector a value of 0.3 would pass the same threshold.
TEST_F(LodSelectorTest, DistCompareSelectorWithTheSingleHalfIsAnOnOffSwitch)
{
    auto* t = make<IDistCompareSelectorTemplate>(DistCompareSelectorTemplate::ClassId, "Inside");
    t->addLodComparison(0.5f);
    t->addLodDistance(10.0f); // a maximum distance does not matter here
    auto s = selector(t);
    EXPECT_EQ(s->getClassId(), DistCompareLodSelector::ClassId);
    s->setCompareValue(0.5f);
    // 1000 units is far beyond the maximum of 10, yet the switch still answers.
    EXPECT_EQ(levelAt(s.get(), 1000), 1u);
    s->setCompareValue(0.49f);
    EXPECT_EQ(levelAt(s.get(), 1000), 0u);
    // Comparisons with NaN are false. The answer of 1 shows that the switch works as "not below
    // 0.5" rather than "0.5 or more".
    s->setCompareValue(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(levelAt(s.get(), 1000), 1u);
}

TEST_F(LodSelectorTest, DistCompareSelectorGivesLevelZeroBeyondItsMaximumDistance)
{
    auto* t = make<IDistCompareSelectorTemplate>(DistCompareSelectorTemplate::ClassId, "Engine");
    t->addLodDistance(500.0f);
    // This kind has one maximum distance, so a second call overwrites the 500. As it is compared
    // unsquared, 10000 reaches 100 units.
    t->addLodDistance(10000.0f); // replaces: compared with d2 itself
    t->addLodComparison(0.7f);
    t->addLodComparison(0.2f);
    EXPECT_EQ(t->getMaxDistance(), 10000.0f);
    // The two comparisons make three levels; the maximum distance adds none.
    EXPECT_EQ(t->getLodLevelCount(), 3);
    auto s = selector(t);
    // 0.5 lies between 0.2 and 0.7. Against squared comparisons it would pass 0.49 as well and
    // give level 2.
    s->setCompareValue(0.5f);
    EXPECT_EQ(levelAt(s.get(), 90), 1u) << "d2 8100: the compare value decides";
    s->setCompareValue(0.8f);
    EXPECT_EQ(levelAt(s.get(), 90), 2u);
    // The compare value is still 0.8, so the level drops from 2 to 0 because of the distance
    // alone.
    EXPECT_EQ(levelAt(s.get(), 110), 0u) << "d2 12100 is beyond 10000";

    auto* open = make<IDistCompareSelectorTemplate>(DistCompareSelectorTemplate::ClassId, "Open");
    open->addLodComparison(0.2f);
    open->addLodComparison(0.7f);
    auto o = selector(open);
    o->setCompareValue(0.8f);
    EXPECT_EQ(levelAt(o.get(), 1e6f), 2u) << "no maximum distance: no distance test";
}

// worldDrawInProgress comes before everything else: while it is 0 the level is 0, whatever the
// distance and even for a destroyed object.
TEST_F(LodSelectorTest, DistCompareSelector2AnswersOnlyWhileTheWorldIsDrawn)
{
    auto* t = make<IDistCompareSelector2Template>(DistCompareSelector2Template::ClassId, "Bridge");
    t->addLodDistance(800.0f);
    t->addLodDistance(200.0f);
    t->addLodComparison(3.0f);
    t->addLodComparison(4.0f); // replaces
    EXPECT_EQ(t->getComparison(), 4.0f);
    // Has to be set before the selector is made, because the selector works from what it copied
    // then.
    t->setHasDestroyedLod(true);
    auto s = selector(t);
    EXPECT_EQ(s->getClassId(), ILodSelector::DestroyableClassId);

    worldDrawInProgress = 0;
    // 500 lies beyond the first distance of 200 and would give level 1 during drawing.
    EXPECT_EQ(levelAt(s.get(), 500), 0u);
    worldDrawInProgress = 1;
    EXPECT_EQ(levelAt(s.get(), 100), 0u);
    EXPECT_EQ(levelAt(s.get(), 500), 1u);
    EXPECT_EQ(levelAt(s.get(), 1000), 2u);
    s->setDestroyed(true);
    EXPECT_TRUE(s->isDestroyed());
    // The distances 200 and 800 give levels 0 to 2, so the destroyed level is 3, near or far.
    EXPECT_EQ(levelAt(s.get(), 100), 3u) << "the destroyed level follows the last distance level";
    EXPECT_EQ(levelAt(s.get(), 1000), 3u);
    worldDrawInProgress = 0;
    EXPECT_EQ(levelAt(s.get(), 1000), 0u);

    t->setHasDestroyedLod(false);
    // A second selector is needed to see the changed flag.
    auto plain = selector(t);
    plain->setDestroyed(true);
    // Set after the selector is made, since making one has just put it back to 0.
    worldDrawInProgress = 1;
    EXPECT_EQ(levelAt(plain.get(), 500), 1u) << "destroyed without a destroyed level follows the distances";
}

// 10 and 20 still give the nearer level. In the twin both distances are passed together, so 15
// goes from level 0 to 2 and level 1 is never seen.
TEST_F(LodSelectorTest, DistCompareSelector2KeepsTheNearerLevelOnASwitchDistance)
{
    auto* t = make<IDistCompareSelector2Template>(DistCompareSelector2Template::ClassId, "Tower");
    t->addLodDistance(10.0f);
    t->addLodDistance(20.0f);
    auto s = selector(t);
    auto* twin = make<IDistCompareSelector2Template>(DistCompareSelector2Template::ClassId, "Twin");
    twin->addLodDistance(10.0f);
    twin->addLodDistance(10.0f);
    auto equal = selector(twin);
    // Both selectors have to exist by now: making another one would reset this and turn the
    // answers to 0.
    worldDrawInProgress = 1;
    const struct
    {
        float distance;
        u32 level;
        u32 equalLevel;
    } cases[] = {{0, 0, 0}, {10, 0, 0}, {15, 1, 2}, {20, 1, 2}, {25, 2, 2}};
    for (const auto& c : cases)
    {
        EXPECT_EQ(levelAt(s.get(), c.distance), c.level) << "at " << c.distance;
        EXPECT_EQ(levelAt(equal.get(), c.distance), c.equalLevel) << "equal distances, at " << c.distance;
    }
    // A position that is not a number must not count as far away: it passes no threshold.
    EXPECT_EQ(levelAt(s.get(), std::numeric_limits<float>::quiet_NaN()), 0u) << "a NaN distance";

    auto* none = make<IDistCompareSelector2Template>(DistCompareSelector2Template::ClassId, "Bare");
    none->setHasDestroyedLod(true);
    auto bare = selector(none);
    EXPECT_EQ(worldDrawInProgress, 0u) << "making a selector ends distance selection";
    worldDrawInProgress = 1;
    // Without distances there is one ordinary level, however far the object is, and the destroyed
    // level comes right after it as 1.
    EXPECT_EQ(levelAt(bare.get(), 1e6f), 0u);
    bare->setDestroyed(true);
    EXPECT_EQ(levelAt(bare.get(), 1e6f), 1u);
    worldDrawInProgress = 0;
}

TEST_F(LodSelectorTest, SelectorsKeepWhatTheyCopiedWhenTheTemplateChangesOrGoes)
{
    IDistanceSelectorTemplate* t = distances({50});
    auto s = selector(t);
    t->addLodDistance(20.0f);
    // The 20 went into the template after this selector was made, so 30 is still compared with 50
    // here.
    EXPECT_EQ(levelAt(s.get(), 30), 0u);
    EXPECT_EQ(levelAt(selector(t).get(), 30), 1u) << "a new selector sees the change";
    // The borrowed t is not used after this line. The selector goes on because it holds its own
    // values: 60 is past its 50.
    lodTemplates().deleteAll();
    EXPECT_EQ(levelAt(s.get(), 60), 1u) << "the template is gone; the selector works";
}

// Runs the same checks over the four kinds: shared interfaces answer, the kind's own interface
// answers, and those of the other kinds give null.
TEST_F(LodSelectorTest, TemplatesAndSelectorsAnswerTheirInterfaces)
{
    struct Kind
    {
        u32 classId;
        u32 ownIid;
    };
    const Kind kinds[] = {{DistanceSelectorTemplate::ClassId, IDistanceSelectorTemplate::IID},
                          {CompareSelectorTemplate::ClassId, ICompareSelectorTemplate::IID},
                          {DistCompareSelectorTemplate::ClassId, IDistCompareSelectorTemplate::IID},
                          {DistCompareSelector2Template::ClassId, IDistCompareSelector2Template::IID}};
    const u32 kindIids[] = {IDistanceSelectorTemplate::IID, ICompareSelectorTemplate::IID,
                            IDistCompareSelectorTemplate::IID, IDistCompareSelector2Template::IID};
    for (const Kind& k : kinds)
    {
        // The class id serves as the name, which keeps the four names different in the manager.
        ILodSelectorTemplate* t = lodTemplates().createTemplate(k.classId, std::to_string(k.classId));
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->getClassId(), k.classId);
        for (u32 iid : {IBase::IID, NamedTemplateIID, ILodSelectorTemplate::IID, ILodPathTemplate::IID})
            EXPECT_EQ(t->queryInterface(iid), t) << iid;
        for (u32 iid : kindIids)
            EXPECT_EQ(t->queryInterface(iid) != nullptr, iid == k.ownIid) << k.classId << " asked " << iid;
        auto* writer = queryInterfaceAs<IConScriptWriter>(t);
        ASSERT_NE(writer, nullptr);
        // The writer is a separate base of the same object, so its address differs. Both sides are
        // cast to IBase so that the addresses can be compared.
        EXPECT_NE(static_cast<IBase*>(writer), static_cast<IBase*>(t)) << "a second part";
        // Takes one reference through each part. The second count follows on from the first, which
        // shows that both parts share a counter; the two releases below restore it.
        const u32 counted = t->addRef();
        EXPECT_EQ(writer->addRef(), counted + 1) << "one count";
        t->release();
        writer->release();
        // Asking the writer must lead back to the main part, not to the writer's own address.
        EXPECT_EQ(writer->queryInterface(ILodSelectorTemplate::IID), t);

        auto s = selector(t);
        ASSERT_TRUE(s);
        // The selector answers its two interface ids with one address, but it does not pose as a
        // template.
        for (u32 iid : {IBase::IID, ILodSelector::IID, ILodSelector::SecondIID})
            EXPECT_EQ(s->queryInterface(iid), s.get());
        EXPECT_EQ(s->queryInterface(ILodSelectorTemplate::IID), nullptr);
    }
}

// A leading slash adds no step, while a trailing or doubled one gives a child with an empty name.
// The step words are matched in exact case and as whole parts, so "Child" and "..." are ordinary
// names.
TEST_F(LodSelectorTest, PathsParseIntoStepsAndNames)
{
    using namespace LodPathStep;
    const struct
    {
        const char* path;
        std::vector<u32> steps;
        // One entry for each ChildByName step, in the same order. The other steps carry no name.
        std::vector<std::string> names;
    } cases[] = {
        {"", {}, {}},
        {"/..", {Parent}, {}},
        {"../", {Parent, ChildByName}, {""}},
        {"../sibling/child/wheel", {Parent, Sibling, FirstChild, ChildByName}, {"wheel"}},
        {"a//b", {ChildByName, ChildByName, ChildByName}, {"a", "", "b"}},
        {"Child/SIBLING/...", {ChildByName, ChildByName, ChildByName}, {"Child", "SIBLING", "..."}},
    };
    for (const auto& c : cases)
    {
        // The path is part of the template's name so that the cases do not collide.
        IDistanceSelectorTemplate* t = distances({50}, std::string("path") + c.path);
        t->setPath(c.path);
        EXPECT_EQ(t->getPath(), c.path);
        auto s = selector(t);
        // Steps and names are not part of ILodSelector, so the test has to reach the class behind
        // it.
        auto* parsed = static_cast<LodSelector*>(s.get());
        EXPECT_EQ(parsed->getSteps(), c.steps) << c.path;
        EXPECT_EQ(parsed->getStepNames(), c.names) << c.path;
    }
}

// The turret at 10 units gives level 0 and the hull at 100 gives level 1 with the threshold of 50.
// Level 1 therefore proves that the path reached the hull; a path that leads nowhere gives 0.
TEST_F(LodSelectorTest, ThePathLeadsToTheMeasuredObject)
{
    // vehicle ── turret (10 units out), hull (100 units out); names are template names.
    PlayerObject* vehicle = makeObject("vehicle");
    IObject* turret = boxTemplate("turret")->createObject();
    IObject* hull = boxTemplate("Hull")->createObject();
    // The order matters: the turret is the first child and the hull its next sibling, which the
    // "child" and "sibling" cases depend on.
    vehicle->addChild(turret);
    vehicle->addChild(hull);
    // Positions are relative to the vehicle. As it stands at the origin with the camera, they are
    // also the measured distances.
    turret->setLocalPosition(Vec3(0.0f, 0.0f, 10.0f));
    hull->setLocalPosition(Vec3(0.0f, 0.0f, 100.0f));

    const struct
    {
        const char* path;
        u32 level;
    } cases[] = {
        {"", 0},                // the turret itself
        {"../hull", 1},         // by template name, without regard to case
        {"sibling", 1},         // the hull follows the turret
        {"../child", 0},        // the turret again
        {"..", 0},              // the vehicle at the origin
        {"../missing", 0},      // no such child: level 0
        {"../../../hull", 0},   // past the root: level 0
        {"sibling/sibling", 0}, // past the last sibling
    };
    for (const auto& c : cases)
    {
        IDistanceSelectorTemplate* t = distances({50}, std::string("walk") + c.path);
        t->setPath(c.path);
        // The turret is the object asked about, so each path starts from there.
        EXPECT_EQ(selector(t)->getLodLevel(turret), c.level) << c.path;
    }
}

TEST_F(LodSelectorTest, SelectorsComeFromTheirPool)
{
    ASSERT_NE(lodSelectorPool(), nullptr);
    IDistanceSelectorTemplate* t = distances({50});
    testsupport::LogCapture log;
    // No selector is alive at this point. The template made above stays usable, as the calls on it
    // below show.
    releaseLodSelectorPool();
    // With no pool, creation gives null and logs one message instead of taking memory from
    // elsewhere.
    EXPECT_EQ(t->createSelector(), nullptr);
    EXPECT_EQ(log.texts(), std::vector<std::string>{"mem err"});
    // The pool is shared state and has to be made again, or no later selector could be created.
    ASSERT_TRUE(createLodSelectorPool());
    EXPECT_TRUE(selector(t));
}
} // namespace
