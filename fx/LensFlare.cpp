#include "fx/LensFlare.h"

#include "ENGINE/RendPCDX8/IRenderer.h"
#include "ENGINE/RendPCDX8/ManagerInterfaces.h"
#include "ENGINE/RendPCDX8/RenderStateCache.h"
#include "ENGINE/RendPCDX8/RenderStateSetters.h"
#include "ENGINE/RendPCDX8/RenderView.h"
#include "ENGINE/RendPCDX8/TextureInterfaces.h"
#include "foundation/Log.h"
#include "foundation/StringHelpers.h"
#include "platform/d3d8/Types.h"
#include "world/IObjectManager.h"
#include "world/ObjectFlagFilter.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <new>

namespace vesk::tyr3::world
{
namespace
{
namespace d3d = platform::d3d8;

// A pre-transformed, coloured, textured vertex (format 0x444).
struct FlareScreenVertex
{
    float x, y, z, rhw;
    u32 color;
    float u, v;
};
static_assert(sizeof(FlareScreenVertex) == 28, "format 0x444 is 28 bytes");
constexpr u32 FlareScreenFormat = 0x444;
constexpr u32 FlareObjectFlag = 0x1000;

u32 channel(float c)
{
    return u32(std::clamp(c, 0.0f, 255.0f));
}

// Sprite colours hold 0..255 per channel (r, g, b, a); the visibility scales the alpha.
u32 spriteColor(const Vec4& c, float visibility)
{
    return (channel(c.w * visibility) << 24) | (channel(c.x) << 16) | (channel(c.y) << 8) | channel(c.z);
}

bool isDescendantOf(IObject* o, IObject* ancestor)
{
    for (; o; o = o->getParent())
        if (o == ancestor) return true;
    return false;
}

// Whether a drawn world object (its bounding sphere, from the object or its geometry)
// lies between eye and source; the flare, its parts and its parents never hide it.
bool lineOfSightBlocked(const Vec3& eye, const Vec3& source, IObject* flare)
{
    IObjectManager* m = objectManager();
    const std::map<u32, IObject*>* objects = m ? m->getObjects() : nullptr;
    if (!objects) return false;
    const Vec3 delta = source - eye;
    const float length2 = delta.lengthSquared();
    for (const auto& entry : *objects)
    {
        IObject* o = entry.second;
        if (!o || isDescendantOf(o, flare) || isDescendantOf(flare, o)) continue;
        auto* g =
            interfaceCast<geom::IGeometry>(o->getComponent(ComponentId::Geometry, geom::IGeometry::IID));
        const Vec3* centre = o->getAbsolutePosition();
        if (!g || !centre) continue;
        const float r = std::max(o->getRadius(), g->getRadius());
        if (!(r > 0.0f)) continue;
        const Vec3 toCentre = *centre - eye;
        float t = length2 > 0.0f
                      ? (toCentre.x * delta.x + toCentre.y * delta.y + toCentre.z * delta.z) / length2
                      : 0.0f;
        t = std::clamp(t, 0.0f, 1.0f);
        if ((toCentre - delta * t).lengthSquared() < r * r) return true;
    }
    return false;
}
} // namespace

FlareSprite::~FlareSprite()
{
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
    if (coronaCount <= 0) coronaCount = n;
}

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
            return;
        }
        s->index = i;
        s->textureName = "flare" + std::to_string(i);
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
    const i64 at = i64(flareCount) + i;
    return i >= 0 && i < coronaCount && at < i64(sprites.size()) ? sprites[std::size_t(at)] : nullptr;
}

void LensFlareTemplate::setSpriteTexture(FlareSprite* sprite, const std::string& name)
{
    if (!sprite || equalsNoCase(name, sprite->textureName)) return;
    rend::ITextureManager* m = rend::getTextureManager();
    rend::ITexture* t = m ? m->getTexture("texture/" + name) : nullptr;
    if (sprite->texture) sprite->texture->release();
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
    if (t->getSprites().empty()) return;
    enabled = t->getEnabled();
    isSun = t->getIsSun();
    setFlags(FlareObjectFlag, 0);
    flareCount = t->getFlareCount();
    totalSprites = t->getFlareCount() + t->getCoronaCount();
    const std::vector<FlareSprite*>& records = t->getSprites();
    for (i32 i = 0; i < totalSprites && std::size_t(i) < records.size(); ++i)
    {
        records[std::size_t(i)]->owner = this;
        records[std::size_t(i)]->index = i;
        sprites.push_back(records[std::size_t(i)]);
    }
    lensFlareRegistry().add(this);
    renderer = new (std::nothrow) FlareRenderer(this);
}

LensFlare::~LensFlare()
{
    if (renderer) renderer->release();
    if (!sprites.empty() || totalSprites) lensFlareRegistry().remove(this);
    for (FlareSprite* s : sprites)
        if (s->owner == this) s->owner = nullptr;
}

// ---- renderer

FlareRenderer::FlareRenderer(LensFlare* owner) : owner(owner)
{
    vertexCount = std::size_t(owner->getTotalSprites()) * 4;
    bounds.min = Vec3(0, 0, 0);
    bounds.max = Vec3(0, 0, 0);
}

IBase* FlareRenderer::queryInterface(u32 iid)
{
    if (iid == 1 || iid == geom::IGeometry::IID || iid == geom::IGeometry::IID_Alias)
        return static_cast<geom::IGeometry*>(this);
    return nullptr;
}

void FlareRenderer::resetBounds()
{
    bounds.min = Vec3(-100, -100, -100);
    bounds.max = Vec3(100, 100, 100);
    bounds.dirty = true;
}

void FlareRenderer::setOcclusionQuadSize(float width, float height)
{
    occlusionQuadWidth = width;
    occlusionQuadHeight = height;
}

bool FlareRenderer::sourceVisible(rend::IRenderView* view)
{
    const Vec3* source = owner->getAbsolutePosition();
    rend::IRenderer* r = rend::getRenderer();
    if (!source || !r || !rend::worldToScreen(*source, screen, view)) return false;
    u32 x = 0, y = 0, w = 0, h = 0;
    r->getViewport(&x, &y, &w, &h);
    if (screen.x < float(x) || screen.y < float(y) || screen.x >= float(x + w) || screen.y >= float(y + h))
        return false;
    // Hidden when a world object other than the flare itself lies on the line of sight.
    const Mat4* camera = view->getCameraMatrix();
    return !camera || !lineOfSightBlocked(camera->rows[3].xyz(), *source, owner);
}

void FlareRenderer::render(IBase* context, IBase*)
{
    visible = false;
    auto* view =
        static_cast<rend::IRenderView*>(context ? context->queryInterface(rend::IRenderView::IID) : nullptr);
    if (!view || !lensFlareRegistry().getEnable() || !owner->getEnabled()) return;
    visible = sourceVisible(view);
    if (visible) drawSprites(view);
}

void FlareRenderer::drawSprites(rend::IRenderView*)
{
    rend::IRenderer* r = rend::getRenderer();
    u32 vx = 0, vy = 0, vw = 0, vh = 0;
    r->getViewport(&vx, &vy, &vw, &vh);
    const float cx = float(vx) + float(vw) * 0.5f, cy = float(vy) + float(vh) * 0.5f;
    // Pixels per unit of a sprite's size: the template's scale distance over a 640-pixel screen.
    const float unit = float(vw) / 640.0f * owner->getFlareTemplate()->getFlareScaleDistance();
    const i32 flares = owner->getFlareCount();

    rend::pushStates();
    rend::setWorldMatrix(Mat4::identity());
    rend::recording::setAlphaBlendEnable(true);
    rend::recording::setBlendMode(5, 2); // additive
    rend::recording::setAlphaTestEnable(false);
    rend::recording::setDepthWriteEnable(false);
    rend::recording::setDepthBufferMode(d3d::ZbFalse);
    rend::recording::setCullMode(d3d::CullNone);
    rend::recording::setLightingEnable(false);
    rend::setFogEnable(false);
    rend::recording::setTextureTransformFlags(0, 0);
    rend::recording::setTexCoordIndex(0, 0);
    for (FlareSprite* s : owner->getSprites())
    {
        // Flares lie on the line from the source through the screen centre; coronas on the source.
        const bool corona = (s->flags & FlareSprite::CoronaFlag) != 0;
        const float t = corona || flares < 2 ? 0.0f : 2.0f * float(s->index) / float(flares - 1);
        const float px = screen.x + (cx - screen.x) * t, py = screen.y + (cy - screen.y) * t;
        const float hw = s->size.x * unit * 0.5f, hh = s->size.y * unit * 0.5f;
        const u32 colour = spriteColor(s->color, 1.0f);
        const FlareScreenVertex v[6] = {
            {px - hw, py - hh, 0.0f, 1.0f, colour, 0, 0}, {px + hw, py - hh, 0.0f, 1.0f, colour, 1, 0},
            {px + hw, py + hh, 0.0f, 1.0f, colour, 1, 1}, {px - hw, py - hh, 0.0f, 1.0f, colour, 0, 0},
            {px + hw, py + hh, 0.0f, 1.0f, colour, 1, 1}, {px - hw, py + hh, 0.0f, 1.0f, colour, 0, 1}};
        // Without a texture the sprite is its colour alone.
        const u32 op = s->texture ? d3d::TopModulate : d3d::TopSelectArg2;
        rend::recording::setTexture(0, s->texture);
        rend::recording::setColorCombine(0, op, d3d::TaTexture, d3d::TaDiffuse);
        rend::recording::setAlphaCombine(0, op, d3d::TaTexture, d3d::TaDiffuse);
        rend::recording::setColorCombine(1, d3d::TopDisable, d3d::TaTexture, d3d::TaDiffuse);
        r->drawPrimitiveUser(rend::PK_TriangleList, 2, FlareScreenFormat, v);
    }
    rend::popStates();
}

// ---- registry

LensFlareRegistry& lensFlareRegistry()
{
    static LensFlareRegistry* registry = new LensFlareRegistry;
    return *registry;
}

void LensFlareRegistry::drawAll(rend::IRenderView* view)
{
    if (!enable || !view) return;
    for (LensFlare* f : flares)
        if (FlareRenderer* r = f->getRenderer()) r->render(view, nullptr);
}
} // namespace vesk::tyr3::world
