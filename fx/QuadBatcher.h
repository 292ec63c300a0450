// QuadBatcher: the one collector of the GUI's 2D quads (pictures and glyphs). Quads that
// share a texture and the same blend, alpha-test and depth settings gather in a fixed array
// and reach the device in one draw when the settings change or at a flush; a quad with a
// clip rectangle is clipped at once and drawn by itself. While a capture of a
// QuadOutputCache is open, quads of any settings gather for the cache to take.
//
//   QuadBatcher& batcher = QuadBatcher::instance();
//   batcher.resetForFrame();
//   batcher.addQuadFull(picture, quad);           // many times
//   QuadBatcher::flushAll();
//   QuadBatcher::scheduleStateResets();           // the 3D drawing finds its defaults again
//
// Positions are untransformed (vertex format 0x441): the caller sets the view. Main thread.
#pragma once

#include "foundation/Types.h"

namespace vesk::tyr3::fx
{
class GuiTexture;

// Blend factors of GUI quads: 1 zero, 2 one, 3 source colour, 4 inverse source colour,
// 5 destination colour, 6 inverse destination colour, 7 source alpha, 8 inverse source
// alpha, 9 destination alpha, 10 inverse destination alpha, 11 source alpha saturated.
using BlendFactor = i32;
// Compare functions: 1 never, 2 less, 3 equal, 4 less or equal, 5 not equal, 6 greater,
// 7 greater or equal, anything else always.
using CompareFunc = i32;

// The device's blend factor and compare function for the GUI's values.
u32 deviceBlendFactor(BlendFactor factor);
u32 deviceCompareFunc(CompareFunc func);

struct ClipRect
{
    float x = 0.0f, y = 0.0f, width = 0.0f, height = 0.0f;
};

struct QuadCorner
{
    float x = 0.0f, y = 0.0f, z = 0.0f;
    float r = 1.0f, g = 1.0f, b = 1.0f, a = 1.0f;
};

// One quad as the caller builds it; corners 0 top left, 1 top right, 2 bottom right,
// 3 bottom left.
struct GuiQuad
{
    const ClipRect* clip = nullptr;
    bool alphaBlend = true;
    BlendFactor srcBlend = 7;
    BlendFactor dstBlend = 8;
    CompareFunc alphaFunc = -1; // -1 leaves the alpha test alone
    CompareFunc depthFunc = -1; // -1: no depth test and no depth write
    u8 alphaRef = 0;
    QuadCorner corners[4];

    // Places the corners clockwise from the top left on the rectangle's edges.
    void setRect(float left, float top, float right, float bottom)
    {
        corners[0].x = left;
        corners[0].y = top;
        corners[1].x = right;
        corners[1].y = top;
        corners[2].x = right;
        corners[2].y = bottom;
        corners[3].x = left;
        corners[3].y = bottom;
    }
};

// A batcher vertex, 24 bytes, vertex format 0x441.
struct BatchVertex
{
    float x = 0.0f, y = 0.0f, z = 0.0f;
    u32 color = 0xFFFFFFFFu; // alpha in the top byte, then red, green, blue
    float u = 0.0f, v = 0.0f;
};
static_assert(sizeof(BatchVertex) == 24, "the device reads 24-byte vertices");

// A draw the batcher made, for statistics and tests.
struct QuadDraw
{
    u32 primitiveType; // 4 triangle list, 6 triangle fan
    u32 primitiveCount;
    const BatchVertex* vertices;
    u32 vertexCount;
};
using QuadDrawObserver = void (*)(const QuadDraw& draw);

class QuadBatcher
{
public:
    static constexpr u32 VertexFormat = 0x441;
    static constexpr u32 MaxQuads = 4096;
    static constexpr u32 VertexCapacity = MaxQuads * 6;

    // The process-wide batcher.
    static QuadBatcher& instance();

    void addQuad(GuiTexture* texture, const GuiQuad& quad, float uLeft, float vTop, float uRight,
                 float vBottom);
    // The whole image of the texture, or coordinates 0 without one.
    void addQuadFull(GuiTexture* texture, const GuiQuad& quad);
    void addQuadUV(GuiTexture* texture, const GuiQuad& quad, float uLeft, float vTop, float uRight,
                   float vBottom);

    // Draws the batch and empties it.
    void flush();
    static void flushAll();
    // Drops the batch undrawn and puts the per-frame settings back.
    void resetForFrame();
    void setDefaultLinearFilter(bool on);
    // Puts the states the GUI changes on the pending-reset list.
    static void scheduleStateResets();
    // Sends the current settings (changed values only).
    void applyState();

    // Capture access for QuadOutputCache.
    bool isCapturing() const { return capturing; }
    void setCapturing(bool on) { capturing = on; }
    u32 getVertexCount() const { return vertexCount; }
    const BatchVertex* getVertices() const { return vertices; }
    GuiTexture* getTexture() const { return texture; }
    void dropBatch() { vertexCount = 0; }

    // Draw calls made since start-up.
    u32 getDrawCount() const { return drawCount; }
    // Sees every draw (tests); null for none. Answers the observer it replaced.
    static QuadDrawObserver setDrawObserver(QuadDrawObserver observer);

    QuadBatcher(const QuadBatcher&) = delete;
    QuadBatcher& operator=(const QuadBatcher&) = delete;

private:
    QuadBatcher();
    bool settingsDiffer(GuiTexture* quadTexture, const GuiQuad& quad) const;
    void takeSettings(GuiTexture* quadTexture, const GuiQuad& quad);
    void addClipped(const GuiQuad& quad, float uLeft, float vTop, float uRight, float vBottom);
    void draw(u32 primitiveType, u32 primitiveCount, const BatchVertex* data, u32 count);

    bool capturing = false;
    u32 vertexCount = 0;
    BatchVertex vertices[VertexCapacity];
    GuiTexture* texture = nullptr;
    bool alphaBlend = true;
    BlendFactor srcBlend = 7;
    BlendFactor dstBlend = 8;
    CompareFunc alphaFunc = -1;
    CompareFunc depthFunc = -1;
    u8 alphaRef = 0;
    u32 filter = 1;
    u32 defaultFilter = 1;
    float texelOffsetU = 0.0f;
    float texelOffsetV = 0.0f;
    u32 drawCount = 0;
};

// Packs colour components in 0..1 (each times 255, truncated) as alpha, red, green, blue.
u32 packQuadColor(float r, float g, float b, float a);
} // namespace vesk::tyr3::fx
