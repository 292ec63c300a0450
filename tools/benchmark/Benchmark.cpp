/*
 * Flies the player's vehicle or camera along a B-spline through the world and measures the frame
 * rate on the way. Points arrive from the console and rebuild the curve; start resets the figures,
 * process then moves the object and counts each frame, and render draws the figures and, if asked,
 * the curve. All console commands act on one shared instance, created on the first request through
 * the class registry. The curve, its cursor and the line block drawn from it belong together: a
 * new curve drops the other two.
 */
#include "tools/benchmark/Benchmark.h"

#include "ENGINE/RendPCDX8/Blocks.h"
#include "ENGINE/RendPCDX8/IRenderer.h"
#include "ENGINE/RendPCDX8/RenderStateCache.h"
#include "ENGINE/RendPCDX8/RenderStateSetters.h"
#include "ENGINE/RendPCDX8/RenderView.h"
#include "KVMainNewRend/services/FxService.h"
#include "console/ConsoleBinding.h"
#include "foundation/ClassRegistry.h"
#include "foundation/FloatText.h"
#include "foundation/Log.h"
#include "foundation/Spline.h"
#include "foundation/StringHelpers.h"
#include "platform/d3d8/Types.h"
#include "platform/win32/PerformanceCounter.h"
#include "tools/editor/EditorPaths.h"
#include "tools/handler/ToolModule.h"
#include "world/FreeCamera.h"
#include "world/IObject.h"
#include "world/IPlayer.h"

namespace vesk::tyr3::tool
{
namespace
{
namespace d3d = platform::d3d8;

// Tied to the factor 0.001 in buildLineBlock, which is one over this count; change both together.
constexpr u32 CurveSegments = 1000;
constexpr u32 LineVertexFormat = 0x41; // position, then a 32-bit colour
constexpr u32 LineColour = 0xFF000000;

struct LineVertex
{
    Vec3 position;
    u32 colour;
};
// The vertex buffer is filled through this struct, so its size must match the vertex format: 12
// bytes of position and 4 of colour.
static_assert(sizeof(LineVertex) == 16);

Benchmark*& sharedSlot()
{
    static Benchmark* benchmark = nullptr; // the process keeps its reference
    return benchmark;
}

// Every caller gets the one benchmark: the tool handler's tool is the console's object.
IBase* createBenchmark(u32 interfaceId, IBase* outer)
{
    // Refuses to be made part of an outer object.
    if (outer) return nullptr;
    if (!sharedSlot()) sharedSlot() = new Benchmark;
    // An interface the benchmark does not know gives null, but the shared instance exists from
    // then on. The reference added below belongs to the caller.
    IBase* answer = sharedSlot()->queryInterface(interfaceId);
    if (answer) answer->addRef();
    return answer;
}

// The registry's singleton "ToolBenchmark"; the console members act on the shared one.
IBase* toolBenchmarkSingleton = nullptr;

const ClassLink benchmarkClass(toolClasses(), Benchmark::ClassId, "vesk.tyr3.tool.Benchmark", &createBenchmark);
const SingletonLink benchmarkSingleton(toolClasses(), "ToolBenchmark", &toolBenchmarkSingleton, IBenchmark::IID,
                                       Benchmark::ClassId);

// The object the player occupies: what he drives, else his own free camera.
world::IObject* occupiedObject(IPlayer* player)
{
    if (world::IObject* vehicle = player->getVehicle()) return vehicle;
    return player->getFreeCamera();
}

// Gates each console method below. They reach the instance through benchmark(), which dereferences
// the slot and so must not run before it is filled.
bool hasBenchmark()
{
    return sharedSlot() != nullptr;
}

Benchmark& benchmark()
{
    return *sharedSlot();
}

KV_CONSOLE_OBJECT(toolBenchmarkObject, toolConsoleMethods, "ToolBenchmark", io::ConsoleAccess::Full);
KV_CONSOLE_METHOD(toolBenchmarkObject, "setActive", [](bool on) { benchmark().setActive(on); },
                  {.active = &hasBenchmark});
KV_CONSOLE_METHOD(toolBenchmarkObject, "addSplinePoint", [](const Vec3& p) { benchmark().addSplinePoint(p); },
                  {.active = &hasBenchmark});
KV_CONSOLE_METHOD(toolBenchmarkObject, "clearAllSplinePoints", [] { benchmark().clearAllSplinePoints(); },
                  {.active = &hasBenchmark});
KV_CONSOLE_METHOD(toolBenchmarkObject, "buildSpline", [] { benchmark().buildSpline(); }, {.active = &hasBenchmark});
KV_CONSOLE_METHOD(toolBenchmarkObject, "save", [](const std::string& file) { benchmark().save(file); },
                  {.active = &hasBenchmark});
KV_CONSOLE_METHOD(toolBenchmarkObject, "start", [](bool loop) { benchmark().start(loop); },
                  {.active = &hasBenchmark});
KV_CONSOLE_METHOD(toolBenchmarkObject, "stop", [] { benchmark().stop(); }, {.active = &hasBenchmark});
KV_CONSOLE_METHOD(toolBenchmarkObject, "setSpeed", [](f32 s) { benchmark().setSpeed(s); },
                  {.active = &hasBenchmark});
KV_CONSOLE_METHOD(toolBenchmarkObject, "showSpline", [](bool on) { benchmark().showSpline(on); },
                  {.active = &hasBenchmark});
} // namespace

// Null until the registry has created the benchmark. No reference is added for the caller.
Benchmark* sharedBenchmark()
{
    return sharedSlot();
}

Benchmark::Benchmark() = default;

Benchmark::~Benchmark()
{
    releaseLineBlock();
}

IBase* Benchmark::queryInterface(u32 id)
{
    // Leaves the reference count alone; createBenchmark adds the reference for what it hands out.
    if (id == IBase::IID || id == kv::ITool::IID || id == IBenchmark::IID) return static_cast<IBenchmark*>(this);
    return nullptr;
}

void Benchmark::releaseLineBlock()
{
    if (lineBlock) lineBlock->release();
    // Null is also the sign for render to build the block again, and it makes a second call
    // harmless.
    lineBlock = nullptr;
}

f32 Benchmark::getCurveLength() const
{
    // The curve's length is the distance value at its end, counted from the same zero as the start
    // distance. A curve running from 20 to 120 is therefore 100 long.
    return curve ? curve->getLength() - curve->getStartDistance() : 0.0f;
}

void Benchmark::addSplinePoint(const Vec3& point)
{
    points.push_back(point);
    // The old lines go even while there are too few points for a new curve. Each added point
    // rebuilds the whole curve, so a route needs no separate build command.
    releaseLineBlock();
    buildSpline();
}

void Benchmark::buildSpline()
{
    // A curve of degree 3 needs at least four points. With fewer, any curve built earlier stays as
    // it is.
    if (points.size() < 4) return;
    releaseLineBlock();
    // The cursor was made by the old curve, so it is dropped before that curve is replaced.
    cursor.reset();
    curve = std::make_unique<Spline>();
    cursor.reset(curve->createCursor());
    if (!curve->buildBSpline(3, points, 10, true)) KV_LOG_ERROR << "buildSpline fails";
}

void Benchmark::start(bool loopFlight)
{
    // Stored ahead of the curve check, so the loop choice is kept even when there is nothing to
    // fly.
    loop = loopFlight;
    if (!curve) return;
    // A looping flight comes through here at the end of every lap, still marked as running, so
    // laps count as restarts too.
    if (running)
    {
        stop();
        ++restartCount;
    }
    running = true;
    flightStart = platform::win32::queryPerformanceCounter();
    curve->setCursorToEnd(*cursor, true);
    distance = curve->getStartDistance();
    // Best starts far too low and worst far too high, so the first counted frame sets both: a
    // frame of 0.02 s makes each of them 50.
    bestFps = -999999.0f;
    worstFps = 999999.0f;
    averageFps = 0.0f;
    fpsSum = 0.0;
    fpsFrames = 0;
}

void Benchmark::process(f32 frameTime)
{
    if (!player || !running || !curve) return;
    Vec3 position, direction;
    curve->positionAtDistance(position, distance, cursor.get());
    curve->tangentAtDistance(direction, distance, cursor.get());
    // With a fixed step each frame advances by speed, whatever its duration, so runs visit the
    // same positions. Otherwise time decides: 0.02 s at speed 0.5 gives 0.02 x 0.5 x 100 = 1 unit.
    distance += fixedStep ? speed : frameTime * speed * 100.0f;
    if (distance > curve->getLength())
    {
        // Logged before start, which clears the figures. The frame that passes the end neither
        // moves the object nor enters the statistics.
        logFlight();
        if (loop)
            start(true);
        else
            running = false;
        return;
    }

    // Without an object nothing is moved, but the frame rate is still measured.
    if (world::IObject* object = occupiedObject(player))
    {
        Mat4 m = *object->getAbsoluteMatrix();
        Vec3 forward = direction;
        forward.normalize();
        // Perpendicular to the flight direction and level, so the object never rolls. Flying along
        // +z gives right = (1, 0, 0) and up = (0, 1, 0).
        Vec3 right(forward.z, 0.0f, -forward.x);
        right.normalize();
        Vec3 up;
        up.cross(forward, right);
        up.normalize();
        // Only x, y and z of each row are written; the fourth column keeps what the object's own
        // matrix held.
        for (const auto& [row, v] : {std::pair{0, right}, std::pair{1, up}, std::pair{2, forward}, std::pair{3, position}})
        {
            m[row].x = v.x;
            m[row].y = v.y;
            m[row].z = v.z;
        }
        world::setObjectTransformation(object, m);
    }

    // A frame of no length has no rate: it is not counted.
    if (frameTime <= 0.0f) return;
    const f32 fps = 1.0f / frameTime;
    if (fps < worstFps) worstFps = fps;
    if (fps > bestFps) bestFps = fps;
    fpsSum += fps;
    ++fpsFrames;
    // The mean of the single rates, not frames divided by time. Frames of 0.01 s and 0.03 s give
    // (100 + 33.3) / 2 = 66.7, while two frames in 0.04 s would be 50.
    averageFps = f32(fpsSum / fpsFrames);
}

void Benchmark::logFlight() const
{
    // Treats the counter as running at ten million ticks a second.
    const f64 seconds = f64(platform::win32::queryPerformanceCounter() - flightStart) / 1.0e7;
    KV_LOG_AT(LogLog) << overlayText() << " (" << fpsFrames << " frames in " << floatText(seconds) << " s)";
}

std::string Benchmark::overlayText() const
{
    if (!curve) return "Tool Benchmark";
    const f32 length = getCurveLength();
    // A curve without length would divide by zero, so it reports 0.
    const f32 progress = length > 0.0f ? distance / length * 100.0f : 0.0f;
    return formatString("Tool Benchmark %.2f%% FPS A=%.2f B=%.2f W=%.2f", progress, averageFps, bestFps, worstFps);
}

void Benchmark::render(kv::IFont* font, rend::IRenderView* view)
{
    rend::IRenderer* renderer = rend::getRenderer();
    if (!active || !renderer) return;
    u32 x = 0, y = 0, width = 0, height = 0;
    renderer->getViewport(&x, &y, &width, &height);
    if (font) font->drawText(i32(x) + 50, i32(y + height) - 32, overlayText());
    if (!curve || !showCurve) return;
    // The block is built on the first frame that shows the curve; if that fails, the next frame
    // tries again.
    if (!lineBlock && !buildLineBlock()) return;
    rend::pushStates();
    // Without a view the matrices set by earlier drawing stay in force.
    if (view)
    {
        rend::setProjectionMatrix(*view->getProjectionMatrix());
        rend::setViewMatrix(*view->getViewMatrix());
    }
    rend::setWorldMatrix(Mat4::identity());
    rend::recording::setLightingEnable(false);
    rend::recording::setTexture(0, nullptr);
    // Selects the second argument, the vertex colour, so the missing texture does not matter.
    rend::recording::setColorCombine(0, d3d::TopSelectArg2, d3d::TaTexture, d3d::TaDiffuse);
    rend::recording::setAlphaCombine(0, d3d::TopSelectArg2, d3d::TaTexture, d3d::TaDiffuse);
    renderer->setVertexBlock(lineBlock, 0);
    renderer->drawPrimitive(rend::PK_LineList, 0, CurveSegments);
    rend::popStates();
}

// Needs a curve and a cursor, which render has checked. The block cluster is closed before the
// result is examined, so a failure cannot leave it open.
bool Benchmark::buildLineBlock()
{
    rend::IRenderer* renderer = rend::getRenderer();
    renderer->beginBlockCluster("", 0, 0, "");
    lineBlock = renderer->createVertexBlock(rend::BF_Static, LineVertexFormat, 2 * CurveSegments);
    renderer->endBlockCluster();
    void* data = nullptr;
    if (!lineBlock || !lineBlock->lock(&data, 0, 0) || !data)
    {
        releaseLineBlock();
        return false;
    }
    auto* vertices = static_cast<LineVertex*>(data);
    curve->setCursorToEnd(*cursor, true);
    const f32 start = curve->getStartDistance();
    const f32 step = getCurveLength() * 0.001f;
    Vec3 previous(0.0f, 0.0f, 0.0f);
    for (u32 i = 0; i < CurveSegments; ++i)
    {
        const f32 d = start + step * f32(i);
        Vec3 p;
        curve->positionAtDistance(p, d, cursor.get());
        // A line list shares no vertices, so each segment stores its starting point again. Segment
        // i fills entries 2i and 2i + 1, which is why the block holds twice the segment count.
        vertices[2 * i] = {previous, LineColour};
        vertices[2 * i + 1] = {p, LineColour};
        previous = p;
        // Distances only grow in this loop, so the cursor moves along and the next lookup begins
        // close by.
        curve->setCursorToDistance(*cursor, d);
    }
    lineBlock->unlock(false);
    return true;
}

// The route is saved as console commands. Running them rebuilds the curve as the points arrive,
// but they add to points already present and do not clear them first.
std::string Benchmark::routeScript() const
{
    std::string text = "toolBenchmark.setActive 1\n";
    for (const Vec3& p : points)
        text += "toolBenchmark.addSplinePoint " + floatText(p.x) + "/" + floatText(p.y) + "/" + floatText(p.z) + "\n";
    return text;
}

void Benchmark::save(const std::string& fileName)
{
    // With no points nothing is written, so an existing file is not replaced by an empty route.
    if (points.empty()) return;
    const std::string path = dataFilePath(fileName, "toolBenchmark.save");
    if (path.empty()) return;
    writeEditorFile(path, routeScript(), "toolBenchmark.save");
}
} // namespace vesk::tyr3::tool
