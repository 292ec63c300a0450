// Object sound players: an ObjectSoundPlayer plays one script patch (every definition of a
// PatchDefinitionList, its layers) for one sounding thing. Each layer has a sound handle on
// the shared patch of its key; every update the player follows the thing's motion, fills the
// controller inputs (speed, acceleration, distance to the listener, time since start and
// since release, values the game sets) and applies volume, pan, pitch controllers, distances
// and priority to the layer's voice. Looping layers play until released or silenced by their
// volume controllers; Release layers play on release; random play picks n layers per start.
// A SoundPlayerGroup holds one player per patch of a read script.
//
//   SoundPlayerGroup group;
//   group.build(patches.get());        // the owning list the script was read into
//   group.setObjectAll(tank);          // follows the tank; its speed drives the controllers
//   group.startAll();                  // the patch table updates the players from now on
//   group.releaseAll();
#pragma once

#include "foundation/MathTypes.h"
#include "foundation/Types.h"
#include "sound/PatchDefinition.h"
#include "sound/PatchTable.h"
#include "sound/SoundControllers.h"

#include <array>
#include <memory>
#include <vector>

namespace vesk::tyr3::world
{
class IObject;
}

namespace vesk::tyr3::sound
{
class IOwningList;

// What one layer takes from its definition is its channel record (SoundChannelSettings),
// filled by makeLayerSettings: flag A loop, value B stop mode, value C pan, value D trigger,
// range E the random pitch down and up, value F the minimum distance, the direction the
// relative position, flag G doppler (looping layers only), value H priority, and the
// controller set of each destination in its slot (only Volume and Pitch are evaluated).
void makeLayerSettings(SoundChannelSettings& s, const PatchDefinition& d, const ControllerInputs* inputs);

class IObjectSoundPlayer
{
public:
    virtual ~IObjectSoundPlayer() = default;
    // One layer per definition; false when the list has none or a sample cannot be loaded.
    virtual bool init(PatchBuilder& list) = 0;
    virtual void start() = 0;
    virtual void release() = 0;
    virtual void update(f32 dt) = 0;
    virtual bool isActive() = 0;
    // Layers per start; ignored unless below the layer count (0 plays every layer).
    virtual void setRandomPlay(u32 n) = 0;
    // The external controller value of that index on every layer.
    virtual void setExtern(u32 index, f32 value) = 0;
    virtual void setPosition(const Vec3& p) = 0;
    // Placement from a matrix kept by the caller (null: none).
    virtual void setTransform(const Mat4* m) = 0;
    // Placement and speed from an object (null: none); not owned.
    virtual void setObject(world::IObject* o) = 0;
    // Voices play at the listener.
    virtual void setListenerAttached(bool on) = 0;
    // Replaced again by the next update.
    virtual void setVelocity(const Vec3& v) = 0;
    // False past the last layer.
    virtual bool getLayerPosition(u32 layer, Vec3& out) = 0;
};

class ObjectSoundPlayer final : public IObjectSoundPlayer, public ISoundPlayer
{
public:
    ObjectSoundPlayer();
    // Releases the looping voices and leaves the patch table's update at once.
    ~ObjectSoundPlayer() override;
    ObjectSoundPlayer(const ObjectSoundPlayer&) = delete;
    ObjectSoundPlayer& operator=(const ObjectSoundPlayer&) = delete;

    bool init(PatchBuilder& list) override;
    // Ignored while a looping layer plays.
    void start() override;
    // Once per start.
    void release() override;
    void update(f32 dt) override;
    bool isActive() override;
    void setRandomPlay(u32 n) override;
    void setExtern(u32 index, f32 value) override;
    void setPosition(const Vec3& p) override { position = p; }
    void setTransform(const Mat4* m) override { transform = m; }
    void setObject(world::IObject* o) override { object = o; }
    void setListenerAttached(bool on) override { listenerAttached = on ? 1 : 0; }
    void setVelocity(const Vec3& v) override { velocity = v; }
    bool getLayerPosition(u32 layer, Vec3& out) override;

    u32 getLayerCount() const { return u32(layers.size()); }
    u32 getRandomPlay() const { return randomPlay; }
    // The layers the last start picked (random play only).
    const std::vector<u32>& getCurrentPick() const { return currentPick; }
    bool isLayerRequested(u32 layer) const { return layer < layers.size() && layers[layer]->requested; }
    // The layer's handle (null past the end).
    const SoundHandle* layerHandle(u32 layer) const
    {
        return layer < layers.size() ? &layers[layer]->handle : nullptr;
    }
    const Vec3& getVelocity() const { return velocity; }
    const Vec3& getAcceleration() const { return acceleration; }
    bool isRegistered() const { return registration != nullptr; }

private:
    struct Layer
    {
        u32 patchIndex = 0;
        SoundHandle handle;
        SoundChannelSettings settings;
        bool requested = false;
        bool done = false;
        // Read by the layer's controller sets: kept at one address.
        std::unique_ptr<ControllerInputs> inputs;
    };

    Vec3 layerPosition(const Layer& layer) const;
    void pickRandomLayers();
    void buildSequence(const std::vector<u32>& exclude);
    bool isTriggered(const Layer& layer) const;
    void evaluate(Layer& layer);
    void request(Layer& layer);
    void applySettings(Layer& layer, const Vec3& at, f32 volume);
    bool isWaiting(const Layer& layer) const;
    bool released() const { return timeRelease >= 0.0f; }
    // Every layer, or the current pick with random play.
    template <class F> bool anyRelevantLayer(F&& test) const;

    std::vector<std::unique_ptr<Layer>> layers;
    u8 justStarted = 0;
    u8 hasLoopingLayer = 0;
    u32 randomPlay = 0;
    std::vector<u32> sequence;
    u32 sequencePos = 0;
    std::vector<u32> currentPick;
    f32 time = 0.0f;
    f32 timeRelease = -1.0f;
    f32 altitude = 0.0f;
    u8 justReleased = 0;
    u8 stillActive = 0;
    Vec3 position;
    Vec3 acceleration;
    const Mat4* transform = nullptr;
    Vec3 velocity;
    world::IObject* object = nullptr;
    u8 listenerAttached = 0;
    SoundPlayerToken* registration = nullptr;
};

class ISoundPlayerGroup
{
public:
    virtual ~ISoundPlayerGroup() = default;
    // One player per patch of the list; true when at least one was kept.
    virtual bool build(IOwningList* list) = 0;
    virtual void startAll() = 0;
    virtual void start(u32 i) = 0;
    virtual void releaseAll() = 0;
    virtual void updateAll(f32 dt) = 0;
    virtual bool anyActive() = 0;
    virtual void setExtern(u32 player, u32 index, f32 value) = 0;
    virtual void setExternAll(u32 index, f32 value) = 0;
    virtual void setPositionAll(const Vec3& p) = 0;
    virtual void setTransformAll(const Mat4* m) = 0;
    virtual void setObjectAll(world::IObject* o) = 0;
    virtual void setListenerAttachedAll(bool on) = 0;
    // Null out of range.
    virtual ObjectSoundPlayer* player(u32 i) = 0;
};

class SoundPlayerGroup final : public ISoundPlayerGroup
{
public:
    SoundPlayerGroup();
    // Releases, then destroys every player.
    ~SoundPlayerGroup() override;

    bool build(IOwningList* list) override;
    void startAll() override;
    void start(u32 i) override;
    void releaseAll() override;
    void updateAll(f32 dt) override;
    bool anyActive() override;
    void setExtern(u32 player, u32 index, f32 value) override;
    void setExternAll(u32 index, f32 value) override;
    void setPositionAll(const Vec3& p) override;
    void setTransformAll(const Mat4* m) override;
    void setObjectAll(world::IObject* o) override;
    void setListenerAttachedAll(bool on) override;
    ObjectSoundPlayer* player(u32 i) override;

    u32 size() const { return u32(players.size()); }

private:
    std::vector<std::unique_ptr<ObjectSoundPlayer>> players;
};
} // namespace vesk::tyr3::sound
