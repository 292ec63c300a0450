// Particle system geometry: smoke, fire, dust and sparks. A ParticleSystemTemplate
// describes one kind of particle (texture, blending, life, size, gravity, drag, rotation,
// animation and colour), each either a random value drawn once per particle at birth
// (RandomDistribution) or a curve over the particle's life (OverTimeDistribution). An
// emitter makes one ParticleSystemGeometry per emitting object, spawns particles into it,
// advances it every frame and lets the object tree draw it: each visible particle goes to
// the renderer as a translucent sprite drawn by the template's sprite batch.
//
//   ParticleSystemTemplate* t = ...;            t->timeToLive = RandomDistribution(0, 2, 0, false);
//   IGeometry* g = t->createGeometry();         // null without a loadable texture
//   auto* p = queryInterfaceAs<ParticleSystemGeometry>(g);
//   p->spawn(position, Vec3(0, 5, 0), 0.0f);
//   p->update(frameTime);                       // every frame
//   g->render(view, nullptr);                   // hands the sprites to the renderer
#pragma once

#include "ENGINE/RendPCDX8/SpriteBatch.h"
#include "foundation/OverTimeDistribution.h"
#include "foundation/Random.h"
#include "geom/templates/GeometryInterfaces.h"
#include "geom/templates/GeometryPools.h"

#include <array>
#include <list>
#include <string>
#include <vector>

namespace vesk::tyr3::rend
{
class ITexture;
}

namespace vesk::tyr3::geom
{
// A value drawn once per particle: 0 constant, 1 uniform, 2 exponential, 3 normal.
struct RandomDistribution
{
    u32 kind = 0;
    f32 first = 0.0f;
    f32 second = 0.0f;
    bool randomSign = false;
    u32 seedWord = 1973272912;

    RandomDistribution() = default;
    RandomDistribution(u32 kind, f32 first, f32 second, bool randomSign)
        : kind(kind), first(first), second(second), randomSign(randomSign)
    {
    }
    // A draw; with the random sign, a unit draw taken first negates the sample when it is
    // at most 0.5.
    f32 draw(RandomGenerator& generator) const;
    // As draw, but a normal draw depends on the generator alone (RandomGenerator::sampleOwn).
    f32 drawOwn(RandomGenerator& generator) const;

private:
    f32 drawWith(RandomGenerator& generator, float (RandomGenerator::*sample)(u32, float, float)) const;
};

// A curve over a particle's life, sampled at 0, 1, ... 100 percent.
using OverTimeDistribution = vesk::tyr3::OverTimeDistribution;

// Red, green, blue and alpha curves (0..255).
struct OverTimeVec4Distribution
{
    std::array<OverTimeDistribution, 4> channels;
    OverTimeVec4Distribution() : OverTimeVec4Distribution(1.0f, 1.0f, 1.0f, 1.0f) {}
    OverTimeVec4Distribution(f32 red, f32 green, f32 blue, f32 alpha)
        : channels{OverTimeDistribution(red), OverTimeDistribution(green), OverTimeDistribution(blue),
                   OverTimeDistribution(alpha)}
    {
    }
};

class ParticleSystemGeometry;

class ParticleSystemTemplate final : public IGeometryTemplate
{
public:
    static constexpr u32 ClassId = 142955520;
    static constexpr u32 IID_ParticleSystemTemplate = 0x17701fff;

    ParticleSystemTemplate();
    ~ParticleSystemTemplate() override;
    ParticleSystemTemplate(const ParticleSystemTemplate&) = delete;
    ParticleSystemTemplate& operator=(const ParticleSystemTemplate&) = delete;

    u32 addRef() override { return ++references; }
    u32 release() override;
    IBase* queryInterface(u32 interfaceId) override;
    u32 getClassId() override { return ClassId; }
    void setName(const std::string& name) override { templateName = name; }
    const std::string& getName() override { return templateName; }
    // A new geometry of the particle-system pool, or null when the template cannot load (no
    // texture) or the pool gives no record.
    IGeometry* createGeometry() override;

    void setTexture(const std::string& name);
    const std::string& getTexture() const { return textureName; }
    void setNumAnimationFrames(u32 count);
    u32 getNumAnimationFrames() const { return numAnimationFrames; }
    void setSrcBlendMode(u32 mode);
    void setDestBlendMode(u32 mode);
    void setUseUVRotation(bool on);
    bool getUseUVRotation() const { return useUVRotation; }
    // First use: the life's spread is dropped and the texture requested; false without one.
    bool load();
    bool isLoaded() const { return loaded; }

    bool hasCollisionPhysics = false;
    bool hasResponsePhysics = false;
    bool attachedToEmitter = false;
    RandomDistribution timeToLive{0, 10.0f, 0.0f, false};
    RandomDistribution size{0, 1.0f, 0.0f, false};
    RandomDistribution gravityModifier{0, 1.0f, 0.0f, false};
    RandomDistribution drag{0, 0.0f, 0.0f, false};
    OverTimeDistribution sizeOverTime{1.0f};
    OverTimeDistribution gravityModifierOverTime{1.0f};
    OverTimeDistribution dragOverTime{1.0f};
    bool animatedTexture = false;
    bool framesFromCount = false;
    bool turnsInMovingDirection = false;
    bool staticSprite = false;
    RandomDistribution initRotation{0, 1.0f, 0.0f, false};
    RandomDistribution initAnimationFrame{0, 1.0f, 0.0f, false};
    RandomDistribution animationSpeed{0, 1.0f, 0.0f, false};
    RandomDistribution XYSizeRatio{0, 1.0f, 0.0f, false};
    RandomDistribution rotationSpeed{0, 1.0f, 0.0f, false};
    OverTimeDistribution XYSizeRatioOverTime{1.0f};
    OverTimeDistribution rotationSpeedOverTime{1.0f};
    OverTimeDistribution animationSpeedOverTime{1.0f};
    OverTimeVec4Distribution colorRGBAOverTime{255.0f, 255.0f, 255.0f, 255.0f};
    RandomDistribution alphaTestRef{0, 0.0f, 0.0f, false};
    OverTimeDistribution alphaTestRefOverTime{1.0f};
    RandomDistribution brightnessOffset{0, 0.0f, 0.0f, false};
    bool hasStaticColor = false;

    // Projection mode: each update of a geometry writes rows 0 and 3 of the block for a
    // renderer that lights the particles from the sun: row 0 the light point, the box centre
    // moved along the sun direction by projectionLightDistance x the box radius (w 1); row 3
    // the box's reciprocal extents (x, y, z; 0 for a flat axis) and the reciprocal length of
    // (extents, 1). Rows 1 and 2 keep their start values.
    bool projectedLighting = false;
    // In projection mode: the sprites' second stage shows the drawn geometry's projection
    // target (ParticleSystemGeometry::getProjectionTarget); off, no second stage.
    bool projectionTarget = false;
    std::array<Vec4, 4> projectionBlock{Vec4(0, 0, 0, 1), Vec4(1, 1, 1, 1), Vec4(0, 0, 0, 1),
                                        Vec4(0, 0, 0, 0)};
    f32 projectionLightDistance = 0.25f;

    // What the renderer draws the particles with: one batch per template.
    rend::SpriteMaterial material;
    rend::ParticleSpriteBatch batch;

    // The geometries made from the template (no references).
    std::vector<ParticleSystemGeometry*> geometries;

private:
    void applyAnimationFlags();

    u32 references = 1;
    std::string templateName;
    std::string textureName;
    u32 numAnimationFrames = 0;
    bool useUVRotation = false;
    bool loaded = false;
};

// One particle, three cache lines: the sprite's fields that the sorter's walk and the batch's
// fill read (from its flags to its time) lie in the second.
struct alignas(64) ParticleRecord
{
    Vec3 velocity;
    // The percent of its life at the system's time, as its last update (or its spawn) took
    // it: the drawing reads it again.
    f32 lifeNow = 0.0f;
    f64 birth = 0.0;
    f64 death = 0.0;
    f32 gravityFactor = 1.0f;
    f32 dragFactor = 0.0f;
    Vec3 position;
    // What the renderer reads; its key is the view depth.
    rend::SpriteParticle sprite;
    Vec3 previousScreenPosition;
    f32 rotationSpeed = 0.0f;
    bool turnsInMovingDirection = false;
    f32 animationSpeed = 0.0f;
    f32 size = 1.0f;
    f32 secondSize = 1.0f;
    f32 sizeRatio = 1.0f;
    f32 colorPosition = 0.0f;
    f32 brightnessOffset = 0.0f;
    f32 alphaScale = 1.0f;
};
static_assert(sizeof(ParticleRecord) == 192, "a particle record is three cache lines");

class ParticleSystemGeometry final : public IGeometry
{
public:
    static constexpr u32 IID_ParticleSystemGeometry = 0x5053ee01;

    explicit ParticleSystemGeometry(ParticleSystemTemplate& owner);
    ~ParticleSystemGeometry() override;
    ParticleSystemGeometry(const ParticleSystemGeometry&) = delete;
    ParticleSystemGeometry& operator=(const ParticleSystemGeometry&) = delete;
    // Geometries come from the particle-system pool.
    KV_POOLED_GEOMETRY_RECORD(ParticleSystemGeometry, GeometryPool::ParticleSystems)

    u32 addRef() override { return ++references; }
    u32 release() override;
    IBase* queryInterface(u32 interfaceId) override;
    // The view is the context; the particles go to the renderer as sprites.
    void render(IBase* context, IBase* renderer) override;
    i32 getRenderPass() override { return 3; }
    bool acceptsRenderer(IBase*) override { return false; }
    IGeometryTemplate* getTemplate() override { return &owner; }
    const BoundingBox& getBoundingBox() override { return box; }
    float getRadius() override { return radius; }
    void setTransform(const Mat4&) override {}
    void setTransformLocked(bool) override {}
    void setLightLevel(float, float) override {}

    // Adds one particle; answers the program-wide particle count.
    u32 spawn(const Vec3& position, const Vec3& velocity, f32 colorPosition);
    void update(f32 timeStep);
    u32 getParticleCount() const { return u32(particles.size()); }
    const std::list<ParticleRecord*>& getParticles() const { return particles; }
    // The emitter's own position (particles of an attached template stay at it).
    void setPosition(const Vec3& p) { position = p; }
    const Mat4& getTransform() const { return transform; }
    f64 getTime() const { return runningTime; }
    void setAlphaScale(f32 scale) { alphaScale = scale; }
    // What the template's sprites draw on their second stage in projection mode when the
    // template's projectionTarget is set.
    rend::SpriteSecondTexture& getProjectionTarget() { return projectionTarget; }

    // The drawn colour of a particle (alpha, red, green, blue), and false when it is too
    // faint to draw (alpha 8 or less).
    bool particleColor(const ParticleRecord& particle, u32& argb) const
    {
        return particleColor(particle, lifePercent(particle), argb);
    }
    // The same at the given percent of its life.
    bool particleColor(const ParticleRecord& particle, f32 lifePercent, u32& argb) const;
    // Percent of the particle's life that has passed. Inline: the update and the drawing
    // take it for every particle.
    f32 lifePercent(const ParticleRecord& particle) const
    {
        const f64 span = particle.death - particle.birth;
        if (!(span > 0.0)) return 100.0f;
        return f32((runningTime - particle.birth) / span * 100.0);
    }

private:
    void writeProjectionBlock(const Vec3& centre, const Vec3& extent);

    ParticleSystemTemplate& owner;
    u32 references = 1;
    BoundingBox box;
    float radius = 0.0f;
    Mat4 transform = Mat4::identity();
    std::list<ParticleRecord*> particles;
    f64 runningTime = 0.0;
    f32 lastStep = 0.0f;
    Vec3 position;
    f32 alphaScale = 1.0f;
    rend::SpriteSecondTexture projectionTarget;
};

// Cells per row of the smallest square texture grid holding this many animation frames
// (0 for none).
i32 animationGridCellsPerRow(u32 frames);

// The program-wide number of living particles.
u32 getLiveParticleCount();
// The sun-light direction the projection mode lights particles from (the sky's; any length).
void setParticleSunDirection(const Vec3& direction);
// The program-wide ParticleSystem.cullFactorScale (stored only).
f32& particleCullFactorScale();
} // namespace vesk::tyr3::geom
