/*
 * Runs groups of effects that start and stop as one: the template keeps, for each child, the
 * events that start and stop it, and the objects made from it turn input, messages, elapsed life
 * and water depth into start (0) and stop (1) messages for their children. Objects read their
 * template live through settings(), and init() writes the culling distance back to it, so the
 * bundles of one template share that value. With a depth window set, handleMessage() returns at
 * once and update() starts and stops the children by depth instead.
 */
#include "game/effects/EffectBundle.h"

#include "fx/FxModule.h"
#include "game/effects/EmitterTemplate.h"
#include "input/PlayerInputSnapshot.h"
#include "sound/SoundPatchGroup.h"
#include "world/IPlayer.h"
#include "world/NullTerrain.h"
#include "world/TemplateScriptText.h"

#include <algorithm>

namespace vesk::tyr3::world
{
namespace
{
constexpr u32 StartMessage = 0;
constexpr u32 StopMessage = 1;
constexpr u32 FirstVehicleMessage = 2;
constexpr u32 LastVehicleMessage = 5;
// Life of a top-level bundle that drew a negative one.
constexpr float OrphanLifeTime = 0.5f;
// Controllers of the bundle's sound.
constexpr u32 SecondValueController = 0;
// The numbering runs against the order of setSoundValues(): its first value goes to controller 1,
// its second to controller 0.
constexpr u32 FirstValueController = 1;
} // namespace

// ---- template

EffectBundleTemplate::EffectBundleTemplate()
{
    setFlags(TemplateFlags::PreCacheObject, 0);
}

IBase* EffectBundleTemplate::queryInterface(u32 iid)
{
    if (iid == IEffectMaterials::IID) return &materials;
    if (iid == IVisibleDistanceTemplate::IID) return &visibleDistance;
    return BundleTemplate::queryInterface(iid);
}

bool EffectBundleTemplate::Materials::worksOnMaterial(i32 material)
{
    const std::vector<i32>& list = owner.workOnMaterials;
    return std::find(list.begin(), list.end(), material) != list.end();
}

IObject* EffectBundleTemplate::createObject()
{
    return new (std::nothrow) EffectBundle(this);
}

std::unique_ptr<BundleChildEntry> EffectBundleTemplate::makeChildEntry()
{
    // getEffectChild() casts entries to this type without a check, so the entries of this template
    // have to be of this type.
    return std::make_unique<EffectBundleChildEntry>();
}

i32 EffectBundleTemplate::addChildEntry(const std::string& name)
{
    currentChild = BundleTemplate::addChildEntry(name);
    return currentChild;
}

void EffectBundleTemplate::setActiveChild(i32 index)
{
    BundleTemplate::setActiveChild(index);
    // An index without an entry leaves the current child as it was.
    if (getChildEntry(index)) currentChild = index;
}

EffectBundleChildEntry* EffectBundleTemplate::getEffectChild(i32 index)
{
    return static_cast<EffectBundleChildEntry*>(getChildEntry(index));
}

sound::SoundPatchGroup* createTemplateSoundGroup(SimpleObjectTemplate& t)
{
    return sound::createObjectSoundGroup(t.getSoundScript(), nullptr);
}

void EffectBundleTemplate::precacheObject()
{
    delete createTemplateSoundGroup(*this);
}

void EffectBundleTemplate::appendChildSettings(i32 index, std::string& text)
{
    const EffectBundleChildEntry* e = getEffectChild(index);
    if (!e) return;
    if (e->startOnEffects != 0)
        appendTextLine(text, "ObjectTemplate.setStartOnEffects ", std::to_string(e->startOnEffects));
    if (e->stopOnEffects != 0)
        appendTextLine(text, "ObjectTemplate.setStopOnEffects ", std::to_string(e->stopOnEffects));
}

void EffectBundleTemplate::appendScript(std::string& text)
{
    BundleTemplate::appendScript(text);
    appendTextLine(text, "ObjectTemplate.timeToLive ", randomDistributionText(timeToLive));
    appendFloatIfNot(text, "ObjectTemplate.minDistanceUnderwaterSurface ", minDistanceUnderWaterSurface,
                     -1.0f);
    appendFloatIfNot(text, "ObjectTemplate.maxDistanceUnderwaterSurface ", maxDistanceUnderWaterSurface,
                     -1.0f);
    for (i32 material : workOnMaterials)
        appendIntLine(text, "ObjectTemplate.addWorkOnMaterial ", material);
}

// ---- object

EffectBundle::EffectBundle(EffectBundleTemplate* t) : Bundle(t)
{
    timeLeft = drawDistribution(t->timeToLive);
    // A drawn life of exactly 0 also counts as unlimited: init() replaces only a life below 0, and
    // update() counts down only one above it.
    if (timeLeft <= 0.0f && t->minDistanceUnderWaterSurface < 0.0f)
        setFlags(ObjectFlags::IsDisabled, 0);
    else
        setFlags(ObjectFlags::HasUpdate, 0);
    // The effect sounds its own group when it goes off.
    sound = createTemplateSoundGroup(*t);
    if (sound) sound->setObject(this);
}

EffectBundle::~EffectBundle()
{
    delete sound;
}

EffectBundleTemplate& EffectBundle::settings() const
{
    return *static_cast<EffectBundleTemplate*>(objectTemplate);
}

void EffectBundle::init()
{
    Bundle::init();
    if (timeLeft < 0.0f && !getParent())
    {
        timeLeft = OrphanLifeTime;
        setFlags(ObjectFlags::HasUpdate, ObjectFlags::IsDisabled);
    }
    // Stays at -1 when no child is an emitter, and the template then keeps its distance. Emitters
    // with 100 and 300 give 300.
    float farthest = -1.0f;
    for (IObject* child = getFirstChild(); child; child = child->getNextSibling())
    {
        IObjectTemplate* t = child->getTemplate();
        auto* emitter = t ? static_cast<EmitterTemplate*>(t->castTo(EmitterTemplate::ClassId)) : nullptr;
        if (!emitter) continue;
        // handleMessage() drops this start when particles are off or the bundle has a depth
        // window; update() then decides by depth.
        if (emitter->startAtCreation) handleMessage(StartMessage, 0);
        farthest = std::max(farthest, emitter->lodDistance);
    }
    if (farthest >= 0.0f) settings().effectDistance = farthest;
}

void EffectBundle::messageChildren(u32 message, u32 argument)
{
    for (IObject* child = getFirstChild(); child; child = child->getNextSibling())
        child->handleMessage(message, argument);
}

void EffectBundle::update(float dt, u32)
{
    if (timeLeft > 0.0f)
    {
        // A life of 0.5 with steps of 0.2 goes to 0.3, 0.1 and -0.1, so the third update removes
        // the bundle. The return keeps the object from being used after remove().
        timeLeft -= dt;
        if (timeLeft <= 0.0f)
        {
            remove();
            return;
        }
    }
    const EffectBundleTemplate& t = settings();
    if (t.minDistanceUnderWaterSurface < 0.0f) return;
    // Depth grows downwards from the water level taken at point 0, 0. At level 20 with a window of
    // 1 to 5, height 17 gives depth 3, inside, and height 12 gives 8, outside. With the maximum
    // left at -1 no depth is inside.
    const float depth = geom::currentTerrainInterface().getWaterLevel(0.0f, 0.0f) - getAbsolutePosition()->y;
    const bool inside =
        depth >= 0.0f && depth >= t.minDistanceUnderWaterSurface && depth <= t.maxDistanceUnderWaterSurface;
    if (inside && !inWindow)
    {
        inWindow = true;
        messageChildren(StartMessage, 0);
        playSound();
    }
    else if (!inside && inWindow)
    {
        inWindow = false;
        messageChildren(StopMessage, 0);
    }
}

void EffectBundle::playSound()
{
    if (!sound) return;
    sound->start();
    sound->setExtern(SecondValueController, soundValues[1]);
    sound->setExtern(FirstValueController, soundValues[0]);
}

void EffectBundle::handleInput(IPlayer* player, const io::PlayerInputSnapshot* input, float)
{
    if (fx::getParticlesDisabled() || !input) return;
    const u32 data = player ? u32(player->getPlayerId()) : 0;
    static constexpr std::pair<u32, io::PlayerInputId> Events[] = {{EffectEvent::Fire, io::c_PIFire},
                                                                   {EffectEvent::Action, io::c_PIAction},
                                                                   {EffectEvent::Use, io::c_PIUse}};
    EffectBundleTemplate& t = settings();
    for (IObject* child = getFirstChild(); child; child = child->getNextSibling())
    {
        const EffectBundleChildEntry* e = t.getEffectChild(child->getChildIndex());
        if (!e) continue;
        // The events are tried in the order fire, action, use, and the first active one the child
        // listens to decides. With start on fire (1) and stop on use (4), both active together
        // start the child. An event in both sets starts it.
        for (const auto& [bit, id] : Events)
        {
            if (!input->isActive(id)) continue;
            if (e->startOnEffects & bit)
            {
                child->handleMessage(StartMessage, data);
                break;
            }
            if (e->stopOnEffects & bit)
            {
                child->handleMessage(StopMessage, data);
                break;
            }
        }
    }
}

void EffectBundle::handleMessage(u32 message, u32 argument)
{
    if (fx::getParticlesDisabled() || settings().minDistanceUnderWaterSurface >= 0.0f) return;
    if (message == StartMessage) playSound();
    if (message >= FirstVehicleMessage && message <= LastVehicleMessage)
    {
        // Message 3 gives 8 << 1 = 16 and message 5 gives 8 << 3 = 64.
        const u32 bit = EffectEvent::MessageBase << (message - FirstVehicleMessage);
        EffectBundleTemplate& t = settings();
        for (IObject* child = getFirstChild(); child; child = child->getNextSibling())
        {
            const EffectBundleChildEntry* e = t.getEffectChild(child->getChildIndex());
            if (!e) continue;
            if (e->startOnEffects & bit)
                child->handleMessage(StartMessage, argument);
            else if (e->stopOnEffects & bit)
                child->handleMessage(StopMessage, argument);
        }
    }
    Bundle::handleMessage(message, argument);
}

void EffectBundle::activate()
{
    // The cast yields null at the top or at a parent that is no effect bundle, which ends the
    // walk.
    for (EffectBundle* b = this; b; b = dynamic_cast<EffectBundle*>(b->getParent()))
    {
        if (b->settings().minDistanceUnderWaterSurface >= 0.0f) return;
        // Only the step up from 0 clears the inactive flag; later starts just raise the count.
        if (b->activationCount == 0) b->setFlags(0, ObjectFlags::IsDisabled);
        ++b->activationCount;
    }
}
} // namespace vesk::tyr3::world
