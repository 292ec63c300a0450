// The statistics overlay: the frame-rate lines over the frame-time ring, the statistics page
// from its figures, the editor status lines, and the overlays drawn by the frame render and
// written into the window in the window-only mode.
#include "FakeSubsystems.h"
#include "GraphicsTestSupport.h"

#include "KVMainNewRend/StatisticsOverlay.h"

#include <map>

namespace graphicstest
{
namespace
{
using kv::TextLine;

// The lines an overlay call writes.
struct Collected
{
    std::vector<TextLine> lines;
    // The callback keeps a pointer to this object, so the Collected must stay in place for as long
    // as the overlay may write. Calls append, so an object used for several pages holds the lines
    // of all of them in drawing order.
    kv::StatisticsOverlay::TextOutput output()
    {
        return [this](kv::i32 x, kv::i32 y, const std::string& text) { lines.push_back({x, y, text}); };
    }
    // The text at a position ("" when none; the last one when several).
    std::string at(int x, int y) const
    {
        std::string found;
        for (const TextLine& l : lines)
            if (l.x == x && l.y == y) found = l.text;
        return found;
    }
    // rfind with start 0 can match only at the first character, which makes it a starts-with test.
    // An empty prefix would match as soon as there is one line.
    bool hasPrefix(const std::string& prefix) const
    {
        for (const TextLine& l : lines)
            if (l.text.rfind(prefix, 0) == 0) return true;
        return false;
    }
};

// Gives each test its own Setup inside its own subsystem scope, without starting a renderer. The
// overlay under test reads the frame times from that Setup and takes the page's figures as an
// argument.
class StatisticsOverlayTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        apptest::prepareProcess();
        subsystems = std::make_unique<apptest::SubsystemScope>();
        owner = std::make_unique<kv::Setup>();
    }
    // The reverse of SetUp: the Setup goes first, so whatever its destructor reaches still finds
    // the subsystem scope in place.
    void TearDown() override
    {
        owner.reset();
        subsystems.reset();
    }
    std::unique_ptr<apptest::SubsystemScope> subsystems;
    std::unique_ptr<kv::Setup> owner;
    // Valid only between SetUp and TearDown, since it dereferences the owner without a check.
    kv::Setup& setup() { return *owner; }
};

TEST_F(StatisticsOverlayTest, FrameRateLinesOverTheRing)
{
    kv::StatisticsOverlay overlay(setup());
    // Fills all 200 slots, so the drawing call has to overwrite one. It puts the current frame
    // time into slot 0, which leaves 199 samples of 0.02 and one of 0.025.
    setup().frameTimeHistory.assign(200, 0.02f);
    setup().frameTime = 0.025f;
    Collected c;
    // The first number of each row is the current frame: 1 / 0.025 = 40.0. The second is the
    // ring's mean: 200 frames in 4.005 s are 49.94 per second, shown as 49.9. The brackets hold
    // the slowest frame, the fastest frame and the spread, 0.005 / 0.02 = 25 %.
    overlay.drawFrameRate(c.output());
    // 199 frames of 20 ms and one of 25 ms: mean 20.025 ms, spread 25 %.
    EXPECT_EQ(c.lines, (std::vector<TextLine>{{4, 4, "FPS: 40.0"},
                                              {74, 4, "49.9"},
                                              {120, 4, "(40.0, 50.0, 25.0%)"},
                                              {4, 24, "MSF: 25.0"},
                                              {74, 24, "20.0"},
                                              {120, 24, "(25.0, 20.0, 25.0%)"}}));
    EXPECT_EQ(setup().frameTimeWrite, 1u);
    EXPECT_FLOAT_EQ(setup().frameTimeHistory[0], 0.025f);

    // The write index wraps from 199 to 0; each call records one sample.
    setup().frameTimeWrite = 199;
    setup().frameTime = 0.01f;
    // Asking for the average also records a sample, just as drawing does. Slot 0 still holds 0.025
    // and slot 199 now takes 0.01, so 198 samples of 0.02 remain and the mean is 200 / 3.995,
    // about 50.06.
    EXPECT_NEAR(overlay.getAverageFrameRate(), 200.0f / (198 * 0.02f + 0.025f + 0.01f), 1e-3f);
    EXPECT_EQ(setup().frameTimeWrite, 0u);
    EXPECT_FLOAT_EQ(setup().frameTimeHistory[199], 0.01f);
}

TEST_F(StatisticsOverlayTest, AFreshRingCountsOnlyTheFramesRecorded)
{
    kv::StatisticsOverlay overlay(setup());
    // Nothing is written into the ring beforehand, so this is its only sample. Dividing 0.02 s by
    // all 200 slots would give 10000 frames per second, and an empty slot taken as the fastest
    // frame would spoil the spread of 0.0 %.
    setup().frameTime = 0.02f;
    Collected c;
    overlay.drawFrameRate(c.output());
    EXPECT_EQ(c.at(4, 4), "FPS: 50.0");
    EXPECT_EQ(c.at(74, 4), "50.0");
    EXPECT_EQ(c.at(120, 4), "(50.0, 50.0, 0.0%)");
    setup().frameTime = 0.04f;
    Collected second;
    // The second argument moves both rows down: 4 becomes 54 and 24 becomes 74. The mean of 20 and
    // 40 ms is 30 ms, hence 33.3, and the spread is (40 - 20) / 20 = 100 %.
    overlay.drawFrameRate(second.output(), 50);
    // Two frames of 20 and 40 ms, the lines below the HUD's top row.
    EXPECT_EQ(second.at(74, 54), "33.3");
    EXPECT_EQ(second.at(120, 54), "(25.0, 50.0, 100.0%)");
    EXPECT_EQ(second.at(4, 74), "MSF: 40.0");
}

TEST_F(StatisticsOverlayTest, StatisticsPageFromItsFigures)
{
    kv::StatisticsOverlay overlay(setup());
    // Figures filled in by hand make the page independent of the machine and of a running
    // renderer. The has... flags left at their defaults keep their blocks off the page.
    kv::StatisticsFigures f;
    f.workingSet = 2048;
    f.peakWorkingSet = 4096;
    // This is a running total, not a per-frame count. The page shows the difference from the
    // previous page, and on the first page that is the whole 100, which is also the maximum and
    // the minimum.
    f.allocationCalls = 100;
    f.fileOpens = 3;
    Collected c;
    overlay.drawStatistics(c.output(), f);
    // Without renderer statistics the page starts with the memory lines.
    EXPECT_FALSE(c.hasPrefix("Num Static VB's"));
    EXPECT_FALSE(c.hasPrefix("Tris"));
    EXPECT_EQ(c.lines.front(), (TextLine{500, 70, "Memory Usage:  2048K Peak:  4096K"}));
    EXPECT_EQ(c.at(8, 160), "NumFileOpens: 3");
    EXPECT_EQ(c.at(8, 124), "Calls/frame: 100 Max: 100 Min: 100");
    EXPECT_FALSE(c.hasPrefix("NrOfPlayers")); // no game
    EXPECT_FALSE(c.hasPrefix("Shadow"));      // no shadow generator

    f.hasRenderer = true;
    // Both ratios expected in this test fit (triangles + 1) / (drawCalls + 1). Here that is 1 / 1
    // = 1 with no division by zero, and further down it is 20000 / 10 = 2000.
    f.triangles = 0;
    f.drawCalls = 0;
    // 130 - 100 = 30 calls since the last page. The maximum of 100 stays and the minimum drops to
    // 30, which works only because the same overlay object draws every page.
    f.allocationCalls = 130;
    f.frameTime = 0.0f;
    Collected d;
    overlay.drawStatistics(d.output(), f);
    EXPECT_EQ(d.at(260, 110), "Num tris/drawCalls: 1");
    EXPECT_EQ(d.at(500, 4), "Tris/s: 0k"); // no frame time: no rate
    EXPECT_EQ(d.at(8, 124), "Calls/frame: 30 Max: 100 Min: 30");

    f.triangles = 19999;
    f.drawCalls = 9;
    // About 20000 triangles in a hundredth of a second are 2 million per second, written as 2000k.
    f.frameTime = 0.01f;
    // Sizes are divided by 1024, so this shows as 10k.
    f.textureBytes = 10 * 1024;
    f.hasGame = true;
    f.playerCount = f.playersNow = 2;
    f.hasShadowGenerator = true;
    f.shadowsGenerated = 3;
    f.shadowsApplied = 7;
    Collected e;
    overlay.drawStatistics(e.output(), f);
    EXPECT_EQ(e.at(260, 110), "Num tris/drawCalls: 2000");
    EXPECT_EQ(e.at(400, 4), "Tris: 19999");
    EXPECT_EQ(e.at(500, 4), "Tris/s: 2000k");
    EXPECT_EQ(e.at(500, 30), "Total Size of textures loaded: 10k");
    EXPECT_EQ(e.at(4, 360), "NrOfPlayers: 2/2");
    EXPECT_EQ(e.at(4, 370), "test1: 0 test2: 0");
    EXPECT_EQ(e.at(500, 470), "Shadow gen: 3");
    EXPECT_EQ(e.at(500, 480), "Shadow app: 7");
}

// The local player's controlled object at x 500: the speed over the frame time between pages
// (none without a frame time), the engine's revolutions and gear, the node's lines only while
// it is awake, the ground's material with a terrain.
TEST_F(StatisticsOverlayTest, TheControlledObjectBlockFollowsTheObjectBetweenPages)
{
    kv::StatisticsOverlay overlay(setup());
    kv::StatisticsFigures f;
    f.hasGame = true;
    // A reference into f, so every change to g below is seen by the next drawStatistics call.
    kv::GameStatistics& g = f.game;
    g.hasControlledObject = true;
    g.position = kv::Vec3(100, 10, 200);
    g.boundingRadius = 2.5f;
    g.ghostActive = 1;
    // The speed line is left out, but the page still remembers the position. The second page
    // measures its distance from here.
    f.frameTime = 0.0f;
    Collected first;
    overlay.drawStatistics(first.output(), f);
    EXPECT_EQ(first.at(500, 350), "") << "no frame time, no speed";
    EXPECT_EQ(first.at(500, 360), "") << "no engine";
    EXPECT_EQ(first.at(500, 380), "") << "no node";
    EXPECT_EQ(first.at(500, 420), "") << "no terrain";
    EXPECT_EQ(first.at(500, 430), "boundingRadius: 2.500000");
    EXPECT_EQ(first.at(500, 440), "position: 100.000000 10.000000 200.000000");
    EXPECT_EQ(first.at(500, 450), "disabledFlag: 0");
    EXPECT_EQ(first.at(500, 460), "ghostActive: 1");

    // 5 units in a tenth of a second: 50 per second, 180 km/h.
    f.frameTime = 0.1f;
    // The move is (3, 0, 4), whose length is 5. The line shows km/h, so 50 units per second are
    // multiplied by 3.6.
    g.position = kv::Vec3(103, 10, 204);
    g.hasEngine = true;
    g.revolutions = 0.75f;
    g.gear = 2;
    g.hasNode = g.nodeActive = true;
    // The accelerations are changes of velocity between pages. The first page had no node, so the
    // change counts from zero: 3 / 0.1 = 30, and 4 / 0.1 = 40 for the rotation.
    g.velocity = kv::Vec3(0, 0, 3);
    g.angularVelocity = kv::Vec3(0, 4, 0);
    g.hasTerrain = true;
    g.material = 7;
    g.disabled = true;
    Collected second;
    overlay.drawStatistics(second.output(), f);
    EXPECT_EQ(second.at(500, 350), "Speed: 180.000000");
    EXPECT_EQ(second.at(500, 360), "RPM: 0.750000");
    EXPECT_EQ(second.at(500, 370), "Gear: 2");
    EXPECT_EQ(second.at(500, 380), "posAcceleration: 30.000000") << "3 per second gained in 0.1 s";
    EXPECT_EQ(second.at(500, 390), "rotAcceleration: 40.000000");
    EXPECT_EQ(second.at(500, 400), "posSpeed: 3.000000");
    EXPECT_EQ(second.at(500, 410), "rotSpeed: 4.000000");
    EXPECT_EQ(second.at(500, 420), "Material: 7");
    EXPECT_EQ(second.at(500, 450), "disabledFlag: 1");

    g.nodeActive = false; // at rest: no motion lines
    Collected third;
    overlay.drawStatistics(third.output(), f);
    // The speed comes from the positions, not from the node's velocity, which is still 3. The
    // object has not moved since the second page, so the line stays and reads zero.
    EXPECT_EQ(third.at(500, 350), "Speed: 0.000000");
    EXPECT_EQ(third.at(500, 380), "");
    EXPECT_EQ(third.at(500, 410), "");
}

// The clock line, and with showNetworkInfo the server's connection lines with their totals,
// the client's link lines and the soldier's lines.
TEST_F(StatisticsOverlayTest, TheGameClockAndTheNetworkLines)
{
    kv::StatisticsOverlay overlay(setup());
    kv::StatisticsFigures f;
    f.hasGame = true;
    kv::GameStatistics& g = f.game;
    g.isServer = true;
    Collected noLimit;
    overlay.drawStatistics(noLimit.output(), f);
    // With the clocks at zero the line has the negated form without a limit, and the minus sign
    // stays even on zero.
    EXPECT_EQ(noLimit.at(4, 350), "Time: -0.00");
    EXPECT_FALSE(noLimit.hasPrefix("NumANetw.")) << "no network lines without showNetworkInfo";

    g.matchClock = g.secondTime = 600.0f;
    g.gameClock = 12.5;
    g.networkInfo = true;
    g.activeNetworkables = 9;
    kv::GameStatistics::Connection a, b;
    a.number = 1;
    a.ping = 7;
    a.sentPackets = 20;
    a.sentKilobytes = 2.5f;
    a.sentLost = 1;
    a.receivedPackets = 30;
    a.receivedKilobytes = 1.5f;
    b.number = 4;
    b.ping = 120;
    b.sentPackets = 10;
    b.sentKilobytes = 0.5f;
    b.receivedPackets = 10;
    b.receivedKilobytes = 0.5f;
    b.receivedLost = 2;
    // The vector holds copies, so a is still usable as the client link after the list is cleared
    // below. The line named Server Totals shows the mean per connection: (20 + 10) / 2 = 15.0
    // packets and (2.5 + 0.5) / 2 = 1.5 kB sent.
    g.connections = {a, b};
    g.hasSoldier = true;
    g.contactObject = "crate";
    g.specialPrediction = true;
    Collected server;
    overlay.drawStatistics(server.output(), f);
    EXPECT_EQ(server.at(4, 350), "Time:  12.50 / 600.00");
    EXPECT_EQ(server.at(4, 204), "C:1 P:007 ms S:(20.0 p/s|2.5 kB/s|1.0) R:(30.0 p/s|1.5 kB/s|0.0)");
    EXPECT_EQ(server.at(4, 216), "C:4 P:120 ms S:(10.0 p/s|0.5 kB/s|0.0) R:(10.0 p/s|0.5 kB/s|2.0)");
    EXPECT_EQ(server.at(4, 224), "NumANetw. 9");
    EXPECT_EQ(server.at(4, 236), "Server Totals Send:(15.0 p/s|1.5 kB/s) Recv:(20.0 p/s|1.0 kB/s)");
    EXPECT_EQ(server.at(4, 410), "ContactObject: crate");
    EXPECT_EQ(server.at(4, 420), "** SpecialPredictActive **");
    EXPECT_EQ(server.at(4, 390), "") << "no client lines on a server";

    // Only the role changes while the clocks stay at 600. The line turns from elapsed time over
    // limit into the negated 600.00, and the link lines take the place of the connection table.
    g.isServer = false;
    g.isClient = true;
    g.connections.clear();
    g.clientTime = 3.25f;
    g.clientLink = a;
    g.specialPrediction = false;
    Collected client;
    overlay.drawStatistics(client.output(), f);
    EXPECT_EQ(client.at(4, 350), "Time: -600.00");
    EXPECT_EQ(client.at(4, 390), "Time: 3.25 Sent: 2.5 kB/s Rcvd: 1.5 kB/s");
    EXPECT_EQ(client.at(4, 400), "Sent: 20.0 p/s Rcvd: 30.0 p/s Ping    7 ms");
    EXPECT_FALSE(client.hasPrefix("NumANetw."));
    EXPECT_EQ(client.at(4, 420), "");
}

// The page takes the physics figures from the installed source; without one they are zeros
// and there is no sleeping line.
TEST_F(StatisticsOverlayTest, ThePhysicsSourceFillsItsCountersAndTheSleepingLine)
{
    // Installing a source hands back the one before it. It is kept because the source is not tied
    // to this test's overlay or Setup, so it has to be put back by hand at the end.
    const kv::PhysicsStatisticsSource previous = kv::setPhysicsStatisticsSource(
        [] {
            return kv::PhysicsStatistics{5, 7, "Sleeping:0.500000  pA:0.000000  pS:0.250000  rS:0.000000"};
        });
    kv::StatisticsOverlay overlay(setup());
    Collected c;
    // collect asks the source and drawStatistics only writes what it was given, so a changed
    // source shows up only after another collect. The sleeping text is drawn exactly as the source
    // wrote it.
    overlay.drawStatistics(c.output(), kv::StatisticsOverlay::collect(setup()));
    EXPECT_EQ(c.at(100, 40), "CheckObjects: 5");
    EXPECT_EQ(c.at(100, 60), "CheckVecs: 7");
    EXPECT_EQ(c.at(500, 330), "Sleeping:0.500000  pA:0.000000  pS:0.250000  rS:0.000000");

    kv::setPhysicsStatisticsSource(nullptr);
    Collected d;
    overlay.drawStatistics(d.output(), kv::StatisticsOverlay::collect(setup()));
    EXPECT_EQ(d.at(100, 40), "CheckObjects: 0");
    EXPECT_EQ(d.at(100, 60), "CheckVecs: 0");
    EXPECT_FALSE(d.hasPrefix("Sleeping:"));
    // Only EXPECT checks stand before this line, so a failed comparison still reaches it. An
    // ASSERT would return early and leave the null source installed for later tests.
    kv::setPhysicsStatisticsSource(previous);
}

TEST_F(StatisticsOverlayTest, CallsPerFrameWindowStartsAgainAfterAHundredPages)
{
    kv::StatisticsOverlay overlay(setup());
    kv::StatisticsFigures f;
    Collected c;
    for (int page = 0; page < 101; ++page)
    {
        // The total grows by 500 before the first page and by 1 before each of the other hundred,
        // ending at 600. The 500 is the outlier that has to vanish with the window.
        f.allocationCalls += page == 0 ? 500 : 1;
        overlay.drawStatistics(c.output(), f);
    }
    EXPECT_EQ(c.at(8, 124), "Calls/frame: 1 Max: 500 Min: 1");
    // The 101st page ended the window; the next one starts from its own figure.
    f.allocationCalls += 7;
    c.lines.clear();
    overlay.drawStatistics(c.output(), f);
    // 607 - 600 = 7, and both limits equal it, so neither the 500 nor the 1 was carried over.
    EXPECT_EQ(c.at(8, 124), "Calls/frame: 7 Max: 7 Min: 7");
}

TEST_F(StatisticsOverlayTest, EditorStatusLinesWhileAToolOrTheTerrainEditorIsActive)
{
    // Declared before the scoped slot, so it is destroyed after it and the slot does not point at
    // a dead object.
    apptest::FakeTools tools;
    kv::ScopedSubsystem<kv::IToolService, kv::NullToolService> installed(&tools);
    tools.statusTexts[0] = "first";
    // Text 1 stays empty on purpose: an empty text must produce no line, which is why two lines
    // are expected and not three.
    tools.statusTexts[2] = "third";
    kv::StatisticsOverlay overlay(setup());
    struct Case
    {
        // Either switch alone is enough to draw the lines; with both off nothing is written,
        // although the texts are set.
        bool tool, terrainEditor, drawn;
    };
    for (const Case& k : {Case{false, false, false}, Case{true, false, true}, Case{false, true, true}})
    {
        tools.toolActive = k.tool;
        tools.editorActive = k.terrainEditor;
        Collected c;
        // The second argument is the height the lines are placed from: 600 - 20 = 580 for the
        // bottom row and 600 - 40 = 560 for the second text, which sits above the third.
        overlay.drawEditorStatus(c.output(), 600);
        EXPECT_EQ(c.lines, k.drawn ? (std::vector<TextLine>{{0, 580, "first"}, {680, 580, "third"}})
                                   : std::vector<TextLine>{})
            << k.tool << k.terrainEditor;
    }
    tools.statusTexts[1] = "second";
    Collected c;
    overlay.drawEditorStatus(c.output(), 600);
    EXPECT_EQ(c.lines, (std::vector<TextLine>{{0, 580, "first"}, {680, 560, "second"}, {680, 580, "third"}}));
}

// The overlays in a frame on the started renderer, and in the window-only mode.
class OverlayFrameTest : public RendererFixture
{
};

TEST_F(OverlayFrameTest, FrameShowsTheStatisticsPageAndFrameRate)
{
    // Set by hand, and renderFrame leaves it alone, so the rate is exactly 1 / 0.02 = 50.0.
    setup->frameTime = 0.02f;
    ASSERT_TRUE(side->renderFrame());
    EXPECT_TRUE(side->overlayLines.empty()) << "no switch, no overlay";

    setup->showFPS = true;
    ASSERT_TRUE(side->renderFrame());
    // The six lines are the two rows of three that drawFrameRate writes. The ASSERT also guards
    // the index on the next check.
    ASSERT_EQ(side->overlayLines.size(), 6u);
    EXPECT_EQ(side->overlayLines[0], (TextLine{4, 4, "FPS: 50.0"}));

    setup->showStats = true;
    ASSERT_TRUE(side->renderFrame());
    bool drawCalls = false, frameRate = false;
    for (const TextLine& l : side->overlayLines)
    {
        drawCalls = drawCalls || l.text.rfind("Num drawCalls: ", 0) == 0;
        frameRate = frameRate || l.text.rfind("FPS: ", 0) == 0;
    }
    EXPECT_TRUE(drawCalls) << "the renderer answers its statistics";
    EXPECT_TRUE(frameRate);
    // Row 24 is the lower frame-rate row, so its being last shows the drawing order when both
    // switches are on.
    EXPECT_EQ(side->overlayLines.back().y, 24) << "the frame rate comes after the page";

    setup->consoleOpen = true;
    ASSERT_TRUE(side->renderFrame());
    EXPECT_TRUE(side->overlayLines.empty()) << "the open console replaces the overlays";
    setup->consoleOpen = false;
}

TEST_F(OverlayFrameTest, WindowOnlyModeShiftsTheLines)
{
    setup->frameTime = 0.02f;
    setup->showFPS = true;
    // The same line that a rendered frame puts at (4, 4) arrives at (17, 34), a shift of 13 to the
    // right and 30 down.
    side->paintTextWindow(false);
    ASSERT_FALSE(side->console.windowText.lines.empty());
    EXPECT_TRUE(side->console.windowText.cleared);
    EXPECT_EQ(side->console.windowText.lines[0], (TextLine{17, 34, "FPS: 50.0"}));

    setup->showFPS = false;
    // The window is cleared even when there is nothing to write; otherwise the lines of the
    // previous paint would stay visible.
    side->paintTextWindow(false);
    EXPECT_TRUE(side->console.windowText.lines.empty()) << "only cleared";
}
} // namespace
} // namespace graphicstest
