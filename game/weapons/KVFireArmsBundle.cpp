/*
 * Groups the firearms attached as direct children and lets a holder treat them as one weapon. Fire
 * messages go to one gun in turn, or to all with fireAllAtOnce, while two timers here gate fire
 * and reload for the whole group. Ammunition queries, listeners and settings fan out over the same
 * children, looked up afresh on each call, so no list of guns has to be kept in step.
 */
#include "game/weapons/KVFireArmsBundle.h"

#include "world/TemplateScriptText.h"

#include <new>

namespace kv::game
{
using namespace vesk::tyr3;

// ---- template

world::IObject* KVFireArmsBundleTemplate::createObject()
{
    auto* bundle = new (std::nothrow) KVFireArmsBundle(this);
    if (bundle) bundle->setFlags(world::ObjectFlags::HasUpdate, 0);
    return bundle;
}

void KVFireArmsBundleTemplate::appendScript(std::string& text)
{
    BundleTemplate::appendScript(text);
    if (numOfMag != 3.0f) world::appendFloatLine(text, "ObjectTemplate.numOfMag ", numOfMag);
    if (inputFire != 8) appendInputLine(text, "ObjectTemplate.inputFire ", inputFire);
    if (inputReload != 9) appendInputLine(text, "ObjectTemplate.inputReload ", inputReload);
    if (reloadTime != 1.0f) world::appendFloatLine(text, "ObjectTemplate.reloadTime ", reloadTime);
    if (roundOfFire != 10.0f) world::appendFloatLine(text, "ObjectTemplate.roundOfFire ", roundOfFire);
    if (fireAllAtOnce) world::appendFlagLine(text, "ObjectTemplate.fireAllAtOnce ");
}

// ---- object

KVFireArmsBundle::KVFireArmsBundle(KVFireArmsBundleTemplate* t) : Bundle(t), bundleTemplate(t) {}

KVFireArmsBundle* KVFireArmsBundle::from(IObject* o)
{
    IObjectTemplate* t = o ? o->getTemplate() : nullptr;
    return t && t->getClassId() == ClassIds::FireArmsBundle ? dynamic_cast<KVFireArmsBundle*>(o) : nullptr;
}

// Sibling order decides the firing order, since currentIndex counts into this list. The class id
// must match exactly, so a child whose template has another id is left out even if it derives from
// a firearm.
std::vector<KVFireArms*> KVFireArmsBundle::fireArmsChildren()
{
    std::vector<KVFireArms*> guns;
    for (IObject* c = getFirstChild(); c; c = c->getNextSibling())
    {
        IObjectTemplate* t = c->getTemplate();
        if (!t || t->getClassId() != ClassIds::FireArms) continue;
        if (KVFireArms* gun = KVFireArms::from(c)) guns.push_back(gun);
    }
    return guns;
}

void KVFireArmsBundle::update(float dt, u32 mode)
{
    if (mode & 4) return;
    if (reloadTimer > 0.0f) reloadTimer -= dt;
    if (fireTimer > 0.0f) fireTimer -= dt;
}

void KVFireArmsBundle::handleMessage(u32 message, u32 argument)
{
    using namespace FireArmsMessage;
    if (message != Fire && message != AltFire && message != Reload)
        return Bundle::handleMessage(message, argument);
    // A request during either delay is dropped, not queued, and this covers reloads too.
    if (reloadTimer > 0.0f || fireTimer > 0.0f) return;
    if (message == Reload)
    {
        currentIndex = 0;
        reloadTimer = bundleTemplate->reloadTime;
        return Bundle::handleMessage(message, argument);
    }
    const std::vector<KVFireArms*> guns = fireArmsChildren();
    // The turn is taken before the index advances: with three guns and currentIndex 2, gun 2 fires
    // and the index wraps to 0.
    const u32 firing = currentIndex;
    if (++currentIndex >= guns.size()) currentIndex = 0;
    for (std::size_t i = 0; i < guns.size(); ++i)
        if (i == firing || bundleTemplate->fireAllAtOnce) guns[i]->handleMessage(message, argument);
    // At roundOfFire 10 the group waits 0.1 s; with steps of 0.04 s the third update takes the
    // timer below zero and opens it again. The wait starts whether or not a gun really shot.
    fireTimer = 1.0f / bundleTemplate->roundOfFire;
}

i32 KVFireArmsBundle::getTotalAmmo()
{
    i32 sum = 0;
    for (KVFireArms* gun : fireArmsChildren())
    {
        const i32 ammo = gun->getTotalAmmo();
        // One bottomless gun makes the whole group bottomless; adding its -1 would falsify the
        // sum.
        if (ammo == -1) return -1;
        sum += ammo;
    }
    return sum;
}

// The returned list is a member rebuilt here, so the next call overwrites what an earlier caller
// still refers to.
const std::vector<i32>& KVFireArmsBundle::getMagazines()
{
    magazines.clear();
    for (KVFireArms* gun : fireArmsChildren())
    {
        const std::vector<i32>& own = gun->getMagazines();
        magazines.insert(magazines.end(), own.begin(), own.end());
    }
    return magazines;
}

IObjectTemplate* KVFireArmsBundle::getProjectileTemplate()
{
    const std::vector<KVFireArms*> guns = fireArmsChildren();
    return guns.empty() ? nullptr : guns.front()->getProjectileTemplate();
}

// Reaches only the guns attached at this moment; one attached later does not report to the
// listener.
void KVFireArmsBundle::addFireListener(IFireListener* listener)
{
    for (KVFireArms* gun : fireArmsChildren())
        gun->addFireListener(listener);
}

void KVFireArmsBundle::removeFireListener(IFireListener* listener)
{
    for (KVFireArms* gun : fireArmsChildren())
        gun->removeFireListener(listener);
}

void KVFireArmsBundle::setStateFlag(bool on)
{
    for (KVFireArms* gun : fireArmsChildren())
        gun->setStateFlag(on);
}

void KVFireArmsBundle::setExtraDeviation(f32 value)
{
    for (KVFireArms* gun : fireArmsChildren())
        gun->setExtraDeviation(value);
}
} // namespace kv::game
