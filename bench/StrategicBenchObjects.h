// AI objects scattered over a 4 km square by a fixed congruential sequence, as the strategic
// map reads them; the benchmark fills in what else each object has.
#pragma once

#include "ai/strategic/SAIMap.h"

#include <vector>

namespace kvbench
{
// Serves a made-up list of AI objects to a strategic map through the world interface it reads. The
// constructor builds the whole list once from a fixed seed, so worlds made with the same count and
// fill match. A handle is an index into that list: collect hands the indices out and read copies
// the object back.
class ScatteredObjects final : public vesk::tyr3::ai::StrategicMapWorld
{
public:
    using Object = vesk::tyr3::ai::StrategicMapObject;
    using Handle = vesk::tyr3::ai::AiHandle;

    template <class Fill> ScatteredObjects(vesk::tyr3::i32 count, Fill fill)
    {
        vesk::tyr3::u32 s = 2031;
        for (vesk::tyr3::i32 i = 0; i < count; ++i)
        {
            Object o;
            // Unsigned wrap-around is part of the sequence. The shift drops the low bits, which
            // repeat after short periods, and leaves whole coordinates from 0 to 4095.
            s = s * 1103515245u + 12345u;
            o.position.x = vesk::tyr3::f32((s >> 8) % 4096u);
            s = s * 1103515245u + 12345u;
            o.position.z = vesk::tyr3::f32((s >> 8) % 4096u);
            o.hasUnit = true;
            for (vesk::tyr3::i32 k = 0; k < 6; ++k)
                o.strengths[size_t(k)] = vesk::tyr3::f32((i + k) % 5);
            o.strategicStrengths = {1.0f, 2.0f};
            // Runs last, so the caller can override any value set above.
            fill(i, o);
            objects.push_back(o);
        }
    }

    void collect(vesk::tyr3::i32 sideIndex, bool, std::vector<Handle>& out) override
    {
        // The whole list is reported under index 0, whatever side the objects carry; other indices
        // add nothing.
        if (sideIndex != 0) return;
        for (size_t i = 0; i < objects.size(); ++i)
            out.push_back(Handle(i));
    }
    bool read(Handle h, Object& out) override
    {
        if (h >= objects.size()) return false;
        out = objects[h];
        return true;
    }
    void setTemperature(Handle, vesk::tyr3::f32) override {}
    Handle firstOccupant(Handle, vesk::tyr3::i32) override { return vesk::tyr3::ai::NoAiHandle; }
    Handle nextOccupant(Handle, vesk::tyr3::i32) override { return vesk::tyr3::ai::NoAiHandle; }

    std::vector<Object> objects;
};
} // namespace kvbench
