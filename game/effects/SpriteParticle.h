// Sprite particles: a whole particle system of textured sprites in one world object. The
// template (type "SpriteParticle", class 38048, registry name ending "SpriteParticleNew")
// keeps every particle setting in the particle system template it owns (life, size,
// gravity, drag, texture, blending, rotation, animation, colour, alpha test); its console
// members and script writer read and write them there. A SpriteParticle object holds one
// particle system, takes the particles an emitter hands it (emit), advances them every
// frame and removes itself once it was told to finish and its last particle has died.
//
//   ObjectTemplate.create SpriteParticle smoke
//   ObjectTemplate.texture smoke_puff
//   ObjectTemplate.destBlendMode BMOne
//   auto* s = static_cast<SpriteParticle*>(smokeTemplate->createObject());
//   s->emit(position, velocity, 0.0f);   ...   s->finish();
#pragma once

#include "game/effects/EffectDistributions.h"
#include "game/effects/EffectsModule.h"
#include "world/Object.h"
#include "world/ObjectTemplate.h"

#include <string>

namespace vesk::tyr3::world
{
class SpriteParticleTemplate final : public ObjectTemplate
{
public:
    static constexpr u32 ClassId = 38048;

    SpriteParticleTemplate();

    u32 getClassId() override { return ClassId; }
    IObjectTemplate* castTo(u32 classId) override
    {
        return classId == ClassId ? this : ObjectTemplate::castTo(classId);
    }
    // A SpriteParticle from its pool; null without a particle system template or memory.
    IObject* createObject() override;
    void appendScript(std::string& text) override;

    // The settings; null when it could not be made.
    geom::ParticleSystemTemplate* getParticleSystem() { return particleSystem; }
    // Assigns the texture, without mip maps when useMipMaps is off.
    void setTexture(const std::string& name);
    bool useMipMaps = true;

protected:
    ~SpriteParticleTemplate() override;

private:
    geom::ParticleSystemTemplate* particleSystem; // one reference
};

class SpriteParticle final : public Object
{
public:
    KV_EFFECT_POOL_ALLOCATION(EffectPool::SpriteParticle)

    explicit SpriteParticle(SpriteParticleTemplate* objectTemplate);

    float getRadius() override { return radius; }
    // Advances the particles; leaves the grid while none live; removes itself when
    // finishing and empty (or when it has no particle system at all).
    void update(float dt, u32 mode) override;

    // One new particle of the system (nothing without a system).
    void emit(const Vec3& position, const Vec3& velocity, float birthValue);
    // The object removes itself after its last particle has died.
    void finish() { finishing = true; }
    bool isFinishing() const { return finishing; }
    geom::ParticleSystemGeometry* getParticleSystem() const { return system; }

protected:
    ~SpriteParticle() override;

private:
    geom::ParticleSystemGeometry* system = nullptr; // one reference
    float radius = 1.0f;
    bool finishing = false;
};
} // namespace vesk::tyr3::world
