// The AI's debug drawing as the AI code reaches it: timed lines queued in world coordinates,
// drawn by the debug pass of the AI main object while they last. The drawing object publishes
// itself while it lives; callers test the pointer, so nothing is queued without one.
//
//   if (AiDebugDrawInterface* draw = getAiDebugDraw()) draw->addLine(eye, target, 0x00FF0000u, 1.0f / 30.0f);
//
// Main thread only.
#pragma once

#include "foundation/MathTypes.h"
#include "foundation/Types.h"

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
};

// The debug drawing object; null while none exists.
AiDebugDrawInterface* getAiDebugDraw();
} // namespace vesk::tyr3::ai
