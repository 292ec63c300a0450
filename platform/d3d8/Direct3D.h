// The entry object of the graphics layer (Direct3D 8's IDirect3D8): adapters, display
// modes, format and capability queries, and device creation.
//
//   Direct3D* d3d = Direct3D::create(SdkVersion);   // null: see Direct3D::createError()
//   d3d->createDevice(0, DevTypeHal, sdlWindow, CreateHardwareVertexProcessing, &pp, &device);
//   ...
//   device->release(); d3d->release();
//
// There is one adapter (the OpenGL implementation SDL finds); its modes are SDL's, or a small
// fixed list when SDL reports none (the offscreen driver).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/d3d8/Resources.h"
#include "platform/d3d8/Types.h"

namespace platform::d3d8
{

class Device;

constexpr uint32_t SdkVersion = 220;

class Direct3D : public Unknown
{
public:
    // Starts SDL's video subsystem when needed. Accepts SDK versions 120 and 220.
    static Direct3D* create(uint32_t sdkVersion);
    static const std::string& createError();

    uint32_t getAdapterCount() const { return 1; }
    Result getAdapterIdentifier(uint32_t adapter, uint32_t flags, AdapterIdentifier* identifier);
    uint32_t getAdapterModeCount(uint32_t adapter) const;
    Result enumAdapterModes(uint32_t adapter, uint32_t mode, DisplayMode* out) const;
    Result getAdapterDisplayMode(uint32_t adapter, DisplayMode* out) const;
    // Ok when a resource of that type and usage can have the format.
    Result checkDeviceFormat(uint32_t adapter, uint32_t deviceType, Format adapterFormat, uint32_t usage,
                             ResourceType type, Format format) const;
    Result checkDepthStencilMatch(uint32_t adapter, uint32_t deviceType, Format adapterFormat,
                                  Format renderTargetFormat, Format depthFormat) const;
    Result getDeviceCaps(uint32_t adapter, uint32_t deviceType, Caps* caps) const;
    // window: the SDL_Window* to draw into (parameters->deviceWindow wins when set).
    Result createDevice(uint32_t adapter, uint32_t deviceType, void* window, uint32_t flags,
                        PresentParameters* parameters, Device** device);

    // The caps every device of this layer has.
    static Caps layerCaps();

private:
    Direct3D();
    ~Direct3D() override;
    std::vector<DisplayMode> modes_;
    bool startedVideo_ = false;
};

} // namespace platform::d3d8
