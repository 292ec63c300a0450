/*
 * Draws a sun's lens flare as a row of textured quads across the screen, with coronas on the
 * source itself. A template owns the sprite records, each LensFlare borrows pointers to them, and
 * its FlareRenderer turns them into vertices every time it draws. Order matters: set the counts,
 * call initLensFlares, then set textures and create objects, since a flare made from a template
 * without sprites stays inert. The registry holds the live flares and draws them all for a view.
 */
#include "fx/LensFlare.h"

#include "ENGINE/RendPCDX8/IRenderer.h"
#include "ENGINE/RendPCDX8/ManagerInterfaces.h"
#include "ENGINE/RendPCDX8/RenderStateCache.h"
#include "ENGINE/RendPCDX8/RenderStateSetters.h"
#include "ENGINE/RendPCDX8/RenderView.h"
#include "ENGINE/RendPCDX8/RendererInterfaces.h"
#include "ENGINE/RendPCDX8/TextureInterfaces.h"
#include "foundation/Log.h"
#include "foundation/StringHelpers.h"
#include "platform/d3d8/Types.h"
#include "world/IObjectManager.h"
#include "world/ObjectFlagFilter.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace vesk::tyr3::world
{
namespace
{
namespace d3d = platform::d3d8;

constexpr u32 FlareObjectFlag = 0x1000;

u32 channel(float c)
{
    // Clamped before the cast, because converting a negative or too large float to u32 is
    // undefined. Fractions are cut: 254.9 becomes 254.
    return u32(std::clamp(c, 0.0f, 255.0f));
}

// Sprite colours hold 0..255 per channel (r, g, b, a); the visibility scales the alpha.
u32 spriteColor(const Vec4& c, float visibility)
{
    // Packs to ARGB: (255, 128, 0, 200) at visibility 0.5 has alpha 100 and gives 0x64FF8000.
    return (channel(c.w * visibility) << 24) | (channel(c.x) << 16) | (channel(c.y) << 8) | channel(c.z);
}

// Query ids of the occlusion slots, counted across every flare of the process.
u32 nextOcclusionQueryId()
{
    static u32 last = 0;
    // Incremented before it is returned, so the first id handed out is 1.
    return ++last;
}
} // namespace

FlareSprite::~FlareSprite()
{
    // The sprite holds one reference to its texture, taken in setSpriteTexture.
    if (texture) texture->release();
}

// ---- template

LensFlareTemplate::~LensFlareTemplate()
{
    for (FlareSprite* s : sprites)
        delete s;
}

IObjectTemplate* LensFlareTemplate::castTo(u32 classId)
{
    return classId == ClassId ? this : SimpleObjectTemplate::castTo(classId);
}

IObject* LensFlareTemplate::createObject()
{
    if (!worldObjectPool())
    {
        KV_LOG_ERROR << "mem err";
        return nullptr;
    }
    // Returns null when the allocation fails, so callers must check the result.
    return new (std::nothrow) LensFlare(this);
}

void LensFlareTemplate::setLensFlareCount(i32 n)
{
    if (n < 0 || n > MaxSprites)
    {
        KV_LOG_AT(LogWarning) << "setLensFlareCount: " << n << " is not a flare count (0.." << MaxSprites
                              << ")";
        return;
    }
    // The first non-zero count sticks: 5 followed by 3 leaves 5. Setting 0 leaves the count open
    // for a later call.
    if (flareCount == 0) flareCount = n;
}

void LensFlareTemplate::setCoronaCount(i32 n)
{
    if (n < 0 || n > MaxSprites)
    {
        KV_LOG_AT(LogWarning) << "setCoronaCount: " << n << " is not a corona count (0.." << MaxSprites
                              << ")";
        return;
    }
    // The first count above zero sticks, as with the flares.
    if (coronaCount <= 0) coronaCount = n;
}

// Call it once, after both counts are set: it appends records, and later changes to the counts do
// not resize the list.
void LensFlareTemplate::initLensFlares()
{
    if (flareCount == 0 && coronaCount == 0) return;
    flareScaleDistance = 15.0f;
    totalSprites = flareCount + coronaCount;
    for (i32 i = 0; i < totalSprites; ++i)
    {
        auto* s = new (std::nothrow) FlareSprite;
        if (!s)
        {
            KV_LOG_ERROR << "mem err";
            // Leaves fewer records than totalSprites, which is why the users of the list also
            // check its size.
            return;
        }
        s->index = i;
        s->textureName = "flare" + std::to_string(i);
        // Flares come first, coronas after: with 3 flares and 2 coronas, indices 0 to 2 are flares
        // and 3 and 4 carry the corona flag.
        if (i >= flareCount) s->flags |= FlareSprite::CoronaFlag;
        sprites.push_back(s);
    }
}

FlareSprite* LensFlareTemplate::flare(i32 i)
{
    return i >= 0 && i < flareCount && std::size_t(i) < sprites.size() ? sprites[std::size_t(i)] : nullptr;
}

FlareSprite* LensFlareTemplate::corona(i32 i)
{
    // Corona 1 behind 3 flares is record 4. The sum is made in 64 bits so that a huge i cannot
    // overflow before the range check.
    const i64 at = i64(flareCount) + i;
    return i >= 0 && i < coronaCount && at < i64(sprites.size()) ? sprites[std::size_t(at)] : nullptr;
}

void LensFlareTemplate::setSpriteTexture(FlareSprite* sprite, const std::string& name)
{
    // An index out of range arrives here as a null sprite and is ignored. A name that differs only
    // in case counts as the same texture and is not loaded again.
    if (!sprite || equalsNoCase(name, sprite->textureName)) return;
    rend::ITextureManager* m = rend::getTextureManager();
    rend::ITexture* t = m ? m->getTexture("texture/" + name) : nullptr;
    if (sprite->texture) sprite->texture->release();
    // May be null after a failed load; the sprite is then drawn in its plain colour.
    sprite->texture = t;
    sprite->textureName = name;
}

void LensFlareTemplate::setFlareTexture(const std::string& name, i32 i)
{
    setSpriteTexture(flare(i), name);
}

void LensFlareTemplate::setCoronaTexture(const std::string& name, i32 i)
{
    setSpriteTexture(corona(i), name);
}

// ---- object

LensFlare::LensFlare(LensFlareTemplate* t) : SimpleObject(t), flareTemplate(t)
{
    // An inert flare: it is not registered and has no renderer.
    if (t->getSprites().empty()) return;
    enabled = t->getEnabled();
    isSun = t->getIsSun();
    setFlags(FlareObjectFlag, 0);
    flareCount = t->getFlareCount();
    totalSprites = t->getFlareCount() + t->getCoronaCount();
    const std::vector<FlareSprite*>& records = t->getSprites();
    for (i32 i = 0; i < totalSprites && std::size_t(i) < records.size(); ++i)
    {
        // The records are shared by all flares of one template, so the flare made last becomes
        // their owner.
        records[std::size_t(i)]->owner = this;
        records[std::size_t(i)]->index = i;
        sprites.push_back(records[std::size_t(i)]);
    }
    lensFlareRegistry().add(this);
    renderer = new (std::nothrow) FlareRenderer(this);
}

LensFlare::~LensFlare()
{
    // Released, not deleted, since others may hold references to the renderer.
    if (renderer) renderer->release();
    // Matches the constructor: only a flare that got past the check for sprites was added to the
    // registry.
    if (!sprites.empty() || totalSprites) lensFlareRegistry().remove(this);
    // The records belong to the template and must still exist here, so the template has to outlive
    // its flares. The owner is cleared only where no later flare has taken the record over.
    for (FlareSprite* s : sprites)
        if (s->owner == this) s->owner = nullptr;
}

// ---- renderer

FlareRenderer::FlareRenderer(LensFlare* owner) : owner(owner)
{
    // Four vertices per sprite, with sprite i starting at i * 4. The buffer is sized once, from
    // the flare's total at this moment.
    vertices.resize(std::size_t(owner->getTotalSprites()) * 4);
    lastSprite = owner->getTotalSprites() - 1;
    bounds.min = Vec3(0, 0, 0);
    bounds.max = Vec3(0, 0, 0);
    for (OcclusionSlot& slot : occlusion)
        for (u32& id : slot.queryIds)
            id = nextOcclusionQueryId();
    rend::IRenderer* r = rend::getRenderer();
    // Without a renderer or its shader the object still works, but draw skips the sprites.
    vertexShader = r ? r->createVertexShader("Shaders/FlareShader", {VertexFormat}) : nullptr;
    if (!vertexShader) KV_LOG_ERROR << "Error loading: Shaders/FlareShader vertex shader";
}

FlareRenderer::~FlareRenderer()
{
    if (vertexShader) vertexShader->release();
}

IBase* FlareRenderer::queryInterface(u32 iid)
{
    // The cast picks the IGeometry part of the object, whose address can differ from that of other
    // bases. No reference is added here.
    if (iid == 1 || iid == geom::IGeometry::IID || iid == geom::IGeometry::IID_Alias)
        return static_cast<geom::IGeometry*>(this);
    return nullptr;
}

void FlareRenderer::resetBounds()
{
    // A fixed box of 100 units each way, not computed from the sprites.
    bounds.min = Vec3(-100, -100, -100);
    bounds.max = Vec3(100, 100, 100);
    bounds.dirty = true;
}

void FlareRenderer::setOcclusionQuadSize(float width, float height)
{
    occlusionQuadWidth = width;
    occlusionQuadHeight = height;
}

bool FlareRenderer::isSunFlare() const
{
    // The sky marks the template of the object it takes as its sun, after the object is made.
    return owner->getIsSun() || (owner->getFlareTemplate() && owner->getFlareTemplate()->getIsSun()) ||
           equalsNoCase(owner->getName(), "sun");
}

// Fills the vertex buffer for the current view. On false nothing has been written and the buffer
// still holds the previous placement, so it must not be drawn.
bool FlareRenderer::placeSprites(rend::IRenderView* view)
{
    const Vec3* source = owner->getAbsolutePosition();
    rend::IRenderer* r = rend::getRenderer();
    if (!source || !r || !rend::worldToScreen(*source, screen, view)) return false;
    u32 vx = 0, vy = 0, vw = 0, vh = 0;
    r->getViewport(&vx, &vy, &vw, &vh);
    // The right and bottom edges are outside: in a viewport 640 wide starting at 0, x = 639.5
    // passes and 640 does not. The whole flare disappears once its source leaves the viewport.
    if (vw == 0 || vh == 0 || screen.x < float(vx) || screen.y < float(vy) || screen.x >= float(vx + vw) ||
        screen.y >= float(vy + vh))
        return false;
    const float cx = float(vx) + float(vw) * 0.5f, cy = float(vy) + float(vh) * 0.5f;
    // Pixels per unit of a sprite's size: the template's scale distance over a 640-pixel screen.
    const float unit = float(vw) / 640.0f * owner->getFlareTemplate()->getFlareScaleDistance();
    const i32 flares = owner->getFlareCount();
    // Viewport pixels to clip space: the left edge gives x = -1, the top edge y = 1 and the centre
    // (0, 0).
    const auto clip = [&](float x, float y)
    { return Vec3((x - float(vx)) / float(vw) * 2.0f - 1.0f, 1.0f - (y - float(vy)) / float(vh) * 2.0f, 0.0f); };
    const std::vector<FlareSprite*>& sprites = owner->getSprites();
    // The second test keeps all four vertices of a sprite inside the buffer if the two lists
    // differ in length.
    for (std::size_t i = 0; i < sprites.size() && i * 4 + 3 < vertices.size(); ++i)
    {
        const FlareSprite* s = sprites[i];
        // Flares lie on the line from the source through the screen centre; coronas on the source.
        const bool corona = (s->flags & FlareSprite::CoronaFlag) != 0;
        // With 5 flares t runs 0, 0.5, 1, 1.5, 2: the first on the source, the third at the
        // centre, the last mirrored. A source at x = 100 with the centre at 320 puts the last at
        // 540. A single flare stays on the source, which also avoids dividing by 0.
        const float t = corona || flares < 2 ? 0.0f : 2.0f * float(s->index) / float(flares - 1);
        const float px = screen.x + (cx - screen.x) * t, py = screen.y + (cy - screen.y) * t;
        // On a viewport 1280 wide with a scale distance of 15 a unit is 30 pixels, so a sprite of
        // size 2 gets a half width of 30 and is 60 pixels wide.
        const float hw = s->size.x * unit * 0.5f, hh = s->size.y * unit * 0.5f;
        const u32 colour = spriteColor(s->color, 1.0f);
        // A fan: top left, top right, bottom right, bottom left.
        const float corners[4][4] = {{-1, -1, 0, 0}, {1, -1, 1, 0}, {1, 1, 1, 1}, {-1, 1, 0, 1}};
        for (std::size_t k = 0; k < 4; ++k)
        {
            FlareVertex& v = vertices[i * 4 + k];
            v.position = clip(px + corners[k][0] * hw, py + corners[k][1] * hh);
            v.color = colour;
            // All three coordinate sets of the vertex get the same corner.
            v.uv[0] = v.uv[1] = v.uv[2] = Vec2(corners[k][2], corners[k][3]);
        }
    }
    return true;
}

void FlareRenderer::render(IBase* context, IBase*)
{
    auto* view =
        static_cast<rend::IRenderView*>(context ? context->queryInterface(rend::IRenderView::IID) : nullptr);
    // A missing context gives a null view, for which draw returns 0.
    draw(view, 0);
}

u32 FlareRenderer::draw(rend::IRenderView* view, i32)
{
    // Cleared before any early return, so it is true only if this call got as far as drawing the
    // sprites.
    visible = false;
    if (!lensFlareRegistry().getEnable()) return 0;
    rend::IRenderer* r = rend::getRenderer();
    if (!r || !view) return 0;
    rend::pushStates();
    rend::recording::setAlphaBlendEnable(true);
    rend::recording::setBlendMode(5, 2); // additive
    rend::recording::setAlphaTestEnable(true);
    rend::recording::setDepthWriteEnable(false);
    u32 drawn = 0;
    // placeSprites comes last because it does the work: it runs only for an enabled sun flare with
    // a shader, and its result decides whether the buffer can be drawn.
    if (isSunFlare() && owner->getEnabled() && vertexShader && placeSprites(view))
    {
        // The sprites are a screen overlay at depth 0, so scene geometry must not hide parts of
        // them.
        rend::recording::setDepthBufferMode(d3d::ZbFalse);
        rend::recording::setCullMode(d3d::CullNone);
        rend::setFogEnable(false);
        rend::recording::setTextureTransformFlags(0, 0);
        rend::recording::setTexCoordIndex(0, 0);
        // The earlier value is kept and put back after the loop, so a caller that had already
        // forced shaders finds the flag unchanged.
        const bool wasForced = rend::RenderStateCache::isVertexShaderForced();
        rend::RenderStateCache::setVertexShaderForced(true);
        rend::recording::setVertexShader(vertexShader);
        // Every sprite, the last too, as a whole quad of its four vertices.
        const std::vector<FlareSprite*>& sprites = owner->getSprites();
        for (i32 i = 0; i <= lastSprite && std::size_t(i) < sprites.size(); ++i)
        {
            const FlareSprite* s = sprites[std::size_t(i)];
            // Without a texture the sprite is its colour alone.
            const u32 op = s->texture ? d3d::TopModulate : d3d::TopSelectArg2;
            // Also set when null, so that the previous sprite's texture does not stay bound.
            rend::recording::setTexture(0, s->texture);
            rend::recording::setColorCombine(0, op, d3d::TaTexture, d3d::TaDiffuse);
            rend::recording::setAlphaCombine(0, op, d3d::TaTexture, d3d::TaDiffuse);
            rend::recording::setColorCombine(1, d3d::TopDisable, d3d::TaTexture, d3d::TaDiffuse);
            // Two triangles from four vertices: sprite 3 starts at vertex 12.
            r->drawPrimitiveUser(rend::PK_TriangleFan, 2, VertexFormat, &vertices[std::size_t(i) * 4]);
            ++drawn;
        }
        rend::recording::setVertexShader(nullptr);
        rend::RenderStateCache::setVertexShaderForced(wasForced);
        visible = true;
    }
    // Outside the branch, so the states pushed above are popped whether or not anything was drawn.
    rend::popStates();
    return drawn;
}

// ---- registry

LensFlareRegistry& lensFlareRegistry()
{
    // Never deleted, so a flare destroyed during program exit can still remove itself from the
    // registry.
    static LensFlareRegistry* registry = new LensFlareRegistry;
    return *registry;
}

void LensFlareRegistry::drawAll(rend::IRenderView* view)
{
    if (!enable || !view) return;
    // The renderer is null if its allocation failed. Drawing must not create or destroy flares,
    // since that would change the list being walked.
    for (LensFlare* f : flares)
        if (FlareRenderer* r = f->getRenderer()) r->draw(view, 0);
}
} // namespace vesk::tyr3::world
