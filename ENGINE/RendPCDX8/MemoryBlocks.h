// Vertex and index blocks in plain heap memory: the same public block interfaces as the
// device-backed blocks, for code that wants vertex or index data without a device.
// Created through the class registry only:
//
//   auto* v = classRegistry().create<IVertexBlockMemory>(CLSID_VertexBlockMemory);
//   v->init(0, 0x41, 100);                  // usage, engine vertex format, vertex count
//
// Locks and writes stay inside the block; a dynamic index block grows to what a lock or a
// write asks for.
#pragma once

#include "ENGINE/RendPCDX8/Blocks.h"

namespace vesk::tyr3::rend
{
class IVertexBlockMemory : public VertexBlock
{
public:
    static constexpr u32 IID = 684731723;

    virtual bool init(u32 usage, u32 vertexFormat, u32 vertexCount) = 0;
    virtual void* getData() = 0;
};

class IIndexBlockMemory : public IndexBlock
{
public:
    static constexpr u32 IID = 548158321;

    // wide non-zero: 32-bit indexes. Usage bit 1 (value 2) makes the block dynamic.
    virtual bool init(u32 usage, u32 wide, u32 indexCount) = 0;
    virtual void* getData() = 0;
};
} // namespace vesk::tyr3::rend
