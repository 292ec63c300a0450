// Releasing a device buffer the device still has bound: the device holds its own reference
// to every stream source and to the index buffer, so an owner's release would leave the buffer
// alive (and counted as leaked) until the next bind. These drop the device's bindings of the
// buffer first, so the owner's release is the last one.
#pragma once

#include "platform/d3d8/Device.h"

#include <cstdint>

namespace vesk::tyr3::rend
{
// Unbinds the buffer from every stream of its device that holds it, then releases the
// caller's reference; returns the references left.
inline uint32_t releaseUnbound(platform::d3d8::VertexBuffer* buffer)
{
    namespace d3d = platform::d3d8;
    if (d3d::Device* device = buffer->getDevice())
    {
        // The device refuses a stream past its last one.
        d3d::VertexBuffer* bound = nullptr;
        uint32_t stride = 0;
        for (uint32_t stream = 0; !d3d::failed(device->getStreamSource(stream, &bound, &stride)); ++stream)
        {
            if (!bound) continue;
            bound->release();
            if (bound == buffer) device->setStreamSource(stream, nullptr, 0);
        }
    }
    return buffer->release();
}

// The same for an index buffer bound as the device's indices.
inline uint32_t releaseUnbound(platform::d3d8::IndexBuffer* buffer)
{
    namespace d3d = platform::d3d8;
    if (d3d::Device* device = buffer->getDevice())
    {
        d3d::IndexBuffer* bound = nullptr;
        uint32_t base = 0;
        if (!d3d::failed(device->getIndices(&bound, &base)) && bound)
        {
            bound->release();
            if (bound == buffer) device->setIndices(nullptr, 0);
        }
    }
    return buffer->release();
}
} // namespace vesk::tyr3::rend
