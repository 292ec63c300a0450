// ScreenQuad: one textured rectangle in screen space, placed in fractions of the current
// viewport ((0, 0) top-left, (1, 1) bottom-right), drawn with one of three blend modes and an
// overall alpha. The quad keeps its six pre-transformed vertices in a dynamic vertex block:
// updateVertices rewrites them only when the placement or the viewport changed, a draw writes
// them every time (the block's ring takes ranges back). Every state the quad needs is set
// inside a state frame of its own, so a draw leaves no state behind.
//
//   rend::ScreenQuad band(whiteTexture, Vec2(0, 0), Vec2(1, 1), 1, 0.5f);
//   band.setSize(Vec2(1.0f, 0.25f));
//   band.draw();
//
// Blend modes: 0 additive, 1 the quad's alpha alone, 2 texture alpha times the quad's alpha.
// The texture is not owned and must outlive the quad; a null texture samples white.
#pragma once

#include "foundation/MathTypes.h"
#include "foundation/Types.h"

namespace vesk::tyr3::rend
{
class ITexture;
class VertexBlock;

class ScreenQuad
{
public:
    // Pre-transformed position (x, y, z, 1/w) and one texture coordinate pair.
    static constexpr u32 VertexFormat = 0x404;
    static constexpr u32 VertexCount = 6;

    ScreenQuad(ITexture* texture, const Vec2& position, const Vec2& size, u32 blendMode, float alpha);
    ~ScreenQuad();
    ScreenQuad(const ScreenQuad&) = delete;
    ScreenQuad& operator=(const ScreenQuad&) = delete;

    // Draws into the renderer's current viewport.
    void draw();

    void setPosition(const Vec2& position);
    void setSize(const Vec2& size);
    void setBlendMode(u32 mode);
    void setAlpha(float value);

    // The two steps of a draw: the quad's states (recorded in the open frame) and the
    // vertices for the current viewport; false when they could not be written.
    bool setStates();
    bool updateVertices();

    const Vec2& getPosition() const { return position; }
    const Vec2& getSize() const { return size; }
    u32 getBlendMode() const { return blendMode; }
    float getAlpha() const { return alpha; }
    ITexture* getTexture() const { return texture; }
    VertexBlock* getVertexBlock() const { return vertexBlock; }

    // The texture factor of an alpha: alpha x 255 truncated, low 8 bits in the top byte.
    static u32 textureFactorFor(float alpha);

private:
    void createVertexBlock();
    // Writes the vertices when the placement or viewport changed, or always.
    bool buildVertices(bool always);

    Vec2 position;
    Vec2 size;
    u32 blendMode;
    float alpha;
    VertexBlock* vertexBlock = nullptr;
    ITexture* texture;
    bool sizeChanged = true;
    bool positionChanged = true;
    u32 viewportX = 0, viewportY = 0, viewportWidth = 0, viewportHeight = 0;
};
} // namespace vesk::tyr3::rend
