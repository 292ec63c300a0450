/*
 * Simulates and draws layers of snow or rain as camera-facing sprites around the camera or a named
 * object. Weather owns a list of layers, and a layer owns its particles, vertex block and texture
 * references. Particle positions are relative to the layer's centre: update() moves them and wraps
 * them into a box, and draw() adds the centre and builds the triangles anew on each call. Changing
 * a layer's count, radius or scale discards its particles and scatters new ones, so type should be
 * set before them. Script lines address the newest layer, which is why initWeather() has to
 * precede a layer's settings.
 */
#include "fx/Weather.h"

#include "ENGINE/RendPCDX8/Blocks.h"
#include "ENGINE/RendPCDX8/IRenderer.h"
#include "ENGINE/RendPCDX8/ManagerInterfaces.h"
#include "ENGINE/RendPCDX8/RenderStateCache.h"
#include "ENGINE/RendPCDX8/RenderStateSetters.h"
#include "ENGINE/RendPCDX8/RenderView.h"
#include "ENGINE/RendPCDX8/TextureInterfaces.h"
#include "foundation/FloatText.h"
#include "foundation/Log.h"
#include "foundation/Random.h"
#include "foundation/StringHelpers.h"
#include "platform/d3d8/Types.h"
#include "world/IObject.h"
#include "world/IObjectManager.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace vesk::tyr3::fx
{
namespace
{
namespace d3d = platform::d3d8;

// A unit draw of the program's generator: a value in (0, 1] with 23 bits of resolution.
float weatherDraw()
{
    // For a non-negative r the shift leaves 0..8388607, and adding 1 before dividing by 8388608
    // excludes 0 and includes 1.
    const i32 r = globalRandomGenerator.next();
    return float((r >> 8) + 1) / 8388608.0f;
}

// Without a renderer the layer is given a null block, yet its vertex count and stride are still
// recorded.
void createLayerBlock(WeatherPart& layer, u32 format, u32 vertices, u32 stride)
{
    rend::IRenderer* r = rend::getRenderer();
    rend::VertexBlock* block = nullptr;
    if (r)
    {
        r->beginBlockCluster("", 0, 0, "");
        block = r->createVertexBlock(2, format, vertices);
        r->endBlockCluster();
    }
    layer.setVertexBlock(block, vertices, stride);
}

// Kind 0: one vertex per particle (snow flakes).
class PointParticle final : public WeatherParticle
{
public:
    using WeatherParticle::WeatherParticle;
    // Each axis gets a drift in (-random, random]: with random 2, a draw of 0.75 gives (1.5 - 1) *
    // 2 = 1. At random 0 the direction stays as it is and nothing is drawn from the shared
    // generator.
    void randomizeDirection() override
    {
        const float random = owner->getRandom();
        if (random == 0.0f) return;
        direction.x = (2.0f * weatherDraw() - 1.0f) * random;
        direction.y = (2.0f * weatherDraw() - 1.0f) * random;
        direction.z = (2.0f * weatherDraw() - 1.0f) * random;
    }
    void createVertexBlock(u32 count) override { createLayerBlock(*owner, 0x241, count, 20); }
};

// Kind 1: four vertices per particle (rain streaks); never drifts downward on its own.
class StreakParticle final : public WeatherParticle
{
public:
    using WeatherParticle::WeatherParticle;
    void randomizeDirection() override
    {
        const float random = owner->getRandom();
        if (random == 0.0f) return;
        direction.x = (2.0f * weatherDraw() - 1.0f) * random;
        // A plain draw, not one mapped to -1..1, keeps y in (0, random].
        direction.y = weatherDraw() * random;
        direction.z = (2.0f * weatherDraw() - 1.0f) * random;
    }
    void createVertexBlock(u32 count) override { createLayerBlock(*owner, 0x4841, 4 * count, 40); }
};

// A world vertex with colour and one texture coordinate pair (format 0x441).
struct WeatherVertex
{
    Vec3 position;
    u32 color;
    float u, v;
};
static_assert(sizeof(WeatherVertex) == 24, "format 0x441 is 24 bytes");

// Wraps v into [-h, h).
float wrapInto(float v, float h)
{
    // A layer of radius 0 or with a zero scale axis has no room to move; returning 0 also avoids
    // dividing by a zero span.
    if (h <= 0.0f) return 0.0f;
    const float span = 2.0f * h;
    // With h = 10, v = 11 gives 11 - 20 * floor(21 / 20) = -9. Using floor handles a step of
    // several spans at once, and v = 10 itself becomes -10.
    return v - span * std::floor((v + h) / span);
}

std::string vecText(const Vec3& v)
{
    return floatTextWideExponent(v.x) + "/" + floatTextWideExponent(v.y) + "/" + floatTextWideExponent(v.z);
}
} // namespace

// ---- layer

WeatherPart::~WeatherPart()
{
    // Frees the particles and the vertex block; the texture references are not part of close() and
    // are given back below.
    close();
    for (rend::ITexture*& t : textures)
        if (t)
        {
            t->release();
            t = nullptr;
        }
}

// Leaves the layer with no particles, no block and a count of 0. Callers that want the old count
// back must have copied it first.
void WeatherPart::freeParticles()
{
    for (WeatherParticle* p : particles)
        delete p;
    particles.clear();
    setVertexBlock(nullptr, 0, 0);
    numParticles = 0;
}

// Takes over the caller's reference to the block and releases the one held before; null just drops
// the old block.
void WeatherPart::setVertexBlock(rend::VertexBlock* block, u32 count, u32 stride)
{
    if (vertexBlock) vertexBlock->release();
    vertexBlock = block;
    vertexCount = count;
    vertexStride = stride;
}

// Rebuilds the layer even when n equals the present count, which is how setRadius() and setScale()
// apply their change. Because n is passed by value, it survives freeParticles() zeroing
// numParticles. A refused count leaves the layer untouched.
bool WeatherPart::setNumParticles(i32 n)
{
    if (n < 0 || n > MaxParticles)
    {
        KV_LOG_AT(LogWarning) << "WPart.numParticles: " << n << " is not a particle count (0.."
                              << MaxParticles << ")";
        return false;
    }
    if (numParticles != 0 || !particles.empty()) freeParticles();
    numParticles = n;
    for (i32 i = 0; i < n; ++i)
        addParticle(type);
    // One particle makes the block for the whole layer. All were just created with the same type,
    // so the first one knows the vertex format they share.
    if (n != 0 && !particles.empty()) particles.front()->createVertexBlock(u32(n));
    // Also switches a layer back on after close(), even with a count of 0.
    active = true;
    return true;
}

void WeatherPart::addParticle(i32 kind)
{
    WeatherParticle* p = nullptr;
    if (kind == 0) p = new (std::nothrow) PointParticle(this);
    if (kind == 1) p = new (std::nothrow) StreakParticle(this);
    // An unknown kind or a failed allocation adds nothing, so the list can be shorter than
    // numParticles.
    if (!p) return;
    particles.push_back(p);
    // Starts far outside so that the loop draws a point. Points come from a cube and are rejected
    // until one lies in the sphere, which spreads them evenly: with radius 10, (8, 7, 5) has
    // length 11.7 and is drawn again. Radius 0 ends at the origin.
    Vec3 point(9999999.0f, 9999999.0f, 9999999.0f);
    while (point.length() > radius)
    {
        point.x = -radius + 2.0f * radius * weatherDraw();
        point.y = -radius + 2.0f * radius * weatherDraw();
        point.z = -radius + 2.0f * radius * weatherDraw();
    }
    // Scaling comes after the sphere test, so the starting cloud is an ellipsoid when the axes
    // differ.
    p->position = Vec3(point.x * scale.x, point.y * scale.y, point.z * scale.z);
    p->randomizeDirection();
}

void WeatherPart::removeAll()
{
    freeParticles();
}

void WeatherPart::close()
{
    removeAll();
    active = false;
}

void WeatherPart::setType(i32 t)
{
    // Existing particles keep their class and drift until the next rebuild, while draw() follows
    // the new type at once. Other values are ignored.
    if (t == 0 || t == 1) type = t;
}

bool WeatherPart::setRadius(float r)
{
    // Written as a negated comparison so that NaN is refused along with negative numbers.
    if (!(r >= 0.0f) || !std::isfinite(r))
    {
        KV_LOG_AT(LogWarning) << "WPart.radius: " << r << " is not a radius";
        return false;
    }
    radius = r;
    return setNumParticles(numParticles);
}

void WeatherPart::setScale(const Vec3& s)
{
    scale = s;
    setNumParticles(numParticles);
}

bool WeatherPart::setTexture(u32 index, const std::string& name)
{
    if (index >= TextureSlots)
    {
        KV_LOG_AT(LogWarning) << "WPart.setTexture: no texture slot " << index << " (0.." << TextureSlots - 1
                              << ")";
        return false;
    }
    // The same name in another case counts as already loaded, so no second reference is taken.
    if (equalsNoCase(textureNames[index], name)) return true;
    rend::ITextureManager* m = rend::getTextureManager();
    rend::ITexture* t = m ? m->getTexture("texture/" + name) : nullptr;
    // The new texture is fetched before the old one is released; a failed load keeps the old
    // texture and its name.
    if (!t) return false;
    if (textures[index]) textures[index]->release();
    textures[index] = t;
    textureNames[index] = name;
    return true;
}

std::string WeatherPart::getTexture(u32 index) const
{
    return index < TextureSlots ? textureNames[index] : std::string("Wrong index!");
}

void WeatherPart::setColor(const Vec4& c)
{
    // Truncates, it does not round: 0.5 becomes 127, which getColor() returns as about 0.498. x
    // goes into the lowest byte and w into the highest, where draw() reads the alpha.
    auto byte = [](float v) { return u32(i64(v * 255.0f)) & 0xFFu; };
    color = byte(c.x) | (byte(c.y) << 8) | (byte(c.z) << 16) | (byte(c.w) << 24);
}

Vec4 WeatherPart::getColor() const
{
    auto part = [&](int shift) { return float((color >> shift) & 0xFFu) / 255.0f; };
    return Vec4(part(0), part(8), part(16), part(24));
}

void WeatherPart::setPointSpriteMinSize(float v)
{
    // A size outside 1..64 is ignored, not clamped; the previous one stays.
    if (v >= 1.0f && v <= 64.0f) pointSpriteMinSize = v;
}

void WeatherPart::setPointSpriteMaxSize(float v)
{
    if (v >= 1.0f && v <= 64.0f) pointSpriteMaxSize = v;
}

void WeatherPart::writeScript(std::string& text) const
{
    auto number = [](float v) { return floatTextWideExponent(v); };
    // Type and radius precede numParticles because particles are created when the count is set,
    // from the type and radius in force then.
    text += "WPart.type " + std::to_string(type) + "\n";
    text += "WPart.radius " + number(radius) + "\n";
    text += "WPart.partSize " + number(partSize.x) + "/" + number(partSize.y) + "\n";
    text += "WPart.speed " + vecText(speed) + "\n";
    text += "WPart.numParticles " + std::to_string(numParticles) + "\n";
    for (u32 i = 0; i < TextureSlots; ++i)
        text += "WPart.setTexture " + std::to_string(i) + " " + textureNames[i] + "\n";
    // Always written: a replay would otherwise give a layer without randomness the default 1.
    text += "WPart.random " + number(random) + "\n";
    text += "WPart.displacement " + vecText(displacement) + "\n";
}

Vec3 WeatherPart::boxHalfSize() const
{
    // The absolute value keeps the box valid for a mirrored scale: radius 10 with scale (1, 2, -1)
    // gives (10, 20, 10).
    return Vec3(radius * std::fabs(scale.x), radius * std::fabs(scale.y), radius * std::fabs(scale.z));
}

void WeatherPart::update(float dt)
{
    const Vec3 half = boxHalfSize();
    for (WeatherParticle* p : particles)
    {
        // The direction drawn at creation is a constant offset to the layer's speed, and
        // acceleration acts as a factor on the time step.
        p->position = p->position + (speed + p->direction) * (dt * acceleration);
        p->position = Vec3(wrapInto(p->position.x, half.x), wrapInto(p->position.y, half.y),
                           wrapInto(p->position.z, half.z));
    }
}

u32 WeatherPart::draw(rend::IRenderView* view, const Vec3& centre)
{
    rend::IRenderer* r = rend::getRenderer();
    const Mat4* camera = view ? view->getCameraMatrix() : nullptr;
    if (!r || !camera || particles.empty() || !active) return 0;
    // Camera-facing sprites: flakes are squares across the view, streaks lie along the fall.
    const Vec3 side = camera->rows[0].xyz();
    const Vec3 eye = camera->rows[3].xyz();
    Vec3 up = camera->rows[1].xyz();
    const float width = partSize.x > 0.0f ? partSize.x : 0.05f;
    float height = partSize.y > 0.0f ? partSize.y : width;
    // Streaks follow the layer's speed, not the particle's own drift, so they are all parallel. A
    // layer at rest keeps the camera's up axis, as a zero vector has no direction.
    if (type == 1 && speed.length() > 0.0f) up = speed * (1.0f / speed.length());
    if (type == 0) height = width;
    const Vec3 along = up * (0.5f * height);
    const u32 alpha = color >> 24;
    std::vector<WeatherVertex> vertices;
    vertices.reserve(particles.size() * 6);
    for (const WeatherParticle* p : particles)
    {
        const Vec3 c = centre + p->position;
        Vec3 across = side * (0.5f * width);
        u32 shade = color;
        if (type == 1)
        {
            // Rain as it looks: a streak stays a thin line however near it falls, and those
            // nearer than a couple of metres fade out instead of crossing the view as bars.
            const float distance = (c - eye).length();
            // Runs from 0 at RainNearCut to 1 at RainFadeEnd. Halfway, an alpha of 200 becomes
            // 100; streaks at or inside the near cut are skipped altogether.
            const float fade = std::clamp((distance - RainNearCut) / (RainFadeEnd - RainNearCut), 0.0f, 1.0f);
            if (fade <= 0.0f) continue;
            across = side * (0.5f * std::min(width, RainMaxAngularWidth * distance));
            shade = (color & 0x00FFFFFFu) | (u32(float(alpha) * fade + 0.5f) << 24);
        }
        const WeatherVertex a{c - across + along, shade, 0, 0}, b{c + across + along, shade, 1, 0},
            d{c + across - along, shade, 1, 1}, e{c - across - along, shade, 0, 1};
        // Two triangles over the corners a, b, d, e. Six vertices per sprite is also what the
        // sprite count below divides by.
        vertices.insert(vertices.end(), {a, b, d, a, d, e});
    }
    // Must stay before pushStates(), so that an early return leaves no pushed state behind.
    if (vertices.empty()) return 0;
    rend::ITexture* texture = textures[0];
    // Without a texture the stage passes on the second argument, the vertex colour, so sprites
    // appear as plain coloured quads.
    const u32 op = texture ? d3d::TopModulate : d3d::TopSelectArg2;
    rend::pushStates();
    // The vertices are already in world space, so any other world matrix would move them a second
    // time.
    rend::setWorldMatrix(Mat4::identity());
    rend::recording::setLightingEnable(false);
    rend::recording::setCullMode(d3d::CullNone);
    rend::recording::setAlphaBlendEnable(true);
    rend::recording::setBlendMode(5, 6);
    rend::recording::setDepthWriteEnable(false);
    rend::recording::setTextureTransformFlags(0, 0);
    rend::recording::setTexCoordIndex(0, 0);
    rend::recording::setTexture(0, texture);
    rend::recording::setColorCombine(0, op, d3d::TaTexture, d3d::TaDiffuse);
    rend::recording::setAlphaCombine(0, op, d3d::TaTexture, d3d::TaDiffuse);
    rend::recording::setColorCombine(1, d3d::TopDisable, d3d::TaTexture, d3d::TaDiffuse);
    const u32 sprites = u32(vertices.size() / 6);
    r->drawPrimitiveUser(rend::PK_TriangleList, sprites * 2, 0x441, vertices.data());
    rend::popStates();
    return sprites;
}

// ---- weather

Weather* weather()
{
    // Never destroyed: objects that outlive main may still ask for it.
    static Weather* instance = new (std::nothrow) Weather;
    // The allocation is tried once only; if it fails, this stays null for good and callers must
    // expect that.
    return instance;
}

Weather::~Weather()
{
    removeAllWeather();
}

void Weather::initWeather()
{
    // Set before the allocation, so writeScript() gives a script even when no layer could be made.
    used = true;
    auto* layer = new (std::nothrow) WeatherPart;
    if (!layer)
    {
        KV_LOG_ERROR << "mem err";
        return;
    }
    layers.push_back(layer);
}

void Weather::removeLastWeather()
{
    // Takes the newest layer; with none left it does nothing.
    if (layers.empty()) return;
    delete layers.back();
    layers.pop_back();
}

void Weather::removeAllWeather()
{
    while (!layers.empty())
        removeLastWeather();
}

// Unlike removeAllWeather(), this also clears used, after which writeScript() returns false until
// the next initWeather().
void Weather::reset()
{
    removeAllWeather();
    used = false;
    fadeFrom = fadeTo = 0;
    fadeTime = fadeTimeLeft = 0.0f;
}

void Weather::crossFade(i32 from, i32 to, float time)
{
    // A recorded fade is not replaced: further requests are dropped while fadeTime is nonzero, and
    // reset() clears it.
    if (fadeTime != 0.0f) return;
    fadeFrom = from;
    fadeTo = to;
    fadeTime = time;
    fadeTimeLeft = time;
}

bool Weather::writeScript(std::string& text) const
{
    text.clear();
    if (!used) return false;
    text += "rem\nrem *** Weather Data Base  ***\nrem\n";
    // Every layer under its own initWeather: WPart lines act on the newest layer.
    if (layers.empty()) text += "Weather.initWeather\n";
    for (const WeatherPart* layer : layers)
    {
        text += "Weather.initWeather\n";
        layer->writeScript(text);
    }
    return true;
}

void Weather::update(float dt)
{
    // Inactive layers stand still and keep their particle positions.
    for (WeatherPart* layer : layers)
        if (layer->active) layer->update(dt);
}

u32 Weather::draw(rend::IRenderView* view)
{
    const Mat4* camera = view ? view->getCameraMatrix() : nullptr;
    if (!camera) return 0;
    u32 drawn = 0;
    for (WeatherPart* layer : layers)
    {
        // The camera's position is the default centre. Particles are stored relative to it, so the
        // whole layer travels with the camera.
        Vec3 centre = camera->rows[3].xyz();
        if (!equalsNoCase(layer->centerAroundObject, "camera"))
        {
            world::IObjectManager* m = world::objectManager();
            world::IObject* o = m ? m->findObjectByName(layer->centerAroundObject) : nullptr;
            const Vec3* p = o ? o->getAbsolutePosition() : nullptr;
            // Only this layer is left out of the frame; the others are still drawn, and the object
            // is looked up again on the next draw.
            if (!p) continue; // the object it follows is not in the world
            centre = *p;
        }
        drawn += layer->draw(view, centre);
    }
    return drawn;
}
} // namespace vesk::tyr3::fx
