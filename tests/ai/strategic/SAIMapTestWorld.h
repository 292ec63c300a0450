// A small world of AI objects for the strategic map's tests, a counter the tests step, and
// the objects they place.
#pragma once

#include "ai/strategic/SAIMap.h"

#include <initializer_list>
#include <map>
#include <utility>
#include <vector>

namespace strategictest
{
using namespace vesk::tyr3;
using namespace vesk::tyr3::ai;

inline u32 bits(std::initializer_list<i32> types)
{
    u32 mask = 0;
    for (i32 t : types)
        mask |= 1u << t;
    return mask;
}

// The performance counter as the tests drive it: each read advances it by step ticks.
struct SteppedClock
{
    static inline i64 ticks = 0;
    static inline i64 step = 0;
    static i64 read()
    {
        ticks += step;
        return ticks;
    }
    explicit SteppedClock(i64 perRead)
    {
        ticks = 0;
        step = perRead;
        mapclock::setSource(&read);
    }
    ~SteppedClock() { mapclock::setSource(nullptr); }
};

// AI objects by handle, filed in the grids of a side index (units first).
class TestWorld final : public StrategicMapWorld
{
public:
    struct Filed
    {
        StrategicMapObject object;
        i32 grid = 0;
        bool unitGrid = true;
        std::vector<AiHandle> occupants;
    };

    AiHandle add(const StrategicMapObject& o, i32 grid = 0, bool unitGrid = true)
    {
        const AiHandle h = AiHandle(objects.size() + 10);
        objects[h] = Filed{o, grid, unitGrid, {}};
        return h;
    }
    void collect(i32 sideIndex, bool purgeWeak, std::vector<AiHandle>& out) override
    {
        calls.emplace_back(sideIndex, purgeWeak);
        for (bool units : {true, false})
            for (auto it = objects.begin(); it != objects.end();)
            {
                const Filed& f = it->second;
                if (f.grid != sideIndex || f.unitGrid != units || f.object.health < -1e9f)
                {
                    ++it;
                    continue;
                }
                if (purgeWeak && f.object.health < 0.1f)
                {
                    it = objects.erase(it);
                    continue;
                }
                out.push_back(it->first);
                ++it;
            }
    }
    bool read(AiHandle h, StrategicMapObject& out) override
    {
        const auto it = objects.find(h);
        if (it == objects.end()) return false;
        out = it->second.object;
        return true;
    }
    void setTemperature(AiHandle h, f32 t) override { temperatures[h] = t; }
    AiHandle firstOccupant(AiHandle h, i32) override
    {
        const auto it = objects.find(h);
        return it == objects.end() || it->second.occupants.empty() ? NoAiHandle : it->second.occupants[0];
    }
    AiHandle nextOccupant(AiHandle occupant, i32) override
    {
        for (const auto& [h, f] : objects)
            for (size_t i = 0; i + 1 < f.occupants.size(); ++i)
                if (f.occupants[i] == occupant) return f.occupants[i + 1];
        return NoAiHandle;
    }

    std::map<AiHandle, Filed> objects;
    std::map<AiHandle, f32> temperatures;
    std::vector<std::pair<i32, bool>> calls;
};

// A unit of the side with the type bits (and ITUnit) and strengths, at (100, 0, 100).
inline StrategicMapObject unit(i32 side, u32 mask, std::array<f32, 6> strengths, f32 health = 1.0f)
{
    StrategicMapObject o;
    o.position = Vec3(100.0f, 0.0f, 100.0f);
    o.side = side;
    o.typeMask = mask | bits({ITUnit});
    o.health = health;
    o.hasUnit = true;
    o.strengths = strengths;
    return o;
}
} // namespace strategictest
