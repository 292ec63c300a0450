/*
 * Wraps one particle system in a world object: the template owns the system's settings, and each
 * object owns a geometry made from them. Particles enter through emit(), and update() advances
 * them and moves the object to the system's transform and radius. While the system is empty the
 * object is hidden and taken off updates. An object told to finish stays until its last particle
 * is gone, then gives up its system and removes itself.
 */
#include "game/effects/SpriteParticle.h"

#include "ENGINE/RendPCDX8/ManagerInterfaces.h"
#include "fx/Sky.h"
#include "world/TemplateScriptText.h"

namespace vesk::tyr3::world
{
namespace
{
constexpr u32 DefaultSourceBlend = 5;      // BMSourceAlpha
constexpr u32 DefaultDestinationBlend = 6; // BMInvSourceAlpha
// Flags of a new sprite particle object beside its geometry.
constexpr u32 CreationFlags = 0x280020;
// Shown and in the grid while particles live; the update list too while an emitter feeds it.
constexpr u32 ShownFlags = ObjectFlags::IsVisible | ObjectFlags::IsInGrid;

// Only a mode from 1 to 11 that differs from the default produces a line: with a default of 5,
// mode 2 is written by name, while 5 and 12 are left out.
void appendBlendLine(std::string& text, const char* command, u32 mode, u32 byDefault)
{
    if (mode != byDefault && mode >= 1 && mode <= 11)
        appendTextLine(text, command, fx::blendModeName(i32(mode)));
}
} // namespace

// ---- template

SpriteParticleTemplate::SpriteParticleTemplate()
    : particleSystem(new (std::nothrow) geom::ParticleSystemTemplate)
{
    setFlags(TemplateFlags::PreCacheObject, 0);
}

SpriteParticleTemplate::~SpriteParticleTemplate()
{
    // Gives up the reference held since construction; the pointer is null if that allocation
    // failed.
    if (particleSystem) particleSystem->release();
}

IObject* SpriteParticleTemplate::createObject()
{
    // The SpriteParticle constructor uses the particle system without testing it, so a template
    // lacking one must stop here.
    if (!particleSystem) return nullptr;
    return new (std::nothrow) SpriteParticle(this);
}

void SpriteParticleTemplate::setTexture(const std::string& name)
{
    if (!particleSystem) return;
    // With useMipMaps on, the pointer stays null and the manager's setting is not touched. With it
    // off, mipmaps are disabled just for the setTexture() call, and the earlier setting is put
    // back so that other textures are unaffected. The switch is read at this moment; changing it
    // later does not reload the texture.
    rend::ITextureManager* textures = useMipMaps ? nullptr : rend::getTextureManager();
    const bool mipmaps = textures && textures->getMipmaps();
    if (textures) textures->setMipmaps(false);
    particleSystem->setTexture(name);
    if (textures) textures->setMipmaps(mipmaps);
}

void SpriteParticleTemplate::appendScript(std::string& text)
{
    ObjectTemplate::appendScript(text);
    // Without a particle system just the base class lines are written, as all the remaining
    // settings live in it.
    if (!particleSystem) return;
    const geom::ParticleSystemTemplate& s = *particleSystem;
    appendSwitchLine(text, "ObjectTemplate.hasCollisionPhysics ", s.hasCollisionPhysics);
    appendSwitchLine(text, "ObjectTemplate.hasResponsePhysics ", s.hasResponsePhysics);
    appendDistributionLine(text, "ObjectTemplate.timeToLive ", s.timeToLive, constantDistribution(10.0f));
    appendDistributionLine(text, "ObjectTemplate.size ", s.size, constantDistribution(1.0f));
    appendDistributionLine(text, "ObjectTemplate.gravityModifier ", s.gravityModifier,
                           constantDistribution(1.0f));
    appendDistributionLine(text, "ObjectTemplate.drag ", s.drag, constantDistribution(0.0f));
    appendCurveLine(text, "ObjectTemplate.sizeOverTime ", s.sizeOverTime);
    appendCurveLine(text, "ObjectTemplate.gravityModifierOverTime ", s.gravityModifierOverTime);
    appendCurveLine(text, "ObjectTemplate.dragOverTime ", s.dragOverTime);
    // The mipmap switch is written only along with a texture, and only when it is off.
    if (!s.getTexture().empty())
    {
        appendTextLine(text, "ObjectTemplate.texture ", s.getTexture());
        if (!useMipMaps) appendTextLine(text, "ObjectTemplate.useMipMaps ", "0");
    }
    appendSwitchLine(text, "ObjectTemplate.turnsInMovingDirection ", s.turnsInMovingDirection);
    appendTextLine(text, "ObjectTemplate.initRotation ", randomDistributionText(s.initRotation));
    appendSwitchLine(text, "ObjectTemplate.useUVRotation ", s.getUseUVRotation());
    appendDistributionLine(text, "ObjectTemplate.XYSizeRatio ", s.XYSizeRatio, constantDistribution(1.0f));
    appendBlendLine(text, "ObjectTemplate.srcBlendMode ", s.material.sourceBlend, DefaultSourceBlend);
    appendBlendLine(text, "ObjectTemplate.destBlendMode ", s.material.destinationBlend,
                    DefaultDestinationBlend);
    appendDistributionLine(text, "ObjectTemplate.rotationSpeed ", s.rotationSpeed,
                           constantDistribution(1.0f));
    appendCurveLine(text, "ObjectTemplate.XYSizeRatioOverTime ", s.XYSizeRatioOverTime);
    appendCurveLine(text, "ObjectTemplate.rotationSpeedOverTime ", s.rotationSpeedOverTime);
    appendTextLine(text, "ObjectTemplate.colorRGBAOverTime ", curveText(s.colorRGBAOverTime));
    appendDistributionLine(text, "ObjectTemplate.alphaTestRef ", s.alphaTestRef, constantDistribution(0.0f));
    appendCurveLine(text, "ObjectTemplate.alphaTestRefOverTime ", s.alphaTestRefOverTime);
    appendSwitchLine(text, "ObjectTemplate.hasStaticColor ", s.hasStaticColor);
    // The animation settings are left out for a single frame, even if they were changed.
    if (s.getNumAnimationFrames() > 1)
    {
        appendIntLine(text, "ObjectTemplate.numAnimationFrames ", s.getNumAnimationFrames());
        appendTextLine(text, "ObjectTemplate.initAnimationFrame ",
                       randomDistributionText(s.initAnimationFrame));
        appendTextLine(text, "ObjectTemplate.animationSpeed ", randomDistributionText(s.animationSpeed));
        appendCurveLine(text, "ObjectTemplate.animationSpeedOverTime ", s.animationSpeedOverTime);
    }
}

// ---- object

SpriteParticle::SpriteParticle(SpriteParticleTemplate* t) : Object(t)
{
    geom::IGeometry* instance = t->getParticleSystem()->createGeometry();
    system = queryInterfaceAs<geom::ParticleSystemGeometry>(instance);
    // A geometry of another type is released at once, because no member would refer to it.
    // Otherwise the release is left to the destructor, or to update() when the object finishes.
    if (instance && !system) instance->release();
    setComponent(ComponentId::Geometry, system);
    // The flag follows the outcome, so an object without a system does not claim to have geometry.
    if (system)
        setFlags(ObjectFlags::HasGeometry, 0);
    else
        setFlags(0, ObjectFlags::HasGeometry);
    setFlags(CreationFlags, 0);
    setFlags(ObjectFlags::IsDynamic, 0);
}

SpriteParticle::~SpriteParticle()
{
    if (system) system->release();
}

void SpriteParticle::emit(const Vec3& position, const Vec3& velocity, float birthValue)
{
    // Particles sent to an object without a system are dropped; that includes one that has
    // finished, since update() clears the pointer.
    if (system) system->spawn(position, velocity, birthValue);
}

void SpriteParticle::update(float dt, u32)
{
    if (!system)
    {
        // Nothing will ever be drawn: a finished object without a system goes at once.
        if (finishing) remove();
        return;
    }
    if (system->getParticleCount() > 0)
    {
        // The system moves first, so that the transform and radius copied below describe the
        // particles after this step and not before it.
        system->update(dt);
        setAbsoluteMatrix(system->getTransform());
        radius = system->getRadius();
        setFlags(ShownFlags, 0);
    }
    else
        setFlags(0, ShownFlags | ObjectFlags::HasUpdate);
    // The count is read again because the step above may have ended the last particle, in which
    // case the object goes in this same update.
    if (finishing && system->getParticleCount() == 0)
    {
        system->release();
        // Clearing the pointer keeps the destructor from releasing the system a second time.
        // remove() comes last, so no member is touched after it.
        system = nullptr;
        remove();
    }
}
} // namespace vesk::tyr3::world
