/*
 * Gives each particle its random values, physics node and mesh at construction, then drives them
 * from the template's curves on every update. The drawn values stay fixed for the particle's life;
 * the curves multiply them according to the share of the life that has passed. Size and alpha go
 * to the geometry, gravity and drag to the physics node. The particle removes itself once its age
 * reaches its life, and its destructor takes the node out of the physics manager.
 */
#include "game/effects/Particle.h"

#include "foundation/Log.h"
#include "geom/mesh/StandardMeshGeometry.h"
#include "geom/templates/GeometryTemplateManager.h"
#include "world/PhysicsInterfaces.h"
#include "world/SimpleObjectParts.h"
#include "world/TemplateScriptText.h"
#include "world/physics/PhysicsNode.h"
#include "world/physics/PhysicsSystem.h"

#include <algorithm>

namespace vesk::tyr3::world
{
namespace
{
// Raised by the constructor and lowered by the destructor, so particles removed but not yet
// destroyed still count.
u32 liveParticles = 0;

// An object flag: the particle's scale and alpha are left alone.
constexpr u32 KeepsScaleAndAlpha = 0x4000000;
} // namespace

// ---- template

ParticleTemplate::ParticleTemplate()
{
    setFlags(TemplateFlags::PreCacheObject, 0);
}

IObject* ParticleTemplate::createObject()
{
    return new (std::nothrow) Particle(this);
}

// Null is returned while the name is empty, the manager is absent or the lookup fails, and the
// next call tries again. Once a template is found it is kept, and the name is not looked up any
// more.
geom::IGeometryTemplate* ParticleTemplate::findGeometryTemplate()
{
    if (!geometryTemplate && !geometry.empty())
        if (geom::IGeometryTemplateManager* m = geom::geometryTemplateManager())
            geometryTemplate = m->getTemplate(geometry);
    return geometryTemplate;
}

void ParticleTemplate::appendScript(std::string& text)
{
    ObjectTemplate::appendScript(text);
    if (!geometry.empty()) appendTextLine(text, "ObjectTemplate.geometry ", geometry);
    if (hasCollisionPhysics) appendFlagLine(text, "ObjectTemplate.hasCollisionPhysics ");
    appendDistributionLine(text, "ObjectTemplate.timeToLive ", timeToLive, constantDistribution(10.0f));
    appendDistributionLine(text, "ObjectTemplate.size ", size, constantDistribution(1.0f));
    appendDistributionLine(text, "ObjectTemplate.gravityModifier ", gravityModifier,
                           constantDistribution(1.0f));
    appendDistributionLine(text, "ObjectTemplate.drag ", drag, constantDistribution(0.0f));
    if (sizeModifier.x != 0.0f || sizeModifier.y != 0.0f || sizeModifier.z != 0.0f)
        appendVectorLine(text, "ObjectTemplate.sizeModifier ", sizeModifier);
    appendCurveLine(text, "ObjectTemplate.sizeOverTime ", sizeOverTime);
    appendCurveLine(text, "ObjectTemplate.gravityModifierOverTime ", gravityModifierOverTime);
    appendCurveLine(text, "ObjectTemplate.dragOverTime ", dragOverTime);
    appendCurveLine(text, "ObjectTemplate.alphaOverTime ", alphaOverTime);
}

// ---- object

Particle::Particle(ParticleTemplate* t) : PlayerObject(t)
{
    ++liveParticles;
    // Each distribution is drawn once here; update() multiplies these results by the curves and
    // never draws again.
    timeToLive = drawDistribution(t->timeToLive);
    size = drawDistribution(t->size);
    gravityModifier = drawDistribution(t->gravityModifier);
    drag = drawDistribution(t->drag);
    setFlags(ObjectFlags::HasUpdate, 0);
    setFlags(ObjectFlags::HasUpdate | ObjectFlags::IsDynamic, 0);

    // Without a node the particle is still built: the failure is logged, and update() and the
    // destructor both test for a missing node.
    auto* node = interfaceCast<IPhysicsNode>(
        classRegistry().createInstanceByName(PartClassName::PointPhysicsNode, IPhysicsNode::IID));
    if (node)
    {
        node->setOwner(this);
        setComponent(ComponentId::PhysicsNode, node);
        node->setDrag(drag);
        if (IPhysicsNodeManager* m = physics::physicsNodeManager())
            m->addNode(node);
        else
            KV_LOG_ERROR << "No physicsNodeManager allocated.";
        node->release(); // the component slot holds its own reference
    }
    else
        KV_LOG_ERROR << "mem err";
    setFlags(0, ObjectFlags::HasCollision);

    if (geom::IGeometryTemplate* shape = t->findGeometryTemplate())
        if (geom::IGeometry* instance = shape->createGeometry())
        {
            // The component slot keeps the geometry, so the reference from createGeometry() is
            // given up right after.
            setComponent(ComponentId::Geometry, instance);
            instance->release();
        }
}

Particle::~Particle()
{
    --liveParticles;
    if (IPhysicsNode* node = physics::physicsNodeOf(this))
    {
        // The node leaves the manager before the slot is emptied, because the slot's reference may
        // be the last one and the pointer must still be valid for this call.
        if (IPhysicsNodeManager* m = physics::physicsNodeManager()) m->removeNode(node);
        setComponent(ComponentId::PhysicsNode, nullptr);
    }
}

u32 Particle::getLiveCount()
{
    return liveParticles;
}

void Particle::update(float dt, u32)
{
    const auto& t = *static_cast<ParticleTemplate*>(objectTemplate);
    // Percent of the life; a life of 0 or below (0 / 0) reads the curves' start.
    const float position = age / timeToLive * 100.0f;
    if (IPhysicsNode* node = physics::physicsNodeOf(this))
    {
        // The curve is a factor on the drawn value: 0.5 on the curve and a drawn 2 give a modifier
        // of 1.
        node->setGravityModifier(t.gravityModifierOverTime.at(position) * gravityModifier);
        node->setDrag(t.dragOverTime.at(position) * drag);
    }
    if (!(flags & KeepsScaleAndAlpha))
    {
        applySize(t, position);
        applyAlpha(t, position);
    }
    age += dt;
    // Not below the life (a life that is not a number included): the particle is done.
    if (!(age < timeToLive)) remove();
}

void Particle::applySize(const ParticleTemplate& t, float position)
{
    const Vec3& m = t.sizeModifier;
    // A modifier of all zeros means that the geometry's scale is left alone.
    if (m.x == 0.0f && m.y == 0.0f && m.z == 0.0f) return;
    const float s = t.sizeOverTime.at(position) * size;
    if (!scale && geometry) scale = queryInterfaceAs<geom::IScalable>(geometry);
    if (!scale) return;
    // An axis whose modifier is not positive gets scale 1, not 0. With a curve value of 0.5, a
    // size of 4 and a modifier of 1/0/0.5, s is 2 and the scale becomes 2/1/1.
    scale->setScale(
        Vec3(m.x > 0.0f ? s * m.x : 1.0f, m.y > 0.0f ? s * m.y : 1.0f, m.z > 0.0f ? s * m.z : 1.0f));
}

void Particle::applyAlpha(const ParticleTemplate& t, float position)
{
    if (!t.alphaOverTime.isKey(0) || !geometry) return;
    // Curve values outside 0..1 are held at the ends.
    const u8 alpha = u8(std::clamp(t.alphaOverTime.at(position) * 255.0f, 0.0f, 255.0f));
    // Full opacity returns before the mesh is queried.
    if (alpha == 255) return;
    if (auto* mesh = static_cast<geom::StandardMeshGeometry*>(
            geometry->queryInterface(geom::IID_StandardMeshGeometry)))
        mesh->setAlpha(alpha);
}
} // namespace vesk::tyr3::world
