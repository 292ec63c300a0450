// The AI's debug drawing as the AI code reaches it: timed lines, markers, polylines, circles and texts
// queued in world coordinates, drawn by the debug passes of the AI main object while they
// last. The drawing object publishes itself while it lives; callers test the pointer, so
// nothing is queued without one.
//
//   if (AiDebugDrawInterface* draw = getAiDebugDraw()) draw->addLine(eye, target, 0x00FF0000u, 1.0f / 30.0f);
//
// Main thread only.
#pragma once

#include "foundation/MathTypes.h"
#include "foundation/Types.h"

#include <list>
#include <string>

namespace kv
{
class IFont;
}

namespace vesk::tyr3::ai
{
class AiDebugDrawInterface
{
public:
    AiDebugDrawInterface();
    virtual ~AiDebugDrawInterface();
    AiDebugDrawInterface(const AiDebugDrawInterface&) = delete;
    AiDebugDrawInterface& operator=(const AiDebugDrawInterface&) = delete;

    // Queues a line of the ARGB colour for duration seconds of AI time; answers the number
    // of queued lines.
    virtual u32 addLine(const Vec3& from, const Vec3& to, u32 colour, f32 duration) = 0;
    // Queues a marker (three crossed lines of the size through the point); answers the number
    // of queued lines.
    virtual u32 addMarker(const Vec3&, f32, u32, f32) { return 0; }
    // Queues a circle; answers the number of queued circles.
    virtual u32 addCircle(const Vec3&, f32, u32, f32) { return 0; }
    // Queues a copy of the points as a flat ribbon; a duration of exactly 0 draws it once.
    virtual void addPolyline(const std::list<Vec3>&, u32, f32, f32) {}
    virtual void addText(const Vec3&, const std::string&, u32, f32) {}
    // Drops the queued lines, markers, circles and texts (polylines stay).
    virtual bool reset() { return true; }
    // The text pass: every queued text in front of the camera; context is the render view.
    virtual void drawTexts(kv::IFont*, void*) {}
    // The 3-D pass: lines, markers, polylines and circles once each.
    virtual void draw3D() {}
    // Removes the records older than their durations.
    virtual void purgeExpired() {}
};

// The debug drawing object; null while none exists.
AiDebugDrawInterface* getAiDebugDraw();
} // namespace vesk::tyr3::ai
