// The statistics overlay: diagnostic text over the picture. Two frame-rate lines
// (Console.showFPS), a page of engine statistics (Console.showStats) and the editor's
// status lines. Every line goes to a text output at a screen position: the renderer's font
// with graphics, the window text (shifted by 13, 30) in the window-only mode.
//
//   StatisticsOverlay& overlay = side->overlay;
//   overlay.drawStatistics(out, StatisticsOverlay::collect(setup));
//   overlay.drawFrameRate(out);   // records the frame time in the ring too
//
// The figures come from what the shell reaches (renderer statistics, allocator, load
// counter, process memory, game); counters of subsystems that do not report to the shell
// stay 0 in StatisticsFigures.
#pragma once

#include "KVMainNewRend/services/GameService.h"

#include "foundation/MathTypes.h"
#include "foundation/Types.h"

#include <functional>
#include <string>

namespace kv
{
using vesk::tyr3::f32;
using vesk::tyr3::i32;
using vesk::tyr3::u32;
using vesk::tyr3::u64;

class Setup;

// The figures of one statistics page.
struct StatisticsFigures
{
    // Renderer block; absent when graphics are off or the renderer has no statistics.
    bool hasRenderer = false;
    u32 staticVertexBlocks = 0, staticVertexBytes = 0, staticVertexBuffers = 0;
    u32 dynamicVertexBlocks = 0, dynamicVertexBytes = 0, dynamicVertexBuffers = 0;
    u32 staticIndexBuffers = 0, dynamicIndexBuffers = 0;
    u32 drawCalls = 0, triangles = 0;
    u32 texturesLoaded = 0, textureBytes = 0, availableTextureMemory = 0, textureSwitches = 0;
    u32 textureBytesBound = 0;
    // The frame time the triangle rate is taken over (seconds).
    f32 frameTime = 0.0f;

    // Process memory in kilobytes, page faults unscaled; zeros without the query.
    u32 workingSet = 0, peakWorkingSet = 0, pageFaults = 0, pageFileUsage = 0, peakPageFileUsage = 0;
    // Allocator: pools, pool bytes, heap allocations and their bytes, calls so far.
    i32 memoryPools = 0;
    u64 poolBytes = 0, heapAllocations = 0, heapBytes = 0;
    i32 liveAllocations = 0;
    u64 allocationCalls = 0;

    // Counters of the world, physics and effects.
    i32 collisionFaces = 0, checkedObjects = 0, checkedVectors = 0, particles = 0;
    // The physics nodes' sleeping line; empty without physics.
    std::string physicsSleeping;
    i32 objects = 0, objectsWithoutCollision = 0;
    // Frame render figures: under-time, over-time, update time (seconds).
    f32 underTime = 0.0f, overTime = 0.0f, updateTime = 0.0f;
    // Load counter.
    u32 fileOpens = 0, fileExistenceChecks = 0, bytesRead = 0;

    // Dynamic shadows: textures re-rendered by the last update and shadows drawn since the
    // last page; only while a shadow generator exists.
    bool hasShadowGenerator = false;
    u32 shadowsGenerated = 0, shadowsApplied = 0;

    // Game: players (stored count and the game's answer), or no game; the game's own
    // figures (the local player's controlled object, the clocks, the network lines).
    bool hasGame = false;
    i32 playerCount = 0, playersNow = 0;
    GameStatistics game;
};

// The live particle count ("Particles: %d"); the effects install theirs, 0 until then.
using ParticleCountSource = i32 (*)();
void setParticleCountSource(ParticleCountSource source);
i32 currentParticleCount();

// The physics figures of a page: collision candidates gathered, collision vectors tested and
// the nodes' sleeping line. The physics installs its source, which clears its counters as it
// reports them; without one the figures are zeros and no sleeping line.
struct PhysicsStatistics
{
    i32 checkedObjects = 0, checkedVectors = 0;
    std::string sleeping;
};
using PhysicsStatisticsSource = PhysicsStatistics (*)();
// Installs the source (null: none); answers the one it replaces.
PhysicsStatisticsSource setPhysicsStatisticsSource(PhysicsStatisticsSource source);
PhysicsStatistics takePhysicsStatistics();

class StatisticsOverlay
{
public:
    using TextOutput = std::function<void(i32 x, i32 y, const std::string& text)>;

    explicit StatisticsOverlay(Setup& setup);

    // Records the frame time, then "FPS: ..." at y 4 and "MSF: ..." at y 24.
    // The two frame-rate lines, moved down by top pixels (below the HUD's top row in a game).
    void drawFrameRate(const TextOutput& out, i32 top = 0);
    void drawStatistics(const TextOutput& out, const StatisticsFigures& figures);
    // The editor tool's three status lines above the bottom of a display of this height.
    void drawEditorStatus(const TextOutput& out, i32 displayHeight);
    // Records the frame time and answers 1 / the ring's mean.
    f32 getAverageFrameRate();

    // The figures the shell reaches now.
    static StatisticsFigures collect(Setup& setup);

private:
    void recordFrameTime();

    // The controlled object's block at x 500; speeds and accelerations from the previous page.
    void drawControlledObject(const TextOutput& out, const StatisticsFigures& figures);
    // The game's clock and player lines and the network lines at x 4.
    void drawGameLines(const TextOutput& out, const StatisticsFigures& figures);

    Setup& setup;
    // The controlled object's place and velocities on the previous page.
    bool hasPrevious = false;
    vesk::tyr3::Vec3 previousPosition, previousVelocity, previousAngularVelocity;
    // The calls-per-frame window.
    i32 largestCalls = -1;
    i32 smallestCalls = 999999;
    i32 countdown = 100;
    u64 previousCalls = 0;
};
} // namespace kv
