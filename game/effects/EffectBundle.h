// Effect bundles: a group of effects (emitters, lights, nested bundles) started and stopped
// together. The template (type "EffectBundle", class 38004) is a bundle template whose
// child records also say which events start and stop each child: the controlling
// player's fire, action and use inputs and the vehicle messages 2 to 5. A bundle object
// lives for a drawn time (or until its owner removes it), passes start (0) and stop (1)
// messages to its children, and, with a depth window, starts its children while it lies
// between two depths below the water surface and stops them outside it.
//
//   ObjectTemplate.create EffectBundle exhaust
//   ObjectTemplate.addTemplate exhaust_smoke
//   ObjectTemplate.setStartOnEffects 1        rem fire starts the smoke ...
//   ObjectTemplate.setStopOnEffects 16        rem ... a player getting out stops it
//   ObjectTemplate.timeToLive CRD_NONE/0/0/0  rem lives until its owner removes it
#pragma once

#include "game/effects/EffectDistributions.h"
#include "game/effects/EffectsModule.h"
#include "world/Bundle.h"
#include "world/BundleTemplate.h"
#include "world/ObjectQueries.h"
#include "world/physics/Spring.h"

#include <string>
#include <vector>

namespace vesk::tyr3::sound
{
class SoundPatchGroup;
}

namespace vesk::tyr3::world
{
// Bits of a child's startOnEffects and stopOnEffects.
namespace EffectEvent
{
constexpr u32 Fire = 1;
constexpr u32 Action = 2;
constexpr u32 Use = 4;
// Vehicle message m (2 to 5) is bit MessageBase << (m - 2).
constexpr u32 MessageBase = 8;
} // namespace EffectEvent

struct EffectBundleChildEntry final : BundleChildEntry
{
    u32 startOnEffects = 0;
    u32 stopOnEffects = 0;
};

class EffectBundleTemplate final : public BundleTemplate
{
public:
    static constexpr u32 ClassId = 38004;
    // Culling distance until an emitter child sets one.
    static constexpr float DefaultEffectDistance = 501.0f;

    EffectBundleTemplate();

    // 50218: the work-on-material list; 38004: the visible distance; the rest as a bundle.
    IBase* queryInterface(u32 iid) override;
    u32 getClassId() override { return ClassId; }
    bool soundStartsWithObject() const override { return false; }
    IObjectTemplate* castTo(u32 classId) override
    {
        return classId == ClassId ? this : BundleTemplate::castTo(classId);
    }
    // An EffectBundle from its pool; null when the pool gives none.
    IObject* createObject() override;
    // Loads the template's sounds through a sound group made and dropped again; no object.
    void precacheObject() override;
    // The bundle lines (with each child's start and stop events), then the time to live
    // once, the depth window and the material list.
    void appendScript(std::string& text) override;
    void appendChildSettings(i32 index, std::string& text) override;
    // The new child becomes this template's current child.
    i32 addChildEntry(const std::string& name) override;
    void setActiveChild(i32 index) override;

    // This template's own current child (-1 before the first); the console members
    // without an index act on it.
    i32 getCurrentChild() const { return currentChild; }
    // Null for an index out of range.
    EffectBundleChildEntry* getEffectChild(i32 index);

    float minDistanceUnderWaterSurface = -1.0f;
    float maxDistanceUnderWaterSurface = -1.0f;
    RandomDistribution timeToLive{CRD_NONE, 1.0f, 0.0f, false};
    float effectDistance = DefaultEffectDistance;
    std::vector<i32> workOnMaterials;

protected:
    ~EffectBundleTemplate() override = default;
    std::unique_ptr<BundleChildEntry> makeChildEntry() override;

private:
    class Materials final : public IEffectMaterials
    {
    public:
        explicit Materials(EffectBundleTemplate& owner) : owner(owner) {}
        u32 addRef() override { return owner.addRef(); }
        u32 release() override { return owner.release(); }
        IBase* queryInterface(u32 iid) override { return owner.queryInterface(iid); }
        bool worksOnMaterial(i32 material) override;

    private:
        EffectBundleTemplate& owner;
    };
    class VisibleDistance final : public IVisibleDistanceTemplate
    {
    public:
        explicit VisibleDistance(EffectBundleTemplate& owner) : owner(owner) {}
        u32 addRef() override { return owner.addRef(); }
        u32 release() override { return owner.release(); }
        IBase* queryInterface(u32 iid) override { return owner.queryInterface(iid); }
        float getVisibleDistance() override { return owner.effectDistance; }

    private:
        EffectBundleTemplate& owner;
    };

    i32 currentChild = -1;
    Materials materials{*this};
    VisibleDistance visibleDistance{*this};
};

// A sound group built from a template's loaded sound scripts; null when it has none or
// sound scripts are switched off.
sound::SoundPatchGroup* createTemplateSoundGroup(SimpleObjectTemplate& t);

class EffectBundle final : public Bundle
{
public:
    KV_EFFECT_POOL_ALLOCATION(EffectPool::EffectBundle)

    // Draws the time left; a bundle of unlimited life without a depth window starts
    // inactive and waits for an emitter inside it to start.
    explicit EffectBundle(EffectBundleTemplate* objectTemplate);

    // A top-level bundle of negative life gets half a second; emitter children that start
    // at creation start the bundle.
    void init() override;
    // Counts the life down (removing the bundle at its end) and follows the depth window.
    void update(float dt, u32 mode) override;
    // Starts or stops the children whose events the player's fire, action or use inputs are.
    void handleInput(IPlayer* player, const io::PlayerInputSnapshot* input, float dt) override;
    // 0 starts (with the sound), 1 stops, 2 to 5 start or stop the children listening to
    // them; nothing with particles off or a depth window on.
    void handleMessage(u32 message, u32 argument) override;

    // An emitter inside started: this bundle and the effect bundles above it, up to the
    // first with a depth window, count one more and leave the inactive state.
    void activate();
    // The two values the sound's controllers get when the bundle starts (an impact's
    // intensity and speed).
    void setSoundValues(float first, float second)
    {
        soundValues[0] = first;
        soundValues[1] = second;
    }
    float getSoundValue(u32 index) const { return index < 2 ? soundValues[index] : 0.0f; }

    bool isInWindow() const { return inWindow; }
    u32 getActivationCount() const { return activationCount; }
    float getTimeLeft() const { return timeLeft; }
    sound::SoundPatchGroup* getSound() const { return sound; }

protected:
    ~EffectBundle() override;

private:
    EffectBundleTemplate& settings() const;
    void playSound();
    void messageChildren(u32 message, u32 argument);

    bool inWindow = false;
    u32 activationCount = 0;
    float timeLeft = 0.0f;
    float soundValues[2] = {0.0f, 0.0f};
    sound::SoundPatchGroup* sound = nullptr; // owned
};
} // namespace vesk::tyr3::world
