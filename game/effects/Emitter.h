// Emitter objects: the running form of an emitter template. Once started (message 0, or
// by itself at creation) an emitter waits out its delay, then creates objects of the
// emitted template at the template's rate over a cycle of its life time, placed along its
// path since the last update and around it, with a starting speed and spin; at the end of
// a cycle it starts the next one (looping) or stops (message 1). A sprite particle
// template is fed differently: the first emission makes one SpriteParticle object and
// every later particle goes into its particle system.
//
// An emitter emits only while it is seen (drawn within the last 100 frames, no farther
// than its template's lodDistance) and not suppressed for the current view; otherwise it
// only keeps its schedule.
//
//   IObject* e = emitterTemplate->createObject();
//   e->setAbsoluteMatrix(m);
//   e->init();
//   e->handleMessage(EmitterMessage::Start, 0);
#pragma once

#include "game/effects/EffectsModule.h"
#include "world/SimpleObject.h"

namespace vesk::tyr3::world
{
class EmitterTemplate;
class IPhysicsNode;
class SpriteParticle;

namespace EmitterMessage
{
constexpr u32 Start = 0;
constexpr u32 Stop = 1;
} // namespace EmitterMessage

class Emitter final : public SimpleObject
{
public:
    KV_EFFECT_POOL_ALLOCATION(EffectPool::Emitter)

    // Most emissions one update makes; the rest of a larger backlog is dropped.
    static constexpr u32 MaxEmissionsPerUpdate = 1024;
    // Frames an emitter counts as seen after it was drawn.
    static constexpr u32 SeenFrames = 100;
    // Backlog (seconds) a hidden emitter keeps before it skips ahead.
    static constexpr float MaxHiddenBacklog = 1.5f;

    // Inactive (flag 0x1) until started.
    explicit Emitter(EmitterTemplate* objectTemplate);

    // Starts itself when its template says so and it has no parent.
    void init() override;
    // Tells its sprite particle object to finish, then leaves the world.
    void destroy() override;
    // The drawer's notice: seen for the next 100 frames unless beyond lodDistance.
    void prepareDraw(float frameTime, float distanceToCamera) override;
    void update(float dt, u32 mode) override;
    // 0 starts, 1 stops; every other message is ignored.
    void handleMessage(u32 message, u32 argument) override;

    // The view selector the soldier sets: -1 (third person) or its first-person field of view.
    void setViewSelector(float value) { viewSelector = value; }
    float getViewSelector() const { return viewSelector; }

    float getDelayLeft() const { return delayLeft; }
    float getLifeTime() const { return lifeTime; }
    float getAge() const { return age; }
    float getNextEmitTime() const { return nextEmitTime; }
    u32 getVisibleUntilFrame() const { return visibleUntilFrame; }
    IObjectTemplate* getEmittedTemplate() const { return emittedTemplate; }
    SpriteParticle* getSpriteSystem() const { return spriteSystem; }

protected:
    ~Emitter() override;

private:
    EmitterTemplate& settings() const;
    void start();
    void stop();
    // Seconds until the next emission at the root's speed.
    float interval(float rootSpeed);
    // Moves nextEmitTime on without emitting, while it lags more than the hidden backlog.
    void skipHiddenBacklog(float rootSpeed);
    // One emission at offset t into the update of dt seconds.
    void emitOne(Mat4& orientation, const Vec3& step, float t, float dt, IObject* root,
                 IPhysicsNode* rootPhysics);
    // The sprite particle object, when it still exists.
    SpriteParticle* liveSpriteSystem();
    void finishSpriteSystem();

    float viewSelector = -1.0f;
    float delayLeft = 0.0f;
    float lifeTime = 0.0f;
    float age = 0.0f;
    float nextEmitTime = 0.0f;
    Vec3 previousPosition;
    IObjectTemplate* emittedTemplate = nullptr; // one reference
    u32 visibleUntilFrame = 0;
    SpriteParticle* spriteSystem = nullptr; // one reference
    u32 spriteSystemId = 0;
    bool capLogged = false;
};
} // namespace vesk::tyr3::world
