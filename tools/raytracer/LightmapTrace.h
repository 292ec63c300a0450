// The light-map trace's arithmetic and its progress screen: the cosine term of a sample under
// a light, the shadow factor of a tile, how a light adds to (or darkens) a sample, the texts
// of the progress screen, and the source of the shadow tiles (the graphics card in the
// program, a fake in tests).
//
//   f32 acc = tracer.ambientIntensity;
//   for each light: acc = applyLight(acc, light, cosineTerm(light, P, N), s, ambient);
//   sample.light = std::clamp(acc, 0.0f, 1.0f);
#pragma once

#include "foundation/MathTypes.h"
#include "foundation/Types.h"

#include <string>
#include <vector>

namespace vesk::tyr3::world
{
class IObject;
}

namespace vesk::tyr3::tool
{
class RayTracer;
struct RayTracerLight;
struct TraceRecord;

// The cosine term of the light at the point P with the normal N (world space): for a lamp
// clamp(N.D/d, 0, 1) x clamp(1 - (d/radius)^2, 0, 1) with D from P to the lamp, else
// clamp(N.direction, 0, 1). target receives the point the shadow camera looks at.
f32 cosineTerm(const RayTracerLight& light, const Vec3& p, const Vec3& n, Vec3& target);
// The shadow factor of a tile of pixTotal pixels of which black are black: 1 - visible/pixTotal.
// False (and logged) when it is not a number in 0..1; such a factor is not used.
bool shadowFactor(u32 black, u32 pixTotal, f32& s);
// The sample's value after the light: a light of intensity 0 darkens (never below half the
// ambient), any other adds its wrapped cosine term, both weakened by the shadow.
f32 applyLight(f32 acc, const RayTracerLight& light, f32 cosine, f32 shadow, f32 ambient);
// Whether the shadow changes what applyLight gives: not for a light that adds nothing here (a
// sample facing away from a hard light, or beyond a lamp's radius).
bool shadowMatters(const RayTracerLight& light, f32 cosine);
// The shadow camera at p looking at target: rows right, up, forward, position.
Mat4 tileCamera(const Vec3& p, const Vec3& target, const RayTracerLight& light);

// "59sec", "1min 0sec", "62min 5sec": the estimate truncated to whole seconds.
std::string remainingTimeText(double seconds);

struct ProgressValues
{
    u32 total = 0;
    u32 done = 0;
    std::string objectName;
    u32 objectIndex = 0;
    u32 objectCount = 0;
    u32 block = 0;
    u32 blockCount = 0;
    bool onlyNearest = false;
    double samplesPerSecond = 0.0;
    double secondsLeft = 0.0;
};
struct ProgressLine
{
    i32 y = 0;
    std::string text;
};
// The lines of the progress screen, top to bottom, with their heights in screen pixels.
std::vector<ProgressLine> progressLines(const ProgressValues& v);

// Where the shadow tiles of a batch are rendered and read back.
class IShadowTiles
{
public:
    virtual ~IShadowTiles() = default;
    // Renders into the target, cleared white; false when it cannot (logged).
    virtual bool beginBatch() = 0;
    // Draws the casters of tile k black, seen from p towards target with the light's camera.
    // sampleIndex is the sample's place in the batch (odd samples reuse the caster list of
    // the even one before).
    virtual void drawTile(u32 k, u32 sampleIndex, const Vec3& p, const Vec3& target, RayTracerLight& light,
                          const TraceRecord& record, const std::vector<world::IObject*>& lamps) = 0;
    // Ends the tile scene and shows the progress screen.
    virtual void showProgress(const std::vector<ProgressLine>& lines) = 0;
    // Black pixels of each of the first tileCount tiles; false (logged) when nothing was read.
    virtual bool readBack(u32 tileCount, std::vector<u32>& black) = 0;
    // Back to the screen after the trace.
    virtual void endTrace() = 0;
};
} // namespace vesk::tyr3::tool
