// The height map as the geometry sees it, and its inert placeholder: the null height map
// is the "HeightMap" singleton until the application puts the real class in its place.
//
//   auto* heights = queryInterfaceAs<IHeightMap>(heightMapVariable());
//   i32 h = heights->getSample(x, z);
#pragma once

#include "foundation/IBase.h"

#include <string>

namespace vesk::tyr3::geom
{
class IHeightMap : public IBase
{
public:
    static constexpr u32 IID = 0x6fb4f5fd;

    virtual void unload() = 0;
    virtual bool load(const std::string& name, i32 a, i32 b, i32 c) = 0;
    virtual i32 getWidth() = 0;
    virtual i32 getHeight() = 0;
    // The sample at (x, z); -1 where there is none.
    virtual i32 getSample(i32 x, i32 z) = 0;
    virtual const void* getData() = 0;
};

class NullHeightMap final : public RefCounted<IHeightMap>
{
public:
    static constexpr u32 ClassId = 0x5e5beefe;

    IBase* queryInterface(u32 iid) override
    {
        return iid == IBase::IID || iid == IHeightMap::IID ? this : nullptr;
    }
    void unload() override {}
    bool load(const std::string&, i32, i32, i32) override { return false; }
    i32 getWidth() override { return -1; }
    i32 getHeight() override { return -1; }
    i32 getSample(i32, i32) override { return -1; }
    const void* getData() override { return nullptr; }
};
} // namespace vesk::tyr3::geom
