/*
 * Simulates particle systems and hands their sprites to the renderer. A template holds the random
 * distributions, life curves, texture and sprite batch that its geometries share, and each
 * geometry keeps a reference to its template and owns a list of pooled particle records. Data runs
 * from spawn, which draws a particle's fixed values, through update, which ages, moves and sizes
 * it and rebuilds the bounds, to render, which colours, turns and animates the sprite. Update
 * leaves its time step behind for render to consume, so the two are meant to alternate. The live
 * particle count and the sun direction are shared by the whole program.
 */
#include "geom/templates/ParticleSystem.h"

#include "ENGINE/RendPCDX8/IRenderer.h"
#include "ENGINE/RendPCDX8/ManagerInterfaces.h"
#include "ENGINE/RendPCDX8/RenderView.h"
#include "ENGINE/RendPCDX8/TextureInterfaces.h"
#include "ENGINE/RendPCDX8/TranslucencySorter.h"
#include "console/ConsoleBinding.h"
#include "foundation/Log.h"
#include "geom/templates/GeometryConsole.h"
#include "geom/templates/GeometryPools.h"
#include "geom/templates/GeometryTextures.h"
#include "world/physics/PhysicsSystem.h"

#include <algorithm>
#include <cmath>
#include <new>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vesk::tyr3::geom
{
namespace
{
// Acceleration along y, scaled for a particle by its own drawn factor and the gravity curve.
constexpr f32 ParticleGravity = -9.82f;
constexpr f32 DegreesToRadians = 3.14159265358979f / 180.0f;
// How many list entries the prefetching iterator in render runs in front of the one being drawn.
constexpr int RecordsFetchedAhead = 4;

// Counts particles across all geometries. Spawn raises it; expiry in update and the geometry's
// destructor lower it, so a new way of removing records has to lower it too.
u32 liveParticles = 0;
Vec3 particleSunDirection;
f32 cullFactorScale = 1.0f;

KV_CONSOLE_OBJECT(particleSystemObject, geometryKindConsoleMethods, "ParticleSystem",
                  io::ConsoleAccess::Full);
KV_CONSOLE_VARIABLE(particleSystemObject, "cullFactorScale", cullFactorScale);

// A record of the particle pool; null ("mem err") without one.
ParticleRecord* newParticle()
{
    void* memory = takeGeometryRecord(GeometryPool::ParticleRecords, sizeof(ParticleRecord),
                                      sizeof(ParticleRecord), alignof(ParticleRecord));
    // The pool gives raw memory, so the record is constructed in place and later needs an explicit
    // destructor call.
    return memory ? new (memory) ParticleRecord() : nullptr;
}

void deleteParticle(ParticleRecord* particle)
{
    particle->~ParticleRecord();
    // Size and alignment must match those newParticle asked for, since the record goes back to the
    // same pool.
    giveGeometryRecord(GeometryPool::ParticleRecords, particle, sizeof(ParticleRecord),
                       sizeof(ParticleRecord), alignof(ParticleRecord));
}

#if !defined(__SSE2__)
u32 channel(f32 value)
{
    // The fraction is dropped after clamping, so 254.9 packs as 254, as the truncating conversion
    // in the SSE2 path does.
    return u32(std::clamp(value, 0.0f, 255.0f));
}
#endif
} // namespace

i32 animationGridCellsPerRow(u32 frames)
{
    // The smallest square grid that holds every frame.
    if (frames == 0) return 0;
    // The truncated root is a first guess that the loop raises when needed: 10 frames give 3, and
    // as 9 < 10 the answer becomes 4; 16 frames give 4 at once. The products are 64-bit because
    // 65536 squared does not fit in 32 bits.
    i32 cells = i32(std::sqrt(f32(frames)));
    while (u64(cells) * u64(cells) < frames)
        ++cells;
    return cells;
}

u32 getLiveParticleCount()
{
    return liveParticles;
}

void setParticleSunDirection(const Vec3& direction)
{
    // Stored at any length; writeProjectionBlock normalises it on use.
    particleSunDirection = direction;
}

f32& particleCullFactorScale()
{
    return cullFactorScale;
}

// ---- distributions

f32 RandomDistribution::draw(RandomGenerator& generator) const
{
    // draw and drawOwn differ only in the generator member they pass on, so the sign rule lives in
    // one place.
    return drawWith(generator, &RandomGenerator::sample);
}

f32 RandomDistribution::drawOwn(RandomGenerator& generator) const
{
    return drawWith(generator, &RandomGenerator::sampleOwn);
}

f32 RandomDistribution::drawWith(RandomGenerator& generator,
                                 float (RandomGenerator::*sample)(u32, float, float)) const
{
    // The sign's draw comes before the sample's: the order fixes the generator's sequence.
    const bool negative = randomSign && RandomGenerator::unitDraw(generator.next()) <= 0.5f;
    // Without randomSign the sign draw is skipped altogether, so switching the flag also shifts
    // what later draws from the same generator receive.
    const f32 value = (generator.*sample)(kind, first, second);
    return negative ? -value : value;
}

// ---- template

ParticleSystemTemplate::ParticleSystemTemplate()
{
    // The batch points into this same object, which a memberwise copy would get wrong; copying is
    // deleted.
    batch.material = &material;
}

ParticleSystemTemplate::~ParticleSystemTemplate()
{
    if (material.texture) material.texture->release();
}

u32 ParticleSystemTemplate::release()
{
    // The count is kept in a local because the member is gone once the object deletes itself.
    const u32 left = --references;
    if (left == 0) delete this;
    return left;
}

IBase* ParticleSystemTemplate::queryInterface(u32 interfaceId)
{
    // Hands out the pointer without adding a reference.
    if (interfaceId == 1 || interfaceId == IID_TemplateKind || interfaceId == IGeometryTemplate::IID)
        return this;
    return nullptr;
}

void ParticleSystemTemplate::applyAnimationFlags()
{
    // A count set before loading turns on grid animation; a count of zero turns both flags off.
    animatedTexture = framesFromCount = numAnimationFrames != 0;
}

bool ParticleSystemTemplate::load()
{
    // Later calls only report the outcome of the first. A failed request is not repeated until
    // setTexture clears the flag, and a template without a texture name counts as loaded.
    if (loaded) return material.texture != nullptr || textureName.empty();
    loaded = true;
    // With second equal to first and no random sign, a uniform life of 1 to 3 becomes a plain 1.
    // This happens only while loading, so a timeToLive assigned afterwards keeps its spread until
    // the next setTexture.
    timeToLive.second = timeToLive.first;
    timeToLive.randomSign = false;
    if (textureName.empty())
    {
        applyAnimationFlags();
        return true;
    }
    // Drops the reference to the previous texture before a reload replaces the pointer.
    if (material.texture) material.texture->release();
    material.texture = requestTextureWithEveryLevel("texture/" + textureName);
    // A volume texture holds the frames as its slices: its depth is the frame count.
    if (auto* frames = queryInterfaceAs<rend::IVolumeTexture>(material.texture))
    {
        // With framesFromCount off, render passes a cell count of 0, so slices are not treated as
        // cells of a grid.
        animatedTexture = true;
        framesFromCount = false;
        numAnimationFrames = frames->getDepth();
    }
    else
        applyAnimationFlags();
    if (!material.texture)
        KV_LOG_ERROR << "ParticleSystemTemplate " << templateName << ": no texture texture/" << textureName;
    return material.texture != nullptr;
}

void ParticleSystemTemplate::setTexture(const std::string& name)
{
    textureName = name;
    // Clearing the flag makes load run in full again, including its changes to timeToLive and the
    // animation flags.
    loaded = false;
    load();
}

void ParticleSystemTemplate::setNumAnimationFrames(u32 count)
{
    numAnimationFrames = count;
    if (count != 0) animatedTexture = framesFromCount = true;
}

void ParticleSystemTemplate::setSrcBlendMode(u32 mode)
{
    load();
    material.sourceBlend = mode;
}

void ParticleSystemTemplate::setDestBlendMode(u32 mode)
{
    load();
    material.destinationBlend = mode;
}

void ParticleSystemTemplate::setUseUVRotation(bool on)
{
    load();
    useUVRotation = on;
    // The turned-texture sprite mode; plain sprites otherwise.
    material.spriteMode = on ? 4 : 1;
}

IGeometry* ParticleSystemTemplate::createGeometry()
{
    // load accepts an empty texture name, so that case is turned down separately here.
    if (!load() || (!material.texture && textureName.empty()))
    {
        KV_LOG_ERROR << "ParticleSystemTemplate " << templateName << ": no texture, no geometry";
        return nullptr;
    }
    return new (std::nothrow) ParticleSystemGeometry(*this);
}

// ---- geometry

ParticleSystemGeometry::ParticleSystemGeometry(ParticleSystemTemplate& t) : owner(t)
{
    // Held: an emitter's template released before its geometry stays until the geometry goes.
    owner.addRef();
    // A plain back pointer without a reference; the destructor removes it again, so the list holds
    // no dead geometry.
    owner.geometries.push_back(this);
}

ParticleSystemGeometry::~ParticleSystemGeometry()
{
    // The list holds bare pointers, so each record is destroyed and returned to the pool by hand.
    for (ParticleRecord* p : particles)
    {
        deleteParticle(p);
        --liveParticles;
    }
    auto& list = owner.geometries;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
    // The template's sprites no longer draw with this geometry's target.
    if (owner.material.secondTexture == &projectionTarget) owner.material.secondTexture = nullptr;
    // This must come last: it may delete the template, whose list and material the lines above
    // still use.
    owner.release();
}

u32 ParticleSystemGeometry::release()
{
    const u32 left = --references;
    if (left == 0) delete this;
    return left;
}

IBase* ParticleSystemGeometry::queryInterface(u32 interfaceId)
{
    if (interfaceId == 1 || interfaceId == IGeometry::IID || interfaceId == IGeometry::IID_Alias ||
        interfaceId == IID_ParticleSystemGeometry)
        return this;
    return nullptr;
}

// Draws the particle's fixed values and appends it to the list. The draws share one global
// generator, so reordering them changes which value each property gets. When the pool has no
// record, nothing is drawn and the count comes back unchanged.
u32 ParticleSystemGeometry::spawn(const Vec3& at, const Vec3& velocity, f32 colorPosition)
{
    ParticleRecord* p = newParticle();
    if (!p) return liveParticles;
    RandomGenerator& random = globalRandomGenerator;
    const ParticleSystemTemplate& t = owner;
    p->brightnessOffset = t.brightnessOffset.draw(random);
    p->sizeRatio = t.XYSizeRatio.draw(random);
    p->size = t.size.draw(random);
    p->animationSpeed = t.animationSpeed.draw(random);
    const f32 frame = t.initAnimationFrame.draw(random);
    p->rotationSpeed = t.rotationSpeed.draw(random);
    const f32 rotation = t.initRotation.draw(random);
    p->dragFactor = t.drag.draw(random);
    p->gravityFactor = t.gravityModifier.draw(random);
    f32 life = t.timeToLive.draw(random);
    // A negative life (a normal draw below zero) is no life at all.
    if (!(life >= 0.0f)) life = 0.0f;

    // An attached particle ignores the given place and starts at the emitter's position.
    p->position = t.attachedToEmitter ? position : at;
    p->velocity = velocity;
    p->birth = runningTime;
    // Times are on this geometry's own clock. Born at 5 with a life of 2, a particle dies at 7 and
    // stands at 75 percent at 6.5. A life of 0 ends at the next update.
    p->death = runningTime + life;
    // Set here so that a particle drawn before its first update already has a valid place on the
    // curves.
    p->lifeNow = lifePercent(*p);
    p->colorPosition = colorPosition;
    // Copied at birth, so a later setAlphaScale affects only particles spawned after it.
    p->alphaScale = alphaScale;
    p->turnsInMovingDirection = t.turnsInMovingDirection;
    p->secondSize = p->size * p->sizeRatio;
    p->sprite.rotation = rotation * DegreesToRadians;
    p->sprite.time = frame;
    p->sprite.flags |= 1u;
    p->sprite.drawer = &owner.batch;
    particles.push_back(p);
    return ++liveParticles;
}

// Ages, moves and sizes the particles in one pass, removing the expired ones, then rebuilds the
// transform and bounds from those left.
void ParticleSystemGeometry::update(f32 timeStep)
{
    lastStep = timeStep;
    runningTime += timeStep;
    // The bounds start inside out so that the first surviving particle sets both corners.
    Vec3 low(999999.0f, 999999.0f, 999999.0f), high(-999999.0f, -999999.0f, -999999.0f);
    f32 largest = -1.0f;
    const ParticleSystemTemplate& t = owner;
    // The drag pulls the particles towards the air's motion.
    const Vec3 wind = world::physics::physicsWind();
    for (auto it = particles.begin(); it != particles.end();)
    {
        ParticleRecord* p = *it;
        // Tested before anything else, so an expired particle adds nothing to the bounds.
        if (runningTime >= p->death)
        {
            deleteParticle(p);
            --liveParticles;
            // erase returns the next entry, so the loop must not advance again.
            it = particles.erase(it);
            continue;
        }
        const f32 x = lifePercent(*p);
        p->lifeNow = x;
        const f32 drawnSize = p->size;
        // The curve scales the size drawn at birth, which is never overwritten, so the scaling
        // does not build up over frames. A drawn size of 2 at a curve value of 1.5 gives 3; with a
        // ratio of 0.5 and a ratio curve of 1 the second size is 1.5.
        const f32 sizeNow = t.sizeOverTime.at(x) * drawnSize;
        p->secondSize = t.XYSizeRatioOverTime.at(x) * p->sizeRatio * sizeNow;
        p->sprite.halfWidth = sizeNow;
        p->sprite.halfHeight = p->secondSize;
        largest = std::max({largest, sizeNow, p->secondSize});

        const Vec3 gravity(0.0f, t.gravityModifierOverTime.at(x) * p->gravityFactor * ParticleGravity, 0.0f);
        // Drag works on the velocity relative to the wind, so a particle moving with the air feels
        // none.
        const Vec3 dragForce = (p->velocity - wind) * (p->dragFactor * t.dragOverTime.at(x));
        const Vec3 dv = (gravity - dragForce) * timeStep;
        // The position moves by the mean of the old and new velocity, so it must be updated before
        // the velocity. With a vertical speed of 5, a gravity factor of 1, no drag and a step of
        // 0.1, dv is -0.982, the particle rises (5 - 0.491) * 0.1 = 0.4509 and its speed becomes
        // 4.018.
        p->position += (p->velocity + dv * 0.5f) * timeStep;
        p->velocity += dv;
        // Overrides the motion just computed, and does so before the bounds are taken so that they
        // follow the emitter.
        if (t.attachedToEmitter) p->position = position;
        low.set(std::min(low.x, p->position.x), std::min(low.y, p->position.y),
                std::min(low.z, p->position.z));
        high.set(std::max(high.x, p->position.x), std::max(high.y, p->position.y),
                 std::max(high.z, p->position.z));
        ++it;
    }
    // An emptied system keeps its last transform, box and radius; the inverted start values never
    // reach them.
    if (particles.empty()) return;
    const f32 grow = largest * 0.5f;
    low -= Vec3(grow, grow, grow);
    high += Vec3(grow, grow, grow);
    const Vec3 centre = (low + high) * 0.5f;
    transform = Mat4::identity();
    transform.rows[3] = Vec4(centre.x, centre.y, centre.z, 1.0f);
    // The box is stored relative to the centre that the transform carries, while the particles'
    // own positions stay absolute.
    box.min = low - centre;
    box.max = high - centre;
    box.dirty = true;
    box.updateRadii();
    radius = box.radius;
    // The block belongs to the template, so among several geometries the latest update's values
    // stand.
    if (owner.projectedLighting) writeProjectionBlock(centre, high - low);
}

void ParticleSystemGeometry::writeProjectionBlock(const Vec3& centre, const Vec3& extent)
{
    Vec3 sun = particleSunDirection;
    const f32 length = sun.length();
    // A zero or non-finite direction becomes the zero vector, which puts the light at the box
    // centre.
    sun = length > 0.0f && std::isfinite(length) ? sun * (1.0f / length) : Vec3();
    const f32 halfDiagonal = extent.length() * 0.5f;
    // For extents (2, 2, 1) the half diagonal is 1.5, so at a distance of 0.25 the light sits
    // 0.375 from the centre towards the sun.
    const Vec3 light = centre + sun * (owner.projectionLightDistance * halfDiagonal);
    const auto reciprocal = [](f32 v) { return v > 0.0f ? 1.0f / v : 0.0f; };
    owner.projectionBlock[0] = Vec4(light.x, light.y, light.z, 1.0f);
    // The added 1 keeps the length above zero even when all extents are zero. Extents (2, 2, 1)
    // give the root of 10, stored as about 0.316.
    const f32 fourLength = std::sqrt(extent.x * extent.x + extent.y * extent.y + extent.z * extent.z + 1.0f);
    owner.projectionBlock[3] =
        Vec4(reciprocal(extent.x), reciprocal(extent.y), reciprocal(extent.z), 1.0f / fourLength);
}

namespace
{
#if defined(__SSE2__)
// The colour curve's samples side by side in the packed colour's byte order (blue, green,
// red, alpha): one load takes a sample's four channels. Made for each drawing of a system.
struct ColourSamples
{
    alignas(16) f32 rows[OverTimeDistribution::SampleCount][4];

    explicit ColourSamples(const OverTimeVec4Distribution& curve)
    {
        const auto& c = curve.channels;
        // Four samples of each channel at a time, turned into four rows.
        u32 i = 0;
        for (; i + 4 <= OverTimeDistribution::SampleCount; i += 4)
        {
            // The curves are held as red, green, blue, alpha; loading them as blue, green, red,
            // alpha gives the byte order wanted at packing.
            __m128 b = _mm_loadu_ps(&c[2].samples[i]), g = _mm_loadu_ps(&c[1].samples[i]);
            __m128 r = _mm_loadu_ps(&c[0].samples[i]), a = _mm_loadu_ps(&c[3].samples[i]);
            // Turns four channel vectors into four sample rows, so afterwards the variable b holds
            // all channels of sample i, g those of sample i + 1, and so on.
            _MM_TRANSPOSE4_PS(b, g, r, a);
            _mm_store_ps(rows[i], b);
            _mm_store_ps(rows[i + 1], g);
            _mm_store_ps(rows[i + 2], r);
            _mm_store_ps(rows[i + 3], a);
        }
        // Takes the samples left over when the count is not a multiple of four.
        for (; i < OverTimeDistribution::SampleCount; ++i)
            _mm_store_ps(rows[i],
                         _mm_setr_ps(c[2].samples[i], c[1].samples[i], c[0].samples[i], c[3].samples[i]));
    }
    // The four channels at a place, as OverTimeDistribution::at reads each.
    __m128 at(OverTimeDistribution::Place x) const
    {
        const __m128 v = _mm_load_ps(rows[x.index]);
        // A negative fraction means the sample stands alone, so the following row is not read; at
        // the end of the curve there may be none.
        if (x.fraction < 0.0f) return v;
        const __m128 f = _mm_set1_ps(x.fraction);
        // Plain linear blending: a fraction of 0.25 between 100 and 200 gives 125.
        return _mm_add_ps(_mm_mul_ps(_mm_sub_ps(_mm_set1_ps(1.0f), f), v),
                          _mm_mul_ps(f, _mm_load_ps(rows[x.index + 1])));
    }
};
#else
struct ColourSamples
{
    // A reference only, so the curve must outlive this object.
    const OverTimeVec4Distribution& curve;
    explicit ColourSamples(const OverTimeVec4Distribution& c) : curve(c) {}
};
#endif

// The packed colour of a particle at life percent x; false when it is too faint to draw.
// Inlined into the drawing loop.
[[gnu::always_inline]] inline bool colorAt(const ColourSamples& samples, const ParticleSystemTemplate& t,
                                           const ParticleRecord& p, OverTimeDistribution::Place x, u32& argb)
{
    // With a static colour, red, green and blue come from the particle's fixed place on the curve,
    // a colorPosition of 0.25 reading the 25 percent point. Alpha still follows the life percent,
    // so such particles can fade.
    const OverTimeDistribution::Place at =
        t.hasStaticColor ? OverTimeDistribution::placeOf(p.colorPosition * 100.0f) : x;
    const f32 offset = t.hasStaticColor ? 0.0f : p.brightnessOffset;
#if defined(__SSE2__)
    const __m128 atLife = samples.at(x);
    const f32 alpha = _mm_cvtss_f32(_mm_shuffle_ps(atLife, atLife, _MM_SHUFFLE(3, 3, 3, 3))) * p.alphaScale;
    // Written as a negated comparison so that an alpha that is not a number is rejected too. A
    // curve value of 128 with a scale of 0.05 gives 6.4, too faint.
    if (!(alpha > 8.0f)) return false;
    const __m128 rgb = t.hasStaticColor ? samples.at(at) : atLife;
    // Red, green and blue with the offset beside the alpha.
    const __m128 colourLanes = _mm_castsi128_ps(_mm_setr_epi32(-1, -1, -1, 0));
    __m128 v = _mm_add_ps(_mm_and_ps(rgb, colourLanes), _mm_setr_ps(offset, offset, offset, alpha));
    // Clamped to 0 .. 255 (what is not a number to 0), the whole parts packed a byte each.
    v = _mm_min_ps(_mm_max_ps(v, _mm_setzero_ps()), _mm_set1_ps(255.0f));
    // The values are already within a byte, so neither saturating pack alters them. Blue 10, green
    // 20 and red 30 with an offset of 5 and alpha 128 come out as 0x8023190F.
    const __m128i words = _mm_packs_epi32(_mm_cvttps_epi32(v), _mm_setzero_si128());
    argb = u32(_mm_cvtsi128_si32(_mm_packus_epi16(words, words)));
#else
    const auto& c = samples.curve.channels;
    const f32 alpha = c[3].at(x) * p.alphaScale;
    if (!(alpha > 8.0f)) return false;
    const f32 r = c[0].at(at) + offset, g = c[1].at(at) + offset, b = c[2].at(at) + offset;
    argb = channel(alpha) << 24 | channel(r) << 16 | channel(g) << 8 | channel(b);
#endif
    return true;
}
} // namespace

bool ParticleSystemGeometry::particleColor(const ParticleRecord& p, f32 x, u32& argb) const
{
    // Builds the whole sample table for a single colour; the drawing loop calls colorAt with one
    // shared table instead.
    return colorAt(ColourSamples(owner.colorRGBAOverTime), owner, p, OverTimeDistribution::placeOf(x), argb);
}

void ParticleSystemGeometry::render(IBase* context, IBase*)
{
    rend::IRenderView* view = queryInterfaceAs<rend::IRenderView>(context);
    rend::IRenderer* renderer = rend::getRenderer();
    const Mat4* cameraMatrix = view ? view->getCameraMatrix() : nullptr;
    // Without a camera or renderer nothing is drawn and lastStep is kept, so the sprites do not
    // turn or animate.
    if (!cameraMatrix || !renderer) return;
    const Mat4& camera = *cameraMatrix;
    const Vec3 eye(camera.rows[3].x, camera.rows[3].y, camera.rows[3].z);
    const Vec3 forward(camera.rows[2].x, camera.rows[2].y, camera.rows[2].z);
    const Vec3 right(camera.rows[0].x, camera.rows[0].y, camera.rows[0].z);
    const Vec3 up(camera.rows[1].x, camera.rows[1].y, camera.rows[1].z);
    const ParticleSystemTemplate& t = owner;
    const u32 frames = t.getNumAnimationFrames();
    // Only frames laid out as a grid get a cell count. Ten frames make 4 cells per row, each 0.25
    // of the texture wide.
    const i32 cellsPerRow = t.animatedTexture && t.framesFromCount ? animationGridCellsPerRow(frames) : 0;
    const f32 farPlane = view->getFarPlane();
    const f32 cellSize = cellsPerRow > 0 ? 1.0f / f32(cellsPerRow) : 0.0f;
    const ColourSamples colours(t.colorRGBAOverTime);
    // In projection mode the sprites' second stage shows this geometry's projection target,
    // or nothing without one.
    if (t.projectedLighting) owner.material.secondTexture = t.projectionTarget ? &projectionTarget : nullptr;
    // Handed straight to the sorter where the renderer has one.
    rend::TranslucencySorter* sorter = renderer->getTranslucencySorter();
    // The records the loop reads next are fetched ahead.
    auto ahead = particles.begin();
    // Gives the second iterator its lead; a list shorter than that leaves it at the end and
    // nothing is fetched.
    for (int k = 0; k < RecordsFetchedAhead && ahead != particles.end(); ++k)
        ++ahead;
    for (ParticleRecord* p : particles)
    {
        if (ahead != particles.end())
        {
            const char* record = reinterpret_cast<const char*>(*ahead);
            // One fetch per 64-byte cache line, three for a 192-byte record.
            for (std::size_t line = 0; line < sizeof(ParticleRecord); line += 64)
                __builtin_prefetch(record + line);
            ++ahead;
        }
        // The sprite lives inside the record, so its rotation and time carry over from one drawing
        // to the next.
        rend::SpriteParticle& s = p->sprite;
        s.position = p->position;
        const Vec3 toParticle = p->position - eye;
        // Distance along the viewing direction, not straight-line distance; it later becomes the
        // sort key.
        const f32 depth = toParticle.x * forward.x + toParticle.y * forward.y + toParticle.z * forward.z;
        // Skips particles level with or behind the eye. Skipped particles, like those too faint,
        // do not turn or animate in this drawing.
        if (!(depth > 0.0f)) continue;
        // Every curve is read at the particle's life percent.
        const OverTimeDistribution::Place x = OverTimeDistribution::placeOf(p->lifeNow);
        if (!colorAt(colours, t, *p, x, s.color)) continue;
        // A static sprite keeps the rotation and time it was given at birth.
        if (!t.staticSprite)
        {
            if (p->turnsInMovingDirection)
            {
                const Vec3 screen(toParticle.x * right.x + toParticle.y * right.y + toParticle.z * right.z,
                                  toParticle.x * up.x + toParticle.y * up.y + toParticle.z * up.z, 0.0f);
                // The heading comes from the movement since the last drawing, measured along the
                // camera's right and up axes. The quarter turn subtracted makes straight up the
                // unrotated pose: atan2(1, 0) is 1.5708, leaving 0.
                s.rotation = std::atan2(screen.y - p->previousScreenPosition.y,
                                        screen.x - p->previousScreenPosition.x) -
                             1.5707963f;
                p->previousScreenPosition = screen;
            }
            else
                s.rotation += p->rotationSpeed * lastStep * t.rotationSpeedOverTime.at(x) * DegreesToRadians;
            // Time advances as a share of the whole sequence: a speed of 8 over a step of 0.1 with
            // 16 frames adds 0.05. The count test also keeps the division from zero.
            if (t.animatedTexture && frames > 0)
                s.time += p->animationSpeed * lastStep * t.animationSpeedOverTime.at(x) / f32(frames);
        }
        s.atlasSize = cellsPerRow;
        s.cellSize = cellSize;
        s.key = depth;
        s.drawer = &owner.batch;
        if (sorter)
            sorter->addOfKind(&s, rend::TranslucentParticle, farPlane, -1.0f);
        else
            renderer->addTranslucent(&s, farPlane, -1.0f);
    }
    // The step is used up, so drawing again before the next update, for a second view say, does
    // not turn or animate the sprites twice.
    lastStep = 0.0f;
    // The sprites' textures are set when the sorter draws them, with no distance fade.
    renderer->setTextureDetailFactor(-1.0f);
}
} // namespace vesk::tyr3::geom
