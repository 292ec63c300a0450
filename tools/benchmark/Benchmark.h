// The benchmark tool ("vesk.tyr3.tool.Benchmark", class 850008): flies the object the local
// player occupies along a curve through points laid out by hand, a fixed distance per frame,
// and shows the progress and the frames per second of the flight (mean, best, worst) in one
// overlay line. The route is saved as a console script that rebuilds it.
//
//   toolBenchmark.addSplinePoint 10/20/30      (four points or more build the curve)
//   ToolHandler.setToolActive Benchmark 1
//   toolBenchmark.start 0
//
// A flight that reaches the end of the curve writes its overlay line to the log.
//
// The class has one instance: the tool handler's tool and the console object
// "ToolBenchmark" (the registry's singleton) are the same object.
#pragma once

#include "KVMainNewRend/services/ToolService.h"

#include "foundation/IBase.h"
#include "foundation/MathTypes.h"
#include "foundation/Types.h"

#include <memory>
#include <string>
#include <vector>

namespace vesk::tyr3
{
class Spline;
class SplineCursor;
} // namespace vesk::tyr3
namespace vesk::tyr3::rend
{
class VertexBlock;
}

namespace vesk::tyr3::tool
{
class IBenchmark : public kv::ITool
{
public:
    static constexpr u32 IID = 850007;

    virtual void addSplinePoint(const Vec3& point) = 0;
    // Forgets the points; the curve built from them stays.
    virtual void clearAllSplinePoints() = 0;
    // Writes the route script under the per-user or the install folder.
    virtual void save(const std::string& fileName) = 0;
    // Builds the curve from four points or more; fewer keep the curve there is.
    virtual void buildSpline() = 0;
    virtual void start(bool loop) = 0;
    virtual void stop() = 0;
    virtual void setSpeed(f32 speed) = 0;
    virtual void showSpline(bool show) = 0;
    virtual void setFixedStep(bool fixed) = 0;
};

class Benchmark final : public RefCounted<IBenchmark>
{
public:
    static constexpr u32 ClassId = 850008;

    Benchmark();
    ~Benchmark() override;

    IBase* queryInterface(u32 id) override;
    u32 getClassId() override { return ClassId; }
    void setPlayer(IPlayer* p) override { player = p; }
    void setActive(bool on) override { active = on; }
    void update(f32 timeStep, const io::GameInputSnapshot*, const io::PlayerInputSnapshot*,
                rend::IRenderView*) override
    {
        process(timeStep);
    }
    // One frame of the flight; the frame's length feeds the statistics.
    void process(f32 frameTime) override;
    void render(kv::IFont* font, rend::IRenderView* view) override;

    void addSplinePoint(const Vec3& point) override;
    void clearAllSplinePoints() override { points.clear(); }
    void save(const std::string& fileName) override;
    void buildSpline() override;
    void start(bool loop) override;
    void stop() override { running = false; }
    void setSpeed(f32 s) override { speed = s; }
    void showSpline(bool show) override { showCurve = show; }
    void setFixedStep(bool fixed) override { fixedStep = fixed; }

    // ---- state (tests and the overlay)
    bool isActive() const { return active; }
    bool isRunning() const { return running; }
    bool hasCurve() const { return curve != nullptr; }
    f32 getDistance() const { return distance; }
    f32 getCurveLength() const;
    u32 getRestartCount() const { return restartCount; }
    const std::vector<Vec3>& getPoints() const { return points; }
    // The overlay line: "Tool Benchmark", with a curve the progress and the rates.
    std::string overlayText() const;
    // The route script save writes.
    std::string routeScript() const;

private:
    // The overlay line of a finished flight, with its frames and seconds, in the log.
    void logFlight() const;
    void releaseLineBlock();
    // Fills the line block with the curve; false when it cannot be made.
    bool buildLineBlock();

    bool active = false;
    bool running = false;
    bool loop = false;
    bool showCurve = false;
    bool fixedStep = true;
    f32 speed = 1.0f;
    f32 distance = 0.0f;
    std::vector<Vec3> points;
    std::unique_ptr<Spline> curve;
    std::unique_ptr<SplineCursor> cursor;
    rend::VertexBlock* lineBlock = nullptr;
    IPlayer* player = nullptr;
    f32 bestFps = -999999.0f;
    f32 worstFps = 999999.0f;
    f32 averageFps = 0.0f;
    f64 fpsSum = 0.0;
    u32 fpsFrames = 0;
    u32 restartCount = 0;
    i64 flightStart = 0;
};

// The one benchmark (made on first use; the console and the tool handler share it), or null
// before anything asked for it.
Benchmark* sharedBenchmark();
} // namespace vesk::tyr3::tool
