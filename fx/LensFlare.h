// Lens flares: a world object whose template carries sprite records (first the flares,
// then the coronas). Level scripts make the template with "ObjectTemplate.create LensFlare
// name", size it (setLensFlareCount, setCoronaCount), create the records (initLensFlares)
// and set each sprite through the lens-flare members of "ObjectTemplate"
// (LensFlareConsole.cpp). Objects of the template share its records, join the process-wide
// lens-flare list and own a FlareRenderer. Only the sun's flare is drawn (the object the sky
// takes as its sun, or one named "sun"): four vertices a sprite, placed over the screen while
// the source is in view, through the vertex shader "Shaders/FlareShader".
//
//   ObjectTemplate.create LensFlare sunFlare
//   ObjectTemplate.setLensFlareCount 3
//   ObjectTemplate.initLensFlares
//   ObjectTemplate.setFlareTexture flare_ring 0
//   lensFlareRegistry().drawAll(view);      // after the world, once per frame
#pragma once

#include "foundation/IBase.h"
#include "foundation/MathTypes.h"
#include "world/GeometryContracts.h"
#include "world/SimpleObject.h"
#include "world/SimpleObjectTemplate.h"

#include <list>
#include <string>
#include <vector>

namespace vesk::tyr3::rend
{
class ITexture;
class IRenderView;
class IVertexShaderProgram;
} // namespace vesk::tyr3::rend

namespace vesk::tyr3::world
{
class LensFlare;

// One flare or corona of a lens-flare template.
struct FlareSprite
{
    static constexpr u32 CoronaFlag = 1;

    FlareSprite() = default;
    ~FlareSprite();
    FlareSprite(const FlareSprite&) = delete;
    FlareSprite& operator=(const FlareSprite&) = delete;

    rend::ITexture* texture = nullptr; // one reference
    LensFlare* owner = nullptr;        // the object that claimed the record last
    i32 index = 0;
    std::string textureName;
    Vec4 color{255, 255, 255, 255};
    Vec4 color2{255, 255, 255, 255};
    Vec2 size{1, 1};
    Vec2 size2{1, 1};
    float rotation = 1.0f;
    u32 flags = 0;
    float fadeAngleFactor = 1.0f;
};

class LensFlareTemplate final : public SimpleObjectTemplate
{
public:
    static constexpr u32 ClassId = 38009;
    // More sprites than this in one template are refused: each costs a record and four vertices.
    static constexpr i32 MaxSprites = 256;

    LensFlareTemplate() = default;

    u32 getClassId() override { return ClassId; }
    IObjectTemplate* castTo(u32 classId) override;
    IObject* createObject() override;
    // Lens-flare templates are not written back into template scripts.
    void appendScript(std::string&) override {}

    // The first value in range wins; negative and oversized counts are refused.
    void setLensFlareCount(i32 n);
    void setCoronaCount(i32 n);
    // Appends flareCount + coronaCount records (a second call appends a second set).
    void initLensFlares();

    // Setters of flare i (0 <= i < flareCount) and corona i (0 <= i < coronaCount).
    void setFlareTexture(const std::string& name, i32 i);
    void setCoronaTexture(const std::string& name, i32 i);
    FlareSprite* flare(i32 i);
    FlareSprite* corona(i32 i);

    i32 getFlareCount() const { return flareCount; }
    i32 getCoronaCount() const { return coronaCount; }
    i32 getTotalSprites() const { return totalSprites; }
    const std::vector<FlareSprite*>& getSprites() const { return sprites; }
    void setIsSun(bool on) { isSun = on; }
    bool getIsSun() const { return isSun; }
    void setFlareScaleDistance(float d) { flareScaleDistance = d; }
    float getFlareScaleDistance() const { return flareScaleDistance; }
    void setEnabled(bool on) { enabled = on; }
    bool getEnabled() const { return enabled; }

protected:
    ~LensFlareTemplate() override;

private:
    void setSpriteTexture(FlareSprite* sprite, const std::string& name);

    std::vector<FlareSprite*> sprites; // owned
    i32 flareCount = 0;
    i32 coronaCount = 0;
    i32 totalSprites = 0;
    bool isSun = false;
    float flareScaleDistance = 15.0f;
    bool enabled = true;
};

// One corner of a flare sprite (vertex format 0x12441): the position in clip space, the
// colour and three texture sets, of which the shader reads the first.
struct FlareVertex
{
    Vec3 position;
    u32 color = 0;
    Vec2 uv[3];
};
static_assert(sizeof(FlareVertex) == 40, "format 0x12441 is 40 bytes");

// The drawing part of a lens-flare object; it answers as a geometry instance.
class FlareRenderer final : public RefCounted<geom::IGeometry>
{
public:
    static constexpr u32 VertexFormat = 0x12441;
    static constexpr u32 OcclusionSlots = 4;
    // Two occlusion query counters and ids a frame, and the visibility they give.
    struct OcclusionSlot
    {
        u32 counters[2] = {};
        u32 queryIds[2] = {};
        float visibility = 1.0f;
    };

    explicit FlareRenderer(LensFlare* owner);

    IBase* queryInterface(u32 iid) override;
    // Draws the sprites for the view (the render context).
    void render(IBase* context, IBase* renderer) override;
    i32 getRenderPass() override { return geom::RenderPassImmediate; }
    bool acceptsRenderer(IBase* renderer) override { return renderer == nullptr; }
    geom::IGeometryTemplate* getTemplate() override { return nullptr; }
    const BoundingBox& getBoundingBox() override { return bounds; }
    float getRadius() override { return radius = 100.0f; }
    void setTransform(const Mat4&) override {}
    void setTransformLocked(bool) override {}
    void setLightLevel(float, float) override {}

    // Draws the sun's sprites, additively, when the flares are switched on and the source is
    // in the view; answers the sprites drawn.
    u32 draw(rend::IRenderView* view, i32 pass);
    void resetBounds();
    void setOcclusionQuadVisible(bool on) { occlusionQuadVisible = on; }
    bool isOcclusionQuadVisible() const { return occlusionQuadVisible; }
    void setOcclusionQuadSize(float width, float height);
    Vec2 getOcclusionQuadSize() const { return {occlusionQuadWidth, occlusionQuadHeight}; }
    std::size_t getVertexCount() const { return vertices.size(); }
    const std::vector<FlareVertex>& getVertices() const { return vertices; }
    i32 getLastSprite() const { return lastSprite; }
    const OcclusionSlot& getOcclusionSlot(u32 i) const { return occlusion[i % OcclusionSlots]; }
    rend::IVertexShaderProgram* getVertexShader() const { return vertexShader; }

    // Whether the sprites were drawn in the last render.
    bool wasVisible() const { return visible; }
    // The screen pixel of the source in the last render.
    const Vec3& getScreenPosition() const { return screen; }

private:
    ~FlareRenderer() override;

    bool isSunFlare() const;
    // Fills the vertices for the view; false when the source is not in it.
    bool placeSprites(rend::IRenderView* view);

    LensFlare* owner;
    bool occlusionQuadVisible = false;
    float occlusionQuadWidth = 30.0f;
    float occlusionQuadHeight = 30.0f;
    OcclusionSlot occlusion[OcclusionSlots];
    BoundingBox bounds;
    float radius = 0.0f;
    std::vector<FlareVertex> vertices;
    i32 lastSprite = -1;
    rend::IVertexShaderProgram* vertexShader = nullptr; // one reference
    bool visible = false;
    Vec3 screen;
};

class LensFlare final : public SimpleObject
{
public:
    explicit LensFlare(LensFlareTemplate* objectTemplate);

    FlareRenderer* getRenderer() const { return renderer; }
    bool getIsSun() const { return isSun; }
    bool getEnabled() const { return enabled; }
    i32 getFlareCount() const { return flareCount; }
    i32 getTotalSprites() const { return totalSprites; }
    const std::vector<FlareSprite*>& getSprites() const { return sprites; }
    LensFlareTemplate* getFlareTemplate() const { return flareTemplate; }

protected:
    ~LensFlare() override;

private:
    LensFlareTemplate* flareTemplate;
    bool isSun = false;
    FlareRenderer* renderer = nullptr; // one reference
    i32 flareCount = 0;
    i32 totalSprites = 0;
    bool enabled = true;
    std::vector<FlareSprite*> sprites; // the template's records
};

static_assert(sizeof(LensFlare) <= WorldObjectBlockSize, "lens flares come from the world object pool");

// Every lens-flare object, and the switch of the console object "lensFlare".
class LensFlareRegistry
{
public:
    void add(LensFlare* flare) { flares.push_back(flare); }
    void remove(LensFlare* flare) { flares.remove(flare); }
    std::size_t getCount() const { return flares.size(); }
    const std::list<LensFlare*>& getFlares() const { return flares; }
    void setEnable(bool on) { enable = on; }
    bool getEnable() const { return enable; }
    // Draws every registered flare for the view.
    void drawAll(rend::IRenderView* view);

private:
    std::list<LensFlare*> flares;
    bool enable = true;
};

LensFlareRegistry& lensFlareRegistry();
} // namespace vesk::tyr3::world
