#include "ENGINE/RendPCDX8/PCDX8DepthSurface.h"

#include "platform/d3d8/Resources.h"

namespace vesk::tyr3::rend
{
IBase* PCDX8DepthSurface::queryInterface(u32 id)
{
    if (id == IBase::IID || id == ITexture::IID) return static_cast<ITexture*>(this);
    if (id == IDepthSurfaceSource::IID) return static_cast<IDepthSurfaceSource*>(this);
    return nullptr;
}

platform::d3d8::Surface* PCDX8DepthSurface::getDepthSurface()
{
    if (surface) surface->addRef();
    return surface;
}

void PCDX8DepthSurface::setDepthSurface(platform::d3d8::Surface* newSurface)
{
    if (newSurface) newSurface->addRef();
    if (surface) surface->release();
    surface = newSurface;
}

PCDX8DepthSurface::~PCDX8DepthSurface()
{
    if (surface) surface->release();
}
} // namespace vesk::tyr3::rend
