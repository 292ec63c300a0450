// Particle sprite batches: material states, the quad and point-sprite vertices, one draw.
#include "ENGINE/RendPCDX8/SpriteBatch.h"

#include "ENGINE/RendPCDX8/Blocks.h"
#include "ENGINE/RendPCDX8/IRenderer.h"
#include "ENGINE/RendPCDX8/RenderStateSetters.h"
#include "ENGINE/RendPCDX8/TranslucencySorter.h"
#include "foundation/Log.h"
#include "foundation/MathTypes.h"
#include "platform/d3d8/Device.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <typeinfo>

namespace vesk::tyr3::rend
{
namespace d3d = platform::d3d8;

namespace
{
constexpr std::size_t PrefetchDistance = 32;
// Quads ahead of the one written whose vertex lines are fetched (a quad is 176 bytes).
constexpr std::size_t WrittenAhead = 48;
// Modes whose quads stand on the particle instead of being centred on it.
bool isStandingMode(u32 mode)
{
    return mode == 4 || mode == 5;
}
// One corner, written field by field straight where it goes (no copy through the stack).
[[gnu::always_inline]] inline void writeCorner(SpriteVertex& v, float x, float y, float z, u32 color, float offsetX,
                                               float offsetY, float sine, float cosine, float u, float tv,
                                               float w)
{
    v.x = x;
    v.y = y;
    v.z = z;
    v.color = color;
    v.offsetX = offsetX;
    v.offsetY = offsetY;
    v.sine = sine;
    v.cosine = cosine;
    v.u = u;
    v.v = tv;
    v.w = w;
}
// The angle a sprite is turned by: within +-1000 radians, 0 for one that is not a number.
[[gnu::always_inline]] inline float spriteAngle(const SpriteParticle& particle)
{
    return std::isnan(particle.rotation) ? 0.0f : Math::clampAngle(particle.rotation);
}
// The quad's corners, with the sine and cosine of its angle; inlined into the batch's fill loop.
[[gnu::always_inline]] inline void quadCorners(const SpriteParticle& particle, float systemCellSize,
                                               bool standing, float sine, float cosine, SpriteVertex* out)
{
    // Corners (-w, top), (w, top), (w, bottom), (-w, bottom), in that order.
    const float w = particle.halfWidth, h = particle.halfHeight;
    const float top = standing ? 2 * h : h, bottom = standing ? -0.0001f : -h;

    // Texture corners (u0, v0), (u1, v0), (u1, v1), (u0, v1), and the third coordinate.
    float u0 = 0, v0 = 0, u1 = 1, v1 = 1, t = particle.time;
    if (particle.atlasSize > 0)
    {
        const i32 n = particle.atlasSize;
        const i32 frame = ParticleSpriteBatch::atlasFrame(n, particle.time);
        u0 = float(frame % n) * systemCellSize;
        v0 = float(frame / n) * systemCellSize;
        u1 = u0 + particle.cellSize;
        v1 = v0 + particle.cellSize;
        t = 0;
    }

    const float x = particle.position.x, y = particle.position.y, z = particle.position.z;
    const u32 color = particle.color;
    writeCorner(out[0], x, y, z, color, -w, top, sine, cosine, u0, v0, t);
    writeCorner(out[1], x, y, z, color, w, top, sine, cosine, u1, v0, t);
    writeCorner(out[2], x, y, z, color, w, bottom, sine, cosine, u1, v1, t);
    writeCorner(out[3], x, y, z, color, -w, bottom, sine, cosine, u0, v1, t);
}
} // namespace

i32 ParticleSpriteBatch::atlasFrame(i32 atlasSize, float time)
{
    if (atlasSize <= 0) return 0;
    const double cells = double(atlasSize) * double(atlasSize);
    double frame = std::trunc(double(atlasSize) * double(time));
    // A time that has no frame (not a number, beyond any frame count) shows the first cell.
    if (!std::isfinite(frame) || std::fabs(frame) > 9.0e15) return 0;
    frame = std::fmod(frame, cells);
    if (frame < 0) frame += cells;
    return i32(frame);
}

void ParticleSpriteBatch::writeQuad(const SpriteParticle& particle, float systemCellSize, bool standing,
                                    SpriteVertex out[4])
{
    // The sine and cosine of the batch's fill, from the first of four lanes.
    const float angles[4] = {spriteAngle(particle), 0.0f, 0.0f, 0.0f};
    float sines[4], cosines[4];
    Math::sinCos4Within1000(angles, sines, cosines);
    quadCorners(particle, systemCellSize, standing, sines[0], cosines[0], out);
}

void ParticleSpriteBatch::writePoint(const SpriteParticle& particle, SpriteVertex& out)
{
    out.x = particle.position.x;
    out.y = particle.position.y;
    out.z = particle.position.z;
    out.color = particle.color;
    out.offsetX = particle.halfWidth;
    out.offsetY = particle.halfWidth;
}

bool ParticleSpriteBatch::sharesBatchWith(const ITranslucentDrawer& other) const
{
    if (&other == this) return true;
    // Asked at each change of drawer along the walk: a type compare, not a cast search.
    if (typeid(other) != typeid(ParticleSpriteBatch)) return false;
    const auto* batch = static_cast<const ParticleSpriteBatch*>(&other);
    if (!material || !batch->material || batch->atlasCellSize != atlasCellSize) return false;
    return drawsAlike(*material, *batch->material);
}

bool ParticleSpriteBatch::drawsAlike(const SpriteMaterial& a, const SpriteMaterial& b)
{
    if (&a == &b) return true;
    if (a.spriteMode != b.spriteMode || a.texture != b.texture || a.sourceBlend != b.sourceBlend ||
        a.destinationBlend != b.destinationBlend || a.hasConstants != b.hasConstants)
        return false;
    if (a.hasConstants && std::memcmp(a.constants, b.constants, sizeof a.constants) != 0) return false;
    const SpriteSecondTexture *x = a.secondTexture, *y = b.secondTexture;
    if (x == y) return true;
    return x && y && x->texture == y->texture &&
           std::memcmp(x->constant, y->constant, sizeof x->constant) == 0;
}

void ParticleSpriteBatch::setMaterialStates(TranslucencySorter& sorter)
{
    const SpriteMaterial& m = *material;
    unrecorded::setVertexShader(sorter.getSpriteShader(m.spriteMode));
    // Change-only: the device hears of a blend pair only when it differs from the last one.
    unrecorded::setBlendMode(m.sourceBlend, m.destinationBlend);
    IRenderer* renderer = sorter.getRenderer();
    d3d::Device* device = renderer ? renderer->getD3DDevice() : nullptr;
    if (device && m.hasConstants) device->setVertexShaderConstant(17, m.constants, 5);
    if (const SpriteSecondTexture* second = m.secondTexture)
    {
        if (device) device->setVertexShaderConstant(26, second->constant, 1);
        unrecorded::setTexture(1, second->texture);
        unrecorded::setColorCombine(1, d3d::TopModulate, d3d::TaCurrent, d3d::TaTexture);
        unrecorded::setAlphaCombine(1, d3d::TopSelectArg1, d3d::TaCurrent, d3d::TaCurrent);
    }
    else
    {
        unrecorded::setColorCombine(1, d3d::TopDisable, d3d::TaCurrent, d3d::TaTexture);
        unrecorded::setAlphaCombine(1, d3d::TopDisable, d3d::TaCurrent, d3d::TaCurrent);
    }
    if (m.spriteMode != PointSpriteMode) unrecorded::setTexture(0, m.texture);
}

bool ParticleSpriteBatch::fillIndices(TranslucencySorter& sorter)
{
    // Every batch draws from the start of one quad index list, which the block keeps.
    if (sorter.spriteIndicesWritten()) return true;
    IndexBlock* indices = sorter.getSpriteIndexBlock();
    const std::span<const u16> list = sorter.getQuadIndices();
    void* data = nullptr;
    if (!indices || !indices->lock(&data, 0, u32(list.size() * sizeof(u16))) || !data)
    {
        KV_LOG_ERROR << "Translucency sorter failed to lock dynamic index buffer!!";
        return false;
    }
    std::memcpy(data, list.data(), list.size() * sizeof(u16));
    if (!indices->unlock())
    {
        KV_LOG_ERROR << "Translucency sorter failed to unlock dynamic index buffer!!";
        return false;
    }
    return true;
}

bool ParticleSpriteBatch::fillVertices(TranslucencySorter& sorter, bool points, bool standing)
{
    VertexBlock* vertices = sorter.getSpriteVertexBlock();
    const std::span<TranslucentItem* const> particles = sorter.getBatchParticles();
    const u32 perParticle = points ? u32(sizeof(SpriteVertex)) : QuadBytes;
    void* data = nullptr;
    if (!vertices || !vertices->lock(&data, 0, u32(particles.size()) * perParticle) || !data)
    {
        KV_LOG_ERROR << "Translucency sorter failed to lock dynamic vertex buffer!!";
        return false;
    }
    auto* out = static_cast<u8*>(data);
    if (points)
    {
        for (const TranslucentItem* item : particles)
        {
            // The bytes the shader does not read are zeroed, not left from the last batch.
            SpriteVertex point{};
            writePoint(*static_cast<const SpriteParticle*>(item), point);
            std::memcpy(out, &point, sizeof point);
            out += sizeof point;
        }
    }
    else
    {
        const std::size_t count = particles.size();
        auto* quad = reinterpret_cast<SpriteVertex*>(out);
        // Four particles at a time, their sines and cosines side by side.
        for (std::size_t i = 0; i < count; i += 4)
        {
            const std::size_t group = std::min<std::size_t>(4, count - i);
            float angles[4] = {0.0f, 0.0f, 0.0f, 0.0f};
            for (std::size_t k = 0; k < group; ++k)
                angles[k] = spriteAngle(*static_cast<const SpriteParticle*>(particles[i + k]));
            float sines[4], cosines[4];
            Math::sinCos4Within1000(angles, sines, cosines);
            for (std::size_t k = 0; k < group; ++k)
            {
                // The particles lie about memory in depth order: fetch the fields read ahead.
                if (i + k + PrefetchDistance < count)
                {
                    const auto* ahead = static_cast<const SpriteParticle*>(particles[i + k + PrefetchDistance]);
                    __builtin_prefetch(&ahead->position);
                    __builtin_prefetch(&ahead->time);
                }
                // So are the vertex block's lines, before they are written: writes into lines
                // not in the cache each waited for their line.
                if (i + k + WrittenAhead < count)
                {
                    const char* line = reinterpret_cast<const char*>(quad + 4 * WrittenAhead);
                    __builtin_prefetch(line, 1);
                    __builtin_prefetch(line + 64, 1);
                    __builtin_prefetch(line + 128, 1);
                }
                quadCorners(*static_cast<const SpriteParticle*>(particles[i + k]), atlasCellSize, standing,
                            sines[k], cosines[k], quad);
                quad += 4;
            }
        }
    }
    if (!vertices->unlock(false))
    {
        KV_LOG_ERROR << "Translucency sorter failed to unlock dynamic vertex buffer!!";
        return false;
    }
    return true;
}

void ParticleSpriteBatch::draw(TranslucencySorter& sorter)
{
    IRenderer* renderer = sorter.getRenderer();
    const u32 count = sorter.getBatchParticleCount();
    // Without the mode's shader the corners would all fall on the centre: nothing to draw.
    IVertexShaderProgram* shader = material ? sorter.getSpriteShader(material->spriteMode) : nullptr;
    if (renderer && count > 0 && shader)
    {
        setMaterialStates(sorter);
        const bool points = material->spriteMode == PointSpriteMode;
        // Point sprites are drawn without indexes.
        const bool filled = (points || fillIndices(sorter)) &&
                            fillVertices(sorter, points, isStandingMode(material->spriteMode));
        // A batch whose blocks could not be written is not drawn: the blocks hold another
        // batch's vertices.
        if (filled) drawBlocks(sorter, count);
    }
    sorter.clearBatch();
}

void ParticleSpriteBatch::drawWritten(TranslucencySorter& sorter, u32 count)
{
    if (!sorter.getRenderer() || !material || !sorter.getSpriteShader(material->spriteMode)) return;
    setMaterialStates(sorter);
    drawBlocks(sorter, count);
}

void ParticleSpriteBatch::drawBlocks(TranslucencySorter& sorter, u32 count)
{
    IRenderer* renderer = sorter.getRenderer();
    const bool wasForced = RenderStateCache::isVertexShaderForced();
    RenderStateCache::setVertexShaderForced(true);
    renderer->setVertexBlock(sorter.getSpriteVertexBlock(), 0);
    if (material->spriteMode == PointSpriteMode)
    {
        const bool wasOn = RenderStateCache::deviceShadow().pointSpriteEnable != 0;
        setPointSpriteEnableUnrecorded(true);
        renderer->drawPrimitive(PK_PointList, 0, count);
        setPointSpriteEnableUnrecorded(wasOn);
    }
    else
    {
        renderer->setIndexBlock(sorter.getSpriteIndexBlock(), 0);
        renderer->drawIndexedPrimitive(PK_TriangleList, 0, 2 * count);
    }
    RenderStateCache::setVertexShaderForced(wasForced);
}
} // namespace vesk::tyr3::rend
