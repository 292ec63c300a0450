/*
 * Puts single firearms and firearm bundles behind one weapon interface for the AI. The factory
 * chooses by the object's class id and the live flag: live kinds ask the world object at each
 * call, while snapshot kinds keep copies that refresh() renews. After creation, attach() hooks a
 * fire listener and learns the ballistics; detach() unhooks the listener again. Ballistics are
 * measured on a probe projectile and stored in the weapon template, so weapons sharing a template
 * can share the result. Most calls look up the gun or bundle afresh and fall back to a neutral
 * value when there is none.
 */
#include "ai/AiWeapon.h"

#include "ai/WeaponTemplate.h"

#include "AIInterfaces/IAIMain.h"
#include "foundation/Log.h"
#include "game/classes/GameClassIds.h"
#include "game/weapons/KVFireArms.h"
#include "game/weapons/KVFireArmsBundle.h"
#include "game/weapons/KVFireArmsTemplate.h"
#include "game/weapons/KVProjectile.h"
#include "world/IObjectTemplate.h"
#include "world/ObjectTemplateManager.h"
#include "world/PhysicsInterfaces.h"
#include "world/SimpleObject.h"
#include "world/SimpleObjectTemplate.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace vesk::tyr3::ai
{
namespace ClassIds = kv::game::ClassIds;

// Tells its weapon of every shot.
class AiFireListener final : public kv::game::IFireListener
{
public:
    explicit AiFireListener(AiWeapon* weapon) : weapon(weapon) {}
    void onFire() override { weapon->onFired(); }

private:
    // Not owned. The weapon owns this listener, while guns and bundles are handed only a raw
    // pointer to it, which is why detach() must take it off them before freeing it.
    AiWeapon* weapon;
};

namespace
{
u32 classOf(world::IObject* o)
{
    world::IObjectTemplate* t = o ? o->getTemplate() : nullptr;
    // 0 stands for no object or no template; create() and firstGun() then treat it as no firearm.
    return t ? t->getClassId() : 0;
}

kv::game::KVFireArmsTemplate* fireArmsTemplateOf(kv::game::KVFireArms* gun)
{
    return gun ? gun->getFireArmsTemplate() : nullptr;
}

kv::game::KVFireArmsBundleTemplate* bundleTemplateOf(world::IObject* o)
{
    return dynamic_cast<kv::game::KVFireArmsBundleTemplate*>(o ? o->getTemplate() : nullptr);
}

void markRadiusDirty(world::IObject* o)
{
    // Marks the object and then its whole subtree, since a child's extent may count towards the
    // radius of its parent.
    o->setFlags(world::ObjectFlags::RadiusDirty, 0);
    for (world::IObject* c = o->getFirstChild(); c; c = c->getNextSibling())
        markRadiusDirty(c);
}

// What a probe found out. The defaults (no drag, no gravity, material -1) are also the answer when
// no probe could be made.
struct Ballistics
{
    f32 drag = 0.0f;
    f32 gravityModifier = 0.0f;
    i32 material = -1;
};

// Builds, launches and destroys a probe projectile of the template to learn its flight.
Ballistics probeProjectile(const std::string& name)
{
    Ballistics b;
    world::ObjectTemplateManager* templates = world::objectTemplateManager();
    world::IObjectTemplate* t = templates && !name.empty() ? templates->findTemplate(name) : nullptr;
    if (!t) return b;
    world::IObject* probe = t->createObject();
    if (!probe)
    {
        KV_LOG_ERROR << "AI::Allocation failed";
        return b;
    }
    probe->init();
    // An object that is not a projectile is not launched but is still measured below.
    if (kv::game::KVProjectile* projectile = kv::game::KVProjectile::from(probe)) projectile->launch();
    auto* node =
        interfaceCast<world::IPhysicsNode>(probe->getComponent(world::ComponentId::PhysicsNode, world::IPhysicsNode::IID));
    // Without a physics node a mass of 1 leaves the drag undivided.
    const f32 mass = node ? node->getMass() : 1.0f;
    // Has to come before getRadius(), as the drag grows with the square of that radius.
    markRadiusDirty(probe);
    const f32 r = probe->getRadius();
    auto* simple = dynamic_cast<world::SimpleObjectTemplate*>(t);
    const f32 drag = simple ? simple->getSettings().drag : 0.0f;
    // Drag per mass times the area of a circle with the probe's radius: drag 0.5, mass 2 and
    // radius 0.1 give 0.25 * 0.01 * 3.1416, about 0.00785.
    b.drag = (drag / mass) * r * r * 3.1415927f;
    if (auto* projectileTemplate = dynamic_cast<kv::game::KVProjectileTemplate*>(t))
        b.gravityModifier = projectileTemplate->gravityModifier;
    auto* simpleObject = dynamic_cast<world::SimpleObject*>(probe);
    b.material = simpleObject ? simpleObject->getMaterial() : -1;
    // Comes after the last read from the probe, and keeps it from staying behind as a real
    // projectile.
    probe->destroy();
    return b;
}
} // namespace

// ---- AiWeapon

AiWeapon* AiWeapon::of(world::IObject* object)
{
    // The weapon is filed on its object as a component, with IID serving as both component id and
    // interface id.
    return object ? interfaceCast<AiWeapon>(object->getComponent(IID, IID)) : nullptr;
}

AiWeapon::AiWeapon(WeaponTemplate* t, world::IObject* object) : weaponTemplate(t), object(object)
{
}

AiWeapon::~AiWeapon() = default;

u32 AiWeapon::release()
{
    // The count is copied because refCount is gone once the weapon has deleted itself.
    const u32 count = --refCount;
    if (count == 0) delete this;
    return count;
}

IBase* AiWeapon::queryInterface(u32 iid)
{
    // Hands out the pointer without raising refCount.
    if (iid == IBase::IID || iid == IID || iid == world::IObjectComponent::IID) return this;
    return nullptr;
}

f32 AiWeapon::getGravityModifier() const
{
    return weaponTemplate ? weaponTemplate->gravityModifier : 0.0f;
}

f32 AiWeapon::getExitVelocity() const
{
    return weaponTemplate ? weaponTemplate->exitVelocity : 0.0f;
}

void AiWeapon::detach()
{
    // A second call does nothing. The base does not know which kind its object is, so both are
    // tried, and the listener is freed only after it has been removed.
    if (!listener) return;
    if (kv::game::KVFireArms* g = kv::game::KVFireArms::from(object)) g->removeFireListener(listener.get());
    if (kv::game::KVFireArmsBundle* b = kv::game::KVFireArmsBundle::from(object))
        b->removeFireListener(listener.get());
    listener.reset();
}

void AiWeapon::onFired()
{
    lastFireTime = aiClockTime();
}

void AiWeapon::listen(const std::vector<kv::game::KVFireArms*>& guns)
{
    if (!listener)
    {
        // The nothrow form yields null on failure instead of an exception, and then no gun is
        // hooked. One listener serves all the guns, so a shot from any of them stamps the same
        // lastFireTime.
        listener.reset(new (std::nothrow) AiFireListener(this));
        if (!checkAiAllocation(listener.get())) return;
    }
    for (kv::game::KVFireArms* g : guns)
        g->addFireListener(listener.get());
}

void AiWeapon::learnBallistics(kv::game::KVFireArms* gun)
{
    // A probe means creating and launching an object, so a template that already knows its
    // ballistics is left alone.
    if (!weaponTemplate || weaponTemplate->ballisticsKnown) return;
    kv::game::KVFireArmsTemplate* t = fireArmsTemplateOf(gun);
    const f32 velocity = t ? t->velocity : 0.0f;
    const Ballistics b = probeProjectile(t ? t->projectileTemplate : std::string());
    // Virtual, so a snapshot has to hold its ammunition before attach() leads here; both snapshot
    // constructors copy it for that.
    const i32 rounds = getRounds();
    weaponTemplate->storeBallistics(b.drag, b.gravityModifier, velocity, b.material, rounds,
                                    getMagazineCount() * rounds);
}

void AiWeapon::updateDeviation(f32 a, f32 since, f32 extra)
{
    if (!weaponTemplate) return;
    const f32 k = 1.0f - a;
    // The time term shrinks as seconds pass since the given moment, and is held at 0 so that it
    // cannot take deviation away. With a = 0.5, correction time 4 and 1 second gone, u = 4 * 0.5 -
    // 1 = 1.
    f32 u = weaponTemplate->deviationCorrectionTime * k - (aiClockTime() - since);
    if (u <= 0.0f) u = 0.0f;
    // Continuing with u = 1, k = 0.5, rate 0.5, deviation 2 and extra 1: (0.5 + 0.125) * 2 + 0.625
    // * 1 = 1.875. Once u reaches 0, the 0.25 * k share of the deviation remains; at a = 1 that
    // goes too and a quarter of extra is left.
    const f32 d = (u * weaponTemplate->deviationCorrectionRate + 0.25f * k) * weaponTemplate->deviation +
                  (1.0f - 0.75f * a) * extra;
    applyDeviation(d);
}

// ---- firearms

kv::game::KVFireArms* AiFireArmsWeaponBase::gun() const
{
    return kv::game::KVFireArms::from(object);
}

void AiFireArmsWeaponBase::attach()
{
    if (kv::game::KVFireArms* g = gun()) listen({g});
    learnBallistics(gun());
}

f32 AiFireArmsWeaponBase::getReloadTime()
{
    kv::game::KVFireArmsTemplate* t = fireArmsTemplateOf(gun());
    return t ? t->reloadTime : 0.0f;
}

Vec3 AiFireArmsWeaponBase::getLaunchOffset()
{
    kv::game::KVFireArmsTemplate* t = fireArmsTemplateOf(gun());
    return t ? t->projectilePosition : Vec3();
}

bool AiFireArmsWeaponBase::getAutoReload()
{
    kv::game::KVFireArmsTemplate* t = fireArmsTemplateOf(gun());
    return t && t->autoReload;
}

bool AiFireArmsWeaponBase::usesHeat()
{
    // A thrown weapon counts as heatless whatever its firearm says.
    if (weaponTemplate && weaponTemplate->isThrown) return false;
    kv::game::KVFireArms* g = gun();
    return g && g->usesHeat();
}

void AiFireArmsWeaponBase::refill(f32 dt)
{
    if (!weaponTemplate) return;
    // Whole rounds are handed out and the fraction is carried over, so short steps lose nothing.
    // Rate 5 with dt 0.25 gives 1.25: one round now, 0.25 kept, and after four steps 1 + 1 + 1 + 2
    // = 5 rounds.
    const f32 a = f32(weaponTemplate->refillRate) * dt + refillCarry;
    const i32 n = i32(std::floor(a));
    refillCarry = a - f32(n);
    // The n > 0 test also guards the cast, which would turn a negative count into a huge one.
    if (kv::game::KVFireArms* g = gun(); g && n > 0) g->refillAmmo(u32(n));
}

void AiFireArmsWeaponBase::applyDeviation(f32 d)
{
    if (kv::game::KVFireArms* g = gun()) g->setExtraDeviation(d);
}

i32 AiFireArmsWeapon::getRounds()
{
    kv::game::KVFireArms* g = gun();
    return g ? g->getTotalAmmo() : 0;
}

i32 AiFireArmsWeapon::getMagazineCount()
{
    kv::game::KVFireArms* g = gun();
    if (!g) return 0;
    // A negative total means unlimited ammunition and is reported as -1, apart from the 0 for no
    // gun.
    return g->getTotalAmmo() < 0 ? -1 : i32(g->getMagazines().size());
}

std::vector<i32> AiFireArmsWeapon::getMagazines()
{
    kv::game::KVFireArms* g = gun();
    return g ? g->getMagazines() : std::vector<i32>();
}

Mat4 AiFireArmsWeapon::getAimTransform()
{
    kv::game::KVFireArms* g = gun();
    return g ? g->getFireTransformation() : Mat4::identity();
}

Vec3 AiFireArmsWeapon::getAimPosition()
{
    kv::game::KVFireArms* g = gun();
    return g ? g->getFirePosition() : Vec3();
}

bool AiFireArmsWeapon::canFire()
{
    kv::game::KVFireArms* g = gun();
    return g && g->canFire();
}

f32 AiFireArmsWeapon::getHeat()
{
    kv::game::KVFireArms* g = gun();
    return g ? g->getHeat() : 0.0f;
}

bool AiFireArmsWeapon::setFirearmFlag(bool on)
{
    // The result echoes the argument even without a gun; getFirearmFlag() reads the actual state.
    if (kv::game::KVFireArms* g = gun()) g->setStateFlag(on);
    return on;
}

bool AiFireArmsWeapon::getFirearmFlag()
{
    kv::game::KVFireArms* g = gun();
    return g && g->getStateFlag();
}

AiFireArmsWeaponSnapshot::AiFireArmsWeaponSnapshot(WeaponTemplate* t, world::IObject* object)
    : AiFireArmsWeaponBase(t, object)
{
    copy();
}

void AiFireArmsWeaponSnapshot::copy()
{
    kv::game::KVFireArms* g = gun();
    // With the gun gone, the previous copies stand.
    if (!g) return;
    aimTransform = g->getFireTransformation();
    aimPosition = g->getFirePosition();
    rounds = f32(g->getTotalAmmo());
    // Cleared up front, so an empty or unlimited weapon ends up with no magazines listed.
    magazines.clear();
    if (rounds > 0.0f)
    {
        // Never more than the weapon holds, whatever the template says.
        const auto& list = g->getMagazines();
        kv::game::KVFireArmsTemplate* t = g->getFireArmsTemplate();
        // A template value of 5 with 3 magazines held copies 3. The inner max turns a negative
        // value into 0 before the cast to size_t would make it enormous.
        const size_t n = std::min(size_t(std::max(t ? t->numOfMag : 0, 0)), list.size());
        magazines.assign(list.begin(), list.begin() + std::ptrdiff_t(n));
    }
    canFireCopy = g->canFire();
    heat = g->getHeat();
}

bool AiFireArmsWeaponSnapshot::refresh()
{
    copy();
    return true;
}

// ---- bundles

kv::game::KVFireArmsBundle* AiBundleWeaponBase::bundle() const
{
    return kv::game::KVFireArmsBundle::from(object);
}

kv::game::KVFireArms* AiBundleWeaponBase::firstGun() const
{
    // Looks at direct children only, in sibling order. The gun found speaks for the whole bundle
    // in ballistics, launch offset, heat and the flag read by getFirearmFlag().
    for (world::IObject* c = object ? object->getFirstChild() : nullptr; c; c = c->getNextSibling())
    {
        const u32 id = classOf(c);
        if (id == ClassIds::FireArms || id == ClassIds::HandFireArms) return kv::game::KVFireArms::from(c);
    }
    return nullptr;
}

void AiBundleWeaponBase::attach()
{
    if (kv::game::KVFireArmsBundle* b = bundle())
    {
        // Hooks the bundle itself, where listen() would hook single guns. If the allocation fails,
        // the rest of the setup still goes on without a listener.
        if (!listener)
        {
            listener.reset(new (std::nothrow) AiFireListener(this));
            checkAiAllocation(listener.get());
        }
        if (listener) b->addFireListener(listener.get());
    }
    kv::game::KVFireArms* first = firstGun();
    learnBallistics(first);
    usesHeatCached = first && first->usesHeat();
    kv::game::KVFireArmsTemplate* t = fireArmsTemplateOf(first);
    autoReload = t && t->autoReload;
}

f32 AiBundleWeaponBase::getReloadTime()
{
    kv::game::KVFireArmsBundleTemplate* t = bundleTemplateOf(object);
    return t ? t->reloadTime : 0.0f;
}

Vec3 AiBundleWeaponBase::getLaunchOffset()
{
    kv::game::KVFireArmsTemplate* t = fireArmsTemplateOf(firstGun());
    return t ? t->projectilePosition : Vec3();
}

void AiBundleWeaponBase::applyDeviation(f32 d)
{
    if (kv::game::KVFireArmsBundle* b = bundle()) b->setExtraDeviation(d);
}

f32 AiBundleWeaponBase::liveHeat() const
{
    // The cached answer comes from attach(), so the heat reads 0 before that, and heatless bundles
    // skip the child search.
    kv::game::KVFireArms* first = usesHeatCached ? firstGun() : nullptr;
    return first ? first->getHeat() : 0.0f;
}

i32 AiBundleWeapon::getRounds()
{
    kv::game::KVFireArmsBundle* b = bundle();
    return b ? b->getTotalAmmo() : 0;
}

i32 AiBundleWeapon::getMagazineCount()
{
    kv::game::KVFireArmsBundle* b = bundle();
    if (!b || b->getTotalAmmo() <= 0) return -1;
    return i32(b->getMagazines().size());
}

std::vector<i32> AiBundleWeapon::getMagazines()
{
    kv::game::KVFireArmsBundle* b = bundle();
    return b ? b->getMagazines() : std::vector<i32>();
}

Mat4 AiBundleWeapon::getAimTransform()
{
    kv::game::KVFireArmsBundle* b = bundle();
    return b ? b->getAimTransform() : Mat4::identity();
}

Vec3 AiBundleWeapon::getAimPosition()
{
    kv::game::KVFireArmsBundle* b = bundle();
    return b ? b->getAimPosition() : Vec3();
}

bool AiBundleWeapon::setFirearmFlag(bool on)
{
    if (kv::game::KVFireArmsBundle* b = bundle()) b->setStateFlag(on);
    return on;
}

bool AiBundleWeapon::getFirearmFlag()
{
    // The flag is set through the bundle but read back from its first gun.
    kv::game::KVFireArms* first = firstGun();
    return first && first->getStateFlag();
}

AiBundleWeaponSnapshot::AiBundleWeaponSnapshot(WeaponTemplate* t, world::IObject* object)
    : AiBundleWeaponBase(t, object)
{
    copyAmmo(false);
    kv::game::KVFireArmsTemplate* ft = fireArmsTemplateOf(firstGun());
    autoReload = ft && ft->autoReload;
}

void AiBundleWeaponSnapshot::copyAmmo(bool keepOnEmpty)
{
    kv::game::KVFireArmsBundle* b = bundle();
    if (!b) return;
    rounds = f32(b->getTotalAmmo());
    // Zero and negative totals both end here. The constructor clears the list, while refresh()
    // passes true and so keeps the magazines of the last copy that had rounds.
    if (!(rounds > 0.0f))
    {
        if (!keepOnEmpty) magazines.clear();
        return;
    }
    const auto& list = b->getMagazines();
    kv::game::KVFireArmsBundleTemplate* t = bundleTemplateOf(object);
    // Without a template or with a count of 0 the cap is 0 and the list comes out empty; a cap of
    // 2 with 4 magazines copies the first 2.
    const size_t cap = t && t->numOfMag > 0.0f ? size_t(t->numOfMag) : 0;
    magazines.assign(list.begin(), list.begin() + std::ptrdiff_t(std::min(cap, list.size())));
}

void AiBundleWeaponSnapshot::attach()
{
    // The base has to go first: it sets usesHeatCached, without which liveHeat() in refresh()
    // would report 0 even for a gun that heats up.
    AiBundleWeaponBase::attach();
    refresh();
}

bool AiBundleWeaponSnapshot::refresh()
{
    if (kv::game::KVFireArmsBundle* b = bundle())
    {
        aimTransform = b->getAimTransform();
        aimPosition = b->getAimPosition();
    }
    copyAmmo(true);
    heat = liveHeat();
    return true;
}

// ---- factory

AiWeapon* AiWeaponFactory::create(WeaponTemplate* t, bool live, world::IObject* object)
{
    // A null object yields class 0, matches no branch and gives null. The new weapon comes back
    // without attach() having been called, so it does not yet hear of shots.
    const u32 id = classOf(object);
    AiWeapon* weapon = nullptr;
    if (id == ClassIds::FireArms || id == ClassIds::HandFireArms)
        weapon = live ? static_cast<AiWeapon*>(new AiFireArmsWeapon(t, object))
                      : static_cast<AiWeapon*>(new AiFireArmsWeaponSnapshot(t, object));
    else if (id == ClassIds::FireArmsBundle)
        weapon = live ? static_cast<AiWeapon*>(new AiBundleWeapon(t, object))
                      : static_cast<AiWeapon*>(new AiBundleWeaponSnapshot(t, object));
    else
        return nullptr;
    return checkAiAllocation(weapon) ? weapon : nullptr;
}
} // namespace vesk::tyr3::ai
