/*
 * Exercises the AI's debug overlay from queued shapes and texts to what reaches the screen. Shapes
 * and texts are queued with a duration, a 3-D pass sends the shapes to a recording target, a text
 * pass writes to a recording font, and a purge drops what has expired. One fixture starts the AI
 * through a console line alone; the other adds a server, a local player at the origin and bots,
 * which the per-bot text blocks need. Tests queue records or flip the display switches on the AI
 * object, move its clock by hand, run a pass and compare the recordings.
 */
#include "AiTestSupport.h"

#include "AIInterfaces/IAISettings.h"
#include "KVMainNewRend/services/AIDebugService.h"
#include "KVMainNewRend/services/FxService.h"
#include "ai/AIMain.h"
#include "ai/AiBot.h"
#include "ai/AiDebugDraw.h"
#include "ai/AiMobileInstance.h"
#include "ai/AiUnit.h"
#include "ai/BotManager.h"
#include "ai/strategic/SAI.h"
#include "support/RecordingFont.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace vesk::tyr3;
using namespace vesk::tyr3::ai;

namespace
{
// Records what the passes draw; every point projects to its own x and y.
class RecordingTarget final : public AiDebugDrawTarget
{
public:
    void line(const Vec3& from, const Vec3& to, u32 colour) override
    {
        // Pushed together with the segment, so index i in both vectors belongs to the same call.
        lines.push_back(colour);
        segments.push_back({from, to});
    }
    void ribbon(const std::list<Vec3>& points, u32 colour, f32) override
    {
        // Colour and point count are kept at matching indices; the points themselves and the width
        // are dropped.
        ribbons.push_back(colour);
        ribbonPoints.push_back(points.size());
    }
    void circle(const Vec3&, const Vec3&, f32, u32 colour) override { circles.push_back(colour); }
    bool project(const Vec3& point, Vec3& screen, rend::IRenderView*) override
    {
        // A z of exactly 0 still projects. The refusal below 0 is what lets a test queue a text
        // that the text pass has to skip.
        if (point.z < 0.0f) return false; // behind the camera
        screen = point;
        return true;
    }
    // Nothing here is cleared between passes, so sizes and counts are running totals over a whole
    // test.
    std::vector<u32> lines, ribbons, circles;
    std::vector<size_t> ribbonPoints;
    std::vector<std::pair<Vec3, Vec3>> segments;
};

using Text = testsupport::FontText;
using testsupport::RecordingFont;

// A failed start leaves ai null instead of ending the test, because gtest's ASSERT macros cannot
// be used in a constructor. Every test therefore checks ai before it calls draw(), which
// dereferences it.
class AiDebugDrawTest : public aitest::AiFixture
{
protected:
    AiDebugDrawTest()
    {
        line("AI.init 0");
        ai = getAIMain();
        if (ai) ai->setDebugDrawTarget(&target);
    }
    AiDebugDraw& draw() { return *ai->getDebugDraw(); }

    AIMain* ai = nullptr;
    RecordingTarget target;
};

TEST_F(AiDebugDrawTest, TheObjectIsPublishedAndEachPrimitiveIsDrawnByItsPass)
{
    ASSERT_NE(ai, nullptr);
    ASSERT_EQ(getAiDebugDraw(), ai->getDebugDraw());
    // The add functions return the length of the list they add to. Circles have their own list and
    // start again at 1, while a marker is stored as three lines, so it brings the line list from 2
    // to 5.
    EXPECT_EQ(getAiDebugDraw()->addLine(Vec3(), Vec3(1, 0, 0), 0xFF0000FFu, 1.0f), 1u);
    EXPECT_EQ(getAiDebugDraw()->addLine(Vec3(), Vec3(0, 1, 0), 0xFF00FF00u, 1.0f), 2u);
    EXPECT_EQ(getAiDebugDraw()->addCircle(Vec3(), 2.0f, 0xFFFF0000u, 1.0f), 1u);
    EXPECT_EQ(getAiDebugDraw()->addMarker(Vec3(5, 6, 7), 0.2f, 0xFFFFFF00u, 1.0f), 5u) << "its three lines";
    getAiDebugDraw()->addPolyline({Vec3(), Vec3(1, 0, 1), Vec3(2, 0, 2)}, 0xFFFFFF00u, 0.2f, 1.0f);
    // The two texts differ only in the sign of z, so the projection alone decides which one is
    // drawn.
    getAiDebugDraw()->addText(Vec3(30, 40, 5), "front", 0xFF112233u, 1.0f);
    getAiDebugDraw()->addText(Vec3(30, 40, -5), "behind", 0xFF112233u, 1.0f);

    draw().draw3D();
    EXPECT_EQ(target.lines,
              (std::vector<u32>{0xFF0000FFu, 0xFF00FF00u, 0xFFFFFF00u, 0xFFFFFF00u, 0xFFFFFF00u}))
        << "in the order queued, then the marker";
    // The marker crosses its point along each axis with its size.
    ASSERT_EQ(target.segments.size(), 5u);
    // Segments 0 and 1 are the plain lines, 2 to 4 the marker's arms along x, y and z. The
    // comparisons build the axis from the index: i = 3 gives (0, 1, 0). An arm of length 0.2 whose
    // dot product with that axis is also 0.2 must be parallel to it; the absolute value allows
    // either direction.
    for (size_t i = 2; i < 5; ++i)
    {
        const auto& [from, to] = target.segments[i];
        EXPECT_NEAR((from + to).x * 0.5f, 5.0f, 1e-5f);
        EXPECT_NEAR((from + to).z * 0.5f, 7.0f, 1e-5f);
        EXPECT_NEAR((to - from).length(), 0.2f, 1e-5f);
        EXPECT_NEAR(std::fabs((to - from).dot(Vec3(i == 2, i == 3, i == 4))), 0.2f, 1e-5f);
    }
    EXPECT_EQ(target.circles, std::vector<u32>{0xFFFF0000u});
    EXPECT_EQ(target.ribbonPoints, std::vector<size_t>{3u});

    RecordingFont font;
    draw().drawTexts(&font, nullptr);
    ASSERT_EQ(font.texts.size(), 1u) << "the text behind the camera is skipped";
    EXPECT_EQ(font.texts[0].text, "front");
    EXPECT_EQ(font.texts[0].x, 30);
    EXPECT_EQ(font.texts[0].colour, 0xFF112233u);
    EXPECT_EQ(draw().textCount(), 2u) << "a skipped text stays queued";
}

TEST_F(AiDebugDrawTest, RecordsExpireStrictlyAfterTheirDurationAndAOneShotPolylineAfterItsDraw)
{
    ASSERT_NE(ai, nullptr);
    // This and the later half second are exact in binary floating point, so the check of an age
    // equal to its duration is not upset by rounding.
    ai->advanceClock(1.0f);
    draw().addLine(Vec3(), Vec3(1, 1, 1), 1u, 0.0f);
    draw().addCircle(Vec3(), 1.0f, 1u, 0.5f);
    draw().addMarker(Vec3(), 0.2f, 1u, 0.25f);
    draw().addPolyline({Vec3(), Vec3(1, 0, 0)}, 1u, 0.2f, 0.0f);
    draw().purgeExpired();
    EXPECT_EQ(draw().lineCount(), 4u) << "age 0 is not more than duration 0; the marker's three lines";
    EXPECT_EQ(draw().polylineCount(), 1u) << "a one-shot polyline waits for its draw";

    // All records are now 0.5 s old. The line (0.5 > 0) and the marker's lines (0.5 > 0.25) go,
    // but the circle stays because 0.5 > 0.5 is false.
    ai->advanceClock(0.5f);
    draw().purgeExpired();
    EXPECT_EQ(draw().lineCount(), 0u);
    EXPECT_EQ(draw().circleCount(), 1u) << "age equal to its duration stays";
    EXPECT_EQ(draw().polylineCount(), 1u) << "still not drawn";

    // Two draws with no purge between them both show the polyline: drawing only makes it eligible
    // for removal, and the purge removes it.
    draw().draw3D();
    draw().draw3D();
    EXPECT_EQ(target.ribbons.size(), 2u);
    draw().purgeExpired();
    EXPECT_EQ(draw().polylineCount(), 0u) << "gone after its draw";
    draw().draw3D();
    EXPECT_EQ(target.ribbons.size(), 2u);
}

// A server (or a hidden overlay) never draws: the AI's frame drops what expired, one-shot
// polylines included, so that nothing piles up.
TEST_F(AiDebugDrawTest, RecordsNobodyDrawsLeaveWithTheAisFrame)
{
    ASSERT_NE(ai, nullptr);
    ai->advanceClock(1.0f);
    draw().addLine(Vec3(), Vec3(1, 1, 1), 1u, 0.0f);
    draw().addCircle(Vec3(), 1.0f, 1u, 5.0f);
    draw().addPolyline({Vec3(), Vec3(1, 0, 0)}, 1u, 0.2f, 0.0f);
    ai->advanceClock(0.5f);
    // Unlike purgeExpired() alone, which keeps a one-shot polyline until it has been drawn, the
    // AI's frame drops it undrawn.
    ai->updateBots(0.5f);
    EXPECT_EQ(draw().lineCount(), 0u);
    EXPECT_EQ(draw().polylineCount(), 0u);
    EXPECT_EQ(draw().circleCount(), 1u) << "not yet expired";
}

TEST_F(AiDebugDrawTest, ResetKeepsPolylinesAndDropsTheRest)
{
    ASSERT_NE(ai, nullptr);
    // Every record gets 5 s and the clock is not moved, so a record that disappears was removed by
    // reset() and not by age. The marker counts among the lines, so four lines have to go.
    draw().addLine(Vec3(), Vec3(1, 1, 1), 1u, 5.0f);
    draw().addCircle(Vec3(), 1.0f, 1u, 5.0f);
    draw().addMarker(Vec3(), 1.0f, 1u, 5.0f);
    draw().addText(Vec3(), "t", 1u, 5.0f);
    draw().addPolyline({Vec3(), Vec3(1, 0, 0)}, 1u, 0.2f, 5.0f);
    EXPECT_TRUE(draw().reset());
    EXPECT_EQ(draw().lineCount(), 0u);
    EXPECT_EQ(draw().circleCount(), 0u);
    EXPECT_EQ(draw().textCount(), 0u);
    EXPECT_EQ(draw().polylineCount(), 1u);
}

TEST_F(AiDebugDrawTest, TheTextPassFollowsTheDisplaySwitches)
{
    ASSERT_NE(ai, nullptr);
    RecordingFont font;
    // No strategic AI objects: both strategy lines say so, team 1 above team 2.
    ai->setSAIEnabled(true);
    ai->showStrategies = true;
    ai->showStrategicAreas = false;
    ai->drawDebugText(&font, nullptr);
    const Text* red = font.find("*** No choosen strategy ***");
    ASSERT_NE(red, nullptr);
    EXPECT_EQ(red->y, 0);
    ASSERT_EQ(font.texts.size(), 2u);
    EXPECT_EQ(font.texts[1].y, 10);

    font.texts.clear();
    ai->setSAIEnabled(false);
    ai->drawDebugText(&font, nullptr);
    EXPECT_TRUE(font.texts.empty()) << "no strategy lines while the strategic AI is off";

    // The statistics of the rendered side's strategic AI, under the strategy lines.
    ai->setSAIEnabled(true);
    ai->showStrategies = false;
    ai->showSAIStats = true;
    font.texts.clear();
    ai->drawDebugText(&font, nullptr);
    EXPECT_TRUE(font.texts.empty()) << "side 1 has no strategic AI yet";
    // Creating the strategic AIs needs the number of sides, so it is set first.
    line("aiSettings.setNSides 2");
    ai->createStrategicAIs();
    ai->drawDebugText(&font, nullptr);
    const Text* stats = font.find("SAI 1: ");
    ASSERT_NE(stats, nullptr);
    // The strategy lines are off here, yet their rows at 0 and 10 stay reserved and the statistics
    // start at 20.
    EXPECT_EQ(stats->y, 20);
    // Only the tail from the unit counts on is compared; what stands before it is left open.
    EXPECT_EQ(stats->text.substr(stats->text.find(", units")), ", units 0 free 0 taken 0 waiting");
    ASSERT_NE(font.find("Enemy count:"), nullptr);
    EXPECT_EQ(font.find("Enemy count:")->text, "Enemy count: 0 0 0 0 0 0");
    EXPECT_FALSE(font.has("SAI 2: ")) << "only the rendered side";
    // Only two sides were set up, so side 3 has no strategic AI to show and the pass must print
    // nothing for it.
    ai->setRenderSide(3);
    font.texts.clear();
    ai->drawDebugText(&font, nullptr);
    EXPECT_EQ(font.find("SAI "), nullptr) << "a side beyond the sides";
    ai->setSAIEnabled(false);
    ai->showSAIStats = false;
    font.texts.clear();

    // Without the local player's object the bot section and the queued texts are skipped.
    draw().addText(Vec3(1, 1, 1), "queued", 1u, 5.0f);
    // No local player has been set in this fixture, so even with the switch on the pass does not
    // get as far as the queued text.
    ai->showBotStats = true;
    ai->drawDebugText(&font, nullptr);
    EXPECT_FALSE(font.has("queued"));
}

// The 3-D pass keeps the hottest cells of the displayed side's strategic map after each pass
// of it; without a renderer no views are made, whatever the switch.
TEST_F(AiDebugDrawTest, TheDisplayedSidesStrategicMapKeepsItsHottestCells)
{
    ASSERT_NE(ai, nullptr);
    for (i32 side : {1, 2})
        ai->setStrategicAI(side, createSAI(side, 1, 1, 0.0f, 0.0f, 4096.0f, 4096.0f));
    auto* one = dynamic_cast<SAI*>(ai->getStrategicAI(1));
    auto* two = dynamic_cast<SAI*>(ai->getStrategicAI(2));
    ASSERT_TRUE(one && two);
    // Steps each strategic AI until its map pass is behind it. The cap of 100 calls turns a stage
    // that is never reached into a failed check instead of an endless loop.
    for (SAI* sai : {one, two})
        for (int call = 0; call < 100 && sai->getStage() != 3; ++call)
            sai->update(10.0f);
    ASSERT_EQ(one->getStage(), 3) << "past the map pass";
    ai->showSAIStats = true;
    ai->setRenderSide(2);
    ai->drawDebug(nullptr);
    // Entry 1 tells whether the list was written: it is 0 while untouched and -1, the end mark,
    // once the pass has stored the single cell. Entry 0 cannot tell, since the index of that cell
    // is 0 as well.
    EXPECT_EQ(one->getBestCells()[1], 0) << "the strategic AI on, but side 1 not displayed";
    EXPECT_EQ(two->getBestCells()[1], 0) << "the strategic AI off";
    ai->setSAIEnabled(true);
    ai->drawDebug(nullptr);
    EXPECT_EQ(one->getBestCells()[1], 0);
    EXPECT_EQ(two->getBestCells()[0], 0);
    EXPECT_EQ(two->getBestCells()[1], -1) << "one cell over the level, then none";
    EXPECT_TRUE(two->getDebugViews().empty()) << "no renderer";
}

TEST_F(AiDebugDrawTest, TheShellReachesThePassesOnlyWhileAnAIMainObjectExists)
{
    ASSERT_NE(ai, nullptr);
    EXPECT_TRUE(kv::aiDebug().isActive());
    // The AI object is destroyed here, so ai must not be used below; the checks go through the
    // global accessors instead.
    line("AI.kill");
    EXPECT_FALSE(kv::aiDebug().isActive());
    EXPECT_EQ(getAiDebugDraw(), nullptr) << "the drawing object went with the AI";
}
} // namespace

namespace
{
class AiOverlayBotsTest : public aitest::AiServerFixture
{
protected:
    AiOverlayBotsTest()
    {
        // Without a server ai stays null, and the check at the start of each test reports it.
        if (!server) return;
        lines("aiSettings.setMaxNBots 4\naiSettings.setNBehaviours 4\naiSettings.setBehaviour 0 Idle\n"
              "aiSettings.createBehaviourModifiers Pers\nAI.init 0");
        ai = getAIMain();
        ai->setDebugDrawTarget(&target);
        IPlayer* me = players().getPlayer(server->createPlayer("Me", 1, nullptr, Vec3(), false));
        // With the viewer at the origin, a bot's distance is simply the length of its position.
        bodies.give(me)->setAbsolutePosition(Vec3(0, 0, 0));
        players().setLocalPlayer(me);
    }
    // Runs before the members and the base fixture are destroyed, so the player list does not keep
    // this player as the local one during teardown.
    ~AiOverlayBotsTest() override { players().setLocalPlayer(nullptr); }

    // The player and its body must exist before the console command, which refers to the player by
    // name and answers -1 when no bot was added. A failed ASSERT leaves only this helper, not the
    // calling test.
    void addBot(const std::string& name, const Vec3& at)
    {
        IPlayer* p = players().getPlayer(server->createPlayer(name, 2, nullptr, Vec3(), true));
        bodies.give(p)->setAbsolutePosition(at);
        ASSERT_NE(line("AI.addBot " + name + " 2 default Pers NoEquipment"), "-1");
    }
    // Matches at the start of a text only. The pointers lead into font.texts, so they are valid
    // only until the font is cleared or drawn to again.
    std::vector<const Text*> all(const std::string& prefix) const
    {
        std::vector<const Text*> found;
        for (const Text& t : font.texts)
            if (t.text.rfind(prefix, 0) == 0) found.push_back(&t);
        return found;
    }

    aitest::BotBodies bodies;
    AiDebugDraw& draw() { return *ai->getDebugDraw(); }

    AIMain* ai = nullptr;
    RecordingTarget target;
    RecordingFont font;
};

TEST_F(AiOverlayBotsTest, ABlockForEachBotStrictlyInsideTheViewDistance)
{
    ASSERT_NE(ai, nullptr);
    addBot("Near", Vec3(100, 0, 0));
    addBot("AtTheEdge", Vec3(0, 0, getAISettings()->getStatsViewDistance()));
    addBot("JustInside", Vec3(0, 0, getAISettings()->getStatsViewDistance() - 0.5f));
    ai->showBotStats = true;
    ai->drawDebugText(&font, nullptr);
    const auto blocks = all("FTS: ");
    ASSERT_EQ(blocks.size(), 2u) << "the bot at the distance itself is left out";
    // Anchored half a metre above the bot's top (its radius, at most 10 m); the lines grow
    // upward from there.
    const f32 radius = players().findPlayer("Near")->getVehicle()->getRadius();
    EXPECT_EQ(blocks[0]->x, 100);
    // The height is capped before the half metre is added and the sum rounded down: a radius of
    // 4.2 gives floor(4.7) = 4, one of 25 gives floor(10.5) = 10.
    EXPECT_EQ(blocks[0]->y, i32(std::floor(std::min(radius, 10.0f) + 0.5f)));
    const Text* noPlan = font.find("***NO PLAN***");
    ASSERT_NE(noPlan, nullptr);
    EXPECT_EQ(noPlan->x, 108) << "eight pixels right of the block's edge";
    const Text* contacts = font.find("[F: ");
    ASSERT_NE(contacts, nullptr);
    EXPECT_EQ(contacts->text, "[F: 0/0, S: 0(0), H: 0]");
    // Lines are 10 pixels apart and the first sits at the anchor, so the seventh is six steps, or
    // 60 pixels, higher.
    EXPECT_EQ(contacts->y, blocks[0]->y - 60) << "the seventh line";
    ASSERT_NE(font.find("C: "), nullptr);
    EXPECT_EQ(font.find("C: ")->text, "C: -22 O: -44 - -") << "no strategic record";
    EXPECT_EQ(font.find("Behaviour: ")->text, "Behaviour: None");
    EXPECT_EQ(font.find("LodLevel: ")->text, "LodLevel: Full   / Physics N/A");
    ASSERT_NE(font.find("Pathf: "), nullptr);
    EXPECT_NE(font.find("Pathf: ")->text.find(" ----- 0"), std::string::npos) << font.find("Pathf: ")->text;

    font.texts.clear();
    ai->setAttachCamera(true);
    ai->drawDebugText(&font, nullptr);
    const auto attached = all("FTS: ");
    ASSERT_EQ(attached.size(), 1u) << "only the attached bot";
    // With the camera attached the block has a fixed place on the screen and no longer follows the
    // bot's projected position.
    EXPECT_EQ(attached[0]->x, 0);
    EXPECT_EQ(attached[0]->y, 400);

    font.texts.clear();
    ai->showBotStats = false;
    ai->drawDebugText(&font, nullptr);
    EXPECT_TRUE(all("FTS: ").empty());
}

TEST_F(AiOverlayBotsTest, StatisticsRefreshOnlyOnceTheAccumulatedTimeExceedsThePeriod)
{
    ASSERT_NE(ai, nullptr);
    addBot("Near", Vec3(10, 0, 10));
    ai->showBotStats = true;
    ai->setBotStatisticUpdateSpeed(3.0);
    // The clock moves once, but each text pass adds the last frame step again: 1.5, then 3.0, then
    // 4.5. Only the third sum exceeds the period of 3.0 and triggers the refresh, which divides
    // zero by zero and so yields NaN.
    ai->advanceClock(1.5f);
    ai->drawDebugText(&font, nullptr);
    ai->drawDebugText(&font, nullptr);
    EXPECT_EQ(ai->getBehavioursPerCall(0), 0.0f) << "3.0 s is not more than the period";
    ai->drawDebugText(&font, nullptr);
    // No decision was counted: the ratio of the refresh is no number.
    EXPECT_TRUE(std::isnan(ai->getBehavioursPerCall(0)));
}
} // namespace

namespace
{
// A moving part that reports the object the bot is inside.
class InsideMobile final : public AiMobileComponentBase
{
public:
    InsideMobile(AiUnitEntry* entry, AiHandle inside) : AiMobileComponentBase(entry), inside(inside) {}
    // The motion functions do nothing or report no result; the position line depends on the two
    // portal functions below.
    void update(f32) override {}
    Vec3 getVelocity() override { return {}; }
    Vec3 getRotationVelocity() override { return {}; }
    bool getLastValidPosition(Vec3&) override { return false; }
    void predictPosition(f32, Vec3&) override {}
    void predictPositionNow(Vec3&) override {}
    AiHandle getPortalOwnerEntry() override { return inside; }
    // A cell of -1 means outside. Any handle other than NoAiHandle claims cell 0, even one that
    // leads to no object.
    i32 getPortalCell() override { return inside == NoAiHandle ? -1 : 0; }
    AiHandle inside;
};

TEST_F(AiOverlayBotsTest, ThePositionLineNamesTheObjectTheBotIsInside)
{
    ASSERT_NE(ai, nullptr);
    addBot("Near", Vec3(10, 0, 10));
    AiBot* bot = ai->getBotManager()->getBot(0);
    ASSERT_NE(bot, nullptr);
    AiUnitEntry* vehicle = lookupAiHandle(bot->getVehicleHandle());
    ASSERT_NE(vehicle, nullptr);
    IPlayer* owner = players().getPlayer(server->createPlayer("Owner", 2, nullptr, Vec3(), false));
    // Another player's body serves as the house; its name is what the position line should end
    // with.
    worldtest::FakeVehicle* house = bodies.give(owner);
    house->setName("house_3");
    const AiHandle houseEntry = AiUnit::of(house)->getEntry(2);
    ai->showBotStats = true;

    // A null suffix means that the line must not mention a sector at all. The stale handle is not
    // NoAiHandle, so the bot claims to be inside something, and the lookup of that object has to
    // fail quietly.
    const struct
    {
        const char* name;
        AiHandle inside;
        const char* suffix;
    } cases[] = {{"outside", NoAiHandle, nullptr},
                 {"stale handle", 0xFFFEu, nullptr},
                 {"in the house", houseEntry, " Sector: house_3"}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The slot has to be emptied first so that the new component can take it, both for the
        // vehicle's own part and for the one from the previous case.
        vehicle->removeComponent(componentSlot(AiPlugInType::Mobile));
        ASSERT_TRUE(vehicle->addComponent(new InsideMobile(vehicle, c.inside)));
        font.texts.clear();
        ai->drawDebugText(&font, nullptr);
        const auto lines = all("Pos: ");
        ASSERT_EQ(lines.size(), 1u);
        const std::string& text = lines[0]->text;
        // The suffix must stand at the very end of the line. " Sector: house_3" has 16 characters,
        // so the comparison starts 16 before the end; the size check comes first because the
        // unsigned subtraction would wrap on a shorter text.
        if (!c.suffix)
            EXPECT_EQ(text.find(" Sector: "), std::string::npos) << text;
        else
            EXPECT_TRUE(
                text.size() > std::string(c.suffix).size() &&
                text.compare(text.size() - std::string(c.suffix).size(), std::string::npos, c.suffix) == 0)
                << text;
    }
    // Leaves no test component on the vehicle when the fixture is torn down.
    vehicle->removeComponent(componentSlot(AiPlugInType::Mobile));
}

TEST_F(AiOverlayBotsTest, ABotsDebugPointsAreDrawnEachFrameWhileTheBotStatisticsAreOn)
{
    ASSERT_NE(ai, nullptr);
    addBot("Near", Vec3(10, 0, 10));
    AiBot* bot = ai->getBotManager()->getBot(0);
    ASSERT_NE(bot, nullptr);
    // Counts by colour, so ribbons drawn in other colours do not disturb the totals.
    const auto debugRibbons = [&]
    { return std::count(target.ribbons.begin(), target.ribbons.end(), 0x00FFFF00u); };
    ai->showBotStats = true;
    ai->drawDebug(nullptr);
    EXPECT_EQ(debugRibbons(), 0) << "no points, no ribbon";

    for (const Vec3& p : {Vec3(1, 1, 1), Vec3(2, 1, 1), Vec3(3, 1, 2)})
        bot->addDebugPoint(p);
    ai->drawDebug(nullptr);
    ASSERT_EQ(debugRibbons(), 1);
    EXPECT_EQ(target.ribbonPoints.back(), 3u);
    // The bot keeps its points and each frame queues a fresh polyline from them. If the previous
    // frame's copy were still queued, this pass would draw two and the total would be 3 instead of
    // 2.
    ai->drawDebug(nullptr);
    EXPECT_EQ(debugRibbons(), 2) << "drawn again the next frame, once";
    EXPECT_EQ(draw().polylineCount(), 0u) << "each frame's copy goes after its draw";

    ai->showBotStats = false;
    ai->drawDebug(nullptr);
    EXPECT_EQ(debugRibbons(), 2) << "not while the bot statistics are off";
    // The switch goes back on before the reset, so an unchanged total can only come from the bot
    // having lost its points.
    ai->showBotStats = true;
    bot->resetState();
    ai->drawDebug(nullptr);
    EXPECT_EQ(debugRibbons(), 2) << "a reset bot has no points";
}
} // namespace
