/*
 * Turns nearby enemy sonars into timed pings for the local player and lists the armoured objects
 * below a sonar for the HUD. update drives it: it lets a pending ping run out, then, for a
 * listening sonar, runs listen at short intervals, and listen may shorten the shared pingTimer and
 * calls ping. Both listen and getContacts take their candidates from the object manager's scratch
 * list and read the radius from the template on each call, so a console change takes effect at the
 * next pass. Questions about stations and teams go through a replaceable rules object.
 */
#include "game/rules/SonarObject.h"

#include "game/classes/GameConsoleMember.h"
#include "game/classes/GameObjectHelpers.h"
#include "game/rules/RuleScriptLines.h"
#include "game/rules/RuleTemplateConsole.h"
#include "game/vehicles/PlayerControlObjectTemplate.h"
#include "sound/SoundPatchGroup.h"
#include "world/IArmor.h"
#include "world/IObjectManager.h"
#include "world/ObjectFlagFilter.h"
#include "world/PlayerControl.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace kv::game
{
using namespace vesk::tyr3;
using world::ObjectFlags::HasUpdate;
using world::ObjectFlags::IsDisabled;
using world::ObjectFlags::IsRoot;
using world::ObjectFlags::IsVisible;

namespace
{
using Kind = io::ConsoleMethodKind;

class DefaultSonarVehicleRules final : public ISonarVehicleRules
{
public:
    // Submarine and sonar positions listen.
    bool isSonarStation(world::IObjectTemplate* t) override
    {
        auto* values = queryInterfaceAs<IPlayerControlObjectTemplate>(t);
        return values && (values->isSubPos() || values->isSonarPos());
    }
    i32 getTeam(world::IPlayerControlObject* vehicle) override
    {
        // A vehicle without a player answers -1, the value listen reads as no team.
        IPlayer* player = vehicle ? vehicle->getPlayer() : nullptr;
        return player ? player->getTeam() : -1;
    }
};

DefaultSonarVehicleRules defaultSonarRules;
ISonarVehicleRules* installedSonarRules = &defaultSonarRules;

// The team of the first player control object from o up; -1 without one.
i32 sonarTeamAbove(IObject* o)
{
    world::IPlayerControlObject* vehicle = world::findPlayerControlObject(o);
    return vehicle ? sonarVehicleRules().getTeam(vehicle) : -1;
}

bool sonarHasArmor(IObject* o)
{
    return o->getComponent(world::ComponentId::Armor, world::IArmor::IID) != nullptr;
}

// The root objects within radius of centre, in the object manager's scratch list.
const std::vector<IObject*>& sonarRootsNear(const Vec3& centre, f32 radius)
{
    static const std::vector<IObject*> none;
    world::IObjectManager* m = world::objectManager();
    std::vector<IObject*>* found = m ? m->getScratchObjects() : nullptr;
    if (!found) return none;
    world::ObjectFlagFilter roots(IsRoot);
    // The result lives in a list the manager lends out, so a caller must finish its loop before
    // anything else fills that list; copy it first if the loop body comes to need another query.
    m->getObjectsInSphere(&centre, radius, found, &roots);
    return *found;
}

// True while the local player drives a vehicle whose sonar a player works.
bool localPlayerAtSonarStation()
{
    world::IPlayerManager* players = world::playerManager();
    IPlayer* local = players ? players->getLocalPlayer() : nullptr;
    IObject* vehicle = local ? local->getVehicle() : nullptr;
    world::IObjectTemplate* t = vehicle ? vehicle->getTemplate() : nullptr;
    if (!t || !t->castTo(ClassIds::PlayerControlObject)) return false;
    return sonarVehicleRules().isSonarStation(t);
}

SonarObjectTemplate* templateOfSonar(IObject* o)
{
    world::IObjectTemplate* t = o ? o->getTemplate() : nullptr;
    return t ? static_cast<SonarObjectTemplate*>(t->castTo(ClassIds::SonarObject)) : nullptr;
}

// ---- console
KV_CONSOLE_OBJECT(sonarTemplateFront, gameClassConsoleMethods, "ObjectTemplate", io::ConsoleAccess::Full);
// The value is stored without a range test, so listen and getContacts have to check the radius
// themselves.
KV_GAME_MEMBER(sonarTemplateFront, "detectionRadius", Kind::Property, "float", {"float"},
               &isActiveRule<SonarObjectTemplate>,
               &ruleProperty<SonarObjectTemplate, f32, &SonarObjectTemplate::detectionRadius>);
KV_GAME_MEMBER(sonarTemplateFront, "scanForEnemySonars", Kind::Property, "bool", {"bool"},
               &isActiveRule<SonarObjectTemplate>,
               &ruleProperty<SonarObjectTemplate, bool, &SonarObjectTemplate::scanForEnemySonars>);
} // namespace

ISonarVehicleRules& sonarVehicleRules()
{
    return *installedSonarRules;
}

void setSonarVehicleRules(ISonarVehicleRules* rules)
{
    // Falling back to the default keeps the pointer non-null, so sonarVehicleRules can dereference
    // it untested. The installed object is not owned here and must stay alive while it is
    // installed.
    installedSonarRules = rules ? rules : &defaultSonarRules;
}

IObject* findSonarChild(IObject* o)
{
    for (IObject* child = o ? o->getFirstChild() : nullptr; child; child = child->getNextSibling())
    {
        if (templateClassIdOf(child) == ClassIds::SonarObject) return child;
        if (IObject* below = findSonarChild(child)) return below;
    }
    return nullptr;
}

// ---- template

IObject* SonarObjectTemplate::createObject()
{
    return new (std::nothrow) SonarObject(this);
}

void SonarObjectTemplate::appendScript(std::string& text)
{
    BundleTemplate::appendScript(text);
    RuleScriptLines lines(text);
    // These defaults repeat the field initialisers of the class. If the two drift apart, a value
    // equal to the number here is left out of the script and comes back as the other one.
    lines.number("detectionRadius", detectionRadius, 50.0f);
    lines.flag("scanForEnemySonars", scanForEnemySonars, false);
}

// ---- object

SonarObject::SonarObject(SonarObjectTemplate* t) : Bundle(t), sonarTemplate(t)
{
    setFlags(0, IsVisible | HasUpdate);
    // The sonar pings its own group.
    sound.reset(sound::createObjectSoundGroup(t->getSoundScript(), this));
    if (sound) sound->release();
}

// Defined here because unique_ptr needs the complete ISoundPatchGroup to delete it, and the header
// has just a forward declaration.
SonarObject::~SonarObject() = default;

void SonarObject::setSound(std::unique_ptr<sound::ISoundPatchGroup> group)
{
    sound = std::move(group);
}

void SonarObject::update(float dt, u32 mode)
{
    if (mode & 0x4) return;
    if (!localPlayerAtSonarStation()) return;
    if (pingTimer > 0.0f)
    {
        pingTimer -= dt;
        if (pingTimer <= 0.0f)
        {
            // 0 means that no ping is pending, which lets the next listen accept an enemy at any
            // distance within the radius.
            pingTimer = 0.0f;
            if (sound) sound->start();
        }
    }
    if (!sonarTemplate->scanForEnemySonars) return;
    scanTimer -= dt;
    if (scanTimer > 0.0f) return;
    listen();
    // Set rather than added to, so a long frame is followed by one pass, not by several to catch
    // up.
    scanTimer = ScanInterval;
}

void SonarObject::listen()
{
    const Vec3 p = *getAbsolutePosition();
    const f32 r = sonarTemplate->detectionRadius;
    // A radius of 0 or less hears nothing (and would divide by 0 below).
    if (!(r > 0.0f)) return;
    IObject* ownRoot = getRootParent();
    const i32 ownTeam = sonarTeamAbove(ownRoot);
    for (IObject* c : sonarRootsNear(p, r))
    {
        if (c == ownRoot || !sonarHasArmor(c)) continue;
        IObject* enemySonar = findSonarChild(c);
        if (!enemySonar) continue;
        if ((enemySonar->flags & IsDisabled) || !(enemySonar->flags & HasUpdate)) continue;
        SonarObjectTemplate* enemyTemplate = templateOfSonar(enemySonar);
        if (!enemyTemplate || enemyTemplate->scanForEnemySonars) continue;
        const i32 team = sonarTeamAbove(c);
        // -1 does not count as friendly, so a vehicle without a team is not skipped even when this
        // one has none either.
        if (team != -1 && team == ownTeam) continue;
        const Vec3 d = p - *enemySonar->getAbsolutePosition();
        const f32 h2 = d.x * d.x + d.z * d.z;
        // The sphere query picked root objects; this tests the sonar's own position, and
        // horizontally, so depth does not affect the ping rate.
        if (h2 > r * r) continue;
        const f32 ratio = std::sqrt(h2) / r;
        // With radius 80, a sonar 40 away has ratio 0.5 and gives a ping every 1 s; one 8 away
        // would give 0.2 s, raised to 0.4 s. The floor takes over below a fifth of the radius.
        const f32 interval = std::max(FarthestPingInterval * ratio, NearestPingInterval);
        // An interval shorter than the time left replaces it, so an approaching enemy can be heard
        // before the old countdown ends. One at a steady 1 s does not restart a timer that stands
        // at 0.7 s.
        if (pingTimer == 0.0f || interval < pingTimer)
        {
            pingTimer = interval;
            ping(std::max(ratio, 0.1f));
        }
    }
}

void SonarObject::ping(f32 strength)
{
    if (!sound) return;
    sound->setExtern(0, strength);
    sound->start();
}

void SonarObject::getContacts(std::vector<SonarContact>& out)
{
    out.clear();
    const Vec3 p = *getAbsolutePosition();
    const f32 r = sonarTemplate->detectionRadius;
    if (!(r > 0.0f)) return;
    for (IObject* c : sonarRootsNear(p, r))
    {
        if (!sonarHasArmor(c)) continue;
        const Vec3 d = p - *c->getAbsolutePosition();
        // d.y is the depth below the sonar: with radius 80, an object 20 lower scores 1 - 20 / 80
        // = 0.75. Objects above have a negative depth and are dropped, which keeps the score
        // between 0 and 1.
        if (d.y < 0.0f || d.x * d.x + d.z * d.z > r * r || d.y > r) continue;
        out.push_back({c, 1.0f - d.y / r});
    }
}
} // namespace kv::game
