// The sensing debug tool: shows what the AI's world queries find and what the bots sense.
// Mode 0 casts the AI's line-of-sight ray from the local player's view at each fire press,
// against the terrain and then the objects, and reports the hit and both query times; mode 1
// runs a narrow frustum query in front of the player every frame and marks the AI units in
// it; mode 2 draws every bot's view frustum and what it senses; mode 3 is the ray report with
// the sensed-object lists (which nothing fills). The AI tools module keeps one instance; the
// shell drives it while "game.aiSensingDebuggingActive" is on.
//
// The objects found are kept by object id and looked up when drawn: an object deleted in
// between is skipped.
#pragma once

#include "ai/debugtools/AiDebugTool.h"
#include "foundation/Timer.h"

#include <memory>
#include <vector>

namespace vesk::tyr3
{
struct Frustum;
}
namespace vesk::tyr3::rend
{
class DebugCircleDrawer;
class DebugLineDrawer;
} // namespace vesk::tyr3::rend
namespace vesk::tyr3::world
{
class IObject;
}

namespace vesk::tyr3::ai
{
class ToolDebugSensing final : public AiDebugTool
{
public:
    static constexpr u32 ClassId = 0x07C1C300u;

    ToolDebugSensing();
    ~ToolDebugSensing() override;

    // ---- ITool
    u32 getClassId() override { return ClassId; }
    void setActive(bool on) override;
    void process(f32 timeStep) override;
    void draw(DebugToolCanvas& target) override;

    // Any value is kept; modes other than 0 to 3 neither query nor draw.
    void setMode(i32 m) { mode = m; }
    i32 getMode() const { return mode; }

    // ---- results (tests)
    const std::vector<Vec3>& getRayLine() const { return rayLine; }
    bool hasRayHit() const { return rayHit; }
    u32 getHitObjectId() const { return hitObjectId; }
    const Vec3& getHitPosition() const { return hitPosition; }
    const std::vector<u32>& getFrustumObjectIds() const { return frustumObjectIds; }
    u32 getRayQueryCount() const { return rayQueries; }
    u32 getFrustumQueryCount() const { return frustumQueries; }

private:
    void renderWithFont(kv::IFont* font) override;
    void queryRay();
    void queryFrustum();
    void drawRayReport(DebugToolCanvas& target);
    void drawHitReport(DebugToolCanvas& target, world::IObject& hit);
    // The object's AI unit circles and its own circle (colour without an AI unit); with
    // unitCircles also the circles that cover a long unit along its length.
    void drawObjectMarker(DebugToolCanvas& target, world::IObject& object, const Vec3& normal, u32 colour,
                          bool unitCircles = false);
    void drawBotSenses(DebugToolCanvas& target, const Vec3& normal);
    // The view direction of the player's view; false without one.
    bool viewNormal(Vec3& normal) const;

    i32 mode = 0;
    HiResTimer queryTimer;
    std::unique_ptr<rend::DebugCircleDrawer> circleDrawer;
    std::unique_ptr<rend::DebugLineDrawer> lineDrawer;
    std::vector<Vec3> rayLine;
    u32 hitObjectId = 0;
    Vec3 hitPosition;
    bool rayHit = false;
    double terrainQueryTime = 0.0;
    double objectQueryTime = 0.0;
    std::vector<u32> frustumObjectIds;
    double frustumQueryTime = 0.0;
    u32 rayQueries = 0;
    u32 frustumQueries = 0;
};

// The eight corners of the frustum in world space: near-plane corners 0 to 3, then the
// far-plane corners in the same order.
void frustumCorners(const Frustum& frustum, Vec3 corners[8]);
} // namespace vesk::tyr3::ai
