// A headless device for the graphics layer tests: an SDL window (offscreen when
// SDL_VIDEODRIVER=offscreen), a 64x48 back buffer with depth, and pixel read-back.
#pragma once

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/d3d8/Device.h"
#include "platform/d3d8/Direct3D.h"

namespace platform::d3d8::test
{

class DeviceFixture : public ::testing::Test
{
protected:
    static constexpr uint32_t kWidth = 64, kHeight = 48;

    void SetUp() override
    {
        if (!SDL_WasInit(SDL_INIT_VIDEO))
        {
            ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
            // SDL unloads the GL driver with the last GL window; one hidden window kept for the
            // whole run keeps it loaded, so its own allocations are not reported as leaks of
            // unloaded code (and the driver is loaded once).
            static SDL_Window* keeper =
                SDL_CreateWindow("keeper", 0, 0, 8, 8, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
            ASSERT_NE(keeper, nullptr) << SDL_GetError();
        }
        window_ = SDL_CreateWindow("d3d8 test", 0, 0, int(kWidth), int(kHeight),
                                   SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        ASSERT_NE(window_, nullptr) << SDL_GetError();
        d3d_ = Direct3D::create(SdkVersion);
        ASSERT_NE(d3d_, nullptr) << Direct3D::createError();
        pp_.backBufferWidth = kWidth;
        pp_.backBufferHeight = kHeight;
        pp_.backBufferFormat = FmtX8R8G8B8;
        pp_.windowed = true;
        pp_.enableAutoDepthStencil = true;
        pp_.autoDepthStencilFormat = FmtD24S8;
        pp_.deviceWindow = window_;
        Result r = d3d_->createDevice(0, DevTypeHal, window_, CreateHardwareVertexProcessing, &pp_, &device_);
        ASSERT_EQ(r, Ok) << Direct3D::createError();
        device_->setRenderState(RsLighting, 0);
    }

    void TearDown() override
    {
        if (device_) device_->release();
        if (d3d_) d3d_->release();
        if (window_) SDL_DestroyWindow(window_);
        // SDL video stays up for the whole run: quitting it unloads the GL driver, whose own
        // allocations would then show up as leaks of unknown modules.
    }

    // The back buffer as ARGB words, rows from the top.
    std::vector<uint32_t> frame()
    {
        std::vector<uint32_t> pixels;
        Surface* bb = nullptr;
        if (device_->getBackBuffer(0, BackBufferMono, &bb) != Ok) return pixels;
        SurfaceDesc desc;
        bb->getDesc(&desc);
        LockedRect locked;
        if (bb->lockRect(&locked, nullptr, LockReadOnly) == Ok)
        {
            pixels.resize(size_t(desc.width) * desc.height);
            for (uint32_t y = 0; y < desc.height; ++y)
                std::memcpy(&pixels[size_t(y) * desc.width],
                            static_cast<uint8_t*>(locked.bits) + size_t(y) * uint32_t(locked.pitch),
                            desc.width * 4);
            bb->unlockRect();
        }
        bb->release();
        return pixels;
    }

    uint32_t pixel(uint32_t x, uint32_t y)
    {
        std::vector<uint32_t> f = frame();
        return f.empty() ? 0xDEADBEEF : f[size_t(y) * kWidth + x] | 0xFF000000u;
    }

    // Pre-transformed vertex with a colour.
    struct TlVertex
    {
        float x, y, z, rhw;
        uint32_t color;
    };
    static constexpr uint32_t kTlFvf = FvfXyzRhw | FvfDiffuse;

    // Two triangles covering the rectangle, clockwise on screen.
    static std::vector<TlVertex> quad(float l, float t, float r, float b, uint32_t color, float z = 0.5f)
    {
        return {{l, t, z, 1, color}, {r, t, z, 1, color}, {l, b, z, 1, color},
                {r, t, z, 1, color}, {r, b, z, 1, color}, {l, b, z, 1, color}};
    }

    void drawTl(const std::vector<TlVertex>& v)
    {
        ASSERT_EQ(device_->setVertexShader(kTlFvf), Ok);
        ASSERT_EQ(
            device_->drawPrimitiveUP(PtTriangleList, uint32_t(v.size() / 3), v.data(), sizeof(TlVertex)), Ok)
            << device_->lastError();
    }

    SDL_Window* window_ = nullptr;
    Direct3D* d3d_ = nullptr;
    Device* device_ = nullptr;
    PresentParameters pp_;
};

// Channel-wise comparison with a tolerance.
inline ::testing::AssertionResult colorNear(uint32_t actual, uint32_t expected, int tolerance = 3)
{
    for (int shift = 0; shift < 32; shift += 8)
    {
        int a = int((actual >> shift) & 0xFF), e = int((expected >> shift) & 0xFF);
        if (std::abs(a - e) > tolerance)
            return ::testing::AssertionFailure()
                   << std::hex << "0x" << actual << " is not near 0x" << expected;
    }
    return ::testing::AssertionSuccess();
}

inline float asFloatBits(float f)
{
    return f;
}
inline uint32_t floatBits(float f)
{
    uint32_t b;
    std::memcpy(&b, &f, 4);
    return b;
}

} // namespace platform::d3d8::test
