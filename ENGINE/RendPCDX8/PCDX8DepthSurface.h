// The renderer's wrapper of the device's automatic depth-stencil surface: held as the
// renderer's depth buffer and as the current depth target.
#pragma once

#include "ENGINE/RendPCDX8/RendererInterfaces.h"

namespace vesk::tyr3::rend
{
class PCDX8DepthSurface final : public RefCounted<ITexture, IDepthSurfaceSource>
{
public:
    PCDX8DepthSurface(u32 width, u32 height, u32 format) : width(width), height(height), format(format) {}

    IBase* queryInterface(u32 id) override;
    platform::d3d8::Surface* getDepthSurface() override;
    void setDepthSurface(platform::d3d8::Surface* surface) override;

    u32 getWidth() const { return width; }
    u32 getHeight() const { return height; }
    u32 getFormat() const { return format; } // engine texture format

private:
    ~PCDX8DepthSurface() override;

    platform::d3d8::Surface* surface = nullptr;
    u32 width;
    u32 height;
    u32 format;
};
} // namespace vesk::tyr3::rend
