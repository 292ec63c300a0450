// The inert height map: the "HeightMap" singleton until the application (or the first
// terrain that loads) puts the real class in its place. Empty: sizes -1, samples -1, no
// data, no ray hits, no editing side.
//
//   auto* heights = queryInterfaceAs<IHeightMap>(heightMapVariable());
#pragma once

#include "geom/terrain/HeightMap.h"

namespace vesk::tyr3::geom
{
class NullHeightMap final : public RefCounted<IHeightMap>
{
public:
    static constexpr u32 ClassId = 0x5e5beefe;

    IBase* queryInterface(u32 iid) override
    {
        return iid == IBase::IID || iid == IHeightMap::IID ? this : nullptr;
    }
    void unload() override {}
    bool intersectRay(const Vec3&, const Vec3&, const Vec3&, Vec3&) override { return false; }
    i32 getWidth() override { return -1; }
    i32 getHeight() override { return -1; }
    i32 getSample(i32, i32) override { return -1; }
    u16* getData() override { return nullptr; }
};
} // namespace vesk::tyr3::geom
