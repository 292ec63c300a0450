// The benchmark tool: the route script builds the curve at its fourth point, a flight moves
// the player's object along it frame by frame, the overlay line and its rates, and the saved
// route rebuilding the same curve.
#include "EditorTestSupport.h"

#include "foundation/ClassRegistry.h"
#include "foundation/Spline.h"
#include "tools/benchmark/Benchmark.h"
#include "tools/handler/ToolHandler.h"
#include "tools/handler/ToolModule.h"
#include "world/PlayerManager.h"

#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>

using namespace vesk::tyr3;
using tool::Benchmark;

namespace
{
const char* const Route = "toolBenchmark.addSplinePoint 0/10/0\n"
                          "toolBenchmark.addSplinePoint 40/12/0\n"
                          "toolBenchmark.addSplinePoint 40/14/40\n"
                          "toolBenchmark.addSplinePoint 0/16/40\n";

// The shared benchmark, reset to a fresh state, driven by the program's handler, with a
// player in an object of the world.
class BenchmarkTest : public editortest::EditorFixture
{
protected:
    BenchmarkTest()
    {
        static const bool started = []
        {
            return tool::toolHandlerInstance().addTool("Benchmark");
        }();
        EXPECT_TRUE(started);
        benchmark = tool::sharedBenchmark();
        reset();
        player->setVehicle(object, -1);
        benchmark->setPlayer(player.get());
    }
    ~BenchmarkTest() override
    {
        reset();
        player->setVehicle(nullptr, -1);
    }
    void reset()
    {
        // A fresh object in place of the shared one (the handler keeps its pointer).
        benchmark->stop();
        benchmark->clearAllSplinePoints();
        benchmark->setActive(false);
        benchmark->setSpeed(1.0f);
        benchmark->showSpline(false);
        benchmark->setPlayer(nullptr);
        tool::toolHandlerInstance().unactivateAllTools();
    }
    Vec3 objectPosition() { return (*object->getAbsoluteMatrix())[3].xyz(); }

    Benchmark* benchmark = nullptr;
    RefPtr<world::Player> player{new world::Player};
    world::IObject* object = makeObject("flyer");
};
} // namespace

TEST_F(BenchmarkTest, TheRouteBuildsTheCurveAtItsFourthPoint)
{
    lines("toolBenchmark.setActive 1\n"
          "toolBenchmark.addSplinePoint 0/10/0\ntoolBenchmark.addSplinePoint 40/12/0\n"
          "toolBenchmark.addSplinePoint 40/14/40");
    // The curve of an earlier test may stay; the overlay tells whether this one is built.
    const bool hadCurve = benchmark->hasCurve();
    const f32 earlierLength = benchmark->getCurveLength();
    EXPECT_EQ(benchmark->getPoints().size(), 3u);
    if (!hadCurve)
    {
        EXPECT_EQ(benchmark->overlayText(), "Tool Benchmark");
    }
    EXPECT_EQ(benchmark->getCurveLength(), earlierLength) << "three points keep the curve there is";
    lines("toolBenchmark.addSplinePoint 0/16/40");
    ASSERT_TRUE(benchmark->hasCurve());
    EXPECT_GT(benchmark->getCurveLength(), 50.0f);
    lines("toolBenchmark.start 0");
    EXPECT_EQ(benchmark->overlayText(), "Tool Benchmark 0.00% FPS A=0.00 B=-999999.00 W=999999.00");

    // Cleared points leave the curve; one to three new ones do not replace it.
    const f32 length = benchmark->getCurveLength();
    lines("toolBenchmark.clearAllSplinePoints\ntoolBenchmark.addSplinePoint 1/1/1\ntoolBenchmark.buildSpline");
    EXPECT_EQ(benchmark->getCurveLength(), length);
}

TEST_F(BenchmarkTest, AFlightMovesThePlayersObjectAlongTheCurveFrameByFrame)
{
    lines(Route);
    lines("ToolHandler.setToolActive Benchmark 1\ntoolBenchmark.start 0");
    ASSERT_TRUE(benchmark->isRunning());
    EXPECT_TRUE(benchmark->isActive());

    tool::ToolHandler& handler = tool::toolHandlerInstance();
    Spline expected;
    ASSERT_TRUE(expected.buildBSpline(3, benchmark->getPoints(), 10, true));
    // Frames of 1/50 s, 1/25 s and one of no length (not counted).
    const f32 frames[] = {0.02f, 0.04f, 0.0f, 0.02f};
    for (u32 i = 0; i < 4; ++i)
    {
        handler.updateTools(frames[i], nullptr, nullptr, player.get(), nullptr);
        Vec3 p;
        expected.positionAtDistance(p, f32(i), nullptr);
        EXPECT_NEAR(objectPosition().x, p.x, 1e-3f) << "frame " << i;
        EXPECT_NEAR(objectPosition().y, p.y, 1e-3f) << "frame " << i;
        EXPECT_NEAR(objectPosition().z, p.z, 1e-3f) << "frame " << i;
    }
    EXPECT_EQ(benchmark->getDistance(), 4.0f);
    // The mean of 50, 25 and 50 frames per second, the best and the worst.
    const f32 progress = 4.0f / benchmark->getCurveLength() * 100.0f;
    char expectedText[128];
    std::snprintf(expectedText, sizeof expectedText, "Tool Benchmark %.2f%% FPS A=%.2f B=%.2f W=%.2f", progress,
                  125.0f / 3.0f, 50.0f, 25.0f);
    EXPECT_EQ(benchmark->overlayText(), expectedText);

    // The object faces along the curve, upright.
    const Mat4& m = *object->getAbsoluteMatrix();
    EXPECT_NEAR(m[0].xyz().length(), 1.0f, 1e-4f);
    EXPECT_NEAR(m[0].y, 0.0f, 1e-6f) << "right stays level";
    EXPECT_GT(m[1].y, 0.0f) << "up points up";

    // Without a player, or once stopped, nothing moves.
    const Vec3 at = objectPosition();
    handler.updateTools(0.02f, nullptr, nullptr, nullptr, nullptr);
    lines("toolBenchmark.stop");
    handler.updateTools(0.02f, nullptr, nullptr, player.get(), nullptr);
    EXPECT_TRUE(objectPosition() == at);
}

TEST_F(BenchmarkTest, FlightsEndOrRestartAtTheEndOfTheCurve)
{
    lines(Route);
    benchmark->setSpeed(benchmark->getCurveLength() / 2.5f);
    benchmark->setActive(true);
    struct Case
    {
        bool loop;
        bool runningAfter;
        u32 restarts;
    };
    for (const Case& c : {Case{false, false, 0}, Case{true, true, 1}})
    {
        const u32 before = benchmark->getRestartCount();
        benchmark->start(c.loop);
        // The third frame passes the end.
        for (int i = 0; i < 3; ++i)
            benchmark->process(0.02f);
        EXPECT_EQ(benchmark->isRunning(), c.runningAfter) << c.loop;
        EXPECT_EQ(benchmark->getRestartCount() - before, c.restarts) << c.loop;
        if (c.loop)
        {
            EXPECT_EQ(benchmark->getDistance(), 0.0f) << "a new flight from the start";
        }
    }
    // start while running restarts and counts.
    const u32 before = benchmark->getRestartCount();
    benchmark->start(false);
    EXPECT_EQ(benchmark->getRestartCount(), before + 1);
}

TEST_F(BenchmarkTest, TheSavedRouteRebuildsTheCurve)
{
    lines("toolBenchmark.save Routes/none.con");
    EXPECT_FALSE(std::filesystem::exists(tmp / "user/Routes/none.con")) << "no points: no file";
    lines(Route);
    const f32 length = benchmark->getCurveLength();
    lines("toolBenchmark.save Routes/flight.con");
    EXPECT_EQ(readUser("Routes/flight.con"), std::string("toolBenchmark.setActive 1\n") + Route);

    benchmark->clearAllSplinePoints();
    benchmark->setActive(false);
    EXPECT_EQ(line("run user:/Routes/flight.con"), "");
    EXPECT_TRUE(benchmark->isActive());
    EXPECT_EQ(benchmark->getPoints().size(), 4u);
    EXPECT_EQ(benchmark->getCurveLength(), length);

    // Refused paths write nothing and say why.
    for (const char* refused : {"../outside.con", "Routes/../../outside.con", "C:/route.con"})
    {
        testsupport::LogCapture log;
        lines(std::string("toolBenchmark.save ") + refused);
        EXPECT_TRUE(log.contains("toolBenchmark.save: refused")) << refused;
    }
    EXPECT_FALSE(std::filesystem::exists(tmp / "outside.con"));
}

TEST_F(BenchmarkTest, UnreadableArgumentsAreRefused)
{
    lines(Route);
    const std::size_t points = benchmark->getPoints().size();
    testsupport::LogCapture log;
    lines("toolBenchmark.addSplinePoint ten/0/0\ntoolBenchmark.setSpeed fast");
    EXPECT_EQ(benchmark->getPoints().size(), points);
    EXPECT_EQ(log.texts(LogLog).size(), 2u) << "each refused call in a line";
}
