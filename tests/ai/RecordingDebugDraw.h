// A debug drawing object that keeps the lines and markers queued through getAiDebugDraw(),
// for tests of the code that draws them. Publishes itself while it lives.
#pragma once

#include "AIInterfaces/IAiDebugDraw.h"

#include <vector>

namespace aitest
{
using vesk::tyr3::f32;
using vesk::tyr3::u32;
using vesk::tyr3::Vec3;

class RecordingDebugDraw final : public vesk::tyr3::ai::AiDebugDrawInterface
{
public:
    struct Line
    {
        Vec3 from, to;
        u32 colour;
        f32 duration;
    };
    struct Marker
    {
        Vec3 position;
        f32 size;
        u32 colour;
        f32 duration;
    };
    u32 addLine(const Vec3& from, const Vec3& to, u32 colour, f32 duration) override
    {
        lines.push_back({from, to, colour, duration});
        return u32(lines.size());
    }
    u32 addMarker(const Vec3& position, f32 size, u32 colour, f32 duration) override
    {
        markers.push_back({position, size, colour, duration});
        return u32(markers.size());
    }
    // The lines to the point, all of the colour; -1 when one has another colour.
    int countTo(const Vec3& p, u32 colour) const
    {
        int n = 0;
        for (const Line& l : lines)
            if (l.to == p)
            {
                if (l.colour != colour) return -1;
                ++n;
            }
        return n;
    }
    // The lines of the colour.
    std::vector<Line> ofColour(u32 colour) const
    {
        std::vector<Line> found;
        for (const Line& l : lines)
            if (l.colour == colour) found.push_back(l);
        return found;
    }
    void clear()
    {
        lines.clear();
        markers.clear();
    }
    std::vector<Line> lines;
    std::vector<Marker> markers;
};
} // namespace aitest
