// The object editor's marker outlines: small static vertex blocks of coloured lines
// (format 0x41, position then ARGB), drawn untextured with a world matrix of their own.
//
//   rend::VertexBlock* square = makeMarkerBlock(squareOutlineVertices(0xFFFF0000));
//   drawMarker(square, at, MarkerLines::Strip, 4);
#pragma once

#include "foundation/MathTypes.h"
#include "foundation/Types.h"

#include <vector>

namespace vesk::tyr3::rend
{
class IRenderView;
class VertexBlock;
}
namespace vesk::tyr3::world
{
class IObject;
}

namespace vesk::tyr3::tool
{
// A vertex of the marker blocks: position, then ARGB (format 0x41).
struct MarkerVertex
{
    Vec3 position;
    u32 colour = 0;
};

enum class MarkerLines
{
    List,
    Strip,
};

// A block of the vertices in a cluster of its own; null without a renderer.
rend::VertexBlock* makeMarkerBlock(const std::vector<MarkerVertex>& vertices);
// Releases the block and forgets it.
void releaseMarkerBlock(rend::VertexBlock*& block);
// Draws lineCount lines of the block placed by the world matrix, inside a state frame of its
// own; nothing without a renderer or block.
void drawMarker(rend::VertexBlock* block, const Mat4& world, MarkerLines lines, u32 lineCount);
// Opens a tool overlay's drawing: pushes the render states and draws from the camera, unlit,
// untextured, in vertex colours, over everything. The caller pops the states.
void beginToolOverlay(rend::IRenderView& camera);
// The world matrix that puts the corner markers of the cube -1..1 on the object's box: its
// geometry's bounding box where the object is in the world, else a cube of its radius.
Mat4 selectionBoxMatrix(world::IObject* object);
// The closed unit square in the XY plane: (1,1), (-1,1), (-1,-1), (1,-1), (1,1), a line strip
// of four lines.
std::vector<MarkerVertex> squareOutlineVertices(u32 colour);
} // namespace vesk::tyr3::tool
