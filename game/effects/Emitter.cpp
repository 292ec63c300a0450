/*
 * Emits objects or sprite particles on a schedule kept in seconds of the emitter's own age. A
 * Start message draws delay and lifetime, looks up the emitted template and enables updates; each
 * update then advances the age and emits for as long as the next emission time lies behind it.
 * Sprite particles are fed into one shared system object, while other templates give a new object
 * for each emission. The system is not owned, so it is looked up again by id before use. Age and
 * next emission time restart together with each loop.
 */
#include "game/effects/Emitter.h"

#include "ENGINE/RendPCDX8/IRenderer.h"
#include "KVMainNewRend/Setup.h"
#include "foundation/Log.h"
#include "fx/FxModule.h"
#include "game/effects/EffectBundle.h"
#include "game/effects/EmitterTemplate.h"
#include "game/effects/Particle.h"
#include "game/effects/SpriteParticle.h"
#include "geom/mesh/MeshInterfaces.h"
#include "world/IArmor.h"
#include "world/IObjectManager.h"
#include "world/NullTerrain.h"
#include "world/ObjectTemplateManager.h"
#include "world/ObjectTreeSearch.h"
#include "world/PhysicsInterfaces.h"
#include "world/physics/PhysicsNode.h"

#include <cmath>

namespace vesk::tyr3::world
{
namespace
{
// Rates and reference speeds below this count as zero, which keeps them out of the divisions.
constexpr float Epsilon = 1.1920929e-7f;
// Seconds between emissions when the rate is (about) zero.
constexpr float IdleInterval = 100.0f;
// The rate used when the computed one is not a number.
constexpr float FallbackRate = 100.0f;
// The update takes a lifetime of zero as expired, so a looping emitter without this floor could
// restart every frame.
constexpr float MinLoopLifeTime = 0.01f;
constexpr float WaterSurfaceOffset = 0.2f;
// Objects of this flag keep the spin they have.
constexpr u32 KeepsSpin = 0x4000000;
// What every emission sets on the sprite particle object: shown, in the grid, updated, drawn.
constexpr u32 SpriteFeedFlags = 0x3802;
constexpr u32 Running = ObjectFlags::HasUpdate | ObjectFlags::HasPrepareDraw;

u32 rendererFrame()
{
    rend::IRenderer* r = rend::getRenderer();
    return r ? r->getFrameNumber() : 0;
}

float intensityScale()
{
    return kv::theSetup ? kv::theSetup->intensityScale : 1.0f;
}

float waterHeight()
{
    return geom::currentTerrainInterface().getWaterLevel(0.0f, 0.0f);
}

Vec3 pointVelocity(IPhysicsNode* node, const Vec3& point)
{
    Vec3 v;
    if (node) node->getPointVelocity(v, point);
    return v;
}

bool isClass(IObject* o, u32 classId)
{
    IObjectTemplate* t = o ? o->getTemplate() : nullptr;
    return t && t->castTo(classId);
}

// Upright axes for an object placed on the water: up is the world's up, forward keeps
// its heading. A zero vector ends the levelling where it occurs.
void levelAxes(Mat4& m)
{
    // Rows 0, 1 and 2 are right, up and forward. A forward of (0, 0.6, 0.8) gives right (1, 0, 0)
    // and then forward (0, 0, 1). A vertical forward has no heading: its cross product with up is
    // zero, and the function returns with row 0 untouched.
    Vec3 up(0.0f, 1.0f, 0.0f), forward = m.rows[2].xyz(), right;
    m.rows[1] = Vec4(up, 0.0f);
    if (up.normalize() != 0 || forward.normalize() != 0) return;
    m.rows[2] = Vec4(forward, 0.0f);
    if (right.cross(up, forward).normalize() != 0) return;
    m.rows[0] = Vec4(right, 0.0f);
    if (forward.cross(right, up).normalize() != 0) return;
    m.rows[2] = Vec4(forward, 0.0f);
    if (up.cross(forward, right).normalize() != 0) return;
    m.rows[1] = Vec4(up, 0.0f);
}
} // namespace

Emitter::Emitter(EmitterTemplate* t) : SimpleObject(t)
{
    // The first argument sets flags and the second clears them. The emitter stays disabled until a
    // start succeeds.
    setFlags(ObjectFlags::IsDisabled, 0);
}

Emitter::~Emitter()
{
    // Harmless after destroy, which has already cleared the pointer.
    finishSpriteSystem();
    if (emittedTemplate) emittedTemplate->release();
}

EmitterTemplate& Emitter::settings() const
{
    return *static_cast<EmitterTemplate*>(objectTemplate);
}

void Emitter::init()
{
    SimpleObject::init();
    // An emitter with a parent does not start itself; it waits for a Start message.
    if (settings().startAtCreation && !getParent()) handleMessage(EmitterMessage::Start, 0);
}

void Emitter::destroy()
{
    finishSpriteSystem();
    SimpleObject::destroy();
}

// Compares the stored pointer with what the manager holds under the id, without dereferencing it,
// so a deleted system is noticed even if its id was given to another object.
SpriteParticle* Emitter::liveSpriteSystem()
{
    if (!spriteSystem) return nullptr;
    IObjectManager* m = objectManager();
    // The sprite object lives on its own: it may have gone with a cleared world.
    if (!m || m->getObjectById(spriteSystemId) != spriteSystem) spriteSystem = nullptr;
    return spriteSystem;
}

// Lets go of the system without deleting it, so particles already emitted can live out their time.
// The next sprite emission makes a new system.
void Emitter::finishSpriteSystem()
{
    if (SpriteParticle* s = liveSpriteSystem())
    {
        s->finish();
        s->setFlags(ObjectFlags::HasUpdate, 0); // it updates until its last particle died
    }
    spriteSystem = nullptr;
}

void Emitter::handleMessage(u32 message, u32)
{
    if (message == EmitterMessage::Start)
        start();
    else if (message == EmitterMessage::Stop)
        stop();
}

void Emitter::start()
{
    EmitterTemplate& t = settings();
    // With a probability of 0.25 a draw of 0.1 starts the emitter and 0.6 does not.
    const float u = globalRandomGenerator.sample(CRD_UNIFORM, 0.0f, 1.0f);
    if (u < t.getStartProbability())
    {
        delayLeft = drawDistribution(t.delay);
        lifeTime = drawDistribution(t.timeToLive);
        age = 0.0f;
        nextEmitTime = 0.0f;
        // Without this the first emissions after a restart would be spread along the way from
        // where the emitter last ran.
        previousPosition = *getAbsolutePosition();
        // The template is looked up once and its reference held until the destructor. A failed
        // lookup leaves null and is tried again at the next start.
        if (!emittedTemplate)
        {
            ObjectTemplateManager* m = objectTemplateManager();
            emittedTemplate = m ? m->findTemplate(t.templateName) : nullptr;
            if (emittedTemplate) emittedTemplate->addRef();
        }
        if (emittedTemplate) setFlags(Running, ObjectFlags::IsDisabled);
    }
    // A bundle counts every start of its emitters, also one that did not come off.
    if (auto* bundle = dynamic_cast<EffectBundle*>(getParent())) bundle->activate();
}

// A looping emitter only rewinds its clock and a child stays with its parent; a non-looping one
// without a parent removes itself.
void Emitter::stop()
{
    setFlags(ObjectFlags::IsDisabled, Running);
    if (settings().looping)
    {
        lifeTime = drawDistribution(settings().timeToLive);
        age = 0.0f;
        nextEmitTime = 0.0f;
        return;
    }
    if (!getParent()) remove();
}

void Emitter::prepareDraw(float, float distanceToCamera)
{
    if (IObject* child = getFirstChild()) child->updateGeometryTransform();
    // The update counts the emitter as visible through this frame number, so it survives a few
    // undrawn frames. Zero marks it hidden at once, used beyond the detail distance.
    visibleUntilFrame = rendererFrame() + SeenFrames;
    if (distanceToCamera > settings().lodDistance) visibleUntilFrame = 0;
}

// Seconds until the next emission, drawn anew at each call. A curve value of 0.5, an intensity of
// 40, a scale of 1 and a root speed of 5 against a reference of 10 give a rate of 0.5 * 40 * 1 *
// 0.5 = 10, so 0.1 seconds. A negative rate counts by its size.
float Emitter::interval(float rootSpeed)
{
    EmitterTemplate& t = settings();
    const float speedFactor = t.intensityAtSpeed >= Epsilon ? rootSpeed / t.intensityAtSpeed : 1.0f;
    const float curve = curveAt(t.intensityOverTime, age, lifeTime);
    float rate = curve * drawDistribution(t.intensity) * intensityScale() * speedFactor;
    // Must come before the zero test: a NaN fails that comparison and would end up in the emission
    // schedule.
    if (!std::isfinite(rate)) rate = FallbackRate;
    if (std::fabs(rate) < Epsilon) return IdleInterval;
    return std::fabs(1.0f / rate);
}

// Moves the schedule on without emitting, so a long hidden emitter does not release everything at
// once when it is seen again. A backlog up to the limit is left and comes out then.
void Emitter::skipHiddenBacklog(float rootSpeed)
{
    if (!(nextEmitTime + MaxHiddenBacklog < age)) return;
    for (u32 n = 0; nextEmitTime < age; ++n)
    {
        const float next = nextEmitTime + interval(rootSpeed);
        // A rate too high for the clock to move: the schedule jumps to now.
        if (n == MaxEmissionsPerUpdate || !(next > nextEmitTime))
        {
            nextEmitTime = age;
            break;
        }
        nextEmitTime = next;
    }
}

void Emitter::update(float dt, u32)
{
    // The clock stands still too, so delay and age resume where they were.
    if (fx::getParticlesDisabled()) return;
    EmitterTemplate& t = settings();
    IObject* root = getRootParent();
    IPhysicsNode* rootPhysics = physics::physicsNodeOf(root);
    const Vec3 here = *getAbsolutePosition();

    if (delayLeft > 0.0f)
    {
        // With 0.02 left and a frame of 0.05, delayLeft falls to -0.03 and dt becomes 0.03, the
        // time that counts towards age.
        const float delay = delayLeft;
        delayLeft -= dt;
        if (delayLeft >= 0.0f) return;
        delayLeft = 0.0f;
        dt -= delay; // the part of the frame after the delay
    }
    age += dt;

    if (age > lifeTime || lifeTime == 0.0f)
    {
        if (!t.looping)
        {
            // Stop may remove this emitter, so the update returns without touching it again.
            handleMessage(EmitterMessage::Stop, 0);
            return;
        }
        // The new delay counts from the next update. Nothing is emitted in this one, as age is 0
        // and the first emission lies one interval ahead; after a start it is due at 0 instead.
        delayLeft = drawDistribution(t.delay);
        lifeTime = std::max(drawDistribution(t.timeToLive), MinLoopLifeTime);
        age = 0.0f;
        nextEmitTime = interval(pointVelocity(rootPhysics, here).length());
    }

    const bool hidden = emittedTemplate && (visibleUntilFrame == 0 || visibleUntilFrame < rendererFrame());
    const bool suppressed = viewSelector <= 0.0f ? t.showInFirstPerson : t.showInThirdPerson;
    if (hidden || suppressed || !emittedTemplate)
    {
        skipHiddenBacklog(pointVelocity(rootPhysics, here).length());
        return;
    }

    // A copy, because emitOne turns it and writes the position into it. Without a camera the
    // emitter's own axes are kept.
    Mat4 orientation = *getAbsoluteMatrix();
    if (t.useCameraOrientation)
        if (IObjectManager* m = objectManager(); m && m->getCamera())
            orientation = *m->getCamera()->getAbsoluteMatrix();
    const Vec3 step = here - previousPosition;
    // Time since the first emission of this update, which places each later one further along the
    // path.
    float offset = 0.0f;
    // With age 0.10, nextEmitTime 0.05 and a steady interval of 0.02, three emissions fall due at
    // 0.05, 0.07 and 0.09 with offsets 0, 0.02 and 0.04; 0.11 ends the loop.
    for (u32 n = 0; age > nextEmitTime; ++n)
    {
        if (n == MaxEmissionsPerUpdate)
        {
            if (!capLogged)
                KV_LOG_ERROR << "Emitter " << t.getName() << ": more than " << MaxEmissionsPerUpdate
                             << " emissions due in one update; the rest are dropped";
            capLogged = true;
            nextEmitTime = age;
            break;
        }
        emitOne(orientation, step, offset, dt, root, rootPhysics);
        const float delta = interval(pointVelocity(rootPhysics, here).length());
        const float next = nextEmitTime + delta;
        offset += delta;
        // Floats swallow small steps: 1000 + 0.00001 is still 1000, and the loop would run on to
        // the cap.
        if (!(next > nextEmitTime))
        {
            nextEmitTime = age; // the clock no longer moves at this rate
            break;
        }
        nextEmitTime = next;
    }
    previousPosition = here;
}

// Needs a non-null emittedTemplate, which the update has checked. Here t is the offset within the
// update, not an age.
void Emitter::emitOne(Mat4& m, const Vec3& step, float t, float dt, IObject* root, IPhysicsNode* rootPhysics)
{
    EmitterTemplate& s = settings();
    // Copied before m is turned, so this emission's velocity, offsets and spin use the unturned
    // axes.
    const Vec3 right = m.rows[0].xyz(), up = m.rows[1].xyz(), forward = m.rows[2].xyz();

    Vec3 velocity = forward * drawDistribution(s.positionalSpeedInDof);
    velocity += up * drawDistribution(s.positionalSpeedInUp);
    velocity += right * drawDistribution(s.positionalSpeedInRight);

    // An offset of 0.02 in a frame of 0.05 lies 40 percent along the step. A dt of zero falls back
    // to the previous position.
    Vec3 position = previousPosition + step * (dt > 0.0f ? t / dt : 0.0f);
    position += forward * drawDistribution(s.relativePositionInDof);
    position += up * drawDistribution(s.relativePositionInUp);
    position += right * drawDistribution(s.relativePositionInRight);
    position += velocity * t;

    // With addChild the rotation is applied to the child's local matrix further down.
    const float rotation = drawDistribution(s.startRotation);
    if (!s.addChild)
    {
        // The turns and the levelling carry over to the later emissions of this update.
        if (rotation != 0.0f) m.rotateAroundAxis(m.rows[2].xyz(), rotation);
        if (s.moveToWaterSurface)
        {
            // An existing system takes only position, velocity and damage, so axes matter only for
            // a new object.
            if (!liveSpriteSystem()) levelAxes(m);
            position.y = waterHeight() + WaterSurfaceOffset;
        }
    }
    m.rows[3] = Vec4(position, 1.0f);

    IObject* made = nullptr;
    if (!liveSpriteSystem())
    {
        made = emittedTemplate->createObject();
        if (!made) return;
        // Placed before init, so that initialisation already sees the final position.
        made->setAbsoluteMatrix(m);
        made->init();
        if (viewSelector != -1.0f)
        {
            auto* geometry = made->getComponent(ComponentId::Geometry, geom::IFieldOfView::IID);
            if (auto* view = interfaceCast<geom::IFieldOfView>(geometry)) view->setFieldOfView(viewSelector);
        }
        const bool sprite = isClass(made, SpriteParticleTemplate::ClassId);
        // A sprite system is never made a child, since it has to outlast the emitter.
        if (s.addChild && !sprite)
        {
            addChild(made);
            if (!made->getParent()) KV_LOG_ERROR << "Emitter add child on non composite object";
            // Read after attaching, when it is relative to the parent; the turn is about the
            // object's own forward axis.
            Mat4 local = *made->getLocalMatrix();
            Mat4 turn;
            turn.setRotationAroundAxis(local.rows[2].xyz(), rotation);
            local.setMul3x3(local, turn);
            made->setLocalMatrix(local);
        }
        if (sprite)
        {
            spriteSystem = static_cast<SpriteParticle*>(made);
            spriteSystemId = made->getObjectId();
        }
    }

    if (SpriteParticle* sprites = liveSpriteSystem())
    {
        sprites->setFlags(SpriteFeedFlags, 0);
        if (s.addEmitterSpeed && rootPhysics)
            velocity += pointVelocity(rootPhysics, *getAbsolutePosition()) * s.emitterSpeedScale;
        float damage = 0.0f;
        auto* spriteTemplate =
            static_cast<SpriteParticleTemplate*>(emittedTemplate->castTo(SpriteParticleTemplate::ClassId));
        geom::ParticleSystemTemplate* system = spriteTemplate ? spriteTemplate->getParticleSystem() : nullptr;
        if (system && system->hasStaticColor && s.hasOverDamage)
        {
            // Without armour the root counts as unhurt.
            auto* armor = interfaceCast<IArmor>(root->getComponent(ComponentId::Armor, IArmor::IID));
            // 25 of 100 hit points give a damage of 0.75. A maximum of zero would divide by zero
            // and leaves the damage at 0.
            if (armor && armor->getMaxHitPoints() != 0.0f)
                damage = 1.0f - armor->getHitPoints() / armor->getMaxHitPoints();
        }
        sprites->emit(position, velocity, damage);
        return;
    }

    // From here on made is set: with a live system the function has already returned.
    IPhysicsNode* node = s.noPhysics ? nullptr : physics::physicsNodeOf(made);
    if (node)
    {
        // Uses the root's velocity at the new object's position, so a turning root passes on its
        // swing as well.
        if (s.addEmitterSpeed && rootPhysics)
            velocity += pointVelocity(rootPhysics, node->getAbsolutePosition()) * s.emitterSpeedScale;
        node->setVelocity(velocity);
        if (!(made->flags & KeepsSpin))
        {
            Vec3 spin = forward * drawDistribution(s.rotationalSpeedInDof);
            spin += up * drawDistribution(s.rotationalSpeedInUp);
            spin += right * drawDistribution(s.rotationalSpeedInRight);
            if (s.addEmitterSpeed && rootPhysics)
                spin += rootPhysics->getAngularVelocity() * s.emitterSpeedScale;
            node->setAngularVelocity(spin);
        }
    }
    // Particles and sprite systems need no Start; another class, such as a nested emitter, is set
    // going by it.
    if (!isClass(made, SpriteParticleTemplate::ClassId) && !isClass(made, ParticleTemplate::ClassId))
        made->handleMessage(EmitterMessage::Start, 0);
}
} // namespace vesk::tyr3::world
