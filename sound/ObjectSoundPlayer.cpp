/*
 * Turns patch definitions into voices: a player holds one layer per definition, and its update
 * computes each relevant layer's volume and then requests, adjusts or releases the voice. start()
 * and release() set flags and clocks that the next update reads, so voices are requested in
 * update() and not in start(). isActive() tells when a player has finished, and update() then
 * gives up its registration. SoundPlayerGroup owns the players of one list and passes calls on to
 * them.
 */
#include "sound/ObjectSoundPlayer.h"
#include "sound/SoundDevice.h"

#include "foundation/Log.h"
#include "foundation/Random.h"
#include "sound/OwningList.h"
#include "sound/SoundInstance.h"
#include "sound/SoundListener.h"
#include "sound/SoundPatch.h"
#include "sound/SoundVolumeGroups.h"
#include "world/IObject.h"
#include "world/PhysicsInterfaces.h"

#include <algorithm>

namespace vesk::tyr3::sound
{
namespace
{
// Highest external controller index a player keeps values for.
constexpr u32 MaxExternIndex = 1023;

// Moves every entry of `from` to the end of `to` in random order.
void drawAll(std::vector<u32>& from, std::vector<u32>& to)
{
    while (!from.empty())
    {
        // Drawing without replacement: from {0, 1, 2}, k = 1 moves 1 over and leaves {0, 2}, until
        // `from` is empty.
        const std::size_t k = std::size_t(crtRand()) % from.size();
        to.push_back(from[k]);
        from.erase(from.begin() + std::ptrdiff_t(k));
    }
}

bool contains(const std::vector<u32>& list, u32 value)
{
    return std::find(list.begin(), list.end(), value) != list.end();
}

// The channel record read under the patch definition's names (makeLayerSettings).
bool loops(const SoundChannelSettings& s)
{
    return s.flagA != 0;
}
u32 stopMode(const SoundChannelSettings& s)
{
    return s.valueB;
}
f32 pan(const SoundChannelSettings& s)
{
    return s.valueC;
}
u32 trigger(const SoundChannelSettings& s)
{
    return s.valueD;
}
f32 minDistance(const SoundChannelSettings& s)
{
    return s.valueF;
}
bool doppler(const SoundChannelSettings& s)
{
    return s.flagG != 0;
}
i32 priority(const SoundChannelSettings& s)
{
    return s.valueH;
}
ControllerSet* controllerSet(const SoundChannelSettings& s, u32 destination)
{
    // The slots hold the controller sets the definition built.
    return static_cast<ControllerSet*>(s.getController(destination));
}
const ControllerSet* volumeSet(const SoundChannelSettings& s)
{
    return controllerSet(s, DestinationVolume);
}

// True for a layer whose volume depends on the time since release. release() leaves such a loop
// running so that its controllers can fade it, and evaluate() lets the voice go once the volume
// reaches zero.
bool usesTimeRelease(const SoundChannelSettings& s)
{
    const ControllerSet* v = volumeSet(s);
    return v && v->usesSource(SourceTimeRelease);
}
} // namespace

void makeLayerSettings(SoundChannelSettings& s, const PatchDefinition& d, const ControllerInputs* inputs)
{
    s.setFlagA(d.loop);
    s.setVolume(d.volume);
    s.setVolumeGroup(d.volumeGroup);
    s.setValueC(d.pan);
    s.setValueD(d.trigger);
    s.setValueF(d.minDistance);
    s.setDirection(d.relativePosition);
    // Doppler is kept for loops only. A one-shot gets 0 and later takes the listener's velocity in
    // applySettings().
    s.setFlagG(d.loop ? d.doppler : 0);
    s.setValueH(d.priority);
    s.setRangeE(d.randomPitchDown, d.randomPitchUp);
    s.setValueB(d.stopMode);
    // The sets are built on `inputs`, so the inputs must keep their address while the settings are
    // in use; each layer holds its own on the heap.
    for (u32 k = 0; k < DestinationCount; ++k)
        s.setController(k, d.controllers ? d.controllers->buildControllerSet(k, inputs) : nullptr);
}

ObjectSoundPlayer::ObjectSoundPlayer() = default;

ObjectSoundPlayer::~ObjectSoundPlayer()
{
    // Loops would otherwise sound on with no player left to stop them; one-shots may play out.
    for (auto& layer : layers)
        if (loops(layer->settings) && layer->requested) layer->handle.release();
    unregisterSoundPlayer(registration);
    // update() clears `registration` when it schedules a removal, so a pending one can only be
    // found by the player's address.
    cancelSoundPlayerRemoval(this);
}

bool ObjectSoundPlayer::init(PatchBuilder& list)
{
    if (!layers.empty()) return false;
    for (u32 i = 0; PatchDefinition* d = list.definitionAt(i); ++i)
    {
        // Index 0 means that no patch could be made.
        const u32 index = getPatchIndex(PatchKey::of(*d));
        if (!index)
        {
            // Without a sound device no sample loads, and the start-up has said sound is off.
            if (getSoundDevice())
                KV_LOG_AT(LogWarning) << "sound: patch with sample \"" << d->sampleName
                                      << "\" cannot be played: the sample does not load";
            // One unplayable patch drops the whole player, including the layers built before it.
            layers.clear();
            randomPlay = 0;
            return false;
        }
        auto layer = std::make_unique<Layer>();
        layer->patchIndex = index;
        layer->inputs = std::make_unique<ControllerInputs>();
        layers.push_back(std::move(layer));
        // Called after the layer is added, because the count must be below the number of layers so
        // far. With three definitions that each ask for 2, the first two calls are ignored and the
        // third takes effect.
        setRandomPlay(d->randomPlay);
        makeLayerSettings(layers.back()->settings, *d, layers.back()->inputs.get());
    }
    return !layers.empty();
}

void ObjectSoundPlayer::setRandomPlay(u32 n)
{
    if (n < layers.size()) randomPlay = n;
}

void ObjectSoundPlayer::setExtern(u32 index, f32 value)
{
    if (index > MaxExternIndex)
    {
        KV_LOG_AT(LogWarning) << "sound: extern controller index " << index << " is above " << MaxExternIndex
                              << ": ignored";
        return;
    }
    for (auto& layer : layers)
    {
        std::vector<f32>& externs = layer->inputs->externs;
        // Grows on demand and fills gaps with zero: setting index 3 on an empty list gives 0, 0, 0
        // and the value. The limit above caps the list at 1024 entries per layer.
        if (externs.size() <= index) externs.resize(index + 1, 0.0f);
        externs[index] = value;
    }
}

bool ObjectSoundPlayer::getLayerPosition(u32 layer, Vec3& out)
{
    if (layer >= layers.size()) return false;
    out = layerPosition(*layers[layer]);
    return true;
}

Vec3 ObjectSoundPlayer::layerPosition(const Layer& layer) const
{
    // A set transform wins over the object, and the fixed position serves only when neither gives
    // a matrix; the layer's offset is then not applied.
    const Mat4* m = transform ? transform : (object ? object->getAbsoluteMatrix() : nullptr);
    if (!m) return position;
    if (!layer.settings.isDirectional()) return m->rows[3].xyz();
    Vec3 out;
    // The offset is in the matrix's space: with an unrotated matrix at (10, 0, 0), offset (0, 2,
    // 0) gives (10, 2, 0).
    return m->transformPoint(layer.settings.getDirection(), out);
}

void ObjectSoundPlayer::start()
{
    // A player with a loop ignores further starts, even after release(), until update() finds it
    // inactive and clears the flag.
    if (hasLoopingLayer) return;
    if (!registration) registration = registerSoundPlayer(this);
    justStarted = 1;
    stillActive = 1;
    time = 0.0f;
    // -1 stands for not released; release() sets 0 and update() counts up from there.
    timeRelease = -1.0f;
    justReleased = 0;
    for (auto& layer : layers)
    {
        if (loops(layer->settings)) hasLoopingLayer = 1;
        layer->requested = false;
        layer->done = false;
    }
    if (randomPlay) pickRandomLayers();
}

void ObjectSoundPlayer::pickRandomLayers()
{
    currentPick.clear();
    while (currentPick.size() < randomPlay)
    {
        // The sequence carries over from pick to pick. With three layers, picks of 2 and the round
        // 0 2 1, the first pick is 0, 2. The second takes 1, runs out and builds a new round with
        // 1 at its end, say 2 0 1, so it becomes 1, 2.
        if (sequencePos >= sequence.size()) buildSequence(currentPick);
        currentPick.push_back(sequence[sequencePos++]);
    }
}

void ObjectSoundPlayer::buildSequence(const std::vector<u32>& picked)
{
    // A new round of every layer in random order. The last layer of the old round does not
    // come first (it is given position 1); when the round ends inside a pick, the layers
    // picked already go last, so that no pick holds a layer twice.
    const bool hasLast = !sequence.empty();
    const u32 last = hasLast ? sequence.back() : 0;
    std::vector<u32> rest, again;
    for (u32 i = 0; i < layers.size(); ++i)
        if (contains(picked, i))
            again.push_back(i);
        else if (!(picked.empty() && hasLast && i == last))
            rest.push_back(i);
    sequence.clear();
    drawAll(rest, sequence);
    // For the old round 0 2 1 the last layer is 1; if the rest is drawn as 2 0, the new round is 2
    // 1 0. The minimum keeps the insertion inside an empty sequence.
    if (picked.empty() && hasLast)
        sequence.insert(sequence.begin() + std::min<std::ptrdiff_t>(1, std::ptrdiff_t(sequence.size())),
                        last);
    drawAll(again, sequence);
    sequencePos = 0;
}

void ObjectSoundPlayer::release()
{
    // A second release must not set the clock back to zero, which would restart a running fade.
    if (released()) return;
    timeRelease = 0.0f;
    justStarted = 0;
    // `requested` stays set on the loops released here, which keeps request() from asking for them
    // again.
    for (auto& layer : layers)
        if (loops(layer->settings) && layer->requested && !usesTimeRelease(layer->settings))
            layer->handle.release();
    justReleased = 1;
}

template <class F> bool ObjectSoundPlayer::anyRelevantLayer(F&& test) const
{
    // With random play only the picked layers count, so an unpicked one cannot keep the player
    // alive.
    if (!randomPlay)
        return std::any_of(layers.begin(), layers.end(), [&](const auto& l) { return test(*l); });
    return std::any_of(currentPick.begin(), currentPick.end(), [&](u32 i) { return test(*layers[i]); });
}

bool ObjectSoundPlayer::isActive()
{
    // A player just started has had no update in which to request voices, and a loop counts as
    // active until its release even while it is silent.
    if ((justStarted || hasLoopingLayer || justReleased) && !released()) return true;
    if (!stillActive) return false;
    if (anyRelevantLayer([this](const Layer& l) { return isWaiting(l); })) return true;
    // Only handles that name an instance: acquiring an empty handle would request a voice.
    bool any = false;
    for (auto& layer : layers)
        if (layer->handle.instanceId != 0 && layer->handle.acquire() && layer->handle.getInstance())
        {
            any = true;
            break;
        }
    // The result is kept: once nothing is waiting or sounding, the player stays inactive until the
    // next start().
    stillActive = any ? 1 : 0;
    return any;
}

bool ObjectSoundPlayer::isWaiting(const Layer& layer) const
{
    // Waiting means silent now but still able to sound, or fading after release. It keeps the
    // player alive without a voice. A layer without volume controllers has nothing to wait for.
    const ControllerSet* volume = volumeSet(layer.settings);
    if (!volume) return false;
    if (released() && volume->usesSource(SourceTimeRelease) && !layer.done) return true;
    return !volume->allOpen() && !layer.requested && (loops(layer.settings) || !layer.done);
}

bool ObjectSoundPlayer::isTriggered(const Layer& layer) const
{
    switch (trigger(layer.settings))
    {
    case TriggerDefault:
        // Skips a default layer in the single update that follows release(), unless its volume
        // follows the release time; justReleased is cleared at the end of that update.
        return !justReleased || usesTimeRelease(layer.settings);
    case TriggerRelease:
        return released();
    default:
        return false;
    }
}

void ObjectSoundPlayer::update(f32 dt)
{
    if (!isActive())
    {
        // Clearing this is what lets a looping player be started again.
        hasLoopingLayer = 0;
        timeRelease = -1.0f;
        if (registration)
        {
            scheduleSoundPlayerRemoval(registration);
            registration = nullptr;
        }
        return;
    }
    if (object)
    {
        // The velocity is taken from the root, so a sound on a part moves with the whole object.
        world::IObject* root = object->getRootParent();
        if (!root) root = object;
        Vec3 v;
        if (auto* node = interfaceCast<world::IPhysicsNode>(
                root->getComponent(world::ComponentId::PhysicsNode, world::IPhysicsNode::IID)))
            v = node->getVelocity();
        // From 10 to 12 within 0.1 s gives 20. With dt 0 the earlier acceleration stays, which
        // avoids a division by zero.
        if (dt != 0.0f) acceleration = (v - velocity) * (1.0f / dt);
        velocity = v;
    }
    else
        velocity = Vec3();
    // The clocks advance before the layers are evaluated, so the first update after start() sees
    // time = dt and not 0.
    time += dt;
    if (released()) timeRelease += dt;
    // The trigger is tested only without random play; picked layers are evaluated whatever their
    // trigger.
    if (!randomPlay)
    {
        for (auto& layer : layers)
            if (isTriggered(*layer)) evaluate(*layer);
    }
    else
        for (u32 i : currentPick)
            evaluate(*layers[i]);
    // Both flags last for one update and are cleared only after the layers have read them.
    justStarted = 0;
    justReleased = 0;
}

void ObjectSoundPlayer::evaluate(Layer& layer)
{
    SoundChannelSettings& s = layer.settings;
    ControllerInputs& in = *layer.inputs;
    const Vec3 at = layerPosition(layer);
    // All inputs are filled before the volume controllers run below, since those were built to
    // read them.
    in.speed = velocity.length();
    in.acceleration = acceleration.length();
    in.distance = 0.0f;
    if (SoundListener* listener = getSoundListener())
    {
        Vec3 ear;
        listener->getPosition(&ear);
        in.distance = (at - ear).length();
    }
    in.altitude = altitude;
    in.time = time;
    in.timeRelease = timeRelease;

    f32 volume = 0.0f;
    // At master volume zero the volume stays 0, so loops give up their voices and nothing new is
    // requested.
    if (getSoundMasterVolume() != 0.0f)
    {
        s.setVolume(std::clamp(s.getVolume(), 0.0f, 1.0f));
        volume = s.getEffectiveVolume();
        if (const ControllerSet* set = volumeSet(s)) set->apply(volume);
    }
    if (volume <= 0.0f)
    {
        if (layer.requested && loops(s))
        {
            layer.handle.release();
            // Lets the loop be requested again when its volume rises. A one-shot keeps its voice
            // through silence.
            layer.requested = false;
        }
    }
    else
    {
        if (justStarted || loops(s) || justReleased || !layer.requested) request(layer);
        applySettings(layer, at, volume);
    }
    // A one-shot that is silent now and not waiting is finished too: it will not sound later in
    // this run, even if its volume rises.
    if (!isWaiting(layer)) layer.done = true;
}

void ObjectSoundPlayer::request(Layer& layer)
{
    if (layer.requested && loops(layer.settings)) return;
    layer.requested = true;
    // A finished layer is requested again only if it is a loop not yet released, such as one that
    // fell silent and came back. A one-shot thus plays once per start().
    if (layer.done && !(loops(layer.settings) && !released())) return;
    layer.done = true;
    layer.handle.setPatch(layer.patchIndex);
    if (layer.handle.acquire()) layer.handle.play();
}

void ObjectSoundPlayer::applySettings(Layer& layer, const Vec3& at, f32 volume)
{
    if (!layer.handle.acquire()) return;
    ISoundInstance* voice = layer.handle.getInstance();
    if (!voice) return;
    const SoundChannelSettings& s = layer.settings;
    SoundListener* listener = getSoundListener();
    // An attached voice sits at the ear itself, at distance zero. With no listener its position is
    // left as it was.
    if (!listenerAttached)
        voice->setPosition(at);
    else if (listener)
    {
        Vec3 ear;
        listener->getPosition(&ear);
        voice->setPosition(ear);
    }
    Vec3 motion;
    // Without Doppler the voice takes the listener's own velocity: with no relative motion there
    // is no pitch shift.
    if (doppler(s))
        motion = velocity;
    else if (listener)
        listener->getVelocity(&motion);
    voice->setVelocity(motion);
    voice->setVolume(volume);
    voice->setPan(pan(s));
    voice->setPitchControllers(controllerSet(s, DestinationPitch));
    voice->setRandomPitchRange(s.rangeE[0], s.rangeE[1]);
    voice->setMinDistance(minDistance(s));
    voice->setPriority(priority(s));
    voice->setStopMode(i32(stopMode(s)));
}

SoundPlayerGroup::SoundPlayerGroup() = default;

SoundPlayerGroup::~SoundPlayerGroup()
{
    // Loops that fade by release time keep their voices here; the players' destructors, which run
    // next, release them.
    releaseAll();
}

bool SoundPlayerGroup::build(IOwningList* list)
{
    if (!list) return false;
    bool kept = false;
    list->rewind();
    while (PatchBuilder* patch = list->next())
    {
        auto p = std::make_unique<ObjectSoundPlayer>();
        // A failed patch leaves no gap: if the second of three fails, the third becomes player 1.
        // The result is true when at least one was kept.
        if (!p->init(*patch)) continue;
        players.push_back(std::move(p));
        kept = true;
    }
    return kept;
}

void SoundPlayerGroup::startAll()
{
    for (auto& p : players)
        p->start();
}

void SoundPlayerGroup::start(u32 i)
{
    if (ObjectSoundPlayer* p = player(i)) p->start();
}

void SoundPlayerGroup::releaseAll()
{
    for (auto& p : players)
        p->release();
}

void SoundPlayerGroup::updateAll(f32 dt)
{
    for (auto& p : players)
        p->update(dt);
}

bool SoundPlayerGroup::anyActive()
{
    return std::any_of(players.begin(), players.end(), [](auto& p) { return p->isActive(); });
}

void SoundPlayerGroup::setExtern(u32 i, u32 index, f32 value)
{
    if (ObjectSoundPlayer* p = player(i)) p->setExtern(index, value);
}

void SoundPlayerGroup::setExternAll(u32 index, f32 value)
{
    for (auto& p : players)
        p->setExtern(index, value);
}

void SoundPlayerGroup::setPositionAll(const Vec3& position)
{
    for (auto& p : players)
        p->setPosition(position);
}

void SoundPlayerGroup::setTransformAll(const Mat4* m)
{
    for (auto& p : players)
        p->setTransform(m);
}

void SoundPlayerGroup::setObjectAll(world::IObject* o)
{
    for (auto& p : players)
        p->setObject(o);
}

void SoundPlayerGroup::setListenerAttachedAll(bool on)
{
    for (auto& p : players)
        p->setListenerAttached(on);
}

ObjectSoundPlayer* SoundPlayerGroup::player(u32 i)
{
    // An index out of range gives null, which start() and setExtern() above quietly ignore.
    return i < players.size() ? players[i].get() : nullptr;
}
} // namespace vesk::tyr3::sound
