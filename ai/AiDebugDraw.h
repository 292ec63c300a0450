// The AI's scratch pad for debug geometry: timed lines (a marker is three of them), polylines
// (flat ribbons), circles and texts that any AI code queues through getAiDebugDraw(); the AI
// main object draws them in its two debug passes (draw3D in the 3-D scene, drawTexts over it)
// and purges the expired ones once a frame. Records are stamped with the AI clock; a polyline of duration 0 is drawn once.
//
//   draw->addCircle(goal, 2.0f, 0xFF00FF00, 1.0f);
//   draw->draw3D(); draw->purgeExpired();          // the frame's 3-D pass
//   draw->drawTexts(font, view);                   // the text pass
//
// The drawing goes to a target: the renderer's debug drawers and ribbons by default, a
// recording one in tests. Main thread only.
#pragma once

#include "AIInterfaces/IAiDebugDraw.h"

#include <list>
#include <memory>
#include <string>

namespace vesk::tyr3::rend
{
class DebugCircleDrawer;
class DebugLineDrawer;
class IRenderView;
} // namespace vesk::tyr3::rend

namespace vesk::tyr3::ai
{
// Where the debug passes draw.
class AiDebugDrawTarget
{
public:
    virtual ~AiDebugDrawTarget() = default;
    virtual void line(const Vec3& from, const Vec3& to, u32 colour) = 0;
    virtual void ribbon(const std::list<Vec3>& points, u32 colour, f32 halfWidth) = 0;
    virtual void circle(const Vec3& normal, const Vec3& centre, f32 radius, u32 colour) = 0;
    // Screen pixels of the point; false for a point not in front of the camera.
    virtual bool project(const Vec3& point, Vec3& screen, rend::IRenderView* view) = 0;
};

class AiDebugDraw final : public AiDebugDrawInterface
{
public:
    // target: null draws through the renderer (not owned otherwise).
    explicit AiDebugDraw(AiDebugDrawTarget* target = nullptr);
    ~AiDebugDraw() override;

    u32 addLine(const Vec3& from, const Vec3& to, u32 colour, f32 duration) override;
    u32 addMarker(const Vec3& position, f32 size, u32 colour, f32 duration) override;
    u32 addCircle(const Vec3& centre, f32 radius, u32 colour, f32 duration) override;
    void addPolyline(const std::list<Vec3>& points, u32 colour, f32 halfWidth, f32 duration) override;
    void addText(const Vec3& position, const std::string& text, u32 colour, f32 duration) override;
    bool reset() override;
    void drawTexts(kv::IFont* font, void* context) override;
    void draw3D() override;
    void purgeExpired() override;
    // purgeExpired while no frame draws the records: one-shot polylines leave too.
    void purgeUndrawn();

    AiDebugDrawTarget& getTarget() { return *target; }
    size_t lineCount() const { return lines.size(); }
    size_t polylineCount() const { return polylines.size(); }
    size_t circleCount() const { return circles.size(); }
    size_t textCount() const { return texts.size(); }

private:
    struct LineRecord
    {
        Vec3 from, to;
        u32 colour;
        f32 duration, time;
    };
    struct PolylineRecord
    {
        std::list<Vec3> points;
        u32 colour;
        f32 duration, halfWidth, time;
    };
    struct CircleRecord
    {
        Vec3 centre;
        f32 radius;
        u32 colour;
        f32 duration, time;
    };
    struct TextRecord
    {
        Vec3 position;
        std::string text;
        u32 colour;
        f32 duration, time;
    };

    void makeDrawers();

    bool enabled = true;
    std::list<LineRecord> lines;
    std::list<PolylineRecord> polylines;
    std::list<CircleRecord> circles;
    std::list<TextRecord> texts;
    std::unique_ptr<rend::DebugLineDrawer> lineDrawer;
    std::unique_ptr<rend::DebugCircleDrawer> circleDrawer;
    AiDebugDrawTarget* target;
    std::unique_ptr<AiDebugDrawTarget> ownTarget;
};
} // namespace vesk::tyr3::ai
