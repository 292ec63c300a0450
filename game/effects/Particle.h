// Mesh particles: one free-flying world object with a mesh of its own (a splinter, a shell
// case, debris). The template (type "Particle", class 38011) holds the mesh name, four
// values drawn once per particle (life, size, gravity and drag factors) and four curves
// over the particle's life (size, gravity, drag, alpha). Each Particle object moves as a
// point under gravity and drag through its own point physics node, scales and fades on
// the curves, and removes itself when its life is over.
//
//   ObjectTemplate.create Particle spark
//   ObjectTemplate.mesh debris_small
//   ObjectTemplate.timeToLive CRD_UNIFORM/1/2/0
//   ObjectTemplate.alphaOverTime 0/1|100/0
//   IObject* p = sparkTemplate->createObject();  p->setAbsoluteMatrix(m);  p->init();
#pragma once

#include "game/effects/EffectDistributions.h"
#include "game/effects/EffectsModule.h"
#include "world/CompositeObject.h"
#include "world/ObjectTemplate.h"

#include <string>

namespace vesk::tyr3::geom
{
class IGeometryTemplate;
class IScalable;
} // namespace vesk::tyr3::geom

namespace vesk::tyr3::world
{
class ParticleTemplate final : public ObjectTemplate
{
public:
    static constexpr u32 ClassId = 38011;

    ParticleTemplate();

    u32 getClassId() override { return ClassId; }
    IObjectTemplate* castTo(u32 classId) override
    {
        return classId == ClassId ? this : ObjectTemplate::castTo(classId);
    }
    // A Particle from the particle pool; null when the pool gives none.
    IObject* createObject() override;
    // The header, then every setting that differs from its default.
    void appendScript(std::string& text) override;

    // The mesh's geometry template, looked up by name until one is found (not owned).
    geom::IGeometryTemplate* findGeometryTemplate();

    std::string geometry;
    bool hasCollisionPhysics = false;
    Vec3 sizeModifier;
    RandomDistribution timeToLive{CRD_NONE, 10.0f, 0.0f, false};
    RandomDistribution size{CRD_NONE, 1.0f, 0.0f, false};
    RandomDistribution gravityModifier{CRD_NONE, 1.0f, 0.0f, false};
    RandomDistribution drag{CRD_NONE, 0.0f, 0.0f, false};
    OverTimeDistribution alphaOverTime{1.0f};
    OverTimeDistribution sizeOverTime{1.0f};
    OverTimeDistribution gravityModifierOverTime{1.0f};
    OverTimeDistribution dragOverTime{1.0f};

private:
    geom::IGeometryTemplate* geometryTemplate = nullptr;
};

class Particle final : public PlayerObject
{
public:
    KV_EFFECT_POOL_ALLOCATION(EffectPool::Particle)

    // Draws the particle's values and gives it its physics node and mesh.
    explicit Particle(ParticleTemplate* objectTemplate);

    // Curves, then ageing; at the end of its life the particle removes itself.
    void update(float dt, u32 mode) override;

    float getAge() const { return age; }
    float getTimeToLive() const { return timeToLive; }
    float getSize() const { return size; }
    float getGravityModifier() const { return gravityModifier; }
    float getDrag() const { return drag; }

    // The live particle objects of the process.
    static u32 getLiveCount();

protected:
    ~Particle() override;

private:
    void applySize(const ParticleTemplate& t, float position);
    void applyAlpha(const ParticleTemplate& t, float position);

    geom::IScalable* scale = nullptr; // the geometry's, looked up once
    float age = 0.0f;
    float timeToLive = 0.0f;
    float size = 0.0f;
    float gravityModifier = 0.0f;
    float drag = 0.0f;
};
} // namespace vesk::tyr3::world
