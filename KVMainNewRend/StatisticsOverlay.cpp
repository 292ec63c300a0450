/*
 * Collects figures about rendering, memory, physics, file loading and the game, and prints them as
 * text lines at fixed screen positions through a TextOutput callback. StatisticsOverlay::collect
 * fills a StatisticsFigures from the running services; drawStatistics prints it and hands the
 * object and game parts to its helpers. Frame rates take a separate path, through a ring of frame
 * times kept in Setup. The overlay remembers values from the previous draw to show changes, so
 * drawStatistics expects to be called once per frame. Particle and physics figures come through
 * replaceable function pointers that fall back to empty sources.
 */
#include "KVMainNewRend/StatisticsOverlay.h"

#include "KVMainNewRend/AppSettingsConsole.h"
#include "KVMainNewRend/GraphicsSide.h"
#include "KVMainNewRend/Setup.h"
#include "KVMainNewRend/services/FxService.h"
#include "KVMainNewRend/services/GameService.h"
#include "KVMainNewRend/services/ToolService.h"

#include "ENGINE/RendPCDX8/IRenderer.h"
#include "foundation/Allocator.h"
#include "foundation/IBase.h"
#include "foundation/LoadCounter.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <limits>
#include <utility>

namespace kv
{
using namespace vesk::tyr3;

namespace
{
// Declared apart from its definition because GCC does not accept the attribute there. It makes the
// compiler check the arguments from the second on against the format string.
std::string formatted(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string formatted(const char* format, ...)
{
    // Longer text is cut to 255 characters plus the terminator by vsnprintf, so a long name inside
    // a line is shortened and cannot overrun the buffer.
    char text[256];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(text, sizeof(text), format, arguments);
    va_end(arguments);
    return text;
}

// A quotient as an int, saturated (and 0 for a quotient that is no number).
i32 saturatedInt(double value)
{
    // Only a NaN differs from itself. It has to be caught first: both range tests below are false
    // for it, and converting it to an integer is undefined.
    if (!(value == value)) return 0;
    // The limits are tested before the cast because converting an out-of-range double is undefined
    // too. A value of 3e9 comes back as 2147483647.
    if (value >= double(std::numeric_limits<i32>::max())) return std::numeric_limits<i32>::max();
    if (value <= double(std::numeric_limits<i32>::min())) return std::numeric_limits<i32>::min();
    return i32(value);
}

// Bounded to what "%d" of the page shows.
i32 shown(u64 value)
{
    // The comparison is made in 64 bits and only the result is narrowed, so 3000000000 becomes
    // 2147483647 and not a negative number.
    return i32(std::min<u64>(value, u64(std::numeric_limits<i32>::max())));
}
} // namespace

namespace
{
i32 noParticles()
{
    return 0;
}
// Starts at a real function and is never set to null, which lets currentParticleCount call it
// without a check.
ParticleCountSource particleCountSource = &noParticles;
} // namespace

void setParticleCountSource(ParticleCountSource source)
{
    // Passing null puts the empty source back, so an owner that goes away can detach itself this
    // way.
    particleCountSource = source ? source : &noParticles;
}

i32 currentParticleCount()
{
    return particleCountSource();
}

namespace
{
PhysicsStatistics noPhysics()
{
    return {};
}
PhysicsStatisticsSource physicsStatisticsSource = &noPhysics;
} // namespace

// Returns the source that was set before, with null standing for the built-in empty one. A caller
// can hand that result back later to restore the earlier state, since null selects the empty
// source again.
PhysicsStatisticsSource setPhysicsStatisticsSource(PhysicsStatisticsSource source)
{
    const PhysicsStatisticsSource previous =
        physicsStatisticsSource == &noPhysics ? nullptr : physicsStatisticsSource;
    physicsStatisticsSource = source ? source : &noPhysics;
    return previous;
}

PhysicsStatistics takePhysicsStatistics()
{
    return physicsStatisticsSource();
}

StatisticsOverlay::StatisticsOverlay(Setup& owner) : setup(owner) {}

void StatisticsOverlay::recordFrameTime()
{
    // Nothing is recorded until the history has exactly frameTimeCount entries, which keeps the
    // write index inside it; a count of zero is refused for the same reason.
    if (setup.frameTimeHistory.size() != setup.frameTimeCount || setup.frameTimeCount == 0) return;
    setup.frameTimeHistory[setup.frameTimeWrite] = setup.frameTime;
    // The index wraps to the start, so the oldest entry is overwritten next: with a count of 4,
    // index 3 is followed by 0.
    if (++setup.frameTimeWrite == setup.frameTimeCount) setup.frameTimeWrite = 0;
}

// Records the current frame before averaging, as drawFrameRate does, so calling both in one frame
// enters that frame twice. The result is frames divided by total time, not a mean of rates: frames
// of 0.01 s and 0.03 s give 2 / 0.04 = 50, where averaging 100 and 33.3 would give 66.7. An empty
// history gives 0.
f32 StatisticsOverlay::getAverageFrameRate()
{
    recordFrameTime();
    f32 sum = 0.0f;
    u32 frames = 0;
    for (f32 t : setup.frameTimeHistory)
        if (t > 0.0f)
        {
            sum += t;
            ++frames;
        }
    return sum > 0.0f ? f32(frames) / sum : 0.0f;
}

void StatisticsOverlay::drawFrameRate(const TextOutput& out, i32 top)
{
    recordFrameTime();
    // Over the frames recorded so far: a ring not yet filled holds zeros, which are no frames.
    f32 sum = 0.0f, shortest = 999.0f, longest = 0.0f;
    u32 frames = 0;
    for (f32 t : setup.frameTimeHistory)
    {
        if (t <= 0.0f) continue;
        sum += t;
        ++frames;
        shortest = std::min(shortest, t);
        longest = std::max(longest, t);
    }
    const f32 now = setup.frameTime;
    // With no usable entry the current frame stands in for the extremes, which replaces the 999
    // start value that would otherwise be printed.
    if (frames == 0) shortest = longest = sum = now;
    const f32 mean = frames ? sum / f32(frames) : now;
    // How much longer the longest frame took than the shortest, in percent: 0.03 s against 0.02 s
    // gives 50.
    const f32 spread = shortest > 0.0f ? (longest / shortest - 1.0f) * 100.0f : 0.0f;
    auto rate = [](f32 seconds) { return seconds > 0.0f ? 1.0 / seconds : 0.0; };
    out(4, top + 4, formatted("FPS: %.1f", rate(now)));
    out(74, top + 4, formatted("%.1f", rate(mean)));
    // The longest time is the lowest rate, so the brackets read lowest rate, highest rate, spread.
    // The millisecond row below keeps the same order, longest time first.
    out(120, top + 4, formatted("(%.1f, %.1f, %.1f%%)", rate(longest), rate(shortest), double(spread)));
    out(4, top + 24, formatted("MSF: %.1f", now * 1000.0));
    out(74, top + 24, formatted("%.1f", mean * 1000.0));
    out(120, top + 24,
        formatted("(%.1f, %.1f, %.1f%%)", longest * 1000.0, shortest * 1000.0, double(spread)));
}

// Not a pure drawing call: it moves the allocation window on and, through drawControlledObject,
// the remembered motion. A second call in the same frame would show zero calls and zero speed.
void StatisticsOverlay::drawStatistics(const TextOutput& out, const StatisticsFigures& f)
{
    if (f.hasRenderer)
    {
        out(260, 20, formatted("Num Static VB's: %d", f.staticVertexBlocks));
        out(260, 30, formatted("Static VB size: %d", f.staticVertexBytes));
        out(260, 40, formatted("Num Static VertexBuff: %d", f.staticVertexBuffers));
        out(260, 50, formatted("Num Dynamic VB's: %d", f.dynamicVertexBlocks));
        out(260, 60, formatted("Dynamic VB size: %d", f.dynamicVertexBytes));
        out(260, 70, formatted("Num Dynamic VertexBuff : %d", f.dynamicVertexBuffers));
        out(260, 80, formatted("Num Static IndexBuff : %d", f.staticIndexBuffers));
        out(260, 90, formatted("Num Dynamic IndexBuff : %d", f.dynamicIndexBuffers));
        out(260, 100, formatted("Num drawCalls: %d", f.drawCalls));
        // One is added to both sides so that a frame without draw calls does not divide by zero.
        // With 999 triangles in 9 calls it prints 1000 / 10 = 100.
        out(260, 110, formatted("Num tris/drawCalls: %d", (f.triangles + 1u) / (f.drawCalls + 1u)));
        out(400, 4, formatted("Tris: %d", f.triangles));
        // No frame time yet: no rate rather than a division by zero.
        const i32 perSecond = f.frameTime > 0.0f ? saturatedInt(double(f.triangles + 1u) / f.frameTime) : 0;
        // 24999 triangles in 0.25 s make 100000 per second, printed as 100k. The rate was
        // saturated before this division, so a tiny frame time tops out instead of overflowing.
        out(500, 4, formatted("Tris/s: %dk", perSecond / 1000));
        out(500, 20, formatted("Textures loaded: %d", f.texturesLoaded));
        out(500, 30, formatted("Total Size of textures loaded: %dk", f.textureBytes / 1024));
        out(500, 40, formatted("Available texture memory: %dk", f.availableTextureMemory / 1024));
        out(500, 50, formatted("Num of texture switches: %d", f.textureSwitches));
        out(500, 60, formatted("Size of textures loaded: %dk", f.textureBytesBound / 1024));
    }
    out(500, 70, formatted("Memory Usage:%6uK Peak:%6uK", f.workingSet, f.peakWorkingSet));
    out(500, 80,
        formatted("faults #:%d usage:%6uK peak:%6uK", f.pageFaults, f.pageFileUsage, f.peakPageFileUsage));
    out(500, 100,
        formatted("memPools:%d usage:%uKB new:%d mem:%uKB", f.memoryPools, u32(f.poolBytes / 1024),
                  shown(f.heapAllocations), u32(f.heapBytes / 1024)));
    out(100, 4, formatted("CollFaces: %d", f.collisionFaces));
    out(100, 40, formatted("CheckObjects: %d", f.checkedObjects));
    out(100, 60, formatted("CheckVecs: %d", f.checkedVectors));
    out(100, 80,
        formatted("Interpolation Uf:%.1f Of:%.1f phy:%.1f", double(f.underTime), double(f.overTime),
                  f.updateTime * 1000.0));
    out(260, 4, formatted("Particles: %d", f.particles));

    // The per-frame count is the change of a running total. Subtracting at most the current total
    // keeps the unsigned result from wrapping if the counter went back: 450 after 500 gives 0.
    const i32 calls = shown(f.allocationCalls - std::min(f.allocationCalls, previousCalls));
    previousCalls = f.allocationCalls;
    largestCalls = std::max(largestCalls, calls);
    smallestCalls = std::min(smallestCalls, calls);
    out(8, 100, formatted("Allocs: %d", f.liveAllocations));
    out(8, 112, formatted("Allocs calls: %d", shown(f.allocationCalls)));
    out(8, 124, formatted("Calls/frame: %d Max: %d Min: %d", calls, largestCalls, smallestCalls));
    // The extremes cover a window of draws. Set to 100, the countdown reaches -1 on the 101st draw
    // after that, and the reset comes after printing, so the last draw of a window still shows its
    // full range.
    if (--countdown == -1)
    {
        // No count is below -1, so the next draw is sure to replace the maximum.
        largestCalls = -1;
        smallestCalls = 999999;
        countdown = 100;
    }
    out(8, 136, formatted("NumObjects: %d", f.objects));
    out(8, 148, formatted("NumNoCollObjects: %d", f.objectsWithoutCollision));
    out(8, 160, formatted("NumFileOpens: %d", f.fileOpens));
    out(8, 172, formatted("NumFileExists: %d", f.fileExistenceChecks));
    out(8, 184, formatted("NumBytesRead: %d", f.bytesRead));
    out(260, 4, formatted("Particles: %d", f.particles));

    // Called outside the hasGame test below, so a frame without a controlled object still clears
    // the remembered motion.
    drawControlledObject(out, f);
    if (f.hasShadowGenerator)
    {
        out(500, 470, formatted("Shadow gen: %u", f.shadowsGenerated));
        out(500, 480, formatted("Shadow app: %u", f.shadowsApplied));
    }
    if (!f.physicsSleeping.empty()) out(500, 330, f.physicsSleeping);
    if (f.hasGame) drawGameLines(out, f);
}

void StatisticsOverlay::drawControlledObject(const TextOutput& out, const StatisticsFigures& f)
{
    const GameStatistics& g = f.game;
    if (!g.hasControlledObject)
    {
        // Forgets the last object, so that one taken over later does not show a huge speed from
        // the jump between the two positions.
        hasPrevious = false;
        return;
    }
    // On the first frame with an object the previous values are set to the current ones, so the
    // speed and acceleration lines start at zero.
    if (!hasPrevious)
    {
        previousPosition = g.position;
        previousVelocity = g.velocity;
        previousAngularVelocity = g.angularVelocity;
        hasPrevious = true;
    }
    const f32 dt = f.frameTime;
    // Distance moved since the last draw over the frame time, times 3.6: 0.5 units in 0.02 s give
    // 90. Without a frame time the line is left out.
    if (dt > 0.0f)
        out(500, 350, formatted("Speed: %f", double((g.position - previousPosition).length() / dt * 3.6f)));
    if (g.hasEngine)
    {
        out(500, 360, formatted("RPM: %f", double(g.revolutions)));
        out(500, 370, formatted("Gear: %d", g.gear));
    }
    if (g.hasNode && g.nodeActive)
    {
        // The node keeps no acceleration: the change of its velocities over the frame.
        const f32 perSecond = dt > 0.0f ? 1.0f / dt : 0.0f;
        // A velocity change of 0.2 over a 0.02 s frame prints 10. Only the size of the change is
        // shown, so braking reads the same as speeding up.
        out(500, 380,
            formatted("posAcceleration: %f", double((g.velocity - previousVelocity).length() * perSecond)));
        out(500, 390,
            formatted("rotAcceleration: %f",
                      double((g.angularVelocity - previousAngularVelocity).length() * perSecond)));
        out(500, 400, formatted("posSpeed: %f", double(g.velocity.length())));
        out(500, 410, formatted("rotSpeed: %f", double(g.angularVelocity.length())));
    }
    if (g.hasTerrain) out(500, 420, formatted("Material: %u", g.material));
    out(500, 430, formatted("boundingRadius: %f", double(g.boundingRadius)));
    out(500, 440,
        formatted("position: %f %f %f", double(g.position.x), double(g.position.y), double(g.position.z)));
    out(500, 450, formatted("disabledFlag: %d", g.disabled ? 1 : 0));
    out(500, 460, formatted("ghostActive: %d", g.ghostActive));
    // Stored last, because the lines above still need the values of the previous draw.
    previousPosition = g.position;
    previousVelocity = g.velocity;
    previousAngularVelocity = g.angularVelocity;
}

void StatisticsOverlay::drawGameLines(const TextOutput& out, const StatisticsFigures& f)
{
    const GameStatistics& g = f.game;
    if (g.isServer && g.matchClock > 0.0f)
        out(4, 350, formatted("Time:  %.2f / %.2f", g.gameClock, double(g.secondTime)));
    else
        out(4, 350, formatted("Time: -%.2f", double(g.matchClock)));
    out(4, 360, formatted("NrOfPlayers: %i/%i", f.playerCount, f.playersNow));
    out(4, 370, formatted("test1: %d test2: %d", 0, 0));

    const i32 n = i32(g.connections.size());
    if (g.isServer && g.networkInfo)
    {
        GameStatistics::Connection total;
        for (i32 i = 0; i < n; ++i)
        {
            const GameStatistics::Connection& c = g.connections[size_t(i)];
            out(4, 204 + 12 * i,
                formatted("C:%d P:%03d ms S:(%2.1f p/s|%2.1f kB/s|%2.1f) R:(%2.1f p/s|%2.1f kB/s|%2.1f)",
                          c.number, c.ping, double(c.sentPackets), double(c.sentKilobytes),
                          double(c.sentLost), double(c.receivedPackets), double(c.receivedKilobytes),
                          double(c.receivedLost)));
            // Only packets and kilobytes are summed; ping and loss appear in the rows of the
            // single connections alone.
            total.sentPackets += c.sentPackets;
            total.sentKilobytes += c.sentKilobytes;
            total.receivedPackets += c.receivedPackets;
            total.receivedKilobytes += c.receivedKilobytes;
        }
        // Scales the sums by the number of connections, so the line below prints means: links
        // sending 10, 20 and 30 kB/s show 20.0. With no connections the share is 0 and the line
        // shows zeros.
        const f32 share = n > 0 ? 1.0f / f32(n) : 0.0f;
        // Placed under the connection rows, which are 12 apart from 204 on: with two connections
        // these sit at 204 and 216, this line at 224 and the next at 236.
        out(4, 200 + 12 * n, formatted("NumANetw. %d", g.activeNetworkables));
        out(4, 212 + 12 * n,
            formatted("Server Totals Send:(%2.1f p/s|%2.1f kB/s) Recv:(%2.1f p/s|%2.1f kB/s)",
                      double(total.sentPackets * share), double(total.sentKilobytes * share),
                      double(total.receivedPackets * share), double(total.receivedKilobytes * share)));
    }
    // Tested on its own and not as the other case of isServer, so a game that is both prints both
    // blocks.
    if (g.isClient)
    {
        const GameStatistics::Connection& c = g.clientLink;
        out(4, 390,
            formatted("Time: %.2f Sent: %.1f kB/s Rcvd: %.1f kB/s", double(g.clientTime),
                      double(c.sentKilobytes), double(c.receivedKilobytes)));
        out(4, 400,
            formatted("Sent: %.1f p/s Rcvd: %.1f p/s Ping %4d ms", double(c.sentPackets),
                      double(c.receivedPackets), c.ping));
    }
    if (g.hasSoldier)
    {
        out(4, 410, formatted("ContactObject: %s", g.contactObject.c_str()));
        if (g.specialPrediction) out(4, 420, "** SpecialPredictActive **");
    }
}

void StatisticsOverlay::drawEditorStatus(const TextOutput& out, i32 displayHeight)
{
    if (!toolHandler().anyToolActive() && !toolHandler().isTerrainEditorActive()) return;
    // The three texts sit relative to the bottom edge: at a height of 768, h is 728, which puts
    // the first at (0, 748) and the others at (680, 728) and (680, 748). Empty texts are skipped.
    const i32 h = displayHeight - 40;
    const i32 positions[3][2] = {{0, h + 20}, {680, h}, {680, h + 20}};
    for (i32 i = 0; i < 3; ++i)
    {
        const std::string text = toolHandler().getStatusText(i);
        if (!text.empty()) out(positions[i][0], positions[i][1], text);
    }
}

// Builds a new set of figures on each call. Where a source is absent, its fields keep their
// defaults and its flag, such as hasGame or hasShadowGenerator, stays unset, which is what the
// drawing code tests.
StatisticsFigures StatisticsOverlay::collect(Setup& setup)
{
    StatisticsFigures f;
    f.frameTime = setup.frameTime;
    // With graphics disabled the renderer is not asked for at all. hasRenderer is set only once
    // the statistics interface was obtained, and drawStatistics leaves out the whole renderer
    // block without it.
    rend::IRenderer* renderer = setup.graphicsEnabled ? rend::getRenderer() : nullptr;
    if (rend::IRendererStatistics* stats = queryInterfaceAs<rend::IRendererStatistics>(renderer))
    {
        f.hasRenderer = true;
        // The number picks the renderer's counter and has to agree with the field it fills; a
        // wrong one would print a plausible figure under the wrong label.
        f.staticVertexBytes = stats->getClusterCounter(0);
        f.dynamicVertexBytes = stats->getClusterCounter(2);
        f.staticVertexBlocks = stats->getClusterCounter(8);
        f.dynamicVertexBlocks = stats->getClusterCounter(10);
        f.staticVertexBuffers = stats->getClusterCounter(11);
        f.dynamicVertexBuffers = stats->getClusterCounter(12);
        f.staticIndexBuffers = stats->getClusterCounter(16);
        f.dynamicIndexBuffers = stats->getClusterCounter(17);
        f.drawCalls = stats->getDrawCalls();
        f.triangles = stats->getTriangles();
        f.texturesLoaded = stats->getTextureCount();
        f.textureBytes = stats->getTextureMemory();
        f.availableTextureMemory = stats->getAvailableTextureMemory();
        f.textureSwitches = stats->getTextureChanges();
        f.textureBytesBound = stats->getTextureBytesBound();
    }
    AppSettingsConsole(setup).getProcessMemoryInfo(f.workingSet, f.peakWorkingSet, f.pageFaults,
                                                   f.pageFileUsage, f.peakPageFileUsage);
    const SmallObjectAllocator& allocator = globalAllocator();
    // Counts the pools that exist, so the figure runs from 0 to 2.
    f.memoryPools = (allocator.getPoolA() ? 1 : 0) + (allocator.getPoolB() ? 1 : 0);
    f.heapAllocations = allocator.getHeapCalls();
    f.heapBytes = allocator.getHeapBytes();
    // The same total as heapAllocations, kept in its own field because drawStatistics compares it
    // with the previous draw to get calls per frame.
    f.allocationCalls = allocator.getHeapCalls();
    if (GraphicsSide* side = graphicsSide())
    {
        f.overTime = side->overTime;
        f.updateTime = side->updateTime;
        f.underTime = side->views.underTime;
        if (ShadowTextureGenerator* shadows = side->shadowGenerator)
        {
            f.hasShadowGenerator = true;
            f.shadowsGenerated = shadows->renderedCount;
            f.shadowsApplied = shadows->takeAppliedCount();
        }
    }
    f.particles = currentParticleCount();
    // Held in a non-const local because the sleeping text is moved out of it below instead of
    // being copied.
    PhysicsStatistics physics = takePhysicsStatistics();
    f.checkedObjects = physics.checkedObjects;
    f.checkedVectors = physics.checkedVectors;
    f.physicsSleeping = std::move(physics.sleeping);
    const LoadCounter& loads = LoadCounter::instance();
    f.fileOpens = loads.openCount;
    f.fileExistenceChecks = loads.existenceCheckCount;
    f.bytesRead = loads.byteCount;
    if (IGameService* game = currentGame())
    {
        f.hasGame = true;
        f.playerCount = i32(game->getPlayerCount());
        f.playersNow = f.playerCount;
        // The controlled object's block needs a local player the game knows.
        const u32 local = setup.localPlayers.empty() ? u32(-1) : setup.localPlayers.front();
        game->collectStatistics(local, setup.showNetworkInfo, f.game);
    }
    return f;
}
} // namespace kv
