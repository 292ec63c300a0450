// Particle sprite batches: how a particle system draws the run of its particles that the
// translucency sorter gathered.
//
// A particle system embeds a ParticleSpriteBatch (its material and atlas cell size) and
// hands each live particle to the renderer as a SpriteParticle whose drawer is that batch.
// When the sorter's walk reaches the end of a run of particles of one system, or of systems
// whose materials draw alike (texture, blend, mode, constants), the batch sets the
// material's states and shader constants, writes one camera-facing quad per particle (four
// 44-byte vertices; one point-sprite vertex in mode 8) into the sorter's dynamic blocks and
// issues one draw.
//
//   ParticleSpriteBatch batch;   batch.material = &smoke;   batch.atlasCellSize = 0.25f;
//   SpriteParticle& p = ...;     p.drawer = &batch;   p.key = depth;
//   renderer->addTranslucent(&p, farPlane, -1.0f);   // key from the depth
//   renderer->drawTranslucents(view);   // calls batch.draw(sorter) per run
#pragma once

#include "ENGINE/RendPCDX8/TranslucentItem.h"
#include "foundation/MathTypes.h"

#include <vector>

namespace vesk::tyr3::rend
{
class ITexture;

// One particle as the batch reads it; the item head links it into the sorter.
struct SpriteParticle : TranslucentItem
{
    Vec3 position;
    u32 color = 0xFFFFFFFFu;
    float halfWidth = 0.5f;
    float halfHeight = 0.5f;
    // Radians; clamped to -1000..1000 before its sine and cosine are taken.
    float rotation = 0.0f;
    // Cells per side of the texture atlas (0: no atlas) and the particle's cell size in it.
    i32 atlasSize = 0;
    float cellSize = 0.0f;
    // Animation time: picks the atlas frame, or is the third texture coordinate.
    float time = 0.0f;
};

// A second texture on stage 1, modulating the first; its register is c26.
struct SpriteSecondTexture
{
    float constant[4] = {1.0f, 1.0f, 0.0f, 0.0f};
    ITexture* texture = nullptr;
};

struct SpriteMaterial
{
    // 0 to 8: the sorter's sprite shader (1 plain, 2 fog, 3 lit, 4 upright with the texture
    // turned, 5 as 4 and lit, 8 point sprites); 0, 6 and 7 have no shader and draw nothing.
    u32 spriteMode = 1;
    // Registers c17 to c21, sent when hasConstants is set.
    bool hasConstants = false;
    float constants[5][4] = {};
    const SpriteSecondTexture* secondTexture = nullptr;
    ITexture* texture = nullptr;
    // Direct3D 8 blend factors.
    u32 sourceBlend = 5;      // source alpha
    u32 destinationBlend = 6; // inverse source alpha
};

// A quad corner as the sprite shaders read it: 44 bytes.
struct SpriteVertex
{
    float x, y, z;
    u32 color;
    float offsetX, offsetY;
    float sine, cosine;
    float u, v, w;
};
static_assert(sizeof(SpriteVertex) == 44, "the sprite vertex format is 44 bytes");

class ParticleSpriteBatch : public ITranslucentDrawer
{
public:
    static constexpr u32 PointSpriteMode = 8;
    static constexpr u32 QuadBytes = 4 * sizeof(SpriteVertex);

    // Draws the sorter's batch with this system's material and empties the batch.
    void draw(TranslucencySorter& sorter) override;
    // Sets the material's states and draws `count` particles from what the sorter's blocks
    // hold: the last batch written (draw's own last step; benchmarks draw it again).
    void drawWritten(TranslucencySorter& sorter, u32 count);
    // Particles are gathered by the sorter itself.
    void add(TranslucencySorter&) override {}
    // Another sprite batch whose material draws with the same states and whose atlas cells
    // are the same size: the sprites of both go into one draw.
    bool sharesBatchWith(const ITranslucentDrawer& other) const override;

    // True when the two materials set the same states: textures, blend, mode and constants.
    static bool drawsAlike(const SpriteMaterial& a, const SpriteMaterial& b);
    // The atlas frame of a particle: truncate(n x t) modulo n x n (0 without an atlas).
    static i32 atlasFrame(i32 atlasSize, float time);
    // The four corners of one particle's quad.
    static void writeQuad(const SpriteParticle& particle, float systemCellSize, bool standing,
                          SpriteVertex out[4]);
    // The one vertex of a point sprite (the texture coordinates are left as they were).
    static void writePoint(const SpriteParticle& particle, SpriteVertex& out);

    // Set by the particle system that owns the batch.
    const SpriteMaterial* material = nullptr;
    float atlasCellSize = 0.0f;

private:
    bool fillIndices(TranslucencySorter& sorter);
    bool fillVertices(TranslucencySorter& sorter, bool points, bool standing);
    void setMaterialStates(TranslucencySorter& sorter);
    // The draw of `count` particles from the sorter's blocks, with the states already set.
    void drawBlocks(TranslucencySorter& sorter, u32 count);
};
} // namespace vesk::tyr3::rend
