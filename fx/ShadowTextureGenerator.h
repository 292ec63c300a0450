// Dynamic shadows of nearby world objects on the terrain. Every frame the generator picks
// the shadow casters (root objects with the dynamic-shadow and visible flags) within 50 m
// of the camera and at most 10 m above the ground, binds each to one of its entries (the
// least recently used free one), renders the caster in opaque black into the entry's
// 128 x 128 texture from the light's side (only when the caster is new, moved more than
// 3 cm or is animated) and projects the texture onto the terrain cells under the caster.
//
//   ShadowTextureGenerator shadows;
//   shadows.init(10);
//   shadows.setShadowColor(Vec4(0, 0, 0, 0.6f));
//   shadows.setLightDirection(sunDirection);      // every frame
//   shadows.update(geom::currentTerrainInterface(), cameraView);
#pragma once

#include "KVMainNewRend/services/FxService.h"

#include "foundation/IBase.h"
#include "foundation/MathTypes.h"
#include "world/TerrainContracts.h"

#include <string>
#include <utility>
#include <vector>

namespace vesk::tyr3::rend
{
class IRenderView;
class ITexture;
class IVertexShaderProgram;
} // namespace vesk::tyr3::rend

namespace vesk::tyr3::world
{
class IObject;
}

namespace vesk::tyr3::geom
{
class IGeometry;
}

namespace vesk::tyr3::fx
{
// Texture space from light clip space (row vectors): x and y from [-1, 1] to [0, 1], y
// flipped.
const Mat4& shadowTextureBias();
// The light direction the generator keeps for a given one: lifted until its y is at least
// 0.8 (y set to 0.82 and the vector renormalised, as often as needed). A zero vector
// becomes (0, 1, 0).
Vec3 raisedLightDirection(const Vec3& direction);

// One dynamic shadow: its texture and orthographic light view, the caster it belongs to
// and the terrain cells it falls on. Copies share the texture and the view.
struct ShadowEntry final : public geom::ITerrainShadow
{
    RefPtr<rend::IRenderView> view;
    RefPtr<rend::ITexture> texture;
    world::IObject* caster = nullptr; // found again each frame through casterId
    u8 fade = 0;                      // 255 on the ground, 0 at 10 m above it
    u32 casterId = 0;                 // 0: free
    u32 lastFrame = 0;
    float radius = 0.0f;
    Vec3 lastPosition;
    bool inUse = false;
    bool animated = false;
    bool dirty = false;
    Vec3 centre; // caster position of the last light view
    std::vector<geom::PatchCellCacheEntry*> receivers;
    std::vector<std::pair<world::IObject*, geom::IGeometry*>> casterParts;

    Vec3 getShadowCentre() override { return centre; }
    float getShadowHalfSize() override { return radius; }
    std::vector<geom::PatchCellCacheEntry*>& getShadowCells() override { return receivers; }
};

class ShadowTextureGenerator final : public kv::ShadowTextureGenerator
{
public:
    static constexpr float CasterRange = 50.0f;
    static constexpr float MaxHeightAboveGround = 10.0f;
    static constexpr u32 TextureSize = 128;
    // Root object, dynamic shadow and visible.
    static constexpr u32 CasterFlags = 0x2000082;

    ShadowTextureGenerator();
    ~ShadowTextureGenerator() override;

    // ---- shell interface
    void init(i32 shadowCount) override;
    Vec4 getShadowColor() override { return shadowColor; }
    void setShadowColor(const Vec4& color) override { shadowColor = color; }
    void release() override;
    void setLightDirection(const Vec3& direction) override;
    // The current terrain and the camera view.
    void update(rend::IRenderView* cameraView) override;
    u32 takeAppliedCount() override;

    // The frame's work against a given terrain.
    void update(geom::ITerrain& terrain, rend::IRenderView* cameraView);

    const Vec3& getLightDirection() const { return lightDirection; }
    std::vector<ShadowEntry>& getEntries() { return entries; }
    u32 getFrameCounter() const { return frameCounter; }
    // What renders the shadow textures is told by its render kind (the shadow pass).
    IBase* getPass() const { return pass.get(); }

private:
    void collectShadowCasters(world::IObject* object, ShadowEntry& entry);
    void setupShadowView(ShadowEntry& entry, geom::ITerrain& terrain, rend::IRenderView* cameraView,
                         const Vec3& position);
    void renderShadowTextures(geom::ITerrain& terrain, rend::IRenderView* cameraView);
    void drawShadows(geom::ITerrain& terrain, rend::IRenderView* cameraView);
    // The least recently used entry not in use this frame, or null.
    ShadowEntry* leastRecentlyUsedFree();

    std::vector<ShadowEntry> entries;
    Vec4 shadowColor{1.0f, 1.0f, 1.0f, 1.0f};
    Vec3 lightDirection{0.0f, 1.0f, 0.0f};
    u32 frameCounter = 0;
    u32 seenTerrainChanges = 0; // currentTerrainChanges when the receivers were collected
    RefPtr<IBase> pass;
    RefPtr<rend::IVertexShaderProgram> vertexShader;
    u32 appliedCount = 0;
};
} // namespace vesk::tyr3::fx
