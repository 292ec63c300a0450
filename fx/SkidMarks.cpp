/*
 * Turns the sideways slip of tracked wheels into strips of fading quads on the ground. Each step
 * trackWheel compares a wheel's position with its last one, decides whether it is skidding, and
 * hands finished quads to addSegment, which stores them in a ring shared by all wheels. Once a
 * frame draw reads that ring, ages each quad against world::decalTime and submits what is still
 * visible as one triangle list. The first call of skidMarks creates the shared instance and
 * registers it as settings implementation and wheel sink.
 */
#include "fx/SkidMarks.h"

#include "ENGINE/RendPCDX8/IRenderer.h"
#include "ENGINE/RendPCDX8/ManagerInterfaces.h"
#include "ENGINE/RendPCDX8/RenderStateSetters.h"
#include "ENGINE/RendPCDX8/TextureInterfaces.h"
#include "foundation/Log.h"
#include "foundation/StringHelpers.h"
#include "world/NullTerrain.h"
#include "platform/d3d8/Types.h"

#include <algorithm>
#include <cmath>

namespace vesk::tyr3::fx
{
namespace d3d = platform::d3d8;

namespace
{
// Position, colour and one texture coordinate pair (format 0x441).
constexpr u32 MarkVertexFormat = 0x441;
// The marks' colour below their alpha: nearly black rubber; with a texture, the texture's.
constexpr u32 MarkColour = 0x00181410u;
// White, so that modulating by it leaves the texture's colour as it is. The top byte stays zero
// because draw ORs each segment's alpha into it.
constexpr u32 TexturedMarkColour = 0x00FFFFFFu;
// A wheel higher than this above the terrain marks at its own height (a bridge, a floor).
constexpr float MaxGroundGap = 3.0f;

// Drops the height, so slopes and a leaning axle affect neither the slide speed nor the segment
// length.
Vec3 horizontal(const Vec3& v)
{
    return Vec3(v.x, 0.0f, v.z);
}
} // namespace

void SkidMarks::setPatchSize(float size)
{
    // A zero, negative or non-finite size is ignored and the previous one stays.
    if (std::isfinite(size) && size > 0.0f) patchSize = size;
}

SkidMarks::~SkidMarks()
{
    texture.drop();
    bump.drop();
}

void SkidMarks::setTexture(const std::string& name)
{
    texture.rename(name);
}

void SkidMarks::setBumpTexture(const std::string& name)
{
    bump.rename(name);
}

void SkidMarks::NamedTexture::rename(const std::string& newName)
{
    // The comparison ignores case, so setting the same name again keeps the loaded texture instead
    // of fetching it anew.
    if (equalsNoCase(newName, name)) return;
    name = newName;
    drop();
}

void SkidMarks::NamedTexture::drop()
{
    // A texture of a manager that has gone went with it.
    if (loaded && loadedFrom == rend::getTextureManager()) loaded->release();
    // Clearing tried as well lets the next get ask the manager again.
    loaded = nullptr;
    loadedFrom = nullptr;
    tried = false;
}

rend::ITexture* SkidMarks::NamedTexture::get(const char* what)
{
    rend::ITextureManager* m = rend::getTextureManager();
    // A different manager means the held pointer belongs to the old one, so it is forgotten
    // without a release and the load is tried afresh.
    if (loadedFrom != m)
    {
        loaded = nullptr; // its manager is gone
        tried = false;
    }
    // A failed load also counts as tried, so the lookup and its warning do not repeat every frame.
    // Without a manager tried stays false, and the texture is loaded once one exists.
    if (tried || name.empty() || !m) return loaded;
    tried = true;
    loadedFrom = m;
    loaded = m->getTexture("texture/" + name);
    if (!loaded) KV_LOG_AT(LogWarning) << "skidMark: no " << what << " \"" << name << "\"; the marks are drawn without";
    return loaded;
}

void SkidMarks::setNumPatches(u32 count)
{
    // At least one entry is kept, so the modulo in addSegment never divides by zero.
    patches = std::clamp<u32>(count, 1, 65536);
    ring.clear();
    next = 0;
}

void SkidMarks::setMaterialExtraWidth(u32 material, float width)
{
    // Negative widths are accepted here; trackWheel keeps the sum with patchSize from falling
    // below zero.
    if (material < extraWidth.size() && std::isfinite(width)) extraWidth[material] = width;
}

Vec3 SkidMarks::groundPoint(const Vec3& wheel) const
{
    const float ground = geom::currentTerrainInterface().getHeight(wheel.x, wheel.z);
    // With the terrain at 10, a wheel at 10.5 marks at 10.04, while one at 14 is more than 3 m up
    // and marks at 14.04. A wheel below the terrain also keeps its own height.
    const float y = wheel.y >= ground && wheel.y - ground <= MaxGroundGap ? ground : wheel.y;
    return Vec3(wheel.x, y + Lift, wheel.z);
}

void SkidMarks::trackWheel(const void* wheel, const Vec3& position, const Vec3& side, bool onGround,
                           i32 material, float dt)
{
    Wheel& w = wheels[wheel];
    const Vec3 moved = position - w.lastPosition;
    // The first report of a wheel only records its position, since there is no earlier one to
    // measure a movement from.
    const bool seen = std::exchange(w.seen, true);
    // Stored before any early return, so that a step in the air or on an unmarked material does
    // not add its distance to the next slide speed.
    w.lastPosition = position;
    world::SkidMarkSettings& settings = world::skidMarkSettings();
    if (!seen || !(dt > 0.0f)) return;
    if (!onGround || !settings.isActive() || material < 0 || u32(material) >= extraWidth.size())
    {
        // Ending the mark here makes the next skid start at a new point instead of bridging the
        // gap with one long segment.
        w.skidding = w.marking = false;
        return;
    }
    const Vec4& levels = settings.getMaterialTrigLevels(u32(material));
    Vec3 axle = horizontal(side);
    if (axle.length() <= 0.0f) return;
    axle.normalize();
    const float slide = std::fabs(moved.dot(axle)) / dt;
    // Two levels keep a mark from flickering on and off: with x = 3 and y = 2, a slide of 2.5 m/s
    // continues a mark but does not begin one.
    w.skidding = w.skidding ? slide >= levels.y : slide >= levels.x;
    if (!w.skidding)
    {
        w.marking = false;
        return;
    }
    const Vec3 ground = groundPoint(position);
    const float halfWidth = 0.5f * std::max(0.0f, patchSize + extraWidth[u32(material)]);
    if (!w.marking)
    {
        // The first point of a mark: across the axle.
        w.marking = true;
        w.markEnd = ground;
        w.left = ground - axle * halfWidth;
        w.right = ground + axle * halfWidth;
        w.v = 0.0f;
        return;
    }
    Vec3 along = horizontal(ground - w.markEnd);
    const float length = along.length();
    // markEnd stays put until the wheel is far enough from it, so short steps add up. The 0.01
    // floor also keeps the division below away from zero.
    if (length < std::max(levels.w, 0.01f)) return;
    along *= 1.0f / length;
    // Across the way the wheel went since the last segment.
    const Vec3 across(along.z, 0.0f, -along.x);
    Segment s;
    // The start corners are the previous end corners, which leaves no gap between segments.
    s.corners[0] = w.left;
    s.corners[1] = w.right;
    s.corners[2] = ground - across * halfWidth;
    s.corners[3] = ground + across * halfWidth;
    // Keep the strip's sides from crossing where the way turns.
    if ((s.corners[3] - s.corners[2]).dot(w.right - w.left) < 0.0f) std::swap(s.corners[2], s.corners[3]);
    s.born = world::decalTime();
    s.opacity = std::clamp(levels.z, 0.0f, 1.0f);
    // Once along the mark every width of it.
    s.vStart = w.v;
    // A segment 1 m long and 0.4 m wide advances v by 2.5. Only the fraction 0.5 is carried on,
    // which joins without a seam because the texture wraps.
    s.vEnd = w.v + (halfWidth > 0.0f ? length / (2.0f * halfWidth) : 0.0f);
    w.v = s.vEnd - std::floor(s.vEnd);
    addSegment(s);
    w.left = s.corners[2];
    w.right = s.corners[3];
    w.markEnd = ground;
}

void SkidMarks::addSegment(const Segment& s)
{
    // While the ring fills, next stays 0; once full, next is the oldest entry, the one
    // overwritten. This is what lets segments read from next onwards in order of age.
    if (ring.size() < patches)
    {
        ring.push_back(s);
        return;
    }
    ring[next] = s;
    next = (next + 1) % ring.size();
}

std::vector<SkidMarks::Segment> SkidMarks::segments() const
{
    std::vector<Segment> out;
    out.reserve(ring.size());
    for (std::size_t i = 0; i < ring.size(); ++i)
        out.push_back(ring[(next + i) % ring.size()]);
    return out;
}

float SkidMarks::opacityAt(const Segment& s, float now)
{
    // A birth time later than now counts as age 0. Halfway through the 30 seconds an opacity of
    // 0.8 has become 0.4.
    const float age = std::max(0.0f, now - s.born);
    if (age >= LifeTime) return 0.0f;
    return s.opacity * (1.0f - age / LifeTime);
}

void SkidMarks::draw()
{
    rend::IRenderer* renderer = rend::getRenderer();
    if (!renderer || ring.empty()) return;
    const float now = world::decalTime();
    rend::ITexture* colourTexture = texture.get("texture");
    rend::ITexture* bumpTexture = showBump ? bump.get("bump texture") : nullptr;
    static_assert(sizeof(MarkVertex) == 24, "format 0x441 is 24 bytes");
    vertices.clear(); // kept between frames: no allocation once it has grown
    vertices.reserve(ring.size() * 6);
    for (const Segment& s : ring)
    {
        const float opacity = opacityAt(s, now);
        const u32 alpha = u32(std::lround(opacity * 255.0f));
        // Faded segments stay in the ring until they are overwritten and are merely skipped here.
        if (alpha == 0) continue;
        const u32 colour = (alpha << 24) | (colourTexture ? TexturedMarkColour : MarkColour);
        const auto add = [&](int i)
        {
            // Odd corners are the right side and get u = 1; corners 0 and 1 are the start and take
            // vStart.
            vertices.push_back({s.corners[i].x, s.corners[i].y, s.corners[i].z, colour, float(i & 1),
                                i < 2 ? s.vStart : s.vEnd});
        };
        for (int i : {0, 1, 2, 2, 1, 3})
            add(i);
    }
    // Leaves before pushStates, so the push and pop stay paired.
    if (vertices.empty()) return;
    rend::pushStates();
    rend::setWorldMatrix(Mat4::identity());
    rend::recording::setLightingEnable(false);
    rend::recording::setTextureTransformFlags(0, 0);
    rend::recording::setTexCoordIndex(0, 0);
    rend::recording::setTexture(0, colourTexture);
    rend::recording::setTextureAddressMode(0, d3d::TaddressWrap, d3d::TaddressWrap, d3d::TaddressWrap);
    // Without a texture the stage passes the vertex colour and alpha through alone.
    const u32 op = colourTexture ? d3d::TopModulate : d3d::TopSelectArg2;
    rend::recording::setColorCombine(0, op, d3d::TaTexture, d3d::TaDiffuse);
    rend::recording::setAlphaCombine(0, op, d3d::TaTexture, d3d::TaDiffuse);
    if (bumpTexture)
    {
        // The relief on the same coordinates: twice the colour so far times the bump texture.
        rend::recording::setTexture(1, bumpTexture);
        rend::recording::setTexCoordIndex(1, 0);
        rend::recording::setTextureTransformFlags(1, 0);
        rend::recording::setTextureAddressMode(1, d3d::TaddressWrap, d3d::TaddressWrap, d3d::TaddressWrap);
        rend::recording::setColorCombine(1, d3d::TopModulate2x, d3d::TaTexture, d3d::TaCurrent);
        // Alpha comes from the stage before, so the bump texture does not alter the fade.
        rend::recording::setAlphaCombine(1, d3d::TopSelectArg2, d3d::TaTexture, d3d::TaCurrent);
        rend::recording::setColorCombine(2, d3d::TopDisable, d3d::TaTexture, d3d::TaDiffuse);
    }
    else
        rend::recording::setColorCombine(1, d3d::TopDisable, d3d::TaTexture, d3d::TaDiffuse);
    rend::recording::setAlphaBlendEnable(true);
    rend::recording::setBlendMode(d3d::BlendSrcAlpha, d3d::BlendInvSrcAlpha);
    rend::recording::setDepthBufferMode(d3d::ZbTrue);
    // Marks are tested against the ground's depth but write none, so overlapping marks blend
    // instead of hiding each other.
    rend::recording::setDepthWriteEnable(false);
    rend::recording::setDepthFunc(d3d::CmpLessEqual);
    // Swapped corners can reverse the winding, so both faces are drawn.
    rend::recording::setCullMode(d3d::CullNone);
    renderer->drawPrimitiveUser(rend::PK_TriangleList, u32(vertices.size() / 3), MarkVertexFormat, vertices.data());
    rend::popStates();
}

void SkidMarks::clear()
{
    ring.clear();
    next = 0;
    // Forgetting the wheels too means that each one's next report only records its position, and
    // no strip joins up with a mark from before.
    wheels.clear();
}

SkidMarks& skidMarks()
{
    // Allocated once and never deleted, so the pointers given to the settings and the sink stay
    // valid until the program ends.
    static SkidMarks* marks = []
    {
        auto* m = new SkidMarks;
        world::SkidMarkSettings& settings = world::skidMarkSettings();
        settings.setImplementation(m);
        settings.setHook(true);
        settings.setEnabled(settings.isEnabled());
        world::setSkidMarkSink(m);
        return m;
    }();
    return *marks;
}
} // namespace vesk::tyr3::fx
